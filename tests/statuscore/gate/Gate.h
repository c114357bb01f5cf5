// Outside libraries of the tests' own whose calls a test can hold inside
// the library until it lets them go, so that it can act while another
// thread is in the middle of a call. The tests reach the controls through
// GateControl, on the module the code under test loads.
#pragma once
#include <windows.h>

namespace gate {

// At the top of every entry point: counts the call (by name and, for the
// job-information calls, by id) and holds it when the test asked for it.
void Pass(const char* call, DWORD id = 0);

}  // namespace gate

// The controls, exported by each gate library.
extern "C" {
// The next call of that name and id is held until Gate_Release.
void WINAPI Gate_Hold(const char* call, DWORD id);
// Lets the held call, and any later one, go on.
void WINAPI Gate_Release();
// True once a held call is inside the library (within the time).
BOOL WINAPI Gate_WaitHeld(DWORD milliseconds);
// True once the thread of the held call has ended (within the time).
BOOL WINAPI Gate_WaitHolderGone(DWORD milliseconds);
// Calls of that name and id so far; Gate_WaitCount waits until there are
// at least `count` of them.
LONG WINAPI Gate_Count(const char* call, DWORD id);
BOOL WINAPI Gate_WaitCount(const char* call, DWORD id, LONG count, DWORD milliseconds);
// Forgets counts and holds.
void WINAPI Gate_Reset();
}
