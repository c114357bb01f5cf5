// Rules that several items share: borderless sources, fit, the changes of
// source and paper with what follows them, media re-selection, quality
// lists, colour management, the bidirectional lock and the poster.
#include <algorithm>

#include "DataWrapperForPic.h"
#include "PicInternal.h"
#include "settings/Data.h"

namespace {

// Model information flags and record flags the rules read.
constexpr DWORD kInfoFitChoice = 0x800000;        // info word 20: fit by the model
constexpr DWORD kInfoSourceListFit = 16;          // info word 20
constexpr DWORD kInfoMarginChoice = 0x8000;       // info word 20
constexpr DWORD kInfoExtension = 512;             // info word 28
constexpr DWORD kSourceFitA = 0x20000;            // source word A
constexpr DWORD kSourceFitB = 256;                // source word B
constexpr DWORD kSourceMediaFitB = 0x4000;        // source word B
constexpr DWORD kMediaFitB = 64;                  // media word B
constexpr DWORD kMediaFitA = 0x200000;            // media word A
constexpr DWORD kPaperFitB = 1024;                // paper word B: field 46 decides

// The record of the paper in force: the private paper index, or for a
// user paper the record of the user-defined size.
int PaperIndexInForce(CDataWrapperForPic& w, CData& d, int* index) {
    // ApplyUserPaperChange gives a user paper a list index at or past the paper record count,
    // where no paper record exists, so the record of the custom size stands in for it.
    if (d.IsUserPaperSelected()) return w.FindPaperIndex(kCustomPaperId, true, index);
    *index = d.GetPaperIndex();
    return kPicOk;
}

}  // namespace

// The plain borderless flag counts on every model, while the alternative flag counts only on
// models that carry kInfoExtension.
bool CDataWrapperForPic::IsBorderlessSource() {
    CData& d = *m_pSettings;
    const int s = d.GetSourceTableIndex();
    if (d.TestSourceFlagsA(s, cfgflags::source_a::kBorderless)) return true;
    return d.TestModelHardware(kInfoExtension) && d.TestSourceFlagsA(s, cfgflags::source_a::kBorderlessAlt);
}

// ------------------------------------------------------------ fit

int CDataWrapperForPic::ReadFitState(int* state) {
    // The first rule that applies decides, in the order source flags, model flag, option of the
    // paper record, rotated-margins print option. State 1 matches bit 1 of FitChoices and fit mode
    // 2 of RederiveFit; state 2 matches bit 2 and mode 3. Keep the order the same in all three
    // when a rule changes.
    CData& d = *m_pSettings;
    const int s = d.GetSourceTableIndex();
    const int m = d.GetMediaTypeIndex();
    if (d.TestSourceFlagsB(s, kSourceFitB) || d.TestSourceFlagsA(s, kSourceFitA)) {
        *state = 1;
        return kPicOk;
    }
    if (d.TestModelFeatures(kInfoFitChoice)) {
        *state = 2;
        return kPicOk;
    }
    int paper = 0;
    PIC_TRY(PaperIndexInForce(*this, d, &paper));
    // A source and media that both carry their fit flag leave the choice to the print option, so
    // the paper's own option is not looked at for them.
    if (!(d.TestSourceFlagsB(s, kSourceMediaFitB) && d.TestMediaSecondFlags(m, kMediaFitB)) &&
        d.TestPaperRecordFlags(paper, kPaperFitB)) {
        // Option 1 fixes state 2. Options 0 and 3 fix nothing and fall through to the print option
        // below, and any other value fixes state 1.
        int option = 0;
        if (!d.GetPaperPrintOption(paper, &option)) return kPicOtherFailure;
        if (option == 1) {
            *state = 2;
            return kPicOk;
        }
        if (option != 0 && option != 3) {
            *state = 1;
            return kPicOk;
        }
    }
    *state = 1;
    // The rotated-margins option normally means state 2. It is overruled, and state 1 kept, only
    // when the model extension, both source tests and the media flag all hold together.
    if (d.TestPrintOptions(dmflags::print_options::kRotatedMargins)) {
        const bool kept = d.TestModelHardware(kInfoExtension) && d.TestSourceFlagsA(s, cfgflags::source_a::kBorderlessAlt) &&
                          d.TestSourceFlagsB(s, cfgflags::source_b::kGroup4 | cfgflags::source_b::kGroup10) &&
                          d.TestMediaRecordFlags(d.FindMediaTypeIndexById(d.GetMediaId()), kMediaFitA);
        *state = kept ? 1 : 2;
    }
    return kPicOk;
}

