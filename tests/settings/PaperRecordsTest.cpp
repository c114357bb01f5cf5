/*
 * Checks how a settings object turns raw option fields into paper records, margin sets, paper
 * sizes, roll widths, scale and watermark state. A test loads a demo model with SettingsFor,
 * plants values at byte offsets with Put, calls the method under test, then checks its return
 * value, its output arguments or the fields read back with At. The offsets are the contract
 * between the tests and the object: the same ones recur, such as 324 for the source in force, 476
 * for the margin choice, 778 for the output paper and 888 for the layout. Outputs are often preset
 * to -1 or another marker, so that "written as 0" and "not written" can be told apart. Steps
 * inside a test build on the fields left by earlier steps, so their order matters.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"

namespace {

// Margin sets of the demo in 1/360 inch: standard (3 mm all round),
// wide bottom (14 mm at the bottom), none.
const std::vector<int> kStandardMargins = {43, 43, 43, 43};
// The order of the four values counts: elements 0 and 2 are added to a paper's width, 1 and 3 to
// its length, and 3 is the bottom. 14 mm * 360 / 25.4 = 198.4, hence 198.
const std::vector<int> kWideBottom = {43, 43, 43, 198};
const std::vector<int> kNone = {0, 0, 0, 0};

// Copies exactly four ints so that gtest can compare and print a whole set at once; the pointer
// must have four readable elements.
std::vector<int> Margins(const int* values) { return std::vector<int>(values, values + 4); }

// ------------------------------------------------------------ records

// The options model's A5 is on the rear feeder and the upper bit of source
// 0 only; its Legal on the lower bit of source 0 only.
TEST(PaperRecords, LookupKindsTestTheSourcePair) {
    // At source 0, kind 2 finds Legal (5) but misses A5 (11), and kind 1 does the reverse, so kind
    // 2 goes by the lower bit and kind 1 by the upper. Kind 0 finds A5 there too, and fails only
    // for an id the table lacks, 1234.
    const struct {
        short sourceIndex;
        int kind, paperId, found, index;
    } cases[] = {
        {0, 2, 11, 0, 0}, {0, 1, 11, 1, 4}, {0, 0, 11, 1, 4}, {0, 2, 5, 1, 3}, {0, 1, 5, 0, 0},
        {3, 2, 5, 1, 3},  {3, 1, 5, 1, 3},  {3, 0, 9, 1, 0},  {2, 7, 11, 1, 4}, {0, 0, 1234, 0, 0},
    };
    Settings s = SettingsFor(kOptions);
    for (const auto& c : cases) {
        s.Put<short>(324, c.sourceIndex);
        // The -1 shows that a miss also writes the index: it comes back as 0, the same value as a
        // hit on the first record, so callers must go by the return value.
        int index = -1;
        EXPECT_EQ(s->GetPaperRecordA(c.kind, c.paperId, &index), c.found) << c.paperId << " kind " << c.kind;
        EXPECT_EQ(index, c.index) << c.paperId << " kind " << c.kind;
    }
}

// User papers get ids from 768 up in the order they were added, and the index returned counts
// within the user's papers. With one paper, 768 is found at index 0 and 769 is not found, though
// its index is 0 as well.
TEST(PaperRecords, UserPapersOnlyWhereTheTableHasNone) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    file.AddPaper(L"Card", 1, 1000, 1500);
    int index = -1;
    EXPECT_EQ(s->GetPaperRecordB(0, 768, &index), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(s->GetPaperRecordB(0, 769, &index), 0);
    EXPECT_EQ(index, 0);
    // A user paper that claims a built-in id stays behind the table's record.
    const int builtInId = 9;
    // The user paper now shares id 9 with the table's A4 but points to margin set 1. Had its
    // record won, the margins below would end in 198 instead of 43.
    ASSERT_EQ(s->SetUserPaperId(0, &builtInId), 1);
    const int bigMargins = 1;
    ASSERT_EQ(s->SetUserPaperMarginSetForChoice0(0, &bigMargins), 1);
    s.Put<WORD>(778, 9);
    int margins[4] = {};
    EXPECT_EQ(s->GetOutputPaperMargins(margins, 16), 0);
    EXPECT_EQ(Margins(margins), kStandardMargins);
}

// ------------------------------------------------------------ margin sets

// A4's margin sets by choice: standard, wide bottom, none, then unset (0).
TEST(MarginSets, ByChoice) {
    Settings s = SettingsFor(kBase);
    // Sets are numbered from 0 in the order standard, wide bottom, none. An unset choice therefore
    // reads as the standard set, and so does choice 5.
    const int expected[] = {0, 1, 2, 0, 0, 0};
    for (int choice = 0; choice < 6; ++choice) {
        int out = -1;
        EXPECT_EQ(s->GetPaperFieldByKind(choice, 0, &out), 1);
        EXPECT_EQ(out, expected[choice]) << choice;
        s.Put<WORD>(476, static_cast<WORD>(choice));
        out = -1;
        // The last argument tells whose record the index refers to: 1 for the model's table as
        // here, 0 for the user's papers as in the next test.
        EXPECT_EQ(s->GetMarginSetIndex(&out, 0, 1), 1);
        EXPECT_EQ(out, expected[choice]) << "choice word " << choice;
        EXPECT_EQ(s->GetMarginSetIndex(&out, 0, 1), 1);
    }
    int out = -1;
    EXPECT_EQ(s->GetPaperFieldByKind(1, 99, &out), 0);
    EXPECT_EQ(out, 0) << "no paper: 0";

    // Without the model's margin choice the first set holds.
    Settings options = SettingsFor(kOptions);
    // Choice 2 would select the set without margins on the base model; here it must be ignored.
    options.Put<WORD>(476, 2);
    EXPECT_EQ(options->GetMarginSetIndex(&out, 0, 1), 1);
    EXPECT_EQ(out, 0);
}

TEST(MarginSets, UserPapersByChoice) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    file.AddPaper(L"Card", 1, 1000, 1500);
    const int fields[] = {0, 1, 2, 1, 2};
    // Each choice has its own setter, so the array of member pointers lets one loop fill all five.
    // Choice 5 has none and is expected to read 0.
    int (CUcf::*const setters[])(int, const int*) = {&CUcf::SetUserPaperMarginSetForChoice0, &CUcf::SetUserPaperMarginSetForChoice1,
                                                       &CUcf::SetUserPaperMarginSetForChoice2, &CUcf::SetUserPaperMarginSetForChoice3,
                                                       &CUcf::SetUserPaperMarginSetForChoice4};
    for (int i = 0; i < 5; ++i) ((*s).*setters[i])(0, &fields[i]);
    for (int choice = 0; choice < 6; ++choice) {
        s.Put<WORD>(476, static_cast<WORD>(choice));
        int out = -1;
        EXPECT_EQ(s->GetMarginSetIndex(&out, 0, 0), 1);
        EXPECT_EQ(out, choice < 5 ? fields[choice] : 0) << choice;
    }
}

// A4 stores choice 0 (1), the photo paper 2 (3), Legal none (0); the
// options model's A5 choice 4 (5).
TEST(MarginSets, ChoiceOfThePaperInForce) {
    // The layout decides which paper is in force: with 0 or 1 it is the paper size at 78, with 2
    // or 8 the output paper at 778. So 9 with output paper 130 gives choice 0 under layout 1 but 2
    // under layout 8. The record stores the choice plus one; a stored 0 and an unknown paper both
    // give choice 0.
    const struct {
        const wchar_t* file;
        short paperSize;
        WORD outputPaper;
        DWORD layout;
        int choice;
    } cases[] = {
        {kBase, 9, 130, 0, 0},  {kBase, 130, 9, 0, 2},    {kBase, 9, 130, 2, 2}, {kBase, 9, 130, 8, 2},
        {kBase, 9, 130, 1, 0},  {kBase, 5, 9, 0, 0},      {kBase, 1234, 9, 0, 0}, {kOptions, 11, 9, 0, 4},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        // The options model does not offer A5 on every source; under source 2 the lookup test
        // above finds it.
        if (std::wstring(c.file) == kOptions) s.Put<short>(324, 2);
        s.Put<short>(78, c.paperSize);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<DWORD>(888, c.layout);
        EXPECT_EQ(s->GetPaperMarginChoice(), c.choice) << c.paperSize << "/" << c.outputPaper << "/" << c.layout;
        // Applying stores the choice in the word that the margin lookups read. Asking again must
        // give the same answer, so applying twice changes nothing further.
        s->ApplyPaperMarginChoice();
        EXPECT_EQ(s.At<WORD>(476), c.choice);
        EXPECT_EQ(s->GetPaperMarginChoice(), c.choice);
    }
}

TEST(MarginSets, MarginsOfTheOutputPaper) {
    Settings s = SettingsFor(kBase);
    // GetOutputPaperMargins returns 0 whether or not it copies, so only the buffer's contents tell
    // the two apart.
    int margins[4] = {-1, -1, -1, -1};
    s.Put<WORD>(476, 1);
    EXPECT_EQ(s->GetOutputPaperMargins(margins, 16), 0);
    EXPECT_EQ(Margins(margins), kWideBottom);
    s.Put<WORD>(476, 2);
    EXPECT_EQ(s->GetOutputPaperMargins(margins, 16), 0);
    EXPECT_EQ(Margins(margins), kNone);
    // Refilled because the previous result was all zeros. The fill also serves the call with size
    // 8 further down, since nothing is copied in between.
    std::fill(margins, margins + 4, -1);
    s.Put<WORD>(778, 1234);
    EXPECT_EQ(s->GetOutputPaperMargins(margins, 16), 0);
    EXPECT_EQ(margins[0], -1) << "no record: nothing copied";
    s.Put<WORD>(778, 9);
    EXPECT_EQ(s->GetOutputPaperMargins(margins, 8), 0);
    EXPECT_EQ(margins[0], -1) << "a set is 16 bytes";

    // The further margin set of paper field 48: 0 in the demo, 2 for the
    // options model's A5.
    EXPECT_EQ(s->GetPaperExpansionMargins(0, margins), 1);
    EXPECT_EQ(Margins(margins), kStandardMargins);
    EXPECT_EQ(s->GetPaperExpansionMargins(99, margins), 1) << "no paper: set 0";
    EXPECT_EQ(s->GetPaperExpansionMargins(0, nullptr), 0);
    Settings options = SettingsFor(kOptions);
    EXPECT_EQ(options->GetPaperExpansionMargins(4, margins), 1);
    EXPECT_EQ(Margins(margins), kNone);
}

// The 4 x 6 in photo of the options model has flags 0x400 | 0x40 and option
// 1, its A5 option 2.
TEST(MarginSets, FlagsAndOptionOfTheOutputPaper) {
    // Found means that a record exists, not that an option is set: A4 returns 1 with option 0.
    // Without a record, as for 1234, the option keeps its -1.
    const struct {
        WORD outputPaper;
        int flag400, found, option;
    } cases[] = {{130, 1, 1, 1}, {11, 1, 1, 2}, {9, 0, 1, 0}, {1234, 0, 0, -1}};
    Settings s = SettingsFor(kOptions);
    for (const auto& c : cases) {
        s.Put<WORD>(778, c.outputPaper);
        EXPECT_EQ(s->TestOutputPaperIdFlags(cfgflags::paper::kCallerPrintOptions), c.flag400) << c.outputPaper;
        int option = -1;
        EXPECT_EQ(s->GetOutputPaperIdPrintOption(&option), c.found) << c.outputPaper;
        EXPECT_EQ(option, c.option) << c.outputPaper;
    }
    // The flag test must also see user papers: 768 is the id of the first one, and its flags come
    // from the user file instead of the model's table.
    FreshUserFile file(*s);
    file.AddPaper(L"Card", 1, 1000, 1500);
    const int flags = 0x400;
    s->SetUserPaperFlags(0, &flags);
    s.Put<WORD>(778, 768);
    EXPECT_EQ(s->TestOutputPaperIdFlags(cfgflags::paper::kCallerPrintOptions), 1);
}

// ------------------------------------------------------------ extents

// Extents in 1/360 inch: the table's as stored, the free size by its unit,
// user papers by theirs, all truncated.
TEST(PaperExtent, OfIdsAndTheFreeSize) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    file.AddPaper(L"Card", 1, 1000, 1500);
    file.AddPaper(L"Inch card", 2, 400, 500);
    // Unit 1 is a tenth of a millimetre, unit 2 a hundredth of an inch. Thus 2100 * 360 / 254 =
    // 2976.4 gives 2976, and 827 * 360 / 100 = 2977.2 gives 2977. The card's length shows the
    // truncation: 1500 * 360 / 254 = 2125.98 gives 2125, where rounding would give 2126.
    const struct {
        int paperId;
        WORD unit;
        int width, length;
        int expected[2];
    } cases[] = {
        {9, 1, 0, 0, {2976, 4209}},
        {256, 1, 2100, 2970, {2976, 4209}},
        {256, 2, 827, 1169, {2977, 4208}},
        {768, 1, 0, 0, {1417, 2125}},
        {769, 1, 0, 0, {1440, 1800}},
    };
    for (const auto& c : cases) {
        // Unit, width and length matter only for the free size, id 256. The offset 768 used here
        // for the width has nothing to do with the paper id 768 in the table.
        s.Put<WORD>(776, c.unit);
        s.Put<int>(768, c.width);
        s.Put<int>(772, c.length);
        int extent[2] = {-1, -1};
        EXPECT_EQ(s->GetPaperExtent(c.paperId, extent), 1);
        EXPECT_EQ(extent[0], c.expected[0]) << c.paperId;
        EXPECT_EQ(extent[1], c.expected[1]) << c.paperId;
    }
    int extent[2] = {-1, -1};
    // An unknown paper still returns 1, so success alone does not mean that the extent was filled
    // in.
    EXPECT_EQ(s->GetPaperExtent(1234, extent), 1);
    EXPECT_EQ(extent[0], -1) << "no record: nothing written";

    // With width extension the output paper's side margins are added.
    s.Put<DWORD>(468, 8);
    s.Put<WORD>(476, 1);
    EXPECT_EQ(s->GetPaperExtent(9, extent), 1);
    EXPECT_EQ(extent[0], 2976 + 43 + 43);
}

// The free size on the output paper: the page as printed back to 1/360
// inch plus the paper's margin set.
TEST(PaperExtent, FreeSizeFromThePrintedPage) {
    // The free size is the paper in force here, and layout 1 makes its extent come from the page
    // fields instead of the width and length at 768 and 772. Resolution 784 divides the width and
    // 788 the length; they differ so that a mix-up would show.
    Settings s = SettingsFor(kBase);
    s.Put<short>(78, 256);
    s.Put<DWORD>(888, 1);
    s.Put<int>(784, 720);
    s.Put<int>(788, 360);
    s.Put<int>(808, 5952);
    s.Put<int>(812, 4209);
    const int margins[4] = {86, 20, 86, 20};
    const int additions[4] = {10, 5, 10, 5};
    for (int i = 0; i < 4; ++i) {
        s.Put<int>(816 + 4 * i, margins[i]);
        s.Put<int>(832 + 4 * i, additions[i]);
    }
    int extent[2] = {};
    EXPECT_EQ(s->GetPaperExtent(256, extent), 1);
    // (5952 + 20 - 172) * 360 / 720 = 2900, (4209 + 10 - 40) * 360 / 360 = 4179.
    EXPECT_EQ(extent[0], 43 + 43 + 2900);
    EXPECT_EQ(extent[1], 43 + 43 + 4179);
    // This switches to the wide-bottom set although the margin choice at 476 was not touched. The
    // length grows by 198 - 43 = 155, from 4265 to 4420.
    s.Put<DWORD>(884, 2);
    EXPECT_EQ(s->GetPaperExtent(256, extent), 1);
    EXPECT_EQ(extent[1], 43 + 198 + 4179) << "the alternate set";

    // Only the length is divided by this resolution, yet the width must stay unwritten too: a
    // failure leaves no half-filled result.
    s.Put<int>(788, 0);
    extent[0] = extent[1] = -1;
    EXPECT_EQ(s->GetPaperExtent(256, extent), 0) << "no resolution to divide by";
    EXPECT_EQ(extent[0], -1);
}

TEST(PaperExtent, WidestPrintableWidth) {
    // Widths are returned in tenths of a millimetre: 3060 * 254 / 360 = 2159. An index without a
    // source record gives 0.
    Settings s = SettingsFor(kBase);
    // 215.9 mm = 3060 / 360 inch, 329 mm = 4663.
    EXPECT_EQ(s->GetSourceMaxWidth(0), 2159);
    EXPECT_EQ(s->GetSourceMaxWidth(2), 3290);
    EXPECT_EQ(s->GetSourceMaxWidth(99), 0);
    Settings roll = SettingsFor(kRoll);
    roll.Put<short>(324, 4);
    roll.Put<short>(762, 0);
    EXPECT_EQ(roll->GetSourceMaxWidth(0), 2159) << "not in roll mode";
    // With a roll source in force, roll mode replaces the width of the source asked about:
    // argument 0 gave 2159 before and now gives 2540. Field 762 then selects the width, 0 giving
    // 2540 and 1 giving 3290.
    roll.Put<DWORD>(468, 4);
    EXPECT_EQ(roll->GetSourceMaxWidth(0), 2540) << "a roll 10 in wide";
    roll.Put<short>(762, 1);
    EXPECT_EQ(roll->GetSourceMaxWidth(0), 3290);
    roll.Put<short>(324, 0);
    EXPECT_EQ(roll->GetSourceMaxWidth(4), 3290) << "the source record's own for another source";
}

// Both roll sources take the roll's width in roll mode, on a model with
// either model flag: 3600 / 360 inch is 254 mm.
TEST(PaperExtent, WidestWidthOfEachRollSource) {
    const struct {
        const wchar_t* file;
        short index;
        short id;
    } cases[] = {{kRoll, 4, 530}, {kRoll, 5, 531}, {L"QZDEMO-roll-extension.CFG", 4, 530},
                 {L"QZDEMO-roll-extension.CFG", 5, 531}};
    // The argument stays 0 while the source in force changes, so 2540 can only come from the roll
    // and 2159 from source 0's own record.
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<short>(324, c.index);
        s.Put<short>(762, 0);
        s.Put<DWORD>(468, 4);
        EXPECT_EQ(s->GetSourceMaxWidth(0), 2540) << c.id;
        s.Put<DWORD>(468, 0);
        EXPECT_EQ(s->GetSourceMaxWidth(0), 2159) << c.id << " not in roll mode";
    }
    // Neither flag: the source record's own, 329 mm.
    Settings plain = SettingsFor(L"QZDEMO-roll-noflag.CFG");
    // Everything else is as in the roll cases, so a model without the flags that still took the
    // roll's width would return 2540 here.
    plain.Put<short>(324, 5);
    plain.Put<short>(762, 0);
    plain.Put<DWORD>(468, 4);
    EXPECT_EQ(plain->GetSourceMaxWidth(5), 3290);
}

// A4 without 3 mm each side is 2039 x 2909 tenths of a millimetre.
TEST(PaperExtent, AcrossTheRoll) {
    // The limit is inclusive: 2909 fits and 2908 does not. The length comes from 4209 - 43 - 43 =
    // 4123, and 4123 * 254 / 360 = 2909. Outside roll mode, or without a paper record, even a
    // limit of 5000 leaves the option off.
    const struct {
        WORD outputPaper;
        DWORD rollMode;
        int limit;
        int across;
    } cases[] = {{9, 4, 2909, 1}, {9, 4, 2908, 0}, {9, 0, 5000, 0}, {1234, 4, 5000, 0}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<DWORD>(468, c.rollMode);
        // The option starts as the opposite of what is expected, so each case proves a real
        // change, whether setting or clearing.
        s.Put<DWORD>(460, c.across ? dmflags::JobOptionWord{} : dmflags::job::kAcrossRoll);
        s->UpdateAcrossRoll(c.limit);
        EXPECT_EQ(s.At<DWORD>(460), c.across ? dmflags::job::kAcrossRoll : dmflags::JobOptionWord{}) << c.outputPaper << "/" << c.limit;
    }
}

// The page is converted to 1/360 inch, 5952 * 360 / 720 = 2976 and 8418 * 360 / 720 = 4209, then
// divided by the area's sides. The smaller percentage is stored, so that both sides fit.
TEST(PaperExtent, ScaleFromTheArea) {
    Settings s = SettingsFor(kBase);
    s.Put<int>(784, 720);
    s.Put<int>(788, 720);
    s.Put<int>(808, 5952);
    s.Put<int>(812, 8418);
    s.Put<int>(852, 2976);  // against the width
    s.Put<int>(848, 8418);  // against the height
    // An arbitrary marker that no computation here yields, used to show that the scale was left
    // alone.
    s.Put<WORD>(892, 77);
    s->RecomputeScaleFromArea();
    EXPECT_EQ(s.At<WORD>(892), 77) << "only when fitting to the output paper";
    s.Put<DWORD>(888, 2);
    s->RecomputeScaleFromArea();
    EXPECT_EQ(s.At<WORD>(892), 50) << "2976 -> 100 %, 4209 of 8418 -> 50 %";
    // The height alone would now allow 4209 / 2000 = 210 %, so the width's 100 % decides.
    s.Put<int>(848, 2000);
    s->RecomputeScaleFromArea();
    EXPECT_EQ(s.At<WORD>(892), 100);
    s.Put<int>(852, 0);
    s->RecomputeScaleFromArea();
    EXPECT_EQ(s.At<WORD>(892), 100) << "nothing to divide by: unchanged";
    s.Put<int>(852, 2976);
    s.Put<int>(784, 0);
    // The marker is needed again: with the width restored, a normal run would give 100, the value
    // already stored, and a skipped run would look the same.
    s.Put<WORD>(892, 77);
    s->RecomputeScaleFromArea();
    EXPECT_EQ(s.At<WORD>(892), 77);
}

// ------------------------------------------------------------ watermark

// The demo's watermark file: three built-in watermarks of kind 2, style 1,
// size 50 %, density 20, room for four of the user's.
TEST(Watermarks, SelectCopiesTheRecord) {
    Settings s = SettingsFor(kBase);
    int marks = 0;
    ASSERT_EQ(s->GetMarkCount(&marks), 1);
    // Index 1 is selected below, so the file must hold at least two watermarks.
    ASSERT_GE(marks, 2);
    s->SelectWatermark(1);
    EXPECT_EQ(s.At<short>(904), 1);
    EXPECT_EQ(s.At<short>(906), 0);
    // Bit 1 switches the watermark on; 8 is the style bit derived from the record's kind 2.
    EXPECT_EQ(s.At<DWORD>(908), 1u | 8u);
    EXPECT_EQ(s.At<short>(932), 50);
    EXPECT_EQ(s.At<short>(934), 20);
    DWORD color = 0;
    ASSERT_EQ(s->CWat::GetColor(1, &color, 4), 1);
    EXPECT_EQ(s.At<DWORD>(928), color);
    EXPECT_EQ(s.At<DWORD>(928), 0x000000FFu) << "the second built-in watermark is blue";
    int aspect = 0;
    s->GetAspectRatio(1, &aspect);
    EXPECT_EQ(s.At<short>(936), aspect);
    EXPECT_NE(aspect, 0);
}

TEST(Watermarks, StyleByKind) {
    Settings s = SettingsFor(kBase);
    std::vector<BYTE> record(kWatRecordSize);
    ASSERT_EQ(s->GetRecord(0, record.data(), kWatRecordSize), 1);
    // Kind 0 maps to bit 2 and kind 1 to bit 4; 2 and the out-of-range 9 both end at bit 8.
    for (const auto& [kind, bit] : std::vector<std::pair<int, DWORD>>{{0, 2}, {1, 4}, {2, 8}, {9, 8}}) {
        PokeAt<int>(record, wat_record::kKind, kind);
        ASSERT_EQ(s->SetRecord(0, record.data(), kWatRecordSize), 1);
        s.Put<short>(904, 0);
        s->SetWatermarkStyle(1);
        EXPECT_EQ(s.At<DWORD>(908), 1u | bit) << kind;
    }
    s->SetWatermarkStyle(0);
    EXPECT_EQ(s.At<DWORD>(908), 0u);
    s->SetWatermarkStyle(6);
    EXPECT_EQ(s.At<DWORD>(908), 6u) << "only style 1 gets the kind";
    // Record 0 still has kind 9 from the loop, which would give bit 8. Getting bit 2 shows that a
    // bad index falls back to kind 0 rather than to the first record.
    s.Put<short>(904, -3);
    s->SetWatermarkStyle(1);
    EXPECT_EQ(s.At<DWORD>(908), 1u | 2u) << "no record: kind 0";
}

// An index must lie below the number of watermarks.
TEST(Watermarks, Validate) {
    // The count is read beforehand because the table's boundary cases depend on it: the highest
    // valid index is the count minus one.
    Settings probe = SettingsFor(kBase);
    int marks = 0;
    ASSERT_EQ(probe->GetMarkCount(&marks), 1);
    // Bit 1 of the style means on. A valid index re-derives the style, so 0x1 becomes 0x9 for a
    // record of kind 2. A bad index clears the style but is itself kept, not reset to 0.
    const struct {
        DWORD style;
        short index;
        DWORD styleAfter;
        short indexAfter;
    } cases[] = {
        {0x9, 0, 0x9, 0},
        {0x1, 2, 0x9, 2},
        {0x9, -1, 0, -1},
        {0x9, static_cast<short>(marks), 0, static_cast<short>(marks)},
        {0x9, static_cast<short>(marks + 1), 0, static_cast<short>(marks + 1)},
        {0x8, 99, 0x8, 99},  // off: nothing changes
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<DWORD>(908, c.style);
        s.Put<short>(904, c.index);
        // The 7 is a marker for the size. It becomes 50 only when a watermark that is on has a
        // valid index, since the record is then copied in again; switched-off and rejected cases
        // keep it.
        s.Put<short>(932, 7);
        s->ValidateWatermark();
        EXPECT_EQ(s.At<DWORD>(908), c.styleAfter) << c.index;
        EXPECT_EQ(s.At<short>(904), c.indexAfter) << c.index;
        EXPECT_EQ(s.At<short>(932), c.styleAfter ? (c.style & 1 ? 50 : 7) : 7) << c.index;
    }
}

TEST(Watermarks, AspectRatioOfARecord) {
    Settings s = SettingsFor(kBase);
    std::vector<BYTE> record(kWatRecordSize);
    ASSERT_EQ(s->GetRecord(0, record.data(), kWatRecordSize), 1);
    int stored = 0;
    s->GetAspectRatio(0, &stored);
    // A new object that has made no watermark call yet, so the ratio must come out right without
    // the caller loading anything first. The record's bytes are borrowed from the other object.
    Settings fresh = SettingsFor(kBase);
    EXPECT_EQ(fresh->GetWatermarkAspectRatio(record.data(), 0), stored) << "the file is loaded first";
    // Even with a usable record passed in, a model that has no watermark file yields 0.
    Settings none = SettingsFor(L"QZDEMO-no-watermarks.CFG");
    EXPECT_EQ(none->GetWatermarkAspectRatio(record.data(), 0), 0) << "no watermark file";
}

}  // namespace
