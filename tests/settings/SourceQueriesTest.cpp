/*
 * Checks how the settings object answers questions about paper sources, papers, media, duplex
 * kinds and print modes for several model files. The tests build Settings from a model file, write
 * raw fields at byte offsets with Put where a query depends on them, then call the query through
 * the arrow and compare it with a table of expected results. Source ids and source indexes are
 * different things: offset 88 holds an id such as 259, offset 324 an index such as 1, and kSources
 * ties the two together by position. A loop that reuses one Settings carries its earlier writes
 * into the next row, so the order of rows and writes matters there.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/common/SettingsSupport.h"

namespace {

using Ids = std::vector<int>;

// The source ids of each model file, in table order.
const std::map<std::wstring, Ids> kSources = {
    {kBase, {7, 259, 256, 4}},
    {kDuplex, {7, 259, 256, 4}},
    {kBorderlessExt, {7, 259, 256, 257, 4, 258, 264}},
    {kRoll, {7, 259, 256, 4, 530, 531}},
    {kOptions, {7, 259, 256, 4, 15, 16}},
};

// Gives the index the object should use for a source id, since kSources keeps table order: 256 in
// kBase gives 2. An id that is absent gives the size of the list, one past the last index, and a
// file without an entry makes at() throw.
int IndexOf(const std::wstring& file, int id) {
    const Ids& ids = kSources.at(file);
    return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// The bool compares equal to the 0 or 1 the queries return, so it can stand directly as the
// expected value.
bool Has(const Ids& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// ------------------------------------------------------------ source ids

enum IdTest {
    // The order fixes the column order of the expected arrays below, and kIdTests, being last, is
    // their length. A new test has to go before kIdTests and needs a column at the same position
    // in each row.
    kBorderlessSource, kFlag4000, kFlag4000And40000, kFlag4000Only, kSpecial, kB1ByName, kListEntryC,
    kB16, kB4, kB2, kB1, kB64, kB8, kA4000, kA40000, kA400000, kIdTests
};

// Gives the tests one call shape so that a loop can run them by number. The "both" case packs two
// methods into one number, the first in the units and the second in the tens: 1 and 1 give 11,
// while 1 alone or 10 alone shows which of them disagrees.
int RunIdTest(CData& d, IdTest test, int id) {
    switch (test) {
        case kBorderlessSource: return d.IsBorderlessSource(id);
        case kFlag4000: return d.IsSourceFlag4000(id);
        case kFlag4000And40000: return d.IsSourceFlag4000And40000(id) + d.IsSourceFlag4000And40000Slot2(id) * 10;
        case kFlag4000Only: return d.IsSourceFlag4000Only(id);
        case kSpecial: return d.IsMediaOrSourceSpecial(id);
        case kB1ByName: return d.IsSourceInGroup1(id);
        case kListEntryC: return d.FindListEntryC(id);
        case kB16: return d.TestSourceFlagsB16(id);
        case kB4: return d.TestSourceFlagsB4(id);
        case kB2: return d.TestSourceFlagsB2(id);
        case kB1: return d.TestSourceFlagsB1(id);
        case kB64: return d.TestSourceFlagsB64(id);
        case kB8: return d.TestSourceFlagsB8(id);
        case kA4000: return d.TestSourceSpecialFeed(id);
        case kA40000: return d.TestSourceBorderlessAlt(id);
        case kA400000: return d.TestSourceBorderless(id);
        default: return -1;
    }
}

// Expected results from the sources' flag words (A at +8, B at +12) in the
// model source; "both" tests count 11 when both of their places answer.
TEST(SourceIds, FlagTestsByModel) {
    const struct {
        const wchar_t* file;
        int id;
        // A row with too few values is filled with zeros by the language, so a forgotten column
        // passes as an expected 0 instead of failing to compile.
        int expected[kIdTests];
    } cases[] = {
        // borderless 4000 both only special b1name C  B16 B4 B2 B1 B64 B8 A4000 A40000 A400000
        {kBase, 7, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {kBase, 259, {1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {kBase, 256, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
        {kBase, 4, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {kBase, 99, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {kBorderlessExt, 257, {0, 1, 11, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0}},
        {kBorderlessExt, 258, {0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}},
        {kBorderlessExt, 264, {0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0}},
        {kRoll, 530, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {kOptions, 15, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {kOptions, 16, {0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        // The index t is both the enum value and the column. For source 257 column 1 is 1 and
        // column 3 is 0, because "only" refuses a source that has 0x40000 beside 0x4000; source
        // 258 has 0x4000 alone and gets 1 in both.
        for (int t = 0; t < kIdTests; ++t)
            EXPECT_EQ(RunIdTest(*s, static_cast<IdTest>(t), c.id), c.expected[t]) << "source " << c.id << " test " << t;
    }
}

// For the current source's id the flag tests read the current source index
// rather than search.
TEST(SourceIds, CurrentIdReadsTheCurrentIndex) {
    Settings s = SettingsFor(kBase);
    // Index 1 is source 259 while the current id stays 7, a mismatch made on purpose. Source 7 has
    // no borderless flag of its own, so a 1 for it on the next line can only come from entry 1.
    s.Put<short>(324, 1);
    EXPECT_EQ(s->TestSourceBorderless(7), 1);
    EXPECT_EQ(s->TestSourceFlagsB1(7), 1);
    EXPECT_EQ(s->IsBorderlessSource(7), 0) << "the other tests search";
    EXPECT_EQ(s->IsUserPaperAllowedForSource(7), 0) << "the user size is not for source 259";
    // Id 259 isn't the current id, so this one is found by searching and doesn't depend on the
    // index.
    EXPECT_EQ(s->TestSourceBorderless(259), 1);
    // kBase has four sources, so index 9 has no entry. The answer must be 0, although a search for
    // id 7 would find its B1 flag and give 1.
    s.Put<short>(324, 9);
    EXPECT_EQ(s->TestSourceFlagsB1(7), 0) << "an index past the table";
    EXPECT_EQ(s->IsUserPaperAllowedForSource(7), 0);
}

// The user-defined size (paper 256) lists the sources that take user papers.
TEST(SourceIds, UserPapersBySource) {
    const struct {
        const wchar_t* file;
        int id, allowed;
    } cases[] = {{kBase, 7, 1}, {kBase, 259, 0}, {kBase, 256, 1}, {kBase, 4, 1}, {kBase, 99, 0},
                 {kRoll, 530, 1}, {kRoll, 531, 1}, {kBorderlessExt, 257, 0}, {kOptions, 16, 0}};
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        EXPECT_EQ(s->IsUserPaperAllowedForSource(c.id), c.allowed) << c.id;
        // The same question with bit 1 of the layout word set must give the same answer, so the
        // lists have to agree in both halves of their bits.
        s.Put<DWORD>(888, 1);
        EXPECT_EQ(s->IsUserPaperAllowedForSource(c.id), c.allowed) << c.id << " on the upper bits";
    }
}

// The flag query needs two things at once: a stored setting whose media and option carry the flag,
// and a borderless current source. The test therefore changes the source and keeps the setting.
// Availability for a source is separate and follows the setting's media: glossy lists 7, 259 and
// 256, but not 4.
TEST(SourceIds, UserSettingOnBorderlessSource) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    std::vector<BYTE> setting(kUserSettingSize, 0);
    // Glossy paper: its borderless option gives the setting flag 0x20000.
    PokeAt<int>(setting, 288, 3);
    // The option at 286 is read together with the media id at 288, so both have to be in the
    // buffer before AddUserSetting takes it.
    PokeAt<short>(setting, 286, 1);
    int id = 0;
    ASSERT_EQ(s->AddUserSetting(L"Borderless matte", L"", setting.data(), &id, 1), 1);
    // Offset 88 is the current source id. With 259 there setting 0 answers 1, and with 7 the same
    // setting answers 0.
    s.Put<short>(88, 259);
    EXPECT_EQ(s->IsUserSettingFlag20000(0), 1);
    EXPECT_EQ(s->IsUserSettingFlag20000(1), 0) << "no such setting";
    s.Put<short>(88, 7);
    EXPECT_EQ(s->IsUserSettingFlag20000(0), 0);
    EXPECT_EQ(s->IsUserSettingAvailableForSource(0, 7), 1);
    EXPECT_EQ(s->IsUserSettingAvailableForSource(0, 4), 0) << "glossy paper is not for the manual feed";
    EXPECT_EQ(s->IsUserSettingAvailableForSource(0, 99), 0);
}

// ------------------------------------------------------------ source indexes

TEST(SourceIndexes, IndexesAndCounterparts) {
    // The counterpart is an index, not an id. Sources 7 and 259 point at each other as 0 and 1,
    // and so do 256 and 257 in the extended model. A source without a partner gives its own index,
    // as 256 does in kBase. The unknown id 99 falls back to index 0 and so takes that entry's
    // counterpart, 1.
    const struct {
        const wchar_t* file;
        short source;
        int index, counterpart;
    } cases[] = {
        {kBase, 7, 0, 1},  {kBase, 259, 1, 0},         {kBase, 256, 2, 2},          {kBase, 99, 0, 1},
        {kBorderlessExt, 256, 2, 3}, {kBorderlessExt, 257, 3, 2}, {kOptions, 15, 4, 4},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<short>(88, c.source);
        EXPECT_EQ(s->GetSourceIndex(), c.index) << c.source;
        EXPECT_EQ(s->FindSourceEntry(), c.index) << c.source;
        EXPECT_EQ(s->GetBorderCounterpartSource(), c.counterpart) << c.source;
        // Asked a second time because a query must not change what it reads; a first call that
        // moved the current source would answer differently here.
        EXPECT_EQ(s->GetBorderCounterpartSource(), c.counterpart) << c.source;
    }
    Settings s = SettingsFor(kBorderlessExt);
    // These take an index: 1 is source 259 and 3 is source 257, whose flag is a different one. An
    // index past the table must give 0.
    EXPECT_EQ(s->IsBorderlessCapable(1), 1);
    EXPECT_EQ(s->IsBorderlessCapable(3), 1) << "flag 0x40000";
    EXPECT_EQ(s->IsBorderlessCapable(0), 0);
    EXPECT_EQ(s->IsBorderlessCapable(99), 0);
    EXPECT_EQ(s->HasManualFeed(), 1);
    // This mapping works on ids. A source with a borderless partner gives the partner, and one
    // without, or one that is already borderless, gives itself.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{7, 259}, {256, 257}, {4, 4}, {259, 259}})
        EXPECT_EQ(s->GetBorderlessSourceId(from), to);
}

// Two indexes share a group when they are the same entry or belong together: 0 and 1 are sources 7
// and 259, 2 and 3 are 256 and 257, 5 and 6 are 258 and 264, and 4 and 5 of the roll model are 530
// and 531. An index past the table is in no group with 0. Both argument orders are tried because
// the relation has to be symmetric.
TEST(SourceIndexes, Groups) {
    const struct {
        const wchar_t* file;
        int a, b, same;
    } cases[] = {
        {kBase, 0, 1, 1},           {kBase, 0, 2, 0},           {kBase, 2, 2, 1},         {kBase, 3, 3, 1},
        {kBorderlessExt, 2, 3, 1},  {kBorderlessExt, 5, 6, 1},  {kBorderlessExt, 3, 5, 0}, {kRoll, 4, 5, 1},
        {kOptions, 4, 4, 1},        {kOptions, 4, 0, 0},        {kOptions, 5, 5, 1},      {kOptions, 5, 3, 0},
        {kBase, 0, 99, 0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        EXPECT_EQ(s->IsSameSourceGroup(c.a, c.b), c.same) << c.a << "/" << c.b;
        EXPECT_EQ(s->IsSameSourceGroup(c.b, c.a), c.same) << c.b << "/" << c.a;
    }
}

// The answer needs a borderless current source and a flagged print mode together. Mode 0 gives 1
// on source 259 and 0 on source 7, though the mode itself is unchanged, and a mode index past the
// table gives 0.
TEST(SourceIndexes, BorderlessPrintModes) {
    Settings s = SettingsFor(kOptions);
    s.Put<short>(88, 259);
    EXPECT_EQ(s->IsBorderlessForPrintMode(0), 1) << "plain colour standard has the flag in the options model";
    EXPECT_EQ(s->IsBorderlessForPrintMode(1), 0);
    EXPECT_EQ(s->IsBorderlessForPrintMode(99), 0);
    s.Put<short>(88, 7);
    EXPECT_EQ(s->IsBorderlessForPrintMode(0), 0);
}

// ------------------------------------------------------------ availability

// Which sources each media record and print mode of a model file lists:
// plain, glossy, matte; print modes 0-4 are plain's, 5-8 glossy's, 9-12
// matte's, and items of group A take their media's four per media.
struct Availability {
    const wchar_t* file;
    // Indexed by media record, so 0 is plain, not media id 1. The two lists can differ for one
    // source: glossy lists 257 and 258 in the extended model while its print modes don't, and
    // plain lists 530 and 531 in the roll model while its print modes don't.
    Ids media[3];
    Ids printModes[3];
};

const Availability kAvailability[] = {
    {kBase, {{7, 256, 4}, {7, 259, 256}, {7, 259, 4}}, {{7, 256, 4}, {7, 259, 256}, {7, 259, 4}}},
    {kDuplex, {{7, 256, 4}, {7, 259, 256}, {7, 259, 4}}, {{7, 256, 4}, {7, 259, 256}, {7, 259, 4}}},
    {kBorderlessExt, {{7, 256, 4}, {7, 259, 256, 257, 258}, {7, 259, 4}}, {{7, 256, 4}, {7, 259, 256}, {7, 259, 4}}},
    {kRoll, {{7, 256, 4, 530, 531}, {7, 259, 256}, {7, 259, 4}}, {{7, 256, 4}, {7, 259, 256}, {7, 259, 4}}},
    {kOptions, {{7, 256, 4}, {7, 259, 256}, {7, 259, 4}}, {{7, 256, 4}, {7, 259, 256}, {7, 259, 4}}},
};

// Turns a print mode index into the media record it belongs to: 4 gives 0, 5 gives 1 and 9 gives
// 2. Indexes above 12 also give 2, so callers keep below 13.
int MediaOfPrintMode(int index) { return index < 5 ? 0 : index < 9 ? 1 : 2; }

// Runs each source of a model against the media, print modes and items, asking by id and, for
// media and print modes, by index as well. Both routes must agree with the table, which catches a
// query that mixes up the two kinds of number.
TEST(Availability, MediaPrintModesAndItemsBySource) {
    for (const auto& a : kAvailability) {
        // Puts the model's name into failure messages. Each wchar_t is cut down to one char, which
        // suits the plain ASCII names used here.
        SCOPED_TRACE(std::string(a.file, a.file + wcslen(a.file)));
        Settings s = SettingsFor(a.file);
        const Ids& sources = kSources.at(a.file);
        // The expected lists don't depend on the layout word, so the whole check runs with its
        // lowest bit clear and then set.
        for (DWORD layout : {0u, 1u}) {
            s.Put<DWORD>(888, layout);
            for (int id : sources) {
                const int index = IndexOf(a.file, id);
                for (int m = 0; m < 3; ++m) {
                    EXPECT_EQ(s->IsMediaAvailableForSource(m, id), Has(a.media[m], id)) << "media " << m << " " << id;
                    EXPECT_EQ(s->IsMediaAvailableForSource(m, id), Has(a.media[m], id));
                    EXPECT_EQ(s->IsMediaAvailableForSourceIndex(m, index), Has(a.media[m], id));
                }
                for (int p = 0; p < 13; ++p) {
                    const bool listed = Has(a.printModes[MediaOfPrintMode(p)], id);
                    EXPECT_EQ(s->IsPrintModeAvailableForSource(p, id), listed) << "print mode " << p << " " << id;
                    EXPECT_EQ(s->IsPrintModeAvailableForSourceIndex(p, index), listed);
                }
                for (int i = 0; i < 12; ++i) {
                    // Four items per media: items 0 to 3 are plain, 4 to 7 glossy and 8 to 11
                    // matte, so item 5 gives 5 / 4 = 1.
                    const bool listed = Has(a.printModes[i / 4], id);
                    EXPECT_EQ(s->IsItemAvailableForSource(i, id), listed) << "item " << i << " " << id;
                    EXPECT_EQ(s->IsItemAvailableForSource(i, id), listed);
                    // The same question from the other side, with the arguments swapped: source id
                    // first, item second.
                    EXPECT_EQ(s->IsSourceAvailableForItem(id, i), listed);
                }
            }
        }
        // The number of sources is the first index past the table. It and -1 have to give 0, which
        // needs a check at both ends of the range.
        const int past = static_cast<int>(sources.size());
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(s->IsMediaAvailableForSource(m, 99), 0);
            EXPECT_EQ(s->IsMediaAvailableForSourceIndex(m, past), 0);
            EXPECT_EQ(s->IsMediaAvailableForSourceIndex(m, -1), 0);
        }
        EXPECT_EQ(s->IsMediaAvailableForSource(3, 7), 0) << "no such media";
        EXPECT_EQ(s->IsPrintModeAvailableForSource(13, 7), 0) << "no such print mode";
        EXPECT_EQ(s->IsItemAvailableForSource(21, 7), 0) << "no such item";
    }
}

TEST(Availability, ConflictCodes) {
    const struct {
        const wchar_t* file;
        int currentMedia;
        // The current media is an id, written to offset 336, while the media passed to the query
        // is a record index: glossy is id 3 but record 1. Code 50 comes where the media doesn't
        // list the source, as plain with 259 or with the unknown 99. Code 51 comes where it does
        // list the source but the source is a borderless one, as glossy with 259 or 257. Source 7
        // gives 0.
        int media, source, code;
    } cases[] = {
        {kBase, 1, 1, 259, 51}, {kBase, 1, 2, 256, 50}, {kBase, 1, 0, 259, 50}, {kBase, 1, 1, 7, 0},
        {kBorderlessExt, 3, 1, 257, 51}, {kBorderlessExt, 3, 1, 7, 0}, {kBase, 1, 0, 99, 50},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<int>(336, c.currentMedia);
        EXPECT_EQ(s->GetSourceConflictCode(c.media, c.source), c.code) << c.media << "/" << c.source;
    }
    // The current settings' item (plain colour standard) against a source.
    const struct {
        const wchar_t* file;
        // Plain's print modes don't list 259, which gives 4, and they list 256, which gives 0.
        // Source 257 gives 2 in both models, though kBase has no such source, so that code doesn't
        // depend on finding a table entry. The unknown 99 gives 0, not a conflict.
        int source, code;
    } items[] = {{kBase, 259, 4}, {kBase, 256, 0}, {kBase, 257, 2}, {kBase, 99, 0}, {kBorderlessExt, 257, 2},
                 {kBorderlessExt, 258, 0}};
    for (const auto& c : items) {
        Settings s = SettingsFor(c.file);
        EXPECT_EQ(s->GetItemSourceConflictCode(c.source), c.code) << c.source;
    }
}

TEST(Availability, SourceMasksForARecord) {
    const struct {
        const wchar_t* file;
        int media;
        DWORD inkOptions;
        // The mask has two bits per source in table order. Plain lists sources 0, 2 and 3, so 0x03
        // + 0x30 + 0xC0 = 0xF3. Glossy lists 0, 1 and 2, so 0x03 + 0x0C + 0x30 = 0x3F. Source 1 is
        // the borderless 259, and losing its upper bit, 0x08, leaves 0x37. The simple form never
        // takes that bit away in these rows.
        DWORD mask, simple, word108;
    } cases[] = {
        {kBase, 1, 0, 0xF3, 0xF3, 0x1},         // plain: nothing to clear
        {kBase, 3, 0, 0x37, 0x3F, 0x20001},     // glossy: the borderless source's upper bit goes
        {kBase, 3, 1, 0x3F, 0x3F, 0x20001},     // unless ink option 1 keeps it
        {kOptions, 3, 0, 0x3F, 0x3F, 0x20001},  // or the model keeps every bit
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<int>(336, c.media);
        s.Put<DWORD>(428, c.inkOptions);
        std::vector<BYTE> record(128, 0);
        // Starts the word with bit 0x20000 opposite to what is expected, so the call has to set it
        // for glossy and clear it for plain. A call that left the word alone would fail in both
        // cases.
        PokeAt<DWORD>(record, 108, c.word108 == 0x1 ? 0x20001 : 0x1);
        EXPECT_EQ(s->FillSourceMediaMask(record.data()), 1);
        EXPECT_EQ(PeekAt<DWORD>(record, 96), c.mask) << c.media;
        EXPECT_EQ(PeekAt<DWORD>(record, 108), c.word108) << c.media;
        std::vector<BYTE> simple(128, 0);
        EXPECT_EQ(s->FillSourceMediaMaskSimple(simple.data()), 1);
        EXPECT_EQ(PeekAt<DWORD>(simple, 96), c.simple) << c.media;
    }
    Settings s = SettingsFor(kBase);
    EXPECT_EQ(s->FillSourceMediaMask(nullptr), 0);
    EXPECT_EQ(s->FillSourceMediaMaskSimple(nullptr), 0);
}

// ------------------------------------------------------------ duplex kinds

TEST(DuplexKinds, PapersAndMedia) {
    const struct {
        const wchar_t* file;
        int paper;
        // Kinds 0 to 4 in order, 1 meaning the paper allows the kind. Paper 3 is Legal, which
        // refuses kind 1 in the duplex model and kinds 2 and 3 in the options model. A paper index
        // past the table refuses nothing.
        int kinds[5];
    } papers[] = {{kDuplex, 3, {1, 0, 1, 1, 1}}, {kOptions, 3, {1, 1, 0, 0, 1}}, {kOptions, 0, {1, 1, 1, 1, 1}},
                  {kBase, 99, {1, 1, 1, 1, 1}}};
    for (const auto& c : papers) {
        Settings s = SettingsFor(c.file);
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(s->CanSetSizeForKind(c.paper, kind), c.kinds[kind]) << c.paper << " kind " << kind;
    }
    const struct {
        const wchar_t* file;
        int media;
        DWORD duplexFlags;
        int kinds[5];
    } media[] = {
        {kDuplex, 1, 0x00, {1, 0, 0, 1, 1}},  {kDuplex, 0, 0x00, {1, 1, 1, 1, 1}},
        {kOptions, 0, 0x20, {1, 1, 1, 0, 1}}, {kOptions, 0, 0x60, {1, 1, 1, 1, 1}},
        {kOptions, 2, 0x60, {1, 1, 1, 0, 1}}, {kOptions, 2, 0x20, {1, 1, 1, 1, 1}},
    };
    for (const auto& c : media) {
        Settings s = SettingsFor(c.file);
        // The flags at 896 are tried with 94 set to 2. In the options model media 0 refuses kind 3
        // with 0x20 and allows it with 0x60, and media 2 does the reverse, so neither value of the
        // flags is simply more permissive.
        s.Put<short>(94, 2);
        s.Put<DWORD>(896, c.duplexFlags);
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(s->IsMediaAllowedForKind(c.media, kind), c.kinds[kind]) << c.media << " kind " << kind;
    }
}

// A new user paper allows all five kinds; its flags then take kinds 1, 2 and 3 away and leave 0
// and 4. The first loop shows that the later refusals come from the flags and not from the paper
// itself.
TEST(DuplexKinds, UserPapers) {
    Settings s = SettingsFor(kDuplex);
    FreshUserFile file(*s);
    file.AddPaper(L"Card", 1, 1000, 1500);
    for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(s->CanSetUserSizeForKind(0, kind), 1);
    const int flags = 0x10000 | 0x10 | 0x20000;
    ASSERT_EQ(s->SetUserPaperFlags(0, &flags), 1);
    const int expected[5] = {1, 0, 0, 0, 1};
    for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(s->CanSetUserSizeForKind(0, kind), expected[kind]) << kind;

    // The kinds of the current settings follow the user paper as output paper.
    s.Put<WORD>(778, 768);
    EXPECT_EQ(s->IsKindSupportedByCurrent(1), 0);
    EXPECT_EQ(s->IsKindSupportedByCurrent(4), 1);
}

TEST(DuplexKinds, AutomaticDuplexBySource) {
    const struct {
        const wchar_t* file;
        // A source index, not an id: 2 is source 256, 1 is source 259, and 5 in the options model
        // is source 16.
        int source;
        DWORD duplexFlags;
        int kinds[5];
    } cases[] = {
        {kDuplex, 2, 0x00, {1, 1, 0, 0, 1}},  // rear: no kind 2 (A), no kind 3 (B)
        {kDuplex, 0, 0x00, {1, 1, 1, 1, 1}},
        {kDuplex, 1, 0x00, {1, 1, 1, 0, 1}},  // borderless: kind 3 only with sub-state 2
        {kDuplex, 1, 0x60, {1, 1, 1, 1, 1}},
        {kOptions, 5, 0x00, {1, 0, 1, 1, 1}},  // source 16 refuses kind 1
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        // The duplex field is touched only for rows with flags, so the other rows run with the
        // value the model file gives. Source 1 gains kind 3 in the 0x60 row alone.
        if (c.duplexFlags) s.Put<short>(94, 2);
        s.Put<DWORD>(896, c.duplexFlags);
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(s->IsAutoDuplexAvailable(c.source, kind), c.kinds[kind]) << c.source << " kind " << kind;
    }
}

// Source 15 of the options model feeds from the automatic feeder: with the
// feeder's default media and paper in force it duplexes as source 16 (the
// last source with the duplex unit's flag and the same borderless flag).
TEST(DuplexKinds, AutomaticFeederDefaults) {
    const std::wstring& printer = PrinterOf(kOptions);
    PrinterValues values(printer, {L"AUTO_BIN_DEF_MEDIA", L"AUTO_BIN_DEF_SIZE"});
    Settings s = SettingsFor(kOptions);
    // Index 4 is source 15. While the feeder defaults hold it answers as source 16, which refuses
    // kind 1 and takes kind 2, and the next assertions show exactly that pattern.
    s.Put<short>(324, 4);
    EXPECT_EQ(s->IsAutoBinDefault(), 1) << "plain paper and the first paper are the model's defaults";
    EXPECT_EQ(s->IsAutoDuplexAvailable(4, 1), 0);
    EXPECT_EQ(s->IsAutoDuplexAvailable(4, 2), 1);
    s.Put<short>(94, 2);
    s.Put<DWORD>(896, 0x20);
    EXPECT_EQ(s->IsAutoDuplexAvailable(4, 1), 1) << "not while the duplex state is 3";
    s.Put<short>(94, 1);
    // The registry value is a media record index, 1 for glossy, while the current media at 336 is
    // an id. The current media is still plain, so the defaults no longer match until id 3 is
    // written below.
    const DWORD glossy = 1;
    SetPrinterValue(printer, L"AUTO_BIN_DEF_MEDIA", REG_DWORD, &glossy, 4);
    EXPECT_EQ(s->IsAutoBinDefault(), 0);
    EXPECT_EQ(s->IsAutoDuplexAvailable(4, 1), 1);
    s.Put<int>(336, 3);
    EXPECT_EQ(s->IsAutoBinDefault(), 1);
    // Again a table index against an id: the stored default is paper record 3, Legal, and the
    // output paper that matches it is id 5.
    const DWORD legal = 3;
    SetPrinterValue(printer, L"AUTO_BIN_DEF_SIZE", REG_DWORD, &legal, 4);
    EXPECT_EQ(s->IsAutoBinDefault(), 0);
    s.Put<WORD>(778, 5);
    EXPECT_EQ(s->IsAutoBinDefault(), 1);
    // Two bytes where four are expected. The current media is still glossy, so falling back to
    // plain as the default gives no match.
    const WORD shortValue = 0;
    SetPrinterValue(printer, L"AUTO_BIN_DEF_MEDIA", REG_BINARY, &shortValue, 2);
    EXPECT_EQ(s->IsAutoBinDefault(), 0) << "a value of another size counts as missing: plain paper again";
}

// A kind is supported only when paper, media and source all allow it; each refusing row has one of
// them in the way. An output paper that matches no record, such as 1234, drops out of the
// decision, but the media can still refuse.
TEST(DuplexKinds, KindsOfTheCurrentSettings) {
    const struct {
        const char* why;
        const wchar_t* file;
        short sourceIndex;
        int media;
        WORD outputPaper;
        DWORD duplexFlags;
        int kind, supported;
    } cases[] = {
        {"plain on A4", kDuplex, 0, 1, 9, 0, 1, 1},
        {"Legal refuses kind 1", kDuplex, 0, 1, 5, 0, 1, 0},
        {"Legal takes kind 2", kDuplex, 0, 1, 5, 0, 2, 1},
        {"glossy refuses kind 1", kDuplex, 0, 3, 9, 0, 1, 0},
        {"the rear feeder refuses kind 2", kDuplex, 2, 1, 9, 0, 2, 0},
        {"no paper matches", kDuplex, 0, 1, 1234, 0, 1, 1},
        {"no paper matches, the media refuses", kDuplex, 0, 3, 1234, 0, 1, 0},
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.file);
        s.Put<short>(324, c.sourceIndex);
        s.Put<int>(336, c.media);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<DWORD>(896, c.duplexFlags);
        EXPECT_EQ(s->IsKindSupportedByCurrent(c.kind), c.supported) << c.why;
    }
    Settings s = SettingsFor(kDuplex);
    // State 3 needs 2 at offset 94, flag 0x20 at 896 and a model that offers one of the kinds. The
    // test drops the flag first and then the model's support, each time keeping the rest.
    s.Put<short>(94, 2);
    s.Put<DWORD>(896, 0x20);
    EXPECT_EQ(s->IsDuplexState3Active(), 1);
    s.Put<DWORD>(896, 0x04);
    EXPECT_EQ(s->IsDuplexState3Active(), 0);
    Settings base = SettingsFor(kBase);
    base.Put<short>(94, 2);
    base.Put<DWORD>(896, 0x20);
    EXPECT_EQ(base->IsDuplexState3Active(), 0) << "the model has neither kind";
}

// ------------------------------------------------------------ paper, media, print mode

TEST(OutputPaper, RecordOfTheOutputPaper) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    file.AddPaper(L"Wide card", 1, 2000, 1500);
    const struct {
        DWORD layout;
        short paperIndex;
        WORD outputPaper;
        // The result tells how to read the index: 1 means a record of the paper table, 0 a user
        // paper. Row one gives record 0, and the user paper at list index 6 gives user paper 0.
        // When nothing matches, as with 1234, the result is 1 with index 0.
        int result, index;
    } cases[] = {
        {0, 0, 130, 1, 0},  // the paper of the list index: A4
        {0, 2, 9, 1, 2},    // 4 x 6 in
        {0, 3, 9, 1, 0},    // Legal is not for the current source: no record
        {0, 6, 9, 0, 0},    // the user paper
        {2, 0, 130, 1, 2},  // output paper scaling: the output paper
        {8, 0, 768, 0, 0},
        {2, 0, 1234, 1, 0},
    };
    for (const auto& c : cases) {
        s.Put<DWORD>(888, c.layout);
        s.Put<short>(322, c.paperIndex);
        s.Put<WORD>(778, c.outputPaper);
        // Starts at -1, which is no expected index, so a call that never writes the index is
        // caught.
        int index = -1;
        EXPECT_EQ(s->GetOutputPaperId(&index), c.result) << c.paperIndex << "/" << c.outputPaper;
        EXPECT_EQ(index, c.index) << c.paperIndex << "/" << c.outputPaper;
    }
    // Layout 2 makes the output paper count, and 768 is the wide card. It is first unrestricted
    // and becomes restricted through its own flag 0x80000, with the media left as it was.
    s.Put<DWORD>(888, 2);
    s.Put<WORD>(778, 768);
    EXPECT_EQ(s->GetOutputPaperKind(), 1) << "wider than long";
    EXPECT_EQ(s->IsPaperOrMediaRestricted(), 0);
    const int restricted = 0x80000;
    s->SetUserPaperFlags(0, &restricted);
    EXPECT_EQ(s->IsPaperOrMediaRestricted(), 1);
}

TEST(OutputPaper, RestrictionsAndOptionByte416) {
    const struct {
        const wchar_t* file;
        WORD outputPaper;
        int media;
        // In the options model either the paper or the media is enough: Legal restricts with plain
        // media, and media 256 restricts with A4. The same two values restrict nothing in kBase.
        int restricted;
    } restrictions[] = {{kOptions, 5, 1, 1}, {kOptions, 9, 1, 0}, {kOptions, 9, 256, 1}, {kBase, 5, 256, 0}};
    for (const auto& c : restrictions) {
        Settings s = SettingsFor(c.file);
        s.Put<DWORD>(888, 2);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<int>(336, c.media);
        EXPECT_EQ(s->IsPaperOrMediaRestricted(), c.restricted) << c.outputPaper << "/" << c.media;
    }
    const struct {
        WORD outputPaper;
        int media;
        BYTE byte416;
        // With take the media's own value replaces the option byte, and with store the outcome is
        // written back; without store the byte stays as it was whatever the result. In row one
        // paper 130 turns 4 into 0, and in row two the same decision leaves the 4.
        int take, store;
        int result;
        BYTE after;
    } checks[] = {
        {130, 3, 4, 1, 1, 0, 0},  // the paper ends the option byte
        {130, 3, 4, 1, 0, 0, 4},
        {9, 3, 0, 1, 1, 0, 3},    // the media's value 3 is taken
        {9, 3, 0, 0, 1, 1, 0},    // the byte's own value 0
        {9, 3, 2, 0, 0, 0, 2},
        {9, 1, 2, 0, 1, 1, 2},    // the media has no value
    };
    for (const auto& c : checks) {
        Settings s = SettingsFor(kOptions);
        s.Put<DWORD>(888, 2);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<int>(336, c.media);
        s.Put<BYTE>(416, c.byte416);
        EXPECT_EQ(s->CheckMediaForOutputPaper(c.take, c.store), c.result) << c.outputPaper << "/" << c.media;
        EXPECT_EQ(s.At<BYTE>(416), c.after) << c.outputPaper << "/" << c.media;
    }
}

// The user-defined size takes the free size into the paper table, in 1/360
// inch: (v x 360 + 127) / 254 from 0.1 mm, (v x 360 + 50) / 100 from 0.01 inch.
TEST(OutputPaper, UserSizeInTheTable) {
    const struct {
        short paperSize;
        WORD outputPaper, unit;
        int width, length;
        // Integer division drops the rest. 2100 gives (756000 + 127) / 254 = 2976 and 827 gives
        // (297720 + 50) / 100 = 2977, so the two units differ by one step for nearly the same
        // width.
        int expected[2];
    } cases[] = {
        {256, 9, 1, 2100, 2970, {2976, 4209}},
        {9, 256, 2, 827, 1169, {2977, 4208}},
        {9, 9, 1, 2100, 2970, {2976, 4209}},  // neither is the user size: the table's own
    };
    for (const auto& c : cases) {
        Settings s = SettingsFor(kBase);
        s.Put<short>(78, c.paperSize);
        s.Put<WORD>(778, c.outputPaper);
        s.Put<WORD>(776, c.unit);
        s.Put<int>(768, c.width);
        s.Put<int>(772, c.length);
        // When neither field is 256 the free size must be ignored. 5000 would become 7087, far
        // from the table's 2976, so an unwanted update shows clearly.
        if (c.paperSize != 256 && c.outputPaper != 256) {
            s.Put<int>(768, 5000);
            s.Put<int>(772, 6000);
        }
        s->UpdateUserPaperEntry();
        int size[2] = {};
        // Record 5 is the user-defined size in the kBase table. The 8 is the buffer size in bytes,
        // two ints for width and length.
        ASSERT_EQ(s->GetPaperRecordSize(5, size, 8), 1);
        EXPECT_EQ(size[0], c.expected[0]);
        EXPECT_EQ(size[1], c.expected[1]);
    }
}

TEST(MediaQueries, FlagsDefaultsAndSourceByte) {
    Settings options = SettingsFor(kOptions);
    EXPECT_EQ(options->IsMediaFlag128(1), 1);
    EXPECT_EQ(options->IsMediaFlag128(0), 0);
    EXPECT_EQ(options->IsMediaFlag128(9), 0);
    const struct {
        const wchar_t* file;
        int kind, media;
    } defaults[] = {{kBase, 1, 1}, {kBase, 2, 256}, {kBase, 3, 1}, {kBase, 0, 1}, {kOptions, 1, 0}, {kOptions, 2, 0}};
    for (const auto& c : defaults) {
        Settings s = SettingsFor(c.file);
        EXPECT_EQ(s->GetDefaultMediaForKind(c.kind), c.media) << c.kind;
    }
    const struct {
        const wchar_t* file;
        short sourceIndex;
        int media;
        // The byte depends on media and source together: plain gives 1 and glossy 3 from source 7,
        // but 2 from source 258 and 4 from source 16, both of which carry flag 0x4000. Media 256
        // gives 5.
        BYTE value;
    } bytes[] = {{kBase, 0, 1, 1}, {kBase, 0, 3, 3}, {kBorderlessExt, 5, 1, 2}, {kOptions, 5, 3, 4}, {kBase, 0, 256, 5}};
    for (const auto& c : bytes) {
        Settings s = SettingsFor(c.file);
        s.Put<short>(324, c.sourceIndex);
        s.Put<int>(336, c.media);
        s->ApplyMediaSourceByte();
        EXPECT_EQ(s.At<BYTE>(411), c.value) << c.sourceIndex << "/" << c.media;
    }
}

TEST(PrintModeQueries, FlagsOfTheCurrentPrintMode) {
    Settings s = SettingsFor(kOptions);
    EXPECT_EQ(s->IsPrintModeFlag(), 0);
    // The writes add up through this test. Bit 4 at offset 456 turns the flag on, print mode 2
    // turns it off although the bit stays, and mode 1 is put back before the roll-paper check.
    s.Put<DWORD>(456, 4);
    EXPECT_EQ(s->IsPrintModeFlag(), 1);
    s.Put<short>(334, 2);
    EXPECT_EQ(s->IsPrintModeFlag(), 0);
    s.Put<short>(334, 1);
    EXPECT_EQ(s->IsRollPaperMode(), 1);
    EXPECT_EQ(s->IsColorPrintModeMethod2(), 0);
    // The method must be 2 and the option at 352 one of 6, 10, 11 or 12. Option 7 is the
    // counterexample, placed last so that a result stuck at 1 is noticed.
    s.Put<WORD>(344, 2);
    for (int option : {6, 10, 11, 12, 7}) {
        s.Put<int>(352, option);
        EXPECT_EQ(s->IsColorPrintModeMethod2(), option != 7) << option;
    }
    s.Put<short>(340, 0);
    EXPECT_EQ(s->IsRollPaperMode(), 0);
    Settings base = SettingsFor(kBase);
    base.Put<DWORD>(456, 4);
    EXPECT_EQ(base->IsPrintModeFlag(), 0);
    EXPECT_EQ(base->IsRollPaperMode(), 0);
}

// The roll-paper mode takes the roll bit of the print mode's second flag
// word; the print-mode flag of its first word does not stand in for it.
TEST(PrintModeQueries, RollPaperModeTakesTheSecondFlagWord) {
    Settings s = SettingsFor(L"QZDEMO-roll-mode.CFG");
    const struct {
        const char* what;
        // The colour mode has to be exactly 1. Row one meets both conditions, and each other row
        // changes one of them, so mode 2 fails just as monochrome 0 does.
        short printModeId, colorMode;
        int mode;
    } rows[] = {
        {"second word only", 1, 1, 1},
        {"first word only", 2, 1, 0},
        {"second word, monochrome", 1, 0, 0},
        {"second word, the third colour choice", 1, 2, 0},
    };
    for (const auto& row : rows) {
        s.Put<short>(334, row.printModeId);
        s.Put<short>(340, row.colorMode);
        EXPECT_EQ(s->IsRollPaperMode(), row.mode) << row.what;
    }
}

// The same print mode and colour on a model without the colour print-mode
// flag: never the roll-paper mode.
TEST(PrintModeQueries, RollPaperModeNeedsTheModelFlag) {
    Settings s = SettingsFor(L"QZDEMO-roll-mode-unflagged.CFG");
    // The values of the row that gives 1 in the test above, so the different answer can only come
    // from the model file.
    s.Put<short>(334, 1);
    s.Put<short>(340, 1);
    EXPECT_EQ(s->IsRollPaperMode(), 0);
}

// Block field 14 of the demo's colour and monochrome blocks has 0x200; the
// third blocks have no rules.
TEST(PrintModeQueries, Details) {
    Settings s = SettingsFor(kBase);
    for (short colorMode : {1, 0, 2}) {
        s.Put<short>(340, colorMode);
        EXPECT_EQ(s->GetPrintModeDetails(), colorMode == 2 ? 0 : 1) << colorMode;
    }
}

TEST(PrintModeQueries, DisplayKinds) {
    // The three arrays are read by position and must keep the same length. On these codes each
    // mapping is its own inverse: kBase swaps 0 with 12 and 2 with 4, while the extended model
    // swaps 0 with 10, 1 with 41 and 33 with 34. The unknown codes 3 and 99 come back unchanged.
    const int codes[] = {0, 1, 2, 4, 10, 12, 33, 34, 35, 36, 37, 38, 41, 42, 43, 46, 47, 48, 49, 50, 51, 3, 99};
    const int plain[] = {12, 1, 4, 2, 10, 0, 33, 34, 37, 38, 35, 36, 41, 43, 42, 47, 46, 49, 48, 51, 50, 3, 99};
    const int extension[] = {10, 41, 4, 2, 0, 12, 34, 33, 37, 38, 35, 36, 1, 43, 42, 47, 46, 49, 48, 51, 50, 3, 99};
    Settings base = SettingsFor(kBase);
    Settings ext = SettingsFor(kBorderlessExt);
    for (size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(base->GetItemDisplayKind(codes[i]), plain[i]) << codes[i];
        EXPECT_EQ(ext->GetItemDisplayKind(codes[i]), extension[i]) << codes[i];
    }
}

}  // namespace
