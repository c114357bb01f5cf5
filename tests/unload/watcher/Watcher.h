// The watcher library QZUNWTCH.DLL: loaded before the library it watches
// and never freed, it is detached after that library as the process ends,
// and checks then that the thread-local storage indexes it was given are
// still taken. Its verdict ends the process, as the exit code below.
#pragma once
#include <windows.h>

// False when the count is not 1 to 16: nothing is then watched, and the
// process ends as it would.
using WatchTakenIndexesFn = BOOL(WINAPI*)(const DWORD* indexes, int count);

constexpr DWORD kWatchedIndexesTaken = 0x5154;
constexpr DWORD kWatchedIndexFreed = 0x5146;
