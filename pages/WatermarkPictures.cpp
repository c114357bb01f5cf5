#include "WatermarkPictures.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "base/DibResource.h"
#include "base/FileUtils.h"
#include "base/GlobalBlock.h"
#include "base/NamedLocalFile.h"
#include "base/SharedFolderFile.h"
#include "base/StringHelpers.h"
#include "base/TextPath.h"
#include "modeldata/RecordFields.h"
#include "modeldata/SharedDataFile.h"
#include "modeldata/Wat.h"
#include "preview/PreviewDrawing.h"
#include "settings/Data.h"
#include "sheets/Drawing.h"
#include "sheets/PageFramework.h"

namespace {

namespace rec = wat_record;

constexpr DWORD kFileHeaderBytes = 14;
constexpr DWORD kCoreHeaderBytes = 12;
constexpr DWORD kInfoHeaderBytes = 40;
constexpr DWORD kV4HeaderBytes = 108;
constexpr SIZE_T kMaskBytes = 12;
constexpr WORD kBitmapSignature = 0x4D42;  // "BM"
// The kind of a mark whose picture is a bitmap resource of the module, and
// the kind kept at 8 bits unless its second kind word is 1.
constexpr int kResourceKind = 2;
constexpr int kEightBitKind = 1;
constexpr int kTooLargeMessage = 10;
// The slack the cache size carries beyond the colour table and the pixels.
constexpr SIZE_T kCacheSlack = 552;
constexpr SIZE_T kLargestCacheDib = 4 * 256 + kWatermarkSide * kWatermarkSide + kCacheSlack;

SIZE_T ShrunkenBytes(int bits, int width, int height) {
    return 4 * (SIZE_T{1} << bits) + static_cast<SIZE_T>(width) * height + kCacheSlack;
}

DWORD Stride(long long width, int bits) { return static_cast<DWORD>((width * bits + 31) / 32 * 4); }

WatermarkDib Take(WatermarkDib& dib) {
    WatermarkDib taken = dib;
    dib = {};
    return taken;
}

void Release(WatermarkDib& dib) {
    FreeLockedBlock(dib.block);
    dib = {};
}

// A file read in full when it holds at most limit bytes; 0 or a result.
int ReadWhole(HANDLE file, ULONGLONG limit, int tooLarge, WatermarkDib& out) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) return kWatermarkReadError;
    if (static_cast<ULONGLONG>(size.QuadPart) > limit) return tooLarge;
    const DWORD bytes = static_cast<DWORD>(size.QuadPart);
    out.block = static_cast<BYTE*>(AllocLockedBlock(bytes ? bytes : 1));
    if (out.block == nullptr) return kWatermarkNoMemory;
    out.bytes = bytes;
    LARGE_INTEGER start{};
    DWORD done = 0, got = 0;
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        Release(out);
        return kWatermarkReadError;
    }
    while (done < bytes && ReadFile(file, out.block + done, bytes - done, &got, nullptr) && got != 0) done += got;
    if (done != bytes) {
        Release(out);
        return kWatermarkReadError;
    }
    return kWatermarkLoaded;
}

