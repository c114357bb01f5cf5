// The commands of the layout, feed and print options: centring and fit,
// borderless options, back feed, print-mode option bytes, borderless
// adjustment and poster printing.
#include <cstring>
#include <iterator>
#include <new>

#include "VxddCommand.h"
#include "VxddForms.h"
#include "settings/Data.h"
#include "settings/OptionBytes.h"
#include "settings/Units.h"

namespace {

// Turns get, set and range requests into reads and changes of the settings behind Data(), with one
// small class per option group. NewOptionCommand picks the class by id. The classes declare no
// state of their own, so one request affects the next only through those shared settings.
// Structured requests pass VxddCheckedBlock first, where a null result ends them with
// kVxddBadArgument, and their own words start at offset 8. Single values travel through
// VxddScalarIn and VxddScalarOut instead. Where a class has a helper for what is available, its
// set and range handlers both ask it, so that they agree.
constexpr DWORD kFlagsBlockSize = 12;

// Centring (id 80); the page-fit options (id 204) add a second option.
class CCmCentr : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override { return SetCentring(VxddScalarIn(data)); }
    int DoGet(INT_PTR data) override { return VxddScalarOut(data, CentringState()); }
    int DoGetRange(INT_PTR data) override { return VxddScalarOut(data, CentringAvailable()); }

    bool PaperRestricts(int allowedPrintOptionA, int allowedPrintOptionB) {
        const int field = CurrentPaperPrintOption();
        return TestCurrentPaperFlags(cfgflags::paper::kCallerPrintOptions) && field != allowedPrintOptionA && field != allowedPrintOptionB;
    }
    // Source kinds other than 0, 0x100 and 0x200 rule centring out. The source flag tested next
    // then allows it without asking model or paper. Otherwise the model must lack kPrintOption2On,
    // and a paper with kCallerPrintOptions must not carry option 1 or 2.
    int CentringAvailable() {
        const int kind = SourceKind(0xF00);
        if (kind != 0 && kind != 0x100 && kind != 0x200) return 0;
        if (TestCurrentSourceFlagsB(cfgflags::source_b::kPrintOption2Off)) return 1;
        const int field = CurrentPaperPrintOption();
        const bool paperAllows = !TestCurrentPaperFlags(cfgflags::paper::kCallerPrintOptions) || field == 0 || field > 2;
        return !Data().TestModelFeatures(cfgflags::model_features::kPrintOption2On) && paperAllows ? 1 : 0;
    }
    // Answers what is in effect, which can differ from the stored choice. Model and paper may
    // force 0 first, unless the source flag overrides them. Kind 0x300 is then fixed at 1 although
    // CentringAvailable() gives 0 for it, and just the kinds 0, 0x100 and 0x200 read the stored
    // kEvenSides bit.
    int CentringState() {
        const bool sourceCentres = TestCurrentSourceFlagsB(cfgflags::source_b::kPrintOption2Off) != 0;
        if (Data().TestModelFeatures(cfgflags::model_features::kPrintOption2On) && !sourceCentres) return 0;
        const int field = CurrentPaperPrintOption();
        if (!sourceCentres && TestCurrentPaperFlags(cfgflags::paper::kCallerPrintOptions) && (field == 1 || field == 2)) return 0;
        const int kind = SourceKind(0xF00);
        if (kind == 0x300) return 1;
        if (kind == 0 || kind == 0x100 || kind == 0x200) return Data().TestPrintOptions(dmflags::print_options::kEvenSides) ? 1 : 0;
        return 0;
    }
    int SetCentring(int value) {
        if (value != 0 && value != 1) return kVxddBadArgument;
        if (!CentringAvailable()) return kVxddBadArgument;
        // Modes 0 and 1 belong to centring. CCmPAOpt sends 2 and 3 through the same setter for its
        // second option, so the two ranges must stay apart.
        Data().SetFitMode(value);
        return kVxddOk;
    }
};

