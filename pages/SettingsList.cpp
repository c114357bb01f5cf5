// The main page's settings list: the model's custom entries and the
// user's stored settings in the custom mode, the model's stored-list
// entries in the stored-list mode, a placeholder when nothing applies; the
// loading of a chosen entry and the drawing of the page's two lists.
#include <windows.h>

#include <string>

#include "MainPage.h"
#include "preview/PreviewDrawing.h"
#include "settings/Data.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"
#include "sheets/TableValues.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::model_capabilities::kSettingsList == 0x100000 &&
              cfgflags::model_capabilities::kColorAdjustPresets == 0x8000);
static_assert((source_check::kGivenUserSetting | source_check::kGivenMedia | source_check::kGivenSource) == 0x52 &&
              (source_check::kUserSettingRefused | source_check::kMediaRefused) == 0x12);

constexpr int kNameChars = 33;           // a user setting's name as the list shows it
constexpr int kAppliedNameChars = 256;   // the applied setting's name as the record holds it
// Record ids 0 to 25 are remembered; FillStoredList checks the range before it indexes the array.
constexpr int kStoredListFlags = 26;     // string offsets the stored list remembers
constexpr int kLoadFromList = 3;
// The part of a user setting's record that LoadSettingsBlock receives starts here, which leaves
// 408 - 280 = 128 bytes of the buffer behind it.
constexpr int kSettingsBlockAt = 280;
constexpr int kSettingsBlockBytes = 408;
constexpr UINT kComboEditState = 0x1000;  // ODS_COMBOBOXEDIT

// The buffer starts zeroed, so a missing module or an unknown string id gives an empty text.
// AddCustomEntries relies on this to skip entries without a name.
std::wstring Text(PageContext* context, UINT id) {
    wchar_t text[MAX_PATH] = {};
    if (HMODULE module = ResourceModuleOf(context)) LoadStringW(module, id, text, MAX_PATH);
    return text;
}

HWND List(HWND page) { return GetDlgItem(page, kSettingsList); }

// The length the list reports leaves out the terminator, hence the extra character, and it may be
// larger than the real text, hence the cut at the end. An index that is not in the list gives an
// empty text.
std::wstring EntryText(HWND list, LRESULT index) {
    const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// Gives the position the list chose, or a negative value when the entry could not be added; the
// callers count only entries that were added.
LRESULT Append(HWND list, const std::wstring& text, LPARAM data) {
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, data);
    return at;
}

// Selecting by message sends no selection notification, so this does not lead back into
// SettingsListSelected.
void AppendPlaceholder(HWND page, PageContext* context) {
    HWND list = List(page);
    const LRESULT at = Append(list, Text(context, kPlaceholderText), kPlaceholderData);
    SendMessageW(list, CB_SETCURSEL, at, 0);
}

// The entry whose text is exactly text, searched by prefix as the list
// finds entries; -1 when there is none.
LRESULT FindExact(HWND list, const std::wstring& text) {
    const LRESULT entries = SendMessageW(list, CB_GETCOUNT, 0, 0);
    // The list searches from the entry after this one, so -1 starts at the top. For "Photo" in a
    // list of "Photo Plus" and "Photo", the first hit is 0, which is not exact, and the search
    // after 0 finds 1.
    LRESULT from = -1;
    for (LRESULT tries = 0; tries < entries; ++tries) {
        const LRESULT found = SendMessageW(list, CB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(text.c_str()));
        if (found == CB_ERR) return -1;
        if (EntryText(list, found) == text) return found;
        if (found <= from) return -1;  // the search went round
        from = found;
    }
    return -1;
}

// The name of the user setting the record names, or empty.
std::wstring AppliedName(CData* data) {
    if (data->GetSettingsMode() != 2) return {};
    wchar_t name[kAppliedNameChars] = {};
    data->GetAppliedUserSettingName(name, kAppliedNameChars);
    return name;
}

