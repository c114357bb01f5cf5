// DrvUpgradePrinter of the built driver library. An upgrade changes the
// printer's keys, items, files and stored record, which the settings
// model's tests of the demo printer read; it therefore runs on printers of
// its own, of the demo model and of its options scenario.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "EntrySupport.h"
#include "tests/common/SettingsSupport.h"

namespace {

constexpr wchar_t kTree[] = L"SOFTWARE\\VEXOR\\PRINTER\\";

std::wstring UpgradePrinter(const wchar_t* name, const wchar_t* modelFile) {
    std::vector<DataFileChange> changes;
    if (modelFile != nullptr) changes = {FileKey(L"CfgFileI", modelFile), FileKey(L"CfgFileI052B", nullptr)};
    return VariantPrinter(name, changes);
}

void DeleteTree(const std::wstring& path) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) continue;
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), view, 0);
    }
}

// A value of the registry in one view: its type and bytes; type REG_NONE
// with no bytes when it is missing.
struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    DWORD Number() const { return bytes.size() == 4 ? *reinterpret_cast<const DWORD*>(bytes.data()) : 0xFFFFFFFF; }
    std::wstring Text() const {
        return bytes.size() >= 2 ? std::wstring(reinterpret_cast<const wchar_t*>(bytes.data())) : L"";
    }
};

Value Read(const std::wstring& path, const wchar_t* name, REGSAM view) {
    Value v;
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name, RRF_RT_ANY | (view == KEY_WOW64_32KEY ? RRF_SUBKEY_WOW6432KEY : RRF_SUBKEY_WOW6464KEY),
                     &v.type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    v.bytes.resize(size);
    RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name,
                 RRF_RT_ANY | (view == KEY_WOW64_32KEY ? RRF_SUBKEY_WOW6432KEY : RRF_SUBKEY_WOW6464KEY), &v.type,
                 v.bytes.data(), &size);
    return v;
}

BOOL Upgrade(DWORD level, const std::wstring& printer) {
    std::wstring name = printer;
    DriverUpgradeInfo1 info{name.data(), nullptr};
    return Driver().upgrade(level, reinterpret_cast<BYTE*>(&info));
}

std::wstring SharedFolder(const std::wstring& driver) {
    wchar_t common[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE);
    return std::wstring(common) + L"\\VEXOR\\" + driver;
}

bool FileThere(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct ItemCase {
    const wchar_t* printer;
    const wchar_t* modelFile;
    bool keyOfPrinter;  // the printer's key, else the model's
    const wchar_t* value;
    DWORD before;       // 0xFFFFFFFF: missing before the upgrade
    DWORD after;        // 0xFFFFFFFF: still missing after it
};

constexpr DWORD kMissing = 0xFFFFFFFF;

// The model's flags decide which items the upgrade writes; an item that
// already holds a value keeps it where the upgrade only fills a gap.
const ItemCase kItems[] = {
    {L"Upgrade", nullptr, true, L"PRINTPREVIEWOFF", kMissing, 1},
    {L"Upgrade", nullptr, true, L"CUTTERINFO", kMissing, kMissing},
    {L"Upgrade", nullptr, false, L"Silent", kMissing, kMissing},
    {L"Upgrade", nullptr, false, L"PLATENINF", kMissing, kMissing},
    {L"Upgrade_options", L"QZDEMO-options.CFG", true, L"PRINTPREVIEWOFF", 0, 0},
    {L"Upgrade_options", L"QZDEMO-options.CFG", true, L"CUTTERINFO", kMissing, 1},
    {L"Upgrade_options", L"QZDEMO-options.CFG", false, L"Silent", kMissing, 1},
    {L"Upgrade_options", L"QZDEMO-options.CFG", false, L"PLATENINF", kMissing, 2},
    {L"Upgrade_cutter", L"QZDEMO-options.CFG", true, L"CUTTERINFO", 7, 7},
    // The silent item's bit without its default bit; the platen item is 1
    // for the second platen bit, 2 for the second tool bit, both added,
    // and 0 for the first platen bit alone.
    {L"Upgrade_flags", L"QZDEMO-upgrade-flags.CFG", false, L"Silent", kMissing, 0},
    {L"Upgrade_flags", L"QZDEMO-upgrade-flags.CFG", false, L"PLATENINF", kMissing, 1},
    {L"Upgrade_platen3", L"QZDEMO-upgrade-platen-3.CFG", false, L"PLATENINF", kMissing, 3},
    {L"Upgrade_platen0", L"QZDEMO-upgrade-platen-0.CFG", false, L"PLATENINF", kMissing, 0},
    // The first tool bit alone asks for the item: 0.
    {L"Upgrade_tool5a", L"QZDEMO-upgrade-tool-5a.CFG", false, L"PLATENINF", kMissing, 0},
};

class Upgraded : public testing::Test {
protected:
    // Installs the printer and takes away what an earlier upgrade made.
    std::wstring Fresh(const wchar_t* name, const wchar_t* modelFile) {
        const std::wstring printer = UpgradePrinter(name, modelFile);
        DeleteTree(kTree + printer);
        for (const wchar_t* file : {L"\\QZD100.UCF", L"\\QZD100.WAT"}) DeleteFileW((SharedFolder(printer) + file).c_str());
        keep.push_back(std::make_unique<StoredDefaultKept>(printer));
        return printer;
    }
    std::vector<std::unique_ptr<StoredDefaultKept>> keep;
};

TEST_F(Upgraded, KeysItemsFilesAndTheStoredRecord) {
    const std::wstring printer = Fresh(L"Upgrade", nullptr);
    const std::wstring model = kTree + printer, key = model + L"\\" + printer;
    ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY));
    ASSERT_EQ(Upgrade(1, printer), TRUE);

    // The driver's files lie beside the driver library.
    const std::wstring driverFolder = Driver().path.substr(0, Driver().path.rfind(L'\\'));
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        SCOPED_TRACE(view == KEY_WOW64_64KEY ? "64-bit view" : "32-bit view");
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key.c_str(), view));
        EXPECT_EQ(Read(model, L"KTXParamFile", view).Text(), driverFolder + L"\\QZKTXR64.DLL");
        EXPECT_EQ(Read(key, L"PRINTPREVIEWOFF", view).Number(), 1u);
    }
    // The settings object gave the folder in the caller's view already,
    // where the upgrade keeps it.
    EXPECT_EQ(Read(model, L"VXFilesPath", KEY_WOW64_64KEY).Text(), SharedFolder(printer) + L"\\");
    EXPECT_TRUE(FileThere(SharedFolder(printer) + L"\\QZD100.UCF"));
    EXPECT_TRUE(FileThere(SharedFolder(printer) + L"\\QZD100.WAT"));
    const std::vector<BYTE> stored = StoredDefault(printer);
    ASSERT_GE(stored.size(), kDevModeSize);
    EXPECT_TRUE(IsDriverOwnDevMode(reinterpret_cast<const DEVMODEW*>(stored.data()), printer.c_str()))
        << "the stored record is this driver's now";

    // A second upgrade keeps what is there.
    EXPECT_EQ(Upgrade(1, printer), TRUE);
    EXPECT_EQ(Read(model, L"VXFilesPath", KEY_WOW64_64KEY).Text(), SharedFolder(printer) + L"\\");
}

