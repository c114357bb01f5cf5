/*
 * Follows print jobs through one set of VXMA_ methods that go either to a library in this process,
 * by export ordinal, or to a service on the print server, by RPC. VXMA_Load makes the choice and
 * records it in m_mode; the job calls then pass through Route, which runs the matching side. A
 * caller loads, opens, asks about jobs, closes and frees. On the service side m_context stands for
 * the load and the opened printer, so the handle argument is not sent; the library gets the handle
 * itself. For the service, Bind first decides whether the server is this computer, which sets the
 * protocol.
 */
#include "ProgressIF.h"
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include "FaultGuard.h"
#include "PrinterDriverInfo.h"
#include "RefString.h"
#include "StatusHelpers.h"
#include "base/LibraryLoad.h"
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

// Export numbers of the library, turned into entry points by Entry. Each must go with the function
// type given to Route beside it, as nothing checks the signature.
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
    // That many bytes are read from the caller's pointer, so the size must match the value behind
    // it. With 0 for an id not listed here, VXMA_SetJobInfo sends the dummy text.
    if (infoId == 103) return 8;
    if (infoId == 104 || (infoId >= 200 && infoId <= 203)) return 4;
    return 0;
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

// The count of a byte array on the wire starts at a multiple of 4.
constexpr ULONG kCountAlignment = 4;
ULONG_PTR AlignedForCount(ULONG_PTR at) {
    // Adding 3 and clearing the two low bits rounds up: 13 becomes 16, and 16 stays 16.
    return (at + kCountAlignment - 1) & ~static_cast<ULONG_PTR>(kCountAlignment - 1);
}
unsigned char* AlignedForCount(unsigned char* at) {
    return reinterpret_cast<unsigned char*>(AlignedForCount(reinterpret_cast<ULONG_PTR>(at)));
}

// Set by a test between its cases, read by the workers.
std::atomic<ProgressLibraryLoader> g_libraryLoader{nullptr};
std::atomic<const ProgressBindingSeams*> g_bindingSeams{nullptr};

bool SameName(const wchar_t* a, const wchar_t* b) { return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL; }

// The most the system's list of this computer's addresses may take.
constexpr ULONG kMostAdapterListBytes = 1024 * 1024;

// An address as 4 bytes (IPv4, also when written as an IPv4-mapped IPv6
// address) or 16 (IPv6), so that both forms of one address compare alike.
struct HostAddress {
    int family = AF_UNSPEC;
    BYTE bytes[16] = {};
};

bool ToHostAddress(const SOCKADDR* address, HostAddress& host) {
    if (!address) return false;
    if (address->sa_family == AF_INET) {
        host.family = AF_INET;
        memcpy(host.bytes, &reinterpret_cast<const SOCKADDR_IN*>(address)->sin_addr, 4);
        return true;
    }
    if (address->sa_family != AF_INET6) return false;
    const IN6_ADDR& v6 = reinterpret_cast<const SOCKADDR_IN6*>(address)->sin6_addr;
    // In a mapped address the IPv4 part is the last four bytes, 12 to 15. Storing it as AF_INET
    // lets it match an adapter's plain IPv4 entry and the IPv4 loopback test.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        host.family = AF_INET;
        memcpy(host.bytes, v6.s6_addr + 12, 4);
    } else {
        host.family = AF_INET6;
        memcpy(host.bytes, v6.s6_addr, 16);
    }
    return true;
}

constexpr BYTE kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// 127.0.0.0/8 or ::1.
bool IsLoopback(const HostAddress& host) {
    if (host.family == AF_INET) return host.bytes[0] == 127;
    return memcmp(host.bytes, kLoopback6, 16) == 0;
}

// This computer's unicast addresses, as the system lists them now; null
// when they cannot be had.
std::unique_ptr<BYTE[]> OwnAddresses() {
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                             GAA_FLAG_SKIP_FRIENDLY_NAME;
    ULONG size = 16 * 1024;
    // The list may grow between the size asked and the read: a few tries.
    for (int attempt = 0; attempt < 3 && size <= kMostAdapterListBytes; ++attempt) {
        std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]());
        if (!block) return nullptr;
        ULONG taken = size;
        const ULONG result =
            GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(block.get()), &taken);
        if (result == NO_ERROR) return block;
        // An overflow must ask for more than was offered, or another try would be pointless. If
        // 16384 bytes are too few and 20000 are asked for, the next try allocates 20000; a size
        // above 1 MiB ends the loop.
        if (result != ERROR_BUFFER_OVERFLOW || taken <= size) return nullptr;
        size = taken;
    }
    return nullptr;
}

