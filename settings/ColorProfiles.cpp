// Colour profiles: the lists' entries by index and by name, the short form
// of names in the DEVMODE's 16-character fields, the three profile pairs
// and their modes, and the same names of the user settings. The lists
// themselves are built in ColorProfileLists.cpp.
#include <windows.h>
#include <icm.h>

#include <cstring>
#include <vector>

#include "ColorProfiles.h"
#include "Data.h"
#include "base/GlobalBlock.h"
#include "base/StringHelpers.h"

namespace {

// Index 0, 1 or 2 picks the same pair in these two tables, in the getter tables below and in the
// local setter arrays, so their order must stay in step. Index 1 gives kPair2 (0x10) here and
// kAutomatic2 (0x80) in the next table.
constexpr DWORD kPairBits[3] = {profile_pair::kPair1, profile_pair::kPair2, profile_pair::kPair3};
constexpr DWORD kAutomaticBits[3] = {profile_pair::kAutomatic1, profile_pair::kAutomatic2, profile_pair::kAutomatic3};

// folder + "\" + name, false when it does not fit.
bool ProfilePath(const wchar_t* name, wchar_t (&path)[MAX_PATH]) {
    wchar_t folder[MAX_PATH];
    // On failure the path is left unwritten, so callers use it only after a true result.
    if (!ColorFolder(folder)) return false;
    return SafeFormatW(path, MAX_PATH, L"%s\\%s", folder, name) != 0;
}

// The file name and extension of a path, in place.
void KeepFileName(wchar_t* path) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    // Source and target overlap in the same buffer, hence memmove. The +1 carries the terminator
    // along: for "C:\color\ab.icm" it moves 7 characters, "ab.icm" and its zero. A path without a
    // backslash stays as it is.
    if (slash != nullptr) std::memmove(path, slash + 1, (wcslen(slash + 1) + 1) * sizeof(wchar_t));
}

}  // namespace

// ------------------------------------------------------------ the lists

namespace {

// A borrowed look at one list: it owns nothing and copies no entries, so writes through Find or At
// change the settings object's own entries. A null array or an index out of range gives a null
// pointer instead of an access.
struct ListView {
    ColorProfileEntry* entries;
    int count;
    ColorProfileEntry* Find(const wchar_t* name) const {
        // An empty name matches nothing, so an unset DEVMODE field counts as "not in the list". Of
        // entries with the same name, the first wins.
        if (entries == nullptr || name == nullptr || name[0] == 0) return nullptr;
        for (int i = 0; i < count; ++i)
            if (SameProfileName(entries[i].fileName, name)) return &entries[i];
        return nullptr;
    }
    int IndexOf(const wchar_t* name) const {
        const ColorProfileEntry* e = Find(name);
        return e != nullptr ? static_cast<int>(e - entries) : -1;
    }
    ColorProfileEntry* At(int index) const {
        return entries != nullptr && index >= 0 && index < count ? &entries[index] : nullptr;
    }
};

}  // namespace

// Each use builds a fresh view from the members. Code that calls EnsureColorProfileLists does so
// before taking the view it works on, because the view keeps the pointer and count it was made
// with.
#define QZ_SOURCES (ListView{static_cast<ColorProfileEntry*>(m_pSourceProfiles), m_nSourceProfiles})
#define QZ_PRINTERS (ListView{static_cast<ColorProfileEntry*>(m_pPrinterProfiles), m_nPrinterProfiles})

// Only the value 1 brings the lists up to date first; with any other value the count is that of
// the list as it stands.
int CData::GetSourceProfileCount(int reload) {
    if (reload == 1) EnsureColorProfileLists(1);
    return m_nSourceProfiles;
}

int CData::GetDestinationProfileCount(int reload) {
    if (reload == 1) EnsureColorProfileLists(1);
    return m_nPrinterProfiles;
}

// The ensure step comes before the lookup so that the index is checked against the current list.
// On a bad index or buffer the result is 0 and out is left untouched; count is in characters, not
// bytes.
int CData::GetSourceProfileFileName(int index, wchar_t* out, int count, int ensure) {
    if (ensure == 1) EnsureColorProfileLists(1);
    const ColorProfileEntry* e = QZ_SOURCES.At(index);
    if (e == nullptr || out == nullptr || count <= 0) return 0;
    SafeCopyW(out, static_cast<size_t>(count), e->fileName);
    return 1;
}

int CData::GetDestinationProfileFileName(int index, wchar_t* out, int count, int ensure) {
    if (ensure == 1) EnsureColorProfileLists(1);
    const ColorProfileEntry* e = QZ_PRINTERS.At(index);
    if (e == nullptr || out == nullptr || count <= 0) return 0;
    SafeCopyW(out, static_cast<size_t>(count), e->fileName);
    return 1;
}

// Unlike the file-name getters, this one has no ensure parameter: it calls EnsureColorProfileLists
// on each call, with the value that other functions here pass on as withDescriptions.
int CData::GetSourceProfileDescription(int index, wchar_t* out, int count) {
    EnsureColorProfileLists(1);
    const ColorProfileEntry* e = QZ_SOURCES.At(index);
    if (e == nullptr || out == nullptr || count <= 0) return 0;
    SafeCopyW(out, static_cast<size_t>(count), e->description);
    return 1;
}

