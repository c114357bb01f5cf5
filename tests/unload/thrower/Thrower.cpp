// A library whose one export throws a C++ exception and catches it, as a
// failure road of the deliverables does (a file that cannot be read,
// memory short), linked as the deliverables are: what the runtime takes for
// a caught exception must be given back when it is unloaded.
#include <windows.h>

#include <stdexcept>

namespace {

__attribute__((noinline)) void Fail(int value) {
    if (value >= 0) throw std::runtime_error("the road fails");
}

}  // namespace

extern "C" int WINAPI ThrowAndCatch(int value) {
    try {
        Fail(value);
    } catch (const std::runtime_error&) {
        return value;
    }
    return -1;
}
