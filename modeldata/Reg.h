// The registry store: every registry value of the driver library is named
// by a value id; keys under the maker's machine-wide tree go through the
// registry broker library, everything else through the registry API.
// Results are Win32 error codes (0 success) unless an operation says
// otherwise: 2 when the store is not initialised, the id is unknown to the
// operation's list or a required path or name is missing, 13 when a step
// routed through the broker finds no entry point, 1 when one view of a
// both-views step fails.
#pragma once
#include <windows.h>

#include "base/Owners.h"

// Key types name the key paths (CReg::MakeKeyPath); the numbers are those
// callers pass.
using RegKeyType = int;
enum RegKey : RegKeyType {
    kKeyPrinter = 0,             // SOFTWARE\VEXOR\PRINTER\<model>\<printer>
    kKeyModel = 1,               // SOFTWARE\VEXOR\PRINTER\<model>
    kKeyUserModel = 2,           // the same path, under HKEY_CURRENT_USER
    kKeyBase = 3,                // SOFTWARE\VEXOR\PRINTER\ (trailing backslash)
    kKeyDriverData = 4,          // the spooler's PrinterDriverData key of the printer
    kKeyVqPrinter = 5,           // SOFTWARE\VEXOR\VQPrinter4
    kKeyVqApi = 6,               // ...\VQAPI4
    kKeyOldVqApiPorts = 7,       // ...\OldVQAPIPorts
    kKeyLpt = 8,                 // ...\LPT4
    kKeyShare = 9,               // ...\SHARE4
    kKeySAgent = 10,             // ...\SAgent4
    kKeyVqProfile = 11,          // ...\Profile
    kKeyLptEnv = 12,             // ...\LPT4\Env
    kKeyShareEnv = 13,           // ...\SHARE4\Env
    kKeySAgentEnv = 14,          // ...\SAgent4\Env
    kKeyProviderLpt = 15,        // SOFTWARE\VEXOR\VQProvider3\LPT
    kKeySAProfile = 16,          // SOFTWARE\VEXOR\SA\Profile
    kKeyMaker = 17,              // SOFTWARE\VEXOR
    kKeyProvider = 18,           // SOFTWARE\VEXOR\VQProvider3
    kKeySA = 19,                 // SOFTWARE\VEXOR\SA
    kKeyResourceLocale = 22,     // Control Panel\desktop\ResourceLocale
    kKeySolver = 23,             // ...\PRINTER\<model> PSOLVER\<path>
    kKeySupportUrl = 24,         // ...\PRINTER\<model> TS_URL\<path>
    kKeyWindowsVersion = 25,     // Software\Microsoft\Windows\CurrentVersion
    kKeyCalibration = 26,        // ...\PRINTER\VEXOR Quillmere\<model>\<path>
    kKeyTamsworth = 27,          // SOFTWARE\VEXOR\VEXOR Tamsworth
    kKeyShellFolders = 28,       // ...\Explorer\User Shell Folders
    kKeyModelSub = 29,           // ...\PRINTER\<model>\<path>
    kKeySpoolerPrinter = 30,     // the spooler's key of the printer
    kKeyPreInstall = 32,         // SOFTWARE\VEXOR\PreInstall\<model>
    kKeyElevationPolicy = 33,    // the path given, else the browser's elevation-policy key
    kKeyUserWindows = 34,        // <path>\...\Windows NT\CurrentVersion\Windows
    kKeyUserDevices = 35,        // <path>\...\Windows NT\CurrentVersion\Devices
    kKeyGivenPath = 100,         // the path given
};

