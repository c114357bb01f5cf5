// The paper commands: paper size in a 16-bit (id 30) and a 32-bit (id 203)
// form with the printable area in tenths of a millimetre, and the printable
// rectangle in device dots (id 230).
#include <cstring>
#include <new>
#include <utility>

#include "VxddCommand.h"
#include "VxddForms.h"
#include "settings/Data.h"
#include "settings/Units.h"

namespace {

// Device dots in tenths of a millimetre; 0 without a resolution.
int DotsTo254(int v, int resolution) {
    // At 600 dots per inch, 600 dots give 254.
    return resolution > 0 ? static_cast<int>(MmFromDeviceDots(v, resolution, Rounding::Nearest)) : 0;
}

// Paper width and length, printable width and length, left and top
// margins, in tenths of a millimetre and portrait order.
struct Geometry {
    // Horizontal and vertical partners sit side by side, so PaperGeometry() can turn the page by
    // swapping within each pair.
    int values[6];
};

// Limits(), SetPaper() and PaperGeometry() do the work in plain int. The handlers here and in
// CCmPapsz only move values between those helpers and their own block layouts.
class CCmPapEx : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    // Width at offset 8, length at 12 and the paper id last, at 16. The get block has the six
    // geometry values from 8 to 31 and the id at 32.
    static constexpr DWORD kSetSize = 20;
    static constexpr DWORD kGetSize = 36;
#if defined(_WIN64)
    // The limits fill 8 to 23 and the count 24 to 27. A 64-bit list pointer needs an offset
    // divisible by 8, so it sits at 32 after four unused bytes; a 32-bit one follows directly at
    // 28.
    static constexpr DWORD kRangeSize = 40;
    static constexpr size_t kListAt = 32;
#else
    static constexpr DWORD kRangeSize = 32;
    static constexpr size_t kListAt = 28;
#endif

