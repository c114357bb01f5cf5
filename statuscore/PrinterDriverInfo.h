// The files of a printer's driver as the print spooler reports them.
#pragma once
#include "RefString.h"

struct DriverFiles {
    CRefString driverName;
    CRefString driverDir;  // folder of the driver file, no trailing backslash
    CRefString dataFile;   // full path when the folder is known
};

bool GetDriverFilesByPrinter(const CRefString& printerName, DriverFiles& files);
// The first installed driver whose name matches exactly (case counts).
bool GetDriverFilesByDriver(const CRefString& driverName, DriverFiles& files);
// Full path of the setup-data file that the driver data file names.
CRefString SetupDataFileOf(const DriverFiles& files);
