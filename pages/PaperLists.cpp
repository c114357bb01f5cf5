// The paper page's lists: the paper sources with the partner check box and
// the source settings button, the paper sizes of a source, and the changes
// the user makes in them.

#include "PaperDialogs.h"
#include "PaperPage.h"
#include "PaperPageSupport.h"
#include "base/StringHelpers.h"
#include "modeldata/CfgDat.h"
#include "preview/PreviewDrawing.h"
#include "settings/Data.h"
#include "settings/SourcePairs.h"
#include "settings/Units.h"
#include "sheets/MediaChecks.h"
#include "sheets/PageFramework.h"

using namespace paperpage;

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::source_a::kNoWatermark == 0x10000 && cfgflags::model_hardware::kCutterInfo == 0x10 &&
              dmflags::job::kNoUserPapersOnPartner == 0x4 && dmflags::layout::kScaled == 0xA);
static_assert(source_check::kGivenSource == 0x40 && source_check::kMediaRefused == 0x10 &&
              source_check::kPrintModeRefused == 0x20);

namespace source_a = cfgflags::source_a;

// Sources by id the page knows.
constexpr int kBorderlessSheetFeeder = 259;
constexpr int kSettingsButtonSources[] = {7, 259, 273, 274};
constexpr int kA4 = 9;

// The getters go through FieldOf, which takes a CCfgDat getter and a record index. The name number
// is separate from the source id: added to kSourceNameBase it gives the string id of the source's
// caption, and two sources are matched in the list by it.
int SourceId(CData* data, int index) { return FieldOf(data, &CCfgDat::GetSourceRecordId, index); }
int SourceName(CData* data, int index) { return FieldOf(data, &CCfgDat::GetSourceNameNumber, index); }
int PaperId(CData* data, int index) { return FieldOf(data, &CCfgDat::GetPaperRecordId, index); }

// A built-in paper's record id doubles as the string id of its name, so no separate name table is
// needed. The buffer must hold kListTextChars characters.
void PaperName(PageContext* context, int index, wchar_t* out) {
    LoadText(context, static_cast<UINT>(PaperId(context->settings, index)), out, kListTextChars);
}
// The buffer must hold kUserPaperNameChars + 1 characters. It is emptied before the call and again
// when the call fails, so a caller gets an empty name rather than leftovers of an incomplete read.
void UserPaperName(CData* data, int user, wchar_t* out) {
    out[0] = 0;
    if (!data->GetUserPaperName(user, out, kUserPaperNameChars + 1)) out[0] = 0;
}

// The item data carries a table index, because filtered records make list positions differ from
// table indices. CB_ADDSTRING reports failure with a negative value; the item data is then not
// set, and the caller receives that negative value as the position.
LRESULT AddEntry(HWND list, const wchar_t* text, LPARAM itemData) {
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, CB_SETITEMDATA, at, itemData);
    return at;
}

// LOCALE_IMEASURE is "1" for the U.S. system and "0" for metric. The second test demands the
// one-character string, and a failed read counts as metric.
bool UsMeasure() {
    wchar_t measure[3] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 3) && measure[0] == L'1' && measure[1] == 0;
}

// The source settings button beside an unchecked partner box shows for
// these sheet feeders only.
bool ShowsSettingsButton(int sourceId) {
    for (int id : kSettingsButtonSources)
        if (id == sourceId) return true;
    return false;
}

// The button's state for a checked or unchecked partner box.
void RefreshSettingsButton(HWND page, CData* data, bool partnerChecked) {
    // A checked box is not enough: without the kBorderlessSource option the code falls through,
    // and the button is disabled, staying visible just for a source with the kBorderless bit.
    if (partnerChecked && data->TestOptionFlags(dmflags::option::kBorderlessSource)) {
        ShowControl(page, kSourceSettingsButton, TRUE);
        return;
    }
    Enable(page, kSourceSettingsButton, false);
    Show(page, kSourceSettingsButton, SourceA(data, source_a::kBorderless));
}

