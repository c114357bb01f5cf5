/*
 * Runs the dialogs that hold a print job while the user has to act: turning the paper for
 * two-sided printing, choosing about ink saving, or setting the platen gap. Each dialog makes
 * itself the progress meter's notice window, remembers the previous one, and waits for a button or
 * a notice from the meter. Every end goes through EndWait or End, which act once, give the notices
 * back and only then end the run with a result. A notice of a further wait is passed on to the
 * status window, and the dialog ends as pending. The two-sided dialog also keeps the status window
 * told of its handle while it is up.
 */
#include "WaitDialogs.h"

#include <richedit.h>

#include <initializer_list>

#include "statuscore/FuncTrace.h"
#include "statuscore/StatusHelpers.h"

namespace {

constexpr int kDoubleSidesPictureWidth = 418;
constexpr int kDoubleSidesPictureHeight = 102;
constexpr int kReplacementTop = 150;
constexpr UINT kCharFormatSize = 92;
constexpr UINT kInPlace = SWP_NOMOVE | SWP_NOSIZE;

// The control tells the version of the structure by cbSize, so the size sent must be exactly that
// of CHARFORMATW.
static_assert(sizeof(CHARFORMATW) == kCharFormatSize, "the character format the text box is asked for");

void Disable(HWND dialog, std::initializer_list<int> ids) {
    for (int id : ids) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

CRefString Text(UINT id) {
    CRefString text;
    text.LoadString(id);
    return text;
}

// The meter's notices go to the dialog; the window that had them is kept.
void TakeOver(CProgressMeter* meter, HWND dialog, HWND& saved) {
    // The old window has to be read before the dialog is set, or the dialog would be saved as its
    // own predecessor.
    meter->GetNoticeWnd(&saved);
    meter->SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(dialog));
}

// Whoever had the notices before the dialog has them again, none included.
void HandBack(CProgressMeter* meter, HWND dialog, HWND saved) {
    // The ink-saving dialog can be built without a meter, and then there is nothing to give back.
    if (!meter) return;
    HWND notice = nullptr;
    meter->GetNoticeWnd(&notice);
    // If another window has taken the notices since, they are left with it.
    if (notice == dialog) meter->SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(saved));
}

// In front of the other windows, without taking the focus when it cannot
// have it, and shown.
void BringToFront(HWND window) {
    // Windows may refuse the foreground to a process that is not active. Going topmost and
    // straight back lifts the window above the ordinary ones without leaving it pinned there.
    if (!SetForegroundWindow(window)) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | kInPlace);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | kInPlace);
    }
    ShowWindow(window, SW_SHOW);
}

DWORD MajorVersion() {
    OSVERSIONINFOW version{};
    // The call fails unless the size is filled in. The structure starts zeroed, so a failure
    // yields 0, which the caller treats as an old system.
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&version);
#pragma GCC diagnostic pop
    return version.dwMajorVersion;
}

}  // namespace

// The base of the two-sided and platen-gap dialogs.

CWaitDialogBase::CWaitDialogBase(UINT templateId, HWND statusWindow)
    : CModelessDialog(templateId), m_hStatusWnd(statusWindow) {
    m_hWndOwner = statusWindow;
}

INT_PTR CWaitDialogBase::Run(DWORD waitReason, CProgressMeter* meter, int, const wchar_t* printerName, DWORD jobId) {
    // Without a meter, a printer name or a job there is nothing to wait for, so the caller is told
    // to continue and no dialog appears.
    if (!meter || !printerName || !*printerName || !jobId) return kWaitContinue;
    m_dwWaitReason = waitReason;
    m_pMeter = meter;
    m_dwJobId = jobId;
    // Cleared on each run, otherwise a second run of the same object could not be ended through
    // EndWait.
    m_ended = false;
    return DoModal();
}

// Takes the notices before asking for the reason, so that a change after the question is reported
// to this dialog. Returns 0 when the meter names no wait.
DWORD CWaitDialogBase::TakeNotices() {
    TakeOver(m_pMeter, m_hWnd, m_hSavedNotice);
    DWORD reason = 0;
    return m_pMeter->GetWaitReason(&reason) ? reason : 0;
}

