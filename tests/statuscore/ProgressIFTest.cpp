// The progress-interface client: the library of the program's folder for
// local printers, the progress service stand-in reached over RPC for a
// printer shared by this computer.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
#include <sddl.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "ConfigPrinter.h"
#include "ProgressService.h"
#include "statuscore/FaultGuard.h"
#include "statuscore/ProgressIF.h"
#include "TestSupport.h"
#include "VqApiTestSupport.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/Mutations.h"

namespace {

// The section name has to be the share part of the printer name the tests open: for
// \\COMPUTER\Shared Printer the service looks for "Shared Printer". Job 7 in this script is the
// job number the tests pass to VXMA_Open.
constexpr char kScript[] =
    "[printer Shared Printer]\n"
    "[job 7]\n"
    "document Remote.emf\n"
    "state status=0x10 progress=3,9\n"
    "ticks forever\n";

// The progress service stand-in on its own pipe, stopped by an event.
class ServiceProcess {
public:
    // Starts the process and returns once it is ready, has exited or 30 seconds have passed. A
    // failed start leaves m_process null and m_listening false, so a test must check Listening()
    // before it relies on the service.
    ServiceProcess(const std::wstring& script, const std::wstring& pipe) {
        // The process id keeps the event names of two test processes apart, and the tick count
        // those of services this process starts at different times.
        std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        std::wstring ready = L"Local\\qzsc-ready-" + tag, stop = L"Local\\qzsc-stop-" + tag;
        // Both events are made before the process starts, so the names on its command line already
        // exist when it opens them. They are manual-reset and begin unsignalled, so a signal stays
        // set for a wait that starts later.
        m_ready = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
        m_stop = CreateEventW(nullptr, TRUE, FALSE, stop.c_str());
        // The program and script paths are quoted because a folder name may hold spaces. The
        // string is not const, since CreateProcessW may write into the command line it is given.
        std::wstring command = L"\"" + ProgramFolderFile(L"qzpmsrv.exe") + L"\" /script \"" + script +
                               L"\" /pipe " + pipe + L" /ready " + ready + L" /stop " + stop + L" /seconds 120";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return;
        m_process = info.hProcess;
        // Only the process handle is needed later, for the waits here and in the destructor. The
        // thread handle would otherwise stay open for the life of the test run.
        CloseHandle(info.hThread);
        // Waiting on the process as well ends the wait early when the service exits before it is
        // ready. Index 0 is the ready event, so only that result equals WAIT_OBJECT_0; an exit
        // gives WAIT_OBJECT_0 + 1 and a timeout WAIT_TIMEOUT, and both count as not listening.
        HANDLE waits[2] = {m_ready, m_process};
        m_listening = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    // Asks the process to stop and waits up to 30 seconds before the handles are closed. When no
    // process was started there is nothing to wait for and only the events are closed.
    ~ServiceProcess() {
        SetEvent(m_stop);
        if (m_process) {
            WaitForSingleObject(m_process, 30000);
            CloseHandle(m_process);
        }
        CloseHandle(m_ready);
        CloseHandle(m_stop);
    }
    bool Listening() const { return m_listening; }

private:
    HANDLE m_ready = nullptr, m_stop = nullptr, m_process = nullptr;
    bool m_listening = false;
};

// The size passed in counts characters, including the terminator. If the call fails, the
// zero-filled buffer makes the result an empty string.
std::wstring ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    return name;
}

// Takes its argument by value, because CharLowerBuffW changes the characters in place; the
// caller's string stays as it was.
std::wstring Lower(std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Returns an empty string when the name cannot be had. ExpectProtocols refuses an empty server, so
// such a failure shows up as a failed row instead of a bind to no name.
std::wstring ComputerNameOf(COMPUTER_NAME_FORMAT format) {
    wchar_t name[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return GetComputerNameExW(format, name, &size) ? name : L"";
}

// Gives an empty string for a null SID or one that cannot be converted. The system allocates the
// text with LocalAlloc, so it is copied first and then released with LocalFree.
std::wstring SidText(void* sid) {
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return L"";
    std::wstring copy = text;
    LocalFree(text);
    return copy;
}

// What the binding asked of the RPC run time's authentication: Wine has no
// package for it on local RPC, so the seam records the request and answers
// as the test says, leaving the binding unauthenticated.
struct AuthenticationAsked {
    int calls = 0;
    RPC_BINDING_HANDLE handle = nullptr;
    // For the principal and the identity only the presence of a pointer is kept, which is all the
    // tests compare. The pointers themselves belong to the caller and may not outlive the call.
    bool principalGiven = false;
    unsigned long level = 0, service = 0, authorization = 0;
    bool identityGiven = false;
    unsigned long qosVersion = 0, capabilities = 0, identityTracking = 0, impersonation = 0;
    // Kept as text, because the SID in the caller's structure need not exist after the call
    // returns. It stays empty when no SID was given.
    std::wstring serverSid;
};
// The seams are plain function pointers with no context argument, so what they record and what
// they answer has to live in globals. The fixture resets these before each test, and
// ExpectProtocols resets this one before each row.
AuthenticationAsked g_asked;
RPC_STATUS g_authenticationAnswer = RPC_S_OK;

// Stands in the place of the run time's own call, so it must keep the same parameters and calling
// convention. It changes nothing on the handle; the code under test sees only the status returned.
RPC_STATUS RPC_ENTRY RecordAuthentication(RPC_BINDING_HANDLE handle, RPC_WSTR principal, unsigned long level,
                                          unsigned long service, RPC_AUTH_IDENTITY_HANDLE identity,
                                          unsigned long authorization, RPC_SECURITY_QOS* qos) {
    AuthenticationAsked& a = g_asked;
    ++a.calls;
    a.handle = handle;
    a.principalGiven = principal != nullptr;
    a.level = level;
    a.service = service;
    a.authorization = authorization;
    a.identityGiven = identity != nullptr;
    // The security settings are optional. Without them the recorded numbers stay zero, which the
    // checks on version and impersonation would show.
    if (qos) {
        a.qosVersion = qos->Version;
        a.capabilities = qos->Capabilities;
        a.identityTracking = qos->IdentityTracking;
        a.impersonation = qos->ImpersonationType;
        // The Sid member exists from version 3 of the structure on. Reading it through the larger
        // type is valid only after the version says the caller passed at least that much.
        if (qos->Version >= RPC_C_SECURITY_QOS_VERSION_3)
            a.serverSid = SidText(reinterpret_cast<RPC_SECURITY_QOS_V3_W*>(qos)->Sid);
    }
    return g_authenticationAnswer;
}

// A test has no print server: the servers it names are stand-ins on this
// computer, each on a pipe of its own.
std::vector<std::pair<std::wstring, std::wstring>> g_serverPipes;

// Rewrites a string binding that names a listed server into one for a pipe on this computer. With
// PrintHostA listed for pipe P, a binding to PrintHostA becomes ncacn_np with no network address
// and endpoint \pipe\P, whatever endpoint it had before. A text that cannot be parsed, or names a
// server not listed, goes to the run time unchanged.
RPC_STATUS RPC_ENTRY ToStandInPipes(RPC_WSTR text, RPC_BINDING_HANDLE* handle) {
    RPC_WSTR protocol = nullptr, address = nullptr;
    if (RpcStringBindingParseW(text, nullptr, &protocol, &address, nullptr, nullptr) != RPC_S_OK)
        return RpcBindingFromStringBindingW(text, handle);
    std::wstring pipe;
    // Server names are compared without regard to case. The pipe name is copied, so the parsed
    // strings can be released right after the loop on both paths.
    for (const auto& [server, standIn] : g_serverPipes)
        if (address && _wcsicmp(reinterpret_cast<wchar_t*>(address), server.c_str()) == 0) pipe = standIn;
    RpcStringFreeW(&protocol);
    RpcStringFreeW(&address);
    if (pipe.empty()) return RpcBindingFromStringBindingW(text, handle);
    // The run time's string type is not const, so these are strings with writable storage rather
    // than literals. The missing network address is what makes the binding lead to this computer.
    std::wstring protocolSequence = L"ncacn_np", endpoint = L"\\pipe\\" + pipe;
    RPC_WSTR redirected = nullptr;
    RPC_STATUS status = RpcStringBindingComposeW(nullptr, reinterpret_cast<RPC_WSTR>(protocolSequence.data()), nullptr,
                                                 reinterpret_cast<RPC_WSTR>(endpoint.data()), nullptr, &redirected);
    if (status != RPC_S_OK) return status;
    status = RpcBindingFromStringBindingW(redirected, handle);
    // The binding handle does not depend on the text it was made from, so the text is released
    // whether or not the bind worked. The handle passes to the caller.
    RpcStringFreeW(&redirected);
    return status;
}

// Between a bind and its load: the server named here waits there until the
// test lets it go on.
std::wstring g_heldServer;
// The test that sets these two events owns them and must keep them open while a bind may still be
// held. The first says the held server has bound, the second lets its load continue.
HANDLE g_heldBound = nullptr;
HANDLE g_heldGo = nullptr;

// Runs on the thread that is loading, so only that thread stops; servers with another name pass
// straight through. The 30 second limit means a test that does not set the event gets a late load
// and not a hang.
void HoldAfterBind(const wchar_t* server) {
    if (g_heldServer != server) return;
    SetEvent(g_heldBound);
    WaitForSingleObject(g_heldGo, 30000);
}

// The names a bind looked up, and where each leads: a test has no name
// server of its own. A name not listed is not found.
std::vector<std::wstring> g_namesAsked;
std::vector<std::pair<std::wstring, std::wstring>> g_nameAddresses;

// Records the name before looking for it, so names that are not found appear in the list too. The
// address returned points into g_nameAddresses and is valid only until that list is changed; null
// means the name was not found.
const wchar_t* ResolveAsListed(const wchar_t* name) {
    g_namesAsked.push_back(name);
    for (const auto& [listed, address] : g_nameAddresses)
        if (_wcsicmp(listed.c_str(), name) == 0) return address.c_str();
    return nullptr;
}

// Static storage matters here: the fixture hands over the address of this table, and binds made
// later in the test still use it.
constexpr ProgressBindingSeams kTestSeams = {&ToStandInPipes, &RecordAuthentication, &HoldAfterBind,
                                             &ResolveAsListed};

// Puts the test seams in place for one test and takes them out again after it. It also names the
// script file through an environment variable, removes the file at the end and gives each test a
// log to count calls in.
class ProgressIFTest : public ::testing::Test {
protected:
    // The globals outlive a single test, so each one starts by clearing what an earlier test in
    // the same process left, such as a refused authentication or a held server.
    ProgressIFTest()
        : m_scriptPath(TempFolder() + L"qzsc-remote.pms"), m_scriptVariable(L"QZ_PROGRESS_SCRIPT", m_scriptPath) {
        g_asked = AuthenticationAsked{};
        g_authenticationAnswer = RPC_S_OK;
        g_serverPipes.clear();
        g_heldServer.clear();
        g_namesAsked.clear();
        g_nameAddresses.clear();
        m_replaced = SetProgressBindingSeams(&kTestSeams);
    }
    ~ProgressIFTest() override { SetProgressBindingSeams(m_replaced); }
    // Runs after the test body has ended, when a ServiceProcess local to it has already been told
    // to stop, so the script is deleted only after the service that was given it is finished.
    void TearDown() override { DeleteFileW(m_scriptPath.c_str()); }

    // Must stay declared before m_scriptVariable. Members are initialised in the order of their
    // declaration, and the variable takes its value from this path.
    std::wstring m_scriptPath;
    ScopedVariable m_scriptVariable;
    CallLog m_log;
    const ProgressBindingSeams* m_replaced = nullptr;
};

TEST_F(ProgressIFTest, LocalPrintersUseTheLibraryOfTheProgramsFolder) {
    ASSERT_TRUE(ConfigPrinter::Install());
    WriteBytes(m_scriptPath, "[job 7]\ndocument Local.txt\n");
    // The same printer under its shared name, \\COMPUTER\printer. A share on this computer must
    // still load the library and not go to the service.
    const std::wstring shared = L"\\\\" + ComputerName() + L"\\" + ConfigPrinter::kPrinter;
    for (const std::wstring& printer : {std::wstring(ConfigPrinter::kPrinter), shared}) {
        SCOPED_TRACE(std::string(printer.begin(), printer.end()));
        CProgressIF progress;
        EXPECT_EQ(progress.GetMode(), PROGRESS_IF_NONE);
        EXPECT_EQ(progress.VXMA_Test(1), FALSE) << "nothing before the load";
        LONG_PTR instance = progress.VXMA_Load(L"qzrelk10.dll", printer.c_str(), 7, L"QZ_SERVICE");
        ASSERT_NE(instance, 0);
        EXPECT_EQ(progress.GetMode(), PROGRESS_IF_LIBRARY);
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(reinterpret_cast<HMODULE>(instance), path, MAX_PATH);
        // Comparing the full path shows that the module came from the program's folder. A library
        // of the same name found elsewhere by the loader's search would load too, but fail here.
        EXPECT_EQ(_wcsicmp(path, ProgramFolderFile(L"qzrelk10.dll").c_str()), 0);

        DWORD job = 7;
        EXPECT_EQ(progress.VXMA_Open(printer.c_str(), nullptr, 1, &job), 0) << "no port";
        LONG_PTR handle = progress.VXMA_Open(printer.c_str(), L"FILE:", 1, &job);
        ASSERT_NE(handle, 0);
        EXPECT_TRUE(progress.VXMA_Test(handle));
        // The current job has a number of its own: job 7 is reported as 1007. The calls that
        // follow must pass this number and not the one given to VXMA_Open.
        DWORD current = progress.VXMA_GetCurrentJob(handle);
        EXPECT_EQ(current, 1007u);
        wchar_t document[66] = {};
        DWORD needed = 0;
        // 130 bytes are 65 wide characters, while the array holds 66 and starts as zeros, so the
        // text ends in a terminator even if the whole size were filled.
        EXPECT_TRUE(progress.VXMA_GetJobInfo(handle, current, 23, document, 130, &needed));
        EXPECT_STREQ(document, L"Local.txt");
        DWORD command = 2;
        EXPECT_TRUE(progress.VXMA_SetJobInfo(handle, current, 201, &command));
        EXPECT_TRUE(progress.VXMA_StartProgress(handle, current));
        EXPECT_TRUE(progress.VXMA_TestJob(handle, current));
        EXPECT_TRUE(progress.VXMA_EndProgress(handle, current));
        EXPECT_TRUE(progress.VXMA_Close(handle));
        EXPECT_TRUE(progress.VXMA_Free(instance));
        EXPECT_EQ(progress.GetInstance(), 0);
    }
    // One unload for each of the two printer names: VXMA_Free must really release the library in
    // each round, not just forget the instance.
    EXPECT_EQ(m_log.Count("qzrelk10 library unloaded"), 2);
}

TEST_F(ProgressIFTest, ServerNamesAndTheLoadsThatFail) {
    wchar_t server[MAX_PATH];
    EXPECT_TRUE(CProgressIF::ServerOfPrinter(L"\\\\PrintHost\\Shared", server, MAX_PATH));
    EXPECT_STREQ(server, L"PrintHost");
    // A name with a server but no share is accepted and gives an empty server, the same result as
    // for a local printer. False is kept for a server that does not fit.
    EXPECT_TRUE(CProgressIF::ServerOfPrinter(L"\\\\PrintHost", server, MAX_PATH));
    EXPECT_STREQ(server, L"");
    EXPECT_TRUE(CProgressIF::ServerOfPrinter(L"Local", server, MAX_PATH));
    EXPECT_STREQ(server, L"");
    // The server part has 260 characters and needs 261 with its terminator, one more than the
    // MAX_PATH of 260 allows. The load further down must fail for the same name.
    const std::wstring longServer = L"\\\\" + std::wstring(260, L's') + L"\\Shared";
    EXPECT_FALSE(CProgressIF::ServerOfPrinter(longServer.c_str(), server, MAX_PATH));

    CProgressIF progress;
    EXPECT_EQ(progress.VXMA_Load(L"qzrelk10.dll", longServer.c_str(), 7, nullptr), 0);
    EXPECT_EQ(progress.VXMA_Load(L"QZNONE.DLL", L"Local", 7, nullptr), 0);
    // The mode tells which way the last load tried, not whether it worked: it is the library
    // although no library was loaded.
    EXPECT_EQ(progress.GetMode(), PROGRESS_IF_LIBRARY);
    EXPECT_FALSE(CProgressIF::IsEmfJob(L"QZ No Such Printer", 7));
    EXPECT_FALSE(CProgressIF::UseServerDespooling(L"QZ No Such Printer"));
}

TEST_F(ProgressIFTest, AQueryReachesTheProgressServiceOfThisComputer) {
    WriteBytes(m_scriptPath, kScript);
    // The process id in the pipe name keeps two test runs on one computer from reaching each
    // other's service.
    const std::wstring pipe = L"QZSC_PM_" + std::to_wstring(GetCurrentProcessId());
    ServiceProcess service(m_scriptPath, pipe);
    ASSERT_TRUE(service.Listening());
    const std::wstring computer = ComputerName();
    const std::wstring printer = L"\\\\" + computer + L"\\Shared Printer";
    // The name of the computer and the dot must both lead to the same local service. One service
    // process answers both rounds, so each round has to free its context before the next begins.
    for (const std::wstring& server : {computer, std::wstring(L".")}) {
        SCOPED_TRACE(std::string(server.begin(), server.end()));
        // The counts at the end of the loop are for a single round; without this, the second round
        // would also count the calls of the first.
        m_log.Clear();
        CProgressIF progress;
        LONG_PTR instance = progress.LoadFromServer(server.c_str(), printer.c_str(), L"qzrelk10.dll", pipe.c_str());
        ASSERT_NE(instance, 0);
        EXPECT_EQ(progress.GetMode(), PROGRESS_IF_SERVICE);
        EXPECT_STREQ(progress.GetBinding()->Protocol(), L"ncalrpc");

        DWORD job = 7;
        LONG_PTR handle = progress.VXMA_Open(printer.c_str(), L"USB001", 2, &job);
        EXPECT_NE(handle, 0);
        EXPECT_EQ(progress.GetOpenHandle(), handle);
        EXPECT_TRUE(progress.VXMA_Test(handle));
        DWORD current = progress.VXMA_GetCurrentJob(handle);
        EXPECT_EQ(current, 1007u);
        DWORD value = 0, needed = 0;
        EXPECT_TRUE(progress.VXMA_GetJobInfo(handle, current, 3, &value, 4, &needed));
        EXPECT_EQ(value, 7u);
        // Asking with no buffer returns false but still reaches the service: the log check below
        // expects dummy data of 15 bytes for id 5, once from this query and once from the
        // VXMA_SetJobInfo with the same id.
        EXPECT_FALSE(progress.VXMA_GetJobInfo(handle, current, 5, nullptr, 0, &needed));
        DWORD resume = 2;
        EXPECT_TRUE(progress.VXMA_SetJobInfo(handle, current, 201, &resume));
        EXPECT_FALSE(progress.VXMA_SetJobInfo(handle, current, 5, &resume));
        EXPECT_TRUE(progress.VXMA_StartProgress(handle, current));
        EXPECT_TRUE(progress.VXMA_TestJob(handle, current));
        EXPECT_TRUE(progress.VXMA_EndProgress(handle, current));
        EXPECT_TRUE(progress.VXMA_Close(handle));
        EXPECT_EQ(progress.GetOpenHandle(), 0);
        EXPECT_EQ(progress.VXMA_Free(instance), 1);
        // Freeing the instance also drops the binding, so the object holds nothing of the service
        // afterwards.
        EXPECT_EQ(progress.GetBinding(), nullptr);

        EXPECT_EQ(m_log.Count("qzpmsrv VXMA_Load printer=\\\\"), 1);
        // The load passes the full name with its leading backslashes, while the open passes only
        // "Shared Printer". The service knows its printers by their local names, so the server
        // part has to be gone by then.
        EXPECT_EQ(m_log.Count("qzpmsrv VXMA_Open printer=Shared Printer port=USB001 level=2 job=7"), 1);
        EXPECT_EQ(m_log.Count("id=201 size=4 value=0x2 "), 1);
        EXPECT_EQ(m_log.Count("id=5 size=15"), 2) << "the dummy data of both calls";
        EXPECT_EQ(m_log.Count("qzpmsrv VXMA_Free"), 1);
    }
}

// No process listens on this pipe name, so the first remote call fails. The load must turn that
// into a zero result, and the later calls must cope with having no context.
TEST_F(ProgressIFTest, AServiceThatDoesNotAnswerFailsTheLoadAndTheProcessGoesOn) {
    CProgressIF progress;
    EXPECT_EQ(progress.LoadFromServer(L".", L"\\\\.\\Shared Printer", L"qzrelk10.dll", L"QZSC_NOBODY"), 0);
    EXPECT_EQ(progress.GetMode(), PROGRESS_IF_SERVICE);
    EXPECT_FALSE(progress.VXMA_Test(1));
    EXPECT_EQ(progress.VXMA_Free(0), 0);
}

// Binds to each server and checks the protocol chosen, and that only the
// local service is asked who it is, before any call.
void ExpectProtocols(const std::vector<std::pair<std::wstring, const wchar_t*>>& rows) {
    // A failed ASSERT leaves this helper and skips the remaining rows, but the calling test goes
    // on. No service is needed, because a bind alone makes no remote call.
    for (const auto& [server, protocol] : rows) {
        SCOPED_TRACE(std::string(server.begin(), server.end()));
        ASSERT_FALSE(server.empty());
        // Cleared for each row, so the count below belongs to this one bind: exactly one request
        // for ncalrpc and none for the pipe.
        g_asked = AuthenticationAsked{};
        CRpcBinding binding;
        ASSERT_TRUE(binding.Bind(server.c_str(), L"QZSC_PIPE"));
        EXPECT_STREQ(binding.Protocol(), protocol);
        const bool local = std::wstring(protocol) == L"ncalrpc";
        EXPECT_EQ(g_asked.calls, local ? 1 : 0);
        if (local) {
            EXPECT_EQ(g_asked.handle, binding.Handle());
        }
    }
}

// This computer's first address of the family other than a loopback or
// link-local one, as text; empty when it has none.
std::wstring OwnAddressText(int family) {
    // The caller must have started Winsock, which WSAAddressToStringW needs. If the adapter list
    // does not fit in these 64 KB, or cannot be read, the result is empty, as it is for a computer
    // without such an address.
    ULONG size = 64 * 1024;
    std::vector<BYTE> block(size);
    auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(block.data());
    if (GetAdaptersAddresses(family, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST, nullptr, adapters, &size) !=
        NO_ERROR)
        return L"";
    for (auto* adapter = adapters; adapter; adapter = adapter->Next)
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (address->sa_family != family) continue;
            if (family == AF_INET) {
                const BYTE* bytes = reinterpret_cast<const BYTE*>(&reinterpret_cast<const SOCKADDR_IN*>(address)->sin_addr);
                if (bytes[0] == 127 || (bytes[0] == 169 && bytes[1] == 254)) continue;
            } else {
                const IN6_ADDR& v6 = reinterpret_cast<const SOCKADDR_IN6*>(address)->sin6_addr;
                if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6)) continue;
            }
            wchar_t text[64] = {};
            DWORD chars = 64;
            // The conversion works on a copy, so the scope id can be cleared without touching the
            // adapter list. With a scope id the IPv6 text would end in a percent sign and a
            // number, which is not the plain address wanted.
            SOCKADDR_STORAGE copy = {};
            memcpy(&copy, address, unicast->Address.iSockaddrLength);
            if (family == AF_INET6) reinterpret_cast<SOCKADDR_IN6*>(&copy)->sin6_scope_id = 0;
            if (WSAAddressToStringW(reinterpret_cast<SOCKADDR*>(&copy), unicast->Address.iSockaddrLength, nullptr,
                                    text, &chars) == 0)
                return text;
        }
    return L"";
}

