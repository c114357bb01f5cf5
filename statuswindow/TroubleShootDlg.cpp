/*
 * Steps the user through a short series of help pages read from a binary resource. DoModal with a
 * resource handle stores it and runs the dialog, whose OnInitDialog parses the data into m_pages
 * and shows page 0. Back and Next go through Turn, which moves m_nPage within the count and has
 * ShowPage set the text, the picture and the buttons from that page's record. The page table is
 * not copied: m_pages.table points into the locked resource, so the resource module must stay
 * loaded while pages are shown.
 */
#include "TroubleShootDlg.h"

#include <cstring>
#include <vector>

#include "StatusWindowIds.h"
#include "statuscore/FuncTrace.h"

namespace {

constexpr DWORD kCountBytes = sizeof(WORD);

// Put together byte by byte because the table may start at an odd address. The bytes 0x34 0x12
// give 0x1234.
WORD Word(const BYTE* at) { return static_cast<WORD>(at[0] | at[1] << 8); }

void SetStyle(HWND button, DWORD style) { SendMessageW(button, BM_SETSTYLE, style, TRUE); }

}  // namespace

// The index is not checked here. OnInitDialog refuses an empty table and Turn keeps m_nPage below
// count, which is what keeps this read inside the resource.
TroubleShootPage TroublePages::Page(int index) const {
    const BYTE* at = table + static_cast<size_t>(index) * sizeof(TroubleShootPage);
    return {Word(at), Word(at + 2), Word(at + 4), Word(at + 6)};
}

// The data is a WORD count, then 8-byte pages, then the caption. With 20 bytes and a count of 2,
// fit is 18 / 8 = 2 and the caption starts at 2 + 16 = 18. With a count of 5 the same data still
// yields 2 pages, and the caption offset of 42 lies past the end, so the caption stays empty.
bool ParseTroublePages(const BYTE* data, DWORD size, TroublePages& pages) {
    pages = TroublePages{};
    if (!data || size < kCountBytes) return false;
    const DWORD named = Word(data);
    const DWORD fit = (size - kCountBytes) / sizeof(TroubleShootPage);
    pages.count = static_cast<int>(named < fit ? named : fit);
    pages.table = data + kCountBytes;
    const DWORD captionAt = kCountBytes + named * sizeof(TroubleShootPage);
    if (captionAt < size) {
        const char* caption = reinterpret_cast<const char*>(data + captionAt);
        // The caption may lack its zero, so the search stops at the end of the resource. Because
        // the length is passed on explicitly, the conversion writes no terminator and one is added
        // below. A length of 0 makes the conversion return 0 and leaves the caption empty.
        const int length = static_cast<int>(strnlen(caption, size - captionAt));
        const int wide = MultiByteToWideChar(CP_ACP, 0, caption, length, nullptr, 0);
        if (wide > 0) {
            if (wchar_t* text = pages.caption.GetBuffer(wide)) {
                MultiByteToWideChar(CP_ACP, 0, caption, length, text, wide);
                text[wide] = 0;
                pages.caption.ReleaseBuffer();
            }
        }
    }
    return true;
}

CTroubleShootDlg::CTroubleShootDlg() : CDialogBase(kTroubleShootTemplate) {}

// The ways out of the dialog only call EndDialog, so a picture still running on the last page
// shown is stopped here.
CTroubleShootDlg::~CTroubleShootDlg() { m_picture.StopAnimation(); }

INT_PTR CTroubleShootDlg::DoModal(HRSRC pageResource) {
    // Must be set before the dialog runs, since OnInitDialog reads it from inside DoModal. The
    // handle has to come from m_hModule, the module it is loaded from.
    m_hResource = pageResource;
    return DoModal();
}

void CTroubleShootDlg::PreInitDialog(HWND window, WPARAM, LPARAM) {
    m_picture.Attach(GetDlgItem(window, kTroublePicture));
    m_close.m_hWnd = GetDlgItem(window, kTroubleClose);
    m_back.m_hWnd = GetDlgItem(window, kTroubleBack);
    m_next.m_hWnd = GetDlgItem(window, kTroubleNext);
    m_ok.m_hWnd = GetDlgItem(window, IDOK);
}

INT_PTR CTroubleShootDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_CLOSE: EndDialog(window, IDOK); return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: OnOK(); return TRUE;
                case kTroubleBack: Turn(-1); return TRUE;
                case kTroubleNext: Turn(1); return TRUE;
                case kTroubleClose: EndDialog(window, IDOK); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

