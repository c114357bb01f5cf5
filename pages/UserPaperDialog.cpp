// The user paper size dialog: a size typed within the current source's
// limits in either unit, named and kept in the user custom file, picked
// again or deleted. The file is read afresh when the dialog opens and
// before each save or delete, so that what another process stored in the
// meantime is kept; every change is written whole at once.
#include <windows.h>

#include <commctrl.h>

#include <cwchar>

#include "PaperDialogs.h"
#include "PaperPage.h"
#include "PaperPageSupport.h"
#include "base/StringHelpers.h"
#include "modeldata/CfgDat.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

using namespace paperpage;

namespace {

// Each row pairs a control id with its help topic; several controls may share a topic, and the row
// of zeros ends the table.
constexpr HelpTopicRow kUserPaperTopics[] = {{2551, 5889}, {2552, 5890}, {2553, 5891}, {2554, 5892}, {2555, 5893},
                                             {2558, 5893}, {2556, 5894}, {2557, 5894}, {2559, 5895}, {2560, 5895},
                                             {2561, -1},   {2562, -1},   {2563, -1},   {2569, -1},   {0, 0}};

constexpr int kNameChars = 260;
constexpr COLORREF kUnusableText = 0xD2D2D2;
// The four kinds pick the message that ShowDriverMessage brings up: two refusals and two questions
// that Save and Delete ask before they go on.
constexpr int kReservedNameKind = 6;
constexpr int kReplaceKind = 7;
constexpr int kTableFullKind = 8;
constexpr int kDeleteKind = 9;
// Size of the record Save hands to the store, followed by the byte offsets of the fields it fills;
// the rest of the record stays zero.
constexpr int kRecordSize = 192;
constexpr int kRecordUnit = 4;
constexpr int kRecordWidth = 8;
constexpr int kRecordLength = 12;
constexpr int kRecordName = 64;

// Limits of the current source in the current unit.
struct Limits {
    int widthMin, widthMax, lengthMin, lengthMax;
};
Limits ReadLimits(CData* data) {
    Limits l{};
    // The length pair is passed maximum first, the width pair minimum first; swapping them to look
    // alike would turn the length limits round.
    data->GetSourceCapabilities(&l.widthMin, &l.widthMax, &l.lengthMax, &l.lengthMin);
    return l;
}
int Clamp(int value, int minimum, int maximum) { return value < minimum ? minimum : value > maximum ? maximum : value; }

PageSharedData* Shared(PageContext* context) { return context->shared; }

// The name edit, written by the dialog itself: its change notice comes
// while the text is set, and is the dialog's own.
void ShowName(HWND dialog, PageContext* context, const wchar_t* name) {
    // Without the flag the change notice would run NameChanged, which clears the list selection
    // and turns OK off. The notice handler clears the flag too; clearing it again below covers a
    // write that brought no notice.
    Shared(context)->userPaperFilling = 1;
    SetDlgItemTextW(dialog, kUserPaperName, name);
    Shared(context)->userPaperFilling = 0;
}

void UserDefinedName(PageContext* context, wchar_t* out) { LoadText(context, kUserDefinedPaperText, out, kNameChars); }

// An empty text counts as blank too, so callers need no separate test for it.
bool BlanksOnly(const wchar_t* text) {
    for (; *text; ++text)
        if (*text != L' ' && *text != L'\t') return false;
    return true;
}

// Empty, non-numeric and overflowing text all read as 0; a caller that must tell these from a
// typed 0 passes isNumber.
int ReadValue(HWND dialog, int id, bool* isNumber = nullptr) {
    BOOL read = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, id, &read, TRUE));
    if (isNumber) *isNumber = read != FALSE;
    return read ? value : 0;
}

void SetUnitRadios(HWND dialog, CData* data) {
    CheckRadioButton(dialog, kUserPaperMillimetres, kUserPaperInches,
                     data->GetUnit() == 1 ? kUserPaperMillimetres : kUserPaperInches);
}

