// The no-link open of a file that a value every user may write names: the
// decisions on a folder of its path, on the file and on the handle read;
// the walk through every step, with the links and reparse points Wine
// cannot make planted at its seam; the shell's check over it; and the
// device names the text check refuses.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/NamedLocalFile.h"
#include "base/ShellSeams.h"
#include "tests/common/PlantedLinks.h"
#include "tests/common/TestSupport.h"

namespace {

const std::vector<BYTE> kContent = {'p', 'i', 'c', 't', 'u', 'r', 'e'};

std::vector<BYTE> ContentOf(HANDLE file) {
    std::vector<BYTE> bytes(64);
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return {};
    bytes.resize(read);
    return bytes;
}

// scratch\a\b\c\pic.bmp: the drive's root is the first step, b a middle
// one and c the last folder.
struct Tree {
    ScratchFolder scratch;
    std::wstring root, a, b, c, file;
    Tree() {
        root = scratch.path().substr(0, 3);
        a = scratch.File(L"a");
        b = a + L"\\b";
        c = b + L"\\c";
        for (const std::wstring* folder : {&a, &b, &c}) CreateDirectoryW(folder->c_str(), nullptr);
        file = c + L"\\pic.bmp";
        WriteFileBytes(file, kContent);
    }
    ~Tree() {
        DeleteFileW(file.c_str());
        for (const std::wstring* folder : {&c, &b, &a}) RemoveDirectoryW(folder->c_str());
    }
};

}  // namespace

TEST(NamedLocalFile, AFolderIsPassedUnlessItIsANameSurrogate) {
    const DWORD folder = FILE_ATTRIBUTE_DIRECTORY, reparse = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    const struct {
        const char* name;
        DWORD attributes;
        DWORD tag;
        bool passed;
    } cases[] = {
        {"a plain folder", folder, 0, true},
        {"a plain folder with a stale tag", folder, kTagMountPoint, true},
        {"a junction or mount point", reparse, kTagMountPoint, false},
        {"a symbolic link", reparse, kTagSymbolicLink, false},
        // Other name surrogates, by their bit 0x20000000.
        {"a name surrogate of another kind (0xA000001D)", reparse, 0xA000001D, false},
        {"a name surrogate of another kind (0xA0000019)", reparse, 0xA0000019, false},
        {"a synced folder", reparse, kTagCloud, true},
        {"a pinned synced folder", reparse, kTagCloudPinned, true},
        {"a file", FILE_ATTRIBUTE_NORMAL, 0, false},
        {"nothing", INVALID_FILE_ATTRIBUTES, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPassableFolder(c.attributes, c.tag), c.passed);
    }
}

