// qzhost screens: a picture of every window and control the host can show,
// each in its main states, as PNG files.
#pragma once

// Writes the pictures into the folder (made when missing); 0 when every
// picture was written.
int RenderScreens(const wchar_t* folder);
