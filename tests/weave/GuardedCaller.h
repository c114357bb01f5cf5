// The caller's memory as the engine must treat it: every record and row a
// caller hands over ends where a page without access begins, so a read or
// write past it stops the test.
#pragma once

#include "CallerSupport.h"
#include "harness/WeaveJob.h"
#include "tests/common/GuardedBuffer.h"

#include <memory>
#include <string.h>
#include <vector>

namespace weavetest {

// Writes blocks of a page through RzWrite2 from guarded memory: each
// plane's rows, the long block and the block record end at a page without
// access. The buffers are kept from one write to the next.
class GuardedInput {
public:
    INT_PTR Write(harness::WeaveJob& job, const harness::Page& page, int first, int count, int emit, int blank = 0,
                  RzState* state = nullptr) {
        size_t bytes = size_t(count) * size_t(page.rowBytes);
        if (bytes > m_capacity || m_planes.size() < page.planes.size()) {
            m_capacity = std::max(bytes, m_capacity);
            m_planes.clear();
            for (size_t p = 0; p < page.planes.size(); ++p) m_planes.push_back(std::make_unique<GuardedBuffer>(m_capacity));
        }
        auto* data = reinterpret_cast<RzLongBlock*>(m_longBlock.data());
        *data = RzLongBlock{};
        data->rowBytes = page.rowBytes;
        data->firstRow = first;
        data->rowCount = count;
        for (size_t p = 0; p < page.planes.size() && p < 12 && bytes > 0; ++p) {
            BYTE* rows = m_planes[p]->Tail(bytes);
            memcpy(rows, page.planes[p].data() + size_t(first) * size_t(page.rowBytes), bytes);
            data->planes[p] = rows;
        }
        auto* block = reinterpret_cast<RzRasterBlock*>(m_record.data());
        block->kind = 1;
        block->data = data;
        if (job.keepCalls) {
            harness::CapturedCall marker;
            marker.marker = true;
            marker.writtenTo = first + count - 1;
            job.calls.push_back(marker);
        }
        return job.write2(state ? state : job.State(), block, 0, emit, blank);
    }

private:
    size_t m_capacity = 0;
    std::vector<std::unique_ptr<GuardedBuffer>> m_planes;
    GuardedBuffer m_longBlock{sizeof(RzLongBlock), 0};
    GuardedBuffer m_record{sizeof(RzRasterBlock), 0};
};

// One block written from fresh guarded memory.
inline INT_PTR GuardedWrite(harness::WeaveJob& job, const harness::Page& page, int first, int count, int emit,
                            int blank = 0, RzState* state = nullptr) {
    GuardedInput input;
    return input.Write(job, page, first, count, emit, blank, state);
}

}  // namespace weavetest
