// The maintenance page's procedure: its start, the picture buttons and
// what they run, the job folder, the driver-update program, apply and
// cancel, painting and the buttons' pictures.
#include "MaintenancePage.h"

#include <prsht.h>
#include <winspool.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>

#include "JobFolderDialog.h"
#include "PrinterAdjustDialog.h"
#include "UtilityLibrary.h"
#include "base/HeldFolders.h"
#include "base/PathRules.h"
#include "base/ShellSeams.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "driverentry/PrinterState.h"
#include "driverentry/StatusLink.h"
#include "modeldata/VXFile.h"
#include "settings/Data.h"
#include "settings/ToolCommand.h"
#include "sheets/Drawing.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::model_variant_word::kRenderOption100 == 0x100 &&
              cfgflags::model_capabilities::kSingleAdjustValue == 0x4000 &&
              cfgflags::model_capabilities::kNoAdjustReport == 0x80 &&
              (cfgflags::model_render_info_kinds::kIwfInfo | cfgflags::model_render_info_kinds::kHtInfo) == 0x3 &&
              cfgflags::model_features::kInkReplacement == 0x100);

// Each group of four control ids shares one topic: 2310, 2300, 2320 and 2340 all lead to 1025. The
// pair of zeros ends the table.
constexpr HelpTopicRow kMaintenanceHelp[] = {
    {2310, 1025}, {2300, 1025}, {2320, 1025}, {2340, 1025}, {2311, 1026}, {2301, 1026}, {2321, 1026},
    {2341, 1026}, {2312, 1027}, {2302, 1027}, {2322, 1027}, {2342, 1027}, {2313, 1028}, {2303, 1028},
    {2323, 1028}, {2343, 1028}, {2314, 1029}, {2304, 1029}, {2324, 1029}, {2344, 1029}, {2315, 1030},
    {2305, 1030}, {2325, 1030}, {2345, 1030}, {2316, 1031}, {2306, 1031}, {2326, 1031}, {2346, 1031},
    {2332, 1032}, {2333, 1033}, {2330, -1},   {2331, -1},   {0, 0}};

// What a caller without permission to change the settings sees disabled.
constexpr int kLockedRanges[][2] = {{2300, 2307}, {2310, 2317}, {2320, 2327}, {2330, 2332}, {2340, 2347}, {2333, 2333}};


constexpr wchar_t kDownloadSection[] = L"Download";
constexpr wchar_t kDownloadProgram[] = L"DOWN_EXE";
constexpr wchar_t kDownloadLibrary[] = L"DOWN_DLL";
constexpr int kToolCommandChars = MAX_PATH;

// Without withNote the third label keeps whatever state it had; it is not disabled along with the
// rest.
void EnableRow(HWND page, int button, bool on, bool withNote) {
    Enable(page, button, on);
    Enable(page, MaintenanceLabels(button, 0), on);
    Enable(page, MaintenanceLabels(button, 1), on);
    if (withNote) Enable(page, MaintenanceLabels(button, 2), on);
}

void ShowRow(HWND page, int button, BOOL show) {
    // Not every row has all three labels, so ids that the dialog does not contain are skipped.
    for (int id : {button, MaintenanceLabels(button, 0), MaintenanceLabels(button, 1), MaintenanceLabels(button, 2)})
        if (GetDlgItem(page, id)) ShowControl(page, id, show);
}

// The model gives the printer adjustment dialog something to show.
bool HasAdjustmentGroup(CData* data) {
    using namespace cfgflags;
    // Any one of the three tests is enough; when all fail, MaintenanceButtonAvailability hides the
    // whole adjustment row.
    return data->TestModelVariantWord(model_variant_word::kRenderOption100) ||
           data->TestModelCapabilities(model_capabilities::kSingleAdjustValue | model_capabilities::kNoAdjustReport) ||
           data->TestModelRenderInfoKinds(model_render_info_kinds::kIwfInfo | model_render_info_kinds::kHtInfo);
}

// Read from the shared data at every call, so a changed flag counts from the next call on.
bool MonitoringEnabled(PageContext* context) { return context->shared->statusToolFlag != 0; }