int CData::GetDestinationProfileDescription(int index, wchar_t* out, int count) {
    EnsureColorProfileLists(1);
    const ColorProfileEntry* e = QZ_PRINTERS.At(index);
    if (e == nullptr || out == nullptr || count <= 0) return 0;
    SafeCopyW(out, static_cast<size_t>(count), e->description);
    return 1;
}

// One common bit is enough: mask 0x18 against flags 0x10 gives 1. An index out of range gives 0,
// the same answer as a clear flag.
int CData::TestSourceProfileFlags(int index, DWORD mask) {
    EnsureColorProfileLists(1);
    const ColorProfileEntry* e = QZ_SOURCES.At(index);
    return e != nullptr && (e->flags & mask) != 0 ? 1 : 0;
}

int CData::TestDestinationProfileFlags(int index, DWORD mask) {
    EnsureColorProfileLists(1);
    const ColorProfileEntry* e = QZ_PRINTERS.At(index);
    return e != nullptr && (e->flags & mask) != 0 ? 1 : 0;
}

// Changes only the bits in the mask: flags 0x9 with mask 0x8 become 0x1 when on is 0, and stay 0x9
// when it is not. An index out of range is ignored without a sign to the caller.
void CData::SetSourceProfileFlags(int index, DWORD mask, int on, int ensure) {
    if (ensure == 1) EnsureColorProfileLists(1);
    if (ColorProfileEntry* e = QZ_SOURCES.At(index)) e->flags = on ? (e->flags | mask) : (e->flags & ~mask);
}

void CData::SetDestinationProfileFlags(int index, DWORD mask, int on, int ensure) {
    if (ensure == 1) EnsureColorProfileLists(1);
    if (ColorProfileEntry* e = QZ_PRINTERS.At(index)) e->flags = on ? (e->flags | mask) : (e->flags & ~mask);
}

// A null, empty or unlisted name gives 0 and leaves out untouched.
int CData::GetSourceProfileDescriptionByName(const wchar_t* name, wchar_t* out, int count) {
    EnsureColorProfileLists(1);
    const ColorProfileEntry* e = QZ_SOURCES.Find(name);
    if (e == nullptr || out == nullptr || count <= 0) return 0;
    SafeCopyW(out, static_cast<size_t>(count), e->description);
    return 1;
}

int CData::GetDestinationProfileDescriptionByName(const wchar_t* name, wchar_t* out, int count) {
    EnsureColorProfileLists(1);
    const ColorProfileEntry* e = QZ_PRINTERS.Find(name);
    if (e == nullptr || out == nullptr || count <= 0) return 0;
    SafeCopyW(out, static_cast<size_t>(count), e->description);
    return 1;
}

// The result 0 means either the first entry or a name that is not in the list, so it suits a
// preselected row but cannot prove that the profile exists. The list is searched as it stands,
// without an ensure call.
int CData::FindSourceProfile(const wchar_t* name) {
    const int index = QZ_SOURCES.IndexOf(name);
    return index < 0 ? 0 : index;
}

int CData::FindDestinationProfile(const wchar_t* name) {
    const int index = QZ_PRINTERS.IndexOf(name);
    return index < 0 ? 0 : index;
}

namespace {

// Keeps "not found" apart from index 0, which FindSourceProfile does not: the return value tells
// whether there was a match, and *index is written only then. The index pointer may be null for a
// plain existence test.
int FindNamed(const ListView& list, const wchar_t* name, int* index) {
    const int found = list.IndexOf(name);
    if (found < 0) return 0;
    if (index != nullptr) *index = found;
    return 1;
}

}  // namespace

// These three search the source list as it stands, so the caller must have had the lists built
// before.
int CData::FindSrgbProfile(int* index) { return FindNamed(QZ_SOURCES, kSrgbProfile, index); }
int CData::FindAdobeRgbProfile(int* index) { return FindNamed(QZ_SOURCES, kAdobeRgbProfile, index); }
int CData::FindColorMatchRgbProfile(int* index) { return FindNamed(QZ_SOURCES, kColorMatchRgbProfile, index); }

int CData::IsDestinationProfileForCurrentMedia(int index) {
    const ColorProfileEntry* e = QZ_PRINTERS.At(index);
    if (e == nullptr) return 0;
    // The entry has no count of media ids, so all kProfileMediaIds slots are compared with the
    // current one.
    const DWORD media = static_cast<DWORD>(GetMediaId());
    for (DWORD id : e->mediaIds)
        if (id == media) return 1;
    return 0;
}

// The profile must be listed and carry kForModel. Only needFlag1 equal to 1 demands kSelectable as
// well: flags 0x8 pass with needFlag1 0 and fail with 1, while 0x9 pass both.
int CData::IsDestinationProfileSelectable(const wchar_t* name, int needFlag1) {
    const ColorProfileEntry* e = QZ_PRINTERS.Find(name);
    if (e == nullptr || (e->flags & profile_flag::kForModel) == 0) return 0;
    return needFlag1 == 1 && (e->flags & profile_flag::kSelectable) == 0 ? 0 : 1;
}

int CData::IsDestinationProfileFlag1(const wchar_t* name) {
    const ColorProfileEntry* e = QZ_PRINTERS.Find(name);
    return e != nullptr && (e->flags & profile_flag::kSelectable) != 0 ? 1 : 0;
}

