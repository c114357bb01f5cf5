// The setters and the settings they re-derive: each case is a starting
// record, one change through a setter, and the fields the rules say must
// follow.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "RecordOffsets.h"
#include "tests/common/SettingsSupport.h"

namespace {

// One expected value: a byte offset in the record, the way to read it, and what it must hold. The
// value is a long long so that an unsigned 4-byte field and a negative signed one both fit without
// a change of sign.
struct Field {
    size_t offset;
    int width;  // -2 and -4 signed, 2 and 4 unsigned
    long long value;
};

// One row of a test table. A start of nullptr adds no preparation to the model's record. start
// writes through CDevMode and change goes through CData, whose setters carry the rules under test.
// Fields that belong together, such as a source id and its table index, are therefore written one
// by one in start.
struct Case {
    const char* what;
    const wchar_t* model;
    std::function<void(CDevMode&)> start;
    std::function<void(CData&)> change;
    // RunCases compares just the fields listed here, so a side effect on another field passes
    // unnoticed: name each field that a rule touches. RunUnchanged does not read the list, which
    // is why its rows leave it empty.
    std::vector<Field> expect;
};

// Widens the field to long long after reading it with its own signedness. The same two bytes FF FF
// give -1 for width -2 and 65535 for width 2, so the width of a row decides which expected value
// can match.
long long Read(const Settings& s, const Field& f) {
    switch (f.width) {
        case -2: return s.At<short>(f.offset);
        case 2: return s.At<WORD>(f.offset);
        case -4: return s.At<int>(f.offset);
        // Takes width 4, and also a width that none of the cases above names.
        default: return s.At<DWORD>(f.offset);
    }
}

// Runs each row on a Settings of its own, so no row sees what an earlier one changed and rows can
// be reordered or added freely. The comparisons are EXPECT, so one wrong field does not hide the
// others, and the trace names the row.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = SettingsFor(c.model, c.start);
        c.change(*s);
        for (const Field& f : c.expect) EXPECT_EQ(Read(s, f), f.value) << "byte " << f.offset;
    }
}

// Changes that must leave the record as it was.
void RunUnchanged(const std::vector<Case>& cases) {
    // Compares the whole record rather than chosen fields, because a setter that should ignore its
    // value must not touch derived fields either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = SettingsFor(c.model, c.start);
        // A copy, taken after start has run and before the change. What the start writes is thus
        // part of the reference and does not count as a difference.
        const std::vector<BYTE> before = s.record;
        c.change(*s);
        // Byte by byte, so that a failure names the offset that moved and with it the field
        // concerned.
        for (size_t i = 0; i < kDevModeSize; ++i) EXPECT_EQ(s.record[i], before[i]) << "byte " << i;
    }
}

// Offsets used below.
constexpr size_t kOrientation = 76, kPaper = 78, kLength = 80, kWidth = 82, kSource = 88, kQuality = 90;
// kColor, kQuality and kYResolution are 2-byte public DEVMODE fields. The driver's own colour mode
// and resolution are stored again further on, at kColorMode and kResolution, and several rows
// check both copies because a setter has to keep them in step.
constexpr size_t kColor = 92, kYResolution = 96, kCollate = 100, kFields = 72;
constexpr size_t kSourceIndex = 324, kColorMode = 340, kLevel = 330, kPrintModeId = 334;
// kResolution is the x half of a 4-byte pair whose y half is at 788. It is read with width -4,
// while the public resolution at 90 and 96 is read with width -2.
constexpr size_t kInkOptions = 428, kOptionFlags = 456, kResolution = 784;
// kMultiPage is read signed: a positive value is pages per sheet, 1 is plain printing, and a
// negative value is a poster, so -1 must not be read as 65535.
constexpr size_t kMultiPage = 872, kPageOrder = 874, kMultiAux = 876, kPoster = 880, kPrintOptions = 884;
constexpr size_t kDuplexFlags = 896, kBindingEdge = 900, kBindingMargin = 902;

// Returns its argument unchanged. The conversion to std::function happens at the call, which gives
// the helpers that build starts from parameters, such as the lambdas named from and percentage
// below, one common type instead of a different closure type each.
auto Start(std::function<void(CDevMode&)> f) { return f; }

// The quality level of the settings block (byte 330), which has no setter
// of its own.
void PutLevel(CDevMode& r, short level) {
    // The level is changed by reading the whole block, patching it and writing it back, so the
    // other settings in it keep their values. The block begins at byte 328 of the record, hence
    // level 330 is at block offset 2.
    BYTE block[sizeof(SettingsBlock)];
    r.GetSettingsBlock(block);
    // Copied bytewise because a BYTE array promises no alignment for a short.
    std::memcpy(block + 2, &level, sizeof level);
    r.SetSettingsBlock(block);
}

}  // namespace

// Values are ignored here for being out of range, for being in force already, or because the item
// has no effect. Starts plant a value that a needless recalculation would replace. Print quality
// 123 would become the print mode's 360, and page order 3 would become 1, as it does when two
// pages are newly chosen in the multi-page test.
TEST(Propagation, IgnoredChangesLeaveTheRecord) {
    RunUnchanged({
        {"orientation 3 is no orientation", kBase, nullptr, [](CData& d) { d.SetOrientation(3); }, {}},
        {"the multi-page value in force raises nothing", kBase,
         Start([](CDevMode& r) { r.SetMultiPageWord(2); r.SetPageOrderWord(3); }), [](CData& d) { d.SetMultiPage(2); }, {}},
        {"the colour correction in force raises nothing", kBase, nullptr, [](CData& d) { d.SetColorCorrection(0); },
         {}},
        {"colour mode 3 is no colour mode", kBase, nullptr, [](CData& d) { d.SetColorMode(3); }, {}},
        {"the colour mode in force: not even the resolution is recomputed", kBase,
         Start([](CDevMode& r) { r.SetPrintQuality(123); }), [](CData& d) { d.ApplyItemChange(1, 1); }, {}},
        {"the colour mode in force through its setter", kBase,
         Start([](CDevMode& r) {
             // SetColorMode also keeps the public dmColor, so the start makes dmColor agree with
             // colour mode 1. Otherwise the row could report a difference that has nothing to do
             // with the recalculation it looks for.
             r.SetColor(DMCOLOR_COLOR);
             r.SetPrintQuality(123);
         }),
         [](CData& d) { d.SetColorMode(1); }, {}},
        {"the colour mode in force as item 21", kBase, Start([](CDevMode& r) { r.SetPrintQuality(123); }),
         [](CData& d) { d.ApplyItemChange(21, 1); }, {}},
        {"items 3 and 6 change nothing", kBase, nullptr,
         [](CData& d) {
             d.ApplyItemChange(3, 9);
             d.ApplyItemChange(6, 9);
         },
         {}},
        {"item 11 takes only 0, 1 and 2", kBase, nullptr, [](CData& d) { d.ApplyItemChange(11, 3); }, {}},
        {"the source index in force raises nothing", kBase, nullptr, [](CData& d) { d.SetPaperSourceIndex(0, 1); },
         {}},
    });
}

