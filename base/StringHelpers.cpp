/*
 * Copies, measures and formats text within a given count, and reports a refusal or a cut to one
 * debug hook. The Safe functions share two templates for copying and measuring, and FormatStringV
 * for formatting. FormatStringV and FormatString answer with an HRESULT and leave the hook alone;
 * the SafeFormat pair turns that into a bool and calls it. The hook counts its calls and reads its
 * registry switch on the first one.
 */
#include "StringHelpers.h"
#include "Owners.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Process-wide, deliberately unlocked: racing first readers agree anyway.
volatile LONG g_valueRead = 0;
volatile LONG g_breakArmed = 0;
volatile LONG g_hookCalls = 0;

// Zero is refused because the callers' count - 1 would wrap to the largest size.
bool CountValid(unsigned long long count) { return count != 0 && count <= kMaxStringCount; }

// Copies up to limit characters and ends dest within count; a refused count leaves dest untouched.
// With count 4, "abcd" leaves "abc" and returns false, but with limit 3 the same result is true:
// stopping at the limit is no truncation.
template <typename Ch>
bool CopyBounded(Ch* dest, size_t count, const Ch* source, size_t limit) {
    if (!CountValid(count)) {
        DriverDebugBreak();
        return false;
    }
    size_t i = 0;
    while (i < count - 1 && i < limit && source[i] != 0) {
        dest[i] = source[i];
        ++i;
    }
    dest[i] = 0;
    // Truncated when the destination filled while source text remained.
    if (i == count - 1 && i < limit && source[i] != 0) {
        DriverDebugBreak();
        return false;
    }
    return true;
}

// Unended text gives 0, as empty text does; only the hook call tells them apart.
template <typename Ch>
size_t LengthBounded(const Ch* text, size_t bound) {
    if (text == nullptr || !CountValid(bound)) {
        DriverDebugBreak();
        return 0;
    }
    for (size_t i = 0; i < bound; ++i)
        if (text[i] == 0) return i;
    DriverDebugBreak();
    return 0;
}

}  // namespace

void DriverDebugBreak() {
    InterlockedIncrement(&g_hookCalls);
    if (g_valueRead == 0) {
        // Set before the registry is read, so a failed read is not tried again and the switch
        // stays off.
        g_valueRead = 1;
        KeyOwner key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\VEXOR\\PRINTER", 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
            DWORD value = 0, size = sizeof(value);
            if (RegQueryValueExW(key.get(), L"VXDRV_DEBUG", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                 &size) == ERROR_SUCCESS &&
                (value & 1))
                g_breakArmed = 1;
        }
    }
    // A breakpoint with no debugger attached would kill the host process
    // (the spooler among them).
    if (g_breakArmed && IsDebuggerPresent()) DebugBreak();
}

bool DriverDebugBreakArmed() { return g_breakArmed != 0; }
unsigned long DriverDebugHookCalls() { return static_cast<unsigned long>(g_hookCalls); }

HRESULT FormatStringV(wchar_t* dest, unsigned long long count, const wchar_t* format, va_list args) {
    if (!CountValid(count)) return kResultInvalidArg;
    const size_t room = static_cast<size_t>(count) - 1;
    // _vsnwprintf writes no terminator when the text fills room exactly, and returns a negative
    // value when it is longer. With count 4, "abc" returns 3 and is ended at dest[3]; "abcd" keeps
    // "abc" and reports the short buffer.
    int written = format ? _vsnwprintf(dest, room, format, args) : -1;
    if (written < 0 || static_cast<size_t>(written) > room) {
        dest[room] = 0;
        return kResultInsufficientBuffer;
    }
    dest[written] = 0;
    return S_OK;
}

HRESULT FormatString(wchar_t* dest, unsigned long long count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    HRESULT hr = FormatStringV(dest, count, format, args);
    va_end(args);
    return hr;
}

bool SafeFormatVW(wchar_t* dest, size_t count, const wchar_t* format, va_list args) {
    if (FormatStringV(dest, count, format, args) != S_OK) {
        DriverDebugBreak();
        return false;
    }
    return true;
}

