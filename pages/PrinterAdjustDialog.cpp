/*
 * Runs the dialog that shows, edits and stores a printer's adjustment values. The start handler
 * cuts the controls down to what the model has, then fills them from the printer's reply or, while
 * there is none, lets a timer poll until a reply, a failure or the time bound. Each handler
 * derives the model again from the settings, so between messages just the wait's start tick in the
 * shared context and two file-level variables carry state. After a failed request the print button
 * turns the edits on. OK checks the ranges first, then writes the values one after another and
 * puts them back if one write fails.
 */
#include "PrinterAdjustDialog.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SubDialog.h"
#include "UtilityLibrary.h"
#include "base/StringHelpers.h"
#include "driverentry/PrinterState.h"
#include "driverentry/StatusLink.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

namespace {

// Pairs of control id and help topic, used for both WM_HELP and WM_CONTEXTMENU. The pair of zeros
// closes the list, so new rows belong before it.
constexpr HelpTopicRow kAdjustHelpTable[] = {
    {2350, 4864}, {2351, 4869}, {2352, 4869}, {2353, 4869}, {2354, 4869}, {2355, 4869}, {2356, 4869}, {2357, 4869},
    {2358, 4869}, {2359, 4869}, {2360, 4869}, {2361, 4869}, {2362, 4869}, {2363, 4869}, {2364, 4869}, {2365, 4869},
    {2396, 4869}, {2398, 4869}, {2376, 4869}, {2377, 4869}, {2378, 4869}, {2379, 4869}, {2380, 4869}, {2381, 4869},
    {2382, 4869}, {2383, 4869}, {2384, 4869}, {2385, 4869}, {2386, 4869}, {2387, 4869}, {2388, 4869}, {2389, 4869},
    {2397, 4869}, {2399, 4869}, {8255, 4869}, {8256, 4869}, {8257, 4869}, {8258, 4869}, {8259, 4869}, {8260, 4869},
    {8261, 4869}, {8262, 4869}, {8263, 4869}, {8264, 4869}, {8265, 4869}, {8266, 4869}, {8267, 4869}, {8268, 4869},
    {8269, 4869}, {8270, 4869}, {2366, 4880}, {2367, 4885}, {2368, 4885}, {2369, 4885}, {2390, 4912}, {2391, 4912},
    {2393, 4917}, {2394, 4928}, {2395, 4933}, {8252, 4960}, {8253, 4965}, {2392, -1},   {2370, -1},   {2371, -1},
    {2372, -1},   {0, 0}};

// The model bits the dialog reads, as the numbers they replaced.
static_assert(cfgflags::model_variant_word::kVariantInfoTwo == 0x4000 &&
              cfgflags::model_variant_word::kRenderOption100 == 0x100 &&
              cfgflags::model_render_info_kinds::kIwfInfo == 0x1 && cfgflags::model_render_info_kinds::kHtInfo == 0x2 &&
              cfgflags::model_capabilities::kSingleAdjustValue == 0x4000 &&
              cfgflags::model_capabilities::kNoAdjustReport == 0x80 && cfgflags::model_hardware::kCutterInfo == 0x10 &&
              cfgflags::model_hardware::kCutterDefault == 0x20 && dmflags::comm::kNoAdjustRequest == 4 &&
              dmflags::source_options::kTwoSidedModeA == 1 && dmflags::source_options::kTwoSidedModeB == 2);

// Both limits are exclusive: an edit takes 0 to 99, or 0 to 255 in group 2, which is just what one
// byte of the info record holds.
constexpr int kSmallLimit = 100, kGroup2Limit = 256;
// Two digits cannot pass 99, but three digits can reach 999, so the text length alone does not
// keep group 2 in range and AdjustValueOf has to check the number.
constexpr int kEditChars = 2, kGroup2EditChars = 3;
// Counts the terminating null, so a text of up to 15 characters can be read.
constexpr int kValueTextChars = 16;
// Milliseconds. SetTimer raises anything below 10 ms to 10 ms, so in practice both intervals come
// out as that minimum.
constexpr UINT kFirstPollMs = 5, kPollMs = 1;
// In milliseconds, so one minute. The timer handler compares it with a difference of two
// GetTickCount values.
constexpr DWORD kDefaultReplyBound = 60000;
DWORD g_replyBound = kDefaultReplyBound;
constexpr int kPlatenMessage = 26;

// Item 116.
constexpr size_t kValidAt = 0, kCountAt = 4, kFirstRowAt = 8, kClearedAt = 48, kClearedBytes = 16, kSecondRowAt = 72;
// Byte 0 holds the count and the values start at byte 1. With at most four edits a group, bytes 1
// to 4 are the ones the dialog shows and changes.
constexpr size_t kInfoBytes = 8;

void Hide(HWND dialog, int id) {
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, SW_HIDE);
}
// EM_LIMITTEXT restrains what the user enters, not what the program sets, so a longer stored value
// still shows in full and is caught by the range check.
void Limit(HWND dialog, int id, int chars) { SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0); }
// The number is written as signed. A stored -1 appears as "-1", which AdjustValueOf then refuses
// because of the minus sign.
void SetValue(HWND dialog, int id, int value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Looks at the first count ids and stops at the array's end as well, so a count larger than the
// array cannot read past it.
template <size_t N>
bool In(const int (&ids)[N], int id, int count) {
    for (int i = 0; i < count && i < static_cast<int>(N); ++i)
        if (ids[i] == id) return true;
    return false;
}

// The edits and separators of a row: the first count edits and the first
// count - 1 separators are the model's.
template <size_t E, size_t S>
void ShapeRow(HWND dialog, const int (&edits)[E], const int (&separators)[S], int count, int chars) {
    for (int i = 0; i < static_cast<int>(E); ++i) {
        if (i < count) Limit(dialog, edits[i], chars);
        else Hide(dialog, edits[i]);
    }
    // A row of n edits needs n - 1 separators. With a count of 3, separators 0 and 1 stay and
    // hiding starts at index 2; with a count of 0 it starts at 0 and the whole row disappears.
    for (int i = count > 0 ? count - 1 : 0; i < static_cast<int>(S); ++i) Hide(dialog, separators[i]);
}

// Touches the first count edits and the separators between them and leaves the rest as they are.
// Callers pass the full size to disable a row and the model's count to enable it.
template <size_t E, size_t S>
void EnableRow(HWND dialog, const int (&edits)[E], const int (&separators)[S], int count, bool on) {
    for (int i = 0; i < count && i < static_cast<int>(E); ++i) Enable(dialog, edits[i], on);
    for (int i = 0; i + 1 < count && i < static_cast<int>(S); ++i) Enable(dialog, separators[i], on);
}

// The limit is exclusive, so the message names limit - 1: 99 for the small edits, 255 for group 2.
// Without a resource module the strings stay empty, but the box still opens.
void ShowRangeMessage(HWND dialog, PageContext* context, int limit) {
    wchar_t format[kMessageTextChars] = {}, text[kMessageTextChars] = {}, caption[kMessageCaptionChars] = {};
    if (HMODULE module = ResourceModuleOf(context)) {
        LoadStringW(module, kAdjustRangeText, format, kMessageTextChars);
        LoadStringW(module, kAdjustRangeCaption, caption, kMessageCaptionChars);
    }
    FormatOneNumber(text, kMessageTextChars, format, limit - 1);
    MessageBoxW(dialog, text, caption, MB_ICONERROR);
}

// Fills both rows even when the model has one. The count may not exceed 8, or the first row would
// run into the bytes behind it. The fields are copied with memcpy because a byte buffer promises
// no INT32 alignment.
void DefaultRecord(BYTE* record, int n0) {
    std::memset(record, 0, kAdjustRecordBytes);
    const INT32 valid = 1, count = n0, value = kAdjustDefaultValue;
    std::memcpy(record + kValidAt, &valid, sizeof valid);
    std::memcpy(record + kCountAt, &count, sizeof count);
    for (int i = 0; i < n0; ++i) {
        std::memcpy(record + kFirstRowAt + 4 * i, &value, sizeof value);
        std::memcpy(record + kSecondRowAt + 4 * i, &value, sizeof value);
    }
}

// A stored item of any other length counts as unreadable, since the fixed offsets would not fit
// it. Callers that need usable values then build the default record.
bool ReadRecord(CData* data, BYTE* record) {
    DWORD size = kAdjustRecordBytes;
    std::memset(record, 0, kAdjustRecordBytes);
    return GetPrinterItem(data, kRegVqHeadId, record, &size) && size == kAdjustRecordBytes;
}

bool WriteRecord(CData* data, const BYTE* record) {
    return SetPrinterItem(data, kRegVqHeadId, REG_BINARY, record, kAdjustRecordBytes);
}

INT32 RecordValue(const BYTE* record, size_t at) {
    INT32 value = 0;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

// The group's 8-byte record: the printer's when it gave one, else the
// stored one (or its default).
void InfoRecord(CPrinterState* state, int (CPrinterState::*fromReply)(BYTE (&)[kInfoRecordBytes]) const,
                CData* data, int (CData::*stored)(BYTE*), BYTE (&record)[kInfoBytes]) {
    // Cleared first, so that bytes a getter leaves alone read as zero. The two member pointers let
    // the same code serve both groups, and a null state goes straight to the stored record.
    std::memset(record, 0, kInfoBytes);
    if (state && (state->*fromReply)(record)) return;
    (data->*stored)(record);
}

// Skips byte 0, the count, and shows byte 1 + i in edit i.
template <size_t N>
void ShowInfo(HWND dialog, const int (&edits)[N], int count, const BYTE (&record)[kInfoBytes]) {
    for (int i = 0; i < count && i < static_cast<int>(N); ++i) SetValue(dialog, edits[i], record[1 + i]);
}

// The value is 0 unless an item was read, and an item that is not exactly four bytes long is
// reported as a failure.
bool ReadOptionItem(CData* data, DWORD* value) {
    DWORD size = sizeof *value;
    *value = 0;
    return GetPrinterItem(data, kRegCutterInfo, value, &size) && size == sizeof *value;
}

bool WriteOptionItem(CData* data, DWORD value) {
    return SetPrinterItem(data, kRegCutterInfo, REG_DWORD, &value, sizeof value);
}

// The values are machine-wide: a user who may not write there is told, and
// the dialog stays.
int NotStored(HWND dialog, PageContext* context) {
    ShowDriverMessage(dialog, context, MB_OK | MB_ICONERROR, kAdjustValuesNotStored);
    // Zero is also what StoreAdjustValues returns for a failure, and it keeps the OK handler from
    // closing the dialog.
    return 0;
}

// ------------------------------------------------------------ what OK stores

// The values OK stores, in the order it writes them.
enum class Stored { Option, HeadRecord, Group1, Group2, Single, Platen };

// One step of the store and what is needed to undo it. Both buffers have the head record's size;
// shorter values sit at the front, four bytes for a DWORD and eight for a group.
struct StoredValue {
    Stored kind;
    int label;  // the control whose text names the value
    BYTE before[kAdjustRecordBytes];
    BYTE after[kAdjustRecordBytes];
};

// Called just before each write that OK makes, with false for a new value and true for one being
// put back. Null means nobody is watching. Defaults written while the dialog fills its controls
// are not announced.
AdjustWriteWatch g_writeWatch = nullptr;

void WatchWrite(bool puttingBack) {
    if (g_writeWatch != nullptr) g_writeWatch(puttingBack);
}

// Copies the bytes in the machine's own order, which is how the registry calls take a REG_DWORD,
// so a buffer filled by PutWord can be handed to them unchanged.
DWORD WordOf(const BYTE* bytes) {
    DWORD value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void PutWord(BYTE* bytes, DWORD value) { std::memcpy(bytes, &value, sizeof value); }

// A value as the dialog reads it; one that cannot be read as the dialog
// then takes it (zeros, or the group's default).
void ReadStored(CData* data, Stored kind, BYTE* out) {
    // What this read gives is also what a rollback writes. A value that was not there before is
    // therefore put back as its zeros or default and is not deleted.
    std::memset(out, 0, kAdjustRecordBytes);
    DWORD word = 0;
    switch (kind) {
        case Stored::Option:
            ReadOptionItem(data, &word);
            PutWord(out, word);
            break;
        case Stored::HeadRecord: ReadRecord(data, out); break;
        case Stored::Group1: data->GetIwfInfo(out); break;
        case Stored::Group2: data->GetHtInfo(out); break;
        case Stored::Single: PutWord(out, data->GetRegistryFlagIfCapable()); break;
        case Stored::Platen:
            data->GetPlatenInfo(&word);
            PutWord(out, word);
            break;
    }
}

// Brings three ways of reporting success down to one bool: the item writers return true, three
// setters return 1, and SetPlatenInfo returns ERROR_SUCCESS, which is 0 and would read as failure
// in a plain truth test.
bool WriteStored(CData* data, Stored kind, const BYTE* value) {
    switch (kind) {
        case Stored::Option: return WriteOptionItem(data, WordOf(value));
        case Stored::HeadRecord: return WriteRecord(data, value);
        case Stored::Group1: return data->SetIwfInfo(value) == 1;
        case Stored::Group2: return data->SetHtInfo(value) == 1;
        case Stored::Single: return data->SetRegistryFlagIfCapable(WordOf(value)) == 1;
        case Stored::Platen: return data->SetPlatenInfo(WordOf(value)) == ERROR_SUCCESS;
    }
    return false;
}

// Where a value is kept: a printer item or a value of the registry store
// by its id, written to both registry views.
struct ValueStore {
    // True goes through RegReadValue and RegWriteValue, false through the port value calls, which
    // take no type.
    bool item;
    RegValueId id;
    DWORD type;
    // The exact length a read must return. Zero marks a kind without a store, for which
    // PutBackWhereTaken has nothing to do.
    DWORD size;
};

// Each row has to name the place that WriteStored fills for the same kind. If the two drift apart,
// a failed write would be looked for under the wrong id and not be put back.
ValueStore StoreOf(Stored kind) {
    switch (kind) {
        case Stored::Option: return {true, kRegCutterInfo, REG_DWORD, sizeof(DWORD)};
        case Stored::HeadRecord: return {true, kRegVqHeadId, REG_BINARY, kAdjustRecordBytes};
        case Stored::Group1: return {false, kRegIwfInfo, REG_BINARY, kInfoBytes};
        case Stored::Group2: return {false, kRegHtInfo, REG_BINARY, kInfoBytes};
        case Stored::Single: return {false, kRegRtInfo, REG_DWORD, sizeof(DWORD)};
        case Stored::Platen: return {false, kRegPlatenInf, REG_DWORD, sizeof(DWORD)};
    }
    return {false, kRegPlatenInf, REG_DWORD, 0};
}

// Reads a single registry view, unlike ReadStored, because after a failed write the two views may
// differ. A value of another length counts as not read.
bool ReadInView(CData* data, const ValueStore& store, BYTE* out, int view) {
    DWORD size = store.size;
    const int result = store.item ? data->RegReadValue(nullptr, nullptr, store.id, out, &size, view)
                                  : data->RegReadPortValue(store.id, out, &size, view);
    return result == ERROR_SUCCESS && size == store.size;
}

bool WriteInView(CData* data, const ValueStore& store, const BYTE* value, int view) {
    const int result = store.item ? data->RegWriteValue(nullptr, nullptr, store.id, store.type, value, store.size, view)
                                  : data->RegWritePortValue(store.id, value, store.size, view);
    return result == ERROR_SUCCESS;
}

// A write that failed may still have been taken by one of the two views:
// that view gets the value before back. False when a view keeps the new
// value.
bool PutBackWhereTaken(CData* data, const StoredValue& value) {
    const ValueStore store = StoreOf(value.kind);
    // When the old and the new value are equal it does not matter which view took the write, as
    // there is nothing to restore.
    if (store.size == 0 || std::memcmp(value.before, value.after, store.size) == 0) return true;
    bool back = true;
    for (int view : {kView64, kView32}) {
        BYTE seen[kAdjustRecordBytes] = {};
        // A view that cannot be read, or that holds something other than the new value, is taken
        // as not reached by the write and is left alone.
        if (!ReadInView(data, store, seen, view) || std::memcmp(seen, value.after, store.size) != 0) continue;
        WatchWrite(true);
        // A failure is remembered but does not end the loop, so the other view still gets its old
        // value back.
        if (!WriteInView(data, store, value.before, view)) back = false;
    }
    return back;
}

// What OK stores as the dialog holds it, in the order of the writes; false,
// after the range message, for a value outside its range.
bool ReadWantedValues(HWND dialog, PageContext* context, const AdjustModel& model, std::vector<StoredValue>& values) {
    CData* data = context->settings;
    // Returns a pointer into the vector's last element. The next add may move the elements, so
    // each caller finishes with its pointer before adding another value.
    auto add = [&](Stored kind, int label) {
        values.push_back(StoredValue{kind, label, {}, {}});
        return values.back().after;
    };
    // Turns AdjustValueOf's -1 into the range message and false. The callers return at once, so
    // the user sees one message for the first bad edit.
    auto edit = [&](int id, int limit, int* value) {
        *value = AdjustValueOf(dialog, id, limit);
        if (*value >= 0) return true;
        ShowRangeMessage(dialog, context, limit);
        return false;
    };
    // The option does not depend on noReport, and neither do the platen bits below: models without
    // a report still store them.
    if (model.optionLive) PutWord(add(Stored::Option, kAdjustOptionCheck), Checked(dialog, kAdjustOptionCheck) ? 1 : 0);
    if (!model.noReport) {
        if (model.n0 > 0) {
            BYTE* record = add(Stored::HeadRecord, kAdjustGroupLabel2);
            // Starts from the stored record so that bytes the dialog does not own survive. With a
            // count of 3, the first row's bytes 8 to 19 are replaced and 20 to 39 keep what was
            // stored.
            ReadRecord(data, record);
            const INT32 valid = 1, count = model.n0;
            std::memcpy(record + kValidAt, &valid, sizeof valid);
            std::memcpy(record + kCountAt, &count, sizeof count);
            std::memset(record + kClearedAt, 0, kClearedBytes);
            for (int row = 0; row < (model.secondRow ? 2 : 1); ++row) {
                for (int i = 0; i < model.n0; ++i) {
                    int value = 0;
                    if (!edit(row == 0 ? kAdjustFirstRow[i] : kAdjustSecondRow[i], kSmallLimit, &value)) return false;
                    const INT32 stored = value;
                    // Value i lies four bytes per step from its row's start: index 2 goes to byte
                    // 16 in the first row and to byte 80 in the second.
                    std::memcpy(record + (row == 0 ? kFirstRowAt : kSecondRowAt) + 4 * i, &stored, sizeof stored);
                }
            }
        }
        // What differs between the two groups, so that one loop can handle both. The fill is the
        // value ResetAdjustToStored also shows when no record is stored.
        struct Group {
            Stored kind;
            int label;
            int count;
            const int* edits;
            int limit;
            int (CData::*get)(BYTE*);
            BYTE fill;
        };
        const Group groups[] = {
            {Stored::Group1, kAdjustGroup1Label, model.n1, kAdjustGroup1, kSmallLimit, &CData::GetIwfInfo, kAdjustDefaultValue},
            {Stored::Group2, kAdjustGroup2Label, model.n2, kAdjustGroup2, kGroup2Limit, &CData::GetHtInfo, 0}};
        for (const Group& group : groups) {
            if (group.count == 0) continue;
            BYTE* info = add(group.kind, group.label);
            // A getter result of 0 means there is no stored record to build on. For a count of 3
            // the new record becomes 3, the three typed values, then four bytes of the fill. With
            // a stored record, byte 0 and the bytes past the count are kept.
            if ((data->*group.get)(info) == 0) {
                std::memset(info, group.fill, kInfoBytes);
                info[0] = static_cast<BYTE>(group.count);
            }
            for (int i = 0; i < group.count; ++i) {
                int value = 0;
                if (!edit(group.edits[i], group.limit, &value)) return false;
                // The cast loses nothing, because both limits keep the value at 255 or below.
                info[1 + i] = static_cast<BYTE>(value);
            }
        }
        if (model.single) {
            int value = 0;
            if (!edit(kAdjustSingleEdit, kSmallLimit, &value)) return false;
            PutWord(add(Stored::Single, kAdjustSingleLabel), static_cast<DWORD>(value));
        }
    }
    if (model.platenFirst || model.platenSecond) {
        DWORD platen = 0;
        // Bit 1 stands for the first box and bit 2 for the second, the same bits
        // PrinterSettingsInit tests. Both checked give 3; a box the model lacks contributes 0.
        if (model.platenFirst && Checked(dialog, kAdjustPlatenFirst)) platen += 1;
        if (model.platenSecond && Checked(dialog, kAdjustPlatenSecond)) platen += 2;
        PutWord(add(Stored::Platen, kAdjustPlatenFirst), platen);
    }
    return true;
}

// The values a failed store could not put back, named by their labels.
void ShowValuesKept(HWND dialog, PageContext* context, const std::vector<int>& labels) {
    wchar_t text[kMessageTextChars] = {}, caption[kMessageCaptionChars] = {};
    ComposeDriverMessage(context, kAdjustValuesNotStored, text, caption);
    std::wstring message = text;
    message += L"\n";
    for (int label : labels) {
        wchar_t name[kMessageCaptionChars] = {};
        GetDlgItemTextW(dialog, label, name, kMessageCaptionChars);
        std::wstring shown;
        // Dialog labels carry an ampersand for the access key and often a closing colon. A label
        // such as "&Row A: " is listed as "Row A".
        for (const wchar_t* c = name; *c != 0; ++c)
            if (*c != L'&') shown += *c;
        while (!shown.empty() && (shown.back() == L':' || shown.back() == L' ')) shown.pop_back();
        message += L"\n" + shown;
    }
    MessageBoxW(dialog, message.c_str(), caption, MB_OK | MB_ICONERROR);
}

// The common way out for OK and Cancel. The timer stops first, so that no poll is left running for
// a dialog that is closing. The result is 1 after a store and 0 after Cancel.
void EndAdjust(HWND dialog, INT_PTR result) {
    KillTimer(dialog, kAdjustTimer);
    RemoveDialogTips(kTipPrinterAdjustDialog);
    EndDialog(dialog, result);
}

}  // namespace

// The one place where the settings become counts and switches. The upper bounds match the 8 and 4
// edits the dialog has in a row, which the indexing elsewhere relies on. Null settings give a
// default model.
AdjustModel ReadAdjustModel(CData* data) {
    AdjustModel model;
    if (data == nullptr) return model;
    model.n0 = Clamp(data->GetVariantWordLowByte(), 0, 8);
    model.secondRow = data->TestModelVariantWord(cfgflags::model_variant_word::kVariantInfoTwo) != 0;
    model.checkAtOk = data->TestModelVariantWord(cfgflags::model_variant_word::kRenderOption100) != 0;
    int count = 0;
    // A model with this kind of information gets at least one edit, even if its count cannot be
    // read: 0 becomes 1 and 6 becomes 4. A count of 0 in n1 or n2 therefore means the group is
    // absent.
    if (data->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kIwfInfo)) model.n1 = Clamp(data->GetModelIwfCount(&count) ? count : 0, 1, 4);
    count = 0;
    if (data->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kHtInfo)) model.n2 = Clamp(data->GetModelHtCount(&count) ? count : 0, 1, 4);
    model.single = data->TestModelCapabilities(cfgflags::model_capabilities::kSingleAdjustValue) != 0;
    model.noReport = data->TestModelCapabilities(cfgflags::model_capabilities::kNoAdjustReport) != 0;
    // optionLive decides whether the option is loaded and stored; optionReacts, below, decides
    // whether the check box and its two buttons are shown and answer clicks. The option can thus
    // be visible without being stored.
    model.optionLive = data->TestModelHardware(cfgflags::model_hardware::kCutterInfo) && !data->TestModelHardware(cfgflags::model_hardware::kCutterDefault);
    model.optionReacts = data->TestModelHardware(cfgflags::model_hardware::kCutterInfo | cfgflags::model_hardware::kCutterDefault) != 0;
    model.platenFirst = data->HasPlaten() != 0;
    model.platenSecond = data->HasToolKind5() != 0;
    return model;
}

