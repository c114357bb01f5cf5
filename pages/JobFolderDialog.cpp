/*
 * Lets the user pick a job folder through a drive combo and a folder list, and set the monitoring
 * and job options beside them. FillFolderList lists the current path from its root down, then its
 * subfolders, and keeps the path as the list's window text. Each entry's item data holds a
 * position in the low word and a kind in the high word, on which drawing, SelectedFolder and
 * OpenFolderEntry rely. Option changes reach the settings or the shared page data while the dialog
 * is open, so JobFolderInit records the starting state, which JobFolderOk drops and
 * JobFolderCancel uses.
 */
#include "JobFolderDialog.h"

#include <atomic>
#include <cwctype>
#include <vector>

#include "SubDialog.h"
#include "base/Owners.h"
#include "base/PathRules.h"
#include "base/StringHelpers.h"
#include "driverentry/StatusLink.h"
#include "settings/Data.h"
#include "settings/ToolCommand.h"
#include "sheets/Drawing.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(dmflags::job::kJobFolderOption == 0x10 && dmflags::job::kNetworkPrinter == 0x20 &&
              dmflags::job::kProgressMonitor == 0x40 && dmflags::job::kJobFolderExtra1 == 0x800 &&
              dmflags::job::kJobFolderExtra2 == 0x8000 && dmflags::job::kJobFolderExtra3 == 0x10000 &&
              dmflags::source_state::kProgressFixed == 0x200 && dmflags::comm::kProgressHidden == 0x2 &&
              dmflags::option::kJobFolderFlag == 0x1);

constexpr HelpTopicRow kJobFolderHelpTable[] = {
    {2501, 2305}, {2503, 2306}, {2505, 2307}, {2506, 2306}, {2508, 2308}, {2511, 2309}, {2512, 2310}, {2513, 2311},
    {2514, 2312}, {2517, 2313}, {2518, 2314}, {2519, 2315}, {2504, -1},   {1, -1},      {2, -1},      {0, 0}};

// These bitmap ids are also the kinds kept in the high word of an entry's item data. The position
// here is the picture's index in monitoringBitmaps, so loading and look-up depend on the same
// order.
constexpr int kPictureIds[kJobFolderPictures] = {2, 3, 4, 5, 6, 10, 11, 12};
// Pure blue in the pictures is left undrawn, so the entry's background shows through.
constexpr COLORREF kPictureMask = RGB(0, 0, 255);
constexpr int kItemTextChars = MAX_PATH;

// In the order of the check boxes from kJobExtraCheckFirst on; JobFolderInit and JobFolderOk pair
// them by index.
constexpr dmflags::JobOptionWord kExtraBits[] = {dmflags::job::kJobFolderExtra1, dmflags::job::kJobFolderExtra2,
                                                 dmflags::job::kJobFolderExtra3};
constexpr WORD kToolPreferences = kToolStatusWindow;

// Bits of savedMonitoringState, the state JobFolderCancel goes back to: 0x8 is monitoring on with
// the status tool enabled, 0x1 is monitoring off with it disabled.
constexpr UINT kSavedOff = 0x1;
constexpr UINT kSavedEnabled = 0x8;
constexpr int kMonitoringOffMessage = 36;
// A monitoring switch the printer did not take: "Monitoring" and the
// operation-failed text.
constexpr UINT kNotStoredCaption = 2515;
constexpr UINT kNotStoredText = 5040;

DWORD PlatformAttributes(const wchar_t* path) { return GetFileAttributesW(path); }
LRESULT PlatformList(HWND list, UINT flags, const wchar_t* pattern) {
    return SendMessageW(list, LB_DIR, flags, reinterpret_cast<LPARAM>(pattern));
}
constexpr JobFolderFileCalls kPlatformFileCalls = {PlatformAttributes, PlatformList};
// Null stands for the platform calls, so nothing has to be installed before the dialog is used.
constinit std::atomic<const JobFolderFileCalls*> g_fileCalls{nullptr};

const JobFolderFileCalls& FileCalls() {
    // Loaded once, so the pointer tested is the one used even if SetJobFolderFileCalls exchanges
    // it in between.
    const JobFolderFileCalls* calls = g_fileCalls.load();
    return calls != nullptr ? *calls : kPlatformFileCalls;
}

