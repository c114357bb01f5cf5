// The paper page's option rules: collation, reverse order and the half-turn
// option against the source's rule word; the fit choices; the two-sided
// group with its binding radios and mode list. They set controls from the
// settings object and change it only where a rule says so.
#include <windows.h>

#include <commctrl.h>

#include "PaperPage.h"
#include "PaperPageSupport.h"
#include "preview/PreviewDrawing.h"
#include "settings/Data.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"

using namespace paperpage;

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::source_a::kCollateRule == 0xF && cfgflags::source_a::kReverseRule == 0xF0 &&
              cfgflags::source_a::kFitRule == 0xF00 && cfgflags::source_a::kSpecialFeed == 0x4000 &&
              cfgflags::source_a::kPrintOption2Off == 0x20000 && cfgflags::source_a::kNoRotate == 0x800000 &&
              cfgflags::source_a::kNoOption472 == 0x2000000 && cfgflags::source_b::kGroup1 == 0x1 &&
              cfgflags::source_b::kGroup4 == 0x4 && cfgflags::model_features::kAlternateFit == 0x10 &&
              cfgflags::model_hardware::kCutterInfo == 0x10 && cfgflags::model_hardware::kThirdModeSilent == 0x40 &&
              dmflags::source_options::kTwoSidedModeA == 0x1 && dmflags::source_options::kTwoSidedModeB == 0x2 &&
              dmflags::option_word::kNoLengthMargins == 0x1 && dmflags::option_word::kNoWidthMargins == 0x8);

namespace source_a = cfgflags::source_a;
namespace source_b = cfgflags::source_b;

constexpr int kFitNoticeKind = 5;
constexpr int kThirdModeNoticeKind = 21;
// The source with this id keeps kNoWidthMargins when ChangeTwoSidedForSource clears the rest of
// the two-sided options.
constexpr int kSourceSeparateId = 268;
constexpr int kManualFeedId = 4;
// States for SetTwoSidedListState. kListDisabled leaves the list visible but greyed, while
// kListHidden both hides and disables it.
constexpr int kListHidden = 1;
constexpr int kListShown = 0;
constexpr int kListDisabled = 2;

// The source's rules run for one-sided printing, and with duplex on just for a source in kGroup4.
bool RulesRun(CData* data) { return !data->IsDuplexOn() || SourceB(data, source_b::kGroup4); }

// The box the rule sets, as a default (codes a and b only when asked to
// impose) or fixed (codes c and d); 0 enables it, anything else leaves it.
void ApplyBoxRule(HWND page, int box, DWORD code, int check, DWORD on, DWORD off, DWORD fixedOn, DWORD fixedOff,
                  bool otherEnables) {
    if (code == on || code == off) {
        // A default tick is imposed when check is 1; otherwise the user's own tick is kept. The
        // fixed codes below set the tick whatever check says, and lock the box.
        if (check == 1) Check(page, box, code == on);
        Enable(page, box, true);
    } else if (code == fixedOn || code == fixedOff) {
        Check(page, box, code == fixedOn);
        Enable(page, box, false);
    } else if (otherEnables || code == 0) {
        // A code outside the four known ones is treated differently by the two callers. A
        // collation code of 5 enables the box, whereas a reverse code of 80 leaves it as it is.
        Enable(page, box, true);
    }
}

// The visible one of the binding radios' check boxes, by its style (the
// page need not be on screen); 0 when both are hidden.
int VisibleBindingCheck(HWND page) {
    if (HasVisibleStyle(page, kBindingFirstCheck)) return kBindingFirstCheck;
    return HasVisibleStyle(page, kBindingSecondCheck) ? kBindingSecondCheck : 0;
}

}  // namespace

// ------------------------------------------------------------ collation, reverse order, half turn

