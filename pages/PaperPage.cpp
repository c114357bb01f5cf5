// The paper page's procedure, its start, activation, apply and cancel, its
// painting and owner drawing and the dispatch of its controls.
#include "PaperPage.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstring>

#include "PaperDialogs.h"
#include "PaperPageSupport.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "preview/PreviewDrawing.h"
#include "settings/Data.h"
#include "sheets/Drawing.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

using namespace paperpage;

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::model_hardware::kCutterInfo == 0x10 && cfgflags::media::kClearOption472 == 0x4 &&
              cfgflags::media::kNoFirstTwoSidedMode == 0x2000000);

// Pairs a control ID with its help topic in the form WinHelp reads. Several controls may share one
// topic, as 2202 and 2213 both lead to 514. The pair of zeros closes the table, so new rows go
// before it.
constexpr HelpTopicRow kPaperPageHelp[] = {
    {2201, 513}, {2202, 514}, {2213, 514}, {2233, 515}, {2239, 516}, {2203, 517}, {2204, 517}, {2205, 518}, {2206, 519},
    {2207, 519}, {2208, 519}, {2248, 519}, {2215, 519}, {2216, 519}, {2217, 519}, {2218, 520}, {2222, 520}, {2223, 520},
    {2219, 521}, {2220, 522}, {2221, 521}, {2224, 523}, {2225, 523}, {2226, 523}, {2227, 524}, {2228, 524}, {2236, 525},
    {2237, 525}, {2229, 526}, {2238, 526}, {2230, 527}, {2231, 528}, {2246, 529}, {2247, 529}, {2254, 530}, {2209, 32},
    {2210, -1},  {2212, -1},  {2232, -1},  {2260, -1},  {0, 0}};

// What a caller without permission to change the settings sees disabled
// (2238 keeps its state).
constexpr int kLockedRanges[][2] = {{2201, 2209}, {2212, 2213}, {2215, 2220}, {2222, 2233}, {2236, 2237},
                                    {2239, 2239}, {2246, 2248}, {2254, 2254}, {2260, 2260}};

// The lists the page measures and draws.
constexpr int kOwnerDrawnLists[] = {kPaperList, kSourceList, kTwoSidedModeList, kDuplexMediaList, kSourceWordList};

// Largest number that fits in kCopiesChars digits. The two belong together: raising one without
// the other would let the arrows reach a number that cannot be typed, or the reverse.
constexpr int kMaxCopies = 9999;
constexpr int kCopiesChars = 4;

// Both WM_MEASUREITEM and WM_DRAWITEM ask this, so a list added to the table is measured and drawn
// by the page alike.
bool IsOwnerDrawnList(UINT id) {
    for (int list : kOwnerDrawnLists)
        if (static_cast<UINT>(list) == id) return true;
    return false;
}

// Gives 0 when the field is empty or holds no readable number, which lies outside the valid range
// of 1 to 9999. The number is read as signed, so a typed -5 comes back as -5, and callers must
// bring the result into range themselves.
int ReadCopies(HWND page) {
    BOOL read = FALSE;
    const int copies = static_cast<int>(GetDlgItemInt(page, kCopiesEdit, &read, TRUE));
    return read ? copies : 0;
}

// Whether the paper list holds user papers for the current source.
bool UserPapersOffered(CData* data) {
    // The current source is turned into one bit, and each user paper's source mask is tested
    // against it. The first match settles the answer.
    const DWORD bit = data->GetSourceBitEx(data->GetSourceTableIndex());
    const int users = UserPaperCountOf(data);
    for (int n = 0; n < users; ++n)
        if (data->TestUserPaperSourceMask(n, bit)) return true;
    return false;
}

