// The two colour-profile lists of the settings object: every valid
// profile of the system's colour folder and the printer profiles, with the
// driver's tags read from each profile and the preferred printer profile.
#include <windows.h>
#include <icm.h>

#include <cstring>
#include <vector>

#include "ColorProfiles.h"
#include "Data.h"
#include "base/GlobalBlock.h"
#include "base/StringHelpers.h"

namespace {

constexpr DWORD kTagDescription = 0x64657363;  // "desc"
constexpr DWORD kTagLut = 0x4C555449;          // "LUTI"
constexpr DWORD kTagDriver = 0x6472766E;       // "drvn"
constexpr DWORD kTagMedia = 0x6D646561;        // "mdea"
constexpr DWORD kSignatureAcsp = 0x61637370;   // "acsp"
constexpr DWORD kClassPrinter = 0x70727472;    // "prtr"
// A tag larger than this is not a tag of the kinds read here.
constexpr DWORD kMaxTagBytes = 0x10000;

bool HasTag(HANDLE profile, DWORD tag) {
    BOOL present = FALSE;
    return IsColorProfileTagPresent(profile, tag, &present) && present;
}

// A tag's whole element, at most kMaxTagBytes; empty when absent or larger.
std::vector<BYTE> ReadElement(HANDLE profile, DWORD tag) {
    std::vector<BYTE> element;
    DWORD size = 0;
    BOOL reference = FALSE;
    // This call passes no buffer and only asks for the size, so its result is not tested; a tag
    // that cannot be read leaves the size at 0.
    GetColorProfileElement(profile, tag, 0, &size, nullptr, &reference);
    if (size == 0 || size > kMaxTagBytes) return element;
    element.resize(size);
    DWORD read = size;
    if (!GetColorProfileElement(profile, tag, 0, &read, element.data(), &reference) || read > size)
        element.clear();
    else
        element.resize(read);
    return element;
}

// The numbers in a profile are stored high byte first: bytes 01 02 give 258. Neither reader checks
// the range, so callers compare the element's size first.
DWORD Big16(const std::vector<BYTE>& data, size_t at) { return (DWORD{data[at]} << 8) | data[at + 1]; }
DWORD Big32(const std::vector<BYTE>& data, size_t at) { return (Big16(data, at) << 16) | Big16(data, at + 2); }

HANDLE OpenProfileFile(const wchar_t* path) {
    PROFILE profile{};
    profile.dwType = PROFILE_FILENAME;
    profile.pProfileData = const_cast<wchar_t*>(path);
    // The size is in bytes and includes the terminator: a path of 10 characters gives 22.
    profile.cbDataSize = static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t));
    return OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

// Later dates compare greater: year, month, day.
int CompareDates(const DWORD (&a)[3], const DWORD (&b)[3]) {
    // Each DWORD of the date holds two 16-bit numbers, the earlier field in the high half. 17 May
    // 2004 has 0x07D40005 first and 17 in the high half of the second. The time is left out, so
    // two profiles of one day compare equal.
    const DWORD keys[2][3] = {{a[0] >> 16, a[0] & 0xFFFF, a[1] >> 16}, {b[0] >> 16, b[0] & 0xFFFF, b[1] >> 16}};
    for (int i = 0; i < 3; ++i)
        if (keys[0][i] != keys[1][i]) return keys[0][i] < keys[1][i] ? -1 : 1;
    return 0;
}

}  // namespace

// Works in two modes. With null entries it only counts the valid profiles, and both list counts
// come out as 0. With an array it fills at most capacity entries, which also covers files that
// were added to the folder since the counting pass.
int CData::ScanColorDirectory(ColorProfileEntry* entries, int capacity, int withDescriptions, int* sourceCount,
                              int* printerCount) {
    int valid = 0, sources = 0, printers = 0;
    wchar_t folder[MAX_PATH], pattern[MAX_PATH];
    if (ColorFolder(folder) && SafeFormatW(pattern, MAX_PATH, L"%s\\*.*", folder)) {
        WIN32_FIND_DATAW item;
        HANDLE find = FindFirstFileW(pattern, &item);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // In a do-while loop, continue still runs the condition, so the search moves on to
                // the next file.
                if ((item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
                wchar_t path[MAX_PATH];
                if (!SafeFormatW(path, MAX_PATH, L"%s\\%s", folder, item.cFileName)) continue;
                HANDLE profile = OpenProfileFile(path);
                // From here on the handle is open; leaving the iteration before CloseColorProfile
                // would leak it.
                if (profile == nullptr) continue;
                BOOL isValid = FALSE;
                if (IsColorProfileValid(profile, &isValid) && isValid) {
                    if (entries == nullptr) {
                        ++valid;
                    } else if (valid < capacity) {
                        ColorProfileEntry& e = entries[valid++];
                        SafeCopyW(e.fileName, kProfileTextChars, item.cFileName);
                        // Twelve characters is the length of an 8.3 name: eight, a dot and three.
                        // A longer name uses the file system's alternate name, and failing that
                        // one from the user custom file.
                        if (wcslen(item.cFileName) <= 12) {
                            SafeCopyW(e.shortName, kProfileShortChars, item.cFileName);
                        } else if (item.cAlternateFileName[0] != 0 && wcslen(item.cAlternateFileName) <= 12) {
                            SafeCopyW(e.shortName, kProfileShortChars, item.cAlternateFileName);
                        } else if (CUcf::EnsureLoaded()) {
                            GetProfileShortName(item.cFileName, e.shortName, kProfileShortChars);
                        }
                        // Comes after the file name is stored, because ReadProfileInfo compares
                        // that name with the standard RGB profiles.
                        ReadProfileInfo(profile, &e, withDescriptions);
                        if ((e.flags & profile_flag::kValid) != 0) ++sources;
                        if ((e.flags & profile_flag::kPrinter) != 0) ++printers;
                    }
                }
                CloseColorProfile(profile);
            } while (FindNextFileW(find, &item));
            FindClose(find);
        }
    }
    if (sourceCount != nullptr) *sourceCount = sources;
    if (printerCount != nullptr) *printerCount = printers;
    return valid;
}