// An orientation change re-derives the page order of two pages per sheet
// and, for a booklet, the binding edge and the duplex kind that goes with
// it. A record without a print area measures its page as square, which
// portrait matches and landscape does not.
TEST(Propagation, Orientation) {
    // Each start holds the opposite of the result, so a field that is not re-derived shows up. The
    // expected margin of 12 is the minimum of the inch range, which applies because duplex flag
    // 0x10 is clear in these booklets.
    RunCases({
        {"landscape with two pages per sheet: order 2", kBase,
         Start([](CDevMode& r) {
             r.SetMultiPageWord(2);
             r.SetPageOrderWord(1);
         }),
         [](CData& d) { d.SetOrientation(DMORIENT_LANDSCAPE); },
         {{kOrientation, -2, 2}, {kPageOrder, 2, 2}}},
        {"back to portrait: order 2 becomes 0", kBase,
         Start([](CDevMode& r) {
             // The reverse of the row before: portrait matches the square page, so the 2 is taken
             // out of the order and 0 remains.
             r.SetOrientation(DMORIENT_LANDSCAPE);
             r.SetMultiPageWord(2);
             r.SetPageOrderWord(2);
         }),
         [](CData& d) { d.SetOrientation(DMORIENT_PORTRAIT); },
         {{kOrientation, -2, 1}, {kPageOrder, 2, 0}}},
        {"one page per sheet keeps its order", kBase, Start([](CDevMode& r) { r.SetPageOrderWord(2); }),
         [](CData& d) { d.SetOrientation(DMORIENT_LANDSCAPE); }, {{kPageOrder, 2, 2}}},
        {"a booklet turned to landscape binds at the top: vertical duplex", kDuplex,
         Start([](CDevMode& r) {
             r.SetDuplex(DMDUP_HORIZONTAL);
             // Bit 0x1 makes this a booklet, and that is what ties the binding edge to the
             // orientation. Landscape does not match the square page, so edge 0 becomes 2 and
             // horizontal duplex (3) becomes vertical (2).
             r.SetDuplexFlags(0x1 | 0x80);
             r.SetBindingEdgeWord(0);
         }),
         [](CData& d) { d.SetOrientation(DMORIENT_LANDSCAPE); },
         {{kDuplexAt, -2, 2}, {kBindingEdge, 2, 2}, {kBindingMargin, 2, 12}, {kCollate, -2, 1}}},
        {"a booklet turned to portrait binds at the left: horizontal duplex", kDuplex,
         Start([](CDevMode& r) {
             r.SetOrientation(DMORIENT_LANDSCAPE);
             r.SetDuplex(DMDUP_VERTICAL);
             r.SetDuplexFlags(0x1 | 0x80);
             // Edge 2 with vertical duplex is what the landscape booklet above ends with. Turning
             // back must give edge 0 and horizontal duplex, so the two rows together show that the
             // rule works in both directions.
             r.SetBindingEdgeWord(2);
         }),
         [](CData& d) { d.SetOrientation(DMORIENT_PORTRAIT); },
         {{kDuplexAt, -2, 3}, {kBindingEdge, 2, 0}, {kBindingMargin, 2, 12}}},
    });
}

// SetMultiPage settles the page order in the same call. With two pages on a page that matches the
// orientation the 2 is taken out of the order, so 3 gives 1 and 2 gives 0; without a match the
// order becomes 2.
TEST(Propagation, MultiPageAndPageOrder) {
    RunCases({
        {"two pages on a page the orientation does not match: order 2", kBase,
         Start([](CDevMode& r) { r.SetOrientation(DMORIENT_LANDSCAPE); }), [](CData& d) { d.SetMultiPage(2); },
         {{kMultiPage, -2, 2}, {kPageOrder, 2, 2}}},
        {"two pages, matching orientation: order 1 stays 1", kBase, Start([](CDevMode& r) { r.SetPageOrderWord(3); }),
         [](CData& d) { d.SetMultiPage(2); }, {{kPageOrder, 2, 1}}},
        {"two pages, matching orientation: order 2 becomes 0", kBase, Start([](CDevMode& r) { r.SetPageOrderWord(2); }),
         [](CData& d) { d.SetMultiPage(2); }, {{kPageOrder, 2, 0}}},
        {"back to one page: order, poster options and the auxiliary word reset", kBase,
         Start([](CDevMode& r) {
             // All the dependent fields start with a value other than their reset value: order 2,
             // poster bits 3, auxiliary word 5, option flag 64. Going back to one page must clear
             // the four of them, since they have a meaning only beside a multi-page value other
             // than 1.
             r.SetOrientation(DMORIENT_LANDSCAPE);
             r.SetMultiPageWord(2);
             r.SetPageOrderWord(2);
             r.SetPosterFlags(3);
             r.SetMultiPageAux(5);
             r.SetOptionFlags(64);
         }),
         [](CData& d) { d.SetMultiPage(1); },
         {{kMultiPage, -2, 1}, {kPageOrder, 2, 0}, {kPoster, 4, 0}, {kMultiAux, -4, 0}, {kOptionFlags, 4, 0}}},
        {"four pages after two keep order 2 only while not ordered 2", kBase,
         Start([](CDevMode& r) {
             r.SetMultiPageWord(2);
             // Order 2 belongs to the two-page layout. The change to value 3 must not carry it
             // over, so it falls to 0.
             r.SetPageOrderWord(2);
         }),
         [](CData& d) { d.SetMultiPage(3); }, {{kMultiPage, -2, 3}, {kPageOrder, 2, 0}}},
        {"a poster clears the auxiliary word and bit 64, and prints at half of 720 dpi", kBase,
         Start([](CDevMode& r) {
             // The mode gives 720, and a poster halves it: 720 / 2 = 360 in the public pair and
             // also at 784. That differs from ApplyPrintModeResolution called alone, which leaves
             // 720 at 784, so SetMultiPage has to go through the full recalculation.
             r.SetPrintModeId(2);  // plain paper, colour, 720 x 720
             r.SetMultiPageAux(7);
             r.SetOptionFlags(64);
         }),
         [](CData& d) { d.SetMultiPage(-1); },
         {{kMultiPage, -2, -1}, {kMultiAux, -4, 0}, {kOptionFlags, 4, 0}, {kQuality, -2, 360},
          {kYResolution, -2, 360}, {kResolution, -4, 360}}},
        {"a photo paper takes no multi-page printing", kBase,
         Start([](CDevMode& r) {
             // Paper id, list index and output paper are given together because a start writes raw
             // fields; CData::SetPaperSize would set all three from the id. The request for two
             // pages must then come back as 1.
             r.SetPaperSize(130);
             r.SetPaperIndex(2);
             r.SetOutputPaper(130);
         }),
         [](CData& d) { d.SetMultiPage(2); }, {{kMultiPage, -2, 1}}},
    });
}

