// What a program that runs with more rights than its user must come from:
// a folder and a file that ordinary users could neither have put there nor
// changed. The driver's sharing program and the status library's
// print-server service program lie in the same folder of the common
// application data and are checked alike.
#pragma once
#include <windows.h>

#include <string>

#include "HeldFolders.h"
#include "Owners.h"

// The folder (with its trailing backslash) is created when missing, with a
// list that lets only administrators and the system change it, in the
// maker's folder above it, which is made when missing (with the list it
// inherits) and must be trusted as below; false when it is not. The folder
// and a program file are each trusted when they are no link (reparse
// point), their owner is Administrators, SYSTEM, TrustedInstaller or this
// process's own account when it is an administrator, and their list lets
// only those change them.
bool PrepareTrustedProgramFolder(const wchar_t* folder);
bool IsTrustedProgramFolder(const wchar_t* folder);
bool IsTrustedProgramFile(const wchar_t* path);
// The decision on what was read of a folder or file: its attributes and
// its owner and list.
bool IsTrustedProgramSecurity(DWORD attributes, PSECURITY_DESCRIPTOR descriptor);
bool IsTrustedProgramOwner(PSID owner);
// Administrators, SYSTEM or TrustedInstaller: an owner an ordinary user
// can neither give a file or folder nor take over without becoming it.
bool IsMachineOwner(PSID owner);
// Whether an open file or folder (opened with READ_CONTROL) has such an
// owner; its list is not looked at.
bool IsMachineOwned(HANDLE handle);
// Tests only: the owner an open file or folder is judged by, given its
// handle and the owner read (Wine keeps every file its Unix user's, and
// takes a change of owner without making it). Answers the owner to judge,
// which must live while the judgement does. Null for none; answers the one
// it replaced.
using FileOwnerSeam = PSID (*)(HANDLE handle, PSID read);
FileOwnerSeam SetFileOwnerSeam(FileOwnerSeam seam);
// Only those owners may change what the list guards, by entries allowing
// access of any form; an entry whose form is not known is not trusted.
bool IsTrustedProgramAcl(const ACL* dacl);

// The maker's folder above the program folder is made by whichever process
// needs it first and keeps the list it inherits, which lets ordinary users
// add files and folders; a user who made it first would own it and could
// swap the program folder under it. So it is trusted when it is a folder
// and no link, has one of the owners above, and no entry that applies to
// the folder itself (entries only passed on to what is made in it do not)
// lets anyone else delete it or what is in it, or change its list or owner.
bool IsTrustedMakerSecurity(DWORD attributes, PSECURITY_DESCRIPTOR descriptor);
bool IsTrustedMakerAcl(const ACL* dacl);

// A folder or file opened without sharing its deletion, so that it is
// neither renamed nor replaced while it is checked, copied into and the
// program runs from it; the link itself when it is one.
class HeldPath {
public:
    HeldPath(const wchar_t* path, bool folder);
    ~HeldPath();
    HeldPath(const HeldPath&) = delete;
    HeldPath& operator=(const HeldPath&) = delete;

    // Trusted as above.
    bool Trusted() const;

private:
    HandleOwner m_handle;
};

// The one road of every program start: the program apart from its
// arguments, a path of a local drive (IsLocalFilePath: no share, no
// device, no "\\?\" or "\\.\" form) to an existing ".exe" file of exactly
// that name, given as the application name, so that nothing is looked for
// along the search order, the file checked is the file started and no
// command interpreter reads its arguments again.
bool IsStartableProgram(const wchar_t* program);
// The program of a command line as the driver's values write one: a
// quoted program whole; an unquoted one the text before the first blank
// that begins a switch (" /"), or the whole line, never a shorter part of
// a path; blanks around it dropped. `rest` is what follows it, as it
// stands. False for a quotation left open or one whose closing quote has
// text glued to it.
bool SplitProgramLine(const wchar_t* line, std::wstring& program, std::wstring& rest);
// Starts such a program, quoted on its command line with the arguments
// after it as given, and does not wait. 1 when it started; 0 for a
// program it refuses or a start that failed. The process goes to
// `started` when one is given (to wait for its end). `show` is the
// program's first showing (SW_HIDE...), or the program's own choice.
constexpr int kShowAsProgramChooses = -1;
int StartProcessChecked(const wchar_t* program, const wchar_t* arguments, HandleOwner* started = nullptr,
                        int show = kShowAsProgramChooses);

constexpr int kUntrustedProgramFolder = -1;
constexpr int kUntrustedProgramFile = -2;
constexpr int kUntrustedMakerFolder = -3;

// A program folder (with its trailing backslash) and every folder above it
// held (HeldFolders) from its judgement for as long as the object lives, so
// that a program is copied into and started from the folder judged.
class TrustedProgramFolder {
public:
    explicit TrustedProgramFolder(const wchar_t* folder);
    TrustedProgramFolder(const TrustedProgramFolder&) = delete;
    TrustedProgramFolder& operator=(const TrustedProgramFolder&) = delete;

    // 0 when the maker's folder above it and the folder itself are trusted
    // (IsTrustedMakerSecurity, IsTrustedProgramSecurity);
    // kUntrustedMakerFolder when the maker's folder, or a folder above it,
    // is not or cannot be held; kUntrustedProgramFolder when the folder
    // itself is not.
    int Judgement() const { return m_judgement; }
    // Whether the path names a file directly in the folder.
    bool Holds(const wchar_t* path) const;

private:
    wchar_t m_path[MAX_PATH] = {};
    wchar_t m_maker[MAX_PATH] = {};
    HeldFolders m_folders;
    int m_judgement = kUntrustedMakerFolder;
};

// Starts a program of the folder as above, only when the folders and the
// program are trusted, each held until it has started: the folder's
// judgement, kUntrustedProgramFile, or StartProcessChecked's answer.
int StartTrustedProgram(const TrustedProgramFolder& folder, const wchar_t* program, const wchar_t* arguments,
                        HandleOwner* started = nullptr);
int StartTrustedProgram(const wchar_t* folder, const wchar_t* program, const wchar_t* arguments,
                        HandleOwner* started = nullptr);
// Tests only: called once the folders and the program are judged and held,
// just before the program is started. Null for none; answers the one it
// replaced.
using TrustedStartSeam = void (*)(const wchar_t* program);
TrustedStartSeam SetTrustedStartSeam(TrustedStartSeam seam);

// A file opened by the caller that another user cannot have planted: no
// link of either kind (reparse point, or a name of a file with several),
// owned by this process's user or by Administrators.
bool IsOwnUserFile(HANDLE file);
// The decision on what was read of such a file: its attributes, its
// number of names and its owner.
bool IsOwnUserFileInfo(DWORD attributes, DWORD names, PSID owner);
