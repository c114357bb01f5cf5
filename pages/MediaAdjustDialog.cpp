/*
 * Edits the media values A to H through track bars, edits, sign boxes and lists, storing changes
 * directly in context->settings while the dialog is open. OK therefore only marks the values as
 * done and drops the snapshot taken at opening, while Cancel passes that snapshot to EndSubDialog.
 * A and C are signed: their edits show the magnitude, and the sign stands in an owner-drawn box
 * and in the kEditNegative bit of the shared mediaEditState. Until WM_INITDIALOG has attached the
 * context, the dialog procedure answers other messages with 0.
 */
#include "MediaAdjustDialog.h"

#include <iterator>

#include "SignedEdit.h"
#include "SubDialog.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"
#include "settings/Data.h"
#include "controls/ControlLibrary.h"

namespace {

enum Control : int {
    kBarA = 2770,
    kBarB = 2771,
    kBarC = 2772,
    kBarE = 2773,
    kEditA = 2780,
    kEditB = 2781,
    kEditC = 2782,
    kEditD = 2783,
    kSignA = 2790,
    kSignC = 2791,
    kListF = 2766,
    kListG = 8214,
    kListH = 8215,
    kDefaults = 2767,
    kHelp = 2757,
    kOk = 2778,
    kCancel = 2779,
};

// Values of E by position of bar E: position 2 stores 30. StepMoved goes from position to value
// and MediaStepOf goes back, so a change here needs new thresholds there and a new bar range in
// Initialise.
constexpr int kSteps[] = {100, 50, 30, 10, 6};
// Bar positions cannot be negative, so A and C are shifted: position = value + middle. A runs from
// -50 to 20 on positions 0 to 70, C from -70 to 70 on 0 to 140. These numbers must agree with the
// ranges in Initialise and with the two edit rules below.
constexpr int kMiddleA = 50, kMiddleC = 70;
constexpr int kLimitB = 20, kLimitD = 16;
constexpr int kHelpTopic = 6144;
constexpr SignedEditRule kRuleA{20, 50, false};
constexpr SignedEditRule kRuleC{70, 70, false};

// Pairs of control id and help topic; the zero pair ends the table and must stay last.
constexpr HelpTopicRow kHelpTable[] = {
    {2750, 6144}, {2757, 6144}, {2780, 6149}, {2790, 6149}, {2770, 6149}, {2751, 6149}, {2758, 6149}, {2759, 6149},
    {2760, 6149}, {2752, 6160}, {2781, 6160}, {2771, 6160}, {2761, 6160}, {2762, 6160}, {2763, 6160}, {2753, 6165},
    {2782, 6165}, {2791, 6165}, {2764, 6165}, {2765, 6165}, {2772, 6165}, {2769, 6165}, {2754, 6176}, {2783, 6176},
    {2768, 6176}, {2755, 6181}, {2773, 6181}, {2795, 6181}, {2796, 6181}, {2797, 6181}, {2798, 6181}, {2799, 6181},
    {2756, 6192}, {2766, 6192}, {8214, 6197}, {8203, 6197}, {8215, 6208}, {8209, 6208}, {2778, 5},    {2779, 16},
    {2767, 37},   {0, 0}};

// A row i of a list shows string firstText + i and carries i as its item data, which is the value
// stored. List G thus shows strings 8204 to 8208 for the values 0 to 4.
struct ListRow {
    int list, firstText, count;
};
constexpr ListRow kLists[] = {{kListF, 8152, 3}, {kListG, 8204, 5}, {kListH, 8210, 4}};

// Paper sources whose media value G comes from the media table's other field.
constexpr int kSourcesOfUnknown21[] = {256, 257, 530, 531};
// For these sources Defaults looks H up in the media data; for other sources H becomes 0.
constexpr int kSourcesOfH[] = {4, 258};

// The flag word of a signed edit, kept in the shared record. Edits B and D have none and pass
// nullptr when they are written; calling this with their ids would return the word of edit C.
UINT16* StateOf(PageContext* context, int edit) {
    return edit == kEditA ? &context->shared->mediaEditState[0] : &context->shared->mediaEditState[1];
}

void SetBar(HWND dialog, int id, int position) { SendDlgItemMessageW(dialog, id, WM_USER, kTrackSetPos, position); }

void Repaint(HWND dialog, int id) { InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE); }

