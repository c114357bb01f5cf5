// The printer's level-2 information, read into a block of its own the way
// the print subsystem wants it: a size query that must fail for want of
// room, then the call into a zero-filled block of that size. The names in
// its record end at their terminators: the spooler's undefined bytes past
// them are cleared.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>

// The information in a zero-filled block of AllocLockedBlock that the
// caller frees with FreeLockedBlock (size: the block's bytes); null when
// it cannot be read.
PRINTER_INFO_2W* QueryPrinterInfo2(HANDLE printer, DWORD* size = nullptr);

// The same block for the length of a scope.
class PrinterInfo2 {
public:
    explicit PrinterInfo2(HANDLE printer);
    ~PrinterInfo2();
    PrinterInfo2(const PrinterInfo2&) = delete;
    PrinterInfo2& operator=(const PrinterInfo2&) = delete;

    // Null when either call failed or the block could not be had.
    PRINTER_INFO_2W* get() const { return m_info; }
    // The bytes of the block from at to its end; 0 when at lies outside it.
    // The spooler's records point into the block, and a record that claims
    // more bytes than remain is not read past them.
    size_t BytesFrom(const void* at) const;

private:
    BYTE* m_block = nullptr;
    DWORD m_size = 0;
    PRINTER_INFO_2W* m_info = nullptr;
};
