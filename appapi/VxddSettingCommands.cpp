// The commands that read or change one group of settings directly.
#include <cstring>
#include <memory>
#include <new>

#include "VxddCommand.h"
#include "VxddForms.h"
#include "settings/Data.h"

namespace {

// Reads, changes and lists one setting per data id, working on the settings object that Data()
// returns. NewSettingCommand turns an id into a command object, whose DoSet, DoGet and DoGetRange
// then answer the call with a kVxdd result code. A DoSet that accepts values checks its input
// before it touches the settings, so a refused value leaves them unchanged. Several checks reuse
// the command's own range answer, which ties what can be set to what is listed. The colour
// commands depend on shared state: the colour kind, the current print mode and the colour adjust
// method decide together what is offered.
constexpr int kMaxCopies = 9999;

// A field of a model record; 0 when it cannot be read.

class CCmCopy : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    // The bounds are tested on the full int before the cast, so 65537 is refused instead of being
    // cut down to 1 copy. The upper limit of 9999 fits a short.
    int DoSet(INT_PTR data) override {
        const int value = VxddScalarIn(data);
        if (value < 1 || value > kMaxCopies) return kVxddBadArgument;
        Data().SetCopies(static_cast<short>(value));
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override { return VxddScalarOut(data, Data().GetCopies()); }
    // The range is a single number, the upper limit; the lower limit of 1 is applied in DoSet and
    // is not reported.
    int DoGetRange(INT_PTR data) override { return VxddScalarOut(data, kMaxCopies); }
};

class CCmOrien : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        const int value = VxddScalarIn(data);
        if (value != DMORIENT_PORTRAIT && value != DMORIENT_LANDSCAPE) return kVxddBadArgument;
        Data().SetOrientation(static_cast<short>(value));
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override { return VxddScalarOut(data, Data().GetOrientation()); }
    int DoGetRange(INT_PTR) override { return kVxddUnsupported; }
};

// Read-only here: the value can be queried, but DoSet refuses with kVxddUnsupported whatever is
// passed.
class CCmColor : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    // The qualified name selects the CDevMode version of GetColor even if CData declares its own,
    // so dropping the qualifier could change the reported value.
    int DoGet(INT_PTR data) override { return VxddScalarOut(data, Data().CDevMode::GetColor()); }
    int DoGetRange(INT_PTR data) override { return VxddScalarOut(data, 2); }
};

class CCmMedia : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    // The mask keeps the low 16 bits, so a negative media type is handed on as a number from 0 to
    // 65535: -1 becomes 65535.
    int DoGet(INT_PTR data) override { return VxddScalarOut(data, Data().GetMediaType() & 0xFFFF); }
    // The elements are 2 bytes wide. The writer must be valid before ListMediaOfSource may add to
    // it.
    int DoGetRange(INT_PTR data) override {
        VxddListWriter list(data, 2);
        if (!list.Valid()) return kVxddBadArgument;
        ListMediaOfSource(list);
        return kVxddOk;
    }
};

// The intent of the colour settings (id 201); the extended form (id 233)
// applies an intent the same way.
class CCmIntnt : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        const int value = VxddScalarIn(data);
        const int result = CheckInRange(value);
        // Running out of memory is passed on as it is, while other failures of the check reach the
        // caller as a bad argument.
        if (result != kVxddOk) return result == kVxddNoMemory ? result : kVxddBadArgument;
        ApplyIntent(value);
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override { return VxddScalarOut(data, Data().GetCorrectionMethod()); }
    int DoGetRange(INT_PTR data) override {
        VxddListWriter list(data, 2);
        if (!list.Valid()) return kVxddBadArgument;
        const int method = Data().GetColorAdjustMethod();
        // Outside adjust methods 0, 2 and 6, or outside colour kind 1, the answer is an empty list
        // with kVxddOk, not an error.
        if ((method != 0 && method != 6 && method != 2) || ColorKind() != 1) return kVxddOk;
        const int mode = Data().GetPrintModeIndex();
        const int intents = Field(&CCfgDat::GetPrintModeColorBlockRankFlags, mode);
        const bool skipZero = Data().IsSecondOutputModule() != 0;
        // Bit i of the mask stands for intent i: 0x42 lists 1 and 6. Intent 0 is left out while
        // the second output module is in use, so 0x41 then lists just 6.
        for (int i = 0; i < 16; ++i) {
            if ((intents & (1 << i)) == 0 || (i == 0 && skipZero)) continue;
            list.Add(i);
        }
        // Intent 3 is also taken from another mask: one set bit among bits 2 to 5 of the colour
        // rules is enough to add it, after the values from the loop.
        if (Field(&CCfgDat::GetPrintModeColorBlockColorRules, mode) & 0x3C) list.Add(3);
        return kVxddOk;
    }

    // Intent 3 is stored as adjust method 4 plus correction method 3; other values use adjust
    // method 0 and become the correction method themselves. Intents 6, 8 and 9 also zero the six
    // colour adjustments, so earlier manual values do not remain beside them. The correction words
    // are reset last, once the new state is complete. No range check happens here; callers must
    // have done it.
    void ApplyIntent(int value) {
        CData& data = Data();
        if (value == 3) {
            data.SetColorAdjustMethod(4);
            data.SetCorrectionMethod(3);
        } else {
            data.SetColorAdjustMethod(0);
            data.SetCorrectionMethod(static_cast<short>(value));
            if (value == 6 || value == 8 || value == 9) {
                data.SetColorAdjust0(0);
                data.SetColorAdjust1(0);
                data.SetColorAdjust2(0);
                data.SetColorAdjust3(0);
                data.SetColorAdjust4(0);
                data.SetColorAdjust5(0);
            }
        }
        ResetCorrectionWords();
    }
};