// Returns the previous bound so that a caller can restore it. It applies from the next timer tick
// on, also to a wait already running.
DWORD SetAdjustReplyBound(DWORD milliseconds) {
    const DWORD old = g_replyBound;
    g_replyBound = milliseconds;
    return old;
}

AdjustWriteWatch SetAdjustWriteWatch(AdjustWriteWatch watch) {
    const AdjustWriteWatch old = g_writeWatch;
    g_writeWatch = watch;
    return old;
}

// Returns the number or -1 for a missing control, an empty or overlong text, any character that is
// not a digit, and a value at or above the limit. With a limit of 100, "07" gives 7, while "100"
// runs through 1 and 10 and is refused at 100.
int AdjustValueOf(HWND dialog, int editId, int limit) {
    wchar_t text[kValueTextChars] = {};
    HWND edit = GetDlgItem(dialog, editId);
    // The length is tested first because GetWindowTextW cuts a long text silently: fifteen zeros
    // followed by a 7 would otherwise be read as 0.
    if (edit == nullptr || GetWindowTextLengthW(edit) >= kValueTextChars) return -1;
    GetWindowTextW(edit, text, kValueTextChars);
    if (text[0] == 0) return -1;
    int value = 0;
    for (const wchar_t* c = text; *c; ++c) {
        if (*c < L'0' || *c > L'9') return -1;
        value = value * 10 + (*c - L'0');
        // Testing after each digit also rules out overflow, since the value never grows past the
        // limit before the next multiplication.
        if (value >= limit) return -1;
    }
    return value;
}

