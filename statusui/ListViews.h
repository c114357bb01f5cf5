// The two list views of the monitoring preferences: the notification list,
// whose items are switched on and off by click or Space and show their
// state as an image and a text, and the chooser of the tray icon's three
// pictures, drawn with a selection frame of its own and emptied while the
// icon is off. The dialog owns both, gives them their window and modules,
// fills the notification items itself and reads the results back.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "statuscore/BaseObject.h"

class CNtfyListView : public CBaseObject {
public:
    // Resource ids of the modules.
    static constexpr UINT kStateImages = 400;     // bitmap: off, on
    static constexpr UINT kHeaderItem = 1120;
    static constexpr UINT kHeaderState = 1121;
    static constexpr UINT kStateOnText = 1122;
    static constexpr UINT kStateOffText = 1123;
    static constexpr COLORREF kImageMask = RGB(0, 0, 128);

    CNtfyListView() = default;
    ~CNtfyListView() override;

    void Init();
    void InsertColumns();
    void AdjustColumns();
    // Image 0 becomes 1, anything else 0, with the state's text.
    void ToggleItem(int index);
    void OnClick(const NMHDR* header);
    void OnKeyDown(const NMLVKEYDOWN* key);

    // The text shown for a state (0 or 1).
    const wchar_t* StateText(int state) const { return state == 1 ? m_szStateOn : m_szStateOff; }

    HIMAGELIST m_hImageList = nullptr;
    HWND m_hWnd = nullptr;
    HMODULE m_hResource = nullptr;
    HMODULE m_hBitmap = nullptr;
    wchar_t m_szStateOff[MAX_PATH] = {};
    wchar_t m_szStateOn[MAX_PATH] = {};
};

class CIconListView : public CBaseObject {
public:
    static constexpr UINT kFirstIcon = 700;  // 700-702: the tray icon's pictures
    static constexpr int kIconCount = 3;
    static constexpr int kIconSize = 32;

    CIconListView() = default;
    ~CIconListView() override;

    void Init(HMODULE bitmapModule);
    void ShowEnabled();
    void ShowDisabled();
    void Refresh();
    // The procedure the dialog puts in front of the list's own.
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void DrawSelection(HDC dc);
    // Takes over the list window (the view in its user data).
    void Subclass(HWND list);

    // The chooser's background while the icon is off: window and button
    // face mixed channel by channel, rounded down.
    static COLORREF DisabledBackground();

    HIMAGELIST m_hImageList = nullptr;
    HWND m_hWnd = nullptr;
    WNDPROC m_pfnOldProc = nullptr;
    BOOL m_bEnabled = FALSE;
    int m_nSelected = 0;
    BOOL m_bFocus = FALSE;
};
