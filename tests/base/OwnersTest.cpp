// The handle owners: what each closes and when, what release() hands on,
// what a checked close answers, the registry roots no owner closes, and the
// named mutex's bounded hold.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "base/Owners.h"
#include "tests/common/TestSupport.h"

namespace {

// Each test gives an owner a real Windows object and then asks the system, not the owner, whether
// the object still exists. The closing is done by destructors, moves and resets, so most checks
// stand just after an inner scope or such a call. A closed handle's value can be given out again,
// so a check on it has to run before anything else is created.
bool IsOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(Owners, CloseWhatTheyHoldOnceAndHandOnWhatTheyRelease) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    {
        HandleOwner owner(event);
        EXPECT_TRUE(owner);
        HandleOwner moved(std::move(owner));
        EXPECT_FALSE(owner) << "the moved-from owner is empty";
        EXPECT_EQ(moved.get(), event);
    }
    EXPECT_FALSE(IsOpen(event)) << "closed when its last owner ended";

    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE second = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        HandleOwner owner(first);
        HandleOwner other(second);
        owner = std::move(other);
        EXPECT_FALSE(IsOpen(first)) << "a move into an owner closes what it held";
        EXPECT_EQ(owner.get(), second);
        EXPECT_FALSE(other);
    }
    EXPECT_FALSE(IsOpen(second)) << "closed once, by the owner it moved to";

    HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        HandleOwner owner(kept);
        EXPECT_EQ(owner.release(), kept);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(IsOpen(kept)) << "released: the caller closes it";

    // Taking the released handle back gives the reset below something to close.
    HandleOwner owner(kept);
    HANDLE other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    owner.reset(other);
    EXPECT_FALSE(IsOpen(kept)) << "reset closes what was held";
    // Closing first and storing after would leave the owner with a dead handle, so the same value
    // has to be left alone here.
    owner.reset(other);
    EXPECT_TRUE(IsOpen(other)) << "reset with the held handle keeps it";

    // A file that failed to open holds nothing.
    HandleOwner file(CreateFileW(L"C:\\qz-no-such-folder\\no-file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
    // CreateFileW fails with INVALID_HANDLE_VALUE, not null, so the owner has to count both as
    // empty.
    EXPECT_FALSE(file);
}

// Each load of a loaded module answers its handle with one more reference:
// an owner given the handle it holds closes one, so that its end unloads
// the module.
TEST(Owners, AModuleLoadedAgainIsClosedForEachLoad) {
#if defined(_WIN64)
    const std::wstring path = ProgramFolder() + L"QZTOOL64.DLL";
#else
    const std::wstring path = ProgramFolder() + L"QZTOOL32.DLL";
#endif
    // A reference held from elsewhere would keep the module loaded and fail the last check.
    ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr);
    {
        ModuleOwner owner(LoadLibraryW(path.c_str()));
        ASSERT_TRUE(owner);
        const HMODULE again = LoadLibraryW(path.c_str());
        ASSERT_EQ(again, owner.get());
        // Two loads make two references; this reset drops one, and the end of the scope drops the
        // other.
        owner.reset(again);
        EXPECT_EQ(owner.get(), again);
        // GetModuleHandleW adds no reference, so asking does not change the count.
        EXPECT_EQ(GetModuleHandleW(path.c_str()), again) << "one reference still held";
    }
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "unloaded with its owner";
}

TEST(Owners, KeyOwnersOpenThroughTheSlotAndLeaveTheRootsOpen) {
    KeyOwner software;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, software.put()), ERROR_SUCCESS);
    EXPECT_TRUE(software);
    { KeyOwner root(HKEY_CURRENT_USER); EXPECT_FALSE(root) << "a root is never closed"; }
    KeyOwner again;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, again.put()), ERROR_SUCCESS)
        << "the root still answers";
}

TEST(Owners, APrinterCloseAnswersWhetherItWorked) {
    PrinterOwner none;
    EXPECT_TRUE(none.close()) << "nothing held";
    // A made-up value makes the close fail without needing a printer.
    PrinterOwner stale(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5A5A0)));
    EXPECT_FALSE(stale.close()) << "a handle the print system does not know";
    EXPECT_FALSE(stale) << "empty either way: never closed twice";
}

TEST(Owners, AMemoryDcIsDeletedWithItsOwner) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    { DcOwner owner(dc); }
    // GetObjectType answers zero for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST(Owners, ANamedMutexIsHeldWithinItsWaitOrNotAtAll) {
    const wchar_t* name = L"Local\\QzOwnersTestMutex";
    NamedMutexHold first(name, 0);
    ASSERT_TRUE(first.Made());
    ASSERT_TRUE(first.Held());
    // Starts true, so that only the thread's own answer can make it false.
    bool otherHeld = true;
    // A mutex belongs to a thread, which may take it again at once, so only another thread can be
    // made to wait. The join comes before the result is read.
    std::thread([&] { otherHeld = NamedMutexHold(name, 50).Held(); }).join();
    EXPECT_FALSE(otherHeld) << "another thread's wait runs out";

    first.Release();
    std::thread([&] { otherHeld = NamedMutexHold(name, 5000).Held(); }).join();
    EXPECT_TRUE(otherHeld) << "released before the scope ends";

    // A holder that ended without letting it go left what it guards as it was.
    HandleOwner left;
    // The thread ends owning the mutex, which makes it abandoned; `left` lives outside the thread,
    // so this handle stays open.
    std::thread([&] {
        left.reset(CreateMutexW(nullptr, FALSE, name));
        WaitForSingleObject(left.get(), 5000);
    }).join();
    // The wait on an abandoned mutex still grants ownership, with WAIT_ABANDONED instead of
    // WAIT_OBJECT_0, and that has to count as held.
    EXPECT_TRUE(NamedMutexHold(name, 5000).Held());
}

}  // namespace
