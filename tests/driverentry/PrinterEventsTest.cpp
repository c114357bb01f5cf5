// DrvPrinterEvent of the built driver library as the spooler calls it: the
// printer data of the driver data file, the installer, the stamp and setup
// programs and the default-printer request at initialisation and
// connection, the request re-armed at deletion and the sharing program at
// a change of sharing. Each family runs on printers of its own.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <tlhelp32.h>
#include <shlobj.h>
#include <winddiui.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EventSupport.h"
#include "base/ProgramTrust.h"
#include "driverentry/PrinterInterface.h"
#include "tests/common/AccessLists.h"
#include "tests/common/SettingsSupport.h"

namespace {

constexpr wchar_t kDataSection[] = L"PrinterDriverData";

BOOL Send(const std::wstring& printer, int event, LPARAM lParam = 0) {
    std::wstring name = printer;
    return Events().printerEvent(name.data(), event, 0, lParam);
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

std::wstring PrinterData(const std::wstring& printer, const wchar_t* name, DWORD* type = nullptr) {
    wchar_t value[512] = {};
    DWORD needed = 0, kind = 0;
    if (GetPrinterDataW(HandleOf(printer), const_cast<wchar_t*>(name), &kind, reinterpret_cast<BYTE*>(value),
                        sizeof value - 2, &needed) != ERROR_SUCCESS)
        return L"(none)";
    if (type != nullptr) *type = kind;
    return value;
}

std::wstring DefaultPrinter() {
    wchar_t name[MAX_PATH] = {};
    DWORD count = MAX_PATH;
    return GetDefaultPrinterW(name, &count) ? name : L"";
}

// The pending default-printer request: the PreInstall file of the model's
// shared folder, which the model's setup writes.
class PendingRequest {
public:
    explicit PendingRequest(const std::wstring& printer)
        : m_data(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr)) {
        wchar_t common[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
        const std::wstring folder = std::wstring(common) + L"\\VEXOR\\" + DriverOf(printer);
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        m_file = folder + L"\\PreInstall.DAT";
    }
    ~PendingRequest() { DeleteFileW(m_file.c_str()); }
    bool Set(int value) {
        return WritePrivateProfileStringW(L"PreInstall", L"DefaultPrinter", std::to_wstring(value).c_str(),
                                          m_file.c_str()) != FALSE;
    }
    int Get() {
        int value = -1;
        return m_data && m_data->Reg().GetPreInstallDefaultPrinter(&value) == 0 ? value : -1;
    }
    const std::wstring& File() const { return m_file; }

private:
    static std::wstring DriverOf(const std::wstring& printer) {
        std::vector<BYTE> info = DriverInfo3(HandleOf(printer));
        return info.empty() ? L"" : reinterpret_cast<const DRIVER_INFO_3W*>(info.data())->pName;
    }
    std::unique_ptr<CData> m_data;
    std::wstring m_file;
};

// ------------------------------------------------------------ initialisation

TEST(PrinterEvents, InitializeCopiesPrinterDataAndStartsTheProgramsOfTheDataFile) {
    const std::wstring printer =
        EventPrinter(L"Printer Init", {SectionKey(kDataSection, L"QzAlpha", L"first=value"),
                                       SectionKey(kDataSection, L"QzBeta", L""),
                                       SectionKey(kDataSection, L"QzGamma", L"C:\\some path\\x")});
    const std::wstring folder = DriverFolderOf(HandleOf(printer));
    wchar_t dataFile[MAX_PATH];
    ASSERT_TRUE(QueryDriverDataFile(HandleOf(printer), dataFile));
    PendingRequest request(printer);
    ASSERT_TRUE(request.Set(1));
    const std::wstring previousDefault = DefaultPrinter();

    StandinLogCapture log;
    RecorderStart stamp(L"QZSTMP01"), setup(L"QZSETP01");
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_INITIALIZE));
    ASSERT_TRUE(stamp.Wait());
    ASSERT_TRUE(setup.Wait());

    // Every line of the section, in its own type.
    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } data[] = {{L"VXModelFamily", L"QZ-100"}, {L"QzAlpha", L"first=value"}, {L"QzBeta", L""},
                {L"QzGamma", L"C:\\some path\\x"}};
    for (const auto& d : data) {
        DWORD type = 0;
        EXPECT_EQ(PrinterData(printer, d.name, &type), d.value) << Utf8(d.name);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << Utf8(d.name);
    }
    EXPECT_EQ(StartedLines(log, "QZSTMP01"),
              std::vector<std::string>{Utf8(L"\"" + folder + L"QZSTMP01.EXE\" " + SystemFolder())});
    EXPECT_EQ(StartedLines(log, "QZSETP01"),
              std::vector<std::string>{Utf8(L"\"" + folder + L"QZSETP01.EXE\" \"" + printer + L"\" /s")});
    // The installer library of the data file's mode gets the setup data.
    const std::string install = "QZSAIN PrInstallOrvelEx setup=" + Utf8(folder) + "QZSADAT.INI printer=" + Utf8(printer);
    EXPECT_EQ(log.Count({install.c_str()}), 1u);
    EXPECT_EQ(DefaultPrinter(), printer);
    EXPECT_EQ(request.Get(), 0) << "the request is used up";
    SetDefaultPrinterW(previousDefault.empty() ? nullptr : previousDefault.c_str());
}

