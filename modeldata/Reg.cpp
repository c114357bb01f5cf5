// The registry store's reads and writes: by value id, by the older id
// lists, the port values, the direct ids, whole keys and the
// application-interface data.
#include "Reg.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#include "Flnx.h"
#include "RegInternals.h"
#include "VXFile.h"
#include "base/FileCache.h"
#include "base/OpenSecurity.h"
#include "base/StringHelpers.h"
#include "base/TextPath.h"

using namespace reg_internal;

// ------------------------------------------------------ reads and writes

int CReg::ReadAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, void* buffer, DWORD* size, int view,
                 int mode, bool queryWithoutBuffer, DWORD textType) {
    // A read looks in one view only. Just kView64 and kView32 add a view flag; kViewDefault and
    // kViewBoth pass 0, which leaves the choice to the process's own view.
    REGSAM bits = (view == kView64 || view == kView32) ? ViewBits(view) : 0;
    OpenedKey key;
    LONG r = RoutedOpen(root, keyPath, KEY_READ | bits, mode, key);
    if (r != ERROR_SUCCESS) return r;
    // With no value name, no size, or a null buffer while queryWithoutBuffer is false, the value
    // is not read and *size stays as it was. The result then only tells whether the key opens.
    if (valueName != nullptr && size != nullptr && (buffer != nullptr || queryWithoutBuffer)) {
        // The query is handed size itself, so the room the caller gave must be kept first;
        // TerminateText needs both the room and the length that came back.
        DWORD capacity = *size;
        r = RoutedQuery(key, valueName, buffer, size);
        // The registry may hold a REG_SZ without its closing zero. The test is on the type the
        // caller expects, not on the type stored.
        if (r == ERROR_SUCCESS && buffer != nullptr && textType == REG_SZ) TerminateText(buffer, capacity, *size);
    }
    RoutedClose(key);
    return r;
}

// Tries to open the key first and creates it only when the open reports ERROR_FILE_NOT_FOUND; any
// other error goes straight back, so a refused key is not created anew.
int CReg::WriteOneView(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                       DWORD size, int view, int mode) {
    REGSAM bits = ViewBits(view);
    OpenedKey key;
    LONG r = OpenForWrite(root, keyPath, kWriteOpenAccess | bits, mode, key);
    if (r == ERROR_FILE_NOT_FOUND) {
        // This call comes first because creating a key that exists only opens it, and security
        // attributes count only at creation. A missing key under HKEY_LOCAL_MACHINE thus gets the
        // shared-object security, which the create below, with null attributes, would not give it.
        // The result is not tested: the create below decides.
        CreateKeyWithAclViews(keyPath, nullptr, view, mode);
        r = CreateForWrite(root, keyPath, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | bits, nullptr, nullptr, mode, key);
    }
    if (r != ERROR_SUCCESS) return r;
    // Null data writes no value, yet the key has been opened or created by now and the result is
    // success.
    if (data != nullptr) r = RoutedSet(key, valueName, type, data, size);
    RoutedClose(key);
    return r;
}

// Each view is written on its own, with its own open, possible creation and close, so one view may
// have the value while the other failed.
int CReg::WriteAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                  DWORD size, int view, int mode) {
    return ForViews(view, [&](int oneView) {
        return WriteOneView(root, keyPath, valueName, type, data, size, oneView, mode);
    });
}

int CReg::DeleteValueAt(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, int view, int mode) {
    return ForViews(view, [&](int oneView) {
        OpenedKey key;
        // Unlike a write, a delete creates nothing: a key that is missing in this view gives back
        // the error of the open.
        LONG r = OpenForWrite(root, keyPath, KEY_READ | KEY_SET_VALUE | ViewBits(oneView), mode, key);
        if (r != ERROR_SUCCESS) return static_cast<int>(r);
        r = RoutedDeleteValue(key, valueName);
        RoutedClose(key);
        return static_cast<int>(r);
    });
}

// The legacy port-key rule: a skipped read reports that nothing was read.
static int SkipLegacyRead(void* buffer, DWORD* size) {
    // On entry *size must be the true byte size of the buffer, as that many bytes are cleared, and
    // it is set to 0 only afterwards. A 64-byte buffer comes back as 64 zero bytes with *size 0
    // and a result of 0, which callers see as success.
    if (size != nullptr) {
        if (buffer != nullptr) std::memset(buffer, 0, *size);
        *size = 0;
    }
    return 0;
}

// CheckLegacyPortKey decides in three ways: below 0 the read is skipped, above 0 it takes
// kRouteDirect, and 0 leaves the route to the path. WriteByRule, DeleteValueByRule and the
// port-key methods follow the same rule. As queryWithoutBuffer is false here, a null buffer does
// not ask for the value's size.
int CReg::ReadByRule(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, void* buffer, DWORD* size,
                     int view, DWORD textType) {
    int legacy = CheckLegacyPortKey(keyPath);
    if (legacy < 0) return SkipLegacyRead(buffer, size);
    return ReadAt(root, keyPath, valueName, buffer, size, view, legacy > 0 ? kRouteDirect : kRouteByPath, false,
                  textType);
}

int CReg::WriteByRule(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, DWORD type, const void* data,
                      DWORD size, int view) {
    int legacy = CheckLegacyPortKey(keyPath);
    // A skipped write answers 0, the same as ERROR_SUCCESS, so the caller cannot tell that nothing
    // was stored.
    if (legacy < 0) return 0;
    return WriteAt(root, keyPath, valueName, type, data, size, view, legacy > 0 ? kRouteDirect : kRouteByPath);
}

