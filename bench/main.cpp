// Throughput of the weave library on A4 pages at the demo model's highest
// resolution, against a plain memcpy of the same input in the same run.
//   rzbench <dir of the DLLs>
#include "harness/WeaveJob.h"

#include <windows.h>

#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <vector>

using std::min;

using namespace harness;

namespace {

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

size_t HeapBytes() {
    size_t bytes = 0;
    PROCESS_HEAP_ENTRY e{};
    HANDLE h = GetProcessHeap();
    HeapLock(h);
    while (HeapWalk(h, &e))
        if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += e.cbData;
    HeapUnlock(h);
    return bytes;
}

struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint64_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

// kind 0: every dot random; 1: 30 % of dots inked; 2: 30 % of the rows
// inked (in bands), the rest blank.
void Fill(Page& page, int kind) {
    Rng rng;
    for (auto& plane : page.planes) {
        for (int y = 0; y < page.rows; ++y) {
            uint8_t* row = plane.data() + size_t(y) * page.rowBytes;
            if (kind == 2 && (y / 500) % 10 >= 3) {
                memset(row, 0, size_t(page.rowBytes));
                continue;
            }
            for (int x = 0; x < page.rowBytes; ++x) {
                uint64_t r = rng.Next();
                if (kind == 1) {
                    uint8_t b = 0;
                    for (int d = 0; d < 4; ++d)
                        if (((r >> (8 * d)) & 0xFF) < 77) b |= uint8_t(((r >> (40 + 2 * d)) & 3 ? (r >> (40 + 2 * d)) & 3 : 1) << (6 - 2 * d));
                    row[x] = b;
                } else {
                    row[x] = uint8_t(r >> 24);
                }
            }
        }
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring dir = argc > 1 ? argv[1] : L".";
    const PrintMode& mode = *FindMode("fine");
    // A4: 8.27 x 11.69 inches.
    int widthDots = int(8.27 * mode.hres), rows = int(11.69 * mode.vres);
    Page page;
    page.bpd = 2;
    page.rowBytes = (widthDots * page.bpd + 7) / 8;
    page.rows = rows;
    page.planes.assign(4, std::vector<uint8_t>(size_t(page.rowBytes) * rows));
    double inputMB = 4.0 * page.rowBytes * rows / 1e6;
    std::vector<uint8_t> copy(size_t(page.rowBytes) * rows);

    WeaveJob job;
    if (!job.Load(dir)) {
        fprintf(stderr, "cannot load the libraries from the given folder\n");
        return 1;
    }
    job.keepCalls = false;
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    printf("A4 at %d x %d dpi, %d x %d dots, 4 planes at 2 bits per dot: %.1f MB of input; %lu processors\n",
           mode.hres, mode.vres, widthDots, rows, inputMB, si.dwNumberOfProcessors);
    const char* names[3] = {"full-coverage random", "30 % ink coverage", "30 % of rows inked"};
    for (int kind = 0; kind < 3; ++kind) {
        Fill(page, kind);
        size_t heapBefore = HeapBytes();
        if (!job.Init(mode, page.rowBytes, rows)) {
            fprintf(stderr, "init failed\n");
            return 1;
        }
        size_t stateBytes = HeapBytes() - heapBefore;
        job.sentBytes = 0;
        double t0 = Now();
        for (int first = 0; first < rows; first += 64) {
            if (job.Write(page, first, min(64, rows - first), 1) != 1) {
                fprintf(stderr, "write failed at row %d\n", first);
                return 1;
            }
        }
        if (job.EndPage(1) != 1) {
            fprintf(stderr, "end of page failed\n");
            return 1;
        }
        double t1 = Now();
        job.End();
        double t2 = Now();
        for (const auto& plane : page.planes) memcpy(copy.data(), plane.data(), plane.size());
        double t3 = Now();
        volatile uint8_t sink = copy[copy.size() / 2];
        (void)sink;
        double weave = t1 - t0, mem = t3 - t2;
        printf("%-22s %8.1f MB/s input, %10zu bytes out, state %6.1f MB, %.3f s vs memcpy %.4f s: %.1fx\n",
               names[kind], inputMB / weave, job.sentBytes, stateBytes / 1e6, weave, mem, weave / mem);
    }
    return 0;
}
