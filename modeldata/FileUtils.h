// Whole-file reads, file-handle helpers and the rounded multiply-divide that
// the preset and profile code share.
#pragma once
#include <windows.h>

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

// a x b / divisor in 64 bits, rounded half away from zero. 0 and the result
// in out, or 3 with out untouched when the result leaves the 32-bit range
// or the divisor is 0.
int MulDivRound(int* out, int a, int b, int divisor);
