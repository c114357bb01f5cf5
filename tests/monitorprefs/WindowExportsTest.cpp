// The window exports as callers use them: they block until their window
// closes, answer as their table says, and keep to one window per printer.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <atomic>

#include "PrefsTestSupport.h"
#include "consumables/OrderingEntries.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "statuscore/exports/OrderingExports.h"
#include "statuscore/exports/WindowExports.h"
#include "statusui/MonitoredPrinters.h"
#include "statusui/prefs/IconRegistration.h"
#include "statusui/prefs/QtmEnvDlg.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace OrderingPrinter;
using namespace Prefs;

void SetMonitoring(DWORD value) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinter), &printer, &all));
    SetPrinterDataW(printer, const_cast<wchar_t*>(L"QTMSetting"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                    sizeof value);
    ClosePrinter(printer);
}

class WindowExportsTest : public PrefsTest {
protected:
    void SetUp() override {
        PrefsTest::SetUp();
        SetInkOrderRegWait(1);
    }
    void TearDown() override {
        SetMonitoring(0);
        SetInkOrderRegWait(0);
        SetDocumentPropertiesCall(nullptr);
        PrefsTest::TearDown();
    }
};

TEST_F(WindowExportsTest, ThePreferencesExportBlocksUntilTheDialogCloses) {
    WriteModelProfile("TrayIconEnable=1\r\n");
    struct Case {
        int button;
        int result;
    } cases[] = {{IDOK, 0}, {IDCANCEL, 1}};
    for (const Case& c : cases) {
        ModalDriver driver;
        bool returned = false;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_FALSE(returned);
            w.Press(c.button);
        });
        // The profile and resource library the printer names serve when
        // the caller gives none.
        const int result = PrStartPreference(kPrinter, kDriver, Port().c_str(), kModel, L"", nullptr);
        returned = true;
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(result, c.result);
    }
    EXPECT_NE(RunValue(), L"(none)") << "OK registered the icon program";
}

TEST_F(WindowExportsTest, ThePreferencesOfAPrinterWithoutMonitoringDoNotOpen) {
    SetMonitoring(1);
    EXPECT_EQ(PrStartPreference(kPrinter, kDriver, Port().c_str(), kModel, Profile().c_str(), Resources().c_str()), 1);
    EXPECT_EQ(PrStartPreference(L"QZ No Such Printer", kDriver, L"", kModel, nullptr, nullptr), 1);
}

TEST_F(WindowExportsTest, TheRegistrationQuestionRegistersOrSwitchesTheIconOff) {
    CallLog log(L"QZ_STANDIN_LOG");
    const std::wstring key = MonitorKey();
    SetUserDword(key, L"TrayIconEnable", 1);
    {
        ModalDriver driver;
        int nested = 0;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            EXPECT_NE(w.text.size() + TextOf(w.Control(CEntryIconDlg::kItemText)).size(), 0u);
            // A second question for the printer is not asked.
            nested = PrEntryIconDlg(kPrinter, kDriver, Port().c_str(), kModel);
            w.Press(IDOK);
        });
        EXPECT_EQ(PrEntryIconDlg(kPrinter, kDriver, Port().c_str(), kModel), 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(nested, -1);
    }
    EXPECT_NE(RunValue(), L"(none)");
    EXPECT_TRUE(log.WaitFor(kIconLog));
    EXPECT_EQ(UserDword(key, L"TrayIconEnable"), 1u);
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(IDCANCEL));
        EXPECT_EQ(PrEntryIconDlg(kPrinter, kDriver, Port().c_str(), kModel), 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    EXPECT_EQ(UserDword(key, L"TrayIconEnable"), 0u);
    // Without its bitmap library the question is not asked.
    WriteBytes(Profile(), "[" + Narrow(kModel) + "]\r\nBmpDll=QZNOSUCH.DLL\r\n[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" +
                              Narrow(kStatusResources) + "\r\n");
    EXPECT_EQ(PrEntryIconDlg(kPrinter, kDriver, Port().c_str(), kModel), -1);
}

// The driver's preferences through the print system, answered here: a
// second call for the printer while they are open answers 0 at once.
std::atomic<int> g_prompts{0};
std::atomic<int> g_nested{-9};
LONG WINAPI AnswerPreferences(HWND, HANDLE, LPWSTR name, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
    if (!(mode & DM_IN_PROMPT)) return DocumentPropertiesW(nullptr, nullptr, name, output, input, mode);
    ++g_prompts;
    g_nested = PrDocumentProperties(name);
    if (output && input && output != input) memcpy(output, input, input->dmSize + input->dmDriverExtra);
    return IDOK;
}

