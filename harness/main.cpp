// Rendering-module harness: prints a picture or the built-in test page in
// one of the demo model's modes and writes what the weave library sends.
//   rzharness <dir of the DLLs> <mode> <out capture> [picture.pnm] [--block N] [--width DOTS] [--rows N]
// With the mode "printer" and --printer NAME, the mode and the page come
// from the job and model records that the printer's driver library gives
// for its current settings.
#include "PrinterRecords.h"
#include "WeaveJob.h"

#include <algorithm>
#include <stdio.h>
#include <string>

using namespace harness;

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: rzharness <dll dir> <mode> <capture> [picture] [--block N] [--width DOTS] [--rows N]\n");
        return 2;
    }
    std::wstring dir = argv[1], out = argv[3], picture, printer;
    std::string modeName(argv[2], argv[2] + wcslen(argv[2]));
    int block = 64, width = 1200, rows = 0;
    for (int i = 4; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--block" && i + 1 < argc) block = _wtoi(argv[++i]);
        else if (a == L"--width" && i + 1 < argc) width = _wtoi(argv[++i]);
        else if (a == L"--rows" && i + 1 < argc) rows = _wtoi(argv[++i]);
        else if (a == L"--printer" && i + 1 < argc) printer = argv[++i];
        else picture = a;
    }
    const PrintMode* mode = FindMode(modeName);
    if (modeName == "printer") {
        PrinterJob records;
        std::string error;
        if (printer.empty() || !ReadPrinterJob(printer, records, error)) {
            fprintf(stderr, "printer records: %s\n", printer.empty() ? "no --printer given" : error.c_str());
            return 1;
        }
        // The job record's print-mode value names the weave mode; its
        // printable area, in the record's resolution, becomes the page in
        // the mode's.
        const auto& modes = DemoModes();
        if (records.printModeValue == 0 || records.printModeValue > modes.size() || records.xres <= 0 || records.yres <= 0) {
            fprintf(stderr, "printer records: print-mode value %u at %d x %d dpi names no weave mode\n",
                    records.printModeValue, records.xres, records.yres);
            return 1;
        }
        mode = &modes[records.printModeValue - 1];
        width = static_cast<int>(static_cast<long long>(records.printableWidth) * mode->hres / records.xres);
        if (rows <= 0) rows = static_cast<int>(static_cast<long long>(records.printableLength) * mode->vres / records.yres);
        printf("job record v%d: %d x %d dpi, printable %d x %d dots, print-mode value %u, job flags 0x%08X\n",
               records.version, records.xres, records.yres, records.printableWidth, records.printableLength,
               records.printModeValue, records.jobFlags);
        printf("model record v%d: halftone code %u, pass value %u, nozzles %s\n", records.modelVersion,
               records.halftone, records.passValue, records.nozzles.empty() ? "none" : records.nozzles.c_str());
        printf("weave mode %s at %d x %d dpi: page %d x %d dots\n", mode->name, mode->hres, mode->vres, width, rows);
    }
    if (!mode) {
        fprintf(stderr, "unknown mode %s; modes:", modeName.c_str());
        for (const PrintMode& m : DemoModes()) fprintf(stderr, " %s", m.name);
        fprintf(stderr, "\n");
        return 2;
    }
    Page page;
    if (!picture.empty()) {
        std::string error;
        if (!ReadPicture(picture, *mode, page, error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    } else {
        page = TestPage(*mode, width, rows > 0 ? rows : mode->vres * 2);
    }
    WeaveJob job;
    if (!job.Load(dir)) {
        fprintf(stderr, "cannot load QZRZAP64.DLL and QZGRES64.DLL from the given folder\n");
        return 1;
    }
    if (!job.Init(*mode, page.rowBytes, page.rows)) {
        fprintf(stderr, "the weave library refused the mode\n");
        return 1;
    }
    int top = job.TopOffset();
    for (int first = 0; first < page.rows; first += block) {
        int n = std::min(block, page.rows - first);
        if (job.Write(page, first, n, 1) != 1) {
            fprintf(stderr, "writing rows %d to %d failed\n", first, first + n - 1);
            return 1;
        }
    }
    if (job.EndPage(1) != 1) {
        fprintf(stderr, "the end of the page failed\n");
        return 1;
    }
    job.End();
    if (!WriteCapture(out, *mode, page, top, job.calls)) {
        fprintf(stderr, "cannot write the capture\n");
        return 1;
    }
    size_t bytes = 0;
    int calls = 0;
    for (const CapturedCall& c : job.calls)
        if (!c.marker) bytes += c.bytes.size(), ++calls;
    printf("mode %s: %d x %d dots, %d planes, %d callback calls, %zu bytes\n", mode->name,
           page.rowBytes * 8 / page.bpd, page.rows, int(page.planes.size()), calls, bytes);
    return 0;
}
