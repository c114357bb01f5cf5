/*
 * Shows a pop-up for one ink that runs low or has ended, with a picture of its package that can be
 * printed and, in the second version, a button that opens a shop address. CallPackagePopUp checks
 * its input, claims a mutex for printer and ink, loads the libraries and chooses CMainFrame or
 * CMainFrame2. Both share CMainFrameBase: Route hands out the messages, InitCommon has
 * SelectInkInfo choose the picture id, and drawing and printing both use that id. The libraries
 * are loaded before the first string or picture is looked up and stay until the window has closed.
 */
#include "PackagePopUp.h"

#include <shlobj.h>
#include <winspool.h>

#include <atomic>
#include <cwchar>
#include <memory>
#include <new>

#include "InkMonitor.h"
#include "OrderingConfig.h"
#include "OrderingEntries.h"
#include "base/DibResource.h"
#include "base/Owners.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statusui/Pictures.h"
#include "statusui/ThreadResourceLibraries.h"

namespace {

constexpr UINT kTitleString = 31131;
constexpr UINT kPrintString = 31132;
constexpr UINT kCloseString = 31133;
constexpr UINT kCheckString = 31134;
constexpr UINT kQuestionString = 31135;
constexpr UINT kNoString = 31136;
constexpr UINT kYesString = 31137;
constexpr UINT kAddressString = 31138;
constexpr UINT kAddressFormatString = 31139;
// The same picture as for "BK"; it is also used for a colour code that the table does not know.
constexpr WORD kDefaultPicture = 31200;
constexpr int kTitleChars = 127;

// A colour code's picture in the first version and cartridge kind in the second.
struct ColourRow {
    const wchar_t* code;
    WORD bitmapId;
    // The second version looks this number up as inkNo in the resource library's ink table, and
    // takes picture and text from there instead of using bitmapId.
    WORD kind;
};
// The codes are compared with case, and the first match counts. "BL" and "OR" share picture and
// kind, so they lead to the same package.
constexpr ColourRow kColourRows[] = {
    {L"BK", 31200, 0},  {L"C", 31201, 1},   {L"M", 31202, 2},   {L"Y", 31203, 3},  {L"LC", 31204, 4},
    {L"LM", 31205, 5},  {L"DY", 31206, 6},  {L"GR", 31207, 7},  {L"PH", 31208, 8}, {L"MB", 31209, 9},
    {L"RD", 31210, 10}, {L"BL", 31221, 11}, {L"CLR", 31222, 12}, {L"CL", 31199, 99}, {L"OR", 31221, 11},
};

const ColourRow* FindColour(const wchar_t* code) {
    for (const ColourRow& row : kColourRows)
        if (wcscmp(row.code, code) == 0) return &row;
    return nullptr;
}

CRefString ModuleString(UINT id) {
    CRefString text;
    if (!text.LoadString(id)) text.Empty();
    return text;
}

// Null stands for the real Windows calls. Only the pointer is kept, so a table set here must live
// until it is replaced and no print still uses it.
std::atomic<const PackagePrintSeams*> g_printSeams{nullptr};

BOOL ReadPrinter(HANDLE printer, DWORD level, LPBYTE block, DWORD size, LPDWORD needed) {
    // Loaded once, so that the test and the call use the same table even when another thread
    // exchanges it in between. A member left null falls back to Windows as well.
    const PackagePrintSeams* seams = g_printSeams.load();
    return seams && seams->getPrinter ? seams->getPrinter(printer, level, block, size, needed)
                                      : GetPrinterW(printer, level, block, size, needed);
}

HDC MakePrinterDc(const wchar_t* printerName, const DEVMODEW* settings) {
    const PackagePrintSeams* seams = g_printSeams.load();
    return seams && seams->createDc ? seams->createDc(nullptr, printerName, nullptr, settings)
                                    : CreateDCW(nullptr, printerName, nullptr, settings);
}

// One printer-information level: asked for its size, then copied.
struct PrinterInfoHolder {
    DWORD level = 0;
    DWORD size = 0;
    // PrinterSettings returns a pointer into this block. The holder must therefore outlive every
    // use of the settings, and a further Read makes earlier pointers invalid.
    std::unique_ptr<BYTE[]> block;