// SetDuplex treats its argument as a request. The source, the output paper and the booklet flag
// can each turn it into another duplex kind, and collation, binding edge and poster follow the
// kind that results, not the one asked for.
TEST(Propagation, Duplex) {
    RunCases({
        {"simplex ends the duplex layouts and collation", kBase,
         Start([](CDevMode& r) {
             r.SetDuplex(DMDUP_VERTICAL);
             // These bits add up to 0xF5, of which simplex leaves 0x10. That bit selects the
             // metric unit of the binding margin, a preference that stays meaningful without
             // duplex, while the others describe a two-sided layout.
             r.SetDuplexFlags(0x65 | 0x10 | 0x80);
             r.SetCollate(DMCOLLATE_TRUE);
         }),
         [](CData& d) { d.SetDuplex(1); },
         {{kDuplexAt, -2, 1}, {kDuplexFlags, 4, 0x10}, {kCollate, -2, 0}}},
        {"a source that cannot print both sides keeps simplex", kBase, nullptr, [](CData& d) { d.SetDuplex(2); },
         {{kDuplexAt, -2, 1}, {kCollate, -2, 0}}},
        {"booklet, orientation not matching the paper: vertical duplex, top edge", kDuplex,
         Start([](CDevMode& r) {
             // The landscape start and the portrait one of the next row both ask for kind 2 and
             // get 2 and 3. For a booklet the kind comes from comparing orientation and paper, so
             // the argument merely says that both sides are wanted.
             r.SetOrientation(DMORIENT_LANDSCAPE);
             r.SetDuplexFlags(0x1);
         }),
         [](CData& d) { d.SetDuplex(2); }, {{kDuplexAt, -2, 2}, {kBindingEdge, 2, 2}, {kCollate, -2, 1}}},
        {"booklet, orientation matching the paper: horizontal duplex, left edge", kDuplex,
         Start([](CDevMode& r) { r.SetDuplexFlags(0x1); }), [](CData& d) { d.SetDuplex(2); },
         {{kDuplexAt, -2, 3}, {kBindingEdge, 2, 0}, {kCollate, -2, 1}}},
        {"vertical duplex without booklet binds at the top", kDuplex, nullptr, [](CData& d) { d.SetDuplex(2); },
         {{kDuplexAt, -2, 2}, {kBindingEdge, 2, 2}, {kDuplexFlags, 4, 0x80}}},
        {"duplex ends a poster and option bits 256 and 128", kDuplex,
         Start([](CDevMode& r) {
             // A poster and duplex cannot be in force together, and the later choice wins: asking
             // for duplex puts the multi-page word back to 1 and clears 0x180, which is bits 256
             // and 128.
             r.SetMultiPageWord(-1);
             r.SetOptionFlags(0x180);
         }),
         [](CData& d) { d.SetDuplex(3); }, {{kMultiPage, -2, 1}, {kOptionFlags, 4, 0}}},
        {"a margin outside the range becomes its minimum in the locale's unit", kDuplex,
         Start([](CDevMode& r) {
             r.SetDuplexFlags(0x10);
             r.SetBindingMargin(900);
         }),
         [](CData& d) {
             // The order of the three calls matters. The metric unit is switched on after the
             // duplex change, so that SetMargin is judged by the metric range whatever unit
             // SetDuplex left. 5 is below that range, and its minimum, 30, is stored.
             d.SetDuplex(2);
             d.ChangeDuplexFlags(dmflags::duplex::kMetricMargin, 1);
             d.SetMargin(5);
         },
         {{kBindingMargin, 2, 30}}},
        {"simplex on a source with its own output paper, whose output paper refuses duplex", kPrintRules,
         Start([](CDevMode& r) {
             r.SetDefaultSource(256);
             r.SetSourceTableIndex(2);
             r.SetPaperSize(5);
             r.SetPaperIndex(3);
             r.SetOutputPaper(5);
             // Output scaling is on at the start, so the expected 0 at 888 proves that the request
             // also resets the layout. The output paper at 778 stays 5, because without scaling it
             // is the document's paper.
             r.SetLayoutFlags(dmflags::layout::kOutputPaper);
             r.SetDuplex(DMDUP_VERTICAL);
         }),
         [](CData& d) { d.SetDuplex(1); }, {{kDuplexAt, -2, 1}, {888, 4, 0}, {778, 2, 5}}},
        // Automatic duplex is there, but the source's own output paper
        // resets the layout and asks for simplex, which the request does
        // not turn back.
        {"a source of its own output paper prints one side, automatic duplex or not", L"QZDEMO-margin-rules.CFG",
         Start([](CDevMode& r) {
             r.SetDefaultSource(4);
             // A table index belongs to one model: source 4 is entry 3 here but entry 4 in the
             // borderless-extension model. Id and index must name the same entry, or the rules
             // would be looked up for another source.
             r.SetSourceTableIndex(3);
         }),
         [](CData& d) { d.SetDuplex(2); }, {{kDuplexAt, -2, 1}, {kSource, -2, 4}, {kCollate, -2, 0}}},
        {"a source without duplex ends the source chain with simplex", kDuplex,
         Start([](CDevMode& r) {
             // No duplex setter is called in this row. Choosing source 4 has to end duplex by
             // itself, as the last consequence of the source change.
             r.SetDuplex(DMDUP_VERTICAL);
         }),
         [](CData& d) { d.SetPaperSource(4, 1); }, {{kDuplexAt, -2, 1}, {kSource, -2, 4}}},
    });
}

