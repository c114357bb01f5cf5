#include "Flnx.h"

#include <shlobj.h>
#include <winspool.h>

#include <cwchar>

#include "base/FileCache.h"
#include "base/FileUtils.h"
#include "base/HeldFolders.h"
#include "base/OpenSecurity.h"
#include "base/SharedFolderFile.h"
#include "base/TextPath.h"
#include "base/StringHelpers.h"
#include "SharedDataFile.h"

namespace {

constexpr wchar_t kDataSection[] = L"User Mode Printer Driver Information";
constexpr wchar_t kMissing[] = L"Error";
constexpr wchar_t kDefaultBsrvProgram[] = L"QZBSRV30.EXE";

constexpr const wchar_t* kFileKeys[] = {
    L"OutPutResource", L"CfgFileI", L"UcfFileI", L"LangIDI", L"UIModuleI", L"UIRESModuleI", L"UIRES2ModuleI",
    L"HelpFile", L"HelpFileS", L"WatFileI", L"QTM3ModuleI", L"OutputModuleI", L"OutputModuleI_TRQL3", L"RZModule",
    L"HalftoneEngineModule", L"OutPutResouceNum", L"WaterMarkDialog", L"InkDispControl", L"PrePrnI", L"PreviewUII",
    L"PreviewUI2I", L"SAInstI", L"SADatI", L"VQAPII", L"VQPLPTI", L"VQPShareI", L"VQPSAgentI", L"VQPrflI",
    L"ExeNameI", L"KTXRES", L"UMDModuleNT4", L"UMDModule", L"ModelNameI", L"UtilModuleI", L"VQAPIX", L"DevIDNCT",
    L"StatusNCT", L"VQRcvCTO", L"VQPMONI", L"VZBTEGI", L"VQPCHPI", L"VXIBSRI", L"BRSModule", L"KTXOKA01",
    L"PICPreset", L"VQPPrgSrvI", L"", L"", L"", L"", L"UtilModuleIEXE", L"UIRESModuleI64", L"UIRES2ModuleI64",
    L"QTM3ModuleI64", L"UIRESModuleCommon", L"UIRESModuleCommon64", L"KTXOKA0164", L"QZKAPA01", L"QZKAPA0164",
    L"UIRESPTModuleI", L"UIRES2PTModuleI", L"UIRESPTModuleI64", L"UIRES2PTModuleI64",
};
constexpr DriverFileId kFileCount = sizeof(kFileKeys) / sizeof(kFileKeys[0]);

// Reads the printer's driver information at level 2 into a fresh block and
// hands it to use; false when either call fails.
template <typename Use>
bool WithDriverInfo(HANDLE printer, Use use, bool requireShortBuffer = false) {
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) ||
        (requireShortBuffer && GetLastError() != ERROR_INSUFFICIENT_BUFFER) || needed == 0)
        return false;
    HGLOBAL block = GlobalAlloc(GPTR, needed);
    if (block == nullptr) return false;
    bool ok = GetPrinterDriverW(printer, nullptr, 2, static_cast<BYTE*>(block), needed, &needed) != FALSE;
    if (ok) use(*static_cast<DRIVER_INFO_2W*>(block));
    GlobalFree(block);
    return ok;
}

// Base name of a path: no directory, no extension.
void BaseName(const wchar_t* path, wchar_t (&out)[256]) {
    wchar_t extension[256];
    SplitFileName(path, out, extension);
}

bool EnsureFolder(const wchar_t* path, LPSECURITY_ATTRIBUTES security) {
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return true;
    return CreateDirectoryW(path, security) != FALSE;
}

// The common application data folder; the shell's answer does not change
// while the process runs, so the first found is kept (every settings
// object asks for it).
bool CommonDataFolder(wchar_t (&out)[MAX_PATH], BOOL create) {
    static SRWLOCK lock = SRWLOCK_INIT;
    static wchar_t kept[MAX_PATH];  // guarded by lock; empty until found
    AcquireSRWLockShared(&lock);
    const bool known = kept[0] != 0 && SafeCopyW(out, MAX_PATH, kept);
    ReleaseSRWLockShared(&lock);
    if (known) return true;
    if (!SHGetSpecialFolderPathW(nullptr, out, CSIDL_COMMON_APPDATA, create)) return false;
    AcquireSRWLockExclusive(&lock);
    SafeCopyW(kept, MAX_PATH, out);
    ReleaseSRWLockExclusive(&lock);
    return true;
}

