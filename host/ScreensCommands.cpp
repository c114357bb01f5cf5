// The pictures of qzhost screens. Each set of pictures is a function that
// opens a window or dialog, puts it into each state worth seeing and hands
// it to the camera; a new window gets a function and a row of kScreenSets.
// A window is a board template of a stand-in resource library or the real
// dialog object; no two states may give the same picture; a modal window
// is photographed from inside its own loop by the modal driver's steps.
#include "ScreensCommands.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CartridgeScreens.h"
#include "ColourDialogScreens.h"
#include "PrefsScreens.h"
#include "PaperScreens.h"
#include "LayoutScreens.h"
#include "MaintenanceScreens.h"
#include "MonitoringScreens.h"
#include "OrderingScreens.h"
#include "PreviewScreens.h"
#include "SheetScreens.h"
#include "StatusWindowRoad.h"
#include "StatusWindowScreens.h"
#include "TrayScreens.h"
#include "controls/ControlLibrary.h"
#include "controls/TrackBar.h"
#include "standins/statusres/StatusResourceIds.h"
#include "standins/uires/ResourceIds.h"
#include "statusui/AnimIcon.h"
#include "statusui/DialogBase.h"
#include "statusui/FlatButton.h"
#include "statusui/LevelBar.h"
#include "statusui/Pictures.h"
#include "statusui/SectorGraph.h"

namespace {

#if defined(_WIN64)
// Each build looks for the libraries with the suffix of its own word size. The names carry no
// path, so LoadLibraryExW finds them by its usual search order.
const wchar_t kStatusResources[] = L"QZSRES64.DLL";
const wchar_t kDriverResources[] = L"QZDRRS64.DLL";
#else
const wchar_t kStatusResources[] = L"QZSRES32.DLL";
const wchar_t kDriverResources[] = L"QZDRRS32.DLL";
#endif

// Writes what a window shows now as a PNG file of the folder.
class Camera {
public:
    // COM must already be running on this thread, as RenderScreens arranges. A failed
    // CoCreateInstance leaves m_factory null, and Ready reports that instead of the constructor
    // throwing.
    explicit Camera(std::wstring folder) : m_folder(std::move(folder)) {
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_factory));
    }
    // The factory has to be released before CoUninitialize, so a Camera must live in a scope that
    // ends before that call.
    ~Camera() {
        if (m_factory) m_factory->Release();
    }
    // The class owns one reference to the factory; a copy would release it a second time.
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    bool Ready() const { return m_factory != nullptr; }

    // With `under` given, the picture covers both windows as they lie on the screen; without it,
    // only the window's own rectangle. A failure is counted and the run goes on, so one lost
    // picture does not stop the rest. A null window counts as a failure too, which
    // ShowDriverControls uses to report a set it cannot open.
    void Shoot(HWND window, const wchar_t* name, HWND under = nullptr) {
        std::wstring path = m_folder + L"\\" + name + L".png";
        if (under ? WriteOver(window, under, path) : Write(window, path)) {
            wprintf(L"screens: %ls.png\n", name);
            ++m_written;
        } else {
            fwprintf(stderr, L"screens: %ls.png could not be written\n", name);
            ++m_failures;
        }
    }
    int failures() const { return m_failures; }
    int written() const { return m_written; }