TEST_F(WindowExportsTest, ThePrintingPreferencesOpenOncePerPrinter) {
    g_prompts = 0;
    SetDocumentPropertiesCall(AnswerPreferences);
    EXPECT_EQ(PrDocumentProperties(kPrinter), 1);
    EXPECT_EQ(g_prompts, 1);
    EXPECT_EQ(g_nested, 0);
    // Closed, they open again; for a printer of another ordering program
    // they do not open at all.
    EXPECT_EQ(PrDocumentProperties(kPrinter), 1);
    EXPECT_EQ(g_prompts, 2);
    WriteSetup({Driver("DepExe", ProgramFolderFile(kOrderProgram))});
    EXPECT_EQ(PrDocumentProperties(kPrinter), 1);
    EXPECT_EQ(g_prompts, 2);
}

// The preferences held open on the export's thread while another export
// begins and ends its broker session on a thread of its own.
struct SessionWhilePreferences {
    int otherResult = -1;
    bool openAfterOther = false;
    bool brokerReadAfterOther = false;
};
SessionWhilePreferences* g_session = nullptr;

DWORD WINAPI RunOtherExport(void* result) {
    *static_cast<int*>(result) = PrTarvSameDrvs(kDriver, kModel, L"");
    return 0;
}

LONG WINAPI PreferencesDuringOtherExport(HWND, HANDLE, LPWSTR name, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
    if (!(mode & DM_IN_PROMPT)) return DocumentPropertiesW(nullptr, nullptr, name, output, input, mode);
    HANDLE other = CreateThread(nullptr, 0, RunOtherExport, &g_session->otherResult, 0, nullptr);
    if (other) {
        WaitForSingleObject(other, 60000);
        CloseHandle(other);
    }
    g_session->openAfterOther = QzkapaSessionOpen();
    CallLog log(L"QZ_STANDIN_LOG");
    {
        QzkapaRegKeyWrapper key(L"Software\\Microsoft");
    }
    g_session->brokerReadAfterOther = log.Count("OpenKeyEx") > 0;
    if (output && input && output != input) memcpy(output, input, input->dmSize + input->dmDriverExtra);
    return IDOK;
}

TEST_F(WindowExportsTest, AnExportEndingOnAnotherThreadLeavesTheSessionOpen) {
    StatusProfile().printerInfo.EndSession();
    ASSERT_FALSE(QzkapaSessionOpen());
    SessionWhilePreferences seen;
    g_session = &seen;
    SetDocumentPropertiesCall(PreferencesDuringOtherExport);
    EXPECT_EQ(PrDocumentProperties(kPrinter), 1);
    g_session = nullptr;
    EXPECT_EQ(seen.otherResult, 1);
    EXPECT_TRUE(seen.openAfterOther);
    EXPECT_TRUE(seen.brokerReadAfterOther) << "read through the broker";
    EXPECT_FALSE(QzkapaSessionOpen()) << "the last end closed it";
}

struct IconInstallCall {
    std::atomic<int> result{-1};
};

DWORD WINAPI RunIconInstall(void* context) {
    static_cast<IconInstallCall*>(context)->result = PrIconInstall(L"", kDriver, kModel);
    return 0;
}

TEST_F(WindowExportsTest, TheIconInstallWaitsForAnotherOne) {
    CallLog log(L"QZ_STANDIN_LOG");
    HANDLE other = CreateMutexW(nullptr, FALSE, L"QTM3 StartCallingIcon /I");
    ASSERT_TRUE(other);
    IconInstallCall call;
    HANDLE thread = CreateThread(nullptr, 0, RunIconInstall, &call, 0, nullptr);
    ASSERT_TRUE(thread);
    // While the other one runs nothing is registered.
    EXPECT_EQ(WaitForSingleObject(thread, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(RunValue(), L"(none)");
    CloseHandle(other);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(call.result, 1);
    EXPECT_NE(RunValue(), L"(none)");
    EXPECT_TRUE(log.WaitFor(kIconLog));
}

TEST(WindowExportNames, TheStatusLibraryExportsTheWindowAndConsumablesEntriesByName) {
    Library status(kStatusLibraryFile);
    ASSERT_TRUE(status.get());
    for (const char* name : {"PrStartPreference", "PrEntryIconDlg", "PrDocumentProperties", "PrIconInstall",
                             "PrTarvinPopUp", "PrPackagePopUp", "PrTarvSameDrvs", "PrGetGoVexorUrl"})
        EXPECT_NE(GetProcAddress(status.get(), name), nullptr) << name;
}

}  // namespace
