// The rules of a path's text and of what an open handle tells of its file
// or folder, which the file-access helpers of this folder stand on, each on
// those before it: HeldFolders (a path's folders held from the root down),
// ProgramTrust (the judgements of owners and lists), SharedFolderFile (a
// file of a folder every user may change), FileUtils (whole-file reads and
// writes). Nothing here opens a path but to read what is there.
#pragma once
#include <windows.h>

// A drive or network path: nothing is looked for along the search order.
bool IsFullPath(const wchar_t* path);
// A file, not a folder, of exactly that name (no wildcard matches).
bool IsExistingFile(const wchar_t* path);
// An open file's attributes and count of names, as GetFileInformationByHandle
// gives them, without its volume's serial number, which Wine asks of
// another process at every call.
bool ReadAttributesAndNames(HANDLE file, DWORD* attributes, DWORD* names);
// A path that names a place of a local drive ("X:\..." or "X:/...", shorter
// than MAX_PATH, on a drive that is not a network one): never a share, a
// device (CON, NUL, COM0 to COM9 and LPT0 to LPT9, their superscript
// numbers one to three too, with any extension, in any folder), a stream or
// a name with a wildcard or a control character. Whatever any user of the
// machine may write is taken only so.
bool IsLocalFilePath(const wchar_t* path);
// A drive's kind as GetDriveTypeW tells it of the drive's root, given as
// letter, colon and backslash; through the seam below.
UINT DriveKind(const wchar_t* root);
// Tests only: the kind a drive is judged by, given the platform's answer
// (Wine reports a network drive only for a network file system). Null for
// none; answers the one it replaced.
using DriveKindSeam = UINT (*)(const wchar_t* root, UINT kind);
DriveKindSeam SetDriveKindSeam(DriveKindSeam seam);
// The name of one file in a folder and nothing more: 1 to MAX_PATH - 1
// characters, not "." or "..", no backslash, slash or colon, and no device
// of IsLocalFilePath's. A name any user may write that is joined to a
// folder is taken only so.
bool IsPlainFileName(const wchar_t* name);
// Whether a folder of a path, by its attributes as opened without
// following a link, is one to act under: a folder, not a link (reparse
// point) to elsewhere.
bool IsPlainFolder(DWORD attributes);
// Whether a file so opened is one to act on: no folder, no link of either
// kind (reparse point, or one of several names of a file).
bool IsPlainFile(DWORD attributes, DWORD names);
// Whether a final path ("\\?\C:\a\b\f") names a file directly in the
// folder of the other final path ("\\?\C:\a\b", or a drive's root with its
// backslash), case ignored.
bool LiesInFolder(const wchar_t* fileFinalPath, const wchar_t* folderFinalPath);
