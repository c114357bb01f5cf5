/*
 * Builds the surroundings the ordering tests run in and watches what the tested code does there.
 * The driver and printer are installed once per process, while the fixture empties the user's tree
 * and the ordering key around each test. A test then writes setup data and profile and calls
 * SetPrinterInformation, which fills the process-wide record and returns the monitoring key that
 * the user-registry helpers build on. Logs, recorded shell openings and bounded waits let a test
 * see calls and windows without hanging.
 */
#include "OrderingTestSupport.h"

#include <winspool.h>

#include <algorithm>
#include <sstream>

#include "base/ShellSeams.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Qzkapa.h"

namespace OrderingPrinter {

const wchar_t kPrinter[] = L"QZ Ordering Printer";
const wchar_t kDriver[] = L"QZ Ordering Driver";
const wchar_t kModel[] = L"QZ-O";
const wchar_t kOrderingKey[] = L"Software\\VEXOR\\QZ Ordering Driver IO_URL";
const wchar_t kLocalList[] = L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget";
const wchar_t kTree[] = L"Software\\VEXOR\\QTM3\\QTMData";

namespace {

const wchar_t kDataFile[] = L"QZORDER.DAT";
const wchar_t kSetupFile[] = L"QZORDER.SAD";

// Only the printer's name varies: all printers made from this share one driver and one setup file,
// so WriteSetupData changes the setup data of them all.
TestDriverSpec Spec(const std::wstring& printer) {
    return {kDriver, printer, kDataFile, kSetupFile, L"",
            "ModelNameI=QZ Ordering Model\r\nGoVexorModuleI=" + Narrow(kWebPortal) + "\r\n"};
}

// Nothing is escaped, so the text must not hold a double quote itself.
std::string Quoted(const std::wstring& text) {
    // The setup data is read as the system's code page; the tests' texts are ASCII.
    return "\"" + Narrow(text) + "\"";
}

}  // namespace

std::wstring JobsFile() {
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(ProgramFolderFile(L"..\\printed\\ordering-jobs.prn").c_str(), MAX_PATH, full, nullptr);
    return full;
}

bool Install() {
    // The static keeps a failure as well as a success: after one failed installation each later
    // SetUp fails at once and does not try again.
    static const bool installed = [] {
        return PlaceInDriverDirectory(kBrokerFile) && PlaceInDriverDirectory(kWebPortal) &&
               InstallTestPrinter(Spec(kPrinter)) && SetPrinterPort(kPrinter, JobsFile());
    }();
    return installed;
}

bool InstallMore(const std::vector<std::wstring>& printers) {
    // Stops at the first printer that fails and leaves those before it installed. All of them
    // print to the same jobs file.
    for (const std::wstring& printer : printers)
        if (!InstallTestPrinter(Spec(printer)) || !SetPrinterPort(printer, JobsFile())) return false;
    return true;
}

void RemovePrinter(const wchar_t* printer) {
    HANDLE handle = nullptr;
    // Deleting needs more than the access OpenPrinterW gives by default. A printer that does not
    // open is taken as already gone.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<wchar_t*>(printer), &handle, &all)) return;
    DeletePrinter(handle);
    ClosePrinter(handle);
}

std::wstring Port() {
    const std::vector<BYTE> block = PrinterInformation(kPrinter);
    // The port name lies inside the block, so it is copied into a string before the block is
    // freed.
    return block.empty() ? std::wstring() : reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pPortName;
}

Value Driver(const std::string& name, const std::wstring& text) { return {"D", name, text}; }
Value InkOrder(const std::string& name, const std::wstring& text) { return {"O", name, text}; }

std::vector<Value> OrderingValues() {
    return {Driver("ModelID", kModel), Driver("InstallPath", ProgramFolderFile(L"")),
            Driver("Profile", ProfilePath()), InkOrder("InkTankType", L"QZ10")};
}

// The REGPATH lines give the letters D, P and O their registry keys, and each value line refers to
// one by its letter. InkOrder("InkTankType", L"QZ10") becomes REGENTER=O,"InkTankType","QZ10", a
// value of the driver's InkOrder subkey.
void WriteSetupData(const std::vector<Value>& values) {
    const std::string driverKey = "HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Driver\\" + Narrow(kDriver);
    std::string text = "[Install]\r\nREGPATH=D,\"" + driverKey +
                       "\"\r\nREGPATH=P,\"HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Profile\"\r\n"
                       "REGPATH=O,\"" + driverKey + "\\InkOrder\"\r\n";
    for (const Value& v : values) text += "REGENTER=" + v.pathId + ",\"" + v.name + "\"," + Quoted(v.text) + "\r\n";
    // A file without any value line would not load at all.
    text += "REGENTER=D,\"Filler\",1\r\n";
    WriteBytes(TestDriverDirectory() + L"\\" + kSetupFile, text);
}

std::wstring ProfilePath() { return TempFolder() + L"qzor-profile\\model.ini"; }

void WriteProfile(const std::string& modelLines, const wchar_t* resources) {
    // A language's resource library counts when a file of its name lies
    // beside the profile; the one loaded is that of the install folder.
    const std::wstring folder = TempFolder() + L"qzor-profile\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    if (!FileExists(folder + resources)) WriteBytes(folder + resources, "x");
    // The model lines go in just before the [Language] header, so each needs its own line end, as
    // in "BuyInkMsgDlg=0\r\n"; without it the header would be joined to the last line and its
    // section lost.
    WriteBytes(ProfilePath(), "[" + Narrow(kModel) + "]\r\nPrnDll=" + Narrow(kStatusLibraryFile) + "\r\nBmpDll=" +
                                  Narrow(kStatusResources) + "\r\n" + modelLines +
                                  "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" + Narrow(resources) + "\r\n");
}

// The size is in bytes and counts the terminator: "15" is stored as (2 + 1) * 2 = 6 bytes.
void SetOrderingText(const wchar_t* name, const std::wstring& text) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kOrderingKey, name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SetOrderingNumber(const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, kOrderingKey, name, REG_DWORD, &value, sizeof value);
}