// The selection of a combo box moved to the entry whose text is the name:
// whole text, case ignored, then the entry of that exact case when there
// is one after it.
void SelectExactName(HWND list, const wchar_t* name, LRESULT start) {
    // CB_FINDSTRINGEXACT ignores case, begins after the given entry and wraps round to the top, so
    // a start of -1 searches from the first entry.
    LRESULT found = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(name));
    if (found == CB_ERR) return;
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    // The search wraps, so without the bound two entries differing just in case would be found in
    // turn for ever. With "card" and "Card" in the list and "Card" wanted, entry 0 is selected,
    // its text differs, and entry 1 is found next and ends the loop. If no entry has the exact
    // case, the last one tried stays selected.
    for (LRESULT tries = 0; tries < count; ++tries) {
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        wchar_t text[kListTextChars] = {};
        const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(found), 0);
        // CB_GETLBTEXT takes no buffer size, so the length is checked first. The length leaves out
        // the terminator, hence the strict comparison. A text that is too long stays empty and so
        // does not count as the exact match.
        if (length >= 0 && length < kListTextChars)
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(text));
        if (lstrcmpW(text, name) == 0) return;
        const LRESULT next =
            SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(name));
        if (next == CB_ERR) return;
        found = next;
    }
}

}  // namespace

// ------------------------------------------------------------ sources

UINT PartnerCaptionId(CData* data) {
    // The current source's own bits decide first. Failing that, the sources paired with it are
    // walked in table order and the first one with either bit gives the caption, kBorderless being
    // asked before kBorderlessAlt. A result of 0 means there is no caption, and the caller then
    // sets an empty text.
    if (SourceA(data, source_a::kBorderless)) return kPartnerCaption;
    if (SourceA(data, source_a::kBorderlessAlt)) return kPartnerCaptionAlt;
    const int current = data->GetSourceTableIndex();
    const int count = SourceCountOf(data);
    for (int i = 0; i < count; ++i) {
        if (!data->AreSourcesPaired(current, i)) continue;
        if (SourceAt(data, i, source_a::kBorderless)) return kPartnerCaption;
        if (SourceAt(data, i, source_a::kBorderlessAlt)) return kPartnerCaptionAlt;
    }
    return 0;
}

void RefreshPartnerControls(HWND page, PageContext* context) {
    CData* data = context->settings;
    wchar_t caption[kListTextChars] = {};
    if (const UINT id = PartnerCaptionId(data)) LoadText(context, id, caption, kListTextChars);
    SetDlgItemTextW(page, kPartnerCheck, caption);
    const int name = SourceName(data, data->GetSourceTableIndex());
    // A source whose partner number is its own number has no partner. The box is unticked as well
    // as hidden, so that later reads of its state do not see an old tick.
    if (data->GetPartnerSourceId(name) == name) {
        ShowControl(page, kPartnerCheck, FALSE);
        ShowControl(page, kSourceSettingsButton, FALSE);
        Check(page, kPartnerCheck, false);
        return;
    }
    ShowControl(page, kPartnerCheck, TRUE);
    if (!data->TestModelFeatures(cfgflags::model_features::kMarginChoice)) return;
    // The box's present state is read here, not the settings, so a caller that changes the source
    // must set the tick before calling. Models without the margin choice have already returned,
    // with the settings button left as it was.
    if (Checked(page, kPartnerCheck)) {
        RefreshSettingsButton(page, data, true);
    } else {
        Enable(page, kSourceSettingsButton, false);
        Show(page, kSourceSettingsButton, ShowsSettingsButton(data->GetDefaultSource()));
    }
}

