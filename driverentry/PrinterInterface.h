// The printer-interface exports that answer the print subsystem without a
// user interface, the factory of the settings object and the helpers they
// share. The records of the printer-interface contract that the platform
// headers at hand lack are declared here with their contract layout.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "modeldata/DevModeLayout.h"

class CData;

// DrvConvertDevMode modes.
constexpr DWORD kConvertDevMode = 0x01;       // CDM_CONVERT
constexpr DWORD kConvertDevMode351 = 0x02;    // CDM_CONVERT351
constexpr DWORD kDriverDefaultDevMode = 0x04; // CDM_DRIVER_DEFAULT

// Job attributes at levels 1 and 2 (level 2 adds the colour optimisation).
struct JobAttributes1 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
};
struct JobAttributes2 {
    JobAttributes1 common;
    DWORD dwColorOptimization;
};
constexpr DWORD kNoBorderPrint = 1;
constexpr DWORD kReversePrint = 1;

struct DevQueryPrintInfo {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};

struct DriverUpgradeInfo1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};

// The size of this driver's record that callers are asked for.
constexpr LONG kDriverDevModeBytes = kPublicDevModeSize + kPrivateDevModeSize;

extern "C" {
DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR deviceName, WORD capability, PVOID output,
                                   PDEVMODEW devMode);
BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG count, DWORD mode);
BOOL WINAPI DrvQueryJobAttributes(HANDLE printer, PDEVMODEW devMode, DWORD level, LPBYTE attributes);
BOOL WINAPI DevQueryPrintEx(DevQueryPrintInfo* query);
BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason);
BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo);
BOOL WINAPI DrvQueryColorProfile(HANDLE printer, PDEVMODEW devMode, ULONG queryMode, VOID* profile, ULONG* size,
                                 FLONG* flags);
}

// Factory of the settings object: null unless the object is valid.
CData* NewPrinterData(DEVMODEW* record, HANDLE printer, const wchar_t* printerName, const wchar_t* modelName);
void DeletePrinterData(CData* data);
// The same over a caller's 1016-byte record, used in place, for the
// printer's own driver: the model name at byte 224 names folders and keys,
// so a record that names another becomes the printer's default with the
// caller's record merged into it, which then brings its public fields only.
// Null when the driver's name cannot be had.
CData* NewPrinterDataForCallerRecord(DEVMODEW* record, HANDLE printer, const wchar_t* printerName);

// The library's instance handle as its process attach stored it (null
// before).
HINSTANCE DriverModuleHandle();

// The printer's driver name, at most 31 characters and a terminator.
constexpr size_t kDriverNameChars = 32;
bool QueryDriverName(HANDLE printer, wchar_t (&name)[kDriverNameChars]);
// The path of the printer's driver data file (MAX_PATH characters).
bool QueryDriverDataFile(HANDLE printer, wchar_t (&path)[MAX_PATH]);

// Public and private bytes of source into destination, keeping the
// destination's own sizes and driver version; the bytes copied, or -1.
int CopyDevModeKeepHeader(const DEVMODEW* source, DEVMODEW* destination);
BOOL ConvertDevModeByMode(HANDLE printer, const wchar_t* printerName, const DEVMODEW* in, DEVMODEW* out,
                          LONG* count, DWORD mode);
// The model's default record for the printer in a 1016-byte output.
BOOL BuildDriverDefaultDevMode(DEVMODEW* out, HANDLE printer, const wchar_t* printerName);

// The printer-upgrade steps.
bool RefreshPrinterSettings(HANDLE printer);
bool SetUpPrinterKeys(const wchar_t* driverName, CData& data);
bool WriteKtxParamFileItem(CData& data);
bool UpdateDefaultDevMode(HANDLE printer);

// The personality name in one 32-character slot.
void WritePersonality(wchar_t* slot);
// Whether the model's paper table can be read whole.
bool CheckPaperSizeTable(CData& data);
