// The layout page's controls: what the source, the paper and the settings
// allow of scaling, several pages per sheet, posters and two-sided
// printing, the output paper list, and the handlers of those controls.
#include <windows.h>

#include <commctrl.h>

#include <cwchar>

#include "LayoutDialogs.h"
#include "LayoutPage.h"
#include "base/StringHelpers.h"
#include "modeldata/CfgDatFlags.h"
#include "preview/PreviewDrawing.h"
#include "settings/Data.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(dmflags::layout::kOutputPaper == 0x1 && dmflags::layout::kFit == 0x2 && dmflags::layout::kScaled == 0xA &&
              dmflags::job::kLayoutOption == 0x4000 && cfgflags::source_a::kNoWatermark == 0x10000 &&
              cfgflags::model_capabilities::kTwoSidedMessage == 0x40000 &&
              cfgflags::model_capabilities::kLayoutOptionOffered == 0xC00000);

namespace source_a = cfgflags::source_a;

// The multi-page controls that are shown by kind: pages per sheet, poster.
constexpr int kPagesPerSheetControls[] = {kTwoPerSheet, kFourPerSheet, kPageFrames, kPageOrderButton};
// The options button is shown and hidden with the three size radios, but EnablePosterRadios skips
// it, so a change to this list touches both uses.
constexpr int kPosterControls[] = {kPoster2x2, kPoster3x3, kPoster4x4, kPosterOptionsButton};
constexpr int kNameChars = MAX_PATH;
// Without the terminator: buffers for a user paper's name are one character longer, and
// GetUserPaperName is given that full size.
constexpr int kUserPaperNameChars = 32;

template <size_t N>
void ShowAll(HWND page, const int (&ids)[N], bool show) {
    for (int id : ids) ShowControl(page, id, show ? TRUE : FALSE);
}

// The radio of several pages per sheet or of the poster, and the controls
// of that kind shown, those of the other hidden.
void ShowMultiPageKind(HWND page, bool poster) {
    // The word of several pages runs through this page as one number: 1 is a single page, 2 is two
    // pages per sheet, 3 is four, and -1 to -3 are the posters 2x2 to 4x4. Only the controls
    // change here; the callers set the word.
    CheckRadioButton(page, kPagesPerSheet, kPoster, poster ? kPoster : kPagesPerSheet);
    ShowAll(page, kPagesPerSheetControls, !poster);
    ShowAll(page, kPosterControls, poster);
}

// A source that cannot be looked up gives 0, so SourceHas then answers false for whatever bits it
// is asked about.
DWORD SourceFlags(CData* data) {
    int flags = 0;
    return data->GetSourceFlagsA(data->GetSourceTableIndex(), &flags) ? static_cast<DWORD>(flags) : 0;
}
bool SourceHas(CData* data, DWORD bits) { return (SourceFlags(data) & bits) != 0; }
// Two roads lead to true: borderless is available, or the source carries kBorderlessLayoutFree
// while borderless is blocked. Callers then leave only the poster to choose, not several pages per
// sheet.
bool BorderlessInForce(CData* data) {
    return data->IsBorderlessAvailable() == 1 ||
           (SourceHas(data, source_a::kBorderlessLayoutFree) && data->IsBorderlessBlocked() == 1);
}

void ShowScale(HWND page, CData* data) {
    SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(data->GetScalePercent()), TRUE);
}
// While fitting, the percentage is a result of the other settings, so handlers call this after
// changing the sheet's layout. In scaling by percent the user's own number stays untouched.
void ShowScaleWhenFitting(HWND page, CData* data) {
    if (data->GetLayoutFlags() & dmflags::layout::kFit) ShowScale(page, data);
}

void Redraw(HWND page, PageContext* context) { DrawSettingsPreview(page, context, kLayoutIllustration); }

// The buffer must hold kNameChars characters. It is emptied first, so a name that cannot be loaded
// leaves an empty string rather than old contents.
bool PaperName(HWND page, PageContext* context, int paper, wchar_t* name) {
    name[0] = 0;
    int id = 0;
    context->settings->GetPaperRecordId(paper, &id);
    return LoadStringW(ResourceModuleOf(context), static_cast<UINT>(id), name, kNameChars) > 0;
}

// Empty or unreadable text counts as 0, and the callers then put that through their range checks
// like a typed number.
int TextNumber(HWND page, int id) {
    BOOL translated = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(page, id, &translated, TRUE));
    return translated ? value : 0;
}

}  // namespace

