// The maintenance page of the printing preferences (template 903): picture
// buttons that run the printer's maintenance functions through its utility
// library, start the status tool and open the printer adjustment dialog,
// the job folder and monitoring dialog, and the driver-update program that
// the driver data file names. The page keeps nothing of its own: it reads
// the sheet's shared record through the context in DWLP_USER. PSN_APPLY
// writes the job folder (once its dialog was opened) and hands the record
// to the session; PSN_RESET puts the sheet's snapshot back. Sheet thread
// only.
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

constexpr int kMaintenancePageTemplate = 903;
constexpr int kJobFolderTemplate = 2500;
constexpr int kPrinterAdjustTemplate = 2350;
constexpr int kMaintenancePageTopic = 1024;

// Controls of template 903. Each picture button 2310 + k has the labels
// 2300 + k, 2320 + k and 2340 + k.
enum MaintenanceControl : int {
    kMaintLabelFirst = 2300,
    kMaintStatusTool = 2310,
    kMaintHeadCleaning = 2311,
    kMaintHeadAlignment = 2312,
    kMaintNozzleCheck = 2313,
    kMaintPrinterAdjust = 2314,
    kMaintInkReplacement = 2315,
    kMaintAutoCleaning = 2316,
    kMaintButtonLast = 2316,
    kMaintDescriptionFirst = 2320,
    kMaintPicture = 2330,
    kMaintModelCaption = 2331,
    kMaintJobFolder = 2332,
    kMaintDriverUpdate = 2333,
    kMaintNoteFirst = 2340,
};
// The labels of a button: its name, its description and its note.
constexpr int MaintenanceLabels(int button, int row) { return button - kMaintStatusTool + kMaintLabelFirst + 20 * row; }

constexpr int kMaintButtonPictureBase = 7600;  // + k for button 2310 + k
constexpr UINT kStatusToolFailedText = 8013;
constexpr UINT kStatusToolFailedCaption = 8014;

INT_PTR CALLBACK MaintenancePageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

void MaintenancePageInit(HWND page, PageContext* context);
// The buttons that follow the printer, the model and the library; at start.
void MaintenanceButtonAvailability(HWND page, PageContext* context);
// The buttons that follow the monitoring switch; after the job folder dialog.
void FollowMonitoring(HWND page, PageContext* context);
void MaintenancePageCommand(HWND page, PageContext* context, int controlId);
void MaintenancePageApply(HWND page, PageContext* context);
void MaintenancePagePaint(HWND page, PageContext* context);
void MaintenancePageDrawItem(HWND page, PageContext* context, const DRAWITEMSTRUCT* item);

void StartStatusTool(HWND page, PageContext* context);
// The job folder the dialog offers first: printer item 103 when it names a
// folder that exists and is not read-only, else the temporary folder, else
// the Windows folder, in its long form. Any user may set the item: it is
// taken only as a folder of a local drive (IsLocalFilePath, or a drive's
// root) no folder of whose path is a link, judged through handles of its
// folders held from the root down; nothing else reaches it.
void PrepareJobFolder(PageContext* context);
// Prepares the folder once per sheet and runs the dialog; while the folder
// is still the printer's item it is judged again at each opening (the
// fallback when it no longer passes) and its folders held while the dialog
// lists it. A folder chosen in the dialog is listed as chosen.
void OpenJobFolderDialog(HWND page, PageContext* context);
// Both keys of the driver data file's section "Download", each a file name
// of the driver's folder: 1 when the program may be offered.
bool DriverUpdateOffered(CData* data);
// The program and its parameters (" /P "model" /R "folder+library" /W
// "window""); false when a key is missing or a value cannot be passed.
bool BuildDriverUpdateCommand(CData* data, HWND root, wchar_t* program, size_t programChars, wchar_t* parameters,
                              size_t parameterChars);
void StartDriverUpdate(HWND page, PageContext* context);