bool SafeFormatW(wchar_t* dest, size_t count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = SafeFormatVW(dest, count, format, args);
    va_end(args);
    return ok;
}

bool SafeCopyW(wchar_t* dest, size_t count, const wchar_t* source) {
    return CopyBounded(dest, count, source, static_cast<size_t>(-1));
}

bool SafeCopyA(char* dest, size_t count, const char* source) {
    return CopyBounded(dest, count, source, static_cast<size_t>(-1));
}

bool SafeCopyNW(wchar_t* dest, size_t count, const wchar_t* source, size_t sourceLimit) {
    // An oversized limit empties dest, which needs a valid count; a bad count falls through to
    // CopyBounded, which writes nothing.
    if (CountValid(count) && sourceLimit > kMaxStringCount - 1) {
        dest[0] = 0;
        DriverDebugBreak();
        return false;
    }
    return CopyBounded(dest, count, source, sourceLimit);
}

bool SafeCopyNA(char* dest, size_t count, const char* source, size_t sourceLimit) {
    if (CountValid(count) && sourceLimit > kMaxStringCount - 1) {
        dest[0] = 0;
        DriverDebugBreak();
        return false;
    }
    return CopyBounded(dest, count, source, sourceLimit);
}

bool SafeAppendA520(char* dest, const char* source) {
    const void* nul = std::memchr(dest, 0, kAppendBufferSize);
    if (nul == nullptr) {
        DriverDebugBreak();
        return false;
    }
    // At most 519, so at least one place is left for the terminator: with 518 used, one more
    // character fits.
    size_t used = static_cast<const char*>(nul) - dest;
    return CopyBounded(dest + used, kAppendBufferSize - used, source, static_cast<size_t>(-1));
}

size_t SafeLengthW(const wchar_t* text, size_t bound) { return LengthBounded(text, bound); }
size_t SafeLengthA(const char* text, size_t bound) { return LengthBounded(text, bound); }

bool WideTextBuffer::Allocate(int count) {
    if (count < 0) return false;
    // A count of 0 still asks for one byte, since malloc(0) may return null and look like a
    // failure.
    text = static_cast<wchar_t*>(std::malloc(static_cast<size_t>(count) * sizeof(wchar_t) + (count == 0)));
    if (text == nullptr) return false;
    charCount = count;
    byteSize = count * static_cast<int>(sizeof(wchar_t));
    return true;
}

void WideTextBuffer::Free() {
    if (text == nullptr) return;
    std::free(text);
    text = nullptr;
    byteSize = 0;
    charCount = 0;
}

bool WideTextBuffer::Format(const wchar_t* format, ...) {
    if (format == nullptr || text == nullptr) return false;
    // Cleared before the arguments are read, so none of them may point into this buffer.
    std::memset(text, 0, static_cast<size_t>(byteSize));
    if (charCount <= 0) {
        DriverDebugBreak();
        return false;
    }
    va_list args;
    va_start(args, format);
    bool ok = SafeFormatVW(text, static_cast<size_t>(charCount), format, args);
    va_end(args);
    return ok;
}

// Cuts from the end until at most limit characters remain: "abcdef" with limit 4 loses "f", then
// "e". Text unended within count measures 0 and is left as it is. The result is always 0.
int TruncateWideString(wchar_t* text, size_t count, int limit) {
    if (limit < 0) limit = 0;
    size_t length = SafeLengthW(text, count);
    wchar_t* end = text + length;
    while (SafeLengthW(text, count) > static_cast<size_t>(limit)) {
        end = CharPrevW(text, end);
        *end = 0;
    }
    return 0;
}

void CopyDevMode(const DEVMODEW* source, DEVMODEW* dest, size_t destSize) {
    if (source == nullptr || dest == nullptr) return;
    // Widened before adding, so two large WORD sizes cannot wrap. Sizes of 220 and 900 make 1120,
    // which a destSize of 1016 cuts to 1016.
    size_t total = static_cast<size_t>(source->dmSize) + source->dmDriverExtra;
    if (total > destSize) total = destSize;
    std::memcpy(dest, source, total);
}
