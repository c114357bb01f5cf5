// The cartridge report: the cartridge check of a printer run for a caller
// without a status window, its per-cartridge results copied into the
// caller's record (PrCheckGenuineCartridgeA/W and the cartridge flag of
// PrGetPrinterStatus2).
#pragma once
#include <windows.h>

// The caller's record: the entry count, the address of the first entry
// (unaligned, the size of a pointer of this build), then four entries of
// eight bytes: ink type code, ink colour code, two zero bytes and the
// 32-bit logo error flag. 44 bytes in the 64-bit build, 40 in the 32-bit.
constexpr DWORD kCartridgeEntryCount = 4;
constexpr DWORD kCartridgeEntryAddressAt = 4;
constexpr DWORD kCartridgeEntriesAt = kCartridgeEntryAddressAt + sizeof(void*);
constexpr DWORD kCartridgeEntrySize = 8;
constexpr DWORD kCartridgeRecordSize = kCartridgeEntriesAt + kCartridgeEntryCount * kCartridgeEntrySize;
static_assert(kCartridgeRecordSize == (sizeof(void*) == 8 ? 44 : 40), "the size callers of each build know");
// A record smaller than that, or a missing pointer, answers this with the
// size it needs.
constexpr int kCartridgeRecordTooSmall = -62;

class CCheckGenuineCartridge {
public:
    // 0 with the summary (low 32 bits 1 when a cartridge's logo is not the
    // maker's, high 32 bits the user's answer: 1 continue, 2 cancel) and
    // the record written; else a negative code, and only the size is
    // written (for kCartridgeRecordTooSmall). Mode 1 lets the check warn
    // the user, 0 keeps it silent.
    static int ProcMain(const wchar_t* printerName, ULONGLONG* summary, BYTE* record, DWORD* recordSize, int mode);
};

// The cartridge flag of a printer: 1 when the report flags a cartridge,
// 2 when it flags none, 0 when no report could be had.
BYTE CartridgeFlag(const wchar_t* printerName);