// Bit 0 of the word at offset 8 is centring and bit 1 the second option, so 3 means both. The
// scalar handlers of the base are replaced, while its centring helpers are reused.
class CCmPAOpt : public CCmCentr {
public:
    using CCmCentr::CCmCentr;

protected:
    int DoSet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kFlagsBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        const DWORD flags = VxddBlockRead(block, 8);
        // The result is not used: flags & 1 is a valid value, so the call can refuse only because
        // centring is unavailable, and then it changes nothing. The answer to the caller depends
        // on the second option alone.
        SetCentring(flags & 1);
        const bool second = (flags & 2) != 0;
        if (SecondAvailable()) {
            // With flags 3 and both options available, the setter receives 1 from SetCentring and
            // then 3 here; with flags 1 it receives 1 and then 2.
            Data().SetFitMode(second ? 3 : 2);
            return kVxddOk;
        }
        // Without a second option to set, the request succeeds only if the source carries this
        // flag and the caller left bit 1 clear.
        return TestCurrentSourceFlagsB(cfgflags::source_b::kPrintOption2Off) && !second ? kVxddOk : kVxddBadArgument;
    }
    int DoGet(INT_PTR data) override { return Write(data, CentringState(), SecondState()); }
    int DoGetRange(INT_PTR data) override { return Write(data, CentringAvailable(), SecondAvailable()); }

private:
    int Write(INT_PTR data, int centring, int second) {
        BYTE* block = VxddCheckedBlock(data, kFlagsBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        // The whole word is replaced, so higher bits the caller left in it do not survive.
        VxddBlockWrite(block, 8, (centring ? 1u : 0u) | (second ? 2u : 0u));
        return kVxddOk;
    }
    // Each condition can veto: model feature 0x10 must be present, the model's and the source's
    // overriding flags absent, and a paper with kCallerPrintOptions must carry option 0 or 3.
    int SecondAvailable() {
        CData& d = Data();
        const int field = CurrentPaperPrintOption();
        return d.TestModelFeatures(0x10) && !d.TestModelFeatures(cfgflags::model_features::kPrintOption2On) && !TestCurrentSourceFlagsA(cfgflags::source_a::kPrintOption2Off) &&
               (!TestCurrentPaperFlags(cfgflags::paper::kCallerPrintOptions) || field == 0 || field == 3);
    }
    // The order of the tests is the precedence: the source can switch the option off before the
    // model can switch it on, and the paper is asked after both. Only then does the stored
    // kRotatedMargins bit count.
    int SecondState() {
        CData& d = Data();
        if (TestCurrentSourceFlagsA(cfgflags::source_a::kPrintOption2Off)) return 0;
        if (d.TestModelFeatures(cfgflags::model_features::kPrintOption2On)) return 1;
        if (TestCurrentPaperFlags(cfgflags::paper::kCallerPrintOptions)) {
            // Options 0 and 3 leave the choice to the stored bit, the same two values
            // SecondAvailable() accepts. Option 1 fixes the answer at 1, and other values fix it
            // at 0.
            switch (CurrentPaperPrintOption()) {
                case 0:
                case 3: return d.TestPrintOptions(dmflags::print_options::kRotatedMargins) ? 1 : 0;
                case 1: return 1;
                default: return 0;
            }
        }
        // Reached just for papers without kCallerPrintOptions, because each branch of the switch
        // returns. This combination of model, source and media forces the option off whatever is
        // stored.
        if (d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension) && TestCurrentSourceFlagsA(cfgflags::source_a::kBorderlessAlt) && TestCurrentSourceFlagsB(cfgflags::source_b::kGroup4 | cfgflags::source_b::kGroup10) &&
            TestCurrentMediaFlags(cfgflags::media::kJobFlag400))
            return 0;
        return d.TestPrintOptions(dmflags::print_options::kRotatedMargins) ? 1 : 0;
    }
};

