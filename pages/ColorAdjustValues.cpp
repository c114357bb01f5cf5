// The colour adjustment dialog's values: the colour sliders with their
// edits and sign boxes, the advanced values, the colour-circle coordinates
// and marker, the presets and the brightness track bar.
#include <cmath>
#include <iterator>
#include <cwchar>

#include "ColorAdjustInternal.h"
#include "SignedEdit.h"
#include "sheets/ColorLists.h"
#include "sheets/ColorPresets.h"
#include "sheets/PageFramework.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"
#include "controls/ControlLibrary.h"

namespace colouradjust {

namespace {

// A value shown by an edit, a sign box and a slider.
struct ValueRow {
    // The first three are dialog control ids, unique in the table, so RowOf can find a row from
    // any of them. The number is the index given to GetColorAdjustValue and SetColorAdjustValue;
    // two rows may share one, as 2080 and 8510 share number 0.
    int edit, sign, slider, number;
    bool negated;  // the dialog shows the stored value's negation
    int middle;    // slider position of 0
    SignedEditRule rule;
};
constexpr SignedEditRule kColourRule{25, 25, false};
// The order of the rows matters. The first kRows rows are walked by index, TrackBarMoved takes a
// row's index from its slider id, and the advanced rows must stay together at the end, because
// SignedEditChanged and SignBoxPressed tell the groups apart by position.
constexpr ValueRow kValueRows[] = {
    {2080, 2090, 2070, 0, false, 25, kColourRule}, {2081, 2091, 2071, 1, false, 25, kColourRule},
    {2082, 2092, 2072, 2, false, 25, kColourRule}, {2083, 2093, 2073, 3, true, 25, kColourRule},
    {2084, 2094, 2074, 4, true, 25, kColourRule},  {2085, 2095, 2075, 5, true, 25, kColourRule},
    {8510, 8540, 8515, 0, false, 25, kColourRule}, {8511, 8541, 8516, 1, false, 25, kColourRule},
    {8512, 8542, 8517, 6, false, 25, kColourRule}, {8513, 8543, 8518, 7, false, 25, kColourRule},
    {8514, 8544, 8519, 8, false, 50, {50, 50, true}}};
// Rows 0 to 5 come before the advanced ones; this index must move with any row added to or taken
// from the first group.
constexpr int kFirstAdvancedRow = 6;
// The stored numbers of rows 6 to 10. SignedEditChanged compares exactly these to see whether an
// advanced value changed, so a new advanced row needs its number here too.
constexpr int kAdvancedNumbers[] = {0, 1, 6, 7, 8};
constexpr int kValueX = 9, kValueY = 10, kValue11 = 11;
// The preset number kept once an advanced value, a coordinate or value 11 has been changed by
// hand.
constexpr int kUserPreset = 4;
constexpr int kCoordinateChars = 15;
constexpr int kCircleCursor = 8605;
constexpr COLORREF kMarkerRed = RGB(255, 0, 0);

// Gives the row that owns the edit, sign box or slider with this id, or nullptr for other
// controls, which callers must test for.
const ValueRow* RowOf(int id) {
    for (const ValueRow& row : kValueRows)
        if (row.edit == id || row.sign == id || row.slider == id) return &row;
    return nullptr;
}

// The value as the user sees it. For number 3, whose row is negated, a stored 7 is shown as -7;
// for number 0 it stays 7.
int DisplayValue(CData* data, const ValueRow& row) {
    const int stored = data->GetColorAdjustValue(row.number);
    return row.negated ? -stored : stored;
}

void Send(HWND dialog, int id, int command, LPARAM argument) {
    SendDlgItemMessageW(dialog, id, WM_USER, static_cast<WPARAM>(command), argument);
}

bool WideNotifications(PageContext* context) { return context->session && context->session->pagesPrepared; }

// The edit gets the magnitude only, the sign is left to the sign box, and the slider is offset by
// its middle. A shown value of -8 in a row with middle 25 gives the edit 8 and the slider position
// 17.
void ShowRow(HWND dialog, PageContext* context, const ValueRow& row) {
    const int value = DisplayValue(DataOf(context), row);
    WriteEditNumber(dialog, row.edit, EditStateWord(context, row.edit), value < 0 ? -value : value);
    SetTrackBar(dialog, row.slider, value + row.middle);
}

void MarkUserPreset(HWND dialog, PageContext* context) {
    DataOf(context)->SetColorAdjustExtra(kUserPreset);
    ShowPresetList(dialog, DataOf(context), 1);
}

// The cross of the marker on the dialog's surface, where it lies over the
// colour circle.
void DrawCross(HWND dialog, POINT at, COLORREF colour) {
    HDC dc = GetDC(dialog);
    if (dc == nullptr) return;
    {
        // The inner block ends before ReleaseDC, so the pen is deselected first, then given up by
        // its owner, and the device context goes last. A pen that is still selected cannot be
        // deleted properly.
        const GdiOwner<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
        HGDIOBJ old = SelectObject(dc, pen.get());
        // LineTo leaves out its end point, so running from -3 to +4 paints seven pixels, three on
        // either side of the centre.
        MoveToEx(dc, at.x - 3, at.y, nullptr);
        LineTo(dc, at.x + 4, at.y);
        MoveToEx(dc, at.x, at.y - 3, nullptr);
        LineTo(dc, at.x, at.y + 4);
        SelectObject(dc, old);
    }
    ReleaseDC(dialog, dc);
}

// Over the circle (treatment 7) the pointer becomes the dialog's cross hair.
void FollowPointer(HWND dialog, PageContext* context, const RECT& frame) {
    EnableWindow(GetDlgItem(dialog, kCircleFrame), FALSE);
    POINT pointer{};
    if (!GetCursorPos(&pointer)) return;
    const POINT moved{pointer.x - 1, pointer.y - 1};
    // The centre is taken 76 pixels in from the frame's top left corner. Squared distances are
    // compared, which needs no root.
    const long long dx = pointer.x - (frame.left + 76), dy = pointer.y - (frame.top + 76);
    const bool inside = PtInRect(&frame, moved) && dx * dx + dy * dy <= 1LL * kCircleRadius * kCircleRadius;
    PageSharedData* shared = context->shared;
    if (inside) {
        HCURSOR cross = LoadCursorW(ResourceModuleOf(context), MAKEINTRESOURCEW(kCircleCursor));
        if (cross == nullptr) return;
        HCURSOR previous = SetCursor(cross);
        // Only a cursor other than the cross is kept, and only while none is kept yet. Otherwise a
        // second call over the circle would save the cross itself and the earlier pointer could
        // not be put back.
        if (shared && shared->savedCursor == nullptr && previous != cross) shared->savedCursor = previous;
    } else if (shared && shared->savedCursor) {
        SetCursor(shared->savedCursor);
    }
}

}  // namespace

bool IsSignBox(int id) {
    const ValueRow* row = RowOf(id);
    return row && row->sign == id;
}

// Any id of a row is accepted, not just the sign box's; an id outside the table gives 0.
int EditOfSignBox(int id) {
    const ValueRow* row = RowOf(id);
    return row ? row->edit : 0;
}

bool IsSignedEdit(int id) {
    const ValueRow* row = RowOf(id);
    return row && row->edit == id;
}

// The gain sign box has no stored sign and counts as negative at all times. For the rows the sign
// comes from the displayed value, so negated rows are turned round first, and 0 counts as not
// negative.
bool SignBoxNegative(PageContext* context, int id) {
    if (id == kGainSign) return true;
    const ValueRow* row = RowOf(id);
    return row && DisplayValue(DataOf(context), *row) < 0;
}

// True when the row's edit is enabled and the user may change values. A missing session counts as
// permission; an id without a row or a state word gives false.
bool SignBoxOnWindowColour(PageContext* context, int id) {
    const ValueRow* row = RowOf(id);
    const UINT16* state = row ? EditStateWord(context, row->edit) : nullptr;
    const bool mayChange = context->session == nullptr || context->session->permission != 0;
    return state && (*state & kEditEnabled) && mayChange;
}

void ShowColourValues(HWND dialog, PageContext* context) {
    for (int i = 0; i < kRows; ++i) ShowRow(dialog, context, kValueRows[i]);
}

void ShowAdvancedValues(HWND dialog, PageContext* context) {
    for (int i = kFirstAdvancedRow; i < kFirstAdvancedRow + kAdvancedRows; ++i) ShowRow(dialog, context, kValueRows[i]);
}

void ShowCoordinates(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    WriteEditNumber(dialog, kXEdit, EditStateWord(context, kXEdit), data->GetColorAdjustValue(kValueX));
    WriteEditNumber(dialog, kYEdit, EditStateWord(context, kYEdit), data->GetColorAdjustValue(kValueY));
}

// In the list form the entry is found by its item data, not its position, and the selection stays
// as it was when no entry carries the value. In the check box form every value but 0 is a tick.
void ShowValue11(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    const int value = data->GetColorAdjustValue(kValue11);
    if (data->TestModelCapabilities(cfgflags::model_capabilities::kValue11List)) {
        HWND list = GetDlgItem(dialog, kValue11List);
        const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i)
            if (SendMessageW(list, CB_GETITEMDATA, i, 0) == value) SendMessageW(list, CB_SETCURSEL, i, 0);
    } else {
        Check(dialog, kValue11Check, value != 0);
    }
}