// Whether a program of that file name runs now or has logged its start: a
// start made before this is asked is one or the other, as the recorder
// logs its start before it ends.
bool StartedOrRunning(const StandinLogCapture& log, const wchar_t* exe, const char* program) {
    bool running = false;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
            running = lstrcmpiW(entry.szExeFile, exe) == 0;
        CloseHandle(snapshot);
    }
    return running || !StartedLines(log, program).empty();
}

// An installer of the library mode that cannot install (a file that is no
// library, or a library without the entry) leaves the install to the
// status tool: its install command is started from the driver's folder
// with the tool's argument, and no installer entry is called. A tool that
// answers none starts nothing.
TEST(PrinterEvents, InitializeWithoutAnInstallerLibraryStartsTheToolsInstallCommand) {
    const struct {
        const char* name;
        const wchar_t* printer;
        const wchar_t* mode;
        const wchar_t* installer;
    } cases[] = {
        {"mode empty, a file that is no library", L"Init Tool Not A Library", L"", L"QZSADAT.INI"},
        {"mode 3, a library without the entry", L"Init Tool No Entry", L"3", L"QZTOOL64.DLL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring printer = EventPrinter(
            c.printer,
            {SectionKey(kFileSection, L"VQAPIX", c.mode), SectionKey(kFileSection, L"SAInstI", c.installer),
             SectionKey(kFileSection, L"ExeNameI", nullptr)});
        const std::wstring folder = DriverFolderOf(HandleOf(printer));
        ToolLibraryAnswer tool;
        tool.Programs().Text(L"InstallProgram", L"QZPREP01.EXE");
        {
            StandinLogCapture log;
            tool.Report(0, 2);
            EXPECT_TRUE(Send(printer, PRINTER_EVENT_INITIALIZE));
            EXPECT_GT(log.Count({"VSM_GetInfoW", "-> 0"}), 0u) << "the tool was asked";
            EXPECT_FALSE(StartedOrRunning(log, L"QZPREP01.EXE", "QZPREP01")) << "a tool answering none";
        }
        StandinLogCapture log;
        tool.Report(1, 2);
        RecorderStart install(L"QZPREP01");
        EXPECT_TRUE(Send(printer, PRINTER_EVENT_INITIALIZE));
        ASSERT_TRUE(install.Wait());
        EXPECT_EQ(StartedLines(log, "QZPREP01"),
                  std::vector<std::string>{Utf8(L"\"" + folder + L"QZPREP01.EXE\" /I:\"ARGUMENT\"")});
        EXPECT_EQ(log.Count({"PrInstallOrvel"}), 0u) << "no installer entry called";
    }
}

// The temporary and file folders the model key names are forgotten at
// initialisation, in both views (the shared data folder may be named again
// afterwards, as the event's later steps find it); the printer key's
// values of those names are not the model's and stay.
TEST(PrinterEvents, InitializeForgetsTheModelsFolderValues) {
    const std::wstring printer = EventPrinter(L"Printer Folder Values");
    const wchar_t stale[] = L"C:\\QZ stale";
    const wchar_t* names[] = {L"TempFilePath", L"VXFilesPath"};
    for (const wchar_t* name : names) {
        SetModelValue(printer, name, REG_SZ, stale, sizeof stale);
        SetPrinterValue(printer, name, REG_SZ, stale, sizeof stale);
    }
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_INITIALIZE));
    auto value = [](const std::wstring& key, const wchar_t* name, DWORD view) {
        wchar_t text[MAX_PATH] = {};
        DWORD size = sizeof text;
        return RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ | view, nullptr, text, &size) ==
                       ERROR_SUCCESS
                   ? std::wstring(text)
                   : std::wstring(L"(none)");
    };
    for (const wchar_t* name : names)
        for (DWORD view : {RRF_SUBKEY_WOW6464KEY, RRF_SUBKEY_WOW6432KEY}) {
            SCOPED_TRACE(testing::Message() << Utf8(name) << (view == RRF_SUBKEY_WOW6432KEY ? ", 32-bit view" : ""));
            EXPECT_NE(value(ModelKeyOf(printer), name, view), stale);
            EXPECT_EQ(value(PrinterKeyOf(printer), name, view), stale);
        }
    EXPECT_EQ(value(ModelKeyOf(printer), L"TempFilePath", RRF_SUBKEY_WOW6464KEY), L"(none)");
    for (const wchar_t* name : names) DeletePrinterValue(printer, name);
}

