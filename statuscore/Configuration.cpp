/*
 * Looks up what the status library needs to know about a printer: driver values through
 * CDatReader, model and language settings from a profile file, and a monitoring flag from the
 * spooler. The path lookups build on each other: GetDriverRegString serves GetInstallPath and
 * GetDriverFilePath, the latter helps to find the profile, and names read from the profile are
 * joined to the install folder. The language functions read a table of sections, match it to a
 * language id and accept a section whose resource library exists. Only the module handle and the
 * StatusProfile record outlast a call.
 */
#include "Configuration.h"
#include "BaseInfo.h"
#include "PrinterDriverInfo.h"
#include "SetupData.h"
#include "StatusHelpers.h"
#include <winspool.h>
#include <cwchar>
#include <new>

const wchar_t kQtmDriverKeyBase[] = L"Software\\VEXOR\\QTM3\\Driver\\";
const wchar_t kQtmProfileKey[] = L"Software\\VEXOR\\QTM3\\Profile";

namespace {

constexpr wchar_t kDefaultServer[] = L"QZSREP01.EXE";
constexpr wchar_t kLanguageSection[] = L"Language";
// Stands for a key the profile file lacks.
constexpr wchar_t kAbsent[] = L"\x01";

// Null until SetStatusModule stores a handle; no reference on the module is taken here.
HMODULE g_statusModule = nullptr;

CRefString DriverString(const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* driverName,
                        const wchar_t* printerName) {
    CDatReader reader;
    // With a printer named, the driver name has no part in the lookup beyond what the caller put
    // into keyPath.
    if (HasText(printerName)) return reader.GetPrivateRegString(printerName, keyPath, valueName);
    return reader.GetPrivateRegStringByDriver(driverName, keyPath, valueName);
}

CRefString ProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* profile) {
    wchar_t value[MAX_PATH] = {};
    // Given a null section, the Windows call would return the list of section names instead of a
    // value, hence the tests. Text beyond 259 characters is cut off.
    if (HasText(section) && HasText(profile)) GetPrivateProfileStringW(section, key, L"", value, MAX_PATH, profile);
    return CRefString(value);
}

// The install folder followed by a file name the profile gives.
bool JoinToInstallPath(wchar_t* out, int size, const wchar_t* fileName, const wchar_t* driverName,
                       const wchar_t* modelId, const wchar_t* printerName) {
    // Cleared first, so that the early returns below leave it empty; fileName must therefore not
    // point into out.
    CopyText(out, size, nullptr);
    if (!HasText(fileName)) return false;
    wchar_t folder[MAX_PATH];
    if (!GetInstallPath(folder, MAX_PATH, driverName, modelId, printerName)) return false;
    return CopyText(out, size, CRefString(folder) + fileName);
}

CRefString ProfileOf(const wchar_t* driverName, const wchar_t* modelId, const wchar_t* printerName) {
    wchar_t profile[MAX_PATH];
    if (!GetProfileFileName(profile, MAX_PATH, driverName, modelId, printerName)) return CRefString();
    return CRefString(profile);
}

bool ModelLibraryPath(wchar_t* out, int size, const wchar_t* key, const wchar_t* driverName, const wchar_t* modelId,
                      const wchar_t* printerName) {
    CRefString profile = ProfileOf(driverName, modelId, printerName);
    // The model id is the section name in the profile. A missing profile or key gives an empty
    // file name, on which the join fails.
    return JoinToInstallPath(out, size, ProfileString(modelId, key, profile), driverName, modelId, printerName);
}

CRefString FolderOf(const wchar_t* path) {
    CRefString text(path);
    // The backslash is kept, so a file name can be appended directly: C:\VQ\a.ini has its last one
    // at index 5, and Left(6) gives C:\VQ\. Without a backslash the folder is empty.
    int slash = text.ReverseFind(L'\\');
    return slash >= 0 ? text.Left(slash + 1) : CRefString();
}

// The line's "ResDll" names a file beside the profile file.
bool ResourceLibraryExists(const LanguageEntry& entry, const wchar_t* profile) {
    if (entry.section.IsEmpty()) return false;
    CRefString name = ProfileString(entry.section, L"ResDll", profile);
    return !name.IsEmpty() && FileExists(FolderOf(profile) + name);
}

}  // namespace