// Borderless options: bits 0-6 of the flags word are the command's.
class CCmBnOpt : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        // The request is read before the command's bits are cleared.
        BYTE* block = VxddCheckedBlock(data, kFlagsBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        const DWORD wanted = VxddBlockRead(block, 8);
        // The caller's block comes back from a set with bits 0 to 6 cleared, even if the options
        // do not apply: a word of 0x85 is left as 0x80.
        Begin(data);
        if (!Applies()) return kVxddOk;
        // Taken once, before any change, because Range() depends on option bit 0x100, which is
        // changed below.
        const DWORD range = Range();
        CData& d = Data();
        // A sub-option is written if it is in range now or belongs to the mode being requested.
        // Example: source option 1 and option bit 0x100 are both clear, so the range is 6, and the
        // caller wants 5. Then 0x20 goes on because bit 2 is wanted, 0x40 goes off because it is
        // in range, and 0x100 goes on.
        const bool r0 = range & 1, r1 = range & 2, r2 = range & 4, c2 = wanted & 4;
        if (r0 || (r2 && c2)) d.ChangeOptionWord(0x20, (wanted & 1) != 0);
        if (r1 || (r2 && !c2)) d.ChangeOptionWord(0x40, (wanted & 2) != 0);
        if (r2) d.ChangeOptionWord(0x100, c2);
        // Runs after the last of the bits is changed, so the resolution is worked out from the
        // complete new set.
        d.RecomputeResolution();
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        BYTE* block = Begin(data);
        if (block == nullptr) return kVxddBadArgument;
        if (!Applies()) return kVxddOk;
        CData& d = Data();
        DWORD bits = 0;
        // Bit 0x100 decides which sub-option is reported, and the other stays hidden even if
        // stored. An option word of 0x120 gives 5, while 0x60 gives 2.
        if (d.TestOptionWord(0x100)) {
            bits |= 4;
            if (d.TestOptionWord(0x20)) bits |= 1;
        } else if (d.TestOptionWord(0x40)) {
            bits |= 2;
        }
        // The three source options appear shifted up by three bits, so options 1 and 4 together
        // give 0x28. They are reported only: DoSet looks at bits 0 to 2 alone.
        if (d.TestSourceOptions(1)) bits |= 8;
        if (d.TestSourceOptions(4)) bits |= 0x20;
        if (d.TestSourceOptions(2)) bits |= 0x10;
        // Begin() has cleared the low seven bits, so the OR fills them afresh and keeps the
        // caller's bits from 7 up.
        VxddBlockWrite(block, 8, VxddBlockRead(block, 8) | bits);
        return kVxddOk;
    }
    int DoGetRange(INT_PTR data) override {
        BYTE* block = Begin(data);
        if (block == nullptr) return kVxddBadArgument;
        if (Applies()) VxddBlockWrite(block, 8, VxddBlockRead(block, 8) | Range());
        return kVxddOk;
    }

private:
    // The checked block with the command's bits cleared.
    BYTE* Begin(INT_PTR data) {
        BYTE* block = VxddCheckedBlock(data, kFlagsBlockSize);
        if (block != nullptr) VxddBlockWrite(block, 8, VxddBlockRead(block, 8) & ~0x7Fu);
        return block;
    }
    // For a current source with neither flag, requests still succeed: a get or range leaves the
    // seven bits at 0 and a set changes no setting.
    bool Applies() { return TestCurrentSourceFlagsA(cfgflags::source_a::kSpecialFeed) || TestCurrentSourceFlagsA(cfgflags::source_a::kSpecialFeedB); }
    // Bit 2 is always offered. Source option 1 withholds the other two; without it, option bit
    // 0x100 selects bit 0 when set and bit 1 when clear. The result is therefore 4, 5 or 6.
    DWORD Range() {
        CData& d = Data();
        const bool flag1 = d.TestSourceOptions(1) != 0, flag100 = d.TestOptionWord(0x100) != 0;
        DWORD range = 4;
        if (!flag1 && flag100) range |= 1;
        if (!flag1 && !flag100) range |= 2;
        return range;
    }
};

// Back feed, by the kind of the current source.
class CCmBkwd : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        const int value = VxddScalarIn(data);
        const int kind = SourceKind(0xF0);
        bool allowed;
        // Kinds up to 0x20 leave the choice free. The fixed kinds accept only the value DoGet
        // reports for them, so writing back what was read works: 0x30 takes 1 and 0x40 takes 0.
        // Other kinds refuse both values.
        switch (kind) {
            case 0:
            case 0x10:
            case 0x20: allowed = value == 0 || value == 1; break;
            case 0x30: allowed = value == 1; break;
            case 0x40: allowed = value == 0; break;
            default: allowed = false; break;
        }
        if (!allowed) return kVxddBadArgument;
        Data().ChangeOptionFlags(0x80, value == 1);
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        const int kind = SourceKind(0xF0);
        int value = 0;
        // The stored flag counts only for kinds up to 0x20. Kind 0x30 reads as 1 and higher kinds
        // as 0, whatever the flag holds.
        if (kind <= 0x20) value = Data().IsOptionFlag128On() ? 1 : 0;
        else if (kind == 0x30) value = 1;
        return VxddScalarOut(data, value);
    }
    // The answer is the highest value, not a list: kind 0x30 reports 1 although 0 is refused
    // there.
    int DoGetRange(INT_PTR data) override { return VxddScalarOut(data, SourceKind(0xF0) <= 0x30 ? 1 : 0); }
};

