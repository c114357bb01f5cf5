/*
 * Turns raw printer reply bytes into a status record and derives bit masks from it.
 * ConvertStatusInfo resets the record, picks a parser by the reply's header and hands the bytes
 * on: the text parser walks named fields ended by semicolons, the binary parser walks fields of
 * type, length and data. Both write into the caller's record as they go, so after a zero return it
 * may be partly filled and does not stand for a status. Tagged replies take a separate path that
 * yields one number and no record. InkStateBits and WarningBits read a record that has already
 * been parsed.
 */
#include "StatusReply.h"
#include "StatusInfo.h"
#include "statuscore/FuncTrace.h"
#include <cstring>

// Every byte of a reply is read only after its position was checked
// against the reply's length, and every write into the record is bounded
// by the record's field: a reply is outside input.

namespace {

// No terminating zero is stored, so sizeof gives exactly the nine bytes to compare and also the
// position of the first field.
const BYTE kTextHeader[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '\r', '\n'};
const BYTE kBinaryHeader[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
const BYTE kTaggedHeader[] = {'h', 'b', 'm'};
// Ten header bytes and the two length bytes at offsets 10 and 11 come first.
constexpr int kBinaryFieldStart = 12;
constexpr BYTE kTextEnd = 0x0C;
constexpr BYTE kTextEndOther = 0xFF;
constexpr BYTE kTaggedStatus = 0xFE;
constexpr BYTE kTaggedEnd = 0xFF;
constexpr int kJobFieldHeader = 5;  // kind byte and job id
constexpr int kLastJobKind = 3;

enum BinaryField : BYTE {
    kFieldStatus = 1,
    kFieldError = 2,
    kFieldWarnings = 4,
    kFieldSkipped = 6,
    kFieldType14 = 14,
    kFieldInks = 15,
    kFieldCancel = 19,
    kFieldJob = 25,
    kFieldType31 = 31,
    kFieldType36 = 36,
};

// The ink code of an ink colour, for inks whose code is not a known one.
struct ColourCode {
    BYTE colour;
    WORD code;
};
const ColourCode kColourCodes[] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}};
// Codes listed here are kept as sent. For another code InkRecords goes by the colour byte and
// kColourCodes, so colour 1 gives code 3.
const BYTE kKnownInkCodes[] = {3, 5, 4, 1};

template <size_t N>
bool StartsWith(const BYTE* reply, int length, const BYTE (&header)[N]) {
    // The length is tested first because memcmp reads all N bytes.
    return length >= static_cast<int>(N) && memcmp(reply, header, N) == 0;
}

// A name cut off by the end of the reply does not match.
bool Named(const BYTE* reply, int length, int at, const char* name) {
    int size = static_cast<int>(strlen(name));
    return at + size <= length && memcmp(reply + at, name, static_cast<size_t>(size)) == 0;
}

