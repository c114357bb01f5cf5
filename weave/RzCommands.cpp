// Printer command writer: the byte form of every command kind and the
// emitters the schedule uses. All bytes leave through Emit.
#include "RzState.h"

#include <string.h>

namespace rz {

namespace {

// Each emitter fills a small parameter record and passes it to CommandWriter, mostly by way of
// Send. CommandWriter has BuildCommand lay the command out in a stack buffer from the table of
// forms, then hands bytes, kind and record to Emit. Raw data, kind 3, skips the building step and
// goes out from the caller's own memory. Extended mode decides which kinds may be built at all, so
// emitters choose their kind, or send nothing, by that option. Failures travel back as a false
// result, in most cases with kErrOutput set.
constexpr BYTE ESC = 0x1B;

// A command is head, then parameters, then tail. The lengths are stored because heads hold zero
// bytes, which would end a C string early: kind 5 is 1B 28 69 01 00 and then p0, six bytes in all.
struct Form {
    const char* head;  // bytes before the parameters ('\x1b' for ESC)
    int headLen;
    int params;        // parameters p0.. copied after the head
    int mode;          // 0 any, 1 only without extended mode, 2 only with it
    const char* tail;
    int tailLen;
};

// Kinds 2, 3, 17 and 23 are built separately.
const Form kForms[26] = {
    {"\x1br", 2, 1, 1, "", 0},                    // 0
    {"\x1b(r\x02\x00", 5, 2, 1, "", 0},          // 1
    {"", 0, 0, 0, "", 0},                         // 2
    {"", 0, 0, 0, "", 0},                         // 3
    {"\x1b.", 2, 6, 1, "", 0},                    // 4
    {"\x1b(i\x01\x00", 5, 1, 0, "", 0},          // 5
    {"\x1b(V\x02\x00", 5, 2, 0, "", 0},          // 6
    {"\x1b(v\x02\x00", 5, 2, 0, "", 0},          // 7
    {"\x1b$", 2, 2, 0, "", 0},                    // 8
    {"\x1b\\", 2, 2, 0, "", 0},                   // 9
    {"\x1b(\\\x04\x00\xa0\x05", 7, 2, 0, "", 0}, // 10
    {"\x0c", 1, 0, 0, "", 0},                     // 11
    {"\x0d", 1, 0, 0, "", 0},                     // 12
    {"\x1b\x06", 2, 0, 0, "", 0},                 // 13
    {"\x1b(d\x04\x00\xa0\x05", 7, 2, 0, "", 0},  // 14
    {"\x1b(e\x02\x00", 5, 2, 0, "", 0},          // 15
    {"\x1b(D\x04\x00", 5, 4, 2, "", 0},          // 16
    {"", 0, 0, 2, "", 0},                         // 17
    {"\x1b(V\x04\x00", 5, 4, 0, "", 0},          // 18
    {"\x1b(v\x04\x00", 5, 4, 0, "", 0},          // 19
    {"\x1b($\x04\x00", 5, 4, 0, "", 0},          // 20
    {"\x1b(K\x03\x00\x00", 6, 2, 0, "", 0},      // 21
    {"\x1bU", 2, 1, 0, "", 0},                    // 22
    {"", 0, 0, 0, "", 0},                         // 23
    {"\x1b(m\x01\x00", 5, 1, 0, "", 0},          // 24
    {"\x1b(f", 3, 2, 0, "\x01", 1},               // 25
};

// Low byte first whatever the machine's own order: 0x7FFFFFF becomes FF FF FF 07.
void Put32(BYTE* p, unsigned v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

// The callback's result is pointer-sized, but only its low 32 bits say
// whether the bytes were taken.
bool Taken(INT_PTR result) { return DWORD(ULONG_PTR(result)) != 0; }

// Sends one command built from a parameter record; sets error 7 when the
// primitive refuses it.
bool Send(RzState* s, int kind, const Params& rec, int more = 0) {
    // A kind that the current mode forbids also ends here as an error, since CommandWriter returns
    // 0 for it just as for a refusal.
    if (!Taken(CommandWriter(s, kind, more, &rec))) return Fail(s, kErrOutput);
    return true;
}

// For kinds whose form copies four parameters, such as 19 and 20.
bool Send32(RzState* s, int kind, unsigned v) {
    Params rec;
    Put32(rec.p, v);
    return Send(s, kind, rec);
}

// For kinds whose form copies two parameters, such as 7, 9 and 10; bits above the low 16 are
// dropped, so callers split larger values first.
bool Send16(RzState* s, int kind, unsigned v) {
    Params rec;
    rec.p[0] = BYTE(v);
    rec.p[1] = BYTE(v >> 8);
    return Send(s, kind, rec);
}

// Colour code of the extended raster header for plane position p, or -1.
int ColourCode(const RzState* s, int p) {
    static const int t0[] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x24};
    static const int t1[] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10};
    static const int t2[] = {0x00, 0x02, 0x01, 0x04, 0x40, 0x42, 0x41, 0x44};
    static const int t3a[] = {0x00, 0x02, 0x01, 0x04, 0x07, 0x08, 0x09};
    static const int t3[] = {0x40, 0x02, 0x01, 0x04, 0x07, 0x08, 0x09};
    static const int t4[] = {0x00, 0x02, 0x01, 0x04, 0x07, 0x08};
    // Checked before the tables, whose own tests only bound p from above.
    if (p < 0) return -1;
    switch (s->option[kOptColourCodes]) {
    case 0: return p < 7 ? t0[p] : -1;
    case 1: return p < 7 ? t1[p] : -1;
    case 2: return p < 8 ? t2[p] : -1;
    case 3:
        if (s->colourVariant == 1) return p < 7 ? t3a[p] : -1;
        // Only two positions have a code in this variant: 0, and 4 when there is a single plane.
        // Anything else gives -1, which makes EmitRasterHeader fail.
        if (s->colourVariant == 3) {
            if (p == 0) return 0x40;
            if (p == 4 && s->planes == 1) return 0x00;
            return -1;
        }
        return p < 7 ? t3[p] : -1;
    case 4: return p < 6 ? t4[p] : -1;
    default: return -1;
    }
}

}  // namespace

