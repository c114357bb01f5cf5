// The printer's ink levels in the main page's meters: the first request
// when the page opens, the poll on timer 3 until the reply is there, and
// the two layouts the model's templates carry (one meter per ink, or a
// black and a colour meter).
#pragma once
#include <windows.h>

#include "PageContext.h"

class CPrinterState;

constexpr UINT_PTR kInkTimer = 3;
constexpr DWORD kNoInkStatus = 0x80000000;
// The poll gives up after this long without a reply (milliseconds).
constexpr DWORD kInkPollLimitMs = 60000;

// Controls of the ink display.
enum InkControl : int {
    kInkFrame = 2014,
    kInkBlackText = 2017,
    kInkColorText = 2018,
    kInkBlackMeter = 2019,
    kInkColorMeter = 2020,
    kInkBlackName = 2021,
    kInkColorName = 2022,
    kInkFirstMeter = 25000,  // 25000 + i: the meter of ink i
};

// The colour meter of the two-meter layout in the ink-code tables.
constexpr int kInkCodeColorMeter = 16;

void MainPageStartStatus(HWND page);
void MainPageTimer(HWND page, UINT_PTR timer);
void InitInkMeters(HWND page, PageContext* context);
int ShowInkLevels(HWND page, PageContext* context, const CPrinterState* state);
int ShowTwoMeterLevels(HWND page, PageContext* context, DWORD errorBits, const CPrinterState* state);
void ShowInkUnavailable(HWND page, DWORD errorBits, PageContext* context);
void ClearInkMeters(HWND page, PageContext* context);
void DisableInkMeters(HWND page, DWORD errorBits, PageContext* context);

// Ink code 0-13 of the ink at position, or -1.
int InkColorCode(CData* data, int position);
// Meter colour style and tooltip string of an ink code (-1: none).
int InkMeterStyle(int code);
UINT InkTipStringId(int code);
BOOL GetInkName(int code, PageContext* context, wchar_t* buffer, int size);
void SetInkNameText(HWND control, int code, PageContext* context);
// The tooltip of the meter of the ink at position, composed in the sheet's
// shared record, which the next call overwrites; empty without one.
const wchar_t* SetInkToolTipText(PageContext* context, int position);
