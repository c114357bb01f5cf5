#include "SharedFolderFile.h"

#include <cwchar>
#include <iterator>
#include <utility>

#include "base/FileUtils.h"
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

bool FinalPathOf(HANDLE handle, wchar_t (&out)[kFinalPathChars]) {
    const DWORD length = GetFinalPathNameByHandleW(handle, out, kFinalPathChars, FILE_NAME_NORMALIZED);
    return length > 0 && length < kFinalPathChars;
}

}  // namespace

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
    if (folder > 0 && folderFinalPath[folder - 1] == L'\\') --folder;
    const size_t file = wcslen(fileFinalPath);
    if (folder == 0 || file <= folder + 1 || fileFinalPath[folder] != L'\\') return false;
    if (wcschr(fileFinalPath + folder + 1, L'\\') != nullptr) return false;
    return CompareStringOrdinal(fileFinalPath, static_cast<int>(folder), folderFinalPath, static_cast<int>(folder),
                                TRUE) == CSTR_EQUAL;
}

SharedFolderFile::SharedFolderFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, Owner owner) {
    if (path == nullptr || !IsPlainPath(path) ||
        (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS && disposition != CREATE_NEW))
        return;
    const size_t nameAt = static_cast<size_t>(wcsrchr(path, L'\\') - path) + 1;
    if (!HoldFolders(path, nameAt)) return;
    if (owner == Owner::ThisUser) access |= READ_CONTROL;
    HandleOwner file(CreateFileW(path, access | FILE_READ_ATTRIBUTES, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        m_error = GetLastError();
        return;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    wchar_t fileFinal[kFinalPathChars], folderFinal[kFinalPathChars];
    m_error = ERROR_ACCESS_DENIED;
    if (!GetFileInformationByHandle(file.get(), &info) || !IsPlainFile(info.dwFileAttributes, info.nNumberOfLinks) ||
        !FinalPathOf(file.get(), fileFinal) || !FinalPathOf(m_folders[m_folderCount - 1].get(), folderFinal) ||
        !LiesInFolder(fileFinal, folderFinal) || (owner == Owner::ThisUser && !IsOwnUserFile(file.get())))
        return;
    m_error = ERROR_SUCCESS;
    m_file = std::move(file);
}

bool SharedFolderFile::HoldFolders(const wchar_t* path, size_t nameAt) {
    if (!SafeCopyNW(m_folder, MAX_PATH, path, nameAt)) return false;
    // The root only gives the final path of a file directly in it.
    wchar_t step[MAX_PATH] = {};
    SafeCopyNW(step, MAX_PATH, path, 3);
    HandleOwner root(CreateFileW(step, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!root) {
        m_error = GetLastError();
        return false;
    }
    m_folders[m_folderCount++] = std::move(root);
    for (size_t at = 3; at < nameAt; ++at) {
        if (path[at] != L'\\') continue;
        if (m_folderCount == std::size(m_folders)) return false;
        SafeCopyNW(step, MAX_PATH, path, at);
        // Listing access is shared-checked as attributes alone are not: an
        // open folder without its deletion shared cannot be renamed away.
        HandleOwner folder(CreateFileW(step, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder) {
            m_error = GetLastError();
            return false;
        }
        BY_HANDLE_FILE_INFORMATION info = {};
        if (!GetFileInformationByHandle(folder.get(), &info) || !IsPlainFolder(info.dwFileAttributes)) {
            m_error = ERROR_ACCESS_DENIED;
            return false;
        }
        m_folders[m_folderCount++] = std::move(folder);
    }
    return true;
}

bool SharedFolderFile::MoveTo(const wchar_t* name) {
    if (!m_file || name == nullptr || !IsStepName(name, wcslen(name)) || wcspbrk(name, L"\\/:") != nullptr)
        return false;
    wchar_t target[MAX_PATH];
    if (!SafeFormatW(target, MAX_PATH, L"%ls%ls", m_folder, name)) return false;
    const size_t chars = wcslen(target);
    // The name ends the record, past the one character the record declares.
    union {
        FILE_RENAME_INFO info;
        BYTE bytes[sizeof(FILE_RENAME_INFO) + MAX_PATH * sizeof(wchar_t)];
    } record = {};
    FILE_RENAME_INFO* rename = &record.info;
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(chars * sizeof(wchar_t));
    wmemcpy(rename->FileName, target, chars);
    return SetFileInformationByHandle(m_file.get(), FileRenameInfo, rename,
                                      static_cast<DWORD>(sizeof(FILE_RENAME_INFO) + chars * sizeof(wchar_t))) != FALSE;
}

bool SharedFolderFile::DeleteOnClose() {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return m_file && SetFileInformationByHandle(m_file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}