// ------------------------------------------------------------ states

void ShowAdjustWaiting(HWND dialog, PageContext* context) {
    if (HMODULE module = ResourceModuleOf(context)) {
        wchar_t text[kMessageCaptionChars] = {};
        LoadStringW(module, kAdjustWaitingText, text, kMessageCaptionChars);
        SetDlgItemTextW(dialog, kAdjustStateText, text);
    }
    // Full row sizes instead of the model's counts, so the state does not depend on the model.
    EnableRow(dialog, kAdjustFirstRow, kAdjustFirstSeparators, 8, false);
    EnableRow(dialog, kAdjustSecondRow, kAdjustSecondSeparators, 8, false);
    EnableRow(dialog, kAdjustGroup1, kAdjustGroup1Separators, 4, false);
    EnableRow(dialog, kAdjustGroup2, kAdjustGroup2Separators, 4, false);
    for (int id : {kAdjustGroupLabel, kAdjustGroupLabel2, kAdjustSecondRowLabel, kAdjustGroup1Label, kAdjustGroup2Label,
                   kAdjustSingleLabel, kAdjustSingleEdit, kAdjustPrintSheet, kAdjustOk})
        Enable(dialog, id, false);
    // Cancel stays usable, so the user can leave without waiting for the printer.
    Enable(dialog, kAdjustCancel, true);
}

