// Paper-source, media, duplex and print-mode queries of the settings
// object: one to three table tests each.
#include "Data.h"
#include "modeldata/CfgDatFlags.h"
#include "Units.h"

using namespace cfgflags;

// ------------------------------------------------------------ source ids

int CData::SourceRecordForId(int sourceId) {
    // The source in force is taken from its table index rather than searched by id; other ids go
    // through the search, which gives a negative index when there is no record.
    if (sourceId == GetDefaultSource()) return GetSourceTableIndex();
    return FindSourceRecord(sourceId);
}

// A special feed is not counted as borderless here, even when it carries a borderless bit.
// IsBorderlessCapable and FindListEntryC make no such exception, so the three can disagree about
// one source.
int CData::IsBorderlessSource(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    if (s < 0) return 0;
    const DWORD a = SourceFlagsA(s);
    return !(a & source_a::kSpecialFeed) && (a & (source_a::kBorderless | source_a::kBorderlessAlt)) ? 1 : 0;
}

int CData::IsSourceFlag4000(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    return s >= 0 && (SourceFlagsA(s) & source_a::kSpecialFeed) ? 1 : 0;
}

int CData::IsSourceFlag4000And40000(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    const DWORD both = source_a::kSpecialFeed | source_a::kBorderlessAlt;
    // Comparing with the whole mask demands both bits; a plain non-zero test would accept either
    // one.
    return s >= 0 && (SourceFlagsA(s) & both) == both ? 1 : 0;
}

int CData::IsSourceFlag4000Only(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    // Masks both bits and expects just the first, so a special feed that also has kBorderlessAlt
    // is refused.
    return s >= 0 && (SourceFlagsA(s) & (source_a::kSpecialFeed | source_a::kBorderlessAlt)) == source_a::kSpecialFeed
               ? 1
               : 0;
}

// The two tests cover a special feed with and without kBorderlessAlt, so together they answer the
// same as IsSourceFlag4000. No media is looked at.
int CData::IsMediaOrSourceSpecial(int sourceId) {
    return IsSourceFlag4000And40000(sourceId) || IsSourceFlag4000Only(sourceId) ? 1 : 0;
}

int CData::IsSourceInGroup1(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    return s >= 0 && (SourceFlagsB(s) & source_b::kGroup1) ? 1 : 0;
}

// Answers 1 or 0, not an entry. kBorderless is enough on any model, while kBorderlessAlt counts
// only on models with kBorderlessExtension.
int CData::FindListEntryC(int sourceId) {
    const int s = FindSourceRecord(sourceId);
    if (s < 0) return 0;
    const DWORD a = SourceFlagsA(s);
    return (a & source_a::kBorderless) ||
                   (TestModelHardware(model_hardware::kBorderlessExtension) && (a & source_a::kBorderlessAlt))
               ? 1
               : 0;
}

// This group resolves the id through SourceRecordForId, so for the default source it tests the
// record in force. The IsSourceFlag queries above search by id instead.
int CData::TestSourceFlagsB16(int sourceId) { return TestSourceFlagsB(SourceRecordForId(sourceId), source_b::kGroup10); }
int CData::TestSourceFlagsB4(int sourceId) { return TestSourceFlagsB(SourceRecordForId(sourceId), source_b::kGroup4); }
int CData::TestSourceFlagsB2(int sourceId) { return TestSourceFlagsB(SourceRecordForId(sourceId), source_b::kGroup2); }
int CData::TestSourceFlagsB1(int sourceId) { return TestSourceFlagsB(SourceRecordForId(sourceId), source_b::kGroup1); }
int CData::TestSourceFlagsB64(int sourceId) { return TestSourceFlagsB(SourceRecordForId(sourceId), source_b::kGroup40); }
int CData::TestSourceFlagsB8(int sourceId) { return TestSourceFlagsB(SourceRecordForId(sourceId), 8); }
int CData::TestSourceSpecialFeed(int sourceId) {
    return TestSourceFlagsA(SourceRecordForId(sourceId), source_a::kSpecialFeed);
}
int CData::TestSourceBorderlessAlt(int sourceId) {
    return TestSourceFlagsA(SourceRecordForId(sourceId), source_a::kBorderlessAlt);
}
int CData::TestSourceBorderless(int sourceId) {
    return TestSourceFlagsA(SourceRecordForId(sourceId), source_a::kBorderless);
}

