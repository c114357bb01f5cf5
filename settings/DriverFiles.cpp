// Driver files, registry access and string lists: the settings object
// forwards to the driver-file names and the registry store of its model
// configuration.
#include <cwchar>

#include "Data.h"
#include "base/FileCache.h"
#include "base/TextPath.h"
#include "base/StringHelpers.h"

namespace {

// Each id selects a key of the driver data file, so the numbers are tied to that file's contents.
// Renumbering one makes the lookup read another key.
constexpr DriverFileId kOutputResource = 0;
constexpr DriverFileId kOutputModuleTrql = 12;
constexpr DriverFileId kRzModule = 13;
constexpr DriverFileId kHalftoneModule = 14;
constexpr DriverFileId kOutputResourceNumber = 15;
constexpr DriverFileId kWaterMarkDialog = 16;
constexpr DriverFileId kInkDispControl = 17;
constexpr DriverFileId kPrePrint = 18;
constexpr DriverFileId kPreviewFirst = 19;
constexpr DriverFileId kPreviewSecond = 20;
constexpr DriverFileId kUtilProgram = 50;
constexpr DriverFileId kToolLibrary64 = 53;

// Handed to the string lookup as its default when the caller of GetIniString passes a null
// fallback. Such a caller has to tell this text from a real value; one that wants another default
// passes its own.
constexpr wchar_t kNoDefault[] = L"ERROR_DEFAULT";
constexpr DWORD kIniTextChars = MAX_PATH;

}  // namespace

// ------------------------------------------------------------ driver-file names

int CData::FlnxGetWatFilePath(wchar_t* out, size_t size, int flag) { return Flnx().GetWatFilePath(out, size, flag); }
int CData::FlnxGetPath(wchar_t* out, size_t size) { return Flnx().GetUIResModulePath(out, size); }
// The names cross over here: FlnxGetPath reaches the model configuration's GetUIResModulePath,
// while the method of that name on this class reaches FindUIResModulePath. Check both targets
// before replacing one with the other.
int CData::GetUIResModulePath(wchar_t* out, size_t size) { return Flnx().FindUIResModulePath(out, size); }
int CData::FlnxGetHelpFilePath(wchar_t* out, size_t size) { return Flnx().GetHelpFilePath(out, size); }
// In spite of its name this answers with the alternative help file path. FlnxGetKeyValue likewise
// fetches the data file's model name, and FlnxCall a module path.
int CData::FlnxGetModuleName(wchar_t* out, size_t size) { return Flnx().GetHelpFilePathAlt(out, size); }
int CData::FlnxGetKeyValue(wchar_t* out, size_t size) { return Flnx().GetDataFileModelName(out, size); }
int CData::FlnxGetFilePath(wchar_t* out, size_t size) { return Flnx().GetDataFilePath(out, size); }
int CData::FlnxGetUIModulePath(wchar_t* out, size_t size, int flag) { return Flnx().GetUIModulePath(out, size, flag); }
int CData::FlnxCall(wchar_t* out, size_t size) { return Flnx().GetQtmModulePath(out, size); }
int CData::FlnxGetUtilModulePath(wchar_t* out, size_t size) { return Flnx().GetUtilModulePath(out, size); }
int CData::FlnxGetOutputModulePath(wchar_t* out, size_t size) { return Flnx().GetOutputModulePath(out, size); }

// The key of a file id in the driver data file, in the folder of that file.
int CData::GetDriverFileName(int fileId, wchar_t* out, size_t size) {
    wchar_t dataFile[MAX_PATH];
    // The data file is needed twice, for the key and for the folder the result is built on, so
    // without its path the method gives up before touching the caller's buffer.
    if (!Flnx().GetDataFilePath(dataFile, MAX_PATH)) return 0;
    return GetDriverFileById(fileId, out, size, dataFile, 1);
}

// Works in two steps on one buffer: ReadDataFileKey puts the key's text into out, then
// MakeDriverPath turns that text into a path based on the data file's location. The size therefore
// has to hold the finished path, not just the key text.
int CData::GetDriverFileById(int fileId, wchar_t* out, size_t size, const wchar_t* dataFilePath, int prefix) {
    // Tested while the id is still an int, so that the cast below cannot change which id was asked
    // for: -1 or 65536 fails here instead of being converted.
    if (fileId < 0 || fileId > 0xFFFF) return 0;
    if (!CFlnx::ReadDataFileKey(static_cast<DriverFileId>(fileId), out, size, dataFilePath)) return 0;
    return CFlnx::MakeDriverPath(out, size, dataFilePath, prefix);
}

