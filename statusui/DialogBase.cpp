/*
 * Runs dialogs whose messages go to a C++ object, either in the platform's modal loop or in a
 * message loop of its own. The object travels as the creation parameter; RouteMessage stores it
 * with the window at WM_INITDIALOG and hands later messages to its DialogProc. Runs with their own
 * loop can nest on a thread: each links to the one around it, and an inner loop ends once a run
 * outside it has ended. EndRun records the result and wakes the loop, which then destroys the
 * window. The remaining functions fit fonts and texts to dialogs and their items.
 */
#include "DialogBase.h"

#include <cwchar>
#include <new>

#include "base/Owners.h"
#include "base/ThreadSlot.h"

namespace {

INT_PTR RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT centreFlags) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialogBase*>(lParam);
        if (!dialog) return FALSE;
        dialog->m_hWnd = window;
        // Runs before the object is stored with the window, so messages sent to the dialog from in
        // here do not reach DialogProc.
        dialog->PreInitDialog(window, wParam, lParam);
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
        dialog->m_hFont = FixDbcsFont(dialog, window);
        // Setting the dialog's font does not change its controls, so each child gets it
        // separately.
        if (dialog->m_hFont) EnumChildWindows(window, SetFontEnumProc, reinterpret_cast<LPARAM>(dialog->m_hFont));
        RECT frame;
        GetWindowRect(window, &frame);
        // Centres on the primary screen: a dialog 400 wide on a screen 1024 wide starts at 312.
        // This happens before DialogProc sees WM_INITDIALOG, so the dialog can still move itself
        // there.
        int x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
        int y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
        SetWindowPos(window, nullptr, x, y, 0, 0, centreFlags);
        return dialog->DialogProc(window, message, wParam, lParam);
    }
    auto* dialog = reinterpret_cast<CDialogBase*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_DESTROY) {
        if (!dialog) return 0;
        if (dialog->m_hFont) {
            DeleteObject(dialog->m_hFont);
            // Cleared because the object may outlive this window and be run again.
            dialog->m_hFont = nullptr;
        }
        return dialog->DialogProc(window, message, wParam, lParam);
    }
    // Messages before WM_INITDIALOG never reach the object.
    if (!dialog) return -1;
    return dialog->DialogProc(window, message, wParam, lParam);
}

// The innermost modeless run of the thread; each run links to the one it
// runs inside of.
constinit ThreadSlot g_innermostRun;

CModelessDialog* InnermostRun() { return static_cast<CModelessDialog*>(g_innermostRun.Get()); }

}  // namespace

// Links a run into its thread's nesting for as long as it runs.
class RunNesting {
public:
    // The object lives on the stack of DoModal, so runs unlink in the reverse order of linking,
    // and putting the outer run back is enough.
    explicit RunNesting(CModelessDialog& run) : m_run(run) {
        m_run.m_outerRun = InnermostRun();
        g_innermostRun.Set(&m_run);
    }
    ~RunNesting() {
        g_innermostRun.Set(m_run.m_outerRun);
        m_run.m_outerRun = nullptr;
    }
    RunNesting(const RunNesting&) = delete;
    RunNesting& operator=(const RunNesting&) = delete;

    // Looks through the calling thread's runs, innermost first; a window run by another thread is
    // not found.
    static CModelessDialog* RunOfWindow(HWND window) {
        for (CModelessDialog* run = InnermostRun(); run; run = run->m_outerRun)
            if (run->m_hWnd == window) return run;
        return nullptr;
    }

private:
    CModelessDialog& m_run;
};

bool CDialogBase::PrepareRun() {
    if (m_nIDTemplate == 0) return false;
    // A module set by the caller wins; the default is kept in the object for later runs.
    if (!m_hModule) m_hModule = CRefString::GetResourceModule();
    return m_hModule != nullptr;
}

INT_PTR CDialogBase::DoModal() {
    if (!PrepareRun()) return -1;
    // An owner that was disabled before stays so, whatever the platform's
    // end of the dialog does with it.
    const bool ownerDisabled = m_hWndOwner && IsWindow(m_hWndOwner) && !IsWindowEnabled(m_hWndOwner);
    INT_PTR result = DialogBoxParamW(m_hModule, MAKEINTRESOURCEW(LOWORD(m_nIDTemplate)), m_hWndOwner,
                                     ModalDialogProc, reinterpret_cast<LPARAM>(this));
    // The owner may have been destroyed while the dialog ran, hence the second IsWindow.
    if (ownerDisabled && IsWindow(m_hWndOwner)) EnableWindow(m_hWndOwner, FALSE);
    return result;
}

