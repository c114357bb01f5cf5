/*
 * Runs two parts of a status dialog: its buttons, and a line of tips that changes with time and
 * with the print job. Both views let the base class record the enabled and visible state, then
 * narrow it for each item by dialog type, caption or the tips switch. The tip view subclasses its
 * text item to receive the timer there, and restores the item's procedure when destroyed. Status
 * updates and timer ticks share one countdown, so a tip changed by a new job gets its full time.
 */
#include "StatusViews.h"

#include <cwchar>

#include "statusui/Pictures.h"

// The button view.

BOOL CButtonView::Initialize(HWND dialog, HMODULE module, const void* extra) {
    CStatusViewBase::Initialize(dialog, module, extra);
    SetUpOrderButton(m_order, Item(kItemOrderButton), module);
    MeasureBand(kMarkerInkEnd, kMarkerButtonEnd);
    return TRUE;
}

void CButtonView::SetCaption(int id, int caption, BOOL& shown) {
    CRefString text;
    // A button counts as shown only when its id is nonzero and the string loads and is not empty.
    // The answer is kept by the caller, so that Enable and ShowWindow do not bring back a button
    // without a caption.
    shown = caption != 0 && text.LoadString(static_cast<UINT>(caption), m_hModule) && !text.IsEmpty();
    SetItemEnabled(id, shown);
    SetItemShown(id, shown);
    if (shown) SetWindowTextW(Item(id), text);
}

void CButtonView::SetButtonCaptions(int okCaption, int subCaption) {
    SetCaption(IDOK, okCaption, m_bOkShown);
    SetCaption(kItemSubButton, subCaption, m_bSubShown);
}

BOOL CButtonView::Enable(BOOL flag) {
    const BOOL previous = CStatusViewBase::Enable(flag);
    // Only the pop-up and detail dialogs use the two answer buttons; in other types they stay
    // disabled even when they have captions.
    const bool answers = flag && (m_type == kDialogPopup || m_type == kDialogDetail);
    SetItemEnabled(IDOK, answers && m_bOkShown);
    SetItemEnabled(kItemSubButton, answers && m_bSubShown);
    SetItemEnabled(kItemOrderButton, flag);
    SetItemEnabled(kItemQueueButton, flag);
    return previous;
}

BOOL CButtonView::ShowWindow(BOOL flag) {
    const BOOL previous = CStatusViewBase::ShowWindow(flag);
    const bool shown = flag && (m_type == kDialogPopup || m_type == kDialogDetail);
    SetItemShown(IDOK, shown && m_bOkShown);
    SetItemShown(kItemSubButton, shown && m_bSubShown);
    SetItemShown(kItemOrderButton, shown && m_bOrderAvailable);
    SetItemShown(kItemQueueButton, shown);
    return previous;
}

BOOL CButtonView::SetFocus() {
    if (!m_bEnabled || !m_bVisible) return FALSE;
    const int id = m_type == kDialogPopup ? kItemSubButton : m_type == kDialogDetail ? IDOK : 0;
    // IsWindowVisible is also false while a parent is hidden, so no focus is set before the dialog
    // itself is on screen.
    if (!id || !IsWindowVisible(Item(id))) return FALSE;
    ::SetFocus(Item(id));
    return TRUE;
}

void CButtonView::OnDrawItem(int controlId, const DRAWITEMSTRUCT* item) {
    if (controlId == kItemOrderButton) m_order.DrawItem(item);
}

// The tip view.