int CData::GetOutputModuleTrqlPath(wchar_t* out, size_t size) { return GetDriverFileName(kOutputModuleTrql, out, size); }
int CData::GetWeaveModulePath(wchar_t* out, size_t size) { return GetDriverFileName(kRzModule, out, size); }
int CData::GetHalftoneModulePath(wchar_t* out, size_t size) { return GetDriverFileName(kHalftoneModule, out, size); }

// The output resource of the printer's model variant: the key with the
// variant's suffix, or the plain key when the data file has none.
int CData::GetModelVariantFile(wchar_t* out, size_t size) {
    wchar_t dataFile[MAX_PATH];
    if (out == nullptr || !Flnx().GetDataFilePath(dataFile, MAX_PATH)) return 0;
    BYTE modelKey[kModelKeySize];
    GetPrinterModelKey(modelKey, sizeof modelKey);
    // The table is loaded before the printer's model key is looked up in it; the entry found then
    // yields the suffix that picks the variant's key.
    LoadVariantTable();
    wchar_t suffix[kVariantSuffixChars];
    GetVariantSuffix(FindModelEntry(modelKey), suffix);
    return CFlnx::ReadDataFileKeyWithSuffix(kOutputResource, out, size, dataFile, 1, suffix);
}

// Derives the number from the file's name, not from its contents: for a path ending in "12.dll"
// the name part is "12" and the number is 12. Conversion is decimal and stops at the first
// character that is no digit, so a name that starts with a letter gives 0 while the method still
// reports success.
int CData::GetFileId15Number(int* number) {
    wchar_t path[MAX_PATH];
    const int result = GetDriverFileName(kOutputResourceNumber, path, MAX_PATH);
    // On failure the path buffer holds nothing usable, so the caller's number keeps its old value.
    // A null number asks just whether the file is named.
    if (result && number != nullptr) {
        wchar_t name[256], extension[256];
        SplitFileName(path, name, extension);
        *number = static_cast<int>(wcstol(name, nullptr, 10));
    }
    return result;
}

// This and the four methods after it pass the printer handle along and leave the lookup to the
// model configuration, unlike the GetDriverFileName group, which builds the path from the data
// file here.
int CData::GetWatermarkDialogPath(wchar_t* out, size_t size) {
    return Flnx().GetDriverFilePath(m_hPrinter, out, size, kWaterMarkDialog);
}
int CData::GetInkDisplayControlPath(wchar_t* out, size_t size) {
    return Flnx().GetDriverFilePath(m_hPrinter, out, size, kInkDispControl);
}
int CData::GetPrePrintPath(wchar_t* out, size_t size) {
    return Flnx().GetDriverFilePath(m_hPrinter, out, size, kPrePrint);
}
int CData::GetUtilityProgramPath(wchar_t* out, size_t size) {
    return Flnx().GetDriverFilePath(m_hPrinter, out, size, kUtilProgram);
}
int CData::GetToolLibraryPath(wchar_t* out, size_t size) {
    return Flnx().GetDriverFilePath(m_hPrinter, out, size, kToolLibrary64);
}

// The watermark library (the preview user interface's pair of files) of
// the user's language first, the other one after.
int CData::GetWatermarkLibraryPath(wchar_t* out, size_t size) {
    // A nonzero answer tries id 20 and then 19; zero tries 19 and then 20. Both orders end with
    // the same two candidates, so the language decides preference, not availability.
    const bool driverLanguage = Flnx().IsDriverLanguage(m_hPrinter) != 0;
    const DriverFileId first = driverLanguage ? kPreviewSecond : kPreviewFirst;
    const DriverFileId second = driverLanguage ? kPreviewFirst : kPreviewSecond;
    // Success of the first candidate is reported as plain 1, while the second one's result is
    // passed on as it comes. The second attempt reuses the same buffer.
    if (Flnx().GetDriverFilePath(m_hPrinter, out, size, first)) return 1;
    return Flnx().GetDriverFilePath(m_hPrinter, out, size, second);
}