// Takes the table entries that suit the current source, colour mode and medium. The medium comes
// from the selection in the page's media list and not from the settings object, so that list must
// be filled before this runs.
int AddCustomEntries(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = List(page);
    const LPARAM media = SelectedItemData(GetDlgItem(page, kMediaList));
    const int first = TableCount(data, &CCfgDat::GetItemCountA), count = TableCount(data, &CCfgDat::GetItemCountB);
    int added = 0;
    for (int i = first; i < first + count; ++i) {
        if (!data->IsItemAvailableForSource(i, data->GetDefaultSource())) continue;
        if (TableValue(data, &CCfgDat::GetItemColorMode, i) != data->GetColorModeWord()) continue;
        if (data->GetPrintModeForEntry(i) != media) continue;
        // The record id serves twice: added to kEntryTextBase it finds the name, and as item data
        // it tells SettingsListSelected what to load. The table index i is not kept.
        const int offset = TableValue(data, &CCfgDat::GetItemRecordId, i);
        const std::wstring text = Text(context, kEntryTextBase + offset);
        // Several table entries can share one name; the first one that passes the filters stands
        // for all of them.
        if (text.empty() || FindExact(list, text) >= 0) continue;
        if (Append(list, text, offset) >= 0) ++added;
    }
    return added;
}

// Adds the stored settings from the highest index down. DrawSettingsListItem counts in the same
// direction to place its separator, so the two loops must keep the same order.
int AddUserSettings(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = List(page);
    const int main = TableCount(data, &CCfgDat::GetItemCountMain);
    int settings = 0;
    data->GetSettingCount(&settings);
    const bool widen = data->TestModelCapabilities(cfgflags::model_capabilities::kSettingsList) != 0;
    HDC dc = widen ? GetDC(list) : nullptr;
    // Text must be measured in the list's own font. The old font is selected back before the
    // device context is released.
    HGDIOBJ oldFont = dc ? SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0))) : nullptr;
    int added = 0, widest = 0;
    for (int k = settings - 1; k >= 0; --k) {
        wchar_t name[kNameChars] = {};
        data->GetUserSettingName(k, name, kNameChars);
        SourceCheckRecord check{};
        check.flags = source_check::kGivenUserSetting | source_check::kGivenMedia | source_check::kGivenSource;
        check.userSettingIndex = static_cast<WORD>(k);
        check.mediaIndex = static_cast<WORD>(data->FindMediaTypeIndexById(TableValue(data, &CUcf::GetUserSettingMediaId, k)));
        check.sourceIndex = static_cast<WORD>(data->GetSourceTableIndex());
        // Only a refusal of the setting itself or of its medium drops it; other bits in the result
        // are ignored.
        if (data->ValidateRecord(&check) & (source_check::kUserSettingRefused | source_check::kMediaRefused))
            continue;
        // Adding main puts user settings in a number range of their own: with 40 main items,
        // setting 2 gets item data 42, and SettingsListSelected gets back 42 - 40 = 2. This holds
        // only while the record ids of custom entries stay below main.
        if (Append(list, name, main + k) < 0) continue;
        ++added;
        SIZE extent{};
        if (dc && GetTextExtentPoint32W(dc, name, static_cast<int>(wcsnlen(name, kNameChars)), &extent) &&
            extent.cx > widest)
            widest = extent.cx;
    }
    if (dc) {
        SelectObject(dc, oldFont);
        ReleaseDC(list, dc);
        RECT client{};
        GetClientRect(list, &client);
        // The drop-down part is never made narrower than the control itself; the client rectangle
        // starts at 0, so its right edge is the width.
        SendMessageW(list, CB_SETDROPPEDWIDTH, widest > client.right ? widest : client.right, 0);
    }
    return added;
}