bool IsOwnAddress(const HostAddress& host, const BYTE* list) {
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(list); adapter; adapter = adapter->Next)
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            HostAddress own;
            if (ToHostAddress(unicast->Address.lpSockaddr, own) && own.family == host.family &&
                memcmp(own.bytes, host.bytes, host.family == AF_INET ? 4 : 16) == 0)
                return true;
        }
    return false;
}

// Whether an address of the server is a loopback address or one of this
// computer's: a numeric form as it is, a name as it resolves now.
bool HasAddressOfThisComputer(const wchar_t* server, const ProgressBindingSeams* seams) {
    WSADATA data;
    // The address functions need Winsock started, and the paths after this line all reach the
    // WSACleanup below. A failure counts as not this computer, which leads Bind to the network
    // protocol.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    ADDRINFOW numeric = {};
    numeric.ai_family = AF_UNSPEC;
    numeric.ai_flags = AI_NUMERICHOST;
    ADDRINFOW* found = nullptr;
    // AI_NUMERICHOST parses without a lookup, so a numeric server costs no name query; only a
    // failure here goes on to resolve the name.
    if (GetAddrInfoW(server, nullptr, &numeric, &found) != 0) {
        found = nullptr;
        if (seams && seams->resolveName) {
            const wchar_t* address = seams->resolveName(server);
            if (!address || GetAddrInfoW(address, nullptr, &numeric, &found) != 0) found = nullptr;
        } else {
            ADDRINFOW any = {};
            any.ai_family = AF_UNSPEC;
            if (GetAddrInfoW(server, nullptr, &any, &found) != 0) found = nullptr;
        }
    }
    bool local = false;
    std::unique_ptr<BYTE[]> own;
    for (const ADDRINFOW* entry = found; entry && !local; entry = entry->ai_next) {
        HostAddress host;
        if (!ToHostAddress(entry->ai_addr, host)) continue;
        if (IsLoopback(host)) {
            local = true;
        } else {
            // The adapter list is fetched only when an address that is not loopback needs it, and
            // is kept for the entries that follow.
            if (!own) own = OwnAddresses();
            local = own && IsOwnAddress(host, own.get());
        }
    }
    if (found) FreeAddrInfoW(found);
    WSACleanup();
    return local;
}

// Whether a server name names this computer.
bool IsThisComputer(const wchar_t* server, const ProgressBindingSeams* seams) {
    if (server[0] == L'.') return true;
    // A name ending in the root's dot is the name without it.
    wchar_t name[MAX_PATH] = {};
    size_t length = wcsnlen(server, MAX_PATH);
    if (length == MAX_PATH) return false;
    wmemcpy(name, server, length);
    if (length > 1 && name[length - 1] == L'.') name[--length] = 0;
    if (SameName(name, L"localhost")) return true;
    // Read at each bind, which comes once per followed printer.
    for (COMPUTER_NAME_FORMAT format : {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
        wchar_t own[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (GetComputerNameExW(format, own, &size) && own[0] && SameName(name, own)) return true;
    }
    // A name that the comparisons miss, such as an alias, is judged by the addresses it resolves
    // to. This comes last because it may need the network.
    return HasAddressOfThisComputer(name, seams);
}

// Asks, before any call, that the server of a local binding be the local
// system account: the print server's service runs beside the spooler as
// the system, which no user's program can be, so a user's server that
// took the service's place first fails the call instead of answering it.
// The account is named by its SID alone: the run time takes a SID or a
// principal name, never both.
RPC_STATUS AskForLocalSystem(RPC_BINDING_HANDLE handle, const ProgressBindingSeams* seams) {
    BYTE sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD sidSize = sizeof(sid);
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, sid, &sidSize))
        return static_cast<RPC_STATUS>(GetLastError() ? GetLastError() : ERROR_INVALID_SID);
    RPC_SECURITY_QOS_V3_W qos = {};
    // The Sid member belongs to version 3 of the structure; a lower number would leave the demand
    // for the system account unread.
    qos.Version = RPC_C_SECURITY_QOS_VERSION_3;
    qos.Capabilities = RPC_C_QOS_CAPABILITIES_MUTUAL_AUTH | RPC_C_QOS_CAPABILITIES_LOCAL_MA_HINT;
    qos.IdentityTracking = RPC_C_QOS_IDENTITY_STATIC;
    // What an unauthenticated local call let the service do already.
    qos.ImpersonationType = RPC_C_IMP_LEVEL_IMPERSONATE;
    qos.Sid = sid;
    const auto set = seams && seams->setAuthentication ? seams->setAuthentication : &RpcBindingSetAuthInfoExW;
    return set(handle, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_AUTHN_WINNT, nullptr, RPC_C_AUTHZ_NONE,
               reinterpret_cast<RPC_SECURITY_QOS*>(&qos));
}

}  // namespace