    bool Read(HANDLE printer, DWORD wanted) {
        level = wanted;
        size = 0;
        block.reset();
        DWORD needed = 0;
        // This call is expected to fail; it serves only to learn the size.
        ReadPrinter(printer, wanted, nullptr, 0, &needed);
        if (needed == 0) return false;
        block.reset(new (std::nothrow) BYTE[needed]());
        if (!block || !ReadPrinter(printer, wanted, block.get(), needed, &needed)) {
            block.reset();
            return false;
        }
        size = needed;
        return true;
    }
};

// The printer's settings record: the user's, else the global, else that of
// the printer's information; null when none can be had.
DEVMODEW* PrinterSettings(const wchar_t* printerName, PrinterInfoHolder& holder) {
    const PrinterOwner owner = OpenPrinterOwned(printerName);
    if (!owner) return nullptr;
    const HANDLE printer = owner.get();
    DEVMODEW* settings = nullptr;
    // The levels are tried in turn, because a level can be readable and still carry no settings
    // record. A further Read frees the previous block, which is possible here since `settings` is
    // still null at that point. The result stays valid after the printer handle is closed, as it
    // lies in the holder.
    if (holder.Read(printer, 9)) settings = reinterpret_cast<PRINTER_INFO_9W*>(holder.block.get())->pDevMode;
    if (!settings && holder.Read(printer, 8)) settings = reinterpret_cast<PRINTER_INFO_8W*>(holder.block.get())->pDevMode;
    if (!settings && holder.Read(printer, 2)) settings = reinterpret_cast<PRINTER_INFO_2W*>(holder.block.get())->pDevMode;
    return settings;
}

// A palette of the picture's colour table for palette displays; null for
// a picture without one.
HPALETTE PicturePalette(const DibResource& dib) {
    int count = dib.header->biSize >= sizeof(BITMAPINFOHEADER) ? static_cast<int>(dib.header->biClrUsed) : 0;
    // A used-colour count of 0 means the full table of the bit depth: 2, 16 or 256 colours. Deeper
    // pictures then have no table and get no palette.
    if (count == 0) count = dib.bitCount == 1 ? 2 : dib.bitCount == 4 ? 16 : dib.bitCount == 8 ? 256 : 0;
    // Cut to the number of entries that the loaded picture reports, so that a header with too
    // large a count does not lead the loop past the table.
    if (count > dib.colours) count = dib.colours;
    if (count <= 0) return nullptr;
    // Laid out like LOGPALETTE, which declares just one entry, but with room for 256, so no heap
    // block is needed.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[256];
    } palette{0x300, static_cast<WORD>(count), {}};
    for (int i = 0; i < count && i < 256; ++i) {
        const BYTE* entry = dib.colourTable + i * dib.entryBytes;
        // The bitmap's table stores blue, green, red, whereas a palette entry starts with red. The
        // step is entryBytes, because the entry size depends on the kind of bitmap header.
        palette.entries[i] = {entry[2], entry[1], entry[0], 0};
    }
    return CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
}

}  // namespace

PicturePrintPlace PlacePrintedPicture(int bitmapWidth, int bitmapHeight, int screenDpiX, int screenDpiY,
                                      int printerDpiX, int printerDpiY) {
    // Avoids a division by zero; the empty place tells the caller to draw nothing.
    if (screenDpiX <= 0 || screenDpiY <= 0 || printerDpiX <= 0 || printerDpiY <= 0) return {0, 0, 0, 0};
    // The picture keeps its on-screen size on paper and is centred in an area of 80 by 100 mm.
    // Example: 300 by 200 pixels at 96 dpi on a 600 dpi printer become 1875 by 1250 dots. The area
    // is about 1890 by 2362 dots, so left is 7 and top is 556.
    const double width = static_cast<double>(printerDpiX) / screenDpiX * bitmapWidth;
    const double height = static_cast<double>(printerDpiY) / screenDpiY * bitmapHeight;
    const double dotsPerMmX = printerDpiX / 25.4, dotsPerMmY = printerDpiY / 25.4;
    double left = (80.0 - width / dotsPerMmX) / 2.0 * dotsPerMmX;
    double top = (100.0 - height / dotsPerMmY) / 2.0 * dotsPerMmY;
    // A picture larger than the area is not shrunk; it starts at the edge and extends beyond the
    // area on the other side.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)};
}

const PackagePrintSeams* SetPackagePrintSeams(const PackagePrintSeams* seams) { return g_printSeams.exchange(seams); }

