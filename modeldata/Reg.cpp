#include "Reg.h"

#include <winspool.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

#include "base/FileCache.h"
#include "base/OpenSecurity.h"
#include "base/TextPath.h"
#include "VXFile.h"
#include "base/StringHelpers.h"

namespace {

constexpr wchar_t kDataSection[] = L"User Mode Printer Driver Information";
#if defined(_WIN64)
constexpr wchar_t kBrokerKey[] = L"QZKAPA0164";
#else
constexpr wchar_t kBrokerKey[] = L"QZKAPA01";
#endif
constexpr wchar_t kMissing[] = L"Error";
constexpr wchar_t kMakerPrefix[] = L"SOFTWARE\\VEXOR";
constexpr wchar_t kBasePath[] = L"SOFTWARE\\VEXOR\\PRINTER";
constexpr wchar_t kLegacyPrefix[] = L"SOFTWARE\\VEXOR\\VQPrinter4";
constexpr wchar_t kPrintersPath[] = L"System\\CurrentControlSet\\control\\Print\\Printers\\";
constexpr wchar_t kElevationPolicyPath[] = L"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\";
constexpr wchar_t kCcmPlaceholder[] = L"\\XXXXXXXXXXXXXXXXXX";
constexpr REGSAM kWriteOpenAccess = 0x2001F;  // KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY
constexpr int kBrokerMissing = ERROR_INVALID_DATA;  // 13
constexpr int kNotAvailable = ERROR_FILE_NOT_FOUND;  // 2: uninitialised, unknown id, missing argument

REGSAM ViewBits(int view) {
    switch (view) {
        case kView64: return KEY_WOW64_64KEY;
        case kView32: return KEY_WOW64_32KEY;
        default: return 0;
    }
}

// Runs a step once, or in both views for view 4: then 0 only when both
// steps succeed, else 1.
template <typename Step>
int ForViews(int view, Step step) {
    if (view == kViewBoth) {
        int first = step(kView64);
        int second = step(kView32);
        return first == 0 && second == 0 ? 0 : 1;
    }
    return step(view == kView64 || view == kView32 ? view : kViewDefault);
}

// A text value read into a buffer of capacity bytes ends within it.
void TerminateText(void* buffer, DWORD capacity, DWORD read) {
    auto* text = static_cast<wchar_t*>(buffer);
    DWORD chars = capacity / sizeof(wchar_t);
    if (chars == 0) return;
    DWORD readChars = read / sizeof(wchar_t);
    if (readChars > chars) readChars = chars;
    if (wmemchr(text, 0, readChars) != nullptr) return;
    text[readChars < chars ? readChars : chars - 1] = 0;
}

bool IsNt50() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
}

// The value-id table and the store's other id lists, one row per id. The
// lists are those of the operations that know an id besides the table.
enum class RegRoot : unsigned char { Machine, User, Users };

enum RegList : unsigned {
    kInTable = 1u << 0,      // CReg::LookupValueId and the value-id operations
    kOlderRead = 1u << 1,    // CReg::QueryValue
    kOlderWrite = 1u << 2,   // CReg::SetValue
    kModelDelete = 1u << 3,  // CReg::DeleteValue, under the model key
    kPort = 1u << 4,         // the port and provider reads and writes
    kPortDelete = 1u << 5,   // CReg::DeletePortValue
    kDirectRead = 1u << 6,   // CReg::QueryValueDirect
    kDirectWrite = 1u << 7,  // CReg::SetValueDirect
};

struct RegValueRow {
    RegValue id;
    RegRoot root;
    RegKeyType key;
    const wchar_t* name;  // nullptr: the caller's; "": the key's default value
    DWORD type;           // REG_NONE: the caller's
    DWORD size;           // 0: the caller's
    unsigned lists;
};

constexpr RegRoot HKLM = RegRoot::Machine;
constexpr RegRoot HKCU = RegRoot::User;
constexpr unsigned kOlder = kInTable | kOlderRead | kOlderWrite;
constexpr unsigned kPortValue = kOlder | kPort;
constexpr DWORD kText = 520;  // bytes of a text value: 260 characters

