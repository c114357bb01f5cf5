// The launcher program as the start-up entry and the icon registration
// start it: one process per printer, the notification area it talks to,
// and the clean-up of its entries when it is not wanted or the printer
// goes.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TraySupport.h"
#include "statuscore/ArgFile.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusValues.h"
#include "tests/common/launcher/LauncherSupport.h"
#include "tests/common/notify/NotificationArea.h"
#include "tray/TrayIconApp.h"

namespace {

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
    }
    ~Launcher() {
        if (m_process.hThread) CloseHandle(m_process.hThread);
        if (!m_process.hProcess) return;
        Crash();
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
    // Its one thread, the window's, held, and let go. Wine's print system
    // holds a mutex of the machine's while in some of its calls (a printer's
    // open among them), and every process that loads it waits for that
    // mutex as it starts: a launcher held in there would keep the next one
    // from starting at all. So it is held only where the mutex is free.
    bool Hold() const {
        if (!m_process.hThread) return false;
        const HandleOwner printSystem(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"__WINE_WINSPOOL_MUTEX__"));
        for (const DWORD start = GetTickCount();;) {
            if (SuspendThread(m_process.hThread) == static_cast<DWORD>(-1)) return false;
            if (!printSystem) return true;
            const DWORD wait = WaitForSingleObject(printSystem.get(), 0);
            if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
                ReleaseMutex(printSystem.get());
                return true;
            }
            ResumeThread(m_process.hThread);
            if (GetTickCount() - start > kBound) return false;
            Sleep(1);
        }
    }
    bool LetGo() const { return m_process.hThread && ResumeThread(m_process.hThread) != static_cast<DWORD>(-1); }
    // Ends it as a crash would, releasing nothing.
    void Crash() const {
        if (!m_process.hProcess || WaitForSingleObject(m_process.hProcess, 0) != WAIT_TIMEOUT) return;
        TerminateProcess(m_process.hProcess, 1);
        WaitForSingleObject(m_process.hProcess, kBound);
    }
    DWORD id() const { return m_process.dwProcessId; }
    // Closes its window as another launcher would.
    void Close() const {
        struct Search {
            DWORD id;
            HWND found;
        } search = {m_process.dwProcessId, nullptr};
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* s = reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                if (owner != s->id || wcscmp(name, kLauncherClassName) != 0) return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) PostMessageW(search.found, WM_CLOSE, 0, 0);
    }

    // Where a launcher that does not end is: each thread's instruction and
    // the return addresses its stack holds, as module and offset.
    std::string Where() const {
        struct Module {
            std::string name;
            ULONG_PTR base, size;
        };
        std::vector<Module> modules;
        const DWORD id = m_process.dwProcessId;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
        if (snapshot != INVALID_HANDLE_VALUE) {
            MODULEENTRY32W entry = {sizeof entry};
            for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
                char name[MAX_PATH] = {};
                WideCharToMultiByte(CP_UTF8, 0, entry.szModule, -1, name, MAX_PATH, nullptr, nullptr);
                modules.push_back({name, reinterpret_cast<ULONG_PTR>(entry.modBaseAddr), entry.modBaseSize});
            }
            CloseHandle(snapshot);
        }
        const auto place = [&](ULONG_PTR address) -> std::string {
            for (const Module& m : modules)
                if (address >= m.base && address - m.base < m.size) {
                    char text[32];
                    snprintf(text, sizeof text, "+0x%llx", static_cast<unsigned long long>(address - m.base));
                    return m.name + text;
                }
            return std::string();
        };
        std::string text = std::to_string(modules.size()) + " modules\n";
        snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return text;
        THREADENTRY32 entry = {sizeof entry};
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != id) continue;
            text += "thread " + std::to_string(entry.th32ThreadID) + ":";
            HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
            if (!thread || SuspendThread(thread) == static_cast<DWORD>(-1)) {
                text += " not readable\n";
                if (thread) CloseHandle(thread);
                continue;
            }
            CONTEXT context = {};
            context.ContextFlags = CONTEXT_CONTROL;
            if (GetThreadContext(thread, &context)) {
#if defined(_WIN64)
                const ULONG_PTR at = context.Rip, stack = context.Rsp;
#else
                const ULONG_PTR at = context.Eip, stack = context.Esp;
#endif
                text += " at " + place(at) + "; stack";
                ULONG_PTR words[512] = {};
                SIZE_T read = 0;
                ReadProcessMemory(m_process.hProcess, reinterpret_cast<void*>(stack), words, sizeof words, &read);
                for (size_t k = 0; k < read / sizeof(ULONG_PTR); ++k) {
                    const std::string where = place(words[k]);
                    if (!where.empty()) text += " " + where;
                }
            }
            ResumeThread(thread);
            CloseHandle(thread);
            text += "\n";
        }
        CloseHandle(snapshot);
        return text;
    }