// Returns the fit states the current settings allow as bits: 1 for state 1, 2 for state 2, 3 for a
// free choice, with 4 added from the source's flag field. The source and model rules come first,
// as in ReadFitState, so a state forced there is also the only one offered here.
int CDataWrapperForPic::FitChoices() {
    CData& d = *m_pSettings;
    const int s = d.GetSourceTableIndex();
    const int m = d.GetMediaTypeIndex();
    int bits = 0;
    if (d.TestSourceFlagsB(s, kSourceFitB) || d.TestSourceFlagsA(s, kSourceFitA)) {
        bits = 1;
    } else if (d.TestModelFeatures(kInfoFitChoice)) {
        bits = 2;
    } else if (d.TestSourceFlagsB(s, kSourceMediaFitB) && d.TestMediaSecondFlags(m, kMediaFitB)) {
        bits = 3;
    } else {
        int paper = 0, papers = 0;
        // The output paper's record is used if there is one, then the custom paper's, and failing
        // both the last record of the table.
        if (!d.GetPaperRecordA(2, d.GetOutputPaper(), &paper) && !d.GetPaperRecordA(2, kCustomPaperId, &paper)) {
            d.GetPaperRecordCount(&papers);
            paper = papers - 1;
        }
        if (d.TestPaperRecordFlags(paper, kPaperFitB)) {
            int option = -1;
            if (!d.GetPaperPrintOption(paper, &option)) option = -1;
            // The option values mean the same as in ReadFitState: 0 and 3 leave both states open,
            // 1 leaves only state 2, and 2 leaves only state 1. An option that cannot be read
            // becomes -1 and offers neither.
            bits = option == 0 || option == 3 ? 3 : option == 1 ? 2 : option == 2 ? 1 : 0;
        } else if (d.TestMediaRecordFlags(m, kMediaFitA)) {
            bits = 1;
        } else if (d.TestModelFeatures(kInfoSourceListFit)) {
            // Under this model flag a borderless default source is held to state 2, while any
            // other source may take either state.
            bits = d.IsBorderlessSource(d.GetDefaultSource()) ? 2 : 3;
        } else {
            bits = 1;
        }
    }
    // The field is bits 8 to 11 of source word A, and the values 1 and 2 both add bit 4 to
    // whatever was found above. A word of 0x1234 masks to 0x200, so bits 3 becomes 7.
    int field = 0;
    d.GetSourceFlagsA(s, &field);
    if ((field & 0xF00) == 0x100 || (field & 0xF00) == 0x200) bits |= 4;
    return bits;
}

// Gathers the FitChoices bits over all sources, media and papers of the model, independent of what
// is selected now.
int CDataWrapperForPic::FitCapabilities() {
    CData& d = *m_pSettings;
    int sources = 0, media = 0, papers = 0;
    d.GetSourceRecordCount(&sources);
    d.GetMediaRecordCount(&media);
    d.GetPaperRecordCount(&papers);
    const bool modelFit = d.TestModelFeatures(kInfoFitChoice) != 0;
    int bits = modelFit ? 2 : 0;
    // Records whether some source lacks both fit flags, since only such a source lets the media
    // and paper rules matter. The loop ends once bit 1 is set and such a source is known, as
    // further sources could add nothing.
    bool sourceWithout = false;
    for (int s = 0; s < sources; ++s) {
        if (d.TestSourceFlagsA(s, kSourceFitA) || d.TestSourceFlagsB(s, kSourceFitB))
            bits |= 1;
        else
            sourceWithout = true;
        if ((bits & 1) && sourceWithout) break;
    }
    bool mediaFree = false;
    for (int m = 0; m < media; ++m) {
        if (d.TestMediaRecordFlags(m, kMediaFitA))
            bits |= 1;
        else if (d.TestModelFeatures(kInfoSourceListFit))
            mediaFree = true;
        // Leaving here may skip a later media that would set mediaFree. That loses nothing,
        // because mediaFree can only add bits 1 and 2, which are both set at this point.
        if (d.TestMediaSecondFlags(m, kMediaFitB)) {
            bits |= 1 | 2;
            break;
        }
    }
    for (int p = 0; p < papers; ++p) {
        if (d.TestPaperRecordFlags(p, kPaperFitB)) {
            int option = 0;
            d.GetPaperPrintOption(p, &option);
            if (option == 0 || option == 3) bits |= 1 | 2;
            if (option == 1) bits |= 2;
            if (option == 2) bits |= 1;
        } else if (!modelFit && sourceWithout && mediaFree) {
            bits |= 1 | 2;
            break;
        }
    }
    // Bit 4 needs its own pass over the sources, because the first source loop may stop before the
    // last of them.
    for (int s = 0; s < sources; ++s) {
        int field = 0;
        d.GetSourceFlagsA(s, &field);
        if ((field & 0xF00) == 0x100 || (field & 0xF00) == 0x200) bits |= 4;
    }
    return bits;
}

