/*
 * Checks how user settings pass through an export file from one printer's custom file to
 * another's, and how long colour profile names get short ones. The ExportFile fixture gives its
 * tests a source printer with two settings and a path to export to. An import has a fixed order:
 * CheckExportFile reads the header of an open file, ReadExportedSetting takes the records in turn
 * from that same file, and KeepUserSetting and Save store them. The ProfileShortNames tests work
 * on one printer's custom file and use a second object to see what was really saved.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "modeldata/ModelData.h"
#include "tests/common/TestSupport.h"
#include "modeldata/VXFile.h"

namespace {

namespace f = ucf_fields;

constexpr int kDemoSettings = 4;  // item count D of the demo model
// The thirteen bytes not listed are zero. The key is compared whole, all 16 bytes at offset 12 of
// the export header.
const BYTE kDemoKey[16] = {0x05, 0x1A, 0x00};

using TestModel = PrinterModelData;

// Builds a setting in its in-memory form, with texts in wide characters. Name, comment, time and
// id stay zero here, since the name and comment are handed to AddUserSetting separately. The extra
// value of -12 is negative so that a lost sign would show after an export.
std::vector<BYTE> Setting(DWORD media, short printMode, WORD method) {
    std::vector<BYTE> record(kUserSettingSize, 0);
    PokeAt<DWORD>(record, f::UserSettingMediaId::offset, media);
    PokeAt<short>(record, f::UserSettingPrintModeId::offset, printMode);
    PokeAt<WORD>(record, f::UserSettingColorAdjustMethod::offset, method);
    PokeAt<short>(record, f::UserSettingColorAdjustExtra::offset, -12);
    const wchar_t text[] = L"first text", profile[] = L"sRGB Color";
    std::memcpy(record.data(), text, sizeof text);
    std::memcpy(record.data() + f::UserSettingPrinterProfile2::offset, profile, sizeof profile);
    return record;
}

// A printer's user custom file, fresh for each test.
struct Printer {
    // The parameter hides the member of the same name, so the handle is built from this->name,
    // which holds what VariantPrinter returned. The path of the custom file is known only through
    // the model, so the file can be deleted only once the model exists.
    explicit Printer(const wchar_t* name) : name(VariantPrinter(name, {})), handle(this->name) {
        model = std::make_unique<TestModel>(this->name, handle.get());
        wchar_t path[MAX_PATH];
        if (model->Flnx().GetUcfFilePath(path, MAX_PATH, nullptr)) DeleteFileW(path);
    }
    // The order of these three matters: members are built from top to bottom, handle needs name,
    // and model uses the handle until it is destroyed first.
    std::wstring name;
    TestPrinterHandle handle;
    std::unique_ptr<TestModel> model;
};

// Holds a source printer with two settings that differ in media, print mode and colour-adjustment
// method, so that records swapped or mixed up would be noticed.
class ExportFile : public testing::Test {
protected:
    void SetUp() override {
        source = std::make_unique<Printer>(L"ExportFrom");
        int id = 0;
        // Only the photo setting has method 1, which makes its import answer 7 instead of 0. Its
        // accented name, given below, tests the conversion to the ANSI code page and back.
        std::vector<BYTE> everyday = Setting(1, 1, 0), photo = Setting(3, 2, 1);
        ASSERT_EQ(source->model->AddUserSetting(L"Everyday", L"plain paper, fast", everyday.data(), &id, 0), 1);
        ASSERT_EQ(source->model->AddUserSetting(L"Photo \u00E9t\u00E9", L"glossy", photo.data(), &id, 0), 1);
        file = scratch.File(L"settings.exp");
    }
    // Positions count from the oldest setting.
    int Export(std::vector<int> positions, const wchar_t* model = kDemoDriverName) {
        return source->model->ExportUserSettings(model, file.c_str(), positions.data(),
                                                 static_cast<int>(positions.size()));
    }
    // Opens the file anew on each call, so the check starts at the header every time. The -1 for a
    // file that can't be opened is none of the codes the tests expect.
    int Check(CUcf& target, const std::wstring& path, BYTE* header, const wchar_t* model = kDemoDriverName) {
        CVXFile in(path.c_str());
        if (!in.Open(0)) return -1;
        return target.CheckExportFile(model, &in, header);
    }

    ScratchFolder scratch;
    std::unique_ptr<Printer> source;
    std::wstring file;
};

// Pins the layout byte by byte, with plain numbers for most offsets, so that a changed constant in
// the code under test can't shift the expectation along with it.
TEST_F(ExportFile, HeaderAndRecordsInAnsi) {
    ASSERT_EQ(Export({0, 1}), 1);
    std::vector<BYTE> bytes = ReadFileBytes(file);
    ASSERT_EQ(bytes.size(), kExportHeaderSize + 2 * kUserSettingSize);
    // The header starts with the version word, and the word at 4 counts the records. The key fills
    // bytes 12 to 27, so the model name begins at 28, in single-byte characters.
    EXPECT_EQ(PeekAt<WORD>(bytes, 0), 0x1001);
    EXPECT_EQ(PeekAt<WORD>(bytes, 2), 0);
    EXPECT_EQ(PeekAt<WORD>(bytes, 4), 2);
    EXPECT_EQ(PeekAt<WORD>(bytes, 6), 0);
    EXPECT_EQ(PeekAt<DWORD>(bytes, 8), 0u);
    EXPECT_EQ(std::memcmp(bytes.data() + 12, kDemoKey, 16), 0);
    std::string name(reinterpret_cast<const char*>(bytes.data() + 28));
    EXPECT_EQ(std::wstring(name.begin(), name.end()), kDemoDriverName);

    const BYTE* first = bytes.data() + kExportHeaderSize;
    // Texts keep the offsets they have in memory, though each character now takes one byte instead
    // of two: the name is at 408 and the comment at 920.
    EXPECT_STREQ(reinterpret_cast<const char*>(first + 408), "Everyday") << "position 0 is the oldest";
    EXPECT_STREQ(reinterpret_cast<const char*>(first + 920), "plain paper, fast");
    EXPECT_STREQ(reinterpret_cast<const char*>(first), "first text");
    EXPECT_STREQ(reinterpret_cast<const char*>(first + 192), "sRGB Color");
    EXPECT_EQ(PeekAt<short>(std::vector<BYTE>(first, first + kUserSettingSize), f::UserSettingColorAdjustExtra::offset), -12);
    EXPECT_EQ(PeekAt<WORD>(std::vector<BYTE>(first, first + kUserSettingSize), 404), 2);
    // The id follows the time: a SYSTEMTIME at 1432 takes 16 bytes, which gives 1448. Ids belong
    // to the file that issued them, so the export carries zero.
    EXPECT_EQ(PeekAt<DWORD>(std::vector<BYTE>(first, first + kUserSettingSize), 1448), 0u) << "no id";
    const BYTE* second = first + kUserSettingSize;
    // The accented letter comes after the six characters of "Photo " and is the single byte 0xE9
    // in code page 1252. Other code pages may encode it differently, so the check is left out
    // there.
    if (GetACP() == 1252) {
        EXPECT_EQ(second[408 + 6], 0xE9) << "the ANSI code page";
    }
}

TEST_F(ExportFile, ImportIntoAnotherFileGivesTheSameRecords) {
    ASSERT_EQ(Export({0, 1}), 1);
    Printer target(L"ExportTo");
    BYTE header[kExportHeaderSize];
    CVXFile in(file.c_str());
    ASSERT_EQ(in.Open(0), 1);
    // The check leaves the file open and placed at the first record, so the same object goes on to
    // the reads below.
    ASSERT_EQ(target.model->CheckExportFile(kDemoDriverName, &in, header), 0);
    const WORD version = PeekAt<WORD>(std::vector<BYTE>(header, header + 8), 0);
    for (int k = 0; k < 2; ++k) {
        std::vector<BYTE> record(kUserSettingSize, 0);
        // Both 0 and 7 mean that a record was read and can be kept; a caller that took every
        // answer but 0 as failure would lose the photo setting.
        const int read = target.model->ReadExportedSetting(&in, record.data(), version);
        ASSERT_EQ(read, k == 0 ? 0 : 7) << "the second uses colour-adjustment method 1";
        int id = 0;
        ASSERT_EQ(target.model->KeepUserSetting(record.data(), -1, &id), 1);
    }
    // The qualified name makes sure that CUcf's own Save runs, even if the derived class has one
    // of that name.
    ASSERT_EQ(target.model->CUcf::Save(1), 1);
    std::vector<BYTE> extra(kUserSettingSize);
    // Answer 1 marks the end of the records, and that read also closes the file, as the next line
    // checks.
    EXPECT_EQ(target.model->ReadExportedSetting(&in, extra.data(), version), 1) << "no more records";
    EXPECT_FALSE(in.IsOpen());

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::vector<BYTE> original(kUserSettingSize), imported(kUserSettingSize);
        ASSERT_EQ(source->model->CopyUserSetting(i, original.data()), 1);
        ASSERT_EQ(target.model->CopyUserSetting(i, imported.data()), 1);
        // The comparison stops at 1432, where the time begins; the time and the id after it may
        // differ between the two files.
        EXPECT_EQ(std::memcmp(original.data(), imported.data(), 1432), 0) << "settings, name and comment";
    }
    // The accented name survived the trip through ANSI. The answer is 0 for the setting kept last,
    // whereas position 0 of an export is the one added first.
    EXPECT_EQ(target.model->FindUserSetting(L"Photo \u00E9t\u00E9"), 0);
}

// The codes seen here are 2 for a file whose header or length is wrong, 3 for another model key, 4
// for another model name and 5 for too little room in the target.
TEST_F(ExportFile, CheckRefusesWithItsCodes) {
    ASSERT_EQ(Export({0, 1}), 1);
    const std::vector<BYTE> good = ReadFileBytes(file);
    Printer target(L"ExportCheck");
    BYTE header[kExportHeaderSize];
    struct Case {
        const char* what;
        size_t at;
        WORD value;
        int code;
    };
    // Each case overwrites one word. At 13 that covers the second and third bytes of the key: 0x1A
    // becomes 0x2B and the zero after it stays. The count of 3 fails because the file holds two
    // records.
    for (const Case& c : {Case{"word 2", 2, 1, 2}, Case{"version", 0, 0x0711, 2}, Case{"model key", 13, 0x2B, 3},
                          Case{"more records than the file holds", 4, 3, 2}}) {
        SCOPED_TRACE(c.what);
        // Starts again from the good bytes, so that a refusal can come only from this case's word.
        std::vector<BYTE> bytes = good;
        PokeAt<WORD>(bytes, c.at, c.value);
        const std::wstring path = scratch.File(L"crafted.exp");
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        EXPECT_EQ(Check(*target.model, path, header), c.code);
    }
    EXPECT_EQ(Check(*target.model, file, header, L"Another Printer"), 4);
    // The untouched file passes with the right model name, which shows that the refusals above
    // came from the changes and not from the target.
    EXPECT_EQ(Check(*target.model, file, header), 0);

    // Four settings of room: three stored leave one, too few for two.
    int id = 0;
    for (const wchar_t* name : {L"a", L"b", L"c"}) {
        std::vector<BYTE> record = Setting(1, 1, 0);
        ASSERT_EQ(target.model->AddUserSetting(name, L"", record.data(), &id, 0), 1);
    }
    EXPECT_EQ(Check(*target.model, file, header), 5);

    // The target still lacks room for two settings, so answer 2 instead of 5 shows that a header
    // cut short is noticed before the room is counted.
    std::vector<BYTE> cut(good.begin(), good.begin() + 100);
    ASSERT_TRUE(WriteFileBytes(scratch.File(L"cut.exp"), cut));
    EXPECT_EQ(Check(*target.model, scratch.File(L"cut.exp"), header), 2) << "no whole header";
}

// Builds a file of version 0x0710 by hand, since the export writes 0x1001. Its records are
// kUserSettingBlockSize long, hold ANSI text and have no name of their own, so the import has to
// fill in name, comment and time.
TEST_F(ExportFile, OldRecordsTakeTheirNameFromTheFirstText) {
    std::vector<BYTE> bytes(kExportHeaderSize + kUserSettingBlockSize, 0);
    PokeAt<WORD>(bytes, 0, 0x0710);
    PokeAt<WORD>(bytes, 4, 1);
    std::memcpy(bytes.data() + 12, kDemoKey, 16);
    std::string model(kDemoDriverName, kDemoDriverName + wcslen(kDemoDriverName));
    // Copied without a terminator; the zeros already in the buffer end the text. The same holds
    // for "Photo" below.
    std::memcpy(bytes.data() + 28, model.c_str(), model.size());
    BYTE* record = bytes.data() + kExportHeaderSize;
    std::memcpy(record, "Photo", 5);
    // A name that fills its field without a terminator stays inside it.
    std::memset(record + 64, 'p', 32);
    // This word plays the part of colour-adjustment method 1, which is why the read below answers
    // 7.
    PokeAt<WORD>(bytes, kExportHeaderSize + 296, 1);
    ASSERT_TRUE(WriteFileBytes(file, bytes));

    Printer target(L"ExportOld");
    BYTE header[kExportHeaderSize];
    CVXFile in(file.c_str());
    ASSERT_EQ(in.Open(0), 1);
    ASSERT_EQ(target.model->CheckExportFile(kDemoDriverName, &in, header), 0);
    // Filled with 0xCC so that the empty comment and the other fields pass only if the read really
    // wrote them.
    std::vector<BYTE> out(kUserSettingSize, 0xCC);
    EXPECT_EQ(target.model->ReadExportedSetting(&in, out.data(), 0x0710), 7);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(out.data() + 408)), L"Photo");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(out.data() + 920)), L"") << "no comment";
    // The result has room for 16 wide characters, so the 32 letters are cut to 15 and a
    // terminator.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(out.data() + 64)), std::wstring(15, L'p'));
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Only the year is compared, because the clock moves on between the import and this reading.
    EXPECT_EQ(PeekAt<SYSTEMTIME>(out, 1432).wYear, now.wYear) << "the time of the import";
}

TEST_F(ExportFile, ExportFailuresLeaveNoFile) {
    // Position 0 exists and 5 does not. One bad position fails the whole export, and no file with
    // just the first setting is left.
    EXPECT_EQ(Export({0, 5}), 0) << "no such setting";
    EXPECT_TRUE(ReadFileBytes(file).empty());
    ASSERT_TRUE(WriteFileBytes(file, {1, 2, 3}));
    // The position is refused before the file is touched, so a failed export can't destroy an
    // earlier one.
    EXPECT_EQ(Export({-1}), 0);
    EXPECT_EQ(ReadFileBytes(file), (std::vector<BYTE>{1, 2, 3})) << "an earlier file stays";
    // The folder "no" was never made, so the file can't be created. The temporary vector lives
    // until the call has returned, which keeps its pointer valid.
    EXPECT_EQ(source->model->ExportUserSettings(kDemoDriverName, scratch.File(L"no\\folder.exp").c_str(),
                                                std::vector<int>{0}.data(), 1),
              0);
}

// Short names of colour profiles.
TEST(ProfileShortNames, NamedInTheOrderTheyAreMadeAndKept) {
    Printer printer(L"ProfileNames");
    CUcf& ucf = *printer.model;
    wchar_t out[16];
    std::vector<std::wstring> longNames;
    // Numbers run from 0 and are written as four hexadecimal digits, so the eleventh name gets
    // 000a and the 51st, number 50, gets 0032.
    for (int i = 0; i < 51; ++i) {
        longNames.push_back(L"Printer Profile Number " + std::to_wstring(i) + L" for Glossy Paper.icc");
        ASSERT_EQ(ucf.GetProfileShortName(longNames.back().c_str(), out, 16), 1) << i;
        wchar_t expected[16];
        swprintf(expected, 16, L"VZFN%04x", i);
        EXPECT_STREQ(out, expected);
    }
    // The eleventh; then the first again in other letter case: no new one.
    ASSERT_EQ(ucf.GetProfileShortName(longNames[10].c_str(), out, 16), 1);
    EXPECT_STREQ(out, L"VZFN000a");
    ASSERT_EQ(ucf.GetProfileShortName(L"PRINTER PROFILE NUMBER 0 FOR GLOSSY PAPER.ICC", out, 16), 1);
    EXPECT_STREQ(out, L"VZFN0000");
    ASSERT_EQ(ucf.GetProfileShortName(L"another.icc", out, 16), 1);
    EXPECT_STREQ(out, L"VZFN0033") << "the 51st grew the table; the 52nd follows";
    // Room for 5 means four characters and the terminator. A cut name still answers 1, so a caller
    // must offer at least 9 to get the whole short name.
    ASSERT_EQ(ucf.GetProfileShortName(L"another.icc", out, 5), 1);
    EXPECT_STREQ(out, L"VZFN") << "cut to the caller's buffer";
    EXPECT_EQ(ucf.GetProfileShortName(nullptr, out, 16), 0);

    // Saved with the user custom file, found again by a new object.
    ASSERT_EQ(ucf.Save(1), 1);
    // The new object has nothing in memory from the first, so what it finds must come from the
    // saved file.
    TestModel again(printer.name, printer.handle.get());
    wchar_t longName[MAX_PATH];
    ASSERT_EQ(again.GetProfileLongName(L"vzfn0000", longName), 1);
    EXPECT_EQ(longName, longNames[0]);
    ASSERT_EQ(again.GetProfileLongName(L"VZFN0032", longName), 1);
    EXPECT_EQ(longName, longNames[50]);
    EXPECT_EQ(again.GetProfileLongName(L"VZFN0099", longName), 0);
    // A name with letters outside A to Z keeps their case apart.
    ASSERT_EQ(again.GetProfileShortName(L"\u00C9t\u00E9.icc", out, 16), 1);
    // The file held 52 names, numbers 0 to 51, so the capital form took 52, or 0034. Had the two
    // counted as one name, this call would have answered 0034 again instead of 0035.
    ASSERT_EQ(again.GetProfileShortName(L"\u00E9t\u00E9.icc", out, 16), 1);
    EXPECT_STREQ(out, L"VZFN0035");
}

// The long name is the name of a file of the colour folder: one that leads
// anywhere else is not added.
TEST(ProfileShortNames, ALongNameThatIsNoFileNameIsNotAdded) {
    Printer printer(L"ProfileNamePaths");
    CUcf& ucf = *printer.model;
    const std::wstring tooLong(260, L'p');
    wchar_t out[16];
    // The names cover a climb to a parent folder, a full path, a forward slash, a device name that
    // stays one despite its extension, the parent folder alone, and 260 characters, which leave no
    // place for a terminator in the field.
    for (const wchar_t* name : {L"..\\..\\..\\..\\..\\Users\\Public\\longprofilename.icm", L"C:\\Users\\Public\\p.icm",
                                L"sub/profile name.icm", L"COM1.icm", L"..", tooLong.c_str()}) {
        EXPECT_EQ(ucf.GetProfileShortName(name, out, 16), 0) << std::string(name, name + wcslen(name));
    }
    ASSERT_EQ(ucf.GetProfileShortName(L"A plain profile name.icm", out, 16), 1);
    EXPECT_STREQ(out, L"VZFN0000") << "none of them was stored";
}

// Nor is one given back for its short name when a user wrote it into the
// shared file.
TEST(ProfileShortNames, ALongNameWrittenThatIsNoFileNameIsNotGivenBack) {
    Printer printer(L"ProfileNamesWritten");
    CUcf& ucf = *printer.model;
    const std::wstring tooLong(260, L'p');
    wchar_t out[16];
    ASSERT_EQ(ucf.GetProfileShortName(L"A plain profile name.icm", out, 16), 1);
    // Each placeholder's whole field of 260 characters is written over.
    struct Written {
        const wchar_t* placeholder;
        std::wstring longName;
        bool given;
    };
    // The fifth name is the longest that can be given back: 259 characters and a terminator fill
    // the field exactly.
    const Written written[] = {
        {L"Placeholder 1.icm", L"..\\..\\..\\..\\..\\Users\\Public\\p.icm", false},
        {L"Placeholder 2.icm", L"C:\\Users\\Public\\p.icm", false},
        {L"Placeholder 3.icm", L"con.icm", false},
        {L"Placeholder 4.icm", tooLong, false},  // no terminator in the field
        {L"Placeholder 5.icm", std::wstring(259, L'q'), true},
        {L"Placeholder 6.icm", L"Written over by hand.icm", true},
    };
    // The plain name above took number 0, so the placeholders get 1 to 6 in the order of the
    // table.
    for (const Written& w : written) ASSERT_EQ(ucf.GetProfileShortName(w.placeholder, out, 16), 1);
    ASSERT_EQ(ucf.Save(1), 1);
    wchar_t path[MAX_PATH];
    ASSERT_EQ(printer.model->Flnx().GetUcfFilePath(path, MAX_PATH, nullptr), 1);
    std::vector<BYTE> bytes = ReadFileBytes(path);
    for (const Written& w : written) {
        // The searched bytes include the terminator, so only a complete name matches and not the
        // beginning of a longer one.
        const std::vector<BYTE> field(reinterpret_cast<const BYTE*>(w.placeholder),
                                      reinterpret_cast<const BYTE*>(w.placeholder + wcslen(w.placeholder) + 1));
        const auto at = std::search(bytes.begin(), bytes.end(), field.begin(), field.end());
        // A field is 260 wide characters, or 520 bytes; the check keeps the writes below inside
        // the buffer.
        ASSERT_TRUE(at != bytes.end() && bytes.end() - at >= 520);
        // Clearing first ends a shorter name with zeros and leaves no rest of the placeholder. The
        // name of 260 characters fills all 520 bytes, so nothing ends it.
        std::fill(at, at + 520, BYTE{0});
        std::memcpy(&*at, w.longName.data(), std::min<size_t>(w.longName.size(), 260) * sizeof(wchar_t));
    }
    ASSERT_TRUE(WriteFileBytes(path, bytes));

    TestModel again(printer.name, printer.handle.get());
    wchar_t longName[MAX_PATH];
    ASSERT_EQ(again.GetProfileLongName(L"VZFN0000", longName), 1);
    EXPECT_STREQ(longName, L"A plain profile name.icm");
    for (size_t i = 0; i < std::size(written); ++i) {
        wchar_t shortName[16];
        swprintf(shortName, 16, L"VZFN%04x", static_cast<unsigned>(i + 1));
        SCOPED_TRACE(testing::Message() << i + 1);
        // Reset on each pass so that a name given back earlier can't be mistaken for this one's.
        wcscpy(longName, L"unchanged");
        EXPECT_EQ(again.GetProfileLongName(shortName, longName), written[i].given ? 1 : 0);
        if (written[i].given) {
            EXPECT_EQ(longName, written[i].longName);
        }
    }
}

}  // namespace