// A cache file of the shared data folder, which every user may change: one
// open that follows no link, and a link or second name is no cache.
HandleOwner OpenCacheFile(const wchar_t* path) {
    SharedFolderFile file(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    return HandleOwner(file.release());
}

// Any user may have written the mark's path: only a file of a local drive
// is opened, through no link in any folder of its path.
HandleOwner OpenPicture(const wchar_t* path) {
    return IsLocalPicturePath(path) ? OpenNamedLocalFile(path, GENERIC_READ) : HandleOwner();
}

// The cache file's DIB when the open file is a cache this library wrote.
SIZE_T ReadCacheFile(HANDLE file, WatermarkDib& dib) {
    WatermarkDib image;
    if (ReadWhole(file, kFileHeaderBytes + kLargestCacheDib, kWatermarkTooLarge, image) != kWatermarkLoaded) return 0;
    const SIZE_T bytes = CachedDibBytes(image.block, image.bytes);
    if (bytes != 0) {
        dib.block = static_cast<BYTE*>(AllocLockedBlock(bytes));
        if (dib.block != nullptr) {
            std::memcpy(dib.block, image.block + kFileHeaderBytes, bytes);
            dib.bytes = bytes;
        }
    }
    Release(image);
    return dib.bytes;
}

bool MarkBitmapPath(CData* data, int mark, wchar_t* out) {
    out[0] = 0;
    return mark >= 0 && mark <= 0xFFFF && data->GetMarkBitmapPath(static_cast<WORD>(mark), out, MAX_PATH) &&
           out[0] != 0;
}

int PresetCount(CData* data) {
    int presets = 0;
    return data->GetPresetCount(&presets) ? presets : 0;
}

// The cache file of a mark, in the shared data folder beside the
// watermark file (never where a record says): a built-in mark's picture is
// named by the module's string, any other by its picture path.
bool CacheFileOf(PageContext* context, int mark, const wchar_t* path, wchar_t* out) {
    CData* data = context->settings;
    int marks = 0;
    if (mark < 0 || !data->GetMarkCount(&marks) || mark >= marks) return false;
    wchar_t picture[MAX_PATH] = {};
    const bool preset = mark < PresetCount(data);
    if (preset) {
        HMODULE module = ResourceModuleOf(context);
        if (module == nullptr || !LoadStringW(module, kPresetPictureNames + mark, picture, MAX_PATH)) return false;
    } else if (path == nullptr || !SafeCopyW(picture, MAX_PATH, path)) {
        return false;
    }
    return WatermarkCacheName(data->GetWatermarkFilePath(), picture, !preset, out, MAX_PATH);
}

// What a picture file was when its cache was made: its size and the DOS
// date and time of its last write (local time).
struct PictureStamp {
    LONG size = 0;
    WORD date = 0, time = 0;
};

bool ReadStamp(HANDLE file, PictureStamp& stamp) {
    LARGE_INTEGER length{};
    FILETIME written{}, local{};
    if (!GetFileSizeEx(file, &length) || !GetFileTime(file, nullptr, nullptr, &written) ||
        !FileTimeToLocalFileTime(&written, &local) || !FileTimeToDosDateTime(&local, &stamp.date, &stamp.time))
        return false;
    stamp.size = static_cast<LONG>(length.LowPart);
    return true;
}

// The mark's record learns the picture its new cache was made from, so
// that a picture that could not be read never passes for the cached one.
void RecordStamp(CData* data, int mark, const wchar_t* path) {
    PictureStamp stamp;
    {
        const HandleOwner picture = OpenPicture(path);
        if (!picture || !ReadStamp(picture.get(), stamp)) return;
    }
    BYTE record[kWatRecordSize];
    if (!data->CWat::GetRecord(static_cast<WORD>(mark), record, sizeof record)) return;
    WriteAt<LONG>(record, rec::kPictureFileSize, stamp.size);
    WriteAt<WORD>(record, rec::kPictureFileDate, stamp.date);
    WriteAt<WORD>(record, rec::kPictureFileTime, stamp.time);
    data->CWat::SetRecord(static_cast<WORD>(mark), record, sizeof record);
}

int ScreenBits() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return 32;
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

// The mark a picture is of: its place and what names its picture. Never 0.
ULONGLONG PictureKeyOf(CData* data, int mark) {
    BYTE record[kWatRecordSize];
    if (mark < 0 || mark > 0xFFFF || !data->CWat::GetRecord(static_cast<WORD>(mark), record, sizeof record)) return 1;
    wchar_t key[MAX_PATH + 40] = {};
    SafeFormatW(key, std::size(key), L"%d|%d|%lu|%.260s", mark, ReadAt<int>(record, rec::kKind),
                static_cast<unsigned long>(ReadAt<DWORD>(record, rec::kResourceId)),
                reinterpret_cast<const wchar_t*>(record + rec::kBitmapPath));
    return PathKey(key) | 1;
}

// The illustration of every page takes the current mark's picture from
// here once the pages are part of the library.
const bool g_previewSource = (UseWatermarkPicturesInPreview(), true);

}  // namespace

void UseWatermarkPicturesInPreview() { SetPreviewWatermarkSource(WatermarkPictureForPreview); }

