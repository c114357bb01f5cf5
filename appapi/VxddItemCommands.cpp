// The commands that choose a setting by searching the model's print
// items: paper source, quality, automatic correction, print-mode selection
// and the quality levels of a media.
#include <cstring>
#include <memory>
#include <new>

#include "VxddCommand.h"
#include "VxddForms.h"
#include "settings/Data.h"

namespace {

// The count stays 0 if the getter writes nothing, which makes the searches built on it empty.
int ItemCount(CData& d, int (CCfgDat::*count)(int*)) {
    int value = 0;
    (static_cast<CCfgDat&>(d).*count)(&value);
    return value;
}

// A search among the selectable print modes of the item table.
VxddItemQuery PrintModeQuery(CData& d, BYTE flags, DWORD colour, DWORD selector, VxddListWriter* list) {
    // The range starts at the first count and stops before the main count, so earlier rows of the
    // table are not searched. The media id stays 0 here; callers that search for one media must
    // fill it in.
    VxddItemQuery q = {};
    q.flags = flags;
    q.first = static_cast<SHORT>(ItemCount(d, &CCfgDat::GetItemCountA));
    q.end = static_cast<WORD>(ItemCount(d, &CCfgDat::GetItemCountMain));
    q.colorValue = colour;
    q.selector = static_cast<WORD>(selector);
    q.media = list;
    return q;
}

// Changing the source can invalidate the media, print mode, fit, duplex and layout, so Set repairs
// each of them in turn after storing the new source.
class CCmSrc : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        const int source = VxddScalarIn(data);
        const int listed = CheckInRange(source);
        // Running out of memory is passed on as it is; every other refusal becomes a bad argument.
        if (listed != kVxddOk) return listed == kVxddNoMemory ? listed : kVxddBadArgument;
        CData& d = Data();
        // Read before the change, because the margin step below acts only when the source really
        // moved.
        const int previous = d.GetDefaultSource();
        d.SetPaperSource(source, 1);
        // Must follow SetPaperSource, since the choice depends on the source now in force.
        ChooseFitMode();
        if (!EnsureMediaForSource(source)) return kVxddBadArgument;
        // The default borderless level of the paper in force.
        if (d.TestModelFeatures(cfgflags::model_features::kMarginChoice) && previous != d.GetDefaultSource()) d.SetMarginChoice(d.GetPaperMarginChoice());
        ApplySourceFlagRules();
        ApplyMediaLayoutRule();
        if (TestCurrentSourceFlagsA(cfgflags::source_a::kFixedOutputPaper)) d.SetLayoutMode(-2);
        if (!TestCurrentSourceFlagsA(cfgflags::source_a::kDuplex)) d.SetDuplex(static_cast<short>(DMDUP_SIMPLEX));
        // The recomputation comes last so that it works from the final source, media, layout and
        // duplex values.
        d.RecomputeDependentSettings();
        d.RefreshDerived();
        return kVxddOk;
    }
    int DoGet(INT_PTR data) override { return VxddScalarOut(data, Data().GetDefaultSource()); }
    int DoGetRange(INT_PTR data) override {
        VxddListWriter list(data, 2);
        if (!list.Valid()) return kVxddBadArgument;
        // A null buffer asks for the count alone. The second call must report the same count,
        // otherwise the ids do not match the buffer and the list is refused.
        const int count = Data().GetSourceList(nullptr);
        if (count <= 0) return kVxddNoSettings;
        std::unique_ptr<WORD[]> ids(new (std::nothrow) WORD[count]);
        if (!ids) return kVxddNoMemory;
        if (Data().GetSourceList(ids.get()) != count) return kVxddNoSettings;
        for (int i = 0; i < count; ++i) list.Add(ids[i]);
        return kVxddOk;
    }

