// The track bar: a horizontal slider with keyboard and mouse handling that
// tells its parent each move with WM_HSCROLL.
#include "TrackBar.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "ControlDrawing.h"
#include "base/GlobalBlock.h"

namespace QZ_CONTROLS_NS {

namespace {

// Runs a slider whose state hangs on the window: TrackBarWndProc fetches it with TrackState and
// hands each message to a handler. Keyboard, mouse and timer moves end in MoveTo, which clamps,
// redraws and then notifies the parent, while kTrackSetPos places the thumb without notifying.
// Positions are kept relative to `base`, and RecomputeScale must run after a change of range
// because TrackBarPosToX and its inverse TrackBarXToPos rely on its divisors. Arrow keys come
// through a message filter hook, since a dialog would otherwise use them to move the focus.
bool IsShort(const RECT& client) { return client.bottom - client.top <= 22; }

// The smallest divisor that spreads `left` pixels over the range, at least
// range / left.
int SpreadDivisor(int range, int left) { return std::max(range / left, range / (left + 1) + 1); }

// The count of i in 1..pos divisible by each divisor that is set.
int SpreadPixels(const TrackBarState& state, int pos) {
    if (pos <= 0) return 0;
    int extra = 0;
    // The sum never falls as pos grows, which the search in TrackBarXToPos depends on.
    for (int divisor : {state.spread1, state.spread2, state.spread3})
        if (divisor > 0) extra += pos / divisor;
    return extra;
}

void RedrawNow(HWND window, const RECT* area) {
    InvalidateRect(window, area, FALSE);
    // Sends WM_PAINT at once instead of waiting for the queue to run empty, so the thumb has moved
    // on screen before the parent is told.
    UpdateWindow(window);
}

// What the status library invalidates, the driver's copy paints at once.
void Refresh(HWND window, const TrackBarState& state) {
#if defined(QZ_CONTROLS_DRIVER)
    HDC dc = GetDC(window);
    if (dc) {
        PaintTrackBar(state, dc);
        ReleaseDC(window, dc);
    }
#else
    (void)state;
    InvalidateInParent(window);
#endif
}

int AbsolutePos(const TrackBarState& state) { return state.base + state.pos; }

void Notify(HWND window, const TrackBarState& state) {
    // The message has room for 16 bits, so position 70000 arrives as 4464. kTrackGetPos returns
    // the full value.
    const WORD position = LOWORD(AbsolutePos(state));
    if (state.notifyStyle == 1)
        SendMessageW(GetParent(window), WM_HSCROLL, MAKEWPARAM(position, 8), reinterpret_cast<LPARAM>(window));
    else
        SendMessageW(GetParent(window), WM_HSCROLL, 0,
                     MAKELPARAM(position, LOWORD(reinterpret_cast<ULONG_PTR>(window))));
}

// Moves the thumb, redraws the span it crossed and tells the parent.
void MoveTo(HWND window, TrackBarState& state, int pos) {
    // Relies on rangeMin <= rangeMax, which SetRange ensures. A move that ends where it began
    // neither redraws nor notifies.
    pos = std::clamp(pos, state.rangeMin, state.rangeMax);
    if (pos == state.pos) return;
    state.prevPos = state.pos;
    state.pos = pos;
    state.thumbX = TrackBarPosToX(state, pos);
    // Runs from the lower to the higher of the two positions, widened by half a thumb and a pixel,
    // so one redraw erases the old thumb and draws the new one.
    RECT span{TrackBarPosToX(state, std::min(state.prevPos, pos)) - state.thumbWidth / 2 - 1,
              state.trackY + state.thumbTopInset - 9,
              TrackBarPosToX(state, std::max(state.prevPos, pos)) + state.thumbWidth / 2 + 1,
              state.trackY - state.thumbBottomInset + 13};
    RedrawNow(window, &span);
    Notify(window, state);
}

// A move toward one end, not started when the thumb sits there already.
void MoveToward(HWND window, TrackBarState& state, bool towardMax, int pos) {
    if (towardMax ? state.pos >= state.rangeMax : state.pos <= state.rangeMin) return;
    MoveTo(window, state, pos);
}

// One position, or one pixel while the thumb is held with the mouse.
void Step(HWND window, TrackBarState& state, bool towardMax) {
    int target = state.dragging ? TrackBarXToPos(state, towardMax ? 1 : -1) : state.pos + (towardMax ? 1 : -1);
    MoveToward(window, state, towardMax, target);
}

bool IsArrow(WPARAM key) { return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN; }
bool TowardMax(int key) { return key == VK_RIGHT || key == VK_DOWN; }

void StopRepeat(HWND window, TrackBarState& state) {
    // The timer runs in key states 2 and 3, so this test must come before the state is cleared.
    if (state.keyState >= 2) KillTimer(window, kRepeatTimer);
    state.keyState = 0;
    state.keyCode = state.keyCode2 = 0;
}

void OnKeyDown(HWND window, TrackBarState& state, WPARAM key, LPARAM flags) {
    // Bit 30 is set when the key was already down, which marks an automatic repeat.
    const bool repeat = (flags & (1 << 30)) != 0;
    switch (key) {
        case VK_PRIOR:
            if (state.dragging) Step(window, state, false);
            else MoveToward(window, state, false, state.pos - state.pageStep);
            return;
        case VK_NEXT:
            if (state.dragging) Step(window, state, true);
            else MoveToward(window, state, true, state.pos + state.pageStep);
            return;
        case VK_END:
            if (state.dragging) Step(window, state, true);
            else MoveToward(window, state, true, state.rangeMax);
            return;
        case VK_HOME:
            if (state.dragging) Step(window, state, false);
            else MoveToward(window, state, false, state.rangeMin);
            return;
        default: break;
    }
    if (!IsArrow(key)) return;
    // Tells the focus handlers that the next loss of focus comes from the dialog acting on this
    // arrow key.
    state.arrowPending = 1;
    const int code = static_cast<int>(key);
    // State 0 is idle, 1 means one arrow is down and has stepped once, 2 means the timer is
    // repeating it, and 3 means a second arrow has taken over while the first may still be held.
    switch (state.keyState) {
        case 0:
            if (!repeat) {
                state.keyState = 1;
                state.keyCode = code;
                Step(window, state, TowardMax(code));
            }
            break;
        case 1:
            if (repeat && code == state.keyCode) {
                // The first automatic repeat starts the timer. From then on the steps come from
                // WM_TIMER, and further repeats of the key change nothing.
                SetTimer(window, kRepeatTimer, kRepeatPeriod, nullptr);
                state.keyState = 2;
            }
            break;
        case 2:
            if (code != state.keyCode) {
                // The newer key sets the direction at once, as the timer handler reads keyCode;
                // the timer itself keeps running.
                state.keyCode2 = state.keyCode;
                state.keyCode = code;
                state.keyState = 3;
            }
            break;
        default: break;
    }
}

void OnKeyUp(HWND window, TrackBarState& state, WPARAM key) {
    const int code = static_cast<int>(key);
    bool idle = false;
    switch (state.keyState) {
        case 1: idle = true; break;
        case 2: idle = code == state.keyCode; break;
        case 3:
            // Example: Left is held, then Right pressed. Letting go of Left returns to state 2 and
            // the thumb keeps moving right; letting go of Right stops it even if Left is still
            // down.
            if (code == state.keyCode) idle = true;
            else state.keyState = 2;
            break;
        default: break;
    }
    if (!idle) return;
    StopRepeat(window, state);
    state.arrowPending = 0;
}

RECT ThumbRect(const TrackBarState& state) {
    // A positive inset shrinks the box from both sides. The normal bar gives thumbX - 5 to thumbX
    // + 5 and y 2 to 22, the small one thumbX - 3 to thumbX + 3 and y 2 to 15.
    return {state.thumbX + state.thumbInset - 5, state.trackY + state.thumbTopInset - 8,
            state.thumbX - state.thumbInset + 5, state.trackY - state.thumbBottomInset + 12};
}

void OnButtonDown(HWND window, TrackBarState& state, int x, int y) {
    RECT thumb = ThumbRect(state);
    if (x >= thumb.left && x <= thumb.right && y >= thumb.top && y <= thumb.bottom) {
        // Capture keeps the mouse messages coming while the pointer is outside the window.
        // WM_LBUTTONUP ends the drag.
        SetCapture(window);
        state.dragging = 1;
        RECT area = thumb;
        InflateRect(&area, 1, 1);
        RedrawNow(window, &area);
    } else if (x <= state.thumbX) {
        MoveToward(window, state, false, state.pos - state.pageStep);
    } else {
        MoveToward(window, state, true, state.pos + state.pageStep);
    }
    if (GetFocus() != window) SetFocus(window);
}

void OnMouseMove(HWND window, TrackBarState& state, WPARAM buttons, int x) {
    if (!(buttons & MK_LBUTTON) || !state.dragging || x == state.thumbX) return;
    const bool towardMax = x > state.thumbX;
    // TrackBarXToPos expects a distance from the thumb, not a window coordinate.
    MoveToward(window, state, towardMax, TrackBarXToPos(state, x - state.thumbX));
}

// Equal bounds, or a maximum below the minimum, give the range 0..1.
void SetRange(TrackBarState& state, int minimum, int maximum) {
    if (maximum <= minimum) {
        minimum = 0;
        maximum = 1;
    }
    // A range of 10..50 is stored as base 10 and relative positions 0..40. pos and thumbX are left
    // alone here; kTrackSetPos places the thumb on the new scale.
    state.base = minimum;
    state.rangeMax = maximum - minimum;
    state.rangeMin = 0;
    RecomputeScale(state);
}

LRESULT OnCommand(HWND window, TrackBarState& state, WPARAM command, LPARAM argument) {
    const int value = static_cast<int>(argument);
    switch (command) {
        // Both bounds are packed into one argument as unsigned words, so they lie in 0..65535.
        // kTrackSetMax takes a full int.
        case kTrackSetRange: SetRange(state, LOWORD(argument), HIWORD(argument)); return 0;
        case kTrackSetPageStep: state.pageStep = value; return 0;
        case kTrackSetPos:
            // A value outside the range selects the minimum instead of the nearest end. The
            // subtraction is done in 64 bits because it could overflow an int.
            state.pos = value >= state.base && value - static_cast<long long>(state.base) <= state.rangeMax
                            ? value - state.base
                            : state.rangeMin;
            state.thumbX = TrackBarPosToX(state, state.pos);
            Refresh(window, state);
            return 0;
        case kTrackGetPos: return AbsolutePos(state);
        case kTrackShowTicks: state.ticksOn = value; return 0;
        case kTrackSetMark: {
            long long relative = static_cast<long long>(value) - state.base;
            bool inside = relative >= state.rangeMin && relative <= state.rangeMax;
            // -1 stands for no mark, as relative positions start at 0.
            state.selTick = inside ? static_cast<int>(relative) : -1;
            return inside ? 1 : 0;
        }
        case kTrackSetTickFreq: state.tickFreq = value; return 0;
        case kTrackStep:
            // 0 steps toward the minimum and 1 toward the maximum; other arguments are ignored.
            if (argument == 0 || argument == 1) Step(window, state, argument == 1);
            return 0;
        case kTrackSetMax: SetRange(state, state.base + state.rangeMin, value); return 0;
        case kTrackGetMax: return state.base + state.rangeMax;
        case kTrackNotifyWithPos: state.notifyStyle = 1; return 0;
        default: return 0;
    }
}

bool CreateState(HWND window, const CREATESTRUCTW* create) {
    auto* state = static_cast<TrackBarState*>(AllocLockedBlock(sizeof(TrackBarState)));
    if (!state) return false;
    (void)create;
    GetClientRect(window, &state->clientRect);
    const bool small = IsShort(state->clientRect);
    state->trackY = small ? 7 : 10;
    state->rangeMax = 1;
    state->pageStep = 1;
    state->tickFreq = 1;
    state->thumbInset = small ? 2 : 0;
    state->thumbTopInset = small ? 3 : 0;
    state->thumbBottomInset = small ? 4 : 0;
    state->thumbWidth = small ? 8 : 14;
    state->rightMargin = small ? 6 : 10;
    state->leftMargin = small ? 7 : 12;
    state->enabled = 1;
    RecomputeScale(*state);
    // The same x that TrackBarPosToX gives for position 0.
    state->thumbX = state->clientRect.left + state->leftMargin;
    // The arrow keys reach the bar through a filter on the dialog's loop.
    // The hook procedure is this module's code, so no module is named:
    // the creation's may be a resource library loaded as data.
    state->hook = SetWindowsHookExW(WH_MSGFILTER, TrackBarKeyHook, nullptr, GetCurrentThreadId());
    // From here on TrackState finds the state. Messages that arrive earlier go to the default
    // procedure.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    return true;
}

void DestroyState(HWND window) {
    TrackBarState* state = TrackState(window);
    if (!state) return;
    // Detached first, so that messages sent during the teardown, such as the one ReleaseCapture
    // causes, no longer reach a state about to be freed.
    SetWindowLongPtrW(window, 0, 0);
    if (state->keyState >= 2) KillTimer(window, kRepeatTimer);
    if (state->dragging && GetCapture() == window) ReleaseCapture();
    if (state->hook) UnhookWindowsHookEx(state->hook);
    FreeLockedBlock(state);
}

}  // namespace

TrackBarState* TrackState(HWND window) {
    char name[32];
    // The class is checked before the window's data is read, because another class may keep
    // something else at offset 0.
    if (!window || !GetClassNameA(window, name, sizeof name) || strcmp(name, kTrackBarClass) != 0) return nullptr;
    return reinterpret_cast<TrackBarState*>(GetWindowLongPtrW(window, 0));
}

void RecomputeScale(TrackBarState& state) {
    state.spread1 = state.spread2 = state.spread3 = state.leftOver = 0;
    // A control too narrow for a channel keeps every position at its start.
    const int width = state.clientRect.right - state.clientRect.left;
    // The distance the thumb's centre can travel: a normal bar 200 wide has 200 - 10 - 14 = 176
    // pixels.
    state.channelLen = std::max(0, width - state.rightMargin - state.thumbWidth);
    const int range = std::max(1, state.rangeMax);
    int left;
    if (state.channelLen < range) {
        state.compressed = 1;
        // The smallest n with channelLen >= range / n.
        state.stepPixels = range / (state.channelLen + 1) + 1;
        left = state.channelLen - range / state.stepPixels;
    } else {
        state.compressed = 0;
        state.stepPixels = state.channelLen / range;
        left = state.channelLen % range;
    }
    int* divisors[] = {&state.spread1, &state.spread2, &state.spread3};
    // Each round spreads what the previous one left. Range 100 on 130 pixels has step 1 and 30
    // left: divisor 4 places 25, divisor 20 the last 5, so position 100 lands exactly at 130. A
    // single remaining pixel is noted in leftOver and not spread.
    for (int level = 0; level < 3 && left > 0; ++level) {
        if (left == 1) {
            state.leftOver = 1;
            break;
        }
        int divisor = SpreadDivisor(range, left);
        *divisors[level] = divisor;
        if (range / divisor == left) break;
        left -= range / divisor;
    }
}

int TrackBarPosToX(const TrackBarState& state, int pos) {
    long long along = state.compressed ? pos / std::max(1, state.stepPixels)
                                       : static_cast<long long>(pos) * state.stepPixels;
    long long x = along + state.leftMargin + state.clientRect.left + SpreadPixels(state, pos);
    // Half the int range leaves callers room to add thumb widths and margins without overflow.
    return static_cast<int>(std::clamp<long long>(x, INT_MIN / 2, INT_MAX / 2));
}

int TrackBarXToPos(const TrackBarState& state, int offset) {
    const long long target = static_cast<long long>(TrackBarPosToX(state, state.pos)) + offset;
    if (target > TrackBarPosToX(state, state.rangeMax)) return state.rangeMax;
    if (target < TrackBarPosToX(state, state.rangeMin)) return state.rangeMin;
    // The first position at or past the target; x grows with the position.
    int low = state.rangeMin, high = state.rangeMax;
    while (low < high) {
        // A binary search for the lower bound. On a compressed scale several positions share one
        // x, and this finds the first of them.
        int middle = low + (high - low) / 2;
        if (TrackBarPosToX(state, middle) < target) low = middle + 1;
        else high = middle;
    }
    // At the minimum there is no position before it to compare with.
    if (low == state.rangeMin) return low;
    const long long after = TrackBarPosToX(state, low) - target;
    const long long before = target - TrackBarPosToX(state, low - 1);
    // The nearer neighbour wins and a tie goes to the later position. With neighbours at x 40 and
    // 44, target 41 gives the first and 42 the second.
    return before < after ? low - 1 : low;
}

LRESULT CALLBACK TrackBarKeyHook(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code >= 0 && message && message->message == WM_KEYDOWN && IsArrow(message->wParam)) {
        char name[32];
        // Each bar on the thread installs this hook, so the message's own window, not the hook's
        // owner, decides which bar gets the key.
        if (GetClassNameA(message->hwnd, name, sizeof name) && strcmp(name, kTrackBarClass) == 0) {
            SendMessageW(message->hwnd, WM_KEYDOWN, message->wParam, message->lParam);
            // The other bars' filters act only on codes that are not negative.
            return CallNextHookEx(nullptr, -1, wParam, lParam);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK TrackBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE)
        return CreateState(window, reinterpret_cast<const CREATESTRUCTW*>(lParam)) ? 0 : -1;
    TrackBarState* state = TrackState(window);
    if (!state) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_DESTROY:
            DestroyState(window);
            return 0;
        case WM_SETFOCUS:
            // This focus change is the bar taking the focus back after an arrow key. The flag is
            // used up and nothing is redrawn.
            if (state->arrowPending) {
                state->arrowPending = 0;
                return 0;
            }
            state->hasFocus = 1;
            Refresh(window, *state);
            return 0;
        case WM_KILLFOCUS:
            if (state->arrowPending) {
                // The dialog took the focus on an arrow key that moved us.
                SetFocus(window);
                state->hasFocus = 1;
                return 0;
            }
            StopRepeat(window, *state);
            if (state->dragging && GetCapture() == window) ReleaseCapture();
            state->hasFocus = 0;
            Refresh(window, *state);
            return 0;
        case WM_ENABLE:
            state->enabled = wParam ? 1 : 0;
            Refresh(window, *state);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
#if defined(QZ_CONTROLS_DRIVER)
            (void)dc;
            // Refresh paints through its own context. BeginPaint and EndPaint are still needed to
            // validate the window, or WM_PAINT would keep coming.
            Refresh(window, *state);
#else
            if (dc) PaintTrackBar(*state, dc);
#endif
            EndPaint(window, &paint);
            return 0;
        }
        case WM_KEYDOWN: OnKeyDown(window, *state, wParam, lParam); return 0;
        case WM_KEYUP: OnKeyUp(window, *state, wParam); return 0;
        case WM_TIMER:
            // keyCode is 0 once the repeat has stopped, so a timer message still in the queue
            // moves nothing.
            if (wParam == kRepeatTimer && state->keyCode) Step(window, *state, TowardMax(state->keyCode));
            return 0;
        // The cast to short keeps the sign, as a captured pointer can be left of the client area.
        case WM_MOUSEMOVE: OnMouseMove(window, *state, wParam, static_cast<short>(LOWORD(lParam))); return 0;
        case WM_LBUTTONDOWN:
            OnButtonDown(window, *state, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_LBUTTONUP:
            if (state->dragging) {
                // Capture may already have gone to another window, so it is released only if this
                // one still holds it.
                if (GetCapture() == window) ReleaseCapture();
                state->dragging = 0;
                Refresh(window, *state);
            }
            return 0;
        case WM_USER: return OnCommand(window, *state, wParam, lParam);
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace QZ_CONTROLS_NS
