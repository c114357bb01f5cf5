// The layout page's procedure, its start and refresh, its notifications
// with apply and cancel, its painting and the dispatch of its controls.
#include "LayoutPage.h"

#include <commctrl.h>
#include <prsht.h>

#include "PageTexts.h"
#include "WatermarkPictures.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "modeldata/CfgDatFlags.h"
#include "preview/PreviewDrawing.h"
#include "settings/Data.h"
#include "sheets/DialogControls.h"
#include "sheets/Drawing.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(dmflags::layout::kFit == 0x2 && dmflags::layout::kPercentage == 0x8 && dmflags::layout::kScaled == 0xA &&
              dmflags::job::kLayoutOption == 0x4000);

// Help topics of the page's groups; the illustration has every page's.
constexpr int kScalingTopic = 773, kMultiPageTopic = 784, kWatermarkTopic = 789, kTwoSidedTopic = 800;
// In Windows help tables of control and topic, -1 marks a control that has no help of its own.
constexpr int kIllustrationTopic = 32, kNoTopic = -1;

// Each row gives a control id and then its topic, so a control added to the page needs a row here
// to get context help. The pair of zeros is the end mark such tables use, so new rows go before
// it.
constexpr HelpTopicRow kLayoutPageHelp[] = {
    {kLayoutPageTemplate, kLayoutPageTopic},
    {kScalingGroup, kScalingTopic},
    {kScalingOffControl, kScalingTopic},
    {kFitToPaper, kScalingTopic},
    {kScaleByPercent, kScalingTopic},
    {kScalingCheck, kScalingTopic},
    {kOutputPaperLabel, kScalingTopic},
    {kOutputPaperList, kScalingTopic},
    {kPercentLabel, kScalingTopic},
    {kScaleEdit, kScalingTopic},
    {kScaleSpin, kScalingTopic},
    {kScaleLabel, kScalingTopic},
    {kMultiPageLabel, kMultiPageTopic},
    {kMultiPageLabel2, kMultiPageTopic},
    {kMultiPageCheck, kMultiPageTopic},
    {kPagesPerSheet, kMultiPageTopic},
    {kPoster, kMultiPageTopic},
    {kTwoPerSheet, kMultiPageTopic},
    {kFourPerSheet, kMultiPageTopic},
    {kPoster2x2, kMultiPageTopic},
    {kPoster3x3, kMultiPageTopic},
    {kPoster4x4, kMultiPageTopic},
    {kPageFrames, kMultiPageTopic},
    {kPageOrderButton, kMultiPageTopic},
    {kPosterOptionsButton, kMultiPageTopic},
    {kWatermarkLabel, kWatermarkTopic},
    {kWatermarkSettings, kWatermarkTopic},
    {kWatermarkList, kWatermarkTopic},
    {kAddDeleteWatermarks, kWatermarkTopic},
    {kTwoSidedGroup, kTwoSidedTopic},
    {kTwoSidedCheck, kTwoSidedTopic},
    {kBindingMarginButton, kTwoSidedTopic},
    {kBookletCheck, kTwoSidedTopic},
    {kLayoutIllustration, kIllustrationTopic},
    {kLayoutModelCaption, kNoTopic},
    {kLayoutPicture, kNoTopic},
    {kLayoutUnknown2416, kNoTopic},
    {0, 0}};

// Controls a caller without permission to change the settings sees
// disabled; the option check box is not on every model's template.
constexpr int kLockedControls[] = {
    kScalingGroup,       kScalingOffControl, kFitToPaper,          kScaleByPercent,      kOutputPaperLabel,
    kOutputPaperList,    kPercentLabel,      kScaleEdit,           kScaleSpin,           kScaleLabel,
    kLayoutIllustration, kScalingCheck,      kTwoPerSheet,         kFourPerSheet,        kPageFrames,
    kPageOrderButton,    kMultiPageLabel,    kWatermarkSettings,   kWatermarkList,       kWatermarkLabel,
    kMultiPageCheck,     kPagesPerSheet,     kPoster,              kAddDeleteWatermarks, kPoster2x2,
    kPoster3x3,          kPoster4x4,         kPosterOptionsButton, kTwoSidedCheck,       kBookletCheck,
    kBindingMarginButton, kOptionCheck};
constexpr int kPageResultIndex = 2;  // the third page of the sheet

