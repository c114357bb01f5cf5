/*
 * Puts a test printer on the system, writes the two text files that describe it, and runs the
 * launcher's window and log against it. Install adds the printer once per process and then calls
 * Write, which finds the driver's folder by opening that printer, so the printer has to exist
 * before the files can be written. The monitoring helpers first ask for the printer's key and then
 * work on it under HKEY_CURRENT_USER. TestFrame builds a launcher window from a printer's name,
 * and TrayLogCapture points the process's one line log at a temporary file and reads it back.
 */
#include "TraySupport.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <fstream>

#include "host/PrinterInstall.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/ArgFile.h"
#include "statuscore/PrinterSlotMap.h"
#include "tray/ArgParser.h"
#include "tray/TrayLog.h"

namespace TrayPrinter {

// The printer and the driver have the same text but are separate names: InstallSecond puts
// printers of other names on this same driver.
const wchar_t kPrinter[] = L"QZ Test Tray";
const wchar_t kDriver[] = L"QZ Test Tray";
const wchar_t kModel[] = L"QZ-TRAY";

namespace {

constexpr wchar_t kDataFile[] = L"QZT_Tray.VIF";
constexpr wchar_t kSetupDataFile[] = L"QZTRAYT.INI";
constexpr wchar_t kProfileFile[] = L"QZTRAYT.PRF";
#if defined(_WIN64)
constexpr char kBits[] = "64";
#else
constexpr char kBits[] = "32";
#endif
constexpr wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Only the printer's name varies, so every printer made here shares one driver and one setup data
// file, the one Write fills in.
PrinterSetup SetupOf(const std::wstring& name) {
    PrinterSetup setup;
    setup.printerName = name;
    setup.driverName = kDriver;
    setup.dataFileName = kDataFile;
    setup.changes = {{L"User Mode Printer Driver Information", L"SADatI", kSetupDataFile}};
    return setup;
}

// Binary mode leaves the CR LF in the texts as they are, and truncation removes all that an
// earlier test wrote. A file that can't be opened gives false.
bool WriteFileText(const std::wstring& path, const std::string& text) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// Library("QZSTAT") is "QZSTAT64.DLL" in a 64-bit build and "QZSTAT32.DLL" otherwise, so the
// profile names libraries the running process can load.
std::string Library(const char* stem) { return std::string(stem) + kBits + ".DLL"; }

}  // namespace

Value Menu(const std::string& name, const std::string& data) { return {"MENU", name, data}; }
Value Driver(const std::string& name, const std::string& data) { return {"DRV", name, data}; }
std::string InDriverFolder(const std::string& name) { return "DRIVERDIR+\"\\" + name + "\""; }

// Returns nothing because a failed ASSERT leaves the function with a plain return; Install asks
// the test framework afterwards whether that happened. The REGPATH lines give the ids DRV, PRF and
// MENU their registry paths, so a Value's pathId has to be one of these.
void Write(const Setup& setup) {
    const std::string driver = Narrow(kDriver);
    std::string data = "[Install]\r\n";
    data += "REGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Driver\\" + driver + "\"\r\n";
    data += "REGPATH=PRF,\"HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Profile\"\r\n";
    data += "REGPATH=MENU,\"HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Driver\\" + driver + "\\Menu\"\r\n";
    data += "REGENTER=DRV,\"ModelID\",\"" + Narrow(kModel) + "\"\r\n";
    // The path goes in without added quotes, unlike the model's name, so a test that wants a
    // quoted text must bring the quotes itself.
    data += "REGENTER=DRV,\"InstallPath\"," + setup.installPath + "\r\n";
    data += "REGENTER=DRV,\"Profile\"," + InDriverFolder(Narrow(kProfileFile)) + "\r\n";
    data += "REGENTER=PRF,\"" + Narrow(kModel) + "\"," + InDriverFolder(Narrow(kProfileFile)) + "\r\n";
    // The data is copied as it stands: Menu("920", InDriverFolder("A.DLL /U1")) becomes
    // REGENTER=MENU,"920",DRIVERDIR+"\A.DLL /U1".
    for (const Value& v : setup.values)
        data += "REGENTER=" + v.pathId + ",\"" + v.name + "\"," + v.data + "\r\n";
    ASSERT_TRUE(WriteFileText(DriverFolder() + kSetupDataFile, data));

    // An empty name means the usual resource library. Both languages below get the same one, so a
    // test has the same result under either.
    const std::string resources = setup.resourceLibrary.empty() ? Library("QZSRES") : setup.resourceLibrary;
    std::string profile = "[" + Narrow(kModel) + "]\r\n";
    profile += "PrnDll=" + Library("QZSTAT") + "\r\nBmpDll=" + Library("QZSRES") + "\r\n";
    profile += "UTILITY=" + Library("QZUTIL") + "\r\n";
    profile += std::string("TrayIconEnable=") + (setup.trayIconEnable ? "1" : "0") + "\r\n";
    profile += "TrayIconSelected=1\r\n";
    // These lines must come before [Language] to belong to the model's section, and each needs its
    // own CR LF or it runs into the next.
    profile += setup.modelLines;
    profile += "[Language]\r\nENU=09,01\r\nJPN=11,01\r\n";
    profile += "[ENU]\r\nResDll=" + resources + "\r\n[JPN]\r\nResDll=" + resources + "\r\n";
    ASSERT_TRUE(WriteFileText(DriverFolder() + kProfileFile, profile));
}

bool Install(const Setup& setup) {
    // A static's initializer runs once, so the result is kept for the whole process: after a
    // failure every later call returns false without trying again.
    static const bool installed = [] {
        InstallReport report;
        const bool ok = InstallPrinter(SetupOf(kPrinter), report);
        EXPECT_TRUE(ok) << Narrow(report.error);
        return ok;
    }();
    if (!installed) return false;
    Write(setup);
    // Looks at the whole running test, so a fatal failure from before this call also gives false.
    return !::testing::Test::HasFatalFailure();
}

// Installs on each call, unlike Install, because tests delete this printer. It leaves the setup
// data and profile as they are.
bool InstallSecond(const std::wstring& name) {
    InstallReport report;
    const bool ok = InstallPrinter(SetupOf(name), report);
    EXPECT_TRUE(ok) << Narrow(report.error);
    return ok;
}

void Uninstall(const std::wstring& name) {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    // A printer that can't be opened counts as not there, so a test may call this without knowing
    // whether the printer exists. Full access is asked for because deleting needs it.
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &handle, &defaults)) return;
    EXPECT_TRUE(DeletePrinter(handle));
    ClosePrinter(handle);
}

