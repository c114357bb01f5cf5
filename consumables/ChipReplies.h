// The printer's "@BDC PS" replies: the chip information of one cartridge
// slot ("II:") and the remaining-ink reply ("IR:"), and the maker's logo
// texts that a chip's logo is judged against. Replies are outside input:
// no parser reads past the length it is given.
#pragma once
#include <windows.h>

#include "statuscore/RefString.h"

constexpr int kCartridgeSlots = 4;

// What a cartridge's chip told, one record per slot; each field keeps its
// "not read" value until the reply names it.
struct ChipRecord {
    BYTE formatVersion = 0xFF;   // "II:"
    BYTE productionYear = 0xFF;  // "PDY:"
    BYTE productionMonth = 0xFF; // "PDM:"
    WORD chipCode1 = 0xFFFF;     // "IC1:"
    WORD chipCode2 = 0xFFFF;     // "IC2:"
    BYTE inkKind1 = 0xFF;        // "IK1:"
    BYTE inkKind2 = 0xFF;        // "IK2:"
    CRefString logoText;         // "LOG:"
    void Reset() { *this = ChipRecord(); }
};

// The maker's two logo texts, compared whole and with case.
extern const wchar_t kMakerLogoShort[];  // five characters
extern const wchar_t kMakerLogoLong[];   // ten characters
// The text of `length` characters equals one of them as a whole: a chip's
// logo may hold a zero character, which does not end it.
bool IsMakerLogo(const wchar_t* text, int length);
// A chip's logo text as a window shows it: each zero character becomes a
// visible mark, so that a text cut at its zero never reads as the maker's.
constexpr wchar_t kLogoZeroMark = 0x2400;  // the symbol for null
CRefString ShownLogoText(const CRefString& logo);

// The chip-information reply of one slot parsed into records[slot]: 1
// parsed to its end byte, -1 not (the record then holds what was read
// before the fault). Never reads past `length` bytes.
int AnalyzeInfomationData(const BYTE* reply, int length, ChipRecord* records, int slot);

// The "IR:" reply's two four-digit values: 1 read and ended by ";"; 0 not
// an "IR:" reply, or the printer has no values yet ("NAVL", "BUSY"); -1
// not a chip reply, too short, or not ended by ";" (the values are stored
// then all the same). A character that is not a hexadecimal digit leaves
// its pair as ReadPair does, starting from 0.
int ParsePsIrReply(const BYTE* reply, int length, int* value1, int* value2);