void FillSourceList(HWND page, PageContext* context) {
    CData* data = context->settings;
    const int count = SourceCountOf(data);
    // With one source there is nothing to choose: the list and its label are hidden and the
    // partner controls are not touched.
    if (count == 1) {
        ShowControl(page, kSourceList, FALSE);
        ShowControl(page, kSourceLabel, FALSE);
        return;
    }
    HWND list = GetDlgItem(page, kSourceList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const bool pair = data->GetRegistryPair() != 0;
    for (int s = 0; s < count; ++s) {
        // Borderless-capable sources get no entry of their own; they are reached through the
        // partner check box beside their base source. Sources marked hidden are listed just when
        // the registry pair value is set. The item data is the source's table index, which skipped
        // sources make larger than the list position.
        if (data->IsBorderlessCapable(s) || (!pair && SourceAt(data, s, source_a::kHidden))) continue;
        wchar_t name[kListTextChars] = {};
        LoadText(context, kSourceNameBase + static_cast<UINT>(SourceName(data, s)), name, kListTextChars);
        AddEntry(list, name, s);
    }
    // The source in the settings may be one the list has just left out as hidden. The first source
    // then takes its place, with id and index written together so that they keep naming the same
    // record. This has to happen before the current index is read for the tick and the selection
    // below.
    if (!pair && SourceA(data, source_a::kHidden)) {
        data->SetPaperSource(SourceId(data, 0), 0);
        data->SetPaperSourceIndex(0, 0);
        Check(page, kPartnerCheck, false);
        Enable(page, kSourceSettingsButton, false);
        Show(page, kSourceSettingsButton, SourceA(data, source_a::kBorderless));
    }
    const int current = data->GetSourceIndex();
    const bool onPartner = data->IsBorderlessCapable(current) != 0;
    // The tick must be set before RefreshPartnerControls, which chooses the settings button's
    // state from it.
    Check(page, kPartnerCheck, onPartner);
    RefreshSettingsButton(page, data, onPartner);
    RefreshPartnerControls(page, context);

    // A partner source has no entry, so its name number is first turned into that of its base
    // source, and the entry with that number is selected. The selection is cleared beforehand:
    // when no entry matches, the list shows nothing instead of a wrong source.
    const int base = BaseSourceNameNumber(SourceName(data, current));
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    const LRESULT entries = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < entries; ++i) {
        if (SourceName(data, static_cast<int>(SendMessageW(list, CB_GETITEMDATA, i, 0))) != base) continue;
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        break;
    }
}

namespace {

// The driver message of a source change that the new source's media or
// print mode refuses, by the source's kind; a kind of several bits, or of
// none of the rows, takes the other kinds' row.
struct SourceConflictRow {
    // A mask of entry kinds and the message numbers for them: refused media, refused media when
    // the new source has the kBorderlessAlt bit, and refused print mode. A number of 0 means that
    // no message is shown, though the change is still refused.
    DWORD kinds;
    int media, mediaBorderlessAlt, printMode;
};
constexpr SourceConflictRow kSourceConflictMessages[] = {
    {entry_kind::kGroup10, 42, 42, 43},
    {entry_kind::kGroup10Borderless | entry_kind::kGroup10Alt, 17, 17, 18},
    {entry_kind::kSpecialFeed | entry_kind::kSpecialFeedB, 39, 20, 28},
    {entry_kind::kSpecialFeedAlt | entry_kind::kSpecialFeedBAlt, 38, 38, 28},
    {entry_kind::kGroup1 | entry_kind::kGroup1Alt, 29, 29, 30},
    {entry_kind::kGroup4 | entry_kind::kGroup4Borderless | entry_kind::kGroup4Alt, 31, 31, 32},
    {entry_kind::kGroup2, 0, 0, 0},
    {entry_kind::kGroup80, 44, 44, 46},
    {entry_kind::kGroup80Borderless, 45, 45, 46},
};
constexpr SourceConflictRow kOtherSourceConflict = {0, 40, 40, 41};

}  // namespace

