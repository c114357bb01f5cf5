// Raster intake: row slots, storage of plane rows, and the data of a pass
// cut to its extent, repacked to its columns and run-length coded.
#include "RzState.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace rz {

namespace {

struct BitTables {
    BYTE bits[256];
    BYTE pairs[256];
    BitTables() {
        for (int x = 0; x < 256; ++x) {
            int r = 0, q = 0;
            for (int k = 0; k < 8; ++k)
                if (x & (1 << k)) r |= 0x80 >> k;
            for (int k = 0; k < 4; ++k) q |= ((x >> (2 * k)) & 3) << (6 - 2 * k);
            bits[x] = BYTE(r);
            pairs[x] = BYTE(q);
        }
    }
};
const BitTables kReverse;

int CallerPlane(const RzState* s, int p) {
    static const int cmyk[7] = {3, 0, 1, 2, 4, 5, 6};
    switch (s->configIndex) {
    case 0: return 0;
    case 2: return p;
    default: return p < 7 ? cmyk[p] : p;
    }
}

// More pass steps than any table can need for one page: tables whose
// feeds never move the head would otherwise step for ever.
long long StepBound(const RzState* s) {
    return 16LL * (s->layoutLength + (long long)s->interleave * s->pass->room + LargestOffset(s) + 1024);
}

bool AllDone(const RzState* s, const Slot& sl) {
    for (int p = 0; p < s->planes; ++p)
        if (!sl.done[p]) return false;
    return true;
}

void InitSlot(RzState* s, Slot& sl, int r) {
    int maxOff = LargestOffset(s);
    int end = s->endOfInput ? s->lastRow + 1 : s->layoutLength;
    sl.free = false;
    sl.row = r;
    sl.printed = (r < s->firstDataRow - maxOff || r >= end) ? 0xFFFF : 0;
    for (int p = 0; p < kMaxPlanes; ++p) {
        sl.lead[p] = sl.trail[p] = 0;
        sl.blank[p] = 0;
        sl.done[p] = (p >= s->planes || r < s->planeOffset[p] + s->firstDataRow - maxOff) ? 1 : 0;
    }
}

int TakeSlot(RzState* s, int r, int emit) {
    long long steps = 0;
    int I = s->interleave;
    int n = s->slotCount / I;
    if (n <= 0) {
        Fail(s, kErrNoSlot);
        return -1;
    }
    int c = Mod(r, I);
    for (;;) {
        int pos = (s->ring[c] + 1) % n;
        Slot& sl = s->slots[c * n + pos];
        if (!sl.free && AllDone(s, sl) && sl.printed == 0xFFFF) sl.free = true;
        if (sl.free) {
            s->ring[c] = pos;
            return c * n + pos;
        }
        if (!emit) {
            Fail(s, kErrNoSlot);
            return -1;
        }
        if (!PassStep(s)) return -1;
        if (++steps > StepBound(s)) {
            Fail(s, kErrLayout);
            return -1;
        }
    }
}

void Counts(const BYTE* row, int W, int from, int to, int& lead, int& trail) {
    int a = from, b = to - 1;
    while (a < to && row[a] == 0) ++a;
    if (a >= to) {
        lead = trail = W;
        return;
    }
    while (b > a && row[b] == 0) --b;
    lead = a;
    trail = W - 1 - b;
}

bool StorePlane(RzState* s, Slot& sl, int p, const BYTE* src, int left, int bytes, int row) {
    int W = s->width;
    BYTE* dst = sl.buffer + (size_t)p * W;
    if (!src || bytes <= 0) {
        sl.blank[p] = 1;
        sl.lead[p] = sl.trail[p] = W;
        return true;
    }
    // A row without dots is never read back: no need to store it.
    int firstDot = 0;
    while (firstDot + 8 <= bytes) {
        uint64_t w;
        memcpy(&w, src + firstDot, 8);
        if (w) break;
        firstDot += 8;
    }
    while (firstDot < bytes && src[firstDot] == 0) ++firstDot;
    if (firstDot == bytes) {
        sl.blank[p] = 1;
        sl.lead[p] = sl.trail[p] = W;
        if (left + bytes + (s->mirrored ? s->rightPad : (s->baseShift + s->bitShift) / 8) > W)
            return Fail(s, kErrTooWide);
        return true;
    }
    int shift = s->baseShift + s->bitShift;
    if (s->textGiven) shift += ((row & 1) == s->parity) ? s->textOffset[p] : -s->textOffset[p];
    if (shift < 0) shift = 0;
    int bit = shift % 8;
    BYTE spill = bit ? BYTE(src[bytes - 1] << (8 - bit)) : 0;
    if (!s->mirrored) {
        long long off = (long long)left + shift / 8;
        if (off + bytes > W || (spill && off + bytes == W)) return Fail(s, kErrTooWide);
        int o = int(off);
        memset(dst, 0, size_t(o));
        if (bit == 0) {
            memcpy(dst + o, src, size_t(bytes));
        } else {
            BYTE carry = 0;
            for (int i = 0; i < bytes; ++i) {
                dst[o + i] = BYTE(carry | (src[i] >> bit));
                carry = BYTE(src[i] << (8 - bit));
            }
            if (o + bytes < W) dst[o + bytes] = carry;
        }
        int used = o + bytes + (bit && o + bytes < W ? 1 : 0);
        memset(dst + used, 0, size_t(W - used));
        Counts(dst, W, o, used, sl.lead[p], sl.trail[p]);
    } else {
        long long off = (long long)s->rightPad + left;
        if (off + bytes > W || (spill && off + bytes == W)) return Fail(s, kErrTooWide);
        const BYTE* rev = s->bpd == 2 ? kReverse.pairs : kReverse.bits;
        int top = W - 1 - int(off);  // byte that takes the first source byte
        memset(dst + top + 1, 0, size_t(W - 1 - top));
        int low = top - bytes + 1 - (bit ? 1 : 0);
        if (low < 0) low = 0;
        memset(dst, 0, size_t(low));
        if (bit == 0) {
            for (int i = 0; i < bytes; ++i) dst[top - i] = rev[src[i]];
        } else {
            BYTE carry = 0;
            for (int i = 0; i < bytes; ++i) {
                BYTE v = rev[src[i]];
                dst[top - i] = BYTE(carry | (v << bit));
                carry = BYTE(v >> (8 - bit));
            }
            if (top - bytes >= 0) dst[top - bytes] = carry;
        }
        Counts(dst, W, low, top + 1, sl.lead[p], sl.trail[p]);
    }
    if (sl.lead[p] >= W) sl.blank[p] = 1;
    if (s->option[2]) sl.lead[p] = 0;
    return true;
}

bool StoreRow(RzState* s, const RzLongBlock& block, int k, int emit, bool blank) {
    int r = block.firstRow + k;
    int idx = TakeSlot(s, r, emit);
    if (idx < 0) return false;
    Slot& sl = s->slots[idx];
    InitSlot(s, sl, r);
    bool asBlank = blank || r < s->firstDataRow || r < s->blankBelow;
    bool any = false;
#if defined(__SSE2__)
    // Rows a few ahead are fetched while this one is stored: the passes
    // printed between two rows leave the processor no stream to follow.
    if (!blank && block.rowBytes > 0) {
        constexpr int kAhead = 4;
        for (int ahead = k == 0 ? 1 : kAhead; ahead <= kAhead && k + ahead < block.rowCount; ++ahead)
            for (int p = 0; p < s->planes; ++p) {
                const BYTE* plane = block.planes[CallerPlane(s, p)];
                if (!plane) continue;
                const char* row = reinterpret_cast<const char*>(plane + size_t(k + ahead) * size_t(block.rowBytes));
                for (int at = 0; at < block.rowBytes; at += 64) _mm_prefetch(row + at, _MM_HINT_T1);
                _mm_prefetch(row + block.rowBytes - 1, _MM_HINT_T1);
            }
    }
#endif
    for (int p = 0; p < s->planes; ++p) {
        const BYTE* plane = asBlank ? nullptr : block.planes[CallerPlane(s, p)];
        const BYTE* src = plane ? plane + (size_t)k * size_t(block.rowBytes) : nullptr;
        if (!StorePlane(s, sl, p, src, block.leftOffset, block.rowBytes, r)) {
            sl.free = true;
            return false;
        }
        if (!sl.blank[p]) any = true;
    }
    if (s->skipBlank == 1 && s->pass->first >= s->mark2) {
        if (any) s->mark2 = r;
        else sl.free = true;
    }
    s->lastRow = r;
    return true;
}

// Grows the page by the extension step until the block's rows fit it.
bool GrowPage(RzState* s, const RzLongBlock& block) {
    long long end = (long long)block.firstRow + block.rowCount;
    while ((unsigned long long)end > (unsigned long long)(unsigned)s->layoutLength) {
        if (s->extStep <= 0 || (long long)s->layoutLength + s->extStep > 0x7FFFFFFF) return false;
        s->pageLength += s->extStep;
        s->layoutLength += s->extStep;
        s->band[kBandBottom].start += s->extStep;
        for (Band& b : s->band) {
            b.end += s->extStep;
            b.limit += s->extStep;
        }
    }
    return true;
}

// Low-half entries into out[0..15], high-half entries into out[16..31];
// false when some entry is not the OR of its halves' entries.
bool SplitByNibbles(const BYTE* table, BYTE* out) {
    for (int x = 0; x < 16; ++x) {
        out[x] = table[x];
        out[16 + x] = table[x << 4];
    }
    for (int x = 0; x < 256; ++x)
        if (table[x] != BYTE(out[x & 15] | out[16 + (x >> 4)])) return false;
    return true;
}

const int kBlockWord[9] = {0, 0, 1, 0, 1025, 0, 0, 0, 6657};
const int kRemapWord[5] = {0, 0, 5121, 0, 5633};

// Column tables of one head from table 103 or 104.
bool HeadTables(RzState* s, Head& h, Table& t) {
    int n = h.groups, k = h.step;
    if (s->bpd == 2) {
        if (n == 8) n = 4;
        if (k == 8) k = 4;
    }
    if (n == 1 && k == 1) n = 2;
    bool same = n == k && (k == 2 || k == 4 || (k == 8 && s->bpd == 1));
    bool remapped = n != k && (n == 2 || n == 4) && (k == 1 || k == 2 || k == 4);
    if (!same && !remapped) return false;
    int sets = (h.g[4] > 0) ? 3 : 1;
    if (sets == 3 && n == 8) return false;
    size_t per = size_t(n) * size_t(k) * 256;
    size_t nibbleBytes = size_t(n) * size_t(k) * 32;
    h.tableBlock = static_cast<BYTE*>(Alloc((per + nibbleBytes) * size_t(sets)));
    if (!h.tableBlock) return false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) {
            BYTE* out = h.tableBlock + (size_t(i) * k + j) * 256;
            for (int x = 0; x < 256; ++x) {
                if (same) {
                    out[x] = BYTE(t.at(kBlockWord[k] + (long long)(i * k + j) * 256 + x));
                } else {
                    int remap = BYTE(t.at(kRemapWord[n] + (long long)i * 256 + x));
                    int baseWord = k == 1 ? kRemapWord[n] : kBlockWord[k];
                    int baseSize = k == 1 ? n * 256 : k * k * 256;
                    out[x] = BYTE(t.at(baseWord + (long long)((i * k * 256) % baseSize) + j * 256 + remap));
                }
            }
            h.col[0][i][j] = out;
        }
    if (t.fault) return false;
    if (sets == 3) {
        BYTE hi = s->bpd == 2 ? 0xCC : 0xAA, lo = s->bpd == 2 ? 0x33 : 0x55;
        for (int set = 1; set <= 2; ++set)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < k; ++j) {
                    BYTE* out = h.tableBlock + per * size_t(set) + (size_t(i) * k + j) * 256;
                    const BYTE* in = h.col[0][i][j];
                    for (int x = 0; x < 256; ++x) out[x] = BYTE(in[x] & (set == 1 ? hi : lo));
                    h.col[set][i][j] = out;
                }
    }
    BYTE* nibbleArea = h.tableBlock + per * size_t(sets);
    for (int set = 0; set < sets; ++set)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < k; ++j) {
                BYTE* out = nibbleArea + (size_t(set) * n * k + size_t(i) * k + j) * 32;
                h.nibbles[set][i][j] = SplitByNibbles(h.col[set][i][j], out) ? out : nullptr;
            }
    return true;
}