private:
    PROCESS_INFORMATION m_process = {};
};

// The start-up entry as the icon registration writes it: an argument file
// with the printer's names, named with /FU, and /EF. With an empty printer
// name, the entry of the printer's port alone, named after the port.
// `driver` names the driver in the file too, so that the launcher opens
// the printer no sooner than its start-up.
class StartUpEntry {
public:
    explicit StartUpEntry(const std::wstring& printer, bool driver = false)
        : m_printer(printer.empty() ? TrayPrinter::Port() : printer) {
        ArgFile record;
        if (driver) record.m_szDriverName = TrayPrinter::kDriver;
        EXPECT_TRUE(record.WriteFor(printer.c_str(), TrayPrinter::Port().c_str(), TrayPrinter::kModel));
        m_file = record.GetFilePath().GetString();
        m_arguments = L"/FU \"" + m_file + L"\" /EF \"HKCU\"";
        TrayPrinter::SetRunEntry(m_printer, StartupEntryText(TrayPrinter::LauncherProgram().c_str(), m_file.c_str()).GetString());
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
    void TearDown() override { TrayPrinter::RemoveMonitorKey(kTrayPrinter); }
    void Prepare(const TrayPrinter::Setup& setup) {
        ASSERT_TRUE(TrayPrinter::Install(setup));
        TrayPrinter::SetMonitoring(kTrayPrinter, true);
        TrayPrinter::RemoveMonitorKey(kTrayPrinter);
    }
};

TEST_F(TrayLauncher, OneLauncherPerPrinter) {
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    StartUpEntry entry(kTrayPrinter);
    Launcher first(entry.arguments());
    ASSERT_TRUE(area.WaitForCalls(1, kBound));
    ASSERT_EQ(area.Icons().size(), 1u);
    EXPECT_EQ(area.Icons()[0].tip, kTrayPrinter);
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
        Launcher remover(L"/P \"" + kTrayPrinter + L"\" /R");
        EXPECT_TRUE(remover.EndsCleanly());
    }
    EXPECT_TRUE(first.EndsCleanly());
    EXPECT_EQ(area.Count(NIM_DELETE), 1u);
    EXPECT_TRUE(area.Icons().empty());
    EXPECT_FALSE(TrayPrinter::RunEntry(kTrayPrinter).empty()) << "the printer is there: its entry stays";
}

// The launcher word of the printer's record in the shared printer map, as
// another process reads it: 0 when there is no record.
HANDLE OpenSlotMap(const std::wstring& printer) {
    wchar_t mapName[MAX_PATH] = {};
    if (GetMapFileName(printer.c_str(), mapName) == 0) return nullptr;
    return OpenFileMappingW(FILE_MAP_READ, FALSE, mapName);
}

ULONG_PTR LauncherWord(const std::wstring& printer) {
    const HandleOwner mapping(OpenSlotMap(printer));
    if (!mapping) return 0;
    const auto* records = static_cast<const PrinterSlotRecord*>(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!records) return 0;
    ULONG_PTR word = 0;
    for (int k = 0; k < kSlotRecordCount && records[k].name[0] != kSlotEndMarker; ++k)
        if (records[k].name[0] && _wcsicmp(records[k].name, printer.c_str()) == 0) {
            word = records[k].windows[2];
            break;
        }
    UnmapViewOfFile(records);
    return word;
}

// Waits, looking at the map, until the printer's launcher word holds more
// than nothing; false after the bound.
bool UntilClaimed(const std::wstring& printer) {
    const DWORD start = GetTickCount();
    while (LauncherWord(printer) == 0) {
        if (GetTickCount() - start > 2 * kBound) return false;
        Sleep(10);
    }
    return true;
}

