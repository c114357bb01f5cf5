/*
 * Runs each cartridge check as a chain of worker messages behind one blocking call. RunCheck
 * starts the run, OnInitDialog opens the channel and starts the worker, and the worker's messages
 * reach the same handlers through DialogProc or, without a window, through OnChannelCallback. A
 * handler that finishes the check leaves its code in m_result and calls EndCheck, which raises
 * m_end and stops the worker. The second check first runs a whole first check, because the RC
 * field found there can choose the slots, and then asks slot by slot until its mask is used up.
 */
#include "CartridgeCheck.h"

#include <cwchar>
#include <new>

#include "printerstatus/PrinterStatus.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/WorkerThread.h"

namespace {

// A status reply shorter than this carries no status.
constexpr int kShortestStatus = 11;
// A status with any other number of ink levels is refused as kCheckNoStatus.
constexpr int kInksOfTheCheck = 4;
// One bit for each of the slots 0 to 3: 1 + 2 + 4 + 8.
constexpr DWORD kAllSlots = 15;
constexpr DWORD kCommandChannel = 0x10000005;
// The timer of a check window's bound.
constexpr UINT_PTR kCheckBoundTimer = 0x4342;

int SlotFlag(int slot) { return 1 << slot; }

}  // namespace

// Bits 16 and up are dropped. For example 0x0201 folds to 0x02 | 0x01 = 3, so mask 15 flags slots
// 0 and 1, while mask 1 leaves only slot 0.
DWORD FoldLogoResult(DWORD logoResult, DWORD mask) { return ((logoResult >> 8 & 0xFF) | (logoResult & 0xFF)) & mask; }

// A slot outside the mask gets 0, the same as a slot without an error, so the outcome alone does
// not tell which slots were judged.
void VmchWrDlg::CheckLOGOflagErr(DWORD logoResult, DWORD mask, CartridgeOutcome& outcome) {
    CFuncTrace trace(L"VmchWrDlg::CheckLOGOflagErr");
    outcome.Clear();
    const DWORD folded = FoldLogoResult(logoResult, mask);
    trace.Print(L"Logo check Result & RC flag = %#x\n", static_cast<unsigned>(folded));
    for (int slot = 0; slot < kCartridgeSlots; ++slot) {
        outcome.flags[slot] = folded >> slot & 1;
        trace.Print(L"*** Bit %d   ink : %s\n", slot, outcome.flags[slot] ? L"Error ***" : L"Ok    ***");
    }
}

namespace {

AdjustableWait g_windowlessCheckWait(kWindowlessCheckWait);

}  // namespace

DWORD WindowlessCheckWait() { return g_windowlessCheckWait.Get(); }

void SetWindowlessCheckWait(DWORD milliseconds) { g_windowlessCheckWait.Set(milliseconds); }

// The worker is ended before the channel is closed and deleted, so that it does not run on a
// deleted object. A negative handle means there is nothing to close. The caller's pointer becomes
// null, which makes a second call do nothing.
void DropCommandChannel(CVqCmdChnl*& channel) {
    if (!channel) return;
    channel->EndBlockingThread(1);
    if (channel->GetHandle() >= 0) channel->CloseChannel();
    delete channel;
    channel = nullptr;
}

void CCheckEngine::ChannelCallbackThunk(void* engine, UINT message, WPARAM wParam, LPARAM lParam) {
    if (engine) static_cast<CCheckEngine*>(engine)->OnChannelCallback(message, wParam, lParam);
}

int CCheckEngine::RunCheck(CFuncTrace& trace, int silentCode) {
    // Cleared so that its value after DoModal tells whether a window was made in this run.
    m_hWnd = nullptr;
    m_silentCode = silentCode;
    const INT_PTR run = DoModal();
    if (run == 1 || run == 2) return m_result;
    // A window that was made but ended with another value fails the check; the start without a
    // window below is only for a run that never got one.
    if (m_hWnd) return m_result = kCheckWindowEnded;
    trace.Print(L"Faild to create window\n");
    // The worker reports through the callback until the check ends it.
    if (!OnInitDialog()) return m_result;
    // The wait is for the thread and not for m_end, because a check that ends on the worker cannot
    // wait for it. With no thread handle the result is returned as it stands.
    HANDLE thread = WorkerThread();
    if (thread && !WaitForThreadEnd(thread, WindowlessCheckWait())) {
        trace.Print(L"the check did not end within %u ms\n", static_cast<unsigned>(WindowlessCheckWait()));
        // Stopped, the worker tells nothing more: what it found counts for
        // nothing, and nothing of the check is touched by it afterwards.
        EndWorker(1);
        // Written after the worker was stopped, so that the silent code replaces whatever a late
        // callback stored.
        m_end = 1;
        m_result = silentCode;
    }
    return m_result;
}

