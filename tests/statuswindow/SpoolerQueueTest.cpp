// The listing of a printer's queue for the offline cancel, over a queue of
// the test's that the spooler's listing call reads: the size asked first,
// then the jobs, and asked again when jobs came in between.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <utility>
#include <vector>

#include "statuswindow/SpoolerQueue.h"

namespace {

// The jobs the queue holds at each call of the listing (the last state
// stays), and the error every call with a buffer fails with (0: none).
struct TestQueue {
    std::vector<std::vector<DWORD>> states;
    DWORD failure = 0;
    int calls = 0;
};
TestQueue* g_queue = nullptr;

BOOL WINAPI EnumTestQueue(HANDLE, DWORD, DWORD, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                          DWORD* returned) {
    TestQueue& queue = *g_queue;
    const size_t state = static_cast<size_t>(queue.calls) < queue.states.size() ? queue.calls : queue.states.size() - 1;
    const std::vector<DWORD>& jobs = queue.states[state];
    ++queue.calls;
    EXPECT_EQ(level, 1u);
    *needed = static_cast<DWORD>(jobs.size() * sizeof(JOB_INFO_1W));
    *returned = 0;
    if (buffer && queue.failure) {
        SetLastError(queue.failure);
        return FALSE;
    }
    if (size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* out = reinterpret_cast<JOB_INFO_1W*>(buffer);
    for (size_t i = 0; i < jobs.size(); ++i) {
        memset(&out[i], 0, sizeof out[i]);
        out[i].JobId = jobs[i];
    }
    *returned = static_cast<DWORD>(jobs.size());
    return TRUE;
}

TestQueue Queue(std::vector<std::vector<DWORD>> states, DWORD failure = 0) {
    TestQueue queue;
    queue.states = std::move(states);
    queue.failure = failure;
    return queue;
}

// A queue that holds one more job at every call.
TestQueue EverGrowing() {
    TestQueue queue;
    std::vector<DWORD> jobs;
    for (DWORD id = 1; id <= 40; ++id) {
        jobs.push_back(id);
        queue.states.push_back(jobs);
    }
    return queue;
}

TEST(SpoolerQueueTest, TheQueueIsListedAgainWhenItGrewMeanwhile) {
    struct Case {
        const char* name;
        TestQueue queue;
        bool listed;
        std::vector<DWORD> jobs;
    };
    Case cases[] = {
        {"an empty queue", Queue({std::vector<DWORD>()}), true, {}},
        {"two jobs", Queue({{5, 7}}), true, {5, 7}},
        {"a job came between the size and the list", Queue({{5}, {5, 7}}), true, {5, 7}},
        {"two jobs came, one at a time", Queue({{5}, {5, 7}, {5, 7, 8}}), true, {5, 7, 8}},
        {"a queue that grows at every call", EverGrowing(), false, {}},
        {"the list refused", Queue({{5, 7}}, ERROR_ACCESS_DENIED), false, {}},
    };
    const SpoolerQueueCalls saved = SetSpoolerQueueCalls(SpoolerQueueCalls{});
    const EnumJobsFunction savedListing = SetSpoolerJobListing(EnumTestQueue);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_queue = &c.queue;
        std::vector<DWORD> jobs{99};
        EXPECT_EQ(ListSpoolerJobs(nullptr, jobs), c.listed);
        if (c.listed) {
            EXPECT_EQ(jobs, c.jobs);
        }
        EXPECT_LE(c.queue.calls, 10) << "the spooler is asked a few times at most";
    }
    g_queue = nullptr;
    SetSpoolerJobListing(savedListing);
    SetSpoolerQueueCalls(saved);
}

}  // namespace
