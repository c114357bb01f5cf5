// Byte form of every command kind and the emitters' splitting and checks.
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

using namespace weavetest;

namespace {

// These tests call the command writer and the emitters directly and compare the exact bytes that
// reach a capturing sink. The fixture links a state to the sink's client and to a pass, on a 720
// by 1440 grid with a dot step of 2, and each test changes only the options it needs. Emitters
// read the state, send one or more commands through the client and report a result, so the tests
// check three things: the captured calls, the return value and the state's error word. Captured
// calls pile up within a test, so loops clear them or look only at the last one.
struct WriterFixture : ::testing::Test {
    Sink sink;
    RzClient client = sink.Client();
    RzState state;
    rz::Pass pass;
    void SetUp() override {
        state.client = &client;
        state.pass = &pass;
        state.hres = 720;
        state.vres = 1440;
        state.interleave = 12;
        state.bpd = 2;
        state.planes = 4;
        state.head[2].step = 2;
        state.head[2].groups = 2;
    }
};

// The params are copied to the start of the record, and wire is the whole command as the sink must
// receive it, escape byte included.
struct KindCase {
    int kind;
    bool extended;
    std::vector<uint8_t> params;
    std::vector<uint8_t> wire;  // empty: refused without output
};

// Parameters don't always pass straight through. Kinds 10 and 14 put 0xA0, 5 (1440, low byte
// first) ahead of their two bytes, so the length becomes 4. Kind 21 puts a zero in front, giving
// length 3. Kind 17 drops the fourth parameter, so the 9 never appears on the wire.
TEST_F(WriterFixture, EveryKindHasItsWireForm) {
    const std::vector<KindCase> cases = {
        {0, false, {2}, Bytes({0x1B, 'r', 2})},
        {0, true, {2}, {}},
        {1, false, {1, 2}, Bytes({0x1B, '(', 'r', 2, 0, 1, 2})},
        {1, true, {1, 2}, {}},
        {2, false, {}, {}},
        {4, false, {1, 2, 3, 4, 5, 6}, Bytes({0x1B, '.', 1, 2, 3, 4, 5, 6})},
        {4, true, {1, 2, 3, 4, 5, 6}, {}},
        {5, true, {7}, Bytes({0x1B, '(', 'i', 1, 0, 7})},
        {6, false, {1, 2}, Bytes({0x1B, '(', 'V', 2, 0, 1, 2})},
        {7, false, {1, 2}, Bytes({0x1B, '(', 'v', 2, 0, 1, 2})},
        {8, false, {1, 2}, Bytes({0x1B, '$', 1, 2})},
        {9, false, {1, 2}, Bytes({0x1B, '\\', 1, 2})},
        {10, false, {1, 2}, Bytes({0x1B, '(', '\\', 4, 0, 0xA0, 5, 1, 2})},
        {13, false, {}, Bytes({0x1B, 6})},
        {14, false, {1, 2}, Bytes({0x1B, '(', 'd', 4, 0, 0xA0, 5, 1, 2})},
        {15, false, {1, 2}, Bytes({0x1B, '(', 'e', 2, 0, 1, 2})},
        {16, true, {0x40, 0x38, 3, 4}, Bytes({0x1B, '(', 'D', 4, 0, 0x40, 0x38, 3, 4})},
        {16, false, {0x40, 0x38, 3, 4}, {}},
        {17, true, {1, 2, 3, 9, 5, 6, 7, 8}, Bytes({0x1B, 'i', 1, 2, 3, 5, 6, 7, 8})},
        {17, false, {1, 2, 3, 9, 5, 6, 7, 8}, {}},
        {18, false, {1, 2, 3, 4}, Bytes({0x1B, '(', 'V', 4, 0, 1, 2, 3, 4})},
        {19, false, {1, 2, 3, 4}, Bytes({0x1B, '(', 'v', 4, 0, 1, 2, 3, 4})},
        {20, false, {1, 2, 3, 4}, Bytes({0x1B, '(', '$', 4, 0, 1, 2, 3, 4})},
        {21, false, {1, 2}, Bytes({0x1B, '(', 'K', 3, 0, 0, 1, 2})},
        {22, false, {0x31}, Bytes({0x1B, 'U', 0x31})},
        {24, false, {9}, Bytes({0x1B, '(', 'm', 1, 0, 9})},
        {25, false, {6, 0}, Bytes({0x1B, '(', 'f', 6, 0, 1})},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.extended ? " extended" : ""));
        sink.calls.clear();
        // Set for each case because the mode decides acceptance: kinds 0, 1 and 4 are refused in
        // extended mode, 16 and 17 outside it.
        state.option[rz::kOptExtendedMode] = c.extended;
        rz::Params rec;
        std::copy(c.params.begin(), c.params.end(), rec.p);
        INT_PTR r = rz::CommandWriter(&state, c.kind, 0, &rec);
        if (c.wire.empty()) {
            EXPECT_EQ(0, r);
            EXPECT_TRUE(sink.calls.empty());
        } else {
            EXPECT_EQ(1, r);
            // Fatal on a mismatch, since the next checks index the first call.
            ASSERT_EQ(1u, sink.calls.size());
            EXPECT_EQ(c.wire, sink.calls[0].bytes);
            // The client must be given the caller's own record, by address, not a copy of it.
            EXPECT_EQ(&rec, sink.calls[0].record);
        }
    }
}