void CCheckEngine::PreInitDialog(HWND window, WPARAM, LPARAM) {
    // Without a timer procedure the expiry arrives as WM_TIMER in DialogProc, on the window's own
    // thread, and so takes turns with the worker's posted messages.
    SetTimer(window, kCheckBoundTimer, WindowlessCheckWait(), nullptr);
}

// Both engines pass on the messages they do not handle; an override that does not would lose the
// bound on its run.
INT_PTR CCheckEngine::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kCheckBoundTimer) {
        OnCheckBound();
        return TRUE;
    }
    return CModelessDialog::DialogProc(window, message, wParam, lParam);
}

void CCheckEngine::OnCheckBound() {
    CFuncTrace trace(L"CCheckEngine::OnCheckBound");
    // A window timer repeats until it is killed.
    KillTimer(m_hWnd, kCheckBoundTimer);
    // The check has already ended, and its result must stand.
    if (m_end) return;
    trace.Print(L"the check did not end within %u ms\n", static_cast<unsigned>(WindowlessCheckWait()));
    // As without a window: the worker, stopped, tells nothing more, and
    // what it found counts for nothing.
    m_result = m_silentCode;
    EndCheck();
}

void CCheckEngine::EndCheck() {
    // Raised before the worker is stopped: a status or command reply that is still queued then
    // finds the flag and is not judged. Callers set m_result beforehand, since the run may return
    // it from here on.
    m_end = 1;
    // Without a window this may be the worker's own thread, and a thread that waits for its own
    // end waits forever.
    EndWorker(m_hWnd ? 1 : 0);
    if (m_hWnd) EndRun(IDOK);
}

void CCheckEngine::OnRunCut() {
    m_result = kCheckWindowEnded;
    EndCheck();
}

VmchStatusCheck::VmchStatusCheck() = default;

VmchStatusCheck::~VmchStatusCheck() {
    DropChannel();
    delete m_status;
}

void VmchStatusCheck::DropChannel() {
    if (!m_channel) return;
    m_channel->EndStatusThread(1);
    if (m_channel->GetHandle() >= 0) m_channel->CloseChannel();
    delete m_channel;
    m_channel = nullptr;
}

HANDLE VmchStatusCheck::WorkerThread() const { return m_channel ? m_channel->GetThreadHandle() : nullptr; }

void VmchStatusCheck::EndWorker(int wait) {
    if (m_channel) m_channel->EndStatusThread(wait);
}

int VmchStatusCheck::CheckPrnStatus(const wchar_t* printerName, int mode) {
    CFuncTrace trace(L"VmchStatusCheck::CheckPrnStatus");
    m_result = kCheckDone;
    m_printerName = printerName ? printerName : L"";
    m_mode = mode;
    trace.Print(L"PrinterName = %s, mode = %d\n", m_printerName.GetString(), mode);
    if (m_printerName.IsEmpty()) return m_result = kCheckNoPrinter;
    // From here on a failure leaves no status object and an empty outcome, so an earlier check's
    // findings on the same object are not taken for this one's.
    m_replyHandled = 0;
    delete m_status;
    m_status = nullptr;
    m_outcome.Clear();
    DropChannel();
    m_channel = new (std::nothrow) CVqStatChannel(VQ_KIND_PRINTER, m_printerName);
    if (!m_channel) return m_result = kCheckNoChannelObject;
    if (!m_channel->IsEnable()) {
        trace.Print(L"Vqapi disabled\n");
        return m_result = kCheckLibraryDisabled;
    }
    return RunCheck(trace, kCheckNoStatus);
}

