// The print-wait dialogs: while a job waits for the user (turn the paper
// over, save black ink, move the platen-gap lever) one of them stands in
// front of the status window and takes over the progress meter's notices,
// so that the job's end or a further wait closes it. Each runs modelessly
// with its own loop and hands the notices back when it ends.
//
// Threads: the dialogs run on the status window's thread; the meter's
// thread reaches them only through the notices it sends.
#pragma once
#include <windows.h>

#include "StatusWindowIds.h"
#include "base/Owners.h"
#include "statuscore/ProgressMeter.h"
#include "statusui/AnimIcon.h"
#include "statusui/DialogBase.h"

// A wait dialog registers with the status window (lParam its window, 0
// when it ends); the status window asks the registered one to close.
constexpr UINT WM_USERWAITDLG = WM_USER + 70;
constexpr UINT WM_USERWAITERROR = WM_USER + 71;

// Wait reasons of the meter's wait word.
enum WaitReason : DWORD {
    kWaitDoubleSidesEnd = 0x2,
    kWaitDoubleSides = 0x4,
    kWaitInkSave = 0x20,
    kWaitPlatenGap = 0x80,
    kWaitPlatenGapWide = 0x800,
};

// Results of a wait. Pending: the dialog ended without the user's answer
// (a wait notice it handed on, the thread's quit), so its reason stays for
// a dialog asked again later.
enum WaitResult { kWaitContinue = 1, kWaitEnded = 2, kWaitPending = -2 };

// Delete reasons passed with a job cancelled from a wait.
constexpr DWORD kCancelFromDoubleSides = 0xFFFF0000;
constexpr DWORD kCancelFromPlatenGap = 0x00070000;

// Items and strings of the templates.
enum WaitDialogItem {
    kDoubleSidesText = 390,
    kDoubleSidesReplacement = 3999,
    kDoubleSidesPicture = 391,
    kDoubleSidesCancel = 308,
    kDoubleSidesContinue = 309,
    kInkSaveText = 31215,
    kInkSaveFirst = 31216,   // results 0, 1, 2
    kPlatenGapPicture = 31302,
    kPlatenGapText = 31304,
    kPlatenGapResume = 31300,
    kPlatenGapStop = 31301,
};
enum WaitDialogString : UINT {
    kStringDoubleSides = 4000,
    kStringInkSaveText = 31211,  // 31211-31214: the text and the three buttons
    kStringPlatenGapWide = 31305,
};
enum WaitDialogPicture : UINT {
    kBitmapDoubleSides = 30500,
    kBitmapPlatenGap = 31303,
    kBitmapPlatenGapWide = 31306,
};

class CWaitDialogBase : public CModelessDialog {
public:
    CWaitDialogBase(UINT templateId, HWND statusWindow);
    ~CWaitDialogBase() override = default;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // 1 at once without a meter, printer name or job id; otherwise the
    // dialog's result. The name kind says whether the name is the
    // printer's (1) or the port's (0).
    virtual INT_PTR Run(DWORD waitReason, CProgressMeter* meter, int nameKind, const wchar_t* printerName,
                        DWORD jobId);
    // Hands the notices back and ends the run with the result; the first
    // end's result stays.
    virtual void EndWait(int result);
    // The status window's notices are the dialog's now: 1 while a reason
    // is pending, else the dialog ends with 1.
    virtual BOOL OnInitDialog();
    virtual void OnProgressIFStatus(WPARAM wParam, LPARAM lParam);
    virtual void OnProgressIFWait(WPARAM wParam, LPARAM lParam);

    HWND GetSavedNotice() const { return m_hSavedNotice; }
    DWORD GetWaitReason() const { return m_dwWaitReason; }
    DWORD GetJobId() const { return m_dwJobId; }
    bool Ended() const { return m_ended; }

protected:
    // Takes over the meter's notices; the pending wait reason, 0 when none.
    DWORD TakeNotices();
    // Pending, handing the notices back.
    void OnRunCut() override;

    HWND m_hSavedNotice = nullptr;
    DWORD m_dwWaitReason = 0;
    CProgressMeter* m_pMeter = nullptr;
    DWORD m_dwJobId = 0;
    HWND m_hStatusWnd = nullptr;
    bool m_ended = false;
};

// Manual two-sided printing: turn the paper over.
class CDoubleSidesDlg : public CWaitDialogBase {
public:
    explicit CDoubleSidesDlg(HWND statusWindow);
    ~CDoubleSidesDlg() override;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void EndWait(int result) override;
    BOOL OnInitDialog() override;
    // Chooses the text box: a right-to-left replacement of the template's
    // when the dialog or its text reads right to left.
    void JudgeRtlRightReading();

    BOOL IsRegistered() const { return m_bRegistered; }
    BOOL IsRightToLeft() const { return m_bRtl; }
    HWND TextBox() const { return m_hTextBox; }

private:
    BOOL m_bRegistered = FALSE;
    ModuleOwner m_richEdit;
    CAnimIcon m_picture;
    BOOL m_bRtl = FALSE;
    HWND m_hTextBox = nullptr;
};

// Black-ink saving: three answers for the printer. Only a button the user
// pressed answers the printer from the other wait dialogs: one ended
// otherwise leaves its reason pending, and the window's end ends them
// without acting. This one is the exception, as "print normally" spends
// nothing the user did not choose: it answers that also when it is closed
// (WM_CLOSE), when a status notice ends it, when no wait reason is pending
// as it starts, when one of its texts does not load and when it could not
// be shown at all (DetailProgress.cpp); a new wait reason or the window's
// end still leaves it pending.
class CInkSaveDlg : public CModelessDialog {
public:
    CInkSaveDlg(HWND statusWindow, CProgressMeter* meter);
    ~CInkSaveDlg() override = default;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog();

    HWND GetSavedNotice() const { return m_hSavedNotice; }

protected:
    // Pending, handing the notices back.
    void OnRunCut() override;

private:
    void End(int result);

    HWND m_hStatusWnd;
    CWndItem m_buttons[3];
    CWndItem m_text;
    CProgressMeter* m_pMeter;
    HWND m_hSavedNotice = nullptr;
    bool m_ended = false;
};

// The platen-gap lever: move it and resume, or stop the job.
class CPGapDlg : public CWaitDialogBase {
public:
    explicit CPGapDlg(HWND statusWindow);
    ~CPGapDlg() override;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // The same checks as Run, logged.
    INT_PTR DoModal(DWORD waitReason, CProgressMeter* meter, int nameKind, const wchar_t* printerName, DWORD jobId);
    using CWaitDialogBase::DoModal;

    const CAnimIcon& Picture() const { return m_picture; }

private:
    CAnimIcon m_picture;
};
