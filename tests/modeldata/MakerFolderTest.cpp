// The model folder of the shared data, made in the maker's folder of the
// common application data: whoever comes first, an ordinary user's process
// too, makes the maker's folder, and the model folder is made in it only
// while it is held and neither is a link. In a prefix of its own, where the
// maker's folder can be taken away. Wine makes no junction or mount point:
// a link is what the held folders' seam says of a folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <winternl.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "base/HeldFolders.h"
#include "base/Owners.h"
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

// The model folder is looked up, and made when missing, by its name under
// the held maker folder's handle, never by its path's text, and a link
// under that name is opened as it is, never followed: a user who may change
// the maker's folder could empty it and make it a mount point in place,
// which Wine cannot make (a decision on the call). It is made with the
// every-user list, whose entries pass to folders and to files (the
// descriptor handed to the create: Wine keeps none given there).
std::vector<std::wstring> g_madeUnder, g_madeNames, g_madeLists;
std::vector<ULONG> g_madeOptions;

void RecordMake(HANDLE folder, const wchar_t* name, PSECURITY_DESCRIPTOR security, ULONG options) {
    g_madeOptions.push_back(options);
    wchar_t final[MAX_PATH + 8] = {};
    const DWORD length =
        folder != nullptr ? GetFinalPathNameByHandleW(folder, final, MAX_PATH + 8, FILE_NAME_NORMALIZED) : 0;
    g_madeUnder.emplace_back(final, length < MAX_PATH + 8 ? length : 0);
    g_madeNames.emplace_back(name);
    LPWSTR text = nullptr;
    g_madeLists.emplace_back(security != nullptr && ConvertSecurityDescriptorToStringSecurityDescriptorW(
                                                        security, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                        nullptr)
                                 ? text
                                 : L"");
    LocalFree(text);
}

TEST(MakerFolder, TheModelFolderIsMadeByItsNameUnderTheHeldMakerFolder) {
    CFlnx flnx;
    wchar_t out[MAX_PATH] = {};
    ASSERT_EQ(flnx.CreateSharedDataFolder(L"QZ Held Model", out, MAX_PATH), 1);
    const std::wstring model = Maker() + L"\\QZ Held Model";
    ASSERT_TRUE(RemoveDirectoryW(model.c_str()));
    wchar_t maker[MAX_PATH + 8] = {};
    {
        const HandleOwner handle(CreateFileW(Maker().c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_GT(GetFinalPathNameByHandleW(handle.get(), maker, MAX_PATH + 8, FILE_NAME_NORMALIZED), 0u);
    }
    struct MakeSeamReset {
        ~MakeSeamReset() { SetHeldFolderMakeSeam(nullptr); }
    } reset;
    for (const char* road : {"made", "found"}) {
        SCOPED_TRACE(road);
        g_madeUnder.clear();
        g_madeNames.clear();
        g_madeLists.clear();
        g_madeOptions.clear();
        SetHeldFolderMakeSeam(RecordMake);
        out[0] = 0;
        EXPECT_EQ(flnx.CreateSharedDataFolder(L"QZ Held Model", out, MAX_PATH), 1);
        SetHeldFolderMakeSeam(nullptr);
        EXPECT_EQ(std::wstring(out), model);
        EXPECT_TRUE(IsFolder(model));
        ASSERT_EQ(g_madeNames.size(), 1u);
        EXPECT_EQ(g_madeNames[0], L"QZ Held Model");
        EXPECT_EQ(_wcsicmp(g_madeUnder[0].c_str(), maker), 0) << "the maker folder's own handle";
        EXPECT_NE(g_madeOptions[0] & FILE_OPEN_REPARSE_POINT, 0u) << "a link is not followed";
        // Everyone's entries for subfolders and for files: all access, less
        // the rights to change the list and the owner.
        const std::wstring list = g_madeLists[0];
        wchar_t everyone[2][32];
        swprintf(everyone[0], 32, L"(A;CI;0x%lx;;;WD)", 0x1F01FFUL & ~(WRITE_DAC | WRITE_OWNER));
        swprintf(everyone[1], 32, L"(A;OI;0x%lx;;;WD)", 0x1F01FFUL & ~(WRITE_DAC | WRITE_OWNER));
        for (const wchar_t* entry : everyone)
            EXPECT_NE(list.find(entry), std::wstring::npos) << std::string(list.begin(), list.end());
    }
}

}  // namespace