// Set and phase of a repacking mask; -1 when the mask is not listed.
bool MaskTables(int P, uint16_t m, int& set, int& phase, bool& lowBytes) {
    lowBytes = false;
    if (P == 1 || P == 2) {
        static const uint16_t t[6][2] = {{0x5555, 0x3333}, {0xAAAA, 0xCCCC}, {0x4444, 0x3030},
                                         {0x8888, 0xC0C0}, {0x1111, 0x0303}, {0x2222, 0x0C0C}};
        for (int i = 0; i < 6; ++i)
            if (m == t[i][0] || m == t[i][1]) {
                set = i / 2;
                phase = i % 2;
                return true;
            }
        return false;
    }
    if (P == 4) {
        static const uint16_t t[3][4][2] = {
            {{0x1111, 0x0303}, {0x2222, 0x0C0C}, {0x4444, 0x3030}, {0x8888, 0xC0C0}},
            {{0x1010, 0x0300}, {0x2020, 0x0C00}, {0x4040, 0x3000}, {0x8080, 0xC000}},
            {{0x0101, 0x0003}, {0x0202, 0x000C}, {0x0404, 0x0030}, {0x0808, 0x00C0}}};
        for (int st = 0; st < 3; ++st)
            for (int ph = 0; ph < 4; ++ph)
                if (m == t[st][ph][0] || m == t[st][ph][1]) {
                    set = st;
                    phase = ph;
                    return true;
                }
        return false;
    }
    if (P == 8) {
        static const uint16_t two[4][2] = {{0x0003, 0x0300}, {0x000C, 0x0C00}, {0x0030, 0x3000}, {0x00C0, 0xC000}};
        for (int ph = 0; ph < 4; ++ph)
            for (int k = 0; k < 2; ++k)
                if (m == two[ph][k]) {
                    set = 0;
                    phase = ph;
                    lowBytes = k == 0;
                    return true;
                }
        static const uint16_t one[8] = {0x0101, 0x0202, 0x0404, 0x0808, 0x1010, 0x2020, 0x4040, 0x8080};
        for (int ph = 0; ph < 8; ++ph)
            if (m == one[ph]) {
                set = 0;
                phase = ph;
                return true;
            }
    }
    return false;
}