TEST_F(ProgressIFTest, EverySpellingOfThisComputerTakesLocalRpcAndAnyOtherNameThePipe) {
    const std::wstring computer = ComputerName();
    std::vector<std::pair<std::wstring, const wchar_t*>> rows = {
        {Lower(computer), L"ncalrpc"},
        {L"localhost", L"ncalrpc"},
        {L"LocalHost", L"ncalrpc"},
        {ComputerNameOf(ComputerNameDnsHostname), L"ncalrpc"},
        {Lower(ComputerNameOf(ComputerNameDnsFullyQualified)), L"ncalrpc"},
        {L".", L"ncalrpc"},
        {computer, L"ncalrpc"},
        // The root's dot ends a name without changing it.
        {computer + L".", L"ncalrpc"},
        {Lower(ComputerNameOf(ComputerNameDnsHostname)) + L".", L"ncalrpc"},
        {L"localhost.", L"ncalrpc"},
        // Every loopback address, in either family, is this computer.
        {L"127.0.0.1", L"ncalrpc"},
        {L"127.1.2.3", L"ncalrpc"},
        {L"::1", L"ncalrpc"},
        {L"::ffff:127.0.0.1", L"ncalrpc"},
        {L"PrintHost", L"ncacn_np"},
        {computer + L"x", L"ncacn_np"},
        {L"localhost2", L"ncacn_np"},
        // Documentation addresses no computer here has.
        {L"198.51.100.7", L"ncacn_np"},
        {L"126.255.255.255", L"ncacn_np"},
        {L"128.0.0.1", L"ncacn_np"},
    };
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    // Adds the computer's real address in each family. A computer without one is no failure: the
    // row is left out and a note is printed in its place.
    for (int family : {AF_INET, AF_INET6}) {
        const std::wstring own = OwnAddressText(family);
        if (own.empty()) {
            std::printf("note: this computer has no %s address of its own: its row is not run\n", family == AF_INET ? "IPv4" : "IPv6");
            continue;
        }
        rows.push_back({own, L"ncalrpc"});
    }
    WSACleanup();
    ExpectProtocols(rows);
}

