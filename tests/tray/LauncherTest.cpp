// The launcher program as the start-up entry and the icon registration
// start it: one process per printer, the notification area it talks to,
// and the clean-up of its entries when it is not wanted or the printer
// goes.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <string>

#include "TraySupport.h"
#include "statuscore/ArgFile.h"
#include "tests/common/notify/NotificationArea.h"
#include "tray/TrayIconApp.h"

namespace {

const std::wstring kPrinter = TrayPrinter::kPrinter;
constexpr DWORD kBound = 30000;

// A launcher process with the given arguments.
class Launcher {
public:
    explicit Launcher(const std::wstring& arguments) {
        std::wstring line = L"\"" + TrayPrinter::LauncherProgram() + L"\" " + arguments;
        STARTUPINFOW startup = {sizeof startup};
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &m_process))
            << GetLastError();
        if (m_process.hThread) CloseHandle(m_process.hThread);
    }
    ~Launcher() {
        if (!m_process.hProcess) return;
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 1);
            WaitForSingleObject(m_process.hProcess, kBound);
        }
        CloseHandle(m_process.hProcess);
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Ended within the bound with exit code 0.
    bool EndsCleanly() const {
        DWORD code = 1;
        return m_process.hProcess && WaitForSingleObject(m_process.hProcess, kBound) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(m_process.hProcess, &code) && code == 0;
    }
    bool Running() const { return m_process.hProcess && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }

private:
    PROCESS_INFORMATION m_process = {};
};

// The start-up entry as the icon registration writes it: an argument file
// with the printer's names, named with /FU, and /EF.
class StartUpEntry {
public:
    explicit StartUpEntry(const std::wstring& printer) : m_printer(printer) {
        ArgFile record;
        EXPECT_TRUE(record.WriteFor(printer.c_str(), TrayPrinter::Port().c_str(), TrayPrinter::kModel));
        m_file = record.GetFilePath().GetString();
        m_arguments = L"/FU \"" + m_file + L"\" /EF \"HKCU\"";
        TrayPrinter::SetRunEntry(printer, L"\"" + TrayPrinter::LauncherProgram() + L"\" " + m_arguments);
    }
    ~StartUpEntry() {
        TrayPrinter::RemoveRunEntry(m_printer);
        DeleteFileW(m_file.c_str());
    }
    const std::wstring& arguments() const { return m_arguments; }
    const std::wstring& file() const { return m_file; }

private:
    std::wstring m_printer;
    std::wstring m_file;
    std::wstring m_arguments;
};

class TrayLauncher : public ::testing::Test {
protected:
    void SetUp() override { Prepare(TrayPrinter::Setup()); }
    void TearDown() override { TrayPrinter::RemoveMonitorKey(kPrinter); }
    void Prepare(const TrayPrinter::Setup& setup) {
        ASSERT_TRUE(TrayPrinter::Install(setup));
        TrayPrinter::SetMonitoring(kPrinter, true);
        TrayPrinter::RemoveMonitorKey(kPrinter);
    }
};

TEST_F(TrayLauncher, OneLauncherPerPrinter) {
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    StartUpEntry entry(kPrinter);
    Launcher first(entry.arguments());
    ASSERT_TRUE(area.WaitForCalls(1, kBound));
    ASSERT_EQ(area.Icons().size(), 1u);
    EXPECT_EQ(area.Icons()[0].tip, kPrinter);
    EXPECT_TRUE(FileThere(entry.file())) << "the start-up entry's file stays for the next logon";

    // Started again for the printer: it tells the first to read its icon
    // choice again and ends.
    {
        Launcher second(entry.arguments());
        EXPECT_TRUE(second.EndsCleanly());
        EXPECT_TRUE(area.WaitForCalls(2, kBound));
        EXPECT_EQ(area.Count(NIM_MODIFY), 1u);
        EXPECT_EQ(area.Count(NIM_ADD), 1u);
        EXPECT_TRUE(first.Running());
    }
    // Started to remove: the first closes, and both end.
    {
        Launcher remover(L"/P \"" + kPrinter + L"\" /R");
        EXPECT_TRUE(remover.EndsCleanly());
    }
    EXPECT_TRUE(first.EndsCleanly());
    EXPECT_EQ(area.Count(NIM_DELETE), 1u);
    EXPECT_TRUE(area.Icons().empty());
    EXPECT_FALSE(TrayPrinter::RunEntry(kPrinter).empty()) << "the printer is there: its entry stays";
}

