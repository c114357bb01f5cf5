// Run-length coding of the rows of a transfer.
#include "RzBytes.h"
#include "RzState.h"

#include <string.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace rz {

namespace {

// The run starts of word w of a repeat map: positions whose next m - 1
// bytes repeat them.
inline uint64_t RunStarts(const uint64_t* repeats, int w, int m) {
    uint64_t here = repeats[w], next = repeats[w + 1];
    uint64_t starts = here >> 1 | next << 63;
    if (m == 3) return starts & (here >> 2 | next << 62);
    for (int k = 2; k < m && starts; ++k) {
        int from = w + (k >> 6), b = k & 63;
        starts &= (repeats[from] >> b) | ((repeats[from + 1] << 1) << (63 - b));
    }
    return starts;
}

// Where the blocks of a stretch of the row lie, 64 positions to a word:
// the repeat map (bit p: byte p equals byte p - 1) and the map of run
// starts (bit p: m equal bytes start at p, all inside the row). Blocks are
// found with word operations instead of byte loops, whose ends a processor
// cannot foresee on random data.
class RunMaps {
public:
    static constexpr int kWords = 128;  // positions a stretch covers, in words

    // `given`: the row's whole repeat map, when the repacking made it.
    RunMaps(const BYTE* in, int n, int m, int inRoom, const uint64_t* given)
        : in_(in), n_(n), m_(m), inRoom_(inRoom), given_(given) {
        Cover(0);
    }

    // Makes the stretch reach the blocks that start at p.
    void Reach(int p) {
        if (p + kReach > base_ + kWords * 64) Cover(p & ~63);
    }
    // Whether no run starts from p on (p reached).
    bool LiteralsFrom(int p) const { return p > last_; }
    bool Starts(int p) const {
        int at = p - base_;
        return (reinterpret_cast<const BYTE*>(starts_)[at >> 3] >> (at & 7)) & 1;
    }
    // Equal bytes from p on (p inside the row), at most 128.
    int Run(int p) const {
        int at = p + 1 - base_;
        int ones = Ones(Bits(repeats_, at));  // at least 57 bits are real
        if (ones < 57) return ones + 1;
        while (ones < 127) {
            int more = Ones(Bits(repeats_, at + ones));
            ones += more;
            if (more < 57) break;
        }
        return min(128, ones + 1);
    }
    // First run start from `from` (below limit) and before `limit`
    // (at most 127 past from), or `limit`. Three look-ups of 57 positions
    // each, whichever holds it: no branch on where the block ends.
    int Next(int from, int limit) const {
        int at = from - base_;
        constexpr uint64_t kStop = 1ull << 57;
        int a = __builtin_ctzll(Bits(starts_, at) | kStop);
        int b = __builtin_ctzll(Bits(starts_, at + 57) | kStop);
        int c = __builtin_ctzll(Bits(starts_, at + 114) | kStop);
        int to = a + (a == 57) * (b + (b == 57) * c);
        return min(limit, from + to);
    }

private:
    // The blocks from p look up to 128 + 128 positions ahead, each look-up
    // a word past its position.
    static constexpr int kReach = 384;

    // Set bits from bit 0 on.
    static int Ones(uint64_t v) { return ~v ? __builtin_ctzll(~v) : 64; }

    // Bits from position `at` of the stretch on: at least 57 of them.
    static uint64_t Bits(const uint64_t* map, int at) {
        uint64_t v;
        memcpy(&v, reinterpret_cast<const BYTE*>(map) + (at >> 3), 8);
        return v >> (at & 7);
    }

