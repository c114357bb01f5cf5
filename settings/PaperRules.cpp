// Paper, source and output-paper rules: what follows when the paper
// source, the paper or the output paper changes, the locale's default
// papers, and the checks that the merge of caller records uses.
#include "Data.h"
#include "Units.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Values the record's bits named here must keep.
static_assert(dmflags::layout::kScaling == 0xF);

// The largest value of the signed 16-bit paper size fields in DEVMODE.
constexpr int kLargestPaperExtent = 32767;
constexpr DWORD kPaperExtentFields = DM_PAPERLENGTH | DM_PAPERWIDTH;

// The measurement setting of the user's locale: 1 metric, 2 inch, 0 when
// it reads neither "0" nor "1".
int LocaleMeasure() {
    wchar_t measure[3] = {};
    // The second character must be the terminator, so a longer setting that merely begins with 0
    // or 1 is not taken for either.
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 3) || measure[1] != 0) return 0;
    return measure[0] == L'0' ? 1 : measure[0] == L'1' ? 2 : 0;
}

}  // namespace

// ------------------------------------------------------------ small look-ups

int CData::GetDefaultPaperIndexForSource() {
    // Among the papers the source can feed, the first one of the locale's kind wins, then the
    // first of any kind. Capability bit 1 stands for metric locales and bit 2 for the others.
    const int kinds = IsMetricLocale() ? 1 : 2;
    const DWORD bit = GetSourceBit();
    const int papers = PaperTableCount();
    int first = -1;
    for (int i = 0; i < papers; ++i) {
        if (!IsPaperForSourceBits(i, bit)) continue;
        if (IsCapabilitySet(i, kinds)) return i;
        if (first < 0) first = i;
    }
    // 0 can mean record 0 or no paper at all for this source, and the caller cannot tell the two
    // apart.
    return first < 0 ? 0 : first;
}

// The paper index runs through one joint list: first the model's papers, then the user papers,
// whose own index is the joint one less the table's count.
int CData::GetPaperKind() {
    const int index = GetPaperIndex();
    const int builtIn = PaperTableCount();
    if (index >= 0 && index < builtIn) return FieldOf(&CCfgDat::GetPaperRecordKind, index);
    if (index >= builtIn && index - builtIn <= UserPaperCount()) return FieldOf(&CUcf::GetUserPaperLandscape, index - builtIn);
    // An index outside the list, such as a negative one, takes the kind of the custom paper's
    // record.
    for (int i = 0; i < builtIn; ++i)
        if (IsPaperIdAt(kCustomPaperId, i)) return FieldOf(&CCfgDat::GetPaperRecordKind, i);
    return 0;
}

// The search goes by id alone and ignores the source bits, so the first record with the id decides
// even if it belongs to another source.
int CData::GetOutputPaperKind() {
    const int paperId = GetOutputPaper();
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn; ++i)
        if (IsPaperIdAt(paperId, i)) return FieldOf(&CCfgDat::GetPaperRecordKind, i);
    const int users = UserPaperCount();
    for (int j = 0; j < users; ++j)
        if (FieldOf(&CUcf::GetUserPaperId, j) == paperId) return FieldOf(&CUcf::GetUserPaperLandscape, j);
    return 0;
}

int CData::GetDefaultPaperDimensions(int* width, int* length) {
    int size[2] = {};
    // The size is looked up by paper id and not by paper index, so whoever changes the paper must
    // store the new id before calling this.
    GetPaperSizeEntry(GetPaperSize(), size, 0);
    if (width != nullptr) *width = MmFrom360(size[0]);
    if (length != nullptr) *length = MmFrom360(size[1]);
    return 1;
}

int CData::IsSourceFlagWordEqual(int sourceIndex) {
    return SourceFlagsA(sourceIndex) == SourceFlagsA(GetSourceTableIndex()) ? 1 : 0;
}

DWORD CData::GetSourceBitEx(int sourceIndex) {
    if (sourceIndex < 0 || sourceIndex > 15) return 0;
    // Source 2 uses bit 5 (0x20), the upper bit of its pair, or bit 4 (0x10) when its output paper
    // is fixed. Papers marked for one bit alone are therefore fit for one of these cases only.
    return DWORD{1} << (2 * sourceIndex + (TestSourceFlagsA(sourceIndex, source_a::kFixedOutputPaper) ? 0 : 1));
}

