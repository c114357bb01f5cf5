// The watermark pictures: shrinking, tinting, the cache file's name, the
// picture files the loader refuses, the cache written once and reused and
// made again for a changed picture, the built-in marks from the module,
// and random and damaged pictures and cache files through the loader.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "LayoutSheetSupport.h"
#include "SheetTestSupport.h"
#include "base/DibResource.h"
#include "base/GlobalBlock.h"
#include "modeldata/Wat.h"
#include "pages/WatermarkPictures.h"
#include "settings/Data.h"
#include "tests/common/PlantedLinks.h"

namespace {

namespace rec = wat_record;

// Checks how a watermark picture gets from a bitmap file or the module to the blocks the
// illustration draws. The helpers append a mark to the settings' watermark table, run the loader
// for it and parse the result; the tests then compare the shared blocks with the cache file on
// disk. The first shared block holds the shrunken picture and the second the one for drawing,
// tinted in the mark's colour and density. Both belong to the sheet and change with the next read,
// so a test copies what it wants to compare later.
constexpr size_t kFileHeader = 14;


// The size of a shrunken picture's block: a table of four bytes a colour, one byte for each pixel
// whatever the depth, and a fixed 552. For 8 bits at 128 x 64 that is 1024 + 8192 + 552 = 9768,
// for 1 bit at 128 x 32 it is 8 + 4096 + 552 = 4656. It is meant for depths that have a colour
// table.
SIZE_T ShrunkenBytes(int bits, int width, int height) { return 4 * (SIZE_T{1} << bits) + SIZE_T(width) * height + 552; }

// A user mark at the end of the watermark table: its kind, second kind
// word, picture file and cache file; its index.
int AddMark(CData& data, const std::wstring& folder, const wchar_t* name, int kind, DWORD second,
            const std::wstring& picture, const std::wstring& cache) {
    int presets = 0, users = 0;
    EXPECT_EQ(data.GetPresetCount(&presets), 1);
    EXPECT_EQ(data.GetUserCount(&users), 1);
    // User marks follow the built-in ones without a gap, so the sum is the new mark's index: 3
    // built-in marks and no user mark give 3.
    const int marks = presets + users;
    // SetTable takes the table as a whole, so the present records are copied, the new one is put
    // behind them and the block is handed back.
    std::vector<BYTE> table(data.GetTable(), data.GetTable() + static_cast<size_t>(marks) * kWatRecordSize);
    std::vector<BYTE> record(kWatRecordSize, 0);
    PokeAt<WORD>(record, rec::kIndex, static_cast<WORD>(marks));
    PokeAt<DWORD>(record, rec::kResourceId, second);
    PokeAt<int>(record, rec::kKind, kind);
    // The strings are copied without their ends here and below; the record starts as zeros, which
    // end them.
    std::memcpy(record.data() + rec::kName, name, wcslen(name) * sizeof(wchar_t));
    PokeAt<short>(record, rec::kSize, 50);
    PokeAt<short>(record, rec::kDensity, 100);
    // The low byte is blue in this field: the tint test finds this value as red 0, green 0, blue
    // 255.
    PokeAt<DWORD>(record, rec::kColour, 0x000000FF);
    std::memcpy(record.data() + rec::kBitmapPath, picture.c_str(), picture.size() * sizeof(wchar_t));
    const std::wstring cachePath = folder + cache;
    std::memcpy(record.data() + rec::kCompanionPath, cachePath.c_str(), cachePath.size() * sizeof(wchar_t));
    table.insert(table.end(), record.begin(), record.end());
    EXPECT_EQ(data.SetTable(table.data(), table.size()), 1);
    // Both counts have to follow the table, or the new record would lie behind the last mark the
    // settings know.
    EXPECT_EQ(data.SetUserCount(users + 1), 1);
    EXPECT_EQ(data.SetMarkCount(marks + 1), 1);
    return marks;
}

// A picture file past the largest the loader reads, whose mark shows its
// message; its path.
std::wstring TooLargePicture(const ScratchFolder& scratch) {
    const std::wstring path = scratch.File(L"big.bmp");
    std::vector<BYTE> file = BitmapFile(2000, 1000, 24);
    // The header still describes a proper 24-bit bitmap; the length alone, 16 bytes past the
    // limit, is what the loader refuses.
    file.resize(kLargestWatermarkFile + 16);
    EXPECT_TRUE(WriteFileBytes(path, file));
    return path;
}

// A mark's kind and picture file changed in its record.
void SetMark(CData& data, int mark, int kind, const std::wstring& picture) {
    BYTE record[kWatRecordSize];
    // The record is read, changed and written back whole, so the name, density, colour and cache
    // path stay as they were.
    ASSERT_EQ(data.CWat::GetRecord(static_cast<WORD>(mark), record, sizeof record), 1);
    std::memcpy(record + rec::kKind, &kind, sizeof kind);
    // The whole field is cleared first, because a shorter path would otherwise keep the tail of
    // the one before.
    std::memset(record + rec::kBitmapPath, 0, MAX_PATH * sizeof(wchar_t));
    std::memcpy(record + rec::kBitmapPath, picture.c_str(), picture.size() * sizeof(wchar_t));
    ASSERT_EQ(data.CWat::SetRecord(static_cast<WORD>(mark), record, sizeof record), 1);
}

// The loader's view of the sheet after a read: the picture parsed (the
// working block waits for the tint).
struct Loaded {
    int result;
    // Stays zeroed when either block is missing, since nothing is parsed then; look at parsed
    // before relying on the sizes.
    DibResource dib;
    bool parsed;
};

Loaded Read(LayoutSheet& sheet, const std::wstring& path, int mark) {
    Loaded loaded{};
    // Called without an owner window. The path is passed apart from the mark, so a test can give a
    // path other than the one in the mark's record.
    loaded.result = ReadWatermarkBitmap(nullptr, path.c_str(), MAX_PATH, &sheet.context, mark);
    const PageSharedData& shared = sheet.shared;
    // The blocks are tested before the parse, so a failed read hands no null block to ParseDib.
    // The second block is asked for as well, although the first is the one parsed.
    loaded.parsed = shared.watermarkBlock1 && shared.watermarkBlock2 &&
                    ParseDib(shared.watermarkBlock1, shared.watermarkWorkingSize, loaded.dib);
    return loaded;
}

// Where the cache of a user's picture file is kept.
std::wstring CacheOf(LayoutSheet& sheet, const std::wstring& picture) {
    wchar_t out[MAX_PATH] = {};
    // The name comes from the same function, with its flag for a user's picture set, so the tests
    // find the file without working out the key in its name.
    EXPECT_TRUE(WatermarkCacheName(sheet.data().GetWatermarkFilePath(), picture.c_str(), true, out, MAX_PATH));
    return out;
}

// A copy of the header, colour table and pixels before the tint, which can still be compared after
// the next read. The caller has to make sure beforehand that a picture was loaded.
std::vector<BYTE> PictureBits(const PageSharedData& shared) {
    return std::vector<BYTE>(shared.watermarkBlock1, shared.watermarkBlock1 + shared.watermarkWorkingSize);
}

}  // namespace

