// Two cartridge checks at once in one process: PrGetPrinterStatus2's
// worker and PrCheckGenuineCartridgeW on a thread of its own, over two
// printers of the config driver whose chip replies the simulated printer
// holds until the test lets each go. The check that ends first leaves the
// other its registry-broker session and its resource libraries.
#include <gtest/gtest.h>
#include <windows.h>
#include <process.h>
#include <cstring>
#include <string>
#include "ExportsSupport.h"
#include "TestSupport.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace ConfigPrinter;

// Its own name: the device id of a printer is kept for the whole process.
const wchar_t kOther[] = L"QZ Status Cartridge Second";
const wchar_t kHoldFirst[] = L"Local\\QzstHoldFirstCheck";
const wchar_t kHoldSecond[] = L"Local\\QzstHoldSecondCheck";
const char kStatus[] = "status binary 01 01 04 0F 0D 03 01 00 4A 03 01 3C 04 02 28 05 03 14\n";
constexpr DWORD kRecordSize = 4 + sizeof(void*) + 32;
constexpr DWORD kBound = 60000;

class ConcurrentChecksTest : public ExportsTest {
protected:
    void SetUp() override {
        ExportsTest::SetUp();
        ASSERT_TRUE(InstallOtherPrinter(kOther));
        const std::string resources = Narrow(kResourceLibrary);
        WriteBytes(m_profile, "[QZ-T]\r\nPrnDll=" + Narrow(kStatusLibrary) + "\r\nBmpDll=" + resources +
                                  "\r\nINKCOLORNUM=4\r\n[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" + resources + "\r\n");
        m_first = CreateEventW(nullptr, TRUE, FALSE, kHoldFirst);
        m_second = CreateEventW(nullptr, TRUE, FALSE, kHoldSecond);
    }
    void TearDown() override {
        SetEvent(m_first);
        SetEvent(m_second);
        CloseHandle(m_first);
        CloseHandle(m_second);
        ExportsTest::TearDown();
    }
    static std::string Section(const wchar_t* printer, const char* chips, const wchar_t* hold) {
        return "[printer " + Narrow(printer) + "]\ndeviceid MFG:VX;MDL:QZ-T;\nchannel 4 0x0004\n" +
               "channel 0x10000005 0x0007\n" + kStatus + chips + "hold VQReceive " + Narrow(hold) + "\n";
    }
    // Waits until the stand-ins' log has the text.
    bool Logged(const std::string& text) const {
        for (DWORD waited = 0; waited < kBound; waited += 20) {
            if (LogText().find(text) != std::string::npos) return true;
            Sleep(20);
        }
        return false;
    }

    HANDLE m_first = nullptr;
    HANDLE m_second = nullptr;
};

// The one-shot query with the cartridge flag, as the driver library asks.
struct FlagQuery {
    int result = 0;
    BYTE flag = 9;
    static unsigned __stdcall Run(void* self) {
        auto* query = static_cast<FlagQuery*>(self);
        BYTE* reply = nullptr;
        query->result = Pr().query2(kPrinter, &reply, &query->flag);
        if (reply) Pr().release(reply);
        return 0;
    }
};

// The check with its warning dialog, answered on its own thread.
struct WarnedCheck {
    int result = 0;
    ULONGLONG summary = 0;
    bool warned = false;
    std::string report;
    static unsigned __stdcall Run(void* self) {
        auto* check = static_cast<WarnedCheck*>(self);
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
            check->warned = true;
            window.Press(32102);
        });
        BYTE record[kRecordSize] = {};
        DWORD size = kRecordSize;
        check->result = Pr().checkCartridgesW(kOther, &check->summary, record, &size);
        if (!driver.Done()) check->report = driver.Report();
        return 0;
    }
};

HANDLE StartThread(unsigned(__stdcall* run)(void*), void* argument) {
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run, argument, 0, nullptr));
}

bool BrokerLoaded() { return GetModuleHandleW((TestDriverDirectory() + L"\\QZKAPA64.DLL").c_str()) != nullptr; }

TEST_F(ConcurrentChecksTest, TheCheckThatEndsFirstLeavesTheOtherItsSessionAndLibraries) {
    Script(Section(kPrinter, "chip 1 genuine\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n", kHoldFirst) +
           Section(kOther, "chip 1 genuine\nchip 2 foreign\nchip 3 genuine\nchip 4 genuine\n", kHoldSecond));
    FlagQuery query;
    HANDLE first = StartThread(FlagQuery::Run, &query);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Logged("held until " + Narrow(kHoldFirst))) << "the worker's check asks its first chip";

    WarnedCheck check;
    HANDLE second = StartThread(WarnedCheck::Run, &check);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Logged("held until " + Narrow(kHoldSecond))) << "the second check asks its first chip";

    // The worker's check ends while the second one is under way.
    SetEvent(m_first);
    ASSERT_EQ(WaitForSingleObject(first, kBound), WAIT_OBJECT_0);
    CloseHandle(first);
    EXPECT_GT(query.result, 0);
    EXPECT_EQ(query.flag, 2) << "four genuine chips";
    EXPECT_TRUE(BrokerLoaded()) << "the second check's session keeps the broker";

    SetEvent(m_second);
    ASSERT_EQ(WaitForSingleObject(second, kBound), WAIT_OBJECT_0);
    CloseHandle(second);
    EXPECT_TRUE(check.warned) << "its warning comes from its own resource library: " << check.report;
    EXPECT_EQ(check.result, 0);
    EXPECT_EQ(check.summary, 0x100000001ull) << "the user went on; a cartridge is flagged";
}

}  // namespace
