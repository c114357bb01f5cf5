/*
 * Works out which communication level, 1 to 4, a printer's driver has, answers whether a shared
 * printer may be monitored, and drives the status agent. CCheckBid fixes its level in the
 * constructor; IsAllowMonitoring then asks the registry or, at level 4, a short-lived CSAgentCtrl.
 * CSAgentCtrl needs a successful Init first: that loads the library the driver names, after which
 * Run hands an operation to Perform, on the calling thread or on a worker. Object and worker share
 * one reference-counted Library block, whose lock keeps their calls apart.
 */
#include "BiDirectional.h"
#include "Configuration.h"
#include "RegKey.h"
#include "SetupData.h"
#include "StatusHelpers.h"
#include "WorkerThread.h"
#include "base/ExportBinder.h"
#include "base/FileUtils.h"
#include "base/LibraryLoad.h"
#include <cwchar>
#include <new>

const wchar_t kRequestRouterKey[] = L"Software\\VEXOR\\VQPrinter\\VQRequestRouter";
const wchar_t kSAgent4Key[] = L"Software\\VEXOR\\VQPrinter4\\SAgent4";
const wchar_t kSAgent2Key[] = L"Software\\VEXOR\\VQPrinter\\SAgent2";
const wchar_t kSAgentKey[] = L"Software\\VEXOR\\VQPrinter\\SAgent";

