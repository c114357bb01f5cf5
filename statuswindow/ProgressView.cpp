/*
 * Fills the progress band from the job's progress record and keeps its controls in step with it.
 * Initialize comes first: it stores the dialog through which each later call looks up its
 * controls, and it measures the band. After that each SetViewStatus copies one record and writes
 * its texts, bar and pause caption. Enable and ShowWindow store the band's flags in the base
 * class, and ShowItem and SetViewStatus consult those flags before they change a single control.
 */
#include "StatusViews.h"

#include <cwchar>
#include <string>

#include "consumables/InkOrder.h"
#include "consumables/OrderingConfig.h"

namespace {

// The ordering button's look, shared by the progress and button views.
constexpr int kOrderWeight = 700;
constexpr DWORD kJobPaused = 0x10;
constexpr int kPausedOverlaySize = 32;

// A text of the record, which need not end within its field.
template <size_t N>
CRefString RecordText(const wchar_t (&field)[N]) {
    CRefString text;
    // wcsnlen gives N for a field that is full to its last character, so the copy takes at most N
    // characters and reads nothing behind the array.
    text.AssignCopy(static_cast<int>(wcsnlen(field, N)), field);
    return text;
}

}  // namespace

CRefString JobCountText(const wchar_t* templateText, std::initializer_list<int> numbers) {
    // The strings own the characters that texts points to, so they have to live until
    // FillPlaceholders returns. A fixed array never moves its elements, which keeps the earlier
    // pointers valid while later entries are filled.
    std::wstring digits[4];
    const wchar_t* texts[4] = {};
    int count = 0;
    for (int number : numbers) {
        // Numbers after the fourth are dropped. The callers here pass two for the pages and one
        // for the time.
        if (count == 4) break;
        digits[count] = std::to_wstring(number);
        texts[count] = digits[count].c_str();
        ++count;
    }
    return FillPlaceholders(templateText, texts, count, L'd');
}

void SetUpOrderButton(CFlatButton& button, HWND item, HMODULE module) {
    button.m_hWnd = item;
    // The brush is made once. A second set-up of the same button keeps the one it has instead of
    // leaking it.
    if (!button.m_hBackBrush) button.m_hBackBrush = CreateSolidBrush(kOrderColour);
    button.m_strCaption.LoadString(kStringOrderCaption, module);
    button.m_nWeight = kOrderWeight;
    button.ApplyFont();
    button.Attach(item);
}

BOOL CProgressView::Initialize(HWND dialog, HMODULE module, const void* extra) {
    // Has to come before the first Item or String call, since those use the dialog and the module
    // stored here.
    CStatusViewBase::Initialize(dialog, module, extra);
    m_banner.Attach(Item(kItemProgressBanner));
    m_banner.m_nDrawWidth = kBannerWidth;
    m_banner.m_nDrawHeight = kBannerHeight;
    m_banner.SetBitmap(kBitmapBanner);
    SetUpOrderButton(m_order, Item(kItemJobOrderButton), module);

    m_bar.m_crFill = GetSysColor(COLOR_ACTIVECAPTION);
    m_bar.m_crBack = RGB(255, 255, 255);
    // An empty bar, 0 of 100, stands until the first record arrives.
    m_bar.m_nMin = 0;
    m_bar.m_nMax = 100;
    m_bar.m_nValue = 0;
    m_bar.Attach(Item(kItemJobBar));
    // Attach has set the window by now, and the rectangle is filled in before Recalc runs.
    GetClientRect(m_bar.m_hWnd, &m_bar.m_rcClient);
    m_bar.Recalc(TRUE);

    SetEllipsisText(CWndItem(Item(kItemJobDocument)), L"");
    for (int id : {kItemJobPages, kItemJobDetails, kItemJobTime}) SetWindowTextW(Item(id), L"");

    m_job.Attach(Item(kItemJobPicture));
    m_job.m_nDrawWidth = kStatusPictureWidth;
    m_job.m_nDrawHeight = kStatusPictureHeight;
    // Two neighbouring bitmap ids and then the still picture, three frames in all.
    const UINT frames[] = {kBitmapJobFrame, kBitmapJobFrame + 1, kBitmapJobStill};
    m_job.SetFrames(3, frames);
    // Without a lower marker the band reaches down to the window's bottom frame.
    MeasureBand(kMarkerProgressTop, 0);
    return TRUE;
}

void CProgressView::Terminate() { m_job.StopAnimation(); }

// Enable, ShowWindow and the inherited Move all walk this list, so a control left out would
// neither follow the band nor take its flags.
std::vector<int> CProgressView::BandItems() const {
    return {kItemProgressBanner, kItemJobDocument, kItemJobPages, kItemJobTime,       kItemJobPicture,    kItemJobBar,
            kItemJobDetails,     kItemStopButton,  kItemPauseButton, kItemJobOrderButton, kItemJobQueueButton};
}

BOOL CProgressView::Enable(BOOL flag) {
    const BOOL previous = CStatusViewBase::Enable(flag);
    for (int id : BandItems()) SetItemEnabled(id, flag);
    return previous;
}