// Must pair the lists with the same values as Store does; an id other than F or G is taken as list
// H.
int Stored(CData* data, int list) {
    switch (list) {
        case kListF: return data->GetMediaAdjustF();
        case kListG: return data->GetMediaOptionForRender();
        default: return data->GetMediaAdjustH();
    }
}

void Store(CData* data, int list, int value) {
    switch (list) {
        case kListF: data->SetMediaAdjustF(value); break;
        case kListG: data->SetMediaOptionForRender(value); break;
        default: data->SetMediaAdjustH(value); break;
    }
}

// Searches by item data, not by row number, so it still works if the list orders its rows
// differently. A value without a row leaves the selection as it was, which after FillLists' reset
// means none; Command then stores nothing for that list. CB_SETCURSEL sends no notification, so
// selecting here does not store anything.
void SelectData(HWND dialog, int list, int value) {
    const LRESULT count = SendDlgItemMessageW(dialog, list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendDlgItemMessageW(dialog, list, CB_GETITEMDATA, i, 0) == value) {
            SendDlgItemMessageW(dialog, list, CB_SETCURSEL, i, 0);
            return;
        }
}

void FillLists(HWND dialog, PageContext* context) {
    for (const ListRow& row : kLists) {
        HWND list = GetDlgItem(dialog, row.list);
        SendMessageW(list, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < row.count; ++i) {
            wchar_t text[MAX_PATH] = {};
            // If the module or the string is missing, the row is added with empty text and still
            // carries its value.
            if (HMODULE module = ResourceModuleOf(context)) LoadStringW(module, row.firstText + i, text, MAX_PATH);
            const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, i);
        }
        SelectData(dialog, row.list, Stored(context->settings, row.list));
    }
}

// Changes the sign bit alone, since the same word also holds kEditWriting. Zero counts as not
// negative.
void NoteSign(UINT16* state, int value) {
    *state = value < 0 ? (*state | kEditNegative) : (*state & static_cast<UINT16>(~kEditNegative));
}

void ShowValues(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    // The values are read before the first edit is written, because writing an edit can raise
    // EN_CHANGE, whose handlers store into the same settings.
    const int a = data->GetMediaAdjustA(), b = data->GetMediaAdjustB(), c = data->GetMediaAdjustC(),
              d = data->GetMediaOptionForSource();
    // The edit gets the magnitude only: for A = -15 it shows 15, the sign bit is set and the bar
    // stands at 35.
    WriteEditNumber(dialog, kEditA, StateOf(context, kEditA), a < 0 ? -a : a);
    NoteSign(StateOf(context, kEditA), a);
    SetBar(dialog, kBarA, a + kMiddleA);
    WriteEditNumber(dialog, kEditB, nullptr, b);
    SetBar(dialog, kBarB, b);
    WriteEditNumber(dialog, kEditC, StateOf(context, kEditC), c < 0 ? -c : c);
    NoteSign(StateOf(context, kEditC), c);
    SetBar(dialog, kBarC, c + kMiddleC);
    WriteEditNumber(dialog, kEditD, nullptr, d < 0 ? -d : d);
    // E may hold a value between the steps; the bar then shows the nearest step, and the stored
    // value stays until the bar is moved.
    SetBar(dialog, kBarE, MediaStepOf(data->GetMediaAdjustE()));
    Repaint(dialog, kSignA);
    Repaint(dialog, kSignC);
}

void Initialise(HWND dialog, PageContext* context) {
    // Frees a snapshot left in the shared record before its pointer is overwritten. The new one
    // must be taken before anything below can change the settings, or Cancel would get altered
    // values.
    FreeGlobalBlock(&context->shared->subDialogSnapshot);
    context->shared->subDialogSnapshot = TakeDevModeSnapshot(context->settings);
    const bool wide = context->session && context->session->pagesPrepared;
    // Positions 50 and 70 of bars A and C stand for the value 0 and also carry the mark. The
    // positions given here are only a start: ShowValues sets the bars from the settings
    // afterwards.
    const struct {
        int id, minimum, maximum, page, position, ticks, mark;
    } bars[] = {{kBarA, 0, 70, 10, 50, 0, 50}, {kBarB, 0, 20, 5, 0, 0, 10}, {kBarC, 0, 140, 5, 70, 0, 70}, {kBarE, 0, 4, 1, 0, 1, 0}};
    for (const auto& bar : bars) {
        HWND control = GetDlgItem(dialog, bar.id);
        if (wide) SendMessageW(control, WM_USER, kTrackNotifyWithPos, 0);
        SendMessageW(control, WM_USER, kTrackSetRange, MAKELPARAM(bar.minimum, bar.maximum));
        SendMessageW(control, WM_USER, kTrackSetPageStep, bar.page);
        SendMessageW(control, WM_USER, kTrackSetPos, bar.position);
        SendMessageW(control, WM_USER, kTrackShowTicks, bar.ticks);
        SendMessageW(control, WM_USER, kTrackSetMark, bar.mark);
    }
    ShowValues(dialog, context);
    FillLists(dialog, context);
    DialogHelpTips(dialog, kTipMediaDialog);
}