void SetUpTrackBars(HWND dialog, PageContext* context) {
    CData* data = DataOf(context);
    const bool wide = WideNotifications(context);
    if (wide || (context->shared && (context->shared->pageFlags & 4))) Send(dialog, kBrightnessBar, kTrackNotifyWithPos, 0);
    Send(dialog, kBrightnessBar, kTrackSetRange, MAKELPARAM(0, 2));
    Send(dialog, kBrightnessBar, kTrackSetPageStep, 1);
    Send(dialog, kBrightnessBar, kTrackSetMark, 1);
    // The bar counts from 0 and the image correction from 1, so corrections 1, 2 and 3 stand at
    // positions 0, 1 and 2. TrackBarMoved adds the 1 again.
    Send(dialog, kBrightnessBar, kTrackSetPos, data->GetImageCorrection() - 1);
    Enable(dialog, kBrightnessBar, data->GetOptionWord10() == 0);
    for (int i = 0; i < kRows; ++i) {
        const int id = kValueRows[i].slider;
        if (wide) Send(dialog, id, kTrackNotifyWithPos, 0);
        Send(dialog, id, kTrackSetRange, MAKELPARAM(0, 2 * kSliderMiddle));
        Send(dialog, id, kTrackSetPageStep, 5);
        Send(dialog, id, kTrackSetPos, kSliderMiddle);
        Send(dialog, id, kTrackShowTicks, 0);
        Send(dialog, id, kTrackSetMark, kSliderMiddle);
    }
    // The advanced sliders get just the notification setting here; range, page step and mark are
    // set above for the colour rows alone.
    for (int i = kFirstAdvancedRow; i < kFirstAdvancedRow + kAdvancedRows; ++i)
        if (wide) Send(dialog, kValueRows[i].slider, kTrackNotifyWithPos, 0);
    // The values are shown last, so that the stored ones replace the middle position given to each
    // colour slider above.
    ShowColourValues(dialog, context);
    ShowAdvancedValues(dialog, context);
    ShowCoordinates(dialog, context);
}