bool IsFolder(const wchar_t* path) {
    const DWORD attributes = JobFolderAttributes(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so a missing path must be
    // ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring ItemText(HWND list, int index, bool combo) {
    const LRESULT length = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // A bad index gives a negative length, which must not reach the buffer size below.
    if (length < 0) return L"";
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, 0);
    SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1, 0);
    GetWindowTextW(window, text.data(), length + 1);
    return text.data();
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The name inside a work-list entry's brackets ("[name]", "[-c-]").
std::wstring Bracketed(const std::wstring& entry) {
    // Entries without brackets give an empty name, which both fill functions pass over.
    if (entry.size() < 2 || entry.front() != L'[' || entry.back() != L']') return L"";
    return entry.substr(1, entry.size() - 2);
}

// A folder on a share (\\server\share\...): the document events write one
// when TEMP is redirected there.
bool OnShare(const std::wstring& path) { return path.size() > 2 && path[0] == L'\\' && path[1] == L'\\'; }

// The components of a path, root first; a share's root \\server\share is
// one component, kept whole, so that the folder joined again is not one
// relative to whatever program prints next.
std::vector<std::wstring> Components(const std::wstring& path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    if (OnShare(path)) {
        // For \\srv\pub\jobs the separators are found at 5 and 9, so \\srv\pub becomes the first
        // part and the split goes on at 10 with jobs. A path that ends within the server or share
        // name is one part as a whole.
        const size_t server = path.find(L'\\', 2);
        const size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        parts.push_back(path.substr(0, share));
        if (share == std::wstring::npos) return parts;
        start = share + 1;
    }
    for (;;) {
        const size_t end = path.find(L'\\', start);
        const std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return parts;
}

// An unknown kind gives null, as does a picture that failed to load; DrawListItem then draws the
// text alone.
HBITMAP PictureOfKind(PageContext* context, int kind) {
    for (int i = 0; i < kJobFolderPictures; ++i)
        if (kPictureIds[i] == kind) return context->shared->monitoringBitmaps[i];
    return nullptr;
}

void LoadPictures(PageContext* context) {
    HMODULE module = ResourceModuleOf(context);
    for (int i = 0; i < kJobFolderPictures; ++i)
        context->shared->monitoringBitmaps[i] = module ? LoadBitmapW(module, MAKEINTRESOURCEW(kPictureIds[i])) : nullptr;
}

void DeletePictures(PageContext* context) {
    // Each handle is cleared once deleted, so a late draw or a second call finds null and not a
    // dead bitmap.
    for (HBITMAP& picture : context->shared->monitoringBitmaps) {
        if (picture) DeleteObject(picture);
        picture = nullptr;
    }
}

void ShowSelectedFolder(HWND dialog) { SetDlgItemTextW(dialog, kJobFolderShown, ShownFolder(dialog).c_str()); }

// The list moves to a folder the user chose (a drive alone stands for its
// current folder) when it is one; otherwise it stays as it is.
void MoveToFolder(HWND dialog, const wchar_t* target, bool toTop) {
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(target, MAX_PATH, full, nullptr);
    // For a result that does not fit, GetFullPathNameW returns the size needed, so a length of
    // MAX_PATH or more means full holds no usable path.
    if (length == 0 || length >= MAX_PATH || !IsFolder(full)) return;
    // Refilling comes first, because the shown text is worked out from the list's new selection.
    FillFolderList(dialog, full);
    if (toTop) SendDlgItemMessageW(dialog, kJobFolderList, LB_SETTOPINDEX, 0, 0);
    ShowSelectedFolder(dialog);
}

// Draws one entry of the drive combo or the folder list. Both are handled here because their item
// data has the same layout; only the folder list indents by position.
void DrawListItem(PageContext* context, const DRAWITEMSTRUCT* item) {
    // An empty list asks for item -1, to draw its focus; there is no entry data to read then.
    if (static_cast<int>(item->itemID) < 0) return;
    const bool combo = item->CtlType == ODT_COMBOBOX;
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const LPARAM data = SendMessageW(item->hwndItem, combo ? CB_GETITEMDATA : LB_GETITEMDATA, item->itemID, 0);
        const int kind = HIWORD(data);
        // Four pixels for each level: the root at position 0 starts at 4, position 2 at 12.
        const int indent = combo ? 0 : (LOWORD(data) + 1) * 4;
        HDC dc = item->hDC;
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        const COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const COLORREF oldBack = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        HBITMAP picture = PictureOfKind(context, kind);
        BITMAP size{};
        if (picture) GetObjectW(picture, sizeof size, &size);
        const int height = item->rcItem.bottom - item->rcItem.top;
        // Picture and text are centred on the same line. In a row 20 high, a picture 12 high
        // starts at 4 and text 16 high at 4 + (12 - 16) / 2 = 2; without a picture the text start
        // is 10 - 8, again 2.
        const int top = item->rcItem.top + (height - size.bmHeight) / 2;
        const std::wstring text = ItemText(item->hwndItem, static_cast<int>(item->itemID), combo);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT area = item->rcItem;
        // The opaque text call also paints the whole row's background, so the picture must be
        // drawn after it.
        ExtTextOutW(dc, item->rcItem.left + indent + size.bmWidth + 4, top + (size.bmHeight - metrics.tmHeight) / 2,
                    ETO_CLIPPED | ETO_OPAQUE, &area, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        if (picture) {
            const DcOwner source(CreateCompatibleDC(dc));
            HGDIOBJ old = SelectObject(source.get(), picture);
            TransparentBlit(dc, item->rcItem.left + indent, top, source.get(), size.bmWidth, size.bmHeight,
                            kPictureMask);
            // The picture is taken out of the memory DC again, since a bitmap still selected into
            // a DC cannot be deleted by DeletePictures.
            SelectObject(source.get(), old);
        }
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
    }
    // DrawFocusRect inverts, so a second call on a focus change removes the frame. After a full
    // redraw the frame is gone with the old background and is drawn anew if the entry has the
    // focus.
    if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) {
        RECT focus = item->rcItem;
        DrawFocusRect(item->hDC, &focus);
    }
}