// The longer side becomes 128 and the other follows: 300 x 150 gives 150 x 128 / 300 = 64. Smaller
// pictures are enlarged, a negative height loses its sign, and a side that would come to nothing,
// as in 1000 x 1, stays at one pixel.
TEST(WatermarkPictures, ShrinkToTheSquareKeepingTheAspect) {
    const struct {
        int width, height, shrunkWidth, shrunkHeight;
    } cases[] = {{300, 150, 128, 64}, {100, 400, 32, 128}, {128, 128, 128, 128}, {64, -32, 128, 64},
                 {1000, 1, 128, 1}, {1, 5000, 1, 128}};
    for (const auto& c : cases) {
        const SIZE size = WatermarkShrunkenSize(c.width, c.height);
        EXPECT_EQ(size.cx, c.shrunkWidth) << c.width << " x " << c.height;
        EXPECT_EQ(size.cy, c.shrunkHeight) << c.width << " x " << c.height;
    }
}

// The distance to white is scaled by the density: 0 at 20 gives 255 - 255 x 20 / 100 = 204, and 0
// at 50 gives 255 - 127 = 128 with the half cut off. A density outside 0 to 100 counts as the
// nearer end, so 150 leaves the value and -5 gives white.
TEST(WatermarkPictures, DensityLightensTowardsWhite) {
    const struct {
        BYTE value;
        int density;
        BYTE lightened;
    } cases[] = {{0, 50, 128}, {255, 50, 255}, {100, 100, 100}, {0, 0, 255}, {0, 20, 204}, {0, 150, 0}, {0, -5, 255}};
    for (const auto& c : cases) EXPECT_EQ(LightenComponent(c.value, c.density), c.lightened) << int(c.value) << " at " << c.density;
}

// The name is the watermark file's folder, the picture's name without its last extension, and
// .SWB. A dot in a folder's name is no extension, and logo.final.bmp loses .bmp only. No name is
// made when it would be the picture's own path, or when the watermark file has no folder or the
// picture no file name.
TEST(WatermarkPictures, CacheFileNameNeverReplacesThePicture) {
    const struct {
        const wchar_t *file, *picture, *name;
    } cases[] = {
        {L"C:\\marks\\QZWM.WAT", L"C:\\drivers\\3\\QZWMCONF.BMP", L"C:\\marks\\QZWMCONF.SWB"},
        {L"C:\\marks\\QZWM.WAT", L"D:\\pictures.v2\\photo", L"C:\\marks\\photo.SWB"},
        {L"C:\\marks\\QZWM.WAT", L"D:\\pictures\\logo.final.bmp", L"C:\\marks\\logo.final.SWB"},
        {L"C:\\marks\\QZWM.WAT", L"C:\\marks\\picture.SWB", nullptr},
        {L"nofolder.wat", L"C:\\p.bmp", nullptr},
        {L"C:\\marks\\QZWM.WAT", L"", nullptr},
        {L"C:\\marks\\QZWM.WAT", L"C:\\marks\\", nullptr},
    };
    for (const auto& c : cases) {
        wchar_t out[MAX_PATH];
        // Without the flag the plain name is made, as for a built-in mark; the part further down
        // sets it.
        const bool made = WatermarkCacheName(c.file, c.picture, false, out, MAX_PATH);
        EXPECT_EQ(made, c.name != nullptr) << c.picture;
        if (made && c.name) {
            EXPECT_EQ(std::wstring(out), c.name);
        }
    }
    // A user's picture: a name of its own for each picture path, whatever
    // the case of its letters.
    auto keyed = [](const wchar_t* picture) {
        wchar_t out[MAX_PATH] = {};
        EXPECT_TRUE(WatermarkCacheName(L"C:\\marks\\QZWM.WAT", picture, true, out, MAX_PATH)) << picture;
        return std::wstring(out);
    };
    const std::wstring first = keyed(L"D:\\one\\logo.bmp");
    EXPECT_EQ(first.rfind(L"C:\\marks\\logo.", 0), 0u);
    // Between the picture's name and the extension stand 16 characters that depend on the whole
    // path, hence 16 + 4 behind the last dot of the plain part.
    EXPECT_EQ(first.size(), std::wstring(L"C:\\marks\\logo.").size() + 16 + 4);
    EXPECT_EQ(first.substr(first.size() - 4), L".SWB");
    EXPECT_NE(keyed(L"D:\\two\\logo.bmp"), first);
    // Compared without regard to case, since the name part keeps the letters as they were given;
    // the key part has to be the same for both spellings.
    EXPECT_EQ(_wcsicmp(keyed(L"d:\\ONE\\LOGO.BMP").c_str(), first.c_str()), 0);
}