void ApplySourceCheckRules(HWND page, PageContext* context, int check) {
    CData* data = context->settings;
    if (RulesRun(data)) {
        // The word holds one rule per four bits, masked but not shifted, which is why the reverse
        // codes are multiples of 16 and the fit codes multiples of 256. The word 0x231 means
        // collation 1 (ticked by default), reverse 48 (fixed on) and fit 512.
        const DWORD rule = SourceWordA(data);
        const DWORD collate = rule & source_a::kCollateRule;
        ApplyBoxRule(page, kCollateCheck, collate, check, 1, 2, 3, 4, true);
        if (collate >= 1 && collate <= 4) RefreshCollatePicture(page, context);
        const DWORD reverse = rule & source_a::kReverseRule;
        ApplyBoxRule(page, kReverseCheck, reverse, check, 16, 32, 48, 64, false);
        const bool reverseFixed = reverse == 48 || reverse == 64;
        const DWORD fit = rule & source_a::kFitRule;
        // The four fit codes have the same effect: the controls are shown again from the settings
        // and no fit mode is imposed.
        if (fit == 256 || fit == 512 || fit == 768 || fit == 1024) {
            RefreshFitRadios(page, context);
            DrawSettingsPreview(page, context, kPaperIllustration);
        }
        Enable(page, kFitLabel, true);
        if (!SourceA(data, source_a::kPrintOption2Off)) {
            Enable(page, kFitStandard, true);
            Enable(page, kFitAlternate, true);
        }
        Enable(page, kFitEvenSides, true);

        const bool rotateFree = !data->IsDuplexOn() || SourceB(data, source_b::kGroup4);
        // A special feed overrides the reverse rule applied above: both boxes are unticked and
        // locked, and the half turn is cleared in the settings too, so that settings and box
        // agree. This must stay after ApplyBoxRule, which could otherwise enable the reverse box
        // again.
        if (SourceA(data, source_a::kSpecialFeed)) {
            for (int box : {kRotateCheck, kReverseCheck}) {
                Enable(page, box, false);
                Check(page, box, false);
            }
            data->SetPageReversed(0);
        } else {
            Enable(page, kRotateCheck, rotateFree);
            // A reverse order the rule word fixes stays fixed.
            if (!reverseFixed) Enable(page, kReverseCheck, !SourceB(data, source_b::kGroup1));
            RefreshCollatePicture(page, context);
        }
        // kNoRotate is tested after the general case has enabled the half-turn box, so the
        // prohibition wins. It leaves the reverse box alone.
        if (SourceA(data, source_a::kNoRotate)) {
            Enable(page, kRotateCheck, false);
            Check(page, kRotateCheck, false);
            data->SetPageReversed(0);
        } else if (!SourceA(data, source_a::kSpecialFeed)) {
            Enable(page, kRotateCheck, rotateFree);
        }
    }
    // These two restrictions stand outside the rule block because they hold with duplex on as
    // well. They come after it because the block enables both fit radios.
    if (!data->TestModelFeatures(cfgflags::model_features::kAlternateFit)) Enable(page, kFitAlternate, false);
    if (SourceA(data, source_a::kPrintOption2Off)) {
        data->SetFitMode(2);
        CheckRadioButton(page, kFitStandard, kFitAlternate, kFitStandard);
        Enable(page, kFitStandard, false);
        Enable(page, kFitAlternate, false);
        // While the two-sided group is on, the fit choices are hidden as well as disabled.
        if (data->TestOptionWord(dmflags::option_word::kNoLengthMargins))
            for (int id : {kFitStandard, kFitAlternate, kFitAlternateCheck}) Show(page, id, false);
    }
}

// ------------------------------------------------------------ fit choices

void RefreshFitRadios(HWND page, PageContext* context) {
    CData* data = context->settings;
    // One print option drives both forms of the choice, the radio pair and the single check box,
    // so they cannot show different answers.
    const bool alternate = data->TestPrintOptions(dmflags::print_options::kRotatedMargins) != 0;
    CheckRadioButton(page, kFitStandard, kFitAlternate, alternate ? kFitAlternate : kFitStandard);
    Check(page, kFitAlternateCheck, alternate);
    Check(page, kFitEvenSides, data->TestPrintOptions(dmflags::print_options::kEvenSides) != 0);
    RefreshFitControls(page, context, FALSE);
}