// Writes the fit mode that the source, model, media and paper dictate: mode 2 stands for state 1
// of ReadFitState and mode 3 for state 2. Where no rule dictates one, the mode already set stays,
// which keeps the user's choice across source and paper changes.
int CDataWrapperForPic::RederiveFit() {
    CData& d = *m_pSettings;
    const int s = d.GetSourceTableIndex();
    if (d.TestSourceFlagsA(s, kSourceFitA) || d.TestSourceFlagsB(s, kSourceFitB)) {
        d.SetFitMode(2);
        return kPicOk;
    }
    if (d.TestModelFeatures(kInfoFitChoice)) {
        d.SetFitMode(3);
        return kPicOk;
    }
    // Models with the extension are decided by the default source and then the media before the
    // paper is asked. If none of the three tests holds, the paper's option still applies.
    if (d.TestModelHardware(kInfoExtension)) {
        const int source = d.GetDefaultSource();
        if (d.IsMediaOrSourceSpecial(source)) {
            d.SetFitMode(2);
            return kPicOk;
        }
        if (d.IsBorderlessSource(source)) {
            d.SetFitMode(3);
            return kPicOk;
        }
        if (d.TestMediaRecordFlags(d.GetMediaTypeIndex(), kMediaFitA)) {
            d.SetFitMode(2);
            return kPicOk;
        }
    }
    int paper = 0;
    PIC_TRY(PaperIndexInForce(*this, d, &paper));
    if (d.TestPaperRecordFlags(paper, kPaperFitB)) {
        // Only options 1 and 2 force a mode. Options 0 and 3 leave the choice open, so the current
        // mode is not touched.
        int option = 0;
        d.GetPaperPrintOption(paper, &option);
        if (option == 1) d.SetFitMode(3);
        if (option == 2) d.SetFitMode(2);
    }
    return kPicOk;
}

// ------------------------------------------------------------ source and paper changes

void CDataWrapperForPic::ApplyMediaLayoutRule() {
    // Runs after each source or paper change, once the media has been settled, because the flag is
    // read from the media now in force.
    CData& d = *m_pSettings;
    if (d.TestMediaRecordFlags(d.GetMediaTypeIndex(), cfgflags::media::kNoDuplexKind2)) d.SetDuplexLayoutState2(0);
}

// Stores the source first, since the fit and media steps read the settings as they then stand. A
// failing step returns at once and the settings written before it stay changed, so undoing them is
// up to the caller.
int CDataWrapperForPic::ApplySourceChange(int sourceId) {
    CData& d = *m_pSettings;
    // Must be read before SetPaperSource overwrites it; the margin choice below is applied only
    // when the source really changes.
    const int previous = d.GetDefaultSource();
    d.SetPaperSource(sourceId, 1);
    PIC_TRY(RederiveFit());
    PIC_TRY(ReselectMedia(sourceId));
    if (d.TestModelFeatures(kInfoMarginChoice) && sourceId != previous) d.ApplyPaperMarginChoice();
    // The table index is looked up only now, after the new source is stored, so the flag tests
    // below see the new source and not the former one.
    const int s = d.GetSourceTableIndex();
    if (d.TestSourceFlagsA(s, cfgflags::source_a::kNoOption472)) ApplyCutMode(1);
    if (d.TestSourceFlagsA(s, cfgflags::source_a::kSpecialFeed | cfgflags::source_a::kSpecialFeedB)) {
        d.ChangeSourceOptions(1, 0);
        d.ChangeOptionWord(64, 0);
        d.ChangeOptionWord(32, 0);
        d.ChangeOptionWord(256, 0);
        d.ChangeSourceOptions(2, 0);
    }
    ApplyMediaLayoutRule();
    if (d.TestSourceFlagsA(s, cfgflags::source_a::kFixedOutputPaper)) d.SetLayoutMode(-2);
    // A source without the duplex flag cannot keep a duplex setting carried over from the former
    // source, so it is put back to simplex.
    if (!d.TestSourceFlagsA(s, cfgflags::source_a::kDuplex)) d.SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
    // Both recalculations come last so that they work from the final source, media, layout and
    // duplex values.
    d.RecomputeDependentSettings();
    d.RefreshDerived();
    return kPicOk;
}