// The results are ignored, as the key is often absent already.
void RemoveOrderingKey() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kOrderingKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kOrderingKey);
}

std::wstring SetPrinterInformation(const wchar_t* printer) {
    CBaseInfo& info = StatusProfile().printerInfo;
    info.SetPrinterInformation(printer, kDriver, Port().c_str(), kModel, nullptr, nullptr, nullptr);
    return info.Snapshot().currentUserKey.GetString();
}

PrinterInfoSnapshot Record() { return StatusProfile().printerInfo.Snapshot(); }

std::wstring OwnProgramPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

}  // namespace OrderingPrinter

void OrderingPrinterTest::SetUp() {
    // A failure here ends only this function, so a derived SetUp has to ask HasFatalFailure before
    // it goes on.
    ASSERT_TRUE(OrderingPrinter::Install());
    // The session is ended before the tree is deleted, so no session of an earlier test is open
    // over keys that vanish.
    StatusProfile().printerInfo.EndSession();
    DeleteUserTree(OrderingPrinter::kTree);
    OrderingPrinter::RemoveOrderingKey();
}

// GoogleTest calls this even when SetUp failed, so it must cope with a half-made state.
void OrderingPrinterTest::TearDown() {
    StatusProfile().printerInfo.EndSession();
    DeleteUserTree(OrderingPrinter::kTree);
    OrderingPrinter::RemoveOrderingKey();
}

// A library that does not load leaves a null module, which the destructor skips; the caller has to
// check get().
Library::Library(const wchar_t* name) : m_module(LoadLibraryW(ProgramFolderFile(name).c_str())) {}

Library::~Library() {
    if (m_module) FreeLibrary(m_module);
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    // A missing control gives an empty text, so a comparison fails with a readable message.
    if (window) GetWindowTextW(window, text, 1024);
    return text;
}

DWORD UserDword(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    // A value of another type counts as absent too, and a stored 0xFFFFFFFF cannot be told from a
    // missing one.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return static_cast<DWORD>(-1);
    return value;
}

void SetUserDword(const std::wstring& key, const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value);
}