// A key of the "Download" section: a file name of the driver's folder.
bool ReadDownloadKey(CData* data, const wchar_t* key, wchar_t* out, DWORD chars) {
    // A missing or empty key gives false. After a refusal out can still hold the refused value, so
    // callers must go by the result and not by the buffer.
    out[0] = 0;
    if (data->GetIniString(kDownloadSection, key, out, chars, L"", nullptr) <= 0 || out[0] == 0) return false;
    // A value that leaves the folder or carries quotation marks is not ours
    // to start or to pass on.
    return std::wcspbrk(out, L"\\/:\"") == nullptr && std::wcscmp(out, L".") != 0 && std::wcscmp(out, L"..") != 0;
}

bool DriverFolder(CData* data, wchar_t* folder) {
    folder[0] = 0;
    HANDLE printer = data->GetPrinterHandle();
    DWORD needed = 0;
    // This call passes no buffer, so it fails by design and reports the bytes that level 2 needs.
    // If needed stays 0, the printer could not be asked at all, and the folder counts as not
    // found.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    return needed != 0 && GetDriverDirectory(printer, folder, needed) && folder[0] != 0;
}

void DrawPictureButton(PageContext* context, const DRAWITEMSTRUCT* item) {
    if (item->CtlType != ODT_BUTTON) return;
    HMODULE module = ResourceModuleOf(context);
    // Pictures are numbered in the order of the button ids: the button two ids after
    // kMaintStatusTool uses the base plus 2. A new button in this range needs its picture at the
    // matching number.
    const int picture = kMaintButtonPictureBase + static_cast<int>(item->CtlID) - kMaintStatusTool;
    // The owner deletes the bitmap on every way out. Without a module or a picture the button is
    // left undrawn.
    const GdiOwner<HBITMAP> bitmap(module ? LoadBitmapW(module, MAKEINTRESOURCEW(picture)) : nullptr);
    if (!bitmap) return;
    DrawBitmapButton(item, bitmap.get());
    if (item->itemState & ODS_FOCUS) {
        // The focus frame lies 4 pixels inside the button and is drawn after the bitmap, which
        // would otherwise cover it.
        RECT focus = item->rcItem;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(item->hDC, &focus);
    }
}

}  // namespace

// ------------------------------------------------------------ start

void MaintenanceButtonAvailability(HWND page, PageContext* context) {
    CData* data = context->settings;
    const bool monitoring = MonitoringEnabled(context);
    EnableRow(page, kMaintStatusTool, monitoring, false);
    // A hidden row can still be enabled or disabled by later steps without becoming visible again.
    if (!HasAdjustmentGroup(data)) ShowRow(page, kMaintPrinterAdjust, FALSE);
    if (data->TestModelFeatures(cfgflags::model_features::kInkReplacement)) {
        // The notes of these two rows are switched here along with the rest. FollowMonitoring
        // passes false and leaves the notes alone.
        EnableRow(page, kMaintInkReplacement, monitoring, true);
        EnableRow(page, kMaintAutoCleaning, monitoring, true);
    } else {
        ShowRow(page, kMaintInkReplacement, FALSE);
    }
    UtilityLibrary binding;
    OpenUtilityLibrary(&binding, data);
    const wchar_t* path = UtilityLibraryPath(&binding);
    // The three cleaning and alignment buttons need the library's file on disk. Neither a missing
    // path nor a path to a missing file enables them.
    const bool library = path != nullptr && CVXFile::Exists(path);
    for (int button : {kMaintHeadCleaning, kMaintHeadAlignment, kMaintNozzleCheck}) EnableRow(page, button, library, false);
    // Automatic cleaning follows monitoring on every model, so this stands outside the feature
    // test above.
    EnableRow(page, kMaintAutoCleaning, monitoring, false);
    // The path obtained from the binding is not used past this point.
    CloseUtilityLibrary(&binding);
}

// The part of the availability rules that depends on monitoring, repeated after the job folder
// dialog. The buttons that depend on the utility library keep their state.
void FollowMonitoring(HWND page, PageContext* context) {
    const bool monitoring = MonitoringEnabled(context);
    EnableRow(page, kMaintStatusTool, monitoring, false);
    EnableRow(page, kMaintAutoCleaning, monitoring, false);
    // The ink-replacement button and its automatic cleaning follow monitoring.
    if (context->settings->TestModelFeatures(cfgflags::model_features::kInkReplacement))
        EnableRow(page, kMaintInkReplacement, monitoring, false);
}

