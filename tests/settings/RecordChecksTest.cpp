// The checks that the merge of a caller's record asks of the source, paper
// and duplex rules.
#include <gtest/gtest.h>

#include <functional>

#include "tests/common/SettingsSupport.h"

// Each row checks two things, the answer and the word left at offset 760. Every start gives
// SetDuplexMedia a 2. That word becomes 1 in the row where duplex 2 is accepted, and stays 2 for
// simplex and for both refusals.
TEST(RecordChecks, DuplexRequest) {
    const struct {
        const char* what;
        const wchar_t* model;
        std::function<void(CDevMode&)> start;
        int duplex, result;
        WORD word760;
    } cases[] = {
        {"simplex is always fine", kDuplex, [](CDevMode& r) { r.SetDuplexMedia(2); }, 1, 1, 2},
        {"duplex on a source that takes it", kDuplex, [](CDevMode& r) { r.SetDuplexMedia(2); }, 2, 1, 1},
        {"a source refusing the second kind", kDuplex,
         [](CDevMode& r) {
             r.SetDefaultSource(256);
             r.SetSourceTableIndex(2);
             r.SetDuplexMedia(2);
         },
         2, 0, 2},
        {"a media refusing the second kind", kDuplex,
         [](CDevMode& r) {
             r.SetMediaId(3);
             r.SetDuplexMedia(2);
         },
         3, 0, 2},
    };
    // Each row gets its own Settings, so a word changed by one request cannot reach the next row.
    for (const auto& c : cases) {
        Settings s = SettingsFor(c.model, c.start);
        EXPECT_EQ(s->CheckDuplexRequest(c.duplex), c.result) << c.what;
        EXPECT_EQ(s.At<WORD>(760), c.word760) << c.what;
    }
}

TEST(RecordChecks, SourceForMedia) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) { r.SetMediaId(3); });  // glossy
    EXPECT_EQ(s->CheckSourceForMedia(4), 0) << "the manual feed takes no glossy paper";
    EXPECT_EQ(s->CheckSourceForMedia(256), 1);
    // Changing offset 336 in place switches the media of the same object, so source 256, accepted
    // a line earlier, is now refused.
    s.Put<int>(336, 256);  // matte: not from the rear feeder
    EXPECT_EQ(s->CheckSourceForMedia(256), 0);
    // Here 0 is the number of the source found, whereas in the checks above it means refusal.
    EXPECT_EQ(s->FindSourceForMedia(), 0) << "the auto sheet feeder takes it";
}

TEST(RecordChecks, PaperRestrictions) {
    Settings s = SettingsFor(kOptions, [](CDevMode& r) { r.SetMediaOptionForRender(1); });
    // A4 goes first: byte 416 must still be 1 afterwards, or the 0 after paper 130 would prove
    // nothing.
    s->ApplyPaperRestrictions(9);
    EXPECT_EQ(s.At<BYTE>(416), 1) << "A4 restricts nothing";
    s->ApplyPaperRestrictions(130);
    EXPECT_EQ(s.At<BYTE>(416), 0) << "the photo paper resets option byte 416";
}

// The output paper of an incoming record becomes the source's default
// paper unless it is one the source feeds by its lower bit.
TEST(RecordChecks, MergeOutputPaper) {
    Settings incoming = SettingsFor(kBase, [](CDevMode& r) { r.SetPaperSize(5); });  // Legal
    Settings s = SettingsFor(kBase, [](CDevMode& r) { r.SetOutputPaper(1); });
    s->MergeOutputPaper(*incoming);
    // The expected paper depends on the machine's locale: 9 (A4) where it is metric, 1 (Letter)
    // elsewhere.
    EXPECT_EQ(s.At<WORD>(778), s->IsMetricLocale() ? 9 : 1);
    EXPECT_EQ(s.At<DWORD>(888), 0u) << "Legal has no record for the auto feeder";

    Settings kept = SettingsFor(kBase, [](CDevMode& r) { r.SetOutputPaper(11); });
    Settings a4 = SettingsFor(kBase);
    kept->MergeOutputPaper(*a4);
    EXPECT_EQ(kept.At<WORD>(778), 11) << "A4 is fed by the auto feeder: nothing changes";
}

TEST(RecordChecks, MediaDefaultsFollowTheSourceAndPrintMode) {
    Settings s = SettingsFor(kBase, [](CDevMode& r) { r.SetJobOptions(dmflags::JobOptionWord{0x8}); });
    s->RecomputeMediaDefaults();
    EXPECT_EQ(s.At<DWORD>(460) & 8, 0u);
    // Offset 468 is the one thing changed between the two calls, so it decides whether bit 8 at
    // offset 460 ends clear or set.
    s.Put<DWORD>(468, 1);
    s->RecomputeMediaDefaults();
    EXPECT_EQ(s.At<DWORD>(460) & 8, 8u);
}
