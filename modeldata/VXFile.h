// File wrappers: one file handle by name, an INI-style profile read with a
// sentinel default, and the application-interface data files that other
// programs of the printer software leave in the common application-data
// folder.
#pragma once
#include <windows.h>
// Its GetDefaultPrinter macro renames the member below; every user must
// see it alike.
#include <winspool.h>

#include "base/Owners.h"
#include "base/StringHelpers.h"

class CVXFile {
public:
    explicit CVXFile(const wchar_t* fileName);
    virtual ~CVXFile();

    void SetFileName(const wchar_t* fileName);
    int Create();
    // code: bit 0 read and write, bit 1 adds FILE_ALL_ACCESS, bits 4-7 the
    // sharing (0x10 none, 0x20 read, 0x30 write, other read and write).
    int Open(unsigned code);
    // Opens the file of a folder every user may change to read it, with the
    // given sharing, through SharedFolderFile; WasRefused then tells a file
    // found and refused (a link, a second name), which a reader takes as
    // missing.
    int OpenSharedForReading(DWORD share);
    bool WasRefused() const { return m_bRefused; }
    // False when the close of a written file failed (its writes may be lost).
    bool Close();
    int Read(void* buffer, DWORD count);
    int Write(const void* buffer, DWORD count);
    int IsReadable();
    static int Exists(const wchar_t* path);

    const wchar_t* GetFileName() const { return m_szFileName; }
    bool IsOpen() const { return static_cast<bool>(m_file); }
    HANDLE GetHandle() const { return m_file ? m_file.get() : INVALID_HANDLE_VALUE; }
    int IsValid() const { return m_bValid; }

protected:
    wchar_t m_szFileName[MAX_PATH];
    HandleOwner m_file;
    int m_bValid;
    LPSECURITY_ATTRIBUTES m_lpSecurity;
    bool m_bRefused = false;
};

class CVXIniFile : public CVXFile {
public:
    explicit CVXIniFile(const wchar_t* fileName) : CVXFile(fileName) {}
    // Characters read, or 0 when missing; out (260 characters) is then
    // cleared. A null out only counts. The file lies in a folder every user
    // may change: it is read through SharedFolderFile, and one it refuses
    // is missing.
    int GetProfileString(const wchar_t* section, const wchar_t* key, wchar_t* out);
};

// The value of a key of a section in a profile file's bytes (UTF-16 after
// its byte-order mark, else the ANSI code page), as the profile functions
// find it: names compared case ignored and without blanks around, the
// first section and key of the names, the value without blanks around and
// without one pair of quotation marks that enclose it, cut to size - 1
// characters. False when the key is missing.
bool FindProfileValue(const BYTE* bytes, size_t count, const wchar_t* section, const wchar_t* key, wchar_t* out,
                      size_t size);

class CVXAppIFFile {
public:
    // Throws 8 when out of memory, 1 when the application-data folder is
    // unknown.
    explicit CVXAppIFFile(const wchar_t* modelName);
    virtual ~CVXAppIFFile();
    CVXAppIFFile(const CVXAppIFFile&) = delete;
    CVXAppIFFile& operator=(const CVXAppIFFile&) = delete;

    int ReadProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* filePath, wchar_t* out);
    int WritePreInstallString(const wchar_t* filePath, const wchar_t* text);

    // 0 success, 87 missing argument, 1 no base folder or model, 2 value
    // missing, 234 buffer too small (size then holds the length needed).
    // CCM.DAT is found through no link and taken only when it, its folder
    // and the device folder are owned by Administrators, SYSTEM or
    // TrustedInstaller; 5 when it or a folder of its path was found and is
    // not taken (GetCcmFilePath: 1 when it is missing).
    int GetCcmFlag(const wchar_t* devicePath, int* value);
    int GetCcmFilePath(const wchar_t* devicePath, wchar_t* buffer, DWORD* size);
    int GetSolverKeyFile(WORD region, wchar_t* buffer, DWORD* size);
    int GetDefaultPrinter(int* value);
    int SetDefaultPrinter(int value);
    int GetQlmereFlag(const wchar_t* first, const wchar_t* second, int* value);
    int GetQlmereCalFN(const wchar_t* first, const wchar_t* second, wchar_t* buffer, DWORD* size);
    int GetTamsworthValue(const wchar_t* section, const wchar_t* key, wchar_t* buffer, DWORD* size);

    const wchar_t* GetBaseFolder() const { return m_baseFolder.text; }

private:
    int ModelFilePath(const wchar_t* fileName, wchar_t (&path)[MAX_PATH]);
    int ReadInteger(const wchar_t* path, const wchar_t* section, const wchar_t* key, int* value);
    int ReadText(const wchar_t* path, const wchar_t* section, const wchar_t* key, wchar_t* buffer, DWORD* size);

    WideTextBuffer m_baseFolder;
    WideTextBuffer m_modelName;
};

// Tests only: a device's CCM.DAT is looked up twice, for its flag and for
// its path, and may be swapped between the two, which no test can time.
// Answers, for a file a look-up took, whether it is refused instead. Null
// for none; answers the one it replaced.
enum class CcmLookUp { Flag, Path };
using CcmLookUpSeam = bool (*)(CcmLookUp lookUp);
CcmLookUpSeam SetCcmLookUpSeam(CcmLookUpSeam seam);

// The text rule of the value operations: size (characters, in and out)
// becomes length + 1; 234 when the buffer is missing or too small.
int CopyTextValue(const wchar_t* value, wchar_t* buffer, DWORD* size);