// TRUE for WM_INITDIALOG lets the platform set the focus; FALSE for the rest leaves them to its
// default handling.
INT_PTR CDialogBase::DialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void CDialogBase::PreInitDialog(HWND, WPARAM, LPARAM) {}

INT_PTR CModelessDialog::DoModal() {
    if (!PrepareRun()) return -1;
    bool reenable = false;
    const bool ownerDisabled = m_hWndOwner && IsWindow(m_hWndOwner) && !IsWindowEnabled(m_hWndOwner);
    // Disabling the owner is what makes this dialog act as modal. An owner found disabled is not
    // touched here and not enabled at the end.
    if (m_hWndOwner && IsWindowEnabled(m_hWndOwner)) {
        EnableWindow(m_hWndOwner, FALSE);
        reenable = true;
    }
    // Reset so that the same object can run more than once.
    m_runEnded = false;
    m_runResult = 0;
    // Linked before the dialog is made: it may end, or run a check of its
    // own, during its initialisation.
    RunNesting nesting(*this);
    HWND dialog = CreateDialogParamW(m_hModule, MAKEINTRESOURCEW(LOWORD(m_nIDTemplate)), m_hWndOwner,
                                     ModelessDialogProc, reinterpret_cast<LPARAM>(this));
    if (!dialog) {
        if (reenable) EnableWindow(m_hWndOwner, TRUE);
        return -1;
    }
    // Not entered at all when the dialog ended itself during its initialisation.
    while (!m_runEnded) {
        // Checked before each wait. An outer run's EndRun posts a message to its own window, which
        // belongs to this thread, so the wait below returns and the check is made again.
        if (OuterRunEnded()) {
            CutRun();
            break;
        }
        MSG message{};
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // WM_QUIT was taken out of the queue by this loop; it is posted again so that the
            // loops outside this one end too.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            CutRun();
            break;
        }
        // The object sees a message first, then the dialog's keyboard handling; what neither takes
        // is dispatched as usual.
        if (!PreTranslateMessage(&message) && !IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // EndDialog merely hides a dialog made by CreateDialogParamW, so it has to be destroyed here.
    DestroyWindow(dialog);
    if (reenable) EnableWindow(m_hWndOwner, TRUE);
    // The platform's EndDialog enables the owner; one that was disabled
    // before the run stays so.
    if (ownerDisabled && IsWindow(m_hWndOwner)) EnableWindow(m_hWndOwner, FALSE);
    // Keeps the low 32 bits with their sign: 0xFFFFFFFF comes back as -1 in a 64-bit program too.
    return static_cast<INT32>(m_runResult);
}

BOOL CModelessDialog::PreTranslateMessage(MSG*) { return FALSE; }

void CModelessDialog::EndRun(INT_PTR result) {
    if (m_runEnded) return;
    // Set before EndDialog, which can send messages that lead back here: the first result stands
    // and later calls do nothing.
    m_runEnded = true;
    m_runResult = result;
    if (m_hWnd && IsWindow(m_hWnd)) {
        EndDialog(m_hWnd, result);
        // Wakes the loop when this end came from a message sent while it
        // waited.
        PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

void CModelessDialog::OnRunCut() { EndRun(IDCANCEL); }

void CModelessDialog::CutRun() {
    if (!m_runEnded) OnRunCut();
    // Takes effect just when OnRunCut left the run open, so a cut run has ended in any case.
    EndRun(IDCANCEL);
}

bool CModelessDialog::OuterRunEnded() const {
    // Starts at the next run out, as the loop tests its own flag itself.
    for (const CModelessDialog* run = m_outerRun; run; run = run->m_outerRun)
        if (run->m_runEnded) return true;
    return false;
}

bool EndRunOfWindow(HWND window, INT_PTR result) {
    CModelessDialog* run = window ? RunNesting::RunOfWindow(window) : nullptr;
    if (run) run->EndRun(result);
    // True also when the run had ended already; false means that the window is not one of this
    // thread's runs.
    return run != nullptr;
}

INT_PTR CALLBACK ModalDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return RouteMessage(window, message, wParam, lParam, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CALLBACK ModelessDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return RouteMessage(window, message, wParam, lParam, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT FixDbcsFont(CDialogBase*, HWND window) {
    if (!GetSystemMetrics(SM_DBCSENABLED)) return nullptr;
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW face{};
    if (!font || !GetObjectW(font, sizeof face, &face)) return nullptr;
    // Dialogs in other fonts keep theirs.
    if (wcscmp(face.lfFaceName, L"MS Sans Serif") != 0 && wcscmp(face.lfFaceName, L"Helv") != 0) return nullptr;
    int points = face.lfHeight, divisor = 1;
    if (face.lfHeight < 0) {
        if (HDC dc = GetDC(window)) {
            divisor = GetDeviceCaps(dc, LOGPIXELSY);
            ReleaseDC(window, dc);
        }
        if (divisor <= 0) divisor = 1;
        // A negative height is a character height in pixels: -13 at 96 dots per inch is 9.75,
        // rounded to 10 points.
        points = -MulDiv(face.lfHeight, 72, divisor);
    }
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    if (!stock) stock = GetStockObject(SYSTEM_FONT);
    LOGFONTW replacement{};
    if (!stock || !GetObjectW(stock, sizeof replacement, &replacement)) return nullptr;
    // At 8 points the stock font keeps its own height. Otherwise the points go back to pixels: 10
    // points at 96 dots per inch give -13.
    if (points != 8) replacement.lfHeight = points < 1 ? points : -MulDiv(points, divisor, 72);
    HFONT made = CreateFontIndirectW(&replacement);
    // The dialog gets the font here; RouteMessage passes it to the children and deletes it at
    // WM_DESTROY.
    if (made) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    return made;
}

BOOL CALLBACK SetFontEnumProc(HWND child, LPARAM font) {
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

void GetWndText(const CWndItem& item, CRefString& text) {
    text.Empty();
    for (int capacity = 64;; capacity += 64) {
        wchar_t* buffer = new (std::nothrow) wchar_t[capacity];
        if (!buffer) return;
        int count = GetWindowTextW(item.m_hWnd, buffer, capacity);
        // A full buffer may hold a cut text, so it is tried again with 64 more: 62 characters fit
        // the first buffer, 63 lead to one of 128.
        if (count + 1 < capacity) {
            if (count > 0) text = buffer;
            delete[] buffer;
            return;
        }
        delete[] buffer;
    }
}

void SetEllipsisText(const CWndItem& item, const wchar_t* text) {
    if (!text) text = L"";
    const size_t length = wcslen(text);
    // Room for the text, three dots and the null.
    wchar_t* shown = new (std::nothrow) wchar_t[length + 4];
    if (!shown) {
        SetWindowTextW(item.m_hWnd, text);
        return;
    }
    wmemcpy(shown, text, length + 1);
    RECT client;
    if (!GetClientRect(item.m_hWnd, &client)) {
        SetWindowTextW(item.m_hWnd, text);
        delete[] shown;
        return;
    }
    const int limit = client.right - client.left;
    HDC dc = GetDC(item.m_hWnd);
    // Deleted at the end, once the old font is back in.
    GdiOwner<HFONT> font;
    LOGFONTW face{};
    HFONT own = reinterpret_cast<HFONT>(SendMessageW(item.m_hWnd, WM_GETFONT, 0, 0));
    // Measures in the item's own font; without one the DC's current font is used.
    if (own && GetObjectW(own, sizeof face, &face)) font.reset(CreateFontIndirectW(&face));
    HGDIOBJ oldFont = dc && font ? SelectObject(dc, font.get()) : nullptr;
    size_t end = length;
    while (end > 0) {
        SIZE extent;
        if (!dc || !GetTextExtentPoint32W(dc, shown, static_cast<int>(wcslen(shown)), &extent)) {
            // Without a measurement the text goes in unshortened.
            wmemcpy(shown, text, length + 1);
            break;
        }
        // A text exactly as wide as the item is shortened as well.
        if (extent.cx < limit) break;
        // One more character goes in front of the ellipsis.
        end = static_cast<size_t>(CharPrevW(shown, shown + end) - shown);
        // The dots are measured with the text in the next round: Printer becomes Printe..., then
        // Print..., until it fits. When no character is left, the dots alone are shown.
        wmemcpy(shown + end, L"...", 4);
    }
    if (oldFont) SelectObject(dc, oldFont);
    if (dc) ReleaseDC(item.m_hWnd, dc);
    SetWindowTextW(item.m_hWnd, shown);
    delete[] shown;
}
