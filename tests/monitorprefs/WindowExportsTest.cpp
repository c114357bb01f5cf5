// The window exports as callers use them: they block until their window
// closes, answer as their table says, and keep to one window per printer.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <atomic>

#include "PrefsTestSupport.h"
#include "consumables/OrderingEntries.h"
#include "monitorprefs/IconRegistration.h"
#include "monitorprefs/QtmEnvDlg.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "statusexports/OrderingExports.h"
#include "statusexports/WindowExports.h"
#include "statusui/MonitoredPrinters.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace OrderingPrinter;
using namespace Prefs;

// Writes the printer's QTMSetting value, which needs the printer opened with full access. With 1
// the preferences export answers without opening its dialog; TearDown writes 0 again. A failed
// ASSERT leaves only this helper, so the calling test goes on.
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

// The export blocks, so the press has to be arranged before the call and runs inside it. OK gives
// 0 and Cancel gives 1.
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
            // Still false here, which shows that the dialog is served while the export has not yet
            // returned.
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
    // Read after both rows: OK came first, so this also shows that the later Cancel did not take
    // the registration away.
    EXPECT_NE(RunValue(), L"(none)") << "OK registered the icon program";
}

// No dialog is expected by any driver here, so both calls must return by themselves. They answer
// 1, the same as a cancelled dialog, for a printer with QTMSetting 1 and for one that does not
// exist.
TEST_F(WindowExportsTest, ThePreferencesOfAPrinterWithoutMonitoringDoNotOpen) {
    SetMonitoring(1);
    EXPECT_EQ(PrStartPreference(kPrinter, kDriver, Port().c_str(), kModel, Profile().c_str(), Resources().c_str()), 1);
    EXPECT_EQ(PrStartPreference(L"QZ No Such Printer", kDriver, L"", kModel, nullptr, nullptr), 1);
}

