#include "FaultGuard.h"

namespace {
// The process's, not each thread's: it only tells what ended the last
// guarded call, and a thread-local value would take the thread library's
// storage into the library.
LONG g_lastCode = 0;
}

#if defined(_WIN64)

// The guard frame: a function with an exception handler in its unwind
// information. On an exception below it the handler unwinds to the resume
// point, where the function returns 1 instead of 0.
extern "C" int QzFaultGuardCall(FaultGuard::Thunk thunk, void* context);
extern "C" void QzFaultGuardResume();

extern "C" EXCEPTION_DISPOSITION QzFaultGuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                     DISPATCHER_CONTEXT* dispatcher) {
    if (IS_UNWINDING(record->ExceptionFlags)) return ExceptionContinueSearch;
    InterlockedExchange(&g_lastCode, static_cast<LONG>(record->ExceptionCode));
    RtlUnwindEx(frame, reinterpret_cast<void*>(&QzFaultGuardResume), record, reinterpret_cast<void*>(1),
                dispatcher->ContextRecord, dispatcher->HistoryTable);
    return ExceptionContinueSearch;
}

asm(R"(
    .text
    .globl QzFaultGuardCall
    .def QzFaultGuardCall; .scl 2; .type 32; .endef
    .seh_proc QzFaultGuardCall
QzFaultGuardCall:
    pushq %rbp
    .seh_pushreg %rbp
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    .seh_handler QzFaultGuardHandler, @except
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
    .globl QzFaultGuardResume
QzFaultGuardResume:
    addq $32, %rsp
    popq %rbp
    retq
    .seh_endproc
)");

bool FaultGuard::Run(Thunk thunk, void* context) { return QzFaultGuardCall(thunk, context) == 0; }

#else

namespace {

// A registration on the thread's exception chain, with the place to go
// back to once the frames above it are unwound.
struct GuardFrame {
    GuardFrame* previous;
    void* handler;
    void* resume[5];
};

// The platform's unwind does not keep ebx, esi and edi.
__attribute__((noinline)) void UnwindTo(void* frame, EXCEPTION_RECORD* record) {
    asm volatile(
        "pushl %%ebx\n\t"
        "pushl %%esi\n\t"
        "pushl %%edi\n\t"
        "pushl $0\n\t"
        "pushl %1\n\t"
        "pushl $0\n\t"
        "pushl %0\n\t"
        "call _RtlUnwind@16\n\t"
        "popl %%edi\n\t"
        "popl %%esi\n\t"
        "popl %%ebx"
        :
        : "r"(frame), "r"(record)
        : "eax", "ecx", "edx", "memory", "cc");
}

extern "C" EXCEPTION_DISPOSITION __cdecl QzFaultGuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                             void*) {
    if (IS_UNWINDING(record->ExceptionFlags)) return ExceptionContinueSearch;
    InterlockedExchange(&g_lastCode, static_cast<LONG>(record->ExceptionCode));
    UnwindTo(frame, record);
    __builtin_longjmp(static_cast<GuardFrame*>(frame)->resume, 1);
}

__attribute__((noinline)) int GuardedCall(FaultGuard::Thunk thunk, void* context) {
    GuardFrame frame{};
    frame.handler = reinterpret_cast<void*>(&QzFaultGuardHandler);
    frame.previous = reinterpret_cast<GuardFrame*>(__readfsdword(0));
    __writefsdword(0, reinterpret_cast<DWORD>(&frame));
    int faulted = 0;
    if (__builtin_setjmp(frame.resume) == 0)
        thunk(context);
    else
        faulted = 1;
    __writefsdword(0, reinterpret_cast<DWORD>(frame.previous));
    return faulted;
}

}  // namespace

bool FaultGuard::Run(Thunk thunk, void* context) { return GuardedCall(thunk, context) == 0; }

#endif

DWORD FaultGuard::LastExceptionCode() { return static_cast<DWORD>(InterlockedCompareExchange(&g_lastCode, 0, 0)); }