void WriteRanges(HWND dialog, const Limits& l) {
    wchar_t text[64];
    FormatSizeRange(text, 64, l.widthMin, l.widthMax);
    SetDlgItemTextW(dialog, kUserPaperWidthRange, text);
    FormatSizeRange(text, 64, l.lengthMin, l.lengthMax);
    SetDlgItemTextW(dialog, kUserPaperLengthRange, text);
}

void SetStepRanges(HWND dialog, const Limits& l) {
    SendDlgItemMessageW(dialog, kUserPaperWidthStep, UDM_SETRANGE32, l.widthMin, l.widthMax);
    SendDlgItemMessageW(dialog, kUserPaperLengthStep, UDM_SETRANGE32, l.lengthMin, l.lengthMax);
}

// These writes do not set the filling flag, so each runs SizeEdited as if the user had typed: OK
// goes off and returns only for the user-defined name. Callers that want OK on for a saved record
// enable it after this call.
void ShowSizes(HWND dialog, int width, int length) {
    SetDlgItemInt(dialog, kUserPaperWidth, static_cast<UINT>(width), TRUE);
    SetDlgItemInt(dialog, kUserPaperLength, static_cast<UINT>(length), TRUE);
}

// The index of the saved record of this name (as read back, 31
// characters), or -1.
int FindRecord(CData* data, const wchar_t* name) {
    const int count = UserPaperCountOf(data);
    for (int r = 0; r < count; ++r) {
        wchar_t saved[kUserPaperNameRead + 1] = {};
        if (data->GetUserPaperName(r, saved, kUserPaperNameRead + 1) && lstrcmpW(saved, name) == 0) return r;
    }
    return -1;
}

bool RecordUsable(CData* data, LPARAM entry) {
    // The user-defined entry is no record index and must be sorted out before the store is asked.
    // It fits every source, while a record must carry the bit of the current one.
    return entry == kUserDefinedEntry ||
           data->TestUserPaperSourceMask(static_cast<int>(entry), data->GetSourceBit()) != 0;
}

// Finds the row by its item data; an entry that is not listed leaves the selection alone.
// LB_SETCURSEL sends no LBN_SELCHANGE, so SelectionChanged does not run from here.
void SelectEntryOf(HWND list, LPARAM entry) {
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (SendMessageW(list, LB_GETITEMDATA, i, 0) != entry) continue;
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return;
    }
}

// Row 0 is the user-defined size and record r stands in row r + 1. SelectionChanged and the result
// of Accept count on this order.
void FillNames(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(dialog, kUserPaperNames);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    wchar_t name[kNameChars];
    UserDefinedName(context, name);
    LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(list, LB_SETITEMDATA, at, kUserDefinedEntry);
    const int count = UserPaperCountOf(data);
    for (int r = 0; r < count; ++r) {
        wchar_t saved[kUserPaperNameRead + 1] = {};
        // The result is not tested: a record gets its row in any case, since a skipped one would
        // shift the rows after it away from record + 1.
        data->GetUserPaperName(r, saved, kUserPaperNameRead + 1);
        at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(saved));
        SendMessageW(list, LB_SETITEMDATA, at, r);
    }
}