CRefString InkLevelText(const wchar_t* inkStatus, int version) {
    // Whatever is not known as low counts as "End", a null status included. "LH" is thus "Low2" in
    // the second version but "End" in the first. InitCommon compares with the exact text "End" to
    // block printing, so the two must be changed together.
    const wchar_t* status = inkStatus ? inkStatus : L"";
    if (wcscmp(status, L"L") == 0) return CRefString(L"Low");
    if (version == 2 && wcscmp(status, L"LH") == 0) return CRefString(L"Low2");
    return CRefString(L"End");
}

void GetSiteNo(CRefString& siteNo, const wchar_t* modelId, const wchar_t* profile) {
    CFuncTrace trace(L"GetSiteNo");
    // Three sources are asked in turn, each only while the number is still empty: the data file in
    // the common application folder, the machine-wide registry key, and the model's section of the
    // profile. When all fail the number stays empty, which makes CallPackagePopUp choose the first
    // version.
    siteNo.Empty();
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        const CRefString file = CRefString(folder) + L"\\VEXOR\\TARVINJP.DAT";
        wchar_t text[MAX_PATH] = {};
        GetPrivateProfileStringW(L"ShopInfo", L"SiteNo", L"", text, MAX_PATH, file);
        siteNo = text;
    }
    if (siteNo.IsEmpty()) {
        // The native view named: in the 32-bit build a plain read is the
        // 32-bit view, which the fallback reads.
        const wchar_t* const path = L"software\\VEXOR\\TARVIN_JP";
        RegKeyWrapper key;
        // The second view is tried only when the first key does not open. A key that opens without
        // a SiteNo value does not lead there, but on to the profile.
        if (!key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_64KEY))
            key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_32KEY);
        if (key.IsOpen()) siteNo = key.QueryString(L"SiteNo", L"", MAX_PATH * sizeof(wchar_t));
    }
    if (siteNo.IsEmpty() && HasText(modelId) && HasText(profile)) {
        wchar_t text[MAX_PATH] = {};
        GetPrivateProfileStringW(modelId, L"TarvinJpSiteNum", L"", text, MAX_PATH, profile);
        siteNo = text;
    }
}

// ------------------------------------------------------------ the window

