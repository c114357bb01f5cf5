// Maintenance utilities of the printer's utility library, run on a worker
// thread one at a time per printer: a named semaphore, which a launcher of
// another process for the same printer takes too, is held while one runs.
//
// Threads: StartUtyCall, IsRunning, WaitForEnd and the destructor run on
// the window thread. The worker reads the texts and the utility id, which
// the window thread writes only while it holds the semaphore and before it
// starts the worker, and gives the semaphore back when it ends; nothing
// else is shared.
#pragma once
#include <windows.h>

class CUtyCall {
public:
    static constexpr int kTextRoom = 260;
    // The library's entry points, by utility id.
    using Entry = WORD(WINAPI*)(const wchar_t* printerName, const wchar_t* second, const wchar_t* third,
                                const wchar_t* fourth);

    CUtyCall() = default;
    ~CUtyCall();
    CUtyCall(const CUtyCall&) = delete;
    CUtyCall& operator=(const CUtyCall&) = delete;

    // A Menu value of a utility item: it holds the model's "UTILITY"
    // library name of the driver's profile.
    static BOOL IsUtyCallMenu(const wchar_t* driverName, const wchar_t* printerName, const wchar_t* modelId,
                              const wchar_t* value);
    // The semaphore's name for a printer.
    static void SemaphoreName(const wchar_t* printerName, wchar_t* name, int size);
    // The entry point's name and the log texts of a utility id; false for
    // an id the launcher does not call.
    static bool Describe(int utilityId, const char** entryName, const wchar_t** enterText,
                         const wchar_t** exitText);

    // Starts the utility that the value names ("<library> /U<id>") unless
    // one runs for the printer already.
    void StartUtyCall(const wchar_t* printerName, const wchar_t* value);
    // A utility runs now: the semaphore exists and cannot be taken at once.
    bool IsRunning();
    // Waits without limit until a running utility has ended.
    void WaitForEnd();

private:
    static DWORD WINAPI ThreadMain(void* self);
    void UtyCallMain();

    wchar_t m_printerName[kTextRoom] = {};
    wchar_t m_libraryPath[kTextRoom] = {};
    // Passed to the utility empty.
    wchar_t m_second[kTextRoom] = {};
    wchar_t m_third[kTextRoom] = {};
    wchar_t m_fourth[kTextRoom] = {};
    int m_utilityId = 0;
    HANDLE m_semaphore = nullptr;  // made at the first call, kept until the end
    HANDLE m_thread = nullptr;     // the last worker; never waited on
};
