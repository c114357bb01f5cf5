// Dialogs 2960 (binding edge and margin) and 2450 (page order).
#include "LayoutDialogs.h"

#include <commctrl.h>

#include "LayoutPage.h"
#include "SubDialog.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"
#include "sheets/Drawing.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

namespace {

// Each row pairs a control id with a help topic, and controls that belong together share one: the
// three edge buttons and their pictures all lead to 5381. ContextHelp passes the table on without
// a count, so the row of zeros has to stay last.
constexpr HelpTopicRow kBindingTopics[] = {{2960, 5376}, {2963, 5381}, {2964, 5381}, {2965, 5381}, {2972, 5381},
                                         {2973, 5381}, {2974, 5381}, {2966, 5392}, {2967, 5392}, {2968, 5392},
                                         {2969, 5397}, {2970, 5397}, {2971, 5397}, {2962, -1},  {2961, -1},
                                         {2975, -1},   {0, 0}};
constexpr HelpTopicRow kPageOrderTopics[] = {{2450, 1536}, {2451, 1541}, {2452, 1541}, {2453, 1541},
                                           {2454, 1541}, {2455, 1541}, {2456, 1541}, {2457, 1541},
                                           {2458, 1541}, {2459, 1541}, {2460, -1},   {0, 0}};
constexpr int kFrameWidth = 2;
constexpr int kFocusInset = 4;

// Reads a control's text as a signed number. Empty text, text that is not a number and a number
// too large for an int all give 0, so a caller can't tell them from a typed 0.
int TextNumber(HWND dialog, int id) {
    BOOL translated = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, id, &translated, TRUE));
    return translated ? value : 0;
}

// Splits the two-element range into low and high. The array starts at zero, so nothing
// uninitialised reaches the callers.
void MarginRange(CData* data, int* low, int* high) {
    int range[2] = {};
    data->GetMarginRange(range);
    *low = range[0];
    *high = range[1];
}

// The common ending of both dialogs' help messages.
bool ContextHelp(HWND dialog, UINT message, LPARAM lParam, const HelpTopicRow* table) {
    // F1 names the control it was pressed on in HELPINFO, and that window, not the dialog, is
    // looked up in the table.
    if (message == WM_HELP) {
        const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
        ShowPageContextHelp(dialog, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, table);
        return true;
    }
    if (message == WM_CONTEXTMENU) {
        ShowPageContextHelp(dialog, dialog, HELP_CONTEXTMENU, table);
        return true;
    }
    return false;
}

// ------------------------------------------------------------ 2960

void BindingInit(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    // With booklet duplex the orientation decides the choice: either the left and right edges can
    // be picked or only the top one, never all three.
    if (data->IsBookletDuplex()) {
        const bool matching = data->IsOrientationMatchingPaper() != 0;
        Enable(dialog, kBindingLeft, matching);
        Enable(dialog, kBindingRight, matching);
        Enable(dialog, kBindingTop, !matching);
    }
    // The first edge that reports itself set wins, and left is shown when none does, so the radio
    // group never opens without a selection.
    const int edge = data->IsBindingEdgeLeft()    ? kBindingLeft
                     : data->IsBindingEdgeRight() ? kBindingRight
                     : data->IsBindingEdgeTop()   ? kBindingTop
                                                  : kBindingLeft;
    CheckRadioButton(dialog, kBindingLeft, kBindingRight, edge);
    // The low 16 bits are taken as a signed number, so 0xFFFE shows as -2 and not as 65534.
    SetDlgItemInt(dialog, kMarginEdit, static_cast<UINT>(static_cast<short>(data->GetBindingMargin())), TRUE);
    CheckRadioButton(dialog, kMarginMillimetres, kMarginInches, data->IsInchUnits() ? kMarginInches : kMarginMillimetres);
    RefreshMarginRange(dialog, context);
}

