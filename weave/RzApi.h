// Public interface of the weave raster library: the records the rendering
// module hands in and the exported functions.
#pragma once

#include <windows.h>
#include <stdint.h>

extern "C" {

// Incomplete here, so a caller can only hold a pointer to it, which RzInit and RzInit2 hand back
// through their out parameter.
struct RzState;

typedef INT_PTR(WINAPI* RzOutputCallback)(const BYTE* bytes, DWORD count, DWORD carriageReturn,
                                          ULONGLONG user, WORD more, void* record);

// Owned by the caller; must stay valid and unchanged until RzEnd.
struct RzClient {
    HMODULE module;
    ULONGLONG user;
    RzOutputCallback callback;
    DWORD resourceType;
};

// Block data of kind 0; RzWrite takes it directly.
struct RzShortBlock {
    const BYTE* planes[6];
    int leftOffset;
    int rowBytes;
    int firstRow;
    int rowCount;
};

// Not a longer RzShortBlock: the planes come last here and first there, so neither record can be
// read as the other.
struct RzLongBlock {
    int leftOffset;
    int rowBytes;
    int firstRow;
    int rowCount;
    const BYTE* planes[12];
};

// The data pointer is untyped, so the compiler cannot catch a wrong kind: with 0 on a long block,
// leftOffset and rowBytes would be read as part of a plane pointer.
struct RzRasterBlock {
    int kind;  // 0 short, 1 long
    const void* data;
};

struct RzLayout0 {
    int pageLength;
    short value;
};

struct RzLayout1 {
    int pageLength;
    short value;
    const char* planeOffsetText;
    const signed char* layoutByte;
    void* unused;
};

// As with RzRasterBlock, kind has to agree with the record behind data. The two layouts share
// their first two fields, but only RzLayout1 has the pointers after them.
struct RzPageLayout {
    int kind;  // 0 or 1
    const void* data;
};

struct RzSizes {
    DWORD size[4];
};

INT_PTR WINAPI RzWrite(RzState* state, const RzShortBlock* data, int endOfPage, int emit, int blank);
// Takes the same flags as RzWrite, but the tagged block lets it carry the twelve-plane record as
// well.
INT_PTR WINAPI RzWrite2(RzState* state, const RzRasterBlock* block, int endOfPage, int emit, int blank);
INT_PTR WINAPI RzInit(RzState** out, int index, int hres, int vres, int mode, int flags, int hstart,
                      int rowBytes, int pageLength, const RzClient* client);
INT_PTR WINAPI RzInit2(RzState** out, int index, int hres, int vres, int mode, int flags, int hstart,
                       int rowBytes, int pageLength, const RzClient* client, const RzPageLayout* layout);
INT_PTR WINAPI RzEnd(RzState* state);
INT_PTR WINAPI RZ_SetOption(RzState* state, int id, int value);
INT_PTR WINAPI RZ_GetValue(RzState* state, int id, void* out, int size);
INT_PTR WINAPI RZ_MemSize(int index, int hres, int vres, int mode, int flags, int rowBytes,
                          const RzClient* client, const RzPageLayout* layout, RzSizes* sizes);
INT_PTR WINAPI RZ_UniTRQL(const RzClient* client, int kind, const BYTE* bytes, DWORD length, int more,
                          void* record);

}  // extern "C"