// The name as typed against the names in use: a built-in paper's name
// (trailing spaces dropped) cannot be saved or taken; a saved record's is
// chosen in the list.
void CheckNameInUse(HWND dialog, PageContext* context, const wchar_t* name) {
    CData* data = context->settings;
    wchar_t trimmed[kNameChars];
    SafeCopyW(trimmed, kNameChars, name);
    // Only the comparison with built-in names uses the trimmed copy. With a built-in paper
    // "Letter", a typed "Letter  " is refused, whereas saved records are searched for the name
    // exactly as typed.
    for (size_t n = SafeLengthW(trimmed, kNameChars); n > 0 && trimmed[n - 1] == L' '; --n) trimmed[n - 1] = 0;
    const int papers = PaperCount(data);
    for (int i = 0; i < papers; ++i) {
        wchar_t builtIn[kNameChars] = {};
        LoadText(context, static_cast<UINT>(FieldOf(data, &CCfgDat::GetPaperRecordId, i)), builtIn, kNameChars);
        if (lstrcmpW(trimmed, builtIn) != 0) continue;
        // The casts give the braced list a single element type, without which the loop could not
        // deduce it.
        for (int id : {static_cast<int>(kUserPaperSave), IDOK, static_cast<int>(kUserPaperDelete)})
            Enable(dialog, id, false);
        return;
    }
    HWND list = GetDlgItem(dialog, kUserPaperNames);
    const int record = FindRecord(data, name);
    if (record >= 0) {
        Enable(dialog, kUserPaperDelete, true);
        SelectEntryOf(list, record);
        return;
    }
    Enable(dialog, kUserPaperDelete, false);
    // A name that is neither built in nor saved has no row, so a selection left from before must
    // not stay: Accept would take that row instead of the typed size.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Runs the name check again after a size or unit change. Unlike NameChanged it never turns Save on
// and does not shorten the text.
void RecheckName(HWND dialog, PageContext* context) {
    wchar_t name[kNameChars] = {};
    GetDlgItemTextW(dialog, kUserPaperName, name, kNameChars);
    if (BlanksOnly(name)) {
        Enable(dialog, kUserPaperSave, false);
        Enable(dialog, kUserPaperDelete, false);
        return;
    }
    CheckNameInUse(dialog, context, name);
}

// Has the last word on the user-defined name: it turns OK on again after RecheckName or a caller
// turned it off, so it must run after them. For any other name that is not blank the buttons stay
// as they are.
void ButtonStatesByName(HWND dialog, PageContext* context) {
    wchar_t name[kNameChars] = {}, userDefined[kNameChars];
    GetDlgItemTextW(dialog, kUserPaperName, name, kNameChars);
    UserDefinedName(context, userDefined);
    if (lstrcmpW(name, userDefined) == 0) {
        Enable(dialog, kUserPaperSave, false);
        Enable(dialog, kUserPaperDelete, false);
        Enable(dialog, IDOK, true);
    } else if (BlanksOnly(name)) {
        Enable(dialog, kUserPaperSave, false);
        Enable(dialog, kUserPaperDelete, false);
    }
}

void NameChanged(HWND dialog, PageContext* context) {
    HWND list = GetDlgItem(dialog, kUserPaperNames);
    // The typed text may no longer be the selected paper's name; CheckNameInUse selects a row
    // again if it matches a record.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    wchar_t name[kNameChars] = {};
    GetDlgItemTextW(dialog, kUserPaperName, name, kNameChars);
    if (SafeLengthW(name, kNameChars) > static_cast<size_t>(kUserPaperNameLimit)) {
        TruncateWideString(name, kNameChars, kUserPaperNameLimit);
        // Written through ShowName so that the shortened text does not bring NameChanged in again
        // from within itself.
        ShowName(dialog, context, name);
        // Setting the text moves the caret to the start; it is put back at the end so that typing
        // goes on there.
        SendDlgItemMessageW(dialog, kUserPaperName, EM_SETSEL, kUserPaperNameLimit, kUserPaperNameLimit);
    }
    if (BlanksOnly(name)) {
        Enable(dialog, kUserPaperSave, false);
        Enable(dialog, kUserPaperDelete, false);
        return;
    }
    // Save is turned on before the check, which turns it off again for a built-in name. OK stays
    // off for a new name until it is saved or a row is chosen.
    Enable(dialog, kUserPaperSave, true);
    Enable(dialog, IDOK, false);
    CheckNameInUse(dialog, context, name);
}

// An edit against its limits: not a number becomes the maximum, a value
// outside them the nearer one; false when anything was corrected.
bool Validate(HWND dialog, int id, int minimum, int maximum) {
    bool number = false;
    const int value = ReadValue(dialog, id, &number);
    int corrected = value;
    if (!number)
        corrected = maximum;
    else
        corrected = Clamp(value, minimum, maximum);
    // The number test matters when the maximum is 0: unreadable text also reads as 0 and would
    // otherwise pass as unchanged.
    if (number && corrected == value) return true;
    SetDlgItemInt(dialog, id, static_cast<UINT>(corrected), TRUE);
    return false;
}

bool ValidateWidth(HWND dialog, const Limits& l) { return Validate(dialog, kUserPaperWidth, l.widthMin, l.widthMax); }
bool ValidateLength(HWND dialog, const Limits& l) {
    return Validate(dialog, kUserPaperLength, l.lengthMin, l.lengthMax);
}

// Brings all that depends on the unit in line with limits already read in that unit. OK goes off
// between the two name checks so that the second can give it back to the user-defined name.
void UnitControls(HWND dialog, PageContext* context, const Limits& l) {
    SetUnitRadios(dialog, context->settings);
    WriteRanges(dialog, l);
    RecheckName(dialog, context);
    Enable(dialog, IDOK, false);
    ButtonStatesByName(dialog, context);
    SetStepRanges(dialog, l);
}

void UnitChanged(HWND dialog, PageContext* context, int controlId) {
    CData* data = context->settings;
    const int unit = controlId == kUserPaperMillimetres ? 1 : 2;
    // A click on the radio already set must not convert: the values on show are in that unit, and
    // each conversion rounds.
    if (unit == data->GetUnit()) return;
    // Both values are read before the unit changes; the limits are read after it, as they come in
    // the current unit. Rounding can carry a converted value just past a limit, hence the clamp.
    int width = ReadValue(dialog, kUserPaperWidth), length = ReadValue(dialog, kUserPaperLength);
    data->SetUnits(unit);
    width = ConvertSizeValue(width, unit);
    length = ConvertSizeValue(length, unit);
    const Limits l = ReadLimits(data);
    ShowSizes(dialog, Clamp(width, l.widthMin, l.widthMax), Clamp(length, l.lengthMin, l.lengthMax));
    UnitControls(dialog, context, l);
}

// Serves the scroll message and the up-down notice alike, both through the SB_ line codes. With
// limits 100 to 200, up at 200 does nothing and down gives 199; a typed 250 moves neither way
// until losing the focus corrects it. Other scroll codes fall through.
void Step(HWND dialog, PageContext* context, int stepId, int code) {
    const Limits l = ReadLimits(context->settings);
    const bool width = stepId == kUserPaperWidthStep;
    const int edit = width ? kUserPaperWidth : kUserPaperLength;
    const int minimum = width ? l.widthMin : l.lengthMin, maximum = width ? l.widthMax : l.lengthMax;
    const int value = ReadValue(dialog, edit);
    if (code == SB_LINEUP && value >= minimum && value < maximum)
        SetDlgItemInt(dialog, edit, static_cast<UINT>(value + 1), TRUE);
    else if (code == SB_LINEDOWN && value > minimum && value <= maximum)
        SetDlgItemInt(dialog, edit, static_cast<UINT>(value - 1), TRUE);
}

void SizeEdited(HWND dialog, PageContext* context, int code) {
    if (code == EN_CHANGE) {
        // The flag is used up by the first notice that meets it, so it can silence one change
        // only.
        if (Shared(context)->userPaperFilling) {
            Shared(context)->userPaperFilling = 0;
            return;
        }
        RecheckName(dialog, context);
        Enable(dialog, IDOK, false);
        ButtonStatesByName(dialog, context);
    } else if (code == EN_KILLFOCUS) {
        const Limits l = ReadLimits(context->settings);
        SetUnitRadios(dialog, context->settings);
        ValidateWidth(dialog, l);
        ValidateLength(dialog, l);
        ButtonStatesByName(dialog, context);
    }
}

void ShowUserDefinedEntry(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    wchar_t name[kNameChars];
    UserDefinedName(context, name);
    ShowName(dialog, context, name);
    Enable(dialog, kUserPaperSave, false);
    Enable(dialog, kUserPaperDelete, false);
    Enable(dialog, IDOK, true);
    SendDlgItemMessageW(dialog, kUserPaperNames, LB_SETCURSEL, 0, 0);
    ShowSizes(dialog, data->GetFreeWidth(), data->GetFreeLength());
}

void SelectionChanged(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(dialog, kUserPaperNames);
    LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR) return;
    LPARAM entry = SendMessageW(list, LB_GETITEMDATA, selected, 0);
    // A record the current source cannot feed is not taken. The row chosen before is selected
    // again, or row 0 when the dialog has just opened and the last selection is -1; should that
    // row be unusable too, the user-defined size is shown.
    if (!RecordUsable(data, entry)) {
        const int last = Shared(context)->userPaperLastSelection;
        selected = last >= 0 ? last : 0;
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        entry = SendMessageW(list, LB_GETITEMDATA, selected, 0);
        if (!RecordUsable(data, entry)) entry = kUserDefinedEntry;
    }
    if (entry == kUserDefinedEntry) {
        ShowUserDefinedEntry(dialog, context);
        Shared(context)->userPaperLastSelection = 0;
    } else {
        const int record = static_cast<int>(entry);
        Enable(dialog, kUserPaperDelete, true);
        wchar_t name[kUserPaperNameRead + 1] = {};
        data->GetUserPaperName(record, name, kUserPaperNameRead + 1);
        ShowName(dialog, context, name);
        // The extent comes as width, then length, in the record's own unit; that unit is made
        // current a few lines below, before the ranges are read.
        int size[2] = {};
        data->GetUserPaperExtent(record, size, sizeof size);
        ShowSizes(dialog, size[0], size[1]);
        // Has to follow ShowSizes, whose change notices turn OK off for a saved name.
        Enable(dialog, kUserPaperSave, false);
        Enable(dialog, IDOK, true);
        data->SetUnits(data->TestUserPaperUnit(record, 2) ? 2 : 1);
        SetUnitRadios(dialog, data);
        WriteRanges(dialog, ReadLimits(data));
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(record + 1), 0);
        Shared(context)->userPaperLastSelection = record + 1;
    }
    InvalidateRect(list, nullptr, TRUE);
}

