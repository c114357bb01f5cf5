// Registry-backed settings of the settings object: per-printer and
// per-model values of the registry store, with the defaults used when a
// value is missing.
#include <objbase.h>
#include <rpc.h>
#include <winspool.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

#include "Data.h"
#include "PrinterInfo.h"
#include "base/FileCache.h"
#include "base/Owners.h"
#include "base/TextPath.h"
#include "base/StringHelpers.h"
#include "modeldata/ToolLibrary.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Upper limit for ReadWhole, since it sizes the local buffer that the value passes through. A
// larger record needs this raised first, or its read fails.
constexpr DWORD kLargestWholeValue = 112;

}  // namespace

// Accepts a value only when exactly size bytes come back; a shorter one counts as missing. The
// data goes through a local buffer, so on failure the caller's variable keeps what it held, and
// IsAutoBinDefault and GetDuplexInfo can set their starting value beforehand.
bool CData::ReadWhole(RegValueId id, void* buffer, DWORD size) {
    if (buffer == nullptr || size > kLargestWholeValue) return false;
    BYTE value[kLargestWholeValue] = {};
    DWORD read = size;
    if (RegReadPortValue(id, value, &read, kViewDefault) != ERROR_SUCCESS || read != size) return false;
    std::memcpy(buffer, value, size);
    return true;
}

// Returns the registry code, where 0 means success. Setters that pass it on therefore give 0 on
// success, while SetBrsInfo and WriteInfoRecord turn it into 1 for success; check which form a
// setter uses before testing its result.
int CData::WriteBoth(RegValueId id, const void* data, DWORD size) { return RegWritePortValue(id, data, size, kViewBoth); }

// The automatic feeder's defaults: the stored media and paper indexes, else
// the model's default media and the source's default paper.
int CData::IsAutoBinDefault() {
    // Stays 0, the first media, when nothing is stored and no media carries the default flag.
    DWORD mediaDefault = 0;
    if (!ReadWhole(kRegAutoBinDefMedia, &mediaDefault, sizeof mediaDefault)) {
        const int count = MediaCount();
        for (int i = 0; i < count; ++i) {
            if (TestMediaSecondFlags(i, media2::kAutoBinDefault)) {
                mediaDefault = static_cast<DWORD>(i);
                break;
            }
        }
    }
    DWORD sizeDefault = 0;
    if (!ReadWhole(kRegAutoBinDefSize, &sizeDefault, sizeof sizeDefault))
        sizeDefault = static_cast<DWORD>(GetDefaultPaperIndexForSource());

    // Turns the output paper's id into a list index, because the stored default is an index.
    // Built-in papers are searched first and user papers are numbered after them: with 40 built-in
    // papers, user paper 2 has index 42.
    const int outputPaper = GetOutputPaper();
    int paper = -1;
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn && paper < 0; ++i)
        if (GetPaperSizeId(i) == outputPaper) paper = i;
    const int users = UserPaperCount();
    for (int j = 0; j < users && paper < 0; ++j)
        if (GetPaperSizeId(builtIn + j) == outputPaper) paper = builtIn + j;
    // A paper found in neither list is compared as index 0.
    if (paper < 0) paper = 0;
    return mediaDefault == static_cast<DWORD>(GetMediaTypeIndex()) && sizeDefault == static_cast<DWORD>(paper) ? 1 : 0;
}

// ------------------------------------------------------------ registry words

namespace {

constexpr int kRecordBytes = 8;

}  // namespace

// The temporary folder never goes missing: the Windows folder stands in
// and is remembered.
int CData::GetTempFolder(wchar_t* out, size_t count) {
    if (out == nullptr || count == 0) return 1;
    // The count is in characters but the registry works in bytes: 260 characters give 520 bytes.
    DWORD size = static_cast<DWORD>(count * sizeof(wchar_t));
    if (RegReadPortValue(kRegTempFilePathAlias, out, &size, kViewDefault) == ERROR_SUCCESS) return 1;
    // Drops whatever the failed read may have left before the Windows folder is fetched.
    out[0] = 0;
    GetWindowsDirectoryW(out, static_cast<UINT>(count));
    // The stored size includes the terminator: C:\Windows has 10 characters, so 22 bytes are
    // written.
    WriteBoth(kRegTempFilePathAlias, out, static_cast<DWORD>((SafeLengthW(out, count) + 1) * sizeof(wchar_t)));
    return 1;
}

