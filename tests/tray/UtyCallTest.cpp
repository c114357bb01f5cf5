// Maintenance utilities run from the launcher's menu on a worker thread,
// one at a time per printer, through the printer's utility library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TraySupport.h"
#include "tray/UtyCall.h"

namespace {

using TrayPrinter::InDriverFolder;
using TrayPrinter::Menu;

constexpr wchar_t kBegan[] = L"QzTrayTestUtilityBegan";
constexpr wchar_t kRelease[] = L"QzTrayTestUtilityRelease";

#if defined(_WIN64)
const std::string kUtility = "QZUTIL64.DLL", kOlderUtility = "QZUTIX64.DLL", kLogName = "QZUTIL64";
#else
const std::string kUtility = "QZUTIL32.DLL", kOlderUtility = "QZUTIX32.DLL", kLogName = "QZUTIL32";
#endif

// A script of the utility library stand-in: every call signals that it
// began and waits for the release.
class HeldUtility {
public:
    HeldUtility()
        : m_began(CreateEventW(nullptr, TRUE, FALSE, kBegan)), m_release(CreateEventW(nullptr, TRUE, FALSE, kRelease)) {
        const std::wstring text = L"[call *]\r\nsignal " + std::wstring(kBegan) + L"\r\nhold " + kRelease + L"\r\n";
        m_script = TempFolder() + L"qztray-utility.txt";
        WriteFileBytes(m_script, std::vector<BYTE>(text.begin(), text.end()));
        SetEnvironmentVariableW(L"QZ_UTILITY_SCRIPT", m_script.c_str());
    }
    ~HeldUtility() {
        Release();
        SetEnvironmentVariableW(L"QZ_UTILITY_SCRIPT", nullptr);
        DeleteFileW(m_script.c_str());
        CloseHandle(m_began);
        CloseHandle(m_release);
    }
    bool WaitBegan() const { return WaitForSingleObject(m_began, 30000) == WAIT_OBJECT_0; }
    void Release() const { SetEvent(m_release); }

private:
    HANDLE m_began;
    HANDLE m_release;
    std::wstring m_script;
};

// Releases the held utility once the launcher window's end has begun.
struct Releaser {
    const HeldUtility* held;
    const TrayLogCapture* log;
    static DWORD WINAPI Run(void* self) {
        auto* r = static_cast<Releaser*>(self);
        const DWORD start = GetTickCount();
        while (!r->log->Has("WM_DESTROY") && GetTickCount() - start < 30000) Sleep(10);
        r->held->Release();
        return 0;
    }
};

class TrayUtility : public ::testing::Test {
protected:
    void SetUp() override {
        TrayPrinter::Setup setup;
        setup.values = {Menu("920", InDriverFolder(kUtility + " /U1")), Menu("921", InDriverFolder(kUtility + " /U2")),
                        Menu("923", InDriverFolder(kUtility + " /U3")), Menu("924", InDriverFolder(kUtility + " /U11")),
                        Menu("927", InDriverFolder(kUtility + " /U7")),
                        Menu("928", InDriverFolder("older\\" + kUtility + " /U3")),
                        Menu("929", "\"C:\\QZ\\" + kUtility + " /U1\"")};
        ASSERT_TRUE(TrayPrinter::Install(setup));
        TrayPrinter::SetMonitoring(kTrayPrinter, true);
        TrayPrinter::RemoveMonitorKey(kTrayPrinter);
        // An older library of the model's name in a folder of its own: the
        // stand-in's twin that lacks two entry points.
        const std::wstring older = TrayPrinter::DriverFolder() + L"older";
        CreateDirectoryW(older.c_str(), nullptr);
        CopyFileW((ProgramFolder() + std::wstring(kOlderUtility.begin(), kOlderUtility.end())).c_str(),
                  (older + L"\\" + std::wstring(kUtility.begin(), kUtility.end())).c_str(), FALSE);
    }
    void TearDown() override { TrayPrinter::RemoveMonitorKey(kTrayPrinter); }

