// The sample photograph of the colour-adjustment dialog, corrected for the
// colour settings of the page the way the printer would render them.
#pragma once
#include <windows.h>

#include "preview/ImgCorr.h"
#include "sheets/PageContext.h"

// The dialog's picture.
constexpr int kSamplePictureId = 7803;

// The engine's settings from the colour fields of the page's settings. A
// value outside its set leaves the field as settings held it.
void BuildImgCorrSettings(PageContext* context, ImgCorrSettings* settings);

// Loads 24-bit bitmap resourceId of the page's resource library, corrects
// it and makes a device bitmap of it for dc into *bitmap (null when that
// could not be made); 1 then. 0, with *bitmap untouched, when the resource
// is missing or not a 24-bit picture, or a buffer cannot be had.
int RenderSamplePicture(int resourceId, PageContext* context, HBITMAP* bitmap, HDC dc);

// The header of a bitmap resource of bytes bytes when it is a picture the
// engine can take (24-bit, uncompressed, every row inside), else null.
const BITMAPINFOHEADER* SamplePictureHeader(const void* data, DWORD bytes);

// The corrected sample picture for the dialog to draw and delete, or null.
HBITMAP CorrectSamplePicture(PageContext* context, int pictureId, HDC dc);