// Save and Delete turn off the very button that was pressed; moving the focus keeps the keyboard
// working, since a disabled control takes no keys.
void FocusNames(HWND dialog) { SetFocus(GetDlgItem(dialog, kUserPaperNames)); }

void Save(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    wchar_t name[kUserPaperNameRead + 1] = {}, userDefined[kNameChars];
    // Read into a buffer of the length FindRecord compares with, so a longer name is cut the same
    // way as its saved copy and is still found.
    GetDlgItemTextW(dialog, kUserPaperName, name, kUserPaperNameRead + 1);
    UserDefinedName(context, userDefined);
    if (lstrcmpW(name, userDefined) == 0) {
        ShowDriverMessage(dialog, context, MB_ICONEXCLAMATION, kReservedNameKind);
        return;
    }
    // Reading the store again comes before the search, so that the duplicate and capacity checks
    // see what is in the file now.
    data->Reset();
    const int existing = FindRecord(data, name);
    if (existing >= 0) {
        if (ShowDriverMessage(dialog, context, MB_OKCANCEL | MB_ICONQUESTION, kReplaceKind) != IDOK) return;
    } else {
        // Capacity counts only for a new name; replacing a record of the same name needs no free
        // place.
        int capacity = 0;
        data->GetItemCountE(&capacity);
        if (UserPaperCountOf(data) >= capacity) {
            ShowDriverMessage(dialog, context, MB_ICONEXCLAMATION, kTableFullKind);
            return;
        }
    }
    const Limits l = ReadLimits(data);
    // The record is a plain byte block, zeroed first; the numbers are copied in by offset, the
    // unit as a two-byte value.
    BYTE record[kRecordSize] = {};
    const short unit = Checked(dialog, kUserPaperMillimetres) ? 1 : 2;
    // Pressing Enter can save without the edit losing the focus, so the values are clamped here
    // again instead of relying on EN_KILLFOCUS.
    const int width = Clamp(ReadValue(dialog, kUserPaperWidth), l.widthMin, l.widthMax);
    const int length = Clamp(ReadValue(dialog, kUserPaperLength), l.lengthMin, l.lengthMax);
    memcpy(record + kRecordUnit, &unit, sizeof unit);
    memcpy(record + kRecordWidth, &width, sizeof width);
    memcpy(record + kRecordLength, &length, sizeof length);
    SafeCopyW(reinterpret_cast<wchar_t*>(record + kRecordName), kUserPaperNameChars, name);
    // The store loads the file itself, with the bounded wait of a change.
    const int stored = data->AddUserPaper(record, 1);
    // A size the file did not take is told, and the dialog stays as the
    // user left it, to save again.
    if (stored != 1) {
        ShowDriverMessage(dialog, context, MB_ICONEXCLAMATION, stored == kUcfTableFull ? kTableFullKind : kUserPaperNotWritten);
        return;
    }
    FillNames(dialog, context);
    // Refilling dropped the selection. Accept returns the selected row, so the saved paper has to
    // be selected before OK is turned on.
    SelectEntryOf(GetDlgItem(dialog, kUserPaperNames), FindRecord(data, name));
    Enable(dialog, kUserPaperDelete, true);
    Enable(dialog, IDOK, true);
    Enable(dialog, kUserPaperSave, false);
    FocusNames(dialog);
}

