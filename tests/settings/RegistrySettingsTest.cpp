/*
 * Runs the settings object against the real registry, spooler and file system, and checks its
 * answers both through its own getters and through direct Win32 reads. Most cases first remove the
 * values they are about, because a leftover would hide the default or the "not stored" answer,
 * then store something and read it back. The fixtures work on a variant printer of their own, keep
 * one Settings object alive for the whole test, and reach its CData through a reference or a raw
 * pointer. Keys under HKEY_LOCAL_MACHINE are created and deleted, so the process needs write
 * access there, and two runs at once on one machine would disturb each other. Return conventions
 * differ from method to method, so a 0 has to be read per call.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"

namespace {

// Copies a raw range into a vector so that EXPECT_EQ compares contents and not addresses; data
// must have at least size readable bytes.
std::vector<BYTE> Bytes(const BYTE* data, size_t size) { return std::vector<BYTE>(data, data + size); }

std::wstring ReadText(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view = 0) {
    wchar_t text[MAX_PATH] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return L"<none>";
    LONG r = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? text : L"<none>";
}

// Lists the direct subkeys by name. A key that does not exist gives the same empty list as one
// without subkeys, so callers that care must ask KeyExists as well.
std::vector<std::wstring> Subkeys(HKEY root, const std::wstring& path) {
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyExW overwrites length with the length of the name it found, so it is reset on
        // each pass; otherwise a short name would leave too little room for a longer one after it.
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name);
    }
    RegCloseKey(key);
    return names;
}

const std::wstring kModelKeyBase = L"SOFTWARE\\VEXOR\\PRINTER\\";

// ------------------------------------------------------------ registry words

TEST(RegistryWords, TempFolderNeverMissing) {
    Settings s = SettingsFor(kBase);
    const std::wstring& driver = PrinterOf(kBase);
    // With the value gone, GetTempFolder has to fall back to the Windows folder and also write
    // that folder to the registry, which the read below confirms.
    DeleteModelValue(driver, L"TempFilePath");
    wchar_t folder[MAX_PATH] = {}, windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(s->GetTempFolder(folder, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(folder), windows);
    // The 32-bit view is named explicitly, because a 64-bit process would otherwise read its own
    // view and miss a store that reached just one of them.
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kModelKeyBase + driver, L"TempFilePath", KEY_WOW64_32KEY), windows)
        << "stored in both views";
    // sizeof counts the terminator, as REG_SZ expects: ten characters and the null make 22 bytes.
    const wchar_t temp[] = L"C:\\Temp\\Qz";
    SetModelValue(driver, L"TempFilePath", REG_SZ, temp, sizeof temp);
    EXPECT_EQ(s->GetTempFolder(folder, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(folder), temp);
    DeleteModelValue(driver, L"TempFilePath");
}

TEST(RegistryWords, WordsByValueId) {
    Settings s = SettingsFor(kBase);
    const std::wstring& printer = PrinterOf(kBase);
    PrinterValues values(printer, {L"VQ_HJFKOPTION", L"BRSInfo"});
    DeleteModelValue(printer, L"PLATENINF");

    // The methods in this test do not agree on what success is. SetVqHjfkOption and SetPlatenInfo
    // answer 0 after storing and SetBrsInfo answers 1; GetPlatenInfo answers 0 when it has a value
    // and GetBrsInfo answers 1.
    EXPECT_EQ(s->IsVqHjfkOptionSet(), 0);
    EXPECT_EQ(s->SetVqHjfkOption(1), 0);
    EXPECT_EQ(s->IsVqHjfkOptionSet(), 1);
    // Two-byte values are accepted for this option, and the content counts, not mere presence: 1
    // reads as on and 2 as off.
    const WORD shortOne = 1, shortTwo = 2;
    SetPrinterValue(printer, L"VQ_HJFKOPTION", REG_BINARY, &shortOne, 2);
    EXPECT_EQ(s->IsVqHjfkOptionSet(), 1) << "the two bytes others store";
    SetPrinterValue(printer, L"VQ_HJFKOPTION", REG_BINARY, &shortTwo, 2);
    EXPECT_EQ(s->IsVqHjfkOptionSet(), 0);

    DWORD word = 77;
    // On this model both the read and the write of value 119 answer 2, the number of
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(s->GetRegistryWord119(&word), 2);
    EXPECT_EQ(s->SetRegistryWord119(5), 2);

    EXPECT_NE(s->GetPlatenInfo(&word), 0);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(s->SetPlatenInfo(12), 0);
    EXPECT_EQ(s->GetPlatenInfo(&word), 0);
    EXPECT_EQ(word, 12u);
    // The stored number is the same 12 that was just read successfully, so the refusal comes from
    // the form of the value and not from its content. The output is reset to 0 and does not keep
    // the earlier 12.
    const WORD shortValue = 12;
    SetModelValue(printer, L"PLATENINF", REG_BINARY, &shortValue, 2);
    EXPECT_NE(s->GetPlatenInfo(&word), 0) << "a value of another size";
    EXPECT_EQ(word, 0u);
    DeleteModelValue(printer, L"PLATENINF");

    // 77 is a number the getter would not produce by itself, so the 0 afterwards shows that the
    // output is cleared even when no value exists.
    word = 77;
    EXPECT_EQ(s->GetBrsInfo(&word), 0);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(s->SetBrsInfo(3), 1);
    EXPECT_EQ(s->GetBrsInfo(&word), 1);
    EXPECT_EQ(word, 3u);
}

// Value 120 and the dialog position live under the current user.
TEST(RegistryWords, PerUserValues) {
    Settings s = SettingsFor(kBase);
    const std::wstring key = kModelKeyBase + PrinterOf(kBase);
    // Both registry views are cleared, since a value left in either could answer the first read.
    // Failures are ignored: a missing key or value is already the wanted state.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS | view, &handle) == ERROR_SUCCESS) {
            RegDeleteValueW(handle, L"MESDLG_FLAG");
            RegDeleteValueW(handle, L"DLGPOS");
            RegCloseKey(handle);
        }
    }
    DWORD word = 77;
    EXPECT_EQ(s->GetMessageDialogFlag(&word), 0);
    EXPECT_EQ(word, 0u);
    // The setter answers 0 for success while the getter answers 1 once a value exists and 0
    // before.
    EXPECT_EQ(s->SetMessageDialogFlag(7), 0);
    EXPECT_EQ(s->GetMessageDialogFlag(&word), 1);
    EXPECT_EQ(word, 7u);

    BYTE position[16];
    // The 0xEE fill makes it visible that a failed read zeroes all 16 bytes instead of leaving the
    // buffer alone.
    std::memset(position, 0xEE, sizeof position);
    EXPECT_NE(s->GetDialogPosition(position), 0);
    EXPECT_EQ(Bytes(position, 16), std::vector<BYTE>(16, 0));
    BYTE stored[16];
    // The bytes run from 1 to 16, all different, so a shifted or shortened copy cannot compare
    // equal.
    for (int i = 0; i < 16; ++i) stored[i] = static_cast<BYTE>(i + 1);
    EXPECT_EQ(s->SetDialogPosition(stored), 0);
    EXPECT_EQ(s->GetDialogPosition(position), 0);
    EXPECT_EQ(Bytes(position, 16), Bytes(stored, 16));
}

// IWF and HT records: the demo stores 3 and 7 entries by default; the
// options model 9 IWF entries and no HT record.
TEST(RegistryWords, InkRecords) {
    // Where ht is false the model has no HT record: the getter must leave the buffer as it is and
    // the setter must refuse, so htDefault is not looked at.
    const struct {
        const wchar_t* file;
        bool iwf;
        std::vector<BYTE> iwfDefault;
        bool ht;
        std::vector<BYTE> htDefault;
    } cases[] = {
        {kBase, true, {3, 0x32, 0x32, 0x32, 0, 0, 0, 0}, true, {7, 0, 0, 0, 0, 0, 0, 0}},
        {kOptions, true, {9, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32, 0x32}, false, {}},
    };
    for (const auto& c : cases) {
        const std::wstring& printer = PrinterOf(c.file);
        PrinterValues values(printer, {L"VXIWF_INFO", L"VXHT_INFO"});
        Settings s = SettingsFor(c.file);
        BYTE record[8];
        std::memset(record, 0xEE, 8);
        // The answer 0 does not mean that the buffer is unusable: the default record has been
        // filled in. Once a record is stored, the same call answers 1.
        EXPECT_EQ(s->GetIwfInfo(record), 0);
        EXPECT_EQ(Bytes(record, 8), c.iwfDefault);
        // The buffer is refilled because the IWF read has just written to it, and the model
        // without an HT record is checked by finding 0xEE in all eight bytes.
        std::memset(record, 0xEE, 8);
        EXPECT_EQ(s->GetHtInfo(record), 0);
        EXPECT_EQ(Bytes(record, 8), c.ht ? c.htDefault : std::vector<BYTE>(8, 0xEE)) << "no HT record: untouched";

        const BYTE stored[8] = {2, 5, 6, 0, 0, 0, 0, 0};
        EXPECT_EQ(s->SetIwfInfo(stored), 1);
        EXPECT_EQ(s->GetIwfInfo(record), 1);
        EXPECT_EQ(Bytes(record, 8), Bytes(stored, 8));
        // The refusal has to last: after SetHtInfo answers 0, the following GetHtInfo must still
        // answer 0 on the model without the record.
        EXPECT_EQ(s->SetHtInfo(stored), c.ht ? 1 : 0);
        EXPECT_EQ(s->GetHtInfo(record), c.ht ? 1 : 0);
        // Four bytes now replace the valid eight-byte record. The read must return the model's
        // default, not the earlier 2, 5, 6 and not a partly filled mixture.
        const DWORD wrongSize = 1;
        SetPrinterValue(printer, L"VXIWF_INFO", REG_BINARY, &wrongSize, 4);
        EXPECT_EQ(s->GetIwfInfo(record), 0);
        EXPECT_EQ(Bytes(record, 8), c.iwfDefault) << "a record of another size is the default";
    }
}

TEST(RegistryWords, CapabilityFlagAndDuplexInfo) {
    for (const wchar_t* file : {kBase, kOptions}) {
        const bool capable = std::wstring(file) == kOptions;  // model flag 0x4000 of word 24
        const std::wstring& printer = PrinterOf(file);
        PrinterValues values(printer, {L"VXRT_INFO"});
        Settings s = SettingsFor(file);
        // A 0 is expected from both models here, for lack of a stored value or of the capability;
        // only the store that follows tells the two apart.
        EXPECT_EQ(s->GetRegistryFlagIfCapable(), 0u);
        EXPECT_EQ(s->SetRegistryFlagIfCapable(5), capable ? 1 : 0);
        EXPECT_EQ(s->GetRegistryFlagIfCapable(), capable ? 5u : 0u);
    }
    // The model default of the duplex information is stored on first use.
    for (const wchar_t* file : {kBase, kDuplex}) {
        const DWORD byDefault = std::wstring(file) == kDuplex ? 1 : 0;
        const std::wstring& printer = PrinterOf(file);
        PrinterValues values(printer, {L"DUPLEXINFO"});
        Settings s = SettingsFor(file);
        EXPECT_EQ(s->GetDuplexInfo(), byDefault);
        EXPECT_EQ(s->IsDuplexInfoOn(), static_cast<int>(byDefault));
        // The opposite of the default is stored, 0 for the duplex model and 1 for the base one, so
        // the last read cannot pass by returning the default again.
        EXPECT_EQ(s->SetDuplexInfo(byDefault ? 0 : 1), 1);
        EXPECT_EQ(s->GetDuplexInfo(), byDefault ? 0u : 1u);
    }
}

TEST(RegistryWords, DirectReads) {
    Settings s = SettingsFor(kBase);
    HKEY key = nullptr;
    // Whether this key exists depends on the machine, so the test looks for itself first and
    // expects id 33 to report the same.
    const bool policyKey = RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                                         L"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy", 0,
                                         KEY_READ, &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    // With neither a buffer nor a size, the call works as a question about existence: 1 if the key
    // is there, 0 if not.
    EXPECT_EQ(s->RegQueryValueDirect(33, nullptr, nullptr, kViewDefault), policyKey ? 1 : 0);
    DWORD size = 4;
    DWORD value = 0;
    EXPECT_EQ(s->RegQueryValueDirect(100, &value, &size, kViewDefault), 0) << "id 100 needs a path";
    EXPECT_EQ(s->RegQueryValueDirect(150, &value, &size, kViewDefault), 0) << "not a direct id";
}

// ------------------------------------------------------------ device key

// The variant printer reads the first variant's file or, by its device
// key, the second one's (a B5 paper more).
class DeviceKey : public testing::Test {
protected:
    // Runs after the member initialisers, so the Settings object already exists when the value is
    // deleted. The tests count on starting without a stored device key.
    void SetUp() override { DeletePrinterValue(printer, L"INKINF"); }
    void TearDown() override { DeletePrinterValue(printer, L"INKINF"); }

    // The order of these members matters, because each initialiser uses an earlier one: the name
    // makes the Settings, data refers to the object inside it, and the keys are read through data.
    // first and second point to the two model keys and are used throughout the tests.
    const std::wstring printer = VariantPrinter(L"Variants", {});
    Settings on = SettingsOn(printer);
    CData& data = *on;
    const VariantKeys keys = KeysOf(data);
    const BYTE* first = keys.first;
    const BYTE* second = keys.second;
};

TEST_F(DeviceKey, SelectAndCompare) {
    data.SetPrinterModelKey(first, kModelKeySize);
    EXPECT_EQ(data.IsDeviceKeyChanged(), 0) << "no stored key: the default variant's";

    // Variant 0 is already in effect by default and variant 7 does not exist. Both calls answer 0
    // and must not write a device key, which the failing read below confirms.
    EXPECT_EQ(data.SelectModelVariant(0), 0);
    EXPECT_EQ(data.SelectModelVariant(7), 0) << "no such variant";
    BYTE stored[kDeviceKeySize];
    DWORD size = kDeviceKeySize;
    EXPECT_NE(data.RegReadValue(nullptr, nullptr, kDeviceKeyValueId, stored, &size, kViewDefault), 0)
        << "nothing was written";

    EXPECT_EQ(data.SelectModelVariant(1), 1);
    // The size is set again before each read because RegReadValue takes it by pointer, and an
    // earlier call may have changed it.
    size = kDeviceKeySize;
    ASSERT_EQ(data.RegReadValue(nullptr, nullptr, kDeviceKeyValueId, stored, &size, kViewDefault), 0);
    // The checks show the layout of the 32-byte key: a DWORD 1 at offset 0, the variant bit count
    // at 4, the 16-byte model key at 8, and 8 more bytes from 24.
    EXPECT_EQ(PeekAt<DWORD>(Bytes(stored, 32), 0), 1u);
    EXPECT_EQ(PeekAt<DWORD>(Bytes(stored, 32), 4), static_cast<DWORD>(data.GetVariantBitCount()));
    EXPECT_EQ(Bytes(stored + 8, 16), Bytes(second, 16));
    // The object's record still names the first variant while the stored key now names the second,
    // so the comparison reports a change.
    EXPECT_EQ(data.IsDeviceKeyChanged(), 1);
    EXPECT_EQ(data.SelectModelVariant(1), 0) << "already selected";

    // Two bytes are planted before switching back. Byte 0 belongs to the part that is written anew
    // and must return to 1; byte 30 lies in the last eight and must survive.
    stored[0] = 9;
    stored[30] = 0x5A;
    EXPECT_EQ(data.SetDeviceKey(stored), 0);
    EXPECT_EQ(data.SelectModelVariant(0), 1);
    size = kDeviceKeySize;
    ASSERT_EQ(data.RegReadValue(nullptr, nullptr, kDeviceKeyValueId, stored, &size, kViewDefault), 0);
    EXPECT_EQ(stored[0], 1) << "written by this library";
    EXPECT_EQ(stored[30], 0x5A) << "the last 8 bytes go along";
    EXPECT_EQ(Bytes(stored + 8, 16), Bytes(first, 16));
}

// The printer's default record is rewritten for another variant while the
// registry's device key ends as it was found; the object's own tables end
// as its own record's variant wants them.
TEST_F(DeviceKey, ChangeModelVariant) {
    std::vector<BYTE> stored = OwnRecord(printer);
    // An odd byte makes this stored default recognisable, so the comparison after the failed call
    // would notice a rewrite.
    stored[500] = 0x77;
    ASSERT_TRUE(StoreDefault(printer, stored));
    // The snapshot is read back from the spooler and not taken from stored, so that both sides of
    // the later comparison have passed through the same storage.
    const std::vector<BYTE> before = StoredDefault(printer);

    // The initialiser sets byte 0 to 1 and zeroes the rest; the model key then goes in at offset
    // 8, as in a stored device key.
    BYTE target[kDeviceKeySize] = {1};
    std::memcpy(target + 8, second, kModelKeySize);
    EXPECT_EQ(data.ChangeModelVariant(target), ERROR_FILE_NOT_FOUND) << "no device key stored";
    EXPECT_EQ(StoredDefault(printer), before) << "a failed read changes nothing";

    // The 3 at offset 4 and the 0x42 in the last byte are marks: if the key were rebuilt at the
    // end instead of being put back, they would be unlikely to survive.
    BYTE found[kDeviceKeySize] = {1, 0, 0, 0, 3};
    std::memcpy(found + 8, first, kModelKeySize);
    found[31] = 0x42;
    ASSERT_EQ(data.SetDeviceKey(found), 0);
    // The object's own record now names the second variant while the registry names the first.
    // Only with this disagreement can the test show that the registry key and the object's tables
    // are each restored from their own source.
    data.SetPrinterModelKey(second, kModelKeySize);
    EXPECT_EQ(data.ChangeModelVariant(target), 0);

    BYTE after[kDeviceKeySize];
    DWORD size = kDeviceKeySize;
    ASSERT_EQ(data.RegReadValue(nullptr, nullptr, kDeviceKeyValueId, after, &size, kViewDefault), 0);
    EXPECT_EQ(Bytes(after, 32), Bytes(found, 32)) << "the device key as it was found";
    int papers = 0;
    data.GetPaperRecordCount(&papers);
    EXPECT_EQ(papers, 7) << "the second variant's tables, as the object's own record names it";
    const std::vector<BYTE> written = StoredDefault(printer);
    ASSERT_EQ(written.size(), kDevModeSize);
    EXPECT_TRUE(IsDriverOwnDevMode(reinterpret_cast<const DEVMODEW*>(written.data()), printer.c_str()));
    // The record's model key lies at offset 304 and must again be the one set before the call.
    EXPECT_EQ(Bytes(on.record.data() + 304, 16), Bytes(second, 16)) << "the object's own record is back";
}

// The stored default carries the target's model key, while the object's
// own record names the other variant. The merge stores the key of the
// tables it ran with, those of the variant the registry's device key names,
// so that key is the target's here.
TEST_F(DeviceKey, ChangeModelVariantStoresTheTargetsKey) {
    ASSERT_TRUE(StoreDefault(printer, OwnRecord(printer)));
    // This is the reverse of the previous test: the registry names the second variant and the
    // object's own record the first.
    BYTE found[kDeviceKeySize] = {1, 0, 0, 0, 3};
    std::memcpy(found + 8, second, kModelKeySize);
    ASSERT_EQ(data.SetDeviceKey(found), 0);
    data.SetPrinterModelKey(first, kModelKeySize);
    BYTE target[kDeviceKeySize] = {1};
    std::memcpy(target + 8, second, kModelKeySize);
    EXPECT_EQ(data.ChangeModelVariant(target), 0);
    const std::vector<BYTE> written = StoredDefault(printer);
    ASSERT_EQ(written.size(), kDevModeSize);
    // The same offset is compared in two records. The printer's stored default must carry the
    // target's key, while the object's own record, checked next, must not have taken it over.
    EXPECT_EQ(Bytes(written.data() + 304, 16), Bytes(target + 8, 16));
    EXPECT_EQ(Bytes(on.record.data() + 304, 16), Bytes(first, 16)) << "the object's own record keeps its key";
}

// ------------------------------------------------------------ region

TEST(Region, LetterOfTheDataFile) {
    const std::wstring printer = VariantPrinter(L"Region", {});
    Settings on = SettingsOn(printer);
    CData& data = *on;
    wchar_t dataFile[MAX_PATH];
    ASSERT_EQ(data.FlnxGetFilePath(dataFile, MAX_PATH), 1);
    // A region needs exactly one capital letter: "j" and "JP" both give 0. The two yes-or-no
    // answers split the five regions, W, J and P on one side and A and L on the other, and neither
    // holds for region 0.
    const struct {
        const wchar_t* text;
        int region, wjp, al;
    } cases[] = {{L"A", 1, 0, 1}, {L"W", 2, 1, 0}, {L"J", 3, 1, 0}, {L"P", 4, 1, 0}, {L"L", 5, 0, 1},
                 {L"j", 0, 0, 0}, {L"JP", 0, 0, 0}, {L"", 0, 0, 0},  {L"X", 0, 0, 0}, {nullptr, 0, 0, 0}};
    for (const auto& c : cases) {
        // A null text removes the Region entry from the file, which makes the last row the case of
        // a missing entry.
        WritePrivateProfileStringW(L"Region Setting", L"Region", c.text, dataFile);
        // Passing null for section, entry and text asks Windows to flush its cached copy of the
        // file, so that the next read sees the new letter.
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, dataFile);
        EXPECT_EQ(data.GetRegionSetting(), c.region) << (c.text ? c.text : L"(missing)");
        // The second call checks that asking again gives the same region.
        EXPECT_EQ(data.GetRegionSetting(), c.region);
        EXPECT_EQ(data.IsRegionWJP(), c.wjp);
        EXPECT_EQ(data.IsRegionAL(), c.al);
    }
}

// ------------------------------------------------------------ support key file and address

class SupportLookup : public testing::Test {
protected:
    void SetUp() override {
        printer = VariantPrinter(L"Support", {});
        on = SettingsOn(printer);
        // data points into the object that on owns, so it must be fetched after the assignment and
        // is valid only while on keeps that object.
        data = on.data.get();
        ASSERT_EQ(data->IsValid(), 1);
        wchar_t common[MAX_PATH];
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, TRUE));
        folder = std::wstring(common) + L"\\VEXOR\\" + printer;
        // CreateDirectoryW makes one level at a time, so the parent comes first. The results are
        // ignored because either folder may already exist.
        CreateDirectoryW((std::wstring(common) + L"\\VEXOR").c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        // Cleaning before the test as well removes what an interrupted run left behind; a leftover
        // key file would change which source is found.
        CleanUp();
    }
    void TearDown() override { CleanUp(); }
    void CleanUp() {
        DeleteFileW((folder + L"\\PSOLVER.DAT").c_str());
        for (const wchar_t* suffix : {L" PSOLVER", L" TS_URL", L""}) DeleteTree(ModelKey(suffix));
    }
    static void DeleteTree(const std::wstring& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
        // With a null subkey name, RegDeleteTreeW empties the opened key but leaves the key
        // itself, hence the separate RegDeleteKeyW after the handle is closed.
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    }
    std::wstring ModelKey(const wchar_t* suffix) const { return L"SOFTWARE\\VEXOR\\" + printer + suffix; }
    void SetText(const std::wstring& path, const wchar_t* name, const wchar_t* text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  0);
        // A null text creates the key without a value. Otherwise the size is given in bytes with
        // the terminator: "b.key" takes (5 + 1) * 2 = 12.
        if (text != nullptr)
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // Asks twice, once with a buffer and once without, and expects the same answer: 0 for nothing
    // found, 1 for a key file, 2 for a support address. The buffer starts zeroed, so the returned
    // text is empty when nothing was written.
    std::wstring Query(int expected) {
        wchar_t text[MAX_PATH] = {};
        EXPECT_EQ(data->RegQueryString(text, MAX_PATH, kViewDefault), expected);
        EXPECT_EQ(data->RegQueryString(nullptr, 0, kViewDefault), expected) << "only which one exists";
        return text;
    }

    std::wstring printer, folder;
    Settings on;
    CData* data = nullptr;
};

TEST_F(SupportLookup, SolverFileFirst) {
    EXPECT_EQ(Query(0), L"");
    WriteTextFile(folder + L"\\PSOLVER.DAT", L"[J]\r\nKeyFile=jkey.dat\r\n[E]\r\nKeyFile=ekey.dat\r\n");
    // The file and this registry key would both answer 1, so it is the text, ekey.dat and not
    // registry.key, that proves the file comes first.
    SetText(ModelKey(L" PSOLVER") + L"\\E", L"KeyFile", L"registry.key");
    EXPECT_EQ(Query(1), L"ekey.dat") << "region A reads section E";
}

TEST_F(SupportLookup, SubkeysOfTheModel) {
    SetText(ModelKey(L" TS_URL") + L"\\B", L"TSupportURL", L"http://b.example/");
    EXPECT_EQ(Query(2), L"http://b.example/");
    // The address from the TS_URL key stays in place from here on, so the answer 1 also shows that
    // a key file takes precedence over it.
    SetText(ModelKey(L" PSOLVER") + L"\\B", L"KeyFile", L"b.key");
    SetText(ModelKey(L" PSOLVER") + L"\\A", L"KeyFile", L"a.key");
    // Subkey C holds a value of another name and so does not count as a holder of KeyFile.
    SetText(ModelKey(L" PSOLVER") + L"\\C", L"Other", L"c.key");
    EXPECT_EQ(Query(1), L"a.key") << "the holder with the smallest first character";
    SetText(ModelKey(L" PSOLVER") + L"\\E", L"KeyFile", L"e.key");
    EXPECT_EQ(Query(1), L"e.key") << "E first of all";
}

TEST_F(SupportLookup, FindSubkeyOrder) {
    const std::wstring key = ModelKey(L" PSOLVER");
    wchar_t found[32];
    EXPECT_EQ(data->FindModelSubkey(key.c_str(), L"KeyFile", found, 32, kViewDefault), 0) << "no key";
    // E is normally preferred, but without the wanted value it has to be passed over. The answer
    // is then 2, for a subkey other than E; 1 is kept for E itself.
    SetText(key + L"\\E", L"Other", L"x");
    SetText(key + L"\\B", L"KeyFile", L"b");
    SetText(key + L"\\A", L"KeyFile", L"a");
    EXPECT_EQ(data->FindModelSubkey(key.c_str(), L"KeyFile", found, 32, kViewDefault), 2);
    EXPECT_EQ(std::wstring(found), L"A");
    SetText(key + L"\\E", L"KeyFile", L"e");
    EXPECT_EQ(data->FindModelSubkey(key.c_str(), L"KeyFile", found, 32, kViewDefault), 1);
    EXPECT_EQ(std::wstring(found), L"E");
    // The subkeys A, B and E must go first, or one of them would be chosen before the two unusual
    // names are compared.
    DeleteTree(key);
    // The escape ends before Z, which is not a hexadecimal digit, so the name is character 1
    // followed by Z. Character 1 is smaller than the tilde, 0x7E, and would win if the smallest
    // first character alone decided.
    SetText(key + L"\\\x01Z", L"KeyFile", L"control");
    SetText(key + L"\\~", L"KeyFile", L"tilde");
    // The check runs only if the registry really lists both names.
    if (Subkeys(HKEY_LOCAL_MACHINE, key).size() == 2) {
        EXPECT_EQ(data->FindModelSubkey(key.c_str(), L"KeyFile", found, 32, kViewDefault), 2);
        EXPECT_EQ(std::wstring(found), L"~") << "a name beginning with a control character is never chosen";
    }
}

TEST_F(SupportLookup, ModelKeyValues) {
    wchar_t text[MAX_PATH] = {};
    EXPECT_EQ(data->QueryModelKeyValue(L" TS_URL", L"Address", text, MAX_PATH, kViewDefault), 0);
    SetText(ModelKey(L" TS_URL"), L"Address", L"http://support.example/");
    SetText(ModelKey(L" TS_URL"), L"Empty", L"");
    EXPECT_EQ(data->QueryModelKeyValue(L" TS_URL", L"Address", text, MAX_PATH, kViewDefault), 1);
    EXPECT_EQ(std::wstring(text), L"http://support.example/");
    EXPECT_EQ(data->QueryModelKeyValue(L" TS_URL", L"Empty", text, MAX_PATH, kViewDefault), 0);
    // The buffer still holds the address from the read above, so it is cleared; otherwise the next
    // comparison could pass without anything being written.
    std::memset(text, 0, sizeof text);
    EXPECT_EQ(data->QueryModelKeyString(L" TS_URL", L"Address", text, MAX_PATH, kViewDefault), 1);
    EXPECT_EQ(std::wstring(text), L"http://support.example/");
    // Without a buffer the call still answers 1, so it can be used to ask whether the value
    // exists.
    EXPECT_EQ(data->QueryModelKeyString(L" TS_URL", L"Address", nullptr, 0, kViewDefault), 1);
    EXPECT_EQ(data->QueryModelKeyString(L"", L"Address", text, MAX_PATH, kViewDefault), 0);
}

// ------------------------------------------------------------ printer key and data

TEST(PrinterKey, NamedWithCommas) {
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->EnsurePrinterKey(kViewDefault), 1);
    s->SetPrinterName(L"\\\\server\\queue");
    // A backslash separates levels in a registry path, so each one in the printer's name becomes a
    // comma: \\server\queue turns into ,,server,queue, a single key.
    const std::wstring key = kModelKeyBase + L",,server,queue";
    EXPECT_EQ(s->CreatePrinterKey(kModelKeyBase.c_str(), kViewBoth), 1);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY));
    // RegDeleteKeyExW removes a key from the one view it is given, so both views need a call of
    // their own.
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_64KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY, 0);
}

TEST(PrinterKey, PrinterData) {
    Settings s = SettingsFor(kBase);
    HANDLE printer = HandleOf(PrinterOf(kBase));
    const wchar_t text[] = L"on";
    EXPECT_EQ(s->SetPrinterDataValue(printer, L"QzSettingsTest", REG_SZ, reinterpret_cast<const BYTE*>(text),
                                     sizeof text),
              0u);
    DWORD type = 0, needed = 0;
    wchar_t read[16] = {};
    EXPECT_EQ(s->GetPrinterDataValue(printer, L"QzSettingsTest", &type, reinterpret_cast<BYTE*>(read), sizeof read,
                                     &needed),
              0u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(read), text);
    // The same read that just succeeded now fails with 2 because no place for the type is given;
    // that pointer is required.
    EXPECT_EQ(s->GetPrinterDataValue(printer, L"QzSettingsTest", nullptr, reinterpret_cast<BYTE*>(read), sizeof read,
                                     &needed),
              2u);
    // For text, a missing name and missing data are each answered with 2. The DWORD case below
    // also has no name but must give another answer, which shows that this check does not apply to
    // every type.
    EXPECT_EQ(s->SetPrinterDataValue(printer, nullptr, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), 2u);
    EXPECT_EQ(s->SetPrinterDataValue(printer, L"QzSettingsTest", REG_SZ, nullptr, 0), 2u);
    const DWORD word = 4;
    EXPECT_NE(s->SetPrinterDataValue(printer, nullptr, REG_DWORD, reinterpret_cast<const BYTE*>(&word), 4), 2u)
        << "other types go to the spooler, which answers for itself";
}

// The printer's default record round-trips whole through the spooler.
TEST(PrinterKey, DefaultRecordRoundTrip) {
    Settings s = SettingsFor(kBase);
    const std::wstring& printer = PrinterOf(kBase);
    // The current default is kept so that it can be put back at the end, since the test overwrites
    // the real setting of the printer.
    const std::vector<BYTE> original = StoredDefault(printer);
    std::vector<BYTE> record = OwnRecord(printer);
    // The loop starts at byte 220, behind the public part of DEVMODEW, so the header stays usable.
    // Multiplying by 31 gives neighbouring bytes different values, for example 171 at 220 and 202
    // at 221, and a shifted copy would show.
    for (size_t i = 220; i < kDevModeSize; ++i) record[i] = static_cast<BYTE>(i * 31 + 7);
    CDevMode view(reinterpret_cast<DEVMODEW*>(record.data()));
    // This must follow the loop, which overwrites everything from byte 220 on.
    view.SetModelName(printer.c_str());
    ASSERT_EQ(s->WritePrinterDefaultDevMode(record.data(), kDevModeSize), 1);
    std::vector<BYTE> read(kDevModeSize, 0xEE);
    ASSERT_EQ(s->ReadPrinterDefaultDevMode(read.data(), kDevModeSize), 1);
    // The spooler keeps the device name as text, so only its text counts.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(read.data())), printer);
    // The first 64 bytes are the 32 wide characters of the device name. What lies behind its
    // terminator need not survive, so the exact comparison starts after them.
    EXPECT_EQ(std::vector<BYTE>(read.begin() + 64, read.end()), std::vector<BYTE>(record.begin() + 64, record.end()));

    // A record of another driver is copied as far as it goes.
    std::vector<BYTE> small(228, 0);
    CDevMode other(reinterpret_cast<DEVMODEW*>(small.data()));
    other.SetDeviceName(printer.c_str());
    other.SetSpecVersion(kDevModeSpecVersion);
    // This small record is 220 public bytes and 8 driver bytes, 228 in all, which is the size of
    // the vector it is built in.
    other.SetSize(kPublicDevModeSize);
    other.SetDriverExtra(8);
    ASSERT_TRUE(StoreDefault(printer, small));
    std::fill(read.begin(), read.end(), 0xEE);
    ASSERT_EQ(s->ReadPrinterDefaultDevMode(read.data(), kDevModeSize), 1);
    EXPECT_EQ(PeekAt<WORD>(read, 70), 8);
    // The buffer was filled with 0xEE before the call, so zeros from byte 228 on show that the
    // read clears what the shorter record does not cover.
    EXPECT_EQ(std::vector<BYTE>(read.begin() + 228, read.end()), std::vector<BYTE>(kDevModeSize - 228, 0));

    std::vector<BYTE> claiming = record;
    // Offset 70 is the size of the driver's part. With 2000 there the record claims 220 + 2000 =
    // 2220 bytes, and the write must refuse it.
    PokeAt<WORD>(claiming, 70, 2000);
    EXPECT_EQ(s->WritePrinterDefaultDevMode(claiming.data(), kDevModeSize), 0) << "more than the record holds";
    if (!original.empty()) StoreDefault(printer, original);
}

TEST(PrinterKey, Folders) {
    Settings s = SettingsFor(kBase);
    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(s->GetDevmodeNamePath(path, MAX_PATH), 1);
    EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    // The part after the last backslash must be the printer's name, so the path ends in an entry
    // of that name, and the check above requires that entry to exist.
    EXPECT_EQ(std::wstring(path).substr(std::wstring(path).rfind(L'\\') + 1), PrinterOf(kBase));
    wchar_t expected[MAX_PATH];
    EXPECT_EQ(s->FlnxGetSystemPath(path, MAX_PATH), 1);
    GetSystemDirectoryW(expected, MAX_PATH);
    // GetSystemDirectoryW leaves out the closing backslash that this method adds, so the test
    // appends one before comparing; the Windows folder below is treated alike.
    EXPECT_EQ(std::wstring(path), std::wstring(expected) + L"\\");
    EXPECT_EQ(s->FlnxGetWindowsPath(path, MAX_PATH), 1);
    GetWindowsDirectoryW(expected, MAX_PATH);
    EXPECT_EQ(std::wstring(path), std::wstring(expected) + L"\\");
}

// ------------------------------------------------------------ elevation policy

class ElevationPolicy : public testing::Test {
protected:
    static constexpr const wchar_t* kPolicies = L"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
    void SetUp() override {
        printer = VariantPrinter(L"Elevation", {});
        on = SettingsOn(printer);
        data = on.data.get();
        ASSERT_EQ(data->IsValid(), 1);
        // The flag is needed beside the list, because Subkeys returns an empty list both for a
        // missing key and for one without subkeys, and TearDown must treat these differently.
        hadPolicies = KeyExists(HKEY_LOCAL_MACHINE, kPolicies, 0);
        before = Subkeys(HKEY_LOCAL_MACHINE, kPolicies);
        for (const wchar_t* name : {L"APP1", L"APP2"}) DeleteModelValue(printer, name);
    }
    void TearDown() override {
        // Only subkeys that were not there at SetUp are deleted, so entries of other programs
        // stay. They go before the parent key, since RegDeleteKeyW fails on a key that still has
        // subkeys.
        for (const auto& name : Subkeys(HKEY_LOCAL_MACHINE, kPolicies))
            if (std::find(before.begin(), before.end(), name) == before.end())
                RegDeleteKeyW(HKEY_LOCAL_MACHINE, (std::wstring(kPolicies) + L"\\" + name).c_str());
        if (!hadPolicies) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPolicies);
        // A test may have deleted the key while it was empty, so it is made again if the machine
        // had it before. If it still exists, creating it just opens it.
        if (hadPolicies) MakePolicies();
        for (const wchar_t* name : {L"APP1", L"APP2"}) DeleteModelValue(printer, name);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QzStandins\\ToolLibrary", 0, KEY_ALL_ACCESS, &key) == 0) {
            RegDeleteValueW(key, L"JobMonitorProgram");
            RegDeleteValueW(key, L"Answer");
            RegCloseKey(key);
        }
    }
    void MakePolicies() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPolicies, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
        RegCloseKey(key);
    }
    // Compares with the list taken in SetUp, so the counts in the tests do not depend on entries
    // that other programs already had.
    std::vector<std::wstring> Added() const {
        std::vector<std::wstring> added;
        for (const auto& name : Subkeys(HKEY_LOCAL_MACHINE, kPolicies))
            if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
        return added;
    }
    // The parameter data hides the fixture's pointer of the same name; in here it is the bytes to
    // store. For text the size must include the terminator.
    void SetTool(const wchar_t* name, const void* data, DWORD size, DWORD type) {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\QzStandins\\ToolLibrary", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }

    std::wstring printer;
    Settings on;
    CData* data = nullptr;
    bool hadPolicies = false;
    std::vector<std::wstring> before;
};

TEST_F(ElevationPolicy, NothingWithoutThePlatformsKey) {
    // The test has to delete the key to begin, so it runs only where no subkeys were present.
    if (!before.empty()) GTEST_SKIP() << "the platform's elevation-policy key is in use";
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPolicies);
    // The answer is 1 although nothing is registered: without the platform's key there is nothing
    // to do, and the method must neither create that key nor store a GUID.
    EXPECT_EQ(data->RegisterElevationPolicy(1), 1);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kPolicies, 0));
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kModelKeyBase + printer, L"APP1"), L"<none>");
}

// One key per program, made once; the GUID of its name is kept in the
// model key under the program's value name.
TEST_F(ElevationPolicy, RegistersEachProgramOnce) {
    MakePolicies();
    wchar_t dataFile[MAX_PATH];
    ASSERT_EQ(data->FlnxGetFilePath(dataFile, MAX_PATH), 1);
    std::wstring folder(dataFile);
    // The data file's folder is what the registration is expected to record as AppPath.
    folder = folder.substr(0, folder.rfind(L'\\'));

    EXPECT_EQ(data->RegisterElevationPolicy(1), 1);
    std::vector<std::wstring> added = Added();
    ASSERT_EQ(added.size(), 1u);
    const std::wstring key = std::wstring(kPolicies) + L"\\" + added[0];
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, key, L"AppName"), L"QZPREP01.EXE");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, key, L"AppPath"), folder);
    DWORD policy = 0, size = 4;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"Policy", RRF_RT_REG_DWORD, nullptr, &policy, &size), 0);
    EXPECT_EQ(policy, 3u);
    const std::wstring guid = ReadText(HKEY_LOCAL_MACHINE, kModelKeyBase + printer, L"APP1");
    // The policy subkey carries the GUID in braces while the model key keeps it without them. The
    // plain form has 32 digits and 4 hyphens, 36 characters.
    EXPECT_EQ(L"{" + guid + L"}", added[0]);
    EXPECT_EQ(guid.size(), 36u);

    EXPECT_EQ(data->RegisterElevationPolicy(1), 1);
    EXPECT_EQ(Added().size(), 1u) << "a second call makes nothing";

    const wchar_t monitor[] = L"QZSMON01.EXE";
    SetTool(L"JobMonitorProgram", monitor, sizeof monitor, REG_SZ);
    EXPECT_EQ(data->RegisterElevationPolicy(2), 1);
    added = Added();
    ASSERT_EQ(added.size(), 2u);
    // The second key is found through the GUID stored under APP2, not as added[1]: subkeys are
    // listed in the order of the registry, which need not be the order in which they were made.
    const std::wstring second =
        L"{" + ReadText(HKEY_LOCAL_MACHINE, kModelKeyBase + printer, L"APP2") + L"}";
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, std::wstring(kPolicies) + L"\\" + second, L"AppName"), monitor);
    // Programs 1 and 2 can be registered; number 3 is refused.
    EXPECT_EQ(data->RegisterElevationPolicy(3), 0);
}

// The driver's removal finds in each key what the registration wrote.
TEST_F(ElevationPolicy, RemovalTakesWhatTheRegistrationWrote) {
    MakePolicies();
    const wchar_t monitor[] = L"QZSMON01.EXE";
    SetTool(L"JobMonitorProgram", monitor, sizeof monitor, REG_SZ);
    ASSERT_EQ(data->RegisterElevationPolicy(1), 1);
    ASSERT_EQ(data->RegisterElevationPolicy(2), 1);
    ASSERT_EQ(Added().size(), 2u);
    wchar_t dataFile[MAX_PATH];
    ASSERT_EQ(data->FlnxGetFilePath(dataFile, MAX_PATH), 1);
    EXPECT_EQ(data->Reg().RemoveElevationPolicy(printer.c_str(), 1, dataFile), 1);
    // The count is checked after each removal to show that removing program 1 leaves the key of
    // program 2 in place.
    EXPECT_EQ(Added().size(), 1u);
    EXPECT_EQ(data->Reg().RemoveElevationPolicy(printer.c_str(), 2, dataFile), 1);
    EXPECT_TRUE(Added().empty());
    // Removal must also erase the stored GUIDs from the model key, not just the policy keys they
    // name.
    for (const wchar_t* name : {L"APP1", L"APP2"})
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kModelKeyBase + printer, name), L"<none>") << name;
}

TEST_F(ElevationPolicy, ToolProgram) {
    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(data->GetToolProgramPath(path), 1);
    EXPECT_EQ(std::wstring(path), L"QZSREP01.EXE") << "the job monitor the tool library names";
    // The Answer value steers the tool library: with -1 the lookup fails and gives 0, while with 0
    // it succeeds but yields no name. So a 1 from GetToolProgramPath does not promise a usable
    // path.
    const DWORD failure = static_cast<DWORD>(-1), nothing = 0;
    SetTool(L"Answer", &failure, 4, REG_DWORD);
    EXPECT_EQ(data->GetToolProgramPath(path), 0);
    SetTool(L"Answer", &nothing, 4, REG_DWORD);
    EXPECT_EQ(data->GetToolProgramPath(path), 1);
    EXPECT_EQ(std::wstring(path), L"");
    // The policy key has to exist here. Without it the registration would answer 1 and do nothing,
    // and the refusal for want of a program would not be reached.
    MakePolicies();
    EXPECT_EQ(data->RegisterElevationPolicy(2), 0) << "no program to register";
    EXPECT_TRUE(Added().empty());

    // With no text for QTM3ModuleI64 the lookup itself answers 0, unlike the case above, where it
    // succeeded with an empty name.
    const std::wstring none = VariantPrinter(L"NoTool", {FileKey(L"QTM3ModuleI64", nullptr)});
    EXPECT_EQ(SettingsOn(none)->GetToolProgramPath(path), 0);
}

}  // namespace
