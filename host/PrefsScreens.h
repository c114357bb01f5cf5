// Pictures of the printing preferences of the demo printer (the main page
// in its main states, the device sheet), shown by the installed driver
// library through the common property-sheet library and handed to the
// screens program's camera.
#pragma once
#include "SheetScreens.h"

void ShowPreferencesScreens(const SheetCamera& shoot);
