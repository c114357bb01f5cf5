/*
 * Checks a wide string whose copies share one counted buffer until one of them is written. Sharing
 * cannot be seen in the text, so many tests compare buffer addresses and the refs count as well.
 * Most of the behaviour is laid out in tables, where a row prepares a string or runs one operation
 * and a loop compares the outcome. Formatting is tested in two stages: first the room reserved for
 * a format and its arguments, then the text written into that room. Loading by id depends on a
 * resource module shared by all strings, which the fixture sets again before each test.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "statuscore/RefString.h"
#include "StatusCoreTestIds.h"
#include "RefStringText.h"

namespace {

// Compares the buffer's address, not its contents: an empty string with a buffer of its own would
// have length 0 and still fail here.
bool UsesSharedEmpty(const CRefString& s) { return s.GetData() == CRefString::SharedEmptyData(); }

// The text lies directly behind its header, so empty + 1 is the address of the first character. A
// refs of -1 marks the static buffer, and it must still be -1 after copies and releases, which
// would move an ordinary count.
void ExpectSharedEmptyIntact() {
    const CRefStringData* empty = CRefString::SharedEmptyData();
    EXPECT_EQ(empty->refs, -1);
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(empty->capacity, 0);
    EXPECT_EQ(reinterpret_cast<const wchar_t*>(empty + 1)[0], L'\0');
}

// Turns loose arguments into the va_list that FormatAllowance takes. The compiler does not match
// them to the format, so a test must pass the right types itself, such as a cast null pointer for
// %s.
int Allowance(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    int total = CRefString::FormatAllowance(format, args);
    va_end(args);
    return total;
}

class RefStringTest : public ::testing::Test {
protected:
    // A null name gives the module of the running program, so the string ids used below are looked
    // up in the test executable.
    void SetUp() override { CRefString::SetResourceModule(GetModuleHandleW(nullptr)); }
};

TEST_F(RefStringTest, EmptyStringsShareTheStaticBufferAndNeverWriteIt) {
    struct Case {
        const char* name;
        std::function<CRefString()> make;
    };
    const CRefString abcd(L"abcd");
    // Each row reaches an empty string by another route, including null pointers, a cut past the
    // end and a resource that does not exist. All have to end on the static buffer, not on a new
    // allocation of length 0.
    const std::vector<Case> cases = {
        {"default", [] { return CRefString(); }},
        {"copy of empty", [] { CRefString e; return CRefString(e); }},
        {"assign empty to empty", [] { CRefString a, b; a = b; return a; }},
        {"empty wide text", [] { return CRefString(L""); }},
        {"null wide text", [] { return CRefString(static_cast<const wchar_t*>(nullptr)); }},
        {"empty ansi text", [] { return CRefString(""); }},
        {"null ansi text", [] { return CRefString(static_cast<const char*>(nullptr)); }},
        {"assign empty wide", [] { CRefString a; a = L""; return a; }},
        {"assign empty ansi", [] { CRefString a; a = ""; return a; }},
        {"Empty()", [] { CRefString a(L"x"); a.Empty(); a.Empty(); return a; }},
        {"Mid past end", [&] { return abcd.Mid(5, 3); }},
        {"Left(0)", [&] { return abcd.Left(0); }},
        {"empty + empty", [] { return CRefString() + CRefString(); }},
        {"append nothing", [] { CRefString a; a += L""; a.ConcatInPlace(0, L"x"); return a; }},
        {"buffer of 0", [] { CRefString a; a.GetBuffer(0); a.ReleaseBuffer(); return a; }},
        {"format nothing", [] { CRefString a; a.Format(L""); return a; }},
        {"trim empty", [] { CRefString a; a.TrimLeft(); a.TrimRight(); return a; }},
        {"missing resource", [] { CRefString a; a.LoadString(9999); return a; }},
    };
    for (const Case& c : cases) {
        CRefString s = c.make();
        EXPECT_TRUE(UsesSharedEmpty(s)) << c.name;
        EXPECT_EQ(s.GetLength(), 0) << c.name;
        // Checked in each round and not once at the end, so a write into the static buffer shows
        // up in the round that made it.
        ExpectSharedEmptyIntact();
    }
}

TEST_F(RefStringTest, SelfAssignmentChangesNothing) {
    CRefString s(L"text");
    const wchar_t* before = s.GetString();
    CRefString& alias = s;
    // The string is the only owner of its buffer. An assignment that released the old buffer
    // before taking the new one would free the very text it is about to keep.
    s = alias;
    EXPECT_EQ(s.GetString(), before);
    EXPECT_EQ(s.GetData()->refs, 1);
    EXPECT_EQ(Text(s), L"text");
}

TEST_F(RefStringTest, CopiesShareUntilOneWrites) {
    struct Case {
        const char* name;
        std::function<void(CRefString&)> write;
        std::wstring expected;
    };
    // The text has a space at both ends, so each trim has something to remove and must write.
    const std::vector<Case> cases = {
        {"GetBuffer", [](CRefString& s) { s.GetBuffer(10)[0] = L'X'; s.ReleaseBuffer(); }, L"Xshared "},
        {"ConcatInPlace", [](CRefString& s) { s += L"more"; }, L" shared more"},
        {"TrimLeft", [](CRefString& s) { s.TrimLeft(); }, L"shared "},
        {"TrimRight", [](CRefString& s) { s.TrimRight(); }, L" shared"},
        {"Format", [](CRefString& s) { s.Format(L"%d", 7); }, L"7"},
        {"AssignCopy", [](CRefString& s) { s.AssignCopy(2, L"ab"); }, L"ab"},
        {"ansi assign", [](CRefString& s) { s = "new"; }, L"new"},
    };
    for (const Case& c : cases) {
        CRefString original(L" shared ");
        CRefString copy(original);
        EXPECT_EQ(copy.GetString(), original.GetString()) << c.name;
        EXPECT_EQ(original.GetData()->refs, 2) << c.name;
        // Before the write both strings hold one buffer with refs 2. The writer has to move to a
        // buffer of its own first, which leaves the original's text as it was and its refs at 1.
        c.write(copy);
        EXPECT_EQ(Text(copy), c.expected) << c.name;
        EXPECT_EQ(Text(original), L" shared ") << c.name;
        EXPECT_EQ(original.GetData()->refs, 1) << c.name;
    }
}

TEST_F(RefStringTest, AssignmentSharesAndReleases) {
    CRefString a(L"first"), b(L"second");
    a = b;
    EXPECT_EQ(a.GetString(), b.GetString());
    EXPECT_EQ(b.GetData()->refs, 2);
    b = L"other";  // b is shared: it gets a buffer of its own
    EXPECT_EQ(Text(a), L"second");
    EXPECT_EQ(Text(b), L"other");
    EXPECT_EQ(a.GetData()->refs, 1);
}

TEST_F(RefStringTest, AppendGrowsInPlaceOnlyWithRoom) {
    CRefString s(L"ab");
    // Reserves 16 characters and keeps the text. Lengths then run 2, 4 and 7 within the same
    // buffer, and ten more characters make 17, which no longer fits, so the address changes.
    s.GetBuffer(16);
    s.ReleaseBuffer();
    const wchar_t* roomy = s.GetString();
    s += L"cd";
    EXPECT_EQ(s.GetString(), roomy);
    // Only the first 3 characters of the four given are appended.
    s.ConcatInPlace(3, L"efgh");
    EXPECT_EQ(Text(s), L"abcdefg");
    s += L"0123456789";  // past the capacity of 16
    EXPECT_NE(s.GetString(), roomy);
    EXPECT_EQ(Text(s), L"abcdefg0123456789");
    EXPECT_EQ(Text(CRefString(L"ab") + CRefString(L"cd")), L"abcd");
    EXPECT_EQ(Text(CRefString(L"ab") + L"cd"), L"abcd");
    EXPECT_EQ(Text(CRefString() + L"cd"), L"cd");
}

TEST_F(RefStringTest, SubstringsClampToTheText) {
    const CRefString abcd(L"abcd");
    struct Case {
        const char* name;
        CRefString result;
        std::wstring expected;
    };
    // A start below 0 counts as 0 and a count is cut to what is left: Mid(2, 10) has two
    // characters after index 2 and gives cd. A start at or past the end gives an empty string.
    const Case cases[] = {
        {"Mid(5, 3)", abcd.Mid(5, 3), L""},
        {"Mid(2, 10)", abcd.Mid(2, 10), L"cd"},
        {"Mid(1, 2)", abcd.Mid(1, 2), L"bc"},
        {"Mid(1)", abcd.Mid(1), L"bcd"},
        {"Mid(4)", abcd.Mid(4), L""},
        {"Mid(-1, 2)", abcd.Mid(-1, 2), L"ab"},
        {"Left(10)", abcd.Left(10), L"abcd"},
        {"Left(2)", abcd.Left(2), L"ab"},
        {"Right(2)", abcd.Right(2), L"cd"},
        {"Right(9)", abcd.Right(9), L"abcd"},
        {"Right(1) of empty", CRefString().Right(1), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.result), c.expected) << c.name;
    // Indexes start at 0: in C:\dir\file the backslashes are at 2 and 6, and the later one is
    // returned. -1 means not found.
    EXPECT_EQ(CRefString(L"C:\\dir\\file").ReverseFind(L'\\'), 6);
    EXPECT_EQ(abcd.ReverseFind(L'\\'), -1);
}

TEST_F(RefStringTest, TrimRemovesWideWhiteSpace) {
    CRefString s(L" \t\r\n text \t\r\n");
    s.TrimLeft();
    EXPECT_EQ(Text(s), L"text \t\r\n");
    s.TrimRight();
    EXPECT_EQ(Text(s), L"text");
    EXPECT_EQ(s.GetLength(), 4);
}

TEST_F(RefStringTest, FormatAllowanceFollowsTheSizingRule) {
    struct Case {
        const char* name;
        int allowance;
        int expected;
    };
    // The allowance is an upper estimate added up item by item. A plain character counts 1, text
    // counts its length but at least 1, and null text counts 6, the length of (null). Precision
    // cuts text before width raises it, so %10.3s of abcdef goes from 6 to 3 to 10. A number
    // counts 32 unless its width is larger, and %#x adds 2. The mixed row has 3 plain characters,
    // 3 for xyz and 32 for the number, 38 in all.
    const Case cases[] = {
        {"plain text", Allowance(L"abc"), 3},
        {"%% counts one", Allowance(L"%%"), 1},
        {"null %s", Allowance(L"%s", static_cast<const wchar_t*>(nullptr)), 6},
        {"null %S", Allowance(L"%S", static_cast<const char*>(nullptr)), 6},
        {"empty %s", Allowance(L"%s", L""), 1},
        {"wide %ls", Allowance(L"%ls", L"abcdef"), 6},
        {"narrow %hs", Allowance(L"%hs", "abcdef"), 6},
        {"width pads text", Allowance(L"%10s", L"ab"), 10},
        {"precision cuts text", Allowance(L"%.3s", L"abcdef"), 3},
        {"precision then width", Allowance(L"%10.3s", L"abcdef"), 10},
        {"%c", Allowance(L"%c", L'x'), 2},
        {"%d", Allowance(L"%d", 5), 32},
        {"wide %d", Allowance(L"%40d", 5), 40},
        {"%*d", Allowance(L"%*d", 50, 5), 50},
        {"%#x", Allowance(L"%#x", 255), 34},
        {"%f", Allowance(L"%f", 1.0), 128},
        {"%p", Allowance(L"%p", nullptr), 32},
        {"%n", Allowance(L"%d%n", 1, static_cast<int*>(nullptr)), 32},
        {"mixed", Allowance(L"a%sb%dc", L"xyz", 1), 3 + 3 + 32},
        {"unknown type", Allowance(L"%y"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.allowance, c.expected) << c.name;
}

TEST_F(RefStringTest, FormatWritesOrEmptiesOnOverflow) {
    struct Case {
        const char* name;
        std::function<void(CRefString&)> format;
        std::wstring expected;
    };
    // With %6.2s the text is cut to ab and then padded with four spaces; a star width of -4 means
    // left-aligned in 4. 1e200 printed with %f takes 201 digits, a point and 6 decimals, 208
    // characters against an allowance of 128, so the string ends up empty. When the string's own
    // text is an argument, the old buffer must stay readable until the new text is written.
    const std::vector<Case> cases = {
        {"%% yields one percent", [](CRefString& s) { s.Format(L"100%%"); }, L"100%"},
        {"null text", [](CRefString& s) { s.Format(L"[%s]", static_cast<const wchar_t*>(nullptr)); }, L"[(null)]"},
        {"numbers and text", [](CRefString& s) { s.Format(L"%s=%d,%04X", L"n", -3, 0x2b); }, L"n=-3,002B"},
        {"narrow text", [](CRefString& s) { s.Format(L"%S|%hs", "ab", "cd"); }, L"ab|cd"},
        {"character", [](CRefString& s) { s.Format(L"%c%c", L'o', L'k'); }, L"ok"},
        {"precision before width", [](CRefString& s) { s.Format(L"%6.2s|", L"abcdef"); }, L"    ab|"},
        {"negative star width", [](CRefString& s) { s.Format(L"%*s|", -4, L"ab"); }, L"ab  |"},
        {"float", [](CRefString& s) { s.Format(L"%.2f", 2.5); }, L"2.50"},
        {"float beyond the allowance", [](CRefString& s) { s.Format(L"%f", 1e200); }, L""},
        {"own text as argument", [](CRefString& s) { s = L"abc"; s.Format(L"%s-%s", s.GetString(), s.GetString()); },
         L"abc-abc"},
        {"null format keeps the text", [](CRefString& s) { s = L"kept"; s.Format(nullptr); }, L"kept"},
    };
    for (const Case& c : cases) {
        // Starts with text so that the overflow row has something to lose; an initially empty
        // string would pass without being cleared.
        CRefString s(L"previous");
        c.format(s);
        EXPECT_EQ(Text(s), c.expected) << c.name;
        // The stored length must match the terminating zero. A length taken from the allowance and
        // not from the text written would be too large.
        EXPECT_EQ(static_cast<size_t>(s.GetLength()), wcslen(s.GetString())) << c.name;
    }
}

TEST_F(RefStringTest, LoadStringGrowsPastTheFirstBuffer) {
    struct Case {
        UINT id;
        BOOL loaded;
        size_t length;
        wchar_t fill;
    };
    // A fill of 0 means that only the lengths are compared. The long texts repeat one character,
    // so the expected string can be built from length and fill.
    const Case cases[] = {
        {IDS_TEST_SHORT, TRUE, 10, 0},
        {IDS_TEST_511, TRUE, 511, L'a'},
        {IDS_TEST_600, TRUE, 600, L'b'},
        {IDS_TEST_1500, TRUE, 1500, L'c'},
        {9999, FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        // A failed load must not leave the earlier text behind: for id 9999 the length is expected
        // to be 0.
        CRefString s(L"previous");
        EXPECT_EQ(s.LoadString(c.id), c.loaded) << c.id;
        EXPECT_EQ(static_cast<size_t>(s.GetLength()), c.length) << c.id;
        EXPECT_EQ(wcslen(s.GetString()), c.length) << c.id;
        if (c.fill) {
            EXPECT_EQ(Text(s), std::wstring(c.length, c.fill)) << c.id;
        }
    }
    CRefString fromModule;
    EXPECT_TRUE(fromModule.LoadString(IDS_TEST_SHORT, GetModuleHandleW(nullptr)));
    EXPECT_EQ(Text(fromModule), L"short text");
}

TEST_F(RefStringTest, SmallPointerValuesAreResourceIds) {
    // MAKEINTRESOURCEW stores a 16-bit id in the pointer itself, so the constructor has to
    // recognise such small values and look the id up, since reading through them as an address
    // would fault.
    EXPECT_EQ(Text(CRefString(MAKEINTRESOURCEW(1033))), L"text of resource 1033");
    EXPECT_TRUE(UsesSharedEmpty(CRefString(MAKEINTRESOURCEW(9999))));
    const wchar_t text[] = L"real text";
    EXPECT_EQ(Text(CRefString(text)), L"real text");

    CRefString formatted;
    formatted.FormatResource(IDS_TEST_FORMAT, L"list", 3);
    EXPECT_EQ(Text(formatted), L"list has 3 items");
}

TEST_F(RefStringTest, ResourcesResolveAgainstTheCurrentModule) {
    HMODULE previous = CRefString::GetResourceModule();
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // No assertion stands between the change and the restore, so the shared module is set back in
    // any case.
    CRefString::SetResourceModule(kernel);
    CRefString fromOther;
    fromOther.LoadString(IDS_TEST_600);
    CRefString::SetResourceModule(previous);
    // Only a difference is expected, because what another module holds under this id, if anything,
    // is not fixed.
    EXPECT_NE(Text(fromOther), std::wstring(600, L'b'));
}

TEST_F(RefStringTest, AnsiTextIsConvertedAndReusesRoom) {
    EXPECT_EQ(Text(CRefString("ansi text")), L"ansi text");
    CRefString s(L"a longer previous text");
    const wchar_t* before = s.GetString();
    // Five characters fit in the buffer of the 22-character text, which has no other owner, so the
    // address stays the same. The 39 characters assigned next do not fit.
    s = "short";
    EXPECT_EQ(Text(s), L"short");
    EXPECT_EQ(s.GetString(), before);
    s = "a text longer than the previous one was";
    EXPECT_EQ(Text(s), L"a text longer than the previous one was");
}

TEST_F(RefStringTest, WideToAnsiSizesAndWrites) {
    char out[8];
    // Without an output buffer the call returns the size needed, 3 characters and the zero. With a
    // buffer the size is a limit, and text that does not fit returns 0, as the 9 bytes of the last
    // call do against 4.
    EXPECT_EQ(WideToAnsi(nullptr, L"abc", 0), 4);
    EXPECT_EQ(WideToAnsi(out, L"abc", 0), 0);
    // Filled with x so that the comparison below passes only if the call wrote the terminating
    // zero itself.
    memset(out, 'x', sizeof(out));
    EXPECT_EQ(WideToAnsi(out, L"abc", 4), 4);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(WideToAnsi(out, L"too long", 4), 0);
}

TEST_F(RefStringTest, CopiesMayBeReleasedOnManyThreads) {
    CRefString shared(L"shared between threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            // Four threads make 160000 copies in all and release each one. If a count were lost
            // between threads, refs would not return to 1 or the buffer would be freed while still
            // in use.
            for (int i = 0; i < 20000; ++i) {
                CRefString copy(shared);
                CRefString another = copy;
            }
        });
    // Joined before refs is read and before the string the threads refer to goes out of scope.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared.GetData()->refs, 1);
    EXPECT_EQ(Text(shared), L"shared between threads");
}

}  // namespace
