// Pictures of the paper page and its sub-dialogs, handed to the screens
// program's camera.
#pragma once
#include <windows.h>

#include "SheetScreens.h"

void ShowPaperScreens(const SheetCamera& shoot);