// Returns the length written, 0 when the mode rules the kind out, or -1 for a kind without a form,
// a bad count or too little room. The record must be a StringParams for kind 23 and a Params for
// other kinds that take parameters. Kind 7 with 300 (0x12C) gives 1B 28 76 02 00 2C 01, so 7.
int BuildCommand(bool ext, int kind, const void* record, BYTE* out, int room) {
    if (kind < 0 || kind > 25 || kind == 2 || kind == 3) return -1;
    const Form& f = kForms[kind];
    if ((f.mode == 1 && ext) || (f.mode == 2 && !ext)) return 0;
    if (kind == 17) {
        const BYTE* p = static_cast<const Params*>(record)->p;
        if (room < 9) return -1;
        out[0] = ESC;
        out[1] = 'i';
        out[2] = p[0];
        out[3] = p[1];
        out[4] = p[2];
        // p[3] is passed over: the width and row count start at p[4], where EmitRasterHeader puts
        // them.
        memcpy(out + 5, p + 4, 4);
        return 9;
    }
    if (kind == 23) {
        const StringParams* sp = static_cast<const StringParams*>(record);
        int n = sp->count;
        // The limit of 16 keeps the longest string command at 21 bytes, within CommandWriter's
        // buffer.
        if (n < 0 || n > 16 || room < n + 5) return -1;
        memcpy(out, "\x1b(i", 3);
        out[3] = BYTE(n);
        out[4] = BYTE(n >> 8);
        memcpy(out + 5, sp->data, size_t(n));
        return n + 5;
    }
    int len = f.headLen + f.params + f.tailLen;
    if (room < len) return -1;
    memcpy(out, f.head, size_t(f.headLen));
    if (f.params) memcpy(out + f.headLen, static_cast<const Params*>(record)->p, size_t(f.params));
    memcpy(out + f.headLen + f.params, f.tail, size_t(f.tailLen));
    return len;
}

// Kind 3 takes a RawParams and is sent as it stands, in either mode. For other kinds the bytes
// live in a local buffer, valid only during the call to Emit.
INT_PTR CommandWriter(RzState* s, int kind, int more, const void* record) {
    if (kind == 3) {
        const RawParams* raw = static_cast<const RawParams*>(record);
        return Emit(s->client, 3, raw->data, raw->length, more, const_cast<void*>(record));
    }
    BYTE buf[32];
    int n = BuildCommand(s->option[kOptExtendedMode] != 0, kind, record, buf, sizeof buf);
    // Both 0 and -1 become 0 here, which Taken reads as not taken.
    if (n <= 0) return 0;
    return Emit(s->client, kind, buf, DWORD(n), more, const_cast<void*>(record));
}

