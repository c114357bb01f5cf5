// A pointer-sized value of each thread, kept in a thread-local storage
// index of the platform that the slot takes on first use: the compiler's
// thread-local storage goes through the thread library, whose index a
// library unloaded and loaded again would take anew each time. In a
// deliverable library the index is given back at its unload with every
// other index it took (deliverables/RuntimeRelease.cpp), which clears
// the value on every thread; in a program it lasts the process.
// Constant-initialised, so usable from any static's initialisation.
#pragma once
#include <windows.h>

#include <atomic>

class ThreadSlot {
public:
    constexpr ThreadSlot() = default;
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    // The calling thread's value; null when it set none. The thread's last
    // error is kept.
    void* Get() const;
    // False when no index could be had: the value then stays null.
    bool Set(void* value);

private:
    // Guarded by m_lock while it is taken; read without it afterwards.
    std::atomic<DWORD> m_index{TLS_OUT_OF_INDEXES};
    SRWLOCK m_lock = SRWLOCK_INIT;
};