// Special means kLutTag or kDriverTag without kMediaTag: flags 0x48 qualify, 0x58 do not. The
// Apply functions use this answer to force intent 2.
int CData::IsDestinationProfileSpecial(const wchar_t* name) {
    const ColorProfileEntry* e = QZ_PRINTERS.Find(name);
    if (e == nullptr) return 0;
    return (e->flags & (profile_flag::kLutTag | profile_flag::kDriverTag)) != 0 &&
                   (e->flags & profile_flag::kMediaTag) == 0
               ? 1
               : 0;
}

// Only a media-tagged profile depends on kCallerMark; other listed profiles give 1. An unlisted
// name gives 0, the same as a media-tagged one without the mark.
int CData::GetDestinationProfileMode(const wchar_t* name) {
    const ColorProfileEntry* e = QZ_PRINTERS.Find(name);
    if (e == nullptr) return 0;
    if ((e->flags & profile_flag::kMediaTag) != 0) return (e->flags & profile_flag::kCallerMark) != 0 ? 1 : 0;
    return 1;
}

// ------------------------------------------------------------ short and long names

int CData::ToShortProfileName(wchar_t* name) {
    // Works in place, and each copy back is bounded by MAX_PATH, so the caller's buffer must hold
    // MAX_PATH characters even for a short name. Three sources are tried in turn: the file system,
    // GetProfileShortName, then the entries' shortName.
    if (name == nullptr || name[0] == 0) return 0;
    wchar_t path[MAX_PATH];
    if (ProfilePath(name, path)) {
        GetShortPathNameW(path, path, MAX_PATH);
        KeepFileName(path);
        // An 8.3 name has at most 8 + 1 + 3 = 12 characters, which fits the 16-character field
        // with its terminator. "SRGBCO~1.ICM" passes; "AdobeRGB1998.icc" has 16 and goes on to the
        // next source, as happens where the volume keeps no 8.3 names.
        if (wcslen(path) <= 12) {
            SafeCopyW(name, MAX_PATH, path);
            return 1;
        }
    }
    wchar_t shortName[kProfileShortChars] = {};
    // EnsureLoaded must succeed before the name is asked for; the && keeps that order and lets a
    // failure fall through to the lists.
    if (CUcf::EnsureLoaded() && GetProfileShortName(name, shortName, kProfileShortChars)) {
        SafeCopyW(name, MAX_PATH, shortName);
        return 1;
    }
    // The last source. Printer profiles are searched before source profiles, so a name in both
    // lists takes the printer entry's short form. If neither has it, the result is 0 and the name
    // keeps its long form.
    EnsureColorProfileLists(0);
    const ColorProfileEntry* e = QZ_PRINTERS.Find(name);
    if (e == nullptr) e = QZ_SOURCES.Find(name);
    if (e == nullptr) return 0;
    SafeCopyW(name, MAX_PATH, e->shortName);
    return 1;
}

int CData::ToLongProfileName(wchar_t* name) {
    if (name == nullptr || name[0] == 0) return 0;
    // Names with this prefix, in either case, are looked up through GetProfileLongName and the
    // entries' shortName, the reverse of the last two sources of ToShortProfileName. If neither
    // knows the name, it goes on to the file system like the others.
    if (_wcsnicmp(name, L"VZFN", 4) == 0) {
        wchar_t longName[MAX_PATH] = {};
        if (GetProfileLongName(name, longName)) {
            SafeCopyW(name, MAX_PATH, longName);
            return 1;
        }
        EnsureColorProfileLists(0);
        // Same order as in ToShortProfileName, printer list first, so both directions prefer the
        // same list.
        for (const ListView& list : {QZ_PRINTERS, QZ_SOURCES})
            for (int i = 0; i < list.count; ++i)
                if (SameProfileName(list.entries[i].shortName, name)) {
                    SafeCopyW(name, MAX_PATH, list.entries[i].fileName);
                    return 1;
                }
    }
    wchar_t path[MAX_PATH];
    // GetLongPathNameW returns 0 for a file that does not exist; the name then stays as it was.
    if (ProfilePath(name, path) && GetLongPathNameW(path, path, MAX_PATH) != 0) {
        KeepFileName(path);
        SafeCopyW(name, MAX_PATH, path);
    }
    // The 1 says only that there was a name to work on, not that it was converted.
    return 1;
}

// ------------------------------------------------------------ names of the DEVMODE and of user settings

namespace {

// The stored short form of a field, turned into the long form in out.
int LongFormOut(CData& data, const wchar_t* field, wchar_t* out, int count) {
    // The field may use all 16 characters without a terminator, so the copy is limited to
    // kProfileShortChars. The local buffer has MAX_PATH characters because ToLongProfileName
    // writes up to that many. An empty field gives an empty out and still returns 1.
    if (out == nullptr || count <= 0) return 0;
    wchar_t name[MAX_PATH] = {};
    SafeCopyNW(name, MAX_PATH, field, kProfileShortChars);
    data.ToLongProfileName(name);
    SafeCopyW(out, static_cast<size_t>(count), name);
    return 1;
}

}  // namespace

