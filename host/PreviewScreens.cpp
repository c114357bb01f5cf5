// Pictures of the settings illustration and the colour dialog's sample
// picture: boards of owner-drawn controls, each over settings of its own of
// the demo printer, drawn by the driver library's own routines.
#include "PreviewScreens.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "PrinterInstall.h"
#include "driverentry/PrinterInterface.h"
#include "preview/PreviewDrawing.h"
#include "preview/SamplePicture.h"
#include "settings/Data.h"
#include "sheets/Drawing.h"

namespace {

// Builds windows filled with owner-drawn static controls and hands each one to the caller's shoot
// function under a picture name. ShowPreviewScreens installs and opens the demo printer, then
// makes three boards in turn. For each scene MakeBoard creates separate settings, adjusts them and
// places a label and a control. When a control needs painting, BoardProc finds its cell by control
// ID and calls the driver library's drawing code with that cell's context. The watermark source
// and the resource module are shared by the boards and are released only after the last one is
// gone.
const wchar_t kBoardClass[] = L"QzPreviewBoard";
constexpr int kLabelHeight = 30;
constexpr int kGap = 8;

// A watermark picture for the boards: 64 x 32, grey diagonal stripes.
struct StripesDib {
    // The bits must directly follow the header, because Stripes hands out the whole struct as one
    // block. A row is 64 * 3 = 192 bytes, already a multiple of four, so the rows need no padding.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 64, 32, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE bits[64 * 3 * 32];
    StripesDib() {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // Six of every 16 diagonals form a stripe: x = 10, y = 7 gives 17 % 16 = 1, a
                // stripe pixel. Bytes run blue, green, red, so red stays at 255 throughout and
                // only the other two drop to 150.
                const BYTE v = (x + y) % 16 < 6 ? 150 : 255;
                BYTE* p = bits + (y * 64 + x) * 3;
                p[0] = v, p[1] = v, p[2] = 255;
            }
    }
};
StripesDib g_stripes;

// The result points into a static object, so it stays valid after the call; the page context is
// ignored and every cell gets the same picture.
WatermarkPicture Stripes(PageContext*) { return {reinterpret_cast<const BYTE*>(&g_stripes), sizeof g_stripes}; }

// One control of a board with the settings it shows.
struct Cell {
    std::unique_ptr<CData> settings;
    PageSharedData shared{};
    // Holds raw pointers to settings and shared of the same cell, so a cell must not move once
    // MakeBoard has filled this in.
    PageContext context{};
    int controlId = 0;
    bool sample = false;
};

struct Board {
    HWND window = nullptr;
    // Held by pointer so that growth of the vector leaves the cells, and the addresses inside
    // their contexts, in place.
    std::vector<std::unique_ptr<Cell>> cells;
    // The window goes first, while the cells its messages may reach still exist; only then are the
    // palettes deleted.
    ~Board() {
        if (window) DestroyWindow(window);
        for (auto& cell : cells)
            if (cell->shared.illustrationPalette) DeleteObject(cell->shared.illustrationPalette);
    }
};

LRESULT CALLBACK BoardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive during window creation, before MakeBoard stores the pointer;
    // those take the default path.
    auto* board = reinterpret_cast<Board*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_DRAWITEM && board) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        for (auto& cell : board->cells) {
            if (static_cast<int>(item->CtlID) != cell->controlId) continue;
            if (cell->sample) {
                FillRect(item->hDC, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                // The returned bitmap belongs to this code and is deleted after it is drawn.
                HBITMAP picture = CorrectSamplePicture(&cell->context, kSamplePictureId, item->hDC);
                DrawCenteredBitmap(item, picture);
                if (picture) DeleteObject(picture);
            } else {
                // Takes the board window and the control ID instead of the item's device context.
                DrawSettingsPreview(window, &cell->context, cell->controlId);
            }
            return TRUE;
        }
    }
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(window, &r);
        // The window class has no background brush, so the board's background is filled here.
        FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Scene {
    const wchar_t* label;
    // May be empty, in which case the cell shows the settings as NewPrinterData returned them.
    std::function<void(CDevMode&)> adjust;
};