// Serves the brightness bar and the colour sliders; other bars, the advanced sliders among them,
// are left without any change.
void TrackBarMoved(HWND dialog, PageContext* context, HWND bar) {
    CData* data = DataOf(context);
    const int id = GetDlgCtrlID(bar);
    const int position = TrackBarPosition(bar);
    if (id == kBrightnessBar) {
        // A notification that brings no new position returns before ClearLoadedMarker, so it has
        // no effect on the loaded setting's marker.
        if (position + 1 == data->GetImageCorrection()) return;
        ClearLoadedMarker(context);
        data->SetImageCorrection(position + 1);
        Repaint(dialog, kSamplePicture);
        return;
    }
    if (id < kFirstSlider || id >= kFirstSlider + kRows) return;
    // The index comes straight from the id, so the colour sliders need consecutive ids in the
    // order of the table.
    const ValueRow& row = kValueRows[id - kFirstSlider];
    ClearLoadedMarker(context);
    // Three steps below the middle give -3: the edit shows 3, and a negated row stores 3 where the
    // others store -3.
    const int value = position - kSliderMiddle;
    WriteEditNumber(dialog, row.edit, EditStateWord(context, row.edit), value < 0 ? -value : value);
    data->SetColorAdjustValue(row.number, row.negated ? -value : value);
    Repaint(dialog, row.sign);
}