// Several events can end the same wait, such as a button and a notice from the meter; the first
// result counts. The flag is set before the calls below, so a call arriving during them returns at
// once. The notices go back while m_hWnd still names this dialog, which HandBack compares with.
void CWaitDialogBase::EndWait(int result) {
    if (m_ended) return;
    m_ended = true;
    HandBack(m_pMeter, m_hWnd, m_hSavedNotice);
    EndRun(result);
}

void CWaitDialogBase::OnRunCut() { EndWait(kWaitPending); }

// FALSE means that the wait was already over and the run has been ended; CPGapDlg then skips the
// rest of its setup.
BOOL CWaitDialogBase::OnInitDialog() {
    if (TakeNotices()) return TRUE;
    EndWait(kWaitContinue);
    return FALSE;
}

void CWaitDialogBase::OnProgressIFStatus(WPARAM, LPARAM) { EndWait(kWaitEnded); }

void CWaitDialogBase::OnProgressIFWait(WPARAM wParam, LPARAM lParam) {
    // Posted rather than sent, so the dialog ends without waiting for the status window to deal
    // with the new wait.
    PostMessageW(m_hStatusWnd, WM_PROGRESSIF_WAIT, wParam, lParam);
    EndWait(kWaitPending);
}

INT_PTR CWaitDialogBase::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_PROGRESSIF_STATUS: OnProgressIFStatus(wParam, lParam); return TRUE;
        case WM_PROGRESSIF_WAIT: OnProgressIFWait(wParam, lParam); return TRUE;
        default: return FALSE;
    }
}

// Manual two-sided printing.

CDoubleSidesDlg::CDoubleSidesDlg(HWND statusWindow)
    : CWaitDialogBase(kDoubleSidesTemplate, statusWindow),
      m_richEdit(LoadLibraryExW(L"riched32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}

// The picture may still be running when the dialog goes, so it is stopped before the member is
// destroyed.
CDoubleSidesDlg::~CDoubleSidesDlg() { m_picture.StopAnimation(); }

// Decides between the template's text box and a right-to-left replacement, and leaves the choice
// in m_bRtl and m_hTextBox for OnInitDialog. Either the dialog's reading order or right-to-left
// characters in the text are enough. m_hTextBox starts as the template's box, so it stays valid if
// the replacement cannot be created.
void CDoubleSidesDlg::JudgeRtlRightReading() {
    CFuncTrace trace(L"CDoubleSidesDlg::JudgeRtlRightReading");
    const CRefString text = Text(kStringDoubleSides);
    HWND box = GetDlgItem(m_hWnd, kDoubleSidesText);
    m_bRtl = (GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_RTLREADING) || HasRtlChars(text);
    m_hTextBox = box;
    if (!m_bRtl) {
        trace.Print(L"Window style is not RTL\n");
        return;
    }
    trace.Print(L"Window style is RTL\n");
    trace.Print(L"RichEdit old handle = %#x\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(box)));
    RECT dialog{}, client{};
    // Client rectangles start at 0, so right and bottom are the width and height. A box 400 wide
    // in a dialog 460 wide is placed at (460 - 400) / 2 = 30, which centres it.
    GetClientRect(m_hWnd, &dialog);
    GetClientRect(box, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
    const DWORD extended = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE));
    // The class RichEdit is registered by riched32.dll, which the constructor loads. If that
    // failed, no window is created here and the template's box stays in use.
    HWND replacement = CreateWindowExW(
        extended | WS_EX_RTLREADING | WS_EX_RIGHT, L"RichEdit", L"DbSideRichEditWnd", style,
        (dialog.right - client.right) / 2, kReplacementTop, client.right, client.bottom, m_hWnd,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDoubleSidesReplacement)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_hWnd, GWLP_HINSTANCE)), nullptr);
    if (!replacement) {
        ShowWindow(box, SW_SHOW);
        return;
    }
    ShowWindow(box, SW_HIDE);
    CHARFORMATW format{};
    format.cbSize = kCharFormatSize;
    format.dwMask = 0xFFFFFFFF;
    // The message returns 0 from a control that does not know it; the replacement then keeps its
    // own font.
    if (SendMessageW(box, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)))
        SendMessageW(replacement, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    m_hTextBox = replacement;
}

