// The job folder and monitoring dialog (template 2500), opened from the
// maintenance page: the folder in which print jobs keep their temporary
// files, chosen from a drive list and a folder tree the dialog draws
// itself; monitoring switched off or on ("QTMSetting"); the monitoring
// preferences of the status tool; six option bits of the record. The
// record's changes are live and undone by Cancel through the dialog's
// snapshot; the folder stays in the sheet's shared record until the page
// applies. The browsing keeps its folder in the list and leaves the
// process's current directory alone: the printing application's relative
// paths and library search depend on it. A monitoring switch the printer
// does not take is told, and OK then keeps the dialog open. Sheet thread
// only.
#pragma once
#include <windows.h>

#include <string>

#include "sheets/PageContext.h"

enum JobFolderControl : int {
    kJobOptionCheck = 2501,       // dmflags::job::kJobFolderOption, written on every click
    kJobFolderShown = 2503,       // the folder the list's selection stands for
    kJobFolderHelp = 2504,
    kJobDriveList = 2505,         // fixed drives, owner-drawn
    kJobFolderList = 2506,        // the folder tree, owner-drawn
    kJobWorkList = 2507,          // hidden: directory enumeration
    kJobProgressCheck = 2508,     // dmflags::job::kProgressMonitor, written on every click
    kJobNetworkCheck = 2511,      // dmflags::job::kNetworkPrinter, written on OK
    kJobPreferences = 2512,       // the status tool's monitoring preferences
    kJobOptionFlagCheck = 2513,   // shows dmflags::option::kJobFolderFlag
    kJobMonitoringOff = 2514,     // "QTMSetting" = 1
    kJobExtraCheckFirst = 2517,   // 2517-2519: dmflags::job::kJobFolderExtra1 to 3, written on OK
};

// Item kinds of the lists (the high word of an item's data); the folder
// list's low word is the indentation level, the drive list's the drive
// letter less 'a'. The kind is also the number of the item's picture.
constexpr int kItemFixedDrive = 3;
constexpr int kItemSubfolder = 10;
constexpr int kItemPathComponent = 11;
constexpr int kItemCurrentFolder = 12;
constexpr int kJobFolderTopic = 2304;
constexpr int kJobFolderPictures = 8;  // bitmaps 2-6 and 10-12

INT_PTR CALLBACK JobFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);  // Dlg2500Proc

// The calls by which the job folder's code reaches the file system by a
// path: a folder's attributes, and a listing by pattern into a list box
// (LB_DIR). One seam, which a test replaces to see every path reached.
struct JobFolderFileCalls {
    DWORD (*attributes)(const wchar_t* path);
    LRESULT (*list)(HWND list, UINT flags, const wchar_t* pattern);
};
// Replaces the calls (null: the platform's again); the ones replaced.
const JobFolderFileCalls* SetJobFolderFileCalls(const JobFolderFileCalls* calls);
// The attributes of a path through the seam.
DWORD JobFolderAttributes(const wchar_t* path);

// The drive list with the fixed drives, the given drive letter selected.
void FillDriveList(HWND dialog, wchar_t currentDrive);
// The folder list for a full path: its components (the first a drive's
// root, c:\, or a share's, \\server\share), then its subfolders that are
// neither hidden by a leading point nor read-only, listed by the full
// pattern of the path; the current folder selected.
void FillFolderList(HWND dialog, const wchar_t* path);
// The folder the list's selection stands for ("c:" for a drive alone), or
// empty when nothing is selected.
std::wstring SelectedFolder(HWND dialog);
// What 2503 shows: the same, a drive alone with its backslash.
std::wstring ShownFolder(HWND dialog);
// A double click on an entry of the folder list: the folder it stands for
// (a subfolder in the list's folder) is shown when it is one.
void OpenFolderEntry(HWND dialog, int index);