// ------------------------------------------------------------ start and end

// Writes the monitoring switch the dialog shows; false, after telling the
// user, when the printer keeps the other state (a user who may not change
// the printer's data). A failed write that leaves the wanted state loses
// nothing and is not told.
bool StoreMonitoring(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    const DWORD wanted = context->shared->monitoringOff != 0 ? 1 : 0;
    if (WriteQtmSetting(data->GetPrinterHandle(), data, wanted)) return true;
    DWORD stored = 0;
    ReadQtmSetting(data->GetPrinterHandle(), data, &stored);
    // wanted is 0 or 1, so this comparison needs kQtmMonitoringOff to be the lowest bit.
    if ((stored & kQtmMonitoringOff) == wanted) return true;
    wchar_t text[kMessageTextChars] = {}, caption[kMessageCaptionChars] = {};
    if (HMODULE module = ResourceModuleOf(context)) {
        LoadStringW(module, kNotStoredText, text, kMessageTextChars);
        LoadStringW(module, kNotStoredCaption, caption, kMessageCaptionChars);
    }
    MessageBoxW(dialog, text, caption, MB_ICONERROR);
    return false;
}

void JobFolderInit(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    // A block left from an earlier run is freed before its pointer is replaced. The new snapshot
    // is taken before the user can change an option.
    FreeGlobalBlock(&shared->colorSnapshot);
    shared->colorSnapshot = TakeDevModeSnapshot(data);
    const bool enabled = shared->statusToolFlag != 0;
    Check(dialog, kJobOptionCheck, data->TestJobOptions(dmflags::job::kJobFolderOption) != 0);
    // The progress box is ticked only while the status tool is enabled, even if the option bit is
    // set.
    Check(dialog, kJobProgressCheck, enabled && data->TestJobOptions(dmflags::job::kProgressMonitor) != 0);
    Enable(dialog, kJobProgressCheck, enabled);
    Enable(dialog, kJobPreferences, enabled);
    // Hiding the box does not clear its tick, and JobFolderOk may still read it.
    if (data->TestSourceState(dmflags::source_state::kProgressFixed))
        ShowControl(dialog, kJobProgressCheck, FALSE);
    if (data->TestCommWord(dmflags::comm::kProgressHidden))
        ShowWindow(GetDlgItem(dialog, kJobProgressCheck), SW_HIDE);
    Check(dialog, kJobOptionFlagCheck, data->TestOptionFlags(dmflags::option::kJobFolderFlag) != 0);
    // Must be noted before MonitoringSwitched can run, since that overwrites both shared flags.
    shared->savedMonitoringState = (shared->monitoringOff ? kSavedOff : 0) | (enabled ? kSavedEnabled : 0);
    Check(dialog, kJobMonitoringOff, shared->monitoringOff != 0);
    DWORD flags = 0, value = 0;
    SyncQtmSetting(data->GetPrinterHandle(), data, &flags, &value);
    if (flags & 0x1) Enable(dialog, kJobMonitoringOff, false);
    Check(dialog, kJobNetworkCheck, data->TestJobOptions(dmflags::job::kNetworkPrinter) != 0);
    LoadPictures(context);

    wchar_t path[MAX_PATH + 1] = {};
    SafeCopyW(path, MAX_PATH, shared->jobFolderPath);
    const size_t length = SafeLengthW(path, MAX_PATH);
    if (length > 0) {
        if (path[length - 1] == L':') SafeCopyW(path + length, MAX_PATH + 1 - length, L"\\");
        if (IsFolder(path)) FillDriveList(dialog, static_cast<wchar_t>(std::towlower(path[0])));
    }
    // Runs for a path that is no folder as well: its components are still listed. An empty path
    // gives an empty list without a selection.
    FillFolderList(dialog, path);
    ShowSelectedFolder(dialog);
    // Comes after the status tool's setting of kJobPreferences, so that without the printer key
    // the button ends up disabled either way.
    if (data->EnsurePrinterKey(4) == 0)
        for (int id : {kJobDriveList, kJobFolderList, kJobPreferences}) Enable(dialog, id, false);
    // The extra boxes may be absent from the dialog, so each is looked up before it is used.
    for (int i = 0; i < 3; ++i)
        if (GetDlgItem(dialog, kJobExtraCheckFirst + i)) Check(dialog, kJobExtraCheckFirst + i, data->TestJobOptions(kExtraBits[i]) != 0);
    DialogHelpTips(dialog, kTipJobFolderDialog);
}

