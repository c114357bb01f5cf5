// Merging a caller's record of any size and origin into the settings: the
// caller's fields are laid over the object's record, the private part is
// taken only from this driver's own records, the public settings go through
// the setters so that everything that depends on them follows, and the
// flags derived from the model tables are worked out again.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "Data.h"
#include "base/GlobalBlock.h"
#include "PrinterInfo.h"
#include "Units.h"
#include "base/StringHelpers.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Values the record's bits named here must keep.
static_assert(dmflags::layout::kScalingAndFurther == 0x4F && dmflags::layout::kSourceLayouts == 0x30 &&
              dmflags::layout::kFit == 0x2 && dmflags::layout::kGroupedSourceLayout == 0x20 &&
              dmflags::layout::kRollLayout == 0x10);
// MergeSource masks these two refusals out of the check's answer: an answer of 12 (4 | 8) becomes
// 0 and the source is accepted, while another bit still refuses it.
static_assert(source_check::kGivenSource == 0x40 &&
              (source_check::kPaperRefused | source_check::kUserPaperRefused) == (4 | 8));

constexpr DWORD kIcmDriver = DMICMMETHOD_DRIVER;
// The utility command's query kind and its answers for a utility of
// record mode 1 and of any other mode.
constexpr WORD kUtilityQueryKind = 5;
// ApplyMergedJobFlags accepts either answer, but MergeDuplex accepts just the second one as a
// utility that handles duplex.
constexpr int kUtilityQueryMode1 = 3;
constexpr int kUtilityQueryOther = 4;

// The public fields in record order; a field is taken only when it lies
// wholly within the caller's dmSize.
struct PublicField {
    // Offset and size are in bytes. Text marks the character arrays, which are copied up to their
    // terminator instead of as raw bytes.
    size_t offset;
    size_t size;
    bool text;
};
// The null pointer is not dereferenced: sizeof does not evaluate its operand, it just takes the
// member's type.
#define QZ_PUBLIC_FIELD(member, text) \
    PublicField { offsetof(DEVMODEW, member), sizeof(static_cast<DEVMODEW*>(nullptr)->member), text }
// The rising order matters, because the overlay stops at the first field that does not fit. dmSize
// and dmDriverExtra are copied like the rest, so the work record states the caller's sizes
// although its private part sits at this driver's own offset.
const PublicField kPublicFields[] = {
    QZ_PUBLIC_FIELD(dmDeviceName, true),      QZ_PUBLIC_FIELD(dmSpecVersion, false),
    QZ_PUBLIC_FIELD(dmDriverVersion, false),  QZ_PUBLIC_FIELD(dmSize, false),
    QZ_PUBLIC_FIELD(dmDriverExtra, false),    QZ_PUBLIC_FIELD(dmFields, false),
    QZ_PUBLIC_FIELD(dmOrientation, false),    QZ_PUBLIC_FIELD(dmPaperSize, false),
    QZ_PUBLIC_FIELD(dmPaperLength, false),    QZ_PUBLIC_FIELD(dmPaperWidth, false),
    QZ_PUBLIC_FIELD(dmScale, false),          QZ_PUBLIC_FIELD(dmCopies, false),
    QZ_PUBLIC_FIELD(dmDefaultSource, false),  QZ_PUBLIC_FIELD(dmPrintQuality, false),
    QZ_PUBLIC_FIELD(dmColor, false),          QZ_PUBLIC_FIELD(dmDuplex, false),
    QZ_PUBLIC_FIELD(dmYResolution, false),    QZ_PUBLIC_FIELD(dmTTOption, false),
    QZ_PUBLIC_FIELD(dmCollate, false),        QZ_PUBLIC_FIELD(dmFormName, true),
    QZ_PUBLIC_FIELD(dmLogPixels, false),      QZ_PUBLIC_FIELD(dmBitsPerPel, false),
    QZ_PUBLIC_FIELD(dmPelsWidth, false),      QZ_PUBLIC_FIELD(dmPelsHeight, false),
    QZ_PUBLIC_FIELD(dmNup, false),            QZ_PUBLIC_FIELD(dmDisplayFrequency, false),
    QZ_PUBLIC_FIELD(dmICMMethod, false),      QZ_PUBLIC_FIELD(dmICMIntent, false),
    QZ_PUBLIC_FIELD(dmMediaType, false),      QZ_PUBLIC_FIELD(dmDitherType, false),
    QZ_PUBLIC_FIELD(dmReserved1, false),      QZ_PUBLIC_FIELD(dmReserved2, false),
    QZ_PUBLIC_FIELD(dmPanningWidth, false),   QZ_PUBLIC_FIELD(dmPanningHeight, false),
};
#undef QZ_PUBLIC_FIELD

}  // namespace

