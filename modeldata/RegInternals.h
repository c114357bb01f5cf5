// What the parts of the registry store share: the names and codes it
// uses, the view helpers and the value-id table's rows (RegValueTable.cpp),
// which the broker binding (RegBroker.cpp) and the store (Reg.cpp) read.
#pragma once
#include <windows.h>

#include <cwchar>
#include <initializer_list>

#include "Reg.h"
#include "base/TextPath.h"

namespace reg_internal {

inline constexpr wchar_t kDataSection[] = L"User Mode Printer Driver Information";
#if defined(_WIN64)
inline constexpr wchar_t kBrokerKey[] = L"QZKAPA0164";
#else
inline constexpr wchar_t kBrokerKey[] = L"QZKAPA01";
#endif
inline constexpr wchar_t kMissing[] = L"Error";
inline constexpr wchar_t kMakerPrefix[] = L"SOFTWARE\\VEXOR";
inline constexpr wchar_t kBasePath[] = L"SOFTWARE\\VEXOR\\PRINTER";
inline constexpr wchar_t kLegacyPrefix[] = L"SOFTWARE\\VEXOR\\VQPrinter4";
inline constexpr wchar_t kPrintersPath[] = L"System\\CurrentControlSet\\control\\Print\\Printers\\";
inline constexpr wchar_t kElevationPolicyPath[] = L"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\";
inline constexpr wchar_t kCcmPlaceholder[] = L"\\XXXXXXXXXXXXXXXXXX";
inline constexpr REGSAM kWriteOpenAccess = 0x2001F;  // KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY
inline constexpr int kBrokerMissing = ERROR_INVALID_DATA;  // 13
inline constexpr int kNotAvailable = ERROR_FILE_NOT_FOUND;  // 2: uninitialised, unknown id, missing argument
inline constexpr DWORD kText = 520;  // bytes of a text value: 260 characters
// The value a registry link keeps its target in, and what a write answers
// when the key it would write is a link.
inline constexpr wchar_t kLinkValueName[] = L"SymbolicLinkValue";
inline constexpr int kLinkRefused = ERROR_ACCESS_DENIED;

// What the query of that value on a key says of it: a key that cannot be
// asked is taken for a link.
inline bool AnswersLink(LONG queried, DWORD type) {
    if (queried == ERROR_FILE_NOT_FOUND) return false;
    return (queried != ERROR_SUCCESS && queried != ERROR_MORE_DATA) || type == REG_LINK;
}

inline REGSAM ViewBits(int view) {
    switch (view) {
        case kView64: return KEY_WOW64_64KEY;
        case kView32: return KEY_WOW64_32KEY;
        default: return 0;
    }
}

// Runs a step once, or in both views for view 4: then 0 only when both
// steps succeed, else 1.
template <typename Step>
int ForViews(int view, Step step) {
    if (view == kViewBoth) {
        int first = step(kView64);
        int second = step(kView32);
        return first == 0 && second == 0 ? 0 : 1;
    }
    return step(view == kView64 || view == kView32 ? view : kViewDefault);
}

// A text value read into a buffer of capacity bytes ends within it.
inline void TerminateText(void* buffer, DWORD capacity, DWORD read) {
    auto* text = static_cast<wchar_t*>(buffer);
    DWORD chars = capacity / sizeof(wchar_t);
    if (chars == 0) return;
    DWORD readChars = read / sizeof(wchar_t);
    if (readChars > chars) readChars = chars;
    if (wmemchr(text, 0, readChars) != nullptr) return;
    text[readChars < chars ? readChars : chars - 1] = 0;
}

inline bool IsNt50() {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
}

// The value-id table and the store's other id lists, one row per id. The
// lists are those of the operations that know an id besides the table.
enum class RegRoot : unsigned char { Machine, User, Users };

enum RegList : unsigned {
    kInTable = 1u << 0,      // CReg::LookupValueId and the value-id operations
    kOlderRead = 1u << 1,    // CReg::QueryValue
    kOlderWrite = 1u << 2,   // CReg::SetValue
    kModelDelete = 1u << 3,  // CReg::DeleteValue, under the model key
    kPort = 1u << 4,         // the port and provider reads and writes
    kPortDelete = 1u << 5,   // CReg::DeletePortValue
    kDirectRead = 1u << 6,   // CReg::QueryValueDirect
    kDirectWrite = 1u << 7,  // CReg::SetValueDirect
};

struct RegValueRow {
    RegValue id;
    RegRoot root;
    RegKeyType key;
    const wchar_t* name;  // nullptr: the caller's; "": the key's default value
    DWORD type;           // REG_NONE: the caller's
    DWORD size;           // 0: the caller's
    unsigned lists;
};

// The row of an id that one of the lists knows, else nullptr.
const RegValueRow* FindRow(RegValueId id, unsigned lists);
HKEY RootKey(RegRoot root);

inline bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The ids 0 to 35 stand for the default value of their key.
inline bool IsKeyDefault(const RegValueRow& row) { return row.name != nullptr && row.name[0] == 0; }

// The older list writes the print-mode flag as binary data and reads it as
// a word; it keeps the caller's size for the serial number and the
// calibration file name.
inline DWORD OlderWriteType(const RegValueRow& row) { return row.id == kRegPmFlag ? REG_BINARY : row.type; }

inline DWORD OlderReadSize(const RegValueRow& row) {
    if (row.id == kRegSerialNo || row.id == kRegCalFn) return 0;
    if (row.id == kRegPmFlag) return 2;
    return row.size;
}

}  // namespace reg_internal
