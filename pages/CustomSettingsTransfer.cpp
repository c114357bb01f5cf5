// The user settings' names, the import of an export file into the user
// custom file, and the two small dialogs an import asks with.
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "CustomSettingsDialog.h"
#include "SubDialog.h"
#include "base/StringHelpers.h"
#include "modeldata/VXFile.h"
#include "sheets/PageFramework.h"
#include "settings/Data.h"

namespace {

// String table id of the built-in name at offset 0. IsReservedSettingName adds the offset of an
// item, so offset 7 is looked up as string 1607.
constexpr UINT kFirstBuiltInName = 1600;
constexpr UINT kPlaceholderName = 1650;
constexpr int kNameChars = 31;
constexpr int kPendingChars = 64;
constexpr int kRenameReadChars = 260;
constexpr int kRenameRefused = 25;
// Byte offsets in the export header, used by ImportRecords: the version word lies at 0, the record
// count at 4 and the marks at 8.
constexpr size_t kHeaderRecordCount = 4;
constexpr size_t kHeaderMarks = 8;
constexpr int kMarkedRecord = 7;
constexpr int kReadError = 1;

enum Control : int {
    kConflictText = 5027,
    kConflictOverwriteButton = 5028,
    kConflictSkipButton = 5029,
    kConflictRenameButton = 5030,
    kRenameOldName = 5033,
    kRenameNewName = 5035,
};

// A getter that fails counts as 0, so a loop bounded above by this value does not run.
int Count(CData* data, int (CCfgDat::*get)(int*)) {
    int value = 0;
    return (data->*get)(&value) ? value : 0;
}

wchar_t* NameOf(BYTE* record) { return reinterpret_cast<wchar_t*>(record + ucf_fields::UserSettingName::offset); }

// The whole field is cleared first, so nothing of a longer old name stays in the record behind the
// new name's terminator.
void Rename(BYTE* record, const wchar_t* name) {
    std::memset(record + ucf_fields::UserSettingName::offset, 0, ucf_fields::UserSettingName::size);
    SafeCopyW(NameOf(record), ucf_fields::UserSettingName::size / sizeof(wchar_t), name);
}

// One record read from the file: kept in the copy, renamed, put over the
// setting of its name or left out. False when it could not be kept.
bool StoreImported(PageContext* context, BYTE* record, ImportPrompts& prompts) {
    CData* data = context->settings;
    wchar_t name[ucf_fields::UserSettingName::size / sizeof(wchar_t)] = {};
    // The copy is limited to one character less than the array, so a name that fills its field
    // without a terminator still ends inside name.
    SafeCopyNW(name, std::size(name), NameOf(record), std::size(name) - 1);
    const int found = data->FindUserSetting(name);
    int id = 0;
    // Index -1 stores the record as a new setting. A blank or reserved name goes to the prompt
    // below even when no setting bears it.
    if (found < 0 && !IsBlankSettingName(name) && !IsReservedSettingName(context, name))
        return data->KeepUserSetting(record, -1, &id) == 1;
    wchar_t pending[kPendingChars] = {};
    SafeCopyNW(pending, kPendingChars, name, kPendingChars - 1);
    switch (prompts.NameConflict(pending)) {
        case kConflictOverwrite:
            // The setting keeps its place and id; a reserved name stores nothing.
            return found < 0 || data->KeepUserSetting(record, found, &id) == 1;
        // The new name is not looked up again here, so the prompt must return one that is free and
        // allowed, as RenameSettingDlgProc ensures before it closes with IDOK.
        case kConflictRenamed:
            Rename(record, pending);
            return data->KeepUserSetting(record, -1, &id) == 1;
        // A skipped record counts as success; false would make ImportUserSettingsFile drop the
        // records already taken.
        default: return true;
    }
}

// Stores the records one after another in the loaded settings and stops at the first that cannot
// be read or kept. Earlier records are then still in memory, so the caller has to discard them.
bool ImportRecords(PageContext* context, CVXFile& file, const BYTE* header, ImportPrompts& prompts) {
    CData* data = context->settings;
    WORD version = 0, records = 0;
    DWORD marks = 0;
    std::memcpy(&version, header, sizeof version);
    std::memcpy(&records, header + kHeaderRecordCount, sizeof records);
    std::memcpy(&marks, header + kHeaderMarks, sizeof marks);
    std::vector<BYTE> record(kUserSettingSize);
    for (WORD k = 0; k < records; ++k) {
        // The buffer serves all records; clearing it keeps bytes of the previous one out of a
        // record that fills less of it.
        std::fill(record.begin(), record.end(), 0);
        const int read = data->ReadExportedSetting(&file, record.data(), version);
        if (read == kReadError) return false;
        // With marks at 0 in the header, a record read with this result is stored like the others.
        if (read == kMarkedRecord && marks != 0) {
            wchar_t shortName[33] = {};
            SafeCopyNW(shortName, 33, reinterpret_cast<const wchar_t*>(record.data()), 32);
            prompts.MarkedRecord(shortName);
            continue;
        }
        if (!StoreImported(context, record.data(), prompts)) return false;
    }
    return true;
}

}  // namespace