// The watermark file is any user's: a record's paths are taken only as
// far as they stay on local drives, and cache files are made only in the
// shared data folder, each picture with its own.
TEST(WatermarkPictures, RecordPathsOfAnotherUser) {
    LayoutSheet sheet;
    ScratchFolder scratch, other;
    CData& data = sheet.data();
    const std::wstring wide = scratch.File(L"scene.bmp"), tall = other.File(L"scene.bmp");
    ASSERT_TRUE(WriteFileBytes(wide, BitmapFile(300, 150, 8)));
    ASSERT_TRUE(WriteFileBytes(tall, BitmapFile(100, 400, 8)));
    // The directory belongs to the whole process, so it is noted here and put back after the loop,
    // before the scratch folders end.
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.path().c_str())) << "so that a relative path names a file";
    const struct {
        const char* what;
        std::wstring picture;  // the record's picture file
        std::wstring cache;    // its cache path: the shared folder's, else one elsewhere
        SIZE shown;            // the picture shown; 0 x 0 none
    } cases[] = {
        {"a local picture", wide, sheet.watermarks.folder() + L"scene.SWB", {128, 64}},
        {"another local picture of the same name", tall, sheet.watermarks.folder() + L"scene.SWB", {32, 128}},
        {"a network picture", L"\\\\qzserver\\share\\scene.bmp", sheet.watermarks.folder() + L"x.SWB", {0, 0}},
        {"the local picture by a device path", L"\\\\?\\" + wide, sheet.watermarks.folder() + L"x.SWB", {0, 0}},
        {"a relative path", L"scene.bmp", sheet.watermarks.folder() + L"x.SWB", {0, 0}},
        {"a network cache path", wide, L"\\\\qzserver\\share\\scene.SWB", {128, 64}},
        {"a cache path outside the shared folder", wide, other.File(L"scene.SWB"), {128, 64}},
    };
    // The first two cases' marks stay; the others take turns in a third.
    std::vector<int> marks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first three cases add marks 0, 1 and 2 of this vector; from the fourth on, the third
        // mark is rewritten for each case. That leaves the marks of the wide and the tall picture
        // untouched for the readings at the end.
        if (marks.size() < 3) marks.push_back(AddMark(data, sheet.watermarks.folder(), L"Scene", 1, 0, c.picture, L""));
        const int mark = marks.back();
        SetMark(data, mark, 1, c.picture);
        BYTE record[kWatRecordSize];
        ASSERT_EQ(data.CWat::GetRecord(static_cast<WORD>(mark), record, sizeof record), 1);
        std::memset(record + rec::kCompanionPath, 0, MAX_PATH * sizeof(wchar_t));
        std::memcpy(record + rec::kCompanionPath, c.cache.c_str(), c.cache.size() * sizeof(wchar_t));
        ASSERT_EQ(data.CWat::SetRecord(static_cast<WORD>(mark), record, sizeof record), 1);
        wchar_t path[MAX_PATH] = {};
        // The path is asked for through the settings, as they are what drops a path that is not on
        // a local drive: the buffer stays empty for the network, device and relative paths, and
        // the loader then has no picture to open.
        data.GetMarkBitmapPath(static_cast<WORD>(mark), path, MAX_PATH);
        const Loaded loaded = Read(sheet, path, mark);
        if (c.shown.cx == 0) {
            EXPECT_NE(loaded.result, kWatermarkLoaded);
            EXPECT_EQ(path[0], 0) << "the record's path is not named";
        } else {
            ASSERT_EQ(loaded.result, kWatermarkLoaded);
            EXPECT_EQ(loaded.dib.width, c.shown.cx);
            EXPECT_EQ(loaded.dib.height, c.shown.cy);
        }
        // Nothing is made outside the shared folder.
        EXPECT_TRUE(FilesMatching(other.path(), L"*.SWB").empty());
        EXPECT_TRUE(FilesMatching(scratch.path(), L"*.SWB").empty());
    }
    SetCurrentDirectoryW(current);
    // The two pictures of one name keep a cache each, which gives each mark
    // its own picture again.
    EXPECT_NE(CacheOf(sheet, wide), CacheOf(sheet, tall));
    // Five cases load or try other paths, yet two files remain: the last two cases show the wide
    // picture again and share its cache, and the refused paths make none.
    EXPECT_EQ(sheet.watermarks.Caches().size(), 2u);
    // Two rounds, so that each picture is also read right after the other one: with a shared cache
    // one of them would come out in the other's width.
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(Read(sheet, wide, marks[0]).dib.width, 128);
        EXPECT_EQ(Read(sheet, tall, marks[1]).dib.width, 32);
    }
}

TEST(WatermarkPictures, DecoderRefusesWhatItCannotBound) {
    // A file of 14 bytes of file header, 40 of information header, 1024 of colour table and the
    // pixels. The offsets changed below count from its start: 18 width, 22 height, 26 planes, 28
    // bits per pixel, 30 compression, 46 colours used.
    std::vector<BYTE> good = BitmapFile(40, 20, 8);
    // Copies the low bytes of the value over the field, so two-byte fields need the count 2; with
    // 4 the field behind would change as well.
    auto changed = [&](size_t at, DWORD value, size_t bytes = 4) {
        std::vector<BYTE> file = good;
        std::memcpy(file.data() + at, &value, bytes);
        return file;
    };
    // One byte past the limit with a proper picture in front, so the length is the one reason left
    // to refuse it.
    std::vector<BYTE> huge(kLargestWatermarkFile + 1, 0);
    std::memcpy(huge.data(), good.data(), good.size());
    // Both sides at the largest LONG, whose product does not fit in 32 bits. The expected answer
    // is that this is no bitmap, not that the pixels are cut short.
    std::vector<BYTE> hugeSize = changed(18, 0x7FFFFFFF);
    PokeAt<LONG>(hugeSize, 22, 0x7FFFFFFF);
    const struct {
        const char* name;
        std::vector<BYTE> file;
        int result;
    } cases[] = {
        {"a plain 8-bit picture", good, kWatermarkLoaded},
        {"top-down rows", changed(22, static_cast<DWORD>(-20)), kWatermarkLoaded},
        {"a 24-bit picture", BitmapFile(33, 7, 24), kWatermarkLoaded},
        {"shorter than the file header", std::vector<BYTE>(good.begin(), good.begin() + 10), kWatermarkNotOpened},
        {"no BM", changed(0, 0x4D43, 2), kWatermarkNotBitmap},
        {"a header of another size", changed(14, 64), kWatermarkNotBitmap},
        {"run-length compressed", changed(30, BI_RLE8), kWatermarkNotBitmap},
        {"two planes", changed(26, 2, 2), kWatermarkNotBitmap},
        {"3 bits per pixel", changed(28, 3, 2), kWatermarkNotBitmap},
        {"no width", changed(18, 0), kWatermarkNotBitmap},
        {"a table of 300 colours", changed(46, 300), kWatermarkNotBitmap},
        {"cut in its header", std::vector<BYTE>(good.begin(), good.begin() + 30), kWatermarkReadError},
        {"cut in its colour table", std::vector<BYTE>(good.begin(), good.begin() + 300), kWatermarkReadError},
        {"cut in its pixels", std::vector<BYTE>(good.begin(), good.end() - 1), kWatermarkReadError},
        {"huge dimensions in a small file", hugeSize, kWatermarkNotBitmap},
        {"larger than the loader takes", huge, kWatermarkTooLarge},
    };
    for (const auto& c : cases) {
        WatermarkDib dib;
        EXPECT_EQ(DecodeWatermarkPicture(c.file.data(), c.file.size(), dib), c.result) << c.name;
        // A block is handed out exactly when the result is loaded; a refusal at any stage must
        // leave the pointer null.
        EXPECT_EQ(dib.block != nullptr, c.result == kWatermarkLoaded) << c.name;
        FreeLockedBlock(dib.block);
    }
}

