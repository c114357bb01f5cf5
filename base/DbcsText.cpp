/*
 * Steps through ANSI text byte by byte, asking Windows which bytes begin a double-byte pair.
 */
#include "DbcsText.h"

#include <windows.h>
#include <cctype>

bool IsDbcsLeadPair(const char* text) {
    if (!text || text[0] == 0 || text[1] == 0)
        return false;
    return IsDBCSLeadByte(static_cast<BYTE>(text[0])) != FALSE;
}

const char* SkipBlanksA(const char* text) {
    if (!text)
        return nullptr;
    while (*text && !IsDbcsLeadPair(text)) {
        // A plain char may be negative, which isspace does not accept.
        unsigned char c = static_cast<unsigned char>(*text);
        if (c >= 0x80 || !std::isspace(c))
            break;
        ++text;
    }
    return text;
}