bool IsBlankSettingName(const wchar_t* name) {
    if (name == nullptr) return true;
    for (const wchar_t* c = name; *c; ++c)
        if (*c != L' ' && *c != L'\t') return false;
    return true;
}

// Answers false for an empty name or when the name texts cannot be reached, so callers test for
// blank names separately.
bool IsReservedSettingName(PageContext* context, const wchar_t* name) {
    HMODULE module = ResourceModuleOf(context);
    if (module == nullptr || context->settings == nullptr || name == nullptr || name[0] == 0) return false;
    CData* data = context->settings;
    wchar_t text[MAX_PATH];
    // A string missing from the table gives length 0 and never matches. The comparison is
    // case-sensitive.
    const auto same = [&](UINT id) { return LoadStringW(module, id, text, MAX_PATH) > 0 && lstrcmpW(text, name) == 0; };
    if (same(kPlaceholderName)) return true;
    const int last = Count(data, &CCfgDat::GetItemCountMain);
    // Only items from the first count up to the main count are looked at: counts of 2 and 5 check
    // items 2, 3 and 4.
    for (int i = Count(data, &CCfgDat::GetItemCountA); i < last; ++i) {
        int offset = 0;
        if (data->GetItemRecordId(i, &offset) && same(kFirstBuiltInName + static_cast<UINT>(offset))) return true;
    }
    return false;
}

ImportOutcome ImportUserSettingsFile(PageContext* context, const wchar_t* path, ImportPrompts& prompts) {
    ImportOutcome outcome{0, false};
    if (context == nullptr || context->settings == nullptr || path == nullptr) return outcome;
    CData* data = context->settings;
    CVXFile file(path);
    if (!file.Open(0)) return outcome;
    wchar_t model[33] = {};
    SafeCopyNW(model, 33, data->GetModelNamePtr(), 32);
    BYTE header[kExportHeaderSize] = {};
    // Codes 2 to 5 become the table messages 21 to 24. Another nonzero code ends the import with
    // refusal 0 and imported false.
    switch (data->CheckExportFile(model, &file, header)) {
        case 0: break;
        case 2: outcome.refusal = 21; return outcome;
        case 3: outcome.refusal = 22; return outcome;
        case 4: outcome.refusal = 23; return outcome;
        case 5: outcome.refusal = 24; return outcome;
        default: return outcome;
    }
    if (!data->EnsureLoaded()) return outcome;
    // The records are written in one go at the end, on the file as another
    // writer may have left it meanwhile; until then the file is untouched.
    outcome.imported = ImportRecords(context, file, header, prompts) && data->SaveUserCustomFile() == 1;
    // Drops the records taken into memory before the failure; the save is not tried once a record
    // has failed.
    if (!outcome.imported) data->Reset();
    return outcome;
}

