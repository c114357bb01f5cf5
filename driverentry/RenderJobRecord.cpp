// The job record: resolution, page and printable geometry in dots, the
// print-mode values, flags, ids and the sub-blocks the model's version
// bytes ask for, computed from the settings the DorlanRecord names.
#include <cstdlib>
#include <cstring>

#include "RenderBuilder.h"
#include "settings/Data.h"
#include "settings/LayoutCodes.h"
#include "settings/Units.h"

namespace {

// Margins are held in 1/360 inch as read from the model tables, or in dots after DotsOf. The type
// does not tell which, so the variable's name has to.
struct Margins {
    int left, top, right, bottom;
};
// GetMarginSetRecord gets the struct's address and its size as raw memory, so the four ints must
// lie without padding.
static_assert(sizeof(Margins) == 16);

constexpr WORD kMaxJobVersion = 10;

// The job flags' sets, at the values they were written with.
static_assert((render_job_flag::kGroup1Source | render_job_flag::kUnknown200) == 0x4000200 &&
              (render_job_flag::kBorderlessSource | render_job_flag::kRotatedMargins) == 0x10010 &&
              (render_job_flag::kNoWidthMargins | render_job_flag::kNoLengthMargins) == 0x401 &&
              (render_job_flag::kRecordOption200 | render_job_flag::kUnknown200 | render_job_flag::kRecordOption400) ==
                  0x8000202 &&
              (render_job_flag::kDuplexForm4 | render_job_flag::kUnknown200) == 0x4200 &&
              (render_job_flag::kDuplexForm8 | render_job_flag::kDuplexForm2) == 0xA000);
static_assert(cfgflags::model_features::kSilentSetting == 0x3000000);

using layout_codes::IsIn;
namespace codes = layout_codes;

// The render records round model lengths (1/360 inch) to the nearest dot.
int RoundedDots(int value, int resolution) {
    // For example, 42 units at 600 dpi are exactly 70 dots, while 5 units are 8.33 and become 8.
    return static_cast<int>(DeviceDots(value, resolution, Rounding::Nearest));
}

// Each side is rounded on its own, so converted sides need not add up to the converted sum. At 600
// dpi, 5 and 5 give 8 + 8 = 16 dots, but 10 gives 17. Code that needs a total therefore adds first
// and converts once.
Margins DotsOf(const Margins& m, int resolution) {
    return {RoundedDots(m.left, resolution), RoundedDots(m.top, resolution), RoundedDots(m.right, resolution),
            RoundedDots(m.bottom, resolution)};
}

// A failed read gives 0, which the caller cannot tell from a stored 0.
int Field(CData* s, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0;
    return (s->*get)(index, &value) ? value : 0;
}

// A negative index is the caller's way of saying that there is no set, and gives zero margins. A
// failed read is reset to zeros too, so no half-filled set gets out.
Margins MarginSet(CData* s, int index) {
    Margins m{};
    if (index < 0 || !s->GetMarginSetRecord(index, &m, sizeof m)) m = {};
    return m;
}

int PaperWidth360(CData* s, int paper) {
    int size[2] = {};
    if (!s->GetPaperRecordSize(paper, size, sizeof size)) return 0;
    return size[0];
}

// Everything the fields share, worked out once per fill.
struct JobContext {
    // Prepare fills the fields below in order of need: the layout code, the extension flag and the
    // paper entry come first, since PaperMargins reads them from here.
    CData* s = nullptr;
    int code = 0;
    bool extension = false;
    int xres = 0, yres = 0;
    int source = 0;
    int pm = 0;
    int paper = 0;
    // An entry index that belongs to linkedKind. Read it through LinkedField, which pairs the two.
    int linked = 0;
    LinkedKind linkedKind = kLinkedMono;
    // The standard and selected margins are in 1/360 inch. The device copies and the model margins
    // below are in dots at the horizontal resolution.
    Margins standard{}, selected{};
    Margins deviceStandard{}, deviceSelected{};
    Margins model{};
    // Dots by which the page exceeds the paper. FillGeometry subtracts them, so a negative
    // vExpansion makes the paper longer than the page.
    int hExpansion = 0, vExpansion = 0;
    // Not set by Prepare: FillJobRecord copies it from the context before FillAreaBlock needs it.
    WORD areaVersion = 0;
    IntRect outputMargins{}, bindingAdditions{};
};

Margins PaperMargins(const JobContext& j, bool standard) {
    CData* s = j.s;
    Margins m{};
    // On a borderless roll without the extension the standard argument plays no part, so the
    // standard and the selected margins come out the same.
    if (!j.extension && j.code == codes::kBorderlessRoll) {
        if (!s->GetPaperExpansionMargins(j.paper, &m)) m = {};
        return m;
    }
    int index = -1;
    if (standard)
        index = Field(s, &CCfgDat::GetPaperMarginSetForChoice0, j.paper);
    else if (!s->GetMarginSetIndex(&index, j.paper, 1))
        index = -1;
    return MarginSet(s, index);
}

// The table's last paper entry, which stands for a user paper.
int FindPaperEntryLast(CData* s) {
    // An empty table gives index 0, not -1.
    int count = 0;
    s->GetPaperRecordCount(&count);
    return count > 0 ? count - 1 : 0;
}

// The paper entry of the output paper among those the current source takes,
// or the table's last.
int FindPaperEntry(CData* s) {
    // An entry must both be taken by the current source and carry the output paper's id. If
    // several do, the first in the table is used.
    int count = 0;
    s->GetPaperRecordCount(&count);
    const DWORD bit = s->GetSourceBit();
    const int id = s->GetOutputPaper();
    for (int i = 0; i < count; ++i)
        if (s->IsPaperForSourceBits(i, bit) && Field(s, &CCfgDat::GetPaperRecordId, i) == id) return i;
    return FindPaperEntryLast(s);
}

void Prepare(JobContext& j, CData* s) {
    j.s = s;
    j.code = s->GetLayoutCode();
    j.extension = s->TestModelHardware(cfgflags::model_hardware::kBorderlessExtension) != 0;
    int resolution[2] = {};
    s->GetResolution(resolution);
    j.xres = resolution[0];
    j.yres = resolution[1];
    j.source = s->GetSourceTableIndex();
    j.pm = s->GetPrintModeIndex();
    j.paper = FindPaperEntry(s);
    j.linked = LinkedPrintModeEntry(s, &j.linkedKind);
    j.standard = PaperMargins(j, true);
    j.selected = PaperMargins(j, false);
    j.deviceStandard = DotsOf(j.standard, j.xres);
    j.deviceSelected = DotsOf(j.selected, j.xres);
    s->GetOutputMargins(&j.outputMargins);
    s->GetBindingAdditions(&j.bindingAdditions);

    const int code = j.code;
    const Margins& m = j.selected;
    // The layout code decides whether the width expands and what happens to the length. With top
    // and bottom margins of 18 units each at 600 dpi, vExpansion is 60 dots, so a page of 6660
    // dots belongs to a paper of 6600.
    const codes::Expansion x = codes::ExpansionOf(code, j.extension, true);
    if (x.width) j.hExpansion = RoundedDots(m.left + m.right, j.xres);
    switch (x.length) {
        case codes::Expansion::Length::None: break;
        case codes::Expansion::Length::Margins: j.vExpansion = RoundedDots(m.top + m.bottom, j.yres); break;
        // The negative sign is what turns the later subtraction in FillGeometry into a
        // lengthening.
        case codes::Expansion::Length::Shortened: j.vExpansion = -RoundedDots(codes::kShortening360, j.yres); break;
    }

    // With the model-margins feature, a code outside the list keeps zero model margins. Without
    // the feature the standard margins stand in for every code.
    if (s->TestModelFeatures(cfgflags::model_features::kModelMargins)) {
        if (IsIn(codes::kModelMargins, code))
            j.model = DotsOf(MarginSet(s, Field(s, &CCfgDat::GetPaperModelMarginSet, j.paper)), j.xres);
    } else {
        j.model = j.deviceStandard;
    }
}

void FillGeometry(const JobContext& j, RenderJobRecord* job, DorlanRecord* record) {
    CData* s = j.s;
    const int code = j.code;
    const int pageWidth = s->GetOutputPageWidth(), pageHeight = s->GetOutputPageHeight();
    const IntRect& a = j.outputMargins;
    const IntRect& b = j.bindingAdditions;
    // Paper sizes come from the whole output page less the expansion. The printable and image
    // sizes below start from the page as well, but with margins and binding taken into account.
    job->paperWidth = pageWidth - j.hExpansion;
    job->paperLength = pageHeight - j.vExpansion;

    // Binding additions give back what the output margins take. A page 5100 dots wide with side
    // margins of 100 each and no binding gives 4900.
    const int width = pageWidth + b.right + b.left - a.right - a.left;
    const int length = pageHeight + b.bottom + b.top - a.bottom - a.top;
    int pw = width, pl = length, iw = width, il = length;
    // For these codes the extension uses the whole page, so none of the length corrections in the
    // next block apply.
    const bool extensionWhole = j.extension && IsIn(codes::kExtensionWholePage, code);
    if (!extensionWhole) {
        if (s->TestPrintOptions(dmflags::print_options::kRotatedMargins) && !s->TestSourceFlagsA(j.source, cfgflags::source_a::kPrintOption2Off)) {
            const Margins rotated = MarginSet(s, Field(s, &CCfgDat::GetPaperRotatedMarginSet, j.paper));
            const Margins plain = MarginSet(s, Field(s, &CCfgDat::GetPaperMarginSet, j.paper));
            // This shortens the printable length alone, and just where the plain bottom margin is
            // the larger. With 60 against 18 units the difference of 42 takes 70 dots off at 600
            // dpi.
            if (plain.bottom > rotated.bottom) pl -= static_cast<short>(RoundedDots(plain.bottom - rotated.bottom, j.yres));
        }
        pl -= j.vExpansion;
        if (s->TestModelFeatures(cfgflags::model_features::kLengthExpansion) && IsIn(codes::kModelMargins, code)) {
            const Margins top = MarginSet(s, Field(s, &CCfgDat::GetPaperMarginSetForChoice0, j.paper));
            const Margins bottom = MarginSet(s, Field(s, &CCfgDat::GetPaperRenderMarginSet, j.paper));
            // The two margins come from different sets, so the difference can be negative and then
            // shortens the printable length.
            pl += RoundedDots(top.top - bottom.bottom, j.xres);
        }
        // The printable length has lost the expansion already, whatever the code; the image length
        // follows for the listed codes alone. This is one way the two can come to differ, which
        // the end of FillJobRecord tests.
        if (IsIn(codes::kImageLengthExpansion, code)) il -= j.vExpansion;
    }

    // For a free or user size without side margins, the width is compared with the papers the
    // source takes. A width close to one of them is left alone; any other is narrowed.
    if (!j.extension && (s->TestOptionWord(dmflags::option_word::kNoWidthMargins) || s->TestOptionFlags(0x2)) && IsUserSizePaperId(s, s->GetPaperSize())) {
        const int m = RoundedDots(j.selected.left + j.selected.right, j.xres);
        // The tolerance for calling two widths equal, 70 dots at 600 dpi. It is also part of the
        // amount taken off when nothing matches.
        const int t = RoundedDots(42, j.xres);
        const int target = pw - m;
        int count = 0;
        s->GetPaperRecordCount(&count);
        const DWORD bit = s->GetSourceBit();
        bool matched = false;
        for (int i = 0; i < count && !matched; ++i) {
            // The custom entry is skipped because its table width says nothing about a standard
            // paper.
            if (!s->IsPaperForSourceBits(i, bit) || Field(s, &CCfgDat::GetPaperRecordId, i) == kCustomPaperId) continue;
            matched = std::abs(RoundedDots(PaperWidth360(s, i), j.xres) - target) <= t;
        }
        if (!matched) {
            // With side margins adding up to 36 units, m is 60 dots at 600 dpi, so both widths
            // lose 60 / 2 + 70 = 100 dots.
            pw -= m / 2 + t;
            iw -= m / 2 + t;
        }
    }

    if (j.extension) {
        int h = 0;
        const bool media = s->TestMediaRecordFlags(s->GetMediaTypeIndex(), cfgflags::media::kJobFlag400) != 0;
        if (code == 0x40 || code == 0x41) {
            // The units are added before the single conversion, which avoids rounding each margin.
            // A sum of 60 gives 100 dots at 600 dpi; with the media flag, 60 + 156 = 216 units
            // give 360.
            const int sum = j.selected.top + j.selected.bottom + j.standard.top + j.standard.bottom;
            h = media ? RoundedDots(sum + 156, j.yres) : RoundedDots(sum, j.yres);
        } else if (code == codes::kBorderlessRoll) {
            h = media && s->TestPrintOptions(dmflags::print_options::kRotatedMargins) ? RoundedDots(156, j.yres) : 0;
        }
        pl -= h;
        il -= h;
    }

    // The source's limit caps both widths but no length. It must come before the exchange below,
    // while width still means the extent across the paper.
    const int limit = RoundedDots(Field(s, &CCfgDat::GetSourcePrintableWidth, j.source), j.xres);
    if (iw > limit) iw = limit;
    if (pw > limit) pw = limit;
    job->printableWidth = pw;
    job->printableLength = pl;
    job->imageWidth = iw;
    job->imageLength = il;

    // All sizes above are worked out unturned and exchanged here in one go. FillAreaBlock and
    // FillPageBlock run later and therefore read the exchanged values from the job.
    if ((record->flags & dorlan_flag::kOwnRecord) != 0 && s->TestJobOptions(dmflags::job::kAcrossRoll)) {
        std::swap(job->paperWidth, job->paperLength);
        std::swap(job->printableWidth, job->printableLength);
        std::swap(job->imageWidth, job->imageLength);
    }

    const bool modelCode = IsIn(codes::kModelMargins, code);
    // On a page turned by 180 degrees the bottom margin lies at the top. A model-margin code
    // overrides either choice. A top margin of 100 dots with a binding addition of 30 gives an
    // offset of 70.
    int top = s->IsPageRotated180() ? a.bottom : a.top;
    if (modelCode) top = j.model.top;
    job->topOffset = top - b.top;

    // Unlike the offset above, this margin is stored in 1/360 inch, not in dots. For other codes
    // the field is not written and keeps the zero of its allocation.
    if (IsIn(codes::kWidthExpansion, code) || IsIn(codes::kExtensionWidthExpansion, code) ||
        code == codes::kBorderlessDuplexLayout)
        job->leftMargin = s->TestModelFeatures(cfgflags::model_features::kModelMargins) ? MarginSet(s, Field(s, &CCfgDat::GetPaperModelMarginSet, j.paper)).left
                                                  : j.standard.left;
}

DWORD SourceId(const JobContext& j) {
    CData* s = j.s;
    DWORD id = static_cast<WORD>(s->GetDefaultSource());
    // The default source stands unless the model supports duplex kind 2 or 3 and the current
    // source is in the flagged group. Then the id of another table entry is reported in its place.
    if (!(s->IsDuplexKindSupported(2) || s->IsDuplexKindSupported(3)) || !s->TestSourceFlagsB(j.source, cfgflags::source_b::kGroup40)) return id;
    const DWORD mask = s->IsAutoBinDefault() == 1 ? 0x2000 : 0x10;
    const bool want = s->TestSourceFlagsA(j.source, cfgflags::source_a::kBorderless) != 0;
    int count = 0;
    s->GetSourceRecordCount(&count);
    for (int i = 0; i < count; ++i)
        if (s->TestSourceFlagsB(i, mask) && (s->TestSourceFlagsA(i, cfgflags::source_a::kBorderless) != 0) == want)
            return static_cast<WORD>(Field(s, &CCfgDat::GetSourceRecordId, i));
    return static_cast<WORD>(Field(s, &CCfgDat::GetSourceRecordId, 0));
}

DWORD PaperId(const JobContext& j) {
    CData* s = j.s;
    int v = s->GetOutputPaper();
    int users = 0;
    s->GetItemCountE(&users);
    // User papers are folded into the custom id first, so that the rest has two cases: a table
    // paper, returned as it is, and a free size.
    if (v >= kFirstUserId && v <= kFirstUserId + users) v = kCustomPaperId;
    if (v != kCustomPaperId) return static_cast<DWORD>(v);
    // With the length margins off, a free size is reported as the table paper nearest in width,
    // not as custom. Table widths go through MmFrom360 so that they compare with GetPaperWidth.
    if (!j.extension && s->TestOptionWord(dmflags::option_word::kNoLengthMargins)) {
        int wanted = s->GetPaperWidth();
        if (IsIn(codes::kSideMarginsOffWidth, j.code))
            wanted -= MmFrom360(j.selected.left + j.selected.right);
        int count = 0;
        s->GetPaperRecordCount(&count);
        const DWORD bit = s->GetSourceBit();
        int best = -1, bestDistance = 0;
        for (int i = 0; i < count; ++i) {
            const int id = Field(s, &CCfgDat::GetPaperRecordId, i);
            if (!s->IsPaperForSourceBits(i, bit) || id == kCustomPaperId) continue;
            const int distance = std::abs(MmFrom360(PaperWidth360(s, i)) - wanted);
            // The strict comparison keeps the earlier entry when two are equally near. A negative
            // best means that nothing has been taken yet, and leads to the custom id at the end.
            if (best < 0 || distance < bestDistance) {
                best = id;
                bestDistance = distance;
            }
        }
        return static_cast<DWORD>(best < 0 ? kCustomPaperId : best);
    }
    // The resolution test guards the conversion against a zero divisor. Rounding down lets a page
    // that is a fraction above 1500 still count as 1500.
    if (j.yres > 0 && MmFromDeviceDots(s->GetOutputPageHeight(), j.yres, Rounding::Down) <= 1500) return kFirstUserId;
    return kCustomPaperId;
}

// The getters are passed in the order special, colour, monochrome. The index in j.linked was found
// for one of these kinds, so reading it with another kind's getter would give an unrelated value.
int LinkedField(const JobContext& j, int (CCfgDat::*special)(int, int*), int (CCfgDat::*color)(int, int*),
                int (CCfgDat::*mono)(int, int*)) {
    switch (j.linkedKind) {
        case kLinkedSpecial: return Field(j.s, special, j.linked);
        case kLinkedColor: return Field(j.s, color, j.linked);
        default: return Field(j.s, mono, j.linked);
    }
}

DWORD PrintFlags(const JobContext& j, RenderStructContext* context, DorlanRecord* record) {
    CData* s = j.s;
    // A user paper has no entry of its own, so its flags are read from the table's last entry.
    const int paperEntry = s->IsUserPaperSelected() ? FindPaperEntryLast(s) : s->GetPaperIndex();
    using namespace render_print_flag;
    // The order of the tests matters from here on: the user's options set bits, and the print
    // mode, paper and source may then force or clear them.
    DWORD f = 0;
    if (s->TestInkOptions(dmflags::ink::kOption1)) f |= kInkOption1;
    if (s->TestPaperRecordFlags(paperEntry, 0x8)) f |= kInkOption1;
    // Bit 0x1 of the linked entry's flags holds back ink option 1 for a source with bit 0x20. It
    // does not clear the option when one of the tests above has set it.
    const int tested = LinkedField(j, &CCfgDat::GetPrintModeThirdBlockRenderFlags, &CCfgDat::GetPrintModeColorBlockRenderFlags, &CCfgDat::GetPrintModeMonoBlockRenderFlags);
    if (s->TestSourceFlagsB(j.source, 0x20) && (tested & 0x1) == 0) f |= kInkOption1;
    if (s->TestInkOptions(dmflags::ink::kOption2)) f |= kInkOption2;
    // The print mode overrules the user's choice both ways: 0x800 forces the option on and 0x1000
    // forces it off. If both bits are set, 0x800 wins.
    if (s->TestPrintModeFlags(j.pm, 0x800))
        f |= kInkOption2;
    else if (s->TestPrintModeFlags(j.pm, 0x1000))
        f &= ~kInkOption2;
    if (s->TestInkOptions(dmflags::ink::kOption4)) f |= kInkOption4;
    if (s->TestPaperRecordFlags(paperEntry, 0x800)) f &= ~kInkOption4;
    if (s->TestSourceFlagsB(j.source, 0x200)) f &= ~kInkOption4;
    // The print mode may take ink option 2 as the opposite of option 4.
    if (s->TestPrintModeFlags(j.pm, 0x10000)) f = (f & ~kInkOption2) | ((f & kInkOption4) ? 0 : kInkOption2);
    if (s->TestPrintModeSecondFlags(j.pm, 0x1000)) f |= kPrintModeSecond1000;
    if (s->TestModelFeatures(cfgflags::model_features::kUtilityJobCheck) && s->TestPrintModeFlags(j.pm, cfgflags::printmode::kUtilityJob) &&
        (record->flags & dorlan_flag::kColorOverride) != 0)
        f |= kUtilityJob;
    if (s->TestModelCapabilities(cfgflags::model_capabilities::kColorKinds) && s->TestInkOptions(dmflags::ink::kColorKinds)) {
        f |= kColorKind;
        // When both kinds are chosen neither kind bit is set, and kColorKind stands alone.
        const bool kind1 = s->TestInkOptions(dmflags::ink::kColorKind1) != 0, kind2 = s->TestInkOptions(dmflags::ink::kColorKind2) != 0;
        if (kind1 && !kind2) f |= kColorKind1;
        if (kind2 && !kind1) f |= kColorKind2;
    }
    if (s->TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) && s->GetColorModeWord() == 2) {
        f |= kColorPresets;
        if (s->GetColorAdjust11() == 2) f |= kColorPresetEleven;
    }
    // PrepareRenderSettings removes this context flag when its check fails, so the bit here stands
    // for a request that has not failed.
    if ((context->flags & render_context::kCheckPrintMode) != 0) f |= kCheckPrintMode;
    return f;
}