// Returns 3 when lists already exist, 0 when there is no valid profile or memory runs out, and 1
// when built. The fields are set only after both allocations succeed, so a failure leaves the
// object unchanged.
int CData::BuildColorProfileLists(int withDescriptions) {
    if (m_nSourceProfiles != 0 || m_nPrinterProfiles != 0 || m_pSourceProfiles != nullptr || m_pPrinterProfiles != nullptr)
        return 3;
    const int n = ScanColorDirectory(nullptr, 0, withDescriptions, nullptr, nullptr);
    if (n <= 0) return 0;
    auto* all = static_cast<ColorProfileEntry*>(AllocLockedBlock(sizeof(ColorProfileEntry) * static_cast<size_t>(n)));
    if (all == nullptr) return 0;
    int sources = 0, printers = 0;
    const int filled = ScanColorDirectory(all, n, withDescriptions, &sources, &printers);
    auto* sourceList = sources > 0 ? static_cast<ColorProfileEntry*>(AllocLockedBlock(sizeof(ColorProfileEntry) * sources)) : nullptr;
    auto* printerList =
        printers > 0 ? static_cast<ColorProfileEntry*>(AllocLockedBlock(sizeof(ColorProfileEntry) * printers)) : nullptr;
    if ((sources > 0 && sourceList == nullptr) || (printers > 0 && printerList == nullptr)) {
        FreeLockedBlock(sourceList);
        FreeLockedBlock(printerList);
        FreeLockedBlock(all);
        return 0;
    }
    int s = 0, p = 0;
    for (int i = 0; i < filled && i < n; ++i) {
        // A printer profile goes into both lists as separate copies, so flags set later on the
        // printer copy do not show in the source list.
        if ((all[i].flags & profile_flag::kValid) != 0 && s < sources) sourceList[s++] = all[i];
        if ((all[i].flags & profile_flag::kPrinter) != 0 && p < printers) printerList[p++] = all[i];
    }
    m_pSourceProfiles = sourceList;
    m_nSourceProfiles = s;
    m_pPrinterProfiles = printerList;
    m_nPrinterProfiles = p;
    // Reads the printer list and its count from the fields, so both must be set by now.
    MarkPreferredDestinationProfile();
    FreeLockedBlock(all);
    return 1;
}

int CData::EnsureColorProfileLists(int withDescriptions) {
    const int built = BuildColorProfileLists(withDescriptions);
    if (built == 3) return 3;
    if (built == 0) return 0;
    // Short names may have been added to the user custom file's table.
    CUcf::Save(1);
    return withDescriptions == 1 ? 1 : 2;
}

int CData::ReadProfileInfo(HANDLE profile, ColorProfileEntry* entry, int withDescriptions) {
    if (profile == nullptr || entry == nullptr) return 0;
    entry->flags = 0;
    std::memset(entry->mediaIds, 0, sizeof entry->mediaIds);
    PROFILEHEADER header{};
    if (GetColorProfileHeader(profile, &header)) {
        if (header.phSignature == kSignatureAcsp) {
            entry->flags |= profile_flag::kValid;
            if (header.phClass == kClassPrinter) entry->flags |= profile_flag::kPrinter;
        }
        std::memcpy(entry->date, header.phDateTime, sizeof entry->date);
    }
    if (HasTag(profile, kTagLut)) entry->flags |= profile_flag::kLutTag;
    // The order matters: ReadProfileDriverTag sets kThisDriver, which is tested last. A media tag
    // is looked at only beside a driver tag, so kMediaTag implies kDriverTag.
    if (HasTag(profile, kTagDriver)) {
        entry->flags |= profile_flag::kDriverTag;
        ReadProfileDriverTag(profile, entry);
        if (HasTag(profile, kTagMedia)) {
            entry->flags |= profile_flag::kMediaTag;
            ReadProfileMediaTag(profile, entry);
            if ((entry->flags & profile_flag::kThisDriver) != 0)
                entry->flags |= profile_flag::kForModel | profile_flag::kSelectable;
        }
    }
    if (withDescriptions == 1) ReadProfileDescription(profile, entry);
    if (SameProfileName(entry->fileName, kSrgbProfile) || SameProfileName(entry->fileName, kAdobeRgbProfile) ||
        SameProfileName(entry->fileName, kColorMatchRgbProfile))
        entry->flags |= profile_flag::kStandardRgb;
    if (SameProfileName(entry->fileName, kSrgbProfile)) entry->flags |= profile_flag::kDefaultSource;
    return 1;
}

