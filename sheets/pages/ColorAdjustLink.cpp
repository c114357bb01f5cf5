#include "ColorAdjustLink.h"

// The dialog and its procedure are not built yet: until they are, opening
// it ends at once as a Cancel would, and the page re-checks what a cancelled
// dialog leaves.
INT_PTR RunColorAdjustDialog(HWND) { return 0; }