// Brings the controls into line with the word already in the record. A poster word (below zero)
// enables both kind radios but leaves the check marks and the shown kind as they are;
// RefreshLayoutControls sets those.
void RefreshMultiPageControls(HWND page, PageContext* context) {
    CData* data = context->settings;
    const int m = data->GetMultiPageWord();
    Enable(page, kPageOrderButton, m == 2 || m == 3);
    Enable(page, kPageFrames, m == 2 || m == 3);
    Enable(page, kPagesPerSheet, m != 1);
    Enable(page, kPoster, m != 1);
    if (m == 1) {
        for (int id : {kMultiPageCheck, kPagesPerSheet, kPoster}) Check(page, id, false);
        ShowAll(page, kPagesPerSheetControls, false);
        ShowAll(page, kPosterControls, false);
    } else if (m == 2 || m == 3) {
        Check(page, kMultiPageCheck, true);
        CheckRadioButton(page, kTwoPerSheet, kFourPerSheet, m == 2 ? kTwoPerSheet : kFourPerSheet);
        CheckRadioButton(page, kPagesPerSheet, kPoster, kPagesPerSheet);
    }
    Check(page, kPageFrames, data->IsOptionFlag64On() != 0);
    HWND option = GetDlgItem(page, kOptionCheck);
    const dmflags::JobOptionWord word = data->GetJobOptions();
    // The option bit is cleared in the record as well, both when the model does not offer it and
    // when the page has no such check box, so a bit the user cannot see does not stay set.
    if (!data->TestModelCapabilities(cfgflags::model_capabilities::kLayoutOptionOffered)) {
        data->SetJobOptions(word & ~dmflags::job::kLayoutOption);
        if (option) ShowControl(page, kOptionCheck, FALSE);
    } else if (option) {
        ShowControl(page, kOptionCheck, TRUE);
        Check(page, kOptionCheck, (word & dmflags::job::kLayoutOption) != 0);
    } else {
        data->SetJobOptions(word & ~dmflags::job::kLayoutOption);
    }
    // Has to follow the enabling by the word above, which would otherwise give the poster back on
    // a paper whose limit is 1.
    if (data->GetPosterLimitForPaper() == 1) Enable(page, kPoster, false);
}

void RefreshDuplexControls(HWND page, PageContext* context) {
    CData* data = context->settings;
    const bool unit = context->shared->duplexUnit != 0;
    // Changes the record along with the controls: a greyed check box over a record still set to
    // duplex would print two-sided.
    auto off = [&] {
        data->SetDuplex(DMDUP_SIMPLEX);
        Check(page, kTwoSidedCheck, false);
        Check(page, kBookletCheck, false);
        for (int id : {kTwoSidedCheck, kBindingMarginButton, kBookletCheck}) Enable(page, id, false);
    };
    // Without a duplex unit the function still goes on, because the paper test below may yet
    // withdraw the several pages check box that is enabled here.
    if (!unit) {
        off();
        Enable(page, kMultiPageCheck, true);
    }
    // A paper that cannot be turned ends the refresh here, so the several pages check box keeps
    // its state unless there is no unit and the medium allows borderless printing.
    if (GetCurrentPaperFlags(context) & cfgflags::paper::kNoDuplexKind1) {
        off();
        if (!unit && data->IsBorderlessAllowedForMedia()) Enable(page, kMultiPageCheck, false);
        return;
    }
    if (data->IsDuplexOn()) {
        Check(page, kTwoSidedCheck, true);
        Enable(page, kBindingMarginButton, true);
        // Posters and two-sided printing exclude each other; DuplexCheckChanged and
        // MultiPageCheckChanged keep the same rule.
        Enable(page, kPoster, false);
        // Duplex is known to be on here, so a zero answer means the booklet. A booklet rules out
        // several pages per sheet, hence the opposite state two lines down.
        const bool booklet = data->IsDuplexWithoutBooklet() == 0;
        Check(page, kBookletCheck, booklet);
        Enable(page, kMultiPageCheck, !booklet);
    } else {
        Check(page, kTwoSidedCheck, false);
        Check(page, kBookletCheck, false);
        Enable(page, kBindingMarginButton, false);
        Enable(page, kBookletCheck, false);
        Enable(page, kMultiPageCheck, true);
    }
}