void ShowAdjustReady(HWND dialog, PageContext* context, int failed) {
    const AdjustModel model = ReadAdjustModel(context->settings);
    if (!model.noReport) {
        // Values the printer reported are its own; after a failed request
        // they are typed from the setting sheet, which comes first.
        EnableRow(dialog, kAdjustFirstRow, kAdjustFirstSeparators, 8, false);
        EnableRow(dialog, kAdjustSecondRow, kAdjustSecondSeparators, 8, false);
        EnableRow(dialog, kAdjustGroup1, kAdjustGroup1Separators, 4, false);
        EnableRow(dialog, kAdjustGroup2, kAdjustGroup2Separators, 4, false);
        for (int id : {kAdjustGroupLabel, kAdjustGroupLabel2, kAdjustSecondRowLabel, kAdjustGroup1Label,
                       kAdjustGroup2Label, kAdjustSingleLabel, kAdjustSingleEdit})
            Enable(dialog, id, false);
        // After a failure this button is the way to the edits: its click sends the settings sheet
        // and then calls EnableAdjustEdits. After a good reply it stays disabled and the values
        // are just shown.
        Enable(dialog, kAdjustPrintSheet, failed == 1);
    }
    Enable(dialog, kAdjustOk, true);
    Enable(dialog, kAdjustCancel, true);
    if (!model.noReport) {
        wchar_t text[kMessageCaptionChars] = {};
        if (HMODULE module = ResourceModuleOf(context))
            LoadStringW(module, failed == 1 ? kAdjustFailedText : kAdjustReadText, text, kMessageCaptionChars);
        // Set even when no string could be loaded, so the waiting text does not stay behind.
        SetDlgItemTextW(dialog, kAdjustStateText, text);
    }
}

