// A value of each thread in a slot of the platform's thread-local storage.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "base/ThreadSlot.h"

namespace {

constinit ThreadSlot g_slot;

TEST(ThreadSlot, EachThreadSeesItsOwnValue) {
    int mine = 0, theirs = 0;
    EXPECT_EQ(g_slot.Get(), nullptr) << "no value set yet";
    ASSERT_TRUE(g_slot.Set(&mine));
    void* before = &mine;
    void* after = nullptr;
    std::thread other([&] {
        before = g_slot.Get();
        g_slot.Set(&theirs);
        after = g_slot.Get();
    });
    other.join();
    EXPECT_EQ(before, nullptr) << "another thread's value";
    EXPECT_EQ(after, &theirs);
    EXPECT_EQ(g_slot.Get(), &mine);
    // A caller may read the last error after a call that asked for the
    // current value on the way.
    SetLastError(ERROR_FILE_NOT_FOUND);
    g_slot.Get();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    g_slot.Set(nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(g_slot.Get(), nullptr);
}

}  // namespace