TEST(PrinterEvents, InitializeWithoutARequestKeepsTheDefaultPrinter) {
    const std::wstring printer = EventPrinter(L"Printer No Request");
    PendingRequest request(printer);
    ASSERT_TRUE(request.Set(0));
    SetDefaultPrinterW(DemoPrinter());
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_INITIALIZE));
    EXPECT_EQ(DefaultPrinter(), DemoPrinter());
    EXPECT_EQ(request.Get(), 0);
}

TEST(PrinterEvents, DeleteRearmsTheRequest) {
    const std::wstring printer = EventPrinter(L"Printer Delete");
    PendingRequest request(printer);
    ASSERT_TRUE(request.Set(0));
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_DELETE));
    EXPECT_EQ(request.Get(), 1);
    // A request already pending is left alone.
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_DELETE));
    EXPECT_EQ(request.Get(), 1);
}

// The model's folder is one every user may change and the events run as
// the system: a request file that is a second name of another file is
// read, but nothing is written into that other file.
TEST(PrinterEvents, DeleteWritesNothingIntoAFileTheRequestIsASecondNameOf) {
    const std::wstring printer = EventPrinter(L"Printer Delete Linked");
    PendingRequest request(printer);
    const std::wstring other = request.File() + L".other";
    const std::string content = "[PreInstall]\r\nDefaultPrinter=0\r\n";
    ASSERT_TRUE(WriteFileBytes(other, std::vector<BYTE>(content.begin(), content.end())));
    ASSERT_TRUE(CreateHardLinkW(request.File().c_str(), other.c_str(), nullptr));
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_DELETE));
    const std::vector<BYTE> after = ReadFileBytes(other);
    EXPECT_EQ(std::string(after.begin(), after.end()), content);
    DeleteFileW(other.c_str());
}

// The installer as a program: at connection the printer-level switches.
TEST(PrinterEvents, ConnectionRunsTheInstallerProgramAndTheStampProgram) {
    const std::wstring printer = EventPrinter(
        L"Printer Connection", {SectionKey(kFileSection, L"VQAPIX", L"4"),
                                SectionKey(kFileSection, L"SAInstI", L"QZSAINST.EXE"),
                                SectionKey(kFileSection, L"ExeNameI", L"Setup:QZSETP01.EXE,Stamp:QZSTMP01.EXE")});
    const std::wstring folder = DriverFolderOf(HandleOf(printer));
    StandinLogCapture log;
    RecorderStart installer(L"QZSAINST"), stamp(L"QZSTMP01");
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_ADD_CONNECTION));
    ASSERT_TRUE(installer.Wait());
    ASSERT_TRUE(stamp.Wait());
    EXPECT_EQ(StartedLines(log, "QZSAINST"),
              std::vector<std::string>{Utf8(L"\"" + folder + L"QZSAINST.EXE\" /IU:\"" + folder + L"QZSADAT.INI\" /P:\"" +
                                            printer + L"\"")});
    EXPECT_EQ(StartedLines(log, "QZSTMP01"),
              std::vector<std::string>{Utf8(L"\"" + folder + L"QZSTMP01.EXE\" " + SystemFolder())});
    EXPECT_TRUE(StartedLines(log, "QZSETP01").empty()) << "a connection starts no setup program";
}

// Data files that lack what the events read: the events answer TRUE and
// start nothing.
// Dialogs that this thread opens while it lives: counted and closed at
// once, so that a box nobody answers cannot hold the test.
class BoxCatcher {
public:
    BoxCatcher() {
        s_count = 0;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, &BoxCatcher::Look, nullptr, GetCurrentThreadId());
    }
    ~BoxCatcher() {
        if (m_hook != nullptr) UnhookWindowsHookEx(m_hook);
    }
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;
    bool Hooked() const { return m_hook != nullptr; }
    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK Look(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_INITDIALOG) {
            ++s_count;
            PostMessageW(message->hwnd, WM_COMMAND, IDOK, 0);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static int s_count;
    HHOOK m_hook = nullptr;
};
int BoxCatcher::s_count = 0;

// A printer-data section larger than the read takes copies nothing and
// shows nothing: the spooler's thread has nobody to answer a box.
TEST(PrinterEvents, AnOversizedPrinterDataSectionShowsNoBox) {
    const std::wstring huge(33000, L'v');
    const std::wstring printer = EventPrinter(
        L"Printer Oversized", {SectionKey(kDataSection, L"QzSmall", L"small"), SectionKey(kDataSection, L"QzHuge", huge.c_str())});
    BoxCatcher boxes;
    ASSERT_TRUE(boxes.Hooked());
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_INITIALIZE));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_EQ(PrinterData(printer, L"QzSmall"), L"(none)") << "nothing of the section is copied";
}

