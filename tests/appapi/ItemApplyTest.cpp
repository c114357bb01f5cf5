// Setting items: (settings, item, value) gives (result, settings after).
// A refused value leaves the record byte for byte as it was; an accepted
// one is checked by the fields the item rules name and by reading the
// items back.
#include <gtest/gtest.h>

#include <string>

#include "PicTestSupport.h"

namespace {

// Chooses the type Number reads at an offset. The sign matters as much as the size: bytes FE FF
// are -2 as I16 but 65534 as U16, so a row that expects a negative number has to name a signed
// width.
enum class Width { I16, U16, I32, U32 };

// A record field after the change, or the bits of it that the mask names.
struct Field {
    // Byte offset from the start of the record, not an index. One row gives a bare 188 where there
    // is no named constant.
    size_t offset;
    Width width;
    long long value;
    // The default has all bits set, so the field is compared whole and negative values survive the
    // AND. With a mask given, the value must lie within it: the pair 256, 256 checks that single
    // bit and ignores its neighbours, while a value bit outside the mask could never match.
    long long mask = -1;
};
// An item read back after the change.
struct Item {
    // The item to read, which need not be the one the row changed: the row that sets
    // PIC_ITEM_ADVANCEDMONOTYPE to 5 reads PIC_ITEM_ADVANCEDMONOLEVEL and expects 4.
    int item;
    int value;
};

// One case of the table. The steps bring the model to a starting state, the change is the single
// call under test, and the rest says what must hold afterwards. Members are filled by position, so
// a new one in the middle would shift the values in every row.
struct Row {
    const char* name;
    const wchar_t* model;
    // Applied before the record is copied for comparison, so what they alter does not count as a
    // change made by the row.
    Steps steps;
    // Holds item, value and extra. The extra number reaches SetItemValue in each row, but the
    // extended flag goes with it for two items only.
    Step change;
    // Rows write 0 for an accepted value, and the test compares it with kPicOk, so the two have to
    // stay equal.
    int result;
    // An accepted row that leaves both fields and items empty claims that the record does not
    // change at all. A new row without expectations is therefore a strict check, not a loose one.
    // In refused rows neither list is looked at.
    std::vector<Field> fields;
    std::vector<Item> items;
};

// Widens every field to long long so that one comparison serves signed and unsigned fields alike:
// a DWORD above 0x7FFFFFFF stays positive, and a short of -45 stays -45.
long long Number(const std::vector<BYTE>& record, const Field& f) {
    switch (f.width) {
        case Width::I16: return PeekAt<short>(record, f.offset);
        case Width::U16: return PeekAt<WORD>(record, f.offset);
        case Width::I32: return PeekAt<int>(record, f.offset);
        case Width::U32: return PeekAt<DWORD>(record, f.offset);
    }
    // Reached only by a Width without a case of its own. If one is added to the enum, give it a
    // case too, or its fields will read as 0 and rows that expect 0 will pass without looking at
    // the record.
    return 0;
}

// Fields of the record.
constexpr size_t kPaperSize = 78, kPaperLength = 80, kPaperWidth = 82, kCopies = 86, kSource = 88, kColor = 92,
                 kMediaType = 196, kFields = 72, kOrientation = 76;
// The offsets above are those of the Windows DEVMODEW structure, for example 72 for dmFields and
// 196 for dmMediaType; these lie past its 220 bytes, in the private part. The kAdjust offsets do
// not follow their numbers: kAdjust8 at 394 comes after kAdjust10 at 388, so none can be worked
// out from another.
constexpr size_t kColorCorrection = 320, kPaperIndex = 322, kSourceIndex = 324, kItemId = 328, kLevel = 330,
                 kColorMode = 340, kAdjustMethod = 344, kCorrectionMethod = 346, kGamma = 350, kAdjust0 = 372,
                 kMonoPreset = 384, kAdjust9 = 386, kAdjust10 = 388, kAdjust8 = 394, kAdjust11 = 396,
                 kInkOptions = 428, kSettingsMode = 452, kOptionWord = 468, kCutWord = 472, kMarginChoice = 476,
                 kFreeSize = 768, kUnit = 776, kMultiPage = 872, kPosterSheets = 876, kPrintOptions = 884;

const Row kRows[] = {
    // Copies: between 1 and 9999.
    {"copies 1", kBase, {}, {PIC_ITEM_COPIES, 1}, 0, {{kCopies, Width::I16, 1}}, {}},
    {"copies 9999", kBase, {}, {PIC_ITEM_COPIES, 9999}, 0, {{kCopies, Width::I16, 9999}}, {}},
    {"copies 0", kBase, {}, {PIC_ITEM_COPIES, 0}, kPicNotAllowed, {}, {}},
    {"copies 10000", kBase, {}, {PIC_ITEM_COPIES, 10000}, kPicNotAllowed, {}, {}},
    {"orientation landscape", kBase, {}, {PIC_ITEM_ORIENTATION, 2}, 0, {{kOrientation, Width::I16, 2}}, {}},
    {"orientation 3", kBase, {}, {PIC_ITEM_ORIENTATION, 3}, kPicNotAllowed, {}, {}},
    // Sources, with the media re-selection.
    {"source manual keeps plain paper", kBase, {}, {S, 4}, 0,
     {{kSource, Width::I16, 4}, {kSourceIndex, Width::I16, 3}, {kMediaType, Width::U32, 1}}, {{M, 1}}},
    {"source manual drops glossy paper for the first it takes", kBase, {{M, 3}}, {S, 4}, 0,
     {{kSource, Width::I16, 4}, {kMediaType, Width::U32, 1}}, {{M, 1}}},
    {"source rear keeps glossy paper", kBase, {{M, 3}}, {S, 256}, 0,
     {{kSource, Width::I16, 256}, {kMediaType, Width::U32, 3}}, {{M, 3}}},
    {"source rear drops matte paper", kBase, {{M, 256}}, {S, 256}, 0, {{kMediaType, Width::U32, 1}}, {{M, 1}}},
    {"source not in the model", kBase, {}, {S, 99}, kPicNotAllowed, {}, {}},
    {"borderless twin", kBase, {}, {PIC_ITEM_BORDERLESS, 2}, 0, {{kSource, Width::I16, 259}}, {{S, 259}}},
    {"borderless back", kBase, {{S, 259}}, {PIC_ITEM_BORDERLESS, 1}, 0, {{kSource, Width::I16, 7}}, {{S, 7}}},
    {"borderless as it is", kBase, {}, {PIC_ITEM_BORDERLESS, 1}, 0, {}, {}},
    {"borderless on the rear feeder", kBase, {{S, 256}}, {PIC_ITEM_BORDERLESS, 2}, kPicNotAllowed, {}, {}},
    // Papers: A4 in tenths of a millimetre from 1/360 inch.
    {"paper A4", kBase, {}, {P, 9}, 0,
     {{kPaperSize, Width::I16, 9}, {kPaperIndex, Width::I16, 0}, {kPaperLength, Width::I16, 2970},
      {kPaperWidth, Width::I16, 2100}},
     {{P, 9}}},
    {"paper Legal on the auto feeder", kBase, {}, {P, 5}, kPicNotAllowed, {}, {}},
    {"paper Legal on the rear feeder", kBase, {{S, 256}}, {P, 5}, 0,
     {{kPaperSize, Width::I16, 5}, {kPaperIndex, Width::I16, 3}, {kPaperLength, Width::I16, 3556},
      {kPaperWidth, Width::I16, 2159}},
     {}},
    {"paper ex A5", kBase, {}, {PIC_ITEM_PAPEREX, 11}, 0, {{kPaperSize, Width::I16, 11}}, {}},
    {"paper ex user size", kBase, {}, {PIC_ITEM_PAPEREX, 256}, kPicNotAllowed, {}, {}},
    // Media.
    {"media matte", kBase, {}, {M, 256}, 0, {{kMediaType, Width::U32, 256}}, {}},
    {"media glossy on the manual feed", kBase, {{S, 4}}, {M, 3}, kPicNotAllowed, {}, {}},
    // Colour.
    {"colour monochrome", kBase, {}, {C, 2}, 0, {{kColor, Width::I16, 1}, {kColorMode, Width::I16, 0}}, {}},
    {"colour third kind absent", kBase, {}, {C, 4}, kPicNotAllowed, {}, {}},
    {"colour third kind", kColorPresets, {{M, 3}}, {C, 4}, 0,
     {{kColor, Width::I16, 2}, {kColorMode, Width::I16, 2}}, {}},
    // Quality: 1 to 3 are levels 3 to 1 under colour correction; 4 and 5 the
    // special kinds 6 and 15 without it.
    {"quality fine", kBase, {}, {PIC_ITEM_QUALITY, 2}, 0,
     {{kColorCorrection, Width::U16, 1}, {kLevel, Width::I16, 2}}, {}},
    {"quality 1 not offered", kBase, {}, {PIC_ITEM_QUALITY, 1}, kPicNotAllowed, {}, {}},
    {"quality special 6", kPicRules, {}, {PIC_ITEM_QUALITY, 4}, 0,
     {{kColorCorrection, Width::U16, 0}, {kItemId, Width::I16, 6}, {kSettingsMode, Width::I16, 1}}, {}},
    // Colour management.
    {"colour management 4 writes type 2", kBase, {}, {PIC_ITEM_COLORMANAGEMENT, 4}, 0,
     {{kAdjustMethod, Width::U16, 2}, {188, Width::U32, 3}, {kSettingsMode, Width::I16, 5}},
     {{PIC_ITEM_COLORMANAGEMENTEX, 4}}},
    {"colour management 2 not offered", kBase, {}, {PIC_ITEM_COLORMANAGEMENT, 2}, kPicNotAllowed, {}, {}},
    {"colour management 2 writes type 4, kind 3", kPicRules, {}, {PIC_ITEM_COLORMANAGEMENT, 2}, 0,
     {{kAdjustMethod, Width::U16, 4}, {kCorrectionMethod, Width::U16, 3}}, {{PIC_ITEM_COLORMANAGEMENT, 2}}},
    {"colour management 3 writes kind 6", kPicRules, {}, {PIC_ITEM_COLORMANAGEMENT, 3}, 0,
     {{kAdjustMethod, Width::U16, 0}, {kCorrectionMethod, Width::U16, 6}, {kAdjust0, Width::I16, 0}},
     {{PIC_ITEM_COLORMANAGEMENT, 3}}},
    // Kind 8 is the print mode's own kind (9 in the colour block).
    {"colour management ex 6 takes the print mode's kind", kPicRules, {}, {PIC_ITEM_COLORMANAGEMENTEX, 6}, 0,
     {{kAdjustMethod, Width::U16, 0}, {kCorrectionMethod, Width::U16, 9}}, {{PIC_ITEM_COLORMANAGEMENTEX, -1}}},
    {"colour management 6 is beyond item 11", kPicRules, {}, {PIC_ITEM_COLORMANAGEMENT, 6}, kPicNotAllowed, {}, {}},
    // Value 1 is the default entry's value: 5 (a reset) for the standard
    // item, 3 (kind 6) for the special kind 6.
    {"colour management 1 resets", kPicRules, {{PIC_ITEM_COLORMANAGEMENT, 4}}, {PIC_ITEM_COLORMANAGEMENT, 1}, 0,
     {{kAdjustMethod, Width::U16, 0}, {kSettingsMode, Width::I16, 5}}, {{PIC_ITEM_COLORMANAGEMENT, 5}}},
    {"colour management 1 is the default entry's", kPicRules, {{PIC_ITEM_QUALITY, 4}},
     {PIC_ITEM_COLORMANAGEMENT, 1}, 0, {{kAdjustMethod, Width::U16, 0}, {kCorrectionMethod, Width::U16, 6}},
     {{PIC_ITEM_COLORMANAGEMENT, 3}}},
    {"colour management on monochrome changes nothing", kBase, {{C, 2}}, {PIC_ITEM_COLORMANAGEMENT, 1}, 0, {}, {}},
    {"colour management 4 on monochrome", kBase, {{C, 2}}, {PIC_ITEM_COLORMANAGEMENT, 4}, kPicNotAllowed, {}, {}},
    // Auto cut on the cutter.
    {"auto cut 3", kPicRules, {{S, 20}}, {PIC_ITEM_AUTOCUT, 3}, 0, {{kCutWord, Width::U32, 0x3}}, {}},
    {"auto cut 4", kPicRules, {{S, 20}}, {PIC_ITEM_AUTOCUT, 4}, 0, {{kCutWord, Width::U32, 0x5}}, {}},
    {"auto cut 4 on matte", kPicRules, {{S, 20}, {M, 256}}, {PIC_ITEM_AUTOCUT, 4}, kPicNotAllowed, {}, {}},
    {"auto cut anywhere else", kBase, {}, {PIC_ITEM_AUTOCUT, 1}, kPicNotAllowed, {}, {}},
    // Borderless level.
    {"borderless level 2", kBase, {{S, 259}}, {PIC_ITEM_BORDERLESSLEVEL, 2}, 0, {{kMarginChoice, Width::U16, 1}},
     {}},
    {"borderless level 3", kBase, {{S, 259}}, {PIC_ITEM_BORDERLESSLEVEL, 3}, kPicNotAllowed, {}, {}},
    {"borderless level with borders", kBase, {}, {PIC_ITEM_BORDERLESSLEVEL, 1}, kPicNotAllowed, {}, {}},
    // Bidirectional printing: no list; a locked mode takes any value.
    {"bidirectional on", kBase, {}, {PIC_ITEM_BIDIRECTIONAL, 2}, 0,
     {{kInkOptions, Width::U32, 4}, {kColorCorrection, Width::U16, 0}, {kSettingsMode, Width::I16, 5}}, {}},
    {"bidirectional 3", kBase, {}, {PIC_ITEM_BIDIRECTIONAL, 3}, kPicNotAllowed, {}, {}},
    {"bidirectional locked by the source", kPicRules, {{S, 20}}, {PIC_ITEM_BIDIRECTIONAL, 2}, 0, {}, {}},
    {"bidirectional locked by the source, any value", kPicRules, {{S, 20}}, {PIC_ITEM_BIDIRECTIONAL, 7}, 0, {},
     {}},
    {"bidirectional locked by the print mode", kOptions, {}, {PIC_ITEM_BIDIRECTIONAL, 2}, 0, {}, {}},
    // Poster.
    {"poster 4 x 4", kBase, {}, {PIC_ITEM_POSTER, 4}, 0, {{kMultiPage, Width::I16, -3}}, {}},
    {"poster on photo paper", kBase, {{P, 130}}, {PIC_ITEM_POSTER, 2}, kPicNotAllowed, {}, {}},
    {"poster options within the sheets", kBase, {{PIC_ITEM_POSTER, 2}}, {PIC_ITEM_POSTEROPTIONS, 3, 0x3}, 0,
     {{kPosterSheets, Width::I32, 0xC}}, {}},
    {"poster options outside the sheets", kBase, {{PIC_ITEM_POSTER, 2}}, {PIC_ITEM_POSTEROPTIONS, 2, 0x10},
     kPicNotAllowed, {}, {}},
    // Option bits.
    {"option bit 256", kPicRules, {{S, 20}}, {PIC_ITEM_OPTIONBIT256, 1}, 0, {{kOptionWord, Width::U32, 256, 256}}, {}},
    {"option bit 256 where none is offered", kBase, {}, {PIC_ITEM_OPTIONBIT256, 1}, kPicNotAllowed, {}, {}},
    {"option bit 64", kBorderlessExt, {{S, 258}}, {PIC_ITEM_OPTIONBIT64, 2}, 0, {{kOptionWord, Width::U32, 64, 64}},
     {}},
    {"option bit 64 under option bit 256", kPicRules, {{S, 20}, {PIC_ITEM_OPTIONBIT256, 1}},
     {PIC_ITEM_OPTIONBIT64, 2}, kPicNotAllowed, {}, {}},
    // Reserved items refuse every value.
    {"reserved 19", kBase, {}, {PIC_ITEM_RESERVED19, -1}, kPicNotAllowed, {}, {}},
    {"reserved 25", kBase, {}, {PIC_ITEM_RESERVED25, 1}, kPicNotAllowed, {}, {}},
    {"reserved 26", kBase, {}, {PIC_ITEM_RESERVED26, 0}, kPicNotAllowed, {}, {}},
    {"colour kind is read only", kBase, {}, {PIC_ITEM_COLORKIND, 3}, kPicNotAllowed, {}, {}},
    {"code 21", kBase, {}, {21, 1}, kPicNotAllowed, {}, {}},
    {"code 3", kBase, {}, {PIC_ITEM_ROLLPAPERHEIGHT, 1}, kPicNotAllowed, {}, {}},
    {"code 1000", kBase, {}, {1000, 1}, kPicNotAllowed, {}, {}},
    // Advanced black-and-white presets: type 2 to 5 are presets 0 to 3 with
    // their nine numbers, type 1 preset 4 alone.
    {"advanced type 5", kColorPresets, {{M, 3}, {C, 4}}, {PIC_ITEM_ADVANCEDMONOTYPE, 5, 2}, 0,
     {{kMonoPreset, Width::I16, 3}, {kAdjust9, Width::I16, 40}, {kAdjust10, Width::I16, 48},
      {kAdjust8, Width::I16, -2}, {kColorCorrection, Width::U16, 0}, {kGamma, Width::U16, 220}},
     {{PIC_ITEM_ADVANCEDMONOLEVEL, 4}}},
    {"advanced type 3 under correction", kColorPresets, {{M, 3}, {C, 4}}, {PIC_ITEM_ADVANCEDMONOTYPE, 3, 5}, 0,
     {{kMonoPreset, Width::I16, 1}, {kAdjust9, Width::I16, -8}, {kAdjust10, Width::I16, -45},
      {kColorCorrection, Width::U16, 1}},
     {}},
    {"advanced type 1", kColorPresets, {{M, 3}, {C, 4}, {PIC_ITEM_ADVANCEDMONOTYPE, 5, 2}},
     {PIC_ITEM_ADVANCEDMONOTYPE, 1, 1}, 0,
     {{kMonoPreset, Width::I16, 4}, {kAdjust9, Width::I16, 40}, {kColorCorrection, Width::U16, 0}}, {}},
    {"advanced type while colour", kColorPresets, {}, {PIC_ITEM_ADVANCEDMONOTYPE, 2, 1}, kPicNotAllowed, {}, {}},
    {"advanced level 1", kColorPresets, {{M, 3}, {C, 4}}, {PIC_ITEM_ADVANCEDMONOLEVEL, 1}, 0,
     {{kMonoPreset, Width::I16, 4}, {kGamma, Width::U16, 160}}, {}},
    {"advanced adjust 3", kColorPresets, {{M, 3}, {C, 4}}, {PIC_ITEM_ADVANCEDMONOADJUST, 3}, 0,
     {{kAdjust11, Width::I16, 1}, {kMonoPreset, Width::I16, 4}}, {}},
    {"advanced adjust 2 needs the model flag", kColorPresets, {{M, 3}, {C, 4}}, {PIC_ITEM_ADVANCEDMONOADJUST, 2},
     kPicNotAllowed, {}, {}},
    // Fit: 1 clears and 2 sets the fit bit of the print options.
    {"fit 2 where only 1 is offered", kBase, {}, {PIC_ITEM_FITMODE, 2}, kPicNotAllowed, {}, {}},
    {"fit 2 by the model", kPlus, {}, {PIC_ITEM_FITMODE, 2}, 0, {{kPrintOptions, Width::U32, 2}}, {}},
};

}  // namespace