// Places the dialog over the status window, prepares the text box, and only then checks that the
// wait still stands. The box must be chosen before its colour, text and border are set, and the
// border needs the text in place, since that decides whether it scrolls.
BOOL CDoubleSidesDlg::OnInitDialog() {
    CFuncTrace trace(L"CDoubleSidesDlg::OnInitDialog");
    RECT own{}, status{};
    GetWindowRect(m_hWnd, &own);
    if (m_hStatusWnd && GetWindowRect(m_hStatusWnd, &status)) {
        const int width = own.right - own.left, height = own.bottom - own.top;
        int x = status.left, y = status.top;
        const int right = GetSystemMetrics(SM_CXFULLSCREEN);
        // The full-screen height leaves out the caption bar, so its height is added back to get
        // the usable bottom edge.
        const int bottom = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
        // Pushes the dialog back onto the screen. With a right edge of 1920 and a width of 500, an
        // x of 1600 becomes 1420.
        if (x + width > right) x = right - width;
        if (y + height > bottom) y = bottom - height;
        const DWORD major = MajorVersion();
        trace.Print(L"MajorVersion : 0x%08X\n", static_cast<unsigned>(major));
        if (major < 5) {
            SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        } else {
            SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
            SetWindowPos(m_hWnd, HWND_NOTOPMOST, x, y, 0, 0, SWP_NOSIZE);
        }
    }
    // Close is greyed so that the user has to answer with Continue or Cancel.
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    JudgeRtlRightReading();
    SendMessageW(m_hTextBox, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
    // This comes before the notices are taken. HandBack then finds another window registered with
    // the meter and leaves it there.
    if (m_dwWaitReason != kWaitDoubleSides) {
        EndWait(kWaitContinue);
        return TRUE;
    }
    const CRefString text = Text(kStringDoubleSides);
    if (m_bRtl) {
        // 1200 is the code page number for UTF-16, the form in which the text is passed.
        SETTEXTEX how{ST_DEFAULT, 1200};
        SendMessageW(m_hTextBox, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(text.GetString()));
    } else {
        SetWindowTextW(m_hTextBox, text);
    }
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The query fails when the box has no vertical scroll bar. A text that fits is shown without a
    // border, like plain dialog text, and a scrolling one gets a frame.
    const bool scrolls = GetScrollInfo(m_hTextBox, SB_VERT, &scroll);
    LONG_PTR style = GetWindowLongPtrW(m_hTextBox, GWL_STYLE), extended = GetWindowLongPtrW(m_hTextBox, GWL_EXSTYLE);
    style = scrolls ? style | WS_BORDER : style & ~static_cast<LONG_PTR>(WS_BORDER);
    extended = scrolls ? extended | WS_EX_CLIENTEDGE : extended & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
    SetWindowLongPtrW(m_hTextBox, GWL_STYLE, style);
    SetWindowLongPtrW(m_hTextBox, GWL_EXSTYLE, extended);
    // A changed border style takes effect only once the frame is recalculated, which
    // SWP_FRAMECHANGED asks for.
    SetWindowPos(m_hTextBox, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | kInPlace | SWP_NOZORDER | SWP_NOACTIVATE);

    // The wait may have changed since Run was called. No wait left ends the dialog as ended, and a
    // different one lets the caller continue.
    const DWORD pending = TakeNotices();
    if (!pending) {
        EndWait(kWaitEnded);
        return TRUE;
    }
    if (pending != kWaitDoubleSides) {
        EndWait(kWaitContinue);
        return TRUE;
    }
    // Set only once the wait is confirmed, so the placing above does not make WM_MOVE shift the
    // status window.
    m_bRegistered = TRUE;
    m_picture.Attach(GetDlgItem(m_hWnd, kDoubleSidesPicture));
    m_picture.m_nDrawWidth = kDoubleSidesPictureWidth;
    m_picture.m_nDrawHeight = kDoubleSidesPictureHeight;
    m_picture.SetBitmap(kBitmapDoubleSides);
    BringToFront(m_hWnd);
    // Tells the status window which dialog is up; EndWait sends 0 to take it back.
    SendMessageW(m_hStatusWnd, WM_USERWAITDLG, 0, reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}

void CDoubleSidesDlg::EndWait(int result) {
    // Checked here as well as in the base, so that the status window is told just once that the
    // dialog is gone.
    if (Ended()) return;
    m_bRegistered = FALSE;
    SendMessageW(m_hStatusWnd, WM_USERWAITDLG, 0, 0);
    CWaitDialogBase::EndWait(result);
}

INT_PTR CDoubleSidesDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MOVE:
            // A hidden status window follows the dialog, so it reappears where the user moved it.
            // The coordinates are signed: 0xFFF6 is -10, as on a monitor to the left of the main
            // one.
            if (m_bRegistered && m_hStatusWnd && !IsWindowVisible(m_hStatusWnd))
                SetWindowPos(m_hStatusWnd, nullptr, static_cast<short>(LOWORD(lParam)),
                             static_cast<short>(HIWORD(lParam)), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return FALSE;
        case WM_INITDIALOG: return OnInitDialog();
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kDoubleSidesCancel:
                    // The dialog closes when the meter tells that the job went.
                    Disable(window, {kDoubleSidesContinue, kDoubleSidesCancel});
                    // Nothing ends here. The buttons stay disabled until a status notice arrives,
                    // which ends the wait as kWaitEnded.
                    m_pMeter->CancelJob(m_dwJobId, kCancelFromDoubleSides);
                    return TRUE;
                case kDoubleSidesContinue:
                    Disable(window, {kDoubleSidesContinue, kDoubleSidesCancel});
                    EndWait(kWaitContinue);
                    return TRUE;
                default: return FALSE;
            }
        case WM_PROGRESSIF_STATUS: OnProgressIFStatus(wParam, lParam); return TRUE;
        case WM_PROGRESSIF_WAIT: OnProgressIFWait(wParam, lParam); return TRUE;
        case WM_USERWAITERROR: EndWait(kWaitEnded); return TRUE;
        default: return CWaitDialogBase::DialogProc(window, message, wParam, lParam);
    }
}

