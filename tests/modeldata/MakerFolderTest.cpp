// The model folder of the shared data, made in the maker's folder of the
// common application data: whoever comes first, an ordinary user's process
// too, makes the maker's folder, and the model folder is made in it only
// while it is held and neither is a link. In a prefix of its own, where the
// maker's folder can be taken away. Wine makes no junction or mount point:
// a link is what the held folders' seam says of a folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/HeldFolders.h"
#include "modeldata/Flnx.h"
#include "tests/common/AccessLists.h"
#include "tests/common/PlacesSnapshot.h"
#include "tests/common/TestSupport.h"

namespace {

std::wstring Maker() { return CommonDataFolder() + L"\\VEXOR"; }

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void RemoveTree(const std::wstring& folder) {
    std::wstring from = folder + L'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

std::wstring g_link;

DWORD AsLink(const wchar_t* folder, DWORD attributes) {
    return CompareStringOrdinal(folder, -1, g_link.c_str(), -1, TRUE) == CSTR_EQUAL
               ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
               : attributes;
}

TEST(MakerFolder, AProcessThatFindsNoneMakesItAndTheModelFolder) {
    RemoveTree(Maker());
    ASSERT_FALSE(IsFolder(Maker()));
    CFlnx flnx;
    wchar_t out[MAX_PATH] = {};
    ASSERT_EQ(flnx.CreateSharedDataFolder(L"QZ Maker Model", out, MAX_PATH), 1);
    EXPECT_EQ(std::wstring(out), Maker() + L"\\QZ Maker Model");
    EXPECT_TRUE(IsFolder(Maker() + L"\\QZ Maker Model"));

    // Who owns it or may change it is no matter for the model folder,
    // whose files are guarded on their own.
    ASSERT_TRUE(SetList(Maker(), L"D:P(A;OICI;FA;;;WD)"));
    EXPECT_EQ(flnx.CreateSharedDataFolder(L"QZ Other Model", out, MAX_PATH), 1);
    EXPECT_TRUE(IsFolder(Maker() + L"\\QZ Other Model"));
    ASSERT_TRUE(SetList(Maker(), L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)"));
}

// A link at the common application data, at the maker's folder or at the
// model folder: nothing is made and the answer is 0.
TEST(MakerFolder, NoModelFolderThroughALink) {
    CFlnx flnx;
    wchar_t out[MAX_PATH] = {};
    ASSERT_EQ(flnx.CreateSharedDataFolder(L"QZ Linked Model", out, MAX_PATH), 1);
    const struct {
        const char* name;
        std::wstring link;
        const wchar_t* model;
    } cases[] = {
        {"the common application data", CommonDataFolder(), L"QZ Link Model A"},
        {"the maker's folder", Maker(), L"QZ Link Model B"},
        {"the model folder, found", Maker() + L"\\QZ Linked Model", L"QZ Linked Model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_link = c.link;
        const HeldFolderAttributes before = SetHeldFolderAttributes(AsLink);
        out[0] = 0;
        const int made = flnx.CreateSharedDataFolder(c.model, out, MAX_PATH);
        SetHeldFolderAttributes(before);
        EXPECT_EQ(made, 0);
        if (c.link != Maker() + L"\\" + c.model) {
            EXPECT_FALSE(IsFolder(Maker() + L"\\" + c.model)) << "nothing made";
        }
    }
}

}  // namespace
