// The status window's jobs: the progress of the job shown, the waits that
// raise a dialog, the replies of the three command channels, the reset and
// cancel of the current job, and the ordering and low-ink decisions.
#include <cstring>
#include <cwchar>
#include <new>

#include "Detail.h"
#include "WaitDialogs.h"
#include "consumables/CartridgeDialogs.h"
#include "consumables/ChipReplies.h"
#include "consumables/InkMonitor.h"
#include "consumables/InkOrder.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusHelpers.h"

namespace {

// One two-sided dialog of the process at a time, whichever status window
// (of another caller's thread) would open it.
volatile LONG g_waitDialogRunning = 0;

// In milliseconds. The pause is slept on the window's thread, which handles no messages meanwhile.
constexpr DWORD kResetRetryPause = 500;
// A fresh reset sets the count to 1, and a busy reply is answered while the count is at most 3.
// Three repeats raise it to 4, so a printer that stays busy gets four resets in all.
constexpr int kResetRetries = 3;
// The valid flag is a DWORD in bytes 36 to 39, the last four of the 40-byte host block.
constexpr int kHostInfoValidAt = 36;

// Bits whose dialog result 2 ends the wait loop.
constexpr DWORD kEndOnCancel = 0x2 | 0x4 | 0x8 | 0x10 | 0x40 | 0x80 | 0x100 | 0x200 | 0x800 | 0x4000 | 0x8000;
// Of those, the waits whose cancel stops following the job.
constexpr DWORD kStopFollowing = 0x2 | 0x4 | 0x80 | 0x800;

struct InkMonitorRow {
    WORD code;
    const wchar_t* name;
};
// The row with code 0 ends the search in PopupInkMonitor and must stay last.
const InkMonitorRow kInkMonitorTable[] = {{3, L"C"}, {4, L"M"}, {5, L"Y"}, {1, L"BK"}, {0, nullptr}};
constexpr BYTE kInkEndState = 5;
constexpr int kLowInkCodes = 10;

// Levels 253 to 255 are not taken as a remaining amount, and PopupInkMonitor does not store them.
bool SpecialLevel(BYTE level) { return level >= 253; }

bool StartsWith(const BYTE* reply, int length, const char* text) {
    const int n = static_cast<int>(strlen(text));
    // The length is tested first, so a reply shorter than the text is not read past its end. The
    // comparison ignores case.
    return length >= n && AnsiStrNICmp(reinterpret_cast<const char*>(reply), text, n) == 0;
}

}  // namespace

void CDetail::OnProgressIFStatus(WPARAM source, LPARAM value) {
    CFuncTrace trace(L"CDetail::OnProgressIFStatus");
    trace.Print(L"Enter CDetail::OnProgressIFStatus source = %d, lParam = %#x\n", static_cast<int>(source),
                static_cast<unsigned>(value));
    if (m_ProgressMeter.IsThreadEnd() || m_bThreadEnd) {
        trace.Print(L"progress meter thread end or primary thread end:return 0\n");
        return;
    }
    // Updates that arrive while a wait dialog runs are dropped. OnProgressIFWait sends one itself
    // when it is done, unless the wait stays pending.
    if (m_bDispWaitDlg) {
        trace.Print(L"m_bDispWaitDlg == TRUE\n");
        return;
    }
    // Set while a finished job is left on view, so that new progress does not replace it at once.
    if (m_bUseProgressTimer) {
        trace.Print(L"m_bUseProgressTimer == TRUE\n");
        return;
    }
    // Must run first: the condition check and the view both read the m_ProgressInfo that it
    // refreshes.
    ProgressTimer();
    // Type 0 in the condition table means that the window is to close.
    if (CheckDialogCondition(m_pPrinterStatus, &m_ProgressInfo) == 0) {
        EndWindow(kEndOtherwise);
        return;
    }
    m_DialogView.SetViewStatus(m_pPrinterStatus, &m_ProgressInfo);
    // The completed job is held on view for a second; the flag makes this handler ignore updates
    // meanwhile.
    if (m_bProgressFinished) {
        m_hProgressTimer = SetTimer(m_hWnd, kTimerProgress, 1000, nullptr);
        m_bUseProgressTimer = TRUE;
    }
}