TEST_F(ProgressIFTest, ANameIsThisComputerWhenAnAddressOfItIsAndIsLookedUpAtEachBind) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    const std::wstring own = OwnAddressText(AF_INET);
    WSACleanup();
    // The OwnHost rows need a real address, so here a missing one fails the test, unlike in the
    // test before.
    ASSERT_FALSE(own.empty()) << "this computer has an IPv4 address besides loopback";
    g_nameAddresses = {{L"LoopHost", L"127.0.0.5"}, {L"LoopHost6", L"::1"}, {L"OwnHost", own},
                       {L"PrintHost", L"198.51.100.7"}};
    ExpectProtocols({{L"LoopHost", L"ncalrpc"},
                     {L"LoopHost6", L"ncalrpc"},
                     {L"OwnHost", L"ncalrpc"},
                     {L"OwnHost.", L"ncalrpc"},
                     {L"PrintHost", L"ncacn_np"},
                     {L"NoSuchHost", L"ncacn_np"}});
    // Six binds give six lookups in the order of the rows. OwnHost appears twice, because
    // "OwnHost." is asked for without its dot and the second bind asks again instead of reusing
    // the first answer.
    EXPECT_EQ(g_namesAsked, (std::vector<std::wstring>{L"LoopHost", L"LoopHost6", L"OwnHost", L"OwnHost", L"PrintHost",
                                                       L"NoSuchHost"}))
        << "each name looked up without the root's dot";

    // A name is looked up again at each bind: where it leads now counts.
    g_nameAddresses = {{L"PrintHost", L"127.0.0.1"}, {L"LoopHost", L"198.51.100.8"}};
    // The two names have changed sides since the first binds: PrintHost now leads to loopback and
    // LoopHost away from it. An answer remembered from before would give the opposite protocol in
    // both rows.
    ExpectProtocols({{L"PrintHost", L"ncalrpc"}, {L"LoopHost", L"ncacn_np"}});

    // A numeric address is taken as it is.
    g_namesAsked.clear();
    ExpectProtocols({{L"127.0.0.1", L"ncalrpc"}, {L"::1", L"ncalrpc"}, {own, L"ncalrpc"}, {L"198.51.100.7", L"ncacn_np"}});
    EXPECT_TRUE(g_namesAsked.empty());
}