// Works in a fixed order: check the scale, save the watermarks, hand the record over, release the
// page data. The release comes last because the steps before it still work through the context.
void ApplyLayoutPage(HWND page, PageContext* context) {
    CData* data = context->settings;
    // In state 1 nothing is saved, handed over or released. LayoutPageInitDialog sets state 2 once
    // the page has been filled.
    if (data->GetUiState() == 1) return;
    // The scale field is normally taken over when it loses the focus, and pressing Enter on the
    // sheet applies without moving the focus. The number is therefore checked once more here, but
    // only when the percentage bit is set; with fit to paper alone (0x2) the test against 0x8
    // fails and the field does not matter.
    if (data->GetLayoutFlags() & dmflags::layout::kPercentage) ValidateScaleOnApply(page, context);
    SaveWatermarks(page, context);
    HandOverPageRecord(page, context, kPageResultIndex);
    ReleasePageData(context);
}

}  // namespace

// A null context or null settings answers false, so a caller can ask before the page is fully set
// up.
bool HasTwoSidedUnit(PageContext* context) {
    return context && context->settings && context->settings->TestModelDefaultFields(DM_DUPLEX) != 0;
}

// Fills the flag and the preview's picture source first, then lets LayoutPageRefresh fill the
// controls, since the refresh itself draws the preview. The answer is 1 on both ways out.
int LayoutPageInitDialog(HWND page, PageContext* context) {
    // Nothing else fills the flag: the unit is the model's, as the
    // device capabilities report it.
    context->shared->duplexUnit = HasTwoSidedUnit(context) ? 1 : 0;
    UseWatermarkPicturesInPreview();
    if (LayoutPageRefresh(page, context) == 0) return 1;
    // Set only after the controls have been filled; ApplyLayoutPage refuses to work while the
    // state is 1.
    context->settings->SetUiState(2);
    DialogHelpTips(page, kTipLayoutPage);
    return 1;
}

// Runs at the start and again at each PSN_SETACTIVE, so that what other pages changed in the
// shared settings shows up here. It reads everything from the settings object and takes nothing
// from the controls, which means it can be repeated at will. It answers 1 on its one way out.
int LayoutPageRefresh(HWND page, PageContext* context) {
    CData* data = context->settings;
    // Three digits are enough for the largest scale, 400, but they also admit 5 or 999, so the
    // limit alone does not keep the number between 10 and 400.
    SendDlgItemMessageW(page, kScaleEdit, EM_LIMITTEXT, 3, 0);
    // Setting the text sends EN_CHANGE and not EN_KILLFOCUS. LayoutPageCommand listens for the
    // latter alone, so this write does not come back as an edit by the user.
    SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(data->GetScalePercent()), TRUE);
    const bool watermarkOn = data->GetWatermarkStyleWord() != 0;
    for (int id : {kWatermarkSettings, kAddDeleteWatermarks, kWatermarkList, kWatermarkLabel})
        Enable(page, id, watermarkOn);
    RefreshMultiPageControls(page, context);
    const dmflags::LayoutWord layout = data->GetLayoutFlags();
    // kScaled (0xA) is both mode bits together, so either one ticks the check box. A layout word
    // of 0x8 ticks it and picks the percentage button; 0x2 picks fit to paper, and so does 0xA,
    // because the fit bit is tested first.
    if (layout & dmflags::layout::kScaled) {
        CheckDlgButton(page, kScalingCheck, BST_CHECKED);
        // CheckRadioButton clears every id from the first to the last given, so the two buttons
        // must keep neighbouring ids (2418 and 2419).
        CheckRadioButton(page, kFitToPaper, kScaleByPercent, (layout & dmflags::layout::kFit) ? kFitToPaper : kScaleByPercent);
    } else {
        // CheckRadioButton has to leave one button checked, so an empty group is made by clearing
        // each button singly.
        for (int id : {kScalingCheck, kFitToPaper, kScaleByPercent}) CheckDlgButton(page, id, BST_UNCHECKED);
    }
    RefreshDuplexControls(page, context);
    RefreshLayoutControls(page, context);
    EnablePosterRadios(page, context);
    FillOutputPaperList(page, context);
    // Models with this feature bit get neither the list entries nor the current mark's bitmap. The
    // bitmap is loaded before the preview is drawn below.
    if (!data->TestModelFeatures(cfgflags::model_features::kNoWatermarks)) {
        FillWatermarkListInitial(page, context);
        LoadCurrentWatermarkDib(page, context);
    }
    DrawSettingsPreview(page, context, kLayoutIllustration);
    // Only the low four bits are kept: a word of 0x12 gives page order 2.
    context->shared->pageOrder = static_cast<UINT16>(data->GetPageOrderWord() & 0xF);
    SetModelCaption(GetDlgItem(page, kLayoutModelCaption), context);
    return 1;
}