// A second launcher of the printer started while the first has claimed
// its slot and not gone on from there does not run: it tells the first
// to read its icon choice again and ends. The test holds the map's lock,
// so that the first claims only after its wait for it and then waits
// again before it goes on; it is held there while the second starts.
TEST_F(TrayLauncher, ASecondLauncherAtTheFirstsClaimDoesNotRun) {
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    // Where each launcher was, should the second not end.
    LauncherLog log;
    StartUpEntry entry(kTrayPrinter);
    ASSERT_EQ(LauncherWord(kTrayPrinter), 0u);
    CSlotMapLock lock;
    ASSERT_TRUE(lock.Held());
    Launcher first(entry.arguments());
    ASSERT_TRUE(UntilClaimed(kTrayPrinter));
    ASSERT_TRUE(first.Hold());
    lock.Release();
    {
        Launcher second(entry.arguments());
        EXPECT_TRUE(second.EndsCleanly())
            << "one launcher runs; first " << std::hex << first.id() << ", second " << second.id()
            << ", the second still running " << second.Running() << "; their log:\n"
            << log.Text() << "the second:\n" << second.Where() << "the first:\n" << first.Where();
    }
    ASSERT_TRUE(first.LetGo());
    EXPECT_TRUE(area.WaitForCalls(2, kBound));
    EXPECT_EQ(area.Count(NIM_ADD), 1u);
    EXPECT_EQ(area.Count(NIM_MODIFY), 1u) << "the first read its icon choice again";
    EXPECT_TRUE(first.Running());
    first.Close();
    EXPECT_TRUE(first.EndsCleanly());
}

// A launcher that crashed leaves its window's handle in the slot: the
// next launcher of the printer takes the slot over and runs.
TEST_F(TrayLauncher, TheSlotOfALauncherThatCrashedIsTakenOver) {
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    StartUpEntry entry(kTrayPrinter);
    Launcher crashed(entry.arguments());
    ASSERT_TRUE(area.WaitForCalls(1, kBound));
    const ULONG_PTR left = LauncherWord(kTrayPrinter);
    ASSERT_NE(left, 0u);
    // A status window of the printer keeps the map while no launcher runs.
    const HandleOwner map(OpenSlotMap(kTrayPrinter));
    ASSERT_TRUE(map);
    crashed.Crash();
    ASSERT_EQ(LauncherWord(kTrayPrinter), left) << "nothing released";

    Launcher next(entry.arguments());
    ASSERT_TRUE(area.WaitForCalls(2, kBound));
    EXPECT_EQ(area.Count(NIM_ADD), 2u);
    EXPECT_TRUE(next.Running());
    EXPECT_NE(LauncherWord(kTrayPrinter), left);
    next.Close();
    EXPECT_TRUE(next.EndsCleanly());
}

