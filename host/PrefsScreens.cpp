// Pictures of the printing preferences as the print subsystem shows them:
// the installed driver library's sheet function through the common
// property-sheet library, the main page in its modes, in colour and black,
// with the settings list dropped down, with the ink levels the printer
// answers (well filled, low, no answer), and the device sheet.
#include "PrefsScreens.h"

#include <windows.h>
#include <winspool.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DriverLibrary.h"
#include "PrinterInstall.h"
#include "driverentry/PrinterInterface.h"
#include "pages/MainPage.h"
#include "sheets/InkLevels.h"
#include "sheets/PageContext.h"
#include "sheetsession/CommonSheet.h"
#include "sheetsession/SheetSession.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// The status program's answers, one script each, beside the binaries.
constexpr const wchar_t* kAnswerScripts[] = {L"ready.sps", L"ink-low.sps", L"unknown.sps"};
// The request flag the status program leaves last: its reply stored, or
// none to give; before it answers the flag is absent or still "running".
constexpr DWORD kAnswerStored = 2;
constexpr DWORD kAnswerFailed = 1;

std::wstring DemoKeyPath() {
    const PrinterSetup demo;
    return L"SOFTWARE\\VEXOR\\PRINTER\\" + demo.driverName + L"\\" + demo.printerName;
}

std::wstring ScriptPath(const wchar_t* script) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring path = program;
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"demo-prefs\\" + script;
}

// Without its script the status program stores nothing and every ink
// picture would show the page giving up.
bool AnswerScriptsThere() {
    bool there = true;
    for (const wchar_t* script : kAnswerScripts) {
        const std::wstring path = ScriptPath(script);
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        fwprintf(stderr, L"screens: the status program's answer did not come: %ls is missing\n", path.c_str());
        there = false;
    }
    return there;
}

// The printer's stored status reply, removed so that the page asks the
// printer through the outside status program, whose stand-in answers by the
// script of the demo's fixtures (demo-prefs beside the binaries).
void ForgetReply() {
    const std::wstring path = DemoKeyPath();
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) continue;
        for (const wchar_t* name : {L"VQ_STATUS", L"VQ_FLAG", L"VQ_TIME"}) RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// The page starts the status program at each poll until a reply is stored,
// so under load several may still be on their way when the picture was
// taken; each stores the answer of the script it started with. They all end
// before the next script's reply is forgotten, or one of them would store
// the last script's answer for the next picture.
void AwaitStatusPrograms() {
    constexpr DWORD kProgramEndMs = 60000;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    std::vector<HANDLE> running;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, L"QZSRUN01.EXE") == 0)
            if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) running.push_back(process);
    CloseHandle(snapshot);
    for (HANDLE process : running) {
        if (WaitForSingleObject(process, kProgramEndMs) != WAIT_OBJECT_0)
            fwprintf(stderr, L"screens: a status program of the last picture did not end\n");
        CloseHandle(process);
    }
}

void AnswerWith(const wchar_t* script) {
    AwaitStatusPrograms();
    SetEnvironmentVariableW(L"QZ_STATUSPROG_SCRIPT", ScriptPath(script).c_str());
    ForgetReply();
}

// Whether the status program has answered, by the flag it writes last, read
// from the view the page reads.
bool Answered() {
    DWORD flag = 0, size = sizeof flag;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, DemoKeyPath().c_str(), L"VQ_FLAG", RRF_RT_REG_BINARY, nullptr, &flag,
                     &size) != ERROR_SUCCESS ||
        size != sizeof flag)
        return false;
    return flag == kAnswerStored || flag == kAnswerFailed;
}

// The shared data of the sheet's main page, whose ink display waits for the
// printer's reply while inkPollStart is set; null without the page.
const PageSharedData* InkDisplay(ModalWindow& sheet) {
    const PageContext* context = ContextOf(sheet.Page());
    return context ? context->shared : nullptr;
}