// ------------------------------------------------------------ the merge

int CData::MergeDevMode(const DEVMODEW* record, HANDLE printer) {
    if (record == nullptr) return 0;
    // The merge needs a scratch record because the caller's is constant, while validation clears
    // layout bits and may replace the private part.
    ScopedLockedBlock work(kDevModeSize);
    if (work.get() == nullptr) return 0;
    OverlayCallerDevMode(record, work.get());
    const int result = ValidateDevMode(work.get(), printer);
    // These steps derive flags from the settings in force, so they follow validation. They run
    // whatever it answered, and its answer is still what the caller gets.
    RecomputeMediaDefaults();
    ApplyMergedLayoutFlags();
    UpdateOptionFlag512();
    ChangeJobStatus(0x10, 0);
    ApplyMergedJobFlags();
    return result;
}

void CData::OverlayCallerDevMode(const DEVMODEW* record, BYTE* work) {
    if (work == nullptr) return;
    // Starting from the object's own record means that whatever the caller's record is too short
    // to supply keeps its present value. With a null record the result is a plain copy.
    std::memcpy(work, GetWholeDevMode(), kDevModeSize);
    if (record == nullptr) return;
    const auto* from = reinterpret_cast<const BYTE*>(record);
    const size_t size = record->dmSize;
    for (const PublicField& field : kPublicFields) {
        // With a dmSize of 76, dmFields (offset 72, 4 bytes) still fits, while dmOrientation would
        // end at 78 and stops the loop. The return leaves the whole method, so a record with a cut
        // public part brings no private bytes either.
        if (field.offset + field.size > size) return;
        if (field.text) {
            // A name ends at its terminator: what followed it in either
            // record is not kept.
            std::memset(work + field.offset, 0, field.size);
            // The table counts bytes and the copy counts characters: the 64 bytes of dmDeviceName
            // are passed as 32.
            SafeCopyNW(reinterpret_cast<wchar_t*>(work + field.offset), field.size / sizeof(wchar_t),
                       reinterpret_cast<const wchar_t*>(from + field.offset), field.size / sizeof(wchar_t));
        } else {
            std::memcpy(work + field.offset, from + field.offset, field.size);
        }
    }
    // A larger public part is not expected: the private part still starts
    // where this driver's does.
    const size_t extra = record->dmDriverExtra < kPrivateDevModeSize ? record->dmDriverExtra : kPrivateDevModeSize;
    // A shorter private part replaces just its leading bytes and the rest stays the object's; a
    // longer one is cut to this driver's size.
    if (extra > 0) std::memcpy(work + kPublicDevModeSize, from + kPublicDevModeSize, extra);
}

int CData::IsSameDriverRecord(const CDevMode& record) {
    return IsSameDevModeKind(record.GetDevMode(), GetDevMode()) ? 1 : 0;
}