namespace packagepopup {

CMainFrameBase::CMainFrameBase(HMODULE module, UINT templateId) : CModelessDialog(templateId) { m_hModule = module; }

INT_PTR CMainFrameBase::DialogProc(HWND, UINT, WPARAM, LPARAM) { return 1; }

bool CMainFrameBase::OpenInkKey(RegKeyWrapper& key) const {
    return key.Open(HKEY_CURRENT_USER, PopupInkKeyPath(m_monitoringKey, m_inkNumber), KEY_READ) != 0;
}

bool CMainFrameBase::ReadInkColour(CRefString& colour) const {
    RegKeyWrapper key;
    if (!OpenInkKey(key)) return false;
    // An ink key without a colour value counts as "BK". Only a missing key is a failure, and that
    // one closes the window during its start.
    colour = key.QueryString(L"Color", L"BK");
    return true;
}

void CMainFrameBase::SavePopupCheck() {
    CFuncTrace trace(L"CMainFrameBase::SavePopupCheck");
    HWND box = Item(kItemNoMorePopUp);
    // OK, Cancel and the close button all lead here, so the tick is kept whichever of them is
    // used. A box without a tick writes nothing and leaves an earlier value in place.
    if (box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        RegKeyWrapper key;
        key.Create(HKEY_CURRENT_USER, PopupInkKeyPath(m_monitoringKey, m_inkNumber), KEY_ALL_ACCESS);
        if (key.IsOpen()) key.SetDword(L"IsPopup", 1);
    }
    // The window closes whether or not the value could be written.
    EndRun(IDOK);
}

void CMainFrameBase::OnCancel() {
    // Called by InitCommon when the window cannot be set up; unlike SavePopupCheck it writes
    // nothing to the registry.
    EndRun(IDCANCEL);
}

void CMainFrameBase::OnDrawItem(const DRAWITEMSTRUCT* item) {
    // Id 0 means that no picture has been chosen, so the item is left as it is.
    if (!item || item->CtlID != kItemPackage || m_bitmapId == 0) return;
    DibResource dib;
    if (!LoadDibResource(PictureModule(nullptr), m_bitmapId, dib)) return;
    const int areaWidth = item->rcItem.right - item->rcItem.left;
    const int areaHeight = item->rcItem.bottom - item->rcItem.top;
    m_offsetX = (areaWidth - dib.width) / 2;
    m_offsetY = (areaHeight - dib.height) / 2;
    // A picture larger than the item would get a negative offset; with 0 its upper left corner
    // stays in view.
    if (m_offsetX < 0) m_offsetX = 0;
    if (m_offsetY < 0) m_offsetY = 0;
    HDC dc = item->hDC;
    // Deleted at the end, once the old palette is back in.
    const GdiOwner<HPALETTE> palette(PicturePalette(dib));
    // The old palette is kept because the new one may be deleted only after it has been taken out
    // of the device context.
    HPALETTE old = palette ? SelectPalette(dc, palette.get(), FALSE) : nullptr;
    if (palette) RealizePalette(dc);
    // The width is rounded down to an even number, so a picture 201 pixels wide is drawn without
    // its last column. Printing uses the full width.
    SetDIBitsToDevice(dc, m_offsetX, m_offsetY, static_cast<DWORD>(dib.width & ~1), static_cast<DWORD>(dib.height), 0,
                      0, 0, static_cast<UINT>(dib.height), dib.bits, dib.info, DIB_RGB_COLORS);
    if (palette) SelectPalette(dc, old, FALSE);
}

void CMainFrameBase::OnPrintImageType1_2() {
    CFuncTrace trace(L"CMainFrameBase::OnPrintImageType1_2() : start");
    // Picture, printer settings and device context are all obtained before the print job begins,
    // so when one of them is missing the method returns without leaving an empty job in the queue.
    HMODULE bitmaps = GetBitmapModule();
    if (!bitmaps) {
        trace.Print(L"error : hInst == NULL\n");
        return;
    }
    if (m_bitmapId == 0) {
        trace.Print(L"error : BMP ID == 0\n");
        return;
    }
    trace.Print(L"lpDriverName = %s\n", m_driverName.GetString());
    trace.Print(L"lpPrinterName = %s\n", m_printerName.GetString());
    trace.Print(L"lpPortName = %s\n", m_portName.GetString());
    trace.Print(L"Target Bitmap ID = %d\n", m_bitmapId);
    DibResource dib;
    if (!LoadDibResource(bitmaps, m_bitmapId, dib)) return;
    // Declared outside PrinterSettings because `settings` points into it and is needed until the
    // device context has been made.
    PrinterInfoHolder holder;
    DEVMODEW* settings = PrinterSettings(m_printerName, holder);
    if (!settings) {
        trace.Print(L"Failed to get DEVMODE\n");
        return;
    }
    const DcOwner printerDc(MakePrinterDc(m_printerName, settings));
    const HDC printer = printerDc.get();
    if (!printer) {
        trace.Print(L"::CreateDC failed\n");
        return;
    }
    wchar_t title[kTitleChars + 1] = {};
    // The window's title becomes the name of the print job, cut to 127 characters.
    GetWindowTextW(m_hWnd, title, kTitleChars + 1);
    DOCINFOW document{sizeof document, title, nullptr, nullptr, 0};
    int result = StartDocW(printer, &document);
    trace.Print(L"StartDoc : ret = %d, lasterror = %d\n", result, static_cast<int>(GetLastError()));
    result = StartPage(printer);
    trace.Print(L"StartPage : ret = %d, lasterror = %d\n", result, static_cast<int>(GetLastError()));

    // Used when the item gives no device context; otherwise its real resolution replaces them.
    // PlacePrintedPicture needs it to work out the size that the picture has on the screen.
    int screenX = 96, screenY = 96;
    HWND picture = Item(kItemPackage);
    if (HDC screen = GetDC(picture)) {
        screenX = GetDeviceCaps(screen, LOGPIXELSX);
        screenY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(picture, screen);
    }
    const PicturePrintPlace place =
        PlacePrintedPicture(dib.width, dib.height, screenX, screenY, GetDeviceCaps(printer, LOGPIXELSX),
                            GetDeviceCaps(printer, LOGPIXELSY));
    // The place is empty when a resolution was not usable or the picture shrinks to nothing; the
    // page is then ended without a picture.
    if (place.width > 0 && place.height > 0)
        StretchDIBits(printer, place.left, place.top, place.width, place.height, 0, 0, dib.width, dib.height, dib.bits,
                      dib.info, DIB_RGB_COLORS, SRCCOPY);
    result = EndPage(printer);
    trace.Print(L"EndPage : ret = %d, lasterror = %d\n", result, static_cast<int>(GetLastError()));
    result = EndDoc(printer);
    trace.Print(L"EndDoc : ret = %d, lasterror = %d\n", result, static_cast<int>(GetLastError()));
}

void CMainFrameBase::EnableButtons(BOOL enable, bool hasAddress) {
    EnableWindow(Item(kItemPrint), enable);
    EnableWindow(Item(kItemClose), enable);
    if (hasAddress) EnableWindow(Item(kItemAddress), enable);
}

void CMainFrameBase::OnPrintImage() {
    CFuncTrace trace(L"OnPrintImage");
    // The address button belongs to the second template alone, so the template id decides whether
    // it is switched along with the others.
    const bool hasAddress = m_nIDTemplate == kPopUpTemplate2;
    // The buttons stay disabled during the question and the printing, so that a second click
    // cannot start another print or close the window in between. Every path has to reach the
    // matching call below, or the window would be left without usable buttons.
    EnableButtons(FALSE, hasAddress);
    CConfirm confirm(m_hModule, m_hWnd);
    if (confirm.DoModal() == IDOK) OnPrintImageType1_2();
    EnableButtons(TRUE, hasAddress);
}

BOOL CMainFrameBase::InitCommon(const wchar_t* traceName, bool hasAddress) {
    CFuncTrace trace(traceName);
    struct TextRow {
        int item;
        UINT string;
    };
    const TextRow rows[] = {{0, kTitleString},          {kItemPrint, kPrintString},
                            {kItemClose, kCloseString}, {kItemNoMorePopUp, kCheckString},
                            {kItemAddress, kAddressString}};
    // Comes first because it sets the picture id that the drawing needs, and because without ink
    // information no text has to be loaded.
    bool ok = SelectInkInfo() != 0;
    for (const TextRow& row : rows) {
        // After the first failure the remaining rows are skipped. Item 0 stands for the window
        // itself, whose title is set from the first row.
        if (!ok || (row.item == kItemAddress && !hasAddress)) continue;
        const CRefString text = ModuleString(row.string);
        if (text.IsEmpty()) ok = false;
        else SetWindowTextW(row.item ? Item(row.item) : m_hWnd, text);
    }
    // One missing text is enough to close the window again, so a library that lacks a string shows
    // no pop-up rather than one with blank buttons.
    if (!ok) {
        OnCancel();
        return FALSE;
    }
    // The level text comes from InkLevelText, so this also covers status values that are not known
    // there.
    if (wcscmp(m_inkLevel, L"End") == 0) EnableWindow(Item(kItemPrint), FALSE);
    return TRUE;
}

INT_PTR CMainFrameBase::Route(UINT message, WPARAM wParam, LPARAM lParam, bool hasAddress) {
    // Both windows use this one switch, and hasAddress is all that differs: without it the address
    // command counts as not handled.
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_PAINT: OnPaint(); return FALSE;  // the dialog paints itself
        case WM_DRAWITEM: OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                case kItemClose: SavePopupCheck(); return TRUE;
                case kItemPrint: OnPrintImage(); return TRUE;
                case kItemAddress:
                    if (!hasAddress) return FALSE;
                    OnOpenUrl();
                    return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

INT_PTR CMainFrame::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    return Route(message, wParam, lParam, false);
}

BOOL CMainFrame::OnInitDialog() {
    m_print.m_hWnd = Item(kItemPrint);
    m_close.m_hWnd = Item(kItemClose);
    m_noMorePopUp.m_hWnd = Item(kItemNoMorePopUp);
    return InitCommon(L"CMainFrame::OnInitDialog() : start", false);
}

BOOL CMainFrame::SelectInkInfo() {
    CFuncTrace trace(L"CMainFrame::SelectInkInfo");
    CRefString colour;
    // Returning 0 makes InitCommon close the window. An unknown colour is no such failure; it
    // shows the default picture.
    if (!ReadInkColour(colour)) return 0;
    const ColourRow* row = FindColour(colour);
    if (!row) trace.Print(L"Color Type = unknown\n");
    m_bitmapId = row ? row->bitmapId : kDefaultPicture;
    return 1;
}

INT_PTR CMainFrame2::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    return Route(message, wParam, lParam, true);
}

