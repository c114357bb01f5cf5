// The print subsystem's events for the driver library: the spooler's driver
// and printer events when a printer is installed or removed, the document
// events of a job, and the rendering module's pre-print status.
#pragma once
#include <windows.h>

// The driver and printer events of an added driver and printer; 0 when
// they were sent.
int SendInstallEvents(const wchar_t* printerName);
// qzhost uninstall [printer]: the events of a deletion, then the printer
// and its driver removed.
int UninstallPrinter(const wchar_t* printerName);
// qzhost print [printer [preview]]: a job through its document events.
int PrintJob(const wchar_t* printerName, bool preview);
// qzhost preprint [printer [script...]]: the pre-print status while the
// simulated printer follows each script; without a printer, on the demo's
// pre-print printer, installed first.
int ShowPrePrintStatus(const wchar_t* printerName, int scriptCount, wchar_t** scripts);
