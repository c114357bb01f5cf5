// What each ink-meter command does to the meter's state, and commands with
// missing, short or out-of-range records.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "ControlTestSupport.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// Not the handle of a loaded module: the checks only need a recognisable value to find again in
// the state.
const HMODULE kModule = reinterpret_cast<HMODULE>(0x123450);

// Slot n gets first + n - 1, so LevelRequest(10) carries 10 for slot 1 and 15 for slot 6. As no
// two slots are alike, a command that reads the wrong one shows up as a wrong level. The remaining
// fields stay zero, and a case sets those it needs.
InkMeterRequest LevelRequest(int first) {
    InkMeterRequest request{};
    for (int i = 0; i < 63; ++i) request.levels[i] = first + i;
    request.module = kModule;
    return request;
}

// A meter whose slots 1-12 read 40, 41, ... 51 and whose state is otherwise
// fresh.
struct MeterFixture {
    // The order of the members matters: the board's window must exist before the meter is made on
    // it, and the meter before its state is taken.
    Board board;
    HWND meter = board.AddMeter(10, 10, 45, 104);
    InkMeterState& state = Meter(meter);
    MeterFixture() {
        // Written straight into the state, without a command, so the style and the other fields
        // stay as creation left them. The values 40-51 lie inside 0-100 and differ from those in
        // LevelRequest(10), which makes an untouched slot easy to tell.
        for (int slot = 1; slot <= 12; ++slot) state.levels[slot - 1] = 39 + slot;
    }
};

// One row of the table: before prepares the state, fill prepares the record, the command is sent,
// and check looks at the state it left.
struct CommandCase {
    const char* name;
    std::function<void(InkMeterState&)> before;  // may be null
    int command;
    std::function<void(InkMeterRequest&)> fill;  // null: the command gets no record
    std::function<void(const InkMeterState&)> check;
    bool statusOnly = false;
};

// Slots count from 1 and the array from 0, so slot 1 is levels[0].
int L(const InkMeterState& s, int slot) { return s.levels[slot - 1]; }

// The state without what painting works out, which the driver's copy does
// at once after each command.
InkMeterState CommandFields(const InkMeterState& state) {
    // Works on a copy, so the meter's own state is left alone. The fields are zeroed rather than
    // skipped so that two results can be compared with one memcmp.
    InkMeterState fields = state;
    fields.markId = fields.markSize = fields.textTop = fields.markTop = fields.layoutCase = 0;
    fields.emptyHeight = fields.levelY = 0;
    memset(fields.faceName, 0, sizeof fields.faceName);
    fields.pointSize = 0;
    return fields;
}

