// Print-mode, colour and item selection: a quality, media or colour choice
// selects a whole item or print mode, and the selected record decides the
// resolution, the ink options and the colour-adjust defaults.
#include <cstring>

#include "Data.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

constexpr DWORD kIcmMethodField = 0x800000;  // DM_ICMMETHOD in dmFields
// The three on/off option groups of a print mode's option flags.
constexpr DWORD kInk1Group = printmode::kInk1On | printmode::kInk1Off;
constexpr DWORD kInk2Group = printmode::kInk2On | printmode::kInk2Off;
constexpr DWORD kInk4Group = printmode::kInk4On | printmode::kInk4Off;
constexpr DWORD kInkGroups = kInk1Group | kInk2Group | kInk4Group;
// Size of the buffer ApplyColorAdjustItem reads an item into. The gamma and adjustment ranges it
// copies out must end within these bytes.
constexpr int kItemSize = 128;

// Start of a print mode's option block by colour mode: monochrome 120,
// third kind 184, colour 56.
int BlockOffset(int colorMode) { return colorMode == 0 ? 120 : colorMode == 2 ? 184 : 56; }

// The colour-kind bit of a print mode that a colour mode needs; 0 for a
// colour mode no print mode supports.
DWORD ColorKindBit(int colorMode) {
    // An unknown colour mode gives 0 here, while BlockOffset treats it as colour. A bit of 0
    // matches no print mode, so ApplyColorModeChange takes the mode as unsupported.
    switch (colorMode) {
        case 0: return color_kinds::kMono;
        case 1: return color_kinds::kColor;
        case 2: return color_kinds::kThird;
        default: return 0;
    }
}

// dmColor of a colour mode.
int ColorOf(int colorMode) { return colorMode == 0 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR; }

using BlockGetter = int (CCfgDat::*)(int, int*);

// Pairs a record offset with the CCfgDat getter that reads it, so callers can compute an offset
// and still go through the typed getters.
struct BlockField {
    int offset;
    BlockGetter get;
};

// Option-block fields by their offset in the print-mode record.
constexpr BlockField kBlockFields[] = {
    {56, &CCfgDat::GetPrintModeColorBlockInk4Option},   {58, &CCfgDat::GetPrintModeColorBlockInk1Option},   {60, &CCfgDat::GetPrintModeColorBlockInk2Option},
    {62, &CCfgDat::GetPrintModeColorBlockInk8Option},   {64, &CCfgDat::GetPrintModeColorBlockAreaUnknown8},   {66, &CCfgDat::GetPrintModeColorBlockAllowedOptions},
    {70, &CCfgDat::GetPrintModeColorBlockColorRules},   {72, &CCfgDat::GetPrintModeColorBlockDefaultAdjustMethod},   {74, &CCfgDat::GetPrintModeColorBlockAreaUnknown18},
    {78, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod0},   {80, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod2},   {82, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod1},
    {84, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod3},   {86, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod6},   {88, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod7},
    {94, &CCfgDat::GetPrintModeColorBlockAreaUnknown38},   {96, &CCfgDat::GetPrintModeColorBlockKinds},   {120, &CCfgDat::GetPrintModeMonoBlockInk4Option},
    {122, &CCfgDat::GetPrintModeMonoBlockInk1Option}, {124, &CCfgDat::GetPrintModeMonoBlockInk2Option}, {126, &CCfgDat::GetPrintModeMonoBlockInk8Option},
    {128, &CCfgDat::GetPrintModeMonoBlockAreaUnknown8}, {130, &CCfgDat::GetPrintModeMonoBlockAllowedOptions}, {134, &CCfgDat::GetPrintModeMonoBlockColorRules},
    {136, &CCfgDat::GetPrintModeMonoBlockDefaultAdjustMethod}, {138, &CCfgDat::GetPrintModeMonoBlockAreaUnknown18}, {142, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod0},
    {144, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod2}, {146, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod1}, {148, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod3},
    {150, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod6}, {152, &CCfgDat::GetPrintModeMonoBlockCorrectionForMethod7}, {158, &CCfgDat::GetPrintModeMonoBlockAreaUnknown38},
    {160, &CCfgDat::GetPrintModeMonoBlockKinds}, {184, &CCfgDat::GetPrintModeThirdBlockInk4Option}, {186, &CCfgDat::GetPrintModeThirdBlockInk1Option},
    {188, &CCfgDat::GetPrintModeThirdBlockInk2Option}, {190, &CCfgDat::GetPrintModeThirdBlockInk8Option}, {192, &CCfgDat::GetPrintModeThirdBlockAreaUnknown8},
    {194, &CCfgDat::GetPrintModeThirdBlockAllowedOptions}, {198, &CCfgDat::GetPrintModeThirdBlockColorRules}, {200, &CCfgDat::GetPrintModeThirdBlockDefaultAdjustMethod},
    {202, &CCfgDat::GetPrintModeThirdBlockAreaUnknown18}, {206, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod0}, {208, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod2},
    {210, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod1}, {212, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod3}, {214, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod6},
    {216, &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod7}, {222, &CCfgDat::GetPrintModeThirdBlockAreaUnknown38}, {224, &CCfgDat::GetPrintModeThirdBlockKinds},
};

