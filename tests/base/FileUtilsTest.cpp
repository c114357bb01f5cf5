/*
 * Checks rounded integer scaling, reading files whole, replacing them, keeping old copies, and
 * judging paths and names. The file tests work in a scratch folder: they write a file, call the
 * function, then look at the contents and at the folder for leftover temporaries. The scaling,
 * path and name checks touch no file and run over tables with cases on both sides of each limit.
 * Out values often start at a number that success would not give, so an untouched one shows.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <string>

#include "base/FileUtils.h"
#include "tests/common/TestSupport.h"

namespace {

// One calculation a * b / divisor with its expected answer. The out field counts only where result
// is 0. A divisor of 0 gives 3 too, the same as an overflow.
struct MulDivCase {
    int a, b, divisor;
    int result;  // 3: overflow
    int out;
};

class MulDivRounding : public testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivRounding, RoundsHalvesAwayFromZero) {
    const MulDivCase& c = GetParam();
    int out = 12345;
    EXPECT_EQ(MulDivRound(&out, c.a, c.b, c.divisor), c.result);
    // A failed call must leave the caller's value alone, so the 12345 has to survive.
    EXPECT_EQ(out, c.result == 0 ? c.out : 12345);
}

// 7 / 2 = 3.5 goes to 4 and -7.5 to -8, while 25400 / 360 = 70.56 goes to 71. INT_MIN / -1 is one
// above INT_MAX and overflows. INT_MIN * INT_MIN / INT_MIN fits again, so only the final quotient
// may be judged, not the product.
INSTANTIATE_TEST_SUITE_P(
    Cases, MulDivRounding,
    testing::Values(MulDivCase{7, 1, 2, 0, 4}, MulDivCase{-7, 1, 2, 0, -4}, MulDivCase{5, 3, -2, 0, -8},
                    MulDivCase{254, 100, 360, 0, 71}, MulDivCase{-254, -100, 360, 0, 71},
                    MulDivCase{INT_MAX, 2, 1, 3, 0}, MulDivCase{INT_MIN, 1, 1, 0, INT_MIN},
                    MulDivCase{INT_MIN, 1, -1, 3, 0}, MulDivCase{INT_MIN, INT_MIN, INT_MIN, 0, INT_MIN},
                    MulDivCase{0, -5, 3, 0, 0}, MulDivCase{1, 1, 0, 3, 0}));

class FileBuffer : public testing::Test {
protected:
    // The file is opened without sharing, so it has to be closed before the code under test can
    // open it.
    std::wstring Write(const wchar_t* name, const std::string& bytes) {
        std::wstring path = scratch.File(name);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }
    ScratchFolder scratch;
};

TEST_F(FileBuffer, ReadsTheWholeFile) {
    // The length is given because the string would otherwise end at the zero byte after the a.
    std::wstring path = Write(L"data.txt", std::string("a\0b\r\nc", 6));
    char* data = nullptr;
    DWORD size = 99;
    VxUtilFileBuffer buffer(path.c_str(), &data, &size);
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(std::string(data, size), std::string("a\0b\r\nc", 6));
    // The caller gets the object's own pointer, not a second copy.
    EXPECT_EQ(data, buffer.Data());
}

// An empty file is a success: the pointer is set although there are no bytes. That tells it from a
// missing file, which throws and leaves the pointer null.
TEST_F(FileBuffer, EmptyFileGivesNoBytes) {
    std::wstring path = Write(L"empty.txt", "");
    char* data = nullptr;
    DWORD size = 99;
    VxUtilFileBuffer buffer(path.c_str(), &data, &size);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(data, nullptr);
}

// The constructor reports failure by throwing an int, so the catch must name that type; the out
// pointer stays as it was.
TEST_F(FileBuffer, MissingFileThrowsItsCode) {
    char* data = nullptr;
    DWORD size = 0;
    try {
        VxUtilFileBuffer buffer(scratch.File(L"missing.txt").c_str(), &data, &size);
        FAIL() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, kFileOpenFailed);
    }
    EXPECT_EQ(data, nullptr);
}

TEST_F(FileBuffer, HandleHelpers) {
    std::wstring path = Write(L"one.dat", "xyz");
    // Wildcards are accepted, so this asks whether some file matches and not only whether one name
    // exists.
    EXPECT_TRUE(FindFileExists(scratch.File(L"*.dat").c_str()));
    EXPECT_FALSE(FindFileExists(scratch.File(L"*.none").c_str()));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char bytes[8] = {};
    DWORD read = 0;
    EXPECT_EQ(ReadFileBlock(file, 8, nullptr, &read), kFileNoBuffer);
    // Asking for 8 bytes of a 3-byte file is no error; the count tells how many came. Getting all
    // 3 also shows that the refused call before it did not move the file position.
    EXPECT_EQ(ReadFileBlock(file, 8, bytes, &read), 0);
    EXPECT_EQ(read, 3u);
    CloseFileHandle(file);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    // Closing resets the caller's variable, so a second close meets INVALID_HANDLE_VALUE and must
    // leave it at that.
    CloseFileHandle(file);
    EXPECT_EQ(ReadFileBlock(file, 8, bytes, &read), kFileReadFailed);
}

// The files of the shared data folder are written whole or not at all.
TEST(ReplacingWrite, NewContentReplacesTheOldWhole) {
    ScratchFolder scratch;
    const std::wstring path = scratch.File(L"data.bin");
    // The old content is longer than the new 5 bytes, so writing over it in place would leave 95
    // old bytes behind.
    ASSERT_TRUE(WriteFileBytes(path, std::vector<BYTE>(100, 0xAA)));
    const char first[] = "abc", second[] = "de";
    // Parts are joined in the order given. A null part is allowed as long as its length is 0.
    EXPECT_TRUE(WriteFileReplacing(path.c_str(), {{first, 3}, {second, 2}, {nullptr, 0}}, FilePlace::Chosen));
    EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{'a', 'b', 'c', 'd', 'e'})) << "no stale bytes behind";
    EXPECT_TRUE(FilesMatching(scratch.path(), L"*.tmp").empty());
    // A new file is made as well.
    EXPECT_TRUE(WriteFileReplacing(scratch.File(L"new.bin").c_str(), {{first, 3}}, FilePlace::Chosen));
    EXPECT_EQ(ReadFileBytes(scratch.File(L"new.bin")).size(), 3u);
}

TEST(ReplacingWrite, AFailureLeavesTheOldFileAndNoTemporary) {
    ScratchFolder scratch;
    const char text[] = "xyz";
    // Where a folder stands the file cannot be put.
    const std::wstring folder = scratch.File(L"taken");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(WriteFileReplacing(folder.c_str(), {{text, 3}}, FilePlace::Chosen));
    EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(FilesMatching(scratch.path(), L"*.tmp").empty());
    // A part without data is a failed write, not an empty one.
    const std::wstring path = scratch.File(L"kept.bin");
    ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3}));
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), {{nullptr, 4}}, FilePlace::Chosen));
    EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{1, 2, 3}));
    // The parent folder is not created on the way; its absence is a failure, as is an empty path.
    EXPECT_FALSE(WriteFileReplacing(scratch.File(L"no such folder\\x.bin").c_str(), {{text, 3}}, FilePlace::Chosen));
    EXPECT_FALSE(WriteFileReplacing(L"", {{text, 3}}, FilePlace::Chosen));
}

// Two copies at most, numbered from the oldest; a third takes the newer's
// name and the newer the older's. Each holds at most the bytes asked.
TEST(OldFileCopy, KeptBesideUnderNumberedNames) {
    ScratchFolder scratch;
    const std::wstring path = scratch.File(L"QZ.UCF");
    EXPECT_FALSE(KeepCopyOfOldFile(path.c_str(), 100)) << "nothing to keep";
    // In the second round 3 bytes just meet the limit and are kept whole. In the third the file
    // has 4, so its copy is cut to 3, and the {1, 1} of the first round drops out.
    const struct {
        std::vector<BYTE> file;
        unsigned long long largest;
        std::vector<BYTE> first, second;  // .old-version, .old-version-2 after it
    } rounds[] = {{{1, 1}, 100, {1, 1}, {}},
                  {{2, 2, 2}, 3, {1, 1}, {2, 2, 2}},
                  {{3, 3, 3, 3}, 3, {2, 2, 2}, {3, 3, 3}},
                  {{4}, 100, {3, 3, 3}, {4}}};
    for (const auto& r : rounds) {
        SCOPED_TRACE(static_cast<int>(r.file[0]));
        ASSERT_TRUE(WriteFileBytes(path, r.file));
        EXPECT_TRUE(KeepCopyOfOldFile(path.c_str(), r.largest));
        EXPECT_EQ(ReadFileBytes(path + L".old-version"), r.first);
        EXPECT_EQ(ReadFileBytes(path + L".old-version-2"), r.second);
        // A missing copy and an empty one both compare equal to no bytes, so the number of files
        // is checked as well.
        EXPECT_EQ(FilesMatching(scratch.path(), L"*.old-version*").size(), r.second.empty() ? 1u : 2u);
        EXPECT_TRUE(FilesMatching(scratch.path(), L"*.tmp").empty());
        EXPECT_EQ(ReadFileBytes(path), r.file) << "the file itself stays";
    }
    EXPECT_FALSE(FileIsMissing(path.c_str()));
    EXPECT_TRUE(FileIsMissing(scratch.File(L"none").c_str()));
    // A missing folder on the way counts as a missing file too, though Windows reports the two
    // with different error codes.
    EXPECT_TRUE(FileIsMissing(scratch.File(L"none\\deeper").c_str()));
}

// A full path names its drive and its root, or a share; a drive-relative
// name is the current folder's of that drive, which another user may fill.
TEST(FullPath, ADriveAndItsRootOrAShare) {
    // A leading single backslash still depends on the current drive, so it is not full. The drive
    // must be a letter, which rules out 1:, and null is answered with false.
    const struct {
        const wchar_t* path;
        bool full;
    } cases[] = {
        {L"C:\\Temp\\Q_S1.tmp", true}, {L"z:\\", true},         {L"\\\\server\\share\\f", true},
        {L"C:Q_S1.tmp", false},         {L"C:", false},            {L"C:.\\Q_S1.tmp", false},
        {L"\\Temp\\Q_S1.tmp", false},  {L"Q_S1.tmp", false},      {L"1:\\x", false},
        {L"", false},                   {nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFullPath(c.path), c.full) << (c.path ? c.path : L"(null)");
}

// A name that is joined to a folder names one file of it and nothing else:
// no other folder, drive, stream or device.
TEST(PlainFileName, OneFileOfTheFolderAndNothingElse) {
    // The longest accepted name has 259 characters; one more is refused.
    const std::wstring longest(259, L'n');
    const std::wstring tooLong(260, L'n');
    struct Case {
        const wchar_t* name;
        bool plain;
    };
    // A device is recognised by the part before the first dot, in either case and without trailing
    // blanks, so NUL.txt.icm is refused. The whole part has to match: COM1 is a device, COM10 is
    // not. Leading dots are fine unless the name is just one or two of them.
    const Case cases[] = {
        {L"QZLUT7.ICM", true},
        {L"a", true},
        {longest.c_str(), true},
        {L"Profile with blanks, for glossy paper.icc", true},
        {L"...icm", true},
        {L".hidden", true},
        {L"CONX.icm", true},       // not a device: a longer name
        {L"COM10.icm", true},
        {L"LPT.icm", true},
        {L"NULL", true},
        {L"ACON.icm", true},
        {nullptr, false},
        {L"", false},
        {tooLong.c_str(), false},
        {L".", false},
        {L"..", false},
        {L"..\\..\\Users\\Public\\p.icm", false},
        {L"sub\\p.icm", false},
        {L"sub/p.icm", false},
        {L"C:p.icm", false},
        {L"p.icm:stream", false},
        {L"CON", false},
        {L"con.icm", false},
        {L"Prn.icc", false},
        {L"AUX .icm", false},   // a device with blanks before its extension
        {L"NUL.txt.icm", false},
        {L"CONIN$", false},
        {L"conout$.icm", false},
        {L"CLOCK$", false},
        {L"COM1", false},
        {L"com9.icm", false},
        {L"LPT1.icm", false},
        {L"LPT9", false},
    };
    for (const Case& c : cases) {
        // A wstring cannot be built from null, so that case gets a label. Copying character by
        // character into the message works because the names in the table are plain ASCII.
        const std::wstring name = c.name != nullptr ? c.name : L"(null)";
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << std::string(name.begin(), name.end());
    }
}

}  // namespace