BOOL CMainFrame2::OnInitDialog() {
    m_print.m_hWnd = Item(kItemPrint);
    m_close.m_hWnd = Item(kItemClose);
    m_noMorePopUp.m_hWnd = Item(kItemNoMorePopUp);
    m_address.m_hWnd = Item(kItemAddress);
    return InitCommon(L"CMainFrame2::OnInitDialog() : start", true);
}

BOOL CMainFrame2::SelectInkInfo() {
    CFuncTrace trace(L"CMainFrame2::SelectInkInfo");
    CRefString colour;
    if (!ReadInkColour(colour)) return 0;
    const ColourRow* colourRow = FindColour(colour);
    if (!colourRow) trace.Print(L"Color Type = unknown\n");
    // An unknown colour is looked up as kind 0, the same as "BK". Example: "M" has kind 2, so the
    // row with inkNo 2 supplies picture and text.
    const WORD kind = colourRow ? colourRow->kind : 0;
    trace.Print(L"iInkCartridge = %d\n", kind);
    m_bitmapId = kDefaultPicture;
    m_inkText.Empty();
    // Type 10 is RT_RCDATA, raw data without a format of its own, so the rows are taken from the
    // bytes by hand. The table was already found once when the version was chosen; a failure here
    // closes the window.
    HRSRC found = FindResourceW(m_hModule, MAKEINTRESOURCEW(kInkTableResource), MAKEINTRESOURCEW(10));
    if (!found) {
        trace.Print(L"FindResource : failed\n");
        return 0;
    }
    HGLOBAL loaded = LoadResource(m_hModule, found);
    if (!loaded) {
        trace.Print(L"LoadResource : failed\n");
        return 0;
    }
    const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
    if (!bytes) {
        trace.Print(L"LockResource : failed\n");
        return 0;
    }
    // Rows past the resource's own size are not read.
    const DWORD rowCount = SizeofResource(m_hModule, found) / sizeof(PackageInkRow);
    // Stays 0 when no row matches, so the first row of the table serves as the fallback.
    DWORD chosen = 0;
    bool matched = false;
    for (DWORD i = 0; i < rowCount; ++i) {
        PackageInkRow row{};
        // The row is copied instead of being read through a cast pointer, so the alignment of the
        // resource bytes does not matter.
        memcpy(&row, bytes + i * sizeof row, sizeof row);
        // The end mark can stand before the last row that the resource has room for; rows behind
        // it are never compared.
        if (row.inkNo == kInkTableEnd) break;
        if (row.inkNo == kind) {
            chosen = i;
            matched = true;
            break;
        }
    }
    trace.Print(matched ? L"Target info found !!\n" : L"Target info not found !!\n");
    // A table too short for one row keeps the default picture and an empty ink text, and the
    // window still opens.
    if (rowCount == 0) return 1;
    PackageInkRow row{};
    memcpy(&row, bytes + chosen * sizeof row, sizeof row);
    trace.Print(L"Selected Table No = %d\n", static_cast<int>(chosen));
    trace.Print(L"  wInkNo = %d\n", row.inkNo);
    trace.Print(L"  wBmpId = %d\n", row.bitmapId);
    trace.Print(L"  wStrId = %d\n", row.stringId);
    m_bitmapId = row.bitmapId;
    m_inkText = ModuleString(row.stringId);
    return 1;
}