// clang-format off
constexpr RegValueRow kValueRows[] = {
    // The default value of each numbered key type.
    {kRegPrinterKeyDefault, HKLM, kKeyPrinter, L"", REG_SZ, kText, kInTable | kOlderRead},
    {kRegModelKeyDefault, HKLM, kKeyModel, L"", REG_SZ, kText, kInTable | kOlderRead},
    {kRegUserModelKeyDefault, HKCU, kKeyUserModel, L"", REG_SZ, kText, kInTable | kOlderRead},
    {kRegBaseKeyDefault, HKLM, kKeyBase, L"", REG_SZ, kText, kInTable | kOlderRead},
    {kRegDriverDataKeyDefault, HKLM, kKeyDriverData, L"", REG_SZ, kText, kInTable | kOlderRead},
    {kRegVqPrinterKeyDefault, HKLM, kKeyVqPrinter, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegVqApiKeyDefault, HKLM, kKeyVqApi, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegOldVqApiPortsKeyDefault, HKLM, kKeyOldVqApiPorts, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegLptKeyDefault, HKLM, kKeyLpt, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegShareKeyDefault, HKLM, kKeyShare, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegSAgentKeyDefault, HKLM, kKeySAgent, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegVqProfileKeyDefault, HKLM, kKeyVqProfile, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegLptEnvKeyDefault, HKLM, kKeyLptEnv, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegShareEnvKeyDefault, HKLM, kKeyShareEnv, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegSAgentEnvKeyDefault, HKLM, kKeySAgentEnv, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegProviderLptKeyDefault, HKLM, kKeyProviderLpt, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegSAProfileKeyDefault, HKLM, kKeySAProfile, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegMakerKeyDefault, HKLM, kKeyMaker, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegProviderKeyDefault, HKLM, kKeyProvider, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegSAKeyDefault, HKLM, kKeySA, L"", REG_SZ, kText, kInTable | kOlderRead | kPort},
    {kRegResourceLocaleKeyDefault, HKLM, kKeyResourceLocale, L"", REG_SZ, kText, kInTable},
    {kRegSolverKeyDefault, HKLM, kKeySolver, L"", REG_SZ, kText, kInTable},
    {kRegSupportUrlKeyDefault, HKLM, kKeySupportUrl, L"", REG_SZ, kText, kInTable},
    {kRegWindowsVersionKeyDefault, HKLM, kKeyWindowsVersion, L"", REG_SZ, kText, kInTable},
    {kRegCalibrationKeyDefault, HKLM, kKeyCalibration, L"", REG_SZ, kText, kInTable},
    {kRegTamsworthKeyDefault, HKLM, kKeyTamsworth, L"", REG_SZ, kText, kInTable},
    {kRegShellFoldersKeyDefault, HKLM, kKeyShellFolders, L"", REG_SZ, kText, kInTable},
    {kRegModelSubKeyDefault, HKLM, kKeyModelSub, L"", REG_SZ, kText, kInTable},
    {kRegSpoolerPrinterKeyDefault, HKLM, kKeySpoolerPrinter, L"", REG_SZ, kText, kInTable},
    {kRegPreInstallKeyDefault, HKLM, kKeyPreInstall, L"", REG_SZ, kText, kInTable},
    // Read directly only to learn whether the key opens.
    {kRegElevationPolicyKeyDefault, HKLM, kKeyElevationPolicy, L"", REG_SZ, kText, kInTable | kDirectRead},
    {kRegUserWindowsKeyDefault, HKLM, kKeyUserWindows, L"", REG_SZ, kText, kInTable},
    {kRegUserDevicesKeyDefault, HKLM, kKeyUserDevices, L"", REG_SZ, kText, kInTable},
    {kRegAtPath, HKLM, kKeyGivenPath, nullptr, REG_NONE, 0, kOlder | kDirectRead | kDirectWrite},
    {kRegVqTime, HKLM, kKeyPrinter, L"VQ_TIME", REG_BINARY, 16, kInTable | kOlderRead},
    {kRegVqStatus, HKLM, kKeyPrinter, L"VQ_STATUS", REG_BINARY, 256, kOlder},
    {kRegTempFilePath, HKLM, kKeyModel, L"TempFilePath", REG_SZ, kText, kOlder | kModelDelete},
    {kRegVqHjfkOption, HKLM, kKeyPrinter, L"VQ_HJFKOPTION", REG_BINARY, 2, kOlder},
    {kRegVxFilesPath, HKLM, kKeyModel, L"VXFilesPath", REG_SZ, kText, kOlder | kModelDelete},
    {kRegPmFlag, HKLM, kKeyModel, L"PMFlag", REG_DWORD, 4, kOlder},
    {kRegInkInf, HKLM, kKeyPrinter, L"INKINF", REG_BINARY, 32, kOlder},
    {kRegInkCheck, HKLM, kKeyPrinter, L"INKCHECK", REG_DWORD, 4, kOlder},
    {kRegVqPaperFlag, HKLM, kKeyPrinter, L"VQPaperFlag", REG_DWORD, 4, kOlder},
    {kRegPaperCheck, HKLM, kKeyModel, L"PaperCheck", REG_DWORD, 4, kOlder | kModelDelete},
    {kRegVqPrnStatus, HKLM, kKeyPrinter, L"VQ_PRNSTATUS", REG_BINARY, 20, kOlder},
    {kRegVqFlag, HKLM, kKeyPrinter, L"VQ_FLAG", REG_BINARY, 4, kOlder},
    {kRegTempFilePathAlias, HKLM, kKeyModel, L"TempFilePath", REG_SZ, kText, kOlder | kModelDelete},
    {kRegCutterInfo, HKLM, kKeyPrinter, L"CUTTERINFO", REG_DWORD, 4, kOlder},
    {kRegVqHeadId, HKLM, kKeyPrinter, L"VQ_HEADID", REG_BINARY, 112, kOlder},
    {kRegMesDlgFlag, HKCU, kKeyUserModel, L"MESDLG_FLAG", REG_DWORD, 4, kOlder},
    {kRegPlatenInf, HKLM, kKeyModel, L"PLATENINF", REG_DWORD, 4, kOlder},
    {kRegTempFilePathUser, HKLM, kKeyModel, L"TempFilePathUser", REG_SZ, kText, kOlder},
    {kRegKtxParamFile, HKLM, kKeyModel, L"KTXParamFile", REG_SZ, kText, kOlder | kDirectRead | kDirectWrite},
    {kRegSilent, HKLM, kKeyModel, L"Silent", REG_DWORD, 4, kOlder},
    {kRegVqStacker, HKLM, kKeyPrinter, L"VQ_STACKER", REG_DWORD, 4, kOlder},
    {kRegVqPgPos, HKLM, kKeyPrinter, L"VQ_PGPOS", REG_DWORD, 4, kOlder},
    {kRegVqOvTemp, HKLM, kKeyPrinter, L"VQ_OVTEMP", REG_DWORD, 4, kOlder},
    {kRegBinInfo, HKLM, kKeyPrinter, L"VX_BININFO", REG_DWORD, 4, kOlder},
    // The older list reads these two elsewhere (CReg::OlderListKeyPath).
    {kRegSolverKeyFile, HKLM, kKeySolver, L"KeyFile", REG_SZ, kText, kInTable | kOlderRead | kDirectRead},
    {kRegSupportUrl, HKLM, kKeySupportUrl, L"TSupportURL", REG_SZ, kText, kInTable | kOlderRead | kDirectRead},
    {kRegInkLevel, HKLM, kKeyPrinter, L"VX_INKLEVEL", REG_DWORD, 4, kOlder},
    {kRegVqApiPath, HKLM, kKeyVqApi, L"Path", REG_SZ, kText, kPortValue | kPortDelete},
    {kRegLptPath, HKLM, kKeyLpt, L"Path", REG_SZ, kText, kPortValue | kPortDelete},
    {kRegSharePath, HKLM, kKeyShare, L"Path", REG_SZ, kText, kPortValue | kPortDelete},
    {kRegSAgentPath, HKLM, kKeySAgent, L"Path", REG_SZ, kText, kPortValue | kPortDelete},
    {kRegAllowMonitoring, HKLM, kKeySAgent, L"AllowMonitoring", REG_DWORD, 4, kPortValue | kPortDelete},
    {kRegVqProfileNamed, HKLM, kKeyVqProfile, nullptr, REG_SZ, kText, kPortValue | kPortDelete},
    {kRegDevIdNoChkTime, HKLM, kKeyLptEnv, L"DevIDNoChkTime", REG_DWORD, 4, kPortValue},
    {kRegStatusNoChkTime, HKLM, kKeyShareEnv, L"StatusNoChkTime", REG_DWORD, 4, kPortValue},
    {kRegRcvCmdTimeOut, HKLM, kKeySAgentEnv, L"SS_VQRcvCmdTimeOut", REG_DWORD, 4, kPortValue},
    {kRegLptSa, HKLM, kKeyProviderLpt, L"LPTSA", REG_SZ, kText, kPortValue | kPortDelete},
    {kRegSAProfileNamed, HKLM, kKeySAProfile, nullptr, REG_SZ, kText, kPortValue | kPortDelete},
    {kRegIwfInfo, HKLM, kKeyPrinter, L"VXIWF_INFO", REG_BINARY, 8, kOlder},
    {kRegHtInfo, HKLM, kKeyPrinter, L"VXHT_INFO", REG_BINARY, 8, kOlder},
    {kRegRtInfo, HKLM, kKeyPrinter, L"VXRT_INFO", REG_DWORD, 4, kOlder},
    {kRegQtmSetting, HKLM, kKeyModel, L"QTMSetting", REG_DWORD, 4, kOlder | kModelDelete | kDirectRead},
    {kRegHpiInfo, HKLM, kKeyPrinter, L"HPIInfo", REG_DWORD, 4, kOlder},
    {kRegHighPrecisionId, HKLM, kKeyPrinter, L"HighPrecisionID", REG_BINARY, 0, kOlder},
    {kRegCriInfo, HKLM, kKeyPrinter, L"CRIInfo", REG_DWORD, 4, kOlder},
    {kRegSerialNo, HKLM, kKeyPrinter, L"SerialNo", REG_SZ, kText, kOlder},
    {kRegCalibrationFlag, HKLM, kKeyCalibration, L"Flag", REG_DWORD, 4, kOlder | kDirectRead},
    {kRegCalFn, HKLM, kKeyCalibration, L"CalFN", REG_SZ, kText, kOlder | kDirectRead},
    {kRegPaperRemain, HKLM, kKeyPrinter, L"PaperRemain", REG_DWORD, 4, kOlder},
    {kRegDlgPos, HKCU, kKeyUserModel, L"DLGPOS", REG_BINARY, 16, kInTable},
    {kRegPmSetting, HKLM, kKeyModel, L"PMSetting", REG_DWORD, 4, kInTable | kDirectRead},
    {kRegTamsworthInstallPath, HKLM, kKeyTamsworth, L"InstallPath", REG_SZ, kText, kInTable | kDirectRead},
    {kRegTamsworthExe, HKLM, kKeyTamsworth, L"EXE", REG_SZ, kText, kInTable | kDirectRead},
    {kRegPersonalFolder, HKCU, kKeyShellFolders, L"Personal", REG_SZ, kText, kInTable},
    {kRegBrsInfo, HKLM, kKeyPrinter, L"BRSInfo", REG_DWORD, 4, kInTable},
    {kRegBrsResult, HKLM, kKeyModelSub, L"BRSResult", REG_DWORD, 4, kInTable},
    {kRegBrsFileName, HKLM, kKeyModelSub, L"BRSFileName", REG_SZ, kText, kInTable},
    {kRegBrsExtractFileName, HKLM, kKeyModelSub, L"BRSExtractFileName", REG_SZ, kText, kInTable},
    {kRegPpck, HKLM, kKeyPrinter, L"PPCK", REG_DWORD, 4, kInTable},
    {kRegPreInstallDefaultPrinter, HKLM, kKeyPreInstall, L"DefaultPrinter", REG_DWORD, 4,
     kInTable | kDirectRead | kDirectWrite},
    {kRegDuplexInfo, HKLM, kKeyPrinter, L"DUPLEXINFO", REG_DWORD, 4, kInTable},
    {kRegPrintPreviewOff, HKLM, kKeyPrinter, L"PRINTPREVIEWOFF", REG_DWORD, 4, kInTable},
    {kRegAutoBinDefMedia, HKLM, kKeyPrinter, L"AUTO_BIN_DEF_MEDIA", REG_DWORD, 4, kInTable},
    {kRegAutoBinDefSize, HKLM, kKeyPrinter, L"AUTO_BIN_DEF_SIZE", REG_DWORD, 4, kInTable},
    {kRegModelNamed, HKLM, kKeyModel, nullptr, REG_SZ, kText, kInTable | kModelDelete},
    {kRegElevationText, HKLM, kKeyElevationPolicy, nullptr, REG_SZ, kText, kInTable | kDirectWrite},
    {kRegElevationWord, HKLM, kKeyElevationPolicy, nullptr, REG_DWORD, 4, kInTable | kDirectWrite},
    {kRegIkInfo, HKLM, kKeyPrinter, L"IKInfo", REG_BINARY, 0, kInTable},
    // A user's devices under HKEY_USERS: the caller's type on writes.
    {kRegUserDevice, RegRoot::Users, kKeyUserWindows, L"Device", REG_NONE, kText, kDirectRead | kDirectWrite},
    {kRegUserDeviceNamed, RegRoot::Users, kKeyUserDevices, nullptr, REG_NONE, kText, kDirectRead},
    {kRegColorInkSave, HKLM, kKeyPrinter, L"ColorInkSave", REG_DWORD, 4, kInTable},
};
// clang-format on