// The default is an empty text, so a model without the entry answers false. What counts is whether
// a command exists; its text is not kept.
bool HasPrePrintCommand(CData* s) {
    wchar_t value[32] = {};
    s->GetIniString(L"ModelDependentCommand", L"PrePrintJS0", value, 32, L"", nullptr);
    return value[0] != 0;
}

DWORD JobFlags(const JobContext& j, RenderStructContext* context, DorlanRecord* record) {
    CData* s = j.s;
    const DWORD rf = record->flags;
    using namespace render_job_flag;
    DWORD f = 0;
    // With the borderless extension the option alone is not enough: option word 0x100 must be set
    // too.
    const bool borderless = j.extension ? (s->TestOptionWord(dmflags::option_word::kNoLengthMargins) && s->TestOptionWord(0x100))
                                        : s->TestOptionWord(dmflags::option_word::kNoLengthMargins) != 0;
    if (borderless) f = kNoLengthMargins;
    // A source of this group cancels the length bit just set. The test of the two margin bits
    // further down sees the result, so such a source passes it through the width bit alone.
    if (s->TestSourceFlagsB(j.source, cfgflags::source_b::kGroup1)) f = (f & ~kNoLengthMargins) | kGroup1Source | kUnknown200;
    if (s->TestOptionWord(dmflags::option_word::kNoWidthMargins)) f |= kNoWidthMargins;
    if (s->TestOptionFlags(dmflags::option::kBorderlessSource)) f |= kBorderlessSource | kRotatedMargins;
    // One of two bits is added, never both here: option word 0x20 selects kOptionWord20 in place
    // of kUnknown200.
    if ((f & (kNoWidthMargins | kNoLengthMargins)) != 0 && s->TestOptionWord(0x100))
        f |= s->TestOptionWord(0x20) ? kOptionWord20 : kUnknown200;
    // Source option 4 counts only inside option 1, and the record must ask for it as well. The
    // media flag can hold back the bit for option 1 without affecting that of option 4.
    if (s->TestSourceOptions(0x1)) {
        if (!s->TestMediaRecordFlags(s->GetMediaTypeIndex(), cfgflags::media::kClearOption472)) f |= kSourceOption1;
        if (s->TestSourceOptions(0x4) && (rf & dorlan_flag::kOption20) != 0) f |= kSourceOption4;
    }
    if (s->TestOptionWord(0x2)) f |= kOptionWord2;
    if ((rf & dorlan_flag::kOption400) != 0) f |= kRecordOption400;
    // Record option 200 brings the bit of option 400 with it, even if the record does not set that
    // one.
    if ((rf & dorlan_flag::kOption200) != 0) f |= kRecordOption200 | kUnknown200 | kRecordOption400;
    if (s->TestJobOptions(dmflags::JobOptionWord{0x1})) f |= kJobOption1;
    if (s->TestSourceState(0x1)) f |= kSourceState1;
    if (s->TestPrintOptions(dmflags::print_options::kRotatedMargins)) f |= kRotatedMargins;
    if (s->TestModelFeatures(cfgflags::model_features::kRenderItem130) || (s->IsOptionFlag16On() && !s->TestOptionWord(dmflags::option_word::kNoLengthMargins))) f |= kUnknown200;
    // The cast makes this a test of bit 15: 0x8000 becomes negative as a short, 0x7FFF does not.
    if (static_cast<short>(s->GetMultiPageWord()) < 0) f |= kUnknown200;
    if (s->TestInkOptions(dmflags::ink::kOption8)) f |= kInkOption8;
    if (s->IsDuplexOn()) {
        f |= kUnknown200;
        if (s->IsDuplexWithLayoutFlag()) {
            f |= kDuplexLayout;
        } else {
            f |= kDuplex;
            if ((rf & dorlan_flag::kDuplex2) != 0)
                f |= kDuplexForm2;
            else if ((rf & dorlan_flag::kDuplex4) != 0)
                f |= kDuplexForm4;
        }
        // This form replaces form 4 and also takes back kUnknown200, whichever test above set it.
        // It applies to the layout variant too, because it stands outside that choice.
        if ((rf & dorlan_flag::kDuplex8) != 0) f = (f & ~(kDuplexForm4 | kUnknown200)) | kDuplexForm8 | kDuplexForm2;
    }
    f |= kAlways;
    // A monochrome setting alone is not enough: the print mode must also carry colour-kind bit
    // 0x4.
    bool mono = s->CDevMode::GetColor() == DMCOLOR_MONOCHROME && s->TestPrintModeColorKinds(j.pm, 0x4);
    if (s->TestJobOptions(dmflags::JobOptionWord{0x1000}) && s->GetColorAdjustMethod() == 2 && (s->GetOptionWord9() == 4 || s->GetOptionWord9() == 7))
        mono = true;
    // The override has put the settings into colour mode, so they no longer show what was asked
    // for. The original colour comes from the record itself for an own record, otherwise from the
    // object set aside.
    if ((rf & dorlan_flag::kColorOverride) != 0) {
        if ((rf & dorlan_flag::kOwnRecord) != 0 && record->color == DMCOLOR_MONOCHROME) mono = true;
        if ((rf & dorlan_flag::kOwnRecord) == 0 && context->setAside != nullptr &&
            context->setAside->CDevMode::GetColor() == DMCOLOR_MONOCHROME)
            mono = true;
    }
    if (mono) f |= kMonochrome;
    // The feature decides which source is believed. A model with its own silent setting ignores
    // the print mode's flag, and the other models ignore the setting.
    if (s->TestModelFeatures(cfgflags::model_features::kSilentSetting) ? s->GetSilentMode() == 1 : s->TestPrintModeFlags(j.pm, cfgflags::printmode::kSilent) != 0)
        f |= kSilent;
    if (s->TestModelFeatures(0x4000000) && s->TestInkOptions(0x100)) f |= kSilentSecond;
    // The meaning turns with the model: with the layout option a setting of 0 sets the bit,
    // without it the print mode's flag does. The line before may have set the bit already, and
    // nothing here clears it.
    if (s->TestModelLayoutOptions(0xC00) ? s->GetSilentModeEx() == 0 : s->TestPrintModeSecondFlags(j.pm, 0x1) != 0)
        f |= kSilentSecond;
    DWORD platen = 0;
    if (s->TestModelCapabilities(cfgflags::model_capabilities::kPlatenA | cfgflags::model_capabilities::kPlatenB) && s->GetPlatenInfo(&platen) && (platen & 0x1) != 0) f |= kPlaten;
    if (HasPrePrintCommand(s)) f |= kPrePrintCommand;
    return f;
}