// Makes a getter and setter for one DEVMODE field: callers see long names, the field gets the
// short form. The setter converts a MAX_PATH copy, since ToShortProfileName works in place and the
// caller's name is const. A null name is stored as an empty one.
#define QZ_PROFILE_FIELD(get, set, read, write)                                                \
    int CData::get(wchar_t* out, int count) { return LongFormOut(*this, read(), out, count); } \
    void CData::set(const wchar_t* name) {                                                     \
        wchar_t shortName[MAX_PATH] = {};                                                      \
        if (name != nullptr) SafeCopyW(shortName, MAX_PATH, name);                             \
        ToShortProfileName(shortName);                                                         \
        write(shortName);                                                                      \
    }
// The source profile of pair 1 is missing here because its setter, written out below, can also
// fill pairs 2 and 3. For destination profiles that step lies in ApplyDestinationProfile1, so
// SetDestinationColorProfile writes just its own field.
QZ_PROFILE_FIELD(GetSourceColorProfile2, SetSourceColorProfile2, GetSourceProfile2Ptr, SetSourceProfile2)
QZ_PROFILE_FIELD(GetSourceColorProfile3, SetSourceColorProfile3, GetSourceProfile3Ptr, SetSourceProfile3)
QZ_PROFILE_FIELD(GetDestinationColorProfile, SetDestinationColorProfile, GetPrinterProfile1Ptr, SetPrinterProfile1)
QZ_PROFILE_FIELD(GetDestinationColorProfile2, SetDestinationColorProfile2, GetPrinterProfile2Ptr, SetPrinterProfile2)
QZ_PROFILE_FIELD(GetDestinationColorProfile3, SetDestinationColorProfile3, GetPrinterProfile3Ptr, SetPrinterProfile3)
#undef QZ_PROFILE_FIELD

int CData::GetSourceColorProfile(wchar_t* out, int count) { return LongFormOut(*this, GetSourceProfile1Ptr(), out, count); }

// In mode 2 a choice for pair 1 holds for all three pairs, so pairs 2 and 3 lose what they had.
// The name is converted once and the same short form is stored three times.
void CData::SetSourceColorProfile(const wchar_t* name) {
    wchar_t shortName[MAX_PATH] = {};
    if (name != nullptr) SafeCopyW(shortName, MAX_PATH, name);
    ToShortProfileName(shortName);
    SetSourceProfile1(shortName);
    if (GetColorManagementMode() == 2) {
        SetSourceProfile2(shortName);
        SetSourceProfile3(shortName);
    }
}

// The user-setting counterpart, with the setting's index passed through. The field has one
// character more than the short form so that 16 characters still end in a zero. A failed read
// counts as an empty name, so the getter returns 1 with an empty string.
#define QZ_USER_PROFILE_FIELD(get, set, read, write)                          \
    int CData::get(int settingIndex, wchar_t* out, int count) {               \
        wchar_t field[kProfileShortChars + 1] = {};                           \
        if (!read(settingIndex, field, kProfileShortChars + 1)) field[0] = 0; \
        return LongFormOut(*this, field, out, count);                         \
    }                                                                         \
    void CData::set(int settingIndex, const wchar_t* name) {                  \
        wchar_t shortName[MAX_PATH] = {};                                     \
        if (name != nullptr) SafeCopyW(shortName, MAX_PATH, name);            \
        ToShortProfileName(shortName);                                        \
        write(settingIndex, shortName, kProfileShortChars);                   \
    }
// Here pair 1 does go through the macro: setting it changes no other pair, whatever the setting's
// mode.
QZ_USER_PROFILE_FIELD(GetUserSourceColorProfile, SetUserSourceColorProfile, GetUserSettingSourceProfile1, SetUserSettingSourceProfile1)
QZ_USER_PROFILE_FIELD(GetUserSourceColorProfile2, SetUserSourceColorProfile2, GetUserSettingSourceProfile2, SetUserSettingSourceProfile2)
QZ_USER_PROFILE_FIELD(GetUserSourceColorProfile3, SetUserSourceColorProfile3, GetUserSettingSourceProfile3, SetUserSettingSourceProfile3)
QZ_USER_PROFILE_FIELD(GetUserDestinationColorProfile, SetUserDestinationColorProfile, GetUserSettingPrinterProfile1, SetUserSettingPrinterProfile1)
QZ_USER_PROFILE_FIELD(GetUserDestinationColorProfile2, SetUserDestinationColorProfile2, GetUserSettingPrinterProfile2, SetUserSettingPrinterProfile2)
QZ_USER_PROFILE_FIELD(GetUserDestinationColorProfile3, SetUserDestinationColorProfile3, GetUserSettingPrinterProfile3, SetUserSettingPrinterProfile3)
#undef QZ_USER_PROFILE_FIELD

void CData::ApplyDestinationProfile1(const wchar_t* name) {
    // A special profile brings intent 2 with it; for another profile the intent stays as it was
    // and is not reset. The test needs the long name and a filled printer list.
    if (IsDestinationProfileSpecial(name)) SetColorIntent(2);
    SetDestinationColorProfile(name);
    if (GetColorManagementMode() == 2) {
        // Pairs 2 and 3 take over pair 1's automatic state as well as its profile, so kAutomatic1
        // must already be right when this runs. Their own intents are not touched.
        const bool automatic = TestColorManagementFlags(profile_pair::kAutomatic1) != 0;
        ChangeColorManagementFlags(profile_pair::kAutomatic2 | profile_pair::kAutomatic3, automatic ? 1 : 0);
        SetDestinationColorProfile2(name);
        SetDestinationColorProfile3(name);
    }
}