// Item 20 is a choice of one among three ink bits: values 0, 1 and 2 give 0x200, 0x400 and 0x800.
// The three are cleared first, so 0xA00 becomes 0x400, and a value without a bit of its own leaves
// none: 0xE01 becomes 0x1.
TEST(Propagation, Items) {
    RunCases({
        {"item 20 value 0", kBase, nullptr, [](CData& d) { d.ApplyItemChange(20, 0); }, {{kInkOptions, 4, 0x200}}},
        {"item 20 value 1", kBase, Start([](CDevMode& r) { r.SetInkOptions(0xA00); }),
         [](CData& d) { d.ApplyItemChange(20, 1); }, {{kInkOptions, 4, 0x400}}},
        {"item 20 value 2", kBase, nullptr, [](CData& d) { d.ApplyItemChange(20, 2); }, {{kInkOptions, 4, 0x800}}},
        {"item 20 value 5 clears all three", kBase, Start([](CDevMode& r) { r.SetInkOptions(0xE01); }),
         [](CData& d) { d.ApplyItemChange(20, 5); }, {{kInkOptions, 4, 0x1}}},
        {"items 18 and 19", kBase, Start([](CDevMode& r) { r.SetInkOptions(0x8); }),
         [](CData& d) {
             // Between them the two calls must clear 0x8 and set 0x100, and the 7 shows that a
             // value other than 1 also switches an option on.
             d.ApplyItemChange(18, 0);
             d.ApplyItemChange(19, 7);
         },
         {{kInkOptions, 4, 0x100}}},
        {"item 13 value 1: gamma 1.8 in the plain table", kBase, nullptr, [](CData& d) { d.ApplyItemChange(13, 1); },
         {{350, 2, 180}}},
        {"item 13 value 2 in the plain table", kBase, nullptr, [](CData& d) { d.ApplyItemChange(13, 2); },
         {{350, 2, 220}}},
        {"item 13 value 1: gamma 1.8 in the preset table", kColorPresets,
         Start([](CDevMode& r) { r.SetColorAdjustMethod(7); }), [](CData& d) { d.ApplyItemChange(13, 1); }, {{350, 2, 180}}},
        {"item 13 value 4 in the preset table", kColorPresets, Start([](CDevMode& r) { r.SetColorAdjustMethod(7); }),
         [](CData& d) { d.ApplyItemChange(13, 4); }, {{350, 2, 240}}},
        {"items 8, 12 and 11", kBase, nullptr,
         [](CData& d) {
             // The three items go to separate fields: 8 to byte 342, 12 to 346 and 11 to 364. The
             // last accepts nothing above 2, so 2 is its upper limit.
             d.ApplyItemChange(8, 2);
             d.ApplyItemChange(12, 6);
             d.ApplyItemChange(11, 2);
         },
         {{342, 2, 2}, {346, 2, 6}, {364, -4, 2}}},
        {"items 9 and 10 are sign-extended", kBase, nullptr,
         [](CData& d) {
             // The value is taken as 16 bits and stored in 4. 0xFFFF must arrive as -1; without
             // the sign extension the field would hold 65535.
             d.ApplyItemChange(9, 0xFFFF);
             d.ApplyItemChange(10, 5);
         },
         {{352, -4, -1}, {356, -4, 5}}},
        {"item 2 with level 2 selects the fine item and its resolution", kBase, nullptr,
         [](CData& d) { d.ApplyItemChange(2, 2); },
         {{kLevel, -2, 2}, {kPrintModeId, -2, 2}, {kQuality, -2, 720}, {kResolution, -4, 720}}},
        {"item 2 with level 3 and no such item: the first of the colour mode and media", kBase,
         Start([](CDevMode& r) {
             // The start sits on the fine item, so falling back is visible. When no item has level
             // 3, the first item for the colour mode and media is taken, and the record stores
             // that item's level, 1, not the level asked for.
             r.SetPrintModeId(2);
             r.SetItemId(2);
         }),
         [](CData& d) { d.ApplyItemChange(2, 3); }, {{kLevel, -2, 1}, {kPrintModeId, -2, 1}, {kColorMode, -2, 1}}},
        {"item 7 with method 4 already in force recomputes the resolution only", kBase,
         Start([](CDevMode& r) {
             r.SetColorAdjustMethod(4);
             r.SetCorrectionMethod(3);
             r.SetPrintQuality(123);
             // ICM method 1 is the witness here. A real change of method writes 3, as the next two
             // rows show, so a 1 that survives proves that the method's consequences were skipped,
             // while quality 123 turning into 360 proves that the recalculation ran.
             r.SetICMMethod(1);
         }),
         [](CData& d) { d.ApplyItemChange(7, 4); }, {{344, 2, 4}, {188, 4, 1}, {kQuality, -2, 360}}},
        {"item 7 with method 2: colour mode 1 and the driver's colour matching", kBase,
         Start([](CDevMode& r) { r.SetColorModeWord(0); }), [](CData& d) { d.ApplyItemChange(7, 2); },
         {{344, 2, 2}, {kColorMode, -2, 1}, {188, 4, 3}}},
        {"item 7 with method 6: the block's correction method of method 6", kBase,
         Start([](CDevMode& r) {
             // 9 is a value that method 6 does not bring, so the 0 expected at byte 346 can come
             // only from the block that belongs to the method.
             r.SetCorrectionMethod(9);
             r.SetICMMethod(1);
         }),
         [](CData& d) { d.ApplyItemChange(7, 6); }, {{344, 2, 6}, {346, 2, 0}, {188, 4, 3}}},
        // No demo print mode has these options, so the mode stays; the ink
        // bits then follow what the words hold (bit 1 clear stays clear).
        {"item 15 switches ink option 4", kBase, nullptr, [](CData& d) { d.ApplyItemChange(15, 1); },
         {{kInkOptions, 4, 0x4}, {kPrintModeId, -2, 1}}},
        {"item 15 off", kBase, Start([](CDevMode& r) { r.SetInkOptions(0x5); }),
         [](CData& d) { d.ApplyItemChange(15, 0); }, {{kInkOptions, 4, 0x1}}},
        {"item 16 switches ink option 2 in both ink words", kBase, nullptr,
         [](CData& d) { d.ApplyItemChange(16, 1); }, {{kInkOptions, 4, 0x2}, {432, 4, 0x2}}},
        {"item 21: a colour kind the print mode lacks takes the first print mode that has it", kPrintRules,
         Start([](CDevMode& r) {
             // This media has no monochrome mode, so the change has to leave it. The first print
             // mode with the wanted colour kind is mode 3, which brings its own media: byte 336
             // goes from 20 to 1 and dmMediaType follows.
             r.SetMediaId(20);  // the colour-only media
             r.SetPrintModeId(1);
             r.SetItemChoice(0);
         }),
         [](CData& d) { d.ApplyItemChange(21, 0); },
         {{kColorMode, -2, 0}, {336, -4, 1}, {kPrintModeId, -2, 3}, {452, -2, 5}, {196, 4, 1}}},
    });
}

