// Owners of one open registry key: any root directly, or a machine-wide key
// read through the registry broker while a broker session is open.
#pragma once
#include <windows.h>
#include "RefString.h"
#include "base/Owners.h"

// Tests only: told the root, subkey and access of every open of a
// RegKeyWrapper before it is made, so a test sees which registry view a
// look-up names (Wine runs only the 64-bit build, whose plain access is
// already the native view). Null for none; answers the one it replaced.
using RegKeyOpenSeam = void (*)(HKEY root, const wchar_t* subkey, REGSAM access);
RegKeyOpenSeam SetRegKeyOpenSeam(RegKeyOpenSeam seam);

class RegKeyWrapper {
public:
    RegKeyWrapper() = default;
    // Access 0: KEY_ALL_ACCESS when creating, KEY_READ when opening.
    RegKeyWrapper(HKEY root, const wchar_t* subkey, bool create, REGSAM access = 0);
    virtual ~RegKeyWrapper();
    RegKeyWrapper(const RegKeyWrapper&) = delete;
    RegKeyWrapper& operator=(const RegKeyWrapper&) = delete;

    // True only when the key was newly created; IsOpen tells whether it is open.
    bool Create(HKEY root, const wchar_t* subkey, REGSAM access = KEY_ALL_ACCESS);
    bool Open(HKEY root, const wchar_t* subkey, REGSAM access = KEY_READ);
    void Close();

    // "" when not open, past the end or on error.
    CRefString EnumKey(DWORD index);
    CRefString EnumValue(DWORD index);
    bool DeleteKeyTree(const wchar_t* subkey);

    // Size 0 asks the value's size first; otherwise at most size + 2 bytes
    // are read. Anything but a successful read gives the default.
    CRefString QueryString(const wchar_t* name, const wchar_t* defaultText = L"", DWORD size = 0);
    // The same, telling a failed read apart from an empty text.
    bool ReadString(const wchar_t* name, CRefString& text, DWORD size = 0);
    bool SetString(const wchar_t* name, const wchar_t* text);
    DWORD QueryDword(const wchar_t* name, DWORD defaultValue);
    DWORD QueryDwordOrNone(const wchar_t* name) { return QueryDword(name, static_cast<DWORD>(-1)); }
    bool SetDword(const wchar_t* name, DWORD value);

    // The value "Status": the printer's last raw status reply.
    DWORD GetStatusSize();
    // A new block (delete[] by the caller) of GetStatusSize bytes, or null.
    BYTE* ReadStatusBlob(DWORD* size = nullptr);

    HKEY GetKey() const { return m_key.get(); }
    int IsOpen() const { return m_open; }
    REGSAM GetAccess() const { return m_access; }

protected:
    // Reads a value through `query`, the size first when none is given.
    template <class Query>
    bool ReadText(Query query, CRefString& text, DWORD size);

    KeyOwner m_key;
    int m_open = 0;
    REGSAM m_access = 0;
};

// A read-only key under HKEY_LOCAL_MACHINE, opened through the registry
// broker when a session is open at its opening, else directly; it is read
// and closed the way it was opened, and one opened through the broker
// holds the session (and so the library) until it is closed.
class QzkapaRegKeyWrapper : public RegKeyWrapper {
public:
    // Access 0 means KEY_READ.
    explicit QzkapaRegKeyWrapper(const wchar_t* subkey, REGSAM access = 0);
    ~QzkapaRegKeyWrapper() override;

    void Close();
    CRefString QueryString(const wchar_t* name, const wchar_t* defaultText = L"", DWORD size = 0);
    DWORD QueryDword(const wchar_t* name);

private:
    bool m_viaBroker = false;
};
