// The six bands of the status window (template 102): each view binds the
// items of its band, fills them from the status object and the job's
// progress record, and enables, shows, measures and moves them as one
// group. The layout (DialogView.h) calls them in a fixed order and stacks
// them by dialog type.
//
// Threads: everything runs on the status window's thread.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "StatusWindowIds.h"
#include "controls/ControlLibrary.h"
#include "printerstatus/PrinterStatus.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/ProgressMeter.h"
#include "statuscore/RefString.h"
#include "statusui/AnimIcon.h"
#include "statusui/DialogBase.h"
#include "statusui/FlatButton.h"
#include "statusui/LevelBar.h"

// The amber ordering button with its caption, of the progress and the
// button views.
void SetUpOrderButton(CFlatButton& button, HWND item, HMODULE module);

// A count text of the job from a template of the printer's resource
// library: its "%d" take the numbers in order; any other conversion (a
// translation's "%s" among them) gives nothing.
CRefString JobCountText(const wchar_t* templateText, std::initializer_list<int> numbers);

// What the status window hands the views at initialisation.
struct LayoutExtra {
    const wchar_t* profile;
    const wchar_t* modelId;
    // The window's printer record, which outlives no view: a view copies
    // what it uses of it.
    const PrinterInfoSnapshot& printer;
};

class CStatusViewBase : public CBaseObject {
public:
    CStatusViewBase() = default;
    ~CStatusViewBase() override = default;

    // Stores the status window and its resource module; `extra` is the
    // window's LayoutExtra.
    virtual BOOL Initialize(HWND dialog, HMODULE module, const void* extra);
    virtual void Terminate() {}
    virtual BOOL IsEnabled() const { return m_bEnabled; }
    // Both return the previous flag.
    virtual BOOL Enable(BOOL flag);
    virtual BOOL IsVisible() const { return m_bVisible; }
    virtual BOOL ShowWindow(BOOL flag);
    // 1 when the view took the focus.
    virtual BOOL SetFocus() { return FALSE; }
    // The band's extent as measured at initialisation.
    virtual void GetSize(int* width, int* height) const;
    // Moves every item of the band so that the band starts at (x, y) of
    // the window, and keeps that position.
    virtual void Move(int x, int y);
    virtual int SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress) = 0;
    virtual void OnDrawItem(int controlId, const DRAWITEMSTRUCT* item) {}
    // Moves one item by (dx, dy), its size and z-order kept.
    virtual void MoveControl(HWND item, int dx, int dy);

    const RECT& GetSizeRect() const { return m_rcSize; }
    POINT GetPosition() const { return m_pos; }
    HWND Item(int id) const { return GetDlgItem(m_hDialog, id); }

protected:
    // The band from the top of its upper marker (0: the top of the client
    // area) to the top of its lower marker (0: the bottom of the client
    // area), which is hidden.
    void MeasureBand(int upperMarker, int lowerMarker);
    // The height from the upper marker to the top of an item.
    int HeightTo(int upperMarker, int item) const;
    // The ids Move takes along.
    virtual std::vector<int> BandItems() const = 0;
    // Enables or shows an item; false disables or hides it.
    void SetItemEnabled(int id, BOOL flag) const;
    void SetItemShown(int id, BOOL flag) const;
    CRefString String(UINT id) const;

    HWND m_hDialog = nullptr;
    BOOL m_bEnabled = FALSE;
    BOOL m_bVisible = FALSE;
    HMODULE m_hModule = nullptr;
    RECT m_rcSize{};
    POINT m_pos{};
};

// The status picture, message, sub-message and trouble-shooting button.
class CMessageView : public CStatusViewBase {
public:
    ~CMessageView() override;
    BOOL Initialize(HWND dialog, HMODULE module, const void* extra) override;
    void Terminate() override;
    BOOL Enable(BOOL flag) override;
    BOOL ShowWindow(BOOL flag) override;
    void Move(int x, int y) override;
    int SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress) override;

    // 0 for a type above 5, else 1.
    BOOL SetDialogType(int type);
    // Bit 0 enables, bit 1 shows one item of the band, as far as the
    // view's own flags allow; 0 for an item of another band.
    BOOL ShowItem(int controlId, int flags);

    int GetDialogType() const { return m_type; }
    BOOL OffersTroubleShooting() const { return m_bTrouble; }
    const CAnimIcon& Picture() const { return m_picture; }
    HFONT MessageFont() const { return m_hMessageFont; }

protected:
    std::vector<int> BandItems() const override;

private:
    void ApplyFlags(bool enable, BOOL flag);

    CAnimIcon m_banner;
    CAnimIcon m_picture;
    // The window's printer, whose inks a sub-message names.
    CRefString m_printerName;
    HFONT m_hMessageFont = nullptr;
    RECT m_rcSubNormal{};
    RECT m_rcSubDetail{};
    int m_type = 0;
    BOOL m_bTrouble = FALSE;
    CRefString m_lastSubMessage;
    bool m_subMessageShown = false;
    UINT m_lastBlinkIcon = 0;
    UINT m_lastAnimation = 0;
};

// The job's document, pages, remaining time, progress and job buttons.
class CProgressView : public CStatusViewBase {
public:
    BOOL Initialize(HWND dialog, HMODULE module, const void* extra) override;
    void Terminate() override;
    BOOL Enable(BOOL flag) override;
    BOOL ShowWindow(BOOL flag) override;
    int SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress) override;
    void OnDrawItem(int controlId, const DRAWITEMSTRUCT* item) override;
    BOOL ShowItem(int controlId, int flags);

    // Set by the status window from its ordering check.
    BOOL m_bOrderAvailable = FALSE;
    const CLevelBar& Bar() const { return m_bar; }
    const CAnimIcon& JobPicture() const { return m_job; }
    CFlatButton& OrderButton() { return m_order; }

