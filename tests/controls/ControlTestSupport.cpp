/*
 * Puts meters and track bars on a visible board window and keeps what they report to it. The first
 * Board registers the classes; each one then makes its window and publishes itself in g_board,
 * where BoardProc finds the list to append to. There is one such pointer, so tests should hold one
 * Board at a time. Command and TrackCommand send straight to a control, while Pump delivers what
 * was posted.
 */
#include "ControlTestSupport.h"

namespace {

Board* g_board = nullptr;

LRESULT CALLBACK BoardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_HSCROLL:
        case WM_COMMAND:
            if (g_board) g_board->notices.push_back({message, wParam, lParam});
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window, &client);
            HBRUSH brush = CreateSolidBrush(kBoardColour);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            DeleteObject(brush);
            return 1;
        }
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

Board::Board(DWORD style) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    // The static's initialiser runs once per process, so later boards reuse the classes, which
    // stay registered.
    static bool registered = [self] {
        WNDCLASSW board{};
        board.lpfnWndProc = BoardProc;
        board.hInstance = self;
        board.lpszClassName = L"QzControlBoard";
        RegisterClassW(&board);
        RegisterInkMeterClasses(self);
        return true;
    }();
    (void)registered;
    m_window = CreateWindowExW(0, L"QzControlBoard", L"board", WS_POPUP | WS_VISIBLE | style, 0, 0, 400, 300, nullptr,
                               nullptr, self, nullptr);
    g_board = this;
}

Board::~Board() {
    // The window goes first, so notices sent while it is being destroyed still find a live Board.
    DestroyWindow(m_window);
    g_board = nullptr;
}

HWND Board::AddMeter(int x, int y, int width, int height, int id) {
    return CreateWindowExA(0, kInkMeterClass, "", WS_CHILD | WS_VISIBLE, x, y, width, height, m_window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

HWND Board::AddTrackBar(int x, int y, int width, int height, int id) {
    return CreateWindowExA(0, kTrackBarClass, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height, m_window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

const wchar_t* ResourceLibraryName() {
#if defined(QZ_CONTROLS_DRIVER)
    return L"QZDRRS64.DLL";
#else
    return L"QZSRES64.DLL";
#endif
}

HMODULE ResourceLibrary() {
    // Loaded on the first call and kept; a null from a failed load is kept as well.
    static HMODULE module = LoadLibraryExW(ResourceLibraryName(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return module;
}

LRESULT Command(HWND control, int command, const void* request) {
    // SendMessageW returns after the control has handled the command, so the request may live on
    // the caller's stack.
    return SendMessageW(control, WM_USER, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(request));
}

LRESULT TrackCommand(HWND control, int command, LPARAM argument) {
    return SendMessageW(control, WM_USER, static_cast<WPARAM>(command), argument);
}

void Pump() {
    MSG message;
    // Ends as soon as the queue is empty and does not wait for more.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