// Others store this binary value with 2 bytes, SetVqHjfkOption with 4:
// either is read.
int CData::IsVqHjfkOptionSet() {
    // Must start at zero. A 2-byte value fills just the low half, so the stored bytes 01 00
    // compare equal to 1 only because the upper half is already clear.
    DWORD value = 0;
    DWORD size = sizeof value;
    return RegReadPortValue(kRegVqHjfkOption, &value, &size, kViewDefault) == ERROR_SUCCESS && value == 1 ? 1 : 0;
}

int CData::SetVqHjfkOption(DWORD value) { return WriteBoth(kRegVqHjfkOption, &value, sizeof value); }

// Value 119 has no place in the store: both always fail.
int CData::GetRegistryWord119(DWORD* value) {
    DWORD size = sizeof(DWORD);
    return RegReadPortValue(kRegWord119, value, &size, kViewDefault);
}

int CData::SetRegistryWord119(DWORD value) { return WriteBoth(kRegWord119, &value, sizeof value); }

// Gives 1 when the value was read, with 0 put in the output otherwise. The matching setter returns
// the registry code instead, so the two results can't be tested alike.
int CData::GetMessageDialogFlag(DWORD* value) {
    if (value == nullptr) return 0;
    *value = 0;
    return ReadWhole(kRegMesDlgFlag, value, sizeof *value) ? 1 : 0;
}

int CData::SetMessageDialogFlag(DWORD value) { return WriteBoth(kRegMesDlgFlag, &value, sizeof value); }

// Returns an error code rather than 1 or 0. A value that isn't 4 bytes long is reported as
// ERROR_INVALID_DATA, and after any failure the output is 0.
int CData::GetPlatenInfo(DWORD* value) {
    if (value == nullptr) return ERROR_INVALID_PARAMETER;
    DWORD read = 0, size = sizeof read;
    int result = RegReadPortValue(kRegPlatenInf, &read, &size, kViewDefault);
    if (result == ERROR_SUCCESS && size != sizeof read) result = ERROR_INVALID_DATA;
    *value = result == ERROR_SUCCESS ? read : 0;
    return result;
}

int CData::SetPlatenInfo(DWORD value) { return WriteBoth(kRegPlatenInf, &value, sizeof value); }

int CData::GetBrsInfo(DWORD* value) {
    if (value == nullptr) return 0;
    *value = 0;
    return ReadWhole(kRegBrsInfo, value, sizeof *value) ? 1 : 0;
}

int CData::SetBrsInfo(DWORD value) { return WriteBoth(kRegBrsInfo, &value, sizeof value) == ERROR_SUCCESS ? 1 : 0; }

// IWF and HT records: a count in byte 0 and one byte per entry after it.
// A model that has them but no stored record gets its default, unstored.
int CData::DefaultInfoRecord(RegValueId id, DWORD flag, BYTE fill, int (CCfgDat::*count)(int*), BYTE* record) {
    // Returns 1 only for a stored record. A result of 0 covers two cases: a null record or a model
    // without the feature, where the buffer is untouched, and a model with it, where the buffer
    // now holds the default.
    if (record == nullptr || !TestModelRenderInfoKinds(flag)) return 0;
    if (ReadWhole(id, record, kRecordBytes)) return 1;
    // Fills everything first, then sets the count and clears the bytes behind the entries. With
    // fill 0x32 and a count of 3, first is 4 and the record becomes 03 32 32 32 00 00 00 00.
    std::memset(record, fill, kRecordBytes);
    const BYTE n = static_cast<BYTE>(FieldOf0(count));
    record[0] = n;
    const BYTE first = static_cast<BYTE>(n + 1);
    // A count of 7 makes first 8: the entries reach the end of the record and there is no tail to
    // clear.
    if (first < kRecordBytes) std::memset(record + first, 0, kRecordBytes - first);
    return 0;
}