// Gives 0 to 15, or -1, so that a bad character can be told from the digit 0.
int HexDigit(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two hexadecimal digits at `at`; false when either lies past the reply or
// is not a digit.
bool HexPair(const BYTE* reply, int length, int at, BYTE& value) {
    if (at + 1 >= length) return false;
    // `value` stays untouched unless both characters are digits. The characters "64" give 6 << 4 |
    // 4 = 0x64, which is 100.
    int high = HexDigit(reply[at]), low = HexDigit(reply[at + 1]);
    if (high < 0 || low < 0) return false;
    value = static_cast<BYTE>(high << 4 | low);
    return true;
}

// Tries the two characters as a hexadecimal percentage first and as a letter code second. None of
// the letter codes is a pair of hexadecimal digits, so the order cannot confuse them.
bool InkLevelItem(const BYTE* reply, int length, int at, BYTE& level) {
    if (at + 1 >= length) return false;
    if (HexPair(reply, length, at, level)) {
        // The cap keeps numbers clear of the level codes 0xFD to 0xFF: "FF" becomes 100, not
        // kInkLevelNotAvailable.
        if (level > 100) level = 100;
        return true;
    }
    const char pair[3] = {static_cast<char>(reply[at]), static_cast<char>(reply[at + 1]), 0};
    if (strcmp(pair, "NA") == 0) level = kInkLevelNotAvailable;
    else if (strcmp(pair, "RE") == 0 || strcmp(pair, "WE") == 0) level = kInkLevelReplace;
    else if (strcmp(pair, "CI") == 0) level = kInkLevelCheck;
    else return false;
    return true;
}

// A field of one byte value: two digits and ";". The next position, or -1.
int ByteField(const BYTE* reply, int length, int p, BYTE& value) {
    // In "ST:1A;" the digits lie at p + 3 and p + 4 and the semicolon at p + 5, so the next field
    // starts at p + 6.
    if (!HexPair(reply, length, p + 3, value) || p + 5 >= length || reply[p + 5] != ';') return -1;
    return p + 6;
}

// Levels follow one another without a separator. "IQ:6432;" stores 100 and 50, meets the semicolon
// at p + 7, sets the count to 2 and returns p + 8. The count is written only at the semicolon, so
// a list that is cut off or too long leaves it as it was.
int InkLevelField(StatusReplyRecord& record, const BYTE* reply, int length, int p) {
    for (int j = 0, at = p + 3;; ++j, at += 2) {
        if (j >= kMaxInks || !InkLevelItem(reply, length, at, record.inkLevels[j])) return -1;
        if (at + 2 >= length) return -1;
        if (reply[at + 2] == ';') {
            record.inkLevelCount = static_cast<BYTE>(j + 1);
            return at + 3;
        }
    }
}

// A list of `digits`-digit items each optionally followed by ",", ended by
// ";"; `store` keeps item j. The next position, or -1.
template <class Store>
int ListField(const BYTE* reply, int length, int at, int digits, int capacity, int& count, Store store) {
    // A list needs at least one item, since ";" is looked for only after an item. Room is checked
    // before each item is stored: exactly `capacity` items pass, one more fails the list.
    for (count = 0;;) {
        if (count >= capacity) return -1;
        DWORD value = 0;
        for (int d = 0; d < digits; d += 2) {
            BYTE pair = 0;
            if (!HexPair(reply, length, at + d, pair)) return -1;
            // Pairs are joined high byte first, so the four digits "0103" give 0x0103.
            value = value << 8 | pair;
        }
        store(count++, value);
        at += digits;
        if (at >= length) return -1;
        // A comma directly before the semicolon is accepted: "10,11,;" gives two items.
        if (reply[at] == ',' && ++at >= length) return -1;
        if (reply[at] == ';') return at + 1;
    }
}

// No bytes give 0, and bytes 01 02 give 0x0102. Beyond four bytes the earlier ones are shifted out
// and the last four remain.
DWORD BigEndian(const BYTE* data, int size) {
    DWORD value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | data[i];
    return value;
}

// The letters all have values above 100 ('i' is 105), so they cannot clash with a percentage.
// Other values above 100 are capped.
BYTE BinaryInkLevel(BYTE value) {
    switch (value) {
        case 'n': return kInkLevelNotAvailable;
        case 'r':
        case 'w': return kInkLevelReplace;
        case 'i': return kInkLevelCheck;
        default: return value > 100 ? 100 : value;
    }
}

// Ink records of a type-15 field whose type byte lies at `q` of the field
// area; records may reach past the field but never past the area.
bool InkRecords(StatusReplyRecord& record, const BYTE* area, int areaSize, int q, int n) {
    // The record size is the field's first data byte, so it exists only when n is at least 1; the
    // caller has already checked that the n bytes lie inside the area.
    if (n < 1) return false;
    const int recordSize = area[q + 2];
    if (recordSize != 3 && recordSize != 4) return false;
    // Index of the field's last data byte. With a record size of 3 and n = 7 it is q + 8: records
    // start at q + 3 and q + 6, and the loop stops once `last` reaches q + 8.
    const int fieldLast = q + n + 1;
    for (int k = 0, last = q + 2; last < fieldLast; ++k) {
        const int start = last + 1;
        if (start + recordSize > areaSize) return false;
        // An eleventh ink fails the whole reply instead of being dropped.
        if (k >= kMaxInks || record.inkLevelCount >= kMaxInks || record.inkCodeCount >= kMaxInks) return false;
        const BYTE code = area[start], colour = area[start + 1], remaining = area[start + 2];
        WORD inkCode = 0;
        for (BYTE known : kKnownInkCodes)
            if (code == known) inkCode = code;
        if (!inkCode) {
            for (const ColourCode& c : kColourCodes)
                if (c.colour == colour) inkCode = c.code;
            // An ink with neither a known code nor a known colour makes the reply unusable.
            if (!inkCode) return false;
        }
        ++record.inkLevelCount;
        ++record.inkCodeCount;
        record.inkCodes[k] = inkCode;
        record.inkCodes[kMaxInks + k] = colour;
        record.inkLevels[k] = BinaryInkLevel(remaining);
        // Records of three bytes leave the 0xFF that ResetStatusRecord put here.
        if (recordSize == 4) record.inkExtras[k] = area[start + 3];
        last = start + recordSize - 1;
    }
    return true;
}

}  // namespace

