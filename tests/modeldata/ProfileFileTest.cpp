/*
 * Runs the profile-text parser on literal input and compares its return code and the sections it
 * leaves behind. Tables drive the grammar cases: a whole text goes through Parse, a value text
 * through ParseProfileValues and a raw buffer through SplitTextLines. Results are flattened to one
 * string by Join and Dump, so that an expectation fits on one table row. Outputs are mostly seeded
 * with a stale value first, which shows whether a call replaces, clears or leaves them.
 * Expectations on double-byte text branch on the process code page, and a closing fuzz loop checks
 * the functions against each other on mutated bytes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/DbcsText.h"
#include "modeldata/ProfileFile.h"
#include "tests/common/Mutations.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// Code page 932 run: the double-byte cases below expect their pairs kept.
bool DoubleByteCodePage() { return GetACP() == 932; }

// An empty list and a list holding one empty string both join to "", so a caller that must tell
// them apart has to check the size too.
std::string Join(const ProfileValues& values) {
    std::string s;
    for (size_t i = 0; i < values.size(); ++i)
        s += (i ? "|" : "") + values[i];
    return s;
}

// The whole parsed file as "[section]key=v1|v2;" in map order.
std::string Dump(const VxUtilProfileFile& file) {
    std::string s;
    for (const auto& [section, keys] : file) {
        // The header is written before the keys are looked at, so a section with no keys would
        // still show as "[S]". An expected dump of "" therefore proves that the map has no entry
        // at all.
        s += "[" + section + "]";
        for (const auto& [key, values] : keys)
            s += key + "=" + Join(values) + ";";
    }
    return s;
}

// Passes the length without the terminator, so Parse gets exactly the characters of the string,
// and a text without a final newline tests the end of the length.
int ParseText(VxUtilProfileFile& file, const std::string& text) {
    return file.Parse(text.data(), static_cast<int>(text.size()));
}

// The name becomes part of the generated test name, so it has to be unique in its table and made
// of letters, digits and underscores.
struct ParseCase {
    const char* name;
    const char* text;
    // In the table 0 is success, 3 goes with an unclosed header or a malformed key line, and 7
    // with a refused directive or a key repeated in its section.
    int code;
    // Also compared when the code is not 0: what was read before the failing line stays in the
    // file.
    const char* dump;
};

class ProfileParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ProfileParse, GivesCodeAndContents) {
    const auto& c = GetParam();
    VxUtilProfileFile file;
    EXPECT_EQ(ParseText(file, c.text), c.code);
    // For "key_twice" the code is 7 and the dump still has to be "[S]a=1;": the first value is
    // kept and the second does not overwrite it.
    EXPECT_EQ(Dump(file), c.dump);
}

// In "elif_does_not_reopen" the WIN32 branch is taken, so a=1 is stored, the MAC and #else
// branches are both skipped, and d=4 counts again after #endif. Keys before any header go to the
// section with the empty name, which sorts first: "[]a=1;[S]b=2;". Lines in a skipped branch are
// not checked for syntax, so "[Mac" without its bracket gives no error there, while "[Sec" in
// active text gives 3.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ProfileParse,
    testing::Values(
        ParseCase{"if_else_endif", "#if WIN32\n[S]\na=1\n#else\nb=2\n#endif\n", 0, "[S]a=1;"},
        ParseCase{"else_first", "#else\n", 7, ""},
        ParseCase{"if_twice", "#if WIN32\n#if WIN32\n", 7, ""},
        ParseCase{"elif_after_endif", "#if WIN32\n#endif\n#elif MAC\n", 7, ""},
        ParseCase{"else_after_else", "#if MAC\n#else\n#else\n", 7, ""},
        ParseCase{"if_after_else", "#if MAC\n#else\n#if WIN32\n", 7, ""},
        ParseCase{"other_platform_then_else", "[S]\n#if MACOSX\na=1\n#else\nb=2\n#endif\n", 0, "[S]b=2;"},
        ParseCase{"elif_does_not_reopen", "[S]\n#if WIN32\na=1\n#elif MAC\nb=2\n#else\nc=3\n#endif\nd=4\n", 0,
                  "[S]a=1;d=4;"},
        ParseCase{"elif_own_platform", "[S]\n#if MAC\na=1\n#elif WIN32\nb=2\n#endif\n", 0, "[S]b=2;"},
        ParseCase{"symbol_case_sensitive", "#if win32\n", 7, ""},
        ParseCase{"unknown_symbol", "#if LINUX\n", 7, ""},
        ParseCase{"missing_symbol", "#if\n", 7, ""},
        ParseCase{"unknown_directive", "#ifdef WIN32\n", 7, ""},
        ParseCase{"directive_blanks_and_comment", "  #  if   WIN32 ; note\n[S]\na=1\n# endif\n", 0, "[S]a=1;"},
        ParseCase{"open_if_at_end", "[S]\n#if WIN32\na=1\n", 0, "[S]a=1;"},
        ParseCase{"inactive_lines_not_parsed", "[S]\n#if MAC\nnot a key\n[Mac\n#endif\na=1\n", 0, "[S]a=1;"},
        ParseCase{"header_unclosed", "[S]\na=1\n[Sec\nb=2\n", 3, "[S]a=1;"},
        ParseCase{"header_trailing_text", "[Sec] text ; here\na=1\n", 0, "[Sec]a=1;"},
        ParseCase{"header_keeps_blanks", "[ My Sec ]\na=1\n", 0, "[ My Sec ]a=1;"},
        ParseCase{"key_twice", "[S]\na=1\na=2\n", 7, "[S]a=1;"},
        ParseCase{"key_in_two_sections", "[S]\na=1\n[T]\na=2\n", 0, "[S]a=1;[T]a=2;"},
        ParseCase{"section_reopened", "[S]\na=1\n[T]\nb=2\n[S]\nc=3\n", 0, "[S]a=1;c=3;[T]b=2;"},
        ParseCase{"same_key_after_reopen", "[S]\na=1\n[T]\n[S]\na=2\n", 7, "[S]a=1;"},
        ParseCase{"sections_without_keys_absent", "[S]\n[T]\n; only a comment\n", 0, ""},
        ParseCase{"keys_before_header", "a=1\n[S]\nb=2\n", 0, "[]a=1;[S]b=2;"},
        ParseCase{"comment_and_empty_lines", "[S]\n   ; comment a=1\n\n\t\na=1\n", 0, "[S]a=1;"},
        ParseCase{"key_alone", "[S]\nkey\n", 3, ""},
        ParseCase{"key_then_semicolon", "[S]\nkey;x=1\n", 3, ""},
        ParseCase{"two_words_before_equals", "[S]\na b = 1\n", 3, ""},
        ParseCase{"blanks_around_equals", "[S]\n  key   =   v  \n", 0, "[S]key=v;"},
        ParseCase{"empty_key_ignored", "[S]\n= 1\na=2\n", 0, "[S]a=2;"},
        ParseCase{"no_value", "[S]\na=\nb= ; none\n", 0, "[S]a=;b=;"},
        ParseCase{"quoted_values", "[S]\nk=x,\"y;z\"\"w\"\n", 0, "[S]k=x|y;z\"w;"},
        ParseCase{"unterminated_quote", "[S]\nk=\"open, still\n", 0, "[S]k=open, still;"},
        ParseCase{"crlf_and_eof_marker", "[S]\r\na=1\r\n\x1A", 0, "[S]a=1;"},
        ParseCase{"cr_only_lines", "[S]\ra=1\rb=2", 0, "[S]a=1;b=2;"},
        ParseCase{"case_sensitive_keys", "[S]\nKey=1\nkey=2\n", 0, "[S]Key=1;key=2;"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ValuesCase {
    const char* name;
    const char* text;
    const char* values;
    // Tells no values from one empty value, which the joined text alone cannot do.
    size_t count;
};

class ProfileValueList : public testing::TestWithParam<ValuesCase> {};

TEST_P(ProfileValueList, SplitsAsTheGrammarSays) {
    const auto& c = GetParam();
    // The stale entry must be gone afterwards, which shows that the list is replaced and not
    // appended to.
    ProfileValues values{"stale"};
    EXPECT_EQ(ParseProfileValues(values, c.text), 0);
    EXPECT_EQ(values.size(), c.count);
    EXPECT_EQ(Join(values), c.values);
}

// The end of the text after a comma adds an empty value, so "a," gives two, but a comment after
// the comma adds none, so "a,;c" gives one. A second word ends the whole list: in "a b, c" the c
// is lost along with the b. Blanks count inside quotes and are dropped around them.
INSTANTIATE_TEST_SUITE_P(Grammar, ProfileValueList,
                         testing::Values(ValuesCase{"blanks_around_commas", "1, 2 ,3", "1|2|3", 3},
                                         ValuesCase{"second_word_ends_list", "a b, c", "a", 1},
                                         ValuesCase{"quoted_with_doubled_quote", "x,\"y;z\"\"w\"", "x|y;z\"w", 2},
                                         ValuesCase{"trailing_comma", "a,", "a|", 2},
                                         ValuesCase{"trailing_comma_blanks", "a,  ", "a|", 2},
                                         ValuesCase{"leading_comma", ",b", "|b", 2},
                                         ValuesCase{"comment_after_comma", "a,;c", "a", 1},
                                         ValuesCase{"comment_after_value", "a ; b, c", "a", 1},
                                         ValuesCase{"semicolon_ends_unquoted", "a;b", "a", 1},
                                         ValuesCase{"quoted_blanks_and_commas", "\" a, b \" , c", " a, b |c", 2},
                                         ValuesCase{"empty_quoted", "\"\",x", "|x", 2},
                                         ValuesCase{"text_after_quote", "\"a\"b, c", "a", 1},
                                         ValuesCase{"empty", "", "", 0},
                                         ValuesCase{"only_comment", "  ; c", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A null text is told from an empty one by the code, 2 against 0, and the list is emptied in both
// cases.
TEST(ProfileValueList, NullTextIsNoInput) {
    ProfileValues values{"x"};
    EXPECT_EQ(ParseProfileValues(values, nullptr), 2);
    EXPECT_TRUE(values.empty());
}

// Text and lines are std::string and not char pointers, so that a row can hold a zero byte; the
// last row does, with its length of 5 given explicitly.
struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class TextLines : public testing::TestWithParam<SplitCase> {};

TEST_P(TextLines, EndsLinesAtCrLf) {
    const auto& c = GetParam();
    std::vector<std::string> lines;
    EXPECT_EQ(SplitTextLines(lines, c.text.data(), static_cast<int>(c.text.size())), 0);
    EXPECT_EQ(lines, c.lines);
}

// CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty line in the middle. A final
// line end adds no empty last line. The 0x1A byte is dropped wherever it stands, as in
// "marker_inside", whose literal is split because the b would otherwise be read as a further hex
// digit of the escape.
INSTANTIATE_TEST_SUITE_P(Split, TextLines,
                         testing::Values(SplitCase{"mixed_endings", "a\r\nb\n\nc", {"a", "b", "", "c"}},
                                         SplitCase{"final_crlf", "a\r\n", {"a"}},
                                         SplitCase{"eof_marker", "a\x1A", {"a"}},
                                         SplitCase{"marker_inside", "a\x1A" "b\n", {"ab"}},
                                         SplitCase{"cr_cr_lf", "a\r\r\nb", {"a", "", "b"}},
                                         SplitCase{"lf_cr", "a\n\rb", {"a", "", "b"}},
                                         SplitCase{"only_newlines", "\n\n", {"", ""}},
                                         SplitCase{"length_bounds_text", std::string("ab\0cd", 5), {std::string("ab\0cd", 5)}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLines, NullOrEmptyIsNoInput) {
    std::vector<std::string> lines;
    EXPECT_EQ(SplitTextLines(lines, nullptr, 3), 2);
    EXPECT_EQ(SplitTextLines(lines, "a", 0), 2);
    EXPECT_EQ(SplitTextLines(lines, "a", -1), 2);
    EXPECT_TRUE(lines.empty());
}

// A length of 4 covers a, b, the newline and c, so the d that follows in memory must not reach the
// second line.
TEST(TextLines, LengthStopsBeforeTrailingByte) {
    std::vector<std::string> lines;
    EXPECT_EQ(SplitTextLines(lines, "ab\ncd", 4), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "c"}));
}

TEST(ProfileFile, NullOrEmptyTextGivesTwoAndEmptiesSections) {
    VxUtilProfileFile file;
    ASSERT_EQ(ParseText(file, "[S]\na=1\n"), 0);
    EXPECT_EQ(file.Parse(nullptr, 5), 2);
    EXPECT_TRUE(file.empty());
    // Filled again so that the second call, with a length of 0, also has sections to empty.
    ASSERT_EQ(ParseText(file, "[S]\na=1\n"), 0);
    EXPECT_EQ(file.Parse("[S]", 0), 2);
    EXPECT_TRUE(file.empty());
}

// The header of the first text has no keys and leaves no section, yet its name stays current, so
// the key of the second text, which has no header, lands in it.
TEST(ProfileFile, CurrentSectionSurvivesTheNextParse) {
    VxUtilProfileFile file;
    ASSERT_EQ(ParseText(file, "[Kept]\n"), 0);
    ASSERT_EQ(ParseText(file, "a=1\n"), 0);
    EXPECT_EQ(Dump(file), "[Kept]a=1;");
}

// The first text ends inside an open #if MAC. If that state carried over, the #if of the second
// text would be a nested one and be refused with 7, as in "if_twice".
TEST(ProfileFile, EachParseStartsWithFreshConditionals) {
    VxUtilProfileFile file;
    ASSERT_EQ(ParseText(file, "[S]\n#if MAC\n"), 0);
    EXPECT_EQ(file.ActiveMask(), 6u);
    ASSERT_EQ(ParseText(file, "#if WIN32\na=1\n#endif\n"), 0);
    EXPECT_EQ(Dump(file), "[S]a=1;");
    EXPECT_EQ(file.ActiveMask(), 7u);
}

// Feeds single lines to one object, so each row depends on the rows before it. #if MACOSX makes 4
// active and leaves 3 of the 7; #elif MAC makes 6 active and leaves 1; #else takes that 1 and
// leaves 0; #endif puts the active mask back to 7.
TEST(ProfileFile, MasksFollowTheDirectives) {
    struct Step {
        const char* line;
        unsigned long active, remaining;
    };
    const Step steps[] = {{"#if MACOSX", 4, 3}, {"#elif MAC", 6, 1}, {"#else", 1, 0}, {"#endif", 7, 0}};
    VxUtilProfileFile file;
    for (const auto& s : steps) {
        ASSERT_EQ(file.ParseLine(s.line), 0) << s.line;
        EXPECT_EQ(file.ActiveMask(), s.active) << s.line;
        EXPECT_EQ(file.RemainingMask(), s.remaining) << s.line;
    }
}

TEST(ProfileFile, GetValueFindsOnlyExistingKeys) {
    VxUtilProfileFile file;
    ASSERT_EQ(ParseText(file, "[S]\na=1,2\n"), 0);
    ProfileValues values{"untouched"};
    // Starts at a value that is neither 0 nor 1, so the check shows that the call sets it.
    int found = 7;
    EXPECT_EQ(file.GetValue("S", "a", values, found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(Join(values), "1|2");
    // A missing key, a missing section and a section name in the wrong case are no errors: the
    // code is 0, found is 0 and the list keeps its content. The list is seeded again each time, so
    // that no pair can hide a change made by the one before.
    for (auto [section, key] : {std::pair{"S", "b"}, std::pair{"T", "a"}, std::pair{"s", "a"}}) {
        values = {"untouched"};
        EXPECT_EQ(file.GetValue(section, key, values, found), 0);
        EXPECT_EQ(found, 0) << section << "." << key;
        EXPECT_EQ(Join(values), "untouched");
    }
}

TEST(ProfileFile, EnumeratesKeysInOrderFromACopy) {
    VxUtilProfileFile file;
    ASSERT_EQ(ParseText(file, "[S]\nb=2\na=1\nc=\"x y\"\n"), 0);
    int has = 0;
    ASSERT_EQ(file.FirstKey("S", has), 0);
    ASSERT_EQ(has, 1);
    ASSERT_EQ(ParseText(file, "[Other]\nz=9\n"), 0);  // must not disturb the enumeration
    std::string seen;
    // The call that delivers the last key also sets end; there is no extra call after it. An extra
    // one would append "=;" to the collected text. That is why FirstKey has to report a key before
    // the loop may start.
    int end = 0;
    while (!end) {
        std::string key;
        ProfileValues values;
        ASSERT_EQ(file.NextKey(key, values, end), 0);
        seen += key + "=" + Join(values) + ";";
    }
    EXPECT_EQ(seen, "a=1;b=2;c=x y;");
}

// A header without keys leaves no section, so "Empty" answers just as "Missing" does: code 0 and
// no key.
TEST(ProfileFile, FirstKeyOnMissingOrEmptySection) {
    VxUtilProfileFile file;
    ASSERT_EQ(ParseText(file, "[S]\na=1\n[Empty]\n"), 0);
    int has = 5;
    EXPECT_EQ(file.FirstKey("Missing", has), 0);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(file.FirstKey("Empty", has), 0);
    EXPECT_EQ(has, 0);
}

// A line buffer of fixed size would cut or split a value of 100000 characters, so the stored value
// is compared in full.
TEST(ProfileFile, OverlongLinesAreTakenWhole) {
    std::string value(100000, 'v');
    VxUtilProfileFile file;
    ASSERT_EQ(ParseText(file, "[S]\nlong=" + value + "\n"), 0);
    ProfileValues values;
    int found = 0;
    file.GetValue("S", "long", values, found);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(values.at(0), value);
}

// With doubled set, a pair of end characters counts as one character of the token: a""b"c gives
// a"b and stops at the third quote. Without it the scan stops at the first quote and gives a. The
// returned position points at the character that stopped the scan, not past it, and at the
// terminator when nothing did. A stop of 0 means no second stop character.
TEST(ProfileToken, StopsAtEndStopOrBlank) {
    struct Case {
        const char* text;
        char end;
        bool blank, doubled;
        char stop;
        const char* token;
        const char* rest;
    };
    const Case cases[] = {
        {"key = v", '=', true, false, ';', "key", "= v"},
        {"key;x", '=', true, false, ';', "key", ";x"},
        {"a\"\"b\"c", '"', false, true, 0, "a\"b", "\"c"},
        {"a\"\"b\"c", '"', false, false, 0, "a", "\"\"b\"c"},
        {"name]rest", ']', false, false, 0, "name", "]rest"},
        {"to end", ']', false, false, 0, "to end", ""},
    };
    for (const auto& c : cases) {
        std::string token = "stale";
        const char* pos = nullptr;
        EXPECT_EQ(ScanProfileToken(token, c.text, c.end, c.blank, c.doubled, c.stop, &pos), 0) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
        EXPECT_STREQ(pos, c.rest) << c.text;
    }
    std::string token = "stale";
    // Null text gives 2 and clears the token, and the position pointer may be null as well.
    EXPECT_EQ(ScanProfileToken(token, nullptr, ']', false, false, 0, nullptr), 2);
    EXPECT_TRUE(token.empty());
}

// A line without a key is a success, so the caller has to look at the key, which is emptied, to
// know that there is nothing to store.
TEST(ProfileKeyLine, CommentOrEmptyGivesNoKey) {
    for (const char* line : {"", ";x=1"}) {
        std::string key = "stale";
        ProfileValues values;
        EXPECT_EQ(ParseProfileKeyLine(key, values, line), 0);
        EXPECT_TRUE(key.empty());
    }
}

// The double-byte cases hold in any code page: under 932 (the test run with
// a Japanese locale) the pairs stay whole, elsewhere 0x81 is a plain byte.
TEST(CodePage, RunsUnderTheExpectedCodePage) {
    // Without the variable the test passes unchecked. With it, a run meant for one code page fails
    // here when it really has another, where the tests below would just take their other branch.
    const char* expected = std::getenv("QZ_EXPECT_ACP");
    if (expected) {
        EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
    }
}

// Under 932 the 0x81 and the newline after it form one pair, so that newline belongs to the line
// and the next one ends it. Elsewhere both newlines end a line, which gives an empty one between
// them.
TEST(CodePage, LineEndingTrailByteStaysInTheLine) {
    const char text[] = "k=\x81\n\nx";
    std::vector<std::string> lines;
    ASSERT_EQ(SplitTextLines(lines, text, 6), 0);
    if (DoubleByteCodePage())
        EXPECT_EQ(lines, (std::vector<std::string>{"k=\x81\n", "x"}));
    else
        EXPECT_EQ(lines, (std::vector<std::string>{"k=\x81", "", "x"}));
}

// The length of 2 ends right after the lead byte. The newline behind it must be neither joined to
// it nor read, so the result is the same in any code page.
TEST(CodePage, LeadByteAtTheEndOfTheLengthIsAlone) {
    std::vector<std::string> lines;
    ASSERT_EQ(SplitTextLines(lines, "a\x81\n", 2), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"a\x81"}));
}

// Under 932 the first bracket is the second half of a pair and the next one closes the header.
// Elsewhere the first closes it and the other is ignored as trailing text.
TEST(CodePage, PairWithBracketTrailStaysInSectionName) {
    VxUtilProfileFile file;
    ASSERT_EQ(ParseText(file, "[\x81]]\na=1\n"), 0);
    EXPECT_EQ(file.CurrentSection(), DoubleByteCodePage() ? "\x81]" : "\x81");
}

// Under 932 the first quote after 0x81 belongs to the pair and the second closes the value, so z
// is a second value. Elsewhere the two quotes are a doubled quote, and the value runs on
// unterminated to the end.
TEST(CodePage, PairWithQuoteTrailStaysInValue) {
    ProfileValues values;
    ASSERT_EQ(ParseProfileValues(values, "\"\x81\"\", z"), 0);
    EXPECT_EQ(Join(values), DoubleByteCodePage() ? "\x81\"|z" : "\x81\", z");
}

// A lead byte followed by the terminator is not a pair; taking it for one would carry a scan past
// the end of the string.
TEST(CodePage, LeadPairNeedsTwoNonZeroBytes) {
    EXPECT_FALSE(IsDbcsLeadPair(nullptr));
    EXPECT_FALSE(IsDbcsLeadPair(""));
    EXPECT_FALSE(IsDbcsLeadPair("\x81"));
    EXPECT_FALSE(IsDbcsLeadPair("ab"));
    EXPECT_EQ(IsDbcsLeadPair("\x81\x40"), DoubleByteCodePage());
}

// Compares positions, not text. The double-byte blank 0x81 0x40 and the byte 0xA0 end the run,
// while vertical tab and form feed are skipped.
TEST(Blanks, SkipBlanksStopsWhereItShould) {
    struct Case {
        const char* text;
        size_t stop;
    };
    const Case cases[] = {{"  \tx", 3}, {" \x81\x40", 1}, {"   ", 3}, {"\r\n\v\fa", 4}, {" \xA0 a", 1}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SkipBlanksA(c.text), c.text + c.stop) << c.text;
    EXPECT_EQ(SkipBlanksA(nullptr), nullptr);
}

// Preset files of any content, each against a page without access: the
// whole text with its length and no terminator, each line and value text
// with its terminator as the last byte. Every parse ends with one of the
// parser's codes and the same text always gives the same sections.
TEST(ProfileFuzz, RandomAndMutatedTexts) {
    // Covers each kind of line once: comment, directive branches, headers, quoted, doubled and
    // empty values, lead bytes and the end marker, so that small mutations land near real syntax.
    const std::string seed =
        "; preset file\r\n"
        "#if WIN32\n[Paper]\nsize = \"A4\", 210, 297 ; mm\nname = \"say \"\"hi\"\"\", , last,\n"
        "#elif MAC\n[Mac]\nx=1\n#else\ny=2\n#endif\n"
        "[Second]\n\x81\x40key = \x82\xA0, \"\x81\"\"\nk2=v\x1A\r\n";
    const std::vector<BYTE> meaningful = {'[', ']', '"', ',', ';', '#', '=', '\n', '\r', ' ', '\t',
                                          0x1A, 0x81, 0x40, 0x82, 0};
    const std::vector<BYTE> good(seed.begin(), seed.end());
    std::mt19937 random(20261218);
    int parsed = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::vector<BYTE> bytes = FuzzRound(random, round, good, 10, meaningful);
        // Parse answers an empty text with 2, which is not among the codes accepted below.
        if (bytes.empty()) continue;
        GuardedBuffer text(bytes.size());
        std::memcpy(text.data(), bytes.data(), bytes.size());
        const char* chars = reinterpret_cast<const char*>(text.data());
        const int length = static_cast<int>(bytes.size());

        VxUtilProfileFile file, again;
        const int code = file.Parse(chars, length);
        EXPECT_TRUE(code == kProfileOk || code == kProfileSyntax || code == kProfileBadDirective) << code;
        // A second, fresh object on the same bytes would differ if the result depended on anything
        // but the text.
        EXPECT_EQ(again.Parse(chars, length), code);
        EXPECT_EQ(Dump(again), Dump(file));
        if (code == kProfileOk && !file.empty()) ++parsed;
        for (const auto& [section, keys] : file) {
            int hasKeys = 0;
            ASSERT_EQ(file.FirstKey(section, hasKeys), kProfileOk);
            EXPECT_EQ(hasKeys, keys.empty() ? 0 : 1);
            size_t seen = 0;
            // Starts at the end when the section has no keys, because NextKey may be called only
            // after FirstKey has reported one.
            for (int end = hasKeys ? 0 : 1; !end;) {
                std::string key;
                ProfileValues values;
                ASSERT_EQ(file.NextKey(key, values, end), kProfileOk);
                int found = 0;
                ProfileValues stored;
                ASSERT_EQ(file.GetValue(section, key, stored, found), kProfileOk);
                EXPECT_EQ(found, 1);
                EXPECT_EQ(stored, values);
                ++seen;
            }
            EXPECT_EQ(seen, keys.size());
        }

        std::vector<std::string> lines;
        ASSERT_EQ(SplitTextLines(lines, chars, length), kProfileOk);
        for (const std::string& line : lines) {
            // One byte more than the line, for its terminator. A line may hold a zero byte of its
            // own, and the parsers then stop at that one.
            GuardedBuffer terminated(line.size() + 1);
            std::memcpy(terminated.data(), line.c_str(), line.size() + 1);
            const char* lineText = reinterpret_cast<const char*>(terminated.data());
            std::string key;
            ProfileValues values;
            const int lineCode = ParseProfileKeyLine(key, values, lineText);
            EXPECT_TRUE(lineCode == kProfileOk || lineCode == kProfileSyntax) << lineCode;
            EXPECT_EQ(ParseProfileValues(values, lineText), kProfileOk);
            std::string token;
            const char* stop = nullptr;
            EXPECT_EQ(ScanProfileToken(token, lineText, '"', true, true, ';', &stop), kProfileOk);
            EXPECT_TRUE(stop >= lineText && stop <= lineText + line.size());
        }
    }
    // Guards against a loop that proves nothing: if nearly every mutated text failed early or came
    // out empty, the section checks above would hardly run.
    EXPECT_GT(parsed, 40) << "the mutations reach the sections";
}

}  // namespace