// Sets a value of Wine's TCP/IP parameters for a scope, restoring what was
// there after.
class ScopedTcpipValue {
public:
    // Saves the old value with its type and size before writing the new one. If the key cannot be
    // opened, m_key stays null, Set() is false and the destructor has nothing to undo.
    ScopedTcpipValue(const wchar_t* name, const wchar_t* value) : m_name(name) {
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_key,
                            nullptr) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof m_old;
        m_had = RegQueryValueExW(m_key, name, nullptr, &m_type, m_old, &size) == ERROR_SUCCESS;
        m_oldSize = size;
        // The size of a registry string is in bytes and includes the terminator: "qz-test.example"
        // has 15 characters, so 32 bytes are written.
        m_set = RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                               static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    // A value that was there is written back with its own type, and one that was not is deleted,
    // so a value made for the test does not stay behind.
    ~ScopedTcpipValue() {
        if (!m_key) return;
        if (m_had)
            RegSetValueExW(m_key, m_name, 0, m_type, m_old, m_oldSize);
        else
            RegDeleteValueW(m_key, m_name);
        RegCloseKey(m_key);
    }
    // A copy would restore the value and close the key a second time.
    ScopedTcpipValue(const ScopedTcpipValue&) = delete;
    ScopedTcpipValue& operator=(const ScopedTcpipValue&) = delete;
    bool Set() const { return m_set; }

private:
    static constexpr wchar_t kKey[] = L"System\\CurrentControlSet\\Services\\Tcpip\\Parameters";
    // Only the pointer is kept and the destructor uses it again, so the name must outlive this
    // object; a literal does.
    const wchar_t* m_name;
    HKEY m_key = nullptr;
    bool m_had = false, m_set = false;
    DWORD m_type = 0, m_oldSize = 0;
    BYTE m_old[1024] = {};
};