// Opens the first printer whichever one a test is using, which is enough because they share the
// driver. The result is empty when that printer isn't installed.
std::wstring DriverFolder() {
    TestPrinterHandle printer(kPrinter);
    return printer.get() ? DriverFolderOf(printer.get()) : std::wstring();
}

std::wstring Port() { return PrintOutputPort(); }

std::wstring LauncherProgram() {
#if defined(_WIN64)
    return ProgramFolder() + L"QZTRAY64.EXE";
#else
    return ProgramFolder() + L"QZTRAY32.EXE";
#endif
}

std::wstring MonitorKey(const std::wstring& printer, bool port) {
    wchar_t path[MAX_PATH] = {};
    const int list = port ? MonitorTargets::Network : MonitorTargets::Local;
    // Zero means the key was found. The path is relative to HKEY_CURRENT_USER, where the callers
    // below open it.
    return GetTargetPrnKey(printer.c_str(), list, path, MAX_PATH) == 0 ? std::wstring(path) : std::wstring();
}

void RemoveMonitorKey(const std::wstring& printer, bool port) {
    const std::wstring key = MonitorKey(printer, port);
    if (!key.empty()) DeleteTargetPrnKey(key.c_str());
}

// A missing key, a missing value and a value that isn't a REG_DWORD all give the caller's
// fallback, so a test should pass a number the launcher wouldn't store.
DWORD MonitorValue(const std::wstring& printer, const wchar_t* name, DWORD missing) {
    const std::wstring key = MonitorKey(printer);
    HKEY handle = nullptr;
    if (key.empty() || RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return missing;
    DWORD value = 0, size = sizeof value, type = 0;
    const bool read = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                          ERROR_SUCCESS &&
                      type == REG_DWORD;
    RegCloseKey(handle);
    return read ? value : missing;
}

void SetMonitorValue(const std::wstring& printer, const wchar_t* name, DWORD value, bool port) {
    const std::wstring key = MonitorKey(printer, port);
    // The key must be there already. An empty path would put the value directly under
    // HKEY_CURRENT_USER.
    ASSERT_FALSE(key.empty());
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
}

std::wstring RunEntry(const std::wstring& name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    // An entry that is missing, of another type or too long for the buffer gives an empty text,
    // the same as an entry that is empty.
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"";
    return data;
}

void SetRunEntry(const std::wstring& name, const std::wstring& data) {
    // The size is in bytes and counts the closing null: a text of two characters takes (2 + 1) * 2
    // = 6.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, data.c_str(),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void RemoveRunEntry(const std::wstring& name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str()); }

void SetMonitoring(const std::wstring& printer, bool on) {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, &defaults));
    DWORD value = on ? 0 : 1;
    // An EXPECT, so that the handle is still closed when the value can't be set; the ASSERT above
    // may return because nothing is open yet.
    EXPECT_EQ(SetPrinterDataW(handle, const_cast<wchar_t*>(L"QTMSetting"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                              sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(handle);
}

}  // namespace TrayPrinter

TestFrame::TestFrame(const std::wstring& printer, BOOL remove, BOOL iconInstall) {
    m_frame = new CMainFrame;
    // The test framework's ASSERT can't be used in a constructor, so a failure here is recorded
    // and the steps below still run.
    EXPECT_TRUE(m_frame->Create(kLauncherClassName, kLauncherWindowTitle, WS_MINIMIZE | WS_OVERLAPPEDWINDOW,
                                GetModuleHandleW(nullptr)));
    ArgFile record;
    // Only the printer's name is given; the port, driver and model come from the launcher's own
    // lookups. StartUp waits for Start, so a test can change settings in between.
    record.m_szPrinterName = printer.c_str();
    ArgParser::FillDriverAndPort(record);
    ArgParser::FillModelID(record);
    EXPECT_TRUE(m_frame->SetNames(record.m_szModelID, record.m_szPrinterName, record.m_szPortName,
                                  record.m_szDriverName));
    m_frame->SetFlags(remove, iconInstall);
}

TestFrame::~TestFrame() {
    // The window goes first, because its last messages may still need the frame object that is
    // deleted next.
    Destroy();
    delete m_frame;
}

int TestFrame::Start() { return m_frame->StartUp(); }

void TestFrame::Destroy() {
    // The check lets a test call Destroy itself, after which the destructor's call finds no window
    // and only handles leftover messages.
    if (IsWindow(m_frame->Window())) DestroyWindow(m_frame->Window());
    PumpPending();
}

TrayLogCapture::TrayLogCapture() {
    wchar_t folder[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // With 0 as its number the call picks a free name and creates the file, so a capture starts
    // from an empty log of its own.
    GetTempFileNameW(folder, L"qzt", 0, file);
    m_path = file;
    TrayLog::StartAt(m_path.c_str());
}

TrayLogCapture::~TrayLogCapture() {
    // Turned off before the file is deleted. An earlier path isn't restored, so captures shouldn't
    // overlap.
    TrayLog::StartAt(nullptr);
    DeleteFileW(m_path.c_str());
}

std::vector<std::string> TrayLogCapture::Bodies() const {
    // Read from disk on every call, so a test can ask again while the launcher is still writing.
    std::ifstream in(m_path.c_str(), std::ios::binary);
    std::vector<std::string> bodies;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // "PID; M:SS.mmm; body"
        const size_t first = line.find("; ");
        const size_t second = first == std::string::npos ? first : line.find("; ", first + 2);
        bodies.push_back(second == std::string::npos ? line : line.substr(second + 2));
    }
    return bodies;
}

bool TrayLogCapture::Has(const std::string& body) const {
    for (const auto& line : Bodies()) {
        // A name and value line is also found by its name, and by its
        // name with the value's beginning.
        const bool named = body.find(" : ") != std::string::npos ? line.rfind(body, 0) == 0
                                                                 : line.rfind(body + " : ", 0) == 0;
        // With the line "result : -1", Has("result") and Has("result : -") are true, but
        // Has("res") is not: a name must be whole, while a value may be cut short.
        if (line == body || named) return true;
    }
    return false;
}

bool WaitForLine(const LogCapture& log, std::initializer_list<const char*> texts, DWORD boundMs) {
    // The count is taken again on each turn of the wait, so a line written while messages are
    // being handled is found too.
    return PumpUntil([&] { return log.Count(texts) > 0; }, boundMs);
}

void PumpPending() {
    MSG message;
    // Runs until the queue is empty, so messages posted by the handlers are dealt with in the same
    // call.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::string Narrow(const std::wstring& text) {
    // A length of -1 makes the size include the closing null: L"QZ-100" needs 7 bytes and the last
    // resize brings it to 6. A failed conversion gives 0 and ends as an empty text.
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(needed > 0 ? static_cast<size_t>(needed) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), needed, nullptr, nullptr);
    out.resize(needed > 0 ? static_cast<size_t>(needed) - 1 : 0);
    return out;
}

// True for a folder as well as a file. A path whose attributes can't be read counts as not there.
bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