void FillDuplexBlock(CData* s, RenderDuplexBlock* d, WORD version) {
    d->version = version;
    int optionBytes = 0;
    s->GetModelItemOptionBytes(&optionBytes);
    // The flags start from what the model offers, and the tests below take out what the present
    // settings do not allow.
    DWORD flags = static_cast<DWORD>(optionBytes);
    if ((s->GetMediaAdjustDone() & dmflags::media_adjust::kDone) == 0) flags &= ~cfgflags::model_item_option_bytes::kMediaOptionForSource;
    // On a model with duplex kind 2 or 3 the two options stay when the layout flag is on and the
    // paper or media is not restricted; otherwise they are removed.
    if ((s->IsDuplexKindSupported(2) || s->IsDuplexKindSupported(3)) &&
        (!s->IsDuplexWithLayoutFlag() || s->IsPaperOrMediaRestricted() == 1))
        flags &= ~(cfgflags::model_item_option_bytes::kMediaAdjustA | cfgflags::model_item_option_bytes::kRecordKeptOption);
    d->flags = flags;
    // A percentage around 0 becomes a factor in 1/1024: 0 gives 1024, -50 gives 512, and 10 gives
    // 110 * 1024 / 100 = 1126 after truncation. The signed cast keeps negative adjustments
    // negative.
    d->mediaAdjustAScaled = static_cast<DWORD>((static_cast<signed char>(s->GetMediaAdjustA()) + 100) * 1024 / 100);
    d->mediaAdjustC = static_cast<signed char>(s->GetMediaAdjustC());
    d->unknownOption410 = static_cast<BYTE>(s->GetUnknownOption410());
    d->mediaOptionForSource = static_cast<BYTE>(s->GetMediaOptionForSource());
    d->mediaAdjustE = static_cast<BYTE>(s->GetMediaAdjustE());
    d->mediaAdjustF = static_cast<BYTE>(s->GetMediaAdjustF());
    d->mediaAdjustB = static_cast<BYTE>(s->GetMediaAdjustB());
    // For these models the value comes from bit 0x2 of the platen word and not from the media
    // option. The word starts at 0, so if it is not filled the result is 0.
    if (s->TestModelCapabilities(cfgflags::model_capabilities::kToolKind5A | cfgflags::model_capabilities::kToolKind5B)) {
        DWORD platen = 0;
        s->GetPlatenInfo(&platen);
        d->mediaOptionForRender = (platen & 0x2) != 0 ? 1 : 0;
    } else {
        d->mediaOptionForRender = static_cast<BYTE>(s->GetMediaOptionForRender());
    }
    if (s->TestModelCapabilities(cfgflags::model_capabilities::kSingleAdjustValue)) {
        DWORD value = 0, size = sizeof value;
        // A failed read may have left something in value, so it is reset. A good value is cut to
        // its low 16 bits.
        if (s->RegReadPortValue(kRegRtInfo, &value, &size, kViewDefault) != ERROR_SUCCESS) value = 0;
        d->mediaAdjustH = static_cast<WORD>(value);
    } else {
        d->mediaAdjustH = static_cast<BYTE>(s->GetMediaAdjustH());
    }
    d->recordKeptOption = static_cast<BYTE>(s->GetRecordKeptOption());
}