TEST_F(ProgressIFTest, TheFullDnsNameOfThisComputerTakesLocalRpc) {
    // Wine has no DNS domain of its own: the test gives it one, under
    // which the full name differs from the host name.
    ScopedTcpipValue domain(L"Domain", L"qz-test.example");
    ASSERT_TRUE(domain.Set());
    const std::wstring host = ComputerNameOf(ComputerNameDnsHostname);
    const std::wstring full = ComputerNameOf(ComputerNameDnsFullyQualified);
    ASSERT_EQ(Lower(full), Lower(host) + L".qz-test.example") << "Wine takes the domain from its parameters";
    // No addresses are listed in this test, so the lookup finds nothing and the full name has to
    // be recognised as a name. The last row has the right host in another domain: comparing only
    // the part before the first dot would wrongly take it as local.
    ExpectProtocols({{full, L"ncalrpc"},
                     {Lower(full) + L".", L"ncalrpc"},
                     {Lower(host) + L".qz-other.example", L"ncacn_np"}});
}

TEST_F(ProgressIFTest, TheLocalServiceIsAskedToBeTheSystemAndOneThatCannotBeAskedIsNotLoaded) {
    // The decision only: Wine has no package that authenticates local RPC,
    // and its run time would not hold a server to the account as Windows does.
    CRpcBinding binding;
    ASSERT_TRUE(binding.Bind(L".", L"QZSC_PIPE"));
    EXPECT_EQ(g_asked.calls, 1);
    EXPECT_EQ(g_asked.level, static_cast<unsigned long>(RPC_C_AUTHN_LEVEL_PKT_PRIVACY));
    EXPECT_EQ(g_asked.service, static_cast<unsigned long>(RPC_C_AUTHN_WINNT));
    // The system account named by its SID alone: the run time takes a
    // principal name or a SID, not both.
    EXPECT_FALSE(g_asked.principalGiven);
    EXPECT_EQ(g_asked.serverSid, L"S-1-5-18");
    EXPECT_FALSE(g_asked.identityGiven) << "the caller's own identity";
    EXPECT_EQ(g_asked.authorization, static_cast<unsigned long>(RPC_C_AUTHZ_NONE));
    EXPECT_EQ(g_asked.qosVersion, static_cast<unsigned long>(RPC_C_SECURITY_QOS_VERSION_3));
    // Only the named bit is tested, so other capabilities may be set beside it without failing the
    // check.
    EXPECT_EQ(g_asked.capabilities & RPC_C_QOS_CAPABILITIES_MUTUAL_AUTH, RPC_C_QOS_CAPABILITIES_MUTUAL_AUTH);
    EXPECT_EQ(g_asked.capabilities & RPC_C_QOS_CAPABILITIES_LOCAL_MA_HINT, RPC_C_QOS_CAPABILITIES_LOCAL_MA_HINT);
    // The service may act as the caller on this computer only, and sees the
    // identity the binding had when it was made.
    EXPECT_EQ(g_asked.impersonation, static_cast<unsigned long>(RPC_C_IMP_LEVEL_IMPERSONATE));
    EXPECT_EQ(g_asked.identityTracking, static_cast<unsigned long>(RPC_C_QOS_IDENTITY_STATIC));

    // A binding whose authentication the run time refuses is a service
    // that is not there: no call reaches the one that listens.
    WriteBytes(m_scriptPath, kScript);
    const std::wstring pipe = L"QZSC_PM_" + std::to_wstring(GetCurrentProcessId());
    ServiceProcess service(m_scriptPath, pipe);
    ASSERT_TRUE(service.Listening());
    m_log.Clear();
    // Set only now, so the bind above still got its normal answer. The service is already
    // listening, which means that the refusal is the only reason for the load to fail.
    g_authenticationAnswer = RPC_S_UNKNOWN_AUTHN_SERVICE;
    CProgressIF progress;
    EXPECT_EQ(progress.LoadFromServer(L".", L"\\\\.\\Shared Printer", L"qzrelk10.dll", pipe.c_str()), 0);
    // The caller learns why the load failed from the last error, which holds the very status the
    // seam returned.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_UNKNOWN_AUTHN_SERVICE));
    EXPECT_EQ(progress.GetMode(), PROGRESS_IF_SERVICE);
    EXPECT_FALSE(progress.VXMA_Test(1));
    EXPECT_EQ(progress.VXMA_Free(0), 0);
    // The service was listening the whole time, so a count of zero shows that the load stopped
    // before its first remote call.
    EXPECT_EQ(m_log.Count("qzpmsrv VXMA_Load"), 0);
}

