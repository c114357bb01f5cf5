#include "SharedFolderFile.h"
#include "HeldFolders.h"

#include <winternl.h>

#include <atomic>
#include <cwchar>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "base/PathRules.h"
#include "base/ProgramTrust.h"
#include "base/StringHelpers.h"

namespace {

// "\\?\" and a path shorter than MAX_PATH.
constexpr DWORD kFinalPathChars = MAX_PATH + 8;

bool IsStepName(const wchar_t* step, size_t length) {
    if (length == 0) return false;
    if (step[0] == L'.' && (length == 1 || (length == 2 && step[1] == L'.'))) return false;
    return true;
}

// Every step below the drive's root names something: no "\\", ".", "..".
bool IsPlainPath(const wchar_t* path) {
    if (!IsLocalFilePath(path) || path[2] != L'\\' || wcschr(path, L'/') != nullptr) return false;
    const wchar_t* step = path + 3;
    for (;;) {
        const wchar_t* end = wcschr(step, L'\\');
        const size_t length = end ? static_cast<size_t>(end - step) : wcslen(step);
        if (!IsStepName(step, length)) return false;
        if (end == nullptr) return true;
        step = end + 1;
    }
}

// A name looked up in a held folder by its handle: one step, no device
// form (the platform's names of devices are a property of whole paths).
bool IsEntryName(const wchar_t* name) {
    const size_t length = wcslen(name);
    if (!IsStepName(name, length) || length >= MAX_PATH) return false;
    for (const wchar_t* c = name; *c != 0; ++c)
        if (*c < 0x20 || wcschr(L"\\/:*?\"<>|", *c) != nullptr) return false;
    return true;
}

bool FinalPathOf(HANDLE handle, wchar_t (&out)[kFinalPathChars]) {
    const DWORD length = GetFinalPathNameByHandleW(handle, out, kFinalPathChars, FILE_NAME_NORMALIZED);
    return length > 0 && length < kFinalPathChars;
}

}  // namespace

