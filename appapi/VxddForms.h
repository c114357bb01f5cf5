// The data forms of the VXDD_ data ids: scalars carried in the data
// argument or written through it, value lists and versioned blocks. Every
// write stays inside what the form says the caller provides.
#pragma once
#include <windows.h>

#include <cstring>

#include "VxddRecord.h"

// The new value of a scalar Set: the low 16 bits, signed.
inline int VxddScalarIn(INT_PTR data) { return static_cast<SHORT>(data & 0xFFFF); }

// A 16-bit scalar answer through the data pointer.
inline int VxddScalarOut(INT_PTR data, int value) {
    if (data == 0) return kVxddBadArgument;
    const SHORT cell = static_cast<SHORT>(value);
    std::memcpy(reinterpret_cast<void*>(data), &cell, sizeof(cell));
    return kVxddOk;
}

inline int VxddScalarOut32(INT_PTR data, int value) {
    if (data == 0) return kVxddBadArgument;
    std::memcpy(reinterpret_cast<void*>(data), &value, sizeof(value));
    return kVxddOk;
}

// Builds a value list: Add for each element, then Finish. The elements are
// written only when the caller gave a pointer.
class VxddListWriter {
public:
    VxddListWriter(INT_PTR data, int elementSize) : m_pList(reinterpret_cast<VxddValueList*>(data)), m_size(elementSize) {
        if (m_pList != nullptr) {
            m_pList->count = 0;
            m_pList->elementSize = static_cast<SHORT>(elementSize);
        }
    }
    bool Valid() const { return m_pList != nullptr; }
    void Add(int value) {
        if (m_pList == nullptr || m_count >= 0x7FFF) return;
        if (m_pList->elements != nullptr) {
            BYTE* at = static_cast<BYTE*>(m_pList->elements) + m_count * m_size;
            if (m_size == 2) {
                const SHORT v = static_cast<SHORT>(value);
                std::memcpy(at, &v, 2);
            } else {
                std::memcpy(at, &value, 4);
            }
        }
        ++m_count;
        m_pList->count = static_cast<SHORT>(m_count);
    }
    int Count() const { return m_count; }

private:
    VxddValueList* m_pList;
    int m_size;
    int m_count = 0;
};

// The block the caller passed when its header says version 1 and size;
// null otherwise.
template <class Block = BYTE>
Block* VxddCheckedBlock(INT_PTR data, DWORD size) {
    if (data == 0) return nullptr;
    VxddBlockHeader header;
    std::memcpy(&header, reinterpret_cast<const void*>(data), sizeof(header));
    if (header.version != kVxddBlockVersion || header.size != size) return nullptr;
    return reinterpret_cast<Block*>(data);
}

// A 32-bit field of a block, by byte offset.
inline DWORD VxddBlockRead(const void* block, size_t offset) {
    DWORD value;
    std::memcpy(&value, static_cast<const BYTE*>(block) + offset, sizeof(value));
    return value;
}
inline void VxddBlockWrite(void* block, size_t offset, DWORD value) {
    std::memcpy(static_cast<BYTE*>(block) + offset, &value, sizeof(value));
}
inline void VxddBlockHeaderWrite(void* block, DWORD size) {
    VxddBlockWrite(block, 0, kVxddBlockVersion);
    VxddBlockWrite(block, 4, size);
}