// Draws one list row in up to two steps: the text, greyed where the mode does not go with the
// media, then a separator below the user-defined entry of the paper list.
void DrawPageList(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
    // Windows sends -1 as the item when the combo box has nothing to show, so there is no row
    // whose data or text could be asked for.
    if (item->itemID == static_cast<UINT>(-1)) return;
    CData* data = context->settings;
    // The incoming structure is const, so the disabled state is added to a copy. The separator
    // further down still works from the original.
    DRAWITEMSTRUCT drawn = *item;
    if (item->CtlID == static_cast<UINT>(kTwoSidedModeList)) {
        const LRESULT entry = SendMessageW(item->hwndItem, CB_GETITEMDATA, item->itemID, 0);
        const int media = data->GetMediaTypeIndex();
        // The entry's item data is the mode, not its row. One media flag greys modes 1 to 3
        // together; the other greys mode 1 alone, and only while the option word bit is set too.
        // Mode 0 is never greyed here, and neither is a failed query, which gives -1. This changes
        // the drawing only and does not stop a selection.
        if ((entry >= 1 && entry <= 3 && data->TestMediaRecordFlags(media, cfgflags::media::kClearOption472)) ||
            (entry == 1 && data->TestOptionWord(dmflags::option_word::kNoWidthMargins) &&
             data->TestMediaRecordFlags(media, cfgflags::media::kNoFirstTwoSidedMode)))
            drawn.itemState |= ODS_DISABLED;
    }
    DrawListItemText(page, &drawn);
    // The separator belongs between rows of the open list, so the closed combo box's own field is
    // left out.
    if (item->CtlID != static_cast<UINT>(kPaperList) || (item->itemState & ODS_COMBOBOXEDIT)) return;
    wchar_t text[kListTextChars] = {}, userDefined[kListTextChars] = {};
    LoadText(context, kUserDefinedPaperText, userDefined, kListTextChars);
    const LRESULT length = SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. A text of exactly
    // kListTextChars characters is refused as well, because its terminating null would not fit.
    if (length < 0 || length >= kListTextChars) return;
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    // The entry is recognised by its text, so the list must have been filled with the same string
    // that is loaded here. The line is drawn only if at least one user paper fits the current
    // source.
    if (lstrcmpW(text, userDefined) == 0 && UserPapersOffered(data)) DrawItemSeparator(item, TRUE);
}

void DrawCollatePicture(PageContext* context, const DRAWITEMSTRUCT* item) {
    const int id = context->shared->collatePictureId;
    // A change of focus alone does not alter the picture, so only full draws and selection changes
    // go on to load the bitmap.
    if (id == kNoCollatePicture || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    HMODULE module = ResourceModuleOf(context);
    const GdiOwner<HBITMAP> picture(module ? LoadBitmapW(module, MAKEINTRESOURCEW(id)) : nullptr);
    if (picture) DrawCenteredBitmap(item, picture.get());
}

}  // namespace

// Picks one of four consecutive bitmaps: collating adds 2, and flag 128 being off adds 1. Collate
// on with the flag off gives base + 3; collate off with the flag on gives the base itself. The
// resource IDs must keep this order.
int CollatePictureId(CData* data) {
    const int withoutReverse = data->IsOptionFlag128On() ? 0 : 1;
    return kCollatePictureBase + (data->IsCollateOn() ? 2 : 0) + withoutReverse;
}

// Stores the new ID before invalidating, because DrawCollatePicture reads it from the shared data
// when the WM_DRAWITEM arrives.
void RefreshCollatePicture(HWND page, PageContext* context) {
    context->shared->collatePictureId = CollatePictureId(context->settings);
    InvalidateRect(GetDlgItem(page, kCollatePicture), nullptr, TRUE);
}

// ------------------------------------------------------------ start, activation, apply

void PaperPageInit(HWND page, PageContext* context) {
    CData* data = context->settings;
    SetModelCaption(GetDlgItem(page, kPaperModelCaption), context);
    // PaperPageApply refuses to apply in state 1, so the page starts in a state that lets it pass.
    data->SetUiState(2);
    if (data->TestModelHardware(cfgflags::model_hardware::kCutterInfo)) {
        RefreshTwoSidedModeList(page, context);
        // The stored position is used only when the option word bit is set and the source test
        // fails; otherwise the list is filled with position 0.
        const bool groupOn = data->TestOptionWord(dmflags::option_word::kNoLengthMargins) && !SourceB(data, 0x1);
        FillTwoSidedModeList(page, context, groupOn ? GetTwoSidedModePosition(data) : 0);
    }
    EnableTwoSidedGroup(page, context);
    ApplySourceCheckRules(page, context, 0);
    // With the lower limit below the upper one, the up arrow reports a positive iDelta, which the
    // WM_NOTIFY handler takes as a step up.
    SendDlgItemMessageW(page, kCopiesUpDown, UDM_SETRANGE32, 1, kMaxCopies);
}

