/*
 * Arranges the status window's child views for the dialog type in force and keeps captions and
 * system menu in step with it. Initialize comes first, because it stores the window, module and
 * printer names that the rest reads. ChangeDialogType then takes a column of the table, applies it
 * to the views, restacks them, resizes the window and shows or hides it. SetViewStatus hands a
 * status to the views and afterwards refreshes either the minimized title or the button captions.
 * The two paths share the dialog type and the remembered caption pair, so a type change can put
 * back captions that an earlier status chose.
 */
#include "DialogView.h"

#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"

namespace {

// The show and enable flags of one view in one dialog type.
struct ViewState {
    BOOL shown;
    BOOL enabled;
};

// One column of the layout's table: what each dialog type does with the
// views and the window's menu.
struct TypeColumn {
    // These are what the views are told, which can differ from the window's own type: in the
    // progress dialog the message and ink views are still told kDialogPopup.
    int messageType;
    int inkType;
    int buttonType;
    ViewState message, progress, support, ink, button, tip;
    bool closeFollowsOk;  // else the close item is grayed
    bool minimize;
    const wchar_t* trace;
};

const TypeColumn kPopup{kDialogPopup, kDialogPopup, kDialogPopup,
                        {1, 1}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 0},
                        true, false, L"Dialog type : QTM_DLGTYPE_POPUP"};
const TypeColumn kDetail{kDialogDetail, kDialogDetail, kDialogDetail,
                         {1, 1}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 0},
                         true, false, L"Dialog type : QTM_DLGTYPE_DETAIL"};
const TypeColumn kProgress{kDialogPopup, kDialogPopup, kDialogProgress,
                           {0, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {1, 1},
                           false, true, L"Dialog type : QTM_DLGTYPE_PROGRESS"};
// Shows the same views as kProgress but disables all of them; ShowByType hides the window itself.
const TypeColumn kHideProgress{kDialogPopup, kDialogHideProgress, kDialogHideProgress,
                               {0, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0},
                               false, true, L"Dialog type : QTM_DLGTYPE_HIDEPROGRESS"};

// An unknown type is laid out as the detail dialog, while m_iDialogType keeps the number it was
// given. The result refers to one of the four constants, so callers may compare addresses.
const TypeColumn& ColumnOf(int type) {
    switch (type) {
        case kDialogPopup: return kPopup;
        case kDialogProgress: return kProgress;
        case kDialogHideProgress: return kHideProgress;
        default: return kDetail;
    }
}

// Showing must come before enabling: the ink view's ShowWindow sets the active flag that its
// Enable then tests.
void Apply(CStatusViewBase& view, ViewState state) {
    view.ShowWindow(state.shown);
    view.Enable(state.enabled);
}

}  // namespace

// The order of m_views is the stacking order from the top, not the order in which the members are
// declared.
CDialogView::CDialogView()
    : m_views{&m_MessageView, &m_ProgressView, &m_SupportView, &m_InkTankView, &m_ButtonView, &m_TipView} {
    // The ink view's Terminate undoes this registration.
    RegisterInkMeterClasses(CRefString::GetResourceModule());
    // A status whose inkLevelCount differs from this number makes the ink view show no levels.
    m_InkTankView.m_nInks = StatusProfile().inkColorCount;
}

CDialogView::~CDialogView() = default;

