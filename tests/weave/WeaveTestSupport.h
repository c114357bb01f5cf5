// The internals' tests: the caller's support, the engine's own header, and
// the harness bound to the engine linked into the test program.
#pragma once

#include "CallerSupport.h"
#include "harness/WeaveJob.h"
#include "weave/RzState.h"

namespace weavetest {

// The harness with the linked engine's entry points in place of the DLL's.
inline bool LinkEngine(harness::WeaveJob& job) {
    job.init = &RzInit;
    job.init2 = &RzInit2;
    job.write = &RzWrite;
    job.write2 = &RzWrite2;
    job.end = &RzEnd;
    job.setOption = &RZ_SetOption;
    job.getValue = &RZ_GetValue;
    job.memSize = &RZ_MemSize;
    job.uni = &RZ_UniTRQL;
    return job.LoadTables(BinDir());
}

}  // namespace weavetest