    int DoSet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kSetSize);
        if (block == nullptr) return kVxddBadArgument;
        return SetPaper(static_cast<int>(VxddBlockRead(block, 16)), static_cast<int>(VxddBlockRead(block, 8)),
                        static_cast<int>(VxddBlockRead(block, 12)));
    }
    int DoGet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kGetSize);
        if (block == nullptr) return kVxddBadArgument;
        const Geometry g = PaperGeometry();
        for (int i = 0; i < 6; ++i) VxddBlockWrite(block, 8 + 4 * i, static_cast<DWORD>(g.values[i]));
        VxddBlockWrite(block, 32, static_cast<DWORD>(Data().GetPaperSize()));
        return kVxddOk;
    }
    int DoGetRange(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kRangeSize);
        if (block == nullptr) return kVxddBadArgument;
        WORD* list;
        std::memcpy(&list, block + kListAt, sizeof(list));
        int limits[4];
        const int result = Limits(list, limits, &m_count);
        // Written before the result is tested, so the caller learns the count even when the limits
        // cannot be found.
        VxddBlockWrite(block, 24, static_cast<DWORD>(m_count));
        if (result != kVxddOk) return result;
        for (int i = 0; i < 4; ++i) VxddBlockWrite(block, 8 + 4 * i, static_cast<DWORD>(limits[i]));
        return kVxddOk;
    }

    // The paper ids of the current source into list (when given; the count
    // alone otherwise), and the source's maximum and minimum width and
    // length.
    int Limits(WORD* list, int* limits, int* count) {
        CData& d = Data();
        *count = d.GetPaperSizeList(list);
        if (*count <= 0) return kVxddNoSettings;
        int sources = 0;
        d.GetSourceRecordCount(&sources);
        const int source = d.GetDefaultSource();
        for (int s = 0; s < sources; ++s) {
            if (Field(&CCfgDat::GetSourceRecordId, s) != source) continue;
            // Maximum width and length go to limits[0] and [1], the minimum pair to [2] and [3].
            // Both must be found, and only the first record with the source's id is tried.
            if (!d.GetSourceMaxCustomSize(s, limits, 2 * sizeof(int)) || !d.GetSourceMinCustomSize(s, limits + 2, 2 * sizeof(int)))
                return kVxddNoSettings;
            return kVxddOk;
        }
        return kVxddNoSettings;
    }

    // The checks come before the first setter, so a refused request leaves the settings as they
    // were. Width and length matter only for kCustomPaperId; other papers take their size from the
    // record.
    int SetPaper(int paperId, int width, int length) {
        CData& d = Data();
        const DWORD bits = d.GetSourceBit();
        int papers = 0;
        d.GetPaperRecordCount(&papers);
        int index = -1;
        for (int i = 0; i < papers && index < 0; ++i)
            if (d.IsPaperIdAt(paperId, i) && d.IsPaperForSourceBits(i, bits)) index = i;
        if (index < 0) return kVxddBadArgument;
        if (paperId == kCustomPaperId) {
            int maximum[2] = {}, minimum[2] = {};
            if (!d.GetCurrentSourceSizeLimit(1, maximum) || !d.GetCurrentSourceSizeLimit(0, minimum)) return kVxddNoSettings;
            // Both bounds are inclusive, and each side is checked on its own against the current
            // source.
            if (width < minimum[0] || width > maximum[0] || length < minimum[1] || length > maximum[1])
                return kVxddBadArgument;
        }
        d.SetPaperListIndex(index);
        d.SetPaperSize(static_cast<short>(paperId));
        int size[2] = {};
        // This size stands for built-in papers. For the custom paper the block below replaces it
        // with the caller's numbers.
        d.GetPaperRecordSize(index, size, sizeof(size));
        d.SetPaperLength(static_cast<short>(MmFrom360(size[1])));
        d.SetPaperWidth(static_cast<short>(MmFrom360(size[0])));
        if (paperId == kCustomPaperId) {
            // Marks the free size as metric; CCmRend tests this bit of GetUnit() when it turns the
            // size into dots.
            d.SetUnit(1);
            d.SetPaperSize(static_cast<short>(kCustomPaperId));
            // The two size fields are 16-bit. If one side is too large, both are stored as 0 and
            // their field bits are cleared, so that no half-valid size remains. A 2100 by 40000
            // paper then exists only in the free size, which takes both numbers in full.
            const bool fits = width <= 32767 && length <= 32767;
            d.SetPaperLength(static_cast<short>(fits ? length : 0));
            d.SetPaperWidth(static_cast<short>(fits ? width : 0));
            const DWORD sizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
            d.SetFields(fits ? d.GetFields() | sizeFields : d.GetFields() & ~sizeFields);
            const int pair[2] = {width, length};
            d.SetFreeSize(pair);
        }
        // The follow-up steps come last, once index, id and size are in place, and run for
        // built-in and custom papers alike.
        d.SetLayoutMode(-2);
        d.RecomputeMediaDefaults();
        ApplyMediaLayoutRule();
        ChooseFitMode();
        return kVxddOk;
    }

    // Collects page and margins in device dots, corrects them for borderless sources, then
    // converts each axis with its own resolution and finally turns the result for landscape.
    Geometry PaperGeometry() {
        CData& d = Data();
        int resolution[2] = {};
        d.GetResolution(resolution);
        int page[2] = {}, margins[4] = {};
        // Poster layouts have a negative multi-page word, so they take the other branch even when
        // the scaled flag is set.
        if (d.TestLayoutFlags(dmflags::layout::kScaled) && d.GetMultiPageWord() > 0) {
            d.GetPaperDimensions(page, margins, nullptr, nullptr, 0);
        } else {
            d.GetOutputPageSize(page);
            d.GetOutputMargins(margins);
            // With the borderless extension only kBorderlessAlt calls for the correction; without
            // it, either source flag does.
            const bool extension = d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension) != 0;
            const bool extra = extension ? TestCurrentSourceFlagsA(cfgflags::source_a::kBorderlessAlt) != 0
                                       : TestCurrentSourceFlagsA(cfgflags::source_a::kBorderless) || TestCurrentSourceFlagsA(cfgflags::source_a::kBorderlessAlt);
            if (extra) {
                int papers = 0;
                d.GetPaperRecordCount(&papers);
                const int listIndex = d.GetPaperIndex();
                // A saved user paper has a margin set of its own record.
                const bool builtIn = listIndex < papers;
                int record = 0;
                d.GetMarginSetIndex(&record, builtIn ? listIndex : d.GetUserPaperIndex(), builtIn ? 1 : 0);
                int e[4] = {};
                d.GetMarginSetRecord(record, e, sizeof(e));
                // The record runs left, top, right, bottom. Entries 0 and 2 therefore use the
                // horizontal resolution, and 1 and 3 the vertical one.
                const int left = static_cast<int>(DeviceDots(e[0], resolution[0], Rounding::Nearest));
                const int right = static_cast<int>(DeviceDots(e[2], resolution[0], Rounding::Nearest));
                const int top = static_cast<int>(DeviceDots(e[1], resolution[1], Rounding::Nearest));
                const int bottom = static_cast<int>(DeviceDots(e[3], resolution[1], Rounding::Nearest));
                // Removes the record's side margins from the output page: a page 5000 dots wide
                // with 60 on each side becomes 4880.
                page[0] -= left + right;
                // The length is corrected only in some cases. With the extension, source word 0
                // shortens it, while any other word keeps it and zeroes the margins instead.
                // Without the extension, option bit 0x100 keeps the full length.
                if (extension) {
                    if (d.GetSourceWord() == 0) page[1] -= top + bottom;
                    else std::memset(margins, 0, sizeof(margins));
                } else if (!d.TestOptionWord(0x100)) {
                    page[1] -= top + bottom;
                }
            }
        }
        const int rx = resolution[0], ry = resolution[1];
        // Margins are subtracted while still in dots, so each result is rounded once instead of
        // adding up rounded parts.
        Geometry g = {{DotsTo254(page[0], rx), DotsTo254(page[1], ry), DotsTo254(page[0] - margins[0] - margins[2], rx),
                       DotsTo254(page[1] - margins[1] - margins[3], ry), DotsTo254(margins[0], rx),
                       DotsTo254(margins[1], ry)}};
        if (d.GetOrientation() != DMORIENT_PORTRAIT) {
            std::swap(g.values[0], g.values[1]);
            std::swap(g.values[2], g.values[3]);
            std::swap(g.values[4], g.values[5]);
        }
        return g;
    }