// The work record is seen through a settings object without a printer: a
// bare view of the record, as the output-paper merge takes a settings
// object; nothing but the record's accessors is used on it.
int CData::ValidateDevMode(BYTE* work, HANDLE printer) {
    if (work == nullptr) return 0;
    std::unique_ptr<CData> view(new (std::nothrow) CData(reinterpret_cast<DEVMODEW*>(work), nullptr, nullptr, nullptr));
    if (!view) return 0;
    // From here on, calls through r read or change the overlaid caller's record, and unqualified
    // calls act on the settings being merged into. Mixing them up compiles without complaint.
    CData& r = *view;

    // Done on the work record before its private part is copied below, so the cleared bits reach
    // the settings too. One bit triggers it, but the whole group of scaling and further layouts
    // goes.
    if (!TestModelHardware(model_hardware::kBorderlessExtension) && r.TestLayoutFlags(dmflags::layout::kFurtherLayout))
        r.ChangeLayoutFlags(dmflags::layout::kScalingAndFurther, 0);
    int infoFields = 0;
    GetModelDefaultFields(&infoFields);
    // A field counts when the caller marked it and the model lists it. If the caller marks colour
    // and duplex and the model lists just colour, the duplex value is ignored.
    DWORD fields = r.GetFields() & static_cast<DWORD>(infoFields);
    const int same = IsSameDriverRecord(r);

    if (same) {
        // The private part is taken over whole and checked afterwards in place, so
        // ValidatePrivateSettings has to come before anything that relies on those words.
        std::memcpy(reinterpret_cast<BYTE*>(GetWholeDevMode()) + kPublicDevModeSize, work + kPublicDevModeSize,
                    kPrivateDevModeSize);
        ValidatePrivateSettings();
        // The public resolution fields are rewritten from the resolution the validated settings
        // give, so the caller's dmPrintQuality and dmYResolution do not decide here.
        int resolution[2] = {};
        GetResolution(resolution);
        SetPrintQuality(resolution[0]);
        SetYResolution(resolution[1]);
        MergeIcmFields(r, fields, printer);
    } else {
        // Another driver's bytes mean nothing here: the steps below that
        // read the caller's private words see the object's own instead.
        std::memcpy(work + kPublicDevModeSize, reinterpret_cast<const BYTE*>(GetWholeDevMode()) + kPublicDevModeSize,
                    kPrivateDevModeSize);
    }

    DWORD previewOff = 0;
    // Just the value 1 has an effect. Dropping the bit skips MergeDuplex altogether, so this step
    // does not itself switch duplex off.
    if (ReadWhole(kRegPrintPreviewOff, &previewOff, sizeof previewOff) && previewOff == 1)
        fields &= ~static_cast<DWORD>(DM_DUPLEX);

    // Mode two depends on a named user setting. If no name is recorded, or the name is no longer
    // found, the mode has nothing to refer to and becomes five.
    if (IsCmModeTwo()) {
        wchar_t settingName[256] = {};
        GetAppliedUserSettingName(settingName, 256);
        if (settingName[0] == 0 || FindUserSetting(settingName) == -1) SetCmModeFive();
    }

    StoreModelKey();
    // Runs after MergeIcmFields, which may have stored the caller's dmMediaType, and replaces it
    // with the record id of the media table entry in force.
    SetMediaType(FieldOf(&CCfgDat::GetMediaRecordId, GetMediaTypeIndex()));

    if (fields & DM_ORIENTATION) SetOrientation(static_cast<short>(r.GetOrientation()));
    if (fields & DM_COPIES) SetCopies(r.GetCopies());
    // The source is merged before the paper because the custom size limits in MergeUserPaperSize
    // are read for the source then in force.
    if (fields & DM_DEFAULTSOURCE) MergeSource(r);

    // A paper size of 0 names no paper, so the present one stays even though the field is marked.
    if ((fields & DM_PAPERSIZE) && r.GetPaperSize() != 0) {
        MergeOutputPaper(r);
        SetPaperSize(static_cast<short>(r.GetPaperSize()));
        if (TestModelHardware(model_hardware::kSourceChecks)) ApplyPaperRestrictions(GetPaperSize());
        // Asks for the caller's paper, not the one in force, since the restrictions just applied
        // may have changed the latter.
        if (r.GetPaperSize() == kCustomPaperId) MergeUserPaperSize(r);
    }
    if (fields & DM_PAPERSIZE) RefreshDerived();

    int paperField = -1;
    // The initial -1 matches neither accepted value, so print options are taken over just when the
    // lookup really reported 0 or 3.
    if (TestOutputPaperIdFlags(paper::kCallerPrintOptions) == 1 && GetOutputPaperIdPrintOption(&paperField) &&
        (paperField == 0 || paperField == 3)) {
        SetPrintOptions(r.GetPrintOptions());
        RefreshDerived();
    }

    if (TestModelHardware(model_hardware::kRollPaper | model_hardware::kBorderlessExtension)) {
        int widest = 0;
        const int sources = SourceCount();
        // The scan goes on after a match, so with duplicate ids the last source decides. Without a
        // match, widest stays 0.
        for (int i = 0; i < sources; ++i)
            if (FieldOf(&CCfgDat::GetSourceRecordId, i) == GetDefaultSource()) widest = GetSourceMaxWidth(i);
        UpdateAcrossRoll(widest);
    }

    if (fields & DM_COLLATE) {
        SetCollate(r.GetCollate());
        ApplySourceRecord(0);
    }
    // Needs the source and paper merged above, because MergeDuplex asks what the current ones
    // support.
    if (fields & DM_DUPLEX) MergeDuplex(r);

    if (IsExtraOptionOn() == 1) {
        ValidateWatermark();
        UpdateWatermarkRect();
    }
    // dmColor is a public field, yet it is taken just from this driver's own record; with another
    // driver's record this step leaves the colour as it is.
    if ((fields & DM_COLOR) && same) MergeColor(r);

    if (IsVqHjfkOptionSet() == 0) ChangeItemFlags(dmflags::item::kSecondOutputModule, 0);
    RecomputeDependentSettings();

    if (TestModelFeatures(model_features::kMarginChoice)) {
        int highest = 0;
        GetModelMaxMarginChoice(&highest);
        // The paper's own margin choice replaces the present one when the source has no list entry
        // or when the choice exceeds the model's highest.
        if (FindListEntryC(GetDefaultSource()) == 0 || GetMarginChoice() > highest) SetMarginChoice(GetPaperMarginChoice());
    }
    // The mask drops bit 15, so option words 0x0003 and 0x8003 both count as 3.
    if ((GetItemOption() & 0x7FFF) == 3 && TestModelFeatures(model_features::kItem368Bit1 | model_features::kItem368Bit2)) {
        // The result is written either way, so special bits left from earlier settings are cleared
        // when one of the three conditions fails. The qualified call reads the colour through the
        // base record's accessor.
        const int on = CDevMode::GetColor() == DMCOLOR_COLOR && GetColorAdjustMethod() == 2 && GetOptionWord9() <= 2 ? 1 : 0;
        if (TestModelFeatures(model_features::kItem368Bit1)) ChangeSpecialWord(1, on);
        if (TestModelFeatures(model_features::kItem368Bit2)) ChangeSpecialWord(2, on);
    }
    if (TestModelHardware(model_hardware::kBorderlessExtension) && TestMediaRecordFlags(GetMediaTypeIndex(), media::kClearOption472))
        SetSourceOptions(GetSourceOptions() & ~0xFu);
    // Comes last because the limits depend on the source and paper that the steps above have
    // settled.
    ClampCustomSizeToSource();
    return 1;
}

