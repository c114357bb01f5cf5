// The media adjustment dialog: its edits, sign boxes, track bars and
// lists write the media bytes of the record; the defaults come from the
// media table by paper source; OK marks the record, Cancel puts it back.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "DialogTestSupport.h"
#include "pages/MediaAdjustDialog.h"
#include "settings/Data.h"
#include "sheets/PageFramework.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// The expectation is queued before the dialog opens, because RunSubDialog returns only once the
// dialog has ended. The step therefore has to close the dialog itself, by OK or Cancel, after it
// has done and read everything it needs.
INT_PTR RunMediaDialog(DialogPage& page, const std::function<void(HWND)>& step) {
    ModalDriver driver;
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) { step(dialog.window); });
    const INT_PTR result = RunSubDialog(page.window(), MediaAdjustDlgProc, kMediaAdjustTemplate);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    return result;
}

// Byte offsets of the values in the record.
constexpr size_t kA = 408, kC = 409, kD = 411, kE = 412, kF = 413, kB = 414, kDone = 415, kG = 416, kH = 417;

}  // namespace

// Each case runs on a fresh page, so no value carries over from the case before. The rows pin the
// limits: A stays within -50 to 20 and C stops at 70, while B stops at 20 and D is held between 1
// and 16. An edit shows the size without the sign, so -50 reads as 50. On the bar of A, position
// 30 gives 30 - 50 = -20. Flipping the sign of A at -40 would give 40, which is cut to 20.
TEST(MediaAdjustDialog, EditsSignBoxesTrackBarsAndListsWriteTheirBytes) {
    const struct {
        const char* name;
        std::function<void(CDevMode&)> start;
        std::function<void(HWND)> act;
        size_t offset;
        int value;  // the byte, signed for A and C
        // Rows for a bar or list with no edit of its own name A's edit here, which must still show
        // 0.
        int edit;   // and the edit's text after
        const wchar_t* text;
    } cases[] = {
        {"30 in A is 20", {}, [](HWND d) { act::Type(d, 2780, L"30"); }, kA, 20, 2780, L"20"},
        {"a minus and 60 in A is -50", {}, [](HWND d) { act::Type(d, 2780, L"-60"); }, kA, -50, 2780, L"50"},
        {"a lone minus in A holds -100", {}, [](HWND d) { act::Type(d, 2780, L"-"); }, kA, -100, 2780, L""},
        {"until A is left", {}, [](HWND d) { act::Type(d, 2780, L"-"); act::LeaveEdit(d, 2780); }, kA, 0, 2780, L"0"},
        {"the sign box of A at -40", [](CDevMode& m) { m.SetMediaAdjustA(-40); }, [](HWND d) { act::Click(d, 2790); },
         kA, 20, 2780, L"20"},
        {"the sign box of C", [](CDevMode& m) { m.SetMediaAdjustC(-33); }, [](HWND d) { act::Click(d, 2791); }, kC, 33,
         2782, L"33"},
        {"80 in C is 70", {}, [](HWND d) { act::Type(d, 2782, L"80"); }, kC, 70, 2782, L"70"},
        {"the track bar of A", {}, [](HWND d) { act::Slide(d, 2770, 30); }, kA, -20, 2780, L"20"},
        {"the track bar of B", {}, [](HWND d) { act::Slide(d, 2771, 12); }, kB, 12, 2781, L"12"},
        {"30 in B is 20", {}, [](HWND d) { act::Type(d, 2781, L"30"); }, kB, 20, 2781, L"20"},
        {"a negative B is 0 when left", {}, [](HWND d) { act::Type(d, 2781, L"-4"); act::LeaveEdit(d, 2781); }, kB, 0,
         2781, L"0"},
        {"0 in D is 1", {}, [](HWND d) { act::Type(d, 2783, L"0"); }, kD, 1, 2783, L"1"},
        {"99 in D is 16", {}, [](HWND d) { act::Type(d, 2783, L"99"); }, kD, 16, 2783, L"16"},
        {"the steps of E", [](CDevMode& m) { m.SetMediaAdjustE(25); }, [](HWND d) { act::Slide(d, 2773, 4); }, kE, 6,
         2780, L"0"},
        {"a list takes its entry once chosen", {}, [](HWND d) { act::Choose(d, 8214, 2, CBN_SELENDOK); }, kG, 2, 2780,
         L"0"},
        {"not while the selection only moves", {}, [](HWND d) { act::Choose(d, 8215, 3, CBN_SELCHANGE); }, kH, 0, 2780,
         L"0"},
        {"the third list", {}, [](HWND d) { act::Choose(d, 2766, 1, CBN_CLOSEUP); }, kF, 1, 2780, L"0"},
    };
    for (const auto& c : cases) {
        DialogPage page(kBase, c.start);
        std::wstring text;
        const INT_PTR result = RunMediaDialog(page, [&](HWND dialog) {
            c.act(dialog);
            // Read before OK is clicked, since the edit is gone once the dialog closes.
            text = look::Text(dialog, c.edit);
            act::Click(dialog, 2778);
        });
        EXPECT_EQ(result, IDOK) << c.name;
        const BYTE stored = page.record()[c.offset];
        // A negative value is stored as its two's complement byte: -50 is 206 in the record, and
        // the cast to signed char turns it back.
        EXPECT_EQ(c.offset == kA || c.offset == kC ? static_cast<int>(static_cast<signed char>(stored)) : stored, c.value)
            << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(page.record()[kDone] & 1, 1) << c.name << ": OK marks the record";
    }
}