// With LevelRequest(10), a slot the command fills must read 9 + n, while one it leaves alone still
// reads the fixture's 39 + n. Several checks therefore also look at the slot next to the range,
// which catches a loop that runs one slot too far.
const CommandCase kCommandCases[] = {
    {"single set-up", nullptr, kMeterSingleSetup,
     [](InkMeterRequest& r) {
         // The set-up commands read their own record type, which is laid over the start of the
         // request buffer here.
         auto* setup = reinterpret_cast<InkMeterSetup*>(&r);
         setup->kind = 3;
         setup->module = kModule;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(s.kind, 3);
         EXPECT_EQ(L(s, 1), 0);
         // Slot 2 keeps its 41: the single set-up empties slot 1 alone.
         EXPECT_EQ(L(s, 2), 41);
         EXPECT_EQ(s.module, kModule);
     }},
    {"single level", nullptr, kMeterSingleLevel, [](InkMeterRequest& r) { r = LevelRequest(70); },
     [](const InkMeterState& s) { EXPECT_EQ(L(s, 1), 70); }},
    {"single warning shows 5", nullptr, kMeterSingleWarning, nullptr,
     [](const InkMeterState& s) { EXPECT_EQ(L(s, 1), 5); }},
    {"single error shows 0", nullptr, kMeterSingleError, nullptr, [](const InkMeterState& s) { EXPECT_EQ(L(s, 1), 0); }},
    {"blank changes only the style", nullptr, kMeterBlank, nullptr,
     [](const InkMeterState& s) { EXPECT_EQ(L(s, 1), 40); }},
    {"cartridge set-up clears slots 2-7", nullptr, kMeterCartridgeSetup,
     [](InkMeterRequest& r) {
         auto* setup = reinterpret_cast<InkMeterSetup*>(&r);
         setup->kind = 7;
         setup->module = kModule;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(s.kind, 7);
         for (int slot = 2; slot <= 7; ++slot) EXPECT_EQ(L(s, slot), 0) << slot;
         EXPECT_EQ(L(s, 1), 40);
         // Slots 1 and 8 border the cleared range 2-7 and must keep 40 and 47.
         EXPECT_EQ(L(s, 8), 47);
     }},
    {"cartridge levels of five slots", [](InkMeterState& s) { s.kind = 5; }, kMeterCartridgeLevel,
     [](InkMeterRequest& r) { r = LevelRequest(10); },
     [](const InkMeterState& s) {
         // Kind 5 takes slots 2-6, which become 11-15; slot 7 stays at 46.
         for (int slot = 2; slot <= 6; ++slot) EXPECT_EQ(L(s, slot), 9 + slot) << slot;
         EXPECT_EQ(L(s, 7), 46);
     }},
    {"cartridge levels of kind 7 take six slots", [](InkMeterState& s) { s.kind = 7; }, kMeterCartridgeLevel,
     [](InkMeterRequest& r) { r = LevelRequest(10); },
     [](const InkMeterState& s) {
         // Kind 7 takes one slot more, so slot 7 now becomes 16 and slot 8 is the first left
         // alone, at 47.
         for (int slot = 2; slot <= 7; ++slot) EXPECT_EQ(L(s, slot), 9 + slot) << slot;
         EXPECT_EQ(L(s, 8), 47);
     }},
    {"cartridge warning keeps real levels for kind 2", [](InkMeterState& s) { s.kind = 2; }, kMeterCartridgeWarning,
     [](InkMeterRequest& r) { r = LevelRequest(10); },
     [](const InkMeterState& s) { EXPECT_EQ(L(s, 2), 11); }},
    {"cartridge warning shows 5 for kind 4", [](InkMeterState& s) { s.kind = 4; }, kMeterCartridgeWarning,
     [](InkMeterRequest& r) { r = LevelRequest(10); },
     [](const InkMeterState& s) {
         // The record offers 11-15 for these slots, but for kind 4 the warning puts a fixed 5 in
         // their place; kind 2 above took its 11 from the record.
         for (int slot = 2; slot <= 6; ++slot) EXPECT_EQ(L(s, slot), 5) << slot;
     }},
    {"cartridge error empties the slots", [](InkMeterState& s) { s.kind = 4; }, kMeterCartridgeError, nullptr,
     [](const InkMeterState& s) {
         for (int slot = 2; slot <= 6; ++slot) EXPECT_EQ(L(s, slot), 0) << slot;
         EXPECT_EQ(L(s, 7), 46);
     }},
    {"selected set-up empties the kind's slot", nullptr, kMeterSelectedSetup,
     [](InkMeterRequest& r) {
         auto* setup = reinterpret_cast<InkMeterSetup*>(&r);
         setup->kind = 4;
         setup->module = kModule;
     },
     [](const InkMeterState& s) {
         // The selected commands use the kind itself as the slot number: kind 4 empties slot 4,
         // which held 43, and leaves slot 3 at 42.
         EXPECT_EQ(L(s, 4), 0);
         EXPECT_EQ(L(s, 3), 42);
     }},
    {"selected level", [](InkMeterState& s) { s.kind = 4; }, kMeterSelectedLevel,
     [](InkMeterRequest& r) { r = LevelRequest(10); }, [](const InkMeterState& s) { EXPECT_EQ(L(s, 4), 13); }},
    {"selected error", [](InkMeterState& s) { s.kind = 4; }, kMeterSelectedError, nullptr,
     [](const InkMeterState& s) { EXPECT_EQ(L(s, 4), 0); }},
    {"scaled set-up", nullptr, kMeterScaledSetup,
     [](InkMeterRequest& r) {
         r = LevelRequest(10);
         r.kind = 2;
         r.slot = 6;
         r.scale = 60;
         // The two flags mean something different from command to command. In the scaled set-up
         // flagA is the bottom alignment and flagB the click command; in a warning flagA switches
         // the percentage; in a special command they are specialShown and specialVariant.
         r.flagA = 1;
         r.flagB = 77;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(s.kind, 2);
         EXPECT_EQ(s.slot, 6);
         // The record carries 15 for slot 6, but a set-up empties the slot and leaves the level to
         // a later command.
         EXPECT_EQ(L(s, 6), 0);
         EXPECT_EQ(s.module, kModule);
         EXPECT_EQ(s.scale, 60);
         EXPECT_EQ(s.bottomAligned, 1);
         EXPECT_EQ(s.clickCommand, 77);
     }},
    {"scaled level", [](InkMeterState& s) { s.slot = 6; }, kMeterScaledLevel,
     [](InkMeterRequest& r) { r = LevelRequest(10); }, [](const InkMeterState& s) { EXPECT_EQ(L(s, 6), 15); }},
    {"scaled warning sets the percentage", [](InkMeterState& s) { s.slot = 6; }, kMeterScaledWarning,
     [](InkMeterRequest& r) {
         r = LevelRequest(10);
         // The percentage is on after creation, so a 0 here makes the change visible.
         r.flagA = 0;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(L(s, 6), 15);
         EXPECT_EQ(s.showPercent, 0);
     }},
    {"scaled error", [](InkMeterState& s) { s.slot = 6; }, kMeterScaledError, nullptr,
     [](const InkMeterState& s) { EXPECT_EQ(L(s, 6), 0); }},
    {"percentage off", nullptr, kMeterHidePercent, nullptr, [](const InkMeterState& s) { EXPECT_EQ(s.showPercent, 0); }},
    {"scaled special", [](InkMeterState& s) { s.slot = 6; }, kMeterScaledSpecial,
     [](InkMeterRequest& r) {
         r = LevelRequest(10);
         r.flagA = 1;
         r.flagB = 1;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(L(s, 6), 15);
         EXPECT_EQ(s.specialShown, 1);
         EXPECT_EQ(s.specialVariant, 1);
     }},
    {"single special", nullptr, kMeterSingleSpecial,
     [](InkMeterRequest& r) {
         r = LevelRequest(10);
         // flagB keeps the zero of the fresh record, which is why the variant is expected to be 0.
         r.flagA = 1;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(L(s, 1), 10);
         EXPECT_EQ(s.specialShown, 1);
         EXPECT_EQ(s.specialVariant, 0);
     }},
    {"cartridge special", [](InkMeterState& s) { s.kind = 3; }, kMeterCartridgeSpecial,
     [](InkMeterRequest& r) {
         r = LevelRequest(10);
         // The reverse of the single special: flagB is set and flagA is left at 0, so flags taken
         // the wrong way round would fail one of the two cases.
         r.flagB = 1;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(L(s, 3), 12);
         EXPECT_EQ(s.specialShown, 0);
         EXPECT_EQ(s.specialVariant, 1);
     }},
    {"levels are clamped to 0-100", [](InkMeterState& s) { s.kind = 7; }, kMeterCartridgeLevel,
     [](InkMeterRequest& r) {
         r = LevelRequest(10);
         // Index 1 is slot 2 and index 2 is slot 3, so 150 must come out as 100 in slot 2, and -5
         // as 0 in slot 3.
         r.levels[1] = 150;
         r.levels[2] = -5;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(L(s, 2), 100);
         EXPECT_EQ(L(s, 3), 0);
     }},
    {"numbers past the table only set the style", nullptr, 99, nullptr,
     [](const InkMeterState& s) {
         // The style takes even a number that stands for no command, while the levels stay as they
         // were.
         EXPECT_EQ(s.style, 99);
         EXPECT_EQ(L(s, 1), 40);
     }},
#if !defined(QZ_CONTROLS_DRIVER)
    {"tank set-up", nullptr, kMeterTankSetup,
     [](InkMeterRequest& r) {
         r = LevelRequest(10);
         r.kind = 3;
         r.slot = 2;
         r.scale = 100;
         // The value a new meter starts with as well: while clickCommand is -1, a click sends
         // nothing.
         r.flagB = -1;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(s.kind, 3);
         EXPECT_EQ(s.slot, 2);
         EXPECT_EQ(L(s, 2), 0);
         EXPECT_EQ(s.clickCommand, -1);
     }},
    {"tank level", [](InkMeterState& s) { s.slot = 2; }, kMeterTankLevel,
     [](InkMeterRequest& r) { r = LevelRequest(10); }, [](const InkMeterState& s) { EXPECT_EQ(L(s, 2), 11); }},
    {"tank warning", [](InkMeterState& s) { s.slot = 2; }, kMeterTankWarning,
     [](InkMeterRequest& r) {
         r = LevelRequest(10);
         r.flagA = 1;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(L(s, 2), 11);
         EXPECT_EQ(s.showPercent, 1);
     }},
    {"an empty tank is drawn at 1 %", [](InkMeterState& s) { s.slot = 2; }, kMeterTankEmpty, nullptr,
     [](const InkMeterState& s) { EXPECT_EQ(L(s, 2), 1); }},
    {"tank special", [](InkMeterState& s) { s.slot = 2; }, kMeterTankSpecial,
     [](InkMeterRequest& r) {
         // Slot 2 of this record carries 101, so the 100 expected below also depends on the clamp
         // to 0-100.
         r = LevelRequest(100);
         r.flagA = 1;
         r.flagB = 1;
     },
     [](const InkMeterState& s) {
         EXPECT_EQ(L(s, 2), 100);
         EXPECT_EQ(s.specialShown, 1);
     }},
    {"opaque background", nullptr, kMeterOpaque, [](InkMeterRequest& r) { r.kind = 0xFFFFFF; },
     [](const InkMeterState& s) {
         EXPECT_EQ(s.opaque, 1);
         // The colour comes in through the record's kind field.
         EXPECT_EQ(s.backColour, 0xFFFFFFu);
         EXPECT_EQ(GroupOfStyle(s.style), MeterGroup::Blank);
     }},
    {"grey black", nullptr, kMeterGreyBlack, nullptr, [](const InkMeterState& s) { EXPECT_EQ(s.greyBlack, 1); }},
#else
    // The driver's copy has no tanks: their commands only set the style.
    {"tank set-up does nothing", nullptr, kMeterTankSetup, [](InkMeterRequest& r) { r = LevelRequest(10); },
     [](const InkMeterState& s) {
         EXPECT_EQ(s.kind, 0);
         EXPECT_EQ(s.slot, 0);
         EXPECT_EQ(GroupOfStyle(s.style), MeterGroup::Blank);
     }},
    {"opaque does nothing", nullptr, kMeterOpaque, [](InkMeterRequest& r) { r.kind = 0xFFFFFF; },
     [](const InkMeterState& s) { EXPECT_EQ(L(s, 1), 40); }},
#endif
};