namespace {

FolderAttributesSeam g_folderSeam = nullptr;

// The root and each folder below it up to the name at nameAt, opened
// without following a link and without their deletion shared; false, with
// error and whether a folder was refused, when one is no plain folder.
bool OpenFolderChain(const wchar_t* path, size_t nameAt, HandleOwner* steps, size_t capacity, size_t& count,
                     DWORD& error, bool& refused) {
    // The root only gives the final path of a file directly in it.
    wchar_t step[MAX_PATH] = {};
    SafeCopyNW(step, MAX_PATH, path, 3);
    HandleOwner root(CreateFileW(step, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!root) {
        error = GetLastError();
        return false;
    }
    steps[count++] = std::move(root);
    for (size_t at = 3; at < nameAt; ++at) {
        if (path[at] != L'\\') continue;
        if (count == capacity) return false;
        SafeCopyNW(step, MAX_PATH, path, at);
        HandleOwner folder = OpenFolderStep(step);
        if (!folder) {
            error = GetLastError();
            return false;
        }
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        if (!ReadAttributesAndNames(folder.get(), &attributes, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (g_folderSeam) attributes = g_folderSeam(step, attributes);
        if (!IsPlainFolder(attributes)) {
            error = ERROR_ACCESS_DENIED;
            refused = true;
            return false;
        }
        steps[count++] = std::move(folder);
    }
    return true;
}

// A folder held for the process's life: its path's text and its chain,
// and, when they could be read, its final path and its volume's serial.
struct HeldFolder {
    wchar_t path[MAX_PATH] = {};
    HandleOwner steps[MAX_PATH / 2];
    size_t count = 0;
    wchar_t finalPath[kFinalPathChars] = {};
    DWORD volume = 0;
    bool identified = false;
};

// Few models share a process; a folder past the table is walked at each
// open instead.
constexpr size_t kHeldFolders = 8;
SRWLOCK g_heldLock = SRWLOCK_INIT;
// Guarded by g_heldLock; a held folder is let go by the seam, or when it
// is found no longer a plain folder (FindPlainHeld).
std::unique_ptr<HeldFolder> g_held[kHeldFolders];

HeldFolder* FindHeld(const wchar_t* folder, size_t chars) {
    for (const auto& held : g_held)
        if (held && wcslen(held->path) == chars &&
            CompareStringOrdinal(held->path, static_cast<int>(chars), folder, static_cast<int>(chars), TRUE) ==
                CSTR_EQUAL)
            return held.get();
    return nullptr;
}

bool FileIndexOf(HANDLE file, ULONGLONG* index) {
    IO_STATUS_BLOCK io = {};
    FILE_INTERNAL_INFORMATION info = {};
    if (NtQueryInformationFile(file, &io, &info, sizeof info, FileInternalInformation) < 0) return false;
    *index = static_cast<ULONGLONG>(info.IndexNumber.QuadPart);
    return true;
}

std::atomic<FileOpenSeam> g_openSeam{nullptr};

// What CreateFileW would do, relative to a folder's handle.
HANDLE CreateFileIn(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition) {
    const size_t chars = wcslen(name);
    UNICODE_STRING text;
    text.Length = text.MaximumLength = static_cast<USHORT>(chars * sizeof(wchar_t));
    text.Buffer = const_cast<wchar_t*>(name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    if (const FileOpenSeam seam = g_openSeam.load()) seam(attributes.RootDirectory, text.Buffer);
    IO_STATUS_BLOCK io = {};
    HANDLE file = nullptr;
    const ULONG how = disposition == OPEN_EXISTING ? FILE_OPEN : disposition == OPEN_ALWAYS ? FILE_OPEN_IF : FILE_CREATE;
    const LONG status = NtCreateFile(&file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
                                     FILE_ATTRIBUTE_NORMAL, share, how,
                                     FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (status < 0) {
        SetLastError(RtlNtStatusToDosError(status));
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(disposition == OPEN_ALWAYS && io.Information == FILE_OPENED ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return file;
}

}  // namespace

namespace {

// A held folder can be neither renamed nor replaced, but every user may
// empty the last one and make it a mount point in place (those above it
// are never empty: each holds the next). So each use reads its attributes
// again through the held handle, one query that opens nothing.
bool IsStillPlain(const HeldFolder& held) {
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandleEx(held.steps[held.count - 1].get(), FileBasicInfo, &basic, sizeof basic))
        return false;
    DWORD attributes = basic.FileAttributes;
    if (g_folderSeam) {
        // Named as the walk names its steps, without the backslash.
        wchar_t step[MAX_PATH] = {};
        SafeCopyNW(step, MAX_PATH, held.path, wcslen(held.path) - 1);
        attributes = g_folderSeam(step, attributes);
    }
    return IsPlainFolder(attributes);
}

// The held folder of that text, still a plain folder, with g_heldLock held
// shared, which the caller releases; null, the lock not held, when there is
// none. One that is no longer plain is let go, so that its path is walked
// again as at a first use, which refuses the link.
const HeldFolder* FindPlainHeld(const wchar_t* folder, size_t chars) {
    AcquireSRWLockShared(&g_heldLock);
    const HeldFolder* held = FindHeld(folder, chars);
    if (held != nullptr && IsStillPlain(*held)) return held;
    ReleaseSRWLockShared(&g_heldLock);
    if (held == nullptr) return nullptr;
    AcquireSRWLockExclusive(&g_heldLock);
    for (auto& slot : g_held)
        if (slot && wcslen(slot->path) == chars &&
            CompareStringOrdinal(slot->path, static_cast<int>(chars), folder, static_cast<int>(chars), TRUE) ==
                CSTR_EQUAL &&
            !IsStillPlain(*slot))
            slot.reset();
    ReleaseSRWLockExclusive(&g_heldLock);
    return nullptr;
}

std::atomic<RenameSeam> g_renameSeam{nullptr};

using NtSetFileCall = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FILE_INFORMATION_CLASS);

// Gives the open file the name in the folder whose handle is given: the
// target is looked up from that handle, never by a path's text, which a
// link made since could lead elsewhere. Straight to the native call, which
// takes a name relative to a handle as it is.
bool RenameInFolder(HANDLE file, HANDLE folder, const wchar_t* name) {
    const size_t chars = wcslen(name);
    // The name ends the record, past the one character the record declares.
    union {
        FILE_RENAME_INFO info;
        BYTE bytes[sizeof(FILE_RENAME_INFO) + MAX_PATH * sizeof(wchar_t)];
    } record = {};
    FILE_RENAME_INFO* rename = &record.info;
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<DWORD>(chars * sizeof(wchar_t));
    wmemcpy(rename->FileName, name, chars);
    if (const RenameSeam seam = g_renameSeam.load()) seam(file, rename);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto set = ntdll ? reinterpret_cast<NtSetFileCall>(
                                 reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")))
                           : nullptr;
    IO_STATUS_BLOCK io = {};
    const ULONG size = static_cast<ULONG>(sizeof(FILE_RENAME_INFO) + chars * sizeof(wchar_t));
    return set != nullptr && set(file, &io, rename, size, FileRenameInformation) >= 0;
}

}  // namespace

HANDLE OpenFileInFolder(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition) {
    if (folder == nullptr || folder == INVALID_HANDLE_VALUE || name == nullptr || !IsEntryName(name) ||
        (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS && disposition != CREATE_NEW)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileIn(folder, name, access, share, disposition);
}

RenameSeam SetRenameSeam(RenameSeam seam) { return g_renameSeam.exchange(seam); }

FileOpenSeam SetFileOpenSeam(FileOpenSeam seam) { return g_openSeam.exchange(seam); }

bool HoldSharedFolder(const wchar_t* folder) {
    const size_t chars = folder ? wcslen(folder) : 0;
    if (chars < 4 || chars >= MAX_PATH || folder[chars - 1] != L'\\') return false;
    wchar_t probe[MAX_PATH];
    // The checks of a file's path, on the folder's with a name after it.
    if (!SafeFormatW(probe, MAX_PATH, L"%lsx", folder) || !IsPlainPath(probe)) return false;
    if (FindPlainHeld(folder, chars) != nullptr) {
        ReleaseSRWLockShared(&g_heldLock);
        return true;
    }
    std::unique_ptr<HeldFolder> made(new (std::nothrow) HeldFolder);
    if (!made) return false;
    DWORD error = ERROR_SUCCESS;
    bool refused = false;
    if (!OpenFolderChain(folder, chars, made->steps, std::size(made->steps), made->count, error, refused)) return false;
    wmemcpy(made->path, folder, chars + 1);
    const HANDLE last = made->steps[made->count - 1].get();
    made->identified = FinalPathOf(last, made->finalPath) &&
                       GetVolumeInformationByHandleW(last, nullptr, 0, &made->volume, nullptr, nullptr, nullptr, 0);
    AcquireSRWLockExclusive(&g_heldLock);
    bool held = FindHeld(folder, chars) != nullptr;
    for (auto& slot : g_held) {
        if (held) break;
        if (!slot) {
            slot = std::move(made);
            held = true;
        }
    }
    ReleaseSRWLockExclusive(&g_heldLock);
    return held;
}

bool IsHeldSharedFolder(const wchar_t* folder) {
    if (folder == nullptr || FindPlainHeld(folder, wcslen(folder)) == nullptr) return false;
    ReleaseSRWLockShared(&g_heldLock);
    return true;
}

bool ReadHeldFileIdentity(HANDLE file, DWORD* volume, ULONGLONG* index) {
    wchar_t fileFinal[kFinalPathChars];
    ULONGLONG found = 0;
    if (file == nullptr || file == INVALID_HANDLE_VALUE || !FinalPathOf(file, fileFinal) || !FileIndexOf(file, &found))
        return false;
    bool held = false;
    AcquireSRWLockShared(&g_heldLock);
    for (const auto& folder : g_held) {
        if (folder && folder->identified && LiesInFolder(fileFinal, folder->finalPath)) {
            *volume = folder->volume;
            held = true;
            break;
        }
    }
    ReleaseSRWLockShared(&g_heldLock);
    if (held) *index = found;
    return held;
}

void SetFolderAttributesSeam(FolderAttributesSeam seam) {
    AcquireSRWLockExclusive(&g_heldLock);
    g_folderSeam = seam;
    for (auto& held : g_held) held.reset();
    ReleaseSRWLockExclusive(&g_heldLock);
}

SharedFolderFile::SharedFolderFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, Owner owner) {
    if (path == nullptr || (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS && disposition != CREATE_NEW))
        return;
    if (owner == Owner::ThisUser) access |= READ_CONTROL;
    const wchar_t* slash = wcsrchr(path, L'\\');
    if (slash == nullptr || !IsEntryName(slash + 1)) return;
    const size_t nameAt = static_cast<size_t>(slash - path) + 1;
    if (OpenInHeldFolder(path, nameAt, access, share, disposition, owner)) return;
    if (!IsPlainPath(path) || !HoldFolders(path, nameAt)) return;
    // Looked up in the folder held, never by the path's text: a folder of
    // it emptied and made a mount point since the walk would lead the text
    // elsewhere.
    HandleOwner file(CreateFileIn(m_folders[m_folderCount - 1].get(), path + nameAt, access, share, disposition));
    if (!file) {
        m_error = GetLastError();
        return;
    }
    TakeIfPlain(file, owner);
}

bool SharedFolderFile::OpenInHeldFolder(const wchar_t* path, size_t nameAt, DWORD access, DWORD share,
                                        DWORD disposition, Owner owner) {
    const HeldFolder* held = FindPlainHeld(path, nameAt);
    HandleOwner file;
    DWORD error = ERROR_SUCCESS;
    if (held != nullptr) {
        file.reset(CreateFileIn(held->steps[held->count - 1].get(), path + nameAt, access, share, disposition));
        error = GetLastError();
        ReleaseSRWLockShared(&g_heldLock);
    }
    if (held == nullptr || !SafeCopyNW(m_folder, MAX_PATH, path, nameAt)) return false;
    if (!file) {
        m_error = error;
        return true;
    }
    TakeIfPlain(file, owner);
    return true;
}

// One name looked up in a held folder: the file lies in it.
bool SharedFolderFile::TakeIfPlain(HandleOwner& file, Owner owner) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES, names = 0;
    m_error = ERROR_ACCESS_DENIED;
    if (!ReadAttributesAndNames(file.get(), &attributes, &names) || !IsPlainFile(attributes, names) ||
        (owner == Owner::ThisUser && !IsOwnUserFile(file.get()))) {
        m_refused = true;
        return false;
    }
    m_error = ERROR_SUCCESS;
    m_file = std::move(file);
    return true;
}

bool SharedFolderFile::HoldFolders(const wchar_t* path, size_t nameAt) {
    if (!SafeCopyNW(m_folder, MAX_PATH, path, nameAt)) return false;
    return OpenFolderChain(path, nameAt, m_folders, std::size(m_folders), m_folderCount, m_error, m_refused);
}

bool SharedFolderFile::MoveTo(const wchar_t* name) {
    if (!m_file || name == nullptr || !IsStepName(name, wcslen(name)) || wcspbrk(name, L"\\/:") != nullptr ||
        wcslen(m_folder) + wcslen(name) >= MAX_PATH)
        return false;
    if (m_folderCount > 0) return RenameInFolder(m_file.get(), m_folders[m_folderCount - 1].get(), name);
    // Opened in a folder the process holds: named in it while it is held
    // and still plain, or not at all.
    const HeldFolder* held = FindPlainHeld(m_folder, wcslen(m_folder));
    if (held == nullptr) return false;
    const bool moved = RenameInFolder(m_file.get(), held->steps[held->count - 1].get(), name);
    ReleaseSRWLockShared(&g_heldLock);
    return moved;
}

bool SharedFolderFile::DeleteOnClose() {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return m_file && SetFileInformationByHandle(m_file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}
