// The folders of a local path from the drive's root down, each opened as
// it is (a link not followed) and without sharing its deletion, so that
// while they are held none of them can be renamed, removed or replaced: the
// path's text then names these very folders, and what is made or started
// by that text lands in them. A folder that is a link (a reparse point: a
// junction or mount point would lead the text elsewhere) is not held, and
// then none of the path is.
#pragma once
#include <windows.h>

#include "Owners.h"

// One folder of a path opened as it is (a link not followed, so its own
// attributes tell whether it is one) and without sharing its deletion.
// Listing access takes part in the sharing check as attributes alone do
// not: only so does the held folder refuse to be renamed away.
HandleOwner OpenFolderStep(const wchar_t* step, DWORD moreAccess = 0);

class HeldFolders {
public:
    // folder: "X:\a\b", with or without its trailing backslash, on a local
    // drive (IsLocalFilePath), without "/" or "." or ".." steps, shorter
    // than MAX_PATH.
    explicit HeldFolders(const wchar_t* folder);
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;

    // Every folder of the path is held and none is a link.
    bool Held() const { return m_held; }
    // Not held because a folder of the path was found and is a link (or no
    // folder), as opposed to one missing or that could not be opened.
    bool Refused() const { return m_refused; }
    // The held folder `up` steps above the last one (0: the last); null
    // when not held or above the root.
    HANDLE Above(size_t up) const;
    // Holds the folder of that name (no separator) in the last one, as
    // above; false, and nothing held any more, when it cannot be.
    bool Descend(const wchar_t* name);
    // The same, the folder looked up by its name relative to the last one's
    // handle, never by the path's text, and made there with that security
    // descriptor (null: inherited) when missing: the last folder, held or
    // not, may be emptied and made a mount point in place by a user who may
    // change it, which would lead the text elsewhere.
    bool DescendOrMake(const wchar_t* name, PSECURITY_DESCRIPTOR security);

private:
    bool HoldStep(size_t length);
    bool HoldOpened(HandleOwner folder, const wchar_t* step);
    bool AppendName(const wchar_t* name);
    void LetGo();

    // The root and each folder below it: a path shorter than MAX_PATH has
    // fewer steps of a name and a backslash each.
    HandleOwner m_steps[MAX_PATH / 2];
    size_t m_count = 0;
    wchar_t m_path[MAX_PATH] = {};
    bool m_held = false;
    bool m_refused = false;
};

// Tests only: the attributes a held folder is judged by, given what was
// read of its handle (Wine makes no junction or mount point). Null for
// none; answers the one it replaced.
using HeldFolderAttributes = DWORD (*)(const wchar_t* folder, DWORD attributes);
HeldFolderAttributes SetHeldFolderAttributes(HeldFolderAttributes seam);
// Tests only: sees each open-or-make of DescendOrMake (the held folder's
// handle, the name, the security descriptor and the native create options
// it is given) just before it is made: Wine keeps no list given to a
// create, and makes no link. Null for none; answers the one it replaced.
using HeldFolderMakeSeam = void (*)(HANDLE folder, const wchar_t* name, PSECURITY_DESCRIPTOR security, ULONG options);
HeldFolderMakeSeam SetHeldFolderMakeSeam(HeldFolderMakeSeam seam);
