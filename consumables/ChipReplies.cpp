/*
 * Turns raw reply bytes into chip records and ink values, and judges or displays the logo text
 * taken from them. Both parsers first match the same nine-byte header, then a three-letter tag
 * that tells which kind of reply follows. AnalyzeInfomationData walks tagged fields through a
 * table, while ParsePsIrReply reads two values at fixed positions; both use the same digit
 * readers. Nothing is kept between calls: results go into the caller's record or integers.
 */
#include "ChipReplies.h"

#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <new>

#include "statuscore/FuncTrace.h"

const wchar_t kMakerLogoShort[] = L"VEXOR";
const wchar_t kMakerLogoLong[] = L"VEXOR CORP";

namespace {

// Every byte of a reply is read only after its position was checked
// against the reply's length.
const BYTE kChipReplyHeader[] = {'@', 'B', 'D', 'C', ' ', 'P', 'S', '\r', '\n'};
// The array is a brace list without a closing zero, so this is 9. The tag then takes bytes 9 to
// 11, the version 12 and 13, its semicolon 14, and the fields start at 15.
constexpr int kChipHeaderLength = sizeof kChipReplyHeader;
constexpr int kFormatAt = 12;
constexpr int kFieldsAt = 15;
constexpr BYTE kEndByte = 0xFF;
constexpr BYTE kEndByteOther = 0x0C;
constexpr int kIrValuesAt = 12;
constexpr int kIrValueDigits = 4;
constexpr int kIrEndAt = 20;

int HexDigit(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

BYTE Lower(BYTE c) { return c >= 'A' && c <= 'Z' ? static_cast<BYTE>(c - 'A' + 'a') : c; }

// `count` bytes at `at` equal the lower-case tag, letters without regard
// to case; the caller has checked that they lie inside the reply.
bool SameTag(const BYTE* at, const char* tag, int count) {
    for (int i = 0; i < count; ++i)
        if (Lower(at[i]) != static_cast<BYTE>(tag[i])) return false;
    return true;
}

// Two digits into `value`: a bad first digit leaves it as it was, a bad
// second one leaves the first digit times 16.
void ReadPair(const BYTE* at, BYTE& value) {
    const int high = HexDigit(at[0]);
    if (high < 0) return;
    const int low = HexDigit(at[1]);
    // "4A" stores 74, "4G" stores 64.
    value = static_cast<BYTE>(low < 0 ? high * 16 : high * 16 + low);
}

// Four digits, most significant pair first, each pair as ReadPair.
void ReadQuad(const BYTE* at, WORD& value) {
    // Starting from the old bytes lets a bad pair keep its half: 0xFFFF read with "zz12" becomes
    // 0xFF12.
    BYTE high = static_cast<BYTE>(value >> 8), low = static_cast<BYTE>(value);
    ReadPair(at, high);
    ReadPair(at + 2, low);
    value = static_cast<WORD>(high << 8 | low);
}

struct ChipField {
    const char* tag;  // lower case, four bytes
    int digits;       // 2 or 4; 0 for the logo text
};
// A field's position here is its case number in StoreField, so both must change together. The
// logo, last, has no case there because AppendLogo handles it.
const ChipField kChipFields[] = {{"pdy:", 2}, {"pdm:", 2}, {"ic1:", 4}, {"ic2:", 4},
                                 {"ik1:", 2}, {"ik2:", 2}, {"log:", 0}};

void StoreField(ChipRecord& record, int field, const BYTE* value) {
    switch (field) {
        case 0: ReadPair(value, record.productionYear); break;
        case 1: ReadPair(value, record.productionMonth); break;
        case 2: ReadQuad(value, record.chipCode1); break;
        case 3: ReadQuad(value, record.chipCode2); break;
        case 4: ReadPair(value, record.inkKind1); break;
        case 5: ReadPair(value, record.inkKind2); break;
        default: break;
    }
}

// Each byte of the logo text widened as a signed character, as the
// printer's texts have always been read.
bool AppendLogo(CRefString& text, const BYTE* bytes, int count) {
    // An empty logo, "LOG:;", counts as success and leaves the text as it is.
    if (count <= 0) return true;
    wchar_t* wide = new (std::nothrow) wchar_t[static_cast<size_t>(count)];
    if (!wide) return false;
    // Bytes from 0x80 up gain a high byte of 0xFF: 0xE9 becomes 0xFFE9. The count is passed on
    // explicitly, so zero bytes stay part of the text.
    for (int i = 0; i < count; ++i)
        wide[i] = static_cast<wchar_t>(static_cast<short>(static_cast<signed char>(bytes[i])));
    text.ConcatInPlace(count, wide);
    delete[] wide;
    return true;
}

}  // namespace

bool IsMakerLogo(const wchar_t* text, int length) {
    if (!text || length <= 0) return false;
    // Lengths are compared first, which keeps wmemcmp inside both texts. Five matching characters
    // followed by a zero and one more have length 7 and match neither logo.
    for (const wchar_t* logo : {kMakerLogoShort, kMakerLogoLong})
        if (static_cast<size_t>(length) == wcslen(logo) && wmemcmp(text, logo, static_cast<size_t>(length)) == 0)
            return true;
    return false;
}

CRefString ShownLogoText(const CRefString& logo) {
    CRefString shown(logo);
    const int length = shown.GetLength();
    if (wmemchr(logo.GetString(), 0, static_cast<size_t>(length)) == nullptr) return shown;
    // Only the copy is changed. If no buffer can be had, the result is an empty text rather than
    // the unmarked one.
    wchar_t* text = shown.GetBuffer(length);
    if (!text) return CRefString();
    for (int i = 0; i < length; ++i)
        if (text[i] == 0) text[i] = kLogoZeroMark;
    shown.ReleaseBuffer();
    return shown;
}

int AnalyzeInfomationData(const BYTE* reply, int length, ChipRecord* records, int slot) {
    CFuncTrace trace(L"CInkInfoDlg::AnalyzeInfomationData");
    if (!reply || length <= 0 || !records || slot < 0 || slot >= kCartridgeSlots) return -1;
    if (length < kChipHeaderLength || memcmp(reply, kChipReplyHeader, kChipHeaderLength) != 0) return -1;
    ChipRecord& record = records[slot];
    // Failures above this line leave the slot's old record alone; from here on its old contents
    // are gone, even if parsing fails.
    record.Reset();
    if (length < 12) {
        trace.Print(L"error 1\n");
        return -1;
    }
    if (!SameTag(reply + kChipHeaderLength, "ii:", 3)) {
        trace.Print(L"error 6\n");
        return -1;
    }
    // Each length check covers just the bytes read next: 12 for the tag, 14 for the version
    // digits, 15 for the semicolon.
    if (length < 14) {
        trace.Print(L"error 2\n");
        return -1;
    }
    ReadPair(reply + kFormatAt, record.formatVersion);
    if (length < 15) {
        trace.Print(L"error 3\n");
        return -1;
    }
    if (reply[14] != ';') {
        trace.Print(L"error 4\n");
        return -1;
    }
    for (int p = kFieldsAt;;) {
        if (p >= length) {
            trace.Print(L"error 5\n");
            return -1;
        }
        // End bytes are looked for only between fields or while skipping. Inside a logo they are
        // ordinary text.
        if (reply[p] == kEndByte || reply[p] == kEndByteOther) return 1;
        int field = -1;
        for (int f = 0; f < static_cast<int>(sizeof kChipFields / sizeof kChipFields[0]) && field < 0; ++f)
            if (p + 4 <= length && SameTag(reply + p, kChipFields[f].tag, 4)) field = f;
        if (field < 0) {
            // Unknown content is passed over one byte at a time until a known tag or an end byte
            // turns up.
            ++p;
            continue;
        }
        const int value = p + 4;
        const int digits = kChipFields[field].digits;
        if (digits > 0) {
            // The closing semicolon must lie inside the reply too. With "IC1:12AB;" at 15, the
            // value starts at 19 and the semicolon is at 23, so at least 24 bytes are needed, and
            // the next field is sought at 24.
            if (value + digits >= length || reply[value + digits] != ';') {
                trace.Print(L"error 7\n");
                return -1;
            }
            StoreField(record, field, reply + value);
            p = value + digits + 1;
            continue;
        }
        int end = value;
        while (end < length && reply[end] != ';') ++end;
        if (end >= length) {
            trace.Print(L"error 8\n");
            return -1;
        }
        if (!AppendLogo(record.logoText, reply + value, end - value)) return -1;
        p = end + 1;
    }
}


int ParsePsIrReply(const BYTE* reply, int length, int* value1, int* value2) {
    if (!reply || length <= 0 || length < kChipHeaderLength ||
        memcmp(reply, kChipReplyHeader, kChipHeaderLength) != 0 || length <= 11)
        return -1;
    if (!SameTag(reply + kChipHeaderLength, "ir:", 3)) return 0;
    if (length < kIrEndAt) return -1;
    // Either position holding one of these words means no values, and the caller's integers stay
    // untouched.
    for (int at = kIrValuesAt; at < kIrEndAt; at += kIrValueDigits)
        if (SameTag(reply + at, "navl", 4) || SameTag(reply + at, "busy", 4)) return 0;
    WORD first = 0, second = 0;
    ReadQuad(reply + kIrValuesAt, first);
    ReadQuad(reply + kIrValuesAt + kIrValueDigits, second);
    if (value1) *value1 = first;
    if (value2) *value2 = second;
    // After the header, "IR:00640032;" gives 100 and 50 and returns 1, its semicolon being byte
    // 20. The same reply cut to 20 bytes stores both values but returns -1.
    return length > kIrEndAt && reply[kIrEndAt] == ';' ? 1 : -1;
}
