// The value engine's list routines, look-ups and classifications of ids.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PicTestSupport.h"

using testing::ElementsAre;
using testing::IsEmpty;

TEST(ValueLists, ValuesForBitsKeepTableOrderOnce) {
    static const PicValueMask table[] = {{2, 1}, {1, 2}, {4, 8}, {2, 16}};
    PicValueList list = {9};
    // The 9 is in no row of the table, so its absence afterwards shows that ValuesForBits replaces
    // the old content. Bits 1, 2 and 16 pick the rows with 2, 1 and 2 again; the second 2 is
    // dropped, which leaves 2, 1.
    ValuesForBits(list, 1 | 2 | 16, table);
    EXPECT_THAT(list, ElementsAre(2, 1));
    ValuesForBits(list, 8, table);
    EXPECT_THAT(list, ElementsAre(4));
    ValuesForBits(list, 0x100, table);
    EXPECT_THAT(list, IsEmpty());
    list = {4};
    // Appending keeps the 4 already there: bit 8 would bring another 4 and is passed over, bit 1
    // adds the 2.
    AppendValuesForBits(list, 8 | 1, table, std::size(table));
    EXPECT_THAT(list, ElementsAre(4, 2));
}

// A list function is asked for the count, then for that many entries.
TEST(ValueLists, ListFunction) {
    PicValueList list = {9};
    int calls = 0;
    auto entries = [&](short* out, int capacity, int* count) {
        ++calls;
        const short values[] = {7, 259, 4};
        *count = 3;
        for (int i = 0; i < capacity && i < 3; ++i) out[i] = values[i];
        return kPicOk;
    };
    EXPECT_EQ(ValuesFromListFunction<short>(list, entries), kPicOk);
    EXPECT_THAT(list, ElementsAre(7, 259, 4));
    EXPECT_EQ(calls, 2);

    auto none = [](int*, int, int* count) {
        *count = 0;
        return kPicOk;
    };
    // The list still holds 7, 259 and 4 here, so a count of zero must empty it and still succeed.
    EXPECT_EQ(ValuesFromListFunction<int>(list, none), kPicOk);
    EXPECT_THAT(list, IsEmpty());

    // A count that changes between the calls makes the list inconsistent.
    int asked = 0;
    auto shifting = [&](int* out, int capacity, int* count) {
        *count = ++asked == 1 ? 2 : 3;
        // The count is 2 on the first call and 3 on the second; the bound by capacity keeps the
        // writes inside a buffer sized by the first answer.
        for (int i = 0; i < capacity && i < *count; ++i) out[i] = i;
        return kPicOk;
    };
    EXPECT_EQ(ValuesFromListFunction<int>(list, shifting), kPicReadFailed);
    EXPECT_THAT(list, IsEmpty());

    auto failing = [](int*, int, int*) { return kPicReadFailed; };
    EXPECT_EQ(ValuesFromListFunction<int>(list, failing), kPicReadFailed);
}

TEST(Lookups, IdsToIndexes) {
    auto w = Attached(kBase);
    int index = -1;
    EXPECT_EQ(w->FindSourceIndex(259, &index), kPicOk);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(w->FindSourceIndex(99, &index), kPicNotAllowed);
    EXPECT_EQ(w->FindMediaIndex(256, &index), kPicOk);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(w->FindMediaIndex(2, &index), kPicNotAllowed);
    // Legal is not fed by the auto sheet feeder: the loose form still finds
    // its record.
    EXPECT_EQ(w->FindPaperIndex(1, true, &index), kPicOk);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(w->FindPaperIndex(5, true, &index), kPicNotAllowed);
    EXPECT_EQ(w->FindPaperIndex(5, false, &index), kPicOk);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(w->FindPaperIndex(12345, false, &index), kPicNotAllowed);
    // User papers have a look-up of their own. This test saves none, so 768 is refused;
    // PapersAndMedia saves one and finds the same id at index 0.
    EXPECT_EQ(w->FindUserPaperIndex(768, false, &index), kPicNotAllowed);
}

