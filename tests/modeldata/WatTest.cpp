/*
 * Checks the watermark file behind a printer's settings object by working on real files and
 * comparing bytes. Use builds a printer variant, its handle and a model and deletes the old file;
 * the first accessor call then reads the file or makes it from the presets of the language module.
 * Setters change the table and counts in memory, and Save merges them into the file on disk. Tests
 * read the result back as bytes or through a second model from Again. Crafted, cut, random and
 * locked files show what a load accepts. The closing tests need no printer and hand a single
 * record to ComputeAspectRatio.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "modeldata/ModelData.h"
#include "tests/common/Mutations.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/RefusedWrites.h"
#include "tests/common/TestSupport.h"

namespace {

namespace rec = wat_record;

#if defined(_WIN64)
// Module file names and the keys that name them change with the bitness of the build. The English
// module brings 3 presets in language 0x0409, the Japanese one 4 in 0x0411.
constexpr wchar_t kEnglish[] = L"QZDRRS64.DLL";
constexpr wchar_t kJapanese[] = L"QZDRRE64.DLL";
constexpr wchar_t kFirstKey[] = L"UIRESModuleI64";
constexpr wchar_t kSecondKey[] = L"UIRES2ModuleI64";
#else
constexpr wchar_t kEnglish[] = L"QZDRRS32.DLL";
constexpr wchar_t kJapanese[] = L"QZDRRE32.DLL";
constexpr wchar_t kFirstKey[] = L"UIRESModuleI";
constexpr wchar_t kSecondKey[] = L"UIRES2ModuleI";
#endif
// This is the room for user marks behind the presets: with 3 presets the table holds 3 + 4 = 7
// records.
constexpr int kCapacity = 4;  // info word 62 of the demo model

// A printer of the demo model whose both language modules are the given
// one, so that the user's language does not choose.
std::wstring PrinterWithModule(const wchar_t* name, const wchar_t* module,
                               const wchar_t* cfgFile = L"QZDEMO.CFG") {
    return VariantPrinter(name, {FileKey(kFirstKey, module), FileKey(kSecondKey, module), FileKey(L"CfgFileI", cfgFile),
                                 FileKey(L"CfgFileI052B", nullptr)});
}

using TestModel = PrinterModelData;

// An empty string means that no path was given; Use asserts on it before it deletes files.
std::wstring WatPath(TestModel& model) {
    wchar_t path[MAX_PATH];
    return model.Flnx().GetWatFilePath(path, MAX_PATH, 2) ? path : L"";
}

// The result ends without a backslash, so callers add their own. A path that has no backslash
// comes back whole.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

// The pattern takes in the kept copies of every file in the folder, not just of this path. Tests
// that expect no copy, or one named exactly .old-version, need earlier ones gone.
void RemoveOldCopies(const std::wstring& path) {
    for (const auto& name : FilesMatching(FolderOf(path), L"*.old-version*")) DeleteFileW((FolderOf(path) + L"\\" + name).c_str());
}

// There is no check of the index, so the caller first asserts the size of the file. The pointer
// goes into the vector and ends with it.
const BYTE* RecordOf(const std::vector<BYTE>& file, int index) {
    return file.data() + kWatHeaderSize + static_cast<size_t>(index) * kWatRecordSize;
}

// The length is bounded by the field, so a name or path stored without a terminator does not read
// on into the next field.
std::wstring TextOf(const BYTE* record, size_t offset, size_t chars) {
    const auto* text = reinterpret_cast<const wchar_t*>(record + offset);
    return std::wstring(text, wcsnlen(text, chars));
}

// A user watermark made from a preset record.
std::vector<BYTE> UserMark(const BYTE* preset, const wchar_t* name) {
    std::vector<BYTE> record(preset, preset + kWatRecordSize);
    // The 64 bytes are 32 characters. Clearing them first supplies the terminator that the copy
    // below leaves out, so a name may have 31 characters at most.
    std::memset(record.data() + rec::kName, 0, 64);
    std::memcpy(record.data() + rec::kName, name, wcslen(name) * sizeof(wchar_t));
    PokeAt<DWORD>(record, rec::kResourceId, 0);
    // No preset has this position (theirs is 0), so a later test can tell that the user's own
    // settings came through.
    PokeAt<short>(record, rec::kPosition, -7);
    return record;
}

// Appends user marks the way the property sheets do: table, counts, save.
void AddUserMarks(TestModel& model, const std::vector<const wchar_t*>& names) {
    // A failed ASSERT returns from this helper only, and the calling test goes on. Presets and
    // user marks together must fit the table: with the English module, four user marks at most.
    int presets = 0, users = 0;
    ASSERT_EQ(model.GetPresetCount(&presets), 1);
    ASSERT_EQ(model.GetUserCount(&users), 1);
    std::vector<BYTE> table(model.GetTable(), model.GetTable() + (presets + users) * kWatRecordSize);
    for (const wchar_t* name : names) {
        std::vector<BYTE> mark = UserMark(table.data(), name);
        table.insert(table.end(), mark.begin(), mark.end());
    }
    // SetTable brings in the bytes but not how many marks they are. Save writes as many records as
    // the mark count says and puts the user count in the header, so both counts are raised before
    // it.
    ASSERT_EQ(model.SetTable(table.data(), table.size()), 1);
    ASSERT_EQ(model.SetUserCount(users + static_cast<int>(names.size())), 1);
    ASSERT_EQ(model.SetMarkCount(presets + users + static_cast<int>(names.size())), 1);
    // The qualified name runs CWat's own Save, whatever Save a derived class may have.
    ASSERT_EQ(model.CWat::Save(), 1);
}

// Each test calls Use first, since the members are empty until then. A test that wants the file
// read afresh writes it and then replaces model through Again.
class WatermarkFile : public testing::Test {
protected:
    void Use(const wchar_t* name, const wchar_t* module, const wchar_t* cfgFile = L"QZDEMO.CFG") {
        printerName = PrinterWithModule(name, module, cfgFile);
        printer = std::make_unique<TestPrinterHandle>(printerName);
        model = std::make_unique<TestModel>(printerName, printer->get());
        path = WatPath(*model);
        ASSERT_FALSE(path.empty());
        // The model supplies the path, so it is built before the file is deleted. That does no
        // harm, as the file is not read or made until the first accessor call.
        DeleteFileW(path.c_str());
        RemoveOldCopies(path);
    }
    // The files go with the test: some are a hundred megabytes.
    void TearDown() override {
        // The settings object goes before its file does. An empty path means that Use did not get
        // far enough to leave files.
        model.reset();
        if (path.empty()) return;
        DeleteFileW(path.c_str());
        RemoveOldCopies(path);
    }
    // A new settings object of the same printer, as the next export makes.
    std::unique_ptr<TestModel> Again() { return std::make_unique<TestModel>(printerName, printer->get()); }

    std::wstring printerName, path;
    // Declared before model and so destroyed after it, because the model is built on this handle.
    std::unique_ptr<TestPrinterHandle> printer;
    std::unique_ptr<TestModel> model;
};

TEST_F(WatermarkFile, FirstUseMakesThePresetsOfTheModule) {
    Use(L"WatEnglish", kEnglish);
    int count = -1;
    // This first accessor call is what makes the file, so it has to come before the bytes are
    // read.
    ASSERT_EQ(model->GetMarkCount(&count), 1);
    EXPECT_EQ(count, 3);
    std::vector<BYTE> file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), kWatHeaderSize + 3 * kWatRecordSize);
    // The header is packed without padding: a WORD for the language, a DWORD for the version at 2,
    // then the counts of presets and users and the capacity at 6, 10 and 14, 18 bytes in all. The
    // version therefore lies at an offset that is not a multiple of four.
    EXPECT_EQ(PeekAt<WORD>(file, 0), 0x0409) << "language of the module";
    EXPECT_EQ(PeekAt<DWORD>(file, 2), 0x1000u);
    EXPECT_EQ(PeekAt<int>(file, 6), 3);
    EXPECT_EQ(PeekAt<int>(file, 10), 0);
    EXPECT_EQ(PeekAt<int>(file, 14), kCapacity);

    wchar_t driverFolder[MAX_PATH];
    DWORD needed = 0;
    // The expected bitmap paths are built from the spooler's answer, as the driver folder differs
    // between machines. The size is passed in bytes, not characters.
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(driverFolder),
                                           sizeof driverFolder, &needed));
    struct Preset {
        const wchar_t* name;
        const wchar_t* bitmap;
        BYTE blue, green, red;
        WORD aspect;
    };
    // Colours R, B and Y; bitmaps of 800 x 200, a core header of 100 x 300
    // and 1000 x 1, whose ratio keeps the low 16 bits of 100000.
    const Preset presets[] = {{L"Confidential", L"QZWMCONF", 0, 0, 255, 400},
                              {L"Draft", L"QZWMDRFT", 255, 0, 0, 33},
                              {L"Copy", L"QZWMCOPY", 0, 255, 255, 34464}};
    // The aspect is width * 100 / height in whole numbers: 800 * 100 / 200 = 400, 100 * 100 / 300
    // = 33, and 1000 * 100 / 1 = 100000, of which 100000 - 65536 = 34464 remains.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<BYTE> record(RecordOf(file, i), RecordOf(file, i) + kWatRecordSize);
        const Preset& p = presets[i];
        EXPECT_EQ(PeekAt<WORD>(record, rec::kIndex), i);
        EXPECT_EQ(PeekAt<DWORD>(record, rec::kResourceId), 16001u + i);
        EXPECT_EQ(PeekAt<int>(record, rec::kKind), 2);
        EXPECT_EQ(TextOf(record.data(), rec::kName, 32), p.name);
        EXPECT_EQ(PeekAt<short>(record, rec::kPosition), 0);
        EXPECT_EQ(PeekAt<WORD>(record, rec::kStyle), 1);
        EXPECT_EQ(PeekAt<short>(record, rec::kSize), 50);
        EXPECT_EQ(PeekAt<short>(record, rec::kDensity), 20);
        // Colours are stored blue first with a zero fourth byte. Copy is yellow, bytes 0, 255,
        // 255, 0, which GetColor below hands back as the little-endian DWORD 0x00FFFF00.
        EXPECT_EQ(record[rec::kColour], p.blue);
        EXPECT_EQ(record[rec::kColour + 1], p.green);
        EXPECT_EQ(record[rec::kColour + 2], p.red);
        EXPECT_EQ(record[rec::kColour + 3], 0);
        EXPECT_EQ(TextOf(record.data(), rec::kBitmapPath, MAX_PATH),
                  std::wstring(driverFolder) + L"\\3\\" + p.bitmap + L".BMP");
        // The companion belongs in the folder of the watermark file, while the bitmap stays in the
        // driver's folder.
        EXPECT_EQ(TextOf(record.data(), rec::kCompanionPath, MAX_PATH), FolderOf(path) + L"\\" + p.bitmap + L".SWB");
        EXPECT_EQ(PeekAt<WORD>(record, rec::kAspectRatio), p.aspect);
    }
    int value = 0;
    ASSERT_EQ(model->GetAspectRatio(2, &value), 1);
    // The same 16 bits that read 34464 as a WORD give 34464 - 65536 = -31072 here.
    EXPECT_EQ(value, -31072) << "read back sign-extended";
    DWORD colour = 0;
    ASSERT_EQ(model->GetColor(2, &colour, 4), 1);
    EXPECT_EQ(colour, 0x00FFFF00u);
    wchar_t name[8];
    ASSERT_EQ(model->GetName(0, name, 8), 1);
    // A buffer of 8 takes 7 characters and the terminator. Cutting the name is no failure: the
    // call still returns 1.
    EXPECT_STREQ(name, L"Confide") << "cut to the caller's buffer";
    EXPECT_TRUE(model->errors.empty());
}

TEST_F(WatermarkFile, PresetsOfTheSecondModule) {
    Use(L"WatJapanese", kJapanese);
    int count = 0;
    ASSERT_EQ(model->GetPresetCount(&count), 1);
    ASSERT_EQ(count, 4);
    std::vector<BYTE> file = ReadFileBytes(path);
    EXPECT_EQ(PeekAt<WORD>(file, 0), 0x0411);
    // The bytes are in stored order, blue, green, red: green, cyan and magenta for the three
    // letters, and black where there is no letter.
    const BYTE expected[4][3] = {{0, 255, 0}, {255, 255, 0}, {255, 0, 255}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(RecordOf(file, i) + rec::kColour, expected[i], 3), 0)
            << "letters L, A, F; the fourth preset has no letter";
    }
    wchar_t name[64];
    ASSERT_EQ(model->GetName(3, name, 64), 1);
    EXPECT_EQ(wcslen(name), 31u) << "a 40-character name keeps 31 and the terminator";
    int aspect = -1;
    ASSERT_EQ(model->GetAspectRatio(3, &aspect), 1);
    // The accessor still succeeds; a picture that cannot be measured has the ratio 0.
    EXPECT_EQ(aspect, 0) << "a resource that is no bitmap";
}

TEST_F(WatermarkFile, AnotherLanguageRemakesThePresetsAndKeepsTheUsersMarks) {
    Use(L"WatLanguage", kEnglish);
    // The table of the first read holds 3 presets and 4 user marks; the new
    // language brings 4 presets, so the kept marks need a larger table.
    AddUserMarks(*model, {L"Mine 1", L"Mine 2", L"Mine 3", L"Mine 4"});
    model.reset();

    // Using the same name again points the existing printer at the other module. Its watermark
    // file stays, now in a language that no longer matches.
    PrinterWithModule(L"WatLanguage", kJapanese);
    model = Again();
    int marks = 0, presets = 0, users = 0;
    ASSERT_EQ(model->GetMarkCount(&marks), 1);
    model->GetPresetCount(&presets);
    model->GetUserCount(&users);
    EXPECT_EQ(presets, 4);
    EXPECT_EQ(users, 4);
    EXPECT_EQ(marks, 8);
    std::vector<BYTE> file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), kWatHeaderSize + 8 * kWatRecordSize);
    EXPECT_EQ(PeekAt<WORD>(file, 0), 0x0411);
    EXPECT_EQ(PeekAt<int>(file, 10), 4);
    for (int k = 0; k < 4; ++k) {
        // The user marks stood at 3 to 6 behind three presets and stand at 4 to 7 behind four, so
        // their stored index has to change with them.
        const BYTE* mark = RecordOf(file, 4 + k);
        EXPECT_EQ(TextOf(mark, rec::kName, 32), L"Mine " + std::to_wstring(k + 1));
        EXPECT_EQ(*reinterpret_cast<const WORD*>(mark + rec::kIndex), 4 + k) << "renumbered to its position";
        EXPECT_EQ(*reinterpret_cast<const short*>(mark + rec::kPosition), -7) << "the user's settings stay";
    }
    EXPECT_EQ(TextOf(RecordOf(file, 0), rec::kName, 32), L"\u793E\u5916\u79D8");
    EXPECT_TRUE(FilesMatching(FolderOf(path), L"*.old-version*").empty()) << "nothing was lost, nothing kept aside";

    // Back in the first language the marks move up again.
    model.reset();
    PrinterWithModule(L"WatLanguage", kEnglish);
    model = Again();
    ASSERT_EQ(model->GetMarkCount(&marks), 1);
    // The fourth preset is gone again, so 3 presets and 4 user marks remain and the first user
    // mark is back at index 3.
    EXPECT_EQ(marks, 7);
    wchar_t name[32];
    ASSERT_EQ(model->GetName(3, name, 32), 1);
    EXPECT_STREQ(name, L"Mine 1");
}

TEST_F(WatermarkFile, AnotherVersionIsReplacedAndKeptAside) {
    Use(L"WatVersion", kEnglish);
    AddUserMarks(*model, {L"Mine"});
    model.reset();
    std::vector<BYTE> old = ReadFileBytes(path);
    // Just the version changes. Language, counts and records stay valid, so the replacement below
    // can come from nothing else.
    PokeAt<DWORD>(old, 2, 0x0FFF);
    ASSERT_TRUE(WriteFileBytes(path, old));

    model = Again();
    int marks = 0;
    ASSERT_EQ(model->GetMarkCount(&marks), 1);
    EXPECT_EQ(marks, 3) << "presets only";
    EXPECT_EQ(ReadFileBytes(path).size(), kWatHeaderSize + 3 * kWatRecordSize);
    // The model reports the replacement exactly once, although several accessors could run into
    // it.
    EXPECT_EQ(model->errors, std::vector<std::wstring>{L"Version Error of wat file"});
    EXPECT_EQ(ReadFileBytes(path + L".old-version"), old) << "the user's marks are not destroyed";
}

// Files of the shared folder whose header claims what does not follow, as a
// write that stopped short leaves them, or room no model has, as any user
// may write it. Presets that are not whole make the file again (a copy kept
// aside); otherwise the whole user marks are read within the header's
// capacity, or the model's (4) when the header's is more or negative,
// raised to the marks read; the table holds the presets and that capacity,
// and a save writes the counts read.
struct CraftedWat {
    // This is also the name of the test case, so it has to be unique and made of letters and
    // digits.
    const char* what;
    // These go into the header as they stand, however little they agree with recordsInFile.
    int presets, users, capacity;
    int recordsInFile;
    int cut;  // bytes missing at the end
    bool madeAgain;
    // What the loaded model should report. Example: 3 presets and 2 users claimed with 4 records
    // present leave 4 - 3 = 1 whole user mark, and the capacity stays 4.
    int readUsers, readCapacity;
};

class CraftedWatermarkFile : public WatermarkFile, public testing::WithParamInterface<CraftedWat> {};

TEST_P(CraftedWatermarkFile, ReadsWhatIsWholeOrIsMadeAgain) {
    const CraftedWat& c = GetParam();
    Use(L"WatCrafted", kEnglish);
    int marks = 0;
    ASSERT_EQ(model->GetMarkCount(&marks), 1);
    // A file made by the model itself supplies a valid language and version, so that the counts
    // and the length are what decides the outcome.
    std::vector<BYTE> good = ReadFileBytes(path);
    std::vector<BYTE> crafted(kWatHeaderSize + static_cast<size_t>(c.recordsInFile) * kWatRecordSize, 0);
    std::memcpy(crafted.data(), good.data(), kWatHeaderSize);
    // The three presets are repeated to fill the records claimed, so the user marks of these files
    // are copies of presets.
    for (int i = 0; i < c.recordsInFile; ++i)
        std::memcpy(crafted.data() + kWatHeaderSize + static_cast<size_t>(i) * kWatRecordSize, RecordOf(good, i % 3),
                    kWatRecordSize);
    PokeAt<int>(crafted, 6, c.presets);
    PokeAt<int>(crafted, 10, c.users);
    PokeAt<int>(crafted, 14, c.capacity);
    crafted.resize(crafted.size() - static_cast<size_t>(c.cut));
    ASSERT_TRUE(WriteFileBytes(path, crafted));

    model = Again();
    // A file made again has the module's 3 presets whatever the crafted header claimed; otherwise
    // the header's count stands.
    const int presets = c.madeAgain ? 3 : c.presets;
    int users = -1, capacity = -1;
    ASSERT_EQ(model->GetMarkCount(&marks), 1);
    ASSERT_EQ(model->GetUserCount(&users), 1);
    ASSERT_EQ(model->GetExtraCount(&capacity), 1);
    EXPECT_EQ(marks, presets + c.readUsers);
    EXPECT_EQ(users, c.readUsers);
    EXPECT_EQ(capacity, c.readCapacity);
    ASSERT_NE(model->GetTable(), nullptr);
    // The handle is found from the table's pointer, so the block's real size can be checked: 3 +
    // 400 records for 400 whole user marks, 3 + 4 for an ordinary file, and just 3 for a capacity
    // of 0.
    EXPECT_EQ(GlobalSize(GlobalHandle(model->GetTable())), static_cast<SIZE_T>(presets + c.readCapacity) * kWatRecordSize)
        << "the table reserved";
    if (c.madeAgain) {
        EXPECT_EQ(ReadFileBytes(path + L".old-version"), crafted) << "the user's file is kept aside";
    } else {
        // Loading leaves the file's bytes alone even where the header claims too much; the save
        // below is what writes the corrected counts.
        EXPECT_EQ(ReadFileBytes(path), crafted) << "read, not replaced";
        EXPECT_TRUE(FilesMatching(FolderOf(path), L"*.old-version*").empty());
    }

    ASSERT_EQ(model->CWat::Save(), 1);
    const std::vector<BYTE> saved = ReadFileBytes(path);
    // The length follows the marks that were read. For UsersPastTheEnd that is 3 + 1 records, and
    // the header then says 1 user instead of 2.
    EXPECT_EQ(saved.size(), kWatHeaderSize + static_cast<size_t>(marks) * kWatRecordSize);
    EXPECT_EQ(PeekAt<int>(saved, 6), presets);
    EXPECT_EQ(PeekAt<int>(saved, 10), c.readUsers);
    EXPECT_EQ(PeekAt<int>(saved, 14), c.readCapacity);
    auto again = Again();
    int readMarks = -1;
    ASSERT_EQ(again->GetMarkCount(&readMarks), 1);
    EXPECT_EQ(readMarks, marks);
    // Damage to the process heap from copying records need not show in the counts, so the heap is
    // checked on its own.
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

// A capacity of 0 is kept, while -1 and 5 both become the model's 4; 6 whole user marks raise it
// to 6. Presets must be whole: one missing byte makes the file again, but a cut user mark costs
// just that mark. A user count of 0xFFFF is read down to the marks present, and 0x10000 makes the
// whole file again.
INSTANTIATE_TEST_SUITE_P(
    Counts, CraftedWatermarkFile,
    testing::Values(CraftedWat{"UsersAboveTheCapacity", 3, 400, 4, 403, 0, false, 400, 400},
                    CraftedWat{"UsersPastTheEnd", 3, 2, 4, 4, 0, false, 1, 4},
                    CraftedWat{"UsersThatAreWhole", 3, 2, 4, 5, 0, false, 2, 4},
                    CraftedWat{"UserMarkCutByOneByte", 3, 2, 4, 5, 1, false, 1, 4},
                    CraftedWat{"NegativeUsers", 3, -2, 4, 3, 0, false, 0, 4},
                    CraftedWat{"CapacityOfNoModel", 3, 0, 0x10000, 3, 0, false, 0, 4},
                    CraftedWat{"CapacityAtTheModelsWord", 3, 0, 4, 3, 0, false, 0, 4},
                    CraftedWat{"CapacityOnePastTheModelsWord", 3, 0, 5, 3, 0, false, 0, 4},
                    // An 18-byte header would otherwise reserve 98 MB.
                    CraftedWat{"LargestCapacity", 3, 0, 0xFFFF, 3, 0, false, 0, 4},
                    CraftedWat{"NoCapacity", 3, 0, 0, 3, 0, false, 0, 0},
                    CraftedWat{"NegativeCapacity", 3, 0, -1, 3, 0, false, 0, 4},
                    CraftedWat{"UsersAboveTheModelsCapacity", 3, 6, 0x10000, 9, 0, false, 6, 6},
                    CraftedWat{"PresetsPastTheEnd", 3000, 0, 4, 3, 0, true, 0, 4},
                    CraftedWat{"NegativePresets", -1, 0, 4, 3, 0, true, 0, 4},
                    CraftedWat{"CutInARecord", 3, 0, 4, 2, 0, true, 0, 4},
                    CraftedWat{"PresetsCutByOneByte", 3, 0, 4, 3, 1, true, 0, 4},
                    // The bounds: 0xFFFF presets, the most a module's count
                    // gives; 0xFFFF users, the largest capacity of a model.
                    CraftedWat{"PresetsAtTheirBound", 0xFFFF, 0, 4, 0xFFFF, 0, false, 0, 4},
                    CraftedWat{"PresetsOnePastTheirBound", 0x10000, 0, 4, 0x10000, 0, true, 0, 4},
                    CraftedWat{"UsersAtTheLargestCapacity", 3, 0xFFFF, 4, 4, 0, false, 1, 4},
                    CraftedWat{"UsersOnePastTheLargestCapacity", 3, 0x10000, 4, 4, 0, true, 0, 4}),
    [](const testing::TestParamInfo<CraftedWat>& info) { return std::string(info.param.what); });

TEST_F(WatermarkFile, ShortFileIsMadeAgain) {
    Use(L"WatShort", kEnglish);
    // Three bytes are less than a header. The first two are the module's own language, 0x0409 with
    // the low byte first, so a matching language does not save the file.
    ASSERT_TRUE(WriteFileBytes(path, {0x09, 0x04, 0x00}));
    int marks = 0;
    ASSERT_EQ(model->GetMarkCount(&marks), 1);
    EXPECT_EQ(marks, 3);
    EXPECT_EQ(ReadFileBytes(path + L".old-version").size(), 3u);
}

TEST_F(WatermarkFile, CountsAndTableKeepTheirBounds) {
    Use(L"WatBounds", kEnglish);
    // The table has room for the presets and the full capacity, 7 records, though just 3 marks are
    // in use.
    const size_t room = (3 + kCapacity) * kWatRecordSize;
    std::vector<BYTE> big(room + 1, 0x5A);
    std::vector<BYTE> before(model->GetTable(), model->GetTable() + room);
    EXPECT_EQ(model->SetTable(big.data(), room + 1), 0);
    EXPECT_EQ(std::memcmp(model->GetTable(), before.data(), room), 0) << "nothing changed";
    EXPECT_EQ(model->SetTable(nullptr, 10), 0);

    BYTE record[kWatRecordSize];
    EXPECT_EQ(model->GetRecord(0, record, kWatRecordSize - 1), 0);
    // Index 3 lies inside the reserved table but behind the 3 marks in use; the mark count is the
    // limit, not the room.
    EXPECT_EQ(model->GetRecord(3, record, kWatRecordSize), 0) << "past the marks";
    EXPECT_EQ(model->SetMarkCount(3 + kCapacity + 1), 0) << "saving would read past the table";
    EXPECT_EQ(model->SetMarkCount(-1), 0);
    EXPECT_EQ(model->SetUserCount(kCapacity + 1), 0);

    // The user count alone changes the header, not the records written.
    ASSERT_EQ(model->SetUserCount(2), 1);
    ASSERT_EQ(model->CWat::Save(), 1);
    std::vector<BYTE> file = ReadFileBytes(path);
    EXPECT_EQ(file.size(), kWatHeaderSize + 3 * kWatRecordSize);
    EXPECT_EQ(PeekAt<int>(file, 10), 2);
}

TEST_F(WatermarkFile, FieldsReadBackWithTheirWidths) {
    Use(L"WatFields", kEnglish);
    int value = 0;
    // The low 16 bits of 0x18000 are 0x8000, which is -32768 as a signed 16-bit number. The setter
    // takes the value and drops the upper bits.
    ASSERT_EQ(model->SetMarkPosition(1, 0x18000), 1);
    ASSERT_EQ(model->GetMarkPosition(1, &value), 1);
    EXPECT_EQ(value, -32768) << "16 bits, sign-extended";
    ASSERT_EQ(model->SetMarkStyle(1, 0xFFFF), 1);
    ASSERT_EQ(model->GetMarkStyle(1, &value), 1);
    EXPECT_EQ(value, 0xFFFF) << "zero-extended";
    ASSERT_EQ(model->SetMarkSize(1, -3), 1);
    ASSERT_EQ(model->GetMarkSize(1, &value), 1);
    EXPECT_EQ(value, -3);
    ASSERT_EQ(model->SetAspectRatio(1, 150), 1);
    ASSERT_EQ(model->GetAspectRatio(1, &value), 1);
    EXPECT_EQ(value, 150);
    ASSERT_EQ(model->GetMarkDensity(1, &value), 1);
    EXPECT_EQ(value, 20);
    ASSERT_EQ(model->GetResourceId(1, &value), 1);
    EXPECT_EQ(value, 16002);
    ASSERT_EQ(model->GetMarkKind(1, &value), 1);
    EXPECT_EQ(value, 2);
    BYTE block[16], back[16];
    for (int i = 0; i < 16; ++i) block[i] = static_cast<BYTE>(i + 1);
    // A buffer one byte short is refused outright instead of being copied in part; GetColor does
    // the same with 3 bytes for 4.
    EXPECT_EQ(model->SetMarkRect(1, block, 15), 0);
    ASSERT_EQ(model->SetMarkRect(1, block, 16), 1);
    ASSERT_EQ(model->GetMarkRect(1, back, 16), 1);
    EXPECT_EQ(std::memcmp(block, back, 16), 0);
    DWORD colour;
    EXPECT_EQ(model->GetColor(1, &colour, 3), 0);
    wchar_t text[MAX_PATH];
    ASSERT_EQ(model->GetMarkBitmapPath(1, text, MAX_PATH), 1);
    EXPECT_TRUE(wcsstr(text, L"\\3\\QZWMDRFT.BMP"));
    ASSERT_EQ(model->GetMarkCompanionPath(1, text, MAX_PATH), 1);
    EXPECT_TRUE(wcsstr(text, L"QZWMDRFT.SWB"));
    EXPECT_EQ(model->GetMarkPosition(1, nullptr), 0);
    EXPECT_EQ(model->GetMarkPosition(3, &value), 0);
    EXPECT_EQ(model->GetName(0, nullptr, 8), 0);
    // No buffer or no room: 0, and the caller's memory stays as it was.
    EXPECT_EQ(model->GetMarkBitmapPath(1, nullptr, MAX_PATH), 0);
    for (const int count : {0, -1}) {
        wchar_t kept[4] = {L'x', L'y', L'z', L'w'};
        EXPECT_EQ(model->GetMarkBitmapPath(1, kept, count), 0) << count;
        EXPECT_EQ(std::wstring(kept, 4), L"xyzw") << count;
    }

    BYTE record[kWatRecordSize];
    ASSERT_EQ(model->GetRecord(1, record, kWatRecordSize), 1);
    // The whole record of mark 1 replaces that of mark 0, name included, so mark 0 reads back as
    // Draft.
    ASSERT_EQ(model->SetRecord(0, record, kWatRecordSize), 1);
    ASSERT_EQ(model->CWat::Save(), 1);
    auto again = Again();
    wchar_t name[32];
    ASSERT_EQ(again->GetName(0, name, 32), 1);
    EXPECT_STREQ(name, L"Draft");
    ASSERT_EQ(again->GetMarkSize(1, &value), 1);
    EXPECT_EQ(value, -3) << "saved";
}

std::vector<std::wstring> MarkNames(TestModel& model) {
    int marks = 0;
    model.GetMarkCount(&marks);
    std::vector<std::wstring> names;
    for (int i = 0; i < marks; ++i) {
        // A name has at most 31 characters, so none is cut here, and the cleared buffer leaves an
        // empty string where GetName fails.
        wchar_t name[33] = {};
        model.GetName(static_cast<WORD>(i), name, 33);
        names.push_back(name);
    }
    return names;
}

// Two settings objects of one printer: each save is made on the file as
// the other left it.
TEST_F(WatermarkFile, TwoWritersKeepEachOthersMarks) {
    Use(L"WatTwoWriters", kEnglish);
    AddUserMarks(*model, {L"Old"});
    auto other = Again();
    int loaded = 0;
    // This makes the second object read the file now, while Old is its one user mark, so that its
    // table is out of date once the first object saves Mine.
    ASSERT_EQ(other->GetMarkCount(&loaded), 1);
    AddUserMarks(*model, {L"Mine"});
    AddUserMarks(*other, {L"Theirs"});
    // The other deletes Old; this one moves a built-in mark.
    int presets = 0, marks = 0;
    ASSERT_EQ(other->GetPresetCount(&presets), 1);
    // The save above has taken in Mine from the file, so this count covers the presets, Old, Mine
    // and Theirs.
    ASSERT_EQ(other->GetMarkCount(&marks), 1);
    std::vector<BYTE> table(other->GetTable(), other->GetTable() + static_cast<size_t>(marks) * kWatRecordSize);
    ASSERT_EQ(MarkNames(*other)[presets], L"Old");
    table.erase(table.begin() + presets * kWatRecordSize, table.begin() + (presets + 1) * kWatRecordSize);
    ASSERT_EQ(other->SetTable(table.data(), table.size()), 1);
    // One record has been erased, so both counts go down by one; otherwise the save would write a
    // record past the marks that remain.
    ASSERT_EQ(other->SetUserCount(marks - presets - 1), 1);
    ASSERT_EQ(other->SetMarkCount(marks - 1), 1);
    ASSERT_EQ(other->CWat::Save(), 1);
    // This object last saved while Old was still there and Theirs was not. Its save must carry the
    // new size without bringing Old back or dropping Theirs.
    ASSERT_EQ(model->SetMarkSize(0, 77), 1);
    ASSERT_EQ(model->CWat::Save(), 1);

    auto fresh = Again();
    std::vector<std::wstring> names = MarkNames(*fresh);
    ASSERT_EQ(static_cast<int>(names.size()), presets + 2);
    EXPECT_EQ(std::vector<std::wstring>(names.begin() + presets, names.end()),
              (std::vector<std::wstring>{L"Mine", L"Theirs"}));
    int value = 0, users = 0;
    ASSERT_EQ(fresh->GetMarkSize(0, &value), 1);
    EXPECT_EQ(value, 77);
    ASSERT_EQ(fresh->GetUserCount(&users), 1);
    EXPECT_EQ(users, 2);
    for (int i = 0; i < presets + 2; ++i) {
        BYTE record[kWatRecordSize];
        ASSERT_EQ(fresh->GetRecord(static_cast<WORD>(i), record, kWatRecordSize), 1);
        EXPECT_EQ(ReadAt<WORD>(record, rec::kIndex), i) << "numbered by place";
    }
}

// Another writer's file cut in its last mark: a save here is made on the
// marks that are whole.
TEST_F(WatermarkFile, AnothersCutFileIsCaughtUpWithItsWholeMarks) {
    Use(L"WatCutOther", kEnglish);
    int presets = 0;
    // The model reads the file before the other object writes, so its table knows neither of the
    // other's marks.
    ASSERT_EQ(model->GetPresetCount(&presets), 1);
    auto other = Again();
    AddUserMarks(*other, {L"Theirs", L"Cut"});
    std::vector<BYTE> file = ReadFileBytes(path);
    // One byte less leaves the last record incomplete while the header still counts 2 users.
    file.pop_back();
    ASSERT_TRUE(WriteFileBytes(path, file));

    AddUserMarks(*model, {L"Mine"});
    std::vector<std::wstring> names = MarkNames(*Again());
    ASSERT_EQ(static_cast<int>(names.size()), presets + 2);
    EXPECT_EQ(std::vector<std::wstring>(names.begin() + presets, names.end()),
              (std::vector<std::wstring>{L"Theirs", L"Mine"}));
    file = ReadFileBytes(path);
    // The cut mark is gone from the file and the new one stands behind the whole one, so the
    // header's count and the length agree again.
    EXPECT_EQ(file.size(), kWatHeaderSize + static_cast<size_t>(presets + 2) * kWatRecordSize);
    EXPECT_EQ(PeekAt<int>(file, 10), 2);
}

// A save that cannot be written says so and leaves the file: the file held
// open by another program, or its lock held by another writer.
TEST_F(WatermarkFile, SaveThatCannotBeWrittenLeavesTheFile) {
    Use(L"WatHeld", kEnglish);
    AddUserMarks(*model, {L"Kept"});
    const std::vector<BYTE> before = ReadFileBytes(path);
    // The pending change makes the saved file differ from the one before, so a save that got
    // through would show in the byte comparison.
    ASSERT_EQ(model->SetMarkSize(0, 12), 1);
    {
        FileHeldOpen file(path);
        ASSERT_TRUE(file.held());
        EXPECT_EQ(model->CWat::Save(), 0);
    }
    {
        SharedFileLockHeld lock(path);
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(model->CWat::Save(), 0);
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    // With both holders gone the same object can save; the failed tries have not put it out of
    // use.
    EXPECT_EQ(model->CWat::Save(), 1);
}

// A file that is missing while another process holds its lock: one load
// waits out the bound, the accessors after it read no marks without waiting
// again; a save still waits and writes nothing. A file that appears
// meanwhile is read.
TEST_F(WatermarkFile, AMissingFileUnderAnothersLockIsWaitedForOnce) {
    Use(L"WatLockedAway", kEnglish);
    int presets = 0;
    // A temporary object makes the file, so that model itself has loaded nothing when the file
    // disappears.
    ASSERT_EQ(Again()->GetPresetCount(&presets), 1);
    const std::vector<BYTE> theirs = ReadFileBytes(path);
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    SharedFileLockHeld lock(path);
    ASSERT_TRUE(lock.held());
    // The counter is shared by the whole process, so the checks use the difference from here.
    const LONG before = SharedFileLock::WaitsRunOut();
    // Twelve accessor calls run here, three in each of four rounds, and just the first may wait
    // out the lock.
    for (int round = 0; round < 4; ++round) {
        int count = -1;
        wchar_t name[32] = {};
        EXPECT_EQ(model->GetMarkCount(&count), 0);
        EXPECT_EQ(model->GetName(0, name, 32), 0);
        EXPECT_EQ(model->GetTable(), nullptr);
    }
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - before, 1);
    EXPECT_EQ(model->CWat::Save(), 0);
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - before, 2) << "a save waits";
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "and makes no file";

    // The lock is still held at this point, yet the existing file is read without another wait,
    // and the earlier failed load does not stick.
    ASSERT_TRUE(WriteFileBytes(path, theirs));
    int count = -1;
    EXPECT_EQ(model->GetPresetCount(&count), 1);
    EXPECT_EQ(count, presets);
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - before, 2);
}

TEST_F(WatermarkFile, ModelWithoutWatermarksMakesNoFile) {
    Use(L"WatNone", kEnglish, L"QZDEMO-no-watermarks.CFG");
    int count = 7;
    EXPECT_EQ(model->GetMarkCount(&count), 0);
    // On failure the caller's variable keeps its value.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(model->GetTable(), nullptr);
    EXPECT_EQ(model->CWat::Save(), 0);
    EXPECT_TRUE(FileIsMissing(path.c_str()));
}

TEST_F(WatermarkFile, MissingModuleMakesNoFile) {
    Use(L"WatNoModule", L"QZNONE64.DLL");
    int count = 0;
    // Without a module there are no presets to write, so the call fails rather than answer with an
    // empty set of marks.
    EXPECT_EQ(model->GetMarkCount(&count), 0);
    EXPECT_TRUE(FileIsMissing(path.c_str()));
}

// Files of the shared folder of any content: a file that is not read
// leaves no table, one that is read answers within its counts into caller
// buffers that end at a page without access, and is written back whole.
TEST_F(WatermarkFile, RandomAndMutatedFiles) {
    Use(L"WatFuzz", kEnglish);
    AddUserMarks(*model, {L"Mine", L"Yours"});
    const std::vector<BYTE> seed = ReadFileBytes(path);
    ASSERT_EQ(seed.size(), kWatHeaderSize + 5 * kWatRecordSize);

    // A fixed seed gives the same files in every run, so a failing round can be repeated by its
    // number.
    std::mt19937 random(20261217);
    const std::vector<BYTE> meaningful = {0, 1, 2, 3, 4, 5, 0xFF};
    // The buffers have exactly the sizes passed to the accessors, so a write one byte too far hits
    // the page without access.
    GuardedBuffer name(rec::kNameChars * sizeof(wchar_t)), path260(MAX_PATH * sizeof(wchar_t)),
        record(kWatRecordSize), colour(4), rect(16);
    // The user counts about their bound, 0xFFFF.
    const int userCounts[] = {0xFFFE, 0xFFFF, 0x10000, 0x7FFFFFFF};
    int withUsers = 0, refused = 0;
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE(round);
        std::vector<BYTE> file = FuzzRound(random, round, seed, 12, meaningful);
        // Most rounds keep the version and the language, so that the
        // records are read as they are; some put the user count at its
        // bound and past it.
        if (round % 8 != 0 && random() % 4 != 0)
            std::memcpy(file.data(), seed.data(), std::min<size_t>(file.size(), 6));
        // Multiples of 3 that are not multiples of 8 get a forced count, and round % 4 picks it.
        // Rounds 3, 6, 15, 18, 27, 30, 39 and 42 go past 0xFFFF, which leaves ample margin for the
        // final check on refused.
        const bool counted = round % 8 != 0 && round % 3 == 0 && file.size() >= kWatHeaderSize;
        if (counted) PokeAt<int>(file, 10, userCounts[round % 4]);
        ASSERT_TRUE(WriteFileBytes(path, file));
        // Copies from earlier rounds go before the load, so a copy found afterwards belongs to
        // this round's file.
        RemoveOldCopies(path);
        model = Again();

        int marks = -1, presets = -1, users = -1, capacity = -1;
        // A mutated version would cause a replacement of its own, so a refusal is counted just
        // where the version is intact.
        if (counted && PeekAt<DWORD>(file, 2) == kWatFileVersion && userCounts[round % 4] > 0xFFFF) {
            // Refused whole, as another version: made again, the file kept.
            ++refused;
            // This accessor triggers the load that sets the file aside, so it must run before the
            // copy is read.
            ASSERT_EQ(model->GetUserCount(&users), 1);
            EXPECT_EQ(users, 0);
            EXPECT_EQ(ReadFileBytes(path + L".old-version"), file);
        }
        if (!model->GetMarkCount(&marks)) {
            EXPECT_EQ(model->GetTable(), nullptr);
            continue;
        }
        ASSERT_EQ(model->GetPresetCount(&presets), 1);
        ASSERT_EQ(model->GetUserCount(&users), 1);
        ASSERT_EQ(model->GetExtraCount(&capacity), 1);
        EXPECT_EQ(marks, presets + users);
        EXPECT_LE(users, capacity);
        if (users > 0) ++withUsers;
        // The loop goes one index past the last mark to see it refused, and stops at 0xFFFF
        // because the index is a WORD and would wrap round to 0.
        for (int i = 0; i <= marks && i <= 0xFFFF; ++i) {
            SCOPED_TRACE(i);
            const WORD index = static_cast<WORD>(i);
            const int answered = model->GetName(index, reinterpret_cast<wchar_t*>(name.data()), rec::kNameChars);
            EXPECT_EQ(answered, i < marks ? 1 : 0);
            if (answered) {
                // The length must be below the buffer size, which shows that a name without a
                // terminator in the file comes back with one.
                EXPECT_LT(wcsnlen(reinterpret_cast<wchar_t*>(name.data()), rec::kNameChars), rec::kNameChars);
            }
            // A path of the file is named only when it is a local one.
            const int named = model->GetMarkBitmapPath(index, reinterpret_cast<wchar_t*>(path260.data()), MAX_PATH);
            EXPECT_LE(named, answered);
            if (named) {
                EXPECT_TRUE(IsLocalPicturePath(reinterpret_cast<wchar_t*>(path260.data())));
            }
            EXPECT_EQ(model->GetRecord(index, record.data(), kWatRecordSize), answered);
            EXPECT_EQ(model->GetColor(index, colour.data(), 4), answered);
            EXPECT_EQ(model->GetMarkRect(index, rect.data(), 16), answered);
        }
        ASSERT_EQ(model->CWat::Save(), 1);
        auto read = Again();
        int readMarks = -1;
        // A second object must read as many marks as were saved, however odd their contents.
        ASSERT_EQ(read->GetMarkCount(&readMarks), 1);
        EXPECT_EQ(readMarks, marks);
        EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
    }
    // Without these two counts the test could pass while nearly all mutated files were simply
    // remade from presets.
    EXPECT_GT(withUsers, 10) << "the mutations reach the user's records";
    EXPECT_GT(refused, 2) << "counts past the bound";
}

// The aspect ratio of a record without a bitmap resource comes from its
// bitmap file.
struct BitmapCase {
    const char* what;
    std::vector<BYTE> bytes;  // empty: no file
    WORD aspect;
};

// Model files of no printer: the bitmap file needs none.
class BareModel : public CModelData {};

class BitmapFileAspect : public testing::TestWithParam<BitmapCase> {
protected:
    BareModel model;
};

TEST_P(BitmapFileAspect, ComesFromTheFileHeader) {
    ScratchFolder scratch;
    const std::wstring bitmap = scratch.File(L"mark.bmp");
    if (!GetParam().bytes.empty()) {
        ASSERT_TRUE(WriteFileBytes(bitmap, GetParam().bytes));
    }
    // A zeroed record has resource id 0, so the ratio has to come from the bitmap path.
    std::vector<BYTE> record(kWatRecordSize, 0);
    std::memcpy(record.data() + rec::kBitmapPath, bitmap.c_str(), (bitmap.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(model.ComputeAspectRatio(record.data(), 0), GetParam().aspect);
}

// A negative height marks a top-down bitmap and counts by its size: 300 * 100 / 100 = 300. A
// height of 0 gives 0 instead of a division by zero. CutHeader has 16 bytes, the 14-byte file
// header and two bytes of the next, too few for the dimensions.
INSTANTIATE_TEST_SUITE_P(
    Files, BitmapFileAspect,
    testing::Values(BitmapCase{"Wide", BitmapBytes(false, 800, 200), 400},
                    BitmapCase{"CoreHeader", BitmapBytes(true, 100, 300), 33},
                    BitmapCase{"LowSixteenBits", BitmapBytes(false, 1000, 1), 34464},
                    BitmapCase{"TopDown", BitmapBytes(false, 300, -100), 300},
                    BitmapCase{"NoHeight", BitmapBytes(false, 300, 0), 0},
                    BitmapCase{"NoWidth", BitmapBytes(false, 0, 50), 0},
                    BitmapCase{"NoBitmap", std::vector<BYTE>(80, 'x'), 0},
                    BitmapCase{"CutHeader", std::vector<BYTE>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0}, 0},
                    BitmapCase{"NoFile", {}, 0}),
    [](const testing::TestParamInfo<BitmapCase>& info) { return std::string(info.param.what); });

// Any user may write the watermark file: a picture path is used only when
// it names a file of a local drive.
TEST(WatermarkPicturePaths, OnlyLocalDriveFilesAreNamed) {
    ScratchFolder scratch;
    const std::wstring bitmap = scratch.File(L"mark.bmp");
    ASSERT_TRUE(WriteFileBytes(bitmap, BitmapBytes(false, 800, 200)));
    // The cases below expect this path to count as local, so a scratch folder on a network share
    // has to fail here with a clear message.
    ASSERT_EQ(bitmap.compare(1, 2, L":\\"), 0) << "the scratch folder is on a drive";
    // CONTRACT and COM10 merely begin like device names and are allowed. CON, NUL and the like are
    // refused in either case, with an extension, with a space before it, or as a folder.
    // C:mark.bmp is refused because it depends on the drive's current folder.
    const struct {
        std::wstring path;
        bool local;
    } cases[] = {
        {bitmap, true},
        {L"c:/folder/mark.bmp", true},
        {L"C:\\folder\\CONTRACT.bmp", true},
        {L"C:\\folder\\COM10.bmp", true},
        {L"\\\\server\\share\\mark.bmp", false},
        {L"//server/share/mark.bmp", false},
        {L"\\\\?\\" + bitmap, false},
        {L"\\\\.\\" + bitmap, false},
        {L"\\\\?\\UNC\\server\\share\\mark.bmp", false},
        {L"mark.bmp", false},
        {L"..\\mark.bmp", false},
        {L"\\folder\\mark.bmp", false},
        {L"C:mark.bmp", false},
        {L"C:\\folder\\CON", false},
        {L"C:\\folder\\con.bmp", false},
        {L"C:\\NUL .bmp", false},
        {L"C:\\folder\\com1.txt", false},
        {L"C:\\LPT9", false},
        {L"C:\\folder\\CONOUT$", false},
        {L"C:\\aux\\mark.bmp", false},
        {bitmap + L":stream", false},
        {L"C:\\folder\\ma\x01rk.bmp", false},
        {L"", false},
    };
    BareModel model;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(IsLocalPicturePath(c.path.c_str()), c.local);
    }
    // The file exists under every spelling below; only the local one is read.
    for (const std::wstring& path : {bitmap, L"\\\\?\\" + bitmap, L"\\\\.\\" + bitmap}) {
        std::vector<BYTE> record(kWatRecordSize, 0);
        std::memcpy(record.data() + rec::kBitmapPath, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        // The refused spellings lead to the same readable bitmap, so a 0 shows that the path was
        // turned down, not that the file was missing.
        EXPECT_EQ(model.ComputeAspectRatio(record.data(), 0), path == bitmap ? 400 : 0);
    }
}

}  // namespace
