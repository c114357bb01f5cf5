// Stand-in of the print-progress library, bound by ordinals. It answers
// from the scripted jobs of the progress engine and logs every call with
// the values that the callers set.
#include <windows.h>

#include "standins/progress/ProgressEngine.h"

namespace {

// Set by DllMain on process attach and deleted on an explicit unload. The exports use it without a
// null check, so they may be called only between those two points.
standin::ProgressEngine* g_engine = nullptr;

// The size of the value behind an information id that callers set.
DWORD ValueSize(DWORD id) { return id == 103 ? 8 : 4; }

// Turns an engine result into the return value of an export. A result marked as a fault raises the
// access violation on the caller's own thread before the value is used.
LONG_PTR Answer(const standin::ProgressResult& r) {
    if (r.fault) standin::RaiseAccessViolation();
    return r.value;
}

}  // namespace

extern "C" {

HANDLE WINAPI VXMA_Open(const wchar_t* printer, const wchar_t* port, DWORD level, DWORD* jobId) {
    return reinterpret_cast<HANDLE>(Answer(g_engine->Open(printer, port, level, jobId)));
}

BOOL WINAPI VXMA_Close(HANDLE handle) {
    return static_cast<BOOL>(Answer(g_engine->Close(reinterpret_cast<LONG_PTR>(handle))));
}

BOOL WINAPI VXMA_Test(HANDLE handle) {
    return static_cast<BOOL>(Answer(g_engine->Test(reinterpret_cast<LONG_PTR>(handle))));
}

DWORD WINAPI VXMA_GetCurrentJob(HANDLE handle) {
    return static_cast<DWORD>(Answer(g_engine->GetCurrentJob(reinterpret_cast<LONG_PTR>(handle))));
}

BOOL WINAPI VXMA_TestJob(HANDLE handle, DWORD job) {
    return static_cast<BOOL>(Answer(g_engine->TestJob(reinterpret_cast<LONG_PTR>(handle), job)));
}

BOOL WINAPI VXMA_SetJobInfo(HANDLE handle, DWORD job, DWORD id, const void* value) {
    // The engine gets a byte count that follows from the id alone: 8 for id 103, 4 for other ids,
    // 0 for a null value. The caller's buffer must hold that many bytes.
    return static_cast<BOOL>(
        Answer(g_engine->SetJobInfo(reinterpret_cast<LONG_PTR>(handle), job, id, value, value ? ValueSize(id) : 0)));
}

BOOL WINAPI VXMA_GetJobInfo(HANDLE handle, DWORD job, DWORD id, void* buffer, DWORD size, DWORD* needed) {
    return static_cast<BOOL>(
        Answer(g_engine->GetJobInfo(reinterpret_cast<LONG_PTR>(handle), job, id, buffer, size, needed)));
}

BOOL WINAPI VXMA_StartProgress(HANDLE handle, DWORD job) {
    return static_cast<BOOL>(Answer(g_engine->StartProgress(reinterpret_cast<LONG_PTR>(handle), job)));
}

BOOL WINAPI VXMA_EndProgress(HANDLE handle, DWORD job) {
    return static_cast<BOOL>(Answer(g_engine->EndProgress(reinterpret_cast<LONG_PTR>(handle), job)));
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        // The engine is built with this module's own file name, without folder and extension, and
        // must exist before the first export runs.
        g_engine = new standin::ProgressEngine(standin::ModuleBaseName(instance).c_str());
        g_engine->Log(L"library loaded");
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Reached only when the library is freed, where reserved is null. At process exit it is
        // not null, and the engine is left for the system to reclaim.
        g_engine->Log(L"library unloaded");
        delete g_engine;
        g_engine = nullptr;
    }
    return TRUE;
}