// A printer whose name holds quotation marks, of a driver of its own (its
// data file cannot be named after it).
std::wstring QuotedPrinter() {
    PrinterSetup setup;
    setup.printerName = L"QZ Test \"Quoted\" Printer";
    setup.driverName = L"QZ Test Quoted";
    setup.dataFileName = L"QZT_Quoted.VIF";
    InstallReport report;
    EXPECT_TRUE(InstallPrinter(setup, report)) << std::string(report.error.begin(), report.error.end());
    return setup.printerName;
}

// A printer name with a quotation mark would end its quoted text on the
// installer's or the setup program's command line early and hand the
// program switches of the name's own: neither starts for it, while both
// start for a plain name.
TEST(PrinterEvents, QuotedPrinterNamesStartNoInstallerOrSetupProgram) {
    const std::wstring quoted = QuotedPrinter();
    const std::wstring plain = EventPrinter(L"Init Plain Printer");
    const std::wstring folder = DriverFolderOf(HandleOf(plain));
    const std::wstring installer = folder + L"QZSAINST.EXE", setupData = folder + L"QZSADAT.INI";
    const wchar_t* const exeNames = L"Stamp:QZSTMP01.EXE,Setup:QZSETP01.EXE";
    StandinLogCapture log;
    EXPECT_FALSE(RunPrinterInstaller(installer.c_str(), setupData.c_str(), quoted.c_str()));
    EXPECT_FALSE(RunSetupProgram(HandleOf(quoted), exeNames));
    RecorderStart install(L"QZSAINST"), setup(L"QZSETP01");
    EXPECT_TRUE(RunPrinterInstaller(installer.c_str(), setupData.c_str(), plain.c_str()));
    EXPECT_TRUE(RunSetupProgram(HandleOf(plain), exeNames));
    ASSERT_TRUE(install.Wait());
    ASSERT_TRUE(setup.Wait());
    EXPECT_EQ(StartedLines(log, "QZSAINST").size(), 1u);
    EXPECT_EQ(StartedLines(log, "QZSETP01"), std::vector<std::string>{Utf8(L"\"" + folder + L"QZSETP01.EXE\" \"" + plain + L"\" /s")});
}

TEST(PrinterEvents, DataFilesWithoutWhatTheEventsRead) {
    const std::wstring printer = EventPrinter(
        L"Printer Bare", {SectionKey(kFileSection, L"ExeNameI", nullptr), SectionKey(kFileSection, L"SAInstI", nullptr),
                          SectionKey(kDataSection, L"VXModelFamily", nullptr)});
    StandinLogCapture log;
    for (int event : {PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE})
        EXPECT_TRUE(Send(printer, event)) << event;
    EXPECT_EQ(log.Count({"started"}), 0u);
    EXPECT_EQ(log.Count({"QZSAIN"}), 0u);
    EXPECT_EQ(PrinterData(printer, L"VXModelFamily"), L"(none)");
}

TEST(PrinterEvents, UnknownPrintersAndEvents) {
    StandinLogCapture log;
    const std::wstring longName(300, L'Q');
    for (int event : {PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_DELETE,
                      PRINTER_EVENT_ATTRIBUTES_CHANGED}) {
        EXPECT_TRUE(Send(L"QZ No Such Printer", event));
        EXPECT_TRUE(Send(longName, event));
    }
    EXPECT_TRUE(Events().printerEvent(nullptr, PRINTER_EVENT_INITIALIZE, 0, 0));
    for (int event : {PRINTER_EVENT_DELETE_CONNECTION, PRINTER_EVENT_CACHE_REFRESH, PRINTER_EVENT_CACHE_DELETE, 0, 42})
        EXPECT_TRUE(Send(DemoPrinter(), event)) << event;
    EXPECT_EQ(log.Count({"started"}), 0u);
}

// ------------------------------------------------------------ programs by name

struct ExeCase {
    const char* name;
    const wchar_t* value;
    const wchar_t* stamp;  // null: none found
    const wchar_t* setup;
};