// Requests for tip text come through the same message as the sheet's notifications, so each one is
// offered to the tips before its code is looked at.
void LayoutPageNotify(HWND page, PageContext* context, const NMHDR* notification) {
    AnswerTipText(notification, context, kTipLayoutPage);
    switch (notification->code) {
        case PSN_SETACTIVE: LayoutPageRefresh(page, context); break;
        case PSN_APPLY: ApplyLayoutPage(page, context); break;
        case PSN_RESET: CancelPageChanges(context); break;
        case PSN_HELP: ShowPageHelp(page, context, kLayoutPageTopic); break;
        default: break;
    }
}

// BeginPaint and EndPaint mark the page as painted; without them Windows would go on sending
// WM_PAINT. The lock is applied here rather than once at the start, because LayoutPageRefresh
// enables controls again from the settings. Without a session nothing is locked.
void LayoutPagePaint(HWND page, PageContext* context) {
    PAINTSTRUCT paint;
    BeginPaint(page, &paint);
    if (context->session && context->session->permission == 0) {
        for (int id : kLockedControls) Enable(page, id, false);
    }
    EndPaint(page, &paint);
}

void LayoutPageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
    CData* data = context->settings;
    switch (static_cast<int>(item->CtlID)) {
        case kLayoutIllustration: PaintSettingsPreview(item->hDC, page, context, kLayoutIllustration, item->rcItem); break;
        case kLayoutPicture: {
            // A change of focus alone leaves the picture as it is.
            if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) break;
            // Loaded anew for each drawing and freed by its owner at the end of the case, so no
            // bitmap is kept between messages.
            const GdiOwner<HBITMAP> picture(
                LoadBitmapW(ResourceModuleOf(context), MAKEINTRESOURCEW(kLayoutPagePicture)));
            if (picture) DrawCenteredBitmap(item, picture.get());
            break;
        }
        case kOutputPaperList: {
            // Windows passes -1 when the combo box has no item to draw.
            if (item->itemID == static_cast<UINT>(-1)) break;
            DrawListItemText(page, item);
            // The closed box shows its choice without a separator; only rows of the dropped list
            // can get one.
            if (item->itemState & ODS_COMBOBOXEDIT) break;
            wchar_t text[MAX_PATH] = {}, userSize[MAX_PATH] = {};
            const LRESULT length = SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
            // The length leaves out the final null, so 259 characters are the most that fit into
            // the buffer. A failed query gives CB_ERR, which is negative and stops here too.
            if (length < 0 || length >= MAX_PATH) break;
            SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
            LoadStringW(ResourceModuleOf(context), kUserDefinedPaperText, userSize, MAX_PATH);
            int users = 0;
            data->CUcf::GetPaperCount(&users);
            // The user-defined entry is recognised by its text, which must match the resource
            // string exactly. The separator is drawn only when there are papers to count; the
            // count starts at 0, so it is also left out if the call does not fill it.
            if (users != 0 && wcscmp(text, userSize) == 0) DrawItemSeparator(item, TRUE);
            break;
        }
        case kWatermarkList: DrawWatermarkItem(page, context, item); break;
        default: break;
    }
}

