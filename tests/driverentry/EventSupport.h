// The event exports of the built driver library, printers of their own for
// the event tests, and the recorder stand-ins they start.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "EntrySupport.h"
#include "driverentry/DriverEvents.h"
#include "tests/common/TestSupport.h"

class CData;

struct EventExports {
    decltype(&DrvDocumentEvent) document = nullptr;
    decltype(&DrvPrinterEvent) printerEvent = nullptr;
    decltype(&DrvDriverEvent) driverEvent = nullptr;
    decltype(&DRVUIGetPrePrintStatus) prePrint = nullptr;
};
const EventExports& Events();

// The data file's section that names the driver library's own files.
constexpr wchar_t kFileSection[] = L"User Mode Printer Driver Information";

// A printer of the demo model installed for a test family, its data file
// changed as given; its name is "QZ Test " and the name given.
std::wstring EventPrinter(const std::wstring& name, const std::vector<DataFileChange>& changes = {});
DataFileChange SectionKey(const wchar_t* section, const wchar_t* key, const wchar_t* value);

// The printer's level-3 driver information.
std::vector<BYTE> DriverInfo3(HANDLE printer);

// Waits for a recorder program to have logged its start: the event is made
// before the program is started and waited on with a generous bound.
class RecorderStart {
public:
    explicit RecorderStart(const wchar_t* program);
    ~RecorderStart();
    RecorderStart(const RecorderStart&) = delete;
    RecorderStart& operator=(const RecorderStart&) = delete;
    bool Wait(DWORD milliseconds = 60000) const;

private:
    HANDLE m_event = nullptr;
};

// What a recorder logged after "<PROGRAM> started ": its command line, or
// "" when it did not start; every such line when several.
std::vector<std::string> StartedLines(const StandinLogCapture& log, const char* program);
std::string Utf8(const std::wstring& text);

// The text of a registry value in one view ("" missing), its number
// (0xFFFFFFFF missing), and whether the key exists.
std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view = KEY_WOW64_64KEY);
DWORD ReadNumber(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view = KEY_WOW64_64KEY);

// A per-printer item or port value deleted in both views, whatever list of
// the registry store names it.
void DeleteItem(CData& data, int id);