// Runs each row from its own Attached call, so no row builds on the changes of an earlier one. The
// checks are EXPECTs, which let the loop go on after a failure, so one run reports all the rows
// that fail.
TEST(ItemApply, SettingsAfter) {
    for (const Row& row : kRows) {
        // Adds the row's name, model and change to any failure reported before the end of this
        // pass; without it a failure would show only the shared line below.
        SCOPED_TRACE(testing::Message() << row.name << " (" << NameOf(row.model) << ", item " << row.change.item
                                        << " value " << row.change.value << ")");
        auto w = Attached(row.model);
        Apply(*w, row.steps);
        // Copied after the steps and before the change. Taken any earlier, it would make a refused
        // row such as the borderless one on the rear feeder fail because of its own {S, 256} step.
        const std::vector<BYTE> before = RecordOf(*w);
        // True for the two items whose rows give a third number. A row for another item that
        // depends on its extra number has to be added here, or the call is made with the flag
        // false.
        const bool extended =
            row.change.item == PIC_ITEM_POSTEROPTIONS || row.change.item == PIC_ITEM_ADVANCEDMONOTYPE;
        EXPECT_EQ(w->SetItemValue(row.change.item, row.change.value, row.change.extra, extended), row.result);
        const std::vector<BYTE> after = RecordOf(*w);
        // Goes by the expected result, not the returned one, so a value accepted by mistake still
        // has its record compared. Accepted rows without expectations come here too: bidirectional
        // value 7 on a locked source must return 0 and change nothing.
        if (row.result != kPicOk || (row.fields.empty() && row.items.empty())) {
            EXPECT_EQ(after, before) << "the record must not change";
            continue;
        }
        // The mask applies to the number read, not to the expected one. With the default mask the
        // poster row compares -3 with -3; with 256 the option word may hold other bits and still
        // match.
        for (const Field& f : row.fields)
            EXPECT_EQ(Number(after, f) & f.mask, f.value) << "byte " << f.offset;
        for (const Item& item : row.items) {
            // Set anew for each item, so that a failed read cannot pass on the number left by the
            // item before it.
            int value = 0;
            EXPECT_EQ(w->GetItemValue(item.item, &value, nullptr, false, false), kPicOk);
            EXPECT_EQ(value, item.value) << "item " << item.item;
        }
    }
}