// Black-ink saving.

CInkSaveDlg::CInkSaveDlg(HWND statusWindow, CProgressMeter* meter)
    : CModelessDialog(kInkSaveTemplate), m_hStatusWnd(statusWindow), m_pMeter(meter) {
    m_hWndOwner = statusWindow;
}

// The three button ids are consecutive, and a button's place in the run is also the dialog's
// result, 0 to 2.
void CInkSaveDlg::PreInitDialog(HWND window, WPARAM, LPARAM) {
    for (int i = 0; i < 3; ++i) m_buttons[i].m_hWnd = GetDlgItem(window, kInkSaveFirst + i);
    m_text.m_hWnd = GetDlgItem(window, kInkSaveText);
}

// Works like CWaitDialogBase::EndWait: the first result counts, and the notices go back before the
// run ends.
void CInkSaveDlg::End(int result) {
    if (m_ended) return;
    m_ended = true;
    HandBack(m_pMeter, m_hWnd, m_hSavedNotice);
    EndRun(result);
}

void CInkSaveDlg::OnRunCut() { End(kWaitPending); }

BOOL CInkSaveDlg::OnInitDialog() {
    DWORD reason = 0;
    if (m_pMeter) TakeOver(m_pMeter, m_hWnd, m_hSavedNotice);
    // With no meter or no wait left, the result is 1, the same as from the second button, closing
    // the window or a status notice.
    if (!m_pMeter || !m_pMeter->GetWaitReason(&reason)) {
        End(1);
        return FALSE;
    }
    const CWndItem* items[] = {&m_text, &m_buttons[0], &m_buttons[1], &m_buttons[2]};
    for (int i = 0; i < 4; ++i) {
        // Four consecutive strings fill the text and then the three buttons, so their order must
        // match items.
        const CRefString text = Text(kStringInkSaveText + i);
        // One missing string is enough to end the dialog with 1. Further missing ones call End
        // again, which m_ended ignores.
        if (text.IsEmpty()) End(1);
        SetWindowTextW(items[i]->m_hWnd, text);
    }
    BringToFront(m_hWnd);
    return TRUE;
}

