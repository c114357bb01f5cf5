/*
 * Fills the quality, colour mode and gamma lists of a settings page from CData, and brings its
 * tone, ink and extra checks into line with it. List rows carry a value or table index as item
 * data, while the current row is found again by its text. Refreshing can also write: where a model
 * or mode leaves no choice, the forced value goes into the settings along with the control. The
 * quality list reads the media list's selection, so that list has to be filled and selected first.
 * The gamma list depends on the colour adjust method and has to be refilled after that changes.
 */
#include "ColorLists.h"

#include <iterator>

#include "MediaChecks.h"
#include "PageFramework.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"

namespace {

constexpr DWORD kAdvancedColor = 0x8000;
using colour_dialog::kExtraCheck;
using colour_dialog::kInkOption4Check;
using colour_dialog::kInkOption4Picture;
// Print mode records with this bit in their second flags are never offered as a quality.
constexpr int kHiddenRecord = 128;
// Gammas are held times 100, so 150 is shown as "1.5". A row's item data is its index in the
// table.
constexpr int kPlainGamma[] = {150, 180, 220};
constexpr int kAdvancedGammaValues[] = {160, 180, 200, 220, 240};

struct ControlWord {
    int control, index;
};
// Maps an edit control to its word in the shared editState. The indices differ from those of
// kAdjustValues: 8512 is word 8 here but adjust value 6 there.
constexpr ControlWord kEditWords[] = {{2080, 0}, {2081, 1}, {2082, 2}, {2083, 3}, {2084, 4}, {2085, 5}, {8510, 6},
                                      {8511, 7}, {8512, 8}, {8513, 9}, {8514, 10}, {8557, 11}, {8560, 12}};
// Several controls drive one adjust value: 2080, 2090, 8510 and 8540 all set value 0.
constexpr ControlWord kAdjustValues[] = {{2080, 0}, {2090, 0}, {2081, 1}, {2091, 1}, {2082, 2}, {2092, 2},
                                         {2083, 3}, {2093, 3}, {2084, 4}, {2094, 4}, {2085, 5}, {2095, 5},
                                         {8510, 0}, {8540, 0}, {8511, 1}, {8541, 1}, {8512, 6}, {8542, 6},
                                         {8513, 7}, {8543, 7}, {8514, 8}, {8544, 8}};

// A failed read gives 0, which the caller cannot tell from a stored 0.
int Get(CData* data, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0;
    return (data->*get)(index, &value) ? value : 0;
}

// A failed read counts as 0 records, so the loops over them do nothing.
int Count(CData* data, int (CCfgDat::*get)(int*)) {
    int value = 0;
    return (data->*get)(&value) ? value : 0;
}

// Leaves an empty string when there is no resource module, so the text can be used either way.
void LoadInto(PageContext* context, UINT id, wchar_t* out, int size) {
    out[0] = 0;
    if (ResourceModuleOf(context)) LoadStringW(ResourceModuleOf(context), id, out, size);
}

// The search covers the whole list. Text that is not found gives CB_ERR, and setting that as the
// selection clears it.
void SelectText(HWND list, const wchar_t* text) {
    LRESULT at = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, CB_SETCURSEL, at, 0);
}

// The data goes to the position the list reports, which in a sorted list need not be the last; a
// negative answer means nothing was added.
void AddEntry(HWND list, const wchar_t* text, LPARAM data) {
    LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, data);
}


}  // namespace

bool AdvancedGamma(CData* data) { return data && data->TestModelCapabilities(kAdvancedColor) && data->GetColorAdjustMethod() == 7; }

// The value is cut to 16 bits, so -1 is kept as 65535. A control outside the table changes
// nothing.
void StoreEditState(int controlId, PageContext* context, int value) {
    if (context == nullptr || context->shared == nullptr) return;
    for (const ControlWord& row : kEditWords)
        if (row.control == controlId) context->shared->editState[row.index] = static_cast<UINT16>(value);
}

// The pointer leads into the shared state itself, so writing through it changes what the other
// pages see and it must not outlive that state.
UINT16* EditStateWord(PageContext* context, int controlId) {
    if (context == nullptr || context->shared == nullptr) return nullptr;
    for (const ControlWord& row : kEditWords)
        if (row.control == controlId) return &context->shared->editState[row.index];
    return nullptr;
}