int CDetail::ProgressTimer() {
    CFuncTrace trace(L"CDetail::ProgressTimer");
    ProgressData shown{};
    // The id of the job shown is taken before Store overwrites the record; the comparisons below
    // need the old one.
    const DWORD previous = m_ProgressInfo.GetProgressData(&shown, 0) ? shown.dwJobId : 0;
    // Turns the stored record into that of a completed job and sets the finished flag. The caller
    // uses that flag to start the one-second timer.
    auto markComplete = [&]() {
        if (!m_ProgressInfo.IsValid()) return;
        ProgressData record{};
        m_ProgressInfo.GetProgressData(&record, 1);
        record.progress[0] = record.progress[1] = 100;
        record.info104Present = 1;
        record.info104Value = 0;
        m_ProgressInfo.Store(record);
        m_bProgressFinished = TRUE;
    };
    auto clearDisable = [&](const wchar_t* line) {
        trace.Print(line);
        CInkOrder order(m_printer);
        order.SetDisableState(m_strKey);
    };

    ProgressData current{};
    const bool found = m_ProgressMeter.CopyRecordIfPresent(current);
    if (found)
        trace.Print(L"Progress Information : Found JobID = %#x, Param = %#x, Progress = %d/%d\n",
                    static_cast<unsigned>(current.dwJobId), static_cast<unsigned>(current.dwParam),
                    static_cast<int>(current.progress[0]), static_cast<int>(current.progress[1]));
    else
        trace.Print(L"Progress Information : Not Found\n");

    // A record whose dwParam is 0 is treated like no record at all.
    if (found && current.dwParam != 0) {
        // A followed job that gives way to another is shown as complete first. If job 12 is on
        // view and the meter now reports 13, this call marks 12 as 100 percent and does not store
        // 13. On the next call the finished flag is set, so the branch below stores 13.
        if (m_ProgressInfo.IsValid() && !m_bProgressFinished && m_bFollowProgress && previous != current.dwJobId) {
            markComplete();
            clearDisable(L"InkMonitor Disable Clear 1\n");
            // Noted already here, so that the next call, which stores this job, does not clear the
            // disable state a second time.
            m_dwLastJobId = current.dwJobId;
        } else {
            m_ProgressInfo.Store(current);
            m_bProgressFinished = FALSE;
            // Following resumes only with a different job. One that the user cancelled but that
            // still reports stays unfollowed.
            if (previous != current.dwJobId) m_bFollowProgress = TRUE;
            if (m_dwLastJobId != 0 && m_dwLastJobId != current.dwJobId)
                clearDisable(L"InkMonitor Disable Clear 2\n");
            m_dwLastJobId = current.dwJobId;
        }
    } else if (m_ProgressInfo.IsValid() && !m_bProgressFinished && m_bFollowProgress) {
        // The followed job has left the meter, which is taken as its completion.
        markComplete();
    } else {
        // Reached when the finished job has had its turn or the job was no longer followed. The
        // flags go back to their starting values for the next job.
        m_ProgressInfo.Clear();
        m_bProgressFinished = FALSE;
        m_bFollowProgress = TRUE;
    }
    // Runs on each update, whether or not a job was found.
    PopupInkMonitor();
    trace.Print(L"CDetail::ProgressTimer : exit\n");
    return 1;
}