TEST_F(Upgraded, ItemsByTheModelsFlags) {
    for (const ItemCase& c : kItems) {
        SCOPED_TRACE(testing::Message() << std::string(c.value, c.value + wcslen(c.value)) << " of "
                                        << std::string(c.printer, c.printer + wcslen(c.printer)));
        const std::wstring printer = Fresh(c.printer, c.modelFile);
        const std::wstring path = c.keyOfPrinter ? kTree + printer + L"\\" + printer : kTree + printer;
        if (c.before != kMissing) {
            for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
                HKEY key = nullptr;
                ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                                          nullptr, &key, nullptr),
                          ERROR_SUCCESS);
                RegSetValueExW(key, c.value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.before), 4);
                RegCloseKey(key);
            }
        }
        ASSERT_EQ(Upgrade(1, printer), TRUE);
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
            EXPECT_EQ(Read(path, c.value, view).Number(), c.after);
    }
}

// The printer-data value "CBT Enable" is 1 after an upgrade of a model
// with the CBT flag; one without it leaves the value as it was (7 here).
TEST_F(Upgraded, CbtValueByTheModelsFlag) {
    const struct {
        const wchar_t* printer;
        const wchar_t* modelFile;
        DWORD after;
    } cases[] = {{L"Upgrade_flags", L"QZDEMO-upgrade-flags.CFG", 1}, {L"Upgrade", nullptr, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer, c.printer + wcslen(c.printer)));
        std::wstring printer = Fresh(c.printer, c.modelFile);
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE handle = nullptr;
        ASSERT_TRUE(OpenPrinterW(printer.data(), &handle, &all));
        DWORD before = 7;
        ASSERT_EQ(SetPrinterDataW(handle, const_cast<wchar_t*>(L"CBT Enable"), REG_DWORD,
                                  reinterpret_cast<BYTE*>(&before), sizeof before),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(Upgrade(1, printer), TRUE);
        DWORD type = 0, value = kMissing, needed = 0;
        if (GetPrinterDataW(handle, const_cast<wchar_t*>(L"CBT Enable"), &type, reinterpret_cast<BYTE*>(&value),
                            sizeof value, &needed) == ERROR_SUCCESS) {
            EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        }
        EXPECT_EQ(value, c.after);
        ClosePrinter(handle);
    }
}

TEST(UpgradePrinter, Refused) {
    const std::wstring printer = DemoPrinter();
    for (DWORD level : {0u, 2u, 3u}) {
        SetLastError(0);
        EXPECT_EQ(Upgrade(level, printer), FALSE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    SetLastError(0);
    EXPECT_EQ(Driver().upgrade(1, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(Upgrade(1, L"QZ No Such Printer"), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
