// What the weave tests share as callers of the library, over its public
// header alone: where the built DLLs are, a count of live heap blocks, and
// a callback that keeps what it receives.
#pragma once

#include "weave/RzApi.h"

#include <windows.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace weavetest {

inline std::wstring BinDir() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L"\\/"));
}

// Live blocks and bytes of the process heap, where global memory lives.
struct HeapUse {
    int blocks = 0;
    size_t bytes = 0;
    bool operator==(const HeapUse& o) const { return blocks == o.blocks && bytes == o.bytes; }
};

inline HeapUse Heap() {
    HeapUse u;
    PROCESS_HEAP_ENTRY e{};
    HANDLE h = GetProcessHeap();
    HeapLock(h);
    while (HeapWalk(h, &e))
        if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
            ++u.blocks;
            u.bytes += e.cbData;
        }
    HeapUnlock(h);
    return u;
}

// Whether running cycle leaves the heap as it found it. The heap keeps
// blocks of its own now and then (on a first use, or once a size has been
// asked for often), so a cycle that changes it is run again: only a cycle
// that changes it every time leaves memory behind.
template <class Cycle>
bool LeavesHeapAsItWas(Cycle cycle) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        HeapUse before = Heap();
        cycle();
        if (Heap() == before) return true;
    }
    return false;
}

struct Sink {
    struct Call {
        std::vector<uint8_t> bytes;
        DWORD cr;
        WORD more;
        void* record;
    };
    std::vector<Call> calls;
    INT_PTR answer = 1;

    static INT_PTR WINAPI Callback(const BYTE* b, DWORD n, DWORD cr, ULONGLONG user, WORD more, void* rec) {
        Sink* s = reinterpret_cast<Sink*>(user);
        s->calls.push_back({std::vector<uint8_t>(b, b + n), cr, more, rec});
        return s->answer;
    }
    RzClient Client(HMODULE module = nullptr, DWORD type = 3000) {
        return RzClient{module, reinterpret_cast<ULONGLONG>(this), &Sink::Callback, type};
    }
    std::vector<uint8_t> All() const {
        std::vector<uint8_t> v;
        for (const Call& c : calls) v.insert(v.end(), c.bytes.begin(), c.bytes.end());
        return v;
    }
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(uint8_t(b));
    return out;
}

}  // namespace weavetest