// Returns 0 when neither refusal bit is set. Refused media outranks a refused print mode: a
// kGroup10 source with both bits set gives 42, and with the print mode bit alone 43. For
// kSpecialFeed, refused media gives 39, or 20 when borderlessAlt is true.
int SourceConflictMessage(DWORD kind, int conflict, bool borderlessAlt) {
    const bool media = (conflict & source_check::kMediaRefused) != 0;
    if (!media && !(conflict & source_check::kPrintModeRefused)) return 0;
    // Clearing the lowest set bit leaves zero for exactly one bit: 0x10 & 0x0F is 0, while 0x30 &
    // 0x2F is 0x20. A kind of several bits could match more than one row, so it keeps the fallback
    // row.
    const bool oneKind = kind != 0 && (kind & (kind - 1)) == 0;
    const SourceConflictRow* row = &kOtherSourceConflict;
    for (const SourceConflictRow& r : kSourceConflictMessages)
        if (oneKind && (r.kinds & kind) != 0) row = &r;
    if (!media) return row->printMode;
    return borderlessAlt ? row->mediaBorderlessAlt : row->media;
}

void SourceChanged(HWND page, PageContext* context, int controlId) {
    CData* data = context->settings;
    int next = 0;
    // A choice in the list leaves the partner source, so the box is unticked and the settings
    // button disabled. Any other control id is taken as a click on the partner box, which moves to
    // the partner of the present source whichever way the tick went.
    if (controlId == kSourceList) {
        HWND list = GetDlgItem(page, kSourceList);
        const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
        if (selected == CB_ERR) return;
        next = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, selected, 0));
        Check(page, kPartnerCheck, false);
        Enable(page, kSourceSettingsButton, false);
    } else {
        next = data->GetPartnerSourceIndex();
    }
    NotifySheetChanged(page, context);
    if (next == data->GetSourceTableIndex()) return;

    // The new source is checked before anything is written. kGivenSource makes the check use the
    // index in the record, as the settings still hold the old source.
    SourceCheckRecord check{};
    check.flags = source_check::kGivenSource;
    check.sourceIndex = static_cast<WORD>(next);
    const int conflict = data->ValidateRecord(&check);
    // Just these two bits stop the change; other conflicts are let through here. The settings
    // still name the old source, so FillSourceList can put the list and the box back from them. A
    // message number of 0 makes the refusal silent.
    if (conflict & (source_check::kMediaRefused | source_check::kPrintModeRefused)) {
        const int kind =
            SourceConflictMessage(data->GetEntryFlags(next), conflict, SourceAt(data, next, source_a::kBorderlessAlt));
        if (kind != 0) ShowDriverMessage(page, context, MB_ICONEXCLAMATION, kind);
        Check(page, kPartnerCheck, false);
        Enable(page, kSourceSettingsButton, false);
        FillSourceList(page, context);
        return;
    }

    // Id and index are written as a pair. The bit tests after this point ask about the new source,
    // so none of them may move above these two lines.
    data->SetPaperSource(SourceId(data, next), 1);
    data->SetPaperSourceIndex(next, 1);
    if (SourceA(data, source_a::kBorderless)) {
        // The first matching group decides the notice, and a borderless source in none of these
        // groups shows none.
        int notice = 0;
        if (SourceB(data, cfgflags::source_b::kGroup10) || SourceB(data, cfgflags::source_b::kGroup40))
            notice = 19;
        else if (SourceB(data, cfgflags::source_b::kGroup4))
            notice = 35;
        else if (SourceB(data, cfgflags::source_b::kGroup80))
            notice = 47;
        if (notice != 0) ShowDriverMessage(page, context, MB_ICONINFORMATION, notice);
    }
    // A source without the borderless bit cannot keep a margin choice made for a borderless one,
    // so it goes back to the effective paper setting.
    if (data->TestModelFeatures(cfgflags::model_features::kMarginChoice) && !SourceA(data, source_a::kBorderless))
        data->SetMarginChoice(data->GetEffectivePaperSetting());
    if (data->TestModelHardware(cfgflags::model_hardware::kCutterInfo)) ChangeTwoSidedForSource(page, context, next);
    // Layout mode and duplex are settled before the controls are refreshed, because
    // ApplySourceCheckRules decides from the duplex state whether the source's rules run at all.
    if (SourceA(data, source_a::kFixedOutputPaper)) {
        data->SetLayoutMode(-2);
        data->SetDuplex(1);
    }
    if (!SourceA(data, source_a::kDuplex)) data->SetDuplex(1);

    RefreshPartnerControls(page, context);
    EnableTwoSidedGroup(page, context);
    // The argument 1 imposes the new source's default ticks. With any other value the boxes would
    // be enabled but keep the ticks of the previous source.
    ApplySourceCheckRules(page, context, 1);
    ShowTwoSidedLabels(page, context);
    FillPaperListForSource(page, context, data->GetSourceBitEx(next));
    FinishTwoSidedGroup(page, context);
    if (SourceA(data, source_a::kNoWatermark)) data->SetWatermarkOn(0);
    // The dependent settings are worked out after the source, paper and two-sided changes, since
    // they build on them. The fit controls follow, and the preview comes last so that it draws the
    // final state.
    data->ApplyBorderlessConstraints();
    data->RecomputeDependentSettings();
    if (data->TestModelFeatures(cfgflags::model_features::kPrintOption2On)) RefreshFitRadios(page, context);
    RefreshFitCheckBox(page, context);
    DrawSettingsPreview(page, context, kPaperIllustration);
}