void JobFolderOk(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    // The dialog stays open rather than close on a switch it did not keep.
    if (!StoreMonitoring(dialog, context)) return;
    // Only from here on is the dialog certain to close. After the return above it stays open, and
    // its lists still draw with these pictures.
    DeletePictures(context);
    const std::wstring folder = SelectedFolder(dialog);
    // Without a selection the stored folder is kept. A drive's root is stored as c: without the
    // backslash, which JobFolderInit adds when the dialog opens again.
    if (!folder.empty()) SafeCopyW(shared->jobFolderPath, MAX_PATH, folder.c_str());
    wchar_t command[MAX_PATH] = {};
    // Only the kind of tool matters here; the command text is not run.
    const int tool = BuildToolCommand(command, data->GetPrinterHandle(), kToolQuery, nullptr, data);
    if (data->TestSourceState(dmflags::source_state::kProgressFixed) && (tool == 2 || tool == 3 || tool == 4))
        data->ChangeJobOptions(dmflags::job::kProgressMonitor, Checked(dialog, kJobProgressCheck) ? 1 : 0);
    data->ChangeJobOptions(dmflags::job::kNetworkPrinter, Checked(dialog, kJobNetworkCheck) ? 1 : 0);
    for (int i = 0; i < 3; ++i)
        if (GetDlgItem(dialog, kJobExtraCheckFirst + i))
            data->ChangeJobOptions(kExtraBits[i], Checked(dialog, kJobExtraCheckFirst + i) ? 1 : 0);
    // The option changes stand, so the snapshot is released unused.
    FreeGlobalBlock(&shared->colorSnapshot);
    RemoveDialogTips(kTipJobFolderDialog);
    EndDialog(dialog, IDOK);
}

