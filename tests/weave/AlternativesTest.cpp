// Weave codes chosen through the code-alternative tables, and head table B.
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

using namespace weavetest;

namespace {

struct TestTables : ::testing::Test {
    HMODULE module = nullptr;
    Sink sink;
    RzClient client{};
    RzState s;
    void SetUp() override {
        module = LoadLibraryExW((BinDir() + L"\\RZBADRES.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        client = sink.Client(module, 3006);
        s.client = &client;
    }
    void TearDown() override { FreeLibrary(module); }
};

struct ChoiceCase {
    int masking, layoutValue, code;
    bool ok;
    int result, choice;
};

TEST_F(TestTables, CodeAlternatives) {
    const ChoiceCase cases[] = {
        // Masking mode: the choice (5 without a layout value) ANDed with the kind.
        {1, -1, 1001, true, 11, 1},
        {1, 6, 1001, true, 12, 2},
        {1, -1, 1002, true, 21, 1},
        {1, 14, 1002, true, 23, 3},
        {1, 2, 1003, true, 32, 2},
        {1, 9, 1003, true, 31, 1},  // out of range: the first
        {1, 5, 1004, false, 0, 0},  // kind 7 is no rule
        // Counting mode: modulo 3 (0 is 3), or a third plus one.
        {0, -1, 1001, true, 11, 1},
        {0, 6, 1001, true, 13, 3},
        {0, 4, 1002, true, 22, 2},
        {0, 5, 1003, true, 31, 1},
        {0, 5, 1999, false, 0, 0},  // no entry
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " masking " << c.masking << " value " << c.layoutValue);
        s.codeChoice = c.masking;
        s.layoutValue = c.layoutValue;
        int code = c.code;
        EXPECT_EQ(c.ok, rz::ReplaceCode(&s, 1015, code));
        if (c.ok) {
            EXPECT_EQ(c.result, code);
            EXPECT_EQ(c.choice, s.layoutValue);
        }
    }
    // The second replacement starts from the first one's choice.
    s.codeChoice = 1;
    s.layoutValue = 6;
    int weave = 1001, second = 1100;
    ASSERT_TRUE(rz::ReplaceCode(&s, 1015, weave));
    ASSERT_TRUE(rz::ReplaceCode(&s, 1016, second));
    EXPECT_EQ(12, weave);
    EXPECT_EQ(52, second);
    // A module without the table.
    client.resourceType = 3005;
    int code = 1001;
    EXPECT_FALSE(rz::ReplaceCode(&s, 1015, code));
}

TEST_F(TestTables, HeadTableB) {
    client.resourceType = 3007;
    auto at720 = [&](RzState& st, int preset, int bit0) {
        st.client = &client;
        st.configIndex = 1;
        st.hres = st.vres = 720;
        st.bpd = 1;
        st.preset = preset;
        st.headRowSelect = bit0;
    };
    // Flag bit 0 set: the first row, code row 1.
    at720(s, 0, 1);
    ASSERT_TRUE(rz::MatchTableB(&s));
    EXPECT_EQ(40, s.weaveCode);
    EXPECT_EQ(42, s.secondCode);
    EXPECT_EQ(1, s.modeValue);
    EXPECT_EQ(3, s.interleave);  // 720 / 240
    EXPECT_EQ(7, s.colourMode);
    EXPECT_EQ(1, s.headModeLen);
    EXPECT_EQ(0x33, s.headMode[0]);
    EXPECT_EQ(0xA1, s.dotSize);
    // With a preset the preset's code; flag bit 0 clear: code row 0, no weave.
    RzState other;
    at720(other, 3, 1);
    ASSERT_TRUE(rz::MatchTableB(&other));
    EXPECT_EQ(41, other.weaveCode);
    RzState plain;
    at720(plain, 0, 0);
    ASSERT_TRUE(rz::MatchTableB(&plain));
    EXPECT_EQ(0, plain.weaveCode);
    EXPECT_EQ(0, plain.modeValue);
    EXPECT_EQ(1, plain.interleave);
    plain.hres = 360;
    EXPECT_FALSE(rz::MatchTableB(&plain));
}

}  // namespace