void MaintenancePageInit(HWND page, PageContext* context) {
    CData* data = context->settings;
    data->UpdateUserPaperEntry();
    MaintenanceButtonAvailability(page, context);
    // The folder is not read yet. While this is 0, applying the page writes no folder to the
    // printer, so a user who never opens the dialog changes nothing there.
    context->shared->jobFolderPrepared = 0;
    SetModelCaption(GetDlgItem(page, kMaintModelCaption), context);
    data->SetUiState(2);
    // One request, so that the status program has a fresh reply ready when
    // the adjustment dialog asks.
    if (CPrinterState* state = NewPrinterState(data)) {
        state->RequestStatus();
        delete state;
    }
    // Starts at 0, and only a value of exactly 1 counts as switched off.
    DWORD qtm = 0;
    ReadQtmSetting(data->GetPrinterHandle(), data, &qtm);
    context->shared->monitoringOff = qtm == 1 ? 1 : 0;
    DialogHelpTips(page, kTipMaintenancePage);
    // Without this printer key the adjustment row stays visible but is disabled, whereas a model
    // with nothing to adjust has the row hidden.
    if (data->EnsurePrinterKey(4) == 0)
        for (int id : {MaintenanceLabels(kMaintPrinterAdjust, 0), MaintenanceLabels(kMaintPrinterAdjust, 2),
                       static_cast<int>(kMaintPrinterAdjust), MaintenanceLabels(kMaintPrinterAdjust, 1)})
            Enable(page, id, false);
    if (DriverUpdateOffered(data))
        Enable(page, kMaintDriverUpdate, true);
    else
        ShowControl(page, kMaintDriverUpdate, FALSE);
}

// ------------------------------------------------------------ buttons

void StartStatusTool(HWND page, PageContext* context) {
    wchar_t command[kToolCommandChars] = {};
    const short tool = context->settings->BuildUtilityCommand(command, kToolCommandChars, kToolStatusProgram, nullptr);
    // Any other kind of tool ends here without a message; the error box is kept for a program that
    // was found but did not start.
    if (tool != kToolGenerationOne && tool != kToolOther) return;
    if (StartProgram(command) == 1) return;
    // Both texts start empty, so the error box still appears when the resource module is missing,
    // though without words.
    wchar_t text[kMessageTextChars] = {}, caption[kMessageCaptionChars] = {};
    if (HMODULE module = ResourceModuleOf(context)) {
        LoadStringW(module, kStatusToolFailedText, text, kMessageTextChars);
        LoadStringW(module, kStatusToolFailedCaption, caption, kMessageCaptionChars);
    }
    MessageBoxW(page, text, caption, MB_ICONERROR);
}

