/*
 * Builds raster pages, feeds them to a dynamically loaded weave library and stores what comes
 * back. Pages come from a drawn test pattern, seeded random ink or a netpbm picture; the drawn and
 * picture pages share one path of RGB separation, ordered dither and bit packing. A job runs in a
 * fixed order: Load, Init, Write for successive blocks of rows, EndPage, End. During it the
 * library calls back into the job object, which counts the bytes and, if asked, keeps them between
 * markers for the blocks handed over. WriteCapture then saves the header, the page and that list.
 */
#include "WeaveJob.h"

#include <algorithm>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/ExportBinder.h"

using std::max;
using std::min;

namespace harness {

// The order of the entries matters: wmain picks one by the job record's print-mode value less 1.
// In six-band, 34/360 inch at 120 rows per inch gives 11 blank top rows, and 1.2 inch gives 144.
const std::vector<PrintMode>& DemoModes() {
    // Flags: bit 4 weave mode value, bit 7 two bits per dot, bit 10 six bands.
    // With six bands the model stores the first 34/360 inch blank, and lays
    // the lead-in and bottom bands out for pages of 1.2 inch or more.
    static const std::vector<PrintMode> modes = {
        {"draft", 1, 360, 120, 0x80, 1, {0, 1, 2, 2}},
        {"draft-mono", 0, 360, 120, 0x80, 1, {0, 0, 0, 0}},
        {"interleave", 1, 720, 360, 0x10, 2, {0, 1, 2, 2}},
        {"interleave-2bit", 1, 720, 360, 0x90, 2, {0, 1, 2, 2}},
        {"fine", 1, 720, 1440, 0x90, 2, {0, 1, 2, 2}},
        {"six-band", 1, 360, 120, 0x490, 1, {0, 1, 2, 2}, 11, 144},
    };
    return modes;
}

// The match is exact and case-sensitive. The pointer leads into the static table, so it stays
// valid after return; null means no such mode.
const PrintMode* FindMode(const std::string& name) {
    for (const PrintMode& m : DemoModes())
        if (name == m.name) return &m;
    return nullptr;
}

int ColourCount(const PrintMode& mode) { return mode.config == 0 ? 1 : mode.config == 2 ? 3 : 4; }

namespace {

int Bpd(const PrintMode& mode) { return (mode.flags & 0x80) ? 2 : 1; }

// 4 x 4 ordered dither of a coverage 0..255 to bpd levels.
int Dither(int value, int x, int y, int bpd) {
    // The matrix holds 0 to 15 once each, giving thresholds from 8 to 247, so coverage 0 never
    // inks and 255 always gives the top level. Coverage 128 at 2 bits: scaled is 384, base 1, rest
    // 129; matrix value 8 gives threshold 135 and level 1, matrix value 7 gives 119 and level 2.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    int levels = (1 << bpd) - 1;
    int scaled = value * levels;
    int base = scaled / 255, rest = scaled % 255;
    int threshold = (bayer[y & 3][x & 3] * 255 + 128) / 16;
    return min(levels, base + (rest > threshold ? 1 : 0));
}

// The leftmost dot sits in the highest bits: at 2 bits per dot, x = 5 lands in byte 1 with shift
// 4. The value is ORed in, so the dot must still be zero.
void PutDot(Page& page, int plane, int x, int y, int v) {
    int perByte = 8 / page.bpd;
    int shift = (perByte - 1 - x % perByte) * page.bpd;
    page.planes[size_t(plane)][size_t(y) * page.rowBytes + x / perByte] |= uint8_t(v << shift);
}

// Rows round up to whole bytes: 1201 dots at 2 bits take 301 bytes. Old planes are replaced by
// zeros, which PutDot and the skipped top rows rely on.
void Allocate(Page& page, const PrintMode& mode, int widthDots, int rows) {
    page.bpd = Bpd(mode);
    page.rowBytes = (widthDots * page.bpd + 7) / 8;
    page.rows = rows;
    page.planes.assign(size_t(ColourCount(mode)), std::vector<uint8_t>(size_t(page.rowBytes) * rows, 0));
}

// Separates an RGB pixel into the caller planes, coverage 0..255 each.
void Separate(const PrintMode& mode, int r, int g, int b, int* cover) {
    // Moves the part common to C, M and Y into K, so at least one of the three ends at 0. RGB 100,
    // 150, 200 gives 155, 105, 55 and then C 100, M 50, Y 0, K 55.
    int c = 255 - r, m = 255 - g, y = 255 - b;
    int k = min(c, min(m, y));
    if (ColourCount(mode) == 1) {
        // The weights add up to 100, so white gives 0 and black 255. The other entries of cover
        // stay unset; callers read just ColourCount entries.
        cover[0] = 255 - (r * 30 + g * 59 + b * 11) / 100;
        return;
    }
    cover[0] = c - k;
    cover[1] = m - k;
    cover[2] = y - k;
    cover[3] = k;
}

}  // namespace

// Splits the height into fifths. With 240 rows and no blank top: ramp in 0 to 47, squares in 48 to
// 95, bars in row 96, blank in 97 to 143, bars again from 144.
Page TestPage(const PrintMode& mode, int widthDots, int rows) {
    Page page;
    Allocate(page, mode, widthDots, rows);
    int colours = ColourCount(mode);
    for (int y = mode.topRows; y < rows; ++y) {
        // A blank band across the middle of the page.
        if (y > rows * 2 / 5 && y < rows * 3 / 5) continue;
        for (int x = 0; x < widthDots; ++x) {
            int r = 255, g = 255, b = 255;
            int fx = x * 256 / max(1, widthDots), fy = y * 256 / max(1, rows);
            if (y < rows / 5) {
                r = fx, g = 255 - fx, b = fy;  // colour ramp
            } else if (y < rows * 2 / 5) {
                bool box = ((x / 24) + (y / 24)) % 2 == 0;
                r = g = b = box ? 0 : 255;  // black squares
            } else {
                bool bar = (x / 6) % 5 < 2;
                r = bar ? 255 : 40, g = bar ? 60 : 200, b = bar ? 200 : 255;
            }
            int cover[4];
            Separate(mode, r, g, b, cover);
            for (int p = 0; p < colours; ++p) {
                int v = Dither(cover[p], x, y, page.bpd);
                if (v) PutDot(page, p, x, y, v);
            }
        }
    }
    return page;
}

Page CoveragePage(const PrintMode& mode, int widthDots, int rows, Coverage coverage, int bandRows) {
    Page page;
    Allocate(page, mode, widthDots, rows);
    // The seed must not be zero, since shifts and XORs would then yield zero for ever. The planes
    // draw from one sequence in turn, so changing the draws for one plane changes those after it.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    bandRows = max(1, bandRows);
    for (auto& plane : page.planes) {
        for (int y = mode.topRows; y < rows; ++y) {
            uint8_t* row = plane.data() + size_t(y) * page.rowBytes;
            // The first three of every ten bands are inked: with 500 rows a band, rows 0 to 1499
            // carry ink and 1500 to 4999 stay blank.
            if (coverage == Coverage::kThirtyRows && (y / bandRows) % 10 >= 3) continue;
            for (int x = 0; x < page.rowBytes; ++x) {
                uint64_t r = next();
                if (coverage != Coverage::kThirtyPercent) {
                    row[x] = uint8_t(r >> 24);
                    continue;
                }
                // Each of four byte-wide draws below 77 of 256 inks its dot
                // at a random non-zero level.
                uint8_t b = 0;
                for (int d = 0; d < 4; ++d) {
                    if (((r >> (8 * d)) & 0xFF) >= 77) continue;
                    // The level comes from bits 40 to 47, clear of the 32 bits that decided the
                    // inking. Level 0 becomes 1, so an inked dot never vanishes.
                    int level = int(r >> (40 + 2 * d)) & 3;
                    b |= uint8_t((level ? level : 1) << (6 - 2 * d));
                }
                row[x] = b;
            }
        }
    }
    return page;
}

bool ReadPicture(const std::wstring& path, const PrintMode& mode, Page& page, std::string& error) {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) {
        error = "cannot open the picture";
        return false;
    }
    // Returns the next word, or an empty string at the end of the file. It consumes the one
    // whitespace character after the word, which leaves a raw picture's file position on its first
    // raster byte.
    auto token = [&]() {
        int ch;
        std::string t;
        while ((ch = fgetc(f)) != EOF) {
            if (ch == '#') {
                while ((ch = fgetc(f)) != EOF && ch != '\n') {
                }
                continue;
            }
            if (isspace(ch)) {
                if (!t.empty()) break;
                continue;
            }
            t += char(ch);
        }
        return t;
    };
    std::string magic = token();
    int kind = magic.size() == 2 && magic[0] == 'P' ? magic[1] - '0' : 0;
    int w = atoi(token().c_str()), h = atoi(token().c_str());
    // Bitmaps carry no maximum in their header; reading one here would swallow picture data.
    int maxval = (kind == 1 || kind == 4) ? 1 : atoi(token().c_str());
    // A missing or non-numeric field becomes 0 through atoi and is refused here. A maximum up to
    // 255 also means one byte per raw sample.
    if (kind < 1 || kind > 6 || w <= 0 || h <= 0 || w > 20000 || h > 100000 || maxval <= 0 || maxval > 255) {
        fclose(f);
        error = "not a plain or raw 8-bit netpbm picture";
        return false;
    }
    Allocate(page, mode, w, h);
    int colours = ColourCount(mode);
    int channels = (kind == 3 || kind == 6) ? 3 : 1;
    bool raw = kind >= 4;
    std::vector<uint8_t> bits;
    if (kind == 4) bits.resize(size_t((w + 7) / 8));
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        // Raw bitmap rows are padded to whole bytes, so they are read a row at a time.
        if (kind == 4) ok = fread(bits.data(), 1, bits.size(), f) == bits.size();
        for (int x = 0; x < w && ok; ++x) {
            int v[3] = {0, 0, 0};
            for (int c = 0; c < channels && ok; ++c) {
                if (kind == 4) {
                    v[c] = (bits[size_t(x / 8)] >> (7 - x % 8)) & 1;
                } else if (raw) {
                    int ch = fgetc(f);
                    ok = ch != EOF;
                    v[c] = ch;
                } else {
                    std::string t = token();
                    ok = !t.empty();
                    v[c] = atoi(t.c_str());
                }
            }
            int r, g, b;
            if (kind == 1 || kind == 4) {
                r = g = b = v[0] ? 0 : 255;  // 1 is black
            } else if (channels == 1) {
                r = g = b = v[0] * 255 / maxval;
            } else {
                r = v[0] * 255 / maxval, g = v[1] * 255 / maxval, b = v[2] * 255 / maxval;
            }
            int cover[4];
            Separate(mode, r, g, b, cover);
            // Pixels in the top rows are still read, to keep the file position in step, but leave
            // no dots.
            for (int p = 0; p < colours && y >= mode.topRows; ++p) {
                int d = Dither(cover[p], x, y, page.bpd);
                if (d) PutDot(page, p, x, y, d);
            }
        }
    }
    fclose(f);
    if (!ok) error = "the picture ends early";
    return ok;
}