void RefreshFitCheckBox(HWND page, PageContext* context) {
    CData* data = context->settings;
    // A forced fit is written to the settings as mode 2, the standard one, and no control is
    // changed.
    if (IsFitForced(data)) {
        data->SetFitMode(2);
        return;
    }
    int index = 0;
    // The output paper is either a built-in or a user record, and the index is valid just for the
    // table that this result names. The flag test and the print option read below must both use
    // that table.
    const bool builtIn = data->GetOutputPaperId(&index) != 0;
    const DWORD callerOptions = cfgflags::paper::kCallerPrintOptions;
    const bool flagged = builtIn ? data->TestPaperRecordFlags(index, callerOptions) != 0
                                 : data->TestUserPaperFlags(index, callerOptions) != 0;
    if (!flagged) return;
    const int result = RefreshFitControls(page, context, TRUE);
    int mode = 0;
    const bool read =
        builtIn ? data->GetPaperPrintOption(index, &mode) != 0 : data->GetUserPaperPrintOption(index, &mode) != 0;
    // The box follows the result of RefreshFitControls just when the paper's own print option
    // could be read and is 0 or 3. With any other option it keeps its tick.
    if (read && (mode == 0 || mode == 3)) Check(page, kFitAlternateCheck, result != 0);
}

void ApplyMediaFixedFit(HWND page, PageContext* context) {
    // The result 1 means that the media type dictates the fit. The standard radio is then selected
    // and both radios are locked; for other results nothing changes.
    if (AdjustFitMode(context, context->settings->GetMediaTypeIndex()) != 1) return;
    CheckRadioButton(page, kFitStandard, kFitAlternate, kFitStandard);
    Enable(page, kFitStandard, false);
    Enable(page, kFitAlternate, false);
}

void FitClicked(HWND page, PageContext* context, int controlId, int code) {
    // The fit modes used below are 2 for standard, 3 for alternate, and 1 and 0 for even sides on
    // and off.
    CData* data = context->settings;
    NotifySheetChanged(page, context);
    switch (controlId) {
        case kFitStandard:
            data->SetFitMode(2);
            RefreshFitRadios(page, context);
            break;
        case kFitAlternate:
            if (code == BN_CLICKED) {
                // The old state has to be read before SetFitMode(3) further down. Thanks to it the
                // notice appears when the alternate fit is switched on, and not on a further click
                // while it is already on. Notifications other than BN_CLICKED skip the notice but
                // still set the mode.
                const bool wasClear = data->TestPrintOptions(dmflags::print_options::kRotatedMargins) == 0;
                Check(page, kFitStandard, false);
                Check(page, kFitAlternate, true);
                if (Checked(page, kFitAlternate) && wasClear)
                    ShowDriverMessage(page, context, MB_ICONINFORMATION, kFitNoticeKind);
            }
            data->SetFitMode(3);
            RefreshFitRadios(page, context);
            break;
        case kFitEvenSides: data->SetFitMode(Checked(page, kFitEvenSides) ? 1 : 0); break;
        case kFitAlternateCheck:
            if (Checked(page, kFitAlternateCheck)) {
                data->SetFitMode(3);
                ShowDriverMessage(page, context, MB_ICONINFORMATION, kFitNoticeKind);
            } else {
                data->SetFitMode(2);
            }
            break;
        default: return;
    }
    DrawSettingsPreview(page, context, kPaperIllustration);
}

// ------------------------------------------------------------ two-sided group

void ShowTwoSidedLabels(HWND page, PageContext* context) {
    // In this group kNoLengthMargins serves as the switch for two-sided mode: the functions below
    // take it as "group on".
    const bool on = context->settings->TestOptionWord(dmflags::option_word::kNoLengthMargins) != 0;
    ShowControl(page, kTwoSidedOnLabel, on);
    ShowControl(page, kTwoSidedOffLabel, !on);
}

void SetTwoSidedListState(HWND page, int state) {
    for (int id : {kTwoSidedModeLabel, kTwoSidedModeList}) {
        Show(page, id, state == kListShown || state == kListDisabled);
        Enable(page, id, state == kListShown);
    }
}

// Returns the position from 1 to 3, one more than the entry's item data. Mode A clear gives 1, and
// A alone gives 2. Position 3 needs A, B and kNoWidthMargins together; without the last it falls
// back to 2.
int GetTwoSidedModePosition(CData* data) {
    if (!data->TestSourceOptions(dmflags::source_options::kTwoSidedModeA)) return 1;
    if (data->TestSourceOptions(dmflags::source_options::kTwoSidedModeB)) return 2 + (data->TestOptionWord(dmflags::option_word::kNoWidthMargins) ? 1 : 0);
    return 2;
}

