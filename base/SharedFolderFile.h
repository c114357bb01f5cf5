// A file of a folder that every user may change (the models' shared data
// folder, the status programs' log folder), as code that may run as the
// system or an administrator acts on it. A user may have made a folder of
// the path a link (a junction) or put a link under the file's name (a
// symbolic link, or a second name of another file) to have that code read,
// write or replace a file of their choosing; so each folder of the path is
// held open, its deletion not shared, and must be a plain folder, and the
// file is opened by its name relative to the last folder's handle, as it
// is, a link not followed, and must be a plain file of one name.
//
// A folder the process holds for its whole life (HoldSharedFolder) was
// judged so as it was held, and its attributes are read again through its
// handle at each use: one made a link in place since is let go and its
// path walked again. Its files are opened by their name relative to its
// handle, one step, with the same checks of the file.
#pragma once
#include <windows.h>

#include "Owners.h"
#include "PathRules.h"

// Holds, for the rest of the process or until it is found no longer a
// plain folder, a folder ("X:\\...\\" with its backslash, a path
// SharedFolderFile takes) and each folder above it as SharedFolderFile
// holds them; false when one is no plain folder or cannot be opened.
// Holding it again is a no-op.
bool HoldSharedFolder(const wchar_t* folder);
// Whether the process holds that very folder text (case ignored) and it is
// still a plain folder.
bool IsHeldSharedFolder(const wchar_t* folder);
// The volume's serial number and the file's index of an open file that
// lies directly in a folder the process holds, as GetFileInformationByHandle
// gives them: the volume is the held folder's, read once as it was held,
// since no folder of its path can be moved elsewhere while held, and a
// file opened through one made a link since does not lie in it (Wine asks
// another process for it at every call). False when the file lies in no
// held folder.
bool ReadHeldFileIdentity(HANDLE file, DWORD* volume, ULONGLONG* index);

// The tests' seam: the attributes each folder of a path is judged by, as a
// link or a plain folder, given its path and the attributes read (Wine
// makes no junction or mount point). Every folder held is let go, so that
// it is judged again.
using FolderAttributesSeam = DWORD (*)(const wchar_t* folder, DWORD attributes);
void SetFolderAttributesSeam(FolderAttributesSeam seam);

// Opens a file by its name (one step, IsPlainFileName's kind but for the
// devices, which only whole paths name) relative to an open folder's
// handle, as CreateFileW would with FILE_FLAG_OPEN_REPARSE_POINT; the
// dispositions SharedFolderFile takes. INVALID_HANDLE_VALUE and the last
// error when it does not open.
HANDLE OpenFileInFolder(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition);

// Tests only: sees the record of each rename MoveTo makes (the target's
// folder handle and name) just before it is made. Null for none; answers
// the one it replaced.
using RenameSeam = void (*)(HANDLE file, const FILE_RENAME_INFO* rename);
RenameSeam SetRenameSeam(RenameSeam seam);
// Tests only: sees each open of a file made relative to a folder's handle
// (SharedFolderFile, OpenFileInFolder): the folder handle and the name the
// open is given, just before it is made. Null for none; answers the one it
// replaced.
using FileOpenSeam = void (*)(HANDLE folder, const wchar_t* name);
FileOpenSeam SetFileOpenSeam(FileOpenSeam seam);

class SharedFolderFile {
public:
    // Who may own a file that is opened.
    enum class Owner { Anyone, ThisUser };

    // path: "X:\...\name" on a local drive (IsLocalFilePath), shorter than
    // MAX_PATH, without "/" or "." or ".." steps. disposition: OPEN_EXISTING,
    // OPEN_ALWAYS or CREATE_NEW; the others, which cut a file before it
    // could be looked at, are refused. With Owner::ThisUser a file that
    // another user owns is refused too (IsOwnUserFile). A file found to be
    // refused is closed untouched, never written.
    SharedFolderFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, Owner owner = Owner::Anyone);
    SharedFolderFile(const SharedFolderFile&) = delete;
    SharedFolderFile& operator=(const SharedFolderFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(m_file); }
    HANDLE get() const { return m_file.get(); }
    // Why nothing was opened: the open's own error, ERROR_ACCESS_DENIED for
    // a link or a file of another user, ERROR_BAD_PATHNAME for a path it
    // does not take.
    DWORD Error() const { return m_error; }
    // Whether a file or folder was found under the path and refused: a
    // link, a second name, a folder for a file, another user's file. A
    // reader takes that as a missing file.
    bool Refused() const { return m_refused; }
    // Hands the open file to another owner.
    HANDLE release() { return m_file.release(); }

    // Gives the open file (opened with DELETE) the name of another file of
    // the same folder, whose file there is replaced: that name only, so a
    // file it was another name of, or a link's target, stays as it was. The
    // name is looked up from the handle of the folder held, never by the
    // path's text; false when that folder is no longer held.
    bool MoveTo(const wchar_t* name);
    // The open file (opened with DELETE) is removed as it closes.
    bool DeleteOnClose();
    // Closes the file; false when the close failed. The folders stay held
    // until the object ends.
    bool Close() { return m_file.close(); }

private:
    bool HoldFolders(const wchar_t* path, size_t nameAt);
    // The file opened by its name relative to a folder the process holds;
    // false when the path's folder is not one of them.
    bool OpenInHeldFolder(const wchar_t* path, size_t nameAt, DWORD access, DWORD share, DWORD disposition,
                          Owner owner);
    bool TakeIfPlain(HandleOwner& file, Owner owner);

    // The root and each folder below it: a path shorter than MAX_PATH has
    // fewer steps of a name and a backslash each.
    HandleOwner m_folders[MAX_PATH / 2];
    size_t m_folderCount = 0;
    HandleOwner m_file;
    wchar_t m_folder[MAX_PATH] = {};
    DWORD m_error = ERROR_BAD_PATHNAME;
    bool m_refused = false;
};
