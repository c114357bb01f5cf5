// The process-wide caches of file answers: the same answers as the calls
// they stand for, kept only while the file keeps its version.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/FileCache.h"
#include "tests/common/TestSupport.h"

namespace {

std::wstring ScratchFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"qz-filecache-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
}

// Writes text as the file's whole content and dates it (hours before now;
// 0 leaves the time of the write).
void WriteFileDated(const std::wstring& path, const std::string& text, int hoursAgo, int plusSeconds = 0) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (hoursAgo != 0) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t;
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart -= hoursAgo * 3600ULL * 10000000ULL;
        t.QuadPart += plusSeconds * 10000000ULL;
        const FILETIME then = {t.LowPart, t.HighPart};
        SetFileTime(file, nullptr, nullptr, &then);
    }
    CloseHandle(file);
}

std::wstring Profile(const std::wstring& file, const wchar_t* key, DWORD size, DWORD* count = nullptr) {
    std::vector<wchar_t> out(size + 1, L'#');
    const DWORD n = CachedProfileString(L"S", key, L"none", out.data(), size, file.c_str());
    if (count != nullptr) *count = n;
    return out.data();
}

// Every answer, cut or whole, as the call itself gives it, asked twice
// (the second from the cache).
TEST(FileCache, ProfileAnswersAreTheCallsOwn) {
    const std::wstring path = ScratchFile(L"answers.ini");
    ASSERT_NO_FATAL_FAILURE(WriteFileDated(path, "[S]\r\nshort=ab\r\nlong=abcdefghijklmnop\r\nempty=\r\n", 1));
    const struct {
        const wchar_t* key;
        DWORD size;
    } cases[] = {{L"short", 260}, {L"long", 260}, {L"long", 5}, {L"long", 1}, {L"empty", 8}, {L"missing", 8},
                 {L"missing", 3}};
    for (const auto& c : cases) {
        std::vector<wchar_t> direct(c.size + 1, L'#');
        const DWORD directCount = GetPrivateProfileStringW(L"S", c.key, L"none", direct.data(), c.size, path.c_str());
        for (int round = 0; round < 2; ++round) {
            DWORD count = 0;
            EXPECT_EQ(Profile(path, c.key, c.size, &count), std::wstring(direct.data())) << c.key << " " << c.size;
            EXPECT_EQ(count, directCount) << c.key << " " << c.size;
        }
    }
    DeleteFileW(path.c_str());
}

// A settled file is read once per version; a change of size or of date
// alone is a new version; a file written just now is never kept.
TEST(FileCache, FilesAreReadAgainOnlyWhenTheirVersionChanges) {
    const std::wstring path = ScratchFile(L"versions.ini");
    const struct {
        const char* what;
        const char* text;
        int hoursAgo;
        int plusSeconds;
        const wchar_t* value;
        bool readTwice;  // both asks go to the file
    } cases[] = {
        {"a settled file", "[S]\r\nk=one\r\n", 1, 0, L"one", false},
        {"the same size, a later date", "[S]\r\nk=two\r\n", 1, 5, L"two", false},
        {"another size, the same date", "[S]\r\nk=three\r\n", 1, 5, L"three", false},
        {"written just now", "[S]\r\nk=four\r\n", 0, 0, L"four", true},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(WriteFileDated(path, c.text, c.hoursAgo, c.plusSeconds));
        const LONG before = FileCacheReadCounts().profileReads;
        EXPECT_EQ(Profile(path, L"k", 64), c.value) << c.what;
        EXPECT_EQ(Profile(path, L"k", 64), c.value) << c.what;
        EXPECT_EQ(FileCacheReadCounts().profileReads - before, c.readTwice ? 2 : 1) << c.what;

        const LONG images = FileCacheReadCounts().imageReads;
        FileImage first = CachedFileImage(path.c_str());
        FileImage second = CachedFileImage(path.c_str());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(std::string(first->begin(), first->end()), c.text) << c.what;
        EXPECT_EQ(*second, *first) << c.what;
        EXPECT_EQ(FileCacheReadCounts().imageReads - images, c.readTwice ? 2 : 1) << c.what;
    }
    DeleteFileW(path.c_str());
    EXPECT_EQ(CachedFileImage(path.c_str()), nullptr) << "a deleted file";
    EXPECT_EQ(Profile(path, L"k", 64), L"none") << "a deleted file";
}

