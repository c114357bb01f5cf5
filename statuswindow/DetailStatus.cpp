// The status window's status handling: the status thread's three results,
// the status objects made from them, the condition table that keeps,
// changes or closes the dialog type, the sounds, the communication
// library's one-time error box and the trouble button.
#include <new>

#include "Detail.h"
#include "TroubleShootDlg.h"
#include "WaitDialogs.h"
#include "consumables/InkOrder.h"
#include "base/ShellSeams.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"
#include "statuscore/UtilityLoad.h"

// Each row gives a current dialog type, a set of flags and the type to go to next;
// CheckDialogCondition builds the code that is looked up here. The low 16 bits must equal that
// code, and the higher bits demand extra conditions. A current type of -1 fits every type, a next
// type of 0 closes the window, and the row with zero flags ends the search. The first match wins,
// so narrow rows must stay above broad ones: in type 4, code 0x402 tries 0x20402 first, then the
// plain type 4 row, and would reach the -1 row last.
const DialogConditionRow kConditionTable[kConditionRows + 1] = {
    {2, 0x10401, 4},  {3, 0x10401, 4},  {4, 0x401, 4},   {4, 0x20402, 4}, {4, 0x402, 1},
    {1, 0x402, 1},    {-1, 0x110101, 4}, {-1, 0x10101, 0}, {-1, 0x101, 2}, {-1, 0x102, 2},
    {-1, 0x201, 3},   {-1, 0x202, 1},    {-1, 0x401, 2},   {-1, 0x402, 2}, {0, 0, 0},
};

// Returns the index of the first fitting row, or -1 if none fits. An extra condition is tested
// only when the row asks for it, so a row without higher bits also matches when autoMode,
// helpWindow or sameStatus is true. For example, layout type 1 with code 0x202 skips every row
// until {-1, 0x202, 1}.
int FindConditionRow(int layoutType, DWORD code, bool autoMode, bool helpWindow, bool sameStatus) {
    for (int row = 0; kConditionTable[row].flags != 0; ++row) {
        const DialogConditionRow& entry = kConditionTable[row];
        if (entry.currentType != -1 && entry.currentType != layoutType) continue;
        if ((entry.flags & 0xFFFF) != code) continue;
        if ((entry.flags & kConditionAutoMode) && !autoMode) continue;
        if ((entry.flags & kConditionHelpWindow) && !helpWindow) continue;
        if ((entry.flags & kConditionSameStatus) && !sameStatus) continue;
        return row;
    }
    return -1;
}

namespace {

constexpr int kStatusPrinterError = 20;
constexpr int kStatusCoverOpen = 32;

// Statuses of an error that the print-wait dialogs leave to the window.
bool WaitDialogError(int notify, int statusNumber) {
    // The test is for exactly 1, while CheckDialogCondition counts any nonzero notify state as an
    // error when it builds its code. Another nonzero value would therefore select an error row
    // without counting as an error for the wait dialog.
    return notify == 1 && statusNumber != kStatusPrinterError && statusNumber != kStatusCommError &&
           statusNumber != kStatusCoverOpen;
}

using UtilityFunction = void(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*);
using UtilityWindowFunction = void(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, WORD);

}  // namespace

bool CDetail::StatusChannelOpen() const { return m_pVqStatus && m_pVqStatus->GetHandle() >= 0; }

// Gives 0 when no channel is open, which callers treat as no channel.
DWORD CDetail::StatusChannelId() const { return StatusChannelOpen() ? m_pVqStatus->GetSelectedChannel() : 0; }

// Isolates bit 0x8000 of the selected mode, so the result is either 0 or 0x8000, not 0 or 1.
DWORD CDetail::SharedBit() const { return StatusChannelOpen() ? (m_pVqStatus->GetSelectedMode() & 0x8000) : 0; }

// Takes ownership of the new object and deletes the old one, so pointers to the earlier status are
// dead after this call. A null argument leaves the old status in place, which lets callers pass a
// failed creation straight through. Never pass the object already held: it would be deleted and
// then kept.
void CDetail::ReplaceStatus(CPrinterStatus* status) {
    if (!status) return;
    delete m_pPrinterStatus;
    m_pPrinterStatus = status;
}

