/*
 * Loads the status library once for the whole process and builds a fresh surrounding for each
 * test. SetUp empties the registry tree, writes the profile and the driver values, and points two
 * environment variables at a script file and a log file. A test then writes the script the
 * simulated printer answers from, calls the exports through Pr(), and checks the outcome in the
 * log and in the printer's monitoring key. The library keeps its state from one test to the next,
 * so TearDown ends monitoring before it removes the script and the log.
 */
#include "ExportsSupport.h"
#include <winspool.h>
#include <memory>
#include <sstream>
#include "TestSupport.h"
#include "base/ExportBinder.h"

namespace {

const wchar_t kTree[] = L"Software\\VEXOR\\QTM3\\QTMData";
// Lies under kTree, so deleting that tree also removes the key of each printer.
const wchar_t kLocalList[] = L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget";

// Returns the stored bytes whatever the value's type, so a string keeps its terminating null. An
// absent value and an empty one both give "".
std::string ReadValue(HKEY key, const wchar_t* name) {
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return "";
    std::string bytes(size, '\0');
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size);
    bytes.resize(size);
    return bytes;
}

}  // namespace

// Cuts each wide character to one char without a code page, so it suits ASCII names and paths
// only.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

const StatusExports& Pr() {
    // A function-local static is initialized once even when several threads arrive together, so
    // the concurrent tests can call Pr() from their own threads.
    static const StatusExports exports = [] {
        StatusExports e;
        e.module.reset(LoadLibraryW(ProgramFolderFile(kStatusLibrary).c_str()));
        EXPECT_TRUE(e.module);
        const char* missing = BindExports(e.module, {{"PrSetRegDefaultValue", e.setDefaults},
                                                     {"PrReleaseRegistry", e.releaseRegistry},
                                                     {"PrMonitoringStart", e.start},
                                                     {"PrGetChannel", e.getChannel},
                                                     {"PrCheckModelID", e.checkModel},
                                                     {"PrGetStatus", e.getStatus},
                                                     {"PrGetTimerValue", e.timer},
                                                     {"PrMonitoringEnd", e.end},
                                                     {"PrGetPrinterStatus", e.query},
                                                     {"PrGetPrinterStatus2", e.query2},
                                                     {"PrReleasePrinterStatus", e.release},
                                                     {"PrCheckGenuineCartridgeA", e.checkCartridgesA},
                                                     {"PrCheckGenuineCartridgeW", e.checkCartridgesW}});
        EXPECT_EQ(missing, nullptr) << missing;
        return e;
    }();
    return exports;
}

// The outs start at -1 in StatusOuts, so a 0 that comes back was written by the export.
StatusOuts GetStatus(int statusErrorSwitch) {
    StatusOuts outs;
    outs.result = Pr().getStatus(statusErrorSwitch, &outs.popup, &outs.sound, &outs.printing, &outs.real, &outs.simple);
    return outs;
}

// Wraps the fields as the stored reply has them: "ST:04;" becomes nine header bytes, six field
// bytes and a form feed, 16 in all.
std::string TextReply(const std::string& fields) { return "@BDC ST\r\n" + fields + "\x0C"; }

// The profile and resource paths are built from m_folder, which must therefore stay declared
// before them in the class.
ExportsTest::ExportsTest()
    : m_folder(TempFolder() + L"qzst-exports\\"),
      m_profile(m_folder + L"profile.ini"),
      m_resources(m_folder + kResourceLibrary),
      m_scriptPath(TempFolder() + L"qzst-printer.vqs"),
      m_logPath(TempFolder() + L"qzst-calls.log") {}

void ExportsTest::SetUp() {
    ASSERT_TRUE(ConfigPrinter::Install());
    ASSERT_TRUE(Pr().module);
    // The offline flag belongs to the installed printer and outlasts a test that stopped early, so
    // it is cleared here as well as in TearDown.
    SetOffline(false);
    DeleteUserTree(kTree);
    CreateDirectoryW(m_folder.c_str(), nullptr);
    CopyFileW(ProgramFolderFile(kResourceLibrary).c_str(), m_resources.c_str(), FALSE);
    // The two Enable entries are the defaults that the registry test expects to find as 1 in the
    // monitoring key.
    WriteBytes(m_profile, "[QZ-T]\r\nPrnDll=" + Narrow(kStatusLibrary) +
                              "\r\nSoundNotifyEnable=1\r\nTrayIconEnable=1\r\nITEMNUM=4\r\nITEM012=1\r\nITEM011=0\r\n"
                              "ITEM009=1\r\nITEM501=1\r\n[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" +
                              Narrow(kResourceLibrary) + "\r\n");
    DriverValues();
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", m_scriptPath.c_str());
    SetEnvironmentVariableW(L"QZ_STANDIN_LOG", m_logPath.c_str());
    ClearLog();
}

