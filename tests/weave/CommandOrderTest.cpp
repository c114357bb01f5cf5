// The command stream of whole pages over the test model's tables (a model
// the product does not ship), one model option at a time: every call the
// callback receives, written down from the command forms and the order of a
// job and a pass, and the passes worked out by hand from the model's heads.
#include "DecodeSupport.h"
#include "GuardedCaller.h"
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

#include <stdio.h>

using namespace weavetest;

namespace {

// The engine's plane p holds the caller's plane kCallerPlane[p] (K, C, M, Y).
const int kCallerPlane[4] = {3, 0, 1, 2};

// Byte k of row r of the caller's plane c on the test pages: never zero,
// and no two neighbours equal, so no row is worth run-length coding.
uint8_t Dot(int c, int r, int k) { return uint8_t(1 + k + 4 * (r % 8) + 32 * c); }

// Four planes of four bytes a row; `inked(c, r)` says which rows carry dots.
template <class Inked>
harness::Page MakePage(int rows, Inked inked) {
    harness::Page page;
    page.rowBytes = 4;
    page.rows = rows;
    page.bpd = 1;
    page.planes.assign(4, std::vector<uint8_t>(size_t(4 * rows), 0));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < rows; ++r)
            if (inked(c, r))
                for (int k = 0; k < 4; ++k) page.planes[size_t(c)][size_t(4 * r + k)] = Dot(c, r, k);
    return page;
}

// One call of the callback as text: its bytes in hex, then "+" when the
// continuation flag is set and "CR" when the carriage-return flag is.
std::string Text(const std::vector<uint8_t>& bytes, int more, int cr) {
    std::string t;
    char b[4];
    for (uint8_t v : bytes) {
        snprintf(b, sizeof b, "%02X ", v);
        t += b;
    }
    if (more) t += "+";
    if (cr) t += "CR";
    return t;
}

// The stream a case expects, built from the command forms.
struct Stream {
    std::vector<std::string> calls;
    void Add(std::initializer_list<int> bytes, int more = 0) {
        std::vector<uint8_t> b;
        for (int v : bytes) b.push_back(uint8_t(v));
        calls.push_back(Text(b, more, 0));
    }
    // ESC ( D 04 00 40 38 v h: 14400 units, vertical v, horizontal h.
    void RasterResolution(int v, int h) { Add({0x1B, '(', 'D', 4, 0, 0x40, 0x38, v, h}); }
    // ESC ( v 04 00 and 32 bits (model option 5).
    void Move(int rows) {
        Add({0x1B, '(', 'v', 4, 0, rows & 0xFF, (rows >> 8) & 0xFF, (rows >> 16) & 0xFF, rows >> 24});
    }
    // ESC ( $ 04 00 and 32 bits (model option 4).
    void Position(int x) { Add({0x1B, '(', '$', 4, 0, x & 0xFF, (x >> 8) & 0xFF, (x >> 16) & 0xFF, x >> 24}); }
    // ESC i c b d nL nH mL mH, the row data following.
    void Header(int colour, int coded, int bpd, int n, int m) {
        Add({0x1B, 'i', colour, coded, bpd, n & 0xFF, n >> 8, m & 0xFF, m >> 8}, 1);
    }
    void Rows(const std::vector<std::vector<uint8_t>>& rows) {
        for (size_t i = 0; i < rows.size(); ++i) calls.push_back(Text(rows[i], i + 1 < rows.size() ? 1 : 0, 0));
    }
    void CarriageReturn() { calls.push_back(Text({0x0D}, 0, 1)); }
    void EndMarker() { Add({0x1B, 0x06}); }
    void Direction(int n) { Add({0x1B, 'U', n}); }
    void DotSize(int x, int d) { Add({0x1B, '(', 'e', 2, 0, x, d}); }
    void ColourMode(int m, int c) { Add({0x1B, '(', 'K', 3, 0, 0, m, c}); }
};