void EnableAdjustEdits(HWND dialog, PageContext* context) {
    const AdjustModel model = ReadAdjustModel(context->settings);
    // Uses the model's counts, so edits that PrinterSettingsInit hid stay disabled too.
    EnableRow(dialog, kAdjustFirstRow, kAdjustFirstSeparators, model.n0, true);
    Enable(dialog, kAdjustGroupLabel, true);
    Enable(dialog, kAdjustGroupLabel2, true);
    if (model.secondRow) {
        EnableRow(dialog, kAdjustSecondRow, kAdjustSecondSeparators, model.n0, true);
        Enable(dialog, kAdjustSecondRowLabel, true);
    }
    EnableRow(dialog, kAdjustGroup1, kAdjustGroup1Separators, model.n1, true);
    EnableRow(dialog, kAdjustGroup2, kAdjustGroup2Separators, model.n2, true);
    Enable(dialog, kAdjustGroup1Label, model.n1 > 0);
    Enable(dialog, kAdjustGroup2Label, model.n2 > 0);
    Enable(dialog, kAdjustSingleLabel, model.single);
    Enable(dialog, kAdjustSingleEdit, model.single);
}

// ------------------------------------------------------------ values

void ResetAdjustToStored(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    const AdjustModel model = ReadAdjustModel(data);
    BYTE record[kAdjustRecordBytes];
    // A record whose count and valid fields are both zero is treated as never filled in. Like an
    // unreadable one it is replaced by the default, which is also written back.
    if (!ReadRecord(data, record) || (RecordValue(record, kCountAt) == 0 && RecordValue(record, kValidAt) == 0)) {
        DefaultRecord(record, model.n0);
        WriteRecord(data, record);
    }
    for (int i = 0; i < model.n0; ++i) {
        SetValue(dialog, kAdjustFirstRow[i], RecordValue(record, kFirstRowAt + 4 * i));
        if (model.secondRow) SetValue(dialog, kAdjustSecondRow[i], RecordValue(record, kSecondRowAt + 4 * i));
    }
    BYTE info[kInfoBytes];
    // Fills from byte 1 because ShowInfo does not look at the count in byte 0.
    if (data->GetIwfInfo(info) == 0) std::memset(info + 1, kAdjustDefaultValue, kInfoBytes - 1);
    ShowInfo(dialog, kAdjustGroup1, model.n1, info);
    if (data->GetHtInfo(info) == 0) std::memset(info + 1, 0, kInfoBytes - 1);
    ShowInfo(dialog, kAdjustGroup2, model.n2, info);
    if (model.single) SetValue(dialog, kAdjustSingleEdit, static_cast<int>(data->GetRegistryFlagIfCapable()));
}