void Delete(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    wchar_t name[kUserPaperNameRead + 1] = {};
    GetDlgItemTextW(dialog, kUserPaperName, name, kUserPaperNameRead + 1);
    data->Reset();
    const int record = FindRecord(data, name);
    // After the fresh read the name may be gone, deleted elsewhere; then there is nothing to ask
    // about or to delete.
    if (record < 0) return;
    if (ShowDriverMessage(dialog, context, MB_OKCANCEL | MB_ICONQUESTION, kDeleteKind) != IDOK) return;
    // A deletion that could not be written leaves the papers where they
    // were; 0 is a paper another writer deleted meanwhile, gone as well.
    const int deleted = data->DeletePaperById(UserFieldOf(data, &CUcf::GetUserPaperId, record));
    if (deleted != 1 && deleted != 0) {
        ShowDriverMessage(dialog, context, MB_ICONEXCLAMATION, kUserPaperNotWritten);
        return;
    }
    // The papers after the deleted one move down; the deleted one itself
    // gives way to the user-defined size.
    const int builtIn = PaperCount(data);
    const int index = data->GetPaperIndex();
    // The paper list runs through the built-in papers, then the records. With 20 built-in papers
    // and record 2 deleted, index 24 becomes 23, index 22 (the deleted one) becomes 19, and 21
    // stays.
    if (index > builtIn + record)
        data->SetPaperListIndex(index - 1);
    else if (index == builtIn + record)
        data->SetPaperListIndex(builtIn - 1);
    FillNames(dialog, context);
    SendDlgItemMessageW(dialog, kUserPaperNames, LB_SETCURSEL, 0, 0);
    Shared(context)->userPaperLastSelection = 0;
    wchar_t userDefined[kNameChars];
    UserDefinedName(context, userDefined);
    ShowName(dialog, context, userDefined);
    Enable(dialog, kUserPaperSave, false);
    Enable(dialog, kUserPaperDelete, false);
    Enable(dialog, IDOK, true);
    FocusNames(dialog);
}

