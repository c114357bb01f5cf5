// qzhost commands that call the driver library's printer-interface exports
// on an installed printer the way the print subsystem calls them.
#pragma once

int ShowCapabilities(const wchar_t* printerName);
int ShowConversions(const wchar_t* printerName);
int RunUpgrade(const wchar_t* printerName);