namespace {

// The job folder the printer's items name, which every user may set, as an
// administrator's process opens it: only a folder of a local drive (no
// share, device or "\\?\" form, which the text tells) whose folders, from
// the drive's root down, are held as they are judged, none of them a link
// to elsewhere, and the last one writable. While this lives none of them
// can be renamed or replaced.
class HeldJobFolder {
public:
    // A bare drive has no folder below its root to hold, so the chain gets an empty path and the
    // root is opened separately below.
    explicit HeldJobFolder(const wchar_t* path) : m_folders(IsDriveAlone(path) ? L"" : path) {
        HANDLE last = m_folders.Above(0);
        if (IsDriveAlone(path)) {
            // The backslash is added even for "c:", because a drive letter with a colon alone
            // means the current folder of that drive and not its root.
            const wchar_t root[] = {path[0], L':', L'\\', 0};
            const UINT kind = DriveKind(root);
            // For these kinds of drive m_root stays empty, and the test below then finds the
            // folder unusable.
            if (kind != DRIVE_REMOTE && kind != DRIVE_NO_ROOT_DIR && kind != DRIVE_UNKNOWN) m_root = OpenFolderStep(root);
            last = m_root.get();
        }
        FILE_BASIC_INFO basic = {};
        // The attributes are read through the held handle and not by path, so the folder judged is
        // the one being held. Attributes 0x10 (a directory) are usable, while 0x11 (read-only) and
        // 0x410 (a reparse point) are not.
        m_usable = last != nullptr && GetFileInformationByHandleEx(last, FileBasicInfo, &basic, sizeof basic) &&
                   (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                   (basic.FileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    }
    // Copies would have to share the handles. std::optional builds the object in place with
    // emplace, so it needs neither copying nor moving.
    HeldJobFolder(const HeldJobFolder&) = delete;
    HeldJobFolder& operator=(const HeldJobFolder&) = delete;
    bool Usable() const { return m_usable; }

private:
    // "c:" or "c:\", which the dialog keeps for a drive's root.
    static bool IsDriveAlone(const wchar_t* path) {
        // Setting bit 0x20 turns an ASCII capital into its small letter, so one range test covers
        // both. The tests below go from left to right and stop at the first mismatch, so a short
        // path is not read past its end.
        const wchar_t letter = static_cast<wchar_t>(path[0] | 0x20);
        return letter >= L'a' && letter <= L'z' && path[1] == L':' &&
               (path[2] == 0 || (path[2] == L'\\' && path[3] == 0));
    }

    HeldFolders m_folders;
    // Open only for a drive's root; a longer path is held by m_folders.
    HandleOwner m_root;
    bool m_usable = false;
};

// The temporary folder, else the Windows folder, in its long form.
void TakeFallbackFolder(wchar_t* path) {
    wchar_t found[MAX_PATH] = {};
    const DWORD temp = GetTempPathW(MAX_PATH, found);
    // GetTempPathW returns the size it needs when the buffer is too small, so a result of MAX_PATH
    // or more is a failure just like 0.
    if (temp == 0 || temp >= MAX_PATH) {
        const UINT windows = GetWindowsDirectoryW(found, MAX_PATH);
        // An empty name makes the long-form call below fail, which leads to the last attempt with
        // the Windows folder.
        if (windows == 0 || windows >= MAX_PATH) found[0] = 0;
    }
    const DWORD length = GetLongPathNameW(found, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        const UINT windows = GetWindowsDirectoryW(path, MAX_PATH);
        // If that fails too, the path is left empty rather than cut off.
        if (windows == 0 || windows >= MAX_PATH) path[0] = 0;
    }
}

// The folder of the printer's items, judged and, when usable, held; the
// fallback otherwise.
void JudgeItemFolder(PageSharedData* shared, bool read, std::optional<HeldJobFolder>& held) {
    // emplace first releases whatever was held before. A usable folder stays held until the
    // caller's optional goes away, which is why the optional is passed in.
    if (read && held.emplace(shared->jobFolderPath).Usable()) {
        shared->jobFolderFromPrinter = 1;
        return;
    }
    held.reset();
    // The fallback is marked as not coming from the printer, so later openings of the dialog take
    // it as it stands.
    shared->jobFolderFromPrinter = 0;
    TakeFallbackFolder(shared->jobFolderPath);
}

// The prepared folder's judgement stays in held.
void PrepareJobFolderHolding(PageContext* context, std::optional<HeldJobFolder>& held) {
    PageSharedData* shared = context->shared;
    // From here on, applying the page writes the folder to the printer, even if it turns out to be
    // the fallback.
    shared->jobFolderPrepared = 1;
    wchar_t* path = shared->jobFolderPath;
    // The size is in bytes and leaves out the last character. Together with the clearing below,
    // this keeps the text terminated even if the stored value has no terminator of its own.
    DWORD size = sizeof shared->jobFolderPath - sizeof(wchar_t);
    std::memset(path, 0, sizeof shared->jobFolderPath);
    const bool read = GetPrinterItem(context->settings, kRegTempFilePath, path, &size);
    path[MAX_PATH - 1] = 0;
    JudgeItemFolder(shared, read, held);
}

}  // namespace

void PrepareJobFolder(PageContext* context) {
    // The hold ends when this function returns; only the path and its flags remain.
    // OpenJobFolderDialog therefore judges a printer's folder again.
    std::optional<HeldJobFolder> held;
    PrepareJobFolderHolding(context, held);
}

void OpenJobFolderDialog(HWND page, PageContext* context) {
    PageSharedData* shared = context->shared;
    // The printer's folder is held while the dialog lists it, and judged
    // again at every opening: a folder of its path may have become a link
    // since. A folder the user chose in the dialog is the user's own.
    std::optional<HeldJobFolder> held;
    // The first opening reads the printer's item, and later ones judge the same path again. A path
    // that did not come from the printer is passed to the dialog unchanged.
    if (shared->jobFolderPrepared == 0)
        PrepareJobFolderHolding(context, held);
    else if (shared->jobFolderFromPrinter != 0)
        JudgeItemFolder(shared, true, held);
    // The dialog works on the shared path, so a copy is needed to tell afterwards whether the user
    // picked another folder.
    wchar_t listed[MAX_PATH] = {};
    SafeCopyW(listed, MAX_PATH, shared->jobFolderPath);
    if (RunSubDialog(page, JobFolderDlgProc, kJobFolderTemplate) == 0) return;
    // The comparison ignores case, so confirming the same folder keeps it marked as the printer's.
    // A different one loses the mark and is not judged again.
    if (CompareStringOrdinal(listed, -1, shared->jobFolderPath, -1, TRUE) != CSTR_EQUAL) shared->jobFolderFromPrinter = 0;
    // The dialog may have changed the monitoring flag, so the rows that depend on it are set
    // again.
    FollowMonitoring(page, context);
    if (!MonitoringEnabled(context)) context->settings->NormalizeDuplex();
    NotifySheetChanged(page, context);
}

bool DriverUpdateOffered(CData* data) {
    // The two values are read just to see that they are acceptable; BuildDriverUpdateCommand reads
    // them again when the button is pressed.
    wchar_t value[MAX_PATH];
    return ReadDownloadKey(data, kDownloadProgram, value, MAX_PATH) &&
           ReadDownloadKey(data, kDownloadLibrary, value, MAX_PATH);
}

bool BuildDriverUpdateCommand(CData* data, HWND root, wchar_t* program, size_t programChars, wchar_t* parameters,
                              size_t parameterChars) {
    // Both results are emptied first, so an early failure leaves no half-built command behind.
    program[0] = parameters[0] = 0;
    wchar_t folder[MAX_PATH] = {}, dataFile[MAX_PATH] = {}, executable[MAX_PATH] = {}, library[MAX_PATH] = {};
    if (!DriverFolder(data, folder) || data->FlnxGetFilePath(dataFile, MAX_PATH) == 0) return false;
    if (!ReadDownloadKey(data, kDownloadProgram, executable, MAX_PATH)) return false;
    if (!ReadDownloadKey(data, kDownloadLibrary, library, MAX_PATH)) return false;
    wchar_t model[kModelNameChars + 1] = {};
    // The array has room for the terminator after kModelNameChars characters. A record without a
    // model name gives an empty pair of quotation marks.
    if (const wchar_t* own = data->GetModelNamePtr()) SafeCopyNW(model, kModelNameChars + 1, own, kModelNameChars);
    // The model name comes with the caller's record: one that would close
    // its quotation is not passed on.
    if (HasQuotationMark(model)) return false;
    // Window handles have 32 significant bits even in 64-bit Windows, so dropping the upper half
    // loses nothing.
    const unsigned window = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(root) & 0xFFFFFFFFu);
    // Folder and file are joined without a separator, so the folder has to end in a backslash.
    // With "C:\drv\", "down.dll" and window 0x1a2b the parameters end in /R "C:\drv\down.dll" /W
    // "00001a2b".
    return SafeFormatW(program, programChars, L"%s%s", folder, executable) &&
           SafeFormatW(parameters, parameterChars, L" /P \"%s\" /R \"%s%s\" /W \"%08x\"", model, folder, library, window);
}

void StartDriverUpdate(HWND page, PageContext* context) {
    wchar_t program[MAX_PATH] = {}, parameters[3 * MAX_PATH] = {};
    // The program is given the sheet's top-level window, not the page. If the command cannot be
    // built, the click has no effect and no message appears.
    if (!BuildDriverUpdateCommand(context->settings, GetAncestor(page, GA_ROOT), program, MAX_PATH, parameters,
                                  3 * MAX_PATH))
        return;
    OpenShellTarget(page, L"open", program, parameters, nullptr, SW_SHOW);
}

void MaintenancePageCommand(HWND page, PageContext* context, int controlId) {
    switch (controlId) {
        case kMaintStatusTool: StartStatusTool(page, context); break;
        case kMaintHeadCleaning:
        case kMaintHeadAlignment:
        case kMaintNozzleCheck:
        case kMaintInkReplacement:
        case kMaintAutoCleaning: RunUtilityForControl(context->settings, controlId); break;
        case kMaintPrinterAdjust:
            // A result of 0 means that nothing was taken over, so the sheet is not marked as
            // changed.
            if (RunSubDialog(page, PrinterSettingsDlgProc, kPrinterAdjustTemplate) != 0) NotifySheetChanged(page, context);
            break;
        case kMaintJobFolder: OpenJobFolderDialog(page, context); break;
        case kMaintDriverUpdate: StartDriverUpdate(page, context); break;
        default: break;
    }
}

// ------------------------------------------------------------ apply, painting

void MaintenancePageApply(HWND page, PageContext* context) {
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    // Writes the folder only when it was prepared during this session of the page.
    if (shared->jobFolderPrepared == 1) {
        data->EnsurePrinterKey(4);
        // The size of a REG_SZ value counts bytes and includes the terminator: a path of 10
        // characters is stored as 22 bytes.
        const DWORD bytes = static_cast<DWORD>((SafeLengthW(shared->jobFolderPath, MAX_PATH) + 1) * sizeof(wchar_t));
        if (!SetPrinterItem(data, kRegTempFilePath, REG_SZ, shared->jobFolderPath, bytes))
            ShowDriverMessage(page, context, MB_OK | MB_ICONEXCLAMATION, kApplyNotStored);
    }
    // Runs even when the folder could not be stored, so that failure does not hold back the other
    // settings.
    HandOverPageRecord(page, context, kSheetPages - 1);
}

void MaintenancePagePaint(HWND page, PageContext* context) {
    PAINTSTRUCT paint;
    // BeginPaint marks the window as painted; without this pair Windows would keep sending
    // WM_PAINT.
    BeginPaint(page, &paint);
    EndPaint(page, &paint);
    // Repeated at every paint, so controls that other steps have enabled since are locked again
    // for a user without permission.
    LockControlsWithoutPermission(page, context, kLockedRanges);
}

void MaintenancePageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item) {
    (void)page;
    if (item->CtlID >= static_cast<UINT>(kMaintStatusTool) && item->CtlID <= static_cast<UINT>(kMaintButtonLast))
        DrawPictureButton(context, item);
}