int VmchStatusCheck::GetRCCode() const {
    return m_status && m_status->IsValid() ? static_cast<int>(m_status->Record().type14Bits) : -1;
}

int VmchStatusCheck::GetLogoResult() const {
    return m_status && m_status->IsValid() ? static_cast<int>(m_status->Record().type36Bits) : -1;
}

INT_PTR VmchStatusCheck::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // The return value is not needed, because a start that fails has already set its code
            // and called EndCheck. The FALSE below only tells the dialog manager to leave the
            // focus alone.
            OnInitDialog();
            return FALSE;
        case WM_RESULT_CHANNEL:
            OnResultVQStChannel(wParam);
            return TRUE;
        case WM_RESULT_VQSTATUS:
            OnResultVQStatus(wParam);
            return TRUE;
        default:
            return CCheckEngine::DialogProc(window, message, wParam, lParam);
    }
}

BOOL VmchStatusCheck::OnInitDialog() {
    CFuncTrace trace(L"VmchStatusCheck::OnInitDialog");
    // Lowered at each start, since the check before it on this object left the flag raised.
    m_end = 0;
    const int opened = m_channel->OpenStatusChannel();
    if (opened <= 0) {
        trace.Print(L"OpenStatusChannel : %d\n", opened);
        m_result = kCheckNoChannel;
        EndCheck();
        return FALSE;
    }
    // m_hWnd is null in a run without a window; the worker then reports through the thunk, which
    // gets this engine back from the last argument.
    if (!m_channel->StartStatusThread(m_hWnd, &VmchStatusCheck::ChannelCallbackThunk, this)) {
        trace.Print(L"StartStatusThread failed\n");
        m_result = kCheckNoStatus;
        EndCheck();
        return FALSE;
    }
    return TRUE;
}

void VmchStatusCheck::OnChannelCallback(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_RESULT_CHANNEL)
        OnResultVQStChannel(wParam);
    else if (message == WM_RESULT_VQSTATUS)
        OnResultVQStatus(wParam);
}

// This message means failure whatever its wParam holds; the value is only traced.
void VmchStatusCheck::OnResultVQStChannel(WPARAM wParam) {
    CFuncTrace trace(L"VmchStatusCheck::OnResultVQStChannel");
    trace.Print(L"wParam = %d\n", static_cast<int>(wParam));
    m_result = kCheckNoChannel;
    EndCheck();
}

void VmchStatusCheck::OnResultVQStatus(WPARAM wParam) {
    CFuncTrace trace(L"VmchStatusCheck::OnResultVQStatus");
    if (m_end) {
        EndCheck();
        return;
    }
    // One reply is judged per check. A second one would overwrite m_status without deleting the
    // object it points to.
    if (m_replyHandled) return;
    const int read = static_cast<int>(wParam);
    trace.Print(L"wParam = %d\n", read);
    if (read <= 0) {
        m_result = kCheckNoStatus;
        EndCheck();
        return;
    }
    const int size = m_channel->GetReplySize();
    // A reply that is too short and a failed allocation both leave a null buffer and 0 bytes
    // copied, so the one test below catches both. A size of 10, for example, allocates nothing and
    // ends as kCheckNoStatus.
    BYTE* reply = size >= kShortestStatus ? new (std::nothrow) BYTE[static_cast<size_t>(size)] : nullptr;
    const int copied = reply ? m_channel->CopyReply(reply, size) : 0;
    if (copied < kShortestStatus) {
        trace.Print(L"status reply of %d bytes\n", size);
        delete[] reply;
        m_result = kCheckNoStatus;
        EndCheck();
        return;
    }
    m_replyHandled = 1;
    const DWORD channelId = m_channel->IsSelected() ? m_channel->GetSelectedChannel() : 0;
    const int shared = (m_channel->GetSelectedMode() & kVqRemoteMode) ? kVqRemoteMode : 0;
    // The object belongs to this check and lives until the next CheckPrnStatus or the destructor
    // deletes it. That lets the second check read the RC field after this run is over.
    m_status = m_statusInfo.CreateStatusObject(channelId, reply, copied, 0, shared, 0);
    delete[] reply;
    StatusReplyRecord record;
    // The order of the tests matters: the ink count is read only once GetStatusData has filled the
    // record.
    if (!m_status || !m_status->GetStatusData(&record) || record.inkLevelCount != kInksOfTheCheck) {
        trace.Print(L"no status of four inks\n");
        m_result = kCheckNoStatus;
        EndCheck();
        return;
    }
    const int logo = GetLogoResult();
    trace.Print(L"LOGO result : %#x, RC : %#x\n", static_cast<unsigned>(logo), static_cast<unsigned>(GetRCCode()));
    // An absent field is no failure: the result stays kCheckDone and the outcome stays empty, with
    // no slot judged.
    if (logo == -1) {
        EndCheck();
        return;
    }
    if (m_mode == 1) {
        const int rc = GetRCCode();
        // An RC of 0 selects all slots, and 5 selects slots 0 and 2. An RC of 16 leaves mask 0, so
        // no slot is flagged, and with -1 nothing is judged.
        if (rc != -1) Judge(rc == 0 ? kAllSlots : static_cast<DWORD>(rc) & kAllSlots);
    } else {
        Judge(kAllSlots);
    }
    EndCheck();
}