// ------------------------------------------------------------ papers

void FillPaperList(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kPaperList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const int sources = SourceCountOf(data);
    // The source is looked up by its id; when no record has that id, the first source is used.
    int source = 0;
    for (int s = 0; s < sources; ++s) {
        if (SourceId(data, s) != data->GetDefaultSource()) continue;
        source = s;
        break;
    }
    const bool ownOutput = SourceAt(data, data->GetSourceTableIndex(), source_a::kFixedOutputPaper);
    // The mask holds two bits per source: the even one for a source with a fixed output paper, the
    // odd one otherwise. Source 3 gives bit 6 (0x40) or bit 7 (0x80). From source 16 on the shift
    // would leave the 32 bits, so the mask is 0.
    const DWORD bit = source < 16 ? DWORD{1} << ((2 * source) | (ownOutput ? 0 : 1)) : 0;
    const int builtIn = PaperCount(data);
    const int users = UserPaperCountOf(data);

    // The selected user paper may be gone because no user papers are left. The custom paper record
    // then replaces it, before the lists below compare against the paper size. The qualified call
    // uses CDevMode's own SetPaperSize instead of going through CData.
    if (data->IsUserPaperSelected() && users == 0) {
        for (int i = 0; i < builtIn; ++i) {
            if (!data->IsPaperIdAt(kCustomPaperId, i)) continue;
            data->SetPaperListIndex(i);
            data->CDevMode::SetPaperSize(kCustomPaperId);
            break;
        }
    }
    int added = 0;
    for (int i = 0; i < builtIn; ++i) {
        if (!data->IsPaperForSourceBits(i, bit)) continue;
        wchar_t name[kListTextChars];
        PaperName(context, i, name);
        AddEntry(list, name, i);
        // The stored list index is brought into line with the stored paper id while the entries
        // are added, so it is right even if the table position of that paper has changed.
        if (PaperId(data, i) == data->GetPaperSize()) data->SetPaperListIndex(i);
        ++added;
    }
    if (!(data->TestJobOptions(dmflags::job::kNoUserPapersOnPartner) && SourceA(data, source_a::kBorderless))) {
        for (int n = 0; n < users; ++n) {
            if (!data->TestUserPaperSourceMask(n, bit)) continue;
            // Built-in and user papers share one numbering, with user paper n at builtIn + n. With
            // 40 built-in papers, user paper 2 is 42. The same number is the entry's item data,
            // and PaperChanged relies on it.
            if (data->IsUserPaperSelected() && UserFieldOf(data, &CUcf::GetUserPaperId, n) == data->GetPaperSize())
                data->SetPaperListIndex(builtIn + n);
            wchar_t name[kUserPaperNameChars + 1];
            UserPaperName(data, n, name);
            AddEntry(list, name, builtIn + n);
        }
    }

    wchar_t name[kListTextChars] = {};
    if (data->IsUserPaperSelected()) {
        const int user = data->GetUserPaperIndex();
        UserPaperName(data, user, name);
        // The search begins after this entry, at added + user, so that a built-in paper of the
        // same name is passed over. With 12 built-in entries and user paper 2, start is 13 and
        // entry 14 is looked at first. The search wraps, so the name is also found further up when
        // filtered user papers have moved it.
        const LRESULT start = added + user - 1;
        // The user paper is not in the list, for instance because this source does not take it.
        // The last built-in record is stored and shown instead, which keeps settings and list in
        // step.
        if (SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(name)) ==
            CB_ERR) {
            data->SetPaperListIndex(builtIn - 1);
            PaperName(context, builtIn - 1, name);
            SelectExactName(list, name, -1);
            return;
        }
        SelectExactName(list, name, start);
        return;
    }
    PaperName(context, data->GetPaperIndex(), name);
    SelectExactName(list, name, -1);
}

