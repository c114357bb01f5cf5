// Windows of the sheet tests: a dialog-like window with a few controls and
// a stand-in of the outside help viewer's window. Modal windows are driven
// by tests/common/modal/ModalDriver.h.
#pragma once
#include <windows.h>

struct PageContext;

#include <string>
#include <vector>

// The sheets' scenario model: one ink meter per ink, the inks' colours
// named (yellow, light light black, an id of no colour), and a standard
// colour mode of print-mode flag 256.
constexpr wchar_t kSheetsModel[] = L"QZDEMO-sheets.CFG";

// The demo printer's language library, loaded as the sheets load it (a
// data file from the driver folder), and one of its strings.
HMODULE DemoResources();
std::wstring DemoText(UINT id);

// A top-level window with a dialog's extra bytes, so that it can keep a
// page context in DWLP_USER.
HWND CreatePageWindow(int width, int height);
// A page's sub-dialog run over a hidden page window that keeps the
// context, as the page runs it; its result.
INT_PTR RunDialogOverPage(PageContext* context, DLGPROC procedure, int templateId);

// A top-level window holding a button 1001, an edit 1002, a static 1003, a
// group frame 1004, a list box 1005 and a combo box 1006.
class SheetDialog {
public:
    SheetDialog();
    ~SheetDialog();
    SheetDialog(const SheetDialog&) = delete;
    SheetDialog& operator=(const SheetDialog&) = delete;
    HWND window() const { return m_window; }
    HWND Control(int id) const { return GetDlgItem(m_window, id); }
    // Puts the cursor on the middle of the control.
    void PointAt(int id) const;

private:
    HWND m_window = nullptr;
};

// The outside help viewer's window of this process, answering the query
// with another window that counts its close requests.
class FakeViewer {
public:
    FakeViewer();
    ~FakeViewer();
    int queries() const;
    int closes() const;

private:
    HWND m_viewer = nullptr, m_frame = nullptr;
    std::wstring m_class;
};