    void Cover(int base) {
        base_ = base;
        last_ = -1;
        // Words past the row hold no bits; look-ups reach four words past
        // the last position, and starts look m - 1 bytes ahead.
        int used = min(kWords + 2, (n_ - base) / 64 + 2);
        if (given_) {
            repeats_ = given_ + base / 64;
        } else {
            MarkRepeats(base, used);
            ClearWords(own_ + used);
            repeats_ = own_;
        }
        int lastWord = -1;
        for (int w = 0; w < used; ++w) {
            uint64_t bits = RunStarts(repeats_, w, m_);
            starts_[w] = bits;
            lastWord = bits ? w : lastWord;
        }
        if (lastWord >= 0) last_ = base + 64 * lastWord + 63 - __builtin_clzll(starts_[lastWord]);
        ClearWords(starts_ + used);
        // Past the last start the rest is literals only, when the stretch
        // reaches the end of the row.
        if (base + used * 64 < n_) last_ = n_;
    }

    // The four words past the used ones (the arrays hold them).
    static void ClearWords(uint64_t* w) { w[0] = w[1] = w[2] = w[3] = 0; }

    // The repeat map of `used` words from base: built from the pairs of
    // equal neighbours, a word of them at a time, moved up by one place.
    void MarkRepeats(int base, int used) {
        int end = min(n_, base + used * 64);
        int pairs = end - base - 1;  // pair q: bytes base + q and base + q + 1
        uint64_t carry = base > 0 && in_[base] == in_[base - 1];
#if defined(__SSE2__)
        auto sixteen = [&](int at) {
            const BYTE* p = in_ + base + at;
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            return uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))));
        };
#endif
        for (int w = 0; w < used; ++w) {
            int q = 64 * w;
            uint64_t equal = 0;
#if defined(__SSE2__)
            if (q + 64 <= pairs) {
                equal = sixteen(q) | sixteen(q + 16) << 16 | sixteen(q + 32) << 32 | sixteen(q + 48) << 48;
                q += 64;
            }
            // Sixteen at a time where the input has room for it; pairs
            // past the row are dropped.
            for (; q < pairs && q < 64 * w + 64 && base + q + 17 <= max(end, inRoom_); q += 16) {
                uint64_t bits = sixteen(q);
                if (pairs - q < 16) bits &= (1ull << (pairs - q)) - 1;
                equal |= bits << (q & 63);
            }
#endif
            for (; q < pairs && q < 64 * w + 64; ++q)
                if (in_[base + q] == in_[base + q + 1]) equal |= 1ull << (q & 63);
            own_[w] = equal << 1 | carry;
            carry = equal >> 63;
        }
    }

    const BYTE* in_;
    int n_, m_, inRoom_;
    const uint64_t* given_;
    int base_ = 0;
    int last_ = -1;
    const uint64_t* repeats_ = nullptr;  // the given map from base, or own_
    uint64_t own_[kWords + 6];
    uint64_t starts_[kWords + 6];
};

// Set bits of a map from bit p on, counted up to `most` or a little past.
int OnesFrom(const uint64_t* map, int p, int most) {
    int ones = 0;
    while (ones < most) {
        uint64_t v;
        int at = p + ones;
        memcpy(&v, reinterpret_cast<const BYTE*>(map) + (at >> 3), 8);
        v >>= at & 7;  // at least 57 bits are real
        int more = ~v ? __builtin_ctzll(~v) : 64;
        ones += more;
        if (more < 57) break;
    }
    return ones;
}

// Whether a row's repeat map holds no run of m bytes (m of 2 or more):
// with m of 3 or more, not even three equal bytes.
bool NoRuns(const uint64_t* repeats, int n, int m) {
    uint64_t any = 0;
    int words = n / 64 + 1;
    if (m == 2) {
        for (int w = 0; w < words; ++w) any |= repeats[w];
    } else {
        for (int w = 0; w < words; ++w) any |= repeats[w] & (repeats[w] >> 1 | repeats[w + 1] << 63);
    }
    return any == 0;
}

// What a literal copied whole reads and writes past its first byte.
constexpr int kWholeCopy = 128;

// The most bytes n bytes code to: with runs of 3 or more only literals
// add, a byte per 127; with shorter runs a lone byte can take two.
int LongestCoding(int m, int n) { return m <= 2 ? 2 * n : n + n / 127 + 1; }

