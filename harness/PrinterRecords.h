// What the rendering module asks the driver library for a printer: the
// job and model records of the printer's current settings, read through
// the library's exports by name and by the records' published offsets.
#pragma once

#include <string>

namespace harness {

struct PrinterJob {
    int version = 0;
    int xres = 0, yres = 0;
    int printableWidth = 0, printableLength = 0;
    unsigned printModeValue = 0;  // value A of the job record
    unsigned jobFlags = 0;
    int modelVersion = 0;
    unsigned halftone = 0;
    unsigned passValue = 0;
    std::string nozzles;  // the "CW:" records as text, or empty
};

// Loads the printer's driver library (its configuration file), makes a
// settings handle from the printer's stored record and reads both
// records; false with a reason when any step fails.
bool ReadPrinterJob(const std::wstring& printer, PrinterJob& job, std::string& error);

}  // namespace harness
