// A string of the status core as a standard one, for comparisons.
#pragma once
#include <string>

#include "statuscore/RefString.h"

inline std::wstring Text(const CRefString& text) { return std::wstring(text.GetString(), text.GetLength()); }
