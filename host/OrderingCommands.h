// qzhost ordering: what the status window does about ink ordering and the
// low-ink monitor, for given ink levels: the ordering program started with
// its argument file, its ink-order dialog found and answered with "Remind
// me later", and the low-ink monitor started once per ink and state.
#pragma once
#include <windows.h>

// `levels`: the percent left of cyan, magenta, yellow and black, comma
// separated (null: a default set with one ink low and one out).
int OrderingCommand(const wchar_t* printerName, const wchar_t* levels);

// The ordering service's setup of the driver (its ordering key and shop
// data), as the ordering road writes it; false when it cannot be written.
bool WriteOrderingConfiguration(const wchar_t* driverName);
// A visible ink-order dialog of another process; null when none shows.
HWND FindInkOrderDialog();
