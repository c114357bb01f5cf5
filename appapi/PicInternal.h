// Helpers the value engine's files share.
#pragma once
#include <windows.h>

#include <iterator>
#include <new>

#include "PicTypes.h"

// Returns a failure of a nested step unchanged.
#define PIC_TRY(expr)                                  \
    do {                                               \
        const int picResult_ = (expr);                 \
        if (picResult_ != kPicOk) return picResult_;   \
    } while (0)

// The boundary of one operation: no exception leaves it.
template <class Body>
int PicGuarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kPicNoMemory;
    } catch (...) {
        return kPicOtherFailure;
    }
}

// A member set for the span of a scope and given its old value back on
// every road out of it.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& member, T value) : m_member(member), m_saved(member) { member = value; }
    ~ScopedValue() { m_member = m_saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_member;
    T m_saved;
};

// Bits of source index s in the two-bits-per-source masks of the model
// tables; 0 for an index no mask can hold.
inline DWORD SourceLowBit(int s) { return s >= 0 && s < 16 ? 1u << (2 * s) : 0; }
inline DWORD SourceBothBits(int s) { return s >= 0 && s < 16 ? 3u << (2 * s) : 0; }

// The rounded multiply-divide of sizes: 6 when it leaves 32 bits or the
// divisor is 0.
int PicMulDiv(int* out, int a, int b, int divisor);

// The order in which a request's items are applied.
inline constexpr int kPicApplyOrder[] = {1, 4, 2, 14, 5, 7, 6, 8, 9, 10, 11, 12, 22, 23, 24, 13, 3, 15, 25, 26, 27, 16, 17};
