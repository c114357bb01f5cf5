// What the statically linked runtime takes in each loaded instance of the
// library, given back when the library is unloaded: a library the spooler
// loads and frees job after job would otherwise use up the process's
// thread-local storage indexes and handles and grow its heap.
// - The compiler's emulated thread-local storage, where the C++ runtime
//   keeps each thread's exception state, is served here from one index of
//   the library's own. The runtime's own version goes through the thread
//   library, which takes in each instance an index, two semaphores and a
//   record of each thread that threw, none of which anything outside it
//   can give back. Each thread's variables are freed when the thread ends
//   and, for the threads still running, at the unload.
// - Every thread-local storage index the library takes (this one, its
//   thread slots', the thread library's should anything still reach it)
//   is recorded: the link routes the library's TlsAlloc calls through
//   RecordingTlsAlloc (the --wrap of the import in
//   deliverables/CMakeLists.txt).
// - The C++ runtime sets aside a pool for exceptions thrown when memory is
//   short as the library starts (some 70 KiB).
// - In the 32-bit build the runtime's unwinder registers the library's
//   exception tables as it starts, through the thread library, which makes
//   a record of the loading thread (a thread handle and an event). The
//   thread library's own end of a thread gives it back right after the
//   registration, as the library may be freed on another thread, and
//   gives back the unloading thread's should it have one.
// All is given back as the last step of an unload, after the static
// objects' destructors, which may still throw. Nothing is given back when
// the process ends: it all ends with it, and the threads killed by the
// exit may have left the heap or the lists locked. The runtime runs the
// step at every detach, and the loader's callback below is handed a null
// last argument at every detach, the process's end included: the loader's
// own flag tells the end apart, read through an import, since nothing may
// be looked up by then.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace __gnu_cxx {
// The C++ runtime's own release of its exception pool (libstdc++).
void __freeres() noexcept;
}  // namespace __gnu_cxx

#if !defined(_WIN64)
// The thread library's callback of the loader (winpthreads).
extern "C" const PIMAGE_TLS_CALLBACK __xl_f;
#endif

// True from the start of the process's end on (ntdll).
extern "C" __declspec(dllimport) BOOLEAN NTAPI RtlDllShutdownInProgress();

namespace {

// The indexes one instance takes. An index past the table stays taken.
constexpr LONG kMostIndexes = 16;
DWORD g_taken[kMostIndexes] = {};
LONG g_takenCount = 0;

// The compiler's record of one emulated thread-local variable: its number
// (from 1) is given on first use.
struct EmulatedVariable {
    uintptr_t size;
    uintptr_t align;
    union {
        uintptr_t number;
        void* unused;
    } loc;
    void* initial;  // null: zero-filled
};

// One thread's variables, each made on its first use by the thread.
struct ThreadVariables {
    ThreadVariables* next;      // guarded by g_variablesLock
    ThreadVariables* previous;  // guarded by g_variablesLock
    uintptr_t count;            // the owning thread's, as is data
    void** data;
};

// Guarded by g_variablesLock: every thread's variables, the numbers given
// and the index, which is taken with the first number (read without the
// lock once a variable has its number).
SRWLOCK g_variablesLock = SRWLOCK_INIT;
ThreadVariables* g_threads = nullptr;
uintptr_t g_numbers = 0;
DWORD g_variablesIndex = TLS_OUT_OF_INDEXES;

void* Allocate(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }
void Free(void* block) { HeapFree(GetProcessHeap(), 0, block); }

// A variable's storage, aligned as asked, the heap's block kept before it.
void* NewStorage(const EmulatedVariable* variable) {
    const size_t align = variable->align > sizeof(void*) ? variable->align : sizeof(void*);
    BYTE* block = static_cast<BYTE*>(Allocate(variable->size + align + sizeof(void*)));
    if (block == nullptr) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
    BYTE* storage = reinterpret_cast<BYTE*>((first + align - 1) & ~static_cast<uintptr_t>(align - 1));
    reinterpret_cast<void**>(storage)[-1] = block;
    if (variable->initial != nullptr) std::memcpy(storage, variable->initial, variable->size);
    return storage;
}

void FreeVariables(ThreadVariables* thread) {
    for (uintptr_t i = 0; i < thread->count; ++i)
        if (thread->data[i] != nullptr) Free(static_cast<void**>(thread->data[i])[-1]);
    Free(thread->data);
    Free(thread);
}

// The calling thread's variables, room for `number` of them; null when
// memory is short.
ThreadVariables* VariablesOfThread(DWORD index, uintptr_t number) {
    auto* thread = static_cast<ThreadVariables*>(TlsGetValue(index));
    if (thread != nullptr && number <= thread->count) return thread;
    const uintptr_t count = number + 16;
    void** data = static_cast<void**>(Allocate(count * sizeof(void*)));
    if (data == nullptr) return nullptr;
    if (thread != nullptr) {
        std::memcpy(data, thread->data, thread->count * sizeof(void*));
        Free(thread->data);
        thread->data = data;
        thread->count = count;
        return thread;
    }
    thread = static_cast<ThreadVariables*>(Allocate(sizeof(ThreadVariables)));
    if (thread == nullptr) {
        Free(data);
        return nullptr;
    }
    thread->data = data;
    thread->count = count;
    AcquireSRWLockExclusive(&g_variablesLock);
    thread->next = g_threads;
    if (g_threads != nullptr) g_threads->previous = thread;
    g_threads = thread;
    ReleaseSRWLockExclusive(&g_variablesLock);
    TlsSetValue(index, thread);
    return thread;
}

void EndThreadVariables() {
    const DWORD index = __atomic_load_n(&g_variablesIndex, __ATOMIC_ACQUIRE);
    if (index == TLS_OUT_OF_INDEXES) return;
    auto* thread = static_cast<ThreadVariables*>(TlsGetValue(index));
    if (thread == nullptr) return;
    TlsSetValue(index, nullptr);
    AcquireSRWLockExclusive(&g_variablesLock);
    if (thread->previous != nullptr)
        thread->previous->next = thread->next;
    else
        g_threads = thread->next;
    if (thread->next != nullptr) thread->next->previous = thread->previous;
    ReleaseSRWLockExclusive(&g_variablesLock);
    FreeVariables(thread);
}

}  // namespace

