/*
 * Runs the dialog in which the user stores, deletes, exports and imports named settings. The name
 * edit and the list drive each other: a typed name selects its entry, a selected entry fills the
 * name, and both decide which buttons are enabled. Storing packs the current settings into one
 * record under the name, and deleting detaches the settings from a name they refer to. A model
 * capability chooses between two forms: with the settings list the dialog stays open after each
 * action, without it a successful store or delete ends it. A snapshot taken at the start serves
 * the way back and is freed when the dialog ends.
 */
#include "CustomSettingsDialog.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

#include "SubDialog.h"
#include "base/StringHelpers.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"
#include "settings/Data.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::model_capabilities::kSettingsList == 0x100000);

enum Control : int {
    kList = 2601,
    kName = 2602,
    kNote = 2610,
    kStore = 2603,
    kDelete = 2604,
    kClose = 2605,
    kExport = 2606,
    kImport = 2607,
};

// The longest name the user can enter; NameChanged cuts longer ones. Stored names are read into
// the larger buffer below.
constexpr int kNameChars = 31;
constexpr int kStoredNameChars = 256;
constexpr int kMostSelected = 100;
constexpr int kMessageTableFull = 1, kMessageOverwrite = 0, kMessageDelete = 2;
constexpr int kExportDone = 17, kExportFailed = 18, kImportDone = 19, kImportFailed = 20;
constexpr UINT kFilterText = 5036;
constexpr UINT kMarkedText = 5046, kImportCaption = 5038;

// True for models with the settings list, where the dialog stays open and offers export and
// import.
bool ListMode(CData* data) { return data->TestModelCapabilities(cfgflags::model_capabilities::kSettingsList) != 0; }

// A getter that fails counts as 0, so callers need no error path of their own.
int Count(CData* data, int (CCfgDat::*get)(int*)) {
    int value = 0;
    return (data->*get)(&value) ? value : 0;
}

int SettingCount(CData* data) {
    int value = 0;
    return data->GetSettingCount(&value) ? value : 0;
}

HWND ListOf(HWND dialog) { return GetDlgItem(dialog, kList); }

