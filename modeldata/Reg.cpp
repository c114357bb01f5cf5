#include "Reg.h"

#include <winspool.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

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

// Port and provider values of the communication library.
struct PortValue {
    RegValueId id;
    RegKeyType keyType;
    const wchar_t* name;  // nullptr: the caller's
    DWORD readSize;
    DWORD type;
    bool deletable;
};

constexpr PortValue kPortValues[] = {
    {135, 6, L"Path", 520, REG_SZ, true},
    {136, 8, L"Path", 520, REG_SZ, true},
    {137, 9, L"Path", 520, REG_SZ, true},
    {138, 10, L"Path", 520, REG_SZ, true},
    {139, 10, L"AllowMonitoring", 4, REG_DWORD, true},
    {140, 11, nullptr, 520, REG_SZ, true},
    {141, 12, L"DevIDNoChkTime", 4, REG_DWORD, false},
    {142, 13, L"StatusNoChkTime", 4, REG_DWORD, false},
    {143, 14, L"SS_VQRcvCmdTimeOut", 4, REG_DWORD, false},
    {144, 15, L"LPTSA", 520, REG_SZ, true},
    {145, 16, nullptr, 520, REG_SZ, true},
};

const PortValue* FindPortValue(RegValueId id) {
    for (const auto& p : kPortValues)
        if (p.id == id) return &p;
    return nullptr;
}

bool InRange(RegValueId id, RegValueId low, RegValueId high) { return id >= low && id <= high; }

// Ids of the older list that CReg::QueryValue reads by the value-id table.
bool InOlderReadList(RegValueId id) {
    return InRange(id, 101, 105) || InRange(id, 107, 116) || id == 120 || id == 121 || InRange(id, 125, 147) ||
           id == 150 || id == 151 || InRange(id, 156, 162);
}

bool InOlderWriteList(RegValueId id) {
    return InRange(id, 102, 105) || InRange(id, 107, 116) || id == 120 || id == 121 || InRange(id, 125, 131) ||
           InRange(id, 134, 147) || id == 150 || id == 151 || InRange(id, 156, 162);
}

DWORD OlderWriteType(RegValueId id) {
    switch (id) {
        case 102: case 104: case 107: case 108: case 112: case 113: case 116: case 146: case 147: case 157:
            return REG_BINARY;
        case 103: case 105: case 114: case 125: case 126: case 159: case 161:
            return REG_SZ;
        default:
            return REG_DWORD;
    }
}

// The size the older list reads for a named id; 0 keeps the caller's.
DWORD OlderReadSize(RegValueId id, const RegValueInfo& info) {
    if (id == 157 || id == 159 || id == 161) return 0;
    if (id == 107) return 2;
    return info.size;
}

}  // namespace

// ---------------------------------------------------------------- tables

