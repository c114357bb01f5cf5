// The status window's buttons: OK and the sub button by their captions,
// the job buttons of the progress view, tips and their help, support,
// ordering, the print queue, the service-call message and the cartridge
// information.
#include <cstring>
#include <cwchar>
#include <new>
#include <vector>

#include "Detail.h"
#include "DriverSettings.h"
#include "SpoolerQueue.h"
#include "base/ShellSeams.h"
#include "consumables/InkOrder.h"
#include "consumables/OrderingConfig.h"
#include "consumables/OrderingEntries.h"
#include "statuscore/ArgFile.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusHelpers.h"

#include <htmlhelp.h>
#include <winspool.h>


// PostButtonCommand gets only a pointer and sends kButtonCommandLength bytes from it, so a command
// array shorter than that would be read past its end.
const BYTE kCommandDischargePaper[kButtonCommandLength] = {0x70, 0x6A, 0x01, 0x00, 0x01};
const BYTE kCommandReset[kButtonCommandLength] = {0x72, 0x73, 0x01, 0x00, 0x01};
const BYTE kCommandInkReturn[kButtonCommandLength] = {0x70, 0x65, 0x01, 0x00, 0x01};

namespace {

constexpr int kPausedJob = 0x10;
// The limit counts the terminating null: OnSplBtn accepts at most 519 characters of arguments.
constexpr int kArgumentChars = 520;

// A key of the machine-wide tree in the 64-bit view, else the 32-bit one;
// the 32-bit build names the 64-bit view, or plain reads would see its own.
bool OpenMachineKey(RegKeyWrapper& key, const wchar_t* path) {
    // The 32-bit view is tried only when the key cannot be opened in the 64-bit one. A key that
    // opens in the 64-bit view but lacks the wanted value does not fall back.
    return key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_64KEY) ||
           key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_32KEY);
}

// A value of the key's subkey "E", else of its first subkey that has one.
CRefString ReadSubkeyValue(const wchar_t* path, const wchar_t* value, bool mustExist) {
    RegKeyWrapper key(HKEY_LOCAL_MACHINE, nullptr, FALSE);
    if (!OpenMachineKey(key, path)) return CRefString();
    // A subkey that cannot be opened, an empty value and, with mustExist, a path to a missing file
    // all give an empty string, so the search below treats them alike and goes on to the next
    // subkey.
    auto read = [&](const wchar_t* subkey) {
        RegKeyWrapper sub(HKEY_LOCAL_MACHINE, nullptr, FALSE);
        CRefString text;
        if (!OpenMachineKey(sub, CRefString(path) + L"\\" + subkey)) return text;
        text = sub.QueryString(value, L"", MAX_PATH * sizeof(wchar_t));
        if (mustExist && !text.IsEmpty() && !FileExists(text)) text.Empty();
        return text;
    };
    CRefString found = read(L"E");
    // The index runs until a value is found or EnumKey gives an empty name. "E" may come up here
    // again; it has already given nothing.
    for (DWORD index = 0; found.IsEmpty(); ++index) {
        const CRefString name = key.EnumKey(index);
        if (name.IsEmpty()) break;
        found = read(name);
    }
    return found;
}

}  // namespace

// Accepts hexadecimal text with a 0x prefix, or decimal text. "0x1F" is read as 1, then 1 * 16 +
// 15 = 31. Null, a bare "0x" and a character that is no hex digit give 0.
int TipHelpTopic(const wchar_t* text) {
    if (!text) return 0;
    if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        if (!text[2]) return 0;
        unsigned value = 0;
        for (const wchar_t* p = text + 2; *p; ++p) {
            int digit;
            if (*p >= L'0' && *p <= L'9') digit = *p - L'0';
            else if (*p >= L'a' && *p <= L'f') digit = *p - L'a' + 10;
            else if (*p >= L'A' && *p <= L'F') digit = *p - L'A' + 10;
            else return 0;
            // Unsigned arithmetic wraps on overlong text instead of overflowing. "0xFFFFFFFF"
            // becomes -1 in the conversion below, which OnTipHelpBtn refuses as a negative topic.
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return static_cast<int>(value);
    }
    return _wtoi(text);
}