void VmchStatusCheck::Judge(DWORD mask) { VmchWrDlg::CheckLOGOflagErr(static_cast<DWORD>(GetLogoResult()), mask, m_outcome); }

// The row order is the order of asking, and the row with flag -1 ends the search in
// FindNextRequest. Each flag must equal SlotFlag of its slot, since that is the bit cleared once
// the slot is answered.
const VmchIIStatusCheck::Request VmchIIStatusCheck::kRequests[] = {
    {1, 0, 0}, {2, 1, 1}, {4, 2, 2}, {8, 3, 3}, {-1, -1, -1},
};

VmchIIStatusCheck::VmchIIStatusCheck() = default;

VmchIIStatusCheck::~VmchIIStatusCheck() { DropCommandChannel(m_channel); }

HANDLE VmchIIStatusCheck::WorkerThread() const { return m_channel ? m_channel->GetThreadHandle() : nullptr; }

void VmchIIStatusCheck::EndWorker(int wait) {
    if (m_channel) m_channel->EndBlockingThread(wait);
}

int VmchIIStatusCheck::CheckComInkStatus(const wchar_t* printerName, int mode, int acceptMissingRc) {
    CFuncTrace trace(L"VmchIIStatusCheck::CheckComInkStatus");
    m_result = kCheckDone;
    m_printerName = printerName ? printerName : L"";
    m_mode = mode;
    m_acceptMissingRc = acceptMissingRc;
    trace.Print(L"PrinterName = %s, mode = %d, accept missing RC = %d\n", m_printerName.GetString(), mode,
                acceptMissingRc);
    // The first check has to succeed in mode 0 too, although only mode 1 uses its RC field; its
    // failure code is handed on unchanged. Its own outcome is not merged into this one's.
    const int first = m_first.CheckPrnStatus(m_printerName, mode);
    if (first != kCheckDone) return m_result = first;
    const int made = Initialize();
    if (made != kCheckDone) return m_result = made;
    return RunCheck(trace, kCheckCommandFailed);
}

int VmchIIStatusCheck::Initialize() {
    CFuncTrace trace(L"VmchIIStatusCheck::Initialize");
    if (m_printerName.IsEmpty()) return kCheckNoPrinter;
    DropCommandChannel(m_channel);
    m_channel = new (std::nothrow) CVqCmdChnl(VQ_KIND_PRINTER, m_printerName, kNetworkChannel);
    if (!m_channel) return kCheckNoChannelObject;
    if (!m_channel->IsEnable()) {
        trace.Print(L"Vqapi disabled\n");
        return kCheckLibraryDisabled;
    }
    // A channel that is already selected is kept.
    if (!m_channel->IsSelected()) m_channel->SelectChannel(kCommandChannel, kVqCommandMode);
    trace.Print(L"Channel = %#x, Mode = %#x\n", static_cast<unsigned>(m_channel->GetSelectedChannel()),
                static_cast<unsigned>(m_channel->GetSelectedMode()));
    // One bit in common with kCommandChannel is enough for the channel to pass, but a selection in
    // remote mode is refused all the same.
    if (!m_channel->IsSelected() || !(m_channel->GetSelectedChannel() & kCommandChannel) ||
        (m_channel->GetSelectedMode() & kVqRemoteMode))
        return kCheckNoChannel;
    return kCheckDone;
}

