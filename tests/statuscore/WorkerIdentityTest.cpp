// The one-shot query's workers act as its caller: a caller that
// impersonates (as the spooler's thread of a user's job does) has every
// call of the query to the communication library made by a thread that
// holds a token, its worker's and the check's channel workers' alike; a
// caller that does not has none made so. The library is started and
// released as the process, whoever its first and last holders are.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "TestSupport.h"
#include "VqApiTestSupport.h"
#include "host/PrinterInstall.h"
#include "statusexports/StatusExports.h"
#include "statuscore/VqApi.h"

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
        if (impersonating) {
            ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
        }
        BYTE* reply = nullptr;
        BYTE flag = 9;
        const int result = PrGetPrinterStatus2(kCopy, &reply, &flag);
        if (impersonating) RevertToSelf();
        EXPECT_GT(result, 0);
        EXPECT_EQ(flag, 2) << "four genuine chips, asked over the command channel";
        if (reply) PrReleasePrinterStatus(reply);

        std::set<std::string> threads;
        int calls = 0, starts = 0, releases = 0;
        for (const std::string& line : Log().Lines()) {
            if (line.find(" | printer=") == std::string::npos) continue;
            ++calls;
            threads.insert(After(line, " thread="));
            const bool start = line.find(" VQInitialize ") != std::string::npos;
            const bool release = line.find(" VQRelease ") != std::string::npos;
            starts += start;
            releases += release;
            EXPECT_EQ(After(line, " token="), impersonating && !start && !release ? "yes" : "no") << line;
        }
        EXPECT_GT(starts, 0);
        EXPECT_GT(releases, 0);
        EXPECT_GT(Count("VQSend "), 0) << "the command channel's worker asked the chips";
        EXPECT_GE(threads.size(), 3u) << "the query's worker and both channel workers called; " << calls << " calls";
    }
}

}  // namespace