CRefString QtmDriverKey(const wchar_t* driverName) {
    CRefString key;
    // The base ends in a backslash, so the name is simply appended: VQ100 gives
    // Software\VEXOR\QTM3\Driver\VQ100. A null name gives the base alone.
    key.Format(L"%s%s", kQtmDriverKeyBase, driverName ? driverName : L"");
    return key;
}

void SetStatusModule(HMODULE module) { g_statusModule = module; }
HMODULE GetStatusModule() { return g_statusModule; }

bool GetDriverRegString(wchar_t* out, int size, const wchar_t* valueName, const wchar_t* driverName,
                        const wchar_t* modelId, const wchar_t* printerName) {
    CopyText(out, size, nullptr);
    // The model id is not part of the lookup, yet it must be non-empty, and so must the driver
    // name even when a printer is named.
    if (!HasText(driverName) || !HasText(modelId)) return false;
    return CopyText(out, size, DriverString(QtmDriverKey(driverName), valueName, driverName, printerName));
}

bool GetInstallPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                    const wchar_t* printerName) {
    wchar_t value[MAX_PATH];
    if (!GetDriverRegString(value, MAX_PATH, L"InstallPath", driverName, modelId, printerName)) {
        CopyText(out, size, nullptr);
        return false;
    }
    size_t length = wcslen(value);
    if (value[length - 1] == L'\\') value[--length] = 0;
    if (length == 0 || !FileExists(value)) {
        CopyText(out, size, nullptr);
        return false;
    }
    return CopyText(out, size, CRefString(value) + L"\\");
}

bool GetDriverFilePath(wchar_t* out, int size, const wchar_t* valueName, const wchar_t* defaultFile,
                       const wchar_t* driverName, const wchar_t* modelId, const wchar_t* printerName) {
    // Only a full path: a name or a relative path would be looked for along
    // a search order, and the file checked need not be the file used.
    wchar_t named[MAX_PATH];
    if (GetDriverRegString(named, MAX_PATH, valueName, driverName, modelId, printerName) && IsFullPath(named) &&
        IsExistingFile(named))
        return CopyText(out, size, named);
    wchar_t path[MAX_PATH];
    // An empty default file, as GetProfileFileName passes, makes the join fail, so that only the
    // driver's own value counts.
    if (JoinToInstallPath(path, MAX_PATH, defaultFile, driverName, modelId, printerName) && IsFullPath(path) &&
        IsExistingFile(path))
        return CopyText(out, size, path);
    CopyText(out, size, nullptr);
    return false;
}

bool GetProfileFileName(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                        const wchar_t* printerName) {
    if (GetDriverFilePath(out, size, L"Profile", L"", driverName, modelId, printerName)) return true;
    if (!HasText(modelId)) return false;
    // Second source: the value named after the model id under the common profile key. With a
    // printer named, this one needs no driver name.
    return CopyText(out, size, DriverString(kQtmProfileKey, modelId, driverName, printerName));
}

bool GetQtmSrvPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                   const wchar_t* printerName) {
    wchar_t name[MAX_PATH];
    if (!GetDriverRegString(name, MAX_PATH, L"QTMSRV_NAME", driverName, modelId, printerName))
        wcscpy(name, kDefaultServer);
    // The join tests the folder but not the file, so true does not prove that the server program
    // is there.
    return JoinToInstallPath(out, size, name, driverName, modelId, printerName);
}

DWORD GetVqApiVersion(const wchar_t* driverName, const wchar_t* printerName) {
    wchar_t printerDriver[MAX_PATH] = {};
    if (!HasText(driverName)) {
        if (!GetPrinterDriverName(printerName, printerDriver)) return 0;
        // Points into the local buffer, which lives until the return; both the key and the lookup
        // below use this name.
        driverName = printerDriver;
    }
    CDatReader reader;
    CRefString key = QtmDriverKey(driverName);
    LONG version = HasText(printerName) ? reader.GetPrivateRegDword(printerName, key, L"VQAPI_VERSION")
                                        : reader.GetPrivateRegDwordByDriver(driverName, key, L"VQAPI_VERSION");
    // The reader's -1 for a missing value becomes 0, so a result of 0 does not tell an absent
    // version from a stored 0.
    return version == -1 ? 0 : static_cast<DWORD>(version);
}

bool GetDriverModelID(const wchar_t* printerName, const wchar_t* driverName, wchar_t* modelId) {
    CDatReader reader;
    return CopyText(modelId, MAX_PATH, reader.GetPrivateRegString(printerName, QtmDriverKey(driverName), L"ModelID"));
}