// The common application data folder, its maker folder and the name's
// folder in that, all worked out before anything is made; false for a name
// that is no single folder name or a path that does not fit.
struct SharedFolderPaths {
    wchar_t common[MAX_PATH] = {};
    wchar_t maker[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};

    bool Build(const wchar_t* name, BOOL createCommon) {
        if (!IsPlainModelName(name) || !CommonDataFolder(common, createCommon)) return false;
        return JoinWhole(maker, MAX_PATH, {common, L"\\VEXOR"}) && JoinWhole(folder, MAX_PATH, {maker, L"\\", name});
    }
};

// A folder's full long path with one trailing backslash; false for a path
// that is not a local one (a share is never asked), a folder that does not
// exist or a form that does not fit.
bool CanonicalFolder(const wchar_t* path, wchar_t (&out)[MAX_PATH]) {
    if (!IsLocalFilePath(path)) return false;
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return false;
    length = GetLongPathNameW(full, out, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const DWORD attributes = GetFileAttributesW(out);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    while (length > 3 && out[length - 1] == L'\\') out[--length] = 0;
    return out[length - 1] == L'\\' || (length + 1 < MAX_PATH && AppendTextW(out, MAX_PATH, L"\\"));
}

}  // namespace

const wchar_t* DriverFileKey(DriverFileId id) { return id < kFileCount ? kFileKeys[id] : L""; }

const wchar_t* DriverFileSection(DriverFileId id) { return id == 44 ? L"ExportAPI" : kDataSection; }

bool LanguagesMatch(WORD driverLanguage, WORD userLanguage) {
    if (PRIMARYLANGID(driverLanguage) != PRIMARYLANGID(userLanguage)) return false;
    return SUBLANGID(driverLanguage) == SUBLANGID(userLanguage) || SUBLANGID(driverLanguage) == 0;
}

// ------------------------------------------------------------- CFlnx

CFlnx::CFlnx() : m_hPrinter(nullptr) {
    m_szPrinterName[0] = 0;
    m_szModelName[0] = 0;
    m_szCfgFilePath[0] = 0;
    m_szDataFilePath[0] = 0;
}

CFlnx::~CFlnx() = default;

int CFlnx::Init(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
    // The model name names the shared data folder and the model key.
    if (printerName == nullptr || !IsPlainModelName(modelName)) return 0;
    SafeCopyW(m_szPrinterName, MAX_PATH, printerName);
    SafeCopyW(m_szModelName, MAX_PATH, modelName);
    // The data file is asked for once and handed to the store, which would
    // ask for it again.
    EnsureDataFilePath(printer);
    m_reg.InitWithDataFile(printerName, modelName, printer, m_szDataFilePath);
    m_hPrinter = printer;
    return 1;
}

const wchar_t* CFlnx::GetPrinterName() { return m_szPrinterName; }
const wchar_t* CFlnx::GetModelName() { return m_szModelName; }

bool CFlnx::EnsureDataFilePath(HANDLE printer) {
    if (m_szDataFilePath[0] != 0) return true;
    return WithDriverInfo(printer, [&](const DRIVER_INFO_2W& info) {
               if (info.pDataFile) SafeCopyW(m_szDataFilePath, MAX_PATH, info.pDataFile);
           }) &&
           m_szDataFilePath[0] != 0;
}

int CFlnx::GetDataFilePath(wchar_t* out, size_t size) {
    if (!EnsureDataFilePath(m_hPrinter)) return 0;
    return SafeCopyW(out, size, m_szDataFilePath) ? 1 : 0;
}

