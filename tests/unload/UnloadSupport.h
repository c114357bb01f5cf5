// What a process keeps across the loads of a library: its free thread-local
// storage indexes, its private bytes, its handles and the modules it holds,
// counted as a client of the libraries would see them.
#pragma once
#include <windows.h>

#include <vector>

// Wine's heaps commit memory in steps of 64 KiB.
constexpr long long kHeapStep = 64 * 1024;

// Every free index of the process, found by taking each with TlsAlloc and
// giving them all back: the first free index alone misleads, as one index
// given back low hides many taken above it.
std::vector<DWORD> FreeTlsIndexList();
size_t FreeTlsIndexes();

// The process's private bytes: its committed memory that no other process
// shares.
SIZE_T PrivateBytes();

// The handles the process holds.
DWORD HandleCount();

// How many references the process holds on a loaded module of that file
// name, found by giving them back one by one until it is gone: 0 when it
// is not loaded. Only for the end of a test: the module is unloaded.
int TakeModuleReferences(const wchar_t* fileName);
// Whether a module of that name or path is loaded, its count unchanged.
bool ModuleLoaded(const wchar_t* name);

// Runs this test program again in a child process with a filter of its
// tests (the disabled ones included) and waits for its end: false when it
// did not start, end within five minutes or reach the end of its tests,
// else its exit code in `code`.
bool RunTestsInChildProcess(const wchar_t* filter, DWORD& code);
