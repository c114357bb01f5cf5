// Driver files, registry access and string lists: the settings object
// forwards to the driver-file names and the registry store of its model
// configuration.
#include "Data.h"

int CData::RegReadPortValue(RegValueId id, void* buffer, DWORD* size, int view) {
    return Reg().QueryIdValue(id, buffer, size, view);
}

int CData::RegWritePortValue(RegValueId id, const void* data, DWORD size, int view) {
    return Reg().SetIdValue(id, data, size, view);
}
