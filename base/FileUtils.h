// Whole-file reads, file-handle helpers and the rounded multiply-divide that
// the preset and profile code share.
#pragma once
#include <windows.h>

#include <initializer_list>

#include "PathRules.h"
#include "TextBuffers.h"

// Result codes of the file helpers, also thrown by VxUtilFileBuffer.
constexpr int kFileNoBuffer = 2;
constexpr int kFileOpenFailed = 5;
constexpr int kFileReadFailed = 6;

// Reads a whole file into the owned buffer of its base. Throws the int
// code 5 (no open), 6 (size unreadable or 2 GiB or more, or a failed read)
// or 2 (no buffer), and std::bad_alloc when the buffer cannot be had; the
// file is closed and the buffer freed on a throw.
class VxUtilFileBuffer : public VxUtilStackBuffer {
public:
    VxUtilFileBuffer(const wchar_t* path, char** data, DWORD* size);
    ~VxUtilFileBuffer() override;
};

// Closes a valid handle and marks it invalid once CloseHandle succeeded.
void CloseFileHandle(HANDLE& file);
// 0, 2 for a null buffer or 6 when ReadFile fails; read receives the count.
int ReadFileBlock(HANDLE& file, DWORD count, void* buffer, DWORD* read);
// True when a file matches the path (wildcards allowed).
bool FindFileExists(const wchar_t* path);

// One piece of a file that WriteFileReplacing writes.
struct FilePart {
    const void* data;
    DWORD size;
};

// Where a file is written, which each caller says: a place its caller
// chose (the user's own), or the shared data folder, which every user may
// change, through SharedFolderFile (base/SharedFolderFile.h).
enum class FilePlace { Chosen, SharedFolder };

// Writes the parts, in order, as the whole new content of path: first into
// a fresh file of the same folder, then moved over path. True only when
// every byte was written and the move succeeded; on failure the file at
// path is left as it was. In the shared folder the move replaces the name
// only: a file that was a second name of another, or a link, is replaced,
// never written through.
bool WriteFileReplacing(const wchar_t* path, std::initializer_list<FilePart> parts, FilePlace place);

// True when nothing is at path, a file of the shared data folder, looked up
// as SharedFolderFile opens it (through the folder held, no link followed);
// false for a file that cannot be read and for one it refuses.
bool FileIsMissing(const wchar_t* path);

// Keeps a copy of a file of the shared data folder that is about to be
// replaced because it cannot be used, beside it as "<path>.old-version"
// (numbered "-2" when that exists already), both through SharedFolderFile:
// a link or a second name of another file is not copied. The copy holds
// the file's first `largest` bytes at most (the largest file of its kind
// that could be read), and two copies are kept at most: with both there,
// the older goes and the newer takes its name. True when the copy was made.
bool KeepCopyOfOldFile(const wchar_t* path, unsigned long long largest);

// a x b / divisor in 64 bits, rounded half away from zero. 0 and the result
// in out, or 3 with out untouched when the result leaves the 32-bit range
// or the divisor is 0.
int MulDivRound(int* out, int a, int b, int divisor);