// No root is taken: the value is deleted under HKEY_LOCAL_MACHINE, whatever root the row of an id
// may name.
int CReg::DeleteValueByRule(const wchar_t* keyPath, const wchar_t* valueName, int view) {
    int legacy = CheckLegacyPortKey(keyPath);
    if (legacy < 0) return 0;
    return DeleteValueAt(HKEY_LOCAL_MACHINE, keyPath, valueName, view, legacy > 0 ? kRouteDirect : kRouteByPath);
}

// Turns an id into root, key path, value name and type for the reads and writes by id. A name in
// the table wins over the caller's, which only fills in where the table has none.
bool CReg::ValueIdKey(RegValueId id, const wchar_t* path, const wchar_t* valueName, RegValueInfo& info,
                      wchar_t* keyPath, size_t count) const {
    if (!LookupValueId(id, info)) return false;
    if (info.valueName == nullptr) info.valueName = valueName;
    // Between them the two tests refuse a missing name for every id. For kRegAtPath the name must
    // come from the caller, even if the table had one.
    if (info.valueName == nullptr && id != kRegAtPath) return false;
    if (id == kRegAtPath && valueName == nullptr) return false;
    return MakeKeyPath(info.keyType, path, keyPath, count);
}

// Goes to ReadAt directly, so the legacy port-key rule is not applied. It also allows a null
// buffer, which lets a caller ask for the size of a value before making room for it.
int CReg::QueryIdValueAt(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                         int view) {
    RegValueInfo info;
    wchar_t keyPath[kRegKeyPathChars];
    if (!IsInitialised() || !ValueIdKey(id, path, valueName, info, keyPath, kRegKeyPathChars)) return kNotAvailable;
    return ReadAt(info.root, keyPath, info.valueName, buffer, size, view, kRouteByPath, true, info.type);
}

int CReg::SetIdValueAt(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                       DWORD size, int view) {
    RegValueInfo info;
    wchar_t keyPath[kRegKeyPathChars];
    if (!IsInitialised() || !ValueIdKey(id, path, valueName, info, keyPath, kRegKeyPathChars)) return kNotAvailable;
    // The type in the table overrides the caller's; the caller's type counts only where the table
    // says REG_NONE.
    return WriteAt(info.root, keyPath, info.valueName, info.type != REG_NONE ? info.type : type, data, size, view,
                   kRouteByPath);
}

// With neither path nor name given, this works only for ids whose name is in the table; the others
// end in kNotAvailable through ValueIdKey.
int CReg::QueryIdValue(RegValueId id, void* buffer, DWORD* size, int view) {
    return QueryIdValueAt(nullptr, nullptr, id, buffer, size, view);
}

int CReg::SetIdValue(RegValueId id, const void* data, DWORD size, int view) {
    RegValueInfo info;
    // An id that is not in the table gets REG_NONE here and is then turned away by the second
    // lookup in SetIdValueAt, so nothing is written with that type.
    DWORD type = LookupValueId(id, info) ? info.type : REG_NONE;
    return SetIdValueAt(nullptr, nullptr, id, type, data, size, view);
}

// The older list's key paths differ from the table's for the solver key
// file and the support URL, and require the caller's path for them and for
// the two calibration values.
bool CReg::OlderListKeyPath(RegValueId id, RegKeyType keyType, const wchar_t* path,
                            wchar_t (&keyPath)[kRegKeyPathChars]) const {
    switch (id) {
        case kRegCalibrationFlag: case kRegCalFn:
            if (path == nullptr) return false;
            // The path is appended as it stands, with no separator put in, so it has to bring its
            // own leading backslash where one is needed. The same holds for the solver and support
            // keys: model M1 with path \X ends in "M1 PSOLVER\X", but path X would end in "M1
            // PSOLVERX".
            return JoinWhole(keyPath, kRegKeyPathChars, {m_szCalibrationKey, path});
        case kRegSolverKeyFile: case kRegSupportUrl:
            if (path == nullptr) return false;
            return JoinWhole(keyPath, kRegKeyPathChars,
                             {kMakerPrefix, L"\\", m_szModelName, id == kRegSolverKeyFile ? L" PSOLVER" : L" TS_URL", path});
        default: return MakeKeyPath(keyType, path, keyPath, kRegKeyPathChars);
    }
}