constexpr bool RowsAscend() {
    for (size_t i = 1; i < sizeof kValueRows / sizeof kValueRows[0]; ++i)
        if (kValueRows[i - 1].id >= kValueRows[i].id) return false;
    return true;
}
static_assert(RowsAscend(), "value ids are listed once, in ascending order");

// The row of an id that one of the lists knows, else nullptr.
const RegValueRow* FindRow(RegValueId id, unsigned lists) {
    const RegValueRow* end = std::end(kValueRows);
    const RegValueRow* row =
        std::lower_bound(std::begin(kValueRows), end, id, [](const RegValueRow& r, RegValueId v) { return r.id < v; });
    return row != end && row->id == id && (row->lists & lists) != 0 ? row : nullptr;
}

HKEY RootKey(RegRoot root) {
    switch (root) {
        case RegRoot::User: return HKEY_CURRENT_USER;
        case RegRoot::Users: return HKEY_USERS;
        default: return HKEY_LOCAL_MACHINE;
    }
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The ids 0 to 35 stand for the default value of their key.
bool IsKeyDefault(const RegValueRow& row) { return row.name != nullptr && row.name[0] == 0; }

// The older list writes the print-mode flag as binary data and reads it as
// a word; it keeps the caller's size for the serial number and the
// calibration file name.
DWORD OlderWriteType(const RegValueRow& row) { return row.id == kRegPmFlag ? REG_BINARY : row.type; }

DWORD OlderReadSize(const RegValueRow& row) {
    if (row.id == kRegSerialNo || row.id == kRegCalFn) return 0;
    if (row.id == kRegPmFlag) return 2;
    return row.size;
}

}  // namespace

// ---------------------------------------------------------------- tables

bool CReg::LookupValueId(RegValueId id, RegValueInfo& info) {
    info = RegValueInfo{};
    info.root = HKEY_LOCAL_MACHINE;
    const RegValueRow* row = FindRow(id, kInTable);
    if (row == nullptr) return false;
    info.root = RootKey(row->root);
    info.keyType = row->key;
    info.valueName = row->name;
    info.type = row->type;
    info.size = row->size;
    return true;
}

