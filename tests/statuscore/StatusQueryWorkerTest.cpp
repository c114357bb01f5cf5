// The worker of the one-shot status export: a query that outlasts the
// wait gives the code of a worker that could not run, and the worker ends
// on its own afterwards, unloading what it loaded.
#include <gtest/gtest.h>
#include <windows.h>
#include "ConfigPrinter.h"
#include "VqApiTestSupport.h"
#include "statusexports/StatusExports.h"
#include "statusexports/StatusQuery.h"

namespace {

using namespace ConfigPrinter;

// Waits for a condition that another thread brings about, checking it
// again and again up to a generous limit.
template <class Condition>
bool Eventually(Condition done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > 60000) return false;
        Sleep(20);
    }
    return true;
}

TEST_F(VqApiTest, AQueryThatOutlastsTheWaitIsLeftToItsWorker) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"QzscHoldQuery");
    ASSERT_NE(release, nullptr);
    Script("[printer QZ Status Config Printer]\ndeviceid MDL:QZ-T;\nchannel 4 0x0004\nstatus text ST:04;\n"
           "hold VQGetDeviceID QzscHoldQuery\n");
    SetStatusQueryWaitLimit(200);
    BYTE* reply = reinterpret_cast<BYTE*>(1);
    BYTE flag = 9;
    EXPECT_EQ(PrGetPrinterStatus2(kPrinter, &reply, &flag), -58);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(flag, 0);
    SetStatusQueryWaitLimit(0);
    // The wait may end before a slow machine's worker reaches the call.
    EXPECT_TRUE(Eventually([&] { return Count("VQGetDeviceID held until QzscHoldQuery") == 1; }));
    EXPECT_EQ(Count(" library unloaded"), 0) << "the worker still runs";

    SetEvent(release);
    EXPECT_TRUE(Eventually([&] { return Count(" library unloaded") == 1; })) << "the worker ended and unloaded";
    EXPECT_EQ(Count("VQCloseChannel"), 1);
    CloseHandle(release);

    // The next query waits for its worker as before.
    reply = nullptr;
    EXPECT_EQ(PrGetPrinterStatus2(kPrinter, &reply, &flag), 16);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), 16), "@BDC ST\r\nST:04;\x0C");
    PrReleasePrinterStatus(reply);
}

}  // namespace