void CMainFrame2::OnOpenUrl() {
    CFuncTrace trace(L"CMainFrame2::OnOpenUrl");
    // The order is fixed by the format string: model, ink text, site number. A format with two
    // placeholders gets the first two and drops the site number. The parts are inserted as they
    // are, without any encoding.
    const wchar_t* parts[] = {m_modelId, m_inkText, m_siteNo};
    const CRefString address = FillPlaceholders(m_urlFormat, parts, 3);
    trace.Print(L"URL = %s\n", address.GetString());
    OpenWebAddress(m_hWnd, address);
}

// ------------------------------------------------------------ the confirmation

CConfirm::CConfirm(HMODULE module, HWND owner) : CDialogBase(kConfirmTemplate) {
    m_hModule = module;
    m_hWndOwner = owner;
}

INT_PTR CConfirm::DoModal() {
    INT_PTR result = CDialogBase::DoModal();
    CFuncTrace trace(L"CConfirm::DoModal");
    trace.Print(L"nRet = %d\n", static_cast<int>(result));
    return result;
}

BOOL CConfirm::OnInitDialog() {
    CFuncTrace trace(L"CConfirm::OnInitDialog");
    m_yes.m_hWnd = GetDlgItem(m_hWnd, kItemConfirmYes);
    m_no.m_hWnd = GetDlgItem(m_hWnd, kItemConfirmNo);
    m_text.m_hWnd = GetDlgItem(m_hWnd, kItemConfirmText);
    struct TextRow {
        HWND window;
        UINT string;
        // Only traced, to tell which of the four texts was missing.
        int line;
    };
    const TextRow rows[] = {{m_hWnd, kTitleString, 97},
                            {m_text.m_hWnd, kQuestionString, 110},
                            {m_no.m_hWnd, kNoString, 123},
                            {m_yes.m_hWnd, kYesString, 135}};
    for (const TextRow& row : rows) {
        const CRefString text = ModuleString(row.string);
        if (text.IsEmpty()) {
            trace.Print(L"line = %d\n", row.line);
            // Inside WM_INITDIALOG this only marks the dialog to end, so the loop can go on with
            // the other rows. DoModal then returns IDCANCEL, and OnPrintImage prints nothing.
            EndDialog(m_hWnd, IDCANCEL);
            continue;
        }
        SetWindowTextW(row.window, text);
    }
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    trace.Print(L"Exit OnInitDialog\n");
    return TRUE;
}