// Value ids name the values. Their numbers are part of the library's
// contract (callers pass them, and the ids 0 to 35 are the default value of
// the key type of the same number), so the names only label them; the one
// table of what each id reaches is in Reg.cpp.
using RegValueId = int;
enum RegValue : RegValueId {
    // The default value of each numbered key type.
    kRegPrinterKeyDefault = kKeyPrinter,
    kRegModelKeyDefault = kKeyModel,
    kRegUserModelKeyDefault = kKeyUserModel,
    kRegBaseKeyDefault = kKeyBase,
    kRegDriverDataKeyDefault = kKeyDriverData,
    kRegVqPrinterKeyDefault = kKeyVqPrinter,
    kRegVqApiKeyDefault = kKeyVqApi,
    kRegOldVqApiPortsKeyDefault = kKeyOldVqApiPorts,
    kRegLptKeyDefault = kKeyLpt,
    kRegShareKeyDefault = kKeyShare,
    kRegSAgentKeyDefault = kKeySAgent,
    kRegVqProfileKeyDefault = kKeyVqProfile,
    kRegLptEnvKeyDefault = kKeyLptEnv,
    kRegShareEnvKeyDefault = kKeyShareEnv,
    kRegSAgentEnvKeyDefault = kKeySAgentEnv,
    kRegProviderLptKeyDefault = kKeyProviderLpt,
    kRegSAProfileKeyDefault = kKeySAProfile,
    kRegMakerKeyDefault = kKeyMaker,
    kRegProviderKeyDefault = kKeyProvider,
    kRegSAKeyDefault = kKeySA,
    kRegResourceLocaleKeyDefault = kKeyResourceLocale,
    kRegSolverKeyDefault = kKeySolver,
    kRegSupportUrlKeyDefault = kKeySupportUrl,
    kRegWindowsVersionKeyDefault = kKeyWindowsVersion,
    kRegCalibrationKeyDefault = kKeyCalibration,
    kRegTamsworthKeyDefault = kKeyTamsworth,
    kRegShellFoldersKeyDefault = kKeyShellFolders,
    kRegModelSubKeyDefault = kKeyModelSub,
    kRegSpoolerPrinterKeyDefault = kKeySpoolerPrinter,
    kRegPreInstallKeyDefault = kKeyPreInstall,
    kRegElevationPolicyKeyDefault = kKeyElevationPolicy,
    kRegUserWindowsKeyDefault = kKeyUserWindows,
    kRegUserDevicesKeyDefault = kKeyUserDevices,
    // A value of the key given as path, named by the caller.
    kRegAtPath = 100,
    // Printer key.
    kRegVqTime = 101,
    kRegVqStatus = 102,
    kRegTempFilePath = 103,
    kRegVqHjfkOption = 104,
    kRegVxFilesPath = 105,
    kRegPmFlag = 107,
    kRegInkInf = 108,  // the device key of the model variant
    kRegInkCheck = 109,
    kRegVqPaperFlag = 110,
    kRegPaperCheck = 111,
    kRegVqPrnStatus = 112,
    kRegVqFlag = 113,
    kRegTempFilePathAlias = 114,  // a second id of "TempFilePath"
    kRegCutterInfo = 115,
    kRegVqHeadId = 116,
    kRegWord119 = 119,  // asked for by the settings, unknown to every list
    kRegMesDlgFlag = 120,
    kRegPlatenInf = 121,
    kRegTempFilePathUser = 125,
    kRegKtxParamFile = 126,
    kRegSilent = 127,
    kRegVqStacker = 128,
    kRegVqPgPos = 129,
    kRegVqOvTemp = 130,
    kRegBinInfo = 131,
    kRegSolverKeyFile = 132,
    kRegSupportUrl = 133,
    kRegInkLevel = 134,
    // Communication-library ports and providers.
    kRegVqApiPath = 135,
    kRegLptPath = 136,
    kRegSharePath = 137,
    kRegSAgentPath = 138,
    kRegAllowMonitoring = 139,
    kRegVqProfileNamed = 140,
    kRegDevIdNoChkTime = 141,
    kRegStatusNoChkTime = 142,
    kRegRcvCmdTimeOut = 143,
    kRegLptSa = 144,
    kRegSAProfileNamed = 145,
    kRegIwfInfo = 146,
    kRegHtInfo = 147,
    kRegRtInfo = 150,
    kRegQtmSetting = 151,
    kRegHpiInfo = 156,
    kRegHighPrecisionId = 157,
    kRegCriInfo = 158,
    kRegSerialNo = 159,
    kRegCalibrationFlag = 160,
    kRegCalFn = 161,
    kRegPaperRemain = 162,
    kRegDlgPos = 184,
    kRegPmSetting = 185,
    kRegTamsworthInstallPath = 256,
    kRegTamsworthExe = 257,
    kRegPersonalFolder = 258,
    kRegBrsInfo = 259,
    kRegBrsResult = 260,
    kRegBrsFileName = 261,
    kRegBrsExtractFileName = 262,
    kRegPpck = 263,
    kRegPreInstallDefaultPrinter = 264,
    kRegDuplexInfo = 265,
    kRegPrintPreviewOff = 266,
    kRegAutoBinDefMedia = 276,
    kRegAutoBinDefSize = 277,
    kRegModelNamed = 278,       // model key, value named by the caller
    kRegElevationText = 279,    // elevation-policy key, REG_SZ named by the caller
    kRegElevationWord = 280,    // elevation-policy key, REG_DWORD named by the caller
    kRegIkInfo = 281,
    kRegUserDevice = 282,       // HKEY_USERS, direct list only
    kRegUserDeviceNamed = 283,  // HKEY_USERS, direct list only
    kRegColorInkSave = 284,
};