bool SendRaw(RzState* s, const BYTE* bytes, int length, int more) {
    // The record's length has 16 bits, so 65536 would wrap to 0 without this test.
    if (length > 65535 || length < 0) return Fail(s, kErrOutput);
    RawParams rec;
    rec.data = bytes;
    rec.length = uint16_t(length);
    if (!Taken(CommandWriter(s, 3, more, &rec))) return Fail(s, kErrOutput);
    return true;
}

// Both divisions drop the remainder. With vres 720 and interleave 4 the spacing is 180, giving 20,
// or 80 in extended mode. Returns 0 when interleave is not positive or exceeds vres, which also
// avoids dividing by zero.
int VerticalDensity(const RzState* s) {
    int rowsPerNozzle = s->interleave > 0 ? s->vres / s->interleave : 0;
    if (rowsPerNozzle <= 0) return 0;
    return (s->option[kOptExtendedMode] ? 14400 : 3600) / rowsPerNozzle;
}

bool EmitDotSize(RzState* s, int x) {
    // With vres 720 x is doubled, with 360 it is multiplied by four; at hres 1440 it is sent
    // unscaled.
    if (s->hres != 1440 && s->vres > 0) x *= 1440 / s->vres;
    Params rec;
    rec.p[0] = BYTE(x);
    rec.p[1] = BYTE(s->dotSize);
    return Send(s, 15, rec);
}

bool EmitJobStart(RzState* s) {
    switch (s->option[kOptHeadMode]) {
    case 0: break;
    case 1: {
        Params rec;
        rec.p[0] = s->headMode[0];
        if (!Send(s, 5, rec)) return false;
        break;
    }
    case 2: {
        StringParams sp;
        sp.count = int16_t(s->headModeLen);
        // All 16 bytes are copied whatever the length; count decides how many are sent, and
        // BuildCommand refuses one outside 0 to 16.
        memcpy(sp.data, s->headMode, 16);
        if (!Taken(CommandWriter(s, 23, 0, &sp))) return Fail(s, kErrOutput);
        break;
    }
    default:
        return Fail(s, kErrOutput);
    }
    if (s->option[kOptDotSizeAtStart] && !EmitDotSize(s, 0)) return false;
    if (s->option[kOptExtendedMode]) {
        int v = VerticalDensity(s);
        if (s->option[kOptColourCodes] == 2 || s->splitTransfer == 1) v *= 2;
        Params rec;
        rec.p[0] = 0x40;
        rec.p[1] = 0x38;
        rec.p[2] = BYTE(v);
        rec.p[3] = BYTE(s->hres > 0 ? s->head[2].step * 14400 / s->hres : 0);
        if (!Send(s, 16, rec)) return false;
    }
    if (s->escM != -1) {
        Params rec;
        // Under phaseRule the high byte is sent: 0x1234 gives 0x12, otherwise 0x34.
        rec.p[0] = BYTE(s->phaseRule ? (s->escM >> 8) : s->escM);
        if (!Send(s, 24, rec)) return false;
    }
    if (s->byteStringId != -1 && s->byteString) {
        // The extra one counts the 01 byte that ends the form of kind 25. A string of 10 bytes
        // goes out as count 11, the 01, then the 10 raw bytes, so the raw send must follow
        // directly.
        int n = s->byteStringLen + 1;
        Params rec;
        rec.p[0] = BYTE(n);
        rec.p[1] = BYTE(n >> 8);
        if (!Send(s, 25, rec)) return false;
        if (!SendRaw(s, s->byteString, s->byteStringLen, 0)) return false;
    }
    return true;
}

// Splits the distance into pieces that fit the command; zero sends nothing and succeeds. In the
// short form 40000 goes out as 16383, 16383 and 7234.
bool EmitVerticalMove(RzState* s, long long amount) {
    if (amount < 0) return Fail(s, kErrOutput);
    long long left = amount;
    if (s->option[kOptLongVerticalMove]) {
        while (left >= 0x8000000) {
            if (!Send32(s, 19, 0x7FFFFFF)) return false;
            left -= 0x7FFFFFF;
        }
        if (left > 0 && !Send32(s, 19, unsigned(left))) return false;
    } else {
        while (left > 0) {
            unsigned piece = left > 0x3FFF ? 0x3FFF : unsigned(left);
            if (!Send16(s, 7, piece)) return false;
            left -= piece;
        }
    }
    // Moved only after every piece was taken.
    s->paper += int(amount);
    return true;
}

