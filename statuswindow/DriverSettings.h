// The binding of the printer driver's outside settings library (qzcfg64,
// 32-bit qzcfg32) with its VXDM_ functions, and where the driver's help
// file is. The status window and the monitoring preferences make one for
// a single request and destroy it again.
//
// Threads: one object is used by one thread.
#pragma once
#include <windows.h>

#include "base/Owners.h"
#include "statuscore/RefString.h"

#if defined(_WIN64)
inline constexpr wchar_t kDriverSettingsLibrary[] = L"qzcfg64.dll";
#else
inline constexpr wchar_t kDriverSettingsLibrary[] = L"qzcfg32.dll";
#endif

class CDriverSettings {
public:
    static constexpr int kFunctions = 12;
    // The functions in binding order.
    static const char* const kFunctionNames[kFunctions];

    // The library is loaded from the printer's installation folder only;
    // without one the object stays not ready. Any argument may be null.
    CDriverSettings(const wchar_t* driverName, const wchar_t* modelId, const wchar_t* printerName,
                    const wchar_t* portName);
    virtual ~CDriverSettings();
    CDriverSettings(const CDriverSettings&) = delete;
    CDriverSettings& operator=(const CDriverSettings&) = delete;

    // The full path of the driver's help file; empty when none is known.
    CRefString GetHelpFilePath(const wchar_t* profileFile) const;

    int IsReady() const { return m_ready; }
    HMODULE Module() const { return m_module.get(); }

private:
    using DeleteDcFunction = int(WINAPI*)(LONG_PTR settings, HDC deviceContext);
    using CloseFunction = int(WINAPI*)(LONG_PTR settings);
    enum FunctionIndex { kOpen, kDeleteDc = 8, kClose = 11 };

    int m_ready = 0;
    ModuleOwner m_module;
    FARPROC m_functions[kFunctions] = {};
    LONG_PTR m_settingsHandle = 0;
    HDC m_deviceContext = nullptr;
    CRefString m_driverName;
    CRefString m_modelId;
    CRefString m_printerName;
    CRefString m_portName;
};
