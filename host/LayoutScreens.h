// Pictures of the layout page in a property sheet of its own, over a
// printer of the layout scenario with a text and a picture watermark added
// through the watermark library stand-in, and of its three sub-dialogs.
#pragma once
#include <windows.h>

#include "SheetScreens.h"

void ShowLayoutScreens(const SheetCamera& shoot);