BOOL CDialogView::Initialize(HWND window, HMODULE module, const LayoutExtra* extra) {
    m_hWnd = window;
    m_hModule = module;
    if (extra) m_printer = extra->printer;
    // The first failure ends the loop: views before it stay initialised, and the size and caption
    // fields below are not set.
    for (CStatusViewBase* view : m_views)
        if (!view->Initialize(window, module, extra)) return FALSE;
    const CRefString& key = m_printer.currentUserKey;
    // Without a key the tip view keeps its own setting. A key that cannot be opened turns tips on,
    // and 1 is the default passed for the value.
    if (!key.IsEmpty()) {
        RegKeyWrapper monitoring(HKEY_CURRENT_USER, key, TRUE);
        m_TipView.SetDisplayTips(monitoring.IsOpen() ? monitoring.QueryDword(L"DisplayTips", 1) != 0 : TRUE);
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    m_nWidth = frame.right - frame.left;
    // Only the frame and title bar so far; ChangeDialogSize adds the heights of the visible views.
    m_nHeight = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    m_reserved = 0;
    // The starting pair that SetViewStatus compares with, so a first status asking for Close and
    // no sub caption changes nothing.
    m_nOkCaption = kCaptionClose;
    m_nSubCaption = 0;
    return TRUE;
}

void CDialogView::Terminate() {
    for (CStatusViewBase* view : m_views) view->Terminate();
}

void CDialogView::OnDrawItem(int controlId, const DRAWITEMSTRUCT* item) {
    for (CStatusViewBase* view : m_views) view->OnDrawItem(controlId, item);
}

// The detail dialog turns Stop, Stop-reset and, with the reset flag set, ink cancel into Close. A
// status asking for kCaptionStop thus gives Stop in the popup and Close in the detail dialog,
// where the close item is then enabled as well.
int CDialogView::OkCaptionOf(const CPrinterStatus* status) const {
    const int caption = status->GetOkCaptionId();
    if (m_iDialogType != kDialogDetail) return caption;
    if (caption == kCaptionStop || caption == kCaptionStopReset) return kCaptionClose;
    if (caption == kCaptionInkCancel && status->GetResetFlag()) return kCaptionClose;
    return caption;
}

void CDialogView::SetCloseItem(bool enabled) const {
    // FALSE asks for the window's own copy of the menu, which can be changed; TRUE would reset it
    // to the standard one.
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE))
        EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void CDialogView::SetMinimize(bool enabled) const {
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE))
        EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    // The title bar's box is a style bit apart from the menu item, so both are set. The style is
    // read first to keep its other bits.
    LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    style = enabled ? style | WS_MINIMIZEBOX : style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX);
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
}

int CDialogView::SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress) {
    CFuncTrace trace(L"CDialogView::SetViewStatus");
    for (CStatusViewBase* view : m_views) view->SetViewStatus(status, progress);
    // A minimized progress window has just its title to show progress with. If no record can be
    // had, the title stays as it is.
    if (m_iDialogType == kDialogProgress && IsIconic(m_hWnd)) {
        ProgressData record{};
        if (progress && progress->GetProgressData(&record, 0)) {
            CRefString caption;
            const int current = static_cast<int>(record.progress[0]), total = static_cast<int>(record.progress[1]);
            // The product is taken in 64 bits, since current * 100 would overflow an int above
            // 21,474,836. With current 3 and total 8 the title starts with "(37%) "; a total of 0
            // gives no percentage.
            if (total != 0) caption.Format(L"(%d%%) ", static_cast<int>(static_cast<long long>(current) * 100 / total));
            caption += GetCaption();
            SetWindowTextW(m_hWnd, caption);
        }
    } else if (status && (m_iDialogType == kDialogPopup || m_iDialogType == kDialogDetail)) {
        const int ok = OkCaptionOf(status), sub = status->GetSubCaptionId();
        // The buttons and the close item are touched only when the pair changes, not on each
        // status.
        if (ok != m_nOkCaption || sub != m_nSubCaption) {
            trace.Print(L"Button Condition Change");
            m_ButtonView.SetButtonCaptions(ok, sub);
            m_nOkCaption = ok;
            m_nSubCaption = sub;
            SetCloseItem(ok == kCaptionClose);
        }
    }
    trace.Print(L"CDialogView::SetViewStatus exit");
    return 1;
}

