/*
 * Builds the real windows that the sheet tests work on: a popup with a dialog's extra bytes, the
 * same popup filled with controls, and a pair of windows that plays the help viewer. The viewer's
 * counters and its answer window are shared by the whole file, so a test keeps one FakeViewer at a
 * time, and creating one starts the counts again at zero. The demo library is loaded at its first
 * use and stays loaded, so its handle can be kept.
 */
#include "SheetTestSupport.h"

#include "sheets/PageFramework.h"
#include "tests/common/TestSupport.h"
#include "tests/common/SettingsSupport.h"

#include <cstdio>

namespace {

int g_queries = 0, g_closes = 0;
HWND g_frame = nullptr;

// Serves both windows of a FakeViewer: the query hands out g_frame, so a close request sent to
// that handle comes back here and is counted.
LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP + 10) {
        ++g_queries;
        return reinterpret_cast<LRESULT>(g_frame);
    }
    if (message == WM_APP + 12) {
        ++g_closes;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreatePageWindow(int width, int height) {
    // A static initialiser runs once even when several threads make their first page together, so
    // the class is registered a single time.
    static const ATOM registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        // Without these bytes, writing DWLP_USER on a window of this class would fail.
        windowClass.cbWndExtra = DLGWINDOWEXTRA;
        windowClass.lpszClassName = L"QzSheetsTestPage";
        return RegisterClassW(&windowClass);
    }();
    (void)registered;
    return CreateWindowExW(0, L"QzSheetsTestPage", L"Sheet", WS_POPUP | WS_VISIBLE, 50, 50, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

SheetDialog::SheetDialog() {
    m_window = CreatePageWindow(300, 200);
    const struct {
        const wchar_t* cls;
        DWORD style;
        int id, y;
    } controls[] = {{L"BUTTON", BS_PUSHBUTTON, 1001, 0},   {L"EDIT", 0, 1002, 30},
                    {L"STATIC", 0, 1003, 60},              {L"BUTTON", BS_GROUPBOX, 1004, 90},
                    {L"LISTBOX", 0, 1005, 120},            {L"COMBOBOX", CBS_DROPDOWNLIST, 1006, 150}};
    for (const auto& c : controls)
        CreateWindowExW(0, c.cls, L"x", WS_CHILD | WS_VISIBLE | c.style, 10, 5 + c.y, 120, 25, m_window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), nullptr, nullptr);
}

SheetDialog::~SheetDialog() { DestroyWindow(m_window); }

void SheetDialog::PointAt(int id) const {
    RECT rect{};
    GetWindowRect(Control(id), &rect);
    // In screen coordinates: a control from 60 to 180 across gets the cursor at 120.
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

FakeViewer::FakeViewer() {
    g_queries = g_closes = 0;
    wchar_t name[64], title[64];
    // The process id in hex keeps test processes running side by side apart; id 4660 ends the name
    // in 1234.
    swprintf(name, 64, L"VEXOR.VXECLASS.%X", static_cast<unsigned>(GetCurrentProcessId()));
    swprintf(title, 64, L"VEXOR.VXEMENU.%X", static_cast<unsigned>(GetCurrentProcessId()));
    m_class = name;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ViewerProc;
    windowClass.lpszClassName = m_class.c_str();
    RegisterClassW(&windowClass);
    m_frame = CreateWindowExW(0, m_class.c_str(), L"frame", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_frame = m_frame;
    m_viewer = CreateWindowExW(0, m_class.c_str(), title, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

FakeViewer::~FakeViewer() {
    DestroyWindow(m_viewer);
    DestroyWindow(m_frame);
    // A class can be unregistered once its windows are gone, hence the order.
    UnregisterClassW(m_class.c_str(), nullptr);
    g_frame = nullptr;
}

int FakeViewer::queries() const { return g_queries; }
int FakeViewer::closes() const { return g_closes; }

HMODULE DemoResources() {
    static HMODULE module = [] {
        std::wstring path = DriverFolderOf(HandleOf(DemoPrinter()));
#if defined(_WIN64)
        path += L"QZDRRS64.DLL";
#else
        path += L"QZDRRS32.DLL";
#endif
        return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }();
    return module;
}

std::wstring DemoText(UINT id) {
    wchar_t text[600] = {};
    // A missing string leaves the zeroed buffer, so the result is empty; longer texts are cut at
    // 599 characters.
    LoadStringW(DemoResources(), id, text, 600);
    return text;
}

INT_PTR RunDialogOverPage(PageContext* context, DLGPROC procedure, int templateId) {
    HWND owner = CreatePageWindow(200, 100);
    // The context has to be in place before the sub-dialog runs over this owner.
    SetWindowLongPtrW(owner, DWLP_USER, reinterpret_cast<LPARAM>(context));
    const INT_PTR result = RunSubDialog(owner, procedure, templateId);
    DestroyWindow(owner);
    return result;
}
