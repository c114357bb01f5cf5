// A board window that holds controls of this build of the classes, and
// what its controls told it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "controls/ControlLibrary.h"
#include "controls/InkMeter.h"
#include "controls/TrackBar.h"
#include "tests/common/WindowCapture.h"

using namespace QZ_CONTROLS_NS;

// The board's background: what a transparent meter shows where it draws
// nothing.
inline constexpr COLORREF kBoardColour = RGB(20, 200, 40);

struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A visible top-level window with the classes registered on the test
// program's module; style adds to its own (WS_CLIPCHILDREN).
class Board {
public:
    explicit Board(DWORD style = 0);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    HWND window() const { return m_window; }
    HWND AddMeter(int x, int y, int width, int height, int id = 100);
    HWND AddTrackBar(int x, int y, int width, int height, int id = 200);

    // WM_HSCROLL and WM_COMMAND the board received.
    std::vector<Notice> notices;

private:
    HWND m_window = nullptr;
};

// The resource library this build is registered on by its callers, loaded
// as a data file (the driver's user-interface module or the status
// resource library); it carries the marks.
HMODULE ResourceLibrary();
const wchar_t* ResourceLibraryName();

LRESULT Command(HWND control, int command, const void* request = nullptr);
LRESULT TrackCommand(HWND control, int command, LPARAM argument = 0);

// Sends and pumps what the messages posted.
void Pump();

// The state behind a meter or track bar.
inline InkMeterState& Meter(HWND window) { return *MeterState(window); }
inline TrackBarState& Track(HWND window) { return *TrackState(window); }