// Fit modes work in pairs: 0 and 1 clear and set option 1, 2 and 3 clear and set option 2. Each
// pair leaves the other's bit alone, so options 3 become 2 under mode 0 and 1 under mode 2.
TEST(Propagation, PlainSetters) {
    RunCases({
        {"fit mode 1 sets option 1", kBase, nullptr, [](CData& d) { d.SetFitMode(1); }, {{kPrintOptions, 4, 1}}},
        {"fit mode 0 clears option 1", kBase, Start([](CDevMode& r) { r.SetPrintOptions(3); }),
         [](CData& d) { d.SetFitMode(0); }, {{kPrintOptions, 4, 2}}},
        {"fit mode 3 sets option 2", kBase, nullptr, [](CData& d) { d.SetFitMode(3); }, {{kPrintOptions, 4, 2}}},
        {"fit mode 2 clears option 2", kBase, Start([](CDevMode& r) { r.SetPrintOptions(3); }),
         [](CData& d) { d.SetFitMode(2); }, {{kPrintOptions, 4, 1}}},
        {"fit mode 4 writes nothing", kBase, Start([](CDevMode& r) { r.SetPrintOptions(1); }),
         [](CData& d) { d.SetFitMode(4); }, {{kPrintOptions, 4, 1}}},
        {"poster bits on, off and toggled", kBase, nullptr,
         [](CData& d) {
             // Traced from an empty word: setting 0xB gives 0xB, clearing 0x2 gives 0x9, and
             // toggling 0x11 clears 0x1 and sets 0x10, which gives 0x18.
             d.SetPosterOption(0xB, 1);
             d.SetPosterOption(0x2, 0);
             d.TogglePosterOptions(0x11);
         },
         {{kPoster, 4, 0x18}}},
        {"a poster bit is set only by on = 1", kBase, Start([](CDevMode& r) { r.SetPosterFlags(1); }),
         [](CData& d) { d.SetPosterOption(0x8, 2); }, {{kPoster, 4, 1}}},
        {"page order is stored as given", kBase, nullptr, [](CData& d) { d.SetPageOrder(3); }, {{kPageOrder, 2, 3}}},
        {"a margin below the inch range gives its minimum", kBase, nullptr, [](CData& d) { d.SetMargin(1); },
         {{kBindingMargin, 2, 12}}},
        {"a margin above the metric range gives its maximum", kBase, Start([](CDevMode& r) { r.SetDuplexFlags(0x10); }),
         [](CData& d) { d.SetMargin(999); }, {{kBindingMargin, 2, 300}}},
        {"word 472 is stored whole, and the resolution is recomputed", kBase,
         Start([](CDevMode& r) { r.SetPrintQuality(123); }), [](CData& d) { d.SetSourceOptionsAndRefresh(0x1234); },
         {{472, 4, 0x1234}, {kQuality, -2, 360}}},
        {"option flag 256, and the resolution is recomputed", kBase,
         Start([](CDevMode& r) { r.SetPrintQuality(123); }), [](CData& d) { d.SetPageReversed(1); },
         {{kOptionFlags, 4, 256}, {kQuality, -2, 360}}},
        {"the poster word is stored whole, and the resolution is recomputed", kBase,
         Start([](CDevMode& r) {
             // Bit 0x2 tells storing from merging: the word must end as 0x9, while merging the new
             // bits into the old ones would give 0xB.
             r.SetPosterFlags(0x2);
             r.SetPrintQuality(123);
         }),
         [](CData& d) { d.SetPosterOptions(0x9); }, {{kPoster, 4, 0x9}, {kQuality, -2, 360}}},
        {"colour mode 0: monochrome", kBase, nullptr, [](CData& d) { d.SetColorMode(0); },
         {{kColor, -2, DMCOLOR_MONOCHROME}, {kColorMode, -2, 0}, {kPrintModeId, -2, 3}}},
        {"the settings block brings dmColor and dmMediaType", kBase, nullptr,
         [](CData& d) {
             BYTE block[sizeof(SettingsBlock)] = {};
             // The block is filled from the record before single bytes are changed, so the
             // remaining settings stay valid. Block offset plus 328 is the record offset: 6 is the
             // print mode at 334, 8 the media at 336, 12 the colour mode at 340. Writing the low
             // byte is enough for these small values.
             d.GetSettingsBlock(block);
             block[12] = 0;          // colour mode
             block[8] = 3;           // glossy paper
             block[6] = 3;           // monochrome standard
             d.LoadSettingsBlock(block);
         },
         {{kColor, -2, DMCOLOR_MONOCHROME}, {196, 4, 3}, {336, -4, 3}}},
        {"the special word is cleared", kBase, Start([](CDevMode& r) { r.SetSpecialWord(9); }),
         [](CData& d) { d.ClearSpecialWord(); }, {{368, 2, 0}}},
    });
}

