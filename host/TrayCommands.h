// qzhost tray: the host plays the shell for the tray launcher.
#pragma once

// Installs a printer of the demo model under the name (the demo's own
// tray printer by default), makes a notification area, starts the
// launcher as the printer's start-up entry would and walks its menu, then
// deletes the printer and watches the launcher clean up and end. 0 when
// every step did what it should.
int RunTrayCommand(const wchar_t* printerName);

// The printer the tray road installs and deletes again.
extern const wchar_t kTrayPrinterName[];