TEST_F(WriterFixture, RawStringAndControlKinds) {
    const BYTE raw[] = {9, 8, 7};
    rz::RawParams rp;
    rp.data = raw;
    rp.length = 3;
    // Raw data goes out with no header, and the third argument arrives at the sink as its "more"
    // flag.
    EXPECT_EQ(1, rz::CommandWriter(&state, 3, 1, &rp));
    rz::StringParams sp;
    sp.count = 3;
    sp.data[0] = 1, sp.data[1] = 2, sp.data[2] = 3;
    EXPECT_EQ(1, rz::CommandWriter(&state, 23, 0, &sp));
    // Kinds 11 and 12 take no parameters, so a null record is accepted.
    EXPECT_EQ(1, rz::CommandWriter(&state, 12, 0, nullptr));
    EXPECT_EQ(1, rz::CommandWriter(&state, 11, 0, nullptr));  // form feed: dropped
    // Four writes succeed but three calls arrive, because the form feed reports success without
    // sending anything.
    ASSERT_EQ(3u, sink.calls.size());
    EXPECT_EQ(Bytes({9, 8, 7}), sink.calls[0].bytes);
    EXPECT_EQ(1, sink.calls[0].more);
    EXPECT_EQ(Bytes({0x1B, '(', 'i', 3, 0, 1, 2, 3}), sink.calls[1].bytes);
    EXPECT_EQ(Bytes({0x0D}), sink.calls[2].bytes);
    EXPECT_EQ(1u, sink.calls[2].cr);
}

struct MoveCase {
    bool wide;
    long long rows;
    std::vector<unsigned> pieces;
};

// One command carries at most 0x3FFF rows in the short form and 0x7FFFFFF in the long one. 40000
// rows therefore become 16383 + 16383 + 7234, or a single long move. Zero rows succeed with no
// command.
TEST_F(WriterFixture, VerticalMovesAreSplitAsThePrinterTakesThem) {
    const std::vector<MoveCase> cases = {
        {false, 40000, {0x3FFF, 0x3FFF, 7234}},
        {false, 0x3FFF, {0x3FFF}},
        {false, 0, {}},
        {true, 40000, {40000}},
        {true, 0x8000000, {0x7FFFFFF, 1}},
        {true, 0x7FFFFFF, {0x7FFFFFF}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.rows);
        sink.calls.clear();
        state.option[rz::kOptLongVerticalMove] = c.wide;
        // A start other than zero shows that the move is added to the paper position: 5 becomes
        // 40005 after 40000 rows.
        state.paper = 5;
        ASSERT_TRUE(rz::EmitVerticalMove(&state, c.rows));
        EXPECT_EQ(5 + c.rows, state.paper);
        ASSERT_EQ(c.pieces.size(), sink.calls.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const auto& b = sink.calls[i].bytes;
            if (c.wide) {
                // Five header bytes plus a four-byte count; the short form has a two-byte count
                // and so seven bytes.
                ASSERT_EQ(9u, b.size());
                EXPECT_EQ('v', b[2]);
                EXPECT_EQ(c.pieces[i], unsigned(b[5] | b[6] << 8 | b[7] << 16 | b[8] << 24));
            } else {
                ASSERT_EQ(7u, b.size());
                EXPECT_EQ(c.pieces[i], unsigned(b[5] | b[6] << 8));
            }
        }
    }
    state.option[rz::kOptLongVerticalMove] = 1;
    state.error = 0;
    // A negative move is refused and sets the error word, which is cleared first so the value must
    // come from this call.
    EXPECT_FALSE(rz::EmitVerticalMove(&state, -1));
    EXPECT_EQ(rz::kErrOutput, state.error);
}

struct HorizontalCase {
    bool absolute;
    int hres, start, position;
    bool force;
    std::vector<std::vector<uint8_t>> wire;
};

