// Dot repacking: the column tables of the band heads and the repacking of a
// row to the dot columns of a pass mask.
#include "RzBytes.h"
#include "RzState.h"

#include <string.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace rz {

namespace {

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
// The repeat map's words gathered from the marks of 16 or 32 bytes at a
// time and stored whole: the coder reads the map as words straight after,
// and a word put together from several smaller stores still on their way
// to the cache cannot be forwarded to it, which stalls each read.
class MapWords {
public:
    explicit MapWords(uint64_t* repeats) : repeats_(repeats) {}
    // The marks of `count` bytes from position at (a multiple of count).
    void Put(int at, uint32_t bits, int count) {
        if (!repeats_) return;
        word_ |= uint64_t(bits) << (at & 63);
        if ((at & 63) + count == 64) {
            repeats_[at >> 6] = word_;
            word_ = 0;
        }
    }
    // Stores the last word begun, before the position `end`.
    void Finish(int end) {
        if (repeats_ && (end & 63)) repeats_[end >> 6] = word_;
    }

private:
    uint64_t* repeats_;
    uint64_t word_ = 0;
};

RZ_SHUFFLE inline __m128i Lookup(__m128i v, __m128i low, __m128i high) {
    const __m128i four = _mm_set1_epi8(0x0F);
    return _mm_or_si128(_mm_shuffle_epi8(low, _mm_and_si128(v, four)),
                        _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(v, 4), four)));
}

// Bytes of v equal to the byte before them (the one before the first is
// the last of `before`).
RZ_SHUFFLE inline uint32_t Repeats(__m128i v, __m128i before) {
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_alignr_epi8(v, before, 15))));
}

// out[o] = table(in[o]) for whole groups of 16; returns how many were done.
RZ_SHUFFLE int LookupBytes(const BYTE* nibbles, const BYTE* in, int n, BYTE* out, uint64_t* repeats) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nibbles + 16));
    __m128i before = _mm_setzero_si128();
    MapWords map(repeats);
    int o = 0;
    for (; o + 16 <= n; o += 16) {
        __m128i v = Lookup(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + o)), low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
        map.Put(o, Repeats(v, before), 16);
        before = v;
    }
    map.Finish(o);
    return o;
}

// out[o] = first(in[2o]) | second(in[2o + 1]) for whole groups of 16
// pairs; returns how many pairs were done.
RZ_SHUFFLE int LookupPairs(const BYTE* first, const BYTE* second, const BYTE* in, int pairs, BYTE* out,
                           uint64_t* repeats) {
    __m128i low0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    __m128i high0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16));
    __m128i low1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
    __m128i high1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16));
    const __m128i evenBytes = _mm_set1_epi16(0x00FF);
    __m128i before = _mm_setzero_si128();
    MapWords map(repeats);
    int o = 0;
    for (; o + 16 <= pairs; o += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * o));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * o + 16));
        __m128i even = _mm_packus_epi16(_mm_and_si128(a, evenBytes), _mm_and_si128(b, evenBytes));
        __m128i odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        __m128i v = _mm_or_si128(Lookup(even, low0, high0), Lookup(odd, low1, high1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
        map.Put(o, Repeats(v, before), 16);
        before = v;
    }
    map.Finish(o);
    return o;
}

RZ_WIDE inline __m256i Lookup(__m256i v, __m256i low, __m256i high) {
    const __m256i four = _mm256_set1_epi8(0x0F);
    return _mm256_or_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(v, four)),
                           _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), four)));
}

RZ_WIDE inline uint32_t Repeats(__m256i v, __m256i before) {
    __m256i shifted = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 15);
    return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, shifted)));
}

RZ_WIDE inline __m256i Halves(const BYTE* table) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// LookupBytes 32 at once.
// Returns the bytes done; `marked`: those of them in the repeat map.
RZ_WIDE int WideLookupBytes(const BYTE* nibbles, const BYTE* in, int n, BYTE* out, uint64_t* repeats, int& marked) {
    __m256i low = Halves(nibbles), high = Halves(nibbles + 16);
    __m256i before = _mm256_setzero_si256();
    MapWords map(repeats);
    int o = 0;
    for (; o + 32 <= n; o += 32) {
        __m256i v = Lookup(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + o)), low, high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), v);
        map.Put(o, Repeats(v, before), 32);
        before = v;
    }
    map.Finish(o);
    marked = o;
    // The rest as the last 32, again over some done already.
    if (o < n && n >= 32) {
        o = n - 32;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o),
                            Lookup(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + o)), low, high));
        o = n;
    }
    return o;
}

// LookupPairs 32 pairs at once.
// Output bytes of 32 pairs from `in` through the tables of their first and
// second bytes.
RZ_WIDE inline __m256i PairBytes(const BYTE* in, const __m256i* tables) {
    const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    // Packing works within each half of the register: the quarters come out
    // as pairs 0-7, 16-23, 8-15, 24-31 and are put in order.
    __m256i even = _mm256_packus_epi16(_mm256_and_si256(a, evenBytes), _mm256_and_si256(b, evenBytes));
    __m256i odd = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    __m256i v = _mm256_or_si256(Lookup(even, tables[0], tables[1]), Lookup(odd, tables[2], tables[3]));
    return _mm256_permute4x64_epi64(v, 0xD8);
}