// Keeps the current media if the source accepts both it and the current print mode; otherwise
// picks one from the media list. ApplySourceChange has already stored the new source when this
// runs.
int CDataWrapperForPic::ReselectMedia(int sourceId) {
    CData& d = *m_pSettings;
    const int m = d.GetMediaTypeIndex();
    const int color = d.GetColorModeWord();
    // Each source takes two bits in the masks and the lower one is tested, so source index 3 gives
    // 0x40. An index below 0 or above 15 gives 0, which matches no mask and therefore leads to the
    // list below.
    const DWORD bit = SourceLowBit(d.FindSourceIndexByBin(sourceId));
    int mediaSources = 0, modeSources = 0;
    if (!d.GetMediaSourceMask(m, &mediaSources)) return kPicReadFailed;
    if (static_cast<DWORD>(mediaSources) & bit) {
        // The mask alone is not enough: on a borderless source, a media with this flag is turned
        // down while the colour mode is 0.
        const bool refused = d.TestSourceFlagsA(d.FindSourceIndexByBin(sourceId), cfgflags::source_a::kBorderless) &&
                             d.TestMediaRecordFlags(m, cfgflags::media::kColorOnBorderless) && color == 0;
        if (!d.GetPrintModeSourceMask(d.GetPrintModeIndex(), &modeSources)) return kPicReadFailed;
        if (!refused && (static_cast<DWORD>(modeSources) & bit)) return kPicOk;
    }
    PicValueList allowed;
    PIC_TRY(ValuesFromListFunction<int>(
        allowed, [&](int* out, int capacity, int* count) { return ListMedia(out, capacity, count, false); }));
    int media = static_cast<int>(d.GetMediaType());
    // The current media stays if the list holds it or is empty; otherwise the first entry replaces
    // it. With a list of 3 and 7, media 5 becomes 3 and media 7 stays.
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), media) == allowed.end()) media = allowed.front();
    int index = 0;
    // ApplyItemChange is given the media's table index and not its id, hence the lookup. It is
    // called even when the media id stays the same.
    PIC_TRY(FindMediaIndex(media, &index));
    d.ApplyItemChange(5, index);
    return kPicOk;
}

// Handles papers that have a paper record; ApplyUserPaperChange does the same for the user's own
// papers. userSize holds length, then width, and is used only with the custom paper id. It may be
// null, in which case the size from the record stands.
int CDataWrapperForPic::ApplyPaperChange(int paperId, const int* userSize) {
    CData& d = *m_pSettings;
    d.SetPaperSize(static_cast<short>(paperId));
    int index = 0;
    PIC_TRY(FindPaperIndex(paperId, true, &index));
    d.SetPaperListIndex(index);
    int size[2] = {};
    if (!d.GetPaperRecordSize(index, size, sizeof size)) return kPicReadFailed;
    int width = 0, length = 0;
    // Record sizes are width first and are scaled by 254/360, so 360 units, one inch, become 254
    // tenths of a millimetre as the DEVMODE counts them. A width of 2976 gives 2099.7, rounded to
    // 2100.
    PIC_TRY(PicMulDiv(&width, size[0], 254, 360));
    PIC_TRY(PicMulDiv(&length, size[1], 254, 360));
    d.SetPaperLength(length);
    d.SetPaperWidth(width);
    if (paperId == kCustomPaperId && userSize != nullptr) {
        d.SetUnit(1);
        d.SetPaperSize(static_cast<short>(kCustomPaperId));
        // The DEVMODE length and width are signed 16-bit fields. If either value is too large,
        // both are set to 0 and both field bits are cleared, so no half-valid size is announced. A
        // length of 40000 with a width of 2100 therefore leaves 0 and 0 there.
        const bool fits = userSize[0] <= 0x7FFF && userSize[1] <= 0x7FFF;
        d.SetPaperLength(fits ? userSize[0] : 0);
        d.SetPaperWidth(fits ? userSize[1] : 0);
        d.SetFields(fits ? d.GetFields() | DM_PAPERLENGTH | DM_PAPERWIDTH
                         : d.GetFields() & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH));
        // The free size takes width before length, the reverse of userSize. It is stored in full
        // even when the DEVMODE fields could not hold it.
        const int pair[2] = {userSize[1], userSize[0]};
        d.SetFreeSize(pair);
    }
    int flags = 0;
    PIC_TRY(GetPaperFlags(paperId, &flags));
    // The lower bits are tested first and win if both groups are set. With neither set, the layout
    // mode stays as it was.
    if (flags & kPicPaperLowerBits) {
        d.SetLayoutMode(-2);
    } else if (flags & kPicPaperUpperBits) {
        d.SetLayoutMode(2);
        d.SetOutputPaperSize(d.GetOutputPaper());
    }
    // The media defaults come before the layout rule, which reads the media, and the fit comes
    // last because it depends on the paper and media settled above.
    d.RecomputeMediaDefaults();
    ApplyMediaLayoutRule();
    return RederiveFit();
}

int CDataWrapperForPic::ApplyUserPaperChange(int paperId) {
    CData& d = *m_pSettings;
    d.SetPaperSize(static_cast<short>(paperId));
    int index = 0, papers = 0;
    PIC_TRY(FindUserPaperIndex(paperId, true, &index));
    d.GetPaperRecordCount(&papers);
    // User papers are numbered after the paper records in the list index: with 40 records, user
    // paper 2 gets index 42.
    d.SetPaperListIndex(papers + index);
    int size[2] = {};
    if (!d.GetUserPaperExtent(index, size, sizeof size)) return kPicReadFailed;
    // A size not marked with unit 1 is scaled by 254/100, which turns hundredths of an inch into
    // tenths of a millimetre: 850 becomes 2159. A size in unit 1 is used as it stands.
    if (!d.TestUserPaperUnit(index, 1)) {
        PIC_TRY(PicMulDiv(&size[0], size[0], 254, 100));
        PIC_TRY(PicMulDiv(&size[1], size[1], 254, 100));
    }
    d.SetPaperLength(size[1]);
    d.SetPaperWidth(size[0]);
    d.SetLayoutMode(-2);
    d.RecomputeMediaDefaults();
    ApplyMediaLayoutRule();
    return RederiveFit();
}

