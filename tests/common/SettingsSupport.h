// Settings objects over printers of the demo model and its scenario files,
// each on a DEVMODE of the driver's own that the test owns.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/Data.h"
#include "tests/common/TestSupport.h"

// Model files of the build: the plain demo model, its second variant's
// file and the scenario overlays.
constexpr const wchar_t kBase[] = L"QZDEMO.CFG";
constexpr const wchar_t kPlus[] = L"QZDEMO052B.CFG";
constexpr const wchar_t kDuplex[] = L"QZDEMO-duplex.CFG";
constexpr const wchar_t kBorderlessExt[] = L"QZDEMO-borderless-extension.CFG";
constexpr const wchar_t kRoll[] = L"QZDEMO-roll.CFG";
constexpr const wchar_t kColorPresets[] = L"QZDEMO-color-presets.CFG";
constexpr const wchar_t kOptions[] = L"QZDEMO-options.CFG";
constexpr const wchar_t kPrintRules[] = L"QZDEMO-print-rules.CFG";
constexpr const wchar_t kPageChecks[] = L"QZDEMO-page-checks.CFG";
// A model file that does not exist: its printer's model cannot be loaded.
constexpr const wchar_t kNoModel[] = L"QZT_NOMODEL.CFG";

// The printer whose driver reads the model file (the demo printer for the
// plain file), installed once per process; its printer and driver name.
const std::wstring& PrinterOf(const std::wstring& modelFile);

// A printer handle kept open for the whole run.
HANDLE HandleOf(const std::wstring& printerName);

// The record the tests start from: the driver's own header and model name,
// the auto sheet feeder (source 7, index 0), A4 (paper 9, list index 0) as
// paper and output paper, plain paper (media 1) with its standard colour
// print mode (id 1, item 1, colour mode 1), portrait, simplex, one page
// per sheet at 100 %.
std::vector<BYTE> OwnRecord(const std::wstring& driverName);

struct Settings {
    std::vector<BYTE> record;
    std::unique_ptr<CData> data;

    CData* operator->() const { return data.get(); }
    CData& operator*() const { return *data; }
    template <class T>
    T At(size_t offset) const {
        return PeekAt<T>(record, offset);
    }
    template <class T>
    void Put(size_t offset, T value) {
        PokeAt<T>(record, offset, value);
    }
};

// A valid settings object over the model file's printer and a record of
// OwnRecord changed by adjust.
Settings SettingsFor(const std::wstring& modelFile, const std::function<void(CDevMode&)>& adjust = {});
// The same over an installed printer of the demo model.
Settings SettingsOn(const std::wstring& printer);
// The same over a printer whose name differs from its driver's: the
// record's device name is the printer's, its model name the driver's.
Settings SettingsOn(const PrinterNames& names);

// The model keys of the two variants of the demo model.
struct VariantKeys {
    BYTE first[kModelKeySize];
    BYTE second[kModelKeySize];
};
VariantKeys KeysOf(CData& data);

// The machine keys of the registry store under HKEY_LOCAL_MACHINE: a
// printer's own and its model's.
std::wstring PrinterKeyOf(const std::wstring& printer);
std::wstring ModelKeyOf(const std::wstring& driver);

// Registry values of a printer's own key (the printer key of the registry
// store), written and removed in both registry views.
void SetPrinterValue(const std::wstring& printer, const wchar_t* name, DWORD type, const void* data, DWORD size);
void DeletePrinterValue(const std::wstring& printer, const wchar_t* name);
// The same under the model key.
void SetModelValue(const std::wstring& driver, const wchar_t* name, DWORD type, const void* data, DWORD size);
void DeleteModelValue(const std::wstring& driver, const wchar_t* name);

// Removes the named values of a printer while it lives, before and after.
class PrinterValues {
public:
    PrinterValues(std::wstring printer, std::vector<std::wstring> names);
    ~PrinterValues();

private:
    std::wstring m_printer;
    std::vector<std::wstring> m_names;
};

// The model's user custom file, made anew for a test and removed again at
// its end.
class FreshUserFile {
public:
    explicit FreshUserFile(CData& data);
    ~FreshUserFile();
    // A user paper of width x length in the unit (1: 0.1 mm, 2: 0.01 inch).
    void AddPaper(const wchar_t* name, short unit, int width, int length);

private:
    CData& m_data;
    std::wstring m_path;
};

// The printer's stored default DEVMODE as the spooler gives it back (empty
// when it has none), cleared past the terminators of its two names.
std::vector<BYTE> StoredDefault(const std::wstring& printer);
bool StoreDefault(const std::wstring& printer, const std::vector<BYTE>& record);

// The printer's stored default record, which merges and upgrades may
// rewrite, is put back when this goes.
class StoredDefaultKept {
public:
    explicit StoredDefaultKept(const std::wstring& printer);
    ~StoredDefaultKept();
    StoredDefaultKept(const StoredDefaultKept&) = delete;
    StoredDefaultKept& operator=(const StoredDefaultKept&) = delete;

private:
    std::wstring m_printer;
    std::vector<BYTE> m_record;
};
