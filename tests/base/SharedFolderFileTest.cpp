// Files of a folder every user may change, as the system's code acts on
// them: what the open refuses, the folders it holds, and the replacing
// write and the old file's copy that go through it. (Wine makes second
// names of files but no junctions or symbolic links of files: those are
// rows of the decisions' tables.)
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/SharedFolderFile.h"
#include "tests/common/TestSupport.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

const std::vector<BYTE> kOther = {'o', 't', 'h', 'e', 'r'};

// What stands under a file's name before it is opened.
enum Stands { kNothing, kOwnFile, kSecondName, kFolder };

TEST(SharedFolderFile, AFileIsActedOnOnlyWhenPlainWithOneName) {
    const struct {
        const char* name;
        DWORD attributes;
        DWORD names;
        bool plain;
    } cases[] = {
        {"a file", FILE_ATTRIBUTE_ARCHIVE, 1, true},
        {"a read-only hidden file", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 1, true},
        {"a second name of another file", FILE_ATTRIBUTE_ARCHIVE, 2, false},
        {"one of many names", FILE_ATTRIBUTE_NORMAL, 40, false},
        {"a symbolic link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 1, false},
        {"a folder", FILE_ATTRIBUTE_DIRECTORY, 1, false},
        {"a junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 1, false},
        {"nothing there", INVALID_FILE_ATTRIBUTES, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainFile(c.attributes, c.names), c.plain);
    }
}

TEST(SharedFolderFile, AFinalPathLiesDirectlyInTheHeldFolder) {
    const struct {
        const wchar_t* file;
        const wchar_t* folder;
        bool in;
    } cases[] = {
        {L"\\\\?\\C:\\ProgramData\\VEXOR\\M\\F.UCF", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", true},
        {L"\\\\?\\C:\\PROGRAMDATA\\vexor\\m\\F.UCF", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", true},
        {L"\\\\?\\C:\\QTM4.LOG", L"\\\\?\\C:\\", true},
        {L"\\\\?\\C:\\ProgramData\\VEXOR\\M\\sub\\F.UCF", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", false},
        {L"\\\\?\\C:\\ProgramData\\VEXOR\\Mx\\F.UCF", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", false},
        {L"\\\\?\\C:\\ProgramData\\VEXOR\\MF.UCF", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", false},
        {L"\\\\?\\C:\\ProgramData\\VEXOR\\F.UCF", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", false},
        {L"\\\\?\\D:\\ProgramData\\VEXOR\\M\\F.UCF", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", false},
        {L"\\\\?\\C:\\Windows\\System32\\F.UCF", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", false},
        {L"\\\\?\\C:\\ProgramData\\VEXOR\\M", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", false},
        {L"\\\\?\\C:\\ProgramData\\VEXOR\\M\\", L"\\\\?\\C:\\ProgramData\\VEXOR\\M", false},
        {L"", L"\\\\?\\C:\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.file, c.file + wcslen(c.file)));
        EXPECT_EQ(LiesInFolder(c.file, c.folder), c.in);
    }
    EXPECT_FALSE(LiesInFolder(nullptr, L"\\\\?\\C:\\"));
    EXPECT_FALSE(LiesInFolder(L"\\\\?\\C:\\F", nullptr));
}

// What stands under the name, and the path and disposition asked: a file
// refused is neither opened nor changed.
TEST(SharedFolderFile, OpensOnlyAPlainFileByAPlainPath) {
    ScratchFolder scratch;
    const std::wstring other = scratch.File(L"other.txt");
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"sub").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(scratch.File(L"plainfile"), {'x'}));
    const struct {
        const char* name;
        std::wstring path;
        Stands stands;
        DWORD disposition;
        bool opened;
    } cases[] = {
        {"nothing, made", scratch.File(L"sub\\new.dat"), kNothing, OPEN_ALWAYS, true},
        {"nothing, made new", scratch.File(L"sub\\new.dat"), kNothing, CREATE_NEW, true},
        {"nothing, to open", scratch.File(L"sub\\new.dat"), kNothing, OPEN_EXISTING, false},
        {"a file", scratch.File(L"sub\\f.dat"), kOwnFile, OPEN_EXISTING, true},
        {"a file, kept or made", scratch.File(L"sub\\f.dat"), kOwnFile, OPEN_ALWAYS, true},
        {"a second name of another file", scratch.File(L"sub\\f.dat"), kSecondName, OPEN_EXISTING, false},
        {"a second name, kept or made", scratch.File(L"sub\\f.dat"), kSecondName, OPEN_ALWAYS, false},
        {"a folder", scratch.File(L"sub\\f.dat"), kFolder, OPEN_EXISTING, false},
        {"a file, cut", scratch.File(L"sub\\f.dat"), kOwnFile, TRUNCATE_EXISTING, false},
        {"a file, made again", scratch.File(L"sub\\f.dat"), kOwnFile, CREATE_ALWAYS, false},
        {"a parent step", scratch.File(L"sub\\..\\sub\\f.dat"), kOwnFile, OPEN_EXISTING, false},
        {"a current step", scratch.File(L"sub\\.\\f.dat"), kOwnFile, OPEN_EXISTING, false},
        {"an empty step", scratch.File(L"sub\\\\f.dat"), kOwnFile, OPEN_EXISTING, false},
        {"a slash", scratch.File(L"sub/f.dat"), kOwnFile, OPEN_EXISTING, false},
        {"a file for a folder", scratch.File(L"plainfile\\f.dat"), kNothing, OPEN_ALWAYS, false},
        {"a missing folder", scratch.File(L"none\\f.dat"), kNothing, OPEN_ALWAYS, false},
        {"a relative path", L"sub\\f.dat", kNothing, OPEN_ALWAYS, false},
        {"a share", L"\\\\server\\share\\f.dat", kNothing, OPEN_ALWAYS, false},
        {"a device form", L"\\\\?\\" + scratch.File(L"sub\\f.dat"), kOwnFile, OPEN_EXISTING, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = scratch.File(L"sub\\f.dat");
        DeleteFileW(scratch.File(L"sub\\new.dat").c_str());
        DeleteFileW(name.c_str());
        RemoveDirectoryW(name.c_str());
        ASSERT_TRUE(WriteFileBytes(other, kOther));
        if (c.stands == kOwnFile) {
            ASSERT_TRUE(WriteFileBytes(name, {'o', 'w', 'n'}));
        } else if (c.stands == kSecondName) {
            ASSERT_TRUE(CreateHardLinkW(name.c_str(), other.c_str(), nullptr));
        } else if (c.stands == kFolder) {
            ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr));
        }
        {
            SharedFolderFile file(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
            EXPECT_EQ(static_cast<bool>(file), c.opened);
            EXPECT_EQ(file.Error() == ERROR_SUCCESS, c.opened);
            if (file) {
                DWORD done = 0;
                EXPECT_TRUE(WriteFile(file.get(), "new", 3, &done, nullptr));
            }
        }
        EXPECT_EQ(ReadFileBytes(other), kOther) << "another file is never written";
        if (c.stands == kOwnFile) {
            const std::vector<BYTE> expected = c.opened ? std::vector<BYTE>{'n', 'e', 'w'} : std::vector<BYTE>{'o', 'w', 'n'};
            EXPECT_EQ(ReadFileBytes(name), expected);
        }
    }
}

// A path just below MAX_PATH has a final path four characters longer
// (a "\\?\" before it): such a file is opened, made and written like any.
TEST(SharedFolderFile, APathOfUpToMaxPathLessOneCharactersIsOpened) {
    ScratchFolder scratch;
    const std::wstring name = L"f.dat";
    for (size_t length : {size_t{255}, size_t{256}, size_t{259}}) {
        SCOPED_TRACE(length);
        // The scratch folder, a folder of the length left and the name.
        const size_t folderChars = length - scratch.path().size() - 2 - name.size();
        ASSERT_LT(folderChars, 256u);
        const std::wstring folder = scratch.File(std::wstring(folderChars, L'd').c_str());
        const std::wstring path = folder + L"\\" + name;
        ASSERT_EQ(path.size(), length);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        {
            SharedFolderFile file(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
            ASSERT_TRUE(file) << file.Error();
            DWORD done = 0;
            EXPECT_TRUE(WriteFile(file.get(), "new", 3, &done, nullptr));
        }
        EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{'n', 'e', 'w'}));
        {
            SharedFolderFile file(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
            EXPECT_TRUE(file) << "an existing file too: " << file.Error();
        }
        DeleteFileW(path.c_str());
        RemoveDirectoryW(folder.c_str());
    }
}

// A folder of the path stays where it is while the file is used: a user
// cannot rename it away and put a link in its place meanwhile.
TEST(SharedFolderFile, TheFoldersOfThePathAreHeldWhileItLives) {
    ScratchFolder scratch;
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a\\b").c_str(), nullptr));
    const std::wstring path = scratch.File(L"a\\b\\f.dat");
    {
        SharedFolderFile file(path.c_str(), GENERIC_WRITE, 0, OPEN_ALWAYS);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file.Close());
        for (const wchar_t* folder : {L"a", L"a\\b"}) {
            SCOPED_TRACE(testing::Message() << (folder[1] ? "inner" : "outer"));
            EXPECT_FALSE(MoveFileW(scratch.File(folder).c_str(), scratch.File(L"moved").c_str()));
            EXPECT_FALSE(Exists(scratch.File(L"moved")));
        }
    }
    EXPECT_TRUE(MoveFileW(scratch.File(L"a").c_str(), scratch.File(L"moved").c_str())) << "let go at its end";
}

// The shared folder's files are made through a fresh file moved over the
// name: whatever had the name is replaced, a file it was another name of
// stays as it was.
TEST(SharedFolderFile, AReplacingWriteReplacesTheNameNeverWhatItLinksTo) {
    ScratchFolder scratch;
    const std::wstring path = scratch.File(L"QZD100.UCF"), other = scratch.File(L"other.txt");
    const char text[] = "abc";
    const struct {
        const char* name;
        bool secondName;
        bool present;
    } cases[] = {{"no file yet", false, false}, {"a file", false, true}, {"a second name of another file", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(path.c_str());
        ASSERT_TRUE(WriteFileBytes(other, kOther));
        if (c.secondName) {
            ASSERT_TRUE(CreateHardLinkW(path.c_str(), other.c_str(), nullptr));
        } else if (c.present) {
            ASSERT_TRUE(WriteFileBytes(path, std::vector<BYTE>(10, 'z')));
        }
        EXPECT_TRUE(WriteFileReplacing(path.c_str(), {{text, 3}}, FilePlace::SharedFolder));
        EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{'a', 'b', 'c'}));
        EXPECT_EQ(ReadFileBytes(other), kOther);
        EXPECT_TRUE(FilesMatching(scratch.path(), L"*.tmp").empty());
    }
    // Failures leave what stood there and no temporary file.
    const std::wstring folder = scratch.File(L"taken");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(WriteFileReplacing(folder.c_str(), {{text, 3}}, FilePlace::SharedFolder));
    EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_FALSE(WriteFileReplacing(path.c_str(), {{nullptr, 4}}, FilePlace::SharedFolder));
    EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{'a', 'b', 'c'}));
    EXPECT_TRUE(FilesMatching(scratch.path(), L"*.tmp").empty());
    EXPECT_FALSE(WriteFileReplacing(scratch.File(L"none\\x.bin").c_str(), {{text, 3}}, FilePlace::SharedFolder));
    EXPECT_FALSE(WriteFileReplacing(L"relative.bin", {{text, 3}}, FilePlace::SharedFolder));
    EXPECT_FALSE(Exists(L"relative.bin"));
}

// A copy of an old file is made only of a plain file of one name, and
// only into a name nothing else had.
TEST(SharedFolderFile, AnOldFileIsCopiedOnlyWhenPlain) {
    ScratchFolder scratch;
    const std::wstring path = scratch.File(L"QZD100.UCF"), other = scratch.File(L"other.txt");
    ASSERT_TRUE(WriteFileBytes(other, kOther));
    ASSERT_TRUE(CreateHardLinkW(path.c_str(), other.c_str(), nullptr));
    EXPECT_FALSE(KeepCopyOfOldFile(path.c_str(), 1 << 20));
    EXPECT_TRUE(FilesMatching(scratch.path(), L"*.old-version*").empty()) << "nothing of the other file is copied";
    ASSERT_TRUE(DeleteFileW(path.c_str()));

    // A name taken by a second name of another file is passed over.
    std::vector<BYTE> old(20000, 0x11);
    old[12345] = 0x22;
    ASSERT_TRUE(WriteFileBytes(path, old));
    ASSERT_TRUE(CreateHardLinkW((path + L".old-version").c_str(), other.c_str(), nullptr));
    EXPECT_TRUE(KeepCopyOfOldFile(path.c_str(), 1 << 20));
    EXPECT_EQ(ReadFileBytes(other), kOther);
    EXPECT_EQ(ReadFileBytes(path + L".old-version-2"), old) << "larger than one block, whole";

    // With both names taken the older name is replaced, never written
    // through to the file it was a second name of.
    ASSERT_TRUE(WriteFileBytes(path, {7}));
    EXPECT_TRUE(KeepCopyOfOldFile(path.c_str(), 1 << 20));
    EXPECT_EQ(ReadFileBytes(other), kOther);
    EXPECT_EQ(ReadFileBytes(path + L".old-version"), old);
    EXPECT_EQ(ReadFileBytes(path + L".old-version-2"), std::vector<BYTE>{7});
}

}  // namespace

namespace {

// The folder the seam judges a link (a junction or mount point, which Wine
// cannot make), by its path.
std::wstring g_linkFolder;

DWORD JudgeLinkFolder(const wchar_t* folder, DWORD attributes) {
    return CompareStringOrdinal(folder, -1, g_linkFolder.c_str(), -1, TRUE) == CSTR_EQUAL
               ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
               : attributes;
}

// Lets go of the seam and of every folder held, so that scratch folders
// can go.
struct SeamReset {
    ~SeamReset() { SetFolderAttributesSeam(nullptr); }
};

// A folder that is a link anywhere on the path, from the first step below
// the drive's root to the file's own folder, refuses the file; so does the
// hold of a folder whose path has one.
TEST(SharedFolderFile, ALinkAtAnyStepOfThePathRefusesTheFile) {
    ScratchFolder scratch;
    const SeamReset reset;
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a\\b").c_str(), nullptr));
    const std::wstring path = scratch.File(L"a\\b\\f.dat");
    ASSERT_TRUE(WriteFileBytes(path, {'o', 'w', 'n'}));
    const std::wstring first = path.substr(0, path.find(L'\\', 3));
    const struct {
        const char* name;
        std::wstring link;
        bool opened;
    } cases[] = {
        {"no link", L"", true},
        {"the first step", first, false},
        {"a middle step", scratch.File(L"a"), false},
        {"the file's folder", scratch.File(L"a\\b"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_linkFolder = c.link;
        SetFolderAttributesSeam(JudgeLinkFolder);
        {
            const SharedFolderFile file(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
            EXPECT_EQ(static_cast<bool>(file), c.opened);
            EXPECT_EQ(file.Refused(), !c.opened);
        }
        EXPECT_EQ(HoldSharedFolder(scratch.File(L"a\\b\\").c_str()), c.opened);
        EXPECT_EQ(IsHeldSharedFolder(scratch.File(L"a\\b\\").c_str()), c.opened);
    }
}

// A held folder's files are opened by their name in it, with the checks of
// the file as before; the folder and those above it stay where they are
// after every file is closed.
TEST(SharedFolderFile, AHeldFolderOpensItsFilesByName) {
    ScratchFolder scratch;
    const SeamReset reset;
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a\\held").c_str(), nullptr));
    const std::wstring folder = scratch.File(L"a\\held\\"), other = scratch.File(L"other.txt");
    EXPECT_FALSE(HoldSharedFolder(scratch.File(L"a\\held").c_str())) << "a folder ends with its backslash";
    EXPECT_FALSE(HoldSharedFolder(scratch.File(L"a\\none\\").c_str()));
    ASSERT_TRUE(HoldSharedFolder(folder.c_str()));
    EXPECT_TRUE(IsHeldSharedFolder(folder.c_str()));
    const struct {
        const char* name;
        const wchar_t* file;
        Stands stands;
        DWORD disposition;
        bool opened;
        bool refused;
    } cases[] = {
        {"a file", L"f.dat", kOwnFile, OPEN_EXISTING, true, false},
        {"a file, named in another case", L"F.DAT", kOwnFile, OPEN_EXISTING, true, false},
        {"nothing, made", L"f.dat", kNothing, OPEN_ALWAYS, true, false},
        {"nothing, to open", L"f.dat", kNothing, OPEN_EXISTING, false, false},
        {"a second name of another file", L"f.dat", kSecondName, OPEN_EXISTING, false, true},
        {"a second name, kept or made", L"f.dat", kSecondName, OPEN_ALWAYS, false, true},
        {"a folder", L"f.dat", kFolder, OPEN_EXISTING, false, true},
        {"a stream of the file", L"f.dat:s", kOwnFile, OPEN_EXISTING, false, false},
        {"a parent step", L"..", kOwnFile, OPEN_EXISTING, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = folder + L"f.dat";
        DeleteFileW(name.c_str());
        RemoveDirectoryW(name.c_str());
        ASSERT_TRUE(WriteFileBytes(other, kOther));
        if (c.stands == kOwnFile) {
            ASSERT_TRUE(WriteFileBytes(name, {'o', 'w', 'n'}));
        } else if (c.stands == kSecondName) {
            ASSERT_TRUE(CreateHardLinkW(name.c_str(), other.c_str(), nullptr));
        } else if (c.stands == kFolder) {
            ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr));
        }
        {
            SharedFolderFile file((folder + c.file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
            EXPECT_EQ(static_cast<bool>(file), c.opened);
            EXPECT_EQ(file.Refused(), c.refused);
            if (file) {
                DWORD done = 0;
                EXPECT_TRUE(WriteFile(file.get(), "new", 3, &done, nullptr));
            }
        }
        EXPECT_EQ(ReadFileBytes(other), kOther) << "another file is never written";
        if (c.opened) {
            EXPECT_EQ(ReadFileBytes(name), (std::vector<BYTE>{'n', 'e', 'w'}));
        }
    }
    for (const wchar_t* step : {L"a", L"a\\held"}) {
        SCOPED_TRACE(testing::Message() << (step[1] ? "the folder" : "its parent"));
        EXPECT_FALSE(MoveFileW(scratch.File(step).c_str(), scratch.File(L"moved").c_str()));
    }
    // Its replacing write goes through it too.
    const char text[] = "abc";
    DeleteFileW((folder + L"f.dat").c_str());
    ASSERT_TRUE(CreateHardLinkW((folder + L"f.dat").c_str(), other.c_str(), nullptr));
    EXPECT_TRUE(WriteFileReplacing((folder + L"f.dat").c_str(), {{text, 3}}, FilePlace::SharedFolder));
    EXPECT_EQ(ReadFileBytes(folder + L"f.dat"), (std::vector<BYTE>{'a', 'b', 'c'}));
    EXPECT_EQ(ReadFileBytes(other), kOther);
    DeleteFileW((folder + L"f.dat").c_str());
}

// The held folder made a mount point in place from a moment on, which Wine
// cannot make: the seam judges a link by what was read of the folder's
// handle, the system attribute, which Wine keeps and reports through a
// handle, so that a judgement of another folder of the chain passes.
DWORD JudgeSystemAsLink(const wchar_t*, DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SYSTEM) != 0
               ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
               : attributes;
}

bool ReadsSystem(const std::wstring& folder) {
    const HandleOwner handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_BASIC_INFO basic = {};
    return handle && GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic) &&
           (basic.FileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
}

// A held folder made a link after it was held is let go at its next use,
// whichever it is: nothing is opened, made, looked up or replaced in it,
// nothing holds it any more, and it is held again once it is a plain
// folder again.
TEST(SharedFolderFile, AHeldFolderMadeALinkInPlaceIsLetGoAtItsNextUse) {
    ScratchFolder scratch;
    const SeamReset reset;
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a\\held").c_str(), nullptr));
    const std::wstring folder = scratch.File(L"a\\held\\"), name = folder + L"f.dat";
    ASSERT_TRUE(WriteFileBytes(name, {'o', 'w', 'n'}));
    const std::wstring held = scratch.File(L"a\\held"), moved = scratch.File(L"a\\moved");
    ASSERT_TRUE(SetFileAttributesW(held.c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(ReadsSystem(held)) << "Wine keeps the attribute and reports it through a handle";
    ASSERT_TRUE(SetFileAttributesW(held.c_str(), FILE_ATTRIBUTE_NORMAL));
    for (std::wstring above = held; above.size() > 3;) {
        above = above.substr(0, std::max<size_t>(above.rfind(L'\\'), 3));
        ASSERT_FALSE(ReadsSystem(above)) << "a folder above it";
    }
    SetFolderAttributesSeam(JudgeSystemAsLink);
    const char text[] = "abc";
    const struct {
        const char* name;
        std::function<void()> use;
    } uses[] = {
        {"an open",
         [&] {
             const SharedFolderFile file(name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
             EXPECT_FALSE(file);
             EXPECT_TRUE(file.Refused());
         }},
        {"a file made",
         [&] {
             const SharedFolderFile file((folder + L"new.dat").c_str(), GENERIC_WRITE, 0, OPEN_ALWAYS);
             EXPECT_FALSE(file);
         }},
        {"the missing test", [&] { EXPECT_FALSE(FileIsMissing((folder + L"new.dat").c_str())); }},
        {"a replacing write", [&] { EXPECT_FALSE(WriteFileReplacing(name.c_str(), {{text, 3}}, FilePlace::SharedFolder)); }},
        {"the hold", [&] { EXPECT_FALSE(HoldSharedFolder(folder.c_str())); }},
        {"the question", [&] { EXPECT_FALSE(IsHeldSharedFolder(folder.c_str())); }},
    };
    for (const auto& u : uses) {
        SCOPED_TRACE(u.name);
        ASSERT_TRUE(HoldSharedFolder(folder.c_str()));
        ASSERT_TRUE(SetFileAttributesW(held.c_str(), FILE_ATTRIBUTE_SYSTEM));
        u.use();
        EXPECT_FALSE(IsHeldSharedFolder(folder.c_str()));
        EXPECT_FALSE(Exists(folder + L"new.dat"));
        EXPECT_TRUE(FilesMatching(folder, L"*.tmp").empty());
        EXPECT_EQ(ReadFileBytes(name), (std::vector<BYTE>{'o', 'w', 'n'}));
        ASSERT_TRUE(SetFileAttributesW(held.c_str(), FILE_ATTRIBUTE_NORMAL));
        if (MoveFileW(held.c_str(), moved.c_str())) {
            ASSERT_TRUE(MoveFileW(moved.c_str(), held.c_str()));
        } else {
            ADD_FAILURE() << "still held";
        }
        EXPECT_TRUE(HoldSharedFolder(folder.c_str())) << "held again once plain";
        const SharedFolderFile again(name.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_TRUE(again);
    }
}

// The rename that puts a written file in place names its target by the
// handle of the folder held and the bare name, never by the path's text,
// which a link made since would lead elsewhere (a decision on the call:
// Wine makes no junction).
std::vector<std::wstring> g_renameFolders, g_renameNames;

void RecordRename(HANDLE, const FILE_RENAME_INFO* rename) {
    wchar_t final[MAX_PATH + 8] = {};
    const DWORD length = rename->RootDirectory != nullptr
                             ? GetFinalPathNameByHandleW(rename->RootDirectory, final, MAX_PATH + 8, FILE_NAME_NORMALIZED)
                             : 0;
    g_renameFolders.emplace_back(final, length < MAX_PATH + 8 ? length : 0);
    g_renameNames.emplace_back(rename->FileName, rename->FileNameLength / sizeof(wchar_t));
}

TEST(SharedFolderFile, TheRenameNamesItsTargetInTheHeldFolder) {
    ScratchFolder scratch;
    const SeamReset reset;
    struct RenameSeamReset {
        ~RenameSeamReset() { SetRenameSeam(nullptr); }
    } renameReset;
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"held").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"walked").c_str(), nullptr));
    ASSERT_TRUE(HoldSharedFolder(scratch.File(L"held\\").c_str()));
    const char text[] = "abc";
    for (const wchar_t* folder : {L"held", L"walked"}) {
        SCOPED_TRACE(testing::Message() << (folder[0] == L'h' ? "a folder the process holds" : "a folder walked"));
        g_renameFolders.clear();
        g_renameNames.clear();
        SetRenameSeam(RecordRename);
        const std::wstring path = scratch.File(folder) + L"\\f.dat";
        EXPECT_TRUE(WriteFileReplacing(path.c_str(), {{text, 3}}, FilePlace::SharedFolder));
        SetRenameSeam(nullptr);
        EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{'a', 'b', 'c'}));
        ASSERT_EQ(g_renameNames.size(), 1u);
        EXPECT_EQ(g_renameNames[0], L"f.dat");
        wchar_t own[MAX_PATH + 8] = {};
        const HandleOwner handle(CreateFileW(scratch.File(folder).c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_GT(GetFinalPathNameByHandleW(handle.get(), own, MAX_PATH + 8, FILE_NAME_NORMALIZED), 0u);
        EXPECT_EQ(_wcsicmp(g_renameFolders[0].c_str(), own), 0) << "the folder's own handle";
    }
}

// Every open of a file names the folder it is looked up in by that folder's
// handle, held while the file is opened, and the bare name, never the
// path's text: a folder of the path emptied and made a mount point after
// the walk would lead the text elsewhere (a decision on the call: Wine
// makes no mount point). So too the temporary file of a replacing write.
std::vector<std::wstring> g_openFolders, g_openNames;

void RecordOpen(HANDLE folder, const wchar_t* name) {
    wchar_t final[MAX_PATH + 8] = {};
    const DWORD length =
        folder != nullptr ? GetFinalPathNameByHandleW(folder, final, MAX_PATH + 8, FILE_NAME_NORMALIZED) : 0;
    g_openFolders.emplace_back(final, length < MAX_PATH + 8 ? length : 0);
    g_openNames.emplace_back(name);
}

TEST(SharedFolderFile, EveryOpenNamesTheFileInItsHeldFolder) {
    ScratchFolder scratch;
    const SeamReset reset;
    struct OpenSeamReset {
        ~OpenSeamReset() { SetFileOpenSeam(nullptr); }
    } openReset;
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"held").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"walked").c_str(), nullptr));
    ASSERT_TRUE(HoldSharedFolder(scratch.File(L"held\\").c_str()));
    const char text[] = "abc";
    for (const wchar_t* folder : {L"held", L"walked"}) {
        SCOPED_TRACE(testing::Message() << (folder[0] == L'h' ? "a folder the process holds" : "a folder walked"));
        wchar_t own[MAX_PATH + 8] = {};
        {
            const HandleOwner handle(CreateFileW(scratch.File(folder).c_str(), FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            ASSERT_GT(GetFinalPathNameByHandleW(handle.get(), own, MAX_PATH + 8, FILE_NAME_NORMALIZED), 0u);
        }
        const std::wstring path = scratch.File(folder) + L"\\f.dat";
        const struct {
            const char* name;
            DWORD disposition;
        } opens[] = {{"made new", CREATE_NEW}, {"opened", OPEN_EXISTING}, {"kept or made", OPEN_ALWAYS}};
        for (const auto& o : opens) {
            SCOPED_TRACE(o.name);
            g_openFolders.clear();
            g_openNames.clear();
            SetFileOpenSeam(RecordOpen);
            {
                const SharedFolderFile file(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, o.disposition);
                EXPECT_TRUE(file) << file.Error();
            }
            SetFileOpenSeam(nullptr);
            ASSERT_EQ(g_openNames.size(), 1u);
            EXPECT_EQ(g_openNames[0], L"f.dat");
            EXPECT_EQ(_wcsicmp(g_openFolders[0].c_str(), own), 0) << "the folder's own handle";
        }
        g_openFolders.clear();
        g_openNames.clear();
        SetFileOpenSeam(RecordOpen);
        EXPECT_TRUE(WriteFileReplacing(path.c_str(), {{text, 3}}, FilePlace::SharedFolder));
        SetFileOpenSeam(nullptr);
        EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{'a', 'b', 'c'}));
        ASSERT_EQ(g_openNames.size(), 1u) << "the temporary file";
        EXPECT_EQ(g_openNames[0].substr(0, 3), L"qzw");
        EXPECT_EQ(_wcsicmp(g_openFolders[0].c_str(), own), 0) << "the folder's own handle";
        DeleteFileW(path.c_str());
    }
}

// A file directly in a held folder has the volume and index the full query
// gives; a file beside it, below it or above it has none from the table.
TEST(SharedFolderFile, AFileOfAHeldFolderIsIdentifiedAsTheFullQueryDoes) {
    ScratchFolder scratch;
    const SeamReset reset;
    SetFolderAttributesSeam(nullptr);
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a\\held").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a\\held\\below").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"a\\heldx").c_str(), nullptr));
    ASSERT_TRUE(HoldSharedFolder(scratch.File(L"a\\held\\").c_str()));
    const struct {
        const wchar_t* file;
        bool identified;
    } cases[] = {
        {L"a\\held\\f.dat", true},
        {L"a\\held\\below\\f.dat", false},
        {L"a\\heldx\\f.dat", false},
        {L"a\\f.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file);
        const std::wstring path = scratch.File(c.file);
        ASSERT_TRUE(WriteFileBytes(path, kOther));
        const HandleOwner file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        BY_HANDLE_FILE_INFORMATION full = {};
        ASSERT_TRUE(GetFileInformationByHandle(file.get(), &full));
        DWORD volume = 0;
        ULONGLONG index = 0;
        EXPECT_EQ(ReadHeldFileIdentity(file.get(), &volume, &index), c.identified);
        if (c.identified) {
            EXPECT_EQ(volume, full.dwVolumeSerialNumber);
            EXPECT_EQ(index, (static_cast<ULONGLONG>(full.nFileIndexHigh) << 32) | full.nFileIndexLow);
        }
    }
}

}  // namespace