TEST(WatermarkPictures, CoreHeaderPictureLoadsLikeAnInformationHeaderOne) {
    // Two depths with a colour table and one without, for which the number of colours is 0 and the
    // tables take no room.
    for (int bits : {1, 8, 24}) {
        std::vector<BYTE> core = BitmapFile(100, 40, bits, true), info = BitmapFile(100, 40, bits);
        // The same colours and pixels in both files.
        const int colours = bits <= 8 ? 1 << bits : 0;
        // A core header's table starts at 14 + 12 and has three bytes a colour, the other at 14 +
        // 40 and has four. Three are copied, and the fourth stays as BitmapFile made it.
        for (int i = 0; i < colours; ++i) std::memcpy(&info[kFileHeader + 40 + i * 4], &core[kFileHeader + 12 + i * 3], 3);
        // The pixels are what remains of the core file behind its headers and table, copied to the
        // end of the other file. At 8 bits that is 40 rows of 100 bytes, 4000 in all.
        std::memcpy(info.data() + info.size() - (core.size() - kFileHeader - 12 - colours * 3),
                    core.data() + kFileHeader + 12 + colours * 3, core.size() - kFileHeader - 12 - colours * 3);
        WatermarkDib a, b;
        ASSERT_EQ(DecodeWatermarkPicture(core.data(), core.size(), a), kWatermarkLoaded) << bits;
        ASSERT_EQ(DecodeWatermarkPicture(info.data(), info.size(), b), kWatermarkLoaded) << bits;
        // The sizes have to agree before the comparison of the blocks below, which reads as many
        // bytes from both.
        ASSERT_EQ(a.bytes, b.bytes) << bits;
        // The headers agree in every field a picture is drawn from.
        auto* ha = reinterpret_cast<BITMAPINFOHEADER*>(a.block);
        auto* hb = reinterpret_cast<BITMAPINFOHEADER*>(b.block);
        EXPECT_EQ(ha->biWidth, hb->biWidth);
        EXPECT_EQ(ha->biHeight, hb->biHeight);
        EXPECT_EQ(ha->biBitCount, hb->biBitCount);
        EXPECT_EQ(ha->biClrUsed, hb->biClrUsed);
        // From byte 40 on, behind the header: the colour tables and the pixels must be the same
        // byte for byte.
        EXPECT_EQ(0, std::memcmp(a.block + 40, b.block + 40, a.bytes - 40)) << bits;
        FreeLockedBlock(a.block);
        FreeLockedBlock(b.block);
    }
}

TEST(WatermarkPictures, PictureFileIsShrunkCachedOnceReusedAndReadAgainWhenChanged) {
    LayoutSheet sheet;
    ScratchFolder scratch;
    const std::wstring picture = scratch.File(L"scene.bmp");
    ASSERT_TRUE(WriteFileBytes(picture, BitmapFile(300, 150, 8)));
    CData& data = sheet.data();
    const int mark = AddMark(data, sheet.watermarks.folder(), L"Scene", 1, 0, picture, L"scene.SWB");
    // Named after the picture's path and not after the cache path given to the mark, which is why
    // the test asks for it.
    const std::wstring cache = CacheOf(sheet, picture);

    Loaded first = Read(sheet, picture, mark);
    ASSERT_EQ(first.result, kWatermarkLoaded);
    ASSERT_TRUE(first.parsed);
    EXPECT_EQ(first.dib.width, 128);
    EXPECT_EQ(first.dib.height, 64);
    EXPECT_EQ(first.dib.bitCount, 8) << "kind 1 with a second kind word other than 1";
    // The block has 1024 + 8192 + 552 = 9768 bytes, and the cache file the 14 of its file header
    // more: 9782.
    EXPECT_EQ(sheet.shared.watermarkWorkingSize, ShrunkenBytes(8, 128, 64));
    std::vector<BYTE> file = ReadFileBytes(cache);
    ASSERT_EQ(file.size(), kFileHeader + ShrunkenBytes(8, 128, 64));
    EXPECT_EQ(PeekAt<WORD>(file, 0), 0x4D42);
    EXPECT_EQ(PeekAt<DWORD>(file, 2), file.size());
    // The offset field holds 14, where the information header starts, and not the start of the
    // pixels as in an ordinary bitmap file.
    EXPECT_EQ(PeekAt<DWORD>(file, 10), kFileHeader);
    EXPECT_EQ(std::vector<BYTE>(file.begin() + kFileHeader, file.end()), PictureBits(sheet.shared));

    // The same picture: the cache is read, not the picture. A mark in the
    // cache's colour table shows which one was read.
    file[kFileHeader + 40] ^= 0x5A;
    // Byte 14 + 40 of the file is byte 40 of the block, the first of the colour table. Flipping
    // bits in it keeps the cache whole, while the picture itself would give another value.
    ASSERT_TRUE(WriteFileBytes(cache, file));
    ASSERT_EQ(Read(sheet, picture, mark).result, kWatermarkLoaded);
    EXPECT_EQ(sheet.shared.watermarkBlock1[40], file[kFileHeader + 40]);

    // A changed picture is read again and its cache made anew.
    ASSERT_TRUE(WriteFileBytes(picture, BitmapFile(100, 400, 8)));
    Loaded again = Read(sheet, picture, mark);
    ASSERT_EQ(again.result, kWatermarkLoaded);
    EXPECT_EQ(again.dib.width, 32);
    EXPECT_EQ(again.dib.height, 128);
    BYTE record[kWatRecordSize];
    // The loader puts the size of the picture file it read into the mark's record, which has to be
    // that of the new picture by now.
    ASSERT_EQ(data.CWat::GetRecord(static_cast<WORD>(mark), record, sizeof record), 1);
    EXPECT_EQ(PeekAt<LONG>(std::vector<BYTE>(record, record + kWatRecordSize), rec::kPictureFileSize),
              static_cast<LONG>(BitmapFile(100, 400, 8).size()));
    // 1024 + 32 x 128 + 552 = 5672 bytes and the file header: the old cache was replaced, not kept
    // beside a new one.
    EXPECT_EQ(ReadFileBytes(cache).size(), kFileHeader + ShrunkenBytes(8, 32, 128));
}