// The intent with the media that allow it (id 233).
class CCmIntEx : public CCmIntnt {
public:
    using CCmIntnt::CCmIntnt;

protected:
    // Set reads the intent at offset 8, so its block ends at 12. Get writes two words, at 8 and
    // 12, and needs 16 bytes.
    static constexpr DWORD kSetSize = 12;
    static constexpr DWORD kGetSize = 16;
#if defined(_WIN64)
    // The list pointer starts at offset 24 and takes 8 bytes here and 4 in the 32-bit library,
    // which gives 32 and 28.
    static constexpr DWORD kRangeSize = 32;
#else
    static constexpr DWORD kRangeSize = 28;
#endif
    static constexpr size_t kRangeListAt = 24;

    // An intent is accepted only if the current media type is among the media that Media lists for
    // it. Media runs twice, first to count and then to fill an array of that size. The settings
    // are not touched until all these checks have passed.
    int DoSet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kSetSize);
        if (block == nullptr) return kVxddBadArgument;
        int intent = static_cast<int>(VxddBlockRead(block, 8));
        const int kind = ColorKind();
        // A kind the blocks have no value for is asked as colour, as the
        // other commands write it.
        const int colorValue = VxddColorValueOfKind(kind, 2);
        // With no element pointer the writer only counts, which gives the size for the allocation
        // below.
        VxddValueList sizing = {};
        // Media refuses intents other than 6, 8 and 9, and this method reports that refusal as
        // kVxddNoSettings: intent 5 ends here, not at the bad-argument return for an empty list.
        if (Media(colorValue, intent, VxddListWriter(reinterpret_cast<INT_PTR>(&sizing), 2)) != kVxddOk)
            return kVxddNoSettings;
        if (sizing.count == 0) return kVxddBadArgument;
        std::unique_ptr<SHORT[]> media(new (std::nothrow) SHORT[sizing.count]);
        if (!media) return kVxddNoMemory;
        VxddValueList filled = {0, 0, media.get()};
        // The second pass must find as many media as the first, otherwise the array would not
        // match its count.
        if (Media(colorValue, intent, VxddListWriter(reinterpret_cast<INT_PTR>(&filled), 2)) != kVxddOk ||
            filled.count != sizing.count)
            return kVxddNoSettings;
        const SHORT current = static_cast<SHORT>(Data().GetMediaType());
        bool listed = false;
        for (int i = 0; i < filled.count; ++i) listed = listed || media[i] == current;
        if (!listed) return kVxddBadArgument;
        // Intent 8 is a placeholder: the print mode's record holds the actual correction method
        // for the current kind. If that field holds 5, ApplyIntent receives 5 and leaves the six
        // adjustments alone. The kind is tested here because an unknown one was asked as colour
        // above and would otherwise index past the table.
        if (intent == 8) {
            if (kind < 0 || kind > 2) return kVxddNotExpressible;
            intent = Field(kIntent8[kind], Data().GetPrintModeIndex());
        }
        ApplyIntent(intent);
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kGetSize);
        if (block == nullptr) return kVxddBadArgument;
        const int intent = Data().GetCorrectionMethod();
        // The class stays 0 unless the colour kind is 1 and the adjust method is 0 or 4. Method 4,
        // or method 0 with intent 3, gives 1. For method 0 with another intent the sheet feed kind
        // decides: kinds 0, 1 and 2 give 3, 2 and 4.
        int klass = 0;
        if (ColorKind() == 1) {
            const int method = Data().GetColorAdjustMethod();
            if (method == 4) {
                klass = 1;
            } else if (method == 0) {
                if (intent == 3) {
                    klass = 1;
                } else {
                    switch (Data().GetSheetFeedKind()) {
                        case 0: klass = 3; break;
                        case 1: klass = 2; break;
                        case 2: klass = 4; break;
                        default: klass = 0; break;
                    }
                }
            }
        }
        VxddBlockWrite(block, 8, static_cast<DWORD>(klass));
        VxddBlockWrite(block, 12, static_cast<DWORD>(intent));
        return kVxddOk;
    }
    int DoGetRange(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kRangeSize);
        if (block == nullptr) return kVxddBadArgument;
        // The caller's block has 32-bit count and size words, unlike VxddValueList with its SHORT
        // fields. The query therefore runs on a local list that borrows the caller's element
        // pointer, and the results are copied back. A null pointer asks for the count alone.
        VxddValueList list = {};
        std::memcpy(&list.elements, block + kRangeListAt, sizeof(list.elements));
        const int result = Media(static_cast<int>(VxddBlockRead(block, 8)), static_cast<int>(VxddBlockRead(block, 12)),
                                 VxddListWriter(reinterpret_cast<INT_PTR>(&list), 2));
        // Count and element size are written back even when Media fails, and its result code is
        // returned afterwards.
        VxddBlockWrite(block, 16, static_cast<DWORD>(list.count));
        VxddBlockWrite(block, 20, 2);
        return result;
    }