// The body runs before the members are destroyed, so the state is released while rz_ still holds
// the library.
WeaveJob::~WeaveJob() {
    End();
}

bool WeaveJob::Load(const std::wstring& dir) {
#ifdef _WIN64
    rz_.reset(LoadLibraryW((dir + L"\\QZRZAP64.DLL").c_str()));
#else
    rz_.reset(LoadLibraryW((dir + L"\\QZRZAP32.DLL").c_str()));
#endif
    if (!rz_ || !LoadTables(dir)) return false;
    return BindExports(rz_, {{"RzInit", init},
                             {"RzInit2", init2},
                             {"RzWrite", write},
                             {"RzWrite2", write2},
                             {"RzEnd", end},
                             {"RZ_SetOption", setOption},
                             {"RZ_GetValue", getValue},
                             {"RZ_MemSize", memSize},
                             {"RZ_UniTRQL", uni}}) == nullptr;
}

bool WeaveJob::LoadTables(const std::wstring& dir) {
    // Mapped as data, the module's code is not run, so the 64-bit file also serves a 32-bit build.
    res_.reset(LoadLibraryExW((dir + L"\\QZGRES64.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    client.module = res_.get();
    // The client record keeps this object's address, so the job must not be copied or moved once
    // the tables are loaded.
    client.user = reinterpret_cast<ULONGLONG>(this);
    client.callback = &WeaveJob::Callback;
    client.resourceType = 3000;
    return static_cast<bool>(res_);
}

INT_PTR WINAPI WeaveJob::Callback(const BYTE* bytes, DWORD count, DWORD cr, ULONGLONG user, WORD more, void*) {
    WeaveJob* job = reinterpret_cast<WeaveJob*>(user);
    // Tested before counting: refuseAfter 3 takes three calls and refuses the fourth, 0 refuses
    // from the start, and a negative value never refuses.
    if (job->refuseAfter >= 0 && int(job->sentCalls) >= job->refuseAfter) return 0;
    job->sentBytes += count;
    ++job->sentCalls;
    if (!job->keepCalls) return 1;
    CapturedCall c;
    c.bytes.assign(bytes, bytes + count);
    c.carriageReturn = cr;
    c.more = more;
    job->calls.push_back(std::move(c));
    return 1;
}

// Releases an earlier state first, so a job can be started again. The captured calls and the
// counters are not reset and run on across pages.
bool WeaveJob::Init(const PrintMode& mode, int rowBytes, int pageLength, int hstart, const RzPageLayout* layout) {
    End();
    if (layout)
        return init2(&state_, mode.config, mode.hres, mode.vres, 0, mode.flags, hstart, rowBytes, pageLength, &client,
                     layout) == 1;
    return init(&state_, mode.config, mode.hres, mode.vres, 0, mode.flags, hstart, rowBytes, pageLength, &client) == 1;
}

INT_PTR WeaveJob::Write(const Page& page, int first, int count, int emit, int blank) {
    RzShortBlock block{};
    for (size_t p = 0; p < page.planes.size() && p < 6; ++p)
        block.planes[p] = page.planes[p].data() + size_t(first) * page.rowBytes;
    block.rowBytes = page.rowBytes;
    block.firstRow = first;
    block.rowCount = count;
    // The marker goes in before the library is called, so output caused by this block follows it.
    // writtenTo is inclusive: first 64 and count 64 give 127.
    if (keepCalls) {
        CapturedCall marker;
        marker.marker = true;
        marker.writtenTo = first + count - 1;
        calls.push_back(marker);
    }
    return write(state_, &block, 0, emit, blank);
}

// Uses the same entry point as Write, with no block and a third argument of 1. Call it after the
// last block and before End.
INT_PTR WeaveJob::EndPage(int emit) { return write(state_, nullptr, 1, emit, 0); }

// Clearing the pointer makes a second call do nothing, which Init and the destructor depend on.
void WeaveJob::End() {
    if (state_ && end) end(state_);
    state_ = nullptr;
}

// Needs the state made by Init. The word is read as signed, so 0xFFF0 comes back as -16.
int WeaveJob::TopOffset() {
    WORD v = 0;
    getValue(state_, 0, &v, 2);
    return short(v);
}

bool WriteCapture(const std::wstring& path, const PrintMode& mode, const Page& page, int topOffset,
                  const std::vector<CapturedCall>& calls) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    int32_t h[12] = {mode.hres, mode.vres, page.bpd, topOffset, int32_t(page.planes.size())};
    // Converts nozzle offsets to rows of the mode, dropping fractions: 2/360 inch is 8 rows at
    // 1440 and 0 at 120.
    for (int k = 0; k < 4; ++k) h[5 + k] = mode.colourOffset360[k] * mode.vres / 360;
    h[9] = mode.passesPerRow;
    h[10] = page.rowBytes;
    h[11] = page.rows;
    fwrite("RZCAP1\0\0", 1, 8, f);
    fwrite(h, sizeof h, 1, f);
    for (const auto& p : page.planes) fwrite(p.data(), 1, p.size(), f);
    for (const CapturedCall& c : calls) {
        // For a marker this field holds the last row handed over, not a length, and no bytes
        // follow; a reader must check the kind byte first.
        uint32_t len = c.marker ? uint32_t(c.writtenTo) : uint32_t(c.bytes.size());
        uint8_t cr = uint8_t(c.carriageReturn), kind = c.marker ? 'M' : 'C';
        fwrite(&len, 4, 1, f);
        fwrite(&cr, 1, 1, f);
        fwrite(&kind, 1, 1, f);
        fwrite(&c.more, 2, 1, f);
        if (!c.marker) fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    }
    return fclose(f) == 0;
}

}  // namespace harness