    // Chooses the item and waits until its utility has ended.
    void RunToEnd(TestFrame& frame, UINT id) {
        PostMessageW(frame.window(), WM_COMMAND, id, 0);
        PumpPending();
        EXPECT_TRUE(PumpUntil([&] { return !frame->UtyCall().IsRunning(); }));
    }
};

TEST_F(TrayUtility, EachUtilityIdCallsItsEntryPoint) {
    const struct {
        UINT item;
        const char* entry;  // null: none is called
        const char* logged;
    } cases[] = {
        {920, "UtPrintNozzleTestPatternW", "Exit pfPrintNozzleW"},
        {921, "UtCleanHeadW", "Exit pfCleaningW"},
        {923, "UtAlignGapW", "Exit pfAlignGapW"},
        {924, "UtAutoCleanHeadW", "Exit pfAutoCleanHeadW"},
        {927, nullptr, "default"},
        {928, nullptr, "Exit CUtyCall::UtyCallMain"},  // the older library lacks the entry point
        {929, nullptr, "Error LoadLibrary"},
    };
    ShellLogCapture shell;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        StandinLogCapture standins;
        TrayLogCapture log;
        RunToEnd(frame, c.item);
        EXPECT_TRUE(log.Has("CMainFrame::OnUniAux : UtyCall Param"));
        EXPECT_TRUE(PumpUntil([&] { return log.Has(c.logged); })) << ::testing::PrintToString(log.Bodies());
        if (c.entry) {
            EXPECT_EQ(standins.Count({(kLogName + " " + c.entry + " [QZ Test Tray] [] [] []").c_str()}), 1u);
            EXPECT_EQ(standins.Count({" -> 1"}), 1u);
        } else {
            EXPECT_EQ(standins.Count({" Ut"}), 0u);
        }
    }
}

TEST_F(TrayUtility, OneUtilityAtATimeAndTheLauncherWaitsForIt) {
    StandinLogCapture standins;
    TrayLogCapture log;
    ShellLogCapture shell;
    HeldUtility held;
    TestFrame frame;
    ASSERT_EQ(frame.Start(), 1);
    // Clicked twice in quick succession: the utility runs once.
    PostMessageW(frame.window(), WM_COMMAND, 920, 0);
    PostMessageW(frame.window(), WM_COMMAND, 921, 0);
    PumpPending();
    ASSERT_TRUE(held.WaitBegan());
    EXPECT_TRUE(frame->UtyCall().IsRunning());

    // While it runs the checks and the timers do nothing.
    TrayPrinter::SetMonitoring(kTrayPrinter, false);
    SendMessageW(frame.window(), WM_TIMER, kMonitorCheckTimer, 0);
    PumpPending();
    EXPECT_TRUE(IsWindow(frame.window()));
    EXPECT_TRUE(log.Has("Utility executing"));
    EXPECT_TRUE(log.Has("return utility executing"));
    EXPECT_TRUE(frame->ChkDelPrn());
    TrayPrinter::SetMonitoring(kTrayPrinter, true);

    // The window's end waits until the utility returns: it is released
    // only once the window is on its way out.
    Releaser releaser{&held, &log};
    HANDLE thread = CreateThread(nullptr, 0, Releaser::Run, &releaser, 0, nullptr);
    frame.Destroy();
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    EXPECT_EQ(standins.Count({"UtPrintNozzleTestPatternW -> 1"}), 1u);
    EXPECT_EQ(standins.Count({"UtCleanHeadW"}), 0u) << "the second click did nothing";
    const std::vector<std::string> bodies = log.Bodies();
    const auto at = [&](const char* body) { return std::find(bodies.begin(), bodies.end(), body) - bodies.begin(); };
    EXPECT_LT(at("Exit pfPrintNozzleW"), at("CMainFrame::DestroyWindow"));
}

