#include "TrayScreens.h"

#include <cstdio>

#include "PrinterInstall.h"
#include "base/ShellSeams.h"
#include "statuscore/ArgFile.h"
#include "statuscore/PrinterSlotMap.h"
#include "tests/common/modal/ModalDriver.h"
#include "tray/ArgParser.h"
#include "tray/MainFrame.h"

namespace {

// There is no notification area to show the icon in: the launcher is told
// it was added.
BOOL WINAPI AcceptIcon(DWORD, PNOTIFYICONDATAW) { return TRUE; }

// The three icons the monitoring preferences choose from, side by side
// as the notification area shows them.
void ShowIcons(CMainFrame& frame, const std::function<void(HWND, const wchar_t*)>& shoot) {
    constexpr int kCell = 64;
    HWND board = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_BORDER | SS_WHITERECT, 40, 40,
                                 kIconCount * kCell + 2, kCell + 2, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < kIconCount; ++i) {
        HWND icon = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE,
                                    kCell * i, 0, kCell, kCell, board, nullptr, nullptr, nullptr);
        SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(frame.Icon(i)), 0);
    }
    shoot(board, L"tray-icons");
    DestroyWindow(board);
}

}  // namespace

void ShowTrayScreens(const std::function<void(HWND, const wchar_t*)>& shoot) {
    InstallReport report;
    if (!InstallPrinter(PrinterSetup{}, report)) {
        fwprintf(stderr, L"screens: the demo printer cannot be installed: %ls\n", report.error.c_str());
        shoot(nullptr, L"tray-menu");
        return;
    }
    ShellCalls calls;
    calls.notifyIcon = AcceptIcon;
    const ShellCalls saved = SetShellCalls(calls);
    {
        CMainFrame frame;
        ArgFile record;
        record.m_szPrinterName = kDemoPrinterName;
        ArgParser::FillDriverAndPort(record);
        ArgParser::FillModelID(record);
        const bool started =
            frame.Create(kLauncherClassName, kLauncherWindowTitle, WS_MINIMIZE | WS_OVERLAPPEDWINDOW,
                         GetModuleHandleW(nullptr)) &&
            frame.SetNames(record.m_szModelID, record.m_szPrinterName, record.m_szPortName, record.m_szDriverName) &&
            frame.StartUp() == 1;
        if (!started) {
            fwprintf(stderr, L"screens: the launcher did not start for the demo printer\n");
            shoot(nullptr, L"tray-menu");
        } else {
            ShowIcons(frame, shoot);
            // The menu as the icon's callback opens it; then the first
            // extension item under the pointer, drawn selected.
            ModalDriver driver;
            driver
                .Expect(ModalKind::kMenu,
                        [&](ModalWindow& menu) {
                            shoot(menu.window, L"tray-menu");
                            for (int i = 0; i < 3; ++i) PostMessageW(menu.window, WM_KEYDOWN, VK_DOWN, 0);
                        })
                .Expect(ModalKind::kMenu, [&](ModalWindow& menu) {
                    shoot(menu.window, L"tray-menu-selected");
                    menu.Close();
                });
            SendMessageW(frame.Window(), WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
            if (!driver.Done()) fwprintf(stderr, L"screens: %hs\n", driver.Report().c_str());
        }
        if (IsWindow(frame.Window())) DestroyWindow(frame.Window());
        // Its end asks the thread to quit: not this one.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    SetShellCalls(saved);
}
