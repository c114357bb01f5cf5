// Media, paper and print-mode checks, the colour dialog's lists and the
// colour presets over the demo model and its scenarios: (settings, change)
// -> (list contents, notice, settings after).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "modeldata/CfgDatFlags.h"
#include "modeldata/DevModeFlags.h"
#include "sheets/ColorLists.h"
#include "sheets/ColorPresets.h"
#include "sheets/MediaChecks.h"
#include "tests/common/ColourPresetReference.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// A dialog of the lists and check boxes these routines fill.
struct ListPage {
    // The window and the context below point into this object, so it owns the settings for the
    // page's whole life and must stay where it was built. It is declared first because the
    // context's initialiser reads it.
    Settings settings;
    // Starts zeroed; the constructor fills in only the resource module, so the edit-state words
    // are zero until a test stores one.
    PageSharedData shared{};
    // Holds raw pointers to the data and the shared block above. Members are built in declaration
    // order, so moving this one ahead of them would hand out pointers to objects not yet built.
    PageContext context;
    HWND window = nullptr;

    // Builds the settings for a named model, with the record changed through adjust, and leaves
    // the rest to the other constructor. An empty adjust means the model's own record.
    explicit ListPage(const wchar_t* model, const std::function<void(CDevMode&)>& adjust = {})
        : ListPage(SettingsFor(model, adjust)) {}
    // Takes finished settings, as the region test does with those of a printer variant. The
    // context is built from the member, not from the parameter, which has been moved from by then.
    explicit ListPage(Settings taken) : settings(std::move(taken)), context{settings.data.get(), &shared, nullptr, nullptr} {
        shared.resourceModule = DemoResources();
        window = CreatePageWindow(300, 300);
        // Stores the context in the slot where a dialog keeps its user pointer, so that code
        // handed just the window can find it. The window class must reserve that slot, or the call
        // fails.
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&context));
        // The combo boxes lack the sort style, so entries stay in the order the routines add them,
        // which the tests compare. As drop-down lists they have no edit field: the selection is an
        // index or none.
        for (int id : {2004, 2102, 2125, 2128, 2184, 8113, 8501, 8503, 8571})
            CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // Check boxes start visible, enabled and unticked, so a test sees a change only where a
        // routine hides, disables or ticks one.
        for (int id : {2130, 2136, 2137, 2186, 8521, 25010, 2103, 2104, 2106, 2107})
            CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 50, 10, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // Labels start visible too. The tests expect 2183, 8112, 8500 and 8502 to be shown or
        // hidden together with lists 2184, 8113, 8501 and 8503; 2248 and 2216 belong to the fit
        // controls.
        for (int id : {2183, 8112, 8500, 8502, 2248, 2216})
            CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 10, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // Destroying the parent also destroys its child controls, including those a test adds later.
    // It runs before the members go, so the context the window points to is still alive.
    ~ListPage() { DestroyWindow(window); }
    CData* data() const { return settings.data.get(); }
    // Gives null for an id that has no control, as for box 25010 once a test has destroyed it.
    HWND Item(int id) const { return GetDlgItem(window, id); }
    // Reads the list back in display order. An empty list gives an empty vector.
    std::vector<std::wstring> Entries(int id) const {
        std::vector<std::wstring> out;
        LRESULT count = SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // CB_GETLBTEXT takes no buffer size, so an entry must fit in 299 characters and its
            // terminator.
            wchar_t text[300] = {};
            SendMessageW(Item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    std::wstring Selected(int id) const {
        LRESULT at = SendMessageW(Item(id), CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers -1 when nothing is selected. The tables of expected values write
        // that state as "(none)".
        if (at < 0) return L"(none)";
        wchar_t text[300] = {};
        SendMessageW(Item(id), CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // The value the filling routine attached to the entry, such as a media index. An entry that
    // does not exist gives -1.
    LPARAM DataOf(int id, int entry) const { return SendMessageW(Item(id), CB_GETITEMDATA, entry, 0); }
    bool Checked(int id) const { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
    // Reads the control's own style bit. IsWindowVisible would also depend on whether the parent
    // window is shown.
    bool Shown(int id) const { return (GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so a test that wants the change handled
    // calls the handler itself. Entry -1 clears the selection.
    void Select(int id, int entry) { SendMessageW(Item(id), CB_SETCURSEL, entry, 0); }
};

}  // namespace

// Each case sets the record's colour word and media id, fills one list and reads back its entries,
// selection and item data. The kind picks both the list and the rule for the selection.
TEST(MediaChecks, MediaListByKindAndColourChoice) {
    const std::wstring plain = DemoText(1100), glossy = DemoText(1101), matte = DemoText(4850);
    const struct {
        const char* name;
        const wchar_t* model;
        INT16 color;
        // Kinds 0, 2 and 3 fill list 2004, and kind 1 fills list 2125.
        int kind;
        int list;
        // The single-entry lists hold just glossy paper, whose media index is 1, so their one
        // entry must carry 1. In the full lists the index equals the position.
        std::vector<std::wstring> entries;
        // With colour word 2 the list holds glossy paper alone while the record still names media
        // id 1, which is plain paper. Kind 0 then selects nothing, whereas kind 3 selects glossy
        // paper.
        std::wstring selected;
        // An id, not an index: glossy paper has id 3 but index 1.
        DWORD media = 1;  // of the record, with its print mode of id 1
        int settingsMode = -1;  // -1: the record's own
    } cases[] = {
        {"colour, main page", kBase, 1, 0, 2004, {plain, glossy, matte}, plain},
        // Glossy paper's print mode: its media is chosen, not the first.
        {"colour dialog, glossy", kBase, 1, 1, 2125, {plain, glossy, matte}, glossy, 3},
        {"colour dialog's media on the main page, glossy", kBase, 1, 3, 2004, {plain, glossy, matte}, glossy, 3},
        {"main page, glossy", kBase, 1, 0, 2004, {plain, glossy, matte}, glossy, 3},
        {"main page, glossy, colour-management mode 5", kBase, 1, 0, 2004, {plain, glossy, matte}, glossy, 3, 5},
        {"monochrome, main page", kBase, 0, 0, 2004, {plain, glossy, matte}, plain},
        {"third choice served by glossy only", kColorPresets, 2, 0, 2004, {glossy}, L"(none)"},
        {"colour dialog", kBase, 1, 1, 2125, {plain, glossy, matte}, plain},
        {"colour dialog, third choice", kColorPresets, 2, 3, 2004, {glossy}, glossy},
        {"custom list of the main page", kBase, 1, 2, 2004, {plain, glossy, matte}, plain},
    };
    for (const auto& c : cases) {
        ListPage page(c.model, [&](CDevMode& record) {
            record.SetColorModeWord(c.color);
            record.SetMediaId(c.media);
        });
        // Applied to the finished data object and not through the record, so it has to come after
        // the page is built and before the list is filled.
        if (c.settingsMode >= 0) page.data()->SetSettingsMode(c.settingsMode);
        FillMediaList(page.window, &page.context, c.kind);
        EXPECT_EQ(page.Entries(c.list), c.entries) << c.name;
        EXPECT_EQ(page.Selected(c.list), c.selected) << c.name;
        // The item data is the media index.
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(page.DataOf(c.list, static_cast<int>(i)), c.entries.size() == 1 ? 1 : static_cast<LPARAM>(i))
                << c.name;
    }
    // A negative kind leaves the list as it was.
    ListPage page(kBase);
    // If the call cleared the list before looking at the kind, this entry would be lost.
    SendMessageW(page.Item(2004), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"kept"));
    FillMediaList(page.window, &page.context, -1);
    EXPECT_EQ(page.Entries(2004), std::vector<std::wstring>{L"kept"});
}

TEST(MediaChecks, ColourChoicesOfTheMedia) {
    ListPage base(kBase);
    // The base model answers 3 both by its entries and by its records; the two counts have to
    // agree here.
    EXPECT_EQ(ColorFlagsForEntries(base.data()), 3);
    EXPECT_EQ(ColorFlagsForRecords(base.data()), 3);
    EXPECT_EQ(MediaAllowed(base.window, &base.context, base.data(), 0), 1);
    EXPECT_EQ(MediaFitsMode(&base.context, 0, 1), 1);
    // The base model lists media indexes 0 to 2, so 4 lies past the end and -1 before the start.
    // Both are answered with 0.
    EXPECT_EQ(MediaFitsMode(&base.context, 4, 1), 0);
    EXPECT_EQ(MediaFitsMode(&base.context, -1, 1), 0);
    // Starts with text of its own, so a call that left the buffer alone would fail the comparison
    // below.
    wchar_t text[MAX_PATH] = L"x";
    EXPECT_EQ(GetMediaText(&base.context, base.data()->GetPrintModeIndex(), text), 1);
    EXPECT_EQ(std::wstring(text), DemoText(1100));
}

// Runs each notice on the flagged scenario through a scripted message box, then all five on the
// base model, where none may appear.
TEST(MediaChecks, NoticesOnlyWhenTheTablesAskForThem) {
    // The page-checks scenario flags plain paper, its standard colour mode
    // and A4; its rear feeder keeps the paper notice away.
    using Notice = void (*)(HWND, PageContext*);
    const std::wstring plain = DemoText(1100);
    ListPage probe(kPageChecks);
    // The two model notices use the model name as their caption, while the media and paper notices
    // use the name of the media.
    const std::wstring model = probe.data()->GetModelNamePtr();
    const struct {
        const char* name;
        // The five notices share one signature, so a function pointer is enough to run them
        // through the same steps.
        Notice notice;
        INT16 source;
        // An empty text means that no message box is expected; caption and style are then not
        // looked at.
        std::wstring text, caption;
        UINT style;
    } cases[] = {
        {"media notice", MediaNoteMessage, 0, DemoText(8138), plain, MB_OK},
        {"paper notice", MediaPaperMessage, 0, DemoText(8137), plain, MB_OK},
        {"paper notice, source that keeps it away", MediaPaperMessage, 2, L"", L"", 0},
        {"model notice of the print mode", QualityMessage, 0, DemoText(2039), model, MB_OK},
        {"mode note", PrintModeNote, 0, DemoText(1281), DemoText(1280), MB_ICONINFORMATION},
        {"model note of the paper", PaperNoteMessage, 0, DemoText(2037), model, MB_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPage flagged(kPageChecks);
        // Offset 324 of the settings holds the index of the source. It is written straight into
        // the block, so the notice reads the new source without any refresh.
        flagged.settings.Put<INT16>(324, c.source);
        ModalDriver driver;
        // The answer has to be queued before the call below, because a message box is modal and
        // the call does not return until someone presses a button.
        if (!c.text.empty()) driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
        c.notice(flagged.window, &flagged.context);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        if (c.text.empty()) {
            EXPECT_TRUE(driver.seen().empty());
            continue;
        }
        // An assertion that ends the test, since the next lines index the first entry of what was
        // seen.
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_EQ(driver.seen()[0].text, c.text);
        EXPECT_EQ(driver.seen()[0].caption, c.caption);
        EXPECT_EQ(driver.seen()[0].style, c.style);
    }

    // One driver with nothing queued covers all five calls, so a box from any of them fails the
    // checks below.
    ListPage page(kBase);
    ModalDriver driver;
    MediaNoteMessage(page.window, &page.context);
    MediaPaperMessage(page.window, &page.context);
    QualityMessage(page.window, &page.context);
    PrintModeNote(page.window, &page.context);
    PaperNoteMessage(page.window, &page.context);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_TRUE(driver.seen().empty());
    EXPECT_EQ(GetCurrentPaperFlags(&page.context) & 0x100, 0u);
    EXPECT_EQ(IsFitForced(page.data()), 0);
    // Media 0 of the base model asks for neither a fit nor a change of the two-sided words, so
    // this call and the next two report 0.
    EXPECT_EQ(AdjustFitMode(&page.context, 0), 0);
    EXPECT_EQ(SyncOptionWordsOn(page.window, &page.context, page.data(), 0), 0);
    EXPECT_EQ(SyncOptionWordsOff(page.window, &page.context, page.data(), 0), 0);
    // The base model's source as set up here is not borderless: the answer is 0 and the box stays
    // enabled.
    EXPECT_EQ(DisableInkOption1ForBorderless(page.window, &page.context), 0);
    EXPECT_TRUE(IsWindowEnabled(page.Item(2130)));
}

// The current paper's flags are the output paper's when the page is printed
// on another paper: page-checks' A4 carries the model note, Letter does not.
TEST(MediaChecks, CurrentPaperFlagsOfTheOutputPaper) {
    // The settings hold the paper as an index into the model's papers, while the record's output
    // paper is a Windows paper id. A4 is therefore index 0 but id 9, and Letter index 1 but id 1.
    constexpr INT16 kA4Index = 0, kLetterIndex = 1;
    constexpr short kA4Id = 9, kLetterId = 1;
    const struct {
        const char* name;
        INT16 paper;
        // In the first two cases this names the other paper although the page prints on its own.
        // Using it without looking at the layout flag would turn both results round.
        short output;
        bool otherPaper;
        bool note;
    } cases[] = {
        {"A4, on itself", kA4Index, kLetterId, false, true},
        {"Letter, on itself", kLetterIndex, kA4Id, false, false},
        {"Letter on A4", kLetterIndex, kA4Id, true, true},
        {"A4 on Letter", kA4Index, kLetterId, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPage page(kPageChecks);
        // The view works directly on the record's bytes, so what it sets is in the settings at
        // once and needs no copying back.
        CDevMode view(reinterpret_cast<DEVMODEW*>(page.settings.record.data()));
        page.settings.Put<INT16>(322, c.paper);
        view.SetOutputPaper(c.output);
        // Replaces the whole layout word. Without another paper it becomes zero, and the output
        // paper's id must then be ignored.
        view.SetLayoutFlags(c.otherPaper ? dmflags::layout::kOutputPaper : dmflags::LayoutWord{});
        EXPECT_EQ((GetCurrentPaperFlags(&page.context) & cfgflags::paper::kModelNote) != 0, c.note);
    }
}

// Media-fit scenario: glossy paper (media 1) asks for the fit of the
// manual feed (group 4) and of the borderless sheet feeder (group 0x10, but
// borderless), and sets the two-sided words at their first mode; matte
// paper (media 2) clears them.
constexpr wchar_t kMediaFit[] = L"QZDEMO-media-fit.CFG";
// These are media indexes. The ids differ: glossy paper is index 1 with id 3, and matte paper
// index 2 with id 256.
constexpr int kPlainMedia = 0, kGlossyMedia = 1, kMatteMedia = 2;

// A media is refused on the source of the source index (its record check),
// then on the record's default source unless the source index's paper
// entry takes any media (neither of its bits 0x100 and 1). Matte paper
// takes the sheet feeder, not the rear feeder; the paper-page scenario's
// sheet feeder is of group 0x10, whose entry does not take any media.
TEST(MediaChecks, MediaAllowedOnTheSourceAndTheDefaultSource) {
    constexpr int kMatte = 2;
    const struct {
        const char* name;
        const wchar_t* model;
        // The source is named twice, as an index in the settings and as an id in the record.
        // Giving them different sources shows which check decides.
        INT16 sourceIndex;
        short defaultSource;
        // With index 0 and default source 256, matte paper passes the sheet feeder's check. The
        // base model's entry takes any media, so the second check is skipped and the answer is 1.
        // The paper-page entry does not, so the rear feeder is checked as well and refuses: 0.
        int allowed;
    } cases[] = {
        {"sheet feeder", kBase, 0, 7, 1},
        {"rear feeder", kBase, 2, 256, 0},
        {"rear feeder named, sheet feeder's entry takes any", kBase, 0, 256, 1},
        {"rear feeder named, group 0x10 entry", L"QZDEMO-paper-page.CFG", 0, 256, 0},
        {"group 0x10 sheet feeder", L"QZDEMO-paper-page.CFG", 0, 7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPage page(c.model);
        int matteId = 0;
        ASSERT_TRUE(page.data()->GetMediaRecordId(kMatte, &matteId));
        // Matte paper's id happens to equal the rear feeder's source id, 256. They are separate
        // numberings, and neither stands for the other.
        ASSERT_EQ(matteId, 256);
        page.settings.Put<INT16>(324, c.sourceIndex);
        CDevMode(reinterpret_cast<DEVMODEW*>(page.settings.record.data())).SetDefaultSource(c.defaultSource);
        EXPECT_EQ(MediaAllowed(page.window, &page.context, page.data(), kMatte), c.allowed);
        // The media list of the print modes leaves out what is refused.
        FillMediaList(page.window, &page.context, 3);
        // Looks for the item data instead of the text, because the data is the media index
        // whatever the entry's position after others have been left out.
        bool listed = false;
        for (int i = 0, n = static_cast<int>(page.Entries(2004).size()); i < n; ++i) listed |= page.DataOf(2004, i) == kMatte;
        // The list must agree with the direct check above, in both directions.
        EXPECT_EQ(listed, c.allowed == 1);
    }
}

// A fit needs both a media that asks for it and a source of the right group that is not
// borderless. Glossy paper on source 3 meets this; each other case breaks one condition.
TEST(MediaChecks, FitModeOfTheMediaAndSource) {
    const struct {
        const char* name;
        int media;
        INT16 source;
        int result;
    } cases[] = {
        {"glossy, manual feed", kGlossyMedia, 3, 1},
        {"glossy, rear feeder of group 2", kGlossyMedia, 2, 0},
        {"glossy, borderless feeder of group 0x10", kGlossyMedia, 1, 0},
        {"plain, manual feed", kPlainMedia, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPage page(kMediaFit);
        int glossyId = 0;
        ASSERT_TRUE(page.data()->GetMediaRecordId(kGlossyMedia, &glossyId));
        // Pins the scenario itself: if index 1 were no longer glossy paper, the cases below would
        // test something else.
        ASSERT_EQ(glossyId, 3);
        page.settings.Put<INT16>(324, c.source);
        // The rotated margins' bit, which fit mode 2 clears, starts set.
        page.settings.Put<DWORD>(884, page.settings.At<DWORD>(884) | 2u);
        // The answer and the bit go together: 1 means the bit was cleared, 0 means it was left
        // set.
        EXPECT_EQ(AdjustFitMode(&page.context, c.media), c.result);
        EXPECT_EQ((page.settings.At<DWORD>(884) & 2u) == 0, c.result == 1);
    }
}

TEST(MediaChecks, TwoSidedWordsOfTheMedia) {
    // Chooses which of the two routines a case runs.
    enum Sync { kOn, kOff };
    const struct {
        const char* name;
        Sync sync;
        int media;
        DWORD before, after;  // the two-sided words (bits 1 and 2)
        // Tells whether the media has such a rule, not whether the words changed. Glossy paper
        // without a mode answers 1 although 0 stays 0, and plain paper answers 0.
        int result;
    } cases[] = {
        {"glossy at the first mode: both set", kOn, kGlossyMedia, 1, 3, 1},
        {"glossy without a mode: left", kOn, kGlossyMedia, 0, 0, 1},
        {"glossy at both: left", kOn, kGlossyMedia, 3, 3, 1},
        {"plain: left", kOn, kPlainMedia, 1, 1, 0},
        {"matte with both: cleared", kOff, kMatteMedia, 3, 0, 1},
        {"matte at the first mode: cleared", kOff, kMatteMedia, 1, 0, 1},
        {"matte without a mode", kOff, kMatteMedia, 0, 0, 1},
        {"plain: left", kOff, kPlainMedia, 3, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPage page(kMediaFit);
        CDevMode view(reinterpret_cast<DEVMODEW*>(page.settings.record.data()));
        // Writes the whole word, so no bits beyond those of the case are set when the routine
        // starts.
        view.SetSourceOptions(c.before);
        // Switching on only completes a mode that is already there: glossy paper turns 1 into 3
        // but leaves 0 alone. Switching off clears 1 and 3 alike for matte paper.
        const int result = c.sync == kOn ? SyncOptionWordsOn(page.window, &page.context, page.data(), c.media)
                                         : SyncOptionWordsOff(page.window, &page.context, page.data(), c.media);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(view.GetSourceOptions() & 3u, c.after);
    }
}

// Ink option box 2130 is disabled on a borderless source (the auto sheet
// feeder's borderless counterpart, index 1), unless the model keeps every
// source bit, which answers 1 and leaves the box.
TEST(MediaChecks, InkOptionBoxOnABorderlessSource) {
    const struct {
        const char* name;
        const wchar_t* model;
        INT16 source;
        // The answer alone does not tell the state of the box. On the borderless source both
        // models give 1, but only the base model disables it, which is why the two are checked
        // separately.
        int result;
        bool enabled;
    } cases[] = {
        {"borderless sheet feeder", kBase, 1, 1, false},
        {"rear feeder", kBase, 2, 0, true},
        {"manual feed", kBase, 3, 0, true},
        {"a model that keeps every source bit, borderless", L"QZDEMO-options.CFG", 1, 1, true},
        {"a model that keeps every source bit, rear", L"QZDEMO-options.CFG", 2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPage page(c.model);
        // The page is new for each case, so the box starts enabled and a disabled box can only
        // come from the call below.
        page.settings.Put<INT16>(324, c.source);
        EXPECT_EQ(DisableInkOption1ForBorderless(page.window, &page.context), c.result);
        EXPECT_EQ(IsWindowEnabled(page.Item(2130)) != FALSE, c.enabled);
    }
}

// Checks three results of one call: the return value, which controls remain shown, and the fit
// bit. The paper's fit choice, the source, the model and the apply flag all have a say.
TEST(MediaChecks, FitControlsFollowTheOutputPaper) {
    constexpr wchar_t kFitChoice[] = L"QZDEMO-fit-choice.CFG";
    // Page-checks scenario: Letter, 4 x 6 and A5 carry fit choices 1, 0 and
    // 2; the auto sheet feeder (0) is of group 1, the rear feeder (2) is
    // not, the manual feed (3) forces the fit. Fit bit 2 of the print
    // options: -1 for unchanged.
    constexpr INT16 kA4 = 0, kLetter = 1, kPhoto = 2, kA5 = 4;
    constexpr INT16 kAuto = 0, kRear = 2, kManual = 3;
    const struct {
        const char* name;
        const wchar_t* model;
        INT16 source, paper;
        // With FALSE the call still works out its answer but changes neither the controls nor the
        // fit bit, as the two A5 cases show.
        BOOL apply;
        // In these cases 1 goes with the fit being set, except for the model that leaves the fit
        // alone: it answers 1 and the bit stays as it was.
        int result;
        // The first covers controls 2248 and 2216, the second 2224 to 2228. A paper's choice can
        // hide the first pair alone, while a source of group 1 hides both sets.
        bool fitShown, othersShown;
        int fitBit;
        // Only the last case changes this, to 259, the id of the borderless sheet feeder. The
        // source index still names the rear feeder there, so the record alone brings about the
        // different result.
        short defaultSource = 7;  // the record's source id
    } cases[] = {
        {"a paper without fit choices", kPageChecks, kRear, kA4, TRUE, 0, true, true, -1},
        {"choice 0: fit, shown", kPageChecks, kRear, kPhoto, TRUE, 1, true, true, 1},
        {"choice 1: fit, hidden", kPageChecks, kRear, kLetter, TRUE, 1, false, true, 1},
        {"choice 2: no fit, hidden", kPageChecks, kRear, kA5, TRUE, 0, false, true, 0},
        {"not applied: the controls and the fit stay", kPageChecks, kRear, kA5, FALSE, 0, true, true, -1},
        {"a source of group 1 hides every control", kPageChecks, kAuto, kPhoto, TRUE, 1, false, false, 1},
        {"a source that forces the fit", kPageChecks, kManual, kPhoto, TRUE, 0, false, true, 0},
        {"a model that leaves the fit alone", kPlus, kRear, kA5, TRUE, 1, true, true, -1},
        // The fit-choice scenario gives A5 choice 3.
        {"choice 3: no fit, shown", kFitChoice, kRear, kA5, TRUE, 0, true, true, 0},
        {"choice 3, not applied: the controls and the fit stay", kFitChoice, kRear, kA5, FALSE, 0, true, true, -1},
        // The record names the borderless sheet feeder: no fit, whatever
        // the source index's rules.
        {"a borderless default source", kPageChecks, kRear, kA4, TRUE, 0, true, true, 0, 259},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPage page(c.model);
        // The common page lacks these five controls, so they are added here. As children of its
        // window they are destroyed with it.
        for (int id : {2224, 2225, 2226, 2227, 2228})
            CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 10, page.window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        page.settings.Put<INT16>(324, c.source);
        page.settings.Put<INT16>(322, c.paper);
        CDevMode(reinterpret_cast<DEVMODEW*>(page.settings.record.data())).SetDefaultSource(c.defaultSource);
        // Clears bits 2 and 8 (0xA) of the word at offset 888. Bit 8 is the one the print-area
        // test sets to get percent scaling, so the cases start without it.
        page.settings.Put<DWORD>(888, page.settings.At<DWORD>(888) & ~0xAu);
        // The fit bit starts opposite to what the case expects of it.
        DWORD before = page.settings.At<DWORD>(884);
        // For an expected 1 the bit starts clear. For an expected 0, and for "unchanged", it
        // starts set, so a routine that wrongly cleared it would be noticed.
        before = c.fitBit == 1 ? before & ~2u : before | 2u;
        page.settings.Put<DWORD>(884, before);
        EXPECT_EQ(RefreshFitControls(page.window, &page.context, c.apply), c.result);
        for (int id : {2248, 2216}) EXPECT_EQ(page.Shown(id), c.fitShown) << id;
        for (int id : {2224, 2225, 2226, 2227, 2228}) EXPECT_EQ(page.Shown(id), c.othersShown) << id;
        const DWORD after = page.settings.At<DWORD>(884);
        // For an unchanged fit the bit is compared with its starting state, otherwise with the
        // value of the case.
        if (c.fitBit < 0)
            EXPECT_EQ(after & 2, before & 2);
        else
            EXPECT_EQ((after & 2) != 0, c.fitBit == 1);
    }
}

// Without percent scaling the call answers 1 and shows nothing. With it, the message appears and
// the answer after OK is 0.
TEST(MediaChecks, PrintAreaNoticeOnlyForPercentScaling) {
    ListPage page(kBase);
    {
        // This driver has a block of its own, so it is gone before the second one is created.
        ModalDriver driver;
        EXPECT_EQ(ShowPrintAreaMessage(page.window, &page.context, 85), 1);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_TRUE(driver.seen().empty());
    }
    // Bit 8 of the word at offset 888 turns percent scaling on, the sole difference from the call
    // above.
    page.settings.Put<DWORD>(888, page.settings.At<DWORD>(888) | 8);
    ModalDriver driver;
    driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
    EXPECT_EQ(ShowPrintAreaMessage(page.window, &page.context, 85), 0);
    ASSERT_TRUE(driver.Done()) << driver.Report();
    // The percentage passed in, 85, stands on a new line between the two resource texts.
    EXPECT_EQ(driver.seen()[0].text, DemoText(8033) + L"\n85" + DemoText(8034));
    EXPECT_EQ(driver.seen()[0].caption, DemoText(8031));
}

TEST(ColorLists, EditStateAndAdjustValues) {
    ListPage page(kBase);
    const struct {
        // Pairs a control id with the word that keeps its state. The ids are not consecutive, so
        // the word cannot be worked out from the id.
        int control, word;
    } words[] = {{2080, 0}, {2085, 5}, {8510, 6}, {8514, 10}, {8557, 11}, {8560, 12}};
    for (const auto& w : words) {
        // Each control stores a value of its own, such as 0x8006 for word 6, so a write to the
        // wrong word would show.
        StoreEditState(w.control, &page.context, 0x8000 + w.word);
        EXPECT_EQ(page.shared.editState[w.word], 0x8000 + w.word) << w.control;
    }
    // Taken after the known controls have stored their words. Ids 2086 and 9999 have no word, and
    // storing for them must leave every one of these as it is.
    UINT16 before[kEditStateWords];
    memcpy(before, page.shared.editState, sizeof before);
    StoreEditState(2086, &page.context, 1);
    StoreEditState(9999, &page.context, 1);
    EXPECT_EQ(memcmp(before, page.shared.editState, sizeof before), 0);

    const struct {
        // Some controls store the value with its sign turned: 5 from 2093 becomes -5 at index 3,
        // and -4 from 2085 becomes 4 at index 5. Others keep it, as 8544 does with -2 at index 8.
        int control, value, index, stored;
    } values[] = {{2080, 7, 0, 7}, {2093, 5, 3, -5}, {2085, -4, 5, 4}, {8541, 3, 1, 3}, {8512, 6, 6, 6},
                  {8544, -2, 8, -2}};
    for (const auto& v : values) {
        SetAdjustValueForControl(&page.context, v.control, v.value);
        EXPECT_EQ(page.data()->GetColorAdjustValue(v.index), v.stored) << v.control;
    }
}

TEST(ColorLists, QualityListOfTheChosenMedia) {
    // The ticket scenario gives plain paper a third quality (photo) that
    // glossy paper lacks.
    const std::wstring kTicket = L"QZDEMO-ticket.CFG";
    const std::wstring standard = DemoText(1200), fine = DemoText(1201), photo = DemoText(1213);
    const struct {
        const char* name;
        std::wstring model;
        std::wstring media;  // chosen in the media list; empty: none
        std::vector<std::wstring> entries;
        std::wstring selected;
    } cases[] = {
        {"plain paper", kBase, DemoText(1100), {standard, fine}, standard},
        {"plain paper with a photo quality", kTicket, DemoText(1100), {standard, fine, photo}, standard},
        {"glossy paper has no photo quality", kTicket, DemoText(1101), {standard, fine}, standard},
        {"no media chosen", kBase, L"", {}, L"(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListPage page(c.model.c_str());
        // The quality list depends on what is selected in the media list, so that list has to be
        // filled and a choice made in it first.
        FillMediaList(page.window, &page.context, 1);
        // Starting at -1 searches the list from its first entry. A text that is not there also
        // gives -1, which the assertion below keeps apart from a case that wants no media.
        const LRESULT at = c.media.empty() ? -1
                                           : SendMessageW(page.Item(kColorMediaList), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                          reinterpret_cast<LPARAM>(c.media.c_str()));
        ASSERT_TRUE(c.media.empty() || at >= 0);
        // For a case without media this passes -1 and so removes the selection that filling the
        // list has made.
        page.Select(kColorMediaList, static_cast<int>(at));
        // Must be gone afterwards even when no media is chosen, so the list has to be emptied
        // before the selection is looked at.
        SendMessageW(page.Item(kQualityList), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"left over"));
        FillQualityList(page.window, &page.context);
        EXPECT_EQ(page.Entries(kQualityList), c.entries);
        EXPECT_EQ(page.Selected(kQualityList), c.selected);
        // The item data is the quality's index.
        for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(page.DataOf(kQualityList, static_cast<int>(i)), static_cast<LPARAM>(i));
    }
}

TEST(ColorLists, GammaLists) {
    const struct {
        const char* name;
        const wchar_t* model;
        // Gamma is kept in hundredths, so 180 selects "1.8". In the plain list a value without an
        // entry, such as 170, falls back to "1.5".
        WORD treatment, gamma;
        // Treatment 7 on the advanced model fills list 8503; the base model's cases look at list
        // 2184.
        int list;
        std::vector<std::wstring> entries;
        std::wstring selected;
        bool shown;
    } cases[] = {
        {"plain list", kBase, 0, 180, 2184, {L"1.5", L"1.8", L"2.2"}, L"1.8", true},
        {"plain list, default", kBase, 0, 170, 2184, {L"1.5", L"1.8", L"2.2"}, L"1.5", true},
        {"advanced list", kColorPresets, 7, 200, 8503, {L"1.6", L"1.8 (standard)", L"2.0", L"2.2", L"2.4"}, L"2.0", true},
        // Any other value has the text of 2.2.
        {"advanced list, other value", kColorPresets, 7, 150, 8503,
         {L"1.6", L"1.8 (standard)", L"2.0", L"2.2", L"2.4"}, L"2.2", true},
        {"other treatment hides it", kBase, 5, 180, 2184, {}, L"(none)", false},
    };
    for (const auto& c : cases) {
        ListPage page(c.model, [&](CDevMode& record) {
            record.SetColorAdjustMethod(c.treatment);
            record.SetGamma(c.gamma);
        });
        FillGammaList(page.window, &page.context);
        EXPECT_EQ(page.Entries(c.list), c.entries) << c.name;
        EXPECT_EQ(page.Selected(c.list), c.selected) << c.name;
        EXPECT_EQ(page.Shown(c.list), c.shown) << c.name;
        // The label must follow its list, since a label left behind would name a control that is
        // not there.
        EXPECT_EQ(page.Shown(c.list == 2184 ? 2183 : 8502), c.shown) << c.name;
    }
    // The default gamma, 1.5, is not in the advanced list: no entry.
    ListPage advanced(kColorPresets, [](CDevMode& record) { record.SetColorAdjustMethod(7); });
    // The advanced list has entries 0 to 4, so 5 is one past the end and selects nothing.
    EXPECT_EQ(DefaultGammaIndex(&advanced.context), 5);
    ListPage plain(kBase);
    // The plain list begins with 1.5, so its default is entry 0.
    EXPECT_EQ(DefaultGammaIndex(&plain.context), 0);
}

TEST(ColorLists, ColourModeListAndToneControls) {
    {
        ListPage page(kColorPresets);  // advanced colour: the list stays empty
        FillColorModeList(page.window, &page.context);
        EXPECT_TRUE(page.Entries(2102).empty());
        // Although no list is offered, the option word reads 6 afterwards, the value that the
        // first entry carries on other models.
        EXPECT_EQ(page.data()->GetOptionWord9(), 6);
    }
    ListPage page(kBase, [](CDevMode& record) { record.SetOptionWord9(7); });
    FillColorModeList(page.window, &page.context);
    // The region comes from the demo data, so both shapes of the list are accepted. Word 7 selects
    // the last of three entries in one and the middle of five in the other.
    int region = page.data()->GetRegionSetting();
    if (region == 0 || region == 3) {
        EXPECT_EQ(page.Entries(2102), (std::vector<std::wstring>{DemoText(1726), DemoText(1723), DemoText(1724)}));
        EXPECT_EQ(page.Selected(2102), DemoText(1724));
    } else {
        EXPECT_EQ(page.Entries(2102),
                  (std::vector<std::wstring>{DemoText(1726), DemoText(1723), DemoText(1727), DemoText(1729), DemoText(1728)}));
        EXPECT_EQ(page.Selected(2102), DemoText(1727));
    }
    EXPECT_EQ(page.DataOf(2102, 0), 6);

    // Both values run on the same page, so the second pass has to undo what the first one did to
    // the box and the four controls.
    for (DWORD tone : {0u, 1u}) {
        // The tone word works the other way round from the box: 0 ticks it and enables the
        // controls, 1 clears it and disables them.
        page.settings.Put<DWORD>(356, tone);
        RefreshToneControls(page.window, &page.context);
        EXPECT_EQ(page.Checked(25010), tone == 0);
        for (int id : {2103, 2104, 2106, 2107}) EXPECT_EQ(IsWindowEnabled(page.Item(id)) != 0, tone == 0) << id;
    }
}

// The colour-mode list by the region of the driver data file: regions 0
// (none) and 3 (J) offer three entries, the others five; words 8 and 9
// select their own entries only outside regions 0 and 3, and any other
// word selects 1759, which the list does not hold.
TEST(ColorLists, ColourModeListByRegion) {
    const std::vector<std::wstring> plain = {DemoText(1726), DemoText(1723), DemoText(1724)};
    const std::vector<std::wstring> full = {DemoText(1726), DemoText(1723), DemoText(1727), DemoText(1729),
                                            DemoText(1728)};
    const std::wstring none = L"(none)";
    // The words that select nothing depend on this text being absent. If it joined the list,
    // "(none)" would no longer be the right expectation.
    ASSERT_EQ(std::find(full.begin(), full.end(), DemoText(1759)), full.end());
    const struct {
        const wchar_t* printer;
        const wchar_t* region;  // nullptr: no key
        // A letter without a region of its own, such as X, gives the same three entries as a
        // missing key.
        bool plain;
    } regions[] = {{L"RegionNone", nullptr, true}, {L"RegionA", L"A", false}, {L"RegionW", L"W", false},
                   {L"RegionJ", L"J", true},       {L"RegionP", L"P", false}, {L"RegionL", L"L", false},
                   {L"RegionOther", L"X", true}};
    for (const auto& r : regions) {
        SCOPED_TRACE(r.printer);
        // Starts without a value, which stands for a missing key; a region letter is filled in
        // only where the case has one.
        DataFileChange change{L"Region Setting", L"Region", std::nullopt};
        if (r.region) change.value = r.region;
        const std::wstring printer = VariantPrinter(r.printer, {change});
        const struct {
            DWORD word;
            // One word can need two expectations: 8 selects an entry in the five-entry list and
            // nothing in the three-entry one, and 7 selects a different text in each.
            std::wstring plainSelected, fullSelected;
        } words[] = {{3, DemoText(1723), DemoText(1723)}, {6, DemoText(1726), DemoText(1726)},
                     {7, DemoText(1724), DemoText(1727)}, {8, none, DemoText(1728)},
                     {9, none, DemoText(1729)},           {0, none, none},
                     {5, none, none}};
        for (const auto& w : words) {
            SCOPED_TRACE(w.word);
            // Each word gets a new page over the same printer, so no selection is carried over
            // from the word before.
            ListPage page(SettingsOn(printer));
            page.data()->SetOptionWord9(w.word);
            FillColorModeList(page.window, &page.context);
            EXPECT_EQ(page.Entries(2102), r.plain ? plain : full);
            EXPECT_EQ(page.Selected(2102), r.plain ? w.plainSelected : w.fullSelected);
            // The values follow the order of the entries, not their size: 6, 3, 7 and, in the
            // longer list, 9 and 8.
            const std::vector<LPARAM> data = r.plain ? std::vector<LPARAM>{6, 3, 7} : std::vector<LPARAM>{6, 3, 7, 9, 8};
            for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(page.DataOf(2102, static_cast<int>(i)), data[i]) << i;
        }
    }
}

// Advanced colour without the tone check box of its own: the tone word is
// cleared and the controls are left alone; with the check box the word
// decides as without the capability.
TEST(ColorLists, ToneControlsOfTheAdvancedColourModel) {
    for (bool withBox : {false, true}) {
        SCOPED_TRACE(withBox ? "check box 25010" : "no check box 25010");
        ListPage page(kColorPresets);
        // Makes sure the model really has the capability; without it, the case that lacks the box
        // would not reach the behaviour under test.
        ASSERT_TRUE(page.data()->TestModelCapabilities(0x8000));
        if (!withBox) DestroyWindow(page.Item(25010));
        for (int id : {2103, 2104, 2106, 2107}) EnableWindow(page.Item(id), TRUE);
        // Starts at 1, the state that disables the controls, so both clearing the word and leaving
        // it alone can be seen.
        page.data()->SetOptionWord10(1);
        RefreshToneControls(page.window, &page.context);
        EXPECT_EQ(page.data()->GetOptionWord10(), withBox ? 1u : 0u);
        if (withBox) {
            EXPECT_FALSE(page.Checked(25010));
        }
        // Without the box the controls stay enabled as they were. With it, word 1 disables them.
        for (int id : {2103, 2104, 2106, 2107}) EXPECT_EQ(IsWindowEnabled(page.Item(id)) != 0, !withBox) << id;
    }
}

TEST(ColorLists, OptionBoxes) {
    const struct {
        // Treatments 2 and 6 disable the box, while treatment 5 leaves it enabled; all three clear
        // option bit 1. Treatment 0 keeps the bit and the box shows it.
        WORD treatment;
        WORD options;
        bool checked, enabled;
        // Only bit 1 is removed, so options 3 under treatment 6 become 2 and the other bit
        // survives.
        WORD after;
    } cases[] = {{2, 1, false, false, 0}, {6, 3, false, false, 2}, {5, 1, false, true, 0}, {0, 1, true, true, 1},
                 {0, 0, false, true, 0}};
    for (const auto& c : cases) {
        ListPage page(kBase, [&](CDevMode& record) {
            record.SetColorAdjustMethod(c.treatment);
            record.SetExtraItemFlags(c.options);
        });
        RefreshExtraCheck(page.window, &page.context);
        EXPECT_EQ(page.Checked(2186), c.checked) << c.treatment;
        EXPECT_EQ(IsWindowEnabled(page.Item(2186)) != 0, c.enabled) << c.treatment;
        EXPECT_EQ(page.data()->GetExtraItemFlags(), c.after) << c.treatment;
    }
    ListPage page(kBase);
    // The TRUE call is checked for showing the box, the FALSE call for making its tick agree with
    // ink option 4.
    RefreshInkOption4Check(page.window, &page.context, TRUE);
    EXPECT_TRUE(page.Shown(2137));
    RefreshInkOption4Check(page.window, &page.context, FALSE);
    EXPECT_EQ(page.Checked(2137), page.data()->TestInkOptions(dmflags::ink::kOption4) != 0);
}

TEST(ColorPresets, ListFollowsThePresetWord) {
    const struct {
        const char* name;
        const wchar_t* model;
        WORD treatment, mode;
        // The preset word is also the position in the list, so it doubles as the expected
        // selection.
        INT16 preset;
        // 0 stands for the main page with list 8113 and label 8112, and 1 for the dialog with list
        // 8501 and label 8500.
        int which;
        // The fifth entry, user-defined, is listed only while the preset word is 4; the other
        // cases get four.
        size_t entries;
        // In mode 0 the main page hides its list but the dialog still shows its own. A hidden list
        // is filled and has its selection all the same.
        bool shown;
    } cases[] = {
        {"main page, preset 2", kColorPresets, 7, 1, 2, 0, 4, true},
        {"main page, user-defined", kColorPresets, 7, 1, 4, 0, 5, true},
        {"main page in another mode", kColorPresets, 7, 0, 1, 0, 4, false},
        {"dialog in another mode", kColorPresets, 7, 0, 1, 1, 4, true},
        {"other treatment", kBase, 1, 1, 0, 0, 4, false},
    };
    for (const auto& c : cases) {
        ListPage page(c.model, [&](CDevMode& record) {
            record.SetColorAdjustMethod(c.treatment);
            record.SetItemChoice(c.mode);
            record.SetColorAdjustExtra(c.preset);
        });
        ShowPresetList(page.window, page.data(), c.which);
        int list = c.which == 0 ? 8113 : 8501, label = c.which == 0 ? 8112 : 8500;
        EXPECT_EQ(page.Entries(list).size(), c.entries) << c.name;
        EXPECT_EQ(SendMessageW(page.Item(list), CB_GETCURSEL, 0, 0), c.preset) << c.name;
        EXPECT_EQ(page.Shown(list), c.shown) << c.name;
        EXPECT_EQ(page.Shown(label), c.shown) << c.name;
    }
    ListPage page(kColorPresets);
    // Here the caller gives the number of entries, so all five appear whatever the record's preset
    // word is.
    FillPresetList(page.window, &page.shared, 8113, 5);
    EXPECT_EQ(page.Entries(8113),
              (std::vector<std::wstring>{DemoText(8114), DemoText(8115), DemoText(8116), DemoText(8117), DemoText(8118)}));
    EXPECT_EQ(page.DataOf(8113, 4), 4);
}

// Each preset writes its row as written out by hand, over a state in which
// every value it writes differs, and the gamma its index gives.
TEST(ColorPresets, ChoosingAPresetWritesItsRow) {
    for (const ColourPresetReferenceRow& row : kColourPresetReference) {
        const int preset = row.preset;
        SCOPED_TRACE(testing::Message() << "preset " << preset);
        ListPage page(kColorPresets, [](CDevMode& record) {
            record.SetColorAdjustMethod(7);
            record.SetColorAdjustExtra(4);
            record.SetGamma(kColourPresetStartGamma);
        });
        // These eight indexes are the ones a preset's row writes. Starting them all at a foreign
        // value exposes one that is left out.
        for (int k : {0, 1, 6, 7, 8, 9, 10, 11}) page.data()->SetColorAdjustValue(k, kColourPresetStartValue);
        // Confirms that the starting value was stored unaltered; if it had been changed on the way
        // in, the comparison with the row would prove less.
        ASSERT_EQ(page.data()->GetColorAdjustValue(9), kColourPresetStartValue);
        // All five entries must be there before the selection below, because the handler takes its
        // preset from the list.
        FillPresetList(page.window, &page.shared, 8501, 5);
        page.Select(8501, preset);
        EXPECT_EQ(PresetChanged(page.window, &page.context, 8501, CBN_SELCHANGE, TRUE), 1);
        EXPECT_EQ(page.data()->GetColorAdjustExtra(), preset);
        EXPECT_EQ(page.data()->GetColorAdjustValue(9), row.adjust9);
        EXPECT_EQ(page.data()->GetColorAdjustValue(10), row.adjust10);
        EXPECT_EQ(page.data()->GetGamma(), row.gamma);
        EXPECT_EQ(page.data()->GetColorAdjustValue(0), row.adjust0);
        EXPECT_EQ(page.data()->GetColorAdjustValue(1), row.adjust1);
        EXPECT_EQ(page.data()->GetColorAdjustValue(6), row.adjust6);
        EXPECT_EQ(page.data()->GetColorAdjustValue(7), row.adjust7);
        EXPECT_EQ(page.data()->GetColorAdjustValue(8), row.adjust8);
        EXPECT_EQ(page.data()->GetColorAdjustValue(11), row.adjust11);
        // The gamma list is filled anew and shows the gamma in force.
        EXPECT_EQ(page.Entries(8503).size(), 5u);
        wchar_t current[MAX_PATH];
        // Formats the gamma the way the list does, so the selected text can be compared with the
        // value just stored. The position is checked as well, against the row.
        FormatGamma(&page.context, page.data()->GetGamma(), current);
        EXPECT_EQ(page.Selected(8503), current) << preset;
        EXPECT_EQ(SendMessageW(page.Item(8503), CB_GETCURSEL, 0, 0), row.gammaIndex);
        // The box has no state of its own here: it is ticked exactly when the value at index 11 is
        // not zero.
        EXPECT_EQ(page.Checked(8521), row.adjust11 != 0);
        // The five entries stay until the next refresh.
        EXPECT_EQ(page.Entries(8501).size(), 5u);
    }
    // User-defined: only the preset word.
    ListPage page(kColorPresets, [](CDevMode& record) { record.SetColorAdjustExtra(1); });
    // A copy of the whole record, so that a write anywhere outside the preset word is caught, not
    // just one to the values known here.
    std::vector<BYTE> before = page.settings.record;
    FillPresetList(page.window, &page.shared, 8113, 5);
    page.Select(8113, 4);
    // Choosing user-defined on the main page answers 0, while the presets above, chosen in the
    // dialog, answer 1.
    EXPECT_EQ(PresetChanged(page.window, &page.context, 8113, CBN_SELCHANGE, FALSE), 0);
    EXPECT_EQ(page.data()->GetColorAdjustExtra(), 4);
    std::vector<BYTE> after = page.settings.record;
    // Bytes 384 and 385 hold the preset word. Putting the old ones back removes the one change
    // allowed, so the rest must be equal byte for byte.
    after[384] = before[384];
    after[385] = before[385];
    EXPECT_EQ(after, before);
    // Other notifications change nothing.
    EXPECT_EQ(PresetChanged(page.window, &page.context, 8113, CBN_DROPDOWN, FALSE), 1);
    EXPECT_EQ(page.data()->GetColorAdjustExtra(), 4);
}
