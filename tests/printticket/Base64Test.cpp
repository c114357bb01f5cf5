// The snapshot's base64 text: the writer's lengths and padding, the reader's
// stops, and random and mutated text against buffers that end at a page
// without access.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "printticket/DevmodeSnapshot.h"
#include "tests/common/GuardedBuffer.h"

namespace {

std::wstring Encode(const std::vector<BYTE>& bytes) {
    const int capacity = Base64TextCapacity(static_cast<int>(bytes.size()));
    GuardedBuffer out(sizeof(wchar_t) * capacity, 0);
    int k = capacity;
    if (!Base64Encode(bytes.data(), static_cast<int>(bytes.size()), reinterpret_cast<wchar_t*>(out.data()), &k))
        return L"!";
    return reinterpret_cast<wchar_t*>(out.data());
}

TEST(Base64, KnownTexts) {
    const struct {
        const char* bytes;
        const wchar_t* text;
    } cases[] = {{"f", L"Zg=="}, {"fo", L"Zm8="}, {"foo", L"Zm9v"}, {"foob", L"Zm9vYg=="}, {"fooba", L"Zm9vYmE="},
                 {"foobar", L"Zm9vYmFy"}};
    for (const auto& c : cases) {
        const std::vector<BYTE> bytes(c.bytes, c.bytes + strlen(c.bytes));
        EXPECT_EQ(Encode(bytes), c.text);
        std::vector<BYTE> decoded(bytes.size() + 1, 0xEE);
        int k = static_cast<int>(decoded.size());
        ASSERT_EQ(Base64Decode(c.text, static_cast<int>(wcslen(c.text)), decoded.data(), &k), 1);
        EXPECT_EQ(std::vector<BYTE>(decoded.begin(), decoded.begin() + bytes.size()), bytes);
    }
}

TEST(Base64, DriverRecordLengths) {
    EXPECT_EQ(Base64TextCapacity(1016), 1359);
    EXPECT_EQ(Base64TextCapacity(0), 0);
    std::vector<BYTE> record(1016);
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<BYTE>(i * 7);
    int k = 1359;
    std::vector<wchar_t> text(1359, 0);
    ASSERT_EQ(Base64Encode(record.data(), 1016, text.data(), &k), 1);
    EXPECT_EQ(k, 1356);
    EXPECT_EQ(wcslen(text.data()), 1356u);
    EXPECT_EQ(text[1355], L'=');
    EXPECT_NE(text[1354], L'=');
    // (1356 x 3) / 4 = 1017 bytes of room; exactly 1016 are decoded.
    GuardedBuffer block(1017, 0);
    int bytes = 1017;
    ASSERT_EQ(Base64Decode(text.data(), 1356, block.data(), &bytes), 1);
    EXPECT_EQ(bytes, 1016);
    EXPECT_EQ(std::vector<BYTE>(block.data(), block.data() + 1016), record);
}

TEST(Base64, EncoderRefusals) {
    BYTE data[4] = {1, 2, 3, 4};
    wchar_t out[16];
    int k = 16;
    EXPECT_EQ(Base64Encode(data, 0, out, &k), 0);
    EXPECT_EQ(Base64Encode(data, 4, nullptr, &k), 0);
    EXPECT_EQ(Base64Encode(data, 4, out, nullptr), 0);
    k = 0;
    EXPECT_EQ(Base64Encode(data, 4, out, &k), 0);
    // Each group needs its four characters and one more.
    k = 8;
    EXPECT_EQ(Base64Encode(data, 4, out, &k), 0);
    k = 9;
    EXPECT_EQ(Base64Encode(data, 4, out, &k), 1);
    EXPECT_EQ(k, 8);
    // A multiple of three leaves the count as it was.
    k = 9;
    EXPECT_EQ(Base64Encode(data, 3, out, &k), 1);
    EXPECT_EQ(k, 9);
}

TEST(Base64, DecoderStops) {
    BYTE out[8] = {};
    int k = 8;
    EXPECT_EQ(Base64Decode(L"Zm9v\nYmFy", 9, out, &k), 0);
    k = 8;
    EXPECT_EQ(Base64Decode(L"Zm9v YmFy", 9, out, &k), 0);
    k = 8;
    EXPECT_EQ(Base64Decode(L"Zm9v-mFy", 8, out, &k), 0);
    // Without padding, a multiple of four decodes whole; the count stays.
    k = 8;
    EXPECT_EQ(Base64Decode(L"Zm9vYmFy", 8, out, &k), 1);
    EXPECT_EQ(k, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "foobar");
    // A full buffer stops the decoder.
    k = 2;
    EXPECT_EQ(Base64Decode(L"Zm9vYmFy", 8, out, &k), 1);
    EXPECT_EQ(k, 2);
    // "=" ends the text and reports the bytes written.
    k = 8;
    EXPECT_EQ(Base64Decode(L"Zm8=garbage", 11, out, &k), 1);
    EXPECT_EQ(k, 2);
    k = 8;
    EXPECT_EQ(Base64Decode(L"Zm8=", 0, out, &k), 0);
    EXPECT_EQ(Base64Decode(L"Zm8=", 4, nullptr, &k), 0);
    k = 0;
    EXPECT_EQ(Base64Decode(L"Zm8=", 4, out, &k), 0);
}

TEST(Base64, StrictReading) {
    const struct {
        const wchar_t* text;
        bool valid;
        size_t bytes;
    } cases[] = {
        {L"Zm9vYmFy", true, 6}, {L"Zm8=", true, 2}, {L"Zg==", true, 1}, {L"Zm8", true, 2},
        {L"Zm9vY", false, 0},   // a lone last character
        {L"Zm8=garbage", false, 0}, {L"Zg===", false, 0}, {L"Z===", false, 0}, {L"Zm8==", false, 0},
        {L"Zm 8=", false, 0},
    };
    for (const auto& c : cases) {
        BYTE out[16] = {};
        size_t written = 99;
        EXPECT_EQ(Base64DecodeStrict(c.text, wcslen(c.text), out, sizeof out, &written), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(written, c.bytes) << c.text;
        }
    }
    // More text than room: not taken.
    BYTE small[2];
    size_t written = 0;
    EXPECT_FALSE(Base64DecodeStrict(L"Zm9vYmFy", 8, small, sizeof small, &written));
}

// Random bytes come back whole; random and mutated text never writes
// past the block it is given.
TEST(Base64, Fuzz) {
    std::mt19937 random(2804);
    for (int round = 0; round < 3000; ++round) {
        std::vector<BYTE> bytes(random() % 1100 + 1);
        for (BYTE& b : bytes) b = static_cast<BYTE>(random());
        std::wstring text = Encode(bytes);
        ASSERT_NE(text, L"!");
        GuardedBuffer back(bytes.size(), 0);
        size_t written = 0;
        ASSERT_TRUE(Base64DecodeStrict(text.c_str(), text.size(), back.data(), back.size(), &written));
        ASSERT_EQ(written, bytes.size());
        ASSERT_EQ(back.bytes(), bytes);
        // Mutations: characters changed, cut or repeated.
        for (int m = random() % 4 + 1; m > 0 && !text.empty(); --m) {
            const size_t at = random() % text.size();
            switch (random() % 4) {
                case 0: text[at] = static_cast<wchar_t>(random() % 0x80); break;
                case 1: text.erase(at, random() % 8 + 1); break;
                case 2: text.insert(at, text.substr(at, random() % 16)); break;
                default: text[at] = L'='; break;
            }
        }
        const size_t room = random() % 1100 + 1;
        GuardedBuffer block(room, 0);
        Base64DecodeStrict(text.c_str(), text.size(), block.data(), room, &written);
        EXPECT_LE(written, room);
        int k = static_cast<int>(room);
        Base64Decode(text.c_str(), static_cast<int>(text.size()), block.data(), &k);
    }
}

}  // namespace