// Ends with the list row, that is record + 1, for a saved paper, and with -1 for a typed size,
// which it stores as the free size first.
void Accept(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    const Limits l = ReadLimits(data);
    SetUnitRadios(dialog, data);
    // A correction keeps the dialog open so that the user sees the new value before accepting it.
    // The || stops at the first one: if both sizes are out of range, the length is not looked at
    // until OK is pressed again.
    if (!ValidateWidth(dialog, l) || !ValidateLength(dialog, l)) return;
    // The snapshot taken by Initialise is freed, since the changes made while the dialog was open
    // now stand.
    FreeGlobalBlock(&Shared(context)->colorSnapshot);
    const LRESULT selected = SendDlgItemMessageW(dialog, kUserPaperNames, LB_GETCURSEL, 0, 0);
    // Row 0 and LB_ERR (-1) both mean that no saved paper is chosen.
    if (selected > 0) {
        RemoveDialogTips(kTipUserPaperDialog);
        EndDialog(dialog, selected);
        return;
    }
    const int pair[2] = {ReadValue(dialog, kUserPaperWidth), ReadValue(dialog, kUserPaperLength)};
    data->SetFreeSize(pair);
    RemoveDialogTips(kTipUserPaperDialog);
    EndDialog(dialog, -1);
}

// Ends with the same -1 as Accept gives for a typed size, then makes the custom paper the current
// one.
void Cancel(HWND dialog, PageContext* context) {
    EndSubDialog(dialog, context, &Shared(context)->colorSnapshot, kTipUserPaperDialog, -1);
    context->settings->SetPaperSize(kCustomPaperId);
}