// Edits 2780 and 2782: signed, their sign in the box beside them.
void SignedEditChanged(HWND dialog, PageContext* context, int id, int code) {
    CData* data = context->settings;
    UINT16* state = StateOf(context, id);
    // Changes made while the program itself writes the edit are ignored; without this they would
    // be read as typing.
    if (*state & kEditWriting) return;
    const bool isA = id == kEditA;
    int value = isA ? data->GetMediaAdjustA() : data->GetMediaAdjustC();
    if (code == EN_CHANGE) {
        // Room for three characters and the terminator, enough for the longest values, such as -50
        // or -70.
        wchar_t typed[4] = {};
        GetDlgItemTextW(dialog, id, typed, 4);
        const SignedEditReading reading = ReadSignedEdit(typed, (*state & kEditNegative) != 0, value, isA ? kRuleA : kRuleC);
        value = reading.value;
        if (reading.rewrite) WriteEditText(dialog, id, state, reading.text);
        NoteSign(state, value);
    } else {
        // A minus sign without digits may stand while the user is typing; when the edit loses the
        // focus it becomes 0. Otherwise the stored value is written back, replacing whatever text
        // was left.
        if (value == kLoneMinus) value = 0;
        WriteEditNumber(dialog, id, state, value < 0 ? -value : value);
    }
    if (isA) {
        data->SetMediaAdjustA(value);
        SetBar(dialog, kBarA, value + kMiddleA);
    } else {
        data->SetMediaAdjustC(value);
        SetBar(dialog, kBarC, value + kMiddleC);
    }
    Repaint(dialog, isA ? kSignA : kSignC);
}

// Keeps B within 0 to 20. Typing 25 rewrites the edit to 20 at once; an EN_CHANGE raised by that
// write finds 20 within the limit and stores it again, so the nesting ends there. An empty or
// negative entry is corrected in the edit only when the focus leaves.
void EditBChanged(HWND dialog, PageContext* context, int code) {
    BOOL read = FALSE;
    int value = static_cast<int>(GetDlgItemInt(dialog, kEditB, &read, TRUE));
    if (value > kLimitB) {
        value = kLimitB;
        WriteEditNumber(dialog, kEditB, nullptr, value);
    } else if (code == EN_KILLFOCUS && (!read || value < 0)) {
        value = 0;
        WriteEditNumber(dialog, kEditB, nullptr, value);
    }
    // A minus sign typed on the way to a number stays in the edit until it
    // loses the focus; the unsigned byte is never given a negative value.
    if (!read || value < 0) value = 0;
    context->settings->SetMediaAdjustB(value);
    SetBar(dialog, kBarB, value);
}

// Keeps D within 1 to 16 while typing: 20 becomes 16, and an empty edit, text that is no number or
// a negative number becomes 1 at once. Losing the focus stores nothing and only shows the stored
// magnitude again.
void EditDChanged(HWND dialog, PageContext* context, int code) {
    CData* data = context->settings;
    if (code == EN_KILLFOCUS) {
        const int d = data->GetMediaOptionForSource();
        WriteEditNumber(dialog, kEditD, nullptr, d < 0 ? -d : d);
        return;
    }
    int value = static_cast<int>(GetDlgItemInt(dialog, kEditD, nullptr, TRUE));
    if (value > kLimitD || value <= 0) {
        value = value > kLimitD ? kLimitD : 1;
        WriteEditNumber(dialog, kEditD, nullptr, value);
    }
    data->SetMediaOptionForSource(value);
}