void FillAdjustFromReply(HWND dialog, PageContext* context, CPrinterState* state, bool resetOnMismatch) {
    CData* data = context->settings;
    const AdjustModel model = ReadAdjustModel(data);
    // The state is used without a test here, so callers must pass one that is not null and already
    // holds the reply.
    const std::vector<BYTE>& values = state->fields().colorWeights;
    const size_t rows = model.secondRow ? 2 : 1;
    // The printer's values: N0 a row, the second row after the first.
    if (values.size() == static_cast<size_t>(model.n0) * rows) {
        // The list is used only when its length fits the model exactly. With four values a row and
        // two rows it must have 8 entries: 0 to 3 go to the first row, 4 to 7 to the second.
        for (int i = 0; i < model.n0; ++i) {
            SetValue(dialog, kAdjustFirstRow[i], values[static_cast<size_t>(i)]);
            if (model.secondRow) SetValue(dialog, kAdjustSecondRow[i], values[static_cast<size_t>(model.n0 + i)]);
        }
    } else if (resetOnMismatch) {
        // This also sets the groups and the single value, but the lines below then replace them
        // with the printer's where the reply has them.
        ResetAdjustToStored(dialog, context);
    }
    BYTE info[kInfoBytes];
    InfoRecord(state, &CPrinterState::GetIwfInfo, data, &CData::GetIwfInfo, info);
    ShowInfo(dialog, kAdjustGroup1, model.n1, info);
    InfoRecord(state, &CPrinterState::GetHtInfo, data, &CData::GetHtInfo, info);
    ShowInfo(dialog, kAdjustGroup2, model.n2, info);
    if (model.single) {
        const auto& single = state->fields().byte29;
        SetValue(dialog, kAdjustSingleEdit,
                 single.present ? single.value : static_cast<int>(data->GetRegistryFlagIfCapable()));
    }
}

// Takes the option from one of two places. With a fresh reply, and if requests are allowed, the
// check box mirrors the printer, is stored and is locked; otherwise it shows the stored item.
// Either way the two cutter buttons follow the box. Callers check optionLive first.
void RefreshOption2393(HWND dialog, PageContext* context, CPrinterState* state, int fresh) {
    CData* data = context->settings;
    if (fresh && !data->TestCommWord(dmflags::comm::kNoAdjustRequest) && context->shared->statusToolFlag == 0) {
        // A null state or a reply without this field counts as off.
        const auto& option = state ? state->fields().byte28 : ReplyField<BYTE>{};
        const bool on = option.present && option.value == 1;
        Check(dialog, kAdjustOptionCheck, on);
        Enable(dialog, kAdjustCutterAlign, on);
        Enable(dialog, kAdjustCutterClean, on);
        // Storing the printer's answer keeps the registry in step with the locked box, which OK
        // reads again later.
        WriteOptionItem(data, on ? 1 : 0);
        Enable(dialog, kAdjustOptionCheck, false);
        return;
    }
    DWORD value = 0;
    const bool read = ReadOptionItem(data, &value);
    // An item that cannot be read is created as 0, so the next read finds one.
    if (!read) WriteOptionItem(data, 0);
    const bool on = read && value == 1;
    Check(dialog, kAdjustOptionCheck, on);
    Enable(dialog, kAdjustCutterAlign, on);
    Enable(dialog, kAdjustCutterClean, on);
}