// The decoded picture stays until the mark changes; only its tint, which
// follows the colour settings, is made again.
WatermarkPicture WatermarkPictureForPreview(PageContext* context) {
    if (context == nullptr || context->shared == nullptr || context->settings == nullptr) return {};
    PageSharedData* shared = context->shared;
    CData* data = context->settings;
    const bool kept = shared->watermarkBlock1 != nullptr && shared->watermarkBlock2 != nullptr &&
                      shared->watermarkPictureKey == PictureKeyOf(data, data->GetWatermarkIndex());
    if (kept) {
        TintWatermarkDib(shared->sheetWindow, context);
    } else if (!shared->loadingWatermark) {
        shared->loadingWatermark = 1;
        LoadCurrentWatermarkDib(shared->sheetWindow, context);
        shared->loadingWatermark = 0;
    }
    return {shared->watermarkBlock2, shared->watermarkBlock2 ? shared->watermarkWorkingSize : 0};
}

SIZE WatermarkShrunkenSize(int width, int height) {
    const long long w = width < 0 ? -static_cast<long long>(width) : width;
    const long long h = height < 0 ? -static_cast<long long>(height) : height;
    long long tw = kWatermarkSide, th = kWatermarkSide;
    if (w <= 0 || h <= 0) return {1, 1};
    if (h < w)
        th = h * kWatermarkSide / w;
    else
        tw = w * kWatermarkSide / h;
    // A picture far longer than wide keeps a line of its short side.
    return {static_cast<LONG>(tw < 1 ? 1 : tw), static_cast<LONG>(th < 1 ? 1 : th)};
}

BYTE LightenComponent(BYTE value, int density) {
    if (density < 0) density = 0;
    if (density > 100) density = 100;
    return static_cast<BYTE>(255 - (255 - value) * density / 100);
}

bool WatermarkCacheName(const wchar_t* folder, const wchar_t* picture, bool keyed, wchar_t* out, size_t chars) {
    if (out == nullptr || chars == 0) return false;
    out[0] = 0;
    if (folder == nullptr || picture == nullptr) return false;
    // The folder of the file path given (the watermark file).
    size_t folderLength = SafeLengthW(folder, MAX_PATH);
    while (folderLength > 0 && folder[folderLength - 1] != L'\\') --folderLength;
    const size_t pictureLength = SafeLengthW(picture, MAX_PATH);
    size_t name = pictureLength;
    while (name > 0 && picture[name - 1] != L'\\' && picture[name - 1] != L'/') --name;
    if (folderLength == 0 || name == pictureLength) return false;
    wchar_t built[MAX_PATH] = {};
    if (!SafeCopyNW(built, MAX_PATH, folder, folderLength) ||
        !SafeCopyNW(built + folderLength, MAX_PATH - folderLength, picture + name, pictureLength - name))
        return false;
    // Only the file name's own dot counts; without one the extension is
    // added, so that the cache never takes the picture's own name.
    wchar_t* dot = wcsrchr(built + folderLength, L'.');
    const size_t keep = dot ? static_cast<size_t>(dot - built) : SafeLengthW(built, MAX_PATH);
    wchar_t tail[24] = {};
    if (keyed) {
        // Pictures of one name in two folders keep a cache each.
        const ULONGLONG key = PathKey(picture);
        SafeFormatW(tail, std::size(tail), L".%08lx%08lx", static_cast<unsigned long>(key >> 32),
                    static_cast<unsigned long>(key & 0xFFFFFFFFu));
    }
    if (!SafeCopyW(built + keep, MAX_PATH - keep, tail) || !AppendTextW(built, MAX_PATH, L".SWB")) return false;
    if (_wcsicmp(built, picture) == 0) return false;
    return SafeCopyW(out, chars, built);
}