INT_PTR VmchIIStatusCheck::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return FALSE;
        case WM_CMDCHNL_REPLY:
            OnResultCmdSendRev(wParam, lParam);
            return TRUE;
        case WM_RESULT_CHANNEL:
            OnResultChannel();
            return TRUE;
        case WM_RESULT_VQSTATUS:
            return TRUE;
        default:
            return CCheckEngine::DialogProc(window, message, wParam, lParam);
    }
}

BOOL VmchIIStatusCheck::OnInitDialog() {
    CFuncTrace trace(L"VmchIIStatusCheck::OnInitDialog");
    m_end = 0;
    const int opened = m_channel->OpenChannel();
    trace.Print(L"OpenChannel : %d\n", opened);
    // The print server is asked only for the network channel, and only after the channel has
    // opened.
    if (opened <= 0 ||
        (m_channel->GetSelectedChannel() == kNetworkChannel && m_channel->CheckPrintServer() != 1)) {
        m_result = kCheckNoChannel;
        EndCheck();
        return FALSE;
    }
    // A slot that is not asked in this run keeps analysis 0, by which CheckLOGOstringErr passes
    // over it.
    for (int slot = 0; slot < kCartridgeSlots; ++slot) {
        m_analysis[slot] = 0;
        m_records[slot].Reset();
    }
    m_outcome.Clear();
    m_state = kIdle;
    if (!m_channel->StartBlockingThread(m_hWnd, &VmchIIStatusCheck::ChannelCallbackThunk, this)) {
        trace.Print(L"StartBlockingThread failed\n");
        m_result = kCheckCommandFailed;
        EndCheck();
        return FALSE;
    }
    Sleep(kFirstRequestDelay);
    if (m_mode == 1) {
        m_rcCode = m_first.GetRCCode();
        // A missing RC either ends the check or, when accepted, becomes 0 and so selects all
        // slots.
        if (m_rcCode == -1) {
            if (!m_acceptMissingRc) {
                m_result = kCheckNoSlot;
                EndCheck();
                return FALSE;
            }
            m_rcCode = 0;
        }
        // m_mask is the list of work still to do and loses a bit for each slot finished; m_rcCode
        // stays whole, so the judging can rebuild the full mask. An RC of 5 asks slots 0 and 2.
        m_mask = m_rcCode != 0 ? m_rcCode : static_cast<int>(kAllSlots);
    } else {
        m_rcCode = 0;
        m_mask = kAllSlots;
    }
    trace.Print(L"RCcode = %#x, mask = %#x\n", static_cast<unsigned>(m_rcCode), static_cast<unsigned>(m_mask));
    // An RC with none of the four slot bits, such as 16, matches no row and ends here as
    // kCheckNoSlot.
    const int row = FindNextRequest();
    if (row < 0) {
        m_result = kCheckNoSlot;
        EndCheck();
        return FALSE;
    }
    m_requestCount = 0;
    if (!Ask(row)) {
        m_result = kCheckCommandFailed;
        EndCheck();
        return FALSE;
    }
    return TRUE;
}

// The lowest slot still in the mask comes first: mask 12 skips flags 1 and 2 and returns row 2,
// whose flag is 4.
int VmchIIStatusCheck::FindNextRequest() const {
    for (int row = 0; kRequests[row].flag != -1; ++row)
        if (kRequests[row].flag & m_mask) return row;
    return -1;
}

// Only one request may be out at a time, because the reply is filed under m_slot. After the first
// request, the next is sent only from the reply handler.
bool VmchIIStatusCheck::Ask(int row) {
    // The state is set first: without a window the worker may answer
    // before the request call returns.
    m_slot = kRequests[row].slot;
    m_state = kAsking;
    ++m_requestCount;
    return m_channel->SendTableCommand(4, kRequests[row].row) == 1;
}

void VmchIIStatusCheck::OnChannelCallback(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CMDCHNL_REPLY)
        OnResultCmdSendRev(wParam, lParam);
    else if (message == WM_RESULT_CHANNEL)
        OnResultChannel();
}

