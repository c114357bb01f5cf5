/*
 * Tests the user custom file, which keeps a printer's user settings, user papers and profile names
 * in one binary file shared by several writers. The fixture makes a variant printer, removes its
 * file and hands out model objects, and each object holds its own copy in memory. Tests change the
 * file through one object, or write its bytes directly, then read it back through a fresh object
 * or from the raw bytes. They cover the layout, ids and full tables, merging with other writers,
 * locks that can't be had, and files that are cut, damaged or of another version. File offsets are
 * worked out from the constants below, so a change of layout shows here first.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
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

namespace f = ucf_fields;

constexpr int kSettings = 4;  // item count D of the demo model
constexpr int kPapers = 8;    // item count E
// The file without profile names: 16 + 4 * 1456 + 8 * 192 + 4 = 7380 bytes. The last four hold the
// number of names, so that count sits at kFileSize - 4 = 7376, and the names follow from 7380 on.
constexpr size_t kFileSize = kUcfHeaderSize + kUserSettingSize * kSettings + kUserPaperSize * kPapers + 4;
// The paper table starts at 16 + 4 * 1456 = 5840. Both tables have a fixed length, so unused
// records still take their place and this offset doesn't depend on how many settings are in use.
constexpr size_t kPapersAt = kUcfHeaderSize + kUserSettingSize * kSettings;

using TestModel = PrinterModelData;

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

// A user-paper request: unit, width, length and name.
std::vector<BYTE> PaperRequest(const wchar_t* name, short unit, int width, int length) {
    std::vector<BYTE> request(kUserPaperSize, 0);
    PokeAt<short>(request, f::UserPaperUnit::offset, unit);
    PokeAt<int>(request, 8, width);
    PokeAt<int>(request, 12, length);
    // At most 63 characters are copied into the zeroed request, so a terminator always follows the
    // name in its 64-character field.
    std::memcpy(request.data() + f::UserPaperName::offset, name, std::min<size_t>(wcslen(name), 63) * sizeof(wchar_t));
    return request;
}

// A user setting of a media and print mode, as the preferences pages make it.
std::vector<BYTE> SettingRecord(DWORD media, short printMode, DWORD inkOptions = 0) {
    std::vector<BYTE> record(kUserSettingSize, 0);
    PokeAt<DWORD>(record, f::UserSettingMediaId::offset, media);
    PokeAt<short>(record, f::UserSettingPrintModeId::offset, printMode);
    PokeAt<DWORD>(record, f::UserSettingInkOptions::offset, inkOptions);
    // Bit 0x20000 is the one SettingSourceMask below sees removed for media without a borderless
    // option, so a new record asks for it and leaves the decision to the model.
    PokeAt<DWORD>(record, f::UserSettingItemFlags::offset, 0x20000 | 0x1);
    const wchar_t profile[] = L"sRGB Color";
    // Copies 22 bytes, the ten characters and their terminator. SettingTextsAndRecords compares
    // the same 22 bytes in the stored record.
    std::memcpy(record.data() + f::UserSettingSourceProfile1::offset, profile, sizeof profile);
    return record;
}

class UserCustomFile : public testing::Test {
protected:
    void SetUp() override {
        printerName = VariantPrinter(L"UserCustom", {});
        printer = std::make_unique<TestPrinterHandle>(printerName);
        // The model must exist before the path can be asked for. The file is deleted afterwards,
        // which still comes before the model's first load, as that happens on the first access to
        // the data.
        model = Again();
        wchar_t out[MAX_PATH];
        ASSERT_EQ(model->Flnx().GetUcfFilePath(out, MAX_PATH, nullptr), 1);
        path = out;
        DeleteFileW(path.c_str());
        // Copies set aside by an earlier run would upset the tests that expect a certain name or
        // number of them.
        for (const auto& name : FilesMatching(Folder(path), L"*.UCF.old-version*"))
            DeleteFileW((Folder(path) + L"\\" + name).c_str());
    }
    // The files go with the test: some are tens of megabytes.
    void TearDown() override {
        // The model goes before its file, so that nothing of it is still at work on the file being
        // deleted.
        model.reset();
        // The path is empty when SetUp stopped early. Without this return the clean-up would
        // search for copies in a folder that was never determined.
        if (path.empty()) return;
        DeleteFileW(path.c_str());
        for (const auto& name : FilesMatching(Folder(path), L"*.UCF.old-version*"))
            DeleteFileW((Folder(path) + L"\\" + name).c_str());
    }
    // A new object starts with no copy in memory, so what it answers comes from the file. Tests
    // use it to check what was really written, and as a second writer beside the first.
    std::unique_ptr<TestModel> Again() { return std::make_unique<TestModel>(printerName, printer->get()); }
    int PaperId(TestModel& m, int index) {
        int id = 0;
        EXPECT_EQ(m.GetUserPaperId(index, &id), 1) << index;
        return id;
    }

    // The members are destroyed in reverse order, so the model ends before the printer whose
    // handle it was given.
    std::wstring printerName, path;
    std::unique_ptr<TestPrinterHandle> printer;
    std::unique_ptr<TestModel> model;
};

// On the first load with no file the model writes a complete default: header, empty settings and
// all eight paper records, already numbered and marked free. The raw bytes are checked along with
// the counts, because a table full of free records has to count as empty.
TEST_F(UserCustomFile, FirstUseWritesTheDefaultFile) {
    ASSERT_EQ(model->EnsureLoaded(), 1);
    std::vector<BYTE> file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), kFileSize);
    EXPECT_EQ(PeekAt<WORD>(file, 0), 0x1001);
    EXPECT_EQ(PeekAt<WORD>(file, 4), 1456);
    EXPECT_EQ(PeekAt<WORD>(file, 6), kSettings);
    EXPECT_EQ(PeekAt<WORD>(file, 8), 192);
    EXPECT_EQ(PeekAt<WORD>(file, 10), kPapers);
    BYTE custom[56];
    ASSERT_EQ(model->GetPaperTableRecord(5, custom, 56), 1) << "the demo's user size is its sixth paper";
    for (int j = 0; j < kPapers; ++j) {
        SCOPED_TRACE(j);
        const size_t at = kPapersAt + j * kUserPaperSize;
        EXPECT_EQ(PeekAt<short>(file, at), 768 + j);
        // The first two bytes hold the id, which differs from the custom size's own, so the
        // comparison covers the other 54 of the 56.
        EXPECT_EQ(std::memcmp(file.data() + at + 2, custom + 2, 54), 0) << "copied from the custom size";
        EXPECT_EQ(PeekAt<WORD>(file, at + 56), 0xFFFF);
        // State 3 marks a free record, and its position word at offset 56 holds 0xFFFF. That is
        // why the table has eight records while GetPaperCount gives 0.
        EXPECT_EQ(PeekAt<short>(file, at + 58), 3);
    }
    int count = -1;
    ASSERT_EQ(model->GetSettingCount(&count), 1);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(model->GetPaperCount(&count), 1);
    EXPECT_EQ(count, 0);
}

TEST_F(UserCustomFile, AnotherVersionIsReplacedAndKeptAside) {
    // Of full size, so the version word alone, 0x1000 where 0x1001 is expected, decides that the
    // file is replaced.
    std::vector<BYTE> old(kFileSize, 0x11);
    PokeAt<WORD>(old, 0, 0x1000);
    ASSERT_TRUE(WriteFileBytes(path, old));
    ASSERT_EQ(model->EnsureLoaded(), 1);
    EXPECT_EQ(model->errors, std::vector<std::wstring>{L"Version Error of ucf file"});
    std::vector<BYTE> file = ReadFileBytes(path);
    EXPECT_EQ(PeekAt<WORD>(file, 0), 0x1001);
    EXPECT_EQ(PeekAt<short>(file, kPapersAt), 768);
    EXPECT_EQ(ReadFileBytes(path + L".old-version"), old);
}

TEST_F(UserCustomFile, PaperIdsRunOnAndAreNotReusedWhileTaken) {
    for (const wchar_t* name : {L"First", L"Second", L"Third"})
        ASSERT_EQ(model->AddUserPaper(PaperRequest(name, 1, 1000, 1500).data(), 0), 1);
    EXPECT_EQ(PaperId(*model, 0), 768);
    EXPECT_EQ(PaperId(*model, 1), 769);
    EXPECT_EQ(PaperId(*model, 2), 770);
    ASSERT_EQ(model->DeletePaperById(768), 1);
    // Two papers are left, so the search for an id begins at 768 + 2 = 770. Third has that one,
    // and the next free is 771. The deleted paper's 768 isn't given out again here.
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Fourth", 1, 1000, 1500).data(), 0), 1);
    // The search starts at 768 + 2, which is taken.
    EXPECT_EQ(PaperId(*model, 2), 771);

    auto again = Again();
    int count = 0;
    ASSERT_EQ(again->GetPaperCount(&count), 1);
    ASSERT_EQ(count, 3);
    wchar_t name[64];
    const wchar_t* names[] = {L"Second", L"Third", L"Fourth"};
    const int ids[] = {769, 770, 771};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(again->GetUserPaperName(i, name, 64), 1);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(PaperId(*again, i), ids[i]);
    }
    int position = 0, state = 0;
    // Deleting First moved the others up, so the position stored in a record agrees with its index
    // again. A used paper has state 2.
    ASSERT_EQ(again->GetUserPaperPosition(2, &position), 1);
    EXPECT_EQ(position, 2);
    ASSERT_EQ(again->GetUserPaperState(2, &state), 1);
    EXPECT_EQ(state, 2);
    std::vector<BYTE> file = ReadFileBytes(path);
    // The state of record 7 is at 5840 + 7 * 192 + 58 = 7242.
    EXPECT_EQ(PeekAt<short>(file, kPapersAt + 7 * kUserPaperSize + 58), 3) << "the last record is freed";
    EXPECT_EQ(PeekAt<WORD>(file, kPapersAt + 7 * kUserPaperSize + 56), 0xFFFF);
}

// Fixes the result codes of adding a paper: 1 stored, 2 the name is taken and no replacement was
// asked for, 3 the table is full, 0 a bad argument. The last parameter of AddUserPaper is the
// replace flag.
TEST_F(UserCustomFile, DuplicateNamesFullTableAndUnknownIds) {
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Card", 1, 1000, 1500).data(), 0), 1);
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Other", 1, 1000, 1500).data(), 0), 1);
    EXPECT_EQ(model->AddUserPaper(PaperRequest(L"Card", 1, 1200, 1800).data(), 0), 2);
    int size[2] = {};
    ASSERT_EQ(model->GetUserPaperExtent(0, size, 8), 1);
    EXPECT_EQ(size[0], 1000) << "unchanged without the replace flag";
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Card", 1, 1200, 1800).data(), 1), 1);
    ASSERT_EQ(model->GetUserPaperExtent(0, size, 8), 1);
    EXPECT_EQ(size[0], 1200);
    EXPECT_EQ(PaperId(*model, 0), 768) << "replaced in place, id kept";
    // The extent is two ints, so a buffer of 4 bytes is refused where 8 are needed.
    EXPECT_EQ(model->GetUserPaperExtent(0, size, 4), 0);

    for (int i = 2; i < kPapers; ++i)
        ASSERT_EQ(model->AddUserPaper(PaperRequest(std::to_wstring(i).c_str(), 1, 1000, 1500).data(), 0), 1);
    // Two papers were there and the loop added six, so all eight records are used. The snapshot
    // then shows that a refused add and the deletion of an unknown id don't touch the file.
    const std::vector<BYTE> full = ReadFileBytes(path);
    EXPECT_EQ(model->AddUserPaper(PaperRequest(L"One too many", 1, 1000, 1500).data(), 0), 3);
    EXPECT_EQ(model->DeletePaperById(4000), 0);
    EXPECT_EQ(ReadFileBytes(path), full) << "nothing written";
    EXPECT_EQ(model->AddUserPaper(nullptr, 0), 0);
}

struct PaperMaskCase {
    const char* what;
    // In the cases below unit 1 counts tenths of a millimetre, so A4 is 2100 by 2970, and unit 2
    // hundredths of an inch, so Letter is 850 by 1100.
    short unit;
    int width, length;
    DWORD mask;
    int landscape;
};

class UserPaperSources : public UserCustomFile, public testing::WithParamInterface<PaperMaskCase> {};

// Sources: automatic feeder 89-215.9 x 127-1117.6 mm, its borderless
// counterpart (never in the user size's mask), rear 89-329 x 127-1117.6 mm,
// manual 100-329 x 148-483 mm.
TEST_P(UserPaperSources, MaskFromTheSourceLimits) {
    const PaperMaskCase& c = GetParam();
    // Two mask bits stand for each source: 0x03 the automatic feeder, 0x30 the rear, 0xC0 the
    // manual one. A4 fits them all: 0xF3. 90 x 130 mm is below the manual feeder's 100 x 148 and
    // gives 0x33. A width of 851 is 216.15 mm, past the feeder's 215.9, which leaves 0xF0.
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Size", c.unit, c.width, c.length).data(), 0), 1);
    int mask = 0, landscape = -1;
    ASSERT_EQ(model->GetUserPaperSourceMask(0, &mask), 1);
    EXPECT_EQ(static_cast<DWORD>(mask), c.mask);
    ASSERT_EQ(model->GetUserPaperLandscape(0, &landscape), 1);
    // Landscape is set when the width is greater than the length: 2970 by 2100 gives 1, while 3000
    // by 4000 gives 0, however wide the sheet is.
    EXPECT_EQ(landscape, c.landscape);
    EXPECT_EQ(model->TestUserPaperUnit(0, c.unit), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, UserPaperSources,
    testing::Values(PaperMaskCase{"A4", 1, 2100, 2970, 0xF3, 0}, PaperMaskCase{"A4Landscape", 1, 2970, 2100, 0xF0, 1},
                    PaperMaskCase{"Wide", 1, 3000, 4000, 0xF0, 0}, PaperMaskCase{"Small", 1, 900, 1300, 0x33, 0},
                    PaperMaskCase{"LetterInInches", 2, 850, 1100, 0xF3, 0},
                    PaperMaskCase{"JustPastTheFeeder", 2, 851, 1100, 0xF0, 0},
                    PaperMaskCase{"TooLargeForAll", 1, 4000, 12000, 0x00, 0}),
    [](const testing::TestParamInfo<PaperMaskCase>& info) { return std::string(info.param.what); });

// A new setting goes to the front of its table, unlike a paper, which is added at the end. An
// index is therefore good just until the next change, and the lasting keys are the name and the
// id.
TEST_F(UserCustomFile, SettingsAreStoredNewestFirst) {
    std::vector<BYTE> record = SettingRecord(1, 1);
    int id = 0;
    ASSERT_EQ(model->AddUserSetting(L"Everyday", L"plain paper", record.data(), &id, 0), 1);
    EXPECT_EQ(id, 768);
    ASSERT_EQ(model->AddUserSetting(L"Photo", L"glossy", record.data(), &id, 0), 1);
    EXPECT_EQ(id, 769);
    EXPECT_EQ(model->FindUserSetting(L"Photo"), 0);
    EXPECT_EQ(model->FindUserSetting(L"Everyday"), 1);
    EXPECT_EQ(model->FindUserSetting(L"everyday"), -1) << "names compare with their case";
    int stored = 0;
    ASSERT_EQ(model->GetUserSettingId(1, &stored), 1);
    EXPECT_EQ(stored, 768);

    // The same codes as for papers: 2 for a taken name without the replace flag, 3 once four
    // settings are stored.
    EXPECT_EQ(model->AddUserSetting(L"Photo", L"again", record.data(), &id, 0), 2);
    ASSERT_EQ(model->AddUserSetting(L"Photo", L"replaced", record.data(), &id, 1), 1);
    EXPECT_EQ(id, 769) << "replaced in place";
    for (const wchar_t* name : {L"Third", L"Fourth"})
        ASSERT_EQ(model->AddUserSetting(name, L"", record.data(), &id, 0), 1);
    EXPECT_EQ(model->AddUserSetting(L"Fifth", L"", record.data(), &id, 0), 3);
    // The table is full here as well, yet the answer is 0 and not 3: the missing id pointer is
    // noticed before the room is.
    EXPECT_EQ(model->AddUserSetting(L"Fifth", L"", record.data(), nullptr, 0), 0);

    ASSERT_EQ(model->DeleteUserSetting(L"Photo"), 1);
    EXPECT_EQ(model->DeleteUserSetting(L"Photo"), 0);
    auto again = Again();
    int count = 0;
    ASSERT_EQ(again->GetSettingCount(&count), 1);
    EXPECT_EQ(count, 3);
    wchar_t name[256];
    // The order is now Fourth, Third, Everyday, as Photo was taken out of the middle, so the
    // oldest is at index 2.
    ASSERT_EQ(again->GetUserSettingName(2, name, 256), 1);
    EXPECT_STREQ(name, L"Everyday");
    ASSERT_EQ(again->CopyUserSetting(2, record.data()), 1);
    EXPECT_EQ(std::wstring(reinterpret_cast<wchar_t*>(record.data() + f::SettingComment::offset)), L"plain paper");
    const SYSTEMTIME time = PeekAt<SYSTEMTIME>(record, f::SettingTime::offset);
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(time.wYear, now.wYear) << "stamped when stored";
    std::vector<BYTE> file = ReadFileBytes(path);
    // Three settings are left, so record 3 is free. Its state word is at 16 + 3 * 1456 + 404 =
    // 4788, and 3 means free, as for papers.
    EXPECT_EQ(PeekAt<WORD>(file, kUcfHeaderSize + 3 * kUserSettingSize + 404), 3) << "the freed record";
}

// Two settings objects of one printer, as two preference windows open at
// once: each change is made on the file as the other left it.
TEST_F(UserCustomFile, TwoWritersKeepEachOthersChanges) {
    auto other = Again();
    // Both copies are loaded while the file is empty, so each add below starts from a copy that
    // may be out of date. A writer that saved its own copy without reading the file again would
    // drop the other's record.
    ASSERT_EQ(model->EnsureLoaded(), 1);
    ASSERT_EQ(other->EnsureLoaded(), 1);
    std::vector<BYTE> record = SettingRecord(1, 1);
    int id = 0, otherId = 0;
    ASSERT_EQ(model->AddUserSetting(L"Mine", L"", record.data(), &id, 0), 1);
    ASSERT_EQ(other->AddUserSetting(L"Theirs", L"", record.data(), &otherId, 0), 1);
    EXPECT_NE(otherId, id) << "ids stay unique";
    EXPECT_EQ(other->AddUserSetting(L"Mine", L"", record.data(), &otherId, 0), 2) << "the other's setting is seen";
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Card", 1, 1000, 1500).data(), 0), 1);
    ASSERT_EQ(other->AddUserPaper(PaperRequest(L"Label", 1, 500, 800).data(), 0), 1);
    // Settings list the newest first and papers the oldest first, so the later writer's setting
    // leads while its paper comes second.
    EXPECT_EQ(UserSettingNamesOf(*other), (std::vector<std::wstring>{L"Theirs", L"Mine"}));
    EXPECT_EQ(UserPaperNamesOf(*other), (std::vector<std::wstring>{L"Card", L"Label"}));
    EXPECT_NE(PaperId(*other, 0), PaperId(*other, 1));

    // A setting stored over is found by its name on the file as the other
    // writer left it, wherever that moved it.
    ASSERT_EQ(model->FindUserSetting(L"Mine"), 1);
    // Mine moves from index 1 to 0 through this delete, behind the back of model, which last saw
    // it at 1. Writing by the old index would miss it.
    ASSERT_EQ(other->DeleteUserSetting(L"Theirs"), 1);
    PokeAt<DWORD>(record, f::UserSettingMediaId::offset, 3);
    ASSERT_EQ(model->AddUserSetting(L"Mine", L"", record.data(), &id, 1), 1);
    // The id comes from the other writer's copy. It works in model too, as ids are stored in the
    // file and a change starts from the file's present state.
    ASSERT_EQ(model->DeletePaperById(PaperId(*other, 1)), 1);

    auto fresh = Again();
    EXPECT_EQ(UserSettingNamesOf(*fresh), (std::vector<std::wstring>{L"Mine"}));
    int media = 0;
    ASSERT_EQ(fresh->GetUserSettingMediaId(0, &media), 1);
    EXPECT_EQ(media, 3);
    EXPECT_EQ(UserPaperNamesOf(*fresh), (std::vector<std::wstring>{L"Card"}));
}

// What a copy holds unwritten (an import's records, profile names) goes
// in with the next save on top of what another writer stored meanwhile.
TEST_F(UserCustomFile, KeptChangesJoinTheOtherWritersFile) {
    std::vector<BYTE> record = SettingRecord(1, 1);
    int id = 0;
    ASSERT_EQ(model->AddUserSetting(L"Shared", L"", record.data(), &id, 0), 1);
    ASSERT_EQ(model->AddUserSetting(L"Old", L"", record.data(), &id, 0), 1);
    auto other = Again();
    ASSERT_EQ(other->EnsureLoaded(), 1);

    std::vector<BYTE> imported = SettingRecord(3, 1);
    std::memcpy(imported.data() + f::UserSettingName::offset, L"Imported", sizeof L"Imported");
    // An index of -1 adds the record, while an index of an existing setting, as in the second call
    // below, stores over it. Both stay in memory until Save, unlike AddUserSetting, which writes
    // at once.
    ASSERT_EQ(model->KeepUserSetting(imported.data(), -1, &id), 1);
    std::vector<BYTE> over = SettingRecord(4, 1);
    std::memcpy(over.data() + f::UserSettingName::offset, L"Shared", sizeof L"Shared");
    ASSERT_EQ(model->KeepUserSetting(over.data(), model->FindUserSetting(L"Shared"), &id), 1);
    wchar_t shortName[16], longName[MAX_PATH];
    ASSERT_EQ(model->GetProfileShortName(L"Kept profile with a long name.icc", shortName, 16), 1);

    ASSERT_EQ(other->DeleteUserSetting(L"Old"), 1);
    ASSERT_EQ(other->AddUserPaper(PaperRequest(L"Theirs", 1, 1000, 1500).data(), 0), 1);
    wchar_t otherShort[16];
    // Two writers that haven't seen each other's names can hand out the same short name. That is
    // why the name is looked up again in model after the merge, before it is searched for in the
    // file.
    ASSERT_EQ(other->GetProfileShortName(L"Their profile with a long name.icc", otherShort, 16), 1);
    ASSERT_EQ(other->CUcf::Save(1), 1);

    ASSERT_EQ(model->CUcf::Save(1), 1);
    auto fresh = Again();
    // The new record goes in front, Shared is overwritten where it stands, and Old isn't brought
    // back, although the copy in model still had it when the other writer deleted it.
    EXPECT_EQ(UserSettingNamesOf(*fresh), (std::vector<std::wstring>{L"Imported", L"Shared"}))
        << "the deleted one stays deleted";
    int media = 0;
    ASSERT_EQ(fresh->GetUserSettingMediaId(1, &media), 1);
    EXPECT_EQ(media, 4) << "stored over in place";
    EXPECT_EQ(UserPaperNamesOf(*fresh), (std::vector<std::wstring>{L"Theirs"}));
    ASSERT_EQ(fresh->GetProfileLongName(otherShort, longName), 1);
    EXPECT_STREQ(longName, L"Their profile with a long name.icc");
    ASSERT_EQ(model->GetProfileShortName(L"Kept profile with a long name.icc", shortName, 16), 1);
    ASSERT_EQ(fresh->GetProfileLongName(shortName, longName), 1);
    EXPECT_STREQ(longName, L"Kept profile with a long name.icc");
}

// Two writers at once on threads of their own, each with its own copy.
TEST_F(UserCustomFile, WritersOnSeveralThreadsLoseNothing) {
    ASSERT_EQ(model->EnsureLoaded(), 1);
    struct Writer {
        std::unique_ptr<TestModel> copy;
        std::wstring prefix;
        HANDLE start;
        int added = 0;
    };
    // A manual-reset event, so a single SetEvent lets both threads go. Each loads its copy before
    // waiting, and so both begin with the same empty tables.
    HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Writer writers[2] = {{Again(), L"A", start}, {Again(), L"B", start}};
    HANDLE threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = CreateThread(nullptr, 0, [](void* p) -> DWORD {
            auto* w = static_cast<Writer*>(p);
            w->copy->EnsureLoaded();
            WaitForSingleObject(w->start, 30000);
            for (int i = 0; i < kPapers / 2; ++i) {
                const std::wstring name = w->prefix + std::to_wstring(i);
                // Each thread counts in its own Writer, so no lock is needed. The sums are read
                // after both threads have ended. Failures are counted here and judged on the main
                // thread.
                if (w->copy->AddUserPaper(PaperRequest(name.c_str(), 1, 1000, 1500).data(), 0) == 1) ++w->added;
            }
            return 0;
        }, &writers[t], 0, nullptr);
        ASSERT_NE(threads[t], nullptr);
    }
    SetEvent(start);
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE thread : threads) CloseHandle(thread);
    CloseHandle(start);
    // Twice four papers fill the eight records exactly, so a lost paper shows in the names and an
    // add that failed shows in this sum.
    EXPECT_EQ(writers[0].added + writers[1].added, kPapers);
    auto fresh = Again();
    std::vector<std::wstring> names = UserPaperNamesOf(*fresh);
    // The threads may take turns in any order, so names and ids are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A0", L"A1", L"A2", L"A3", L"B0", L"B1", L"B2", L"B3"}));
    std::vector<int> ids;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) ids.push_back(PaperId(*fresh, i));
    std::sort(ids.begin(), ids.end());
    // On a sorted list std::unique returns the end just when no two neighbours are equal, so a
    // repeated id would make this fail.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "no id given twice";
}

// A change whose file cannot be written says so, and the copy goes back
// to the file, which stays as it was: the file held open by another
// program, or its lock held by another writer.
TEST_F(UserCustomFile, ChangesThatCannotBeWrittenLeaveTheFileAndTheCopy) {
    std::vector<BYTE> record = SettingRecord(1, 1);
    int id = 0;
    ASSERT_EQ(model->AddUserSetting(L"Kept", L"", record.data(), &id, 0), 1);
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Kept", 1, 1000, 1500).data(), 0), 1);
    const int paperId = PaperId(*model, 0);
    const struct {
        const char* road;
        std::function<int()> change;
    } roads[] = {
        {"add a setting", [&] { return model->AddUserSetting(L"New", L"", record.data(), &id, 0); }},
        {"store a setting over", [&] { return model->AddUserSetting(L"Kept", L"", record.data(), &id, 1); }},
        {"delete a setting", [&] { return model->DeleteUserSetting(L"Kept"); }},
        {"add a paper", [&] { return model->AddUserPaper(PaperRequest(L"New", 1, 1000, 1500).data(), 0); }},
        {"delete a paper", [&] { return model->DeletePaperById(paperId); }},
    };
    // Taken once before the loops. All ten combinations of change and obstacle have to leave
    // exactly these bytes.
    const std::vector<BYTE> before = ReadFileBytes(path);
    for (bool lockHeld : {false, true}) {
        for (const auto& road : roads) {
            SCOPED_TRACE(testing::Message() << road.road << (lockHeld ? ", lock held" : ", file held"));
            std::unique_ptr<FileHeldOpen> file;
            std::unique_ptr<SharedFileLockHeld> lock;
            if (lockHeld) {
                lock = std::make_unique<SharedFileLockHeld>(path);
                ASSERT_TRUE(lock->held());
            } else {
                file = std::make_unique<FileHeldOpen>(path);
                ASSERT_TRUE(file->held());
            }
            // The code tells a caller that the change was valid but didn't reach the disk. The
            // lists after it show that the copy was put back too: otherwise New would appear in
            // it, or Kept would be gone, until the next load.
            EXPECT_EQ(road.change(), kUcfNotWritten);
            EXPECT_EQ(UserSettingNamesOf(*model), (std::vector<std::wstring>{L"Kept"}));
            EXPECT_EQ(UserPaperNamesOf(*model), (std::vector<std::wstring>{L"Kept"}));
            EXPECT_EQ(model->CUcf::Save(1), 0);
            // Both holders are released before the bytes are compared, so the file is read with
            // nothing in its way.
            file.reset();
            lock.reset();
            EXPECT_EQ(ReadFileBytes(path), before);
        }
    }
    // The refused changes left nothing behind that blocks the copy: the same object can write as
    // soon as the obstacle is gone.
    EXPECT_EQ(model->DeleteUserSetting(L"Kept"), 1) << "written once nothing holds the file";
}

// A file that is missing while another process holds its lock: one load
// waits out the bound, the accessors after it read no records without
// waiting again; a change still waits and is not made. A file that appears
// meanwhile is read, and the load that succeeds brings the wait back once
// the run-out is five minutes old.
TEST_F(UserCustomFile, AMissingFileUnderAnothersLockIsWaitedForOnce) {
    // A short-lived object makes a valid file with one paper, whose bytes are kept to be put back
    // later as the file that appears.
    ASSERT_EQ(Again()->AddUserPaper(PaperRequest(L"Theirs", 1, 1000, 1500).data(), 0), 1);
    const std::vector<BYTE> theirs = ReadFileBytes(path);
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    RunOutClockHeld clock;
    auto lock = std::make_unique<SharedFileLockHeld>(path);
    ASSERT_TRUE(lock->held());
    // The counter isn't reset for a test, so the test works with differences from this value.
    const LONG before = SharedFileLock::WaitsRunOut();
    for (int round = 0; round < 4; ++round) {
        int count = -1, id = -1;
        EXPECT_EQ(model->GetPaperCount(&count), 0);
        // A failed call still sets the count to 0, replacing the -1 from before, so a caller that
        // ignores the result loops over nothing.
        EXPECT_EQ(count, 0);
        EXPECT_EQ(model->GetSettingCount(&count), 0);
        EXPECT_EQ(model->GetUserPaperId(0, &id), 0);
        EXPECT_EQ(model->FindUserSetting(L"Any"), -1);
    }
    // Sixteen calls in four rounds, but just the first ran into the lock's time limit. Without
    // this, a page that asks for many values would stall on every one.
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - before, 1);
    EXPECT_EQ(model->AddUserPaper(PaperRequest(L"Mine", 1, 1000, 1500).data(), 0), 0);
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - before, 2) << "a change waits";
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "and makes no file";

    ASSERT_TRUE(WriteFileBytes(path, theirs));
    EXPECT_EQ(UserPaperNamesOf(*model), (std::vector<std::wstring>{L"Theirs"}));
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - before, 2);
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    int count = -1;
    // 300000 milliseconds, exactly five minutes, on the test's own clock instead of a real wait.
    // The successful load above is the other condition for waiting again.
    clock.Advance(5 * 60 * 1000);
    EXPECT_EQ(model->Reset(), 0);
    // Reset has already used up the new wait, so this call fails at once and the difference stays
    // at 3.
    EXPECT_EQ(model->GetPaperCount(&count), 0);
    EXPECT_EQ(SharedFileLock::WaitsRunOut() - before, 3) << "after a load that succeeded, the next one waits";
    lock.reset();
    EXPECT_EQ(model->GetPaperCount(&count), 1);
    EXPECT_EQ(count, 0) << "made once nothing holds the lock";
}

TEST_F(UserCustomFile, SettingTextsAndRecords) {
    std::vector<BYTE> record = SettingRecord(1, 1);
    int id = 0;
    const std::wstring longName(300, L'n');
    ASSERT_EQ(model->AddUserSetting(longName.c_str(), L"", record.data(), &id, 0), 1);
    wchar_t name[400];
    ASSERT_EQ(model->GetUserSettingName(0, name, 400), 1);
    // Of 300 characters 255 are kept, which leaves room for the terminator in a field of 256.
    EXPECT_EQ(wcslen(name), 255u);
    // A short buffer gets as much as fits, here nine characters and a terminator, and the result 0
    // says that the text isn't complete. The text can be used, but must not be taken for the whole
    // name.
    EXPECT_EQ(model->GetUserSettingName(0, name, 10), 0) << "cut to the buffer";
    EXPECT_EQ(wcslen(name), 9u);

    BYTE block[kUserSettingSize];
    EXPECT_EQ(model->GetSettingRecord(0, block, kUserSettingSize), 0);
    // The size must be that of the block, 408 bytes, and not of the whole record. The record's
    // larger size was refused just before.
    ASSERT_EQ(model->GetSettingRecord(0, block, 408), 1);
    EXPECT_EQ(std::memcmp(block + 64, L"sRGB Color", 22), 0);
    EXPECT_EQ(model->IsSettingRecordEqual(0, block, 408), 1);
    // Changing one bit anywhere in the compared block is enough; byte 300 is simply one inside the
    // 408.
    block[300] ^= 1;
    EXPECT_EQ(model->IsSettingRecordEqual(0, block, 408), 0);

    // The name has 16 characters and the field takes 15 and a terminator, so the last c is lost
    // and the result is 0. The next setter cuts at the limit its caller gave, which counts as
    // success.
    EXPECT_EQ(model->SetUserSettingSourceProfile1(0, L"AdobeRGB1998.icc", 100), 0) << "cut to 15 characters";
    wchar_t profile[16];
    ASSERT_EQ(model->GetUserSettingSourceProfile1(0, profile, 16), 1);
    EXPECT_STREQ(profile, L"AdobeRGB1998.ic");
    EXPECT_EQ(model->SetUserSettingPrinterProfile3(0, L"abcdef", 3), 1);
    ASSERT_EQ(model->GetUserSettingPrinterProfile3(0, profile, 16), 1);
    EXPECT_STREQ(profile, L"abc") << "at most the limit's characters";
    EXPECT_EQ(model->SetUserPaperName(0, L"x", 1), 0) << "no paper in use";

    const int intent = -5;
    ASSERT_EQ(model->SetUserSettingProfileIntent2(0, &intent), 1);
    int value = 0;
    ASSERT_EQ(model->GetUserSettingProfileIntent2(0, &value), 1);
    EXPECT_EQ(value, -5);
    const int state = 0x10002;
    ASSERT_EQ(model->SetUserSettingState(0, &state), 1);
    EXPECT_EQ(model->GetSettingRecord(0, block, 408), 1);
    // The state is a word at offset 404 of the block: of 0x10002 it keeps 0x0002.
    EXPECT_EQ(PeekAt<WORD>(std::vector<BYTE>(block, block + 408), 404), 2) << "the low bytes only";
    ASSERT_EQ(model->GetUserSettingPrintModeId(0, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(model->GetUserSettingPrintModeId(1, &value), 0);
    EXPECT_EQ(model->GetUserSettingPrintModeId(0, nullptr), 0);
}

TEST_F(UserCustomFile, CountsStayWithinTheTables) {
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"One", 1, 1000, 1500).data(), 0), 1);
    const WORD tooMany = kPapers + 1, fewer = 0, all = kPapers;
    // Nine is more than either table holds, eight papers or four settings, so both setters refuse
    // it. The count guards every access by index, and a count past the table would let the
    // accessors read beyond it.
    EXPECT_EQ(model->SetPaperCount(&tooMany), 0);
    EXPECT_EQ(model->SetSettingCount(&tooMany), 0) << "past the settings capacity too";
    EXPECT_EQ(model->SetPaperCount(nullptr), 0);
    int count = 0;
    ASSERT_EQ(model->GetPaperCount(&count), 1);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(model->SetPaperCount(&all), 1);
    int id = 0;
    // The free records hold default values, ids included, so raising the count to 8 makes index 7
    // readable though no paper was stored there.
    EXPECT_EQ(model->GetUserPaperId(kPapers - 1, &id), 1) << "every record of the table is reachable";
    ASSERT_EQ(model->SetPaperCount(&fewer), 1);
    // With the count at 0 the record's bytes are still in memory, but the accessors judge an index
    // by the count.
    EXPECT_EQ(model->GetUserPaperId(0, &id), 0);
    EXPECT_EQ(model->DeletePaper(0), 0) << "no used record";
}

TEST_F(UserCustomFile, ResetReadsTheFileAgain) {
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Kept", 1, 1000, 1500).data(), 0), 1);
    wchar_t shortName[16];
    ASSERT_EQ(model->GetProfileShortName(L"A profile name longer than twelve.icc", shortName, 16), 1);
    ASSERT_EQ(model->CUcf::Save(1), 1);
    const WORD none = 0;
    // Changes the copy alone. Reset must throw this away and bring back the paper and the profile
    // name that were saved.
    ASSERT_EQ(model->SetPaperCount(&none), 1);
    ASSERT_EQ(model->Reset(), 1);
    int count = 0;
    ASSERT_EQ(model->GetPaperCount(&count), 1);
    EXPECT_EQ(count, 1);
    wchar_t longName[MAX_PATH];
    ASSERT_EQ(model->GetProfileLongName(shortName, longName), 1);

    // Without the file the default is written again, with no stale names.
    DeleteFileW(path.c_str());
    // A successful Reset with no file means that the default was written. The short name found
    // above must now be unknown, which shows that the names were cleared as well as the tables.
    ASSERT_EQ(model->Reset(), 1);
    EXPECT_EQ(model->GetProfileLongName(shortName, longName), 0);
    EXPECT_EQ(ReadFileBytes(path).size(), kFileSize);
}

TEST_F(UserCustomFile, SettingSourceMask) {
    struct Case {
        DWORD media;
        short mode;
        DWORD inkOptions;
        DWORD mask, itemFlags;
    };
    // Glossy allows the feeder, its borderless counterpart and the rear
    // feeder; the counterpart's second bit goes unless ink option 1 keeps
    // it. Matte and plain have no borderless option.
    for (const Case& c : {Case{3, 1, 0, 0x37, 0x20001}, Case{3, 1, 1, 0x3F, 0x20001}, Case{256, 2, 0, 0xC7, 0x1},
                          Case{1, 1, 0, 0xF3, 0x1}, Case{99, 77, 0, 0xF3, 0x1}}) {
        SCOPED_TRACE(c.media);
        std::vector<BYTE> record = SettingRecord(c.media, c.mode, c.inkOptions);
        // For glossy the mask is 0x03 + 0x04 + 0x30 = 0x37, and ink option 1 keeps 0x08 too,
        // giving 0x3F. The unknown media 99 gets the same result as plain paper, 0xF3. Where there
        // is no borderless option, bit 0x20000 is taken out of the item flags in the same call.
        model->ComputeSettingSourceMask(record.data());
        EXPECT_EQ(PeekAt<DWORD>(record, f::UserSettingSourceMask::offset), c.mask);
        EXPECT_EQ(PeekAt<DWORD>(record, f::UserSettingItemFlags::offset), c.itemFlags);
    }
    std::vector<BYTE> record = SettingRecord(3, 1);
    int id = 0;
    ASSERT_EQ(model->AddUserSetting(L"Glossy", L"", record.data(), &id, 0), 1);
    // The record went in with a mask of zero, so the bits found here were worked out while the
    // setting was stored. They match 0x37: 0x04 is set, 0x08 isn't.
    EXPECT_EQ(model->TestUserSettingSourceMask(0, 0x8), 0);
    EXPECT_EQ(model->TestUserSettingSourceMask(0, 0x4), 1);
}

// Files of the shared folder that are cut short or claim more than they
// hold: the records that are there are read, nothing past them.
TEST_F(UserCustomFile, FileCutInTheMiddleOfARecord) {
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Whole", 1, 1000, 1500).data(), 0), 1);
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Cut", 1, 1000, 1500).data(), 0), 1);
    std::vector<BYTE> file = ReadFileBytes(path);
    // Keeps 5840 + 192 + 40 = 6072 bytes. The second paper begins at 6032 and its state is 58
    // bytes into it, so the state is gone and the record can't count as used. The name count at
    // the end of the file is missing too.
    file.resize(kPapersAt + kUserPaperSize + 40);
    ASSERT_TRUE(WriteFileBytes(path, file));
    model = Again();
    int count = 0;
    ASSERT_EQ(model->GetPaperCount(&count), 1);
    EXPECT_EQ(count, 1) << "the cut record lost its state";
    wchar_t name[64];
    ASSERT_EQ(model->GetUserPaperName(0, name, 64), 1);
    EXPECT_STREQ(name, L"Whole");
    // Checks the process heap for damage that a read or write past a table could have left without
    // any wrong answer showing.
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

// A profile-name count past the end of the file: the whole names are read
// and the file takes changes again, written with the names it holds. (A
// count past its bound is refused whole: ProfileNamesPastTheirBound...)
TEST_F(UserCustomFile, ProfileNamesPastTheEndGiveTheWholeOnes) {
    const wchar_t kLong[] = L"A profile name longer than twelve.icc";
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Mine", 1, 1000, 1500).data(), 0), 1);
    wchar_t shortName[16];
    ASSERT_EQ(model->GetProfileShortName(kLong, shortName, 16), 1);
    ASSERT_EQ(model->CUcf::Save(1), 1);
    std::vector<BYTE> file = ReadFileBytes(path);
    // 7380 + 552 = 7932 bytes, so whatever count is claimed below, there is one name to be had.
    ASSERT_EQ(file.size(), kFileSize + kProfileNameSize) << "room for one name only";
    for (DWORD count : {2u, 0xFFFFu, 0x10000u}) {
        SCOPED_TRACE(count);
        // The claimed counts all lie within the bound, so the file must be accepted and the
        // reading limited by its length. A reader that trusted the count would run past the end.
        PokeAt<DWORD>(file, kFileSize - 4, count);
        ASSERT_TRUE(WriteFileBytes(path, file));
        model = Again();
        ASSERT_EQ(model->EnsureLoaded(), 1);
        int papers = 0;
        ASSERT_EQ(model->GetPaperCount(&papers), 1);
        EXPECT_EQ(papers, 1);
        wchar_t longName[MAX_PATH] = {};
        EXPECT_EQ(model->GetProfileLongName(shortName, longName), 1);
        EXPECT_STREQ(longName, kLong);
        EXPECT_EQ(model->AddUserPaper(PaperRequest(L"New", 1, 1000, 1500).data(), 0), 1);
        const std::vector<BYTE> written = ReadFileBytes(path);
        ASSERT_EQ(written.size(), kFileSize + kProfileNameSize);
        // The save writes the number of names held, not the number claimed, so the file is
        // consistent again after the first change.
        EXPECT_EQ(PeekAt<DWORD>(written, kFileSize - 4), 1u);
        EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
    }
}

// A write cut one byte short of its last name: that name is left out, the
// rest of the file is read and takes changes.
TEST_F(UserCustomFile, ALastNameCutShortIsLeftOut) {
    for (const wchar_t* name : {L"First", L"Second", L"Third"})
        ASSERT_EQ(model->AddUserPaper(PaperRequest(name, 1, 1000, 1500).data(), 0), 1);
    const wchar_t* longNames[] = {L"A first profile name longer than twelve.icc", L"A second long profile name.icm"};
    wchar_t shortNames[2][16];
    for (int i = 0; i < 2; ++i) ASSERT_EQ(model->GetProfileShortName(longNames[i], shortNames[i], 16), 1);
    ASSERT_EQ(model->CUcf::Save(1), 1);
    std::vector<BYTE> file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), kFileSize + 2 * kProfileNameSize);
    // Leaves 8483 of 8484 bytes: the second name has 551 of its 552. A partly present name is
    // dropped as a whole instead of being completed with zeros.
    file.pop_back();
    ASSERT_TRUE(WriteFileBytes(path, file));

    model = Again();
    int papers = 0;
    ASSERT_EQ(model->GetPaperCount(&papers), 1);
    EXPECT_EQ(papers, 3);
    wchar_t longName[MAX_PATH] = {};
    EXPECT_EQ(model->GetProfileLongName(shortNames[0], longName), 1);
    EXPECT_STREQ(longName, longNames[0]);
    EXPECT_EQ(model->GetProfileLongName(shortNames[1], longName), 0);
    ASSERT_EQ(model->AddUserPaper(PaperRequest(L"Fourth", 1, 1000, 1500).data(), 0), 1);
    ASSERT_EQ(model->CUcf::Save(1), 1);
    const std::vector<BYTE> written = ReadFileBytes(path);
    // One name shorter than before the cut: the dropped name isn't written again, and the count
    // after the tables says 1.
    ASSERT_EQ(written.size(), kFileSize + kProfileNameSize);
    EXPECT_EQ(PeekAt<DWORD>(written, kFileSize - 4), 1u);

    auto again = Again();
    ASSERT_EQ(again->GetPaperCount(&papers), 1);
    EXPECT_EQ(papers, 4);
    EXPECT_EQ(again->GetProfileLongName(shortNames[0], longName), 1);
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

// What a loaded file answers, read into caller buffers that end at a page
// without access, and the changes a user makes, which must be read back.
// Counts the files whose records were read.
void ExerciseLoadedFile(TestModel& m, const std::function<std::unique_ptr<TestModel>()>& again, int& read) {
    int settings = -1, papers = -1;
    const int loaded = m.EnsureLoaded();
    m.GetSettingCount(&settings);
    m.GetPaperCount(&papers);
    // A file that isn't loaded must give counts of 0 instead of leaving the -1 in place. Nothing
    // further can be checked for it, so the function ends here.
    if (!loaded) {
        EXPECT_EQ(settings, 0);
        EXPECT_EQ(papers, 0);
        return;
    }
    if (papers > 0 || settings > 0) ++read;
    // These are fatal because the loops below use the counts as limits. A fatal failure leaves
    // this function alone, so the caller has to ask for it.
    ASSERT_GE(settings, 0);
    ASSERT_LE(settings, kSettings);
    ASSERT_GE(papers, 0);
    ASSERT_LE(papers, kPapers);

    GuardedBuffer text(256 * sizeof(wchar_t));
    auto* chars = reinterpret_cast<wchar_t*>(text.data());
    GuardedBuffer setting(kUserSettingSize), paper(kUserPaperSize), extent(8), block(kUserSettingBlockSize);
    // Runs from one before the first to one past the last index, so both refused neighbours are
    // tried. Every accessor has to agree with the first about which indexes are valid.
    for (int i = -1; i <= papers; ++i) {
        SCOPED_TRACE(i);
        // Tail gives the last 64 characters of the buffer, so that writing one too many meets the
        // page without access at once.
        const int answered = m.GetUserPaperName(i, reinterpret_cast<wchar_t*>(text.Tail(64 * sizeof(wchar_t))), 64);
        EXPECT_EQ(answered, i >= 0 && i < papers ? 1 : 0);
        EXPECT_EQ(m.GetPaperRecord(i, paper.data(), kUserPaperSize), answered);
        EXPECT_EQ(m.GetUserPaperExtent(i, extent.data(), 8), answered);
        int value = 0;
        EXPECT_EQ(m.GetUserPaperId(i, &value), answered);
    }
    for (int i = -1; i <= settings; ++i) {
        SCOPED_TRACE(i);
        chars[0] = 0;
        m.GetUserSettingName(i, chars, 256);
        // The buffer was made an empty string first, so a terminator must be found whether the
        // call wrote a name or refused the index.
        EXPECT_LT(wcsnlen(chars, 256), 256u);
        const int answered = m.CopyUserSetting(i, setting.data());
        EXPECT_EQ(answered, i >= 0 && i < settings ? 1 : 0);
        EXPECT_EQ(m.GetSettingRecord(i, block.data(), kUserSettingBlockSize), answered);
        m.GetUserSettingSourceProfile1(i, reinterpret_cast<wchar_t*>(text.Tail(16 * sizeof(wchar_t))), 16);
    }
    GuardedBuffer longName(MAX_PATH * sizeof(wchar_t)), shortName(16 * sizeof(wchar_t));
    for (const wchar_t* name : {L"VZFN0000", L"VZFN0001", L"VZFN0002"}) {
        if (m.GetProfileLongName(name, reinterpret_cast<wchar_t*>(longName.data()))) {
            EXPECT_LT(wcsnlen(reinterpret_cast<wchar_t*>(longName.data()), MAX_PATH), size_t{MAX_PATH});
        }
    }
    ASSERT_EQ(m.GetProfileShortName(L"A profile name made after loading.icc",
                                    reinterpret_cast<wchar_t*>(shortName.data()), 16),
              1);

    // A user's changes go into the file and come back from it.
    const int added = m.AddUserPaper(PaperRequest(L"Added", 1, 1000, 1500).data(), 1);
    // The replace flag doesn't make room: a full table still answers 3, because no paper is called
    // Added.
    EXPECT_EQ(added, papers < kPapers ? 1 : 3);
    std::vector<BYTE> record = SettingRecord(3, 1);
    int id = 0;
    EXPECT_EQ(m.AddUserSetting(L"Added", L"", record.data(), &id, 1), 1);
    // Added went to the front and pushed the rest back by one, so the formerly last setting now
    // has the old count as its index. With two settings that is index 2. It is deleted by name,
    // and the counts are read again afterwards.
    if (settings > 0 && m.GetUserSettingName(settings, chars, 256)) m.DeleteUserSetting(chars);
    m.GetSettingCount(&settings);
    m.GetPaperCount(&papers);
    EXPECT_EQ(m.FindUserSetting(L"Added"), 0) << "the newest setting is first";
    // A fresh object must find the same counts and names as the one that made the changes, so
    // memory and file agree even after a damaged start.
    std::unique_ptr<TestModel> next = again();
    int readSettings = -1, readPapers = -1;
    ASSERT_EQ(next->GetSettingCount(&readSettings), 1);
    ASSERT_EQ(next->GetPaperCount(&readPapers), 1);
    EXPECT_EQ(readSettings, settings);
    EXPECT_EQ(readPapers, papers);
    EXPECT_EQ(next->FindUserSetting(L"Added"), 0);
    EXPECT_EQ(next->GetProfileLongName(reinterpret_cast<wchar_t*>(shortName.data()),
                                       reinterpret_cast<wchar_t*>(longName.data())),
              1);
}

// Files of the shared folder of any content: a file that is not read
// leaves everything empty, one that is read answers within its tables.
TEST_F(UserCustomFile, RandomAndMutatedFiles) {
    // A file with papers, settings and profile names in use.
    for (const wchar_t* name : {L"First", L"Second", L"Third"})
        ASSERT_EQ(model->AddUserPaper(PaperRequest(name, 1, 1000, 1500).data(), 0), 1);
    for (const wchar_t* name : {L"Everyday", L"Photo"}) {
        std::vector<BYTE> record = SettingRecord(3, 1);
        int id = 0;
        ASSERT_EQ(model->AddUserSetting(name, L"a comment", record.data(), &id, 0), 1);
    }
    wchar_t shortName[16];
    for (const wchar_t* name : {L"A first profile name longer than twelve.icc", L"A second long profile name.icm"})
        ASSERT_EQ(model->GetProfileShortName(name, shortName, 16), 1);
    ASSERT_EQ(model->CUcf::Save(1), 1);
    const std::vector<BYTE> seed = ReadFileBytes(path);
    ASSERT_EQ(seed.size(), kFileSize + 2 * kProfileNameSize);

    // A fixed seed and a generator defined by the standard give the same files in every run, so a
    // failing round can be repeated by its number.
    std::mt19937 random(20261216);
    const std::vector<BYTE> meaningful = {0, 1, 2, 3, 0xFF};
    // The profile-name counts about their bound, 0x10000.
    const DWORD counts[] = {0xFFFF, 0x10000, 0x10001, 0x7FFFFFFF};
    int read = 0, refused = 0;
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE(round);
        std::vector<BYTE> file = FuzzRound(random, round, seed, 12, meaningful);
        // Most rounds keep the version, so that the tables are read; some
        // put the count at its bound and past it.
        if (round % 8 != 0 && random() % 4 != 0) PokeAt<WORD>(file, 0, kUcfFileVersion);
        const bool counted = round % 8 != 0 && round % 3 == 0 && file.size() >= kFileSize;
        // The round picks the count: of the rounds divisible by 3 but not by 8, those with a
        // remainder of 2 or 3 by 4 get one past the bound. These are 3, 6, 15, 18, 27, 30, 39 and
        // 42, as long as the file kept its full length.
        if (counted) PokeAt<DWORD>(file, kFileSize - 4, counts[round % 4]);
        ASSERT_TRUE(WriteFileBytes(path, file));
        // Otherwise a copy from an earlier round could hold the first name, and the comparison
        // with .old-version below would read the wrong file.
        for (const auto& name : FilesMatching(Folder(path), L"*.UCF.old-version*"))
            DeleteFileW((Folder(path) + L"\\" + name).c_str());
        model = Again();
        if (counted && PeekAt<WORD>(file, 0) == kUcfFileVersion && counts[round % 4] > 0x10000) {
            // Refused whole, as another version: made again, the file kept.
            ++refused;
            ASSERT_EQ(model->EnsureLoaded(), 1);
            EXPECT_EQ(ReadFileBytes(path).size(), kFileSize);
            EXPECT_EQ(PeekAt<DWORD>(ReadFileBytes(path), kFileSize - 4), 0u);
            EXPECT_EQ(ReadFileBytes(path + L".old-version"), file);
        }
        ExerciseLoadedFile(*model, [this] { return Again(); }, read);
        EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
        // A fatal failure in the helper returns from the helper alone. Without this line the loop
        // would go on and bury the first cause under later ones.
        if (HasFatalFailure()) return;
    }
    // Guards the test itself: if nearly all mutated files were turned away at the header, the
    // checks above would pass without having tried the tables.
    EXPECT_GT(read, 10) << "the mutations reach the tables";
    EXPECT_GT(refused, 2) << "counts past the bound";
}

// The profile-name count is bounded by what the short names can number,
// "VZFN0000" to "VZFNffff": 0x10000. A count one past it is no file this
// library wrote and is made again as another version is, its copy kept
// aside; a count at the bound is read, cut to the names that follow.
TEST_F(UserCustomFile, ProfileNamesPastTheirBoundAreRefused) {
    std::vector<BYTE> record = SettingRecord(3, 1);
    int id = 0;
    ASSERT_EQ(model->AddUserSetting(L"Everyday", L"", record.data(), &id, 0), 1);
    wchar_t shortName[16];
    ASSERT_EQ(model->GetProfileShortName(L"A first profile name longer than twelve.icc", shortName, 16), 1);
    ASSERT_EQ(model->GetProfileShortName(L"A second long profile name.icm", shortName, 16), 1);
    ASSERT_EQ(model->CUcf::Save(1), 1);
    const std::vector<BYTE> two = ReadFileBytes(path);
    ASSERT_EQ(two.size(), kFileSize + 2 * kProfileNameSize);
    // The last accepted count and the first refused one. The file really holds two names in both
    // cases, so the result depends on the claim alone.
    for (const DWORD claimed : {0x10000u, 0x10001u}) {
        SCOPED_TRACE(claimed);
        std::vector<BYTE> file = two;
        PokeAt<DWORD>(file, kFileSize - 4, claimed);
        ASSERT_TRUE(WriteFileBytes(path, file));
        for (const auto& name : FilesMatching(Folder(path), L"*.UCF.old-version*"))
            DeleteFileW((Folder(path) + L"\\" + name).c_str());
        model = Again();
        wchar_t longName[MAX_PATH] = {};
        const bool refused = claimed > 0x10000;
        // Numbering starts at 0000, so VZFN0001 is the second name given out above.
        EXPECT_EQ(model->GetProfileLongName(L"VZFN0001", longName), refused ? 0 : 1);
        int settings = -1;
        ASSERT_EQ(model->GetSettingCount(&settings), 1);
        EXPECT_EQ(settings, refused ? 0 : 1) << "nothing of a refused file is read";
        if (refused) {
            const std::vector<BYTE> made = ReadFileBytes(path);
            ASSERT_EQ(made.size(), kFileSize) << "the default file";
            EXPECT_EQ(PeekAt<DWORD>(made, kFileSize - 4), 0u);
            EXPECT_EQ(ReadFileBytes(path + L".old-version"), file);
        } else {
            EXPECT_STREQ(longName, L"A second long profile name.icm");
            // A count that is too high but allowed is corrected in memory. The file stays as it is
            // until somebody saves a change.
            EXPECT_EQ(ReadFileBytes(path), file) << "read, not replaced";
            EXPECT_TRUE(FilesMatching(Folder(path), L"*.UCF.old-version*").empty());
        }
    }
}

// A file of the most names there can be: no further name is given a
// short name, not even by a writer catching up with another's, so that
// what is written is read again whole.
TEST_F(UserCustomFile, NoShortNamePastTheBound) {
    ASSERT_EQ(model->EnsureLoaded(), 1);
    std::vector<BYTE> file = ReadFileBytes(path);
    ASSERT_EQ(file.size(), kFileSize);
    // 0xFFFF names, then the last one added by each of two writers.
    constexpr size_t kNames = 0xFFFF;
    // The new space is filled with zeros, and so the copies below can leave out the terminators of
    // both names.
    file.resize(kFileSize + kNames * kProfileNameSize, 0);
    PokeAt<DWORD>(file, kFileSize - 4, static_cast<DWORD>(kNames));
    const auto longName = [](size_t n) { return L"Profile " + std::to_wstring(n) + L" with a long name.icc"; };
    for (size_t n = 0; n < kNames; ++n) {
        BYTE* record = file.data() + kFileSize + n * kProfileNameSize;
        wchar_t shortText[16];
        // Four lower-case hex digits, as the model writes them: the last of 65535 records, number
        // 65534, becomes VZFNfffe.
        swprintf(shortText, 16, L"VZFN%04x", static_cast<unsigned>(n));
        std::memcpy(record, shortText, wcslen(shortText) * sizeof(wchar_t));
        const std::wstring text = longName(n);
        // The short name takes the first 32 bytes of a record, 16 characters, and the long name
        // follows it.
        std::memcpy(record + 32, text.c_str(), text.size() * sizeof(wchar_t));
    }
    ASSERT_TRUE(WriteFileBytes(path, file));

    auto mine = Again(), theirs = Again();
    wchar_t shortName[16] = {};
    ASSERT_EQ(mine->GetProfileShortName(longName(kNames - 1).c_str(), shortName, 16), 1);
    // A long name that is already in the file gets back its short name and uses up no new number.
    // That leaves one number, ffff, for the name asked for next.
    EXPECT_STREQ(shortName, L"VZFNfffe");
    ASSERT_EQ(mine->GetProfileShortName(L"Mine, the last there can be.icc", shortName, 16), 1);
    EXPECT_STREQ(shortName, L"VZFNffff");
    EXPECT_EQ(mine->GetProfileShortName(L"One past the short names.icc", shortName, 16), 0);
    // Mine hasn't saved, so this copy still finds ffff free and gives it to another long name.
    // Both writers now hold the same last number.
    ASSERT_EQ(theirs->GetProfileShortName(L"Theirs, the last there can be.icc", shortName, 16), 1);
    ASSERT_EQ(theirs->CUcf::Save(1), 1);
    // Caught up with theirs, mine has no name left for its own.
    ASSERT_EQ(mine->CUcf::Save(1), 1);
    const std::vector<BYTE> written = ReadFileBytes(path);
    // 0x10000 names and not one more: a file with 0x10001 would be refused at the next load, and
    // everything in it would be replaced by the default.
    ASSERT_EQ(written.size(), kFileSize + 0x10000 * kProfileNameSize);
    EXPECT_EQ(PeekAt<DWORD>(written, kFileSize - 4), 0x10000u);
    wchar_t found[MAX_PATH] = {};
    auto again = Again();
    ASSERT_EQ(again->GetProfileLongName(L"VZFNffff", found), 1) << "read again whole";
    EXPECT_STREQ(found, L"Theirs, the last there can be.icc");
    EXPECT_TRUE(FilesMatching(Folder(path), L"*.UCF.old-version*").empty());
}

// A file of another version of any size is kept aside as at most the
// largest file the model could read: a header of 16 bytes, 4 user settings
// of 1456, 8 user papers of 192, the count and 0x10000 names of 552, in
// all 36,183,252 bytes. Two copies are kept: after three errors, the
// second's and the third's.
TEST_F(UserCustomFile, CopiesOfALargeFileOfAnotherVersion) {
    constexpr size_t kLargest = 36183252;
    for (BYTE round : {1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(round));
        // Each byte after the version word is the round's number, so a copy shows which round it
        // came from. The extra 1000 bytes are what the copy has to leave out.
        std::vector<BYTE> old(kLargest + 1000, round);
        PokeAt<WORD>(old, 0, 0x1000);
        ASSERT_TRUE(WriteFileBytes(path, old));
        model = Again();
        ASSERT_EQ(model->EnsureLoaded(), 1);
        EXPECT_EQ(ReadFileBytes(path).size(), kFileSize) << "made again";
    }
    // The third error drops the oldest copy: round 2 now has the first name and round 3 the
    // second.
    EXPECT_EQ(FilesMatching(Folder(path), L"*.UCF.old-version*").size(), 2u);
    for (const auto& [name, round] : {std::pair{std::wstring(L".old-version"), BYTE{2}},
                                      std::pair{std::wstring(L".old-version-2"), BYTE{3}}}) {
        SCOPED_TRACE(static_cast<int>(round));
        const std::vector<BYTE> copy = ReadFileBytes(path + name);
        ASSERT_EQ(copy.size(), kLargest);
        EXPECT_EQ(PeekAt<WORD>(copy, 0), 0x1000);
        EXPECT_EQ(copy[2], round);
        // The last kept byte holds the round's number too, so the copy is filled with the file's
        // bytes up to its end and not merely extended to that size.
        EXPECT_EQ(copy.back(), round);
    }
}

}  // namespace