// Converts a name to the code page within limit bytes (terminator
// included); a lead byte left alone at the cut is cleared, the length kept
// as measured. A trail byte may lie in the lead bytes' range, so which one
// the last byte is shows only by walking the copy from its start.
DWORD CopyNarrowName(const wchar_t* name, char* out, int limit) {
    if (name == nullptr) return 0;
    const int length = ToNarrow(name, out, limit);
    // A shorter text was not cut and needs no look at its end. A length of exactly limit - 1 may
    // be a cut text or one that just fits.
    if (length != limit - 1) return static_cast<DWORD>(length);
    int at = 0;
    while (at < length - 1) at += IsDBCSLeadByte(static_cast<BYTE>(out[at])) ? 2 : 1;
    // The walk stops on the last byte if a character starts there, and beyond it if that byte is a
    // trail byte. With limit 63 and 61 single-byte characters before a lead byte, at is 61, the
    // byte is cleared and 62 is still returned.
    if (at == length - 1 && IsDBCSLeadByte(static_cast<BYTE>(out[at]))) out[at] = 0;
    return static_cast<DWORD>(length);
}

bool FillNameBlock(CData* s, RenderNameBlock* n, WORD version, DorlanRecord* record) {
    // False tells FillJobRecord to free the block and store null, so a model without the feature
    // has no name block even though one was allocated.
    if (!s->TestModelFeatures(cfgflags::model_features::kNameBlock)) return false;
    n->version = version;
    int mask = 0, variant = 0;
    s->GetModelVariantMask(&mask);
    s->GetModelOwnVariant(&variant);
    BYTE key[kModelKeySize] = {};
    s->GetModelKey(variant, key);
    // The mask picks key bytes and packs them together: mask 5 takes key[0] and key[2] into places
    // 0 and 1, with a count of 2. The count relies on the block having been zero-filled.
    for (int i = 0; i < static_cast<int>(kModelKeySize); ++i)
        if ((mask & (1 << i)) != 0) n->keyBytes[n->keyByteCount++] = key[i];
    n->firstNameLength = CopyNarrowName(record->firstName, n->firstName, 63);
    n->secondNameLength = CopyNarrowName(record->secondName, n->secondName, 127);
    return true;
}