// Sorts notifications by control and lets through only the code that means a finished choice for
// that kind of control: a click, a changed selection or a lost focus. Other codes are dropped.
void LayoutPageCommand(HWND page, PageContext* context, int controlId, int code) {
    CData* data = context->settings;
    const bool clicked = code == BN_CLICKED;
    switch (controlId) {
        case kScalingCheck:
            if (clicked) ScalingCheckChanged(page, context);
            break;
        case kScalingOffControl:
            if (clicked) ScalingOff(page, context);
            break;
        case kFitToPaper:
        case kScaleByPercent:
            if (clicked) ScalingModeChanged(page, context, controlId);
            break;
        case kOutputPaperList:
            if (code == CBN_SELCHANGE) OutputPaperChanged(page, context);
            break;
        case kScaleEdit:
            // Waiting for the focus to leave avoids half-typed numbers: on the way to 150 the
            // field holds 1, which is below the smallest scale.
            if (code == EN_KILLFOCUS) ScaleEditChanged(page, context);
            break;
        case kMultiPageCheck:
            if (clicked) MultiPageCheckChanged(page, context);
            break;
        case kPagesPerSheet:
            if (clicked) SelectPagesPerSheet(page, context);
            break;
        case kPoster:
            if (clicked) SelectPoster(page, context);
            break;
        // The handler is not told which of the two buttons was clicked, unlike the poster sizes
        // below, which pass their id on.
        case kTwoPerSheet:
        case kFourPerSheet:
            if (clicked) PagesPerSheetChanged(page, context);
            break;
        case kPoster2x2:
        case kPoster3x3:
        case kPoster4x4:
            if (clicked) PosterSizeChanged(page, context, controlId);
            break;
        case kPageFrames:
            if (!clicked) break;
            // The setting has to be written first, since the refresh and the preview are both
            // given the context and not the new value.
            data->SetOptionFlag64(IsDlgButtonChecked(page, kPageFrames) == BST_CHECKED ? 1 : 0);
            RefreshLayoutControls(page, context);
            DrawSettingsPreview(page, context, kLayoutIllustration);
            break;
        case kPageOrderButton:
        case kPosterOptionsButton:
        case kBindingMarginButton:
            if (clicked) RunLayoutDialog(page, context, controlId);
            break;
        case kWatermarkList:
            if (code == CBN_SELCHANGE) WatermarkListChanged(page, context);
            break;
        case kWatermarkSettings:
            if (clicked) EditWatermark(page, context);
            break;
        case kAddDeleteWatermarks:
            if (clicked) AddDeleteWatermarks(page, context);
            break;
        case kTwoSidedCheck:
            if (clicked) DuplexCheckChanged(page, context);
            break;
        case kBookletCheck:
            if (clicked) BookletCheckChanged(page, context);
            break;
        case kOptionCheck: {
            if (!clicked) break;
            const dmflags::JobOptionWord word = data->GetJobOptions();
            const bool on = IsDlgButtonChecked(page, kOptionCheck) == BST_CHECKED;
            // Only bit 0x4000 changes: with the box cleared, a word of 0x4001 becomes 0x0001 and
            // the other job options stay.
            data->SetJobOptions(on ? word | dmflags::job::kLayoutOption : word & ~dmflags::job::kLayoutOption);
            break;
        }
        default: break;
    }
}

// Messages that can come without a context are answered first; the second switch runs only when
// context, settings and shared data are all there, so the functions it calls use them unchecked.
INT_PTR CALLBACK LayoutPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            PageContext* context = StartPage(page, lParam);
            // With a part missing the page still opens, but its controls stay unfilled.
            if (context && context->settings && context->shared) LayoutPageInitDialog(page, context);
            return TRUE;
        }
        // Stands before the context check so that EndPage also runs for a page whose start did not
        // succeed.
        case WM_DESTROY: EndPage(page); return FALSE;
        case WM_MEASUREITEM: {
            // Comes before WM_INITDIALOG: the lists are measured by their font.
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item->CtlID != static_cast<UINT>(kOutputPaperList) && item->CtlID != static_cast<UINT>(kWatermarkList))
                return FALSE;
            MeasureComboItem(page, item);
            return TRUE;
        }
        default: break;
    }
    PageContext* context = ContextOf(page);
    // Windows sends a dialog messages before WM_INITDIALOG, when no context has been stored yet.
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: LayoutPageCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_NOTIFY: LayoutPageNotify(page, context, reinterpret_cast<const NMHDR*>(lParam)); return TRUE;
        case WM_VSCROLL: {
            NotifySheetChanged(page, context);
            const int code = LOWORD(wParam);
            // One click on the arrows also ends with an SB_ENDSCROLL message; taking only the line
            // steps keeps it from counting as a second change. The change notice above goes out
            // for any vertical scroll message.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kScaleSpin && (code == SB_LINEUP || code == SB_LINEDOWN))
                ScaleSpinChanged(page, context, code);
            return TRUE;
        }
        case WM_PAINT: LayoutPagePaint(page, context); return TRUE;
        case WM_DRAWITEM: LayoutPageDrawItem(page, context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(page, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kLayoutPageHelp);
            return TRUE;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(page, page, HELP_CONTEXTMENU, kLayoutPageHelp); return TRUE;
        default: return FALSE;
    }
}