// Without a command channel the press has no effect, and the caller is not told.
void CDetail::PostButtonCommand(const BYTE* command) {
    if (m_pCommandChannel) m_pCommandChannel->PostCommand(command, kButtonCommandLength);
}

void CDetail::CancelFollowedJob(int forcedRead) {
    CFuncTrace trace(L"CDetail::CancelFollowedJob");
    trace.Print(L"Job Cancel\n");
    // Cleared before the cancel, so that when the job's record disappears ProgressTimer clears the
    // view instead of showing the cancelled job as 100 percent complete.
    m_bFollowProgress = FALSE;
    ProgressData record{};
    m_ProgressInfo.GetProgressData(&record, forcedRead);
    trace.Print(L"  Job ID : 0x%08X\n", static_cast<unsigned>(record.dwJobId));
    m_ProgressMeter.CancelJob(record.dwJobId, kCancelFromStatusWindow);
}

void CDetail::OnOK() {
    CFuncTrace trace(L"CDetail::OnOK");
    const int popup = LayoutType() == kDialogPopup;
    // The action follows the caption the button has at this moment, so a new caption needs its own
    // case here: an id not listed is handled as Close.
    switch (m_DialogView.GetOkCaptionId()) {
        case kCaptionStop:
            trace.Print(L"ButtonType : IDS_STOP\n");
            // In a layout other than the popup a press on Stop does nothing.
            if (popup) CancelFollowedJob(0);
            return;
        case kButtonDischargePaper:
            trace.Print(L"ButtonType : IDS_DISCHARGE_PAPER\n");
            PostButtonCommand(kCommandDischargePaper);
            return;
        case kCaptionInkCancel:
        case kCaptionStopReset:
            trace.Print(m_DialogView.GetOkCaptionId() == kCaptionInkCancel ? L"ButtonType : IDS_INK_CANCEL\n"
                                                                            : L"ButtonType : IDS_INK_STOPRESET\n");
            // With the status's reset flag set, the popup sends a reset that names the job through
            // the reset channel. Otherwise the plain reset command goes out on the command channel
            // and names no job.
            if (popup && m_pPrinterStatus && m_pPrinterStatus->GetResetFlag())
                SendResetCommand(1);
            else
                PostButtonCommand(kCommandReset);
            // The cancel comes after the reset because SendReset takes the job id and host data
            // from the progress record or the meter, and the cancel acts on that same job.
            if (popup) CancelFollowedJob(0);
            return;
        default:
            trace.Print(L"ButtonType : IDS_CLOSE\n");
            // While the meter still watches jobs or the help window is open, Close only switches
            // to the hidden layout. Ending the window here would also end the watching.
            if (MeterWatchesJobs() || (m_hHelpWnd && IsWindow(m_hHelpWnd))) {
                m_bAutoMode = TRUE;
                m_DialogView.ChangeDialogType(kDialogHideProgress);
                return;
            }
            EndWindow(kEndAfterOk);
            return;
    }
}

void CDetail::DeleteWatchedSpoolerJobs() {
    CFuncTrace trace(L"CDetail::DeleteWatchedSpoolerJobs");
    // A job just cancelled may stay listed while the spooler deletes it: a
    // pass that cancels nothing ends the loop.
    for (bool cancelled = true; cancelled && MeterWatchesJobs();) {
        cancelled = false;
        // Opened anew on each pass and closed by its owner when the pass ends.
        PrinterOwner printer;
        // Administer access is asked for as well, so for a user without that right OpenPrinter
        // fails and the loop ends with no job removed.
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER};
        if (!OpenPrinterW(const_cast<wchar_t*>(static_cast<const wchar_t*>(m_strPrinter)), printer.put(), &access))
            break;
        trace.Print(L"OpenPrinter Success\n");
        std::vector<DWORD> jobs;
        bool listed;
        try {
            // Running out of memory is turned into "not listed", so the exception does not leave
            // the button handler.
            listed = ListSpoolerJobs(printer.get(), jobs);
        } catch (const std::bad_alloc&) {
            listed = false;
        }
        if (listed && !jobs.empty()) {
            trace.Print(L"Job info is found\n");
            trace.Print(L"Job Info Num : %d\n", static_cast<int>(jobs.size()));
            trace.Print(L"Max Job Num: %d\n", m_ProgressMeter.GetJobCount());
        }
        for (DWORD job : jobs) {
            // Taken off by its id in one step: the meter's worker takes
            // finished jobs off meanwhile, which moves the others.
            if (!m_ProgressMeter.RemoveJob(job)) continue;
            trace.Print(L"Del Job ID : %d\n", static_cast<int>(job));
            trace.Print(L"Del Spooler Job\n");
            CancelSpoolerJob(printer.get(), job);
            cancelled = true;
        }
    }
}

