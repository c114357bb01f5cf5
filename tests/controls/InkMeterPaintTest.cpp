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