private:
    // Either special-feed flag leads to the whole group of options being changed with 0, while
    // kNoOption472 alone touches only source option 1.
    void ApplySourceFlagRules() {
        CData& d = Data();
        if (TestCurrentSourceFlagsA(cfgflags::source_a::kNoOption472)) d.ChangeSourceOptions(1, 0);
        if (TestCurrentSourceFlagsA(cfgflags::source_a::kSpecialFeed) || TestCurrentSourceFlagsA(cfgflags::source_a::kSpecialFeedB)) {
            d.ChangeSourceOptions(1, 0);
            d.ChangeOptionWord(0x40, 0);
            d.ChangeOptionWord(0x20, 0);
            d.ChangeOptionWord(0x100, 0);
            d.ChangeSourceOptions(2, 0);
        }
    }

    // Keeps the media when the new source takes it with its print mode,
    // else picks one the source takes at the lowest quality level.
    bool EnsureMediaForSource(int sourceId) {
        CData& d = Data();
        const int s = d.FindSourceIndexByBin(sourceId);
        const int m = d.GetMediaTypeIndex();
        const int pm = d.GetPrintModeIndex();
        if (s >= 0 && s < 16) {
            // The masks give each source two bits and the lower one is tested: source index 3 uses
            // bit 6, 0x40. The limit of 16 keeps the shift within 32 bits.
            const DWORD bit = 1u << (2 * s);
            // A media bit alone is not enough: on a borderless source, colour kind 0 rules out
            // media flagged kColorOnBorderless. FindPrintItem applies the same exclusion.
            const bool media = (static_cast<DWORD>(Field(&CCfgDat::GetMediaSourceMask, m)) & bit) != 0 &&
                               !(d.TestSourceFlagsA(s, cfgflags::source_a::kBorderless) && ColorKind() == 0 && d.TestMediaRecordFlags(m, cfgflags::media::kColorOnBorderless));
            const bool mode = (static_cast<DWORD>(Field(&CCfgDat::GetPrintModeSourceMask, pm)) & bit) != 0;
            if (media && mode) return true;
        }
        // The first pass has no element pointer and only counts; the second fills an array of
        // exactly that size. A differing count means the array cannot be relied on, so the method
        // gives up.
        VxddValueList sizing = {};
        VxddListWriter counter(reinterpret_cast<INT_PTR>(&sizing), 2);
        ListMediaOfSource(counter);
        if (sizing.count <= 0) return false;
        std::unique_ptr<SHORT[]> ids(new (std::nothrow) SHORT[sizing.count]);
        if (!ids) return false;
        VxddValueList filled = {0, 0, ids.get()};
        VxddListWriter writer(reinterpret_cast<INT_PTR>(&filled), 2);
        ListMediaOfSource(writer);
        if (filled.count != sizing.count) return false;
        // The first listed media is the fallback; the current one wins if the source lists it.
        int media = ids[0];
        const SHORT current = static_cast<SHORT>(d.GetMediaType());
        for (int i = 0; i < filled.count; ++i)
            if (ids[i] == current) media = current;
        // Level 1 is tried with the current colour first, then with the other value: 2 is followed
        // by 1, anything else by 2. SetQuality steps downwards, so starting at 1 leaves no higher
        // level to be picked.
        const int colour = VxddColorValueOfKind(ColorKind(), 2);
        if (SetQuality(1, 1, media, colour) == kVxddOk) return true;
        const int other = colour == 2 ? 1 : 2;
        return SetQuality(1, 1, media, other) == kVxddOk;
    }
};

// Quality: {u16 manual, i16 level, u16 media id, u16 colour value}.
#pragma pack(push, 2)
struct QualityBlock {
    WORD manual;
    SHORT level;
    WORD media;
    WORD colour;
};
#pragma pack(pop)
// The block is copied to and from the caller as raw bytes, so its four 16-bit fields must stay at
// 8 bytes without padding.
static_assert(sizeof(QualityBlock) == 8);

// With manual 0, Set only resets the corrections and ignores the level, media and colour fields.
class CCmAuto : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        QualityBlock b;
        std::memcpy(&b, reinterpret_cast<const void*>(data), sizeof(b));
        return SetQuality(b.manual, b.level, b.media, b.colour);
    }
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        CData& d = Data();
        // Without an item choice the answer is manual 0 at level 1. A stored level of 0 is also
        // reported as 1, so a reader does not see level 0.
        QualityBlock b = {0, 1, static_cast<WORD>(d.GetMediaType()),
                          static_cast<WORD>(VxddColorValueOfKind(ColorKind(), 2))};
        if (d.GetItemChoice() != 0) {
            b.manual = 1;
            if (d.GetQualityLevel() != 0) b.level = static_cast<SHORT>(d.GetQualityLevel());
        }
        std::memcpy(reinterpret_cast<void*>(data), &b, sizeof(b));
        return kVxddOk;
    }
    // The range is one 16-bit number, the highest level the model's items reach, and not a value
    // list.
    int DoGetRange(INT_PTR data) override { return VxddScalarOut(data, MaxQualityLevel()); }
};

