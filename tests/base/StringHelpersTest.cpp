/*
 * Drives the bounded text helpers to the exact edges of their buffers and checks the returned
 * result, the text left behind and, for many calls, how often the debug hook fires. Buffers are
 * often filled with a known character or byte first, which tells an untouched destination from an
 * emptied or overrun one. HookCallsDuring compares a running counter before and after a lambda, so
 * no test has to reset it. The scenarios for the debug switch run in child processes and hand
 * their outcome back as an exit code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/StringHelpers.h"

namespace {

// Counts debug-hook calls made while a lambda runs.
template <typename F>
unsigned long HookCallsDuring(F&& f) {
    // The counter is never reset, so only the difference counts. Being unsigned, it stays right
    // even if the counter wraps between the two reads.
    unsigned long before = DriverDebugHookCalls();
    f();
    return DriverDebugHookCalls() - before;
}

// None of the wide source strings holds this character, so finding it at index 0 shows that
// nothing was written there.
constexpr wchar_t kFill = L'#';

struct WideCopyCase {
    const char* name;
    // The size the helper is told, terminator included. The real array has 32 elements in each
    // case, so 0 and 0x80000000 test the argument check alone.
    size_t count;
    const wchar_t* source;
    size_t limit;  // SIZE_MAX: plain copy
    // Also decides the expected hook calls: none on success, one on failure.
    bool ok;
    const wchar_t* expected;  // nullptr: destination untouched
};

class WideCopy : public testing::TestWithParam<WideCopyCase> {};

TEST_P(WideCopy, FollowsTheContract) {
    const auto& c = GetParam();
    wchar_t dest[32];
    std::wmemset(dest, kFill, 32);
    bool ok = false;
    unsigned long hooks = HookCallsDuring([&] {
        // SIZE_MAX only picks the function and never reaches SafeCopyNW; the largest limit passed
        // on is 0x7FFFFFFF.
        ok = c.limit == SIZE_MAX ? SafeCopyW(dest, c.count, c.source) : SafeCopyNW(dest, c.count, c.source, c.limit);
    });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(hooks, c.ok ? 0u : 1u);
    // An untouched destination holds 32 fill characters and no terminator, so it can't be turned
    // into a string; its first character is compared instead.
    if (c.expected)
        EXPECT_EQ(std::wstring(dest), c.expected);
    else
        EXPECT_EQ(dest[0], kFill);
}

// Stopping at the limit is a success, running out of room is not: limit 3 with count 4 gives "abc"
// and true, while limit 3 with count 3 has room for two characters and gives "ab" and false. A bad
// count leaves the destination alone, but a bad limit empties it. 0x7FFFFFFE is the largest limit
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideCopy,
    testing::Values(WideCopyCase{"fits", 10, L"123456789", SIZE_MAX, true, L"123456789"},
                    WideCopyCase{"one_too_long", 10, L"1234567890", SIZE_MAX, false, L"123456789"},
                    WideCopyCase{"count_zero", 0, L"abc", SIZE_MAX, false, nullptr},
                    WideCopyCase{"count_too_big", 0x80000000u, L"abc", SIZE_MAX, false, nullptr},
                    WideCopyCase{"empty_source", 4, L"", SIZE_MAX, true, L""},
                    WideCopyCase{"count_one", 1, L"a", SIZE_MAX, false, L""},
                    WideCopyCase{"limited", 4, L"abcdef", 3, true, L"abc"},
                    WideCopyCase{"limit_beyond_source", 8, L"ab", 5, true, L"ab"},
                    WideCopyCase{"limit_and_room_short", 3, L"abcdef", 3, false, L"ab"},
                    WideCopyCase{"limit_zero", 4, L"abc", 0, true, L""},
                    WideCopyCase{"limit_too_big", 8, L"abc", 0x7FFFFFFF, false, L""},
                    WideCopyCase{"limit_largest", 8, L"abc", 0x7FFFFFFE, true, L"abc"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NarrowCopy, MirrorsTheWideContract) {
    char dest[8];
    EXPECT_TRUE(SafeCopyA(dest, 8, "1234567"));
    EXPECT_STREQ(dest, "1234567");
    EXPECT_FALSE(SafeCopyA(dest, 8, "12345678"));
    EXPECT_STREQ(dest, "1234567");
    // The calls before left text in the buffer; the refill makes a write by the zero-count call
    // visible.
    std::memset(dest, 'x', sizeof dest);
    EXPECT_FALSE(SafeCopyA(dest, 0, "a"));
    EXPECT_EQ(dest[0], 'x');
    EXPECT_TRUE(SafeCopyNA(dest, 8, "abcdef", 2));
    EXPECT_STREQ(dest, "ab");
    // The count is valid here, so the refused limit still leaves an empty string, as in the wide
    // case.
    EXPECT_FALSE(SafeCopyNA(dest, 8, "abcdef", 0x7FFFFFFF));
    EXPECT_STREQ(dest, "");
}

TEST(FormatString, ResultCodesAndTruncation) {
    wchar_t dest[8];
    std::wmemset(dest, kFill, 8);
    // The total is carried on into the second lambda, so one check covers bad counts, a success
    // and a truncation.
    unsigned long hooks = HookCallsDuring([&] {
        EXPECT_EQ(FormatString(dest, 0, L"%d", 1), kResultInvalidArg);
        EXPECT_EQ(FormatString(dest, 0x80000000ull, L"%d", 1), kResultInvalidArg);
    });
    // Both bad counts are refused before anything is written.
    EXPECT_EQ(dest[0], kFill);

    hooks += HookCallsDuring([&] {
        // Exactly count - 1 characters fit.
        EXPECT_EQ(FormatString(dest, 8, L"%s%d", L"abcdef", 7), S_OK);
        EXPECT_EQ(std::wstring(dest), L"abcdef7");
        // One character too many.
        EXPECT_EQ(FormatString(dest, 8, L"%s%d", L"abcdef", 78), kResultInsufficientBuffer);
        // "abcdef78" needs nine places with its terminator. The first seven characters are kept,
        // so the text reads the same as after the call that fitted.
        EXPECT_EQ(std::wstring(dest), L"abcdef7");
    });
    EXPECT_EQ(hooks, 0u) << "FormatString leaves reporting to its callers";

    EXPECT_EQ(FormatString(dest, 8, L"%04x|%c", 0x2a, L'z'), S_OK);
    EXPECT_EQ(std::wstring(dest), L"002a|z");
}

// Truncation and a zero count each return false and fire the hook once, where FormatString only
// returns a code. Six places hold "12345" and its terminator; 123456 loses its last digit.
TEST(SafeFormatW, FailsThroughTheHook) {
    wchar_t dest[6];
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_TRUE(SafeFormatW(dest, 6, L"%u", 12345u)); }), 0u);
    EXPECT_EQ(std::wstring(dest), L"12345");
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_FALSE(SafeFormatW(dest, 6, L"%u", 123456u)); }), 1u);
    EXPECT_EQ(std::wstring(dest), L"12345");
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_FALSE(SafeFormatW(dest, 0, L"x")); }), 1u);
}

TEST(SafeAppendA520, AppendsWithinTheBuffer) {
    char buf[kAppendBufferSize];
    std::strcpy(buf, "abc");
    EXPECT_TRUE(SafeAppendA520(buf, "def"));
    EXPECT_STREQ(buf, "abcdef");

    // 519 characters and the terminator at index 519 fill the buffer, so not even one more
    // character fits and the text stays as it was.
    std::memset(buf, 'a', 519);
    buf[519] = 0;
    EXPECT_FALSE(SafeAppendA520(buf, "b"));
    EXPECT_EQ(std::strlen(buf), 519u);
    EXPECT_EQ(buf[518], 'a');

    // 510 characters leave nine places before the terminator at index 519. Of the thirteen
    // appended characters "012345678" is kept, and the result is still false.
    std::memset(buf, 'a', 510);
    buf[510] = 0;
    EXPECT_FALSE(SafeAppendA520(buf, "0123456789xyz"));
    EXPECT_EQ(std::string(buf + 510), "012345678");

    // With no terminator in the whole buffer there is no end to append at, so the call fails and
    // writes nothing.
    std::memset(buf, 'q', sizeof buf);
    EXPECT_FALSE(SafeAppendA520(buf, "b"));
    EXPECT_EQ(buf[0], 'q');
    EXPECT_EQ(buf[519], 'q');
}

// A length of 0 is returned for empty text and for failure alike; only the hook count tells them
// apart.
TEST(SafeLength, CountsUpToTheBound) {
    const wchar_t noNul[3] = {L'a', L'b', L'c'};
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_EQ(SafeLengthW(L"", 10), 0u); }), 0u);
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_EQ(SafeLengthW(L"abc", 10), 3u); }), 0u);
    // The bound counts the terminator: "abc" passes with 4, while three characters without a
    // terminator fail with 3.
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_EQ(SafeLengthW(L"abc", 4), 3u); }), 0u);
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_EQ(SafeLengthW(noNul, 3), 0u); }), 1u);
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_EQ(SafeLengthW(nullptr, 3), 0u); }), 1u);
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_EQ(SafeLengthW(L"a", 0), 0u); }), 1u);
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_EQ(SafeLengthA("a", 0x80000000u), 0u); }), 1u);
    EXPECT_EQ(SafeLengthA("abcd", 5), 4u);
}

TEST(WideTextBuffer, AllocateFormatFree) {
    WideTextBuffer b;
    EXPECT_FALSE(b.Allocate(-1));
    EXPECT_EQ(b.text, nullptr);
    ASSERT_TRUE(b.Allocate(6));
    EXPECT_EQ(b.charCount, 6);
    // Two bytes for each of the six characters.
    EXPECT_EQ(b.byteSize, 12);
    EXPECT_TRUE(b.Format(L"%d-%d", 12, 34));
    EXPECT_EQ(std::wstring(b.text), L"12-34");
    EXPECT_EQ(b.text[5], 0);
    // Truncation keeps the first five characters and fires the hook, whereas a null format or a
    // freed buffer fails without it.
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_FALSE(b.Format(L"%d", 1234567)); }), 1u);
    EXPECT_EQ(std::wstring(b.text), L"12345");
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_FALSE(b.Format(nullptr)); }), 0u);
    b.Free();
    EXPECT_EQ(b.text, nullptr);
    EXPECT_EQ(b.charCount, 0);
    EXPECT_EQ(b.byteSize, 0);
    EXPECT_EQ(HookCallsDuring([&] { EXPECT_FALSE(b.Format(L"x")); }), 0u);
    // Free has to accept a buffer that already holds nothing.
    b.Free();
}

// A negative limit counts as 0, and a limit past the end leaves the text alone. The return value
// is 0 in each case.
TEST(TruncateWideString, ShortensToTheLimit) {
    struct Case {
        const wchar_t* text;
        int limit;
        const wchar_t* expected;
    } cases[] = {
        {L"abcdef", 0, L""},      {L"abcdef", 3, L"abc"},   {L"abcdef", 6, L"abcdef"},
        {L"abcdef", 60, L"abcdef"}, {L"abcdef", -4, L""}, {L"", 2, L""},
    };
    for (const auto& c : cases) {
        wchar_t buf[16];
        std::wcscpy(buf, c.text);
        EXPECT_EQ(TruncateWideString(buf, 16, c.limit), 0);
        EXPECT_EQ(std::wstring(buf), c.expected) << "limit " << c.limit;
    }
}

TEST(CopyDevMode, CopiesDeclaredBytesWithinTheDestination) {
    alignas(DEVMODEW) unsigned char src[2048] = {};
    alignas(DEVMODEW) unsigned char dst[1100];
    auto* dm = reinterpret_cast<DEVMODEW*>(src);
    // The pattern covers the whole structure, size fields included, so dmSize and dmDriverExtra
    // must be set after it.
    for (size_t i = 0; i < sizeof src; ++i) src[i] = static_cast<unsigned char>(i * 7 + 1);
    dm->dmSize = 220;
    dm->dmDriverExtra = 796;
    std::memset(dst, 0xEE, sizeof dst);
    CopyDevMode(dm, reinterpret_cast<DEVMODEW*>(dst));
    EXPECT_EQ(std::memcmp(dst, src, 1016), 0);
    // 220 + 796 = 1016 bytes are copied. The source byte at 1016 is 0xC9, so one byte too many
    // would replace the 0xEE.
    EXPECT_EQ(dst[1016], 0xEE);

    // Inflated size fields never overrun the destination.
    dm->dmDriverExtra = 1500;
    std::memset(dst, 0xEE, sizeof dst);
    // The fields now claim 220 + 1500 = 1720 bytes, more than the 1100 of dst; the third argument
    // caps the copy at 1016.
    CopyDevMode(dm, reinterpret_cast<DEVMODEW*>(dst), 1016);
    EXPECT_EQ(std::memcmp(dst, src, 1016), 0);
    EXPECT_EQ(dst[1016], 0xEE);

    dm->dmSize = 156;
    dm->dmDriverExtra = 0;
    std::memset(dst, 0xEE, sizeof dst);
    CopyDevMode(dm, reinterpret_cast<DEVMODEW*>(dst));
    EXPECT_EQ(std::memcmp(dst, src, 156), 0);
    EXPECT_EQ(dst[156], 0xEE);
}

// The switch is read once per process, so each scenario runs in a child.
void SetDebugSwitch(const DWORD* value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\VEXOR\\PRINTER", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // A null pointer stands for a missing value, which is a different scenario from a value of 0.
    if (value)
        RegSetValueExW(key, L"VXDRV_DEBUG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
    else
        RegDeleteValueW(key, L"VXDRV_DEBUG");
    RegCloseKey(key);
}

// Each copy of "xyz" into two places fails and so reaches the hook. The first failure meets the
// switch as `before`, the second as `after`, and the armed state shows which one counted.
int ArmedAfterFailures(const DWORD* before, const DWORD* after) {
    SetDebugSwitch(before);
    wchar_t d[2];
    SafeCopyW(d, 2, L"xyz");
    SetDebugSwitch(after);
    SafeCopyW(d, 2, L"xyz");
    bool armed = DriverDebugBreakArmed();
    // The registry value outlives the child process, so it is removed before the result is
    // returned.
    SetDebugSwitch(nullptr);
    return armed ? 1 : 0;
}

using DriverDebugBreakDeathTest = testing::Test;

TEST_F(DriverDebugBreakDeathTest, SwitchIsReadOncePerProcess) {
    // This style starts the test program anew for each child, so no switch read earlier by the
    // parent is carried in.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const DWORD one = 1, zero = 0, two = 2, three = 3;
    EXPECT_EXIT(std::exit(ArmedAfterFailures(nullptr, nullptr)), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(ArmedAfterFailures(&zero, &zero)), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(ArmedAfterFailures(&two, &two)), testing::ExitedWithCode(0), "") << "only bit 0 arms";
    // Exit code 1 means armed: the 1 read at the first failure holds although the value is 0 at
    // the second.
    EXPECT_EXIT(std::exit(ArmedAfterFailures(&one, &zero)), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(std::exit(ArmedAfterFailures(&three, &zero)), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(std::exit(ArmedAfterFailures(&zero, &one)), testing::ExitedWithCode(0), "")
        << "a later change takes effect only in new processes";
}

}  // namespace
