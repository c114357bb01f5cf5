// qzhost monitoring: the monitoring preferences of a printer opened through
// the status library's PrStartPreference as the tray launcher's status
// program would, driven by messages (the icon switched on and a picture
// chosen, a notification turned off, OK), with the registry values, the
// start-up entry and the launcher they bring; then switched off again.
// Last the driver's printing preferences through PrDocumentProperties, as
// the ordering program calls it, and a second call while they are open.
#pragma once

int MonitoringCommand(const wchar_t* printerName);
