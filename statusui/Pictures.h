// Where the status windows find their pictures and icons.
#pragma once
#include <windows.h>

// The bitmap library of the printer's resources, loaded by the exports
// beside the current resource module; null when none is loaded. Like the
// current resource module, the calling thread's own.
void SetBitmapModule(HMODULE module);
HMODULE GetBitmapModule();

// A control's own module when it has one, else the bitmap module, else
// the current resource module.
HMODULE PictureModule(HMODULE own);