int CData::WriteInfoRecord(RegValueId id, DWORD flag, const BYTE* record) {
    // The same model test as in DefaultInfoRecord, so a model that can't read the record back
    // doesn't store one either.
    if (record == nullptr || !TestModelRenderInfoKinds(flag)) return 0;
    return WriteBoth(id, record, kRecordBytes) == ERROR_SUCCESS ? 1 : 0;
}

int CData::SetIwfInfo(const BYTE* record) { return WriteInfoRecord(kRegIwfInfo, model_render_info_kinds::kIwfInfo, record); }
int CData::GetIwfInfo(BYTE* record) {
    return DefaultInfoRecord(kRegIwfInfo, model_render_info_kinds::kIwfInfo, 0x32, &CCfgDat::GetModelIwfCount, record);
}
int CData::SetHtInfo(const BYTE* record) { return WriteInfoRecord(kRegHtInfo, model_render_info_kinds::kHtInfo, record); }
int CData::GetHtInfo(BYTE* record) {
    return DefaultInfoRecord(kRegHtInfo, model_render_info_kinds::kHtInfo, 0x00, &CCfgDat::GetModelHtCount, record);
}

// A result of 0 may mean that the model lacks the feature, that nothing is stored or that 0 is
// stored; callers can't tell these apart.
DWORD CData::GetRegistryFlagIfCapable() {
    if (!HasSingleAdjustValue()) return 0;
    DWORD value = 0;
    return ReadWhole(kRegRtInfo, &value, sizeof value) ? value : 0;
}

int CData::SetRegistryFlagIfCapable(DWORD value) {
    if (!HasSingleAdjustValue()) return 0;
    return WriteBoth(kRegRtInfo, &value, sizeof value) == ERROR_SUCCESS ? 1 : 0;
}

int CData::GetDialogPosition(void* record) {
    if (record == nullptr) return ERROR_INVALID_PARAMETER;
    // The caller's record must have room for 16 bytes. It is cleared first so that a missing value
    // leaves zeros rather than the caller's old contents.
    std::memset(record, 0, 16);
    DWORD size = 16;
    return RegReadPortValue(kRegDlgPos, record, &size, kViewDefault);
}

int CData::SetDialogPosition(const void* record) { return WriteBoth(kRegDlgPos, record, 16); }

int CData::SetDuplexInfo(DWORD value) {
    // Written with kViewDefault, the view that GetDuplexInfo reads, and not through WriteBoth like
    // most settings here.
    return RegWritePortValue(kRegDuplexInfo, &value, sizeof value, kViewDefault) == ERROR_SUCCESS ? 1 : 0;
}

// The model's default is stored on first use.
DWORD CData::GetDuplexInfo() {
    DWORD value = 0;
    if (ReadWhole(kRegDuplexInfo, &value, sizeof value)) return value;
    value = static_cast<DWORD>(TestModelLayoutOptions(model_layout_options::kDuplexInfoDefault));
    // The result of the write is ignored: if storing fails, the caller still gets the model's
    // default and the next call tries again.
    RegWritePortValue(kRegDuplexInfo, &value, sizeof value, kViewDefault);
    return value;
}

int CData::RegQueryValueDirect(RegValueId id, void* buffer, DWORD* size, int view) {
    return Reg().QueryValueDirect(nullptr, nullptr, id, buffer, size, view) == ERROR_SUCCESS ? 1 : 0;
}

// ------------------------------------------------------------ region and support

