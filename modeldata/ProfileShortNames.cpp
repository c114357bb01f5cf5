// Short names of colour-profile files: the DEVMODE keeps profile names in
// 16 characters, so a longer name that has no usable 8.3 form is kept in
// the profile-name table of the user custom file under a name of its own.
#include <cstring>

#include "SharedFileBounds.h"
#include "Ucf.h"
#include "base/FileUtils.h"
#include "base/GlobalBlock.h"
#include "base/StringHelpers.h"

namespace {

constexpr size_t kShortNameChars = 16;
constexpr size_t kLongNameAt = 32;
constexpr size_t kLongNameChars = MAX_PATH;

// Names compare without the case of the letters A to Z, over at most
// limit characters of each.
bool SameName(const wchar_t* a, const wchar_t* b, size_t limit) {
    auto fold = [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; };
    for (size_t i = 0; i < limit; ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

const wchar_t* ShortNameOf(const BYTE* record) { return reinterpret_cast<const wchar_t*>(record); }
const wchar_t* LongNameOf(const BYTE* record) { return reinterpret_cast<const wchar_t*>(record + kLongNameAt); }

}  // namespace

// A name added here keeps its short name when no other writer added one
// meanwhile; otherwise it is named for the place it takes.
bool CUcf::MergeProfileNames(const BYTE* theirs, int count) {
    const int added = m_nProfileCount > m_nBaseProfileCount ? m_nProfileCount - m_nBaseProfileCount : 0;
    int capacity = kProfileTableGrowth;
    while (capacity < count + added) capacity += kProfileTableGrowth;
    BYTE* table = static_cast<BYTE*>(AllocLockedBlock(static_cast<SIZE_T>(capacity) * kProfileNameSize));
    if (table == nullptr) return false;
    if (count != 0) std::memcpy(table, theirs, static_cast<size_t>(count) * kProfileNameSize);
    int n = count;
    // Names past the bound would make a file that is refused when read.
    const int most = static_cast<int>(kMostProfileNames);
    for (int k = m_nBaseProfileCount; k < m_nProfileCount && m_pProfiles != nullptr && n < most; ++k) {
        const BYTE* own = m_pProfiles + static_cast<size_t>(k) * kProfileNameSize;
        bool known = false;
        for (int i = 0; i < n && !known; ++i)
            known = SameName(LongNameOf(table + static_cast<size_t>(i) * kProfileNameSize), LongNameOf(own),
                             kLongNameChars);
        if (known) continue;
        BYTE* record = table + static_cast<size_t>(n) * kProfileNameSize;
        std::memcpy(record, own, kProfileNameSize);
        std::memset(record, 0, kLongNameAt);
        if (!SafeFormatW(reinterpret_cast<wchar_t*>(record), kShortNameChars, L"%s%04x", L"VZFN", n)) {
            FreeLockedBlock(table);
            return false;
        }
        ++n;
    }
    FreeLockedBlock(m_pProfiles);
    m_pProfiles = table;
    m_nProfileCapacity = capacity;
    m_nProfileCount = n;
    m_nBaseProfileCount = count;
    return true;
}

// The long name is joined to the colour folder, and any user may write
// the table: a name that could lead anywhere else is neither added nor
// given back.
int CUcf::GetProfileShortName(const wchar_t* longName, wchar_t* out, int count) {
    if (!IsPlainFileName(longName) || out == nullptr || count <= 0 || !EnsureLoaded()) return 0;
    for (int i = 0; i < m_nProfileCount; ++i) {
        const BYTE* record = m_pProfiles + static_cast<size_t>(i) * kProfileNameSize;
        if (SameName(LongNameOf(record), longName, kLongNameChars)) {
            SafeCopyNW(out, static_cast<size_t>(count), ShortNameOf(record), kShortNameChars);
            return 1;
        }
    }
    // Each name has a short name of its own, which four digits number.
    if (m_nProfileCount >= static_cast<int>(kMostProfileNames)) return 0;
    if ((m_pProfiles == nullptr || m_nProfileCount >= m_nProfileCapacity) &&
        !GrowProfileTable((m_pProfiles == nullptr ? 0 : m_nProfileCapacity) + kProfileTableGrowth))
        return 0;
    BYTE* record = m_pProfiles + static_cast<size_t>(m_nProfileCount) * kProfileNameSize;
    auto* shortName = reinterpret_cast<wchar_t*>(record);
    if (!SafeFormatW(shortName, kShortNameChars, L"%s%04x", L"VZFN", m_nProfileCount)) {
        std::memset(record, 0, kProfileNameSize);
        return 0;
    }
    SafeCopyW(reinterpret_cast<wchar_t*>(record + kLongNameAt), kLongNameChars, longName);
    SafeCopyNW(out, static_cast<size_t>(count), shortName, kShortNameChars);
    ++m_nProfileCount;
    return 1;
}

int CUcf::GetProfileLongName(const wchar_t* shortName, wchar_t* out) {
    if (shortName == nullptr || out == nullptr || !EnsureLoaded()) return 0;
    for (int i = 0; i < m_nProfileCount; ++i) {
        const BYTE* record = m_pProfiles + static_cast<size_t>(i) * kProfileNameSize;
        if (SameName(ShortNameOf(record), shortName, kShortNameChars) && IsPlainFileName(LongNameOf(record))) {
            SafeCopyNW(out, kLongNameChars, LongNameOf(record), kLongNameChars);
            return 1;
        }
    }
    return 0;
}