// Waits, handling the sheet's messages, until the main page's ink display
// has its answer (bounded: a reply that never comes ends the page's wait
// first).
void AwaitInks(ModalWindow& sheet) {
    const PageSharedData* display = InkDisplay(sheet);
    const DWORD start = GetTickCount();
    while (display && display->inkPollStart != 0 && GetTickCount() - start < 90000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The modal driver's ticks (thread timers) wait for this step to end.
            if (message.message == WM_TIMER && message.hwnd == nullptr) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

class Preferences {
public:
    Preferences(const SheetCamera& shoot, const DriverExports& driver, HANDLE printer)
        : m_shoot(shoot), m_driver(driver), m_printer(printer) {
        m_header.cbSize = sizeof m_header;
        m_header.hPrinter = printer;
        m_header.pszPrinterName = const_cast<wchar_t*>(kDemoPrinterName);
        m_header.pdmOut = reinterpret_cast<DEVMODEW*>(m_record);
        m_header.fMode = DM_COPY;
        m_driver.documentSheets(nullptr, reinterpret_cast<LPARAM>(&m_header));
        m_header.pdmIn = reinterpret_cast<DEVMODEW*>(m_record);
        m_header.pdmOut = reinterpret_cast<DEVMODEW*>(m_out);
        m_header.cbOut = sizeof m_out;
        m_header.fMode = DM_PROMPT | DM_COPY;
    }

    // Opens the printing preferences; the steps act on them and close them.
    void Show(ModalDriver& modal, const wchar_t* failed) {
        m_opened = GetTickCount();
        DWORD result = 0;
        const LONG answer = RunCommonPropertySheet(nullptr, m_driver.documentSheets,
                                                   reinterpret_cast<LPARAM>(&m_header), &result,
                                                   LoadCommonSheetLibrary());
        if (!modal.Done()) {
            fwprintf(stderr, L"screens: the printing preferences (answer %ld): %hs", answer, modal.Report().c_str());
            m_shoot(nullptr, failed, nullptr);  // counted as a picture that failed
        }
    }
    // A step that takes the sheet's picture.
    ModalDriver::Step Shoot(const wchar_t* name) const {
        return [this, name](ModalWindow& sheet) { m_shoot(sheet.window, name, nullptr); };
    }
    // The same once the ink display shows the status program's answer: the
    // page has ended its wait, the program has answered, and not after the
    // page gave up (its wait counted here from the sheet's opening, before
    // it began).
    ModalDriver::Step ShootWithInks(const wchar_t* name) const {
        return [this, name](ModalWindow& sheet) {
            AwaitInks(sheet);
            const PageSharedData* display = InkDisplay(sheet);
            const wchar_t* missing = !display                     ? L"no main page"
                                     : display->inkPollStart != 0 ? L"the page still waits for it"
                                     : !Answered()                ? L"the program has not answered"
                                     : GetTickCount() - m_opened >= kInkPollLimitMs
                                         ? L"it came only as the page's wait ran out"
                                         : nullptr;
            if (missing) {
                fwprintf(stderr, L"screens: %ls: the status program's answer did not come: %ls\n", name, missing);
                m_shoot(nullptr, name, nullptr);  // counted as a picture that failed
                return;
            }
            m_shoot(sheet.window, name, nullptr);
        };
    }

private:
    const SheetCamera& m_shoot;
    const DriverExports& m_driver;
    HANDLE m_printer;
    DWORD m_opened = 0;
    DocumentPropertyHeader m_header{};
    BYTE m_record[kDriverDevModeBytes] = {};
    BYTE m_out[kDriverDevModeBytes] = {};
};

void Press(ModalWindow& sheet, int id) { SendMessageW(sheet.Control(id), BM_CLICK, 0, 0); }

// The main page in its modes and colours, and its settings list dropped
// down, with the ink levels of a printer whose inks are fine.
void ShowModes(Preferences& sheet, const SheetCamera& shoot) {
    ModalDriver modal;
    modal.Expect(ModalKind::kSheet, sheet.ShootWithInks(L"prefs-main-quality"))
        .Expect(ModalKind::kSheet, [](ModalWindow& s) { Press(s, kMonoRadio); })
        .Expect(ModalKind::kSheet, sheet.Shoot(L"prefs-main-quality-black"))
        .Expect(ModalKind::kSheet,
                [](ModalWindow& s) {
                    Press(s, kColorRadio);
                    Press(s, kModeStoredList);
                })
        .Expect(ModalKind::kSheet, sheet.Shoot(L"prefs-main-stored-list"))
        .Expect(ModalKind::kSheet, [](ModalWindow& s) { Press(s, kModeCustom); })
        .Expect(ModalKind::kSheet, sheet.Shoot(L"prefs-main-custom"))
        .Expect(ModalKind::kSheet, [](ModalWindow& s) { SendMessageW(s.Control(kSettingsList), CB_SHOWDROPDOWN, TRUE, 0); })
        .Expect(ModalKind::kSheet,
                [&shoot](ModalWindow& s) {
                    COMBOBOXINFO list{};
                    list.cbSize = sizeof list;
                    GetComboBoxInfo(s.Control(kSettingsList), &list);
                    shoot(list.hwndList, L"prefs-main-settings-list-open", s.window);
                    SendMessageW(s.Control(kSettingsList), CB_SHOWDROPDOWN, FALSE, 0);
                })
        .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
    sheet.Show(modal, L"prefs-main");
}

// One picture of the main page with the status program's answer.
void ShowInks(Preferences& sheet, const wchar_t* script, const wchar_t* name) {
    AnswerWith(script);
    ModalDriver modal;
    modal.Expect(ModalKind::kSheet, sheet.ShootWithInks(name)).Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
    sheet.Show(modal, name);
}

void ShowDeviceSheet(const SheetCamera& shoot, const DriverExports& driver, HANDLE printer) {
    DevicePropertyHeader header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<wchar_t*>(kDemoPrinterName);
    ModalDriver modal;
    modal.Expect(ModalKind::kSheet, [&shoot](ModalWindow& s) { shoot(s.window, L"prefs-device-page", nullptr); })
        .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
    DWORD result = 0;
    RunCommonPropertySheet(nullptr, driver.deviceSheets, reinterpret_cast<LPARAM>(&header), &result,
                           LoadCommonSheetLibrary());
    if (!modal.Done()) {
        fwprintf(stderr, L"screens: the device sheet: %hs", modal.Report().c_str());
        shoot(nullptr, L"prefs-device-page", nullptr);
    }
}

}  // namespace

void ShowPreferencesScreens(const SheetCamera& shoot) {
    if (!AnswerScriptsThere()) {
        shoot(nullptr, L"prefs-main", nullptr);
        return;
    }
    InstallReport report;
    DriverExports driver;
    std::wstring error;
    HANDLE printer = nullptr;
    if (!InstallPrinter(PrinterSetup{}, report) || !LoadDriverLibrary(kDemoPrinterName, driver, error) ||
        !OpenPrinterW(const_cast<wchar_t*>(kDemoPrinterName), &printer, nullptr)) {
        fwprintf(stderr, L"screens: no demo printer for the printing preferences: %ls%ls\n", report.error.c_str(),
                 error.c_str());
        shoot(nullptr, L"prefs-main", nullptr);
        return;
    }
    {
        Preferences sheet(shoot, driver, printer);
        AnswerWith(L"ready.sps");
        ShowModes(sheet, shoot);
        ShowInks(sheet, L"ink-low.sps", L"prefs-main-ink-low");
        ShowInks(sheet, L"unknown.sps", L"prefs-main-ink-unknown");
    }
    ShowDeviceSheet(shoot, driver, printer);
    AwaitStatusPrograms();
    ForgetReply();
    SetEnvironmentVariableW(L"QZ_STATUSPROG_SCRIPT", nullptr);
    ClosePrinter(printer);
}
