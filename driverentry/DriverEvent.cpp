// The spooler's driver events: the communication component installed with
// the driver and removed with it, through the installer library or the
// same installer run as a program, and the keys it uses in both registry
// views.
#include <windows.h>
#include <winspool.h>
#include <winddiui.h>

#include <cwchar>
#include <memory>
#include <new>

#include "DriverEvents.h"
#include "EventHelpers.h"
#include "base/LibraryLoad.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "base/TextPath.h"
#include "modeldata/Flnx.h"
#include "modeldata/Reg.h"

namespace {

constexpr size_t kPathChars = 260;
constexpr DriverFileId kFileInstaller = 21, kFileSetupData = 22, kFileVqApi = 23, kFileLpt = 24, kFileShare = 25,
                       kFileSAgent = 26, kFileProfile = 27, kFileModelName = 32, kFileInstallerMode = 34,
                       kFileStatusTime = 36, kFileReceiveTimeout = 37, kFileBroker = 58;

// Each view is tried on its own, so a failure in the 64-bit view does not keep the 32-bit key from
// being created. The result is true only when both exist.
bool CreatePortKeyBothViews(CReg& reg, RegKeyType keyType) {
    const bool wide = reg.CreatePortKey(nullptr, keyType, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                        nullptr, nullptr) == ERROR_SUCCESS;
    const bool narrow = reg.CreatePortKey(nullptr, keyType, REG_OPTION_NON_VOLATILE,
                                          KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, nullptr) == ERROR_SUCCESS;
    return wide && narrow;
}

// A store that was not initialised gives false without a write. The value name is null for the
// common values and holds the model name for the profile values, so several models can share one
// key.
bool SetPortValueBothViews(CReg& reg, const wchar_t* valueName, RegValueId id, const void* data, DWORD size) {
    return reg.IsInitialised() && reg.SetPortValue(nullptr, valueName, id, data, size, kViewBoth) == ERROR_SUCCESS;
}

bool SetPortTextBothViews(CReg& reg, const wchar_t* valueName, RegValueId id, const wchar_t* text) {
    return SetPortValueBothViews(reg, valueName, id, text,
                                 static_cast<DWORD>((SafeLengthW(text, MAX_PATH) + 1) * sizeof(wchar_t)));
}

void DeletePortValueBothViews(CReg& reg, const wchar_t* valueName, RegValueId id) {
    reg.DeletePortValue(nullptr, valueName, id, kViewBoth);
}

bool DeleteKeyIfEmptyBothViews(CReg& reg, const wchar_t* path) {
    return reg.DeleteKeyIfEmpty(path, kView64) == ERROR_SUCCESS && reg.DeleteKeyIfEmpty(path, kView32) == ERROR_SUCCESS;
}

// Callers use the result as a decision: once the key could be removed, no other model has an entry
// there, and the shared values may go too.
bool DeletePortKeyIfEmpty(CReg& reg, RegKeyType keyType) {
    return reg.DeletePortKeyIfEmpty(nullptr, keyType, kViewBoth) == ERROR_SUCCESS;
}

// The installer run as a program at driver level: hidden, waited for.
void RunDriverInstaller(const wchar_t* installer, std::initializer_list<const wchar_t*> parts) {
    wchar_t arguments[kPathChars] = {};
    bool fits = true;
    // Once a part does not fit, the rest are skipped, and the shortened text is never run.
    for (const wchar_t* part : parts) fits = fits && AppendTextW(arguments, kPathChars, part);
    // Program and arguments together are held below 260 characters with 2 to spare: a path of 200
    // allows 57 characters of arguments, and 58 is refused.
    if (!fits || SafeLengthW(installer, kPathChars) + SafeLengthW(arguments, kPathChars) + 2 >= kPathChars) {
        TraceEvent(L"installer command line too long");
        return;
    }
    // Waits at most for ProgramWaitLimit, so an installer that hangs does not hold the driver
    // event for ever.
    StartHiddenProgram(installer, arguments, true);
}

void WriteDecimalValue(CReg& reg, DriverFileId id, const wchar_t* dataFile, RegKeyType keyType, RegValueId valueId) {
    wchar_t text[MAX_PATH];
    // The entry is read first, so a data file without it leaves the registry untouched and creates
    // no key.
    if (!DataFileValue(id, dataFile, text) || !CreatePortKeyBothViews(reg, keyType)) return;
    // Reads leading decimal digits only: "45s" gives 45, "030" gives 30, and text without a number
    // gives 0.
    const DWORD value = static_cast<DWORD>(std::wcstoul(text, nullptr, 10));
    SetPortValueBothViews(reg, nullptr, valueId, &value, sizeof value);
}

// Writes the keys and paths first and runs the installer last. Each part depends on its own entry
// in the data file, so a missing entry skips that part and the others go on.
void InitializeByProgram(CReg& reg, const wchar_t* dataFile, const wchar_t* installer) {
    wchar_t path[MAX_PATH];
    if (NamedDriverFile(kFileVqApi, dataFile, path)) CreatePortKeyBothViews(reg, kKeyVqApi);
    CreatePortKeyBothViews(reg, kKeyOldVqApiPorts);
    if (NamedDriverFile(kFileShare, dataFile, path) && CreatePortKeyBothViews(reg, kKeyShare))
        SetPortTextBothViews(reg, nullptr, kRegSharePath, path);
    if (NamedDriverFile(kFileSAgent, dataFile, path) && CreatePortKeyBothViews(reg, kKeySAgent)) {
        SetPortTextBothViews(reg, nullptr, kRegSAgentPath, path);
        BYTE allowed[16];
        DWORD size = sizeof allowed;
        // Keeps a setting that is already there, so installing again does not undo it. Only a
        // failed query or fewer than 2 bytes leads to a zero, which is written to both views.
        if (reg.QueryPortValue(nullptr, nullptr, kRegAllowMonitoring, allowed, &size, kView64) != ERROR_SUCCESS ||
            size < 2) {
            const DWORD zero = 0;
            SetPortValueBothViews(reg, nullptr, kRegAllowMonitoring, &zero, sizeof zero);
        }
    }
    WriteDecimalValue(reg, kFileStatusTime, dataFile, kKeyShareEnv, kRegStatusNoChkTime);
    WriteDecimalValue(reg, kFileReceiveTimeout, dataFile, kKeySAgentEnv, kRegRcvCmdTimeOut);
    if (NamedDriverFile(kFileSetupData, dataFile, path)) RunDriverInstaller(installer, {L" /IS:\"", path, L" \""});
}

// Looks up the library's entry point before anything else, so a library without it causes no
// registry change. The paths are written first, and the install call comes last.
void InitializeByLibrary(CReg& reg, const wchar_t* dataFile, HMODULE library) {
    using InstallFn = BOOL(WINAPI*)(const char*);
    auto install = reinterpret_cast<InstallFn>(GetProcAddress(library, "PrInstallOrvel"));
    if (install == nullptr) return;
    wchar_t path[MAX_PATH], model[MAX_PATH];
    if (CreatePortKeyBothViews(reg, kKeyProviderLpt) && NamedDriverFile(kFileLpt, dataFile, path))
        SetPortTextBothViews(reg, nullptr, kRegLptSa, path);
    if (CreatePortKeyBothViews(reg, kKeySAProfile) && NamedDriverFile(kFileProfile, dataFile, path) &&
        DataFileValue(kFileModelName, dataFile, model))
        SetPortTextBothViews(reg, model, kRegSAProfileNamed, path);
    char setupText[MAX_PATH];
    // The export takes narrow text, so a path that cannot be converted means that the call is not
    // made.
    if (NamedDriverFile(kFileSetupData, dataFile, path) && ToAnsiText(path, setupText)) install(setupText);
}

// Runs the uninstaller first, then removes this model's profile value. What the models share goes
// only when the profile key could then be deleted, which shows that no other model is using it.
void DeleteByProgram(CReg& reg, const wchar_t* dataFile, const wchar_t* installer, const wchar_t* driverName,
                     bool libraryLoaded) {
    RunDriverInstaller(installer, {L" /RU:\"", driverName, L"\" /V:\"", dataFile, L"\""});
    wchar_t model[MAX_PATH];
    if (DataFileValue(kFileModelName, dataFile, model)) DeletePortValueBothViews(reg, model, kRegVqProfileNamed);
    if (DeletePortKeyIfEmpty(reg, kKeyVqProfile)) {
        // With the library loaded, a key is removed only if empty; without it the whole tree goes,
        // including entries this code does not know.
        auto removeTree = [&](RegKeyType keyType) {
            if (libraryLoaded)
                DeletePortKeyIfEmpty(reg, keyType);
            else
                reg.DeletePortKeyTree(nullptr, keyType, kViewBoth);
        };
        // Values go before their keys, because a key that still holds one would not count as
        // empty.
        DeletePortValueBothViews(reg, nullptr, kRegVqApiPath);
        DeletePortKeyIfEmpty(reg, kKeyVqApi);
        DeletePortValueBothViews(reg, nullptr, kRegLptPath);
        removeTree(kKeyLpt);
        DeletePortValueBothViews(reg, nullptr, kRegSharePath);
        removeTree(kKeyShare);
        DeletePortValueBothViews(reg, nullptr, kRegSAgentPath);
        DeletePortValueBothViews(reg, nullptr, kRegAllowMonitoring);
        removeTree(kKeySAgent);
        DeletePortKeyIfEmpty(reg, kKeyOldVqApiPorts);
    }
    DeleteKeyIfEmptyBothViews(reg, L"SOFTWARE\\VEXOR\\VQPrinter4");
}

void DeleteByLibrary(CReg& reg, const wchar_t* dataFile, const wchar_t* driverName, HMODULE library) {
    using UninstallFn = BOOL(WINAPI*)(const char*);
    auto uninstall = reinterpret_cast<UninstallFn>(GetProcAddress(library, "PrUnInstallOrvel"));
    if (uninstall == nullptr) return;
    char driverText[MAX_PATH];
    // A driver name that cannot be converted skips the uninstall call, but the registry cleanup
    // below still runs.
    if (ToAnsiText(driverName, driverText)) uninstall(driverText);
    wchar_t model[MAX_PATH];
    if (DataFileValue(kFileModelName, dataFile, model)) DeletePortValueBothViews(reg, model, kRegSAProfileNamed);
    DeletePortKeyIfEmpty(reg, kKeySAProfile);
    // Works like the test in DeleteByProgram: the shared values and provider keys are removed only
    // once this key is gone. The LPT key is tried before the provider key.
    if (DeletePortKeyIfEmpty(reg, kKeySA)) {
        DeletePortValueBothViews(reg, nullptr, kRegLptSa);
        DeletePortKeyIfEmpty(reg, kKeyProviderLpt);
        DeletePortKeyIfEmpty(reg, kKeyProvider);
    }
}

// Removes the driver's own tree and then the parents if nothing else is left in them. A name too
// long for the path buffer removes nothing.
void DeleteDriverKeys(CReg& reg, const wchar_t* driverName) {
    wchar_t path[kPathChars];
    if (FAILED(FormatString(path, kPathChars, L"SOFTWARE\\VEXOR\\PRINTER\\%s", driverName))) return;
    reg.DeletePortKeyTree(path, kKeyGivenPath, kViewBoth);
    reg.DeleteKeyTreeViews(path, kView64);
    reg.DeleteKeyTreeViews(path, kView32);
    // The inner parent comes first, since the outer one can be empty only after it has gone. Other
    // entries below either parent keep it in place.
    for (const wchar_t* parent : {L"SOFTWARE\\VEXOR\\PRINTER", L"SOFTWARE\\VEXOR"}) {
        reg.DeletePortKeyIfEmpty(parent, kKeyGivenPath, kViewBoth);
        DeleteKeyIfEmptyBothViews(reg, parent);
    }
}

}  // namespace

