// The meter's geometry and a few pixels of what it paints: the fill's
// extent, the transparent key colour, the marks.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"

namespace {

// A 45 x 104 meter: unit 7, body from y 10 to 101, 92 pixels high.
struct PaintFixture {
    Board board;
    HWND meter = board.AddMeter(10, 10, 45, 104);
    InkMeterState& state = Meter(meter);

    void SetUp(int command, int kind, HMODULE module = nullptr) {
        InkMeterSetup setup{kind, module};
        Command(meter, command, &setup);
    }
    void Show(int command, int level, int slot = 1) {
        InkMeterRequest request{};
        request.levels[slot - 1] = level;
        request.slot = slot;
        request.kind = state.kind;
        request.module = state.module;
        request.scale = state.scale;
        Command(meter, command, &request);
    }
    void SetUpScaled(int kind, int slot, int scale, int bottomAligned, HMODULE module = nullptr) {
        InkMeterRequest request{};
        request.kind = kind;
        request.slot = slot;
        request.scale = scale;
        request.flagA = bottomAligned;
        request.flagB = -1;
        request.module = module;
        Command(meter, kMeterScaledSetup, &request);
    }
    WindowPicture Picture() { return CaptureWindow(meter); }
};

const COLORREF kWarningYellow = RGB(255, 210, 0);
const COLORREF kErrorRed = RGB(220, 20, 20);

TEST(InkMeterPaint, LevelSurfaceOfTheBars) {
    const struct {
        const char* name;
        int scale;          // 0: not a scaled bar
        int bottomAligned;
        int level;
        int levelY;
        int emptyHeight;
    } cases[] = {
        {"single bar half full", 0, 0, 50, 56, 0},
        {"single bar full", 0, 0, 100, 10, 0},
        {"single bar empty", 0, 0, 0, 102, 0},
        {"scaled to 60 %", 60, 0, 50, 37, 37},
        {"scaled to 60 % at the bottom", 60, 1, 50, 74, 37},
        {"scaled to 60 %, full", 60, 0, 100, 10, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        if (c.scale) {
            f.SetUpScaled(2, 2, c.scale, c.bottomAligned);
            f.Show(kMeterScaledLevel, c.level, 2);
        } else {
            f.SetUp(kMeterSingleSetup, 0);
            f.Show(kMeterSingleLevel, c.level);
        }
        f.Picture();
        EXPECT_EQ(f.state.levelY, c.levelY);
        EXPECT_EQ(f.state.emptyHeight, c.emptyHeight);
    }
}

TEST(InkMeterPaint, TheInkFillsTheBodyFromTheLevelDown) {
    PaintFixture f;
    f.SetUp(kMeterSelectedSetup, 2);
    f.Show(kMeterSelectedLevel, 50, 2);
    WindowPicture picture = f.Picture();
    const COLORREF cyan = InkColour(f.state, 2);
    // The front face runs from x 5 to 36; the level lies at y 56.
    EXPECT_EQ(picture.At(20, 60), cyan);
    EXPECT_EQ(picture.At(20, 100), cyan);
    EXPECT_EQ(picture.At(20, 52), RGB(255, 255, 255));
    EXPECT_EQ(picture.At(20, 14), RGB(255, 255, 255));
    // Column 20 is ink from just under the level to the body's bottom.
    int first = -1, last = -1;
    for (int y = 0; y < picture.height; ++y)
        if (picture.At(20, y) == cyan) {
            if (first < 0) first = y;
            last = y;
        }
    EXPECT_EQ(first, 57);
    EXPECT_EQ(last, 100);
}

TEST(InkMeterPaint, CartridgeSegmentsCarryTheirColours) {
    PaintFixture f;
    f.SetUp(kMeterCartridgeSetup, 4);
    InkMeterRequest request{};
    for (int slot = 2; slot <= 7; ++slot) request.levels[slot - 1] = 100;
    Command(f.meter, kMeterCartridgeLevel, &request);
    WindowPicture picture = f.Picture();
    EXPECT_EQ(picture.At(10, 60), COLORREF(0xFFFF00));
    EXPECT_EQ(picture.At(20, 60), COLORREF(0xFF00FF));
    EXPECT_EQ(picture.At(31, 60), COLORREF(0x00FFFF));
}

TEST(InkMeterPaint, WhereTheMeterDrawsNothingTheParentShows) {
    PaintFixture f;
    f.SetUp(kMeterSingleSetup, 0);
    f.Show(kMeterSingleLevel, 50);
    WindowPicture picture = f.Picture();
    EXPECT_EQ(picture.Count(kTransparentKey), 0);
#if defined(QZ_CONTROLS_DRIVER)
    // The driver's copy paints opaquely on the button face.
    EXPECT_EQ(picture.At(0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(picture.Count(kBoardColour), 0);
#else
    EXPECT_EQ(picture.At(0, 0), kBoardColour);
    EXPECT_EQ(picture.At(44, 103), kBoardColour);
    // An opaque meter covers its parent with its background.
    InkMeterRequest back{};
    back.kind = 0xFFFFFF;
    Command(f.meter, kMeterOpaque, &back);
    f.Show(kMeterSingleLevel, 50);
    picture = f.Picture();
    EXPECT_EQ(picture.At(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(picture.Count(kBoardColour), 0);
#endif
}

// A parent that clips its children paints nothing under them: the change
// must reach the meter itself, and where the meter stops drawing the
// parent's background must come back.
TEST(InkMeterPaint, ChangesReachTheScreenInsideAParentThatClipsItsChildren) {
    Board board(WS_CLIPCHILDREN);
    HWND meter = board.AddMeter(10, 10, 45, 104);
    InkMeterSetup setup{0, nullptr};
    Command(meter, kMeterSingleSetup, &setup);
    InkMeterRequest request{};
    request.slot = 1;
    request.levels[0] = 20;
    Command(meter, kMeterSingleLevel, &request);
    WindowPicture low = CaptureWindow(meter);
    const COLORREF ink = InkColour(Meter(meter), 1);
    ASSERT_EQ(low.At(20, 40), RGB(255, 255, 255)) << "above a level of 20 %";

    request.levels[0] = 80;
    Command(meter, kMeterSingleLevel, &request);
    EXPECT_EQ(CaptureAfterPendingPaints(meter).At(20, 40), ink);

    Command(meter, kMeterBlank);
    WindowPicture blank = CaptureAfterPendingPaints(meter);
#if defined(QZ_CONTROLS_DRIVER)
    EXPECT_EQ(blank.Count(GetSysColor(COLOR_BTNFACE)), blank.width * blank.height);
#else
    EXPECT_EQ(blank.Count(kBoardColour), blank.width * blank.height);
#endif
}

TEST(InkMeterPaint, AMeterWithOnlyItsBackgroundCommandShowsNothingElse) {
    PaintFixture f;
    InkMeterRequest back{};
    back.kind = 0x000000;
    Command(f.meter, kMeterOpaque, &back);
    WindowPicture picture = f.Picture();
#if defined(QZ_CONTROLS_DRIVER)
    EXPECT_EQ(picture.Count(GetSysColor(COLOR_BTNFACE)), picture.width * picture.height);
#else
    EXPECT_EQ(picture.Count(RGB(0, 0, 0)), picture.width * picture.height);
#endif
}

TEST(InkMeterPaint, MarksComeFromTheModuleOfTheSetUp) {
    ASSERT_NE(ResourceLibrary(), nullptr) << "cannot load " << ResourceLibraryName();
    const struct {
        const char* name;
        int command;
        int level;
        bool withModule;
        COLORREF colour;
        int expectedMarkId;
    } cases[] = {
        {"warning", kMeterSelectedWarning, 5, true, kWarningYellow, kWarningMarkId},
        {"error", kMeterSelectedError, 0, true, kErrorRed, kErrorMarkId},
        {"a module without marks", kMeterSelectedWarning, 5, false, kWarningYellow, 0},
        {"a level without a mark", kMeterSelectedLevel, 50, true, kWarningYellow, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        f.SetUp(kMeterSelectedSetup, 3, c.withModule ? ResourceLibrary() : GetModuleHandleW(nullptr));
        f.Show(c.command, c.level, 3);
        WindowPicture picture = f.Picture();
        if (c.expectedMarkId) {
            EXPECT_EQ(f.state.markId, c.expectedMarkId);
            EXPECT_GT(picture.Count(c.colour), 20);
        } else {
            EXPECT_EQ(picture.Count(c.colour), 0);
        }
    }
}

TEST(InkMeterPaint, MarkLayoutAndPercentStrip) {
    PaintFixture f;
    f.SetUp(kMeterSelectedSetup, 3, ResourceLibrary());
    f.Show(kMeterSelectedWarning, 50, 3);
    WindowPicture picture = f.Picture();
    // Inside the empty part, under the strip; the largest mark fits.
    EXPECT_EQ(f.state.layoutCase, 0);
    EXPECT_EQ(f.state.markId, kWarningMarkId);
    EXPECT_EQ(f.state.markSize, 32);
    EXPECT_EQ(f.state.textTop, 12);
    EXPECT_EQ(f.state.markTop, 27);
    EXPECT_STREQ(f.state.faceName, "Arial");
    EXPECT_GE(f.state.pointSize, 1);
    EXPECT_LE(f.state.pointSize, 9);
    // The mark lies at the body's right edge below the strip.
    EXPECT_GT(picture.Count(kWarningYellow, RECT{11, 27, 43, 59}), 20);

    // Without the percentage the mark goes to the top placement.
    f.SetUpScaled(3, 3, 100, 0, ResourceLibrary());
    InkMeterRequest request{};
    request.levels[2] = 5;
    request.flagA = 0;
    Command(f.meter, kMeterScaledWarning, &request);
    f.Picture();
    EXPECT_EQ(f.state.layoutCase, 33);
    EXPECT_EQ(f.state.markTop, 12);
}

// Where a scaled bar's mark and percentage strip go when the mark cannot sit
// inside the empty body: below the body, at the bottom of a bar that sits at
// the bottom, or in the top placement. Sizes are chosen so that each row
// lands in one placement; a level of 100 leaves no room inside. The 34
// placement needs a client lower than the meter was made: the bar keeps the
// geometry of its creation, the marks take the client as it is now.
TEST(InkMeterPaint, MarkPlacementsOutsideTheBody) {
    ASSERT_NE(ResourceLibrary(), nullptr) << "cannot load " << ResourceLibraryName();
    const struct {
        const char* name;
        int width, height;  // at creation
        int scale, bottomAligned;
        int command;         // scaled warning or error
        int showPercent;     // the warning's flag A
        int level;
        int heightNow;       // 0: as made
        int layoutCase, markId, markSize, textTop, markTop;
    } cases[] = {
        // Unit 6, body 9 to 27 (19 of 39): from the body's top down there is
        // less room than mark and strip take, under the body 21 pixels.
        {"below the body, mark over the strip", 45, 50, 50, 0, kMeterScaledWarning, 1, 100, 0,
         11, kWarningMarkId, 32, 33, 1},
        // Body 9 to 32: too low for 11; the size by height (16) fits beside it.
        {"below the body with the mark chosen by height", 45, 50, 62, 0, kMeterScaledWarning, 1, 100, 0,
         13, kWarningMarkId + 8, 16, 35, 11},
        // Unit 7, mark bottom 44; client bottom 73 is one short of 44 + 30.
        {"body ends above the mark, no room for the strip below", 45, 75, 50, 0, kMeterScaledWarning, 1, 100, 0,
         12, kWarningMarkId, 32, 44, 12},
        {"body ends above the mark, the strip below it", 45, 76, 50, 0, kMeterScaledWarning, 1, 100, 0,
         14, kWarningMarkId, 32, 59, 27},
        {"body ends at the mark's bottom", 45, 75, 56, 0, kMeterScaledWarning, 1, 100, 0,
         13, kWarningMarkId, 32, 47, 12},
        // Unit 7, body from 10, 92 high; mark bottom 44.
        {"body ends low: the strip under the body", 45, 104, 60, 0, kMeterScaledWarning, 1, 100, 0,
         15, kWarningMarkId, 32, 67, 27},
        {"body ends near the mark: the strip under the mark", 45, 104, 50, 0, kMeterScaledWarning, 1, 100, 0,
         16, kWarningMarkId, 32, 59, 27},
        // An error shows level 0: a body of 16 leaves 14 above the level,
        // one short of the inside placement; only warnings move the mark down.
        {"an error with room below", 45, 104, 18, 0, kMeterScaledError, 1, 0, 0,
         12, kErrorMarkId, 32, 44, 12},
        // Bottom-aligned: the body moves down by the empty height.
        {"at the bottom, no room for the strip under the lid", 45, 50, 50, 1, kMeterScaledWarning, 1, 100, 0,
         21, kWarningMarkId, 32, 0, 16},
        {"at the bottom, the strip in the empty height", 45, 104, 50, 1, kMeterScaledWarning, 1, 100, 0,
         23, kWarningMarkId, 32, 12, 70},
        {"at the bottom, the strip above the lid", 45, 104, 75, 1, kMeterScaledWarning, 1, 100, 0,
         24, kWarningMarkId, 32, 8, 70},
        // The top placement: first when the percentage is off, last when
        // nothing else took the mark.
        {"top, percentage off", 45, 50, 100, 0, kMeterScaledWarning, 0, 100, 0,
         32, kWarningMarkId, 32, 0, 11},
        {"top, after every other placement", 45, 50, 100, 0, kMeterScaledWarning, 1, 100, 0,
         32, kWarningMarkId, 32, 0, 11},
        {"top of a bar at the bottom: never 33, the mark at the bottom", 45, 104, 100, 1, kMeterScaledWarning, 0,
         100, 0, 32, kWarningMarkId, 32, 0, 70},
        // Unit 4, body from 6; no size fits by height (11 pixels).
        {"top, no room under the lid", 45, 36, 100, 0, kMeterScaledWarning, 1, 100, 0,
         31, kWarningMarkId, 32, 0, 0},
        // Made with unit 31 (body from 46), now 81 high: 31 pixels under the
        // body's top, one short of the mark; 33 under a unit and a strip, one more.
        {"top, under the lid of a meter made taller", 210, 300, 100, 0, kMeterScaledWarning, 0, 100, 81,
         34, kWarningMarkId, 32, 0, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        HWND meter = board.AddMeter(10, 10, c.width, c.height);
        if (c.heightNow) MoveWindow(meter, 10, 10, c.width, c.heightNow, FALSE);
        InkMeterRequest request{};
        request.kind = 3;
        request.slot = 3;
        request.scale = c.scale;
        request.flagA = c.bottomAligned;
        request.flagB = -1;
        request.module = ResourceLibrary();
        Command(meter, kMeterScaledSetup, &request);
        request.levels[2] = c.level;
        request.flagA = c.showPercent;
        Command(meter, c.command, c.command == kMeterScaledError ? nullptr : &request);
        const WindowPicture picture = CaptureWindow(meter);
        const InkMeterState& state = Meter(meter);
        EXPECT_EQ(state.layoutCase, c.layoutCase);
        EXPECT_EQ(state.markId, c.markId);
        EXPECT_EQ(state.markSize, c.markSize);
        EXPECT_EQ(state.textTop, c.textTop);
        EXPECT_EQ(state.markTop, c.markTop);

        // The mark hangs from markTop at the body's right edge.
        const COLORREF colour = c.command == kMeterScaledError ? kErrorRed : kWarningYellow;
        const int x = c.width - 2 - c.markSize;
        EXPECT_GT(picture.Count(colour, RECT{x, c.markTop, x + c.markSize, c.markTop + c.markSize}), 0);
        EXPECT_EQ(picture.Count(colour, RECT{0, 0, picture.width, c.markTop}), 0) << "nothing above the mark";
#if !defined(QZ_CONTROLS_DRIVER)
        // A warning's percentage strip spans the client from textTop, 15
        // rows in the button face (the driver's copy paints its whole
        // background so).
        if (c.command == kMeterScaledWarning && c.showPercent && c.layoutCase < 31) {
            const COLORREF face = GetSysColor(COLOR_BTNFACE);
            for (int y = c.textTop; y < c.textTop + 15; ++y) EXPECT_EQ(picture.At(1, y), face) << "row " << y;
            if (c.textTop > 0) {
                EXPECT_NE(picture.At(1, c.textTop - 1), face);
            }
            EXPECT_NE(picture.At(1, c.textTop + 15), face);
        }
#endif
    }
}

TEST(InkMeterPaint, SmallMetersTakeSmallerMarks) {
    Board board;
    HWND meter = board.AddMeter(10, 10, 20, 104);
    InkMeterSetup setup{3, ResourceLibrary()};
    Command(meter, kMeterSelectedSetup, &setup);
    InkMeterRequest request{};
    request.levels[2] = 5;
    Command(meter, kMeterSelectedWarning, &request);
    CaptureWindow(meter);
    // The body's right edge lies at x 18: the 16-pixel mark is the first that fits.
    EXPECT_EQ(Meter(meter).markId, kWarningMarkId + 8);
    EXPECT_EQ(Meter(meter).markSize, 16);
}

TEST(InkMeterPaint, DisabledMetersDrawInTheButtonFace) {
    PaintFixture f;
    f.SetUp(kMeterSelectedSetup, 2, ResourceLibrary());
    f.Show(kMeterSelectedWarning, 50, 2);
    EnableWindow(f.meter, FALSE);
    WindowPicture picture = f.Picture();
    EXPECT_EQ(picture.Count(InkColour(InkMeterState{.enabled = 1}, 2)), 0);
    EXPECT_EQ(picture.Count(kWarningYellow), 0);
    EXPECT_EQ(picture.At(20, 60), GetSysColor(COLOR_BTNFACE));
}

#if !defined(QZ_CONTROLS_DRIVER)
TEST(InkMeterPaint, TanksFillToTheirLevel) {
    const struct {
        const char* name;
        int command;
        int level;
        bool ink;
    } cases[] = {
        {"full", kMeterTankLevel, 100, true},
        {"half", kMeterTankLevel, 50, true},
        {"empty cartridge drawn at 1 %", kMeterTankEmpty, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintFixture f;
        InkMeterRequest request{};
        request.kind = 2;
        request.slot = 2;
        request.scale = 100;
        request.flagB = -1;
        request.module = ResourceLibrary();
        Command(f.meter, kMeterTankSetup, &request);
        request.levels[1] = c.level;
        Command(f.meter, c.command, &request);
        WindowPicture picture = f.Picture();
        // A point of the front face near the bottom.
        COLORREF low = picture.At(25, 90);
        if (c.ink) {
            EXPECT_LE(GetRValue(low), 150) << std::hex << low;
            EXPECT_EQ(GetGValue(low), 255);
        } else {
            EXPECT_EQ(low, RGB(255, 255, 255));
            EXPECT_GT(picture.Count(kErrorRed, RECT{13, 72, 45, 104}), 20);
        }
        // Above a half-full tank the front face is empty.
        if (c.level == 50) {
            EXPECT_EQ(picture.At(25, 40), RGB(255, 255, 255));
        }
    }
}
#endif

}  // namespace