int StoreAdjustValues(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    const AdjustModel model = ReadAdjustModel(data);
    std::vector<StoredValue> values;
    // Nothing has been written up to here, so a value out of range leaves the stored ones
    // untouched. The message has already been shown.
    if (!ReadWantedValues(dialog, context, model, values)) return 0;
    // The option's record words go with item 115 and back with it.
    const bool optionOff = model.optionLive && !Checked(dialog, kAdjustOptionCheck);
    // Read before the writes, because turning the option off sets the option words to 0 and a
    // rollback needs the earlier state.
    const bool words[2] = {data->TestSourceOptions(dmflags::source_options::kTwoSidedModeA) != 0, data->TestSourceOptions(dmflags::source_options::kTwoSidedModeB) != 0};
    // The old values are all read before the first write, so a rollback does not depend on reading
    // after something has failed.
    for (StoredValue& value : values) ReadStored(data, value.kind, value.before);
    size_t written = 0;
    // Afterwards written is the index of the write that failed, or the size of the list when all
    // went through.
    for (; written < values.size(); ++written) {
        WatchWrite(false);
        if (!WriteStored(data, values[written].kind, values[written].after)) break;
        if (values[written].kind == Stored::Option && optionOff) {
            data->SetOptionWordB1(0);
            data->SetOptionWordB2(0);
        }
    }
    if (written == values.size()) return 1;
    // The write that failed and what was written before it go back, the
    // last first; what does not go back is named.
    std::vector<int> kept;
    // The failed write may have reached one registry view, so it is undone view by view. The
    // values before it were written completely and go back through WriteStored.
    if (!PutBackWhereTaken(data, values[written])) kept.push_back(values[written].label);
    // The test comes before the decrement: if index 2 failed, the body runs for 1 and then 0, and
    // not at all if the first write failed.
    while (written-- > 0) {
        const StoredValue& value = values[written];
        WatchWrite(true);
        const bool back = WriteStored(data, value.kind, value.before);
        // Inserted at the front because the loop runs backwards. If 3 failed and 1 cannot be
        // restored either, the list reads 1, 3, the order of the writes.
        if (!back) kept.insert(kept.begin(), value.label);
        // The option words go back only with item 115, so that the record
        // and the registry agree.
        if (back && value.kind == Stored::Option && optionOff) {
            data->ChangeSourceOptions(1, words[0] ? 1 : 0);
            data->ChangeSourceOptions(2, words[1] ? 1 : 0);
        }
    }
    // An empty list means everything is back as it was, so the general message is enough.
    if (kept.empty()) return NotStored(dialog, context);
    ShowValuesKept(dialog, context, kept);
    return 0;
}

// ------------------------------------------------------------ start, timer, commands

void PrinterSettingsInit(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    const AdjustModel model = ReadAdjustModel(data);
    std::unique_ptr<CPrinterState> state(NewPrinterState(data));
    data->EnsurePrinterKey(4);

    BYTE record[kAdjustRecordBytes];
    // The default is written right away, so later reads find a complete record. Models without
    // head values get none.
    if (model.n0 > 0 && !ReadRecord(data, record)) {
        DefaultRecord(record, model.n0);
        WriteRecord(data, record);
    }
    ShapeRow(dialog, kAdjustFirstRow, kAdjustFirstSeparators, model.n0, kEditChars);
    // A count of 0 hides the whole second row when the model has just one.
    ShapeRow(dialog, kAdjustSecondRow, kAdjustSecondSeparators, model.secondRow ? model.n0 : 0, kEditChars);
    ShapeRow(dialog, kAdjustGroup1, kAdjustGroup1Separators, model.n1, kEditChars);
    ShapeRow(dialog, kAdjustGroup2, kAdjustGroup2Separators, model.n2, kGroup2EditChars);
    if (model.n0 == 0) {
        Hide(dialog, kAdjustGroupLabel);
        Hide(dialog, kAdjustGroupLabel2);
    }
    if (!model.secondRow || model.n0 == 0) Hide(dialog, kAdjustSecondRowLabel);
    if (model.n1 == 0) Hide(dialog, kAdjustGroup1Label);
    if (model.n2 == 0) Hide(dialog, kAdjustGroup2Label);
    if (model.single) {
        Limit(dialog, kAdjustSingleEdit, kEditChars);
    } else {
        Hide(dialog, kAdjustSingleLabel);
        Hide(dialog, kAdjustSingleEdit);
    }
    if (!model.optionReacts)
        for (int id : {kAdjustOptionCheck, kAdjustCutterAlign, kAdjustCutterClean}) Hide(dialog, id);

    // As the timer handler reads these flags, 2 is a reply that is there, 1 a failed request, and
    // 0 or -1 still open. Starting at -1 means no request was looked at, so the option below is
    // not treated as fresh.
    int flag = -1;
    if (!data->TestCommWord(dmflags::comm::kNoAdjustRequest) && state) {
        flag = state->GetRequestFlag();
        // A failed request is not started again here; the timer then finds the failure and offers
        // the stored values.
        if (flag != 1) state->StartStatusProgram();
    }
    if (model.optionLive) RefreshOption2393(dialog, context, state.get(), flag == 2);

    DWORD platen = 0;
    // A platen value of 3 checks both boxes, 1 the first and 2 the second.
    data->GetPlatenInfo(&platen);
    if (model.platenFirst) Check(dialog, kAdjustPlatenFirst, (platen & 1) != 0);
    else Hide(dialog, kAdjustPlatenFirst);
    if (model.platenSecond) Check(dialog, kAdjustPlatenSecond, (platen & 2) != 0);
    else Hide(dialog, kAdjustPlatenSecond);
    DialogHelpTips(dialog, kTipPrinterAdjustDialog);

    if (state == nullptr || state->RequestStatus() != 0) {
        // Recorded before the timer starts, as each tick measures from it. The difference is
        // unsigned, so a wrap of the tick count does no harm: from 0xFFFFFFF0 to 0x10 is 32 ms.
        context->shared->adjustWaitStart = GetTickCount();
        SetTimer(dialog, kAdjustTimer, kFirstPollMs, nullptr);
        if (!model.noReport) ShowAdjustWaiting(dialog, context);
        // From here the timer handler finishes the start: it fills the values, calls
        // ShowAdjustReady and refreshes the option.
        return;
    }
    if (!model.noReport) FillAdjustFromReply(dialog, context, state.get(), false);
    ShowAdjustReady(dialog, context, 0);
    // The reply may have come after the option was first shown (the status
    // program answers while the dialog starts): the option follows it too.
    if (model.optionLive) RefreshOption2393(dialog, context, state.get(), 1);
}