INT_PTR CConfirm::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_COMMAND:
            // The answer is turned into IDOK or IDCANCEL here, because OnPrintImage prints on IDOK
            // alone. Other commands are taken as handled and leave the dialog open.
            if (LOWORD(wParam) == kItemConfirmYes) EndDialog(m_hWnd, IDOK);
            else if (LOWORD(wParam) == kItemConfirmNo) EndDialog(m_hWnd, IDCANCEL);
            return TRUE;
        default: return FALSE;
    }
}

// ------------------------------------------------------------ the entry

}  // namespace packagepopup

using packagepopup::CConfirm;
using packagepopup::CMainFrameBase;
using packagepopup::CMainFrame;
using packagepopup::CMainFrame2;

int CallPackagePopUp(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                     const wchar_t* modelId, const wchar_t* inkNumber, const wchar_t* inkStatus) {
    CFuncTrace trace(L"CallPackagePopUp() : start");
    // Lets the trace lines run before the check for missing texts, with a null printed as an empty
    // text.
    auto safe = [](const wchar_t* text) { return text ? text : L""; };
    trace.Print(L"csPrinterName = %s\n", safe(printerName));
    trace.Print(L"csDriverName = %s\n", safe(driverName));
    trace.Print(L"csPortName = %s\n", safe(portName));
    trace.Print(L"csMdlID = %s\n", safe(modelId));
    trace.Print(L"csInkNumber = %s\n", safe(inkNumber));
    trace.Print(L"csInkStatus = %s\n", safe(inkStatus));
    // The result is 0 on every path, shown or not, so a caller cannot learn from it whether the
    // user saw the window.
    if (!HasText(printerName) || !HasText(driverName) || !HasText(portName) || !HasText(modelId) ||
        !HasText(inkNumber) || !HasText(inkStatus))
        return 0;
    // Ended only when its begin counted.
    const QzkapaSession session(QZKAPA_BY_DRIVER, driverName);
    if (session.Result() == -1) return 0;

    wchar_t keyPath[MAX_PATH] = {};
    // The key path is used twice: just below for the IC_JP settings, and later as the window's
    // monitoring key, under which the ink's colour and the tick are kept.
    GetOrCreateTargetPrnKey(printerName, portName, modelId, nullptr, keyPath, MAX_PATH, nullptr);
    {
        RegKeyWrapper ic(HKEY_CURRENT_USER, CRefString(keyPath) + L"\\IC_JP", FALSE, KEY_READ);
        // A missing IC_JP key suppresses the pop-up just as Disable = 1 does; a key without that
        // value allows it. The inner block closes the key before the window opens.
        if (!ic.IsOpen() || ic.QueryDword(L"Disable", 0) == 1) return 0;
    }
    const CRefString mutexName = InkMutexName(printerName, inkNumber);
    // An existing mutex means that a pop-up for this printer and ink is already open, in this
    // process or another. Other inks of the printer are not held back.
    if (HandleOwner(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, mutexName))) {
        trace.Print(L"OpenMutex success !!\n");
        return 0;
    }
    const HandleOwner mutex(CreateMutexW(nullptr, FALSE, mutexName));
    if (!mutex) {
        trace.Print(L"CreateMutex failed !!\n");
        return 0;
    }
    // Declared after the handle's owner and therefore destroyed before it, so the handle is still
    // open when ReleaseMutex runs on any of the returns below.
    struct MutexEnd {
        HANDLE mutex;
        ~MutexEnd() { ReleaseMutex(mutex); }
    } mutexEnd{mutex.get()};

    CDatReader reader;
    const CRefString driverKey = QtmDriverKey(driverName);
    const CRefString installPath = reader.GetPrivateRegString(printerName, driverKey, L"InstallPath");
    // From here on the model id of the driver's setup is used for profile, libraries and window;
    // the caller's modelId serves only for the site number.
    const CRefString setupModel = reader.GetPrivateRegString(printerName, driverKey, L"ModelID");
    wchar_t profile[MAX_PATH] = {};
    GetProfileFileName(profile, MAX_PATH, driverName, setupModel, printerName);
    if (installPath.IsEmpty() || setupModel.IsEmpty() || !profile[0]) return 0;

    wchar_t path[MAX_PATH] = {};
    // A library named by the profile, in the install folder.
    if (!GetResDllPath(path, MAX_PATH, driverName, setupModel, printerName)) return 0;
    ThreadResourceLibraries libraries(path);
    if (!libraries.Resources()) return 0;
    // The buffer is used again for the second path, which is possible because the first library
    // has been loaded by now.
    if (!GetBmpDllPath(path, MAX_PATH, driverName, setupModel, printerName)) return 0;
    libraries.LoadBitmaps(path);
    if (!libraries.Loaded()) return 0;
    const HMODULE resources = libraries.Resources();

    CRefString siteNo;
    GetSiteNo(siteNo, modelId, profile);
    trace.Print(L"csSiteNo = %s\n", siteNo.GetString());
    // ModuleString names no module, so this has to stay behind the loading of the libraries.
    const CRefString urlFormat = ModuleString(kAddressFormatString);
    trace.Print(L"csUrl(for resource) = %s\n", urlFormat.GetString());
    HRSRC dialog2 = FindResourceW(resources, MAKEINTRESOURCEW(kPopUpTemplate2), MAKEINTRESOURCEW(5));
    HRSRC inkTable = FindResourceW(resources, MAKEINTRESOURCEW(kInkTableResource), MAKEINTRESOURCEW(10));
    trace.Print(L"hDlgV2Rsrc(for resource) = %d\n", dialog2 ? 1 : 0);
    trace.Print(L"hInkTblRsrc(for resource) = %d\n", inkTable ? 1 : 0);
    // The second version needs all four: a site number, an address format, its dialog template and
    // the ink table. If one is absent, the first version, which needs none of them, is shown
    // instead.
    const int version = !siteNo.IsEmpty() && !urlFormat.IsEmpty() && dialog2 && inkTable ? 2 : 1;
    trace.Print(version == 2 ? L"Execute TARVIN Version 2\n" : L"Execute TARVIN Version 1\n");

    std::unique_ptr<CMainFrameBase> window;
    if (version == 2) window.reset(new (std::nothrow) CMainFrame2(resources));
    else window.reset(new (std::nothrow) CMainFrame(resources));
    if (!window) return 0;
    // All fields must be set before DoModal, since the start of the dialog already reads the key,
    // the ink number and the level.
    window->m_printerName = printerName;
    window->m_driverName = driverName;
    window->m_portName = portName;
    window->m_inkNumber = inkNumber;
    // Depends on the version chosen above, because "LH" gives a different text in each.
    window->m_inkLevel = InkLevelText(inkStatus, version);
    window->m_modelId = setupModel;
    window->m_monitoringKey = keyPath;
    if (version == 2) {
        window->m_siteNo = siteNo;
        window->m_urlFormat = urlFormat;
    }
    // After it returns, the locals are destroyed in reverse order: the window, then the libraries,
    // then the mutex. The window thus never outlives its resources, and the name stays claimed
    // until both are gone.
    window->DoModal();
    return 0;
}
