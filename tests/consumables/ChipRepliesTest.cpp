// The printer's "@BDC PS" replies: the chip information of a slot and the
// "IR:" reply, over tables of replies, and both parsers fed random and
// mutated replies placed against a page without access.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <string>

#include "consumables/ChipReplies.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/Mutations.h"

namespace {

using Bytes = std::string;

// The header is 9 bytes, the 7 characters of "@BDC PS" and the line end. The fields come as a
// counted string, so zero bytes in them survive the joining.
Bytes Chip(const Bytes& fields) { return "@BDC PS\r\n" + fields; }

// A reply placed so that its last byte lies against the guard page.
class Placed {
public:
    // An empty reply still gets a buffer of one byte while m_size stays 0, so the parsers are told
    // of no bytes at all. m_buffer is declared before m_size and is initialised first, which is
    // why its size is taken from the reply and not from m_size.
    explicit Placed(const Bytes& reply) : m_buffer(reply.empty() ? 1 : reply.size()), m_size(reply.size()) {
        memcpy(m_buffer.Tail(m_size), reply.data(), m_size);
    }
    const BYTE* data() const { return m_buffer.Tail(m_size); }
    int size() const { return static_cast<int>(m_size); }

private:
    GuardedBuffer m_buffer;
    size_t m_size;
};

// The placed copy is destroyed on return, before the caller looks at the records. A logo text that
// still pointed into the reply would therefore not outlive this call.
int Analyze(const Bytes& reply, ChipRecord* records, int slot) {
    Placed placed(reply);
    return AnalyzeInfomationData(placed.data(), placed.size(), records, slot);
}

// An expected 0xFF or 0xFFFF stands for a field the reply did not set. The numbers are compared
// even when the result is -1, because a failing reply keeps the fields read before its fault.
struct ChipCase {
    const char* name;
    Bytes reply;
    int result;
    BYTE version, year, month;
    WORD ic1, ic2;
    BYTE ik1, ik2;
    const wchar_t* logo;
};

TEST(ChipReply, FieldsOfEachReply) {
    // Digits are taken in pairs, one byte each: a bad first digit leaves the byte at FF, a bad
    // second one counts as 0. So "5G" gives 0x50, "1G2G" gives 0x1020 and "G12G" gives 0xFF20. The
    // version is stored before its semicolon is checked, so "II:01" fails with version 1, while
    // "PDY:15" without a semicolon leaves the year at 0xFF. Two LOG fields are joined, "VE" and
    // "XOR" giving "VEXOR".
    const ChipCase cases[] = {
        {"the shortest reply", Chip(Bytes("II:01;LOG:x;\xFF")), 1, 1, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L"x"},
        {"without its end byte", Chip("II:01;LOG:x;"), -1, 1, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L"x"},
        {"letters in small case", Chip(Bytes("ii:01;log:x;\xFF")), 1, 1, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L"x"},
        {"every field, the other end byte",
         Chip("II:02;PDY:15;PDM:0C;IC1:1001;IC2:00a2;IK1:01;IK2:02;LOG:VEXOR;\x0C"), 1, 2, 0x15, 0x0C, 0x1001,
         0x00A2, 1, 2, L"VEXOR"},
        {"unknown fields skipped", Chip(Bytes("II:01;XYZ:99;PDY:15;QQ;LOG:x;AB\xFF")), 1, 1, 0x15, 0xFF, 0xFFFF,
         0xFFFF, 0xFF, 0xFF, L"x"},
        {"ends inside an unknown field", Chip("II:01;PDY:15;XYZ:99"), -1, 1, 0x15, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF,
         L""},
        {"an empty logo, two logo fields", Chip(Bytes("II:01;LOG:;LOG:VE;LOG:XOR;\xFF")), 1, 1, 0xFF, 0xFF, 0xFFFF,
         0xFFFF, 0xFF, 0xFF, L"VEXOR"},
        {"a bad first digit keeps the field", Chip(Bytes("II:01;PDY:G5;PDM:5G;\xFF")), 1, 1, 0xFF, 0x50, 0xFFFF,
         0xFFFF, 0xFF, 0xFF, L""},
        {"four digits, a bad one in each pair", Chip(Bytes("II:01;IC1:1G2G;IC2:G12G;\xFF")), 1, 1, 0xFF, 0xFF, 0x1020,
         0xFF20, 0xFF, 0xFF, L""},
        {"a bad format version", Chip(Bytes("II:N1;\xFF")), 1, 0xFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L""},
        {"a value without its semicolon", Chip(Bytes("II:01;PDY:15\xFF")), -1, 1, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF,
         0xFF, L""},
        {"a value cut short", Chip("II:01;IC1:12;"), -1, 1, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L""},
        {"a logo without its semicolon", Chip(Bytes("II:01;LOG:abc\xFF")), -1, 1, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF,
         0xFF, L""},
        {"another header: the record is not touched", Bytes("@BDC ST\r\nII:01;LOG:x;\xFF"), -1, 0xFF, 0x33, 0xFF,
         0xFFFF, 0xFFFF, 0xFF, 0xFF, L""},
        {"header only", Chip(""), -1, 0xFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L""},
        {"no II", Chip(Bytes("IR:01;\xFF")), -1, 0xFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L""},
        {"one digit", Chip("II:0"), -1, 0xFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L""},
        {"no semicolon place", Chip("II:01"), -1, 1, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L""},
        {"something else at the semicolon", Chip(Bytes("II:01:\xFF")), -1, 1, 0xFF, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF,
         L""},
        {"fields kept up to a fault", Chip("II:03;PDY:15;IC1:12"), -1, 3, 0x15, 0xFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, L""},
    };
    for (const ChipCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChipRecord records[kCartridgeSlots];
        // Only a reply with the right header resets the record. "header only" expects 0xFF here
        // although it fails, and the row with another header expects the 0x33 to remain.
        records[2].productionYear = 0x33;  // a value from an earlier reply
        // The slot next to the one parsed holds a text of its own, which shows a write or a reset
        // that reaches beyond slot 2.
        records[1].logoText = L"left";
        EXPECT_EQ(Analyze(c.reply, records, 2), c.result);
        const ChipRecord& r = records[2];
        EXPECT_EQ(r.formatVersion, c.version);
        EXPECT_EQ(r.productionYear, c.year);
        EXPECT_EQ(r.productionMonth, c.month);
        EXPECT_EQ(r.chipCode1, c.ic1);
        EXPECT_EQ(r.chipCode2, c.ic2);
        EXPECT_EQ(r.inkKind1, c.ik1);
        EXPECT_EQ(r.inkKind2, c.ik2);
        EXPECT_STREQ(r.logoText, c.logo);
        EXPECT_STREQ(records[1].logoText, L"left") << "other slots stay";
    }
}

TEST(ChipReply, LogoBytesAreWidenedAsSignedCharacters) {
    ChipRecord records[kCartridgeSlots];
    ASSERT_EQ(Analyze(Chip(Bytes("II:01;LOG:A\xE9\x7F;\xFF")), records, 0), 1);
    // As a signed character E9 is -23, which becomes 0xFFE9 in sixteen bits; 7F is positive and
    // keeps its value.
    const wchar_t expected[] = {L'A', 0xFFE9, 0x7F, 0};
    EXPECT_STREQ(records[0].logoText, expected);
    EXPECT_FALSE(IsMakerLogo(records[0].logoText, records[0].logoText.GetLength()));
}

TEST(ChipReply, ArgumentsOutsideTheContractFail) {
    ChipRecord records[kCartridgeSlots];
    // The reply is a good one, so each -1 below comes from the one argument that is out of range.
    // The last call uses the highest slot, 3, and succeeds with the same bytes.
    const Bytes reply = Chip(Bytes("II:01;LOG:x;\xFF"));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(reply.data());
    const int length = static_cast<int>(reply.size());
    EXPECT_EQ(AnalyzeInfomationData(nullptr, length, records, 0), -1);
    EXPECT_EQ(AnalyzeInfomationData(bytes, 0, records, 0), -1);
    EXPECT_EQ(AnalyzeInfomationData(bytes, -5, records, 0), -1);
    EXPECT_EQ(AnalyzeInfomationData(bytes, length, nullptr, 0), -1);
    EXPECT_EQ(AnalyzeInfomationData(bytes, length, records, -1), -1);
    EXPECT_EQ(AnalyzeInfomationData(bytes, length, records, kCartridgeSlots), -1) << "past the four records";
    EXPECT_EQ(AnalyzeInfomationData(bytes, length, records, 3), 1);
}

TEST(ChipReply, MakerLogosAreWholeTextsWithCase) {
    // The lengths are pinned because the comparison goes by length as well as by characters, and
    // the rows below build on both texts.
    EXPECT_EQ(wcslen(kMakerLogoShort), 5u);
    EXPECT_EQ(wcslen(kMakerLogoLong), 10u);
    // The zero is made by count, since a string built from a plain literal would end before it and
    // be empty.
    const std::wstring zero(1, L'\0');
    struct Case {
        std::wstring text;
        bool maker;
    };
    const Case cases[] = {
        {kMakerLogoShort, true},
        {kMakerLogoLong, true},
        {L"vexor", false},
        {L"VEXOR ", false},
        {L"VEXO", false},
        {L"", false},
        {kMakerLogoShort + zero, false},
        {kMakerLogoShort + zero + L"xyz", false},
        {kMakerLogoLong + zero, false},
        {zero + kMakerLogoShort, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // The length goes in separately so that a zero at the end counts: "VEXOR" and a zero is 6
        // characters, not the maker's 5, though a comparison that stops at the zero would take
        // them for equal.
        EXPECT_EQ(IsMakerLogo(c.text.c_str(), static_cast<int>(c.text.size())), c.maker);
    }
    EXPECT_FALSE(IsMakerLogo(nullptr, 5));
}

// A zero byte inside a chip's logo is part of the text: the text is not
// the maker's, and it is shown with a mark where the zero is.
TEST(ChipReply, ALogoWithAZeroByteIsNotTheMakersAndShowsTheZero) {
    struct Case {
        const char* name;
        Bytes reply;
        std::wstring logo;
        bool maker;
        std::wstring shown;
    };
    const std::wstring zero(1, L'\0'), mark(1, kLogoZeroMark);
    // The byte counts are needed because a string built from a literal alone stops at its first
    // zero. For "inside" they add up to 10 for "II:01;LOG:", 5 for VEXOR, 1 for the zero, 3 for
    // xyz and 2 for the semicolon and the end byte, 21 in all. Change a text and its count must
    // change too.
    const Case cases[] = {
        {"inside", Chip(Bytes("II:01;LOG:VEXOR\0xyz;\xFF", 21)), L"VEXOR" + zero + L"xyz", false,
         L"VEXOR" + mark + L"xyz"},
        {"at the end", Chip(Bytes("II:01;LOG:VEXOR\0;\xFF", 18)), L"VEXOR" + zero, false, L"VEXOR" + mark},
        {"after the long logo", Chip(Bytes("II:01;LOG:VEXOR CORP\0;\xFF", 23)), L"VEXOR CORP" + zero, false,
         L"VEXOR CORP" + mark},
        {"the zero alone", Chip(Bytes("II:01;LOG:\0;\xFF", 13)), zero, false, mark},
        {"none", Chip(Bytes("II:01;LOG:VEXOR;\xFF")), L"VEXOR", true, L"VEXOR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChipRecord records[kCartridgeSlots];
        ASSERT_EQ(Analyze(c.reply, records, 1), 1);
        const CRefString& logo = records[1].logoText;
        // The text is rebuilt from its stored length; read as a zero-terminated string, "VEXOR"
        // with a zero after it would pass for plain "VEXOR".
        EXPECT_EQ(std::wstring(logo.GetString(), static_cast<size_t>(logo.GetLength())), c.logo);
        EXPECT_EQ(IsMakerLogo(logo, logo.GetLength()), c.maker);
        // The mark replaces the zero one for one, so the shown text is as long as the logo itself.
        const CRefString shown = ShownLogoText(logo);
        EXPECT_EQ(std::wstring(shown.GetString(), static_cast<size_t>(shown.GetLength())), c.shown);
        EXPECT_EQ(wcslen(shown), c.shown.size()) << "no zero left to cut the text";
    }
}

struct IrCase {
    const char* name;
    Bytes reply;
    int result;
    int value1, value2;  // -7: not written
};

TEST(IrReply, ValuesOfEachReply) {
    // A result of 1 means both values were read, 0 that one is not available or busy or that the
    // reply has another tag, and -1 that it is malformed. The values are hexadecimal, so
    // "00FF0102" gives 255 and 258. One unavailable value keeps both from being written, even when
    // the other is readable, as in "0102busy". A bad digit counts as 0: "010X" gives 0x0100.
    const IrCase cases[] = {
        {"two values", Chip("IR:00FF0102;"), 1, 255, 258},
        {"more after the semicolon", Chip("IR:ffff0000;XX"), 1, 0xFFFF, 0},
        {"the first not available", Chip("IR:NAVL0102;"), 0, -7, -7},
        {"the second busy, small letters", Chip("IR:0102busy;"), 0, -7, -7},
        {"no semicolon: values stored all the same", Chip("IR:00FF0102"), -1, 255, 258},
        {"something else after the values", Chip("IR:00FF0102,"), -1, 255, 258},
        {"a chip reply", Chip(Bytes("II:01;\xFF")), 0, -7, -7},
        {"ir in small letters", Chip("ir:00010002;"), 1, 1, 2},
        {"not a digit", Chip("IR:010X0G00;"), 1, 0x0100, 0},
        {"too short for the values", Chip("IR:00FF010"), -1, -7, -7},
        {"no tag", Chip("IR"), -1, -7, -7},
        {"another header", Bytes("@BDC ST\r\nIR:00FF0102;"), -1, -7, -7},
        {"nothing", Bytes(""), -1, -7, -7},
    };
    for (const IrCase& c : cases) {
        SCOPED_TRACE(c.name);
        Placed placed(c.reply);
        // Four hexadecimal digits give 0 to 65535, so -7 can only be left over from here.
        int value1 = -7, value2 = -7;
        EXPECT_EQ(ParsePsIrReply(placed.data(), placed.size(), &value1, &value2), c.result);
        EXPECT_EQ(value1, c.value1);
        EXPECT_EQ(value2, c.value2);
    }
    EXPECT_EQ(ParsePsIrReply(nullptr, 20, nullptr, nullptr), -1);
    const Bytes reply = Chip("IR:00FF0102;");
    EXPECT_EQ(ParsePsIrReply(reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), nullptr,
                             nullptr),
              1)
        << "the values may go unasked";
}

// Random and mutated replies through both parsers, each against a page
// without access: a result every time, never a read past the reply.
TEST(PsReplyFuzz, RandomAndMutatedRepliesParseWithinTheirBytes) {
    const Bytes seeds[] = {
        Chip("II:02;PDY:15;PDM:0C;IC1:1001;IC2:00A2;IK1:01;IK2:02;LOG:VEXOR CORP;\xFF"),
        Chip(Bytes("II:01;XYZ:1;LOG:;\x0C")),
        Chip("IR:00FF0102;"),
    };
    // The fixed seed repeats the same replies on every run, so a failing round can be reproduced.
    std::mt19937 random(20240703);
    const char alphabet[] = "IiRrLlOoGgPpDdYyMmCcKk0123456789ABCDEF:;\xFF\x0C";
    for (int round = 0; round < 6000; ++round) {
        // The seeds go round in threes and the ways of changing them in fives. Every seed meets
        // every way once in 15 rounds, 400 times over the 6000.
        const Bytes& seed = seeds[round % 3];
        Bytes reply;
        if (round % 5 == 4) {  // the replies' own characters at random
            // Twelve bytes are the header and the tag, "II:" or "IR:", so the random characters
            // reach the code behind the tag instead of failing at the header.
            reply = seed.substr(0, 12);
            // The size less one leaves out the literal's closing zero.
            for (int n = random() % 40; n > 0; --n) reply += alphabet[random() % (sizeof alphabet - 1)];
        } else {
            reply = Mutated(seed, static_cast<Mutation>(round % 5), random, 9);
        }
        Placed placed(reply);
        ChipRecord records[kCartridgeSlots];
        const int slot = static_cast<int>(random() % kCartridgeSlots);
        const int analyzed = AnalyzeInfomationData(placed.data(), placed.size(), records, slot);
        EXPECT_TRUE(analyzed == 1 || analyzed == -1) << analyzed;
        // Each logo character comes from a byte of the reply, so a longer text would mean bytes
        // read from elsewhere or twice.
        EXPECT_LE(records[slot].logoText.GetLength(), placed.size());
        // Only the first seed ends in FF, and it holds no other end byte, so a shortened copy of
        // it cannot be complete.
        if (round % 5 == static_cast<int>(Mutation::kCut) && seed[seed.size() - 1] == '\xFF') {
            EXPECT_EQ(analyzed, -1) << "a chip reply cut before its end byte";
        }
        // Both start within the allowed range, so the checks below also hold for a reply that
        // writes nothing.
        int value1 = 0, value2 = 0;
        const int ir = ParsePsIrReply(placed.data(), placed.size(), &value1, &value2);
        EXPECT_TRUE(ir >= -1 && ir <= 1) << ir;
        EXPECT_GE(value1, 0);
        EXPECT_LE(value1, 0xFFFF);
    }
}

}  // namespace