TEST_F(TrayLauncher, ADeletedPrinterEndsItsLauncherAndRemovesItsEntries) {
#if defined(_WIN64)
    const std::wstring service = L"qztray_tarvin64.dll";
#else
    const std::wstring service = L"qztray_tarvin32.dll";
#endif
    CopyFileW((ProgramFolder() + service).c_str(), (TrayPrinter::DriverFolder() + service).c_str(), FALSE);
    TrayPrinter::Setup setup;
    setup.modelLines = "TrayIconEndTime=200\r\n";
    setup.values = {TrayPrinter::Driver("SMRT_TARVIN", TrayPrinter::InDriverFolder(Narrow(service)))};
    Prepare(setup);
    StandinLogCapture standins;
    const std::wstring printer = L"QZ Test Tray Deleted";
    ASSERT_TRUE(TrayPrinter::InstallSecond(printer));
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    StartUpEntry entry(printer);
    Launcher launcher(entry.arguments());
    ASSERT_TRUE(area.WaitForCalls(1, kBound));
    ASSERT_FALSE(TrayPrinter::MonitorKey(printer).empty());

    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, &defaults));
    EXPECT_TRUE(DeletePrinter(handle));
    ClosePrinter(handle);

    EXPECT_TRUE(launcher.EndsCleanly());
    EXPECT_TRUE(area.Icons().empty());
    EXPECT_TRUE(TrayPrinter::RunEntry(printer).empty());
    EXPECT_FALSE(FileThere(entry.file()));
    EXPECT_TRUE(TrayPrinter::MonitorKey(printer).empty());
    EXPECT_GE(standins.Count({"QZTRAYTV FY07TarvinCloseExW [QZ Test Tray Deleted]"}), 1u)
        << "the ordering service is told";
}

TEST_F(TrayLauncher, NotWantedForThePrinterItRemovesItsStartUpEntry) {
    TrayPrinter::Setup setup;
    setup.trayIconEnable = false;
    Prepare(setup);
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    StartUpEntry entry(kPrinter);
    Launcher launcher(entry.arguments());
    EXPECT_TRUE(launcher.EndsCleanly());
    EXPECT_EQ(area.Calls().size(), 0u);
    EXPECT_TRUE(TrayPrinter::RunEntry(kPrinter).empty());
    EXPECT_FALSE(FileThere(entry.file()));
    EXPECT_EQ(TrayPrinter::MonitorValue(kPrinter, L"TrayIconEnable", 99), 0u);
}

TEST_F(TrayLauncher, EndsAtOnceWithoutAPrinterItCanServe) {
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    const struct {
        const char* name;
        std::wstring arguments;
    } cases[] = {
        {"nothing given", L""},
        {"a printer that does not exist", L"/P \"QZ No Such Printer\""},
        {"a port without driver or model", L"/O \"USB001\""},
        {"an argument file that is not there", L"/FU \"Q_Snothere.tmp\""},
        {"a value too long for the record", L"/P \"" + std::wstring(300, L'p') + L"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Launcher launcher(c.arguments);
        EXPECT_TRUE(launcher.EndsCleanly());
    }
    EXPECT_EQ(area.Calls().size(), 0u);
}

TEST(TrayStartUpEntry, RemovedByPrinterNameOrByItsArgumentFile) {
    TrayPrinter::SetRunEntry(L"QZ Entry A", L"C:\\QZ\\QZTRAY64.EXE /FU \"C:\\T\\Q_Sa.tmp\" /EF \"HKCU\"");
    TrayPrinter::SetRunEntry(L"QZ Entry B", L"C:\\QZ\\QZTRAY64.EXE /FU \"C:\\T\\Q_Sb.tmp\" /EF \"HKCU\"");
    CTrayIconApp::DeleteStartupReg(L"QZ Entry A", L"Q_Sb.tmp");
    EXPECT_TRUE(TrayPrinter::RunEntry(L"QZ Entry A").empty());
    EXPECT_FALSE(TrayPrinter::RunEntry(L"QZ Entry B").empty());
    // Without a printer: the entry that names the file.
    CTrayIconApp::DeleteStartupReg(L"", L"Q_Sb.tmp");
    EXPECT_TRUE(TrayPrinter::RunEntry(L"QZ Entry B").empty());
    // An empty file name names no entry.
    TrayPrinter::SetRunEntry(L"QZ Entry C", L"C:\\QZ\\QZTRAY64.EXE");
    CTrayIconApp::DeleteStartupReg(L"", L"");
    EXPECT_FALSE(TrayPrinter::RunEntry(L"QZ Entry C").empty());
    TrayPrinter::RemoveRunEntry(L"QZ Entry C");
}

TEST(TrayStartUpEntry, ItsArgumentFileIsDeletedWhenItIsThePackagesOwn) {
    ArgFile record;
    ASSERT_TRUE(record.WriteFor(L"QZ", L"USB001", L"QZ-100"));
    const std::wstring own = record.GetFilePath().GetString();
    ScratchFolder scratch;
    const std::wstring other = scratch.File(L"Q_Sother.tmp");
    ASSERT_TRUE(WriteFileBytes(other, {'x'}));
    const struct {
        const char* name;
        std::wstring entry;
        std::wstring file;
        bool deleted;
    } cases[] = {
        {"an argument file of the package", L"C:\\QZ\\QZTRAY64.EXE /FU \"" + own + L"\" /EF \"HKCU\"", own, true},
        {"another program's file", L"C:\\QZ\\QZTRAY64.EXE /FU \"" + other + L"\"", other, false},
        {"no switch before the quotes", L"\"" + other + L"\"", other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrayPrinter::SetRunEntry(L"QZ Entry", c.entry);
        CTrayIconApp::DelOldIconRegFile(L"QZ Entry");
        EXPECT_EQ(!FileThere(c.file), c.deleted);
        EXPECT_FALSE(TrayPrinter::RunEntry(L"QZ Entry").empty()) << "the value is the caller's to delete";
    }
    TrayPrinter::RemoveRunEntry(L"QZ Entry");
}

}  // namespace