bool FillAreaBlock(const JobContext& j, RenderAreaBlock* area, const RenderJobRecord* job) {
    CData* s = j.s;
    // The extension asks for a different source flag than the ordinary case, and there the
    // borderless roll is not excluded.
    if (j.extension ? !s->TestSourceFlagsA(j.source, cfgflags::source_a::kBorderlessAlt)
                    : (!s->TestSourceFlagsA(j.source, cfgflags::source_a::kBorderless) || j.code == codes::kBorderlessRoll))
        return false;
    area->version = j.areaVersion;
    const Margins& o = j.model;
    const Margins& m = j.deviceSelected;
    // The change in width when the selected margins give way to the model's, in dots. Model
    // margins of 20 + 20 against selected ones of 50 + 50 give -60, so both widths shrink by 60.
    const int c = o.left + o.right - m.right - m.left;
    // These codes take over the job's sizes unchanged, and both offsets keep the zeros of the
    // allocation. The sizes are read from the job, so FillGeometry must have run.
    if (j.extension && IsIn(codes::kExtensionPlainArea, j.code)) {
        area->printableWidth = job->printableWidth;
        area->printableLength = job->printableLength;
        area->imageWidth = job->imageWidth;
        area->imageLength = job->imageLength;
        return true;
    }
    area->horizontalOffset = o.left - m.left;
    area->printableWidth = job->printableWidth + c;
    area->printableLength = job->printableLength;
    area->imageWidth = job->imageWidth + c;
    // With the extension the vertical offset stays 0 and the length is not corrected; the
    // horizontal correction applies in both cases.
    if (j.extension) {
        area->imageLength = job->imageLength;
    } else {
        area->verticalOffset = o.top - m.top;
        area->imageLength = job->imageLength + (o.bottom + o.top - m.bottom - m.top);
    }
    return true;
}