BOOL CProgressView::ShowWindow(BOOL flag) {
    const BOOL previous = CStatusViewBase::ShowWindow(flag);
    // The ordering button needs m_bOrderAvailable as well. The flag is read only here, so a change
    // to it shows at the next ShowWindow call.
    for (int id : BandItems()) SetItemShown(id, id == kItemJobOrderButton ? flag && m_bOrderAvailable : flag);
    return previous;
}

BOOL CProgressView::ShowItem(int controlId, int flags) {
    switch (controlId) {
        case kItemJobDocument:
        case kItemJobPages:
        case kItemJobTime:
        case kItemJobPicture:
        case kItemJobBar:
        case kItemJobDetails:
        case kItemStopButton:
        case kItemPauseButton:
            // The item's bits are combined with the band's flags: 3 in an enabled, visible band
            // gives a working control, 2 a visible but greyed one, and 0 hides and disables it. In
            // a hidden band no value makes the control appear.
            SetItemEnabled(controlId, (flags & 1) && m_bEnabled);
            SetItemShown(controlId, (flags & 2) && m_bVisible);
            return TRUE;
        default: return FALSE;
    }
}

void CProgressView::OnDrawItem(int controlId, const DRAWITEMSTRUCT* item) {
    if (controlId == kItemJobOrderButton) m_order.DrawItem(item);
}

int CProgressView::SetViewStatus(const CPrinterStatus*, const CProgressInfo* progress) {
    ProgressData record{};
    // Without a record the controls keep what they last showed, and the result is still 1.
    if (!progress || !progress->GetProgressData(&record, 0)) return 1;

    SetEllipsisText(CWndItem(Item(kItemJobDocument)), RecordText(record.szDocument));
    SetWindowTextW(Item(kItemJobPages), JobCountText(String(kStringPages), {static_cast<int>(record.sheets[0]),
                                                                            static_cast<int>(record.sheets[1])}));

    // The details are rebuilt only when the job properties differ from the last ones. m_detailSeen
    // lets the first record through even if its properties are all zero and so equal the initial
    // m_lastDetail.
    if (!m_detailSeen || memcmp(m_lastDetail, record.jobProperties, sizeof m_lastDetail) != 0) {
        const CRefString details = String(kStringMediaType) + L" : " + RecordText(record.szMediaType) + L"\r\n" +
                                   String(kStringPaperSize) + L" : " + RecordText(record.szPaperSize) + L"\r\n";
        CRefString shown;
        GetWndText(CWndItem(Item(kItemJobDetails)), shown);
        // Different properties can still give the same wording, and then the control is left
        // alone.
        if (wcscmp(shown, details) != 0) {
            SetWindowTextW(Item(kItemJobDetails), details);
            HideCaret(Item(kItemJobDetails));
        }
        memcpy(m_lastDetail, record.jobProperties, sizeof m_lastDetail);
        m_detailSeen = true;
    }

    CRefString remaining;
    if (record.info104Present) {
        // Whole minutes, rounded down: 125 seconds give 2 minutes, while 59 give no minute and are
        // shown as seconds. A record without the value leaves the text empty, which clears an
        // earlier time.
        const int seconds = static_cast<int>(record.info104Value), minutes = seconds / 60;
        remaining = minutes >= 1 ? JobCountText(String(kStringMinutesLeft), {minutes})
                                 : JobCountText(String(kStringSecondsLeft), {seconds});
    }
    SetWindowTextW(Item(kItemJobTime), remaining);

    const int done = static_cast<int>(record.progress[0]), total = static_cast<int>(record.progress[1]);
    // A total below 1 is no usable range, so the bar goes back to empty. With 3 done of 8 the bar
    // runs from 0 to 8 and stands at 3. A negative count with a valid total keeps the previous
    // range and value.
    if (total < 1) {
        m_bar.m_nMin = 0;
        m_bar.m_nMax = 100;
        m_bar.m_nValue = 0;
    } else if (done >= 0) {
        m_bar.m_nMin = 0;
        m_bar.m_nMax = total;
        m_bar.m_nValue = done;
    }
    m_bar.Recalc(TRUE);

    const bool paused = (record.dwJobStatus & kJobPaused) != 0;
    const CRefString caption = String(paused ? kStringResume : kStringPause);
    CRefString shown;
    GetWndText(CWndItem(Item(kItemPauseButton)), shown);
    // The button's caption serves as the memory of the last state: the overlay and the focus
    // change only when the caption does, not on each record.
    if (wcscmp(shown, caption) != 0) {
        SetWindowTextW(Item(kItemPauseButton), caption);
        if (paused) {
            const CAnimIcon::Overlay overlay{kIconPaused, 32, 0, kPausedOverlaySize, kPausedOverlaySize, TRUE};
            m_job.SetOverlay(&overlay);
        } else {
            m_job.SetOverlay(nullptr);
        }
        HWND pause = Item(kItemPauseButton);
        // A pause button that was disabled comes back once the caption has changed, but only while
        // the stop button and the band are enabled. It also takes the focus then.
        if (!IsWindowEnabled(pause) && IsWindowEnabled(Item(kItemStopButton)) && m_bEnabled) {
            EnableWindow(pause, TRUE);
            ::SetFocus(pause);
        }
    }
    return 1;
}
