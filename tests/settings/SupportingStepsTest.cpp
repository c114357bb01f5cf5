// Steps of the defaults, the propagation, the paper rules and the
// print-mode selection that the queries rely on.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"

namespace {

// The limit counts the terminating zero, so 24 bytes hold 23 single-byte characters and a limit of
// 1 leaves an empty text. The row with 23 characters is the longest that passes uncut.
TEST(AnsiText, CutToTheByteLimit) {
    const struct {
        std::wstring text;
        int limit;
        std::wstring expected;
    } cases[] = {
        {std::wstring(30, L'a'), 24, std::wstring(23, L'a')},
        {std::wstring(23, L'b'), 24, std::wstring(23, L'b')},
        {std::wstring(24, L'c'), 24, std::wstring(23, L'c')},
        {std::wstring(70, L'd'), 64, std::wstring(63, L'd')},
        {L"", 24, L""},
        {L"short", 1, L""},
    };
    for (const auto& c : cases) {
        // The buffer is filled with # first, so a cut that forgot its terminator would show the
        // old characters in the comparison.
        std::vector<wchar_t> text(MAX_PATH, L'#');
        std::memcpy(text.data(), c.text.c_str(), (c.text.size() + 1) * sizeof(wchar_t));
        TruncateToAnsiBytes(text.data(), MAX_PATH, c.limit);
        EXPECT_EQ(std::wstring(text.data()), c.expected) << c.text.size() << "/" << c.limit;
    }
    // There is nothing to compare here; the call only has to return when given no text.
    TruncateToAnsiBytes(nullptr, MAX_PATH, 24);
    wchar_t unterminated[8];
    std::wmemset(unterminated, L'x', 8);
    // The limit of 24 is larger than the buffer, so only the buffer size can stop the scan. With
    // no end found within 8 characters the text is emptied instead of cut.
    TruncateToAnsiBytes(unterminated, 8, 24);
    EXPECT_EQ(unterminated[0], 0) << "a text without its end within the buffer is not read past it";
}

// Under a double-byte code page a character that would cross the limit
// goes whole (run with the Japanese locale by its own CTest entry).
TEST(AnsiText, DoubleByteCharactersGoWhole) {
    wchar_t expected[8] = {};
    // A nonzero return means the variable is set. It turns the skip below into a failure, so the
    // run meant for the Japanese locale can't pass without having tested anything.
    const bool required = GetEnvironmentVariableW(L"QZ_EXPECT_ACP", expected, 8) != 0;
    if (GetACP() != 932) {
        ASSERT_FALSE(required) << "the Japanese code page was asked for, the code page is " << GetACP();
        GTEST_SKIP() << "needs the Japanese ANSI code page";
    }
    // The first double-byte character would fill bytes 23 and 24 and leave no room for the
    // terminator, so both characters go.
    std::wstring text = std::wstring(22, L'a') + L"\x65E5\x672C";  // 22 + 2 + 2 bytes
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(0);
    TruncateToAnsiBytes(buffer.data(), buffer.size(), 24);
    EXPECT_EQ(std::wstring(buffer.data()), std::wstring(22, L'a'));
    // One letter fewer: 21 + 2 bytes and the terminator make exactly 24, so the first double-byte
    // character stays and the second goes.
    text = std::wstring(21, L'a') + L"\x65E5\x672C";
    buffer.assign(text.begin(), text.end());
    buffer.push_back(0);
    TruncateToAnsiBytes(buffer.data(), buffer.size(), 24);
    EXPECT_EQ(std::wstring(buffer.data()), std::wstring(21, L'a') + L"\x65E5");
}

TEST(Defaults, LocaleAndPaperFlags) {
    Settings s = SettingsFor(kBase);
    wchar_t measure[3] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 3);
    // Windows reports "1" for the US system and "0" for metric. The expected value is read from
    // the machine, so the test holds under either locale.
    EXPECT_EQ(s->IsMetricLocale(), std::wstring(measure) == L"1" ? 0 : 1);
    const struct {
        // Paper 0 answers to kind 1 but not to 2, paper 1 to 2 and to 3, paper 2 to neither bit of
        // 3. A paper index past the table gives 0.
        int paper, kinds, set;
    } cases[] = {{0, 1, 1}, {0, 2, 0}, {1, 2, 1}, {1, 3, 1}, {2, 3, 0}, {99, 3, 0}};
    for (const auto& c : cases) EXPECT_EQ(s->IsCapabilitySet(c.paper, c.kinds), c.set) << c.paper << "/" << c.kinds;
    s.Put<DWORD>(896, 16);
    EXPECT_EQ(s->IsMetricUnits(), 1);
    // 0x91 without 16 is 0x81, so other bits are set while the deciding one is clear.
    s.Put<DWORD>(896, 0x91 & ~16);
    EXPECT_EQ(s->IsMetricUnits(), 0);
}

// The first paper of the source flagged for the user's locale, else its
// first paper, else paper 0.
TEST(PaperRules, DefaultPaperOfTheSource) {
    // The default depends on the locale of the machine, so a first object finds out which expected
    // column applies.
    Settings probe = SettingsFor(kBase);
    const bool metric = probe->IsMetricLocale() != 0;
    const struct {
        const wchar_t* file;
        short sourceIndex;
        int metricPaper, inchPaper;
    } cases[] = {
        {kBase, 0, 0, 1},     // A4 or Letter
        {kBase, 1, 0, 1},
        {kOptions, 4, 0, 0},  // no paper for source 15
        {kOptions, 5, 3, 3},  // only Legal, flagged for neither
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<short>(324, c.sourceIndex);
        EXPECT_EQ(s->GetDefaultPaperIndexForSource(), metric ? c.metricPaper : c.inchPaper) << c.sourceIndex;
    }
}