// The list may allow one selection or several; either way the dialog asks
// it the same questions.
bool SeveralAllowed(HWND list) { return (GetWindowLongW(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// LB_GETSELCOUNT is an error on a list with single selection, so there the current entry is asked
// for instead. Errors count as 0.
int SelectedCount(HWND dialog) {
    HWND list = ListOf(dialog);
    if (!SeveralAllowed(list)) return SendMessageW(list, LB_GETCURSEL, 0, 0) >= 0 ? 1 : 0;
    const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

// Gives the topmost selected position, or -1 when nothing is selected. The list with several
// selections is asked for one item only, which is all the variable has room for.
int FirstSelected(HWND dialog) {
    HWND list = ListOf(dialog);
    if (!SeveralAllowed(list)) return static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    int at = -1;
    return SendMessageW(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&at)) == 1 ? at : -1;
}

// A position of -1 means every entry to LB_SETSEL and no entry to LB_SETCURSEL; each message works
// for its own kind of list only.
void ClearSelection(HWND dialog) {
    HWND list = ListOf(dialog);
    if (SeveralAllowed(list))
        SendMessageW(list, LB_SETSEL, FALSE, -1);
    else
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void SelectOnly(HWND dialog, int position) {
    HWND list = ListOf(dialog);
    if (!SeveralAllowed(list)) {
        SendMessageW(list, LB_SETCURSEL, position, 0);
        return;
    }
    // LB_SETSEL adds to the selection, so the other entries are cleared first.
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    SendMessageW(list, LB_SETSEL, TRUE, position);
}

// Rebuilds the list from the stored settings, which also drops the selection. Callers must set the
// buttons and the selection again afterwards.
void FillList(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    HWND list = ListOf(dialog);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const int builtIn = Count(data, &CCfgDat::GetItemCountMain);
    const int settings = SettingCount(data);
    const bool listMode = ListMode(data);
    HDC dc = listMode ? GetDC(list) : nullptr;
    HGDIOBJ oldFont = nullptr;
    // Text is measured in the font selected into the device context, so the list's own font has to
    // be there for the widths to be right.
    if (dc) oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (int i = 0; i < settings; ++i) {
        wchar_t name[kStoredNameChars] = {};
        data->GetUserSettingName(i, name, kStoredNameChars);
        // Each name goes in at the top, so the list runs backwards: of five settings, number 0
        // ends at position 4 and number 4 at position 0. SelectByName counts on this order.
        const LRESULT at = SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(name));
        // The item data numbers the user's settings after the built-in ones: with 3 built in,
        // setting 1 gets 4.
        if (at >= 0) SendMessageW(list, LB_SETITEMDATA, at, builtIn + i);
        SIZE extent{};
        if (dc && GetTextExtentPoint32W(dc, name, static_cast<int>(SafeLengthW(name, kStoredNameChars)), &extent) &&
            extent.cx > widest)
            widest = extent.cx;
    }
    if (dc) {
        if (oldFont) SelectObject(dc, oldFont);
        ReleaseDC(list, dc);
        // A list box does not work out its horizontal scroll range itself; without the widest
        // name's width long names could not be scrolled into view.
        SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
    }
}

// The list follows the name: the setting of that name is selected.
void SelectByName(HWND dialog, PageContext* context, const wchar_t* name) {
    CData* data = context->settings;
    const int found = data->FindUserSetting(name);
    const bool listMode = ListMode(data);
    if (found >= 0) {
        Enable(dialog, kDelete, true);
        // Turns the setting's number into its place in the reversed list: with five settings,
        // number 1 stands at position 3.
        const int position = SettingCount(data) - 1 - found;
        SelectOnly(dialog, position);
        if (listMode) {
            SendMessageW(ListOf(dialog), LB_SETTOPINDEX, position, 0);
            Enable(dialog, kExport, true);
        }
        return;
    }
    Enable(dialog, kDelete, false);
    // With nothing selected there is nothing to clear, and the export button stays as it is.
    if (SelectedCount(dialog) == 0) return;
    ClearSelection(dialog);
    if (listMode) Enable(dialog, kExport, false);
}

// Runs on every change of the name, also when the dialog's own code sets the text. It decides on
// the store and delete buttons and lets the list follow the name.
void NameChanged(HWND dialog, PageContext* context) {
    wchar_t name[MAX_PATH] = {};
    GetDlgItemTextW(dialog, kName, name, MAX_PATH);
    const bool listMode = ListMode(context->settings);
    if (IsBlankSettingName(name)) {
        Enable(dialog, kStore, false);
        Enable(dialog, kDelete, false);
        if (!listMode) {
            ClearSelection(dialog);
            return;
        }
        // SelectionChanged empties the name when several entries are selected. Clearing the
        // selection here would undo the user's choice at once.
        if (name[0] == 0 && SelectedCount(dialog) > 1) return;
        ClearSelection(dialog);
        Enable(dialog, kExport, false);
        return;
    }
    Enable(dialog, kStore, true);
    // A reserved name can be neither stored nor deleted, and the list's selection is left alone.
    if (IsReservedSettingName(context, name)) {
        Enable(dialog, kStore, false);
        Enable(dialog, kDelete, false);
        return;
    }
    // The edit itself accepts far more, so the limit of 31 units is kept here. If the 31st unit
    // opens a surrogate pair, the name is cut to 30.
    if (SafeLengthW(name, MAX_PATH) > static_cast<size_t>(kNameChars)) {
        // A character of two units is not cut in half.
        const int cut = IS_HIGH_SURROGATE(name[kNameChars - 1]) ? kNameChars - 1 : kNameChars;
        name[cut] = 0;
        SetDlgItemTextW(dialog, kName, name);  // which comes back here with the shorter name
        SendDlgItemMessageW(dialog, kName, EM_SETSEL, cut, cut);
        return;
    }
    SelectByName(dialog, context, name);
}

// Passes the list's selection on to the name and the buttons. Setting the name runs NameChanged
// before the call returns, so the buttons enabled after it have the last word.
void SelectionChanged(HWND dialog, PageContext* context) {
    HWND list = ListOf(dialog);
    wchar_t name[kStoredNameChars] = {};
    const int first = FirstSelected(dialog);
    const auto nameOf = [&](int at) {
        // LB_GETTEXT takes no buffer size, so the length is asked for first. A name too long for
        // the buffer is skipped and the name stays empty.
        if (at >= 0 && SendMessageW(list, LB_GETTEXTLEN, at, 0) < kStoredNameChars)
            SendMessageW(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
    };
    if (!ListMode(context->settings)) {
        if (first < 0) return;
        SelectOnly(dialog, first);
        nameOf(first);
        SetDlgItemTextW(dialog, kName, name);
        Enable(dialog, kDelete, true);
        return;
    }
    const int selected = SelectedCount(dialog);
    if (selected == 1) {
        nameOf(first);
        SetDlgItemTextW(dialog, kName, name);
        Enable(dialog, kDelete, true);
        Enable(dialog, kExport, true);
    } else if (selected > 1) {
        // Several entries can be exported together, but store and delete work on the one name in
        // the edit.
        Enable(dialog, kStore, false);
        Enable(dialog, kDelete, false);
        Enable(dialog, kExport, true);
        SetDlgItemTextW(dialog, kName, L"");
    } else {
        Enable(dialog, kExport, false);
    }
}

// Ends the dialog with the settings as they now stand: the snapshot is freed, not put back.
void EndCustom(HWND dialog, PageContext* context, INT_PTR result) {
    RemoveDialogTips(kTipCustomDialog);
    FreeGlobalBlock(&context->shared->subDialogSnapshot);
    EndDialog(dialog, result);
}

// Packs the current settings into a record and stores it under the typed name, after asking if the
// name is taken. On success the current settings refer to the stored one; on failure or refusal
// they get no new reference.
void Store(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    wchar_t name[MAX_PATH] = {};
    GetDlgItemTextW(dialog, kName, name, MAX_PATH);
    // Has to come before the two blocks are read, so that the record holds the values it sets.
    if (data->IsCorrectionMode6Or8Or9()) data->SetColorCorrectionByMode();
    // The record is the colour management block followed directly by the settings block. Loading
    // it back further down uses the same offset, so the two must change together.
    std::vector<BYTE> record(kUserSettingSize, 0);
    data->GetColorManagementBlock(record.data());
    data->GetSettingsBlock(record.data() + devmode_fields::ColorManagementCopy::size);
    const int builtIn = Count(data, &CCfgDat::GetItemCountMain);
    const int found = data->FindUserSetting(name);
    int id = 0, stored = 0;
    if (found < 0) {
        // The dialog stays open: its snapshot stays for its Cancel.
        if (SettingCount(data) >= Count(data, &CCfgDat::GetItemCountD)) {
            ShowDriverMessage(dialog, context, MB_OK, kMessageTableFull);
            return;
        }
        // The last argument is 0 for a new name and 1 to replace an existing one; the number of
        // the stored setting comes back in id.
        stored = data->AddUserSetting(name, L"", record.data(), &id, 0);
        if (stored == 1) {
            shared->loadedSetting = 1;
            // A new setting is counted as the first of the user's own, directly after the built-in
            // ones.
            shared->loadedSettingNumber = static_cast<UINT32>(builtIn);
        }
    } else {
        if (ShowDriverMessage(dialog, context, MB_OKCANCEL, kMessageOverwrite) != IDOK) return;
        stored = data->AddUserSetting(name, L"", record.data(), &id, 1);
        if (stored == 1) {
            shared->loadedSetting = 1;
            shared->loadedFromList = 1;
            // Where the setting is now: another writer may have moved it.
            shared->loadedSettingNumber = static_cast<UINT32>(builtIn + data->FindUserSetting(name));
        }
    }
    if (stored != 1) {
        // Nothing was stored (another writer may have filled the table
        // meanwhile): the dialog stays, its list the file's.
        ShowDriverMessage(dialog, context, MB_OK, stored == 3 ? kMessageTableFull : kCustomSettingsNotWritten);
        if (ListMode(data)) {
            FillList(dialog, context);
            SelectByName(dialog, context, name);
        }
        return;
    }
    // The colour dialog's Cancel must not bring back a reference to a
    // setting that has just changed.
    if (BYTE* snapshot = shared->colorSnapshot) {
        INT16 mode = 0;
        DWORD applied = 0;
        // The fields are copied bytewise, as the snapshot is plain bytes and the offsets need not
        // suit an INT16 or DWORD pointer.
        memcpy(&mode, snapshot + devmode_fields::SettingsMode::offset, sizeof mode);
        memcpy(&applied, snapshot + devmode_fields::AppliedUserSettingId::offset, sizeof applied);
        // Only a snapshot in mode 2 that names this very setting is changed, to mode 5. References
        // to other settings remain valid and stay.
        if (mode == 2 && applied == static_cast<DWORD>(id)) {
            mode = 5;
            memcpy(snapshot + devmode_fields::SettingsMode::offset, &mode, sizeof mode);
        }
    }
    // The current settings take the new id and then the same bytes that were stored, so that they
    // match the setting they refer to.
    data->GetWholeDevMode()->priv.userSettingId = static_cast<DWORD>(id);
    data->SetColorManagementBlock(record.data());
    data->LoadSettingsBlock(record.data() + devmode_fields::ColorManagementCopy::size);
    if (ListMode(data)) {
        // The list is rebuilt first, because SelectByName works out the position from the current
        // number of settings.
        FillList(dialog, context);
        Enable(dialog, kExport, true);
        SelectByName(dialog, context, name);
        SetFocus(GetDlgItem(dialog, kName));
        return;
    }
    EndCustom(dialog, context, IDOK);
}

void Delete(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    if (ShowDriverMessage(dialog, context, MB_OKCANCEL, kMessageDelete) != IDOK) {
        // Answering no also puts the settings back to the snapshot taken when the dialog opened.
        if (shared->subDialogSnapshot) data->SetWholeDevMode(shared->subDialogSnapshot);
        return;
    }
    wchar_t name[MAX_PATH] = {};
    GetDlgItemTextW(dialog, kName, name, MAX_PATH);
    // The setting the settings refer to is looked up before it goes.
    wchar_t applied[kStoredNameChars] = {};
    // Counts as in use only in mode two and when the applied setting's name equals the typed one;
    // both must be read while the setting still exists.
    const bool inUse = data->IsCmModeTwo() && data->GetAppliedUserSettingName(applied, kStoredNameChars) &&
                       wcsncmp(applied, name, kStoredNameChars - 1) == 0;
    const int deleted = data->DeleteUserSetting(name);
    if (deleted != 1) {
        // When the file could not be written the user is told and the list is read again. Other
        // failures end without a message.
        if (deleted == kUcfNotWritten) {
            ShowDriverMessage(dialog, context, MB_OK, kCustomSettingsNotWritten);
            if (ListMode(data)) FillList(dialog, context);
        }
        return;
    }
    if (ListMode(data)) {
        FillList(dialog, context);
        for (int id : {kStore, kDelete, kExport}) Enable(dialog, id, false);
        // Emptying the name runs NameChanged, which finds it blank and clears the list's selection
        // as well.
        SetDlgItemTextW(dialog, kName, L"");
        SetDlgItemTextW(dialog, kNote, L"");
        SetFocus(GetDlgItem(dialog, kName));
        return;
    }
    if (inUse) {
        // The settings referred to what has just been deleted, so they leave mode two. The result
        // 1 tells the caller of this change; 0 means that the deleted setting was not in use.
        data->SetCmModeFive();
        shared->loadedFromList = 1;
        EndCustom(dialog, context, 1);
        return;
    }
    EndCustom(dialog, context, 0);
}

// The common Save or Open box over the user's documents; false when the
// user gave no file.
bool AskFile(HWND dialog, PageContext* context, bool save, wchar_t* file) {
    // The common dialog expects the filter to end with two zeros. The text is loaded into at most
    // MAX_PATH characters of a zeroed buffer two longer, so the end is there even for the longest
    // text.
    wchar_t filter[MAX_PATH + 2] = {};
    if (HMODULE module = ResourceModuleOf(context)) LoadStringW(module, kFilterText, filter, MAX_PATH);
    // The resource keeps the filter's pairs apart with '|'.
    for (wchar_t* c = filter; *c; ++c)
        if (*c == L'|') *c = 0;
    wchar_t folder[MAX_PATH] = {};
    const bool haveFolder = SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder));
    // The box takes its first file name from this buffer, so it must start empty. It has to hold
    // MAX_PATH characters, the size given below.
    file[0] = 0;
    OPENFILENAMEW box{};
    box.lStructSize = sizeof box;
    box.hwndOwner = dialog;
    box.lpstrFilter = filter[0] ? filter : nullptr;
    box.nFilterIndex = 1;
    box.lpstrFile = file;
    box.nMaxFile = MAX_PATH;
    box.lpstrInitialDir = haveFolder ? folder : nullptr;
    box.lpstrDefExt = L"csf";
    box.Flags = save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_CREATEPROMPT | OFN_LONGNAMES : OFN_LONGNAMES;
    return (save ? GetSaveFileNameW(&box) : GetOpenFileNameW(&box)) != 0;
}

void Export(HWND dialog, PageContext* context) {
    wchar_t file[MAX_PATH];
    if (!AskFile(dialog, context, true, file)) return;
    // At most 100 entries are exported at once; any selected beyond that are not fetched.
    int positions[kMostSelected] = {};
    const LRESULT count = SendMessageW(ListOf(dialog), LB_GETSELITEMS, kMostSelected, reinterpret_cast<LPARAM>(positions));
    wchar_t model[33] = {};
    SafeCopyNW(model, 33, context->settings->GetModelNamePtr(), 32);
    // Positions in the list are passed, not setting numbers. An empty selection, or the error that
    // a single-selection list gives, makes the count 0 or less and reports a failure without
    // exporting.
    const bool written = count > 0 && context->settings->ExportUserSettings(model, file, positions, static_cast<int>(count)) == 1;
    ShowTableMessage(dialog, context, written ? kExportDone : kExportFailed);
}

// The import's questions as the dialogs that ask them.
class DialogPrompts : public ImportPrompts {
public:
    DialogPrompts(HWND dialog, PageContext* context) : m_dialog(dialog), m_context(context) {}
    // The name travels to the conflict dialog and back through the shared data, so it may have
    // changed on return. The caller's buffer must hold 64 characters.
    int NameConflict(wchar_t* pendingName) override {
        SafeCopyW(m_context->shared->pendingSettingName, 64, pendingName);
        const INT_PTR answer = RunSubDialog(m_dialog, NameConflictDlgProc, kNameConflictTemplate);
        SafeCopyW(pendingName, 64, m_context->shared->pendingSettingName);
        return static_cast<int>(answer);
    }
    void MarkedRecord(const wchar_t* shortName) override {
        wchar_t format[kMessageTextChars] = {}, caption[kMessageCaptionChars] = {}, text[kMessageTextChars] = {};
        if (HMODULE module = ResourceModuleOf(m_context)) {
            LoadStringW(module, kMarkedText, format, kMessageTextChars);
            LoadStringW(module, kImportCaption, caption, kMessageCaptionChars);
        }
        // Only the resource's first "%s" takes the name.
        const wchar_t* at = wcsstr(format, L"%s");
        // The text is put together in three parts: what stands before the "%s", the name, and what
        // follows from two characters on. Any other percent sign in the resource is thus shown as
        // it is and never read as a format.
        if (at) {
            SafeCopyNW(text, kMessageTextChars, format, static_cast<size_t>(at - format));
            const size_t used = SafeLengthW(text, kMessageTextChars);
            SafeFormatW(text + used, kMessageTextChars - used, L"%s", shortName);
            const size_t more = SafeLengthW(text, kMessageTextChars);
            SafeCopyW(text + more, kMessageTextChars - more, at + 2);
        } else {
            // A text without "%s" is shown unchanged, without the name.
            SafeCopyW(text, kMessageTextChars, format);
        }
        MessageBoxW(m_dialog, text, caption, MB_OK);
    }

private:
    HWND m_dialog;
    PageContext* m_context;
};

// Lets the user pick a file and imports it, with DialogPrompts asking the questions on the way. A
// refusal is reported first, then the overall result in a second message.
void Import(HWND dialog, PageContext* context) {
    wchar_t file[MAX_PATH];
    if (!AskFile(dialog, context, false, file)) return;
    DialogPrompts prompts(dialog, context);
    const ImportOutcome outcome = ImportUserSettingsFile(context, file, prompts);
    if (outcome.refusal) ShowTableMessage(dialog, context, outcome.refusal);
    ShowTableMessage(dialog, context, outcome.imported ? kImportDone : kImportFailed);
    // Done after a failure too, so the list shows what is stored now. The rebuilt list has no
    // selection, which is why the three buttons go off.
    FillList(dialog, context);
    for (int id : {kStore, kDelete, kExport}) Enable(dialog, id, false);
}

// In list mode each action has already taken effect, so closing keeps the settings. Otherwise
// closing is a cancel, and the snapshot is handed to EndSubDialog.
void Close(HWND dialog, PageContext* context) {
    if (ListMode(context->settings)) {
        EndCustom(dialog, context, IDOK);
        return;
    }
    EndSubDialog(dialog, context, &context->shared->subDialogSnapshot, kTipCustomDialog, IDCANCEL);
}

void Initialise(HWND dialog, PageContext* context) {
    // An earlier snapshot is freed before its pointer is overwritten.
    FreeGlobalBlock(&context->shared->subDialogSnapshot);
    context->shared->subDialogSnapshot = TakeDevModeSnapshot(context->settings);
    // The edit takes any length that fits NameChanged's buffer, which does the cutting to the
    // shorter limit.
    SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, MAX_PATH - 1, 0);
    FillList(dialog, context);
    Enable(dialog, kStore, false);
    Enable(dialog, kDelete, false);
    const bool listMode = ListMode(context->settings);
    Enable(dialog, kExport, false);
    Enable(dialog, kImport, listMode);
    Enable(dialog, kClose, listMode);
    // The buttons are disabled above as well as hidden, because a hidden button that is still
    // enabled can answer to its keyboard shortcut.
    for (int id : {kExport, kImport, kClose}) ShowWindow(GetDlgItem(dialog, id), listMode ? SW_SHOW : SW_HIDE);
    DialogHelpTips(dialog, kTipCustomDialog);
}

}  // namespace

