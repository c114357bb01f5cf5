// Hands what the harness captured to the stream decoder.
#pragma once

#include "decoder/StreamDecoder.h"
#include "harness/WeaveJob.h"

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

}  // namespace weavetest