std::vector<std::string> Sent(const harness::WeaveJob& job) {
    std::vector<std::string> calls;
    for (const harness::CapturedCall& c : job.calls)
        if (!c.marker) calls.push_back(Text(c.bytes, c.more, int(c.carriageReturn)));
    return calls;
}

// The test model, its model options set by each case.
struct TestModel : ::testing::Test, TestModelTables {
    void SetUp() override { ASSERT_TRUE(Load()); }
    // Prints the page in one block, emitting, and ends it.
    bool Print(int vres, const harness::Page& page, const RzPageLayout* layout = nullptr) {
        if (!Use()) return false;
        harness::PrintMode mode{"test model", 1, 360, vres, 0, 1, {0, 0, 0, 0}};
        if (!job.Init(mode, page.rowBytes, page.rows, 0, layout)) return false;
        job.calls.clear();
        return job.Write(page, 0, page.rows, 1) == 1 && job.EndPage(1) == 1;
    }
};

struct OptionCase {
    const char* what;
    int colourCodes;  // option 11
    int phase;        // option 2
    int endMarker;    // option 7
    int direction;    // option 10
    bool text;        // a kind-1 layout record with a plane offset text
    int top = 10;     // item 1, the top offset in rows
};

// 360 x 360, weave 1: I = 1, P = 2 groups of 4 nozzles, dot step 1, band 1
// without passes, the body from row 0 feeding 8, 0, 8, 0. On a page of 16
// rows band 3 starts at 16 - 8 = 8 and ends at 8 + 2 feeds of 1 = 10. Body
// passes: index 0 at row 0, index 1 at row 0; index 2 would start at 8, not
// above band 3's start: the downward search leaves q = 8, 8, which the only
// start up to a + b = 8, 8 itself, reaches with one of its two passes (8 and
// 9) where two are needed, so 9 is taken and the body prints at 8 (band 3
// from 10 on); index 3 at 8 + 0. Then every row is printed and the page
// drains. The even indexes print columns 0x5555, the odd ones 0xAAAA: with
// one dot a column the data are the row's bytes AND 0x55, then AND 0xAA.
// Paper moves: the top offset of 10 rows (none with a top offset of 0), 0,
// 8, 0. Every plane has data in every pass, in the plane order 0 to 3 (no
// plane offsets); a transfer holds the 8 rows of the pass's nozzles, each of
// 4 bytes (the data's width), sent uncoded (S = 1 and coding would not
// shrink them). Positions and the start are 0.
Stream ExpectedOfWeave1(const harness::Page& page, const OptionCase& c) {
    static const int kCodes0[4] = {0x00, 0x02, 0x01, 0x04};
    static const int kCodes2[8] = {0x00, 0x02, 0x01, 0x04, 0x40, 0x42, 0x41, 0x44};
    struct Planned {
        int row, columns, move;
    };
    const Planned passes[4] = {{0, 0x55, c.top}, {0, 0xAA, 0}, {8, 0x55, 8}, {8, 0xAA, 0}};
    Stream s;
    // 14400 / (360 / 1) = 40, doubled for split transfers; 1 x 14400 / 360.
    s.RasterResolution(c.colourCodes == 2 ? 80 : 40, 40);
    for (int n = 0; n < 4; ++n) {
        const Planned& pass = passes[n];
        // No pass was printed before the first.
        if (pass.move) s.Move(pass.move);
        else if (c.endMarker == 2 && n > 0) s.EndMarker();
        if (c.direction && c.text) s.Direction(n % 2 ? 0x33 : 0x31);
        for (int p = 0; p < 4; ++p) {
            std::vector<std::vector<uint8_t>> even, odd, all;
            for (int j = 0; j < 8; ++j) {
                const uint8_t* stored = &page.planes[size_t(kCallerPlane[p])][size_t(4 * (pass.row + j))];
                std::vector<uint8_t> row;
                for (int k = 0; k < 4; ++k) row.push_back(uint8_t(stored[k] & pass.columns));
                all.push_back(row);
                (j % 2 ? odd : even).push_back(row);
            }
            if (c.phase && p == 0) s.DotSize(0, 0x12);
            if (c.colourCodes == 2) {
                s.Header(kCodes2[p], 0, 1, 4, 4);
                s.Rows(even);
                if (c.phase) s.DotSize(0, 0x12);
                else s.Position(0);
                s.Header(kCodes2[p + 4], 0, 1, 4, 4);
                s.Rows(odd);
            } else {
                s.Header(kCodes0[p], 0, 1, 4, 8);
                s.Rows(all);
            }
            s.CarriageReturn();
        }
        if (c.endMarker == 1) s.EndMarker();
    }
    return s;
}