// Stores the low 16 bits of the value. memcpy is used because a byte record gives no alignment
// guarantee for a WORD.
void PutWord(BYTE* record, int offset, int value) {
    const WORD word = static_cast<WORD>(value);
    std::memcpy(record + offset, &word, sizeof word);
}

// The result is unsigned: a -1 stored by PutWord comes back as 65535, so compare only with
// non-negative values.
WORD WordAt(const BYTE* record, int offset) {
    WORD word;
    std::memcpy(&word, record + offset, sizeof word);
    return word;
}

// Fields of the print-mode options record: (record offset, block offset).
struct OptionsField {
    // at is the byte position in the options record. block is counted from the start of the option
    // block, so one entry serves all three colour modes.
    int at, block;
};
#define QZ_OPTION_AT(field) static_cast<int>(offsetof(PrintModeOptionsLayout, field))
// A record field without an entry here stays 0 from the memset in GetPrintModeOptions.
constexpr OptionsField kOptionsFields[] = {
    {QZ_OPTION_AT(inkOption1), 2}, {QZ_OPTION_AT(inkOption2), 4},  {QZ_OPTION_AT(inkOption4), 0},
    {QZ_OPTION_AT(word342Allowed), 10}, {QZ_OPTION_AT(colorRules), 14}, {QZ_OPTION_AT(inkOption8), 6},
    {QZ_OPTION_AT(area38), 38}, {QZ_OPTION_AT(area18), 18}, {QZ_OPTION_AT(colorKinds), 40},
    {QZ_OPTION_AT(printableArea), 42}, {QZ_OPTION_AT(area8), 8}};

}  // namespace

// Reads one word of the current variant's option block for the colour mode in force. With colour
// mode 0 and offset 2, the record offset is 120 + 2 = 122, which is the mono ink 1 option. A
// result of 0 can mean a stored 0, a failed read or an offset with no getter.
int CData::VariantBlockWord(int offset) {
    const int variant = CurrentVariantIndex();
    const int at = BlockOffset(GetColorModeWord()) + offset;
    int value = 0;
    // Block offset 42 is the printable area: 56 + 42 = 98, 120 + 42 = 162 and 184 + 42 = 226. Its
    // readers report success separately from the value, so they do not fit the getter table.
    switch (at) {
        case 98: return ReadColorBlockPrintableArea(variant, &value) ? value : 0;
        case 162: return ReadMonoBlockPrintableArea(variant, &value) ? value : 0;
        case 226: return ReadThirdBlockPrintableArea(variant, &value) ? value : 0;
        default: break;
    }
    // An offset missing from the table, such as 56 + 12 = 68, falls through to 0.
    for (const BlockField& field : kBlockFields)
        if (field.offset == at) return FieldOf(field.get, variant);
    return 0;
}

// Builds the options record from the block words of the current variant. The buffer must hold
// kPrintModeOptionsSize bytes. The result tells whether the print mode at the current index still
// carries the media id and print-mode id in the settings; the record is filled in either case, and
// the callers here use it without testing the result.
int CData::GetPrintModeOptions(BYTE* options) {
    if (options == nullptr) return 0;
    std::memset(options, 0, kPrintModeOptionsSize);
    for (const OptionsField& field : kOptionsFields) PutWord(options, field.at, VariantBlockWord(field.block));
    const int index = GetPrintModeIndex();
    return FieldOf(&CCfgDat::GetPrintModeMediaId, index) == GetMediaId() &&
                   FieldOf(&CCfgDat::GetPrintModeRecordId, index) == GetPrintModeId() && index < PrintModeCount()
               ? 1
               : 0;
}

// ------------------------------------------------------------ ink and option words

void CData::ApplyIcmDefaults() {
    // Colour-adjust method 1 forces ICM method 2 with intent 2. For other methods the ICM method
    // becomes 3, but only when dmFields says the field is in use.
    if (GetColorAdjustMethod() == 1) {
        SetICMMethod(2);
        SetICMIntent(2);
    } else if (GetFields() & kIcmMethodField) {
        SetICMMethod(3);
    }
    // The media type is rewritten from the media record at the current index, and stays as it was
    // if that record cannot be read.
    int mediaId = 0;
    if (GetMediaRecordId(GetMediaTypeIndex(), &mediaId)) SetMediaType(static_cast<DWORD>(mediaId));
}

// Copies the on/off bits of the print mode into ink options 1 and 2. A pair with neither bit set
// leaves its option alone. The off bit is tested last, so it wins if both are set.
void CData::ApplyPrintModeInkBits() {
    const DWORD flags = static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeFlags, CurrentVariantIndex()));
    if (flags & printmode::kInk2On) ChangeInkOptions(dmflags::ink::kOption2, 1);
    if (flags & printmode::kInk2Off) ChangeInkOptions(dmflags::ink::kOption2, 0);
    if (flags & printmode::kInk1On) ChangeInkOptions(dmflags::ink::kOption1, 1);
    if (flags & printmode::kInk1Off) ChangeInkOptions(dmflags::ink::kOption1, 0);
}