void SelectCustomEntry(HWND page, PageContext* context, int keepFirst) {
    HWND list = List(page);
    const LRESULT current = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (keepFirst && current != CB_ERR && EntryText(list, current) == Text(context, kPlaceholderText)) {
        SendMessageW(list, CB_SETCURSEL, 0, 0);
        return;
    }
    // The list selects by prefix, so each hit is compared in full and the search goes on from it.
    // The count of entries bounds the loop, because the search wraps round at the end.
    const std::wstring wanted = Text(context, kEntryTextBase + context->settings->GetItemId());
    const LRESULT entries = SendMessageW(list, CB_GETCOUNT, 0, 0);
    LRESULT found = SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str()));
    for (LRESULT tries = 0; found != CB_ERR && EntryText(list, found) != wanted && tries < entries; ++tries)
        found = SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(wanted.c_str()));
    // The search may have left an entry selected that merely begins with the wanted text; the
    // placeholder then takes over the selection.
    if (found == CB_ERR || EntryText(list, found) != wanted) AppendPlaceholder(page, context);
}

LRESULT FindUserSettingPosition(HWND page, PageContext* context) {
    HWND list = List(page);
    const std::wstring wanted = AppliedName(context->settings);
    for (LRESULT i = 0, entries = SendMessageW(list, CB_GETCOUNT, 0, 0); i < entries; ++i)
        if (EntryText(list, i) == wanted) return i;
    // Position 0 also stands for "not found". That does no harm, since SelectUserSetting uses the
    // result just as a starting point and compares the names itself.
    return 0;
}

// A setting that the list does not hold, or a record that names none,
// leaves the settings as they are: the colour-management mode says so.
void SelectUserSetting(HWND page, PageContext* context, LRESULT start) {
    CData* data = context->settings;
    HWND list = List(page);
    const std::wstring wanted = AppliedName(data);
    int settings = 0;
    data->GetSettingCount(&settings);
    // The search begins after start and reaches start itself last. With "A" at 0 and "AB" at 1, a
    // search for "A" from 0 first hits "AB", then wraps round to the exact entry.
    LRESULT found = SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(wanted.c_str()));
    for (int tries = 0; found != CB_ERR && EntryText(list, found) != wanted; ++tries) {
        // A wrapping search would repeat the same inexact hits without end, so it is given up
        // after a number of tries tied to the count of stored settings.
        if (tries >= settings + 1) {
            found = CB_ERR;
            break;
        }
        found = SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(wanted.c_str()));
    }
    if (found != CB_ERR) return;
    data->SetCmModeFive();
    AppendPlaceholder(page, context);
}

}  // namespace

// Rebuilds the list and then picks the selection from the colour-management mode: mode two selects
// the applied user setting, other modes except five select the custom entry of the current item.
// In mode five nothing is applied, so the placeholder is shown unless keepFirst is 1. The list is
// emptied first, so positions read before the call no longer hold.
void FillSettingsList(HWND page, PageContext* context, int keepFirst) {
    CData* data = context->settings;
    // The stored-list mode belongs to FillStoredList, which has the opposite test. A caller may
    // therefore call this in either mode.
    if (data->GetItemChoice() == kModeWordStoredList) return;
    SendMessageW(List(page), CB_RESETCONTENT, 0, 0);
    const int added = AddCustomEntries(page, context) + AddUserSettings(page, context);
    if (added > 0) {
        if (!data->IsCmModeFive() && data->IsCmModeTwo()) {
            SelectUserSetting(page, context, FindUserSettingPosition(page, context));
            return;
        }
        if (!data->IsCmModeFive()) {
            SelectCustomEntry(page, context, keepFirst);
            return;
        }
        if (keepFirst == 1) {
            SendMessageW(List(page), CB_SETCURSEL, 0, 0);
            return;
        }
    }
    // Reached when no entry was added, or in mode five without keepFirst 1.
    AppendPlaceholder(page, context);
}

