// The names the consumables hand to their programs, whose readers take
// each one up to the next quotation mark.
#pragma once
#include <initializer_list>

class CFuncTrace;

// True, with a trace line, when one of the names holds a quotation mark
// (the program is then not started); a null name holds none.
bool RefusedForQuote(std::initializer_list<const wchar_t*> names, CFuncTrace& trace);
