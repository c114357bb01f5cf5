/*
 * Holds what the status window's bands share, and the message and support bands. Initialize stores
 * the dialog and measures the band from marker controls; Move then shifts each listed control by
 * the distance from the last position, so the measuring has to come first. Enable and ShowWindow
 * store a flag in the base class, and the derived views apply it to their controls. The message
 * view also combines these flags with its dialog type and trouble state whenever one of them
 * changes.
 */
#include "StatusViews.h"

#include "statuscore/BaseInfo.h"
#include "statusui/Pictures.h"

namespace {

RECT ScreenRect(HWND window) {
    // Stays all zero when the window does not exist, so a missing control measures as position 0.
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

}  // namespace

BOOL CStatusViewBase::Initialize(HWND dialog, HMODULE module, const void*) {
    m_hDialog = dialog;
    m_hModule = module;
    return TRUE;
}

BOOL CStatusViewBase::Enable(BOOL flag) {
    // Only the flag changes here; a derived view calls this first and then sets its controls.
    const BOOL previous = m_bEnabled;
    m_bEnabled = flag;
    return previous;
}

BOOL CStatusViewBase::ShowWindow(BOOL flag) {
    const BOOL previous = m_bVisible;
    m_bVisible = flag;
    return previous;
}

void CStatusViewBase::GetSize(int* width, int* height) const {
    if (width) *width = m_rcSize.right - m_rcSize.left;
    if (height) *height = m_rcSize.bottom - m_rcSize.top;
}

void CStatusViewBase::Move(int x, int y) {
    // Only the difference counts: a band at y 22 sent to y 122 moves each of its controls down by
    // 100, whatever their places within the band.
    const int dx = x - m_pos.x, dy = y - m_pos.y;
    for (int id : BandItems()) MoveControl(Item(id), dx, dy);
    m_pos = {x, y};
}

void CStatusViewBase::MoveControl(HWND item, int dx, int dy) {
    // A control that the dialog lacks is passed over, so one list of ids can serve a dialog
    // without some of them.
    if (!item) return;
    const RECT at = ScreenRect(item), dialog = ScreenRect(m_hDialog);
    const int frame = GetSystemMetrics(SM_CYDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    // Turns a screen position into one within the client area by taking off the dialog's corner,
    // its frame and its caption. A control at screen y 300 moved by 50, in a dialog at 100 with a
    // frame of 3 and a caption of 19, goes to 300 + 50 - 100 - 3 - 19 = 228. The zero size is
    // ignored because of SWP_NOSIZE.
    SetWindowPos(item, nullptr, at.left + dx - dialog.left - frame, at.top + dy - dialog.top - frame - caption, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Positions are counted from the window's outer corner, not from the client area. This does no
// harm to Move, which uses differences only, as long as its callers count the same way.
void CStatusViewBase::MeasureBand(int upperMarker, int lowerMarker) {
    const RECT window = ScreenRect(m_hDialog);
    const int frame = GetSystemMetrics(SM_CYDLGFRAME);
    m_rcSize.left = frame;
    m_rcSize.right = (window.right - window.left) - frame;
    m_pos.x = frame;
    if (!upperMarker) {
        // With a frame of 3 and a caption of 19 the band starts at 22; a lower marker 222 below
        // the window's top then gives a height of 200.
        m_rcSize.top = m_pos.y = frame + GetSystemMetrics(SM_CYCAPTION);
        m_rcSize.bottom = ScreenRect(Item(lowerMarker)).top - window.top;
    } else {
        const int upper = ScreenRect(Item(upperMarker)).top;
        // Here the extent starts at 0, so bottom is the height itself: markers at screen y 500 and
        // 560 give 60. Without a lower marker, a window ending at 700 with a frame of 3 gives 197.
        m_rcSize.top = 0;
        m_pos.y = upper - window.top;
        m_rcSize.bottom = lowerMarker ? ScreenRect(Item(lowerMarker)).top - upper : window.bottom - upper - frame;
    }
    // Hidden only after it was measured. A hidden control keeps its rectangle, so the next band
    // can still use it as its upper marker, as the support view does with the message view's.
    if (lowerMarker) ::ShowWindow(Item(lowerMarker), SW_HIDE);
}

int CStatusViewBase::HeightTo(int upperMarker, int item) const {
    return ScreenRect(Item(item)).top - ScreenRect(Item(upperMarker)).top;
}

void CStatusViewBase::SetItemEnabled(int id, BOOL flag) const { EnableWindow(Item(id), flag ? TRUE : FALSE); }

void CStatusViewBase::SetItemShown(int id, BOOL flag) const { ::ShowWindow(Item(id), flag ? SW_SHOW : SW_HIDE); }

CRefString CStatusViewBase::String(UINT id) const {
    CRefString text;
    text.LoadString(id, m_hModule);
    return text;
}

// The message view.

CMessageView::~CMessageView() {
    // WM_SETFONT only lends the font to the control, so the view has to delete it.
    if (m_hMessageFont) DeleteObject(m_hMessageFont);
}

BOOL CMessageView::Initialize(HWND dialog, HMODULE module, const void* extra) {
    CStatusViewBase::Initialize(dialog, module, extra);
    // Copied because SetViewStatus needs the name later; without the extra data it stays empty.
    if (extra) m_printerName = static_cast<const LayoutExtra*>(extra)->printer.printerName;
    m_banner.Attach(Item(kItemMessageBanner));
    m_banner.m_nDrawWidth = kBannerWidth;
    m_banner.m_nDrawHeight = kBannerHeight;
    m_banner.SetBitmap(kBitmapBanner);
    m_picture.Attach(Item(kItemStatusPicture));
    m_picture.m_nDrawWidth = kStatusPictureWidth;
    m_picture.m_nDrawHeight = kStatusPictureHeight;
    // A shared icon belongs to the system and must not be destroyed, so no handle is kept.
    if (HANDLE icon = LoadImageW(PictureModule(nullptr), MAKEINTRESOURCEW(kIconTrouble), IMAGE_ICON, 0, 0,
                                 LR_DEFAULTSIZE | LR_SHARED))
        SendMessageW(Item(kItemTroubleIcon), kStaticSetIcon, reinterpret_cast<WPARAM>(icon), 0);

    // The sub-message's place: under the document name, or up to the top
    // of the picture where the detail type shows no document name.
    GetWindowRect(Item(kItemSubMessage), &m_rcSubNormal);
    // The rectangle is converted as two points into client coordinates, which MoveWindow in
    // SetDialogType expects.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&m_rcSubNormal), 2);
    m_rcSubDetail = m_rcSubNormal;
    RECT picture;
    GetWindowRect(Item(kItemStatusPicture), &picture);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&picture), 2);
    // Only the top edge changes; the bottom stays, so the control's height changes with it.
    m_rcSubDetail.top = picture.top;

    HWND message = Item(kItemMessage);
    HDC dc = GetDC(message);
    // 12 points in pixels: at 96 dots per inch 12 * 96 / 72 = 16. The minus sign asks for the
    // height of the characters without the internal leading. 96 also stands in when there is no
    // device context.
    const int height = -MulDiv(12, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
    if (dc) ReleaseDC(message, dc);
    LOGFONTW face{};
    HFONT own = reinterpret_cast<HFONT>(SendMessageW(message, WM_GETFONT, 0, 0));
    // Keeps the control's own typeface and style and changes only the size; a width of 0 lets the
    // system choose the matching one.
    if (own && GetObjectW(own, sizeof face, &face)) {
        face.lfHeight = height;
        face.lfWidth = 0;
        m_hMessageFont = CreateFontIndirectW(&face);
    } else {
        m_hMessageFont = CreateFontW(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_ROMAN, L"");
    }
    // If no font could be made, the control keeps the one it has.
    if (m_hMessageFont) SendMessageW(message, WM_SETFONT, reinterpret_cast<WPARAM>(m_hMessageFont), TRUE);
    MeasureBand(0, kMarkerMessageEnd);
    return TRUE;
}

void CMessageView::Terminate() { m_picture.StopAnimation(); }

void CMessageView::ApplyFlags(bool enable, BOOL flag) {
    // Enabling and showing go through the same conditions: the trouble controls need a trouble
    // state and the document name needs the popup type.
    const auto apply = [&](int id, BOOL on) { enable ? SetItemEnabled(id, on) : SetItemShown(id, on); };
    for (int id : {kItemMessageBanner, kItemSubMessage, kItemStatusPicture, kItemMessage}) apply(id, flag);
    apply(kItemTroubleIcon, flag && m_bTrouble);
    apply(kItemTroubleButton, flag && m_bTrouble);
    apply(kItemDocumentName, flag && m_type == kDialogPopup);
}

BOOL CMessageView::Enable(BOOL flag) {
    const BOOL previous = CStatusViewBase::Enable(flag);
    ApplyFlags(true, flag);
    return previous;
}

BOOL CMessageView::ShowWindow(BOOL flag) {
    const BOOL previous = CStatusViewBase::ShowWindow(flag);
    ApplyFlags(false, flag);
    return previous;
}

BOOL CMessageView::SetDialogType(int type) {
    if (type > 5) return FALSE;
    // The same type again leaves the document name and the layout untouched.
    if (type == m_type) return TRUE;
    m_type = type;
    CWndItem document(Item(kItemDocumentName));
    SetEllipsisText(document, L"");
    // Uses the stored flags, just as ApplyFlags uses the stored type, so the type and the flags
    // may be set in either order.
    SetItemEnabled(kItemDocumentName, m_bEnabled && type == kDialogPopup);
    SetItemShown(kItemDocumentName, m_bVisible && type == kDialogPopup);
    const RECT& place = type == kDialogDetail ? m_rcSubDetail : m_rcSubNormal;
    MoveWindow(Item(kItemSubMessage), place.left, place.top, place.right - place.left, place.bottom - place.top,
               TRUE);
    return TRUE;
}

BOOL CMessageView::ShowItem(int controlId, int flags) {
    switch (controlId) {
        case kItemStatusPicture:
        case kItemSubMessage:
        case kItemTroubleButton:
        case kItemTroubleIcon:
        case kItemDocumentName:
        case kItemMessageBanner:
        case kItemMessage:
            SetItemEnabled(controlId, (flags & 1) && m_bEnabled);
            SetItemShown(controlId, (flags & 2) && m_bVisible);
            return TRUE;
        default: return FALSE;
    }
}

std::vector<int> CMessageView::BandItems() const {
    return {kItemSubMessage, kItemMessageBanner, kItemMessage, kItemStatusPicture, kItemTroubleIcon,
            kItemTroubleButton};
}

void CMessageView::Move(int x, int y) {
    const int dx = x - m_pos.x, dy = y - m_pos.y;
    // Both distances are taken before this call, which overwrites m_pos. The two stored places
    // have to move along, or the next change of type would put the sub-message back at its old
    // position.
    CStatusViewBase::Move(x, y);
    OffsetRect(&m_rcSubNormal, dx, dy);
    OffsetRect(&m_rcSubDetail, dx, dy);
}

int CMessageView::SetViewStatus(const CPrinterStatus* status, const CProgressInfo* progress) {
    if (!status) return 1;
    CRefString sub;
    status->GetSubMessage(sub, m_printerName);
    // The flag makes the first status write the text even if it is empty and so equals the initial
    // m_lastSubMessage.
    if (!m_subMessageShown || wcscmp(sub, m_lastSubMessage) != 0) {
        SetWindowTextW(Item(kItemSubMessage), sub);
        m_lastSubMessage = sub;
        m_subMessageShown = true;
    }

    const CPrinterStatus::Picture picture = status->GetPicture();
    const UINT animation = picture.animationId ? picture.animationId : kDefaultAnimation;
    m_picture.m_nDrawWidth = kStatusPictureWidth;
    m_picture.m_nDrawHeight = kStatusPictureHeight;
    // Set in place: the blinking icon's timer keeps running.
    if (picture.pictureId != m_picture.m_nBitmapId) {
        m_picture.m_nBitmapId = picture.pictureId;
        if (m_picture.m_hWnd) InvalidateRect(m_picture.m_hWnd, nullptr, TRUE);
    }
    // The blinking starts over when the icon changes, or when an animated picture gets another
    // animation. Repeating the same status leaves it running undisturbed.
    const BOOL restart = picture.blinkIconId != m_lastBlinkIcon || (picture.animate == 1 && animation != m_lastAnimation);
    m_picture.SetBlinkIcon(picture.blinkIconId, restart);
    m_lastBlinkIcon = picture.blinkIconId;
    m_lastAnimation = animation;

    SetWindowTextW(Item(kItemMessage), String(static_cast<UINT>(status->GetMessageId())));

    // Stored so that a later Enable or ShowWindow applies the latest answer.
    m_bTrouble = status->OffersTroubleShooting();
    const BOOL trouble = m_bVisible && m_bTrouble;
    for (int id : {kItemTroubleButton, kItemTroubleIcon}) {
        SetItemEnabled(id, trouble);
        SetItemShown(id, trouble);
    }

    ProgressData record{};
    // Without a record the document name is cleared instead of keeping that of an earlier job.
    if (!progress || !progress->GetProgressData(&record, 0)) record = ProgressData{};
    // Ends the name after at most 63 characters, since the field is handed on as a plain pointer
    // and may arrive full.
    record.szDocument[63] = 0;
    SetEllipsisText(CWndItem(Item(kItemDocumentName)), record.szDocument);
    return 1;
}

// The support view.

BOOL CSupportView::Initialize(HWND dialog, HMODULE module, const void* extra) {
    CStatusViewBase::Initialize(dialog, module, extra);
    MeasureBand(kMarkerMessageEnd, kMarkerSupportEnd);
    return TRUE;
}

BOOL CSupportView::Enable(BOOL flag) {
    const BOOL previous = CStatusViewBase::Enable(flag);
    // The two conditions differ on purpose of effect: the handler decides whether the button
    // works, the target whether it shows. A target without a handler gives a visible, greyed
    // button. Both are read only during these calls, so they have to be set beforehand.
    SetItemEnabled(kItemSupport, flag && m_bHtmlHandler);
    return previous;
}

BOOL CSupportView::ShowWindow(BOOL flag) {
    const BOOL previous = CStatusViewBase::ShowWindow(flag);
    SetItemShown(kItemSupport, flag && m_bSupportTarget);
    return previous;
}