TEST(Classifications, Sources) {
    struct Row {
        const wchar_t* model;
        int id;
        int result;
        int twin;
        int flags;
    };
    const Row rows[] = {
        {kBase, 7, kPicOk, 259, kPicSourcePlain},
        {kBase, 259, kPicOk, 7, kPicSourcePlain | kPicSourceBorderless},
        {kBase, 256, kPicOk, -1, kPicSourcePlain},
        {kBase, 99, kPicNotAllowed, 0, 0},
        // The cutter cuts a custom length.
        {kPicRules, 20, kPicOk, -1, kPicSourceRoll | kPicSourceCustomLength},
        // The extension model's borderless special feed classes its entry
        // as a sheet feed.
        {kBorderlessExt, 257, kPicOk, 256, kPicSourceRoll | kPicSourceBorderlessAlt | kPicSourceEntrySheet},
        {kBorderlessExt, 264, kPicOk, 258, kPicSourceRoll | kPicSourceEntryCut},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << NameOf(row.model) << " source " << row.id);
        auto w = Attached(row.model);
        // Both start at 0, which is what the row of the refused id 99 expects; a known source
        // without a twin gives -1 instead. Sources 7 and 259 name each other.
        int twin = 0, flags = 0;
        EXPECT_EQ(w->GetSourceFlags(row.id, &twin, &flags), row.result);
        EXPECT_EQ(twin, row.twin);
        EXPECT_EQ(flags, row.flags);
    }
}

TEST(Classifications, PapersAndMedia) {
    auto w = Attached(kBase);
    int flags = 0;
    EXPECT_EQ(w->GetPaperFlags(256, &flags), kPicOk);
    EXPECT_EQ(flags, kPicPaperUserSize | kPicPaperLowerBits | kPicPaperUpperBits);
    // Cleared because GetPaperFlags ORs its bits in: the kPicPaperUserSize left from paper 256
    // would otherwise fail the exact comparison.
    flags = 0;
    EXPECT_EQ(w->GetPaperFlags(1, &flags), kPicOk);
    EXPECT_EQ(flags, kPicPaperLowerBits | kPicPaperUpperBits);
    flags = 0x40000;
    EXPECT_EQ(w->GetPaperFlags(9, &flags), kPicOk);
    EXPECT_EQ(flags, 0x40000 | kPicPaperLowerBits | kPicPaperUpperBits) << "the bits are ORed in";
    EXPECT_EQ(w->GetPaperFlags(12345, &flags), kPicNotAllowed);
    flags = 0;
    EXPECT_EQ(w->GetMediaFlags(1, &flags), kPicOk);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(w->GetMediaFlags(2, &flags), kPicNotAllowed);

    auto rules = Attached(kPicRules);
    flags = 0;
    EXPECT_EQ(rules->GetPaperFlags(1, &flags), kPicOk);
    EXPECT_EQ(flags, kPicPaperLowerBits | kPicPaperUpperBits | kPicPaperCustomLength);
    // The flags are not cleared before this call: they go in with the paper's bits and must come
    // out as the media's alone, so GetMediaFlags replaces the value where GetPaperFlags adds to
    // it.
    EXPECT_EQ(rules->GetMediaFlags(1, &flags), kPicOk);
    EXPECT_EQ(flags, kPicMediaCustomLength);

    // A saved user paper takes its own source mask and the user-defined
    // size's record flags.
    FreshUserFile file(*w->Settings());
    // The paper is added after w was attached, so the calls below also show that an attached
    // wrapper sees papers saved later.
    file.AddPaper(L"Card", 1, 1000, 1500);
    flags = 0;
    EXPECT_EQ(w->GetPaperFlags(768, &flags), kPicOk);
    EXPECT_EQ(flags, kPicPaperSavedUser | kPicPaperLowerBits | kPicPaperUpperBits);
    int index = -1;
    EXPECT_EQ(w->FindUserPaperIndex(768, true, &index), kPicOk);
    EXPECT_EQ(index, 0);
}

TEST(Classifications, UserSizeLimits) {
    auto w = Attached(kBase);
    int minimum[2], maximum[2];
    w->GetUserSizeLimits(minimum, maximum);
    EXPECT_THAT(minimum, ElementsAre(1270, 890));
    EXPECT_THAT(maximum, ElementsAre(11176, 2159));
    // The borderless twin takes no user-defined size.
    Apply(*w, {{PIC_ITEM_SOURCE, 259}});
    // The arrays still hold the limits of the first source, so the zeros must have been written by
    // this call.
    w->GetUserSizeLimits(minimum, maximum);
    EXPECT_THAT(minimum, ElementsAre(0, 0));
    EXPECT_THAT(maximum, ElementsAre(0, 0));
    const std::vector<BYTE> before = RecordOf(*w);
    // This pair lies within the limits of the first source (1270 to 11176 and 890 to 2159), so the
    // refusal comes from source 259 and not from the numbers. The record is compared byte for byte
    // to show that a refused size changes nothing.
    const int pair[2] = {2000, 1000};
    EXPECT_EQ(w->SetUserPaperSize(pair), kPicNotAllowed);
    EXPECT_EQ(w->SetUserPaperSize(nullptr), kPicNotAllowed);
    EXPECT_EQ(RecordOf(*w), before);
}