// Settles ink options 1 and 2 from block words 2 and 4 plus a fallback chosen by kind. Kind 2
// falls back on the options as they stand, kind 1 on defaults held in the words themselves, and
// another kind uses the words alone.
void CData::ApplyInkOptionFlags(int kind) {
    const int w1 = VariantBlockWord(2);
    const int w2 = VariantBlockWord(4);
    int g = 0, f = 0;
    // The present state is captured before anything is changed below; 1 stands for on and 2 for
    // off.
    if (kind == 2) {
        g = TestInkOptions(dmflags::ink::kOption1) ? 1 : 2;
        f = TestInkOptions(dmflags::ink::kOption2) ? 1 : 2;
    } else if (kind == 1) {
        // Word values that name a default rather than a fixed state: for option 1, 0 gives on and
        // 3 gives off; for option 2, 0 gives on and 2 gives off.
        g = w1 == 3 ? 2 : w1 == 0 ? 1 : 0;
        f = w2 == 2 ? 2 : w2 == 0 ? 1 : 0;
    }
    // Changes the ink option and its companion flag together, so the two stay in step for bits 1
    // and 2.
    auto both = [&](DWORD bit, int on) {
        ChangeInkOptions(bit, on);
        ChangeCompanionFlags(bit, on);
    };
    // On is applied before off for each option, so off wins when word and fallback disagree. With
    // kind 2, w1 = 2 and option 1 on, g is 1: the option is set, then cleared.
    if (w1 == 1 || g == 1) both(1, 1);
    if (w1 == 2 || g == 2) both(1, 0);
    if (w2 == 1 || w2 == 4 || f == 1) both(2, 1);
    if (w2 == 3 || w2 == 5 || f == 2) both(2, 0);
}

// Block word 0 rules ink option 4: 1 turns it on, 2 turns it off, and other values keep it. The
// argument is not used.
void CData::ApplyPrintModeFlag4(int) {
    const int word = VariantBlockWord(0);
    if (word == 1) ChangeInkOptions(dmflags::ink::kOption4, 1);
    if (word == 2) ChangeInkOptions(dmflags::ink::kOption4, 0);
}

// Acts on ink option 8 only, from a record that GetPrintModeOptions has already filled. A value
// other than 1 or 2 leaves the option unchanged.
void CData::ApplyDuplexRecord(const BYTE* options) {
    if (options == nullptr) return;
    const WORD word = WordAt(options, QZ_OPTION_AT(inkOption8));
    if (word == 1) ChangeInkOptions(dmflags::ink::kOption8, 1);
    if (word == 2) ChangeInkOptions(dmflags::ink::kOption8, 0);
}

// Brings the settings in line with the current print mode. Word 342 is settled first because the
// colour rules near the end test the print-mode option it may change.
void CData::ApplyPrintModeOptions() {
    BYTE options[kPrintModeOptionsSize];
    GetPrintModeOptions(options);
    ApplyOptionWord342(options);
    const DWORD flags = static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeFlags, CurrentVariantIndex()));
    switch (WordAt(options, QZ_OPTION_AT(inkOption1))) {
        case 1: ChangeInkOptions(dmflags::ink::kOption1, 1); break;
        case 2: ChangeInkOptions(dmflags::ink::kOption1, 0); break;
        default: break;
    }
    switch (WordAt(options, QZ_OPTION_AT(inkOption2))) {
        case 1: case 4: ChangeInkOptions(dmflags::ink::kOption2, 1); break;
        case 3: case 5: ChangeInkOptions(dmflags::ink::kOption2, 0); break;
        default: break;
    }
    // The print mode's own flags come after the block word, so they override it: a word of 1 turns
    // option 2 on, and kInk2Off then turns it off again.
    if (flags & printmode::kInk2On) ChangeInkOptions(dmflags::ink::kOption2, 1);
    if (flags & printmode::kInk2Off) ChangeInkOptions(dmflags::ink::kOption2, 0);
    switch (WordAt(options, QZ_OPTION_AT(inkOption4))) {
        case 1: ChangeInkOptions(dmflags::ink::kOption4, 1); break;
        case 2: ChangeInkOptions(dmflags::ink::kOption4, 0); break;
        default: break;
    }
    if (flags & printmode::kInk4On) ChangeInkOptions(dmflags::ink::kOption4, 1);
    if (flags & printmode::kInk4Off) ChangeInkOptions(dmflags::ink::kOption4, 0);
    ApplyOptionColorRules(options);
    // The changes above touch the ink options only, so the companion flags are copied from the two
    // low bits once those are final.
    SetCompanionFlags(GetInkOptions() & 3);
}

// The allowed values of word 342 as bits of the record's flag word, tried
// in an order that keeps the current value nearest.
void CData::ApplyOptionWord342(const BYTE* options) {
    // Keeps the current option if it is allowed, otherwise takes the first allowed value in its
    // row. With current 3 and only values 1 and 2 allowed, row 3 tries 3, then 1, and sets 1. If
    // no bit is allowed, the option stays as it is.
    const WORD allowed = WordAt(options, QZ_OPTION_AT(word342Allowed));
    const int current = GetPrintModeOption();
    using namespace word342_allowed;
    static constexpr DWORD kOrder[4][4] = {{kValue0, kValue3, kValue1, kValue2},
                                           {kValue1, kValue3, kValue2, kValue0},
                                           {kValue2, kValue3, kValue1, kValue0},
                                           {kValue3, kValue1, kValue2, kValue0}};
    // Guards the row index into kOrder; an option outside 0 to 3 is left untouched.
    if (current < 0 || current > 3) return;
    for (DWORD bit : kOrder[current]) {
        if (!(allowed & bit)) continue;
        SetPrintModeOption(bit == kValue0 ? 0 : bit == kValue3 ? 3 : bit == kValue1 ? 1 : 2);
        return;
    }
}

