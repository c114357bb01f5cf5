// The host program's commands that call the driver library's exports, run
// as the demo runs them; a few lines of each output are checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/PrinterInstall.h"

namespace {

// What a run of qzhost gave: its exit code and output lines.
struct HostRun {
    DWORD exitCode = 1;
    std::vector<std::string> lines;
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    bool HasStart(const std::string& start) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }
    // The whole output, for a failure's message.
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
};

// A run of a program of the build's folder with its arguments.
HostRun Run(const wchar_t* program, const std::wstring& arguments) {
    HostRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return run;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + ProgramFolder() + program + L"\" " + arguments;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(read);
        CloseHandle(write);
        return run;
    }
    CloseHandle(write);
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(read);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        run.lines.push_back(line);
    }
    return run;
}

HostRun Host(const std::wstring& arguments) { return Run(L"qzhost.exe", arguments); }

std::wstring Quoted(const wchar_t* printer) { return L"\"" + std::wstring(printer) + L"\""; }

// The demo printer's job and model records as the weave harness reads them
// from the driver library, and the page it prints from them.
HostRun PrinterRecords() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring capture = std::wstring(folder) + L"host-records.cap";
    std::wstring libraries = ProgramFolder();
    if (!libraries.empty() && libraries.back() == L'\\') libraries.pop_back();
    HostRun run = Run(L"rzharness.exe", Quoted(libraries.c_str()) + L" printer " + Quoted(capture.c_str()) +
                                            L" --printer " + Quoted(kDemoPrinterName));
    DeleteFileW(capture.c_str());
    return run;
}

void InstallDemo() {
    InstallReport report;
    ASSERT_TRUE(InstallPrinter(PrinterSetup{}, report)) << std::string(report.error.begin(), report.error.end());
}

// The run's locale is a U.S. one: English names, Letter as the paper.
TEST(HostCommands, Capabilities) {
    InstallDemo();
    HostRun run = Host(L"caps " + Quoted(kDemoPrinterName));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.Has("caps: papers of the current source: 5"));
    EXPECT_TRUE(run.Has("caps:   paper 9 \"A4 210 x 297 mm\" 2100 x 2970 (0.1 mm)"));
    EXPECT_TRUE(run.Has("caps:   bin 256 \"Rear Feeder\""));
    EXPECT_TRUE(run.Has("caps:   media 256 \"Matte Paper\""));
    EXPECT_TRUE(run.Has("caps: maximum extent 2159 x 11176 (0.1 mm)"));
    EXPECT_TRUE(run.Has("caps: copies up to 9999"));
    EXPECT_TRUE(run.Has("caps: duplex 1, collate 1, colour device 1"));
}

TEST(HostCommands, Conversions) {
    InstallDemo();
    HostRun run = Host(L"convert " + Quoted(kDemoPrinterName));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.Has("convert: driver default, no buffer: FALSE, error 122, 1016 bytes needed"));
    EXPECT_TRUE(run.Has("convert:     dmPaperSize: 0 -> 1"));
    EXPECT_TRUE(run.Has("convert:   CDM_CONVERT into the driver default: FALSE, error 87, output unchanged"));
    EXPECT_TRUE(run.Has("convert:     papers: 9 1 130 11 256 -> 9 1 5 11 256")) << "the foreign record's rear feeder";
    EXPECT_TRUE(run.Has("convert:     job copies: 1 -> 2"));
    EXPECT_TRUE(run.Has("convert:   its private bytes unchanged"));
    EXPECT_TRUE(run.Has("convert:   CDM_CONVERT of the driver default into it: TRUE, error 0, 984 bytes; public fields:"));
    EXPECT_TRUE(run.Has("convert:     job copies: 1 -> 4")) << "the old-size records' copies";
}

// The upgrade changes the printer's stored record and items: it runs on a
// printer of its own.
TEST(HostCommands, Upgrade) {
    PrinterSetup setup;
    setup.printerName = setup.driverName = L"QZ Host Upgrade";
    InstallReport report;
    ASSERT_TRUE(InstallPrinter(setup, report)) << std::string(report.error.begin(), report.error.end());
    HostRun run = Host(L"upgrade " + Quoted(setup.printerName.c_str()));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.Has("upgrade: DrvUpgradePrinter level 1: TRUE, error 0"));
    EXPECT_TRUE(run.HasStart("upgrade:   SOFTWARE\\VEXOR\\PRINTER\\QZ Host Upgrade\\QZ Host Upgrade: PRINTPREVIEWOFF = DWORD 1") ||
                run.HasStart("upgrade:   (new) SOFTWARE\\VEXOR\\PRINTER\\QZ Host Upgrade\\QZ Host Upgrade: PRINTPREVIEWOFF = DWORD 1"));
    EXPECT_TRUE(run.HasStart("upgrade: stored default record: ") &&
                std::any_of(run.lines.begin(), run.lines.end(), [](const std::string& l) {
                    return l.find("-> this driver's record") != std::string::npos;
                }));
    EXPECT_TRUE(run.Has("upgrade: DrvUpgradePrinter level 2: FALSE, error 87"));
}