TEST(PrinterEvents, ProgramNamesOfTheExeNameValue) {
    const std::wstring longName(MAX_PATH - 1, L'L');
    const std::wstring tooLong(MAX_PATH, L'L');
    const std::wstring withLong = L"Stamp:" + longName;
    const std::wstring withTooLong = L"Stamp:" + tooLong + L",Setup:S.EXE";
    const ExeCase cases[] = {
        {"Both", L"Stamp:A.EXE,Setup:B.EXE", L"A.EXE", L"B.EXE"},
        {"ReverseOrder", L"Setup:B.EXE,Stamp:A.EXE", L"A.EXE", L"B.EXE"},
        {"StampOnly", L"Stamp:A.EXE", L"A.EXE", nullptr},
        {"NoEntries", L"QZSICN01.EXE", nullptr, nullptr},
        {"EmptyEntry", L"Stamp:,Setup:B.EXE", nullptr, L"B.EXE"},
        {"RepeatedEntryTakesTheFirst", L"Stamp:A.EXE,Stamp:C.EXE", L"A.EXE", nullptr},
        {"BlanksBelongToTheName", L"Stamp:A B.EXE ,Setup: B.EXE", L"A B.EXE ", L" B.EXE"},
        {"CaseMatters", L"stamp:A.EXE,SETUP:B.EXE", nullptr, nullptr},
        {"LongestName", withLong.c_str(), longName.c_str(), nullptr},
        {"NameTooLong", withTooLong.c_str(), nullptr, L"S.EXE"},
        {"Empty", L"", nullptr, nullptr},
    };
    for (const ExeCase& c : cases) {
        wchar_t name[MAX_PATH];
        EXPECT_EQ(FindExeEntry(c.value, L"Stamp:", name), c.stamp != nullptr) << c.name;
        if (c.stamp != nullptr) {
            EXPECT_EQ(std::wstring(name), c.stamp) << c.name;
        }
        EXPECT_EQ(FindExeEntry(c.value, L"Setup:", name), c.setup != nullptr) << c.name;
        if (c.setup != nullptr) {
            EXPECT_EQ(std::wstring(name), c.setup) << c.name;
        }
    }
    wchar_t name[MAX_PATH];
    EXPECT_FALSE(FindExeEntry(nullptr, L"Stamp:", name));
}

TEST(PrinterEvents, SectionLinesBecomeNameValuePairs) {
    const wchar_t section[] = L"A=1\0B==2\0noequals\0=x\0C=\0D=a=b\0";
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    ForEachSectionPair(section, std::size(section) - 1,
                       [&](const wchar_t* name, const wchar_t* value) { pairs.emplace_back(name, value); });
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"A", L"1"}, {L"B", L"=2"}, {L"C", L""}, {L"D", L"a=b"}};
    EXPECT_EQ(pairs, expected);
    // Names and values are cut to 260 characters.
    const std::wstring longLine = std::wstring(300, L'n') + L"=" + std::wstring(300, L'v');
    std::vector<wchar_t> text(longLine.begin(), longLine.end());
    text.push_back(0);
    pairs.clear();
    ForEachSectionPair(text.data(), text.size(),
                       [&](const wchar_t* name, const wchar_t* value) { pairs.emplace_back(name, value); });
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first.size(), 260u);
    EXPECT_EQ(pairs[0].second.size(), 260u);
}

// Random and mutated exe-name values, section texts and port lists: no
// read past the given length, every answer within its buffer.
TEST(PrinterEvents, ParsersOfOutsideTextsFuzz) {
    std::mt19937 random(24);
    const std::wstring seeds[] = {L"Stamp:A.EXE,Setup:B.EXE", L"A=1\0B=2\0", L"USB001,WSD-12,LPT1:"};
    const wchar_t alphabet[] = L"StampSetup:,=WSD-.\0 xAB";
    for (int round = 0; round < 20000; ++round) {
        std::wstring text = seeds[round % 3];
        const int edits = static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
            const wchar_t c = round % 5 == 0 ? static_cast<wchar_t>(random() % 0x10000)
                                             : alphabet[random() % (std::size(alphabet) - 1)];
            if (random() % 3 == 0 && !text.empty() && at < text.size())
                text.erase(at, 1);
            else
                text.insert(at, 1, c);
        }
        // Exactly the text's characters, against a no-access page.
        GuardedBuffer guarded(text.size() * sizeof(wchar_t));
        auto* chars = reinterpret_cast<wchar_t*>(guarded.data());
        std::memcpy(chars, text.data(), text.size() * sizeof(wchar_t));
        HasWsdPort(chars, text.size());
        size_t pairs = 0;
        ForEachSectionPair(chars, text.size(), [&](const wchar_t* name, const wchar_t* value) {
            EXPECT_LE(wcslen(name), 260u);
            EXPECT_LE(wcslen(value), 260u);
            ++pairs;
        });
        EXPECT_LE(pairs, text.size());
        std::wstring terminated = text + L'\0';
        wchar_t name[MAX_PATH];
        if (FindExeEntry(terminated.c_str(), L"Stamp:", name)) {
            EXPECT_LT(wcslen(name), static_cast<size_t>(MAX_PATH));
        }
    }
}

// ------------------------------------------------------------ sharing