int CData::GetSourceSizeLimits(int* minWidth, int* maxWidth, int* maxLength, int* minLength, int sourceId) {
    int maximum[2] = {}, minimum[2] = {};
    // An unknown source id leaves zeros in both arrays. The outputs are still written then, and
    // the result of 0 is the sign of it.
    const int s = FindSourceRecord(sourceId);
    if (s >= 0) {
        GetSourceMaxCustomSize(s, maximum, sizeof maximum);
        GetSourceMinCustomSize(s, minimum, sizeof minimum);
    }
    // Width and length alternate irregularly here: minimum width, maximum width, maximum length,
    // minimum length. The order must match outs below and the parameters.
    int limits[4] = {minimum[0], maximum[0], maximum[1], minimum[1]};
    // The records hold 0.1 mm. In any unit other than 1 a limit of 2540 is handed out as 1000
    // hundredths of an inch.
    if (GetUnit() != 1)
        for (int& limit : limits) limit = HundredthsInchFromMm(limit);
    int* outs[4] = {minWidth, maxWidth, maxLength, minLength};
    for (int k = 0; k < 4; ++k)
        if (outs[k] != nullptr) *outs[k] = limits[k];
    return s >= 0 ? 1 : 0;
}

void CData::GetSourceCapabilities(int* minWidth, int* maxWidth, int* maxLength, int* minLength) {
    GetSourceSizeLimits(minWidth, maxWidth, maxLength, minLength, GetDefaultSource());
}

void CData::RecomputeMediaDefaults() {
    const int index = GetPaperIndex();
    const int builtIn = PaperTableCount();
    // The joint index has to be reduced by the table's count before it can name a user paper.
    const int paperFlag = index < builtIn ? TestPaperRecordFlags(index, 1) : TestUserPaperFlags(index - builtIn, 1);
    // The paper or the option word forces job option 8 on. Without either, the print mode decides,
    // so the option can also be cleared here.
    if (TestOptionWord(dmflags::option_word::kNoLengthMargins) || paperFlag)
        ChangeJobOptions(dmflags::JobOptionWord{8}, 1);
    else
        ChangeJobOptions(dmflags::JobOptionWord{8}, TestPrintModeFlags(GetPrintModeIndex(), printmode::kNoOption512));
}

int CData::FindSourceForMedia() {
    const int media = GetMediaTypeIndex();
    const int count = SourceCount();
    // The first source without a conflict wins. If every source conflicts with the media, the
    // result is 0, the same as for a match at source 0.
    for (int s = 0; s < count; ++s)
        if (GetSourceConflictCode(media, FieldOf(&CCfgDat::GetSourceRecordId, s)) == 0) return s;
    return 0;
}

// ------------------------------------------------------------ paper records in the record

// A built-in paper becomes the paper, with its size in 0.1 mm.
void CData::StoreBuiltInPaper(int index) {
    // The index must lie in the model's table. Index, id and size are written together so that
    // they keep naming the same paper; the output paper is not touched.
    int size[2] = {};
    GetPaperRecordSize(index, size, sizeof size);
    SetPaperIndex(index);
    CDevMode::SetPaperSize(FieldOf(&CCfgDat::GetPaperRecordId, index));
    SetPaperLength(MmFrom360(size[1]));
    SetPaperWidth(MmFrom360(size[0]));
}

// Sizes the public fields cannot hold are not stored at all.
void CData::StorePaperExtent(int width, int length) {
    // One side too large is enough to drop both: 2100 by 40000 stores 0 by 0 and clears both field
    // bits, so no reader takes half a size for a whole one.
    if (width <= kLargestPaperExtent && length <= kLargestPaperExtent) {
        SetPaperWidth(width);
        SetPaperLength(length);
        SetFields(GetFields() | kPaperExtentFields);
    } else {
        SetPaperWidth(0);
        SetPaperLength(0);
        SetFields(GetFields() & ~kPaperExtentFields);
    }
}

// Roll paper and the rear source's borderless mode print on the paper's
// nominal width.
int CData::NominalWidthWanted() {
    // Option 256 counts only together with source 257, while a source word of 1 is enough for any
    // source.
    return (GetDefaultSource() == 257 && TestOptionWord(256)) || GetSourceWord() == 1 ? 1 : 0;
}

void CData::SyncPaperListIndex() {
    const DWORD bit = GetSourceBit();
    // The mask is widened by the next higher bit, so 0x10 becomes 0x30 and a paper marked for
    // either bit is accepted.
    const DWORD both = bit | (bit << 1);
    const int paperId = GetPaperSize();
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn; ++i) {
        // The index is derived from the id, so the paper stays the same and only its place in the
        // joint list is refreshed.
        if (IsPaperForSourceBits(i, both) && IsPaperIdAt(paperId, i)) {
            SetPaperIndex(i);
            return;
        }
    }
    const int users = UserPaperCount();
    for (int j = 0; j < users; ++j) {
        if (TestUserPaperSourceMask(j, both) && FieldOf(&CUcf::GetUserPaperId, j) == paperId) {
            SetPaperIndex(builtIn + j);
            return;
        }
    }
    // With no match the paper itself is replaced, by id and index. The size fields are not written
    // here; in ApplyPaperChange, StorePaperDimensions follows and does that.
    const int fallback = GetDefaultPaperIndexForSource();
    CDevMode::SetPaperSize(FieldOf(&CCfgDat::GetPaperRecordId, fallback));
    SetPaperIndex(fallback);
}

