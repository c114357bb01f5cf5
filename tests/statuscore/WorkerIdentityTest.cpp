// The one-shot query's workers act as its caller: a caller that
// impersonates (as the spooler's thread of a user's job does) has every
// call of the query to the communication library made by a thread that
// holds a token, its worker's and the check's channel workers' alike; a
// caller that does not has none made so. A worker handed a token connects
// to a desktop as the process before it takes the token again. The library
// is started and released as the process, whoever its first and last
// holders are.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "TestSupport.h"
#include "VqApiTestSupport.h"
#include "host/PrinterInstall.h"
#include "statusexports/StatusExports.h"
#include "statuscore/VqApi.h"
#include "statuscore/WorkerThread.h"

namespace {

const wchar_t kCopy[] = L"QZ Status Demo Identity";

class WorkerIdentityTest : public VqApiTest {
protected:
    void SetUp() override {
        VqApiTest::SetUp();
        PrinterSetup setup;
        setup.printerName = kCopy;
        InstallReport report;
        ASSERT_TRUE(InstallPrinter(setup, report)) << std::string(report.error.begin(), report.error.end());
        // A status without the logo-result field: the check asks each
        // chip over the command channel too.
        Script("[printer QZ Status Demo Identity]\ndeviceid MFG:VEXOR;CMD:VXL,BDC,D4;MDL:QZ-100;CLS:PRINTER;\n"
               "channel 0x10000005 0x0007\nstatus text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n"
               "chip 1 genuine\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n");
    }
};

// The workers' connections and settings of a token, in their order.
struct Step {
    char kind;  // 'c' a connection, 's' a token set by the starter, 't' taken by the worker
    DWORD thread;
    bool heldToken;  // by the calling thread at the step's end
};
constexpr int kStepRoom = 256;
Step g_steps[kStepRoom];
volatile LONG g_stepCount = 0;

bool HoldsToken() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return false;
    CloseHandle(token);
    return true;
}

void Record(char kind) {
    const LONG at = InterlockedIncrement(&g_stepCount) - 1;
    if (at < kStepRoom) g_steps[at] = {kind, GetCurrentThreadId(), HoldsToken()};
}

BOOL WINAPI RecordConnect(BOOL convert) {
    Record('c');
    return IsGUIThread(convert);
}

BOOL WINAPI RecordSetToken(PHANDLE thread, HANDLE token) {
    const BOOL set = SetThreadToken(thread, token);
    Record(thread ? 's' : 't');
    return set;
}

const WorkerConnectSeams kRecording{RecordConnect, RecordSetToken};

std::string After(const std::string& line, const char* tag) {
    const size_t at = line.find(tag);
    if (at == std::string::npos) return "";
    const size_t start = at + strlen(tag);
    return line.substr(start, line.find(' ', start) - start);
}

TEST_F(WorkerIdentityTest, EveryCallOfTheQueryIsMadeAsItsCaller) {
    for (const bool impersonating : {true, false}) {
        SCOPED_TRACE(impersonating ? "the caller impersonates" : "the caller does not impersonate");
        Log().Clear();
        ASSERT_EQ(VqApiBase().GetUseCount(), 0) << "the binding is down";
        g_stepCount = 0;
        const WorkerConnectSeams* previous = SetWorkerConnectSeams(&kRecording);
        if (impersonating) {
            ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
        }
        BYTE* reply = nullptr;
        BYTE flag = 9;
        const int result = PrGetPrinterStatus2(kCopy, &reply, &flag);
        if (impersonating) RevertToSelf();
        SetWorkerConnectSeams(previous);
        EXPECT_GT(result, 0);
        EXPECT_EQ(flag, 2) << "four genuine chips, asked over the command channel";
        if (reply) PrReleasePrinterStatus(reply);

        std::set<std::string> threads;
        int calls = 0, libraryStarts = 0, libraryReleases = 0;
        for (const std::string& line : Log().Lines()) {
            if (line.find(" | printer=") == std::string::npos) continue;
            ++calls;
            threads.insert(After(line, " thread="));
            const bool start = line.find(" VQInitialize ") != std::string::npos;
            const bool release = line.find(" VQRelease ") != std::string::npos;
            libraryStarts += start;
            libraryReleases += release;
            EXPECT_EQ(After(line, " token="), impersonating && !start && !release ? "yes" : "no") << line;
        }
        EXPECT_GT(libraryStarts, 0);
        EXPECT_GT(libraryReleases, 0);
        EXPECT_GT(Count("VQSend "), 0) << "the command channel's worker asked the chips";
        EXPECT_GE(threads.size(), 3u) << "the query's worker and both channel workers called; " << calls << " calls";

        ASSERT_LE(g_stepCount, kStepRoom);
        int connections = 0, starts = 0;
        for (LONG i = 0; i < g_stepCount; ++i) {
            const Step& step = g_steps[i];
            starts += step.kind == 's';
            if (step.kind != 'c') continue;
            ++connections;
            EXPECT_FALSE(step.heldToken) << "a worker connects as the process";
            bool taken = false;
            for (LONG j = i + 1; j < g_stepCount && !taken; ++j)
                taken = g_steps[j].kind == 't' && g_steps[j].thread == step.thread && g_steps[j].heldToken;
            EXPECT_TRUE(taken) << "then takes the token again";
        }
        EXPECT_EQ(connections, impersonating ? starts : 0) << "each worker handed a token, and only those";
        EXPECT_GE(starts, impersonating ? 3 : 0);
    }
}

}  // namespace