int CReg::QueryValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                     int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kOlderRead);
    if (row == nullptr) return kNotAvailable;
    // Rows that are also port values leave here, because QueryPortValue has its own way of
    // choosing name, size and text type for them.
    if (row->lists & kPort) return QueryPortValue(path, valueName, id, buffer, size, view);

    wchar_t keyPath[kRegKeyPathChars];
    const wchar_t* name = valueName;
    DWORD readSize = 0;  // 0: the caller's
    DWORD textType = REG_NONE;
    // A key's default value is read under the empty name and as text. The caller's path and value
    // name are not used for it.
    if (IsKeyDefault(*row)) {
        if (!MakeKeyPath(row->key, nullptr, keyPath, kRegKeyPathChars)) return kNotAvailable;
        name = L"";
        textType = REG_SZ;
    } else if (id == kRegAtPath) {
        // The value at a given path has no known type, so textType stays REG_NONE and text comes
        // back without an ensured terminator. A null name is not refused: ReadAt then only tests
        // whether the key opens.
        if (!MakeKeyPath(kKeyGivenPath, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    } else {
        name = row->name;
        textType = row->type;
        readSize = OlderReadSize(*row);
        if (!OlderListKeyPath(id, row->key, path, keyPath)) return kNotAvailable;
    }
    // The id's own size, but never more than the caller's buffer holds.
    if (size != nullptr && readSize != 0 && readSize < *size) *size = readSize;

    return ReadByRule(RootKey(row->root), keyPath, name, buffer, size, view, textType);
}

int CReg::SetValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                   DWORD size, int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kOlderWrite);
    if (row == nullptr) return kNotAvailable;
    // The caller's type is dropped on this way, since SetPortValue writes the type of the row.
    if (row->lists & kPort) return SetPortValue(path, valueName, id, data, size, view);

    wchar_t keyPath[kRegKeyPathChars];
    const wchar_t* name = valueName;
    // Only here do the caller's name and type survive. For other ids both are replaced from the
    // row, so that a value is not stored under a type its readers do not expect.
    if (id == kRegAtPath) {
        if (!MakeKeyPath(kKeyGivenPath, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    } else {
        name = row->name;
        type = OlderWriteType(*row);
        if (!OlderListKeyPath(id, row->key, path, keyPath)) return kNotAvailable;
    }
    return WriteByRule(RootKey(row->root), keyPath, name, type, data, size, view);
}

int CReg::DeleteValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view) {
    if (!IsInitialised()) return kNotAvailable;
    // The port list is asked before the model list, so an id found in both is deleted as a port
    // value. kRegAtPath goes there without a row, as DeletePortValue handles it by itself.
    if (id == kRegAtPath || FindRow(id, kPortDelete) != nullptr) return DeletePortValue(path, valueName, id, view);
    const RegValueRow* row = FindRow(id, kModelDelete);
    if (row == nullptr) return kNotAvailable;
    const wchar_t* name = row->name != nullptr ? row->name : valueName;
    if (name == nullptr) return kNotAvailable;
    wchar_t keyPath[kRegKeyPathChars];
    // Values of the model list are deleted from the model key itself; the caller's path plays no
    // part.
    if (!MakeKeyPath(kKeyModel, nullptr, keyPath, kRegKeyPathChars)) return kNotAvailable;
    return DeleteValueByRule(keyPath, name, view);
}

// ------------------------------------------------------------ port values