// ------------------------------------------------------------ INI access

int CData::GetIniString(const wchar_t* section, const wchar_t* key, wchar_t* out, DWORD size, const wchar_t* fallback,
                        const wchar_t* file) {
    // Declared outside the if because file may be pointed at it and is still read after that block
    // ends.
    wchar_t dataFile[MAX_PATH];
    if (file == nullptr) {
        // This failure returns before the lookup, so neither a value nor the fallback is written
        // to out. Callers that read the buffer regardless must initialise it first.
        if (!Flnx().GetDataFilePath(dataFile, MAX_PATH)) return 0;
        file = dataFile;
    }
    return static_cast<int>(
        CachedProfileString(section, key, fallback != nullptr ? fallback : kNoDefault, out, size, file));
}

int CData::GetIniInt(const wchar_t* section, const wchar_t* key, int fallback, const wchar_t* file) {
    wchar_t dataFile[MAX_PATH];
    if (file == nullptr) {
        // Unlike GetIniString, a missing data file still yields the caller's fallback, so the
        // result alone does not tell a failed lookup from a stored value equal to it.
        if (!Flnx().GetDataFilePath(dataFile, MAX_PATH)) return fallback;
        file = dataFile;
    }
    return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, file));
}

int CData::GetDriverIniString(wchar_t* out, size_t size) {
    if (out == nullptr || size == 0) return 0;
    const int count = GetIniString(L"VersionInformation", L"DriverVersion", out, static_cast<DWORD>(size), L"", nullptr);
    // Accepts texts of 2 to 31 characters: "1.20" has 4 and gives 1, while a single character or a
    // text of 32 gives 0. The buffer may have been written even when the answer is 0.
    return count < 32 && count >= 2 ? 1 : 0;
}

// The locales that avoid clipping end with one of the codes the data file
// lists.
int CData::IsAvoidClipLocale(const wchar_t* locale, size_t size) {
    if (locale == nullptr || size == 0) return 0;
    // Zeroed because GetIniString can fail without writing; the test of the first character below
    // then sees an empty list.
    wchar_t listed[kIniTextChars] = {};
    GetIniString(L"AvoidClip", L"Lcid", listed, kIniTextChars, L"", nullptr);
    const size_t length = SafeLengthW(locale, size);
    // The length test also protects the subtraction below: length is unsigned, so length - 2 would
    // wrap round for a shorter text.
    if (listed[0] == 0 || length < 2) return 0;
    // For "en-US" the length is 5, so characters 3 and 4 give "US", which is then searched for
    // anywhere in the list. The comparison is case-sensitive.
    const wchar_t tail[3] = {locale[length - 2], locale[length - 1], 0};
    return std::wcsstr(listed, tail) != nullptr ? 1 : 0;
}

// ------------------------------------------------------------ registry store

int CData::RegReadValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                        int view) {
    return Reg().QueryValue(path, valueName, id, buffer, size, view);
}

int CData::RegWriteValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                         DWORD size, int view) {
    return Reg().SetValue(path, valueName, id, type, data, size, view);
}

int CData::RegDeleteValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view) {
    return Reg().DeleteValue(path, valueName, id, view);
}

// This read and the matching write below take no path, name or type: the store has just the id and
// the view to go by.
int CData::RegReadPortValue(RegValueId id, void* buffer, DWORD* size, int view) {
    return Reg().QueryIdValue(id, buffer, size, view);
}

int CData::RegWritePortValue(RegValueId id, const void* data, DWORD size, int view) {
    return Reg().SetIdValue(id, data, size, view);
}

int CData::RegQueryIdValueAt(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                             int view) {
    return Reg().QueryIdValueAt(path, valueName, id, buffer, size, view);
}

int CData::RegSetIdValueAt(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                           DWORD size, int view) {
    return Reg().SetIdValueAt(path, valueName, id, type, data, size, view);
}

int CData::RegReadUserValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                            int view) {
    // Takes the same arguments as RegReadValue but goes through the store's direct variant;
    // RegWriteUserValue is its counterpart for writing.
    return Reg().QueryValueDirect(path, valueName, id, buffer, size, view);
}