// A board of the scenes, columns wide, each control width x height.
bool MakeBoard(Board& board, HANDLE printer, const wchar_t* printerName, HMODULE resources, const wchar_t* title,
               const std::vector<Scene>& scenes, int columns, int width, int height, bool sample) {
    WNDCLASSW type{};
    type.lpfnWndProc = BoardProc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kBoardClass;
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Runs for each board; once the class exists the call fails, which does no harm, so the result
    // is not checked.
    RegisterClassW(&type);
    // Rounds up so that a partly filled last row counts: 8 scenes in 4 columns give 11 / 4 = 2
    // rows.
    const int rows = (static_cast<int>(scenes.size()) + columns - 1) / columns;
    const int cellWidth = width + kGap, cellHeight = height + kLabelHeight + kGap;
    // This is the client area. With 4 columns of 200 x 260 controls, a cell takes 208 x 298 and
    // the area is 840 x 632; AdjustWindowRect then adds the border and caption.
    RECT frame{0, 0, kGap + columns * cellWidth, 28 + rows * cellHeight + kGap};
    AdjustWindowRect(&frame, WS_POPUP | WS_CAPTION, FALSE);
    board.window = CreateWindowExW(0, kBoardClass, title, WS_POPUP | WS_CAPTION, 8, 8, frame.right - frame.left,
                                   frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!board.window) return false;
    // Stores the address of the caller's Board, which must therefore stay in place as long as the
    // window lives.
    SetWindowLongPtrW(board.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&board));
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HWND heading = CreateWindowExW(0, L"STATIC", title, WS_CHILD | WS_VISIBLE, kGap, 6, frame.right - frame.left, 18,
                                   board.window, nullptr, nullptr, nullptr);
    SendMessageW(heading, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (size_t i = 0; i < scenes.size(); ++i) {
        auto cell = std::make_unique<Cell>();
        cell->settings.reset(NewPrinterData(nullptr, printer, printerName, nullptr));
        // The window and the cells made so far are cleaned up by the caller's Board destructor.
        if (!cell->settings) return false;
        if (scenes[i].adjust) scenes[i].adjust(*cell->settings);
        cell->shared.resourceModule = resources;
        cell->context = {cell->settings.get(), &cell->shared, nullptr, nullptr};
        // Unique within a board, since BoardProc picks the cell by this number alone.
        cell->controlId = kMainPagePreview + 100 + static_cast<int>(i);
        cell->sample = sample;
        // Scene 5 in 4 columns lands in column 1, row 1; with 208 x 298 cells that is x = 216, y =
        // 326.
        const int x = kGap + static_cast<int>(i % columns) * cellWidth;
        const int y = 28 + static_cast<int>(i / columns) * cellHeight;
        HWND label = CreateWindowExW(0, L"STATIC", scenes[i].label, WS_CHILD | WS_VISIBLE, x, y, width, kLabelHeight - 2,
                                     board.window, nullptr, nullptr, nullptr);
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // SS_OWNERDRAW makes the control send WM_DRAWITEM to the board. The board is created
        // without WS_VISIBLE, so no painting is due before the cell joins the list below.
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, x, y + kLabelHeight, width, height,
                        board.window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(cell->controlId)), nullptr, nullptr);
        board.cells.push_back(std::move(cell));
    }
    return true;
}

// Negative words select posters: -1 is 2 x 2, -2 is 3 x 3, -3 is 4 x 4. Each bit of excluded drops
// one page, the lowest bit being page 1, so 0b0101 leaves out pages 1 and 3.
void Poster(CDevMode& d, int word, int excluded) {
    d.SetMultiPageWord(static_cast<short>(word));
    d.SetMultiPageAux(excluded);
}

// A booklet is long-edge duplex plus a flag. The edge is 0 for left, 1 for right and 2 for top.
void Booklet(CDevMode& d, int edge) {
    d.SetDuplex(DMDUP_VERTICAL);
    d.ChangeDuplexFlags(dmflags::duplex::kBooklet, 1);
    d.SetBindingEdgeWord(static_cast<unsigned short>(edge));
}

// Top binding (edge 2) needs the sheet flipped the other way, hence the horizontal mode. The
// margin is in tenths of a millimetre: 200 is 20 mm.
void Duplex(CDevMode& d, int edge, int margin) {
    d.SetDuplex(edge == 2 ? DMDUP_HORIZONTAL : DMDUP_VERTICAL);
    d.SetBindingEdgeWord(static_cast<unsigned short>(edge));
    d.SetBindingMargin(static_cast<unsigned short>(margin));
}

void Watermark(CDevMode& d) {
    d.SetWatermarkStyleWord(1);
    d.SetWatermarkSize(70);
}

}  // namespace