int CData::IsUserPaperAllowedForSource(int sourceId) {
    const int s = SourceRecordForId(sourceId);
    if (s < 0 || s >= SourceCount()) return 0;
    const DWORD bit = GetSourceBitForIndex(s);
    const int papers = PaperTableCount();
    // The first record with the custom paper id decides, and later ones are not looked at. A
    // source without a bit, or a model without such a record, gives 0.
    for (int i = 0; i < papers; ++i)
        if (IsPaperIdAt(kCustomPaperId, i)) return IsPaperForSourceBits(i, bit) && bit != 0 ? 1 : 0;
    return 0;
}

int CData::IsUserSettingFlag20000(int settingIndex) {
    return IsBorderlessSource(GetDefaultSource()) && TestUserSettingItemFlags(settingIndex, 0x20000) ? 1 : 0;
}

// ------------------------------------------------------------ source indexes

int CData::GetSourceIndex() { return FindSourceIndexByBin(GetDefaultSource()); }

int CData::FindSourceEntry() { return GetSourceIndex(); }

int CData::IsBorderlessCapable(int sourceIndex) {
    // Takes a table index, where IsBorderlessSource takes a source id.
    return TestSourceFlagsA(sourceIndex, source_a::kBorderless | source_a::kBorderlessAlt);
}

int CData::IsBorderlessForPrintMode(int printModeIndex) {
    return IsBorderlessSource(GetDefaultSource()) && TestPrintModeFlags(printModeIndex, printmode::kBorderless) ? 1 : 0;
}

// Either the model flag or a source record with id 4 is enough.
int CData::HasManualFeed() { return TestModelHardware(model_hardware::kSourceChecks) || FindSourceRecord(4) >= 0 ? 1 : 0; }

// The tests run in order and the first shared bit that applies settles the answer, so moving one
// changes results. Sources that share none of the tested bits are in different groups.
int CData::IsSameSourceGroup(int first, int second) {
    const DWORD a1 = SourceFlagsA(first), a2 = SourceFlagsA(second);
    const DWORD b1 = SourceFlagsB(first), b2 = SourceFlagsB(second);
    auto bothA = [&](DWORD bit) { return (a1 & bit) && (a2 & bit); };
    auto bothB = [&](DWORD bit) { return (b1 & bit) && (b2 & bit); };
    if (bothB(source_b::kGroup80) || bothB(source_b::kGroup40)) return 1;
    // Both having kGroup40 was settled above, so at most one has it here. A source with kGroup10
    // and kGroup40 is thus kept apart from one with kGroup10 alone, and the later groups are not
    // tried.
    if (bothB(source_b::kGroup10)) return (b1 & source_b::kGroup40) || (b2 & source_b::kGroup40) ? 0 : 1;
    if (bothB(source_b::kGroup2000)) return 1;
    if (bothA(source_a::kSpecialFeed)) {
        // Two special feeds belong together on models without the extension. With it they must
        // also share kSpecialFeedB or bit 8; otherwise the answer is a final 0, even if they share
        // a later group.
        if (!TestModelHardware(model_hardware::kBorderlessExtension) || bothA(source_a::kSpecialFeedB)) return 1;
        return bothB(0x8) ? 1 : 0;
    }
    if (bothB(source_b::kGroup1) || bothB(source_b::kGroup4)) return 1;
    return bothB(source_b::kGroup2) ? 1 : 0;
}

// A borderless source's counterpart has borders, and the other way round.
int CData::FindBorderCounterpartSource(int start) {
    const bool borderless = IsBorderlessCapable(start) != 0;
    const int count = SourceCount();
    for (int i = 0; i < count; ++i) {
        if (!IsSameSourceGroup(start, i)) continue;
        // The start source can't match itself, as its own border state is equal. The lowest index
        // with the opposite state wins.
        if (borderless != (IsBorderlessCapable(i) != 0)) return i;
    }
    // Without a counterpart the start index comes back, so a caller detects that case by comparing
    // the result with what it passed in.
    return start;
}

int CData::GetBorderCounterpartSource() { return FindBorderCounterpartSource(GetSourceIndex()); }

// Ids without a mapping come back unchanged. As 257 and 259 are among them, converting an id twice
// does no harm.
int CData::GetBorderlessSourceId(int sourceId) {
    if (sourceId == 7) return 259;
    if (sourceId == 256) return 257;
    return sourceId;
}

