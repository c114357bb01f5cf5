#include "FileCache.h"
#include "Owners.h"

#include <cwchar>
#include <map>
#include <new>
#include <string>
#include <tuple>

namespace {

// Neither table may grow without bound when callers ask for many files or
// keys: past these sizes a table starts again empty.
constexpr size_t kMostProfileEntries = 1024;
constexpr size_t kMostImages = 32;
// Model files are small; a larger file is read by no cache.
constexpr ULONGLONG kLargestImage = 64ULL << 20;

class SharedLock {
public:
    explicit SharedLock(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockShared(&m_lock); }
    ~SharedLock() { ReleaseSRWLockShared(&m_lock); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    SRWLOCK& m_lock;
};

class ExclusiveLock {
public:
    explicit ExclusiveLock(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&m_lock); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SRWLOCK& m_lock;
};

// file, section, key, fallback, buffer size.
using ProfileKey = std::tuple<std::wstring, std::wstring, std::wstring, std::wstring, DWORD>;
struct ProfileAnswer {
    FileVersion version;
    std::wstring text;  // what the call wrote, without the terminator
    DWORD count;
};

struct ImageEntry {
    FileVersion version;
    FileImage image;
};

// Guarded by g_profileLock: g_profiles. Guarded by g_imageLock: g_images.
SRWLOCK g_profileLock = SRWLOCK_INIT;
std::map<ProfileKey, ProfileAnswer>* g_profiles = nullptr;
SRWLOCK g_imageLock = SRWLOCK_INIT;
std::map<std::wstring, ImageEntry>* g_images = nullptr;
// Answers and resource strings: path, question (a string's id shifted
// past the answers' questions).
using AnswerKey = std::pair<std::wstring, LONGLONG>;
struct AnswerEntry {
    FileVersion version;
    DWORD value;
    std::wstring text;
};
constexpr size_t kMostAnswers = 256;
constexpr LONGLONG kStringQuestions = 1LL << 32;
// Guarded by g_answerLock.
SRWLOCK g_answerLock = SRWLOCK_INIT;
std::map<AnswerKey, AnswerEntry>* g_answers = nullptr;
// Counted with interlocked operations.
LONG g_profileReads = 0;
LONG g_imageReads = 0;
LONG g_answerReads = 0;

// The entry of key while path keeps version; false when there is none.
bool FindAnswer(const AnswerKey& key, const FileVersion& version, AnswerEntry& out) {
    SharedLock lock(g_answerLock);
    if (g_answers == nullptr) return false;
    auto found = g_answers->find(key);
    if (found == g_answers->end() || found->second.version != version) return false;
    out = found->second;
    return true;
}

void KeepAnswer(AnswerKey key, AnswerEntry entry) {
    ExclusiveLock lock(g_answerLock);
    if (g_answers == nullptr) g_answers = new std::map<AnswerKey, AnswerEntry>();
    if (g_answers->size() >= kMostAnswers) g_answers->clear();
    (*g_answers)[std::move(key)] = std::move(entry);
}

ULONGLONG Join(DWORD high, DWORD low) { return (ULONGLONG{high} << 32) | low; }

FileImage ReadWhole(const wchar_t* path) {
    InterlockedIncrement(&g_imageReads);
    // Another process may hold the file open for writing: it is read all
    // the same, and a change while reading is caught by its version.
    const HandleOwner owned(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!owned) return nullptr;
    const HANDLE file = owned.get();
    std::shared_ptr<std::vector<BYTE>> bytes;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<ULONGLONG>(size.QuadPart) <= kLargestImage) {
        try {
            bytes = std::make_shared<std::vector<BYTE>>(static_cast<size_t>(size.QuadPart));
        } catch (...) {
            bytes = nullptr;
        }
        DWORD read = 0;
        if (bytes != nullptr &&
            (!ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) || read != bytes->size()))
            bytes = nullptr;
    }
    return bytes;
}

}  // namespace

FileVersion VersionOfFile(const wchar_t* path) {
    FileVersion version;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path == nullptr || !GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return version;
    version.exists = true;
    version.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
    version.lastWrite = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    return version;
}

bool IsSettledVersion(const FileVersion& version) {
    constexpr ULONGLONG kUnsettled = 2ULL * 10000000ULL;  // 100-ns units
    if (!version.exists) return true;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return version.lastWrite + kUnsettled <= Join(now.dwHighDateTime, now.dwLowDateTime);
}

