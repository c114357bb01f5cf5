/*
 * Builds the surroundings of a monitoring preferences test and reads back what the code under test
 * left behind. The fixture first lets its base set up, then writes the setup data and the model's
 * profile and clears the run list's entry; a test may write either again with its own lines. The
 * other helpers read the registry, argument files and list views, wait for processes to end, and
 * place the cursor. Failed reads mostly come back as marker values such as "(none)", an empty text
 * or -1, which the tests compare like results.
 */
#include "PrefsTestSupport.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include "monitorprefs/IconRegistration.h"
#include "statuscore/Qzkapa.h"

namespace Prefs {

using namespace OrderingPrinter;

std::wstring IconProgram() { return ProgramFolderFile(L"QZGUID01.exe"); }

void WriteSetup(const std::vector<Value>& extra) {
    std::vector<Value> values = OrderingValues();
    values.push_back(Driver("DepExe", OwnProgramPath()));
    values.push_back(Driver("QZ_SICN", IconProgram()));
    values.push_back(Driver("QTMSRV_NAME", kServiceProgram));
    values.push_back(Driver("QTMSRV_INTERNALNAME", kServiceName));
    // A value given again replaces the default.
    for (const Value& value : extra) {
        // erase returns the next position, so the loop steps on only when it keeps a value. If
        // `extra` gives the same path and name twice, the later one stands.
        for (auto it = values.begin(); it != values.end();)
            it = it->pathId == value.pathId && it->name == value.name ? values.erase(it) : it + 1;
        values.push_back(value);
    }
    WriteSetupData(values);
}

void AppendSetupNumber(const char* name, DWORD value) {
    const std::wstring path = TestDriverDirectory() + L"\\QZORDER.SAD";
    // The whole file is read and written back with one more line, so it must exist already. An
    // earlier line of the same name stays; a name X with 5 adds REGENTER=D,"X",5.
    WriteBytes(path, ReadBytes(path) + "REGENTER=D,\"" + name + "\"," + std::to_string(value) + "\r\n");
}

std::wstring Profile() { return ProfilePath(); }

void WriteModelProfile(const std::string& modelLines, const std::string& languageLines) {
    const std::wstring folder = TempFolder() + L"qzor-profile\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    if (!FileExists(folder + kStatusResources)) WriteBytes(folder + kStatusResources, "x");
    // `modelLines` goes in right before "[Language]", so it must end with a line break when not
    // empty, or that heading would join its last line.
    WriteBytes(Profile(), "[" + Narrow(kModel) + "]\r\nPrnDll=" + Narrow(kStatusLibraryFile) + "\r\nBmpDll=" +
                              Narrow(kStatusResources) + "\r\n" + modelLines + "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" +
                              Narrow(kStatusResources) + "\r\n" + languageLines);
    // The platform keeps profiles it read by their time of writing, which
    // two writes within one tick of the file system's clock share.
    static ULONGLONG step = 0;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER stamp{};
    stamp.LowPart = now.dwLowDateTime;
    stamp.HighPart = now.dwHighDateTime;
    // FILETIME counts 100 ns units, so each step is one second: the third call in a process stamps
    // the file three seconds ahead of the clock. That keeps quick successive writes apart.
    stamp.QuadPart += ++step * 10000000ULL;
    const FILETIME written{stamp.LowPart, stamp.HighPart};
    HANDLE file = CreateFileW(Profile().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        SetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }
}

std::wstring Resources() { return ProgramFolderFile(kStatusResources); }

std::wstring MonitorKey() { return SetPrinterInformation(); }

std::wstring UserText(const std::wstring& key, const wchar_t* name) {
    wchar_t text[1100] = {};
    DWORD size = sizeof text;
    // A missing value, one that is not text and one too long for the buffer all give "(none)"; an
    // empty text comes back empty.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"(none)";
    return text;
}

std::wstring RunValue(const wchar_t* printer) { return UserText(kRunKeyPath, printer); }

void DeleteRunValue(const wchar_t* printer) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, printer); }

