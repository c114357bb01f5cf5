// Threads, events and the gate libraries (gate/Gate.h) for the tests that
// drive the binding and the meter from several threads at once.
#pragma once
#include <windows.h>
#include <functional>

// Long enough for any thread that is not stuck.
constexpr DWORD kThreadWait = 30000;

constexpr wchar_t kGateVqLibrary[] = L"qzsc_gatevq.dll";
constexpr wchar_t kGateProgressLibrary[] = L"qzsc_gatepm.dll";

// The calling thread impersonates itself while this lives.
class SelfImpersonation {
public:
    explicit SelfImpersonation(SECURITY_IMPERSONATION_LEVEL level = SecurityImpersonation)
        : m_on(ImpersonateSelf(level) != FALSE) {}
    ~SelfImpersonation() {
        if (m_on) RevertToSelf();
    }
    SelfImpersonation(const SelfImpersonation&) = delete;
    SelfImpersonation& operator=(const SelfImpersonation&) = delete;
    bool On() const { return m_on; }

private:
    bool m_on;
};

class Event {
public:
    Event() : m_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(m_handle); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set() { SetEvent(m_handle); }
    bool Wait(DWORD milliseconds = kThreadWait) { return WaitForSingleObject(m_handle, milliseconds) == WAIT_OBJECT_0; }

private:
    HANDLE m_handle;
};

// A thread of the test. One that has not ended when the object goes is
// left running with its body (the test has failed on it already).
class TestThread {
public:
    explicit TestThread(std::function<void()> body);
    ~TestThread();
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;
    bool Join(DWORD milliseconds = kThreadWait);

private:
    static DWORD WINAPI Main(void* body);
    std::function<void()>* m_body;
    HANDLE m_handle = nullptr;
    bool m_joined = false;
};

// The controls of a gate library that the code under test loads from the
// test program's folder; the test holds the module, so its counts outlive
// the code's own loads and unloads.
class GateControl {
public:
    explicit GateControl(const wchar_t* library);
    // Lets any held call go and drops the test's hold on the module.
    ~GateControl();
    GateControl(const GateControl&) = delete;
    GateControl& operator=(const GateControl&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    void Hold(const char* call, DWORD id = 0);
    void Release();
    bool WaitHeld(DWORD milliseconds = kThreadWait);
    bool WaitHolderGone(DWORD milliseconds = kThreadWait);
    LONG Count(const char* call, DWORD id = 0);
    bool WaitCount(const char* call, DWORD id, LONG count, DWORD milliseconds = kThreadWait);
    void Reset();
    // The progress gate's job: its spooler id and the wait flags it shows.
    void BeginJob(DWORD spoolerJob, DWORD waitFlags);
    void FinishJob();

private:
    template <class Fn>
    Fn Entry(const char* name) const {
        return m_module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name))) : nullptr;
    }
    HMODULE m_module;
};
