// Process-wide caches of what the driver library reads from files that
// rarely change: an answer is kept with the file's version (size and
// last-write time) and given again only while the file still has that
// version. Safe for any number of threads: one lock per cache guards its
// table, and no file is read while it is held.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

// A file's version as the caches compare it; a missing file has a version
// too (exists false), so that its appearance is a change.
struct FileVersion {
    bool exists = false;
    ULONGLONG size = 0;
    ULONGLONG lastWrite = 0;
    bool operator==(const FileVersion& other) const {
        return exists == other.exists && size == other.size && lastWrite == other.lastWrite;
    }
    bool operator!=(const FileVersion& other) const { return !(*this == other); }
};
FileVersion VersionOfFile(const wchar_t* path);
// Whether a version can stand for the file's content: a file written in the
// last two seconds may be written again within the same last-write time
// (file systems keep it in steps of up to two seconds), so nothing read
// from it is kept. A missing file is settled.
bool IsSettledVersion(const FileVersion& version);

// GetPrivateProfileStringW for a named section and key, answered from the
// cache while the file keeps its version; the same text and count as the
// call would give.
DWORD CachedProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* fallback, wchar_t* out,
                          DWORD size, const wchar_t* file);

// A whole file's bytes, read once per version and shared by every caller;
// null when the file cannot be opened or read. The bytes never change: a
// new version is a new image. version receives the version read.
using FileImage = std::shared_ptr<const std::vector<BYTE>>;
FileImage CachedFileImage(const wchar_t* path, FileVersion* version = nullptr);

// An answer computed from a file alone (by answer, which is called outside
// every lock), kept per path, question and version of the file. question
// tells apart the answers of one file.
DWORD CachedFileAnswer(const wchar_t* path, int question, DWORD (*answer)(const wchar_t* path));
// LoadStringW of a resource module loaded as a data file, kept per path,
// string id and version of the module; -1 when the module cannot be loaded.
int CachedResourceString(const wchar_t* modulePath, UINT id, wchar_t* out, int count);

// Frees every table, for the library's unload (a FreeLibrary, never the
// process's end, when other threads may have left the heap locked): a
// library loaded and freed job after job would otherwise leave its tables
// each time. A later question starts the tables again.
void ReleaseFileCaches();

// How often the caches went to the file (for the tests of invalidation).
struct FileCacheCounts {
    LONG profileReads;
    LONG imageReads;
    LONG answerReads;
};
FileCacheCounts FileCacheReadCounts();