// dmICMMethod of this driver's own record: the system's colour matching
// (method word 1) keeps the caller's choice, anything else is the driver's.
void CData::MergeIcmFields(const CDevMode& r, DWORD fields, HANDLE printer) {
    const DWORD method = r.GetICMMethod();
    if (r.GetColorAdjustMethod() == 1) {
        // Method 0 states no choice and changes nothing. DMICMMETHOD_NONE becomes the driver's
        // method, and any other nonzero value becomes the system's, including a caller's
        // DMICMMETHOD_DRIVER.
        if ((fields & DM_ICMMETHOD) && method != 0) SetICMMethod(method == DMICMMETHOD_NONE ? kIcmDriver : DMICMMETHOD_SYSTEM);
    } else if (method == DMICMMETHOD_SYSTEM) {
        // Also rewrites the method in the printer's stored record, and does so even when the
        // caller did not mark DM_ICMMETHOD. The outcome is not checked, so a failed write does not
        // stop the merge.
        ForceDriverIcmOnPrinter(printer);
        if (fields & DM_ICMMETHOD) SetICMMethod(kIcmDriver);
    } else if (fields & DM_ICMMETHOD) {
        SetICMMethod(kIcmDriver);
    }
    if (fields & DM_ICMINTENT) SetICMIntent(r.GetICMIntent());
    if (fields & DM_MEDIATYPE) SetMediaType(r.GetMediaType());
    if (fields & DM_DITHERTYPE) SetDitherType(r.GetDitherType());
}

// A source the current media cannot use gives way to the first one that
// can.
void CData::MergeSource(const CDevMode& r) {
    int s = r.GetDefaultSource();
    // A source of 0 names none, so the one in force is checked again instead.
    if (s == 0) s = GetDefaultSource();
    int ok;
    if (TestModelHardware(model_hardware::kSourceChecks)) {
        ok = CheckSourceForMedia(s);
    } else {
        SourceCheckRecord check{};
        check.flags = source_check::kGivenSource;
        check.sourceIndex = static_cast<WORD>(FindSourceIndexByBin(s));
        // Paper refusals are ignored because the caller's paper is not merged yet; ValidateDevMode
        // handles it after this method returns.
        ok = (ValidateRecord(&check) & ~(source_check::kPaperRefused | source_check::kUserPaperRefused)) == 0 ? 1 : 0;
    }
    SetPaperSource(ok ? s : FieldOf(&CCfgDat::GetSourceRecordId, FindSourceForMedia()), 0);
    RefreshDerived();

    s = GetDefaultSource();
    if (FindListEntryC(s) != 1) ApplyPaperMarginChoice();
    const bool extension = TestModelHardware(model_hardware::kBorderlessExtension) != 0;
    if (extension && s == 257) ApplySourceSpecialRules(1);
    // True when the source in force differs from the one in the caller's record, for instance
    // because the check above fell back to another. In that case the caller's poster and source
    // options were chosen for a different source.
    const bool moved = GetSourceTableIndex() != r.GetSourceTableIndex();
    if (IsBorderlessAvailable() == 1 && moved) SetPosterOption(11, 0);
    if (extension) {
        const int id = FieldOf(&CCfgDat::GetSourceRecordId, GetSourceTableIndex());
        ChangeSourceState(4, TestSourceFlagsB16(id) == 1 ? 1 : 0);
        if (moved) {
            // The low four bits are replaced and the rest kept: 0x35 becomes 0x39 when the source
            // has the special feed and does not exclude it, otherwise 0x30.
            const DWORD low = TestSourceSpecialFeed(id) == 1 && !TestCurrentSourceA(source_a::kNoOption472) ? 9 : 0;
            SetSourceOptions((GetSourceOptions() & ~0xFu) | low);
        }
    }
}