INT_PTR CALLBACK MaintenancePageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        PageContext* context = StartPage(page, lParam);
        // An incomplete context leaves the page open but not set up, and the check further down
        // then ignores its messages.
        if (context && context->settings && context->shared) MaintenancePageInit(page, context);
        return TRUE;
    }
    // Handled before the context is checked, so the tooltips and the page's data are released even
    // if the setup never ran.
    if (message == WM_DESTROY) {
        RemoveDialogTips(kTipMaintenancePage);
        EndPage(page);
        return FALSE;
    }
    PageContext* context = ContextOf(page);
    // Messages can arrive before WM_INITDIALOG has stored the context, and they are left to the
    // dialog manager.
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) MaintenancePageCommand(page, context, LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            const auto* notification = reinterpret_cast<const NMHDR*>(lParam);
            // Tooltip requests come through WM_NOTIFY as well, so they are answered before the
            // sheet's own codes are looked at.
            AnswerTipText(notification, context, kTipMaintenancePage);
            switch (notification->code) {
                case PSN_APPLY:
                    // Applying comes first, because it still reads the settings and shared data
                    // reached through the context that is released next.
                    MaintenancePageApply(page, context);
                    ReleasePageData(context);
                    break;
                case PSN_RESET: CancelPageChanges(context); break;
                case PSN_HELP: ShowPageHelp(page, context, kMaintenancePageTopic); break;
                default: break;
            }
            return TRUE;
        }
        case WM_DRAWITEM:
            MaintenancePageDrawItem(page, context, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_PAINT: MaintenancePagePaint(page, context); return TRUE;
        case WM_TIMER: return TRUE;
        case WM_HELP: {
            const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
            ShowPageContextHelp(page, static_cast<HWND>(help->hItemHandle), HELP_WM_HELP, kMaintenanceHelp);
            return TRUE;
        }
        case WM_CONTEXTMENU: ShowPageContextHelp(page, page, HELP_CONTEXTMENU, kMaintenanceHelp); return TRUE;
        default: return FALSE;
    }
}