std::wstring ArgumentText(const std::wstring& path) {
    const std::string bytes = ReadBytes(path);
    // An odd last byte is dropped: 7 bytes give 3 characters.
    std::wstring text(bytes.size() / 2, L'\0');
    memcpy(text.data(), bytes.data(), text.size() * 2);
    const size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos) text.resize(zero);
    return text;
}

std::wstring ArgumentFileOf(const std::wstring& commandLine) {
    const size_t at = commandLine.find(L"/FU");
    if (at == std::wstring::npos) return L"";
    const size_t open = commandLine.find(L'"', at);
    // Without an opening quote `close` takes npos as well, so the one check below covers both;
    // npos + 1 would wrap to 0 and search from the start.
    const size_t close = open == std::wstring::npos ? open : commandLine.find(L'"', open + 1);
    if (close == std::wstring::npos) return L"";
    std::wstring name = commandLine.substr(open + 1, close - open - 1);
    // A bare name is taken to lie in the temporary folder: /FU "a.txt" gives a.txt there, while a
    // name with a backslash stays as it is.
    if (name.find(L'\\') == std::wstring::npos) name = TempFolder() + name;
    return name;
}

bool WaitForRecorder(const CallLog& log, const char* line, int count) { return log.WaitFor(line, count); }

// The snapshot is taken once, so a process started later is not waited for. The bound holds for
// each process in turn: two that never end take twice `boundMs`.
bool WaitUntilNoneRunsFrom(const std::wstring& program, DWORD boundMs) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    const std::wstring name = program.substr(program.rfind(L'\\') + 1);
    std::vector<HANDLE> running;
    PROCESSENTRY32W entry = {sizeof entry};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // The snapshot gives only file names, so the name picks the candidates and the full path
        // then rules out programs of the same name in other folders.
        if (_wcsicmp(entry.szExeFile, name.c_str()) != 0) continue;
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process) continue;
        wchar_t image[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, image, &length) && _wcsicmp(image, program.c_str()) == 0)
            running.push_back(process);
        else
            CloseHandle(process);
    }
    CloseHandle(snapshot);
    bool ended = true;
    for (HANDLE process : running) {
        // The wait stands left of && so that it runs for every process, even after an earlier one
        // has timed out.
        ended = WaitForSingleObject(process, boundMs) == WAIT_OBJECT_0 && ended;
        CloseHandle(process);
    }
    return ended;
}

int ItemImage(HWND list, int index) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    // -1 means the item could not be read, as with an index past the end.
    return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.iImage : -1;
}

LPARAM ItemParam(HWND list, int index) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : -1;
}

std::wstring ItemText(HWND list, int index, int column) {
    wchar_t text[MAX_PATH] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    // This message takes the row in wParam and only the column and buffer from the structure. The
    // text stays empty if nothing is written.
    SendMessageW(list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

void PointAt(HWND window, POINT client) {
    // The cursor must move before the message is posted, as a message keeps the position from the
    // time of its posting.
    ClientToScreen(window, &client);
    SetCursorPos(client.x, client.y);
    // The next message retrieved carries the position.
    PostMessageW(window, WM_NULL, 0, 0);
    MSG message;
    PeekMessageW(&message, window, WM_NULL, WM_NULL, PM_REMOVE);
}

void PointAtItem(HWND list, int index) {
    RECT label{};
    // On the way in, `left` says which part of the item is wanted; the list then overwrites it
    // with the rectangle in client coordinates, as PointAt expects.
    label.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&label));
    PointAt(list, POINT{(label.left + label.right) / 2, (label.top + label.bottom) / 2});
}

}  // namespace Prefs

void PrefsTest::SetUp() {
    OrderingPrinterTest::SetUp();
    // A fatal failure in the base ends only that function, so it is checked here before anything
    // is written over a printer that was not set up.
    if (HasFatalFailure()) return;
    Prefs::WriteSetup();
    Prefs::WriteModelProfile("");
    Prefs::DeleteRunValue();
}

void PrefsTest::TearDown() {
    // The entry lies in the user's own run list, so it is removed before the base takes down the
    // rest.
    Prefs::DeleteRunValue();
    OrderingPrinterTest::TearDown();
}