// Settles the page in a fixed order: watermark, several pages, scaling, two-sided. It also
// corrects the record where the source or paper forbids a setting, so handlers call it after
// storing their own change. The sections for scaling and two-sided printing can return early, and
// what follows them is then left alone.
void RefreshLayoutControls(HWND page, PageContext* context) {
    CData* data = context->settings;
    const DWORD flags = SourceFlags(data);
    const int m = data->GetMultiPageWord();

    // Watermark.
    if (flags & source_a::kNoWatermark) {
        data->SetWatermarkStyle(0);
        for (int id : {kWatermarkList, kAddDeleteWatermarks, kWatermarkSettings, kWatermarkLabel}) Enable(page, id, false);
    } else {
        int marks = 0;
        data->GetMarkCount(&marks);
        // Without marks there is nothing to pick from. The settings button is not in this list:
        // this function disables it for a source without watermarks but does not enable it again.
        for (int id : {kWatermarkList, kAddDeleteWatermarks, kWatermarkLabel}) Enable(page, id, marks > 0);
    }

    // Several pages per sheet and posters.
    if (data->IsBorderlessAllowedForMedia() == 1) {
        for (int id : {kMultiPageCheck, kPagesPerSheet, kPoster, kPageFrames}) Check(page, id, false);
        Enable(page, kPagesPerSheet, false);
        Enable(page, kPoster, false);
        for (int id : {kPageOrderButton, kTwoPerSheet, kFourPerSheet, kPageFrames}) ShowControl(page, id, FALSE);
        Enable(page, kMultiPageCheck, false);
        ShowAll(page, kPosterControls, false);
    } else {
        for (int id : {kMultiPageCheck, kTwoPerSheet, kFourPerSheet}) Enable(page, id, true);
        // Overrules the enabling just above: while a booklet is set, several pages per sheet
        // cannot be switched on.
        Enable(page, kMultiPageCheck, data->IsBookletDuplex() == 0);
        if (m == 1) {
            for (int id : {kMultiPageCheck, kPagesPerSheet, kPoster}) Check(page, id, false);
            Enable(page, kPagesPerSheet, false);
            Enable(page, kPoster, false);
            ShowAll(page, kPagesPerSheetControls, false);
            ShowAll(page, kPosterControls, false);
        } else if (m == 2 || m == 3) {
            CheckRadioButton(page, kTwoPerSheet, kFourPerSheet, m == 2 ? kTwoPerSheet : kFourPerSheet);
            Check(page, kMultiPageCheck, true);
            ShowMultiPageKind(page, false);
        } else if (m >= -3 && m <= -1) {
            // The poster radios must have consecutive ids. For m = -1 the sum gives kPoster2x2,
            // for -2 the next id, and for -3 kPoster2x2 + 2, which is kPoster4x4.
            CheckRadioButton(page, kPoster2x2, kPoster4x4, kPoster2x2 - m - 1);
            Check(page, kMultiPageCheck, true);
            ShowMultiPageKind(page, true);
            if (BorderlessInForce(data)) Enable(page, kPagesPerSheet, false);
        }
    }

    // Scaling and two-sided printing.
    if (flags & source_a::kFixedOutputPaper) {
        // Mode -2 is the one ScalingOff uses. A source with a fixed output paper thus loses
        // scaling and two-sided printing in the record too, not only on the page.
        data->SetLayoutMode(-2);
        for (int id : {kFitToPaper, kScaleByPercent, kScaleEdit, kScaleSpin, kPercentLabel, kOutputPaperLabel,
                       kOutputPaperList, kScaleLabel, kScalingCheck})
            Enable(page, id, false);
        Check(page, kScalingCheck, false);
        Check(page, kFitToPaper, false);
        data->SetDuplex(DMDUP_SIMPLEX);
        Check(page, kTwoSidedCheck, false);
        Check(page, kBookletCheck, false);
        for (int id : {kBookletCheck, kBindingMarginButton, kTwoSidedCheck}) Enable(page, id, false);
        // Duplex, which bars posters, has just been set to simplex, so the poster may be chosen
        // again as long as several pages are switched on.
        if (m != 1) Enable(page, kPoster, true);
        return;
    }
    // Must come before RefreshScalingControls, which disables the two radios again when scaling is
    // off. The scaling check box itself stays enabled, or scaling could not be switched on.
    for (int id : {kFitToPaper, kScaleByPercent, kScalingCheck}) Enable(page, id, true);
    RefreshScalingControls(page, context);
    // Without a unit the two-sided controls are left as they are; RefreshDuplexControls is where
    // they are switched off for that case.
    if (context->shared->duplexUnit == 0) return;
    // Both the source and the current paper have to permit duplex. One refusal is enough to put
    // the record back to simplex.
    if (!(flags & source_a::kDuplex) || (GetCurrentPaperFlags(context) & cfgflags::paper::kNoDuplexKind1)) {
        Check(page, kTwoSidedCheck, false);
        Check(page, kBookletCheck, false);
        data->SetDuplex(DMDUP_SIMPLEX);
        Enable(page, kTwoSidedCheck, false);
        Enable(page, kBookletCheck, false);
    } else {
        Enable(page, kTwoSidedCheck, true);
    }
}

