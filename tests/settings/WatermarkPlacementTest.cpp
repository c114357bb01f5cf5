// The watermark rectangle: the bitmap's aspect, the size and the position
// against the printable area of the document page.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"

namespace {

using Rect = std::array<int, 4>;

// A bitmap file of the given header in a scratch folder; another type
// than "BM" makes it no bitmap.
class BitmapFile {
public:
    BitmapFile(const char type[2], int width, int height, bool coreHeader = false)
        : m_path(m_folder.File(L"mark.bmp")) {
        std::vector<BYTE> image = BitmapBytes(coreHeader, width, height);
        image[0] = static_cast<BYTE>(type[0]);
        image[1] = static_cast<BYTE>(type[1]);
        WriteFileBytes(m_path, image);
    }
    const std::wstring& path() const { return m_path; }

private:
    ScratchFolder m_folder;
    std::wstring m_path;
};

// Watermark record 0 made a bitmap-file watermark of the given file.
void UseBitmapFile(CData& data, const std::wstring& path) {
    std::vector<BYTE> record(kWatRecordSize);
    ASSERT_EQ(data.CWat::GetRecord(0, record.data(), kWatRecordSize), 1);
    PokeAt<int>(record, wat_record::kKind, 0);
    PokeAt<DWORD>(record, wat_record::kResourceId, 0);
    std::memset(record.data() + wat_record::kBitmapPath, 0, MAX_PATH * sizeof(wchar_t));
    std::memcpy(record.data() + wat_record::kBitmapPath, path.c_str(), path.size() * sizeof(wchar_t));
    ASSERT_EQ(data.CWat::SetRecord(0, record.data(), kWatRecordSize), 1);
}

struct Page {
    int width, height;
    Rect margins;  // left, top, right, bottom
};

// A watermark that is on, with record 0, the size and position given, on
// a document page with a printable area of 1000 x 2000 dots unless said.
Settings Placed(short size, short position, const Page& page = {1100, 2150, {40, 60, 60, 90}}) {
    return SettingsFor(kBase, [&](CDevMode& d) {
        const int pair[2] = {page.width, page.height};
        d.SetDocumentPageSize(pair);
        d.SetDocumentMargins(page.margins.data());
        d.SetWatermarkIndex(0);
        d.SetWatermarkPosition(position);
        d.SetWatermarkStyleWord(1 | 2);
        d.SetWatermarkSize(size);
    });
}

Rect RectOf(const Settings& s) { return {s.At<int>(912), s.At<int>(916), s.At<int>(920), s.At<int>(924)}; }

// A square bitmap at 50 % on the 1000 x 2000 area is 5000 x 2500.
TEST(WatermarkPlacement, Positions) {
    BitmapFile square("BM", 200, 200);
    const struct {
        short position;
        Rect rect;
    } cases[] = {
        {1, {0, 0, 5000, 2500}},          {2, {2500, 0, 7500, 2500}},        {3, {5000, 0, 10000, 2500}},
        {4, {0, 3750, 5000, 6250}},       {5, {5000, 3750, 10000, 6250}},    {6, {0, 7500, 5000, 10000}},
        {7, {2500, 7500, 7500, 10000}},   {8, {5000, 7500, 10000, 10000}},   {0, {2500, 3750, 7500, 6250}},
        {10, {2500, 3750, 7500, 6250}},   {-1, {2500, 3750, 7500, 6250}},
    };
    for (const auto& c : cases) {
        Settings s = Placed(50, c.position);
        UseBitmapFile(*s, square.path());
        s->UpdateWatermarkRect();
        EXPECT_EQ(RectOf(s), c.rect) << c.position;
        EXPECT_EQ(s.At<short>(936), 100);
        EXPECT_EQ(s.At<DWORD>(908), 3u) << "the watermark stays on";
    }
}

TEST(WatermarkPlacement, KeepTheCentre) {
    BitmapFile square("BM", 200, 200);
    Settings s = Placed(50, 9);
    UseBitmapFile(*s, square.path());
    const int previous[4] = {1000, 2000, 3001, 3001};
    s->SetWatermarkRect(previous);
    s->UpdateWatermarkRect();
    EXPECT_EQ(RectOf(s), (Rect{-500, 1250, 4500, 3750}));
}

// Aspect against the area's shape: a bitmap narrower than the area takes
// the size as its height, a wider one as its width.
TEST(WatermarkPlacement, SizeByAspect) {
    const struct {
        int width, height;
        bool core;
        short orientation;
        short aspect;
        Rect rect;
    } cases[] = {
        {100, 400, false, DMORIENT_LANDSCAPE, 25, {4687, 2500, 5313, 7500}},  // area 2000 x 1000: 625 x 5000
        {200, 200, false, DMORIENT_LANDSCAPE, 100, {3750, 2500, 6250, 7500}},
        {300, 100, true, DMORIENT_PORTRAIT, 300, {2500, 4583, 7500, 5417}},   // 5000 x 833
        {200, -100, false, DMORIENT_PORTRAIT, 200, {2500, 4375, 7500, 5625}}, // a top-down bitmap
    };
    for (const auto& c : cases) {
        BitmapFile bitmap("BM", c.width, c.height, c.core);
        Settings s = Placed(50, 0);
        s.Put<short>(76, c.orientation);
        UseBitmapFile(*s, bitmap.path());
        s->UpdateWatermarkRect();
        EXPECT_EQ(s.At<short>(936), c.aspect) << c.width << "x" << c.height;
        EXPECT_EQ(RectOf(s), c.rect) << c.width << "x" << c.height;
    }
}

// An unreadable bitmap switches the watermark off; the rectangle is placed
// with the aspect the record had.
TEST(WatermarkPlacement, UnreadableBitmaps) {
    BitmapFile wrongType("XX", 200, 200);
    BitmapFile noWidth("BM", 0, 200);
    for (const std::wstring& path : {wrongType.path(), noWidth.path(), std::wstring(L"C:\\no\\such\\mark.bmp")}) {
        Settings s = Placed(50, 0);
        s.Put<short>(936, 150);
        UseBitmapFile(*s, path);
        s->UpdateWatermarkRect();
        EXPECT_EQ(s.At<DWORD>(908), 0u) << std::string(path.begin(), path.end());
        EXPECT_EQ(s.At<short>(936), 150);
        EXPECT_EQ(RectOf(s), (Rect{2500, 4167, 7500, 5833}));  // 5000 x 1666
    }
    Settings s = Placed(50, 0);
    s.Put<short>(904, 999);
    s.Put<short>(936, 100);
    s->UpdateWatermarkRect();
    EXPECT_EQ(s.At<DWORD>(908), 0u) << "no such watermark";
    EXPECT_EQ(RectOf(s), (Rect{2500, 3750, 7500, 6250}));
}

// With no printable area or no aspect there is nothing to place against:
// the rectangle stays as it was.
TEST(WatermarkPlacement, NothingToPlaceAgainst) {
    BitmapFile square("BM", 200, 200);
    const Rect kept{11, 22, 33, 44};
    for (const Page& page : {Page{0, 0, {0, 0, 0, 0}}, Page{1000, 2000, {500, 0, 500, 0}},
                             Page{1000, 2000, {0, 1000, 0, 1000}}}) {
        Settings s = Placed(50, 0, page);
        UseBitmapFile(*s, square.path());
        s->SetWatermarkRect(kept.data());
        s->UpdateWatermarkRect();
        EXPECT_EQ(RectOf(s), kept) << page.width << " - " << page.margins[0];
        EXPECT_EQ(s.At<short>(936), 100) << "the aspect is still read";
    }
    BitmapFile wrongType("XX", 200, 200);
    Settings s = Placed(50, 0);
    s.Put<short>(936, 0);
    UseBitmapFile(*s, wrongType.path());
    s->SetWatermarkRect(kept.data());
    s->UpdateWatermarkRect();
    EXPECT_EQ(RectOf(s), kept) << "no aspect before and none read";
}

// A built-in watermark's bitmap comes from the resource module.
TEST(WatermarkPlacement, BuiltInBitmap) {
    Settings s = Placed(30, 0);
    int stored = 0;
    ASSERT_EQ(s->GetAspectRatio(0, &stored), 1);
    ASSERT_NE(stored, 0);
    s->UpdateWatermarkRect();
    EXPECT_EQ(s.At<short>(936), static_cast<short>(stored));
    EXPECT_EQ(s.At<DWORD>(908), 3u);
}

}  // namespace