int CReg::QueryPortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                         int view) {
    if (!IsInitialised()) return kNotAvailable;
    wchar_t keyPath[kRegKeyPathChars];
    const wchar_t* name = valueName;
    DWORD readSize = 0;
    DWORD textType = REG_SZ;
    const RegValueRow* row = FindRow(id, kPort);
    // This test must stand before the one for a missing row, because kRegAtPath is read without
    // using a row and row may be null here.
    if (id == kRegAtPath) {
        if (!MakeKeyPath(kKeyGivenPath, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
        textType = REG_NONE;
    } else if (row == nullptr) {
        return kNotAvailable;
    } else if (IsKeyDefault(*row)) {
        if (!MakeKeyPath(row->key, nullptr, keyPath, kRegKeyPathChars)) return kNotAvailable;
        name = L"";
    } else {
        // The caller's name serves only rows without one. If both are missing the call fails,
        // rather than falling through to ReadAt, which would report success for a key that merely
        // opens.
        if (row->name != nullptr) name = row->name;
        if (name == nullptr) return kNotAvailable;
        if (!MakeKeyPath(row->key, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
        readSize = row->size;
        textType = row->type;
    }
    // The row's size can only lower the caller's. With 4 in the row, a *size of 64 becomes 4,
    // while a *size of 2 stays 2 and the query has to cope with the small buffer. A row size of 0
    // leaves *size alone.
    if (size != nullptr && readSize != 0 && readSize < *size) *size = readSize;
    return ReadByRule(HKEY_LOCAL_MACHINE, keyPath, name, buffer, size, view, textType);
}

int CReg::SetPortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, const void* data, DWORD size,
                       int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kPort);
    // Default values of keys can be read through the port list but not set. There is no separate
    // branch for kRegAtPath, so it too needs a row in this list.
    if (row == nullptr || IsKeyDefault(*row)) return kNotAvailable;
    const wchar_t* name = row->name ? row->name : valueName;
    if (name == nullptr) return kNotAvailable;
    wchar_t keyPath[kRegKeyPathChars];
    if (!MakeKeyPath(row->key, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    return WriteByRule(HKEY_LOCAL_MACHINE, keyPath, name, row->type, data, size, view);
}

int CReg::DeletePortValue(const wchar_t* path, const wchar_t* valueName, RegValueId id, int view) {
    if (!IsInitialised()) return kNotAvailable;
    wchar_t keyPath[kRegKeyPathChars];
    const wchar_t* name = valueName;
    if (id == kRegAtPath) {
        // To the registry a null value name means the unnamed value of the key, so a missing name
        // is refused instead of deleting that one.
        if (path == nullptr || valueName == nullptr) return kNotAvailable;
        if (!MakeKeyPath(kKeyGivenPath, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    } else {
        const RegValueRow* row = FindRow(id, kPortDelete);
        if (row == nullptr) return kNotAvailable;
        if (row->name != nullptr) name = row->name;
        if (name == nullptr) return kNotAvailable;
        if (!MakeKeyPath(row->key, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    }
    return DeleteValueByRule(keyPath, name, view);
}

// ------------------------------------------------------------- direct ids

int CReg::QueryValueDirect(const wchar_t* path, const wchar_t* valueName, RegValueId id, void* buffer, DWORD* size,
                           int view) {
    // Opens the key with the plain registry call: neither the legacy port-key rule nor the routing
    // of ReadAt applies to the ids of this list.
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kDirectRead);
    if (row == nullptr) return kNotAvailable;
    const wchar_t* name = row->name != nullptr ? row->name : valueName;
    const DWORD readSize = row->size;  // 0: the caller's
    wchar_t keyPath[kRegKeyPathChars];
    if (!MakeKeyPath(row->key, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    KeyOwner key;
    LONG r = RegOpenKeyExW(RootKey(row->root), keyPath, 0, KEY_READ | ViewBits(view), key.put());
    // The elevation-policy key is only opened.
    if (r != ERROR_SUCCESS || id == kRegElevationPolicyKeyDefault) return r;
    // Without a name there is nothing to query: the call reports that the key opened, and *size is
    // not touched.
    if (name != nullptr && name[0] != 0) {
        // n becomes the smaller of the row's and the caller's size: row 4 and caller 64 give 4,
        // row 260 and caller 64 give 64, and row 0 gives the caller's. When size is null, n is the
        // row's size, so the buffer must then be at least that large.
        DWORD n = readSize;
        if (size != nullptr && (readSize == 0 || *size < readSize)) n = *size;
        DWORD type = 0;
        DWORD capacity = n;
        r = RegQueryValueExW(key.get(), name, nullptr, &type, static_cast<BYTE*>(buffer), &n);
        // Text is recognised here by the row's size being kText, not by its type. capacity is the
        // length that was offered, since the query has overwritten n.
        if (r == ERROR_SUCCESS && buffer != nullptr && readSize == kText) TerminateText(buffer, capacity, n);
        // Written after a failure as well: when the buffer is too small, the registry puts the
        // needed byte count into n, and the caller gets it along with ERROR_MORE_DATA.
        if (size != nullptr) *size = n;
    }
    return r;
}

// Writes the table's type where it has one; a word is always 4 bytes.
int CReg::SetValueDirect(const wchar_t* path, const wchar_t* valueName, RegValueId id, DWORD type, const void* data,
                         DWORD size, int view) {
    if (!IsInitialised()) return kNotAvailable;
    const RegValueRow* row = FindRow(id, kDirectWrite);
    if (row == nullptr) return kNotAvailable;
    const wchar_t* name = row->name != nullptr ? row->name : valueName;
    if (row->type != REG_NONE) type = row->type;
    // The test is on the row's type. A REG_DWORD that comes from the caller, for a row without a
    // type, keeps the caller's size; for a typed row data must point to 4 readable bytes whatever
    // size was passed.
    if (row->type == REG_DWORD) size = sizeof(DWORD);
    wchar_t keyPath[kRegKeyPathChars];
    if (!MakeKeyPath(row->key, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    OpenedKey key;
    // Only an existing key is opened. Unlike WriteOneView, a missing key is not created but
    // reported as an error.
    LONG r = OpenForWrite(RootKey(row->root), keyPath, KEY_SET_VALUE | ViewBits(view), kRoutedApi, key);
    if (r != ERROR_SUCCESS) return r;
    r = RoutedSet(key, name, type, data, size);
    RoutedClose(key);
    return r;
}

// ------------------------------------------------------------------ keys

HKEY CReg::OpenKey(const wchar_t* path, RegValueId id, int view) {
    if (!IsInitialised()) return nullptr;
    wchar_t keyPath[kRegKeyPathChars];
    if (id == kRegAtPath) {
        if (path == nullptr || !JoinWhole(keyPath, kRegKeyPathChars, {path})) return nullptr;
    } else if (id == kRegSolverKeyFile || id == kRegSupportUrl) {
        // This is the key above the one that OlderListKeyPath builds for the same ids: the
        // caller's path is not appended.
        if (!JoinWhole(keyPath, kRegKeyPathChars,
                       {kMakerPrefix, L"\\", m_szModelName, id == kRegSolverKeyFile ? L" PSOLVER" : L" TS_URL"}))
            return nullptr;
    } else {
        // An empty subkey stands for the root, so any id not handled above opens
        // HKEY_LOCAL_MACHINE itself.
        keyPath[0] = 0;
    }
    HKEY key = nullptr;
    REGSAM bits = (view == kView64 || view == kView32) ? ViewBits(view) : 0;
    // The reason for a failure is lost, as the caller sees only null. A handle that is returned
    // belongs to the caller, who ends it with CloseKey.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ | bits, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

// On entry nameLength is the room in characters with the terminator; on return it is the length
// without it, so a loop must set it again before each call. False covers the normal end of the
// list as well as real errors, including a name buffer that is too short.
bool CReg::EnumKey(HKEY key, DWORD index, wchar_t* name, DWORD* nameLength, wchar_t* className, DWORD* classLength,
                   FILETIME* lastWriteTime) {
    return RegEnumKeyExW(key, index, name, nameLength, nullptr, className, classLength, lastWriteTime) ==
           ERROR_SUCCESS;
}

bool CReg::CloseKey(HKEY key) { return RegCloseKey(key) == ERROR_SUCCESS; }

// Makes sure the key exists and keeps no handle. An existing key is success too; disposition tells
// the two cases apart when the caller passes it.
int CReg::CreateAt(HKEY root, const wchar_t* path, DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                   DWORD* disposition, int mode) {
    OpenedKey key;
    LONG r = CreateForWrite(root, path, options, access, security, disposition, mode, key);
    if (r == ERROR_SUCCESS) RoutedClose(key);
    return r;
}

// The key type fixes both the root and the route: the user model key lies under HKEY_CURRENT_USER,
// the others under HKEY_LOCAL_MACHINE, and driver data and the elevation policy bypass the choice
// by path. The caller's path is ignored for the printer, model, base, user model and driver data
// keys.
int CReg::CreateKeyOfType(const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES security, DWORD* disposition) {
    if (!IsInitialised()) return kNotAvailable;
    wchar_t keyPath[kRegKeyPathChars];
    switch (keyType) {
        case kKeyPrinter: case kKeyModel: case kKeyBase:
            if (!MakeKeyPath(keyType, nullptr, keyPath, kRegKeyPathChars)) return kNotAvailable;
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteByPath);
        case kKeyUserModel:
            if (!MakeKeyPath(keyType, nullptr, keyPath, kRegKeyPathChars)) return kNotAvailable;
            return CreateAt(HKEY_CURRENT_USER, keyPath, options, access, security, disposition, kRouteByPath);
        case kKeyDriverData:
            if (!MakeKeyPath(keyType, nullptr, keyPath, kRegKeyPathChars)) return kNotAvailable;
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteDirect);
        case kKeyElevationPolicy:
            // A null path counts as an empty one here, whereas kKeyGivenPath refuses it.
            if (!JoinWhole(keyPath, kRegKeyPathChars, {path ? path : L""})) return kNotAvailable;
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteDirect);
        case kKeyGivenPath:
            if (path == nullptr || !JoinWhole(keyPath, kRegKeyPathChars, {path})) return kNotAvailable;
            return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition, kRouteByPath);
        default:
            // Port key types go on to CreatePortKey, which applies the legacy rule. kKeyGivenPath
            // has been answered above without that rule, although CreatePortKey would accept it,
            // so the two methods can treat the same path differently.
            if (InRange(keyType, kKeyVqPrinter, kKeySAProfile) || keyType == kKeyProvider || keyType == kKeySA)
                return CreatePortKey(path, keyType, options, access, security, disposition);
            return kNotAvailable;
    }
}

int CReg::CreatePortKey(const wchar_t* path, RegKeyType keyType, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, DWORD* disposition) {
    if (!IsInitialised()) return kNotAvailable;
    // InRange goes by the order of the enumerators, so a key type inserted between these two
    // bounds is accepted here without further change.
    if (!(InRange(keyType, kKeyVqPrinter, kKeySAProfile) || keyType == kKeyProvider || keyType == kKeySA || keyType == kKeyGivenPath)) return kNotAvailable;
    wchar_t keyPath[kRegKeyPathChars];
    if (!MakeKeyPath(keyType, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    int legacy = CheckLegacyPortKey(keyPath);
    // Answers success although no key was made; disposition is left as the caller had it.
    if (legacy < 0) return 0;
    return CreateAt(HKEY_LOCAL_MACHINE, keyPath, options, access, security, disposition,
                    legacy > 0 ? kRouteDirect : kRouteByPath);
}

namespace {

// By the handle: a delete by name opens the key again and follows a link
// to its target.
LONG DeleteOpenedKey(HKEY key) {
    using DeleteKeyFn = LONG(NTAPI*)(HANDLE);
    using StatusToErrorFn = ULONG(NTAPI*)(LONG);
    // ntdll is loaded in every Windows process, so its handle can be fetched without loading the
    // library and needs no release.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return ERROR_PROC_NOT_FOUND;
    const auto deleteKey = reinterpret_cast<DeleteKeyFn>(GetProcAddress(ntdll, "NtDeleteKey"));
    const auto toError = reinterpret_cast<StatusToErrorFn>(GetProcAddress(ntdll, "RtlNtStatusToDosError"));
    if (deleteKey == nullptr || toError == nullptr) return ERROR_PROC_NOT_FOUND;
    // Deleting does not close the handle: the key disappears once its last handle is closed, and
    // that remains the caller's task.
    const LONG status = deleteKey(key);
    // A status is a failure when it is negative. Access denied, 0xC0000022, is negative as a LONG
    // and is translated to the Win32 code 5, so callers see one kind of error code only.
    return status >= 0 ? ERROR_SUCCESS : static_cast<LONG>(toError(status));
}

}  // namespace

// Every user may make links in the model key tree: each key is opened
// itself, never the key a link points to, and deleted by its handle. A
// key that does not open is left.
int CReg::DeleteKeyTree(HKEY root, const wchar_t* path, REGSAM viewBits, int mode) {
    // Works depth first, because the registry does not delete a key that still has subkeys: the
    // children are removed through this open handle, then the key itself.
    OpenedKey key;
    const LONG opened = RoutedOpen(root, path, KEY_ALL_ACCESS | viewBits, mode, key, REG_OPTION_OPEN_LINK);
    if (opened != ERROR_SUCCESS) return opened;
    DWORD count = 0, longest = 0;
    // longest counts characters without the terminator, which is why one is added for the buffer
    // and for the length below. If the query fails the children are skipped, and the delete at the
    // end gives the result.
    if (RoutedQueryInfo(key, &count, &longest, nullptr) == ERROR_SUCCESS && count != 0) {
        wchar_t* name = nullptr;
        // A key opened through the broker keeps its children there too.
        int childMode = key.mode == kRoutedBroker ? kRoutedBroker : mode;
        // Runs from the last index down, since deleting a child moves the later ones up. With
        // three children it visits 2, 1, 0; going upwards, deleting 0 would make the old 1 the new
        // 0, and index 1 would pass over it.
        for (DWORD index = count; index-- > 0;) {
            // One buffer serves all children of this key. The recursion allocates its own, so the
            // name stays intact while the child is being deleted.
            if (name == nullptr) name = static_cast<wchar_t*>(std::calloc(longest + 1, sizeof(wchar_t)));
            if (name == nullptr) break;
            // Set again on each pass, because the enumeration takes it by address and would
            // otherwise start from the length of the previous name.
            DWORD length = longest + 1;
            if (RoutedEnumKey(key, index, name, &length) == ERROR_SUCCESS)
                DeleteKeyTree(key.key, name, viewBits, childMode);
        }
        std::free(name);
    }
    // Results of the children are not collected. A child that could not be removed shows up here,
    // as the delete of its parent then fails and that error is returned.
    const LONG deleted = DeleteOpenedKey(key.key);
    RoutedClose(key);
    return deleted;
}

int CReg::DeleteIfEmpty(const wchar_t* path, REGSAM viewBits, int mode) {
    OpenedKey key;
    LONG r = RoutedOpen(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS | viewBits, mode, key);
    if (r != ERROR_SUCCESS) return r;
    DWORD subKeys = 0, values = 0;
    r = RoutedQueryInfo(key, &subKeys, nullptr, &values);
    // The registry itself refuses only keys with subkeys and would delete values along with their
    // key, so the values are counted here. A key that is not empty gives ERROR_ACCESS_DENIED, the
    // same code as a real refusal.
    if (r == ERROR_SUCCESS) r = (subKeys != 0 || values != 0) ? ERROR_ACCESS_DENIED : RoutedDeleteKey(HKEY_LOCAL_MACHINE, path, viewBits, mode);
    RoutedClose(key);
    return r;
}

int CReg::DeleteKeyTreeViews(const wchar_t* path, int view) {
    if (path == nullptr) return kNotAvailable;
    // The rule is asked once, before the views are split, so both views of a path take the same
    // route or are both skipped.
    int legacy = CheckLegacyPortKey(path);
    if (legacy < 0) return 0;
    int mode = legacy > 0 ? kRouteDirect : kRouteByPath;
    return ForViews(view, [&](int oneView) { return DeleteKeyTree(HKEY_LOCAL_MACHINE, path, ViewBits(oneView), mode); });
}

int CReg::DeleteKeyIfEmptyViews(const wchar_t* path, int view) {
    if (path == nullptr) return kNotAvailable;
    int legacy = CheckLegacyPortKey(path);
    if (legacy < 0) return 0;
    int mode = legacy > 0 ? kRouteDirect : kRouteByPath;
    return ForViews(view, [&](int oneView) { return DeleteIfEmpty(path, ViewBits(oneView), mode); });
}

// Unlike DeleteKeyIfEmptyViews, this neither asks the legacy rule nor chooses by path: the key is
// looked for by the direct route.
int CReg::DeleteKeyIfEmpty(const wchar_t* path, int view) {
    if (path == nullptr) return kNotAvailable;
    return ForViews(view, [&](int oneView) { return DeleteIfEmpty(path, ViewBits(oneView), kRouteDirect); });
}

int CReg::DeletePortKeyIfEmpty(const wchar_t* path, RegKeyType keyType, int view) {
    if (!IsInitialised()) return kNotAvailable;
    // This set of key types differs from the one CreatePortKey accepts and from the range in
    // DeletePortKeyTree, so a new key type has to be considered in each of the three.
    if (!(InRange(keyType, kKeyVqPrinter, kKeyVqProfile) || keyType == kKeyProviderLpt || keyType == kKeySAProfile || keyType == kKeyProvider || keyType == kKeySA ||
          keyType == kKeyGivenPath))
        return kNotAvailable;
    wchar_t keyPath[kRegKeyPathChars];
    if (!MakeKeyPath(keyType, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    return DeleteKeyIfEmptyViews(keyPath, view);
}

int CReg::DeletePortKeyTree(const wchar_t* path, RegKeyType keyType, int view) {
    if (!IsInitialised()) return kNotAvailable;
    if (!(InRange(keyType, kKeyLpt, kKeySAgent) || keyType == kKeyGivenPath)) return kNotAvailable;
    wchar_t keyPath[kRegKeyPathChars];
    if (!MakeKeyPath(keyType, path, keyPath, kRegKeyPathChars)) return kNotAvailable;
    return DeleteKeyTreeViews(keyPath, view);
}

// Returns 1 for success and 0 for failure, the reverse of the methods that return registry codes;
// its callers compare with 1.
int CReg::CreateKeyWithAcl(const wchar_t* path, const wchar_t* subName, int view, int mode) {
    SharedObjectSecurity security(SharedObjectKind::RegistryKey);
    if (!security.IsValid() || path == nullptr) return 0;
    wchar_t keyPath[kRegKeyPathChars];
    wchar_t name[MAX_PATH] = {};
    if (subName != nullptr && !CopyCommaNameW(name, MAX_PATH, subName)) return 0;
    if (!(subName != nullptr ? JoinWhole(keyPath, kRegKeyPathChars, {path, L"\\", name})
                             : JoinWhole(keyPath, kRegKeyPathChars, {path})))
        return 0;
    REGSAM bits = ViewBits(view);
    // The base key is made first and with null attributes, so that it takes its security from its
    // parent; only the key asked for gets the shared descriptor. If the base key fails, the other
    // is not tried.
    if (CreateAt(HKEY_LOCAL_MACHINE, kBasePath, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | bits, nullptr, nullptr,
                 mode) != ERROR_SUCCESS)
        return 0;
    // An existing key also counts as success, but it is merely opened and keeps the security it
    // had.
    return CreateAt(HKEY_LOCAL_MACHINE, keyPath, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | bits,
                    security.Attributes(), nullptr, mode) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CReg::CreateKeyWithAclViews(const wchar_t* path, const wchar_t* subName, int view, int mode) {
    // Both views must succeed for a 1. When the 64-bit view fails the 32-bit one is not tried, and
    // when the second fails the key made in the first stays.
    if (view == kViewBoth)
        return CreateKeyWithAcl(path, subName, kView64, mode) == 1 && CreateKeyWithAcl(path, subName, kView32, mode) == 1
                   ? 1
                   : 0;
    return CreateKeyWithAcl(path, subName, view == kView64 || view == kView32 ? view : kViewDefault, mode);
}

// Null is taken as an empty name, and the result is 1 in every case, so it says nothing about
// whether the path fitted.
int CReg::MakeCcmKeyPath(wchar_t* buffer, size_t count, const wchar_t* name) {
    JoinInto(buffer, count, {L"SOFTWARE\\VEXOR\\PRINTER\\CCM\\", name ? name : L"", kCcmPlaceholder});
    return 1;
}

namespace {

constexpr DriverFileId kPrePrintProgramFile = 18;

// 36 characters: hexadecimal digits of either case, hyphens at 8, 13, 18
// and 23.
bool IsGuidText(const wchar_t* text, size_t count) {
    constexpr size_t kChars = 36;
    // count is the room of the buffer and must exceed 36 before text[36] may be read. The
    // terminator has to stand exactly there, so longer text and text in braces are both refused.
    if (count <= kChars || text[kChars] != 0) return false;
    for (size_t i = 0; i < kChars; ++i) {
        const wchar_t c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
        if (hyphen ? c != L'-' : !hex) return false;
    }
    return true;
}

// A text value of the open key equal to expected, ignoring case.
bool TextValueIs(HKEY key, const wchar_t* name, const wchar_t* expected) {
    wchar_t text[MAX_PATH + 1] = {};
    // One character is held back for the terminator: the buffer has 261 characters or 522 bytes
    // and 520 are offered. A full read sets text[260], the last element. A longer value fails the
    // query and counts as not equal.
    DWORD type = REG_NONE, size = sizeof(text) - sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    text[size / sizeof(wchar_t)] = 0;
    // The ordinal comparison does not depend on the user's locale. Its result for equal is
    // CSTR_EQUAL, which is not 0, so it cannot be tested like that of wcscmp.
    return CompareStringOrdinal(text, -1, expected, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool CReg::ElevationPrePrintProgram(const wchar_t* dataFile, wchar_t* out, size_t count) {
    if (dataFile == nullptr || out == nullptr || count == 0) return false;
    // out is used twice: it first receives the entry from the data file and is then passed to
    // MakeDriverPath as the text to work on, so the two calls cannot change places.
    if (!CFlnx::ReadDataFileKey(kPrePrintProgramFile, out, count, dataFile)) return false;
    CFlnx::MakeDriverPath(out, count, dataFile, 0);
    return out[0] != 0;
}

bool CReg::ElevationAppPath(const wchar_t* dataFile, wchar_t* out, size_t count) {
    if (dataFile == nullptr || out == nullptr || count == 0) return false;
    wchar_t drive[3], directory[256];
    SplitDriveDirectory(dataFile, drive, directory);
    JoinInto(out, count, {drive, directory});
    const size_t length = SafeLengthW(out, count);
    if (length > 0 && out[length - 1] == L'\\') out[length - 1] = 0;
    return out[0] != 0;
}

// Returns 1 when the policy was deleted or there was none to find, and 0 when an argument is
// unusable, the policy is not the expected one or the delete failed. The store keeps the model
// name set here, so later calls on the same object work on that model.
int CReg::RemoveElevationPolicy(const wchar_t* modelName, int which, const wchar_t* dataFile) {
    if (modelName == nullptr) return 0;
    SafeCopyW(m_szModelName, MAX_PATH, modelName);
    // The stored GUID is read from the model key: without fresh paths a new
    // store would look for it at the root and never find it.
    BuildKeyPaths();
    // Has to be set before the first query, because the methods called below answer kNotAvailable
    // while IsInitialised is false.
    m_wInitialised = 1;
    // This id only opens its key. If that fails there is no policy to look for and the work counts
    // as done. It comes before the check of which, so even an unknown number gives 1 in that case.
    if (QueryValueDirect(nullptr, nullptr, kRegElevationPolicyKeyDefault, nullptr, nullptr, kViewDefault) != ERROR_SUCCESS) return 1;
    const wchar_t* valueName = which == 1 ? L"APP1" : which == 2 ? L"APP2" : nullptr;
    if (valueName == nullptr) return 0;
    wchar_t guid[37] = {};
    // The size is in bytes: 37 characters, which are 36 of GUID text and the terminator, make 74.
    DWORD size = sizeof(guid);
    if (QueryIdValueAt(nullptr, valueName, kRegModelNamed, guid, &size, kViewDefault) != ERROR_SUCCESS) return 1;
    // The text becomes part of the path of a key that is deleted. As only hexadecimal digits and
    // hyphens pass, it cannot hold a backslash or brace that would lead to another key.
    if (!IsGuidText(guid, 37)) return 0;
    wchar_t appPath[MAX_PATH], appName[MAX_PATH];
    if (!ElevationAppPath(dataFile, appPath, MAX_PATH)) return 0;
    // Only APP1 is also matched by program name. For APP2 appName stays unset, and the comparison
    // below must keep testing which before it uses it.
    if (which == 1 && !ElevationPrePrintProgram(dataFile, appName, MAX_PATH)) return 0;
    wchar_t keyPath[520];
    if (!SafeFormatW(keyPath, 520, L"%s{%s}", kElevationPolicyPath, guid)) return 0;
    KeyOwner key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return 0;
    // Another program's policy stays, whichever GUID the model key names.
    if (!TextValueIs(key.get(), L"AppPath", appPath) || (which == 1 && !TextValueIs(key.get(), L"AppName", appName)))
        return 0;
    // The handle is closed before the delete so that it does not hold the deleted key in being.
    key.reset();
    if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath) != ERROR_SUCCESS) return 0;
    // The stored GUID goes last, since it is the only way back to the policy key: had the delete
    // above failed, a later call could still find the policy and try again.
    DeleteValue(nullptr, valueName, kRegModelNamed, kViewDefault);
    return 1;
}

// ---------------------------------------------- application-interface data

namespace {

// Makes the data-file object for one call; 1 when it cannot be allocated.
template <typename Call>
int WithAppIFFile(const wchar_t* modelName, Call call) {
    // A new object is made for each call, so nothing read from the data file is carried over in
    // this store. The non-throwing form lets a failed allocation come back as a result code like
    // any other.
    CVXAppIFFile* file = new (std::nothrow) CVXAppIFFile(modelName);
    if (file == nullptr) return ERROR_INVALID_FUNCTION;
    int r = call(*file);
    delete file;
    return r;
}

}  // namespace

int CReg::GetCcmFlag(const wchar_t* name, int* value) {
    // The methods of this group do not test IsInitialised; they pass m_szModelName on as it is, so
    // the model name must have been set before.
    if (name == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    wchar_t device[MAX_PATH];
    // The device name gets the same suffix that MakeCcmKeyPath puts at the end of its key path, so
    // the two must change together.
    SafeFormatW(device, MAX_PATH, L"%s%s", name, kCcmPlaceholder);
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetCcmFlag(device, value); });
}

int CReg::GetCcmFilePath(const wchar_t* name, wchar_t* buffer, DWORD* size) {
    // Only name and size are checked here; a null buffer is passed on, and its meaning is left to
    // the data-file object.
    if (name == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
    wchar_t device[MAX_PATH];
    SafeFormatW(device, MAX_PATH, L"%s%s", name, kCcmPlaceholder);
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetCcmFilePath(device, buffer, size); });
}

int CReg::GetSolverKeyFile(WORD region, wchar_t* buffer, DWORD* size) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetSolverKeyFile(region, buffer, size); });
}

int CReg::GetPreInstallDefaultPrinter(int* value) {
    if (value == nullptr) return ERROR_INVALID_PARAMETER;
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetDefaultPrinter(value); });
}

int CReg::SetPreInstallDefaultPrinter(int value) {
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.SetDefaultPrinter(value); });
}

int CReg::GetQlmereFlag(const wchar_t* first, const wchar_t* second, int* value) {
    if (first == nullptr || second == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
    return WithAppIFFile(m_szModelName, [&](CVXAppIFFile& f) { return f.GetQlmereFlag(first, second, value); });
}

int CReg::GetQlmereCalFN(const wchar_t* first, const wchar_t* second, wchar_t* buffer, DWORD* size) {
    if (first == nullptr || second == nullptr) return ERROR_INVALID_PARAMETER;
    return WithAppIFFile(m_szModelName,
                         [&](CVXAppIFFile& f) { return f.GetQlmereCalFN(first, second, buffer, size); });
}

int CReg::GetTamsworthValue(int id, wchar_t* buffer, DWORD* size) {
    // Just these two ids are let through, which is why the choice of key below can take everything
    // but the install path to mean the EXE entry.
    if (size == nullptr || (id != kRegTamsworthInstallPath && id != kRegTamsworthExe)) return ERROR_INVALID_PARAMETER;
    wchar_t section[64];
    SafeFormatW(section, 64, L"%s %s", L"VEXOR", L"Tamsworth");
    const wchar_t* key = id == kRegTamsworthInstallPath ? L"InstallPath" : L"EXE";
    return WithAppIFFile(m_szModelName,
                         [&](CVXAppIFFile& f) { return f.GetTamsworthValue(section, key, buffer, size); });
}