TEST(NamedLocalFile, TheFileIsTakenOpenedThroughOrRefusedByItsTag) {
    const DWORD reparse = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;
    const struct {
        const char* name;
        DWORD attributes;
        DWORD tag;
        NamedFileStep step;
    } cases[] = {
        {"a plain file", FILE_ATTRIBUTE_ARCHIVE, 0, NamedFileStep::Take},
        {"a file compressed in place", FILE_ATTRIBUTE_COMPRESSED, 0, NamedFileStep::Take},
        {"a symbolic link", reparse, kTagSymbolicLink, NamedFileStep::Refuse},
        {"a mount point's tag on a file", reparse, kTagMountPoint, NamedFileStep::Refuse},
        {"a name surrogate of another kind (0xA000001D)", reparse, 0xA000001D, NamedFileStep::Refuse},
        {"a cloud placeholder", reparse, kTagCloud, NamedFileStep::OpenThrough},
        {"a pinned cloud file", reparse, kTagCloudPinned, NamedFileStep::OpenThrough},
        {"a compressed system file", reparse, kTagCompressed, NamedFileStep::OpenThrough},
        {"a deduplicated file", reparse, kTagDeduplicated, NamedFileStep::OpenThrough},
        {"a folder", FILE_ATTRIBUTE_DIRECTORY, 0, NamedFileStep::Refuse},
        {"a synced folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, kTagCloud, NamedFileStep::Refuse},
        {"nothing", INVALID_FILE_ATTRIBUTES, 0, NamedFileStep::Refuse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(JudgeNamedFile(c.attributes, c.tag)), static_cast<int>(c.step));
    }
}

// A path's object-manager link may lead to a pipe or a device, whose read
// can wait for ever: only a file of a disk is read.
TEST(NamedLocalFile, OnlyADiskFileHandleIsRead) {
    Tree tree;
    const std::wstring pipeName = L"\\\\.\\pipe\\qz-named-file-" + std::to_wstring(GetCurrentProcessId());
    HandleOwner server(CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0,
                                        nullptr));
    ASSERT_TRUE(server);
    HandleOwner client(CreateFileW(pipeName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(client);
    HandleOwner file(CreateFileW(tree.file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    HandleOwner folder(CreateFileW(tree.c.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(folder);
    HandleOwner device(CreateFileW(L"\\\\.\\NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(device);
    const struct {
        const char* name;
        HANDLE handle;
        bool read;
    } cases[] = {
        {"a file", file.get(), true},
        {"a folder", folder.get(), false},
        {"a pipe's server end", server.get(), false},
        {"a pipe opened by name", client.get(), false},
        {"a device", device.get(), false},
        {"no handle", INVALID_HANDLE_VALUE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDiskFileHandle(c.handle), c.read);
    }
    EXPECT_FALSE(OpenNamedLocalFile(pipeName.c_str(), GENERIC_READ)) << "no local path";
}

// Each folder from the drive's root down and the file are judged as they
// are opened; a link at any of them is refused, a reparse point of
// another kind is opened through.
TEST(NamedLocalFile, EveryStepIsJudgedAndALinkAnywhereIsRefused) {
    Tree tree;
    const struct {
        const char* name;
        const std::wstring* planted;  // null: nothing planted
        DWORD tag;
        bool opened;
    } cases[] = {
        {"no link", nullptr, 0, true},
        {"a mount point at the drive's root", &tree.root, kTagMountPoint, false},
        {"a junction at the first folder", &tree.a, kTagMountPoint, false},
        {"a junction in the middle", &tree.b, kTagMountPoint, false},
        {"a symbolic link at the last folder", &tree.c, kTagSymbolicLink, false},
        {"a synced folder in the middle", &tree.b, kTagCloud, true},
        {"a symbolic link as the file", &tree.file, kTagSymbolicLink, false},
        {"a mount point's tag on the file", &tree.file, kTagMountPoint, false},
        {"a cloud placeholder", &tree.file, kTagCloud, true},
        {"a compressed system file", &tree.file, kTagCompressed, true},
        {"a deduplicated file", &tree.file, kTagDeduplicated, true},
    };
    const std::vector<std::wstring> steps = {tree.root, tree.scratch.path(), tree.a, tree.b, tree.c, tree.file};
    PlantedLinks links;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        links.Clear();
        if (c.planted != nullptr) links.Plant(*c.planted, c.tag);
        const HandleOwner file = OpenNamedLocalFile(tree.file.c_str(), GENERIC_READ);
        EXPECT_EQ(static_cast<bool>(file), c.opened);
        if (file) {
            EXPECT_EQ(ContentOf(file.get()), kContent);
        }
        if (c.planted == nullptr) {
            // Every folder between the root and the scratch folder too.
            ASSERT_GE(links.asked().size(), steps.size());
            EXPECT_EQ(links.asked().front(), tree.root);
            const std::vector<std::wstring> last(links.asked().end() - 5, links.asked().end());
            EXPECT_EQ(last, std::vector<std::wstring>(steps.begin() + 1, steps.end()));
        }
    }
    // The same path by forward slashes is walked alike.
    const auto slashed = [](std::wstring path) {
        for (wchar_t& ch : path)
            if (ch == L'\\') ch = L'/';
        return path;
    };
    links.Clear();
    EXPECT_TRUE(OpenNamedLocalFile(slashed(tree.file).c_str(), GENERIC_READ));
    links.Plant(slashed(tree.b), kTagMountPoint);
    EXPECT_FALSE(OpenNamedLocalFile(slashed(tree.file).c_str(), GENERIC_READ));
}

// Every folder of the path is held from its open until the file is open:
// none can be renamed away (and a link put in its place) meanwhile.
TEST(NamedLocalFile, EveryFolderIsHeldWhileTheFileOpens) {
    Tree tree;
    const std::wstring moved = tree.scratch.File(L"moved");
    PlantedLinks links;
    int attempts = 0;
    links.Plant(tree.file, kTagCloud, [&] {
        for (const std::wstring* folder : {&tree.a, &tree.b, &tree.c}) {
            ++attempts;
            const std::wstring aside = folder == &tree.a ? moved : *folder + L"-moved";
            EXPECT_FALSE(MoveFileW(folder->c_str(), aside.c_str())) << *folder;
            MoveFileW(aside.c_str(), folder->c_str());
        }
    });
    EXPECT_TRUE(OpenNamedLocalFile(tree.file.c_str(), GENERIC_READ));
    EXPECT_EQ(attempts, 3);
}

// A file behind a reparse point that is no link is opened again through
// it: a name that leads to another file meanwhile is not taken.
TEST(NamedLocalFile, AFileOpenedThroughItsReparsePointMustBeTheOneJudged) {
    Tree tree;
    const std::wstring aside = tree.c + L"\\aside.bmp";
    PlantedLinks links;
    links.Plant(tree.file, kTagCloud, [&] {
        EXPECT_TRUE(MoveFileW(tree.file.c_str(), aside.c_str()));
        EXPECT_TRUE(WriteFileBytes(tree.file, {'o', 't', 'h', 'e', 'r'}));
    });
    EXPECT_FALSE(OpenNamedLocalFile(tree.file.c_str(), GENERIC_READ));
    DeleteFileW(aside.c_str());
}

// A step the platform would open under another name than the one judged.
TEST(NamedLocalFile, StepsThePlatformWouldReadOtherwiseAreRefused) {
    Tree tree;
    const std::wstring cases[] = {
        tree.b + L"\\..\\b\\c\\pic.bmp",
        tree.b + L"\\.\\c\\pic.bmp",
        tree.a + L".\\b\\c\\pic.bmp",
        tree.a + L" \\b\\c\\pic.bmp",
        tree.b + L"\\\\c\\pic.bmp",
        tree.file + L".",
        tree.c + L"\\",
    };
    for (const std::wstring& path : cases) {
        SCOPED_TRACE(testing::PrintToString(path));
        EXPECT_FALSE(OpenNamedLocalFile(path.c_str(), GENERIC_READ));
    }
    EXPECT_FALSE(OpenNamedLocalFile(tree.c.c_str(), GENERIC_READ)) << "a folder";
    EXPECT_FALSE(OpenNamedLocalFile(nullptr, GENERIC_READ));
}

// The shell's check walks the path before anything touches it: a file
// behind a link is no target.
TEST(NamedLocalFile, TheShellGetsNoFileBehindALink) {
    Tree tree;
    const std::wstring page = tree.c + L"\\guide.htm";
    ASSERT_TRUE(WriteFileBytes(page, {'<'}));
    PlantedLinks links;
    EXPECT_TRUE(IsOpenableShellTarget(page.c_str()));
    links.Plant(tree.b, kTagMountPoint);
    EXPECT_FALSE(IsOpenableShellTarget(page.c_str()));
    ShellLogCapture log;
    EXPECT_EQ(reinterpret_cast<INT_PTR>(OpenShellTarget(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
    EXPECT_EQ(log.Count({"shell open"}), 0u);
    links.Clear();
    links.Plant(page, kTagCloud);
    EXPECT_TRUE(IsOpenableShellTarget(page.c_str())) << "a page in a synced folder";
    DeleteFileW(page.c_str());
}

// Windows takes COM and LPT with 0, and with the superscript digits one to
// three, as device names too; a superscript four is a name like any.
TEST(LocalFilePath, EveryPortNameIsADevice) {
    const struct {
        const wchar_t* path;
        bool local;
    } cases[] = {
        {L"C:\\folder\\COM\u00B9.txt", false},
        {L"C:\\COM\u00B2", false},
        {L"C:\\folder\\com\u00B3.bmp", false},
        {L"C:\\LPT\u00B9", false},
        {L"C:\\folder\\LPT\u00B2.htm", false},
        {L"C:\\lpt\u00B3 .bmp", false},
        {L"C:\\COM\u00B9\\mark.bmp", false},
        {L"C:\\folder\\COM0", false},
        {L"C:\\folder\\com0.bmp", false},
        {L"C:\\LPT0.txt", false},
        {L"C:\\COM9.txt", false},
        {L"C:\\folder\\COM\u2074.bmp", true},
        {L"C:\\folder\\LPT\u2070.bmp", true},
        {L"C:\\folder\\COM\u00B90.bmp", true},
        {L"C:\\folder\\COM10.bmp", true},
        {L"C:\\folder\\LPT.bmp", true},
        {L"C:\\folder\\COMA.bmp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(IsLocalFilePath(c.path), c.local);
    }
}