// The start is added to the position: 3 + 10 gives 13 at 720. At 1440 the start counts double, 2 *
// 3 + 10 = 16, and the command carries the resolution. A relative move above 0x3FFF is split, so
// 0x4000 goes out as 0x3FFF and 1. Forcing matters only for an absolute zero, which is otherwise
// left out.
TEST_F(WriterFixture, HorizontalPositions) {
    const std::vector<HorizontalCase> cases = {
        {false, 720, 0, 0x3FFF, false, {Bytes({0x1B, '\\', 0xFF, 0x3F})}},
        {false, 720, 0, 0x4000, false, {Bytes({0x1B, '\\', 0xFF, 0x3F}), Bytes({0x1B, '\\', 1, 0})}},
        {false, 720, 0, 0, false, {}},
        {false, 720, 0, 0, true, {}},
        {false, 1440, 3, 10, false, {Bytes({0x1B, '(', '\\', 4, 0, 0xA0, 5, 16, 0})}},
        {false, 720, 3, 10, false, {Bytes({0x1B, '\\', 13, 0})}},
        {true, 720, 0, 0, false, {}},
        {true, 720, 0, 0, true, {Bytes({0x1B, '(', '$', 4, 0, 0, 0, 0, 0})}},
        {true, 720, 2, 0x100, false, {Bytes({0x1B, '(', '$', 4, 0, 2, 1, 0, 0})}},
    };
    for (const HorizontalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.absolute << " " << c.hres << " " << c.start << " " << c.position);
        sink.calls.clear();
        state.option[rz::kOptAbsoluteHorizontal] = c.absolute;
        state.option[rz::kOptFullResolutionStart] = 1;
        state.hres = c.hres;
        state.hstartUnits = c.start;
        // The result is 1 even where no command is needed, so success doesn't mean that something
        // was sent.
        EXPECT_EQ(1, rz::EmitHorizontal(&state, c.position, c.force));
        ASSERT_EQ(c.wire.size(), sink.calls.size());
        for (size_t i = 0; i < c.wire.size(); ++i) EXPECT_EQ(c.wire[i], sink.calls[i].bytes);
    }
    // An absolute position beyond the printer's range fails without an error.
    state.option[rz::kOptAbsoluteHorizontal] = 1;
    // Cleared so that the check below proves the refusal leaves it alone; a caller learns of this
    // failure only from the result.
    state.error = 0;
    sink.calls.clear();
    EXPECT_EQ(0, rz::EmitHorizontal(&state, 0x8000000, false));
    EXPECT_EQ(0, state.error);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(WriterFixture, RasterHeaders) {
    // Extended: colour code by plane position, width in units of the dot step.
    state.option[rz::kOptExtendedMode] = 1;
    state.curBand = 2;
    pass.compressed = 1;
    // Width 100 at a dot step of 2 is sent as 50, and the 86 rows as a two-byte count.
    ASSERT_EQ(1, rz::EmitRasterHeader(&state, 1, 100, 86));
    EXPECT_EQ(Bytes({0x1B, 'i', 0x02, 1, 2, 50, 0, 86, 0}), sink.calls.back().bytes);
    EXPECT_EQ(1, sink.calls.back().more);
    // Indexed by plane position. Seven positions have a code, which is why position 7 is among the
    // refusals below.
    const std::vector<int> codes0 = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x24};
    for (int p = 0; p < 7; ++p) {
        ASSERT_EQ(1, rz::EmitRasterHeader(&state, p, 100, 1));
        EXPECT_EQ(codes0[size_t(p)], sink.calls.back().bytes[2]);
    }
    struct Bad {
        int pos, width, rows;
    };
    // The last case is the width limit: 2 * 65536 dots at step 2 give 65536, one more than the
    // two-byte field holds.
    for (Bad b : {Bad{7, 100, 1}, Bad{0, 0, 1}, Bad{0, 100, 0}, Bad{0, 2 * 65536, 1}}) {
        state.error = 0;
        size_t before = sink.calls.size();
        EXPECT_EQ(0, rz::EmitRasterHeader(&state, b.pos, b.width, b.rows));
        EXPECT_EQ(rz::kErrOutput, state.error);
        EXPECT_EQ(before, sink.calls.size());
    }
    // With this setting and variant, position 0 has a code but position 1 has none; setting 5
    // refuses even position 0.
    state.option[rz::kOptColourCodes] = 3;
    state.colourVariant = 3;
    EXPECT_EQ(1, rz::EmitRasterHeader(&state, 0, 100, 1));
    EXPECT_EQ(0x40, sink.calls.back().bytes[2]);
    EXPECT_EQ(0, rz::EmitRasterHeader(&state, 1, 100, 1));
    state.option[rz::kOptColourCodes] = 5;
    EXPECT_EQ(0, rz::EmitRasterHeader(&state, 0, 100, 1));

    // Without extended mode: at most 255 rows, no error word for more.
    state.option[rz::kOptExtendedMode] = 0;
    state.option[rz::kOptColourCodes] = 0;
    state.error = 0;
    state.hres = 720;
    state.vres = 360;
    state.interleave = 3;
    size_t before = sink.calls.size();
    // The row count is a single byte in this form, so 256 can't be sent while 255 can.
    EXPECT_EQ(0, rz::EmitRasterHeader(&state, 0, 10, 256));
    EXPECT_EQ(0, state.error);
    EXPECT_EQ(before, sink.calls.size());
    ASSERT_EQ(1, rz::EmitRasterHeader(&state, 0, 10, 255));
    // v = 3600 / (360 / 3), h = 2 * 3600 / 720, n = 10 * 8 / 2 dots.
    EXPECT_EQ(Bytes({0x1B, '.', 1, 30, 10, 255, 40, 0}), sink.calls.back().bytes);
}