void CTroubleShootDlg::OnOK() { EndDialog(m_hWnd, IDOK); }

BOOL CTroubleShootDlg::OnInitDialog() {
    CFuncTrace trace(L"CTroubleShootDlg::OnInitDialog");
    m_nPage = 0;
    HGLOBAL loaded = m_hResource ? LoadResource(m_hModule, m_hResource) : nullptr;
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const DWORD size = data ? SizeofResource(m_hModule, m_hResource) : 0;
    // A failed load leaves data null and size 0, which the parser rejects, so all the failures end
    // here. The dialog then closes with IDOK, like a normal close.
    if (!ParseTroublePages(data, size, m_pages) || m_pages.count == 0) {
        trace.Print(L"no pages to show");
        EndDialog(m_hWnd, IDOK);
        return TRUE;
    }
    SetWindowTextW(m_hWnd, m_pages.caption);
    m_picture.m_nDrawWidth = kPictureWidth;
    m_picture.m_nDrawHeight = kPictureHeight;
    ShowPage();
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CTroubleShootDlg::Turn(int step) {
    const int page = m_nPage + step;
    // A step past either end is ignored. With 3 pages, Next on page 2 asks for page 3 and changes
    // nothing.
    if (page < 0 || page >= m_pages.count) return;
    m_nPage = page;
    ShowPage();
}

void CTroubleShootDlg::ShowPage() {
    const TroubleShootPage page = m_pages.Page(m_nPage);
    CRefString text;
    text.LoadString(page.textId, m_hModule);
    SetDlgItemTextW(m_hWnd, kTroubleText, text);

    // Resource ids end at 0xFFFF.
    int images = page.imageCount;
    if (images > kMaxImages) images = kMaxImages;
    // Keeps first + i within a WORD id. With firstBitmap 0xFFFE and 5 images, only 2 remain,
    // 0xFFFE and 0xFFFF.
    if (images > 0xFFFF - page.firstBitmap + 1) images = 0xFFFF - page.firstBitmap + 1;
    if (images > 0) {
        std::vector<UINT> frames;
        for (int i = 0; i < images; ++i) frames.push_back(page.firstBitmap + static_cast<UINT>(i));
        m_picture.m_nPeriod = kFramePeriod;
        m_picture.SetFrames(images, frames.data());
        ShowWindow(m_picture.m_hWnd, SW_SHOW);
    } else {
        m_picture.StopAnimation();
        ShowWindow(m_picture.m_hWnd, SW_HIDE);
    }

    const bool close = page.flags & kPageClose;
    ShowWindow(m_close.m_hWnd, close ? SW_SHOW : SW_HIDE);
    EnableWindow(m_close.m_hWnd, close);
    EnableWindow(m_back.m_hWnd, (page.flags & kPageBack) != 0);
    // Next and OK are never shown together. Next wins if a page has both flags, and a page with
    // neither shows Next disabled.
    if (page.flags & kPageNext) {
        ShowWindow(m_next.m_hWnd, SW_SHOW);
        EnableWindow(m_next.m_hWnd, TRUE);
        ShowWindow(m_ok.m_hWnd, SW_HIDE);
    } else if (page.flags & kPageLast) {
        ShowWindow(m_ok.m_hWnd, SW_SHOW);
        EnableWindow(m_ok.m_hWnd, TRUE);
        SetStyle(m_ok.m_hWnd, BS_DEFPUSHBUTTON);
        SendMessageW(m_hWnd, DM_SETDEFID, IDOK, 0);
        // The focus moves to OK before Next is hidden, so it does not stay on a hidden button.
        SetFocus(m_ok.m_hWnd);
        ShowWindow(m_next.m_hWnd, SW_HIDE);
    } else {
        ShowWindow(m_next.m_hWnd, SW_SHOW);
        EnableWindow(m_next.m_hWnd, FALSE);
        ShowWindow(m_ok.m_hWnd, SW_HIDE);
    }
    // The first page starts from Next, unless it is the only one.
    if (m_nPage == 0 && (GetWindowLongPtrW(m_next.m_hWnd, GWL_STYLE) & WS_VISIBLE)) {
        for (const CWndItem* button : {&m_close, &m_back, &m_ok}) SetStyle(button->m_hWnd, BS_PUSHBUTTON);
        SetStyle(m_next.m_hWnd, BS_DEFPUSHBUTTON);
        SendMessageW(m_hWnd, DM_SETDEFID, kTroubleNext, 0);
        SetFocus(m_next.m_hWnd);
    }
}