// The ten option bytes of the print mode, one per flag bit.
class CCmMdOpt : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    // Eight leading bytes, ten option bytes from offset 8, and two bytes at 18 and 19 that DoGet
    // sets to zero.
    static constexpr DWORD kBlockSize = 20;
    // The table's length drives the loops, but the mask 0x3FF in Range() and the zeroed bytes at
    // 18 and 19 are written for ten entries. A longer table needs both changed, and a larger
    // block.
    static constexpr int kOptions = static_cast<int>(std::size(option_bytes::kBytes));

    int DoSet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        const DWORD range = Range();
        if (range == 0) return kVxddBadArgument;
        // Bytes of options outside the range are skipped without an error, so a caller may send a
        // full block.
        for (int i = 0; i < kOptions; ++i)
            if (range & (1u << i)) Put(i, block[8 + i]);
        CData& d = Data();
        // The OR keeps the other bits of this byte while adding kDone.
        d.SetMediaAdjustDone(static_cast<BYTE>(d.GetMediaAdjustDone() | dmflags::media_adjust::kDone));
        ResetCorrectionWords();
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        const DWORD range = Range();
        // An option outside the range reads as 0, not as its stored value. An empty range is no
        // error here, unlike in DoSet.
        for (int i = 0; i < kOptions; ++i) block[8 + i] = range & (1u << i) ? Take(i) : 0;
        block[18] = block[19] = 0;
        return kVxddOk;
    }
    int DoGetRange(INT_PTR data) override {
        // The answer is one word at offset 8, so this request is checked against the 12-byte size
        // and not the 20 bytes of get and set.
        BYTE* block = VxddCheckedBlock(data, kFlagsBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        VxddBlockWrite(block, 8, Range());
        return kVxddOk;
    }

private:
    // Starts from the model's own flags and takes away the two options that the current state
    // rules out. Bit i stands for entry i of kBytes and for byte 8 + i of the block.
    DWORD Range() {
        CData& d = Data();
        int flags = 0;
        d.GetModelItemOptionBytes(&flags);
        DWORD range = static_cast<DWORD>(flags);
        if (d.HasToolKind5()) range &= ~cfgflags::model_item_option_bytes::kMediaOptionForRender;
        if (d.HasSingleAdjustValue()) range &= ~cfgflags::model_item_option_bytes::kMediaAdjustH;
        return range & 0x3FF;
    }
    BYTE Take(int i) { return static_cast<BYTE>((Data().*option_bytes::kBytes[i].get)()); }
    // Signed options must be widened as signed: byte 0xFF reaches the setter as -1, while for an
    // unsigned option it is 255. Take() narrows -1 back to 0xFF.
    void Put(int i, BYTE v) {
        const option_bytes::Byte& byte = option_bytes::kBytes[i];
        (Data().*byte.set)(byte.isSigned ? static_cast<signed char>(v) : v);
    }
};