// The printer-state holder while the simulated printer is idle and in
// error, through the status library's one-shot exports.
TEST(HostCommands, PrinterState) {
    InstallDemo();
    HMODULE library = LoadLibraryW((ProgramFolder() + L"QZSTAT64.DLL").c_str());
    ASSERT_NE(library, nullptr);
    const bool exports = GetProcAddress(library, "PrGetPrinterStatus2") != nullptr &&
                         GetProcAddress(library, "PrReleasePrinterStatus") != nullptr;
    FreeLibrary(library);
    ASSERT_TRUE(exports) << "the status library's one-shot status exports are lost";
    const std::wstring scripts = QZ_STATE_SCRIPTS;
    HostRun run = Host(L"state " + Quoted(kDemoPrinterName) + L" \"" + scripts + L"\\idle.vqs\" \"" + scripts +
                       L"\\error.vqs\"");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.HasStart("state: idle.vqs: the status library answered 52 bytes (second interface"));
    EXPECT_TRUE(run.Has("state:   error bits 0x00000000, in error: no"));
    EXPECT_TRUE(run.Has("state:   ink levels: 0% 60% - (NA) 20%"));
    EXPECT_TRUE(run.Has("state:   error bits 0x00400400, in error: yes"));
    EXPECT_TRUE(run.Has("state:   empty inks: 1; unusable inks: 3; ink warnings: none"));
}

// The pictures of the windows and controls: one PNG file each, with
// pixels, no two alike. Under the null display driver as everywhere here.
TEST(HostCommands, Screens) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"qzscreens-" + std::to_wstring(GetCurrentProcessId());
    HostRun run = Host(L"screens \"" + folder + L"\"");
    EXPECT_EQ(run.exitCode, 0u);
    // A state that did not come leaves the picture of the one before; the
    // road's lines say what it saw.
    for (const std::string& line : run.lines) EXPECT_EQ(line.find("did not come"), std::string::npos) << line;
    if (::testing::Test::HasFailure())
        for (const std::string& line : run.lines)
            if (line.rfind("statuswindow:", 0) == 0) std::printf("%s\n", line.c_str());
    EXPECT_TRUE(run.Has("screens: meters-tank.png"));
    EXPECT_TRUE(run.Has("screens: driver-controls.png"));
    // The test sheet's pages and the sub-dialog over the first, taken
    // inside the sheet's own loop.
    EXPECT_TRUE(run.Has("screens: sheet-host-first-page.png"));
    EXPECT_TRUE(run.Has("screens: sheet-host-second-page.png"));
    EXPECT_TRUE(run.Has("screens: sheet-host-sub-dialog.png"));
    // The cartridge check's warnings and the cartridge information.
    for (const char* name : {"cartridge-warning", "cartridge-warning2", "cartridge-warning3", "cartridge-warning4",
                             "cartridge-information", "cartridge-information-unknown"})
        EXPECT_TRUE(run.Has((std::string("screens: ") + name + ".png").c_str())) << name;
    // The colour dialogs, run by the driver library's own code.
    for (const char* name : {"colour-dialog-colour-controls", "colour-dialog-brightness", "colour-dialog-advanced",
                             "media-dialog", "custom-settings-dialog", "name-conflict-dialog", "rename-setting-dialog"})
        EXPECT_TRUE(run.Has(std::string("screens: ") + name + ".png")) << name;
    // The status window's body in its types, and its dialogs.
    for (const char* name : {"status-popup-ready", "status-popup-ink-low", "status-popup-paper-jam",
                             "status-detail-ready", "status-detail-ink-out", "status-detail-paper-out",
                             "status-progress-printing", "status-progress-paused-no-tips", "version-dialog",
                             "wait-two-sided", "wait-black-ink-save", "wait-platen-gap-back", "wait-platen-gap-front",
                             "trouble-shooting-page1", "trouble-shooting-page2", "trouble-shooting-page3"})
        EXPECT_TRUE(run.Has(std::string("screens: ") + name + ".png")) << name;
    // The printing preferences of the installed demo printer.
    EXPECT_TRUE(run.Has("screens: prefs-main-quality.png"));
    EXPECT_TRUE(run.Has("screens: prefs-main-settings-list-open.png"));
    EXPECT_TRUE(run.Has("screens: prefs-main-ink-unknown.png"));
    EXPECT_TRUE(run.Has("screens: prefs-device-page.png"));
    EXPECT_TRUE(run.Has("screens: paper-page-context-help.png"));
    for (const char* name : {"layout-page-fit", "layout-page-two-up", "layout-page-four-up", "layout-page-poster",
                             "layout-page-booklet", "layout-page-order-dialog", "layout-poster-dialog",
                             "layout-binding-dialog"})
        EXPECT_TRUE(run.Has(std::string("screens: ") + name + ".png")) << name;
    // The launcher's icons, and its menu opened by the icon's callback.
    EXPECT_TRUE(run.Has("screens: tray-icons.png"));
    EXPECT_TRUE(run.Has("screens: tray-menu.png"));
    EXPECT_TRUE(run.Has("screens: tray-menu-selected.png"));
    EXPECT_TRUE(run.Has("screens: ink-order-level-bar-20.png"));
    EXPECT_TRUE(run.Has("screens: package-popup-confirm-print.png"));
    EXPECT_TRUE(run.Has("screens: monitoring-preferences-ordering.png"));
    EXPECT_TRUE(run.Has("screens: icon-registration-question.png"));
    std::vector<std::string> pictures;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.png").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        const std::wstring path = folder + L"\\" + found.cFileName;
        std::string bytes;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        char buffer[65536];
        DWORD got = 0;
        while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        DeleteFileW(path.c_str());
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        ASSERT_GT(bytes.size(), 33u);
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(bytes.substr(12, 4), "IHDR");
        auto word = [&](size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 24 |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                   static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3]));
        };
        EXPECT_GT(word(16), 100u) << "width";
        EXPECT_GT(word(20), 50u) << "height";
        EXPECT_EQ(std::count(pictures.begin(), pictures.end(), bytes), 0) << "the same as another picture";
        pictures.push_back(bytes);
    }
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    RemoveDirectoryW(folder.c_str());
    EXPECT_EQ(pictures.size(), 105u) << "one per state the screens take";
}