bool CReg::MakeKeyPath(RegKeyType keyType, const wchar_t* path, wchar_t* out, size_t count) const {
    const wchar_t* tail = path ? path : L"";
    const wchar_t* vq = m_szVQPrinterKey;
    switch (keyType) {
        case kKeyPrinter: JoinInto(out, count, {m_szPrinterKey}); return true;
        case kKeyModel: case kKeyUserModel: JoinInto(out, count, {m_szModelKey}); return true;
        case kKeyBase: JoinInto(out, count, {m_szBaseKey}); return true;
        case kKeyDriverData: JoinInto(out, count, {m_szDriverDataKey}); return true;
        case kKeyVqPrinter: JoinInto(out, count, {vq}); return true;
        case kKeyVqApi: JoinInto(out, count, {vq, L"\\VQAPI4"}); return true;
        case kKeyOldVqApiPorts: JoinInto(out, count, {vq, L"\\OldVQAPIPorts"}); return true;
        case kKeyLpt: JoinInto(out, count, {vq, L"\\LPT4"}); return true;
        case kKeyShare: JoinInto(out, count, {vq, L"\\SHARE4"}); return true;
        case kKeySAgent: JoinInto(out, count, {vq, L"\\SAgent4"}); return true;
        case kKeyVqProfile: JoinInto(out, count, {vq, L"\\Profile"}); return true;
        case kKeyLptEnv: JoinInto(out, count, {vq, L"\\LPT4\\Env"}); return true;
        case kKeyShareEnv: JoinInto(out, count, {vq, L"\\SHARE4\\Env"}); return true;
        case kKeySAgentEnv: JoinInto(out, count, {vq, L"\\SAgent4\\Env"}); return true;
        case kKeyProviderLpt: JoinInto(out, count, {m_szVQProviderLptKey}); return true;
        case kKeySAProfile: JoinInto(out, count, {m_szSAProfileKey}); return true;
        case kKeyMaker: JoinInto(out, count, {kMakerPrefix}); return true;
        case kKeyProvider: JoinInto(out, count, {m_szVQProviderKey}); return true;
        case kKeySA: JoinInto(out, count, {m_szSAKey}); return true;
        case kKeyResourceLocale: JoinInto(out, count, {L"Control Panel\\desktop\\ResourceLocale"}); return true;
        case kKeySolver: JoinInto(out, count, {m_szBaseKey, m_szModelName, L" PSOLVER", L"\\", tail}); return true;
        case kKeySupportUrl: JoinInto(out, count, {m_szBaseKey, m_szModelName, L" TS_URL", L"\\", tail}); return true;
        case kKeyWindowsVersion: JoinInto(out, count, {L"Software\\Microsoft\\Windows\\CurrentVersion"}); return true;
        case kKeyCalibration: JoinInto(out, count, {m_szCalibrationKey, tail}); return true;
        case kKeyTamsworth: JoinInto(out, count, {L"SOFTWARE\\VEXOR\\VEXOR Tamsworth"}); return true;
        case kKeyShellFolders:
            JoinInto(out, count, {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"});
            return true;
        case kKeyModelSub: JoinInto(out, count, {m_szBaseKey, m_szModelName, L"\\", tail}); return true;
        case kKeySpoolerPrinter: {
            wchar_t printer[MAX_PATH];
            CopyCommaNameW(printer, MAX_PATH, m_szPrinterName);
            JoinInto(out, count, {kPrintersPath, printer});
            return true;
        }
        case kKeyPreInstall: JoinInto(out, count, {L"SOFTWARE\\VEXOR\\PreInstall\\", m_szModelName}); return true;
        case kKeyElevationPolicy: JoinInto(out, count, {path ? path : kElevationPolicyPath}); return true;
        case kKeyUserWindows:
            if (!path) return false;
            JoinInto(out, count, {path, L"\\", L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows"});
            return true;
        case kKeyUserDevices:
            if (!path) return false;
            JoinInto(out, count, {path, L"\\", L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices"});
            return true;
        case kKeyGivenPath:
            if (!path) return false;
            JoinInto(out, count, {path});
            return true;
        default: return false;
    }
}

int CReg::CheckLegacyPortKey(const wchar_t* keyPath) {
    if (!StartsWithNoCase(keyPath, kLegacyPrefix, 25)) return 0;
    return IsNt50() ? 1 : -1;
}

// ------------------------------------------------------ life and binding

CReg::CReg()
    : m_wInitialised(0), m_hPrinter(nullptr), m_hBroker(nullptr), m_bOwnsBroker(false), m_pfnCreateKey(nullptr), m_pfnOpenKey(nullptr),
      m_pfnDeleteKey(nullptr), m_pfnEnumKey(nullptr), m_pfnQueryValue(nullptr), m_pfnDeleteValue(nullptr),
      m_pfnSetValue(nullptr), m_pfnUnused17(nullptr), m_pfnQueryInfo(nullptr), m_pfnCloseKey(nullptr),
      m_pfnNotify(nullptr) {
    for (wchar_t* text : {m_szPrinterKey, m_szModelKey, m_szBaseKey, m_szVQPrinterKey, m_szVQProviderLptKey,
                          m_szSAProfileKey, m_szMakerKey, m_szVQProviderKey, m_szSAKey, m_szCalibrationKey,
                          m_szPrinterName, m_szModelName})
        text[0] = 0;
    m_szDriverDataKey[0] = 0;
    JoinInto(m_szVQPrinterKey, MAX_PATH, {L"SOFTWARE", L"\\", L"VEXOR", L"\\", L"VQPrinter4"});
    JoinInto(m_szVQProviderLptKey, MAX_PATH, {L"SOFTWARE", L"\\", L"VEXOR", L"\\", L"VQProvider3", L"\\", L"LPT"});
    JoinInto(m_szSAProfileKey, MAX_PATH, {L"SOFTWARE", L"\\", L"VEXOR", L"\\", L"SA", L"\\", L"Profile"});
    JoinInto(m_szVQProviderKey, MAX_PATH, {L"SOFTWARE", L"\\", L"VEXOR", L"\\", L"VQProvider3"});
    JoinInto(m_szSAKey, MAX_PATH, {L"SOFTWARE", L"\\", L"VEXOR", L"\\", L"SA"});
}

CReg::~CReg() {
    if (m_hBroker != nullptr && m_bOwnsBroker) FreeLibrary(m_hBroker);
}

void CReg::BuildKeyPaths() {
    wchar_t printer[MAX_PATH];
    CopyCommaNameW(printer, MAX_PATH, m_szPrinterName);
    JoinInto(m_szBaseKey, MAX_PATH, {kBasePath, L"\\"});
    JoinInto(m_szPrinterKey, MAX_PATH, {m_szBaseKey, m_szModelName, L"\\", printer});
    JoinInto(m_szModelKey, MAX_PATH, {m_szBaseKey, m_szModelName});
    JoinInto(m_szDriverDataKey, 520, {kPrintersPath, printer, L"\\PrinterDriverData"});
    JoinInto(m_szMakerKey, MAX_PATH, {L"SOFTWARE", L"\\", L"VEXOR"});
    wchar_t brand[64];
    SafeFormatW(brand, 64, L"%s %s\\", L"VEXOR", L"Quillmere");
    JoinInto(m_szCalibrationKey, MAX_PATH, {m_szBaseKey, brand, m_szModelName, L"\\"});
}

int CReg::Init(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
    return InitWithDataFile(printerName, modelName, printer, nullptr);
}

namespace {

// The broker libraries of the process, by path: each is loaded once and kept
// while the process runs, as every settings object of every thread binds it.
// Guarded by g_brokerLock.
SRWLOCK g_brokerLock = SRWLOCK_INIT;
struct LoadedBroker {
    wchar_t path[MAX_PATH];
    HMODULE module;
};
constexpr int kMostBrokers = 8;
LoadedBroker g_brokers[kMostBrokers] = {};
int g_brokerCount = 0;

HMODULE SharedBroker(const wchar_t* path) {
    AcquireSRWLockShared(&g_brokerLock);
    HMODULE found = nullptr;
    for (int i = 0; i < g_brokerCount && found == nullptr; ++i)
        if (_wcsicmp(g_brokers[i].path, path) == 0) found = g_brokers[i].module;
    ReleaseSRWLockShared(&g_brokerLock);
    if (found != nullptr) return found;

    // Loaded outside the lock: the loader takes its own.
    HMODULE module = LoadLibraryExW(path, nullptr, 0);
    if (module == nullptr) return nullptr;
    AcquireSRWLockExclusive(&g_brokerLock);
    for (int i = 0; i < g_brokerCount && found == nullptr; ++i)
        if (_wcsicmp(g_brokers[i].path, path) == 0) found = g_brokers[i].module;
    if (found == nullptr && g_brokerCount < kMostBrokers) {
        SafeCopyW(g_brokers[g_brokerCount].path, MAX_PATH, path);
        g_brokers[g_brokerCount].module = module;
        ++g_brokerCount;
        found = module;
        module = nullptr;
    }
    ReleaseSRWLockExclusive(&g_brokerLock);
    // Another thread's load won, or the table is full: this load is not
    // kept (a full table's broker is loaded afresh by each store).
    if (module != nullptr && found != nullptr) FreeLibrary(module);
    return found != nullptr ? found : module;
}

}  // namespace

int CReg::InitWithDataFile(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer,
                           const wchar_t* dataFile) {
    if (printerName == nullptr || modelName == nullptr) return 0;
    SafeCopyW(m_szPrinterName, MAX_PATH, printerName);
    SafeCopyW(m_szModelName, MAX_PATH, modelName);
    BuildKeyPaths();
    m_wInitialised = 1;
    m_hPrinter = printer;
    wchar_t libraryPath[MAX_PATH];
    if (!LocateLibrary(dataFile, libraryPath)) return 0;
    HMODULE module = SharedBroker(libraryPath);
    if (module == nullptr) return 0;
    BindLibrary(module);
    // Only a broker that the process table could not keep is this store's.
    AcquireSRWLockShared(&g_brokerLock);
    bool shared = false;
    for (int i = 0; i < g_brokerCount && !shared; ++i) shared = g_brokers[i].module == module;
    ReleaseSRWLockShared(&g_brokerLock);
    m_bOwnsBroker = !shared;
    return 1;
}

bool CReg::LocateLibrary(const wchar_t* knownDataFile, wchar_t (&libraryPath)[MAX_PATH]) {
    if (m_hPrinter == nullptr) return false;
    wchar_t dataFile[MAX_PATH] = {};
    if (knownDataFile != nullptr && knownDataFile[0] != 0) {
        SafeCopyW(dataFile, MAX_PATH, knownDataFile);
    } else {
        DWORD needed = 0;
        GetPrinterDriverW(m_hPrinter, nullptr, 2, nullptr, 0, &needed);
        if (needed == 0) return false;
        HGLOBAL block = GlobalAlloc(GPTR, needed);
        if (block == nullptr) return false;
        auto* info = static_cast<DRIVER_INFO_2W*>(block);
        bool ok = GetPrinterDriverW(m_hPrinter, nullptr, 2, static_cast<BYTE*>(block), needed, &needed) &&
                  info->pDataFile != nullptr;
        if (ok) SafeCopyW(dataFile, MAX_PATH, info->pDataFile);
        GlobalFree(block);
        if (!ok) return false;
    }

    wchar_t value[MAX_PATH];
    CachedProfileString(kDataSection, kBrokerKey, kMissing, value, MAX_PATH, dataFile);
    if (wcscmp(value, kMissing) == 0) return false;
    // The broker is loaded by full path from the driver's folder only.
    if (value[0] == 0 || wcspbrk(value, L"\\/:") != nullptr) return false;
    wchar_t drive[3], directory[256];
    SplitDriveDirectory(dataFile, drive, directory);
    if (drive[0] == 0 && !(directory[0] == L'\\' && directory[1] == L'\\')) return false;
    JoinInto(libraryPath, MAX_PATH, {drive, directory, value});
    return true;
}

void CReg::BindLibrary(HMODULE module) {
    if (m_hBroker != nullptr && m_hBroker != module && m_bOwnsBroker) FreeLibrary(m_hBroker);
    m_hBroker = module;
    m_bOwnsBroker = true;
    auto bind = [this](int ordinal) {
        return GetProcAddress(m_hBroker, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)));
    };
    m_pfnCreateKey = reinterpret_cast<CreateKeyFn>(bind(2));
    m_pfnOpenKey = reinterpret_cast<OpenKeyFn>(bind(4));
    m_pfnDeleteKey = reinterpret_cast<DeleteKeyFn>(bind(6));
    m_pfnCloseKey = reinterpret_cast<CloseKeyFn>(bind(7));
    m_pfnEnumKey = reinterpret_cast<EnumKeyFn>(bind(9));
    m_pfnQueryInfo = reinterpret_cast<QueryInfoFn>(bind(19));
    m_pfnQueryValue = reinterpret_cast<QueryValueFn>(bind(11));
    m_pfnDeleteValue = reinterpret_cast<DeleteValueFn>(bind(13));
    m_pfnSetValue = reinterpret_cast<SetValueFn>(bind(15));
    m_pfnUnused17 = reinterpret_cast<UnusedFn>(bind(17));
    m_pfnNotify = reinterpret_cast<NotifyFn>(bind(20));
}

// ------------------------------------------------------------- routing

bool CReg::UsesBroker(HKEY root, const wchar_t* path, int mode) const {
    if (mode == kRoutedBroker) return true;
    if (mode == kRouteDirect || mode == kRoutedApi) return false;
    return root == HKEY_LOCAL_MACHINE && StartsWithNoCase(path, kMakerPrefix, 14);
}

LONG CReg::RoutedOpen(HKEY root, const wchar_t* path, REGSAM access, int mode, OpenedKey& out) {
    out.key = nullptr;
    if (UsesBroker(root, path, mode)) {
        out.mode = kRoutedBroker;
        return m_pfnOpenKey ? m_pfnOpenKey(root, path, 0, access, &out.key) : kBrokerMissing;
    }
    out.mode = kRoutedApi;
    return RegOpenKeyExW(root, path, 0, access, &out.key);
}

LONG CReg::RoutedCreate(HKEY root, const wchar_t* path, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                        DWORD* disposition, int mode, OpenedKey& out) {
    out.key = nullptr;
    if (UsesBroker(root, path, mode)) {
        out.mode = kRoutedBroker;
        return m_pfnCreateKey ? m_pfnCreateKey(root, path, 0, nullptr, options, access, security, &out.key, disposition)
                              : kBrokerMissing;
    }
    out.mode = kRoutedApi;
    return RegCreateKeyExW(root, path, 0, nullptr, options, access, security, &out.key, disposition);
}

LONG CReg::RoutedClose(const OpenedKey& key) {
    if (key.mode == kRoutedBroker) return m_pfnCloseKey ? m_pfnCloseKey(key.key) : kBrokerMissing;
    return RegCloseKey(key.key);
}

LONG CReg::RoutedQuery(const OpenedKey& key, const wchar_t* name, void* data, DWORD* size) {
    DWORD type = 0;
    if (key.mode == kRoutedBroker)
        return m_pfnQueryValue ? m_pfnQueryValue(key.key, name, nullptr, &type, static_cast<BYTE*>(data), size)
                               : kBrokerMissing;
    return RegQueryValueExW(key.key, name, nullptr, &type, static_cast<BYTE*>(data), size);
}

LONG CReg::RoutedSet(const OpenedKey& key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    if (key.mode == kRoutedBroker)
        return m_pfnSetValue ? m_pfnSetValue(key.key, name, 0, type, static_cast<const BYTE*>(data), size)
                             : kBrokerMissing;
    return RegSetValueExW(key.key, name, 0, type, static_cast<const BYTE*>(data), size);
}

LONG CReg::RoutedDeleteValue(const OpenedKey& key, const wchar_t* name) {
    if (key.mode == kRoutedBroker) return m_pfnDeleteValue ? m_pfnDeleteValue(key.key, name) : kBrokerMissing;
    return RegDeleteValueW(key.key, name);
}

LONG CReg::RoutedEnumKey(const OpenedKey& key, DWORD index, wchar_t* name, DWORD* nameLength) {
    FILETIME lastWrite;
    if (key.mode == kRoutedBroker)
        return m_pfnEnumKey ? m_pfnEnumKey(key.key, index, name, nameLength, nullptr, nullptr, nullptr, &lastWrite)
                            : kBrokerMissing;
    return RegEnumKeyExW(key.key, index, name, nameLength, nullptr, nullptr, nullptr, &lastWrite);
}

LONG CReg::RoutedQueryInfo(const OpenedKey& key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values) {
    if (key.mode == kRoutedBroker)
        return m_pfnQueryInfo ? m_pfnQueryInfo(key.key, nullptr, nullptr, nullptr, subKeys, maxSubKeyLength, nullptr,
                                               values, nullptr, nullptr, nullptr, nullptr)
                              : kBrokerMissing;
    return RegQueryInfoKeyW(key.key, nullptr, nullptr, nullptr, subKeys, maxSubKeyLength, nullptr, values, nullptr,
                            nullptr, nullptr, nullptr);
}

LONG CReg::RoutedDeleteKey(HKEY root, const wchar_t* path, REGSAM viewBits, int mode) {
    if (!UsesBroker(root, path, mode)) return RegDeleteKeyExW(root, path, viewBits, 0);
    if (m_pfnDeleteKey == nullptr) return kBrokerMissing;
    const wchar_t* leaf = path ? wcsrchr(path, L'\\') : nullptr;
    if (viewBits == 0 || root != HKEY_LOCAL_MACHINE || leaf == nullptr) return m_pfnDeleteKey(root, path);
    // The broker's delete takes no view: delete the leaf under its parent
    // opened in the view, so that the key of the chosen view goes.
    wchar_t parent[520];
    SafeCopyNW(parent, 520, path, static_cast<size_t>(leaf - path));
    OpenedKey parentKey;
    LONG r = RoutedOpen(root, parent, KEY_ALL_ACCESS | viewBits, kRoutedBroker, parentKey);
    if (r != ERROR_SUCCESS) return r;
    r = m_pfnDeleteKey(parentKey.key, leaf + 1);
    RoutedClose(parentKey);
    return r;
}

// ------------------------------------------------------ reads and writes

int CReg::ReadAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, void* buffer, DWORD* size, int view,
                 int mode, bool queryWithoutBuffer, DWORD textType) {
    REGSAM bits = (view == kView64 || view == kView32) ? ViewBits(view) : 0;
    OpenedKey key;
    LONG r = RoutedOpen(root, keyPath, KEY_READ | bits, mode, key);
    if (r != ERROR_SUCCESS) return r;
    if (valueName != nullptr && size != nullptr && (buffer != nullptr || queryWithoutBuffer)) {
        DWORD capacity = *size;
        r = RoutedQuery(key, valueName, buffer, size);
        if (r == ERROR_SUCCESS && buffer != nullptr && textType == REG_SZ) TerminateText(buffer, capacity, *size);
    }
    RoutedClose(key);
    return r;
}

int CReg::WriteOneView(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                       DWORD size, int view, int mode) {
    REGSAM bits = ViewBits(view);
    OpenedKey key;
    LONG r = RoutedOpen(root, keyPath, kWriteOpenAccess | bits, mode, key);
    if (r == ERROR_FILE_NOT_FOUND) {
        CreateKeyWithAclViews(keyPath, nullptr, view, mode);
        r = RoutedCreate(root, keyPath, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | bits, nullptr, nullptr, mode, key);
    }
    if (r != ERROR_SUCCESS) return r;
    if (data != nullptr) r = RoutedSet(key, valueName, type, data, size);
    RoutedClose(key);
    return r;
}

int CReg::WriteAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                  DWORD size, int view, int mode) {
    return ForViews(view, [&](int oneView) {
        return WriteOneView(root, keyPath, valueName, type, data, size, oneView, mode);
    });
}

int CReg::DeleteValueAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, int view, int mode) {
    return ForViews(view, [&](int oneView) {
        OpenedKey key;
        LONG r = RoutedOpen(root, keyPath, KEY_READ | KEY_SET_VALUE | ViewBits(oneView), mode, key);
        if (r != ERROR_SUCCESS) return static_cast<int>(r);
        r = RoutedDeleteValue(key, valueName);
        RoutedClose(key);
        return static_cast<int>(r);
    });
}

// The legacy port-key rule: a skipped read reports that nothing was read.
static int SkipLegacyRead(void* buffer, DWORD* size) {
    if (size != nullptr) {
        if (buffer != nullptr) std::memset(buffer, 0, *size);
        *size = 0;
    }
    return 0;
}

int CReg::ReadByRule(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, void* buffer, DWORD* size,
                     int view, DWORD textType) {
    int legacy = CheckLegacyPortKey(keyPath);
    if (legacy < 0) return SkipLegacyRead(buffer, size);
    return ReadAt(root, keyPath, valueName, buffer, size, view, legacy > 0 ? kRouteDirect : kRouteByPath, false,
                  textType);
}

int CReg::WriteByRule(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                      DWORD size, int view) {
    int legacy = CheckLegacyPortKey(keyPath);
    if (legacy < 0) return 0;
    return WriteAt(root, keyPath, valueName, type, data, size, view, legacy > 0 ? kRouteDirect : kRouteByPath);
}

int CReg::DeleteValueByRule(const wchar_t* keyPath, const wchar_t* valueName, int view) {
    int legacy = CheckLegacyPortKey(keyPath);
    if (legacy < 0) return 0;
    return DeleteValueAt(HKEY_LOCAL_MACHINE, keyPath, valueName, view, legacy > 0 ? kRouteDirect : kRouteByPath);
}

bool CReg::ValueIdKey(RegValueId id, const wchar_t* path, const wchar_t* valueName, RegValueInfo& info,
                      wchar_t* keyPath, size_t count) const {
    if (!LookupValueId(id, info)) return false;
    if (info.valueName == nullptr) info.valueName = valueName;
    if (info.valueName == nullptr && id != kRegAtPath) return false;
    if (id == kRegAtPath && valueName == nullptr) return false;
    return MakeKeyPath(info.keyType, path, keyPath, count);
}

int CReg::QueryIdValueAt(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                         int view) {
    RegValueInfo info;
    wchar_t keyPath[520];
    if (!IsInitialised() || !ValueIdKey(id, path, valueName, info, keyPath, 520)) return kNotAvailable;
    return ReadAt(info.root, keyPath, info.valueName, buffer, size, view, kRouteByPath, true, info.type);
}

int CReg::SetIdValueAt(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                       DWORD size, int view) {
    RegValueInfo info;
    wchar_t keyPath[520];
    if (!IsInitialised() || !ValueIdKey(id, path, valueName, info, keyPath, 520)) return kNotAvailable;
    return WriteAt(info.root, keyPath, info.valueName, info.type != REG_NONE ? info.type : type, data, size, view,
                   kRouteByPath);
}

int CReg::QueryIdValue(RegValueId id, void* buffer, DWORD* size, int view) {
    return QueryIdValueAt(nullptr, nullptr, id, buffer, size, view);
}

int CReg::SetIdValue(RegValueId id, const void* data, DWORD size, int view) {
    RegValueInfo info;
    DWORD type = LookupValueId(id, info) ? info.type : REG_NONE;
    return SetIdValueAt(nullptr, nullptr, id, type, data, size, view);
}

// The older list's key paths differ from the table's for the solver key
// file and the support URL, and require the caller's path for them and for
// the two calibration values.
bool CReg::OlderListKeyPath(RegValueId id, RegKeyType keyType, const wchar_t* path, wchar_t (&keyPath)[520]) const {
    switch (id) {
        case kRegCalibrationFlag: case kRegCalFn:
            if (path == nullptr) return false;
            JoinInto(keyPath, 520, {m_szCalibrationKey, path});
            return true;
        case kRegSolverKeyFile: case kRegSupportUrl:
            if (path == nullptr) return false;
            JoinInto(keyPath, 520,
                     {kMakerPrefix, L"\\", m_szModelName, id == kRegSolverKeyFile ? L" PSOLVER" : L" TS_URL", path});
            return true;
        default: return MakeKeyPath(keyType, path, keyPath, 520);
    }
}

int CReg::QueryValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                     int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kOlderRead);
    if (row == nullptr) return kNotAvailable;
    if (row->lists & kPort) return QueryPortValue(path, valueName, id, buffer, size, view);

    wchar_t keyPath[520];
    const wchar_t* name = valueName;
    DWORD readSize = 0;  // 0: the caller's
    DWORD textType = REG_NONE;
    if (IsKeyDefault(*row)) {
        MakeKeyPath(row->key, nullptr, keyPath, 520);
        name = L"";
        textType = REG_SZ;
    } else if (id == kRegAtPath) {
        if (!MakeKeyPath(kKeyGivenPath, path, keyPath, 520)) return kNotAvailable;
    } else {
        name = row->name;
        textType = row->type;
        readSize = OlderReadSize(*row);
        if (!OlderListKeyPath(id, row->key, path, keyPath)) return kNotAvailable;
    }
    // The id's own size, but never more than the caller's buffer holds.
    if (size != nullptr && readSize != 0 && readSize < *size) *size = readSize;

    return ReadByRule(RootKey(row->root), keyPath, name, buffer, size, view, textType);
}

