// The watermark group of the layout page: the owner-drawn list of marks,
// and the two buttons that hand the watermark table to the outside
// watermark library, whose edited table is merged back and saved.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "LayoutPage.h"
#include "WatermarkPictures.h"
#include "base/GlobalBlock.h"
#include "base/LibraryLoad.h"
#include "base/Owners.h"
#include "modeldata/CfgDatFlags.h"
#include "modeldata/RecordFields.h"
#include "modeldata/Wat.h"
#include "preview/PreviewDrawing.h"
#include "settings/Data.h"
#include "sheets/HelpLink.h"
#include "sheets/PageFramework.h"

namespace {

namespace rec = wat_record;

constexpr int kNameChars = 32;
constexpr int kTooLargeMessage = 10;
constexpr char kEditEntry[] = "PreWatermarkDialog";
constexpr char kAddDeleteEntry[] = "PreWaterAddDeleteDlg";
constexpr WORD kColourKind = 0;
constexpr WORD kMonochromeKind = 4;

bool NoWatermarks(CData* data) { return data->TestModelFeatures(cfgflags::model_features::kNoWatermarks) != 0; }

int Count(CData* data, int (CWat::*get)(int*)) {
    int value = 0;
    return (data->*get)(&value) ? value : 0;
}

void Redraw(HWND page, PageContext* context) { DrawSettingsPreview(page, context, kLayoutIllustration); }

// Entry 0 is "no watermark", then one entry per record; entry select + 1
// is selected.
void FillList(HWND page, PageContext* context, int select) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kWatermarkList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    wchar_t none[MAX_PATH] = {};
    LoadStringW(ResourceModuleOf(context), kNoWatermarkText, none, MAX_PATH);
    LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none));
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(-1));
    const int marks = Count(data, &CWat::GetMarkCount);
    for (int i = 0; i < marks && i <= 0xFFFF; ++i) {
        wchar_t name[kNameChars + 1] = {};
        data->GetName(static_cast<WORD>(i), name, kNameChars + 1);
        at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (at >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(select + 1), 0);
}