int CData::ReadProfileDescription(HANDLE profile, ColorProfileEntry* entry) {
    if (profile == nullptr || entry == nullptr) return 0;
    const std::vector<BYTE> element = ReadElement(profile, kTagDescription);
    if (element.size() < 12) return 0;
    // The text starts at byte 12 and its length is stored at byte 8. That length is cut to the
    // bytes present, then to the buffer: an element of 20 bytes that claims 100 yields 8.
    DWORD count = Big32(element, 8);
    if (count > element.size() - 12) count = static_cast<DWORD>(element.size() - 12);
    if (count >= kProfileTextChars) count = kProfileTextChars - 1;
    char text[kProfileTextChars] = {};
    std::memcpy(text, element.data() + 12, count);
    text[count] = 0;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, entry->description, kProfileTextChars) == 0) entry->description[0] = 0;
    return 1;
}

int CData::ReadProfileLutTag(HANDLE profile, int* value) {
    if (profile == nullptr || value == nullptr) return 0;
    const std::vector<BYTE> element = ReadElement(profile, kTagLut);
    if (element.size() < 10) return 0;
    *value = static_cast<int>(Big16(element, 8));
    return 1;
}

// After the count at byte 8 come records of a two-byte length and an ANSI name. A record at 10
// with length 5 has its name in bytes 12 to 16, and the next record starts at 17.
int CData::ReadProfileDriverTag(HANDLE profile, ColorProfileEntry* entry) {
    const std::vector<BYTE> element = ReadElement(profile, kTagDriver);
    if (element.size() < 10) return 0;
    const DWORD count = Big16(element, 8);
    size_t at = 10;
    const wchar_t* driver = GetModelNamePtr();
    for (DWORD i = 0; i < count && at + 2 <= element.size(); ++i) {
        const DWORD length = Big16(element, at);
        at += 2;
        // The loop condition keeps at within the element after the step of 2, so the subtraction
        // cannot wrap.
        if (length == 0 || length > element.size() - at) break;
        char name[MAX_PATH] = {};
        const DWORD copied = length < MAX_PATH - 1 ? length : MAX_PATH - 1;
        std::memcpy(name, element.data() + at, copied);
        at += length;
        wchar_t wide[MAX_PATH] = {};
        if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH) == 0) continue;
        if (SameProfileName(wide, driver)) {
            entry->flags |= profile_flag::kThisDriver;
            break;
        }
    }
    return 1;
}

// The ids follow a table of four-byte items that is skipped. With 3 items the id count is at byte
// 22 and the ids start at 24. Slots not filled keep the zeros set by ReadProfileInfo.
int CData::ReadProfileMediaTag(HANDLE profile, ColorProfileEntry* entry) {
    const std::vector<BYTE> element = ReadElement(profile, kTagMedia);
    if (element.size() < 10) return 0;
    const size_t items = Big16(element, 8);
    const size_t countAt = 10 + 4 * items;
    if (countAt + 2 > element.size()) return 0;
    const size_t ids = Big16(element, countAt);
    for (size_t i = 0; i < ids && i < static_cast<size_t>(kProfileMediaIds); ++i) {
        const size_t at = countAt + 2 + 4 * i;
        if (at + 4 > element.size()) break;
        entry->mediaIds[i] = Big32(element, at);
    }
    return 1;
}

// Three passes run from the most to the least preferred kind, and a later one runs only if those
// before found nothing. Within a pass the newest date wins, and on equal dates the later entry,
// because of the >=. Profiles for this driver with a media tag are not candidates; ReadProfileInfo
// has already given them the same two flags.
void CData::MarkPreferredDestinationProfile() {
    auto* list = static_cast<ColorProfileEntry*>(m_pPrinterProfiles);
    if (list == nullptr) return;
    using namespace profile_flag;
    const auto pass = [&](auto accepts) {
        int best = -1;
        for (int i = 0; i < m_nPrinterProfiles; ++i)
            if (accepts(list[i].flags) && (best < 0 || CompareDates(list[i].date, list[best].date) >= 0)) best = i;
        return best;
    };
    int winner = pass([](DWORD f) { return (f & kThisDriver) && (f & kLutTag) && !(f & kMediaTag); });
    if (winner < 0) winner = pass([](DWORD f) { return (f & kThisDriver) && !(f & kMediaTag); });
    if (winner < 0) winner = pass([](DWORD f) { return (f & kLutTag) && !(f & kDriverTag); });
    if (winner >= 0) list[winner].flags |= kForModel | kSelectable;
}