protected:
    std::vector<int> BandItems() const override;

private:
    CAnimIcon m_banner;
    CAnimIcon m_job;
    CLevelBar m_bar;
    CFlatButton m_order;
    bool m_detailSeen = false;
    WORD m_lastDetail[3] = {};
};

// The support button.
class CSupportView : public CStatusViewBase {
public:
    BOOL Initialize(HWND dialog, HMODULE module, const void* extra) override;
    BOOL Enable(BOOL flag) override;
    BOOL ShowWindow(BOOL flag) override;
    int SetViewStatus(const CPrinterStatus*, const CProgressInfo*) override { return 1; }

    // Set by the layout's owner: a program opens the support page, and a
    // support target is known.
    BOOL m_bHtmlHandler = FALSE;
    BOOL m_bSupportTarget = FALSE;

protected:
    std::vector<int> BandItems() const override { return {kItemSupport}; }
};

// The four ink meters with their labels and the cartridge information.
class CInkTankView : public CStatusViewBase {
public:
    CInkTankView();
    BOOL Initialize(HWND dialog, HMODULE module, const void* extra) override;
    void Terminate() override;
    BOOL Enable(BOOL flag) override;
    BOOL ShowWindow(BOOL flag) override;
    void GetSize(int* width, int* height) const override;
    int SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress) override;
    // Sets up each meter for the ink of its tank type.
    virtual void SetTankTypes(HWND dialog, const WORD types[kInkTanks]);

    void SetDialogType(int type) { m_type = type; }
    int GetDialogType() const { return m_type; }
    BOOL IsActive() const { return m_bActive; }
    const InkMeterRequest& Request() const { return m_request; }
    const WORD* TankTypes() const { return m_tankTypes; }

    // The configured number of inks, set by the layout.
    int m_nInks = 4;

protected:
    std::vector<int> BandItems() const override;

private:
    void Send(int tank, int command, const InkMeterRequest* request) const;
    void SetLabels();
    // The text item of the dialog type.
    int TextItem() const { return m_type == kDialogDetail ? kItemInkDetailText : kItemInkText; }

    // The window's printer, whose inks label the meters.
    CRefString m_printerName;
    BOOL m_bActive = FALSE;
    InkMeterRequest m_request{};
    WORD m_tankTypes[kInkTanks] = {};
    RECT m_rcDetail{};
    int m_type = 0;
};

// The OK, sub, ordering and print-queue buttons.
class CButtonView : public CStatusViewBase {
public:
    BOOL Initialize(HWND dialog, HMODULE module, const void* extra) override;
    BOOL Enable(BOOL flag) override;
    BOOL ShowWindow(BOOL flag) override;
    BOOL SetFocus() override;
    int SetViewStatus(const CPrinterStatus*, const CProgressInfo*) override { return 1; }
    void OnDrawItem(int controlId, const DRAWITEMSTRUCT* item) override;
    // A caption id whose string loads shows its button with that caption;
    // any other hides it.
    void SetButtonCaptions(int okCaption, int subCaption);

    void SetDialogType(int type) { m_type = type; }
    int GetDialogType() const { return m_type; }
    BOOL OkShown() const { return m_bOkShown; }
    BOOL SubShown() const { return m_bSubShown; }
    CFlatButton& OrderButton() { return m_order; }

    BOOL m_bOrderAvailable = FALSE;

protected:
    std::vector<int> BandItems() const override { return {kItemSubButton, IDOK, kItemOrderButton, kItemQueueButton}; }

private:
    void SetCaption(int id, int caption, BOOL& shown);

    CFlatButton m_order;
    int m_type = 0;
    BOOL m_bOkShown = TRUE;
    BOOL m_bSubShown = FALSE;
};

// Rotating tips with their own timer on the tip text.
class CTipView : public CStatusViewBase {
public:
    // Timer of the tip text and how often it ticks.
    static constexpr UINT_PTR kTipTimer = 1;
    static constexpr UINT kTipTick = 3000;
    // Ticks a tip stays.
    static constexpr int kTipTicks = 5;

    ~CTipView() override;
    BOOL Initialize(HWND dialog, HMODULE module, const void* extra) override;
    void Terminate() override;
    BOOL Enable(BOOL flag) override;
    BOOL ShowWindow(BOOL flag) override;
    void GetSize(int* width, int* height) const override;
    int SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress) override;

    void SetDisplayTips(BOOL flag);
    BOOL GetDisplayTips() const { return m_bDisplayTips; }
    void ChangeNextTip();
    // The tip text's timer: counts down and changes the tip.
    void OnTipTimer();

    const std::vector<UINT>& Tips() const { return m_tips; }
    int CurrentIndex() const { return m_index; }
    // The string id of the tip shown; 0 when none.
    UINT CurrentTip() const;
    int Countdown() const { return m_countdown; }
    BOOL TimerRunning() const { return m_timer != 0; }
    WNDPROC m_pfnOldProc = nullptr;

protected:
    std::vector<int> BandItems() const override {
        return {kItemTipLine, kItemTipButton, kItemTipText, kItemTipHelp, kItemTipIcon};
    }

private:
    void BuildTipList();
    void ShowTip() const;
    void StartTimer();
    void KillTimer();

    std::vector<UINT> m_tips;
    int m_index = -1;
    BOOL m_bDisplayTips = TRUE;
    int m_countdown = kTipTicks;
    UINT_PTR m_timer = 0;
    UINT m_specialTip = 0;
    bool m_specialAdded = false;
    DWORD m_lastJobId = 0;
    bool m_updated = false;
    DWORD m_remainingKnown = 0;
    DWORD m_remainingSeconds = 0;
    int m_tipsOffHeight = 0;
};
