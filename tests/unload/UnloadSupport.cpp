/*
 * Measures what the process holds at a given moment and runs chosen tests in a second copy of the
 * program. Tests take a figure before and after the work they watch and compare the two. Not every
 * measurement is passive: listing the free indexes takes them all for a moment, and counting a
 * module's references drops them.
 */
#include "UnloadSupport.h"

#include <winternl.h>

#include <string>
#include <vector>

#include "base/Owners.h"
#include "tests/common/ChildTestsEnd.h"

// Takes indexes until the system has none left, then gives them back; meanwhile a TlsAlloc on
// another thread would fail. The list is in order of allocation, so sort it before a set
// comparison.
std::vector<DWORD> FreeTlsIndexList() {
    std::vector<DWORD> taken;
    for (DWORD index = TlsAlloc(); index != TLS_OUT_OF_INDEXES; index = TlsAlloc()) taken.push_back(index);
    for (DWORD index : taken) TlsFree(index);
    return taken;
}

size_t FreeTlsIndexes() { return FreeTlsIndexList().size(); }

SIZE_T PrivateBytes() {
    // Walked region by region: Wine does not keep the process's count.
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const BYTE* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize) {
        // Reserved address space, mapped files and module images are left out.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        if (region.RegionSize == 0) break;
    }
    return total;
}

DWORD HandleCount() {
    // Every handle of the system, those of this process counted: Wine does
    // not keep the process's own count.
    struct HandleEntry {
        ULONG process;
        BYTE type;
        BYTE flags;
        USHORT value;
        void* object;
        ACCESS_MASK access;
    };
    struct HandleTable {
        ULONG count;
        HandleEntry entries[1];
    };
    constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
    constexpr NTSTATUS kTooSmall = static_cast<NTSTATUS>(0xC0000004);
    std::vector<BYTE> table(1 << 20);
    ULONG length = 0;
    NTSTATUS status;
    // The table doubles from 1 MiB up to 64 MiB. If that is still too small, the status stays
    // negative and the function returns 0, which means a failed query.
    while ((status = NtQuerySystemInformation(kSystemHandleInformation, table.data(), static_cast<ULONG>(table.size()),
                                              &length)) == kTooSmall &&
           table.size() < (64u << 20))
        table.resize(table.size() * 2);
    if (status < 0) return 0;
    const auto* handles = reinterpret_cast<const HandleTable*>(table.data());
    DWORD count = 0;
    for (ULONG i = 0; i < handles->count; ++i)
        if (handles->entries[i].process == GetCurrentProcessId()) ++count;
    return count;
}

bool ModuleLoaded(const wchar_t* name) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module) && module != nullptr;
}

// The lookup adds no reference, so each FreeLibrary drops one that was already held. A caller
// holding one itself subtracts it: a result of 1 then means none was left over.
int TakeModuleReferences(const wchar_t* fileName) {
    // A bound well past any count a test makes, so that a pinned module
    // does not hold the loop.
    constexpr int kMost = 100000;
    int count = 0;
    HMODULE module = nullptr;
    while (count < kMost && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, fileName, &module) &&
           FreeLibrary(module))
        ++count;
    return count;
}

bool RunTestsInChildProcess(const wchar_t* filter, DWORD& code) {
    wchar_t self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_also_run_disabled_tests --gtest_filter=" + std::wstring(filter);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const ChildTestsEnd end;
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    const HandleOwner owned(process.hProcess), thread(process.hThread);
    // True says only that the child ended and its code was read; whether its tests passed is in
    // the code.
    return WaitForSingleObject(process.hProcess, 5 * 60 * 1000) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(process.hProcess, &code) && !end.EndedEarly();
}