private:
    int m_count = 0;
};

#pragma pack(push, 1)
// The 16-bit blocks start directly with their values and carry no leading size words, so their
// handlers can test only for a null pointer before copying.
struct PaperSet16 {
    SHORT width, length;
    WORD paper;
};
struct PaperGet16 {
    SHORT values[6];
    WORD paper;
};
// Packing puts the pointer at offset 10, right after the count. Natural alignment would move it to
// 12 or 16 and break the layout the caller fills.
struct PaperRange16 {
    SHORT limits[4];
    WORD count;
    WORD* list;
};
#pragma pack(pop)
static_assert(sizeof(PaperSet16) == 6 && sizeof(PaperGet16) == 14);
static_assert(offsetof(PaperRange16, list) == 10);

class CCmPapsz : public CCmPapEx {
public:
    using CCmPapEx::CCmPapEx;

protected:
    int DoSet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        PaperSet16 b;
        std::memcpy(&b, reinterpret_cast<const void*>(data), sizeof(b));
        // Applies to built-in papers too, even though SetPaper() ignores the size for them.
        if (b.width < 0 || b.length < 0) return kVxddBadArgument;
        return SetPaper(b.paper, b.width, b.length);
    }
    int DoGet(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        const Geometry g = PaperGeometry();
        PaperGet16 b;
        bool fits = true;
        // One value outside 0 to 32767 spoils the whole answer: the six values become -1 and the
        // paper id 0, so no caller can mix good and cut-off numbers.
        for (int v : g.values) fits = fits && v >= 0 && v <= 32767;
        for (int i = 0; i < 6; ++i) b.values[i] = static_cast<SHORT>(fits ? g.values[i] : -1);
        b.paper = static_cast<WORD>(fits ? Data().GetPaperSize() : 0);
        std::memcpy(reinterpret_cast<void*>(data), &b, sizeof(b));
        return fits ? kVxddOk : kVxddNotExpressible;
    }
    int DoGetRange(INT_PTR data) override {
        if (data == 0) return kVxddBadArgument;
        auto* caller = reinterpret_cast<BYTE*>(data);
        WORD* list;
        // Copied byte by byte because the packed pointer is not aligned.
        std::memcpy(&list, caller + offsetof(PaperRange16, list), sizeof(list));
        int limits[4];
        int count = 0;
        const int result = Limits(list, limits, &count);
        const WORD count16 = static_cast<WORD>(count);
        // As in the 32-bit form, the count is delivered even if the limits then fail.
        std::memcpy(caller + offsetof(PaperRange16, count), &count16, sizeof(count16));
        if (result != kVxddOk) return result;
        SHORT out[4];
        // The maximum and minimum are treated differently. A maximum of 50000 can be lowered to
        // 32767 and still be a valid bound, but a minimum that does not fit cannot be expressed,
        // so all four values become -1.
        const bool minimaFit = limits[2] >= 0 && limits[2] <= 32767 && limits[3] >= 0 && limits[3] <= 32767;
        for (int i = 0; i < 4; ++i) {
            if (!minimaFit) out[i] = -1;
            else if (i < 2) out[i] = static_cast<SHORT>(limits[i] < 0 || limits[i] > 32767 ? 32767 : limits[i]);
            else out[i] = static_cast<SHORT>(limits[i]);
        }
        std::memcpy(caller, out, sizeof(out));
        return minimaFit ? kVxddOk : kVxddNotExpressible;
    }
};