// Zeroes the record, then sets the fields whose default is not zero. Status code 0 and error code
// 0 have rows of their own in the status table, so a reply without "ER:" has to leave 0xFF, which
// is matched by a different row.
void ResetStatusRecord(StatusReplyRecord& record) {
    memset(&record, 0, sizeof record);
    record.statusCode = 0xFF;
    record.errorCode = 0xFF;
    record.reserved98 = 0xFFFF;
    record.rcCode = 0xFF;
    record.reserved164 = 2;
    record.type36Bits = 0xFFFFFFFF;
    record.type14Bits = 0xFFFFFFFF;
    memset(record.type31Bytes, 0xFF, sizeof record.type31Bytes);
    memset(record.inkExtras, 0xFF, sizeof record.inkExtras);
    memset(record.reserved219, 0xFF, sizeof record.reserved219);
}

// The reset comes before the reply is looked at, so an empty or unknown reply leaves the defaults
// and not an earlier status. The two converters do not reset the record themselves; a direct
// caller has to do it first.
int CStatusInfo::ConvertStatusInfo(StatusReplyRecord* record, const BYTE* reply, int length) {
    if (!record) return 0;
    ResetStatusRecord(*record);
    if (!reply || length <= 0) return 0;
    // The headers differ in their eighth byte, '2' against a carriage return, so at most one of
    // them matches.
    if (StartsWith(reply, length, kBinaryHeader)) return ConvertBinaryStatus(record, reply, length);
    if (StartsWith(reply, length, kTextHeader)) return ConvertAsciiStatus(record, reply, length);
    return 0;
}