// ------------------------------------------------------------ source masks

int CData::IsItemAvailableForSource(int itemIndex, int sourceId) {
    const DWORD bit = SourceBitOfId(sourceId);
    // A zero bit means that the id has no place in the masks, and it refuses before the mask is
    // tested. The user setting, media and print mode queries below follow the same rule.
    return bit != 0 && TestItemSourceMask(itemIndex, bit) ? 1 : 0;
}

int CData::IsSourceAvailableForItem(int sourceId, int itemIndex) { return IsItemAvailableForSource(itemIndex, sourceId); }

int CData::IsUserSettingAvailableForSource(int settingIndex, int sourceId) {
    const DWORD bit = SourceBitOfId(sourceId);
    return bit != 0 && TestUserSettingSourceMask(settingIndex, bit) ? 1 : 0;
}

int CData::IsMediaAvailableForSource(int mediaIndex, int sourceId) {
    const DWORD bit = SourceBitOfId(sourceId);
    return bit != 0 && TestMediaSourceMask(mediaIndex, bit) ? 1 : 0;
}

int CData::IsPrintModeAvailableForSource(int printModeIndex, int sourceId) {
    const DWORD bit = SourceBitOfId(sourceId);
    return bit != 0 && TestPrintModeSourceMask(printModeIndex, bit) ? 1 : 0;
}

int CData::IsMediaAvailableForSourceIndex(int mediaIndex, int sourceIndex) {
    // An index outside the table gives 0 before its bit is asked for.
    if (sourceIndex < 0 || sourceIndex >= SourceCount()) return 0;
    return TestMediaSourceMask(mediaIndex, GetSourceBitForIndex(sourceIndex));
}

int CData::IsPrintModeAvailableForSourceIndex(int printModeIndex, int sourceIndex) {
    if (sourceIndex < 0 || sourceIndex >= SourceCount()) return 0;
    return TestPrintModeSourceMask(printModeIndex, GetSourceBitForIndex(sourceIndex));
}

// Media is tested before the print mode, so when the source suits neither the code is 50, and 51
// means that the media itself is accepted.
int CData::GetSourceConflictCode(int mediaIndex, int sourceId) {
    if (!IsMediaAvailableForSource(mediaIndex, sourceId)) return 50;
    if (!IsPrintModeAvailableForSource(GetPrintModeIndex(), sourceId)) return 51;
    return 0;
}

int CData::GetItemSourceConflictCode(int sourceId) {
    if (IsItemAvailableForSource(FindItemForMediaAndColor(GetItemId()), sourceId)) return 0;
    // Only three ids have a conflict code: 256 and 257 give 2, and 259 gives 4. For other sources
    // the result is 0 even when the item is not available, so 0 doesn't prove that it is.
    if (sourceId == 256 || sourceId == 257) return 2;
    return sourceId == 259 ? 4 : 0;
}

int CData::FillSourceMediaMask(BYTE* record) {
    if (record == nullptr) return 0;
    const int media = GetMediaTypeIndex();
    // Keeps the sources that both the current media and the current print mode allow.
    DWORD mask = static_cast<DWORD>(FieldOf(&CCfgDat::GetMediaSourceMask, media)) &
                 static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeSourceMask, GetPrintModeIndex()));
    if (!TestModelHardware(model_hardware::kKeepAllSourceBits) && !TestInkOptions(dmflags::ink::kOption1)) {
        const int count = SourceCount();
        for (int s = 0; s < count; ++s) {
            if (!TestSourceFlagsA(s, source_a::kBorderless)) continue;
            // Each source owns two neighbouring bits, and the upper one of the first borderless
            // source is removed. For s = 3 that is bit 7, so a mask of 0xFF becomes 0x7F. From s =
            // 16 on the shift would pass the 32 bits of the mask, hence the test.
            if (2 * s + 1 < 32) mask &= ~(DWORD{1} << (2 * s + 1));
            // Stops at the first borderless source; later ones keep both bits.
            break;
        }
    }
    using cfgdat_fields::ItemProperties;
    WriteAt<DWORD>(record, cfgdat_fields::ItemSourceMask::offset, mask);
    // The flags are read back and one bit is changed, so the other item properties in the caller's
    // record survive.
    DWORD flags = ReadAt<DWORD>(record, ItemProperties::offset);
    if (TestMediaRecordFlags(media, media::kBorderlessOption))
        flags |= item108::kBorderlessMedia;
    else
        flags &= ~item108::kBorderlessMedia;
    WriteAt<DWORD>(record, ItemProperties::offset, flags);
    return 1;
}

