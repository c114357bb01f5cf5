/*
 * Decides which media the current settings allow and keeps the media lists, notices and fit
 * settings in line with that. MediaFitsMode looks for a medium and the current colour mode in the
 * item or print-mode tables; FillMediaList adds the rejection and source tests and stores each
 * medium's table index with its list entry. The ColorFlags functions read the same tables the
 * other way round, from the current medium to its colour modes. The notices test flags of the
 * current medium, print mode or paper, and the fit and option functions write to CData, so the
 * source and paper must be chosen before they run.
 */
#include "MediaChecks.h"

#include "ColorLists.h"
#include "PageFramework.h"
#include "TableValues.h"
#include "base/StringHelpers.h"
#include "modeldata/CfgDatFlags.h"
#include "settings/Data.h"

namespace {

constexpr WORD kCheckMedia = 0x10;
// Print-mode records with this second flag are passed over when media and colours are matched.
constexpr int kHiddenRecord = 128;
using colour_dialog::kInkOption1Check;

// Fills in a check record for the medium alone; bit 0x10 in the answer counts as a rejection.
bool MediaRejected(CData* data, int mediaIndex) {
    SourceCheckRecord check{};
    check.flags = kCheckMedia;
    check.mediaIndex = static_cast<WORD>(mediaIndex);
    return (data->ValidateRecord(&check) & 0x10) != 0;
}

// The fallback for a medium the source does not list. Both bits must be clear: flags of 2 pass, 1
// or 0x100 do not.
bool PaperTakesAnyMedia(CData* data) {
    DWORD flags = data->GetEntryFlags(data->GetSourceTableIndex());
    return (flags & 0x100) == 0 && (flags & 1) == 0;
}

// Searches from up to but not including to, so an empty range gives false. The medium is compared
// by record id, not by table index.
bool EntryServes(CData* data, int from, int to, int media, int color) {
    for (int j = from; j < to; ++j)
        if (TableValue(data, &CCfgDat::GetItemMediaId, j) == media && TableValue(data, &CCfgDat::GetItemColorMode, j) == color)
            return true;
    return false;
}

// Without a resource module or string the box still appears, with empty text.
void MessageFromStrings(HWND window, PageContext* context, UINT textId, const wchar_t* caption, UINT style) {
    wchar_t text[kMessageTextChars] = {};
    if (ResourceModuleOf(context)) LoadStringW(ResourceModuleOf(context), textId, text, kMessageTextChars);
    MessageBoxW(window, text, caption, style);
}

// Needs room for at least one character, since out is emptied first. Returns the loaded length,
// and 0 lets PrintModeNote tell that a string is absent.
int LoadInto(PageContext* context, UINT id, wchar_t* out, int size) {
    out[0] = 0;
    return ResourceModuleOf(context) ? LoadStringW(ResourceModuleOf(context), id, out, size) : 0;
}

}  // namespace

// Tests only the kind that belongs to the current colour mode, so the answer for a record changes
// with the mode; a mode outside 0 to 2 matches no record.
bool RecordOffersColor(CData* data, int record) {
    switch (data->GetColorModeWord()) {
        case 0: return data->TestPrintModeColorKinds(record, cfgflags::color_kinds::kMono) != 0;
        case 1: return data->TestPrintModeColorKinds(record, cfgflags::color_kinds::kColor) != 0;
        case 2: return data->TestPrintModeColorKinds(record, cfgflags::color_kinds::kThird) != 0;
        default: return false;
    }
}

// The buffer must hold MAX_PATH characters. The result is 0 only for a null buffer; without
// settings it is 1 with empty text, so 1 does not prove that a name was found.
int GetMediaText(PageContext* context, int printModeIndex, wchar_t* buffer) {
    if (buffer == nullptr) return 0;
    buffer[0] = 0;
    if (context == nullptr || context->settings == nullptr) return 1;
    int id = context->settings->FindMediaTypeById(printModeIndex);
    LoadInto(context, MediaNameStringId(id), buffer, MAX_PATH);
    return 1;
}