int CReg::SetValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                   DWORD size, int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kOlderWrite);
    if (row == nullptr) return kNotAvailable;
    if (row->lists & kPort) return SetPortValue(path, valueName, id, data, size, view);

    wchar_t keyPath[520];
    const wchar_t* name = valueName;
    if (id == kRegAtPath) {
        if (!MakeKeyPath(kKeyGivenPath, path, keyPath, 520)) return kNotAvailable;
    } else {
        name = row->name;
        type = OlderWriteType(*row);
        if (!OlderListKeyPath(id, row->key, path, keyPath)) return kNotAvailable;
    }
    return WriteByRule(RootKey(row->root), keyPath, name, type, data, size, view);
}

int CReg::DeleteValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view) {
    if (!IsInitialised()) return kNotAvailable;
    if (id == kRegAtPath || FindRow(id, kPortDelete) != nullptr) return DeletePortValue(path, valueName, id, view);
    const RegValueRow* row = FindRow(id, kModelDelete);
    if (row == nullptr) return kNotAvailable;
    const wchar_t* name = row->name != nullptr ? row->name : valueName;
    if (name == nullptr) return kNotAvailable;
    wchar_t keyPath[520];
    MakeKeyPath(kKeyModel, nullptr, keyPath, 520);
    return DeleteValueByRule(keyPath, name, view);
}