TEST_F(TestModel, PassCommandsInTheirOrderUnderEachOption) {
    const OptionCase cases[] = {
        {"no further option", 0, 0, 0, 0, false},
        {"split transfers: even rows, the position again, odd rows with position + 4", 2, 0, 0, 0, false},
        {"phase positioning: the dot-size command before the first plane only", 0, 1, 0, 0, false},
        {"phase positioning and split transfers: the dot-size command before each second half", 2, 1, 0, 0, false},
        {"end marker after every pass", 0, 0, 1, 0, false},
        {"end marker in place of a move of zero rows after a printed pass", 0, 0, 2, 0, false},
        {"no end marker for the first pass's move of zero rows", 0, 0, 2, 0, false, 0},
        {"direction before every pass, by the pass counter", 0, 0, 0, 1, true},
        {"no direction without a plane offset text", 0, 0, 0, 1, false},
    };
    harness::Page page = MakePage(16, [](int, int) { return true; });
    static const char kText[] = "abc00000000";
    RzLayout1 data{16, -1, kText, nullptr, nullptr};
    RzPageLayout layout{1, &data};
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        Option(rz::kOptColourCodes) = int16_t(c.colourCodes);
        Option(rz::kOptPhasePositioning) = int16_t(c.phase);
        Option(rz::kOptEndMarker) = int16_t(c.endMarker);
        Option(rz::kOptDirection) = int16_t(c.direction);
        tables.Table(1001).at(1 + 1) = int16_t(c.top);
        ASSERT_TRUE(Print(360, page, c.text ? &layout : nullptr));
        EXPECT_EQ(ExpectedOfWeave1(page, c).calls, Sent(job));
    }
}