std::wstring SharingFolder() {
    wchar_t common[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
    return std::wstring(common) + L"\\VEXOR\\QZAUXPROG\\";
}

// Places the sharing program as setup does: a new file, with the folder's
// list. A program an earlier test started may still be ending and hold its
// file: that is waited for.
bool PlaceSharingProgram(const std::wstring& printer) {
    const std::wstring source = DriverFolderOf(HandleOf(printer)) + L"VQPPRG64.EXE";
    const std::wstring placed = SharingFolder() + L"VQPPRG64.EXE";
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
        if (!DeleteFileW(placed.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) continue;
        if (CopyFileW(source.c_str(), placed.c_str(), TRUE)) return true;
    }
    return false;
}

class Sharing : public testing::Test {
protected:
    void SetUp() override {
        printer = EventPrinter(L"Printer Sharing");
        ASSERT_TRUE(PrepareTrustedProgramFolder(SharingFolder().c_str()));
        ASSERT_TRUE(IsTrustedProgramFolder(SharingFolder().c_str()));
        ASSERT_TRUE(PlaceSharingProgram(printer));
    }
    BOOL Change(DWORD before, DWORD after) {
        PrinterEventAttributesInfo info = {sizeof info, before, after};
        return Send(printer, PRINTER_EVENT_ATTRIBUTES_CHANGED, reinterpret_cast<LPARAM>(&info));
    }
    std::wstring printer;
};

TEST_F(Sharing, ChangesOfTheSharedBitStartTheProgram) {
    const struct {
        DWORD before, after;
        const wchar_t* change;  // null: nothing started
    } cases[] = {{0, PRINTER_ATTRIBUTE_SHARED, L"/IS"},
                 {PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_LOCAL, L"/IR"},
                 {PRINTER_ATTRIBUTE_SHARED, PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_QUEUED, nullptr},
                 {PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_QUEUED, nullptr}};
    for (const auto& c : cases) {
        StandinLogCapture log;
        RecorderStart program(L"VQPPRG64");
        EXPECT_TRUE(Change(c.before, c.after));
        if (c.change == nullptr) {
            EXPECT_TRUE(StartedLines(log, "VQPPRG64").empty());
            continue;
        }
        ASSERT_TRUE(program.Wait());
        EXPECT_EQ(StartedLines(log, "VQPPRG64"),
                  std::vector<std::string>{Utf8(L"\"" + SharingFolder() + L"VQPPRG64.EXE\" " + c.change + L" /PN:\"" +
                                                printer + L"\"")});
    }
}

// A program file that ordinary users may change is not started from the
// trusted folder: its own list counts, not only the folder's.
TEST_F(Sharing, AProgramFileOthersMayChangeIsNotStarted) {
    const std::wstring program = SharingFolder() + L"VQPPRG64.EXE";
    ASSERT_TRUE(SetList(program, L"D:P(A;;FA;;;WD)"));
    EXPECT_FALSE(IsTrustedProgramFile(program.c_str()));
    EXPECT_TRUE(IsTrustedProgramFolder(SharingFolder().c_str())) << "the folder itself is as it was";
    StandinLogCapture log;
    EXPECT_TRUE(Change(0, PRINTER_ATTRIBUTE_SHARED));
    EXPECT_TRUE(StartedLines(log, "VQPPRG64").empty());
    // Setup's copy again, with the folder's list.
    ASSERT_TRUE(PlaceSharingProgram(printer));
    EXPECT_TRUE(IsTrustedProgramFile(program.c_str()));
    EXPECT_FALSE(IsTrustedProgramFile((SharingFolder() + L"MISSING.EXE").c_str()));
}

// A printer name with a quotation mark would end the quoted name on the
// program's command line early: the program is not started for it.
TEST(SharingName, APrinterNameWithAQuotationMarkStartsNothing) {
    const std::wstring printer = QuotedPrinter();
    ASSERT_TRUE(PrepareTrustedProgramFolder(SharingFolder().c_str()));
    ASSERT_TRUE(PlaceSharingProgram(printer));
    std::unique_ptr<CData> settings(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(NotifySharingChange(settings.get(), true), 0);
    EXPECT_EQ(NotifySharingChange(settings.get(), false), 0);
    PrinterEventAttributesInfo info = {sizeof info, 0, PRINTER_ATTRIBUTE_SHARED};
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_ATTRIBUTES_CHANGED, reinterpret_cast<LPARAM>(&info)));
}

TEST_F(Sharing, AnAttributeRecordTooShortIsIgnored) {
    StandinLogCapture log;
    PrinterEventAttributesInfo info = {sizeof info - 1, 0, PRINTER_ATTRIBUTE_SHARED};
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_ATTRIBUTES_CHANGED, reinterpret_cast<LPARAM>(&info)));
    EXPECT_TRUE(Send(printer, PRINTER_EVENT_ATTRIBUTES_CHANGED, 0));
    EXPECT_TRUE(StartedLines(log, "VQPPRG64").empty());
}

