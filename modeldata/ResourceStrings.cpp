/*
 * Reads strings from a module's string table and copies text between wide and ANSI strings,
 * turning exceptions of the copy into result codes. The wide loader does the reading; the ANSI one
 * converts its result, and the flat ones run either and then replace line feeds in place.
 */
#include "ResourceStrings.h"

#include <algorithm>
#include <new>

#include "base/TextBuffers.h"

namespace {

constexpr int kResourceStringChars = 4096;  // 4095 and the terminator

template <class Assign>
int Guarded(Assign assign) {
    try {
        assign();
        return kStringOk;
    } catch (const std::bad_alloc&) {
        return kStringOutOfMemory;
    } catch (...) {
        return kStringOtherFailure;
    }
}

template <class Text>
void FlattenLines(Text& text) {
    std::replace(text.begin(), text.end(), static_cast<typename Text::value_type>('\n'),
                 static_cast<typename Text::value_type>(' '));
}

}  // namespace

int AssignWideString(std::wstring& out, const wchar_t* text) {
    if (text == nullptr) return kStringOtherFailure;
    return Guarded([&] { out.assign(text); });
}

int AssignAnsiString(std::string& out, const char* text) {
    if (text == nullptr) return kStringOtherFailure;
    return Guarded([&] { out.assign(text); });
}

int AssignWideToAnsi(std::string& out, const wchar_t* text) {
    char* converted = WideToAnsiAlloc(text);
    if (converted == nullptr) return kStringConversionFailed;
    int result = AssignAnsiString(out, converted);
    // Reached even when the copy fails, since AssignAnsiString returns a code instead of throwing.
    GlobalFree(converted);
    return result;
}

int LoadResourceStringW(HMODULE module, std::wstring& out, UINT id) {
    out.clear();
    wchar_t text[kResourceStringChars] = {};
    // LoadStringW gives 0 for an id it cannot find; the text is then empty and the assignment can
    // still succeed. A longer string is cut to 4095 characters.
    if (LoadStringW(module, id, text, kResourceStringChars) <= 0) text[0] = 0;
    return AssignWideString(out, text);
}

int LoadResourceStringA(HMODULE module, std::string& out, UINT id) {
    std::wstring wide;
    int result = LoadResourceStringW(module, wide, id);
    int converted = AssignWideToAnsi(out, wide.c_str());
    // A failure of the wide load is reported ahead of one of the conversion, which has run either
    // way.
    return result != kStringOk ? result : converted;
}

int LoadResourceStringFlatW(HMODULE module, std::wstring& out, UINT id) {
    int result = LoadResourceStringW(module, out, id);
    FlattenLines(out);
    return result;
}

int LoadResourceStringFlatA(HMODULE module, std::string& out, UINT id) {
    int result = LoadResourceStringA(module, out, id);
    FlattenLines(out);
    return result;
}
