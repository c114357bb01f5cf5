// Pictures of the colour adjustment dialog (colour controls, brightness,
// the advanced group), the media adjustment dialog, the custom settings
// dialog with a few stored settings and its name-conflict and rename
// dialogs, run by the driver library's own code over printers of the demo
// model.
#pragma once
#include "SheetScreens.h"

void ShowColourDialogScreens(const SheetCamera& shoot);
