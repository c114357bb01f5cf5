// Checks the pages and sub-dialogs share on the current media, paper and
// print mode against the model tables, and the notices they call for. They
// read the tables at the time of the call and keep no state.
#pragma once
#include <windows.h>

#include "PageContext.h"

// Lists the media checks fill.
constexpr int kMainMediaList = 2004;
constexpr int kColorMediaList = 2125;

void FillMediaList(HWND window, PageContext* context, int kind);
int GetMediaText(PageContext* context, int printModeIndex, wchar_t* buffer);  // MAX_PATH characters
int MediaFitsMode(PageContext* context, int kind, int mediaIndex);
int MediaAllowed(HWND window, PageContext* context, CData* data, int mediaIndex);
// Colour choices of the current media: bit 1 monochrome, 2 colour, 4 the third.
int ColorFlagsForEntries(CData* data);
int ColorFlagsForRecords(CData* data);
void MediaNoteMessage(HWND window, PageContext* context);
void MediaPaperMessage(HWND window, PageContext* context);
void QualityMessage(HWND window, PageContext* context);
void PrintModeNote(HWND window, PageContext* context);
void PaperNoteMessage(HWND window, PageContext* context);
DWORD GetCurrentPaperFlags(PageContext* context);
int PrintAreaMessage(HWND window, PageContext* context, int value);
int ShowPrintAreaMessage(HWND window, PageContext* context, int value);
int AdjustFitMode(PageContext* context, int mediaIndex);
int RefreshFitControls(HWND window, PageContext* context, BOOL apply);
int IsFitForced(CData* data);
int SyncOptionWordsOn(HWND window, PageContext* context, CData* data, int mediaIndex);
int SyncOptionWordsOff(HWND window, PageContext* context, CData* data, int mediaIndex);
int DisableInkOption1ForBorderless(HWND window, PageContext* context);  // Disable2130ForPaper
// Whether print-mode record j offers the current colour choice.
bool RecordOffersColor(CData* data, int record);
