/*
 * Replays a captured stream of printer commands onto an empty page and checks the result against
 * the page that was sent. Decode walks the calls in order, and Printer holds the state they share:
 * paper and carriage position, raster spacing and the current pass. Raster places the dots and
 * notes which pass and nozzle printed them. Only when the walk ends without error are the planes
 * compared dot by dot and the rules on passes and nozzles checked. ReadCapture fills the geometry,
 * page and calls that Decode takes from a file.
 */
#include "StreamDecoder.h"

#include <map>
#include <set>
#include <stdio.h>
#include <string.h>

namespace streamdecoder {

namespace {

// Holds references to the caller's geometry, page and report, so these must outlive it. The
// report's planes are the bitmap it prints on.
struct Printer {
    const Geometry& g;
    const Page& in;
    Report& out;
    // Rows the paper has advanced so far; x is the carriage's column in dots.
    long long paper = 0;
    long long x = 0;
    // Page columns between neighbouring dots of a raster row; interleave is the page rows between
    // neighbouring raster rows. Both stay 1 until a resolution command sets them.
    int step = 1;
    int interleave = 1;
    // Last page row the caller has handed over, as told by the markers; -1 before the first.
    int lastWritten = -1;
    // Set by a paper move and cleared by the next raster, which then opens a new pass. It starts
    // true so that the first raster becomes pass 0.
    bool moved = true;
    int pass = -1;
    bool extended = false;
    // Per caller plane and dot: the pass that printed it (-1 none).
    std::vector<std::vector<int>> owner;
    // Per raster row: nozzle -> pass, and the passes that printed it.
    std::map<int, std::set<std::pair<int, int>>> rowNozzles;
    std::vector<std::map<int, std::set<int>>> classPasses;  // plane -> row -> passes per class

    Printer(const Geometry& geo, const Page& page, Report& r) : g(geo), in(page), out(r) {
        int dots = page.rowBytes * 8 / g.bpd;
        out.planes.assign(page.planes.size(), std::vector<uint8_t>(size_t(page.rows) * page.rowBytes, 0));
        owner.assign(page.planes.size(), std::vector<int>(size_t(page.rows) * dots, -1));
    }

    // Keeps the first error only, since later ones may just follow from it. It returns false so
    // that a caller can fail and leave in one statement.
    bool Fail(const std::string& e) {
        if (out.error.empty()) out.error = e;
        return false;
    }

    // Turns a header's colour code into an index into the caller's planes, or -1. Code 0 is plane
    // 3 in a colour job but plane 0 when there is a single colour.
    int PlaneOfColour(int code) {
        if (g.colours == 1) return code == 0 ? 0 : -1;
        switch (code) {
        case 0x00: return 3;
        case 0x02: return 0;
        case 0x01: return 1;
        case 0x04: return 2;
        default: return -1;
        }
    }

    // The leftmost dot sits in a byte's highest bits. At 2 bits a dot, column 5 is in byte 5 / 4 =
    // 1, shifted by (3 - 1) * 2 = 4.
    int Dot(const std::vector<uint8_t>& plane, int row, int col) const {
        int perByte = 8 / g.bpd;
        uint8_t b = plane[size_t(row) * in.rowBytes + col / perByte];
        int shift = (perByte - 1 - col % perByte) * g.bpd;
        return (b >> shift) & ((1 << g.bpd) - 1);
    }

    // ORs the value in, so the dot must still be 0; Raster makes sure of that through owner.
    void SetDot(std::vector<uint8_t>& plane, int row, int col, int v) {
        int perByte = 8 / g.bpd;
        int shift = (perByte - 1 - col % perByte) * g.bpd;
        plane[size_t(row) * in.rowBytes + col / perByte] |= uint8_t(v << shift);
    }

    // Expands one raster row and insists on exactly `want` bytes, whether or not the row is
    // packed.
    bool Unpack(const std::vector<uint8_t>& data, bool rle, size_t want, std::vector<uint8_t>& row) {
        row.clear();
        if (!rle) {
            row = data;
        } else {
            size_t i = 0;
            while (i < data.size()) {
                uint8_t h = data[i++];
                // A header below 128 is followed by header + 1 literal bytes: 2 means three bytes.
                if (h < 128) {
                    size_t n = size_t(h) + 1;
                    if (i + n > data.size()) return Fail("run-length literal past the row's data");
                    row.insert(row.end(), data.begin() + long(i), data.begin() + long(i + n));
                    i += n;
                } else {
                    // From 128 up, the next byte is repeated 257 - h times: 254 gives 3 copies,
                    // 255 gives 2 and 128 gives 129.
                    size_t n = 257 - h;
                    if (i >= data.size()) return Fail("run-length repeat without its byte");
                    row.insert(row.end(), n, data[i++]);
                }
            }
        }
        if (row.size() != want) return Fail("raster row length differs from its header");
        return true;
    }