// Under Wine the list is kept but not enforced: what is checked is the
// list written and read back, and the decision on lists.
TEST(SharingFolder, MadeSoThatOrdinaryUsersReadAndRunButCannotChange) {
    ScratchFolder scratch;
    const std::wstring made = scratch.File(L"made\\");
    ASSERT_TRUE(PrepareTrustedProgramFolder(made.c_str()));
    EXPECT_TRUE(IsTrustedProgramFolder(made.c_str()));

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(made.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                    nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    bool usersRun = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        LPWSTR sid = nullptr;
        ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &sid);
        const std::wstring who = sid != nullptr ? sid : L"";
        LocalFree(sid);
        if (who == L"S-1-1-0" || who == L"S-1-5-32-545" || who == L"S-1-5-11") {
            EXPECT_EQ(allowed->Mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                       WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL),
                      0u)
                << Utf8(who);
            usersRun = usersRun || (allowed->Mask & 0x1200a9) == 0x1200a9;
        }
    }
    EXPECT_TRUE(usersRun) << "ordinary users read and run the program";
    LocalFree(descriptor);

    // A folder everyone may change, written and read back.
    const std::wstring open = scratch.File(L"open");
    ASSERT_TRUE(CreateDirectoryW(open.c_str(), nullptr));
    ASSERT_TRUE(SetList(open, L"D:P(A;OICI;FA;;;WD)"));
    EXPECT_FALSE(IsTrustedProgramFolder(open.c_str()));
    // A list that cannot be read is not trusted: the program is skipped.
    EXPECT_FALSE(IsTrustedProgramFolder(scratch.File(L"missing").c_str()));
    EXPECT_FALSE(IsTrustedProgramFolder(nullptr));
}

TEST(SharingFolder, OnlyListsOrdinaryUsersCannotChangeAreTrusted) {
    const struct {
        const char* name;
        const wchar_t* sddl;
        bool trusted;
    } cases[] = {{"AdministratorsAndSystem", L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", true},
                 {"UsersMayWrite", L"D:P(A;OICI;FA;;;BA)(A;OICI;0x1201bf;;;BU)", false},
                 {"EveryoneFullControl", L"D:P(A;OICI;FA;;;WD)", false},
                 {"UsersMayDeleteChildren", L"D:P(A;OICI;FA;;;SY)(A;OICI;0x1200e9;;;BU)", false},
                 {"UsersMayChangeTheList", L"D:P(A;OICI;FA;;;SY)(A;OICI;0x401200a9;;;AU)", false},
                 {"UsersGenericWrite", L"D:P(A;OICI;GW;;;BU)", false},
                 {"UsersDeniedWrite", L"D:P(A;OICI;FA;;;BA)(D;OICI;FW;;;BU)(A;OICI;FR;;;BU)", true},
                 // An entry for what the folder holds only: a program copied
                 // there would give users full control of it.
                 {"UsersInheritFullControl", L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;FA;;;BU)", false},
                 {"EmptyList", L"D:P", true}};
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        PACL list = nullptr;
        BOOL present = FALSE, defaulted = FALSE;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &sd, nullptr))
            << c.name;
        ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &list, &defaulted));
        EXPECT_EQ(IsTrustedProgramAcl(list), c.trusted) << c.name;
        LocalFree(sd);
    }
    EXPECT_FALSE(IsTrustedProgramAcl(nullptr)) << "no list lets everyone in";
}

// One entry of a list made by hand: the platform's text form does not take
// object and callback entries here.
struct RawAce {
    BYTE type;
    ACCESS_MASK mask;
    const wchar_t* sid;
    DWORD objectFlags;  // object entries: which GUIDs follow the flags
};

// A list of the entries, in a buffer the caller keeps.
PACL RawList(std::vector<BYTE>& buffer, const std::vector<RawAce>& entries) {
    buffer.assign(4096, 0);
    auto* acl = reinterpret_cast<PACL>(buffer.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION_DS)) return nullptr;
    for (const RawAce& entry : entries) {
        PSID sid = nullptr;
        if (!ConvertStringSidToSidW(entry.sid, &sid)) return nullptr;
        const bool object = entry.type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || entry.type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
                            entry.type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE;
        std::vector<BYTE> ace(sizeof(ACE_HEADER) + sizeof(ACCESS_MASK));
        if (object) {
            const DWORD flags = entry.objectFlags;
            ace.insert(ace.end(), reinterpret_cast<const BYTE*>(&flags), reinterpret_cast<const BYTE*>(&flags) + 4);
            const GUID guid = {0xbf967aba, 0x0de6, 0x11d0, {0xa2, 0x85, 0x00, 0xaa, 0x00, 0x30, 0x49, 0xe2}};
            for (DWORD bit : {DWORD{ACE_OBJECT_TYPE_PRESENT}, DWORD{ACE_INHERITED_OBJECT_TYPE_PRESENT}})
                if (flags & bit)
                    ace.insert(ace.end(), reinterpret_cast<const BYTE*>(&guid),
                               reinterpret_cast<const BYTE*>(&guid) + sizeof guid);
        }
        ace.insert(ace.end(), static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
        LocalFree(sid);
        // Callback entries carry application data after the SID.
        if (entry.type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE || entry.type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE)
            ace.insert(ace.end(), {'a', 'r', 't', 'x', 0, 0, 0, 0});
        auto* header = reinterpret_cast<ACE_HEADER*>(ace.data());
        header->AceType = entry.type;
        header->AceFlags = 0;
        header->AceSize = static_cast<WORD>(ace.size());
        std::memcpy(ace.data() + sizeof(ACE_HEADER), &entry.mask, sizeof entry.mask);
        if (!AddAce(acl, ACL_REVISION_DS, MAXDWORD, ace.data(), static_cast<DWORD>(ace.size()))) return nullptr;
    }
    return acl;
}