// The item table is read as three runs that the counts A, AB and Main close. With counts 4, 7 and
// 10, kind 0 searches items 0-3, and kind 2 searches 4-6, or 7-9 when the item choice is 2. Kinds
// 1 and 3 search the print-mode records instead. An unknown kind fits nothing.
int MediaFitsMode(PageContext* context, int kind, int mediaIndex) {
    if (context == nullptr || context->settings == nullptr) return 0;
    CData* data = context->settings;
    int media = TableValue(data, &CCfgDat::GetMediaRecordId, mediaIndex);
    int color = data->GetColorModeWord();
    switch (kind) {
        case 0: return EntryServes(data, 0, TableCount(data, &CCfgDat::GetItemCountA), media, color) ? 1 : 0;
        case 1:
        case 3: {
            // One visible record with this medium that also offers the current colour mode is
            // enough.
            int records = TableCount(data, &CCfgDat::GetPrintModeRecordCount);
            for (int j = 0; j < records; ++j)
                if (!data->TestPrintModeSecondFlags(j, kHiddenRecord) && TableValue(data, &CCfgDat::GetPrintModeMediaId, j) == media &&
                    RecordOffersColor(data, j))
                    return 1;
            return 0;
        }
        case 2:
            if (data->GetItemChoice() == 2)
                return EntryServes(data, TableCount(data, &CCfgDat::GetItemCountAB), TableCount(data, &CCfgDat::GetItemCountMain),
                                   media, color)
                           ? 1
                           : 0;
            return EntryServes(data, TableCount(data, &CCfgDat::GetItemCountA), TableCount(data, &CCfgDat::GetItemCountAB), media,
                               color)
                       ? 1
                       : 0;
        default: return 0;
    }
}

// Applies the rejection and source tests of FillMediaList without its match against the mode
// tables. A rejected medium stays out even where the paper fallback would let it in.
int MediaAllowed(HWND, PageContext*, CData* data, int mediaIndex) {
    if (data == nullptr || MediaRejected(data, mediaIndex)) return 0;
    if (data->IsMediaAvailableForSource(mediaIndex, data->GetDefaultSource())) return 1;
    return PaperTakesAnyMedia(data) ? 1 : 0;
}

void FillMediaList(HWND window, PageContext* context, int kind) {
    if (kind < 0 || context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    HWND list = GetDlgItem(window, kind == 1 ? kColorMediaList : kMainMediaList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    int count = TableCount(data, &CCfgDat::GetMediaRecordCount);
    for (int i = 0; i < count; ++i) {
        if (!MediaFitsMode(context, kind, i) || MediaRejected(data, i)) continue;
        if (!data->IsMediaAvailableForSource(i, data->GetDefaultSource()) && !PaperTakesAnyMedia(data)) continue;
        wchar_t name[MAX_PATH] = {};
        LoadInto(context, MediaNameStringId(TableValue(data, &CCfgDat::GetMediaNameNumber, i)), name, MAX_PATH);
        // CB_ADDSTRING returns the position of the new entry, or a negative value on failure, in
        // which case there is no entry to attach data to.
        LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // Skipped media make list positions differ from table indices: if only media 0 and 2 pass,
        // the list has two entries but the data are 0 and 2. The selection has to be read back
        // through the item data.
        if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, i);
    }
    wchar_t wanted[MAX_PATH] = {};
    // The medium to select comes from the current print mode for kinds 1 and 3, and for kind 0 in
    // settings mode 5; otherwise from the media setting itself.
    bool byPrintMode = kind == 1 || kind == 3 || (kind == 0 && data->GetSettingsMode() == 5);
    if (byPrintMode)
        GetMediaText(context, data->GetPrintModeIndex(), wanted);
    else
        LoadInto(context, MediaNameStringId(data->GetMediaTypeIndexEx()), wanted, MAX_PATH);
    // The entry is found by its text, so the wanted name has to come from the same string table as
    // the entries. A start of -1 searches the whole list.
    LRESULT found = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted));
    // Kinds 1 and 3 fall back to the first entry. For the others CB_ERR, which is -1, goes on to
    // CB_SETCURSEL and clears the selection.
    if (found == CB_ERR && (kind == 1 || kind == 3)) found = 0;
    SendMessageW(list, CB_SETCURSEL, found, 0);
}

