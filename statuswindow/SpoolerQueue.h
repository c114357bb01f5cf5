// The spooler's queue of a printer as the status window's offline cancel
// works on it: the ids of all its jobs, and the cancel of one. Each goes to
// the spooler unless SetSpoolerQueueCalls replaced it (a test's queue:
// Wine's spooler lists no jobs). Any thread may call them.
#pragma once
#include <windows.h>

#include <vector>

#include "statuscore/SpoolerJobs.h"

using ListJobsFunction = bool (*)(HANDLE printer, std::vector<DWORD>& jobIds);
using CancelJobFunction = bool (*)(HANDLE printer, DWORD jobId);

// A null member is the spooler's own call. Without `listJobs` the listing
// asks the status core's listing of the spooler's jobs (EnumSpoolerJobs,
// which SetSpoolerJobListing replaces).
struct SpoolerQueueCalls {
    ListJobsFunction listJobs = nullptr;
    CancelJobFunction cancelJob = nullptr;
};

// Replaces the whole table; returns the one it replaced.
SpoolerQueueCalls SetSpoolerQueueCalls(const SpoolerQueueCalls& calls);

// The ids of every job of the open printer's queue, in the spooler's
// order; false when they cannot be listed (a queue that keeps growing
// between the size and the list, a few times over, included). May throw
// std::bad_alloc.
bool ListSpoolerJobs(HANDLE printer, std::vector<DWORD>& jobIds);
// False when the spooler refused.
bool CancelSpoolerJob(HANDLE printer, DWORD jobId);