TEST(InkMeterCommands, EachCommandChangesTheStateAsSpecified) {
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.name);
        // A new board and meter for every row, so no state carries over from one command to the
        // next.
        MeterFixture f;
        if (c.before) c.before(f.state);
        InkMeterRequest request{};
        if (c.fill) c.fill(request);
        // A row without fill sends null, not the zeroed request.
        Command(f.meter, c.command, c.fill ? &request : nullptr);
        EXPECT_EQ(f.state.style, c.command);
        // After any of these commands the meter counts as enabled, also when the number is outside
        // the table.
        EXPECT_EQ(f.state.enabled, 1);
        c.check(f.state);
    }
}

// A record read only as far as its command needs: each record ends at a
// page without access.
TEST(InkMeterCommands, RecordsAreReadOnlyAsFarAsTheCommandNeeds) {
    // Bytes from the start of the record through the level of the given slot. Slots count from 1,
    // so slot 6 needs the offset of levels plus 6 * 4 = 24 bytes. Kind 5 reads slots 2-6 and
    // therefore needs levelEnd(6), although it starts at slot 2.
    auto levelEnd = [](int slot) { return offsetof(InkMeterRequest, levels) + slot * sizeof(INT32); };
    const struct {
        int command;
        int kind;  // the state's kind or slot before the command
        size_t size;
    } cases[] = {
        {kMeterSingleSetup, 0, sizeof(InkMeterSetup)},
        {kMeterCartridgeSetup, 0, sizeof(InkMeterSetup)},
        {kMeterSelectedSetup, 0, sizeof(InkMeterSetup)},
        {kMeterSingleLevel, 0, levelEnd(1)},
        {kMeterCartridgeLevel, 5, levelEnd(6)},
        {kMeterCartridgeLevel, 7, levelEnd(7)},
        {kMeterCartridgeWarning, 2, levelEnd(6)},
        {kMeterSelectedLevel, 4, levelEnd(4)},
        {kMeterSelectedWarning, 12, levelEnd(12)},
        {kMeterScaledLevel, 3, levelEnd(3)},
        {kMeterScaledWarning, 3, offsetof(InkMeterRequest, flagB)},
        {kMeterScaledSetup, 0, sizeof(InkMeterRequest)},
        {kMeterScaledSpecial, 3, sizeof(InkMeterRequest)},
        {kMeterSingleSpecial, 0, sizeof(InkMeterRequest)},
#if !defined(QZ_CONTROLS_DRIVER)
        {kMeterTankLevel, 3, levelEnd(3)},
        {kMeterOpaque, 0, sizeof(INT32)},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << ", " << c.size << " bytes");
        MeterFixture f;
        f.state.kind = c.kind;
        // The table has one number for both uses, so kind and slot both receive it; 0 becomes slot
        // 1, the lowest there is.
        f.state.slot = c.kind ? c.kind : 1;
        GuardedBuffer record(c.size, 7);
        ASSERT_NE(record.data(), nullptr);
        // What matters most is that this call returns: a read past c.size would touch the page
        // without access and stop the test.
        Command(f.meter, c.command, record.data());
        EXPECT_EQ(f.state.style, c.command);
    }
}

