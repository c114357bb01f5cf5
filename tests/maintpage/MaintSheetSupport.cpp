/*
 * Runs the maintenance page for the tests inside a sheet of its own and arranges what surrounds
 * it: registry values, printer data, temporary scripts and the log. A MaintSheet clears the
 * printer's stored values when it is built and again when it ends, so a test must write its own
 * values after building the sheet and read results before the sheet goes. OnPage queues the page
 * step and the steps for further windows on a modal driver, then runs the sheet. The script
 * classes reach the programs and the library through environment variables, which are
 * process-wide, so two scripts of one kind must not overlap.
 */
#include "MaintSheetSupport.h"

#include <gtest/gtest.h>

#include <winspool.h>

#include <utility>

#include "pages/MaintenancePage.h"

namespace {

const SheetPage kMaintenancePage{kMaintenancePageTemplate, MaintenancePageDlgProc, 3, L"Maintenance page"};
constexpr wchar_t kPrinterBase[] = L"SOFTWARE\\VEXOR\\PRINTER\\";
constexpr wchar_t kStatusDone[] = L"QzMaintStatusDone";

// A backslash separates registry keys, so a printer name holding one could not be a single key:
// "\\host\queue" becomes ",,host,queue".
std::wstring CommaName(const std::wstring& name) {
    std::wstring out = name;
    for (auto& c : out)
        if (c == L'\\') c = L',';
    return out;
}

// The model level is the driver's key; the demo printers' driver and
// printer names are the same.
std::wstring ModelKey(const std::wstring& printer) { return kPrinterBase + printer; }
// Uses the printer's name for the driver level too, so it finds nothing useful for a printer
// installed under another name; ClearStoredValues asks the spooler for the driver instead.
std::wstring PrinterLevelKey(const std::wstring& printer) { return kPrinterBase + printer + L"\\" + CommaName(printer); }

// Asks for the size first and then for the data. The view flag makes a 32-bit build read the same
// 64-bit keys; a missing key or value gives an empty vector.
std::vector<BYTE> ReadValue(const std::wstring& key, const wchar_t* name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_ANY | RRF_SUBKEY_WOW6464KEY, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> bytes(size);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_ANY | RRF_SUBKEY_WOW6464KEY | RRF_NOEXPAND, nullptr,
                     bytes.data(), &size) != ERROR_SUCCESS)
        return {};
    // The size from the first call may be larger than what was copied, so the buffer is cut to the
    // second call's count.
    bytes.resize(size);
    return bytes;
}

// A 32-bit and a 64-bit writer can leave separate copies, so both views are cleaned. A key that
// does not open is passed over, and a missing value is no error.
void DeleteInBothViews(const std::wstring& key, const wchar_t* name) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | view, &opened) != ERROR_SUCCESS) continue;
        RegDeleteValueW(opened, name);
        RegCloseKey(opened);
    }
}

// The first GetPrinterW call only fetches the size. The driver name points into the info buffer,
// so it is copied to a string before the buffer goes. Empty means the printer or its data could
// not be read.
std::wstring DriverOf(const std::wstring& printer) {
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) return L"";
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    std::wstring driver;
    if (needed && GetPrinterW(handle, 2, info.data(), needed, &needed)) {
        const auto* two = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
        if (two->pDriverName) driver = two->pDriverName;
    }
    ClosePrinter(handle);
    return driver;
}

// With 0 as the number, GetTempFileNameW picks an unused name and creates the file, which is then
// filled. The caller has to delete it.
std::wstring TempScript(const wchar_t* prefix, const std::string& text) {
    wchar_t folder[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, prefix, 0, file);
    WriteFileBytes(file, std::vector<BYTE>(text.begin(), text.end()));
    return file;
}

}  // namespace

void OnPage(MaintSheet& sheet, const std::function<void(HWND page)>& step,
            const std::vector<std::pair<ModalKind, ModalDriver::Step>>& more, int close) {
    // The page step is queued first because the sheet opens first. The close button is pressed
    // only after the step returns, so dialogs the step opens are over by then. Capturing by
    // reference holds because Run ends before this function does.
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        step(window.Page());
        window.Press(close);
    });
    for (const auto& [kind, next] : more) driver.Expect(kind, next);
    sheet.Run(driver);
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

std::wstring ReadOnlyFolder() {
    for (const wchar_t* folder : {L"Z:\\proc", L"Z:\\sys"}) {
        const DWORD attributes = GetFileAttributesW(folder);
        // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing folder
        // would pass both masks.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (attributes & FILE_ATTRIBUTE_READONLY))
            return folder;
    }
    return L"";
}

bool WaitForLine(const LogCapture& log, const std::string& line, DWORD boundMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (const std::string& logged : log.Lines())
            if (logged == line) return true;
        // The log is read before the clock, so a bound of 0 still looks once. Unsigned subtraction
        // survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start > boundMs) return false;
        // The process's own handle is not signalled while it runs, so this is a pause of 20 ms.
        WaitForSingleObject(GetCurrentProcess(), 20);
    }
}

std::wstring MaintPrinter(const std::wstring& name, const std::wstring& modelFile,
                          const std::vector<DataFileChange>& changes) {
    std::vector<DataFileChange> all = {FileKey(L"CfgFileI", modelFile.c_str()), FileKey(L"CfgFileI052B", nullptr)};
    all.insert(all.end(), changes.begin(), changes.end());
    return VariantPrinter(name, all);
}

const PrinterNames& MaintOwnNamePrinter() {
    static const PrinterNames names = OwnNameVariantPrinter(
        L"MaintOwnName", {FileKey(L"CfgFileI", kMaintModel), FileKey(L"CfgFileI052B", nullptr)});
    return names;
}