private:
    // This table and the three below are indexed by the colour kind, 0 to 2, so their entries must
    // stay in the same order.
    static constexpr CfgField kIntentBits[] = {&CCfgDat::GetPrintModeMonoBlockRankFlags, &CCfgDat::GetPrintModeColorBlockRankFlags,
                                               &CCfgDat::GetPrintModeThirdBlockRankFlags};
    static constexpr CfgField kIntent8[] = {&CCfgDat::GetPrintModeMonoBlockCorrectionForMethod2, &CCfgDat::GetPrintModeColorBlockCorrectionForMethod2,
                                            &CCfgDat::GetPrintModeThirdBlockCorrectionForMethod2};
    static constexpr CfgField kAlternativeMedia[] = {&CCfgDat::GetPrintModeMonoVariant, &CCfgDat::GetPrintModeColorVariant,
                                                     &CCfgDat::GetPrintModeThirdVariant};
    // The third kind is bit 8, not 4; CCmColEx::DoGetRange pairs the same bits with the colour
    // values 1, 2 and 256.
    static constexpr int kKindBit[] = {1, 2, 8};

    // The media whose print modes offer the intent in the colour value's kind.
    int Media(int colorValue, int intent, VxddListWriter list) {
        // Translates the external colour value into the table index: 1, 2 and 256 become 0, 1 and
        // 2, and anything else is refused before a table is read.
        int kind;
        switch (colorValue) {
            case 1: kind = 0; break;
            case 2: kind = 1; break;
            case 256: kind = 2; break;
            default: return kVxddBadArgument;
        }
        if (intent != 6 && intent != 8 && intent != 9) return kVxddBadArgument;
        CData& d = Data();
        int count = 0;
        d.GetMediaRecordCount(&count);
        for (int j = 0; j < count; ++j) {
            const int media = Field(&CCfgDat::GetMediaRecordId, j);
            const int c = d.FindPrintModeIndex(media, 0);
            // For colour value 1, media marked colour-only are passed over, and so are those whose
            // print mode carries the kColorKind2 flag.
            if (colorValue == 1 && (d.TestMediaRecordFlags(j, cfgflags::media::kColorOnly) || d.TestPrintModeSecondFlags(c, cfgflags::printmode2::kColorKind2))) continue;
            // The mode c found for the media names an alternative media for this kind, and e is
            // the mode with that alternative. The colour kinds and intent bits are read from e,
            // but the bit number for intent 8 still comes from c.
            const int e = d.FindPrintModeIndex(Field(&CCfgDat::GetPrintModeMediaId, c), Field(kAlternativeMedia[kind], c));
            if ((Field(&CCfgDat::GetPrintModeColorKinds, e) & kKindBit[kind]) == 0) continue;
            const int bits = Field(kIntentBits[kind], e);
            // Intents 6 and 9 test their own bits, 1 << 6 = 0x40 and 1 << 9 = 0x200. Intent 8
            // tests the bit of the method it stands for: a field value of 5 gives 0x20. Masking
            // with 31 keeps the shift within the width of an int.
            int bit;
            if (intent == 6) bit = 0x40;
            else if (intent == 9) bit = 0x200;
            else bit = 1 << (Field(kIntent8[kind], c) & 31);
            if (bits & bit) list.Add(media);
        }
        return kVxddOk;
    }
};

