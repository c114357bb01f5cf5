// Status replies parsed into the status record, and the status numbers the
// tables give a record: the text, binary and tagged forms, their edge
// cases and malformed replies, and a fuzz of random and mutated replies.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "tests/common/GuardedBuffer.h"
#include "tests/common/Mutations.h"
#include "printerstatus/PrinterStatus.h"

namespace {

using Bytes = std::string;

// Frames text fields as a whole reply: a 9-byte header, the fields, then one end byte. The default
// is 0x0C; 0xFF is the other end byte the parser takes.
Bytes Reply(const Bytes& fields, char end = '\x0C') { return "@BDC ST\r\n" + fields + end; }

// Frames binary fields: a 10-byte header, then the size of the field area as two bytes, low byte
// first, then the area. Field(1, {4}) is 3 bytes long, so its reply holds 03 00 after the header
// and is 15 bytes in all.
Bytes Binary(const Bytes& fields) {
    Bytes reply = "@BDC ST2\r\n";
    reply += static_cast<char>(fields.size() & 0xFF);
    reply += static_cast<char>(fields.size() >> 8);
    return reply + fields;
}

// One field of a binary reply: type byte, length byte, data. The length has one byte only, so data
// must stay below 256 bytes; the longest used here is the job field with 45.
Bytes Field(int type, const Bytes& data) { return Bytes(1, static_cast<char>(type)) + static_cast<char>(data.size()) + data; }
// Takes ints, as values such as 0xE1 do not fit a signed char and would not compile in a braced
// string. An empty field has to be written as Bytes(), which picks the overload above.
Bytes Field(int type, std::initializer_list<int> data) {
    Bytes bytes;
    for (int b : data) bytes += static_cast<char>(b);
    return Field(type, bytes);
}

int Size(const Bytes& b) { return static_cast<int>(b.size()); }

// The reply against a page without access, parsed into a guarded record.
class Parsed {
public:
    // An empty reply still gets a buffer of one byte; Tail is then asked for 0 bytes and nothing
    // is copied.
    explicit Parsed(const Bytes& reply) : m_reply(reply.size() ? reply.size() : 1), m_record(sizeof(StatusReplyRecord)) {
        memcpy(m_reply.Tail(reply.size()), reply.data(), reply.size());
        // Only a result of 1 counts as parsed. The parser gets the bytes at the tail of the
        // buffer, so a read past the reply's end hits the page without access instead of passing
        // unnoticed.
        ok = CStatusInfo::ConvertStatusInfo(record(), m_reply.Tail(reply.size()), Size(reply)) == 1;
    }
    // The record lies in m_record, so this pointer and the reference from operator* hold only as
    // long as the Parsed object. It is not const because GetStatusNo is given it as it is.
    StatusReplyRecord* record() const { return reinterpret_cast<StatusReplyRecord*>(m_record.data()); }
    const StatusReplyRecord& operator*() const { return *record(); }
    bool ok = false;

private:
    GuardedBuffer m_reply;
    GuardedBuffer m_record;
};

TEST(StatusReply, TheResetRecordHoldsTheResetValues) {
    // The fill 0x5A is none of the reset values 0, 2 and 0xFF, so a byte that the reset leaves out
    // shows up as a mismatch.
    GuardedBuffer buffer(sizeof(StatusReplyRecord), 0x5A);
    auto& record = *reinterpret_cast<StatusReplyRecord*>(buffer.data());
    ResetStatusRecord(record);
    const BYTE* bytes = buffer.data();
    struct Span {
        int offset;
        int size;
        BYTE value;
    };
    // Each span starts where the one before it ends: 0+2 is 2, 2+96 is 98, and so on up to 229+3.
    // A changed record layout has to be carried into this table.
    const Span spans[] = {{0, 2, 0xFF}, {2, 96, 0},  {98, 2, 0xFF}, {100, 1, 0xFF}, {101, 63, 0}, {164, 1, 2},
                          {165, 11, 0}, {176, 8, 0xFF}, {184, 4, 0}, {188, 30, 0xFF}, {218, 1, 0}, {219, 10, 0xFF},
                          {229, 3, 0}};
    int covered = 0;
    for (const Span& s : spans) {
        for (int i = 0; i < s.size; ++i) EXPECT_EQ(bytes[s.offset + i], s.value) << "byte " << s.offset + i;
        covered += s.size;
    }
    // As the spans adjoin, a sum of 232 means that bytes 0 to 231 were each compared once.
    EXPECT_EQ(covered, 232);
}

TEST(StatusReply, TextRepliesGiveTheirFields) {
    struct Case {
        const char* name;
        Bytes reply;
        // 0xFF for error or rc stands for a reply without that field: the record then keeps its
        // reset value.
        BYTE status, error, rc;
        std::vector<BYTE> levels;
        std::vector<BYTE> warnings;
        std::vector<WORD> inkCodes;
        DWORD cancel;
    };
    // Digits are hexadecimal: in IQ:4A64FFNA the pairs give 74, 100 and 255, the last cut to 100,
    // and NA gives 0xFF. RE and WE both give 0xFE, CI gives 0xFD. CA:81 sets the cancel flag and
    // CA:80 does not.
    const Case cases[] = {
        {"status only", Reply("ST:04;"), 4, 0xFF, 0xFF, {}, {}, {}, 0},
        {"levels, hexadecimal above 100 cut", Reply("ST:04;IQ:4A64FFNA;"), 4, 0xFF, 0xFF, {74, 100, 100, 0xFF}, {}, {}, 0},
        {"level codes", Reply("ST:04;IQ:RECIWE00;"), 4, 0xFF, 0xFF, {0xFE, 0xFD, 0xFE, 0}, {}, {}, 0},
        {"ten levels", Reply("ST:04;IQ:00010203040506070809;"), 4, 0xFF, 0xFF, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}, 0},
        {"warnings with and without commas", Reply("ST:04;WR:10,2031;"), 4, 0xFF, 0xFF, {}, {0x10, 0x20, 0x31}, {}, 0},
        {"error, RC and lower-case digits", Reply("ST:0a;ER:05;RC:c3;"), 10, 5, 0xC3, {}, {}, {}, 0},
        {"ink codes", Reply("ST:04;INK:0003,1A2B0001;"), 4, 0xFF, 0xFF, {}, {}, {3, 0x1A2B, 1}, 0},
        {"cancel asked", Reply("ST:04;CA:81;"), 4, 0xFF, 0xFF, {}, {}, {}, 1},
        {"cancel not asked", Reply("ST:04;CA:80;"), 4, 0xFF, 0xFF, {}, {}, {}, 0},
        {"unknown fields are stepped over", Reply("PP:01;ST:04;XYZ:0;"), 4, 0xFF, 0xFF, {}, {}, {}, 0},
        {"the last status field counts", Reply("ST:04;ST:03;"), 3, 0xFF, 0xFF, {}, {}, {}, 0},
        {"end byte 0xFF", Reply("ST:02;", '\xFF'), 2, 0xFF, 0xFF, {}, {}, {}, 0},
        {"bytes after the end", Reply("ST:02;") + "ER:01;", 2, 0xFF, 0xFF, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed(c.reply);
        ASSERT_TRUE(parsed.ok);
        const StatusReplyRecord& r = *parsed;
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(r.errorCode, c.error);
        EXPECT_EQ(r.rcCode, c.rc);
        // The counts are asserted before the entries are compared, so a wrong count ends the test
        // there and entries the parser never filled are not looked at.
        ASSERT_EQ(r.inkLevelCount, c.levels.size());
        for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(r.inkLevels[i], c.levels[i]) << i;
        ASSERT_EQ(r.warningCount, c.warnings.size());
        for (size_t i = 0; i < c.warnings.size(); ++i) EXPECT_EQ(r.warningCodes[i], c.warnings[i]) << i;
        ASSERT_EQ(r.inkCodeCount, c.inkCodes.size());
        for (size_t i = 0; i < c.inkCodes.size(); ++i) EXPECT_EQ(r.inkCodes[i], c.inkCodes[i]) << i;
        EXPECT_EQ(r.cancelFlag, c.cancel);
    }
}

TEST(StatusReply, TextListsFillTheirWholeRoomAndNoMore) {
    Bytes codes, warnings;
    // Makes 00A0, 00B1, 00C2 and so on, with a comma before each code but the first. The last, i =
    // 19, has the letter 19 % 6 = 1 and the digit 19 % 10 = 9: 00B9.
    for (int i = 0; i < 20; ++i) codes += (i ? "," : "") + std::string("00") + char('A' + i % 6) + char('0' + i % 10);
    // The warnings 10 to 19, three times over, written without commas: 60 digits for 30 codes.
    for (int i = 0; i < 30; ++i) warnings += "1" + std::string(1, char('0' + i % 10));
    Parsed full(Reply("ST:04;INK:" + codes + ";WR:" + warnings + ";"));
    ASSERT_TRUE(full.ok);
    EXPECT_EQ((*full).inkCodeCount, 20) << "the 11th to 20th codes lie over the colours";
    EXPECT_EQ((*full).inkCodes[19], 0x00B9);
    EXPECT_EQ((*full).warningCount, 30);
    // In the text form one entry too many fails the whole reply; nothing is cut to fit. The binary
    // form differs for warnings, which it cuts to 30.
    EXPECT_FALSE(Parsed(Reply("ST:04;INK:" + codes + ",0001;")).ok) << "21 ink codes";
    EXPECT_FALSE(Parsed(Reply("ST:04;WR:" + warnings + "10;")).ok) << "31 warnings";
    EXPECT_FALSE(Parsed(Reply("ST:04;IQ:0001020304050607080910;")).ok) << "11 levels";
}

TEST(StatusReply, MalformedTextRepliesFail) {
    // Holds seven kinds of field, so that the cuts below fall inside the header, a field name, a
    // value and a list as well as between fields.
    const Bytes full = Reply("ST:04;ER:00;IQ:4A3C;WR:10,11;RC:01;INK:0003,0004;CA:81;");
    // Every reply cut short of its end byte fails, however short.
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(Parsed(full.substr(0, length)).ok);
    }
    // The uncut reply parses, which shows that the failures above come from the cut and not from
    // the fields.
    EXPECT_TRUE(Parsed(full).ok);
    const char* const bad[] = {
        "ER:00;",            // no status field
        "ST:0G;",            // not a hexadecimal digit
        "ST:04",             // no ";"
        "ST:04;IQ:4Z;",      // a level that is neither digits nor a code
        "ST:04;IQ:;",        // no level
        "ST:04;WR:1;",       // half a warning
        "ST:04;WR:10,,11;",  // two commas
        "ST:04;INK:003;",    // three digits
        "ST:04;CA:8;",
    };
    for (const char* fields : bad) {
        SCOPED_TRACE(fields);
        EXPECT_FALSE(Parsed(Reply(fields)).ok);
    }
    // The header stops after 8 of its 9 bytes here, and in the next check one letter of it
    // differs.
    EXPECT_FALSE(Parsed("@BDC ST\r").ok) << "header cut";
    EXPECT_FALSE(Parsed("@BDC SX\r\nST:04;\x0C").ok) << "wrong framing";
    EXPECT_FALSE(Parsed(Bytes()).ok) << "nothing";
}

