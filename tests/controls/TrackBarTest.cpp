// The track bar: range and position commands, the scale over the channel,
// one step each way, both forms of WM_HSCROLL, and the keyboard, mouse and
// dialog paths driven by posted messages.
#include <gtest/gtest.h>

#include <climits>

#include "ControlTestSupport.h"

namespace {

// A 200 x 30 track bar: channel 176 pixels from x 12.
struct TrackFixture {
    // Members are initialised in declaration order, and each of these needs the one above it: the
    // bar is created on the board, and the state is looked up from the bar's handle. Keep the
    // order when adding members.
    Board board;
    HWND bar = board.AddTrackBar(10, 10, 200, 30);
    // A reference, not a copy, so a test can send a command and read the new values here without
    // fetching the state again.
    TrackBarState& state = Track(bar);

    // Both bounds travel in one LPARAM, the minimum in the low word and the maximum in the high
    // word, so each is cut to 16 bits. Tests that need a larger maximum send kTrackSetMax, which
    // takes the whole LPARAM.
    void Range(int minimum, int maximum) { TrackCommand(bar, kTrackSetRange, MAKELPARAM(minimum, maximum)); }
    // This position counts from the minimum the caller set, while thumbX, prevPos and selTick work
    // from 0 at the channel's start. With a range of 10..20, a result of 14 is position 4 in the
    // state.
    int Pos() { return static_cast<int>(TrackCommand(bar, kTrackGetPos)); }
    // Builds a new list on each call from the notices the board has gathered so far. The list
    // grows over a test, so a test that wants the effect of one message compares the size before
    // and after it.
    std::vector<Notice> Scrolls() const {
        std::vector<Notice> scrolls;
        for (const Notice& n : board.notices)
            if (n.message == WM_HSCROLL) scrolls.push_back(n);
        return scrolls;
    }
};

// Retrieves only the posted input messages, so that a running repeat
// timer's ticks come only when a test sends them.
void PumpInput() {
    MSG message;
    // The mouse range is tried only when no key message is waiting, so pending keys are handled
    // before pending mouse input, whatever order they were posted in. Within one range the posting
    // order holds. The WM_CHAR that TranslateMessage posts falls into the key range too, and this
    // loop picks it up.
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
           PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Builds the lParam of a key message: a repeat count of 1 in the low word, and bit 30 set when the
// key was already down. That bit is how a first press and a system repeat are told apart.
LPARAM KeyFlags(bool repeat) { return 1 | (repeat ? 1 << 30 : 0); }

TEST(TrackBar, TheStateIsMadeForTheControlsHeight) {
    Board board;
    // Two sets of measures, with the change between heights 22 and 23. The rows on both sides of
    // that edge pin it down; 30 and 16 show that the values stay the same further away.
    const struct {
        int height;
        int trackY, thumbWidth, rightMargin, leftMargin, topInset;
    } cases[] = {{30, 10, 14, 10, 12, 0}, {23, 10, 14, 10, 12, 0}, {22, 7, 8, 6, 7, 3}, {16, 7, 8, 6, 7, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        TrackBarState& s = Track(board.AddTrackBar(0, 0, 200, c.height));
        EXPECT_EQ(s.trackY, c.trackY);
        EXPECT_EQ(s.thumbWidth, c.thumbWidth);
        EXPECT_EQ(s.rightMargin, c.rightMargin);
        EXPECT_EQ(s.leftMargin, c.leftMargin);
        EXPECT_EQ(s.thumbTopInset, c.topInset);
        // At width 200 the large form leaves 200 - 14 - 10 = 176 pixels, the small one 200 - 8 - 6
        // = 186.
        EXPECT_EQ(s.channelLen, 200 - c.thumbWidth - c.rightMargin);
        // A new bar has the range 0..1, so its single step spans the whole channel.
        EXPECT_EQ(s.stepPixels, s.channelLen);
        EXPECT_EQ(s.thumbX, c.leftMargin);
        EXPECT_EQ(s.rangeMax, 1);
        EXPECT_EQ(s.pageStep, 1);
        EXPECT_EQ(s.tickFreq, 1);
        EXPECT_EQ(s.enabled, 1);
        EXPECT_NE(s.hook, nullptr);
    }
}

TEST(TrackBar, RangeCommands) {
    // The state keeps the minimum as base and the distance to the maximum as rangeMax: 10..20
    // becomes 10 and 10. A range without extent falls back to base 0 and rangeMax 1, losing the
    // old minimum as well. In the unsigned row the high word 0xFFFF must come out as 65535; read
    // as -1 it would fall below the minimum and give 0..1.
    const struct {
        const char* name;
        int command;
        LPARAM argument;
        int base, rangeMax;
    } cases[] = {
        {"range 10..20", kTrackSetRange, MAKELPARAM(10, 20), 10, 10},
        {"equal bounds give 0..1", kTrackSetRange, MAKELPARAM(5, 5), 0, 1},
        {"a minimum above the maximum gives 0..1", kTrackSetRange, MAKELPARAM(9, 3), 0, 1},
        {"the bounds are unsigned words", kTrackSetRange, static_cast<LPARAM>(0xFFFF0000), 0, 0xFFFF},
        {"maximum only", kTrackSetMax, 50, 10, 40},
        {"maximum equal to the minimum", kTrackSetMax, 10, 0, 1},
        {"maximum below the minimum", kTrackSetMax, -7, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackFixture f;
        // A new maximum is measured against the minimum already set, so these rows need a known
        // one: 50 over a minimum of 10 gives a rangeMax of 40.
        if (c.command == kTrackSetMax) f.Range(10, 20);
        TrackCommand(f.bar, c.command, c.argument);
        EXPECT_EQ(f.state.base, c.base);
        EXPECT_EQ(f.state.rangeMax, c.rangeMax);
        EXPECT_EQ(f.state.rangeMin, 0);
        EXPECT_EQ(TrackCommand(f.bar, kTrackGetMax), c.base + c.rangeMax);
    }
}

TEST(TrackBar, PositionCommandPutsAValueOutsideTheRangeAtTheStart) {
    TrackFixture f;
    f.Range(10, 20);
    const struct {
        int value, expected;
    } cases[] = {{15, 15}, {10, 10}, {20, 20}, {25, 10}, {9, 10}, {-3, 10}, {INT_MAX, 10}};
    for (const auto& c : cases) {
        // Going back to 15 first makes each rejected value move the bar. Without it, the row for 9
        // would find the bar at 10 from the row for 25 and pass even if the command did nothing.
        TrackCommand(f.bar, kTrackSetPos, 15);
        TrackCommand(f.bar, kTrackSetPos, c.value);
        EXPECT_EQ(f.Pos(), c.expected) << c.value;
        // TrackBarPosToX takes a position counted from 0, so the base of 10 comes off first.
        EXPECT_EQ(f.state.thumbX, TrackBarPosToX(f.state, c.expected - 10));
    }
    // Setting the position by command sends no WM_HSCROLL. Other tests rely on this when they
    // place the bar before counting notices.
    EXPECT_TRUE(f.Scrolls().empty());
}

TEST(TrackBar, SmallerCommands) {
    TrackFixture f;
    f.Range(10, 20);
    EXPECT_EQ(TrackCommand(f.bar, kTrackSetMark, 12), 1);
    // The mark is stored relative to the base: 12 - 10 = 2. A value outside the range is answered
    // with 0 and also drops the earlier mark, leaving -1.
    EXPECT_EQ(f.state.selTick, 2);
    EXPECT_EQ(TrackCommand(f.bar, kTrackSetMark, 21), 0);
    EXPECT_EQ(f.state.selTick, -1);
    TrackCommand(f.bar, kTrackSetPageStep, 4);
    EXPECT_EQ(f.state.pageStep, 4);
    TrackCommand(f.bar, kTrackShowTicks, 1);
    EXPECT_EQ(f.state.ticksOn, 1);
    TrackCommand(f.bar, kTrackSetTickFreq, 3);
    EXPECT_EQ(f.state.tickFreq, 3);
    EXPECT_EQ(TrackCommand(f.bar, 10, 5), 0);
    EXPECT_EQ(TrackCommand(f.bar, 12, 5), 0);
}

// The channel's pixels spread over the positions: the last position lies
// at the channel's end less the single left-over pixel.
TEST(TrackBar, ScaleSpreadsThePixelsOverThePositions) {
    // With at most 176 positions, stepPixels is pixels per position and spread1 adds one more
    // pixel at every so many positions. For 10: 176 / 10 is 17 with 6 over, an extra pixel at
    // every 2nd position uses 5, and 1 is left. When positions outnumber pixels, compressed is 1
    // and stepPixels counts positions per pixel: 1000 / 6 gives 166, and one more pixel per 100
    // positions adds the missing 10.
    const struct {
        int maximum;
        int compressed, stepPixels, spread1, spread2, leftOver;
    } cases[] = {
        {1, 0, 176, 0, 0, 0},
        {10, 0, 17, 2, 0, 1},
        {176, 0, 1, 0, 0, 0},
        {175, 0, 1, 0, 0, 1},
        {50, 0, 3, 2, 0, 1},
        {1000, 1, 6, 100, 0, 0},
        {60000, 1, 339, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        TrackFixture f;
        TrackCommand(f.bar, kTrackSetMax, c.maximum);
        EXPECT_EQ(f.state.compressed, c.compressed);
        EXPECT_EQ(f.state.stepPixels, c.stepPixels);
        EXPECT_EQ(f.state.spread1, c.spread1);
        EXPECT_EQ(f.state.spread2, c.spread2);
        EXPECT_EQ(f.state.leftOver, c.leftOver);
        int last = TrackBarPosToX(f.state, f.state.rangeMax);
        EXPECT_LE(last + f.state.leftOver, 12 + 176);
        EXPECT_GE(last + f.state.leftOver, 12 + 176 - 1);
        // Positions must never run backwards on screen, though several may share a pixel. Maxima
        // below 500 are checked at every position; 60000 is sampled in steps of 121, which keeps
        // the loop to about 500 rounds.
        for (int pos = 1; pos <= f.state.rangeMax; pos += 1 + f.state.rangeMax / 500)
            ASSERT_LE(TrackBarPosToX(f.state, pos - 1), TrackBarPosToX(f.state, pos)) << pos;
    }
}

TEST(TrackBar, OneStepEachWayWithBothNotificationForms) {
    for (bool withPos : {false, true}) {
        SCOPED_TRACE(withPos ? "position in wParam" : "position in lParam");
        TrackFixture f;
        f.Range(10, 20);
        if (withPos) TrackCommand(f.bar, kTrackNotifyWithPos);
        TrackCommand(f.bar, kTrackSetPos, 15);
        TrackCommand(f.bar, kTrackStep, 1);
        EXPECT_EQ(f.Pos(), 16);
        TrackCommand(f.bar, kTrackStep, 0);
        TrackCommand(f.bar, kTrackStep, 0);
        EXPECT_EQ(f.Pos(), 14);
        // Of the step arguments used here, 1 goes up and 0 goes down; 2 must neither move the bar
        // nor send a notice, which is why three notices are expected from four steps.
        TrackCommand(f.bar, kTrackStep, 2);
        EXPECT_EQ(f.Pos(), 14);
        auto scrolls = f.Scrolls();
        // This has to be an ASSERT: the loop below indexes a three-element array by notice, and a
        // longer list would read past its end.
        ASSERT_EQ(scrolls.size(), 3u);
        for (size_t i = 0; i < scrolls.size(); ++i) {
            const int expected[] = {16, 15, 14};
            if (withPos) {
                // In this form the low word of wParam carries the position, base included, and
                // lParam holds the complete window handle.
                EXPECT_EQ(scrolls[i].wParam, MAKEWPARAM(expected[i], 8));
                EXPECT_EQ(scrolls[i].lParam, reinterpret_cast<LPARAM>(f.bar));
            } else {
                EXPECT_EQ(scrolls[i].wParam, 0u);
                // Here position and handle share lParam, so only the low 16 bits of the handle
                // reach the parent.
                EXPECT_EQ(scrolls[i].lParam,
                          MAKELPARAM(expected[i], LOWORD(reinterpret_cast<ULONG_PTR>(f.bar))));
            }
        }
        // prevPos is the position before the last move, counted from 0: the bar went from 15 to
        // 14, so 15 - 10 = 5.
        EXPECT_EQ(f.state.prevPos, 5);
        EXPECT_EQ(f.state.thumbX, TrackBarPosToX(f.state, 4));
    }
}

TEST(TrackBar, NoStepPastTheEnds) {
    TrackFixture f;
    f.Range(0, 3);
    TrackCommand(f.bar, kTrackSetPos, 0);
    TrackCommand(f.bar, kTrackStep, 0);
    TrackCommand(f.bar, kTrackSetPos, 3);
    TrackCommand(f.bar, kTrackStep, 1);
    EXPECT_EQ(f.Pos(), 3);
    // The blocked step at 0 shows up only here, because kTrackSetPos overwrites the position
    // before it is read.
    EXPECT_TRUE(f.Scrolls().empty());
}

TEST(TrackBar, PageAndEndKeys) {
    TrackFixture f;
    f.Range(0, 10);
    TrackCommand(f.bar, kTrackSetPageStep, 4);
    // The rows form one sequence, each starting where the previous one left the bar, so they
    // cannot be reordered. The page of 4 is cut at the end, 8 to 10, and a key that changes
    // nothing sends no notice.
    const struct {
        WPARAM key;
        int expected;
        bool notified;
    } steps[] = {
        {VK_PRIOR, 0, false},  // at the first position already
        {VK_NEXT, 4, true},  {VK_NEXT, 8, true}, {VK_NEXT, 10, true}, {VK_NEXT, 10, false},
        {VK_PRIOR, 6, true}, {VK_HOME, 0, true}, {VK_END, 10, true},  {VK_END, 10, false},
        {'A', 10, false},
    };
    for (const auto& s : steps) {
        size_t before = f.Scrolls().size();
        PostMessageW(f.bar, WM_KEYDOWN, s.key, KeyFlags(false));
        PumpInput();
        EXPECT_EQ(f.Pos(), s.expected) << "key " << s.key;
        EXPECT_EQ(f.Scrolls().size(), before + (s.notified ? 1 : 0)) << "key " << s.key;
    }
}

// An arrow moves one step; once the system repeats it, the timer moves it;
// a second arrow turns it; releasing the arrow that drives it stops it.
TEST(TrackBar, ArrowKeysStepAndRepeat) {
    TrackFixture f;
    f.Range(0, 20);
    TrackCommand(f.bar, kTrackSetPos, 10);
    auto key = [&](UINT message, WPARAM code, bool repeat) {
        // A key release carries bits 30 and 31, for a key that was down and is now going up.
        PostMessageW(f.bar, message, code, KeyFlags(repeat) | (message == WM_KEYUP ? 0xC0000000 : 0));
        PumpInput();
    };
    // Sends the timer message directly, so the number of repeats depends on the test and not on
    // elapsed time.
    auto tick = [&] { SendMessageW(f.bar, WM_TIMER, kRepeatTimer, 0); };

    key(WM_KEYDOWN, VK_RIGHT, false);
    EXPECT_EQ(f.Pos(), 11);
    // The states seen here: 1 after the first press, 2 while the timer drives the movement, 3 when
    // a second arrow is down as well, 0 when idle.
    EXPECT_EQ(f.state.keyState, 1);
    EXPECT_EQ(f.state.arrowPending, 1);
    key(WM_KEYDOWN, VK_RIGHT, true);
    // The first system repeat only hands the movement over to the timer; the bar does not move
    // until a tick arrives.
    EXPECT_EQ(f.Pos(), 11);
    EXPECT_EQ(f.state.keyState, 2);
    key(WM_KEYDOWN, VK_RIGHT, true);  // the system's own repeats are ignored now
    EXPECT_EQ(f.Pos(), 11);
    tick();
    tick();
    EXPECT_EQ(f.Pos(), 13);
    key(WM_KEYDOWN, VK_LEFT, false);
    EXPECT_EQ(f.state.keyState, 3);
    // The second arrow changes the direction without a step of its own; the next tick takes the
    // first step back.
    EXPECT_EQ(f.Pos(), 13);
    tick();
    EXPECT_EQ(f.Pos(), 12);
    key(WM_KEYUP, VK_RIGHT, false);  // not the driving key
    EXPECT_EQ(f.state.keyState, 2);
    tick();
    EXPECT_EQ(f.Pos(), 11);
    key(WM_KEYUP, VK_LEFT, false);
    EXPECT_EQ(f.state.keyState, 0);
    EXPECT_EQ(f.state.keyCode, 0);
    EXPECT_EQ(f.state.arrowPending, 0);
    tick();
    EXPECT_EQ(f.Pos(), 11);
    // Five moves, five notices: 11 from the key, then 12, 13, 12 and 11 from the ticks. The tick
    // after the release adds none.
    EXPECT_EQ(f.Scrolls().size(), 5u);

    // Up and Down go toward the first and the last position.
    key(WM_KEYDOWN, VK_UP, false);
    key(WM_KEYUP, VK_UP, false);
    EXPECT_EQ(f.Pos(), 10);
    // Up was released first, so this counts as a fresh press that steps at once, not as a second
    // arrow that only turns the direction.
    key(WM_KEYDOWN, VK_DOWN, false);
    key(WM_KEYUP, VK_DOWN, false);
    EXPECT_EQ(f.Pos(), 11);
}

TEST(TrackBar, DraggingTheThumb) {
    const struct {
        const char* name;
        int maximum;
        int moveBy;  // pixels from the thumb
    } cases[] = {{"ten positions", 10, 40}, {"more positions than pixels", 1000, 50}, {"far right", 1000, 500},
                 {"far left", 10, -300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackFixture f;
        TrackCommand(f.bar, kTrackSetMax, c.maximum);
        // Starts at the end opposite to the movement, so that the thumb has room to travel.
        TrackCommand(f.bar, kTrackSetPos, c.moveBy < 0 ? c.maximum : 0);
        const int start = f.state.thumbX;
        PostMessageW(f.bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start, 10));
        PumpInput();
        EXPECT_EQ(f.state.dragging, 1);
        EXPECT_EQ(GetCapture(), f.bar);
        EXPECT_EQ(GetFocus(), f.bar);
        // The target may lie outside the window. For the far left row it is negative, and the bar
        // has to read the x word as signed to end at 0.
        const int target = start + c.moveBy;
        PostMessageW(f.bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(target, 10));
        PumpInput();
        const int pos = f.Pos();
        // The ends are settled first because the comparison below looks at the positions on both
        // sides. In the ten-position row the positions lie about 17.5 pixels apart, so 40 pixels
        // lead to position 2.
        if (target >= TrackBarPosToX(f.state, f.state.rangeMax)) {
            EXPECT_EQ(pos, f.state.rangeMax);
        } else if (target <= TrackBarPosToX(f.state, 0)) {
            EXPECT_EQ(pos, 0);
        } else {
            // The position whose x is nearest.
            int x = TrackBarPosToX(f.state, pos);
            // Equality is allowed because with 1000 positions on 176 pixels, neighbours often
            // share the same x.
            EXPECT_LE(std::abs(x - target), std::abs(TrackBarPosToX(f.state, pos - 1) - target));
            EXPECT_LE(std::abs(x - target), std::abs(TrackBarPosToX(f.state, pos + 1) - target));
        }
        // The thumb rests at the x of its position, not under the pointer.
        EXPECT_EQ(f.state.thumbX, TrackBarPosToX(f.state, pos));
        PostMessageW(f.bar, WM_LBUTTONUP, 0, MAKELPARAM(target, 10));
        PumpInput();
        EXPECT_EQ(f.state.dragging, 0);
        EXPECT_NE(GetCapture(), f.bar);
    }
}

// Positions 0..8 over the 176-pixel channel lie 22 pixels apart from x 12
// (12, 34, 56, 78, ... 188): a target midway between two takes the later
// one, from either side; a pixel off the middle takes the nearer.
TEST(TrackBar, ADragMidwayBetweenTwoPositionsTakesTheLater) {
    const struct {
        int from, x, pos;
    } cases[] = {{0, 67, 3}, {8, 67, 3}, {0, 23, 1}, {0, 177, 8}, {8, 45, 2}, {0, 66, 2}, {8, 68, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to x " << c.x);
        TrackFixture f;
        TrackCommand(f.bar, kTrackSetMax, 8);
        TrackCommand(f.bar, kTrackSetPos, c.from);
        // The press below has to hit the thumb to start a drag, so a wrong starting place ends the
        // test here.
        ASSERT_EQ(f.state.thumbX, 12 + 22 * c.from);
        // All three messages are queued before any is handled, so thumbX still has its starting
        // value when the press is built.
        PostMessageW(f.bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(f.state.thumbX, 10));
        PostMessageW(f.bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x, 10));
        PostMessageW(f.bar, WM_LBUTTONUP, 0, MAKELPARAM(c.x, 10));
        PumpInput();
        EXPECT_EQ(f.Pos(), c.pos);
        EXPECT_EQ(f.state.thumbX, 12 + 22 * c.pos);
    }
}

TEST(TrackBar, AClickBesideTheThumbMovesAPage) {
    TrackFixture f;
    f.Range(0, 10);
    TrackCommand(f.bar, kTrackSetPageStep, 3);
    // The thumb stands at x 12, so this press lies to its right. The bar moves by one page to 3,
    // not to the position under the pointer, and no drag begins.
    PostMessageW(f.bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 10));
    PostMessageW(f.bar, WM_LBUTTONUP, 0, MAKELPARAM(150, 10));
    PumpInput();
    EXPECT_EQ(f.Pos(), 3);
    EXPECT_EQ(f.state.dragging, 0);
    PostMessageW(f.bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(f.state.thumbX - 20, 10));
    PumpInput();
    EXPECT_EQ(f.Pos(), 0);
}

TEST(TrackBar, FocusLostOnAnArrowIsTakenBack) {
    TrackFixture f;
    HWND other = f.board.AddTrackBar(10, 60, 200, 30, 201);
    SetFocus(f.bar);
    EXPECT_EQ(f.state.hasFocus, 1);
    SendMessageW(f.bar, WM_KEYDOWN, VK_RIGHT, KeyFlags(false));
    SetFocus(other);
    // An arrow press leaves arrowPending set, and losing the focus in that state brings it
    // straight back. Taking it back clears the flag, so the second SetFocus below succeeds;
    // without that the focus could not leave the bar.
    EXPECT_EQ(GetFocus(), f.bar);
    EXPECT_EQ(f.state.hasFocus, 1);
    EXPECT_EQ(f.state.arrowPending, 0);
    SetFocus(other);
    EXPECT_EQ(GetFocus(), other);
    EXPECT_EQ(f.state.hasFocus, 0);
}

TEST(TrackBar, UnusualSizesAndFrequenciesPaint) {
    // Width 10 would give a channel of 10 - 14 - 10 = -14 pixels, which must be held at 0, and
    // width 25 leaves exactly 1. The tick frequencies of 0 and -4 must not keep the painting from
    // finishing.
    const struct {
        const char* name;
        int width;
        int maximum;
        int tickFreq;
    } cases[] = {
        {"no channel", 10, 100, 1},
        {"a channel of one pixel", 25, 100, 1},
        {"tick frequency 0", 200, 10, 0},
        {"negative tick frequency", 200, 10, -4},
        {"a billion positions", 200, 1 << 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        HWND bar = board.AddTrackBar(0, 0, c.width, 30);
        TrackCommand(bar, kTrackSetMax, c.maximum);
        TrackCommand(bar, kTrackShowTicks, 1);
        TrackCommand(bar, kTrackSetTickFreq, c.tickFreq);
        TrackCommand(bar, kTrackSetPos, c.maximum / 2);
        TrackBarState& s = Track(bar);
        EXPECT_GE(s.channelLen, 0);
        EXPECT_GE(s.stepPixels, 0);
        // The picture itself is not looked at; what counts is that painting comes to an end with
        // these values.
        CaptureWindow(bar);
        SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(s.thumbX, 10));
        SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(s.thumbX + 7, 10));
        SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(s.thumbX, 10));
        EXPECT_GE(static_cast<int>(TrackCommand(bar, kTrackGetPos)), 0);
    }
}

TEST(TrackBar, PaintsTheThumbWhereThePositionIs) {
    TrackFixture f;
    f.Range(0, 10);
    TrackCommand(f.bar, kTrackSetPos, 6);
    WindowPicture picture = CaptureWindow(f.bar);
    const int x = f.state.thumbX;
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), text = GetSysColor(COLOR_WINDOWTEXT);
    // The thumb's top edge, lit, and its dark right side.
    EXPECT_EQ(picture.At(x, f.state.trackY - 8), light);
    EXPECT_EQ(picture.At(x + 5, f.state.trackY), text);
    // The channel's dark centre line away from the thumb; the face under it.
    EXPECT_EQ(picture.At(40, f.state.trackY), text);
    EXPECT_EQ(picture.At(x, f.state.trackY), GetSysColor(COLOR_BTNFACE));
    // The same row at position 2 must not be lit, otherwise the first check would also pass on a
    // bar that is light all along its top.
    EXPECT_NE(picture.At(TrackBarPosToX(f.state, 2), f.state.trackY - 8), light);
}

// A parent that clips its children paints nothing under them: a moved
// thumb must still show where it went.
TEST(TrackBar, MovesReachTheScreenInsideAParentThatClipsItsChildren) {
    Board board(WS_CLIPCHILDREN);
    HWND bar = board.AddTrackBar(10, 10, 200, 30);
    TrackBarState& state = Track(bar);
    TrackCommand(bar, kTrackSetRange, MAKELPARAM(0, 10));
    TrackCommand(bar, kTrackSetPos, 2);
    const int before = state.thumbX;
    // Brings the thumb to the screen at position 2 first, so that there is an old image for the
    // move to remove.
    CaptureWindow(bar);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);

    TrackCommand(bar, kTrackSetPos, 8);
    // If the thumb had stayed in place, the two checks below would contradict each other at the
    // same pixel.
    ASSERT_NE(state.thumbX, before);
    WindowPicture moved = CaptureAfterPendingPaints(bar);
    EXPECT_EQ(moved.At(state.thumbX, state.trackY - 8), light);
    // The old place must be repainted as well as the new one, or two thumbs would show.
    EXPECT_NE(moved.At(before, state.trackY - 8), light);
}

}  // namespace
