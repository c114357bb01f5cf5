// The maintenance page in a one-page sheet of the test's own, over a
// settings object of a printer of the maintenance scenario (or another
// model); the outside status program's script, and the printer's stored
// values cleared around each test.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/PageSheet.h"

// The maintenance scenario: ink replacement, every part of the adjustment
// dialog (two rows of three values, four values in each further group, the
// single value, the cutter box, both platen boxes) and the longest setting
// sheet. The plain one keeps no adjustment values.
constexpr wchar_t kMaintModel[] = L"QZDEMO-maintenance.CFG";
constexpr wchar_t kPlainModel[] = L"QZDEMO-maintenance-plain.CFG";

// A printer of a model file whose driver data file differs by the given
// keys; its name.
std::wstring MaintPrinter(const std::wstring& name, const std::wstring& modelFile,
                          const std::vector<DataFileChange>& changes);

// A printer of the maintenance scenario installed under a name other than
// its driver's, once per process; both names.
const PrinterNames& MaintOwnNamePrinter();

struct MaintSheet : OnePageSheet {
    explicit MaintSheet(const std::wstring& model = kMaintModel, const std::function<void(CDevMode&)>& adjust = {});
    explicit MaintSheet(Settings own);
    ~MaintSheet();

    const wchar_t* printer() const;

private:
    // The printer's values the page and its dialogs write, removed before
    // and after.
    void ClearStoredValues() const;
};

// Runs one step on the page of the sheet, then ends the sheet with close;
// further windows the step opens take the steps given after it.
void OnPage(MaintSheet& sheet, const std::function<void(HWND page)>& step,
            const std::vector<std::pair<ModalKind, ModalDriver::Step>>& more = {}, int close = IDCANCEL);

// The modal driver's pump inside a step, with the tests' bound.
inline bool PumpUntil(HWND window, const std::function<bool()>& done, DWORD boundMs = 30000) {
    return PumpWindowUntil(window, done, boundMs);
}

// The printer's model-level and printer-level registry values by name
// (the 64-bit view), as text or bytes; empty when absent.
std::wstring ModelText(const std::wstring& printer, const wchar_t* name);
std::vector<BYTE> PrinterBytes(const std::wstring& printer, const wchar_t* name);
void DeleteModelText(const std::wstring& printer, const wchar_t* name);
void SetModelText(const std::wstring& printer, const wchar_t* name, const std::wstring& text);

// The printer-data value "QTMSetting" (absent: -1), written and removed.
long long QtmSetting(const std::wstring& printer);
void SetQtmSetting(const std::wstring& printer, DWORD value);
void RemoveQtmSetting(const std::wstring& printer);

// The outside status program's script for the length of a test: what it
// stores for the printer; the named event "QzMaintStatusDone" is set when
// the program ends.
class StatusProgramScript {
public:
    StatusProgramScript(const std::wstring& printer, const std::string& lines);
    ~StatusProgramScript();
    StatusProgramScript(const StatusProgramScript&) = delete;
    StatusProgramScript& operator=(const StatusProgramScript&) = delete;
    bool WaitDone(DWORD boundMs = 30000) const;

private:
    std::wstring m_path;
    HANDLE m_done = nullptr;
};

// The utility library stand-in's script for the length of a test.
class UtilityScript {
public:
    explicit UtilityScript(const std::string& text);
    ~UtilityScript();
    UtilityScript(const UtilityScript&) = delete;
    UtilityScript& operator=(const UtilityScript&) = delete;

private:
    std::wstring m_path;
};

std::string Narrow(const std::wstring& text);

// A folder of the machine that is read-only (the host's process folder,
// as Wine's drive of the whole file system shows it), or empty.
std::wstring ReadOnlyFolder();

// Waits until the log holds the line (the whole line), as programs started
// by the test write it; false when the bound passed first.
bool WaitForLine(const LogCapture& log, const std::string& line, DWORD boundMs = 30000);
