// Calls into outside code (the communication library, the progress library,
// the RPC run time) whose faults must not end the process. A structured
// exception that nothing below the guarded call handles ends that call
// instead, as an __except block would: the frames of the outside code are
// unwound and the caller goes on. The guard is a frame-based handler, so an
// exception that the outside code handles itself never reaches it.
#pragma once
#include <windows.h>
#include <type_traits>

namespace FaultGuard {

using Thunk = void (*)(void* context);

// Runs thunk(context); false when it ended by an exception. The thunk must
// not throw C++ exceptions of its own.
bool Run(Thunk thunk, void* context);

// Code of the last exception that ended a guarded call in the process.
DWORD LastExceptionCode();

}  // namespace FaultGuard

// Runs `call` under the guard; false when it faulted.
template <class Call>
bool RunGuarded(Call&& call) {
    using Stored = typename std::remove_reference<Call>::type;
    return FaultGuard::Run([](void* context) { (*static_cast<Stored*>(context))(); }, &call);
}

// The result of `call`, or `faultResult` when it faulted.
template <class Result, class Call>
Result GuardedResult(Result faultResult, Call&& call) {
    Result result = faultResult;
    if (!RunGuarded([&] { result = call(); })) result = faultResult;
    return result;
}