int IsQtmDisabled(const wchar_t* printerName) {
    if (!HasText(printerName)) return 0;
    // A printer that cannot be opened now (the spooler restarting, a
    // server away) has not had its monitoring switched off.
    const PrinterOwner printer = OpenPrinterOwned(printerName);
    if (!printer) return 0;
    DWORD type = 0, value = 0, needed = 0;
    // A missing value, or one that does not fit into four bytes, fails here and counts as not
    // switched off.
    if (GetPrinterDataW(printer.get(), const_cast<wchar_t*>(L"QTMSetting"), &type, reinterpret_cast<BYTE*>(&value),
                        sizeof(value), &needed) != ERROR_SUCCESS)
        return 0;
    return value == 1 ? 1 : 0;
}

bool GetPrnDllPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                   const wchar_t* printerName) {
    return ModelLibraryPath(out, size, L"PrnDll", driverName, modelId, printerName);
}

bool GetBmpDllPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                   const wchar_t* printerName) {
    return ModelLibraryPath(out, size, L"BmpDll", driverName, modelId, printerName);
}

bool GetResDllPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                   const wchar_t* printerName) {
    CRefString profile = ProfileOf(driverName, modelId, printerName);
    wchar_t name[MAX_PATH] = {};
    // This name comes from the language section rather than the model's, so ModelLibraryPath does
    // not serve here. On failure it is emptied, which makes the join fail.
    if (profile.IsEmpty() || !ReadLangResDll(name, MAX_PATH, profile)) name[0] = 0;
    return JoinToInstallPath(out, size, name, driverName, modelId, printerName);
}

WORD ParseHexId(const wchar_t* text) {
    WORD value = 0;
    for (; text && *text; ++text) {
        wchar_t c = *text;
        int digit = c >= L'0' && c <= L'9' ? c - L'0'
                    : c >= L'A' && c <= L'F' ? c - L'A' + 10
                    : c >= L'a' && c <= L'f' ? c - L'a' + 10
                                             : -1;
        // Each digit shifts the value by four bits: 0x0C skips the x and gives 0, 0, then 12. The
        // cast keeps the low 16 bits, so 12345 ends as hexadecimal 2345.
        if (digit >= 0) value = static_cast<WORD>(value * 16 + digit);
    }
    return value;
}

bool ReadLanguageTable(const wchar_t* profile, std::vector<LanguageEntry>& entries) {
    entries.clear();
    // Grows by 260 bytes until the whole section fits.
    constexpr DWORD kStep = 130;
    std::unique_ptr<wchar_t[]> text;
    DWORD room = 0, read = 0;
    do {
        room += kStep;
        text.reset(new (std::nothrow) wchar_t[room]());
        if (!text) return false;
        // A result of room - 2 is how Windows reports a section cut short: with room for 130
        // characters, 128 leads to another round with 260.
        read = GetPrivateProfileSectionW(kLanguageSection, text.get(), room, profile);
    } while (read == room - 2);

    // The lines lie one behind the other, each with its own terminator, and an empty one ends the
    // list; hence the step of length plus one.
    for (const wchar_t* line = text.get(); line < text.get() + read && *line; line += wcslen(line) + 1) {
        LanguageEntry entry;
        const wchar_t* equals = wcschr(line, L'=');
        if (!equals) {
            // Without ids both numbers stay 0, so such a line is mostly reached through the
            // fallbacks.
            entry.section = line;
        } else {
            entry.section.AssignCopy(static_cast<int>(equals - line), line);
            // For German=0x07,0x03 the ids are 0x07,0x03 and the comma is at 4, giving primary 7
            // and sub 3. Anything after a second comma is ignored.
            CRefString ids(equals + 1);
            int comma = static_cast<int>(wcscspn(ids, L","));
            entry.primary = ParseHexId(ids.Left(comma));
            if (comma < ids.GetLength()) {
                CRefString rest = ids.Mid(comma + 1);
                entry.sub = ParseHexId(rest.Left(static_cast<int>(wcscspn(rest, L","))));
            }
        }
        entries.push_back(entry);
    }
    return true;
}

int MatchLanguageEntry(const std::vector<LanguageEntry>& entries, LANGID language) {
    // A language id holds the primary language in its low 10 bits and the sublanguage above them:
    // 3079 splits into 7 and 3. The passes below go from the exact pair to the primary language,
    // then English, then the first line.
    WORD primary = language & 0x3FF, sub = language >> 10;
    const int count = static_cast<int>(entries.size());
    for (int i = 0; i < count; ++i)
        if (entries[i].primary == primary && entries[i].sub == sub) return i;
    for (int i = 0; i < count; ++i)
        if (entries[i].primary == primary) return i;
    for (int i = 0; i < count; ++i)
        if (entries[i].primary == LANG_ENGLISH) return i;
    return count > 0 ? 0 : -1;
}

