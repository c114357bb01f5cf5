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
    // The item data, not the position, tells what an entry stands for: -1 here, the record number
    // below. WatermarkListChanged reads it back.
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(-1));
    const int marks = Count(data, &CWat::GetMarkCount);
    // GetName takes the number as a WORD, so the loop ends where the cast would wrap to 0.
    for (int i = 0; i < marks && i <= 0xFFFF; ++i) {
        wchar_t name[kNameChars + 1] = {};
        data->GetName(static_cast<WORD>(i), name, kNameChars + 1);
        at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (at >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    // A select of -1 picks entry 0 and a select of 2 picks entry 3. CB_SETCURSEL sends no
    // CBN_SELCHANGE, so filling the list does not look like a user's choice.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(select + 1), 0);
}

// The optional list of the mark names: a list box or a combo box.
void FillNameList(HWND page, PageContext* context, int select) {
    HWND list = GetDlgItem(page, kWatermarkNames);
    if (list == nullptr) return;
    wchar_t type[32] = {};
    GetClassNameW(list, type, 32);
    // The two control classes use different message numbers for the same actions, so the class
    // decides which set is sent.
    const bool combo = lstrcmpiW(type, L"ComboBox") == 0;
    SendMessageW(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    CData* data = context->settings;
    const int marks = Count(data, &CWat::GetMarkCount);
    for (int i = 0; i < marks && i <= 0xFFFF; ++i) {
        wchar_t name[kNameChars + 1] = {};
        data->GetName(static_cast<WORD>(i), name, kNameChars + 1);
        SendMessageW(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // There is no entry for "no watermark" here, so select is used without the + 1; -1 clears the
    // selection.
    SendMessageW(list, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Texts of a record handed back may run past their fields: each is ended
// inside its field before anything reads it.
void EndTexts(BYTE* record) {
    // The last character of each field is overwritten with 0. For a path of 260 characters that is
    // index 259, 518 bytes into the field.
    WriteAt<wchar_t>(record, rec::kName + (rec::kNameChars - 1) * sizeof(wchar_t), 0);
    WriteAt<wchar_t>(record, rec::kBitmapPath + (MAX_PATH - 1) * sizeof(wchar_t), 0);
    WriteAt<wchar_t>(record, rec::kCompanionPath + (MAX_PATH - 1) * sizeof(wchar_t), 0);
}

}  // namespace

// Does not set the style or the index, unlike FillWatermarkList, so showing the list leaves both
// as they were. Unless the option is 1, entry 0 is selected whatever index is stored.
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
    // A library run that came to nothing returns the earlier index even with the style off. With
    // index 2 and style word 0, that 2 becomes -1 here, so the list shows no watermark instead of
    // switching mark 2 on.
    const int index = result == -1 || context->settings->GetWatermarkStyleWord() == 0 ? -1 : result;
    FillWatermarkList(page, context, index);
    EnableWindow(GetDlgItem(page, kWatermarkSettings), index != -1);
    Redraw(page, context);
}

void EditWatermark(HWND page, PageContext* context) {
    CData* data = context->settings;
    RunWatermarkLibrary(page, context, 0);
    // The result of the run is not used: the current index is in the settings afterwards, whether
    // the edit was taken over or given up.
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
    // The combo box's own selection field is drawn through here too and gets no separator.
    if (item->itemState & ODS_COMBOBOXEDIT) return;
    const int presets = Count(data, &CWat::GetPresetCount), marks = Count(data, &CWat::GetMarkCount);
    // The separator divides the presets from the added marks, so it needs both. With 5 presets and
    // 7 marks it goes with the name of mark 4.
    if (presets < 1 || marks == presets) return;
    wchar_t last[kNameChars + 1] = {}, text[MAX_PATH] = {};
    data->GetName(static_cast<WORD>(presets - 1), last, kNameChars + 1);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. It leaves out the closing
    // 0, so 259 characters still fit in 260.
    const LRESULT length = SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
    if (length < 0 || length >= MAX_PATH) return;
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    if (wcscmp(text, last) == 0) DrawItemSeparator(item, TRUE);
}

// Mode 0 edits the current mark, mode 1 adds and deletes marks. The result is the chosen mark, -1
// for none, or the earlier index when the run is given up.
int RunWatermarkLibrary(HWND page, PageContext* context, int mode) {
    CData* data = context->settings;
    const int before = data->GetWatermarkIndex();
    const DWORD word = data->GetWatermarkStyleWord();
    const int marks = Count(data, &CWat::GetMarkCount), users = Count(data, &CWat::GetUserCount);
    const int presets = Count(data, &CWat::GetPresetCount), capacity = Count(data, &CWat::GetExtraCount);
    // Every early return goes through this. It puts back index and style only; the placement
    // written into the record below stays there.
    auto restore = [&] {
        data->SetWatermarkIndex(before);
        data->SetWatermarkStyle(static_cast<int>(word));
        return before;
    };

    // The current mark's placement goes into its record first.
    if (before >= 0 && before < marks) {
        const WORD mark = static_cast<WORD>(before);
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
        // Turning the page moves each margin one place round: 1, 2, 3, 4 becomes 2, 3, 4, 1.
        std::rotate(margins, margins + 1, margins + 4);
    }
    // size[1] goes into the upper 32 bits and size[0] into the lower. The casts to DWORD keep a
    // sign bit of size[0] from spreading into the upper half.
    const ULONGLONG sizePair = static_cast<ULONGLONG>(static_cast<DWORD>(size[1])) << 32 | static_cast<DWORD>(size[0]);
    WatermarkModuleRecord module{};
    data->FlnxGetModuleName(module.name, MAX_PATH);
    module.kind = data->GetColorModeWord() == 1 ? kColourKind : kMonochromeKind;

    wchar_t path[MAX_PATH] = {};
    if (!data->GetWatermarkLibraryPath(path, MAX_PATH)) return restore();
    HMODULE library = LoadLibraryW(path);
    if (library == nullptr) return restore();
    auto entry = reinterpret_cast<WatermarkLibraryEntry>(GetProcAddress(library, mode == 0 ? kEditEntry : kAddDeleteEntry));
    INT32 count = marks;
    INT16 index = static_cast<INT16>(before);
    BYTE* table = entry ? entry(page, ResourceModuleOf(context), data->GetTable(), &count, &index,
                                static_cast<WORD>(capacity), sizePair, margins, nullptr, &module,
                                context->help ? context->help->GetCallbackBlock() : nullptr)
                        : nullptr;
    // The table is expected in global memory and not inside the library, so it can be read after
    // the unload.
    FreeLibrary(library);
    if (table == nullptr) return restore();
    // The table is the library's answer: it is taken only as far as its
    // block, the record table's room and the file's counts allow.
    HGLOBAL handle = GlobalHandle(table);
    if (handle == nullptr) return restore();
    const long long records = static_cast<long long>(GlobalSize(handle) / kWatRecordSize);
    // With a count of 12, a block of 10 whole records and room for 5 + 20, 10 are kept. 0LL makes
    // the sum long long, so it cannot overflow an int.
    long long kept = std::min<long long>({count < 0 ? 0 : count, records, 0LL + presets + capacity});
    if (mode == 0) kept = std::min<long long>(kept, marks);
    const int newCount = static_cast<int>(kept);
    int chosen = index;
    if (chosen < -1 || chosen >= newCount) chosen = -1;
    // Presets cannot be deleted, so an answer with fewer records than presets is refused. An edit
    // must name its mark, while adding and deleting may end with none chosen.
    if (newCount < presets || (mode == 0 && chosen == -1)) {
        FreeLockedBlock(table);
        return restore();
    }
    for (int i = 0; i < newCount; ++i) EndTexts(table + static_cast<size_t>(i) * kWatRecordSize);
    if (chosen != -1) {
        BYTE* record = table + static_cast<size_t>(chosen) * kWatRecordSize;
        // Written before the comparison below, so a ratio that differs from the stored one counts
        // as a change.
        WriteAt<WORD>(record, rec::kAspectRatio, static_cast<WORD>(data->GetWatermarkAspectRatio(record, chosen)));
    }

    bool changed;
    if (mode == 1 && newCount != marks) {
        // The marks gained or lost are all user marks: 3 users and 8 marks becoming 10 give 3 + 10
        // - 8 = 5.
        data->SetUserCount(users + newCount - marks);
        data->SetMarkCount(newCount);
        changed = true;
    } else {
        // Only records present in both tables are compared, so neither is read past its count.
        changed = std::memcmp(table, data->GetTable(), static_cast<size_t>(std::min(newCount, marks)) * kWatRecordSize) != 0;
    }
    // Nothing changed and no added mark chosen, -1 included: the earlier choice stands.
    if (!changed && mode == 1 && chosen < presets) {
        FreeLockedBlock(table);
        return restore();
    }
    int result;
    if (mode == 0) {
        // An edit takes over the chosen record alone. The block is freed only after the call that
        // reads from it, here and below.
        data->CWat::SetRecord(static_cast<WORD>(chosen), table + static_cast<size_t>(chosen) * kWatRecordSize,
                              kWatRecordSize);
        FreeLockedBlock(table);
        data->SelectWatermark(chosen);
        result = chosen;
    } else {
        data->SetTable(table, static_cast<SIZE_T>(newCount) * kWatRecordSize);
        FreeLockedBlock(table);
        if (chosen != -1) {
            data->SelectWatermark(chosen);
            result = chosen;
        } else {
            data->SetWatermarkIndex(0);
            data->SetWatermarkStyle(0);
            result = -1;
        }
    }
    // Choosing another mark without changing the table neither saves nor reports a change from
    // here.
    if (changed) {
        data->CWat::Save();
        NotifySheetChanged(page, context);
    }
    return result;
}
