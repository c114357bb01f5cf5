// Pictures of the property sheets' drawing routines and of their test page
// with its tooltips and ink meters, drawn by the driver library's own
// routines over the demo printer's resources.
#include "SheetScreens.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>

#include "PreviewScreens.h"
#include "PrinterInstall.h"
#include "base/DibResource.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterInterface.h"
#include "settings/Data.h"
#include "sheets/Drawing.h"
#include "sheets/InkLevels.h"
#include "sheets/PageFramework.h"
#include "sheets/Tooltips.h"
#include "sheetsession/CommonSheet.h"
#include "standins/uires/ResourceIds.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/modal/TestSheet.h"

namespace {

const wchar_t kRoutinesClass[] = L"QzSheetRoutines";
using Painter = std::function<void(const DRAWITEMSTRUCT*)>;

// Joins the window with its painters, keyed by control ID. The destructor body runs before the
// members are destroyed, so messages sent while the window goes down still find the map.
struct Routines {
    HWND window = nullptr;
    std::map<int, Painter> painters;
    ~Routines() {
        if (window) DestroyWindow(window);
    }
};

LRESULT CALLBACK RoutinesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The user data is null until ShowRoutines stores the pointer after creation, so messages sent
    // during CreateWindowExW arrive without painters and must not use them.
    auto* routines = reinterpret_cast<Routines*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_DRAWITEM && routines) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        auto found = routines->painters.find(static_cast<int>(item->CtlID));
        // An ID without a painter draws nothing, but the message still counts as handled.
        if (found != routines->painters.end()) found->second(item);
        return TRUE;
    }
    if (message == WM_MEASUREITEM) {
        // Owner-drawn fixed lists and combo boxes ask for their item height while they are being
        // created, before an item exists; 16 pixels then holds for all their rows.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16;
        return TRUE;
    }
    if (message == WM_ERASEBKGND) {
        // The window class has no background brush, so the client area is filled here; wParam
        // carries the device context, and returning 1 reports the erasing as done.
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND Child(HWND parent, const wchar_t* type, const wchar_t* text, DWORD style, int id, int x, int y, int w, int h) {
    // For a child window the menu parameter carries the control ID, by which WM_DRAWITEM later
    // finds the painter. Captions that nobody looks up pass -1.
    HWND child = CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return child;
}

// A 48 x 32 picture with the grey that the pages leave out: a red disc and
// a blue bar on C0C0C0, with a grey frame.
HBITMAP KeyedPicture(HDC dc) {
    HDC memory = CreateCompatibleDC(dc);
    // Made from dc, not from memory: a new memory context holds a one-pixel monochrome bitmap, and
    // a picture compatible with that would lose its colours.
    HBITMAP picture = CreateCompatibleBitmap(dc, 48, 32);
    HGDIOBJ old = SelectObject(memory, picture);
    RECT all{0, 0, 48, 32};
    HBRUSH key = CreateSolidBrush(kTransparentGrey), red = CreateSolidBrush(RGB(210, 40, 40)),
           blue = CreateSolidBrush(RGB(40, 70, 200));
    FillRect(memory, &all, key);
    HGDIOBJ oldBrush = SelectObject(memory, red);
    Ellipse(memory, 4, 4, 28, 28);
    SelectObject(memory, oldBrush);
    RECT bar{30, 6, 44, 26};
    FillRect(memory, &bar, blue);
    // Takes the picture out of the context so that the caller can select it into one of its own.
    // The caller owns the returned bitmap and deletes it.
    SelectObject(memory, old);
    DeleteObject(key);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteDC(memory);
    return picture;
}

// Fills r with white and yellow bands 8 pixels wide, cutting the last one at the right edge. With
// r from 0 to 300 the last band starts at 296, has index 37, so is yellow, and is 4 pixels wide.
void Stripes(HDC dc, const RECT& r) {
    HBRUSH yellow = CreateSolidBrush(RGB(250, 220, 90)), white = CreateSolidBrush(RGB(255, 255, 255));
    for (int x = r.left; x < r.right; x += 8) {
        RECT s{x, r.top, x + 8 > r.right ? r.right : x + 8, r.bottom};
        FillRect(dc, &s, (x / 8) % 2 ? yellow : white);
    }
    DeleteObject(yellow);
    DeleteObject(white);
}

void ShowRoutines(const SheetCamera& shoot, HMODULE resources) {
    WNDCLASSW type{};
    type.lpfnWndProc = RoutinesProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kRoutinesClass;
    RegisterClassW(&type);
    Routines r;
    // The rectangle starts as the wanted client area of 620 x 330 and grows by the frame and
    // caption. Its left and top become negative, so the outer size is taken as differences.
    RECT frame{0, 0, 620, 330};
    AdjustWindowRect(&frame, WS_POPUP | WS_CAPTION, FALSE);
    r.window = CreateWindowExW(0, kRoutinesClass, L"Drawing routines of the property sheets", WS_POPUP | WS_CAPTION, 8,
                               8, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!r.window) return;
    // The window keeps a pointer to a local variable. This holds because the destructor of r
    // destroys the window before the variable is gone.
    SetWindowLongPtrW(r.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&r));
    HWND w = r.window;

    // Transparent blit: the picture as it is, then with its grey left out
    // over stripes.
    Child(w, L"STATIC", L"A picture, then with its C0C0C0 left out, twice:", 0, -1, 10, 8, 300, 16);
    // Draws three copies, 64 pixels apart: a plain copy at 8, TransparentBlit from a memory
    // context at 72, and DrawTransparentBitmap from the bitmap handle at 136. Stripes show through
    // wherever the grey is left out.
    r.painters[100] = [](const DRAWITEMSTRUCT* item) {
        Stripes(item->hDC, item->rcItem);
        HBITMAP picture = KeyedPicture(item->hDC);
        HDC memory = CreateCompatibleDC(item->hDC);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(item->hDC, 8, 8, 48, 32, memory, 0, 0, SRCCOPY);
        TransparentBlit(item->hDC, 72, 8, memory, 48, 32, kTransparentGrey);
        // A bitmap can be selected into just one device context at a time, so the picture is
        // released here before its handle goes to DrawTransparentBitmap.
        SelectObject(memory, old);
        DeleteDC(memory);
        DrawTransparentBitmap(item->hDC, picture, 136, 8, kTransparentGrey);
        DeleteObject(picture);
    };
    Child(w, L"STATIC", L"", SS_OWNERDRAW, 100, 10, 26, 300, 48);

    // The palette of the illustration's 256-colour printer picture.
    Child(w, L"STATIC", L"Palette of a 256-colour DIB, 16 x 16 entries:", 0, -1, 10, 84, 300, 16);
    r.painters[101] = [resources](const DRAWITEMSTRUCT* item) {
        FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DibResource dib;
        // When the picture does not load or gives no palette, the control stays white and the rest
        // of the window is still drawn.
        HPALETTE palette = LoadDibResource(resources, 9500, dib) ? CreateDibPalette(dib.header) : nullptr;
        if (!palette) return;
        PALETTEENTRY entries[256] = {};
        const UINT count = GetPaletteEntries(palette, 0, 256, entries);
        for (UINT i = 0; i < count; ++i) {
            HBRUSH brush = CreateSolidBrush(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
            // Sixteen cells to a row at a pitch of 12 pixels, each 11 wide, leave a white line
            // between them. Entry 37 is column 5 of row 2, so its cell starts at 64, 28.
            RECT cell{static_cast<LONG>(4 + (i % 16) * 12), static_cast<LONG>(4 + (i / 16) * 12), 0, 0};
            cell.right = cell.left + 11;
            cell.bottom = cell.top + 11;
            FillRect(item->hDC, &cell, brush);
            DeleteObject(brush);
        }
        DeleteObject(palette);
    };
    Child(w, L"STATIC", L"", SS_OWNERDRAW, 101, 10, 102, 200, 200);

    // A long caption fitted with "..." to controls of three widths.
    Child(w, L"STATIC", L"A long caption fitted to 300, 180 and 90 pixels:", 0, -1, 330, 8, 280, 16);
    const int widths[3] = {300, 180, 90};
    for (int i = 0; i < 3; ++i) {
        const int id = 110 + i;
        // The ID is captured by value, since each painter runs long after its turn of the loop and
        // must name its own control to FitTextToControl.
        r.painters[id] = [w, id](const DRAWITEMSTRUCT* item) {
            FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            HGDIOBJ old = SelectObject(item->hDC, GetStockObject(DEFAULT_GUI_FONT));
            // The text lies in a writable buffer because the fitting works in place; its length is
            // therefore measured after the call, when drawing.
            wchar_t text[260] = L"Plain paper, standard quality, colour, borderless printing on A4";
            FitTextToControl(w, item->hDC, text, id);
            SetBkMode(item->hDC, TRANSPARENT);
            TextOutW(item->hDC, 2, 2, text, static_cast<int>(wcslen(text)));
            SelectObject(item->hDC, old);
        };
        Child(w, L"STATIC", L"", SS_OWNERDRAW, id, 300 + 30, 26 + i * 24, widths[i], 20);
    }

    // Owner-drawn list text: a selected and a plain item, a separator.
    // List 2551 is the pages' one list box; every other list is a combo box.
    Child(w, L"STATIC", L"Owner-drawn items, a separator above the third:", 0, -1, 330, 104, 280, 16);
    constexpr int kList = 2551, kCombo = 122;
    // The HASSTRINGS styles make the owner-drawn controls keep their own copies of the strings, so
    // the text can be asked for by item number at drawing time. The combo box's height of 120
    // includes its drop-down part.
    HWND list = Child(w, L"LISTBOX", L"", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_BORDER, kList, 330, 122, 200, 70);
    HWND combo = Child(w, L"COMBOBOX", L"", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, kCombo, 330, 200,
                       200, 120);
    for (const wchar_t* text : {L"Plain paper", L"Glossy photo paper", L"Matte paper", L"Envelope"}) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    Painter item = [w](const DRAWITEMSTRUCT* item) {
        // An item number of -1 means that there is no item to draw, as with an empty list or a
        // combo box without a selection.
        if (item->itemID == static_cast<UINT>(-1)) return;
        DrawListItemText(w, item);
        // Item numbers start at 0, so 2 is the third text, "Matte paper". The combo box also shows
        // item 2, but the ID test keeps the separator out of it.
        if (item->itemID == 2 && item->CtlID == kList) DrawItemSeparator(item, FALSE);
    };
    r.painters[kList] = item;
    r.painters[kCombo] = item;
    shoot(w, L"sheet-drawing-routines", nullptr);
}

// The test page of the property sheets, kept in DWLP_USER like a page.
INT_PTR CALLBACK SheetPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        // lParam is the PageContext address given to CreateDialogParamW. It points to a local of
        // ShowSheetPage, which destroys the page before returning.
        case WM_INITDIALOG: SetWindowLongPtrW(page, DWLP_USER, lParam); return TRUE;
        // Tooltips ask for their text through this notification, so the page must have its context
        // stored before a tool is queried.
        case WM_NOTIFY: AnswerTipText(reinterpret_cast<const NMHDR*>(lParam), ContextOf(page), kTipMainPage); return TRUE;
        default: return FALSE;
    }
}