// The borderless adjustment number (id 220) and its margins (id 221).
class CCmAdjT : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        const int value = VxddScalarIn(data);
        // Range() is -1 when there is no choice, and then no value can pass both tests.
        if (value < 1 || value > Range()) return kVxddBadArgument;
        // Callers count from 1 and the setting from 0, so choice 3 is stored as 2 and DoGet adds
        // the 1 back.
        Data().SetMarginChoice(static_cast<WORD>(value - 1));
        Data().RefreshDerived();
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        // -1 means no adjustment applies. A model without kMarginChoice still reports 1, its
        // single fixed choice, although Range() gives -1 because nothing can be set.
        if (!Available()) return VxddScalarOut(data, -1);
        return VxddScalarOut(data, Data().TestModelFeatures(cfgflags::model_features::kMarginChoice) ? Data().GetMarginChoice() + 1 : 1);
    }
    int DoGetRange(INT_PTR data) override { return VxddScalarOut(data, Range()); }

    // Models with the borderless extension accept either source flag but not source word 1. Other
    // models look at kBorderless alone.
    bool Available() {
        if (Data().TestModelHardware(cfgflags::model_hardware::kBorderlessExtension))
            return (TestCurrentSourceFlagsA(cfgflags::source_a::kBorderlessAlt) || TestCurrentSourceFlagsA(cfgflags::source_a::kBorderless)) && Data().GetSourceWord() != 1;
        return TestCurrentSourceFlagsA(cfgflags::source_a::kBorderless) != 0;
    }
    int Range() {
        if (!Available() || !Data().TestModelFeatures(cfgflags::model_features::kMarginChoice)) return -1;
        int count = 0;
        Data().GetModelMaxMarginChoice(&count);
        // A model that gives no count is treated as having three choices.
        return count != 0 ? count : 3;
    }
};

class CCmAdjTI : public CCmAdjT {
public:
    using CCmAdjT::CCmAdjT;

protected:
    // The caller puts the adjustment number at offset 8. The four margins are returned from 12 to
    // 27, and two more words at 28 and 32.
    static constexpr DWORD kBlockSize = 36;

    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    int DoGet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        const int number = static_cast<int>(VxddBlockRead(block, 8));
        if (number < 1 || number > Range()) return kVxddBadArgument;
        // The zeros remain, and the request still succeeds, when either record lookup below fails.
        int values[4] = {};
        if (Available()) {
            CData& d = Data();
            int papers = 0;
            d.GetPaperRecordCount(&papers);
            const int paper = d.GetPaperIndex() < papers ? d.GetPaperIndex() : papers;
            const int kind = d.TestModelFeatures(cfgflags::model_features::kMarginChoice) ? number - 1 : 0;
            int recordNumber = 0;
            BYTE margins[16] = {};
            if (d.GetPaperFieldByKind(kind, paper, &recordNumber) && d.GetMarginSetRecord(recordNumber, margins, 16)) {
                for (int i = 0; i < 4; ++i) {
                    SHORT v;
                    // Takes the first two bytes of each four-byte entry as a signed value, so
                    // 0xFFF6 becomes -10 and keeps its sign when widened to int. The copy also
                    // avoids any alignment demand on the byte array.
                    std::memcpy(&v, margins + 4 * i, sizeof(v));
                    values[i] = v;
                }
            }
        }
        for (int i = 0; i < 4; ++i) VxddBlockWrite(block, 12 + 4 * i, static_cast<DWORD>(values[i]));
        VxddBlockWrite(block, 28, 360);
        VxddBlockWrite(block, 32, 360);
        return kVxddOk;
    }
    int DoGetRange(INT_PTR) override { return kVxddUnsupported; }
};

// Poster printing: the pages per sheet of the multi-page word.
class CCmPstr : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    static constexpr DWORD kBlockSize = 20;

    int DoSet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        const DWORD value = VxddBlockRead(block, 8);
        const DWORD range = Range();
        // Just one bit may be set, and it must be offered: 6 fails because 6 & 5 is 4, while 4
        // passes because 4 & 3 is 0.
        if (value == 0 || (value & (value - 1)) != 0 || (value & range) == 0) return kVxddBadArgument;
        // Poster layouts are stored as negative numbers. Judging by the page masks in CCmPstOp,
        // -1, -2 and -3 stand for 4, 9 and 16 pages.
        switch (value) {
            case 1: Data().SetMultiPage(1); break;
            case 2: Data().SetMultiPage(-1); break;
            case 4: Data().SetMultiPage(-2); break;
            case 8: Data().SetMultiPage(-3); break;
            default: return kVxddBadArgument;
        }
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        DWORD value;
        switch (Data().GetMultiPageWord()) {
            // Words 2 and 3 are layouts this command can report but not set, since Range() never
            // offers these high bits.
            case 2: value = 0x10000; break;
            case 3: value = 0x20000; break;
            case -3: value = 8; break;
            case -2: value = 4; break;
            case -1: value = 2; break;
            default: value = 1; break;
        }
        VxddBlockWrite(block, 8, value);
        return kVxddOk;
    }
    int DoGetRange(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        VxddBlockWrite(block, 8, Range());
        return kVxddOk;
    }