    // Prints one transfer at the current position. data must hold at least `rows` calls, which
    // Decode has collected beforehand.
    bool Raster(int colour, bool rle, int bpd, int width, int rows, const std::vector<const Call*>& data) {
        if (bpd != g.bpd) return Fail("raster header with the wrong bits per dot");
        int plane = PlaneOfColour(colour);
        if (plane < 0 || plane >= int(in.planes.size())) return Fail("raster header with an unknown colour");
        // Transfers with no paper move between them, such as the colours of one position, share a
        // pass number.
        if (moved) {
            ++pass;
            moved = false;
        }
        ++out.transfers;
        int perByte = 8 / bpd;
        int dots = in.rowBytes * perByte;
        std::vector<uint8_t> row;
        for (int k = 0; k < rows; ++k) {
            if (!Unpack(data[size_t(k)]->bytes, rle, size_t(width), row)) return false;
            // Paper 100, top offset 40, raster row 2 at interleave 4 and a colour offset of 3 give
            // page row 100 - 40 + 8 + 3 = 71.
            long long headRow = paper - g.topOffset + (long long)k * interleave;
            long long r = headRow + g.colourOffset[plane];
            for (int d = 0; d < width * perByte; ++d) {
                int v = (row[size_t(d / perByte)] >> ((perByte - 1 - d % perByte) * bpd)) & ((1 << bpd) - 1);
                // Blank dots are dropped before the range check, so padding may reach past the
                // page's edges.
                if (!v) continue;
                long long col = x + (long long)d * step;
                // This must come before the lookup in owner, which is indexed by r and col.
                if (r < 0 || r >= in.rows || col < 0 || col >= dots) return Fail("a dot lands outside the page");
                if (r > lastWritten) return Fail("a row is printed before it was written");
                int& who = owner[size_t(plane)][size_t(r) * dots + size_t(col)];
                // A second print is an error even if it has the same value, because SetDot's OR
                // would hide it from the comparison.
                if (who >= 0) return Fail("a dot is printed twice");
                who = pass;
                SetDot(out.planes[size_t(plane)], int(r), int(col), v);
                // The key packs row and plane together, and the pair is the pass, then the raster
                // row k, which stands for the nozzle.
                rowNozzles[int(r) * 16 + plane].insert({pass, k});
            }
        }
        return true;
    }
};

// Reads n bytes with the lowest first: 34 12 gives 0x1234.
uint32_t Le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

Report Decode(const std::vector<Call>& calls, const Geometry& g, const Page& input) {
    Report rep;
    Printer pr(g, input, rep);
    bool markers = false;
    for (const Call& c : calls) markers = markers || c.marker;
    // Without markers nothing tells when rows were written, so the limit goes past the last row
    // and the check in Raster cannot fail.
    if (!markers) pr.lastWritten = input.rows;
    size_t i = 0;
    auto flagsPlain = [&](const Call& c) { return c.more == 0 && c.carriageReturn == 0; };
    // An error ends the loop here too, so a branch may call Fail and then continue.
    for (; i < calls.size() && rep.error.empty(); ++i) {
        const Call& c = calls[i];
        if (c.marker) {
            pr.lastWritten = c.writtenTo;
            continue;
        }
        rep.bytes += c.bytes.size();
        const std::vector<uint8_t>& b = c.bytes;
        if (b.empty()) {
            pr.Fail("an empty callback call");
            break;
        }
        // Must be a call of its own with its flag set. Only the column returns to 0; the paper
        // stays.
        if (b[0] == 0x0D) {
            if (b.size() != 1 || c.carriageReturn != 1 || c.more != 0) pr.Fail("carriage return with wrong flags");
            pr.x = 0;
            continue;
        }
        if (c.carriageReturn) {
            pr.Fail("carriage-return flag on another command");
            break;
        }
        // Changes neither the paper position nor the column.
        if (b[0] == 0x0C) continue;
        if (b[0] != 0x1B || b.size() < 2) {
            pr.Fail("raw bytes outside a raster transfer");
            break;
        }
        uint8_t cmd = b[1];
        if (cmd == 'i' && b.size() == 9) {
            if (c.more != 1) {
                pr.Fail("raster header without the continuation flag");
                break;
            }
            // After ESC and 'i' come one byte each for colour, packing and bits per dot, then
            // width in bytes and row count, two bytes each.
            int colour = b[2], rle = b[3], bpd = b[4];
            int width = int(Le(&b[5], 2)), rows = int(Le(&b[7], 2));
            if (rows == 0 || width == 0) {
                pr.Fail("empty raster header");
                break;
            }
            std::vector<const Call*> data;
            for (int k = 0; k < rows; ++k) {
                if (i + 1 + size_t(k) >= calls.size()) {
                    pr.Fail("raster transfer ends early");
                    break;
                }
                const Call& d = calls[i + 1 + size_t(k)];
                // Each raster row is one call, and all but the last announce another: three rows
                // carry the flags 1, 1, 0. A marker may not fall between them.
                if (d.marker || d.carriageReturn || d.more != (k + 1 < rows ? 1 : 0)) {
                    pr.Fail("raster row with wrong continuation flag");
                    break;
                }
                rep.bytes += d.bytes.size();
                data.push_back(&d);
            }
            // The breaks above leave only the inner loop.
            if (!rep.error.empty()) break;
            // Steps over the row calls, which would otherwise be read as commands.
            i += size_t(rows);
            pr.Raster(colour, rle != 0, bpd, width, rows, data);
            continue;
        }
        if (!flagsPlain(c)) {
            pr.Fail("command with a continuation flag");
            break;
        }
        if (cmd == '(' && b.size() >= 5) {
            uint8_t what = b[2];
            // The two bytes after the command letter count the parameter bytes that follow.
            size_t n = Le(&b[3], 2);
            const uint8_t* p = &b[5];
            // Here the count spans two calls: one byte in this one and the rest in the next, so a
            // count of 11 needs 10 bytes there.
            if (what == 'f') {
                // Its byte string follows in the next call.
                if (b.size() != 6 || i + 1 >= calls.size() || calls[i + 1].bytes.size() + 1 != n) {
                    pr.Fail("byte-string command and its data disagree");
                    break;
                }
                rep.bytes += calls[++i].bytes.size();
                continue;
            }
            if (b.size() != 5 + n) {
                pr.Fail("command length differs from its count");
                break;
            }
            switch (what) {
            // The distance is unsigned and added, so the paper only moves forward. Even a move of
            // 0 opens a new pass.
            case 'v':
                pr.paper += Le(p, int(n));
                pr.moved = true;
                break;
            case '$': pr.x = Le(p, 4); break;
            case '\\': pr.x = Le(p + 2, 2); break;
            case 'D': {
                int base = int(Le(p, 2)), v = p[2], h = p[3];
                if (base != 14400 || v == 0 || h == 0) {
                    pr.Fail("bad raster resolution");
                    break;
                }
                pr.extended = true;
                // Spacings come in units of 1/14400 inch and are turned into rows and dots of the
                // mode: v = 40 at 720 rows an inch is 40 * 720 / 14400 = 2. A spacing finer than
                // the mode truncates to 0 and is refused below.
                pr.interleave = v * g.vres / base;
                pr.step = h * g.hres / base;
                if (pr.interleave <= 0 || pr.step <= 0) pr.Fail("raster resolution does not fit the mode");
                break;
            }
            default: break;  // modes and settings that place no dots
            }
            continue;
        }
        switch (cmd) {
        // These are accepted without touching the position; any other command is an error.
        case 'r': case 'U': case 0x06: case '\\': case '$': break;
        default: pr.Fail("unknown command");
        }
    }
    // Passes count from 0, and the value is set even when decoding failed.
    rep.passes = pr.pass + 1;
    if (!rep.error.empty()) return rep;

    int dots = input.rowBytes * 8 / g.bpd;
    for (size_t p = 0; p < input.planes.size(); ++p)
        for (int r = 0; r < input.rows; ++r)
            for (int d = 0; d < dots; ++d) {
                // Values are compared, not just ink, so a missing dot shows up as printed 0.
                int want = pr.Dot(input.planes[p], r, d), got = pr.Dot(rep.planes[p], r, d);
                if (want != got) {
                    char msg[128];
                    snprintf(msg, sizeof msg, "plane %zu row %d dot %d: input %d, printed %d", p, r, d, want, got);
                    rep.error = msg;
                    return rep;
                }
            }
    // Every inked row: as many passes as column classes hold dots, each
    // pass printing one class, by different nozzles.
    int P = g.passesPerRow;
    // Column d belongs to class d % P. With P = 2 the even columns of a row must come from one
    // pass and the odd ones from another.
    for (size_t p = 0; p < input.planes.size(); ++p)
        for (int r = 0; r < input.rows; ++r) {
            std::map<int, std::set<int>> passByClass;
            for (int d = 0; d < dots; ++d) {
                int who = pr.owner[p][size_t(r) * dots + size_t(d)];
                if (who >= 0) passByClass[d % P].insert(who);
            }
            std::set<int> all;
            for (auto& [cls, passes] : passByClass) {
                if (passes.size() != 1) {
                    rep.error = "a column class of row " + std::to_string(r) + " is printed by more than one pass";
                    return rep;
                }
                all.insert(*passes.begin());
            }
            // Each class has a single pass by now, so fewer passes than classes means that two
            // classes share one.
            if (all.size() != passByClass.size()) {
                rep.error = "row " + std::to_string(r) + " has two column classes in one pass";
                return rep;
            }
            const auto& nz = pr.rowNozzles[r * 16 + int(p)];
            std::set<int> nozzles;
            for (auto& pn : nz) nozzles.insert(pn.second);
            std::set<int> passes;
            for (auto& pn : nz) passes.insert(pn.first);
            // With fewer nozzles than passes, some nozzle printed in two of them: nozzles 4, 4 and
            // 9 over three passes make 2 against 3. A blank row has none of either and goes
            // through.
            if (nozzles.size() < passes.size()) {
                rep.error = "row " + std::to_string(r) + " is printed twice by the same nozzle";
                return rep;
            }
        }
    // Reached only when every check has held.
    rep.exact = true;
    return rep;
}

// Reads the magic, twelve 32-bit numbers, the planes and then the call records up to the file's
// end. Planes and calls are appended, so both lists should come in empty. After a failure the
// outputs may be partly filled.
bool ReadCapture(const std::string& path, Geometry& g, Page& page, std::vector<Call>& calls, std::string& error) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    auto readAll = [&](void* p, size_t n) { return fread(p, 1, n, f) == n; };
    char magic[8];
    int32_t h[12];
    // The numbers are taken as they lie in the file, so it must have this machine's byte order.
    bool ok = readAll(magic, 8) && memcmp(magic, "RZCAP1\0\0", 8) == 0 && readAll(h, sizeof h);
    if (ok) {
        g.hres = h[0];
        g.vres = h[1];
        g.bpd = h[2];
        g.topOffset = h[3];
        g.colours = h[4];
        for (int k = 0; k < 4; ++k) g.colourOffset[k] = h[5 + k];
        g.passesPerRow = h[9];
        page.rowBytes = h[10];
        page.rows = h[11];
        ok = g.colours >= 1 && g.colours <= 4 && page.rowBytes > 0 && page.rows >= 0;
    }
    for (int p = 0; ok && p < g.colours; ++p) {
        page.planes.emplace_back(size_t(page.rowBytes) * page.rows);
        ok = readAll(page.planes.back().data(), page.planes.back().size());
    }
    while (ok) {
        uint32_t len;
        uint8_t cr, kind;
        uint16_t more;
        // Running out of data at a record's length is the normal end and leaves ok true; a
        // shortage later in the record counts as damage.
        if (fread(&len, 4, 1, f) != 1) break;
        Call c;
        ok = readAll(&cr, 1) && readAll(&kind, 1) && readAll(&more, 2);
        if (!ok) break;
        // A marker has no bytes after it; its length field carries the row number instead.
        if (kind == 'M') {
            c.marker = true;
            c.writtenTo = int(len);
        } else {
            c.carriageReturn = cr;
            c.more = more;
            c.bytes.resize(len);
            ok = readAll(c.bytes.data(), len);
        }
        calls.push_back(std::move(c));
    }
    fclose(f);
    if (!ok) error = "capture file is damaged: " + path;
    return ok;
}

}  // namespace streamdecoder
