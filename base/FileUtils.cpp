#include "FileUtils.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>

#include "base/Owners.h"
#include "base/SharedFolderFile.h"
#include "base/StringHelpers.h"

namespace {

constexpr int kMulDivOverflow = 3;
constexpr int kTemporaryNameTries = 64;
// Copies of unusable files kept beside them: each may be as large as the
// largest file of its kind, and the loading account, the system too,
// writes them.
constexpr int kOldCopiesKept = 2;
constexpr DWORD kCopyBlock = 8192;

// Names of this process's temporary files; another process's may take one
// first, and the next is tried.
std::atomic<unsigned> g_temporaryNames{0};

bool WriteParts(HANDLE file, std::initializer_list<FilePart> parts) {
    for (const FilePart& part : parts) {
        DWORD done = 0;
        if (part.size != 0 &&
            (part.data == nullptr || !WriteFile(file, part.data, part.size, &done, nullptr) || done != part.size))
            return false;
    }
    return true;
}

bool NameTaken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// A fresh file of path's folder, filled by write (given its handle),
// flushed and then given path's name.
template <class Write>
bool ReplaceSharedFile(const wchar_t* path, Write write) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    if (slash == nullptr) return false;
    wchar_t folder[MAX_PATH];
    if (!SafeCopyNW(folder, MAX_PATH, path, static_cast<size_t>(slash - path) + 1)) return false;
    const unsigned seed = GetTickCount() ^ (GetCurrentProcessId() << 5);
    for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
        const unsigned number = (seed + g_temporaryNames.fetch_add(1)) & 0xFFFF;
        wchar_t temporary[MAX_PATH];
        if (!SafeFormatW(temporary, MAX_PATH, L"%lsqzw%04X.tmp", folder, number)) return false;
        SharedFolderFile file(temporary, GENERIC_WRITE | DELETE, 0, CREATE_NEW);
        if (!file) {
            if (NameTaken(file.Error())) continue;
            return false;
        }
        const bool written = write(file.get()) && FlushFileBuffers(file.get()) && file.MoveTo(slash + 1);
        if (!written) file.DeleteOnClose();
        // The bytes are flushed before the move: a close that still fails
        // is told all the same.
        return file.Close() && written;
    }
    return false;
}

bool WriteSharedFileReplacing(const wchar_t* path, std::initializer_list<FilePart> parts) {
    return ReplaceSharedFile(path, [&](HANDLE file) { return WriteParts(file, parts); });
}

// The first largest bytes of the file, or all of a smaller one.
bool CopyContent(HANDLE from, HANDLE to, unsigned long long largest) {
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(from, &size) || size.QuadPart < 0) return false;
    BYTE block[kCopyBlock];
    for (unsigned long long left = std::min(static_cast<unsigned long long>(size.QuadPart), largest); left > 0;) {
        DWORD read = 0, written = 0;
        const DWORD want = left < kCopyBlock ? static_cast<DWORD>(left) : kCopyBlock;
        if (!ReadFile(from, block, want, &read, nullptr) || read == 0) return false;
        if (!WriteFile(to, block, read, &written, nullptr) || written != read) return false;
        left -= read;
    }
    return FlushFileBuffers(to) != FALSE;
}

}  // namespace

VxUtilFileBuffer::VxUtilFileBuffer(const wchar_t* path, char** data, DWORD* size) {
    wchar_t name[MAX_PATH + 1] = {};
    SafeCopyW(name, MAX_PATH + 1, path ? path : L"");
    const HandleOwner owned(
        CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!owned) throw kFileOpenFailed;
    HANDLE file = owned.get();
    try {
        LARGE_INTEGER length = {};
        if (!GetFileSizeEx(file, &length) || length.QuadPart >= 0x80000000LL) throw kFileReadFailed;
        const DWORD count = static_cast<DWORD>(length.QuadPart);
        char* buffer = Allocate(count);
        DWORD read = 0;
        int result = ReadFileBlock(file, count, buffer, &read);
        if (result != 0) throw result;
        if (data) *data = buffer;
        if (size) *size = read;
    } catch (...) {
        Free();
        throw;
    }
}

VxUtilFileBuffer::~VxUtilFileBuffer() { Free(); }