int CDialogView::ChangeDialogType(int type) {
    // Asking for the current type does nothing at all: no resizing, showing or focus change.
    if (type == m_iDialogType) return type;
    CFuncTrace trace(L"CDialogView::ChangeDialogType");
    const int previous = m_iDialogType;
    // Set before GetCaption, which builds its text from this field.
    m_iDialogType = type;
    SetWindowTextW(m_hWnd, GetCaption());
    const TypeColumn& column = ColumnOf(type);
    m_MessageView.SetDialogType(column.messageType);
    Apply(m_MessageView, column.message);
    Apply(m_ProgressView, column.progress);
    Apply(m_SupportView, column.support);
    // The type goes in before Apply, because the ink view's ShowWindow chooses its items by type.
    m_InkTankView.SetDialogType(column.inkType);
    Apply(m_InkTankView, column.ink);
    m_ButtonView.SetDialogType(column.buttonType);
    Apply(m_ButtonView, column.button);
    if (column.button.shown) {
        // A Stop kept from the popup becomes Close here, before SetCloseItem below reads it.
        // Comparing the address also covers unknown types that fell back to kDetail.
        if (&column == &kDetail && m_nOkCaption == kCaptionStop) m_nOkCaption = kCaptionClose;
        m_ButtonView.SetButtonCaptions(m_nOkCaption, m_nSubCaption);
    }
    Apply(m_TipView, column.tip);
    SetCloseItem(column.closeFollowsOk && m_nOkCaption == kCaptionClose);
    SetMinimize(column.minimize);
    trace.Print(column.trace);

    // Restored before sizing, because ChangeDialogSize takes the width from GetWindowRect, which
    // for a minimized window is not the normal width.
    if (IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
    // The cartridge information dialog may stay open only beside the detail type. SendMessageW
    // returns after the close has been handled.
    if (type != kDialogDetail && m_InkInfoDlg.IsOpen() && m_InkInfoDlg.m_hWnd && IsWindow(m_InkInfoDlg.m_hWnd))
        SendMessageW(m_InkInfoDlg.m_hWnd, WM_CLOSE, 0, 0);
    ChangeDialogSize();
    ShowByType(type);
    if (type != kDialogProgress) m_ButtonView.SetFocus();
    return previous;
}

// Hidden views leave no gap, and the width is kept. With a frame of 3, a title bar of 22 and
// visible views 60 and 100 high, the views go to y 25 and 85, y ends at 185 and the window becomes
// 188 high.
void CDialogView::ChangeDialogSize() {
    CFuncTrace trace(L"CDialogView::ChangeDialogSize");
    const int frame = GetSystemMetrics(SM_CYDLGFRAME);
    int y = frame + GetSystemMetrics(SM_CYCAPTION);
    for (CStatusViewBase* view : m_views) {
        if (!view->IsVisible()) continue;
        view->Move(frame, y);
        int width = 0, height = 0;
        view->GetSize(&width, &height);
        y += height;
    }
    RECT window{};
    GetWindowRect(m_hWnd, &window);
    m_nWidth = window.right - window.left;
    m_nHeight = y + frame;
    SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CDialogView::ShowByType(int type) {
    // While the layout is not to be shown, even the hiding case below is skipped.
    if (!m_bVisible) return FALSE;
    if (type == 0) type = m_iDialogType;
    constexpr UINT kInPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    switch (type) {
        case kDialogProgress:
            ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
            // Going topmost and straight back lifts the window above the ordinary ones without
            // activating it or leaving it topmost.
            SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, kInPlace);
            SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, kInPlace);
            break;
        case kDialogHideProgress: ::ShowWindow(m_hWnd, SW_HIDE); break;
        default:
            // The remaining types need the user, so the window is shown and asks for the
            // foreground.
            SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
            SetForegroundWindow(m_hWnd);
            break;
    }
    return TRUE;
}

// For a printer X on port P the progress title is "X - P", and the other types give the loaded
// text followed by " : X". With an empty printer name the port stands alone in the first form and
// takes the name's place in the second.
CRefString CDialogView::GetCaption() const {
    const PrinterInfoSnapshot& info = m_printer;
    if (m_iDialogType == kDialogProgress) {
        CRefString caption;
        if (!info.printerName.IsEmpty()) caption = info.printerName + L" - ";
        return caption + info.portName;
    }
    CRefString caption;
    caption.LoadString(kStringStatusCaption, m_hModule);
    return caption + L" : " + (info.printerName.IsEmpty() ? info.portName : info.printerName);
}

void CDialogView::DisableStopButton() {
    // IsWindowVisible is also false when a parent window is hidden, so a button inside a hidden
    // status window gets 0, not 2.
    m_ProgressView.ShowItem(kItemStopButton, IsWindowVisible(m_ProgressView.Item(kItemStopButton)) ? 2 : 0);
}

void CDialogView::DisablePauseButton() {
    m_ProgressView.ShowItem(kItemPauseButton, IsWindowVisible(m_ProgressView.Item(kItemPauseButton)) ? 2 : 0);
}