// Sets a meter up and then gives it its level, in two messages with separate requests. Kinds count
// from 1 and the levels array from 0: kind 3 at level 30 fills levels[2] and leaves the others 0.
// SendMessageW returns after the meter has handled the message, so local requests suffice.
void MeterLevel(HWND meter, int kind, int level, HMODULE module) {
    InkMeterRequest request{};
    request.kind = kind;
    request.module = module;
    request.slot = kind;
    request.scale = 100;
    request.flagB = -1;
    SendMessageW(meter, WM_USER, kMeterScaledSetup, reinterpret_cast<LPARAM>(&request));
    InkMeterRequest levels{};
    levels.kind = kind;
    levels.levels[kind - 1] = level;
    SendMessageW(meter, WM_USER, kMeterScaledLevel, reinterpret_cast<LPARAM>(&levels));
}

void ShowSheetPage(const SheetCamera& shoot, HMODULE resources, CData* settings) {
    // The meter classes come before the dialog, because a dialog template that names an
    // unregistered control class normally fails to create its window.
    DriverControls::RegisterInkMeterClasses(resources);
    // Both structures are locals that the page reaches by pointer, so they must outlive it. The
    // settings pointer may be null when the printer could not be opened.
    PageSharedData shared{};
    shared.resourceModule = resources;
    PageContext context{settings, &shared, nullptr, nullptr};
    HWND page = CreateDialogParamW(resources, MAKEINTRESOURCEW(IDD_SHEET_TEST), nullptr, SheetPageProc,
                                   reinterpret_cast<LPARAM>(&context));
    if (page) {
        SetWindowPos(page, nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        const struct {
            int kind, level;
        } inks[4] = {{1, 80}, {2, 55}, {3, 30}, {4, 10}};
        // Meters have consecutive IDs: the third one, kInkFirstMeter + 2, gets kind 3 at level 30.
        for (int i = 0; i < 4; ++i) MeterLevel(GetDlgItem(page, kInkFirstMeter + i), inks[i].kind, inks[i].level, resources);
        SetDlgItemTextW(page, kInkBlackText, L"Ink levels");
        SetDlgItemTextW(page, 8112, L"Colour preset");
        SetDlgItemTextW(page, 2001, L"Colour adjustment...");
        SetDlgItemTextW(page, 2056, L"Preview before printing");
        for (int id : {8113, 2004}) {
            HWND combo = GetDlgItem(page, id);
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id == 8113 ? L"Standard" : L"Plain paper"));
            // Adding a string does not select it; without this the combo boxes would appear blank.
            SendMessageW(combo, CB_SETCURSEL, 0, 0);
        }
        // Every control but the static texts has its tool; the text a tool
        // asks for comes from the resource library through the page. One
        // of them is written on the page, as the tooltip would show it.
        DialogHelpTips(page, kTipMainPage);
        const TipRecord* tips = ThreadTipRecord(kTipMainPage);
        HWND button = GetDlgItem(page, 2001);
        if (tips && tips->tooltip && button) {
            const int tools = static_cast<int>(SendMessageW(tips->tooltip, TTM_GETTOOLCOUNT, 0, 0));
            wchar_t text[256] = {};
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = page;
            // A tool is found by its owner window together with its ID, and here the ID is the
            // button's window handle rather than its control number. Both must match what was
            // registered, or the text stays empty.
            tool.uId = reinterpret_cast<UINT_PTR>(button);
            tool.lpszText = text;
            SendMessageW(tips->tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
            wchar_t line[400];
            swprintf(line, 400, L"%d tools; the tooltip of \"Colour adjustment...\": \"%ls\"", tools, text);
            RECT area{6, 104, 250, 124};
            // The area is given in dialog units and turned into pixels by the page's font, so the
            // line keeps its place among the template's controls.
            MapDialogRect(page, &area);
            Child(page, L"STATIC", line, 0, -1, area.left, area.top, area.right - area.left, area.bottom - area.top);
        }
        shoot(page, L"sheet-test-page", nullptr);
        // Tips go while their page still exists, then the page, then the thread's tip data, and
        // the classes last, since a window class cannot be unregistered while a window of it
        // remains.
        RemoveDialogTips(kTipMainPage);
        DestroyWindow(page);
    } else {
        // A null window under the same name reports the picture as failed instead of leaving it
        // out unnoticed.
        shoot(nullptr, L"sheet-test-page", nullptr);
    }
    ReleaseThreadTips();
    DriverControls::UnregisterInkMeterClasses(resources);
}

