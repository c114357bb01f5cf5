// The value-id table: one row per id with its key, name, type and size
// and the lists of the operations that know it; the key paths by key type.
#include <algorithm>
#include <iterator>

#include "RegInternals.h"
#include "base/StringHelpers.h"
#include "base/TextPath.h"

using namespace reg_internal;

namespace reg_internal {

namespace {

constexpr RegRoot HKLM = RegRoot::Machine;
constexpr RegRoot HKCU = RegRoot::User;
constexpr unsigned kOlder = kInTable | kOlderRead | kOlderWrite;
constexpr unsigned kPortValue = kOlder | kPort;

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

}  // namespace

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

}  // namespace reg_internal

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
        case kKeyPrinter: return JoinWhole(out, count, {m_szPrinterKey});
        case kKeyModel: case kKeyUserModel: return JoinWhole(out, count, {m_szModelKey});
        case kKeyBase: return JoinWhole(out, count, {m_szBaseKey});
        case kKeyDriverData: return JoinWhole(out, count, {m_szDriverDataKey});
        case kKeyVqPrinter: return JoinWhole(out, count, {vq});
        case kKeyVqApi: return JoinWhole(out, count, {vq, L"\\VQAPI4"});
        case kKeyOldVqApiPorts: return JoinWhole(out, count, {vq, L"\\OldVQAPIPorts"});
        case kKeyLpt: return JoinWhole(out, count, {vq, L"\\LPT4"});
        case kKeyShare: return JoinWhole(out, count, {vq, L"\\SHARE4"});
        case kKeySAgent: return JoinWhole(out, count, {vq, L"\\SAgent4"});
        case kKeyVqProfile: return JoinWhole(out, count, {vq, L"\\Profile"});
        case kKeyLptEnv: return JoinWhole(out, count, {vq, L"\\LPT4\\Env"});
        case kKeyShareEnv: return JoinWhole(out, count, {vq, L"\\SHARE4\\Env"});
        case kKeySAgentEnv: return JoinWhole(out, count, {vq, L"\\SAgent4\\Env"});
        case kKeyProviderLpt: return JoinWhole(out, count, {m_szVQProviderLptKey});
        case kKeySAProfile: return JoinWhole(out, count, {m_szSAProfileKey});
        case kKeyMaker: return JoinWhole(out, count, {kMakerPrefix});
        case kKeyProvider: return JoinWhole(out, count, {m_szVQProviderKey});
        case kKeySA: return JoinWhole(out, count, {m_szSAKey});
        case kKeyResourceLocale: return JoinWhole(out, count, {L"Control Panel\\desktop\\ResourceLocale"});
        case kKeySolver: return JoinWhole(out, count, {m_szBaseKey, m_szModelName, L" PSOLVER", L"\\", tail});
        case kKeySupportUrl: return JoinWhole(out, count, {m_szBaseKey, m_szModelName, L" TS_URL", L"\\", tail});
        case kKeyWindowsVersion: return JoinWhole(out, count, {L"Software\\Microsoft\\Windows\\CurrentVersion"});
        case kKeyCalibration: return JoinWhole(out, count, {m_szCalibrationKey, tail});
        case kKeyTamsworth: return JoinWhole(out, count, {L"SOFTWARE\\VEXOR\\VEXOR Tamsworth"});
        case kKeyShellFolders:
            return JoinWhole(out, count, {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"});
        case kKeyModelSub: return JoinWhole(out, count, {m_szBaseKey, m_szModelName, L"\\", tail});
        case kKeySpoolerPrinter: {
            wchar_t printer[MAX_PATH];
            CopyCommaNameW(printer, MAX_PATH, m_szPrinterName);
            return JoinWhole(out, count, {kPrintersPath, printer});
        }
        case kKeyPreInstall: return JoinWhole(out, count, {L"SOFTWARE\\VEXOR\\PreInstall\\", m_szModelName});
        case kKeyElevationPolicy: return JoinWhole(out, count, {path ? path : kElevationPolicyPath});
        case kKeyUserWindows:
            if (!path) return false;
            return JoinWhole(out, count, {path, L"\\", L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows"});
        case kKeyUserDevices:
            if (!path) return false;
            return JoinWhole(out, count, {path, L"\\", L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices"});
        case kKeyGivenPath:
            if (!path) return false;
            return JoinWhole(out, count, {path});
        default: return false;
    }
}

int CReg::CheckLegacyPortKey(const wchar_t* keyPath) {
    if (!StartsWithNoCase(keyPath, kLegacyPrefix, 25)) return 0;
    return IsNt50() ? 1 : -1;
}