void CDetail::OnSubBtn() {
    CFuncTrace trace(L"CDetail::OnSubBtn");
    switch (m_DialogView.GetSubCaptionId()) {
        case kButtonDischargePaper: PostButtonCommand(kCommandDischargePaper); break;
        case kButtonReturn: PostButtonCommand(kCommandInkReturn); break;
        // This case works on the spooler's queue and sends the printer no command.
        case kButtonCancelOffline: DeleteWatchedSpoolerJobs(); break;
        default: break;
    }
}

void CDetail::OnPrnStopBtn() {
    CFuncTrace trace(L"CDetail::OnPrnStopBtn");
    // Both buttons are disabled before the reset goes out, so a second press does not start
    // another one.
    m_DialogView.DisableStopButton();
    m_DialogView.DisablePauseButton();
    m_bFollowProgress = FALSE;
    // Forced, so the job is not compared with the one in the printer's status. It must come before
    // the cancel, as in OnOK.
    SendResetCommand(1);
    CancelFollowedJob(0);
}

void CDetail::OnPrnPauseBtn() {
    CFuncTrace trace(L"CDetail::OnPrnPauseBtn");
    m_DialogView.DisablePauseButton();
    ProgressData record{};
    m_ProgressInfo.GetProgressData(&record, 0);
    // The choice rests on the record last stored by ProgressTimer: with the paused bit set the job
    // is resumed, otherwise it is paused.
    m_ProgressMeter.SetCommand(record.dwJobId,
                               (record.dwJobStatus & kPausedJob) ? VXM_COMMAND_RESUME : VXM_COMMAND_PAUSE);
}

void CDetail::OnPrnCancelBtn() {
    CFuncTrace trace(L"CDetail::OnPrnCancelBtn");
    m_DialogView.DisableStopButton();
    m_DialogView.DisablePauseButton();
    // Unlike the stop button, this sends no reset to the printer; only the meter is told to cancel
    // the job.
    CancelFollowedJob(0);
}

