/*
 * Builds settings objects for tests by filling a DEVMODE record in a vector and laying a CData
 * over that memory. The printer beneath is installed on first request for a model file, and its
 * name and open handle are then remembered for the rest of the process. Other helpers write and
 * remove registry values in both views, or read and replace the default record that the spooler
 * stores. The classes do their cleaning up in their destructors, so tests that share a printer do
 * not see each other's changes to what those classes cover.
 */
#include "SettingsSupport.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

namespace {

// Makes a name from the part before the first dot, with dashes turned to underscores:
// "QZDEMO-roll.CFG" becomes "S_QZDEMO_roll". A name without a dot is used whole.
std::wstring ScenarioName(const std::wstring& modelFile) {
    std::wstring name = modelFile.substr(0, modelFile.find(L'.'));
    for (auto& c : name)
        if (c == L'-') c = L'_';
    return L"S_" + name;
}

const wchar_t kPrinterBase[] = L"SOFTWARE\\VEXOR\\PRINTER\\";

// A backslash would split the name into several registry keys, so a printer called
// "\\server\printer" is stored as ",,server,printer".
std::wstring CommaName(const std::wstring& name) {
    std::wstring out = name;
    for (auto& c : out)
        if (c == L'\\') c = L',';
    return out;
}

// Calls use once for each view whose key opens, and closes the key afterwards, so use must not
// keep it. A view that fails is skipped without a report. With create false a missing key stays
// missing, which is why the deleting helpers pass false.
void ForBothViews(const std::wstring& path, const std::function<void(HKEY)>& use, bool create) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        LONG r = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                          nullptr, &key, nullptr)
                        : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, &key);
        if (r != ERROR_SUCCESS) continue;
        use(key);
        RegCloseKey(key);
    }
}

std::wstring PrinterKey(const std::wstring& printer) {
    // The demo printers' driver and printer names are the same.
    return kPrinterBase + printer + L"\\" + CommaName(printer);
}

}  // namespace

// The reference returned stays valid while other printers are added, since a std::map does not
// move its elements.
const std::wstring& PrinterOf(const std::wstring& modelFile) {
    static std::map<std::wstring, std::wstring> printers;
    auto found = printers.find(modelFile);
    if (found != printers.end()) return found->second;
    std::wstring name = modelFile == kBase
                            ? std::wstring(DemoPrinter())
                            : VariantPrinter(ScenarioName(modelFile),
                                             {FileKey(L"CfgFileI", modelFile.c_str()), FileKey(L"CfgFileI052B", nullptr)});
    return printers.emplace(modelFile, name).first->second;
}

// The map's new entry starts as an empty pointer and is filled on first use. The map owns the
// handle, so callers must not close it.
HANDLE HandleOf(const std::wstring& printerName) {
    static std::map<std::wstring, std::unique_ptr<TestPrinterHandle>> handles;
    auto& handle = handles[printerName];
    if (!handle) handle = std::make_unique<TestPrinterHandle>(printerName);
    return handle->get();
}

// Fields not set here stay zero from the vector's fill. Device name and model name both receive
// driverName, which fits a printer named like its driver; the SettingsOn overload for PrinterNames
// replaces the device name afterwards.
std::vector<BYTE> OwnRecord(const std::wstring& driverName) {
    std::vector<BYTE> record(kDevModeSize, 0);
    CDevMode view(reinterpret_cast<DEVMODEW*>(record.data()));
    view.SetDeviceName(driverName.c_str());
    view.SetSpecVersion(kDevModeSpecVersion);
    view.SetDriverVersion(kDevModeDriverVersion);
    view.SetSize(kPublicDevModeSize);
    view.SetDriverExtra(kPrivateDevModeSize);
    view.SetPrivateVersion(kPrivateDevModeVersion);
    view.SetEndVersion(kPrivateDevModeVersion);
    view.SetModelName(driverName.c_str());
    view.SetOrientation(DMORIENT_PORTRAIT);
    view.SetDefaultSource(7);
    view.SetSourceTableIndex(0);
    view.SetPaperSize(9);
    view.SetPaperIndex(0);
    view.SetOutputPaper(9);
    view.SetMediaId(1);
    view.SetPrintModeId(1);
    view.SetColorModeWord(1);
    view.SetItemId(1);
    view.SetDuplex(DMDUP_SIMPLEX);
    view.SetCopies(1);
    view.SetResolution(360, 360);
    view.SetMultiPageWord(1);
    view.SetScalePercent(100);
    return record;
}

namespace {

// The adjustment runs before CData is constructed, so the object is built over the changed record.
// CData gets a pointer into the vector's memory; returning Settings moves the vector at most, and
// a move keeps that memory in place. Resizing s.record later would break the link.
Settings MakeSettings(const std::wstring& printer, const std::function<void(CDevMode&)>& adjust) {
    Settings s;
    s.record = OwnRecord(printer);
    if (adjust) {
        CDevMode view(reinterpret_cast<DEVMODEW*>(s.record.data()));
        adjust(view);
    }
    s.data = std::make_unique<CData>(reinterpret_cast<DEVMODEW*>(s.record.data()), HandleOf(printer), printer.c_str(),
                                     printer.c_str());
    EXPECT_EQ(s.data->IsValid(), 1) << "settings over " << std::string(printer.begin(), printer.end());
    return s;
}

}  // namespace

Settings SettingsFor(const std::wstring& modelFile, const std::function<void(CDevMode&)>& adjust) {
    return MakeSettings(PrinterOf(modelFile), adjust);
}

Settings SettingsOn(const std::wstring& printer) { return MakeSettings(printer, {}); }

