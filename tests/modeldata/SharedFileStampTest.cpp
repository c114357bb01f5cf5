// What a shared file's stamp holds: the volume, index, size and time the
// full query of the file gives, whether its folder is held or not, so that
// a catch-up sees every file replaced or rewritten.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/SharedFolderFile.h"
#include "modeldata/SharedDataFile.h"
#include "tests/common/TestSupport.h"

namespace {

// Every folder the process held before is let go, and again at the end:
// the table of held folders has few places.
struct HeldReset {
    HeldReset() { SetFolderAttributesSeam(nullptr); }
    ~HeldReset() { SetFolderAttributesSeam(nullptr); }
};

void ExpectStampOfFullQuery(const SharedFileStamp& stamp, HANDLE file) {
    BY_HANDLE_FILE_INFORMATION full = {};
    ASSERT_TRUE(GetFileInformationByHandle(file, &full));
    EXPECT_TRUE(stamp.present);
    EXPECT_EQ(stamp.volume, full.dwVolumeSerialNumber);
    EXPECT_EQ(stamp.indexHigh, full.nFileIndexHigh);
    EXPECT_EQ(stamp.indexLow, full.nFileIndexLow);
    EXPECT_EQ(stamp.size, (static_cast<ULONGLONG>(full.nFileSizeHigh) << 32) | full.nFileSizeLow);
    EXPECT_EQ(stamp.written.dwLowDateTime, full.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(stamp.written.dwHighDateTime, full.ftLastWriteTime.dwHighDateTime);
}

TEST(SharedFileStamp, AFileIsStampedAsTheFullQueryGivesItHeldOrNot) {
    ScratchFolder scratch;
    const HeldReset reset;
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"held").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"free").c_str(), nullptr));
    ASSERT_TRUE(HoldSharedFolder(scratch.File(L"held\\").c_str()));
    for (const wchar_t* name : {L"held\\f.dat", L"free\\f.dat"}) {
        SCOPED_TRACE(testing::Message() << name);
        const std::wstring path = scratch.File(name);
        ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3}));
        // A time of 2023 whose two halves differ.
        const FILETIME time = {0x89ABCDEFu, 0x01D9A5C3u};
        {
            const HandleOwner file(CreateFileW(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file);
            ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
            const SharedFileStamp stamp = StampOfHandle(file.get());
            ExpectStampOfFullQuery(stamp, file.get());
            EXPECT_EQ(stamp.written.dwLowDateTime, time.dwLowDateTime);
            EXPECT_EQ(stamp.written.dwHighDateTime, time.dwHighDateTime);
            EXPECT_EQ(stamp.size, 3u);
            EXPECT_TRUE(SameStamp(stamp, StampOfFile(path.c_str())));
        }
        const SharedFileStamp before = StampOfFile(path.c_str());
        // Rewritten with another size, then replaced by another file of the
        // same size and time.
        ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3, 4}));
        EXPECT_FALSE(SameStamp(before, StampOfFile(path.c_str())));
        // The same file with its time set back: the size alone tells.
        {
            const HandleOwner file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file);
            ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
        }
        const SharedFileStamp timeBack = StampOfFile(path.c_str());
        ASSERT_EQ(CompareFileTime(&timeBack.written, &before.written), 0);
        ASSERT_EQ(timeBack.indexLow, before.indexLow);
        EXPECT_FALSE(SameStamp(before, timeBack)) << "four bytes where three were";
        const std::wstring other = path + L".new";
        ASSERT_TRUE(WriteFileBytes(other, {1, 2, 3}));
        {
            const HandleOwner file(CreateFileW(other.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file);
            ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
        }
        ASSERT_TRUE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        const SharedFileStamp replaced = StampOfFile(path.c_str());
        EXPECT_EQ(replaced.size, before.size);
        EXPECT_FALSE(SameStamp(before, replaced)) << "another file of the same size and time";
        EXPECT_FALSE(StampOfFile((path + L".none").c_str()).present);
    }
}

}  // namespace