// ------------------------------------------------------------ quality

int CDataWrapperForPic::ScanQuality(bool full) {
    // Collects the quality values the item entries offer into m_scanValues, sorted and without
    // duplicates. A full scan takes every entry; otherwise an entry must match the current media,
    // colour mode and source. The scan keeps its state in members, so each call overwrites the
    // result of the one before.
    CData& d = *m_pSettings;
    m_scanValues.clear();
    m_bScanAll = full ? 1 : 0;
    m_nScanColor = d.GetColorModeWord();
    m_nScanMedia = static_cast<int>(d.GetMediaType());
    m_dwScanSourceBit = d.GetSourceBit();
    int entries = 0;
    d.GetItemCountAB(&entries);
    for (int i = 0; i < entries; ++i) {
        if (!d.GetItemMediaId(i, &m_nEntryMedia) || !d.GetItemColorMode(i, &m_nEntryColor)) return kPicReadFailed;
        if (!m_bScanAll && (m_nEntryMedia != m_nScanMedia || m_nEntryColor != m_nScanColor ||
                            !d.TestItemSourceMask(i, m_dwScanSourceBit)))
            continue;
        int kind = 0, value = -1;
        d.GetItemSettingsMode(i, &kind);
        // Kinds 0 and 6 turn the entry's level into a value in reverse order: levels 0 and 1 give
        // 3, level 2 gives 2, level 3 gives 1. Kind 1 yields only 5 or 4, from record ids 15 and
        // 6. All else stays -1 and is skipped.
        if (kind == 0 || kind == 6) {
            int level = -1;
            d.GetItemQualityLevel(i, &level);
            value = level == 0 || level == 1 ? 3 : level == 2 ? 2 : level == 3 ? 1 : -1;
        } else if (kind == 1 && d.TestItemUnknown112(i)) {
            int key = 0;
            d.GetItemRecordId(i, &key);
            value = key == 15 ? 5 : key == 6 ? 4 : -1;
        }
        if (value < 0) continue;
        // In text mode the first entry that yields the wanted value supplies the text id, and
        // later ones leave it alone. This must come before the duplicate check, which concerns
        // only the value list.
        if (m_bTextMode && value == m_nWantedValue && m_nFoundTextId < 0) PIC_TRY(QualityTextIdOf(i, kind, &m_nFoundTextId));
        if (std::find(m_scanValues.begin(), m_scanValues.end(), value) == m_scanValues.end()) m_scanValues.push_back(value);
    }
    std::sort(m_scanValues.begin(), m_scanValues.end());
    return kPicOk;
}

// Kind 1 builds the id from the record id, so 15 gives 1615. Other kinds use the table: the row is
// the entry's type, and the first column serves level 1, the second levels 2 and 3. Type 2 at
// level 3 gives 1712. Level 0 or a type outside 0 to 4 gives id 0, which is a valid answer and not
// a failure.
int CDataWrapperForPic::QualityTextIdOf(int entry, int kind, int* textId) {
    static const int kTextIds[5][2] = {{1700, 1710}, {1701, 1700}, {1702, 1712}, {1703, 1713}, {1704, 1714}};
    CData& d = *m_pSettings;
    if (kind == 1) {
        int key = 0;
        d.GetItemRecordId(entry, &key);
        *textId = 1600 + key;
        return kPicOk;
    }
    int type = 0, level = 0;
    d.GetItemUnknown4(entry, &type);
    d.GetItemQualityLevel(entry, &level);
    if (level < 0 || level > 3) return kPicNotAllowed;
    if (level == 0 || type < 0 || type > 4) {
        *textId = 0;
        return kPicOk;
    }
    *textId = kTextIds[type][level == 1 ? 0 : 1];
    return kPicOk;
}

// Runs a scan limited to the current settings with text mode on; the wanted value and the found id
// travel through members. A value that no matching entry offers ends as kPicNotAllowed.
int CDataWrapperForPic::FindQualityTextId(int wanted, int* textId) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (textId == nullptr) return kPicNotAllowed;
    return PicGuarded([&] {
        m_bTextMode = 1;
        m_nWantedValue = wanted;
        // -1 marks that nothing was found yet, since 0 is an id that QualityTextIdOf can return.
        m_nFoundTextId = -1;
        const int result = ScanQuality(false);
        m_bTextMode = 0;
        PIC_TRY(result);
        if (m_nFoundTextId < 0) return kPicNotAllowed;
        *textId = m_nFoundTextId;
        return kPicOk;
    });
}

// ------------------------------------------------------------ colour management

