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

bool ListFromSpooler(HANDLE printer, std::vector<DWORD>& jobIds) {
    jobIds.clear();
    DWORD needed = 0, count = 0;
    const BOOL empty = EnumJobsW(printer, 0, MAXDWORD, 1, nullptr, 0, &needed, &count);
    if (needed == 0) return empty != FALSE;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[needed]);
    if (!block || !EnumJobsW(printer, 0, MAXDWORD, 1, block.get(), needed, &needed, &count)) return false;
    // The count the spooler gives is no bound of its own.
    const DWORD fits = needed / sizeof(JOB_INFO_1W);
    const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(block.get());
    for (DWORD i = 0; i < count && i < fits; ++i) jobIds.push_back(jobs[i].JobId);
    return true;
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
    const ListJobsFunction replaced = CurrentQueueCalls().listJobs;
    return replaced ? replaced(printer, jobIds) : ListFromSpooler(printer, jobIds);
}

bool CancelSpoolerJob(HANDLE printer, DWORD jobId) {
    const CancelJobFunction replaced = CurrentQueueCalls().cancelJob;
    if (replaced) return replaced(printer, jobId);
    return SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_CANCEL) != FALSE;
}