void CDetail::OnProgressIFWait(WPARAM wParam, LPARAM lParam) {
    CFuncTrace trace(L"CDetail::OnProgressIFWait");
    const DWORD jobId = static_cast<DWORD>(lParam);
    trace.Print(L"Enter CDetail::OnProgressIFWait wParam = %d, lParam = %#x\n", static_cast<int>(wParam),
                static_cast<unsigned>(jobId));
    if (jobId == 0) {
        trace.Print(L"Exit CDetail::OnProgressIFWait JobID = 0\n");
        return;
    }
    if (m_bThreadEnd) return;
    if (m_bDispWaitDlg) {
        // A notice that comes while a wait dialog runs (forwarded by it, or
        // sent by the meter) is taken up once the dialog has returned.
        trace.Print(L"a wait dialog runs: the wait is taken up after it\n");
        // Only the latest job id is kept; a further notice replaces it.
        m_dwDeferredWaitJobId = jobId;
        return;
    }
    if (m_bSizeMove) {
        // No dialog is opened while the window is being moved or sized. The job id is put aside
        // and a 100 ms timer set; a timer already running is kept and only the id changes.
        m_dwWaitJobId = jobId;
        if (!m_hWaitTimer) m_hWaitTimer = SetTimer(m_hWnd, kTimerWait, 100, nullptr);
        return;
    }
    // Set before the first dialog, because the dialog's own message loop can deliver further
    // status and wait messages to this window.
    m_bDispWaitDlg = TRUE;
    if (IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);

    DWORD reason = 0;
    bool pending = false;
    // Takes the outstanding reasons one after another. An answered reason is cleared at the end of
    // the round; if it were not, GetWaitReason could give it again and the same dialog would
    // reappear.
    while (!m_bThreadEnd && m_ProgressMeter.GetWaitReason(&reason)) {
        INT_PTR result = RunWaitDialog(reason, jobId);
        // Nothing is acted on for a dialog that the window's end cut short.
        if (m_bThreadEnd) break;
        // The reason is left set in the meter, so a later notice can raise the dialog again.
        if (result == kWaitPending) {
            pending = true;
            break;
        }
        // From here on there are two results: 2 for cancel and 1 for everything else.
        if (result != 2) result = 1;

        if (reason == 0x1) {
            if (result == 2) {
                trace.Print(L"*** Cancel job ***\n");
                // Cancelling takes the route of the stop button, sent as its command so that it is
                // handled before the loop is left.
                SendMessageW(m_hWnd, WM_COMMAND, kItemStopButton, 0);
                break;
            }
            if (m_pResetCommandChannel) m_pResetCommandChannel->SendExCommand();
        } else if ((reason & kEndOnCancel) && result == 2) {
            // A cancelled reason is not cleared. Reason 0x10 with result 2 just ends the loop,
            // while 0x4 also stops following, so that the job is not shown as complete when it
            // disappears.
            if (reason & kStopFollowing) m_bFollowProgress = FALSE;
            break;
        }
        CFuncTrace clear(L"CProgressMeter::ClearWaitReason");
        clear.Print(L"dwWaitReason = 0x%08x\n", static_cast<unsigned>(reason));
        m_ProgressMeter.ClearWaitReason(reason);
    }
    // Must be reset before the status message below is sent, since OnProgressIFStatus returns at
    // once while it is set.
    m_bDispWaitDlg = FALSE;
    if (!m_bThreadEnd) {
        if (!pending) SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 2, 0);
        // Posted, so that the window's own loop takes it up.
        if (m_dwDeferredWaitJobId)
            PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(m_dwDeferredWaitJobId));
    }
    m_dwDeferredWaitJobId = 0;
    trace.Print(L"Exit CDetail::OnProgressIFWait\n");
}