// Rebuilds the record for the print mode in force and settles only word 342, leaving the ink
// options and colour rules alone.
void CData::RefreshOptionWord342() {
    BYTE options[kPrintModeOptionsSize];
    GetPrintModeOptions(options);
    ApplyOptionWord342(options);
}

// Drops a colour-adjust method that the print mode's rule bits do not permit. Each test reads the
// method again, so a reset to 0 in one step makes the later tests pass over it.
void CData::ApplyOptionColorRules(const BYTE* options) {
    const WORD f = WordAt(options, QZ_OPTION_AT(colorRules));
    // The method must be set before SetColorCorrectionByMode, which picks the correction word by
    // the method in force.
    auto reset = [&] {
        SetColorAdjustMethod(0);
        SetICMMethod(3);
        SetColorCorrectionByMode();
    };
    using namespace color_rules;
    // Method 1 survives only if a rule bit is set for the current print-mode option. With option
    // 3, kPrintModeOptionIs3 keeps it; with no such bits set, it is always reset.
    const int printModeOption = GetPrintModeOption();
    if ((!(f & kPrintModeOptionIs0) || printModeOption != 0) && (!(f & kPrintModeOptionIs3) || printModeOption != 3) && (!(f & kPrintModeOptionIs1) || printModeOption != 1) &&
        (!(f & kPrintModeOptionIs2) || printModeOption != 2) && GetColorAdjustMethod() == 1)
        reset();
    // A set bit keeps method 2; the reset happens when the bit is clear.
    if (!(f & kMethodReset2) && GetColorAdjustMethod() == 2) reset();
    // Method 6 is replaced by the block's default method rather than by 0.
    if (!(f & kMode6Keep) && GetColorAdjustMethod() == 6) ApplyColorAdjustMode6();
    if (!(f & kMode7Keep) && GetColorAdjustMethod() == 7) {
        // After the reset the method is 0, so the item lookup searches for a method 0 item.
        reset();
        ApplyColorAdjustItem();
    }
}

// ------------------------------------------------------------ colour adjustment

int CData::GetColorCorrectionValue() {
    // Picks the correction word of the current option block by method. The words for methods 1 and
    // 2 are stored in swapped order: in the colour block method 1 is at 56 + 26 = 82 and method 2
    // at 56 + 24 = 80. Method 4 has the fixed value 3, and a method without a case gives 0.
    switch (GetColorAdjustMethod()) {
        case 0: return VariantBlockWord(22);
        case 1: return VariantBlockWord(26);
        case 2: return VariantBlockWord(24);
        case 3: return VariantBlockWord(28);
        case 4: return 3;
        case 6: return VariantBlockWord(30);
        case 7: return VariantBlockWord(32);
        default: return 0;
    }
}

void CData::SetColorCorrectionByMode() { ApplyItemChange(settings_item::kCorrectionMethod, GetColorCorrectionValue()); }

int CData::IsCorrectionMode4Or5Or7() {
    const int method = GetCorrectionMethod();
    return method == 4 || method == 5 || method == 7 ? 1 : 0;
}

// Switches method together with the ICM and correction settings that belong to it. Most cases do
// nothing if the method is already in force, and a method without a case, such as 5 or 7, changes
// nothing. The resolution is recomputed regardless.
void CData::ApplyColorAdjustMethod(int method) {
    const int current = GetColorAdjustMethod();
    switch (method) {
        case 0:
            // Correction 3 is what method 4 uses, so finding it under method 0 also calls for a
            // refresh from the option block.
            if (current != 0 || GetCorrectionMethod() == 3) {
                SetColorAdjustMethod(0);
                SetICMMethod(3);
                SetColorCorrectionByMode();
            }
            break;
        case 1:
            if (current != 1) {
                SetColorAdjustMethod(1);
                SetColorCorrectionByMode();
                SetColorModeWord(1);
                SetICMMethod(2);
                SetICMIntent(2);
                SetMediaType(static_cast<DWORD>(FieldOf(&CCfgDat::GetMediaRecordId, GetMediaTypeIndex())));
            }
            break;
        case 2:
            if (current != 2) {
                // The colour mode is set first so that the correction is read from the colour
                // block, not from the block of the previous mode.
                SetColorModeWord(1);
                SetColorAdjustMethod(2);
                SetColorCorrectionByMode();
                SetICMMethod(3);
            }
            break;
        case 3:
            if (current != 3) {
                SetColorAdjustMethod(3);
                SetICMMethod(3);
                SetColorCorrectionByMode();
            }
            break;
        case 4:
            // Method 4 goes with correction 3, so it is applied again when the correction has
            // changed since.
            if (!(current == 4 && GetCorrectionMethod() == 3)) {
                SetColorAdjustMethod(4);
                SetICMMethod(3);
                SetColorCorrectionByMode();
            }
            break;
        case 6:
            if (current != 6) {
                SetColorAdjustMethod(6);
                SetColorCorrectionByMode();
                SetICMMethod(3);
            }
            break;
        default: break;
    }
    RecomputeResolution();
}

