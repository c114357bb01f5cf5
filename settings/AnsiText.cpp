#include <cstddef>

#include "Data.h"
#include "base/StringHelpers.h"

// The ANSI bytes are counted character by character so that a double-byte
// character that would cross the limit is dropped whole.
void TruncateToAnsiBytes(wchar_t* text, size_t capacity, int limit) {
    if (text == nullptr || capacity == 0) return;
    // Only a text that ends within its buffer is measured as a whole.
    const size_t length = SafeLengthW(text, capacity);
    if (length == 0) {
        text[0] = 0;
        return;
    }
    const int whole = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr) + 1;
    if (whole <= limit) return;
    int sum = 0;
    for (size_t i = 0; i < length; ++i) {
        sum += WideCharToMultiByte(CP_ACP, 0, text + i, 1, nullptr, 0, nullptr, nullptr);
        if (sum >= limit) {
            text[i] = 0;
            return;
        }
    }
}
