// Binds the function pointers of a caller's record to the exports of a
// library loaded at run time, from one table of rows (export name, field):
//
//   if (const char* missing = BindExports(module, {{"RzInit", init}, {"RzEnd", end}}))
//       report(missing);
//
// The module comes from its owner, which keeps the library loaded while
// the bound pointers are in use.
#pragma once
#include <windows.h>

#include "Owners.h"

#include <initializer_list>

class ExportRow {
public:
    // The name may also be an ordinal (MAKEINTRESOURCEA).
    template <class F>
    ExportRow(const char* name, F& field)
        : m_name(name), m_field(&field), m_store([](void* to, FARPROC proc) {
              *static_cast<F*>(to) = reinterpret_cast<F>(reinterpret_cast<void*>(proc));
          }) {}

    const char* name() const { return m_name; }
    // Stores the export, or null when the library lacks it; true when found.
    bool Bind(HMODULE module) const {
        const FARPROC proc = module != nullptr ? GetProcAddress(module, m_name) : nullptr;
        m_store(m_field, proc);
        return proc != nullptr;
    }

private:
    const char* m_name;
    void* m_field;
    void (*m_store)(void*, FARPROC);
};

// Every row's field holds its export afterwards, null where the library
// lacks it. The name of the first export it lacks, or null when it has
// them all (and for no module, the first row's name).
inline const char* BindExports(const ModuleOwner& module, std::initializer_list<ExportRow> rows) {
    const char* missing = nullptr;
    for (const ExportRow& row : rows)
        if (!row.Bind(module.get()) && missing == nullptr) missing = row.name();
    return missing;
}