// Turns the sign of A or C around. No notification code is checked, so the BN_DOUBLECLICKED an
// owner-drawn button sends for a quick second click turns it back.
void SignPressed(HWND dialog, PageContext* context, int id) {
    CData* data = context->settings;
    if (id == kSignA) {
        int value = data->GetMediaAdjustA();
        // A reaches -50 but only +20, so a larger negative value is cut before it is turned: -35
        // becomes -20, the edit shows 20, +20 is stored and the bar goes to 70. C has equal limits
        // on both sides and needs no cut.
        if (value < -kRuleA.positiveLimit) {
            value = -kRuleA.positiveLimit;
            WriteEditNumber(dialog, kEditA, StateOf(context, kEditA), kRuleA.positiveLimit);
        }
        // This only marks the box for painting; DrawSign runs later and reads the value stored
        // below.
        Repaint(dialog, kSignA);
        SetBar(dialog, kBarA, kMiddleA - value);
        data->SetMediaAdjustA(-value);
        NoteSign(StateOf(context, kEditA), -value);
    } else {
        const int value = data->GetMediaAdjustC();
        Repaint(dialog, kSignC);
        SetBar(dialog, kBarC, kMiddleC - value);
        data->SetMediaAdjustC(-value);
        NoteSign(StateOf(context, kEditC), -value);
    }
}

void StepMoved(HWND dialog, PageContext* context) {
    const int position = static_cast<int>(SendDlgItemMessageW(dialog, kBarE, WM_USER, kTrackGetPos, 0));
    // The position indexes kSteps, so one outside the table is dropped and E keeps its value.
    if (position >= 0 && position < static_cast<int>(std::size(kSteps))) context->settings->SetMediaAdjustE(kSteps[position]);
}

// Resets the values and takes G and H from the media data for the current media type and source.
// Source 257 reads G through GetMediaUnknown21 and sets H to 0; source 4 reads G through
// GetMediaRenderOption and H through GetMediaUnknown22.
void Defaults(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    data->SetMediaAdjustA(0);
    data->SetMediaAdjustB(0);
    data->SetMediaAdjustC(0);
    data->ApplyMediaSourceByte();
    data->SetMediaAdjustE(kSteps[0]);
    data->SetMediaAdjustF(0);
    const int media = data->GetMediaTypeIndex();
    const int source = data->GetDefaultSource();
    const auto among = [source](const int* sources, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (sources[i] == source) return true;
        return false;
    };
    int g = 0, h = 0;
    if (among(kSourcesOfUnknown21, std::size(kSourcesOfUnknown21)))
        data->GetMediaUnknown21(media, &g);
    else
        data->GetMediaRenderOption(media, &g);
    if (among(kSourcesOfH, std::size(kSourcesOfH))) data->GetMediaUnknown22(media, &h);
    data->SetMediaOptionForRender(g);
    data->SetMediaAdjustH(h);
    ShowValues(dialog, context);
    for (int list : {kListF, kListG, kListH}) SendDlgItemMessageW(dialog, list, CB_SETCURSEL, 0, 0);
}

void Command(HWND dialog, PageContext* context, int id, int code) {
    switch (id) {
        case kEditA:
        case kEditC:
            if (code == EN_CHANGE || code == EN_KILLFOCUS) SignedEditChanged(dialog, context, id, code);
            return;
        case kEditB:
            if (code == EN_CHANGE || code == EN_KILLFOCUS) EditBChanged(dialog, context, code);
            return;
        case kEditD:
            if (code == EN_CHANGE || code == EN_KILLFOCUS) EditDChanged(dialog, context, code);
            return;
        case kSignA:
        case kSignC: SignPressed(dialog, context, id); return;
        case kBarE: StepMoved(dialog, context); return;
        case kListF:
        case kListG:
        case kListH: {
            // The choice is stored on the list's other notifications, such as the one for losing
            // the focus, and only if it differs from the stored value.
            if (code == CBN_SELCHANGE) return;
            HWND list = GetDlgItem(dialog, id);
            const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
            if (at < 0) return;
            const int value = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, at, 0));
            if (value != Stored(context->settings, id)) Store(context->settings, id, value);
            return;
        }
        case kDefaults:
            if (code == BN_CLICKED) Defaults(dialog, context);
            return;
        case kHelp:
            if (code == BN_CLICKED) ShowPageHelp(dialog, context, kHelpTopic);
            return;
        case kOk: {
            if (code != BN_CLICKED) return;
            CData* data = context->settings;
            // The values are already in the settings, so only the done flag is added, keeping the
            // other bits of that field. The snapshot is freed because nothing will be put back.
            data->SetMediaAdjustDone(data->GetMediaAdjustDone() | dmflags::media_adjust::kDone);
            context->shared->loadedSetting = 0;
            context->shared->loadedSettingNumber = 0;
            RemoveDialogTips(kTipMediaDialog);
            FreeGlobalBlock(&context->shared->subDialogSnapshot);
            EndDialog(dialog, IDOK);
            return;
        }
        // IDCANCEL arrives from the Escape key or the close box and ends the dialog just as its
        // own button does.
        case IDCANCEL:
        case kCancel: EndSubDialog(dialog, context, &context->shared->subDialogSnapshot, kTipMediaDialog, IDCANCEL); return;
        default: return;
    }
}

