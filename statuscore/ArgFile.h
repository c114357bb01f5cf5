// Argument files for the helper programs: the record of the known switches
// and the writer of a caller-composed text, both in the temporary folder.
#pragma once
#include <windows.h>
#include "RefString.h"
#include "base/Owners.h"

class ArgFile {
public:
    ArgFile();
    virtual ~ArgFile();
    ArgFile(const ArgFile&) = delete;
    ArgFile& operator=(const ArgFile&) = delete;

    void Reset();
    bool WriteFor(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId);
    bool WriteLines();
    bool Remove(const wchar_t* fileName);

    // Names a new, empty file in the temporary folder.
    bool MakeTempName();
    // The system's temporary folder (".\\" when it cannot be had) becomes
    // the record's.
    void FillTempFolder();
    const CRefString& GetTempFolder() const { return m_tempFolder; }
    const CRefString& GetFileName() const { return m_fileName; }
    CRefString GetFilePath() const { return m_tempFolder + m_fileName; }

    CRefString m_szPrinterName;  // /P
    CRefString m_szDriverName;   // /D
    CRefString m_szPortName;     // /O
    CRefString m_szModelID;      // /M
    CRefString m_szJob;          // /J
    int m_fS = 0;                // /S
    int m_fRemove = 0;           // /R
    int m_fE = 0;                // /E opens the preferences
    int m_fU = 0;                // /U
    int m_fC = 0;                // /C
    CRefString m_szVXM;          // /VXM
    int m_fIconInstall = 0;      // /I
    const wchar_t* m_pszHwnd = nullptr;  // /HWND, decimal; not owned
    int m_fSPL = 0;              // /SPL
    int m_fDP = 0;               // /DP, only 1 counts
    int m_fA = 0;                // /A, only 1 counts
    CRefString m_szT;            // /T
    CRefString m_szL;            // /L
    CRefString m_szN;            // /N
    CRefString m_szIC;           // /IC
    CRefString m_szCN;           // /CN
    int m_fASMRT = 0;            // /ASMRT, only 1 counts
    CRefString m_szTC;           // /TC
    int m_fPPOP = 0;             // /PPOP, only 1 counts
    CRefString m_szX;            // /X
    CRefString m_szPS;           // /PS
    int m_fBSR = 0;              // /BSR, only 1 counts
    CRefString m_szRP;           // /RP
    int m_fTD = 0;               // /TD, only 1 counts

    // The field a switch sets, found by its name without the slash (case
    // ignored): a text or a flag. False for names without a field of
    // their own here (/HWND, unknown names).
    struct SwitchField {
        CRefString ArgFile::*text = nullptr;
        int ArgFile::*flag = nullptr;
    };
    static bool FindSwitchField(const wchar_t* name, SwitchField* field);

    // What a reader of a command text keeps beside the switches above.
    CRefString m_szCommand;      // the command text being read
    CRefString m_szArgFileName;  // /FU: the argument file the text names
    int m_IconFrom = 0;          // /EF: 0 none, 1 "HKCU", 2 "HKLM"
    ULONGLONG m_hWndValue = 0;   // /HWND as a number

private:

    CRefString m_tempFolder;  // with its trailing backslash
    CRefString m_fileName;    // relative to the temporary folder
};

class TempParamFile {
public:
    TempParamFile() = default;
    ~TempParamFile();
    TempParamFile(const TempParamFile&) = delete;
    TempParamFile& operator=(const TempParamFile&) = delete;

    bool Create();
    bool Write(const void* bytes, DWORD count, DWORD* written);
    // The whole file as UTF-16 text, owned by the object until it is freed
    // or reads again; false for a file that cannot be read whole or is
    // longer than kReadLimit bytes.
    static constexpr DWORD kReadLimit = 64 * 1024;
    bool ReadAll(const wchar_t* fileName, const wchar_t** text);
    bool Close();
    bool Delete();
    void Free();
    void CloseAndFree();

    const wchar_t* GetFileName() const { return m_fileName ? m_fileName : L""; }

private:
    HandleOwner m_file;  // open only during a write or a read
    int m_nameLength = 0;
    wchar_t* m_fileName = nullptr;
    HGLOBAL m_text = nullptr;
    int m_textSize = 0;
};

// A caller's job block, whose first 32-bit word is its size in bytes.
struct JobBlockCopy {
    // Size, the block's words at bytes 4, 8, 12, then at 20 and 16.
    DWORD header[6] = {};
    BYTE* block = nullptr;

    // header[0] must hold the block's size before the call.
    bool Set(const BYTE* source);
    void Free();
};
