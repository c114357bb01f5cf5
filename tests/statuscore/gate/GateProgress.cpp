// A print-progress library whose calls a test can hold: the one job that
// the test names, current until a delete command or GateJob_End, answering
// every piece of job information the meter asks for.
#include <cstring>
#include "Gate.h"

namespace {

volatile LONG g_spoolerJob = 0;
volatile LONG g_waitFlags = 0;
// Starts as ended, so there is no job until GateJob_Set.
volatile LONG g_ended = 1;

const HANDLE kHandle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x77));

// Exchanging 0 for 0 changes nothing; it serves as an atomic read.
bool Running() { return InterlockedCompareExchange(&g_ended, 0, 0) == 0; }

bool Put(void* buffer, DWORD size, DWORD* needed, const void* value, DWORD length) {
    // The full length is reported even when the copy is refused, so a caller can ask with a null
    // buffer first and then come back with enough room.
    if (needed) *needed = length;
    if (!buffer || size < length) return false;
    memcpy(buffer, value, length);
    return true;
}

}  // namespace

extern "C" {

// The job to follow, by spooler id, with the wait flags it shows.
void WINAPI GateJob_Set(DWORD spoolerJob, DWORD waitFlags) {
    InterlockedExchange(&g_spoolerJob, static_cast<LONG>(spoolerJob));
    InterlockedExchange(&g_waitFlags, static_cast<LONG>(waitFlags));
    // Cleared last, so that Running() turns true only once the id and flags are in place.
    InterlockedExchange(&g_ended, 0);
}

void WINAPI GateJob_End() { InterlockedExchange(&g_ended, 1); }

HANDLE WINAPI VXMA_Open(const wchar_t*, const wchar_t*, DWORD, DWORD*) {
    gate::Pass("VXMA_Open");
    return Running() ? kHandle : nullptr;
}

BOOL WINAPI VXMA_Close(HANDLE) {
    gate::Pass("VXMA_Close");
    return TRUE;
}

BOOL WINAPI VXMA_Test(HANDLE) { return Running(); }

// Differs from the spooler id that item 3 reports: spooler job 7 is job 1007 here.
DWORD WINAPI VXMA_GetCurrentJob(HANDLE) { return 1000 + static_cast<DWORD>(g_spoolerJob); }

BOOL WINAPI VXMA_TestJob(HANDLE, DWORD) {
    gate::Pass("VXMA_TestJob");
    return Running();
}

BOOL WINAPI VXMA_SetJobInfo(HANDLE, DWORD, DWORD id, const void* value) {
    gate::Pass("VXMA_SetJobInfo", id);
    if (!value) return FALSE;
    DWORD v;
    memcpy(&v, value, sizeof(v));
    // Clears just the bits passed in: flags 6 with value 2 leave 4.
    if (id == 203) InterlockedAnd(&g_waitFlags, ~static_cast<LONG>(v));
    // From here on VXMA_Open answers null and both job tests answer false, while VXMA_GetJobInfo
    // goes on answering.
    if (id == 201 && v == 3) GateJob_End();
    return TRUE;
}

BOOL WINAPI VXMA_GetJobInfo(HANDLE, DWORD, DWORD id, void* buffer, DWORD size, DWORD* needed) {
    gate::Pass("VXMA_GetJobInfo", id);
    // Read after the gate, so a call that was held answers with the id and flags as they stand on
    // its release.
    const DWORD spoolerJob = static_cast<DWORD>(g_spoolerJob);
    const DWORD wait = static_cast<DWORD>(g_waitFlags);
    const DWORD pair[2] = {1, 2};
    const DWORD zero = 0;
    const WORD properties[3] = {1, 2, 3};
    const wchar_t text[] = L"Gate";
    // The 28 bytes after the six given are zero, and all 34 are handed out.
    BYTE host[34] = {4, 1, 'G', 'A', 'T', 'E'};
    switch (id) {
        case 3: return Put(buffer, size, needed, &spoolerJob, sizeof(spoolerJob));
        case 4: return Put(buffer, size, needed, host, sizeof(host));
        case 21: return Put(buffer, size, needed, properties, sizeof(properties));
        case 23:
        case 24:
        case 25:
        // The size is in bytes with the terminator: five characters, 10 bytes.
        case 26: return Put(buffer, size, needed, text, sizeof(text));
        case 101: return Put(buffer, size, needed, &zero, sizeof(zero));
        case 102:
        case 103: return Put(buffer, size, needed, pair, sizeof(pair));
        case 203: return Put(buffer, size, needed, &wait, sizeof(wait));
        // An unknown id leaves needed untouched.
        default: return FALSE;
    }
}

BOOL WINAPI VXMA_StartProgress(HANDLE, DWORD) {
    gate::Pass("VXMA_StartProgress");
    return TRUE;
}

BOOL WINAPI VXMA_EndProgress(HANDLE, DWORD) {
    gate::Pass("VXMA_EndProgress");
    return TRUE;
}

}  // extern "C"