// Touches pair 2 alone; the copying to other pairs belongs to pair 1.
void CData::ApplyDestinationProfile2(const wchar_t* name) {
    if (IsDestinationProfileSpecial(name)) SetColorIntentB(2);
    SetDestinationColorProfile2(name);
}

void CData::ApplyDestinationProfile3(const wchar_t* name) {
    if (IsDestinationProfileSpecial(name)) SetColorIntentC(2);
    SetDestinationColorProfile3(name);
}

// Unlike ApplyDestinationProfile1, this does not copy to pairs 2 and 3. The intent is held in a
// variable because the setter takes its address.
void CData::ApplyUserDestinationProfile1(int settingIndex, const wchar_t* name) {
    const int intent = 2;
    if (IsDestinationProfileSpecial(name)) SetUserSettingProfileIntent1(settingIndex, &intent);
    SetUserDestinationColorProfile(settingIndex, name);
}

void CData::ApplyUserDestinationProfile2(int settingIndex, const wchar_t* name) {
    const int intent = 2;
    if (IsDestinationProfileSpecial(name)) SetUserSettingProfileIntent2(settingIndex, &intent);
    SetUserDestinationColorProfile2(settingIndex, name);
}

void CData::ApplyUserDestinationProfile3(int settingIndex, const wchar_t* name) {
    const int intent = 2;
    if (IsDestinationProfileSpecial(name)) SetUserSettingProfileIntent3(settingIndex, &intent);
    SetUserDestinationColorProfile3(settingIndex, name);
}

// ------------------------------------------------------------ choice, checks and modes

int CData::GetDefaultSourceProfile(wchar_t* out, int count) {
    EnsureColorProfileLists(1);
    if (m_pSourceProfiles == nullptr || out == nullptr || count <= 0) return 0;
    const ListView list = QZ_SOURCES;
    // An empty list clears out, whereas a missing list or bad buffer returned above without
    // writing to it.
    if (list.count == 0) {
        out[0] = 0;
        return 0;
    }
    const ColorProfileEntry* chosen = nullptr;
    // The outer loop runs over flags, not entries, so kDefaultSource anywhere beats kStandardRgb:
    // with 0x2 at entry 0 and 0x4 at entry 3, entry 3 is chosen. Swapping the loops would make
    // list order decide.
    for (DWORD flag : {profile_flag::kDefaultSource, profile_flag::kStandardRgb}) {
        for (int i = 0; i < list.count && chosen == nullptr; ++i)
            if ((list.entries[i].flags & flag) != 0) chosen = &list.entries[i];
        if (chosen != nullptr) break;
    }
    // With neither flag in the list, the first entry serves, so a list that is not empty always
    // yields a name.
    if (chosen == nullptr) chosen = &list.entries[0];
    SafeCopyW(out, static_cast<size_t>(count), chosen->fileName);
    return 1;
}

int CData::GetDefaultDestinationProfile(wchar_t* out, int count, int withDescriptions) {
    EnsureColorProfileLists(withDescriptions);
    const ListView list = QZ_PRINTERS;
    if (list.entries == nullptr || out == nullptr || count <= 0) return 0;
    using namespace profile_flag;
    // Only withDescriptions equal to 1 limits the choice to kSelectable entries; otherwise each
    // entry is allowed.
    const auto allowed = [&](const ColorProfileEntry& e) { return withDescriptions != 1 || (e.flags & kSelectable) != 0; };
    const DWORD media = static_cast<DWORD>(GetMediaId());
    const auto forMedia = [&](const ColorProfileEntry& e) {
        for (DWORD id : e.mediaIds)
            if (id == media) return true;
        return false;
    };
    // First choice: a profile for this model whose media ids include the current medium. List
    // order decides between several.
    for (int i = 0; i < list.count; ++i) {
        const ColorProfileEntry& e = list.entries[i];
        if ((e.flags & kForModel) && (e.flags & kMediaTag) && allowed(e) && forMedia(e)) {
            SafeCopyW(out, static_cast<size_t>(count), e.fileName);
            return 1;
        }
    }
    // Second choice: a profile for this model without a media tag. One tagged for other media is
    // passed over here and also in the last pass, which takes no kForModel entries.
    for (int i = 0; i < list.count; ++i) {
        const ColorProfileEntry& e = list.entries[i];
        if ((e.flags & kForModel) && !(e.flags & kMediaTag) && allowed(e)) {
            SafeCopyW(out, static_cast<size_t>(count), e.fileName);
            return 1;
        }
    }
    // Last choice: a profile not made for the model, and kAnyProfile lifts the kSelectable demand.
    // It returns 0 although out holds a name, and ApplyDefaultDestinationProfiles then clears the
    // automatic bit while still applying that name.
    const bool any = TestColorManagementFlags(profile_pair::kAnyProfile) != 0;
    for (int i = 0; i < list.count; ++i) {
        const ColorProfileEntry& e = list.entries[i];
        if (!(e.flags & kForModel) && (allowed(e) || any)) {
            SafeCopyW(out, static_cast<size_t>(count), e.fileName);
            return 0;
        }
    }
    out[0] = 0;
    return 0;
}

