/*
 * Runs two list views on top of the common list control. The notification list keeps an item's
 * state in its image index, 0 or 1, and a click or Space goes through ToggleItem, which changes
 * image and text together. The icon chooser subclasses its list and paints pictures and selection
 * frames itself, from m_bEnabled, m_nSelected and m_bFocus, which its methods read but do not set.
 * Both need their window before Init. Each view owns its image list and frees it in its
 * destructor.
 */
#include "ListViews.h"

#include <algorithm>

namespace {

// The list takes the image lists without owning them: the views free them.
void ChangeStyle(HWND window, LONG_PTR remove, LONG_PTR add) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // Bits are removed before others are added, so a bit named in both ends up set. Without the
    // share style the control would destroy the image list along with its window, and the view
    // would then destroy it a second time.
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~remove) | add | LVS_SHAREIMAGELISTS);
}

int StringWidth(HWND list, const wchar_t* text) {
    return static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
}

int ClientWidth(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client.right - client.left;
}

void FrameWith(HDC dc, const RECT& square, int grow, int colourIndex) {
    RECT frame = square;
    InflateRect(&frame, grow, grow);
    FrameRect(dc, &frame, GetSysColorBrush(colourIndex));
}

}  // namespace

// ---------------------------------------------------------------- notifications

CNtfyListView::~CNtfyListView() {
    if (m_hImageList) ImageList_Destroy(m_hImageList);
}

void CNtfyListView::Init() {
    if (!m_hWnd) return;
    LoadStringW(m_hResource, kStateOnText, m_szStateOn, MAX_PATH);
    LoadStringW(m_hResource, kStateOffText, m_szStateOff, MAX_PATH);
    if (m_hImageList) ImageList_Destroy(m_hImageList);
    // The bitmap is a strip cut into images 16 pixels wide, and pixels in the mask colour become
    // transparent.
    m_hImageList = ImageList_LoadImageW(m_hBitmap, MAKEINTRESOURCEW(kStateImages), 16, 1, kImageMask, IMAGE_BITMAP,
                                        LR_CREATEDIBSECTION);
    ChangeStyle(m_hWnd, LVS_SMALLICON | LVS_AUTOARRANGE, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER);
    SendMessageW(m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_hImageList));
    InsertColumns();
}

void CNtfyListView::InsertColumns() {
    if (!m_hWnd) return;
    wchar_t header[MAX_PATH] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = header;
    LoadStringW(m_hResource, kHeaderItem, header, MAX_PATH);
    // The first column stays without width until AdjustColumns has items to measure, so that
    // method belongs after the items are filled in.
    column.cx = 0;
    column.iSubItem = 0;
    SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    // Cleared so that a failed load leaves an empty header rather than the first column's text.
    header[0] = 0;
    LoadStringW(m_hResource, kHeaderState, header, MAX_PATH);
    column.cx = ClientWidth(m_hWnd) / 3;
    column.iSubItem = 1;
    SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
}

void CNtfyListView::AdjustColumns() {
    if (!m_hWnd) return;
    wchar_t text[MAX_PATH] = {};
    const int pad = StringWidth(m_hWnd, L"HH");
    LoadStringW(m_hResource, kHeaderState, text, MAX_PATH);
    int second = std::max({StringWidth(m_hWnd, m_szStateOn), StringWidth(m_hWnd, m_szStateOff),
                           StringWidth(m_hWnd, text)}) + pad;
    text[0] = 0;
    LoadStringW(m_hResource, kHeaderItem, text, MAX_PATH);
    int first = StringWidth(m_hWnd, text);
    const int count = static_cast<int>(SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Cleared for each row, so an item whose text cannot be read is measured as empty and not
        // with the row before.
        text[0] = 0;
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        SendMessageW(m_hWnd, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        RECT icon{};
        // The message takes the wanted part of the item in the rectangle's left field and
        // overwrites it with the answer.
        icon.left = LVIR_ICON;
        SendMessageW(m_hWnd, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&icon));
        first = std::max(first, StringWidth(m_hWnd, text) + static_cast<int>(icon.right - icon.left));
    }
    first += pad;
    const int width = ClientWidth(m_hWnd);
    int column0 = 0, column1 = 0;
    if (width >= first + second) {
        // Spare width is shared by halves. With a width of 300, first 120 and second 80, the spare
        // 100 gives columns of 170 and 130. At a width of 180 the other branch keeps the second at
        // 80 and cuts the first to 100, so the state text stays readable.
        column0 = first + (width - first - second) / 2;
        column1 = width - column0;
    } else {
        column0 = width - second;
        column1 = second;
    }
    SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, 0, column0);
    SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, 1, column1);
}