int CFlnx::ReadDataFileKey(DriverFileId id, wchar_t* out, size_t size, const wchar_t* dataFilePath) {
    if (dataFilePath == nullptr || out == nullptr || size == 0) return 0;
    const wchar_t* key = DriverFileKey(id);
    if (key[0] == 0) {
        // An unknown id names no key: it always reads as missing.
        SafeCopyW(out, size, kMissing);
        return 0;
    }
    CachedProfileString(DriverFileSection(id), key, kMissing, out, static_cast<DWORD>(size), dataFilePath);
    return wcscmp(out, kMissing) != 0 ? 1 : 0;
}

int CFlnx::ReadDataFileKeyWithSuffix(DriverFileId id, wchar_t* out, size_t size, const wchar_t* dataFilePath,
                                     int flag, const wchar_t* suffix) {
    if (dataFilePath == nullptr) return 0;
    out[0] = 0;
    if (id > 2) return 0;
    const wchar_t* base = kFileKeys[id];
    wchar_t key[MAX_PATH], value[MAX_PATH];
    JoinInto(key, MAX_PATH, {base, suffix ? suffix : L""});
    CachedProfileString(kDataSection, key, kMissing, value, MAX_PATH, dataFilePath);
    if (wcscmp(value, kMissing) == 0) {
        CachedProfileString(kDataSection, base, kMissing, value, MAX_PATH, dataFilePath);
        if (wcscmp(value, kMissing) == 0) return 0;
    }
    if (flag) MakeDriverPath(value, MAX_PATH, dataFilePath, 1);
    SafeCopyW(out, size, value);
    return 1;
}

int CFlnx::MakeDriverPath(wchar_t* path, size_t size, const wchar_t* dataFilePath, int flag) {
    if (flag == 0) return 1;
    wchar_t drive[3], directory[256], joined[MAX_PATH];
    SplitDriveDirectory(dataFilePath, drive, directory);
    JoinInto(joined, MAX_PATH, {drive, directory, path});
    SafeCopyW(path, size, joined);
    return 1;
}

int CFlnx::GetDataFileKeyName(DriverFileId id, wchar_t* out, const wchar_t* dataFilePath) {
    wchar_t value[MAX_PATH];
    if (!ReadDataFileKey(id, value, MAX_PATH, dataFilePath)) return 0;
    MakeDriverPath(value, MAX_PATH, dataFilePath, 1);
    wchar_t name[256];
    BaseName(value, name);
    SafeCopyW(out, 256, name);
    return 1;
}

int CFlnx::GetDriverFilePath(HANDLE printer, wchar_t* out, size_t size, DriverFileId id) {
    if (!EnsureDataFilePath(printer)) return 0;
    if (!ReadDataFileKey(id, out, size, m_szDataFilePath)) return 0;
    return MakeDriverPath(out, size, m_szDataFilePath, 1);
}

int CFlnx::IsDriverLanguage(HANDLE printer) {
    WORD driverLanguage = 0;
    wchar_t value[MAX_PATH];
    if (EnsureDataFilePath(printer) && ReadDataFileKey(3, value, MAX_PATH, m_szDataFilePath)) {
        MakeDriverPath(value, MAX_PATH, m_szDataFilePath, 1);
        wchar_t name[256];
        BaseName(value, name);
        driverLanguage = static_cast<WORD>(wcstol(name, nullptr, 10) & 0xFFFF);
    }
    return LanguagesMatch(driverLanguage, GetUserDefaultLangID()) ? 1 : 0;
}

int CFlnx::ResolveLanguagePair(HANDLE printer, DriverFileId first, DriverFileId second, wchar_t* out, size_t size) {
    if (!IsDriverLanguage(printer)) {
        DriverFileId swap = first;
        first = second;
        second = swap;
    }
    if (GetDriverFilePath(printer, out, size, first)) return 1;
    return GetDriverFilePath(printer, out, size, second);
}

int CFlnx::FindUIResModulePath(wchar_t* out, size_t size) {
    return ResolveLanguagePair(m_hPrinter, kFileUIResFirst, kFileUIResSecond, out, size);
}