// Automatic photo correction: {u16 1, u16 media id} to set, {u16 on, u16
// media id, u16 0} read.
class CCmKTX : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    int DoSet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        WORD b[2];
        std::memcpy(b, reinterpret_cast<const void*>(data), sizeof(b));
        // This command only switches the correction on; a first word of 0 is refused.
        if (b[0] != 1) return kVxddBadArgument;
        VxddItemQuery q = Query(4, b[1], nullptr);
        if (!FindPrintItem(q)) return kVxddBadArgument;
        // Item type 2 also sets the colour correction to 0 while applying the item.
        return ApplyPrintItem(2, q.found, 0) ? kVxddOk : kVxddBadArgument;
    }
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        const WORD b[3] = {static_cast<WORD>(Data().GetColorAdjustMethod() == 2 ? 1 : 0), static_cast<WORD>(Data().GetMediaType()),
                           0};
        std::memcpy(reinterpret_cast<void*>(data), b, sizeof(b));
        return kVxddOk;
    }
    int DoGetRange(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        auto* caller = reinterpret_cast<VxddValueList*>(data);
        // The caller's list is written only when something is found.
        VxddValueList list = {0, 0, caller->elements};
        VxddListWriter writer(reinterpret_cast<INT_PTR>(&list), 2);
        // Flag 1 accepts any media, so the 0 passed as media id is not compared. The search
        // gathers the media of every matching item instead of stopping at the first.
        VxddItemQuery q = Query(1 | 4, 0, &writer);
        // Finding nothing is still success, and the caller's block keeps its old contents.
        if (!FindPrintItem(q)) return kVxddOk;
        caller->count = list.count;
        caller->elementSize = 2;
#if defined(_WIN64)
        // The two words before the pointer; in the 32-bit layout they are
        // the pointer itself, which stays.
        std::memset(reinterpret_cast<BYTE*>(data) + 4, 0, 4);
#endif
        return kVxddOk;
    }

private:
    // The colour value 2 and selector 3 are fixed for this command; just the media and the flags
    // vary.
    VxddItemQuery Query(BYTE flags, WORD media, VxddListWriter* list) {
        VxddItemQuery q = PrintModeQuery(Data(), flags, 2, 3, list);
        q.mediaId = media;
        return q;
    }
};

// Print-mode selection by colour value, media and selector.
class CCmPstMd : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    // An 8-byte header and three 32-bit fields: colour, media and selector.
    static constexpr DWORD kGetSize = 20;
#if defined(_WIN64)
    // The range block holds 24 bytes of fields and then a pointer, 24 + 8 here and 24 + 4 in the
    // 32-bit layout.
    static constexpr DWORD kRangeSize = 32;
#else
    static constexpr DWORD kRangeSize = 28;
#endif

    int DoSet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        const void* block = reinterpret_cast<const void*>(data);
        // A larger size is accepted, since only the first 20 bytes are read; a smaller one would
        // leave the selector outside the caller's block.
        if (VxddBlockRead(block, 0) != kVxddBlockVersion || VxddBlockRead(block, 4) < kGetSize) return kVxddBadArgument;
        const DWORD colour = VxddBlockRead(block, 8);
        // Such models offer no colour kind 0 in this search, so the request is turned down before
        // the table is walked.
        if (colour == 1 && Data().TestModelCapabilities(cfgflags::model_capabilities::kMonoAsKind2)) return kVxddBadArgument;
        VxddItemQuery q = Query(4, colour, VxddBlockRead(block, 16), nullptr);
        q.mediaId = static_cast<WORD>(VxddBlockRead(block, 12));
        if (!FindPrintItem(q)) return kVxddBadArgument;
        // The item can still be refused here, because type 3 has its colour adjustment checked
        // against the selector.
        return ApplyPrintItem(3, q.found, q.selector) ? kVxddOk : kVxddBadArgument;
    }
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        void* block = reinterpret_cast<void*>(data);
        // The header is written and not checked, so the caller must provide 20 bytes whatever they
        // contain.
        VxddBlockHeaderWrite(block, kGetSize);
        VxddBlockWrite(block, 8, static_cast<DWORD>(VxddColorValueOfKind(ColorKind(), 2)));
        VxddBlockWrite(block, 12, Data().GetMediaType());
        VxddBlockWrite(block, 16, static_cast<DWORD>(Data().GetItemId()));
        return kVxddOk;
    }
    // The selector is read at offset 12 here, while Set and Get keep it at 16. In this block 16
    // receives the count and 20 the element size.
    int DoGetRange(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        BYTE* block = reinterpret_cast<BYTE*>(data);
        VxddBlockHeaderWrite(block, kRangeSize);
        VxddValueList list = {};
        // A null pointer at offset 24 makes the call count only, so a caller can size its array
        // first.
        std::memcpy(&list.elements, block + 24, sizeof(list.elements));
        VxddListWriter writer(reinterpret_cast<INT_PTR>(&list), 2);
        VxddItemQuery q = Query(1 | 4, VxddBlockRead(block, 8), VxddBlockRead(block, 12), &writer);
        // The result is not needed: without a match the list count is still 0, and that is the
        // answer.
        FindPrintItem(q);
        VxddBlockWrite(block, 16, static_cast<DWORD>(list.count));
        VxddBlockWrite(block, 20, 2);
        return kVxddOk;
    }

private:
    VxddItemQuery Query(BYTE flags, DWORD colour, DWORD selector, VxddListWriter* list) {
        return PrintModeQuery(Data(), flags, colour, selector, list);
    }
};