CRefString ChooseLanguageSection(const std::vector<LanguageEntry>& entries, const wchar_t* profile,
                                 LANGID userLanguage) {
    // The match has fallbacks of its own, so the first round may already pick the English or the
    // first line for a user's language the table lacks. The next round is reached when the picked
    // line's library does not exist.
    for (LANGID language : {userLanguage, LANGID(1033)}) {
        int pick = MatchLanguageEntry(entries, language);
        if (pick >= 0 && ResourceLibraryExists(entries[pick], profile)) return entries[pick].section;
    }
    for (const LanguageEntry& entry : entries)
        if (ResourceLibraryExists(entry, profile)) return entry.section;
    return CRefString();
}

int GetLanguageSection(wchar_t* section, DWORD* sizeInBytes, const wchar_t* profile) {
    if (!section || !sizeInBytes || *sizeInBytes < sizeof(wchar_t) || !HasText(profile)) return -1;
    std::vector<LanguageEntry> entries;
    try {
        // Adding entries to the vector can throw as well; the catch turns that into the same -3,
        // so callers need handle only return codes.
        if (!ReadLanguageTable(profile, entries)) return -3;
    } catch (const std::bad_alloc&) {
        return -3;
    }
    CRefString chosen = ChooseLanguageSection(entries, profile, GetUserDefaultLangID());
    section[0] = 0;
    if (chosen.IsEmpty()) return 0;
    // Counts the terminator: English has 7 characters and needs 16 bytes. If that is too much, the
    // section stays empty.
    DWORD needed = static_cast<DWORD>((chosen.GetLength() + 1) * sizeof(wchar_t));
    if (needed > *sizeInBytes) {
        *sizeInBytes = needed;
        return -4;
    }
    memcpy(section, chosen.GetString(), needed);
    return 1;
}

int GetLangProfileString(const wchar_t* key, wchar_t* out, const DWORD* sizeInBytes, const wchar_t* profile) {
    // Two characters are the least that hold the kAbsent mark and its terminator. In a smaller
    // buffer the mark would be cut to empty text, and a missing key would look like an empty one.
    if (!HasText(key) || !out || !sizeInBytes || *sizeInBytes < 2 * sizeof(wchar_t) || !HasText(profile)) return -1;
    out[0] = 0;
    wchar_t section[MAX_PATH];
    DWORD sectionSize = sizeof(section);
    // 0, no usable section, is a failure here too, as there is nowhere to look for the key.
    if (GetLanguageSection(section, &sectionSize, profile) <= 0) return -1;
    GetPrivateProfileStringW(section, key, kAbsent, out, *sizeInBytes / sizeof(wchar_t), profile);
    // The mark came back, so the key is missing; it is wiped so that the caller does not see it.
    if (wcscmp(out, kAbsent) == 0) {
        out[0] = 0;
        return -1;
    }
    return out[0] ? 0 : -2;
}

bool ReadLangResDll(wchar_t* out, int size, const wchar_t* profile) {
    if (!out || size <= 0) return false;
    DWORD bytes = static_cast<DWORD>(size) * sizeof(wchar_t);
    // A key that is present but empty gives -2 and therefore false.
    return GetLangProfileString(L"ResDll", out, &bytes, profile) == 0;
}

void ReadProfileSettings(const wchar_t* modelSection, const wchar_t* profile) {
    StatusProfileValues& values = StatusProfile();
    // The fallback is stored when the profile lacks the key, so a second call for another model
    // leaves no value of the former one behind.
    auto read = [&](const wchar_t* key, int fallback) {
        return static_cast<int>(GetPrivateProfileIntW(modelSection, key, fallback, profile));
    };
    values.inkColorCount = read(L"INKCOLORNUM", 4);
    values.setupUtility = read(L"SetupUtility", 0);
    values.language = read(L"Language", 0);
    values.remoteCommand = read(L"SendRScommand", 0);
    values.commErrQuietTime = read(L"CommErrDisableTime", 0);
    values.maintenanceTanks = read(L"MaintenanceTankNum", 0);
    values.inkTankView = read(L"InkTankViewCtrl", 0);
}