void ExportsTest::TearDown() {
    // A test that stopped at a failed assertion may still be monitoring; when nothing is monitored
    // the call just returns 1, which is ignored here.
    Pr().end();
    SetOffline(false);
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
    SetEnvironmentVariableW(L"QZ_STANDIN_LOG", nullptr);
    DeleteFileW(m_scriptPath.c_str());
    ClearLog();
    DeleteUserTree(kTree);
}

// Each call states the driver's values anew, so a call without arguments brings back the standard
// set after a test has used others.
void ExportsTest::DriverValues(const std::vector<ConfigPrinter::Value>& more, const std::wstring& library) {
    using namespace ConfigPrinter;
    std::vector<Value> values = {Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ProgramFolderFile(L""))),
                                 Driver("Profile", Quoted(m_profile)), Driver("VQAPI32", Quoted(library))};
    values.insert(values.end(), more.begin(), more.end());
    WriteSetupData(values);
}

void ExportsTest::Script(const std::string& text) { WriteBytes(m_scriptPath, text); }

void ExportsTest::PrinterScript(const std::string& lines) {
    Script("[printer " + Narrow(ConfigPrinter::kPrinter) + "]\n" + lines);
}

// Passes null for the job block; the job test calls the export directly to give one.
int ExportsTest::Start(const wchar_t* modelId, const wchar_t* printer) {
    return Pr().start(nullptr, printer, ConfigPrinter::kDriver, L"FILE:", modelId, m_profile.c_str(),
                      m_resources.c_str(), nullptr);
}

bool ExportsTest::InstallOtherPrinter(const wchar_t* printer) {
    return InstallTestPrinter({ConfigPrinter::kDriver, printer, L"QZSCCONF.DAT", L"QZSCCONF.SAD", L"", ""});
}

void ExportsTest::SetOffline(bool offline) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(ConfigPrinter::kPrinter), &printer, &all));
    DWORD needed = 0;
    // Called without a buffer just to learn the size; its failure is expected.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::unique_ptr<BYTE[]> block(new BYTE[needed]);
    ASSERT_TRUE(GetPrinterW(printer, 2, block.get(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.get());
    if (offline)
        info->Attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
    else
        info->Attributes &= ~PRINTER_ATTRIBUTE_WORK_OFFLINE;
    // With no descriptor given, SetPrinterW leaves the printer's security as it is.
    info->pSecurityDescriptor = nullptr;
    EXPECT_TRUE(SetPrinterW(printer, 2, block.get(), 0));
    ClosePrinter(printer);
}

// Searches the list for the entry whose Name is the config printer and returns its path under
// HKEY_CURRENT_USER, or "" when there is none.
std::wstring ExportsTest::MonitoringKey() const {
    HKEY list = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLocalList, 0, KEY_READ, &list) != ERROR_SUCCESS) return L"";
    std::wstring found;
    wchar_t name[256];
    for (DWORD i = 0; found.empty(); ++i) {
        // RegEnumKeyExW overwrites the length with that of the name found, so it is set again for
        // each entry.
        DWORD length = 256;
        if (RegEnumKeyExW(list, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY entry = nullptr;
        if (RegOpenKeyExW(list, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
        std::string printer = ReadValue(entry, L"Name");
        RegCloseKey(entry);
        const std::wstring wide(reinterpret_cast<const wchar_t*>(printer.data()), printer.size() / 2);
        // The stored name includes its terminating null; c_str() ends the comparison there, or
        // equal names would differ in length.
        if (wide.c_str() == std::wstring(ConfigPrinter::kPrinter)) found = std::wstring(kLocalList) + L"\\" + name;
    }
    RegCloseKey(list);
    return found;
}

std::string ExportsTest::StatusValue() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, MonitoringKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
    std::string bytes = ReadValue(key, L"Status");
    RegCloseKey(key);
    return bytes;
}

// A value of another type also reads as -1, since only REG_DWORD is accepted.
DWORD ExportsTest::KeyValue(const wchar_t* name) const {
    DWORD value = static_cast<DWORD>(-1), size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, MonitoringKey().c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return static_cast<DWORD>(-1);
    return value;
}

// Needs the monitoring key to exist, so tests call it after Start or after an export that makes
// the key.
void ExportsTest::SetKeyValue(const wchar_t* name, DWORD value) const {
    RegSetKeyValueW(HKEY_CURRENT_USER, MonitoringKey().c_str(), name, REG_DWORD, &value, sizeof value);
}

std::string ExportsTest::LogText() const { return ReadBytes(m_logPath); }

void ExportsTest::ClearLog() const { DeleteFileW(m_logPath.c_str()); }

// Counts lines, not occurrences, and matches any part of a line; callers add spaces or a handle to
// the text to narrow it.
int ExportsTest::Count(const char* part) const {
    std::istringstream stream(LogText());
    std::string line;
    int count = 0;
    while (std::getline(stream, line)) count += line.find(part) != std::string::npos;
    return count;
}