// 360 x 720, weave 2: I = 2, one group of 4 nozzles two rows apart, the body
// from row 0 feeding 7, 1, 7, 1; band 3 takes the body's feeds and so starts
// at the end of the layout. On a page of 16 rows the passes are at 0 (rows
// 0, 2, 4, 6), 1 (1 to 7), 8 (8 to 14) and 9 (9 to 15), and every row is
// printed once, with all columns. Black (the engine's plane 0) is inked on
// every row; of the colours only magenta, on row 5. The colour-mode command
// goes before the passes of index 0 and 2 (multiples of I) with m over the
// pass and the next one: rows 0 to 7 hold magenta (m = 0), rows 8 to 15 only
// black (m = 1); the model's byte is 7. Moves: the top offset 10/360 inch =
// 20 rows, then 1, 7, 1. Magenta's transfer in the pass at 1 holds blank
// rows 1, 3 and 7, which make coding pay (4 rows of 4 bytes against 5 + 3
// x 2): each blank row codes as FD 00, row 5 as a literal of 4.
TEST_F(TestModel, ColourModeLooksOverTheFollowingPasses) {
    harness::Page page = MakePage(16, [](int c, int r) { return c == 3 || (c == 1 && r == 5); });
    ASSERT_TRUE(Print(720, page));
    auto black = [&](int first) {
        std::vector<std::vector<uint8_t>> rows;
        for (int r = first; r < first + 8; r += 2)
            rows.push_back({Dot(3, r, 0), Dot(3, r, 1), Dot(3, r, 2), Dot(3, r, 3)});
        return rows;
    };
    Stream s;
    s.RasterResolution(40, 40);  // 14400 / (720 / 2); 1 x 14400 / 360
    s.ColourMode(0, 7);
    s.Move(20);
    s.Header(0x00, 0, 1, 4, 4);
    s.Rows(black(0));
    s.CarriageReturn();
    s.Move(1);
    s.Header(0x00, 0, 1, 4, 4);
    s.Rows(black(1));
    s.CarriageReturn();
    s.Header(0x01, 1, 1, 4, 4);
    const std::vector<uint8_t> blank = {0xFD, 0x00};
    s.Rows({blank, blank, {0x03, Dot(1, 5, 0), Dot(1, 5, 1), Dot(1, 5, 2), Dot(1, 5, 3)}, blank});
    s.CarriageReturn();
    s.ColourMode(1, 7);
    s.Move(7);
    s.Header(0x00, 0, 1, 4, 4);
    s.Rows(black(8));
    s.CarriageReturn();
    s.Move(1);
    s.Header(0x00, 0, 1, 4, 4);
    s.Rows(black(9));
    s.CarriageReturn();
    EXPECT_EQ(s.calls, Sent(job));
}

struct LookAheadCase {
    const char* what;
    int band;
    std::vector<int> feeds;
    int passes;  // the band's pass count
    std::vector<int> freedRows;  // written rows whose slots are freed
    bool endOfInput, ok;
    int m;
    int end = 1000;  // the band's end
};