// The test sheet through the property-sheet host of the system folder, as
// the driver library runs its sheets: each page, then the sub-dialog of the
// first page over it. The camera runs inside the sheet's loop.
void ShowTestSheet(const SheetCamera& shoot, HMODULE resources) {
    const wchar_t* names[] = {L"sheet-host-first-page", L"sheet-host-second-page", L"sheet-host-sub-dialog"};
    // The steps are queued first, because the call that runs the sheet returns only after it
    // closes. They photograph page one, photograph page two, go back, open the details dialog,
    // fill and photograph it, and cancel both windows.
    TestSheetRun run;
    run.resources = resources;
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& sheet) {
                    shoot(sheet.window, names[0], nullptr);
                    sheet.ChoosePage(1);
                })
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& sheet) {
                    shoot(sheet.window, names[1], nullptr);
                    sheet.ChoosePage(0);
                })
        .Expect(ModalKind::kSheet, ModalDriver::Press(IDC_TEST_DETAILS))
        .Expect(ModalKind::kDialog,
                [&](ModalWindow& details) {
                    details.Type(IDC_TEST_NOTE, L"Both sides, stapled");
                    details.SelectItem(IDC_TEST_TRAY, 1);
                })
        .Expect(ModalKind::kDialog,
                [&](ModalWindow& details) {
                    // The owner goes along as the third argument, since this picture is of the
                    // dialog over its sheet; the other pictures pass null there.
                    shoot(details.window, names[2], GetWindow(details.window, GW_OWNER));
                    details.Press(IDCANCEL);
                })
        .Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
    DWORD result = 0;
    const LONG answer = RunCommonPropertySheet(nullptr, TestSheetFunction, reinterpret_cast<LPARAM>(&run), &result,
                                               LoadCommonSheetLibrary());
    // Steps left over mean that the sheet did not open or did not follow the expected course; the
    // driver's report tells which.
    if (!driver.Done()) {
        fwprintf(stderr, L"screens: the test sheet (answer %ld): %hs", answer, driver.Report().c_str());
        shoot(nullptr, L"sheet-host", nullptr);  // counted as a picture that failed
    }
}

}  // namespace

void ShowSheetScreens(const SheetCamera& shoot) {
    // Loaded as data, the library gives its dialogs and pictures without its code being run.
    // Without it no picture here can be made, so one failure is reported and the rest are skipped.
    HMODULE resources = LoadLibraryExW(kScreensUiResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!resources) {
        shoot(nullptr, L"sheet-drawing-routines", nullptr);
        return;
    }
    ShowRoutines(shoot, resources);
    HANDLE printer = nullptr;
    // Stays empty when the demo printer cannot be opened; the page and the sheet are shown all the
    // same.
    std::unique_ptr<CData> settings;
    if (OpenPrinterW(const_cast<wchar_t*>(kDemoPrinterName), &printer, nullptr))
        settings.reset(NewPrinterData(nullptr, printer, kDemoPrinterName, nullptr));
    ShowSheetPage(shoot, resources, settings.get());
    ShowTestSheet(shoot, resources);
    // The settings were made with the printer handle, so they are released before it is closed.
    // The resource library goes last, after all windows built from it.
    settings.reset();
    if (printer) ClosePrinter(printer);
    FreeLibrary(resources);
}