// The user-defined size: within the current source's limits it becomes
// the paper, with the size in the public fields and the private pair;
// outside them, or past the 16-bit fields, the record stays.
TEST(ItemApply, UserPaperSize) {
    // Sizes are in tenths of a millimetre, length first. The limits themselves are allowed: 1270
    // by 890 and 11176 by 2159 pass, while one tenth beyond any of the four is refused. 0x10000
    // has sixteen zero low bits, so it would turn into 0 if cut to a 16-bit field before the
    // check.
    struct SizeRow {
        int length;
        int width;
        int result;
    };
    // The auto feeder takes 89 to 215.9 mm wide and 127 to 1117.6 mm long.
    const SizeRow rows[] = {
        {2000, 1000, kPicOk},
        {1270, 890, kPicOk},
        {11176, 2159, kPicOk},
        {1269, 1000, kPicNotAllowed},
        {2000, 889, kPicNotAllowed},
        {11177, 1000, kPicNotAllowed},
        {2000, 2160, kPicNotAllowed},
        {-1, 1000, kPicNotAllowed},
        {0x10000, 1000, kPicNotAllowed},
    };
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.length << " x " << row.width);
        auto w = Attached(kBase);
        const std::vector<BYTE> before = RecordOf(*w);
        // The call takes length before width, the reverse of the order in which the private pair
        // is stored.
        const int pair[2] = {row.length, row.width};
        EXPECT_EQ(w->SetUserPaperSize(pair), row.result);
        const std::vector<BYTE> after = RecordOf(*w);
        if (row.result != kPicOk) {
            EXPECT_EQ(after, before);
            continue;
        }
        // 256 is the Windows number for a user-defined paper. The table above shows
        // PIC_ITEM_PAPEREX refusing that number on this model, so here the size is set through its
        // own call.
        EXPECT_EQ(PeekAt<short>(after, kPaperSize), 256);
        EXPECT_EQ(PeekAt<short>(after, kPaperLength), row.length);
        EXPECT_EQ(PeekAt<short>(after, kPaperWidth), row.width);
        // Masking with both bits and comparing with both means that a single missing bit fails the
        // check. Other dmFields bits are left out of it.
        EXPECT_EQ(PeekAt<DWORD>(after, kFields) & (DM_PAPERLENGTH | DM_PAPERWIDTH),
                  static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH));
        // Width comes first here and length four bytes later, so the row 1270 by 890 leaves 890 at
        // byte 768 and 1270 at byte 772.
        EXPECT_EQ(PeekAt<int>(after, kFreeSize), row.width);
        EXPECT_EQ(PeekAt<int>(after, kFreeSize + 4), row.length);
        EXPECT_EQ(PeekAt<WORD>(after, kUnit), 1);
    }
}