// Block word 16 is the default adjust method, for example 56 + 16 = 72 in the colour block.
void CData::ApplyColorAdjustMode6() { ApplyColorAdjustMethod(VariantBlockWord(16)); }

// The colour-adjust item of the media, colour mode and method in force
// brings its gamma and adjustment values.
void CData::ApplyColorAdjustItem() {
    // Searches all three item groups from the start and uses the first match. With no match, or if
    // the item cannot be read, the settings are left as they are.
    int items = 0;
    GetItemCountSum3(&items);
    const int mediaId = GetMediaId(), colorMode = GetColorModeWord(), method = GetColorAdjustMethod();
    for (int i = 0; i < items; ++i) {
        if (FieldOf(&CCfgDat::GetItemMediaId, i) != mediaId || FieldOf(&CCfgDat::GetItemColorMode, i) != colorMode ||
            FieldOf(&CCfgDat::GetItemColorAdjustMethod, i) != method)
            continue;
        BYTE item[kItemSize];
        if (!GetItemRecord(i, item, sizeof item)) return;
        // Done before the settings block is fetched, so writing the whole block back cannot undo
        // the correction just set.
        SetColorCorrectionByMode();
        // The gamma word and the colour-adjustment words 372 to 396.
        using namespace devmode_fields;
        // Subtracting the start of the settings copy turns DEVMODE offsets into positions inside
        // the block. The same positions are used in the item, so both must share one layout.
        constexpr size_t gamma = Gamma::offset - SettingsCopy::offset;
        constexpr size_t adjust = ColorAdjust0::offset - SettingsCopy::offset;
        // One past the last adjustment field, so a single copy covers everything from ColorAdjust0
        // to ColorAdjust11.
        constexpr size_t adjustEnd = ColorAdjust11::offset + ColorAdjust11::size - SettingsCopy::offset;
        BYTE block[sizeof(SettingsBlock)];
        // The block is read, patched and written back whole, which keeps the settings outside the
        // two copied ranges.
        GetSettingsBlock(block);
        std::memcpy(block + gamma, item + gamma, Gamma::size);
        std::memcpy(block + adjust, item + adjust, adjustEnd - adjust);
        SetSettingsBlock(block);
        return;
    }
}

void CData::RestoreColorMode() {
    // Undoes a colour change that found no matching item or print mode. It relies on
    // ApplyColorOrMediaChange having saved the mode beforehand; a saved value outside 0 to 2 is
    // ignored.
    const int saved = m_nPrevColorMode;
    if (saved < 0 || saved > 2) return;
    SetColor(ColorOf(saved));
    SetColorModeWord(saved);
}

// ------------------------------------------------------------ colour and media changes

void CData::ApplyColorOrMediaChange(int kind, int value) {
    // Kinds 1 and 21 carry a new colour mode and kind 5 a media index. The item choice then
    // decides which search runs: 1 the first item group, 2 the third, 0 the second group or the
    // ranked print-mode search.
    const bool colorKind = kind == 1 || kind == 21;
    if (colorKind) {
        // Saved before the new mode is written, so RestoreColorMode can return to it if the
        // searches below refuse the change.
        m_nPrevColorMode = GetColorModeWord();
        if (m_nPrevColorMode == value) return;
        SetColorModeWord(value);
    }
    const int h = kind == 5 ? value : GetColorModeWord();
    switch (GetItemChoice()) {
        case 1:
            if (kind == 4) SetColorModeWord(h);
            SelectItemByLevel(h, kind);
            break;
        case 2:
            if (kind == 1 && h != 1) {
                SetColorModeWord(h);
                SetColorCorrection(1);
            } else if (kind == 4) {
                FindListEntryB(0, 4);
            } else if (kind == 5) {
                FindListEntryB(h, 5);
            }
            break;
        case 0:
            if (kind == 5) {
                // In these two modes a media change goes to the ranked search; otherwise a
                // matching item of the second group is looked for first.
                if (IsCmModeFive() || IsCmModeTwo())
                    ApplyMediaConstraint(5, h);
                else
                    FindListEntryA(h, 5);
                if (IsCmModeTwo()) SetCmModeFive();
            } else {
                ApplyColorModeChange(kind, h);
            }
            break;
        default: break;
    }
    // These steps depend on the item or print mode just selected, so they must follow the switch
    // above.
    ApplyIcmDefaults();
    ApplyPrintModeResolution();
    RecomputeResolution();
    // Entering or leaving colour mode 2 reloads the gamma and adjustment values: 1 to 2 and 2 to 0
    // do so, 0 to 1 does not.
    if (colorKind && (value == 2 || m_nPrevColorMode == 2)) ApplyColorAdjustItem();
}