DWORD CachedProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* fallback, wchar_t* out,
                          DWORD size, const wchar_t* file) {
    auto direct = [&] {
        InterlockedIncrement(&g_profileReads);
        return GetPrivateProfileStringW(section, key, fallback, out, size, file);
    };
    if (section == nullptr || key == nullptr || out == nullptr || size == 0 || file == nullptr) return direct();
    try {
        // The version is taken before the read: a change while reading
        // leaves an answer that the next version check throws away.
        const FileVersion version = VersionOfFile(file);
        ProfileKey id(file, section, key, fallback != nullptr ? fallback : L"", size);
        {
            SharedLock lock(g_profileLock);
            if (g_profiles != nullptr) {
                auto found = g_profiles->find(id);
                if (found != g_profiles->end() && found->second.version == version) {
                    const std::wstring& text = found->second.text;
                    wmemcpy(out, text.c_str(), text.size() + 1);
                    return found->second.count;
                }
            }
        }
        const DWORD count = direct();
        if (!IsSettledVersion(version)) return count;
        ProfileAnswer answer{version, std::wstring(out, wcsnlen(out, size)), count};
        ExclusiveLock lock(g_profileLock);
        if (g_profiles == nullptr) g_profiles = new std::map<ProfileKey, ProfileAnswer>();
        if (g_profiles->size() >= kMostProfileEntries) g_profiles->clear();
        (*g_profiles)[std::move(id)] = std::move(answer);
        return count;
    } catch (...) {
        return direct();
    }
}

FileImage CachedFileImage(const wchar_t* path, FileVersion* version) {
    if (path == nullptr) return nullptr;
    try {
        const FileVersion now = VersionOfFile(path);
        if (version != nullptr) *version = now;
        if (!now.exists) return nullptr;
        {
            SharedLock lock(g_imageLock);
            if (g_images != nullptr) {
                auto found = g_images->find(path);
                if (found != g_images->end() && found->second.version == now) return found->second.image;
            }
        }
        FileImage image = ReadWhole(path);
        // A file changed while it was read is kept under no version.
        if (image == nullptr || VersionOfFile(path) != now || !IsSettledVersion(now)) return image;
        ExclusiveLock lock(g_imageLock);
        if (g_images == nullptr) g_images = new std::map<std::wstring, ImageEntry>();
        if (g_images->size() >= kMostImages) g_images->clear();
        (*g_images)[path] = ImageEntry{now, image};
        return image;
    } catch (...) {
        return ReadWhole(path);
    }
}

DWORD CachedFileAnswer(const wchar_t* path, int question, DWORD (*answer)(const wchar_t* path)) {
    auto direct = [&] {
        InterlockedIncrement(&g_answerReads);
        return answer(path);
    };
    if (path == nullptr) return direct();
    try {
        const FileVersion version = VersionOfFile(path);
        AnswerKey key(path, question);
        AnswerEntry entry;
        if (FindAnswer(key, version, entry)) return entry.value;
        entry = AnswerEntry{version, direct(), std::wstring()};
        const DWORD value = entry.value;
        if (!IsSettledVersion(version)) return value;
        KeepAnswer(std::move(key), std::move(entry));
        return value;
    } catch (...) {
        return direct();
    }
}

int CachedResourceString(const wchar_t* modulePath, UINT id, wchar_t* out, int count) {
    auto direct = [&] {
        InterlockedIncrement(&g_answerReads);
        const ModuleOwner module(
            modulePath != nullptr ? LoadLibraryExW(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr);
        if (!module) return -1;
        return LoadStringW(module.get(), id, out, count);
    };
    if (modulePath == nullptr || out == nullptr || count <= 0) return direct();
    try {
        const FileVersion version = VersionOfFile(modulePath);
        AnswerKey key(modulePath, kStringQuestions + id);
        AnswerEntry entry;
        // The answer is kept for the count it was read with: a shorter one
        // cuts the text as the call would.
        if (FindAnswer(key, version, entry) && entry.text.size() < static_cast<size_t>(count)) {
            wmemcpy(out, entry.text.c_str(), entry.text.size() + 1);
            return static_cast<int>(entry.value);
        }
        const int length = direct();
        // A text that filled the buffer may have been cut: it is not kept.
        if (length < 0 || length + 1 >= count || !IsSettledVersion(version)) return length;
        KeepAnswer(std::move(key), AnswerEntry{version, static_cast<DWORD>(length), std::wstring(out, length)});
        return length;
    } catch (...) {
        return direct();
    }
}

void ReleaseFileCaches() {
    // Taken out under each lock and deleted outside it.
    auto take = [](SRWLOCK& lock, auto*& table) {
        ExclusiveLock hold(lock);
        auto* taken = table;
        table = nullptr;
        return taken;
    };
    delete take(g_profileLock, g_profiles);
    delete take(g_imageLock, g_images);
    delete take(g_answerLock, g_answers);
}

FileCacheCounts FileCacheReadCounts() {
    return FileCacheCounts{InterlockedCompareExchange(&g_profileReads, 0, 0),
                           InterlockedCompareExchange(&g_imageReads, 0, 0),
                           InterlockedCompareExchange(&g_answerReads, 0, 0)};
}
