// DrvDriverEvent as the spooler calls it when a driver is installed or
// removed: the communication component's installer library or program, as
// the driver data file's mode says, and the component's keys in both
// registry views. The keys under the older port tree are kept by the
// registry store on Windows 2000 only, so on this platform the program
// mode leaves them alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddiui.h>

#include <string>
#include <vector>

#include "EventSupport.h"
#include "tests/common/SettingsSupport.h"

namespace {

constexpr wchar_t kFileSection[] = L"User Mode Printer Driver Information";
constexpr wchar_t kProviderLpt[] = L"SOFTWARE\\VEXOR\\VQProvider3\\LPT";
constexpr wchar_t kProvider[] = L"SOFTWARE\\VEXOR\\VQProvider3";
constexpr wchar_t kSaProfile[] = L"SOFTWARE\\VEXOR\\SA\\Profile";
constexpr wchar_t kSa[] = L"SOFTWARE\\VEXOR\\SA";
// The keys program mode would make there.
constexpr const wchar_t* kVqPrinterKeys[] = {L"SOFTWARE\\VEXOR\\VQPrinter4\\VQAPI4",
                                             L"SOFTWARE\\VEXOR\\VQPrinter4\\OldVQAPIPorts"};
constexpr REGSAM kViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

void DeleteTreeBothViews(const wchar_t* path) {
    for (REGSAM view : kViews) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) continue;
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, view, 0);
    }
}

struct DriverOf {
    std::wstring printer;
    std::vector<BYTE> info;
    std::wstring folder, dataFile, name;
    explicit DriverOf(const std::wstring& printerName) : printer(printerName) {
        info = DriverInfo3(HandleOf(printer));
        EXPECT_FALSE(info.empty());
        if (info.empty()) return;
        const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
        dataFile = d->pDataFile;
        name = d->pName;
        folder = dataFile.substr(0, dataFile.rfind(L'\\') + 1);
    }
    BOOL Send(DWORD event, DWORD level = 3) { return Events().driverEvent(event, level, info.data(), 0); }
};

// The installer as a library (the data file's mode 3): its keys made and
// removed in both views, the library told the setup data and the driver.
TEST(DriverEvent, LibraryModeInstallsAndRemovesTheProviderKeys) {
    DeleteTreeBothViews(kProvider);
    DeleteTreeBothViews(kSa);
    DriverOf driver(EventPrinter(L"Driver Library", {SectionKey(kFileSection, L"VQPLPTI", L"VQAPI64.DLL"),
                                                     SectionKey(kFileSection, L"VQPrflI", L"QZSADAT.INI")}));
    StandinLogCapture log;
    EXPECT_TRUE(driver.Send(DRIVER_EVENT_INITIALIZE));
    EXPECT_EQ(log.Count({("QZSAIN PrInstallOrvel setup=" + Utf8(driver.folder) + "QZSADAT.INI").c_str()}), 1u);
    for (REGSAM view : kViews) {
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kProviderLpt, L"LPTSA", view), driver.folder + L"VQAPI64.DLL");
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kSaProfile, L"QZ100DEMO", view), driver.folder + L"QZSADAT.INI");
    }
    EXPECT_TRUE(StartedLines(log, "QZSAINST").empty());
    EXPECT_GE(log.Count({"#20 Notify access=0x20006"}), 1u) << "the registry broker is told of the install";

    EXPECT_TRUE(driver.Send(DRIVER_EVENT_DELETE));
    EXPECT_EQ(log.Count({("QZSAIN PrUnInstallOrvel driver=" + Utf8(driver.name)).c_str()}), 1u);
    for (REGSAM view : kViews) {
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSaProfile, view));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kSa, view));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProviderLpt, view));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProvider, view));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\VEXOR\\PRINTER\\" + driver.name).c_str(), view));
    }
}

// A key another component still uses stays.
TEST(DriverEvent, KeysInUseByOthersStay) {
    DeleteTreeBothViews(kSa);
    DriverOf driver(EventPrinter(L"Driver Library"));
    EXPECT_TRUE(driver.Send(DRIVER_EVENT_INITIALIZE));
    for (REGSAM view : kViews) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSaProfile, 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"OtherModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
        RegCloseKey(key);
    }
    EXPECT_TRUE(driver.Send(DRIVER_EVENT_DELETE));
    for (REGSAM view : kViews) EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kSaProfile, L"OtherModel", view), L"x");
    DeleteTreeBothViews(kSa);
}

