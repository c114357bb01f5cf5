// A library whose code runs is loaded by its full path, and what it imports
// is found beside it or in the system folder, never in the current folder
// or along PATH, where a file of that name may be anyone's.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "base/LibraryLoad.h"
#include "tests/common/TestSupport.h"

namespace {

// The library qzb_user.dll and qzb_leaf.dll, which it imports.
std::wstring Built(const wchar_t* name) { return ProgramFolder() + L"loads\\" + name; }

// An existing file of that name is overwritten, and false means that nothing was copied.
bool Place(const wchar_t* name, const ScratchFolder& folder) {
    return CopyFileW(Built(name).c_str(), folder.File(name).c_str(), FALSE) != FALSE;
}

// A null module gives the path of the test program itself, so a library that is not loaded fails a
// comparison with the expected path.
std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

// GetSystemDirectoryW returns 0 on failure and the size needed when the buffer is too small, so
// both ends are checked before the text is used.
std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? folder : L"";
}

// A built library put into the system folder while it lives.
class InSystemFolder {
public:
    explicit InSystemFolder(const wchar_t* name) : m_path(SystemFolder() + L"\\" + name) {
        m_placed = CopyFileW(Built(name).c_str(), m_path.c_str(), FALSE) != FALSE;
    }
    // Windows does not delete the file of a loaded library, so whoever loaded this copy must free
    // it first.
    ~InSystemFolder() {
        if (m_placed) DeleteFileW(m_path.c_str());
    }
    InSystemFolder(const InSystemFolder&) = delete;
    InSystemFolder& operator=(const InSystemFolder&) = delete;
    bool placed() const { return m_placed; }
    const std::wstring& path() const { return m_path; }

private:
    std::wstring m_path;
    bool m_placed = false;
};

// The process's PATH with a folder put first while it lives (none: as it was).
class PathVariable {
public:
    // The first call counts the terminator and the second does not: a PATH of C:\a gives 5, then
    // 4, which trims the spare character. An empty PATH still counts 1, so m_had tells it from a
    // missing one.
    explicit PathVariable(const std::wstring& first) {
        const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
        m_had = size > 0;
        m_before.resize(size);
        if (size) m_before.resize(GetEnvironmentVariableW(L"PATH", m_before.data(), size));
        if (!first.empty()) SetEnvironmentVariableW(L"PATH", (first + L";" + m_before).c_str());
    }
    // A null value removes the variable, which puts back a PATH that did not exist.
    ~PathVariable() { SetEnvironmentVariableW(L"PATH", m_had ? m_before.c_str() : nullptr); }
    PathVariable(const PathVariable&) = delete;
    PathVariable& operator=(const PathVariable&) = delete;

private:
    std::wstring m_before;
    bool m_had = false;
};

}  // namespace

TEST(LibraryLoad, WhatALibraryImportsIsFoundBesideItOrInTheSystemFolderOnly) {
    // A row expects a load when beside or inSystemFolder is set; the other two flags only plant
    // copies that must not be picked.
    struct Row {
        const char* name;
        bool beside, inSystemFolder, inCurrentFolder, onPath;
    };
    const Row rows[] = {
        {"beside it", true, false, false, false},
        {"in the system folder only", false, true, false, false},
        {"in the current folder only", false, false, true, false},
        {"along PATH only", false, false, false, true},
        {"beside it, and another in the current folder and along PATH", true, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy still loaded from an earlier row would satisfy the import by its name, whatever
        // the folders hold.
        ASSERT_EQ(GetModuleHandleW(L"qzb_leaf.dll"), nullptr);
        // Declared before the current folder and PATH are changed, so both folders are destroyed
        // after those objects.
        ScratchFolder library, elsewhere;
        ASSERT_TRUE(Place(L"qzb_user.dll", library));
        if (row.beside) {
            ASSERT_TRUE(Place(L"qzb_leaf.dll", library));
        }
        std::unique_ptr<InSystemFolder> system;
        if (row.inSystemFolder) {
            system = std::make_unique<InSystemFolder>(L"qzb_leaf.dll");
            ASSERT_TRUE(system->placed());
        }
        if (row.inCurrentFolder || row.onPath) {
            ASSERT_TRUE(Place(L"qzb_leaf.dll", elsewhere));
        }
        // Rows without a copy in the current folder use the parent of the library's folder, so
        // that a copy beside the library is not also in the current folder.
        CurrentFolder current(row.inCurrentFolder ? elsewhere.path() : library.path() + L"\\..");
        ASSERT_TRUE(current.Set());
        PathVariable path(row.onPath ? elsewhere.path() : std::wstring());

        SetLastError(0);
        const HMODULE user = LoadLibraryByFullPath(library.File(L"qzb_user.dll").c_str());
        // Read at once, before a later call can replace it.
        const DWORD error = GetLastError();
        if (row.beside || row.inSystemFolder) {
            ASSERT_NE(user, nullptr) << "error " << error;
            const HMODULE leaf = GetModuleHandleW(L"qzb_leaf.dll");
            // In the last row three places name a copy, and the one beside the library must win.
            // Without beside, inSystemFolder is set here, so system is not null.
            const std::wstring expected = row.beside ? library.File(L"qzb_leaf.dll") : system->path();
            EXPECT_EQ(_wcsicmp(ModulePath(leaf).c_str(), expected.c_str()), 0);
            auto value = reinterpret_cast<int(WINAPI*)()>(GetProcAddress(user, "QzbUserValue"));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value(), 43);
        } else {
            EXPECT_EQ(user, nullptr);
            // The library itself was copied, so the module not found is its import.
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
            EXPECT_EQ(GetModuleHandleW(L"qzb_leaf.dll"), nullptr);
        }
        // This also lets go of the imported library, which the next row's first check and the
        // deletion from the system folder need.
        if (user) FreeLibrary(user);
    }
}

TEST(LibraryLoad, ANameOrAPathThatIsNotFullLoadsNothing) {
    ScratchFolder here;
    ASSERT_TRUE(Place(L"qzb_user.dll", here));
    ASSERT_TRUE(Place(L"qzb_leaf.dll", here));
    // With both libraries in the current folder, a bare name would find a real file if it were
    // searched for there.
    CurrentFolder current(here.path());
    ASSERT_TRUE(current.Set());
    // A drive without a backslash, as in C:qzb_user.dll, is relative to the current folder on that
    // drive.
    const std::wstring onTheDrive = here.path().substr(0, 2) + L"qzb_user.dll";
    for (const wchar_t* path : {L"qzb_user.dll", L".\\qzb_user.dll", L"\\qzb_user.dll", onTheDrive.c_str(), L"",
                                static_cast<const wchar_t*>(nullptr)}) {
        SCOPED_TRACE(testing::Message() << (path ? std::string(path, path + wcslen(path)) : "null"));
        SetLastError(0);
        EXPECT_EQ(LoadLibraryByFullPath(path), nullptr);
        // This error, rather than a module not found, shows that the path was refused for its
        // form.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(GetModuleHandleW(L"qzb_user.dll"), nullptr);
    }
    // The same file by its full path loads.
    const HMODULE user = LoadLibraryByFullPath(here.File(L"qzb_user.dll").c_str());
    EXPECT_NE(user, nullptr);
    if (user) FreeLibrary(user);
}