// Items of the first group searched by colour mode, media and level, each
// key dropped in turn when nothing matches.
void CData::SelectItemByLevel(int value, int kind) {
    // Starts from the keys in force and replaces the one that the change brings.
    int d = GetColorModeWord(), b = GetMediaTypeIndex(), q = GetQualityLevel();
    switch (kind) {
        case 1: case 21: d = value; break;
        case 2: q = value; break;
        case 4: q = 0; break;
        case 5: b = value; break;
        default: break;
    }
    int items = 0;
    GetItemCountA(&items);
    auto find = [&](auto matches) {
        for (int i = 0; i < items; ++i)
            if (matches(i)) return i;
        return -1;
    };
    auto colorOf = [&](int i) { return FieldOf(&CCfgDat::GetItemColorMode, i); };
    // The value GetPrintModeForEntry returns is compared with a media index here, as in the other
    // item searches.
    auto mediaOf = [&](int i) { return GetPrintModeForEntry(i); };
    int found = -1;
    // Kinds 4 and 5 skip the level match and start with colour mode and media.
    if (kind != 4 && kind != 5)
        found = find([&](int i) { return colorOf(i) == d && mediaOf(i) == b && FieldOf(&CCfgDat::GetItemQualityLevel, i) == q; });
    if (found < 0) found = find([&](int i) { return colorOf(i) == d && mediaOf(i) == b; });
    if (found < 0) {
        // A colour change of kind 1 never moves to another media: if the media has no item in that
        // colour, the old mode returns. Kind 21 keeps the colour and lets the media change, while
        // other kinds keep the media and let the colour change.
        if (kind == 1) {
            RestoreColorMode();
            return;
        }
        found = kind == 21 ? find([&](int i) { return colorOf(i) == d; }) : find([&](int i) { return mediaOf(i) == b; });
        if (found < 0 && kind == 21) {
            RestoreColorMode();
            return;
        }
    }
    if (found >= 0) ApplyItemRecord(found);
    // dmColor follows the colour mode the item brought.
    SetColor(ColorOf(GetColorModeWord()));
}

void CData::ApplyColorModeChange(int kind, int colorMode) {
    if (kind == 1 || kind == 21) {
        // The colour kinds are read from the current print mode's companion for the new colour
        // mode, not from the current record itself.
        const int variant = CompanionIndex(GetPrintModeIndex(), colorMode);
        const DWORD kinds = static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeColorKinds, variant));
        // Kind 1 is refused at once. Kind 21 first tries to move to another print mode, and
        // SelectPrintModeForColorKind has already selected it when it returns 1.
        if (!(kinds & ColorKindBit(colorMode)) && (kind == 1 || !SelectPrintModeForColorKind(colorMode))) {
            RestoreColorMode();
            return;
        }
    }
    SetColorModeWord(colorMode);
    // Colour mode 0 goes with method 0 and colour mode 2 with method 7; colour mode 1 keeps the
    // method it finds.
    if (colorMode == 0) SetColorAdjustMethod(0);
    if (colorMode == 2) SetColorAdjustMethod(7);
    if (kind == 4) {
        ClearSpecialWord();
    } else if (kind != 21 && GetSettingsMode() != 5 && GetSettingsMode() != 2) {
        // Returns before SetCmModeFive, so an exact item match does not trigger it; the fallback
        // in SelectItemByColorAndMedia calls it itself.
        FindListEntryA(colorMode, 1);
        return;
    } else {
        // The companion is looked up again because kind 21 may have selected another print mode
        // above. The id is set before the options are applied, so that they follow the new mode.
        SetPrintModeId(FieldOf(&CCfgDat::GetPrintModeRecordId, CompanionIndex(GetPrintModeIndex(), colorMode)));
        ApplyPrintModeOptions();
        SetColorCorrectionByMode();
    }
    SetCmModeFive();
}

// Takes the first visible print mode that fits the current source and supports the colour mode,
// and recomputes after selecting it. On 0 nothing has been selected.
int CData::SelectPrintModeForColorKind(int colorMode) {
    const DWORD bit = ColorKindBit(colorMode);
    if (bit == 0) return 0;
    const DWORD source = GetSourceBit();
    const int count = PrintModeCount();
    for (int i = 0; i < count; ++i) {
        if (!IsPrintModeVisible(i) || !TestPrintModeSourceMask(i, source) || !TestPrintModeColorKinds(i, bit)) continue;
        SelectPrintModeRecord(i);
        RecomputeAfterLoad();
        return 1;
    }
    return 0;
}

// ------------------------------------------------------------ ranked print-mode search

