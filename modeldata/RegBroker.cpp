// The store's life, its binding of the registry broker library and the
// routing of each key operation to the broker or to the platform.
#include "RegInternals.h"

#include <winspool.h>
#include <winternl.h>

#include <cwchar>

#include "base/FileCache.h"
#include "base/LibraryLoad.h"
#include "base/StringHelpers.h"
#include "base/TextPath.h"

using namespace reg_internal;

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

CReg::~CReg() = default;

void CReg::BuildKeyPaths() {
    wchar_t printer[MAX_PATH];
    CopyCommaNameW(printer, MAX_PATH, m_szPrinterName);
    JoinInto(m_szBaseKey, MAX_PATH, {kBasePath, L"\\"});
    // The names are at most kRegNameChars long, so the paths fit whole.
    JoinWhole(m_szPrinterKey, kRegKeyPathChars, {m_szBaseKey, m_szModelName, L"\\", printer});
    JoinWhole(m_szModelKey, kRegKeyPathChars, {m_szBaseKey, m_szModelName});
    JoinInto(m_szDriverDataKey, 520, {kPrintersPath, printer, L"\\PrinterDriverData"});
    JoinInto(m_szMakerKey, MAX_PATH, {L"SOFTWARE", L"\\", L"VEXOR"});
    wchar_t brand[64];
    SafeFormatW(brand, 64, L"%s %s\\", L"VEXOR", L"Quillmere");
    JoinWhole(m_szCalibrationKey, kRegKeyPathChars, {m_szBaseKey, brand, m_szModelName, L"\\"});
}

int CReg::Init(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
    return InitWithDataFile(printerName, modelName, printer, nullptr);
}

namespace {

// The broker libraries of the process, by path: each is loaded once and kept
// while this library is loaded, as every settings object of every thread
// binds it; freed at its unload. Guarded by g_brokerLock.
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
    ModuleOwner module(LoadLibraryByFullPath(path));
    if (!module) return nullptr;
    AcquireSRWLockExclusive(&g_brokerLock);
    for (int i = 0; i < g_brokerCount && found == nullptr; ++i)
        if (_wcsicmp(g_brokers[i].path, path) == 0) found = g_brokers[i].module;
    if (found == nullptr && g_brokerCount < kMostBrokers) {
        SafeCopyW(g_brokers[g_brokerCount].path, MAX_PATH, path);
        found = g_brokers[g_brokerCount].module = module.release();
        ++g_brokerCount;
    }
    ReleaseSRWLockExclusive(&g_brokerLock);
    // Another thread's load won (this one is freed), or the table is full:
    // the store that asked keeps this load as its own.
    return found != nullptr ? found : module.release();
}

}  // namespace

void ReleaseRegistryBrokers() {
    AcquireSRWLockExclusive(&g_brokerLock);
    const int count = g_brokerCount;
    HMODULE taken[kMostBrokers] = {};
    for (int i = 0; i < count; ++i) taken[i] = g_brokers[i].module;
    g_brokerCount = 0;
    ReleaseSRWLockExclusive(&g_brokerLock);
    for (int i = 0; i < count; ++i) FreeLibrary(taken[i]);
}

bool IsPlainModelName(const wchar_t* name) {
    if (name == nullptr || name[0] == 0 || wcsnlen(name, kRegNameChars + 1) > kRegNameChars) return false;
    if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) return false;
    return std::wcspbrk(name, L"\\/:") == nullptr;
}