namespace {

LRESULT CALLBACK TipTextProc(HWND item, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<CTipView*>(GetWindowLongPtrW(item, GWLP_USERDATA));
    if (!view) return DefWindowProcW(item, message, wParam, lParam);
    // The tick is handled here and the message still goes on to the item's former procedure.
    if (message == WM_TIMER && wParam == CTipView::kTipTimer) view->OnTipTimer();
    return view->m_pfnOldProc ? CallWindowProcW(view->m_pfnOldProc, item, message, wParam, lParam)
                              : DefWindowProcW(item, message, wParam, lParam);
}

// Room the string ids leave for the tips and their help ids.
constexpr int kMaxTips = kStringFirstTipHelp - kStringFirstTip;
// Only the last seconds of a job keep a tip.
constexpr DWORD kLastSeconds = 14;

bool HasString(UINT id, HMODULE module) {
    CRefString text;
    return text.LoadString(id, module) && !text.IsEmpty();
}

}  // namespace

CTipView::~CTipView() {
    HWND text = Item(kItemTipText);
    // The item is restored only while its slot still names this view. The procedure goes back
    // before the slot is cleared, as TipTextProc without a view would bypass the item's own
    // procedure.
    if (m_pfnOldProc && text && reinterpret_cast<CTipView*>(GetWindowLongPtrW(text, GWLP_USERDATA)) == this) {
        KillTimer();
        SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOldProc));
        SetWindowLongPtrW(text, GWLP_USERDATA, 0);
    }
}

BOOL CTipView::Initialize(HWND dialog, HMODULE module, const void* extra) {
    CStatusViewBase::Initialize(dialog, module, extra);
    if (HANDLE icon = LoadImageW(PictureModule(nullptr), MAKEINTRESOURCEW(kIconTrouble), IMAGE_ICON, 0, 0,
                                 LR_DEFAULTSIZE | LR_SHARED))
        SendMessageW(Item(kItemTipIcon), kStaticSetIcon, reinterpret_cast<WPARAM>(icon), 0);
    if (HWND text = Item(kItemTipText)) {
        // The slot is filled before the procedure is replaced, so TipTextProc finds its view from
        // the first message on.
        SetWindowLongPtrW(text, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_pfnOldProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TipTextProc)));
    }
    BuildTipList();
    ChangeNextTip();
    ShowTip();
    m_countdown = kTipTicks;
    m_tipsOffHeight = HeightTo(kMarkerButtonEnd, kItemTipText);
    MeasureBand(kMarkerButtonEnd, kMarkerProgressTop);
    return TRUE;
}

void CTipView::BuildTipList() {
    m_tips.clear();
    const int count = _wtoi(String(kStringTipCount));
    int candidates = count > 0 ? count : 0;
    if (HasString(kStringSpecialTip, m_hModule) && HasString(kStringSpecialTipHelp, m_hModule)) {
        m_specialTip = kStringSpecialTip;
        // The special tip is part of the stated count: a count of 5 leaves 4 ordinary ids to try.
        // A count of 0 gives -1, and the loop below does not run.
        --candidates;
    } else {
        m_specialTip = 0;
    }
    // Beyond this limit the tip ids would run into the help ids.
    if (candidates > kMaxTips) candidates = kMaxTips;
    for (int k = 0; k < candidates; ++k)
        if (HasString(kStringFirstTip + k, m_hModule) && HasString(kStringFirstTipHelp + k, m_hModule))
            m_tips.push_back(kStringFirstTip + k);
}

void CTipView::ChangeNextTip() {
    // A negative index means that no tip has been chosen since the view was hidden, so the first
    // one is next. After that the index wraps: three tips give 0, 1, 2, 0. An empty list leaves it
    // at 0, which CurrentTip answers with 0.
    if (m_index < 0) {
        m_index = 0;
        return;
    }
    ++m_index;
    if (m_index >= static_cast<int>(m_tips.size())) m_index = 0;
}

UINT CTipView::CurrentTip() const {
    if (m_index < 0 || m_index >= static_cast<int>(m_tips.size())) return 0;
    return m_tips[static_cast<size_t>(m_index)];
}

void CTipView::ShowTip() const {
    // Without tips the text stays empty.
    const UINT tip = CurrentTip();
    SetWindowTextW(Item(kItemTipText), tip ? String(tip) : CRefString());
}