// The edge and unit buttons change the settings at once and then call RefreshMarginRange, because
// the allowed margin depends on both. The margin edit is stored only when it loses the focus.
void BindingCommand(HWND dialog, PageContext* context, int id, int code) {
    CData* data = context->settings;
    switch (id) {
        case kBindingLeft:
        case kBindingTop:
        case kBindingRight:
            if (code != BN_CLICKED) return;
            if (id == kBindingLeft) data->SetBindingEdgeLeft();
            if (id == kBindingTop) data->SetBindingEdgeTop();
            if (id == kBindingRight) data->SetBindingEdgeRight();
            RefreshMarginRange(dialog, context);
            return;
        case kMarginMillimetres:
            if (code != BN_CLICKED) return;
            // Only a real change of unit passes the number through the settings. A click on the
            // unit already in use leaves the edit's text alone at this step. The setter returns
            // the number to show in the new unit.
            if (!data->IsMetricUnits())
                SetDlgItemInt(dialog, kMarginEdit, static_cast<UINT>(data->SetMarginMillimetres(TextNumber(dialog, kMarginEdit))),
                              TRUE);
            RefreshMarginRange(dialog, context);
            return;
        case kMarginInches:
            if (code != BN_CLICKED) return;
            if (!data->IsInchUnits())
                SetDlgItemInt(dialog, kMarginEdit, static_cast<UINT>(data->SetMarginInches(TextNumber(dialog, kMarginEdit))),
                              TRUE);
            RefreshMarginRange(dialog, context);
            return;
        case kMarginEdit: {
            const int value = TextNumber(dialog, kMarginEdit);
            if (code == EN_CHANGE) {
                // Setting the text from code raises EN_CHANGE on a single-line edit too. The
                // comparison with the stored margin keeps the sheet from being marked as changed
                // when BindingInit just fills in the current value.
                if (value != data->GetBindingMargin()) NotifySheetChanged(dialog, context);
            } else if (code == EN_KILLFOCUS) {
                int low = 0, high = 0;
                MarginRange(data, &low, &high);
                // Brings the typed number into the range: with 0 to 30, 45 becomes 30 and -5
                // becomes 0. The text is written before the margin is stored, so the EN_CHANGE it
                // raises still compares against the old margin.
                const int kept = value > high ? high : value < low ? low : value;
                SetDlgItemInt(dialog, kMarginEdit, static_cast<UINT>(kept), TRUE);
                data->SetBindingMargin(kept);
            }
            return;
        }
        case kBindingHelpButton:
            if (code == BN_CLICKED) ShowPageHelp(dialog, context, kBindingTopic);
            return;
        case IDOK: EndLayoutSubDialog(dialog, &context->shared->colorSnapshot, kTipLayout2960); return;
        case IDCANCEL: EndSubDialog(dialog, context, &context->shared->colorSnapshot, kTipLayout2960, IDCANCEL); return;
        default: return;
    }
}

// Moves the margin by one step. With a range of 0 to 30, a step up from 29 gives 30, and another
// changes nothing. A number outside the range, such as 35, is not moved in either direction.
void BindingScroll(HWND dialog, PageContext* context, int code) {
    CData* data = context->settings;
    int low = 0, high = 0;
    MarginRange(data, &low, &high);
    const int v = TextNumber(dialog, kMarginEdit);
    int next = v;
    if (code == SB_LINEUP && v >= low && v < high) next = v + 1;
    if (code == SB_LINEDOWN && v > low && v <= high) next = v - 1;
    if (next == v) return;
    SetDlgItemInt(dialog, kMarginEdit, static_cast<UINT>(next), TRUE);
    data->SetMargin(next);
}

void DrawBindingPicture(PageContext* context, const DRAWITEMSTRUCT* item) {
    // A pure focus change needs no redraw, as the picture shows no focus.
    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    // The pictures follow the order of the controls: control 2973 gives 7804 + 2973 - 2972 = 7805,
    // the top edge.
    const int id = kBindingPictures + static_cast<int>(item->CtlID) - kBindingPictureLeft;
    if (const GdiOwner<HBITMAP> picture{LoadBitmapW(ResourceModuleOf(context), MAKEINTRESOURCEW(id))})
        DrawCenteredBitmap(item, picture.get());
}

// ------------------------------------------------------------ 2450

void SetLabels(HWND dialog, PageContext* context, UINT first, int count) {
    // The buffer is cleared on each round, so a string that can't be loaded leaves an empty label
    // and not the text of the one before.
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = {};
        LoadStringW(ResourceModuleOf(context), first + static_cast<UINT>(i), text, MAX_PATH);
        SetDlgItemTextW(dialog, kOrderLabelFirst + i, text);
    }
}

