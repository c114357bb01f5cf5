// Dot repacking: the column tables of the band heads and the repacking of a
// row to the dot columns of a pass mask.
#include "RzState.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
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

}  // namespace rz
