// Function-scope trace into the machine-wide UTF-16 trace file, switched on
// per user, and the owner object of one critical section.
#pragma once
#include <windows.h>
#include "RefString.h"

// Reads the user's trace switch; the library does it once when it loads,
// with its profile values.
void LoadTraceSwitch();
bool IsTraceOn();
// Open scopes of the process (all threads share the one counter).
int TraceDepth();

class CFuncTrace {
public:
    explicit CFuncTrace(const wchar_t* scopeName);
    ~CFuncTrace();
    CFuncTrace(const CFuncTrace&) = delete;
    CFuncTrace& operator=(const CFuncTrace&) = delete;

    void Print(const wchar_t* format, ...);
    void Dump(const BYTE* bytes, int count, const wchar_t* title);
    // The characters of a dump's text with its line end: false when the
    // count is not positive or the text would not fit an int.
    static bool DumpLength(size_t titleLength, int count, int* length);

    // Full path of the trace file.
    static CRefString TraceFilePath();
    // "%04X;%04X;%5u:%02u.%03u; " of the ids and the tick count.
    static CRefString LinePrefix(DWORD processId, DWORD threadId, DWORD tick);

private:
    void PrintV(const wchar_t* format, va_list args);

    CRefString m_path;
    int m_depthSlot = 0;
    DWORD m_processId = 0;
    DWORD m_threadId = 0;
};

// The entered flag is the owner's bookkeeping, not guarded itself; the
// object is made and deleted by one thread while no other uses it.
class CCritSect {
public:
    CCritSect();
    virtual ~CCritSect();
    CCritSect(const CCritSect&) = delete;
    CCritSect& operator=(const CCritSect&) = delete;

    int Init();
    void Enter();
    void Leave();
    void Delete();

    int IsInitialised() const { return m_initialised; }
    int IsEntered() const { return m_entered; }

private:
    CRITICAL_SECTION m_section;
    int m_initialised = 0;
    int m_entered = 0;
};

// Holds a section for a scope.
class CCritSectLock {
public:
    explicit CCritSectLock(CCritSect& section) : m_section(section) { m_section.Enter(); }
    ~CCritSectLock() { m_section.Leave(); }
    CCritSectLock(const CCritSectLock&) = delete;
    CCritSectLock& operator=(const CCritSectLock&) = delete;

private:
    CCritSect& m_section;
};