extern "C" {

// The entries the compiler's code calls for an emulated thread-local
// variable (GCC's ABI), which the compiler declares itself.
void* __emutls_get_address(void* record) {
    auto* variable = static_cast<EmulatedVariable*>(record);
    // The caller may yet read a last error set before it threw.
    const DWORD error = GetLastError();
    uintptr_t number = __atomic_load_n(&variable->loc.number, __ATOMIC_ACQUIRE);
    if (number == 0) {
        AcquireSRWLockExclusive(&g_variablesLock);
        if (g_variablesIndex == TLS_OUT_OF_INDEXES) __atomic_store_n(&g_variablesIndex, TlsAlloc(), __ATOMIC_RELEASE);
        number = variable->loc.number;
        if (number == 0 && g_variablesIndex != TLS_OUT_OF_INDEXES) {
            number = ++g_numbers;
            __atomic_store_n(&variable->loc.number, number, __ATOMIC_RELEASE);
        }
        ReleaseSRWLockExclusive(&g_variablesLock);
        // As the runtime's own does: its callers have no failure to give.
        if (number == 0) abort();
    }
    ThreadVariables* thread = VariablesOfThread(__atomic_load_n(&g_variablesIndex, __ATOMIC_ACQUIRE), number);
    if (thread == nullptr) abort();
    void*& storage = thread->data[number - 1];
    if (storage == nullptr) storage = NewStorage(variable);
    if (storage == nullptr) abort();
    SetLastError(error);
    return storage;
}

void __emutls_register_common(void* record, uintptr_t size, uintptr_t align, void* initial) {
    auto* variable = static_cast<EmulatedVariable*>(record);
    if (variable->size < size) {
        variable->size = size;
        variable->initial = nullptr;
    }
    if (variable->align < align) variable->align = align;
    if (initial != nullptr && size == variable->size) variable->initial = initial;
}

DWORD WINAPI RecordingTlsAlloc();

// The linker's names for the import the runtime and the library call, and
// for the real one behind it.
#if defined(_WIN64)
extern DWORD(WINAPI* const RealTlsAlloc)() __asm__("__real___imp_TlsAlloc");
extern __attribute__((used)) DWORD(WINAPI* const RoutedTlsAlloc)() __asm__("__wrap___imp_TlsAlloc") = RecordingTlsAlloc;
#else
extern DWORD(WINAPI* const RealTlsAlloc)() __asm__("___real__imp__TlsAlloc@0");
extern __attribute__((used)) DWORD(WINAPI* const RoutedTlsAlloc)() __asm__("___wrap__imp__TlsAlloc@0") =
    RecordingTlsAlloc;
#endif

DWORD WINAPI RecordingTlsAlloc() {
    const DWORD index = RealTlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) return index;
    const LONG slot = InterlockedIncrement(&g_takenCount) - 1;
    if (slot < kMostIndexes) g_taken[slot] = index;
    return index;
}

}  // extern "C"

namespace {

void ReleaseRuntime() {
    if (RtlDllShutdownInProgress()) return;
    // No code of the library runs any more: every thread's variables go.
    while (g_threads != nullptr) {
        ThreadVariables* thread = g_threads;
        g_threads = thread->next;
        FreeVariables(thread);
    }
#if !defined(_WIN64)
    __xl_f(nullptr, DLL_THREAD_DETACH, nullptr);
#endif
    const LONG count = g_takenCount < kMostIndexes ? g_takenCount : kMostIndexes;
    for (LONG i = 0; i < count; ++i) TlsFree(g_taken[i]);
    g_takenCount = 0;
    __gnu_cxx::__freeres();
}

// Run right after the unwinder's registration, the first of the runtime's
// constructors, and before any static object's: the release, registered
// here, runs after their destructors.
__attribute__((constructor(101))) void RegisterRelease() {
#if !defined(_WIN64)
    __xl_f(nullptr, DLL_THREAD_DETACH, nullptr);
#endif
    atexit(ReleaseRuntime);
}

// Called before DllMain at each attach and detach, of the process and of
// each thread: a library that has it keeps its threads' notices.
void WINAPI OnLoaderNotice(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_DETACH) EndThreadVariables();
}

}  // namespace

// The loader calls what lies between the runtime's first and last entry of
// these sections.
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK qz_loader_notice = OnLoaderNotice;