// The order of the six commands is part of what is checked, so a new start command shifts the
// indexes below.
TEST_F(WriterFixture, JobStartInItsOrder) {
    state.option[rz::kOptExtendedMode] = 1;
    state.option[rz::kOptHeadMode] = 2;
    state.option[rz::kOptDotSizeAtStart] = 1;
    state.headModeLen = 2;
    state.headMode[0] = 0xAB;
    state.headMode[1] = 0xCD;
    state.dotSize = 0x11;
    state.escM = 0x5010;
    state.phaseRule = 1;
    BYTE five[5] = {1, 2, 3, 4, 5};
    // The byte string goes out last and exactly as given, with no header added.
    state.byteStringId = 3;
    state.byteString = five;
    state.byteStringLen = 5;
    ASSERT_TRUE(rz::EmitJobStart(&state));
    // The state outlives the local array, so the pointer is dropped before the next assertion can
    // return early.
    state.byteString = nullptr;
    ASSERT_EQ(6u, sink.calls.size());
    EXPECT_EQ(Bytes({0x1B, '(', 'i', 2, 0, 0xAB, 0xCD}), sink.calls[0].bytes);
    // Dot size with x = 0, scaled by 1440 / vres when hres is not 1440.
    EXPECT_EQ(Bytes({0x1B, '(', 'e', 2, 0, 0, 0x11}), sink.calls[1].bytes);
    // 14400 / (1440 / 12) = 120; h = 2 * 14400 / 720 = 40.
    EXPECT_EQ(Bytes({0x1B, '(', 'D', 4, 0, 0x40, 0x38, 120, 40}), sink.calls[2].bytes);
    EXPECT_EQ(Bytes({0x1B, '(', 'm', 1, 0, 0x50}), sink.calls[3].bytes);  // high byte with value C
    EXPECT_EQ(Bytes({0x1B, '(', 'f', 6, 0, 1}), sink.calls[4].bytes);
    EXPECT_EQ(Bytes({1, 2, 3, 4, 5}), sink.calls[5].bytes);

    // An unsupported head mode makes the whole job start fail.
    state.option[rz::kOptHeadMode] = 3;
    state.error = 0;
    EXPECT_FALSE(rz::EmitJobStart(&state));
}

TEST_F(WriterFixture, DirectionColourSelectAndRefusal) {
    // Direction follows the parity of the pass counter: 0 and 2 send 0x31, 1 and 3 send 0x33.
    for (int counter = 0; counter < 4; ++counter) {
        state.passCounter = counter;
        ASSERT_TRUE(rz::EmitDirection(&state));
        EXPECT_EQ(counter % 2 ? 0x33 : 0x31, sink.calls.back().bytes[2]);
    }
    sink.calls.clear();
    // Both colour select commands used below, kinds 0 and 1, are refused in extended mode.
    state.option[rz::kOptExtendedMode] = 0;
    state.option[rz::kOptColourSelect] = 12;
    ASSERT_TRUE(rz::EmitColourSelect(&state, 4));
    EXPECT_EQ(Bytes({0x1B, '(', 'r', 2, 0, 1, 2}), sink.calls.back().bytes);
    // With the option at zero the short command is used and its value comes from the configuration
    // index: 2 sends 2, 1 sends 0.
    state.option[rz::kOptColourSelect] = 0;
    state.configIndex = 2;
    ASSERT_TRUE(rz::EmitColourSelect(&state, 0));
    EXPECT_EQ(Bytes({0x1B, 'r', 2}), sink.calls.back().bytes);
    state.configIndex = 1;
    ASSERT_TRUE(rz::EmitColourSelect(&state, 0));
    EXPECT_EQ(Bytes({0x1B, 'r', 0}), sink.calls.back().bytes);

    // The client now refuses the write; the emitter must pass the failure on and record it in the
    // error word.
    sink.answer = 0;
    state.error = 0;
    EXPECT_FALSE(rz::EmitEndMarker(&state));
    EXPECT_EQ(rz::kErrOutput, state.error);
}

}  // namespace