// The printable rectangle in device dots as the rendering side uses it.
class CCmRend : public CDevCommand {
public:
    using CDevCommand::CDevCommand;

protected:
    // The answer fills eight words from offset 8 to 39; DoGet writes nothing to the last eight
    // bytes.
    static constexpr DWORD kBlockSize = 48;

    int DoSet(INT_PTR) override { return kVxddUnsupported; }
    int DoGetRange(INT_PTR) override { return kVxddUnsupported; }
    int DoGet(INT_PTR data) override {
        BYTE* block = VxddCheckedBlock(data, kBlockSize);
        if (block == nullptr) return kVxddBadArgument;
        CData& d = Data();
        // The rectangle is defined for a single page without layout flag 1. Otherwise the eight
        // words are filled with -1 along with the error.
        if (d.GetMultiPageWord() != 1 || (d.GetLayoutFlags() & 1) != 0) {
            for (size_t at = 8; at <= 36; at += 4) VxddBlockWrite(block, at, static_cast<DWORD>(-1));
            return kVxddNotExpressible;
        }
        int resolution[2] = {}, offset[2] = {}, pageDots[2] = {}, margins[4] = {};
        d.GetResolution(resolution);
        d.GetEffectiveResolution(offset);
        d.GetDocumentPageSize(pageDots);
        d.GetDocumentMargins(margins);
        const int rx = resolution[0], ry = resolution[1];
        const int W = pageDots[0], H = pageDots[1];
        int x = 0, y = 0, width, height;
        const bool sourceA = TestCurrentSourceFlagsA(cfgflags::source_a::kBorderless) != 0, sourceB = TestCurrentSourceFlagsA(cfgflags::source_a::kBorderlessAlt) != 0;
        // Without a borderless source the origin stays at 0, 0 and the margins are just taken off
        // the page.
        if (!sourceA && !sourceB) {
            width = W - margins[0] - margins[2];
            height = H - margins[1] - margins[3];
            if (d.GetOrientation() == DMORIENT_LANDSCAPE) std::swap(width, height);
        } else {
            int papers = 0;
            d.GetPaperRecordCount(&papers);
            int p = d.GetPaperIndex();
            // An index past the built-in records is lowered to the last one: with 10 records, 12
            // becomes 9. That record's id then decides between the free size and the record's
            // size.
            if (p > papers - 1) p = papers - 1;
            int paper[2] = {};
            if (Field(&CCfgDat::GetPaperRecordId, p) == kCustomPaperId) {
                int user[2] = {};
                d.GetFreeSize(user);
                const bool metric = (d.GetUnit() & 1) != 0;
                paper[0] = static_cast<int>(DotsFromPaperUnit(user[0], metric, Rounding::Nearest));
                paper[1] = static_cast<int>(DotsFromPaperUnit(user[1], metric, Rounding::Nearest));
            } else {
                d.GetPaperRecordSize(p, paper, sizeof(paper));
            }
            // The stored choice counts only for a kBorderless source on a model that offers
            // choices; otherwise kind 0 is used.
            const int kind = sourceA && d.TestModelFeatures(cfgflags::model_features::kMarginChoice) ? d.GetMarginChoice() : 0;
            int record = 0;
            d.GetPaperFieldByKind(kind, p, &record);
            int e[4] = {};
            d.GetMarginSetRecord(record, e, sizeof(e));
            int left = static_cast<int>(DeviceDots(e[0], rx, Rounding::Nearest));
            int top = static_cast<int>(DeviceDots(e[1], ry, Rounding::Nearest));
            int right = static_cast<int>(DeviceDots(e[2], rx, Rounding::Nearest));
            int bottom = static_cast<int>(DeviceDots(e[3], ry, Rounding::Nearest));
            const bool joined = sourceB && d.TestOptionWord(0x100);
            // Paper and margins are added before the conversion, so the total is rounded once. In
            // the joined case the height leaves out the top and bottom margins.
            const int totalWidth = static_cast<int>(DeviceDots(paper[0] + e[0] + e[2], rx, Rounding::Nearest));
            const int totalHeight =
                static_cast<int>(DeviceDots(paper[1] + (joined ? 0 : e[1] + e[3]), ry, Rounding::Nearest));
            // Centres the paper with its margins on the document page: a page 5100 dots wide and a
            // total of 5000 give 50. The result is negative when the total is larger.
            const int cx = (W - totalWidth) / 2, cy = (H - totalHeight) / 2;
            width = static_cast<int>(DeviceDots(paper[0], rx, Rounding::Nearest));
            height = static_cast<int>(DeviceDots(paper[1], ry, Rounding::Nearest));
            // With source option 2 the side margins take the place of top and bottom, and the
            // height shrinks by both.
            if (joined && d.TestSourceOptions(2)) {
                bottom = right;
                top = left;
                height -= left + right;
            }
            const bool dropTop = joined && !d.TestSourceOptions(2);
            if (d.GetOrientation() == DMORIENT_PORTRAIT) {
                if (d.TestInkOptions(dmflags::ink::kOption8)) std::swap(left, right);
                y = dropTop ? cy : cy + top;
                x = cx + left;
            } else {
                if (d.TestInkOptions(dmflags::ink::kOption8)) std::swap(top, bottom);
                // In landscape the paper's vertical axis runs along x, so x comes from cy and top.
                // For y the right margin counts, not the left as in portrait.
                x = dropTop ? cy : cy + top;
                y = cx + right;
                std::swap(width, height);
            }
        }
        // The order is the block's layout: origin at 8, size at 16, the offset pair at 24 and the
        // resolution at 32.
        const int out[8] = {x, y, width, height, offset[0], offset[1], rx, ry};
        for (int i = 0; i < 8; ++i) VxddBlockWrite(block, 8 + 4 * i, static_cast<DWORD>(out[i]));
        return kVxddOk;
    }
};

}  // namespace

// As in NewOptionCommand, known separates an id that is not handled here from a failed allocation,
// since both return null.
CDevCommand* NewPaperCommand(void* record, int id, bool* known) {
    *known = true;
    switch (id) {
        case 30: return new (std::nothrow) CCmPapsz(record);
        case 203: return new (std::nothrow) CCmPapEx(record);
        case 230: return new (std::nothrow) CCmRend(record);
        default: *known = false; return nullptr;
    }
}
