// A printer's raw status asked once: the communication library loaded for
// this call only, with seven entry points of its own, the model checked,
// the first suitable status channel opened, the reply read, and everything
// unloaded again. One object per call, on the caller's stack.
#pragma once
#include <windows.h>
#include "base/Owners.h"
#include "statuscore/RefString.h"

// Results of the one-shot query below 0.
enum OneShotResult {
    kOneShotNoSize = -4,
    kOneShotNoPrinterName = -50,
    kOneShotNoOutPointer = -51,
    kOneShotNoDriver = -52,
    kOneShotNoLibrary = -53,
    kOneShotNoEntryPoint = -54,
    kOneShotNoChannel = -55,
    kOneShotNoMemory = -56,
    kOneShotOtherModel = -57,
    kOneShotNoWorker = -58,
    kOneShotException = -99,
};

class CGetPrinterStatus {
public:
    // The reply's length above 0 with the reply in a new global block of
    // that length plus one zero byte, which the caller frees; else a code,
    // and the out pointer null.
    int ProcMain(const wchar_t* printerName, BYTE** status);

    // The library goes to `library`, also when a later step fails.
    int StartProc(const wchar_t* printerName, ModuleOwner& library);
    // Null when not loaded; `failure` (may be null) is then -52 when the
    // printer's driver is not found, else -53.
    HMODULE LoadVqapi(const wchar_t* printerName, int* failure = nullptr);
    bool SetVqapiFunc(HMODULE library);
    // 1 with the driver's value (empty when absent), or -52.
    int GetQtmDrvRegData(const wchar_t* printerName, const wchar_t* valueName, CRefString& value);
    int CheckModelID(const wchar_t* printerName);
    int SelectChannel(const wchar_t* printerName);
    int GetPrnStatus(int handle, BYTE** status);
    // Closes the channel, releases the library and frees it.
    void EndProc(ModuleOwner& library, int handle);
    // 0 other, 1 Windows 95, 2 its OSR2, 3 Windows 98, 4 NT 3.51, 5 NT 4.0,
    // 6 Windows 2000 or later.
    static int CheckOSVersion();

    DWORD GetChannelId() const { return m_channelId; }
    WORD GetChannelMode() const { return m_channelMode; }

private:
    int(WINAPI* VQInitialize)() = nullptr;
    int(WINAPI* VQRelease)() = nullptr;
    int(WINAPI* VQGetAvailableChannel)(int kind, const char* name, BYTE* buffer, int* size) = nullptr;
    int(WINAPI* VQOpenChannel)(int kind, const char* name, DWORD channel) = nullptr;
    int(WINAPI* VQCloseChannel)(int handle) = nullptr;
    int(WINAPI* VQGetStatus)(int handle, BYTE* buffer, int* size) = nullptr;
    int(WINAPI* VQGetDeviceID)(int kind, const char* name, char* buffer, int* size) = nullptr;
    DWORD m_channelId = 0;
    WORD m_channelMode = 0;
};