// Builds a status from a bare number, without reply data, and makes it the current one. If no
// object can be created, ReplaceStatus keeps the previous status.
void CDetail::MakeStatus(int number) {
    // The searching status belongs to no channel: only there does it have
    // its own row.
    const bool searching = number == kStatusBeforeReply;
    // Without an open channel the first enumerated status channel stands in, so that a failure
    // status still has a channel to be created for.
    const DWORD channel =
        searching ? 0 : StatusChannelOpen() ? StatusChannelId() : CVqApiChannel::EnumStatusChannel(0);
    const DWORD shared = searching ? 0 : SharedBit();
    ReplaceStatus(m_StatusInfo.CreateStatusObject(channel, nullptr, 0, number, static_cast<int>(shared), 0));
}

void CDetail::OnResultVQDeviceID(int result) {
    if (m_bThreadEnd) return;
    // The flag is set before the box opens because a message box runs its own message loop: a
    // second -1 arriving meanwhile must not open another box. OnResultVQStChannel and StatusProc
    // share the flag, so whichever sees the error first shows the box.
    if (result == -1 && !m_bApiErrShown) {
        m_bApiErrShown = TRUE;
        ShowVqapiErrorBox();
        // The window ended while the box was open: nothing more of it runs.
        if (m_bThreadEnd) return;
    }
    UpdateStatus(2, result);
}

void CDetail::OnResultVQStChannel(int result) {
    if (m_bThreadEnd) return;
    if (result == -1 && !m_bApiErrShown) {
        m_bApiErrShown = TRUE;
        ShowVqapiErrorBox();
        // The window ended while the box was open: nothing more of it runs.
        if (m_bThreadEnd) return;
    }
    UpdateStatus(3, result);
}

// Results that arrive while a trouble page or utility is running are dropped; OnTroubleShootBtn
// posts a fresh result when it is done.
void CDetail::OnResultVQStatus(int result) {
    if (m_bThreadEnd) {
        CFuncTrace trace(L"CDetail::OnResultVQStatus");
        trace.Print(L"process thread end:return 0\n");
        return;
    }
    if (m_bTroubleRunning) return;
    UpdateStatus(4, result);
}

// Runs one result through to the screen. StatusProc replaces the current status first, then
// CheckDialogCondition picks the dialog type from it, and the view and sound follow if the window
// stays. Reason 1 makes StatusProc look up the state itself; 2, 3 and 4 come from the device ID,
// channel and status results.
void CDetail::UpdateStatus(int reason, int result) {
    CFuncTrace trace(L"CDetail::UpdateStatus");
    trace.Print(L"CallReason = %d, iStatusResult = %d\n", reason, result);
    StatusProc(reason, result);
    // StatusProc can show a message box, and the window may have ended by the time it returns.
    if (m_bThreadEnd) return;
    if (CheckDialogCondition(m_pPrinterStatus, &m_ProgressInfo) != 0) {
        m_DialogView.SetViewStatus(m_pPrinterStatus, &m_ProgressInfo);
        SetSoundStatus(m_pPrinterStatus);
        return;
    }
    trace.Print(L"CDetail::UpdateStatus : close dialog\n");
    // A pass with reason 1 leaves the window open even when the table says to close it.
    if (reason == 1) return;
    EndWindow(kEndOtherwise);
}

// Chooses the number for a failure that has no code of its own. Offline comes first, then the
// model's setting for reported errors. While communication errors are not yet enabled, searching
// is set as well, and callers must then ignore the returned number and show the searching status.
int CDetail::CommFailureNumber(bool& searching) const {
    searching = false;
    if (CStatusInfo::CheckPrinterOffline(m_strPrinter) == 1) return kStatusOffline;
    if (m_iEnableGetStatusErr > 0) return kStatusCommErrorReported;
    if (!m_bCommErrEnable) searching = true;
    return kStatusCommError;
}

