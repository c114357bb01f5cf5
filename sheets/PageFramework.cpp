/*
 * Gives the pages of the property sheet and their sub-dialogs a common life cycle for the settings
 * record, along with shared messages, help and owner-drawn items. A page start stores the context
 * in DWLP_USER, where later calls find it again, and copies the DEVMODE once into the shared data.
 * Cancel writes that copy back before freeing it, while apply brings the copy and the session's
 * record up to the settings. Sub-dialogs do the same with a snapshot of their own, and whether it
 * still exists when they end decides if their edits are undone. Message kinds are looked up in
 * tables of string ids and completed from the current settings.
 */
#include "PageFramework.h"

#include <prsht.h>
#include <shellapi.h>

#include <iterator>
#include <new>

#include "Tooltips.h"
#include "base/GlobalBlock.h"
#include "base/Owners.h"
#include "base/ShellSeams.h"
#include "base/StringHelpers.h"
#include "driverentry/StatusLink.h"
#include "settings/Data.h"

namespace {

// Any negative id makes LoadText answer an empty string, so a row with this caption shows none.
constexpr int kNone = -1;
// Captions that are not a string id.
constexpr int kCaptionModel = -2;
// Resolved at the time of the call by PaperCaptionId, as the caption depends on the current paper
// source.
constexpr int kCaptionPaper = -3;
// Resolved to the name string of media index 1, not of the media currently chosen.
constexpr int kCaptionFirstMedia = -4;

// The caption is either a string id or one of the negative markers above, which
// ComposeDriverMessage must replace before it loads the string.
struct DriverMessageRow {
    int kind;
    int text;
    int caption;
};
// The kinds have gaps (12, 22 and 23, then 50 to 59), so rows are found by comparing kind, not by
// position. Each kind may appear once only: the search does not stop at a match, and a second row
// would win over the first.
constexpr DriverMessageRow kDriverMessages[] = {
    {0, 8021, 8022},  {1, 8017, 8018},  {2, 8019, 8020},  {3, 8024, 8025},  {4, 8032, 8031},
    {5, 8055, 8056},  {6, 8027, 8028},  {7, 8030, 8028},  {8, 8029, 8028},  {9, 8019, 8028},
    {10, 8052, 8025}, {11, 8013, 8014}, {13, 8053, 8036}, {14, 8037, 8036}, {15, 8038, 8036},
    {16, 8021, 8018}, {17, 8093, kCaptionPaper}, {18, 8094, kCaptionPaper}, {19, 8101, kCaptionPaper},
    {20, 8093, 1504}, {21, 8098, 8099}, {24, 2199, 2198}, {25, 2039, kCaptionModel},
    {26, 8254, kCaptionModel}, {27, 2037, kCaptionModel}, {28, 8094, 1502}, {29, 8093, 1542},
    {30, 8094, 1542}, {31, 8093, 1501}, {32, 8094, 1501}, {33, 8104, kCaptionFirstMedia},
    {34, 8106, 8105}, {35, 8101, 2258}, {36, 2516, 2515}, {37, 2439, 2438}, {38, 8093, 1504},
    {39, 8093, 1502}, {40, 8093, kNone}, {41, 8094, kNone}, {42, 8093, 1500}, {43, 8094, 1500},
    {44, 8093, 1548}, {45, 8093, 1549}, {46, 8094, 1548}, {47, 8095, 8136}, {48, 8093, 1544},
    {49, 8094, 1544},
    {kCustomSettingsNotWritten, 5040, 8018}, {kWatermarksNotWritten, 5040, 8036},
    {kAdjustValuesNotStored, 5040, 8079}, {kApplyNotStored, 5040, kCaptionModel},
    {kUserPaperNotWritten, 5040, 8028}};
// Appended to the body for kExtraKinds; kind 47 shows the same string as its own body.
constexpr UINT kExtraText = 8095;
constexpr UINT kUnsetSourceText = 8005;

// Kinds whose text opens with a line naming the current media. Kinds 40, 42 and 48 use the same
// string 8093 but go without that line, so the string id alone does not tell.
constexpr int kMediaKinds[] = {17, 20, 29, 31, 38, 39, 44, 45};
// Here the opening line names the media and the print quality. Kinds 41, 43 and 49 share string
// 8094 without it.
constexpr int kMediaQualityKinds[] = {18, 28, 30, 32, 46};
constexpr int kExtraKinds[] = {19, 35};

struct TableMessageRow {
    UINT caption, text, style;
};
// Message number n is row n - 1, so the order of the rows is fixed by the callers' numbers. Style
// 0x40 is the information icon and 0x44 adds Yes and No buttons, which makes the answer of
// messages 11, 12, 13 and 15 meaningful.
constexpr TableMessageRow kTableRows[kTableMessages] = {
    {5000, 5010, 0x40}, {5000, 5011, 0x40}, {5001, 5015, 0x40}, {5002, 5018, 0x40}, {5000, 5012, 0x40},
    {5001, 5016, 0x40}, {5002, 5019, 0x40}, {5003, 5015, 0x40}, {5004, 5022, 0x40}, {5002, 5020, 0x40},
    {5000, 5013, 0x44}, {5003, 5021, 0x44}, {5004, 5023, 0x44}, {5001, 5017, 0x40}, {5000, 5014, 0x44},
    {5001, 5024, 0x40}, {5037, 5039, 0},    {5037, 5040, 0},    {5038, 5039, 0},    {5038, 5040, 0},
    {5038, 5041, 0},    {5038, 5042, 0},    {5038, 5044, 0},    {5038, 5043, 0},    {5038, 5045, 0}};

// Counts the terminator, so an item shows at most 127 characters.
constexpr int kListItemChars = 128;
// Control id of the one list box DrawListItemText serves; other ids are taken for combo boxes,
// which need different messages.
constexpr int kUserPaperList = 2551;
constexpr int kModelTextChars = 128;

template <size_t N>
bool In(const int (&kinds)[N], int kind) {
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

// The buffer is emptied first, so that a negative id, an absent library or an unknown string
// leaves a valid empty text and the answer 0. Callers rely on this and mostly ignore the answer.
int LoadText(PageContext* context, int id, wchar_t* out, int size) {
    out[0] = 0;
    HMODULE module = ResourceModuleOf(context);
    if (id < 0 || module == nullptr) return 0;
    return LoadStringW(module, static_cast<UINT>(id), out, size);
}

// Takes no more than 32 characters of the name, whatever the size of the buffer; without settings
// or a name the result is empty.
void ModelName(PageContext* context, wchar_t* out, int size) {
    out[0] = 0;
    if (context && context->settings && context->settings->GetModelNamePtr())
        SafeCopyNW(out, size, context->settings->GetModelNamePtr(), 32);
}

// Turns a getter that reports success and fills a number into a plain value, with 0 for a failed
// look-up. Nested calls therefore go on with index 0 when the inner one fails.
int FieldOf(CData* data, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0;
    return (data->*get)(index, &value) ? value : 0;
}

}  // namespace

// A format string of the resource library with one number: only its first
// %d is filled, so that a string of another shape cannot read past the
// arguments.
void FormatOneNumber(wchar_t* out, int size, const wchar_t* format, int number) {
    // With the format "Error %d: %s" and number 3, the part before the mark gives "Error ", the
    // digits "3" and the rest ": %s", which is inserted as plain text. The result is "Error 3:
    // %s". A format without %d is copied as it is.
    const wchar_t* at = wcsstr(format, L"%d");
    if (at == nullptr) {
        SafeCopyW(out, size, format);
        return;
    }
    SafeCopyNW(out, size, format, static_cast<size_t>(at - format));
    wchar_t digits[16] = {};
    SafeFormatW(digits, 16, L"%d", number);
    // Measured on the buffer rather than taken from the format, because the first part may have
    // been cut to fit.
    size_t used = SafeLengthW(out, size);
    SafeFormatW(out + used, size - used, L"%s%s", digits, at + 2);
}

// A null lParam stores a null context, and ContextOf then answers null for this page.
PageContext* StartPage(HWND page, LPARAM lParam) {
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* context = sheetPage ? reinterpret_cast<PageContext*>(sheetPage->lParam) : nullptr;
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    if (context == nullptr || context->shared == nullptr) return context;
    if (HWND sheet = GetParent(page)) context->shared->sheetWindow = sheet;
    // Only the first page to start takes the snapshot, so a page opened later does not overwrite
    // it with edits already made on another page. If that attempt failed, or the blocks were
    // released since, the next page to start tries again.
    if (context->shared->devModeSnapshot == nullptr)
        context->shared->devModeSnapshot = TakeDevModeSnapshot(context->settings);
    return context;
}

// From here on ContextOf answers null, so messages that arrive late in the page's destruction find
// no context to work on.
void EndPage(HWND page) { SetWindowLongPtrW(page, DWLP_USER, 0); }

// PSM_CHANGED enables the sheet's Apply button and identifies the page by its window, so window
// must be the page itself. Answers 0 when no page has recorded the sheet yet.
int NotifySheetChanged(HWND window, PageContext* context) {
    if (context == nullptr || context->shared == nullptr || context->shared->sheetWindow == nullptr) return 0;
    SendMessageW(context->shared->sheetWindow, PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    return 1;
}

// Modal: returns with the result given to EndDialog. The owner must hold its context in DWLP_USER;
// the dialog receives it as the lParam of WM_INITDIALOG and has to store it itself if it wants to
// use ContextOf.
INT_PTR RunSubDialog(HWND owner, DLGPROC procedure, int templateId) {
    PageContext* context = ContextOf(owner);
    return DialogBoxParamW(ResourceModuleOf(context), MAKEINTRESOURCEW(templateId), owner, procedure,
                           reinterpret_cast<LPARAM>(context));
}

// The caller owns the block and gives it back through FreeGlobalBlock. Null means there is nothing
// to restore, either for want of a record or of memory.
BYTE* TakeDevModeSnapshot(CData* settings) {
    if (settings == nullptr || settings->GetWholeDevMode() == nullptr) return nullptr;
    auto* block = static_cast<BYTE*>(AllocLockedBlock(kDevModeSnapshotBytes));
    if (block) memcpy(block, settings->GetWholeDevMode(), kDevModeSnapshotBytes);
    return block;
}

// Takes the address of the pointer so that it can clear it, which turns a second release into a
// no-op and tells other code that the snapshot is gone.
void FreeGlobalBlock(BYTE** block) {
    if (block == nullptr || *block == nullptr) return;
    FreeLockedBlock(*block);
    *block = nullptr;
}

// A snapshot still present means cancel, and the settings return to it. A dialog that keeps its
// edits must therefore free its snapshot before calling this, or pass none.
void EndSubDialog(HWND dialog, PageContext* context, BYTE** snapshot, int tipIndex, INT_PTR result) {
    if (snapshot && *snapshot && context && context->settings) context->settings->SetWholeDevMode(*snapshot);
    FreeGlobalBlock(snapshot);
    RemoveDialogTips(tipIndex);
    // The result is cut to a signed 16-bit value: 1 and -1 pass unchanged, but 65536 would arrive
    // as 0.
    EndDialog(dialog, static_cast<INT16>(result));
}

namespace {

// Every pointer is cleared as it is freed, so apply, each page's cancel and the sheet's end can
// all come through here in turn.
void FreeSharedBlocks(PageSharedData* shared) {
    FreeGlobalBlock(&shared->previewImageBlock);
    FreeGlobalBlock(&shared->watermarkBlock1);
    FreeGlobalBlock(&shared->watermarkBlock2);
    FreeGlobalBlock(&shared->devModeSnapshot);
    FreeGlobalBlock(&shared->layoutSnapshot);
    FreeGlobalBlock(&shared->colorSnapshot);
    FreeGlobalBlock(&shared->subDialogSnapshot);
    // The palette is a GDI object, not a global block, and needs its own release.
    if (shared->illustrationPalette) DeleteObject(shared->illustrationPalette);
    shared->illustrationPalette = nullptr;
}

}  // namespace

// An apply may leave the sheet open: the pages keep their tooltips.
void ReleasePageData(PageContext* context) {
    // With the snapshot gone, a cancel that follows finds nothing to restore and the applied
    // settings stand.
    if (context == nullptr || context->shared == nullptr || context->settings == nullptr) return;
    FreeSharedBlocks(context->shared);
}

void CancelPageChanges(PageContext* context) {
    if (context == nullptr || context->shared == nullptr || context->settings == nullptr) return;
    // The restore must come before the release, which frees the snapshot. When several pages are
    // reset, the first one restores and the others find a null pointer and skip this.
    if (context->shared->devModeSnapshot) context->settings->SetWholeDevMode(context->shared->devModeSnapshot);
    ReleasePageData(context);
}

// Works on the shared data alone, so it can run when the settings object no longer exists.
void ReleaseSharedPageData(PageSharedData* shared) {
    if (shared == nullptr) return;
    FreeSharedBlocks(shared);
    ReleaseThreadTips();
}

// Expects a context with settings and shared data, which it uses without checking; the session may
// be null, and then only the snapshot and the page's answer are set.
void HandOverPageRecord(HWND page, PageContext* context, int pageIndex) {
    CData* data = context->settings;
    // Moves the cancel point forward: a cancel after an apply that left the sheet open returns to
    // the applied settings, not to those the sheet opened with.
    if (context->shared->devModeSnapshot)
        memcpy(context->shared->devModeSnapshot, data->GetWholeDevMode(), kDevModeSnapshotBytes);
    if (SheetSession* session = context->session) {
        auto* own = reinterpret_cast<DEVMODEW*>(session->devMode);
        // The settings may already work directly on the session's record, and then there is
        // nothing to copy.
        if (data->GetDevMode() != own) CopyDevMode(data->GetDevMode(), own);
        // The index selects one of the four handles, so only 0 to 3 report a result; another value
        // skips the report but not the copy above.
        if (session->pfnComPropSheet && pageIndex >= 0 && pageIndex < kSheetPages)
            session->pfnComPropSheet(session->hComPropSheet, CPSFUNC_SET_RESULT,
                                     reinterpret_cast<LPARAM>(session->pageHandles[pageIndex]), CPSUI_OK);
    }
    // The sheet reads this value only if the page's dialog procedure then returns TRUE for the
    // notification.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
}

void ShowPageHelp(HWND window, PageContext* context, int topic) {
    if (context == nullptr || context->help == nullptr || context->settings == nullptr) return;
    wchar_t file[MAX_PATH] = {};
    context->settings->FlnxGetModuleName(file, MAX_PATH);
    // The object may exist without having been constructed, in which case the request is dropped
    // without a message.
    if (context->help->IsConstructed()) context->help->ShowHelp(nullptr, file, topic, nullptr);
}

// Takes the context from window, which must therefore be a page or sub-dialog that keeps it in
// DWLP_USER, not the control the help is about; that control is target.
void ShowPageContextHelp(HWND window, HWND target, UINT command, const HelpTopicRow* table) {
    PageContext* context = ContextOf(window);
    if (context == nullptr || context->help == nullptr || context->settings == nullptr) return;
    wchar_t file[MAX_PATH] = {};
    context->settings->FlnxGetModuleName(file, MAX_PATH);
    if (context->help->IsConstructed()) context->help->ShowContextHelp(nullptr, target, file, command, table);
}

// The first matching group decides, so a source flagged both kGroup40 and kGroup4 gives 2257, not
// 2258. A kGroup10 source gives 2259 only on a model with capability 0x40000. Sources in none of
// the groups, and a call without settings, fall back to 2257.
int PaperCaptionId(CData* settings) {
    if (settings == nullptr) return 2257;
    int source = settings->GetSourceTableIndex();
    if (settings->TestSourceFlagsB(source, cfgflags::source_b::kGroup40)) return 2257;
    if (settings->TestSourceFlagsB(source, cfgflags::source_b::kGroup10)) return settings->TestModelCapabilities(0x40000) ? 2259 : 2257;
    if (settings->TestSourceFlagsB(source, cfgflags::source_b::kGroup4)) return 2258;
    return 2257;
}

// The buffers must hold kMessageTextChars and kMessageCaptionChars characters, as the sizes are
// not passed. A kind without a row, such as 12, leaves both empty.
void ComposeDriverMessage(PageContext* context, int kind, wchar_t* text, wchar_t* caption) {
    text[0] = caption[0] = 0;
    const DriverMessageRow* row = nullptr;
    for (const DriverMessageRow& r : kDriverMessages)
        if (r.kind == kind) row = &r;
    if (row == nullptr) return;
    CData* data = context ? context->settings : nullptr;

    wchar_t body[kMessageTextChars] = {};
    LoadText(context, row->text, body, kMessageTextChars);
    int captionId = row->caption;
    if (captionId == kCaptionPaper) captionId = PaperCaptionId(data);
    // The name number becomes a string id through MediaNameStringId: 5 gives 1105, while 120 gives
    // 4820.
    if (captionId == kCaptionFirstMedia)
        captionId = data ? static_cast<int>(MediaNameStringId(FieldOf(data, &CCfgDat::GetMediaNameNumber, 1))) : kNone;
    if (captionId == kCaptionModel)
        ModelName(context, caption, kMessageCaptionChars);
    else
        LoadText(context, captionId, caption, kMessageCaptionChars);
    // The additions below all read the settings, so without them the message is the bare body.
    if (data == nullptr) {
        SafeCopyW(text, kMessageTextChars, body);
        return;
    }

    wchar_t media[kMessageCaptionChars] = {};
    if (In(kMediaKinds, kind) || In(kMediaQualityKinds, kind))
        LoadText(context, MediaNameStringId(data->GetMediaTypeIndexEx()), media, kMessageCaptionChars);
    if (In(kMediaKinds, kind)) {
        SafeFormatW(text, kMessageTextChars, L"<<%s>>\n%s", media, body);
    } else if (In(kMediaQualityKinds, kind)) {
        int mode = data->GetPrintModeIndex();
        // Two look-ups in a row: the print mode gives its quality, the quality gives its name
        // number, and 1200 plus that number is the string. If either fails the number is 0 or
        // comes from index 0, and a name is still looked up.
        int quality = FieldOf(data, &CCfgDat::GetQualityNameNumber, FieldOf(data, &CCfgDat::GetPrintModeQuality, mode));
        wchar_t name[kMessageCaptionChars] = {}, extra[kMessageCaptionChars] = {};
        LoadText(context, 1200 + quality, name, kMessageCaptionChars);
        // Only kind 18 may name a third part. The slash is placed in the extra text itself, so the
        // opening line reads <<media/quality/extra>> with it and <<media/quality>> without.
        if (kind == 18 && !data->TestPrintModeFlags(mode, cfgflags::printmode::kBidirectionalOnly) && data->TestInkOptions(dmflags::ink::kOption2)) {
            wchar_t unset[kMessageCaptionChars] = {};
            LoadText(context, kUnsetSourceText, unset, kMessageCaptionChars);
            SafeFormatW(extra, kMessageCaptionChars, L"/%s", unset);
        }
        SafeFormatW(text, kMessageTextChars, L"<<%s/%s%s>>\n%s", media, name, extra, body);
    } else if (In(kExtraKinds, kind)) {
        wchar_t more[kMessageTextChars] = {};
        LoadText(context, kExtraText, more, kMessageTextChars);
        // Nothing is put between the two strings, so any space or line break has to be part of the
        // resource strings.
        SafeFormatW(text, kMessageTextChars, L"%s%s", body, more);
    } else {
        SafeCopyW(text, kMessageTextChars, body);
    }
}

// The caller chooses buttons and icon through style and gets the button id back from MessageBoxW.
int ShowDriverMessage(HWND owner, PageContext* context, UINT style, int kind) {
    wchar_t text[kMessageTextChars], caption[kMessageCaptionChars];
    ComposeDriverMessage(context, kind, text, caption);
    return MessageBoxW(owner, text, caption, style);
}

int ShowTableMessage(HWND owner, PageContext* context, int number) {
    // Numbers start at 1. The 0 answered outside the table is not a button id, so it cannot be
    // mistaken for a Yes or No.
    if (number < 1 || number > kTableMessages) return 0;
    const TableMessageRow& row = kTableRows[number - 1];
    wchar_t text[kMessageTextChars], caption[kMessageCaptionChars];
    LoadText(context, static_cast<int>(row.text), text, kMessageTextChars);
    LoadText(context, static_cast<int>(row.caption), caption, kMessageCaptionChars);
    return MessageBoxW(owner, text, caption, row.style);
}

// Both ends of a range are included. Controls are only ever disabled here; repeating it at each
// WM_PAINT also catches those a page has enabled again since. Without a session nothing is locked.
void LockControlsWithoutPermission(HWND page, PageContext* context, const int (*ranges)[2], size_t count) {
    if (context == nullptr || context->session == nullptr || context->session->permission != 0) return;
    for (size_t i = 0; i < count; ++i)
        for (int id = ranges[i][0]; id <= ranges[i][1]; ++id)
            if (HWND control = GetDlgItem(page, id)) EnableWindow(control, FALSE);
}

// Joins the label string and the driver's own text with one space; without settings only the label
// is shown.
void SetModelCaption(HWND control, PageContext* context) {
    wchar_t label[kMessageCaptionChars] = {}, version[kModelTextChars] = {}, text[kMessageTextChars] = {};
    LoadText(context, 8064, label, kMessageCaptionChars);
    if (context && context->settings) context->settings->GetDriverIniString(version, kModelTextChars);
    SafeFormatW(text, kMessageTextChars, L"%s %s", label, version);
    SetWindowTextW(control, text);
}

BOOL HasHtmlViewer() {
    wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    // A length of MAX_PATH or more is the size needed, not a path, and the buffer then holds
    // nothing usable.
    DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return FALSE;
    // A unique number other than 0 makes the call only build a name, without creating a file or
    // testing whether it exists. The same name comes out each time.
    if (GetTempFileNameW(folder, L"vxi", 1, name) == 0) return FALSE;
    // The extension after the last point of the file name, not of the folder.
    wchar_t* base = wcsrchr(name, L'\\');
    wchar_t* point = wcsrchr(base ? base : name, L'.');
    // Without a point the extension is added at the end of the name.
    if (point == nullptr) point = name + SafeLengthW(name, MAX_PATH);
    size_t kept = static_cast<size_t>(point - name);
    // The extension takes four characters and the terminator one: 255 kept characters just fill
    // the 260, 256 do not fit.
    if (kept + 5 > MAX_PATH) return FALSE;
    SafeCopyW(point, MAX_PATH - kept, L".htm");
    // An empty file is enough to ask what opens it.
    if (!HandleOwner(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)))
        return FALSE;
    wchar_t program[MAX_PATH] = {};
    // The look-up needs an existing file, so the deletion has to wait until after it. Values above
    // 32 mean that a program was found.
    INT_PTR found = reinterpret_cast<INT_PTR>(FindExecutableW(name, nullptr, program));
    DeleteFileW(name);
    return found > 32 ? TRUE : FALSE;
}

namespace {

constexpr std::initializer_list<const wchar_t*> kPageExtensions = {L".htm", L".html"};

// The target comes from a file and keys every user may write: only what
// the HTML viewer shows, never a program, script or help file that the
// shell would run for whoever presses the button.
bool IsGuidePage(const wchar_t* target) {
    // Web addresses are accepted at once; the remaining tests concern files only.
    if (IsWebAddress(target)) return true;
    // The shell's check walks the path without following a link before
    // the long name's look-up touches it.
    if (!NameHasExtension(target, kPageExtensions) || !IsOpenableShellTarget(target)) return false;
    // A short name stands for a long one: both must name a page.
    wchar_t longName[MAX_PATH] = {};
    // The answer is 0 on failure and the needed size when the buffer is too small, so both are
    // refused. A short name keeps only three characters of the extension: GUIDE~1.HTM may stand
    // for guide.htmfoo, which passes the first test and fails on the long name.
    const DWORD length = GetLongPathNameW(target, longName, MAX_PATH);
    return length != 0 && length < MAX_PATH && NameHasExtension(longName, kPageExtensions);
}

}  // namespace

// Tries the target the driver's key names and falls back to an error message with a number: 1 when
// the query answers neither kind 1 nor 2, 3 when a target of kind 1 did not open, 4 for kind 2.
void OpenGuide(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr) return;
    wchar_t target[MAX_PATH] = {};
    WORD kind = QueryDriverKeyString(context->settings, target, MAX_PATH);
    int number = 1;
    if (kind == 1 || kind == 2) {
        // Only kind 2 asks first, and only an explicit No stops. If either string cannot be
        // loaded, the question is left out and the guide is opened.
        if (kind == 2) {
            wchar_t text[kMessageTextChars] = {}, caption[kMessageCaptionChars] = {};
            if (LoadText(context, 2052, text, kMessageTextChars) && LoadText(context, 2051, caption, kMessageCaptionChars) &&
                MessageBoxW(window, text, caption, MB_ICONINFORMATION | MB_YESNO) == IDNO)
                return;
        }
        // The target is checked before it reaches the shell, and a refused one ends in the same
        // message as one that failed to open. As with ShellExecute, only values above 32 count as
        // success.
        if (IsGuidePage(target) &&
            reinterpret_cast<INT_PTR>(OpenShellTarget(window, nullptr, target, nullptr, nullptr, SW_SHOW)) > 32)
            return;
        number = kind + 2;
    }
    wchar_t format[kMessageTextChars] = {}, text[kMessageTextChars] = {}, caption[kMessageCaptionChars] = {};
    LoadText(context, 2050, format, kMessageTextChars);
    FormatOneNumber(text, kMessageTextChars, format, number);
    LoadText(context, 2049, caption, kMessageCaptionChars);
    MessageBoxW(window, text, caption, MB_ICONERROR);
}