// By hand: the helper's own work is to close a caller's handle and mark
// it closed only when the close succeeded.
void CloseFileHandle(HANDLE& file) {
    if (file != INVALID_HANDLE_VALUE && CloseHandle(file)) file = INVALID_HANDLE_VALUE;
}

int ReadFileBlock(HANDLE& file, DWORD count, void* buffer, DWORD* read) {
    if (buffer == nullptr) return kFileNoBuffer;
    DWORD done = 0;
    BOOL ok = ReadFile(file, buffer, count, &done, nullptr);
    if (read) *read = done;
    return ok ? 0 : kFileReadFailed;
}

bool FindFileExists(const wchar_t* path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool WriteFileReplacing(const wchar_t* path, std::initializer_list<FilePart> parts, FilePlace place) {
    if (path == nullptr || path[0] == 0) return false;
    if (place == FilePlace::SharedFolder) return WriteSharedFileReplacing(path, parts);
    wchar_t folder[MAX_PATH];
    if (!SafeCopyW(folder, MAX_PATH, path)) return false;
    wchar_t* slash = wcsrchr(folder, L'\\');
    if (wchar_t* other = wcsrchr(folder, L'/'); other > slash) slash = other;
    if (slash != nullptr) slash[1] = 0;
    else SafeCopyW(folder, MAX_PATH, L".");

    wchar_t temporary[MAX_PATH];
    if (!GetTempFileNameW(folder, L"qzw", 0, temporary)) return false;
    HandleOwner file(
        CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    bool written = file && WriteParts(file.get(), parts) && FlushFileBuffers(file.get());
    // A close that fails is a write that failed, which the caller is told.
    if (!file.close()) written = false;
    if (written) written = MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!written) DeleteFileW(temporary);
    return written;
}

bool FileIsMissing(const wchar_t* path) {
    if (path == nullptr) return false;
    const SharedFolderFile file(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    return !file && !file.Refused() && (file.Error() == ERROR_FILE_NOT_FOUND || file.Error() == ERROR_PATH_NOT_FOUND);
}

namespace {

bool OldCopyName(const wchar_t* path, int number, wchar_t* copy) {
    return number == 1 ? SafeFormatW(copy, MAX_PATH, L"%ls.old-version", path)
                       : SafeFormatW(copy, MAX_PATH, L"%ls.old-version-%d", path, number);
}

}  // namespace

bool KeepCopyOfOldFile(const wchar_t* path, unsigned long long largest) {
    if (path == nullptr) return false;
    const SharedFolderFile source(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!source) return false;
    // The copies are numbered from the oldest. A name another file or a
    // link has is passed over.
    wchar_t copy[MAX_PATH];
    int number = 0;
    for (int n = 1; n <= kOldCopiesKept && number == 0; ++n) {
        if (!OldCopyName(path, n, copy)) return false;
        const SharedFolderFile kept(copy, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING);
        if (!kept && !kept.Refused() && kept.Error() == ERROR_FILE_NOT_FOUND) number = n;
    }
    // Every name taken: each copy takes the name below its own, the
    // oldest's name replaced (that name only, whatever it was), and the
    // new copy the last name. A copy that does not move is replaced.
    if (number == 0) {
        for (int n = 2; n <= kOldCopiesKept; ++n) {
            wchar_t older[MAX_PATH];
            if (!OldCopyName(path, n - 1, older) || !OldCopyName(path, n, copy)) return false;
            SharedFolderFile moved(copy, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
            if (moved) moved.MoveTo(wcsrchr(older, L'\\') + 1);
        }
        number = kOldCopiesKept;
    }
    return OldCopyName(path, number, copy) &&
           ReplaceSharedFile(copy, [&](HANDLE file) { return CopyContent(source.get(), file, largest); });
}

int MulDivRound(int* out, int a, int b, int divisor) {
    if (divisor == 0) return kMulDivOverflow;
    const unsigned long long magnitude =
        (static_cast<unsigned long long>(std::llabs(a)) * static_cast<unsigned long long>(std::llabs(b)) +
         static_cast<unsigned long long>(std::llabs(divisor)) / 2) /
        static_cast<unsigned long long>(std::llabs(divisor));
    const bool negative = ((a < 0) ^ (b < 0) ^ (divisor < 0)) != 0;
    const long long result = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (result < -2147483648LL || result > 2147483647LL) return kMulDivOverflow;
    *out = static_cast<int>(result);
    return 0;
}