SIZE_T CachedDibBytes(const BYTE* image, size_t size) {
    if (image == nullptr || size < kFileHeaderBytes + kInfoHeaderBytes || size - kFileHeaderBytes > kLargestCacheDib)
        return 0;
    if (ReadAt<WORD>(image, 0) != kBitmapSignature || ReadAt<DWORD>(image, 10) != kFileHeaderBytes ||
        ReadAt<DWORD>(image, 2) != size)
        return 0;
    BITMAPINFOHEADER header;
    std::memcpy(&header, image + kFileHeaderBytes, sizeof header);
    const SIZE_T bytes = size - kFileHeaderBytes;
    if (header.biSize != kInfoHeaderBytes || header.biWidth < 1 || header.biWidth > kWatermarkSide ||
        header.biHeight < 1 || header.biHeight > kWatermarkSide || header.biPlanes != 1 ||
        (header.biBitCount != 1 && header.biBitCount != 8) || header.biCompression != BI_RGB ||
        header.biClrUsed != (1u << header.biBitCount))
        return 0;
    if (bytes != ShrunkenBytes(header.biBitCount, header.biWidth, header.biHeight)) return 0;
    return bytes;
}

int DecodeWatermarkPicture(const BYTE* image, size_t size, WatermarkDib& dib) {
    dib = {};
    if (image == nullptr || size < kFileHeaderBytes) return kWatermarkNotOpened;
    if (ReadAt<WORD>(image, 0) != kBitmapSignature) return kWatermarkNotBitmap;
    if (size > kLargestWatermarkFile) return kWatermarkTooLarge;
    const BYTE* header = image + kFileHeaderBytes;
    const size_t left = size - kFileHeaderBytes;
    if (left < sizeof(DWORD)) return kWatermarkReadError;
    const DWORD headerBytes = ReadAt<DWORD>(header, 0);
    if (headerBytes != kCoreHeaderBytes && headerBytes != kInfoHeaderBytes && headerBytes != kV4HeaderBytes)
        return kWatermarkNotBitmap;
    if (left < headerBytes) return kWatermarkReadError;
    // The bits follow the header and the colour table. Run-length and
    // embedded forms are refused there: the platform would decode bytes it
    // cannot bound.
    DibResource parsed;
    if (!ParseDib(header, left, parsed)) {
        // The same header over a file without end tells a short file from
        // a form the loader does not take; only the header is read.
        return ParseDib(header, static_cast<size_t>(-1), parsed) ? kWatermarkReadError : kWatermarkNotBitmap;
    }
    const bool core = parsed.core;
    const bool masks = !core && headerBytes == kInfoHeaderBytes && parsed.header->biCompression == BI_BITFIELDS;
    // Tables of deeper pictures are left out: their pixels are colours.
    const SIZE_T colours = parsed.bitCount <= 8 ? static_cast<SIZE_T>(parsed.colours) : 0;
    const SIZE_T outHeader = core ? kInfoHeaderBytes : headerBytes;
    const SIZE_T bytes = outHeader + (masks ? kMaskBytes : 0) + colours * 4 + parsed.bitsBytes;
    dib.block = static_cast<BYTE*>(AllocLockedBlock(bytes));
    if (dib.block == nullptr) return kWatermarkNoMemory;
    dib.bytes = bytes;
    BITMAPINFOHEADER info{};
    if (core) {
        info.biSize = kInfoHeaderBytes;
        info.biWidth = parsed.width;
        info.biHeight = parsed.height;
        info.biPlanes = 1;
        info.biBitCount = static_cast<WORD>(parsed.bitCount);
        info.biCompression = BI_RGB;
        std::memcpy(dib.block, &info, sizeof info);
    } else {
        std::memcpy(dib.block, header, headerBytes);
    }
    auto* out = reinterpret_cast<BITMAPINFOHEADER*>(dib.block);
    out->biClrUsed = static_cast<DWORD>(colours);
    out->biSizeImage = static_cast<DWORD>(parsed.bitsBytes);
    BYTE* at = dib.block + outHeader;
    if (masks) {
        std::memcpy(at, header + headerBytes, kMaskBytes);
        at += kMaskBytes;
    }
    for (SIZE_T i = 0; i < colours; ++i, at += 4) {
        const BYTE* entry = parsed.colourTable + (masks ? kMaskBytes : 0) + i * parsed.entryBytes;
        at[0] = entry[0];
        at[1] = entry[1];
        at[2] = entry[2];
        at[3] = 0;
    }
    std::memcpy(at, parsed.bits, parsed.bitsBytes);
    return kWatermarkLoaded;
}