// ORs group-wise: every output byte takes positions 0..k-1 of k source bytes.
int Gather(const BYTE* const* t, int k, const BYTE* in, int n, BYTE* out, int stride = 1, int first = 0) {
    int o = 0;
    int span = k * stride;
    int i = 0;
    for (; i + span <= n; i += span) {
        BYTE v = 0;
        for (int q = 0; q < k; ++q) v |= t[q][in[i + first + q * stride]];
        out[o++] = v;
    }
    if (i < n) {
        BYTE v = 0;
        for (int q = 0; q < k && i + first + q * stride < n; ++q) v |= t[q][in[i + first + q * stride]];
        out[o++] = v;
    }
    return o;
}

#if defined(__SSE2__)
#define RZ_SHUFFLE __attribute__((target("ssse3")))

// Whether the processor has the byte shuffle the column lookups use.
bool HasShuffle() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

RZ_SHUFFLE inline __m128i Lookup(__m128i v, __m128i low, __m128i high) {
    const __m128i four = _mm_set1_epi8(0x0F);
    return _mm_or_si128(_mm_shuffle_epi8(low, _mm_and_si128(v, four)),
                        _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(v, 4), four)));
}

// out[o] = table(in[o]) for whole groups of 16; returns how many were done.
RZ_SHUFFLE int LookupBytes(const BYTE* nibbles, const BYTE* in, int n, BYTE* out) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles + 16));
    int o = 0;
    for (; o + 16 <= n; o += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + o));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), Lookup(v, low, high));
    }
    return o;
}