// Loads the controls from the settings each time the page becomes active, so changes made to the
// settings in the meantime show up here.
void PaperPageActivate(HWND page, PageContext* context) {
    CData* data = context->settings;
    FillSourceList(page, context);
    ShowTwoSidedLabels(page, context);
    FillPaperList(page, context);
    CheckRadioButton(page, kPortrait, kLandscape, data->GetOrientation() != DMORIENT_PORTRAIT ? kLandscape : kPortrait);
    RefreshFitRadios(page, context);
    // Setting the text raises EN_CHANGE, but CopiesChanged finds the number equal to the stored
    // one and does not mark the sheet as changed.
    SetDlgItemInt(page, kCopiesEdit, static_cast<UINT>(data->GetCopies()), TRUE);
    SendDlgItemMessageW(page, kCopiesEdit, EM_LIMITTEXT, kCopiesChars, 0);
    Check(page, kCollateCheck, data->IsCollateOn() != 0);
    Check(page, kReverseCheck, data->IsOptionFlag128On() != 0);
    Check(page, kRotateCheck, data->TestOptionFlags(dmflags::option::kReversed) != 0);
    Check(page, kBindingFirstCheck, data->TestOptionWord(32) != 0);
    Check(page, kBindingSecondCheck, data->TestOptionWord(64) != 0);
    const bool first = data->TestOptionWord(256) != 0;
    CheckRadioButton(page, kBindingFirst, kBindingSecond, first ? kBindingFirst : kBindingSecond);
    // A source without the two-sided group keeps its check boxes hidden.
    if (!data->TestSourceOptions(0x1) && !SourceB(data, 0x1)) {
        // Only the check box of the chosen binding side is shown and its counterpart is hidden, so
        // the two never appear together in this case.
        ShowControl(page, first ? kBindingFirstCheck : kBindingSecondCheck, TRUE);
        Show(page, first ? kBindingSecondCheck : kBindingFirstCheck, false);
    }
    const bool duplexOff = data->IsDuplexOn() == 0;
    for (int id : {kCollateCheck, kReverseCheck, kRotateCheck}) Enable(page, id, duplexOff);
    // Has to follow the loop, which enables the three boxes without regard to the source. With
    // duplex on they stay disabled and the source rules are not applied.
    if (duplexOff) ApplySourceCheckRules(page, context, 0);
    RefreshCollatePicture(page, context);
    ApplyMediaFixedFit(page, context);
    // Fills the list a second time so that it is built from the settings as they stand after
    // ApplyMediaFixedFit.
    FillPaperList(page, context);
}

// Returns 0 when the settings were handed over and 1 when applying was refused. The caller
// releases the page data only on 0.
int PaperPageApply(HWND page, PageContext* context) {
    CData* data = context->settings;
    // The field is read again because typed numbers within the range are not stored on EN_CHANGE.
    // An empty field reads as 0 and becomes 1.
    int copies = ReadCopies(page);
    if (copies > kMaxCopies) copies = kMaxCopies;
    if (copies < 1) copies = 1;
    data->SetCopies(copies);
    if (data->GetUiState() == 1) {
        FillPaperList(page, context);
        // A dialog procedure passes its answer to a notification through DWLP_MSGRESULT. This
        // value keeps the property sheet open on the current page.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        return 1;
    }
    // Runs before the handover so that the record passed on already holds the recomputed defaults.
    data->RecomputeMediaDefaults();
    HandOverPageRecord(page, context, 1);
    return 0;
}

void PaperPagePaint(HWND page, PageContext* context) {
    EnableTwoSidedGroup(page, context);
    if (context->settings->TestModelHardware(cfgflags::model_hardware::kCutterInfo)) RefreshTwoSidedModeList(page, context);
    PAINTSTRUCT paint;
    // Nothing is painted between the two calls, but they validate the update region. Without them
    // Windows would go on sending WM_PAINT, since the message is reported as handled.
    BeginPaint(page, &paint);
    EndPaint(page, &paint);
    // Comes last because the group refresh above may enable controls that a caller without
    // permission must see disabled.
    LockControlsWithoutPermission(page, context, kLockedRanges);
}

void PaperPageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
    switch (item->CtlID) {
        case kPaperIllustration:
            PaintSettingsPreview(item->hDC, page, context, kPaperIllustration, item->rcItem);
            break;
        case kCollatePicture: DrawCollatePicture(context, item); break;
        default:
            if (IsOwnerDrawnList(item->CtlID)) DrawPageList(page, context, item);
            break;
    }
}

// ------------------------------------------------------------ controls