bool FillInkBlock(CData* s, RenderInkBlock* ink, WORD version) {
    int count = 0;
    s->GetModelHtCount(&count);
    // Without entries or without this kind of render information the block is dropped by the
    // caller. Once past this test it is kept, even if the stored item below is refused and its
    // bytes stay zero.
    if (count <= 0 || !s->TestModelRenderInfoKinds(cfgflags::model_render_info_kinds::kHtInfo)) return false;
    ink->version = version;
    BYTE item[kRenderSmallBlock] = {};
    DWORD size = sizeof item;
    // The stored item must name the same count as the model and fit the local buffer. The copy
    // takes the count byte and one byte for each entry; a shorter item is filled up by the zeros
    // that item began with.
    if (s->RegReadPortValue(kRegHtInfo, item, &size, kViewDefault) == ERROR_SUCCESS && size >= 1 && item[0] == count &&
        count + 1 <= static_cast<int>(sizeof item))
        std::memcpy(ink->bytes, item, count + 1);
    return true;
}

void FillPageBlock(const JobContext& j, RenderJobRecord* job, RenderStructContext* context) {
    RenderPageBlock* page = job->page;
    const int code = j.code;
    WORD kind = 0;
    int start = 0, length = 0;
    // With the extension only a kind is chosen, and start and length stay 0.
    if (j.extension) {
        if (IsIn(codes::kExtensionPageKind1, code))
            kind = 1;
        else if (IsIn(codes::kExtensionPageKind2, code))
            kind = 2;
    } else {
        const int h = job->paperLength;
        if (code == 0x480 || code == 0x680) {
            kind = 3;
            length = h;
        } else if (code == 0x580 || code == 0x780) {
            kind = 1;
            length = h;
        } else if (code == 0xA80) {
            kind = 3;
            start = j.deviceSelected.left;
            length = h - start;
        } else if (code == 0xB80) {
            kind = 2;
            start = j.deviceSelected.top;
            // h already has vExpansion taken off, and this adds it back: the result is the page
            // height less the bottom margin, as long as the sizes were not exchanged.
            length = h - (j.deviceSelected.bottom - j.vExpansion);
        }
    }
    // Codes without a page kind get no block at all: a null pointer in the job stands for its
    // absence.
    if (kind == 0) {
        RenderFree(context, page);
        job->page = nullptr;
        return;
    }
    page->version = context->pageVersion;
    page->kind = kind;
    page->start = start;
    page->length = length;
}

