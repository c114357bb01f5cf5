// Double-byte character set helpers for narrow text in the system ANSI code
// page, shared by the profile parser and the string helpers.
#pragma once

// True when text starts with a lead byte of the ANSI code page followed by
// a non-zero byte (both bytes are read).
bool IsDbcsLeadPair(const char* text);

// Skips white-space bytes; stops at a double-byte pair, a byte of 0x80 or
// above, any other byte or the terminator. Null stays null.
const char* SkipBlanksA(const char* text);
