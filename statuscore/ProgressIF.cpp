#include "ProgressIF.h"
#include "FaultGuard.h"
#include "PrinterDriverInfo.h"
#include "RefString.h"
#include "StatusHelpers.h"
#include <winspool.h>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include "ProgressService.h"

extern "C" {
void* __RPC_USER MIDL_user_allocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void __RPC_USER MIDL_user_free(void* block) { HeapFree(GetProcessHeap(), 0, block); }
}

namespace {

enum Ordinal : WORD {
    kOpen = 53,
    kClose = 4,
    kTest = 5,
    kGetCurrentJob = 102,
    kTestJob = 103,
    kSetJobInfo = 200,
    kGetJobInfo = 202,
    kStartProgress = 300,
    kEndProgress = 301,
};

using OpenFn = HANDLE(WINAPI*)(const wchar_t*, const wchar_t*, DWORD, DWORD*);
using HandleFn = BOOL(WINAPI*)(HANDLE);
using CurrentJobFn = DWORD(WINAPI*)(HANDLE);
using JobFn = BOOL(WINAPI*)(HANDLE, DWORD);
using SetInfoFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, const void*);
using GetInfoFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, void*, DWORD, DWORD*);

// Sent where the service expects bytes that the caller has none for.
const char kDummyData[] = "VXMA_DUMMY_DATA";
constexpr DWORD kDummySize = 15;

// The size of the value of an information id that is sent to the service.
DWORD SetInfoSize(DWORD infoId) {
    if (infoId == 103) return 8;
    if (infoId == 104 || (infoId >= 200 && infoId <= 203)) return 4;
    return 0;
}

// Read at each binding, which is rare: a static would take a guard into the
// library.
bool IsLocalComputer(const wchar_t* server) {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) name[0] = 0;
    return wcscmp(server, name) == 0;
}

RPC_WSTR RpcText(const wchar_t* text) { return reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(text)); }

// The printer name without its "\\server\" part.
const wchar_t* PrinterPart(const wchar_t* printerName) {
    if (printerName[0] == L'\\' && printerName[1] == L'\\') {
        const wchar_t* slash = wcschr(printerName + 2, L'\\');
        if (slash) return slash + 1;
    }
    return printerName;
}

HANDLE AsHandle(LONG_PTR value) { return reinterpret_cast<HANDLE>(value); }

// Set by a test between its cases, read by the workers.
std::atomic<ProgressLibraryLoader> g_libraryLoader{nullptr};

}  // namespace

ProgressLibraryLoader SetProgressLibraryLoader(ProgressLibraryLoader loader) {
    return g_libraryLoader.exchange(loader);
}

CRpcBinding::~CRpcBinding() { Unbind(); }

bool CRpcBinding::Bind(const wchar_t* server, const wchar_t* pipeName) {
    Unbind();
    const wchar_t* address = nullptr;
    CRefString endpoint;
    if (server[0] == L'.' || IsLocalComputer(server)) {
        // The endpoint of this computer's service is found at run time.
        m_protocol = L"ncalrpc";
    } else {
        m_protocol = L"ncacn_np";
        address = server;
        endpoint.Format(L"\\pipe\\%s", pipeName);
    }
    RPC_WSTR text = nullptr;
    RPC_STATUS status = RpcStringBindingComposeW(nullptr, RpcText(m_protocol), RpcText(address),
                                                 endpoint.IsEmpty() ? nullptr : RpcText(endpoint), nullptr, &text);
    if (status == RPC_S_OK) {
        status = RpcBindingFromStringBindingW(text, &m_handle);
        if (status == RPC_S_OK) ProgressService_Binding = m_handle;
        RpcStringFreeW(&text);
    }
    SetLastError(static_cast<DWORD>(status));
    return status == RPC_S_OK;
}

void CRpcBinding::Unbind() {
    if (!m_handle) return;
    if (ProgressService_Binding == m_handle) ProgressService_Binding = nullptr;
    RpcBindingFree(&m_handle);
    m_handle = nullptr;
}

CProgressIF::~CProgressIF() {
    if (m_context) RpcSsDestroyClientContext(&m_context);
    delete m_binding;
}

bool CProgressIF::ServerOfPrinter(const wchar_t* printerName, wchar_t* server, int size) {
    server[0] = 0;
    if (!printerName || printerName[0] != L'\\' || printerName[1] != L'\\') return true;
    const wchar_t* slash = wcschr(printerName + 2, L'\\');
    if (!slash) return true;
    size_t length = static_cast<size_t>(slash - (printerName + 2));
    if (length >= static_cast<size_t>(size)) return false;
    wmemcpy(server, printerName + 2, length);
    server[length] = 0;
    return true;
}