// How one access reaches the registry.
enum RegRouteMode : int {
    kRouteByPath = 0,
    kRouteDirect = 1,
    kRoutedBroker = 10,
    kRoutedApi = 11,
};

// The longest model or printer name a store takes, and the longest key path
// it builds: the base path (23 characters), both names, a backslash and the
// terminator. A longer name is refused rather than cut, as a cut name would
// share another printer's key.
constexpr size_t kRegNameChars = 259;
constexpr size_t kRegKeyPathChars = 23 + kRegNameChars + 1 + kRegNameChars + 1;

// Registry view selector: 0 default, 1 64-bit, 2 32-bit, 4 both (writes,
// deletes and ACL key creation only).
constexpr int kViewDefault = 0;
constexpr int kView64 = 1;
constexpr int kView32 = 2;
constexpr int kViewBoth = 4;

// A model name that names one folder or key and nothing else: 1 to
// kRegNameChars characters, not "." or "..", no backslash, slash or colon.
// It is appended to the shared data folder and to the maker's key paths.
bool IsPlainModelName(const wchar_t* name);

// What the value-id table says of an id.
struct RegValueInfo {
    HKEY root = nullptr;
    RegKeyType keyType = 0;
    const wchar_t* valueName = nullptr;  // "" the default value
    DWORD type = REG_NONE;
    DWORD size = 0;  // 0: the caller's
};

// Frees the broker libraries that every store of the process shares: at
// this library's unload only (a FreeLibrary), when no store is left.
void ReleaseRegistryBrokers();

class CReg {
public:
    CReg();
    virtual ~CReg();
    CReg(const CReg&) = delete;
    CReg& operator=(const CReg&) = delete;