// While the user types, the text is read and the slider follows; when the focus leaves, the edit
// is rewritten from the stored value instead. Both paths end in SetAdjustValueForControl with the
// displayed value.
void SignedEditChanged(HWND dialog, PageContext* context, int id, int code) {
    const ValueRow* row = RowOf(id);
    if (row == nullptr || (code != EN_CHANGE && code != EN_KILLFOCUS)) return;
    CData* data = DataOf(context);
    UINT16* state = EditStateWord(context, id);
    if (code == EN_CHANGE) ClearLoadedMarker(context);
    // Setting an edit's text raises EN_CHANGE again. The flag is up during such writes, so that
    // the nested notification ends here and does not read half-finished input.
    if (state == nullptr || (*state & kEditWriting)) return;
    // The advanced values are noted before the change, because afterwards the old ones are gone
    // and the preset may be marked as the user's only when one of them differs.
    int before[std::size(kAdvancedNumbers)];
    for (size_t k = 0; k < std::size(kAdvancedNumbers); ++k) before[k] = data->GetColorAdjustValue(kAdvancedNumbers[k]);

    int value = DisplayValue(data, *row);
    if (code == EN_CHANGE) {
        // Room for three characters and the terminator, enough for a sign and two digits.
        wchar_t typed[4] = {};
        GetDlgItemTextW(dialog, id, typed, 4);
        // The edit shows magnitudes, so the sign has to be carried from one notification to the
        // next in kEditNegative; it is brought up to date below from the new value.
        const SignedEditReading reading = ReadSignedEdit(typed, (*state & kEditNegative) != 0, value, row->rule);
        value = reading.value;
        *state |= kEditWriting;
        if (reading.rewrite) SetDlgItemTextW(dialog, id, reading.text);
        Repaint(dialog, row->sign);
        SetTrackBar(dialog, row->slider, row->middle + value);
        *state &= static_cast<UINT16>(~kEditWriting);
        *state = value < 0 ? (*state | kEditNegative) : (*state & static_cast<UINT16>(~kEditNegative));
    } else {
        // A minus without digits is allowed while typing. When the focus leaves it becomes 0, so
        // that edit, slider and stored value agree.
        if (value == kLoneMinus) value = 0;
        WriteEditNumber(dialog, id, state, value < 0 ? -value : value);
        Repaint(dialog, row->sign);
        SetTrackBar(dialog, row->slider, row->middle + value);
    }
    SetAdjustValueForControl(context, id, value);

    // Both pointers lie in the one table, so the comparison tells the row's group; the colour rows
    // touch neither preset nor circle.
    if (row < &kValueRows[kFirstAdvancedRow]) return;
    for (size_t k = 0; k < std::size(kAdvancedNumbers); ++k)
        if (before[k] != data->GetColorAdjustValue(kAdvancedNumbers[k])) {
            MarkUserPreset(dialog, context);
            break;
        }
    Repaint(dialog, kCirclePicture);
}

