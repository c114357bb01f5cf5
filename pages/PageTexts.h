// Strings of the dialog resource module that more than one page loads.
#pragma once
#include <windows.h>

// The name of the user-defined paper size (paper id 256): the paper lists
// show it, and the layout page's output-paper list draws its separator
// under it.
constexpr UINT kUserDefinedPaperText = 256;