// out[o] = first(in[2o]) | second(in[2o + 1]) for whole groups of 16
// pairs; returns how many pairs were done.
RZ_SHUFFLE int LookupPairs(const BYTE* first, const BYTE* second, const BYTE* in, int pairs, BYTE* out) {
    __m128i low0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    __m128i high0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16));
    __m128i low1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
    __m128i high1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16));
    const __m128i evenBytes = _mm_set1_epi16(0x00FF);
    int o = 0;
    for (; o + 16 <= pairs; o += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * o));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * o + 16));
        __m128i even = _mm_packus_epi16(_mm_and_si128(a, evenBytes), _mm_and_si128(b, evenBytes));
        __m128i odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        __m128i v = _mm_or_si128(Lookup(even, low0, high0), Lookup(odd, low1, high1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
    }
    return o;
}
#endif

}  // namespace

int SlotFor(RzState* s, int r) {
    if (!s->slots || s->slotCount <= 0) return -1;
    int I = s->interleave;
    int n = s->slotCount / I;
    if (n <= 0) return -1;
    int c = Mod(r, I);
    long long In = (long long)I * n;
    int r0 = s->slots[c * n].row;
    int pos = Mod((Mod(r, In) - Mod(r0, In) + In) / I, n);
    const Slot& sl = s->slots[c * n + pos];
    if (sl.free || sl.row != r) return -1;
    return c * n + pos;
}

bool BuildColumnTables(RzState* s) {
    bool any = false;
    for (int b = 0; b < kBands; ++b) any = any || s->head[b].g[1] > 0 || s->head[b].g[4] > 0;
    if (!any) return true;
    Table t;
    if (!LoadTable(s->client, s->bpd == 2 ? 104 : 103, t)) return false;
    bool ok = true;
    for (int b = 0; b < kBands && ok; ++b) {
        Head& h = s->head[b];
        if (h.g[1] > 0 || h.g[4] > 0) ok = HeadTables(s, h, t);
    }
    ReleaseTable(t);
    return ok;
}

namespace {

// Bit maps of a stretch of the input, 64 positions to a word: `equal` has
// bit p set when byte p equals byte p + 1, `starts` when a run of m equal
// bytes starts at p (inside the input). Blocks are then found with word
// operations instead of byte loops, whose ends the processor cannot
// foresee on random data.
class RunMaps {
public:
    static constexpr int kWords = 128;  // positions a stretch covers, in words

    RunMaps(const BYTE* in, int n, int m) : in_(in), n_(n), m_(m) { Cover(0); }

    // Makes the stretch reach the blocks that start at p.
    void Reach(int p) {
        if (p + kReach > base_ + kWords * 64) Cover(p & ~63);
    }
    bool Starts(int p) const {
        int at = p - base_;
        return (reinterpret_cast<const BYTE*>(starts_)[at >> 3] >> (at & 7)) & 1;
    }
    // Equal bytes from p on (p inside the input), at most 128.
    int Run(int p) const {
        int at = p - base_;
        uint64_t e = ~Bits(equal_, at);
        int ones = __builtin_ctzll(e);  // at least 57 bits are real
        if (ones < 57) return ones + 1;
        while (ones < 127) {
            int more = __builtin_ctzll(~Bits(equal_, at + ones));
            ones += more;
            if (more < 57) break;
        }
        return min(128, ones + 1);
    }
    // First run start from `from` (below limit) and before `limit`
    // (at most 127 past from), or `limit`.
    int Next(int from, int limit) const {
        int at = from - base_;
        for (int k = 0; k < 3; ++k, at += 57, from += 57) {
            uint64_t a = Bits(starts_, at);
            if (a) return min(limit, from + __builtin_ctzll(a));
            if (from + 57 >= limit) break;
        }
        return limit;
    }

private:
    // The blocks from p look up to 128 + 128 positions ahead, each lookup
    // a word past its position.
    static constexpr int kReach = 384;