int CData::FillSourceMediaMaskSimple(BYTE* record) {
    if (record == nullptr) return 0;
    // The plain intersection of the two masks: unlike FillSourceMediaMask, it removes no
    // borderless bit and leaves the item's property flags alone.
    WriteAt<DWORD>(record, 96,
                   static_cast<DWORD>(FieldOf(&CCfgDat::GetMediaSourceMask, GetMediaTypeIndex())) &
                       static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeSourceMask, GetPrintModeIndex())));
    return 1;
}

// ------------------------------------------------------------ duplex kinds

// Paper flags that refuse duplex kinds 1, 2 and 3; other kinds are free.
namespace {

template <class Test>
int PaperTakesKind(int kind, Test test) {
    // The flag look-up is passed in as a callable, so built-in and user papers share one table of
    // kinds although their flags come from different calls.
    switch (kind) {
        case 1: return !test(paper::kNoDuplexKind1);
        case 2: return !test(paper::kNoDuplexKind2);
        case 3: return !test(paper::kNoDuplexKind3);
        default: return 1;
    }
}

}  // namespace

int CData::CanSetSizeForKind(int paperIndex, int kind) {
    return PaperTakesKind(kind, [&](DWORD mask) { return TestPaperRecordFlags(paperIndex, mask); });
}

// The index counts user papers from 0; it is not the combined index that follows the built-in
// papers.
int CData::CanSetUserSizeForKind(int userPaperIndex, int kind) {
    return PaperTakesKind(kind, [&](DWORD mask) { return TestUserPaperFlags(userPaperIndex, mask); });
}

int CData::IsMediaAllowedForKind(int mediaIndex, int kind) {
    switch (kind) {
        case 1: return !TestMediaRecordFlags(mediaIndex, media::kNoDuplexKind1);
        case 2: return !TestMediaRecordFlags(mediaIndex, media::kNoDuplexKind2);
        case 3:
            // Kind 3 has no media flag of its own: the current duplex sub-state picks which flag
            // refuses, and a sub-state other than 1 or 2 refuses nothing.
            switch (GetDuplexSubState()) {
                case 1: return !TestMediaSecondFlags(mediaIndex, media2::kNoDuplexSub1);
                case 2: return !TestMediaSecondFlags(mediaIndex, media2::kNoDuplexSub2);
                default: return 1;
            }
        default: return 1;
    }
}

int CData::IsAutoDuplexAvailable(int sourceIndex, int kind) {
    int c = sourceIndex;
    // While the automatic feeder's defaults are in force and the duplex state is not 3, a kGroup40
    // source is judged by a kGroup2000 source with the same kBorderless bit. The loop has no
    // break, so the last match is used; without a match the given source stays.
    if (TestSourceFlagsB(c, source_b::kGroup40) && IsAutoBinDefault() && GetDuplexState() != 3) {
        const DWORD borderless = SourceFlagsA(c) & source_a::kBorderless;
        const int count = SourceCount();
        for (int i = 0; i < count; ++i)
            if (TestSourceFlagsB(i, source_b::kGroup2000) && (SourceFlagsA(i) & source_a::kBorderless) == borderless)
                c = i;
    }
    // Read after the replacement above, so that the flags belong to the source actually judged.
    const DWORD a = SourceFlagsA(c);
    switch (kind) {
        case 1: return (a & source_a::kNoDuplexKind1) ? 0 : 1;
        case 2: return (a & source_a::kNoDuplexKind2) ? 0 : 1;
        case 3:
            // For kind 3 the source's own refusal comes first. A source without borderless bits is
            // then accepted, and a borderless one only in duplex sub-state 2.
            if (TestSourceFlagsB(c, source_b::kNoDuplexKind3)) return 0;
            if (!(a & (source_a::kBorderlessAlt | source_a::kBorderless))) return 1;
            return GetDuplexSubState() == 2 ? 1 : 0;
        default: return 1;
    }
}

int CData::IsDuplexState3Active() {
    return (IsDuplexKindSupported(2) || IsDuplexKindSupported(3)) && GetDuplexState() == 3 ? 1 : 0;
}