void CData::StorePaperDimensions() {
    int w = 0, l = 0;
    GetDefaultPaperDimensions(&w, &l);
    SetPaperLength(l);
    int width = w;
    const int paperId = GetPaperSize();
    const int builtIn = PaperTableCount();
    const int index = GetPaperIndex();
    // Only the width is replaced by the nominal one. The length stays the one read from the paper
    // table by id.
    if (NominalWidthWanted()) {
        if (paperId == kCustomPaperId) {
            width = GetUnit() == 2 ? MmFromHundredthsInch(GetFreeWidth()) : GetFreeWidth();
        } else if (paperId >= kFirstUserId) {
            // The look-up gives a joint index. If that lies before the user papers, the result is
            // negative, nothing is read and the width becomes 0.
            const int user = FindPaperListIndexById(paperId) - builtIn;
            int size[2] = {};
            if (user >= 0) GetUserPaperExtent(user, size, sizeof size);
            width = GetUnit() == 2 ? MmFromHundredthsInch(size[0]) : size[0];
        } else {
            int size[2] = {};
            GetPaperRecordSize(FindPaperListIndexById(paperId), size, sizeof size);
            width = MmFrom360(size[0]);
        }
    }
    StorePaperExtent(width, l);
    // A user paper brings its own unit with it: 1 for metric, 2 for inch.
    if (index >= builtIn) SetUnits(TestUserPaperUnit(index - builtIn, 1) ? 1 : 2);
}

void CData::CheckPaperForSource() {
    const DWORD a = GetSourceBit();
    // The document paper is tested with the wider mask b, the output paper further down with a
    // alone. A paper can thus pass as document paper and still fail as output paper.
    const DWORD b = a | (a << 1);
    const int paperId = GetPaperSize();
    const int output = GetOutputPaper();
    const int builtIn = PaperTableCount();
    bool found = false, feedable = false;
    // The loop does not stop at a match, since it settles both papers in one pass. If several
    // records fit the document paper, the last one gives the index.
    for (int i = 0; i < builtIn; ++i) {
        if (IsPaperIdAt(paperId, i) && IsPaperForSourceBits(i, b)) {
            SetPaperIndex(i);
            found = true;
        }
        if (IsPaperIdAt(output, i) && IsPaperForSourceBits(i, a)) feedable = true;
    }
    const int users = UserPaperCount();
    // Only the first user paper with the id is returned, and the callers then test the source bits
    // of that one.
    auto firstUser = [&](int id) {
        for (int j = 0; j < users; ++j)
            if (FieldOf(&CUcf::GetUserPaperId, j) == id) return j;
        return -1;
    };
    if (!found) {
        const int user = firstUser(paperId);
        if (user >= 0 && TestUserPaperSourceMask(user, b)) {
            SetPaperIndex(builtIn + user);
            int w = 0, l = 0;
            GetDefaultPaperDimensions(&w, &l);
            int size[2] = {};
            GetUserPaperExtent(user, size, sizeof size);
            const int nominal = GetUnit() == 2 ? MmFromHundredthsInch(size[0]) : size[0];
            StorePaperExtent(NominalWidthWanted() ? nominal : w, l);
        } else {
            // Neither table has the paper for this source, so the first model paper that fits
            // replaces it. Its id is stored before the dimensions are read, because these are
            // looked up by id.
            for (int i = 0; i < builtIn; ++i) {
                if (!IsPaperForSourceBits(i, b)) continue;
                SetPaperIndex(i);
                CDevMode::SetPaperSize(FieldOf(&CCfgDat::GetPaperRecordId, i));
                int w = 0, l = 0;
                GetDefaultPaperDimensions(&w, &l);
                int size[2] = {};
                GetPaperRecordSize(i, size, sizeof size);
                StorePaperExtent(NominalWidthWanted() ? MmFrom360(size[0]) : w, l);
                break;
            }
        }
    }
    if (!feedable) {
        const int user = firstUser(output);
        // A user paper that the source can feed keeps the output paper as it is. Otherwise the
        // first fitting model paper takes over, and if there is none the old one stays.
        if (user >= 0 && TestUserPaperSourceMask(user, a)) return;
        for (int i = 0; i < builtIn; ++i) {
            if (!IsPaperForSourceBits(i, a)) continue;
            SetOutputPaper(FieldOf(&CCfgDat::GetPaperRecordId, i));
            break;
        }
    }
}

// ------------------------------------------------------------ source chain