// The item entry the model gives for the current settings by default: its
// pair (field 16, field 18).
int CDataWrapperForPic::FindDefaultEntry(int* pair) {
    // The entries form two runs, the second starting at index firstCount. The search goes from the
    // exact entry for the current choice to ever looser matches, but media, colour mode and source
    // must agree in all of them.
    CData& d = *m_pSettings;
    const int media = d.GetMediaId(), color = d.GetColorModeWord(), level = d.GetQualityLevel();
    const int kind = d.GetItemId(), printMode = d.GetPrintModeId();
    const DWORD bit = d.GetSourceBit();
    int firstCount = 0, secondCount = 0;
    d.GetItemCountA(&firstCount);
    d.GetItemCountB(&secondCount);
    auto field = [&](int (CCfgDat::*get)(int, int*), int i) {
        int v = 0;
        return (d.*get)(i, &v) ? v : -1;
    };
    auto matches = [&](int i) {
        return field(&CCfgDat::GetItemMediaId, i) == media && field(&CCfgDat::GetItemColorMode, i) == color &&
               d.TestItemSourceMask(i, bit);
    };
    // The entry of the lowest level below 4 (the first of equals) among
    // those that pass, or -1.
    auto lowestLevel = [&](auto passes) {
        int found = -1, best = 4;
        for (int i = 0; i < firstCount; ++i) {
            if (!matches(i) || !passes(i)) continue;
            const int l = field(&CCfgDat::GetItemQualityLevel, i);
            if (l < best) {
                best = l;
                found = i;
            }
        }
        return found;
    };
    auto firstSecond = [&](auto passes) {
        for (int i = firstCount; i < firstCount + secondCount; ++i)
            if (matches(i) && d.TestItemUnknown112(i) && passes(i)) return i;
        return -1;
    };
    int found = -1;
    // Choice 1 looks in the first run for the current quality level. Choice 0 in settings mode 1
    // looks in the second run for the current record id. Any other combination goes straight to
    // the fallbacks.
    if (d.GetItemChoice() == 1) {
        for (int i = 0; i < firstCount && found < 0; ++i)
            if (matches(i) && field(&CCfgDat::GetItemQualityLevel, i) == level) found = i;
    } else if (d.GetItemChoice() == 0 && d.GetSettingsMode() == 1) {
        found = firstSecond([&](int i) { return field(&CCfgDat::GetItemRecordId, i) == kind; });
    }
    // The fallbacks are, in order: the lowest level with the same print mode, a second-run entry
    // with the same print mode, and the lowest level with any print mode.
    if (found < 0) {
        auto samePrintMode = [&](int i) { return field(&CCfgDat::GetItemPrintModeId, i) == printMode; };
        found = lowestLevel(samePrintMode);
        if (found < 0) found = firstSecond(samePrintMode);
        if (found < 0) found = lowestLevel([](int) { return true; });
    }
    if (found < 0) return kPicReadFailed;
    pair[0] = field(&CCfgDat::GetItemColorAdjustMethod, found);
    pair[1] = field(&CCfgDat::GetItemCorrectionMethod, found);
    return kPicOk;
}

int CDataWrapperForPic::ColorManagementValue(int type, int kind, int* value) {
    *value = -1;
    // Undoes the coding of ApplyColorManagement: type 2 is value 4 and type 4 is value 2. Only
    // type 0 is told apart by its kind, and any other type stays -1.
    if (type == 2) *value = 4;
    if (type == 4) *value = 2;
    if (type != 0) return kPicOk;
    switch (kind) {
        case 3: *value = 2; return kPicOk;
        case 6: *value = 3; return kPicOk;
        case 8: *value = 6; return kPicOk;
        case 10: *value = 7; return kPicOk;
        case 0:
        case 1:
        case 2:
        case 4:
        case 5: {
            PicValueList extended;
            // ListColorManagement includes 5 whenever ColorItem() is 1 and otherwise lists 1
            // alone, so this answers 5 in the first case and 1 in the second.
            PIC_TRY(ListColorManagement(PIC_ITEM_COLORMANAGEMENTEX, extended, false));
            *value = std::find(extended.begin(), extended.end(), 5) != extended.end() ? 5 : 1;
            return kPicOk;
        }
        default: return kPicOk;
    }
}

int CDataWrapperForPic::ReadColorManagement(int item, int* value, bool defaultMode) {
    CData& d = *m_pSettings;
    if (ColorItem() != 1) {
        *value = 1;
        return kPicOk;
    }
    int pair[2] = {d.GetColorAdjustMethod(), d.GetCorrectionMethod()};
    // In default mode the pair of the model's default entry replaces the one currently set.
    if (defaultMode) PIC_TRY(FindDefaultEntry(pair));
    PIC_TRY(ColorManagementValue(pair[0], pair[1], value));
    // The plain item knows only values 1 to 5, so a current value of 6 or 7 reads as -1 there
    // while the extended item returns it. Kind 10, for example, is 7 for the extended item and -1
    // for the plain one.
    if (!defaultMode && item == PIC_ITEM_COLORMANAGEMENT && (*value < 1 || *value > 5)) *value = -1;
    return kPicOk;
}

