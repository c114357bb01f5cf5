// The VXDD_ exports: outside programs read and change one printer's
// settings through a record of their own with the DEVMODE behind it. Every
// export answers a signed 32-bit code (VxddRecord.h); data is a value for
// scalar ids and a pointer to the caller's block for the others.
#pragma once
#include <windows.h>

extern "C" {
int WINAPI VXDD_Open(void* record);
int WINAPI VXDD_Close(void* record);
int WINAPI VXDD_GetOrgDevMode(void* record, void* devMode);
int WINAPI VXDD_GetDrivInfo(void* record, void* info);
int WINAPI VXDD_GetCmdLevel(void* record, int id);
int WINAPI VXDD_SetData(void* record, int id, INT_PTR data);
int WINAPI VXDD_GetData(void* record, int id, INT_PTR data);
int WINAPI VXDD_GetRange(void* record, int id, INT_PTR data);
}