// Higher values sit at lower positions. The pairs 75 and 74, 40 and 39, 20 and 19, and 8 and 7
// stand on either side of each change of step, so a limit moved by one fails here. The dialog is
// then opened with 25 to check that its bar shows the same step, 2.
TEST(MediaAdjustDialog, TheFiveStepsShowTheNearestStep) {
    const struct {
        int value, position;
    } cases[] = {{100, 0}, {75, 0}, {74, 1}, {40, 1}, {39, 2}, {25, 2}, {20, 2}, {19, 3}, {8, 3}, {7, 4}, {0, 4}};
    for (const auto& c : cases) EXPECT_EQ(MediaStepOf(c.value), c.position) << c.value;
    DialogPage page(kBase, [](CDevMode& m) { m.SetMediaAdjustE(25); });
    // Starts at a value no bar position has, so a step that never ran cannot pass.
    int shown = -1;
    RunMediaDialog(page, [&](HWND dialog) {
        shown = look::Position(dialog, 2773);
        act::Click(dialog, 2779);
    });
    EXPECT_EQ(shown, 2);
}

// The three plain-paper fields hold different numbers, so the expected bytes tell which field was
// taken. Sources 256 and 531 put the second field in G, the other plain-paper rows the first; H
// gets the third field for 4 and 258 and is 0 for 7.
TEST(MediaAdjustDialog, DefaultsComeFromTheMediaTableBySource) {
    // Plain paper of the dialogs' model: 1, 2 and 3 in its three fields; D
    // its byte +18 (1) for the source of the record's source index (the auto
    // sheet feeder), its byte +19 (2) for a special feed: the pic-rules
    // model's cutter (20, index 4), where plain paper's fields G and H are 0.
    const struct {
        int source;
        int g, h, d;
        // Rows that end after d use this model and source index 0; only the cutter row replaces
        // both.
        const wchar_t* model = kDialogsModel;
        short sourceIndex = 0;
    } cases[] = {{256, 2, 0, 1}, {531, 2, 0, 1}, {4, 1, 3, 1}, {258, 1, 3, 1}, {7, 1, 0, 1},
                 {20, 0, 0, 2, L"QZDEMO-pic-rules.CFG", 4}};
    for (const auto& c : cases) {
        DialogPage page(c.model, [&](CDevMode& m) {
            m.SetDefaultSource(static_cast<short>(c.source));
            m.SetSourceTableIndex(c.sourceIndex);
            m.SetMediaOptionForSource(9);
            // The values set from here on all differ from the expected defaults, so a byte that
            // the defaults button leaves alone shows up as a failure.
            m.SetMediaAdjustA(-9);
            m.SetMediaAdjustC(12);
            m.SetMediaAdjustE(30);
            m.SetMediaAdjustF(2);
            m.SetMediaAdjustB(7);
        });
        RunMediaDialog(page, [&](HWND dialog) {
            act::Click(dialog, 2767);
            act::Click(dialog, 2778);
        });
        const std::vector<BYTE>& r = page.record();
        EXPECT_EQ(r[kA], 0) << c.source;
        EXPECT_EQ(r[kB], 0) << c.source;
        EXPECT_EQ(r[kC], 0) << c.source;
        EXPECT_EQ(r[kD], c.d) << c.source;
        EXPECT_EQ(r[kE], 100) << c.source;
        EXPECT_EQ(r[kF], 0) << c.source;
        EXPECT_EQ(r[kG], c.g) << c.source;
        EXPECT_EQ(r[kH], c.h) << c.source;
    }
}

// Cancel is tried both as Escape and as the dialog's own button 2779. Each time A, B and then all
// the defaults are changed first, so there is something to put back. The last part ends with OK
// instead and expects the opposite for the loaded setting.
TEST(MediaAdjustDialog, CancelPutsBackTheRecord) {
    for (int cancel : {IDCANCEL, 2779}) {
        DialogPage page(kBase);
        page.shared.loadedSetting = 1;
        // This has to be a copy, because record() returns a reference to the live bytes that the
        // dialog writes; a reference would compare the record with itself.
        const std::vector<BYTE> before = page.record();
        RunMediaDialog(page, [&](HWND dialog) {
            act::Type(dialog, 2780, L"12");
            act::Slide(dialog, 2771, 5);
            act::Click(dialog, 2767);
            if (cancel == IDCANCEL)
                act::Escape(dialog);
            else
                act::Click(dialog, cancel);
        });
        EXPECT_EQ(page.record(), before) << cancel;
        EXPECT_EQ(page.shared.loadedSetting, 1) << "Cancel leaves the loaded setting";
        // The snapshot pointer must be null again after the dialog, so that nothing of this run is
        // left in the shared data.
        EXPECT_EQ(page.shared.subDialogSnapshot, nullptr);
    }
    DialogPage page(kBase);
    page.shared.loadedSetting = 1;
    RunMediaDialog(page, [](HWND dialog) { act::Click(dialog, 2778); });
    EXPECT_EQ(page.shared.loadedSetting, 0) << "OK forgets it";
}