void ShowPreviewScreens(const std::function<void(HWND, const wchar_t*)>& shoot) {
    InstallReport report;
    if (!InstallPrinter(PrinterSetup{}, report)) {
        fwprintf(stderr, L"screens: the demo printer cannot be installed: %ls\n", report.error.c_str());
        // A null window tells the camera that there is no picture; only the first picture's name
        // is reported, and the other boards are skipped.
        shoot(nullptr, L"preview-layouts");
        return;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(kDemoPrinterName), &printer, nullptr)) {
        shoot(nullptr, L"preview-layouts");
        return;
    }
    HMODULE resources = LoadLibraryExW(kScreensUiResources, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Must be set before the first board is painted, as the watermark scenes draw the picture it
    // supplies.
    SetPreviewWatermarkSource(Stripes);
    {
        const std::vector<Scene> layouts = {
            {L"A4 portrait, 1 page per sheet", nullptr},
            {L"landscape", [](CDevMode& d) { d.SetOrientation(DMORIENT_LANDSCAPE); }},
            {L"2 pages per sheet", [](CDevMode& d) { d.SetMultiPageWord(2); }},
            {L"4 pages per sheet, order 3", [](CDevMode& d) {
                 // The word is a code, not a page count: 3 stands for 4 pages per sheet, while 2
                 // does mean 2.
                 d.SetMultiPageWord(3);
                 d.SetPageOrderWord(3);
             }},
            {L"landscape, 4 pages per sheet", [](CDevMode& d) {
                 d.SetOrientation(DMORIENT_LANDSCAPE);
                 d.SetMultiPageWord(3);
             }},
            {L"poster 2 x 2, pages 1 and 3 left out", [](CDevMode& d) { Poster(d, -1, 0b0101); }},
            {L"poster 3 x 3", [](CDevMode& d) { Poster(d, -2, 0); }},
            {L"poster 4 x 4, landscape", [](CDevMode& d) {
                 Poster(d, -3, 0);
                 d.SetOrientation(DMORIENT_LANDSCAPE);
             }},
        };
        // Lives only to the end of this block, so shoot has to finish with the window before it
        // returns.
        Board board;
        if (MakeBoard(board, printer, kDemoPrinterName, resources, L"Settings illustration: pages per sheet and posters",
                      layouts, 4, 200, 260, false))
            shoot(board.window, L"preview-layouts");
    }
    {
        const std::vector<Scene> options = {
            {L"booklet, bound at the left", [](CDevMode& d) { Booklet(d, 0); }},
            {L"booklet, bound at the top", [](CDevMode& d) { Booklet(d, 2); }},
            {L"booklet, right, landscape", [](CDevMode& d) {
                 Booklet(d, 1);
                 d.SetOrientation(DMORIENT_LANDSCAPE);
             }},
            {L"duplex, left binding 20 mm", [](CDevMode& d) { Duplex(d, 0, 200); }},
            {L"duplex, top binding, 2 pages", [](CDevMode& d) {
                 Duplex(d, 2, 100);
                 d.SetMultiPageWord(2);
             }},
            {L"watermark on", Watermark},
            {L"watermark on 4 pages per sheet", [](CDevMode& d) {
                 Watermark(d);
                 d.SetMultiPageWord(3);
             }},
            {L"fit to the output paper (scale shown)", [](CDevMode& d) {
                 d.ChangeLayoutFlags(dmflags::layout::kFit, 1);
                 d.SetScalePercent(60);
             }},
        };
        Board board;
        if (MakeBoard(board, printer, kDemoPrinterName, resources,
                      L"Settings illustration: two-sided printing, booklets, watermark, scaling", options, 4, 200, 260,
                      false))
            shoot(board.window, L"preview-options");
    }
    {
        std::vector<Scene> modes;
        static const wchar_t* const kNames[] = {L"-1: no correction", L"0", L"1", L"2", L"3", L"4",
                                                L"5",                 L"6", L"7", L"8", L"9"};
        // Mode -1 takes name 0 and mode 9 takes name 10. The lambda copies mode because it runs
        // later, inside MakeBoard, when the loop is over.
        for (int mode = -1; mode <= 9; ++mode)
            modes.push_back({kNames[mode + 1], [mode](CDevMode& d) {
                                 d.SetOptionWord9(mode);
                                 d.SetOptionWord10(0);
                             }});
        // Uses the same mode as the cell labelled 2, so the two differ only in the second option
        // word.
        modes.push_back({L"tone mode 1: shown as it is", [](CDevMode& d) {
                             d.SetOptionWord9(2);
                             d.SetOptionWord10(1);
                         }});
        Board board;
        if (MakeBoard(board, printer, kDemoPrinterName, resources, L"Sample picture corrected for each colour mode",
                      modes, 6, 110, 80, true))
            shoot(board.window, L"sample-picture-modes");
    }
    // By now all boards are destroyed, so nothing can still ask for the watermark or use the
    // resources.
    SetPreviewWatermarkSource(nullptr);
    if (resources) FreeLibrary(resources);
    ClosePrinter(printer);
}