void CData::ApplySourceChange(int kind, int, int user) {
    // For kind 15 the table index is what changed and the id follows from it; for any other kind
    // the id leads and the index follows. Both must agree before the rules below run, since some
    // read the index and others the id.
    int s;
    if (kind == 15) {
        // The stored index is signed: a negative one names no source either.
        s = GetSourceTableIndex();
        if (s < 0 || s >= SourceCount()) s = FindSourceForMedia();
        SetSourceTableIndex(s);
        SetDefaultSource(FieldOf(&CCfgDat::GetSourceRecordId, s));
    } else {
        s = FindSourceRecord(GetDefaultSource());
        if (s < 0) {
            // An id that the model does not have is replaced by the first source that suits the
            // media.
            SetDefaultSource(FieldOf(&CCfgDat::GetSourceRecordId, FindSourceForMedia()));
            s = FindSourceRecord(GetDefaultSource());
            if (s < 0) s = 0;
        }
        SetSourceTableIndex(s);
    }
    // This reads the flags through the stored index, so it has to come after the index is set. It
    // may clear option 256, which the lines below then settle.
    ApplySourceOptionFlags();
    const DWORD flags = SourceFlagsA(s);
    const bool extension = TestModelHardware(model_hardware::kBorderlessExtension) != 0;
    // With the extension, option 256 is on exactly when the source has kSpecialFeed without
    // kSpecialFeedB. Without the extension it can be cleared here but is not set.
    if (extension)
        ChangeOptionWord(256, !(flags & source_a::kSpecialFeed) || (flags & source_a::kSpecialFeedB) ? 0 : 1);
    else if (!(flags & source_a::kSpecialFeed))
        ChangeOptionWord(256, 0);
    const int sourceId = GetDefaultSource();
    if (extension && TestLayoutFlags(dmflags::layout::kPercentage) && (IsBorderlessSource(sourceId) || IsSourceFlag4000And40000(sourceId)))
        SetLayoutMode(-2);
    // Sources 4 and 259 are exempt from the size check. For the others, a custom or user size
    // beyond the limits gives way to the locale's default paper.
    if (sourceId != 4 && sourceId != 259 && IsCustomSizeOutsideSource()) ComputeDefaultPaperForLocale();
    ApplySourceFeedRules(user);
    SelectPaperForSource(GetSourceBitEx(s));
    RecomputeResolution();

    const DWORD bit = GetSourceBit();
    const int output = GetOutputPaper();
    int index = 0;
    // The output paper is judged apart from the document paper: it stays if any record with its
    // id, in either table, takes the current source bit.
    bool outputStays = false;
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn && !outputStays; ++i) outputStays = IsPaperIdAt(output, i) && IsPaperForSourceBits(i, bit);
    const int users = UserPaperCount();
    for (int j = 0; j < users && !outputStays; ++j)
        outputStays = FieldOf(&CUcf::GetUserPaperId, j) == output && TestUserPaperSourceMask(j, bit);
    if (!outputStays) {
        index = GetDefaultPaperIndexForSource();
        SetOutputPaper(FieldOf(&CCfgDat::GetPaperRecordId, index));
        // The resolution was worked out above with the old output paper, so it is done again after
        // the change.
        RecomputeResolution();
    }
    if (!TestModelHardware(model_hardware::kRollPaper)) ApplySourceSpecialRules(user);
    RecomputeMediaDefaults();
    if (flags & source_a::kFixedOutputPaper) {
        SetLayoutMode(-2);
        if (!IsAutoDuplexAvailable(GetSourceTableIndex(), GetDuplexState())) SetDuplex(DMDUP_SIMPLEX);
    }
    // Duplex survives only if the source has the duplex flag and automatic duplex is available for
    // its present state.
    if (!(flags & source_a::kDuplex) || !IsAutoDuplexAvailable(GetSourceTableIndex(), GetDuplexState()))
        SetDuplex(DMDUP_SIMPLEX);
}

// The custom size, or the user paper in force, must lie within the
// source's limits (in the unit of the unit word).
int CData::IsCustomSizeOutsideSource() {
    int limits[4] = {};  // minimum width, maximum width, maximum length, minimum length
    GetSourceCapabilities(&limits[0], &limits[1], &limits[2], &limits[3]);
    const int index = GetPaperIndex();
    const int builtIn = PaperTableCount();
    int size[2];
    // A model paper other than the custom one has a fixed size and is not checked against the
    // limits.
    if (index < builtIn) {
        if (!IsPaperIdAt(kCustomPaperId, index)) return 0;
        size[0] = GetFreeWidth();
        size[1] = GetFreeLength();
    } else {
        const int user = index - builtIn;
        int stored[2] = {};
        // A user paper whose size cannot be read counts as inside the limits.
        if (!GetUserPaperExtent(user, stored, sizeof stored)) return 0;
        const bool metric = TestUserPaperUnit(user, 1) != 0;
        const bool wantMetric = GetUnit() == 1;
        // The limits come in the unit in force, so the stored size is converted when the paper's
        // own unit differs from it.
        for (int k = 0; k < 2; ++k)
            size[k] = metric == wantMetric ? stored[k]
                      : wantMetric        ? MmFromHundredthsInch(stored[k])
                                          : HundredthsInchFromMm(stored[k]);
    }
    // The limits themselves are allowed: with a maximum width of 2159, 2159 is inside and 2160 is
    // outside.
    return size[0] < limits[0] || size[0] > limits[1] || size[1] > limits[2] || size[1] < limits[3] ? 1 : 0;
}