// Bit n of the result stands for colour mode n: a medium with items in modes 0 and 2 gives 5. Only
// the first run of the item table, the one kind 0 uses, is read.
int ColorFlagsForEntries(CData* data) {
    if (data == nullptr) return 0;
    int media = TableValue(data, &CCfgDat::GetMediaRecordId, data->GetMediaTypeIndex());
    int flags = 0, entries = TableCount(data, &CCfgDat::GetItemCountA);
    for (int j = 0; j < entries; ++j) {
        if (TableValue(data, &CCfgDat::GetItemMediaId, j) != media) continue;
        int color = TableValue(data, &CCfgDat::GetItemColorMode, j);
        // The range test keeps a stray table value from becoming a bad shift or an extra bit.
        if (color >= 0 && color <= 2) flags |= 1 << color;
    }
    return flags;
}

// Uses the same bits as ColorFlagsForEntries, but one record can add several: a record with the
// mono and colour kinds gives 3.
int ColorFlagsForRecords(CData* data) {
    if (data == nullptr) return 0;
    int media = TableValue(data, &CCfgDat::GetMediaRecordId, data->GetMediaTypeIndex());
    int flags = 0, records = TableCount(data, &CCfgDat::GetPrintModeRecordCount);
    for (int j = 0; j < records; ++j) {
        if (data->TestPrintModeSecondFlags(j, kHiddenRecord) || TableValue(data, &CCfgDat::GetPrintModeMediaId, j) != media) continue;
        if (data->TestPrintModeColorKinds(j, cfgflags::color_kinds::kMono)) flags |= 1;
        if (data->TestPrintModeColorKinds(j, cfgflags::color_kinds::kColor)) flags |= 2;
        if (data->TestPrintModeColorKinds(j, cfgflags::color_kinds::kThird)) flags |= 4;
    }
    return flags;
}

void MediaNoteMessage(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    if (!data->TestMediaRecordFlags(data->GetMediaTypeIndex(), cfgflags::media::kMediaNotice)) return;
    // Needs no initial value, because GetMediaText ends a non-null buffer before anything else.
    wchar_t caption[MAX_PATH];
    GetMediaText(context, data->GetPrintModeIndex(), caption);
    MessageFromStrings(window, context, 8138, caption, MB_OK);
}

void MediaPaperMessage(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    CData* data = context->settings;
    // The medium asks for the notice, but a source with the group flag suppresses it.
    if (!data->TestMediaRecordFlags(data->GetMediaTypeIndex(), cfgflags::media::kPaperNotice) ||
        data->TestSourceFlagsB(data->GetSourceTableIndex(), cfgflags::source_b::kGroup80))
        return;
    wchar_t caption[MAX_PATH];
    GetMediaText(context, data->GetPrintModeIndex(), caption);
    MessageFromStrings(window, context, 8137, caption, MB_OK);
}

void QualityMessage(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    if (context->settings->TestPrintModeFlags(context->settings->GetPrintModeIndex(), cfgflags::printmode::kModelNotice))
        ShowDriverMessage(window, context, 0, 25);
}

void PrintModeNote(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    if (!context->settings->TestPrintModeFlags(context->settings->GetPrintModeIndex(), cfgflags::printmode::kModeNote)) return;
    wchar_t text[kMessageTextChars], caption[kMessageCaptionChars];
    // Both strings must load, so this note is left out rather than shown with an empty text or
    // caption.
    if (LoadInto(context, 1281, text, kMessageTextChars) && LoadInto(context, 1280, caption, kMessageCaptionChars))
        MessageBoxW(window, text, caption, MB_ICONINFORMATION);
}