// ------------------------------------------------------------ port values

int CReg::QueryPortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                         int view) {
    if (!IsInitialised()) return kNotAvailable;
    wchar_t keyPath[520];
    const wchar_t* name = valueName;
    DWORD readSize = 0;
    DWORD textType = REG_SZ;
    const RegValueRow* row = FindRow(id, kPort);
    if (id == kRegAtPath) {
        if (!MakeKeyPath(kKeyGivenPath, path, keyPath, 520)) return kNotAvailable;
        textType = REG_NONE;
    } else if (row == nullptr) {
        return kNotAvailable;
    } else if (IsKeyDefault(*row)) {
        MakeKeyPath(row->key, nullptr, keyPath, 520);
        name = L"";
    } else {
        if (row->name != nullptr) name = row->name;
        if (name == nullptr) return kNotAvailable;
        MakeKeyPath(row->key, path, keyPath, 520);
        readSize = row->size;
        textType = row->type;
    }
    if (size != nullptr && readSize != 0 && readSize < *size) *size = readSize;
    return ReadByRule(HKEY_LOCAL_MACHINE, keyPath, name, buffer, size, view, textType);
}

int CReg::SetPortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, const void* data, DWORD size,
                       int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kPort);
    if (row == nullptr || IsKeyDefault(*row)) return kNotAvailable;
    const wchar_t* name = row->name ? row->name : valueName;
    if (name == nullptr) return kNotAvailable;
    wchar_t keyPath[520];
    MakeKeyPath(row->key, path, keyPath, 520);
    return WriteByRule(HKEY_LOCAL_MACHINE, keyPath, name, row->type, data, size, view);
}