int CFlnx::GetUIResPTModulePath(wchar_t* out) {
    return ResolveLanguagePair(m_hPrinter, kFileUIResPTFirst, kFileUIResPTSecond, out, MAX_PATH);
}

int CFlnx::FindHelpFilePath(HANDLE printer, wchar_t* out, size_t size) {
    return ResolveLanguagePair(printer, kFileHelpFirst, kFileHelpSecond, out, size);
}

int CFlnx::GetUIResModulePath(wchar_t* out, size_t size) { return FindUIResModulePath(out, size); }
int CFlnx::GetHelpFilePath(wchar_t* out, size_t size) { return FindHelpFilePath(m_hPrinter, out, size) ? 1 : 0; }
int CFlnx::GetHelpFilePathAlt(wchar_t* out, size_t size) { return FindHelpFilePath(m_hPrinter, out, size); }

int CFlnx::GetDataFileModelName(wchar_t* out, size_t size) {
    wchar_t dataFile[MAX_PATH];
    if (!GetDataFilePath(dataFile, MAX_PATH)) return 0;
    return ReadDataFileKey(32, out, size, dataFile);
}

int CFlnx::GetReservedWord(WORD* out) {
    *out = 0;
    return 1;
}

int CFlnx::GetUIModulePath(wchar_t* out, size_t size, int flag) {
    if (!GetDriverFilePath(m_hPrinter, out, size, 4)) return 0;
    if (flag == 0) {
        wchar_t name[256], extension[256], joined[MAX_PATH];
        SplitFileName(out, name, extension);
        JoinInto(joined, MAX_PATH, {name, extension});
        SafeCopyW(out, size, joined);
    }
    return 1;
}

int CFlnx::GetQtmModulePath(wchar_t* out, size_t size) {
    return GetDriverFilePath(m_hPrinter, out, size, kFileQtmModule);
}