// Entries that allow in another form count as much as the plain ones.
TEST(SharingFolder, EveryFormOfAllowingEntryCounts) {
    constexpr wchar_t kUsers[] = L"S-1-5-32-545";
    constexpr wchar_t kAdministrators[] = L"S-1-5-32-544";
    constexpr DWORD kBoth = ACE_OBJECT_TYPE_PRESENT | ACE_INHERITED_OBJECT_TYPE_PRESENT;
    const struct {
        const char* name;
        std::vector<RawAce> entries;
        bool trusted;
    } cases[] = {
        {"ObjectEntryWithItsTypes", {{ACCESS_ALLOWED_OBJECT_ACE_TYPE, FILE_ALL_ACCESS, kUsers, kBoth}}, false},
        {"ObjectEntryWithoutTypes", {{ACCESS_ALLOWED_OBJECT_ACE_TYPE, FILE_WRITE_DATA, kUsers, 0}}, false},
        {"ObjectEntryOfTheInheritedTypeOnly",
         {{ACCESS_ALLOWED_OBJECT_ACE_TYPE, WRITE_DAC, kUsers, ACE_INHERITED_OBJECT_TYPE_PRESENT}}, false},
        {"CallbackEntry", {{ACCESS_ALLOWED_CALLBACK_ACE_TYPE, FILE_ALL_ACCESS, kUsers, 0}}, false},
        {"CallbackObjectEntry", {{ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE, GENERIC_WRITE, kUsers, kBoth}}, false},
        {"CompoundEntry", {{ACCESS_ALLOWED_COMPOUND_ACE_TYPE, FILE_READ_DATA, kUsers, 0}}, false},
        {"ObjectEntriesOfAdministratorsAndReaders",
         {{ACCESS_ALLOWED_OBJECT_ACE_TYPE, FILE_ALL_ACCESS, kAdministrators, kBoth},
          {ACCESS_ALLOWED_CALLBACK_ACE_TYPE, 0x1200a9, kUsers, 0}},
         true},
        {"DenyingObjectEntry",
         {{ACCESS_DENIED_OBJECT_ACE_TYPE, FILE_ALL_ACCESS, kUsers, kBoth},
          {ACCESS_ALLOWED_ACE_TYPE, FILE_ALL_ACCESS, kAdministrators, 0}},
         true},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> buffer;
        const PACL list = RawList(buffer, c.entries);
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(IsTrustedProgramAcl(list), c.trusted) << c.name;
    }
}

// The owner counts, and a link is never trusted, whatever its list: a user
// who made the folder first owns it and could give it any list.
TEST(SharingFolder, OnlyAdministratorsTheSystemOrTheInstallerMayOwnIt) {
    constexpr wchar_t kList[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
    const struct {
        const char* name;
        std::wstring owner;  // SDDL owner part; empty: none
        DWORD attributes;
        bool trusted;
    } cases[] = {
        {"Administrators", L"O:BA", FILE_ATTRIBUTE_DIRECTORY, true},
        {"System", L"O:SY", FILE_ATTRIBUTE_DIRECTORY, true},
        {"TrustedInstaller", L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
         FILE_ATTRIBUTE_NORMAL, true},
        {"Users", L"O:BU", FILE_ATTRIBUTE_DIRECTORY, false},
        {"Everyone", L"O:WD", FILE_ATTRIBUTE_DIRECTORY, false},
        {"AnotherAccount", L"O:S-1-5-21-1-2-3-1001", FILE_ATTRIBUTE_NORMAL, false},
        {"NoOwner", L"", FILE_ATTRIBUTE_DIRECTORY, false},
        {"LinkOwnedByAdministrators", L"O:BA", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {"ProgramLinkOwnedBySystem", L"O:SY", FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {"Unreadable", L"O:SY", INVALID_FILE_ATTRIBUTES, false},
    };
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW((c.owner + kList).c_str(), SDDL_REVISION_1,
                                                                         &sd, nullptr))
            << c.name;
        EXPECT_EQ(IsTrustedProgramSecurity(c.attributes, sd), c.trusted) << c.name;
        LocalFree(sd);
    }
    // A list that lets users write is not trusted under any owner.
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;;FA;;;BU)", SDDL_REVISION_1, &sd,
                                                                     nullptr));
    EXPECT_FALSE(IsTrustedProgramSecurity(FILE_ATTRIBUTE_DIRECTORY, sd));
    LocalFree(sd);
    EXPECT_FALSE(IsTrustedProgramSecurity(FILE_ATTRIBUTE_DIRECTORY, nullptr));
    EXPECT_FALSE(IsTrustedProgramOwner(nullptr));
}

}  // namespace