void FillTwoSidedModeList(HWND page, PageContext* context, int count) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kTwoSidedModeList);
    DWORD word = 0;
    const bool readable = data->GetCutterInfo(&word) != 0;
    // The choice must be read before the list is emptied. Without a selection it comes from the
    // settings, and a third entry that is no longer offered becomes the second (2 becomes 1). In
    // the cases not covered here, the first entry is kept.
    LRESULT kept = 0;
    if (readable && word == 1 && !SourceA(data, source_a::kNoOption472)) {
        const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
        if (selected == CB_ERR)
            kept = GetTwoSidedModePosition(data) - 1;
        else if (selected == 2 && !data->TestOptionWord(dmflags::option_word::kNoWidthMargins))
            kept = 1;
        else
            kept = SendMessageW(list, CB_GETITEMDATA, selected, 0);
    }
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        wchar_t text[kListTextChars] = {};
        LoadText(context, kTwoSidedModeTextBase + i, text, kListTextChars);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageW(list, CB_SETITEMDATA, at, i);
    }
    // The kept entry is selected by its text. If it lies beyond the new count, or the cutter
    // information could not be read, the list is left without a selection, which
    // ApplyTwoSidedModeSelection sees as entry -1.
    if (readable && kept >= 0 && kept < count) {
        wchar_t text[kListTextChars] = {};
        LoadText(context, kTwoSidedModeTextBase + static_cast<UINT>(kept), text, kListTextChars);
        SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    }
}

void RefreshTwoSidedModeList(HWND page, PageContext* context) {
    CData* data = context->settings;
    // With the group off, or for a source in kGroup1, the list is greyed and its entries stay as
    // they are.
    if (!data->TestOptionWord(dmflags::option_word::kNoLengthMargins) || SourceB(data, source_b::kGroup1)) {
        data->SetOptionWordB1(0);
        SetTwoSidedListState(page, kListDisabled);
        return;
    }
    DWORD word = 0;
    if (!data->GetCutterInfo(&word)) {
        data->SetOptionWordB1(0);
        SetTwoSidedListState(page, kListHidden);
        return;
    }
    // One entry is the basic choice. More are offered just for a cutter word of 1 on a source
    // without kNoOption472: three with kNoWidthMargins, two without it. For any other word the
    // list is filled with one entry but greyed.
    int count = 1;
    if (word != 1) {
        data->SetOptionWordB1(0);
        SetTwoSidedListState(page, kListDisabled);
    } else if (SourceA(data, source_a::kNoOption472)) {
        data->SetOptionWordB1(0);
        SetTwoSidedListState(page, kListShown);
    } else {
        count = data->TestOptionWord(dmflags::option_word::kNoWidthMargins) ? 3 : 2;
        SetTwoSidedListState(page, kListShown);
    }
    FillTwoSidedModeList(page, context, count);
}

void ChangeTwoSidedForSource(HWND page, PageContext* context, int sourceIndex) {
    CData* data = context->settings;
    const bool groupOn = data->TestOptionWord(dmflags::option_word::kNoLengthMargins) && !SourceB(data, source_b::kGroup1);
    DWORD word = 0;
    if (!data->GetCutterInfo(&word)) {
        SetTwoSidedListState(page, kListHidden);
    } else if (word == 1) {
        // Here the table index of the new source sets the number of modes: index 2 gives two and
        // index 3 gives three, while other sources get an empty, greyed list. A source with
        // kNoOption472 has one mode whatever its index.
        int count = 0;
        if (SourceA(data, source_a::kNoOption472))
            count = 1;
        else if (sourceIndex == 2)
            count = 2;
        else if (sourceIndex == 3)
            count = 3;
        FillTwoSidedModeList(page, context, count);
        SetTwoSidedListState(page, count == 0 ? kListDisabled : kListShown);
    } else {
        FillTwoSidedModeList(page, context, groupOn ? 1 : 0);
        SetTwoSidedListState(page, kListDisabled);
    }
    // The selection is applied after the list has been refilled, because it is read back from the
    // list.
    ApplyTwoSidedModeSelection(page, context);
    if (groupOn) return;
    // With the group off, its option bits are cleared after the selection has been applied, so
    // that nothing it wrote survives.
    data->SetOptionWordB1(0);
    data->SetOptionWordB2(0);
    data->SetOptionWordBit32(0);
    data->SetOptionWordBit64(0);
    // Starting at 0 means that a failed read does not pass for the source with id 268, and the
    // flag is cleared in that case too.
    int sourceId = 0;
    data->GetSourceRecordId(sourceIndex, &sourceId);
    if (sourceId != kSourceSeparateId) data->ChangeOptionWord(dmflags::option_word::kNoWidthMargins, 0);
}