void RefreshScalingControls(HWND page, PageContext* context) {
    const dmflags::LayoutWord layout = context->settings->GetLayoutFlags();
    // kScaled is 0xA, two bits, so either one counts as scaling. A word with 0x2 set is fitting;
    // 0x8 without 0x2 is scaling by percent, and only then are the edit field and the spin control
    // enabled.
    if (layout & dmflags::layout::kScaled) {
        const bool percent = (layout & dmflags::layout::kFit) == 0;
        for (int id : {kFitToPaper, kScaleByPercent, kOutputPaperLabel, kOutputPaperList}) Enable(page, id, true);
        Enable(page, kScaleEdit, percent);
        for (int id : {kPercentLabel, kScaleSpin, kScaleLabel}) Enable(page, id, percent);
    } else {
        Check(page, kFitToPaper, false);
        Check(page, kScaleByPercent, false);
        Enable(page, kFitToPaper, false);
        Enable(page, kScaleByPercent, false);
        SetDlgItemTextW(page, kScaleEdit, L"");
        for (int id : {kScaleEdit, kScaleSpin, kPercentLabel, kOutputPaperLabel, kOutputPaperList, kScaleLabel})
            Enable(page, id, false);
        // An index of -1 takes the selection away but keeps the entries.
        SendDlgItemMessageW(page, kOutputPaperList, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    if (!(layout & dmflags::layout::kScaled) || (layout & dmflags::layout::kFit)) Enable(page, kScaleEdit, false);
}

void EnablePosterRadios(HWND page, PageContext* context) {
    // Works from the stored word, so a caller must have set it first; for a single page or several
    // pages per sheet nothing happens.
    if (context->settings->GetMultiPageWord() >= 0) return;
    for (int id : kPosterControls)
        if (id != kPosterOptionsButton) Enable(page, id, true);
}

// Appends to the list without emptying it; FillOutputPaperList resets it beforehand. Built-in
// papers come first, then the user's, each only if the current source takes it.
void AddOutputPaperEntries(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kOutputPaperList);
    const DWORD source = data->GetSourceBit();
    int builtIn = 0, users = 0;
    data->GetPaperRecordCount(&builtIn);
    for (int i = 0; i < builtIn; ++i) {
        wchar_t name[kNameChars];
        if (!data->IsPaperForSourceBits(i, source)) continue;
        PaperName(page, context, i, name);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // The item data carries the paper's index, because skipped papers, and sorting if the list
        // has that style, make the position useless for it. A negative result means the entry was
        // not added.
        if (at >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
    // The qualified name picks the CUcf version of the count, the number of user papers, whatever
    // CData itself declares under that name.
    data->CUcf::GetPaperCount(&users);
    for (int j = 0; j < users; ++j) {
        int mask = 0;
        // User papers carry a mask of sources, compared in the low 16 bits only; a source bit
        // above those matches no user paper.
        if (!data->GetUserPaperSourceMask(j, &mask) || !(static_cast<DWORD>(mask) & source & 0xFFFF)) continue;
        wchar_t name[kUserPaperNameChars + 1] = {};
        data->GetUserPaperName(j, name, kUserPaperNameChars + 1);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // User papers are numbered on from the built-in ones: with 40 built-in papers, user paper
        // 2 gets 42. OutputPaperChanged hands this number to GetPaperSizeId, so both sides must
        // count alike.
        if (at >= 0) SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), builtIn + j);
    }
}

// Goes from the record's output paper id to a name, and from the name to the list entry. If the
// source does not take that paper, the record is changed to one it does, so this is more than a
// display step.
void SelectOutputPaperEntry(HWND page, PageContext* context) {
    CData* data = context->settings;
    const DWORD source = data->GetSourceBit();
    const int output = data->GetOutputPaper();
    int builtIn = 0, users = 0, id = 0;
    data->GetPaperRecordCount(&builtIn);
    data->CUcf::GetPaperCount(&users);
    wchar_t name[kNameChars] = {};
    bool found = false;
    // A matching id counts as found even when its name cannot be loaded; otherwise the code below
    // would replace a valid output paper.
    for (int i = 0; i < builtIn && !found; ++i)
        if (data->IsPaperForSourceBits(i, source) && data->GetPaperRecordId(i, &id) && id == output)
            found = PaperName(page, context, i, name) || true;
    for (int j = 0; j < users && !found; ++j) {
        int mask = 0;
        if (!data->GetUserPaperSourceMask(j, &mask) || !(static_cast<DWORD>(mask) & source & 0xFFFF)) continue;
        if (data->GetUserPaperId(j, &id) && id == output) {
            data->GetUserPaperName(j, name, kUserPaperNameChars + 1);
            found = true;
        }
    }
    if (!found) {
        int first = 0;
        while (first < builtIn && !data->IsPaperForSourceBits(first, source)) ++first;
        // If the source takes no built-in paper at all, the first record stands in, so the index
        // stays within the table.
        if (first == builtIn) first = 0;
        data->GetPaperRecordId(first, &id);
        data->SetOutputPaperSize(id);
        PaperName(page, context, first, name);
        // A different output paper affects the resolution and the fitted scale, so the resolution
        // is recomputed before the scale is shown.
        data->RecomputeResolution();
        ShowScale(page, data);
    }
    // Entries may differ only in case, which the list's own search ignores.
    HWND list = GetDlgItem(page, kOutputPaperList);
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    // Starting at -1 makes the first search begin at the top of the list.
    LRESULT at = -1;
    // The search wraps round at the end of the list and would go on for ever among entries of the
    // wrong case; the entry count bounds the tries.
    for (LRESULT tries = 0; tries < count; ++tries) {
        // Each search starts after the previous hit. With "a4" at 3 and "A4" at 7, looking for
        // "A4" finds 3 first, the exact comparison rejects it, and the next round finds 7.
        at = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
        if (at < 0) break;
        wchar_t text[kNameChars] = {};
        const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; this also drops the
        // negative error result.
        if (length >= 0 && length < kNameChars) {
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
            if (wcscmp(text, name) == 0) {
                SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
                return;
            }
        }
    }
}

void FillOutputPaperList(HWND page, PageContext* context) {
    // The word is read before the selection step, which may store another output paper.
    const dmflags::LayoutWord layout = context->settings->GetLayoutFlags();
    SendDlgItemMessageW(page, kOutputPaperList, CB_RESETCONTENT, 0, 0);
    AddOutputPaperEntries(page, context);
    SelectOutputPaperEntry(page, context);
    // A word of 0 leaves the entries without a selection, 0x1 alone empties the list, and 0x3
    // (output paper and fitting) keeps both entries and selection.
    if (!(layout & dmflags::layout::kOutputPaper)) {
        SetDlgItemTextW(page, kScaleEdit, L"");
        SendDlgItemMessageW(page, kOutputPaperList, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    } else if (!(layout & dmflags::layout::kScaled)) {
        SendDlgItemMessageW(page, kOutputPaperList, CB_RESETCONTENT, 0, 0);
    }
}

// ------------------------------------------------------------ scaling

void ScalingCheckChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    if (Checked(page, kScalingCheck)) {
        // Scaling starts out as fitting to the paper; the user can move on to a percentage from
        // there.
        ScalingModeChanged(page, context, kFitToPaper);
    } else {
        int index = 0;
        // Read before ScalingOff changes the layout mode. The fit controls need a refresh only if
        // the output paper differed from the document's.
        data->GetOutputPaperId(&index);
        ScalingOff(page, context);
        if (data->GetPaperIndex() != index) RefreshFitControls(page, context, TRUE);
        Redraw(page, context);
    }
    PaperNoteMessage(page, context);
}

void ScalingModeChanged(HWND page, PageContext* context, int controlId) {
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    CheckRadioButton(page, kFitToPaper, kScaleByPercent, controlId);
    // The values 2 and 8 match the two bits of kScaled. The mode is stored first because the
    // scale, the paper list and the refreshes below all read it back from the record.
    data->SetLayoutMode(controlId == kFitToPaper ? 2 : 8);
    ShowScale(page, data);
    Enable(page, kScaleEdit, controlId == kScaleByPercent);
    FillOutputPaperList(page, context);
    RefreshLayoutControls(page, context);
    EnablePosterRadios(page, context);
    Redraw(page, context);
}

void ScalingOff(HWND page, PageContext* context) {
    NotifySheetChanged(page, context);
    context->settings->SetLayoutMode(-2);
    SetDlgItemInt(page, kScaleEdit, 100, FALSE);
    RefreshLayoutControls(page, context);
    EnablePosterRadios(page, context);
    Redraw(page, context);
}

void OutputPaperChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    HWND list = GetDlgItem(page, kOutputPaperList);
    const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    // With no selection the record keeps its output paper. The item data serves built-in and user
    // papers alike.
    if (at >= 0)
        data->SetOutputPaperSize(data->GetPaperSizeId(static_cast<int>(SendMessageW(list, CB_GETITEMDATA, at, 0))));
    // Outside scaling by percent the new paper gives a new scale to show; a percentage the user
    // has set is not overwritten.
    if (!Checked(page, kScaleByPercent)) ShowScale(page, data);
    RefreshLayoutControls(page, context);
    PaperNoteMessage(page, context);
    RefreshFitControls(page, context, TRUE);
    Redraw(page, context);
}

void ScaleEditChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    int v = TextNumber(page, kScaleEdit);
    if (v > kLargestScale || v < kSmallestScale) {
        // Too large a number goes to the upper limit and too small a one to the lower, except 0,
        // which an emptied field also gives: that becomes 100.
        v = v > kLargestScale ? kLargestScale : v == 0 ? 100 : kSmallestScale;
        SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(v), TRUE);
        ShowDriverMessage(page, context, MB_OK | MB_ICONEXCLAMATION, kScaleMessage);
    }
    if (data->GetLayoutFlags() & dmflags::layout::kFit) ShowScale(page, data);
    // Text that already agrees with the record, such as a scale the page has just written itself,
    // causes no store and no redraw.
    if (v != data->GetScalePercent()) {
        data->SetScalePercent(v);
        SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(v), TRUE);
        Redraw(page, context);
    }
}

void ScaleSpinChanged(HWND page, PageContext* context, int code) {
    CData* data = context->settings;
    const int c = TextNumber(page, kScaleEdit);
    // Fitting sets bits 2 and 4 (and 1) of the layout word: the scale then
    // follows the output paper and is not stepped.
    const bool fitting = (data->GetLayoutFlags() & dmflags::layout::kFit) != 0;
    // Stepping happens only within the range and not while fitting. A number outside the range
    // goes to the nearer limit in one step, even while fitting: kLargestScale + 5 with SB_LINEDOWN
    // becomes kLargestScale, not one less than before.
    int v = c;
    if (code == SB_LINEUP && c >= kSmallestScale && c < kLargestScale && !fitting)
        v = c + 1;
    else if (code == SB_LINEDOWN && c > kLargestScale)
        v = kLargestScale;
    else if (code == SB_LINEDOWN && c > kSmallestScale && c <= kLargestScale && !fitting)
        v = c - 1;
    else if (c > kLargestScale)
        v = kLargestScale;
    else if (c < kSmallestScale)
        v = kSmallestScale;
    if (v != c) {
        data->SetScalePercent(v);
        SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(v), TRUE);
    }
    Redraw(page, context);
}