void DrawName(HWND dialog, PageContext* context, const DRAWITEMSTRUCT* item) {
    // An owner-drawn list without items asks for its focus to be drawn with item -1; there is no
    // text to fetch for it.
    if (item->itemID == static_cast<UINT>(-1)) return;
    CData* data = context->settings;
    const LPARAM entry = SendMessageW(item->hwndItem, LB_GETITEMDATA, item->itemID, 0);
    const bool usable = RecordUsable(data, entry);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // An unusable row is never shown highlighted: SelectionChanged moves the selection away from
    // it.
    if (selected && !usable) return;
    // The note is hidden by Initialise and appears as soon as an unusable row is painted, so it
    // shows only if the user has seen such a row.
    if (!usable) Show(dialog, kUserPaperUnusableNote, true);
    wchar_t text[kNameChars] = {};
    const LRESULT length = SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
    // LB_GETTEXT takes no buffer size, so the length is checked first. It does not count the
    // terminator; a text that is too long, or LB_ERR, draws as an empty row.
    if (length >= 0 && length < kNameChars)
        SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    HDC dc = item->hDC;
    const COLORREF oldText =
        SetTextColor(dc, !usable ? kUnusableText : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Two horizontal dialog units: a base width of 8 pixels gives an indent of 4.
    const int x = (LOWORD(GetDialogBaseUnits()) / 4) * 2;
    const int y = (item->rcItem.top + item->rcItem.bottom - metrics.tmHeight) / 2;
    ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &item->rcItem, text,
                static_cast<UINT>(SafeLengthW(text, kNameChars)), nullptr);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    wchar_t userDefined[kNameChars];
    UserDefinedName(context, userDefined);
    // The line sets the user-defined entry apart from the saved ones. Comparing texts is enough
    // because Save refuses that name for a record.
    if (lstrcmpW(text, userDefined) == 0) DrawItemSeparator(item, TRUE);
}

void Initialise(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    Shared(context)->colorSnapshot = TakeDevModeSnapshot(data);
    // -1 stands for no choice yet; SelectionChanged falls back to row 0 for it.
    Shared(context)->userPaperLastSelection = -1;
    data->Reset();
    // If the custom paper is already current, its unit is kept; otherwise the locale decides
    // between millimetres and inches before any limits or sizes are read.
    if (data->GetPaperSize() != kCustomPaperId) {
        data->SetUnits(data->IsMetricLocale() ? 1 : 2);
        UnitControls(dialog, context, ReadLimits(data));
    }
    Limits l = ReadLimits(data);
    int width = data->GetFreeWidth(), length = data->GetFreeLength();
    // One side out of range replaces both, so that the two sizes shown belong to the same paper.
    if (width < l.widthMin || width > l.widthMax || length < l.lengthMin || length > l.lengthMax) {
        data->ComputeDefaultPaperForLocale();
        // The default paper may bring the other unit.
        l = ReadLimits(data);
        width = data->GetFreeWidth();
        length = data->GetFreeLength();
    }
    SetUnitRadios(dialog, data);
    WriteRanges(dialog, l);
    SetStepRanges(dialog, l);
    ShowSizes(dialog, Clamp(width, l.widthMin, l.widthMax), Clamp(length, l.lengthMin, l.lengthMax));
    FillNames(dialog, context);
    wchar_t name[kNameChars];
    UserDefinedName(context, name);
    // Needs no filling flag: the dialog procedure has no context yet and passes the change notice
    // by.
    SetDlgItemTextW(dialog, kUserPaperName, name);
    Enable(dialog, kUserPaperSave, false);
    Enable(dialog, kUserPaperDelete, false);
    Show(dialog, kUserPaperUnusableNote, false);
    // Must come after the name is written: it finds the user-defined name in the edit and turns OK
    // on.
    ButtonStatesByName(dialog, context);
    Shared(context)->userPaperFilling = 0;
    DialogHelpTips(dialog, kTipUserPaperDialog);
}

}  // namespace