// LookupPairs 32 pairs at once.
RZ_WIDE int WideLookupPairs(const BYTE* first, const BYTE* second, const BYTE* in, int pairs, BYTE* out,
                            uint64_t* repeats, int& marked) {
    const __m256i tables[4] = {Halves(first), Halves(first + 16), Halves(second), Halves(second + 16)};
    __m256i before = _mm256_setzero_si256();
    MapWords map(repeats);
    int o = 0;
    for (; o + 32 <= pairs; o += 32) {
        __m256i v = PairBytes(in + 2 * o, tables);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), v);
        map.Put(o, Repeats(v, before), 32);
        before = v;
    }
    map.Finish(o);
    marked = o;
    // The rest as the last 32, again over some done already.
    if (o < pairs && pairs >= 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + pairs - 32), PairBytes(in + 2 * (pairs - 32), tables));
        o = pairs;
    }
    return o;
}
#endif

// Marks the repeat map from position `from` (the bits below it are set) to
// n and clears it beyond, up to RepeatMapWords(n).
void MarkRepeats(const BYTE* row, int from, int n, uint64_t* repeats) {
    int w = from >> 6;
    repeats[w] &= (from & 63) ? ~0ull >> (64 - (from & 63)) : 0;
    ClearBytes(reinterpret_cast<BYTE*>(repeats + w + 1), 8 * (RepeatMapWords(n) - w - 1));
    int p = max(from, 1);
#if defined(__SSE2__)
    auto sixteen = [&](int at) {  // bits for the bytes from at on
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at - 1));
        return uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))));
    };
    auto put = [&](int at, uint64_t bits) {
        repeats[at >> 6] |= bits << (at & 63);
        if ((at & 63) > 48) repeats[(at >> 6) + 1] |= bits >> (64 - (at & 63));
    };
    for (; p + 16 <= n; p += 16) put(p, sixteen(p));
    // The last few as the last sixteen, the ones done before left out.
    if (p < n && n >= 17) {
        int at = n - 16;
        put(p, sixteen(at) >> (p - at));
        p = n;
    }
#endif
    for (; p < n; ++p)
        if (row[p] == row[p - 1]) repeats[p >> 6] |= 1ull << (p & 63);
}

}  // namespace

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

int Repack(const RzState* s, const Head& h, uint16_t mask, const BYTE* in, int n, BYTE* out, uint64_t* repeats) {
    int o = -1, marked = 0;
    int P = h.groups, S = h.step;
    int set, phase;
    bool low;
    if (!MaskTables(P, mask, set, phase, low)) return -1;
    const BYTE* const* t = h.col[set][phase];
    if (P == 1 || P == 2) {
        if (S > P) return -1;
#if defined(__SSE2__)
        const BYTE* const* nib = h.nibbles[set][phase];
        bool shuffle = HasShuffle(), wide = HasWideVectors();
#endif
        if (S == 1) {
            if (!t[0]) return -1;
            int i = 0;
#if defined(__SSE2__)
            if (wide && nib[0]) {
                i = WideLookupBytes(nib[0], in, n, out, repeats, marked);
            } else if (shuffle && nib[0]) {
                i = marked = LookupBytes(nib[0], in, n, out, repeats);
            }
#endif
            for (; i < n; ++i) out[i] = t[0][in[i]];
            o = n;
        } else {
            if (!t[0] || !t[1]) return -1;
            const BYTE* t0 = t[0];
            const BYTE* t1 = t[1];
            int i = 0;
            o = 0;
#if defined(__SSE2__)
            if (wide && nib[0] && nib[1]) {
                o = WideLookupPairs(nib[0], nib[1], in, n / 2, out, repeats, marked);
            } else if (shuffle && nib[0] && nib[1]) {
                o = marked = LookupPairs(nib[0], nib[1], in, n / 2, out, repeats);
            }
            i = 2 * o;
#endif
            for (; i + 1 < n; i += 2) out[o++] = BYTE(t0[in[i]] | t1[in[i + 1]]);
            if (i < n) out[o++] = t0[in[i]];
        }
    } else if (P == 4) {
        // P / S of 1, 2 or 4: four, two or one source bytes per output byte.
        int k = S;
        if (k != 1 && k != 2 && k != 4) return -1;
        for (int q = 0; q < k; ++q)
            if (!t[q]) return -1;
        o = Gather(t, k, in, n, out);
    } else if (P == 8) {
        int k = s->bpd == 2 ? 4 : 8;
        for (int q = 0; q < k; ++q)
            if (!t[q]) return -1;
        o = s->bpd == 2 ? Gather(t, 4, in, n, out, 2, low ? 1 : 0) : Gather(t, 8, in, n, out);
    }
    if (o >= 0 && repeats) {
        MarkRepeats(out, marked, o, repeats);
        repeats[0] &= ~1ull;  // the first byte follows nothing
    }
    return o;
}

}  // namespace rz
