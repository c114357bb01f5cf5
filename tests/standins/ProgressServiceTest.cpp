// The progress RPC server stand-in, reached by the smallest client of the
// interface: the calls the status library's client will make, over local
// RPC (endpoint found through the endpoint mapper) and over the named pipe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "ProgressService.h"
#include "StandinTestSupport.h"

extern "C" {
// The RPC runtime and the generated stubs call this pair by name and leave its definition to the
// program. Both use the process heap, so what one allocates the other can free.
void* __RPC_USER MIDL_user_allocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void __RPC_USER MIDL_user_free(void* p) { HeapFree(GetProcessHeap(), 0, p); }
}

namespace {

// The job starts with status 0x10, which gives the resume command in the test something to clear.
constexpr char kScript[] =
    "[printer Shared Printer]\n"
    "[job 7]\n"
    "document Remote.emf\n"
    "state status=0x10 progress=3,9\n";

// The server, started with its own pipe name and stopped by an event.
class ServerProcess {
public:
    // Creates both events before the process starts, because the server learns of them only by
    // name. Process id and tick count keep the names of different runs and instances apart:
    // process 1234 at tick 5678 gives Local\qzpmsrv-ready-1234-5678.
    ServerProcess(const std::wstring& script, const std::wstring& pipe) {
        std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
        std::wstring readyName = L"Local\\qzpmsrv-ready-" + tag, stopName = L"Local\\qzpmsrv-stop-" + tag;
        ready_ = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        stop_ = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
        std::wstring command = L"\"" + ProgramFolderFile(L"qzpmsrv.exe") + L"\" /script \"" + script + L"\" /pipe " +
                               pipe + L" /ready " + readyName + L" /stop " + stopName + L" /seconds 120";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not a constant. No handles are inherited.
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            process_ = info.hProcess;
            CloseHandle(info.hThread);
            // Waiting on the process as well ends the wait early if the server exits before it is
            // ready. That gives WAIT_OBJECT_0 + 1, so listening_ stays false, as it does after 30
            // seconds without an answer.
            HANDLE waits[2] = {ready_, process_};
            listening_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
        }
    }
    // Asks the server to stop and gives it up to 30 seconds to leave before the handles are
    // closed. If the process could not be started there is nothing to wait for, but the events
    // still need closing.
    ~ServerProcess() {
        SetEvent(stop_);
        if (process_) {
            WaitForSingleObject(process_, 30000);
            CloseHandle(process_);
        }
        CloseHandle(ready_);
        CloseHandle(stop_);
    }
    // Copying is ruled out because two objects would close the same handles.
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    bool Listening() const { return listening_; }

private:
    HANDLE ready_ = nullptr, stop_ = nullptr, process_ = nullptr;
    bool listening_ = false;
};

// Binds as the client does: no endpoint on this machine, the pipe endpoint
// across machines.
RPC_STATUS Bind(const wchar_t* protocol, const wchar_t* server, const wchar_t* endpoint, handle_t* binding) {
    // The runtime allocates this string, so it has to go back through RpcStringFreeW.
    RPC_WSTR text = nullptr;
    // RPC_WSTR is not const and has its own character type, hence the casts. A null part is left
    // out of the composed string.
    RPC_STATUS status = RpcStringBindingComposeW(
        nullptr, reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(protocol)),
        reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(server)),
        reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(endpoint)), nullptr, &text);
    if (status != RPC_S_OK) return status;
    status = RpcBindingFromStringBindingW(text, binding);
    // Freed whether or not the binding was made; the caller gets the status of the conversion.
    RpcStringFreeW(&text);
    return status;
}

// The name becomes the end of the test's name, so it must be letters, digits or underscores, as
// GoogleTest demands.
struct Transport {
    const char* name;
    bool local;
};

class ProgressServiceTest : public testing::TestWithParam<Transport> {
protected:
    CallLog log_;
    TempFile script_{L"remote.pms"};
};