void ApplyTwoSidedModeSelection(HWND page, PageContext* context) {
    CData* data = context->settings;
    const int visible = VisibleBindingCheck(page);
    // The box is enabled first and disabled again at the end if the chosen mode rules it out.
    // Without this step it would stay locked after a return to the first mode.
    if (visible != 0) {
        Show(page, visible, true);
        Enable(page, visible, true);
    }
    HWND list = GetDlgItem(page, kTwoSidedModeList);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    const LRESULT entry = selected == CB_ERR ? -1 : SendMessageW(list, CB_GETITEMDATA, selected, 0);
    DWORD word = 0;
    bool cleared = false;
    if (data->GetCutterInfo(&word) && word == 1) {
        if (SourceA(data, source_a::kNoOption472)) {
            data->SetOptionWordB1(0);
            data->SetOptionWordB2(0);
            cleared = true;
        } else if (entry == 0) {
            data->SetOptionWordB1(0);
            data->SetOptionWordB2(0);
        } else {
            // Entry 1 sets B1 alone, and entry 2 sets both B1 and B2. No selection (-1) sets
            // neither, but still goes on to clear the two binding bits and the boxes, unlike entry
            // 0, which leaves them alone.
            data->SetOptionWordB1(entry == 1 || entry == 2 ? 1 : 0);
            data->SetOptionWordB2(entry == 2 ? 1 : 0);
            data->SetOptionWordBit32(0);
            data->SetOptionWordBit64(0);
            cleared = true;
        }
    } else {
        data->SetOptionWordB1(0);
        data->SetOptionWordB2(0);
    }
    // The binding ticks are dropped together with the bits behind them, and the visible box is
    // locked, because these modes leave no choice there.
    if (!cleared) return;
    Check(page, kBindingFirstCheck, false);
    Check(page, kBindingSecondCheck, false);
    if (visible != 0) Enable(page, visible, false);
}

void TwoSidedModeChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    // The list is refilled first, keeping the user's choice, and the choice is then written to the
    // settings. The notice about the third mode reads the position from those settings, so it has
    // to come last.
    RefreshTwoSidedModeList(page, context);
    ApplyTwoSidedModeSelection(page, context);
    if (!data->TestModelHardware(cfgflags::model_hardware::kThirdModeSilent) && GetTwoSidedModePosition(data) == 3)
        ShowDriverMessage(page, context, MB_ICONINFORMATION, kThirdModeNoticeKind);
    NotifySheetChanged(page, context);
    DrawSettingsPreview(page, context, kPaperIllustration);
}

void BindingClicked(HWND page, PageContext* context, int controlId) {
    CData* data = context->settings;
    const bool first = controlId == kBindingFirst;
    NotifySheetChanged(page, context);
    data->SetOptionFlag256Exclusive(first ? 0 : 1);
    CheckRadioButton(page, kBindingFirst, kBindingSecond, controlId);
    // The clicked radio's box is shown and the other one hidden before ApplyTwoSidedModeSelection
    // runs, because that function finds the box to work on by its visible style.
    Show(page, kBindingFirstCheck, first);
    Show(page, kBindingSecondCheck, !first);
    if (data->TestModelHardware(cfgflags::model_hardware::kCutterInfo)) {
        ApplyTwoSidedModeSelection(page, context);
        DWORD word = 0;
        if (data->GetCutterInfo(&word)) {
            // The mode list gives way when the cutter word is not 1, when the source has
            // kNoOption472, or when the second binding box is ticked.
            const bool hidden = word != 1 || SourceA(data, source_a::kNoOption472) || Checked(page, kBindingSecondCheck);
            SetTwoSidedListState(page, hidden ? kListHidden : kListShown);
        }
    }
    // The tick of the other radio's box is cleared last, because the test above still reads the
    // second box when the first radio has been clicked.
    Check(page, first ? kBindingSecondCheck : kBindingFirstCheck, false);
    DrawSettingsPreview(page, context, kPaperIllustration);
}

