// Reads a captured printer command stream the way the printer would and
// rebuilds the raster each colour received. Written apart from the weave
// library on purpose: it is the oracle of the round-trip tests.
#pragma once

#include <stdint.h>
#include <string>
#include <vector>

namespace streamdecoder {

// One call of the output callback, or a marker of rows handed to the engine.
struct Call {
    std::vector<uint8_t> bytes;
    uint32_t carriageReturn = 0;
    uint16_t more = 0;
    bool marker = false;   // not a callback call: rows up to writtenTo were written
    int writtenTo = -1;
};

// What the printer knows about the page and its head.
struct Geometry {
    int hres = 0, vres = 0;
    int bpd = 1;
    int topOffset = 0;           // paper rows above raster row 0
    int colours = 1;             // caller planes: 1 (black) or 4 (C, M, Y, K)
    int colourOffset[4] = {};    // rows each caller plane's nozzles sit below the head row
    int passesPerRow = 1;        // passes that share the columns of a row
};

struct Page {
    int rowBytes = 0;
    int rows = 0;
    std::vector<std::vector<uint8_t>> planes;  // caller order, rows x rowBytes
};

struct Report {
    bool exact = false;
    std::string error;           // first fault found
    int passes = 0;
    int transfers = 0;
    size_t bytes = 0;
    std::vector<std::vector<uint8_t>> planes;  // rebuilt raster
};

Report Decode(const std::vector<Call>& calls, const Geometry& g, const Page& input);

// Capture files of the harness: header, input page, then the calls.
bool ReadCapture(const std::string& path, Geometry& g, Page& page, std::vector<Call>& calls, std::string& error);

}  // namespace streamdecoder