// The colour-mode m over the pass at row 0 (index 0) and the next pass of
// its band, on the 360 x 720 row: I = 2, passes of 4 nozzle rows two apart,
// so the pass covers rows 0, 2, 4, 6 and the next one its first row and
// every second row after it. Rows 0 to 7 are written, magenta only on row
// 3: m = 0 exactly when the next pass starts at an odd row no later than 3,
// or, while input continues, looks at a row still to come (at the end of
// input rows past the last row written are not looked at). Bands 0 and 1
// put pass k at their start + feedsum(0, k), bands 2 to 4 the next pass at
// the current first row + the feed of the next index, band 5 counting its
// index on from band 3's pass count (here 1); a bounded band's passes end
// with its pass count, band 4's with a first row at or past its end.
TEST_F(TestModel, ColourModeFollowsEachBandsPlacing) {
    const LookAheadCase cases[] = {
        // feed(1 + 1) = 1: the next pass at 1.
        {"band 5 counts on from band 3's passes", 5, {1, 4}, rz::kUnbounded, {}, true, true, 0},
        {"band 5's last pass", 5, {1}, 1, {}, true, true, 1},
        // Pass 1 at 0 + feed(0) = 1.
        {"band 1 from its start", 1, {1, 4}, 4, {}, true, true, 0},
        {"band 1's last pass", 1, {1}, 1, {}, true, true, 1},
        // 0 + feed(1) = 1.
        {"the body", 2, {4, 1}, rz::kUnbounded, {}, true, true, 0},
        {"a bounded body's last pass", 2, {1}, 1, {}, true, true, 1},
        {"band 3", 3, {4, 1}, 2, {}, true, true, 0},
        {"band 3's last pass", 3, {1}, 1, {}, true, true, 1},
        {"band 4 within its end", 4, {1}, rz::kUnbounded, {}, true, true, 0, 2},
        {"band 4's next pass at its end", 4, {1}, rz::kUnbounded, {}, true, true, 1, 1},
        // Row 3 was written and its slot has gone: nothing of it is left to
        // print.
        {"a written row without a slot", 2, {1}, rz::kUnbounded, {3}, true, true, 1},
        // Row 7 is the last row written: freed, it is not a row to come.
        {"the last row written without a slot, at the end of input", 2, {1}, rz::kUnbounded, {7}, true, true, 0},
        {"the last row written without a slot, input continuing", 2, {1}, rz::kUnbounded, {7}, false, true, 0},
        {"the last row written and row 3 without a slot, input continuing", 2, {1}, rz::kUnbounded, {3, 7}, false,
         true, 1},
        // The next pass at 4 looks at rows 8 and 10, not written yet.
        {"rows past the last row written, input continuing", 2, {4}, rz::kUnbounded, {}, false, true, 0},
        {"rows past the last row written, at the end of input", 2, {4}, rz::kUnbounded, {}, true, true, 1},
    };
    harness::Page page = MakePage(8, [](int c, int r) { return c == 1 && r == 3; });
    harness::PrintMode mode{"test model", 1, 360, 720, 0, 1, {0, 0, 0, 0}};
    for (const LookAheadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Use());
        ASSERT_TRUE(job.Init(mode, page.rowBytes, 16));
        ASSERT_EQ(1, job.Write(page, 0, page.rows, 0));
        RzState* s = job.State();
        s->endOfInput = c.endOfInput;
        for (int row : c.freedRows) {
            int sl = rz::SlotFor(s, row);
            ASSERT_GE(sl, 0);
            s->slots[sl].free = true;
        }
        rz::Band& band = s->band[c.band];
        if (band.feeds) rz::Free(band.feeds);
        band.feeds = static_cast<int16_t*>(rz::Alloc(c.feeds.size() * 2));  // freed with the state
        for (size_t k = 0; k < c.feeds.size(); ++k) band.feeds[k] = int16_t(c.feeds[k]);
        band.feedLen = int(c.feeds.size());
        band.feedRule = rz::kFeedSequence;
        band.passCount = c.passes;
        band.start = 0;
        band.end = c.end;
        s->band[3].passCount = c.band == 3 ? c.passes : 1;
        s->head[c.band] = s->head[2];
        s->curBand = c.band;
        s->passIndex = 0;
        s->pass->first = 0;
        int m = -1;
        EXPECT_EQ(c.ok, rz::ColourModeValue(s, m));
        if (c.ok) {
            EXPECT_EQ(c.m, m);
        }
    }
}

// At the end of input the last row written is still looked at: rows 0 to
// 7 written, magenta only on row 7, the body feeding 1 puts the next pass
// at row 1 (rows 1, 3, 5, 7): m = 0. Magenta on row 6 instead is in the
// pass itself (rows 0, 2, 4, 6), on no row of either: m = 1 then.
TEST_F(TestModel, ColourModeLooksAtTheLastRowWrittenAtTheEndOfInput) {
    const struct {
        const char* what;
        int magentaRow;  // -1: none
        int m;
    } cases[] = {
        {"magenta on the last row written", 7, 0},
        {"magenta on the row before it", 6, 0},
        {"no magenta", -1, 1},
    };
    harness::PrintMode mode{"test model", 1, 360, 720, 0, 1, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        harness::Page page = MakePage(8, [&](int colour, int r) { return colour == 1 && r == c.magentaRow; });
        ASSERT_TRUE(Use());
        ASSERT_TRUE(job.Init(mode, page.rowBytes, 16));
        ASSERT_EQ(1, job.Write(page, 0, page.rows, 0));
        RzState* s = job.State();
        ASSERT_EQ(s->lastRow, 7);
        s->endOfInput = true;
        rz::Band& band = s->band[2];
        if (band.feeds) rz::Free(band.feeds);
        band.feeds = static_cast<int16_t*>(rz::Alloc(2));  // freed with the state
        band.feeds[0] = 1;
        band.feedLen = 1;
        band.feedRule = rz::kFeedSequence;
        band.passCount = rz::kUnbounded;
        band.start = 0;
        band.end = 1000;
        s->band[3].passCount = 1;
        s->curBand = 2;
        s->passIndex = 0;
        s->pass->first = 0;
        int m = -1;
        EXPECT_TRUE(rz::ColourModeValue(s, m));
        EXPECT_EQ(c.m, m);
    }
}

