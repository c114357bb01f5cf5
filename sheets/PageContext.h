// The records of a property-sheet session: the session itself, the context
// it hands to every page (kept in DWLP_USER by the pages and passed on to
// their sub-dialogs) and the data the pages share. The session makes them
// zero-filled in its private heap and never runs a constructor or a
// destructor on them, so they stay plain records. All of it lives on the
// sheet's thread.
#pragma once
#include <windows.h>

#include <compstui.h>

#include <cstddef>
#include <type_traits>

class CData;
class CHHelp;
struct PageContext;

constexpr int kDevModeSnapshotBytes = 1016;
constexpr int kEditStateWords = 13;
constexpr int kSheetPages = 4;
constexpr int kPropertyBlockBytes = 88;

// Start markers (DEVMODE byte 952, then the shared data): four characters,
// the first in the most significant byte.
constexpr UINT32 StartMarker(char a, char b, char c, char d) {
    return static_cast<UINT32>(static_cast<BYTE>(a)) << 24 | static_cast<UINT32>(static_cast<BYTE>(b)) << 16 |
           static_cast<UINT32>(static_cast<BYTE>(c)) << 8 | static_cast<BYTE>(d);
}
constexpr UINT32 kMarkerColorAdjust = StartMarker('V', 'X', 'A', 'D');
constexpr UINT32 kMarkerColorAdjustW = StartMarker('V', 'X', 'A', 'W');
constexpr UINT32 kMarkerMaintenance = StartMarker('V', 'X', 'U', 'T');

// One per sheet (or per call without a sheet).
struct SheetSession {
    HANDLE heap;  // the session's private heap, holding everything below and the pages' records
    PFNCOMPROPSHEET pfnComPropSheet;
    HANDLE hComPropSheet;
    INT32 permission;     // 1 when the caller may change the settings (no DM_NOPERMISSION)
    INT32 pagesPrepared;  // 1 once the pages exist: their dialogs then ask track bars for the long notification
    BYTE propertyBlock[kPropertyBlockBytes];  // the printer's "VXProperty" value
    BYTE devMode[kDevModeSnapshotBytes];      // the working copy; the pages copy the result here on apply
    HANDLE printer;
    HANDLE pageHandles[kSheetPages];  // what the common library answered for each page added
    HMODULE resourceLibrary;  // the pages' resources, which DestroySheetSession frees
    CData* settings;
    CHHelp* help;
    // The context the document sheet hands its pages: the session frees
    // what the pages still hold in its shared data when the sheet ends.
    PageContext* context;
};

// Zero-filled block shared by the four pages and their sub-dialogs.
struct PageSharedData {
    HWND sheetWindow;        // first field: the property sheet, recorded by each page as it starts
    HMODULE resourceModule;  // second field: the dialog resource library, set by the session
    INT16 keepSettings;
    INT16 modePictureId;
    UINT16 loadedSetting;
    UINT32 loadedSettingNumber;
    UINT16 loadedFromList;
    UINT16 editState[kEditStateWords];  // the colour adjustment dialog's edits
    HCURSOR savedCursor;
    UINT16 colorPictureNumber;
    wchar_t pendingSettingName[64];
    INT32 colorDialogFullWidth;
    INT32 colorDialogRightWidth;
    BYTE pageFlags;
    INT32 collatePictureId;
    // The user paper size dialog's: set while it writes its name or size
    // edits itself (their next change notice is its own), and its last
    // accepted list entry (-1 none).
    INT32 userPaperFilling;
    INT32 userPaperLastSelection;
    // The job folder: prepared (1) by the maintenance page when its dialog
    // first opens, which edits the path; the page writes it to the
    // printer's items on apply. From the printer's items (1) while the path
    // is still the one read there, which each opening judges again.
    UINT16 jobFolderPrepared;
    UINT16 jobFolderFromPrinter;
    wchar_t jobFolderPath[MAX_PATH];
    // Locked movable global blocks of 1016 bytes.
    BYTE* devModeSnapshot;  // the pages', from the first page's start to apply or cancel
    BYTE* layoutSnapshot;   // the layout sub-dialogs'
    BYTE* colorSnapshot;    // the colour and other sub-dialogs'
    UINT16 pageOrder;
    UINT16 savedPageOrder;
    INT32 duplexUnit;
    UINT32 layoutWord;
    INT16 bindingMarginMin;
    INT16 bindingMarginMax;
    // Locked global blocks of the illustration and the watermark pictures.
    BYTE* previewImageBlock;
    BYTE* watermarkBlock1;
    BYTE* watermarkBlock2;
    UINT32 watermarkWorkingSize;
    ULONGLONG watermarkPictureKey;  // the mark the two blocks show (0: none)
    HPALETTE illustrationPalette;
    // 1 when "QTMSetting" read 1 as the maintenance page started; the job
    // folder dialog switches it and keeps the state it opened with.
    INT32 monitoringOff;
    UINT32 savedMonitoringState;
    HBITMAP monitoringBitmaps[8];  // the job folder dialog's drive and folder pictures
    // Monitoring enabled: set by the session (1 when monitoring is on and
    // the status tool can be started), switched by the job folder dialog.
    INT32 statusToolFlag;
    UINT32 startMarker;    // set by the session from the DEVMODE; cleared by the side that acts on it
    // When the ink display began waiting for the printer's reply (tick count).
    DWORD inkPollStart;
    // The cancel snapshot of the custom settings and media adjustment
    // dialogs (a locked movable global block of 1016 bytes), which run over
    // the colour adjustment dialog and its own snapshot.
    BYTE* subDialogSnapshot;
    // The media adjustment dialog's two signed edits, flagged as the colour
    // adjustment dialog's edits are.
    UINT16 mediaEditState[2];
    // When the printer adjustment dialog began waiting for the status
    // program's reply (tick count).
    DWORD adjustWaitStart;
    // The tooltip text of an ink meter, which the tooltip reads after the
    // notice that asked for it has been answered.
    wchar_t inkTip[128];
    // Set while the watermark's picture loads: a message its loader shows
    // may draw the illustration again, which then draws what there is.
    BYTE loadingWatermark;
};

struct PageContext {
    CData* settings;
    PageSharedData* shared;
    SheetSession* session;  // null outside a session
    CHHelp* help;
};

// Zero bytes are a valid empty record of each: nothing may need building.
static_assert(std::is_trivial_v<SheetSession> && std::is_standard_layout_v<SheetSession>);
static_assert(std::is_trivial_v<PageSharedData> && std::is_standard_layout_v<PageSharedData>);
static_assert(std::is_trivial_v<PageContext> && std::is_standard_layout_v<PageContext>);
static_assert(offsetof(PageSharedData, sheetWindow) == 0 && offsetof(PageSharedData, resourceModule) == sizeof(HWND));
static_assert(offsetof(PageContext, settings) == 0 && offsetof(PageContext, shared) == sizeof(void*) &&
              offsetof(PageContext, session) == 2 * sizeof(void*) && offsetof(PageContext, help) == 3 * sizeof(void*));

// The context a page or sub-dialog keeps in DWLP_USER, or null.
inline PageContext* ContextOf(HWND window) {
    return window ? reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER)) : nullptr;
}

// The dialog resource library of a context, or null.
inline HMODULE ResourceModuleOf(const PageContext* context) {
    return context && context->shared ? context->shared->resourceModule : nullptr;
}