void FillStatusCopy(RenderJobRecord* job, DorlanRecord* record, RenderStructContext* context) {
    // A missing or empty status is passed on as a null pointer and not as an empty text.
    if (record->status == nullptr || record->status[0] == 0) {
        RenderFree(context, job->status);
        job->status = nullptr;
        return;
    }
    // One byte is held back for the terminator, which is already there because the block was
    // zero-filled. The copy ends at the first zero byte or at the given length, whichever comes
    // first.
    const DWORD limit = record->statusLength < kRenderStatusBytes - 1 ? record->statusLength : kRenderStatusBytes - 1;
    for (DWORD i = 0; i < limit && record->status[i] != 0; ++i) job->status[i] = static_cast<char>(record->status[i]);
}

void FillModuleBlock(CData* s, RenderJobRecord* job, RenderStructContext* context) {
    // This block is made during the fill, not by AllocJobRecord, because kCheckPrintMode may have
    // been cleared by the preparation in between.
    if (context->moduleVersion != 1 || (context->flags & render_context::kCheckPrintMode) == 0) return;
    RenderModuleBlock* module = static_cast<RenderModuleBlock*>(RenderAlloc(context, sizeof(RenderModuleBlock)));
    if (module == nullptr) return;
    module->version = 1;
    module->modulePath = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
    module->text = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
    // The block is complete or not there: if either text buffer is missing, whatever was obtained
    // is freed, and job->module stays null.
    if (module->modulePath == nullptr || module->text == nullptr) {
        RenderFree(context, module->modulePath);
        RenderFree(context, module->text);
        RenderFree(context, module);
        return;
    }
    wchar_t path[MAX_PATH] = {};
    if (s->Flnx().GetDriverFilePath(s->GetPrinterHandle(), path, MAX_PATH, 42)) ToNarrow(path, module->modulePath, kRenderPathBytes);
    ToNarrow(context->text, module->text, kRenderPathBytes);
    job->module = module;
    context->flags |= render_context::kModuleBlockBuilt;
    // The text has been copied and is no longer needed. Setting the pointer to null keeps the
    // cleanup in FillRenderStruct from freeing it a second time.
    RenderFree(context, context->text);
    context->text = nullptr;
}

void FillPortValue(CData* s, RenderJobRecord* job, RenderStructContext* context) {
    if (!s->TestModelLayoutOptions(cfgflags::model_layout_options::kPortValueReset)) return;
    DWORD size = 0;
    // The first call asks for the size alone. The second gets its own size variable, so what was
    // actually read can be smaller than the block.
    if (s->RegReadPortValue(kRegIkInfo, nullptr, &size, kViewDefault) != ERROR_SUCCESS || size == 0) return;
    BYTE* value = static_cast<BYTE*>(RenderAlloc(context, size));
    if (value == nullptr) return;
    DWORD read = size;
    // At least two bytes are needed, since the second is the count that HoldClaimedLength reads. A
    // value whose first two bytes are both zero is treated as absent.
    if (s->RegReadPortValue(kRegIkInfo, value, &read, kViewDefault) != ERROR_SUCCESS || read < 2 ||
        (value[0] == 0 && value[1] == 0)) {
        RenderFree(context, value);
        return;
    }
    // The call takes over the block: it returns the same one, a larger one, or null with the old
    // one freed. The old pointer must not be used after it.
    value = HoldClaimedLength(context, value, read);
    if (value == nullptr) return;
    if (value[0] == 0) value[0] = 15;
    job->portValue = value;
}

}  // namespace

bool IsUserSizePaperId(CData* settings, int paperId) {
    int users = 0;
    settings->GetPaperCount(&users);
    // The range includes both ends, as PaperId's does. The two take their counts from different
    // getters.
    return paperId == kCustomPaperId || (paperId >= kFirstUserId && paperId <= kFirstUserId + users);
}

BYTE* HoldClaimedLength(RenderStructContext* context, BYTE* value, DWORD size) {
    if (value == nullptr) return nullptr;
    // For example, 5 bytes read with a second byte of 10 claim 12. A block of 12 is made, the 5
    // bytes are copied and 7 zeros follow. If the value is long enough it is returned without a
    // copy.
    const DWORD claimed = 2 + (size >= 2 ? value[1] : 0);
    if (size >= claimed) return value;
    BYTE* held = static_cast<BYTE*>(RenderAlloc(context, claimed));
    if (held != nullptr) std::memcpy(held, value, size);
    RenderFree(context, value);
    return held;
}

RenderJobRecord* AllocJobRecord(RenderStructContext* context) {
    // A version read that failed shows up as 0 and is refused here, together with versions above
    // 10.
    if (context->jobVersion == 0 || context->jobVersion > kMaxJobVersion) {
        context->error = kRenderBadArgument;
        return nullptr;
    }
    auto* job = static_cast<RenderJobRecord*>(RenderAlloc(context, sizeof(RenderJobRecord)));
    if (job == nullptr) return nullptr;
    if (context->pageVersion == 1) job->page = static_cast<RenderPageBlock*>(RenderAlloc(context, sizeof(RenderPageBlock)));
    if (context->duplexVersion == 1 || context->duplexVersion == 2)
        job->duplex = static_cast<RenderDuplexBlock*>(RenderAlloc(context, sizeof(RenderDuplexBlock)));
    job->status = static_cast<char*>(RenderAlloc(context, kRenderStatusBytes));
    if (context->nameVersion == 1) {
        job->names = static_cast<RenderNameBlock*>(RenderAlloc(context, sizeof(RenderNameBlock)));
        // Failure is not tested after each request, but this block's members are written to at
        // once, so its own pointer needs the test.
        if (job->names != nullptr) {
            job->names->keyBytes = static_cast<BYTE*>(RenderAlloc(context, kRenderKeyBytes));
            job->names->firstName = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
            job->names->secondName = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
        }
    }
    if (context->areaVersion == 1) job->area = static_cast<RenderAreaBlock*>(RenderAlloc(context, sizeof(RenderAreaBlock)));
    if (context->inkVersion == 1) {
        job->ink = static_cast<RenderInkBlock*>(RenderAlloc(context, sizeof(RenderInkBlock)));
        if (job->ink != nullptr) job->ink->bytes = static_cast<BYTE*>(RenderAlloc(context, kRenderSmallBlock));
    }
    job->modulePath = static_cast<char*>(RenderAlloc(context, kRenderPathBytes));
    // The sticky error word reports a failure of any request above. A half-built record can go to
    // FreeJobRecord because its unset pointers are zero, which the release functions accept.
    if (context->error != kRenderNoError) {
        FreeJobRecord(context, job);
        return nullptr;
    }
    return job;
}

