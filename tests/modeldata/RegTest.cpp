/*
 * Exercises the registry store CReg against the real registry and reads the effects back with
 * plain Windows calls, so that the store does not vouch for itself. Tests on RegOfDemo bind the
 * store to the demo printer and its broker library, whose calls a log records by ordinal; the log
 * then shows which operations took the broker and which went direct. Most operations take a value
 * id or key type that picks root, path, name, type and size, and a view that picks the 64-bit
 * registry, the 32-bit one or both. The link tests plant registry links and check that writes and
 * deletes do not reach through them. The tests share machine-wide keys, so they clear or replant
 * what they depend on and most remove it again.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "modeldata/Reg.h"
#include "modeldata/RegInternals.h"
#include "tests/common/RegistryLinks.h"
#include "tests/common/TestSupport.h"

namespace {

// The key the store derives from the model name given in SetUp. Tests name it themselves so that
// they can plant and read values without the store.
constexpr wchar_t kModelKey[] = L"SOFTWARE\\VEXOR\\PRINTER\\VEXOR QZ-100 Demo";

// Called with a null subkey, RegDeleteTreeW empties the key but leaves the key itself, so a
// separate delete by name follows. The handle is closed first, because a deleted key lingers until
// its last handle is closed. A view without the key is skipped.
void DeleteTreeBothViews(const wchar_t* path) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
            RegDeleteTreeW(key, nullptr);
            RegCloseKey(key);
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, view, 0);
        }
    }
}

// A store bound to the demo printer, with the broker stand-in.
class RegOfDemo : public testing::Test {
protected:
    // The printer has to be open before Init, which takes its handle. Init returning 1 means that
    // the broker is bound; the tests on this fixture rely on it, so anything else stops them here.
    void SetUp() override {
        printer = std::make_unique<TestPrinterHandle>(DemoPrinter());
        ASSERT_NE(printer->get(), nullptr);
        ASSERT_EQ(reg.Init(DemoPrinter(), L"VEXOR QZ-100 Demo", printer->get()), 1);
    }

    // Declared before the store and so destroyed after it: the handle is still open while the
    // store goes away.
    std::unique_ptr<TestPrinterHandle> printer;
    CReg reg;
};

// A backslash separates keys in a registry path, so each one in the printer name becomes a comma:
// \\srv\queue is stored as ",,srv,queue". Init gives 0 without a printer handle, yet the paths are
// set up and can be used.
TEST(RegPaths, NetworkPrinterNamesUseCommas) {
    CReg reg;
    EXPECT_EQ(reg.Init(L"\\\\srv\\queue", L"Model X", nullptr), 0) << "no broker without a printer";
    EXPECT_STREQ(reg.GetPrinterKeyPath(), L"SOFTWARE\\VEXOR\\PRINTER\\Model X\\,,srv,queue");
    wchar_t path[520];
    ASSERT_TRUE(reg.MakeKeyPath(30, nullptr, path, 520));
    EXPECT_STREQ(path, L"System\\CurrentControlSet\\control\\Print\\Printers\\,,srv,queue");
    ASSERT_TRUE(reg.MakeKeyPath(4, nullptr, path, 520));
    EXPECT_STREQ(path, L"System\\CurrentControlSet\\control\\Print\\Printers\\,,srv,queue\\PrinterDriverData");
}

struct KeyPathCase {
    RegKeyType type;
    // Text from the caller that some key types work into the path: 26 and 29 append it below the
    // model, and 35 puts it in front.
    const wchar_t* path;
    const wchar_t* expected;  // nullptr: the lookup fails
};

class RegKeyPaths : public testing::TestWithParam<KeyPathCase> {};

// The result of Init is not checked, since without a printer it binds no broker and gives 0.
// Building a path needs just the printer and model names.
TEST_P(RegKeyPaths, FollowTheKeyType) {
    CReg reg;
    reg.Init(L"P1", L"M1", nullptr);
    wchar_t out[520] = {};
    bool ok = reg.MakeKeyPath(GetParam().type, GetParam().path, out, 520);
    ASSERT_EQ(ok, GetParam().expected != nullptr);
    if (ok) {
        EXPECT_STREQ(out, GetParam().expected);
    }
}

// With printer P1 and model M1, type 0 gives the printer's key below the model, type 2 the model
// key and type 3 their common base with its trailing backslash. Types 34 and 100 fail here with no
// path given, as do 20, 36 and 99.
INSTANTIATE_TEST_SUITE_P(
    Types, RegKeyPaths,
    testing::Values(KeyPathCase{0, nullptr, L"SOFTWARE\\VEXOR\\PRINTER\\M1\\P1"},
                    KeyPathCase{2, nullptr, L"SOFTWARE\\VEXOR\\PRINTER\\M1"},
                    KeyPathCase{3, nullptr, L"SOFTWARE\\VEXOR\\PRINTER\\"},
                    KeyPathCase{14, nullptr, L"SOFTWARE\\VEXOR\\VQPrinter4\\SAgent4\\Env"},
                    KeyPathCase{15, nullptr, L"SOFTWARE\\VEXOR\\VQProvider3\\LPT"},
                    KeyPathCase{23, nullptr, L"SOFTWARE\\VEXOR\\PRINTER\\M1 PSOLVER\\"},
                    KeyPathCase{26, L"SN", L"SOFTWARE\\VEXOR\\PRINTER\\VEXOR Quillmere\\M1\\SN"},
                    KeyPathCase{29, L"X", L"SOFTWARE\\VEXOR\\PRINTER\\M1\\X"},
                    KeyPathCase{32, nullptr, L"SOFTWARE\\VEXOR\\PreInstall\\M1"},
                    KeyPathCase{33, nullptr,
                                L"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\"},
                    KeyPathCase{35, L"S-1", L"S-1\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices"},
                    KeyPathCase{34, nullptr, nullptr}, KeyPathCase{100, nullptr, nullptr},
                    KeyPathCase{20, nullptr, nullptr}, KeyPathCase{36, nullptr, nullptr},
                    KeyPathCase{99, nullptr, nullptr}));

TEST(RegIds, UnknownIdsAndAnUninitialisedStoreGiveTwo) {
    // A store without Init answers reads and writes with 2 and an open with a null handle, even
    // for an id such as 151 that the table knows.
    CReg fresh;
    DWORD value = 0, size = 4;
    EXPECT_EQ(fresh.QueryIdValue(151, &value, &size, 0), 2);
    EXPECT_EQ(fresh.SetIdValue(151, &value, 4, 0), 2);
    EXPECT_EQ(fresh.QueryValue(nullptr, nullptr, 151, &value, &size, 0), 2);
    EXPECT_EQ(fresh.OpenKey(nullptr, 0, 0), nullptr);

    CReg reg;
    reg.Init(L"P1", L"QZ Test Ids", nullptr);
    for (RegValueId id : {119, 163, 283, 20, 106, 285}) EXPECT_EQ(reg.QueryIdValue(id, &value, &size, 0), 2) << id;
    EXPECT_EQ(reg.OpenKey(nullptr, 100, 0), nullptr);
    // Id 278 has a key, a type and a size in the table but no name, so the caller has to supply
    // one.
    EXPECT_EQ(reg.QueryIdValueAt(nullptr, nullptr, 278, &value, &size, 0), 2) << "value name required";
}

// The value-id table as the store's description gives it: root, key type,
// value name, type and size of every id; every other id is unknown.
struct ValueIdRow {
    RegValueId id;
    bool user;              // HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE
    RegKeyType keyType;
    const wchar_t* name;    // nullptr: the caller's; L"": the default value
    DWORD type;             // REG_NONE: the caller's
    DWORD size;             // 0: the caller's
};

// Builds the expected table apart from the store, so that a changed row in the store shows up as a
// difference. A change made on purpose has to be entered in both places.
std::vector<ValueIdRow> ReferenceValueIds() {
    // The loop below makes 33 rows: ids 0 to 35 without 20, 21 and 31. In these the id is also the
    // key type and the value is the unnamed one. Id 2 alone of them lies under HKEY_CURRENT_USER.
    std::vector<ValueIdRow> rows;
    // The unnamed value of each numbered key type.
    for (int id = 0; id <= 35; ++id)
        if (id != 20 && id != 21 && id != 31) rows.push_back({id, id == 2, id, L"", REG_SZ, 520});
    // For id 100 the path, name, type and size are all left to the caller.
    rows.push_back({100, false, 100, nullptr, REG_NONE, 0});
    // The root comes last and defaults to the machine, because few of the named ids belong to the
    // user. A size of 520 bytes is 260 wide characters.
    auto add = [&](RegValueId id, RegKeyType key, const wchar_t* name, DWORD type, DWORD size, bool user = false) {
        rows.push_back({id, user, key, name, type, size});
    };
    // Printer key.
    for (auto [id, name, size] : std::initializer_list<std::tuple<int, const wchar_t*, DWORD>>{
             {101, L"VQ_TIME", 16}, {102, L"VQ_STATUS", 256}, {104, L"VQ_HJFKOPTION", 2}, {108, L"INKINF", 32},
             {112, L"VQ_PRNSTATUS", 20}, {113, L"VQ_FLAG", 4}, {116, L"VQ_HEADID", 112}, {146, L"VXIWF_INFO", 8},
             {147, L"VXHT_INFO", 8}, {157, L"HighPrecisionID", 0}, {281, L"IKInfo", 0}})
        add(id, 0, name, REG_BINARY, size);
    for (auto [id, name] : std::initializer_list<std::pair<int, const wchar_t*>>{
             {109, L"INKCHECK"}, {110, L"VQPaperFlag"}, {115, L"CUTTERINFO"}, {128, L"VQ_STACKER"},
             {129, L"VQ_PGPOS"}, {130, L"VQ_OVTEMP"}, {131, L"VX_BININFO"}, {134, L"VX_INKLEVEL"},
             {150, L"VXRT_INFO"}, {156, L"HPIInfo"}, {158, L"CRIInfo"}, {162, L"PaperRemain"}, {259, L"BRSInfo"},
             {263, L"PPCK"}, {265, L"DUPLEXINFO"}, {266, L"PRINTPREVIEWOFF"}, {276, L"AUTO_BIN_DEF_MEDIA"},
             {277, L"AUTO_BIN_DEF_SIZE"}, {284, L"ColorInkSave"}})
        add(id, 0, name, REG_DWORD, 4);
    add(159, 0, L"SerialNo", REG_SZ, 520);
    // Model key.
    for (auto [id, name] : std::initializer_list<std::pair<int, const wchar_t*>>{
             {103, L"TempFilePath"}, {105, L"VXFilesPath"}, {114, L"TempFilePath"}, {125, L"TempFilePathUser"},
             {126, L"KTXParamFile"}, {278, nullptr}})
        add(id, 1, name, REG_SZ, 520);
    for (auto [id, name] : std::initializer_list<std::pair<int, const wchar_t*>>{
             {107, L"PMFlag"}, {111, L"PaperCheck"}, {121, L"PLATENINF"}, {127, L"Silent"}, {151, L"QTMSetting"},
             {185, L"PMSetting"}})
        add(id, 1, name, REG_DWORD, 4);
    // These two use key type 2, not 1 as the other ids of the model key do, and lie under the
    // user's root.
    add(120, 2, L"MESDLG_FLAG", REG_DWORD, 4, true);
    add(184, 2, L"DLGPOS", REG_BINARY, 16, true);
    // The communication library's keys.
    add(135, 6, L"Path", REG_SZ, 520);
    add(136, 8, L"Path", REG_SZ, 520);
    add(137, 9, L"Path", REG_SZ, 520);
    add(138, 10, L"Path", REG_SZ, 520);
    add(139, 10, L"AllowMonitoring", REG_DWORD, 4);
    add(140, 11, nullptr, REG_SZ, 520);
    add(141, 12, L"DevIDNoChkTime", REG_DWORD, 4);
    add(142, 13, L"StatusNoChkTime", REG_DWORD, 4);
    add(143, 14, L"SS_VQRcvCmdTimeOut", REG_DWORD, 4);
    add(144, 15, L"LPTSA", REG_SZ, 520);
    add(145, 16, nullptr, REG_SZ, 520);
    // Other keys.
    add(132, 23, L"KeyFile", REG_SZ, 520);
    add(133, 24, L"TSupportURL", REG_SZ, 520);
    add(160, 26, L"Flag", REG_DWORD, 4);
    add(161, 26, L"CalFN", REG_SZ, 520);
    add(256, 27, L"InstallPath", REG_SZ, 520);
    add(257, 27, L"EXE", REG_SZ, 520);
    add(258, 28, L"Personal", REG_SZ, 520, true);
    add(260, 29, L"BRSResult", REG_DWORD, 4);
    add(261, 29, L"BRSFileName", REG_SZ, 520);
    add(262, 29, L"BRSExtractFileName", REG_SZ, 520);
    add(264, 32, L"DefaultPrinter", REG_DWORD, 4);
    add(279, 33, nullptr, REG_SZ, 520);
    add(280, 33, nullptr, REG_DWORD, 4);
    return rows;
}

TEST(RegIds, ValueIdTableRowByRow) {
    const std::vector<ValueIdRow> rows = ReferenceValueIds();
    // The description counts 69 named ids besides those of the key types.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const ValueIdRow& r) { return r.id > 100; }), 69);
    // Runs from below the first id to well past the last, so gaps and both ends are checked: an id
    // without a row must be refused, not answered with a neighbour's data.
    for (RegValueId id = -1; id <= 400; ++id) {
        SCOPED_TRACE(testing::Message() << "id " << id);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const ValueIdRow& r) { return r.id == id; });
        RegValueInfo info;
        const bool known = CReg::LookupValueId(id, info);
        ASSERT_EQ(known, row != rows.end());
        if (!known) continue;
        EXPECT_EQ(info.root, row->user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
        EXPECT_EQ(info.keyType, row->keyType);
        // A null name and an empty one mean different things, the caller's name against the key's
        // default value, so the null state is compared first and the text only when both have one.
        EXPECT_EQ(info.valueName == nullptr, row->name == nullptr);
        if (info.valueName != nullptr && row->name != nullptr) {
            EXPECT_STREQ(info.valueName, row->name);
        }
        EXPECT_EQ(info.type, row->type);
        EXPECT_EQ(info.size, row->size);
    }
}

// Id 283 is refused by the lookup that the other reads use, and only QueryValueDirect accepts it.
// The sizes are in bytes: "winspool,FILE:" has 14 characters, with the terminator 15, which makes
// 30.
TEST(RegIds, HkeyUsersValuesOnlyThroughTheDirectRead) {
    CReg reg;
    reg.Init(L"P1", L"QZ Test Ids", nullptr);
    ASSERT_EQ(RegSetKeyValueW(HKEY_USERS, L".DEFAULT\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
                              L"QZ Test Device", REG_SZ, L"winspool,FILE:", 30),
              ERROR_SUCCESS);
    wchar_t text[260] = {};
    DWORD size = sizeof(text);
    EXPECT_EQ(reg.QueryIdValueAt(L".DEFAULT", L"QZ Test Device", 283, text, &size, 0), 2);
    EXPECT_EQ(reg.QueryValueDirect(L".DEFAULT", L"QZ Test Device", 283, text, &size, 0), 0);
    EXPECT_STREQ(text, L"winspool,FILE:");
    EXPECT_EQ(size, 30u);
}

TEST_F(RegOfDemo, WriteInBothViewsCreatesTheKeysThroughTheBroker) {
    // With the key gone, the first open has to fail and the store has to create the path. A key
    // left by another test would hide those steps from the log.
    DeleteTreeBothViews(kModelKey);
    StandinLogCapture log;
    const wchar_t path[] = L"C:\\Temp\\QZ\\";
    EXPECT_EQ(reg.SetIdValue(103, path, sizeof(path), kViewBoth), 0);
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        // Read with RegGetValueW and an explicit view flag, so each of the two registries is
        // checked apart from the store's own view handling.
        wchar_t read[64] = {};
        DWORD size = sizeof(read);
        EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kModelKey, L"TempFilePath", RRF_RT_REG_SZ | (view == KEY_WOW64_32KEY ? RRF_SUBKEY_WOW6432KEY : RRF_SUBKEY_WOW6464KEY), nullptr, read, &size), ERROR_SUCCESS);
        EXPECT_STREQ(read, path);
    }
    // Open fails, the base and the model key are made, then written.
    EXPECT_GE(log.Count({"QZKAPA64 #4 ", "VEXOR QZ-100 Demo", "-> 2"}), 2u);
    // The access mask shows the view: KEY_ALL_ACCESS is 0xF003F, and the 64-bit flag 0x100 makes
    // it 0xF013F, while the 32-bit flag 0x200 gives 0xF023F on the next line.
    EXPECT_GE(log.Count({"QZKAPA64 #2 ", "path=SOFTWARE\\VEXOR\\PRINTER ", "access=0xF013F"}), 1u);
    EXPECT_GE(log.Count({"QZKAPA64 #2 ", "path=SOFTWARE\\VEXOR\\PRINTER ", "access=0xF023F"}), 1u);
    // An exact count, unlike those above: the model key is created once in each view and with the
    // access list, so a second create would show here.
    EXPECT_EQ(log.Count({"QZKAPA64 #2 ", "VEXOR QZ-100 Demo", "acl=1", "-> 0"}), 2u);
    EXPECT_EQ(log.Count({"QZKAPA64 #15 ", "name=TempFilePath", "-> 0"}), 2u);
    EXPECT_GE(log.Count({"QZKAPA64 #7 "}), 4u);

    wchar_t read[260] = {};
    DWORD size = sizeof(read);
    // Id 114 has the same key and value name as 103. Asking for the 32-bit view also shows that
    // the write reached it.
    EXPECT_EQ(reg.QueryIdValue(114, read, &size, kView32), 0) << "two ids, one value";
    EXPECT_STREQ(read, path);
    // With no buffer and a size of 0 the call still succeeds and gives the bytes needed: 11
    // characters and the terminator make 24.
    size = 0;
    EXPECT_EQ(reg.QueryIdValue(103, nullptr, &size, 0), 0);
    EXPECT_EQ(size, sizeof(path)) << "a null buffer asks for the size";
}

// The older list deletes its values of the model key only: the printer
// key's value of the same name stays, and every other id, the port values
// 141-143 among them, is not deletable (2) and deletes nothing.
TEST_F(RegOfDemo, OlderListDeletesItsModelKeyValuesOnly) {
    // Each value name is also planted here, one level below the model key, to catch a delete that
    // picks the wrong key.
    const std::wstring printerKey = std::wstring(kModelKey) + L"\\" + DemoPrinter();
    const struct {
        RegValueId id;
        const wchar_t* key;
        const wchar_t* name;
        int result;
    } rows[] = {
        {103, kModelKey, L"TempFilePath", 0},
        {114, kModelKey, L"TempFilePath", 0},
        {105, kModelKey, L"VXFilesPath", 0},
        {111, kModelKey, L"PaperCheck", 0},
        {151, kModelKey, L"QTMSetting", 0},
        {107, kModelKey, L"PMFlag", 2},
        {125, kModelKey, L"TempFilePathUser", 2},
        {110, kModelKey, L"VQPaperFlag", 2},
        {141, L"SOFTWARE\\VEXOR\\VQPrinter4\\LPT4\\Env", L"DevIDNoChkTime", 2},
        {142, L"SOFTWARE\\VEXOR\\VQPrinter4\\SHARE4\\Env", L"StatusNoChkTime", 2},
        {143, L"SOFTWARE\\VEXOR\\VQPrinter4\\SAgent4\\Env", L"SS_VQRcvCmdTimeOut", 2},
    };
    const DWORD planted = 5;
    // Asks for any type and no data, so it tells presence alone, in the one view given.
    auto exists = [](const std::wstring& key, const wchar_t* name, REGSAM view) {
        const DWORD flags = RRF_RT_ANY | (view == KEY_WOW64_32KEY ? RRF_SUBKEY_WOW6432KEY : RRF_SUBKEY_WOW6464KEY);
        return RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, flags, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    };
    // Each row plants the value in both keys and both views, deletes through the store, compares
    // and cleans up. Both 103 and 114 use TempFilePath, so a value left over from one row would
    // blur the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
            for (const std::wstring& key : {std::wstring(row.key), printerKey}) {
                HKEY opened = nullptr;
                ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr,
                                          &opened, nullptr),
                          ERROR_SUCCESS);
                RegSetValueExW(opened, row.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&planted), sizeof planted);
                RegCloseKey(opened);
            }
        EXPECT_EQ(reg.DeleteValue(nullptr, nullptr, row.id, kViewBoth), row.result);
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            // A result of 0 has to go with a value that is gone, and 2 with a value that is still
            // there, in each view.
            EXPECT_EQ(exists(row.key, row.name, view), row.result != 0) << (view == KEY_WOW64_32KEY ? "32" : "64");
            EXPECT_TRUE(exists(printerKey, row.name, view)) << "the printer key's value stays";
        }
        // Removes whatever the store left. The keys stay; a key that cannot be opened has nothing
        // to clean.
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
            for (const std::wstring& key : {std::wstring(row.key), printerKey}) {
                HKEY opened = nullptr;
                if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS)
                    continue;
                RegDeleteValueW(opened, row.name);
                RegCloseKey(opened);
            }
    }
}

TEST_F(RegOfDemo, OlderListReadsTheIdSizeButNeverPastTheCallersBuffer) {
    BYTE status[300];
    std::memset(status, 0x5A, sizeof(status));
    // Stores 300 bytes under an id whose table size is 256. This call takes the caller's size, so
    // the value can be larger than the id allows for a read.
    ASSERT_EQ(reg.SetIdValueAt(nullptr, nullptr, 102, REG_BINARY, status, 300, 0), 0);

    BYTE big[512];
    DWORD size = sizeof(big);
    // The buffer has 512 bytes, but the read asks for no more than the 256 of the id, which is too
    // few for the 300 stored.
    EXPECT_EQ(reg.QueryValue(nullptr, nullptr, 102, big, &size, 0), ERROR_MORE_DATA) << "only 256 bytes are read";
    BYTE small[8 + 4];
    // Filled with a byte other than the stored 0x5A, so that a write past the 8 bytes announced
    // would change the last four.
    std::memset(small, 0xEE, sizeof(small));
    size = 8;
    EXPECT_EQ(reg.QueryValue(nullptr, nullptr, 102, small, &size, 0), ERROR_MORE_DATA);
    for (int i = 8; i < 12; ++i) EXPECT_EQ(small[i], 0xEE) << "guard byte " << i;

    // Seven characters and the terminator are 16 bytes, so the 8-byte buffer is too small and the
    // 520-byte one holds them.
    const wchar_t serial[] = L"SN-0001";
    ASSERT_EQ(reg.SetValue(nullptr, nullptr, 159, REG_DWORD, serial, sizeof(serial), 0), 0);
    wchar_t text[4];
    size = sizeof(text);
    EXPECT_EQ(reg.QueryValue(nullptr, nullptr, 159, text, &size, 0), ERROR_MORE_DATA) << "159 keeps the caller's size";
    wchar_t whole[260];
    size = sizeof(whole);
    EXPECT_EQ(reg.QueryValue(nullptr, nullptr, 159, whole, &size, 0), 0);
    EXPECT_STREQ(whole, serial) << "written as REG_SZ whatever the caller's type";
}

// The stored text fills all 260 characters and has no terminator. The read must put one into the
// last character of the buffer, index 259, giving up an A for it, and leave index 260, just past
// the announced 520 bytes, alone.
TEST_F(RegOfDemo, TextValuesEndWithinTheBuffer) {
    // 520 bytes, no terminator. The character after them is set too: the
    // registry counts in a terminator that follows the given bytes.
    wchar_t full[261];
    wmemset(full, L'A', 261);
    ASSERT_EQ(reg.SetIdValue(125, full, 260 * sizeof(wchar_t), 0), 0);
    wchar_t read[261];
    wmemset(read, L'#', 261);
    DWORD size = 520;
    EXPECT_EQ(reg.QueryIdValue(125, read, &size, 0), 0);
    EXPECT_EQ(read[259], 0);
    EXPECT_EQ(read[260], L'#');
}

TEST_F(RegOfDemo, LegacyPortKeysAreSkippedAndReportNothingRead) {
    // Planted without the store, so there is a real value that the older calls could read,
    // overwrite or delete.
    wchar_t path[] = L"C:\\Ports\\vq.dll";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEXOR\\VQPrinter4\\VQAPI4", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<BYTE*>(path), sizeof(path));
    RegCloseKey(key);

    StandinLogCapture log;
    wchar_t text[260];
    // Filled with text, because a call that reports success but leaves the buffer alone would hand
    // its caller whatever was there.
    wmemset(text, L'#', 260);
    DWORD size = sizeof(text);
    // The older QueryValue reports success for id 135 but with a size of 0 and an empty text, so a
    // caller has to look at the size and not just at the code.
    EXPECT_EQ(reg.QueryValue(nullptr, nullptr, 135, text, &size, 0), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(text[0], 0) << "no stale text is left to use";
    EXPECT_EQ(log.Count({"VQAPI4"}), 0u) << "the registry is not touched";
    EXPECT_EQ(reg.SetValue(nullptr, nullptr, 135, REG_SZ, path, sizeof(path), 0), 0);
    EXPECT_EQ(reg.DeleteValue(nullptr, nullptr, 135, 0), 0);

    // The size has to be set again, since the call above left it at 0. QueryIdValue does read id
    // 135, and finding the planted path also shows that the older set and delete changed nothing.
    size = sizeof(text);
    EXPECT_EQ(reg.QueryIdValue(135, text, &size, 0), 0);
    EXPECT_STREQ(text, path);
    EXPECT_EQ(log.Count({"QZKAPA64 #4 ", "path=SOFTWARE\\VEXOR\\VQPrinter4\\VQAPI4", "-> 0"}), 1u);
    EXPECT_EQ(log.Count({"QZKAPA64 #11 ", "name=Path"}), 1u);
}

// The same tree is made in both views and removed in one, then in the other, so a delete that
// ignored its view would show at once.
TEST_F(RegOfDemo, TreeDeleteGoesThroughTheBrokerInEachView) {
    const wchar_t* base = L"SOFTWARE\\VEXOR\\QZ Test Tree";
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEXOR\\QZ Test Tree\\a\\b", 0, nullptr, 0,
                                  KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEXOR\\QZ Test Tree\\c", nullptr, REG_SZ, L"x", 4);
    }
    StandinLogCapture log;
    EXPECT_EQ(reg.DeleteKeyTreeViews(base, kView32), 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, base, KEY_WOW64_32KEY));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, base, KEY_WOW64_64KEY)) << "the other view keeps its key";
    // Ordinals stand for broker operations. Base, a and a\b are three keys in the 32-bit view,
    // hence at least three successful opens below.
    EXPECT_GE(log.Count({"QZKAPA64 #19 "}), 1u);
    EXPECT_GE(log.Count({"QZKAPA64 #9 "}), 2u);
    // Opened without following a link, each key goes by its handle, never
    // by a delete by name that would follow one.
    EXPECT_GE(log.Count({"QZKAPA64 #4 ", "-> 0"}), 3u);
    EXPECT_EQ(log.Count({"QZKAPA64 #6 "}), 0u);

    // Asked for both views, the call reports 1 because one of them has no such key, yet it still
    // goes on and deletes the other one.
    EXPECT_EQ(reg.DeleteKeyTreeViews(base, kViewBoth), 1) << "the 32-bit key is gone already";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, base, KEY_WOW64_64KEY));
}

// The tree delete of the model key tree, where every user may make a
// registry link: the link goes, the key it points to stays whole.
constexpr wchar_t kTarget[] = L"SOFTWARE\\QZ Test Link Target";
// A link stores its target as a native path, in which HKEY_LOCAL_MACHINE is written
// \Registry\Machine. The Win32 form above is for the ordinary calls.
constexpr wchar_t kTargetNative[] = L"\\Registry\\Machine\\SOFTWARE\\QZ Test Link Target";
constexpr wchar_t kTree[] = L"SOFTWARE\\VEXOR\\QZ Test Linked Tree";

// The target's value, read by the path given (through the link or
// straight). A key without subkeys, which a delete by name would take.
bool TargetIsWhole(const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    // Opened without REG_OPTION_OPEN_LINK, so a path that is a link leads on to its target. That
    // lets one function check both the link and the target itself.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != 0) return false;
    DWORD value = 0, size = sizeof value, type = 0;
    const bool kept = RegQueryValueExW(key, L"Keep", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == 0 &&
                      type == REG_DWORD && value == 42;
    RegCloseKey(key);
    return kept;
}

// The links have to go first. An ordinary open follows a link, so emptying the tree through kTree
// while that is a link would empty the target. Missing keys are passed over, so it can run before
// and after each case.
void RemoveTestKeys() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        DeleteLink(std::wstring(kTree) + L"\\Link", view);
        DeleteLink(kTree, view);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTree, 0, KEY_ALL_ACCESS | view, &key) == 0) {
            RegDeleteTreeW(key, nullptr);
            RegCloseKey(key);
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTree, view, 0);
        }
    }
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTarget);
}

// Setting the value also creates the key when it is missing. The 42 is what TargetIsWhole looks
// for.
bool MakeTarget() {
    const DWORD keep = 42;
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kTarget, L"Keep", REG_DWORD, &keep, sizeof keep) == 0;
}

// A subkey of the tree, in either view, or the removed key itself is a
// link (REG_OPTION_CREATE_LINK and a SymbolicLinkValue of type REG_LINK) to
// a key outside the tree.
TEST_F(RegOfDemo, TreeDeleteRemovesALinkAndLeavesItsTargetWhole) {
    // A failed ASSERT leaves the test by returning, so the cleaning sits in a destructor, which
    // runs on that way out too.
    struct Removal {
        ~Removal() { RemoveTestKeys(); }
    } removal;
    const std::wstring subkey = std::wstring(kTree) + L"\\Link";
    // The view is given twice, once as the store's own constant and once as the Windows flag for
    // the checks; the two must agree in each row.
    const struct {
        const char* name;
        std::wstring link;
        int view;
        REGSAM bits;
    } cases[] = {
        {"a subkey, 64-bit view", subkey, kView64, KEY_WOW64_64KEY},
        {"a subkey, 32-bit view", subkey, kView32, KEY_WOW64_32KEY},
        {"the removed key itself", kTree, kView64, KEY_WOW64_64KEY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTestKeys();
        ASSERT_TRUE(MakeTarget());
        // Ordinary keys beside the link show that the recursion still removes those. In the last
        // case kTree has to become a link itself, so no plain key may be made there first.
        if (c.link != kTree) {
            HKEY plain = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kTree) + L"\\Plain\\Deeper").c_str(), 0,
                                      nullptr, 0, KEY_ALL_ACCESS | c.bits, nullptr, &plain, nullptr),
                      0);
            RegCloseKey(plain);
        }
        ASSERT_TRUE(MakeLink(c.link, c.bits, kTargetNative));
        // Checks the premise: if the link led nowhere, the target would survive any delete and the
        // test would prove nothing.
        ASSERT_TRUE(TargetIsWhole(c.link, c.bits)) << "the link leads to the target";

        EXPECT_EQ(reg.DeleteKeyTreeViews(kTree, c.view), 0);
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kTree, c.bits)) << "the tree is gone";
        HKEY link = nullptr;
        // Opens the link itself and not what it points to. A plain open would report on the target
        // and could not tell whether the link is still there.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.link.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | c.bits, &link),
                  ERROR_FILE_NOT_FOUND)
            << "the link is gone";
        if (link) RegCloseKey(link);
        EXPECT_TRUE(TargetIsWhole(kTarget, KEY_WOW64_64KEY));
    }
}

// Every road of the store that writes a value, makes a key or deletes a
// value, at a key of the model tree that a user made a link to a key
// outside it: the write fails and the target is neither made nor changed.
constexpr wchar_t kLinkedModel[] = L"SOFTWARE\\VEXOR\\PRINTER\\QZ Test Linked Model";
constexpr wchar_t kLinkedKey[] = L"SOFTWARE\\VEXOR\\PRINTER\\QZ Test Linked Model\\Linked Printer";
// Here the link is an inner level of the path and not its end, so a check of just the last key
// would miss it.
constexpr wchar_t kBelowLinkedKey[] =
    L"SOFTWARE\\VEXOR\\PRINTER\\QZ Test Linked Model\\Linked Printer\\Below";
// This parent exists in each case while the target below it may not, so a create that followed the
// link would succeed in making the target.
constexpr wchar_t kMadeParent[] = L"SOFTWARE\\QZ Test Link Made";
constexpr wchar_t kMade[] = L"SOFTWARE\\QZ Test Link Made\\Made";
constexpr wchar_t kMadeNative[] = L"\\Registry\\Machine\\SOFTWARE\\QZ Test Link Made\\Made";

// The link goes before the model key above it, since a key with subkeys cannot be deleted. Results
// are ignored because the keys may not be there yet.
void RemoveLinkedKeys() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        DeleteLink(kLinkedKey, view);
        DeleteLink(kLinkedModel, view);
    }
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kMadeParent);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kMadeParent, KEY_WOW64_64KEY, 0);
}

// A word read by path in one view, 0xFFFFFFFF when missing.
DWORD ReadDword(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM view) {
    DWORD value = 0, size = sizeof value;
    // The flags fix the view, and a value of a type other than REG_DWORD also counts as missing.
    const DWORD flags = RRF_RT_REG_DWORD | (view == KEY_WOW64_32KEY ? RRF_SUBKEY_WOW6432KEY : RRF_SUBKEY_WOW6464KEY);
    return RegGetValueW(root, path, name, flags, nullptr, &value, &size) == 0 ? value : 0xFFFFFFFF;
}

// The values of the target by name and data.
std::vector<std::pair<std::wstring, std::vector<BYTE>>> MadeValues() {
    // A snapshot to compare before and after a write. A missing target gives an empty list.
    std::vector<std::pair<std::wstring, std::vector<BYTE>>> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMade, 0, KEY_READ | KEY_WOW64_64KEY, &key) != 0) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        BYTE data[256];
        // Both lengths are set on each turn because the call overwrites them with what it
        // returned, and the next name or value could be longer.
        DWORD length = 256, size = sizeof data;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, data, &size) != 0) break;
        values.emplace_back(name, std::vector<BYTE>(data, data + size));
    }
    RegCloseKey(key);
    return values;
}

// The target's subkeys by name.
std::vector<std::wstring> MadeSubkeys() {
    // The counterpart for keys: a subkey made through the link would leave the values unchanged
    // and show only here.
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMade, 0, KEY_READ | KEY_WOW64_64KEY, &key) != 0) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != 0) break;
        names.emplace_back(name);
    }
    RegCloseKey(key);
    return names;
}

struct LinkedWriteCase {
    const char* name;
    bool (*write)(CReg& reg, int view, REGSAM bits);  // true: the store reports success
};

// Differs from the 42 under Keep, so a write that got through can be told from the original. It
// stands at namespace scope because the table's lambdas capture nothing, which lets them convert
// to plain function pointers.
const DWORD kPlanted = 7;

// The store's calls report success differently: sets, deletes and CreateKeyOfType with 0,
// CreateKeyWithAclViews with 1. Each lambda turns that into true, so the test can treat the rows
// alike. A new way of writing in the store needs a row here.
const LinkedWriteCase kLinkedWrites[] = {
    {"a value by id, through the broker",
     [](CReg& reg, int view, REGSAM) {
         return reg.SetIdValueAt(kLinkedKey, L"Planted", kRegAtPath, REG_DWORD, &kPlanted, 4, view) == 0;
     }},
    {"a value set directly",
     [](CReg& reg, int view, REGSAM) {
         return reg.SetValueDirect(kLinkedKey, L"Planted", kRegAtPath, REG_DWORD, &kPlanted, 4, view) == 0;
     }},
    {"a value deleted, through the broker",
     [](CReg& reg, int view, REGSAM) { return reg.DeleteValue(kLinkedKey, L"Keep", kRegAtPath, view) == 0; }},
    {"a key with the every-user list, through the broker",
     [](CReg& reg, int view, REGSAM) { return reg.CreateKeyWithAclViews(kLinkedKey, nullptr, view, kRouteByPath) == 1; }},
    {"a key with the every-user list, directly",
     [](CReg& reg, int view, REGSAM) { return reg.CreateKeyWithAclViews(kLinkedKey, nullptr, view, kRouteDirect) == 1; }},
    {"a key below the link, with the every-user list, directly",
     [](CReg& reg, int view, REGSAM) {
         return reg.CreateKeyWithAclViews(kBelowLinkedKey, nullptr, view, kRouteDirect) == 1;
     }},
    {"a key of a type, through the broker",
     [](CReg& reg, int, REGSAM bits) {
         // With this key type the create takes the broker; the last row uses kKeyElevationPolicy
         // to have the same create done directly.
         return reg.CreateKeyOfType(kLinkedKey, kKeyGivenPath, 0, KEY_ALL_ACCESS | bits, nullptr, nullptr) == 0;
     }},
    {"a key of a type, directly",
     [](CReg& reg, int, REGSAM bits) {
         return reg.CreateKeyOfType(kLinkedKey, kKeyElevationPolicy, 0, KEY_ALL_ACCESS | bits, nullptr, nullptr) == 0;
     }},
};

// Runs 8 writes in 2 views with the target present or missing, 32 rounds in all. With the target
// missing, a followed link would create it; with it present, a followed link would change or
// delete its values.
TEST_F(RegOfDemo, WritesRefuseAKeyThatIsALink) {
    struct Removal {
        ~Removal() { RemoveLinkedKeys(); }
    } removal;
    for (const LinkedWriteCase& c : kLinkedWrites) {
        for (const auto& [view, bits] : {std::pair<int, REGSAM>{kView64, KEY_WOW64_64KEY}, {kView32, KEY_WOW64_32KEY}}) {
            SCOPED_TRACE(std::string(c.name) + (view == kView64 ? ", 64-bit view" : ", 32-bit view"));
            for (const bool targetThere : {false, true}) {
                SCOPED_TRACE(targetThere ? "the target holding Keep" : "the target missing");
                // Also drops what the round before left, which matters after a failed expectation,
                // since those let the loop go on.
                RemoveLinkedKeys();
                HKEY parent = nullptr;
                ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMadeParent, 0, nullptr, 0,
                                          KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &parent, nullptr),
                          0);
                RegCloseKey(parent);
                ASSERT_TRUE(MakeLink(kLinkedKey, bits, kMadeNative));
                if (targetThere) {
                    const DWORD keep = 42;
                    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kMade, L"Keep", REG_DWORD, &keep, sizeof keep), 0);
                    ASSERT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kLinkedKey, L"Keep", bits), 42u) << "the link leads there";
                } else {
                    // Without a target there is no value to read through the link, so the link is
                    // proved by creating a key through it and seeing the target appear. That
                    // target is then deleted, which restores the missing state the round is about.
                    HKEY through = nullptr;
                    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLinkedKey, 0, nullptr, 0, KEY_ALL_ACCESS | bits,
                                              nullptr, &through, nullptr),
                              0);
                    RegCloseKey(through);
                    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kMade, KEY_WOW64_64KEY)) << "the link leads there";
                    ASSERT_EQ(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kMade, KEY_WOW64_64KEY, 0), 0);
                }
                // Taken after the set-up and right before the write, so any difference comes from
                // the store.
                const auto before = MadeValues();
                const auto subkeysBefore = MadeSubkeys();

                // Failing is part of the rule: a store that spared the target but reported success
                // would let its caller believe the value was written.
                EXPECT_FALSE(c.write(reg, view, bits)) << "a link is a failed write";
                EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kMade, KEY_WOW64_64KEY), targetThere);
                EXPECT_EQ(MadeValues(), before);
                EXPECT_EQ(MadeSubkeys(), subkeysBefore) << "nothing made below the target";
            }
        }
    }
}

// The query of a key's link value, on every level a create walks and on the
// key a write opens: only "no such value" or a value of another type clears it.
TEST(RegLinks, AKeyThatCannotBeAskedIsTakenForALink) {
    // ERROR_MORE_DATA counts as an answer, because the type is known even when the data does not
    // fit: REG_LINK is a link and REG_BINARY is not. After other errors, such as access denied or
    // a deleted key, nothing is known and the key is treated as a link, whatever type is passed
    // along.
    const struct {
        LONG queried;
        DWORD type;
        bool link;
    } cases[] = {
        {ERROR_SUCCESS, REG_LINK, true},
        {ERROR_SUCCESS, REG_SZ, false},
        {ERROR_MORE_DATA, REG_LINK, true},
        {ERROR_MORE_DATA, REG_BINARY, false},
        {ERROR_FILE_NOT_FOUND, REG_NONE, false},
        {ERROR_FILE_NOT_FOUND, REG_LINK, false},  // a failed query leaves no type
        {ERROR_KEY_DELETED, REG_NONE, true},
        {ERROR_ACCESS_DENIED, REG_NONE, true},
        {ERROR_INVALID_HANDLE, REG_SZ, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reg_internal::AnswersLink(c.queried, c.type), c.link) << c.queried << " type " << c.type;
}

// The first call has to refuse with 5 while the value is there and leave the key. Once the value
// is gone, the key goes through DeleteKeyIfEmpty, so both entry points are covered.
TEST_F(RegOfDemo, DeleteIfEmptyKeepsAKeyWithAValue) {
    const wchar_t* path = L"SOFTWARE\\VEXOR\\QZ Test Empty";
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, path, L"v", REG_SZ, L"x", 4);
    EXPECT_EQ(reg.DeleteKeyIfEmptyViews(path, kView64), 5);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY));
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, path, L"v");
    EXPECT_EQ(reg.DeleteKeyIfEmpty(path, kView64), 0);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY));
}

TEST(RegBroker, MissingBrokerFailsRoutedStepsWithThirteenOnly) {
    std::wstring name = VariantPrinter(L"NoBroker", {FileKey(L"QZKAPA0164", nullptr)});
    TestPrinterHandle printer(name);
    CReg reg;
    // Init gives 0 for want of a broker, but the store can still be used for keys that do not need
    // one.
    EXPECT_EQ(reg.Init(name.c_str(), L"QZ Test NoBroker", printer.get()), 0);
    wchar_t text[260];
    DWORD size = sizeof(text);
    // A routed read gives 13, which keeps a missing broker apart from a missing value, while the
    // write to both views gives just 1.
    EXPECT_EQ(reg.QueryIdValue(103, text, &size, 0), 13);
    EXPECT_EQ(reg.SetIdValue(103, L"x", 4, kViewBoth), 1);
    const wchar_t data[] = L"direct";
    EXPECT_EQ(reg.SetIdValue(4, data, sizeof(data), 0), 0) << "the printer's driver-data key is not routed";
    size = sizeof(text);
    // Reading the text back shows that the write really took place without the broker and did not
    // merely report success.
    EXPECT_EQ(reg.QueryIdValue(4, text, &size, 0), 0);
    EXPECT_STREQ(text, data);
}

struct BrokerKeyCase {
    // Used twice: as the test name and, widened character by character, in the name of the
    // printer, which gives each case its own. The widening holds for plain ASCII only.
    const char* name;
    const wchar_t* value;
};

class RegBrokerKey : public testing::TestWithParam<BrokerKeyCase> {};

// A value with a directory part, relative or absolute, is refused even when it names a library
// that exists, as advapi32.dll does. A bare name that is not there ends the same way: Init gives 0
// and no broker is bound.
TEST_P(RegBrokerKey, OnlyAFileOfTheDriverFolderIsLoaded) {
    std::wstring name = VariantPrinter(std::wstring(L"Broker") + std::wstring(GetParam().name, GetParam().name + strlen(GetParam().name)),
                                       {FileKey(L"QZKAPA0164", GetParam().value)});
    TestPrinterHandle printer(name);
    CReg reg;
    EXPECT_EQ(reg.Init(name.c_str(), L"M", printer.get()), 0);
    EXPECT_FALSE(reg.IsBrokerLoaded());
}

INSTANTIATE_TEST_SUITE_P(Values, RegBrokerKey,
                         testing::Values(BrokerKeyCase{"Error", L"Error"}, BrokerKeyCase{"Empty", L""},
                                         BrokerKeyCase{"Relative", L"..\\QZKAPA64.DLL"},
                                         BrokerKeyCase{"Absolute", L"C:\\windows\\system32\\advapi32.dll"},
                                         BrokerKeyCase{"Absent", L"NOSUCH64.DLL"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A broker lacking one ordinal is still bound. The write of id 111 works because it does not need
// ordinal 11; the read does, and gives 13.
TEST(RegBroker, ShortBrokerBindsAndFailsOnlyTheMissingOrdinal) {
    std::wstring name = VariantPrinter(L"ShortBroker", {FileKey(L"QZKAPA0164", L"QZKAPX64.DLL")});
    TestPrinterHandle printer(name);
    CReg reg;
    ASSERT_EQ(reg.Init(name.c_str(), L"QZ Test ShortBroker", printer.get()), 1);
    DWORD one = 1, read = 0, size = 4;
    EXPECT_EQ(reg.SetIdValue(111, &one, 4, 0), 0);
    EXPECT_EQ(reg.QueryIdValue(111, &read, &size, 0), 13) << "ordinal 11 is missing";
    // The direct read does not use the broker, so its 2 comes from the value not being there.
    EXPECT_EQ(reg.QueryValueDirect(nullptr, nullptr, 151, &read, &size, 0), 2) << "QTMSetting was never written";
}

// A policy key under the platform's elevation-policy key, with the values
// the registration writes; removed again when this goes.
class PolicyKey {
public:
    // The top key is the part of the name before its first backslash, or the whole name when it
    // has none. For "{x}\Other}" the key made is Other} below {x}, and {x} is what the destructor
    // has to remove. A failed create is not reported, so callers check Exists before they rely on
    // the key.
    PolicyKey(const std::wstring& name, const wchar_t* appName, const std::wstring& appPath)
        : m_path(std::wstring(kPolicies) + L"\\" + name),
          m_top(std::wstring(kPolicies) + L"\\" + name.substr(0, name.find(L'\\'))) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return;
        // The registry counts bytes with the terminator: 12 characters of QZPREP01.EXE make 26.
        RegSetValueExW(key, L"AppName", 0, REG_SZ, reinterpret_cast<const BYTE*>(appName),
                       static_cast<DWORD>((wcslen(appName) + 1) * sizeof(wchar_t)));
        RegSetValueExW(key, L"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(appPath.c_str()),
                       static_cast<DWORD>((appPath.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // Deletes by name and ignores the result, so it does no harm when the store has already
    // removed the key.
    ~PolicyKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_top.c_str()); }
    bool Exists() const { return KeyExists(HKEY_LOCAL_MACHINE, m_path.c_str(), 0); }

    static constexpr const wchar_t* kPolicies = L"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";

private:
    std::wstring m_path;
    std::wstring m_top;  // the key under the policies' key that holds it
};

// The stored GUID is text every user may write: only a well-formed GUID
// names a key, and only a key with the values the registration wrote for
// the driver (AppPath its data file's folder, APP1's AppName the data
// file's pre-print program, QZPREP01.EXE) is deleted.
TEST_F(RegOfDemo, ElevationPolicyRemoval) {
    BYTE info[4096];
    DWORD needed = 0;
    // Level 2 fills the buffer with a structure whose pointers lead to strings in the same buffer,
    // so the path is copied into a string of its own.
    ASSERT_TRUE(GetPrinterDriverW(printer->get(), nullptr, 2, info, sizeof(info), &needed));
    const std::wstring dataFile = reinterpret_cast<const DRIVER_INFO_2W*>(info)->pDataFile;
    // Cut before the last backslash, so the folder has no trailing one; the policies below are
    // planted with it in this form.
    const std::wstring folder = dataFile.substr(0, dataFile.rfind(L'\\'));
    const wchar_t* model = L"VEXOR QZ-100 Demo";

    // As the driver events make it: a fresh store with the broker bound.
    CReg store;
    // The API takes the buffer size in bytes, hence sizeof and not MAX_PATH. The "3" below the
    // driver directory is the folder of version 3 drivers.
    wchar_t drivers[MAX_PATH];
    GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(drivers), sizeof(drivers), &needed);
    store.BindLibrary(LoadLibraryW((std::wstring(drivers) + L"\\3\\QZKAPA64.DLL").c_str()));
    ASSERT_TRUE(store.IsBrokerLoaded());
    // Writes below the model key through the fixture's store, while the removal runs on the other
    // one. That one had no Init, so it gets the model name with each call.
    auto stored = [&](const wchar_t* name, const std::wstring& text) {
        return reg.SetIdValueAt(nullptr, name, 278, REG_SZ, text.c_str(),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), 0);
    };
    auto storedText = [&](const wchar_t* name) {
        wchar_t text[40] = {};
        DWORD size = sizeof(text);
        return reg.QueryIdValueAt(nullptr, name, 278, text, &size, 0) == 0 ? std::wstring(text) : L"<none>";
    };

    // Upper and lower case hex digits are mixed on purpose: the GUID has to be accepted at the end
    // of the test.
    const wchar_t* guid = L"01234567-89AB-cdef-0123-456789abcdef";
    PolicyKey ours(L"{" + std::wstring(guid) + L"}", L"QZPREP01.EXE", folder);
    ASSERT_TRUE(ours.Exists());
    // The number selects APP1 or APP2. With 3 the call gives 0 and touches nothing.
    EXPECT_EQ(store.RemoveElevationPolicy(model, 3, dataFile.c_str()), 0);
    reg.DeleteValue(nullptr, L"APP1", 278, 0);
    // Nothing stored counts as done, so the answer is 1, and the policy of the driver stays
    // because no text names it.
    EXPECT_EQ(store.RemoveElevationPolicy(model, 1, dataFile.c_str()), 1) << "no stored GUID";
    EXPECT_TRUE(ours.Exists());

    // Texts that are no GUID name no key, even one made to match them.
    for (const wchar_t* text : {L"x}\\Other", L"01234567-89ab-cdef-0123-456789abcdeg",
                                L"01234567+89ab-cdef-0123-456789abcdef", L"01234567-89ab-cdef-0123-456789abcde"}) {
        SCOPED_TRACE(testing::Message() << std::string(text, text + wcslen(text)));
        // Planted with the right program and folder, so the shape of the text is the one thing
        // that can keep the key. The texts have a backslash, a last character that is no hex
        // digit, a plus in place of a dash, and 35 characters instead of 36.
        PolicyKey named(L"{" + std::wstring(text) + L"}", L"QZPREP01.EXE", folder);
        ASSERT_TRUE(named.Exists());
        ASSERT_EQ(stored(L"APP1", text), 0);
        EXPECT_EQ(store.RemoveElevationPolicy(model, 1, dataFile.c_str()), 0);
        EXPECT_TRUE(named.Exists());
        EXPECT_EQ(storedText(L"APP1"), text);
    }

    // A GUID of another program's policy, or of another program in the
    // driver's folder.
    const std::wstring elsewhere = L"89abcdef-0123-4567-89ab-cdef01234567";
    const std::wstring otherName = L"fedcba98-7654-3210-fedc-ba9876543210";
    // Each of the two differs from the driver's own policy in one value, the folder here and the
    // program on the next line, so both comparisons are tested separately.
    PolicyKey otherProgram(L"{" + elsewhere + L"}", L"QZPREP01.EXE", L"C:\\Program Files\\Other");
    PolicyKey otherInFolder(L"{" + otherName + L"}", L"OTHER.EXE", folder);
    for (const std::wstring& text : {elsewhere, otherName}) {
        ASSERT_EQ(stored(L"APP1", text), 0);
        EXPECT_EQ(store.RemoveElevationPolicy(model, 1, dataFile.c_str()), 0);
    }
    EXPECT_TRUE(otherProgram.Exists());
    EXPECT_TRUE(otherInFolder.Exists());
    // APP2's program is the one the tool library named for a printer: its
    // folder decides.
    ASSERT_EQ(stored(L"APP2", elsewhere), 0);
    EXPECT_EQ(store.RemoveElevationPolicy(model, 2, dataFile.c_str()), 0);
    EXPECT_TRUE(otherProgram.Exists());
    ASSERT_EQ(stored(L"APP2", otherName), 0);
    EXPECT_EQ(store.RemoveElevationPolicy(model, 2, dataFile.c_str()), 1);
    EXPECT_FALSE(otherInFolder.Exists());
    EXPECT_EQ(storedText(L"APP2"), L"<none>");

    // Comes last, so the driver's own policy has been there through all the refused calls. APP1
    // still holds the text of another program and is overwritten here.
    ASSERT_EQ(stored(L"APP1", guid), 0);
    EXPECT_EQ(store.RemoveElevationPolicy(model, 1, dataFile.c_str()), 1);
    EXPECT_FALSE(ours.Exists());
    EXPECT_EQ(storedText(L"APP1"), L"<none>") << "the GUID is deleted too";
}

TEST_F(RegOfDemo, DirectOperationsNeverUseTheBroker) {
    // Started after SetUp, so broker calls made while the store was bound are not counted and the
    // log has to stay empty.
    StandinLogCapture log;
    const wchar_t param[] = L"C:\\ktx.prm";
    // The direct pair works on the id's own key and name. The size read back is that of the text
    // with its terminator, 11 characters or 22 bytes.
    EXPECT_EQ(reg.SetValueDirect(nullptr, nullptr, 126, REG_BINARY, param, sizeof(param), 0), 0);
    wchar_t text[260];
    DWORD size = sizeof(text);
    EXPECT_EQ(reg.QueryValueDirect(nullptr, nullptr, 126, text, &size, 0), 0);
    EXPECT_STREQ(text, param);
    EXPECT_EQ(size, sizeof(param));
    // Id 151 is among those QueryValueDirect is asked for elsewhere, but the direct write does not
    // take it and gives 2.
    EXPECT_EQ(reg.SetValueDirect(nullptr, nullptr, 151, REG_DWORD, &size, 4, 0), 2) << "not writable directly";
    EXPECT_EQ(log.Lines().size(), 0u);
}

}  // namespace