void PageOrderInit(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    // Must come before SetTwoUpChoices, which may change the order; Cancel goes back to this
    // value.
    shared->savedPageOrder = shared->pageOrder;
    // 3 stands for four pages per sheet. Any other value is treated as two per sheet and written
    // back as 2 below, so OrderPicture and the settings agree.
    if (data->GetMultiPageWord() == 3) {
        ShowControl(dialog, kOrderLast, TRUE);
        ShowControl(dialog, kOrderLabelLast, TRUE);
        // Buttons 2452-2455 and labels 2456-2459 are numbered without a gap, so one loop covers
        // both.
        for (int id = kOrderFirst; id <= kOrderLabelLast; ++id) Enable(dialog, id, true);
        SetLabels(dialog, context, kFourUpLabels, 4);
    } else {
        ShowControl(dialog, kOrderLast, FALSE);
        ShowControl(dialog, kOrderLabelLast, FALSE);
        data->SetMultiPageWord(2);
        SetLabels(dialog, context, kTwoUpLabels, 3);
        const int portrait = IsPrintableAreaPortrait(context);
        // In landscape the answer is reversed: a printable area taller than wide then leaves the
        // third button as the only choice, and a wide one leaves the first two.
        SetTwoUpChoices(dialog, context, data->GetOrientation() == DMORIENT_PORTRAIT ? portrait : !portrait);
    }
}

// Picks the bitmap for a button. With four pages, button 2454 gets 7712, or 7722 when the
// orientation matches the paper. With two pages in portrait or landscape, the buttons
// SetTwoUpChoices enables get 7700-7702 and the disabled ones 7703-7705. In portrait on a tall
// area, for example, the buttons show 7700, 7701 and 7705. A change to the enabling rule there has
// to be matched here.
int OrderPicture(CData* data, int portrait, int button) {
    if (data->GetMultiPageWord() == 3)
        return kFourUpPictures + (button - kOrderFirst) + (data->IsOrientationMatchingPaper() ? 10 : 0);
    const bool upright = data->GetOrientation() == DMORIENT_PORTRAIT;
    const int first = kTwoUpPictures, second = kTwoUpPictures + 3;
    switch (button) {
        case kOrderFirst: return upright == (portrait != 0) ? first : second;
        case kOrderFirst + 1: return upright == (portrait != 0) ? first + 1 : second + 1;
        default:
            return data->GetOrientation() == DMORIENT_LANDSCAPE ? (portrait ? first + 2 : second + 2)
                                                                : (portrait ? second + 2 : first + 2);
    }
}

// Draws nested one-pixel rectangles, each one pixel further in. Black at the top left and white at
// the bottom right looks pressed; the reverse looks raised.
void DrawFrame(HDC dc, const RECT& r, bool sunken) {
    const GdiOwner<HPEN> whitePen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255))),
        blackPen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    HPEN white = whitePen.get(), black = blackPen.get();
    HGDIOBJ old = SelectObject(dc, sunken ? black : white);
    for (int k = 0; k < kFrameWidth; ++k) {
        // Left and top edges, then right and bottom edges.
        SelectObject(dc, sunken ? black : white);
        // LineTo leaves out its end point, so each corner is drawn by the segment that starts
        // there. The path begins at the bottom left, which gives that corner the first colour.
        MoveToEx(dc, r.left + k, r.bottom - 1 - k, nullptr);
        LineTo(dc, r.left + k, r.top + k);
        LineTo(dc, r.right - 1 - k, r.top + k);
        SelectObject(dc, sunken ? white : black);
        LineTo(dc, r.right - 1 - k, r.bottom - 1 - k);
        LineTo(dc, r.left + k, r.bottom - 1 - k);
    }
    // The old pen goes back in before the owners go out of scope, since GDI can't properly delete
    // a pen that is still selected into a device context.
    SelectObject(dc, old);
}

void DrawOrderButton(PageContext* context, const DRAWITEMSTRUCT* item) {
    CData* data = context->settings;
    const int id = static_cast<int>(item->CtlID);
    if (id < kOrderFirst || id > kOrderLast) return;
    RECT focus = item->rcItem;
    InflateRect(&focus, -kFocusInset, -kFocusInset);
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        // The pressed look comes from the shared page order, not from the button's own state, so
        // exactly the button of the current order is sunken.
        DrawFrame(item->hDC, item->rcItem, id == kOrderFirst + context->shared->pageOrder);
        const int picture = OrderPicture(data, IsPrintableAreaPortrait(context), id);
        if (const GdiOwner<HBITMAP> bitmap{LoadBitmapW(ResourceModuleOf(context), MAKEINTRESOURCEW(picture))})
            DrawCenteredBitmap(item, bitmap.get());
        // The fill above has wiped out any focus rectangle, so a focused button gets it again.
        if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &focus);
    }
    // DrawFocusRect works by XOR: the same call draws the rectangle when the focus arrives and
    // removes it when the focus leaves.
    if (item->itemAction & ODA_FOCUS) DrawFocusRect(item->hDC, &focus);
}