// An answer that a file's content decides: 1000 and its size.
DWORD LengthOfFile(const wchar_t* path) {
    const FileVersion version = VersionOfFile(path);
    return version.exists ? 1000 + static_cast<DWORD>(version.size) : 0;
}

// The library's unload frees every table: each question after it goes to
// its file again, and an image a caller still holds stays whole.
TEST(FileCache, ReleasedTablesStartAgain) {
    const std::wstring path = ScratchFile(L"released.ini");
    const std::string text = "[S]\r\nk=one\r\n";
    ASSERT_NO_FATAL_FAILURE(WriteFileDated(path, text, 1));
    auto ask = [&] {
        EXPECT_EQ(Profile(path, L"k", 64), L"one");
        EXPECT_EQ(CachedFileAnswer(path.c_str(), 1, LengthOfFile), 1000 + text.size());
        return CachedFileImage(path.c_str());
    };
    auto reads = [] {
        const FileCacheCounts counts = FileCacheReadCounts();
        return std::vector<LONG>{counts.profileReads, counts.imageReads, counts.answerReads};
    };
    const FileImage held = ask();
    ASSERT_NE(held, nullptr);
    const std::vector<LONG> kept = reads();
    ask();
    EXPECT_EQ(reads(), kept) << "answered from the tables";
    ReleaseFileCaches();
    const FileImage again = ask();
    const std::vector<LONG> after = reads();
    for (size_t table = 0; table < kept.size(); ++table) EXPECT_EQ(after[table], kept[table] + 1) << "table " << table;
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(held->begin(), held->end()), text);
    EXPECT_EQ(*again, *held);
    DeleteFileW(path.c_str());
}

// Threads asking while another replaces the file see an old or a new answer,
// and the last answer is the last file's.
TEST(FileCache, ThreadsAskWhileTheFileChanges) {
    const std::wstring path = ScratchFile(L"threads.ini");
    ASSERT_NO_FATAL_FAILURE(WriteFileDated(path, "[S]\r\nk=v0\r\n", 2));
    std::vector<std::thread> readers;
    std::vector<int> wrong(8, 0);
    std::atomic<bool> writing{true};
    for (int r = 0; r < 8; ++r)
        readers.emplace_back([&, r] {
            while (writing) {
                const std::wstring value = Profile(path, L"k", 64);
                if (value.size() < 2 || value[0] != L'v') ++wrong[r];
                const DWORD length = CachedFileAnswer(path.c_str(), 7, LengthOfFile);
                if (length != 0 && (length < 1000 + 11 || length > 1000 + 13)) ++wrong[r];
            }
        });
    for (int i = 1; i <= 200; ++i) {
        // Replaced whole so that no reader sees a half-written file.
        const std::wstring next = path + L".new";
        ASSERT_NO_FATAL_FAILURE(WriteFileDated(next, "[S]\r\nk=v" + std::to_string(i) + "\r\n", 2, i));
        while (!MoveFileExW(next.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) SwitchToThread();
    }
    writing = false;
    for (auto& reader : readers) reader.join();
    for (int r = 0; r < 8; ++r) EXPECT_EQ(wrong[r], 0) << "reader " << r;
    EXPECT_EQ(Profile(path, L"k", 64), L"v200");
    EXPECT_EQ(CachedFileAnswer(path.c_str(), 7, LengthOfFile), 1000u + 13);
    DeleteFileW(path.c_str());
}

}  // namespace