void JobFolderCancel(HWND dialog, PageContext* context) {
    PageSharedData* shared = context->shared;
    DeletePictures(context);
    // Both flags go back before StoreMonitoring, which writes the switch from monitoringOff. The
    // write is needed because switching monitoring on has already been stored at once. Its result
    // is not used: the dialog closes in either case.
    shared->statusToolFlag = (shared->savedMonitoringState & kSavedEnabled) ? 1 : 0;
    shared->monitoringOff = (shared->savedMonitoringState & kSavedOff) ? 1 : 0;
    StoreMonitoring(dialog, context);
    EndSubDialog(dialog, context, &shared->colorSnapshot, kTipJobFolderDialog, 0);
}

// Keeps the controls, the option bit and the shared flags in step with the switch. Switching on
// also ticks the progress box and sets its option, whatever they were before; switching off clears
// both.
void MonitoringSwitched(HWND dialog, PageContext* context) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    int enabled = 1;
    if (Checked(dialog, kJobMonitoringOff)) {
        shared->monitoringOff = 1;
        ShowDriverMessage(dialog, context, MB_ICONINFORMATION, kMonitoringOffMessage);
        enabled = 0;
    } else {
        shared->monitoringOff = 0;
    }
    Enable(dialog, kJobPreferences, enabled != 0);
    Enable(dialog, kJobProgressCheck, enabled != 0);
    Check(dialog, kJobProgressCheck, enabled != 0);
    data->ChangeJobOptions(dmflags::job::kProgressMonitor, enabled);
    shared->statusToolFlag = enabled;
    // Switching off waits for OK; switching on counts at once.
    if (enabled) StoreMonitoring(dialog, context);
}

void StartPreferences(PageContext* context) {
    wchar_t command[MAX_PATH] = {};
    const int tool = BuildToolCommand(command, context->settings->GetPrinterHandle(), kToolPreferences, nullptr,
                                      context->settings);
    // Other results of BuildToolCommand start nothing.
    if (tool == kToolGenerationOne || tool == kToolOther) StartProgram(command);
}

void DriveChanged(HWND dialog) {
    HWND list = GetDlgItem(dialog, kJobDriveList);
    const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    const LPARAM data = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    // The entry's text is the letter, its colon and two spaces.
    const wchar_t drive[] = {static_cast<wchar_t>(L'a' + LOWORD(data)), L':', 0};
    MoveToFolder(dialog, drive, true);
}

// A control sends several notifications under one id, so the cases for the controls above OK and
// Cancel also check the code; without that, a mere focus change could act like a choice.
void JobFolderCommand(HWND dialog, PageContext* context, int id, int code) {
    CData* data = context->settings;
    switch (id) {
        case kJobFolderList:
            if (code == LBN_SELCHANGE) ShowSelectedFolder(dialog);
            if (code == LBN_DBLCLK)
                OpenFolderEntry(dialog, static_cast<int>(SendDlgItemMessageW(dialog, kJobFolderList, LB_GETCURSEL, 0, 0)));
            break;
        case kJobDriveList:
            if (code == CBN_SELCHANGE) DriveChanged(dialog);
            break;
        case kJobMonitoringOff:
            if (code == BN_CLICKED) MonitoringSwitched(dialog, context);
            break;
        case kJobOptionCheck:
        case kJobProgressCheck:
            if (code == BN_CLICKED)
                data->ChangeJobOptions(id == kJobOptionCheck ? dmflags::job::kJobFolderOption : dmflags::job::kProgressMonitor,
                                       Checked(dialog, id) ? 1 : 0);
            break;
        case kJobPreferences:
            if (code == BN_CLICKED) StartPreferences(context);
            break;
        case kJobFolderHelp:
            if (code == BN_CLICKED) ShowPageHelp(dialog, context, kJobFolderTopic);
            break;
        case IDOK: JobFolderOk(dialog, context); break;
        case IDCANCEL: JobFolderCancel(dialog, context); break;
        default: break;
    }
}

}  // namespace