// The caller's duplex as far as the source, the media and the paper allow
// it, with the binding edge and margin it came with.
void CData::MergeDuplex(const CDevMode& r) {
    // The binding edge and margin are taken over before any decision, so they are stored even when
    // duplex itself ends up as simplex.
    SetBindingEdgeWord(r.GetBindingEdgeWord());
    SetBindingMargin(r.GetBindingMargin());
    auto kinds = [&] { return IsDuplexKindSupported(2) == 1 || IsDuplexKindSupported(3) == 1; };
    const short duplex = static_cast<short>(r.GetDuplex());
    const bool sourceDuplex = TestCurrentSourceA(source_a::kDuplex) != 0;
    if (!kinds()) {
        if (TestModelHardware(model_hardware::kSourceChecks)) {
            // A refused request leaves the duplex already in force; it is not turned into simplex.
            if (CheckDuplexRequest(duplex)) SetDuplex(duplex);
        } else {
            SetDuplex(sourceDuplex ? duplex : static_cast<short>(DMDUP_SIMPLEX));
        }
    } else if (duplex == DMDUP_SIMPLEX || !sourceDuplex) {
        // The private flags have to go along with the public field, otherwise a booklet or duplex
        // layout would stay marked on a one-sided job.
        SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
        ChangeDuplexFlags(dmflags::duplex::kOn | dmflags::duplex::kBookletAndLayouts, 0);
    } else if (r.TestDuplexFlags(dmflags::duplex::kLayoutState3)) {
        // Layout state 3 is kept just with DMDUP_VERTICAL; another binding direction falls back to
        // simplex and loses the booklet and layout flags.
        if (duplex == DMDUP_VERTICAL) {
            SetDuplex(duplex);
        } else {
            SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
            ChangeDuplexFlags(dmflags::duplex::kBookletAndLayouts, 0);
        }
    } else if (IsKindSupportedByCurrent(2) == 1 && IsDuplexInfoOn() == 1) {
        // The caller asked for duplex in the public field without the private flag, so its layout
        // is unknown: the old layouts are cleared and state 2 is set. With the private flag on,
        // the layout flags stay as they are.
        if (!r.TestDuplexFlags(dmflags::duplex::kOn)) {
            ChangeDuplexFlags(dmflags::duplex::kLayouts, 0);
            ChangeDuplexFlags(dmflags::duplex::kLayoutState2, 1);
        }
        SetDuplex(duplex);
    } else {
        SetDuplex(duplex);
        ChangeDuplexFlags(dmflags::duplex::kLayouts, 0);
    }

    // Without the utility that handles it, only a duplex kind the model
    // names survives.
    if (IsDuplexOn() == 1 && BuildUtilityCommand(nullptr, 0, kUtilityQueryKind, nullptr) != kUtilityQueryOther) {
        const int state = GetDuplexState();
        if (!kinds() || state == 1 || state == 0) {
            PutDuplexField(DMDUP_SIMPLEX);
            ChangeDuplexFlags(dmflags::duplex::kBookletAndLayouts, 0);
        }
    }
    // Read again because the steps above may have changed the field. A layout state that the
    // current settings do not support is dropped here together with duplex.
    const int now = GetDuplex();
    if (kinds() && (now == DMDUP_VERTICAL || now == DMDUP_HORIZONTAL) && IsKindSupportedByCurrent(GetDuplexState()) == 0) {
        ChangeDuplexFlags(dmflags::duplex::kBookletAndLayouts, 0);
        SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
    }
    // Follows the last duplex change, so the resolution is worked out for the final state.
    RecomputeResolution();
}