int CDataWrapperForPic::ListColorManagement(int item, PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    list.clear();
    if (!full && ColorItem() != 1) {
        list = {1};
        return kPicOk;
    }
    // 1 and 5 are offered without any flag; the rest depends on the bits gathered from the print
    // modes. A full list joins all print modes and colour modes, otherwise only those in force
    // count.
    PicValueList working = {1, 5};
    DWORD correction = 0, adjustment = 0;
    int (CCfgDat::*const corrections[])(int, int*) = {&CCfgDat::GetPrintModeMonoBlockColorRules, &CCfgDat::GetPrintModeColorBlockColorRules,
                                                       &CCfgDat::GetPrintModeThirdBlockColorRules};
    int (CCfgDat::*const adjustments[])(int, int*) = {&CCfgDat::GetPrintModeMonoBlockRankFlags, &CCfgDat::GetPrintModeColorBlockRankFlags,
                                                       &CCfgDat::GetPrintModeThirdBlockRankFlags};
    auto collect = [&](int record, int colorMode) {
        int c = 0, a = 0;
        if (!(d.*corrections[colorMode])(record, &c) || !(d.*adjustments[colorMode])(record, &a)) return false;
        correction |= static_cast<WORD>(c);
        adjustment |= static_cast<WORD>(a);
        return true;
    };
    if (full) {
        int modes = 0;
        if (!d.GetPrintModeRecordCount(&modes)) return kPicReadFailed;
        for (int p = 0; p < modes; ++p)
            for (int colorMode = 0; colorMode < 3; ++colorMode)
                if (!collect(p, colorMode)) return kPicReadFailed;
    } else {
        // The block is read from the companion record of the current print mode for the colour
        // mode in force. Any colour mode other than 1 or 2 uses the mono companion and block 0.
        const int printMode = d.GetPrintModeIndex();
        const int colorMode = d.GetColorModeWord();
        const int record = colorMode == 1   ? d.GetCompanionPrintModeColor(printMode)
                           : colorMode == 2 ? d.GetCompanionPrintModeKind2(printMode)
                                            : d.GetCompanionPrintModeMono(printMode);
        if (!collect(record, colorMode == 1 || colorMode == 2 ? colorMode : 0)) return kPicReadFailed;
    }
    // Each pair is a value and the bits that offer it. Values 2 and 5 can arrive from two places,
    // which is why duplicates are removed below. Corrections 258 with adjustments 72 give 4, 2, 2
    // and 3 besides 1 and 5, and end as 1, 2, 3, 4, 5.
    static const PicValueMask kCorrections[] = {{4, 2}, {2, 256}};
    static const PicValueMask kAdjustments[] = {{5, 1 | 2 | 4 | 16 | 32}, {2, 8}, {3, 64}, {7, 1024}, {6, 256}};
    AppendValuesForBits(working, correction, kCorrections, std::size(kCorrections));
    AppendValuesForBits(working, adjustment, kAdjustments, std::size(kAdjustments));
    for (int v : working)
        if (item == PIC_ITEM_COLORMANAGEMENTEX || (v >= 1 && v <= 5)) list.push_back(v);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return kPicOk;
}

int CDataWrapperForPic::ApplyColorManagement(int item, int value) {
    CData& d = *m_pSettings;
    if (ColorItem() != 1) return kPicOk;
    if (item == PIC_ITEM_COLORMANAGEMENT && (value < 1 || value > 5)) return kPicNotAllowed;
    // Value 1 asks for the model's default and is replaced by that entry's value before anything
    // is written. The extended item is used so that 6 and 7 can come back; -1 ends in the default
    // case as kPicNotAllowed.
    if (value == 1) PIC_TRY(ReadColorManagement(PIC_ITEM_COLORMANAGEMENTEX, &value, true));
    bool reset = false;
    int type = -1, kind = -1;
    switch (value) {
        case 1:
        case 5: reset = true; break;
        case 2: kind = 3; break;
        case 3: kind = 6; break;
        case 4: type = 2; break;
        case 6: kind = 8; break;
        // Value 7 takes both steps: the reset clears the earlier correction, then kind 10 is
        // written over it. Values 1 and 5 stop after the reset.
        case 7:
            reset = true;
            kind = 10;
            break;
        default: return kPicNotAllowed;
    }
    if (reset) {
        d.SetExtraItemFlags(d.GetExtraItemFlags() & ~2);
        d.SetColorCorrection(0);
        d.SetColorAdjustMethod(0);
        d.SetColorCorrectionByMode();
        d.SetCmModeFive();
    }
    if (type >= 0) {
        d.SetColorAdjustMethod(type);
        d.SetICMMethod(DMICMMETHOD_DRIVER);
        d.SetColorCorrectionByMode();
        d.SetColorCorrection(0);
        d.SetCmModeFive();
    }
    if (kind >= 0) {
        // Value 6 does not store 8 itself but the correction the print mode names for the current
        // colour mode. Nothing has been written yet for this value, so a failed read leaves the
        // settings unchanged.
        if (kind == 8) {
            int (CCfgDat::*const fields[])(int, int*) = {&CCfgDat::GetPrintModeMonoBlockCorrectionForMethod2, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod2,
                                                          &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod2};
            const int colorMode = d.GetColorModeWord();
            if (colorMode < 0 || colorMode > 2 || !(d.*fields[colorMode])(d.GetPrintModeIndex(), &kind))
                return kPicReadFailed;
        }
        // Kind 3 is stored with type 4 and the other kinds with type 0, the pairing
        // ColorManagementValue relies on when it reads the setting back.
        int writtenType = 0;
        if (kind == 3) {
            writtenType = 4;
        } else if (kind == 6 || kind == 8 || kind == 9) {
            d.SetColorAdjust0(0);
            d.SetColorAdjust1(0);
            d.SetColorAdjust2(0);
            d.SetColorAdjust3(0);
            d.SetColorAdjust4(0);
            d.SetColorAdjust5(0);
        }
        d.SetColorAdjustMethod(writtenType);
        d.SetCorrectionMethod(kind);
        d.SetColorCorrection(0);
        d.SetCmModeFive();
    }
    return kPicOk;
}