void SetAdjustValueForControl(PageContext* context, int controlId, int value) {
    if (context == nullptr || context->settings == nullptr) return;
    for (const ControlWord& row : kAdjustValues) {
        if (row.control != controlId) continue;
        // Values 3 to 5 are stored with the opposite sign: 20 from control 2083 or 2093 is stored
        // as -20.
        bool inverted = row.index >= 3 && row.index <= 5;
        context->settings->SetColorAdjustValue(row.index, inverted ? -value : value);
        return;
    }
}

// Answers 1 as soon as one print mode record that is not hidden offers colour and has both this
// quality and the media type of the settings.
int QualityAvailable(PageContext* context, int quality) {
    if (context == nullptr || context->settings == nullptr) return 0;
    CData* data = context->settings;
    int media = Get(data, &CCfgDat::GetMediaRecordId, data->GetMediaTypeIndex());
    int records = Count(data, &CCfgDat::GetPrintModeRecordCount);
    for (int j = 0; j < records; ++j)
        if (!data->TestPrintModeSecondFlags(j, kHiddenRecord) && RecordOffersColor(data, j) &&
            Get(data, &CCfgDat::GetPrintModeQuality, j) == quality && Get(data, &CCfgDat::GetPrintModeMediaId, j) == media)
            return 1;
    return 0;
}

