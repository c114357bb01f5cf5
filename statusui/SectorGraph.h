// A gauge window made in place of a hidden dialog item: a grey half
// ellipse with a needle.
#pragma once
#include "DialogBase.h"

// A child window of a class of its own.
class CRemainInkWnd : public CWndItem {
public:
    inline static constexpr wchar_t kClassName[] = L"QTMRemainInkViewClass";

    ~CRemainInkWnd() override = default;
    // Registers the class when no class name is given; nonzero when the
    // window was made.
    virtual BOOL Create(const wchar_t* className, const wchar_t* title, DWORD style, const RECT& rect, HWND parent,
                        UINT childId);
    virtual BOOL RegisterClass();
    // Called when the class cannot be registered.
    virtual void OnRegisterFailed() {}

    HWND m_hParent = nullptr;
    HINSTANCE m_hModule = nullptr;  // set by the owner before Create
    UINT m_nItemId = 0;
    RECT m_rcClient{};
    RECT m_rcWindow{};
};

// One graph is shown at a time in a process: the class is registered for
// each graph and the window paints the process's current graph.
class CSectorGraph : public CRemainInkWnd {
public:
    inline static constexpr UINT kItemId = 31002;

    CSectorGraph();
    ~CSectorGraph() override;
    // Made over dialog item 31002, which is hidden; nonzero on success.
    BOOL Create(HWND parent);
    void Paint(HDC dc);

    COLORREF m_crOutline = RGB(0, 0, 0);
    COLORREF m_crBase = RGB(255, 255, 255);
    int m_nValue = 0;
    int m_nMode = 0;
    POINT m_ptCentre{};
    int m_nRadiusX = 0;
    int m_nRadiusY = 0;
    RECT m_rcBounds{};
    POINT m_ptNeedle{};
    CRITICAL_SECTION m_csGeometry;  // guards the computation of the geometry
    HICON m_hIcon = nullptr;

    static CSectorGraph* Current();

private:
    using CRemainInkWnd::Create;
};
