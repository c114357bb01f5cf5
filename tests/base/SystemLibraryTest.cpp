// Libraries of the platform come from the system folder by their full path:
// one of the same name where a search looks first is never taken.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/SystemLibrary.h"
#include "tests/common/TestSupport.h"

TEST(SystemLibrary, TheSystemFoldersLibraryNotOneASearchFindsFirst) {
    // The colour management library, planted under the same name in a
    // folder that the search for a bare name looks at before the system
    // folder. No other test of the program loads it.
    ASSERT_EQ(GetModuleHandleW(L"mscms.dll"), nullptr);
    ScratchFolder planted;
#if defined(_WIN64)
    const std::wstring other = ProgramFolder() + L"QZTOOL64.DLL";
#else
    const std::wstring other = ProgramFolder() + L"QZTOOL32.DLL";
#endif
    ASSERT_TRUE(CopyFileW(other.c_str(), planted.File(L"mscms.dll").c_str(), FALSE));
    ASSERT_TRUE(SetDllDirectoryW(planted.path().c_str()));
    HMODULE library = LoadSystemLibrary(L"mscms.dll");
    SetDllDirectoryW(nullptr);
    ASSERT_NE(library, nullptr);
    wchar_t path[MAX_PATH] = {}, system[MAX_PATH] = {};
    GetModuleFileNameW(library, path, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(lstrcmpiW(path, (std::wstring(system) + L"\\mscms.dll").c_str()), 0);
    EXPECT_NE(GetProcAddress(library, "OpenColorProfileW"), nullptr);
    EXPECT_EQ(GetProcAddress(library, "VSM_GetInfoW"), nullptr);
    FreeLibrary(library);
}

TEST(SystemLibrary, NoNameNoLibrary) {
    EXPECT_EQ(LoadSystemLibrary(nullptr), nullptr);
    EXPECT_EQ(LoadSystemLibrary(L""), nullptr);
    EXPECT_EQ(LoadSystemLibrary(L"qz-no-such-library.dll"), nullptr);
    // A name longer than a path leaves nothing loaded either.
    EXPECT_EQ(LoadSystemLibrary(std::wstring(300, L'x').c_str()), nullptr);
}
