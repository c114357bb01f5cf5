/*
 * Runs test bodies on Win32 threads and drives a gate library through functions looked up by name.
 * A TestThread hands its body to the thread on the heap and frees it after a successful join, so a
 * stuck thread can outlive its object. GateControl keeps the library loaded and resets it at the
 * start; its calls do nothing, or report false or -1, when the library or the function is not
 * there.
 */
#include "ThreadTestSupport.h"
#include "TestSupport.h"

TestThread::TestThread(std::function<void()> body) : m_body(new std::function<void()>(std::move(body))) {
    m_handle = CreateThread(nullptr, 0, &TestThread::Main, m_body, 0, nullptr);
}

// The thread may still be using the body after the wait runs out, so the body is freed only after
// a join; otherwise it is left allocated. Closing the handle does not end the thread.
TestThread::~TestThread() {
    if (!m_joined) Join(kThreadWait);
    if (m_handle) CloseHandle(m_handle);
    if (m_joined) delete m_body;
}

// Once a join has succeeded, later calls return true without waiting. A thread that could not be
// created gives false at once.
bool TestThread::Join(DWORD milliseconds) {
    if (!m_joined) m_joined = m_handle && WaitForSingleObject(m_handle, milliseconds) == WAIT_OBJECT_0;
    return m_joined;
}

DWORD WINAPI TestThread::Main(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

GateControl::GateControl(const wchar_t* library) : m_module(LoadLibraryW(ProgramFolderFile(library).c_str())) {
    Reset();
}

// Release comes before FreeLibrary, so that a call held inside the gate is let go while the test
// still holds the module.
GateControl::~GateControl() {
    Release();
    if (m_module) FreeLibrary(m_module);
}

void GateControl::Hold(const char* call, DWORD id) {
    if (auto fn = Entry<void(WINAPI*)(const char*, DWORD)>("Gate_Hold")) fn(call, id);
}

void GateControl::Release() {
    if (auto fn = Entry<void(WINAPI*)()>("Gate_Release")) fn();
}

bool GateControl::WaitHeld(DWORD milliseconds) {
    auto fn = Entry<BOOL(WINAPI*)(DWORD)>("Gate_WaitHeld");
    return fn && fn(milliseconds);
}

bool GateControl::WaitHolderGone(DWORD milliseconds) {
    auto fn = Entry<BOOL(WINAPI*)(DWORD)>("Gate_WaitHolderGone");
    return fn && fn(milliseconds);
}

// -1 tells a missing gate from a call that was counted zero times.
LONG GateControl::Count(const char* call, DWORD id) {
    auto fn = Entry<LONG(WINAPI*)(const char*, DWORD)>("Gate_Count");
    return fn ? fn(call, id) : -1;
}

bool GateControl::WaitCount(const char* call, DWORD id, LONG count, DWORD milliseconds) {
    auto fn = Entry<BOOL(WINAPI*)(const char*, DWORD, LONG, DWORD)>("Gate_WaitCount");
    return fn && fn(call, id, count, milliseconds);
}

void GateControl::Reset() {
    if (auto fn = Entry<void(WINAPI*)()>("Gate_Reset")) fn();
}

void GateControl::BeginJob(DWORD spoolerJob, DWORD waitFlags) {
    if (auto fn = Entry<void(WINAPI*)(DWORD, DWORD)>("GateJob_Set")) fn(spoolerJob, waitFlags);
}

void GateControl::FinishJob() {
    if (auto fn = Entry<void(WINAPI*)()>("GateJob_End")) fn();
}