void FillPaperListForSource(HWND page, PageContext* context, DWORD bit) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kPaperList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const int builtIn = PaperCount(data);
    const int users = UserPaperCountOf(data);
    bool found = false;
    for (int i = 0; i < builtIn; ++i) {
        if (!data->IsPaperForSourceBits(i, bit)) continue;
        wchar_t name[kListTextChars];
        PaperName(context, i, name);
        AddEntry(list, name, i);
        if (PaperId(data, i) != data->GetPaperSize()) continue;
        data->SetPaperListIndex(i);
        found = true;
    }
    // User papers are tried just when no built-in paper has the stored id, and no further than the
    // current user paper index. This pass settles the list index; the user entries themselves are
    // added further down.
    for (int n = 0; !found && n <= data->GetUserPaperIndex() && n < users; ++n) {
        if (!data->TestUserPaperSourceMask(n, bit) ||
            UserFieldOf(data, &CUcf::GetUserPaperId, n) != data->GetPaperSize())
            continue;
        data->SetPaperListIndex(builtIn + n);
        found = true;
    }
    // The source does not take the present paper, so a substitute is chosen: the first paper it
    // takes that has the capability bit for the region's measure, else the first it takes. If it
    // takes papers 0, 3 and 5 and just 5 has the bit, 5 is chosen; if none has it, 0 is. When it
    // takes no paper the index stays as it was.
    if (!found) {
        const int kind = UsMeasure() ? 2 : 1;
        int first = -1, chosen = -1;
        for (int i = 0; i < builtIn && chosen < 0; ++i) {
            if (!data->IsPaperForSourceBits(i, bit)) continue;
            if (first < 0) first = i;
            if (data->IsCapabilitySet(i, kind)) chosen = i;
        }
        if (chosen < 0) chosen = first;
        if (chosen >= 0) data->SetPaperListIndex(chosen);
    }

    // With this sheet feeder as a borderless source no user papers are listed. A user paper in the
    // settings therefore has no entry to select, and the name of the first built-in record is
    // looked for instead.
    const bool partnerSheetFeeder =
        data->TestOptionFlags(dmflags::option::kBorderlessSource) && data->GetDefaultSource() == kBorderlessSheetFeeder;
    const int index = data->GetPaperIndex();
    wchar_t name[kListTextChars] = {};
    if (index < builtIn)
        PaperName(context, index, name);
    else if (partnerSheetFeeder)
        PaperName(context, 0, name);
    else
        UserPaperName(data, index - builtIn, name);
    if (!partnerSheetFeeder) {
        for (int n = 0; n < users; ++n) {
            if (!data->TestUserPaperSourceMask(n, bit)) continue;
            wchar_t userName[kUserPaperNameChars + 1];
            UserPaperName(data, n, userName);
            const LRESULT at = AddEntry(list, userName, builtIn + n);
            if (UserFieldOf(data, &CUcf::GetUserPaperId, n) == data->GetPaperSize())
                SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        }
    }
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    bool lastFailed = count <= 0;
    for (LRESULT i = 0; i < count; ++i) {
        // CB_SELECTSTRING matches the beginning of a text, ignores case and starts after entry i,
        // wrapping round. For "A4" in the list "A4", "A4 X", the first pass selects "A4 X", which
        // differs; the second starts after entry 1, wraps to "A4" and stops. Moving the start on
        // is what gets past longer names with the same beginning.
        const LRESULT at = SendMessageW(list, CB_SELECTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
        lastFailed = at == CB_ERR;
        if (lastFailed) continue;
        wchar_t text[kListTextChars] = {};
        const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
        if (length >= 0 && length < kListTextChars)
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        if (lstrcmpW(text, name) == 0) break;
    }
    // A user paper cannot stay selected where none are listed, and a name that was not found
    // leaves nothing to show. The paper id becomes 9, which is DMPAPER_A4.
    if (partnerSheetFeeder && (lastFailed || data->IsUserPaperSelected())) {
        SendMessageW(list, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>(name));
        data->SetPaperSize(kA4);
    }
}