int CData::GetDestinationProfilePathForMedia(DWORD mediaId, wchar_t* out, DWORD* size) {
    if (size == nullptr) return 0;
    EnsureColorProfileLists(0);
    const ListView list = QZ_PRINTERS;
    using namespace profile_flag;
    const ColorProfileEntry* chosen = nullptr;
    // The same first two choices as in GetDefaultDestinationProfile, but for the given medium and
    // without the kSelectable test. There is no third choice: without a profile for the model the
    // result is 0.
    for (int i = 0; i < list.count && chosen == nullptr; ++i) {
        const ColorProfileEntry& e = list.entries[i];
        if ((e.flags & kForModel) && (e.flags & kMediaTag))
            for (DWORD id : e.mediaIds)
                if (id == mediaId) chosen = &e;
    }
    for (int i = 0; i < list.count && chosen == nullptr; ++i)
        if ((list.entries[i].flags & kForModel) && !(list.entries[i].flags & kMediaTag)) chosen = &list.entries[i];
    wchar_t path[MAX_PATH];
    if (chosen == nullptr || !ProfilePath(chosen->fileName, path)) return 0;
    // The length -1 makes the count include the terminator. A path of 40 ASCII characters gives
    // 41; the size query then reports 42, and the test below refuses 41 and accepts 42.
    const int ansi = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (out == nullptr) {
        *size = static_cast<DWORD>(ansi) + 1;
        return 1;
    }
    if (static_cast<DWORD>(ansi) >= *size) return 0;
    SafeCopyW(out, *size, path);
    return 1;
}

int CData::GetCurrentSourceProfileOrDefault(wchar_t* out, int count) {
    EnsureColorProfileLists(1);
    wchar_t name[MAX_PATH] = {};
    GetSourceColorProfile(name, MAX_PATH);
    // The stored name counts only while pair 1 is on and the profile is still listed; otherwise
    // the default takes its place. The DEVMODE is not changed.
    if (TestColorManagementFlags(profile_pair::kPair1) && QZ_SOURCES.Find(name) != nullptr && out != nullptr && count > 0) {
        SafeCopyW(out, static_cast<size_t>(count), name);
        return 1;
    }
    return GetDefaultSourceProfile(out, count);
}

int CData::GetCurrentDestinationProfileOrDefault(wchar_t* out, int count) {
    EnsureColorProfileLists(1);
    wchar_t name[MAX_PATH] = {};
    GetDestinationColorProfile(name, MAX_PATH);
    if (TestColorManagementFlags(profile_pair::kPair1) && QZ_PRINTERS.Find(name) != nullptr && out != nullptr && count > 0) {
        SafeCopyW(out, static_cast<size_t>(count), name);
        // Here 1 means that the profile is the automatic one, not that a name was found: a profile
        // picked by hand is copied to out and gives 0. That matches the default search, which
        // gives 0 for a profile not made for the model.
        return TestColorManagementFlags(profile_pair::kAutomatic1) ? 1 : 0;
    }
    return GetDefaultDestinationProfile(out, count, 1);
}

int CData::GetEffectiveColorIntent() {
    // With pair 1 off its stored intent does not count, and 2 is reported, the value
    // ResetColorManagement also sets.
    return TestColorManagementFlags(profile_pair::kPair1) ? static_cast<int>(GetProfileIntent1()) : 2;
}

// The name must be listed in either case; anyAllowed only drops the kStandardRgb demand.
int CData::IsSourceProfileUsable(const wchar_t* name, int anyAllowed) {
    const ColorProfileEntry* e = QZ_SOURCES.Find(name);
    return e != nullptr && (anyAllowed || (e->flags & profile_flag::kStandardRgb) != 0) ? 1 : 0;
}

int CData::IsDestinationProfileUsable(const wchar_t* name, int anyAllowed, int automatic) {
    const ColorProfileEntry* e = QZ_PRINTERS.Find(name);
    // An automatic pair must have a kSelectable profile even when any profile is allowed: flags
    // 0x8 with anyAllowed 1 pass when automatic is 0 and fail when it is 1.
    return e != nullptr && ((anyAllowed && !automatic) || (e->flags & profile_flag::kSelectable) != 0) ? 1 : 0;
}

namespace {

using GetName = int (CData::*)(wchar_t*, int);
constexpr GetName kSourceGetters[3] = {&CData::GetSourceColorProfile, &CData::GetSourceColorProfile2,
                                       &CData::GetSourceColorProfile3};
constexpr GetName kPrinterGetters[3] = {&CData::GetDestinationColorProfile, &CData::GetDestinationColorProfile2,
                                        &CData::GetDestinationColorProfile3};

}  // namespace

