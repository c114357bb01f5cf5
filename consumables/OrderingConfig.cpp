/*
 * Turns the text forms that the ordering code uses into values: mode names into numbers, a driver
 * name into a registry path, comma lists and digit pairs into integers, templates into finished
 * texts. COrderingKey picks its source once, in the constructor, and its later reads go to
 * whichever source opened. Both number parsers go through DecimalOf, so blanks, signs and stray
 * characters are treated alike. No function here reports an error: input that cannot be used ends
 * as 0, as an empty text or as an unchanged output.
 */
#include "OrderingConfig.h"

#include <cwchar>
#include <cwctype>
#include <new>

namespace {

constexpr int kPathChars = MAX_PATH - 1;
const wchar_t* const kAutoModes[kThresholdCount] = {L"AUTO20", L"AUTO10", L"AUTO05", L"AUTO00"};

// A decimal number as the C library reads it, from at most `length`
// characters: leading blanks, a sign, digits; anything else ends it.
int DecimalOf(const wchar_t* text, size_t length) {
    size_t at = 0;
    while (at < length && iswspace(text[at])) ++at;
    bool negative = false;
    if (at < length && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
    long long value = 0;
    // Digits are no longer added once the value has reached 0x80000000, so a very long number
    // cannot overflow the 64-bit sum; the next step clamps it to the int range.
    for (; at < length && text[at] >= L'0' && text[at] <= L'9'; ++at)
        if (value < 0x80000000LL) value = value * 10 + (text[at] - L'0');
    if (value > 0x7FFFFFFFLL) value = negative ? 0x80000000LL : 0x7FFFFFFFLL;
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

const wchar_t* AutoModeName(int threshold) {
    return threshold >= 0 && threshold < kThresholdCount ? kAutoModes[threshold] : L"";
}

int ModeNumber(const wchar_t* mode) {
    if (!mode) return 0;
    if (_wcsicmp(mode, L"MENU") == 0) return kModeMenu;
    // The automatic modes are numbered in table order, so index 2, "AUTO05", gives 4 + 2 = 6.
    for (int i = 0; i < kThresholdCount; ++i)
        if (_wcsicmp(mode, kAutoModes[i]) == 0) return kModeAuto20 + i;
    return 0;
}

CRefString OrderingKeyPath(const wchar_t* driverName) {
    CRefString path;
    path.Format(L"Software\\VEXOR\\%s IO_URL", driverName ? driverName : L"");
    if (path.GetLength() > kPathChars) path.Empty();
    return path;
}

COrderingKey::COrderingKey(const wchar_t* driverName) {
    const CRefString path = OrderingKeyPath(driverName);
    if (path.IsEmpty()) return;
    // The broker is created only when this direct open fails; with neither open, texts read as
    // empty and numbers as 0.
    if (m_key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ)) return;
    m_broker.reset(new (std::nothrow) QzkapaRegKeyWrapper(path));
}

CRefString COrderingKey::Text(const wchar_t* name, DWORD limitBytes) {
    // The holders read up to two bytes past the size they are given.
    const DWORD size = limitBytes > 2 ? limitBytes - 2 : 0;
    if (m_key.IsOpen()) return m_key.QueryString(name, L"", size);
    if (m_broker && m_broker->IsOpen()) return m_broker->QueryString(name, L"", size);
    return CRefString();
}

DWORD COrderingKey::Number(const wchar_t* name) {
    if (m_key.IsOpen()) return m_key.QueryDword(name, 0);
    if (m_broker && m_broker->IsOpen()) return m_broker->QueryDword(name);
    return 0;
}

void ParseBorderLine(const wchar_t* text, int (&thresholds)[kThresholdCount]) {
    if (!text || !*text) return;
    const wchar_t* rest = text;
    for (int& threshold : thresholds) {
        const wchar_t* comma = wcschr(rest, L',');
        threshold = DecimalOf(rest, comma ? static_cast<size_t>(comma - rest) : wcslen(rest));
        // Without a further comma `rest` stays where it is and the last item is read again:
        // "30,15" gives 30, 15, 15, 15.
        if (comma) rest = comma + 1;
    }
}

int ParseDecimalPairs(const wchar_t* text, int* values, int count) {
    if (!text || !values) return 0;
    const size_t length = wcslen(text);
    int read = 0;
    for (size_t at = 0; at + 2 <= length && read < count; at += 2) values[read++] = DecimalOf(text + at, 2);
    return read;
}

CRefString FillPlaceholders(const wchar_t* templateText, const wchar_t* const* texts, int count, wchar_t conversion) {
    CRefString result;
    if (!templateText) return result;
    int next = 0;
    const wchar_t* plain = templateText;
    const wchar_t* at = templateText;
    while (*at) {
        if (*at != L'%') {
            ++at;
            continue;
        }
        result.ConcatInPlace(static_cast<int>(at - plain), plain);
        ++at;
        if (*at == L'%') {
            result += L"%";
            ++at;
        } else if (*at == conversion) {
            if (next < count && texts && texts[next]) result += texts[next];
            // Counts placeholders, not texts used, so a null entry uses up its place and later
            // texts keep their own.
            ++next;
            ++at;
        } else {
            // Flags, width, precision and size, then the conversion itself.
            while (*at && wcschr(L"-+ #0123456789.*hlLIwzjtq", *at)) ++at;
            // A placeholder with a width, such as "%5s", ends up here too: it is dropped and takes
            // no text. The test keeps a template that ends inside a placeholder from being read
            // past its end.
            if (*at) ++at;
        }
        plain = at;
    }
    result.ConcatInPlace(static_cast<int>(at - plain), plain);
    return result;
}
