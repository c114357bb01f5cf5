// Throughput of the weave library on A4 pages at the demo model's highest
// resolution, against the floor of a plain memcpy of the same input in the
// same run. The copy's destination is touched before it is timed, so the
// floor holds no first-touch page faults, as the weave's state has its
// memory made resident when it is built (the time it takes is shown
// beside, not counted); each figure is the best of
// several runs, the copy and the weave taking turns so that a busy machine
// slows both alike.
//   rzbench <dir of the DLLs> [runs] [--summary]
// --summary prints one line: each page's time as a multiple of the floor.
#include "harness/WeaveJob.h"

#include <windows.h>

#include <algorithm>
#include <stdio.h>
#include <string.h>
#include <string>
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

struct Figures {
    double weave = 1e30;  // best seconds of writing the page and ending it
    double copy = 1e30;   // best seconds of copying the input
    double init = 1e30;   // best seconds of building the state (its memory made resident)
    size_t outBytes = 0;
    size_t stateBytes = 0;
};

// One page, written in blocks of 64 rows as a rendering module would.
bool WeavePage(WeaveJob& job, const PrintMode& mode, const Page& page, Figures& fig) {
    size_t heapBefore = HeapBytes();
    double i0 = Now();
    if (!job.Init(mode, page.rowBytes, page.rows)) {
        fprintf(stderr, "init failed\n");
        return false;
    }
    fig.init = std::min(fig.init, Now() - i0);
    fig.stateBytes = HeapBytes() - heapBefore;
    job.sentBytes = 0;
    double t0 = Now();
    for (int first = 0; first < page.rows; first += 64) {
        if (job.Write(page, first, min(64, page.rows - first), 1) != 1) {
            fprintf(stderr, "write failed at row %d\n", first);
            return false;
        }
    }
    if (job.EndPage(1) != 1) {
        fprintf(stderr, "end of page failed\n");
        return false;
    }
    double t1 = Now();
    job.End();
    fig.weave = std::min(fig.weave, t1 - t0);
    fig.outBytes = job.sentBytes;
    return true;
}

double CopyPage(const Page& page, std::vector<uint8_t>& to) {
    double t0 = Now();
    size_t at = 0;
    for (const auto& plane : page.planes) {
        memcpy(to.data() + at, plane.data(), plane.size());
        at += plane.size();
    }
    double t1 = Now();
    volatile uint8_t sink = to[to.size() / 2];
    (void)sink;
    return t1 - t0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring dir = L".";
    int runs = 5;
    bool summary = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--summary") summary = true;
        else if (positional++ == 0) dir = a;
        else runs = std::max(1, _wtoi(a.c_str()));
    }
    const PrintMode& mode = *FindMode("fine");
    // A4: 8.27 x 11.69 inches.
    int widthDots = int(8.27 * mode.hres), rows = int(11.69 * mode.vres);

    WeaveJob job;
    if (!job.Load(dir)) {
        fprintf(stderr, "cannot load the libraries from the given folder\n");
        return 1;
    }
    job.keepCalls = false;
    struct Kind {
        Coverage coverage;
        const char* name;
        const char* shortName;
    };
    const Kind kinds[] = {{Coverage::kEveryDot, "full-coverage random", "full coverage"},
                          {Coverage::kThirtyPercent, "30 % ink coverage", "30 % coverage"},
                          {Coverage::kThirtyRows, "30 % of rows inked", "30 % of rows"}};
    std::string line;
    double inputMB = 0;
    bool first = true;
    for (const Kind& kind : kinds) {
        Page page = CoveragePage(mode, widthDots, rows, kind.coverage);
        size_t inputBytes = 0;
        for (const auto& plane : page.planes) inputBytes += plane.size();
        inputMB = double(inputBytes) / 1e6;
        if (first && !summary) {
            SYSTEM_INFO si;
            GetSystemInfo(&si);
            printf("A4 at %d x %d dpi, %d x %d dots, %zu planes at %d bits per dot: %.1f MB of input; "
                   "%lu processors; best of %d runs\n",
                   mode.hres, mode.vres, widthDots, rows, page.planes.size(), page.bpd, inputMB,
                   si.dwNumberOfProcessors, runs);
        }
        first = false;
        std::vector<uint8_t> copy(inputBytes);
        memset(copy.data(), 1, copy.size());
        Figures fig;
        for (int r = 0; r < runs; ++r) {
            fig.copy = std::min(fig.copy, CopyPage(page, copy));
            if (!WeavePage(job, mode, page, fig)) return 1;
        }
        double ratio = fig.weave / fig.copy;
        if (summary) {
            char part[96];
            snprintf(part, sizeof part, "%s%s %.1fx", line.empty() ? "" : ", ", kind.shortName, ratio);
            line += part;
        } else {
            printf("%-22s %7.1f MB/s in, %7.1f MB/s out (%9zu bytes), state %5.1f MB built in %.1f ms, %.3f s vs "
                   "memcpy %.4f s: %.1fx\n",
                   kind.name, inputMB / fig.weave, double(fig.outBytes) / 1e6 / fig.weave, fig.outBytes,
                   double(fig.stateBytes) / 1e6, fig.init * 1e3, fig.weave, fig.copy, ratio);
        }
    }
    if (summary)
        printf("weave (A4 at %d x %d dpi, %.0f MB in, best of %d): %s the memcpy floor\n", mode.hres, mode.vres,
               inputMB, runs, line.c_str());
    return 0;
}
