// The spooler's listing of a printer's jobs, as the status library asks
// it: EnumJobsW unless SetSpoolerJobListing replaced it (a test's queue:
// Wine's spooler lists no jobs). Any thread may call them.
#pragma once
#include <windows.h>

using EnumJobsFunction = BOOL(WINAPI*)(HANDLE printer, DWORD firstJob, DWORD jobs, DWORD level, BYTE* buffer,
                                       DWORD size, DWORD* needed, DWORD* returned);

// Replaces the listing, null for the spooler's own; returns the one it
// replaced.
EnumJobsFunction SetSpoolerJobListing(EnumJobsFunction listing);

// The listing's answer, with EnumJobsW's arguments, results and calling
// convention (it stands in for EnumJobsW in the offline cancel's queue).
BOOL WINAPI EnumSpoolerJobs(HANDLE printer, DWORD firstJob, DWORD jobs, DWORD level, BYTE* buffer, DWORD size,
                             DWORD* needed, DWORD* returned);
