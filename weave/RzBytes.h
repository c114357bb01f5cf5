// Copies and clears of the engine's rows: short and many, so inline, and
// no call into the C runtime for each row.
#pragma once

#include <windows.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rz {

#if defined(__SSE2__)
// Whether the processor has the byte shuffle of 16 bytes, and 32-byte
// vectors (with their shuffle): the engine's hot loops pick their form by
// them once.
// Asked again each time: a static with a run-time initialiser would take
// a guard, and the thread library's storage with it, into the library.
inline bool HasShuffle() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}
// Whether the 32-byte forms may be used where the processor has them:
// tests turn them off to check that the 16-byte forms give the same bytes.
inline bool& WideVectorsAllowed() {
    static bool allowed = true;
    return allowed;
}
inline bool HasWideVectors() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && WideVectorsAllowed();
}
#define RZ_SHUFFLE __attribute__((target("ssse3")))
#define RZ_WIDE __attribute__((target("avx2")))
#endif

// Exactly n bytes, eight at a time and the last eight again; the two
// places must not overlap.
inline void CopyWords(BYTE* to, const BYTE* from, int n) {
    if (n < 8) {
        for (int i = 0; i < n; ++i) to[i] = from[i];
        return;
    }
    uint64_t w;
    for (int i = 0; i + 8 < n; i += 8) {
        memcpy(&w, from + i, 8);
        memcpy(to + i, &w, 8);
    }
    memcpy(&w, from + n - 8, 8);
    memcpy(to + n - 8, &w, 8);
}

// Exactly n bytes; the two places must not overlap.
inline void CopyBytes(BYTE* to, const BYTE* from, int n) {
#if defined(__SSE2__)
    if (n >= 16) {
        int i = 0;
        for (; i + 64 <= n; i += 64) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 16));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 32));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 48));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 16), b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 32), c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 48), d);
        }
        for (; i + 16 < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16)));
        return;
    }
#endif
    CopyWords(to, from, n);
}

// The 128 bytes from `from`, whatever a block's length: no loop whose end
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

inline void ClearBytes(BYTE* to, int n) {
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i zero = _mm_setzero_si128();
        for (int i = 0; i + 16 < n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), zero);
        return;
    }
#endif
    for (int i = 0; i < n; ++i) to[i] = 0;
}

// The first byte from `from` on that is not zero, or `to`.
inline int FirstDot(const BYTE* row, int from, int to) {
#if defined(__SSE2__)
    // Rows without dots are read whole: 64 bytes a test.
    const __m128i zero = _mm_setzero_si128();
    for (; from + 64 <= to; from += 64) {
        const __m128i* at = reinterpret_cast<const __m128i*>(row + from);
        __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                   _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) != 0xFFFF) break;
    }
#endif
    while (from + 8 <= to) {
        uint64_t w;
        memcpy(&w, row + from, 8);
        if (w) return from + __builtin_ctzll(w) / 8;
        from += 8;
    }
    while (from < to && row[from] == 0) ++from;
    return from;
}

// The last byte before `to` that is not zero, or from - 1.
inline int LastDot(const BYTE* row, int from, int to) {
    while (to - 8 >= from) {
        uint64_t w;
        memcpy(&w, row + to - 8, 8);
        if (w) return to - 1 - __builtin_clzll(w) / 8;
        to -= 8;
    }
    while (to > from && row[to - 1] == 0) --to;
    return to - 1;
}

}  // namespace rz