TEST(Propagation, SourcesAndPapers) {
    RunCases({
        {"a source index beyond the table: the first source the media allows", kBase,
         Start([](CDevMode& r) {
             // The start is on the rear feeder, so ending on source 7 with index 0 shows that the
             // fallback chose a source and did not just keep the one in force.
             r.SetDefaultSource(256);
             r.SetSourceTableIndex(2);
         }),
         [](CData& d) { d.SetPaperSourceIndex(99, 1); }, {{kSourceIndex, -2, 0}, {kSource, -2, 7}}},
        {"a negative source index: the first source the media allows", kBase,
         Start([](CDevMode& r) {
             r.SetDefaultSource(256);
             r.SetSourceTableIndex(2);
         }),
         [](CData& d) { d.SetPaperSourceIndex(-1, 1); }, {{kSourceIndex, -2, 0}, {kSource, -2, 7}}},
        {"a source index that wraps in its 16 bits: the first source the media allows", kBase,
         Start([](CDevMode& r) {
             // 32768 is one more than a signed 16-bit index can hold and wraps to -32768. It has
             // to be caught like any negative index, before it is used to reach into the source
             // table.
             r.SetDefaultSource(256);
             r.SetSourceTableIndex(2);
         }),
         [](CData& d) { d.SetPaperSourceIndex(32768, 1); }, {{kSourceIndex, -2, 0}, {kSource, -2, 7}}},
        {"a source id no record has: the first source the media allows", kBase, nullptr,
         [](CData& d) { d.SetPaperSource(999, 1); }, {{kSource, -2, 7}, {kSourceIndex, -2, 0}}},
        {"a source that feeds the paper keeps it", kBase, nullptr, [](CData& d) { d.SetPaperSource(256, 1); },
         {{kSource, -2, 256}, {kSourceIndex, -2, 2}, {kPaper, -2, 9}, {322, -2, 0}}},
        {"a borderless source sets option flag 4 and keeps the paper it feeds", kBase, nullptr,
         [](CData& d) { d.SetPaperSource(259, 1); },
         {{kSource, -2, 259}, {kSourceIndex, -2, 1}, {kOptionFlags, 4, 4}, {kPaper, -2, 9}}},
        {"a paper id sets its list index and size", kBase, nullptr, [](CData& d) { d.SetPaperSize(11); },
         {{kPaper, -2, 11}, {322, -2, 4}, {kLength, -2, 2100}, {kWidth, -2, 1480}, {778, 2, 11}}},
        {"a list index sets its paper id", kBase, nullptr, [](CData& d) { d.SetPaperListIndex(1); },
         {{kPaper, -2, 1}, {kLength, -2, 2794}, {kWidth, -2, 2159}}},
        {"a paper too large for the public fields is stored as 0 without their bits", kBase,
         Start([](CDevMode& r) {
             r.SetDefaultSource(256);
             r.SetSourceTableIndex(2);
             r.SetUnit(1);
             // 40000 tenths of a millimetre exceed 32767, the most a signed 2-byte length or width
             // can hold. Both fields are therefore stored as 0 and their DM_ bits removed, so that
             // a reader of the public fields relies on the paper id alone.
             const int size[2] = {40000, 40000};
             r.SetFreeSize(size);
             // The three bits are set beforehand so that the removal of two of them can be seen.
             r.SetFields(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
         }),
         [](CData& d) { d.SetPaperSize(256); },
         {{kPaper, -2, 256}, {kLength, -2, 0}, {kWidth, -2, 0}, {kFields, 4, DM_PAPERSIZE}}},
        {"the output paper follows the paper while the page is not scaled", kBase, nullptr,
         [](CData& d) { d.SetPaperSize(1); }, {{778, 2, 1}}},
        {"a scaled page keeps its output paper", kBase, Start([](CDevMode& r) { r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kFitToPage); }),
         [](CData& d) { d.SetPaperSize(1); }, {{778, 2, 9}}},
        {"the output-paper setter on a scaled page", kBase, Start([](CDevMode& r) { r.SetLayoutFlags(dmflags::layout::kOutputPaper); }),
         [](CData& d) { d.SetOutputPaperSize(11); }, {{778, 2, 11}}},
        {"without output scaling the output paper is the paper", kBase, nullptr,
         [](CData& d) { d.SetOutputPaperSize(11); }, {{778, 2, 9}}},
    });
}

// The output paper's flags: one that refuses duplex kind 1 ends duplex
// printing; flag 0x8000 sets option bit 0x800 (clearing bit 0x100 when
// 0x800 was clear) and bit 0x1000 for a paper of kind 3; any other output
// paper clears both bits.
TEST(Propagation, OutputPaperFlags) {
    const wchar_t* model = L"QZDEMO-print-options.CFG";
    // The flags are traced per row. A4 clears 0x1800 from 0x1900 and leaves 0x100. Letter turns
    // 0x1100 into 0x800, since 0x800 was clear and takes 0x100 away, but leaves 0x900 alone. A5,
    // of kind 3, turns 0x100 into 0x1800.
    auto starting = [](DWORD optionFlags) {
        return Start([=](CDevMode& r) {
            r.SetOptionFlags(optionFlags);
            // Duplex is on in all rows, which makes the paper that refuses it stand out: simplex
            // is expected for that one and vertical duplex for the others.
            r.SetDuplex(DMDUP_VERTICAL);
            r.SetDuplexFlags(128);
        });
    };
    RunCases({
        {"A4 has no flags", model, starting(0x1900), [](CData& d) { d.SetPaperSize(9); },
         {{kOptionFlags, 4, 0x100}, {kDuplexAt, -2, DMDUP_VERTICAL}}},
        {"Letter: bit 0x800, and 0x100 cleared", model, starting(0x1100), [](CData& d) { d.SetPaperSize(1); },
         {{kOptionFlags, 4, 0x800}, {kDuplexAt, -2, DMDUP_VERTICAL}}},
        {"Letter: bit 0x800 already set keeps 0x100", model, starting(0x900), [](CData& d) { d.SetPaperSize(1); },
         {{kOptionFlags, 4, 0x900}}},
        {"A5: a paper of kind 3 that refuses duplex kind 1", model, starting(0x100),
         [](CData& d) { d.SetPaperSize(11); }, {{kOptionFlags, 4, 0x1800}, {kDuplexAt, -2, DMDUP_SIMPLEX}}},
    });
}