private:
    // Each limit keeps the enlarged page within a signed 32-bit number: 4 * 0x1FFFFFFF is
    // 0x7FFFFFFC, while 3 * 0x2AAAAAAA and 2 * 0x3FFFFFFF are both 0x7FFFFFFE. Larger posters drop
    // out first, from 15 through 7 and 3 to 1.
    DWORD Range() {
        CData& d = Data();
        if (d.IsBorderlessAllowedForMedia() || d.IsDuplexOn()) return 1;
        const long long length = DotsFromPaperUnit(d.GetPaperLength(), true, Rounding::Nearest);
        const long long width = DotsFromPaperUnit(d.GetPaperWidth(), true, Rounding::Nearest);
        const auto within = [&](long long limit) { return length <= limit && width <= limit; };
        if (within(0x1FFFFFFF)) return 15;
        if (within(0x2AAAAAAA)) return 7;
        if (within(0x3FFFFFFF)) return 3;
        return 1;
    }
};

// Poster options: cut marks or overlap, and the pages left out.
class CCmPstOp : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    static constexpr DWORD kBlockSize = 24;

    int DoSet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        const DWORD flags = VxddBlockRead(block, 8), pages = VxddBlockRead(block, 12);
        const DWORD offered = OfferedFlags(), mask = PageMask();
        // The two flags exclude each other, and at least one page inside the poster must remain.
        // Without a poster layout the mask is 0 and each request is refused, so the layout has to
        // be set first through CCmPstr.
        if ((flags & 3) == 3 || (flags & ~offered) != 0 || (pages & mask) == 0 || (pages & ~mask) != 0)
            return kVxddBadArgument;
        Data().SetPosterOptions(flags & 1 ? 1 : flags & 2 ? 10 : 0);
        // The caller names the pages to print, the setting holds those left out. With mask 0xF and
        // pages 0xB, 4 is stored; DoGet inverts it again to 0xB.
        Data().SetMultiPageAux(static_cast<decltype(Data().GetMultiPageAux())>(mask & ~pages));
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        const DWORD mask = PageMask();
        const DWORD flags = mask != 0 ? static_cast<DWORD>(Data().GetPosterFlags()) & 3 : 0;
        VxddBlockWrite(block, 8, flags);
        VxddBlockWrite(block, 12, mask & ~static_cast<DWORD>(Data().GetMultiPageAux()));
        return kVxddOk;
    }
    int DoGetRange(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        VxddBlockWrite(block, 8, OfferedFlags());
        VxddBlockWrite(block, 12, PageMask());
        return kVxddOk;
    }

private:
    // One bit per poster page: 4, 9 or 16 bits. Zero tells the other methods that no poster layout
    // is active.
    DWORD PageMask() {
        switch (Data().GetMultiPageWord()) {
            case -3: return 0xFFFF;
            case -2: return 0x1FF;
            case -1: return 0xF;
            default: return 0;
        }
    }
    DWORD OfferedFlags() {
        if (PageMask() == 0) return 0;
        return Data().FindListEntryC(Data().GetDefaultSource()) == 1 ? 0 : 3;
    }
};

}  // namespace

// A null result has two meanings, told apart by known: false means the id is not handled here,
// true means the allocation failed. The caller takes over the new object.
CDevCommand* NewOptionCommand(void* record, int id, bool* known) {
    *known = true;
    switch (id) {
        case 80: return new (std::nothrow) CCmCentr(record);
        case 204: return new (std::nothrow) CCmPAOpt(record);
        case 205: return new (std::nothrow) CCmBnOpt(record);
        case 210: return new (std::nothrow) CCmBkwd(record);
        case 219: return new (std::nothrow) CCmMdOpt(record);
        case 220: return new (std::nothrow) CCmAdjT(record);
        case 221: return new (std::nothrow) CCmAdjTI(record);
        case 228: return new (std::nothrow) CCmPstr(record);
        case 229: return new (std::nothrow) CCmPstOp(record);
        default: *known = false; return nullptr;
    }
}
