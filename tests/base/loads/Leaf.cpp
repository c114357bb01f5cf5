// A library that another imports: the tests place it where a load should
// or should not find it.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI QzbLeafValue() { return 42; }
