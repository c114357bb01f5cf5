// The property-sheet session: the printing-preferences sheet of four pages,
// the device sheet with the driver version, and the document-properties
// exports that run them or answer without a window. A session lives in a
// private heap of its own with its page records and belongs to the thread
// that runs the sheet.
#pragma once
#include <windows.h>

#include <compstui.h>
#include <prsht.h>

#include <cstddef>

#include "sheets/PageContext.h"

// The records the print subsystem hands the sheet functions (its
// lParamInit), in their contract layout.
struct DocumentPropertyHeader {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    DWORD fMode;
};
struct DevicePropertyHeader {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
#if defined(_WIN64)
static_assert(sizeof(DocumentPropertyHeader) == 48 && sizeof(DevicePropertyHeader) == 24);
#endif

// A page record at the platform's full size: its newest layout adds the
// header picture after the fields the toolchain's header knows.
struct SheetPageRecord {
    PROPSHEETPAGEW page;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
#if defined(_WIN64)
static_assert(sizeof(SheetPageRecord) == 104);
#endif

// Modes of a document-properties request beyond the platform's DM_ bits.
constexpr DWORD kModeAdvanced = 0x10;      // DM_ADVANCED
constexpr DWORD kModeNoPermission = 0x20;  // DM_NOPERMISSION
// The device sheet's header flag: the settings may not be changed.
constexpr WORD kDeviceNoPermission = 1;  // DPS_NOPERMISSION

// The version word of the printer's "VXProperty" block.
constexpr WORD kPropertyBlockVersion = 1312;

// Where the start marker lies in the DEVMODE.
constexpr size_t kStartMarkerOffset = 952;
// The header of a record ends with dmDriverExtra.
constexpr size_t kHeaderEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// Ids of the device sheet's page and of its string.
constexpr int kDevicePageTemplate = 31108;
constexpr int kDeviceVersionText = 31105;
constexpr int kDeviceHiddenControl = 31101;
constexpr UINT kVersionLabelString = 8064;

// A session for the printer: the model's record merged with the caller's
// (mode 2; mode 1 takes the printer's record as it is) and the printer's
// property block; null, with nothing left behind, when the heap, the
// driver name or the settings object cannot be had.
SheetSession* CreateSheetSession(HANDLE printer, const DEVMODEW* in, int mode);
// Deletes the settings and help objects and the heap with everything in
// it, and frees the resource library.
void DestroySheetSession(SheetSession* session);
// The settings object, the dialog resource library with the control
// classes, the help object and caption, the shared page data and the
// start marker of a document sheet; false (after the message of a missing
// library) when it cannot.
bool PrepareSheetPages(PageContext* context, const DocumentPropertyHeader* header, SheetSession* session);
// The printer's "VXProperty" block of version 1312 into destination (88
// bytes); false when the printer has none, a shorter one or another
// version.
bool ReadPropertyBlock(HANDLE printer, BYTE* destination);
// The help caption of the pages for the printer's driver language, and
// for the language of a driver data file (null: one that cannot be read).
const wchar_t* ChooseHelpCaption(HANDLE printer);
const wchar_t* HelpCaptionFor(const wchar_t* dataFile);

// The document-properties roads without a sheet and through one; -1 when
// the common library could not show the sheet.
LONG DocumentPropertiesNoUi(DocumentPropertyHeader* header);
LONG RunDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD mode);
// Copies the session's record to the caller's output at SET_RESULT, never
// more than the caller declared (its cbOut, else its record's own sizes,
// which it keeps; a blank record gets the whole record).
void CopySessionResult(const SheetSession* session, DocumentPropertyHeader* header);
// The device sheet's header as PrinterProperties makes it: the permission
// value written, or the no-permission flag when that write is refused.
void BuildDeviceHeader(HANDLE printer, DevicePropertyHeader* header);

// The device page's dialog procedure.
INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

extern "C" {
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
BOOL WINAPI PrinterProperties(HWND window, HANDLE printer);
LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                  DWORD mode);
LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName, PDEVMODEW out,
                                          PDEVMODEW in);
}