void PaperNoteMessage(HWND window, PageContext* context) {
    // Without settings the flags read as 0, so no message is shown.
    if (GetCurrentPaperFlags(context) & cfgflags::paper::kModelNote) ShowDriverMessage(window, context, 0, 27);
}

// Built-in and user papers share one numbering, with the user papers after the built-in ones. With
// 50 built-in records, user paper 3 becomes 53 and is turned back into 3 for the user table.
DWORD GetCurrentPaperFlags(PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return 0;
    CData* data = context->settings;
    int builtIn = TableCount(data, &CCfgDat::GetPaperRecordCount);
    int paper = 0;
    if (data->TestLayoutFlags(dmflags::layout::kOutputPaper)) {
        int index = 0;
        // The built-in table is asked first, then the user table. When neither knows the output
        // paper, the index stays 0.
        if (data->GetPaperRecordA(0, data->GetOutputPaper(), &index))
            paper = index;
        else if (data->GetPaperRecordB(0, data->GetOutputPaper(), &index) == 1)
            paper = index + builtIn;
    } else {
        paper = data->GetPaperIndex();
    }
    if (paper < builtIn) return static_cast<DWORD>(TableValue(data, &CCfgDat::GetPaperRecordFlags, paper));
    return static_cast<DWORD>(TableValue(data, &CUcf::GetUserPaperFlags, paper - builtIn));
}

int PrintAreaMessage(HWND window, PageContext* context, int /*value*/) {
    if (context == nullptr || context->settings == nullptr) return 1;
    // The box speaks of a percentage: the scale the recompute left, not the
    // document page's width in dots.
    const int v = context->settings->GetScalePercent();
    // The result is 0 when the box was shown and 1 when there was nothing to show, as with a zero
    // scale or no window.
    if (v > 0 && window) return ShowPrintAreaMessage(window, context, v);
    return 1;
}

int ShowPrintAreaMessage(HWND window, PageContext* context, int value) {
    if (context == nullptr || context->settings == nullptr || !(context->settings->GetLayoutFlags() & 0x8)) return 1;
    wchar_t first[kMessageCaptionChars], second[kMessageCaptionChars], caption[kMessageCaptionChars];
    wchar_t number[16], text[kMessageTextChars];
    LoadInto(context, 8033, first, kMessageCaptionChars);
    LoadInto(context, 8034, second, kMessageCaptionChars);
    LoadInto(context, 8031, caption, kMessageCaptionChars);
    SafeFormatW(number, 16, L"%d", value);
    // The number stands on a new line directly before the second string: 85 gives the first text,
    // a line break, then 85 and the second text with no blank between, so a wanted blank must be
    // in the string.
    SafeFormatW(text, kMessageTextChars, L"%s\n%s%s", first, number, second);
    MessageBoxW(window, text, caption, MB_SYSTEMMODAL);
    return 0;
}

// Returns 1 only when it has set fit mode 2. If one of the medium or source conditions fails, the
// current mode is left alone.
int AdjustFitMode(PageContext* context, int mediaIndex) {
    if (context == nullptr || context->settings == nullptr) return 0;
    CData* data = context->settings;
    int source = data->GetSourceTableIndex();
    if (data->TestMediaRecordFlags(mediaIndex, cfgflags::media::kJobFlag400) && data->TestSourceFlagsB(source, cfgflags::source_b::kGroup4 | cfgflags::source_b::kGroup10) &&
        !data->TestSourceFlagsA(source, cfgflags::source_a::kBorderless)) {
        data->SetFitMode(2);
        return 1;
    }
    return 0;
}

// Both source flags are needed, one from each flag word. It only reads; RefreshFitControls acts on
// the answer.
int IsFitForced(CData* data) {
    if (data == nullptr) return 0;
    int source = data->GetSourceTableIndex();
    if (!(TableValue(data, &CCfgDat::GetSourceFlagsB, source) & 0x100)) return 0;
    return (TableValue(data, &CCfgDat::GetSourceFlagsA, source) & 0x20000) ? 1 : 0;
}