// The m of every colour-mode command sent, checking the model's byte.
std::vector<int> ColourModeValues(const harness::WeaveJob& job, int byte) {
    std::vector<int> m;
    for (const harness::CapturedCall& c : job.calls) {
        const std::vector<uint8_t>& b = c.bytes;
        if (c.marker || b.size() != 8 || b[0] != 0x1B || b[1] != '(' || b[2] != 'K') continue;
        EXPECT_EQ(byte, b[7]);
        m.push_back(b[6]);
    }
    return m;
}

// Weave 2 made 5 nozzles two rows apart (I = 2) feeding g0 = 5 (rule -4),
// band 1 without passes starting at model value E = -5, where the body
// starts: passes at -5, 0, 5, ..., 25, each printing 5 rows of one parity,
// every row of a 30-row page once. The slots hold I x 5 rows, 5 of each
// parity: the pass at -5 prints when row 10 comes (rows up to 9 written),
// the one at 5 when row 15 comes, the one at 15 when row 25 comes, the
// ones at 20 and 25 at the end of the page. A colour-mode command goes
// before the passes of index 0, 2, 4 and 6, over the pass and the next:
// at -5 rows 0 to 8, magenta on row 3: m = 0; at 5 rows 5 to 18, of which
// 16 and 18 are still to come: m = 0; at 15 rows 15 to 28, 26 and 28 to
// come: m = 0; at 25, the input ended, rows 25, 27 and 29 (the pass at 30
// starts past the last row written): black only, m = 1. Black is inked on
// every row; the page is written in one block.
TEST_F(TestModel, ColourModeCountsRowsStillToComeAsColour) {
    tables.RowWord(1, 2, 0) = 5;
    tables.RowWord(1, 2, 6) = -4;
    SetHead(1, 13, -5);
    harness::Page page = MakePage(30, [](int c, int r) { return c == 3 || (c == 1 && r == 3); });
    ASSERT_TRUE(Use());
    harness::PrintMode m{"test model", 1, 360, 720, 0, 1, {0, 0, 0, 0}};
    ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
    job.calls.clear();
    ASSERT_EQ(1, GuardedWrite(job, page, 0, page.rows, 1));
    ASSERT_EQ(1, job.EndPage(1));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), ColourModeValues(job, 7));
    streamdecoder::Report r = DecodeJob(job, m, page, 20);
    EXPECT_TRUE(r.exact) << r.error;
    EXPECT_EQ(7, r.passes);
}

// The demo's 720 x 360 row (weave 268: I = 3, two groups of 32 nozzles,
// the body feeding 32 from model value E = -200 less the largest plane
// offset, 2) with a colour-mode byte of 7 in the test's copy of the
// tables. Pass k starts at -202 + 32k and prints 64 rows three apart, of
// the class (2 - k) mod 3; each row is printed by two passes, 96 rows
// apart. The slots hold 3 + 3 x 64 rows, 65 of each class from row -2.
// Pass 0 has no row on the page and is not printed. A page of 400 rows,
// black on every row, magenta on row 376, written in one block: row 193
// finds class 1 full (-2 to 190) and passes 1 to 4 print, the command
// before pass 3 looking over passes 3 to 5, rows up to 147, all written
// and black: m = 1; row 194 prints passes 5 and 6, row 281 pass 9, row 377
// pass 12: their commands look at rows up to 243, 339 and 399, with rows
// from 194, 281 and 377 on still to come: m = 0. The page's end prints
// passes 13 to 18: the command before 15 looks at rows 278 to 399 with
// magenta on 376: m = 0; before 18 only pass 18's rows 374 to 398 (pass
// 19 at 406 starts past the last row written), black: m = 1.
TEST(DemoColourMode, RowsStillToComeCountAsColour) {
    ChangedTables changed;
    ASSERT_TRUE(changed.Load());
    int row = changed.HeadRow(720, 360);
    ASSERT_GE(row, 0);
    changed.SetHead(row, 12, 7);
    ASSERT_TRUE(changed.Use());
    harness::WeaveJob& job = changed.job;
    const harness::PrintMode& m = *harness::FindMode("interleave");
    harness::Page page = MakePage(400, [](int c, int r) { return c == 3 || (c == 1 && r == 376); });
    ASSERT_TRUE(job.Init(m, page.rowBytes, page.rows));
    int top = job.TopOffset();
    job.calls.clear();
    ASSERT_EQ(1, GuardedWrite(job, page, 0, page.rows, 1));
    ASSERT_EQ(1, job.EndPage(1));
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 0, 1}), ColourModeValues(job, 7));
    streamdecoder::Report r = DecodeJob(job, m, page, top);
    EXPECT_TRUE(r.exact) << r.error;
    EXPECT_EQ(18, r.passes);
}

