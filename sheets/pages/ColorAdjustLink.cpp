#include "ColorAdjustLink.h"

// The dialog's procedure comes with the dialog, in files of its own. Until
// it does, the dialog ends at once as a Cancel would, and the page re-checks
// what a cancelled dialog leaves. Wiring it is this body:
//     return RunSubDialog(page, ColorAdjustDlgProc, kColorAdjustTemplate);
INT_PTR RunColorAdjustDialog(HWND) { return 0; }
