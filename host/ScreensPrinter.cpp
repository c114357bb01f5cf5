/*
 * Installs the demo printer and readies the simulated one for the pictures, undoing the
 * process-wide settings afterwards. The constructor installs, writes the script, names it in the
 * environment, fills the shared printer information and takes a snapshot. An early return leaves
 * Ready() false and the snapshot at its defaults. The destructor clears the variable, deletes the
 * script and restores the resource module; the installed printer stays.
 */
#include "ScreensPrinter.h"

#include <cstdio>

#include "PrinterInstall.h"

std::wstring ScreensTempFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

bool WriteScreensFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
    CloseHandle(file);
    return ok;
}

ScreensPrinter::ScreensPrinter(const char* script, const wchar_t* scriptName)
    : m_script(ScreensTempFile(scriptName)), m_resources(CRefString::GetResourceModule()) {
    PrinterSetup setup;
    InstallReport report;
    if (!InstallPrinter(setup, report)) {
        fwprintf(stderr, L"screens: the demo printer: %ls\n", report.error.c_str());
        return;
    }
    if (!WriteScreensFile(m_script, script)) return;
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", m_script.c_str());
    CBaseInfo& info = StatusProfile().printerInfo;
    info.SetPrinterInformation(setup.printerName.c_str(), setup.driverName.c_str(), PrintOutputPort().c_str(), L"QZ-100",
                               nullptr, nullptr, nullptr);
    // Puts back the module read in the initializer list, whatever the calls above made current.
    CRefString::SetResourceModule(m_resources);
    m_info = info.Snapshot();
    m_ready = true;
}

ScreensPrinter::~ScreensPrinter() {
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
    DeleteFileW(m_script.c_str());
    CRefString::SetResourceModule(m_resources);
}