void CData::ApplySourceOptionFlags() {
    const DWORD flags = SourceFlagsA(GetSourceTableIndex());
    // The value stays 0 unless a call fills it, and a failed query counts the same as a cutter
    // value of 0: both options are cleared.
    DWORD cutter = 0;
    if (TestModelHardware(model_hardware::kCutterInfo | model_hardware::kCutterDefault) &&
        (!GetCutterInfo(&cutter) || cutter == 0)) {
        SetOptionWordB1(0);
        SetOptionWordB2(0);
    }
    // Sources of the other sort lose all these option bits together, so nothing chosen for an
    // earlier special source lingers.
    if (flags & (source_a::kSpecialFeed | 0x1)) {
        ChangeOptionWord(dmflags::option_word::kNoLengthMargins, 1);
    } else {
        ChangeOptionWord(1 | 256 | 32 | 64, 0);
        ChangeSourceOptions(1 | 2 | 8, 0);
    }
    // Source 268 gets this bit whatever its flags say. The bit widens the extent in
    // GetPaperExtent, so it has to follow each change of source.
    ChangeOptionWord(dmflags::option_word::kNoWidthMargins, (flags & source_a::kBorderlessAlt) || GetDefaultSource() == 268 ? 1 : 0);
    ChangeOptionWord(128, (flags & source_a::kSpecialFeedB) ? 1 : 0);
    if (flags & 0x10000) SetWatermarkStyle(0);
    ChangeOptionFlags(dmflags::option::kBorderlessSource, (flags & source_a::kBorderless) ? 1 : 0);
}

// Collation as the source prescribes: codes 1 and 2 only for a choice of
// the user, 3 and 4 always.
void CData::ApplySourceRecord(int user) {
    switch (SourceFlagsA(GetSourceTableIndex()) & 0xF) {
        case 1: if (user) SetCollate(DMCOLLATE_TRUE); break;
        case 2: if (user) SetCollate(DMCOLLATE_FALSE); break;
        case 3: SetCollate(DMCOLLATE_TRUE); break;
        case 4: SetCollate(DMCOLLATE_FALSE); break;
        default: break;
    }
}

void CData::ApplySourceFeedRules(int user) {
    const int s = GetSourceTableIndex();
    const DWORD flagsA = SourceFlagsA(s);
    const DWORD flagsB = SourceFlagsB(s);
    // Codes of a four-bit field of the source: set for a user's choice,
    // clear for a user's choice, set always, clear always.
    auto decide = [&](DWORD code, auto set) {
        switch (code) {
            case 1: if (user) set(1); break;
            case 2: if (user) set(0); break;
            case 3: set(1); break;
            case 4: set(0); break;
            default: break;
        }
    };
    // With duplex on and no kGroup4, the source's say over collation and option 128 is skipped,
    // and both keep their present state.
    if (!IsDuplexOn() || (flagsB & source_b::kGroup4)) {
        ApplySourceRecord(user);
        if (!TestModelHardware(model_hardware::kRollPaper))
            decide((flagsA >> 4) & 0xF, [&](int on) { ChangeOptionFlags(128, on); });
    }
    // Each four-bit field has its own code. Flags of 0x123 mean collation code 3, option 128 code
    // 2 and even sides code 1: without a user's choice only collation is set, with one option 128
    // is also cleared and even sides set.
    decide((flagsA >> 8) & 0xF, [&](int on) { ChangePrintOptions(dmflags::print_options::kEvenSides, on); });
    RecomputeDependentSettings();
    if (user && (flagsA & source_a::kBorderlessLayoutFree)) {
        const int multiPage = GetMultiPageWord();
        // The whole multi-page setup is reset when borderless is neither available nor blocked, or
        // when the word is already 1 to 3. In the remaining case just poster option 11 is cleared.
        if ((IsBorderlessAvailable() != 1 && IsBorderlessBlocked() != 1) || (multiPage >= 1 && multiPage <= 3)) {
            SetMultiPageWord(1);
            SetPosterFlags(0);
            ChangeOptionFlags(128, 0);
        } else {
            SetPosterOption(11, 0);
        }
    }
    ApplyBorderlessConstraints();
    // kScaling covers the low four layout bits, kFit among them, so no scaling mode is left and
    // RecomputeScaleFromArea returns at once.
    if (flagsA & source_a::kFixedOutputPaper) ChangeLayoutFlags(dmflags::layout::kScaling, 0);
    const int sourceId = GetDefaultSource();
    if (TestModelHardware(model_hardware::kBorderlessExtension) && (sourceId == 258 || sourceId == 264 || sourceId == 531) &&
        GetSourceWord() == 1)
        SetLayoutMode(-2);
    if (flagsA & 0x10000) SetWatermarkStyle(0);
    // This early return keeps the page reversal below from being touched while duplex is on
    // without kGroup4.
    if (IsDuplexOn() && !(flagsB & source_b::kGroup4)) {
        RecomputeDependentSettings();
        return;
    }
    // Bit 0x800000 takes the reversal away, except for a landscape page in duplex layout state 3.
    if ((flagsA & 0x800000) && !(TestDuplexFlags(dmflags::duplex::kLayoutState3) && GetOrientation() == DMORIENT_LANDSCAPE))
        SetPageReversed(0);
    RecomputeDependentSettings();
}