INT_PTR CDetail::RunWaitDialog(DWORD reason, DWORD jobId) {
    CFuncTrace trace(L"CDetail::RunWaitDialog");
    // The kind tells the dialogs how to read the name passed with it: 0 for a port, 1 for a
    // printer.
    const int nameKind = m_bUsePort ? 0 : 1;
    const wchar_t* name = m_bUsePort ? m_strPort : m_strPrinter;
    if (reason == 0x1) {
        trace.Print(L"*** VMCH check start ***\n");
        m_dwWaitJobId = 0;
        CVmchWaitDialog check(m_printer);
        check.SetStatusWindow(m_hWnd);
        const INT_PTR result = check.DoModal(m_strPrinter, m_strDatFile, &m_ProgressMeter);
        trace.Print(L"*** VMCH check end ***\niResult : %d\n", static_cast<int>(result));
        // The check has its own code for "no answer"; it is translated because the caller's loop
        // tests for kWaitPending.
        return result == kCheckPending ? static_cast<INT_PTR>(kWaitPending) : result;
    }
    if (reason == kWaitDoubleSidesEnd || reason == kWaitDoubleSides) {
        // Claims the process-wide flag in one atomic step. Each return after this point must set
        // it back to 0, or no status window of the process could open this dialog again.
        if (InterlockedCompareExchange(&g_waitDialogRunning, 1, 0) != 0) {
            trace.Print(L"WaitDialog is running. return 0\n");
            return kWaitPending;
        }
        trace.Print(L"*** double side printing dialog start ***\n");
        const int notify = GetNotifyState(m_pPrinterStatus, nullptr, nullptr);
        const int number = m_pPrinterStatus ? m_pPrinterStatus->GetRealStatusNo() : 0;
        // A status that calls for a notice holds the dialog back, except for numbers 20, 32 and
        // kStatusCommError. The reason stays pending and m_dwWaitJobId is not yet touched.
        if (notify && number != 20 && number != kStatusCommError && number != 32) {
            trace.Print(L"Reserve processing (error status)\n");
            InterlockedExchange(&g_waitDialogRunning, 0);
            return kWaitPending;
        }
        m_dwWaitJobId = 0;
        // The main window is hidden behind the dialog, except with status number 20 or 32 in a
        // layout other than the progress one.
        if (!((number == 20 || number == 32) && LayoutType() != kDialogProgress)) {
            trace.Print(L"Main Dialog hides\n");
            m_DialogView.SetVisible(FALSE);
            ::ShowWindow(m_hWnd, SW_HIDE);
        }
        CDoubleSidesDlg dialog(m_hWnd);
        dialog.m_hModule = m_hResModule;
        const INT_PTR result = dialog.Run(reason, &m_ProgressMeter, nameKind, name, jobId);
        m_DialogView.SetVisible(TRUE);
        // A window in the hidden layout stays hidden after the dialog, and one that is ending is
        // not shown again.
        if (!m_bThreadEnd) ::ShowWindow(m_hWnd, LayoutType() == kDialogHideProgress ? SW_HIDE : SW_SHOW);
        InterlockedExchange(&g_waitDialogRunning, 0);
        trace.Print(L"*** double side printing dialog end ***\n");
        return result;
    }
    if (reason == kWaitInkSave) {
        trace.Print(L"*** BKINKSAVE Judgment start ***\n");
        CInkSaveDlg dialog(m_hWnd, &m_ProgressMeter);
        dialog.m_hModule = m_hResModule;
        dialog.m_hWndOwner = m_hWnd;
        INT_PTR result = dialog.DoModal();
        trace.Print(L"*** BKINKSAVE Judgment end ***\niResult : %d\n", static_cast<int>(result));
        // Nothing is sent to the printer when the user gave no answer or the window is ending.
        if (m_bThreadEnd || result == kWaitPending) return result;
        // The printer waits for an answer: a dialog that could not be shown
        // answers "print normally".
        if (result == -1) result = 1;
        m_ProgressMeter.SendInkSaveCommand(jobId, static_cast<int>(result));
        return result;
    }
    if (reason == kWaitPlatenGap || reason == kWaitPlatenGapWide) {
        trace.Print(L"*** PG Lever alert dialog start ***\n");
        CPGapDlg dialog(m_hWnd);
        dialog.m_hModule = m_hResModule;
        const INT_PTR result = dialog.DoModal(reason, &m_ProgressMeter, nameKind, name, jobId);
        trace.Print(L"*** PG Lever alert dialog end ***\n");
        return result;
    }
    // A reason with no dialog counts as answered, so the caller clears it and goes on to the next.
    return 1;
}

void CDetail::OnVqSendRev(WPARAM channel, LPARAM length) {
    if (m_bThreadEnd) return;
    CFuncTrace trace(L"CDetail::OnVqSendRev");
    // A missing channel and a handle of 0 or less are both given as 0.
    auto handleOf = [](const CVqCmdChnl* c) { return c && c->GetHandle() > 0 ? c->GetHandle() : 0; };
    trace.Print(L"CommandChannelHandle : %d\n", handleOf(m_pCommandChannel));
    trace.Print(L"VmchRemainChannelHandle : %d\n", handleOf(m_pVmchRemainChannel));
    trace.Print(L"ResetCommandChannelHandle : %d\n", handleOf(m_pResetCommandChannel));
    const int handle = static_cast<int>(channel), n = static_cast<int>(length);
    CVqCmdChnl* target = nullptr;
    for (CVqCmdChnl* c : {m_pCommandChannel, m_pVmchRemainChannel, m_pResetCommandChannel})
        if (c && handleOf(c) == handle) {
            target = c;
            break;
        }
    // A notice whose handle matches none of the three channels is ignored.
    if (!target) return;
    CVqCmdPacket packet;
    if (!target->GetReply(packet)) return;
    trace.Print(L"Result = %d\n", n);
    const BYTE* reply = packet.GetReply();
    const int replyLength = packet.GetReplyLength();
    if (reply && replyLength > 0) {
        const CRefString text(reinterpret_cast<const char*>(reply));
        trace.Print(L"Buffer : %s\n", static_cast<const wchar_t*>(text));
    }
    // Limits the comparison to what was both announced and received: with 20 announced and 12
    // held, 12 bytes are compared. Without a reply it is 0 and no text matches.
    const int compared = reply ? (n < replyLength ? n : replyLength) : 0;
    if (target == m_pVmchRemainChannel && n > 0 && reply) {
        int first = -1, second = -1;
        ParsePsIrReply(reply, replyLength, &first, &second);
        StatusReplyRecord record{};
        int levels[10] = {};
        PercentMessageView view;
        if (m_pPrinterStatus && m_pPrinterStatus->GetStatusData(&record)) {
            // The levels array holds ten values, so a larger count from the record is cut to ten.
            const int count = record.inkLevelCount < 10 ? record.inkLevelCount : 10;
            for (int i = 0; i < count; ++i) levels[i] = record.inkLevels[i];
            view.inkValues = levels;
            view.inkCount = count;
        }
        view.messageWindow = GetDlgItem(m_hWnd, kItemInkNote);
        SetPercentMessage(view, first, second);
    } else if (target == m_pResetCommandChannel) {
        // The retries end on an OK reply, on an empty or failed one, and for any print server type
        // other than 1. A reply that is neither OK nor one of the two busy ones leaves the count
        // as it is.
        if (target->GetPrintServerType() != 1 || n <= 0 || StartsWith(reply, compared, "rj:OK;")) {
            m_iResetRetry = 0;
        } else if ((StartsWith(reply, compared, "rj:NA;") || StartsWith(reply, compared, "rj:BUSY;")) &&
                   m_iResetRetry <= kResetRetries) {
            Sleep(kResetRetryPause);
            // Forced, because the job was already checked when the first reset was sent, and not
            // afresh, so that the count goes up.
            SendReset(1, false);
        }
    }
    // Comes last, after the branches above have read the reply.
    target->DiscardReply();
}

