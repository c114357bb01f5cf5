// The holder's reading of a printer's status reply. The reply is printer
// input: every read is bounded by the reply's length and every binary
// record by the bytes that remain, which bound the ink lists in turn.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "PrinterState.h"

namespace {

constexpr char kBinaryHeader[] = "@BDC ST2";
constexpr char kTextHeader[] = "@BDC ST";
constexpr BYTE kFormFeed = 0x0C;

// Checks the length before the compare, so a reply shorter than the header is not read past its
// end.
bool StartsWith(const BYTE* reply, size_t length, const char* header) {
    const size_t n = std::strlen(header);
    return length >= n && std::memcmp(reply, header, n) == 0;
}

// A level byte of the binary form: a level, or a letter (or the format's
// own state values) for an entry that reports a state.
void BinaryLevel(BYTE value, BYTE& level, BYTE& flag) {
    // Preset for the state entries; only the default branch replaces it with a measured level.
    level = kInkStateLevel;
    switch (value) {
        case 'i': case 0xFD: flag = kInkFlagCartridge; return;
        case 'n': case 0xFF: flag = kInkFlagNotAvailable; return;
        case 'r': flag = kInkFlagRefill; return;
        case 'w': flag = kInkFlagWrong; return;
        case 0xFE: flag = kInkFlagRefill | kInkFlagWrong; return;
        // The state codes lie above 100 ('i' is 105, 'w' is 119), so they cannot hide a level from
        // 0 to 100. Other values above 100 count as full: 120 gives 100.
        default:
            level = value > 100 ? 100 : value;
            flag = kInkFlagLevel;
            return;
    }
}

// The number of weights a reply has to carry for its list to be kept: 4 channels in 2 rows give 8.
// With no channels or no rows it is 0 and no weights are kept.
size_t ColorListBytes(const PrinterVariant& variant) {
    // At most 255 channels and two rows: the product stays small.
    const DWORD channels = std::min<DWORD>(variant.channels, 255);
    const DWORD rows = std::min<DWORD>(variant.rows, 2);
    return static_cast<size_t>(channels) * rows;
}

// Stores one record whose n data bytes the caller has already found to lie within the reply; a
// case that reads a fixed position checks n first. Types without a case are ignored.
void StoreBinaryRecord(BYTE type, const BYTE* data, BYTE n, const PrinterVariant& variant,
                       PrinterStateFields& f) {
    // An empty record leaves the field untouched, so a status record of length 0 still counts as
    // missing in ParseStatusReply.
    auto byte = [&](ReplyField<BYTE>& field) {
        if (n >= 1) field = {true, data[0]};
    };
    // Unlike the single bytes, an empty record here gives an empty list that is marked present.
    auto bytes = [&](ReplyField<std::vector<BYTE>>& field) { field = {true, std::vector<BYTE>(data, data + n)}; };
    switch (type) {
        case 1: byte(f.status); break;
        case 2: byte(f.error); break;
        case 4: bytes(f.warnings); break;
        case 6:
            if (n >= 1) f.paperPath[0] = {true, data[0]};
            if (n >= 2) f.paperPath[1] = {true, data[1]};
            break;
        case 10: {
            if (n < 1) break;
            CartridgeData c;
            c.kind = data[0];
            // Only kind 3 with its full 10 bytes fills the rest; otherwise the kind alone is taken
            // over. The two-byte values have the high byte first: 01 2C gives 300.
            if (c.kind == 3 && n >= 10) {
                c.valueA = static_cast<WORD>(data[1] << 8 | data[2]);
                c.c = data[3];
                c.d = data[4];
                c.valueB = static_cast<WORD>(data[5] << 8 | data[6]);
                c.e = data[7];
                c.f = data[8];
                c.g = data[9];
            }
            f.cartridge = {true, c};
            break;
        }
        case 11: {
            if (n < 1) break;
            f.colorLead = {true, data[0]};
            // The weights follow the lead byte, then one more byte. With 8 weights expected, a
            // record of 9 bytes fills them from data[1] to data[8], and a tenth byte sets mi. A
            // shorter record leaves the weights empty and mi at 255, so nothing from an earlier
            // record remains.
            const size_t list = ColorListBytes(variant);
            f.colorWeights.clear();
            f.mi = 255;
            if (list > 0 && n > list) f.colorWeights.assign(data + 1, data + 1 + list);
            if (list > 0 && n > list + 1) f.mi = data[1 + list];
            break;
        }
        case 14: bytes(f.replyCode); break;
        case 15: {
            // The raw record is kept with its type and length in front, and stored before the
            // entries are checked, so it is there even when they cannot be read.
            std::vector<BYTE> record = {type, n};
            record.insert(record.end(), data, data + n);
            f.inkRecord = {true, std::move(record)};
            const BYTE entrySize = n >= 1 ? data[0] : 0;
            // An entry holds the id's two bytes and the level at least.
            if (entrySize < 3) break;
            // The first data byte is the entry size, so 9 bytes with size 4 hold (9 - 1) / 4 = 2
            // entries. Bytes after an entry's third are stepped over and a remainder short of an
            // entry is dropped. The check above also rules out a division by zero.
            const size_t count = (n - 1) / entrySize;
            std::vector<BYTE> levels(count), flags(count);
            std::vector<DWORD> ids(count);
            for (size_t i = 0; i < count; ++i) {
                const BYTE* entry = data + 1 + i * entrySize;
                ids[i] = static_cast<DWORD>(entry[0] << 8 | entry[1]);
                BinaryLevel(entry[2], levels[i], flags[i]);
            }
            f.inkLevels = {true, std::move(levels)};
            f.inkFlags = std::move(flags);
            f.inkIds = {true, std::move(ids)};
            break;
        }
        case 16: {
            // Three bytes per group, lowest first: 12 34 56 gives 0x563412. One or two bytes left
            // over are ignored.
            std::vector<DWORD> groups(n / 3);
            for (size_t i = 0; i < groups.size(); ++i)
                groups[i] = static_cast<DWORD>(data[3 * i] | data[3 * i + 1] << 8 | data[3 * i + 2] << 16);
            f.inkGroups = {true, std::move(groups)};
            break;
        }
        case 18: f.statusText = {true, "SB:" + std::string(reinterpret_cast<const char*>(data), n)}; break;
        case 20: byte(f.byte20); break;
        case 21: bytes(f.iwfInfo); break;
        case 24: byte(f.byte24); break;
        case 27: bytes(f.htInfo); break;
        case 28: byte(f.byte28); break;
        case 29: byte(f.byte29); break;
        case 31: f.text31 = {true, std::string(reinterpret_cast<const char*>(data), n)}; break;
        case 32: {
            std::vector<BYTE> record = {type, n};
            record.insert(record.end(), data, data + n);
            f.record32 = {true, std::move(record)};
            break;
        }
        case 36: bytes(f.data36); break;
        case 39: byte(f.byte39); break;
        case 40:
            // Lowest byte first. The top byte is widened before its shift, since a value from 0x80
            // up would otherwise reach the sign bit of an int. With fewer than 4 bytes the field
            // stays as it was.
            if (n >= 4)
                f.value40 = {true, static_cast<DWORD>(data[0] | data[1] << 8 | data[2] << 16 |
                                                       static_cast<DWORD>(data[3]) << 24)};
            break;
        case 41: bytes(f.data41); break;
        case 42: bytes(f.data42); break;
        default: break;
    }
}

// Records of the binary form: a 16-bit little-endian length of the field
// area, then {type, length, data}. A record claiming more than remains
// ends the reading; what came before it stays.
bool ParseBinary(const BYTE* fields, size_t remaining, const PrinterVariant& variant, PrinterStateFields& f) {
    if (remaining < 2) return false;
    const size_t area = static_cast<size_t>(fields[0] | fields[1] << 8);
    if (area == 0) return false;
    // The smaller of the claimed area and the bytes received sets the end, so a reply that was cut
    // off still gives its complete records.
    const size_t end = std::min(remaining, 2 + area);
    size_t at = 2;
    // Both the type and the length byte must be there, which also keeps end - at - 2 from wrapping
    // around. An area of 6 bytes, 01 01 04 02 01 10, puts the end at 8: records are read at 2 and
    // 5, and the loop stops at 8.
    while (at + 2 <= end) {
        const BYTE type = fields[at];
        const BYTE n = fields[at + 1];
        if (n > end - at - 2) break;
        StoreBinaryRecord(type, fields + at + 2, n, variant, f);
        at += 2 + static_cast<size_t>(n);
    }
    return true;
}

// The text form, read from a cursor that never passes the reply's end.
class TextReader {
public:
    TextReader(const BYTE* text, size_t length) : m_text(text), m_length(length) {}