// With the roll source's word (byte 478) or source 257 under bit 256 of
// word 468 the paper width is the nominal one; otherwise it is the width of
// the paper-size entry, which a layout that widens the paper (468 bits 8
// and 256: code 640) makes wider by the paper's left and right margins.
TEST(Propagation, NominalPaperWidth) {
    auto widening = [](WORD rollWord, short paper) {
        return Start([=](CDevMode& r) {
            // In the layout code bit 8 alone gives 0x380 and bit 256 takes 0x100 away again, which
            // leaves 0x280, the code 640 that widens the paper.
            r.SetOptionWord(8 | 256);
            r.SetSourceWord(rollWord);
            if (paper == 256) {
                r.SetUnit(2);
                // This is 8.5 x 11 inches, nominally 2159 x 2794 tenths of a millimetre. The
                // widened width agrees with a sum in dots: 3060 + 43 + 43 = 3146, and 3146 * 254 /
                // 360 is 2219.7, stored as 2220. Adding 60 to 2159 would give 2219.
                const int size[2] = {850, 1100};
                r.SetFreeSize(size);
            }
        });
    };
    RunCases({
        {"A4, nominal", kBase, widening(1, 9), [](CData& d) { d.SetPaperSize(9); },
         {{kWidth, -2, 2100}, {kLength, -2, 2970}}},
        {"A4, widened by 3 mm margins", kBase, widening(0, 9), [](CData& d) { d.SetPaperSize(9); },
         {{kWidth, -2, 2160}, {kLength, -2, 2970}}},
        {"the custom size in hundredths of an inch, nominal", kBase, widening(1, 256),
         [](CData& d) { d.SetPaperSize(256); }, {{kWidth, -2, 2159}, {kLength, -2, 2794}}},
        {"the custom size, widened", kBase, widening(0, 256), [](CData& d) { d.SetPaperSize(256); },
         {{kWidth, -2, 2220}, {kLength, -2, 2794}}},
    });
}

// A new colour correction re-selects the item of the current colour mode
// and media by its own strategy (a media-group change).
TEST(Propagation, ColorCorrection) {
    // The correction value decides how the item is looked up again, so the two rows start from
    // different needs: the first must leave a fine item, the second must reach an item of another
    // group.
    RunCases({
        {"by level: the first item of the colour mode and media, whatever its level", kBase,
         Start([](CDevMode& r) {
             r.SetItemChoice(0);
             r.SetItemId(2);
             // SetItemId does not bring the level or the print mode along, so the start writes all
             // three to describe the same fine item. The expected level 1 and 360 dpi then show
             // that the old level took no part in the search.
             PutLevel(r, 2);
             r.SetPrintModeId(2);
         }),
         [](CData& d) { d.SetColorCorrection(1); },
         {{320, 2, 1}, {328, -2, 1}, {kLevel, -2, 1}, {kPrintModeId, -2, 1}, {kQuality, -2, 360}}},
        {"by the third item group: the media's group item", kBase, nullptr, [](CData& d) { d.SetColorCorrection(2); },
         {{320, 2, 2}, {328, -2, 20}, {452, -2, 4}}},
    });
}

// What a source prescribes when it is chosen: collation, option bit 128 and
// the first print option, some only for a user's choice; a source with its
// own output paper ends any scaling to another one.
TEST(Propagation, SourceFeedRules) {
    // Both manual-feed rows share this start and differ in the second argument of SetPaperSource,
    // 1 for a user's choice and 0 for the defaults. Collation ends in both, while print option 1
    // and option bit 128 are set for the user alone.
    const auto collated = Start([](CDevMode& r) { r.SetCollate(DMCOLLATE_TRUE); });
    RunCases({
        {"a user picks the manual feed", kPrintRules, collated, [](CData& d) { d.SetPaperSource(4, 1); },
         {{kSource, -2, 4}, {kCollate, -2, 0}, {kPrintOptions, 4, 1}, {kOptionFlags, 4, 128}}},
        {"the defaults pick the manual feed", kPrintRules, collated, [](CData& d) { d.SetPaperSource(4, 0); },
         {{kSource, -2, 4}, {kCollate, -2, 0}, {kPrintOptions, 4, 0}, {kOptionFlags, 4, 0}}},
        {"a source with its own output paper ends fitting to another paper", kPrintRules,
         Start([](CDevMode& r) {
             // Fitting, output paper 11 and 70 % depend on each other, so they must be reset
             // together: a layout of 0 goes with 100 % and with an output paper equal to the
             // document's paper, 9.
             r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kFitToPage);
             r.SetOutputPaper(11);
             r.SetScalePercent(70);
         }),
         [](CData& d) { d.SetPaperSource(256, 1); },
         {{kSource, -2, 256}, {888, 4, 0}, {892, 2, 100}, {778, 2, 9}, {kPaper, -2, 9}}},
    });
}

// The argument is the layout bit to switch on, and a negative one switches the layout off. Bit 1,
// output scaling, comes with either kind: 2 gives 1 + 2 + 4 = 0x7 and 8 gives 1 + 8 = 0x9. The
// kinds exclude each other, so changing to the percentage drops 2 and 4.
TEST(Propagation, LayoutMode) {
    RunCases({
        {"fit to the output paper", kBase, nullptr, [](CData& d) { d.SetLayoutMode(2); },
         {{888, 4, 0x7}, {778, 2, 9}}},
        {"percentage scaling", kBase, Start([](CDevMode& r) { r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kFitToPage); }),
         [](CData& d) { d.SetLayoutMode(8); }, {{888, 4, 0x9}}},
        {"layout off: 100 % and the output paper is the paper", kBase,
         Start([](CDevMode& r) {
             r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kPercentage);
             r.SetScalePercent(250);
             r.SetOutputPaper(1);
         }),
         [](CData& d) { d.SetLayoutMode(-2); }, {{888, 4, 0}, {892, 2, 100}, {778, 2, 9}}},
    });
}