// Writes the width to pair[0] and the length to pair[1], so the caller must supply two ints. Unit
// 1 means that the stored values are in 0.1 mm; any other unit is passed on as inches.
void CustomSizeIn360(CData* data, int* pair) {
    const int unit = data->GetUnit();
    const int values[2] = {data->GetFreeWidth(), data->GetFreeLength()};
    // A record from outside may hold any size: keep it to what an int holds.
    for (int k = 0; k < 2; ++k) pair[k] = SaturatedInt(DotsFromPaperUnit(values[k], unit == 1, Rounding::Nearest));
}

void PaperChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kPaperList);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return;
    int index = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, selected, 0));
    const int builtIn = PaperCount(data);
    // The previous index is read before anything changes, because the refused case below needs it
    // to restore the selection.
    const int previous = data->GetPaperIndex();
    if (index < builtIn && data->IsPaperIdAt(kCustomPaperId, index)) {
        const INT_PTR result = RunSubDialog(page, UserPaperSizeDlgProc, kUserPaperTemplate);
        // A result of -1 stands for the custom size itself, which is written into the custom
        // paper's record. Otherwise the result is the user record index plus 1. With 20 built-in
        // papers, the custom one at 19, and user paper 2 chosen, 19 + 3 gives 22, which is builtIn
        // + 2. The sum is right because the custom paper is the last built-in record, and that
        // order must be kept.
        if (result == -1) {
            int pair[2] = {};
            CustomSizeIn360(data, pair);
            data->SetPaperRecordSize(index, pair, sizeof pair);
        } else {
            index += static_cast<int>(result);
        }
        data->SetPaperListIndex(index);
        // The dialog can save and delete user papers, so the entries are rebuilt after the new
        // index is stored.
        FillPaperList(page, context);
    } else if (index < builtIn) {
        // The tests run from left to right, so the output paper dialog opens just when the layout
        // is not scaled and the source cannot feed the paper. Its result 0 is Cancel: the entry of
        // the previous paper is found by item data and selected again, and the function returns
        // with the settings unchanged and the sheet not notified.
        if (data->TestLayoutFlags(dmflags::layout::kScaled) || data->IsPaperForSourceBits(index, data->GetSourceBit()) ||
            RunSubDialog(page, OutputPaperDlgProc, kOutputPaperTemplate) != 0) {
            data->SetPaperListIndex(index);
        } else {
            const LRESULT entries = SendMessageW(list, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < entries; ++i) {
                if (SendMessageW(list, CB_GETITEMDATA, i, 0) != previous) continue;
                SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                break;
            }
            return;
        }
    } else {
        data->SetPaperListIndex(index);
    }
    RefreshFitCheckBox(page, context);
    // An unscaled layout may call for a note about the paper. A scaled one gets no note; for
    // papers with this flag the half-turn box is set again from the settings instead.
    if (!data->TestLayoutFlags(dmflags::layout::kScaled))
        PaperNoteMessage(page, context);
    else if (GetCurrentPaperFlags(context) & cfgflags::paper::kOption456Bit800)
        Check(page, kRotateCheck, data->TestOptionFlags(dmflags::option::kReversed) != 0);
    NotifySheetChanged(page, context);
    DrawSettingsPreview(page, context, kPaperIllustration);
}