int CReg::InitWithDataFile(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer,
                           const wchar_t* dataFile) {
    if (printerName == nullptr || !IsPlainModelName(modelName) ||
        wcsnlen(printerName, kRegNameChars + 1) > kRegNameChars)
        return 0;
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
    if (shared) m_ownBroker.release();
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
    m_ownBroker.reset(module);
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

LONG CReg::RoutedOpen(HKEY root, const wchar_t* path, REGSAM access, int mode, OpenedKey& out, DWORD options) {
    out.key = nullptr;
    if (UsesBroker(root, path, mode)) {
        out.mode = kRoutedBroker;
        return m_pfnOpenKey ? m_pfnOpenKey(root, path, options, access, &out.key) : kBrokerMissing;
    }
    out.mode = kRoutedApi;
    return RegOpenKeyExW(root, path, options, access, &out.key);
}

namespace {

// RegCreateKeyExW is not documented to take REG_OPTION_OPEN_LINK: the keys
// below the maker's key are made or opened one by one by NtCreateKey with
// OBJ_OPENLINK under the one before, and a link among them is refused, since
// a user may make a link of a key at any depth below the model key. The first
// two levels, which no user may change, are made as RegCreateKeyExW makes
// them, with the same rights and view (it applies the view's redirection).
LONG CreateKeyOpeningLink(HKEY root, const wchar_t* path, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES security, DWORD* disposition, HKEY* out) {
    const wchar_t* leaf = path != nullptr ? wcsrchr(path, L'\\') : nullptr;
    // A key right under the root, or a path ending in a backslash, has no
    // parent to make it under.
    if (leaf == nullptr || leaf[1] == 0 || leaf == path)
        return RegCreateKeyExW(root, path, 0, nullptr, options, access, security, out, disposition);
    options &= ~static_cast<DWORD>(REG_OPTION_OPEN_LINK);
    const wchar_t* second = wcschr(path, L'\\');
    const wchar_t* trustedEnd = second < leaf ? wcschr(second + 1, L'\\') : second;
    if (trustedEnd == nullptr || trustedEnd > leaf) trustedEnd = leaf;
    wchar_t trustedPath[kRegKeyPathChars];
    if (!SafeCopyNW(trustedPath, kRegKeyPathChars, path, static_cast<size_t>(trustedEnd - path)))
        return ERROR_INVALID_PARAMETER;
    using CreateKeyFn = LONG(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, ULONG, UNICODE_STRING*, ULONG, ULONG*);
    using StatusToErrorFn = ULONG(NTAPI*)(LONG);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return ERROR_PROC_NOT_FOUND;
    const auto createKey = reinterpret_cast<CreateKeyFn>(GetProcAddress(ntdll, "NtCreateKey"));
    const auto toError = reinterpret_cast<StatusToErrorFn>(GetProcAddress(ntdll, "RtlNtStatusToDosError"));
    if (createKey == nullptr || toError == nullptr) return ERROR_PROC_NOT_FOUND;

    KeyOwner parent;
    const REGSAM viewBits = access & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    LONG r = RegCreateKeyExW(root, trustedPath, 0, nullptr, options, KEY_CREATE_SUB_KEY | viewBits, security,
                             parent.put(), nullptr);
    if (r != ERROR_SUCCESS) return r;
    for (const wchar_t* step = trustedEnd + 1;;) {
        const wchar_t* end = wcschr(step, L'\\');
        if (end == nullptr) end = step + wcslen(step);
        const bool last = *end == 0;
        UNICODE_STRING name;
        const size_t stepBytes = static_cast<size_t>(end - step) * sizeof(wchar_t);
        name.Buffer = const_cast<wchar_t*>(step);
        name.Length = static_cast<USHORT>(stepBytes);
        name.MaximumLength = static_cast<USHORT>(stepBytes);
        OBJECT_ATTRIBUTES attributes = {};
        attributes.Length = sizeof attributes;
        attributes.RootDirectory = parent.get();
        attributes.ObjectName = &name;
        attributes.Attributes = OBJ_CASE_INSENSITIVE | 0x100;  // OBJ_OPENLINK
        attributes.SecurityDescriptor = security != nullptr ? security->lpSecurityDescriptor : nullptr;
        HANDLE key = nullptr;
        ULONG made = 0;
        const ACCESS_MASK wanted = last ? access : KEY_CREATE_SUB_KEY | KEY_QUERY_VALUE;
        const LONG status = createKey(&key, wanted, &attributes, 0, nullptr, options, &made);
        if (status < 0) return static_cast<LONG>(toError(status));
        if (last) {
            *out = static_cast<HKEY>(key);
            if (disposition != nullptr) *disposition = made;
            return ERROR_SUCCESS;
        }
        parent.reset(static_cast<HKEY>(key));
        DWORD type = REG_NONE;
        const LONG queried = RegQueryValueExW(parent.get(), kLinkValueName, nullptr, &type, nullptr, nullptr);
        if (AnswersLink(queried, type)) return kLinkRefused;
        step = end + 1;
    }
}

}  // namespace

LONG CReg::RoutedCreate(HKEY root, const wchar_t* path, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                        DWORD* disposition, int mode, OpenedKey& out) {
    out.key = nullptr;
    if (UsesBroker(root, path, mode)) {
        out.mode = kRoutedBroker;
        return m_pfnCreateKey ? m_pfnCreateKey(root, path, 0, nullptr, options, access, security, &out.key, disposition)
                              : kBrokerMissing;
    }
    out.mode = kRoutedApi;
    if ((options & REG_OPTION_OPEN_LINK) != 0)
        return CreateKeyOpeningLink(root, path, options, access, security, disposition, &out.key);
    return RegCreateKeyExW(root, path, 0, nullptr, options, access, security, &out.key, disposition);
}

bool CReg::RoutedIsLink(const OpenedKey& key) {
    DWORD type = REG_NONE, size = 0;
    // A broker without its value query still hands out registry handles: the
    // platform asks them, and a handle it cannot ask is refused below.
    const LONG r = key.mode == kRoutedBroker && m_pfnQueryValue != nullptr
                       ? m_pfnQueryValue(key.key, kLinkValueName, nullptr, &type, nullptr, &size)
                       : RegQueryValueExW(key.key, kLinkValueName, nullptr, &type, nullptr, &size);
    return AnswersLink(r, type);
}

LONG CReg::OpenForWrite(HKEY root, const wchar_t* path, REGSAM access, int mode, OpenedKey& out) {
    LONG r = RoutedOpen(root, path, access | KEY_QUERY_VALUE, mode, out, REG_OPTION_OPEN_LINK);
    if (r != ERROR_SUCCESS) return r;
    if (!RoutedIsLink(out)) return ERROR_SUCCESS;
    RoutedClose(out);
    out.key = nullptr;
    return kLinkRefused;
}

LONG CReg::CreateForWrite(HKEY root, const wchar_t* path, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES security, DWORD* disposition, int mode, OpenedKey& out) {
    LONG r = RoutedCreate(root, path, options | REG_OPTION_OPEN_LINK, access | KEY_QUERY_VALUE, security, disposition,
                          mode, out);
    if (r != ERROR_SUCCESS) return r;
    if (!RoutedIsLink(out)) return ERROR_SUCCESS;
    RoutedClose(out);
    out.key = nullptr;
    return kLinkRefused;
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