// Switches ink option 4 on or off, where the current source and print mode offer that choice.
class CCmBiD : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        const int value = VxddScalarIn(data);
        SHORT range = 0;
        // A range of 0 means there is no choice, so even the value 0 is refused then. A failing
        // Range, as for an unknown colour kind, also ends as a bad argument.
        if (Range(&range) != kVxddOk || range == 0 || (value != 0 && value != 1) || TestCurrentSourceFlagsB(0x200))
            return kVxddBadArgument;
        Data().ChangeInkOptions(dmflags::ink::kOption4, value == 1);
        ResetCorrectionWords();
        return kVxddOk;
    }
    // Source flag 0x200 overrides the stored option: the answer is 0 even if the option bit is
    // still set.
    int DoGet(INT_PTR data) override {
        if (TestCurrentSourceFlagsB(0x200)) return VxddScalarOut(data, 0);
        return VxddScalarOut(data, Data().TestInkOptions(dmflags::ink::kOption4) ? 1 : 0);
    }
    int DoGetRange(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        return Range(reinterpret_cast<SHORT*>(data));
    }

private:
    // Shared by DoSet and DoGetRange so that both follow one rule. The source flag is tested
    // first, so a flagged source answers 0 even when the colour kind is unknown.
    int Range(SHORT* out) {
        if (TestCurrentSourceFlagsB(0x200)) return VxddScalarOut(reinterpret_cast<INT_PTR>(out), 0);
        static constexpr CfgField kClass[] = {&CCfgDat::GetPrintModeMonoBlockInk4Option, &CCfgDat::GetPrintModeColorBlockInk4Option,
                                                              &CCfgDat::GetPrintModeThirdBlockInk4Option};
        const int kind = ColorKind();
        if (kind < 0 || kind > 2) return kVxddNotExpressible;
        const int klass = Field(kClass[kind], Data().GetPrintModeIndex());
        // Field values 0 and 3 mean that the option can be chosen and give 1; others, such as 2,
        // give 0.
        return VxddScalarOut(reinterpret_cast<INT_PTR>(out), klass == 0 || klass == 3 ? 1 : 0);
    }
};

// Bidirectional printing and the other scalars whose range is a fixed
// answer that no Set can meet.
class CCmPPA : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddBadArgument; }
    int DoGet(INT_PTR data) override { return VxddScalarOut32(data, 0); }
    int DoGetRange(INT_PTR data) override { return VxddScalarOut(data, 0); }
};

// Automatic correction: it can only be switched off.
class CCmAKTX : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    // Both the flag bit and the adjust method have to be cleared, since DoGet counts method 0 as
    // on while the bit is set and methods 2 and 6 as on regardless of it. Clearing the bit keeps
    // the other flags: 7 becomes 5. SetColorCorrectionByMode runs after the method is set, the
    // same order as in CCmCmm::DoSet.
    int DoSet(INT_PTR data) override {
        if (Data().GetItemOption() < 2 || Range() != 1 || VxddScalarIn(data) != 0) return kVxddBadArgument;
        CData& d = Data();
        d.SetExtraItemFlags(static_cast<short>(d.GetExtraItemFlags() & ~2));
        d.SetColorCorrection(0);
        d.SetColorAdjustMethod(0);
        d.SetColorCorrectionByMode();
        d.SetCmModeFive();
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        if (!Possible()) return VxddScalarOut(data, 0);
        const int method = Data().GetColorAdjustMethod();
        const bool on = ((Data().GetExtraItemFlags() & 2) != 0 && method == 0) || method == 2 || method == 6;
        return VxddScalarOut(data, on ? 1 : 0);
    }
    int DoGetRange(INT_PTR data) override { return VxddScalarOut(data, Range()); }

