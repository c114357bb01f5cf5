/*
 * Holds a byte buffer that frees its block with itself, and two conversions that measure, allocate
 * and then convert, giving back the block if the last step fails.
 */
#include "TextBuffers.h"

#include <new>

VxUtilStackBuffer::~VxUtilStackBuffer() { Free(); }

void VxUtilStackBuffer::Free() {
    delete[] m_pData;
    // Leaves no dangling pointer for the destructor when the new in Allocate throws.
    m_pData = nullptr;
}

char* VxUtilStackBuffer::Allocate(size_t n) {
    Free();
    m_pData = new char[n];
    return m_pData;
}

wchar_t* AnsiToWideAlloc(const char* text) {
    if (!text)
        return nullptr;
    // The -1 makes the count include the terminator: "ab" gives 3, and empty text 1, so 0 means
    // failure.
    int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (count <= 0)
        return nullptr;
    auto* block = static_cast<wchar_t*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(wchar_t)));
    if (!block)
        return nullptr;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, block, count) <= 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

char* WideToAnsiAlloc(const wchar_t* text) {
    if (!text)
        return nullptr;
    int count = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return nullptr;
    auto* block = static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count)));
    if (!block)
        return nullptr;
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, block, count, nullptr, nullptr) <= 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}