void CData::SelectPaperForSource(DWORD bits) {
    const int paperId = GetPaperSize();
    const int builtIn = PaperTableCount();
    bool found = false;
    // The present paper is kept if a model record with its id takes the given bits; only the index
    // may move to that record.
    for (int i = 0; i < builtIn && !found; ++i) {
        if (IsPaperForSourceBits(i, bits) && IsPaperIdAt(paperId, i)) {
            SetPaperIndex(i);
            found = true;
        }
    }
    const int index = GetPaperIndex();
    if (!found && index >= builtIn) {
        // User papers are searched only if the current index is among them, and no further than
        // that index.
        for (int j = 0; j <= index - builtIn && !found; ++j) {
            if (TestUserPaperSourceMask(j, bits) && FieldOf(&CUcf::GetUserPaperId, j) == paperId) {
                SetPaperIndex(builtIn + j);
                found = true;
            }
        }
    }
    if (!found) {
        const int kinds = IsMetricLocale() ? 1 : 2;
        int chosen = -1, first = -1;
        for (int i = 0; i < builtIn && chosen < 0; ++i) {
            if (!IsPaperForSourceBits(i, bits)) continue;
            if (first < 0) first = i;
            if (IsCapabilitySet(i, kinds)) chosen = i;
        }
        // A paper of the locale's kind is preferred, then the first that fits. If the source takes
        // none, chosen stays -1 and the old paper remains.
        if (chosen < 0) chosen = first;
        if (chosen >= 0) StoreBuiltInPaper(chosen);
    }
    const int users = UserPaperCount();
    const int current = GetPaperSize();
    // A user paper with the same id as the paper now in force takes over the index, even when a
    // model record matched above. The id and the size fields stay as they are.
    for (int j = 0; j < users; ++j) {
        if (TestUserPaperSourceMask(j, bits) && FieldOf(&CUcf::GetUserPaperId, j) == current) {
            SetPaperIndex(builtIn + j);
            break;
        }
    }
    EnsurePaperAvailableForSource();
}

void CData::EnsurePaperAvailableForSource() {
    // In the scaled layout the page is laid out on the output paper, so the document paper need
    // not be one that the source can feed.
    if (TestLayoutFlags(dmflags::layout::kScaled)) return;
    const int index = GetPaperIndex();
    const int builtIn = PaperTableCount();
    const DWORD bit = GetSourceBit();
    const bool available =
        index < builtIn ? IsPaperForSourceBits(index, bit) != 0 : TestUserPaperSourceMask(index - builtIn, bit) != 0;
    // Unlike the search by id above, this tests the single record the index points to and replaces
    // the paper if that record does not fit.
    if (!available) StoreBuiltInPaper(GetDefaultPaperIndexForSource());
}

void CData::ApplySourceSpecialRules(int user) {
    const int s = GetDefaultSource();
    if (!TestModelHardware(model_hardware::kBorderlessExtension)) {
        // Without the extension this is the only rule: on a model without roll paper, a user's
        // choice clears 256, 32 and 64 if kNoLengthMargins is on.
        if (!TestModelHardware(model_hardware::kRollPaper) && TestOptionWord(dmflags::option_word::kNoLengthMargins) && user) ChangeOptionWord(256 | 32 | 64, 0);
        return;
    }
    // Bit 32 is cleared on each call; the two arguments add bits 2 and 4.
    auto clearOptionBits = [&](bool bit2, bool bit4) {
        SetOptionWordBit32(0);
        if (bit2) SetOptionWordBit2(0);
        if (bit4) SetOptionWordBit4(0);
    };
    RecomputeDependentSettings();
    if (IsMediaOrSourceSpecial(s)) {
        // Option 256 decides which of the two bits must go: bit 32 when it is off, bit 4 when it
        // is on.
        if (!TestOptionWord(256))
            SetOptionWordBit32(0);
        else
            SetOptionWordBit4(0);
        if (TestSourceBorderlessAlt(s) == 1) clearOptionBits(true, true);
    } else {
        clearOptionBits(true, true);
    }
    // What follows overrides settings such as duplex and page reversal, so it is kept to a choice
    // the user made.
    if (!user) return;
    const int s2 = GetDefaultSource();
    if (IsMediaOrSourceSpecial(s2)) {
        clearOptionBits(true, false);
        if (!IsSourceFlag4000Only(s2)) {
            ChangeOptionFlags(128, 0);
            if (s2 == 257) {
                // A source word of 1 makes NominalWidthWanted true, so later size calculations
                // take the paper's nominal width. The margin choice is then read from the paper's
                // record.
                SetSourceWord(1);
                SetMarginChoice(GetPaperMarginChoice());
            } else {
                SetSourceWord(0);
            }
        }
    } else {
        RecomputeDependentSettings();
        if (IsBorderlessSource(s2)) SetSourceWord(0);
    }
    SetPageReversed(0);
    // A user's choice of any source but 256 ends duplex here, even if the source itself could
    // print it.
    if (s2 != 256 && IsDuplexOn()) SetDuplex(DMDUP_SIMPLEX);
}