void FormatSizeRange(wchar_t* out, int size, int minimum, int maximum) {
    // Numbers are padded to five places: 100 and 2970 give "[  100 ...  2970]".
    SafeFormatW(out, static_cast<size_t>(size), L"[%5d ... %5d]", minimum, maximum);
}

// Converts between the two units at 2.54 to 1, rounding to nearest for values from 0 up by adding
// half the divisor: 850 in unit 2 gives 215950 / 100 = 2159 in unit 1, and back 216027 / 254 =
// 850. The product is formed in long long because an int could overflow.
int ConvertSizeValue(int value, int toUnit) {
    const long long v = value;
    const long long converted = toUnit == 1 ? (v * 254 + 50) / 100 : (v * 100 + 127) / 254;
    return static_cast<int>(converted);
}

INT_PTR CALLBACK UserPaperSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* context = reinterpret_cast<PageContext*>(lParam);
        if (context == nullptr || context->settings == nullptr || context->shared == nullptr) {
            // The caller gets -1, which is also the result for a size that is not a saved paper.
            EndDialog(dialog, -1);
            return TRUE;
        }
        // The edits' change notices of the start are the dialog's own: the
        // context is kept once the controls are filled.
        Initialise(dialog, context);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    // Answered ahead of the context check: an owner-drawn list of fixed row height asks for it
    // while being created, before WM_INITDIALOG has stored a context.
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlID != static_cast<UINT>(kUserPaperNames)) return FALSE;
        MeasureComboItem(dialog, item);
        return TRUE;
    }
    PageContext* context = ContextOf(dialog);
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            switch (id) {
                case IDOK: Accept(dialog, context); break;
                case IDCANCEL: Cancel(dialog, context); break;
                case kUserPaperSave: Save(dialog, context); break;
                case kUserPaperDelete: Delete(dialog, context); break;
                case kUserPaperHelp: ShowPageHelp(dialog, context, kUserPaperTopic); break;
                case kUserPaperMillimetres:
                case kUserPaperInches: UnitChanged(dialog, context, id); break;
                case kUserPaperWidth:
                case kUserPaperLength: SizeEdited(dialog, context, code); break;
                case kUserPaperName:
                    if (code != EN_CHANGE) break;
                    // A set flag marks ShowName's own write and is used up here; any other change
                    // is the user's.
                    if (Shared(context)->userPaperFilling)
                        Shared(context)->userPaperFilling = 0;
                    else
                        NameChanged(dialog, context);
                    break;
                case kUserPaperNames:
                    if (code == LBN_SELCHANGE) SelectionChanged(dialog, context);
                    break;
                default: break;
            }
            return TRUE;
        }
        case WM_VSCROLL: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (id == kUserPaperWidthStep || id == kUserPaperLengthStep) Step(dialog, context, id, LOWORD(wParam));
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* notification = reinterpret_cast<const NMHDR*>(lParam);
            AnswerTipText(notification, context, kTipUserPaperDialog);
            if (notification->code == UDN_DELTAPOS &&
                (notification->idFrom == kUserPaperWidthStep || notification->idFrom == kUserPaperLengthStep)) {
                // The arrows step the edits themselves; the controls keep no count.
                Step(dialog, context, static_cast<int>(notification->idFrom),
                     reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? SB_LINEUP : SB_LINEDOWN);
                // A dialog procedure answers a notification through DWLP_MSGRESULT, its return
                // value saying only that the message was handled. TRUE keeps the up-down control
                // from moving its own position.
                SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
            }
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID == static_cast<UINT>(kUserPaperNames)) DrawName(dialog, context, item);
            return TRUE;
        }
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(dialog, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kUserPaperTopics);
            return TRUE;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(dialog, dialog, HELP_CONTEXTMENU, kUserPaperTopics); return TRUE;
        default: return FALSE;
    }
}