// The installer as a program (mode 4): started hidden with the switches of
// install and removal, waited for.
TEST(DriverEvent, ProgramModeRunsTheInstallerWithItsSwitches) {
    DriverOf driver(EventPrinter(L"Driver Program", {SectionKey(kFileSection, L"VQAPIX", L"4"),
                                                     SectionKey(kFileSection, L"SAInstI", L"QZSAINST.EXE")}));
    for (const wchar_t* key : kVqPrinterKeys) DeleteTreeBothViews(key);
    StandinLogCapture log;
    EXPECT_TRUE(driver.Send(DRIVER_EVENT_INITIALIZE));
    // The event waited for the program, so its line is there.
    EXPECT_EQ(StartedLines(log, "QZSAINST"),
              std::vector<std::string>{
                  Utf8(L"\"" + driver.folder + L"QZSAINST.EXE\" /IS:\"" + driver.folder + L"QZSADAT.INI \"")});
    EXPECT_EQ(log.Count({"QZSAIN Pr"}), 0u);
    for (REGSAM view : kViews) {
        for (const wchar_t* key : kVqPrinterKeys) EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key, view)) << Utf8(key);
    }

    EXPECT_TRUE(driver.Send(DRIVER_EVENT_DELETE));
    const auto lines = StartedLines(log, "QZSAINST");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], Utf8(L"\"" + driver.folder + L"QZSAINST.EXE\" /RU:\"" + driver.name + L"\" /V:\"" +
                             driver.dataFile + L"\""));
}

// An installer that never ends holds the event only as long as the wait
// limit: the same limit the event uses, shortened. The event comes back
// while the program is held; the program's own start is waited for on its
// event, however long a busy machine takes to start it.
TEST(DriverEvent, AnInstallerThatNeverEndsIsWaitedForUpToTheLimit) {
    DriverOf driver(EventPrinter(L"Driver Program", {SectionKey(kFileSection, L"VQAPIX", L"4"),
                                                     SectionKey(kFileSection, L"SAInstI", L"QZSAINST.EXE")}));
    EXPECT_EQ(ProgramWaitLimit(), kDefaultProgramWaitMs);
    SetProgramWaitLimit(2000);
    SetEnvironmentVariableW(L"QZ_RECORDER_HOLD", L"QZSAINST");
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, L"QzRecorderRelease");
    ResetEvent(release);
    StandinLogCapture log;
    RecorderStart installer(L"QZSAINST");
    EXPECT_TRUE(DrvDriverEvent(DRIVER_EVENT_INITIALIZE, 3, driver.info.data(), 0));
    ASSERT_TRUE(installer.Wait()) << "the installer was started";
    EXPECT_EQ(log.Count({"QZSAINST holding"}), 1u);
    EXPECT_EQ(log.Count({"QZSAINST released"}), 0u) << "the event did not wait for the program's end";
    SetEvent(release);
    CloseHandle(release);
    SetEnvironmentVariableW(L"QZ_RECORDER_HOLD", nullptr);
    SetProgramWaitLimit(kDefaultProgramWaitMs);
}

TEST(DriverEvent, OtherLevelsAndEventsAnswerFalse) {
    DriverOf driver(EventPrinter(L"Driver Library"));
    StandinLogCapture log;
    for (DWORD level : {1u, 2u, 4u}) EXPECT_FALSE(driver.Send(DRIVER_EVENT_INITIALIZE, level)) << level;
    EXPECT_FALSE(driver.Send(0));
    EXPECT_FALSE(driver.Send(3));
    EXPECT_EQ(log.Count({"QZSAIN"}), 0u);
    EXPECT_TRUE(Events().driverEvent(DRIVER_EVENT_INITIALIZE, 3, nullptr, 0));
}

// Data files that lack the installer or every section: TRUE, nothing run.
TEST(DriverEvent, DataFilesWithoutTheInstaller) {
    DriverOf missing(EventPrinter(L"Driver Missing", {SectionKey(kFileSection, L"SAInstI", L"QZNOSUCH.DLL")}));
    ScratchFolder scratch;
    const std::wstring empty = scratch.File(L"EMPTY.VIF");
    WriteFileBytes(empty, {});
    std::wstring name = L"QZ Test Driver Nothing", dataFile = empty;
    DRIVER_INFO_3W bare = {};
    bare.cVersion = 3;
    bare.pName = name.data();
    bare.pDataFile = dataFile.data();
    StandinLogCapture log;
    for (DWORD event : {DRIVER_EVENT_INITIALIZE, DRIVER_EVENT_DELETE}) {
        EXPECT_TRUE(missing.Send(event));
        EXPECT_TRUE(Events().driverEvent(event, 3, reinterpret_cast<BYTE*>(&bare), 0));
    }
    EXPECT_EQ(log.Count({"QZSAIN"}), 0u);
    EXPECT_EQ(log.Count({"started"}), 0u);
}

}  // namespace
