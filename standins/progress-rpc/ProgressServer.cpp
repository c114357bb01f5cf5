// Stand-in of the print server's progress service: serves the progress
// interface on this machine over local RPC (its endpoint registered with
// the endpoint mapper) and over the named pipe "\pipe\" + service name, and
// answers from a progress script (standins/progress/README.md).
//   qzpmsrv [/script PATH] [/pipe NAME] [/ready EVENT] [/stop EVENT] [/seconds N]
// READY and STOP name events that the starter made: the server sets READY
// once it listens and ends when STOP is set, or after N seconds (300 by
// default), so that it never outlives a test that forgot it.
#include <windows.h>

#include <cstring>
#include <string>

#include "ProgressService.h"
#include "standins/progress/ProgressEngine.h"

namespace {

constexpr wchar_t kDefaultPipe[] = L"VEXOR_PM_RPCV2_01";
constexpr DWORD kDefaultSeconds = 300;

// One client's state: the instance of its load and its open handle.
struct Context {
    LONG_PTR instance = 0;
    LONG_PTR handle = 0;
};

standin::ProgressEngine* g_engine = nullptr;

LONG_PTR Answer(const standin::ProgressResult& r) {
    // A scripted fault inside a procedure: the RPC run time turns it into a
    // fault for the client and the server goes on.
    if (r.fault) standin::RaiseAccessViolation();
    return r.value;
}

LONG_PTR HandleOf(PM_CONTEXT* context) {
    auto* c = context ? static_cast<Context*>(*context) : nullptr;
    return c ? c->handle : 0;
}

LONG Reserved(int number) {
    g_engine->Log(L"procedure %d (not served) -> 0", number);
    return 0;
}

// The bytes of a scripted answer of its own size.
constexpr byte kAnswerFill = 0xEE;

unsigned char* CountAligned(unsigned char* at) {
    return reinterpret_cast<unsigned char*>((reinterpret_cast<ULONG_PTR>(at) + 3) & ~static_cast<ULONG_PTR>(3));
}

}  // namespace