SIZE_T ScaleWatermarkDib(PageContext* context, int mark, int bits, const wchar_t* path, WatermarkDib& dib) {
    WatermarkDib source = Take(dib);
    if (source.block == nullptr || (bits != 1 && bits != 8)) {
        Release(source);
        return 0;
    }
    const auto* sourceHeader = reinterpret_cast<const BITMAPINFOHEADER*>(source.block);
    const SIZE size = WatermarkShrunkenSize(sourceHeader->biWidth, sourceHeader->biHeight);
    const int sourceRows = std::abs(sourceHeader->biHeight);
    const BYTE* sourceBits = source.block + sourceHeader->biSize + DibPaletteSize(sourceHeader);

    const SIZE_T bytes = ShrunkenBytes(bits, size.cx, size.cy);
    WatermarkDib shrunk;
    shrunk.block = static_cast<BYTE*>(AllocLockedBlock(bytes));
    shrunk.bytes = shrunk.block ? bytes : 0;
    HDC screen = GetDC(nullptr);
    const DcOwner memoryOwner(screen ? CreateCompatibleDC(screen) : nullptr);
    HDC memory = memoryOwner.get();
    const GdiOwner<HBITMAP> bitmap(memory ? CreateCompatibleBitmap(screen, size.cx, size.cy) : nullptr);
    bool made = false;
    if (shrunk.block && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap.get());
        SetStretchBltMode(memory, COLORONCOLOR);
        GdiOwner<HPALETTE> palette;
        HPALETTE oldPalette = nullptr;
        if (GetDeviceCaps(screen, BITSPIXEL) <= 8 && (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) {
            palette.reset(CreateDibPalette(sourceHeader));
            if (palette) {
                oldPalette = SelectPalette(memory, palette.get(), FALSE);
                RealizePalette(memory);
            }
        }
        made = StretchDIBits(memory, 0, 0, size.cx, size.cy, 0, 0, sourceHeader->biWidth, sourceRows, sourceBits,
                             reinterpret_cast<const BITMAPINFO*>(source.block), DIB_RGB_COLORS, SRCCOPY) != 0;
        if (palette) SelectPalette(memory, oldPalette, FALSE);
        SelectObject(memory, old);
    }
    if (made) {
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(shrunk.block);
        header->biSize = kInfoHeaderBytes;
        header->biWidth = size.cx;
        header->biHeight = size.cy;
        header->biPlanes = 1;
        header->biBitCount = static_cast<WORD>(bits);
        header->biClrUsed = 1u << bits;
        BYTE* pixels = shrunk.block + kInfoHeaderBytes + 4 * (SIZE_T{1} << bits);
        made = GetDIBits(screen, bitmap.get(), 0, size.cy, pixels, reinterpret_cast<BITMAPINFO*>(header),
                         DIB_RGB_COLORS) == size.cy;
        // The platform may rewrite the header; the cache keeps its own form.
        header->biSize = kInfoHeaderBytes;
        header->biCompression = BI_RGB;
        header->biClrUsed = 1u << bits;
        header->biSizeImage = Stride(size.cx, bits) * static_cast<DWORD>(size.cy);
    }
    if (screen) ReleaseDC(nullptr, screen);
    Release(source);
    if (!made) {
        Release(shrunk);
        return 0;
    }
    WriteWatermarkCache(shrunk.bytes, context, mark, path, shrunk.block);
    dib = shrunk;
    return dib.bytes;
}

HandleOwner OpenPresetCacheFile(PageContext* context, int mark) {
    wchar_t name[MAX_PATH];
    if (context == nullptr || context->settings == nullptr || mark < 0 || mark >= PresetCount(context->settings) ||
        !CacheFileOf(context, mark, nullptr, name))
        return HandleOwner();
    return OpenCacheFile(name);
}