TEST_P(ProgressServiceTest, ClientCallsReachTheServer) {
    script_.Write(kScript);
    // The process id keeps the pipe apart from that of another test run on the same machine.
    std::wstring pipe = L"QZPM_TEST_" + std::to_wstring(GetCurrentProcessId());
    ServerProcess server(script_.Path(), pipe);
    ASSERT_TRUE(server.Listening());

    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(computer, &length);
    std::wstring endpoint = L"\\pipe\\" + pipe;
    handle_t binding = nullptr;
    RPC_STATUS bound = GetParam().local ? Bind(L"ncalrpc", nullptr, nullptr, &binding)
                                        : Bind(L"ncacn_np", computer, endpoint.c_str(), &binding);
    // A good status only means that the binding handle was built; the server is first contacted by
    // PmLoad.
    ASSERT_EQ(bound, RPC_S_OK);

    std::wstring printer = std::wstring(L"\\\\") + computer + L"\\Shared Printer";
    // PmLoad fills the context in, every later call passes it back, and PmFree resets it to null.
    PM_CONTEXT context = nullptr;
    __int3264 instance = PmLoad(binding, &context, printer.c_str(), L"qzrelk10.dll");
    ASSERT_NE(instance, 0);
    ASSERT_NE(context, nullptr);

    DWORD job = 7;
    // The job number travels as counted bytes, 4 of them, after the level 2.
    __int3264 handle = PmOpen(&context, L"Shared Printer", L"USB001", 2, 4, reinterpret_cast<const byte*>(&job));
    EXPECT_NE(handle, 0);
    EXPECT_EQ(PmTest(&context), 1);
    LONG current = PmGetCurrentJob(&context);
    EXPECT_EQ(current, 1007);
    EXPECT_EQ(PmStartProgress(&context, current), 1);

    DWORD value = 0;
    ULONG needed = 0;
    EXPECT_EQ(PmGetJobInfo(&context, current, 3, 4, reinterpret_cast<byte*>(&value), &needed), 1);
    EXPECT_EQ(value, 7u);
    // 65 characters make the 130 bytes passed as the size.
    wchar_t document[65] = {};
    EXPECT_EQ(PmGetJobInfo(&context, current, 23, 130, reinterpret_cast<byte*>(document), &needed), 1);
    EXPECT_STREQ(document, L"Remote.emf");
    EXPECT_EQ(PmTestJob(&context, current), 1);

    // The script starts the job with status 0x10; command 2 must bring it to 0 on the server,
    // which the next read confirms.
    DWORD resume = 2;
    EXPECT_EQ(PmSetJobInfo(&context, current, 201, 4, reinterpret_cast<const byte*>(&resume)), 1);
    EXPECT_EQ(PmGetJobInfo(&context, current, 101, 4, reinterpret_cast<byte*>(&value), &needed), 1);
    EXPECT_EQ(value, 0u) << "resumed";
    // 15 is the text's length without its terminator. Id 5 is refused in both directions with an
    // ordinary result of 0, so a refusal is not an RPC failure.
    const char dummy[] = "VXMA_DUMMY_DATA";
    EXPECT_EQ(PmSetJobInfo(&context, current, 5, 15, reinterpret_cast<const byte*>(dummy)), 0);
    byte out[15];
    std::memcpy(out, dummy, 15);
    EXPECT_EQ(PmGetJobInfo(&context, current, 5, 15, out, &needed), 0);

    // Taken down in the reverse order of setting up: progress, printer, library context, and last
    // the binding that carried the calls.
    EXPECT_EQ(PmEndProgress(&context, current), 1);
    EXPECT_EQ(PmClose(&context), 1);
    EXPECT_EQ(PmFree(&context), 1);
    EXPECT_EQ(context, nullptr);
    RpcBindingFree(&binding);

    // The client gets the same results over either transport; the log shows that the server really
    // received the arguments.
    EXPECT_EQ(log_.Matching({"qzpmsrv VXMA_Load", "Shared Printer library=qzrelk10.dll"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"qzpmsrv VXMA_Open printer=Shared Printer port=USB001 level=2 job=7"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"qzpmsrv VXMA_SetJobInfo", "id=201 size=4 value=0x2 ", "-> 1"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"qzpmsrv VXMA_SetJobInfo", "id=5 size=15", "-> 0"}).size(), 1u);
    EXPECT_EQ(log_.Matching({"qzpmsrv VXMA_Free", "-> 1"}).size(), 1u);
}

// The generator puts the transport's name in place of an index, giving names that end in /LocalRpc
// and /NamedPipe.
INSTANTIATE_TEST_SUITE_P(Transports, ProgressServiceTest,
                         testing::Values(Transport{"LocalRpc", true}, Transport{"NamedPipe", false}),
                         [](const testing::TestParamInfo<Transport>& info) { return std::string(info.param.name); });

}  // namespace