TEST_F(ProgressIFTest, AnAnswerOfAnotherSizeThanAskedFailsAndLeavesTheCallersBytesAlone) {
    // The service answers in the block it is sent; these answers are longer
    // (the host information, a text cut to its buffer, the dummy bytes sent
    // without a buffer) or shorter.
    struct Row {
        DWORD id;
        DWORD asked;
        DWORD answered;
    };
    // Each row holds the id, the bytes asked for and the bytes answered. Id 4 comes twice, once
    // answered too long (200 for 34) and once too short (20 for 34).
    const Row rows[] = {{4, 34, 200}, {23, 130, 131}, {5, 0, 16}, {4, 34, 20}, {104, 4, 5}};
    std::string script = "[printer Shared Printer]\n[job 7]\ndocument Remote.emf\nhost hex 05 01\nvalue104 9\n";
    // Adds one line for each row, for example "fail VXMA_GetJobInfo:4 1 size 200 times 1". Each
    // line is good for a single answer, so the query for id 4 after the loop gets a normal one.
    for (const Row& row : rows)
        script += "fail VXMA_GetJobInfo:" + std::to_string(row.id) + " 1 size " + std::to_string(row.answered) +
                  " times 1\n";
    script += "ticks forever\n";
    WriteBytes(m_scriptPath, script);
    const std::wstring pipe = L"QZSC_PM_" + std::to_wstring(GetCurrentProcessId());
    ServiceProcess service(m_scriptPath, pipe);
    ASSERT_TRUE(service.Listening());
    const std::wstring printer = L"\\\\" + ComputerName() + L"\\Shared Printer";
    CProgressIF progress;
    ASSERT_NE(progress.LoadFromServer(L".", printer.c_str(), L"qzrelk10.dll", pipe.c_str()), 0);
    DWORD job = 7;
    const LONG_PTR handle = progress.VXMA_Open(printer.c_str(), L"USB001", 2, &job);
    ASSERT_NE(handle, 0);
    const DWORD current = progress.VXMA_GetCurrentJob(handle);

    // The guard has to be longer than the largest overrun, 200 - 34 = 166 bytes, so that a full
    // copy of a long answer would show up as changed guard bytes.
    constexpr size_t kGuardBytes = 256;
    constexpr BYTE kBufferFill = 0xA5, kGuardFill = 0x5A;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "id " << row.id << ", " << row.asked << " asked, " << row.answered);
        // The caller's bytes, a guard pattern after them, then no access.
        GuardedBuffer block(row.asked + kGuardBytes, kBufferFill);
        ASSERT_NE(block.data(), nullptr);
        std::memset(block.data() + row.asked, kGuardFill, kGuardBytes);
        // A value no answer would give, so that a write to the needed size can be told from no
        // write at all.
        DWORD needed = 0xC0FFEE;
        // The row that asks for 0 bytes passes no buffer, which is the case where the client sends
        // dummy bytes of its own.
        EXPECT_FALSE(progress.VXMA_GetJobInfo(handle, current, row.id, row.asked ? block.data() : nullptr, row.asked,
                                              &needed));
        EXPECT_EQ(needed, 0xC0FFEEu) << "the needed size is left as it was";
        size_t changed = 0;
        // The first part must still hold the buffer fill and the rest the guard fill, so the one
        // count covers both a partial copy of a short answer and an overrun by a long one.
        for (size_t i = 0; i < row.asked + kGuardBytes; ++i)
            changed += block.data()[i] != (i < row.asked ? kBufferFill : kGuardFill);
        EXPECT_EQ(changed, 0u);
    }
    // The context goes on: an answer of the size asked is taken.
    BYTE host[34] = {};
    DWORD needed = 0;
    EXPECT_TRUE(progress.VXMA_GetJobInfo(handle, current, 4, host, sizeof(host), &needed));
    EXPECT_EQ(needed, 34u);
    EXPECT_EQ(host[0], 5);
    EXPECT_EQ(host[1], 1);
    EXPECT_TRUE(progress.VXMA_Close(handle));
    EXPECT_EQ(progress.VXMA_Free(progress.GetInstance()), 1);
    // Each scripted answer must have been used once. Otherwise a row above could have failed for
    // some other reason and still passed its checks.
    EXPECT_EQ(m_log.Count("scripted answer of"), static_cast<int>(std::size(rows)));
}

