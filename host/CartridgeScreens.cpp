// Pictures of the cartridge check's warning dialogs and of the cartridge
// information dialog: the real dialog objects over the demo printer (its
// cartridge names, profile and driver folder) and the simulated printer
// with two cartridges that are not the maker's.
#include "CartridgeScreens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ScreensPrinter.h"
#include "consumables/CartridgeWarning.h"
#include "consumables/InkInfoDlg.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/VqApi.h"

namespace {

constexpr UINT WM_SHOOT = WM_APP + 7;
constexpr UINT_PTR kLateTimer = 7;
constexpr UINT kLateLimit = 30000;  // a printer that never answers is shown as it is

using Shoot = std::function<void(HWND, const wchar_t*)>;

// The simulated printer of the pictures: the demo's cartridges, two of
// them carrying other logos.
const char kPrinterScript[] =
    "[printer VEXOR QZ-100 Demo]\n"
    "deviceid MFG:VEXOR;CMD:VXL,BDC,D4;MDL:QZ-100;CLS:PRINTER;DES:VEXOR QZ-100;\n"
    "channel 0x00000004 0x0004\n"
    "channel 0x10000005 0x0007\n"
    "status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n"
    "chip 1 genuine year 15 month 06 ic1 1002 ic2 0001\n"
    "chip 2 foreign GENERIC year 14 month 0B ic1 2203 ic2 0001\n"
    "chip 3 genuine year 16 month 02 ic1 1004 ic2 0001\n"
    "chip 4 unreadable\n";

// A warning dialog that hands itself to the camera once it shows, then
// ends as the user's Cancel does.
template <class Dialog>
class ShotWarning : public Dialog {
public:
    ShotWarning(const Shoot& shoot, const wchar_t* name) : m_shoot(shoot), m_name(name) {}
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SHOOT) {
            m_shoot(window, m_name);
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        const INT_PTR result = Dialog::DialogProc(window, message, wParam, lParam);
        if (message == WM_INITDIALOG) PostMessageW(window, WM_SHOOT, 0, 0);
        return result;
    }

private:
    const Shoot& m_shoot;
    const wchar_t* m_name;
};

// The cartridge information dialog, shown once every slot was asked.
class ShotInkInfo : public CInkInfoDlg {
public:
    ShotInkInfo(const Shoot& shoot, const wchar_t* name) : m_shoot(shoot), m_name(name) {}
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SHOOT || (message == WM_TIMER && wParam == kLateTimer)) {
            KillTimer(window, kLateTimer);
            if (!m_shot) m_shoot(window, m_name);
            m_shot = true;
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        const INT_PTR result = CInkInfoDlg::DialogProc(window, message, wParam, lParam);
        if (message == WM_INITDIALOG) SetTimer(window, kLateTimer, kLateLimit, nullptr);
        const bool asked = message == WM_CMDCHNL_REPLY && GetSlot() >= kCartridgeSlots;
        if ((message == WM_INITDIALOG && GetState() == kIdle) || asked) PostMessageW(window, WM_SHOOT, 0, 0);
        return result;
    }

private:
    const Shoot& m_shoot;
    const wchar_t* m_name;
    bool m_shot = false;
};

}  // namespace

void ShowCartridgeScreens(const Shoot& shoot) {
    ScreensPrinter demo(kPrinterScript, L"qzscreens-cartridges.vqs");
    if (!demo.Ready()) return;
    const PrinterInfoSnapshot& printer = demo.Info();
    // A help file in the driver's folder shows the help button of the
    // dialogs that offer the one it names.
    const std::wstring help =
        printer.installPath.IsEmpty() ? std::wstring() : std::wstring(printer.installPath) + L"QZVMCH.CHM";
    if (!help.empty()) WriteScreensFile(help, "help");

    CartridgeOutcome outcome;
    outcome.flags[1] = outcome.flags[3] = 1;
    {
        ShotWarning<CVmchFY06WrDlg> dialog(shoot, L"cartridge-warning");
        dialog.Setup(nullptr, nullptr, 1, outcome, printer);
        dialog.DoModal();
    }
    {
        ShotWarning<CVmchFY06WrDlg2> dialog(shoot, L"cartridge-warning2");
        dialog.Setup(nullptr, nullptr, 1, outcome, printer);
        dialog.DoModal();
    }
    outcome.flags[0] = 1;
    {
        ShotWarning<CVmchFY06WrDlg3> dialog(shoot, L"cartridge-warning3");
        dialog.Setup(nullptr, nullptr, 1, outcome, printer);
        dialog.DoModal();
    }
    {
        ShotWarning<CVmchFY06WrDlg4> dialog(shoot, L"cartridge-warning4");
        dialog.Setup(nullptr, nullptr, 0, outcome, printer);
        dialog.DoModal();
    }

    const WORD inkCodes[kCartridgeSlots] = {3, 4, 5, 1};
    {
        ShotInkInfo dialog(shoot, L"cartridge-information");
        dialog.DoModal(printer.profile, printer.printerName, inkCodes);
    }
    {
        // A printer that cannot be asked: every cell unknown, no icons.
        ShotInkInfo dialog(shoot, L"cartridge-information-unknown");
        dialog.DoModal(printer.profile, L"VEXOR QZ-100 Nowhere", nullptr);
    }
    if (!help.empty()) DeleteFileW(help.c_str());
}
