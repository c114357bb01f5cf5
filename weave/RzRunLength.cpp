// Run-length coding of the rows of a transfer.
#include "RzState.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rz {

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

}  // namespace rz