// The caller's colour choice, turned to colour where the media, the source
// or the print mode print nothing else.
void CData::MergeColor(const CDevMode& r) {
    int color = r.GetColor();
    // On these models a monochrome request is turned into colour before the media, source and
    // print-mode tests, so the colour mode set below is not 0.
    if (TestModelCapabilities(model_capabilities::kMonoAsKind2) && color == DMCOLOR_MONOCHROME) color = DMCOLOR_COLOR;
    const int media = GetMediaTypeIndex();
    if (TestMediaRecordFlags(media, media::kColorOnly) ||
        (FindListEntryC(GetDefaultSource()) != 0 && TestMediaRecordFlags(media, media::kColorOnBorderless)) ||
        TestPrintModeSecondFlags(GetPrintModeIndex(), printmode2::kColorKind2))
        color = DMCOLOR_COLOR;
    int kind = 3;
    // The first ink flag found decides, giving 16, 32 or 64; with none of the three set it is 128.
    const int wanted = TestInkOptions(dmflags::ink::kColorKind0) ? 16 : TestInkOptions(dmflags::ink::kColorKind1) ? 32 : TestInkOptions(dmflags::ink::kColorKind2) ? 64 : 128;
    const int word = r.GetColorModeWord();
    // Anything but colour gives mode 0. For colour, the caller's mode words 1 and 2 are kept, and
    // another word, such as 0 or 3, becomes 1.
    SetColorMode(color != DMCOLOR_COLOR ? 0 : word == 1 || word == 2 ? word : 1);
    // The kind starts at 3, which stands if this call does not write to it.
    GetColorKindCount(wanted, &kind, nullptr);
    ApplyItemChange(settings_item::kColorKind, kind);
}

// Roll and borderless-extension layouts of the source in force.
void CData::ApplyMergedLayoutFlags() {
    if (!TestModelHardware(model_hardware::kBorderlessExtension)) return;
    const int s = FieldOf(&CCfgDat::GetSourceRecordId, GetSourceTableIndex());
    const bool grouped = TestSourceFlagsB16(s) == 1 || TestSourceFlagsB4(s) == 1;
    const bool roll = s == 530 || s == 531;
    const bool feedOption = TestOptionWord(dmflags::option_word::kNoWidthMargins) != 0;
    const bool plainFeed = GetSourceWord() == 0;
    if ((TestOptionFlags(dmflags::option::kBorderlessSource) || feedOption) && plainFeed) {
        // Set when the feed option is on and 0x100 is off; otherwise an existing further layout is
        // cleared along with the scaling bits of its group.
        if (feedOption && !TestOptionWord(0x100))
            ChangeLayoutFlags(dmflags::layout::kFurtherLayout, 1);
        else if (TestLayoutFlags(dmflags::layout::kFurtherLayout))
            ChangeLayoutFlags(dmflags::layout::kScalingAndFurther, 0);
    }
    // Both source layouts are cleared first, so at most one is on afterwards and none survives
    // from an earlier source.
    ChangeLayoutFlags(dmflags::layout::kSourceLayouts, 0);
    // Has to be read after the change above: kFit (0x2) lies within kScalingAndFurther (0x4F), so
    // clearing that group also removes the fit layout. The source layouts (0x30) share no bit with
    // it.
    const bool fitted = TestLayoutFlags(dmflags::layout::kFit) != 0;
    if (feedOption && grouped && (fitted || plainFeed))
        ChangeLayoutFlags(dmflags::layout::kGroupedSourceLayout, 1);
    else if (feedOption && roll && (plainFeed || fitted))
        ChangeLayoutFlags(dmflags::layout::kRollLayout, 1);
}