// Media and source are checked first, then the papers with the output paper's id. An id found in
// no list refuses nothing and gives 1.
int CData::IsKindSupportedByCurrent(int kind) {
    if (!IsMediaAllowedForKind(GetMediaTypeIndex(), kind)) return 0;
    if (!IsAutoDuplexAvailable(GetSourceTableIndex(), kind)) return 0;
    const int outputPaper = GetOutputPaper();
    int result = 1;
    bool matched = false;
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn; ++i) {
        if (GetPaperSizeId(i) != outputPaper) continue;
        matched = true;
        // Several records may share one size id and all of them must accept the kind, so the loop
        // runs on: if the first accepts and the second refuses, the result is 0.
        if (!CanSetSizeForKind(i, kind)) result = 0;
    }
    // User papers are consulted only when no built-in record has the id.
    if (matched) return result;
    const int users = UserPaperCount();
    for (int j = 0; j < users; ++j)
        if (GetPaperSizeId(builtIn + j) == outputPaper && !CanSetUserSizeForKind(j, kind)) result = 0;
    return result;
}

// ------------------------------------------------------------ paper, media, print mode

int CData::GetOutputPaperId(int* index) {
    int local = 0;
    // Lets the rest write through one reference whether or not the caller wants the index.
    int& out = index != nullptr ? *index : local;
    const int paperId = LaidOutPaperId(GetOutputPaper(), GetPaperSizeId(GetPaperIndex()));
    if (GetPaperRecordA(0, paperId, &out)) return 1;
    if (GetPaperRecordB(0, paperId, &out)) return 0;
    // When neither search finds the paper, record 0 stands in and the result is 1, so callers go
    // on with a paper record rather than a user paper.
    out = 0;
    return 1;
}

// Flags of the output paper: a built-in record when the search gives 1,
// else the user paper it found.
namespace {

template <class Data>
int TestOutputPaperFlags(Data& data, DWORD mask) {
    int index = 0;
    return data.GetOutputPaperId(&index) ? data.TestPaperRecordFlags(index, mask) : data.TestUserPaperFlags(index, mask);
}

}  // namespace

int CData::IsPaperOrMediaRestricted() {
    return TestOutputPaperFlags(*this, paper::kRestricted) || TestMediaSecondFlags(GetMediaTypeIndex(), media2::kRestricted)
               ? 1
               : 0;
}

int CData::CheckMediaForOutputPaper(int take, int store) {
    int value = 0, result = 0;
    // A paper with the reset flag leaves both numbers at 0, so with store equal to 1 the stored
    // option is set to 0.
    if (!TestOutputPaperFlags(*this, paper::kOption416Reset)) {
        const int media = FieldOf(&CCfgDat::GetMediaRenderOption, GetMediaTypeIndex());
        value = take == 1 ? media : GetMediaOptionForRender();
        // Reports 1 when either option is 0. With a stored option of 3, a media option of 0 gives
        // 1 and a media option of 2 gives 0. When take is 1 both are the same number, so the media
        // alone decides.
        result = value == 0 || media == 0 ? 1 : 0;
    }
    if (store == 1) SetMediaOptionForRender(value);
    return result;
}

// The custom-size paper record takes the free size in memory, so that the
// tables describe the size the user chose; the file is not changed.
void CData::UpdateUserPaperEntry() {
    // The custom size matters as soon as either the page or the output paper uses it; otherwise
    // the table is left alone.
    if (GetPaperSize() != kCustomPaperId && GetOutputPaper() != kCustomPaperId) return;
    const int unit = GetUnit();
    const int size[2] = {static_cast<int>(DotsFromPaperUnit(GetFreeWidth(), unit == 1, Rounding::Nearest)),
                         static_cast<int>(DotsFromPaperUnit(GetFreeLength(), unit == 1, Rounding::Nearest))};
    const int papers = PaperTableCount();
    for (int i = 0; i < papers; ++i) {
        if (!IsPaperIdAt(kCustomPaperId, i)) continue;
        // Only the first custom record is changed. The free size is converted to dots first, with
        // the unit setting choosing the conversion.
        SetPaperRecordSize(i, size, sizeof size);
        return;
    }
}

int CData::IsMediaFlag128(int mediaIndex) { return TestMediaRecordFlags(mediaIndex, media::kColorOnly); }