// The optional list of the mark names: a list box or a combo box.
void FillNameList(HWND page, PageContext* context, int select) {
    HWND list = GetDlgItem(page, kWatermarkNames);
    if (list == nullptr) return;
    wchar_t type[32] = {};
    GetClassNameW(list, type, 32);
    const bool combo = lstrcmpiW(type, L"ComboBox") == 0;
    SendMessageW(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    CData* data = context->settings;
    const int marks = Count(data, &CWat::GetMarkCount);
    for (int i = 0; i < marks && i <= 0xFFFF; ++i) {
        wchar_t name[kNameChars + 1] = {};
        data->GetName(static_cast<WORD>(i), name, kNameChars + 1);
        SendMessageW(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessageW(list, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Texts of a record handed back may run past their fields: each is ended
// inside its field before anything reads it.
void EndTexts(BYTE* record) {
    WriteAt<wchar_t>(record, rec::kName + (rec::kNameChars - 1) * sizeof(wchar_t), 0);
    WriteAt<wchar_t>(record, rec::kBitmapPath + (MAX_PATH - 1) * sizeof(wchar_t), 0);
    WriteAt<wchar_t>(record, rec::kCompanionPath + (MAX_PATH - 1) * sizeof(wchar_t), 0);
}

// What the library handed back: its table (owned), taken only as far as
// its block, the most records asked for and the file's counts allow; the
// records it holds and the mark it chose (-1 none).
struct LibraryAnswer {
    LibraryAnswer() = default;
    ~LibraryAnswer() { FreeLockedBlock(table); }
    LibraryAnswer(const LibraryAnswer&) = delete;
    LibraryAnswer& operator=(const LibraryAnswer&) = delete;
    BYTE* record(int index) const { return table + static_cast<size_t>(index) * kWatRecordSize; }

    BYTE* table = nullptr;
    int count = 0;
    int chosen = -1;
};

// The mark and its word as they were before the library was called, and
// the whole record for a change that could not be written.
struct MarkBeforeLibrary {
    explicit MarkBeforeLibrary(CData* data)
        : mark(data->GetWatermarkIndex()), word(data->GetWatermarkStyleWord()), record(*data->GetWholeDevMode()) {}
    int Restore(CData* data) const {
        data->SetWatermarkIndex(mark);
        data->SetWatermarkStyle(static_cast<int>(word));
        return mark;
    }
    int RestoreAll(CData* data) const {
        data->SetWholeDevMode(&record);
        return mark;
    }

    int mark;
    DWORD word;
    DriverDevMode record;
};

// The current mark's placement goes into its record, then the library's
// entry gets the table with the page's paper; false when it gave nothing
// that can be taken (no library, no entry, no table, fewer records than
// the built-in marks).
bool CallLibrary(HWND page, PageContext* context, const char* entryName, int most, LibraryAnswer& answer) {
    CData* data = context->settings;
    const int current = data->GetWatermarkIndex();
    const DWORD word = data->GetWatermarkStyleWord();
    const int marks = Count(data, &CWat::GetMarkCount), presets = Count(data, &CWat::GetPresetCount);
    if (current >= 0 && current < marks) {
        const WORD mark = static_cast<WORD>(current);
        int rect[4] = {};
        data->GetWatermarkRect(rect);
        data->SetMarkPosition(mark, data->GetWatermarkPosition());
        data->SetMarkRect(mark, rect, sizeof rect);
        data->SetMarkSize(mark, data->GetWatermarkSize());
        data->SetMarkStyle(mark, static_cast<int>(word & 0xFFFF));
    }
    int size[2] = {};
    INT32 margins[4] = {};
    data->GetDocumentPageSize(size);
    data->GetDocumentMargins(margins);
    if (data->GetOrientation() == DMORIENT_LANDSCAPE) {
        std::swap(size[0], size[1]);
        std::rotate(margins, margins + 1, margins + 4);
    }
    const ULONGLONG sizePair = static_cast<ULONGLONG>(static_cast<DWORD>(size[1])) << 32 | static_cast<DWORD>(size[0]);
    WatermarkModuleRecord module{};
    data->FlnxGetModuleName(module.name, MAX_PATH);
    module.kind = data->GetColorModeWord() == 1 ? kColourKind : kMonochromeKind;

    wchar_t path[MAX_PATH] = {};
    if (!data->GetWatermarkLibraryPath(path, MAX_PATH)) return false;
    const ModuleOwner library(LoadLibraryByFullPath(path));
    if (!library) return false;
    auto entry = reinterpret_cast<WatermarkLibraryEntry>(GetProcAddress(library.get(), entryName));
    if (entry == nullptr) return false;
    INT32 count = marks;
    INT16 index = static_cast<INT16>(current);
    answer.table = entry(page, ResourceModuleOf(context), data->GetTable(), &count, &index,
                         static_cast<WORD>(Count(data, &CWat::GetExtraCount)), sizePair, margins, nullptr, &module,
                         context->help ? context->help->GetCallbackBlock() : nullptr);
    if (answer.table == nullptr) return false;
    // The table is the library's answer: it is taken only as far as its
    // block, the record table's room and the file's counts allow.
    HGLOBAL handle = GlobalHandle(answer.table);
    if (handle == nullptr) return false;
    const long long records = static_cast<long long>(GlobalSize(handle) / kWatRecordSize);
    answer.count = static_cast<int>(std::min<long long>({count < 0 ? 0 : count, records, most}));
    answer.chosen = index >= -1 && index < answer.count ? index : -1;
    if (answer.count < presets) return false;
    for (int i = 0; i < answer.count; ++i) EndTexts(answer.record(i));
    if (answer.chosen != -1) {
        BYTE* record = answer.record(answer.chosen);
        WriteAt<WORD>(record, rec::kAspectRatio, static_cast<WORD>(data->GetWatermarkAspectRatio(record, answer.chosen)));
    }
    return true;
}

// The index of the mark of this name, the one at guess first; -1 none.
int MarkNamed(CData* data, const wchar_t* name, int guess) {
    const int marks = Count(data, &CWat::GetMarkCount);
    auto named = [&](int i) {
        wchar_t other[kNameChars + 1] = {};
        data->GetName(static_cast<WORD>(i), other, kNameChars + 1);
        return wcscmp(other, name) == 0;
    };
    if (guess >= 0 && guess < marks && named(guess)) return guess;
    for (int i = 0; i < marks && i <= 0xFFFF; ++i)
        if (named(i)) return i;
    return -1;
}

// The changed table written at once; the chosen mark's index after the
// write, which may have moved it. When it cannot be written the user is
// told, and the table is the file's again and the settings as before.
int WriteMarks(HWND page, PageContext* context, int chosen, const MarkBeforeLibrary& before) {
    CData* data = context->settings;
    if (!SaveWatermarks(page, context)) {
        data->CWat::GoBackToFile();
        return before.RestoreAll(data);
    }
    NotifySheetChanged(page, context);
    return chosen == -1 ? -1 : data->GetWatermarkIndex();
}

// Edit one mark: the record the library chose replaces its own.
int EditOneMark(HWND page, PageContext* context) {
    CData* data = context->settings;
    const MarkBeforeLibrary before(data);
    const int marks = Count(data, &CWat::GetMarkCount);
    LibraryAnswer answer;
    if (!CallLibrary(page, context, kEditEntry, marks, answer) || answer.chosen == -1) return before.Restore(data);
    const bool changed =
        std::memcmp(answer.table, data->GetTable(), static_cast<size_t>(answer.count) * kWatRecordSize) != 0;
    data->CWat::SetRecord(static_cast<WORD>(answer.chosen), answer.record(answer.chosen), kWatRecordSize);
    data->SelectWatermark(answer.chosen);
    return changed ? WriteMarks(page, context, answer.chosen, before) : answer.chosen;
}

// Add or delete marks: the library's table becomes the watermark table.
int AddOrDeleteMarks(HWND page, PageContext* context) {
    CData* data = context->settings;
    const MarkBeforeLibrary before(data);
    const int marks = Count(data, &CWat::GetMarkCount), users = Count(data, &CWat::GetUserCount);
    const int presets = Count(data, &CWat::GetPresetCount);
    LibraryAnswer answer;
    if (!CallLibrary(page, context, kAddDeleteEntry, presets + Count(data, &CWat::GetExtraCount), answer))
        return before.Restore(data);
    bool changed;
    if (answer.count != marks) {
        data->SetUserCount(users + answer.count - marks);
        data->SetMarkCount(answer.count);
        changed = true;
    } else {
        changed = std::memcmp(answer.table, data->GetTable(), static_cast<size_t>(marks) * kWatRecordSize) != 0;
    }
    if (!changed && answer.chosen < presets) return before.Restore(data);
    data->SetTable(answer.table, static_cast<SIZE_T>(answer.count) * kWatRecordSize);
    if (answer.chosen != -1) {
        data->SelectWatermark(answer.chosen);
    } else {
        data->SetWatermarkIndex(0);
        data->SetWatermarkStyle(0);
    }
    return changed ? WriteMarks(page, context, answer.chosen, before) : answer.chosen;
}

}  // namespace

void FillWatermarkListInitial(HWND page, PageContext* context) {
    CData* data = context->settings;
    FillList(page, context, data->IsExtraOptionOn() == 1 ? data->GetWatermarkIndex() : -1);
}

void FillWatermarkList(HWND page, PageContext* context, int index) {
    CData* data = context->settings;
    FillList(page, context, index);
    if (index == -1) {
        data->SetWatermarkStyle(0);
    } else {
        data->SetWatermarkIndex(index);
        data->SetWatermarkStyle(1);
    }
}

void WatermarkListChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kWatermarkList);
    const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (at < 0) return;
    const int mark = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    if (mark == -1) {
        EnableWindow(GetDlgItem(page, kWatermarkSettings), FALSE);
        data->SetWatermarkStyle(0);
        data->SetWatermarkIndex(0);
    } else {
        data->SelectWatermark(mark);
        data->SetWatermarkStyle(1);
        EnableWindow(GetDlgItem(page, kWatermarkSettings), TRUE);
        data->UpdateWatermarkRect();
    }
    RefreshLayoutControls(page, context);
    NotifySheetChanged(page, context);
    Redraw(page, context);
}

void AddDeleteWatermarks(HWND page, PageContext* context) {
    const int result = RunWatermarkLibrary(page, context, 1);
    const int index = result == -1 || context->settings->GetWatermarkStyleWord() == 0 ? -1 : result;
    FillWatermarkList(page, context, index);
    EnableWindow(GetDlgItem(page, kWatermarkSettings), index != -1);
    Redraw(page, context);
}

void EditWatermark(HWND page, PageContext* context) {
    CData* data = context->settings;
    RunWatermarkLibrary(page, context, 0);
    const int mark = data->GetWatermarkIndex();
    FillNameList(page, context, mark);
    wchar_t path[MAX_PATH] = {};
    if (mark >= 0) data->GetMarkBitmapPath(static_cast<WORD>(mark), path, MAX_PATH);
    if (ReadWatermarkBitmap(page, path, MAX_PATH, context, mark) == kWatermarkTooLarge)
        ShowDriverMessage(page, context, MB_OK | MB_ICONEXCLAMATION, kTooLargeMessage);
    FillWatermarkList(page, context, data->GetWatermarkIndex());
    TintWatermarkDib(page, context);
    Redraw(page, context);
}

void DrawWatermarkItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
    CData* data = context->settings;
    if (NoWatermarks(data) || item->itemID == static_cast<UINT>(-1)) return;
    DrawListItemText(page, item);
    if (item->itemState & ODS_COMBOBOXEDIT) return;
    const int presets = Count(data, &CWat::GetPresetCount), marks = Count(data, &CWat::GetMarkCount);
    if (presets < 1 || marks == presets) return;
    wchar_t last[kNameChars + 1] = {}, text[MAX_PATH] = {};
    data->GetName(static_cast<WORD>(presets - 1), last, kNameChars + 1);
    const LRESULT length = SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
    if (length < 0 || length >= MAX_PATH) return;
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    if (wcscmp(text, last) == 0) DrawItemSeparator(item, TRUE);
}

bool SaveWatermarks(HWND page, PageContext* context) {
    CData* data = context->settings;
    const int current = data->GetWatermarkIndex();
    wchar_t name[kNameChars + 1] = {};
    if (current >= 0 && current <= 0xFFFF) data->GetName(static_cast<WORD>(current), name, kNameChars + 1);
    if (data->CWat::Save() != 1) {
        ShowDriverMessage(page, context, MB_OK | MB_ICONEXCLAMATION, kWatermarksNotWritten);
        return false;
    }
    // Another writer's marks may have moved the current one.
    const int now = name[0] != 0 ? MarkNamed(data, name, current) : -1;
    if (now >= 0 && now != current) data->SetWatermarkIndex(now);
    return true;
}

int RunWatermarkLibrary(HWND page, PageContext* context, int mode) {
    return mode == 0 ? EditOneMark(page, context) : AddOrDeleteMarks(page, context);
}