// Kind 2 is the 4 x 6 in paper, record 2 or output id 130, and kind 1 a paper wider than long,
// here the user paper at list index 6 or output id 768. Indexes and ids that match nothing give 0.
TEST(PaperRules, PaperKinds) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    file.AddPaper(L"Wide", 1, 2000, 1500);
    const struct {
        short paperIndex;
        int kind;
    } current[] = {{2, 2}, {0, 0}, {6, 1}, {7, 0}, {50, 0}};
    for (const auto& c : current) {
        s.Put<short>(322, c.paperIndex);
        EXPECT_EQ(s->GetPaperKind(), c.kind) << c.paperIndex;
    }
    const struct {
        WORD outputPaper;
        int kind;
    } output[] = {{130, 2}, {9, 0}, {768, 1}, {1234, 0}};
    for (const auto& c : output) {
        s.Put<WORD>(778, c.outputPaper);
        EXPECT_EQ(s->GetOutputPaperKind(), c.kind) << c.outputPaper;
    }
}

TEST(PrintModeSelection, IcmDefaults) {
    const struct {
        WORD method;
        DWORD fields;
        // 9 is the starting value of both fields, so a 9 here means untouched. Method 1 sets both
        // to 2. Bit 0x800000 in the fields word sets the method to 3 and leaves the intent, and
        // without either nothing changes.
        DWORD icmMethod, icmIntent;
    } cases[] = {{1, 0, 2, 2}, {0, 0x800000, 3, 9}, {0, 0, 9, 9}, {4, 0x800000, 3, 9}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<WORD>(344, c.method);
        s.Put<DWORD>(72, c.fields);
        s.Put<DWORD>(188, 9);
        s.Put<DWORD>(192, 9);
        s.Put<int>(336, 256);
        s->ApplyIcmDefaults();
        EXPECT_EQ(s.At<DWORD>(188), c.icmMethod) << c.method;
        EXPECT_EQ(s.At<DWORD>(192), c.icmIntent) << c.method;
        EXPECT_EQ(s.At<DWORD>(196), 256u) << "the media type follows the media";
    }
}

// Ink bits of the current print mode's variant: the demo's colour blocks
// ask for bit 1 (option 1 = 1), its monochrome blocks clear it (= 2).
TEST(PrintModeSelection, InkBits) {
    const struct {
        const char* why;
        const wchar_t* file;
        short colorMode;
        // Kind 1 takes the bits from the block and kind 2 keeps the current ones, which is why the
        // last two rows end as they began.
        int kind;
        DWORD before, after;
    } cases[] = {
        {"colour, from the block", kBase, 1, 1, 0x0, 0x3},
        {"monochrome, from the block", kBase, 0, 1, 0x1, 0x2},
        {"colour, kept bits", kBase, 1, 2, 0x3, 0x3},
        {"colour, cleared bits", kBase, 1, 2, 0x0, 0x0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<short>(340, c.colorMode);
        s.Put<DWORD>(428, c.before);
        // Offsets 428 and 432 start equal and must end equal, so a change made to one word only is
        // caught.
        s.Put<DWORD>(432, c.before);
        s->ApplyInkOptionFlags(c.kind);
        EXPECT_EQ(s.At<DWORD>(428) & 3, c.after) << c.why;
        EXPECT_EQ(s.At<DWORD>(432) & 3, c.after) << c.why;
    }
    Settings s = SettingsFor(kOptions);
    // 0x5 becomes 0x6: bit 1 goes, bit 2 comes and bit 4 is carried over. Only the second call
    // takes bit 4 away, leaving 0x2, so the order of the two calls matters to the expected values.
    s.Put<DWORD>(428, 0x1 | 0x4);
    s->ApplyPrintModeInkBits();
    EXPECT_EQ(s.At<DWORD>(428), 0x2u | 0x4u) << "flag 16 sets bit 2, flag 128 clears bit 1";
    s->ApplyPrintModeFlag4(1);
    EXPECT_EQ(s.At<DWORD>(428), 0x2u) << "option word 0 = 2 clears bit 4";
    Settings base = SettingsFor(kBase);
    base.Put<DWORD>(428, 0x4);
    base->ApplyPrintModeInkBits();
    base->ApplyPrintModeFlag4(1);
    EXPECT_EQ(base.At<DWORD>(428), 0x4u) << "the demo's own print modes leave them";
}

TEST(PrintModeSelection, DuplexRecord) {
    Settings s = SettingsFor(kBase);
    BYTE options[kPrintModeOptionsSize] = {};
    // The order carries meaning, as the object is kept between rows. 1 sets bit 8, then 0 leaves
    // it set; 2 clears it, and 3 leaves it clear. With 0 first, a kept bit couldn't be told from
    // an ignored one.
    for (const auto& [word, after] : std::vector<std::pair<WORD, DWORD>>{{1, 8}, {0, 8}, {2, 0}, {3, 0}}) {
        std::memcpy(options + 12, &word, 2);
        s->ApplyDuplexRecord(options);
        EXPECT_EQ(s.At<DWORD>(428) & 8, after) << word;
    }
    // A missing options block has to be accepted; the check is that the call returns.
    s->ApplyDuplexRecord(nullptr);
}

}  // namespace