BOOL CDetail::SendResetCommand(int force) { return SendReset(force, true); }

BOOL CDetail::SendReset(int force, bool afresh) {
    CFuncTrace trace(L"CDetail::SendResetCommand");
    if (!m_pResetCommandChannel || m_pResetCommandChannel->GetHandle() < 0) return FALSE;
    ProgressData record{};
    // A forced read, so the job id is taken even from a record that hands out nothing otherwise.
    m_ProgressInfo.GetProgressData(&record, 1);
    BYTE host[40] = {};
    DWORD jobId = record.dwJobId;
    // The job id and host data must come from the same source: both from the progress record or,
    // when that is not valid, both from the meter's current job.
    if (m_ProgressInfo.IsValid()) {
        memcpy(host, record.hostInfo, sizeof host);
    } else {
        trace.Print(L"JobInfo from ProgressIFTask\n");
        // A wait at the job's first query comes before its first status.
        jobId = m_ProgressMeter.GetCurrentJob(host);
    }
    DWORD hostValid;
    memcpy(&hostValid, host + kHostInfoValidAt, sizeof hostValid);
    // The length byte comes from the host data and is limited to kJobNameMax, because it sets how
    // many bytes are compared and passed on.
    const BYTE nameLength = host[0] <= kJobNameMax ? host[0] : static_cast<BYTE>(kJobNameMax);
    const BYTE nameType = host[1];
    const BYTE* name = host + 2;
    trace.Print(L"Current Job ID : 0x%08X\n", static_cast<unsigned>(jobId));
    trace.Print(L"*** Host infomation from Pimbrel ***\n");
    trace.Print(L"Host infomation m1 = %#x\n", nameType);
    trace.Print(L"Host infomation Length = %#x\n", host[0]);
    trace.Dump(name, kJobNameMax, L"Binary_Data:");
    // Without valid host data the job cannot be named to the printer, so even a forced reset is
    // refused.
    if (!hostValid) {
        trace.Print(L"HostInfo is invalid\n");
        return FALSE;
    }
    auto send = [&]() {
        trace.Print(L"Send command !!\n");
        m_pResetCommandChannel->ResetPrinterRJ(jobId, nameType, name, nameLength);
        // A reset not sent leaves the retries of the one before counting.
        m_iResetRetry = afresh ? 1 : m_iResetRetry + 1;
        return TRUE;
    };
    // A forced reset skips the comparisons below, which make sure that the printer is still
    // working on this job.
    if (force == 1) return send();

    StatusReplyRecord status{};
    if (!m_pPrinterStatus || !m_pPrinterStatus->GetStatusData(&status)) return FALSE;
    const DWORD statusJob = m_pPrinterStatus->GetStatusJobID();
    // Id 0 means that the status names no job, so there is nothing to compare with.
    if (statusJob == 0) return FALSE;
    trace.Print(L"Status Job ID : 0x%08X\n", static_cast<unsigned>(statusJob));

    // Decides whether the job's name must match as well as its id. It must over the network, and
    // over a share unless IsEMFSpool answers 1. On a local connection the id alone decides.
    bool check;
    if (m_pResetCommandChannel->GetSelectedMode() & 0x8000) {
        if (m_pResetCommandChannel->GetSelectedChannel() == kNetworkChannel) {
            trace.Print(L"Network connection !!\n");
            check = true;
        } else {
            trace.Print(L"Share connection !!\n");
            check = CPrinterStatus::IsEMFSpool(jobId, m_strPrinter, m_strPort) != 1;
        }
    } else {
        trace.Print(L"Local connection !!\n");
        check = false;
    }
    bool sameName = true;
    if (check) {
        trace.Print(L"Check Job Name !!\n");
        // One byte longer than the status field, so the copied name is always terminated.
        char statusName[sizeof status.jobData + 1] = {};
        memcpy(statusName, status.jobData, sizeof status.jobData);
        if (nameType == 1) {
            // A name of type 1 is compared as raw bytes over its stated length; other names are
            // compared as text up to the first null.
            sameName = memcmp(name, statusName, nameLength) == 0;
        } else {
            char hostName[kJobNameMax + 1] = {};
            memcpy(hostName, name, kJobNameMax);
            sameName = strcmp(hostName, statusName) == 0;
        }
    } else {
        trace.Print(L"Check Job Name through !!\n");
    }
    trace.Print(L"Job name is %s !!\n", sameName ? L"TRUE" : L"FALSE");
    trace.Print(L"Job ID is %s !!\n", jobId == statusJob ? L"TRUE" : L"FALSE");
    // Name and id must both agree. If the record has job 0x15 and the status names 0x16, nothing
    // is sent even when the names are equal.
    if (sameName && jobId == statusJob) return send();
    return FALSE;
}