extern "C" {

void* __RPC_USER MIDL_user_allocate(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void __RPC_USER MIDL_user_free(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

void __RPC_USER PM_CONTEXT_rundown(PM_CONTEXT context) {
    g_engine->Log(L"context rundown");
    delete static_cast<Context*>(context);
}

LONG PmReserved0(handle_t, PM_CONTEXT* context, const char*, const char*) {
    *context = nullptr;
    return Reserved(0);
}

__int3264 PmLoad(handle_t, PM_CONTEXT* context, const wchar_t* printerName, const wchar_t* libraryName) {
    *context = nullptr;
    LONG_PTR instance = Answer(g_engine->Load(printerName, libraryName));
    if (instance) *context = new Context{instance, 0};
    return instance;
}

LONG PmFree(PM_CONTEXT* context) {
    auto* c = static_cast<Context*>(*context);
    if (!c) return 0;
    LONG result = static_cast<LONG>(Answer(g_engine->Free(c->instance)));
    if (result == 1) {
        delete c;
        *context = nullptr;
    }
    return result;
}

LONG PmReserved3(PM_CONTEXT*, const char*, const char*, LONG, LONG, const byte*) { return Reserved(3); }
LONG PmReserved4(PM_CONTEXT*) { return Reserved(4); }
LONG PmReserved5(PM_CONTEXT*, const char*, const char*, LONG, LONG, const byte*) { return Reserved(5); }

__int3264 PmOpen(PM_CONTEXT* context, const wchar_t* printerName, const wchar_t* portName, ULONG level, ULONG size,
                 const byte* jobId) {
    auto* c = static_cast<Context*>(*context);
    DWORD job = 0;
    if (jobId && size >= sizeof(job)) std::memcpy(&job, jobId, sizeof(job));
    LONG_PTR handle = Answer(g_engine->Open(printerName, portName, level, size >= sizeof(job) ? &job : nullptr));
    if (c && handle) c->handle = handle;
    return handle;
}

LONG PmClose(PM_CONTEXT* context) {
    auto* c = static_cast<Context*>(*context);
    LONG result = static_cast<LONG>(Answer(g_engine->Close(HandleOf(context))));
    if (c && result == 1) c->handle = 0;
    return result;
}

LONG PmTest(PM_CONTEXT* context) { return static_cast<LONG>(Answer(g_engine->Test(HandleOf(context)))); }

LONG PmReserved9(PM_CONTEXT*, LONG, LONG, const byte*) { return Reserved(9); }
LONG PmReserved10(PM_CONTEXT*, LONG) { return Reserved(10); }

LONG PmGetCurrentJob(PM_CONTEXT* context) {
    return static_cast<LONG>(Answer(g_engine->GetCurrentJob(HandleOf(context))));
}

LONG PmTestJob(PM_CONTEXT* context, ULONG job) {
    return static_cast<LONG>(Answer(g_engine->TestJob(HandleOf(context), job)));
}

LONG PmSetJobInfo(PM_CONTEXT* context, ULONG job, ULONG id, ULONG size, const byte* value) {
    return static_cast<LONG>(Answer(g_engine->SetJobInfo(HandleOf(context), job, id, value, size)));
}

LONG PmReserved14(PM_CONTEXT*, LONG, LONG, LONG) { return Reserved(14); }

// Procedure 15's bytes: a count and that many bytes on the wire, a block
// of the count's size here.
ULONG __RPC_USER PM_JOB_BYTES_UserSize(ULONG*, ULONG start, PM_JOB_BYTES* bytes) {
    return ((start + 3) & ~3UL) + sizeof(ULONG) + bytes->size;
}

unsigned char* __RPC_USER PM_JOB_BYTES_UserMarshal(ULONG*, unsigned char* buffer, PM_JOB_BYTES* bytes) {
    buffer = CountAligned(buffer);
    std::memcpy(buffer, &bytes->size, sizeof(ULONG));
    if (bytes->size) std::memcpy(buffer + sizeof(ULONG), bytes->data, bytes->size);
    return buffer + sizeof(ULONG) + bytes->size;
}

unsigned char* __RPC_USER PM_JOB_BYTES_UserUnmarshal(ULONG* flags, unsigned char* buffer, PM_JOB_BYTES* bytes) {
    const unsigned char* end = reinterpret_cast<USER_MARSHAL_CB*>(flags)->pStubMsg->BufferEnd;
    buffer = CountAligned(buffer);
    ULONG count = 0;
    if (buffer > end || static_cast<size_t>(end - buffer) < sizeof(ULONG)) RpcRaiseException(RPC_X_BAD_STUB_DATA);
    std::memcpy(&count, buffer, sizeof(ULONG));
    buffer += sizeof(ULONG);
    if (count > static_cast<size_t>(end - buffer)) RpcRaiseException(RPC_X_BAD_STUB_DATA);
    bytes->data = static_cast<byte*>(MIDL_user_allocate(count ? count : 1));
    if (!bytes->data) RpcRaiseException(RPC_S_OUT_OF_MEMORY);
    std::memcpy(bytes->data, buffer, count);
    bytes->size = count;
    return buffer + count;
}

void __RPC_USER PM_JOB_BYTES_UserFree(ULONG*, PM_JOB_BYTES* bytes) {
    MIDL_user_free(bytes->data);
    bytes->data = nullptr;
}

LONG PmGetJobInfo(PM_CONTEXT* context, ULONG job, ULONG id, ULONG size, PM_JOB_BYTES* buffer, ULONG* needed) {
    // The bytes that came are the block the answer is written in.
    standin::ProgressResult r = g_engine->GetJobInfo(HandleOf(context), job, id, buffer->data, buffer->size, needed);
    if (r.announced >= 0 && !r.fault) {
        const ULONG count = static_cast<ULONG>(r.announced);
        auto* answer = static_cast<byte*>(MIDL_user_allocate(count ? count : 1));
        if (!answer) RpcRaiseException(RPC_S_OUT_OF_MEMORY);
        std::memset(answer, kAnswerFill, count);
        MIDL_user_free(buffer->data);
        buffer->data = answer;
        buffer->size = count;
        if (needed) *needed = count;
    }
    return static_cast<LONG>(Answer(r));
}

LONG PmStartProgress(PM_CONTEXT* context, ULONG job) {
    return static_cast<LONG>(Answer(g_engine->StartProgress(HandleOf(context), job)));
}

LONG PmEndProgress(PM_CONTEXT* context, ULONG job) {
    return static_cast<LONG>(Answer(g_engine->EndProgress(HandleOf(context), job)));
}

}  // extern "C"

int wmain(int argc, wchar_t** argv) {
    std::wstring script, pipe = kDefaultPipe, ready, stop;
    DWORD seconds = kDefaultSeconds;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring option = argv[i];
        if (option == L"/script") script = argv[i + 1];
        else if (option == L"/pipe") pipe = argv[i + 1];
        else if (option == L"/ready") ready = argv[i + 1];
        else if (option == L"/stop") stop = argv[i + 1];
        else if (option == L"/seconds") seconds = wcstoul(argv[i + 1], nullptr, 10);
    }
    g_engine = new standin::ProgressEngine(L"qzpmsrv");
    if (!script.empty()) g_engine->SetScriptPath(script);

    std::wstring endpoint = L"\\pipe\\" + pipe;
    RPC_STATUS local = RpcServerUseProtseqW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncalrpc")),
                                            RPC_C_PROTSEQ_MAX_REQS_DEFAULT, nullptr);
    RPC_STATUS named = RpcServerUseProtseqEpW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncacn_np")),
                                              RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                              reinterpret_cast<RPC_WSTR>(endpoint.data()), nullptr);
    // Callers on this machine only: the stand-in is no print server.
    RPC_STATUS registered =
        RpcServerRegisterIfEx(ProgressService_v1_0_s_ifspec, nullptr, nullptr,
                              RPC_IF_AUTOLISTEN | RPC_IF_ALLOW_LOCAL_ONLY, RPC_C_LISTEN_MAX_CALLS_DEFAULT, nullptr);
    RPC_BINDING_VECTOR* bindings = nullptr;
    RPC_STATUS mapped = RpcServerInqBindings(&bindings);
    if (mapped == RPC_S_OK) mapped = RpcEpRegisterW(ProgressService_v1_0_s_ifspec, bindings, nullptr, nullptr);
    g_engine->Log(L"serving ncalrpc=%ld ncacn_np:%s=%ld interface=%ld endpoint-map=%ld", local, endpoint.c_str(),
                  named, registered, mapped);
    bool serving = registered == RPC_S_OK && (local == RPC_S_OK || named == RPC_S_OK);

    if (serving && !ready.empty()) {
        HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready.c_str());
        if (event) {
            SetEvent(event);
            CloseHandle(event);
        }
    }
    HANDLE stopEvent = stop.empty() ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, stop.c_str());
    if (serving) {
        if (stopEvent)
            WaitForSingleObject(stopEvent, seconds * 1000);
        else
            Sleep(seconds * 1000);
    }
    if (stopEvent) CloseHandle(stopEvent);
    if (bindings) {
        RpcEpUnregister(ProgressService_v1_0_s_ifspec, bindings, nullptr);
        RpcBindingVectorFree(&bindings);
    }
    RpcServerUnregisterIf(ProgressService_v1_0_s_ifspec, nullptr, TRUE);
    g_engine->Log(L"stopped");
    return serving ? 0 : 1;
}