void CDetail::StatusProc(int reason, int result) {
    CFuncTrace trace(L"CDetail::StatusProc");
    int value = result;
    if (reason == 1) {
        const CRefString mapping = m_pVqStatus ? m_pVqStatus->GetMappingName() : CRefString();
        // Only whether the printing block is there counts.
        const HandleOwner printing(mapping.IsEmpty() ? nullptr : OpenFileMappingW(FILE_MAP_READ, FALSE, mapping));
        // An empty mapping name also ends here, so m_pVqStatus is known to be non-null below.
        if (!printing) {
            trace.Print(L"CDetail::StatusProc : status is searching\n");
            ReplaceStatus(m_StatusInfo.CreateStatusObject(0, nullptr, 0, kStatusBeforeReply, 0, 0));
            return;
        }
        // From here the value is handled like a thread result: 0 means still searching, -1 may
        // show the error box, and the rest goes to the switch.
        value = m_pVqStatus->GetComStatus();
        if (value == 0) {
            MakeStatus(kStatusBeforeReply);
            return;
        }
        if (value == -1 && !m_bApiErrShown) {
            m_bApiErrShown = TRUE;
            ShowVqapiErrorBox();
            if (m_bThreadEnd) return;
        }
    } else if (reason == 4) {
        // Status results bypass the switch below, because GetStatus makes its own status from the
        // stored reply or from the failure.
        GetStatus(result);
        return;
    }
    int number;
    switch (value) {
        case -2: number = kStatusNoAnswer; break;
        case -3: number = kStatusCommErrorReported; break;
        case -4: number = kStatusOffline; break;
        // Takes -1 and every other value without its own case. For example, a device ID result of
        // -1 on a printer that is not offline, with no reported-error setting and errors not yet
        // enabled, becomes the searching status.
        default: {
            bool searching = false;
            number = CommFailureNumber(searching);
            if (searching) {
                ReplaceStatus(m_StatusInfo.CreateStatusObject(0, nullptr, 0, kStatusBeforeReply, 0, 0));
                return;
            }
        }
    }
    MakeStatus(number);
}

// A result of 1 means that a reply is stored in the registry; any other value is a failure code.
// Returns 1 once the reply has been processed, otherwise the failure code, which is -1 if the
// stored reply was missing or empty. Both paths advance the watchdog counter once.
int CDetail::GetStatus(int result) {
    CFuncTrace trace(L"CDetail::GetStatus");
    int failure = result;
    if (result == 1) {
        trace.Print(L"from Registry\n");
        RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_READ);
        BYTE* bytes = nullptr;
        DWORD size = 0;
        if (!m_strKey.IsEmpty() && key.IsOpen() && key.GetStatusSize() != 0) bytes = key.ReadStatusBlob(&size);
        if (bytes && size != 0) {
            // The stored channel takes precedence; 0 counts as unset and falls back to the channel
            // now open.
            DWORD channel = key.QueryDword(L"Channel", 0);
            if (channel == 0) channel = StatusChannelId();
            m_WatchDog.IncrementCounter();
            // A negative value means not read yet, so the model's setting is loaded on the first
            // good reply. Until then CommFailureNumber, which tests for greater than 0, treats it
            // as off.
            if (m_iEnableGetStatusErr < 0)
                m_iEnableGetStatusErr =
                    static_cast<int>(GetPrivateProfileIntW(m_strModel, L"EnableGetStatusErr", 0, m_strDatFile));
            const int network = m_pResetCommandChannel && m_pResetCommandChannel->IsD4PrintServer() ? 1 : 0;
            CPrinterStatus* status = m_StatusInfo.CreateStatusObject(channel, bytes, static_cast<int>(size), 0,
                                                                     static_cast<int>(SharedBit()), network);
            delete[] bytes;
            // If the reply cannot be turned into an object, an empty status with number 0 replaces
            // the old one, so stale data does not stay on screen.
            if (!status) status = m_StatusInfo.CreateStatusObject(0, nullptr, 0, 0, 0, 0);
            ReplaceStatus(status);
            // The first good reply ends the searching period: the timer is no longer needed, and
            // later failures are shown as communication errors instead of as searching.
            if (!m_bCommErrEnable) {
                if (m_hCommErrTimer) KillTimer(m_hWnd, kTimerCommErr);
                m_hCommErrTimer = 0;
                m_bCommErrEnable = TRUE;
            }
            if (m_pPrinterStatus && m_pPrinterStatus->Record().cancelFlag == 1 && m_pPrinterStatus->IsValid()) {
                trace.Print(L"Request DataCancel\n");
                CancelPrintingData(LayoutType());
            }
            PopupInkOrder();
            CInkInfoDlg& info = m_DialogView.InkInfo();
            if (info.IsOpen()) {
                StatusReplyRecord record{};
                const int number = m_pPrinterStatus ? m_pPrinterStatus->GetRealStatusNo() : 0;
                // Ink codes are taken only from a status that holds real reply data. For the three
                // listed failure numbers, or when the data cannot be read, null is passed instead.
                const bool codes = m_pPrinterStatus && number != kStatusNoAnswer && number != kStatusCommError &&
                                   number != kStatusCommErrorReported && m_pPrinterStatus->GetStatusData(&record);
                info.SetInkIcon(codes ? record.inkCodes : nullptr);
            }
            return 1;
        }
        // The buffer belongs to this method, and it can be non-null here if its size came back as
        // 0.
        delete[] bytes;
        failure = -1;
    }
    trace.Print(L"error : %d\n", failure);
    m_WatchDog.IncrementCounter();
    // These two codes leave the current status as it was; only other failures replace it.
    if (failure == 0 || failure == -2) return failure;
    bool searching = false;
    const int number = CommFailureNumber(searching);
    ReplaceStatus(m_StatusInfo.CreateStatusObject(searching ? 0 : StatusChannelId(), nullptr, 0,
                                                  searching ? kStatusBeforeReply : number, 0, 0));
    return failure;
}