TEST(StatusReply, BinaryRepliesGiveTheirFields) {
    // A job field: the kind 0, then the job id with its low byte first, so 78 56 34 12 reads as
    // 0x12345678, then the job data. The 40 bytes of data are more than the record keeps.
    Bytes job = {0, 0x78, 0x56, 0x34, 0x12};
    job += Bytes(40, 'J');
    // Field 15 begins with its record size, 4: code, colour, level and an extra byte for each ink.
    // Its 12 further bytes are thus three inks: (3, 1, 0x4A, 0xE1), (9, 2, 'n', 0xE2) and (1, 7,
    // 200, 0xE3). Fields 14 and 36 are read high byte first, unlike the job id. Types 6 and 99
    // only have to be stepped over.
    Parsed parsed(Binary(Field(1, {0x03}) + Field(2, {0x05}) + Field(4, {0x10, 0x31}) + Field(6, {9}) +
                         Field(14, {0x01, 0x02, 0x03, 0x04}) + Field(36, {0xA0, 0x0B}) +
                         Field(15, {4, 3, 1, 0x4A, 0xE1, 9, 2, 'n', 0xE2, 1, 7, 200, 0xE3}) + Field(19, {0x81}) +
                         Field(25, job) + Field(31, Bytes(25, 'x')) + Field(99, {1, 2, 3})));
    ASSERT_TRUE(parsed.ok);
    const StatusReplyRecord& r = *parsed;
    EXPECT_EQ(r.statusCode, 3);
    EXPECT_EQ(r.errorCode, 5);
    ASSERT_EQ(r.warningCount, 2);
    EXPECT_EQ(r.warningCodes[1], 0x31);
    EXPECT_EQ(r.type14Bits, 0x01020304u);
    EXPECT_EQ(r.type36Bits, 0xA00Bu);
    ASSERT_EQ(r.inkLevelCount, 3);
    ASSERT_EQ(r.inkCodeCount, 3);
    EXPECT_EQ(r.inkCodes[0], 3) << "a known code is kept";
    EXPECT_EQ(r.inkCodes[1], 4) << "code 9 with colour 2 is ink 4";
    EXPECT_EQ(r.inkCodes[2], 1) << "code 1 is known";
    // Colour i lies at inkCodes[10 + i]. This is why at most ten inks fit in this form, while a
    // text list without colours may use all 20 entries.
    EXPECT_EQ(r.inkCodes[10], 1) << "colours follow the codes";
    EXPECT_EQ(r.inkCodes[11], 2);
    EXPECT_EQ(r.inkLevels[0], 0x4A);
    // The letter 'n' in place of a level gives 0xFF, as NA does in the text form, and the 200 of
    // the third ink is cut to 100.
    EXPECT_EQ(r.inkLevels[1], 0xFF);
    EXPECT_EQ(r.inkLevels[2], 100);
    EXPECT_EQ(r.inkExtras[0], 0xE1);
    EXPECT_EQ(r.inkExtras[2], 0xE3);
    // Only three inks were sent, so the fourth entry still has its reset value.
    EXPECT_EQ(r.inkExtras[3], 0xFF);
    EXPECT_EQ(r.cancelFlag, 1u);
    EXPECT_EQ(r.jobId, 0x12345678u);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(r.jobData), 33), Bytes(33, 'J')) << "job data cut to its room";
    EXPECT_EQ(r.reserved145[0], 0) << "nothing past it";
    // The count is the length of the field as sent, 25, though only 20 bytes are stored. A reader
    // of type31Bytes must not use it as the number of bytes there.
    EXPECT_EQ(r.type31Count, 25u);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(r.type31Bytes), 20), Bytes(20, 'x'));
    EXPECT_EQ(r.inkExtras[0], 0xE1) << "the bytes after type 31 stay";
}