    // Bits from position `at` of the stretch on: at least 57 of them.
    static uint64_t Bits(const uint64_t* map, int at) {
        uint64_t v;
        memcpy(&v, reinterpret_cast<const BYTE*>(map) + (at >> 3), 8);
        return v >> (at & 7);
    }

    void Cover(int base) {
        base_ = base;
        // Words past the input hold no bits; lookups reach three words past
        // the last position, and starts look m - 1 pairs ahead.
        int used = min(kWords, (n_ - base) / 64 + 2);
        for (int w = used; w < min(used + 4, kWords + 4); ++w) equal_[w] = starts_[w] = 0;
        // Pairs up to the last one inside both the input and the stretch.
        int pairs = min(n_ - 1 - base, used * 64);
        int q = 0;
        for (int w = 0; w < used; ++w) equal_[w] = 0;
#if defined(__SSE2__)
        auto pairsAt = [&](int at) {
            const BYTE* p = in_ + base + at;
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            return uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))));
        };
        for (; q + 64 <= pairs; q += 64)
            equal_[q >> 6] = pairsAt(q) | pairsAt(q + 16) << 16 | pairsAt(q + 32) << 32 | pairsAt(q + 48) << 48;
        for (; q + 16 <= pairs; q += 16) equal_[q >> 6] |= pairsAt(q) << (q & 63);
#endif
        for (; q < pairs; ++q)
            if (in_[base + q] == in_[base + q + 1]) equal_[q >> 6] |= 1ull << (q & 63);
        // A run of m starts where m - 1 pairs in a row are equal.
        for (int w = 0; w < used; ++w) {
            uint64_t bits = equal_[w];
            if (m_ == 3) {
                starts_[w] = bits & ((bits >> 1) | (equal_[w + 1] << 63));
                continue;
            }
            for (int k = 1; k < m_ - 1 && bits; ++k) {
                int from = w + (k >> 6), b = k & 63;
                bits &= (equal_[from] >> b) | ((equal_[from + 1] << 1) << (63 - b));
            }
            starts_[w] = bits;
        }
    }

    const BYTE* in_;
    int n_, m_;
    int base_ = 0;
    uint64_t equal_[kWords + 4];
    uint64_t starts_[kWords + 4];
};

// A copy of a literal block: short and many, so inline rather than a call.
inline void CopyBytes(BYTE* to, const BYTE* from, int n) {
#if defined(__SSE2__)
    if (n >= 16) {
        for (int i = 0; i + 16 < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16)));
        return;
    }
#endif
    if (n >= 8) {
        uint64_t a, b;
        memcpy(&a, from, 8);
        memcpy(&b, from + n - 8, 8);
        memcpy(to, &a, 8);
        memcpy(to + n - 8, &b, 8);
        return;
    }
    for (int i = 0; i < n; ++i) to[i] = from[i];
}

// The 128 bytes from `from`, whatever the block's length: no loop whose end
// depends on the data.
inline void CopyWhole(BYTE* to, const BYTE* from) {
#if defined(__SSE2__)
    const __m128i* in = reinterpret_cast<const __m128i*>(from);
    __m128i* out = reinterpret_cast<__m128i*>(to);
    __m128i a0 = _mm_loadu_si128(in), a1 = _mm_loadu_si128(in + 1), a2 = _mm_loadu_si128(in + 2),
            a3 = _mm_loadu_si128(in + 3), a4 = _mm_loadu_si128(in + 4), a5 = _mm_loadu_si128(in + 5),
            a6 = _mm_loadu_si128(in + 6), a7 = _mm_loadu_si128(in + 7);
    _mm_storeu_si128(out, a0);
    _mm_storeu_si128(out + 1, a1);
    _mm_storeu_si128(out + 2, a2);
    _mm_storeu_si128(out + 3, a3);
    _mm_storeu_si128(out + 4, a4);
    _mm_storeu_si128(out + 5, a5);
    _mm_storeu_si128(out + 6, a6);
    _mm_storeu_si128(out + 7, a7);
#else
    memcpy(to, from, 128);
#endif
}

}  // namespace

