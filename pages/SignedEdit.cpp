/*
 * Turns what a user types into a short number edit into a signed value, and draws the box that
 * shows the sign. ReadSignedEdit strips everything but digits, lets a removed minus or plus set
 * the sign and bounds the magnitude; it touches no window, and its result says whether the edit's
 * text has to be replaced. The write functions put text back under a flag, so that the dialog's
 * change handler can tell its own writes from typing. DrawSignBox paints the sign, which the
 * edit's text does not carry.
 */
#include "SignedEdit.h"

#include <cwchar>

#include "base/Owners.h"
#include "base/StringHelpers.h"

namespace {

constexpr int kReadChars = 3;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

void Line(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2) {
    const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
    HGDIOBJ old = SelectObject(dc, pen.get());
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    // The old pen goes back before the owner deletes the new one: a pen still selected into a DC
    // must not be deleted.
    SelectObject(dc, old);
}

}  // namespace

SignedEditReading ReadSignedEdit(const wchar_t* typed, bool negative, int current, const SignedEditRule& rule) {
    SignedEditReading reading{};
    wchar_t text[kReadChars + 1] = {};
    if (typed) SafeCopyNW(text, kReadChars + 1, typed, kReadChars);
    bool rewrite = false;
    // A character taken out lets the next one move into its place, which is
    // then passed over: the sign of "-5" and "+5" is read, the digit kept.
    for (size_t i = 0; text[i] != 0; ++i) {
        if (IsDigit(text[i])) continue;
        const wchar_t removed = text[i];
        wmemmove(text + i, text + i + 1, wcslen(text + i + 1) + 1);
        rewrite = true;
        if (removed == L'-') negative = true;
        if (removed == L'+') negative = rule.plusNegates;
        if (text[i] == 0) break;
    }
    const size_t length = wcslen(text);
    if (length == 0 || (length == 1 && text[0] == L'0')) {
        // An empty text under a negative flag counts as a lone minus as well: clearing the digits
        // of -5 gives kLoneMinus, not 0.
        reading.value = length == 0 && negative ? kLoneMinus : 0;
        reading.rewrite = rewrite;
        SafeCopyW(reading.text, 4, text);
        return reading;
    }
    int magnitude = 0;
    if (length >= kReadChars) {
        // Three digits are never a value: the one held stays.
        magnitude = current == kLoneMinus ? 0 : (current < 0 ? -current : current);
        rewrite = true;
    } else {
        // The digit test is needed: "-+5" loses its minus, passes over the plus and arrives here
        // as "+5", which reads as 5.
        for (size_t i = 0; i < length; ++i)
            if (IsDigit(text[i])) magnitude = magnitude * 10 + (text[i] - L'0');
        // With a negative limit of 20, a typed "-35" becomes magnitude 20, value -20, and the text
        // is rewritten as "20".
        const int limit = negative ? rule.negativeLimit : rule.positiveLimit;
        if (magnitude > limit) {
            magnitude = limit;
            rewrite = true;
        }
    }
    reading.value = negative ? -magnitude : magnitude;
    reading.rewrite = rewrite;
    SafeFormatW(reading.text, 4, L"%d", magnitude);
    return reading;
}

void WriteEditText(HWND dialog, int editId, UINT16* state, const wchar_t* text) {
    if (state) *state |= kEditWriting;
    // The edit sends EN_CHANGE before this call returns, so the flag covers just this write.
    SetDlgItemTextW(dialog, editId, text);
    if (state) *state &= static_cast<UINT16>(~kEditWriting);
}

void WriteEditNumber(HWND dialog, int editId, UINT16* state, int number) {
    wchar_t text[16] = {};
    SafeFormatW(text, 16, L"%d", number);
    WriteEditText(dialog, editId, state, text);
}

void DrawSignBox(const DRAWITEMSTRUCT* item, bool negative, bool windowBackground) {
    if (item == nullptr) return;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(windowBackground ? COLOR_WINDOW : COLOR_BTNFACE));
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int x = 2 * (LOWORD(GetDialogBaseUnits()) / 4);
    const int y = (r.top + r.bottom - metrics.tmHeight) / 2;
    const wchar_t sign = negative ? L'-' : L'+';
    // ETO_OPAQUE fills the whole rectangle behind the sign, so the frame has to be drawn
    // afterwards.
    ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &r, &sign, 1, nullptr);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);

    // LineTo leaves out its end point, hence the + 1 wherever a line must reach the last pixel
    // column or row.
    const int left = r.left, top = r.top, right = r.right - 1, bottom = r.bottom - 1;
    Line(dc, RGB(128, 128, 128), left + 2, top, right + 1, top);
    Line(dc, RGB(128, 128, 128), left, top, left, bottom + 1);
    Line(dc, RGB(0, 0, 0), left + 1, top + 1, right + 1, top + 1);
    Line(dc, RGB(0, 0, 0), left + 1, top + 1, left + 1, bottom + 1);
    Line(dc, face, right, top + 2, right, bottom - 1);
    Line(dc, face, right - 1, top + 2, right - 1, bottom - 1);
    Line(dc, face, left + 2, bottom, right + 1, bottom);
    if (windowBackground) Line(dc, face, left + 2, bottom - 2, right + 1, bottom - 2);
    Line(dc, RGB(255, 255, 255), left + 2, bottom - 1, right + 1, bottom - 1);
}