void OrientationChanged(HWND page, PageContext* context, int controlId) {
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    data->SetOrientation(controlId == kPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE);
    // The radio buttons are set from the stored orientation rather than from the clicked control,
    // so they show what the settings actually hold.
    CheckRadioButton(page, kPortrait, kLandscape, data->GetOrientation() != DMORIENT_PORTRAIT ? kLandscape : kPortrait);
    // The page order is touched only when the multi-page word is 2. If the orientation matches the
    // paper, an order of 2 is reset to 0; if it does not, any other order becomes 2. The words are
    // read from the settings, but the result goes to the shared data.
    const bool pagesOrder = data->GetPageOrderWord() == 2, pagesTwo = data->GetMultiPageWord() == 2;
    if (data->IsOrientationMatchingPaper()) {
        if (pagesOrder && pagesTwo) context->shared->pageOrder = 0;
    } else if (!pagesOrder && pagesTwo) {
        context->shared->pageOrder = 2;
    }
    DrawSettingsPreview(page, context, kPaperIllustration);
}

void CopiesChanged(HWND page, PageContext* context, int code) {
    CData* data = context->settings;
    int copies = ReadCopies(page);
    // While the user types, only a number above the limit is corrected; an empty or zero field is
    // left alone so that a new number can be entered. Correcting the text raises EN_CHANGE again,
    // but 9999 no longer exceeds the limit, so this ends after one more round.
    if (code == EN_CHANGE) {
        if (copies != data->GetCopies()) NotifySheetChanged(page, context);
        if (copies > kMaxCopies) {
            SetDlgItemInt(page, kCopiesEdit, kMaxCopies, TRUE);
            data->SetCopies(kMaxCopies);
        }
    } else if (code == EN_KILLFOCUS) {
        // Once the field is left, the number must be valid: 0 or an empty field becomes 1. The
        // text is set before the settings, so the EN_CHANGE it raises still compares with the old
        // number.
        if (copies > kMaxCopies) copies = kMaxCopies;
        if (copies <= 0) copies = 1;
        SetDlgItemInt(page, kCopiesEdit, static_cast<UINT>(copies), TRUE);
        data->SetCopies(copies);
    }
}

// Moves the number by one within 1 to 9999. At 9999 a step up does nothing, at 1 a step down does
// nothing, and an empty field, read as 0, ignores both.
void CopiesStep(HWND page, PageContext* context, int code) {
    int copies = ReadCopies(page);
    if (code == SB_LINEUP && copies >= 1 && copies < kMaxCopies)
        ++copies;
    else if (code == SB_LINEDOWN && copies > 1 && copies <= kMaxCopies)
        --copies;
    else
        return;
    // The order matters: the new text raises EN_CHANGE, and CopiesChanged marks the sheet as
    // changed only because the settings still hold the old number. Storing first would make the
    // two equal and lose that mark.
    SetDlgItemInt(page, kCopiesEdit, static_cast<UINT>(copies), TRUE);
    context->settings->SetCopies(copies);
}

// Cases that end in break go on to redraw the illustration at the bottom; cases that return skip
// it, either because their handler does its own drawing, as OrientationChanged does, or because
// nothing is redrawn here.
void PaperPageCommand(HWND page, PageContext* context, int controlId, int code) {
    CData* data = context->settings;
    const bool list = code == CBN_SELCHANGE;
    switch (controlId) {
        case kPaperList:
            if (list) PaperChanged(page, context);
            break;
        case kSourceList:
            if (list) SourceChanged(page, context, kSourceList);
            return;
        case kPartnerCheck: SourceChanged(page, context, kPartnerCheck); return;
        case kSourceSettingsButton:
            // The dialog opens only for models with this feature, and the sheet is marked as
            // changed only if the dialog ends with a nonzero result.
            if (data->TestModelFeatures(cfgflags::model_features::kMarginChoice) &&
                RunSubDialog(page, SourceSettingsDlgProc, kSourceSettingsTemplate) != 0)
                NotifySheetChanged(page, context);
            break;
        case kPortrait:
        case kLandscape: OrientationChanged(page, context, controlId); return;
        case kRotateCheck:
            NotifySheetChanged(page, context);
            data->SetPageReversed(Checked(page, kRotateCheck) ? 1 : 0);
            break;
        case kFitStandard:
        case kFitAlternate:
        case kFitEvenSides:
        case kFitAlternateCheck: FitClicked(page, context, controlId, code); return;
        case kCollateCheck:
            NotifySheetChanged(page, context);
            data->SetCollate(Checked(page, kCollateCheck) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE);
            RefreshCollatePicture(page, context);
            return;
        case kReverseCheck:
            NotifySheetChanged(page, context);
            data->ChangeOptionFlags(128, Checked(page, kReverseCheck) ? 1 : 0);
            // CollatePictureId depends on this flag as well as on collating, so the picture is
            // chosen anew after the flag is stored.
            RefreshCollatePicture(page, context);
            return;
        case kCopiesEdit: CopiesChanged(page, context, code); return;
        case kBindingFirst:
        case kBindingSecond: BindingClicked(page, context, controlId); return;
        case kBindingFirstCheck:
        case kBindingSecondCheck:
            NotifySheetChanged(page, context);
            // The first box keeps bit 32 and the second bit 64, the same bits PaperPageActivate
            // reads to set them.
            if (controlId == kBindingFirstCheck)
                data->SetOptionWordBit32(Checked(page, controlId) ? 1 : 0);
            else
                data->SetOptionWordBit64(Checked(page, controlId) ? 1 : 0);
            return;
        case kOptionBit4Check:
            NotifySheetChanged(page, context);
            data->SetOptionWordBit4(Checked(page, kOptionBit4Check) ? 1 : 0);
            Enable(page, kOptionBit4Companion, Checked(page, kOptionBit4Check));
            break;
        case kOptionBit2Check:
            NotifySheetChanged(page, context);
            data->SetOptionWordBit2(Checked(page, kOptionBit2Check) ? 1 : 0);
            return;
        case kSourceOptionCheck:
            NotifySheetChanged(page, context);
            data->SetOptionWordB1(Checked(page, kSourceOptionCheck) ? 1 : 0);
            break;
        case kTwoSidedModeList:
            if (list) TwoSidedModeChanged(page, context);
            return;
        case kDuplexMediaList:
            if (list) DuplexMediaChanged(page, context);
            break;
        case kSourceWordList:
            if (list) SourceWordChanged(page, context);
            return;
        default: return;
    }
    // The paper and duplex media lists repaint the illustration after any
    // notice of theirs.
    if (controlId == kPaperList || controlId == kDuplexMediaList)
        InvalidateRect(GetDlgItem(page, kPaperIllustration), nullptr, FALSE);
    DrawSettingsPreview(page, context, kPaperIllustration);
}