// The base is built first, so the settings that name the printer exist when the values are
// cleared.
MaintSheet::MaintSheet(const std::wstring& model, const std::function<void(CDevMode&)>& adjust)
    : OnePageSheet(kMaintenancePage, SettingsFor(model, adjust)) {
    ClearStoredValues();
}

MaintSheet::MaintSheet(Settings own) : OnePageSheet(kMaintenancePage, std::move(own)) { ClearStoredValues(); }

const wchar_t* MaintSheet::printer() const { return settings.data->GetPrinterName(); }

// What the page and its dialogs write for the printer, and the status
// program's reply, under the keys of the printer's driver, whose name
// need not be the printer's.
void MaintSheet::ClearStoredValues() const {
    const std::wstring printer = settings.data->GetPrinterName();
    const std::wstring model = DriverOf(printer);
    // An empty driver name would aim the deletions at the base key. The assertion leaves this
    // function only, so the test itself goes on after the failure.
    ASSERT_FALSE(model.empty()) << Narrow(printer);
    for (const wchar_t* value : {L"TempFilePath", L"PLATENINF"}) DeleteInBothViews(kPrinterBase + model, value);
    for (const wchar_t* value : {L"VQ_STATUS", L"VQ_TIME", L"VQ_FLAG", L"VQ_HEADID", L"CUTTERINFO", L"VXIWF_INFO",
                                 L"VXHT_INFO", L"VXRT_INFO"})
        DeleteInBothViews(kPrinterBase + model + L"\\" + CommaName(printer), value);
}

// The body runs before the base is destroyed, so the settings can still name the printer whose
// values are removed.
MaintSheet::~MaintSheet() {
    for (HBITMAP picture : shared.monitoringBitmaps) EXPECT_EQ(picture, nullptr) << "a picture left behind";
    ClearStoredValues();
}

std::wstring ModelText(const std::wstring& printer, const wchar_t* name) {
    std::vector<BYTE> bytes = ReadValue(ModelKey(printer), name);
    // Two zero bytes end the text even if the stored data has no terminator, and turn an absent
    // value into an empty string.
    bytes.resize(bytes.size() + 2, 0);
    return reinterpret_cast<const wchar_t*>(bytes.data());
}

std::vector<BYTE> PrinterBytes(const std::wstring& printer, const wchar_t* name) {
    return ReadValue(PrinterLevelKey(printer), name);
}

void DeleteModelText(const std::wstring& printer, const wchar_t* name) { DeleteInBothViews(ModelKey(printer), name); }

void SetModelText(const std::wstring& printer, const wchar_t* name, const std::wstring& text) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ModelKey(printer).c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            continue;
        // The size is in bytes and counts the terminator: "c:" is stored as 3 characters, 6 bytes.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

// The wide return type keeps the whole DWORD range apart from the two failures: -2 for a printer
// that does not open, -1 for a value that cannot be read.
long long QtmSetting(const std::wstring& printer) {
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) return -2;
    DWORD type = 0, value = 0, needed = 0;
    const DWORD result = GetPrinterDataW(handle, const_cast<wchar_t*>(L"QTMSetting"), &type,
                                         reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
    ClosePrinter(handle);
    return result == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

void SetQtmSetting(const std::wstring& printer, DWORD value) {
    HANDLE handle = nullptr;
    // Opening without defaults gives too little access to write printer data, so full access is
    // asked for.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, &all));
    EXPECT_EQ(SetPrinterDataW(handle, const_cast<wchar_t*>(L"QTMSetting"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                              sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(handle);
}

// Deletes straight from the registry key where the spooler keeps printer data; the result is
// ignored, so an absent value is fine.
void RemoveQtmSetting(const std::wstring& printer) {
    const std::wstring key = L"System\\CurrentControlSet\\Control\\Print\\Printers\\" + printer + L"\\PrinterDriverData";
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"QTMSetting");
}

StatusProgramScript::StatusProgramScript(const std::wstring& printer, const std::string& lines) {
    // The event is manual-reset, so it stays set for later waits. If the name already exists, the
    // call opens that event in its present state, hence the reset.
    m_done = CreateEventW(nullptr, TRUE, FALSE, kStatusDone);
    ResetEvent(m_done);
    // The signal line is appended directly, so the caller's lines must end with a line break.
    // Programs started from here inherit the variable and find the script by it.
    m_path = TempScript(L"qzs", "[printer " + Narrow(printer) + "]\n" + lines + "signal " + Narrow(kStatusDone) + "\n");
    SetEnvironmentVariableW(L"QZ_STATUSPROG_SCRIPT", m_path.c_str());
}

StatusProgramScript::~StatusProgramScript() {
    // The variable goes before the file, so nothing started afterwards is pointed at a deleted
    // script.
    SetEnvironmentVariableW(L"QZ_STATUSPROG_SCRIPT", nullptr);
    DeleteFileW(m_path.c_str());
    CloseHandle(m_done);
}

bool StatusProgramScript::WaitDone(DWORD boundMs) const { return WaitForSingleObject(m_done, boundMs) == WAIT_OBJECT_0; }

UtilityScript::UtilityScript(const std::string& text) {
    m_path = TempScript(L"qzu", text);
    SetEnvironmentVariableW(L"QZ_UTILITY_SCRIPT", m_path.c_str());
}

UtilityScript::~UtilityScript() {
    SetEnvironmentVariableW(L"QZ_UTILITY_SCRIPT", nullptr);
    DeleteFileW(m_path.c_str());
}