// Sets a status at once from the registry, without a thread result. Codes 3, 4 and 5 correspond to
// -2, -3 and -4 in StatusProc. It does not consult m_bCommErrEnable, so an unknown code gives
// offline or a communication error, not searching. Returns FALSE only when no status object could
// be made, in which case the old one stays.
BOOL CDetail::SetDefStatus() {
    CFuncTrace trace(L"CDetail::SetDefStatus");
    int number = kStatusCommError;
    RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_READ);
    if (m_strKey.IsEmpty() || !key.IsOpen()) {
        trace.Print(L"RegStatus.IsOpen() == 0\n");
    } else {
        if (m_pVqStatus) m_pVqStatus->SetPrinting(1);
        const DWORD com = ReadComStatus(m_strPrinter, m_strPort);
        trace.Print(L"ComStatus : %d\n", static_cast<int>(com));
        switch (com) {
            // TRUE is returned whatever GetStatus reports, because it handles a failed read
            // itself.
            case 1: GetStatus(1); return TRUE;
            case 3: number = kStatusNoAnswer; break;
            case 4: number = kStatusCommErrorReported; break;
            case 5: number = kStatusOffline; break;
            default:
                number = CStatusInfo::CheckPrinterOffline(m_strPrinter) == 1 ? kStatusOffline : kStatusCommError;
        }
    }
    trace.Print(L"error : %d\n", -1);
    CPrinterStatus* status =
        m_StatusInfo.CreateStatusObject(CVqApiChannel::EnumStatusChannel(0), nullptr, 0, number, 0, 0);
    if (!status) {
        trace.Print(L"error : m_pPrinterStatus == NULL\n");
        return FALSE;
    }
    ReplaceStatus(status);
    return TRUE;
}

// Returns the notify setting stored for this printer, port and status. Either output pointer may
// be null; without a status, everything comes back as 0.
int CDetail::GetNotifyState(const CPrinterStatus* status, int* sound, int* soundNumber) {
    int soundFlag = 0, notify = 0;
    if (status) GetNotifySetting(m_strPrinter, m_strPort, status->GetNotifyNo(), &soundFlag, &notify);
    if (sound) *sound = soundFlag;
    if (soundNumber) *soundNumber = status ? status->GetSoundId() : 0;
    return notify;
}

bool CDetail::MeterWatchesJobs() { return m_ProgressMeter.GetJobCount() > 0; }

