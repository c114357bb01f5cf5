/*
 * Gives the tests their surroundings: installed printers, captured logs, scratch folders, raw
 * files and access to the spooler's printer information. Printers come from InstallPrinter with a
 * setup filled in here, and a failed installation is reported through a gtest expectation while
 * the name is still returned. Most file and registry helpers report failure by an empty or false
 * result, so a caller that must tell a missing file from an empty one needs another check. The
 * spooler helpers share one pattern: ask for the size, fetch the block, then read or edit it while
 * its memory lives.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <winspool.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>

const wchar_t* DemoPrinter() {
    // The initialiser of a static local runs once per process, even with several threads calling,
    // so later calls only return the name. A failed installation is not tried again.
    static bool installed = [] {
        InstallReport report;
        bool ok = InstallPrinter(PrinterSetup{}, report);
        EXPECT_TRUE(ok) << std::string(report.error.begin(), report.error.end());
        return ok;
    }();
    (void)installed;
    return kDemoPrinterName;
}

// Only the printer name is changed from the default setup, to one with a character outside ASCII;
// the other fields stay as PrinterSetup gives them.
const wchar_t* OwnNamePrinter() {
    static const wchar_t kName[] = L"QZ Own Name \u20AC";
    static bool installed = [] {
        PrinterSetup setup;
        setup.printerName = kName;
        InstallReport report;
        bool ok = InstallPrinter(setup, report);
        EXPECT_TRUE(ok) << std::string(report.error.begin(), report.error.end());
        return ok;
    }();
    (void)installed;
    return kName;
}

// A null value leaves the optional empty, which is distinct from L"", an empty string that is
// present.
DataFileChange FileKey(const wchar_t* key, const wchar_t* value) {
    DataFileChange change{L"User Mode Printer Driver Information", key, std::nullopt};
    if (value) change.value = value;
    return change;
}

namespace {

// For the name "roll" the driver is "QZ Test roll" and the data file "QZT_roll.VIF".
// VariantPrinter gives the printer the driver's name, while OwnNameVariantPrinter calls it "QZ
// Office roll". Both use the same driver and file names for the same name, so each set of changes
// needs a name of its own.
PrinterNames InstallVariant(const std::wstring& printerName, const std::wstring& name,
                            const std::vector<DataFileChange>& changes) {
    PrinterSetup setup;
    setup.printerName = printerName;
    setup.driverName = L"QZ Test " + name;
    setup.dataFileName = L"QZT_" + name + L".VIF";
    setup.changes = changes;
    InstallReport report;
    EXPECT_TRUE(InstallPrinter(setup, report)) << std::string(report.error.begin(), report.error.end());
    return {setup.printerName, setup.driverName};
}

}  // namespace

std::wstring VariantPrinter(const std::wstring& name, const std::vector<DataFileChange>& changes) {
    return InstallVariant(L"QZ Test " + name, name, changes).printer;
}

PrinterNames OwnNameVariantPrinter(const std::wstring& name, const std::vector<DataFileChange>& changes) {
    return InstallVariant(L"QZ Office " + name, name, changes);
}

// Passes the printer's name twice to each Init, so it suits printers whose driver bears the same
// name.
PrinterModelData::PrinterModelData(const std::wstring& printerName, HANDLE printer) {
    Reg().Init(printerName.c_str(), printerName.c_str(), printer);
    Flnx().Init(printerName.c_str(), printerName.c_str(), printer);
}

TestPrinterHandle::TestPrinterHandle(const std::wstring& name) {
    // The handle is set to null on failure, since the destructor closes whatever is not null.
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &m_handle, nullptr)) m_handle = nullptr;
}

TestPrinterHandle::~TestPrinterHandle() {
    if (m_handle) ClosePrinter(m_handle);
}

LogCapture::LogCapture(const wchar_t* variable) : m_variable(variable) {
    wchar_t folder[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // With 0 as its number the call also creates the file, empty, so Text() finds a file even
    // before anything is logged.
    GetTempFileNameW(folder, L"qzl", 0, file);
    m_path = file;
    SetEnvironmentVariableW(m_variable.c_str(), m_path.c_str());
}

LogCapture::~LogCapture() {
    // The variable is removed first, so code that looks it up from here on is not pointed at a
    // deleted file. It is cleared and not set back to an earlier value.
    SetEnvironmentVariableW(m_variable.c_str(), nullptr);
    DeleteFileW(m_path.c_str());
}

// Reads in binary mode, so line ends arrive as written; Lines() strips the carriage returns. The
// file is read anew at each call and shows what has been flushed by then.
std::string LogCapture::Text() const {
    std::string text;
    FILE* f = _wfopen(m_path.c_str(), L"rb");
    if (!f) return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) text.append(chunk, n);
    fclose(f);
    return text;
}

// Empty lines are kept, but the end of the last line adds none: "a\r\n\r\nb\r\n" gives "a", "" and
// "b".
std::vector<std::string> LogCapture::Lines() const {
    std::vector<std::string> lines;
    std::istringstream stream(Text());
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Counts lines that contain all the texts, in any order. A line counts once however often a text
// occurs in it, and an empty list counts every line.
size_t LogCapture::Count(std::initializer_list<const char*> texts) const {
    size_t count = 0;
    for (const auto& line : Lines()) {
        bool all = true;
        for (const char* t : texts) all = all && line.find(t) != std::string::npos;
        count += all;
    }
    return count;
}

ScratchFolder::ScratchFolder() {
    wchar_t folder[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"qzs", 0, file);
    // GetTempFileNameW reserves a unique name by making a file, which has to go before a folder
    // can take the same name.
    DeleteFileW(file);
    CreateDirectoryW(file, nullptr);
    m_path = file;
}

ScratchFolder::~ScratchFolder() {
    // The shell reads pFrom as a list ended by two zeros. One is appended here and c_str()
    // supplies the other; without it the shell would read past the path.
    std::wstring from = m_path + L'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

// Writes UTF-16 with a byte order mark in front, replacing a file already there. ASSERT_NE leaves
// this function only, so the calling test goes on after a failed open.
void WriteTextFile(const std::wstring& path, const std::wstring& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const wchar_t bom = 0xFEFF;
    WriteFile(file, &bom, sizeof(bom), &written, nullptr);
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

// False also covers a key that exists but may not be opened for reading.
bool KeyExists(HKEY root, const wchar_t* path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

namespace {

// Chars is the longest name without its terminator, so the buffer holds one more. It is zeroed for
// each name, and used starts at 0, so a count call that leaves it alone gives an empty list.
template <size_t Chars>
std::vector<std::wstring> UcfNames(CUcf& ucf, int (CUcf::*count)(int*), int (CUcf::*name)(int, wchar_t*, int)) {
    int used = 0;
    (ucf.*count)(&used);
    std::vector<std::wstring> names;
    for (int i = 0; i < used; ++i) {
        wchar_t text[Chars + 1] = {};
        (ucf.*name)(i, text, Chars + 1);
        names.push_back(text);
    }
    return names;
}

}  // namespace

std::vector<std::wstring> UserSettingNamesOf(CUcf& ucf) {
    return UcfNames<255>(ucf, &CUcf::GetSettingCount, &CUcf::GetUserSettingName);
}

std::vector<std::wstring> UserPaperNamesOf(CUcf& ucf) {
    return UcfNames<63>(ucf, &CUcf::GetPaperCount, &CUcf::GetUserPaperName);
}

// Sharing both reading and writing lets it open a file that another handle is still writing, if
// that handle allows readers. The final resize drops bytes that were not actually read.
std::vector<BYTE> ReadFileBytes(const std::wstring& path) {
    std::vector<BYTE> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// Makes the start of a bitmap for code that reads its dimensions. The header size at offset 14
// tells the two forms apart: 12 has 16-bit sizes at 18 and 20, 40 has 32-bit ones at 18 and 22.
// The image is 90 bytes long for the first and 118 for the second.
std::vector<BYTE> BitmapBytes(bool core, int width, int height) {
    std::vector<BYTE> image(14 + (core ? 12 : 40) + 64, 0);
    image[0] = 'B';
    image[1] = 'M';
    if (core) {
        PokeAt<DWORD>(image, 14, 12);
        PokeAt<WORD>(image, 18, static_cast<WORD>(width));
        PokeAt<WORD>(image, 20, static_cast<WORD>(height));
    } else {
        PokeAt<DWORD>(image, 14, 40);
        PokeAt<LONG>(image, 18, width);
        PokeAt<LONG>(image, 22, height);
    }
    return image;
}

// Opens without sharing, so it fails while another handle has the file open. Empty input skips the
// write and still leaves an empty file.
bool WriteFileBytes(const std::wstring& path, const std::vector<BYTE>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    CloseHandle(file);
    return ok;
}

// Gives bare names without the folder, in the order the system finds them; folders that match are
// listed too.
std::vector<std::wstring> FilesMatching(const std::wstring& folder, const wchar_t* pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

namespace {
constexpr wchar_t kToolKey[] = L"Software\\QzStandins\\ToolLibrary";
}  // namespace

// The key is removed before and after, so each test sees only the answers it sets. RegSetKeyValueW
// makes the key again at the first value.
ToolLibraryAnswer::ToolLibraryAnswer() { RegDeleteTreeW(HKEY_CURRENT_USER, kToolKey); }
ToolLibraryAnswer::~ToolLibraryAnswer() { RegDeleteTreeW(HKEY_CURRENT_USER, kToolKey); }

ToolLibraryAnswer& ToolLibraryAnswer::Report(int answer, int generation) {
    return Number(L"Answer", static_cast<DWORD>(answer)).Number(L"Generation", static_cast<DWORD>(generation));
}

// Returns the object itself so that calls can be chained, as Report and Programs do.
ToolLibraryAnswer& ToolLibraryAnswer::Number(const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kToolKey, name, REG_DWORD, &value, sizeof value);
    return *this;
}

ToolLibraryAnswer& ToolLibraryAnswer::Text(const wchar_t* name, const wchar_t* text) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kToolKey, name, REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    return *this;
}

ToolLibraryAnswer& ToolLibraryAnswer::Programs() {
    return Text(L"InstallArgument", L"ARGUMENT")
        .Text(L"StatusProgram", L"STATUS.EXE")
        .Text(L"StatusWindowProgram", L"WINDOW.EXE")
        .Text(L"JobMonitorProgram", L"JOBS.EXE")
        .Text(L"InstallProgram", L"INSTALL.EXE")
        .Text(L"StatusLibrary", L"PLAIN.EXE");
}

std::wstring DriverFolderOf(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    // At least one byte is allocated, so a failed size query still leaves a real buffer for the
    // second call, which then fails and gives an empty folder.
    std::vector<BYTE> info(needed ? needed : 1);
    if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return L"";
    std::wstring path = reinterpret_cast<DRIVER_INFO_2W*>(info.data())->pDriverPath;
    // Keeps the last backslash, so a file name can be appended directly. Without a backslash, npos
    // + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.rfind(L'\\') + 1);
}

std::wstring TempFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

// The bytes are in memory order with neither a mark nor a terminator: L"A" gives 41 00.
std::vector<BYTE> Utf16Bytes(const std::wstring& text) {
    auto bytes = reinterpret_cast<const BYTE*>(text.data());
    return {bytes, bytes + text.size() * sizeof(wchar_t)};
}

std::vector<std::wstring> ArgumentFiles() { return FilesMatching(TempFolder(), L"vxi*.tmp"); }

// Compares bare names, as ArgumentFiles() returns them, but gives back full paths. Take the first
// list before the action under test.
std::vector<std::wstring> ArgumentFilesSince(const std::vector<std::wstring>& before) {
    std::vector<std::wstring> made;
    for (const auto& name : ArgumentFiles())
        if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(TempFolder() + name);
    return made;
}

std::vector<BYTE> TakeArgumentFile(const std::wstring& command, const std::wstring& head) {
    EXPECT_EQ(command.compare(0, head.size(), head), 0) << std::string(command.begin(), command.end());
    // The command must be head, path and closing quote. This check keeps substr within the string
    // and its length from wrapping below zero.
    if (command.size() < head.size() + 1 || command.back() != L'"') return {};
    const std::wstring file = command.substr(head.size(), command.size() - head.size() - 1);
    EXPECT_EQ(file.compare(0, TempFolder().size() + 3, TempFolder() + L"vxi"), 0);
    std::vector<BYTE> bytes = ReadFileBytes(file);
    EXPECT_TRUE(DeleteFileW(file.c_str()));
    return bytes;
}

// Bytes behind a name's terminator may hold leftovers, which would make equal records compare
// unequal. For a device name "AB" at offset 0 the scan stops at byte 4, and bytes 4 to 63 become
// zero.
void ClearPastNames(std::vector<BYTE>& record) {
    for (size_t at : {offsetof(DEVMODEW, dmDeviceName), offsetof(DEVMODEW, dmFormName)}) {
        const size_t end = std::min(record.size(), at + CCHDEVICENAME * sizeof(wchar_t));
        size_t i = at;
        while (i + 1 < end && (record[i] | record[i + 1]) != 0) i += 2;
        // Both ends are held within the record, so one too short to reach a name is left as it is.
        std::fill(record.begin() + std::min(i, end), record.begin() + end, BYTE{0});
    }
}

bool SystemStandinPlaced(const wchar_t* fileName) {
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::vector<BYTE> built = ReadFileBytes(ProgramFolder() + L"system\\" + fileName);
    // An absent built file must give false; otherwise two failed reads, both empty, would count as
    // a match.
    return !built.empty() && ReadFileBytes(std::wstring(system) + L"\\" + fileName) == built;
}

namespace {

// The level-2 block of an open printer; empty when it cannot be read.
std::vector<BYTE> InformationOf(HANDLE handle) {
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    if (!needed || !GetPrinterW(handle, 2, block.data(), needed, &needed)) block.clear();
    return block;
}

}  // namespace

// The strings and the DEVMODE that the block's structure points to lie inside the block itself.
// Moving the vector keeps those pointers good, but a copy's pointers would still lead into the
// first one.
std::vector<BYTE> PrinterInformation(const std::wstring& printer) {
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) return {};
    std::vector<BYTE> block = InformationOf(handle);
    ClosePrinter(handle);
    return block;
}

// Reads the whole level-2 block, lets edit change it and writes all of it back, so fields left
// alone keep their values. What edit points a field at must stay alive until SetPrinterW returns.
bool EditPrinterInformation(const std::wstring& printer, const std::function<void(PRINTER_INFO_2W&)>& edit) {
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, &all)) return false;
    std::vector<BYTE> block = InformationOf(handle);
    bool done = !block.empty();
    if (done) {
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
        // With a null descriptor SetPrinterW leaves the printer's security as it is.
        info->pSecurityDescriptor = nullptr;
        edit(*info);
        done = SetPrinterW(handle, 2, block.data(), 0) != 0;
    }
    ClosePrinter(handle);
    return done;
}

bool SetPrinterPort(const std::wstring& printer, const std::wstring& port) {
    // The port is entered in the system's list before the printer is moved to it. The value is an
    // empty string, whose size is its terminator alone.
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports", port.c_str(), REG_SZ,
                    L"", sizeof(wchar_t));
    return EditPrinterInformation(printer,
                                  [&](PRINTER_INFO_2W& info) { info.pPortName = const_cast<wchar_t*>(port.c_str()); });
}
