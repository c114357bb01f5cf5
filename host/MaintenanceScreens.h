// Pictures of the maintenance page in a property sheet of its own, over a
// printer of the maintenance scenario, with its job folder dialog (a drive
// list and a folder tree) and its printer adjustment dialog showing the
// values the simulated printer reports.
#pragma once
#include <windows.h>

#include "SheetScreens.h"

void ShowMaintenanceScreens(const SheetCamera& shoot);
