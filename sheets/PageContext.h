// The records a property-sheet session hands to its pages and sub-dialogs:
// each keeps its PageContext in DWLP_USER and reaches the settings object,
// the shared page data, the session and the help object through it. All of
// it lives on the sheet's thread.
#pragma once
#include <windows.h>

class CData;
class CHHelp;
struct SheetSession;

constexpr int kDevModeSnapshotBytes = 1016;
constexpr int kEditStateWords = 13;

// Zero-filled block shared by the four pages and their sub-dialogs.
struct PageSharedData {
    HWND sheetWindow;       // first field: the property sheet
    HMODULE resourceModule; // second field: the dialog resource library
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
    // Locked movable global blocks of 1016 bytes.
    BYTE* devModeSnapshot;     // the pages', from the first page's start to apply or cancel
    BYTE* layoutSnapshot;      // the layout sub-dialogs'
    BYTE* colorSnapshot;       // the colour and other sub-dialogs'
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
    HPALETTE illustrationPalette;
    wchar_t jobFolder[MAX_PATH];
    INT32 jobFolderPrepared;
    INT32 monitoringEnabled;
    INT32 monitoringOff;
    UINT32 savedMonitoringState;
    HBITMAP monitoringBitmaps[8];
    INT32 statusToolFlag;
    UINT32 startMarker;
    // When the ink display began waiting for the printer's reply (tick count).
    DWORD inkPollStart;
};

struct PageContext {
    CData* settings;
    PageSharedData* shared;
    SheetSession* session;  // null outside a session
    CHHelp* help;
};

// The context a page or sub-dialog keeps in DWLP_USER, or null.
inline PageContext* ContextOf(HWND window) {
    return window ? reinterpret_cast<PageContext*>(GetWindowLongPtrW(window, DWLP_USER)) : nullptr;
}

// The dialog resource library of a context, or null.
inline HMODULE ResourceModuleOf(const PageContext* context) {
    return context && context->shared ? context->shared->resourceModule : nullptr;
}