private:
    bool Possible() { return Data().GetItemOption() >= 2 && ColorKind() == 1; }
    // Answers 1 for adjust methods 0, 2 and 6 and otherwise 0, so with method 4 DoSet refuses even
    // the value 0.
    int Range() {
        if (!Possible()) return 0;
        const int method = Data().GetColorAdjustMethod();
        return method == 0 || method == 6 || method == 2 ? 1 : 0;
    }
};

// Trimming mode (222) and output tray (224): their lists are empty, so no
// value can be set.
class CCmEmptyList : public CDevCommand {
public:
    CCmEmptyList(void* record, bool outputTray) : CDevCommand(record), m_bOutputTray(outputTray) {}

protected:
    int DoSet(INT_PTR) override { return kVxddBadArgument; }
    int DoGet(INT_PTR data) override {
        int value = 0;
        // Trimming mode reports 0 throughout. The output tray reports the stored value only when
        // the model has output option records, and 0 otherwise.
        if (m_bOutputTray) {
            int count = 0;
            Data().GetOutputOptionRecordCount(&count);
            if (count > 0) value = Data().GetDuplexMedia();
        }
        return VxddScalarOut(data, value);
    }
    int DoGetRange(INT_PTR data) override {
        // Creating the writer and adding nothing is what produces the empty list.
        VxddListWriter list(data, 2);
        return list.Valid() ? kVxddOk : kVxddBadArgument;
    }

private:
    bool m_bOutputTray;
};

class CCmSpec : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        void* block = reinterpret_cast<void*>(data);
        // The header is written here and not checked, so the caller need not fill it in but must
        // supply 16 bytes.
        VxddBlockHeaderWrite(block, 16);
        VxddBlockWrite(block, 8, 0);
        return kVxddOk;
    }
    int DoGetRange(INT_PTR) override { return kVxddUnsupported; }
};

// The ink identification: the media type and the model variant's word.
class CCmInkIF : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        CData& d = Data();
        // Both look-ups have to succeed, the variant's entry number first and then its word; if
        // either fails, 0 is reported and the call still succeeds.
        int entry = 0;
        WORD word = 0;
        // An entry number outside the variant table reports 0.
        if (!d.GetModelOwnVariant(&entry) || !d.GetModelVariantWord(entry, &word)) word = 0;
        void* block = reinterpret_cast<void*>(data);
        // The caller must supply 24 bytes: the 8-byte header and four words, the last two of them
        // zero.
        VxddBlockHeaderWrite(block, 24);
        VxddBlockWrite(block, 8, static_cast<DWORD>(d.GetMediaType()));
        VxddBlockWrite(block, 12, word);
        VxddBlockWrite(block, 16, 0);
        VxddBlockWrite(block, 20, 0);
        return kVxddOk;
    }
    int DoGetRange(INT_PTR) override { return kVxddUnsupported; }
};

// Colour-management method of the current colour kind.
class CCmCmm : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    static constexpr DWORD kSetSize = 12;
#if defined(_WIN64)
    // The value pointer sits at offset 16, behind the header, count and element size, so its width
    // makes the block 24 or 20 bytes long.
    static constexpr DWORD kRangeSize = 24;
#else
    static constexpr DWORD kRangeSize = 20;