void PrinterSettingsTimer(HWND dialog, PageContext* context) {
    // Makes each tick a one-shot. The timer is set again below only while the request is open, so
    // ticks do not overlap and none follow the final state.
    KillTimer(dialog, kAdjustTimer);
    CData* data = context->settings;
    const AdjustModel model = ReadAdjustModel(data);
    // A new state object for each tick; what lasts from tick to tick is the start time in the
    // shared context. If none can be made, the request counts as failed.
    std::unique_ptr<CPrinterState> state(NewPrinterState(data));
    int flag = state ? state->GetRequestFlag() : 1;
    // A status program that never answers is given up on, as a failed
    // request is.
    if ((flag == 0 || flag == -1) && GetTickCount() - context->shared->adjustWaitStart >= g_replyBound) flag = 1;
    if (flag == 2) {
        // The reply must be loaded before FillAdjustFromReply and the option refresh read its
        // fields.
        state->LoadStoredReply();
        if (!model.noReport) FillAdjustFromReply(dialog, context, state.get(), true);
        ShowAdjustReady(dialog, context, 0);
        if (model.optionLive) RefreshOption2393(dialog, context, state.get(), 1);
    } else if (flag == 1) {
        // Without a reply the stored values are shown, and the 0 passed to RefreshOption2393 makes
        // the option come from its stored item as well.
        if (!model.noReport) ResetAdjustToStored(dialog, context);
        ShowAdjustReady(dialog, context, 1);
        if (model.optionLive) RefreshOption2393(dialog, context, state.get(), 0);
    } else {
        SetTimer(dialog, kAdjustTimer, kPollMs, nullptr);
    }
}

void PrinterSettingsCommand(HWND dialog, PageContext* context, int controlId, int code) {
    CData* data = context->settings;
    const AdjustModel model = ReadAdjustModel(data);
    // The edits limited to 99. Group 2 is tested apart because its limit is 255.
    const bool small = In(kAdjustFirstRow, controlId, 8) || In(kAdjustSecondRow, controlId, 8) ||
                       In(kAdjustGroup1, controlId, 4) || controlId == kAdjustSingleEdit;
    if (small || In(kAdjustGroup2, controlId, 4)) {
        const int limit = small ? kSmallLimit : kGroup2Limit;
        // Tells the user early, on leaving the edit, but changes nothing. OK tests the values
        // again, so a bad one cannot get stored this way.
        if (code == EN_KILLFOCUS && AdjustValueOf(dialog, controlId, limit) < 0) ShowRangeMessage(dialog, context, limit);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (controlId) {
        case kAdjustPrintSheet:
            SendPrinterSettings(context);
            EnableAdjustEdits(dialog, context);
            break;
        case kAdjustOk: {
            if (!model.noReport) {
                struct Rule {
                    bool present;
                    int id;
                    int limit;
                };
                // A first pass that writes nothing and stops at the first bad edit. The head rows
                // join it only for models with checkAtOk, but ReadWantedValues tests them in any
                // case before the store.
                std::vector<Rule> checks;
                for (int i = 0; i < model.n0 && model.checkAtOk; ++i) {
                    checks.push_back({true, kAdjustFirstRow[i], kSmallLimit});
                    if (model.secondRow) checks.push_back({true, kAdjustSecondRow[i], kSmallLimit});
                }
                for (int i = 0; i < model.n1; ++i) checks.push_back({true, kAdjustGroup1[i], kSmallLimit});
                // Listed for all models and skipped by its present flag where the model has no
                // single value.
                checks.push_back({model.single, kAdjustSingleEdit, kSmallLimit});
                for (int i = 0; i < model.n2; ++i) checks.push_back({true, kAdjustGroup2[i], kGroup2Limit});
                for (const auto& check : checks) {
                    if (!check.present || AdjustValueOf(dialog, check.id, check.limit) >= 0) continue;
                    ShowRangeMessage(dialog, context, check.limit);
                    return;
                }
            }
            // The store has already told the user what went wrong, and the dialog stays open with
            // the typed values.
            if (StoreAdjustValues(dialog, context) == 0) return;
            EndAdjust(dialog, 1);
            break;
        }
        case kAdjustCancel:
        // IDCANCEL is what the dialog manager sends for Esc and for the close box.
        case IDCANCEL: EndAdjust(dialog, 0); break;
        case kAdjustHelp: ShowPageHelp(dialog, context, kAdjustTopic); break;
        case kAdjustOptionCheck:
            // The buttons follow the box at once, while the option itself is stored on OK.
            if (model.optionReacts) {
                const bool on = Checked(dialog, kAdjustOptionCheck);
                Enable(dialog, kAdjustCutterAlign, on);
                Enable(dialog, kAdjustCutterClean, on);
            }
            break;
        case kAdjustCutterAlign:
        case kAdjustCutterClean:
            if (model.optionReacts) RunUtilityForControl(data, controlId);
            break;
        case kAdjustPlatenSecond:
            if (Checked(dialog, kAdjustPlatenSecond)) ShowDriverMessage(dialog, context, MB_ICONINFORMATION, kPlatenMessage);
            break;
        default: break;
    }
}

INT_PTR CALLBACK PrinterSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Without a context the dialog opens but is not set up, and the test below turns away its
        // later messages.
        if (PageContext* context = KeepSubDialogContext(dialog, lParam)) PrinterSettingsInit(dialog, context);
        return TRUE;
    }
    PageContext* context = SubDialogContext(dialog);
    // Some messages, WM_SETFONT among them, arrive before WM_INITDIALOG has kept a context. FALSE
    // leaves them to the default handling.
    if (context == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: PrinterSettingsCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_TIMER:
            if (wParam == kAdjustTimer) PrinterSettingsTimer(dialog, context);
            return TRUE;
        case WM_NOTIFY:
            AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipPrinterAdjustDialog);
            return TRUE;
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            // WM_HELP names the control that asked, while the context menu case below passes the
            // dialog itself.
            ShowPageContextHelp(dialog, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kAdjustHelpTable);
            return TRUE;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(dialog, dialog, HELP_CONTEXTMENU, kAdjustHelpTable); return TRUE;
        default: return FALSE;
    }
}