// Accepts the named fields in any order; a later "ST:" overrides an earlier one. The result is
// true only when an end byte is reached and at least one "ST:" field was read. A malformed known
// field ends the parse at once.
int CStatusInfo::ConvertAsciiStatus(StatusReplyRecord* out, const BYTE* reply, int length) {
    if (!out || !reply) return 0;
    CFuncTrace trace(L"CStatusInfo::ConvertAsciiStatus");
    StatusReplyRecord& record = *out;
    int statusFields = 0;
    for (int p = static_cast<int>(sizeof kTextHeader);;) {
        // Without a matching name the scan moves on by one byte, so unknown text is passed over
        // until a known name or an end byte turns up.
        int next = p + 1;
        BYTE value = 0;
        int count = 0;
        if (Named(reply, length, p, "ST:")) {
            if ((next = ByteField(reply, length, p, value)) < 0) return false;
            record.statusCode = value;
            ++statusFields;
        } else if (Named(reply, length, p, "ER:")) {
            if ((next = ByteField(reply, length, p, value)) < 0) return false;
            record.errorCode = value;
        } else if (Named(reply, length, p, "IQ:")) {
            if ((next = InkLevelField(record, reply, length, p)) < 0) return false;
        } else if (Named(reply, length, p, "WR:")) {
            // More than kMaxWarnings codes fail a text reply, whereas the binary form keeps the
            // first ones and goes on.
            next = ListField(reply, length, p + 3, 2, kMaxWarnings, count,
                             [&](int j, DWORD code) { record.warningCodes[j] = static_cast<BYTE>(code); });
            if (next < 0) return false;
            record.warningCount = static_cast<BYTE>(count);
        } else if (Named(reply, length, p, "RC:")) {
            if ((next = ByteField(reply, length, p, value)) < 0) return false;
            record.rcCode = value;
        } else if (Named(reply, length, p, "INK:")) {
            next = ListField(reply, length, p + 4, 4, kMaxTextInkCodes, count,
                             [&](int j, DWORD code) { record.inkCodes[j] = static_cast<WORD>(code); });
            if (next < 0) return false;
            record.inkCodeCount = static_cast<BYTE>(count);
        } else if (Named(reply, length, p, "CA:")) {
            if ((next = ByteField(reply, length, p, value)) < 0) return false;
            trace.Print(L"byCancel = %x\n", value);
            record.cancelFlag = value == kCancelRequest ? 1 : 0;
        }
        p = next;
        // Running out of bytes before an end byte means the reply was cut short, and it is refused
        // even if a status was read.
        if (p >= length) return false;
        if (reply[p] == kTextEnd || reply[p] == kTextEndOther) return statusFields > 0;
    }
}

// Each field is a type byte, a length byte n and n data bytes. The result is true only when the
// declared length has been walked and a status field was among the fields.
int CStatusInfo::ConvertBinaryStatus(StatusReplyRecord* out, const BYTE* reply, int length) {
    CFuncTrace trace(L"CStatusInfo::ConvertBinaryStatus");
    trace.Print(L"iBuffSize = %d\n", length);
    if (!out || !reply || length <= kBinaryFieldStart - 1) return 0;
    StatusReplyRecord& record = *out;
    if (IsTraceOn()) trace.Dump(reply, length, L"Binary Status Reply:");
    // Low byte first: bytes 06 00 mean six bytes of fields.
    const int fieldsLength = reply[10] | reply[11] << 8;
    if (fieldsLength == 0) return false;
    const BYTE* area = reply + kBinaryFieldStart;
    const int areaSize = length - kBinaryFieldStart;
    bool statusSeen = false;
    for (int q = 0;;) {
        // Checked in two steps, because the length byte must be known to lie in the area before n
        // can be read and tested.
        if (q + 2 > areaSize) return false;
        const BYTE type = area[q];
        const int n = area[q + 1];
        if (q + 2 + n > areaSize) return false;
        const BYTE* data = area + q + 2;
        switch (type) {
            case kFieldStatus:
            case kFieldError:
            case kFieldCancel:
                if (n != 1) return false;
                if (type == kFieldStatus) {
                    record.statusCode = data[0];
                    statusSeen = true;
                } else if (type == kFieldError) {
                    record.errorCode = data[0];
                } else {
                    record.cancelFlag = data[0] == kCancelRequest ? 1 : 0;
                }
                break;
            case kFieldWarnings: {
                // Warnings beyond the record's room are dropped.
                const int kept = n < kMaxWarnings ? n : kMaxWarnings;
                memcpy(record.warningCodes, data, static_cast<size_t>(kept));
                record.warningCount = static_cast<BYTE>(kept);
                break;
            }
            case kFieldSkipped:
                if (n < 1) return false;
                break;
            case kFieldType14:
                record.type14Bits = BigEndian(data, n);
                break;
            case kFieldType36:
                record.type36Bits = BigEndian(data, n);
                break;
            case kFieldInks:
                if (!InkRecords(record, area, areaSize, q, n)) return false;
                break;
            case kFieldJob:
                // A job field too short for its id is left out; job data
                // beyond the record's room is cut.
                if (n >= kJobFieldHeader && data[0] <= kLastJobKind) {
                    // The id's bytes are copied in the order they came, unlike the type 14 and 36
                    // values, which are built high byte first.
                    memcpy(&record.jobId, data + 1, sizeof record.jobId);
                    // With n = 45, 40 bytes follow the id and 33 of them are kept.
                    const int kept = n - kJobFieldHeader < static_cast<int>(sizeof record.jobData)
                                         ? n - kJobFieldHeader
                                         : static_cast<int>(sizeof record.jobData);
                    memcpy(record.jobData, data + kJobFieldHeader, static_cast<size_t>(kept));
                }
                break;
            case kFieldType31: {
                record.type31Count = static_cast<DWORD>(n);
                const int kept = n < static_cast<int>(sizeof record.type31Bytes) ? n
                                                                                : static_cast<int>(sizeof record.type31Bytes);
                memcpy(record.type31Bytes, data, static_cast<size_t>(kept));
                break;
            }
            // Unknown types are stepped over by their length and do not fail the reply.
            default:
                break;
        }
        q += 2 + n;
        // With a declared length of 6, two three-byte fields take q to 3 and then to 6, and later
        // bytes are not looked at. A declared length beyond the reply ends in false at the bounds
        // checks above.
        if (q >= fieldsLength) return statusSeen;
    }
}