    bool AtEnd() const { return m_at >= m_length || m_text[m_at] == kFormFeed; }
    // Gives 0 past the end, which is neither a digit nor a separator, so callers can look ahead
    // without a length check.
    BYTE Peek(size_t ahead = 0) const { return m_at + ahead < m_length ? m_text[m_at + ahead] : 0; }
    void Skip(size_t n = 1) { m_at = std::min(m_length, m_at + n); }

    // The tag at the cursor, compared without regard to case; taken when
    // it matches.
    bool Tag(const char* tag) {
        const size_t n = std::strlen(tag);
        if (m_length - m_at < n) return false;
        // Only the reply's characters are raised to capitals, so the tag itself must be given in
        // capitals.
        for (size_t i = 0; i < n; ++i)
            if (Upper(m_text[m_at + i]) != static_cast<BYTE>(tag[i])) return false;
        m_at += n;
        return true;
    }
    bool Letters(const char* letters) { return Tag(letters); }

    // Two hexadecimal digits; false (cursor unmoved) for anything else.
    bool Pair(BYTE& value) {
        int high = Digit(Peek()), low = Digit(Peek(1));
        if (m_length - m_at < 2 || high < 0 || low < 0) return false;
        value = static_cast<BYTE>(high << 4 | low);
        m_at += 2;
        return true;
    }
    // Reads exactly this many hex digits, the first one highest. The cursor moves only on success,
    // which GroupList needs to step over a bad group from its start. More than 8 digits would push
    // the first ones out of the DWORD.
    bool Group(int digits, DWORD& value) {
        if (m_length - m_at < static_cast<size_t>(digits)) return false;
        DWORD v = 0;
        for (int i = 0; i < digits; ++i) {
            const int d = Digit(Peek(i));
            if (d < 0) return false;
            v = v << 4 | static_cast<DWORD>(d);
        }
        value = v;
        m_at += digits;
        return true;
    }
    void SkipCommas() {
        while (m_at < m_length && m_text[m_at] == ',') ++m_at;
    }
    // The field's closing ";".
    bool End() {
        if (m_at >= m_length || m_text[m_at] != ';') return false;
        ++m_at;
        return true;
    }
    // Characters other than commas up to the field's ";"; -1 when the
    // field runs to the end of the reply.
    long ValueChars() const {
        // Only looks ahead; the cursor stays. The list readers divide the count by the characters
        // per element to learn how many to expect: "01,02,03;" has 6 characters, so 3 pairs.
        long count = 0;
        for (size_t i = m_at; i < m_length; ++i) {
            if (m_text[i] == ';') return count;
            if (m_text[i] != ',') ++count;
        }
        return -1;
    }
    size_t position() const { return m_at; }
    const BYTE* text() const { return m_text; }

private:
    static BYTE Upper(BYTE c) { return c >= 'a' && c <= 'z' ? static_cast<BYTE>(c - 'a' + 'A') : c; }
    static int Digit(BYTE c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    const BYTE* m_text;
    size_t m_length;
    // Never greater than m_length; the subtractions m_length - m_at rely on that, so a method that
    // moves the cursor has to keep it.
    size_t m_at = 0;
};

// The field is set only once the closing ";" has been read, so a malformed value leaves it as it
// was.
bool OneByte(TextReader& r, ReplyField<BYTE>& field) {
    BYTE value = 0;
    if (!r.Pair(value) || !r.End()) return false;
    field = {true, value};
    return true;
}

// A list of hex pairs, commas between them allowed.
bool PairList(TextReader& r, std::vector<BYTE>& list, size_t keep) {
    const long chars = r.ValueChars();
    if (chars < 0) return false;
    // An odd count rounds down, and the character left over then makes End fail: "01020;" expects
    // 2 pairs and is refused at the last 0.
    const size_t count = static_cast<size_t>(chars) / 2;
    list.clear();
    for (size_t i = 0; i < count; ++i) {
        r.SkipCommas();
        BYTE value = 0;
        if (!r.Pair(value)) return false;
        // Pairs beyond keep are still read, because the cursor has to arrive at the ";".
        if (i < keep) list.push_back(value);
    }
    r.SkipCommas();
    return r.End();
}

// Each entry takes two characters, letters for a state or a hex pair for a level, so half the
// characters give the count. "64,CI;" gives the levels 100 and kInkStateLevel with the flags
// kInkFlagLevel and kInkFlagCartridge.
bool InkLevels(TextReader& r, PrinterStateFields& f) {
    const long chars = r.ValueChars();
    if (chars < 0) return false;
    const size_t count = static_cast<size_t>(chars) / 2;
    std::vector<BYTE> levels, flags;
    for (size_t i = 0; i < count; ++i) {
        r.SkipCommas();
        BYTE level = kInkStateLevel, flag = 0, value = 0;
        if (r.Letters("CI")) flag = kInkFlagCartridge;
        else if (r.Letters("NA")) flag = kInkFlagNotAvailable;
        else if (r.Letters("RE")) flag = kInkFlagRefill;
        else if (r.Letters("WE")) flag = kInkFlagWrong;
        else if (r.Pair(value)) {
            level = value > 100 ? 100 : value;
            flag = kInkFlagLevel;
        } else {
            return false;
        }
        levels.push_back(level);
        flags.push_back(flag);
    }
    r.SkipCommas();
    if (!r.End()) return false;
    // Stored only after the whole field was read, so a field that fails cannot leave levels and
    // flags of different lengths.
    f.inkLevels = {true, std::move(levels)};
    f.inkFlags = std::move(flags);
    return true;
}

// Groups of hex digits; a group that does not read counts as 0.
bool GroupList(TextReader& r, int digits, size_t keep, std::vector<DWORD>& list) {
    const long chars = r.ValueChars();
    if (chars < 0) return false;
    const size_t count = static_cast<size_t>(chars) / static_cast<size_t>(digits);
    list.clear();
    for (size_t i = 0; i < count; ++i) {
        r.SkipCommas();
        DWORD value = 0;
        if (!r.Group(digits, value)) {
            // Steps over the bad group but stops at a separator, so the next group starts in the
            // right place. With 4 digits, "12,3456,78;" has 8 characters and so 2 groups, 0 and
            // 0x3456; the 78 is skipped below.
            value = 0;
            for (int d = 0; d < digits && !r.AtEnd() && r.Peek() != ';' && r.Peek() != ','; ++d) r.Skip();
        }
        if (list.size() < keep) list.push_back(value);
    }
    // Characters short of a whole group belong to no element.
    while (!r.AtEnd() && r.Peek() != ';') r.Skip();
    return r.End();
}

// A byte of "CD:": a hex pair or "NA" (0); a value: four digits or "NAVL".
bool CartridgeByte(TextReader& r, BYTE& value) {
    value = 0;
    return r.Letters("NA") || r.Pair(value);
}
bool CartridgeValue(TextReader& r, WORD& value) {
    value = 0;
    DWORD v = 0;
    if (r.Letters("NAVL")) return true;
    if (!r.Group(4, v)) return false;
    value = static_cast<WORD>(v);
    return true;
}

bool Cartridge(TextReader& r, PrinterStateFields& f) {
    CartridgeData c;
    // The ninth element must be present and readable, but its value is not kept.
    BYTE ninth = 0;
    bool ok = CartridgeByte(r, c.kind);
    // Runs the reads in order and makes the remaining ones do nothing after the first failure, so
    // one check at the end covers the whole sequence. Commas between elements are optional.
    auto next = [&](auto read) {
        if (!ok) return;
        r.SkipCommas();
        ok = read();
    };
    next([&] { return CartridgeValue(r, c.valueA); });
    next([&] { return CartridgeByte(r, c.c); });
    next([&] { return CartridgeByte(r, c.d); });
    next([&] { return CartridgeValue(r, c.valueB); });
    next([&] { return CartridgeByte(r, c.e); });
    next([&] { return CartridgeByte(r, c.f); });
    next([&] { return CartridgeByte(r, c.g); });
    next([&] { return CartridgeByte(r, ninth); });
    if (!ok || !r.End()) return false;
    f.cartridge = {true, c};
    return true;
}

// "AI:" holds "CW:" (the leading byte and the weights, "NA" read as the
// character "2") and "MI:"; other characters are skipped.
bool AdditionalInfo(TextReader& r, const PrinterVariant& variant, PrinterStateFields& f) {
    const size_t list = ColorListBytes(variant);
    for (;;) {
        if (r.AtEnd()) return false;
        if (r.Peek() == ';') return r.End();
        if (r.Tag("CW:")) {
            BYTE lead = 0;
            if (!r.Pair(lead)) return false;
            f.colorLead = {true, lead};
            std::vector<BYTE> weights;
            // Runs until something is neither "NA" nor a hex pair, such as the ";" or the M of
            // "MI:". Weights beyond the expected number are read but not kept.
            for (;;) {
                r.SkipCommas();
                BYTE value = 0;
                if (r.Letters("NA")) value = '2';
                else if (!r.Pair(value)) break;
                if (weights.size() < list) weights.push_back(value);
            }
            f.colorWeights.clear();
            // A list that came up short is dropped whole, not kept in part. With 4 expected,
            // "01,32,NA,64,00" gives the lead 1 and the weights 50, 50, 100 and 0.
            if (list > 0 && weights.size() == list) f.colorWeights = std::move(weights);
        } else if (r.Tag("MI:")) {
            BYTE mi = 0;
            if (!r.Pair(mi)) return false;
            f.mi = mi;
        } else {
            r.Skip();
        }
    }
}

bool PaperPath(TextReader& r, PrinterStateFields& f) {
    BYTE first = 0, second = 0;
    if (!r.Pair(first)) return false;
    r.SkipCommas();
    if (!r.Pair(second) || !r.End()) return false;
    // A first value above 2 is still a well-formed field: it is accepted without being stored, and
    // reading goes on.
    if (first <= 2) {
        f.paperPath[0] = {true, first};
        f.paperPath[1] = {true, second};
    }
    return true;
}

bool StatusText(TextReader& r, PrinterStateFields& f) {
    const size_t start = r.position();
    while (!r.AtEnd() && r.Peek() != ';') r.Skip();
    // Text that runs to the end without its ";" is refused before anything is stored.
    if (r.AtEnd()) return false;
    f.statusText = {true, std::string(reinterpret_cast<const char*>(r.text() + start), r.position() - start)};
    return r.End();
}

// Tries the known tags at the cursor and otherwise moves on by one character, which passes over
// line breaks and unknown fields. A field reader that succeeds leaves the cursor after its ";".
// The first known field that cannot be read ends the parse with false, whereas the binary form
// keeps what came before a bad record.
bool ParseText(const BYTE* fields, size_t remaining, const PrinterVariant& variant, PrinterStateFields& f) {
    TextReader r(fields, remaining);
    while (!r.AtEnd()) {
        bool ok = true;
        if (r.Tag("ST:")) ok = OneByte(r, f.status);
        else if (r.Tag("ER:")) ok = OneByte(r, f.error);
        else if (r.Tag("WR:")) {
            std::vector<BYTE> list;
            ok = PairList(r, list, 255);
            if (ok) f.warnings = {true, std::move(list)};
        } else if (r.Tag("IQ:")) ok = InkLevels(r, f);
        else if (r.Tag("PP:")) ok = PaperPath(r, f);
        else if (r.Tag("CD:")) ok = Cartridge(r, f);
        else if (r.Tag("AI:")) ok = AdditionalInfo(r, variant, f);
        else if (r.Tag("RC:")) {
            // The text form carries a single byte here; it is stored as a list of one to match the
            // binary record's type.
            ReplyField<BYTE> code;
            ok = OneByte(r, code);
            if (ok) f.replyCode = {true, {code.value}};
        } else if (r.Tag("INK:")) {
            std::vector<DWORD> ids;
            ok = GroupList(r, 4, std::numeric_limits<size_t>::max(), ids);
            if (ok) f.inkIds = {true, std::move(ids)};
        } else if (r.Tag("IG:")) {
            std::vector<DWORD> groups;
            // The digits are read highest first, so "123456" arrives as 0x123456; the swap below
            // makes it 0x563412, the value the binary bytes 12 34 56 give.
            ok = GroupList(r, 6, 255, groups);
            // Three pairs in the binary record's order, lowest byte first.
            for (DWORD& g : groups) g = (g >> 16 & 0xFF) | (g & 0xFF00) | (g & 0xFF) << 16;
            if (ok) f.inkGroups = {true, std::move(groups)};
        } else if (r.Tag("SB:")) ok = StatusText(r, f);
        else r.Skip();
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Answers 0 for a reply that was read and has a usable status, else -1. The fields are filled as
// reading goes on, so after -1 they may hold part of the reply.
int ParseStatusReply(const BYTE* reply, size_t length, const PrinterVariant& variant, PrinterStateFields& fields,
                     bool& binary) {
    binary = false;
    if (reply == nullptr) return -1;
    // The text header is a prefix of the binary one, so a binary reply matches both and has to be
    // tested for first.
    if (StartsWith(reply, length, kBinaryHeader)) binary = true;
    else if (!StartsWith(reply, length, kTextHeader)) return -1;
    // The fields begin after the first carriage return and the one byte that follows it, hence the
    // + 2 below. When nothing is left, remaining is 0 and not a wrapped difference.
    const BYTE* cr = static_cast<const BYTE*>(std::memchr(reply, '\r', length));
    if (cr == nullptr) return -1;
    const size_t start = static_cast<size_t>(cr - reply) + 2;
    const size_t remaining = start < length ? length - start : 0;
    try {
        const bool read = binary ? ParseBinary(reply + start, remaining, variant, fields)
                                 : ParseText(reply + start, remaining, variant, fields);
        if (!read) return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // A status is required in both forms, and a status of 0 also needs an error field: "ST:00;"
    // alone gives -1, "ST:02;" alone gives 0.
    if (!fields.status.present) return -1;
    if (fields.status.value == 0 && !fields.error.present) return -1;
    return 0;
}
