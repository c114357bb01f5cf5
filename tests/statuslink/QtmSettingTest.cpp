/*
 * Tests how a printer's QTMSetting value and its numbered items are read, written and kept in
 * step, using the real spooler and the HKEY_LOCAL_MACHINE registry. The fixture makes a printer,
 * opens its settings and removes the value from both places it can live, before and after each
 * test. A test then plants values in printer data, the model key or a registry view, calls the
 * function under test, and checks the return value, the output arguments and what was stored.
 * Because the state outlives a call, the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include "StatusLinkSupport.h"
#include "driverentry/StatusLink.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// A printer of its own: the monitoring switch and the items are its values.
class MonitoringSwitch : public testing::Test {
protected:
    // The printer has to exist before settings can be opened on it. If the assertion fails, gtest
    // skips the test body but still runs TearDown, so the clearing happens anyway.
    void SetUp() override {
        printer = VariantPrinter(L"QtmSetting", {});
        settings = SettingsOn(printer);
        ASSERT_EQ(settings->IsValid(), 1);
        Clear();
    }
    void TearDown() override { Clear(); }
    // Both copies must go: one left behind would act as a source for the next sync and change its
    // result. The delete results are ignored, since the value is often absent.
    void Clear() {
        DeleteModelValue(printer, L"QTMSetting");
        // Where the spooler keeps a printer's data values.
        const std::wstring key =
            L"System\\CurrentControlSet\\Control\\Print\\Printers\\" + printer + L"\\PrinterDriverData";
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"QTMSetting");
    }
    // The printer-data value as the spooler keeps it; -1 when absent.
    long long Stored() {
        // A failed read, including one of a value longer than four bytes, also ends as -1. The
        // long long return type keeps -1 apart from the DWORD 0xFFFFFFFF.
        DWORD type = 0, value = 0, needed = 0;
        if (GetPrinterDataW(HandleOf(printer), const_cast<wchar_t*>(L"QTMSetting"), &type,
                            reinterpret_cast<BYTE*>(&value), sizeof value, &needed) != ERROR_SUCCESS)
            return -1;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        return value;
    }
    // A failed assertion here leaves only this helper; the calling test goes on with its next
    // line.
    void StoreData(DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(SetPrinterDataW(HandleOf(printer), const_cast<wchar_t*>(L"QTMSetting"), type,
                                  static_cast<BYTE*>(const_cast<void*>(data)), size),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    std::wstring printer;
    Settings settings;
};

struct SyncCase {
    // Becomes part of the test name, so it must be unique and alphanumeric.
    const char* name;
    long long printerData;  // -1: none
    long long twin;         // item 151 of the model key; -1: none
    // Expected in three places: the return value, the output argument and the printer data
    // afterwards.
    DWORD value;
};

class SyncCases : public MonitoringSwitch, public testing::WithParamInterface<SyncCase> {};

TEST_P(SyncCases, WrittenBackAsPrinterData) {
    const SyncCase& c = GetParam();
    if (c.printerData >= 0) {
        const DWORD value = static_cast<DWORD>(c.printerData);
        StoreData(REG_DWORD, &value, sizeof value);
    }
    if (c.twin >= 0) {
        const DWORD value = static_cast<DWORD>(c.twin);
        SetModelValue(printer, L"QTMSetting", REG_DWORD, &value, sizeof value);
    }
    // Neither start value is an expected result: 0xEEEE shows that the output is overwritten even
    // when the answer is 0, and 0xF0 shows that the upper flag bits survive.
    DWORD flags = 0xF0, value = 0xEEEE;
    EXPECT_EQ(SyncQtmSetting(HandleOf(printer), settings.data.get(), &flags, &value), c.value);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(flags, 0xF0u) << "written";
    EXPECT_EQ(Stored(), static_cast<long long>(c.value));
}

// PrinterDataFirst stores 0 against a twin of 1 and expects 0, so a stored zero counts as present
// and does not fall through to the twin. Neither expects a 0 to be written where nothing was.
INSTANTIATE_TEST_SUITE_P(Sources, SyncCases,
                         testing::Values(SyncCase{"TwinOnly", -1, 1, 1}, SyncCase{"Neither", -1, -1, 0},
                                         SyncCase{"PrinterDataFirst", 0, 1, 0},
                                         SyncCase{"PrinterDataAlone", 1, -1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A value that cannot be written sets bit 0 of the caller's flags only.
TEST_F(MonitoringSwitch, UnwritableValueFlagged) {
    DWORD flags = 0xF0, value = 7;
    // With no printer handle the write fails: 0xF0 becomes 0xF1, and the 7 is replaced by 0.
    EXPECT_EQ(SyncQtmSetting(nullptr, settings.data.get(), &flags, &value), 0u);
    EXPECT_EQ(flags, 0xF1u);
    EXPECT_EQ(value, 0u);
    // Starts with bit 0 already set, to show that a successful write clears it again. The null
    // output pointer must be accepted too.
    flags = 0xF1;
    SyncQtmSetting(HandleOf(printer), settings.data.get(), &flags, nullptr);
    EXPECT_EQ(flags, 0xF0u);
    EXPECT_EQ(SyncQtmSetting(HandleOf(printer), nullptr, nullptr, nullptr), 0u);
}

TEST_F(MonitoringSwitch, ReadAndWrite) {
    // Exactly four bytes, so the eight-byte value stored below has no room to spill into.
    GuardedBuffer value(sizeof(DWORD));
    auto* read = reinterpret_cast<DWORD*>(value.data());
    EXPECT_EQ(ReadQtmSetting(HandleOf(printer), settings.data.get(), read), 0);
    EXPECT_EQ(*read, 0u);
    EXPECT_EQ(WriteQtmSetting(HandleOf(printer), settings.data.get(), kQtmMonitoringOff), 1);
    EXPECT_EQ(ReadQtmSetting(HandleOf(printer), settings.data.get(), read), 1);
    EXPECT_EQ(*read, kQtmMonitoringOff);
    // A longer stored value gives its first four bytes and no more.
    const BYTE longer[8] = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB, 0xCC, 0xDD};
    StoreData(REG_BINARY, longer, sizeof longer);
    EXPECT_EQ(ReadQtmSetting(HandleOf(printer), settings.data.get(), read), 1);
    EXPECT_EQ(*read, 0x12345678u);
    // The buffer still holds 0x12345678 from the previous read. Replacing only two bytes would
    // leave 0x12340201, so expecting 0x0201 proves the upper half is zeroed.
    const BYTE shorter[2] = {0x01, 0x02};
    StoreData(REG_BINARY, shorter, sizeof shorter);
    EXPECT_EQ(ReadQtmSetting(HandleOf(printer), settings.data.get(), read), 1);
    EXPECT_EQ(*read, 0x0201u);
    EXPECT_EQ(ReadQtmSetting(HandleOf(printer), nullptr, read), 0);
    EXPECT_EQ(WriteQtmSetting(HandleOf(printer), nullptr, 1), 0);
    EXPECT_EQ(WriteQtmSetting(nullptr, settings.data.get(), 1), 0);
}

// ------------------------------------------------------------ per-printer items

class PrinterItems : public MonitoringSwitch {};

// Reads the registry directly, so the check on SetPrinterItem does not depend on GetPrinterItem.
// The view flag picks the 32-bit or 64-bit side; a missing key and a missing value both give
// false.
bool ReadView(const std::wstring& printer, REGSAM view, DWORD* value) {
    const std::wstring path = L"SOFTWARE\\VEXOR\\PRINTER\\" + printer + L"\\" + printer;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    DWORD size = sizeof *value;
    const bool read = RegQueryValueExW(key, L"VQPaperFlag", nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                       &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read;
}

TEST_F(PrinterItems, WrittenToBothViewsAndReadBack) {
    PrinterValues values(printer, {L"VQPaperFlag"});
    const DWORD one = 1;
    // Has to come before the real write, or the value would already be there and the check below
    // would prove nothing.
    EXPECT_FALSE(SetPrinterItem(nullptr, 110, REG_DWORD, &one, sizeof one));
    DWORD read = 0;
    EXPECT_FALSE(ReadView(printer, KEY_WOW64_64KEY, &read)) << "a null settings object writes nothing";
    ASSERT_TRUE(SetPrinterItem(settings.data.get(), 110, REG_DWORD, &one, sizeof one));
    EXPECT_TRUE(ReadView(printer, KEY_WOW64_64KEY, &read));
    EXPECT_EQ(read, 1u);
    // Reset so that the 1 from the 64-bit view cannot pass for a result from the 32-bit one.
    read = 0;
    EXPECT_TRUE(ReadView(printer, KEY_WOW64_32KEY, &read));
    EXPECT_EQ(read, 1u);
    DWORD size = sizeof read;
    read = 0;
    EXPECT_TRUE(GetPrinterItem(settings.data.get(), 110, &read, &size));
    EXPECT_EQ(read, 1u);
    EXPECT_FALSE(GetPrinterItem(nullptr, 110, &read, &size));
    EXPECT_FALSE(GetPrinterItem(settings.data.get(), 9999, &read, &size)) << "an id no list knows";
}

// The support address of the driver's keys: the 32-bit view's, and the
// 64-bit view's only when the first has none.
TEST_F(PrinterItems, DriverKeyString) {
    const std::wstring key = L"SOFTWARE\\VEXOR\\" + printer + L" TS_URL";
    // Opens the parent key and deletes just this printer's subtree, in both views; a view without
    // the parent is skipped.
    auto remove = [&] {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            HKEY root = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEXOR", 0, KEY_ALL_ACCESS | view, &root) == 0) {
                RegDeleteTreeW(root, (printer + L" TS_URL").c_str());
                RegCloseKey(root);
            }
        }
    };
    auto store = [&](REGSAM view, const wchar_t* url) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (key + L"\\B").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                  nullptr, &sub, nullptr),
                  0);
        // The size is in bytes and includes the terminator: 25 characters give (25 + 1) * 2 = 52.
        RegSetValueExW(sub, L"TSupportURL", 0, REG_SZ, reinterpret_cast<const BYTE*>(url),
                       static_cast<DWORD>((wcslen(url) + 1) * sizeof(wchar_t)));
        RegCloseKey(sub);
    };
    struct Case {
        const char* name;
        const wchar_t* view64;  // null: no key in that view
        const wchar_t* view32;
        // The answer is 2 whichever view holds the address, so only the text shows which one was
        // used.
        WORD answer;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"in neither view", nullptr, nullptr, 0, L""},
        {"in the 32-bit view", nullptr, L"http://support.example/32", 2, L"http://support.example/32"},
        {"in the 64-bit view", L"http://support.example/64", nullptr, 2, L"http://support.example/64"},
        {"different in the two views", L"http://support.example/64", L"http://support.example/32", 2,
         L"http://support.example/32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the 32-bit address of one case would survive into the next and win over
        // its 64-bit one.
        remove();
        if (c.view64 != nullptr) store(KEY_WOW64_64KEY, c.view64);
        if (c.view32 != nullptr) store(KEY_WOW64_32KEY, c.view32);
        wchar_t text[MAX_PATH] = {};
        EXPECT_EQ(QueryDriverKeyString(settings.data.get(), text, MAX_PATH), c.answer);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(QueryDriverKeyString(settings.data.get(), nullptr, 0), c.answer) << "only which one exists";
    }
    wchar_t text[MAX_PATH] = {};
    // Both keys of the last case still exist here, so the 0 comes from the null settings and not
    // from a missing address.
    EXPECT_EQ(QueryDriverKeyString(nullptr, text, MAX_PATH), 0);
    // TearDown clears only QTMSetting, so these keys have to be removed here.
    remove();
}

}  // namespace