void ValidateScaleOnApply(HWND page, PageContext* context) {
    // Applying takes the field once more, as it may hold a number not yet stored. Unlike
    // ScaleEditChanged this has no special case for 0, so an empty field goes to the lower limit
    // instead of 100.
    const int c = TextNumber(page, kScaleEdit);
    const int v = c < kSmallestScale ? kSmallestScale : c > kLargestScale ? kLargestScale : c;
    context->settings->SetScalePercent(v);
    if (v != c) {
        SetDlgItemInt(page, kScaleEdit, static_cast<UINT>(v), TRUE);
        ShowDriverMessage(page, context, MB_OK | MB_ICONEXCLAMATION, kScaleMessage);
    }
}

// ------------------------------------------------------------ several pages, posters

void MultiPageCheckChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    if (Checked(page, kMultiPageCheck)) {
        Enable(page, kPagesPerSheet, true);
        Enable(page, kPoster, data->IsDuplexOn() == 0);
        if (!BorderlessInForce(data)) {
            // The word from before decides the kind: a poster stays a poster, anything else
            // becomes pages per sheet.
            if (data->GetMultiPageWord() < 0)
                SelectPoster(page, context);
            else
                SelectPagesPerSheet(page, context);
        } else {
            // Only a poster is possible here, and a poster cannot be two-sided, so duplex goes
            // first.
            if (data->IsDuplexOn()) data->SetDuplex(DMDUP_SIMPLEX);
            SelectPoster(page, context);
            // SelectPoster returns early when the record already holds a poster and then does not
            // set the kind radio, so it is set here.
            CheckRadioButton(page, kPagesPerSheet, kPoster, kPoster);
            Enable(page, kPagesPerSheet, false);
        }
    } else {
        MultiPageOff(page, context);
    }
    NotifySheetChanged(page, context);
}