// OK and Cancel both answer 0, so the registry tells them apart: OK fills the Run value and keeps
// TrayIconEnable at 1, Cancel sets it to 0. Only a question that was not asked answers -1.
TEST_F(WindowExportsTest, TheRegistrationQuestionRegistersOrSwitchesTheIconOff) {
    CallLog log(L"QZ_STANDIN_LOG");
    const std::wstring key = MonitorKey();
    // Starting from 1 gives both checks a meaning: OK has to leave it, Cancel has to change it.
    SetUserDword(key, L"TrayIconEnable", 1);
    {
        ModalDriver driver;
        // Starts at 0 so that the -1 expected below can only come from the nested call.
        int nested = 0;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            // The text may stand in the window itself or in its item control; either one is
            // enough.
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
// Starts at a number the test does not expect, so a nested call that never ran cannot pass for the
// answer 0.
std::atomic<int> g_nested{-9};
// Stands in for DocumentPropertiesW. Calls without DM_IN_PROMPT, such as the one asking for the
// buffer's size, go on to the real function so that the export works with real settings; only the
// prompt is answered here, as if the user had pressed OK.
LONG WINAPI AnswerPreferences(HWND, HANDLE, LPWSTR name, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
    if (!(mode & DM_IN_PROMPT)) return DocumentPropertiesW(nullptr, nullptr, name, output, input, mode);
    ++g_prompts;
    // Called while the outer call is still inside its prompt. If it were not refused it would
    // prompt again and come back here without end.
    g_nested = PrDocumentProperties(name);
    // The driver's private data follows the public structure, so both sizes are copied. Input and
    // output may be one buffer, which memcpy must not be given.
    if (output && input && output != input) memcpy(output, input, input->dmSize + input->dmDriverExtra);
    return IDOK;
}

// The export answers 1 even where nothing opens, so the number of prompts is what counts: 1, then
// 2, and still 2 once DepExe names another program.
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

// Runs the other export to its end inside the prompt, then looks whether the session is still open
// and whether a registry read still goes through the broker, seen as an OpenKeyEx line in the log.
LONG WINAPI PreferencesDuringOtherExport(HWND, HANDLE, LPWSTR name, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
    if (!(mode & DM_IN_PROMPT)) return DocumentPropertiesW(nullptr, nullptr, name, output, input, mode);
    HANDLE other = CreateThread(nullptr, 0, RunOtherExport, &g_session->otherResult, 0, nullptr);
    if (other) {
        // The other export must have ended its session before the checks below, or they would show
        // nothing.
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
    // Begins without a session, so the one seen during the prompt was begun by the exports, and
    // its absence afterwards shows that they closed it.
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

// Has to be the name the install waits on: with another one the first case would not be held up
// and its 300 ms check would fail.
constexpr wchar_t kIconInstallMutex[] = L"QTM3 StartCallingIcon /I";

// Another registration's owner of the mutex, on a thread of its own so
// that it can end without letting go.
struct MutexOwner {
    HANDLE mutex = nullptr;
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool release = true;
    static DWORD WINAPI Run(void* context) {
        auto* self = static_cast<MutexOwner*>(context);
        // Asking for ownership works only for the call that creates the mutex, so this thread has
        // to come before the install. A mutex can be released only by the thread that owns it,
        // which is why the release is here and not in the test.
        self->mutex = CreateMutexW(nullptr, TRUE, kIconInstallMutex);
        SetEvent(self->taken);
        // The handle stays open in the struct after the thread has ended, so the abandoned mutex
        // still exists when the install asks for it.
        if (!self->release) return 0;  // abandoned
        WaitForSingleObject(self->letGo, 60000);
        ReleaseMutex(self->mutex);
        return 0;
    }
    ~MutexOwner() {
        if (mutex) CloseHandle(mutex);
        CloseHandle(taken);
        CloseHandle(letGo);
    }
};

// The install answers 1 in all three cases, even when it gave up waiting, so the Run value shows
// whether it registered anything.
TEST_F(WindowExportsTest, TheIconInstallTakesItsTurnWithABoundedWait) {
    struct Case {
        const char* name;
        bool release;      // the owner lets go (else it ends holding it)
        bool letGo;        // ... while the call waits
        bool registered;
    } cases[] = {
        {"the other one ends", true, true, true},
        {"the other one ended without letting go", false, false, true},
        {"the other one outlasts the wait", true, false, false},
    };
    // Short enough for the third case to reach the limit within the 30000 ms granted to the call
    // below.
    SetIconInstallWaitLimit(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRunValue();
        CallLog log(L"QZ_STANDIN_LOG");
        MutexOwner owner;
        owner.release = c.release;
        HANDLE holder = CreateThread(nullptr, 0, MutexOwner::Run, &owner, 0, nullptr);
        ASSERT_TRUE(holder);
        ASSERT_EQ(WaitForSingleObject(owner.taken, 60000), WAIT_OBJECT_0);
        // The mutex counts as abandoned only once its owner's thread has ended, so that is awaited
        // before the install starts.
        if (!c.release) {
            ASSERT_EQ(WaitForSingleObject(holder, 60000), WAIT_OBJECT_0);
        }
        IconInstallCall call;
        HANDLE thread = CreateThread(nullptr, 0, RunIconInstall, &call, 0, nullptr);
        ASSERT_TRUE(thread);
        if (c.letGo) {
            // While the other one runs nothing is registered.
            EXPECT_EQ(WaitForSingleObject(thread, 300), static_cast<DWORD>(WAIT_TIMEOUT));
            EXPECT_EQ(RunValue(), L"(none)");
            SetEvent(owner.letGo);
        }
        const DWORD ended = WaitForSingleObject(thread, 30000);
        EXPECT_EQ(ended, WAIT_OBJECT_0) << "the call waits a bounded time";
        // Lets the owner go in the third case. In the first the event is set already, and in the
        // second nobody waits for it.
        SetEvent(owner.letGo);
        WaitForSingleObject(holder, 60000);
        CloseHandle(holder);
        // The call's thread writes into a local of this loop, so a late one is given more time
        // before that local goes away.
        if (ended != WAIT_OBJECT_0) {
            CloseHandle(owner.mutex);
            owner.mutex = nullptr;
            WaitForSingleObject(thread, 60000);
        }
        CloseHandle(thread);
        EXPECT_EQ(call.result, 1);
        if (c.registered) {
            EXPECT_NE(RunValue(), L"(none)");
            EXPECT_TRUE(log.WaitFor(kIconLog));
        } else {
            EXPECT_EQ(RunValue(), L"(none)");
        }
    }
    SetIconInstallWaitLimit(0);
}

// GetProcAddress compares names exactly, capitals included, so a decorated or renamed export would
// be missed here.
TEST(WindowExportNames, TheStatusLibraryExportsTheWindowAndConsumablesEntriesByName) {
    Library status(kStatusLibraryFile);
    ASSERT_TRUE(status.get());
    for (const char* name : {"PrStartPreference", "PrEntryIconDlg", "PrDocumentProperties", "PrIconInstall",
                             "PrTarvinPopUp", "PrPackagePopUp", "PrTarvSameDrvs", "PrGetGoVexorUrl"})
        EXPECT_NE(GetProcAddress(status.get(), name), nullptr) << name;
}

}  // namespace
