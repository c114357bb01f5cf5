// The trouble-shooting dialog: a short series of pages, each a text with
// an optional animated picture, read from a data resource of the resource
// module that the status names, with Back, Next, OK and Close.
#pragma once
#include <windows.h>

#include "statuscore/RefString.h"
#include "statusui/AnimIcon.h"
#include "statusui/DialogBase.h"

// One page of the resource, as it lies there (little-endian, 8 bytes).
struct TroubleShootPage {
    WORD textId;
    WORD imageCount;   // 0: no picture
    WORD firstBitmap;  // the pictures are first, first + 1, ...
    WORD flags;
};
static_assert(sizeof(TroubleShootPage) == 8, "a page of the resource");

enum TroublePageFlag : WORD {
    kPageLast = 1,   // OK is the default button
    kPageNext = 2,
    kPageBack = 4,
    kPageClose = 8,
};

// A page resource read: the pages that lie wholly inside it and its
// caption (ANSI), which ends at its zero or at the resource's end.
struct TroublePages {
    int count = 0;
    const BYTE* table = nullptr;  // count pages, not aligned
    CRefString caption;

    TroubleShootPage Page(int index) const;
};

// False without data or a page count. The count is cut to
// the pages that lie wholly inside the data; the caption follows the table
// the count names, and is empty when the data ends before it.
bool ParseTroublePages(const BYTE* data, DWORD size, TroublePages& pages);

// Items of template 103.
enum TroubleShootItem {
    kTroublePicture = 230,
    kTroubleText = 231,
    kTroubleBack = 232,
    kTroubleNext = 233,
    kTroubleClose = 234,
};

class CTroubleShootDlg : public CDialogBase {
public:
    static constexpr int kPictureWidth = 160;
    static constexpr int kPictureHeight = 120;
    static constexpr UINT kFramePeriod = 500;
    // Pictures of one page animated at most.
    static constexpr int kMaxImages = 64;

    CTroubleShootDlg();
    ~CTroubleShootDlg() override;

    using CDialogBase::DoModal;
    // IDOK, or -1 when the dialog cannot be shown.
    virtual INT_PTR DoModal(HRSRC pageResource);
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    virtual void OnOK();
    virtual BOOL OnInitDialog();

    int CurrentPage() const { return m_nPage; }
    int PageCount() const { return m_pages.count; }
    const CAnimIcon& Picture() const { return m_picture; }

private:
    void ShowPage();
    void Turn(int step);

    CAnimIcon m_picture;
    CWndItem m_close, m_back, m_next, m_ok;
    HRSRC m_hResource = nullptr;
    TroublePages m_pages;
    int m_nPage = 0;
};
