// Printers and stand-in logs for the tests of the model data store.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "modeldata/ModelData.h"
#include "host/PrinterInstall.h"

// Installs the demo printer once per process; its name.
const wchar_t* DemoPrinter();

// Installs, once per process, a printer of the demo driver under a name of
// its own, which the ANSI code page writes otherwise than by cutting each
// character; its name.
const wchar_t* OwnNamePrinter();

// Installs a printer of the demo model whose driver data file differs by
// the given keys of the file section (no value: key removed); its name.
std::wstring VariantPrinter(const std::wstring& name, const std::vector<DataFileChange>& changes);
DataFileChange FileKey(const wchar_t* key, const wchar_t* value);

// The same, installed under a printer name other than its driver's, so
// that a call given the printer name where the model name belongs (or the
// other way round) shows; both names.
struct PrinterNames {
    std::wstring printer;
    std::wstring driver;
};
PrinterNames OwnNameVariantPrinter(const std::wstring& name, const std::vector<DataFileChange>& changes);

// The settings object's model files of a printer, with the texts their
// loaders report kept for the tests.
class PrinterModelData : public CModelData {
public:
    PrinterModelData(const std::wstring& printerName, HANDLE printer);
    void ReportError(const wchar_t* text) override { errors.push_back(text); }
    std::vector<std::wstring> errors;
};

class TestPrinterHandle {
public:
    explicit TestPrinterHandle(const std::wstring& name);
    ~TestPrinterHandle();
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

// Points a call log's environment variable at a fresh file while it
// lives: the stand-ins' (QZ_STANDIN_LOG) or the shell seams'
// (QZ_SHELL_LOG, base/ShellSeams.h), which then make no call of the shell.
class LogCapture {
public:
    explicit LogCapture(const wchar_t* variable);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // The whole file.
    std::string Text() const;
    std::vector<std::string> Lines() const;
    // Lines that contain every one of the given texts.
    size_t Count(std::initializer_list<const char*> texts) const;

private:
    std::wstring m_variable;
    std::wstring m_path;
};

class StandinLogCapture : public LogCapture {
public:
    StandinLogCapture() : LogCapture(L"QZ_STANDIN_LOG") {}
};

class ShellLogCapture : public LogCapture {
public:
    ShellLogCapture() : LogCapture(L"QZ_SHELL_LOG") {}
};

// A scratch folder under the temporary folder, removed with its files.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::wstring File(const wchar_t* name) const { return m_path + L"\\" + name; }
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
};

// The process's current folder while it lives; the one before comes back
// at its end, however the case ends. Set() is false when it was not set.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder)
        : m_set(GetCurrentDirectoryW(MAX_PATH, m_before) != 0 && SetCurrentDirectoryW(folder.c_str())) {}
    ~CurrentFolder() {
        if (m_set) SetCurrentDirectoryW(m_before);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    bool Set() const { return m_set; }

private:
    wchar_t m_before[MAX_PATH] = {};
    bool m_set;
};

// Writes UTF-16LE text with a byte-order mark (what profile reads expect
// for wide text).
void WriteTextFile(const std::wstring& path, const std::wstring& text);

// The names of a user custom file's used settings (newest first) and
// papers.
std::vector<std::wstring> UserSettingNamesOf(CUcf& ucf);
std::vector<std::wstring> UserPaperNamesOf(CUcf& ucf);

// A whole file's bytes (empty when it cannot be read), and a whole file
// written from bytes.
std::vector<BYTE> ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::vector<BYTE>& bytes);

// The start of a bitmap file: the file header and a core (12-byte) or an
// information (40-byte) header of the given width and height.
std::vector<BYTE> BitmapBytes(bool core, int width, int height);

template <class T>
T PeekAt(const std::vector<BYTE>& bytes, size_t at) {
    T value{};
    if (at + sizeof value <= bytes.size()) memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

template <class T>
void PokeAt(std::vector<BYTE>& bytes, size_t at, T value) {
    if (at + sizeof value <= bytes.size()) memcpy(bytes.data() + at, &value, sizeof value);
}

// Clears a DEVMODE past the terminators of its two names: Wine's spooler
// leaves whatever lies there undefined, so it differs from one read to the
// next.
void ClearPastNames(std::vector<BYTE>& record);

// The files of a folder whose names match the pattern (wildcards).
std::vector<std::wstring> FilesMatching(const std::wstring& folder, const wchar_t* pattern);

// The tool library stand-in's answer for one test, gone again at its end:
// its answer, the record's generation and member texts, as values of
// HKCU\Software\QzStandins\ToolLibrary.
class ToolLibraryAnswer {
public:
    ToolLibraryAnswer();
    ~ToolLibraryAnswer();
    ToolLibraryAnswer(const ToolLibraryAnswer&) = delete;
    ToolLibraryAnswer& operator=(const ToolLibraryAnswer&) = delete;
    ToolLibraryAnswer& Report(int answer, int generation);
    ToolLibraryAnswer& Number(const wchar_t* name, DWORD value);
    ToolLibraryAnswer& Text(const wchar_t* name, const wchar_t* text);
    // A program name for each member the command lines read.
    ToolLibraryAnswer& Programs();
};

// The printer's driver folder with its trailing backslash, as the print
// subsystem names it.
std::wstring DriverFolderOf(HANDLE printer);

// The user's temporary folder with its trailing backslash.
std::wstring TempFolder();
// The UTF-16LE bytes of a text, without a terminator.
std::vector<BYTE> Utf16Bytes(const std::wstring& text);

// The argument files ("vxi*.tmp") of the temporary folder by name, and
// those made since an earlier look (full paths).
std::vector<std::wstring> ArgumentFiles();
std::vector<std::wstring> ArgumentFilesSince(const std::vector<std::wstring>& before);
// The argument file that a command line names after head, up to its
// closing quotation mark: its bytes, and the file removed.
std::vector<BYTE> TakeArgumentFile(const std::wstring& command, const std::wstring& head);

// True when the prefix's system folder holds the stand-in of a platform
// library as the build made it (bin/system/<file name>). The fixture
// "system_standins" (scripts/system-standins) puts it there before the
// tests that need it start: Wine's own libraries import some of them, so
// they are loaded with the process, as the load order
// (WINEDLLOVERRIDES) chooses.
bool SystemStandinPlaced(const wchar_t* fileName);

// The printer's information (level 2) as the spooler gives it; empty when
// it cannot be read.
std::vector<BYTE> PrinterInformation(const std::wstring& printer);
// The printer's information read, changed by `edit` and stored back with
// full access (its security left as it is); true when stored.
bool EditPrinterInformation(const std::wstring& printer, const std::function<void(PRINTER_INFO_2W&)>& edit);

// Puts a printer on a port of its own: a file the spooler writes each job
// of the printer to (registered as a port first: the spooler refuses a
// port it does not know). True when the printer took it.
bool SetPrinterPort(const std::wstring& printer, const std::wstring& port);

// True when the registry key exists in the given view.
bool KeyExists(HKEY root, const wchar_t* path, REGSAM view);