void FillStoredList(HWND page, PageContext* context) {
    CData* data = context->settings;
    if (data->GetItemChoice() != kModeWordStoredList) return;
    HWND list = List(page);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    bool listed[kStoredListFlags] = {};
    // The second value is the end of the range and not a count, unlike the pair used in
    // AddCustomEntries.
    const int first = TableCount(data, &CCfgDat::GetItemCountSum2), end = TableCount(data, &CCfgDat::GetItemCountSum3);
    for (int i = first; i < end; ++i) {
        const int offset = TableValue(data, &CCfgDat::GetItemRecordId, i);
        const bool remembered = offset >= 0 && offset < kStoredListFlags;
        // Duplicates are recognised by record id here, not by name. An id outside 0 to 25 is not
        // remembered, so it is listed each time it passes the filters.
        if (remembered && listed[offset]) continue;
        if (TableValue(data, &CCfgDat::GetItemColorMode, i) != data->GetColorModeWord()) continue;
        if (data->GetPrintModeForEntry(i) != data->GetMediaTypeIndex()) continue;
        Append(list, Text(context, kEntryTextBase + offset), offset);
        if (remembered) listed[offset] = true;
    }
    const std::wstring wanted = Text(context, kEntryTextBase + data->GetItemId());
    // The list was just emptied, so when no entry begins with this text nothing is selected.
    SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str()));
}

// Loads the chosen entry into the settings object, then brings the rest of the page in line with
// it. The refresh calls read what the load stored, so the load must come first.
void SettingsListSelected(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = List(page);
    // A list holding just the placeholder offers no choice, so the sheet is not even marked as
    // changed.
    if (SendMessageW(list, CB_GETCOUNT, 0, 0) == 1 && SendMessageW(list, CB_GETITEMDATA, 0, 0) == kPlaceholderData)
        return;
    NotifySheetChanged(page, context);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    const LPARAM entry = selected == CB_ERR ? CB_ERR : SendMessageW(list, CB_GETITEMDATA, selected, 0);
    // The placeholder beside other entries stands for no entry either: its
    // item data is no setting to load.
    if (entry == CB_ERR || entry == kPlaceholderData) return;
    const int a = static_cast<int>(entry);
    // Choosing the entry already in force again must not load it a second time.
    if (data->IsCmModeOneOrFour() && a == data->GetItemId()) return;
    const int main = TableCount(data, &CCfgDat::GetItemCountMain);
    const int mode = data->GetItemChoice();
    // Item data at or above main means a user setting in the custom mode only; in the stored-list
    // mode the same number is a plain record id.
    const bool userSetting = mode == kModeWordCustom && a >= main;
    const int k = a - main;
    // The name alone is not enough: when the print mode has been changed since the setting was
    // applied, choosing the setting again loads it afresh.
    if (userSetting && EntryText(list, selected) == AppliedName(data) &&
        data->GetPrintModeId() == TableValue(data, &CUcf::GetUserSettingPrintModeId, k))
        return;

    if (mode != kModeWordCustom) {
        // The special mode is saved and put back, so loading a stored-list entry cannot change it.
        const DWORD kept = data->GetSpecialMode();
        data->FindListEntryB(a, kLoadFromList);
        data->SetSpecialMode(kept);
    } else if (!userSetting) {
        data->FindListEntryA(a, kLoadFromList);
    } else {
        data->ApplySettingsListEntry(a);
        // A user setting carries its own colour mode, so the radio buttons must follow it; 1 is
        // colour, any other value is mono.
        CheckRadioButton(page, kColorRadio, kMonoRadio,
                         TableValue(data, &CUcf::GetUserSettingColorMode, k) == 1 ? kColorRadio : kMonoRadio);
        EnableThirdMode(page, context);
        BYTE record[kSettingsBlockBytes] = {};
        if (data->GetSettingRecord(k, record, kSettingsBlockBytes)) data->LoadSettingsBlock(record + kSettingsBlockAt);
        MediaNoteMessage(page, context);
        QualityMessage(page, context);
    }
    data->RecomputeResolution();
    PrintAreaMessage(page, context, 0);
    SelectModePicture(page, context);
    int mediaKind = 2;
    if (userSetting) {
        // Must precede the media list, which is filled next for the setting's print mode.
        data->SetPrintModeId(static_cast<short>(TableValue(data, &CUcf::GetUserSettingPrintModeId, k)));
        mediaKind = 3;
    }
    // The media list comes before the settings list, because AddCustomEntries filters by the
    // medium selected in it. Kind 3 goes with a user setting and kind 2 with the other entries, as
    // in SettingsListDropDown.
    FillMediaList(page, context, mediaKind);
    RefreshKeepSettings(page, context);
    AdjustFitMode(context, data->GetMediaTypeIndex());
    // This replaces the entries, so the position read at the start is stale from here on; only the
    // values taken from it are still good.
    FillSettingsList(page, context, 0);
    data->ApplyIcmDefaults();
    data->ApplyPrintModeResolution();
    EnableThirdMode(page, context);
    RefreshModeControls(page, context);
    SyncOptionWordsOn(page, context, data, data->GetMediaTypeIndex());
    SyncOptionWordsOff(page, context, data, data->GetMediaTypeIndex());
    DrawSettingsPreview(page, context, kIllustration);
}