// Turns the sign of the displayed value. The edit needs no rewriting, as it shows the magnitude,
// and the slider is mirrored about its middle: with middle 25, a value of 8 moves it from 33 to
// 17.
void SignBoxPressed(HWND dialog, PageContext* context, int id) {
    const ValueRow* row = RowOf(id);
    if (row == nullptr || row->sign != id || id == kGainSign) return;
    ClearLoadedMarker(context);
    const int value = DisplayValue(DataOf(context), *row);
    Repaint(dialog, id);
    SetTrackBar(dialog, row->slider, row->middle - value);
    SetAdjustValueForControl(context, id, -value);
    if (row < &kValueRows[kFirstAdvancedRow]) return;
    MarkUserPreset(dialog, context);
    Repaint(dialog, kCirclePicture);
}

// Reads one coordinate from free text, keeps the point within the circle, corrects the edit where
// needed and moves the marker. The other coordinate is taken from the stored values and never
// altered.
void CoordinateChanged(HWND dialog, PageContext* context, int id, int code) {
    if (code != EN_CHANGE && code != EN_KILLFOCUS) return;
    CData* data = DataOf(context);
    ClearLoadedMarker(context);
    UINT16* state = EditStateWord(context, id);
    if (state && (*state & kEditWriting)) return;
    wchar_t typed[kCoordinateChars + 1] = {};
    GetDlgItemTextW(dialog, id, typed, kCoordinateChars + 1);
    bool negative = false, rewrite = false, digits = false;
    long long magnitude = 0;
    // Characters other than digits are dropped and the last sign wins wherever it stands, so "1-2"
    // is read as -12. Each such character also asks for the text to be rewritten.
    for (const wchar_t* c = typed; *c; ++c) {
        if (*c >= L'0' && *c <= L'9') {
            // Anything past the circle is cut below; keep the sum small.
            magnitude = magnitude * 10 + (*c - L'0');
            if (magnitude > 10000) magnitude = 10000;
            digits = true;
            continue;
        }
        if (*c == L'-') negative = true;
        if (*c == L'+') negative = false;
        rewrite = true;
    }
    const int oldX = data->GetColorAdjustValue(kValueX), oldY = data->GetColorAdjustValue(kValueY);
    const long long other = id == kXEdit ? oldY : oldX;
    long long coordinate = negative ? -magnitude : magnitude;
    // The typed coordinate gives way, not the other one. With a radius of 76 and another
    // coordinate of 60, the room is 5776 - 3600 = 2176, so 50 is cut to 46. Dropping the root's
    // fraction keeps the point inside.
    if (coordinate * coordinate + other * other > 1LL * kCircleRadius * kCircleRadius) {
        const long long room = 1LL * kCircleRadius * kCircleRadius - other * other;
        magnitude = room > 0 ? static_cast<long long>(std::sqrt(static_cast<double>(room))) : 0;
        coordinate = negative ? -magnitude : magnitude;
        digits = true;
        rewrite = true;
    }
    // An emptied edit is left empty while the user types, though its coordinate already counts as
    // 0; the "0" is written when the focus leaves.
    if (rewrite || code == EN_KILLFOCUS) {
        wchar_t text[24] = {};
        if (!digits)
            SafeCopyW(text, 24, negative && code == EN_CHANGE ? L"-" : L"0");
        else
            SafeFormatW(text, 24, L"%s%lld", negative && magnitude != 0 ? L"-" : L"", magnitude);
        WriteEditText(dialog, id, state, text);
        SendDlgItemMessageW(dialog, id, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        // New text puts the caret at the start. It is moved to the end so that the next typed
        // digit follows the others.
        SendDlgItemMessageW(dialog, id, EM_SETSEL, wcslen(text), wcslen(text));
    }
    // The old cross must go before the new coordinates are stored, since DrawMarker finds its
    // place from the stored values.
    DrawMarker(dialog, context, true);
    const int x = id == kXEdit ? static_cast<int>(coordinate) : oldX;
    const int y = id == kYEdit ? static_cast<int>(coordinate) : oldY;
    data->SetColorAdjustValue(kValueX, x);
    data->SetColorAdjustValue(kValueY, y);
    DrawMarker(dialog, context, false);
    // Merely entering and leaving the edit keeps the chosen preset; a coordinate must really
    // differ.
    if (x != oldX || y != oldY) MarkUserPreset(dialog, context);
    Repaint(dialog, kCirclePicture);
}

void PresetListCommand(HWND dialog, PageContext* context, int code) {
    CData* data = DataOf(context);
    switch (code) {
        case CBN_DROPDOWN: {
            FillPresetList(dialog, context->shared, kPresetList, 4);
            const int preset = data->GetColorAdjustExtra();
            // The user's own preset is not selected by its number in the open list: entry 0 stands
            // in for it. The other presets are selected by their number.
            SendDlgItemMessageW(dialog, kPresetList, CB_SETCURSEL, preset == kUserPreset ? 0 : preset, 0);
            return;
        }
        case CBN_CLOSEUP:
            // Closing the list puts back what the stored settings say, whether or not an entry was
            // chosen.
            ShowPresetList(dialog, data, 1);
            ShowAdvancedValues(dialog, context);
            ShowCoordinates(dialog, context);
            return;
        case CBN_SELENDOK:
            ClearLoadedMarker(context);
            // Erased before PresetChanged, which may bring new coordinates; the cross is drawn
            // again after the switch at whatever place is then stored.
            DrawMarker(dialog, context, true);
            if (PresetChanged(dialog, context, kPresetList, CBN_SELCHANGE, TRUE) == 1) {
                ShowPresetList(dialog, data, 1);
                ShowAdvancedValues(dialog, context);
                ShowCoordinates(dialog, context);
            }
            break;
        default: break;
    }
    DrawMarker(dialog, context, false);
    Repaint(dialog, kCirclePicture);
}

// Marks the preset as the user's own without comparing the new value with the old one.
void Value11Changed(HWND dialog, PageContext* context, int value) {
    ClearLoadedMarker(context);
    DataOf(context)->SetColorAdjustValue(kValue11, value);
    DrawMarker(dialog, context, true);
    MarkUserPreset(dialog, context);
    DrawMarker(dialog, context, false);
    Repaint(dialog, kCirclePicture);
}

// The stored y grows upwards and pixels grow downwards, hence the minus. The point (0, 0) lies at
// the picture's centre, and x 10, y 20 lies 10 to the right of it and 20 above.
POINT MarkerInPicture(CData* data) {
    return POINT{kCircleRadius + data->GetColorAdjustValue(kValueX), kCircleRadius - data->GetColorAdjustValue(kValueY)};
}

// Call it with erase set before the coordinates change and without it afterwards. Erasing paints
// the same cross in the button face colour, and nothing is drawn while the frame is hidden.
void DrawMarker(HWND dialog, PageContext* context, bool erase) {
    HWND frame = GetDlgItem(dialog, kCircleFrame);
    if (frame == nullptr || !IsWindowVisible(frame)) return;
    CData* data = DataOf(context);
    RECT screen{};
    GetWindowRect(frame, &screen);
    POINT origin{screen.left + kCircleRadius, screen.top + kCircleRadius};
    // The frame's rectangle is in screen coordinates but the cross is drawn on the dialog's
    // surface, so the centre is converted first.
    ScreenToClient(dialog, &origin);
    const POINT at{origin.x + data->GetColorAdjustValue(kValueX), origin.y - data->GetColorAdjustValue(kValueY)};
    DrawCross(dialog, at, erase ? GetSysColor(COLOR_BTNFACE) : kMarkerRed);
    InvalidateRect(frame, nullptr, FALSE);
    if (!erase && data->GetColorAdjustMethod() == 7) FollowPointer(dialog, context, screen);
}

}  // namespace colouradjust