// Also called by BookletCheckChanged, so it clears the check box itself rather than relying on the
// user's click.
void MultiPageOff(HWND page, PageContext* context) {
    CData* data = context->settings;
    for (int id : {kMultiPageCheck, kPagesPerSheet, kPoster}) Check(page, id, false);
    for (int id : {kTwoPerSheet, kFourPerSheet, kPoster2x2, kPoster3x3, kPoster4x4, kPageFrames, kPageOrderButton,
                   kPosterOptionsButton})
        ShowControl(page, id, FALSE);
    NotifySheetChanged(page, context);
    data->SetMultiPage(1);
    for (int id : {kPageFrames, kPageOrderButton, kPagesPerSheet, kPoster}) Enable(page, id, false);
    Check(page, kPageFrames, false);
    // Only after the word has gone back to 1, as the fitted scale is read from the changed record.
    ShowScaleWhenFitting(page, data);
    Redraw(page, context);
}

void SelectPagesPerSheet(HWND page, PageContext* context) {
    CData* data = context->settings;
    ShowMultiPageKind(page, false);
    const int m = data->GetMultiPageWord();
    // A stored choice of two or four is kept; a single page or a poster starts with two per sheet.
    if (m == 2 || m == 3) {
        CheckRadioButton(page, kTwoPerSheet, kFourPerSheet, m == 2 ? kTwoPerSheet : kFourPerSheet);
    } else {
        CheckRadioButton(page, kTwoPerSheet, kFourPerSheet, kTwoPerSheet);
        data->SetMultiPage(2);
    }
    NotifySheetChanged(page, context);
    ShowScaleWhenFitting(page, data);
    Enable(page, kPageFrames, true);
    Enable(page, kPageOrderButton, true);
    Redraw(page, context);
}

void SelectPoster(HWND page, PageContext* context) {
    const int m = context->settings->GetMultiPageWord();
    if (m >= -3 && m <= -1) {
        CheckRadioButton(page, kPoster2x2, kPoster4x4, kPoster2x2 - m - 1);
        // The record already holds this poster, so the radio is enough and the sheet is not marked
        // as changed.
        return;
    }
    SwitchToPoster(page, context);
    // Follows the switch because EnablePosterRadios does nothing until the stored word is below
    // zero.
    EnablePosterRadios(page, context);
}

void SwitchToPoster(HWND page, PageContext* context) {
    CData* data = context->settings;
    ShowMultiPageKind(page, true);
    const int m = data->GetMultiPageWord();
    int value = -1;
    // Words from -3 to -1 keep their size; 0 and everything outside, such as 2 for two per sheet,
    // begin with -1, the 2x2 poster.
    if (m < 1 && m >= -3) value = m == 0 ? -1 : m;
    CheckRadioButton(page, kPoster2x2, kPoster4x4, kPoster2x2 - value - 1);
    data->SetMultiPage(static_cast<short>(value));
    Check(page, kPageFrames, data->IsOptionFlag64On() != 0);
    NotifySheetChanged(page, context);
    ShowScaleWhenFitting(page, data);
    Redraw(page, context);
}

void PagesPerSheetChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    // Provisional for the two scaling radios: RefreshLayoutControls below disables them again if
    // scaling is off.
    for (int id : {kFitToPaper, kScaleByPercent, kPageFrames, kPageOrderButton}) Enable(page, id, true);
    // The word 3 stands for four pages per sheet, not three.
    data->SetMultiPage(Checked(page, kTwoPerSheet) ? 2 : 3);
    // The shared copy of the page order takes only the low four bits, so 0x12 would be kept as 2.
    // It is read after the new word is stored.
    context->shared->pageOrder = static_cast<UINT16>(data->GetPageOrderWord() & 0xF);
    RefreshLayoutControls(page, context);
    Redraw(page, context);
    ShowScaleWhenFitting(page, data);
}

void PosterSizeChanged(HWND page, PageContext* context, int controlId) {
    CData* data = context->settings;
    CheckRadioButton(page, kPagesPerSheet, kPoster, kPoster);
    // The reverse of the radio formula elsewhere: kPoster2x2 gives -1 and kPoster2x2 + 2 gives -3.
    // A click on the size already in force ends at the next line without marking the sheet
    // changed.
    const int value = kPoster2x2 - 1 - controlId;
    if (data->GetMultiPageWord() == value) return;
    data->SetMultiPage(static_cast<short>(value));
    NotifySheetChanged(page, context);
    Redraw(page, context);
}

void RunLayoutDialog(HWND page, PageContext* context, int controlId) {
    INT_PTR result = 0;
    switch (controlId) {
        case kPageOrderButton: result = RunSubDialog(page, PageOrderDlgProc, kPageOrderTemplate); break;
        case kPosterOptionsButton: result = RunSubDialog(page, PosterDlgProc, kPosterTemplate); break;
        case kBindingMarginButton: result = RunSubDialog(page, BindingDlgProc, kBindingTemplate); break;
        default: return;
    }
    // Cancel has put the whole record back.
    if (result == IDOK) {
        NotifySheetChanged(page, context);
        Redraw(page, context);
    }
}

// ------------------------------------------------------------ two-sided printing

void DuplexCheckChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    const DWORD zero = 0;
    // Written on every click, whether the box is being checked or cleared.
    data->RegWritePortValue(static_cast<RegValueId>(kTwoSidedNoticeValue), &zero, sizeof zero, 0);
    if (Checked(page, kTwoSidedCheck)) {
        if (data->TestModelCapabilities(cfgflags::model_capabilities::kTwoSidedMessage))
            ShowDriverMessage(page, context, MB_OK | MB_ICONINFORMATION, kTwoSidedMessage);
        Enable(page, kBindingMarginButton, true);
        Enable(page, kBookletCheck, true);
        Enable(page, kPoster, false);
        // If duplex is already on, the stored edge and booklet setting are kept; only a fresh
        // start clears the booklet and applies the binding edge.
        if (!data->IsDuplexOn()) {
            Check(page, kBookletCheck, false);
            data->ApplyBindingEdge();
        }
    } else {
        Enable(page, kBookletCheck, false);
        Enable(page, kBindingMarginButton, false);
        Enable(page, kMultiPageCheck, true);
        Check(page, kBookletCheck, false);
        data->SetDuplex(DMDUP_SIMPLEX);
        // The poster comes back only while several pages are switched on; with a word of 1 its
        // radio stays disabled.
        if (data->GetMultiPageWord() != 1) Enable(page, kPoster, true);
    }
    ShowScaleWhenFitting(page, data);
    NotifySheetChanged(page, context);
    // Comes after the record is set, since it can take two-sided printing back when the source or
    // the paper refuses it.
    RefreshLayoutControls(page, context);
    Redraw(page, context);
}

void BookletCheckChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    if (Checked(page, kBookletCheck)) {
        data->EnableBooklet();
        // A booklet arranges the pages itself, so several pages per sheet or a poster is reset to
        // a single page. The check box is disabled separately, as MultiPageOff only clears its
        // mark.
        MultiPageOff(page, context);
        Enable(page, kMultiPageCheck, false);
    } else {
        // Leaving the booklet goes through the same call that starts two-sided printing in
        // DuplexCheckChanged, not back to DMDUP_SIMPLEX.
        data->ApplyBindingEdge();
        ShowScaleWhenFitting(page, data);
        Enable(page, kMultiPageCheck, true);
    }
    NotifySheetChanged(page, context);
    RefreshLayoutControls(page, context);
    Redraw(page, context);
}