int CReg::DeletePortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view) {
    if (!IsInitialised()) return kNotAvailable;
    wchar_t keyPath[520];
    const wchar_t* name = valueName;
    if (id == kRegAtPath) {
        if (path == nullptr || valueName == nullptr) return kNotAvailable;
        MakeKeyPath(kKeyGivenPath, path, keyPath, 520);
    } else {
        const RegValueRow* row = FindRow(id, kPortDelete);
        if (row == nullptr) return kNotAvailable;
        if (row->name != nullptr) name = row->name;
        if (name == nullptr) return kNotAvailable;
        MakeKeyPath(row->key, path, keyPath, 520);
    }
    return DeleteValueByRule(keyPath, name, view);
}

// ------------------------------------------------------------- direct ids

int CReg::QueryValueDirect(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                           int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kDirectRead);
    if (row == nullptr) return kNotAvailable;
    const wchar_t* name = row->name != nullptr ? row->name : valueName;
    const DWORD readSize = row->size;  // 0: the caller's
    wchar_t keyPath[520];
    if (!MakeKeyPath(row->key, path, keyPath, 520)) return kNotAvailable;
    HKEY key = nullptr;
    LONG r = RegOpenKeyExW(RootKey(row->root), keyPath, 0, KEY_READ | ViewBits(view), &key);
    // The elevation-policy key is only opened.
    if (r != ERROR_SUCCESS || id == kRegElevationPolicyKeyDefault) {
        if (key) RegCloseKey(key);
        return r;
    }
    if (name != nullptr && name[0] != 0) {
        DWORD n = readSize;
        if (size != nullptr && (readSize == 0 || *size < readSize)) n = *size;
        DWORD type = 0;
        DWORD capacity = n;
        r = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(buffer), &n);
        if (r == ERROR_SUCCESS && buffer != nullptr && readSize == kText) TerminateText(buffer, capacity, n);
        if (size != nullptr) *size = n;
    }
    RegCloseKey(key);
    return r;
}

// Writes the table's type where it has one; a word is always 4 bytes.
int CReg::SetValueDirect(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                         DWORD size, int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kDirectWrite);
    if (row == nullptr) return kNotAvailable;
    const wchar_t* name = row->name != nullptr ? row->name : valueName;
    if (row->type != REG_NONE) type = row->type;
    if (row->type == REG_DWORD) size = sizeof(DWORD);
    wchar_t keyPath[520];
    if (!MakeKeyPath(row->key, path, keyPath, 520)) return kNotAvailable;
    HKEY key = nullptr;
    LONG r = RegOpenKeyExW(RootKey(row->root), keyPath, 0, KEY_SET_VALUE | ViewBits(view), &key);
    if (r != ERROR_SUCCESS) return r;
    r = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return r;
}

// ------------------------------------------------------------------ keys

HKEY CReg::OpenKey(const wchar_t* path, RegValueId id, int view) {
    if (!IsInitialised()) return nullptr;
    wchar_t keyPath[520];
    if (id == kRegAtPath) {
        if (path == nullptr) return nullptr;
        SafeCopyW(keyPath, 520, path);
    } else if (id == kRegSolverKeyFile || id == kRegSupportUrl) {
        JoinInto(keyPath, 520, {kMakerPrefix, L"\\", m_szModelName, id == kRegSolverKeyFile ? L" PSOLVER" : L" TS_URL"});
    } else {
        keyPath[0] = 0;
    }
    HKEY key = nullptr;
    REGSAM bits = (view == kView64 || view == kView32) ? ViewBits(view) : 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ | bits, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

bool CReg::EnumKey(HKEY key, DWORD index, wchar_t* name, DWORD* nameLength, wchar_t* className, DWORD* classLength,
                   FILETIME* lastWriteTime) {
    return RegEnumKeyExW(key, index, name, nameLength, nullptr, className, classLength, lastWriteTime) ==
           ERROR_SUCCESS;
}

bool CReg::CloseKey(HKEY key) { return RegCloseKey(key) == ERROR_SUCCESS; }

int CReg::CreateAt(HKEY root, const wchar_t* path, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                   DWORD* disposition, int mode) {
    OpenedKey key;
    LONG r = RoutedCreate(root, path, options, access, security, disposition, mode, key);
    if (r == ERROR_SUCCESS) RoutedClose(key);
    return r;
}

int CReg::CreateKeyOfType(const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES security, DWORD* disposition) {
    if (!IsInitialised()) return kNotAvailable;
    wchar_t keyPath[520];
    switch (keyType) {
        case kKeyPrinter: case kKeyModel: case kKeyBase:
            MakeKeyPath(keyType, nullptr, keyPath, 520);
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteByPath);
        case kKeyUserModel:
            MakeKeyPath(keyType, nullptr, keyPath, 520);
            return CreateAt(HKEY_CURRENT_USER, keyPath, options, access, security, disposition, kRouteByPath);
        case kKeyDriverData:
            MakeKeyPath(keyType, nullptr, keyPath, 520);
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteDirect);
        case kKeyElevationPolicy:
            SafeCopyW(keyPath, 520, path ? path : L"");
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteDirect);
        case kKeyGivenPath:
            if (path == nullptr) return kNotAvailable;
            SafeCopyW(keyPath, 520, path);
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteByPath);
        default:
            if (InRange(keyType, kKeyVqPrinter, kKeySAProfile) || keyType == kKeyProvider || keyType == kKeySA)
                return CreatePortKey(path, keyType, options, access, security, disposition);
            return kNotAvailable;
    }
}

int CReg::CreatePortKey(const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, DWORD* disposition) {
    if (!IsInitialised()) return kNotAvailable;
    if (!(InRange(keyType, kKeyVqPrinter, kKeySAProfile) || keyType == kKeyProvider || keyType == kKeySA || keyType == kKeyGivenPath)) return kNotAvailable;
    wchar_t keyPath[520];
    if (!MakeKeyPath(keyType, path, keyPath, 520)) return kNotAvailable;
    int legacy = CheckLegacyPortKey(keyPath);
    if (legacy < 0) return 0;
    return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition,
                    legacy > 0 ? kRouteDirect : kRouteByPath);
}

int CReg::DeleteKeyTree(HKEY root, const wchar_t* path, REGSAM viewBits, int mode) {
    OpenedKey key;
    if (RoutedOpen(root, path, KEY_ALL_ACCESS | viewBits, mode, key) == ERROR_SUCCESS) {
        DWORD count = 0, longest = 0;
        if (RoutedQueryInfo(key, &count, &longest, nullptr) == ERROR_SUCCESS && count != 0) {
            wchar_t* name = nullptr;
            // A key opened through the broker keeps its children there too.
            int childMode = key.mode == kRoutedBroker ? kRoutedBroker : mode;
            for (DWORD index = count; index-- > 0;) {
                if (name == nullptr) name = static_cast<wchar_t*>(std::calloc(longest + 1, sizeof(wchar_t)));
                if (name == nullptr) break;
                DWORD length = longest + 1;
                if (RoutedEnumKey(key, index, name, &length) == ERROR_SUCCESS)
                    DeleteKeyTree(key.key, name, viewBits, childMode);
            }
            std::free(name);
        }
        RoutedClose(key);
    }
    return RoutedDeleteKey(root, path, viewBits, mode);
}

int CReg::DeleteIfEmpty(const wchar_t* path, REGSAM viewBits, int mode) {
    OpenedKey key;
    LONG r = RoutedOpen(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS | viewBits, mode, key);
    if (r != ERROR_SUCCESS) return r;
    DWORD subKeys = 0, values = 0;
    r = RoutedQueryInfo(key, &subKeys, nullptr, &values);
    if (r == ERROR_SUCCESS) r = (subKeys != 0 || values != 0) ? ERROR_ACCESS_DENIED : RoutedDeleteKey(HKEY_LOCAL_MACHINE, path, viewBits, mode);
    RoutedClose(key);
    return r;
}