// Only a printer that is gone loses its launcher, start-up entry, argument
// file and monitoring key: its open says "invalid printer name" and the
// printers listed afresh do not hold it. A printer that cannot be opened
// now for any other reason (the spooler restarting, a print server away)
// keeps all of it, its launcher running on through the printer and
// monitoring checks that find it so. The launcher runs as a program, its
// opens failing through the seam. An entry of a port alone, as the icon
// registration writes it, names no driver: its launcher ends before it
// binds the registry broker, and the entry stays.
TEST_F(TrayLauncher, OnlyAPrinterThatIsGoneLosesItsLauncherAndSettings) {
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
    const std::wstring printer = L"QZ Test Tray Checked";
    enum class Road { Deleted, Failing, PortOnly };
    const struct {
        const char* name;
        Road road;
        DWORD error;  // of every open while the checks run
    } cases[] = {
        {"invalid name, no longer listed", Road::Deleted, 0},
        {"invalid name, still listed", Road::Failing, ERROR_INVALID_PRINTER_NAME},
        {"a print server unavailable", Road::Failing, ERROR_BAD_NETPATH},
        {"access denied", Road::Failing, ERROR_ACCESS_DENIED},
        {"the spooler not running", Road::Failing, RPC_S_SERVER_UNAVAILABLE},
        {"a launcher of a port alone", Road::PortOnly, 0},
    };
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    LauncherLog log;
    PrinterOpenFault fault;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool port = c.road == Road::PortOnly;
        const bool removed = c.road == Road::Deleted;
        const std::wstring name = port ? TrayPrinter::Port() : printer;
        ASSERT_TRUE(TrayPrinter::InstallSecond(printer));
        // An earlier run may have left a key of the printer.
        TrayPrinter::RemoveMonitorKey(name, port);
        if (port) {
            // The launcher of a port is enabled in its own key.
            wchar_t key[MAX_PATH] = {};
            CreateTargetPrnKey(L"", name.c_str(), TrayPrinter::kModel, MonitorTargets::Network, key, MAX_PATH);
            TrayPrinter::SetMonitorValue(name, L"TrayIconEnable", 1, true);
        }
        StandinLogCapture standins;
        {
            StartUpEntry entry(port ? L"" : printer);
            Launcher launcher(entry.arguments());
            if (port) {
                EXPECT_TRUE(launcher.EndsCleanly());
                EXPECT_EQ(log.Count(launcher.id(), "CMainFrame::StartUp"), 0u)
                    << ::testing::PrintToString(log.Bodies(launcher.id()));
                EXPECT_FALSE(TrayPrinter::RunEntry(name).empty());
                EXPECT_TRUE(FileThere(entry.file()));
                EXPECT_FALSE(TrayPrinter::MonitorKey(name, port).empty());
            } else {
                ASSERT_TRUE(log.WaitFor(launcher.id(), "MainFrame.StartUp() : Result : 1"))
                    << ::testing::PrintToString(log.Bodies(launcher.id()));
                ASSERT_FALSE(TrayPrinter::MonitorKey(name, port).empty());
                const size_t printerChecks = log.Count(launcher.id(), "CMainFrame::OnTimer : Printer check");
                const size_t monitoringChecks = log.Count(launcher.id(), "CMainFrame::OnTimer : Mask check");
                if (c.road == Road::Deleted) TrayPrinter::Uninstall(printer);
                ASSERT_TRUE(fault.Set(c.error));
                if (removed) {
                    EXPECT_TRUE(launcher.EndsCleanly());
                } else {
                    if (c.error) {
                        const std::string line = "OpenPrinter error : " + std::to_string(c.error);
                        EXPECT_TRUE(log.WaitFor(launcher.id(), line.c_str()));
                    }
                    EXPECT_TRUE(log.WaitFor(launcher.id(), "CMainFrame::OnTimer : Printer check", printerChecks + 2));
                    // Two monitoring checks begun: the first has ended and re-armed.
                    EXPECT_TRUE(log.WaitFor(launcher.id(), "CMainFrame::OnTimer : Mask check", monitoringChecks + 2));
                    EXPECT_TRUE(launcher.Running());
                }
                ASSERT_TRUE(fault.Set(0));
                EXPECT_EQ(TrayPrinter::RunEntry(name).empty(), removed);
                EXPECT_EQ(!FileThere(entry.file()), removed);
                EXPECT_EQ(TrayPrinter::MonitorKey(name, port).empty(), removed);
                EXPECT_EQ(standins.Count({"QZTRAYTV FY07TarvinCloseExW [QZ Test Tray Checked]"}) > 0, removed)
                    << "the ordering service is told of a printer that is gone";
                if (!removed) {
                    // Its end finds the printer and leaves everything.
                    launcher.Close();
                    EXPECT_TRUE(launcher.EndsCleanly());
                    EXPECT_FALSE(TrayPrinter::MonitorKey(name, port).empty());
                    EXPECT_FALSE(TrayPrinter::RunEntry(name).empty());
                }
            }
        }
        EXPECT_TRUE(area.Icons().empty());
        TrayPrinter::RemoveMonitorKey(name, port);
        TrayPrinter::Uninstall(printer);
    }
}

TEST_F(TrayLauncher, NotWantedForThePrinterItRemovesItsStartUpEntry) {
    TrayPrinter::Setup setup;
    setup.trayIconEnable = false;
    Prepare(setup);
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    StartUpEntry entry(kTrayPrinter);
    Launcher launcher(entry.arguments());
    EXPECT_TRUE(launcher.EndsCleanly());
    EXPECT_EQ(area.Calls().size(), 0u);
    EXPECT_TRUE(TrayPrinter::RunEntry(kTrayPrinter).empty());
    EXPECT_FALSE(FileThere(entry.file()));
    EXPECT_EQ(TrayPrinter::MonitorValue(kTrayPrinter, L"TrayIconEnable", 99), 0u);
}

