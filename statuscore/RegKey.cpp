/*
 * Opens, creates, enumerates, reads, writes and deletes registry keys, with one open handle per
 * object. Opening or creating first closes the old key and records the access mask; the reading
 * and writing methods then test m_open and give an empty result, a default or false when no key is
 * open. Text reads on both paths, direct and through the broker, share ReadText, which takes the
 * actual query as a callable. The broker variant joins a session while it is constructed and
 * leaves it in its own Close, after the broker has closed the key.
 */
#include "RegKey.h"
#include "Qzkapa.h"
#include <atomic>
#include <memory>
#include <new>

namespace {

// Holds a name buffer of the process heap for one enumeration step.
class HeapText {
public:
    // A failed allocation leaves m_text null, so get() has to be tested before the buffer is used.
    explicit HeapText(DWORD characters)
        : m_text(static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, characters * sizeof(wchar_t)))) {}
    ~HeapText() {
        if (m_text) HeapFree(GetProcessHeap(), 0, m_text);
    }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
    wchar_t* get() const { return m_text; }

private:
    wchar_t* m_text;
};

// In characters, with the terminating zero: a key name has at most 255 characters, so it fits.
constexpr DWORD kNameRoom = 256;

// Atomic, so it can be swapped while other threads open keys. Open loads it once per call, so the
// pointer tested is the pointer called.
std::atomic<RegKeyOpenSeam> g_openSeam{nullptr};

}  // namespace

RegKeyOpenSeam SetRegKeyOpenSeam(RegKeyOpenSeam seam) { return g_openSeam.exchange(seam); }

RegKeyWrapper::RegKeyWrapper(HKEY root, const wchar_t* subkey, bool create, REGSAM access) {
    if (create)
        Create(root, subkey, access ? access : KEY_ALL_ACCESS);
    else
        Open(root, subkey, access ? access : KEY_READ);
}

RegKeyWrapper::~RegKeyWrapper() { Close(); }

bool RegKeyWrapper::Create(HKEY root, const wchar_t* subkey, REGSAM access) {
    Close();
    m_access = access;
    DWORD disposition = 0;
    m_open = RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, m_key.put(),
                             &disposition) == ERROR_SUCCESS;
    // A failed call leaves no key to close, so the owner is emptied without closing anything.
    if (!m_open) m_key.release();
    // A key that already existed is opened too, but its disposition differs, so the answer is
    // false while m_open is set.
    return m_open && disposition == REG_CREATED_NEW_KEY;
}

bool RegKeyWrapper::Open(HKEY root, const wchar_t* subkey, REGSAM access) {
    Close();
    m_access = access;
    if (const RegKeyOpenSeam seam = g_openSeam.load()) seam(root, subkey, access);
    m_open = RegOpenKeyExW(root, subkey, 0, access, m_key.put()) == ERROR_SUCCESS;
    if (!m_open) m_key.release();
    return m_open;
}

void RegKeyWrapper::Close() {
    m_key.reset();
    m_open = 0;
}

CRefString RegKeyWrapper::EnumKey(DWORD index) {
    if (!m_open) return CRefString();
    HeapText name(kNameRoom), className(kNameRoom);
    if (!name.get() || !className.get()) return CRefString();
    DWORD nameLength = kNameRoom, classLength = kNameRoom;
    if (RegEnumKeyExW(m_key.get(), index, name.get(), &nameLength, nullptr, className.get(), &classLength, nullptr) !=
        ERROR_SUCCESS)
        return CRefString();
    return CRefString(name.get());
}