int CData::FindBestPrintMode(DWORD mask, DWORD wanted, int mediaIndex, int key, int key2, int fallback) {
    // Ranks the visible print modes available for the default source and selects the best one. The
    // selection happens even when nothing matches, in which case fallback is selected and 0
    // returned. A key of -1 means that key is not compared.
    const int colorMode = GetColorModeWord();
    const DWORD colorBit = ColorKindBit(colorMode);
    const int current = GetPrintModeId();
    int keyCompared = key;
    // In colour mode 0 a quality whose name number is 14 is matched through the entry before it,
    // so key 5 is compared as 4.
    if (key != -1 && colorMode == 0 && FieldOf(&CCfgDat::GetQualityNameNumber, key) == 14) keyCompared = key - 1;
    static constexpr DWORD kGroups[] = {kInk1Group, kInk2Group, kInk4Group};
    int best = 0, candidate = fallback;
    const int count = PrintModeCount();
    for (int i = 0; i < count; ++i) {
        if (!IsPrintModeVisible(i) || !IsPrintModeAvailableForSource(i, GetDefaultSource())) continue;
        const DWORD flags = static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeFlags, i));
        const bool colorOk = TestPrintModeColorKinds(i, colorBit) != 0;
        const int media = FindMediaTypeEntry(i);
        bool groupsOk = true;
        // Only groups with a bit in wanted are checked, and the mode's bits in such a group must
        // match exactly. With kInk1On wanted, a mode carrying both ink 1 bits fails.
        for (DWORD group : kGroups)
            if ((wanted & group) && (flags & group) != (wanted & group)) groupsOk = false;
        const bool tests[] = {
            (wanted == 0 || (flags & mask & wanted) != 0) && colorOk && media == mediaIndex,
            colorOk,
            mediaIndex == -1 || media == mediaIndex,
            key == -1 || FieldOf(&CCfgDat::GetPrintModeQuality, i) == keyCompared,
            key2 == -1 || FieldOf(&CCfgDat::GetPrintModeSecondKey, i) == key2,
            groupsOk,
        };
        // The rank is the number of tests passed before the first failure. The first test already
        // includes colour and media, so passing it passes the next two as well: a rank is either 0
        // or at least 3. A mode with the right colour and media but the wrong quality gets 3.
        int rank = 0;
        for (bool passed : tests) {
            if (!passed) break;
            ++rank;
        }
        // The bonus is marked in the colour block of the mode's colour variant.
        if (rank == 6 && (flags & printmode::kInk1On) &&
            TestPrintModeColorBlockRankFlags(GetCompanionPrintModeColor(i), block20::kRankBonus))
            rank = 7;
        // Only a higher rank replaces the candidate, so among equals the earliest in the table
        // stays.
        if (rank <= best) continue;
        best = rank;
        candidate = i;
        // A full match ends the search when it is the current print mode or no quality key was
        // given; otherwise the scan goes on, since a later mode may still reach 7.
        if (rank >= 6 && (FieldOf(&CCfgDat::GetPrintModeRecordId, i) == current || key == -1)) break;
    }
    SelectPrintModeRecord(candidate);
    return best;
}

// Kind 6 brings a new quality for the current media, kind 5 a new media for the current quality.
// After the search the ink options are brought in line with the selected mode.
void CData::ApplyMediaConstraint(int kind, int value) {
    int media = 0, key = 0;
    if (kind == 6) {
        media = GetMediaTypeIndex();
        key = value;
    } else if (kind == 5) {
        media = value;
        key = FieldOf(&CCfgDat::GetPrintModeQuality, GetPrintModeIndex());
    }
    // A rank below 3 means no mode has this media in the current colour mode. The colour mode is
    // then taken from the media's own print modes and the search repeated.
    if (FindBestPrintMode(kInkGroups, 0, media, key, -1, 0) < 3) {
        SetColorModeFromPrintMode(media);
        FindBestPrintMode(kInkGroups, 0, media, key, -1, 0);
    }
    // The print-mode bits go first because ApplyInkOptionFlags(2) takes the resulting options as
    // its starting state.
    ApplyPrintModeInkBits();
    ApplyInkOptionFlags(2);
    ApplyPrintModeFlag4(1);
    if (GetItemChoice() == 0) ApplyPrintModeOptions();
    BYTE options[kPrintModeOptionsSize];
    GetPrintModeOptions(options);
    ApplyDuplexRecord(options);
    if (kind == 5) ApplyOptionColorRules(options);
}

// The first visible print mode of the media decides, preferring colour, then mono, then the third
// kind. If that mode supports none of them the colour mode is kept, and later modes are not tried.
void CData::SetColorModeFromPrintMode(int mediaIndex) {
    const int count = PrintModeCount();
    for (int i = 0; i < count; ++i) {
        if (!IsPrintModeVisible(i) || FindMediaTypeEntry(i) != mediaIndex) continue;
        int colorMode;
        if (TestPrintModeColorKinds(i, color_kinds::kColor))
            colorMode = 1;
        else if (TestPrintModeColorKinds(i, color_kinds::kMono))
            colorMode = 0;
        else if (TestPrintModeColorKinds(i, color_kinds::kThird))
            colorMode = 2;
        else
            return;
        SetColor(ColorOf(colorMode));
        SetColorModeWord(colorMode);
        return;
    }
}

// Items 14 to 17: one on/off option of the print mode, found by the ranked
// search among the modes of the same media and key words.
void CData::ApplyPrintModeOption14(int value) {
    // The index and quality are taken before the search, which changes the selection; the old
    // index also serves as fallback.
    const int pm = GetPrintModeIndex();
    const int key = FieldOf(&CCfgDat::GetPrintModeQuality, pm);
    ChangeInkOptions(dmflags::ink::kOption1, value != 0);
    ChangeCompanionFlags(1, value != 0);
    FindBestPrintMode(kInk1Group, value != 0 ? printmode::kInk1On : printmode::kInk1Off, GetMediaTypeIndex(), key,
                      FieldOf(&CCfgDat::GetPrintModeSecondKey, pm), pm);
    // Read after the search, so it belongs to the mode now selected. Words 0 and 3 leave the
    // choice open, and kind 2 then starts from the option just set. Other values, such as 1 or 2,
    // use kind 1, where the words decide.
    const int first = VariantBlockWord(2);
    ApplyInkOptionFlags(first != 0 && first != 3 ? 1 : 2);
    ApplyPrintModeFlag4(1);
}

