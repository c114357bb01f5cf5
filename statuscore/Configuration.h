// Where the status library learns about a printer: the driver's values
// (served by the driver's setup-data file under an emulated machine-wide
// key), the model's profile file and the printer itself.
//
// Text outputs are buffers of `size` characters (MAX_PATH where no size is
// taken); a failed lookup leaves its output empty.
#pragma once
#include <windows.h>
#include <vector>
#include "PrinterDriverInfo.h"
#include "RefString.h"
#include "StatusHelpers.h"

extern const wchar_t kQtmDriverKeyBase[];  // "Software\VEXOR\QTM3\Driver\"
extern const wchar_t kQtmProfileKey[];     // one value per model id: its profile file

// The emulated key of a driver's values.
CRefString QtmDriverKey(const wchar_t* driverName);

// The status library's own module, recorded when it is attached.
void SetStatusModule(HMODULE module);
HMODULE GetStatusModule();

// Driver values, asked by printer when one is named, else by driver.
bool GetDriverRegString(wchar_t* out, int size, const wchar_t* valueName, const wchar_t* driverName,
                        const wchar_t* modelId, const wchar_t* printerName);
// The existing folder of "InstallPath", ending in exactly one backslash.
bool GetInstallPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                    const wchar_t* printerName);
// The existing file the value names by a full path, else the existing
// default file of the install folder (a full path too).
bool GetDriverFilePath(wchar_t* out, int size, const wchar_t* valueName, const wchar_t* defaultFile,
                       const wchar_t* driverName, const wchar_t* modelId, const wchar_t* printerName);
bool GetProfileFileName(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                        const wchar_t* printerName);
bool GetQtmSrvPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                   const wchar_t* printerName);
// 0 when absent; a null or empty driver name takes the printer's driver.
DWORD GetVqApiVersion(const wchar_t* driverName, const wchar_t* printerName);
bool GetDriverModelID(const wchar_t* printerName, const wchar_t* driverName, wchar_t* modelId);
// 1 when the driver library switched monitoring off for the printer; 0
// also when it cannot be opened (whether it is gone is another question).
int IsQtmDisabled(const wchar_t* printerName);

// Libraries named by the profile file, joined to the install folder; they
// fail when the install folder is not known rather than name a file of the
// current folder.
bool GetPrnDllPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                   const wchar_t* printerName);
bool GetBmpDllPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                   const wchar_t* printerName);
bool GetResDllPath(wchar_t* out, int size, const wchar_t* driverName, const wchar_t* modelId,
                   const wchar_t* printerName);

// One line of the profile's "Language" section.
struct LanguageEntry {
    CRefString section;
    WORD primary = 0;
    WORD sub = 0;
};

// Hexadecimal digits in order, anything else skipped, 16 bits wide.
WORD ParseHexId(const wchar_t* text);
// false when no memory could be had; an absent section gives no lines.
bool ReadLanguageTable(const wchar_t* profile, std::vector<LanguageEntry>& entries);
// Index of the line that serves `language`; -1 for an empty table.
int MatchLanguageEntry(const std::vector<LanguageEntry>& entries, LANGID language);
// The line for the user's language, else for 1033, whose "ResDll" file
// lies beside the profile; else the first line whose file does; else "".
CRefString ChooseLanguageSection(const std::vector<LanguageEntry>& entries, const wchar_t* profile,
                                 LANGID userLanguage);
// The section for the user's default language: 1 with the section name; 0 when no line's resource library exists; -1
// bad arguments, -3 no memory, -4 too small (*sizeInBytes then holds the
// bytes needed).
int GetLanguageSection(wchar_t* section, DWORD* sizeInBytes, const wchar_t* profile);
// 0 found, -2 present but empty, -1 bad arguments, no language section or
// no such key.
int GetLangProfileString(const wchar_t* key, wchar_t* out, const DWORD* sizeInBytes, const wchar_t* profile);
bool ReadLangResDll(wchar_t* out, int size, const wchar_t* profile);

// The model's profile integers into the process-wide record.
void ReadProfileSettings(const wchar_t* modelSection, const wchar_t* profile);
