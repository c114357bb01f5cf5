// Owned byte buffer and the code-page conversions that hand out global
// memory blocks.
#pragma once
#include <windows.h>
#include <cstddef>

// An owned heap byte buffer; file buffers and preset readers build on it.
class VxUtilStackBuffer {
public:
    VxUtilStackBuffer() = default;
    VxUtilStackBuffer(const VxUtilStackBuffer&) = delete;
    VxUtilStackBuffer& operator=(const VxUtilStackBuffer&) = delete;
    virtual ~VxUtilStackBuffer();

    // Frees the old bytes and allocates n new ones; throws std::bad_alloc.
    char* Allocate(size_t n);
    char* Data() const { return m_pData; }

protected:
    void Free();

private:
    char* m_pData = nullptr;
};

// Converts from the ANSI code page into a new zero-filled GlobalAlloc block
// (terminator included); null for null input or on failure. GlobalFree it.
wchar_t* AnsiToWideAlloc(const char* text);
// The other direction, with no default character.
char* WideToAnsiAlloc(const wchar_t* text);
