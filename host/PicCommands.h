// qzhost pic: an outside program of the driver library's application
// settings interface on an installed printer.
#pragma once

int RunPicClient(const wchar_t* printerName);