// A printer that cannot be opened at the launcher's start (the spooler
// restarting at logon once the launcher has its names) keeps its start-up
// entry, argument file and TrayIconEnable, and the next start with the
// spooler back shows the icon; only a printer that is gone loses them.
TEST_F(TrayLauncher, APrinterThatCannotBeOpenedAtTheStartKeepsItsEntry) {
    const std::wstring printer = L"QZ Test Tray Checked";
    const struct {
        const char* name;
        DWORD error;  // of every open while the launcher starts
        bool gone;
    } cases[] = {
        {"the spooler not running", RPC_S_SERVER_UNAVAILABLE, false},
        {"invalid name, still listed", ERROR_INVALID_PRINTER_NAME, false},
        {"the printer gone", 0, true},
    };
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    LauncherLog log;
    PrinterOpenFault fault;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TrayPrinter::InstallSecond(printer));
        TrayPrinter::RemoveMonitorKey(printer);
        wchar_t key[MAX_PATH] = {};
        CreateTargetPrnKey(printer.c_str(), TrayPrinter::Port().c_str(), TrayPrinter::kModel, MonitorTargets::Local,
                           key, MAX_PATH);
        TrayPrinter::SetMonitorValue(printer, L"TrayIconEnable", 1);
        {
            StartUpEntry entry(printer, true);
            if (c.gone) TrayPrinter::Uninstall(printer);
            ASSERT_TRUE(fault.Set(c.error));
            {
                Launcher launcher(entry.arguments());
                EXPECT_TRUE(launcher.EndsCleanly());
                const char* result = c.gone ? "MainFrame.StartUp() : Result : -1" : "MainFrame.StartUp() : Result : 0";
                EXPECT_EQ(log.Count(launcher.id(), result), 1u) << ::testing::PrintToString(log.Bodies(launcher.id()));
            }
            ASSERT_TRUE(fault.Set(0));
            EXPECT_EQ(TrayPrinter::RunEntry(printer).empty(), c.gone);
            EXPECT_EQ(!FileThere(entry.file()), c.gone);
            EXPECT_TRUE(area.Icons().empty());
            if (!c.gone) {
                EXPECT_EQ(TrayPrinter::MonitorValue(printer, L"TrayIconEnable", 99), 1u);
                Launcher next(entry.arguments());
                EXPECT_TRUE(log.WaitFor(next.id(), "MainFrame.StartUp() : Result : 1"))
                    << ::testing::PrintToString(log.Bodies(next.id()));
                const std::vector<IconCall> icons = area.Icons();
                EXPECT_EQ(icons.size(), 1u);
                if (!icons.empty()) {
                    EXPECT_EQ(icons[0].tip, printer);
                }
                next.Close();
                EXPECT_TRUE(next.EndsCleanly());
            }
        }
        TrayPrinter::RemoveMonitorKey(printer);
        TrayPrinter::Uninstall(printer);
    }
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
    CTrayIconApp::DeleteStartupReg(L"QZ Entry A", L"C:\\T\\Q_Sb.tmp");
    EXPECT_TRUE(TrayPrinter::RunEntry(L"QZ Entry A").empty());
    EXPECT_FALSE(TrayPrinter::RunEntry(L"QZ Entry B").empty());
    TrayPrinter::RemoveRunEntry(L"QZ Entry B");

    // Without a printer: the entry whose own argument file is the file,
    // whatever other values come before it.
    const std::wstring file = L"C:\\T\\Q_Sc.tmp";
    const struct {
        const char* name;
        std::wstring text;
        bool deleted;
    } cases[] = {
        {"its file, the program quoted", L"\"C:\\Q Z\\QZTRAY64.EXE\" /FU \"" + file + L"\" /EF \"HKCU\"", true},
        {"its file in another case", L"C:\\QZ\\QZTRAY64.EXE /FU \"C:\\t\\q_sc.TMP\"", true},
        {"the name inside a longer file", L"C:\\QZ\\QZTRAY64.EXE /FU \"" + file + L".old\"", false},
        {"the name elsewhere in the text", L"C:\\QZ\\OTHER.EXE \"" + file + L"\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Values before it: a text longer than 255 characters, an empty
        // one and a number.
        TrayPrinter::SetRunEntry(L"QZ Entry 1", L"C:\\" + std::wstring(300, L'x') + L".EXE");
        TrayPrinter::SetRunEntry(L"QZ Entry 2", L"");
        {
            RegKeyWrapper run(HKEY_CURRENT_USER, kRunKey, FALSE, KEY_ALL_ACCESS);
            run.SetDword(L"QZ Entry 3", 7);
        }
        TrayPrinter::SetRunEntry(L"QZ Entry C", c.text);
        CTrayIconApp::DeleteStartupReg(L"", file.c_str());
        EXPECT_EQ(TrayPrinter::RunEntry(L"QZ Entry C").empty(), c.deleted);
        EXPECT_FALSE(TrayPrinter::RunEntry(L"QZ Entry 1").empty());
    }
    // An empty file name names no entry.
    CTrayIconApp::DeleteStartupReg(L"", L"");
    EXPECT_FALSE(TrayPrinter::RunEntry(L"QZ Entry 1").empty());
    for (const wchar_t* name : {L"QZ Entry 1", L"QZ Entry 2", L"QZ Entry 3", L"QZ Entry C"})
        TrayPrinter::RemoveRunEntry(name);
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
