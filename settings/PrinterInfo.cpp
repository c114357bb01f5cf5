#include "PrinterInfo.h"

#include "base/GlobalBlock.h"

PRINTER_INFO_2W* QueryPrinterInfo2(HANDLE printer, DWORD* size) {
    DWORD needed = 0;
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    BYTE* block = static_cast<BYTE*>(AllocLockedBlock(needed));
    if (block == nullptr) return nullptr;
    const DWORD allocated = needed;
    if (!GetPrinterW(printer, 2, block, allocated, &needed)) {
        FreeLockedBlock(block);
        return nullptr;
    }
    if (size != nullptr) *size = allocated;
    return reinterpret_cast<PRINTER_INFO_2W*>(block);
}

PrinterInfo2::PrinterInfo2(HANDLE printer) {
    m_info = QueryPrinterInfo2(printer, &m_size);
    m_block = reinterpret_cast<BYTE*>(m_info);
}

PrinterInfo2::~PrinterInfo2() { FreeLockedBlock(m_block); }

size_t PrinterInfo2::BytesFrom(const void* at) const {
    const BYTE* p = static_cast<const BYTE*>(at);
    if (m_block == nullptr || p < m_block || p >= m_block + m_size) return 0;
    return static_cast<size_t>(m_block + m_size - p);
}