TEST(WatermarkPictures, BuiltInMarkComesFromTheModuleAndItsCacheAfterwards) {
    LayoutSheet sheet;
    const std::wstring cache = sheet.watermarks.folder() + L"QZWMCONF.SWB";
    // Preset 0: an 800 x 200 picture of the module, whose file is not there.
    Loaded first = Read(sheet, L"C:\\nowhere\\QZWMCONF.BMP", 0);
    ASSERT_EQ(first.result, kWatermarkLoaded);
    // 800 x 200 shrinks to 128 wide and 200 x 128 / 800 = 32 high, and the picture keeps its
    // single bit per pixel.
    EXPECT_EQ(first.dib.width, 128);
    EXPECT_EQ(first.dib.height, 32);
    EXPECT_EQ(first.dib.bitCount, 1);
    std::vector<BYTE> file = ReadFileBytes(cache);
    ASSERT_EQ(file.size(), kFileHeader + ShrunkenBytes(1, 128, 32));

    file[kFileHeader + 40] ^= 0x33;
    // The changed byte is in the colour table, so the cache stays valid and can be told from the
    // module's picture.
    ASSERT_TRUE(WriteFileBytes(cache, file));
    ASSERT_EQ(Read(sheet, L"", 0).result, kWatermarkLoaded);
    EXPECT_EQ(sheet.shared.watermarkBlock1[40], file[kFileHeader + 40]) << "the cache is read";

    // A damaged cache is passed over: the module's picture is read and
    // cached again.
    const struct {
        const char* name;
        size_t at;
        BYTE value;
    } damages[] = {{"no BM", 0, 'X'}, {"another offset", 10, 54}, {"another width", 18, 129}, {"two planes", 26, 2}};
    // Each damage starts from the whole cache again, so one field at a time is wrong: the mark BM,
    // the offset 14 turned to 54, the width 128 turned to 129, or the planes.
    for (const auto& d : damages) {
        std::vector<BYTE> damaged = file;
        damaged[d.at] = d.value;
        ASSERT_TRUE(WriteFileBytes(cache, damaged));
        Loaded loaded = Read(sheet, L"", 0);
        EXPECT_EQ(loaded.result, kWatermarkLoaded) << d.name;
        EXPECT_EQ(loaded.dib.width, 128) << d.name;
        // The file must differ from the damaged one afterwards, which shows that it was made anew
        // and not just passed over in memory.
        EXPECT_NE(ReadFileBytes(cache), damaged) << d.name;
    }
    // Cut after 20 bytes, 6 into the information header, so even the width is not complete.
    std::vector<BYTE> shortCache(file.begin(), file.begin() + 20);
    ASSERT_TRUE(WriteFileBytes(cache, shortCache));
    EXPECT_EQ(Read(sheet, L"", 0).result, kWatermarkLoaded);
    EXPECT_EQ(ReadFileBytes(cache).size(), file.size());
}

TEST(WatermarkPictures, FailuresLeaveNoPicture) {
    LayoutSheet sheet;
    ScratchFolder scratch;
    CData& data = sheet.data();
    const std::wstring good = scratch.File(L"good.bmp"), notBitmap = scratch.File(L"text.bmp"),
                       shortFile = scratch.File(L"short.bmp"), missing = scratch.File(L"missing.bmp");
    ASSERT_TRUE(WriteFileBytes(good, BitmapFile(30, 30, 1)));
    ASSERT_TRUE(WriteFileBytes(notBitmap, std::vector<BYTE>(100, 'A')));
    // Three bytes, fewer than the 14 of the file header, so the result is the one for a file that
    // does not open, although its first two letters are right.
    ASSERT_TRUE(WriteFileBytes(shortFile, std::vector<BYTE>{'B', 'M', 0}));
    const int goodMark = AddMark(data, sheet.watermarks.folder(), L"Good", 1, 0, good, L"good.SWB");
    // Its record is rewritten for each case below; the good mark keeps its own.
    const int badMark = AddMark(data, sheet.watermarks.folder(), L"Bad", 1, 0, missing, L"bad.SWB");
    const struct {
        const char* name;
        int kind;
        std::wstring path;
        int result;
    } cases[] = {{"missing", 1, missing, kWatermarkNotOpened},
                 {"shorter than its header", 1, shortFile, kWatermarkNotOpened},
                 {"not a bitmap", 1, notBitmap, kWatermarkNotBitmap},
                 {"a module picture the module lacks", 2, good, kWatermarkNoResource}};
    for (const auto& c : cases) {
        SetMark(data, badMark, c.kind, c.path);
        // The good picture is read ahead of each failure, so both blocks are filled and the null
        // pointers afterwards show that the failed read let them go. In the last case the path
        // names a good file, and the kind alone sends the loader to the module.
        ASSERT_EQ(Read(sheet, good, goodMark).result, kWatermarkLoaded);
        EXPECT_EQ(Read(sheet, c.path, badMark).result, c.result) << c.name;
        EXPECT_EQ(sheet.shared.watermarkBlock1, nullptr) << c.name;
        EXPECT_EQ(sheet.shared.watermarkBlock2, nullptr) << c.name;
    }
}

TEST(WatermarkPictures, TooLargePictureShowsMessage10AndResetsTheWatermark) {
    LayoutSheet sheet;
    ScratchFolder scratch;
    CData& data = sheet.data();
    const std::wstring big = TooLargePicture(scratch);
    const int mark = AddMark(data, sheet.watermarks.folder(), L"Big", 1, 0, big, L"big.SWB");
    // The mark is chosen and the watermark switched on beforehand, so the zeros checked at the end
    // are the loader's doing.
    data.SelectWatermark(mark);
    data.SetWatermarkStyle(1);
    ASSERT_NE(data.GetWatermarkStyleWord(), 0u);
    HWND owner = CreatePageWindow(100, 100);
    // The message opens inside the loader's call and holds it until answered, so the driver has to
    // know its step before the call is made.
    ModalDriver driver;
    driver.Expect(ModalKind::kMessageBox, [&](ModalWindow& box) {
        EXPECT_EQ(box.text, DemoText(8052));
        EXPECT_EQ(box.caption, DemoText(8025));
        box.Press(IDOK);
    });
    // The result is 1 although no picture came of it. A caller learns that from the empty second
    // block and from the style word gone to 0.
    EXPECT_EQ(LoadCurrentWatermarkDib(owner, &sheet.context), 1);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    DestroyWindow(owner);
    EXPECT_EQ(data.GetWatermarkStyleWord(), 0u);
    EXPECT_EQ(data.GetWatermarkIndex(), 0);
    EXPECT_EQ(sheet.shared.watermarkBlock2, nullptr);
}

