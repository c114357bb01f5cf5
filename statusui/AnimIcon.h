// A dialog item that shows a bitmap of the resources, steps through frames
// on a timer, and can carry a blinking icon and an overlay icon.
#pragma once
#include "DialogBase.h"

class CAnimIcon : public CWndItem {
public:
    inline static constexpr UINT_PTR kTimerId = 20;

    struct Overlay {
        UINT iconId;
        int x;
        int y;
        int width;
        int height;
        BOOL blink;
    };

    CAnimIcon() = default;
    ~CAnimIcon() override;

    void Attach(HWND item);
    // Shows one bitmap; stops a running animation.
    void SetBitmap(UINT bitmapId);
    // Steps through the bitmaps, one each period; 0 when the frame list
    // could not be had (the last frame is shown still) or no frame is given.
    BOOL SetFrames(int count, const UINT* bitmapIds);
    void StopAnimation();
    void SetOverlay(const Overlay* overlay);
    void SetBlinkIcon(UINT iconId, BOOL restart);

    void OnPaint();
    // True when the tick changed what is shown.
    bool OnTimer(UINT_PTR id);

    int m_nDrawWidth = 0;
    int m_nDrawHeight = 0;
    UINT m_nBitmapId = 0;
    UINT* m_pFrames = nullptr;
    int m_nFrameIndex = 0;
    int m_nFrameCount = 0;
    UINT_PTR m_nTimerId = 0;
    HINSTANCE m_hModule = nullptr;
    Overlay m_overlay{};
    BOOL m_bOverlayShown = FALSE;
    UINT m_nBlinkIconId = 0;
    int m_nBlinkPhase = 0;
    HICON m_hBlinkIcon = nullptr;
    UINT m_nPeriod = 500;
    WNDPROC m_pfnOldProc = nullptr;

private:
    void Show(UINT bitmapId);
    void StartTimer();
    void KillAnimationTimer();
};