TEST_F(ProgressIFTest, TwoMetersBindingAtOnceEachLoadOnTheirOwnServer) {
    // Two print servers, stand-ins on pipes of their own, each following a
    // printer of its own; a's load waits between its bind and procedure 1
    // while b binds and loads.
    struct Server {
        const wchar_t* name;
        const wchar_t* printer;
        const char* document;
    };
    const Server servers[2] = {{L"PrintHostA", L"\\\\PrintHostA\\Shared A", "A.emf"},
                               {L"PrintHostB", L"\\\\PrintHostB\\Shared B", "B.emf"}};
    ScratchFolder scripts;
    std::vector<std::unique_ptr<ServiceProcess>> services;
    for (const Server& server : servers) {
        const std::wstring pipe = std::wstring(L"QZSC_") + server.name + L"_" + std::to_wstring(GetCurrentProcessId());
        const std::wstring script = scripts.File(server.name);
        const std::wstring printer = server.printer;
        // The section name is the part after the last backslash: \\PrintHostA\Shared A gives
        // "Shared A". Copying wide characters one by one into a narrow string works because these
        // names are plain ASCII.
        WriteBytes(script, "[printer " + std::string(printer.begin() + printer.rfind(L'\\') + 1, printer.end()) +
                               "]\n[job 7]\ndocument " + server.document + "\nticks forever\n");
        services.push_back(std::make_unique<ServiceProcess>(script, pipe));
        ASSERT_TRUE(services.back()->Listening());
        g_serverPipes.emplace_back(server.name, pipe);
    }
    const HandleOwner bound(CreateEventW(nullptr, TRUE, FALSE, nullptr)), go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_heldBound = bound.get();
    g_heldGo = go.get();
    // Set before either thread starts. Only the first server is held; the second passes through
    // the same seam without waiting.
    g_heldServer = servers[0].name;

    struct Outcome {
        LONG_PTR instance = 0, handle = 0;
        wchar_t document[66] = {};
        BOOL freed = FALSE;
    };
    Outcome outcomes[2];
    // Each thread has its own CProgressIF and writes only the outcome of its own index, and the
    // results are read after both joins, so no lock is needed. The servers, the events and the
    // outcomes are captured by reference and must outlive the threads.
    auto meter = [&](int index, HANDLE loaded) {
        const Server& server = servers[index];
        Outcome& outcome = outcomes[index];
        CProgressIF progress;
        // No pipe name is passed; the seam chooses the endpoint from the server's name.
        outcome.instance = progress.LoadFromServer(server.name, server.printer, L"qzrelk10.dll", nullptr);
        // Signalled before the result is checked, so that a failed load of b also releases a
        // instead of leaving it to wait out its 30 seconds.
        if (loaded) SetEvent(loaded);
        if (!outcome.instance) return;
        DWORD job = 7, needed = 0;
        outcome.handle = progress.VXMA_Open(server.printer, L"USB001", 2, &job);
        if (outcome.handle) {
            progress.VXMA_GetJobInfo(outcome.handle, progress.VXMA_GetCurrentJob(outcome.handle), 23,
                                     outcome.document, 130, &needed);
            progress.VXMA_Close(outcome.handle);
        }
        outcome.freed = progress.VXMA_Free(outcome.instance);
    };
    std::thread a(meter, 0, nullptr);
    // Once this event is set, a has its binding but has not loaded. Starting b only now fixes the
    // overlap, which would otherwise depend on how the threads are scheduled.
    ASSERT_EQ(WaitForSingleObject(bound.get(), 30000), WAIT_OBJECT_0);
    std::thread b(meter, 1, go.get());
    b.join();
    a.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(servers[i].document);
        EXPECT_NE(outcomes[i].instance, 0);
        EXPECT_NE(outcomes[i].handle, 0) << "opened on the server that follows its printer";
        const std::string document = servers[i].document;
        EXPECT_EQ(std::wstring(outcomes[i].document), std::wstring(document.begin(), document.end()));
        EXPECT_EQ(outcomes[i].freed, 1);
    }
    EXPECT_EQ(m_log.Count("qzpmsrv VXMA_Load"), 2);
    // A binding shared by both objects would send a's load to b's server, since b bound last. The
    // service there would then be asked for a printer that it does not follow.
    EXPECT_EQ(m_log.Count("other printer"), 0);
}