bool CReg::LookupValueId(RegValueId id, RegValueInfo& info) {
    info = RegValueInfo{};
    info.root = HKEY_LOCAL_MACHINE;
    auto set = [&](RegKeyType keyType, const wchar_t* name, DWORD type, DWORD size) {
        info.keyType = keyType;
        info.valueName = name;
        info.type = type;
        info.size = size;
        return true;
    };
    if (InRange(id, 0, 19) || InRange(id, 22, 30) || InRange(id, 32, 35)) {
        if (id == 2) info.root = HKEY_CURRENT_USER;
        return set(id, L"", REG_SZ, 520);
    }
    switch (id) {
        case 100: return set(100, nullptr, REG_NONE, 0);
        // Printer key.
        case 101: return set(0, L"VQ_TIME", REG_BINARY, 16);
        case 102: return set(0, L"VQ_STATUS", REG_BINARY, 256);
        case 104: return set(0, L"VQ_HJFKOPTION", REG_BINARY, 2);
        case 108: return set(0, L"INKINF", REG_BINARY, 32);
        case 112: return set(0, L"VQ_PRNSTATUS", REG_BINARY, 20);
        case 113: return set(0, L"VQ_FLAG", REG_BINARY, 4);
        case 116: return set(0, L"VQ_HEADID", REG_BINARY, 112);
        case 146: return set(0, L"VXIWF_INFO", REG_BINARY, 8);
        case 147: return set(0, L"VXHT_INFO", REG_BINARY, 8);
        case 157: return set(0, L"HighPrecisionID", REG_BINARY, 0);
        case 281: return set(0, L"IKInfo", REG_BINARY, 0);
        case 109: return set(0, L"INKCHECK", REG_DWORD, 4);
        case 110: return set(0, L"VQPaperFlag", REG_DWORD, 4);
        case 115: return set(0, L"CUTTERINFO", REG_DWORD, 4);
        case 128: return set(0, L"VQ_STACKER", REG_DWORD, 4);
        case 129: return set(0, L"VQ_PGPOS", REG_DWORD, 4);
        case 130: return set(0, L"VQ_OVTEMP", REG_DWORD, 4);
        case 131: return set(0, L"VX_BININFO", REG_DWORD, 4);
        case 134: return set(0, L"VX_INKLEVEL", REG_DWORD, 4);
        case 150: return set(0, L"VXRT_INFO", REG_DWORD, 4);
        case 156: return set(0, L"HPIInfo", REG_DWORD, 4);
        case 158: return set(0, L"CRIInfo", REG_DWORD, 4);
        case 162: return set(0, L"PaperRemain", REG_DWORD, 4);
        case 259: return set(0, L"BRSInfo", REG_DWORD, 4);
        case 263: return set(0, L"PPCK", REG_DWORD, 4);
        case 265: return set(0, L"DUPLEXINFO", REG_DWORD, 4);
        case 266: return set(0, L"PRINTPREVIEWOFF", REG_DWORD, 4);
        case 276: return set(0, L"AUTO_BIN_DEF_MEDIA", REG_DWORD, 4);
        case 277: return set(0, L"AUTO_BIN_DEF_SIZE", REG_DWORD, 4);
        case 284: return set(0, L"ColorInkSave", REG_DWORD, 4);
        case 159: return set(0, L"SerialNo", REG_SZ, 520);
        // Model key.
        case 103: case 114: return set(1, L"TempFilePath", REG_SZ, 520);
        case 105: return set(1, L"VXFilesPath", REG_SZ, 520);
        case 125: return set(1, L"TempFilePathUser", REG_SZ, 520);
        case 126: return set(1, L"KTXParamFile", REG_SZ, 520);
        case 278: return set(1, nullptr, REG_SZ, 520);
        case 107: return set(1, L"PMFlag", REG_DWORD, 4);
        case 111: return set(1, L"PaperCheck", REG_DWORD, 4);
        case 121: return set(1, L"PLATENINF", REG_DWORD, 4);
        case 127: return set(1, L"Silent", REG_DWORD, 4);
        case 151: return set(1, L"QTMSetting", REG_DWORD, 4);
        case 185: return set(1, L"PMSetting", REG_DWORD, 4);
        case 120: info.root = HKEY_CURRENT_USER; return set(2, L"MESDLG_FLAG", REG_DWORD, 4);
        case 184: info.root = HKEY_CURRENT_USER; return set(2, L"DLGPOS", REG_BINARY, 16);
        // Other keys.
        case 132: return set(23, L"KeyFile", REG_SZ, 520);
        case 133: return set(24, L"TSupportURL", REG_SZ, 520);
        case 160: return set(26, L"Flag", REG_DWORD, 4);
        case 161: return set(26, L"CalFN", REG_SZ, 520);
        case 256: return set(27, L"InstallPath", REG_SZ, 520);
        case 257: return set(27, L"EXE", REG_SZ, 520);
        case 258: info.root = HKEY_CURRENT_USER; return set(28, L"Personal", REG_SZ, 520);
        case 260: return set(29, L"BRSResult", REG_DWORD, 4);
        case 261: return set(29, L"BRSFileName", REG_SZ, 520);
        case 262: return set(29, L"BRSExtractFileName", REG_SZ, 520);
        case 264: return set(32, L"DefaultPrinter", REG_DWORD, 4);
        case 279: return set(33, nullptr, REG_SZ, 520);
        case 280: return set(33, nullptr, REG_DWORD, 4);
        default: break;
    }
    if (const PortValue* port = FindPortValue(id))
        return set(port->keyType, port->name, port->type, port->readSize);
    return false;
}