TEST(InkMeterCommands, ACommandWithoutItsRecordChangesOnlyTheStyle) {
    // The commands that expect a record. A new command that reads one belongs in this list and,
    // with the size it needs, in the table above.
    const int reading[] = {kMeterSingleSetup, kMeterSingleLevel, kMeterCartridgeSetup, kMeterCartridgeLevel,
                           kMeterCartridgeWarning, kMeterSelectedSetup, kMeterSelectedLevel, kMeterSelectedWarning,
                           kMeterScaledSetup, kMeterScaledLevel, kMeterScaledWarning, kMeterScaledSpecial,
                           kMeterSingleSpecial, kMeterCartridgeSpecial,
#if !defined(QZ_CONTROLS_DRIVER)
                           kMeterTankSetup, kMeterTankLevel, kMeterTankWarning, kMeterTankSpecial, kMeterOpaque,
#endif
    };
    for (int command : reading) {
        SCOPED_TRACE(command);
        MeterFixture f;
        // Kind 7 and slot 3 give the cartridge, selected and scaled commands real slots to work
        // on, so one that went ahead without its record would have levels to change.
        f.state.kind = 7;
        f.state.slot = 3;
        InkMeterState before = CommandFields(f.state);
        Command(f.meter, command, nullptr);
        InkMeterState after = CommandFields(f.state);
        EXPECT_EQ(after.style, command);
        // Style and enabled are the two fields a command may set without a record. They are put
        // back to their old values so that memcmp can cover all the rest at once.
        after.style = before.style;
        after.enabled = before.enabled;
        EXPECT_EQ(memcmp(&after, &before, sizeof after), 0);
    }
}