// Literal blocks grow by whole runs shorter than m, so a literal ends where
// the first run of m equal bytes starts, or after 127 bytes. A run shorter
// than m holds no start of a longer one: the search for the end may begin
// at the literal's second byte.
int RunLength(int param, const BYTE* in, int n, BYTE* out, int inRoom, int outRoom) {
    int m = param < 0 ? -param : param;
    int o = 0, i = 0;
    if (m < 2) {
        // Every byte starts a run long enough.
        while (i < n) {
            int run = 1;
            while (i + run < n && run < 128 && in[i + run] == in[i]) ++run;
            if (out) {
                out[o] = BYTE(1 - run);
                out[o + 1] = in[i];
            }
            o += 2;
            i += run;
        }
        return o;
    }
    RunMaps maps(in, n, m);
    int skip = param > 0 ? m : 1;
    while (i < n) {
        maps.Reach(i);
        if (maps.Starts(i)) {
            int run = maps.Run(i);
            if (out) {
                out[o] = BYTE(1 - run);
                out[o + 1] = in[i];
            }
            o += 2;
            i += run;
            continue;
        }
        int limit = min(n, i + 127);
        int end = i + skip >= limit ? limit : maps.Next(i + skip, limit);
        int len = end - i;
        if (out) {
            out[o] = BYTE(len - 1);
            if (i + 128 <= inRoom && o + 129 <= outRoom) CopyWhole(out + o + 1, in + i);
            else CopyBytes(out + o + 1, in + i, len);
        }
        o += len + 1;
        i = end;
    }
    return o;
}

// With a parameter of 2 or less in size a lone byte can make a block of two
// bytes, and a byte before a pair four bytes for three: up to twice the
// input. Otherwise only literals add, a byte per 127.
int RunLengthRoom(int param, int n) {
    int shortest = param < 0 ? -param : param;
    if (shortest <= 2) return 2 * n + 64;
    return n + n / 8 + 64;
}

int Repack(const RzState* s, const Head& h, uint16_t mask, const BYTE* in, int n, BYTE* out) {
    int P = h.groups, S = h.step;
    int set, phase;
    bool low;
    if (!MaskTables(P, mask, set, phase, low)) return -1;
    const BYTE* const* t = h.col[set][phase];
    if (P == 1 || P == 2) {
        if (S > P) return -1;
#if defined(__SSE2__)
        const BYTE* const* nib = h.nibbles[set][phase];
        bool shuffle = HasShuffle();
#endif
        if (S == 1) {
            if (!t[0]) return -1;
            int i = 0;
#if defined(__SSE2__)
            if (shuffle && nib[0]) i = LookupBytes(nib[0], in, n, out);
#endif
            for (; i < n; ++i) out[i] = t[0][in[i]];
            return n;
        }
        if (!t[0] || !t[1]) return -1;
        const BYTE* t0 = t[0];
        const BYTE* t1 = t[1];
        int o = 0, i = 0;
#if defined(__SSE2__)
        if (shuffle && nib[0] && nib[1]) {
            o = LookupPairs(nib[0], nib[1], in, n / 2, out);
            i = 2 * o;
        }
#endif
        for (; i + 1 < n; i += 2) out[o++] = BYTE(t0[in[i]] | t1[in[i + 1]]);
        if (i < n) out[o++] = t0[in[i]];
        return o;
    }
    if (P == 4) {
        // P / S of 1, 2 or 4: four, two or one source bytes per output byte.
        int k = S;
        if (k != 1 && k != 2 && k != 4) return -1;
        for (int q = 0; q < k; ++q)
            if (!t[q]) return -1;
        return Gather(t, k, in, n, out);
    }
    if (P == 8) {
        if (s->bpd == 2) {
            for (int q = 0; q < 4; ++q)
                if (!t[q]) return -1;
            return Gather(t, 4, in, n, out, 2, low ? 1 : 0);
        }
        for (int q = 0; q < 8; ++q)
            if (!t[q]) return -1;
        return Gather(t, 8, in, n, out);
    }
    return -1;
}

bool RowHasDots(const RzState* s, int row) {
    int sl = SlotFor(const_cast<RzState*>(s), row);
    if (sl < 0) return false;
    for (int p = 0; p < s->planes; ++p)
        if (!s->slots[sl].blank[p]) return true;
    return false;
}

