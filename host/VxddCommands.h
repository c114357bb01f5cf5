// qzhost vxdd: an outside program of the driver library's VXDD_ settings
// interface, working on a DEVMODE behind a caller record of its own.
#pragma once

int RunVxddClient(const wchar_t* printerName);