void CDetail::OnTipBtn() {
    CFuncTrace trace(L"CDetail::OnTipBtn");
    CTipView& tips = m_DialogView.TipView();
    // The old state is read before the switch, and the registry gets its opposite: tips that were
    // shown are hidden and DisplayTips becomes 0.
    const BOOL shown = tips.GetDisplayTips();
    tips.SetDisplayTips(!shown);
    // The resize must precede GetHeight below, or the position would be worked out from the old
    // height.
    m_DialogView.ChangeDialogSize();
    const CRefString& user = m_printer.currentUserKey;
    if (!user.IsEmpty()) {
        RegKeyWrapper key(HKEY_CURRENT_USER, user, TRUE, KEY_ALL_ACCESS);
        if (key.IsOpen()) key.SetDword(L"DisplayTips", shown ? 0 : 1);
    }
    const int limit = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const int height = m_DialogView.GetHeight();
    RECT frame{};
    GetWindowRect(m_hWnd, &frame);
    // Keeps the resized window's lower edge on the screen. With a limit of 1040, a height of 600
    // and a top of 500, the edge would be at 1100, so the top moves to 440. A window taller than
    // the limit is put at 0.
    if (limit - height < 0 || frame.top + height > limit) {
        const int top = limit - height < 0 ? 0 : limit - height;
        SetWindowPos(m_hWnd, nullptr, frame.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CDetail::OnTipHelpBtn() {
    CFuncTrace trace(L"CDetail::OnTipHelpBtn");
    const UINT tip = m_DialogView.TipView().CurrentTip();
    if (tip == 0) return;
    // Tips and their help ids run in parallel: the tip two after the first uses the help id two
    // after the first. The special tip lies outside that run and has its own id.
    const UINT helpId = tip == kStringSpecialTip ? kStringSpecialTipHelp : tip - kStringFirstTip + kStringFirstTipHelp;
    CRefString idText;
    idText.LoadString(helpId, m_hResModule);
    const int topic = TipHelpTopic(idText);
    if (topic < 0) return;
    CRefString file;
    {
        CDriverSettings settings(m_printer.driverName, m_printer.modelId, m_printer.printerName, m_printer.portName);
        file = settings.GetHelpFilePath(m_strDatFile);
    }
    trace.Print(L"Help file : %s, topic %d\n", static_cast<const wchar_t*>(file), topic);
    if (file.IsEmpty()) return;
    // Only the HTML help call returns a window to keep. While that window exists, OnOK hides the
    // status window instead of ending it.
    if (IsChmFile(file))
        m_hHelpWnd = ShellHtmlHelp(GetDesktopWindow(), file, HH_HELP_CONTEXT, static_cast<DWORD_PTR>(topic));
    else
        ShellWinHelp(GetDesktopWindow(), file, HELP_CONTEXT, static_cast<ULONG_PTR>(topic));
}

void CDetail::OnSupportBtn() {
    CFuncTrace trace(L"CDetail::OnSupportBtn");
    // The question is put only for a support target of type 2, the URL, and only when the model's
    // section of the data file has SupportDialog=1.
    if (GetPrivateProfileIntW(m_strModel, L"SupportDialog", 0, m_strDatFile) == 1 && m_iSupportType == 2) {
        CRefString text, caption;
        text.LoadString(kStringSupportAsk, m_hResModule);
        caption.LoadString(kStringSupportAskCaption, m_hResModule);
        if (RtlMessageBox(m_hWnd, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    const HINSTANCE opened = OpenShellTarget(m_hWnd, nullptr, m_strSupportPath, nullptr, nullptr, SW_SHOWNORMAL);
    // By the ShellExecute convention a value above 32 means success.
    if (reinterpret_cast<INT_PTR>(opened) > 32) return;
    CRefString text, caption;
    text.LoadString(kStringSupportFailed, m_hResModule);
    text += m_iSupportType == 1 ? L" 3" : L" 4";
    caption.LoadString(kStringSupportCaption, m_hResModule);
    RtlMessageBox(m_hWnd, text, caption, MB_OK);
}

CRefString CDetail::GetSupportPath() {
    CFuncTrace trace(L"CDetail::GetSupportPath");
    const CRefString& driver = m_printer.driverName;
    // Sets m_iSupportType along with the path: 1 for a key file that exists, 2 for a URL, 0 for
    // neither. OnSupportBtn relies on the two matching.
    CRefString path = ReadSubkeyValue(CRefString(L"software\\VEXOR\\") + driver + L" PSolver", L"KeyFile", true);
    if (!path.IsEmpty()) {
        m_iSupportType = 1;
        return path;
    }
    path = ReadSubkeyValue(CRefString(L"software\\VEXOR\\") + driver + L" TS_URL", L"TSupportURL", false);
    m_iSupportType = path.IsEmpty() ? 0 : 2;
    return path;
}

void CDetail::OnBuyBtn() {
    CFuncTrace trace(L"CDetail::OnBuyBtn");
    CInkOrder order(m_printer);
    if (!order.IsOrderEnabled()) return;
    // The record starts zeroed, so the order page is still opened when there is no status yet.
    StatusReplyRecord record{};
    if (m_pPrinterStatus) m_pPrinterStatus->GetStatusData(&record);
    CRefString parameters;
    CPrinterStatus::GetInkStatusURL(parameters, &record, 1, m_printer);
    OpenBuyNowURL(nullptr, parameters, m_printer);
}

void CDetail::CheckInkOrderAvailable() {
    // The key's path is bounded as the ordering code bounds it.
    const BOOL available = COrderingKey(m_printer.driverName).IsOpen() ? TRUE : FALSE;
    // Both views have an order button, so the flag is set in both.
    m_DialogView.ButtonView().m_bOrderAvailable = available;
    m_DialogView.ProgressView().m_bOrderAvailable = available;
}

void CDetail::SetBuyButtonText() {
    const CRefString text = GetCustomBtnWhereToBuy(m_printer.driverName);
    if (text.IsEmpty()) return;
    m_DialogView.ButtonView().OrderButton().SetCaption(text);
    m_DialogView.ProgressView().OrderButton().SetCaption(text);
}

void CDetail::OnSplBtn() {
    CFuncTrace trace(L"CDetail::OnSplBtn");
    const PrinterInfoSnapshot& info = m_printer;
    wchar_t program[MAX_PATH] = {};
    if (!GetDriverFilePath(program, MAX_PATH, L"QZ_SRUN", L"QZSRUN01.EXE", info.driverName, info.modelId,
                           info.printerName))
        return;
    // The number after /P, /D and /M is the length of the text that follows: a printer named "AB
    // C" gives /P4 "AB C".
    CRefString arguments;
    arguments.Format(L"/P%d \"%s\"\n/D%d \"%s\"\n/M%d \"%s\"\n/HWND \"%d\"\n/SPL", info.printerName.GetLength(),
                     static_cast<const wchar_t*>(info.printerName), info.driverName.GetLength(),
                     static_cast<const wchar_t*>(info.driverName), info.modelId.GetLength(),
                     static_cast<const wchar_t*>(info.modelId),
                     static_cast<int>(reinterpret_cast<INT_PTR>(m_hWnd)));
    // Overlong arguments are refused, not cut.
    if (arguments.GetLength() >= kArgumentChars) return;
    TempParamFile file;
    DWORD written = 0;
    CRefString commandArguments;
    // The size is in bytes and includes the terminating null: 300 characters make 602 bytes.
    if (file.Write(static_cast<const wchar_t*>(arguments),
                   static_cast<DWORD>((arguments.GetLength() + 1) * sizeof(wchar_t)), &written))
        commandArguments.Format(L"/FU \"%s\"", file.GetFileName());
    // The parameter file is deleted here only if it was not written or the program did not start.
    // After a successful start it must stay, because the program was given its name.
    if (commandArguments.IsEmpty() || !RunProgram(program, commandArguments)) {
        ArgFile().Remove(file.GetFileName());
        file.Delete();
    }
    file.Free();
}

void CDetail::OnServiceCallInfo() {
    CFuncTrace trace(L"CDetail::OnServiceCallInfo");
    RegKeyWrapper key(HKEY_CURRENT_USER, L"Software\\VEXOR\\QTM3\\QTMData", FALSE, KEY_READ);
    if (!key.IsOpen()) return;
    const CRefString text =
        key.QueryString(m_strPrinter.IsEmpty() ? m_strPort : m_strPrinter, L"", MAX_PATH * sizeof(wchar_t));
    if (!text.IsEmpty()) RtlMessageBox(m_hWnd, text, L"Service Call Error!", MB_ICONINFORMATION);
}

void CDetail::OnVmchInfoBtn() {
    CFuncTrace trace(L"CDetail::OnVmchInfoBtn");
    CInkInfoDlg& info = m_DialogView.InkInfo();
    // A second press while the ink information is open must not start it again.
    if (info.IsOpen()) return;
    trace.Print(L"DoModal\n");
    StatusReplyRecord record{};
    // Null codes are passed on when there is no status to take them from.
    const bool codes = m_pPrinterStatus && m_pPrinterStatus->GetStatusData(&record);
    info.m_hWndOwner = m_hWnd;
    info.DoModal(m_strDatFile, m_strPrinter, codes ? record.inkCodes : nullptr);
}