ProgressLibraryLoader SetProgressLibraryLoader(ProgressLibraryLoader loader) {
    return g_libraryLoader.exchange(loader);
}

const ProgressBindingSeams* SetProgressBindingSeams(const ProgressBindingSeams* seams) {
    // The earlier seams are returned so that a test can put them back. Only the pointer is stored,
    // so the structure must live as long as it is set.
    return g_bindingSeams.exchange(seams);
}

CRpcBinding::~CRpcBinding() { Unbind(); }

bool CRpcBinding::Bind(const wchar_t* server, const wchar_t* pipeName) {
    Unbind();
    const ProgressBindingSeams* seams = g_bindingSeams.load();
    const wchar_t* address = nullptr;
    CRefString endpoint;
    const bool local = IsThisComputer(server, seams);
    if (local) {
        // The endpoint of this computer's service is found at run time.
        m_protocol = L"ncalrpc";
    } else {
        m_protocol = L"ncacn_np";
        address = server;
        endpoint.Format(L"\\pipe\\%s", pipeName);
    }
    RPC_WSTR text = nullptr;
    // For a local service both address and endpoint are null, which leaves the protocol alone in
    // the string. For a server srv and a pipe p the parts are ncacn_np, srv and \pipe\p.
    RPC_STATUS status = RpcStringBindingComposeW(nullptr, RpcText(m_protocol), RpcText(address),
                                                 endpoint.IsEmpty() ? nullptr : RpcText(endpoint), nullptr, &text);
    if (status == RPC_S_OK) {
        const auto make = seams && seams->makeBinding ? seams->makeBinding : &RpcBindingFromStringBindingW;
        status = make(text, &m_handle);
        RpcStringFreeW(&text);
    }
    // A local binding must not be used without the demand for the system account, so a failure
    // here drops it like a failed bind.
    if (status == RPC_S_OK && local) status = AskForLocalSystem(m_handle, seams);
    if (status != RPC_S_OK) Unbind();
    // Set after the cleanup, whose calls could otherwise replace the status; success sets 0.
    SetLastError(static_cast<DWORD>(status));
    return status == RPC_S_OK;
}

void CRpcBinding::Unbind() {
    if (!m_handle) return;
    RpcBindingFree(&m_handle);
    m_handle = nullptr;
}

CProgressIF::~CProgressIF() {
    // This drops the client's side of the context without calling the server, which may be gone by
    // now. Telling the service is the task of VXMA_Free.
    if (m_context) RpcSsDestroyClientContext(&m_context);
    delete m_binding;
}