INT_PTR CInkSaveDlg::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // Other command ids are left alone, which keeps the result within 0 to 2:
            // kInkSaveFirst + 2 ends with 2.
            if (id < kInkSaveFirst || id > kInkSaveFirst + 2) return FALSE;
            End(id - kInkSaveFirst);
            return TRUE;
        }
        case WM_CLOSE:
        case WM_PROGRESSIF_STATUS: End(1); return TRUE;
        case WM_PROGRESSIF_WAIT:
            PostMessageW(m_hStatusWnd, WM_PROGRESSIF_WAIT, wParam, lParam);
            End(kWaitPending);
            return TRUE;
        default: return FALSE;
    }
}

// The platen-gap lever.

CPGapDlg::CPGapDlg(HWND statusWindow) : CWaitDialogBase(kPlatenGapTemplate, statusWindow) {}

CPGapDlg::~CPGapDlg() { m_picture.StopAnimation(); }

INT_PTR CPGapDlg::DoModal(DWORD waitReason, CProgressMeter* meter, int nameKind, const wchar_t* printerName,
                          DWORD jobId) {
    CFuncTrace trace(L"CPGapDlg::DoModal");
    trace.Print(L"pProgressIF = %#x\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(meter)));
    trace.Print(L"dwJobId = 0x%08X\n", static_cast<unsigned>(jobId));
    // The values have to reach the base before the dialog starts, because OnInitDialog chooses its
    // text and picture by the wait reason.
    return Run(waitReason, meter, nameKind, printerName, jobId);
}

BOOL CPGapDlg::OnInitDialog() {
    CFuncTrace trace(L"CPGapDlg::OnInitDialog");
    // The base has already ended the run when it returns FALSE, so no picture is started and
    // nothing is brought to the front.
    if (!CWaitDialogBase::OnInitDialog()) return FALSE;
    m_picture.Attach(GetDlgItem(m_hWnd, kPlatenGapPicture));
    m_picture.m_nDrawWidth = kStatusPictureWidth;
    m_picture.m_nDrawHeight = kStatusPictureHeight;
    UINT picture = kBitmapPlatenGap;
    // Only the wide setting replaces the text; otherwise the template's own text stays.
    if (m_dwWaitReason == kWaitPlatenGapWide) {
        SetDlgItemTextW(m_hWnd, kPlatenGapText, Text(kStringPlatenGapWide));
        picture = kBitmapPlatenGapWide;
    }
    m_picture.SetBitmap(picture);
    EnableWindow(m_picture.m_hWnd, TRUE);
    ShowWindow(m_picture.m_hWnd, SW_SHOW);
    BringToFront(m_hWnd);
    return TRUE;
}

INT_PTR CPGapDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kPlatenGapResume: {
                    CFuncTrace trace(L"CPGapDlg::OnResumeBtn");
                    // Both buttons go dead at the first press, so a second press cannot answer the
                    // same wait again.
                    Disable(window, {kPlatenGapResume, kPlatenGapStop});
                    EndWait(kWaitContinue);
                    return TRUE;
                }
                case kPlatenGapStop: {
                    CFuncTrace trace(L"CPGapDlg::OnStopBtn");
                    Disable(window, {kPlatenGapResume, kPlatenGapStop});
                    m_pMeter->CancelJob(m_dwJobId, kCancelFromPlatenGap);
                    trace.Print(L"After m_pProgressIFTask->CancelJob()\n");
                    // Unlike Cancel in the two-sided dialog, Stop does not wait for the meter's
                    // notice. If one arrives later, EndWait ignores it.
                    EndWait(kWaitEnded);
                    return TRUE;
                }
                default: return FALSE;
            }
        case WM_PROGRESSIF_STATUS: {
            CFuncTrace trace(L"CPGapDlg::OnProgressIFStatus");
            EndWait(kWaitEnded);
            return TRUE;
        }
        case WM_PROGRESSIF_WAIT: {
            CFuncTrace trace(L"CPGapDlg::OnProgressIFWait");
            OnProgressIFWait(wParam, lParam);
            return TRUE;
        }
        default: return CWaitDialogBase::DialogProc(window, message, wParam, lParam);
    }
}