void EnableTwoSidedGroup(HWND page, PageContext* context) {
    CData* data = context->settings;
    const bool on = data->TestOptionWord(dmflags::option_word::kNoLengthMargins) != 0;
    if (!SourceB(data, source_b::kGroup1)) {
        for (int id : {kTwoSidedGroup, kBindingFirst, kBindingSecond}) ShowControl(page, id, on);
        if (on) {
            Show(page, Checked(page, kBindingFirst) ? kBindingFirstCheck : kBindingSecondCheck, true);
            DWORD word = 0;
            const bool readable = data->GetCutterInfo(&word) != 0;
            // The binding boxes can be used in the first mode. In the others they need a cutter
            // model whose source has kNoOption472, or whose cutter word is unreadable or 0.
            // Position 2 with a word of 1 and no kNoOption472 therefore unticks and locks both
            // boxes.
            const bool free =
                GetTwoSidedModePosition(data) == 1 || (data->TestModelHardware(cfgflags::model_hardware::kCutterInfo) &&
                                                       (SourceA(data, source_a::kNoOption472) || !readable || word == 0));
            for (int id : {kBindingFirstCheck, kBindingSecondCheck}) {
                Enable(page, id, free);
                if (!free) Check(page, id, false);
            }
        } else {
            Show(page, kBindingFirstCheck, false);
            Show(page, kBindingSecondCheck, false);
        }
    } else {
        // A source without the group leaves none of it from the one before.
        for (int id = kTwoSidedGroup; id <= kBindingSecondCheck; ++id) Show(page, id, false);
    }
    // From here on the fit choices are handled. They and the two-sided group take turns: the fit
    // controls are shown while the group is off. A forced fit or a borderless source leaves their
    // visibility alone.
    if (IsFitForced(data)) {
        data->SetFitMode(2);
        return;
    }
    if (data->TestOptionFlags(dmflags::option::kBorderlessSource)) return;
    if (!SourceA(data, source_a::kPrintOption2Off)) {
        Show(page, kFitStandard, !on);
        Show(page, kFitAlternate, !on);
    }
    // For this source the standard fit is the one possible choice, so it is stored and selected,
    // and both radios are shown greyed instead of being left out.
    if (data->GetDefaultSource() == kManualFeedId && SourceA(data, source_a::kPrintOption2Off)) {
        data->SetFitMode(2);
        CheckRadioButton(page, kFitStandard, kFitAlternate, kFitStandard);
        for (int id : {kFitStandard, kFitAlternate}) {
            Show(page, id, !on);
            Enable(page, id, false);
        }
    }
    Show(page, kFitEvenSides, !on);
}

void FinishTwoSidedGroup(HWND page, PageContext* context) {
    CData* data = context->settings;
    if (!data->TestOptionWord(dmflags::option_word::kNoLengthMargins)) return;
    CheckRadioButton(page, kBindingFirst, kBindingSecond, kBindingSecond);
    // Moves the tick box to the second radio and unticks both boxes. A true argument does not
    // enable the box; it just leaves its enabled state as it was.
    auto reset = [page](bool enable) {
        Show(page, kBindingFirstCheck, false);
        Show(page, kBindingSecondCheck, true);
        if (!enable) Enable(page, kBindingSecondCheck, false);
        Check(page, kBindingFirstCheck, false);
        Check(page, kBindingSecondCheck, false);
    };
    DWORD word = 0;
    if (!data->GetCutterInfo(&word)) {
        reset(true);
        return;
    }
    const bool modeOn = data->TestSourceOptions(dmflags::source_options::kTwoSidedModeA) != 0;
    // A source with kNoOption472, or mode A clear with a cutter word of 0, leaves the box usable.
    // Mode A set locks it. With mode A clear and a non-zero word, neither branch runs and the
    // boxes keep their state.
    if (SourceA(data, source_a::kNoOption472) || (!modeOn && word == 0))
        reset(true);
    else if (modeOn)
        reset(false);
    // The group is hidden after the reset, which has just made the second box visible; in the
    // other order that box would remain on the page.
    if (SourceB(data, source_b::kGroup1))
        for (int id = kTwoSidedGroup; id <= kBindingSecondCheck; ++id) Show(page, id, false);
}