bool CReg::MakeKeyPath(RegKeyType keyType, const wchar_t* path, wchar_t* out, size_t count) const {
    const wchar_t* tail = path ? path : L"";
    const wchar_t* vq = m_szVQPrinterKey;
    switch (keyType) {
        case 0: JoinInto(out, count, {m_szPrinterKey}); return true;
        case 1: case 2: JoinInto(out, count, {m_szModelKey}); return true;
        case 3: JoinInto(out, count, {m_szBaseKey}); return true;
        case 4: JoinInto(out, count, {m_szDriverDataKey}); return true;
        case 5: JoinInto(out, count, {vq}); return true;
        case 6: JoinInto(out, count, {vq, L"\\VQAPI4"}); return true;
        case 7: JoinInto(out, count, {vq, L"\\OldVQAPIPorts"}); return true;
        case 8: JoinInto(out, count, {vq, L"\\LPT4"}); return true;
        case 9: JoinInto(out, count, {vq, L"\\SHARE4"}); return true;
        case 10: JoinInto(out, count, {vq, L"\\SAgent4"}); return true;
        case 11: JoinInto(out, count, {vq, L"\\Profile"}); return true;
        case 12: JoinInto(out, count, {vq, L"\\LPT4\\Env"}); return true;
        case 13: JoinInto(out, count, {vq, L"\\SHARE4\\Env"}); return true;
        case 14: JoinInto(out, count, {vq, L"\\SAgent4\\Env"}); return true;
        case 15: JoinInto(out, count, {m_szVQProviderLptKey}); return true;
        case 16: JoinInto(out, count, {m_szSAProfileKey}); return true;
        case 17: JoinInto(out, count, {kMakerPrefix}); return true;
        case 18: JoinInto(out, count, {m_szVQProviderKey}); return true;
        case 19: JoinInto(out, count, {m_szSAKey}); return true;
        case 22: JoinInto(out, count, {L"Control Panel\\desktop\\ResourceLocale"}); return true;
        case 23: JoinInto(out, count, {m_szBaseKey, m_szModelName, L" PSOLVER", L"\\", tail}); return true;
        case 24: JoinInto(out, count, {m_szBaseKey, m_szModelName, L" TS_URL", L"\\", tail}); return true;
        case 25: JoinInto(out, count, {L"Software\\Microsoft\\Windows\\CurrentVersion"}); return true;
        case 26: JoinInto(out, count, {m_szCalibrationKey, tail}); return true;
        case 27: JoinInto(out, count, {L"SOFTWARE\\VEXOR\\VEXOR Tamsworth"}); return true;
        case 28:
            JoinInto(out, count, {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"});
            return true;
        case 29: JoinInto(out, count, {m_szBaseKey, m_szModelName, L"\\", tail}); return true;
        case 30: {
            wchar_t printer[MAX_PATH];
            CopyCommaNameW(printer, MAX_PATH, m_szPrinterName);
            JoinInto(out, count, {kPrintersPath, printer});
            return true;
        }
        case 32: JoinInto(out, count, {L"SOFTWARE\\VEXOR\\PreInstall\\", m_szModelName}); return true;
        case 33: JoinInto(out, count, {path ? path : kElevationPolicyPath}); return true;
        case 34:
            if (!path) return false;
            JoinInto(out, count, {path, L"\\", L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows"});
            return true;
        case 35:
            if (!path) return false;
            JoinInto(out, count, {path, L"\\", L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices"});
            return true;
        case 100:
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
    : m_wInitialised(0), m_hPrinter(nullptr), m_hBroker(nullptr), m_pfnCreateKey(nullptr), m_pfnOpenKey(nullptr),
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
    if (m_hBroker) FreeLibrary(m_hBroker);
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
    if (printerName == nullptr || modelName == nullptr) return 0;
    SafeCopyW(m_szPrinterName, MAX_PATH, printerName);
    SafeCopyW(m_szModelName, MAX_PATH, modelName);
    BuildKeyPaths();
    m_wInitialised = 1;
    m_hPrinter = printer;
    wchar_t libraryPath[MAX_PATH];
    if (!LocateLibrary(libraryPath)) return 0;
    HMODULE module = LoadLibraryExW(libraryPath, nullptr, 0);
    if (module == nullptr) return 0;
    BindLibrary(module);
    return 1;
}

bool CReg::LocateLibrary(wchar_t (&libraryPath)[MAX_PATH]) {
    if (m_hPrinter == nullptr) return false;
    DWORD needed = 0;
    GetPrinterDriverW(m_hPrinter, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0) return false;
    HGLOBAL block = GlobalAlloc(GPTR, needed);
    if (block == nullptr) return false;
    auto* info = static_cast<DRIVER_INFO_2W*>(block);
    wchar_t dataFile[MAX_PATH] = {};
    bool ok = GetPrinterDriverW(m_hPrinter, nullptr, 2, static_cast<BYTE*>(block), needed, &needed) &&
              info->pDataFile != nullptr;
    if (ok) SafeCopyW(dataFile, MAX_PATH, info->pDataFile);
    GlobalFree(block);
    if (!ok) return false;

    wchar_t value[MAX_PATH];
    GetPrivateProfileStringW(kDataSection, kBrokerKey, kMissing, value, MAX_PATH, dataFile);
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
    if (m_hBroker != nullptr && m_hBroker != module) FreeLibrary(m_hBroker);
    m_hBroker = module;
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
    if (info.valueName == nullptr && id != 100) return false;
    if (id == 100 && valueName == nullptr) return false;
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

// The older list's key paths differ from the table's for 132 and 133, and
// require the caller's path for them and for 160 and 161.
bool CReg::OlderListKeyPath(RegValueId id, const RegValueInfo& info, const wchar_t* path, wchar_t (&keyPath)[520]) const {
    if (id == 132 || id == 133 || id == 160 || id == 161) {
        if (path == nullptr) return false;
        if (id == 160 || id == 161)
            JoinInto(keyPath, 520, {m_szCalibrationKey, path});
        else
            JoinInto(keyPath, 520, {kMakerPrefix, L"\\", m_szModelName, id == 132 ? L" PSOLVER" : L" TS_URL", path});
        return true;
    }
    return MakeKeyPath(info.keyType, path, keyPath, 520);
}

int CReg::QueryValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                     int view) {
    if (!IsInitialised()) return kNotAvailable;
    if (InRange(id, 5, 19) || InRange(id, 135, 145)) return QueryPortValue(path, valueName, id, buffer, size, view);

    HKEY root = HKEY_LOCAL_MACHINE;
    wchar_t keyPath[520];
    const wchar_t* name = valueName;
    DWORD readSize = 0;  // 0: the caller's
    DWORD textType = REG_NONE;
    RegValueInfo info;
    if (InRange(id, 0, 4)) {
        LookupValueId(id, info);
        root = info.root;
        MakeKeyPath(id, nullptr, keyPath, 520);
        name = L"";
        textType = REG_SZ;
    } else if (id == 100) {
        if (!MakeKeyPath(100, path, keyPath, 520)) return kNotAvailable;
    } else if (InOlderReadList(id) && LookupValueId(id, info)) {
        name = info.valueName;
        root = info.root;
        textType = info.type;
        readSize = OlderReadSize(id, info);
        if (!OlderListKeyPath(id, info, path, keyPath)) return kNotAvailable;
    } else {
        return kNotAvailable;
    }
    // The id's own size, but never more than the caller's buffer holds.
    if (size != nullptr && readSize != 0 && readSize < *size) *size = readSize;

    return ReadByRule(root, keyPath, name, buffer, size, view, textType);
}

int CReg::SetValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                   DWORD size, int view) {
    if (!IsInitialised()) return kNotAvailable;
    if (InRange(id, 135, 145)) return SetPortValue(path, valueName, id, data, size, view);

    HKEY root = HKEY_LOCAL_MACHINE;
    wchar_t keyPath[520];
    const wchar_t* name = valueName;
    RegValueInfo info;
    if (id == 100) {
        if (!MakeKeyPath(100, path, keyPath, 520)) return kNotAvailable;
    } else if (InOlderWriteList(id) && LookupValueId(id, info)) {
        name = info.valueName;
        root = info.root;
        type = OlderWriteType(id);
        if (!OlderListKeyPath(id, info, path, keyPath)) return kNotAvailable;
    } else {
        return kNotAvailable;
    }
    return WriteByRule(root, keyPath, name, type, data, size, view);
}

int CReg::DeleteValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view) {
    if (!IsInitialised()) return kNotAvailable;
    switch (id) {
        case 100: case 135: case 136: case 137: case 138: case 139: case 140: case 144: case 145:
            return DeletePortValue(path, valueName, id, view);
        default: break;
    }
    wchar_t keyPath[520];
    const wchar_t* name = valueName;
    RegValueInfo info;
    if (id == 103 || id == 114 || id == 105 || id == 111 || id == 151 || id == 278) {
        LookupValueId(id, info);
        if (info.valueName != nullptr) name = info.valueName;
        if (name == nullptr) return kNotAvailable;
        MakeKeyPath(1, nullptr, keyPath, 520);
    } else {
        return kNotAvailable;
    }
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
    if (InRange(id, 5, 19)) {
        MakeKeyPath(id, nullptr, keyPath, 520);
        name = L"";
    } else if (id == 100) {
        if (!MakeKeyPath(100, path, keyPath, 520)) return kNotAvailable;
        textType = REG_NONE;
    } else if (const PortValue* port = FindPortValue(id)) {
        if (port->name != nullptr) name = port->name;
        if (name == nullptr) return kNotAvailable;
        MakeKeyPath(port->keyType, path, keyPath, 520);
        readSize = port->readSize;
        textType = port->type;
    } else {
        return kNotAvailable;
    }
    if (size != nullptr && readSize != 0 && readSize < *size) *size = readSize;
    return ReadByRule(HKEY_LOCAL_MACHINE, keyPath, name, buffer, size, view, textType);
}

int CReg::SetPortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, const void* data, DWORD size,
                       int view) {
    if (!IsInitialised()) return kNotAvailable;
    const PortValue* port = FindPortValue(id);
    if (port == nullptr) return kNotAvailable;
    const wchar_t* name = port->name ? port->name : valueName;
    if (name == nullptr) return kNotAvailable;
    wchar_t keyPath[520];
    MakeKeyPath(port->keyType, path, keyPath, 520);
    return WriteByRule(HKEY_LOCAL_MACHINE, keyPath, name, port->type, data, size, view);
}

int CReg::DeletePortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view) {
    if (!IsInitialised()) return kNotAvailable;
    wchar_t keyPath[520];
    const wchar_t* name = valueName;
    if (id == 100) {
        if (path == nullptr || valueName == nullptr) return kNotAvailable;
        MakeKeyPath(100, path, keyPath, 520);
    } else {
        const PortValue* port = FindPortValue(id);
        if (port == nullptr || !port->deletable) return kNotAvailable;
        if (port->name != nullptr) name = port->name;
        if (name == nullptr) return kNotAvailable;
        MakeKeyPath(port->keyType, path, keyPath, 520);
    }
    return DeleteValueByRule(keyPath, name, view);
}

// ------------------------------------------------------------- direct ids

int CReg::QueryValueDirect(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                           int view) {
    if (!IsInitialised()) return kNotAvailable;
    HKEY root = HKEY_LOCAL_MACHINE;
    RegKeyType keyType = 0;
    const wchar_t* name = nullptr;
    DWORD readSize = 0;  // 0: the caller's
    switch (id) {
        case 33: keyType = 33; break;
        case 100: keyType = 100; name = valueName; break;
        case 282: root = HKEY_USERS; keyType = 34; name = L"Device"; readSize = 520; break;
        case 283: root = HKEY_USERS; keyType = 35; name = valueName; readSize = 520; break;
        case 126: case 132: case 133: case 151: case 160: case 161: case 185: case 256: case 257: case 264: {
            RegValueInfo info;
            LookupValueId(id, info);
            keyType = info.keyType;
            name = info.valueName;
            readSize = info.size;
            break;
        }
        default: return kNotAvailable;
    }
    wchar_t keyPath[520];
    if (!MakeKeyPath(keyType, path, keyPath, 520)) return kNotAvailable;
    HKEY key = nullptr;
    LONG r = RegOpenKeyExW(root, keyPath, 0, KEY_READ | ViewBits(view), &key);
    if (r != ERROR_SUCCESS || id == 33) {
        if (key) RegCloseKey(key);
        return r;
    }
    if (name != nullptr && name[0] != 0) {
        DWORD n = readSize;
        if (size != nullptr && (readSize == 0 || *size < readSize)) n = *size;
        DWORD type = 0;
        DWORD capacity = n;
        r = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(buffer), &n);
        if (r == ERROR_SUCCESS && buffer != nullptr && readSize == 520) TerminateText(buffer, capacity, n);
        if (size != nullptr) *size = n;
    }
    RegCloseKey(key);
    return r;
}

int CReg::SetValueDirect(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                         DWORD size, int view) {
    if (!IsInitialised()) return kNotAvailable;
    HKEY root = HKEY_LOCAL_MACHINE;
    RegKeyType keyType = 0;
    const wchar_t* name = valueName;
    switch (id) {
        case 100: keyType = 100; break;
        case 126: keyType = 1; name = L"KTXParamFile"; type = REG_SZ; break;
        case 264: keyType = 32; name = L"DefaultPrinter"; type = REG_DWORD; size = 4; break;
        case 279: keyType = 33; type = REG_SZ; break;
        case 280: keyType = 33; type = REG_DWORD; size = 4; break;
        case 282: root = HKEY_USERS; keyType = 34; name = L"Device"; break;
        default: return kNotAvailable;
    }
    wchar_t keyPath[520];
    if (!MakeKeyPath(keyType, path, keyPath, 520)) return kNotAvailable;
    HKEY key = nullptr;
    LONG r = RegOpenKeyExW(root, keyPath, 0, KEY_SET_VALUE | ViewBits(view), &key);
    if (r != ERROR_SUCCESS) return r;
    r = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return r;
}

// ------------------------------------------------------------------ keys

HKEY CReg::OpenKey(const wchar_t* path, RegValueId id, int view) {
    if (!IsInitialised()) return nullptr;
    wchar_t keyPath[520];
    if (id == 100) {
        if (path == nullptr) return nullptr;
        SafeCopyW(keyPath, 520, path);
    } else if (id == 132 || id == 133) {
        JoinInto(keyPath, 520, {kMakerPrefix, L"\\", m_szModelName, id == 132 ? L" PSOLVER" : L" TS_URL"});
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
        case 0: case 1: case 3:
            MakeKeyPath(keyType, nullptr, keyPath, 520);
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteByPath);
        case 2:
            MakeKeyPath(keyType, nullptr, keyPath, 520);
            return CreateAt(HKEY_CURRENT_USER, keyPath, options, access, security, disposition, kRouteByPath);
        case 4:
            MakeKeyPath(keyType, nullptr, keyPath, 520);
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteDirect);
        case 33:
            SafeCopyW(keyPath, 520, path ? path : L"");
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteDirect);
        case 100:
            if (path == nullptr) return kNotAvailable;
            SafeCopyW(keyPath, 520, path);
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteByPath);
        default:
            if (InRange(keyType, 5, 16) || keyType == 18 || keyType == 19)
                return CreatePortKey(path, keyType, options, access, security, disposition);
            return kNotAvailable;
    }
}

