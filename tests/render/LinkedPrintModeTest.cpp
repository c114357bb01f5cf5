// The linked print mode: a source of group 2 or 4 under a print mode that
// asks for it (second flag 0x200) switches the settings to the entry of
// the same media that the model marks as linked (0x400), usually a hidden
// one, and the job and model records carry that entry's values. In the
// linked-mode model plain paper's standard colour mode (id 1: value A 1,
// value B 0, no values at 36, one side, halftone value 1, the first ink
// option on) asks for it, and its linked entry (id 12, hidden) has value A
// 5, value B 0x52, the values 4 and 6 at 36, both sides, halftone value 4
// and the first ink option off (model/demo/scenarios/linked-mode.toml).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RenderSupport.h"
#include "settings/Data.h"

namespace {

constexpr wchar_t kLinkedMode[] = L"QZDEMO-linked-mode.CFG";

const std::wstring& LinkedPrinter() { return PrinterOf(kLinkedMode); }

// Plain paper in colour from the given source with the first ink option
// on; correction method 7 takes the halftone from the print mode's base
// value.
RequestParts FromSource(short sourceIndex, short sourceId) {
    RequestParts parts = PartsFor(LinkedPrinter());
    PokeAt<DWORD>(parts.record, 428, 0x1);
    PokeAt<short>(parts.record, 324, sourceIndex);
    PokeAt<short>(parts.record, offsetof(DEVMODEW, dmDefaultSource), sourceId);
    PokeAt<short>(parts.record, 346, 7);
    return parts;
}

struct Expected {
    int printModeId;
    DWORD valueA, valueB;
    short value36, value38;
    DWORD sides;
    DWORD halftone;  // the code of the base value: 1 gives 0, 4 gives 5
    // The recompute after the switch reads the linked entry: its first ink
    // option off. Without a switch the record keeps the option on.
    DWORD inkOption1;
};
constexpr Expected kStandard{1, 1, 0, 0, 0, 1, 0, render_print_flag::kInkOption1};
constexpr Expected kLinked{12, 5, 0x52, 4, 6, 2, 5, 0};

void ExpectJob(const RenderJobRecord* job, const Expected& e) {
    EXPECT_EQ(job->printModeValueA, e.valueA);
    EXPECT_EQ(job->printModeValueB, e.valueB);
    EXPECT_EQ(job->printModeUnknown36, e.value36);
    EXPECT_EQ(job->printModeUnknown38, e.value38);
    EXPECT_EQ(job->sides, e.sides);
    EXPECT_EQ(job->printFlags & render_print_flag::kInkOption1, e.inkOption1);
    // The linked entry's own resolution (720) does not replace the job's.
    EXPECT_EQ(job->xResolution, 360u);
    EXPECT_EQ(job->yResolution, 360u);
}

// The handle's own record (flag 0x01) is changed in place: the job record
// switches it, and the model record filled after it on the same handle
// still finds the linked entry.
TEST(LinkedPrintMode, JobAndModelRecordsCarryTheLinkedEntry) {
    struct Case {
        const char* name;
        short sourceIndex, sourceId;
        Expected expected;
    };
    const Case cases[] = {
        {"rear feeder, group 2", 2, 256, kLinked},
        {"manual feed, group 4", 3, 4, kLinked},
        {"sheet feeder, group 1", 0, 7, kStandard},
    };
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle handle(LinkedPrinter(), FromSource(c.sourceIndex, c.sourceId));
        ASSERT_NE(handle.get(), nullptr);
        auto* job = handle.Make<RenderJobRecord>(kStructJob);
        ASSERT_NE(job, nullptr);
        ExpectJob(job, c.expected);
        CData* settings = handle.record()->settings;
        EXPECT_EQ(settings->GetPrintModeId(), c.expected.printModeId);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->halftone, c.expected.halftone);
        EXPECT_EQ(settings->GetPrintModeId(), c.expected.printModeId);
    }
}

// A record another interface built (flag 0x01 clear) is filled from a
// substitute that switches; the record's own object and its DEVMODE stay.
TEST(LinkedPrintMode, SubstituteSwitchesAndTheOwnObjectStays) {
    NoLeak noLeak;
    Handle handle(LinkedPrinter(), FromSource(2, 256));
    ASSERT_NE(handle.get(), nullptr);
    DorlanRecord* record = handle.record();
    CData* own = record->settings;
    const BYTE* whole = reinterpret_cast<const BYTE*>(own->GetWholeDevMode());
    const std::vector<BYTE> before(whole, whole + kDevModeSize);
    record->flags &= ~dorlan_flag::kOwnRecord;
    auto* job = handle.Make<RenderJobRecord>(kStructJob);
    ASSERT_NE(job, nullptr);
    ExpectJob(job, kLinked);
    EXPECT_EQ(record->settings, own);
    EXPECT_EQ(std::vector<BYTE>(whole, whole + kDevModeSize), before);
    EXPECT_EQ(own->GetPrintModeId(), 1);
    auto* model = handle.Make<RenderModelRecord>(kStructModel);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->halftone, kLinked.halftone);
}

}  // namespace