int RefreshFitControls(HWND window, PageContext* context, BOOL apply) {
    if (context == nullptr || context->settings == nullptr) return 1;
    CData* data = context->settings;
    if (data->TestModelFeatures(cfgflags::model_features::kPrintOption2On)) return 1;
    // Acts even when apply is FALSE: the mode is set, both controls are hidden, and the later
    // paper and source rules are not reached.
    if (IsFitForced(data)) {
        data->SetFitMode(2);
        ShowControl(window, 2248, FALSE);
        ShowControl(window, 2216, FALSE);
        return 0;
    }
    int result = 0;
    int index = 0;
    // The index belongs to the built-in table or to the user table depending on this result, so
    // the two must be used together.
    bool builtIn = data->GetOutputPaperId(&index) != 0;
    bool flagged = builtIn ? data->TestPaperRecordFlags(index, cfgflags::paper::kCallerPrintOptions) != 0 : data->TestUserPaperFlags(index, cfgflags::paper::kCallerPrintOptions) != 0;
    if (flagged) {
        // A user paper takes its print option from the last built-in record: with 50 records,
        // record 49.
        int paper = builtIn ? index : TableCount(data, &CCfgDat::GetPaperRecordCount) - 1;
        int choice = TableValue(data, &CCfgDat::GetPaperPrintOption, paper);
        bool shown = false;
        if (choice >= 0 && choice <= 3) {
            // Choices 0 and 1 give 1, choices 2 and 3 give 0; the controls are shown for 0 and 3
            // only. Choice 1 therefore returns 1 with the controls hidden.
            result = (choice == 0 || choice == 1) ? 1 : 0;
            shown = choice == 0 || choice == 3;
            if (apply) {
                data->SetFitMode(result == 1 ? 3 : 2);
                ShowControl(window, 2248, shown);
                ShowControl(window, 2216, shown);
            }
        }
        data->SetFitMode(0);
    }
    // Follows the paper rule, so a source in this group hides the controls even if the paper's
    // option has just shown them.
    if (data->TestSourceFlagsB(data->GetSourceTableIndex(), cfgflags::source_b::kGroup1))
        for (int id : {2248, 2216, 2224, 2225, 2226, 2227, 2228}) ShowControl(window, id, FALSE);
    // Placed last so that mode 2 stands whatever was set before; either entry bit is enough. The
    // result still reflects the paper's option only.
    if (data->IsBorderlessSource(data->GetDefaultSource()) == 1 || (data->GetEntryFlags(data->GetSourceTableIndex()) & (4 | 8)))
        data->SetFitMode(2);
    return result;
}

// The result says whether the medium carries the flag, not whether the words were written: that
// also needs the source options to be exactly 1.
int SyncOptionWordsOn(HWND, PageContext*, CData* data, int mediaIndex) {
    if (data == nullptr) return 0;
    int b = data->TestMediaRecordFlags(mediaIndex, 0x2000000);
    if (b && data->GetSourceOptions() == 1) {
        data->SetOptionWordB1(1);
        data->SetOptionWordB2(1);
    }
    return b != 0;
}

// The counterpart of SyncOptionWordsOn, but here every nonzero source option leads to writing, not
// just 1.
int SyncOptionWordsOff(HWND, PageContext*, CData* data, int mediaIndex) {
    if (data == nullptr) return 0;
    int b = data->TestMediaRecordFlags(mediaIndex, cfgflags::media::kClearOption472);
    if (b && data->GetSourceOptions() != 0) {
        data->SetOptionWordB1(0);
        data->SetOptionWordB2(0);
    }
    return b != 0;
}

int DisableInkOption1ForBorderless(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return 0;
    CData* data = context->settings;
    // Returns 1 without touching the check box, so 1 does not prove that it was disabled here.
    if (data->TestModelHardware(cfgflags::model_hardware::kKeepAllSourceBits)) return 1;
    if (!data->TestSourceFlagsA(data->GetSourceTableIndex(), cfgflags::source_a::kBorderless)) return 0;
    EnableWindow(GetDlgItem(window, kInkOption1Check), FALSE);
    return 1;
}