// A utility that does not return (it may wait on its user) holds the
// launcher's end only up to its bound; it is left to end with the process
// and touches nothing of the launcher's when it does.
TEST_F(TrayUtility, TheLaunchersEndWaitsForAUtilityOnlyUpToItsBound) {
    StandinLogCapture standins;
    TrayLogCapture log;
    ShellLogCapture shell;
    HeldUtility held;
    {
        TestFrame frame;
        ASSERT_EQ(frame.Start(), 1);
        frame->UtyCall().SetEndWait(50);
        PostMessageW(frame.window(), WM_COMMAND, 920, 0);
        PumpPending();
        ASSERT_TRUE(held.WaitBegan());
        // Released only after a bound far beyond the launcher's, or once
        // the launcher's end is over.
        struct Late {
            const HeldUtility* held;
            HANDLE over;
            static DWORD WINAPI Run(void* self) {
                auto* late = static_cast<Late*>(self);
                WaitForSingleObject(late->over, 30000);
                late->held->Release();
                return 0;
            }
        } late{&held, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        HANDLE thread = CreateThread(nullptr, 0, Late::Run, &late, 0, nullptr);
        frame.Destroy();
        const std::vector<std::string> ended = log.Bodies();
        SetEvent(late.over);
        WaitForSingleObject(thread, 30000);
        CloseHandle(thread);
        CloseHandle(late.over);
        const auto at = [&](const char* body) { return std::find(ended.begin(), ended.end(), body) - ended.begin(); };
        EXPECT_LT(at("Utility still executing"), at("CMainFrame::DestroyWindow"));
        EXPECT_EQ(at("Exit pfPrintNozzleW"), static_cast<ptrdiff_t>(ended.size())) << "the utility still ran";
    }
    // The window object is gone; the utility ends on its own.
    EXPECT_TRUE(PumpUntil([&] { return log.Has("Exit CUtyCall::UtyCallMain"); }));
    EXPECT_EQ(standins.Count({"UtPrintNozzleTestPatternW -> 1"}), 1u);
}

TEST_F(TrayUtility, ItemsMarkedByTheModelsUtilityLibrary) {
    const std::wstring value = L"C:\\QZ\\" + std::wstring(kUtility.begin(), kUtility.end()) + L" /U1";
    const struct {
        const char* name;
        const wchar_t* driver;
        const wchar_t* printer;
        const wchar_t* model;
        std::wstring value;
        BOOL expected;
    } cases[] = {
        {"the model's library", TrayPrinter::kDriver, TrayPrinter::kPrinter, TrayPrinter::kModel, value, TRUE},
        {"another program", TrayPrinter::kDriver, TrayPrinter::kPrinter, TrayPrinter::kModel, L"C:\\QZ\\QZGUID01.EXE",
         FALSE},
        {"case counts", TrayPrinter::kDriver, TrayPrinter::kPrinter, TrayPrinter::kModel, L"c:\\qz\\qzutil64.dll /U1",
         FALSE},
        {"a model without a library", TrayPrinter::kDriver, TrayPrinter::kPrinter, L"QZ-NONE", value, FALSE},
        {"no driver", L"", TrayPrinter::kPrinter, TrayPrinter::kModel, value, FALSE},
        {"no printer", TrayPrinter::kDriver, L"", TrayPrinter::kModel, value, FALSE},
        {"no model", TrayPrinter::kDriver, TrayPrinter::kPrinter, L"", value, FALSE},
        {"no value", TrayPrinter::kDriver, TrayPrinter::kPrinter, TrayPrinter::kModel, L"", FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CUtyCall::IsUtyCallMenu(c.driver, c.printer, c.model, c.value.c_str()), c.expected);
    }
}

TEST(TrayUtilitySemaphore, NamedAfterThePrinterWithSlashes) {
    wchar_t name[300];
    CUtyCall::SemaphoreName(L"\\\\server\\QZ-100", name, 300);
    EXPECT_STREQ(name, L"QTM_UtyCall_OBJ_//server/QZ-100");
    CUtyCall::SemaphoreName(L"QZ Test Tray", name, 300);
    EXPECT_STREQ(name, L"QTM_UtyCall_OBJ_QZ Test Tray");

    // A utility of another process for the same printer holds it too.
    HANDLE other = CreateSemaphoreW(nullptr, 0, 1, L"QTM_UtyCall_OBJ_QZ Semaphore Printer");
    ASSERT_NE(other, nullptr);
    CUtyCall call;
    TrayLogCapture log;
    call.StartUtyCall(L"QZ Semaphore Printer", L"C:\\QZ\\QZUTIL.DLL /U1");
    EXPECT_TRUE(call.IsRunning());
    EXPECT_FALSE(log.Has("CUtyCall::UtyCallMain"));
    ReleaseSemaphore(other, 1, nullptr);
    EXPECT_FALSE(call.IsRunning());
    CloseHandle(other);
}

TEST(TrayUtilitySemaphore, ValuesWithoutAUtilityGiveItBack) {
    CUtyCall call;
    for (const std::wstring& value :
         {std::wstring(L"C:\\QZ\\QZUTIL.DLL"), std::wstring(L"C:\\QZ\\QZUTIL.DLL/U1"), std::wstring(300, L'x') + L" /U1"}) {
        call.StartUtyCall(L"QZ Semaphore Printer", value.c_str());
        EXPECT_FALSE(call.IsRunning()) << Narrow(value);
    }
}

}  // namespace