void CTipView::StartTimer() {
    // A running timer is left alone, so showing the view again does not restart its interval.
    if (!m_timer && Item(kItemTipText)) m_timer = SetTimer(Item(kItemTipText), kTipTimer, kTipTick, nullptr);
}

void CTipView::KillTimer() {
    if (m_timer) ::KillTimer(Item(kItemTipText), kTipTimer);
    m_timer = 0;
}

void CTipView::Terminate() { KillTimer(); }

BOOL CTipView::Enable(BOOL flag) {
    const BOOL previous = CStatusViewBase::Enable(flag);
    SetItemEnabled(kItemTipButton, flag);
    for (int id : {kItemTipText, kItemTipHelp, kItemTipIcon}) SetItemEnabled(id, flag && m_bDisplayTips);
    if (m_hDialog && IsWindow(m_hDialog)) ::SetFocus(Item(kItemTipButton));
    return previous;
}

BOOL CTipView::ShowWindow(BOOL flag) {
    const BOOL previous = CStatusViewBase::ShowWindow(flag);
    SetItemShown(kItemTipButton, flag);
    for (int id : {kItemTipText, kItemTipHelp, kItemTipIcon}) SetItemShown(id, flag && m_bDisplayTips);
    if (flag) {
        StartTimer();
    } else {
        KillTimer();
        m_index = -1;
    }
    return previous;
}

void CTipView::SetDisplayTips(BOOL flag) {
    // Reduced to TRUE or FALSE so that the comparison also holds for other nonzero values.
    flag = flag ? TRUE : FALSE;
    if (flag == m_bDisplayTips) return;
    m_bDisplayTips = flag;
    for (int id : {kItemTipText, kItemTipHelp, kItemTipIcon}) {
        // Switching off takes effect at once. Switching on waits for a disabled or hidden view
        // until Enable or ShowWindow applies the stored flag.
        if (!flag || m_bEnabled) SetItemEnabled(id, flag);
        if (!flag || m_bVisible) SetItemShown(id, flag);
    }
}

void CTipView::GetSize(int* width, int* height) const {
    CStatusViewBase::GetSize(width, height);
    if (height && !m_bDisplayTips) *height = m_tipsOffHeight;
}

int CTipView::SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress) {
    StatusReplyRecord record{};
    ProgressData job{};
    // Without both records nothing is changed, and the answer is 1 all the same.
    if (!status || !status->GetStatusData(&record) || !progress || !progress->GetProgressData(&job, 0)) return 1;
    if (m_specialTip) {
        if (record.inkStateBits == 0 && record.warningBits == 0) {
            if (m_specialAdded) {
                for (auto it = m_tips.begin(); it != m_tips.end(); ++it) {
                    if (*it != m_specialTip) continue;
                    m_tips.erase(it);
                    break;
                }
                m_specialAdded = false;
            }
        } else if ((record.warningBits & 0x11111111) && !m_specialAdded) {
            m_tips.push_back(m_specialTip);
            m_specialAdded = true;
        }
    }
    // The first update only records the job. Later a change from job 5 to job 6 moves to the next
    // tip, while a change to 0 does not.
    if (m_updated && job.dwJobId != 0 && job.dwJobId != m_lastJobId) {
        ChangeNextTip();
        ShowTip();
        m_countdown = kTipTicks;
    }
    m_remainingKnown = job.info104Present;
    m_remainingSeconds = job.info104Value;
    m_lastJobId = job.dwJobId;
    m_updated = true;
    return 1;
}

void CTipView::OnTipTimer() {
    if (--m_countdown > 0) return;
    // With 14 seconds or less known to remain the tip stays; with 15, or an unknown time, the next
    // one comes. The countdown restarts either way.
    if (!(m_remainingKnown && m_remainingSeconds <= kLastSeconds)) {
        ChangeNextTip();
        ShowTip();
    }
    m_countdown = kTipTicks;
}