// A user size past the 16-bit fields, where the source's limits allow it
// (the roll sources reach 15 m): both fields 0 and their dmFields bits
// cleared.
TEST(ItemApply, UserPaperSizeBeyondTheFields) {
    auto w = Attached(kRoll);
    // Needed before the size is set, since the limits come from the current source: a length of
    // 40000 is 4 m, far beyond the 1117.6 mm of the auto feeder but within the 15 m of the roll.
    Apply(*w, {{S, 530}});
    const int pair[2] = {40000, 2000};
    // An ASSERT, because after a refusal the checks below would only describe the record as it was
    // before the call.
    ASSERT_EQ(w->SetUserPaperSize(pair), kPicOk);
    const std::vector<BYTE> after = RecordOf(*w);
    EXPECT_EQ(PeekAt<short>(after, kPaperSize), 256);
    // A short ends at 32767, and 40000 cut to 16 bits would read as -25536. The width of 2000
    // would fit by itself, yet it must be 0 as well: the public pair is given up as a whole.
    EXPECT_EQ(PeekAt<short>(after, kPaperLength), 0);
    EXPECT_EQ(PeekAt<short>(after, kPaperWidth), 0);
    EXPECT_EQ(PeekAt<DWORD>(after, kFields) & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
    // The 32-bit private pair still holds the full size, so it is the place to read it when the
    // public fields are 0.
    EXPECT_EQ(PeekAt<int>(after, kFreeSize), 2000);
    EXPECT_EQ(PeekAt<int>(after, kFreeSize + 4), 40000);
}

// A saved user paper: its own size, converted from hundredths of an inch,
// and its place after the built-in papers.
TEST(ItemApply, SavedUserPaper) {
    auto w = Attached(kBase);
    // Built from the settings of w and declared after it, so it is destroyed first. It stays alive
    // to the end of the test, as the calls below depend on the paper added to it.
    FreshUserFile file(*w->Settings());
    file.AddPaper(L"Card 5 x 7", 2, 500, 700);
    PicValueList list;
    ASSERT_EQ(w->GetAllowedValues(PIC_ITEM_PAPEREX, list, nullptr, false), kPicOk);
    // Stops the test here, since back() on an empty list has no element to return.
    ASSERT_FALSE(list.empty());
    // Relies on the saved paper being listed last, which holds while it is the only one added; the
    // next line pins its number.
    const int id = list.back();
    EXPECT_EQ(id, 768);
    int flags = 0;
    EXPECT_EQ(w->GetPaperFlags(id, &flags), kPicOk);
    EXPECT_TRUE(flags & kPicPaperSavedUser);
    // An ASSERT again: if the paper were refused, the fields below would still belong to the one
    // selected before.
    ASSERT_EQ(w->SetItemValue(PIC_ITEM_PAPEREX, id, 0, false), kPicOk);
    EXPECT_EQ(FieldAt<short>(*w, kPaperSize), id);
    // Places count from 0, as A4 shows in the table, so 6 means that six places come before this
    // one.
    EXPECT_EQ(FieldAt<short>(*w, kPaperIndex), 6);
    // 500 hundredths of an inch are 5 inches, 127 mm, stored as 1270 tenths; 700 become 177.8 mm
    // and 1778 in the same way. AddPaper is given the width first, unlike SetUserPaperSize.
    EXPECT_EQ(FieldAt<short>(*w, kPaperWidth), 1270);
    EXPECT_EQ(FieldAt<short>(*w, kPaperLength), 1778);
    // Item 2 knows only the built-in papers.
    EXPECT_EQ(w->SetItemValue(P, id, 0, false), kPicNotAllowed);
}