// ------------------------------------------------------------ paper chain

void CData::ApplyPaperChange(int kind) {
    // Kind 12 means the id changed and the index is looked up; kind 13 means the index changed and
    // the id is read from it. The steps below need the two to agree.
    if (kind == 12) {
        SyncPaperListIndex();
    } else if (kind == 13) {
        CDevMode::SetPaperSize(GetPaperSizeId(GetPaperIndex()));
    }
    StorePaperDimensions();
    CheckPaperForSource();
    // This comes after CheckPaperForSource, which may have replaced the paper. Without a separate
    // output paper, the output paper must follow the final one.
    if (!TestLayoutFlags(dmflags::layout::kOutputPaper)) SetOutputPaper(GetPaperSize());
    ApplyBorderlessConstraints();
    RecomputeDependentSettings();
    ApplyOutputPaperFlags();
    RecomputeResolution();
    if (IsExtraOptionOn()) UpdateWatermarkRect();
    if (IsBookletDuplex()) EnableBooklet();
}

void CData::ApplyOutputPaperFlags() {
    int index = 0;
    // Only the model's papers can carry these flags. A user paper, or an id not found, ends at the
    // last line, which clears both marks.
    if (GetPaperRecordA(0, GetOutputPaper(), &index)) {
        if (TestPaperRecordFlags(index, paper::kNoDuplexKind1)) SetDuplex(DMDUP_SIMPLEX);
        if (TestPaperRecordFlags(index, paper::kOption456Bit800)) {
            // kReversed is dropped only when the mark is not yet set. Later runs with the same
            // paper find the mark and leave a reversal that was set in between.
            if (!TestOptionFlags(dmflags::option::kOutputPaperReversed)) ChangeOptionFlags(dmflags::option::kReversed, 0);
            ChangeOptionFlags(dmflags::option::kOutputPaperReversed, 1);
            ChangeOptionFlags(dmflags::option::kOutputPaperKind3, GetOutputPaperKind() == 3 ? 1 : 0);
            return;
        }
    }
    ChangeOptionFlags(dmflags::option::kOutputPaperReversed | dmflags::option::kOutputPaperKind3, 0);
}

// ------------------------------------------------------------ locale papers

void CData::ComputeDefaultPaperForLocale() {
    const int measure = LocaleMeasure();
    // A locale setting that cannot be read leaves paper, output paper and unit unchanged.
    if (measure == 0) return;
    const DWORD bit = GetSourceBit();
    const int builtIn = PaperTableCount();
    int chosen = -1, first = -1;
    for (int i = 0; i < builtIn && chosen < 0; ++i) {
        if (!IsPaperForSourceBits(i, bit)) continue;
        if (first < 0) first = i;
        if (TestPaperLocales(i, static_cast<DWORD>(measure))) chosen = i;
    }
    // If no paper of this source is marked for the locale, its first paper is taken. With no paper
    // at all nothing is changed.
    if (chosen < 0) chosen = first;
    if (chosen < 0) return;
    int size[2] = {};
    GetPaperRecordSize(chosen, size, sizeof size);
    const int id = FieldOf(&CCfgDat::GetPaperRecordId, chosen);
    const int width = MmFrom360(size[0]), length = MmFrom360(size[1]);
    SetOutputPaper(id);
    CDevMode::SetPaperSize(id);
    StorePaperExtent(width, length);
    SetPaperIndex(chosen);
    int custom[2] = {width, length};
    // The free size must be in the unit set just below: for inch users a width of 2159 is stored
    // as 850.
    if (measure == 2) {
        custom[0] = HundredthsInchFromMm(width);
        custom[1] = HundredthsInchFromMm(length);
    }
    SetFreeSize(custom);
    SetUnit(measure == 1 ? 1 : 2);
}

