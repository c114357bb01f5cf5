// Maintenance utilities of the printer's utility library, run on a worker
// thread one at a time per printer: a named semaphore, which a launcher of
// another process for the same printer takes too, is held while one runs.
//
// Threads: every member runs on the window thread. A worker owns a block
// of its own (the texts, the utility id and a handle of the semaphore of
// its own), made before it starts and freed by it when it ends, so a
// launcher that ends without it leaves it nothing to touch; it gives the
// semaphore back when it ends.
#pragma once
#include <windows.h>

#include "base/Owners.h"

class CUtyCall {
public:
    static constexpr int kTextRoom = 260;
    // How long the launcher's end waits for a running utility.
    static constexpr DWORD kEndWait = 30000;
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
    // Waits until a running utility has ended, at most the end wait; false
    // when it still runs (it is left to end with the process).
    bool WaitForEnd();
    // The end wait (kEndWait unless a test says otherwise; 0 restores it).
    void SetEndWait(DWORD milliseconds) { m_endWait = milliseconds ? milliseconds : kEndWait; }

private:
    static unsigned __stdcall UtyCallMain(void* job);

    HandleOwner m_semaphore;  // made at the first call, kept until the end
    HandleOwner m_thread;     // the last worker; never waited on
    DWORD m_endWait = kEndWait;
};
