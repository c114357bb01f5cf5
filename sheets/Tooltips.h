// Tooltips of the pages and sub-dialogs: one tooltip window per dialog, a
// tool for every child that is not static text, texts asked for on demand
// from the dialog resource library, and a thread message hook that relays
// the mouse to the tooltip. A process-wide table of 16 thread slots holds,
// per slot, one record for each of the 16 dialog indices.
//
// Threads: a thread claims a free slot by an interlocked exchange of its id
// and afterwards touches only its own slot; the hooks are thread hooks and
// run on the thread that installed them. No lock is held.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include "PageContext.h"

constexpr int kTipThreadSlots = 16;
constexpr int kTipDialogs = 16;

// Dialog indices of the pages and sub-dialogs.
enum TipDialogIndex : int {
    kTipMainPage = 0,
    kTipPaperPage = 1,
    kTipLayoutPage = 2,
    kTipMaintenancePage = 3,
    kTipColorDialog = 4,
    kTipCustomDialog = 5,
    kTipLayout2450 = 8,
    kTipJobFolderDialog = 9,
    kTipUserPaperDialog = 10,
    kTipLayout2950 = 11,
    kTipLayout2960 = 12,
    kTipMediaDialog = 13,
    kTipPaper2280 = 14,
    kTipPrinterAdjustDialog = 15,
};

#if defined(_WIN64)
static_assert(sizeof(TTTOOLINFOA) == 72);
#endif

// Attaches the tooltips of an index to a dialog; a hook the index still
// holds from an earlier dialog is removed first. False, and no hook, when
// the tooltip window cannot be made; false too when no slot is free or the
// enumeration or the hook fails.
bool DialogHelpTips(HWND dialog, int index);
// Unhooks the index's hook and forgets it.
void RemoveDialogTips(int index);
// Unhooks every hook the thread still holds (the pages', and any that a
// sub-dialog left) and frees its slot.
void ReleaseThreadTips();
// The WM_NOTIFY share of the tooltip layer: answers TTN_GETDISPINFOW.
void AnswerTipText(const NMHDR* notification, PageContext* context, int index);
// String number of the tooltip of a control, 0 for none.
UINT TipStringId(PageContext* context, int index, int controlId);

// For tests: the calling thread's record of an index (null when the thread
// holds no slot or the index is outside the table).
struct TipRecord {
    HWND dialog;
    HWND tooltip;
    HHOOK hook;
};
const TipRecord* ThreadTipRecord(int index);