// Turns the status and job state into a table code, applies the resulting dialog type and returns
// the layout type, or 0 when the window should close. It also informs or starts the wait dialog on
// the way, so calling it is not a mere query.
int CDetail::CheckDialogCondition(const CPrinterStatus* status, const CProgressInfo* progress) {
    CFuncTrace trace(L"CDetail::CheckDialogCondition");
    const int notify = GetNotifyState(status, nullptr, nullptr);
    trace.Print(notify ? L"Status is error\n" : L"Status is normal\n");
    ProgressData record{};
    DWORD code;
    // A job with progress data outranks one that is only waiting, and ready is the fallback. A
    // printing job with a notify state gives 0x200 | 2 = 0x202, whose row leads to type 1.
    if (progress && progress->GetProgressData(&record, 0) && record.dwJobId != 0) {
        trace.Print(L"Job is printing\n");
        code = 0x200;
    } else if (MeterWatchesJobs()) {
        trace.Print(L"Job is waiting\n");
        code = 0x400;
    } else {
        trace.Print(L"Job is ready\n");
        code = 0x100;
    }
    code |= notify ? 2 : 1;
    const int statusNumber = status ? status->GetRealStatusNo() : 0;

    const int row = FindConditionRow(LayoutType(), code, m_bAutoMode != FALSE, m_hHelpWnd && IsWindow(m_hHelpWnd),
                                     statusNumber == s_iLastStatusNo);
    // Without a matching row the current type is kept.
    int next = LayoutType();
    if (row >= 0) {
        next = kConditionTable[row].nextType;
        trace.Print(L"ConditionTable[%d][1] : 0x%08x\n", row, static_cast<unsigned>(kConditionTable[row].flags));
    }

    const bool error = WaitDialogError(notify, statusNumber);
    if (m_hWaitDlg) {
        if (error) {
            trace.Print(L"Send error message to WaitDialog.\n");
            // SendMessageW returns only after the wait dialog has handled the message, so the type
            // change below comes after its reaction.
            SendMessageW(m_hWaitDlg, WM_USERWAITERROR, 0, 0);
        }
    } else {
        DWORD reason = 0;
        if (m_ProgressMeter.GetWaitReason(&reason) && reason == kWaitDoubleSides && !error) {
            const DWORD waitingJob = m_ProgressMeter.GetCurrentJob();
            if (waitingJob != 0) {
                trace.Print(L"Post WM_PROGRESSIF_WAIT message. JobID :0x%08x\n", static_cast<unsigned>(waitingJob));
                // Posted rather than sent, so the wait is handled after this pass has finished
                // with the status and dialog type.
                PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(waitingJob));
                m_dwWaitJobId = 0;
            }
        }
    }
    // Must come after the table lookup, which compares against the number from the previous pass;
    // set earlier, every status would look unchanged.
    s_iLastStatusNo = statusNumber;

    if (next == 0) {
        trace.Print(L"InkMonitor Disable Clear 3\n");
        CInkOrder order(m_printer);
        order.SetDisableState(m_strKey);
        trace.Print(L"CDetail::CheckDialogCondition : exit : dialog end (return 0)\n");
        return 0;
    }
    if (next != LayoutType()) {
        // These two errors are not sent to the wait dialog above, so a hidden window has to come
        // forward itself. LayoutType() still gives the old type here because the change happens
        // afterwards.
        if (m_hWaitDlg && !IsWindowVisible(m_hWnd) && next == kDialogPopup &&
            (statusNumber == kStatusPrinterError || statusNumber == kStatusCoverOpen)) {
            m_DialogView.SetVisible(TRUE);
            ::ShowWindow(m_hWnd, LayoutType() == kDialogHideProgress ? SW_HIDE : SW_SHOW);
        }
        m_DialogView.ChangeDialogType(next);
        // Any type other than the detail one ends the searching period, just as a good reply does
        // in GetStatus.
        if (next != kDialogDetail) {
            if (m_hCommErrTimer) KillTimer(m_hWnd, kTimerCommErr);
            m_hCommErrTimer = 0;
            m_bCommErrEnable = TRUE;
        }
    }
    trace.Print(L"CDetail::CheckDialogCondition : exit : return %d\n", LayoutType());
    return LayoutType();
}

// Plays a status sound once per change of sound number while printing. Returns FALSE when nothing
// is to be played.
BOOL CDetail::SetSoundStatus(const CPrinterStatus* status) {
    CFuncTrace trace(L"CDetail::SetSoundStatus");
    if (!(m_pVqStatus && m_pVqStatus->IsPrinting() == 1 && m_pSoundRes)) {
        // -1 forgets the last sound, so the next print job can play the same number again.
        m_iLastSound = -1;
        return FALSE;
    }
    int sound = 0, number = 0;
    GetNotifyState(status, &sound, &number);
    if (number == m_iLastSound) return FALSE;
    // The number is remembered whether or not it played, so that it plays
    // once per change.
    m_iLastSound = number;
    if (!sound) return FALSE;
    trace.Print(L"PlaySound : No.%d\n", number);
    return m_pSoundRes->PlayStatusSound(static_cast<WORD>(status ? status->GetSoundId() : 0));
}