// Slot numbers come from the caller's record: they are kept within the
// twelve level slots, and nothing else of the state changes.
TEST(InkMeterCommands, SlotNumbersOutsideTheLevelsStayInsideTheState) {
    const struct {
        const char* name;
        int command;
        int kind;
        int slot;
        // Where the number ends up after being limited to 1-12: 200 and 40 become 12; -3, 0 and
        // -1000000 become 1.
        int expectedSlot;
    } cases[] = {
        {"selected kind 200", kMeterSelectedSetup, 200, 0, 12},
        {"selected kind -3", kMeterSelectedSetup, -3, 0, 1},
        {"scaled slot 40", kMeterScaledSetup, 2, 40, 12},
        {"scaled slot 0", kMeterScaledSetup, 2, 0, 1},
        {"scaled slot -1000000", kMeterScaledSetup, 2, -1000000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeterFixture f;
        InkMeterState before = CommandFields(f.state);
        InkMeterRequest request = LevelRequest(10);
        request.kind = c.kind;
        request.slot = c.slot;
        request.scale = 100;
        Command(f.meter, c.command, &request);
        InkMeterState after = CommandFields(f.state);
        // A set-up empties its slot, so the zero shows where the number landed: kind 200 must have
        // emptied levels[11].
        EXPECT_EQ(after.levels[c.expectedSlot - 1], 0);
        // Everything but the fields the command sets is as it was.
        after.levels[c.expectedSlot - 1] = before.levels[c.expectedSlot - 1];
        // These are the fields the two set-ups may change. If a set-up comes to write another one,
        // it needs a line here, or the memcmp below fails.
        after.kind = before.kind;
        after.style = before.style;
        after.enabled = before.enabled;
        after.module = before.module;
        after.slot = before.slot;
        after.scale = before.scale;
        after.bottomAligned = before.bottomAligned;
        after.clickCommand = before.clickCommand;
        EXPECT_EQ(memcmp(&after, &before, sizeof after), 0);
        // The selected command goes by kind, so the stored slot is checked for the scaled one
        // alone.
        if (c.command == kMeterScaledSetup) {
            EXPECT_EQ(f.state.slot, c.expectedSlot);
        }
        // Showing the level reads the same slot.
        Command(f.meter, c.command == kMeterSelectedSetup ? kMeterSelectedLevel : kMeterScaledLevel, &request);
        // The record holds 9 + n for slot n, so slot 12 must show 21 and slot 1 must show 10. Any
        // other value would mean that the level was written or read in another slot.
        EXPECT_EQ(ShownLevel(f.state), 9 + c.expectedSlot);
    }
}

TEST(InkMeterCommands, ScaleIsKeptWithinTheBody) {
    MeterFixture f;
    InkMeterRequest request = LevelRequest(10);
    // LevelRequest leaves the slot at 0; with a valid one the scale is the only value out of
    // range.
    request.slot = 1;
    // One value below the range, one above it, and the largest int, which would overflow an int
    // product if it were used without a limit.
    for (int scale : {-50, 250, INT_MAX}) {
        request.scale = scale;
        Command(f.meter, kMeterScaledSetup, &request);
        EXPECT_GE(f.state.scale, 0);
        EXPECT_LE(f.state.scale, 100);
        Command(f.meter, kMeterScaledLevel, &request);
        CaptureWindow(f.meter);
    }
}

// The level each style shows.
TEST(InkMeterCommands, ShownLevelFollowsTheGroup) {
    MeterFixture f;
    InkMeterState& s = f.state;
    // The leading 0 is a filler that lets the index equal the slot number: slot 1 is 80, slot 2 is
    // 30, and so on.
    const int levels[] = {0, 80, 30, 60, 20, 90, 70, 50, 40, 10, 15, 25, 35};
    for (int slot = 1; slot <= 12; ++slot) s.levels[slot - 1] = levels[slot];
    const struct {
        int style;
        int kind;
        int slot;
        // A cartridge style shows the lowest of its slots. Kind 2 compares 30 in slot 2 with 90 in
        // slot 5 and shows 30; kind 3 compares 60 with 70 and shows 60; kind 4 finds the 20 of
        // slot 4 among 30, 60 and 20.
        int expected;
    } cases[] = {
        {kMeterSingleLevel, 0, 0, 80},
        {kMeterCartridgeLevel, 2, 0, 30},   // slots 2 and 5
        {kMeterCartridgeLevel, 3, 0, 60},   // slots 3 and 6
        {kMeterCartridgeLevel, 4, 0, 20},   // slots 2-4
        {kMeterCartridgeLevel, 7, 0, 20},   // slots 2-7
        {kMeterCartridgeLevel, 1, 0, 30},   // slot 2 alone
#if defined(QZ_CONTROLS_DRIVER)
        {kMeterCartridgeLevel, 8, 0, 20},   // the general rule: slots 2-8
#else
        {kMeterCartridgeLevel, 8, 0, 20},   // slots 2-5
        {kMeterCartridgeLevel, 5, 0, 20},
#endif
        {kMeterSelectedLevel, 9, 0, 10},
        {kMeterScaledLevel, 0, 11, 25},
        {kMeterBlank, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // ShownLevel works from style, kind, slot and levels, so the fields are set directly and
        // no command is sent.
        s.style = c.style;
        s.kind = c.kind;
        s.slot = c.slot;
        EXPECT_EQ(ShownLevel(s), c.expected) << "style " << c.style << " kind " << c.kind;
    }
}

TEST(InkMeterCommands, DisablingClearsTheLevelsUntilTheNextCommand) {
    MeterFixture f;
    InkMeterRequest request = LevelRequest(60);
    Command(f.meter, kMeterSingleLevel, &request);
    // EnableWindow sends WM_ENABLE before it returns, so the state can be read straight away.
    EnableWindow(f.meter, FALSE);
    EXPECT_EQ(f.state.enabled, 0);
    for (int slot = 1; slot <= 12; ++slot) EXPECT_EQ(f.state.levels[slot - 1], 0) << slot;
    // A disabled meter gives the button-face colour in place of the ink's own.
    EXPECT_EQ(InkColour(f.state, 3), GetSysColor(COLOR_BTNFACE));
    EnableWindow(f.meter, TRUE);
    EXPECT_EQ(f.state.enabled, 1);
    // Enabling does not bring back the 60: the level stays 0 until a command supplies it again.
    EXPECT_EQ(f.state.levels[0], 0);
    Command(f.meter, kMeterSingleLevel, &request);
    EXPECT_EQ(f.state.levels[0], 60);
}

TEST(InkMeterCommands, AClickSendsTheCommandOnlyWhenOneIsSet) {
    MeterFixture f;
    // No set-up has run yet, so clickCommand is still -1 and the board must hear nothing.
    SendMessageW(f.meter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(f.board.notices.empty());
    InkMeterRequest request = LevelRequest(10);
    request.slot = 1;
    // The scaled set-up stores flagB as the click command, and this number must come back in the
    // notice.
    request.flagB = 0x1234;
    Command(f.meter, kMeterScaledSetup, &request);
    SendMessageW(f.meter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // Pump is not called, so the notice must have been sent during the click rather than posted.
    // The assertion also guards the indexing below.
    ASSERT_EQ(f.board.notices.size(), 1u);
    EXPECT_EQ(f.board.notices[0].message, static_cast<UINT>(WM_COMMAND));
    // The comparison covers the whole wParam, so its high word, the notification code, must be 0.
    EXPECT_EQ(f.board.notices[0].wParam, 0x1234u);
    EXPECT_EQ(f.board.notices[0].lParam, reinterpret_cast<LPARAM>(f.meter));
}

TEST(InkMeterCommands, TheStateIsMadeAtCreation) {
    MeterFixture f;
    // The rectangle holds the 45 by 104 size the fixture asked for, not the position 10, 10 on the
    // board.
    EXPECT_EQ(f.state.creationRect.right, 45);
    EXPECT_EQ(f.state.creationRect.bottom, 104);
    EXPECT_EQ(f.state.showPercent, 1);
    EXPECT_EQ(f.state.clickCommand, -1);
    EXPECT_NE(f.state.palette, nullptr);
#if !defined(QZ_CONTROLS_DRIVER)
    EXPECT_EQ(f.state.backColour, kTransparentKey);
#endif
    PALETTEENTRY entries[64];
    ASSERT_EQ(GetPaletteEntries(f.state.palette, 0, 64, entries), 64u);
    // The palette is a ramp in which entry i is i * 255 / 64, rounded by MulDiv: entry 32 gives
    // 127.5, rounded to 128, and entry 63 gives 251, so the ramp ends short of 255.
    EXPECT_EQ(entries[32].peRed, MulDiv(32, 255, 64));
    EXPECT_EQ(entries[63].peBlue, MulDiv(63, 255, 64));
}

}  // namespace