int CData::RegWriteUserValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type,
                             const void* data, DWORD size, int view) {
    return Reg().SetValueDirect(path, valueName, id, type, data, size, view);
}

int CData::RegCreateKey(const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, DWORD* disposition) {
    return Reg().CreateKeyOfType(path, keyType, options, access, security, disposition);
}

int CData::GetQuillmereKey(wchar_t* out, size_t count, const wchar_t* name) {
    return CReg::MakeCcmKeyPath(out, count, name);
}

// Reads, whatever its name suggests: it builds the key path for the device name and queries the
// value "Flag" there. Both value and size are therefore outputs, and nothing is stored in the
// registry.
int CData::SetQuillmereValue(const wchar_t* deviceName, void* value, DWORD* size, int view) {
    wchar_t path[MAX_PATH];
    CReg::MakeCcmKeyPath(path, MAX_PATH, deviceName);
    return Reg().QueryValueDirect(path, L"Flag", kRegAtPath, value, size, view);
}

int CData::RegReadAppFileValue(const wchar_t* name, int* value) { return Reg().GetCcmFlag(name, value); }
int CData::RegAppFileOp2(const wchar_t* name, wchar_t* buffer, DWORD* size) {
    return Reg().GetCcmFilePath(name, buffer, size);
}
// Op4 and Op5 work on one setting: the first reads it into value, the second stores value.
int CData::RegAppFileOp4(int* value) { return Reg().GetPreInstallDefaultPrinter(value); }
int CData::RegAppFileOp5(int value) { return Reg().SetPreInstallDefaultPrinter(value); }
int CData::RegAppFileOp6(const wchar_t* first, const wchar_t* second, int* value) {
    return Reg().GetQlmereFlag(first, second, value);
}
int CData::RegAppFileOp7(const wchar_t* first, const wchar_t* second, wchar_t* buffer, DWORD* size) {
    return Reg().GetQlmereCalFN(first, second, buffer, size);
}
int CData::RegGetTamsworthValue(int id, wchar_t* buffer, DWORD* size) { return Reg().GetTamsworthValue(id, buffer, size); }

namespace {

// The two key deletions below refuse with this nonzero Win32 code, whereas the file-name methods
// above fail with 0, so the results of the two groups cannot be tested alike.
constexpr int kNotAvailable = ERROR_FILE_NOT_FOUND;

// The first test is a range, so it depends on the order of the enumerators: an id inserted between
// the two ends becomes a port key here as well.
bool IsPortKeyId(RegValueId id) {
    return (id >= kKeyVqPrinter && id <= kKeyVqProfile) || id == kKeyProviderLpt || id == kKeySAProfile ||
           id == kKeyProvider || id == kKeySA;
}

}  // namespace

// Port key ids go to the port routine with the path as given, even a null one. Otherwise just
// kRegAtPath with a path is accepted, and other ids are refused without touching the registry.
int CData::RegDeleteKeyIfEmpty(const wchar_t* path, RegValueId id, int view) {
    if (!Reg().IsInitialised()) return kNotAvailable;
    if (IsPortKeyId(id)) return Reg().DeletePortKeyIfEmpty(path, id, view);
    if (id != kRegAtPath || path == nullptr) return kNotAvailable;
    wchar_t key[MAX_PATH];
    SafeCopyW(key, MAX_PATH, path);
    return Reg().DeleteKeyIfEmptyViews(key, view);
}

int CData::RegDeleteKeyTree(const wchar_t* path, RegValueId id, int view) {
    if (!Reg().IsInitialised()) return kNotAvailable;
    // Uses a range of its own instead of IsPortKeyId, so the ids accepted for deleting a whole
    // tree are not bound to those accepted for deleting an empty key. A new port id has to be
    // considered in both places.
    if (id >= kKeyLpt && id <= kKeySAgent) return Reg().DeletePortKeyTree(path, id, view);
    if (id != kRegAtPath || path == nullptr) return kNotAvailable;
    wchar_t key[MAX_PATH];
    SafeCopyW(key, MAX_PATH, path);
    return Reg().DeleteKeyTreeViews(key, view);
}