// ------------------------------------------------------------ lists 2247 and 2254

void FillDuplexMediaList(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kDuplexMediaList);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    int count = 0;
    data->GetOutputOptionRecordCount(&count);
    for (int i = 0; i < count; ++i) {
        wchar_t text[kListTextChars] = {};
        LoadText(context, kDuplexMediaTextBase + static_cast<UINT>(i), text, kListTextChars);
        AddEntry(list, text, i);
    }
    // Values count from 1 and entries from 0. A stored value of 0 gives -1, which clears the
    // selection.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(data->GetDuplexMedia() - 1), 0);
}

void DuplexMediaChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kDuplexMediaList);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return;
    // The item data is the index of an option record, and the value to store is read from that
    // record. It is not derived from the list position.
    const int value = FieldOf(data, &CCfgDat::GetOutputOptionValue,
                              static_cast<int>(SendMessageW(list, CB_GETITEMDATA, selected, 0)));
    if (value == data->GetDuplexMedia()) return;
    // Just the value 2 has conditions. The first that fails gives the message: the media type's
    // flag 2048 gives 6, the output paper's flag 0x20 gives 16, and duplex together with the
    // layout flag and the option record's own flag gives 14.
    if (value == 2) {
        int refusal = 0;
        int index = 0;
        if (data->TestMediaRecordFlags(data->GetMediaTypeIndex(), 2048)) {
            refusal = 6;
        } else {
            // The result tells which table the index belongs to: non-zero for the built-in papers,
            // zero for the user papers. The flags have to be read from that same table.
            const bool builtIn = data->GetOutputPaperId(&index) != 0;
            const int flags = builtIn ? FieldOf(data, &CCfgDat::GetPaperRecordFlags, index)
                                      : UserFieldOf(data, &CUcf::GetUserPaperFlags, index);
            if (flags & 0x20)
                refusal = 16;
            else if (data->IsDuplexWithLayoutFlag() && data->TestOutputOptionFlags(2, 1))
                refusal = 14;
        }
        if (refusal != 0) {
            ShowTableMessage(page, context, refusal);
            // The settings have not been touched yet, so refilling the list brings back the old
            // choice.
            FillDuplexMediaList(page, context);
            return;
        }
    }
    NotifySheetChanged(page, context);
    data->SetDuplexMedia(value);
    DrawSettingsPreview(page, context, kPaperIllustration);
}

void SourceWordChanged(HWND page, PageContext* context) {
    CData* data = context->settings;
    HWND list = GetDlgItem(page, kSourceWordList);
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return;
    const int value = static_cast<int>(SendMessageW(list, CB_GETITEMDATA, selected, 0));
    data->SetSourceWord(value);
    // The value 1 also resets the layout mode to -2, the same mode SourceChanged sets for a source
    // with a fixed output paper.
    if (value == 1) data->SetLayoutMode(-2);
    NotifySheetChanged(page, context);
    DrawSettingsPreview(page, context, kPaperIllustration);
}