void PageOrderCommand(HWND dialog, PageContext* context, int id, int code) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    if (id >= kOrderFirst && id <= kOrderLast) {
        if (code != BN_CLICKED) return;
        // The choice is kept in the shared data only; the settings get it on OK.
        shared->pageOrder = static_cast<UINT16>(id - kOrderFirst);
        // Two buttons change, the old one rising and the new one sinking, so the whole dialog is
        // repainted.
        InvalidateRect(dialog, nullptr, TRUE);
        return;
    }
    switch (id) {
        case IDOK: {
            // The flag is read before the page order word is written and set again afterwards, so
            // it keeps its value whatever those writes do to it. Keep this order.
            const int frames = data->IsOptionFlag64On();
            data->SetPageOrderWord(0);
            data->SetPageOrderWord(shared->pageOrder);
            data->SetOptionFlag64(frames);
            EndLayoutSubDialog(dialog, &shared->layoutSnapshot, kTipLayout2450);
            return;
        }
        case IDCANCEL:
            EndSubDialog(dialog, context, &shared->layoutSnapshot, kTipLayout2450, IDCANCEL);
            // The page order lies in the shared data, outside the DEVMODE snapshot, and has to be
            // put back separately.
            shared->pageOrder = shared->savedPageOrder;
            return;
        case kOrderHelpButton:
            if (code == BN_CLICKED) ShowPageHelp(dialog, context, kPageOrderTopic);
            return;
        default: return;
    }
}

}  // namespace

void EndLayoutSubDialog(HWND dialog, BYTE** snapshot, int tipIndex) {
    FreeGlobalBlock(snapshot);
    RemoveDialogTips(tipIndex);
    EndDialog(dialog, IDOK);
}

// The pointer to member lets each dialog name its own snapshot field. Call this before filling the
// controls: BindingInit and PageOrderInit can already change the settings, and Cancel can undo
// that only if the snapshot is older.
PageContext* StartLayoutSubDialog(HWND dialog, LPARAM lParam, BYTE* PageSharedData::*snapshot) {
    PageContext* context = KeepSubDialogContext(dialog, lParam);
    if (context == nullptr) return nullptr;
    // A block left in the field is freed first, as the assignment below would lose its only
    // pointer here.
    FreeGlobalBlock(&(context->shared->*snapshot));
    context->shared->*snapshot = TakeDevModeSnapshot(context->settings);
    return context;
}

void RefreshMarginRange(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    // Both controls are enabled first and disabled again below if the range holds a single value.
    Enable(dialog, kMarginSpin, true);
    Enable(dialog, kMarginEdit, true);
    int low = 0, high = 0;
    MarginRange(data, &low, &high);
    // A new edge or unit may narrow the range from either side.
    const int margin = data->GetBindingMargin();
    const int kept = margin <= low ? low : margin > high ? high : margin;
    // A margin equal to the low end is written again although it is unchanged, which brings the
    // edit's text back in line with it. A margin elsewhere inside the range leaves the text
    // untouched.
    if (kept != margin || margin == low) {
        SetDlgItemInt(dialog, kMarginEdit, static_cast<UINT>(kept), TRUE);
        data->SetBindingMargin(kept);
    }
    wchar_t text[64];
    SafeFormatW(text, 64, L"[%d ... %d]", low, high);
    SetDlgItemTextW(dialog, kMarginRange, text);
    // With low equal to high there is nothing to choose, so the edit and the spin are disabled and
    // the range text is hidden.
    const bool fixed = low == high;
    Enable(dialog, kMarginSpin, !fixed);
    Enable(dialog, kMarginEdit, !fixed);
    ShowWindow(GetDlgItem(dialog, kMarginRange), fixed ? SW_HIDE : SW_SHOW);
    // The message takes the upper limit in the low word and the lower limit in the high word, so 0
    // to 30 is passed as MAKELPARAM(30, 0).
    SendDlgItemMessageW(dialog, kMarginSpin, UDM_SETRANGE, 0, MAKELPARAM(high, low));
}