void CData::ApplyMergedJobFlags() {
    // Bit 0x40 is cleared without condition, so a result of an earlier merge cannot linger when
    // the model or the print mode no longer qualifies.
    ChangeJobStatus(0x40, 0);
    if (TestModelFeatures(model_features::kUtilityJobCheck)) {
        const int utility = BuildUtilityCommand(nullptr, 0, kUtilityQueryKind, nullptr);
        if ((utility == kUtilityQueryMode1 || utility == kUtilityQueryOther) &&
            TestPrintModeFlags(GetPrintModeIndex(), printmode::kUtilityJob))
            ChangeJobStatus(0x40, 1);
    }

    if (TestModelCapabilities(model_capabilities::kPaperChecks)) {
        int kind = 0;
        const int paper = FindPaperForSource(&kind);
        // The kind says which table the index belongs to, and the matching test is chosen by it.
        // With kind 0 neither test runs, so the index 0xFFFF is not used for a lookup.
        int flagged = (kind == 1 && TestPaperRecordFlags(paper, paper::kPaperJobFlag)) ||
                      (kind == 2 && TestUserPaperFlags(paper, paper::kPaperJobFlag));
        // On these models the paper's flag alone is not enough: the media must carry its flag as
        // well.
        if (TestModelCapabilities(model_capabilities::kPaperCheckMedia))
            flagged = flagged && TestMediaRecordFlags(GetMediaTypeIndex(), media::kPaperJobMedia);
        ChangeJobStatus(0x200, flagged ? 1 : 0);
    }

    // The option flag and the job option below both use the value 0x400 but are separate words.
    // This one stays off on models without the borderless extension.
    ChangeOptionFlags(0x400, 0);
    if (TestModelHardware(model_hardware::kBorderlessExtension)) {
        const int s = GetSourceTableIndex();
        const int id = FieldOf(&CCfgDat::GetSourceRecordId, s);
        ChangeJobOptions(dmflags::JobOptionWord{0x400}, TestMediaRecordFlags(FindMediaTypeIndexById(GetMediaId()), cfgflags::media::kJobFlag400) && (id == 258 || id == 264));
        if ((TestSourceFlagsB(s, source_b::kGroup4) || TestSourceFlagsB(s, source_b::kGroup10)) &&
            TestSourceFlagsA(s, source_a::kBorderlessAlt))
            ChangeOptionFlags(0x400, 1);
    } else {
        ChangeJobOptions(dmflags::JobOptionWord{0x400}, 0);
    }
    ChangeOptionWord(0x10, TestOptionWord(dmflags::option_word::kNoLengthMargins) && !TestOptionWord(0x100) ? 1 : 0);
}

// ------------------------------------------------------------ parts of the merge

void CData::MergeUserPaperSize(const CDevMode& r) {
    // Uses the caller's own field bits, not the set narrowed to the model's fields that
    // ValidateDevMode works with.
    const DWORD callerFields = r.GetFields();
    if ((callerFields & DM_PAPERLENGTH) && r.GetPaperLength() != GetPaperLength()) SetPaperLength(r.GetPaperLength());
    if ((callerFields & DM_PAPERWIDTH) && r.GetPaperWidth() != GetPaperWidth()) SetPaperWidth(r.GetPaperWidth());

    int maximum[2] = {}, minimum[2] = {};  // width, length in 0.1 mm
    GetSourceMaxCustomSize(GetSourceTableIndex(), maximum, sizeof maximum);
    GetSourceMinCustomSize(GetSourceTableIndex(), minimum, sizeof minimum);
    const int width = r.GetPaperWidth(), length = r.GetPaperLength();
    // Limits are tested on the caller's values and overwrite what was stored above. With limits of
    // 900 and 2159, a width of 3000 becomes 2159 and one of 500 becomes 900.
    if (width > maximum[0]) SetPaperWidth(maximum[0]);
    else if (width < minimum[0]) SetPaperWidth(minimum[0]);
    if (length > maximum[1]) SetPaperLength(maximum[1]);
    else if (length < minimum[1]) SetPaperLength(minimum[1]);

    const DWORD extent = DM_PAPERLENGTH | DM_PAPERWIDTH;
    // Overrides the limits just applied: a caller's size below 1 in either direction would have
    // been raised to the minimum, but is now stored as 0 by 0 with both field bits cleared,
    // meaning no size is given.
    if (length < 1 || width < 1) {
        SetPaperWidth(0);
        SetPaperLength(0);
        SetFields(GetFields() & ~extent);
    } else {
        SetFields(GetFields() | extent);
    }

    const bool inch = GetUnit() == 2;
    // In this source state the free size words win and are copied into the public fields,
    // replacing the sizes set above. In the other branch the copy runs the opposite way. Units are
    // converted because the public fields hold tenths of a millimetre, while the free size may be
    // in hundredths of an inch.
    if (TestSourceState(2)) {
        SetPaperLength(inch ? MmFromHundredthsInch(GetFreeLength()) : GetFreeLength());
        SetPaperWidth(inch ? MmFromHundredthsInch(GetFreeWidth()) : GetFreeWidth());
    } else if (GetPaperLength() >= 1 && GetPaperWidth() >= 1) {
        const int free[2] = {inch ? HundredthsInchFromMm(GetPaperWidth()) : GetPaperWidth(),
                             inch ? HundredthsInchFromMm(GetPaperLength()) : GetPaperLength()};
        SetFreeSize(free);
    }
}

