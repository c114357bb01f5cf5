#include "PrinterInfo.h"

#include <algorithm>

#include "base/GlobalBlock.h"

namespace {

// The spooler leaves what follows a name's terminator undefined, different
// from one read to the next: the names are kept up to their terminator,
// the rest of each field zero, so no stale bytes reach a stored record,
// a copy or a ticket.
void ClearPastNames(BYTE* block, DWORD size) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block);
    auto* record = reinterpret_cast<BYTE*>(info->pDevMode);
    if (record == nullptr || record < block || record >= block + size) return;
    const size_t available = static_cast<size_t>(block + size - record);
    constexpr size_t kSizeEnd = offsetof(DEVMODEW, dmSize) + sizeof(WORD);
    if (available < kSizeEnd) return;
    const size_t publicBytes = std::min<size_t>(reinterpret_cast<const DEVMODEW*>(record)->dmSize, available);
    for (const size_t at : {offsetof(DEVMODEW, dmDeviceName), offsetof(DEVMODEW, dmFormName)}) {
        constexpr size_t kChars = CCHDEVICENAME;
        static_assert(CCHFORMNAME == kChars);
        if (at + kChars * sizeof(wchar_t) > publicBytes) continue;
        auto* name = reinterpret_cast<wchar_t*>(record + at);
        size_t length = 0;
        while (length < kChars && name[length] != 0) ++length;
        std::fill(name + length, name + kChars, L'\0');
    }
}

}  // namespace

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
    ClearPastNames(block, allocated);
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