Settings SettingsOn(const PrinterNames& names) {
    Settings s;
    s.record = OwnRecord(names.driver);
    CDevMode(reinterpret_cast<DEVMODEW*>(s.record.data())).SetDeviceName(names.printer.c_str());
    s.data = std::make_unique<CData>(reinterpret_cast<DEVMODEW*>(s.record.data()), HandleOf(names.printer),
                                     names.printer.c_str(), names.driver.c_str());
    EXPECT_EQ(s.data->IsValid(), 1) << "settings over " << std::string(names.printer.begin(), names.printer.end());
    return s;
}

// The table is loaded before its keys are asked for by index, 0 and 1. The struct starts zeroed,
// and a failed call is reported without ending the test.
VariantKeys KeysOf(CData& data) {
    VariantKeys keys{};
    data.LoadVariantTable();
    EXPECT_EQ(data.GetModelKey(0, keys.first), 1);
    EXPECT_EQ(data.GetModelKey(1, keys.second), 1);
    return keys;
}

std::wstring PrinterKeyOf(const std::wstring& printer) { return PrinterKey(printer); }
std::wstring ModelKeyOf(const std::wstring& driver) { return kPrinterBase + driver; }

// Creates the key where it is missing. The size is in bytes and for strings includes the
// terminating zero: L"AB" takes 6.
void SetPrinterValue(const std::wstring& printer, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ForBothViews(PrinterKey(printer), [&](HKEY key) {
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    }, true);
}

void DeletePrinterValue(const std::wstring& printer, const wchar_t* name) {
    ForBothViews(PrinterKey(printer), [&](HKEY key) { RegDeleteValueW(key, name); }, false);
}

// The model key is the parent of the printer's own key, so a value set here is apart from one of
// the same name set by SetPrinterValue.
void SetModelValue(const std::wstring& driver, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ForBothViews(kPrinterBase + driver, [&](HKEY key) {
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    }, true);
}

void DeleteModelValue(const std::wstring& driver, const wchar_t* name) {
    ForBothViews(kPrinterBase + driver, [&](HKEY key) { RegDeleteValueW(key, name); }, false);
}

// Deletes the values at once, so the test starts without them whatever ran before. Values found
// there are not saved, and the destructor deletes again without restoring.
PrinterValues::PrinterValues(std::wstring printer, std::vector<std::wstring> names)
    : m_printer(std::move(printer)), m_names(std::move(names)) {
    for (const auto& n : m_names) DeletePrinterValue(m_printer, n.c_str());
}

PrinterValues::~PrinterValues() {
    for (const auto& n : m_names) DeletePrinterValue(m_printer, n.c_str());
}

// Finds the file's path through data, deletes the file and only then resets data, the same order
// as in the destructor. It keeps a reference, so data must outlive this object.
FreshUserFile::FreshUserFile(CData& data) : m_data(data) {
    wchar_t path[MAX_PATH];
    EXPECT_EQ(data.Flnx().GetUcfFilePath(path, MAX_PATH, nullptr), 1);
    m_path = path;
    DeleteFileW(m_path.c_str());
    data.Reset();
}

FreshUserFile::~FreshUserFile() {
    DeleteFileW(m_path.c_str());
    m_data.Reset();
}

// Builds the request in a zeroed buffer. The name is copied without its terminator, and the zeros
// behind it end it, so it must leave room in its field. In unit 1, a paper of 100 x 148 mm is
// passed as 1000 and 1480.
void FreshUserFile::AddPaper(const wchar_t* name, short unit, int width, int length) {
    std::vector<BYTE> request(kUserPaperSize, 0);
    PokeAt<short>(request, ucf_fields::UserPaperUnit::offset, unit);
    PokeAt<int>(request, 8, width);
    PokeAt<int>(request, 12, length);
    std::memcpy(request.data() + ucf_fields::UserPaperName::offset, name, wcslen(name) * sizeof(wchar_t));
    EXPECT_EQ(m_data.AddUserPaper(request.data(), 0), 1);
}

std::vector<BYTE> StoredDefault(const std::wstring& printer) {
    std::vector<BYTE> record;
    const std::vector<BYTE> block = PrinterInformation(printer);
    if (block.empty()) return record;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.data());
    if (info->pDevMode == nullptr) return record;
    const BYTE* from = reinterpret_cast<const BYTE*>(info->pDevMode);
    size_t size = info->pDevMode->dmSize + info->pDevMode->dmDriverExtra;
    // The sizes in the record are not trusted beyond the block: if dmSize and dmDriverExtra add up
    // to 1220 but 1200 bytes remain behind pDevMode, 1200 are copied.
    if (from + size > block.data() + block.size()) size = block.data() + block.size() - from;
    record.assign(from, from + size);
    ClearPastNames(record);
    return record;
}

// Only the pointer is put into the block, so record has to live until SetPrinterW has returned,
// which it does inside this call. The cast is needed because the field is not const.
bool StoreDefault(const std::wstring& printer, const std::vector<BYTE>& record) {
    return EditPrinterInformation(printer, [&](PRINTER_INFO_2W& info) {
        info.pDevMode = reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(record.data()));
    });
}

StoredDefaultKept::StoredDefaultKept(const std::wstring& printer) : m_printer(printer), m_record(StoredDefault(printer)) {}

StoredDefaultKept::~StoredDefaultKept() {
    // An empty record means there was no default or it could not be read; nothing is written back
    // then.
    if (!m_record.empty()) {
        EXPECT_TRUE(StoreDefault(m_printer, m_record));
    }
}