// A literal block of 0 to 127 bytes at op, both buffers having room to
// copy 128 bytes past: copied whole whatever its length, since a branch on
// the length goes either way on most rows. A block of none writes a
// header the next block writes over. Returns the end of the block.
inline BYTE* PutLiteral(BYTE* op, const BYTE* from, int len) {
    op[0] = BYTE(len - 1);
    CopyWhole(op + 1, from);
    return op + len + (len != 0);
}

// The literals of the gap from i to a run start: two blocks whatever the
// gap up to 254 bytes (the second most often of none), more only past
// that, so that the gap's length decides no branch.
inline BYTE* PutGap(BYTE* o, const BYTE* in, int i, int at) {
    for (; at - i > 254; i += 127) o = PutLiteral(o, in + i, 127);
    int first = min(127, at - i);
    o = PutLiteral(o, in + i, first);
    return PutLiteral(o, in + i + first, at - i - first);
}

// The positions of the set bits of `bits` from base on, in order, at
// `to`; returns the end of the list. Four are written whatever the count,
// so that a word's loop ends without a branch on its bits; `to` has room
// for four past the list.
inline int* ListBits(int* to, int base, uint64_t bits) {
    for (int k = 0; k < 4; ++k) {
        *to = base + __builtin_ctzll(bits | 1ull << 63);
        to += bits != 0;
        bits &= bits - 1;
    }
    for (; bits; bits &= bits - 1) *to++ = base + __builtin_ctzll(bits);
    return to;
}

// With the row's whole map, and literals that begin with their first
// byte, the repeat blocks are the runs of m or more at their first bytes
// and literals fill the gaps: no block waits for the one before it to be
// measured. The run starts of a stretch of the row are listed first, so
// that the loop over its blocks ends once a stretch instead of once a word
// (a branch no processor foresees). The blocks go to op, which has room
// for the worst row and a block's copy past it. Returns the bytes coded:
// short of n where a run longer than a block leaves the rest to the walk.
int CodeByMap(const BYTE* in, int n, int m, const uint64_t* repeats, BYTE*& op) {
    constexpr int kStretchWords = 16;
    // A run start follows a byte unlike it and has at least one like it:
    // starts are two or more apart. Four are written past the last.
    int starts[kStretchWords * 64 / 2 + 8];
    BYTE* o = op;
    int i = 0;
    for (int first = 0; first <= n / 64; first += kStretchWords) {
        int* end = starts;
        for (int w = first; w < first + kStretchWords && w <= n / 64; ++w)
            end = ListBits(end, 64 * w, RunStarts(repeats, w, m) & ~repeats[w]);
        for (const int* k = starts; k < end; ++k) {
            int at = *k;
            o = PutGap(o, in, i, at);
            int run = OnesFrom(repeats, at + 1, 128) + 1;
            i = at;
            if (run > 128) {
                op = o;
                return i;
            }
            o[0] = BYTE(1 - run);
            o[1] = in[at];
            o += 2;
            i += run;
        }
    }
    for (; i < n; i += 127) o = PutLiteral(o, in + i, min(127, n - i));
    op = o;
    return n;
}

#if defined(__SSE2__)
// Whole literal blocks of 127 bytes copied 32 at a time, while both
// buffers have room for the last copy; returns the input bytes done, o
// the bytes written.
RZ_WIDE int WideLiterals(const BYTE* in, int n, BYTE* out, int inRoom, int outRoom, int& o) {
    int i = 0;
    for (; i + 127 <= n && i + 128 <= inRoom && o + 129 <= outRoom; i += 127, o += 128) {
        const __m256i* from = reinterpret_cast<const __m256i*>(in + i);
        __m256i a = _mm256_loadu_si256(from), b = _mm256_loadu_si256(from + 1), c = _mm256_loadu_si256(from + 2),
                d = _mm256_loadu_si256(from + 3);
        __m256i* to = reinterpret_cast<__m256i*>(out + o + 1);
        out[o] = 126;
        _mm256_storeu_si256(to, a);
        _mm256_storeu_si256(to + 1, b);
        _mm256_storeu_si256(to + 2, c);
        _mm256_storeu_si256(to + 3, d);
    }
    return i;
}
#endif