// The printing preferences as the demo shows them: the print subsystem's
// road through our common property-sheet library (the load order of the
// program's environment chooses it), OK delivering the main page's
// changes, Cancel none, and an application's DocumentPropertiesW.
TEST(HostCommands, Preferences) {
    wchar_t saved[512] = {};
    const DWORD had = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", saved, 512);
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", L"mscoree=;mshtml=;compstui=n,b");
    InstallDemo();
    const HostRun ok = Host(L"prefs");
    EXPECT_EQ(ok.exitCode, 0u);
    EXPECT_TRUE(ok.Has("prefs: the sheet \"Printing Preferences\" shows 4 pages, the first is the main page"));
    for (const char* line : {"prefs:   dmColor: 2 -> 1", "prefs:   dmMediaType: 1 -> 3",
                             "prefs:   quality level (private 330): 1 -> 2", "prefs:   media id (private 336): 1 -> 3",
                             "prefs:   DocumentPropertiesW answered 1; the record handed back: the record it gave"})
        EXPECT_TRUE(ok.Has(line)) << line;
    const HostRun cancel = Host(L"prefs --cancel");
    EXPECT_EQ(cancel.exitCode, 0u);
    EXPECT_TRUE(cancel.Has("prefs:   nothing changed"));
    EXPECT_TRUE(cancel.HasStart("prefs:   DocumentPropertiesW answered 0;"));
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", had ? saved : nullptr);
}

// Ink ordering at given ink levels: the ordering program's dialog in its
// own process, answered; the low-ink monitor once per ink and state.
TEST(HostCommands, Ordering) {
    InstallDemo();
    HostRun run = Host(L"ordering " + Quoted(kDemoPrinterName) + L" 15,60,45,0");
    EXPECT_EQ(run.exitCode, 0u) << run.Text();
    EXPECT_TRUE(run.Has("ordering: CallInkOrder TRUE"));
    EXPECT_TRUE(run.Has("ordering: an ordering pop-up of the printer is open"));
    EXPECT_TRUE(run.Has("ordering: the ink-order dialog is still open")) << "after Buy Now";
    EXPECT_TRUE(run.Has("ordering: armed threshold after \"Remind me later\": 10, 10, 10, 10 (was 20, 20, 20, 20)"));
    EXPECT_TRUE(run.Has("ordering:   stand-in: QZIORD01 file| /L \"0F3C2D00\""));
    EXPECT_TRUE(run.Has("ordering: low-ink monitor for ink 3 (BK), kind \"E\": started, Popup 2"));
    EXPECT_TRUE(run.Has("ordering: low-ink monitor for ink 0 (C), kind \"L\": not started, Popup 2"));
    EXPECT_TRUE(run.HasStart("ordering:   stand-in: QZIMON01 shows ended ink 03 of printer=VEXOR QZ-100 Demo"));
}