// An absolute position out of the command's range fails and leaves the
// error word as it is.
bool EmitHorizontal(RzState* s, int position, bool force) {
    int start = s->hstartUnits;
    if (s->option[kOptAbsoluteHorizontal]) {
        long long value = position;
        // The start is scaled to the finer grid before it is added: at vres 720 a start of 10
        // counts as 20.
        if (!s->option[kOptFullResolutionStart] && s->hres == 1440) value += (long long)start * (1440 / s->vres);
        else if (s->phaseRule) value += 2LL * start;
        else value += start;
        // A zero position is normally left out; force has it sent, but only in this absolute form.
        if (position == 0 && start == 0 && !force) return true;
        if (value >= 0x8000000 || value < 0) return false;
        return Send32(s, 20, unsigned(value));
    }
    if (position == 0 && start == 0) return true;
    bool fine = s->hres == 1440;
    // At 1440 the start counts twice: position 100 and start 30 give 160, otherwise 130.
    long long left = fine ? position + 2LL * start : (long long)position + start;
    if (left < 0) return false;
    while (left > 0) {
        unsigned piece = left > 0x3FFF ? 0x3FFF : unsigned(left);
        if (!Send16(s, fine ? 10 : 9, piece)) return false;
        left -= piece;
    }
    return true;
}

bool EmitColourSelect(RzState* s, int pos) {
    // Kinds 0 and 1 are refused in extended mode, where the raster header carries the colour code
    // instead.
    if (s->option[kOptExtendedMode]) return true;
    Params rec;
    if (s->option[kOptColourSelect] == 12) {
        static const BYTE dc[6][2] = {{0, 0}, {0, 2}, {0, 1}, {0, 4}, {1, 2}, {1, 1}};
        if (pos < 0 || pos > 5) return Fail(s, kErrOutput);
        rec.p[0] = dc[pos][0];
        rec.p[1] = dc[pos][1];
        return Send(s, 1, rec);
    }
    static const BYTE codes[4] = {0, 2, 1, 4};
    // With configIndex 2 positions shift up by one, so 0 selects code 2 and 3 is out of range.
    int at = pos + (s->configIndex == 2 ? 1 : 0);
    if (at < 0 || at > 3) return Fail(s, kErrOutput);
    rec.p[0] = codes[at];
    return Send(s, 0, rec);
}

// A header too tall for the short form fails and leaves the error word as
// it is.
bool EmitRasterHeader(RzState* s, int pos, int byteWidth, int rows) {
    // Extended mode gives the width in bytes per step, the short form in dots: 180 bytes at step 2
    // give 90 or 720. Both send with more set to 1, unlike the other uses of Send here.
    const Head& h = s->head[s->curBand];
    int S = h.step > 0 ? h.step : 1;
    Params rec;
    if (s->option[kOptExtendedMode]) {
        int n = byteWidth / S;
        int c = ColourCode(s, pos);
        if (n > 65535 || n == 0 || rows == 0 || c < 0) return Fail(s, kErrOutput);
        rec.p[0] = BYTE(c);
        rec.p[1] = BYTE(s->pass->compressed);
        rec.p[2] = BYTE(s->bpd);
        rec.p[4] = BYTE(n);
        rec.p[5] = BYTE(n >> 8);
        rec.p[6] = BYTE(rows);
        rec.p[7] = BYTE(rows >> 8);
        return Send(s, 17, rec, 1);
    }
    // The short form has a single byte for the row count.
    if (rows > 255) return false;
    int n = byteWidth * 8 / S;
    if (n > 65535) return Fail(s, kErrOutput);
    rec.p[0] = BYTE(s->pass->compressed);
    rec.p[1] = BYTE(VerticalDensity(s));
    rec.p[2] = BYTE(s->hres > 0 ? S * 3600 / s->hres : 0);
    rec.p[3] = BYTE(rows);
    rec.p[4] = BYTE(n);
    rec.p[5] = BYTE(n >> 8);
    return Send(s, 4, rec, 1);
}

bool EmitColourMode(RzState* s, int m) {
    Params rec;
    rec.p[0] = BYTE(m);
    rec.p[1] = BYTE(s->colourMode);
    return Send(s, 21, rec);
}

bool EmitDirection(RzState* s) {
    Params rec;
    // Odd passes send 0x33, even ones 0x31, so passCounter must be current before the call.
    rec.p[0] = (s->passCounter & 1) ? 0x33 : 0x31;
    return Send(s, 22, rec);
}

// Kind 13 takes no parameters, but the record's address is still handed to Emit, so an empty one
// is passed.
bool EmitEndMarker(RzState* s) { return Send(s, 13, Params{}); }

bool EmitCarriageReturn(RzState* s) { return Send(s, 12, Params{}); }

}  // namespace rz