// Draws one item completely and answers its item data, so the caller can add to the drawing
// according to the entry. The control's id decides between list box and combo box messages.
LPARAM DrawListItemText(HWND window, const DRAWITEMSTRUCT* item) {
    if (item == nullptr) return 0;
    bool list = item->CtlID == kUserPaperList;
    LPARAM data = SendMessageW(item->hwndItem, list ? LB_GETITEMDATA : CB_GETITEMDATA, item->itemID, 0);
    HDC dc = item->hDC;
    // Selection is tested before the disabled state, so an item that is both gets the highlight
    // text colour.
    COLORREF text = GetSysColor((item->itemState & ODS_SELECTED)   ? COLOR_HIGHLIGHTTEXT
                                : (item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                   : COLOR_WINDOWTEXT);
    COLORREF back = GetSysColor((item->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF oldText = SetTextColor(dc, text);
    COLORREF oldBack = SetBkColor(dc, back);

    // The control's text may be longer than the item's 128 characters.
    wchar_t shown[kListItemChars] = {};
    // Item -1 is an empty control or a combo box without a selection: it has no text to ask for,
    // but its background is still drawn.
    LRESULT length = item->itemID == static_cast<UINT>(-1)
                         ? -1
                         : SendMessageW(item->hwndItem, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, item->itemID, 0);
    if (length >= 0) {
        // The messages that fetch the text take no buffer size, so the whole text goes into a
        // block of its measured length before it is cut. If memory is short the item is drawn
        // blank.
        wchar_t* whole = new (std::nothrow) wchar_t[length + 1]();
        if (whole) {
            SendMessageW(item->hwndItem, list ? LB_GETTEXT : CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(whole));
            SafeCopyNW(shown, kListItemChars, whole, kListItemChars - 1);
            delete[] whole;
        }
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Two horizontal dialog units: a base width of 8 pixels gives 4.
    int x = (LOWORD(GetDialogBaseUnits()) / 4) * 2;
    // Centres the line vertically: an item from 20 to 36 with text 14 high starts at 21.
    int y = (item->rcItem.top + item->rcItem.bottom - metrics.tmHeight) / 2;
    // ETO_OPAQUE fills the whole item with the background colour in the same call, which also
    // erases what was drawn there before, even for an empty text.
    ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &item->rcItem, shown,
                static_cast<UINT>(SafeLengthW(shown, kListItemChars)), nullptr);
    // The device context belongs to the control, so its colours are put back.
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    return data;
}

void DrawItemSeparator(const DRAWITEMSTRUCT* item, BOOL atBottom) {
    if (item == nullptr) return;
    const GdiOwner<HPEN> pen(CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
    HGDIOBJ old = SelectObject(item->hDC, pen.get());
    // The rectangle's bottom edge lies just outside the item, hence the 1 taken off; otherwise the
    // line would fall on the next item.
    int y = atBottom ? item->rcItem.bottom - 1 : item->rcItem.top;
    MoveToEx(item->hDC, item->rcItem.left, y, nullptr);
    LineTo(item->hDC, item->rcItem.right, y);
    // The pen must be out of the device context before its owner deletes it on return.
    SelectObject(item->hDC, old);
}

void MeasureComboItem(HWND window, MEASUREITEMSTRUCT* item) {
    if (item == nullptr) return;
    HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageW(window, item->CtlID, WM_GETFONT, 0, 0));
    // A control that was given no font answers null and draws with the system font, so that one is
    // measured.
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    HDC dc = GetDC(window);
    // Text metrics describe the font selected in the device context; without this step the height
    // would be that of the default font.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    item->itemHeight = metrics.tmHeight;
}