namespace {

constexpr DWORD kRouterTextBytes = 32 * sizeof(wchar_t);

using NameFunction = int(WINAPI*)(const char* name);
using StartFunction = int(WINAPI*)(const char* name, int start);
using CheckFunction = int(WINAPI*)(const char* name, int* status);

// Passes 0 as the fallback and returns the stored number unchanged, so callers test for non-zero
// rather than for 1.
DWORD AllowMonitoringOf(const wchar_t* key) {
    RegKeyWrapper agent(HKEY_LOCAL_MACHINE, key, FALSE, KEY_READ);
    return agent.QueryDword(L"AllowMonitoring", 0);
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

// The library and its functions, shared by the object and its worker.
struct CSAgentCtrl::Library : RefCounted<Library> {
    Library() { lock.Init(); }
    // The four pointers below lead into this module, so they are valid no longer than it stays
    // loaded.
    ModuleOwner module;
    NameFunction install = nullptr;
    StartFunction start = nullptr;
    CheckFunction check = nullptr;
    NameFunction uninstall = nullptr;
    // Held around every call into the library.
    CCritSect lock;
};

namespace {

// One call into the library under its lock, with a fresh ANSI name.
template <class Call>
int Locked(CSAgentCtrl::Library& library, const wchar_t* name, int failure, Call&& call) {
    // The name is converted before the lock is taken. If that fails, no call is made and the
    // caller gets the failure value, which at -1 looks the same as a -1 from the library.
    CAnsiText ansi(name);
    if (!ansi.get()) return failure;
    CCritSectLock locked(library.lock);
    return call(ansi.get());
}

// Start is a sequence: install, check, and then the start call if the check returned 0 with status
// 0. With status 1, for example, the result is 0 and nothing is started. The lock is taken anew
// for each step, so a call from another thread can come in between.
int Perform(CSAgentCtrl::Library& library, const wchar_t* name, int operation) {
    CFuncTrace trace(L"CSAgentCtrl::Perform");
    trace.Print(L"Operation : %d\n", operation);
    switch (operation) {
        case kSAgentInstall:
            Locked(library, name, -1, [&](const char* text) { return library.install(text); });
            return 0;
        case kSAgentStart: {
            Locked(library, name, -1, [&](const char* text) { return library.install(text); });
            int status = 0;
            const int checked = Locked(library, name, -1, [&](const char* text) { return library.check(text, &status); });
            if (checked != 0 || status != 0) return 0;
            return Locked(library, name, -1, [&](const char* text) { return library.start(text, 1); });
        }
        case kSAgentUninstall:
            return Locked(library, name, -1, [&](const char* text) { return library.uninstall(text); });
        default:
            return 0;
    }
}

// What one worker does; it owns the record and a reference on the library.
struct AgentJob {
    CSAgentCtrl::Library* library;
    int operation;
    HWND window;
    UINT message;
    // A copy, so that a later Init on the owner's object cannot change the name under a running
    // worker.
    wchar_t name[MAX_PATH];
};

unsigned __stdcall AgentWorker(void* argument) {
    AgentJob* job = static_cast<AgentJob*>(argument);
    const int result = Perform(*job->library, job->name, job->operation);
    // The window gets the operation in wParam and the result in lParam. The owner object itself is
    // not touched, as it may be gone by now.
    PostMessageW(job->window, job->message, static_cast<WPARAM>(job->operation), static_cast<LPARAM>(result));
    // The pointer is read from the record, so the release has to come before the delete. If the
    // owner has let go meanwhile, this drops the last reference.
    CSAgentCtrl::Library::Release(job->library);
    delete job;
    return 0;
}

}  // namespace

CCheckBid::CCheckBid(const wchar_t* driverName, const wchar_t* printerName)
    : m_driverName(driverName ? driverName : L""), m_printerName(printerName ? printerName : L"") {
    JudgementBiDirectionalModule(m_driverName, m_printerName);
}

void CCheckBid::JudgementBiDirectionalModule(const wchar_t* driverName, const wchar_t* printerName) {
    CFuncTrace trace(L"CCheckBid::JudgementBiDirectionalModule");
    m_level = 1;
    if (!HasText(driverName) || !HasText(printerName)) return;
    const DWORD version = GetVqApiVersion(driverName, printerName);
    if (version != 0) {
        // Versions above 4 count as 4: 7 gives 4, while 3 stays 3.
        m_level = version >= 4 ? 4 : static_cast<int>(version);
    } else {
        CDatReader reader;
        // Without a version number the library's name decides. The search is case-sensitive and
        // runs from the highest level down: VQAPI32.DLL contains VQAPI3 and gives level 3, and a
        // name without a match stays at 1.
        const CRefString library = reader.GetPrivateRegString(printerName, QtmDriverKey(driverName), L"VQAPI32");
        if (wcsstr(library, L"VQAPI4"))
            m_level = 4;
        else if (wcsstr(library, L"VQAPI3"))
            m_level = 3;
        else if (wcsstr(library, L"VQAPI2"))
            m_level = 2;
    }
    trace.Print(L"Level : %d\n", m_level);
}

int CCheckBid::IsAllowMonitoring() {
    switch (m_level) {
        case 4: {
            CSAgentCtrl agent;
            // Init fails, for instance, when the driver's SAgentType is not 1; the registry
            // setting then decides.
            if (!agent.Init(m_driverName, m_printerName)) return static_cast<int>(AllowMonitoringOf(kSAgent4Key));
            int status = 0;
            // A failed check counts as status 0, which refuses monitoring; 1 and 2 allow it.
            if (agent.Check(&status) != 0) status = 0;
            return status == 1 || status == 2 ? 1 : 0;
        }
        case 3:
            return 0;
        case 2:
            return static_cast<int>(AllowMonitoringOf(kSAgent2Key));
        default: {
            // Level 1 reads no value: the presence of the key is the answer.
            RegKeyWrapper agent(HKEY_LOCAL_MACHINE, kSAgentKey, FALSE, KEY_READ);
            return agent.IsOpen() ? 1 : 0;
        }
    }
}

int IsSharedRequestRouter() {
    RegKeyWrapper router(HKEY_LOCAL_MACHINE, kRequestRouterKey, FALSE, KEY_READ);
    if (!router.IsOpen()) return 0;
    for (DWORD index = 0;; ++index) {
        const CRefString name = router.EnumValue(index);
        if (name.IsEmpty()) return 0;
        // Accepts names such as VQP07. wcsstr would find VQP anywhere, but in five characters with
        // digits at positions 3 and 4 it can only stand at the front.
        if (name.GetLength() != 5 || !wcsstr(name, L"VQP") || !IsDigit(name[3]) || !IsDigit(name[4])) continue;
        const CRefString text = router.QueryString(name, L"", kRouterTextBytes);
        if (_wcsicmp(text, L"SHARE") == 0) return 1;
    }
}

CSAgentCtrl::CSAgentCtrl() = default;

CSAgentCtrl::~CSAgentCtrl() {
    // One that hangs in the library is left; it holds the library.
    EndThread(m_worker, ChannelWorkerEndWait());
    // Comes after the wait, and gives up only this object's reference; a worker still running
    // keeps its own.
    Library::Release(m_library);
    m_library = nullptr;
}

int CSAgentCtrl::Init(const wchar_t* driverName, const wchar_t* printerName) {
    CFuncTrace trace(L"CSAgentCtrl::Init");
    m_name[0] = 0;
    // Cleared up front, so after a failed Init the other operations return -1. A library loaded
    // earlier is kept, and a repeated Init then only changes the name.
    m_loaded = 0;
    if (!m_library) {
        if (!HasText(printerName)) return 0;
        const CRefString key = QtmDriverKey(driverName);
        CDatReader reader;
        if (reader.GetPrivateRegDword(printerName, key, L"SAgentType") != 1) return 0;
        const CRefString path = reader.GetPrivateRegString(printerName, key, L"SAgentControlDll");
        if (path.IsEmpty() || path.GetLength() >= MAX_PATH) return 0;
        trace.Print(L"SAgentControlDll : %s\n", path.GetString());
        // Only an existing file by a full path: a bare or relative name
        // would be looked for along the search order, the current folder
        // among it.
        if (!IsFullPath(path) || !IsExistingFile(path)) {
            trace.Print(L"the agent-control library is not a file by a full path\n");
            return 0;
        }
        Library* library = new (std::nothrow) Library;
        if (!library) return 0;
        library->module.reset(LoadLibraryByFullPath(path));
        // A non-null result means that binding failed; the block is then released and never
        // reaches m_library.
        if (BindExports(library->module, {{"InstallSAgent", library->install},
                                          {"StartSAgent", library->start},
                                          {"CheckSAgent", library->check},
                                          {"UninstallSAgent", library->uninstall}}) != nullptr) {
            trace.Print(L"the agent-control library is missing or incomplete\n");
            Library::Release(library);
            return 0;
        }
        // The object takes over the reference that came with new, so there is no AddRef here.
        m_library = library;
    }
    if (driverName) {
        wcsncpy(m_name, driverName, MAX_PATH - 1);
        m_name[MAX_PATH - 1] = 0;
    }
    m_loaded = 1;
    return 1;
}

int CSAgentCtrl::Run(int operation, HWND window, UINT message) {
    CFuncTrace trace(L"CSAgentCtrl::Run");
    if (!m_loaded || !m_library) return -1;
    if (!window || !message) {
        Perform(*m_library, m_name, operation);
        return 1;
    }
    EndThread(m_worker, ChannelWorkerEndWait());
    m_operation = operation;
    m_replyWindow = window;
    m_replyMessage = message;
    AgentJob* job = new (std::nothrow) AgentJob{m_library, operation, window, message, {}};
    if (!job) return -1;
    wcsncpy(job->name, m_name, MAX_PATH - 1);
    // The worker's reference must exist before the thread does, since a quick worker could
    // otherwise release the block first. If no thread starts, it is taken back below.
    m_library->AddRef();
    m_worker = StartWorkerThread(AgentWorker, job);
    if (!m_worker) {
        Library::Release(m_library);
        delete job;
        return -1;
    }
    return 0;
}

int CSAgentCtrl::Install() {
    if (!m_loaded || !m_library) return -1;
    Library& library = *m_library;
    // Runs on the caller's thread and waits for the lock while a worker is inside the library.
    return Locked(library, m_name, -1, [&](const char* text) { return library.install(text); });
}

int CSAgentCtrl::Check(int* status) {
    if (!m_loaded || !m_library || !status) return -1;
    Library& library = *m_library;
    return Locked(library, m_name, -1, [&](const char* text) { return library.check(text, status); });
}