void SettingsListDropDown(HWND page, PageContext* context) {
    CData* data = context->settings;
    // With keepFirst 1, mode five shows the first entry as selected while the list is open, in
    // place of the placeholder. SettingsListClosed brings the placeholder back.
    FillSettingsList(page, context, 1);
    if (data->IsCmModeFive()) return;
    const LPARAM entry = SelectedItemData(List(page));
    if (data->GetItemChoice() != kModeWordCustom || entry < TableCount(data, &CCfgDat::GetItemCountMain)) {
        FillMediaList(page, context, 2);
        // Refilling the media list can change the selected medium, and the custom entries depend
        // on it, so the settings list is built again.
        FillSettingsList(page, context, 1);
    } else {
        FillMediaList(page, context, 3);
    }
}

void SettingsListClosed(HWND page, PageContext* context) {
    // Only mode five needs this: in it the drop-down may have replaced the placeholder with the
    // first entry although nothing was chosen.
    if (!context->settings->IsCmModeFive()) return;
    FillMediaList(page, context, 3);
    FillSettingsList(page, context, 0);
}

void DrawSettingsListItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
    if (item->CtlID != static_cast<UINT>(kSettingsList) && item->CtlID != static_cast<UINT>(kMediaList)) return;
    // An item number of -1 means that the list is empty and there is no entry to draw.
    if (item->itemID == static_cast<UINT>(-1)) return;
    CData* data = context->settings;
    // The caller's structure is read-only, so the disabled state is set on a copy. The later tests
    // use the original, which keeps the state the system sent.
    DRAWITEMSTRUCT drawn = *item;
    if (data->TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) &&
        item->CtlID == static_cast<UINT>(kMediaList)) {
        const int media = static_cast<int>(SendMessageW(item->hwndItem, CB_GETITEMDATA, item->itemID, 0));
        if (!MediaAllowed(page, context, data, media)) drawn.itemState |= ODS_DISABLED;
    }
    const LPARAM entry = DrawListItemText(page, &drawn);
    // The separator belongs in the open list only: not in the media list, a closed list or the
    // edit field of the combo box.
    if (item->CtlID != static_cast<UINT>(kSettingsList) || !SendMessageW(item->hwndItem, CB_GETDROPPEDSTATE, 0, 0) ||
        (item->itemState & kComboEditState))
        return;
    int settings = 0;
    data->GetSettingCount(&settings);
    int rejected = 0;
    // Counts the unavailable settings at the high end and stops at the first available one, so
    // gaps further down do not count.
    for (int k = settings - 1; k >= 0 && !data->IsUserSettingAvailableForSource(k, data->GetDefaultSource()); --k)
        ++rejected;
    // Item data is main + k, so this matches the highest available setting. With 40 main items, 5
    // settings and the last one unavailable, the sum is 40 + 5 - 1 = 44, and the separator goes
    // with item data 43, which is setting 3.
    if (entry + 1 == TableCount(data, &CCfgDat::GetItemCountMain) + settings - rejected) DrawItemSeparator(item, FALSE);
}