void CData::SelectLocaleOutputPaper() {
    const int measure = LocaleMeasure();
    if (measure == 0) return;
    const DWORD bit = GetSourceBit();
    const int builtIn = PaperTableCount();
    // Unlike ComputeDefaultPaperForLocale, there is no fallback to the first paper: without one
    // marked for the locale, chosen stays -1 and the output paper is kept.
    int chosen = -1;
    for (int i = 0; i < builtIn; ++i) {
        if (!IsPaperForSourceBits(i, bit) || !TestPaperLocales(i, static_cast<DWORD>(measure))) continue;
        chosen = i;
        // Inch users get the first such paper, metric users the last.
        if (measure == 2) break;
    }
    if (chosen >= 0) SetOutputPaper(FieldOf(&CCfgDat::GetPaperRecordId, chosen));
}

// ------------------------------------------------------------ checks of the record merge

int CData::CheckSourceForMedia(int sourceId) {
    const int media = GetMediaTypeIndex();
    // The three refusals come before the first change, so a result of 0 leaves the settings as
    // they were.
    if (TestMediaRecordFlags(media, media::kNoDuplexKind2) && IsDuplexWithLayoutFlag()) return 0;
    if (TestMediaRecordFlags(media, 0x2000) && sourceId == 2) return 0;
    if (!IsMediaAvailableForSource(media, sourceId)) return 0;
    // From here on the source is accepted, and the settings are bent to suit it. The check is
    // therefore not free of effects: duplex media 2 may drop to 1.
    if (TestMediaRecordFlags(media, 0x800) && GetDuplexMedia() == 2) SetDuplexMedia(1);
    int s = FindSourceRecord(sourceId);
    // An id without a record is judged by the flags of source 0.
    if (s < 0) s = 0;
    // A media that forbids this duplex refuses the source above, but a source that forbids it is
    // accepted and the duplex is normalized instead.
    if (TestSourceFlagsA(s, source_a::kNoDuplexKind2) && IsDuplexWithLayoutFlag()) NormalizeDuplex();
    if (TestSourceFlagsA(s, 0x10000000) && GetDuplexMedia() == 2) SetDuplexMedia(1);
    return 1;
}

void CData::ApplyPaperRestrictions(int paperId) {
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn; ++i) {
        if (!IsPaperIdAt(paperId, i)) continue;
        if (TestPaperRecordFlags(i, paper::kNoDuplexKind2) && IsDuplexWithLayoutFlag()) NormalizeDuplex();
        if (TestPaperRecordFlags(i, paper::kDuplexMediaReset) && GetDuplexMedia() == 2) SetDuplexMedia(1);
        if (TestPaperRecordFlags(i, paper::kOption416Reset) && GetMediaOptionForRender() == 1) SetMediaOptionForRender(0);
        // The first record with the id settles it; further records with the same id are not looked
        // at, and user papers bring no restrictions here.
        return;
    }
}

int CData::CheckDuplexRequest(int duplex) {
    // Simplex is accepted before any flag is read, and the duplex media setting stays untouched.
    if (duplex == DMDUP_SIMPLEX) return 1;
    const int index = GetPaperIndex();
    const int builtIn = PaperTableCount();
    const int paperFlag = index < builtIn ? TestPaperRecordFlags(index, paper::kNoDuplexKind2)
                                          : TestUserPaperFlags(index - builtIn, paper::kNoDuplexKind2);
    if (TestCurrentSourceA(source_a::kNoDuplexKind2) || TestMediaRecordFlags(GetMediaTypeIndex(), media::kNoDuplexKind2) ||
        paperFlag)
        return 0;
    // Accepting duplex has a side effect: duplex media 2 falls back to 1. A refused request
    // changes nothing.
    if (GetDuplexMedia() == 2) SetDuplexMedia(1);
    return 1;
}

void CData::MergeOutputPaper(CData& incoming) {
    // The ids are the incoming record's, but the layout flag that picks between them is this
    // object's own.
    const int paperId = LaidOutPaperId(incoming.GetOutputPaper(), incoming.GetPaperSize());
    int index = 0;
    // The id alone decides which table is searched, since user papers start at kFirstUserId. There
    // is no second try in the other table.
    auto named = [&](int kind) {
        return paperId < kFirstUserId ? GetPaperRecordA(kind, paperId, &index)
                                           : GetPaperRecordB(kind, paperId, &index);
    };
    // A paper found by the lower source bit needs no change, and the output paper in force is
    // kept.
    if (named(2)) return;
    // A source with a fixed output paper drops the separate output paper. Otherwise the flag is
    // set if the paper is found by the upper source bit, and left alone if not.
    if (TestCurrentSourceA(source_a::kFixedOutputPaper))
        ChangeLayoutFlags(dmflags::layout::kOutputPaper, 0);
    else if (named(1))
        ChangeLayoutFlags(dmflags::layout::kOutputPaper, 1);
    // The incoming id is not taken over on this path: the output paper becomes the current
    // source's default.
    SetOutputPaper(FieldOf(&CCfgDat::GetPaperRecordId, GetDefaultPaperIndexForSource()));
}
