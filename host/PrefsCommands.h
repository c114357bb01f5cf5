// qzhost prefs: the printing preferences of a printer as the print
// subsystem shows them, through the driver library's sheet function and the
// common property-sheet library, with the main page driven by messages.
#pragma once
#include <windows.h>

// The road of a user: stored settings and one of them, the quality track
// bar, the media, a step of quality and black, then OK (or Cancel); prints
// what the page showed and which fields of the caller's record changed;
// then an application's DocumentPropertiesW on the printer, without and
// with a window. 0 when OK changed the record or Cancel left it as it was,
// and the application got its record.
int RunPreferences(const wchar_t* printerName, bool cancel);