void CData::ApplyPrintModeOption15(int value) {
    const int pm = GetPrintModeIndex();
    const int key = FieldOf(&CCfgDat::GetPrintModeQuality, pm);
    ChangeInkOptions(dmflags::ink::kOption4, value != 0);
    FindBestPrintMode(kInk4Group, value != 0 ? printmode::kInk4On : printmode::kInk4Off, GetMediaTypeIndex(), key,
                      FieldOf(&CCfgDat::GetPrintModeSecondKey, pm), pm);
    ApplyInkOptionFlags(2);
}

void CData::ApplyPrintModeOption16(int value) {
    const int pm = GetPrintModeIndex();
    const int key = FieldOf(&CCfgDat::GetPrintModeQuality, pm);
    ChangeInkOptions(dmflags::ink::kOption2, value != 0);
    ChangeCompanionFlags(2, value != 0);
    // Must precede the search, which reads the second key of this print mode again as one of its
    // match keys.
    if (value == 0 && TestPrintModeFlags(pm, printmode::kSecondKeyReset)) {
        const short one = 1;
        SetPrintModeSecondKey(pm, &one);
    }
    FindBestPrintMode(kInk2Group, value != 0 ? printmode::kInk2On : printmode::kInk2Off, GetMediaTypeIndex(), key,
                      FieldOf(&CCfgDat::GetPrintModeSecondKey, pm), pm);
    ApplyInkOptionFlags(2);
}

// Here the on/off value is the second key itself, 1 or 0. The current mode's ink bits are passed
// as wanted so the search prefers a mode with the same ink options. If nothing matches, print mode
// 0 is selected.
void CData::ApplyPrintModeOption17(int value) {
    const int pm = GetPrintModeIndex();
    const int key = FieldOf(&CCfgDat::GetPrintModeQuality, pm);
    FindBestPrintMode(kInkGroups, static_cast<DWORD>(FieldOf(&CCfgDat::GetPrintModeFlags, pm)) & kInkGroups,
                      GetMediaTypeIndex(), key, value != 0 ? 1 : 0, 0);
    ApplyInkOptionFlags(2);
    ApplyPrintModeFlag4(1);
    RecomputeResolution();
}

// ------------------------------------------------------------ item lists

// The second group of items, by colour mode, media and item id.
void CData::FindListEntryA(int value, int kind) {
    // The changed key comes from value and the other two from the settings. The search covers the
    // second group only, from the end of the first group to the running total of the first two.
    int h = 0, m = 0, g = 0;
    switch (kind) {
        case 5: h = GetColorModeWord(); m = value; g = GetItemId(); break;
        case 1: h = value; m = GetMediaTypeIndex(); g = GetItemId(); break;
        case 3: h = GetColorModeWord(); m = GetMediaTypeIndex(); g = value; break;
        default: break;
    }
    int from = 0, to = 0;
    GetItemCountA(&from);
    GetItemCountSum2(&to);
    for (int i = from; i < to; ++i) {
        if (FieldOf(&CCfgDat::GetItemColorMode, i) == h && GetPrintModeForEntry(i) == m &&
            FieldOf(&CCfgDat::GetItemRecordId, i) == g) {
            ApplyItemRecord(i);
            return;
        }
    }
    // Without an exact match the item id is dropped and the first group is searched instead.
    SelectItemByColorAndMedia(h, m);
}

// The third group of items, by media and item id.
void CData::FindListEntryB(int value, int kind) {
    int m = 0, g = 0;
    switch (kind) {
        case 5: m = value; g = GetItemId(); break;
        case 3: case 4: m = GetMediaTypeIndex(); g = value; break;
        default: break;
    }
    int from = 0, to = 0;
    GetItemCountSum2(&from);
    GetItemCountSum3(&to);
    // The first pass wants the item id as well, the second accepts any item of the media. Kind 4
    // ignores the id from the start.
    for (int pass = 0; pass < 2; ++pass) {
        const bool anyId = pass == 1 || kind == 4;
        for (int i = from; i < to; ++i) {
            if (GetPrintModeForEntry(i) == m && (anyId || FieldOf(&CCfgDat::GetItemRecordId, i) == g)) {
                ApplyItemRecord(i);
                return;
            }
        }
    }
    SelectItemByColorAndMedia(1, m);
}

// Looks in the first group for colour mode and media, then for the media alone; the second loop
// runs only if the first found nothing. Without any match no item is applied, but SetCmModeFive
// still runs.
void CData::SelectItemByColorAndMedia(int colorMode, int mediaIndex) {
    const int before = GetColorModeWord();
    int items = 0;
    GetItemCountA(&items);
    int found = -1;
    for (int i = 0; i < items && found < 0; ++i)
        if (FieldOf(&CCfgDat::GetItemColorMode, i) == colorMode && GetPrintModeForEntry(i) == mediaIndex) found = i;
    for (int i = 0; i < items && found < 0; ++i)
        if (GetPrintModeForEntry(i) == mediaIndex) found = i;
    if (found >= 0) ApplyItemRecord(found);
    // An item found by media alone may bring another colour mode, so dmColor is updated when the
    // mode has changed.
    if (GetColorModeWord() != before) SetColor(ColorOf(GetColorModeWord()));
    SetCmModeFive();
}