// Weave 1 made one group of 8 nozzles (I = 1, P = 1) feeding 8 (the body's
// rule -4), the 360 x 360 row with colour-mode byte 7, a page of 20 rows
// with every plane inked on every row. Band 3 (one pass, feed 1) starts at
// 20 - 8 = 12. The body prints at 0 and 8; its next pass, 16, is not above
// 12, so the downward search leaves q = 8 + 8 = 16, which a pass at 12
// reaches with nozzle 4: band 3 prints at 12, its rows 12 to 15 finished by
// the pass at 8 and their slots gone, rows 16 to 19 printed. Every pass has
// colours in its rows: m = 0 before each. Moves: the top offset of 10, 8, 4.
TEST_F(TestModel, ColourModePassesOverFinishedRows) {
    tables.RowWord(1, 1, 0) = 8;
    tables.RowWord(1, 1, 1) = 0;
    tables.RowWord(1, 1, 6) = -1;
    SetHead(0, 12, 7);
    harness::Page page = MakePage(20, [](int, int) { return true; });
    ASSERT_TRUE(Print(360, page));
    std::vector<std::string> modes, moves;
    for (const std::string& call : Sent(job)) {
        if (call.rfind("1B 28 4B ", 0) == 0) modes.push_back(call);
        if (call.rfind("1B 28 76 ", 0) == 0) moves.push_back(call);
    }
    Stream want;
    for (int k = 0; k < 3; ++k) want.ColourMode(0, 7);
    EXPECT_EQ(want.calls, modes);
    Stream wantMoves;
    for (int v : {10, 8, 4}) wantMoves.Move(v);
    EXPECT_EQ(wantMoves.calls, moves);
    harness::PrintMode m{"test model", 1, 360, 360, 0, 1, {0, 0, 0, 0}};
    streamdecoder::Report r = DecodeJob(job, m, page, 10);
    EXPECT_TRUE(r.exact) << r.error;
    EXPECT_EQ(3, r.passes);
}

