// Which generation of the communication library a driver uses, whether a
// shared printer may be monitored, and the switch of the status agent
// through the agent-control library the driver names.
#pragma once
#include <windows.h>
#include "FuncTrace.h"
#include "RefString.h"

extern const wchar_t kRequestRouterKey[];  // "Software\VEXOR\VQPrinter\VQRequestRouter"
extern const wchar_t kSAgent4Key[];        // "Software\VEXOR\VQPrinter4\SAgent4"
extern const wchar_t kSAgent2Key[];        // "Software\VEXOR\VQPrinter\SAgent2"
extern const wchar_t kSAgentKey[];         // "Software\VEXOR\VQPrinter\SAgent"

// Made for one question and discarded.
class CCheckBid {
public:
    CCheckBid(const wchar_t* driverName, const wchar_t* printerName);
    virtual ~CCheckBid() = default;

    // Non-zero when monitoring of the shared printer is allowed.
    int IsAllowMonitoring();
    int GetLevel() const { return m_level; }

private:
    void JudgementBiDirectionalModule(const wchar_t* driverName, const wchar_t* printerName);

    CRefString m_driverName;
    CRefString m_printerName;
    int m_level = 1;
};

// 1 when the request router marks a printer as shared.
int IsSharedRequestRouter();

// Operations of the agent control.
enum SAgentOperation { kSAgentInstall = 1, kSAgentStart = 2, kSAgentUninstall = 3 };

// The agent-control library and the worker that runs an operation on it.
//
// Threads: the owner's thread calls every operation. A worker runs one
// operation at a time and posts its result; what it uses (the library and
// its functions, the lock around every call into it) lives in a reference-
// counted block that it holds too, so a worker that does not end within
// ChannelWorkerEndWait is left running and the library stays loaded until
// it ends.
class CSAgentCtrl {
public:
    CSAgentCtrl();
    virtual ~CSAgentCtrl();
    CSAgentCtrl(const CSAgentCtrl&) = delete;
    CSAgentCtrl& operator=(const CSAgentCtrl&) = delete;

    // 1 when the library is loaded and the name is set.
    int Init(const wchar_t* driverName, const wchar_t* printerName);
    // -1 without a library; 1 after running on this thread (no window or
    // no message); 0 when a worker was started (its result is posted).
    int Run(int operation, HWND window, UINT message);
    int Install();
    // 0 success, with the agent's status.
    int Check(int* status);

    int IsLoaded() const { return m_loaded; }
    HANDLE GetWorker() const { return m_worker; }

    struct Library;

private:
    int m_loaded = 0;
    wchar_t m_name[MAX_PATH] = {};
    Library* m_library = nullptr;
    HANDLE m_worker = nullptr;
    int m_operation = 0;
    HWND m_replyWindow = nullptr;
    UINT m_replyMessage = 0;
};
