// The picture of the current watermark in the settings illustration: read
// from the picture file the mark names, from the bitmap resource of a
// built-in mark, or from the mark's cache file; shrunk to fit 128 x 128
// pixels, kept in the cache file (extension "SWB") for later sheets, and
// copied, tinted with the mark's colour and lightened by its density, for
// the illustration to draw (which keeps the picture until the mark
// changes and tints it afresh). The blocks live in the sheet's shared
// data: the shrunken picture, its working copy, the copy's size and the
// mark they are of.
//
// Picture files and cache files are the user's: every read is bounded by
// the file, and no block is sized from a number of the file before that
// number was checked against the file. The watermark file names the
// pictures and any user may write it: a picture is opened only from a
// local drive, and cache files are made only in the shared data folder.
// Sheet thread only.
#pragma once
#include <windows.h>

#include "base/Owners.h"
#include "preview/PreviewDrawing.h"
#include "sheets/PageContext.h"

// Picture files above this size are refused (driver message 10).
constexpr ULONGLONG kLargestWatermarkFile = 0xF00000;
// The shrunken picture fits a square of this side.
constexpr int kWatermarkSide = 128;
// Built-in marks: their pictures' file names are these strings + the
// mark's index.
constexpr UINT kPresetPictureNames = 1860;

// Results of ReadWatermarkBitmap.
enum WatermarkPictureResult : int {
    kWatermarkLoaded = 0,
    kWatermarkTooLarge = 1,
    kWatermarkNoMemory = 2,
    kWatermarkNotOpened = 3,   // no file, or its 14-byte header cannot be read
    kWatermarkNotBitmap = 4,   // no "BM", or a header or form the loader does not take
    kWatermarkNoResource = 5,
    kWatermarkReadError = 6,   // the file ends before what its header announces
};

// A packed DIB (header, masks or colour table, bits) in a locked movable
// block of bytes bytes, owned by whoever holds it.
struct WatermarkDib {
    BYTE* block = nullptr;
    SIZE_T bytes = 0;
};

// The picture of the current mark, tinted; when it cannot be had, the
// watermark settings go back to their defaults (driver message 10 first
// for a picture file that is too large). Returns 1.
int LoadCurrentWatermarkDib(HWND window, PageContext* context);
// Makes the shrunken picture of mark the shared data's picture, with a
// zero-filled working block of its size; a WatermarkPictureResult. Any
// failure leaves neither block.
int ReadWatermarkBitmap(HWND window, const wchar_t* path, int pathChars, PageContext* context, int mark);
// The working block := the picture, tinted and lightened for the current
// mark; the picture's aspect goes to the settings.
void TintWatermarkDib(HWND window, PageContext* context);

// Makes the settings illustration draw the current mark's picture; done
// once the pages are part of the library, and again as the layout page
// starts.
void UseWatermarkPicturesInPreview();
// The current mark's picture, tinted, as the illustration is handed it:
// read while the mark's picture is not the one kept (and no load of this
// thread is under way, which a message of it may re-enter).
WatermarkPicture WatermarkPictureForPreview(PageContext* context);

// The steps of ReadWatermarkBitmap.
// A picture file image (14-byte file header, then the DIB) as a packed DIB
// of its own; a WatermarkPictureResult.
int DecodeWatermarkPicture(const BYTE* image, size_t size, WatermarkDib& dib);
// The source shrunk to fit the square at bitsPerPixel (1 or 8), in a block
// of 4 x colours + width x height + 552 bytes, written to the mark's cache
// file; the source is freed and replaced. The new size, 0 when it could not
// be made (the source is then freed too).
SIZE_T ScaleWatermarkDib(PageContext* context, int mark, int bitsPerPixel, const wchar_t* path, WatermarkDib& dib);
// The cache file of a built-in mark, open for reading; empty when there is none.
HandleOwner OpenPresetCacheFile(PageContext* context, int mark);
// The cache of a mark's picture when the picture file has the size and
// time the mark's record keeps for its cache; its size, 0 when there is
// none or the picture changed (it is then made again).
SIZE_T LoadCachedWatermarkDib(int mark, PageContext* context, const wchar_t* path, WatermarkDib& dib);
// Writes dib (size bytes) as the mark's cache file and, for a picture
// file, keeps the file's size and time in the mark's record; 1 when
// written.
int WriteWatermarkCache(SIZE_T size, PageContext* context, int mark, const wchar_t* path, const BYTE* dib);

// The size of the shrunken picture: the longer side 128, the other in
// proportion (at least 1).
SIZE WatermarkShrunkenSize(int width, int height);
// The DIB size of a cache file image when it is one this library writes
// (file header, 40-byte header of at most 128 x 128 at 1 or 8 bits, its
// size as written); 0 for anything else.
SIZE_T CachedDibBytes(const BYTE* image, size_t size);
// The cache file of a picture: the folder of filePath (the watermark
// file's), the file name of picture, its extension replaced by (or,
// without one, extended by) "SWB"; keyed, a key of the picture's whole path
// comes before the extension, so that pictures of one name in two folders
// keep a cache each. False when filePath names no folder, the name does
// not fit, or it would be the picture file itself.
bool WatermarkCacheName(const wchar_t* filePath, const wchar_t* picture, bool keyed, wchar_t* out, size_t chars);
// A colour component lightened by a density in percent (0-100).
BYTE LightenComponent(BYTE value, int density);