// Painting also brings the sign bit in line with the stored value. Moving bar A relies on this:
// the scroll handler only repaints the box and does not set the bit itself.
void DrawSign(PageContext* context, const DRAWITEMSTRUCT* item) {
    if (item == nullptr || item->CtlType != ODT_BUTTON || (item->CtlID != kSignA && item->CtlID != kSignC)) return;
    const bool isA = item->CtlID == kSignA;
    const int value = isA ? context->settings->GetMediaAdjustA() : context->settings->GetMediaAdjustC();
    DrawSignBox(item, value < 0, true);
    NoteSign(StateOf(context, isA ? kEditA : kEditC), value);
}

}  // namespace

// Finds the step nearest to a value of E. The thresholds lie midway between neighbours in kSteps,
// for example 75 between 100 and 50, and a value exactly midway goes to the larger step. So 60
// gives position 1, and anything below 8, zero and negative values included, gives 4.
int MediaStepOf(int value) {
    if (value >= 75) return 0;
    if (value >= 40) return 1;
    if (value >= 20) return 2;
    if (value >= 8) return 3;
    return 4;
}

INT_PTR CALLBACK MediaAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The context must be kept before Initialise runs, since writing the edits sends
        // WM_COMMAND back into this procedure, which looks the context up.
        if (PageContext* context = KeepSubDialogContext(dialog, lParam)) Initialise(dialog, context);
        return 1;
    }
    PageContext* context = SubDialogContext(dialog);
    if (context == nullptr) return 0;
    switch (message) {
        case WM_COMMAND: Command(dialog, context, LOWORD(wParam), HIWORD(wParam)); return 0;
        case WM_HSCROLL: {
            HWND bar = reinterpret_cast<HWND>(lParam);
            // Only a bar that is a direct child of the dialog is asked for its position; a
            // window's own scroll bar sends a null handle.
            if (bar == nullptr || GetParent(bar) != dialog) return 0;
            const int position = static_cast<int>(SendMessageW(bar, WM_USER, kTrackGetPos, 0));
            switch (GetDlgCtrlID(bar)) {
                case kBarA:
                    // Position 35 stores A = -15 and writes 15 into the edit.
                    context->settings->SetMediaAdjustA(position - kMiddleA);
                    WriteEditNumber(dialog, kEditA, StateOf(context, kEditA), position - kMiddleA < 0 ? kMiddleA - position : position - kMiddleA);
                    Repaint(dialog, kSignA);
                    break;
                case kBarB:
                    WriteEditNumber(dialog, kEditB, nullptr, position);
                    context->settings->SetMediaAdjustB(position);
                    break;
                // The five steps are also stored as the thumb moves: the
                // track bar reports moves by scrolling only.
                case kBarE: StepMoved(dialog, context); break;
                default: break;
            }
            return 0;
        }
        case WM_DRAWITEM: DrawSign(context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 0;
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item && (item->CtlID == kListF || item->CtlID == kListG || item->CtlID == kListH)) MeasureComboItem(dialog, item);
            return 0;
        }
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipMediaDialog); return 0;
        case WM_HELP: {
            const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(dialog, info ? static_cast<HWND>(info->hItemHandle) : nullptr, HELP_WM_HELP, kHelpTable);
            return 0;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(dialog, dialog, HELP_CONTEXTMENU, kHelpTable); return 0;
        default: return 0;
    }
}