// The first kTaggedStatus field decides, and only its first data byte is used. After the header,
// bytes 01 02 00 00 FE 01 05 skip one field and give 5. `statusNumber` is left alone when the
// result is false.
bool ParseTaggedStatus(const BYTE* reply, int length, int& statusNumber) {
    if (!reply || !StartsWith(reply, length, kTaggedHeader)) return false;
    for (int q = static_cast<int>(sizeof kTaggedHeader); q + 2 <= length;) {
        const BYTE type = reply[q];
        const int n = reply[q + 1];
        if (q + 2 + n > length || type == kTaggedEnd) return false;
        if (type == kTaggedStatus) {
            if (n < 1) return false;
            statusNumber = reply[q + 2];
            return true;
        }
        q += 2 + n;
    }
    return false;
}

// Level kInkLevelReplace on ink 1 sets bit 5, which is 0x20. A level the reply did not fill is
// still 0 from the reset and counts as level 0 if `inkCount` covers it. A count of zero or less
// gives 0.
DWORD InkStateBits(const StatusReplyRecord& record, int inkCount) {
    if (inkCount > kMaxStateInks) inkCount = kMaxStateInks;
    DWORD bits = 0;
    for (int i = 0; i < inkCount; ++i) {
        const BYTE level = record.inkLevels[i];
        if (level == 0) bits |= 1u << (4 * i);
        if (level == kInkLevelReplace) bits |= 1u << (4 * i + 1);
        if (level == kInkLevelNotAvailable) bits |= 1u << (4 * i + 2);
        if (level == kInkLevelCheck) bits |= 1u << (4 * i + 3);
    }
    return bits;
}

DWORD WarningBits(const StatusReplyRecord& record) {
    DWORD bits = 0;
    // The count is a byte and could hold up to 255, so it is limited to the size of the array
    // before the loop.
    const int count = record.warningCount < kMaxWarnings ? record.warningCount : kMaxWarnings;
    for (int k = 0; k < count; ++k) {
        const BYTE code = record.warningCodes[k];
        // Code 0x12 sets bit 8 (0x100) and code 0x31 sets bit 5 (0x20). Codes outside both ranges
        // set nothing.
        if (code >= 0x10 && code <= 0x17) bits |= 1u << (4 * (code - 0x10));
        if (code >= 0x30 && code <= 0x37) bits |= 1u << (4 * (code - 0x30) + 1);
    }
    return bits;
}
