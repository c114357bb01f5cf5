// Owners of COM references, BSTRs and VARIANTs for the provider's code.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <new>
#include <utility>

template <class T>
class ComRef {
public:
    ComRef() = default;
    // Takes over the reference the caller holds.
    explicit ComRef(T* pointer) : m_p(pointer) {}
    ComRef(const ComRef& other) : m_p(other.m_p) {
        if (m_p != nullptr) m_p->AddRef();
    }
    ComRef(ComRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComRef() { Reset(); }
    ComRef& operator=(ComRef other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // A new reference on a pointer that stays the caller's.
    static ComRef Share(T* pointer) {
        if (pointer != nullptr) pointer->AddRef();
        return ComRef(pointer);
    }

    void Reset() {
        if (m_p != nullptr) std::exchange(m_p, nullptr)->Release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For an out argument: the current reference goes first.
    T** Put() {
        Reset();
        return &m_p;
    }
    T* Detach() { return std::exchange(m_p, nullptr); }

    // Another interface of the same object; empty when it has none.
    template <class U>
    ComRef<U> As(REFIID iid) const {
        ComRef<U> other;
        if (m_p != nullptr && FAILED(m_p->QueryInterface(iid, reinterpret_cast<void**>(other.Put())))) other.Reset();
        return other;
    }

private:
    T* m_p = nullptr;
};

// A BSTR of our own; a failed allocation of a text raises std::bad_alloc,
// which the provider's COM boundary turns into E_FAIL.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text) : m_s(SysAllocString(text)) {
        if (m_s == nullptr && text != nullptr) throw std::bad_alloc();
    }
    Bstr(const wchar_t* text, size_t length) : m_s(SysAllocStringLen(text, static_cast<UINT>(length))) {
        if (m_s == nullptr) throw std::bad_alloc();
    }
    ~Bstr() { SysFreeString(m_s); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return m_s; }
    BSTR* Put() {
        SysFreeString(std::exchange(m_s, nullptr));
        return &m_s;
    }
    // Never null.
    const wchar_t* c_str() const { return m_s != nullptr ? m_s : L""; }
    size_t length() const { return m_s != nullptr ? SysStringLen(m_s) : 0; }

private:
    BSTR m_s = nullptr;
};

class Variant {
public:
    Variant() { VariantInit(&m_v); }
    ~Variant() { VariantClear(&m_v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    VARIANT* out() {
        VariantClear(&m_v);
        return &m_v;
    }
    const VARIANT& get() const { return m_v; }
    // A string value that the variant owns.
    void SetText(const wchar_t* text) {
        VariantClear(&m_v);
        m_v.bstrVal = SysAllocString(text);
        if (m_v.bstrVal == nullptr) throw std::bad_alloc();
        m_v.vt = VT_BSTR;
    }

private:
    VARIANT m_v;
};