    // 0 without a store when a name is longer than kRegNameChars or the model
    // name is no single folder or key name (IsPlainModelName); else 1 when
    // the broker is bound, 0 when not (the store then works without it).
    virtual int Init(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer);
    // Init for a caller that already knows the printer's driver data file
    // (null or empty: asked of the print subsystem as Init does).
    int InitWithDataFile(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer,
                         const wchar_t* dataFile);
    virtual int QueryValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                           int view);
    virtual int SetValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                         DWORD size, int view);
    virtual int DeleteValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view);
    virtual HKEY OpenKey(const wchar_t* path, RegValueId id, int view);
    virtual bool EnumKey(HKEY key, DWORD index, wchar_t* name, DWORD* nameLength, wchar_t* className,
                         DWORD* classLength, FILETIME* lastWriteTime);
    virtual bool CloseKey(HKEY key);
    virtual int QueryIdValueAt(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer,
                               DWORD* size, int view);
    virtual int SetIdValueAt(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type,
                             const void* data, DWORD size, int view);
    virtual int QueryIdValue(RegValueId id, void* buffer, DWORD* size, int view);
    virtual int SetIdValue(RegValueId id, const void* data, DWORD size, int view);
    virtual int QueryValueDirect(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer,
                                 DWORD* size, int view);
    virtual int SetValueDirect(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type,
                               const void* data, DWORD size, int view);
    virtual int GetCcmFlag(const wchar_t* name, int* value);
    virtual int GetCcmFilePath(const wchar_t* name, wchar_t* buffer, DWORD* size);
    virtual int GetSolverKeyFile(WORD region, wchar_t* buffer, DWORD* size);
    virtual int GetPreInstallDefaultPrinter(int* value);
    virtual int SetPreInstallDefaultPrinter(int value);
    virtual int GetQlmereFlag(const wchar_t* first, const wchar_t* second, int* value);
    virtual int GetQlmereCalFN(const wchar_t* first, const wchar_t* second, wchar_t* buffer, DWORD* size);
    virtual int GetTamsworthValue(int id, wchar_t* buffer, DWORD* size);

    // Key operations.
    int CreateKeyOfType(const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, DWORD* disposition);
    int CreatePortKey(const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access,
                      LPSECURITY_ATTRIBUTES security, DWORD* disposition);
    int DeletePortKeyIfEmpty(const wchar_t* path, RegKeyType keyType, int view);
    int DeletePortKeyTree(const wchar_t* path, RegKeyType keyType, int view);
    int DeleteKeyTreeViews(const wchar_t* path, int view);
    int DeleteKeyIfEmptyViews(const wchar_t* path, int view);
    int DeleteKeyIfEmpty(const wchar_t* path, int view);
    int CreateKeyWithAclViews(const wchar_t* path, const wchar_t* subName, int view, int mode);
    static int MakeCcmKeyPath(wchar_t* buffer, size_t count, const wchar_t* name);
    // Deletes the browser's elevation-policy key of the model's program
    // which (1 "APP1", 2 "APP2"), named by the GUID the model key keeps. That
    // value is writable by every user: its text is used only as a GUID, and
    // the key only when its AppPath, and for APP1 its AppName, are what the
    // registration writes for the driver of dataFile; otherwise nothing is
    // deleted (0).
    int RemoveElevationPolicy(const wchar_t* modelName, int which, const wchar_t* dataFile);
    // What the registration writes for the driver of dataFile: APP1's program
    // as the data file names it, and the data file's folder without its
    // trailing backslash. False when there is none.
    static bool ElevationPrePrintProgram(const wchar_t* dataFile, wchar_t* out, size_t count);
    static bool ElevationAppPath(const wchar_t* dataFile, wchar_t* out, size_t count);
    // Takes over a loaded broker library and binds its entry points.
    void BindLibrary(HMODULE module);

    // Port and provider values of the communication library.
    int QueryPortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                       int view);
    int SetPortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, const void* data, DWORD size,
                     int view);
    int DeletePortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view);

    // Lookups. A key path that does not fit count whole is refused (false,
    // out empty).
    bool MakeKeyPath(RegKeyType keyType, const wchar_t* path, wchar_t* out, size_t count) const;
    static bool LookupValueId(RegValueId id, RegValueInfo& info);
    // 0: not a legacy port key; 1: force direct; -1: skip the access.
    static int CheckLegacyPortKey(const wchar_t* keyPath);

    bool IsInitialised() const { return m_wInitialised != 0; }
    bool IsBrokerLoaded() const { return m_hBroker != nullptr; }
    const wchar_t* GetPrinterKeyPath() const { return m_szPrinterKey; }
    const wchar_t* GetModelKeyPath() const { return m_szModelKey; }

