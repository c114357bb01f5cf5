// Device-independent bitmaps read from a module's resources. The header,
// the colour table and the bits are checked against the resource's size
// before anything uses them.
#pragma once
#include <windows.h>

struct DibResource {
    const BITMAPINFO* info = nullptr;        // the header, then the colour table
    const BITMAPINFOHEADER* header = nullptr;  // may be a 12-byte core header
    const BYTE* colourTable = nullptr;
    const BYTE* bits = nullptr;
    bool core = false;
    int width = 0;
    int height = 0;     // rows, whichever way they run
    int bitCount = 0;
    int colours = 0;    // entries of the colour table
    int entryBytes = 0;  // 3 for a core header, else 4
    size_t bitsBytes = 0;
};

// Checks a bitmap resource's bytes (no file header); false when the header
// or what it announces does not fit them.
bool ParseDib(const BYTE* data, size_t size, DibResource& dib);
// A bitmap resource of the module, which may be loaded as a data file.
bool LoadDibResource(HMODULE module, int id, DibResource& dib);
