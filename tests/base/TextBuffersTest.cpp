/*
 * Checks that a byte buffer reports its latest allocation and throws when it can't get one, and
 * that the code page conversions return global memory blocks which the caller releases with
 * GlobalFree.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "base/TextBuffers.h"

namespace {

TEST(StackBuffer, AllocateReplacesTheBytes) {
    VxUtilStackBuffer buffer;
    EXPECT_EQ(buffer.Data(), nullptr);
    char* first = buffer.Allocate(16);
    ASSERT_NE(first, nullptr);
    std::memset(first, 'x', 16);
    char* second = buffer.Allocate(0);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(buffer.Data(), second);
}

TEST(StackBuffer, FailedAllocationThrows) {
    VxUtilStackBuffer buffer;
    // Half the address range is more than the heap can give.
    EXPECT_THROW(buffer.Allocate(static_cast<size_t>(-1) / 2), std::bad_alloc);
}

TEST(CodePageConversion, NullGivesNull) {
    EXPECT_EQ(AnsiToWideAlloc(nullptr), nullptr);
    EXPECT_EQ(WideToAnsiAlloc(nullptr), nullptr);
}

TEST(CodePageConversion, RoundTripInGlobalBlocks) {
    struct Case {
        const char* ansi;
        const wchar_t* wide;
    };
    // Non-ASCII bytes depend on the system code page, so the third case is chosen to suit it.
    const bool dbcs = GetACP() == 932;
    const Case cases[] = {{"", L""}, {"Paper A4", L"Paper A4"},
                          dbcs ? Case{"\x82\xA0\x82\xA2", L"\u3042\u3044"} : Case{"caf\xE9", L"caf\u00E9"}};
    for (const auto& c : cases) {
        wchar_t* wide = AnsiToWideAlloc(c.ansi);
        ASSERT_NE(wide, nullptr);
        EXPECT_STREQ(wide, c.wide);
        // GlobalSize may round up, so the block is only required to hold the text and its
        // terminator.
        EXPECT_EQ(GlobalSize(GlobalHandle(wide)) >= (wcslen(c.wide) + 1) * sizeof(wchar_t), true);
        char* ansi = WideToAnsiAlloc(wide);
        ASSERT_NE(ansi, nullptr);
        EXPECT_STREQ(ansi, c.ansi);
        EXPECT_EQ(GlobalFree(ansi), nullptr);
        EXPECT_EQ(GlobalFree(wide), nullptr);
    }
}

}  // namespace