// A row without runs: literal blocks of 127 bytes and the rest.
int Literals(const BYTE* in, int n, BYTE* out, int inRoom, int outRoom) {
    int o = 0, i = 0;
#if defined(__SSE2__)
    if (out && HasWideVectors()) i = WideLiterals(in, n, out, inRoom, outRoom, o);
#endif
    for (; i < n; i += 127) {
        int len = min(127, n - i);
        if (out) {
            out[o] = BYTE(len - 1);
            if (i + 128 <= inRoom && o + 129 <= outRoom) CopyWhole(out + o + 1, in + i);
            else CopyBytes(out + o + 1, in + i, len);
        }
        o += len + 1;
    }
    return o;
}

}  // namespace

// Literal blocks grow by whole runs shorter than m, so a literal ends where
// the first run of m equal bytes starts, or after 127 bytes. A run shorter
// than m holds no start of a longer one: the search for the end may begin
// at the literal's second byte.
int RunLength(int param, const BYTE* in, int n, BYTE* out, int inRoom, int outRoom, const uint64_t* repeats) {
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
    if (repeats && NoRuns(repeats, n, m)) return Literals(in, n, out, inRoom, outRoom);
    // One literal block of 1 to 127 bytes, one repeat block.
    auto literal = [&](int from, int len) {
        if (out) {
            out[o] = BYTE(len - 1);
            if (from + 128 <= inRoom && o + 129 <= outRoom) CopyWhole(out + o + 1, in + from);
            else CopyBytes(out + o + 1, in + from, len);
        }
        o += len + 1;
    };
    auto repeat = [&](int at, int run) {
        if (out) {
            out[o] = BYTE(1 - run);
            out[o + 1] = in[at];
        }
        o += 2;
    };
    // The row's whole map, literals that begin with their first byte and
    // room for whole-block copies in both buffers: the quick way.
    if (repeats && param <= 0 && out && n + kWholeCopy <= inRoom && LongestCoding(m, n) + kWholeCopy + 1 <= outRoom) {
        BYTE* op = out;
        i = CodeByMap(in, n, m, repeats, op);
        o = int(op - out);
        if (i == n) return o;
    }
    RunMaps maps(in, n, m, inRoom, repeats);
    while (i < n) {
        maps.Reach(i);
        if (maps.LiteralsFrom(i)) return o + Literals(in + i, n - i, out ? out + o : nullptr, inRoom - i, outRoom - o);
        int limit = min(n, i + 127);
        if (param <= 0) {
            // The literal before the next run start, which may be here.
            int start = maps.Next(i, limit);
            if (start > i) literal(i, start - i);
            i = start;
            if (start == limit) continue;
        } else if (!maps.Starts(i)) {
            // A literal takes m bytes whatever they hold.
            int end = i + m >= limit ? limit : maps.Next(i + m, limit);
            literal(i, end - i);
            i = end;
            continue;
        }
        int run = maps.Run(i);
        repeat(i, run);
        i += run;
    }
    return o;
}

// With a parameter of 2 or less in size a lone byte can make a block of two
// bytes, and a byte before a pair four bytes for three: up to twice the
// input. Otherwise only literals add, a byte per 127. Past that, room for
// a literal copied whole: rows of the full width take the quick way too.
int RunLengthRoom(int param, int n) {
    int shortest = param < 0 ? -param : param;
    if (shortest <= 2) return 2 * n + 64 + kWholeCopy;
    return n + n / 8 + 64 + kWholeCopy;
}

}  // namespace rz