bool CProgressIF::ServerOfPrinter(const wchar_t* printerName, wchar_t* server, int size) {
    server[0] = 0;
    if (!printerName || printerName[0] != L'\\' || printerName[1] != L'\\') return true;
    const wchar_t* slash = wcschr(printerName + 2, L'\\');
    if (!slash) return true;
    // For \\srv\Ink the length is 3, so the buffer needs 4 units. False means only that the server
    // part does not fit; a name without such a part gives true and an empty server, which
    // VXMA_Load takes as local.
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
    // pDatatype points into the block, so the text is tested while the block lives. A type such as
    // NT EMF 1.008 matches, RAW does not.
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
    // At least four zeroed bytes are allocated because four are read below whatever the stored
    // size: a one-byte value of 1 becomes 1, 0, 0, 0 and reads as 1.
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
    // The server test comes first, so a local printer is not opened here at all. The service is
    // used when all three conditions hold; if it then cannot be reached the result is 0, and the
    // library is not tried instead.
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
        // Keeping the last backslash gives the program's folder: for C:\App\x.exe ReverseFind
        // returns 6 and Left(7) is C:\App\, to which the library name is added.
        file = program.Left(program.ReverseFind(L'\\') + 1) + libraryName;
    }
    m_mode = PROGRESS_IF_LIBRARY;
    const ProgressLibraryLoader loader = g_libraryLoader.load();
    m_library.reset(loader ? loader(file) : LoadLibraryByFullPath(file));
    m_instance = reinterpret_cast<LONG_PTR>(m_library.get());
    return m_instance;
}