// Shows one box for each registry value equal to 1. Returns TRUE when none of the three was set,
// and FALSE when a box was shown or the key could not be opened.
BOOL CDetail::ShowVqapiErrorBox() {
    CFuncTrace trace(L"CDetail::ShowVqapiErrorBox");
    QzkapaRegKeyWrapper key(L"Software\\VEXOR\\QTM3\\QTMCommon");
    if (!key.IsOpen()) return FALSE;
    const DWORD values[3] = {key.QueryDword(L"RST_FREPLACE"), key.QueryDword(L"ERR_VQAPIINUSE"),
                             key.QueryDword(L"ERR_OTHERS")};
    // Closed before the boxes, so that the key is not held open while they wait for the user.
    key.Close();
    BOOL none = TRUE;
    CRefString caption;
    caption.LoadString(kStringStatusCaption, m_hResModule);
    for (int i = 0; i < 3; ++i) {
        if (values[i] != 1) continue;
        none = FALSE;
        CRefString text;
        // The string IDs follow the order of the values array: the second value, index 1, uses
        // kStringApiErrFirst + 1. Reordering one without the other would show the wrong text.
        text.LoadString(kStringApiErrFirst + static_cast<UINT>(i), m_hResModule);
        RtlMessageBox(m_hWnd, text, caption, MB_OK);
        // The window ended while a box was open: no more boxes over it.
        if (m_bThreadEnd) break;
    }
    return none;
}

void CDetail::OnTroubleShootBtn() {
    CFuncTrace trace(L"CDetail::OnTroubleShootBtn");
    if (!m_pPrinterStatus) return;
    TroubleDialogInfo info;
    const DWORD type = m_pPrinterStatus->GetTroubleDialogInfo(&info);
    if (type == TROUBLESHOOT_TYPE_NONE) return;
    // From here every path must reach the end of the method, where both flags are restored. A
    // return inside the switch would leave status results blocked and auto mode off.
    m_bTroubleRunning = TRUE;
    const BOOL autoMode = m_bAutoMode;
    // With auto mode off, table rows that require it cannot match while the page or utility is
    // open, though device ID and channel results still reach UpdateStatus.
    m_bAutoMode = FALSE;
    const PrinterInfoSnapshot& names = m_printer;
    switch (type) {
        case TROUBLESHOOT_TYPE_WEB: OpenShellTarget(nullptr, nullptr, info.text, nullptr, nullptr, SW_SHOWNORMAL); break;
        case TROUBLESHOOT_TYPE_PAGE: {
            HWND button = GetDlgItem(m_hWnd, kItemTroubleButton);
            EnableWindow(button, FALSE);
            CTroubleShootDlg dialog;
            dialog.m_hWndOwner = m_hWnd;
            dialog.m_hModule = m_hResModule;
            dialog.DoModal(info.resource);
            EnableWindow(button, TRUE);
            break;
        }
        case TROUBLESHOOT_TYPE_UTILITY:
        case TROUBLESHOOT_TYPE_WINDOW:
        case TROUBLESHOOT_TYPE_SETUP:
        case TROUBLESHOOT_TYPE_PAPERJAM: {
            // The owner is declared in this block so that the library stays loaded until the
            // exported function has returned.
            const ModuleOwner library(LoadUtilityLibrary(names.utilityDllPath));
            if (!library) break;
            const char* name = type == TROUBLESHOOT_TYPE_UTILITY  ? "UtInkReplacementW"
                               : type == TROUBLESHOOT_TYPE_WINDOW ? "WndInkReplacementW"
                               : type == TROUBLESHOOT_TYPE_SETUP  ? "UtSetupfromQtmW"
                                                                  : "WndMethodPaperJamW";
            FARPROC function = GetProcAddress(library.get(), name);
            if (function) {
                trace.Print(type == TROUBLESHOOT_TYPE_UTILITY  ? L"TROUBLESHOOT_TYPE_UTILITY\n"
                            : type == TROUBLESHOOT_TYPE_WINDOW ? L"TROUBLESHOOT_TYPE_WINDOW\n"
                            : type == TROUBLESHOOT_TYPE_SETUP  ? L"TROUBLESHOOT_TYPE_SETUP\n"
                                                               : L"TROUBLESHOOT_TYPE_PAPERJAM\n");
                // This export takes a fifth argument, so it needs its own function type; the other
                // three share the form with four strings. The cast must match the name chosen
                // above, because the compiler cannot check it.
                if (type == TROUBLESHOOT_TYPE_WINDOW)
                    reinterpret_cast<UtilityWindowFunction>(function)(names.printerName, names.driverName,
                                                                      names.portName, names.modelId,
                                                                      info.utilityParam);
                else
                    reinterpret_cast<UtilityFunction>(function)(names.printerName, names.driverName, names.portName,
                                                                names.modelId);
            }
            break;
        }
        default: break;
    }
    m_bAutoMode = autoMode;
    m_bTroubleRunning = FALSE;
    // A window that ended while the page was open reads nothing more.
    if (!m_bThreadEnd) PostMessageW(m_hWnd, WM_RESULT_VQSTATUS, 1, 0);
}
