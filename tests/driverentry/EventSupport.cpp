/*
 * Gives the event tests typed pointers to the driver's event exports, signs that a recorder
 * program started, and registry access. A test constructs a RecorderStart before the driver call,
 * waits on it, then takes the logged command line from StartedLines. The two are linked by a tag
 * placed in this process's environment, which child processes inherit. The registry readers look
 * in one view per call, while DeleteItem goes through both.
 */
#include "EventSupport.h"

#include <gtest/gtest.h>

#include "base/ExportBinder.h"
#include "settings/Data.h"

const EventExports& Events() {
    static const EventExports exports = [] {
        EventExports e;
        const char* missing = BindExports(Driver().module, {{"DrvDocumentEvent", e.document},
                                                            {"DrvPrinterEvent", e.printerEvent},
                                                            {"DrvDriverEvent", e.driverEvent},
                                                            {"DRVUIGetPrePrintStatus", e.prePrint}});
        EXPECT_EQ(missing, nullptr) << missing;
        return e;
    }();
    return exports;
}

std::wstring EventPrinter(const std::wstring& name, const std::vector<DataFileChange>& changes) {
    return VariantPrinter(name, changes);
}

DataFileChange SectionKey(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    // A null value leaves change.value unset, which stays distinct from an empty string.
    DataFileChange change{section, key, std::nullopt};
    if (value != nullptr) change.value = value;
    return change;
}

std::vector<BYTE> DriverInfo3(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    // The structure's string pointers lead into this block, so they hold only while this vector's
    // storage lives. An empty result means the second call failed.
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) block.clear();
    return block;
}

namespace {

// One tag per test: the programs a test's driver calls start inherit it, so
// a program an earlier test started late sets another event.
std::wstring TestTag() {
    std::wstring tag = std::to_wstring(GetCurrentProcessId());
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        const std::string name = std::string(test->test_suite_name()) + "." + test->name();
        tag += L"-" + std::wstring(name.begin(), name.end());
    }
    // Keeps the event name within the MAX_PATH limit of CreateEventW. The process id stands first
    // and so survives the cut.
    if (tag.size() > 100) tag.resize(100);
    return tag;
}

HANDLE RecorderEvent(const wchar_t* program) {
    const std::wstring tag = TestTag();
    SetEnvironmentVariableW(L"QZ_RECORDER_TAG", tag.c_str());
    // Manual reset, so once set the event stays set and Wait can be repeated.
    return CreateEventW(nullptr, TRUE, FALSE, (std::wstring(L"QzRecorder-") + program + L"-" + tag).c_str());
}

}  // namespace

// CreateEventW opens an existing event of the same name, possibly already set, so the reset makes
// Wait depend on a later start.
RecorderStart::RecorderStart(const wchar_t* program) : m_event(RecorderEvent(program)) { ResetEvent(m_event); }

RecorderStart::~RecorderStart() { CloseHandle(m_event); }

bool RecorderStart::Wait(DWORD milliseconds) const {
    return WaitForSingleObject(m_event, milliseconds) == WAIT_OBJECT_0;
}

std::vector<std::string> StartedLines(const StandinLogCapture& log, const char* program) {
    // For program VQPPRG64, the line "VQPPRG64 started /IS" yields "/IS"; a match further inside a
    // line does not count.
    const std::string head = std::string(program) + " started ";
    std::vector<std::string> found;
    for (const auto& line : log.Lines())
        if (line.compare(0, head.size(), head) == 0) found.push_back(line.substr(head.size()));
    return found;
}

std::string Utf8(const std::wstring& text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr,
                            nullptr);
    return out;
}

static bool ReadRaw(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view, std::vector<BYTE>& bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    bool ok = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    // The two spare bytes keep the buffer non-empty for a zero-length value; the resize below
    // drops them, leaving the stored length.
    bytes.assign(size + 2, 0);
    ok = ok && RegQueryValueExW(key, name, nullptr, nullptr, bytes.data(), &size) == ERROR_SUCCESS;
    bytes.resize(size);
    RegCloseKey(key);
    return ok;
}

std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view) {
    std::vector<BYTE> bytes;
    if (!ReadRaw(root, path, name, view, bytes) || bytes.size() < 2) return L"";
    // Registry text may lack its terminator, so the length is passed; c_str() then cuts at the
    // first null, dropping whatever follows.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2).c_str();
}

DWORD ReadNumber(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view) {
    std::vector<BYTE> bytes;
    // A value of another size gives the same answer as a missing one.
    if (!ReadRaw(root, path, name, view, bytes) || bytes.size() != 4) return 0xFFFFFFFF;
    return *reinterpret_cast<const DWORD*>(bytes.data());
}

void DeleteItem(CData& data, int id) {
    RegValueInfo info;
    wchar_t path[520];
    // A failed ASSERT_TRUE returns from this function only; the calling test continues.
    ASSERT_TRUE(CReg::LookupValueId(id, info)) << id;
    ASSERT_TRUE(data.Reg().MakeKeyPath(info.keyType, nullptr, path, 520)) << id;
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(info.root, path, 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) continue;
        // The result is ignored, so deleting an item that is already gone is harmless.
        RegDeleteValueW(key, info.valueName);
        RegCloseKey(key);
    }
}