void VmchIIStatusCheck::OnResultChannel() {
    m_result = kCheckNoChannel;
    EndCheck();
}

void VmchIIStatusCheck::OnResultCmdSendRev(WPARAM wParam, LPARAM lParam) {
    CFuncTrace trace(L"VmchIIStatusCheck::OnResultCmdSendRev");
    if (m_end) {
        EndCheck();
        return;
    }
    const int handle = m_channel->GetHandle();
    // A message that carries another handle than the open channel's is ignored; a negative handle
    // is compared as 0.
    if (wParam != static_cast<WPARAM>(handle < 0 ? 0 : handle)) return;
    const int length = static_cast<int>(lParam);
    // A failed call ends the whole check; the retries below are only for replies that could not be
    // analysed.
    if (length <= 0) {
        trace.Print(L"VQAPI function call error. return value = %d\n", length);
        m_result = kCheckCommandFailed;
        EndCheck();
        return;
    }
    if (m_state == kAsking) {
        CVqCmdPacket packet;
        m_channel->GetReply(packet);
        if (packet.GetReply() && packet.GetReplyLength() > 0)
            trace.Dump(packet.GetReply(), packet.GetReplyLength(), L"reply:");
        else
            trace.Print(L"reply : NULL\n");
        trace.Print(L"reply length = %d\n", packet.GetReplyLength());
        m_analysis[m_slot] = AnalyzeInfomationData(packet.GetReply(), packet.GetReplyLength(), m_records, m_slot);
        m_channel->DiscardReply();
    }
    // Only a D4 print server is asked again. Elsewhere a reply that gives nothing counts as
    // finished, and its slot is left out of the judging.
    if (m_channel->IsD4PrintServer() && m_analysis[m_slot] <= 0) {
        // Ask has already counted the first request, so counts 1 and 2 lead to another try and
        // count 3 gives up.
        if (m_requestCount >= kNetworkTries) {
            m_result = kCheckRetriesSpent;
            EndCheck();
            return;
        }
        Sleep(kNetworkRetryDelay);
        // The slot's bit is still in the mask, so this finds the same row again.
        const int row = FindNextRequest();
        if (row < 0) {
            m_result = kCheckNoSlot;
            EndCheck();
        } else if (!Ask(row)) {
            m_result = kCheckCommandFailed;
            EndCheck();
        }
        return;
    }
    m_requestCount = 0;
    // The finished slot leaves the mask: with mask 5 and slot 0 done, 4 remains and the next
    // request is for slot 2.
    m_mask &= ~SlotFlag(m_slot);
    const int row = FindNextRequest();
    if (row >= 0 && m_mask != 0) {
        if (!Ask(row)) {
            m_result = kCheckCommandFailed;
            EndCheck();
        }
        return;
    }
    // All wanted slots have been asked. A wrong logo does not change m_result, which stays
    // kCheckDone; the finding is in the outcome alone.
    m_state = kDone;
    CheckLOGOstringErr(m_records, m_outcome);
    EndCheck();
}

void VmchIIStatusCheck::CheckLOGOstringErr(const ChipRecord* records, CartridgeOutcome& outcome) {
    CFuncTrace trace(L"VmchIIStatusCheck::CheckLOGOstringErr");
    outcome.Clear();
    const int mask = m_rcCode != 0 ? m_rcCode : static_cast<int>(kAllSlots);
    for (int slot = 0; slot < kCartridgeSlots; ++slot) {
        // Slots without a parsed reply or outside the RC mask keep flag 0, as does a record of
        // format version 0 below. GetAnalysis and the record tell such a slot from one whose logo
        // passed.
        if (m_analysis[slot] <= 0 || !(mask & SlotFlag(slot))) continue;
        trace.Print(L"%d, Format version = %d\n", slot, records[slot].formatVersion);
        if (records[slot].formatVersion == 0) continue;
        const CRefString& logo = records[slot].logoText;
        outcome.flags[slot] = IsMakerLogo(logo, logo.GetLength()) ? 0 : 1;
        trace.Print(L"*** Bit %d   ink : %s\n", slot, outcome.flags[slot] ? L"Error ***" : L"Ok    ***");
    }
}