// The illustration keeps the decoded picture until the mark changes: the
// picture's files gone meanwhile and a notification of the page take
// nothing away; another mark is read.
TEST(WatermarkPictures, TheIllustrationKeepsThePictureUntilTheMarkChanges) {
    LayoutSheet sheet;
    ScratchFolder scratch;
    CData& data = sheet.data();
    const std::wstring picture = scratch.File(L"kept.bmp");
    ASSERT_TRUE(WriteFileBytes(picture, BitmapFile(300, 150, 8)));
    const int mark = AddMark(data, sheet.watermarks.folder(), L"Kept", 1, 0, picture, L"");
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        // The mark's index plus one, as entry 0 is the one without a watermark.
        Choose(page, kWatermarkList, mark + 1);
        const BYTE* decoded = sheet.shared.watermarkBlock1;
        ASSERT_NE(decoded, nullptr);
        // With both the picture and its cache gone a second read could not succeed, so a picture
        // still there afterwards must be the one kept.
        ASSERT_TRUE(DeleteFileW(picture.c_str()));
        ASSERT_TRUE(DeleteFileW(CacheOf(sheet, picture).c_str()));
        // The notification goes to the page as the list would send it when it gets the focus, with
        // no change of the choice.
        NMHDR notice{GetDlgItem(page, kWatermarkList), kWatermarkList, static_cast<UINT>(NM_SETFOCUS)};
        SendMessageW(page, WM_NOTIFY, kWatermarkList, reinterpret_cast<LPARAM>(&notice));
        for (int draw = 0; draw < 2; ++draw) {
            EXPECT_NE(WatermarkPictureForPreview(&sheet.context).dib, nullptr);
            // The pointer is compared, not the pixels, so a picture let go and read again would
            // normally show even if it looked the same.
            EXPECT_EQ(sheet.shared.watermarkBlock1, decoded) << "neither read again nor let go";
        }
        EXPECT_NE(data.GetWatermarkStyleWord(), 0u) << "the mark stays on";
        // Entry 1 is mark 0. Its picture is 32 high and the kept one 64, so the height tells that
        // the other mark was read.
        Choose(page, kWatermarkList, 1);
        DibResource preset;
        ASSERT_TRUE(ParseDib(sheet.shared.watermarkBlock1, sheet.shared.watermarkWorkingSize, preset));
        EXPECT_EQ(preset.height, 32) << "the first built-in mark's picture, 800 x 200";
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}