int CReg::CreatePortKey(const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, DWORD* disposition) {
    if (!IsInitialised()) return kNotAvailable;
    if (!(InRange(keyType, 5, 16) || keyType == 18 || keyType == 19 || keyType == 100)) return kNotAvailable;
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
    if (!(InRange(keyType, 5, 11) || keyType == 15 || keyType == 16 || keyType == 18 || keyType == 19 ||
          keyType == 100))
        return kNotAvailable;
    wchar_t keyPath[520];
    if (!MakeKeyPath(keyType, path, keyPath, 520)) return kNotAvailable;
    return DeleteKeyIfEmptyViews(keyPath, view);
}

int CReg::DeletePortKeyTree(const wchar_t* path, RegKeyType keyType, int view) {
    if (!IsInitialised()) return kNotAvailable;
    if (!(InRange(keyType, 8, 10) || keyType == 100)) return kNotAvailable;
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
    if (QueryValueDirect(nullptr, nullptr, 33, nullptr, nullptr, kViewDefault) != ERROR_SUCCESS) return 1;
    const wchar_t* valueName = which == 1 ? L"APP1" : which == 2 ? L"APP2" : nullptr;
    if (valueName == nullptr) return 0;
    wchar_t guid[37] = {};
    DWORD size = sizeof(guid);
    if (QueryIdValueAt(nullptr, valueName, 278, guid, &size, kViewDefault) != ERROR_SUCCESS) return 1;
    wchar_t keyPath[520];
    if (!SafeFormatW(keyPath, 520, L"%s{%s}", kElevationPolicyPath, guid)) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    RegCloseKey(key);
    if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath) != ERROR_SUCCESS) return 0;
    DeleteValue(nullptr, valueName, 278, kViewDefault);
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
    if (size == nullptr || (id != 256 && id != 257)) return ERROR_INVALID_PARAMETER;
    wchar_t section[64];
    SafeFormatW(section, 64, L"%s %s", L"VEXOR", L"Tamsworth");
    const wchar_t* key = id == 256 ? L"InstallPath" : L"EXE";
    return WithAppIFFile(m_szModelName,
                         [&](CVXAppIFFile& f) { return f.GetTamsworthValue(section, key, buffer, size); });
}