void FillDriveList(HWND dialog, wchar_t currentDrive) {
    HWND drives = GetDlgItem(dialog, kJobDriveList), work = GetDlgItem(dialog, kJobWorkList);
    SendMessageW(drives, CB_RESETCONTENT, 0, 0);
    SendMessageW(work, LB_RESETCONTENT, 0, 0);
    // The work list only gathers what the directory call finds; the entries are filtered and
    // rewritten before they go to the visible combo.
    FileCalls().list(work, DDL_DRIVES | DDL_EXCLUSIVE, L"*");
    const int count = static_cast<int>(SendMessageW(work, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const std::wstring name = Lower(Bracketed(ItemText(work, i, false)));
        // "[-c-]": the letter between the dashes.
        if (name.size() != 3 || name[0] != L'-' || name[2] != L'-' || name[1] < L'a' || name[1] > L'z') continue;
        const wchar_t letter = name[1];
        const wchar_t root[] = {letter, L':', L'\\', 0};
        // Only fixed drives are offered, so removable, network and optical drives are left out.
        if (DriveKind(root) != DRIVE_FIXED) continue;
        wchar_t text[8] = {};
        SafeFormatW(text, 8, L"%c%s", letter, L":  ");
        const LRESULT at = SendMessageW(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at < 0) continue;
        // The data goes to the index the combo returned, which need not be the loop's. For c the
        // low word is 2, which DriveChanged turns back into the letter.
        SendMessageW(drives, CB_SETITEMDATA, static_cast<WPARAM>(at), MAKELPARAM(letter - L'a', kItemFixedDrive));
        if (letter == currentDrive) SendMessageW(drives, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
}

// Rebuilds the folder list for path, which callers may pass with or without a trailing backslash.
// For c:\temp\jobs the entries are c:\, temp and jobs at positions 0 to 2, jobs as the current
// folder, followed by the subfolders at position 3.
void FillFolderList(HWND dialog, const wchar_t* path) {
    HWND list = GetDlgItem(dialog, kJobFolderList), work = GetDlgItem(dialog, kJobWorkList);
    std::wstring current = Lower(path ? path : L"");
    if (!current.empty() && current.back() == L'\\') current.pop_back();
    // Redrawing stays off until the list is complete and must be switched on again on the way out,
    // also for an empty path.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SendMessageW(work, LB_RESETCONTENT, 0, 0);
    // OpenFolderEntry reads the current folder back from this window text, so it has to change
    // together with the entries.
    SetWindowTextW(list, current.c_str());

    std::vector<std::wstring> parts = Components(current);
    const int last = static_cast<int>(parts.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        // A drive's root gets its backslash back for display; a share's root is shown as it is.
        const std::wstring text = i == 0 && !OnShare(parts[0]) ? parts[0] + L"\\" : parts[static_cast<size_t>(i)];
        // The entries must stay in the order they are added: SelectedFolder reads upwards through
        // the parents, and the selection at the end uses last as an index.
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at >= 0)
            SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at),
                         MAKELPARAM(i, i == last ? kItemCurrentFolder : kItemPathComponent));
    }
    wchar_t pattern[MAX_PATH] = {};
    // Without components there is no folder to search, and a pattern that does not fit is not
    // searched for.
    if (last >= 0 && SafeFormatW(pattern, MAX_PATH, L"%s\\*.*", current.c_str())) {
        // DDL_EXCLUSIVE keeps ordinary files out, while hidden folders are included.
        FileCalls().list(work, DDL_EXCLUSIVE | DDL_DIRECTORY | DDL_HIDDEN, pattern);
        const int count = static_cast<int>(SendMessageW(work, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const std::wstring name = Bracketed(ItemText(work, i, false));
            // Leaves out the parent entry [..] and, with it, folders whose own name begins with a
            // dot.
            if (name.empty() || name[0] == L'.') continue;
            wchar_t full[MAX_PATH] = {};
            if (!SafeFormatW(full, MAX_PATH, L"%s\\%s", current.c_str(), name.c_str())) continue;
            const DWORD attributes = JobFolderAttributes(full);
            // Folders marked read-only and those whose attributes cannot be read are not offered.
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) continue;
            const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), MAKELPARAM(last + 1, kItemSubfolder));
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    if (last < 0) return;
    // Scrolls so that the parent is the first visible entry: with last at 3 the top is entry 2.
    // For last at 0 or 1 the list starts at the root.
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(last >= 2 ? last - 1 : 0), 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(last), 0);
}