// Compares height and width after taking off the margins; a tie counts as portrait. A page of 2100
// by 2970 with margins of 50 on all sides compares 2870 with 2000 and gives 1.
int IsPrintableAreaPortrait(PageContext* context) {
    CData* data = context->settings;
    int size[2] = {};
    data->GetOutputPageSize(size);
    int m[4] = {};
    data->GetOutputMargins(m);
    int width = data->GetPaperWidth(), length = data->GetPaperLength();
    // Paper without a usable size is replaced by the default one, as the test for square paper
    // below needs real dimensions.
    if (width < 1 || length < 1) data->GetDefaultPaperDimensions(&width, &length);
    const long long p = size[0], q = size[1];
    // On square paper the margins alone decide, so it matters which pair belongs to which side.
    // Outside portrait orientation the answer is simply 0.
    if (width == length) {
        if (data->GetOrientation() != DMORIENT_PORTRAIT) return 0;
        const DWORD options = data->GetPrintOptions();
        // With neither of the two low option bits set, only a page rotated by 180 degrees counts
        // as turned; with bit 2 set, both kinds do.
        const bool turned = data->IsPageRotated180() ? ((options & 2) || !(options & 1)) : (options & 2) != 0;
        // The margin pairs change sides here. For 2000 by 2000 with margins 10, 30, 10, 30, this
        // compares 1980 with 1940 and gives 1, where the usual formula below gives 0.
        if (turned) return q - m[2] - m[0] >= p - m[3] - m[1] ? 1 : 0;
    }
    return q - m[3] - m[1] >= p - m[2] - m[0] ? 1 : 0;
}

void SetTwoUpChoices(HWND dialog, PageContext* context, int portrait) {
    PageSharedData* shared = context->shared;
    // Moves the order onto a button that stays enabled. Without portrait it becomes 2; with
    // portrait, 2 and 3 become 0, while 0 and 1 are kept. An order of 3 can remain from four pages
    // per sheet, whose fourth button is hidden here.
    if (portrait == 0 || shared->pageOrder == 2 || shared->pageOrder == 3) shared->pageOrder = portrait ? 0 : 2;
    const int upright[] = {kOrderFirst, kOrderFirst + 1, kOrderLabelFirst, kOrderLabelFirst + 1};
    const int turned[] = {kOrderFirst + 2, kOrderLabelFirst + 2};
    for (int id : upright) Enable(dialog, id, portrait != 0);
    for (int id : turned) Enable(dialog, id, portrait == 0);
}

INT_PTR CALLBACK BindingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        PageContext* context = StartLayoutSubDialog(dialog, lParam, &PageSharedData::colorSnapshot);
        if (context) {
            BindingInit(dialog, context);
            DialogHelpTips(dialog, kTipLayout2960);
        }
        return TRUE;
    }
    PageContext* context = ContextOf(dialog);
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored a context; they go to the
    // default handling.
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: BindingCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_VSCROLL:
            // For a scroll from a control, lParam holds its window, so scrolling from anything but
            // the spin is ignored.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kMarginSpin) BindingScroll(dialog, context, LOWORD(wParam));
            return TRUE;
        case WM_DRAWITEM: DrawBindingPicture(context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipLayout2960); return TRUE;
        default: return ContextHelp(dialog, message, lParam, kBindingTopics) ? TRUE : FALSE;
    }
}

// Works like BindingDlgProc but with the layout snapshot. The order buttons are painted through
// WM_DRAWITEM, so a new choice shows only once they are redrawn.
INT_PTR CALLBACK PageOrderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        PageContext* context = StartLayoutSubDialog(dialog, lParam, &PageSharedData::layoutSnapshot);
        if (context) {
            PageOrderInit(dialog, context);
            DialogHelpTips(dialog, kTipLayout2450);
        }
        return TRUE;
    }
    PageContext* context = ContextOf(dialog);
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: PageOrderCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_DRAWITEM: DrawOrderButton(context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipLayout2450); return TRUE;
        default: return ContextHelp(dialog, message, lParam, kPageOrderTopics) ? TRUE : FALSE;
    }
}
