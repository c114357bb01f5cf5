// A file that a value every user may write names (the calibration file, the
// guide's page, a watermark's picture), opened by code that may run as the
// system or in an administrator's or another user's process. The text of
// the path (IsLocalFilePath) cannot tell where its opens lead: any folder
// of it may be a mount point, a junction or a symbolic link, and behind
// them a share (the process would connect out with its own credentials) or
// a pipe (a read would wait for ever). So each folder from the drive's root
// down is opened without following a link and held, its deletion not
// shared, while the next step opens, and refused when it is a name
// surrogate; the file is opened without following a link and refused when
// it is one; a file behind another kind of reparse point (a cloud
// placeholder, a compressed or deduplicated file) is opened again through
// it and taken only when that reaches the same file; and what is read must
// be a file of a disk, no folder. Holding a folder takes listing access: a
// reader that may pass through a folder but not list it is refused.
#pragma once
#include <windows.h>

#include "Owners.h"

// Whether a folder of such a path, as opened without following a link, is
// one to pass through: a folder, and no mount point, junction or symbolic
// link (a reparse point whose tag is a name surrogate).
bool IsPassableFolder(DWORD attributes, DWORD reparseTag);

// What becomes of the named file as opened without following a link.
enum class NamedFileStep {
    Refuse,       // a folder, or a name surrogate
    Take,         // a plain file
    OpenThrough,  // another kind of reparse point: open it again through it
};
NamedFileStep JudgeNamedFile(DWORD attributes, DWORD reparseTag);

// Whether an open handle is one to read as a file: a file of a disk (no
// pipe, console or other device) and no folder.
bool IsDiskFileHandle(HANDLE file);

// What a step of the path is, as opened (a folder, or the file before it
// is opened through a reparse point): its attributes and reparse tag. The
// path names the step as the walk opened it ("C:\", "C:\a", "C:\a\f.bmp").
using NamedStepInfoFunction = bool (*)(HANDLE step, const wchar_t* path, FILE_ATTRIBUTE_TAG_INFO* info);
// The platform's answer, which a replacement may start from.
bool ReadNamedStepInfo(HANDLE step, const wchar_t* path, FILE_ATTRIBUTE_TAG_INFO* info);
// Replaces the answer for this module's copy of the code (null: the
// platform's again) and returns the one it replaced: tests stand in for the
// links and reparse points Wine cannot make.
NamedStepInfoFunction SetNamedStepInfoFunction(NamedStepInfoFunction function);

// Opens the file that path ("X:\..." of a local drive, IsLocalFilePath, no
// empty, "." or ".." step, none ending in a point or a blank) names, as
// above, with the access asked and read and delete sharing; an empty owner
// when it is refused, which its callers take as a file that is not there.
HandleOwner OpenNamedLocalFile(const wchar_t* path, DWORD access);