// Joins the selected entry with its parents above it. In the list c:\, temp, jobs, old, new with
// new selected, old is passed over as a mere subfolder and the result is c:\temp\jobs\new. A
// selected parent such as temp gives c:\temp, since entries below it are not read.
std::wstring SelectedFolder(HWND dialog) {
    HWND list = GetDlgItem(dialog, kJobFolderList);
    const int selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (selected < 0) return L"";
    std::wstring folder;
    for (int i = selected; i >= 0; --i) {
        const int kind = HIWORD(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (i != selected && kind != kItemPathComponent && kind != kItemCurrentFolder) continue;
        std::wstring part = ItemText(list, i, false);
        if (part.empty() || part.back() != L'\\') part += L'\\';
        folder = part + folder;
    }
    // Every part was given a trailing backslash, so one is left over at the end; for a root alone
    // this leaves c:.
    if (!folder.empty()) folder.pop_back();
    return folder;
}

// For display, the root c: gets its backslash back; other folders stay as SelectedFolder gives
// them.
std::wstring ShownFolder(HWND dialog) {
    std::wstring folder = SelectedFolder(dialog);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    return folder;
}

void OpenFolderEntry(HWND dialog, int index) {
    HWND list = GetDlgItem(dialog, kJobFolderList);
    // A double-click without a selection arrives as index -1 and ends here.
    if (index < 0 || index >= static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0))) return;
    const LPARAM data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    const int kind = HIWORD(data), position = LOWORD(data);
    // The current folder is already open, so a double-click on it would only refill the same list.
    if (kind == kItemCurrentFolder) return;
    std::wstring target;
    if (kind == kItemPathComponent && position > 0) {
        // By position, not by name: a name may occur more than once.
        const std::vector<std::wstring> parts = Components(WindowText(list));
        for (int i = 0; i <= position && i < static_cast<int>(parts.size()); ++i)
            target += (i == 0 ? L"" : L"\\") + parts[static_cast<size_t>(i)];
    } else if (kind == kItemSubfolder) {
        // The window text has no trailing backslash, so c: and temp join to c:\temp.
        target = WindowText(list) + L"\\" + ItemText(list, index, false);
    } else {
        // The root's own text is already a full path. Its backslash matters: c: alone would open
        // the drive's current folder.
        target = ItemText(list, index, false);
    }
    if (target.empty() || target.size() >= MAX_PATH) return;
    MoveToFolder(dialog, target.c_str(), false);
}

// Only the pointer is kept, so the table must live as long as it is installed. The previous
// pointer is returned so that it can be put back; null selects the platform calls again.
const JobFolderFileCalls* SetJobFolderFileCalls(const JobFolderFileCalls* calls) { return g_fileCalls.exchange(calls); }

// IsFolder and FillFolderList both ask through here, so a replaced table answers for both.
DWORD JobFolderAttributes(const wchar_t* path) { return FileCalls().attributes(path); }

INT_PTR CALLBACK JobFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (PageContext* context = KeepSubDialogContext(dialog, lParam)) JobFolderInit(dialog, context);
        return TRUE;
    }
    // Windows asks for the height of an owner-drawn combo while the dialog's controls are being
    // created, before WM_INITDIALOG, so this must be answered before the context is looked up.
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlID != static_cast<UINT>(kJobDriveList)) return FALSE;
        MeasureComboItem(dialog, item);
        return TRUE;
    }
    PageContext* context = SubDialogContext(dialog);
    // Messages that come before WM_INITDIALOG has kept a context are left to the default handling.
    if (context == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND: JobFolderCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID != static_cast<UINT>(kJobDriveList) && item->CtlID != static_cast<UINT>(kJobFolderList))
                return FALSE;
            DrawListItem(context, item);
            // A selection set by message sends no LBN_SELCHANGE, so the shown folder is also
            // refreshed whenever an entry is redrawn.
            if (item->CtlID == static_cast<UINT>(kJobFolderList)) ShowSelectedFolder(dialog);
            return TRUE;
        }
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), context, kTipJobFolderDialog); return TRUE;
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(dialog, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kJobFolderHelpTable);
            return TRUE;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(dialog, dialog, HELP_CONTEXTMENU, kJobFolderHelpTable); return TRUE;
        default: return FALSE;
    }
}
