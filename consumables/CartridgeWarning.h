// The dialogs that warn the user when a cartridge's logo is not the
// maker's (templates 132 to 135 of the dialog resource module): the names
// of the flagged cartridges, texts, fonts, colours and an icon from the
// resource module's strings, continue and cancel, and a help file. One
// family: CVmchFY06WrDlg tells it, the others differ by their layout row.
#pragma once
#include <windows.h>

#include "CartridgeCheck.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/RefString.h"
#include "statusui/DialogBase.h"
#include "statusui/FlatButton.h"

class CProgressMeter;

// Dialog items and strings of the family.
enum CartridgeWarningItem {
    kWarnContinue = 32102,  // IDOK
    kWarnHelp = 32103,
    kWarnHowToBuy = 32104,
    kWarnHeadline = 32110,
    kWarnHidden = 32111,
    kWarnMessage1 = 32112,
    kWarnMessage2 = 32113,
    kWarnMessage3 = 32114,
    kWarnExtra = 32115,
    kWarnName = 32900,      // + slot
};
enum CartridgeWarningString {
    kWarnCaption = 32122,
    kWarnHowToBuyAddress = 33012,
    kWarnIconOwn = 32125,     // group icon of the dialog resource module
    kWarnIconShared = 32124,  // icon of the bitmap module
};
// Results beside IDOK and IDCANCEL: closed by the job's progress, or the
// job no longer waits; ended by a wait notice, handed on to the window of
// forwarded messages, before the user answered.
constexpr INT_PTR kWarnClosed = 16;
constexpr INT_PTR kWarnHandedOn = 17;

// What tells the members apart.
struct WarningLayout {
    const wchar_t* name;  // of the trace scopes
    UINT templateId;
    UINT stringBase;      // B
    UINT helpFileString;
    UINT iconPositionString;
    int iconX, iconY;     // default icon position
    bool extraText;       // text 32115 with string B+5 and fonts B+150...
    bool howToBuy;        // button 32104
};

// Lives on the stack of the wait dialog that shows it, for one run.
//
// Threads: the thread that runs it; the progress meter's worker posts its
// messages to it while it is the meter's notice window.
class CVmchFY06WrDlg : public CDialogBase {
public:
    // The coloured texts: headline, names (all four), messages, extra.
    enum Text { kTextHeadline, kTextNames, kTextMessage1, kTextMessage2, kTextMessage3, kTextExtra, kTextCount };

    CVmchFY06WrDlg();
    ~CVmchFY06WrDlg() override;
    CVmchFY06WrDlg(const CVmchFY06WrDlg&) = delete;
    CVmchFY06WrDlg& operator=(const CVmchFY06WrDlg&) = delete;

    // The window that receives forwarded progress messages, the job's
    // meter or none, the help flag, the four logo error flags and the
    // record of the printer warned of (its names and driver key).
    void Setup(HWND forwardWindow, CProgressMeter* meter, int helpFlag, const CartridgeOutcome& outcome,
               const PrinterInfoSnapshot& printer);

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL OnInitDialog();
    void SetControlAttributes();
    void MakeMsgString();
    void ShowControls();
    void EndWithResult(INT_PTR result);
    // The meter's notices go back to the window that had them, once: at
    // the end, or when the window goes without one (the thread's quit
    // ends a modal loop without it).
    void HandBackNotices();

    const WarningLayout& Layout() const { return m_layout; }
    const CRefString& GetHelpPath() const { return m_helpPath; }
    const CRefString& GetName(int index) const { return m_names[index]; }
    POINT GetIconPosition() const { return m_iconPosition; }
    SIZE GetIconSize() const { return m_iconSize; }
    bool HasBackground() const { return m_hasBackground; }
    COLORREF GetBackground() const { return m_background; }
    const CColorStatic& GetText(int text) const { return m_texts[text]; }

protected:
    explicit CVmchFY06WrDlg(const WarningLayout& layout);
    void OnHelp();
    void OnProgressIFStatus();
    void OnProgressIFWait(WPARAM wParam, LPARAM lParam);
    void PaintIcon();
    // The string of the dialog's module; empty when absent.
    CRefString Text(UINT id) const;
    HMODULE DialogModule() const;

    const WarningLayout& m_layout;
    HWND m_forwardWindow = nullptr;
    CProgressMeter* m_meter = nullptr;
    HWND m_meterNoticeWindow = nullptr;
    bool m_noticesTaken = false;
    int m_helpFlag = 0;
    CartridgeOutcome m_outcome;
    PrinterInfoSnapshot m_printer;
    CRefString m_helpPath;
    CRefString m_names[kCartridgeSlots];
    CRefString m_messages[kTextCount];  // headline, -, 32112, 32113, 32114, 32115
    bool m_attributesApplied = false;
    bool m_hasBackground = false;
    COLORREF m_background = 0;
    HBRUSH m_backgroundBrush = nullptr;
    POINT m_iconPosition{};
    SIZE m_iconSize{32, 32};
    CColorStatic m_texts[kTextCount];
    CColorStatic m_nameTexts[kCartridgeSlots];  // share the names' appearance
    CWndItem m_continue, m_cancel, m_help, m_hidden, m_howToBuy;
};

class CVmchFY06WrDlg2 : public CVmchFY06WrDlg {
public:
    CVmchFY06WrDlg2();
};

class CVmchFY06WrDlg3 : public CVmchFY06WrDlg {
public:
    CVmchFY06WrDlg3();
};

class CVmchFY06WrDlg4 : public CVmchFY06WrDlg {
public:
    CVmchFY06WrDlg4();
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHowToBuyBtn();
};

// The result dialog of a country row's kind (1, 2, 3: templates 133 to
// 135 when the dialog resource module has them), else, and when that run
// could not be made, the one of template 132: its result. Owned by the
// owner given (none: a window of its own), whose end ends it. The printer
// is the record's.
INT_PTR RunCartridgeWarning(int kind, HWND owner, HWND forwardWindow, CProgressMeter* meter, int helpFlag,
                            const CartridgeOutcome& outcome, const PrinterInfoSnapshot& printer);