void CNtfyListView::ToggleItem(int index) {
    if (!m_hWnd) return;
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    // An index without an item fails here and nothing is changed. The mask names the image alone,
    // so writing the same record back leaves the item's text and selection as they were.
    if (!SendMessageW(m_hWnd, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return;
    item.iImage = item.iImage == 0 ? 1 : 0;
    SendMessageW(m_hWnd, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMW state{};
    state.iSubItem = 1;
    state.pszText = const_cast<wchar_t*>(StateText(item.iImage));
    SendMessageW(m_hWnd, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&state));
}

void CNtfyListView::OnClick(const NMHDR*) {
    if (!m_hWnd) return;
    const DWORD position = GetMessagePos();
    LVHITTESTINFO hit{};
    // The position is in screen coordinates, which are negative on a monitor left of or above the
    // primary one. The cast keeps the sign: 0xFFF6 is -10, not 65526.
    hit.pt.x = static_cast<short>(LOWORD(position));
    hit.pt.y = static_cast<short>(HIWORD(position));
    ScreenToClient(m_hWnd, &hit.pt);
    const int index = static_cast<int>(SendMessageW(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    constexpr UINT kOnItem = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
    // The index test is needed beside the flags, because the platform gives LVHT_ONITEMSTATEICON
    // the same bit as LVHT_ABOVE.
    if (index >= 0 && (hit.flags & kOnItem) && !(hit.flags & ~kOnItem)) ToggleItem(index);
}

void CNtfyListView::OnKeyDown(const NMLVKEYDOWN* key) {
    if (!m_hWnd || !key || key->wVKey != VK_SPACE) return;
    int index = -1;
    // Each search starts after the index just toggled, beginning with -1 for the first item.
    // Toggling leaves the selection alone, so each selected item is switched once and the walk
    // ends at -1.
    while ((index = static_cast<int>(SendMessageW(m_hWnd, LVM_GETNEXTITEM, index, LVNI_SELECTED))) >= 0)
        ToggleItem(index);
}

// ---------------------------------------------------------------- icon chooser

CIconListView::~CIconListView() {
    if (m_hImageList) ImageList_Destroy(m_hImageList);
}

void CIconListView::Subclass(HWND list) {
    m_hWnd = list;
    if (!list) return;
    // The user data is set before the procedure, because ControlProc finds the view through it.
    // The view must stay alive until the window's WM_DESTROY.
    SetWindowLongPtrW(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_pfnOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
}

void CIconListView::Init(HMODULE bitmapModule) {
    if (!m_hWnd) return;
    // LVS_ICON is zero, so clearing the type mask is what selects the icon view. Auto-arrange has
    // to go as well, or the list would override the positions ShowEnabled gives the items.
    ChangeStyle(m_hWnd, LVS_TYPEMASK | LVS_AUTOARRANGE, LVS_ICON | LVS_SINGLESEL);
    if (m_hImageList) ImageList_Destroy(m_hImageList);
    m_hImageList = ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, 5, 1);
    for (int i = 0; i < kIconCount && m_hImageList; ++i) {
        auto icon = static_cast<HICON>(
            LoadImageW(bitmapModule, MAKEINTRESOURCEW(kFirstIcon + i), IMAGE_ICON, kIconSize, kIconSize, 0));
        // A picture that does not load leaves no gap: without the second, the third becomes image
        // 1. The selection therefore counts images in the list, not resource ids.
        if (!icon) continue;
        ImageList_AddIcon(m_hImageList, icon);
        DestroyIcon(icon);
    }
    SendMessageW(m_hWnd, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_hImageList));
    if (m_bEnabled) ShowEnabled();
    else ShowDisabled();
}

void CIconListView::ShowEnabled() {
    if (!m_hWnd) return;
    SendMessageW(m_hWnd, LVM_SETBKCOLOR, 0, GetSysColor(COLOR_WINDOW));
    // Shown again after a switch: the pictures are not doubled.
    SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    const int images = m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0;
    for (int i = 0; i < images; ++i) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE | LVIF_STATE;
        item.iItem = i;
        item.iImage = i;
        item.stateMask = LVIS_SELECTED;
        item.state = i == m_nSelected ? LVIS_SELECTED : 0;
        SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (images > 0 && images < 4) {
        SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | LVS_NOSCROLL);
        RECT window{};
        GetWindowRect(m_hWnd, &window);
        const int width = window.right - window.left, height = window.bottom - window.top;
        // Equal gaps before, between and after the pictures: three of 32 in a width of 200 leave
        // (200 - 96) / 4 = 26, which puts them at 26, 84 and 142.
        const int gap = (width - images * kIconSize) / (images + 1);
        for (int i = 0; i < images; ++i)
            SendMessageW(m_hWnd, LVM_SETITEMPOSITION, i,
                         MAKELPARAM(gap + i * (gap + kIconSize), (height - kIconSize) / 2));
    }
    SendMessageW(m_hWnd, LVM_REDRAWITEMS, 0, images > 0 ? images - 1 : 0);
    UpdateWindow(m_hWnd);
    Refresh();
}

COLORREF CIconListView::DisabledBackground() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
    // The sums are made as int, so two bytes cannot overflow: 240 and 255 give 495 / 2 = 247.
    return RGB((GetRValue(face) + GetRValue(window)) / 2, (GetGValue(face) + GetGValue(window)) / 2,
               (GetBValue(face) + GetBValue(window)) / 2);
}

void CIconListView::ShowDisabled() {
    if (!m_hWnd) return;
    // The image list and m_nSelected are kept, and ShowEnabled rebuilds the items from them. The
    // caller sets m_bEnabled to match, since DrawSelection goes by that flag.
    SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(m_hWnd, LVM_SETBKCOLOR, 0, DisabledBackground());
    SendMessageW(m_hWnd, LVM_REDRAWITEMS, 0, 0);
    UpdateWindow(m_hWnd);
    Refresh();
}

void CIconListView::Refresh() {
    if (!m_hWnd) return;
    const int count = static_cast<int>(SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) SendMessageW(m_hWnd, LVM_UPDATE, i, 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CALLBACK CIconListView::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<CIconListView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!view || !view->m_pfnOldProc) return 0;
    const WNDPROC old = view->m_pfnOldProc;
    switch (message) {
        case WM_DESTROY:
            // The list's own procedure is put back first, so messages after this one no longer
            // reach the view.
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
            return CallWindowProcW(old, window, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            // BeginPaint has already emptied the update region, so the list's own procedure,
            // called next, finds nothing left to paint over the pictures and frames drawn here.
            view->DrawSelection(dc);
            const LRESULT result = CallWindowProcW(old, window, message, wParam, lParam);
            EndPaint(window, &paint);
            return result;
        }
        default: return CallWindowProcW(old, window, message, wParam, lParam);
    }
}

void CIconListView::DrawSelection(HDC dc) {
    if (!m_bEnabled || !m_hWnd || !m_hImageList) return;
    const int hw = kIconSize / 2 + 1, hh = kIconSize / 2 + 1;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const int images = ImageList_GetImageCount(m_hImageList);
    for (int i = 0; i < images; ++i) {
        RECT icon{};
        icon.left = LVIR_ICON;
        if (!SendMessageW(m_hWnd, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&icon))) continue;
        const int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
        // Half of 32 plus 1 is 17, so the square is 34 wide and leaves one pixel around the
        // picture, where the first frame goes.
        const RECT square{cx - hw, cy - hh, cx + hw, cy + hh};
        ImageList_Draw(m_hImageList, i, dc, square.left + 1, square.top + 1, ILD_NORMAL);
        if (i == m_nSelected) {
            // Starts on the row of the outermost frame's bottom line (grow 4 ends at bottom + 4,
            // its line is one row higher), so this fill has to come before the frames.
            RECT below{client.left, square.bottom + 4 - 1, client.right, client.bottom};
            if (below.top < below.bottom) FillRect(dc, &below, GetSysColorBrush(COLOR_WINDOW));
            const int inner = m_bFocus ? COLOR_HIGHLIGHT : COLOR_WINDOW;
            // Five rings in all: the inner three show the highlight colour only with the focus,
            // the outer two whenever the picture is selected.
            for (int grow = 0; grow < 3; ++grow) FrameWith(dc, square, grow, inner);
            for (int grow = 3; grow < 5; ++grow) FrameWith(dc, square, grow, COLOR_HIGHLIGHT);
        } else {
            // Painting the same five rings in the window colour wipes the frame of a picture that
            // was selected before.
            for (int grow = 0; grow < 5; ++grow) FrameWith(dc, square, grow, COLOR_WINDOW);
        }
    }
}