// The quality levels offered for a media and colour, with their labels.
class CCmAtEx : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
#if defined(_WIN64)
    static constexpr DWORD kRangeSize = 40;
    // The 32-bit fields end at offset 20; an 8-byte pointer is aligned up to 24, a 4-byte one
    // follows directly.
    static constexpr size_t kEntriesAt = 24;
#else
    static constexpr DWORD kRangeSize = 32;
    static constexpr size_t kEntriesAt = 20;
#endif

    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    int DoGet(INT_PTR) override { return kVxddUnsupported; }
    int DoGetRange(INT_PTR data) override {
        // Unlike the print-mode block above, this one must carry the exact size in its header
        // before anything is written.
        BYTE* block = VxddCheckedBlock(data, kRangeSize);
        if (block == nullptr) return kVxddBadArgument;
        // Written before the search, so a media without matching items gives a valid empty answer.
        VxddBlockWrite(block, 16, 0);
        const int end = ItemCount(Data(), &CCfgDat::GetItemCountAB);
        VxddItemQuery q = {};
        q.flags = 2;
        q.end = static_cast<WORD>(end);
        q.mediaId = static_cast<WORD>(VxddBlockRead(block, 8));
        q.colorValue = VxddBlockRead(block, 12);
        if (FindPrintItem(q)) ListQualityLevels(block, q.found, end);
        return kVxddOk;
    }

private:
    // Labels come out as small numbers from 1, and 0 means none. Group 3 at level 2 gives 1700 + 3
    // + 10 - 1699 = 14. Group 1 breaks the pattern: level 1 gives 2, levels 2 and 3 give 1.
    static int Label(int group, int level) {
        int label = 0;
        const bool high = level == 2 || level == 3;
        if (level != 1 && !high) return 0;
        switch (group) {
            case 0: label = high ? 1710 : 1700; break;
            case 1: label = high ? 1700 : 1701; break;
            case 2:
            case 3:
            case 4: label = 1700 + group + (high ? 10 : 0); break;
            default: return 0;
        }
        return label - 1699;
    }

    void ListQualityLevels(BYTE* block, int first, int end) {
        // Passing false keeps the -2 answer out, so the result can be compared directly with an
        // item's colour mode.
        const int wanted = WantedKind(static_cast<int>(VxddBlockRead(block, 12)), false);
        const int media = static_cast<int>(VxddBlockRead(block, 8));
        BYTE* entries;
        std::memcpy(&entries, block + kEntriesAt, sizeof(entries));
        DWORD count = 0;
        for (int i = first; i < end; ++i) {
            // The walk ends at the first item of another colour or media, so it depends on the
            // items of one media and colour standing next to each other in the table.
            if (Field(&CCfgDat::GetItemColorMode, i) != wanted || Field(&CCfgDat::GetItemMediaId, i) != media) break;
            const int klass = Field(&CCfgDat::GetItemSettingsMode, i);
            // Items of other settings modes are stepped over without ending the run.
            if (klass != 0 && klass != 6) continue;
            if (entries != nullptr) {
                const int level = Field(&CCfgDat::GetItemQualityLevel, i);
                // Entries are 12 bytes apart: the level goes to offset 0 and the label to 4, and
                // the last four bytes are left alone.
                VxddBlockWrite(entries + 12 * count, 0, static_cast<DWORD>(level));
                VxddBlockWrite(entries + 12 * count, 4, static_cast<DWORD>(Label(Field(&CCfgDat::GetItemUnknown4, i), level)));
            }
            ++count;
        }
        // The count is written even without an entry array, so a first call with a null pointer
        // tells how many entries to provide.
        VxddBlockWrite(block, 16, count);
        if (entries == nullptr) return;
        // A single entry is presented as level 1, whatever level the item carries.
        if (count == 1) VxddBlockWrite(entries, 0, 1);
        // From three entries up, only the first and last keep a label. With five, entries 1, 2 and
        // 3 are set to 0.
        for (DWORD k = 1; count >= 3 && k + 1 < count; ++k) VxddBlockWrite(entries + 12 * k, 4, 0);
    }
};

}  // namespace

// Known stays true when the allocation fails, so a null command for a listed id can be told from
// an id that is not handled here.
CDevCommand* NewItemCommand(void* record, int id, bool* known) {
    *known = true;
    switch (id) {
        case 40: return new (std::nothrow) CCmSrc(record);
        case 70: return new (std::nothrow) CCmAuto(record);
        case 200: return new (std::nothrow) CCmKTX(record);
        case 214: return new (std::nothrow) CCmPstMd(record);
        case 225: return new (std::nothrow) CCmAtEx(record);
        default: *known = false; return nullptr;
    }
}