void FillQualityList(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    HWND media = GetDlgItem(window, kColorMediaList);
    LRESULT selected = SendMessageW(media, CB_GETCURSEL, 0, 0);
    // The media wanted comes from the list, while QualityAvailable goes by the settings; a quality
    // has to pass both, so the two should agree before this runs.
    int wanted = static_cast<int>(SendMessageW(media, CB_GETITEMDATA, selected, 0));
    HWND list = GetDlgItem(window, kQualityList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    int qualities = Count(data, &CCfgDat::GetQualityRecordCount), records = Count(data, &CCfgDat::GetPrintModeRecordCount);
    for (int i = 0; i < qualities; ++i) {
        if (!QualityAvailable(context, i)) continue;
        // The first record that passes adds the quality and ends the search, so several records of
        // one quality still give a single row.
        for (int j = 0; j < records; ++j) {
            if (data->TestPrintModeSecondFlags(j, kHiddenRecord) || Get(data, &CCfgDat::GetPrintModeQuality, j) != i ||
                data->FindMediaTypeEntry(j) != wanted)
                continue;
            SourceCheckRecord check{};
            check.flags = 117;
            check.itemIndex = static_cast<WORD>(data->FindMediaEntry());
            check.paperListIndex = static_cast<WORD>(data->GetPaperIndex());
            check.mediaIndex = static_cast<WORD>(data->GetMediaTypeIndex());
            check.printModeIndex = static_cast<WORD>(j);
            check.sourceIndex = static_cast<WORD>(data->GetSourceTableIndex());
            // Bit 0x20 rejects this record alone; a later record of the same quality may still
            // bring it into the list.
            if (data->ValidateRecord(&check) & 0x20) continue;
            wchar_t name[MAX_PATH];
            LoadInto(context, 1200 + Get(data, &CCfgDat::GetQualityNameNumber, i), name, MAX_PATH);
            // Skipped qualities make row and index differ, so the index travels as item data: if
            // only 0 and 2 pass, the second row carries 2.
            AddEntry(list, name, i);
            break;
        }
    }
    wchar_t current[MAX_PATH];
    // If the current print mode's quality was not added, its name is not found and the list is
    // left without a selection.
    LoadInto(context,
             1200 + Get(data, &CCfgDat::GetQualityNameNumber, Get(data, &CCfgDat::GetPrintModeQuality, data->GetPrintModeIndex())),
             current, MAX_PATH);
    SelectText(list, current);
}

void FillColorModeList(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    HWND list = GetDlgItem(window, kColorModeList);
    // These models get a fixed mode 6, and the list is left untouched.
    if (data->TestModelCapabilities(kAdvancedColor)) {
        data->SetOptionWord9(6);
        return;
    }
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    int region = data->GetRegionSetting();
    bool plain = region == 0 || region == 3;
    struct Entry {
        UINT text;
        int data;
    };
    // The data is the value of option word 9 that the row stands for. Value 7 has a different text
    // in each set, and 8 and 9 exist only in the full one.
    const Entry plainEntries[] = {{1726, 6}, {1723, 3}, {1724, 7}};
    const Entry fullEntries[] = {{1726, 6}, {1723, 3}, {1727, 7}, {1729, 9}, {1728, 8}};
    auto add = [&](const Entry* entries, size_t n) {
        for (size_t k = 0; k < n; ++k) {
            wchar_t text[MAX_PATH];
            LoadInto(context, entries[k].text, text, MAX_PATH);
            AddEntry(list, text, entries[k].data);
        }
    };
    if (plain)
        add(plainEntries, std::size(plainEntries));
    else
        add(fullEntries, std::size(fullEntries));
    // String 1759 belongs to no row; it stands for values the shown set lacks, such as 8 in a
    // plain region.
    UINT wanted = 1759;
    switch (data->GetOptionWord9()) {
        case 3: wanted = 1723; break;
        case 6: wanted = 1726; break;
        case 7: wanted = plain ? 1724 : 1727; break;
        case 8: wanted = plain ? 1759 : 1728; break;
        case 9: wanted = plain ? 1759 : 1729; break;
        default: break;
    }
    wchar_t text[MAX_PATH];
    LoadInto(context, wanted, text, MAX_PATH);
    SelectText(list, text);
}

void RefreshToneControls(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    // Only an advanced colour model whose window lacks the check skips the controls; its word is
    // then forced to 0, the checked state.
    if (!data->TestModelCapabilities(kAdvancedColor) || GetDlgItem(window, kToneCheck)) {
        // The word works in reverse: 0 means checked, with the tone controls enabled.
        bool on = data->GetOptionWord10() == 0;
        Check(window, kToneCheck, on);
        for (int id : {2103, 2104, 2106, 2107}) Enable(window, id, on);
        return;
    }
    data->SetOptionWord10(0);
}

// The buffer must have room for MAX_PATH characters.
void FormatGamma(PageContext* context, int value, wchar_t* buffer) {
    if (buffer == nullptr) return;
    buffer[0] = 0;
    CData* data = context ? context->settings : nullptr;
    if (AdvancedGamma(data)) {
        // Any value without a string of its own is named like 220, through 8603.
        UINT id = value == 160 ? 8600 : value == 180 ? 8601 : value == 200 ? 8602 : value == 240 ? 8604 : 8603;
        LoadInto(context, id, buffer, MAX_PATH);
        return;
    }
    // The last digit is dropped, not rounded: 180 and 185 both give "1.8".
    SafeFormatW(buffer, MAX_PATH, L"%d.%d", (value / 100) % 10, (value / 10) % 10);
}

int DefaultGammaIndex(PageContext* context) {
    CData* data = context ? context->settings : nullptr;
    int wanted = data && data->TestModelFeatures(64) ? 180 : 150;
    bool advanced = AdvancedGamma(data);
    const int* values = advanced ? kAdvancedGammaValues : kPlainGamma;
    int count = advanced ? static_cast<int>(std::size(kAdvancedGammaValues)) : static_cast<int>(std::size(kPlainGamma));
    for (int i = 0; i < count; ++i)
        if (values[i] == wanted) return i;
    // A wanted value missing from the table gives the count, one past the last row.
    return count;
}

// Touches just the label and list that apply now; the other pair keeps its visibility.
void ShowGammaList(HWND window, PageContext* context, BOOL show) {
    bool advanced = AdvancedGamma(context ? context->settings : nullptr);
    ShowControl(window, advanced ? kAdvancedGammaLabel : kGammaLabel, show);
    ShowControl(window, advanced ? kAdvancedGammaList : kGammaList, show);
}

// The caller's advanced must agree with AdvancedGamma for this context, because FormatGamma
// decides by itself how to write each value.
void FillGammaValues(HWND list, PageContext* context, bool advanced) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const int* values = advanced ? kAdvancedGammaValues : kPlainGamma;
    int count = advanced ? static_cast<int>(std::size(kAdvancedGammaValues)) : static_cast<int>(std::size(kPlainGamma));
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH];
        FormatGamma(context, values[i], text);
        AddEntry(list, text, i);
    }
}