bool CProgressIF::IsEmfJob(const wchar_t* printerName, DWORD jobId) {
    const PrinterOwner printer = OpenPrinterOwned(printerName);
    if (!printer) return false;
    DWORD needed = 0;
    GetJobW(printer.get(), jobId, 2, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]());
    if (!block || !GetJobW(printer.get(), jobId, 2, block.get(), needed, &needed)) return false;
    const wchar_t* type = reinterpret_cast<const JOB_INFO_2W*>(block.get())->pDatatype;
    return type && wcsstr(type, L"EMF");
}

bool CProgressIF::UseServerDespooling(const wchar_t* printerName) {
    if (GetOsVersion().dwMajorVersion < 6) return true;
    const PrinterOwner printer = OpenPrinterOwned(printerName);
    if (!printer) return false;
    wchar_t name[] = L"EMFDespoolingSetting";
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer.get(), name, &type, nullptr, 0, &needed) != ERROR_MORE_DATA || needed == 0)
        return false;
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[needed < 4 ? 4 : needed]());
    if (!data || GetPrinterDataW(printer.get(), name, &type, data.get(), needed, &needed) != ERROR_SUCCESS)
        return false;
    DWORD setting = 0;
    memcpy(&setting, data.get(), sizeof(setting));
    return setting != 0;
}

LONG_PTR CProgressIF::VXMA_Load(const wchar_t* libraryName, const wchar_t* printerName, DWORD startJobId,
                                const wchar_t* serviceName) {
    if (!libraryName || !printerName) return 0;
    wchar_t server[MAX_PATH] = {};
    if (IsWinNT() && !ServerOfPrinter(printerName, server, MAX_PATH)) return 0;
    if (server[0] && IsEmfJob(printerName, startJobId) && UseServerDespooling(printerName))
        return LoadFromServer(server, printerName, libraryName, serviceName);
    return LoadLibraryLocal(libraryName);
}

LONG_PTR CProgressIF::LoadLibraryLocal(const wchar_t* libraryName) {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    CRefString file(libraryName);
    if (length > 0 && length < MAX_PATH) {
        CRefString program(path);
        file = program.Left(program.ReverseFind(L'\\') + 1) + libraryName;
    }
    m_mode = PROGRESS_IF_LIBRARY;
    const ProgressLibraryLoader loader = g_libraryLoader.load();
    m_library.reset(loader ? loader(file) : LoadLibraryW(file));
    m_instance = reinterpret_cast<LONG_PTR>(m_library.get());
    return m_instance;
}

LONG_PTR CProgressIF::LoadFromServer(const wchar_t* server, const wchar_t* printerName, const wchar_t* libraryName,
                                     const wchar_t* serviceName) {
    m_mode = PROGRESS_IF_SERVICE;
    if (!m_binding) m_binding = new (std::nothrow) CRpcBinding;
    if (!m_binding) return 0;
    if (!m_binding->Bind(server, HasText(serviceName) ? serviceName : kDefaultPipe)) return 0;
    void* context = nullptr;
    LONG_PTR instance = GuardedResult<LONG_PTR>(0, [&] {
        return static_cast<LONG_PTR>(PmLoad(&context, printerName, libraryName));
    });
    if (!instance) return 0;
    m_context = context;
    m_instance = instance;
    return instance;
}

FARPROC CProgressIF::Entry(WORD ordinal) const {
    if (m_mode != PROGRESS_IF_LIBRARY || !m_instance) return nullptr;
    return GetProcAddress(reinterpret_cast<HMODULE>(m_instance), MAKEINTRESOURCEA(ordinal));
}

BOOL CProgressIF::VXMA_Free(LONG_PTR instance) {
    if (m_mode == PROGRESS_IF_LIBRARY) {
        // An earlier load's module was freed when the next load replaced it.
        if (instance == m_instance) {
            m_library.reset();
            m_instance = 0;
        }
        return TRUE;
    }
    if (m_mode != PROGRESS_IF_SERVICE) return FALSE;
    void* context = m_context;
    LONG result = GuardedResult<LONG>(0, [&] { return PmFree(&context); });
    m_context = context;
    if (result == 1) {
        delete m_binding;
        m_binding = nullptr;
        m_instance = 0;
    }
    return result;
}

