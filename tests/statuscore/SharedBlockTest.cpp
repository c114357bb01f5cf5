// A block shared by an owner and its worker lives until its last holder lets
// go, whichever goes first, and is freed once; a thread ended with a bound
// gives its handle back either way.
#include <gtest/gtest.h>
#include <windows.h>

#include "statuscore/WorkerThread.h"

namespace {

constexpr DWORD kGenerousWait = 10000;

struct Block : RefCounted<Block> {
    Block(volatile LONG& freed, HANDLE freedEvent = nullptr) : freed(freed), freedEvent(freedEvent) {}
    ~Block() {
        InterlockedIncrement(&freed);
        if (freedEvent) SetEvent(freedEvent);
    }
    volatile LONG& freed;
    HANDLE freedEvent;
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // the worker waits here
    HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

unsigned __stdcall HoldingWorker(void* argument) {
    Block* block = static_cast<Block*>(argument);
    SetEvent(block->reached);
    WaitForSingleObject(block->gate, kGenerousWait);
    Block::Release(block);
    return 0;
}

struct Handles {
    HANDLE gate, reached;
    ~Handles() {
        CloseHandle(gate);
        CloseHandle(reached);
    }
};

TEST(SharedBlock, LastHolderFreesItOnce) {
    for (const bool ownerFirst : {true, false}) {
        volatile LONG freed = 0;
        Block* block = new Block(freed);
        const Handles handles{block->gate, block->reached};
        HANDLE thread = StartSharingWorker(&HoldingWorker, block);
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(handles.reached, kGenerousWait), WAIT_OBJECT_0);
        if (ownerFirst) {
            Block::Release(block);
            EXPECT_EQ(freed, 0) << "the worker still holds it";
            SetEvent(handles.gate);
            EXPECT_TRUE(EndThread(thread, kGenerousWait));
        } else {
            SetEvent(handles.gate);
            EXPECT_TRUE(EndThread(thread, kGenerousWait));
            EXPECT_EQ(freed, 0) << "the owner still holds it";
            Block::Release(block);
        }
        EXPECT_EQ(freed, 1) << (ownerFirst ? "owner first" : "worker first");
        EXPECT_EQ(thread, nullptr);
    }
    Block::Release(nullptr);  // nothing to let go of
}

TEST(SharedBlock, ThreadLeftRunningGivesItsHandleBack) {
    volatile LONG freed = 0;
    HANDLE freedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Block* block = new Block(freed, freedEvent);
    const Handles handles{block->gate, block->reached};
    HANDLE thread = StartSharingWorker(&HoldingWorker, block);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(handles.reached, kGenerousWait), WAIT_OBJECT_0);
    EXPECT_FALSE(EndThread(thread, 0));
    EXPECT_EQ(thread, nullptr);
    Block::Release(block);
    EXPECT_EQ(freed, 0);
    // The worker left running ends alone and frees the block.
    SetEvent(handles.gate);
    EXPECT_EQ(WaitForSingleObject(freedEvent, kGenerousWait), WAIT_OBJECT_0);
    EXPECT_EQ(freed, 1);
    CloseHandle(freedEvent);
    HANDLE none = nullptr;
    EXPECT_TRUE(EndThread(none, 0));
}

}  // namespace
