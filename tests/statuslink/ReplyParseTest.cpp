/*
 * Feeds raw printer status replies, binary and text, to the parser and checks the fields kept and
 * the answers the holder draws from them. One table of replies with expected answers drives the
 * parameterised test, and the same replies seed the fuzz tests, so a new row is also cut and
 * mutated. A binary reply has a ten-byte header, a two-byte length and then records of tag, length
 * and data; a text reply has tagged fields that end in a semicolon. The fuzz tests share one
 * helper, which parses each reply directly and through a holder and compares the two results.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "StatusLinkSupport.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// ------------------------------------------------------------ the kept fields and what they answer

struct ReplyCase {
    const char* name;
    Bytes reply;
    // 0 when the reply parses, -1 when it does not. A status of 3 or 4 is enough alone, but status
    // 0 needs an error field too: ST:00 gives -1, while ST:00 with ER:00 gives 0.
    int result;
    // Bits 0 to 9 mark low-ink warnings, the bits from 10 up empty inks and bits 20 to 29 unusable
    // ones. Ink 0 empty and ink 2 unusable give 1 << 10 | 1 << 22 = 0x400400. Holds kNoStatusField
    // when no status could be read.
    DWORD errorBits;
    // The low word is 1 when a warning names black ink, the high word is 1 when one names another
    // ink or an ink without an id. Both can be set, as in 0x00010001.
    DWORD warningSummary;
    // Levels run from 0 to 100; 255 stands for an ink whose reply gives a state instead of a
    // usable level.
    Bytes levels;
    Bytes flags;
    // The first byte of an id is the high one: 0x03, 0x01 reads as 0x0301. Empty when the reply
    // lists levels without ids, as a text reply with IQ but no INK does.
    std::vector<DWORD> ids;
};

class ReplyAnswers : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyAnswers, FieldsAndQuestions) {
    const ReplyCase& c = GetParam();
    ParsedHolder parsed = Parse(c.reply);
    // A result of -1 does not end the checks, because a status read before the failure stays.
    // TextLevelThatDoesNotRead therefore expects error bits of 0, not kNoStatusField.
    EXPECT_EQ(parsed.result, c.result);
    EXPECT_EQ(parsed->GetErrorBits(), c.errorBits) << std::hex << parsed->GetErrorBits();
    EXPECT_EQ(parsed->GetWarningInkSummary(), c.warningSummary) << std::hex << parsed->GetWarningInkSummary();
    EXPECT_EQ(parsed->fields().inkLevels.value, c.levels);
    EXPECT_EQ(parsed->fields().inkFlags, c.flags);
    EXPECT_EQ(parsed->fields().inkIds.value, c.ids);
}

// Short names keep the table rows readable. L goes with a plain level; the other four go with the
// state letters and a stored level of 255. A binary level byte of 255 also gives NA.
constexpr BYTE L = kInkFlagLevel, NA = kInkFlagNotAvailable, CI = kInkFlagCartridge, RE = kInkFlagRefill,
               WE = kInkFlagWrong;

// In BinaryInkOut the bytes 1, 1, 0 are tag 1 with one data byte, status 0; 2, 1, 5 is error 5;
// 15, 10, 3 opens an ink record of ten bytes whose entries take three bytes, two for the id and
// one for the level. The forms differ at the top of the range: 255 means unusable in a binary
// entry, while FF in text is a level cut to 100. A bad ink entry size drops the inks but not the
// reply; an unreadable text level fails it.
const std::vector<ReplyCase>& ReplyCases() {
    static const std::vector<ReplyCase> cases = {
        // Status 0, error 5, inks at 0, 40 and 255: the empty first and the
        // unusable third.
        ReplyCase{"BinaryInkOut",
                  BinaryReply({1, 1, 0, 2, 1, 5, 15, 10, 3, 0x01, 0x00, 0, 0x03, 0x01, 40, 0x04, 0x02, 255}),
                  0, 0x400400, 0, {0, 40, 255}, {L, L, NA}, {0x0100, 0x0301, 0x0402}},
        ReplyCase{"BinaryStateLetters",
                  BinaryReply({1, 1, 4, 15, 19, 3, 0, 1, 'i', 0, 2, 'n', 0, 3, 'r', 0, 4, 'w', 0, 5, 101, 0, 6, 100}),
                  0, 0x0F00000, 0, {255, 255, 255, 255, 100, 100}, {CI, NA, RE, WE, L, L},
                  {1, 2, 3, 4, 5, 6}},
        // Four-byte entries: the fourth byte is not the next entry's.
        ReplyCase{"BinaryWideEntries", BinaryReply({1, 1, 4, 15, 9, 4, 0x01, 0x00, 20, 9, 0x03, 0x01, 30, 9}), 0, 0,
                  0, {20, 30}, {L, L}, {0x0100, 0x0301}},
        // Warning 0x10 names the black ink (low byte 0), 0x12 a colour one,
        // 0x15 an entry the id list does not have.
        ReplyCase{"BinaryLowInkWarnings",
                  BinaryReply({1, 1, 4, 4, 2, 0x10, 0x12, 15, 10, 3, 0x01, 0x00, 50, 0x03, 0x01, 60, 0x04, 0x02, 5}),
                  0, 0x5, 0x00010001, {50, 60, 5}, {L, L, L}, {0x0100, 0x0301, 0x0402}},
        ReplyCase{"BinaryWarningPastTheIds", BinaryReply({1, 1, 4, 4, 1, 0x15}), 0, 0x20, 0x00010000, {}, {}, {}},
        ReplyCase{"BinaryWarningsOutsideTheInkRange", BinaryReply({1, 1, 4, 4, 3, 0x1A, 0x20, 0x0F}), 0, 0,
                  0x00010000, {}, {}, {}},
        ReplyCase{"BinaryStatusOnly", BinaryReply({1, 1, 4}), 0, 0, 0, {}, {}, {}},
        ReplyCase{"BinaryReadyWithoutError", BinaryReply({1, 1, 0}), -1, 0, 0, {}, {}, {}},
        ReplyCase{"BinaryNoStatus", BinaryReply({2, 1, 5}), -1, kNoStatusField, 0, {}, {}, {}},
        ReplyCase{"BinaryFieldLengthZero", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 0, 0, 1, 1, 4},
                  -1, kNoStatusField, 0, {}, {}, {}},
        // A record claiming more than remains ends the reading.
        ReplyCase{"BinaryRecordPastTheEnd", BinaryReply({1, 1, 4, 15, 200, 3, 0, 1, 0}), 0, 0, 0, {}, {}, {}},
        // Eleven unusable inks: all kept, only the first ten in the error bits.
        ReplyCase{"BinaryElevenInks",
                  BinaryReply({1, 1, 4, 15, 34, 3, 0, 1, 255, 0, 2, 255, 0, 3, 255, 0, 4, 255, 0, 5, 255, 0, 6, 255,
                               0, 7, 255, 0, 8, 255, 0, 9, 255, 0, 10, 255, 0, 11, 255}),
                  0, 0x3FF00000, 0, Bytes(11, 255), Bytes(11, NA), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // Twelve inks, the eleventh black (id 0x0100): its low-ink warning
        // 0x1A is the black one's.
        ReplyCase{"BinaryTwelveInksEleventhBlack",
                  BinaryReply({1, 1, 4, 4, 1, 0x1A, 15, 37, 3, 0x03, 0x01, 50, 0x04, 0x02, 50, 0x05, 0x03, 50, 0x06,
                               0x04, 50, 0x07, 0x05, 50, 0x08, 0x06, 50, 0x09, 0x07, 50, 0x0A, 0x08, 50, 0x0B, 0x09, 50,
                               0x0C, 0x0A, 50, 0x01, 0x00, 5, 0x0D, 0x0B, 50}),
                  0, 0, 0x00000001, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 5, 50}, Bytes(12, L),
                  {0x0301, 0x0402, 0x0503, 0x0604, 0x0705, 0x0806, 0x0907, 0x0A08, 0x0B09, 0x0C0A, 0x0100, 0x0D0B}},
        ReplyCase{"BinaryEntrySizeTooSmall", BinaryReply({1, 1, 4, 15, 3, 2, 1, 50}), 0, 0, 0, {}, {}, {}},
        ReplyCase{"TextStatusFour", TextReply("ST:04;"), 0, 0, 0, {}, {}, {}},
        ReplyCase{"TextReadyWithoutError", TextReply("ST:00;"), -1, 0, 0, {}, {}, {}},
        ReplyCase{"TextInkOut", TextReply("ST:00;ER:05;IQ:0028NA;"), 0, 0x400400, 0, {0, 40, 255}, {L, L, NA}, {}},
        // Two F characters are a level, cut to 100.
        ReplyCase{"TextLevelFF", TextReply("ST:04;IQ:FF,65;"), 0, 0, 0, {100, 100}, {L, L}, {}},
        ReplyCase{"TextStateLetters", TextReply("ST:04;IQ:CINAREWE;"), 0, 0x0F00000, 0, {255, 255, 255, 255},
                  {CI, NA, RE, WE}, {}},
        // In the text form only the warning's ink number tells black (0).
        ReplyCase{"TextLowInkWarnings", TextReply("ST:04;WR:10,12;INK:0301,0100,0402;"), 0, 0x5, 0x00010001, {}, {},
                  {0x0301, 0x0100, 0x0402}},
        ReplyCase{"TextTagsInAnyCase", TextReply("st:00;Er:00;iq:32;"), 0, 0, 0, {50}, {L}, {}},
        ReplyCase{"TextUnknownFieldsSkipped", TextReply("CA:81;ST:03;XY;"), 0, 0, 0, {}, {}, {}},
        ReplyCase{"TextInkIdThatDoesNotRead", TextReply("ST:04;INK:01G0,0203;"), 0, 0, 0, {}, {}, {0, 0x0203}},
        ReplyCase{"TextElevenInks", TextReply("ST:04;IQ:0102030405060708090A0B;"), 0, 0, 0,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, Bytes(11, L), {}},
        ReplyCase{"TextTwelveInks", TextReply("ST:04;IQ:3C3C3C3C3C3C3C3C3C3C3C1E;INK:0301,0402,0503,0604,0705,0806,"
                                              "0907,0A08,0B09,0C0A,0D0B,0100;"),
                  0, 0, 0, {60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 30}, Bytes(12, L),
                  {0x0301, 0x0402, 0x0503, 0x0604, 0x0705, 0x0806, 0x0907, 0x0A08, 0x0B09, 0x0C0A, 0x0D0B, 0x0100}},
        ReplyCase{"TextFieldWithoutSemicolon", TextReply("ST:04"), -1, kNoStatusField, 0, {}, {}, {}},
        ReplyCase{"TextPairThatDoesNotRead", TextReply("ST:0G;"), -1, kNoStatusField, 0, {}, {}, {}},
        ReplyCase{"TextLevelThatDoesNotRead", TextReply("ST:04;IQ:32X1;"), -1, 0, 0, {}, {}, {}},
        ReplyCase{"UnknownHeader", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'X', '\r', '\n', 'S', 'T', ':', '0', '4', ';'},
                  -1, kNoStatusField, 0, {}, {}, {}},
        ReplyCase{"HeaderWithoutLineEnd", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'T'}, -1, kNoStatusField, 0, {}, {},
                  {}}};
    return cases;
}

// The function gives each row its own test name. GoogleTest accepts only letters, digits and
// underscores there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyAnswers, testing::ValuesIn(ReplyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The ink and warning bits, 0 to 29, count as errors, and so does a missing status. Bit 30 alone,
// or bits 30 and 31 together, does not.
TEST(HolderErrors, HasErrorForNoStatusInksAndWarnings) {
    EXPECT_TRUE(CPrinterState::HasError(kNoStatusField));
    EXPECT_TRUE(CPrinterState::HasError(0x400400));
    EXPECT_TRUE(CPrinterState::HasError(0x1));
    EXPECT_TRUE(CPrinterState::HasError(0x20000000));
    EXPECT_FALSE(CPrinterState::HasError(0));
    EXPECT_FALSE(CPrinterState::HasError(0x40000000));
    EXPECT_FALSE(CPrinterState::HasError(0xC0000000));
}

// ------------------------------------------------------------ fields kept as data

TEST(ReplyFields, CartridgeDataInBothForms) {
    // Both replies carry the same values, so one set of expectations serves both. In the binary
    // record the kind 3 is followed by 0x12, 0x34 for valueA, then 5 and 6, then 0x56, 0x78 for
    // valueB, then 7, 8 and 9.
    for (const Bytes& reply : {BinaryReply({1, 1, 4, 10, 10, 3, 0x12, 0x34, 5, 6, 0x56, 0x78, 7, 8, 9}),
                               TextReply("ST:04;CD:03,1234,05,06,5678,07,08,09,00;")}) {
        ParsedHolder parsed = Parse(reply);
        ASSERT_EQ(parsed.result, 0);
        const CartridgeData& c = parsed->fields().cartridge.value;
        EXPECT_TRUE(parsed->fields().cartridge.present);
        EXPECT_EQ(c.kind, 3);
        EXPECT_EQ(c.valueA, 0x1234);
        EXPECT_EQ(c.valueB, 0x5678);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Bytes{c.c, c.d, c.e, c.f, c.g}), (Bytes{5, 6, 7, 8, 9}));
    }
    // Values not available read as 0; a binary kind other than 3 keeps its kind only.
    ParsedHolder text = Parse(TextReply("ST:04;CD:02,NAVL,NA,06,NAVL,NA,NA,NA,NA;"));
    ASSERT_EQ(text.result, 0);
    EXPECT_EQ(text->fields().cartridge.value.valueA, 0);
    // The fourth value of the list is kept although its neighbours are not available and the kind
    // is 2; the binary form below drops the values for that kind.
    EXPECT_EQ(text->fields().cartridge.value.d, 6);
    ParsedHolder other = Parse(BinaryReply({1, 1, 4, 10, 3, 2, 0x12, 0x34}));
    EXPECT_EQ(other->fields().cartridge.value.kind, 2);
    EXPECT_EQ(other->fields().cartridge.value.valueA, 0);
    // A cartridge field with too few values fails the whole reply, even though its status was
    // read.
    EXPECT_EQ(Parse(TextReply("ST:04;CD:03,12,05;")).result, -1);
}

TEST(ReplyFields, ColourRecordFromBothForms) {
    const PrinterVariant variant = TestVariant();
    // The two replies must fill the same record. The eighth weight is 0x32 in the binary reply and
    // NA in the text one, so a weight that is not available has to read as 0x32.
    for (const Bytes& reply :
         {BinaryReply({1, 1, 4, 11, 10, 0x01, 0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x32, 0x07, 10, 10, 3, 0, 0,
                       0, 0, 0, 0, 0, 0, 0x2A, 6, 2, 1, 2}),
          TextReply("ST:04;AI:CW:01,11,12,13,14,21,22,23,NA,MI:07;CD:03,0000,00,00,0000,00,00,2A,00;PP:01,02;")}) {
        ParsedHolder parsed = Parse(reply, &variant);
        ASSERT_EQ(parsed.result, 0);
        EXPECT_EQ(parsed->fields().mi, 7);
        DWORD record[kColorRecordWords];
        // The fill shows afterwards which words were written: a word the call leaves alone still
        // reads 0xEEEEEEEE.
        std::memset(record, 0xEE, sizeof record);
        parsed->GetColorRecord(record);
        EXPECT_EQ(record[0], 1u);
        EXPECT_EQ(record[1], 4u);
        // The first row of four weights starts at word 2 and the second at word 18, sixteen words
        // later, with the cartridge and paper path words between them.
        EXPECT_EQ((std::vector<DWORD>(record + 2, record + 6)), (std::vector<DWORD>{0x11, 0x12, 0x13, 0x14}));
        EXPECT_EQ((std::vector<DWORD>(record + 18, record + 22)), (std::vector<DWORD>{0x21, 0x22, 0x23, 0x32}));
        EXPECT_EQ(record[12], 1u);
        // This is the last cartridge byte, 0x2A, in both replies.
        EXPECT_EQ(record[13], 0x2Au);
        EXPECT_EQ(record[14], 1u);
        EXPECT_EQ(record[15], 1u);
        EXPECT_EQ(record[6], 0xEEEEEEEEu) << "past the first row";
    }
}

TEST(ReplyFields, ColourRecordWithoutWeights) {
    const PrinterVariant variant = TestVariant();
    DWORD record[kColorRecordWords];
    std::memset(record, 0xEE, sizeof record);
    // Too few weights for four channels of two rows, no cartridge, no paper path.
    Parse(BinaryReply({1, 1, 4, 11, 5, 1, 2, 3, 4, 5}), &variant)->GetColorRecord(record);
    // Four channels in two rows need eight weights and the record brings at most four, so word 0
    // is 0 and word 1 is not written. A caller must look at word 0 before using the weights.
    EXPECT_EQ(record[0], 0u);
    EXPECT_EQ(record[1], 0xEEEEEEEEu);
    EXPECT_EQ(record[12], 0u);
    EXPECT_EQ(record[13], 0u);
    // Without a paper path this word is left as it was, unlike words 12 and 13, which are set to 0
    // when the cartridge is missing.
    EXPECT_EQ(record[14], 0xEEEEEEEEu);
    // Without the model's variant the weights cannot be read.
    std::memset(record, 0xEE, sizeof record);
    Parse(BinaryReply({1, 1, 4, 11, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 7}))->GetColorRecord(record);
    EXPECT_EQ(record[0], 0u);
    // A text paper path whose first byte is above 2 is not kept.
    ParsedHolder text = Parse(TextReply("ST:04;PP:03,01;"));
    EXPECT_FALSE(text->fields().paperPath[0].present);
    // 255 is the value of a paper path that was not kept.
    EXPECT_EQ(text->fields().paperPath[0].value, 255);
}

TEST(ReplyFields, InformationRecords) {
    ParsedHolder parsed = Parse(BinaryReply({1, 1, 4, 21, 3, 0xAA, 0xBB, 0xCC, 27, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(parsed.result, 0);
    BYTE info[kInfoRecordBytes];
    EXPECT_EQ(parsed->GetIwfInfo(info), 1);
    // The first byte is the record's length and the data follows, padded with zeros: three bytes
    // of data fill bytes 1 to 3 and leave 4 to 7 at 0.
    EXPECT_EQ(Bytes(info, info + 8), (Bytes{3, 0xAA, 0xBB, 0xCC, 0, 0, 0, 0}));
    EXPECT_EQ(parsed->GetHtInfo(info), 1);
    EXPECT_EQ(Bytes(info, info + 8), (Bytes{9, 1, 2, 3, 4, 5, 6, 7})) << "cut to the output's eight bytes";
    ParsedHolder without = Parse(TextReply("ST:04;"));
    // Filled with a value other than 0, so that the check below proves the call clears the output
    // even when it answers 0.
    std::memset(info, 0xEE, sizeof info);
    EXPECT_EQ(without->GetIwfInfo(info), 0);
    EXPECT_EQ(Bytes(info, info + 8), Bytes(8, 0));
}

TEST(ReplyFields, InkRecordOfABinaryReply) {
    const Bytes reply = BinaryReply({1, 1, 4, 15, 4, 3, 0x01, 0x00, 60});
    ParsedHolder parsed = Parse(reply);
    DWORD size = 0;
    // A null buffer asks for the size only. The answer is 6: the tag, the length byte and the four
    // data bytes.
    EXPECT_EQ(parsed->FindInkRecord(nullptr, &size), 1);
    EXPECT_EQ(size, 6u);
    GuardedBuffer exact(6);
    size = 6;
    EXPECT_EQ(parsed->FindInkRecord(exact.data(), &size), 1);
    EXPECT_EQ(exact.bytes(), (Bytes{15, 4, 3, 0x01, 0x00, 60}));
    GuardedBuffer small(5);
    size = 5;
    // A buffer one byte short gets the answer 0, the size it would need and no partial copy. The
    // guard bytes show that nothing was written.
    EXPECT_EQ(parsed->FindInkRecord(small.data(), &size), 0);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(small.bytes(), Bytes(5, 0xA5));
    // Only a binary reply has such a record; a text reply with ink levels still answers 0.
    EXPECT_EQ(Parse(TextReply("ST:04;IQ:32;"))->FindInkRecord(nullptr, &size), 0);
}

TEST(ReplyFields, OtherFieldsOfTheBinaryForm) {
    // The records come one after another as tag, length and data. The last one, with tag 99, is
    // not known, and the reply must still parse with it.
    ParsedHolder parsed = Parse(BinaryReply({1, 1, 4, 14, 2, 0x81, 0x02, 16, 6, 1, 2, 3, 4, 5, 6, 18, 2, 'O', 'K',
                                             20, 1, 7, 24, 1, 5, 28, 1, 1, 29, 1, 9, 31, 3, 'S', 'N', '1', 32, 2, 8, 9,
                                             36, 2, 0, 1, 39, 1, 3, 40, 4, 0x78, 0x56, 0x34, 0x12, 41, 1, 0, 42, 1,
                                             2, 99, 1, 1}));
    ASSERT_EQ(parsed.result, 0);
    const PrinterStateFields& f = parsed->fields();
    EXPECT_EQ(f.replyCode.value, (Bytes{0x81, 0x02}));
    // Each group takes three bytes with the lowest first, so 1, 2, 3 becomes 0x030201.
    EXPECT_EQ(f.inkGroups.value, (std::vector<DWORD>{0x030201, 0x060504}));
    // The binary form stores its text with SB: in front, while the text form keeps the words
    // alone.
    EXPECT_EQ(f.statusText.value, "SB:OK");
    EXPECT_EQ(f.byte20.value, 7);
    EXPECT_EQ(f.byte24.value, 5);
    EXPECT_EQ(f.byte28.value, 1);
    EXPECT_EQ(f.byte29.value, 9);
    EXPECT_EQ(f.text31.value, "SN1");
    // This record is kept whole, with its tag 32 and length 2 before the data.
    EXPECT_EQ(f.record32.value, (Bytes{32, 2, 8, 9}));
    EXPECT_EQ(f.data36.value, (Bytes{0, 1}));
    EXPECT_EQ(f.byte39.value, 3);
    // Four bytes, lowest first: 0x78, 0x56, 0x34, 0x12 gives 0x12345678. Ink ids go the other way
    // round.
    EXPECT_EQ(f.value40.value, 0x12345678u);
    EXPECT_EQ(f.data41.value, (Bytes{0}));
    EXPECT_EQ(f.data42.value, (Bytes{2}));
}

TEST(ReplyFields, OtherFieldsOfTheTextForm) {
    ParsedHolder parsed = Parse(TextReply("ST:04;RC:05;IG:010203,040506;SB:PAPER OUT;"));
    ASSERT_EQ(parsed.result, 0);
    const PrinterStateFields& f = parsed->fields();
    EXPECT_EQ(f.replyCode.value, (Bytes{5}));
    EXPECT_EQ(f.inkGroups.value, (std::vector<DWORD>{0x030201, 0x060504}));
    EXPECT_EQ(f.statusText.value, "PAPER OUT");
    EXPECT_FALSE(parsed->IsBinaryReply());
}

// A new reply replaces everything the last one left.
TEST(ReplyFields, ANewReplyReplacesTheLast) {
    ParsedHolder parsed = Parse(BinaryReply({1, 1, 0, 2, 1, 5, 4, 1, 0x11}));
    // Warning 0x11 is ink 1, hence bit 1. The second reply has neither warning nor error, so
    // whatever remains of them would show below.
    ASSERT_EQ(parsed->GetErrorBits(), 0x2u);
    const Bytes next = TextReply("ST:04;");
    ASSERT_TRUE(parsed->SetReply(next.data(), next.size()));
    EXPECT_EQ(parsed->ParseReply(), 0);
    EXPECT_EQ(parsed->GetErrorBits(), 0u);
    EXPECT_FALSE(parsed->fields().error.present);
}

// ------------------------------------------------------------ cut and fuzzed replies

// Parses bytes that end where a no-access page begins, then asks every
// question of a holder given the same bytes.
void ParseGuarded(const Bytes& reply, const PrinterVariant& variant) {
    GuardedBuffer buffer(reply.size());
    ASSERT_NE(buffer.data(), nullptr);
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!reply.empty()) std::memcpy(buffer.data(), reply.data(), reply.size());
    PrinterStateFields fields;
    bool binary = false;
    const int result = ParseStatusReply(buffer.data(), reply.size(), variant, fields, binary);
    ASSERT_TRUE(result == 0 || result == -1);
    // An ink takes at least one byte of input, so a list longer than the reply would mean bytes
    // were read twice or invented.
    ASSERT_LE(fields.inkLevels.value.size(), reply.size());
    // Levels and flags are read by the same index, so the two lists must stay equally long for all
    // input, failed parses included.
    ASSERT_EQ(fields.inkFlags.size(), fields.inkLevels.value.size());
    ASSERT_LE(fields.inkIds.value.size(), reply.size());

    // The null last argument gives a holder of no printer, so the questions below depend on the
    // reply alone.
    CPrinterState holder(L"QZ-TEST", L"QZ Test Fuzz", &variant, nullptr);
    ASSERT_TRUE(holder.SetReply(reply.data(), reply.size()));
    // The holder must come to the same result as the direct call above, which read its bytes up
    // against the guard page.
    ASSERT_EQ(holder.ParseReply(), result);
    const DWORD bits = holder.GetErrorBits();
    if (result == 0) {
        ASSERT_EQ(bits & kNoStatusField, 0u) << "a parsed reply never reads as no status";
    }
    // The answers of these calls are not checked; they only have to return for whatever fields the
    // reply left.
    CPrinterState::HasError(bits);
    holder.GetWarningInkSummary();
    BYTE info[kInfoRecordBytes];
    holder.GetIwfInfo(info);
    holder.GetHtInfo(info);
    DWORD record[kColorRecordWords] = {};
    holder.GetColorRecord(record);
    // The record starts zeroed because the call may leave word 1 unwritten when there are no
    // weights; without that the check would read an uninitialised value.
    ASSERT_LE(record[1], 10u);
    DWORD size = 0;
    if (holder.FindInkRecord(nullptr, &size)) {
        // A buffer of exactly the reported size makes a copy that is longer than announced run
        // into the guard.
        GuardedBuffer ink(size);
        ASSERT_EQ(holder.FindInkRecord(ink.data(), &size), 1);
    }
}

const std::vector<Bytes>& Seeds() {
    static const std::vector<Bytes> seeds = [] {
        std::vector<Bytes> all;
        for (const ReplyCase& c : ReplyCases()) all.push_back(c.reply);
        // The table has no colour weights, cartridge, paper path or information records, so this
        // seed and the next add them in the binary and the text form.
        all.push_back(BinaryReply({1, 1, 4, 11, 10, 0x01, 0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x32, 0x07, 10, 10,
                                   3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 2, 1, 2, 21, 3, 1, 2, 3}));
        all.push_back(TextReply("ST:04;AI:CW:01,11,12,13,14,21,22,23,NA,MI:07;CD:03,1234,05,06,5678,07,08,09,00;"
                                "PP:01,02;RC:05;IG:010203;SB:TEXT;WR:10,11;INK:0100,0301;IQ:1020NA;"));
        return all;
    }();
    return seeds;
}

TEST(ReplyFuzz, EverySeedCutAtEveryByte) {
    const PrinterVariant variant = TestVariant();
    // The cut runs from no bytes up to the whole reply, so each header, length and record boundary
    // is the end of the input once.
    for (const Bytes& seed : Seeds())
        for (size_t n = 0; n <= seed.size(); ++n) ParseGuarded(Bytes(seed.begin(), seed.begin() + n), variant);
}

TEST(ReplyFuzz, RandomAndMutatedReplies) {
    // The fixed seed makes a failing round repeatable. The values come straight from the engine by
    // remainder, since the standard library's distributions may differ between implementations.
    std::mt19937 random(20261214);
    const PrinterVariant variants[] = {TestVariant(), PrinterVariant{}, PrinterVariant{8, 255, 2, 0}};
    const std::string alphabet = "0123456789ABCDEFabcdef,;:STERWIQPCDAIMNRGBKVL\f\r\n ";
    for (int round = 0; round < 3000; ++round) {
        // Three variants and four values of the reply choice share no factor, so each pairing
        // comes up: 3000 rounds make 250 of each of the 12.
        const PrinterVariant& variant = variants[round % 3];
        Bytes reply;
        if (round % 4 == 0) {
            // Random records, lengths claiming anything.
            reply = BinaryReply({});
            const size_t n = random() % 120;
            for (size_t i = 0; i < n; ++i) reply.push_back(static_cast<BYTE>(random()));
            // Up to 299 is claimed while at most 119 bytes follow, so the length is at times too
            // long and at times too short.
            const WORD length = static_cast<WORD>(random() % 300);
            // The length sits after the ten header bytes, low byte first: 299 is stored as 0x2B,
            // 0x01.
            reply[10] = static_cast<BYTE>(length);
            reply[11] = static_cast<BYTE>(length >> 8);
        } else if (round % 4 == 1) {
            std::string fields;
            const size_t n = random() % 120;
            // The alphabet holds hex digits, separators and letters used in tags, so that random
            // text gets past the first characters more often than random bytes would.
            for (size_t i = 0; i < n; ++i) fields += alphabet[random() % alphabet.size()];
            reply = TextReply(fields);
        } else {
            reply = Seeds()[random() % Seeds().size()];
            const int edits = 1 + static_cast<int>(random() % 6);
            // The loop ends once the reply is empty, since a cut at 0 or an erase can leave
            // nothing and the remainder by a size of 0 below is undefined.
            for (int e = 0; e < edits && !reply.empty(); ++e) {
                const size_t at = random() % reply.size();
                switch (random() % 4) {
                    case 0: reply[at] = static_cast<BYTE>(random()); break;
                    case 1: reply.erase(reply.begin() + static_cast<long>(at)); break;
                    case 2: reply.insert(reply.begin() + static_cast<long>(at), static_cast<BYTE>(random())); break;
                    // The position is below the size, so this only shortens the reply.
                    default: reply.resize(at); break;
                }
            }
        }
        ParseGuarded(reply, variant);
        // A failed ASSERT leaves only the helper, not this test. Stopping here names the round
        // once instead of repeating the failure for the rest.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}

}  // namespace