TEST(StatusReply, BinaryEdgeCases) {
    struct Case {
        const char* name;
        Bytes reply;
        bool ok;
    };
    Bytes warnings35(35, '\x10');
    // A record size of 3 leaves out the extra byte: each ink is code, colour and level. Ten inks
    // make a field of 31 bytes, eleven one of 34.
    Bytes tenInks = {3}, elevenInks = {3};
    for (int i = 0; i < 10; ++i) tenInks += Bytes{1, 0, 50};
    for (int i = 0; i < 11; ++i) elevenInks += Bytes{1, 0, 50};
    // Strings with zero bytes are built with an explicit length, or they would end at the first
    // zero. In the case of the short area 18 bytes are cut to 16 while the length still says 6. A
    // job field with too few bytes for its id, or of another kind, does not fail the reply.
    const Case cases[] = {
        {"status only", Binary(Field(1, {4})), true},
        {"no status field", Binary(Field(2, {0})), false},
        {"status field of two bytes", Binary(Field(1, {4, 4})), false},
        {"length 0", Bytes("@BDC ST2\r\n\0\0", 12) + Field(1, {4}), false},
        {"header only", "@BDC ST2\r\n\x01", false},
        {"a length byte past the end", Binary(Field(1, {4}) + "\x04\x09x"), false},
        {"the area shorter than its length", Binary(Field(1, {4}) + Field(2, {0})).substr(0, 16), false},
        {"bytes after the length are not read", Binary(Field(1, {4})) + "\x04\xFF", true},
        {"skipped field without data", Binary(Field(1, {4}) + Field(6, Bytes())), false},
        {"ink colour not in the table", Binary(Field(1, {4}) + Field(15, {3, 9, 7, 50})), false},
        {"ink record size 5", Binary(Field(1, {4}) + Field(15, {5, 1, 0, 50, 0, 0})), false},
        {"ten inks", Binary(Field(1, {4}) + Field(15, tenInks)), true},
        {"eleven inks", Binary(Field(1, {4}) + Field(15, elevenInks)), false},
        {"more than 30 warnings", Binary(Field(1, {4}) + Field(4, warnings35)), true},
        {"job field too short for its id", Binary(Field(1, {4}) + Field(25, {0, 1, 2})), true},
        {"job of another kind", Binary(Field(1, {4}) + Field(25, {7, 1, 2, 3, 4, 5})), true},
        {"cancel field of two bytes", Binary(Field(1, {4}) + Field(19, {0x81, 0})), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed(c.reply);
        EXPECT_EQ(parsed.ok, c.ok);
    }
    // Of 35 warnings the first 30 are kept, and the byte after them must still be 0.
    Parsed many(Binary(Field(1, {4}) + Field(4, warnings35)));
    EXPECT_EQ((*many).warningCount, 30) << "cut to the record's room";
    EXPECT_EQ((*many).reserved95[0], 0);
    Parsed shortJob(Binary(Field(1, {4}) + Field(25, {0, 1, 2})));
    EXPECT_EQ((*shortJob).jobId, 0u);
    // Three inks with a record size of 4, whose levels are letters: 'r' and 'w' give 0xFE and 'i'
    // gives 0xFD, the same values as RE, WE and CI in the text form.
    Parsed records(Binary(Field(1, {4}) + Field(15, {4, 1, 0, 'r', 9, 5, 1, 'w', 9, 4, 0, 'i', 9})));
    ASSERT_TRUE(records.ok);
    EXPECT_EQ((*records).inkLevels[0], 0xFE);
    EXPECT_EQ((*records).inkLevels[1], 0xFE);
    EXPECT_EQ((*records).inkLevels[2], 0xFD);
    EXPECT_EQ((*records).inkCodes[1], 5) << "code 5 is known";
}

TEST(StatusReply, TaggedRepliesCarryTheStatusNumber) {
    struct Case {
        const char* name;
        Bytes reply;
        bool found;
        int number;
    };
    // After "hbm" come records of type, length and data; type 0xFE carries the status in its first
    // data byte and 0xFF ends the list. In the first case 10 01 00 is stepped over, then FE 01 1C
    // gives 0x1C, which is 28.
    const Case cases[] = {
        {"status record", Bytes("hbm\x10\x01\x00\xFE\x01\x1C\xFF\x00", 11), true, 28},
        {"status record first", Bytes("hbm\xFE\x02\x07\x08", 7), true, 7},
        {"end before the status", Bytes("hbm\xFF\x00\xFE\x01\x1C", 8), false, 0},
        {"status record past the end", Bytes("hbm\xFE\x05\x1C", 6), false, 0},
        {"status record without data", Bytes("hbm\xFE\x00", 5), false, 0},
        {"no status record", Bytes("hbm\x01\x01\x02", 6), false, 0},
        {"wrong framing", Bytes("hbx\xFE\x01\x1C", 6), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is exactly as long as the reply, so a record whose length points past the end
        // cannot find spare bytes to read.
        GuardedBuffer buffer(c.reply.size());
        memcpy(buffer.data(), c.reply.data(), c.reply.size());
        int number = 0;
        EXPECT_EQ(ParseTaggedStatus(buffer.data(), Size(c.reply), number), c.found);
        if (c.found) {
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST(StatusNumber, TheStatusCodeTableDecidesInOrder) {
    struct Case {
        const char* fields;
        int number;
    };
    // The fields pass through the text parser first, so WR:10 is the code 0x10. Rows differ in one
    // point to show what decides: with error 05, level 00 gives 2, RE gives 57, NA gives 25 and
    // four full inks give 9. The warnings 10,20 give 32 with status 04 but 9 with status 00.
    const Case cases[] = {
        {"ST:04;", 1},
        {"ST:00;", 21},
        {"ST:00;WR:10;", 9},
        {"ST:00;WR:33;", 9},
        {"ST:00;ER:00;", 14},
        {"ST:00;ER:01;", 18},
        {"ST:00;ER:04;", 6},
        {"ST:00;ER:05;IQ:00;", 2},
        {"ST:00;ER:05;IQ:RE;", 57},
        {"ST:00;ER:05;IQ:NA;", 25},
        {"ST:00;ER:05;IQ:CI646464;", 57},
        {"ST:00;ER:05;IQ:64646464;", 9},
        {"ST:00;ER:06;", 5},
        {"ST:00;ER:10;", 31},
        {"ST:00;ER:12;", 30},
        {"ST:00;ER:33;", 9},
        {"ST:08;", 19},
        {"ST:04;WR:16;", 20},
        {"ST:04;WR:17;", 1},
        {"ST:04;WR:10,20;", 32},
        {"ST:00;WR:10,20;", 9},
        {"ST:04;WR:13,41;", 1},
        {"ST:04;WR:35,13;", 1},
        {"ST:04;WR:51,13;", 20},
        {"ST:04;WR:51,62;", 1},
        {"ST:04;WR:62,10;", 20},
        {"ST:01;", 17},
        {"ST:02;", 11},
        {"ST:03;", 11},
        {"ST:07;", 10},
        {"ST:05;", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Parsed parsed(Reply(c.fields));
        ASSERT_TRUE(parsed.ok);
        // The 4 is the number of inks the printer has; levels beyond it do not count, as the next
        // test shows.
        EXPECT_EQ(CStatusInfo::GetStatusNo(parsed.record(), 4), c.number);
    }
}

TEST(StatusNumber, InkStatesCountThePrintersInksOnly) {
    // Ten levels: six of 0x32, then RE, NA, 00 and CI. Each ink has four bits of the state, the
    // first ink the lowest. RE, the seventh, puts 2 into bits 24 to 27 and NA, the eighth, 4 into
    // bits 28 to 31: 0x42000000. An ink with a normal level gives 0.
    Parsed parsed(Reply("ST:00;ER:05;IQ:323232323232RENA00CI;"));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(InkStateBits(*parsed, 4), 0u);
    EXPECT_EQ(InkStateBits(*parsed, 6), 0x00000000u);
    EXPECT_EQ(InkStateBits(*parsed, 8), 0x42000000u);
    EXPECT_EQ(InkStateBits(*parsed, 10), InkStateBits(*parsed, 8)) << "eight inks fill the 32 bits";
    EXPECT_EQ(CStatusInfo::GetStatusNo(parsed.record(), 4), 9) << "no ink of the four is out";
    EXPECT_EQ(CStatusInfo::GetStatusNo(parsed.record(), 7), 57) << "the seventh needs replacing";
    Parsed warned(Reply("ST:04;WR:10,31,17,20,37;"));
    // The expected value is 0x30000021: four bits from five warnings, so not every code adds a bit
    // of its own.
    EXPECT_EQ(WarningBits(*warned), 0x10000001u | 0x20u | 0x20000000u);
}

// Replies of each form, random or mutated from valid ones, placed against a
// page without access: each is parsed to a result, never past its end.
TEST(StatusReplyFuzz, RandomAndMutatedRepliesParseWithinTheirBytes) {
    // One valid reply of each form, with many kinds of field, so that mutations reach the parser's
    // branches and do not all fail at the framing.
    const Bytes seeds[] = {
        Reply("ST:04;ER:00;IQ:4A3C2814;WR:10,11;RC:01;INK:0003,0004,0005,0001;CA:81;"),
        Binary(Field(1, {4}) + Field(2, {0}) + Field(4, {0x10, 0x11}) + Field(15, {4, 3, 1, 50, 0, 9, 2, 'n', 1}) +
               Field(25, {0, 1, 2, 3, 4, 5, 6}) + Field(31, {1, 2, 3}) + Field(14, {1, 2}) + Field(36, {3})),
        Bytes("hbm\x10\x01\x00\xFE\x01\x1C\xFF\x00", 11),
    };
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(20240611);
    // Channels change every round and seeds every third, so within six rounds each form meets both
    // channels.
    const DWORD channels[] = {4, 0x02000001};
    CStatusInfo info;
    for (int round = 0; round < 3000; ++round) {
        const Bytes& seed = seeds[round % 3];
        // The last argument is 3 for the tagged seed, the length of "hbm", and 12 for the others,
        // the length of the binary header with its two size bytes.
        const Bytes reply = Mutated(seed, static_cast<Mutation>(round % kMutationCount), random, round % 3 == 2 ? 3 : 12);
        Parsed parsed(reply);
        GuardedBuffer copy(reply.size() ? reply.size() : 1);
        memcpy(copy.Tail(reply.size()), reply.data(), reply.size());
        int number = 0;
        // Each reply goes to the tagged parser too, whatever its form. The result is not compared,
        // as a mutated reply has no known answer; what counts is that no read leaves the buffer.
        ParseTaggedStatus(copy.Tail(reply.size()), Size(reply), number);
        // The caller owns the object. Deleting a null pointer does nothing, so a reply that gives
        // no object needs no check.
        delete info.CreateStatusObject(channels[round % 2], copy.Tail(reply.size()), Size(reply), 0, 0, 0);
        if (parsed.ok) {
            // Loops over the record's lists run up to these counts, so an accepted reply must
            // never give one above the room of its list.
            EXPECT_LE((*parsed).inkLevelCount, 10);
            EXPECT_LE((*parsed).warningCount, 30);
            EXPECT_LE((*parsed).inkCodeCount, 20);
        }
    }
}

}  // namespace
