/*
 * Checks the names in the order given and stops at the first with a quotation mark, tracing that
 * one.
 */
#include "ArgumentNames.h"

#include "base/StringHelpers.h"
#include "statuscore/FuncTrace.h"

bool RefusedForQuote(std::initializer_list<const wchar_t*> names, CFuncTrace& trace) {
    for (const wchar_t* name : names) {
        if (HasQuotationMark(name)) {
            trace.Print(L"Not started : a name holds a quotation mark (%s)\n", name);
            return true;
        }
    }
    return false;
}