// Fitting or scaling on a source that prints without margins (259, flag
// 0x400000) ends a poster; pages per sheet, a source with margins and the
// layout switched off keep it.
TEST(Propagation, LayoutModeEndsAPosterOnABorderlessSource) {
    // The parameters vary one condition at a time: the source, the multi-page word, or the mode
    // passed later. In the rows where the poster ends, the requested layout is still stored, so
    // the layout has priority over the poster.
    auto on = [](short source, short index, short multiPage) {
        return Start([=](CDevMode& r) {
            r.SetDefaultSource(source);
            r.SetSourceTableIndex(index);
            r.SetMultiPageWord(multiPage);
        });
    };
    RunCases({
        {"fit to the output paper", kBase, on(259, 1, -1), [](CData& d) { d.SetLayoutMode(2); },
         {{kMultiPage, -2, 1}, {888, 4, 0x7}}},
        {"percentage scaling", kBase, on(259, 1, -1), [](CData& d) { d.SetLayoutMode(8); },
         {{kMultiPage, -2, 1}, {888, 4, 0x9}}},
        {"two pages per sheet are no poster", kBase, on(259, 1, 2), [](CData& d) { d.SetLayoutMode(2); },
         {{kMultiPage, -2, 2}}},
        {"a source with margins", kBase, on(7, 0, -1), [](CData& d) { d.SetLayoutMode(8); },
         {{kMultiPage, -2, -1}}},
        {"the layout switched off", kBase, on(259, 1, -1), [](CData& d) { d.SetLayoutMode(-2); },
         {{kMultiPage, -2, -1}}},
    });
}

// The source chain of a model with the borderless extension. Its sources:
// the sheet feeder 7 (index 0), its borderless twin 259 (1, flag 0x400000),
// the rear feeder 256 (2) and its borderless twin 257 (3: 0x4000, 0x40000
// and 0x80000), manual feed 4 (4) and the front trays 258 (5) and 264 (6),
// special feeds with 0x4000 alone. Word 468 takes bit 1 from 0x4000, bit
// 8 from 0x40000 and bit 128 from 0x80000; its bit 256 is on for a special
// feed without 0x80000 and off otherwise. A user who picks 257 marks it as
// the roll-paper source in word 478 and takes the paper's margin choice (0
// for A4) into word 476; leaving it for a borderless source clears the
// mark. A percentage layout ends on a borderless source, on 257, and on
// the front trays while the mark is set.
TEST(Propagation, BorderlessExtensionSources) {
    constexpr size_t kOptionWord = 468, kMarginChoice = 476, kRollMark = 478, kLayout = 888, kScale = 892;
    // Margin choice 2 and option flag 128 are planted to tell what a source change touches. A
    // user's choice of 257 replaces both with 0, the defaults leave the margin choice at 2, and
    // the borderless sheet feeder keeps 128 and adds 4, giving 0x84. In the option word 0x89 is 1
    // + 8 + 128, and 0x101 is 1 + 256.
    auto from = [](short source, short index, DWORD optionWord, WORD rollMark) {
        return Start([=](CDevMode& r) {
            r.SetDefaultSource(source);
            r.SetSourceTableIndex(index);
            r.SetOptionWord(optionWord);
            r.SetSourceWord(rollMark);
            r.SetMarginChoice(2);
            r.SetOptionFlags(128);
        });
    };
    // The rows using this start pass 0 as the second argument, so the source change does not set
    // the roll mark itself. The mark given here is what separates the two rows for front tray 258:
    // with it the layout ends, without it 0x9 and 150 % remain.
    auto percentage = [](WORD rollMark) {
        return Start([=](CDevMode& r) {
            r.SetLayoutFlags(dmflags::layout::kOutputPaper | dmflags::layout::kPercentage);
            r.SetScalePercent(150);
            r.SetSourceWord(rollMark);
        });
    };
    RunCases({
        {"a front tray: bits 1 and 256", kBorderlessExt, from(7, 0, 0, 0), [](CData& d) { d.SetPaperSource(258, 1); },
         {{kSource, -2, 258}, {kSourceIndex, -2, 5}, {kOptionWord, 4, 0x101}, {kRollMark, 2, 0}}},
        {"257 by the user: 0x80000 clears bit 256; the roll mark and the margin choice", kBorderlessExt,
         from(7, 0, 256, 0), [](CData& d) { d.SetPaperSource(257, 1); },
         {{kSourceIndex, -2, 3},
          {kOptionWord, 4, 0x89},
          {kRollMark, 2, 1},
          {kMarginChoice, 2, 0},
          {kOptionFlags, 4, 0}}},
        {"257 by the defaults: no roll mark", kBorderlessExt, from(7, 0, 256, 0),
         [](CData& d) { d.SetPaperSource(257, 0); },
         {{kOptionWord, 4, 0x89}, {kRollMark, 2, 0}, {kMarginChoice, 2, 2}}},
        {"from 257 to the borderless sheet feeder: the mark goes", kBorderlessExt, from(257, 3, 0x89, 1),
         [](CData& d) { d.SetPaperSource(259, 1); },
         {{kSourceIndex, -2, 1}, {kOptionWord, 4, 0}, {kRollMark, 2, 0}, {kOptionFlags, 4, 0x84}}},
        {"from 257 to a front tray: the mark stays", kBorderlessExt, from(257, 3, 0x89, 1),
         [](CData& d) { d.SetPaperSource(258, 1); }, {{kOptionWord, 4, 0x101}, {kRollMark, 2, 1}}},
        {"the borderless sheet feeder ends a percentage layout", kBorderlessExt, percentage(0),
         [](CData& d) { d.SetPaperSource(259, 0); }, {{kLayout, 4, 0}, {kScale, 2, 100}}},
        // Its page is filled borderless (layout code 896): A4 grown by 86
        // dots both ways at max(ceil(360 * 3062 / 2976), ceil(360 * 4295 /
        // 4209)) = 371 dpi, which the scale word then tells: 103 %.
        {"so does 257", kBorderlessExt, percentage(0), [](CData& d) { d.SetPaperSource(257, 0); },
         {{kLayout, 4, 0}, {kScale, 2, 103}}},
        {"a front tray with the roll mark", kBorderlessExt, percentage(1), [](CData& d) { d.SetPaperSource(258, 0); },
         {{kLayout, 4, 0}, {kScale, 2, 100}}},
        {"a front tray without it keeps the layout", kBorderlessExt, percentage(0),
         [](CData& d) { d.SetPaperSource(258, 0); }, {{kLayout, 4, 9}, {kScale, 2, 150}}},
        {"the rear feeder keeps it", kBorderlessExt, percentage(0), [](CData& d) { d.SetPaperSource(256, 0); },
         {{kLayout, 4, 9}, {kScale, 2, 150}}},
        {"without the extension the borderless sheet feeder keeps it", kBase, percentage(0),
         [](CData& d) { d.SetPaperSource(259, 0); }, {{kLayout, 4, 9}, {kScale, 2, 150}}},
    });
}