// Sheets on two threads: one thread's loader, held in its message, keeps
// no other thread from loading its own picture.
TEST(WatermarkPictures, ALoaderHeldOnOneThreadLeavesTheOthersFree) {
    LayoutSheet held, free;
    ScratchFolder scratch;
    const std::wstring big = TooLargePicture(scratch), good = scratch.File(L"good.bmp");
    ASSERT_TRUE(WriteFileBytes(good, BitmapFile(300, 150, 8)));
    // One sheet gets a picture whose loading stops in a message, the other a good one. Both are
    // prepared here on the main thread, before the second thread starts.
    for (auto [sheet, picture] : {std::pair{&held, big}, std::pair{&free, good}}) {
        CData& data = sheet->data();
        data.SelectWatermark(AddMark(data, sheet->watermarks.folder(), L"Mark", 1, 0, picture, L""));
        data.SetWatermarkStyle(1);
    }
    struct Holder {
        LayoutSheet* sheet;
        // Events that stay set: inside tells that the message is up, release lets it be answered.
        // A wait that begins after the event was set still returns at once.
        HANDLE inside, release;
        bool done = false;
    } holder{&held, CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, [](void* p) -> DWORD {
        auto* h = static_cast<Holder*>(p);
        // The driver is made on the thread whose message it answers; the main thread opens no
        // window meanwhile.
        ModalDriver driver;
        driver.Expect(ModalKind::kMessageBox, [h](ModalWindow& box) {
            SetEvent(h->inside);
            // The wait ends after 30 seconds at the latest, so a main thread that fails to set the
            // event does not leave the message standing for good.
            WaitForSingleObject(h->release, 30000);
            box.Press(IDOK);
        });
        WatermarkPictureForPreview(&h->sheet->context);
        h->done = driver.Done();
        return 0;
    }, &holder, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // From here on the checks are EXPECTs, which go on after a failure: the thread uses the holder
    // and the sheet on this stack and has to be released and waited for before the function
    // returns.
    EXPECT_EQ(WaitForSingleObject(holder.inside, 30000), WAIT_OBJECT_0);
    EXPECT_NE(WatermarkPictureForPreview(&free.context).dib, nullptr);
    SetEvent(holder.release);
    // The thread writes done before it ends, so the flag is read only after this wait.
    EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(holder.inside);
    CloseHandle(holder.release);
    EXPECT_TRUE(holder.done);
}

// The sheet's illustration drawn again while its own loader's message
// shows draws what there is: no second loader, no second message.
TEST(WatermarkPictures, AnIllustrationDrawnWhileItsLoaderWaitsDrawsWhatThereIs) {
    LayoutSheet sheet;
    ScratchFolder scratch;
    CData& data = sheet.data();
    const std::wstring big = TooLargePicture(scratch);
    data.SelectWatermark(AddMark(data, sheet.watermarks.folder(), L"Big", 1, 0, big, L""));
    data.SetWatermarkStyle(1);
    int messages = 0;
    // Filled with values that no empty result has, so the null and the 0 at the end show that the
    // inner call did answer. The pointer is never read through.
    WatermarkPicture drawn{reinterpret_cast<const BYTE*>(1), 1};
    ModalDriver driver;
    driver.Expect(ModalKind::kMessageBox, [&](ModalWindow& box) {
        ++messages;
        // Called from within the message of the outer call below, with the same context: it has to
        // return at once and without a picture.
        drawn = WatermarkPictureForPreview(&sheet.context);
        box.Press(IDOK);
    });
    EXPECT_EQ(WatermarkPictureForPreview(&sheet.context).dib, nullptr) << "the picture is too large";
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(drawn.dib, nullptr);
    EXPECT_EQ(drawn.bytes, 0u);
}

TEST(WatermarkPictures, TintTakesTheMarksColourAndDensity) {
    const struct {
        const char* name;
        short colourWord;
        short density;
        // Red, green and blue. At half density 0 becomes 255 - 127 = 128 while 255 stays, so blue
        // turns to {128, 128, 255}. With colour word 0 the mark's own colour is left out and black
        // is lightened in all three.
        BYTE ink[3], paper[3];
    } cases[] = {
        {"colour at full density", 1, 100, {0, 0, 255}, {255, 255, 255}},
        {"colour at half density", 1, 50, {128, 128, 255}, {255, 255, 255}},
        {"black at half density", 0, 50, {128, 128, 128}, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutSheet sheet(kLayoutModel, [&](CDevMode& d) { d.SetColorModeWord(c.colourWord); });
        ScratchFolder scratch;
        CData& data = sheet.data();
        const std::wstring picture = scratch.File(L"ink.bmp");
        std::vector<BYTE> file = BitmapFile(300, 150, 1);  // entry 0 black, entry 1 white
        ASSERT_TRUE(WriteFileBytes(picture, file));
        // AddMark gives every mark the density 100, so the case's own density is written into the
        // record afterwards.
        const int mark = AddMark(data, sheet.watermarks.folder(), L"Ink", 0, 0, picture, L"ink.SWB");
        BYTE record[kWatRecordSize];
        data.CWat::GetRecord(static_cast<WORD>(mark), record, sizeof record);
        std::memcpy(record + rec::kDensity, &c.density, sizeof c.density);
        data.CWat::SetRecord(static_cast<WORD>(mark), record, sizeof record);
        data.SelectWatermark(mark);
        // Loads the picture of the mark chosen just before and leaves both blocks: the first as
        // read, the second with the tint, which is the one parsed here.
        ASSERT_EQ(LoadCurrentWatermarkDib(nullptr, &sheet.context), 1);
        DibResource dib;
        ASSERT_TRUE(ParseDib(sheet.shared.watermarkBlock2, sheet.shared.watermarkWorkingSize, dib));
        ASSERT_EQ(dib.bitCount, 1);
        // Entries are blue, green, red.
        const BYTE* ink = dib.colourTable;
        const BYTE* paper = dib.colourTable + 4;
        // The table's bytes run from blue to red and the case's from red to blue, hence the
        // crossed indices.
        EXPECT_EQ(ink[2], c.ink[0]);
        EXPECT_EQ(ink[1], c.ink[1]);
        EXPECT_EQ(ink[0], c.ink[2]);
        EXPECT_EQ(paper[0], c.paper[0]);
        // 128 x 100 / 64 = 200, the same as the 300 x 150 of the file would give.
        EXPECT_EQ(data.GetWatermarkAspect(), 200) << "width x 100 / height of the shrunken picture";
        EXPECT_EQ(PictureBits(sheet.shared)[40], 0) << "the picture itself keeps its black";
    }
}

// Changes bitmap and cache files in 600 rounds and gives each to the decoder and to the loader.
// The results have to stay in the known range, a loaded picture within the square, and a failed
// one without a block. The fixed seed makes each run take the same rounds, so a round number in a
// failure can be found again.
TEST(WatermarkPictures, RandomAndDamagedPicturesAndCachesThroughTheLoader) {
    LayoutSheet sheet;
    ScratchFolder scratch;
    CData& data = sheet.data();
    const std::wstring picture = scratch.File(L"fuzz.bmp");
    const int mark = AddMark(data, sheet.watermarks.folder(), L"Fuzz", 1, 0, picture, L"fuzz.SWB");
    const std::wstring cache = CacheOf(sheet, picture);
    std::mt19937 random(0x5EED);
    std::vector<std::vector<BYTE>> seeds = {BitmapFile(37, 11, 1), BitmapFile(20, -9, 4), BitmapFile(64, 30, 8),
                                            BitmapFile(15, 15, 24), BitmapFile(40, 8, 8, true), BitmapFile(9, 9, 1, true)};
    // An undamaged picture is loaded once so that there is a whole cache file to serve as the
    // seventh seed. Its index tells the rounds that damage the cache from those that damage the
    // picture.
    ASSERT_TRUE(WriteFileBytes(picture, seeds[2]));
    ASSERT_EQ(Read(sheet, picture, mark).result, kWatermarkLoaded);
    seeds.push_back(ReadFileBytes(cache));
    const size_t cacheSeed = seeds.size() - 1;

    // Takes its bytes by value, so the seeds stay whole. One of four things happens: one to eight
    // bytes are overwritten, the file is cut anywhere from nothing to its full length, a header
    // field gets an awkward value, or up to 599 random bytes take its place, half of the longer
    // ones starting with BM.
    auto mutate = [&](std::vector<BYTE> bytes) {
        const int kind = static_cast<int>(random() % 4);
        if (kind == 0 && !bytes.empty()) {
            for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) bytes[random() % bytes.size()] = static_cast<BYTE>(random());
        } else if (kind == 1) {
            bytes.resize(random() % (bytes.size() + 1));
        } else if (kind == 2 && bytes.size() > 54) {
            // A header field: sizes, dimensions, planes, bits, compression, colours.
            static const size_t fields[] = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46};
            // Four bytes are written whatever the field's size, so a value put at 26 for the
            // planes also changes the bits per pixel, and one at 28 runs into the compression.
            const size_t at = fields[random() % std::size(fields)];
            const DWORD values[] = {0, 1, 12, 40, 108, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 255, 256, 257};
            const DWORD value = values[random() % std::size(values)];
            std::memcpy(bytes.data() + at, &value, std::min<size_t>(4, bytes.size() - at));
        } else {
            bytes.resize(random() % 600);
            for (auto& b : bytes) b = static_cast<BYTE>(random());
            if (bytes.size() >= 2 && random() % 2) bytes[0] = 'B', bytes[1] = 'M';
        }
        return bytes;
    };
    for (int round = 0; round < 600; ++round) {
        const size_t seed = random() % seeds.size();
        const std::vector<BYTE> bytes = mutate(seeds[seed]);
        // A damaged cache file beside an unchanged picture, or a damaged
        // picture whose cache does not match.
        if (seed == cacheSeed) {
            ASSERT_TRUE(WriteFileBytes(cache, bytes));
        } else {
            ASSERT_TRUE(WriteFileBytes(picture, bytes));
        }
        WatermarkDib decoded;
        // Every round goes straight to the decoder too, cache files included, which it may refuse
        // but has to answer with a known result.
        const int direct = DecodeWatermarkPicture(bytes.data(), bytes.size(), decoded);
        EXPECT_GE(direct, kWatermarkLoaded);
        EXPECT_LE(direct, kWatermarkReadError);
        FreeLockedBlock(decoded.block);
        const Loaded loaded = Read(sheet, picture, mark);
        // The results are numbers in a row from loaded to read error, so two comparisons cover all
        // the answers expected here.
        ASSERT_GE(loaded.result, kWatermarkLoaded) << "round " << round;
        ASSERT_LE(loaded.result, kWatermarkReadError) << "round " << round;
        if (loaded.result == kWatermarkLoaded) {
            ASSERT_TRUE(loaded.parsed) << "round " << round;
            EXPECT_LE(loaded.dib.width, kWatermarkSide);
            EXPECT_LE(loaded.dib.height, kWatermarkSide);
        } else {
            EXPECT_EQ(sheet.shared.watermarkBlock2, nullptr) << "round " << round;
        }
        if (loaded.result == kWatermarkLoaded && seed != cacheSeed) {
            // When a picture of its own was loaded, the file now under the cache's name has to be
            // a complete one, either kept from before or written in this round.
            const std::vector<BYTE> cached = ReadFileBytes(cache);
            EXPECT_NE(CachedDibBytes(cached.data(), cached.size()), 0u) << "only whole caches are written, round " << round;
        }
        if (seed == cacheSeed) {
            // After a round with a damaged cache the plain 64 x 30 picture is put back in place of
            // whatever an earlier round left there.
            ASSERT_TRUE(WriteFileBytes(picture, seeds[2]));
        }
    }
}

