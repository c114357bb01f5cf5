// Driver file names: every file the driver library needs besides itself is
// named by a key of the driver data file's section "User Mode Printer
// Driver Information", selected by a numeric file id.
#pragma once
#include <windows.h>

#include "Reg.h"
#include "base/Owners.h"

using DriverFileId = unsigned short;

// Ids of the language pairs and of the per-build modules.
#if defined(_WIN64)
constexpr DriverFileId kFileUIResFirst = 51, kFileUIResSecond = 52;
constexpr DriverFileId kFileUIResPTFirst = 61, kFileUIResPTSecond = 62;
constexpr DriverFileId kFileQtmModule = 53;
#else
constexpr DriverFileId kFileUIResFirst = 5, kFileUIResSecond = 6;
constexpr DriverFileId kFileUIResPTFirst = 59, kFileUIResPTSecond = 60;
constexpr DriverFileId kFileQtmModule = 10;
#endif
constexpr DriverFileId kFileHelpFirst = 7, kFileHelpSecond = 8;

// The key of a file id ("" for an unknown id) and its section.
const wchar_t* DriverFileKey(DriverFileId id);
const wchar_t* DriverFileSection(DriverFileId id);

// Whether a driver language matches the user's: same primary language and
// the same sublanguage, or none in the driver's.
bool LanguagesMatch(WORD driverLanguage, WORD userLanguage);

class CFlnx {
public:
    CFlnx();
    virtual ~CFlnx();
    CFlnx(const CFlnx&) = delete;
    CFlnx& operator=(const CFlnx&) = delete;

    virtual const wchar_t* GetPrinterName();
    virtual const wchar_t* GetModelName();
    virtual int GetWatFilePath(wchar_t* out, size_t size, int flag);
    virtual int GetUIResModulePath(wchar_t* out, size_t size);
    virtual int GetHelpFilePath(wchar_t* out, size_t size);
    virtual int GetHelpFilePathAlt(wchar_t* out, size_t size);
    virtual int GetDataFileModelName(wchar_t* out, size_t size);
    virtual int GetDataFilePath(wchar_t* out, size_t size);
    virtual int GetReservedWord(WORD* out);
    virtual int GetUIModulePath(wchar_t* out, size_t size, int flag);
    virtual int GetQtmModulePath(wchar_t* out, size_t size);
    virtual int GetSystemDir(wchar_t* out, size_t size);
    virtual int GetWindowsDir(wchar_t* out, size_t size);
    virtual int GetUtilModulePath(wchar_t* out, size_t size);
    virtual int GetBsrvProgramName(wchar_t* out, size_t size);
    virtual int GetOutputModulePath(wchar_t* out, size_t size);

    // 0, with nothing kept, for a model name that is not a plain one
    // (IsPlainModelName).
    int Init(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer);
    int GetDriverFilePath(HANDLE printer, wchar_t* out, size_t size, DriverFileId id);
    static int ReadDataFileKey(DriverFileId id, wchar_t* out, size_t size, const wchar_t* dataFilePath);
    static int ReadDataFileKeyWithSuffix(DriverFileId id, wchar_t* out, size_t size, const wchar_t* dataFilePath,
                                         int flag, const wchar_t* suffix);
    static int MakeDriverPath(wchar_t* path, size_t size, const wchar_t* dataFilePath, int flag);
    // out holds at least 256 characters.
    static int GetDataFileKeyName(DriverFileId id, wchar_t* out, const wchar_t* dataFilePath);
    int IsDriverLanguage(HANDLE printer);
    int FindUIResModulePath(wchar_t* out, size_t size);
    int GetUIResPTModulePath(wchar_t* out);
    int FindHelpFilePath(HANDLE printer, wchar_t* out, size_t size);
    int GetDriverName(wchar_t* out);
    int GetDriverDirectory(wchar_t* out);
    // The folder of the name under the common application data's maker
    // folder, out MAX_PATH characters with a trailing backslash; a folder
    // stored in the model key is used only when it is that same folder, else
    // the folder is made and stored again. 0, with nothing made, for a name
    // that is not a plain model name (IsPlainModelName).
    int GetSharedDataFolder(const wchar_t* name, wchar_t* out);
    // Makes that folder (out without a trailing backslash); 0 as above.
    int CreateSharedDataFolder(const wchar_t* name, wchar_t* out, size_t size);
    // The file name of path in the name's shared folder, into path; 0 when
    // the name has no such folder, and 0 with path emptied when the whole
    // path does not fit in size (a cut path would name another file).
    int MakeSharedFilePath(const wchar_t* name, wchar_t* path, size_t size, int flag);
    int GetCfgFilePath(wchar_t* out, size_t size, const wchar_t* suffix);
    int GetUcfFilePath(wchar_t* out, size_t size, const wchar_t* suffix);

    CReg& GetReg() { return m_reg; }

private:
    bool EnsureDataFilePath(HANDLE printer);
    int ResolveLanguagePair(HANDLE printer, DriverFileId first, DriverFileId second, wchar_t* out, size_t size);
    bool ReadDriverInfo(wchar_t* driverName, wchar_t* driverDirectory);

    wchar_t m_szPrinterName[MAX_PATH];
    wchar_t m_szModelName[MAX_PATH];
    HANDLE m_hPrinter;
    wchar_t m_szCfgFilePath[MAX_PATH];
    wchar_t m_szDataFilePath[MAX_PATH];
    CReg m_reg;
};

// The named mutex that serialises, per printer, the calls of every process
// into the outside tool library.
class UiCoreMutex {
public:
    UiCoreMutex() = default;
    ~UiCoreMutex();
    UiCoreMutex(const UiCoreMutex&) = delete;
    UiCoreMutex& operator=(const UiCoreMutex&) = delete;

    // The wait result, or -1 when the mutex cannot be made. The wait is
    // bounded, and none within the interval of a wait for the same mutex
    // that ran out (RanOutLately, SharedDataFile.h).
    long Lock(const wchar_t* printerName);
    int Unlock();
    const wchar_t* GetName() const { return m_szName; }
    // Sets the longest wait (10 seconds unless changed); the old one.
    static DWORD SetWaitBound(DWORD milliseconds);
    // The bounded waits of the process that ran out so far.
    static LONG WaitsRunOut();

private:
    wchar_t m_szName[MAX_PATH] = {};
    HandleOwner m_mutex;
    bool m_bOwned = false;
};