// ------------------------------------------------------------ bidirectional printing

int CDataWrapperForPic::IsBidirectionalAdjustable(bool* adjustable) {
    // The answer stays false, with kPicOk, when the source carries flag 512. Otherwise the option
    // of the companion print mode for the current colour mode decides, and only 0 and 3 leave the
    // user a choice.
    CData& d = *m_pSettings;
    *adjustable = false;
    if (d.TestSourceFlagsB(d.GetSourceTableIndex(), 512)) return kPicOk;
    const int printMode = d.GetPrintModeIndex();
    int value = 0, read = 0;
    switch (d.GetColorModeWord()) {
        case 1: read = d.GetPrintModeColorBlockInk4Option(d.GetCompanionPrintModeColor(printMode), &value); break;
        case 2: read = d.GetPrintModeThirdBlockInk4Option(d.GetCompanionPrintModeKind2(printMode), &value); break;
        default: read = d.GetPrintModeMonoBlockInk4Option(d.GetCompanionPrintModeMono(printMode), &value); break;
    }
    if (!read) return kPicReadFailed;
    *adjustable = value == 0 || value == 3;
    return kPicOk;
}

// ------------------------------------------------------------ poster

bool CDataWrapperForPic::HasPosterCapability() {
    // Asks about the model and not the current settings: at least one source without the
    // layout-free flag and at least one paper whose kind is neither 2 nor 3. PosterDivisionBits
    // applies similar tests to what is selected.
    CData& d = *m_pSettings;
    int sources = 0, papers = 0;
    d.GetSourceRecordCount(&sources);
    d.GetPaperRecordCount(&papers);
    bool source = false, paper = false;
    for (int s = 0; s < sources && !source; ++s) source = !d.TestSourceFlagsA(s, cfgflags::source_a::kBorderlessLayoutFree);
    for (int p = 0; p < papers && !paper; ++p) {
        int kind = 0;
        paper = d.GetPaperRecordKind(p, &kind) && kind != 2 && kind != 3;
    }
    return source && paper;
}

int CDataWrapperForPic::PosterDivisionBits() {
    CData& d = *m_pSettings;
    if (d.TestSourceFlagsA(d.GetSourceTableIndex(), cfgflags::source_a::kBorderlessLayoutFree) && d.IsBorderlessAvailable() != 1 && d.IsBorderlessBlocked() != 1)
        return 0;
    // Both the paper and the output paper must be of a kind that allows posters, and duplex rules
    // them out as well.
    const int paperKind = d.GetPaperKind(), outputKind = d.GetOutputPaperKind();
    if (paperKind == 2 || paperKind == 3 || outputKind == 2 || outputKind == 3) return 0;
    if (d.IsDuplexOn() == 1) return 0;
    // The bits build up with the limit: -1 gives one division, -2 adds the second and -3 the
    // third.
    switch (d.GetPosterLimitForPaper()) {
        case -3: return 7;
        case -2: return 3;
        case -1: return 1;
        default: return 0;
    }
}

// The words -1, -2 and -3 give masks with the lowest 4, 9 and 16 bits set, the squares of 2, 3 and
// 4. Any other word gives an empty mask.
int CDataWrapperForPic::PosterMask() {
    switch (m_pSettings->GetMultiPageWord()) {
        case -1: return 0x000F;
        case -2: return 0x01FF;
        case -3: return 0xFFFF;
        default: return 0;
    }
}