namespace {

struct Extent {
    int start = 0, skip = 0, width = 0, position = 0;
};

Extent PlaneExtent(RzState* s, int p) {
    Extent x;
    Pass& ps = *s->pass;
    const Head& h = s->head[s->curBand];
    int W = s->width;
    int a = W, d = W;
    bool any = false;
    int rows = min(h.rows(), ps.count);
    for (int j = 0; j < rows; ++j) {
        const PassRow& e = ps.rows[j];
        if (e.flags & kRowSkip) continue;
        int sl = e.planeSlot[p];
        if (sl < 0) continue;
        const Slot& slot = s->slots[sl];
        if (slot.blank[p] || slot.done[p]) continue;
        any = true;
        a = min(a, slot.lead[p]);
        d = min(d, slot.trail[p]);
    }
    if (p == 0 && s->passCounter == 0 && s->widthOverride != 0) {
        any = true;
        a = 0;
        d = W - s->widthOverride;
    }
    if (!any || a >= W) return x;
    int u = 2 * s->head[2].step;
    if (u <= 0) u = 1;
    if (d < 0) d = 0;
    x.start = a / u * u;
    x.skip = d / u * u;
    int c = min(s->hres, 720);
    auto toPosition = [&](int start) {
        long long pos = (long long)start * 8 / s->bpd;
        if (!s->option[6]) {
            if (s->vres >= c) pos *= s->vres / c;
            else pos /= c / s->vres;
        }
        return int(pos);
    };
    long long l = (long long)h.step * s->bpd * 8;
    if (!s->option[6]) {
        if (c >= s->vres) l *= c / s->vres;
        else l /= s->vres / c;
    }
    x.position = toPosition(x.start);
    for (int guard = 0; l > 0 && x.position % l != 0 && x.start > 0 && guard < 64; ++guard) {
        long long excess = x.position % l;
        long long bytes = excess * s->bpd / 8;
        if (!s->option[6]) {
            if (c >= s->vres) bytes *= c / s->vres;
            else bytes /= s->vres / c;
        }
        if (bytes <= 0) bytes = 1;
        x.start = int(max<long long>(0, x.start - bytes)) / u * u;
        x.position = toPosition(x.start);
    }
    x.width = max(0, W - x.start - x.skip);
    return x;
}

// Bytes that may be read from `at`, a place in one of the state's buffers.
int Readable(const RzState* s, const BYTE* at) {
    if (at >= s->lineBuffer && at < s->lineBuffer + s->lineBufferSize) return int(s->lineBuffer + s->lineBufferSize - at);
    const BYTE* slotsEnd = s->slotBlock + (size_t(s->planes) * size_t(s->width) + size_t(s->slotPad)) * size_t(s->slotCount);
    if (at >= s->slotBlock && at < slotsEnd) return int(min<ptrdiff_t>(slotsEnd - at, 1 << 30));
    return 0;
}

// Bytes of transfer row j of plane p; 0 length never happens for a
// non-empty extent.
bool RowData(RzState* s, int p, int j, const Extent& x, const BYTE*& data, int& length) {
    Pass& ps = *s->pass;
    const Head& h = s->head[s->curBand];
    const PassRow* e = j < ps.count ? &ps.rows[j] : nullptr;
    bool used = e && !(e->flags & kRowSkip);
    int sl = used ? e->planeSlot[p] : -1;
    const BYTE* src = s->blankRow;
    if (sl >= 0 && !s->slots[sl].blank[p] && !s->slots[sl].done[p])
        src = s->slots[sl].buffer + (size_t)p * s->width + x.start;
    uint16_t rowMask = used ? e->mask : 0;
    data = src;
    length = x.width;
    if (ps.mask != 0xFFFF || rowMask != 0xFFFF) {
        bool zeros = src == s->blankRow && h.groups <= 4;
        if (!used || sl < 0 || zeros) {
            int P = h.groups, S = h.step;
            if (S > P || S <= 0 || P / S == 0) return Fail(s, kErrTables);
            int div = P / (P / S);
            data = s->blankRow;
            length = (x.width + div - 1) / div;
        } else {
            int n = Repack(s, h, rowMask, src, x.width, s->lineBuffer);
            if (n < 0) return Fail(s, kErrTables);
            data = s->lineBuffer;
            length = n;
        }
    }
    if (ps.compressed) {
        length = RunLength(s->rleParam, data, length, s->compBuffer, Readable(s, data), s->compBufferSize);
        data = s->compBuffer;
    }
    return true;
}

bool SendRows(RzState* s, int p, const Extent& x, int from, int step, int count) {
    for (int k = 0; k < count; ++k) {
        const BYTE* data;
        int length;
        if (!RowData(s, p, from + k * step, x, data, length)) return false;
        if (!SendRaw(s, data, length, k + 1 < count ? 1 : 0)) return false;
    }
    return true;
}

bool ChooseCompression(RzState* s, int p, const Extent& x, int rows) {
    const Head& h = s->head[s->curBand];
    Pass& ps = *s->pass;
    if (h.step >= 2) return true;
    long long raw = (long long)rows * x.width;
    long long est = 0;
    int blocks = 2 * ((x.width + 127) / 128);
    for (int j = 0; j < rows && est < raw; ++j) {
        const PassRow* e = j < ps.count ? &ps.rows[j] : nullptr;
        int sl = (e && !(e->flags & kRowSkip)) ? e->planeSlot[p] : -1;
        if (sl >= 0 && !s->slots[sl].blank[p] && !s->slots[sl].done[p])
            est += RunLength(s->rleParam, s->slots[sl].buffer + (size_t)p * s->width + x.start, x.width, nullptr);
        else
            est += blocks;
    }
    return est < raw;
}

bool ColourModeValue(RzState* s, int& m) {
    Pass& ps = *s->pass;
    const Head& h = s->head[s->curBand];
    int I = s->interleave;
    m = 1;
    long long first = ps.first;
    for (int t = 0; t < I; ++t) {
        if (t > 0) {
            int f;
            if (!Feed(s, s->curBand, s->passIndex + t, f)) return false;
            first += f;
        }
        for (int j = 0; j < h.rows(); ++j) {
            long long r = first + (long long)j * I;
            if (s->endOfInput ? r > s->lastRow : r >= s->layoutLength) break;
            if (r < s->firstDataRow - LargestOffset(s)) continue;
            int sl = SlotFor(s, int(r));
            if (sl < 0) return false;
            for (int p = 1; p < s->planes; ++p)
                if (!s->slots[sl].blank[p]) m = 0;
        }
    }
    return true;
}

}  // namespace

