// A settings handle of the rendering module over a printer of the demo
// model, and the records it hands out, released when they go.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "driverentry/RenderBuilder.h"
#include "driverentry/RenderRecords.h"
#include "tests/common/SettingsSupport.h"

// The model of the rendering module's printers.
constexpr wchar_t kRender[] = L"QZDEMO-render.CFG";

// What a request carries besides the printer's record.
struct RequestParts {
    std::vector<BYTE> record;
    DorlanOptions options{};
    std::wstring firstName = L"first";
    std::wstring secondName = L"second";
    RenderCallerValue callerValue = 0x1234;
    bool withOptions = true;
};

// The record the settings tests start from, for the printer.
RequestParts PartsFor(const std::wstring& printer);

// A DorlanInfo made from the parts, destroyed with its records.
class Handle {
public:
    Handle(const std::wstring& printer, RequestParts parts);
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    DorlanInfo* get() const { return m_info; }
    DorlanRecord* record() const { return m_info->record; }
    RenderStructContext* context() const { return m_info->context; }
    // A record of the type, kept until the handle goes; null when refused.
    template <class T>
    T* Make(int type) {
        auto* made = reinterpret_cast<T*>(static_cast<LONG_PTR>(CreateStruct(type, m_info, nullptr, 0)));
        if (made != nullptr) m_made.push_back({type, made});
        return made;
    }

private:
    RequestParts m_parts;
    DorlanInfo* m_info = nullptr;
    std::vector<std::pair<int, void*>> m_made;
};

// The live render blocks are back where they were when this goes.
class NoLeak {
public:
    NoLeak() : m_before(RenderBlocksLive()) {}
    ~NoLeak();

private:
    LONG m_before;
};
