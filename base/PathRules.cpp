/*
 * Judges whether a path, a name or an open file is one the program may act on, and answers false
 * when it cannot tell. The text checks IsPlainFileName and IsLocalFilePath share one device-name
 * test, and the latter asks the drive's kind last, once the text has passed.
 * ReadAttributesAndNames takes from a handle the values that IsPlainFolder and IsPlainFile then
 * judge without touching the disk. The only state kept is the drive-kind seam, an atomic pointer.
 */
#include "PathRules.h"

#include <atomic>
#include <cwchar>
#include <cwctype>

#include "base/StringHelpers.h"

bool IsFullPath(const wchar_t* path) {
    // The tests run left to right and stop at the first mismatch, so a short string is never read
    // past its terminator.
    return path &&
           ((iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\') || (path[0] == L'\\' && path[1] == L'\\'));
}

bool IsExistingFile(const wchar_t* path) {
    if (path == nullptr || path[0] == 0) return false;
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReadAttributesAndNames(HANDLE file, DWORD* attributes, DWORD* names) {
    FILE_BASIC_INFO basic = {};
    FILE_STANDARD_INFO standard = {};
    if (file == nullptr || file == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
        return false;
    // Written only once both queries have succeeded, so a failure leaves the caller's values as
    // they were. Either pointer may be null.
    if (attributes != nullptr) *attributes = basic.FileAttributes;
    if (names != nullptr) *names = standard.NumberOfLinks;
    return true;
}

namespace {

constinit std::atomic<DriveKindSeam> g_driveKind{nullptr};

// A device answers to its name with any extension and trailing spaces.
bool IsDeviceName(const wchar_t* step, size_t length) {
    static const wchar_t* const kDevices[] = {L"CON",  L"PRN",  L"AUX",  L"NUL",     L"CONIN$",
                                              L"CONOUT$", L"CLOCK$"};
    size_t stem = 0;
    while (stem < length && step[stem] != L'.') ++stem;
    while (stem > 0 && step[stem - 1] == L' ') --stem;
    // The longest device name has seven characters, so a longer stem cannot match, and a shorter
    // one fits the buffer with its terminator. "con .txt" is cut to "con" and compared as "CON".
    if (stem >= 8) return false;
    wchar_t name[8] = {};
    SafeCopyNW(name, 8, step, stem);
    CharUpperBuffW(name, static_cast<DWORD>(stem));
    for (const wchar_t* device : kDevices)
        if (wcscmp(name, device) == 0) return true;
    // Windows reads the superscript digits one to three as port numbers
    // too, and reserves the names with 0.
    return stem == 4 && (wcsncmp(name, L"COM", 3) == 0 || wcsncmp(name, L"LPT", 3) == 0) &&
           ((name[3] >= L'0' && name[3] <= L'9') || wcschr(L"\u00B9\u00B2\u00B3", name[3]) != nullptr);
}

}  // namespace

DriveKindSeam SetDriveKindSeam(DriveKindSeam seam) { return g_driveKind.exchange(seam); }

UINT DriveKind(const wchar_t* root) {
    const UINT kind = GetDriveTypeW(root);
    // Loaded once, so that a seam cleared meanwhile by another thread cannot be called as null.
    const DriveKindSeam seam = g_driveKind.load();
    return seam != nullptr ? seam(root, kind) : kind;
}

bool IsPlainFileName(const wchar_t* name) {
    if (name == nullptr) return false;
    // The count stops at MAX_PATH, so reaching it means the name is too long.
    const size_t length = wcsnlen(name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) return false;
    return wcspbrk(name, L"\\/:") == nullptr && !IsDeviceName(name, length);
}

bool IsLocalFilePath(const wchar_t* path) {
    if (path == nullptr) return false;
    const size_t length = SafeLengthW(path, MAX_PATH);
    const wchar_t drive = path[0] >= L'a' && path[0] <= L'z' ? static_cast<wchar_t>(path[0] - L'a' + L'A') : path[0];
    if (length < 4 || length >= MAX_PATH || drive < L'A' || drive > L'Z' || path[1] != L':' ||
        (path[2] != L'\\' && path[2] != L'/'))
        return false;
    // Each step between separators is judged alone: in "C:\a\nul.txt" the steps start at 3 and 5,
    // and the second is refused as NUL.
    for (size_t start = 3; start < length;) {
        size_t end = start;
        while (end < length && path[end] != L'\\' && path[end] != L'/') ++end;
        for (size_t i = start; i < end; ++i)
            if (path[i] < 0x20 || wcschr(L":*?\"<>|", path[i]) != nullptr) return false;
        if (IsDeviceName(path + start, end - start)) return false;
        start = end + 1;
    }
    const wchar_t root[] = {drive, L':', L'\\', 0};
    return DriveKind(root) != DRIVE_REMOTE;
}

bool IsPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool IsPlainFile(DWORD attributes, DWORD names) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 && names == 1;
}

bool LiesInFolder(const wchar_t* fileFinalPath, const wchar_t* folderFinalPath) {
    if (fileFinalPath == nullptr || folderFinalPath == nullptr) return false;
    size_t folder = wcslen(folderFinalPath);
    // A drive's root loses its backslash, so both forms leave the separator at index `folder`: 6
    // for "\\?\C:\", 10 for "\\?\C:\a\b".
    if (folder > 0 && folderFinalPath[folder - 1] == L'\\') --folder;
    const size_t file = wcslen(fileFinalPath);
    // The length is tested first, which keeps the index inside the file's path and demands at
    // least one character after the separator.
    if (folder == 0 || file <= folder + 1 || fileFinalPath[folder] != L'\\') return false;
    if (wcschr(fileFinalPath + folder + 1, L'\\') != nullptr) return false;
    return CompareStringOrdinal(fileFinalPath, static_cast<int>(folder), folderFinalPath, static_cast<int>(folder),
                                TRUE) == CSTR_EQUAL;
}