static int SystemFolderWithBackslash(UINT (WINAPI* query)(LPWSTR, UINT), wchar_t* out, size_t size) {
    wchar_t folder[MAX_PATH] = {};
    UINT length = query(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    if (folder[length - 1] != L'\\') AppendTextW(folder, MAX_PATH, L"\\");
    return SafeCopyW(out, size, folder) ? 1 : 0;
}

int CFlnx::GetSystemDir(wchar_t* out, size_t size) { return SystemFolderWithBackslash(GetSystemDirectoryW, out, size); }
int CFlnx::GetWindowsDir(wchar_t* out, size_t size) {
    return SystemFolderWithBackslash(GetWindowsDirectoryW, out, size);
}

int CFlnx::GetUtilModulePath(wchar_t* out, size_t size) { return GetDriverFilePath(m_hPrinter, out, size, 33); }

int CFlnx::GetBsrvProgramName(wchar_t* out, size_t size) {
    wchar_t dataFile[MAX_PATH];
    if (!GetDataFilePath(dataFile, MAX_PATH)) return 0;
    if (!ReadDataFileKey(41, out, size, dataFile)) SafeCopyW(out, size, kDefaultBsrvProgram);
    return 1;
}

int CFlnx::GetOutputModulePath(wchar_t* out, size_t size) {
    wchar_t dataFile[MAX_PATH];
    if (!GetDataFilePath(dataFile, MAX_PATH)) return 0;
    if (!ReadDataFileKey(11, out, size, dataFile)) return 0;
    return MakeDriverPath(out, size, dataFile, 1);
}

int CFlnx::GetDriverName(wchar_t* out) {
    out[0] = 0;
    return WithDriverInfo(m_hPrinter, [&](const DRIVER_INFO_2W& info) {
               SafeCopyW(out, MAX_PATH, info.pName ? info.pName : L"");
           }) && out[0] != 0
               ? 1
               : 0;
}

int CFlnx::GetDriverDirectory(wchar_t* out) {
    out[0] = 0;
    bool ok = WithDriverInfo(
        m_hPrinter,
        [&](const DRIVER_INFO_2W& info) {
            SafeCopyW(out, MAX_PATH, info.pDriverPath ? info.pDriverPath : L"");
            wchar_t* last = wcsrchr(out, L'\\');
            if (last) last[1] = 0;
            else out[0] = 0;
        },
        true);
    return ok && out[0] != 0 ? 1 : 0;
}

// --------------------------------------------------- shared data folder

int CFlnx::GetSharedDataFolder(const wchar_t* name, wchar_t* out) {
    SharedFolderPaths paths;
    if (!paths.Build(name, FALSE)) return 0;
    if (m_reg.QueryIdValue(kRegMakerKeyDefault, nullptr, nullptr, kViewDefault) == ERROR_SUCCESS) {
        // Every user may change the stored folder: it is taken only when it
        // is the very folder the name gets.
        wchar_t stored[MAX_PATH] = {}, storedForm[MAX_PATH], ownForm[MAX_PATH], own[MAX_PATH];
        DWORD size = sizeof(stored);
        const bool found =
            m_reg.QueryIdValue(kRegVxFilesPath, stored, &size, kViewDefault) == ERROR_SUCCESS && stored[0] != 0;
        // A folder this process judged and holds keeps its place and form:
        // no folder of its path can be renamed while it is held.
        if (found && JoinWhole(own, MAX_PATH, {paths.folder, L"\\"}) &&
            CompareStringOrdinal(stored, -1, own, -1, TRUE) == CSTR_EQUAL && IsHeldSharedFolder(own))
            return SafeCopyW(out, MAX_PATH, own) ? 1 : 0;
        if (found && CanonicalFolder(stored, storedForm) && CanonicalFolder(paths.folder, ownForm) &&
            CompareStringOrdinal(storedForm, -1, ownForm, -1, TRUE) == CSTR_EQUAL) {
            HoldSharedFolder(ownForm);
            return SafeCopyW(out, MAX_PATH, ownForm) ? 1 : 0;
        }
    } else if (!m_reg.CreateKeyWithAclViews(L"SOFTWARE\\VEXOR\\PRINTER", name, kViewBoth, kRouteByPath)) {
        return 0;
    }
    wchar_t made[MAX_PATH] = {}, folder[MAX_PATH] = {};
    if (!CreateSharedDataFolder(name, made, MAX_PATH) || !JoinWhole(folder, MAX_PATH, {made, L"\\"})) return 0;
    m_reg.SetIdValue(kRegVxFilesPath, folder, static_cast<DWORD>((wcslen(folder) + 1) * sizeof(wchar_t)), kViewDefault);
    HoldSharedFolder(folder);
    return SafeCopyW(out, MAX_PATH, folder) ? 1 : 0;
}

int CFlnx::CreateSharedDataFolder(const wchar_t* name, wchar_t* out, size_t size) {
    SharedObjectSecurity security(SharedObjectKind::Folder);
    SharedFolderPaths paths;
    if (!security.IsValid() || !paths.Build(name, TRUE)) return 0;
    EnsureFolder(paths.common, nullptr);
    // Whoever comes first makes the maker's folder, an ordinary user too:
    // who owns it is no matter, as the model folder's files are guarded on
    // their own; but the model folder, with its every-user list, is made
    // in it only while it is held and no link leads elsewhere, and by its
    // name under the held folder's handle: a user who may change the maker's
    // folder could empty it and make it a mount point in place.
    EnsureFolder(paths.maker, nullptr);
    HeldFolders held(paths.maker);
    if (!held.Held() || !held.DescendOrMake(name, security.Attributes()->lpSecurityDescriptor)) return 0;
    return SafeCopyW(out, size, paths.folder) ? 1 : 0;
}

int CFlnx::MakeSharedFilePath(const wchar_t* name, wchar_t* path, size_t size, int flag) {
    wchar_t fileName[256], extension[256], folder[MAX_PATH];
    SplitFileName(path, fileName, extension);
    if (!GetSharedDataFolder(name, folder)) return 0;
    return JoinWhole(path, size, {folder, fileName, extension}) ? 1 : 0;
}

int CFlnx::GetWatFilePath(wchar_t* out, size_t size, int flag) {
    wchar_t driverName[MAX_PATH];
    if (!GetDriverFilePath(m_hPrinter, out, size, 9) || !GetDriverName(driverName)) return 0;
    return MakeSharedFilePath(driverName, out, size, flag);
}

int CFlnx::GetUcfFilePath(wchar_t* out, size_t size, const wchar_t* suffix) {
    wchar_t dataFile[MAX_PATH], fileName[MAX_PATH];
    if (!GetDataFilePath(dataFile, MAX_PATH)) return 0;
    int ok = suffix == nullptr ? ReadDataFileKey(2, fileName, MAX_PATH, dataFile)
                               : ReadDataFileKeyWithSuffix(2, fileName, MAX_PATH, dataFile, 0, suffix);
    if (!ok) return 0;
    wchar_t folder[MAX_PATH];
    if (!GetSharedDataFolder(m_szModelName, folder)) return 0;
    AppendTextW(folder, MAX_PATH, fileName);
    SafeCopyW(out, size, folder);
    return 1;
}

int CFlnx::GetCfgFilePath(wchar_t* out, size_t size, const wchar_t* suffix) {
    if (m_szCfgFilePath[0] != 0) {
        SafeCopyW(out, size, m_szCfgFilePath);
        return 1;
    }
    wchar_t dataFile[MAX_PATH];
    if (!GetDataFilePath(dataFile, MAX_PATH)) return 0;
    int ok;
    if (suffix == nullptr) {
        ok = ReadDataFileKey(1, out, size, dataFile) && MakeDriverPath(out, size, dataFile, 1);
    } else {
        ok = ReadDataFileKeyWithSuffix(1, out, size, dataFile, 1, suffix);
    }
    if (ok) SafeCopyW(m_szCfgFilePath, MAX_PATH, out);
    return ok;
}

// ------------------------------------------------------------ UiCoreMutex

namespace {

volatile LONG g_uiCoreWaitBound = 10000;
volatile LONG g_uiCoreWaitsRunOut = 0;

}  // namespace

UiCoreMutex::~UiCoreMutex() { Unlock(); }

long UiCoreMutex::Lock(const wchar_t* printerName) {
    wchar_t name[MAX_PATH];
    JoinInto(name, MAX_PATH, {L"VXUICORE_", printerName ? printerName : L""});
    CopyCommaNameW(m_szName, MAX_PATH, name);
    SharedObjectSecurity security(SharedObjectKind::Mutex);
    if (!security.IsValid()) return -1;
    // The shared list gives ordinary users less than all access, so a
    // mutex another process made is opened with the rights to wait and
    // release alone.
    m_mutex.reset(CreateMutexExW(security.Attributes(), m_szName, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE));
    if (!m_mutex) return -1;
    // Any user may hold it: within the interval of a run-out the library is
    // called without it unless it is free at once (SharedDataFile.h).
    const DWORD bound = RanOutLately(m_szName) ? 0 : static_cast<DWORD>(g_uiCoreWaitBound);
    DWORD result = WaitForSingleObject(m_mutex.get(), bound);
    m_bOwned = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    if (result == WAIT_TIMEOUT && bound != 0) {
        InterlockedIncrement(&g_uiCoreWaitsRunOut);
        RememberRunOut(m_szName);
    }
    return static_cast<long>(result);
}

DWORD UiCoreMutex::SetWaitBound(DWORD milliseconds) {
    return static_cast<DWORD>(InterlockedExchange(&g_uiCoreWaitBound, static_cast<LONG>(milliseconds)));
}

LONG UiCoreMutex::WaitsRunOut() { return InterlockedCompareExchange(&g_uiCoreWaitsRunOut, 0, 0); }

int UiCoreMutex::Unlock() {
    if (!m_mutex) return 0;
    // A wait that failed or timed out owns nothing to release.
    if (m_bOwned) ReleaseMutex(m_mutex.get());
    m_mutex.reset();
    m_bOwned = false;
    return 1;
}
