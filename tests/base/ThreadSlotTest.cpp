// A value of each thread in a slot of the platform's thread-local storage.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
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

// Gives back the index of a slot this thread set to `value`.
void FreeSlotIndexHolding(void* value) {
    for (DWORD index = 0; index < TLS_MINIMUM_AVAILABLE + 1024; ++index)
        if (TlsGetValue(index) == value) TlsFree(index);
}

TEST(ThreadSlot, TwoThreadsFirstValuesAtOnceEachKeepTheirOwn) {
    // The race lies at a slot's first value: a fresh slot each round.
    constexpr int kRounds = 300;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        ThreadSlot slot;
        int mine = 0, theirs = 0;
        void* mineRead = nullptr;
        void* theirsRead = nullptr;
        std::atomic<int> arrived{0};
        const auto meet = [&arrived] {
            arrived.fetch_add(1);
            while (arrived.load() < 2) YieldProcessor();
        };
        std::thread other([&] {
            meet();
            slot.Set(&theirs);
            theirsRead = slot.Get();
        });
        meet();
        slot.Set(&mine);
        mineRead = slot.Get();
        other.join();
        if (mineRead != &mine || theirsRead != &theirs) ++lost;
        FreeSlotIndexHolding(&mine);
    }
    EXPECT_EQ(lost, 0) << "rounds of " << kRounds << " where a thread read another value than its own";
}

}  // namespace
