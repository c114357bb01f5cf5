#include "PrinterInfo.h"

#include "GlobalBlock.h"

PrinterInfo2::PrinterInfo2(HANDLE printer) {
    DWORD needed = 0;
    if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return;
    m_block = static_cast<BYTE*>(AllocLockedBlock(needed));
    if (m_block == nullptr) return;
    m_size = needed;
    if (GetPrinterW(printer, 2, m_block, needed, &needed)) m_info = reinterpret_cast<PRINTER_INFO_2W*>(m_block);
}

PrinterInfo2::~PrinterInfo2() { FreeLockedBlock(m_block); }

size_t PrinterInfo2::BytesFrom(const void* at) const {
    const BYTE* p = static_cast<const BYTE*>(at);
    if (m_block == nullptr || p < m_block || p >= m_block + m_size) return 0;
    return static_cast<size_t>(m_block + m_size - p);
}