namespace {

// The members are freed before the block that holds their pointers. The same order is kept for the
// ink block and the job itself.
void FreeNameBlock(RenderStructContext* context, RenderNameBlock* names) {
    if (names == nullptr) return;
    RenderFree(context, names->keyBytes);
    RenderFree(context, names->firstName);
    RenderFree(context, names->secondName);
    RenderFree(context, names);
}

void FreeInkBlock(RenderStructContext* context, RenderInkBlock* ink) {
    if (ink == nullptr) return;
    RenderFree(context, ink->bytes);
    RenderFree(context, ink);
}

}  // namespace

int FillJobRecord(RenderStructContext* context, RenderJobRecord* job, DorlanRecord* record) {
    JobContext j;
    // By now PrepareRenderSettings has run, so these settings may be the substitute's. The shared
    // values are worked out once here, before the steps below read them.
    Prepare(j, record->settings);
    j.areaVersion = context->areaVersion;
    CData* s = j.s;
    const DWORD rf = record->flags;

    job->version = context->jobVersion;
    // The first match decides, so an own record is 7 whatever its colour. The override case looks
    // at the object set aside because the substitute has been switched to colour mode.
    if ((rf & dorlan_flag::kOwnRecord) != 0)
        job->colorKind = 7;
    else if (s->TestInkOptions(dmflags::ink::kColorKind1))
        job->colorKind = 2;
    else if (s->CDevMode::GetColor() == DMCOLOR_MONOCHROME)
        job->colorKind = 0;
    else if ((rf & dorlan_flag::kColorOverride) != 0 && context->setAside != nullptr &&
             context->setAside->CDevMode::GetColor() == DMCOLOR_MONOCHROME)
        job->colorKind = 0;
    else
        job->colorKind = 2;
    job->printModeValueA = static_cast<DWORD>(LinkedField(j, &CCfgDat::GetPrintModeMonoBlockValueA, &CCfgDat::GetPrintModeValueA, &CCfgDat::GetPrintModeColorBlockValueA));
    job->printModeValueB = static_cast<DWORD>(LinkedField(j, &CCfgDat::GetPrintModeMonoBlockValueB, &CCfgDat::GetPrintModeValueB, &CCfgDat::GetPrintModeColorBlockValueB));
    job->xResolution = j.xres;
    job->yResolution = j.yres;
    // One read delivers two signed 16-bit values: 0x0002FFFF gives -1 from the low half and 2 from
    // the high half.
    const DWORD halves = static_cast<DWORD>(Field(s, &CCfgDat::GetPrintModeUnknown36, j.pm));
    job->printModeUnknown36 = static_cast<short>(halves & 0xFFFF);
    job->printModeUnknown38 = static_cast<short>(halves >> 16);
    // This must come before the page and area blocks, which take their sizes from the job.
    FillGeometry(j, job, record);
    job->marginDifference = s->GetMarginDifference();
    job->mediaType = s->GetMediaType();
    job->sides = s->TestPrintModeFlags(j.pm, 0x4000) ? 2 : 1;
    job->copies = static_cast<DWORD>(static_cast<int>(s->GetCopies()));
    job->printFlags = PrintFlags(j, context, record);
    job->jobFlags = JobFlags(j, context, record);
    job->sourceId = SourceId(j);
    job->paperId = PaperId(j);
    job->unknown92 = -1;
    job->duplexMedia = static_cast<WORD>(s->GetDuplexMedia());

    if (job->page != nullptr) FillPageBlock(j, job, context);
    if (job->status != nullptr) FillStatusCopy(job, record, context);
    if (job->duplex != nullptr) FillDuplexBlock(s, job->duplex, context->duplexVersion);
    // Each optional block was allocated by version alone. Its fill decides whether this job really
    // has one, and otherwise it is freed and its pointer set to null, so that FreeJobRecord does
    // not free it again.
    if (job->names != nullptr && !FillNameBlock(s, job->names, context->nameVersion, record)) {
        FreeNameBlock(context, job->names);
        job->names = nullptr;
    }
    if (job->area != nullptr && !FillAreaBlock(j, job->area, job)) {
        RenderFree(context, job->area);
        job->area = nullptr;
    }
    if (job->ink != nullptr && !FillInkBlock(s, job->ink, context->inkVersion)) {
        FreeInkBlock(context, job->ink);
        job->ink = nullptr;
    }
    if (job->modulePath != nullptr) {
        wchar_t path[MAX_PATH] = {};
        if (s->FlnxGetOutputModulePath(path, MAX_PATH)) ToNarrow(path, job->modulePath, kRenderPathBytes);
    }
    FillModuleBlock(s, job, context);
    FillPortValue(s, job, context);

    // This waits for the final sizes: if the printable area and the image area are equal, the
    // rotated margins made no difference and the bit is dropped. It stays for a borderless source,
    // where JobFlags sets it on purpose.
    if ((job->jobFlags & render_job_flag::kRotatedMargins) != 0 && (job->jobFlags & render_job_flag::kBorderlessSource) == 0 &&
        job->printableWidth == job->imageWidth && job->printableLength == job->imageLength)
        job->jobFlags &= ~render_job_flag::kRotatedMargins;
    return 1;
}

int FreeJobRecord(RenderStructContext* context, RenderJobRecord* job) {
    if (job == nullptr) return 0;
    RenderFree(context, job->page);
    RenderFree(context, job->duplex);
    RenderFree(context, job->status);
    RenderFree(context, job->modulePath);
    FreeNameBlock(context, job->names);
    RenderFree(context, job->area);
    FreeInkBlock(context, job->ink);
    // The module block is optional, and its members can be reached only through it, so it is
    // tested before they are freed.
    if (job->module != nullptr) {
        RenderFree(context, job->module->modulePath);
        RenderFree(context, job->module->text);
        RenderFree(context, job->module);
    }
    RenderFree(context, job->portValue);
    RenderFree(context, job);
    return 1;
}