void CData::ValidateSourceProfiles() {
    EnsureColorProfileLists(1);
    // The plain DEVMODE setters are used, not SetSourceColorProfile, which in mode 2 would
    // overwrite pairs 2 and 3 while pair 1 is being repaired. The name must therefore be shortened
    // here first.
    void (CDevMode::*const setters[3])(const WCHAR*) = {&CDevMode::SetSourceProfile1, &CDevMode::SetSourceProfile2,
                                                         &CDevMode::SetSourceProfile3};
    const int any = TestColorManagementFlags(profile_pair::kAnyProfile) ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        // A pair that is off must not keep a name, so its field is emptied.
        if (!TestColorManagementFlags(kPairBits[i])) {
            (this->*setters[i])(L"");
            continue;
        }
        wchar_t name[MAX_PATH] = {};
        (this->*kSourceGetters[i])(name, MAX_PATH);
        if (name[0] != 0 && IsSourceProfileUsable(name, any)) continue;
        wchar_t chosen[MAX_PATH] = {};
        GetDefaultSourceProfile(chosen, MAX_PATH);
        ToShortProfileName(chosen);
        (this->*setters[i])(chosen);
    }
}

// Returns 1 when the pair should receive the default profile and 0 when it is to be left alone. It
// also clears the name and automatic bit of a pair that is off. A bit other than kPair1 or kPair2
// is treated as pair 3.
int CData::CheckDestinationProfilePair(DWORD pairBit) {
    const int pair = pairBit == profile_pair::kPair1 ? 0 : pairBit == profile_pair::kPair2 ? 1 : 2;
    const DWORD automatic = kAutomaticBits[pair];
    void (CDevMode::*const setters[3])(const WCHAR*) = {&CDevMode::SetPrinterProfile1, &CDevMode::SetPrinterProfile2,
                                                         &CDevMode::SetPrinterProfile3};
    if (!TestColorManagementFlags(pairBit)) {
        ChangeColorManagementFlags(automatic, 0);
        (this->*setters[pair])(L"");
        return 0;
    }
    wchar_t name[MAX_PATH] = {};
    (this->*kPrinterGetters[pair])(name, MAX_PATH);
    if (name[0] == 0) return 1;
    const ColorProfileEntry* listed = QZ_PRINTERS.Find(name);
    if (listed == nullptr) return 1;
    // An automatic pair is renewed even if its profile is listed, so that the default can follow a
    // change of medium.
    if (TestColorManagementFlags(automatic)) return 1;
    // With kAnyProfile on, a listed profile chosen by hand is kept.
    if (TestColorManagementFlags(profile_pair::kAnyProfile)) return 0;
    EnsureColorProfileLists(1);
    if (m_pPrinterProfiles == nullptr) return 1;
    // Looked up again after the ensure call, so the flags are read from the current list and not
    // through the earlier pointer.
    listed = QZ_PRINTERS.Find(name);
    if (listed == nullptr || (listed->flags & profile_flag::kSelectable) == 0) return 1;
    // kSelectable is already known to be set, so kForModel decides: flags 0x9 give 1 and the pair
    // gets the default, flags 0x1 give 0 and the profile stays.
    if (IsDestinationProfileSelectable(name, 1)) return 1;
    return 0;
}

void CData::ApplyDefaultDestinationProfiles(int withDescriptions) {
    EnsureColorProfileLists(withDescriptions);
    wchar_t name[MAX_PATH] = {};
    // The default is found once and used for each pair that needs it. The result is 1 only for a
    // profile made for the model, and only then do the pairs become automatic.
    const int result = GetDefaultDestinationProfile(name, MAX_PATH, withDescriptions);
    void (CData::*const apply[3])(const wchar_t*) = {&CData::ApplyDestinationProfile1, &CData::ApplyDestinationProfile2,
                                                      &CData::ApplyDestinationProfile3};
    for (int i = 0; i < 3; ++i) {
        if (!CheckDestinationProfilePair(kPairBits[i])) continue;
        // The bit must be set before the profile is applied, because ApplyDestinationProfile1
        // reads kAutomatic1 and hands it on to pairs 2 and 3 in mode 2.
        ChangeColorManagementFlags(kAutomaticBits[i], result ? 1 : 0);
        (this->*apply[i])(name);
    }
}

int CData::HasInvalidColorProfile() {
    if (GetColorManagementMode() == 0) return 0;
    // With colour management on, having no lists counts as invalid; with mode 0, tested first,
    // nothing is looked at.
    if (EnsureColorProfileLists(1) == 0) return 1;
    const int any = TestColorManagementFlags(profile_pair::kAnyProfile) ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        if (!TestColorManagementFlags(kPairBits[i])) continue;
        wchar_t printer[MAX_PATH] = {}, source[MAX_PATH] = {};
        (this->*kPrinterGetters[i])(printer, MAX_PATH);
        (this->*kSourceGetters[i])(source, MAX_PATH);
        if (!IsDestinationProfileUsable(printer, any, TestColorManagementFlags(kAutomaticBits[i]) ? 1 : 0)) return 1;
        if (!IsSourceProfileUsable(source, any)) return 1;
    }
    return 0;
}

