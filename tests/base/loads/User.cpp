// A library that imports qzb_leaf.dll by name.
#include <windows.h>

extern "C" __declspec(dllimport) int WINAPI QzbLeafValue();

extern "C" __declspec(dllexport) int WINAPI QzbUserValue() { return QzbLeafValue() + 1; }