void CDetail::CancelPrintingData(int layoutType) {
    CFuncTrace trace(L"CDetail::CancelPrintingData");
    // The unforced reset comes first and decides: when the printer's status names another job, it
    // returns FALSE, and neither the buttons nor the meter are touched.
    if (!MeterWatchesJobs() || !SendResetCommand(0)) return;
    if (layoutType == kDialogProgress) {
        m_DialogView.DisableStopButton();
        m_DialogView.DisablePauseButton();
    }
    // The read is forced so that it yields the same job id that SendReset used.
    CancelFollowedJob(1);
}

void CDetail::PopupInkOrder() {
    CFuncTrace trace(L"CDetail::PopupInkOrder");
    // An empty key would name the root of the user's registry.
    if (m_strKey.IsEmpty()) return;
    CInkOrder order(m_printer);
    const PrinterInfoSnapshot& info = m_printer;
    DWORD popup = 0;
    {
        RegKeyWrapper user(HKEY_CURRENT_USER, info.currentUserKey, FALSE, KEY_READ);
        if (!info.currentUserKey.IsEmpty() && user.IsOpen()) {
            // The value -1 marks a missing entry. The user's own setting wins: 0 there means no
            // popup even if the machine-wide value is 1. Only when it is missing is the machine
            // key read, and the broker only when that key cannot be opened.
            popup = user.QueryDword(L"IoEnablePopup", static_cast<DWORD>(-1));
            if (popup == static_cast<DWORD>(-1)) {
                CRefString path;
                path.Format(L"Software\\VEXOR\\%s IO_URL", static_cast<const wchar_t*>(info.driverName));
                RegKeyWrapper machine(HKEY_LOCAL_MACHINE, path, FALSE, KEY_READ);
                if (machine.IsOpen()) {
                    popup = machine.QueryDword(L"EnablePopup", 0);
                } else {
                    QzkapaRegKeyWrapper broker(path);
                    popup = broker.IsOpen() ? broker.QueryDword(L"EnablePopup") : 0;
                }
                if (popup == static_cast<DWORD>(-1)) popup = 0;
            }
        }
    }
    // Values other than 1 leave the popup off.
    if (popup != 1) {
        trace.Print(L"EnablePopup is 0\n");
        return;
    }
    StatusReplyRecord record{};
    if (!m_pPrinterStatus || !m_pPrinterStatus->GetStatusData(&record)) return;
    const bool enabled = order.IsOrderEnabled() != FALSE;
    const int inks = record.inkLevelCount < 4 ? record.inkLevelCount : 4;
    static const wchar_t* const kLast[4] = {L"InkOrderLast_1", L"InkOrderLast_2", L"InkOrderLast_3",
                                             L"InkOrderLast_4"};
    static const wchar_t* const kLevel[4] = {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3",
                                              L"InkOrderLevel_4"};
    bool rose = false;
    {
        RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_READ);
        for (int i = 0; i < inks; ++i) {
            // A missing entry counts as 100, so the first run sees no rise in a level of up to 100
            // percent.
            const DWORD last = enabled && key.IsOpen() ? key.QueryDword(kLast[i], 100) : 0;
            // A level above the one stored last time, such as 95 after 10, means that the ink was
            // renewed and the order levels must be set anew.
            if (static_cast<DWORD>(record.inkLevels[i]) > last) {
                rose = true;
                break;
            }
        }
    }
    // The lowest level of up to ten inks decides. With no levels it keeps the maximum, which no
    // armed level exceeds, so no order is called for.
    DWORD low = 0xFFFFFFFF;
    for (int i = 0; i < record.inkLevelCount && i < 10; ++i)
        if (record.inkLevels[i] < low) low = record.inkLevels[i];
    if (record.inkLevelCount == 0) low = 0xFFFFFFFF;

    DWORD threshold[4];
    for (int i = 0; i < 4; ++i) threshold[i] = static_cast<DWORD>(order.GetThreshold(i));
    if (rose && enabled) {
        order.GetBorderLine(info.driverName);
        // Read again because GetBorderLine has run since the first reading.
        for (int i = 0; i < 4; ++i) threshold[i] = static_cast<DWORD>(order.GetThreshold(i));
        RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_ALL_ACCESS);
        if (key.IsOpen()) {
            // Picks the first threshold not above the lowest ink. With thresholds 50, 30, 10, 0
            // and a lowest level of 20, v goes from 50 to 30 to 10 and stays there. All four
            // entries get this one value.
            DWORD v = threshold[0];
            if (threshold[0] > low) v = threshold[1];
            if (threshold[1] > low) v = threshold[2];
            if (threshold[2] > low) v = threshold[3];
            for (const wchar_t* name : kLevel) key.SetDword(name, v);
        }
    }
    // The smallest stored order level. It stays at the maximum when ordering is off or nothing is
    // stored, so any real level then lies below it.
    DWORD armed = 0xFFFFFFFF;
    if (enabled) {
        RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_READ);
        if (key.IsOpen())
            for (const wchar_t* name : kLevel) {
                const DWORD level = key.QueryDword(name, 0xFFFFFFFF);
                if (level < armed) armed = level;
            }
    }
    bool call = false;
    DWORD passed = 0;
    // An empty ink calls for an order whatever level is armed, and the threshold passed on is 0.
    if (low == 0) {
        call = true;
    } else if (armed > low) {
        // Later tests overwrite earlier ones, so the last threshold above the level is kept. With
        // 50, 30, 10, 0 and a level of 20, that is 30.
        if (threshold[0] > low) passed = threshold[0];
        if (threshold[1] > low) passed = threshold[1];
        if (threshold[2] > low) passed = threshold[2];
        if (threshold[3] == low) passed = threshold[3];
        call = true;
    }
    if (call) {
        RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_READ);
        // The user's choice to be left alone suppresses the call until the entry is changed.
        if (enabled && key.IsOpen() && key.QueryDword(L"InkOrderDisable", 0) == 1) call = false;
    }
    if (call && order.CheckPopupState(m_strKey)) call = false;
    if (call) order.CallInkOrder(record, static_cast<int>(passed));
    if (enabled) {
        // Stored last, since the rise test above compares with the levels of the previous call.
        RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_ALL_ACCESS);
        if (key.IsOpen())
            for (int i = 0; i < inks; ++i) key.SetDword(kLast[i], record.inkLevels[i]);
    }
}