// Accepts only the install and delete events at level 3, the level at which driverInfo is a
// DRIVER_INFO_3W. An exception is traced and answered with TRUE, so it does not reach the spooler
// as an exception or as a failed event.
extern "C" BOOL WINAPI DrvDriverEvent(DWORD event, DWORD level, LPBYTE driverInfo, LPARAM) {
    if ((event != DRIVER_EVENT_INITIALIZE && event != DRIVER_EVENT_DELETE) || level != 3) return FALSE;
    try {
        return InstallDriverComponents(event, reinterpret_cast<const DRIVER_INFO_3W*>(driverInfo));
    } catch (...) {
        TraceEvent(L"driver event %lu failed", event);
        return TRUE;
    }
}

// Prepares what both events need, namely the registry store, the broker and the installer's path,
// and then branches by event and mode. Problems with the input or the components still return
// TRUE; FALSE comes only when the registry store cannot be allocated.
BOOL InstallDriverComponents(DWORD event, const DRIVER_INFO_3W* driver) {
    std::unique_ptr<wchar_t[]> work(new (std::nothrow) wchar_t[kPathChars]);
    if (work == nullptr || driver == nullptr || driver->pDataFile == nullptr || driver->pName == nullptr)
        return TRUE;
    const wchar_t* dataFile = driver->pDataFile;
    const wchar_t* driverName = driver->pName;
    // The count stops at MAX_PATH, so reaching it means that the path would not fit the fixed
    // buffers used from here on.
    if (SafeLengthW(dataFile, MAX_PATH) >= MAX_PATH) {
        TraceEvent(L"driver event: data file path too long");
        return TRUE;
    }
    std::unique_ptr<CReg> reg(new (std::nothrow) CReg);
    if (reg == nullptr) return FALSE;
    // The port keys need an initialised store; no printer is involved.
    reg->Init(driverName, driverName, nullptr);

    HMODULE broker = nullptr;
    wchar_t path[MAX_PATH];
    if (NamedDriverFile(kFileBroker, dataFile, path)) {
        broker = LoadLibraryByFullPath(path);
        if (broker != nullptr) reg->BindLibrary(broker);
    }
    wchar_t installer[MAX_PATH] = {};
    ModuleOwner library;
    if (DataFileValue(kFileInstaller, dataFile, installer)) {
        // The data file gives only the installer's name; this turns it into a full path in the
        // same buffer.
        CFlnx::MakeDriverPath(installer, MAX_PATH, dataFile, 1);
        // A program does not load as a library.
        library.reset(LoadLibraryByFullPath(installer));
    } else {
        // An empty path is a valid state: StartHiddenProgram refuses it, so later steps run no
        // installer while the registry work goes on.
        installer[0] = 0;
    }
    wchar_t mode[256] = {};
    if (event == DRIVER_EVENT_INITIALIZE) {
        CallBrokerNotify(broker);
        CFlnx::GetDataFileKeyName(kFileInstallerMode, mode, dataFile);
        // Mode "4" runs the installer as a program. Any other mode, including a missing entry,
        // uses the library if it could be loaded and otherwise installs nothing.
        if (std::wcscmp(mode, L"4") == 0) {
            // Lets go of the file before it is run as a program.
            library.reset();
            InitializeByProgram(*reg, dataFile, installer);
        } else if (library) {
            InitializeByLibrary(*reg, dataFile, library.get());
        }
    } else {
        // Both policies are removed while the component is still in place, whichever mode follows.
        reg->RemoveElevationPolicy(driverName, 1, dataFile);
        reg->RemoveElevationPolicy(driverName, 2, dataFile);
        CFlnx::GetDataFileKeyName(kFileInstallerMode, mode, dataFile);
        if (std::wcscmp(mode, L"4") == 0)
            DeleteByProgram(*reg, dataFile, installer, driverName, static_cast<bool>(library));
        else if (library)
            DeleteByLibrary(*reg, dataFile, driverName, library.get());
        // Comes last and in both modes, even when no installer was found, so the driver's own keys
        // do not outlive it.
        DeleteDriverKeys(*reg, driverName);
    }
    return TRUE;
}
