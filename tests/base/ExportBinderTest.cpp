// The export binder over a library every process has: the fields it fills,
// the first missing export it names, ordinals, and no library at all.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/ExportBinder.h"

namespace {

struct KernelExports {
    decltype(&GetTickCount) tickCount = nullptr;
    decltype(&lstrlenW) length = nullptr;
    int(WINAPI* first)(int) = nullptr;
    int(WINAPI* second)(int) = nullptr;
};

TEST(ExportBinder, FillsTheFieldsAndNamesTheFirstMissingExport) {
    const ModuleOwner kernel(LoadLibraryW(L"kernel32.dll"));
    ASSERT_TRUE(kernel);
    KernelExports k;
    EXPECT_EQ(BindExports(kernel, {{"GetTickCount", k.tickCount}, {"lstrlenW", k.length}}), nullptr);
    ASSERT_NE(k.tickCount, nullptr);
    ASSERT_NE(k.length, nullptr);
    EXPECT_EQ(k.length(L"four"), 4) << "the field calls the export";

    // Every row is bound: the ones after a missing export too.
    k.first = k.second = reinterpret_cast<int(WINAPI*)(int)>(1);
    const char* missing = BindExports(
        kernel, {{"QzNoSuchExport", k.first}, {"GetTickCount", k.tickCount}, {"QzNoSuchExportEither", k.second}});
    EXPECT_STREQ(missing, "QzNoSuchExport");
    EXPECT_EQ(k.first, nullptr);
    EXPECT_EQ(k.second, nullptr);
    EXPECT_NE(k.tickCount, nullptr);

    // No library: every field null, the first row named.
    EXPECT_STREQ(BindExports(ModuleOwner(), {{"GetTickCount", k.tickCount}, {"lstrlenW", k.length}}), "GetTickCount");
    EXPECT_EQ(k.tickCount, nullptr);
    EXPECT_EQ(k.length, nullptr);
}

TEST(ExportBinder, BindsByOrdinal) {
    const ModuleOwner library(LoadLibraryW(L"kernel32.dll"));
    ASSERT_TRUE(library);
    const HMODULE kernel = library.get();
    // The ordinal of an export, read from the library's own export table.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(kernel);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(kernel) + dos->e_lfanew);
    const auto& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* table =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(reinterpret_cast<const BYTE*>(kernel) + entry.VirtualAddress);
    const auto* functions =
        reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(kernel) + table->AddressOfFunctions);
    DWORD slot = 0;
    while (slot < table->NumberOfFunctions && functions[slot] == 0) ++slot;
    ASSERT_LT(slot, table->NumberOfFunctions);
    const WORD ordinal = static_cast<WORD>(table->Base + slot);
    const FARPROC expected = GetProcAddress(kernel, MAKEINTRESOURCEA(ordinal));
    ASSERT_NE(expected, nullptr);
    int(WINAPI * byOrdinal)(int) = nullptr;
    EXPECT_EQ(BindExports(library, {{MAKEINTRESOURCEA(ordinal), byOrdinal}}), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(byOrdinal), reinterpret_cast<void*>(expected));
}

}  // namespace