// The same test on a stored user setting, using its own mode and flags but the same profile lists.
// A setting whose mode cannot be read counts as having nothing invalid.
int CData::HasInvalidUserColorProfile(int settingIndex) {
    int mode = 0;
    if (!GetUserSettingColorManagementMode(settingIndex, &mode) || mode == 0) return 0;
    if (EnsureColorProfileLists(1) == 0) return 1;
    using Get = int (CData::*)(int, wchar_t*, int);
    const Get printers[3] = {&CData::GetUserDestinationColorProfile, &CData::GetUserDestinationColorProfile2,
                             &CData::GetUserDestinationColorProfile3};
    const Get sources[3] = {&CData::GetUserSourceColorProfile, &CData::GetUserSourceColorProfile2,
                            &CData::GetUserSourceColorProfile3};
    const int any = TestUserSettingColorManagementFlags(settingIndex, profile_pair::kAnyProfile) ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        if (!TestUserSettingColorManagementFlags(settingIndex, kPairBits[i])) continue;
        wchar_t printer[MAX_PATH] = {}, source[MAX_PATH] = {};
        (this->*printers[i])(settingIndex, printer, MAX_PATH);
        (this->*sources[i])(settingIndex, source, MAX_PATH);
        if (!IsDestinationProfileUsable(printer, any, TestUserSettingColorManagementFlags(settingIndex, kAutomaticBits[i]) ? 1 : 0))
            return 1;
        if (!IsSourceProfileUsable(source, any)) return 1;
    }
    return 0;
}

int CData::HasUsableDestinationProfile() {
    if (GetColorManagementMode() == 0 || EnsureColorProfileLists(0) == 0) return 0;
    for (int i = 0; i < 3; ++i) {
        if (!TestColorManagementFlags(kPairBits[i])) continue;
        wchar_t printer[MAX_PATH] = {};
        (this->*kPrinterGetters[i])(printer, MAX_PATH);
        const ColorProfileEntry* e = QZ_PRINTERS.Find(printer);
        if (e == nullptr) continue;
        // One active pair is enough. Its profile must be listed and not special in the sense of
        // IsDestinationProfileSpecial: flags 0x50 and 0x8 count, 0x40 does not. Pairs with an
        // unlisted profile are skipped, not treated as a failure.
        if ((e->flags & profile_flag::kMediaTag) != 0 ||
            (e->flags & (profile_flag::kLutTag | profile_flag::kDriverTag)) == 0)
            return 1;
    }
    return 0;
}

namespace {

void SwitchMode(CData& data, int mode, int withDescriptions) {
    // Asking for the current mode changes nothing, so profiles chosen by hand survive a repeated
    // call.
    if (data.GetColorManagementMode() == mode) return;
    using namespace profile_pair;
    data.SetColorAdjustMethod(1);
    // The mode is stored before the profiles are applied further down, since
    // ApplyDestinationProfile1 looks for mode 2 to decide whether to fill all pairs.
    data.SetColorManagementMode(mode);
    data.SetICMMethod(mode == 1 ? 2 : 3);
    switch (mode) {
        case 1:
            data.ChangeColorManagementFlags(kPair1, 1);
            data.ChangeColorManagementFlags(kPair2 | kPair3 | kAnyProfile, 0);
            break;
        case 2:
            data.ChangeColorManagementFlags(kPair1 | kPair2 | kPair3, 1);
            // Pairs 2 and 3 are emptied so that the steps below fill them anew:
            // ValidateSourceProfiles puts the default in place of an empty name, and
            // CheckDestinationProfilePair answers 1 for one.
            data.SetSourceProfile2(L"");
            data.SetSourceProfile3(L"");
            data.ChangeColorManagementFlags(kAutomatic2 | kAutomatic3, 0);
            data.SetPrinterProfile2(L"");
            data.SetPrinterProfile3(L"");
            break;
        default:
            // Unlike mode 1, this leaves kAnyProfile as it was.
            data.ChangeColorManagementFlags(kPair1, 1);
            data.ChangeColorManagementFlags(kPair2 | kPair3, 0);
            break;
    }
    // The pair bits must be settled before these calls: both repair the pairs that are on and
    // empty the fields of those that are off.
    data.EnsureColorProfileLists(withDescriptions);
    data.ValidateSourceProfiles();
    data.ApplyDefaultDestinationProfiles(withDescriptions);
    data.SetColorCorrectionByMode();
    data.SetColorModeWord(1);
    int mediaId = 0;
    data.GetMediaRecordId(data.GetMediaTypeIndex(), &mediaId);
    data.SetMediaType(static_cast<DWORD>(mediaId));
}

}  // namespace

void CData::SetColorManagementMode1(int withDescriptions) { SwitchMode(*this, 1, withDescriptions); }
void CData::SetColorManagementMode2(int withDescriptions) { SwitchMode(*this, 2, withDescriptions); }
void CData::SetColorManagementMode3(int withDescriptions) { SwitchMode(*this, 3, withDescriptions); }

void CData::ResetColorManagement() {
    SetColorManagementMode(0);
    SetICMMethod(3);
    // Clears the pair, automatic and kAnyProfile bits together. The names are emptied directly
    // through the DEVMODE setters, with no conversion and no lookup in the lists.
    SetColorManagementFlags(0);
    for (void (CDevMode::*set)(const WCHAR*) :
         {&CDevMode::SetSourceProfile1, &CDevMode::SetSourceProfile2, &CDevMode::SetSourceProfile3,
          &CDevMode::SetPrinterProfile1, &CDevMode::SetPrinterProfile2, &CDevMode::SetPrinterProfile3})
        (this->*set)(L"");
    SetColorIntent(2);
    SetColorIntentB(2);
    SetColorIntentC(2);
}

#undef QZ_SOURCES
#undef QZ_PRINTERS
