/*
 * Lists and cancels the jobs of a printer queue, either through the spooler or through functions
 * set in a shared table. Each request copies the table under a shared lock and makes its call
 * after the lock is released. A slow call therefore holds up no replacement of the table, and a
 * call already running finishes with the function it started with.
 */
#include "SpoolerQueue.h"

#include <memory>
#include <new>

#include <winspool.h>

namespace {

SRWLOCK g_queueCallsLock = SRWLOCK_INIT;
SpoolerQueueCalls g_queueCalls;

SpoolerQueueCalls CurrentQueueCalls() {
    AcquireSRWLockShared(&g_queueCallsLock);
    const SpoolerQueueCalls calls = g_queueCalls;
    ReleaseSRWLockShared(&g_queueCallsLock);
    return calls;
}

// How often the listing is asked again when the queue grew meanwhile.
constexpr int kListingTries = 4;

bool ListFromSpooler(HANDLE printer, std::vector<DWORD>& jobIds) {
    jobIds.clear();
    DWORD needed = 0, count = 0;
    const BOOL empty = EnumSpoolerJobs(printer, 0, MAXDWORD, 1, nullptr, 0, &needed, &count);
    // Nothing needed means an empty queue if the call succeeded, and an error if it failed.
    if (needed == 0) return empty != FALSE;
    for (int tries = 0; tries < kListingTries; ++tries) {
        // Kept apart because the next call overwrites needed, and the two are compared afterwards.
        const DWORD size = needed;
        std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
        // A block that cannot be had is reported as false, while growing jobIds can still throw.
        if (!block) return false;
        if (!EnumSpoolerJobs(printer, 0, MAXDWORD, 1, block.get(), size, &needed, &count)) {
            // Jobs added since the size was asked: asked again at the new size.
            if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > size) continue;
            return false;
        }
        // Neither the count nor the size the spooler gives is a bound of
        // its own.
        const DWORD fits = (needed < size ? needed : size) / sizeof(JOB_INFO_1W);
        const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(block.get());
        // Both limits hold: with a count of 5 but room for 3 whole records, three ids are read.
        for (DWORD i = 0; i < count && i < fits; ++i) jobIds.push_back(jobs[i].JobId);
        return true;
    }
    // The queue outgrew the block at each try.
    return false;
}

}  // namespace

SpoolerQueueCalls SetSpoolerQueueCalls(const SpoolerQueueCalls& calls) {
    AcquireSRWLockExclusive(&g_queueCallsLock);
    const SpoolerQueueCalls old = g_queueCalls;
    g_queueCalls = calls;
    ReleaseSRWLockExclusive(&g_queueCallsLock);
    return old;
}

bool ListSpoolerJobs(HANDLE printer, std::vector<DWORD>& jobIds) {
    const SpoolerQueueCalls calls = CurrentQueueCalls();
    if (calls.listJobs) return calls.listJobs(printer, jobIds);
    return ListFromSpooler(printer, jobIds);
}

bool CancelSpoolerJob(HANDLE printer, DWORD jobId) {
    const CancelJobFunction replaced = CurrentQueueCalls().cancelJob;
    if (replaced) return replaced(printer, jobId);
    // Level 0 with no job data sends the command alone and leaves the job's other settings as they
    // are.
    return SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_CANCEL) != FALSE;
}
