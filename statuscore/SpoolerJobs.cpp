#include "SpoolerJobs.h"

#include <atomic>

#include <winspool.h>

namespace {

// Set by a test between its cases, read by any thread.
std::atomic<EnumJobsFunction> g_jobListing{nullptr};

}  // namespace

EnumJobsFunction SetSpoolerJobListing(EnumJobsFunction listing) { return g_jobListing.exchange(listing); }

BOOL WINAPI EnumSpoolerJobs(HANDLE printer, DWORD firstJob, DWORD jobs, DWORD level, BYTE* buffer, DWORD size,
                             DWORD* needed, DWORD* returned) {
    const EnumJobsFunction replaced = g_jobListing.load();
    return (replaced ? replaced : EnumJobsW)(printer, firstJob, jobs, level, buffer, size, needed, returned);
}