SIZE_T LoadCachedWatermarkDib(int mark, PageContext* context, const wchar_t* path, WatermarkDib& dib) {
    dib = {};
    CData* data = context->settings;
    int marks = 0;
    if (mark < 0 || !data->GetMarkCount(&marks) || mark >= marks) return 0;
    if (const HandleOwner picture = OpenPicture(path)) {
        PictureStamp stamp;
        const bool stamped = ReadStamp(picture.get(), stamp);
        BYTE record[kWatRecordSize];
        if (!stamped || !data->CWat::GetRecord(static_cast<WORD>(mark), record, sizeof record) ||
            ReadAt<LONG>(record, rec::kPictureFileSize) != stamp.size ||
            ReadAt<WORD>(record, rec::kPictureFileDate) != stamp.date ||
            ReadAt<WORD>(record, rec::kPictureFileTime) != stamp.time)
            return 0;
    }
    wchar_t name[MAX_PATH];
    if (!CacheFileOf(context, mark, path, name)) return 0;
    const HandleOwner cache = OpenCacheFile(name);
    if (!cache) return 0;
    return ReadCacheFile(cache.get(), dib);
}

int WriteWatermarkCache(SIZE_T size, PageContext* context, int mark, const wchar_t* path, const BYTE* dib) {
    wchar_t name[MAX_PATH];
    if (dib == nullptr || size == 0 || size > kLargestCacheDib || !CacheFileOf(context, mark, path, name)) return 0;
    BYTE header[kFileHeaderBytes] = {};
    WriteAt<WORD>(header, 0, kBitmapSignature);
    WriteAt<DWORD>(header, 2, static_cast<DWORD>(size + kFileHeaderBytes));
    WriteAt<DWORD>(header, 10, kFileHeaderBytes);
    // Every user may change the folder: a new file takes the name, and
    // whatever had it (a link, a second name of another file) is replaced,
    // never written through.
    if (!WriteFileReplacing(name, {{header, sizeof header}, {dib, static_cast<DWORD>(size)}}, FilePlace::SharedFolder))
        return 0;
    if (mark >= PresetCount(context->settings)) RecordStamp(context->settings, mark, path);
    return 1;
}

int ReadWatermarkBitmap(HWND, const wchar_t* path, int pathChars, PageContext* context, int mark) {
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return kWatermarkNotOpened;
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    FreeGlobalBlock(&shared->watermarkBlock2);
    shared->watermarkWorkingSize = 0;
    shared->watermarkPictureKey = 0;
    wchar_t picturePath[MAX_PATH] = {};
    if (path != nullptr && pathChars > 0) SafeCopyNW(picturePath, MAX_PATH, path, static_cast<size_t>(pathChars));

    int kind = 0, secondKind = 0;
    const bool known = mark >= 0 && mark <= 0xFFFF && data->GetMarkKind(static_cast<WORD>(mark), &kind);
    if (known) data->GetResourceId(static_cast<WORD>(mark), &secondKind);
    WatermarkDib picture;
    int result = kWatermarkLoaded;
    // A cache is shrunk already; a picture read from its file or the module
    // is shrunk and cached.
    bool cached = false;
    if (const HandleOwner preset = OpenPresetCacheFile(context, mark))
        cached = ReadCacheFile(preset.get(), picture) != 0;
    // A built-in mark whose cache is missing or damaged is read from the
    // module again, and its cache made anew.
    if (!cached && known && kind == kResourceKind) {
        HMODULE module = ResourceModuleOf(context);
        HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(kWatBitmapFirstId + mark),
                                             MAKEINTRESOURCEW(kWatBitmapType))
                             : nullptr;
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        const BYTE* image = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
        result = image ? DecodeWatermarkPicture(image, SizeofResource(module, found), picture) : kWatermarkNoResource;
    } else if (!cached) {
        const HandleOwner file = OpenPicture(picturePath);
        if (!file) {
            result = kWatermarkNotOpened;
        } else {
            BYTE start[kFileHeaderBytes] = {};
            DWORD read = 0;
            if (!ReadFile(file.get(), start, sizeof start, &read, nullptr) || read != sizeof start) {
                result = kWatermarkNotOpened;
            } else if (ReadAt<WORD>(start, 0) != kBitmapSignature) {
                result = kWatermarkNotBitmap;
            } else if (LoadCachedWatermarkDib(mark, context, picturePath, picture) != 0) {
                cached = true;
            } else {
                WatermarkDib image;
                result = ReadWhole(file.get(), kLargestWatermarkFile, kWatermarkTooLarge, image);
                if (result == kWatermarkLoaded) result = DecodeWatermarkPicture(image.block, image.bytes, picture);
                Release(image);
            }
        }
    }
    if (result == kWatermarkLoaded && !cached) {
        const int bits = kind == kEightBitKind && secondKind != 1 ? 8 : 1;
        if (ScaleWatermarkDib(context, mark, bits, picturePath, picture) == 0) result = kWatermarkNoMemory;
    }
    BYTE* working = result == kWatermarkLoaded ? static_cast<BYTE*>(AllocLockedBlock(picture.bytes)) : nullptr;
    if (working == nullptr) {
        Release(picture);
        FreeGlobalBlock(&shared->watermarkBlock1);
        return result == kWatermarkLoaded ? kWatermarkNoMemory : result;
    }
    FreeGlobalBlock(&shared->watermarkBlock1);
    shared->watermarkBlock1 = picture.block;
    shared->watermarkBlock2 = working;
    shared->watermarkWorkingSize = static_cast<UINT32>(picture.bytes);
    shared->watermarkPictureKey = PictureKeyOf(data, mark);
    return kWatermarkLoaded;
}

