/*
 * Turns the raw bytes of a bitmap resource into a view of its header, colour table and pixel rows.
 * LoadDibResource finds the resource and hands its bytes to ParseDib, which derives the table and
 * row sizes from the header and accepts the bitmap only when they fit. No pixels are copied: the
 * result points into the bytes it was given.
 */
#include "DibResource.h"

#include <cstring>

namespace {

template <class T>
T At(const BYTE* data, size_t offset) {
    // The copy allows an offset that is not aligned for T; the caller checks the bounds.
    T value;
    memcpy(&value, data + offset, sizeof value);
    return value;
}

bool KnownBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

bool ParseDib(const BYTE* data, size_t size, DibResource& dib) {
    dib = DibResource{};
    if (!data || size < sizeof(DWORD)) return false;
    const DWORD headerSize = At<DWORD>(data, 0);
    size_t tableBytes = 0;
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        if (size < headerSize) return false;
        dib.core = true;
        dib.width = At<WORD>(data, 4);
        dib.height = At<WORD>(data, 6);
        if (At<WORD>(data, 8) != 1) return false;
        dib.bitCount = At<WORD>(data, 10);
        if (!KnownBitCount(dib.bitCount) || dib.bitCount == 16 || dib.bitCount == 32) return false;
        dib.entryBytes = 3;
        dib.colours = dib.bitCount <= 8 ? 1 << dib.bitCount : 0;
    } else {
        // At least 40 bytes are present past this check, enough for the furthest read below, at
        // offset 32.
        if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > size) return false;
        const LONG width = At<LONG>(data, 4), height = At<LONG>(data, 8);
        // A negative height marks rows stored top-down; its limit also keeps the negation below
        // from overflowing.
        if (width <= 0 || width > 0x7FFF || height == 0 || height < -0x7FFF || height > 0x7FFF) return false;
        dib.width = width;
        dib.height = height < 0 ? -height : height;
        if (At<WORD>(data, 12) != 1) return false;
        dib.bitCount = At<WORD>(data, 14);
        if (!KnownBitCount(dib.bitCount)) return false;
        const DWORD compression = At<DWORD>(data, 16);
        const DWORD used = At<DWORD>(data, 32);
        if (used > 256) return false;
        dib.entryBytes = 4;
        dib.colours = used ? static_cast<int>(used) : (dib.bitCount <= 8 ? 1 << dib.bitCount : 0);
        if (dib.bitCount <= 8 && dib.colours > (1 << dib.bitCount)) return false;
        if (compression == BI_BITFIELDS) {
            if (dib.bitCount != 16 && dib.bitCount != 32) return false;
            // The three masks follow a 40-byte header; longer headers hold them.
            if (headerSize == sizeof(BITMAPINFOHEADER)) tableBytes += 3 * sizeof(DWORD);
        } else if (compression != BI_RGB) {
            return false;
        }
    }
    if (dib.width <= 0 || dib.height <= 0) return false;
    tableBytes += static_cast<size_t>(dib.colours) * dib.entryBytes;
    // Rows are padded to four bytes: 5 pixels at 24 bits make 120 bits, so the stride is 16. A
    // core header may announce 65535 by 65535 at 24 bits, which would overflow a 32-bit size_t.
    const unsigned long long stride = (static_cast<unsigned long long>(dib.width) * dib.bitCount + 31) / 32 * 4;
    const unsigned long long bitsBytes = stride * static_cast<unsigned long long>(dib.height);
    const unsigned long long needed = headerSize + tableBytes + bitsBytes;
    if (needed > size) return false;
    // Set only after the last check, so the pointers stay null on failure, though sizes may
    // already be filled in.
    dib.info = reinterpret_cast<const BITMAPINFO*>(data);
    dib.header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
    dib.colourTable = data + headerSize;
    dib.bits = data + headerSize + tableBytes;
    dib.bitsBytes = static_cast<size_t>(bitsBytes);
    return true;
}

bool LoadDibResource(HMODULE module, int id, DibResource& dib) {
    dib = DibResource{};
    if (!module || id <= 0 || id > 0xFFFF) return false;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(2));
    if (!found) return false;
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    // The bytes belong to the module, which must stay loaded while dib is used.
    const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    return data && ParseDib(data, size, dib);
}