INT_PTR CALLBACK NameConflictDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (PageContext* context = SubDialogContext(dialog)) {
            // Four extra characters hold the two brackets and the terminator: 63 + 2 + 1 = 66 of
            // 68.
            wchar_t text[kPendingChars + 4] = {};
            SafeFormatW(text, std::size(text), L"%s%s%s", L"<", context->shared->pendingSettingName, L">");
            SetDlgItemTextW(dialog, kConflictText, text);
        }
        return 1;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    switch (LOWORD(wParam)) {
        case IDOK:
        case kConflictOverwriteButton: EndDialog(dialog, kConflictOverwrite); return 1;
        case IDCANCEL:
        case kConflictSkipButton: EndDialog(dialog, kConflictSkip); return 1;
        case kConflictRenameButton:
            // A cancelled rename leaves this dialog open, so the user can still overwrite or skip.
            if (RunSubDialog(dialog, RenameSettingDlgProc, kRenameSettingTemplate) == IDOK) EndDialog(dialog, kConflictRenamed);
            return 1;
        default: return 0;
    }
}

INT_PTR CALLBACK RenameSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (PageContext* context = SubDialogContext(dialog)) {
            SetDlgItemTextW(dialog, kRenameOldName, context->shared->pendingSettingName);
            SetDlgItemTextW(dialog, kRenameNewName, context->shared->pendingSettingName);
        }
        // Filling the edit field sends EN_CHANGE, which enables OK for a name that is not blank.
        // Disabling it must therefore come last, so that OK waits for a change to the taken name.
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        SetFocus(GetDlgItem(dialog, kRenameNewName));
        // Returning 0 keeps the focus set here; a nonzero result would let the dialog manager
        // choose the control.
        return 0;
    }
    PageContext* context = SubDialogContext(dialog);
    if (context == nullptr || message != WM_COMMAND) return 0;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    wchar_t name[kRenameReadChars] = {};
    if (id == kRenameNewName && code == EN_CHANGE) {
        GetDlgItemTextW(dialog, kRenameNewName, name, kRenameReadChars);
        const bool blank = IsBlankSettingName(name);
        EnableWindow(GetDlgItem(dialog, IDOK), !blank);
        // A reserved name is left whole even when it is longer, so that OK still recognises it.
        // Writing the cut text back sends EN_CHANGE again, but it is then within 31 characters and
        // the second pass changes nothing.
        if (!blank && !IsReservedSettingName(context, name) && SafeLengthW(name, kRenameReadChars) > static_cast<size_t>(kNameChars)) {
            // When the 31st character opens a surrogate pair, the cut falls at 30 so that no half
            // pair remains.
            const int cut = IS_HIGH_SURROGATE(name[kNameChars - 1]) ? kNameChars - 1 : kNameChars;
            name[cut] = 0;
            SetDlgItemTextW(dialog, kRenameNewName, name);
            SendDlgItemMessageW(dialog, kRenameNewName, EM_SETSEL, cut, cut);
        }
        return 1;
    }
    if (code != BN_CLICKED) return 0;
    if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return 1;
    }
    if (id != IDOK) return 0;
    GetDlgItemTextW(dialog, kRenameNewName, name, kRenameReadChars);
    if (IsBlankSettingName(name)) return 1;
    if (context->settings->FindUserSetting(name) >= 0 || IsReservedSettingName(context, name)) {
        ShowTableMessage(dialog, context, kRenameRefused);
        return 1;
    }
    // The shared name changes only on this path. NameConflictDlgProc answers IDOK with
    // kConflictRenamed, so the name must be in place before the dialog ends.
    SafeCopyNW(context->shared->pendingSettingName, kPendingChars, name, kPendingChars - 1);
    EndDialog(dialog, IDOK);
    return 1;
}