#endif

    int DoSet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kSetSize);
        if (block == nullptr) return kVxddBadArgument;
        const int value = static_cast<int>(VxddBlockRead(block, 8));
        // The range goes through a block of the range's own form.
        struct {
            // Four DWORDs put the pointer at offset 16, where DoGetRange reads it; the field order
            // must not change.
            DWORD version, size, count, elementSize;
            void* values;
        } range = {kVxddBlockVersion, kRangeSize, 0, 0, nullptr};
        // The null pointer makes this a counting call. The second call below fills the array.
        if (DoGetRange(reinterpret_cast<INT_PTR>(&range)) != kVxddOk) return kVxddNoSettings;
        if (range.count == 0) return kVxddBadArgument;
        // Two places are enough because DoGetRange has two candidate values. Adding a third there
        // means enlarging this array and the count test with it.
        SHORT values[2] = {};
        range.values = values;
        if (range.count > 2 || DoGetRange(reinterpret_cast<INT_PTR>(&range)) != kVxddOk) return kVxddNoSettings;
        bool listed = false;
        for (DWORD i = 0; i < range.count; ++i) listed = listed || values[i] == value;
        if (!listed) return kVxddBadArgument;
        CData& d = Data();
        d.SetColorAdjustMethod(static_cast<short>(value));
        d.SetICMMethod(3);
        d.SetColorCorrectionByMode();
        ResetCorrectionWords();
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kSetSize);
        if (block == nullptr) return kVxddBadArgument;
        VxddBlockWrite(block, 8, static_cast<DWORD>(Data().GetColorAdjustMethod()));
        return kVxddOk;
    }
    int DoGetRange(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kRangeSize);
        if (block == nullptr) return kVxddBadArgument;
        static constexpr CfgField kBits[] = {&CCfgDat::GetPrintModeMonoBlockColorRules, &CCfgDat::GetPrintModeColorBlockColorRules,
                                                             &CCfgDat::GetPrintModeThirdBlockColorRules};
        const int kind = ColorKind();
        // An unknown colour kind yields no bits and thus an empty range, which DoSet turns into a
        // bad argument.
        const int bits = kind >= 0 && kind <= 2 ? Field(kBits[kind], Data().GetPrintModeIndex()) : 0;
        void* values;
        std::memcpy(&values, block + 16, sizeof(values));
        DWORD count = 0;
        // Bit 0 of the colour rules offers method 0 and bit 9 offers method 6. Bits 0x201 give a
        // count of 2, with 0 at byte 0 and 6 at byte 2 of the caller's array. Without an array the
        // values are still counted.
        for (const auto& [bit, value] : {std::pair<int, SHORT>{0, 0}, {9, 6}}) {
            if ((bits & (1 << bit)) == 0) continue;
            if (values != nullptr) std::memcpy(static_cast<BYTE*>(values) + count * 2, &value, 2);
            ++count;
        }
        VxddBlockWrite(block, 8, count);
        VxddBlockWrite(block, 12, 2);
        return kVxddOk;
    }
};

class CCmColEx : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        // The fallback of -1 marks a kind that has no external value, which is reported as an
        // error instead of being taken for a colour.
        const int value = VxddColorValueOfKind(ColorKind(), -1);
        if (value < 0) return kVxddNotExpressible;
        return VxddScalarOut32(data, value);
    }
    int DoGetRange(INT_PTR data) override {
        VxddListWriter list(data, 4);
        if (!list.Valid()) return kVxddBadArgument;
        int count = 0;
        Data().GetPrintModeRecordCount(&count);
        // The kinds of all print modes are merged, so the list describes the model and not the
        // current media. Merged kinds of 9 list 1 and 256; with the kMonoAsKind2 capability, bit 1
        // is dropped and 256 alone remains.
        int kinds = 0;
        for (int i = 0; i < count; ++i) kinds |= Field(&CCfgDat::GetPrintModeColorKinds, i);
        if (Data().TestModelCapabilities(cfgflags::model_capabilities::kMonoAsKind2)) kinds &= ~1;
        for (const auto& [bit, value] : {std::pair<int, int>{1, 1}, {2, 2}, {8, 256}})
            if (kinds & bit) list.Add(value);
        return kVxddOk;
    }
};

}  // namespace

// A null return has two meanings that the caller separates by known: false means the id belongs to
// another group, true means that memory ran out. NewRenderCommand follows the same convention. The
// object comes from new, and the caller takes it over.
CDevCommand* NewSettingCommand(void* record, int id, bool* known) {
    *known = true;
    switch (id) {
        case 10: return new (std::nothrow) CCmCopy(record);
        case 20: return new (std::nothrow) CCmOrien(record);
        case 50: return new (std::nothrow) CCmColor(record);
        case 60: return new (std::nothrow) CCmMedia(record);
        case 201: return new (std::nothrow) CCmIntnt(record);
        case 212: return new (std::nothrow) CCmBiD(record);
        case 216: return new (std::nothrow) CCmPPA(record);
        case 218: return new (std::nothrow) CCmAKTX(record);
        case 222: return new (std::nothrow) CCmEmptyList(record, false);
        case 224: return new (std::nothrow) CCmEmptyList(record, true);
        case 223: return new (std::nothrow) CCmInkIF(record);
        case 231: return new (std::nothrow) CCmSpec(record);
        case 234: return new (std::nothrow) CCmCmm(record);
        case 233: return new (std::nothrow) CCmIntEx(record);
        case 236: return new (std::nothrow) CCmColEx(record);
        default: *known = false; return nullptr;
    }
}