CRefString RegKeyWrapper::EnumValue(DWORD index) {
    if (!m_open) return CRefString();
    HeapText name(kNameRoom);
    if (!name.get()) return CRefString();
    DWORD nameLength = kNameRoom;
    if (RegEnumValueW(m_key.get(), index, name.get(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return CRefString();
    return CRefString(name.get());
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. A failure on the
// way gives false, and the subkeys deleted until then stay deleted.
bool RegKeyWrapper::DeleteKeyTree(const wchar_t* subkey) {
    if (!m_open || !subkey) return false;
    {
        // The inner scope closes the child before its key is deleted below; a deleted key lingers
        // until its last handle is closed.
        RegKeyWrapper child;
        if (!child.Open(m_key.get(), subkey, m_access)) return false;
        // Asks for index 0 each time, since a deletion moves the others down. With A, B and C, a
        // rising index would delete A, then find C at index 1 and miss B.
        for (CRefString first = child.EnumKey(0); !first.IsEmpty(); first = child.EnumKey(0))
            if (!child.DeleteKeyTree(first)) return false;
    }
    return RegDeleteKeyW(m_key.get(), subkey) == ERROR_SUCCESS;
}

template <class Query>
bool RegKeyWrapper::ReadText(Query query, CRefString& text, DWORD size) {
    if (size == 0 && query(nullptr, &size) != ERROR_SUCCESS) return false;
    // Keeps the additions of 2 and 6 far from wrapping around in a DWORD.
    if (size > 0x7FFFFFF0) return false;
    // The read may fill size + 2 bytes; zeros past that end the text, also
    // after an odd count.
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size + 6]());
    if (!buffer) return false;
    // With size 5 the query may fill 7 of the 11 zeroed bytes; the character at bytes 8 and 9 is
    // then still zero. A value that has outgrown this room fails the query, and the caller's text
    // stays as it was.
    DWORD room = size + 2;
    if (query(buffer.get(), &room) != ERROR_SUCCESS) return false;
    text = reinterpret_cast<const wchar_t*>(buffer.get());
    return true;
}

bool RegKeyWrapper::ReadString(const wchar_t* name, CRefString& text, DWORD size) {
    if (!m_open) return false;
    const auto query = [&](BYTE* data, DWORD* bytes) {
        return RegQueryValueExW(m_key.get(), name, nullptr, nullptr, data, bytes);
    };
    return ReadText(query, text, size);
}

CRefString RegKeyWrapper::QueryString(const wchar_t* name, const wchar_t* defaultText, DWORD size) {
    CRefString text;
    if (!ReadString(name, text, size)) text = defaultText;
    return text;
}

bool RegKeyWrapper::SetString(const wchar_t* name, const wchar_t* text) {
    if (!m_open) return false;
    if (!text) text = L"";
    // The registry wants bytes with the terminating zero counted: "ab" is stored as 6.
    DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueExW(m_key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

DWORD RegKeyWrapper::QueryDword(const wchar_t* name, DWORD defaultValue) {
    if (!m_open) return defaultValue;
    // On input, size tells the room in cell, so a value longer than 4 bytes fails and gives the
    // default.
    DWORD cell = defaultValue, size = sizeof(cell);
    if (RegQueryValueExW(m_key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&cell), &size) != ERROR_SUCCESS)
        return defaultValue;
    return cell;
}

bool RegKeyWrapper::SetDword(const wchar_t* name, DWORD value) {
    if (!m_open) return false;
    return RegSetValueExW(m_key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
           ERROR_SUCCESS;
}

DWORD RegKeyWrapper::GetStatusSize() {
    DWORD size = 0;
    if (!m_open || RegQueryValueExW(m_key.get(), L"Status", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return 0;
    return size;
}

BYTE* RegKeyWrapper::ReadStatusBlob(DWORD* size) {
    // Set first, so that each failure below leaves the caller with a size of 0.
    if (size) *size = 0;
    DWORD bytes = GetStatusSize();
    if (bytes == 0) return nullptr;
    BYTE* block = new (std::nothrow) BYTE[bytes];
    if (!block) return nullptr;
    // The call replaces bytes with the count really read, which is what the caller is told.
    if (RegQueryValueExW(m_key.get(), L"Status", nullptr, nullptr, block, &bytes) != ERROR_SUCCESS) {
        delete[] block;
        return nullptr;
    }
    if (size) *size = bytes;
    return block;
}

QzkapaRegKeyWrapper::QzkapaRegKeyWrapper(const wchar_t* subkey, REGSAM access) {
    m_access = access ? access : KEY_READ;
    // Fixed once here: m_viaBroker decides how the key is read and closed. It stays set when the
    // opening fails, so that Close still ends the session joined.
    m_viaBroker = QzkapaSessionJoin();
    const LONG result = m_viaBroker ? QzkapaBinding().OpenKey(HKEY_LOCAL_MACHINE, subkey, m_access, m_key.put())
                                    : RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, m_access, m_key.put());
    m_open = result == ERROR_SUCCESS;
    if (!m_open) m_key.release();
}

// Has to call this class's Close, as the base destructor would run the base one, which knows
// nothing of the broker; by then the owner is already empty.
QzkapaRegKeyWrapper::~QzkapaRegKeyWrapper() { Close(); }

void QzkapaRegKeyWrapper::Close() {
    // A key of the broker is closed by the broker.
    if (m_viaBroker && m_key) QzkapaBinding().CloseKey(m_key.release());
    m_key.reset();
    if (m_viaBroker) QzkapaSessionEnd();
    m_viaBroker = false;
    m_open = 0;
}

CRefString QzkapaRegKeyWrapper::QueryString(const wchar_t* name, const wchar_t* defaultText, DWORD size) {
    if (!m_viaBroker) return RegKeyWrapper::QueryString(name, defaultText, size);
    CRefString text;
    bool read = m_open && ReadText(
                              [&](BYTE* data, DWORD* bytes) {
                                  return QzkapaBinding().QueryValue(m_key.get(), name, data, bytes);
                              },
                              text, size);
    if (!read) text = defaultText;
    return text;
}

DWORD QzkapaRegKeyWrapper::QueryDword(const wchar_t* name) {
    if (!m_viaBroker) return RegKeyWrapper::QueryDword(name, 0);
    if (!m_open) return 0;
    DWORD cell = 0, size = sizeof(cell);
    if (QzkapaBinding().QueryValue(m_key.get(), name, reinterpret_cast<BYTE*>(&cell), &size) != ERROR_SUCCESS) return 0;
    return cell;
}
