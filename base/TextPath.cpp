/*
 * Builds and splits bounded wide-character text. AppendTextW is the base: JoinInto empties the
 * buffer and appends part by part, while JoinWhole measures the parts first and calls JoinInto
 * only when nothing would be cut.
 */
#include "TextPath.h"

#include <cstdlib>
#include <cwchar>

#include "base/StringHelpers.h"

bool AppendTextW(wchar_t* dest, size_t count, const wchar_t* source) {
    size_t used = SafeLengthW(dest, count);
    // A length of 0 beside a first character that is not the terminator counts as unusable text,
    // so dest is left as it was.
    if (used >= count || (used == 0 && dest[0] != 0)) return false;
    return SafeCopyW(dest + used, count - used, source ? source : L"");
}

void JoinInto(wchar_t* out, size_t count, std::initializer_list<const wchar_t*> parts) {
    out[0] = 0;
    for (const wchar_t* part : parts) AppendTextW(out, count, part);
}

bool JoinWhole(wchar_t* out, size_t count, std::initializer_list<const wchar_t*> parts) {
    if (out == nullptr || count == 0) return false;
    size_t length = 0;
    for (const wchar_t* part : parts) length += wcsnlen(part != nullptr ? part : L"", count);
    out[0] = 0;
    // Equality is refused because the terminator needs a place: with count 8, seven characters fit
    // and eight do not. wcsnlen stops at count, so one overlong part is enough.
    if (length >= count) return false;
    JoinInto(out, count, parts);
    return true;
}

bool CopyCommaNameW(wchar_t* dest, size_t count, const wchar_t* source) {
    bool ok = SafeCopyW(dest, count, source ? source : L"");
    for (wchar_t* p = dest; *p; ++p)
        if (*p == L'\\') *p = L',';
    return ok;
}

void SplitDriveDirectory(const wchar_t* path, wchar_t (&drive)[3], wchar_t (&directory)[256]) {
    drive[0] = 0;
    directory[0] = 0;
    if (path == nullptr) return;
    _wsplitpath_s(path, drive, 3, directory, 256, nullptr, 0, nullptr, 0);
}

void SplitFileName(const wchar_t* path, wchar_t (&name)[256], wchar_t (&extension)[256]) {
    name[0] = 0;
    extension[0] = 0;
    if (path == nullptr) return;
    _wsplitpath_s(path, nullptr, 0, nullptr, 0, name, 256, extension, 256);
}

bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix, size_t count) {
    return text != nullptr && wcsnlen(text, count) == count && _wcsnicmp(text, prefix, count) == 0;
}
