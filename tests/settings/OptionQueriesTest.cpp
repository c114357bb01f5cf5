/*
 * Checks how CData methods read and change the duplex, binding, option, colour, media and paper
 * fields of a settings record, mostly on records built from demo model files. A typical test
 * writes raw fields with Put, calls a method through the Settings object, then compares the return
 * value or the field read back with At. Expected values sit in tables, one row per case. Some
 * tests build a fresh record for each row, while others reuse one, so their rows must rewrite each
 * field the result depends on. A few queries also read values stored for the printer, which
 * outlive a single record and have to be set or deleted before the query.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "RecordOffsets.h"
#include "tests/common/SettingsSupport.h"

namespace {

// The edge is a 16-bit word and the binding margin is the next word, at 902. Access here must stay
// two bytes wide: a DWORD written at 900 would overwrite the margin as well.
constexpr size_t kBindingEdgeAt = 900;

// ------------------------------------------------------------ duplex state

struct DuplexStateCase {
    // Inputs: the duplex word and the flag word beside it. The rows show that duplex counts as on
    // for 2 and 3, while 0, 1 and 4 count as off.
    short duplex;
    DWORD flags;
    // Expected answers, in the order the loop asks for them. With duplex off they are all 0
    // whatever the flags hold, as the row with duplex 1 and flags 0x25 shows.
    int on, booklet, plain, layout, state, subState;
};

TEST(DuplexQueries, ReadTheDuplexWordAndFlags) {
    // Bit 0x01 is the booklet, 0x04 and 0x20 are layouts, and 0x40 picks the second sub-state of
    // layout 0x20. When both layout bits are set, 0x20 wins: flags 0x24 give state 3, sub-state 1,
    // while 0x04 alone gives state 2, and 0x60 gives state 3, sub-state 2.
    const DuplexStateCase cases[] = {
        {1, 0x00, 0, 0, 0, 0, 0, 0},  {1, 0x25, 0, 0, 0, 0, 0, 0},  {2, 0x00, 1, 0, 1, 0, 1, 0},
        {3, 0x01, 1, 1, 0, 0, 1, 0},  {2, 0x04, 1, 0, 1, 1, 2, 0},  {2, 0x24, 1, 0, 1, 1, 3, 1},
        {3, 0x60, 1, 0, 1, 1, 3, 2},  {0, 0x60, 0, 0, 0, 0, 0, 0},  {4, 0x04, 0, 0, 0, 0, 0, 0},
    };
    Settings s = SettingsFor(kBase);
    for (const auto& c : cases) {
        s.Put<short>(kDuplexAt, c.duplex);
        s.Put<DWORD>(kDuplexFlagsAt, c.flags);
        SCOPED_TRACE(testing::Message() << "duplex " << c.duplex << " flags " << c.flags);
        EXPECT_EQ(s->IsDuplexOn(), c.on);
        EXPECT_EQ(s->IsBookletDuplex(), c.booklet);
        EXPECT_EQ(s->IsDuplexWithoutBooklet(), c.plain);
        EXPECT_EQ(s->IsDuplexWithLayoutFlag(), c.layout);
        EXPECT_EQ(s->GetDuplexState(), c.state);
        EXPECT_EQ(s->GetDuplexSubState(), c.subState);
    }
}

// Setting a state first drops the booklet, both layout bits and the sub-state bit, then adds 0x04
// for state 2 or 0x20 for state 3. State 1 adds nothing, so 0x75 becomes 0x10: the unit bit 0x10
// belongs to the margin and has to survive.
TEST(DuplexQueries, DuplexStateSetsTheLayoutFlags) {
    const struct {
        int state;
        DWORD before, after;
    } cases[] = {{1, 0x65 | 0x10, 0x10}, {2, 0x61, 0x04}, {3, 0x05, 0x20}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<DWORD>(kDuplexFlagsAt, c.before);
        s->SetDuplexState(c.state);
        // Bit 0x80 is left out of the comparison, because the table states just the layout bits
        // and the unit bit.
        EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt) & ~DWORD{0x80}, c.after) << c.state;
    }
    Settings s = SettingsFor(kBase);
    s.Put<DWORD>(kDuplexFlagsAt, 0x65);
    // The whole record is copied, so a stray write at any offset would show, not just one in the
    // flag word.
    const std::vector<BYTE> before = s.record;
    s->SetDuplexState(5);
    EXPECT_EQ(s.record, before) << "an unknown state changes nothing";
}

// A sub-state has meaning only under layout 0x20. Without that bit the setter returns 0 and leaves
// the word as it was. With it, sub-state 2 adds 0x40 (0x20 becomes 0x60), sub-state 1 takes it
// away again, and both return 1.
TEST(DuplexQueries, SubStateOnlyWithLayout32) {
    Settings s = SettingsFor(kBase);
    s.Put<DWORD>(kDuplexFlagsAt, 0x40);
    EXPECT_EQ(s->SetDuplexSubState(1), 0);
    EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt), 0x40u);
    s.Put<DWORD>(kDuplexFlagsAt, 0x20);
    EXPECT_EQ(s->SetDuplexSubState(2), 1);
    EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt), 0x60u);
    EXPECT_EQ(s->SetDuplexSubState(1), 1);
    EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt), 0x20u);
}

// Duplex kinds 1, 2 and 3 of each model file, from the information flags
// its source switches on.
TEST(DuplexQueries, KindsByModel) {
    const struct {
        const wchar_t* file;
        // The index into kinds is the kind number itself, so element 0 stands for kind 0, which
        // none of the three models supports.
        int kinds[4];
    } cases[] = {{kBase, {0, 0, 0, 0}}, {kPlus, {0, 1, 0, 0}}, {kDuplex, {0, 1, 1, 1}}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(s->IsDuplexKindSupported(kind), c.kinds[kind]) << kind;
    }
}

// The query answers 1 for a stored four-byte value of exactly 1. It is not a test for non-zero,
// since 2 gives 0, and the first expectation covers the state before this test stores anything.
TEST(DuplexQueries, DuplexInfoIsTheStoredWordOne) {
    Settings s = SettingsFor(kBase);
    const std::wstring& printer = PrinterOf(kBase);
    PrinterValues values(printer, {L"DUPLEXINFO"});
    EXPECT_EQ(s->IsDuplexInfoOn(), 0);
    const DWORD one = 1, two = 2;
    SetPrinterValue(printer, L"DUPLEXINFO", REG_DWORD, &one, 4);
    EXPECT_EQ(s->IsDuplexInfoOn(), 1);
    SetPrinterValue(printer, L"DUPLEXINFO", REG_DWORD, &two, 4);
    EXPECT_EQ(s->IsDuplexInfoOn(), 0);
    // Two bytes holding 1 would pass if the reader looked at the number alone, so this case pins
    // down that the size of the stored value counts too.
    const WORD shortOne = 1;
    SetPrinterValue(printer, L"DUPLEXINFO", REG_BINARY, &shortOne, 2);
    EXPECT_EQ(s->IsDuplexInfoOn(), 0) << "a value of another size is not the word";
}

// Source 15 of the options model has flag 0x800000; the other sources not.
TEST(DuplexQueries, SourceFlag800000) {
    // The record starts on a source without the flag, hence the first two answers of 1. Field 324
    // holds the index in the model's source list, not the source number: index 4 is source 15.
    Settings s = SettingsFor(kOptions);
    EXPECT_EQ(s->HasSourceWithoutFlag800000(), 1);
    EXPECT_EQ(s->IsSourceFlag800000Off(), 1);
    s.Put<short>(324, 4);
    EXPECT_EQ(s->IsSourceFlag800000Off(), 0);
    // The source still has the flag here. Duplex with layout 0x20 changes the answer to 1 only
    // once the page is landscape, so the portrait check has to come before the orientation is
    // written.
    s.Put<short>(kDuplexAt, 2);
    s.Put<DWORD>(kDuplexFlagsAt, 0x20);
    EXPECT_EQ(s->IsSourceFlag800000Off(), 0) << "portrait";
    s.Put<short>(76, DMORIENT_LANDSCAPE);
    EXPECT_EQ(s->IsSourceFlag800000Off(), 1);
}

// ------------------------------------------------------------ binding edge

TEST(BindingEdge, QueriesNeedDuplex) {
    Settings s = SettingsFor(kBase);
    // Edge 3 is not a known side: the raw getter still returns it, while the left, right and top
    // queries all answer 0.
    for (WORD edge : {0, 1, 2, 3}) {
        s.Put<WORD>(kBindingEdgeAt, edge);
        for (short duplex : {1, 2}) {
            s.Put<short>(kDuplexAt, duplex);
            // The raw edge is returned with duplex on or off, but the three side queries also need
            // duplex. With simplex they answer 0 even though the edge word still names a side.
            const int on = duplex == 2;
            EXPECT_EQ(s->GetBindingEdge(), edge);
            EXPECT_EQ(s->IsBindingEdgeLeft(), on && edge == 0);
            EXPECT_EQ(s->IsBindingEdgeRight(), on && edge == 1);
            EXPECT_EQ(s->IsBindingEdgeTop(), on && edge == 2);
        }
    }
}

// Choosing a side also switches duplex on. Left and right store duplex 3 and top stores 2, so the
// edge and duplex words stay consistent. Each setter leaves bit 0x80 of the flags set.
TEST(BindingEdge, SettersWriteEdgeAndDuplex) {
    const struct {
        void (CData::*set)();
        WORD edge;
        short duplex;
    } cases[] = {{&CData::SetBindingEdgeLeft, 0, 3}, {&CData::SetBindingEdgeRight, 1, 3}, {&CData::SetBindingEdgeTop, 2, 2}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        ((*s).*c.set)();
        EXPECT_EQ(s.At<WORD>(kBindingEdgeAt), c.edge);
        EXPECT_EQ(s.At<short>(kDuplexAt), c.duplex);
        EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt) & 0x80, 0x80u);
    }
}

TEST(BindingEdge, ApplyKeepsTheEdgeAndEndsTheBooklet) {
    const struct {
        short duplex;
        WORD edge;
        WORD edgeAfter;
        short duplexAfter;
    } cases[] = {{2, 1, 1, 3}, {3, 2, 2, 2}, {2, 0, 0, 3}, {2, 7, 0, 3}, {1, 2, 0, 3}};
    // With duplex on, a known edge is kept and the duplex word is brought into line with it: edge
    // 1 turns duplex 2 into 3, and edge 2 turns 3 into 2. An unknown edge such as 7 falls back to
    // left. With duplex off, the stored edge is ignored: edge 2 becomes 0 and duplex becomes 3.
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<short>(kDuplexAt, c.duplex);
        s.Put<WORD>(kBindingEdgeAt, c.edge);
        // The booklet bit is set in each row, so the last check can tell the rows that clear it
        // from the simplex row, where it stays.
        s.Put<DWORD>(kDuplexFlagsAt, 0x01);
        s->ApplyBindingEdge();
        EXPECT_EQ(s.At<WORD>(kBindingEdgeAt), c.edgeAfter) << c.edge;
        EXPECT_EQ(s.At<short>(kDuplexAt), c.duplexAfter) << c.edge;
        EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt) & 1, c.duplex != 1 ? 0u : 1u) << "booklet ends only when duplex was on";
    }
}

// The booklet binds at the side the page's shape and the orientation put
// it, with the smallest binding margin of the unit.
TEST(BindingEdge, BookletMovesTheEdge) {
    // The first four columns and unitFlag are the state before the booklet is switched on, and the
    // others are the state after it. Bit 16 in unitFlag selects tenths of a millimetre, and
    // without it margins are in hundredths of an inch. This is why the smallest margin reads 30 in
    // one row and 12 in another.
    const struct {
        short orientation;
        int width, height;
        WORD edge;
        DWORD unitFlag;
        WORD edgeAfter;
        short duplexAfter;
        WORD margin;
    } cases[] = {
        {DMORIENT_PORTRAIT, 2976, 4209, 2, 16, 0, 3, 30},   // matches: top becomes left
        {DMORIENT_LANDSCAPE, 2976, 4209, 0, 0, 2, 2, 12},   // does not match: left becomes top
        {DMORIENT_LANDSCAPE, 2976, 4209, 1, 16, 2, 2, 30},  // right becomes top
        {DMORIENT_PORTRAIT, 2976, 4209, 0, 0, 2, 2, 77},    // matches and left already: vertical duplex binds at the top
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<short>(76, c.orientation);
        s.Put<int>(808, c.width);
        s.Put<int>(812, c.height);
        s.Put<short>(kDuplexAt, 2);
        s.Put<WORD>(kBindingEdgeAt, c.edge);
        // 77 is neither of the two smallest margins, so it shows whether the margin was reset. It
        // survives in the last row, where the edge follows the duplex word instead of being moved
        // by the page shape.
        s.Put<WORD>(902, 77);
        s.Put<DWORD>(kDuplexFlagsAt, c.unitFlag);
        // Bit 0x100 is set beforehand because switching the booklet on has to clear it. Without
        // this write the later check would prove nothing.
        s.Put<DWORD>(456, 0x100);
        s->EnableBooklet();
        SCOPED_TRACE(testing::Message() << "edge " << c.edge << " orientation " << c.orientation);
        EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt) & 1, 1u);
        EXPECT_EQ(s.At<DWORD>(456) & 0x100, 0u);
        EXPECT_EQ(s.At<WORD>(kBindingEdgeAt), c.edgeAfter);
        EXPECT_EQ(s.At<short>(kDuplexAt), c.duplexAfter);
        EXPECT_EQ(s.At<WORD>(902), c.margin);
    }
}

TEST(BindingEdge, NormalizeDuplex) {
    for (const wchar_t* file : {kBase, kOptions}) {
        Settings s = SettingsFor(file);
        s.Put<short>(kDuplexAt, 2);
        // 0x25 is the booklet bit plus both layout bits. The later mask 0x65 also covers the
        // sub-state bit 0x40, which must not appear on the way.
        s.Put<DWORD>(kDuplexFlagsAt, 0x25);
        s.Put<short>(100, DMCOLLATE_TRUE);
        s.Put<DWORD>(456, 0x180);
        s->NormalizeDuplex();
        // Simplex ends every duplex layout and collation, and duplex printing
        // had already cleared bits 256 and 128 of the option flags.
        EXPECT_EQ(s.At<short>(kDuplexAt), DMDUP_SIMPLEX) << std::wstring(file).c_str();
        EXPECT_EQ(s.At<DWORD>(kDuplexFlagsAt) & 0x65, 0u);
        EXPECT_EQ(s.At<short>(100), DMCOLLATE_FALSE);
        EXPECT_EQ(s.At<DWORD>(456) & 0x180, 0u);
    }
}

// ------------------------------------------------------------ binding margin

TEST(BindingMargin, RangeFromTheMarginAtTheEdge) {
    // The margin is in dots of 1/360 inch. A metric of 1 asks for tenths of a millimetre, 0 for
    // hundredths of an inch.
    const struct {
        int margin, metric, minimum, maximum;
    } cases[] = {
        {354, 0, 98, 118},  {354, 1, 250, 300}, {36, 0, 12, 118},   {36, 1, 30, 300},
        {43, 1, 30, 300},   {43, 0, 12, 118},   {425, 1, 300, 300}, {500, 1, 353, 353},
        {500, 0, 139, 139}, {0, 1, 30, 300},    {-50, 0, 12, 118},
        // Through tenths of a millimetre: 52 dots are 37 tenths, 15
        // hundredths of an inch (straight from the dots: 14); 81 are 57,
        // 22 (straight and rounded: 23).
        {52, 0, 15, 118},   {81, 0, 22, 118},
    };
    // The page margin raises the lower limit, which is never below 30 or 12, and the upper limit
    // is 300 or 118 unless the lower one passes it. For 354 dots, (354 * 254 + 180) / 360 gives
    // 250 tenths, and 250 / 2.54 rounds to 98. For 500 dots the lower limit is 353, so the upper
    // one rises to 353 too. Zero and negative margins give the smallest lower limit.
    for (const auto& c : cases) {
        // Both elements start at -1, which is not an expected limit, so an element the function
        // left unwritten would fail the check.
        int range[2] = {-1, -1};
        BindingMarginRange(c.margin, c.metric, range);
        EXPECT_EQ(range[0], c.minimum) << c.margin << (c.metric ? " mm" : " in");
        EXPECT_EQ(range[1], c.maximum) << c.margin << (c.metric ? " mm" : " in");
    }
}

// In a booklet the page margins play no part: the range is 12 to 118, or 30 to 300 with the unit
// bit set.
TEST(BindingMargin, BookletTakesTheWholeRange) {
    for (DWORD unit : {0u, 16u}) {
        Settings s = SettingsFor(kBase);
        s.Put<short>(kDuplexAt, 2);
        s.Put<DWORD>(kDuplexFlagsAt, 1 | unit);
        int range[2] = {};
        s->GetMarginRange(range);
        EXPECT_EQ(range[0], unit ? 30 : 12);
        EXPECT_EQ(range[1], unit ? 300 : 118);
        // SetMargin stores the nearest value inside the range rather than rejecting one outside
        // it. Asked for 200, it stores 118 in inches but 200 in millimetres; 5 becomes the lower
        // limit and 400 the upper one in both units.
        for (const int asked : {5, 200, 400}) {
            s->SetMargin(asked);
            EXPECT_EQ(s.At<WORD>(902), std::clamp(asked, range[0], range[1])) << asked;
        }
    }
}

// Outside a booklet the margin at the binding edge decides. The
// margin-rules model's A4 has 100, 150, 200 and 250 dots left, top, right
// and bottom: 7.1, 10.6, 14.1 and 17.6 mm, that is 71, 106, 141 and 176
// tenths ((m * 254 + 180) / 360) or 28, 42, 56 and 69 hundredths of an
// inch. A landscape page of one page per sheet, or a portrait one of two,
// turns the edge onto the next side.
TEST(BindingMargin, RangeFromTheMarginAtEachEdge) {
    const wchar_t* marginRulesModel = L"QZDEMO-margin-rules.CFG";
    constexpr short kPortrait = DMORIENT_PORTRAIT, kLandscape = DMORIENT_LANDSCAPE;
    // The two turns cancel out: edge 1 on a landscape page with two pages per sheet is back at the
    // right side, as on a portrait page with one. Edge 5 is not a known side and is treated like
    // left.
    const struct {
        const char* side;
        WORD edge;
        short orientation, multiPage;
        int tenths, hundredths;
    } cases[] = {
        {"left: edge 0, portrait", 0, kPortrait, 1, 71, 28},
        {"top: edge 0, landscape", 0, kLandscape, 1, 106, 42},
        {"right: edge 1, portrait", 1, kPortrait, 1, 141, 56},
        {"bottom: edge 1, landscape", 1, kLandscape, 1, 176, 69},
        {"top: edge 2, portrait", 2, kPortrait, 1, 106, 42},
        {"right: edge 2, landscape", 2, kLandscape, 1, 141, 56},
        {"left: another edge, portrait", 5, kPortrait, 1, 71, 28},
        {"top: another edge, landscape", 5, kLandscape, 1, 106, 42},
        {"bottom: edge 1, portrait, two pages per sheet", 1, kPortrait, 2, 176, 69},
        {"top: edge 0, portrait, two pages per sheet", 0, kPortrait, 2, 106, 42},
        {"right: edge 1, landscape, two pages per sheet", 1, kLandscape, 2, 141, 56},
        {"right: edge 2, portrait, two pages per sheet", 2, kPortrait, 2, 141, 56},
    };
    for (const auto& c : cases) {
        for (const DWORD unit : {0u, 16u}) {
            SCOPED_TRACE(testing::Message() << c.side << (unit ? " in mm" : " in inches"));
            Settings s = SettingsFor(marginRulesModel);
            s.Put<short>(kDuplexAt, DMDUP_VERTICAL);
            // The booklet bit is left clear on purpose. With it set, the range would ignore the
            // margins this table is about.
            s.Put<DWORD>(kDuplexFlagsAt, unit);
            s.Put<short>(76, c.orientation);
            s.Put<short>(872, c.multiPage);
            s.Put<WORD>(kBindingEdgeAt, c.edge);
            int range[2] = {};
            s->GetMarginRange(range);
            EXPECT_EQ(range[0], unit ? c.tenths : c.hundredths);
            // The largest lower limit in the table is 176 tenths, well under 300, so the upper
            // limit keeps its fixed value in each row.
            EXPECT_EQ(range[1], unit ? 300 : 118);
        }
    }
}

// ------------------------------------------------------------ option bits

struct BitCase {
    // The name is the decimal offset of the word and the decimal value of the bit, and it labels a
    // failing row.
    const char* name;
    // Either pointer may be null when the row has no setter or no query to check. The loop then
    // writes the bit itself, or skips the query.
    void (CData::*set)(int);
    int (CData::*test)();
    size_t offset;
    DWORD bit;
};

TEST(OptionBits, SettersAndQueries) {
    const BitCase cases[] = {
        {"456/64", &CData::SetOptionFlag64, &CData::IsOptionFlag64On, 456, 64},
        {"456/256", nullptr, &CData::IsPageReversed, 456, 256},
        {"456/128", nullptr, &CData::IsOptionFlag128On, 456, 128},
        {"456/16", nullptr, &CData::IsOptionFlag16On, 456, 16},
        {"456/32", nullptr, &CData::IsOptionFlag32On, 456, 32},
        {"460/256", nullptr, &CData::IsJobOptionUnknown256On, 460, 256},
        {"908/1", nullptr, &CData::IsExtraOptionOn, 908, 1},
        {"468/2", &CData::SetOptionWordBit2, nullptr, 468, 2},
        {"468/4", &CData::SetOptionWordBit4, nullptr, 468, 4},
        {"468/32", &CData::SetOptionWordBit32, nullptr, 468, 32},
        {"468/64", &CData::SetOptionWordBit64, nullptr, 468, 64},
        {"472/1", &CData::SetOptionWordB1, nullptr, 472, 1},
        {"472/2", &CData::SetOptionWordB2, nullptr, 472, 2},
        {"472/8", &CData::SetOptionWordB8, nullptr, 472, 8},
        {"896/4", &CData::SetDuplexLayoutState2, nullptr, 896, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = SettingsFor(kBase);
        // A high bit outside the tested ones stands for the neighbours in the same word. It must
        // survive setting and clearing, so a setter that stores a whole word instead of changing
        // one bit would fail.
        const DWORD others = 0x10000000;
        s.Put<DWORD>(c.offset, others);
        if (c.test) {
            EXPECT_EQ(((*s).*c.test)(), 0);
        }
        // The setter gets 5 rather than 1 to show that any non-zero argument means on. The word
        // must gain just the one bit from the table, not the bits of 5.
        if (c.set) {
            ((*s).*c.set)(5);
        } else {
            s.Put<DWORD>(c.offset, others | c.bit);
        }
        EXPECT_EQ(s.At<DWORD>(c.offset), others | c.bit);
        if (c.test) {
            EXPECT_EQ(((*s).*c.test)(), 1);
        }
        if (c.set) {
            ((*s).*c.set)(0);
            EXPECT_EQ(s.At<DWORD>(c.offset), others);
        }
    }
}

// The exact comparison with 256 relies on option word 456 of the base model starting without other
// bits. The refreshing setter returns 1 and has to leave the rest of that word alone.
TEST(OptionBits, Flag256AndRefresh) {
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->SetPageReversedAndRefresh(1), 1);
    EXPECT_EQ(s.At<DWORD>(456), 256u);
    s->SetPageReversed(0);
    EXPECT_EQ(s.At<DWORD>(456), 0u);
}

TEST(OptionBits, PageRotated180) {
    const struct {
        DWORD word;
        int result;
    } cases[] = {{0, 0}, {256, 1}, {2048, 1}, {2048 | 256, 0}, {~DWORD{2048 | 256}, 0}};
    Settings s = SettingsFor(kBase);
    for (const auto& c : cases) {
        s.Put<DWORD>(456, c.word);
        EXPECT_EQ(s->IsPageRotated180(), c.result) << c.word;
    }
}

// Bit 256 of word 468 holds the inverse of the option; a change also ends
// bits 32 and 64.
TEST(OptionBits, Flag256Exclusive) {
    const struct {
        DWORD before;
        int on;
        DWORD after;
    } cases[] = {{0x60, 0, 0x100}, {0x160, 0, 0x160}, {0x160, 1, 0x000}, {0x060, 1, 0x060}, {0x161, 7, 0x001}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<DWORD>(468, c.before);
        s->SetOptionFlag256Exclusive(c.on);
        EXPECT_EQ(s.At<DWORD>(468), c.after) << c.before << " on " << c.on;
    }
    Settings s = SettingsFor(kBase);
    s->SetOptionFlag256Exclusive(0);
    // Bit 32 is put back by hand after the change. If the setter cleared it without first checking
    // that the option really changes, this second call would lose it.
    s.Put<DWORD>(468, s.At<DWORD>(468) | 0x20);
    s->SetOptionFlag256Exclusive(0);
    EXPECT_EQ(s.At<DWORD>(468), 0x120u) << "the second call changes nothing";
}

TEST(OptionBits, MultiPageWord) {
    // Negative words mean on. For -1 to -3 the count is one more than the size of the number and
    // the code is the count squared: -3 gives 4 and 16. The word -4 still counts as on but has
    // neither code nor count, and zero or positive words give 0 throughout.
    const struct {
        short word;
        int on, code, count;
    } cases[] = {{-4, 1, 0, 0}, {-3, 1, 16, 4}, {-2, 1, 9, 3}, {-1, 1, 4, 2}, {0, 0, 0, 0},
                 {1, 0, 0, 0},  {2, 0, 0, 0},   {3, 0, 0, 0}};
    Settings s = SettingsFor(kBase);
    for (const auto& c : cases) {
        s.Put<short>(872, c.word);
        EXPECT_EQ(s->IsMultiPageOn(), c.on) << c.word;
        EXPECT_EQ(s->GetMultiPageCode(), c.code) << c.word;
        EXPECT_EQ(s->GetMultiPageCount(), c.count) << c.word;
    }
}

TEST(OptionBits, SpecialAndCollate) {
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->IsSpecialOn(), 0);
    // Any doubt about the sign is settled by -1: a negative value in this field counts as on. The
    // collate query differs, as it accepts exactly 1 and answers 0 for 2.
    s.Put<int>(364, -1);
    EXPECT_EQ(s->IsSpecialOn(), 1);
    s.Put<short>(100, 1);
    EXPECT_EQ(s->IsCollateOn(), 1);
    s.Put<short>(100, 2);
    EXPECT_EQ(s->IsCollateOn(), 0);
}

TEST(OptionBits, SettingsMode) {
    // The position in the array is the mode number the setter must store, so the order of the
    // entries matters.
    void (CData::*const setters[])() = {&CData::SetCmModeZero, &CData::SetCmModeOne, &CData::SetCmModeTwo,
                                        &CData::SetCmModeThree, &CData::SetCmModeFour, &CData::SetCmModeFive};
    Settings s = SettingsFor(kBase);
    for (short mode = 0; mode < 6; ++mode) {
        ((*s).*setters[mode])();
        EXPECT_EQ(s.At<short>(452), mode);
        EXPECT_EQ(s->IsCmModeZero(), mode == 0);
        // Modes 1 and 4 share one query, and mode 3 answers 0 to each of the four queries here.
        EXPECT_EQ(s->IsCmModeOneOrFour(), mode == 1 || mode == 4);
        EXPECT_EQ(s->IsCmModeTwo(), mode == 2);
        EXPECT_EQ(s->IsCmModeFive(), mode == 5);
    }
}

// ------------------------------------------------------------ capabilities

TEST(Capabilities, ByModel) {
    // The last four digits of each row are mostly model flags that the base model lacks and the
    // options model has. Borderless support is the exception, being there in both.
    const struct {
        const wchar_t* file;
        int c8or16, c32or64, c4000, info28flag32, borderless;
    } cases[] = {{kBase, 0, 0, 0, 0, 1}, {kOptions, 1, 1, 1, 1, 1}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        EXPECT_EQ(s->HasPlaten(), c.c8or16);
        EXPECT_EQ(s->HasToolKind5(), c.c32or64);
        EXPECT_EQ(s->HasSingleAdjustValue(), c.c4000);
        EXPECT_EQ(s->IsCutterDefault(), c.info28flag32);
        EXPECT_EQ(s->IsBorderlessSupported(), c.borderless);
    }
}

// Source 1 (259) of the demo is borderless with the borderless layout;
// source 5 (16) of the options model has the layout without borderless
// printing; source 4 (15) prints without borders where the layout allows.
TEST(Capabilities, BorderlessBySource) {
    // For source 1 of the base model, layout 0 and 1 leave borderless printing available, while
    // layout 2 or 8, or a source word of 1, takes it away. The three answers are separate: in the
    // options model, source 5 is blocked and source 4 is allowed for the media, yet neither is
    // available.
    const struct {
        const wchar_t* file;
        short sourceIndex;
        DWORD layout;
        WORD sourceWord;
        int available, blocked, allowedForMedia;
    } cases[] = {
        {kBase, 0, 0, 0, 0, 0, 0},    {kBase, 1, 0, 0, 1, 0, 0},     {kBase, 1, 2, 0, 0, 0, 0},
        {kBase, 1, 8, 0, 0, 0, 0},    {kBase, 1, 1, 0, 1, 0, 0},     {kBase, 1, 0, 1, 0, 0, 0},
        {kOptions, 5, 0, 0, 0, 1, 0}, {kOptions, 4, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<short>(324, c.sourceIndex);
        s.Put<DWORD>(888, c.layout);
        s.Put<WORD>(478, c.sourceWord);
        SCOPED_TRACE(testing::Message() << "source " << c.sourceIndex << " layout " << c.layout);
        EXPECT_EQ(s->IsBorderlessAvailable(), c.available);
        EXPECT_EQ(s->IsBorderlessBlocked(), c.blocked);
        EXPECT_EQ(s->IsBorderlessAllowedForMedia(), c.allowedForMedia);
    }
}

// Paper kind 2 (the 4 x 6 in photo, list index 2) excludes multi-page and
// poster printing as the current or as the output paper.
TEST(Capabilities, PaperKindsWithoutLayouts) {
    // One match is enough. The second row matches through the list index, the third through output
    // paper 130 while the index stays 0.
    const struct {
        short paperIndex;
        WORD outputPaper;
        int allowed;
    } cases[] = {{0, 9, 0}, {2, 9, 1}, {0, 130, 1}, {5, 256, 0}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<short>(322, c.paperIndex);
        s.Put<WORD>(778, c.outputPaper);
        // Bit 1 is set next to 64 to show that the constraints remove option 64 alone: 65 becomes
        // 1 when the paper matches and stays 65 otherwise.
        s.Put<DWORD>(456, 64 | 1);
        EXPECT_EQ(s->IsBorderlessAllowedForMedia(), c.allowed) << c.paperIndex << "/" << c.outputPaper;
        s->ApplyBorderlessConstraints();
        EXPECT_EQ(s.At<DWORD>(456), c.allowed ? 1u : 65u) << "option 64 ends where the layouts do";
    }
    // Where the borderless layout is at hand, a poster keeps its options:
    // source 5 of the options model has the layout, source 4 not.
    Settings s = SettingsFor(kOptions);
    // Option 64 survives only when both conditions hold, so each of the last two rows breaks one:
    // source 5 with multi-page word 1, which is no poster, and source 4 with a poster.
    const struct {
        short sourceIndex, multiPage;
        DWORD after;
    } posters[] = {{5, -2, 64}, {5, 1, 0}, {4, -2, 0}};
    for (const auto& c : posters) {
        s.Put<short>(324, c.sourceIndex);
        s.Put<short>(872, c.multiPage);
        // The record is shared by the rows and the call may clear the option, so it is set again
        // before each one.
        s.Put<DWORD>(456, 64);
        s->ApplyBorderlessConstraints();
        EXPECT_EQ(s.At<DWORD>(456), c.after) << c.sourceIndex << "/" << c.multiPage;
    }
}

// ------------------------------------------------------------ colour

TEST(ColorQueries, AdjustValuesByNumber) {
    // The numbers do not follow the order of the fields: 6 to 8 lie at 390 to 394, while 9 and 10
    // go back to 386 and 388. Reading each value at its raw offset catches a wrong mapping that a
    // setter and getter sharing the same mistake would hide.
    const size_t offsets[] = {372, 374, 376, 378, 380, 382, 390, 392, 394, 386, 388, 396};
    Settings s = SettingsFor(kBase);
    for (int n = 0; n < 12; ++n) {
        s->SetColorAdjustValue(n, -10 - n);
        EXPECT_EQ(s.At<short>(offsets[n]), -10 - n);
        EXPECT_EQ(s->GetColorAdjustValue(n), -10 - n);
    }
    // Numbers run from 0 to 11. Outside that range the setter must not touch a single byte of the
    // record, and the getter answers 0.
    const std::vector<BYTE> before = s.record;
    s->SetColorAdjustValue(12, 5);
    s->SetColorAdjustValue(-1, 5);
    EXPECT_EQ(s.record, before);
    EXPECT_EQ(s->GetColorAdjustValue(12), 0);
}

TEST(ColorQueries, ModeFlags) {
    // Colour mode 0 gives 3 whatever the method is, and the other modes give 6. Bit 0x100 is added
    // for colour mode 1 with ICM method 1, when method and correction are 0 and 0 or 2 and 9.
    // Changing the ICM method to 2, the correction to 3 or the method to 1 loses it.
    const struct {
        short colorMode;
        WORD method, correction;
        DWORD icmMethod;
        int flags;
    } cases[] = {
        {0, 0, 0, 1, 3},      {1, 0, 0, 1, 0x106}, {1, 0, 3, 1, 6},  {1, 2, 9, 1, 0x106},
        {1, 0, 0, 2, 6},      {2, 0, 0, 1, 6},     {1, 1, 0, 1, 6},  {0, 2, 0, 1, 3},
    };
    Settings s = SettingsFor(kBase);
    for (const auto& c : cases) {
        s.Put<short>(340, c.colorMode);
        s.Put<WORD>(344, c.method);
        s.Put<WORD>(346, c.correction);
        s.Put<DWORD>(188, c.icmMethod);
        EXPECT_EQ(s->GetColorModeFlags(), c.flags) << c.colorMode << "/" << c.method << "/" << c.correction;
    }
}

TEST(ColorQueries, Intents) {
    // Field 752 decides how far the main intent reaches. With 2 it is copied to the two other
    // intents, and with 0 they keep their 0. The second intent field at 192 follows in both cases.
    for (int mode : {0, 2}) {
        Settings s = SettingsFor(kBase);
        s.Put<int>(752, mode);
        s->SetColorIntent(3);
        EXPECT_EQ(s.At<int>(736), 3);
        EXPECT_EQ(s.At<DWORD>(192), 3u);
        EXPECT_EQ(s.At<int>(740), mode == 2 ? 3 : 0);
        EXPECT_EQ(s.At<int>(744), mode == 2 ? 3 : 0);
    }
    Settings s = SettingsFor(kBase);
    // The other two setters write their own field and must leave the main intent at 736 untouched.
    s->SetColorIntentB(4);
    s->SetColorIntentC(1);
    EXPECT_EQ(s.At<int>(740), 4);
    EXPECT_EQ(s.At<int>(744), 1);
    EXPECT_EQ(s.At<int>(736), 0);
}

TEST(ColorQueries, SheetFeedKindAndCorrection) {
    // Colour modes other than 1 give kind 1 whatever else is set. In mode 1, method 6 gives 2 and
    // method 3 gives 1. With methods 0 and 2 the correction decides: 6 and 10 give 0, 8 and 9 give
    // 2, and 0 and 7 give 1. The correction query looks at the correction word alone, so it
    // answers 1 for 8 even in colour mode 0.
    const struct {
        short colorMode;
        WORD method, correction;
        int kind, correction689;
    } cases[] = {
        {0, 6, 8, 1, 1}, {2, 0, 8, 1, 1},  {1, 6, 0, 2, 0}, {1, 3, 8, 1, 1}, {1, 0, 6, 0, 1}, {1, 2, 10, 0, 0},
        {1, 0, 8, 2, 1}, {1, 2, 9, 2, 1},  {1, 0, 7, 1, 0}, {1, 0, 0, 1, 0},
    };
    Settings s = SettingsFor(kBase);
    for (const auto& c : cases) {
        s.Put<short>(340, c.colorMode);
        s.Put<WORD>(344, c.method);
        s.Put<WORD>(346, c.correction);
        EXPECT_EQ(s->GetSheetFeedKind(), c.kind) << c.colorMode << "/" << c.method << "/" << c.correction;
        EXPECT_EQ(s->IsCorrectionMode6Or8Or9(), c.correction689) << c.correction;
    }
}

// ------------------------------------------------------------ registry words

// Stored values win; without one the model's flags answer.
TEST(RegistryWords, CutterAndSilent) {
    for (const wchar_t* file : {kBase, kOptions}) {
        // The options model has the flags that answer 1 when nothing is stored, and the base model
        // does not. Wide strings are compared here so that the text decides, not the pointer.
        const bool flags = std::wstring(file) == kOptions;
        Settings s = SettingsFor(file);
        const std::wstring& printer = PrinterOf(file);
        PrinterValues values(printer, {L"CUTTERINFO"});
        // 77 marks an untouched output. When there is neither a stored value nor a model flag, the
        // call returns 0 and must not write to the word.
        DWORD word = 77;
        EXPECT_EQ(s->GetCutterInfo(&word), flags ? 1 : 0);
        EXPECT_EQ(word, flags ? 1u : 77u);
        const DWORD stored = 5;
        SetPrinterValue(printer, L"CUTTERINFO", REG_DWORD, &stored, 4);
        EXPECT_EQ(s->GetCutterInfo(&word), 1);
        EXPECT_EQ(word, 5u);

        // Silent is not in the list given to PrinterValues above, so it is deleted here by hand.
        // Otherwise a value left by an earlier run would hide the model's default.
        DeleteModelValue(printer, L"Silent");
        EXPECT_EQ(s->GetSilentMode(), flags ? 1 : 0);
        EXPECT_EQ(s->GetSilentModeEx(), flags ? 1 : 0);
        EXPECT_EQ(s->SetSilentModeToDefault(), 0);
        EXPECT_EQ(s->GetSilentMode(), flags ? 1 : 0);
        // The setters return 0 on success. The 9 is stored as it is rather than reduced to on or
        // off, and both getters must see it before the default is restored.
        EXPECT_EQ(s->SetSilentMode(9), 0);
        EXPECT_EQ(s->GetSilentMode(), 9);
        EXPECT_EQ(s->GetSilentModeEx(), 9);
        EXPECT_EQ(s->SetSilentModeToDefaultEx(), 0);
        EXPECT_EQ(s->GetSilentMode(), flags ? 1 : 0);
        // The value set above belongs to the printer, not to this record, so it is removed before
        // other tests read the same model.
        DeleteModelValue(printer, L"Silent");
    }
}

// ------------------------------------------------------------ records

TEST(SettingsRecords, ItemRecordKeepsTheModelsBytes) {
    for (const wchar_t* file : {kBase, kOptions}) {
        const bool keep = std::wstring(file) == kOptions;
        Settings s = SettingsFor(file);
        // Two bytes with values the item would not supply. Applying an item clears them on the
        // base model, but they must survive on the options model.
        s.Put<signed char>(408, -9);
        s.Put<BYTE>(418, 7);
        s->ApplyItemRecord(6);
        EXPECT_EQ(s.At<short>(328), 1) << "item 6: glossy monochrome standard";
        EXPECT_EQ(s.At<short>(334), 3);
        EXPECT_EQ(s.At<int>(336), 3);
        EXPECT_EQ(s.At<short>(340), 0);
        EXPECT_EQ(s.At<signed char>(408), keep ? -9 : 0);
        EXPECT_EQ(s.At<BYTE>(418), keep ? 7 : 0);

        // Items 21 and -1 lie outside the list on both models, and applying them must leave the
        // full record as it was.
        const std::vector<BYTE> before = s.record;
        s->ApplyItemRecord(21);
        s->ApplyItemRecord(-1);
        EXPECT_EQ(s.record, before) << "no item there";
    }
}

TEST(SettingsRecords, UserSettingsFollowTheItems) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    // A user setting of matte paper, colour mode 0, colour-adjust method 1.
    std::vector<BYTE> setting(kUserSettingSize, 0);
    // The fields are written relative to 280, where the block with media id, colour mode and
    // colour method starts inside the user setting. Offset 60 lies in a different block, which
    // ends up at 480 in the record.
    PokeAt<int>(setting, 280 + 8, 256);
    PokeAt<short>(setting, 280 + 12, 0);
    PokeAt<WORD>(setting, 280 + 16, 1);
    PokeAt<DWORD>(setting, 60, 0x5A5A);
    int id = 0;
    // Stops the test on failure, since the steps below need the id and an entry in the list.
    ASSERT_EQ(s->AddUserSetting(L"Matte mono", L"", setting.data(), &id, 1), 1);
    int items = 0;
    // The count covers the model's own items and not the user setting just added. As the list
    // counts from 0, the count itself is the index of the first user setting.
    s->GetItemCountMain(&items);

    s->ApplySettingsListEntry(1);
    EXPECT_EQ(s.At<short>(334), 2) << "item 1: plain colour fine";
    s->ApplySettingsListEntry(items);
    EXPECT_EQ(s.At<int>(336), 256);
    EXPECT_EQ(s.At<WORD>(344), 1);
    EXPECT_EQ(s.At<DWORD>(480 + 60), 0x5A5Au) << "the colour-management block";
    EXPECT_EQ(s.At<DWORD>(956), static_cast<DWORD>(id));
    EXPECT_EQ(s.At<DWORD>(196), 256u) << "the media type follows the media id";
    EXPECT_EQ(s.At<DWORD>(188), 2u) << "colour-adjust method 1 sets the ICM method";

    wchar_t name[256] = {};
    EXPECT_EQ(s->GetAppliedUserSettingName(name, 256), 1);
    EXPECT_EQ(std::wstring(name), L"Matte mono");
    // The name is looked up through the id kept in the record, so an id that belongs to no user
    // setting has to give 0.
    s.Put<DWORD>(956, id + 1);
    EXPECT_EQ(s->GetAppliedUserSettingName(name, 256), 0);
}

// Bit 2 of the print-option word, by source, model and output paper.
TEST(SettingsRecords, PrintOption2) {
    // The expected bit is kept from before when no rule applies. The rows for a rule therefore
    // start from the opposite value, so that it has to change the bit: the model flag, paper
    // option 1 and a borderless source set it, while the source flags, paper option 2 and the
    // borderless media flag clear it.
    const struct {
        const char* why;
        const wchar_t* file;
        short source, sourceIndex;
        WORD outputPaper;
        int media;
        DWORD before, after;
    } cases[] = {
        {"no rule applies", kBase, 7, 0, 9, 1, 2, 2},
        {"no rule applies", kBase, 7, 0, 9, 1, 0, 0},
        {"model flag", kPlus, 7, 0, 9, 1, 0, 2},
        {"source flag B 0x100", kOptions, 15, 4, 9, 1, 2, 0},
        {"source flag A 0x20000", kOptions, 16, 5, 9, 1, 2, 0},
        {"paper option 1", kOptions, 7, 0, 130, 1, 0, 2},
        {"paper option 2", kOptions, 256, 2, 11, 1, 2, 0},
        {"paper without the flag", kOptions, 7, 0, 9, 1, 2, 2},
        {"borderless source", kBorderlessExt, 259, 1, 9, 1, 0, 2},
        {"borderless media flag", kBorderlessExt, 7, 0, 9, 3, 2, 0},
        {"neither under the extension", kBorderlessExt, 7, 0, 130, 1, 0, 0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<short>(88, c.source);
        s.Put<short>(324, c.sourceIndex);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<int>(336, c.media);
        // Bit 0x100 accompanies each case to show that recomputing changes bit 2 and keeps the
        // rest of the word.
        s.Put<DWORD>(884, c.before | 0x100);
        s->RecomputeDependentSettings();
        EXPECT_EQ(s.At<DWORD>(884), c.after | 0x100) << c.why;
    }
}

// ------------------------------------------------------------ paper shape

TEST(PaperShape, LandscapeShapeAndOrientation) {
    Settings s = SettingsFor(kBase);
    // The answer is 1 when the width is not greater than the length, whatever the method's name
    // suggests: 2100 by 2970 gives 1, 2970 by 2100 gives 0, and a square gives 1.
    const struct {
        short width, length;
        int shaped;
    } shapes[] = {{2100, 2970, 1}, {2970, 2100, 0}, {1000, 1000, 1}};
    for (const auto& c : shapes) {
        s.Put<short>(82, c.width);
        s.Put<short>(80, c.length);
        EXPECT_EQ(s->IsPaperLandscapeShaped(), c.shaped) << c.width << "x" << c.length;
    }

    // What counts is the area left inside the margins. A 200 by 200 page with 60 at margins 0 and
    // 2 is 80 wide and 200 high, so it fits portrait, while 60 at margins 1 and 3 makes it fit
    // landscape. A square without margins counts as portrait.
    const struct {
        int width, height;
        int margins[4];
        short orientation;
        int matches;
    } areas[] = {
        {100, 200, {0, 0, 0, 0}, 1, 1},     {100, 200, {0, 0, 0, 0}, 2, 0}, {200, 100, {0, 0, 0, 0}, 2, 1},
        {200, 100, {0, 0, 0, 0}, 1, 0},     {100, 100, {0, 0, 0, 0}, 1, 1}, {100, 100, {0, 0, 0, 0}, 2, 0},
        {200, 200, {60, 0, 60, 0}, 1, 1},   {200, 200, {0, 60, 0, 60}, 2, 1},
    };
    for (const auto& c : areas) {
        s.Put<int>(808, c.width);
        s.Put<int>(812, c.height);
        for (int i = 0; i < 4; ++i) s.Put<int>(816 + 4 * i, c.margins[i]);
        s.Put<short>(76, c.orientation);
        EXPECT_EQ(s->IsOrientationMatchingPaper(), c.matches) << c.width << "x" << c.height << " " << c.orientation;
    }
}

TEST(PaperShape, AreaBlocksAndResolution) {
    Settings s = SettingsFor(kBase);
    // Each 32-bit field gets i in its low half and i + 1 in its high half, so a value read back
    // tells which field and which half it came from.
    for (size_t i = 0; i < 16; ++i) s.Put<int>(784 + 4 * i, static_cast<int>(0x10000 * (i + 1) + i));
    s.Put<int>(848, 11);
    s.Put<int>(852, 12);
    for (int i = 0; i < 4; ++i) s.Put<int>(856 + 4 * i, 20 + i);
    int pair[2], rectangle[4];
    // Block 1 is the pair at 808 with the rectangle at 816, and block 0 is the pair at 848 with
    // the rectangle at 856. The small values written above make the two easy to tell apart.
    s->GetAreaBlock(pair, rectangle, 1);
    EXPECT_EQ(pair[0], s.At<int>(808));
    EXPECT_EQ(rectangle[3], s.At<int>(828));
    s->GetAreaBlock(pair, rectangle, 0);
    EXPECT_EQ(pair[1], 12);
    EXPECT_EQ(rectangle[0], 20);
    short resolution[2];
    // Selector 5 reads the two halves of the field at 784, which hold 0 and 1. Selector 0 reads
    // the fifth field, at 800, with halves 4 and 5.
    s->GetResolutionPair(resolution, 5);
    EXPECT_EQ(resolution[0], 0);
    EXPECT_EQ(resolution[1], 1);
    s->GetResolutionPair(resolution, 0);
    EXPECT_EQ(resolution[0], 4);
    EXPECT_EQ(resolution[1], 5);
}

TEST(SmallQueries, ValueTwoAndUnitKind) {
    Settings s = SettingsFor(kBase);
    for (int v : {-2, 0, 1, 2, 3}) {
        EXPECT_EQ(s->IsValueTwo(v), v == 2);
        // Types 1 and 2 share unit kind 2, and the other values tried, including zero and a
        // negative one, fall back to kind 1.
        EXPECT_EQ(s->GetUnitKindForType(v), v == 1 || v == 2 ? 2 : 1);
    }
}

}  // namespace
