// Owners of the platform's handles: each closes what it holds once, when
// it ends or is given another. release() hands the handle on to another
// owner (or to a caller that closes it) and leaves this one empty.
//
//   ModuleOwner library(LoadLibraryExW(path, nullptr, flags));
//   if (!library) return false;
//   KeyOwner key;
//   if (RegOpenKeyExW(root, name, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
//
// One whose close ends work (a printer's job) is closed with close(),
// which answers whether that worked. A handle is closed by hand only where
// the close is the function's own work and its result the answer
// (CReg::CloseKey, CReg::RoutedClose, CloseFileHandle), and in the
// registry broker's binding (statuscore/Qzkapa.cpp), constant-initialised
// and so without an owner member. A plain record (the sheet session's and
// its pages', a caller's, the ink meter's state block) keeps bare handles,
// which the one function that ends the record closes; the status library's
// windows and controls keep the fonts, brushes and icons that live as long
// as they do as plain members, deleted where replaced and destroyed. The
// illustration's drawing objects go through preview/PreviewGdi.h, which
// counts them for the tests; BindExports binds from an owned module.
//
// The printer owner needs winspool and the GDI owner gdi32 in the library
// that uses them; the others only what every program links.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <type_traits>

// Whether a kind's open answers the same handle again with one more
// reference (kCountsReferences), each to be closed once.
template <class Kind, class = void>
struct CountsReferences : std::false_type {};
template <class Kind>
struct CountsReferences<Kind, std::void_t<decltype(Kind::kCountsReferences)>>
    : std::bool_constant<Kind::kCountsReferences> {};

// One kind of handle: its type, its empty value, which values hold
// something and how it is closed.
template <class Kind>
class Owner {
public:
    using Handle = typename Kind::Handle;

    Owner() = default;
    explicit Owner(Handle handle) : m_handle(handle) {}
    ~Owner() { reset(); }
    Owner(Owner&& other) noexcept : m_handle(other.release()) {}
    Owner& operator=(Owner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    Handle get() const { return m_handle; }
    explicit operator bool() const { return Kind::Holds(m_handle); }

    // The handle, which the caller (or the owner it is given to) now
    // closes; this owner is empty.
    Handle release() {
        const Handle handle = m_handle;
        m_handle = Kind::Empty();
        return handle;
    }
    // Closes what is held and holds that handle instead. The held handle
    // given again is kept, unless each answer of its kind is a reference
    // of its own (a module loaded again): that one reference is closed.
    void reset(Handle handle = Kind::Empty()) {
        const Handle old = m_handle;
        m_handle = handle;
        if (Kind::Holds(old) && (old != handle || CountsReferences<Kind>::value)) Kind::Close(old);
    }
    // For a function that opens into an out-parameter: closes what is held
    // and lends the empty slot.
    Handle* put() {
        reset();
        return &m_handle;
    }
    // Closes what is held now and answers whether that worked (true when
    // nothing was held), for a kind whose close still finishes work, such
    // as a printer's, which ends the job's writes, or a written file's;
    // empty afterwards.
    bool close() {
        const Handle handle = release();
        return !Kind::Holds(handle) || Kind::Closed(handle);
    }

private:
    Handle m_handle = Kind::Empty();
};

namespace owner_kinds {

// LoadLibrary of a loaded module answers its handle with one more
// reference.
struct Module {
    using Handle = HMODULE;
    static constexpr bool kCountsReferences = true;
    static Handle Empty() { return nullptr; }
    static bool Holds(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { FreeLibrary(handle); }
};

// Files answer INVALID_HANDLE_VALUE where other kernel objects answer
// null: neither holds anything.
struct Kernel {
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static bool Holds(Handle handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { CloseHandle(handle); }
    static bool Closed(Handle handle) { return CloseHandle(handle) != FALSE; }
};

struct Printer {
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static bool Holds(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { ClosePrinter(handle); }
    static bool Closed(Handle handle) { return ClosePrinter(handle) != FALSE; }
};

// The predefined roots (HKEY_CURRENT_USER...) are never closed, so that a
// key that may be a root can be owned all the same.
struct Key {
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    static bool Holds(Handle handle) {
        return handle != nullptr &&
               !(reinterpret_cast<ULONG_PTR>(handle) >= reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) &&
                 reinterpret_cast<ULONG_PTR>(handle) <= reinterpret_cast<ULONG_PTR>(HKEY_CURRENT_USER_LOCAL_SETTINGS));
    }
    static void Close(Handle handle) { RegCloseKey(handle); }
};

template <class T>
struct Gdi {
    using Handle = T;
    static Handle Empty() { return nullptr; }
    static bool Holds(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { DeleteObject(handle); }
};

// A device context that was made (CreateCompatibleDC, CreateDCW,
// CreateICW), which is deleted rather than released to a window; gdi32,
// as for the GDI owner.
struct MadeDc {
    using Handle = HDC;
    static Handle Empty() { return nullptr; }
    static bool Holds(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { DeleteDC(handle); }
};

}  // namespace owner_kinds

using ModuleOwner = Owner<owner_kinds::Module>;
using HandleOwner = Owner<owner_kinds::Kernel>;
using PrinterOwner = Owner<owner_kinds::Printer>;
using KeyOwner = Owner<owner_kinds::Key>;
// A pen, brush, font, bitmap or region: GdiOwner<HBITMAP>.
template <class T>
using GdiOwner = Owner<owner_kinds::Gdi<T>>;
using DcOwner = Owner<owner_kinds::MadeDc>;

// Holds a named mutex for a scope, if it can be had within the wait; one
// whose owner ended holding it counts as had, since that owner left what
// it guards as it was. Made() is false when the mutex could neither be
// made nor opened; Held() is false then and after a wait that ran out.
class NamedMutexHold {
public:
    NamedMutexHold(const wchar_t* name, DWORD waitMs, SECURITY_ATTRIBUTES* attributes = nullptr)
        : m_mutex(CreateMutexW(attributes, FALSE, name)) {
        if (!m_mutex) return;
        const DWORD waited = WaitForSingleObject(m_mutex.get(), waitMs);
        m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~NamedMutexHold() { Release(); }
    NamedMutexHold(const NamedMutexHold&) = delete;
    NamedMutexHold& operator=(const NamedMutexHold&) = delete;

    bool Made() const { return static_cast<bool>(m_mutex); }
    bool Held() const { return m_held; }
    // Lets the mutex go before the scope ends.
    void Release() {
        if (m_held) ReleaseMutex(m_mutex.get());
        m_held = false;
    }

private:
    HandleOwner m_mutex;
    bool m_held = false;
};