LONG_PTR CProgressIF::VXMA_Open(const wchar_t* printerName, const wchar_t* portName, DWORD level, DWORD* jobId) {
    if (!printerName || !portName) return 0;
    DWORD job = jobId ? *jobId : 0;
    LONG_PTR handle = Route<OpenFn, LONG_PTR>(
        kOpen,
        [&](OpenFn open) { return reinterpret_cast<LONG_PTR>(open(printerName, portName, level, jobId)); },
        [&] {
            return PmOpen(&m_context, PrinterPart(printerName), portName, level, sizeof(job),
                          reinterpret_cast<const byte*>(&job));
        });
    if (m_mode == PROGRESS_IF_SERVICE) m_openHandle = handle;
    return handle;
}

template <class Fn, class Result, class Local, class Remote>
Result CProgressIF::Route(WORD ordinal, Local&& local, Remote&& remote) {
    if (m_mode == PROGRESS_IF_LIBRARY) {
        auto entry = reinterpret_cast<Fn>(Entry(ordinal));
        return entry ? GuardedResult<Result>(0, [&] { return static_cast<Result>(local(entry)); }) : 0;
    }
    if (m_mode != PROGRESS_IF_SERVICE) return 0;
    return GuardedResult<Result>(0, [&] { return static_cast<Result>(remote()); });
}

BOOL CProgressIF::VXMA_Close(LONG_PTR handle) {
    BOOL result = Route<HandleFn, BOOL>(
        kClose, [&](HandleFn close) { return close(AsHandle(handle)); }, [&] { return PmClose(&m_context); });
    if (m_mode == PROGRESS_IF_SERVICE && result == 1) m_openHandle = 0;
    return result;
}

BOOL CProgressIF::VXMA_Test(LONG_PTR handle) {
    return Route<HandleFn, BOOL>(
        kTest, [&](HandleFn test) { return test(AsHandle(handle)); }, [&] { return PmTest(&m_context); });
}

DWORD CProgressIF::VXMA_GetCurrentJob(LONG_PTR handle) {
    return Route<CurrentJobFn, DWORD>(
        kGetCurrentJob, [&](CurrentJobFn current) { return current(AsHandle(handle)); },
        [&] { return PmGetCurrentJob(&m_context); });
}

BOOL CProgressIF::VXMA_TestJob(LONG_PTR handle, DWORD jobId) {
    return Route<JobFn, BOOL>(
        kTestJob, [&](JobFn test) { return test(AsHandle(handle), jobId); },
        [&] { return PmTestJob(&m_context, jobId); });
}

BOOL CProgressIF::VXMA_SetJobInfo(LONG_PTR handle, DWORD jobId, DWORD infoId, const void* value) {
    DWORD size = value ? SetInfoSize(infoId) : 0;
    const byte* bytes = static_cast<const byte*>(value);
    if (size == 0) {
        size = kDummySize;
        bytes = reinterpret_cast<const byte*>(kDummyData);
    }
    return Route<SetInfoFn, BOOL>(
        kSetJobInfo, [&](SetInfoFn set) { return set(AsHandle(handle), jobId, infoId, value); },
        [&] { return PmSetJobInfo(&m_context, jobId, infoId, size, bytes); });
}

BOOL CProgressIF::VXMA_GetJobInfo(LONG_PTR handle, DWORD jobId, DWORD infoId, void* buffer, DWORD size,
                                  DWORD* needed) {
    byte dummy[kDummySize];
    memcpy(dummy, kDummyData, kDummySize);
    const bool sendDummy = size == 0 || !buffer;
    ULONG neededCell = needed ? *needed : 0;
    BOOL result = Route<GetInfoFn, BOOL>(
        kGetJobInfo, [&](GetInfoFn get) { return get(AsHandle(handle), jobId, infoId, buffer, size, needed); },
        [&] {
            return PmGetJobInfo(&m_context, jobId, infoId, sendDummy ? kDummySize : size,
                                sendDummy ? dummy : static_cast<byte*>(buffer), &neededCell);
        });
    if (m_mode == PROGRESS_IF_SERVICE && needed) *needed = neededCell;
    return result;
}

BOOL CProgressIF::VXMA_StartProgress(LONG_PTR handle, DWORD jobId) {
    return Route<JobFn, BOOL>(
        kStartProgress, [&](JobFn start) { return start(AsHandle(handle), jobId); },
        [&] { return PmStartProgress(&m_context, jobId); });
}

BOOL CProgressIF::VXMA_EndProgress(LONG_PTR handle, DWORD jobId) {
    return Route<JobFn, BOOL>(
        kEndProgress, [&](JobFn end) { return end(AsHandle(handle), jobId); },
        [&] { return PmEndProgress(&m_context, jobId); });
}
