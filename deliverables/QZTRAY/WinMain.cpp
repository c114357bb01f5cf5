/*
 * The launcher's return value is the process's exit code.
 */
#include <windows.h>

#include "tray/TrayIconApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    return RunTrayLauncher(instance, commandLine);
}