LONG_PTR CProgressIF::LoadFromServer(const wchar_t* server, const wchar_t* printerName, const wchar_t* libraryName,
                                     const wchar_t* serviceName) {
    m_mode = PROGRESS_IF_SERVICE;
    if (!m_binding) m_binding = new (std::nothrow) CRpcBinding;
    if (!m_binding) return 0;
    if (!m_binding->Bind(server, HasText(serviceName) ? serviceName : kDefaultPipe)) return 0;
    const ProgressBindingSeams* seams = g_bindingSeams.load();
    if (seams && seams->bound) seams->bound(server);
    // The context is received in a local and stored only after success, so a failed PmLoad leaves
    // m_context and m_instance as they were.
    void* context = nullptr;
    const RPC_BINDING_HANDLE binding = m_binding->Handle();
    // RPC stubs raise an exception when the connection fails; GuardedResult is given 0 as the
    // value for that case.
    LONG_PTR instance = GuardedResult<LONG_PTR>(0, [&] {
        return static_cast<LONG_PTR>(PmLoad(binding, &context, printerName, libraryName));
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
    // PmFree gets the context by address because the stub sets it to null once the server has
    // closed it. Storing it back whatever the result keeps m_context in step with that, so the
    // destructor does not destroy a released context.
    void* context = m_context;
    LONG result = GuardedResult<LONG>(0, [&] { return PmFree(&context); });
    m_context = context;
    // Only an answer of 1 drops the binding. After another one the binding and the instance stay,
    // so the free can be tried again.
    if (result == 1) {
        delete m_binding;
        m_binding = nullptr;
        m_instance = 0;
    }
    return result;
}

LONG_PTR CProgressIF::VXMA_Open(const wchar_t* printerName, const wchar_t* portName, DWORD level, DWORD* jobId) {
    if (!printerName || !portName) return 0;
    // The library gets the caller's pointer and may write through it, while the service gets just
    // the four bytes of the value, 0 for a null pointer; nothing comes back into jobId that way.
    DWORD job = jobId ? *jobId : 0;
    LONG_PTR handle = Route<OpenFn, LONG_PTR>(
        kOpen,
        [&](OpenFn open) { return reinterpret_cast<LONG_PTR>(open(printerName, portName, level, jobId)); },
        [&] {
            // The server part is cut off for the service, so \\srv\Ink is opened there as Ink.
            return PmOpen(&m_context, PrinterPart(printerName), portName, level, sizeof(job),
                          reinterpret_cast<const byte*>(&job));
        });
    if (m_mode == PROGRESS_IF_SERVICE) m_openHandle = handle;
    return handle;
}

// Fn is the export's type, and the two callables make the same request, one for each side. 0
// stands alike for no load, a missing export, a guarded failure and a 0 from the callee, so
// callers cannot tell these apart.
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
    // Only the service call uses the size, since RPC has to know how many bytes to send; the
    // library gets the caller's pointer unchanged, null included. Id 103 sends 8 bytes, id 200
    // sends 4, and id 105 or a null value sends the 15 dummy bytes.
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
    const DWORD asked = sendDummy ? kDummySize : size;
    // This refers to the caller's buffer without copying it: the request reads it and an accepted
    // answer overwrites it. The size member starts as the bytes sent and ends as the count
    // received, which is why `asked` is kept apart.
    PM_JOB_BYTES bytes = {asked, sendDummy ? dummy : static_cast<byte*>(buffer)};
    ULONG neededCell = needed ? *needed : 0;
    bool answered = false;
    BOOL result = Route<GetInfoFn, BOOL>(
        kGetJobInfo, [&](GetInfoFn get) { return get(AsHandle(handle), jobId, infoId, buffer, size, needed); },
        [&] {
            const LONG answer = PmGetJobInfo(&m_context, jobId, infoId, asked, &bytes, &neededCell);
            // With 64 bytes asked, an answer of 64 is accepted; one of 32 leaves the buffer
            // untouched, sets the size to 32 and makes the result 0.
            answered = bytes.size == asked;
            return answered ? answer : 0;
        });
    // `answered` stays false for the library, which gets `needed` itself, and after a guarded
    // failure, so the caller's value is replaced only by one that came with an accepted answer.
    if (answered && needed) *needed = neededCell;
    return result;
}

// Procedure 15's bytes as the client marshals them: the block goes out
// whole, and an answer is taken only when its count is the size sent (the
// service answers in the block it was given); otherwise the block stays as
// it was and the size tells the caller the count that came.
extern "C" {

ULONG __RPC_USER PM_JOB_BYTES_UserSize(ULONG*, ULONG start, PM_JOB_BYTES* bytes) {
    // The result is the running offset after this value, not its own size. From offset 6 with 15
    // bytes, the count goes to 8, and 8 + 4 + 15 gives 27.
    return static_cast<ULONG>(AlignedForCount(start)) + sizeof(ULONG) + bytes->size;
}

unsigned char* __RPC_USER PM_JOB_BYTES_UserMarshal(ULONG*, unsigned char* buffer, PM_JOB_BYTES* bytes) {
    buffer = AlignedForCount(buffer);
    memcpy(buffer, &bytes->size, sizeof(ULONG));
    memcpy(buffer + sizeof(ULONG), bytes->data, bytes->size);
    return buffer + sizeof(ULONG) + bytes->size;
}

unsigned char* __RPC_USER PM_JOB_BYTES_UserUnmarshal(ULONG* flags, unsigned char* buffer, PM_JOB_BYTES* bytes) {
    // The flags are the first member of the marshalling record, which
    // holds the end of the answer.
    const unsigned char* end = reinterpret_cast<USER_MARSHAL_CB*>(flags)->pStubMsg->BufferEnd;
    buffer = AlignedForCount(buffer);
    // Alignment can move the position past the end, so that is tested before the subtraction,
    // whose negative result would turn into a huge unsigned number. Another data representation,
    // such as a different byte order, is refused because the count is copied without conversion.
    if (HIWORD(*flags) != NDR_LOCAL_DATA_REPRESENTATION || buffer > end ||
        static_cast<size_t>(end - buffer) < sizeof(ULONG))
        RpcRaiseException(RPC_X_BAD_STUB_DATA);
    ULONG count = 0;
    memcpy(&count, buffer, sizeof(ULONG));
    buffer += sizeof(ULONG);
    // The count comes from the wire, so it is held against the bytes left before it serves for the
    // copy or the returned position.
    if (count > static_cast<size_t>(end - buffer)) RpcRaiseException(RPC_X_BAD_STUB_DATA);
    if (count == bytes->size) memcpy(bytes->data, buffer, count);
    bytes->size = count;
    return buffer + count;
}

// The caller's block is its own.
void __RPC_USER PM_JOB_BYTES_UserFree(ULONG*, PM_JOB_BYTES*) {}

}  // extern "C"

BOOL CProgressIF::VXMA_StartProgress(LONG_PTR handle, DWORD jobId) {
    // Nothing here records that progress was started, so pairing this with VXMA_EndProgress for
    // the same job is up to the caller.
    return Route<JobFn, BOOL>(
        kStartProgress, [&](JobFn start) { return start(AsHandle(handle), jobId); },
        [&] { return PmStartProgress(&m_context, jobId); });
}

BOOL CProgressIF::VXMA_EndProgress(LONG_PTR handle, DWORD jobId) {
    return Route<JobFn, BOOL>(
        kEndProgress, [&](JobFn end) { return end(AsHandle(handle), jobId); },
        [&] { return PmEndProgress(&m_context, jobId); });
}
