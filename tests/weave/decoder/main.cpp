// Decodes a harness capture and reports whether the page came back exact.
//   rzdecode <capture>
#include "StreamDecoder.h"

#include <stdio.h>

// Takes one capture path, has ReadCapture fill the geometry, input page and calls, and hands them
// to Decode. The report sets the exit status: 0 for an exact round trip, 1 for an unreadable
// capture or a mismatch, 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: rzdecode <capture>\n");
        return 2;
    }
    streamdecoder::Geometry g;
    streamdecoder::Page page;
    std::vector<streamdecoder::Call> calls;
    std::string error;
    if (!streamdecoder::ReadCapture(argv[1], g, page, calls, error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    streamdecoder::Report r = streamdecoder::Decode(calls, g, page);
    printf("passes %d, transfers %d, bytes %zu, round trip %s\n", r.passes, r.transfers, r.bytes,
           r.exact ? "exact" : "NOT exact");
    if (!r.exact) printf("fault: %s\n", r.error.c_str());
    return r.exact ? 0 : 1;
}
