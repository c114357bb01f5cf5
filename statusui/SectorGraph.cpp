/*
 * Draws a gauge in a child window laid over a hidden dialog item. Create makes the window through
 * the base class, moves it into place, computes the geometry and only then publishes the object in
 * a process-wide pointer. WM_PAINT reaches the object through that pointer alone, so nothing is
 * drawn from half-computed geometry. The destructor withdraws the pointer before it destroys the
 * window and gives up the window class.
 */
#include "SectorGraph.h"

#include <atomic>

#include "base/Owners.h"

namespace {

std::atomic<CSectorGraph*> g_currentGraph{nullptr};

LRESULT CALLBACK GraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Sent while CreateWindowExW still runs, so from here until Create publishes the new graph
        // a paint finds no object and draws nothing.
        case WM_CREATE:
            g_currentGraph = nullptr;
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint and EndPaint run even without a graph, because they validate the update
            // region; otherwise WM_PAINT would keep coming back.
            HDC dc = BeginPaint(window, &paint);
            if (CSectorGraph* graph = g_currentGraph; graph && dc) graph->Paint(dc);
            EndPaint(window, &paint);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

BOOL CRemainInkWnd::RegisterClass() {
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = GraphWndProc;
    windowClass.hInstance = m_hModule;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassW(&windowClass) != 0;
}

BOOL CRemainInkWnd::Create(const wchar_t* className, const wchar_t* title, DWORD style, const RECT& rect, HWND parent,
                           UINT childId) {
    const bool registering = className == nullptr;
    if (registering) {
        if (!RegisterClass()) {
            OnRegisterFailed();
            return FALSE;
        }
        className = kClassName;
    }
    m_hWnd = CreateWindowExW(WS_EX_LEFT, className, title, style | WS_CHILD, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(childId)), m_hModule, nullptr);
    // The class is registered per window: one left without its window
    // would make every later registration fail.
    if (!m_hWnd && registering) UnregisterClassW(kClassName, m_hModule);
    return m_hWnd != nullptr;
}

CSectorGraph::CSectorGraph() { InitializeCriticalSection(&m_csGeometry); }

CSectorGraph::~CSectorGraph() {
    if (m_hIcon) DestroyIcon(m_hIcon);
    DeleteCriticalSection(&m_csGeometry);
    // A failed exchange overwrites its expected value, hence the local copy. The pointer is
    // cleared only while it still names this object, so a newer graph stays current.
    CSectorGraph* self = this;
    g_currentGraph.compare_exchange_strong(self, nullptr);
    if (m_hWnd) {
        DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
        // Windows refuses to unregister a class that still has a window, so this has to follow
        // DestroyWindow.
        UnregisterClassW(kClassName, m_hModule);
    }
}

CSectorGraph* CSectorGraph::Current() { return g_currentGraph; }

BOOL CSectorGraph::Create(HWND parent) {
    m_hParent = parent;
    m_nItemId = kItemId;
    HWND item = GetDlgItem(parent, kItemId);
    RECT area{};
    if (item) {
        // A client rectangle starts at 0,0, so it gives the new window its size only; the position
        // follows below.
        GetClientRect(item, &area);
        ShowWindow(item, SW_HIDE);
    }
    if (!item || !CRemainInkWnd::Create(nullptr, L"CSectorGraph", WS_CHILD, area, parent, kItemId)) {
        m_rcClient = m_rcWindow = RECT{};
        m_hParent = nullptr;
        m_nItemId = 0;
        return FALSE;
    }
    // Where the item lies in the parent, the parent taken as a captioned
    // dialog frame.
    RECT itemFrame, parentFrame;
    GetWindowRect(item, &itemFrame);
    GetWindowRect(parent, &parentFrame);
    // Both rectangles are in screen coordinates, while a child is placed relative to its parent's
    // client area. With the item at 130, the parent at 100 and a frame of 3, x becomes 27.
    const int x = itemFrame.left - parentFrame.left - GetSystemMetrics(SM_CYDLGFRAME);
    const int y = itemFrame.top - parentFrame.top - GetSystemMetrics(SM_CYDLGFRAME) - GetSystemMetrics(SM_CYCAPTION);
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetClientRect(m_hWnd, &m_rcClient);
    GetWindowRect(m_hWnd, &m_rcWindow);

    EnterCriticalSection(&m_csGeometry);
    const int w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    // For a client area of 200 by 80 the centre is (100, 70), and the radii are 70 and 64. The
    // bounds then run from 30 to 171 and from 6 to 135, so the window's bottom edge cuts off most
    // of the lower half.
    m_ptCentre = {(m_rcClient.left + m_rcClient.right) / 2, m_rcClient.bottom - h / 8};
    m_nRadiusX = w * 35 / 100;
    m_nRadiusY = h * 80 / 100;
    // Ellipse leaves out the right and bottom edges of its rectangle, hence the added 1.
    m_rcBounds = {m_ptCentre.x - m_nRadiusX, m_ptCentre.y - m_nRadiusY, m_ptCentre.x + m_nRadiusX + 1,
                  m_ptCentre.y + m_nRadiusY + 1};
    m_ptNeedle = {m_ptCentre.x, m_ptCentre.y + m_nRadiusY * 85 / 100};
    LeaveCriticalSection(&m_csGeometry);
    InvalidateRect(m_hWnd, &m_rcClient, TRUE);

    g_currentGraph = this;
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CSectorGraph::Paint(HDC dc) {
    FillRect(dc, &m_rcClient, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Deleted at the end, once the old pen and brush are back in.
    const GdiOwner<HPEN> outline(CreatePen(PS_SOLID, 1, m_crOutline));
    const GdiOwner<HBRUSH> grey(CreateSolidBrush(RGB(153, 153, 153)));
    const GdiOwner<HPEN> needle(CreatePen(PS_SOLID, 4, m_crOutline));
    HGDIOBJ oldPen = SelectObject(dc, outline.get());
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Ellipse(dc, m_rcBounds.left, m_rcBounds.top, m_rcBounds.right, m_rcBounds.bottom);
    SelectObject(dc, grey.get());
    Ellipse(dc, m_rcBounds.left, m_rcBounds.top, m_rcBounds.right, m_rcBounds.bottom);
    SelectObject(dc, needle.get());
    MoveToEx(dc, m_ptCentre.x, m_ptCentre.y, nullptr);
    LineTo(dc, m_ptNeedle.x, m_ptNeedle.y);
    SelectObject(dc, outline.get());
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // With the right and bottom edges left out, -7 to +8 gives a hub 15 pixels wide, centred on
    // the needle's pivot.
    Ellipse(dc, m_ptCentre.x - 7, m_ptCentre.y - 7, m_ptCentre.x + 8, m_ptCentre.y + 8);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}