INT_PTR CALLBACK CustomSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (PageContext* context = KeepSubDialogContext(dialog, lParam)) Initialise(dialog, context);
        return 1;
    }
    // Messages that arrive before WM_INITDIALOG find no context yet and are left to the system.
    PageContext* context = SubDialogContext(dialog);
    if (context == nullptr) return 0;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            switch (id) {
                case kName:
                    if (code == EN_CHANGE) NameChanged(dialog, context);
                    break;
                case kList:
                    if (code == LBN_SELCHANGE) SelectionChanged(dialog, context);
                    break;
                case kStore:
                    if (code == BN_CLICKED) Store(dialog, context);
                    break;
                case kDelete:
                    if (code == BN_CLICKED) Delete(dialog, context);
                    break;
                case kExport:
                    if (code == BN_CLICKED) Export(dialog, context);
                    break;
                case kImport:
                    if (code == BN_CLICKED) Import(dialog, context);
                    break;
                // Esc and the title bar's close button arrive as IDCANCEL with code 0, which
                // equals BN_CLICKED, so they pass the test below.
                case IDCANCEL:
                case kClose:
                    if (code == BN_CLICKED) Close(dialog, context);
                    break;
                default: break;
            }
            return 1;
        }
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipCustomDialog); return 1;
        default: return 0;
    }
}