private:
    struct OpenedKey {
        HKEY key = nullptr;
        int mode = kRoutedApi;
    };

    void BuildKeyPaths();
    bool LocateLibrary(const wchar_t* knownDataFile, wchar_t (&libraryPath)[MAX_PATH]);

    bool UsesBroker(HKEY root, const wchar_t* path, int mode) const;
    // options: REG_OPTION_OPEN_LINK opens a link key itself.
    LONG RoutedOpen(HKEY root, const wchar_t* path, REGSAM access, int mode, OpenedKey& out, DWORD options = 0);
    // options: REG_OPTION_OPEN_LINK makes or opens the last key itself.
    LONG RoutedCreate(HKEY root, const wchar_t* path, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                      DWORD* disposition, int mode, OpenedKey& out);
    LONG RoutedClose(const OpenedKey& key);
    LONG RoutedQuery(const OpenedKey& key, const wchar_t* name, void* data, DWORD* size);
    LONG RoutedSet(const OpenedKey& key, const wchar_t* name, DWORD type, const void* data, DWORD size);
    LONG RoutedDeleteValue(const OpenedKey& key, const wchar_t* name);
    LONG RoutedEnumKey(const OpenedKey& key, DWORD index, wchar_t* name, DWORD* nameLength);
    LONG RoutedQueryInfo(const OpenedKey& key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values);
    LONG RoutedDeleteKey(HKEY root, const wchar_t* path, REGSAM viewBits, int mode);
    // Every user may make links in the model key tree: a key that is
    // written, made or has a value deleted is opened itself, never a link's
    // target, and refused (kLinkRefused, nothing opened) when it is a link.
    LONG OpenForWrite(HKEY root, const wchar_t* path, REGSAM access, int mode, OpenedKey& out);
    LONG CreateForWrite(HKEY root, const wchar_t* path, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                        DWORD* disposition, int mode, OpenedKey& out);
    // True unless the key is known to hold no link value.
    bool RoutedIsLink(const OpenedKey& key);

    // One read or write of a value at a key path, as the read and write
    // algorithms describe it.
    int ReadAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, void* buffer, DWORD* size, int view,
               int mode, bool queryWithoutBuffer, DWORD textType);
    int WriteAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                DWORD size, int view, int mode);
    int WriteOneView(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                     DWORD size, int view, int mode);
    // The same, after the legacy port-key rule.
    int ReadByRule(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, void* buffer, DWORD* size, int view,
                   DWORD textType);
    int WriteByRule(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                    DWORD size, int view);
    int DeleteValueByRule(const wchar_t* keyPath, const wchar_t* valueName, int view);
    int DeleteValueAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, int view, int mode);
    int CreateKeyWithAcl(const wchar_t* path, const wchar_t* subName, int view, int mode);
    int DeleteKeyTree(HKEY root, const wchar_t* path, REGSAM viewBits, int mode);
    int DeleteIfEmpty(const wchar_t* path, REGSAM viewBits, int mode);
    int CreateAt(HKEY root, const wchar_t* path, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                 DWORD* disposition, int mode);
    bool OlderListKeyPath(RegValueId id, RegKeyType keyType, const wchar_t* path,
                          wchar_t (&keyPath)[kRegKeyPathChars]) const;
    bool ValueIdKey(RegValueId id, const wchar_t* path, const wchar_t* valueName, RegValueInfo& info,
                    wchar_t* keyPath, size_t count) const;

    wchar_t m_szPrinterKey[kRegKeyPathChars];
    wchar_t m_szModelKey[kRegKeyPathChars];
    wchar_t m_szBaseKey[MAX_PATH];
    wchar_t m_szDriverDataKey[520];
    wchar_t m_szVQPrinterKey[MAX_PATH];
    wchar_t m_szVQProviderLptKey[MAX_PATH];
    wchar_t m_szSAProfileKey[MAX_PATH];
    wchar_t m_szMakerKey[MAX_PATH];
    wchar_t m_szVQProviderKey[MAX_PATH];
    wchar_t m_szSAKey[MAX_PATH];
    wchar_t m_szCalibrationKey[kRegKeyPathChars];
    WORD m_wInitialised;
    wchar_t m_szPrinterName[MAX_PATH];
    wchar_t m_szModelName[MAX_PATH];
    HANDLE m_hPrinter;
    HMODULE m_hBroker;
    // The broker of Init is the process's one load of it, freed at this
    // library's unload; one bound through BindLibrary is the store's own.
    ModuleOwner m_ownBroker;

    // Broker entry points in the order 2, 4, 6, 9, 11, 13, 15, 17, 19, 7, 20.
    using CreateKeyFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                                      LPDWORD);
    using OpenKeyFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
    using DeleteKeyFn = LONG(WINAPI*)(HKEY, LPCWSTR);
    using EnumKeyFn = LONG(WINAPI*)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, PFILETIME);
    using QueryValueFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    using DeleteValueFn = LONG(WINAPI*)(HKEY, LPCWSTR);
    using SetValueFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
    using UnusedFn = LONG(WINAPI*)();
    using QueryInfoFn = LONG(WINAPI*)(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                                      LPDWORD, LPDWORD, PFILETIME);
    using CloseKeyFn = LONG(WINAPI*)(HKEY);
    using NotifyFn = LONG(WINAPI*)(DWORD, LPDWORD, LPDWORD);

    CreateKeyFn m_pfnCreateKey;
    OpenKeyFn m_pfnOpenKey;
    DeleteKeyFn m_pfnDeleteKey;
    EnumKeyFn m_pfnEnumKey;
    QueryValueFn m_pfnQueryValue;
    DeleteValueFn m_pfnDeleteValue;
    SetValueFn m_pfnSetValue;
    UnusedFn m_pfnUnused17;
    QueryInfoFn m_pfnQueryInfo;
    CloseKeyFn m_pfnCloseKey;
    NotifyFn m_pfnNotify;
};
