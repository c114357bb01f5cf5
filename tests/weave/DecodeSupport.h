// Hands what the harness captured to the stream decoder; caller side only.
#pragma once

#include "decoder/StreamDecoder.h"
#include "harness/WeaveJob.h"

#include <algorithm>
#include <random>

namespace weavetest {

inline std::vector<streamdecoder::Call> DecoderCalls(const std::vector<harness::CapturedCall>& captured) {
    std::vector<streamdecoder::Call> calls;
    calls.reserve(captured.size());
    for (const harness::CapturedCall& c : captured) {
        streamdecoder::Call d;
        d.bytes = c.bytes;
        d.carriageReturn = c.carriageReturn;
        d.more = c.more;
        d.marker = c.marker;
        d.writtenTo = c.writtenTo;
        calls.push_back(std::move(d));
    }
    return calls;
}

// What the printer knows of a mode: its head's colour offsets and the page's
// top offset as the driver set it.
inline streamdecoder::Geometry GeometryOf(const harness::PrintMode& m, const harness::Page& page, int top) {
    streamdecoder::Geometry g;
    g.hres = m.hres;
    g.vres = m.vres;
    g.bpd = page.bpd;
    g.topOffset = top;
    g.colours = int(page.planes.size());
    for (int k = 0; k < 4; ++k) g.colourOffset[k] = m.colourOffset360[k] * m.vres / 360;
    g.passesPerRow = m.passesPerRow;
    return g;
}

inline streamdecoder::Report DecodeJob(const harness::WeaveJob& job, const harness::PrintMode& m,
                                       const harness::Page& page, int top) {
    streamdecoder::Page in{page.rowBytes, page.rows, page.planes};
    return streamdecoder::Decode(DecoderCalls(job.calls), GeometryOf(m, page, top), in);
}

// The demo modes by name, as test parameters.
inline std::vector<const char*> DemoModeNames() {
    std::vector<const char*> names;
    for (const harness::PrintMode& m : harness::DemoModes()) names.push_back(m.name);
    return names;
}

// A test's name from its mode's name.
struct ModeTestName {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    }
};

// Clears the rows at the top that the mode never prints.
inline void ClearUnprintedRows(harness::Page& page, const harness::PrintMode& m) {
    for (auto& plane : page.planes)
        std::fill(plane.begin(), plane.begin() + long(std::min(m.topRows, page.rows)) * page.rowBytes, 0);
}

// Random dots in random bands of random density, with blank stretches; the
// rows the mode never prints stay blank.
inline harness::Page RandomPage(const harness::PrintMode& m, std::mt19937& rng) {
    harness::Page page;
    page.bpd = (m.flags & 0x80) ? 2 : 1;
    page.rowBytes = std::uniform_int_distribution<int>(4, 40)(rng);
    page.rows = std::uniform_int_distribution<int>(m.shortestPage, 420)(rng);
    page.planes.assign(size_t(harness::ColourCount(m)), std::vector<uint8_t>(size_t(page.rowBytes) * page.rows, 0));
    std::uniform_int_distribution<int> byte(0, 255), pct(0, 99);
    int r = 0;
    while (r < page.rows) {
        int band = std::uniform_int_distribution<int>(1, 120)(rng);
        int density = pct(rng) < 30 ? 0 : pct(rng);
        int left = std::uniform_int_distribution<int>(0, page.rowBytes - 1)(rng);
        for (int y = r; y < std::min(page.rows, r + band); ++y)
            for (auto& plane : page.planes)
                for (int x = left; x < page.rowBytes; ++x)
                    if (pct(rng) < density) plane[size_t(y) * page.rowBytes + x] = uint8_t(byte(rng));
        r += band;
    }
    ClearUnprintedRows(page, m);
    return page;
}

}  // namespace weavetest
