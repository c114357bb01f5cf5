/*
 * Loads the driver's settings library from the printer's installation folder, binds its functions
 * by name and works out the path of the driver's help file. The constructor does all the loading,
 * and IsReady is nonzero only if every function was found. GetHelpFilePath does not need the
 * library: it uses the stored names, trying the language profile first and the print spooler
 * second.
 */
#include "DriverSettings.h"

#include <memory>
#include <winspool.h>
#include <new>

#include "base/LibraryLoad.h"
#include "consumables/GoVexorUrl.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"

// The positions must match FunctionIndex in the class: VXDM_DeleteDC is entry 8 and VXDM_Close
// entry 11, and the destructor calls them through those numbers.
const char* const CDriverSettings::kFunctionNames[kFunctions] = {
    "VXDM_OpenW",     "VXDM_GetDriverInfo", "VXDM_GetCommandLevel", "VXDM_GetRange",
    "VXDM_GetData",   "VXDM_SetData",       "VXDM_CreateDC",        "VXDM_ResetDC",
    "VXDM_DeleteDC",  "VXDM_GetDevMode",    "VXDM_UpdateDevMode",   "VXDM_Close",
};

namespace {

const wchar_t* Safe(const wchar_t* text) { return text ? text : L""; }

}  // namespace

CDriverSettings::CDriverSettings(const wchar_t* driverName, const wchar_t* modelId, const wchar_t* printerName,
                                 const wchar_t* portName)
    : m_driverName(Safe(driverName)), m_modelId(Safe(modelId)), m_printerName(Safe(printerName)),
      m_portName(Safe(portName)) {
    CFuncTrace trace(L"CDriverSettings::CDriverSettings");
    wchar_t folder[MAX_PATH] = {};
    GetInstallPath(folder, MAX_PATH, m_driverName, m_modelId, m_printerName);
    // A bare name would let the search order pick a library of the
    // current folder: without the installation folder nothing is loaded.
    if (!folder[0]) {
        trace.Print(L"No install folder\n");
        return;
    }
    const CRefString path = CRefString(folder) + kDriverSettingsLibrary;
    m_module.reset(LoadLibraryByFullPath(path));
    if (!m_module) return;
    for (int i = 0; i < kFunctions; ++i) {
        m_functions[i] = GetProcAddress(m_module.get(), kFunctionNames[i]);
        // One missing function leaves the object not ready, though the module stays loaded and the
        // entries already found stay filled.
        if (!m_functions[i]) return;
    }
    m_ready = 1;
}

CDriverSettings::~CDriverSettings() {
    // The device context goes first, since deleting it takes the settings handle that is closed
    // next. The library is still loaded here, because m_module is released after this body ends.
    if (m_deviceContext && m_functions[kDeleteDc] && m_settingsHandle)
        reinterpret_cast<DeleteDcFunction>(m_functions[kDeleteDc])(m_settingsHandle, m_deviceContext);
    m_deviceContext = nullptr;
    if (m_settingsHandle) {
        if (m_functions[kClose]) reinterpret_cast<CloseFunction>(m_functions[kClose])(m_settingsHandle);
        m_settingsHandle = 0;
    }
}

CRefString CDriverSettings::GetHelpFilePath(const wchar_t* profileFile) const {
    CFuncTrace trace(L"CDriverSettings::GetHelpFilePath");
    CRefString name;
    if (profileFile && *profileFile) {
        wchar_t key[MAX_PATH] = {};
        const DWORD size = sizeof key;
        // A result of 0 means success. The profile does not hold the file name itself but the key
        // under which the driver data file lists it.
        if (GetLangProfileString(L"VifHelpFile", key, &size, profileFile) == 0 && key[0]) {
            CGoVexorUrl address(m_printerName);
            const CRefString dataFile = address.GetDriverDataFileName();
            if (!dataFile.IsEmpty()) {
                wchar_t value[MAX_PATH] = {};
                GetPrivateProfileStringW(L"User Mode Printer Driver Information", key, L"", value, MAX_PATH,
                                         dataFile);
                name = value;
            }
        }
    }
    if (!name.IsEmpty()) {
        wchar_t folder[MAX_PATH] = {};
        GetInstallPath(folder, MAX_PATH, m_driverName, m_modelId, m_printerName);
        // The parts are joined without a separator, so the folder has to end in a backslash.
        return CRefString(folder) + name;
    }
    CRefString path;
    PrinterOwner printer;
    // The right to use the printer is enough to read its driver record.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (m_printerName.IsEmpty() ||
        !OpenPrinterW(const_cast<wchar_t*>(static_cast<const wchar_t*>(m_printerName)), printer.put(), &access))
        return path;
    // The size is asked with no buffer: Wine writes the fixed part of the
    // record into a one-byte buffer.
    DWORD needed = 0;
    GetPrinterDriverW(printer.get(), nullptr, 3, nullptr, 0, &needed);
    // If the size query fails, needed stays 0, no block is made and the path comes back empty.
    // Failed memory ends the same way through nothrow.
    std::unique_ptr<BYTE[]> block(needed >= sizeof(DRIVER_INFO_3W) ? new (std::nothrow) BYTE[needed] : nullptr);
    if (block && GetPrinterDriverW(printer.get(), nullptr, 3, block.get(), needed, &needed)) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(block.get());
        // Level 3 is asked for because it carries pHelpFile. The text lies inside the block, so it
        // is taken over before the block is freed.
        if (info->pHelpFile) path = info->pHelpFile;
    }
    trace.Print(L"Help file : %s\n", static_cast<const wchar_t*>(path));
    return path;
}