void SetUserText(const std::wstring& key, const wchar_t* name, const wchar_t* text) {
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

bool UserKeyExists(const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

std::wstring InkKey(const std::wstring& monitoringKey, const wchar_t* ink) {
    return monitoringKey + L"\\IC_JP\\PopupInk" + ink;
}

// ---------------------------------------------------------------- logs

CallLog::CallLog(const wchar_t* variable) : m_variable(variable) {
    // The process id keeps test programs running side by side out of each other's logs. Ids are
    // used again, so a file left under the same name is deleted first. Child processes started
    // later inherit the variable.
    m_path = TempFolder() + L"qzor-" + variable + L"-" + std::to_wstring(GetCurrentProcessId()) + L".log";
    DeleteFileW(m_path.c_str());
    SetEnvironmentVariableW(variable, m_path.c_str());
}

CallLog::~CallLog() {
    // The variable goes before the file, so that nobody who looks it up afterwards creates the log
    // anew.
    SetEnvironmentVariableW(m_variable.c_str(), nullptr);
    DeleteFileW(m_path.c_str());
}

// The file is read afresh on each call, which is what lets WaitFor see it grow. A last line still
// without its line end is returned as well.
std::vector<std::string> CallLog::Lines() const {
    std::istringstream stream(ReadBytes(m_path));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int CallLog::Count(const std::string& text) const {
    const std::vector<std::string> lines = Lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

bool CallLog::WaitFor(const std::string& text, int count) const {
    return WaitUntil([&] { return Count(text) >= count; });
}

std::vector<std::string> CallLog::After(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
        // The first occurrence counts: for the part "file=" the line "open file=a.txt" gives
        // "a.txt".
        const size_t at = line.find(part);
        if (at != std::string::npos) found.push_back(line.substr(at + part.size()));
    }
    return found;
}

namespace {

HINSTANCE WINAPI RecordOpening(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT) {
    // Null arguments become empty texts, since a std::wstring cannot be made from null.
    ShellRecorder::Openings().push_back({verb ? verb : L"", file ? file : L"", parameters ? parameters : L""});
    // ShellExecute reports success by a value above 32, and 33 is the smallest of these.
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(33));
}

}  // namespace

ShellRecorder::ShellRecorder() {
    // The list is static and outlives each recorder, so what an earlier one saw is dropped here.
    Openings().clear();
    ShellCalls calls;
    calls.shellExecute = RecordOpening;
    SetShellCalls(calls);
}

// Puts back the default calls and not those in force before, so recorders must not be nested.
ShellRecorder::~ShellRecorder() { SetShellCalls(ShellCalls{}); }

std::vector<ShellOpening>& ShellRecorder::Openings() {
    static std::vector<ShellOpening> openings;
    return openings;
}

namespace {
void CALLBACK QuitLoop(HWND, UINT, UINT_PTR timer, DWORD) {
    // Such a timer repeats until it is killed, so it goes first, and the failure is reported once.
    KillTimer(nullptr, timer);
    ADD_FAILURE() << "a window's loop was still running after its bound";
    PostQuitMessage(-1);
}
}  // namespace

// Without a window the system chooses the timer's id, which is kept for KillTimer. The callback
// runs only while this thread dispatches messages, as a window's loop does.
LoopBound::LoopBound(DWORD boundMs) : m_timer(SetTimer(nullptr, 0, boundMs, QuitLoop)) {}

LoopBound::~LoopBound() {
    if (m_timer) KillTimer(nullptr, m_timer);
}

bool WaitUntil(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 32 ms.
        if (GetTickCount() - start > 60000) return false;
        // Wakes on a message or after 20 ms, so a condition that no message announces is still
        // polled.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

std::string Narrow(const std::wstring& text) {
    // The length is passed, so no terminator is counted and inner nulls survive. An empty text
    // gives size 0, and the second call is skipped.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    if (size) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr,
                                  nullptr);
    return out;
}

std::wstring Widen(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    if (size) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::vector<std::wstring> TempFiles(const wchar_t* prefix) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((TempFolder() + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do files.push_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    // The search promises no order, so the names are sorted to make lists comparable. They come
    // without the folder.
    std::sort(files.begin(), files.end());
    return files;
}