// Item 16 = 4 and the 360 x 360 row's second code -1002 on a page of 16
// rows and a layout of 30: the whole layout is printed as a page of 30
// rows, band 3 keeping its feed of 1. Weave 1 with g3 = 2: I = 1, passes of
// 8 printing rows (e = 8) feeding 8, 0, 8, 0 from row 0; band 3 of P x I = 2
// passes starts at 30 - 8 - 4 - feed 1 = 17; d = 30 - 4 - 2 - 8 = 16. Rows
// 0 to 24 are written, every one inked. The body prints at 0, 0, 8, 8, 16,
// 16; the next, 24, is not above 17, and at the end of input the bottom
// check follows the pass being placed: 16 + 8 = 24 reaches d and the last
// row written, so the page stays in the body: 24, 24. Moves: the top offset
// of 10, then 8, 8, 8.
TEST_F(TestModel, BottomCheckKeepsTheBodyToTheLastRowWritten) {
    Item(16) = 4;
    SetHead(0, 9, -1002);
    tables.RowWord(1, 1, 3) = 2;
    ASSERT_TRUE(Use());
    harness::PrintMode mode{"test model", 1, 360, 360, 0, 1, {0, 0, 0, 0}};
    RzLayout0 longer{30, -1};
    RzPageLayout layout{0, &longer};
    ASSERT_TRUE(job.Init(mode, 4, 16, 0, &layout));
    ASSERT_EQ(17, job.State()->band[3].start);
    harness::Page page = MakePage(25, [](int, int) { return true; });
    job.calls.clear();
    ASSERT_EQ(1, job.Write(page, 0, page.rows, 1));
    ASSERT_EQ(1, job.EndPage(1));
    std::vector<std::string> moves;
    int blackTransfers = 0;  // one a pass: black is inked on every row
    for (const std::string& call : Sent(job)) {
        if (call.rfind("1B 28 76 ", 0) == 0) moves.push_back(call);
        if (call.rfind("1B 69 00 ", 0) == 0) ++blackTransfers;
    }
    Stream want;
    for (int v : {10, 8, 8, 8}) want.Move(v);
    EXPECT_EQ(want.calls, moves);
    EXPECT_EQ(8, blackTransfers);
}

struct ExtraRowsCase {
    const char* what;
    int extra, layout, secondCode;
    int pageLength, extraBottom, bottomStart, bottomFeedRule, slots;
};

// Item 16 on weave 1 (I = 1, 8 nozzle rows a pass, band 3 of P x I = 2
// passes feeding 1) and a page of 16 rows: the extra rows count only on an
// extended page; then band 3 starts at the page length - 8 - item 16 - the
// feed of band 3's first pass, and the slots are 8 + item 16 + that feed.
TEST_F(TestModel, ExtraBottomRowsOfAnExtendedPage) {
    const ExtraRowsCase cases[] = {
        {"extended, band 4 from row 0", 4, 32, 0, 16, 4, 16 - 8 - 4 - 1, -1, 8 + 4 + 1},
        {"not extended", 4, 0, 0, 16, 0, 16 - 8, -1, 8},
        // -1002 leaves band 3's feed with extra rows, and prints the layout.
        {"second code -1002", 4, 32, -1002, 32, 4, 32 - 8 - 4 - 1, -1, 8 + 4 + 1},
        // Without them band 3 takes the body's feeds and starts at the end.
        {"second code -1002, no extra rows", 0, 32, -1002, 32, 0, 32, -4, 8},
    };
    for (const ExtraRowsCase& c : cases) {
        SCOPED_TRACE(c.what);
        tables.Table(1001).at(1 + 16) = int16_t(c.extra);
        for (int id : {1101, 1102}) tables.HeadWord(id, 0, 9) = int16_t(c.secondCode);
        HMODULE image = tables.Build();
        ASSERT_NE(nullptr, image);
        job.client.module = image;
        harness::PrintMode mode{"test model", 1, 360, 360, 0, 1, {0, 0, 0, 0}};
        RzLayout0 longer{c.layout, -1};
        RzPageLayout layout{0, &longer};
        ASSERT_TRUE(job.Init(mode, 4, 16, 0, c.layout ? &layout : nullptr));
        const RzState* s = job.State();
        EXPECT_EQ(c.pageLength, s->pageLength);
        EXPECT_EQ(c.extraBottom, s->extraBottom);
        EXPECT_EQ(c.bottomStart, s->band[3].start);
        EXPECT_EQ(c.bottomFeedRule, s->band[3].feedRule);
        EXPECT_EQ(c.slots, s->slotCount);
        job.End();
    }
}

}  // namespace
