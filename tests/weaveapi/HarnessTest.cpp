// The harness separates netpbm pictures into the mode's planes.
#include "tests/weave/CallerSupport.h"
#include "harness/WeaveJob.h"

#include <gtest/gtest.h>

#include <stdio.h>

using namespace weavetest;

namespace {

// Writes small pictures in netpbm formats to disk, has the harness read them back as pages, and
// compares single dots with the levels expected in each plane. Two malformed files must be
// refused. The files sit beside the binaries and are deleted at the end.
std::wstring WriteFile(const char* name, const std::string& bytes) {
    std::wstring path = BinDir() + L"\\" + std::wstring(name, name + strlen(name));
    FILE* f = _wfopen(path.c_str(), L"wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

int DotAt(const harness::Page& page, int plane, int x, int y) {
    int perByte = 8 / page.bpd;
    uint8_t b = page.planes[size_t(plane)][size_t(y) * page.rowBytes + x / perByte];
    // The leftmost dot sits in the highest bits. At 2 bits per dot, x = 5 is in byte 1 at position
    // 1, so the shift is (4 - 1 - 1) * 2 = 4 and the mask 3.
    return (b >> ((perByte - 1 - x % perByte) * page.bpd)) & ((1 << page.bpd) - 1);
}

TEST(HarnessPictures, SeparatesColoursAtTheModesDepth) {
    // Plain colour picture: white, black, pure cyan, pure yellow.
    std::wstring ppm = WriteFile("harness-test.ppm", "P3\n# test\n4 1\n255\n255 255 255  0 0 0  0 255 255  255 255 0\n");
    const harness::PrintMode& two = *harness::FindMode("fine");
    harness::Page page;
    std::string error;
    ASSERT_TRUE(harness::ReadPicture(ppm, two, page, error)) << error;
    EXPECT_EQ(2, page.bpd);
    EXPECT_EQ(1, page.rows);
    ASSERT_EQ(4u, page.planes.size());
    // Caller planes C, M, Y, K; full coverage is level 3.
    const int want[4][4] = {{0, 0, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 3}, {0, 3, 0, 0}};
    // Planes run down the table and pixels across: black appears in K alone, not as a mix of C, M
    // and Y.
    for (int p = 0; p < 4; ++p)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(want[p][x], DotAt(page, p, x, 0)) << p << " " << x;

    // Raw bitmap into the one-plane mode (two bits per dot: black is 3).
    std::string pbm = "P4\n9 2\n";
    // Nine dots take two bytes per row, so the two 0x80 bytes set dots 0 and 8 of row 0, and row 1
    // stays blank.
    pbm += char(0x80), pbm += char(0x80), pbm += char(0x00), pbm += char(0x00);
    std::wstring path = WriteFile("harness-test.pbm", pbm);
    ASSERT_TRUE(harness::ReadPicture(path, *harness::FindMode("draft-mono"), page, error)) << error;
    ASSERT_EQ(1u, page.planes.size());
    EXPECT_EQ(3, DotAt(page, 0, 0, 0));
    EXPECT_EQ(3, DotAt(page, 0, 8, 0));
    EXPECT_EQ(0, DotAt(page, 0, 1, 0));
    EXPECT_EQ(0, DotAt(page, 0, 0, 1));

    std::wstring bad = WriteFile("harness-test.bad", "P7\n1 1\n255\n");
    EXPECT_FALSE(harness::ReadPicture(bad, two, page, error));
    // A 4 by 4 raw colour picture needs 48 bytes of data, and this one has 3.
    std::wstring shortFile = WriteFile("harness-test.short", "P6\n4 4\n255\nabc");
    EXPECT_FALSE(harness::ReadPicture(shortFile, two, page, error));
    for (auto* p : {&ppm, &path, &bad, &shortFile}) DeleteFileW(p->c_str());
}

}  // namespace