// The monitoring preferences through the status library, the launcher they
// start and stop, and the driver's preferences as the ordering program
// asks for them, once per printer.
TEST(HostCommands, Monitoring) {
    InstallDemo();
    const HostRun recordsBefore = PrinterRecords();
    HostRun run = Host(L"monitoring " + Quoted(kDemoPrinterName));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.HasStart("monitoring: PrStartPreference shows \"Monitoring Preferences : VEXOR QZ-100 Demo\""));
    EXPECT_TRUE(run.Has("monitoring: the icon switched on: the chooser shows 3 pictures; the third chosen"));
    EXPECT_TRUE(run.Has("monitoring: OK pressed; PrStartPreference returned 0"));
    EXPECT_TRUE(run.Has("monitoring: the launcher started and showed the printer's icon \"VEXOR QZ-100 Demo\""));
    EXPECT_TRUE(run.Has("monitoring: the launcher took its icon away"));
    EXPECT_TRUE(run.Has("monitoring: switched off, start-up entry: none"));
    EXPECT_TRUE(run.Has("monitoring: a second ordering program for the printer ended: QZIORD01 PrDocumentProperties returned 0"));
    EXPECT_TRUE(run.Has("monitoring: OK pressed; the first ordering program ended: QZIORD01 PrDocumentProperties returned 1"));
    // The preferences stored by the ordering program's road leave the
    // printer's settings whole: the rendering records read as before.
    const HostRun recordsAfter = PrinterRecords();
    EXPECT_EQ(recordsAfter.exitCode, 0u);
    ASSERT_FALSE(recordsBefore.lines.empty());
    EXPECT_EQ(recordsBefore.lines[0].rfind("job record v1: 360 x 360 dpi", 0), 0u) << recordsBefore.lines[0];
    EXPECT_EQ(recordsAfter.lines, recordsBefore.lines);
}

// The PrintTicket client's verbs: the provider through the class factory,
// its documents, the demo's round trip.
TEST(HostCommands, Ticket) {
    InstallDemo();
    const struct {
        const wchar_t* verb;
        std::vector<std::string> lines;
    } cases[] = {
        {L"caps", {"ticket caps: supported versions 0x00000000: 1", "ticket caps: PrintCapabilities 0x00000000"}},
        {L"to-ticket", {"ticket to-ticket: ConvertDevModeToPrintTicket 0x00000000"}},
        {L"to-devmode", {"ticket to-devmode: round trip exact: 1016 of 1016 bytes equal"}},
        {L"validate", {"ticket validate: ValidatePrintTicket 0x00040002 (conflicts resolved)"}},
        {L"choose", {"ticket choose: written back psk:PageInputBin psk:Manual",
                     "ticket choose: written back psk:PageOrientation psk:Landscape",
                     "ticket choose: every choice written back: yes"}},
        {L"papers", {"ticket papers: DEVMODE: paper 256, custom size 1000 x 1500 (0.1 mm)",
                     "ticket papers: written back psk:CustomMediaSize, custom size parameters present",
                     "ticket papers: every paper written back: yes"}},
    };
    for (const auto& c : cases) {
        HostRun run = Host(L"ticket " + std::wstring(c.verb) + L" " + Quoted(kDemoPrinterName));
        EXPECT_EQ(run.exitCode, 0u) << std::string(c.verb, c.verb + wcslen(c.verb));
        EXPECT_TRUE(run.Has("ticket " + std::string(c.verb, c.verb + wcslen(c.verb)) +
                            ": device namespace 0x00000000 urn:vexor:qz:printschema:v200"));
        for (const std::string& line : c.lines) EXPECT_TRUE(run.Has(line)) << line;
    }
    EXPECT_EQ(Host(L"ticket nonsense").exitCode, 2u);
    EXPECT_NE(Host(L"ticket caps \"No Such Printer\"").exitCode, 0u);
}

}  // namespace