// Procedure 15's answer as the client reads it off the wire: the count, then
// that many bytes, within the answer; the caller's block is written only by
// an answer of its size.
TEST(ProgressJobBytesTest, AnyAnswerIsReadWithinItselfAndWrittenOnlyAtTheSizeSent) {
    constexpr ULONG kSent = 34;
    // A valid answer: four bytes of count, lowest byte first, holding 34, and then 34 bytes of
    // 0x11, so 38 bytes in all.
    std::string seed(4 + kSent, '\x11');
    seed[0] = static_cast<char>(kSent);
    seed[1] = seed[2] = seed[3] = 0;
    // The fixed seed makes the rounds the same in each run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 random(0x5eed);
    // Round 0 sends the valid answer unchanged, which proves that the normal path works; the later
    // rounds go through the kinds of mutation in turn.
    for (int round = 0; round < 4000; ++round) {
        const std::string wire =
            round == 0 ? seed : Mutated(seed, static_cast<Mutation>(round % kMutationCount), random, 4);
        // The answer at an aligned place, up to 3 bytes short of a page
        // without access.
        GuardedBuffer answer(std::max<size_t>(4, (wire.size() + 3) & ~size_t{3}), 0xCC);
        GuardedBuffer caller(kSent, 0xA5);
        ASSERT_NE(answer.data(), nullptr);
        ASSERT_NE(caller.data(), nullptr);
        BYTE* from = answer.data();
        std::memcpy(from, wire.data(), wire.size());
        MIDL_STUB_MESSAGE message = {};
        // The end is that of the real answer, not of the rounded buffer. It is the only thing that
        // tells the reader how many bytes arrived.
        message.BufferEnd = from + wire.size();
        USER_MARSHAL_CB marshalling = {};
        marshalling.Flags = MAKELONG(0, NDR_LOCAL_DATA_REPRESENTATION);
        marshalling.pStubMsg = &message;
        PM_JOB_BYTES bytes = {kSent, caller.data()};
        unsigned char* after = nullptr;
        // A bad answer is reported by raising an exception, which RunGuarded turns into false, so
        // one bad round does not end the whole test.
        const bool read = RunGuarded([&] {
            after = PM_JOB_BYTES_UserUnmarshal(&marshalling.Flags, from, &bytes);
        });
        ULONG count = 0;
        const bool hasCount = wire.size() >= 4;
        if (hasCount) std::memcpy(&count, wire.data(), 4);
        // The expected verdict is worked out here separately from the code under test. The length
        // is checked first, because size - 4 would wrap round for an answer shorter than 4 bytes.
        // With 38 bytes on the wire a count of 34 is whole and 35 is not.
        const bool whole = hasCount && count <= wire.size() - 4;
        ASSERT_EQ(read, whole) << "round " << round;
        if (!read) {
            EXPECT_EQ(FaultGuard::LastExceptionCode(), static_cast<DWORD>(RPC_X_BAD_STUB_DATA));
        } else {
            // The pointer returned must be just past the bytes read, since unmarshalling goes on
            // from there. The size is taken over even when it differs from the one sent, which is
            // how a caller can see the mismatch.
            EXPECT_EQ(after, from + 4 + count);
            EXPECT_EQ(bytes.size, count);
        }
        // A whole answer of another size is read but not copied. With a count of 20 the pointer
        // moves on by 24 bytes, and the caller's 34 bytes must all still be 0xA5.
        const bool taken = read && count == kSent;
        EXPECT_EQ(std::memcmp(caller.data(), taken ? wire.data() + 4 : std::string(kSent, '\xA5').data(), kSent), 0)
            << "round " << round;
    }
    // An answer in another byte order than this computer's is not read.
    alignas(4) BYTE wire[4 + kSent] = {kSent};
    BYTE block[kSent] = {};
    MIDL_STUB_MESSAGE message = {};
    message.BufferEnd = wire + sizeof(wire);
    USER_MARSHAL_CB marshalling = {};
    marshalling.Flags = MAKELONG(0, 0);
    marshalling.pStubMsg = &message;
    PM_JOB_BYTES bytes = {kSent, block};
    EXPECT_FALSE(RunGuarded([&] { PM_JOB_BYTES_UserUnmarshal(&marshalling.Flags, wire, &bytes); }));
}

}  // namespace