int CData::GetDefaultMediaForKind(int kind) {
    // Kinds other than 1 and 2 have no default flag, so they get the id of the first media record.
    if (kind != 1 && kind != 2) return FieldOf(&CCfgDat::GetMediaRecordId, 0);
    const DWORD refused = kind == 1 ? media2::kNoDuplexSub1 : media2::kNoDuplexSub2;
    const DWORD offered = kind == 1 ? media2::kDefaultKind1 : media2::kDefaultKind2;
    const int count = MediaCount();
    for (int i = 0; i < count; ++i)
        if (!TestMediaSecondFlags(i, refused) && TestMediaSecondFlags(i, offered)) return FieldOf(&CCfgDat::GetMediaRecordId, i);
    // Reached when no media is both marked as the default for the kind and free of its refusing
    // flag; 0 then stands for no media.
    return 0;
}

void CData::ApplyMediaSourceByte() {
    const int media = GetMediaTypeIndex();
    int value = 0;
    const bool special = TestCurrentSourceA(source_a::kSpecialFeedB | source_a::kSpecialFeed) != 0;
    // The option is changed only when the look-up for the current kind of feed succeeds; otherwise
    // the earlier setting stays.
    if (special ? GetMediaSpecialFeedOption(media, &value) : GetMediaOrdinaryFeedOption(media, &value)) SetMediaOptionForSource(value);
}

int CData::IsPrintModeFlag() {
    return TestPrintModeFlags(GetPrintModeIndex(), printmode::kPrintModeFlag) && TestOptionFlags(dmflags::option::kBorderlessSource) ? 1 : 0;
}

int CData::GetPrintModeDetails() {
    const int printMode = GetPrintModeIndex();
    int value = 0;
    // The colour mode chooses both the companion print mode and the block of rules read from it,
    // and the two must match. Modes other than 0 and 2 use the colour block.
    switch (GetColorModeWord()) {
        case 0: value = FieldOf(&CCfgDat::GetPrintModeMonoBlockColorRules, GetCompanionPrintModeMono(printMode)); break;
        case 2: value = FieldOf(&CCfgDat::GetPrintModeThirdBlockColorRules, GetCompanionPrintModeKind2(printMode)); break;
        default: value = FieldOf(&CCfgDat::GetPrintModeColorBlockColorRules, GetCompanionPrintModeColor(printMode)); break;
    }
    // Of the rules just one bit is reported, as 1 or 0.
    return (value & color_rules::kMode6Keep) ? 1 : 0;
}

// Looks at no paper: the result rests on a model capability, colour mode 1 and a flag of the
// current print mode.
int CData::IsRollPaperMode() {
    return TestModelCapabilities(model_capabilities::kColorPrintModeFlag) && GetColorModeWord() == 1 &&
                   TestPrintModeSecondFlags(GetPrintModeIndex(), printmode2::kColorFlagged)
               ? 1
               : 0;
}

int CData::IsColorPrintModeMethod2() {
    // The option word is read only when the mode above applies and the adjust method is 2.
    if (!IsRollPaperMode() || GetColorAdjustMethod() != 2) return 0;
    const int option = GetOptionWord9();
    return option == 6 || option == 10 || option == 11 || option == 12 ? 1 : 0;
}

// Swaps codes in pairs, so applying it twice returns the original code on either kind of model; a
// new case must be added in both directions to keep this. Codes without a case, such as 3, come
// back unchanged.
int CData::GetItemDisplayKind(int code) {
    const bool f = TestModelHardware(model_hardware::kBorderlessExtension) != 0;
    switch (code) {
        // The partner of 0 depends on the model. With the extension 0 and 10 change places and 12
        // stays; without it 0 and 12 change places and 10 stays.
        case 0: return f ? 10 : 12;
        case 1: return f ? 41 : 1;
        case 2: return 4;
        case 4: return 2;
        case 10: return f ? 0 : 10;
        case 12: return f ? 12 : 0;
        case 33: return f ? 34 : 33;
        case 34: return f ? 33 : 34;
        case 35: return 37;
        case 36: return 38;
        case 37: return 35;
        case 38: return 36;
        case 41: return f ? 1 : 41;
        case 42: return 43;
        case 43: return 42;
        case 46: return 47;
        case 47: return 46;
        case 48: return 49;
        case 49: return 48;
        case 50: return 51;
        case 51: return 50;
        default: return code;
    }
}