int CReg::DeleteKeyTreeViews(const wchar_t* path, int view) {
    if (path == nullptr) return kNotAvailable;
    int legacy = CheckLegacyPortKey(path);
    if (legacy < 0) return 0;
    int mode = legacy > 0 ? kRouteDirect : kRouteByPath;
    return ForViews(view, [&](int oneView) { return DeleteKeyTree(HKEY_LOCAL_MACHINE, path, ViewBits(oneView), mode); });
}

int CReg::DeleteKeyIfEmptyViews(const wchar_t* path, int view) {
    if (path == nullptr) return kNotAvailable;
    int legacy = CheckLegacyPortKey(path);
    if (legacy < 0) return 0;
    int mode = legacy > 0 ? kRouteDirect : kRouteByPath;
    return ForViews(view, [&](int oneView) { return DeleteIfEmpty(path, ViewBits(oneView), mode); });
}

int CReg::DeleteKeyIfEmpty(const wchar_t* path, int view) {
    if (path == nullptr) return kNotAvailable;
    return ForViews(view, [&](int oneView) { return DeleteIfEmpty(path, ViewBits(oneView), kRouteDirect); });
}

int CReg::DeletePortKeyIfEmpty(const wchar_t* path, RegKeyType keyType, int view) {
    if (!IsInitialised()) return kNotAvailable;
    if (!(InRange(keyType, kKeyVqPrinter, kKeyVqProfile) || keyType == kKeyProviderLpt || keyType == kKeySAProfile || keyType == kKeyProvider || keyType == kKeySA ||
          keyType == kKeyGivenPath))
        return kNotAvailable;
    wchar_t keyPath[520];
    if (!MakeKeyPath(keyType, path, keyPath, 520)) return kNotAvailable;
    return DeleteKeyIfEmptyViews(keyPath, view);
}

int CReg::DeletePortKeyTree(const wchar_t* path, RegKeyType keyType, int view) {
    if (!IsInitialised()) return kNotAvailable;
    if (!(InRange(keyType, kKeyLpt, kKeySAgent) || keyType == kKeyGivenPath)) return kNotAvailable;
    wchar_t keyPath[520];
    if (!MakeKeyPath(keyType, path, keyPath, 520)) return kNotAvailable;
    return DeleteKeyTreeViews(keyPath, view);
}

int CReg::CreateKeyWithAcl(const wchar_t* path, const wchar_t* subName, int view, int mode) {
    SharedObjectSecurity security(SharedObjectKind::RegistryKey);
    if (!security.IsValid() || path == nullptr) return 0;
    REGSAM bits = ViewBits(view);
    if (CreateAt(HKEY_LOCAL_MACHINE, kBasePath, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | bits, nullptr, nullptr,
                 mode) != ERROR_SUCCESS)
        return 0;
    wchar_t keyPath[520];
    SafeCopyW(keyPath, 520, path);
    if (subName != nullptr) {
        wchar_t name[MAX_PATH];
        CopyCommaNameW(name, MAX_PATH, subName);
        AppendTextW(keyPath, 520, L"\\");
        AppendTextW(keyPath, 520, name);
    }
    return CreateAt(HKEY_LOCAL_MACHINE, keyPath, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | bits,
                    security.Attributes(), nullptr, mode) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CReg::CreateKeyWithAclViews(const wchar_t* path, const wchar_t* subName, int view, int mode) {
    if (view == kViewBoth)
        return CreateKeyWithAcl(path, subName, kView64, mode) == 1 && CreateKeyWithAcl(path, subName, kView32, mode) == 1
                   ? 1
                   : 0;
    return CreateKeyWithAcl(path, subName, view == kView64 || view == kView32 ? view : kViewDefault, mode);
}

int CReg::MakeCcmKeyPath(wchar_t* buffer, size_t count, const wchar_t* name) {
    JoinInto(buffer, count, {L"SOFTWARE\\VEXOR\\PRINTER\\CCM\\", name ? name : L"", kCcmPlaceholder});
    return 1;
}

int CReg::RemoveElevationPolicy(const wchar_t* modelName, int which) {
    if (modelName == nullptr) return 0;
    SafeCopyW(m_szModelName, MAX_PATH, modelName);
    // The stored GUID is read from the model key: without fresh paths a new
    // store would look for it at the root and never find it.
    BuildKeyPaths();
    m_wInitialised = 1;
    if (QueryValueDirect(nullptr, nullptr, kRegElevationPolicyKeyDefault, nullptr, nullptr, kViewDefault) != ERROR_SUCCESS) return 1;
    const wchar_t* valueName = which == 1 ? L"APP1" : which == 2 ? L"APP2" : nullptr;
    if (valueName == nullptr) return 0;
    wchar_t guid[37] = {};
    DWORD size = sizeof(guid);
    if (QueryIdValueAt(nullptr, valueName, kRegModelNamed, guid, &size, kViewDefault) != ERROR_SUCCESS) return 1;
    wchar_t keyPath[520];
    if (!SafeFormatW(keyPath, 520, L"%s{%s}", kElevationPolicyPath, guid)) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    RegCloseKey(key);
    if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath) != ERROR_SUCCESS) return 0;
    DeleteValue(nullptr, valueName, kRegModelNamed, kViewDefault);
    return 1;
}

// ---------------------------------------------- application-interface data

namespace {

// Makes the data-file object for one call; 1 when it cannot be allocated.
template <typename Call>
int WithAppIFFile(const wchar_t* modelName, Call call) {
    CVXAppIFFile* file = new (std::nothrow) CVXAppIFFile(modelName);
    if (file == nullptr) return ERROR_INVALID_FUNCTION;
    int r = call(*file);
    delete file;
    return r;
}

}  // namespace

int CReg::GetCcmFlag(const wchar_t* name, int* value) {
    if (name == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    wchar_t device[MAX_PATH];
    SafeFormatW(device, MAX_PATH, L"%s%s", name, kCcmPlaceholder);
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetCcmFlag(device, value); });
}

int CReg::GetCcmFilePath(const wchar_t* name, wchar_t* buffer, DWORD* size) {
    if (name == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
    wchar_t device[MAX_PATH];
    SafeFormatW(device, MAX_PATH, L"%s%s", name, kCcmPlaceholder);
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetCcmFilePath(device, buffer, size); });
}

int CReg::GetSolverKeyFile(WORD region, wchar_t* buffer, DWORD* size) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetSolverKeyFile(region, buffer, size); });
}

int CReg::GetPreInstallDefaultPrinter(int* value) {
    if (value == nullptr) return ERROR_INVALID_PARAMETER;
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetDefaultPrinter(value); });
}

int CReg::SetPreInstallDefaultPrinter(int value) {
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.SetDefaultPrinter(value); });
}

int CReg::GetQlmereFlag(const wchar_t* first, const wchar_t* second, int* value) {
    if (first == nullptr || second == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetQlmereFlag(first, second, value); });
}

int CReg::GetQlmereCalFN(const wchar_t* first, const wchar_t* second, wchar_t* buffer, DWORD* size) {
    if (first == nullptr || second == nullptr) return ERROR_INVALID_PARAMETER;
    return WithAppIFFile(m_szModelName,
                         [&](CVXAppIFFile& f) { return f.GetQlmereCalFN(first, second, buffer, size); });
}

int CReg::GetTamsworthValue(int id, wchar_t* buffer, DWORD* size) {
    if (size == nullptr || (id != kRegTamsworthInstallPath && id != kRegTamsworthExe)) return ERROR_INVALID_PARAMETER;
    wchar_t section[64];
    SafeFormatW(section, 64, L"%s %s", L"VEXOR", L"Tamsworth");
    const wchar_t* key = id == kRegTamsworthInstallPath ? L"InstallPath" : L"EXE";
    return WithAppIFFile(m_szModelName,
                         [&](CVXAppIFFile& f) { return f.GetTamsworthValue(section, key, buffer, size); });
}