TEST(WatermarkPictures, WatermarkPictureOfTheBuildLoads) {
    LayoutSheet sheet;
    // The picture lies beside the program, so the test needs the build's output and not a file of
    // its own. It is twice as wide as high, which gives 128 x 64.
    const std::wstring picture = ProgramFolder() + L"QZWMPICT.BMP";
    const int mark = AddMark(sheet.data(), sheet.watermarks.folder(), L"Picture", 1, 0, picture, L"QZWMPICT.SWB");
    const Loaded loaded = Read(sheet, picture, mark);
    ASSERT_EQ(loaded.result, kWatermarkLoaded);
    EXPECT_EQ(loaded.dib.width, 128);
    EXPECT_EQ(loaded.dib.height, 64);
}

// A built-in mark's cache that is a second name of another file, though a
// whole cache, is not read: the module's picture is.
TEST(WatermarkPictures, ACacheThatIsASecondNameIsNotRead) {
    LayoutSheet sheet;
    const std::wstring cache = sheet.watermarks.folder() + L"QZWMCONF.SWB";
    const std::wstring other = sheet.watermarks.folder() + L"other.bin";
    // Removed first so that the read that follows has to take the module's picture, whose bytes
    // are the measure for the rest of the test.
    DeleteFileW(cache.c_str());
    ASSERT_EQ(Read(sheet, L"", 0).result, kWatermarkLoaded);
    const std::vector<BYTE> own = PictureBits(sheet.shared);
    std::vector<BYTE> planted = ReadFileBytes(cache);
    ASSERT_NE(CachedDibBytes(planted.data(), planted.size()), 0u);
    // The last 16 bytes are inverted. The headers and the size stay right, so the file still
    // counts as a whole cache but shows another picture.
    for (size_t i = planted.size() - 16; i < planted.size(); ++i) planted[i] ^= 0xFF;
    ASSERT_TRUE(WriteFileBytes(other, planted));
    // First the changed cache as an ordinary file: it is read, so the refusal further down can
    // only come from the second name and not from the content.
    ASSERT_TRUE(WriteFileBytes(cache, planted));
    ASSERT_EQ(Read(sheet, L"", 0).result, kWatermarkLoaded);
    ASSERT_NE(PictureBits(sheet.shared), own) << "a plain cache is read as it stands";
    // A hard link cannot be made over an existing name, so the ordinary file has to go first.
    ASSERT_TRUE(DeleteFileW(cache.c_str()));
    ASSERT_TRUE(CreateHardLinkW(cache.c_str(), other.c_str(), nullptr));
    EXPECT_EQ(Read(sheet, L"", 0).result, kWatermarkLoaded);
    EXPECT_EQ(PictureBits(sheet.shared), own);
    // The other file keeps its bytes, so the cache made after the refusal was not written through
    // the shared name.
    EXPECT_EQ(ReadFileBytes(other), planted);
    DeleteFileW(other.c_str());
}

// The cache files lie in the shared data folder, which every user may
// change: a cache name that is a second name of another file gets a file
// of its own, and the other file stays as it was.
TEST(WatermarkPictures, ACacheNameThatIsASecondNameGetsAFileOfItsOwn) {
    LayoutSheet sheet;
    const std::wstring cache = sheet.watermarks.folder() + L"QZWMCONF.SWB";
    const std::wstring other = sheet.watermarks.folder() + L"other.bin";
    // 64 bytes that are no cache at all: what matters here is that writing the new cache does not
    // reach them.
    const std::vector<BYTE> content(64, 'o');
    ASSERT_TRUE(WriteFileBytes(other, content));
    DeleteFileW(cache.c_str());
    ASSERT_TRUE(CreateHardLinkW(cache.c_str(), other.c_str(), nullptr));
    const Loaded loaded = Read(sheet, L"", 0);
    EXPECT_EQ(loaded.result, kWatermarkLoaded);
    EXPECT_EQ(ReadFileBytes(other), content);
    // 8 + 4096 + 552 + 14 = 4670 bytes under the cache's name, while the other name still has its
    // 64: the two no longer share one file.
    EXPECT_EQ(ReadFileBytes(cache).size(), kFileHeader + ShrunkenBytes(1, 128, 32)) << "the module's picture, cached";
    DeleteFileW(other.c_str());
}

// The watermark file, which any user may write, names the picture: one
// behind a link in any folder of its path is a picture that does not
// open, even with its cache made before; one in a synced folder loads.
TEST(WatermarkPictures, APictureBehindALinkDoesNotOpen) {
    LayoutSheet sheet;
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"pictures");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring picture = folder + L"\\scene.bmp";
    ASSERT_TRUE(WriteFileBytes(picture, BitmapFile(300, 150, 8)));
    const int mark = AddMark(sheet.data(), sheet.watermarks.folder(), L"Scene", 1, 0, picture, L"scene.SWB");
    // The order counts. The first case meets the link before any cache exists, the second has no
    // link and makes the cache, and the third meets the same link again with the cache there,
    // which must not help it.
    const struct {
        const char* name;
        const std::wstring* planted;
        DWORD tag;
        int result;
    } cases[] = {
        {"a junction at the picture's folder", &folder, kTagMountPoint, kWatermarkNotOpened},
        {"no link", nullptr, 0, kWatermarkLoaded},
        {"a junction with the cache made", &folder, kTagMountPoint, kWatermarkNotOpened},
        {"a symbolic link at the scratch folder", &scratch.path(), kTagSymbolicLink, kWatermarkNotOpened},
        {"a symbolic link as the picture", &picture, kTagSymbolicLink, kWatermarkNotOpened},
        {"a cloud placeholder", &picture, kTagCloud, kWatermarkLoaded},
    };
    PlantedLinks links;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The links of the case before are taken away first, so each case has one link at most.
        links.Clear();
        if (c.planted != nullptr) links.Plant(*c.planted, c.tag);
        const Loaded loaded = Read(sheet, picture, mark);
        EXPECT_EQ(loaded.result, c.result);
        // A refused picture must also leave nothing to draw, even right after a case that loaded
        // one.
        EXPECT_EQ(loaded.parsed, c.result == kWatermarkLoaded);
    }
    DeleteFileW(picture.c_str());
    // After the picture, since a folder is removed only when it is empty.
    RemoveDirectoryW(folder.c_str());
}