void CDetail::PopupInkMonitor() {
    CFuncTrace trace(L"CDetail::PopupInkMonitor");
    const PrinterInfoSnapshot& info = m_printer;
    if (info.driverName.IsEmpty() || info.currentUserKey.IsEmpty()) return;
    const CRefString switchPath = info.currentUserKey + L"\\IC_JP";
    RegKeyWrapper user(HKEY_CURRENT_USER, switchPath, FALSE, KEY_READ);
    // The user's copy of the switches is made once from the machine-wide key. When it exists,
    // later changes to the machine key have no effect here.
    if (user.IsOpen()) {
        trace.Print(L"HKCU IC_JP already exist\n");
    } else {
        CRefString machinePath;
        machinePath.Format(L"software\\VEXOR\\%s IC_JP", static_cast<const wchar_t*>(info.driverName));
        RegKeyWrapper machine(HKEY_LOCAL_MACHINE, machinePath, FALSE, KEY_READ);
        if (!machine.IsOpen()) {
            trace.Print(L"Open error : HKLM IC_JP\n");
            return;
        }
        const DWORD initialize = machine.QueryDword(L"Initialize", 0), disable = machine.QueryDword(L"Disable", 0);
        RegKeyWrapper made(HKEY_CURRENT_USER, switchPath, TRUE, KEY_ALL_ACCESS);
        if (!made.IsOpen()) {
            trace.Print(L"Open error : HKCU IC_JP\n");
            return;
        }
        made.SetDword(L"Initialize", initialize);
        made.SetDword(L"Disable", disable);
        if (made.QueryDword(L"Initialize", 0) != 0) {
            for (;;) {
                // Index 0 is read each time because a deletion moves the remaining subkeys up. A
                // failed deletion ends the loop, which would otherwise meet the same subkey
                // forever.
                const CRefString first = made.EnumKey(0);
                if (first.IsEmpty() || !made.DeleteKeyTree(first)) break;
            }
            // Reset so that the stored ink entries are not cleared by this value again.
            made.SetDword(L"Initialize", 0);
        }
        made.Close();
        // Opened again for reading, so the Disable test below works the same for a new and an
        // existing key.
        user.Open(HKEY_CURRENT_USER, switchPath, KEY_READ);
    }
    if (user.IsOpen() && user.QueryDword(L"Disable", 0) == 1) {
        trace.Print(L"InkMonitorPopup Disable    = %d\n", 1);
        return;
    }
    StatusReplyRecord record{};
    if (!m_pPrinterStatus || !m_pPrinterStatus->GetStatusData(&record)) {
        trace.Print(L"Don't Get Status\n");
        return;
    }
    const int inks = StatusProfile().inkColorCount;
    // The record's codes and levels are read for at most ten inks.
    const int known = inks < 10 ? inks : 10;
    for (int i = 0; i < known; ++i) {
        CRefString path;
        path.Format(L"%s\\IC_JP\\PopupInk%.2d", static_cast<const wchar_t*>(info.currentUserKey), i);
        RegKeyWrapper key(HKEY_CURRENT_USER, path, TRUE, KEY_ALL_ACCESS);
        const InkMonitorRow* row = kInkMonitorTable;
        while (row->code != 0 && row->code != record.inkCodes[i]) ++row;
        // An ink code missing from the table ends the whole method: the inks after it are not
        // stored and the monitor is not started.
        if (row->code == 0) return;
        if (!key.IsOpen()) continue;
        // A slot that now holds another colour starts over, so the popup state of the earlier ink
        // does not carry over.
        if (wcscmp(key.QueryString(L"Color", L""), row->name) != 0) {
            key.SetDword(L"Popup", 0);
            key.SetDword(L"InkRemain", 100);
            key.SetDword(L"IsPopup", 0);
            key.SetString(L"Color", row->name);
        }
        const BYTE level = record.inkLevels[i];
        if (!SpecialLevel(level)) {
            // A level above the stored one, such as 80 after 5, clears the popup mark, so the ink
            // can be announced again. The test must come before the new level is stored.
            if (level > key.QueryDword(L"InkRemain", 0)) key.SetDword(L"Popup", 0);
            key.SetDword(L"InkRemain", level);
        }
    }
    trace.Print(L"InkStatus Write Registry Complete\n");
    CInkMonitor monitor(info.currentUserKey);
    // In this error state the monitor is run with "E" for each ink whose level is 0.
    if (record.errorCode == kInkEndState)
        for (int i = 0; i < known; ++i)
            if (record.inkLevels[i] == 0)
                monitor.InkMonitorExec(info.printerName, info.driverName, info.portName, info.modelId, L"E",
                                       static_cast<DWORD>(i));
    const int warnings = record.warningCount < 30 ? record.warningCount : 30;
    // Warning codes from 0x10 up stand for the inks by index: 0x12 runs the monitor with "L" for
    // ink 2. Codes beyond the known inks match nothing.
    for (int w = 0; w < warnings; ++w)
        for (int i = 0; i < known && i < kLowInkCodes; ++i)
            if (record.warningCodes[w] == 0x10 + i)
                monitor.InkMonitorExec(info.printerName, info.driverName, info.portName, info.modelId, L"L",
                                       static_cast<DWORD>(i));
}