// A record of this driver brings its custom size words while another paper
// is in force too; they are read in tenths of a millimetre or hundredths of
// an inch with no bound of their own. Only the custom paper itself is held
// to its source: otherwise the words keep what another source may take.
void CData::ClampCustomSizeToSource() {
    int width[2] = {}, length[2] = {};  // minimum, maximum
    bool any = false;
    // Widens the range to cover one more source: limits of 900 to 2159 followed by 540 to 3290
    // leave 540 to 3290. The first usable source sets all four bounds, because the zeros they
    // start with are no real limits.
    auto widen = [&](int sourceId) {
        int minWidth = 0, maxWidth = 0, maxLength = 0, minLength = 0;
        if (!GetSourceSizeLimits(&minWidth, &maxWidth, &maxLength, &minLength, sourceId)) return;
        // A source that takes no custom size has no limits to keep.
        if (minWidth <= 0 || minLength <= 0 || maxWidth < minWidth || maxLength < minLength) return;
        if (!any || minWidth < width[0]) width[0] = minWidth;
        if (!any || maxWidth > width[1]) width[1] = maxWidth;
        if (!any || minLength < length[0]) length[0] = minLength;
        if (!any || maxLength > length[1]) length[1] = maxLength;
        any = true;
    };
    if (GetPaperSize() == kCustomPaperId) {
        widen(GetDefaultSource());
    } else {
        const int sources = SourceCount();
        for (int i = 0; i < sources; ++i) widen(FieldOf(&CCfgDat::GetSourceRecordId, i));
    }
    // Without a usable limit the words stay as they are; clamping to the initial zeros would erase
    // them.
    if (!any) return;
    const int w = GetFreeWidth(), l = GetFreeLength();
    // Below the minimum gives the minimum, above the maximum gives the maximum. Width and length
    // are held separately, so with several sources the pair need not fit a single one of them.
    SetFreeWidth(w < width[0] ? width[0] : w > width[1] ? width[1] : w);
    SetFreeLength(l < length[0] ? length[0] : l > length[1] ? length[1] : l);
}

// The write goes through the handle the caller gave; the security of the
// printer stays as it is.
int CData::ForceDriverIcmOnPrinter(HANDLE printer) {
    if (printer == nullptr) return 0;
    PrinterInfo2 info(printer);
    PRINTER_INFO_2W* data = info.get();
    if (data == nullptr || data->pDevMode == nullptr) return 0;
    DEVMODEW* stored = data->pDevMode;
    // A record too short to hold the method has none to change.
    const size_t end = offsetof(DEVMODEW, dmICMMethod) + sizeof stored->dmICMMethod;
    // Both lengths count: the bytes really present in the buffer and the size the record states
    // for itself. Nothing needs changing in a record that ends earlier, so this reports success,
    // as does a method that is already right.
    if (info.BytesFrom(stored) < end || stored->dmSize < end) return 1;
    if (stored->dmICMMethod == kIcmDriver) return 1;
    // Changes just the fetched copy; the printer sees it when SetPrinterW succeeds. That call
    // needs a handle with administrative access to the printer, and gives 0 without it.
    stored->dmICMMethod = kIcmDriver;
    data->pSecurityDescriptor = nullptr;
    return SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(data), 0) ? 1 : 0;
}

// The answer is an index into one of two tables, so it means nothing without the kind: 1 for the
// first, 2 for the second, 0 with index 0xFFFF when neither has the paper. The first table wins if
// both do.
int CData::FindPaperForSource(int* kind) {
    const int paperId = TestLayoutFlags(dmflags::layout::kOutputPaper) ? GetOutputPaper() : GetPaperSize();
    int index = 0, found = 0;
    if (GetPaperRecordA(0, paperId, &index))
        found = 1;
    else if (GetPaperRecordB(0, paperId, &index))
        found = 2;
    else
        index = 0xFFFF;
    if (kind != nullptr) *kind = found;
    return index;
}

void CData::UpdateOptionFlag512() {
    // Cleared first and set again just when the whole condition below holds, so a setting that
    // rules it out takes effect on the next call.
    ChangeOptionFlags(0x200, 0);
    const int colorMode = GetColorModeWord();
    // Colour modes 0 and 2 and method 6 rule the flag out, as do duplex, a watermark style and
    // preview. The poster flags count just while multi-page printing is on, so leftovers from a
    // switched-off layout do not matter.
    const bool on = TestModelHardware(model_hardware::kOption456Bit512) && GetColorAdjustMethod() != 6 && colorMode != 0 &&
                    colorMode != 2 && !TestPrintModeFlags(GetPrintModeIndex(), printmode::kNoOption512) &&
                    !(IsMultiPageOn() == 1 && TestPosterFlags(2 | 8)) && !TestWatermarkStyleWord(1) &&
                    !TestOptionWord(dmflags::option_word::kNoLengthMargins) && IsDuplexOn() == 0 && !TestJobOptions(dmflags::job::kPreview);
    if (on) ChangeOptionFlags(0x200, 1);
}