private:
    // The window shown, painted whole, frame included, and what the
    // painting posted handled.
    static void Present(HWND window) {
        // Raised and shown without being activated, so the focus a set has arranged is not moved
        // by taking the picture.
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        // RDW_UPDATENOW paints before the call returns, and RDW_FRAME with RDW_ALLCHILDREN brings
        // in the caption, the borders and the controls. Without it the copy could catch areas that
        // are still waiting for WM_PAINT.
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        MSG message;
        // The limit of 1000 messages keeps a window that goes on posting to itself from holding
        // the run here. The null window filter takes messages for the whole thread, so child
        // controls and other open windows get theirs as well.
        for (int i = 0; i < 1000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
            // A dropped timer message never reaches its window, so an animation cannot advance
            // between set-up and copy. ShowControls advances its pictures by sending WM_TIMER
            // directly, which does not pass through this queue.
            if (message.message == WM_TIMER) continue;  // states change only when a set says so
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    bool Write(HWND window, const std::wstring& path) {
        // A board whose dialog could not be created arrives here with a null handle and ends as a
        // counted failure.
        if (!window || !m_factory) return false;
        Present(window);
        RECT frame;
        GetWindowRect(window, &frame);
        // The window DC has its origin at the corner of the frame, not of the client area, so
        // copying from 0, 0 takes in the caption and borders.
        HDC dc = GetWindowDC(window);
        const bool ok = Copy(dc, frame, 0, 0, path);
        ReleaseDC(window, dc);
        return ok;
    }

    // A window over another (a sub-dialog over its page) as the screen
    // shows them: the area of both.
    bool WriteOver(HWND window, HWND under, const std::wstring& path) {
        if (!window || !under || !m_factory) return false;
        // The order matters: each Present moves its window to the top, so the page goes first and
        // the dialog ends up above it.
        Present(under);
        Present(window);
        RECT top, bottom, area;
        GetWindowRect(window, &top);
        GetWindowRect(under, &bottom);
        // The smallest rectangle holding both: a page spanning 8 to 500 across and a dialog
        // spanning 300 to 620 give 8 to 620. Corners that neither window covers show whatever the
        // screen has there.
        UnionRect(&area, &top, &bottom);
        // The two windows share no window DC, so the screen's DC is used and the source point is
        // in screen coordinates, which is why area.left and area.top are passed on.
        HDC dc = GetDC(nullptr);
        const bool ok = Copy(dc, area, area.left, area.top, path);
        ReleaseDC(nullptr, dc);
        return ok;
    }

    // Only the size is taken from `frame`; x and y give the source corner in the coordinates of
    // `dc`. The pixels go through a DIB section because its memory can be handed straight to the
    // encoder.
    bool Copy(HDC dc, const RECT& frame, int x, int y, const std::wstring& path) {
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        if (width <= 0 || height <= 0) return false;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, so its first row in memory is the top of
        // the picture, the order WritePixels expects. A positive height would store the picture
        // upside down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC copy = CreateCompatibleDC(dc);
        bool ok = section && copy;
        if (ok) {
            HGDIOBJ old = SelectObject(copy, section);
            BitBlt(copy, 0, 0, width, height, dc, x, y, SRCCOPY);
            // GDI may batch drawing calls. The flush makes sure the BitBlt has reached the
            // section's memory before Encode reads it directly.
            GdiFlush();
            // The section must be out of the DC before DeleteObject can delete it below.
            SelectObject(copy, old);
            // Rows of a DIB are padded to a multiple of four bytes, and the encoder must be told
            // the same row length. A width of 5 gives 15 bytes of pixels and a stride of 16; a
            // width of 4 gives 12 and stays 12.
            const UINT stride = (width * 3 + 3) & ~3u;
            ok = Encode(path, width, height, stride, static_cast<BYTE*>(bits));
        }
        // `bits` points into the section's memory, so the section is deleted only after Encode has
        // returned.
        if (copy) DeleteDC(copy);
        if (section) DeleteObject(section);
        return ok;
    }

    bool Encode(const std::wstring& path, int width, int height, UINT stride, BYTE* pixels) {
        IWICStream* stream = nullptr;
        IWICBitmapEncoder* encoder = nullptr;
        IWICBitmapFrameEncode* frame = nullptr;
        IPropertyBag2* options = nullptr;
        // This is both input and output: SetPixelFormat may replace it with the nearest format the
        // encoder supports. The comparison in the chain below then fails, as the pixels are laid
        // out as 24-bit BGR and are not converted.
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        // Each step needs the object made by the one before, and the chain stops at the first
        // failure, leaving later pointers null for the releases below. The frame must be committed
        // before the encoder, and the encoder's commit finishes the PNG.
        bool ok = SUCCEEDED(m_factory->CreateStream(&stream)) &&
                  SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
                  SUCCEEDED(m_factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
                  SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
                  SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) && SUCCEEDED(frame->Initialize(options)) &&
                  SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
                  IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
                  SUCCEEDED(frame->WritePixels(height, stride, stride * height, pixels)) &&
                  SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
        if (options) options->Release();
        if (frame) frame->Release();
        if (encoder) encoder->Release();
        if (stream) stream->Release();
        return ok;
    }

    std::wstring m_folder;
    IWICImagingFactory* m_factory = nullptr;
    int m_written = 0;
    int m_failures = 0;
};

// A resource library loaded as data, as the libraries load them.
class DataModule {
public:
    // Loading as a data file maps the library without running its entry point or resolving its
    // imports. The handle serves for finding resources, not for calling functions. A failed load
    // is kept as null, and callers test get() before using it.
    explicit DataModule(const wchar_t* name) : m_module(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~DataModule() {
        if (m_module) FreeLibrary(m_module);
    }
    // The handle is freed once, by the one object that owns it.
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;
    HMODULE get() const { return m_module; }

private:
    HMODULE m_module;
};

// A board template of a resource library, open without a loop of its own:
// it writes what its track bars tell it beside them and draws its flat
// buttons and coloured text.
class Board : public CDialogBase {
public:
    // The bar at place i of `barIds` has its notices written into the control `noticeId` + i, so
    // the template needs a run of consecutive text controls there. Boards without track bars pass
    // 0 and an empty list, and then nothing is written.
    Board(HMODULE module, UINT templateId, int noticeId, std::vector<int> barIds)
        : CDialogBase(templateId), m_noticeId(noticeId), m_barIds(std::move(barIds)) {
        m_hModule = module;
        // The object travels to ModelessDialogProc as the creation parameter. The returned handle
        // is not kept here; m_hWnd is what the rest of the class reads, and it is tested because
        // creation can fail.
        CreateDialogParamW(module, MAKEINTRESOURCEW(templateId), nullptr, ModelessDialogProc,
                           reinterpret_cast<LPARAM>(this));
        if (m_hWnd) SetWindowPos(m_hWnd, nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ~Board() override {
        // The window is destroyed while this object is still a Board, so messages sent during
        // destruction can still reach the DialogProc below with its members intact. In the base
        // class's destructor the override would no longer be in force.
        if (m_hWnd) DestroyWindow(m_hWnd);
    }
    HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
    void Text(int id, const wchar_t* text) const { SetDlgItemTextW(m_hWnd, id, text); }
    void Hide(int id) const { ShowWindow(Item(id), SW_HIDE); }

    // The board does not own these controls or `colourText`. They must outlive it, because
    // DialogProc looks through them whenever the window paints.
    std::vector<CFlatButton*> buttons;
    CColorStatic* colourText = nullptr;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_HSCROLL: Notice(wParam, lParam); return TRUE;
            case WM_DRAWITEM:
                // Owner-drawn controls ask their parent to paint them. The button is found by
                // window handle; a control that is not in the list falls through to the base
                // class.
                for (CFlatButton* button : buttons)
                    if (button->m_hWnd == reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem) {
                        button->DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                        return TRUE;
                    }
                break;
            // This is one of the messages for which a dialog procedure returns its answer
            // directly: the brush goes back as the return value, not through DWLP_MSGRESULT. Other
            // static controls keep the base class's treatment.
            case WM_CTLCOLORSTATIC:
                if (colourText && reinterpret_cast<HWND>(lParam) == colourText->m_hWnd)
                    return reinterpret_cast<INT_PTR>(colourText->OnCtlColor(reinterpret_cast<HDC>(wParam)));
                break;
            default: break;
        }
        return CDialogBase::DialogProc(window, message, wParam, lParam);
    }

private:
    // Which bar spoke, in either form of the notification.
    void Notice(WPARAM wParam, LPARAM lParam) {
        // The notification comes in two forms. In one, lParam is the bar's handle and the low word
        // of wParam is the number shown. In the other, wParam is 0, the high word of lParam is the
        // low 16 bits of the handle and the low word is the number: a bar 0x000204A6 with 4 gives
        // lParam 0x04A60004. The text names the form received, so the picture shows which one the
        // bar used.
        for (size_t i = 0; i < m_barIds.size(); ++i) {
            HWND bar = Item(m_barIds[i]);
            bool withPos = reinterpret_cast<HWND>(lParam) == bar;
            bool inLParam = wParam == 0 && HIWORD(lParam) == LOWORD(reinterpret_cast<ULONG_PTR>(bar));
            if (!withPos && !inLParam) continue;
            wchar_t text[96];
            swprintf(text, 96, L"WM_HSCROLL: %u in %ls", withPos ? LOWORD(wParam) : LOWORD(lParam),
                     withPos ? L"wParam, 8 in its high word" : L"lParam, the bar in its high word");
            Text(m_noticeId + static_cast<int>(i), text);
        }
    }

    int m_noticeId;
    std::vector<int> m_barIds;
};

// The command goes in wParam and a pointer to its data in lParam. SendMessageW returns only after
// the meter has handled it, so the callers may pass structures from their own stack. Commands
// without data take null.
LRESULT Meter(HWND meter, int command, const void* request) {
    return SendMessageW(meter, WM_USER, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(request));
}

void MeterSetUp(HWND meter, int command, int kind, HMODULE module) {
    InkMeterSetup setup{kind, module};
    Meter(meter, command, &setup);
}

// A level command; `slot` also names the slot of the scaled bar and tank.
void MeterLevels(HWND meter, int command, std::initializer_list<std::pair<int, int>> levels, int flagA = 0,
                 int flagB = 0, int kind = 0) {
    // The request starts zeroed, so slots that are not listed are sent as level 0.
    InkMeterRequest request{};
    request.kind = kind;
    // Slots count from 1 and the array from 0: {2, 70} puts 70 into levels[1]. There is no range
    // check, so a slot of 0 would write before the array.
    for (auto [slot, level] : levels) request.levels[slot - 1] = level;
    request.flagA = flagA;
    request.flagB = flagB;
    Meter(meter, command, &request);
}

// Set-up and level commands share one request structure but use different fields. Here flagA
// carries the alignment, while MeterLevels passes its own flags in the same field. The slot named
// here is the one whose level must be filled in later.
void MeterScaled(HWND meter, int command, int kind, int slot, int scale, int bottomAligned, HMODULE module) {
    InkMeterRequest request{};
    request.kind = kind;
    request.slot = slot;
    request.scale = scale;
    request.flagA = bottomAligned;
    request.flagB = -1;
    request.module = module;
    Meter(meter, command, &request);
}

LRESULT Track(HWND bar, int command, LPARAM argument) {
    return SendMessageW(bar, WM_USER, static_cast<WPARAM>(command), argument);
}

// A track bar's set-up as a dialog makes it, then one step as a user would.
struct TrackSetUp {
    bool notifyWithPos;
    int minimum;
    int maximum;    // with minimum -1: the maximum alone (command 8)
    int pageStep;   // 0: left as it is
    int ticks;      // -1: left as they are; 0 none; else every that many positions
    int mark;       // -1: none
    int pos;
    int step;       // -1: none; 0 toward the minimum, 1 toward the maximum
};

// The order follows what depends on what: the form of notification is chosen before anything can
// be reported, the range stands before the position, and the step comes last so that it starts
// from that position. For {false, 0, 10, 0, 1, 5, 3, 1} the bar gets the range 0 to 10, a tick at
// every position, a mark at 5, the position 3 and one step toward 10.
void SetUpTrackBar(HWND bar, const TrackSetUp& s) {
    if (s.notifyWithPos) Track(bar, kTrackNotifyWithPos, 0);
    // A set range packs both ends into one LPARAM, the minimum in the low word and the maximum in
    // the high word, so each has 16 bits. A negative minimum is therefore free to act as the sign
    // that only the maximum is to be sent.
    if (s.minimum < 0) Track(bar, kTrackSetMax, s.maximum);
    else Track(bar, kTrackSetRange, MAKELPARAM(s.minimum, s.maximum));
    if (s.pageStep) Track(bar, kTrackSetPageStep, s.pageStep);
    // Switching the ticks on and setting their spacing are two commands. A value of 0 sends only
    // the first, to turn them off, and -1 sends neither.
    if (s.ticks >= 0) Track(bar, kTrackShowTicks, s.ticks ? 1 : 0);
    if (s.ticks > 0) Track(bar, kTrackSetTickFreq, s.ticks);
    if (s.mark >= 0) Track(bar, kTrackSetMark, s.mark);
    Track(bar, kTrackSetPos, s.pos);
    if (s.step >= 0) Track(bar, kTrackStep, s.step);
}

// The twelve meters of the status library's meter board.
struct MeterBoard {
    Board board;
    HMODULE module;
    // `module` repeats the library the board came from, because the meters' set-up commands need
    // it as well.
    explicit MeterBoard(HMODULE resources) : board(resources, IDD_METER_BOARD, 0, {}), module(resources) {}
    // Indexes run from 0 to 11 and rely on the template numbering its meters and labels
    // consecutively.
    HWND operator[](int i) const { return board.Item(IDC_BOARD_ITEM + i); }
    void Label(int i, const wchar_t* text) const { board.Text(IDC_BOARD_LABEL + i, text); }
    void Title(const wchar_t* text) const { board.Text(IDC_BOARD_TITLE, text); }
    // Hides unused places together with their labels, so a set of fewer than twelve meters leaves
    // no empty controls in the picture.
    void HideFrom(int first) const {
        for (int i = first; i < 12; ++i) {
            board.Hide(IDC_BOARD_ITEM + i);
            board.Hide(IDC_BOARD_LABEL + i);
        }
    }
};

void ShowSingleBars(Camera& camera, HMODULE resources) {
    MeterBoard m(resources);
    m.Title(L"Single bar: set-up 0, level 1, warning 2, error 3, special 19, blank 4");
    // All eight are set up first. Meter 0 gets nothing further, so it shows what the set-up alone
    // looks like beside those that received a command.
    for (int i = 0; i < 8; ++i) MeterSetUp(m[i], kMeterSingleSetup, 0, resources);
    m.Label(0, L"0 set-up");
    MeterLevels(m[1], kMeterSingleLevel, {{1, 80}});
    m.Label(1, L"1 level 80");
    MeterLevels(m[2], kMeterSingleLevel, {{1, 35}});
    m.Label(2, L"1 level 35");
    Meter(m[3], kMeterSingleWarning, nullptr);
    m.Label(3, L"2 warning");
    Meter(m[4], kMeterSingleError, nullptr);
    m.Label(4, L"3 error");
    // The two flags select the mark on a special bar: 1, 0 is labelled as the warning here and 1,
    // 1 as the error.
    MeterLevels(m[5], kMeterSingleSpecial, {{1, 60}}, 1, 0);
    m.Label(5, L"19 special, warning");
    MeterLevels(m[6], kMeterSingleSpecial, {{1, 10}}, 1, 1);
    m.Label(6, L"19 special, error");
    Meter(m[7], kMeterBlank, nullptr);
    m.Label(7, L"4 blank");
    m.HideFrom(8);
    camera.Shoot(m.board.m_hWnd, L"meters-single");
}

void ShowCartridgeBars(Camera& camera, HMODULE resources) {
    MeterBoard m(resources);
    m.Title(L"Cartridge bar: set-up 5 of kinds 2-8, levels 6, warning 7, error 8, special 20");
    // Every kind receives the same six levels, so differences between the meters come from the
    // kind alone. The list starts at slot 2; slot 1 stays 0.
    const std::initializer_list<std::pair<int, int>> levels = {{2, 70}, {3, 55}, {4, 90}, {5, 40}, {6, 65}, {7, 80}};
    for (int kind = 2; kind <= 8; ++kind) {
        // Kinds 2 to 8 fill meters 0 to 6. Meters 7 to 10 show the other commands, and the twelfth
        // is hidden.
        HWND meter = m[kind - 2];
        MeterSetUp(meter, kMeterCartridgeSetup, kind, resources);
        MeterLevels(meter, kMeterCartridgeLevel, levels);
        wchar_t label[32];
        swprintf(label, 32, L"kind %d, 6 levels", kind);
        m.Label(kind - 2, label);
    }
    MeterSetUp(m[7], kMeterCartridgeSetup, 2, resources);
    MeterLevels(m[7], kMeterCartridgeWarning, {{2, 12}, {5, 9}});
    m.Label(7, L"kind 2, 7 warning at 9 %");
    MeterSetUp(m[8], kMeterCartridgeSetup, 4, resources);
    Meter(m[8], kMeterCartridgeWarning, nullptr);
    m.Label(8, L"kind 4, 7 warning");
    MeterSetUp(m[9], kMeterCartridgeSetup, 6, resources);
    Meter(m[9], kMeterCartridgeError, nullptr);
    m.Label(9, L"kind 6, 8 error");
    MeterSetUp(m[10], kMeterCartridgeSetup, 7, resources);
    MeterLevels(m[10], kMeterCartridgeSpecial, levels, 1, 1);
    m.Label(10, L"kind 7, 20 special");
    m.HideFrom(11);
    camera.Shoot(m.board.m_hWnd, L"meters-cartridge");
}

void ShowSelectedBars(Camera& camera, HMODULE resources) {
    MeterBoard m(resources);
    m.Title(L"Selected bar: set-up 9 of each ink colour code, level 10");
    for (int code = 1; code <= 12; ++code) {
        MeterSetUp(m[code - 1], kMeterSelectedSetup, code, resources);
        // The level goes into the slot with the number of the code. The formula gives a different
        // height for each: 93 for code 1, 86 for code 2, down to 16 for code 12.
        MeterLevels(m[code - 1], kMeterSelectedLevel, {{code, 100 - 7 * code}});
        wchar_t label[32];
        swprintf(label, 32, L"code %d, %d %%", code, 100 - 7 * code);
        m.Label(code - 1, label);
    }
    camera.Shoot(m.board.m_hWnd, L"meters-selected");

    m.Title(L"Selected bar: warning 11 (with and without the percentage), error 12, disabled");
    // The same board serves for a second picture, so each meter is set up afresh. The codes repeat
    // 2, 3, 4, and since every group below starts at a multiple of three, each begins with code 2
    // again.
    for (int i = 0; i < 12; ++i) MeterSetUp(m[i], kMeterSelectedSetup, 2 + i % 3, resources);
    for (int i = 0; i < 3; ++i) {
        // The slot must match the code given at set-up: meter 0 is code 2 with level 8, meter 1
        // code 3 with 12, meter 2 code 4 with 16.
        MeterLevels(m[i], kMeterSelectedWarning, {{2 + i, 8 + 4 * i}});
        m.Label(i, L"11 warning");
    }
    for (int i = 3; i < 6; ++i) {
        // The percentage is switched off before the warning is sent, so that the warning is drawn
        // without it.
        Meter(m[i], kMeterHidePercent, nullptr);
        MeterLevels(m[i], kMeterSelectedWarning, {{2 + i % 3, 8}});
        m.Label(i, L"17, then 11: no %");
    }
    for (int i = 6; i < 9; ++i) {
        Meter(m[i], kMeterSelectedError, nullptr);
        m.Label(i, L"12 error");
    }
    for (int i = 9; i < 12; ++i) {
        MeterLevels(m[i], kMeterSelectedLevel, {{2 + i % 3, 60}});
        EnableWindow(m[i], FALSE);
        m.Label(i, L"60 %, disabled");
    }
    camera.Shoot(m.board.m_hWnd, L"meters-selected-marks");
}

// A meter of the scaled or tank family: its set-up, then one command.
struct ScaledRow {
    // `kind`, `scale` and `bottom` go into the set-up; `command`, `level` and the two flags go
    // into the message after it. The slot is not part of the row, as it follows from the row's
    // place in the table.
    int kind, scale, bottom, command, level, flagA, flagB;
    const wchar_t* label;
    // The default lets rows that do not need the extra command leave this field out.
    bool greyBlack = false;
};

// Slot i + 1 for meter i, each set up with `setUp`.
void ShowScaledRows(const MeterBoard& m, int setUp, const ScaledRow (&rows)[12]) {
    for (int i = 0; i < 12; ++i) {
        const ScaledRow& r = rows[i];
        // The same slot number must be used here and in the level command below. Row 0 uses slot 1
        // and levels[0], row 11 uses slot 12 and levels[11]; with different slots the meter would
        // be given a 0 for its own.
        MeterScaled(m[i], setUp, r.kind, i + 1, r.scale, r.bottom, m.module);
        // Sent between the set-up and the drawing command, so it is in force when that command
        // arrives.
        if (r.greyBlack) Meter(m[i], kMeterGreyBlack, nullptr);
        MeterLevels(m[i], r.command, {{i + 1, r.level}}, r.flagA, r.flagB);
        m.Label(i, r.label);
    }
}

void ShowScaledBars(Camera& camera, HMODULE resources) {
    MeterBoard m(resources);
    m.Title(L"Scaled bar: set-up 13, level 14, warning 15, error 16, special 18");
    // Neighbouring rows differ in as little as possible: the second and third only in alignment,
    // the fourth and fifth only in the flag for the percentage. The array must have exactly twelve
    // rows, as ShowScaledRows takes a reference to an array of that size.
    const ScaledRow rows[12] = {
        {2, 100, 0, kMeterScaledLevel, 70, 0, 0, L"scale 100, 70 %"},
        {3, 60, 0, kMeterScaledLevel, 50, 0, 0, L"scale 60, 50 %"},
        {3, 60, 1, kMeterScaledLevel, 50, 0, 0, L"scale 60 at the bottom"},
        {4, 100, 0, kMeterScaledWarning, 7, 1, 0, L"15 warning with %"},
        {4, 100, 0, kMeterScaledWarning, 7, 0, 0, L"15 warning, no %"},
        {5, 100, 0, kMeterScaledError, 0, 0, 0, L"16 error"},
        {6, 45, 1, kMeterScaledWarning, 12, 1, 0, L"15 at the bottom, 45"},
        {1, 100, 0, kMeterScaledSpecial, 40, 1, 0, L"18 special, warning"},
        {1, 100, 0, kMeterScaledSpecial, 40, 1, 1, L"18 special, error"},
        {1, 100, 0, kMeterScaledSpecial, 40, 0, 0, L"27, then 18: grey black", true},
        {7, 100, 0, kMeterScaledLevel, 85, 0, 0, L"dark yellow 85 %"},
        {11, 100, 0, kMeterScaledLevel, 65, 0, 0, L"light grey gradient"},
    };
    ShowScaledRows(m, kMeterScaledSetup, rows);
    camera.Shoot(m.board.m_hWnd, L"meters-scaled");
}

void ShowTanks(Camera& camera, HMODULE resources) {
    MeterBoard m(resources);
    m.Title(L"Tank: set-up 21, level 22, warning 23, empty 24, special 25");
    // The rows use the fields of the scaled bar, but with the tank's commands. Levels of 100 and 0
    // take in both ends of the range.
    const ScaledRow rows[12] = {
        {1, 100, 0, kMeterTankLevel, 100, 0, 0, L"black 100 %"},
        {2, 100, 0, kMeterTankLevel, 65, 0, 0, L"cyan 65 %"},
        {3, 100, 0, kMeterTankLevel, 30, 0, 0, L"magenta 30 %"},
        {4, 100, 0, kMeterTankLevel, 0, 0, 0, L"yellow 0 %"},
        {2, 100, 0, kMeterTankWarning, 12, 1, 0, L"23 warning 12 %"},
        {3, 100, 0, kMeterTankEmpty, 0, 0, 0, L"24 empty"},
        {4, 100, 0, kMeterTankSpecial, 100, 1, 1, L"25 special, error"},
        {1, 100, 0, kMeterTankSpecial, 100, 0, 1, L"25 special, no mark"},
        {9, 100, 0, kMeterTankLevel, 80, 0, 0, L"red 80 %"},
        {10, 100, 0, kMeterTankLevel, 50, 0, 0, L"blue 50 %"},
        {5, 100, 0, kMeterTankLevel, 90, 0, 0, L"light cyan 90 %"},
        {8, 100, 0, kMeterTankLevel, 20, 0, 0, L"grey 20 %"},
    };
    ShowScaledRows(m, kMeterTankSetup, rows);
    camera.Shoot(m.board.m_hWnd, L"meters-tank");
}

void ShowBackgrounds(Camera& camera, HMODULE resources) {
    MeterBoard m(resources);
    m.Title(L"Background 26 before the style command, and transparent meters");
    const struct {
        COLORREF back;  // CLR_INVALID: transparent
        int command;
        const wchar_t* label;
    } rows[] = {
        {CLR_INVALID, kMeterSelectedLevel, L"without 26"},
        {0xFFFFFF, kMeterSelectedLevel, L"white"},
        {0x000000, kMeterSelectedLevel, L"black"},
        {0xC0C0C0, kMeterSelectedLevel, L"grey"},
        {0xFFFFFF, kMeterScaledSpecial, L"white, special"},
        {0x000000, kMeterScaledSpecial, L"black, special"},
        {0x000000, kMeterBlank, L"black, 26 alone"},
        {CLR_INVALID, kMeterBlank, L"no command yet"},
    };
    for (int i = 0; i < 8; ++i) {
        const auto& r = rows[i];
        // The background has to be sent before the set-up and level commands, as it is meant to be
        // in place when they draw. The colour travels in the request's `kind` field.
        if (r.back != CLR_INVALID) {
            InkMeterRequest back{};
            back.kind = static_cast<INT32>(r.back);
            Meter(m[i], kMeterOpaque, &back);
        }
        // Rows with kMeterBlank match neither branch, and the blank command itself is not sent.
        // The seventh meter thus receives only its background, and the eighth receives nothing.
        if (r.command == kMeterSelectedLevel) {
            MeterSetUp(m[i], kMeterSelectedSetup, 3, resources);
            MeterLevels(m[i], kMeterSelectedLevel, {{3, 55}});
        } else if (r.command == kMeterScaledSpecial) {
            MeterScaled(m[i], kMeterScaledSetup, 2, 2, 100, 0, resources);
            MeterLevels(m[i], kMeterScaledSpecial, {{2, 55}}, 1, 0);
        }
        m.Label(i, r.label);
    }
    m.HideFrom(8);
    camera.Shoot(m.board.m_hWnd, L"meters-background");
}

void ShowTrackBars(Camera& camera, HMODULE resources) {
    Board board(resources, IDD_TRACKBAR_BOARD, IDC_BOARD_NOTICE,
                {IDC_BOARD_ITEM, IDC_BOARD_ITEM + 1, IDC_BOARD_ITEM + 2, IDC_BOARD_ITEM + 3});
    auto bar = [&](int i) { return board.Item(IDC_BOARD_ITEM + i); };
    board.Text(IDC_BOARD_TITLE, L"Track bars: a step of each after set-up; notices as the parent received them");
    // Starts at 3 and steps once toward the maximum. The notice this causes is written beside the
    // bar by Board::Notice.
    SetUpTrackBar(bar(0), {false, 0, 10, 0, 1, 5, 3, 1});
    board.Text(IDC_BOARD_LABEL, L"0..10, ticks, mark 5");
    SetUpTrackBar(bar(1), {true, 0, 2, 0, -1, 1, 2, 0});
    board.Text(IDC_BOARD_LABEL + 1, L"0..2, position in wParam");
    // The minimum of -1 selects the command that sets the maximum alone; the bar then gets a tick
    // every 100 positions and starts at 400.
    SetUpTrackBar(bar(2), {false, -1, 1000, 0, 100, -1, 400, 1});
    board.Text(IDC_BOARD_LABEL + 2, L"0..1000: compressed");
    SetUpTrackBar(bar(3), {false, 0, 50, 5, -1, 25, 25, 0});
    board.Text(IDC_BOARD_LABEL + 3, L"0..50, a short bar");
    camera.Shoot(board.m_hWnd, L"trackbars");

    // The first bar focused with its thumb held.
    SetFocus(bar(0));
    // The thumb's place is read from the control, since it depends on the range and on the
    // position after the step. Without a state the drag starts at 0.
    const StatusControls::TrackBarState* state = StatusControls::TrackState(bar(0));
    const int thumbX = state ? state->thumbX : 0;
    // The mouse messages are sent straight to the bar, so the real pointer plays no part. The
    // button stays down until the picture is taken, which is what shows the thumb held.
    SendMessageW(bar(0), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(thumbX, 10));
    SendMessageW(bar(0), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(thumbX + 60, 10));
    board.Text(IDC_BOARD_TITLE, L"Track bars: the first focused and dragged by 60 pixels");
    camera.Shoot(board.m_hWnd, L"trackbars-drag");
    // Ends the drag at the point where it stopped, so that the bars are not disabled with a thumb
    // still held.
    SendMessageW(bar(0), WM_LBUTTONUP, 0, MAKELPARAM(thumbX + 60, 10));

    for (int i = 0; i < 4; ++i) EnableWindow(bar(i), FALSE);
    board.Text(IDC_BOARD_TITLE, L"Track bars: disabled");
    camera.Shoot(board.m_hWnd, L"trackbars-disabled");
}

void ShowControls(Camera& camera, HMODULE resources) {
    // The controls are declared before the board and so are destroyed after it. The board's window
    // goes first, while the objects attached to its controls, and those the board points to, still
    // exist.
    CLevelBar bars[4];
    CAnimIcon pictures[3];
    CFlatButton buttons[3];
    CBoldStatic bold;
    CColorStatic colour;
    CSectorGraph gauge;
    Board board(resources, IDD_CONTROL_BOARD, 0, {});
    board.buttons = {&buttons[0], &buttons[1], &buttons[2]};
    board.colourText = &colour;
    board.Text(IDC_BOARD_TITLE, L"Level bars, pictures with frames, overlay and blinking icon, flat buttons, texts, gauge");

    const struct {
        int value, direction;
        COLORREF fill;
    } levels[] = {{60, 0, RGB(0, 90, 200)}, {30, 2, RGB(200, 40, 40)}, {75, 3, RGB(0, 150, 60)}, {40, 1, RGB(90, 90, 90)}};
    for (int i = 0; i < 4; ++i) {
        bars[i].Attach(board.Item(IDC_BOARD_ITEM + i));
        bars[i].m_nValue = levels[i].value;
        bars[i].m_nDirection = levels[i].direction;
        bars[i].m_crFill = levels[i].fill;
        bars[i].m_crBack = RGB(255, 255, 255);
        // Called once the value, direction and colours are all in place, so the bar is worked out
        // from the complete set. The label below names the directions in the order of the table.
        bars[i].Recalc(TRUE);
    }
    board.Text(IDC_BOARD_LABEL, L"left 60 %, right 30 %, up 75 %, down 40 %");

    // The module and drawing size are set before any frame, bitmap or icon is given to the
    // pictures.
    for (CAnimIcon& picture : pictures) {
        picture.m_hModule = resources;
        picture.m_nDrawWidth = 64;
        picture.m_nDrawHeight = 48;
    }
    pictures[0].Attach(board.Item(IDC_BOARD_ITEM + 4));
    const UINT frames[] = {IDB_PRINTER_FRAME1, IDB_PRINTER_FRAME2, IDB_PRINTER_FRAME3};
    pictures[0].SetFrames(3, frames);
    pictures[1].Attach(board.Item(IDC_BOARD_ITEM + 5));
    pictures[1].SetBitmap(IDB_PRINTER_IDLE);
    CAnimIcon::Overlay drop{IDI_INK_DROP, 44, 28, 16, 16, FALSE};
    pictures[1].SetOverlay(&drop);
    pictures[2].Attach(board.Item(IDC_BOARD_ITEM + 6));
    pictures[2].SetBitmap(IDB_PRINTER_IDLE);
    // The size is 32 by 32 only while the blinking icon is set. It returns to 64 by 48 before the
    // board is painted, so the bitmap keeps the size it was set with.
    pictures[2].m_nDrawWidth = 32;
    pictures[2].m_nDrawHeight = 32;
    pictures[2].SetBlinkIcon(IDI_ATTENTION, FALSE);
    pictures[2].m_nDrawWidth = 64;
    pictures[2].m_nDrawHeight = 48;
    board.Text(IDC_BOARD_LABEL + 4, L"frames 1-3 on a timer; an overlay icon; a blinking icon");

    for (int i = 0; i < 3; ++i) {
        buttons[i].Attach(board.Item(IDC_BOARD_ITEM + 7 + i));
        buttons[i].m_strCaption = CRefString(MAKEINTRESOURCEW(IDS_FLAT_BUTTON));
        buttons[i].ApplyFont();
    }
    // Shows the button pressed without a click, so no command is sent to the board.
    SendMessageW(buttons[1].m_hWnd, BM_SETSTATE, TRUE, 0);
    buttons[2].m_hBackBrush = CreateSolidBrush(RGB(200, 220, 255));
    bold.m_hWnd = board.Item(IDC_BOARD_ITEM + 10);
    bold.m_bBold = TRUE;
    bold.ApplyFont();
    // Board::DialogProc compares this handle with the control that asks for its colours, so the
    // coloured text takes effect only once it is stored.
    colour.m_hWnd = board.Item(IDC_BOARD_ITEM + 11);
    colour.m_crText = RGB(255, 255, 255);
    colour.m_bItalic = TRUE;
    colour.ApplyFont();
    colour.SetBkColor(0, 60, 140);
    board.Text(IDC_BOARD_LABEL + 7, L"flat: up, pressed, own face; bold text; coloured italic text");

    // The gauge takes its resources from the running program, unlike the pictures above, which use
    // the status library.
    gauge.m_hModule = GetModuleHandleW(nullptr);
    gauge.Create(board.m_hWnd);
    SetFocus(buttons[0].m_hWnd);
    camera.Shoot(board.m_hWnd, L"controls");

    // One tick of the pictures' timers: the next frame, the icon blinked off.
    for (CAnimIcon& picture : pictures)
        if (picture.m_nTimerId) SendMessageW(picture.m_hWnd, WM_TIMER, picture.m_nTimerId, 0);
    camera.Shoot(board.m_hWnd, L"controls-tick");
    // The timers are stopped while the windows still exist; the board destroys them when it goes
    // out of scope.
    for (CAnimIcon& picture : pictures) picture.StopAnimation();
}

// The status library passed in is not used. This set loads the driver's resource library itself
// and keeps it until the function returns.
void ShowDriverControls(Camera& camera, HMODULE) {
    DataModule resources(kDriverResources);
    if (!resources.get()) {
        fwprintf(stderr, L"screens: the driver's user-interface resources are missing\n");
        // The null window makes the camera count a failure, so a missing library shows in the exit
        // code instead of passing as a set without pictures.
        camera.Shoot(nullptr, L"driver-controls");
        return;
    }
    HMODULE module = resources.get();
    DriverControls::RegisterInkMeterClasses(module);
    {
        // The inner block destroys the board before the classes are unregistered, as Windows
        // refuses to unregister a class that still has windows. The library is freed last, by the
        // destructor of `resources`.
        Board board(module, IDD_DRIVER_CONTROLS, IDC_DRIVER_TRACK_NOTICE,
                    {IDC_DRIVER_TRACK, IDC_DRIVER_TRACK + 1, IDC_DRIVER_TRACK + 2});
        board.Text(IDC_DRIVER_TITLE, L"The driver library's copy: painted on the button face, no tanks");
        auto meter = [&](int i) { return board.Item(IDC_DRIVER_METER + i); };
        auto label = [&](int i, const wchar_t* text) { board.Text(IDC_DRIVER_METER_LABEL + i, text); };
        MeterSetUp(meter(0), kMeterSingleSetup, 0, module);
        MeterLevels(meter(0), kMeterSingleLevel, {{1, 60}});
        label(0, L"single 60 %");
        MeterSetUp(meter(1), kMeterSingleSetup, 0, module);
        Meter(meter(1), kMeterSingleWarning, nullptr);
        label(1, L"single warning");
        MeterSetUp(meter(2), kMeterCartridgeSetup, 6, module);
        MeterLevels(meter(2), kMeterCartridgeLevel, {{2, 70}, {3, 55}, {4, 90}, {5, 40}, {6, 65}});
        label(2, L"cartridge kind 6");
        MeterSetUp(meter(3), kMeterCartridgeSetup, 4, module);
        Meter(meter(3), kMeterCartridgeError, nullptr);
        label(3, L"kind 4 error");
        MeterScaled(meter(4), kMeterScaledSetup, 3, 3, 100, 0, module);
        // Only the first flag is given, the one that shows the percentage in the scaled warnings
        // of ShowScaledBars.
        MeterLevels(meter(4), kMeterScaledWarning, {{3, 9}}, 1);
        label(4, L"magenta warning");
        MeterScaled(meter(5), kMeterScaledSetup, 2, 2, 100, 0, module);
        MeterLevels(meter(5), kMeterScaledLevel, {{2, 70}});
        label(5, L"cyan 70 %");
        MeterScaled(meter(6), kMeterScaledSetup, 1, 1, 100, 0, module);
        MeterLevels(meter(6), kMeterScaledSpecial, {{1, 45}}, 1, 0);
        label(6, L"18 not final");
        MeterScaled(meter(7), kMeterScaledSetup, 4, 4, 100, 0, module);
        MeterLevels(meter(7), kMeterScaledLevel, {{4, 80}});
        // Disabled after its level is set, so the meter shows a real level in the disabled look.
        EnableWindow(meter(7), FALSE);
        label(7, L"disabled");

        auto bar = [&](int i) { return board.Item(IDC_DRIVER_TRACK + i); };
        SetUpTrackBar(bar(0), {false, 0, 4, 0, 1, -1, 2, 1});
        board.Text(IDC_DRIVER_TRACK_LABEL, L"0..4, ticks");
        SetUpTrackBar(bar(1), {true, 0, 50, 5, 0, 25, 25, 0});
        board.Text(IDC_DRIVER_TRACK_LABEL + 1, L"0..50, mark 25");
        // The only bar here without a step: it stays at 250, the middle of its range.
        SetUpTrackBar(bar(2), {false, -1, 500, 0, -1, -1, 250, -1});
        board.Text(IDC_DRIVER_TRACK_LABEL + 2, L"0..500, short");
        camera.Shoot(board.m_hWnd, L"driver-controls");
    }
    DriverControls::UnregisterInkMeterClasses(module);
}

void ShowPreview(Camera& camera, HMODULE) {
    // Camera is known only inside this file, so sets kept elsewhere receive a function that passes
    // the window and picture name on to it. The callback holds the camera by reference and is good
    // only as long as the camera exists.
    ShowPreviewScreens([&](HWND window, const wchar_t* name) { camera.Shoot(window, name); });
}

void ShowOrdering(Camera& camera, HMODULE) {
    // Sets whose dialogs open over a page use the form with a third argument, the window
    // underneath. Passing null for it gives an ordinary picture of one window.
    ShowOrderingScreens([&](HWND window, const wchar_t* name, HWND under) { camera.Shoot(window, name, under); });
}

void ShowSheets(Camera& camera, HMODULE) {
    ShowSheetScreens([&](HWND window, const wchar_t* name, HWND under) { camera.Shoot(window, name, under); });
}

void ShowCartridgeDialogs(Camera& camera, HMODULE) {
    ShowCartridgeScreens([&](HWND window, const wchar_t* name) { camera.Shoot(window, name); });
}

void ShowColourDialogs(Camera& camera, HMODULE) {
    ShowColourDialogScreens([&](HWND window, const wchar_t* name, HWND under) { camera.Shoot(window, name, under); });
}

void ShowStatusWindow(Camera& camera, HMODULE) {
    ShowStatusWindowScreens([&](HWND window, const wchar_t* name) { camera.Shoot(window, name); });
}

void ShowMonitoring(Camera& camera, HMODULE) {
    ShowMonitoringScreens([&](HWND window, const wchar_t* name) { camera.Shoot(window, name); });
}

void ShowStatusWindowRoad(Camera& camera, HMODULE) {
    ShowStatusWindowRoadScreens([&](HWND window, const wchar_t* name) { camera.Shoot(window, name); });
}

void ShowPreferences(Camera& camera, HMODULE) {
    ShowPreferencesScreens([&](HWND window, const wchar_t* name, HWND under) { camera.Shoot(window, name, under); });
}

void ShowPaper(Camera& camera, HMODULE) {
    ShowPaperScreens([&](HWND window, const wchar_t* name, HWND under) { camera.Shoot(window, name, under); });
}

void ShowLayout(Camera& camera, HMODULE) {
    ShowLayoutScreens([&](HWND window, const wchar_t* name, HWND under) { camera.Shoot(window, name, under); });
}

void ShowMaintenance(Camera& camera, HMODULE) {
    ShowMaintenanceScreens([&](HWND window, const wchar_t* name, HWND under) { camera.Shoot(window, name, under); });
}

void ShowTray(Camera& camera, HMODULE) {
    ShowTrayScreens([&](HWND window, const wchar_t* name) { camera.Shoot(window, name); });
}

// Every set of pictures, in the order they are taken.
const struct {
    const wchar_t* name;
    // All sets share one signature so that a single loop can run them; those that bring their own
    // resources leave the second parameter unnamed.
    void (*show)(Camera& camera, HMODULE statusResources);
} kScreenSets[] = {
    {L"single bars", ShowSingleBars},
    {L"cartridge bars", ShowCartridgeBars},
    {L"selected bars", ShowSelectedBars},
    {L"scaled bars", ShowScaledBars},
    {L"tanks", ShowTanks},
    {L"meter backgrounds", ShowBackgrounds},
    {L"track bars", ShowTrackBars},
    {L"status window controls", ShowControls},
    {L"the driver library's controls", ShowDriverControls},
    {L"settings illustration and sample picture", ShowPreview},
    {L"property sheets' drawing routines, test page and test sheet", ShowSheets},
    {L"cartridge check and cartridge information", ShowCartridgeDialogs},
    {L"colour, media and custom settings dialogs", ShowColourDialogs},
    {L"printing preferences of the demo printer", ShowPreferences},
    {L"the paper page and its dialogs", ShowPaper},
    {L"the layout page and its dialogs", ShowLayout},
    {L"the maintenance page and its dialogs", ShowMaintenance},
    {L"ink-order dialog and package pop-up", ShowOrdering},
    {L"status window, version, print-wait and trouble-shooting dialogs", ShowStatusWindow},
    {L"monitoring preferences and the icon registration's question", ShowMonitoring},
    {L"the status window on the demo printer from ready to off", ShowStatusWindowRoad},
    // Last: the launcher's end leaves this thread asked to quit, which
    // would cut a modeless run after it short.
    {L"the tray launcher's icons and context menu", ShowTray},
};

}  // namespace

// Returns 0 only if every picture attempted was written, and 1 if the folder, COM, the image
// encoder or the status library is not available or any picture failed.
int RenderScreens(const wchar_t* folder) {
    // The result is ignored because the call also fails when the folder exists already; the check
    // below decides. Only the last part of the path is created, so its parent must exist.
    CreateDirectoryW(folder, nullptr);
    if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) {
        fwprintf(stderr, L"screens: cannot make %ls\n", folder);
        return 1;
    }
    // A thread that had COM running in this mode already gets S_FALSE, which passes this test and
    // still needs the CoUninitialize at the end.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    // Starts as a failure, so that leaving the block through the missing-library branch needs no
    // assignment.
    int result = 1;
    {
        // The block makes the camera release its factory before CoUninitialize. `resources` is
        // declared later and so is freed first, after the last set has finished with it.
        Camera camera(folder);
        DataModule resources(kStatusResources);
        if (!camera.Ready() || !resources.get()) {
            fwprintf(stderr, L"screens: %ls\n", camera.Ready() ? L"the status resource library is missing"
                                                              : L"no image encoder");
        } else {
            // The status library's resources, as its exports load them.
            HMODULE savedCurrent = CRefString::GetResourceModule();
            // The strings, bitmaps and meter classes take their library from settings shared by
            // the whole process. They must be in place before the first set opens a window.
            CRefString::SetResourceModule(resources.get());
            SetBitmapModule(resources.get());
            StatusControls::RegisterInkMeterClasses(resources.get());
            for (const auto& set : kScreenSets) {
                wprintf(L"screens: %ls\n", set.name);
                // The sets run one after another on this thread, and each returns before the next
                // begins. A set that fails in part still lets the following ones run.
                set.show(camera, resources.get());
            }
            // Undone in the reverse order of the set-up. The boards are local to their sets and
            // gone by now, so no meter window of theirs keeps the classes in use, and no shared
            // setting is left pointing at the library about to be freed.
            StatusControls::UnregisterInkMeterClasses(resources.get());
            SetBitmapModule(nullptr);
            CRefString::SetResourceModule(savedCurrent);
            wprintf(L"screens: %d pictures in %ls\n", camera.written(), folder);
            result = camera.failures() ? 1 : 0;
        }
    }
    CoUninitialize();
    return result;
}
