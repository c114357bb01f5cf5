// The output paper dialog, which asks for the paper that is loaded when the
// chosen size cannot be fed, and the source settings dialog with its three
// steps of the margin choice.
#include <windows.h>

#include <commctrl.h>

#include "PaperDialogs.h"
#include "PaperPage.h"
#include "PaperPageSupport.h"
#include "SubDialog.h"
#include "base/Owners.h"
#include "settings/Data.h"
#include "sheets/Drawing.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

using namespace paperpage;

namespace {

// Runs two modal dialogs that edit the sheet's live settings object in place. On WM_INITDIALOG
// each procedure keeps the context passed in lParam and puts a snapshot of the record in a slot of
// the shared data; accepting frees that snapshot, while cancelling hands it to EndSubDialog. The
// output paper dialog writes to the record as soon as it opens and again when the selection
// changes, whereas the source settings dialog writes its choice when accepted. The snapshot must
// therefore be taken before the controls are set up.
constexpr HelpTopicRow kSourceSettingsTopics[] = {{2284, 6401}, {2281, 6401}, {2282, 6401}, {2283, 6401},
                                                  {2288, -1},   {2290, -1},   {2292, -1},   {0, 0}};

// Commands of the control library's track bar (WM_USER, command in wParam).
enum TrackCommand : WPARAM {
    // Takes the range packed into lParam, the lowest position in the low word and the highest in
    // the high word.
    kTrackRange = 0,
    kTrackStateA = 1,
    kTrackPosition = 2,
    kTrackReadPosition = 3,
    kTrackStateB = 4,
    kTrackMark = 5,
};
// The highest position of the track, and also the number that mirrors positions and stored
// choices: choice = 2 - position.
constexpr int kLastStep = 2;
constexpr int kFitLayoutMode = 2;  // SetLayoutMode: fitted to the output paper

// The page the dialog works for: the fit controls and the sheet's change
// notice are the page's. The dialog's owner is the sheet's frame, not the
// page; the page that opened it is the sheet's current one.
HWND PageOf(PageContext* context) {
    // The page is asked for at the time of use, because the dialog holds no page handle; without a
    // sheet window the result is null.
    HWND sheet = context->shared->sheetWindow;
    return sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
}

// ------------------------------------------------------------ output paper

void FillOutputPapers(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(dialog, kOutputPaperList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    // Both passes keep just the papers that carry the current source's bit, first the model's and
    // then the user's.
    const DWORD bit = data->GetSourceBit();
    const int builtIn = PaperCount(data);
    for (int i = 0; i < builtIn; ++i) {
        if (!data->IsPaperForSourceBits(i, bit)) continue;
        const int id = FieldOf(data, &CCfgDat::GetPaperRecordId, i);
        wchar_t name[kListTextChars] = {};
        LoadText(context, static_cast<UINT>(id), name, kListTextChars);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // The id travels with the entry as item data, set at the index CB_ADDSTRING returned, so
        // reading a choice back does not depend on the order of the list.
        SendMessageW(list, CB_SETITEMDATA, at, id);
    }
    const int users = UserPaperCountOf(data);
    for (int n = 0; n < users; ++n) {
        if (!data->TestUserPaperSourceMask(n, bit)) continue;
        wchar_t name[32] = {};
        data->GetUserPaperName(n, name, 32);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessageW(list, CB_SETITEMDATA, at, UserFieldOf(data, &CUcf::GetUserPaperId, n));
    }
}

// The paper of the user's measurement system, from the whole table; the
// id reads as 0 when no paper is marked for it.
void SelectLocaleOutputPaper(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    // The capability mask to look for: 1 for a metric locale, 2 otherwise. The first paper in the
    // table that has it wins.
    const int kind = data->IsMetricLocale() ? 1 : 2;
    const int builtIn = PaperCount(data);
    int index = 0;
    while (index < builtIn && !data->IsCapabilitySet(index, kind)) ++index;
    const int id = FieldOf(data, &CCfgDat::GetPaperRecordId, index);
    // Stored before the list is searched, so the paper goes into the record even if the current
    // source cannot feed it and the list has no entry for it.
    data->SetOutputPaperSize(id);
    wchar_t name[kListTextChars] = {};
    if (id != 0) LoadText(context, static_cast<UINT>(id), name, kListTextChars);
    HWND list = GetDlgItem(dialog, kOutputPaperList);
    const LRESULT at =
        name[0] ? SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name))
                : CB_ERR;
    // CB_ERR is -1, which clears the selection; IDOK then finds nothing chosen and leaves the
    // stored paper alone.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// Gives the id kept in the item data of the chosen entry, or CB_ERR without a selection, so
// callers must test for CB_ERR before they store the result.
LRESULT SelectedPaperId(HWND dialog) {
    HWND list = GetDlgItem(dialog, kOutputPaperList);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? CB_ERR : SendMessageW(list, CB_GETITEMDATA, selected, 0);
}

void OutputPaperChanged(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    HWND page = PageOf(context);
    // The layout mode is set before the selection is examined, so it takes effect even when the
    // same paper is picked again.
    data->SetLayoutMode(kFitLayoutMode);
    const LRESULT id = SelectedPaperId(dialog);
    if (id == CB_ERR) return;
    // Picking the paper the record already has brings up the note again but does not report a
    // change to the sheet.
    if (id == data->GetOutputPaper()) {
        PaperNoteMessage(dialog, context);
        return;
    }
    // The record must hold the new paper before the calls below, which work from the same context.
    data->SetOutputPaperSize(static_cast<int>(id));
    PaperNoteMessage(dialog, context);
    RefreshFitControls(page, context, TRUE);
    NotifySheetChanged(page, context);
}

void DrawOutputPaper(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
    // Windows sends item -1 when an empty combo box has to be drawn; there is no text to fetch
    // then.
    if (item->itemID == static_cast<UINT>(-1)) return;
    DrawListItemText(dialog, item);
    // The separator belongs to the dropped-down list, not to the selection field, and is needed
    // only when there are user papers to set apart.
    if ((item->itemState & ODS_COMBOBOXEDIT) || UserPaperCountOf(context->settings) == 0) return;
    wchar_t text[kListTextChars] = {}, userDefined[kListTextChars] = {};
    LoadText(context, kUserDefinedPaperText, userDefined, kListTextChars);
    const LRESULT length = SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. 127 characters still fit
    // with the terminator; CB_ERR is negative and is caught here too.
    if (length < 0 || length >= kListTextChars) return;
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    if (lstrcmpW(text, userDefined) == 0) DrawItemSeparator(item, TRUE);
}

// ------------------------------------------------------------ source settings

// A stored choice beyond the three steps (3 and 4 are legal) shows at the
// last position; only a move of the thumb replaces it.
int ShownPosition(CData* data) {
    const int value = data->GetMarginChoice();
    // The scale runs backwards: choice 0 shows at position 2, 1 at 1 and 2 at 0. Choices 3 and 4
    // share position 2 with choice 0.
    return value > kLastStep ? kLastStep : kLastStep - value;
}

void InitSourceSettings(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    // Taken before anything can change the record, for the cancel path to hand to EndSubDialog.
    context->shared->layoutSnapshot = TakeDevModeSnapshot(data);
    HWND track = GetDlgItem(dialog, kSourceSettingsTrack);
    SendMessageW(track, WM_USER, kTrackRange, MAKELPARAM(0, kLastStep));
    SendMessageW(track, WM_USER, kTrackStateA, 1);
    SendMessageW(track, WM_USER, kTrackPosition, 1);
    SendMessageW(track, WM_USER, kTrackStateB, 0);
    SendMessageW(track, WM_USER, kTrackMark, 1);
    // The real position comes last, after the range and the provisional position 1 set above.
    SendMessageW(track, WM_USER, kTrackPosition, ShownPosition(data));
    const int labels[] = {kSourceSettingsFirstLabel, kSourceSettingsMiddleLabel, kSourceSettingsLastLabel,
                          kSourceSettingsNote};
    // Label i takes string kSourceSettingsFirstText + i, so the array must stay in the order of
    // the strings; the note comes fourth.
    for (int i = 0; i < 4; ++i) {
        wchar_t text[kListTextChars] = {};
        LoadText(context, kSourceSettingsFirstText + static_cast<UINT>(i), text, kListTextChars);
        SetDlgItemTextW(dialog, labels[i], text);
    }
    DialogHelpTips(dialog, kTipPaper2280);
}

void AcceptSourceSettings(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    const int position =
        static_cast<int>(SendDlgItemMessageW(dialog, kSourceSettingsTrack, WM_USER, kTrackReadPosition, 0));
    FreeGlobalBlock(&context->shared->layoutSnapshot);
    RemoveDialogTips(kTipPaper2280);
    // Compared with the shown position, not with the stored choice: a stored 3 shows at 2, and if
    // the thumb stays there the 3 survives. Moving it to 0 stores 2. The dialog result is 1 when
    // the choice was written and 0 when it was kept.
    if (position != ShownPosition(data)) {
        data->SetMarginChoice(kLastStep - position);
        EndDialog(dialog, 1);
    } else {
        EndDialog(dialog, 0);
    }
}

void DrawSourcePicture(PageContext* context, const DRAWITEMSTRUCT* item) {
    // A mere change of focus needs no redraw, so only full draws and selection changes go on.
    if (item->CtlType != ODT_BUTTON || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    // Any other button gets id 0, for which no bitmap is loaded and nothing is drawn.
    const int id = item->CtlID == static_cast<UINT>(kSourceSettingsFirstPicture)  ? kSourceSettingsFirstBitmap
                   : item->CtlID == static_cast<UINT>(kSourceSettingsLastPicture) ? kSourceSettingsLastBitmap
                                                                                  : 0;
    HMODULE module = ResourceModuleOf(context);
    const GdiOwner<HBITMAP> picture(id && module ? LoadBitmapW(module, MAKEINTRESOURCEW(id)) : nullptr);
    if (picture) DrawCenteredBitmap(item, picture.get());
}

}  // namespace

INT_PTR CALLBACK OutputPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        PageContext* context = KeepSubDialogContext(dialog, lParam);
        if (context == nullptr) return TRUE;
        // Must come before SelectLocaleOutputPaper, which already changes the output paper; a
        // later snapshot would hold the changed record.
        context->shared->colorSnapshot = TakeDevModeSnapshot(context->settings);
        wchar_t text[kListTextChars] = {};
        LoadText(context, kOutputPaperTextId, text, kListTextChars);
        SetDlgItemTextW(dialog, kOutputPaperText, text);
        // The list has to be filled before the locale's paper is selected, since that paper is
        // searched for by name.
        FillOutputPapers(dialog, context);
        SelectLocaleOutputPaper(dialog, context);
        return TRUE;
    }
    // Answered before the context is looked up, because Windows asks for the height of an
    // owner-drawn combo box while the dialog is being created, ahead of WM_INITDIALOG.
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlID != static_cast<UINT>(kOutputPaperList)) return FALSE;
        MeasureComboItem(dialog, item);
        return TRUE;
    }
    PageContext* context = ContextOf(dialog);
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kOutputPaperList:
                    if (HIWORD(wParam) == CBN_SELCHANGE) OutputPaperChanged(dialog, context);
                    break;
                case IDOK: {
                    CData* data = context->settings;
                    // Set here as well, because the user may accept the proposed paper without
                    // ever changing the selection.
                    data->SetLayoutMode(kFitLayoutMode);
                    // Nothing chosen keeps the paper the dialog started with.
                    const LRESULT id = SelectedPaperId(dialog);
                    if (id != CB_ERR) data->SetOutputPaperSize(static_cast<int>(id));
                    FreeGlobalBlock(&context->shared->colorSnapshot);
                    EndDialog(dialog, 1);
                    break;
                }
                // Passes the same slot that WM_INITDIALOG filled; this dialog has set up no tips,
                // hence -1 where the source settings dialog names its tip set.
                case IDCANCEL: EndSubDialog(dialog, context, &context->shared->colorSnapshot, -1, 0); break;
                default: break;
            }
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID == static_cast<UINT>(kOutputPaperList)) DrawOutputPaper(dialog, context, item);
            return TRUE;
        }
        default: return FALSE;
    }
}

INT_PTR CALLBACK SourceSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (PageContext* context = KeepSubDialogContext(dialog, lParam)) InitSourceSettings(dialog, context);
        return TRUE;
    }
    PageContext* context = ContextOf(dialog);
    // Messages can arrive before WM_INITDIALOG has stored the context, or after that failed; they
    // get the default handling.
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kSourceSettingsOk: AcceptSourceSettings(dialog, context); break;
                case kSourceSettingsCancel:
                // IDCANCEL also arrives from the Esc key and the close box, so both leave by the
                // same path as the dialog's own cancel button.
                case IDCANCEL: EndSubDialog(dialog, context, &context->shared->layoutSnapshot, kTipPaper2280, 0); break;
                case kSourceSettingsHelp: ShowPageHelp(dialog, context, kSourceSettingsTopic); break;
                default: break;
            }
            return FALSE;
        case WM_DRAWITEM: DrawSourcePicture(context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return FALSE;
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipPaper2280); return FALSE;
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(dialog, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kSourceSettingsTopics);
            return FALSE;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(dialog, dialog, HELP_CONTEXTMENU, kSourceSettingsTopics); return FALSE;
        default: return FALSE;
    }
}