// Works in two stages: messages that need no existing context are answered first, and all others
// only once the page has its context, settings and shared data.
INT_PTR CALLBACK PaperPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            PageContext* context = StartPage(page, lParam);
            if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return TRUE;
            PaperPageInit(page, context);
            DialogHelpTips(page, kTipPaperPage);
            return TRUE;
        }
        case WM_DESTROY: EndPage(page); return FALSE;
        case WM_MEASUREITEM: {
            // Comes before WM_INITDIALOG: the lists are measured by their font.
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (!IsOwnerDrawnList(item->CtlID)) return FALSE;
            MeasureComboItem(page, item);
            return TRUE;
        }
        default: break;
    }
    PageContext* context = ContextOf(page);
    // Messages can reach the dialog before WM_INITDIALOG has attached the context, and the
    // handlers below use its pointers without testing them.
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: PaperPageCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_NOTIFY: {
            const auto* notification = reinterpret_cast<const NMHDR*>(lParam);
            AnswerTipText(notification, context, kTipPaperPage);
            switch (notification->code) {
                case PSN_SETACTIVE: PaperPageActivate(page, context); break;
                case PSN_APPLY:
                    // A refused apply leaves the page open, so its data must stay alive for
                    // further editing.
                    if (PaperPageApply(page, context) == 0) ReleasePageData(context);
                    break;
                case PSN_RESET: CancelPageChanges(context); break;
                case PSN_HELP: ShowPageHelp(page, context, kPaperPageTopic); break;
                case UDN_DELTAPOS:
                    // The arrows step the copies themselves; the control keeps no count.
                    if (notification->idFrom != static_cast<UINT_PTR>(kCopiesUpDown)) break;
                    // Only the sign of iDelta counts, so an accelerated step of 5 still changes
                    // the copies by one.
                    CopiesStep(page, context,
                               reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? SB_LINEUP : SB_LINEDOWN);
                    // A nonzero answer tells the up-down control not to move its own position.
                    SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
                    break;
                default: break;
            }
            return TRUE;
        }
        case WM_VSCROLL:
            // Scroll codes other than SB_LINEUP and SB_LINEDOWN, such as a thumb position, have no
            // effect in CopiesStep.
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(page, kCopiesUpDown))
                CopiesStep(page, context, LOWORD(wParam));
            return TRUE;
        case WM_DRAWITEM:
            PaperPageDrawItem(page, context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_PAINT: PaperPagePaint(page, context); return TRUE;
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(page, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kPaperPageHelp);
            return TRUE;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(page, page, HELP_CONTEXTMENU, kPaperPageHelp); return TRUE;
        default: return FALSE;
    }
}