bool PrintPass(RzState* s) {
    Pass& ps = *s->pass;
    const Head& h = s->head[s->curBand];
    int I = s->interleave;
    if (!s->jobStarted) {
        if (!EmitJobStart(s)) return false;
        s->jobStarted = true;
    }
    if (s->passIndex % I == 0 && s->colourMode != -1 && s->planes >= 2) {
        int m;
        if (!ColourModeValue(s, m)) return false;
        if (!EmitColourMode(s, m)) return false;
    }
    long long amount = (long long)(s->firstMove > 0 ? s->firstMove : s->topOffset) + ps.first - s->paper;
    if (amount < 0) return Fail(s, kErrOutput);
    if (amount == 0) {
        if (s->option[7] == 2 && s->modeValue == 1 && s->passPrinted) {
            if (!EmitEndMarker(s)) return false;
            s->passPrinted = false;
        }
    } else {
        if (!EmitVerticalMove(s, amount)) return false;
        s->passPrinted = false;
    }
    if (s->option[10] && s->textGiven && !EmitDirection(s)) return false;

    bool split = s->option[11] == 2 || s->valueB == 1;
    bool firstPlane = true;
    int rows = h.allRows();
    long long l = (long long)h.step * s->bpd * 8;
    for (int k = 0; k < s->planes; ++k) {
        int p = s->planeOrder[k];
        Extent x = PlaneExtent(s, p);
        if (x.width <= 0) continue;
        if (l <= 0 || x.position % l != 0) return Fail(s, kErrLayout);
        int pos = ColumnPhase(s, x.position, ps.mask);
        if (s->option[2]) {
            if (firstPlane && !EmitDotSize(s, pos)) return false;
            if (!EmitColourSelect(s, p)) return false;
        } else {
            if (!EmitColourSelect(s, p)) return false;
            if (!EmitHorizontal(s, pos, false)) return false;
        }
        firstPlane = false;
        ps.compressed = ChooseCompression(s, p, x, rows) ? 1 : 0;
        if (!split) {
            if (!EmitRasterHeader(s, p, x.width, rows)) return false;
            if (!SendRows(s, p, x, 0, 1, rows)) return false;
        } else {
            int even = (rows + 1) / 2, odd = rows / 2;
            if (!EmitRasterHeader(s, p, x.width, even)) return false;
            if (!SendRows(s, p, x, 0, 2, even)) return false;
            if (x.position % l != 0) return Fail(s, kErrLayout);
            if (s->option[2] ? !EmitDotSize(s, pos) : !EmitHorizontal(s, pos, true)) return false;
            if (odd > 0) {
                if (!EmitRasterHeader(s, p | 4, x.width, odd)) return false;
                if (!SendRows(s, p, x, 1, 2, odd)) return false;
            }
        }
        if (s->option[1] && !EmitCarriageReturn(s)) return false;
    }
    if (s->option[7] == 1 && s->modeValue == 1 && !EmitEndMarker(s)) return false;
    s->passPrinted = true;
    return true;
}

bool Write(RzState* s, const RzLongBlock& block, int endOfPage, int emit, int blank) {
    if (endOfPage) {
        s->endOfInput = true;
        if (!emit) return true;
        long long steps = 0;
        while (PassStep(s)) {
            if (++steps > StepBound(s)) return Fail(s, kErrLayout);
        }
        if (s->error != kErrDrained) return false;
        // A page without a printed pass still starts the job.
        if (!s->jobStarted) {
            if (!EmitJobStart(s)) return false;
            s->jobStarted = true;
        }
        if (s->resetPreset) PageReset(s);
        if (s->formFeedPreset) CommandWriter(s, 11, 0, nullptr);
        return true;
    }
    if (s->endOfInput) return false;
    if (block.rowCount < 0 || block.rowBytes < 0 || block.leftOffset < 0) return false;
    if (block.rowCount == 0) return true;
    if (block.firstRow <= s->lastRow) return false;
    if (block.firstRow > s->lastRow + 1) {
        // The gap is a blank block of its own: the page grows for its rows
        // before they are stored, or rows past the old end would count as
        // printed.
        RzLongBlock gap{};
        gap.firstRow = s->lastRow + 1;
        gap.rowCount = block.firstRow - s->lastRow - 1;
        gap.rowBytes = 0;
        if (!GrowPage(s, gap)) return false;
        for (int k = 0; k < gap.rowCount; ++k)
            if (!StoreRow(s, gap, k, emit, true)) return false;
    }
    if (!GrowPage(s, block)) return false;
    for (int k = 0; k < block.rowCount; ++k)
        if (!StoreRow(s, block, k, emit, blank != 0)) return false;
    return true;
}

}  // namespace rz