namespace {

constexpr wchar_t kMakerKey[] = L"SOFTWARE\\VEXOR\\";
constexpr DWORD kKeyValueChars = 130;  // 260 bytes
constexpr DWORD kSubkeyChars = 32;
constexpr DWORD kEnumChars = 64;

// The range ends at the tilde, 0x7E, which FindModelSubkey relies on as its starting upper bound.
bool IsPrintable(wchar_t c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

int CData::GetRegionSetting() {
    wchar_t dataFile[MAX_PATH];
    if (!Flnx().GetDataFilePath(dataFile, MAX_PATH)) return 0;
    wchar_t region[32] = {};
    CachedProfileString(L"Region Setting", L"Region", L"", region, 32, dataFile);
    // The setting must be exactly one character long: J gives 3, while an empty text or JP gives
    // 0, the same as an unknown letter.
    if (region[0] == 0 || region[1] != 0) return 0;
    switch (region[0]) {
        case L'A': return 1;
        case L'W': return 2;
        case L'J': return 3;
        case L'P': return 4;
        case L'L': return 5;
        default: return 0;
    }
}

int CData::IsRegionWJP() {
    const int region = GetRegionSetting();
    // Codes 2, 3 and 4 are the letters W, J and P of GetRegionSetting; an unknown region, code 0,
    // belongs to neither this group nor that of IsRegionAL.
    return region == 2 || region == 3 || region == 4 ? 1 : 0;
}

int CData::IsRegionAL() {
    const int region = GetRegionSetting();
    return region == 1 || region == 5 ? 1 : 0;
}

// The solver's key file of the region, else the model's key file in the
// registry, else its support address. Without a buffer it only tells which
// exists.
int CData::RegQueryString(wchar_t* buffer, DWORD count, int view) {
    DWORD size = count;
    const int found = Reg().GetSolverKeyFile(static_cast<WORD>(GetRegionSetting()), buffer, &size);
    // Without a buffer, ERROR_MORE_DATA also proves that the key file exists. With a buffer it
    // means that the text didn't fit, and the search goes on to the model's keys.
    if (found == ERROR_SUCCESS || (buffer == nullptr && found == ERROR_MORE_DATA)) return 1;
    // The suffix starts with a space because it is appended straight to the model name: the key is
    // the model name, a space and PSOLVER. The result is 1 for a key file from either place, 2 for
    // a support address and 0 for none.
    if (QueryModelSubkeyString(L" PSOLVER", L"KeyFile", buffer, count, view)) return 1;
    return QueryModelSubkeyString(L" TS_URL", L"TSupportURL", buffer, count, view) ? 2 : 0;
}

int CData::QueryModelKeyValue(const wchar_t* suffix, const wchar_t* valueName, wchar_t* out, DWORD count, int view) {
    wchar_t path[MAX_PATH];
    JoinInto(path, MAX_PATH, {kMakerKey, GetModelNamePtr(), suffix != nullptr ? suffix : L""});
    // One character longer than the size given to the read, so a stored string of the full 260
    // bytes without a terminator still ends in a zero.
    wchar_t value[kKeyValueChars + 1] = {};
    DWORD size = kKeyValueChars * sizeof(wchar_t);
    // An empty string counts as missing. The output buffer is written only after this test, so it
    // keeps its contents on failure.
    if (RegQueryIdValueAt(path, valueName, kRegAtPath, value, &size, view) != ERROR_SUCCESS || value[0] == 0) return 0;
    if (out != nullptr) SafeCopyW(out, count, value);
    return 1;
}

// Builds the same path as QueryModelKeyValue, where a null suffix means the model's own key, but
// reads through QueryValueDirect instead of RegQueryIdValueAt.
int CData::QueryModelKeyString(const wchar_t* suffix, const wchar_t* valueName, wchar_t* out, DWORD count, int view) {
    wchar_t path[MAX_PATH];
    JoinInto(path, MAX_PATH, {kMakerKey, GetModelNamePtr(), suffix != nullptr ? suffix : L""});
    return QueryKeyStringValue(path, valueName, out, count, view);
}

int CData::QueryKeyStringValue(const wchar_t* keyPath, const wchar_t* valueName, wchar_t* out, DWORD count, int view) {
    wchar_t value[kKeyValueChars + 1] = {};
    DWORD size = kKeyValueChars * sizeof(wchar_t);
    if (Reg().QueryValueDirect(keyPath, valueName, kRegAtPath, value, &size, view) != ERROR_SUCCESS || value[0] == 0) return 0;
    // A null buffer turns the call into a test for a non-empty value; FindModelSubkey uses it that
    // way.
    if (out != nullptr) SafeCopyW(out, count, value);
    return 1;
}

int CData::QueryModelSubkeyString(const wchar_t* suffix, const wchar_t* valueName, wchar_t* out, DWORD count,
                                  int view) {
    wchar_t key[MAX_PATH];
    SafeFormatW(key, MAX_PATH, L"SOFTWARE\\VEXOR\\%s%s", GetModelNamePtr(), suffix != nullptr ? suffix : L"");
    wchar_t subkey[kSubkeyChars] = {};
    const int found = FindModelSubkey(key, valueName, subkey, kSubkeyChars, view);
    if (found == 0) return 0;
    wchar_t path[MAX_PATH];
    SafeFormatW(path, MAX_PATH, L"%s\\%s", key, subkey);
    // The search tested the value without copying it, so it is read again here from the chosen
    // subkey. The return value is the kind of subkey found, 1 or 2, which RegQueryString treats as
    // a plain yes.
    QueryKeyStringValue(path, valueName, out, count, view);
    return found;
}

// The subkey "E" when it holds the value, else the holder whose name begins
// with the smallest printable character.
int CData::FindModelSubkey(const wchar_t* keyPath, const wchar_t* valueName, wchar_t* out, DWORD count, int view) {
    // Returns 1 for the subkey E, 2 for another holder and 0 when there is none; in the last case
    // the output is an empty string.
    if (out == nullptr || count == 0) return 0;
    out[0] = 0;
    HKEY key = Reg().OpenKey(keyPath, kRegAtPath, view);
    if (key == nullptr) return 0;
    // The last printable character serves as the starting bound, so a holder whose name begins
    // with any lower character replaces it.
    wchar_t best[kEnumChars] = L"~";
    int result = 0;
    auto holds = [&](const wchar_t* name) {
        wchar_t path[MAX_PATH];
        SafeFormatW(path, MAX_PATH, L"%s\\%s", keyPath, name);
        return QueryKeyStringValue(path, valueName, nullptr, 0, view) == 1;
    };
    for (DWORD index = 0;; ++index) {
        wchar_t name[kEnumChars] = {};
        DWORD length = kEnumChars;
        if (!Reg().EnumKey(key, index, name, &length, nullptr, nullptr, nullptr)) break;
        // E wins over holders already seen and ends the search. If A, B and E all hold the value,
        // the result is E; without E it is A.
        if (std::wcscmp(name, L"E") == 0 && holds(name)) {
            SafeCopyW(best, kEnumChars, L"E");
            result = 1;
            break;
        }
        if (IsPrintable(name[0]) && holds(name)) {
            result = 2;
            // Compares just the first characters, and strictly, so of two names with the same
            // first character the one enumerated earlier stays: B2 followed by B1 keeps B2.
            if (name[0] < best[0]) SafeCopyW(best, kEnumChars, name);
        }
    }
    // Every way out of the loop is a break, so the key is closed here on all paths; a return
    // inside the loop would leak it.
    Reg().CloseKey(key);
    if (result != 0) SafeCopyNW(out, count, best, kEnumChars);
    return result;
}

// ------------------------------------------------------------ printer key and data

int CData::CreatePrinterKey(const wchar_t* basePath, int view) {
    wchar_t name[MAX_PATH], path[520];
    CopyCommaNameW(name, MAX_PATH, m_szPrinterName);
    JoinInto(path, 520, {basePath != nullptr ? basePath : L"", name});
    return Reg().CreateKeyWithAclViews(path, nullptr, view, kRouteByPath);
}

int CData::EnsurePrinterKey(int view) {
    // Without a buffer this merely asks whether the key's default value can be read. The test uses
    // the caller's view, but a missing key is created with kViewBoth.
    if (RegReadPortValue(kRegBaseKeyDefault, nullptr, nullptr, view) == ERROR_SUCCESS) return 1;
    return CreatePrinterKey(L"SOFTWARE\\VEXOR\\PRINTER\\", kViewBoth);
}

DWORD CData::GetPrinterDataValue(HANDLE printer, const wchar_t* valueName, DWORD* type, BYTE* data, DWORD size,
                                 DWORD* needed) {
    // Null pointers are refused here, before the spooler is called. A buffer that is too small is
    // left to the spooler, which answers ERROR_MORE_DATA and puts the required bytes in needed.
    if (valueName == nullptr || type == nullptr || data == nullptr || needed == nullptr) return ERROR_FILE_NOT_FOUND;
    return GetPrinterDataW(printer, const_cast<wchar_t*>(valueName), type, data, size, needed);
}

DWORD CData::SetPrinterDataValue(HANDLE printer, const wchar_t* valueName, DWORD type, const BYTE* data, DWORD size) {
    if (type == REG_SZ && (valueName == nullptr || data == nullptr)) return ERROR_FILE_NOT_FOUND;
    return SetPrinterDataW(printer, const_cast<wchar_t*>(valueName), type, const_cast<BYTE*>(data), size);
}

// The stored record is copied only as far as the spooler has it: what a
// record of another driver lacks up to the count stays zero.
int CData::ReadPrinterDefaultDevMode(void* record, DWORD size) {
    if (record == nullptr) return 0;
    PrinterInfo2 info(m_hPrinter);
    if (info.get() == nullptr || info.get()->pDevMode == nullptr) return 0;
    const DEVMODEW* stored = info.get()->pDevMode;
    size_t available = info.BytesFrom(stored);
    // The two size fields lie before dmFields, so they may be read only when at least that much of
    // the record is present.
    if (available >= offsetof(DEVMODEW, dmFields)) {
        const size_t declared = static_cast<size_t>(stored->dmSize) + stored->dmDriverExtra;
        if (declared < available) available = declared;
    }
    // The smallest of three sizes wins. With 1500 bytes available, 220 + 1000 declared and room
    // for 2000, 1220 bytes are copied and the last 780 are zeroed.
    const size_t copied = available < size ? available : size;
    std::memcpy(record, stored, copied);
    std::memset(static_cast<BYTE*>(record) + copied, 0, size - copied);
    return 1;
}

// The printer's information goes back whole with the new record in place
// of the old one; its security stays as it is.
int CData::WritePrinterDefaultDevMode(const void* record, DWORD size) {
    if (record == nullptr || size < sizeof(DEVMODEW)) return 0;
    const auto* header = static_cast<const DEVMODEW*>(record);
    // The spooler trusts the sizes in the header, so a record that declares more than the caller
    // supplied must be refused, or memory behind it would be read.
    if (static_cast<DWORD>(header->dmSize) + header->dmDriverExtra > size) return 0;
    PrinterOwner printer;
    // Changing a printer needs administrative access, so a handle of its own is opened here; for a
    // user without that right the open fails and the result is 0.
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(m_szPrinterName, printer.put(), &access)) return 0;
    PrinterInfo2 info(printer.get());
    if (info.get() == nullptr) return 0;
    // The block only borrows the caller's record, which must stay valid until SetPrinterW returns.
    info.get()->pDevMode = reinterpret_cast<DEVMODEW*>(const_cast<void*>(record));
    // With a null pointer here the spooler leaves the printer's security descriptor alone.
    info.get()->pSecurityDescriptor = nullptr;
    return SetPrinterW(printer.get(), 2, reinterpret_cast<BYTE*>(info.get()), 0) ? 1 : 0;
}

int CData::GetDevmodeNamePath(wchar_t* out, size_t count) {
    return Flnx().CreateSharedDataFolder(GetModelNamePtr(), out, count);
}

int CData::FlnxGetSystemPath(wchar_t* out, size_t count) { return Flnx().GetSystemDir(out, count); }
int CData::FlnxGetWindowsPath(wchar_t* out, size_t count) { return Flnx().GetWindowsDir(out, count); }

// ------------------------------------------------------------ elevation policy

namespace {

constexpr wchar_t kElevationPolicyKey[] = L"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\";
// Length of a GUID's text without braces: 32 hexadecimal digits and 4 hyphens.
constexpr DWORD kGuidChars = 36;
// The browser starts the program without asking.
constexpr DWORD kSilentElevation = 3;

}  // namespace

int CData::RegisterElevationPolicy(int kind) {
    // Without the browser's policy key there is nothing to register under, which counts as
    // success. The result 1 therefore means registered now, registered earlier or not needed.
    if (Reg().QueryValueDirect(nullptr, nullptr, kRegElevationPolicyKeyDefault, nullptr, nullptr, kViewDefault) != ERROR_SUCCESS) return 1;
    wchar_t dataFile[MAX_PATH];
    if (!Flnx().GetDataFilePath(dataFile, MAX_PATH)) return 0;
    wchar_t program[MAX_PATH] = {};
    const wchar_t* valueName;
    if (kind == 1) {
        valueName = L"APP1";
        if (!CReg::ElevationPrePrintProgram(dataFile, program, MAX_PATH)) return 0;
    } else if (kind == 2) {
        valueName = L"APP2";
        if (!GetToolProgramPath(program)) return 0;
    } else {
        return 0;
    }
    if (program[0] == 0) return 0;

    // The removal compares the key's values with these.
    wchar_t folder[MAX_PATH];
    if (!CReg::ElevationAppPath(dataFile, folder, MAX_PATH)) return 0;

    wchar_t stored[kGuidChars + 1] = {};
    DWORD size = sizeof stored;
    // An id already stored under APP1 or APP2 marks the program as registered. This keeps repeated
    // calls from adding a new GUID key each time.
    if (RegQueryIdValueAt(nullptr, valueName, kRegModelNamed, stored, &size, kViewDefault) == ERROR_SUCCESS) return 1;

    GUID guid;
    RPC_WSTR text = nullptr;
    if (CoCreateGuid(&guid) != S_OK || UuidToStringW(&guid, &text) != RPC_S_OK || text == nullptr) return 0;
    wchar_t guidText[kGuidChars + 1];
    SafeCopyNW(guidText, kGuidChars + 1, reinterpret_cast<const wchar_t*>(text), kGuidChars);
    // The text belongs to the RPC runtime and is freed right after the copy, so the later returns
    // have nothing to release.
    RpcStringFreeW(&text);

    wchar_t key[520];
    if (!SafeFormatW(key, 520, L"%s{%s}", kElevationPolicyKey, guidText)) return 0;
    if (Reg().CreateKeyOfType(key, kKeyElevationPolicy, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    // String sizes are passed in bytes and include the terminator.
    auto bytes = [](const wchar_t* text) { return static_cast<DWORD>((SafeLengthW(text, MAX_PATH) + 1) * sizeof(wchar_t)); };
    const DWORD policy = kSilentElevation;
    if (Reg().SetValueDirect(key, L"AppName", kRegElevationText, REG_SZ, program, bytes(program), kViewDefault) != ERROR_SUCCESS ||
        Reg().SetValueDirect(key, L"AppPath", kRegElevationText, REG_SZ, folder, bytes(folder), kViewDefault) != ERROR_SUCCESS ||
        Reg().SetValueDirect(key, L"Policy", kRegElevationWord, REG_DWORD, &policy, sizeof policy, kViewDefault) != ERROR_SUCCESS)
        return 0;
    // The id is stored last, without braces. If an earlier step fails, no id is recorded and the
    // next call tries again with a new GUID; storing it first would make a half-written policy
    // look complete.
    return RegSetIdValueAt(nullptr, valueName, kRegModelNamed, REG_SZ, guidText, (kGuidChars + 1) * sizeof(wchar_t),
                           kViewDefault) == ERROR_SUCCESS
               ? 1
               : 0;
}

// The job monitor that the tool library names for the printer.
int CData::GetToolProgramPath(wchar_t* out) {
    if (out == nullptr) return 0;
    ToolQuery query;
    const ToolQueryStatus status = query.Run(Flnx(), m_szPrinterName, GetModelNamePtr(), false);
    // NothingKnown also succeeds, so a result of 1 doesn't promise a program name;
    // RegisterElevationPolicy tests the text for being empty afterwards. The output must hold
    // MAX_PATH characters.
    if (status != ToolQueryStatus::Answered && status != ToolQueryStatus::NothingKnown) return 0;
    SafeCopyW(out, MAX_PATH, query.Text(&ToolRecord::jobMonitorProgram));
    return 1;
}
