// The status window's rules that need no window: the condition table that
// keeps, changes or closes the dialog type, the caller's job block, and
// the help topic of a tip.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DetailTestSupport.h"
#include "statuswindow/Detail.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/Mutations.h"

namespace {

// A condition code is one of these job bits ORed with kNormal or kError: 0x401 is a waiting job
// without an error, 0x402 a waiting job with one.
constexpr DWORD kJobReady = 0x100, kJobPrinting = 0x200, kJobWaiting = 0x400;
constexpr DWORD kNormal = 1, kError = 2;

// The five inputs of one FindConditionRow call and what it must give. The expected row is an index
// into kConditionTable, so inserting or moving a table row shifts the numbers here even when no
// window behaves differently.
struct ConditionCase {
    const char* name;
    int layoutType;
    DWORD code;
    bool autoMode, helpWindow, sameStatus;
    int row;
    int nextType;  // 0: the window closes
};

// Rows 3 and 4 are told apart by sameStatus alone: the same hidden window with the same error
// gives 3 when the status repeats and 4 when it is new. Row 5 is reached by two cases, with
// sameStatus false and true, because the pop-up stays either way.
TEST(ConditionTableTest, EachDialogTypeChangeOfTheTable) {
    const ConditionCase cases[] = {
        {"waiting, normal, an automatic detail window hides", 2, kJobWaiting | kNormal, true, false, false, 0, 4},
        {"waiting, normal, an automatic progress window hides", 3, kJobWaiting | kNormal, true, false, false, 1, 4},
        {"waiting, normal, hidden stays hidden", 4, kJobWaiting | kNormal, false, false, false, 2, 4},
        {"waiting, an error that repeats keeps it hidden", 4, kJobWaiting | kError, false, false, true, 3, 4},
        {"waiting, a new error pops the hidden window up", 4, kJobWaiting | kError, false, false, false, 4, 1},
        {"waiting, an error keeps the pop-up", 1, kJobWaiting | kError, true, false, false, 5, 1},
        {"ready in an automatic window with help open hides it", 2, kJobReady | kNormal, true, true, false, 6, 4},
        {"ready in an automatic window closes it", 1, kJobReady | kNormal, true, false, false, 7, 0},
        {"ready in the user's detail window keeps it", 2, kJobReady | kNormal, false, false, false, 8, 2},
        {"ready with an error shows the detail", 4, kJobReady | kError, true, false, false, 9, 2},
        {"printing, normal, shows the progress", 2, kJobPrinting | kNormal, true, false, false, 10, 3},
        {"printing with an error pops up", 3, kJobPrinting | kError, true, false, true, 11, 1},
        {"waiting, normal, the user's detail window stays", 2, kJobWaiting | kNormal, false, false, false, 12, 2},
        {"waiting with an error in the user's detail window", 2, kJobWaiting | kError, false, false, false, 13, 2},
        {"waiting with an error that repeats in the pop-up", 1, kJobWaiting | kError, false, false, true, 5, 1},
    };
    for (const ConditionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = FindConditionRow(c.layoutType, c.code, c.autoMode, c.helpWindow, c.sameStatus);
        // Fatal, because a lookup that finds nothing gives -1 and the next line would then index
        // before the table.
        ASSERT_EQ(row, c.row);
        EXPECT_EQ(kConditionTable[row].nextType, c.nextType);
    }
}

// Walks 4 types, 3 job bits, 2 error bits and 8 flag combinations, 192 lookups in all, so a table
// change that leaves a gap for some combination shows up here.
TEST(ConditionTableTest, EveryCodeInEveryTypeFindsARow) {
    for (int type = 1; type <= 4; ++type)
        for (DWORD job : {kJobReady, kJobPrinting, kJobWaiting})
            for (DWORD error : {kNormal, kError})
                for (int flags = 0; flags < 8; ++flags) {
                    SCOPED_TRACE(testing::Message() << "type " << type << " code " << (job | error) << " flags "
                                                    << flags);
                    // The bits of flags stand for autoMode (1), helpWindow (2) and sameStatus (4);
                    // flags 5 is an automatic window with a repeated status.
                    EXPECT_GE(FindConditionRow(type, job | error, flags & 1, flags & 2, flags & 4), 0);
                }
    EXPECT_EQ(FindConditionRow(2, 0x800 | kNormal, true, true, true), -1) << "an unknown code matches nothing";
}

// The copy is exactly as long as the block, so the reader gets no spare bytes behind it. The
// reader's return value is dropped: callers judge a refused block by what the request holds
// afterwards.
CallerJobRequest Read(const std::string& block) {
    GuardedBuffer guarded(block.size());
    memcpy(guarded.data(), block.data(), block.size());
    CallerJobRequest request;
    ReadCallerJobBlock(guarded.data(), static_cast<DWORD>(block.size()), request);
    return request;
}

// Item 10 carries the job id and item 11 the options, both as decimal text. A usable job id gives
// request 3 and none gives 2, while code 8 gives 1 and leaves the id at 0 although item 10 names
// job 1007.
TEST(CallerJobBlockTest, TheRequestFollowsTheItemsAndCodes) {
    struct Case {
        const char* name;
        std::string block;
        int request;
        DWORD jobId, options;
    };
    const Case cases[] = {
        {"a job with its options", CallerJobBlock({{10, L"1007"}, {11, L" +3"}}, ""), 3, 1007, 3},
        {"no job: the detail window", CallerJobBlock({{11, L"5"}}, ""), 2, 0, 5},
        {"code 8 asks for no window", CallerJobBlock({{10, L"1007"}}, std::string("\x02\x08", 2)), 1, 0, 0},
        {"a job id that overflows counts as none", CallerJobBlock({{10, L"99999999999"}}, ""), 2, 0, 0},
        {"the largest negative number counts as none", CallerJobBlock({{10, L"-2147483648"}}, ""), 2, 0, 0},
        {"reading stops at the first other character", CallerJobBlock({{10, L"12ab"}}, ""), 3, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallerJobRequest request = Read(c.block);
        EXPECT_EQ(request.request, c.request);
        EXPECT_EQ(request.jobId, c.jobId);
        EXPECT_EQ(request.options, c.options);
    }
    CallerJobRequest request;
    EXPECT_FALSE(ReadCallerJobBlock(nullptr, 0, request));
    // The block is 24 bytes long, but the size it states inside itself is 0; the stated size has
    // to be right too, not just the length passed in.
    const std::string empty(24, '\0');
    EXPECT_FALSE(ReadCallerJobBlock(reinterpret_cast<const BYTE*>(empty.data()), 24, request))
        << "a size of 0 is no block";
}

TEST(CallerJobBlockTest, ItemsOutsideTheBlockAreNotRead) {
    std::string block = CallerJobBlock({{10, L"1007"}}, "");
    DWORD farAway = 0x7FFFFFF0;
    // The DWORD at byte 24 places the item; pointing it far past the end makes item 10 count as
    // absent, so the request drops from 3 to 2.
    memcpy(&block[24], &farAway, sizeof farAway);
    EXPECT_EQ(Read(block).request, 2);
    block = CallerJobBlock({{10, L"1007"}}, "");
    const DWORD bigTable = 0x10000;
    memcpy(&block[8], &bigTable, sizeof bigTable);
    EXPECT_EQ(Read(block).jobId, 0u) << "an item table larger than the block";
}

// The generator starts from a constant, so the blocks come in the same order on each run and a
// failing round can be repeated.
TEST(CallerJobBlockTest, FuzzedBlocksAreReadWithinTheirBytes) {
    std::mt19937 random(51);
    const std::string seed = CallerJobBlock({{10, L"1007"}, {11, L"2"}}, std::string("\x01", 1));
    for (int round = 0; round < 4000; ++round) {
        std::string block = Mutated(seed, static_cast<Mutation>(round % kMutationCount), random, 8);
        // Mutation can shorten the block; those under 24 bytes are left out of this test.
        if (block.size() < 24) continue;
        const CallerJobRequest request = Read(block);
        EXPECT_TRUE(request.request >= 1 && request.request <= 3);
    }
    // Blocks of 24 to 223 random bytes. Nothing is expected of the result; the reading itself is
    // the test.
    for (int round = 0; round < 1000; ++round) {
        std::string block(24 + random() % 200, '\0');
        for (char& c : block) c = static_cast<char>(random());
        Read(block);
    }
}

// Text with a 0x or 0X prefix is read as hexadecimal, so 0x1A is 16 + 10 = 26, and other text as
// decimal with its sign. Text without a usable digit gives topic 0.
TEST(TipHelpTest, TheTopicOfAHelpIdText) {
    struct Case {
        const wchar_t* text;
        int topic;
    };
    const Case cases[] = {{L"0x1A", 26}, {L"0X1a", 26}, {L"0xZ1", 0}, {L"0x", 0}, {L"12", 12}, {L"-3", -3}, {L"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<const void*>(c.text));
        EXPECT_EQ(TipHelpTopic(c.text), c.topic);
    }
}

}  // namespace