void TintWatermarkDib(HWND, PageContext* context) {
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return;
    CData* data = context->settings;
    PageSharedData* shared = context->shared;
    const SIZE_T bytes = shared->watermarkWorkingSize;
    if (shared->watermarkBlock1 == nullptr || shared->watermarkBlock2 == nullptr || bytes < kInfoHeaderBytes) return;
    std::memcpy(shared->watermarkBlock2, shared->watermarkBlock1, bytes);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(shared->watermarkBlock2);
    BYTE* table = shared->watermarkBlock2 + header->biSize;
    // The entries of the table that the block holds.
    SIZE_T entries = header->biClrUsed != 0 ? header->biClrUsed : (header->biBitCount <= 8 ? 1u << header->biBitCount : 0);
    if (header->biSize != kInfoHeaderBytes) entries = 0;
    if (entries > (bytes - kInfoHeaderBytes) / 4) entries = (bytes - kInfoHeaderBytes) / 4;

    const int mark = data->GetWatermarkIndex();
    const WORD index = static_cast<WORD>(mark);
    if (header->biBitCount == 1 && entries >= 2) {
        DWORD colour = 0;
        if (data->GetColorModeWord() != 1 || mark < 0 || !data->CWat::GetColor(index, &colour, sizeof colour))
            colour = 0;
        colour &= 0x00FFFFFF;
        auto sum = [](const BYTE* e) { return e[0] + e[1] + e[2]; };
        const DWORD first = sum(table + 4) < sum(table) ? 0x00FFFFFF : colour;
        std::memcpy(table, &first, sizeof first);
    }
    int density = 100;
    if (mark < 0 || !data->GetMarkDensity(index, &density)) density = 100;
    if (ScreenBits() <= 4) density = 100;
    if (density != 100) {
        for (SIZE_T i = 0; i < entries; ++i)
            for (int c = 0; c < 3; ++c) table[4 * i + c] = LightenComponent(table[4 * i + c], density);
    }
    const long long rows = std::abs(static_cast<long long>(header->biHeight));
    if (rows != 0) data->SetWatermarkAspect(static_cast<int>(header->biWidth * 100LL / rows));
}

int LoadCurrentWatermarkDib(HWND window, PageContext* context) {
    if (context == nullptr || context->settings == nullptr || context->shared == nullptr) return 1;
    CData* data = context->settings;
    const int mark = data->GetWatermarkIndex();
    wchar_t path[MAX_PATH] = {};
    MarkBitmapPath(data, mark, path);
    if (ReadWatermarkBitmap(window, path, MAX_PATH, context, mark) == kWatermarkTooLarge)
        ShowDriverMessage(window, context, MB_OK | MB_ICONEXCLAMATION, kTooLargeMessage);
    if (context->shared->watermarkBlock2 != nullptr)
        TintWatermarkDib(window, context);
    else
        data->SetResourceDefaults();
    return 1;
}