void FillGammaList(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    int treatment = data->GetColorAdjustMethod();
    // Gamma can be chosen only under methods 0 and 7.
    if (treatment != 0 && treatment != 7) {
        ShowGammaList(window, context, FALSE);
        return;
    }
    ShowGammaList(window, context, TRUE);
    bool advanced = AdvancedGamma(data);
    HWND list = GetDlgItem(window, advanced ? kAdvancedGammaList : kGammaList);
    FillGammaValues(list, context, advanced);
    wchar_t current[MAX_PATH];
    FormatGamma(context, data->GetGamma(), current);
    LRESULT at = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current));
    // A stored plain gamma of 170 reads "1.7" and has no row, so the default is selected. The
    // stored gamma itself is not changed.
    if (at == CB_ERR) at = DefaultGammaIndex(context);
    SendMessageW(list, CB_SETCURSEL, at, 0);
}

// The state from the print mode decides: 0 is on and 3 is off, both open to the user; 1 is forced
// on and 2 forced off. With keep, the user's choice survives in the open states.
void RefreshInkOption4Check(HWND window, PageContext* context, BOOL keep) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    // Hiding affects only the display; the option is still worked out and stored below.
    bool hidden = data->TestSourceFlagsB(data->GetSourceTableIndex(), 512) != 0;
    for (int id : {kInkOption4Check, kInkOption4Picture}) ShowWindow(GetDlgItem(window, id), hidden ? SW_HIDE : SW_SHOW);
    int mode = data->GetPrintModeIndex();
    int state = 0;
    // The record asked is the companion of the current print mode for the colour mode. A failed
    // read gives 0, on and open to change.
    switch (data->GetColorModeWord()) {
        case 1: state = Get(data, &CCfgDat::GetPrintModeColorBlockInk4Option, data->GetCompanionPrintModeColor(mode)); break;
        case 2: state = Get(data, &CCfgDat::GetPrintModeThirdBlockInk4Option, data->GetCompanionPrintModeKind2(mode)); break;
        default: state = Get(data, &CCfgDat::GetPrintModeMonoBlockInk4Option, data->GetCompanionPrintModeMono(mode)); break;
    }
    if (keep) {
        Enable(window, kInkOption4Check, true);
        Check(window, kInkOption4Check, data->TestInkOptions(dmflags::ink::kOption4) != 0);
        // States 1 and 2 go on to the switch, which overrides the box just set and the stored
        // option.
        if (state == 0 || state == 3) return;
    }
    switch (state) {
        case 0: Check(window, kInkOption4Check, true); Enable(window, kInkOption4Check, true); data->ChangeInkOptions(dmflags::ink::kOption4, 1); break;
        case 3: Check(window, kInkOption4Check, false); Enable(window, kInkOption4Check, true); data->ChangeInkOptions(dmflags::ink::kOption4, 0); break;
        case 1: Check(window, kInkOption4Check, true); Enable(window, kInkOption4Check, false); data->ChangeInkOptions(dmflags::ink::kOption4, 1); break;
        case 2: Check(window, kInkOption4Check, false); Enable(window, kInkOption4Check, false); data->ChangeInkOptions(dmflags::ink::kOption4, 0); break;
        default: break;
    }
}

void RefreshExtraCheck(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    int options = data->GetExtraItemFlags();
    int treatment = data->GetColorAdjustMethod();
    // Bit 0 is cleared in the settings too, so going back to another method does not bring the
    // check back. The other bits stay: 5 becomes 4.
    if (treatment == 2 || treatment == 6) {
        Check(window, kExtraCheck, false);
        Enable(window, kExtraCheck, false);
        data->SetExtraItemFlags(options & ~1);
    } else if (treatment == 5) {
        // Method 5 clears the check but leaves it enabled or disabled as it was.
        Check(window, kExtraCheck, false);
        data->SetExtraItemFlags(options & ~1);
    } else {
        Enable(window, kExtraCheck, true);
        Check(window, kExtraCheck, (options & 1) != 0);
    }
}
