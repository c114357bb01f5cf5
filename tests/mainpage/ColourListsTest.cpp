// The option boxes and lists that the main page and the colour dialog take
// from the current print mode: ink option boxes 2137, 2130 and 2178, the
// page's print-mode option bit and output choice, the mode picture, and
// the colour dialog's output list 2193 and correction list 2119. Each
// routine is run on a window of its controls over a settings object of a
// test model whose print modes carry each state and offer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "modeldata/DevModeFlags.h"
#include "pages/ColorAdjustInternal.h"
#include "pages/MainPage.h"
#include "sheets/ColorLists.h"
#include "tests/common/SettingsSupport.h"

namespace {

constexpr wchar_t kListsModel[] = L"QZDEMO-mainpage-colour-lists.CFG";

// Print modes of plain paper in the test model, by what their colour
// block's ink option 4 state is.
constexpr short kState0 = 41, kState1 = 42, kState2 = 43, kState3 = 44;
// Its own colour block state 2; its monochrome companion's colour block 1.
constexpr short kOtherCompanion = 45;
// Colour block state 5; quality key word of kind 13.
constexpr short kState5 = 47;
// The output offer 2 alone.
constexpr short kOutputTwoOnly = 48;
// The manual feeder, whose source record has flag 512.
constexpr short kHidingSource = 3;

#if defined(_WIN64)
constexpr wchar_t kResourceLibrary[] = L"QZDRRS64.DLL";
#else
constexpr wchar_t kResourceLibrary[] = L"QZDRRS32.DLL";
#endif

constexpr DWORD kBit4 = dmflags::ink::kOption4;
constexpr DWORD kOutputBits = 0xE00;

// A window of the controls the routines touch, over a settings object of
// the model; the check boxes start hidden, disabled and unchecked, the
// lists hidden and empty.
struct ControlsWindow {
    Settings settings;
    PageSharedData shared{};
    PageContext context;
    HWND window = nullptr;

    explicit ControlsWindow(const wchar_t* model)
        : settings(SettingsFor(model)), context{settings.data.get(), &shared, nullptr, nullptr} {
        window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        for (int id : {2130, 2136, 2137, 2178, 2108, 2005})
            CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_DISABLED | BS_AUTOCHECKBOX, 0, 0, 50, 10, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        for (int id : {2119, 2193})
            CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // The lists' texts come from the printer's dialog resource library.
        shared.resourceModule =
            LoadLibraryExW((DriverFolderOf(HandleOf(PrinterOf(model))) + kResourceLibrary).c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE);
    }
    ~ControlsWindow() {
        DestroyWindow(window);
        if (shared.resourceModule) FreeLibrary(shared.resourceModule);
    }
    ControlsWindow(const ControlsWindow&) = delete;
    ControlsWindow& operator=(const ControlsWindow&) = delete;

    CData* data() const { return settings.data.get(); }
    HWND Item(int id) const { return GetDlgItem(window, id); }
    bool Checked(int id) const { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != 0; }
    bool Shown(int id) const { return (GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    std::vector<LPARAM> Data(int id) const {
        std::vector<LPARAM> data;
        const LRESULT count = SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) data.push_back(SendMessageW(Item(id), CB_GETITEMDATA, i, 0));
        return data;
    }
    std::vector<std::wstring> Texts(int id) const {
        std::vector<std::wstring> texts;
        const LRESULT count = SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[MAX_PATH] = {};
            if (SendMessageW(Item(id), CB_GETLBTEXTLEN, i, 0) < MAX_PATH)
                SendMessageW(Item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }
    int Selection(int id) const { return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
    std::wstring Resource(UINT id) const {
        wchar_t text[MAX_PATH] = {};
        LoadStringW(shared.resourceModule, id, text, MAX_PATH);
        return text;
    }
    // The print mode and colour choice in force, and the ink option flags.
    void Use(short printMode, short colour, DWORD inkOptions) {
        data()->SetPrintModeId(printMode);
        data()->SetColorModeWord(colour);
        data()->SetInkOptions(inkOptions);
    }
};

}  // namespace

TEST(ColourLists, InkOption4BoxByStateKeepAndFlag) {
    // Before each call the box is disabled and shows the opposite of bit 4.
    const struct {
        const char* name;
        short printMode;
        short colour;
        bool keep, bitBefore;
        bool checked, enabled, bitAfter;
    } cases[] = {
        {"state 0", kState0, 1, false, false, true, true, true},
        {"state 0, bit set", kState0, 1, false, true, true, true, true},
        {"state 0, keep", kState0, 1, true, false, false, true, false},
        {"state 0, keep, bit set", kState0, 1, true, true, true, true, true},
        {"state 1", kState1, 1, false, false, true, false, true},
        {"state 1, bit set", kState1, 1, false, true, true, false, true},
        {"state 1, keep", kState1, 1, true, false, true, false, true},
        {"state 1, keep, bit set", kState1, 1, true, true, true, false, true},
        {"state 2", kState2, 1, false, false, false, false, false},
        {"state 2, bit set", kState2, 1, false, true, false, false, false},
        {"state 2, keep", kState2, 1, true, false, false, false, false},
        {"state 2, keep, bit set", kState2, 1, true, true, false, false, false},
        {"state 3", kState3, 1, false, false, false, true, false},
        {"state 3, bit set", kState3, 1, false, true, false, true, false},
        {"state 3, keep", kState3, 1, true, false, false, true, false},
        {"state 3, keep, bit set", kState3, 1, true, true, true, true, true},
        // Each colour choice reads its own block: monochrome state 3,
        // the third choice state 1 of the same print mode.
        {"monochrome block", kState0, 0, false, true, false, true, false},
        {"third choice's block", kState0, 2, false, false, true, false, true},
        // Colour reads the colour companion's record, not the monochrome one's.
        {"colour companion", kOtherCompanion, 1, false, true, false, false, false},
        // A state beyond 3 leaves box and bit.
        {"state 5", kState5, 1, false, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsWindow page(kListsModel);
        page.Use(c.printMode, c.colour, c.bitBefore ? kBit4 : 0);
        CheckDlgButton(page.window, 2137, c.bitBefore ? BST_UNCHECKED : BST_CHECKED);
        RefreshInkOption4Check(page.window, &page.context, c.keep ? TRUE : FALSE);
        EXPECT_EQ(page.Checked(2137), c.checked);
        EXPECT_EQ(page.Enabled(2137), c.enabled);
        EXPECT_EQ(page.data()->TestInkOptions(kBit4) != 0, c.bitAfter);
        EXPECT_TRUE(page.Shown(2137));
        EXPECT_TRUE(page.Shown(2136));
    }
    // A paper source with flag 512 hides box and picture; the state still
    // applies.
    ControlsWindow page(kListsModel);
    page.Use(kState0, 1, 0);
    page.data()->SetSourceTableIndex(kHidingSource);
    for (int id : {2136, 2137}) ShowWindow(page.Item(id), SW_SHOW);
    RefreshInkOption4Check(page.window, &page.context, FALSE);
    EXPECT_TRUE(page.Checked(2137));
    EXPECT_TRUE(page.Enabled(2137));
    EXPECT_TRUE(page.data()->TestInkOptions(kBit4) != 0);
    EXPECT_FALSE(page.Shown(2137));
    EXPECT_FALSE(page.Shown(2136));
}

TEST(ColourLists, PrintModeOptionBitFollowsTheState) {
    // Colour reads the colour block of the monochrome companion, the third
    // choice its own block of the third companion, monochrome the
    // monochrome block of the monochrome companion: states 0 and 1 set bit
    // 4, 2 and 3 clear it, others leave it.
    const struct {
        const char* name;
        short printMode;
        short colour;
        bool bitBefore, bitAfter;
    } cases[] = {
        {"colour, state 0", kState0, 1, false, true},
        {"colour, state 1", kState1, 1, false, true},
        {"colour, state 2", kState2, 1, true, false},
        {"colour, state 3", kState3, 1, true, false},
        {"colour, state 5 clear", kState5, 1, false, false},
        {"colour, state 5 set", kState5, 1, true, true},
        {"colour, the monochrome companion's state 1", kOtherCompanion, 1, false, true},
        {"monochrome, state 3", kState0, 0, true, false},
        {"monochrome, state 0", kState3, 0, false, true},
        {"third choice, state 1", kState0, 2, false, true},
        {"third choice, state 3", kState2, 2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsWindow page(kListsModel);
        page.Use(c.printMode, c.colour, (c.bitBefore ? kBit4 : 0) | 0x400);
        SyncPrintModeOption(page.window, &page.context);
        EXPECT_EQ(page.data()->TestInkOptions(kBit4) != 0, c.bitAfter);
        EXPECT_EQ(page.data()->GetInkOptions() & kOutputBits, 0x400u) << "the output bits stay";
    }
}

TEST(ColourLists, OutputChoiceFromThePrintModesOffer) {
    // Offer bits 8, 1, 2, 4 in turn: each blocks when the flags lack all
    // output bits (8) or hold its own (0x200, 0x400, 0x800), and its default
    // bit (0x80, 0x10, 0x20, 0x40) chooses value 3, 0, 1 or 2; unblocked,
    // item 20 takes the value (0 -> 0x200, 1 -> 0x400, 2 -> 0x800, 3 none).
    const struct {
        const char* name;
        short printMode;
        short colour;
        DWORD before, after;
    } cases[] = {
        {"8 | 0x80 without flags: blocked", kState0, 1, 0, 0},
        {"8 | 0x80 with 0x400: value 3", kState0, 1, 0x400, 0},
        {"1 | 0x10: value 0", kState1, 1, 0, 0x200},
        {"1 | 0x10 with 0x800: value 0", kState1, 1, 0x800, 0x200},
        {"8 | 1 | 0x10 without flags: blocked", kState2, 1, 0, 0},
        {"8 | 1 | 0x10 with 0x400: value 0", kState2, 1, 0x400, 0x200},
        {"2 | 4 | 0x20: value 1", kState3, 1, 0, 0x400},
        {"2 | 4 | 0x20 with 0x800: blocked", kState3, 1, 0x800, 0x800},
        {"colour reads the colour companion: nothing offered, value 0", kOtherCompanion, 1, 0, 0x200},
        {"monochrome block 4 | 0x40: value 2", kState0, 0, 0, 0x800},
        {"monochrome block offers nothing: value 0", kState1, 0, 0x400, 0x200},
        {"monochrome reads the monochrome companion's 4 | 0x40", kOtherCompanion, 0, 0, 0x800},
        {"third choice 1 | 2 | 0x20: value 1", kState0, 2, 0, 0x400},
        {"third choice 1 | 2 | 0x10 | 0x20: the later value", kState1, 2, 0, 0x400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsWindow page(kListsModel);
        page.Use(c.printMode, c.colour, c.before);
        ApplyPrintModeOptions(page.window, &page.context);
        EXPECT_EQ(page.data()->GetInkOptions() & kOutputBits, c.after);
    }
}

TEST(ColourLists, ModePictureByModeColourAndFlag8) {
    // With colour means colour choice 1; a is the item id.
    constexpr DWORD kFlag8 = dmflags::ink::kOption8;
    const struct {
        const char* name;
        short settingsMode;
        short colour;
        short item;
        short printMode;
        bool flag8;
        int picture;
    } cases[] = {
        {"mode 4, monochrome, a 5", 4, 0, 5, 1, false, 1025},
        {"mode 4, monochrome, a 19", 4, 0, 19, 1, false, 1039},
        {"mode 4, monochrome, a 20", 4, 0, 20, 1, false, 6070},
        {"mode 1, monochrome, a 30", 1, 0, 30, 1, false, 6080},
        {"mode 4, third choice, a 5", 4, 2, 5, 1, false, 1025},
        {"mode 4, colour, a 19", 4, 1, 19, 1, false, 1019},
        {"mode 4, colour, a 20", 4, 1, 20, 1, false, 6020},
        {"mode 4, colour, flag 8, a 49", 4, 1, 49, 1, true, 1089},
        {"mode 4, colour, flag 8, a 50", 4, 1, 50, 1, true, 6150},
        {"mode 1, monochrome, flag 8, a 49", 1, 0, 49, 1, true, 1129},
        {"mode 1, monochrome, flag 8, a 50", 1, 0, 50, 1, true, 6200},
        {"mode 4, third choice, flag 8, a 5", 4, 2, 5, 1, true, 1085},
        {"mode 5, colour", 5, 1, 5, 1, false, 7422},
        {"mode 5, monochrome", 5, 0, 5, 1, false, 7425},
        {"mode 5, colour, flag 8", 5, 1, 5, 1, true, 7428},
        {"mode 2, monochrome, flag 8", 2, 0, 5, 1, true, 7431},
        {"mode 0, standard quality, flag 8, monochrome", 0, 0, 5, 1, true, 7429},
        {"mode 0, quality kind 13, colour", 0, 1, 5, kState5, false, 7421},
        {"mode 0, quality kind 13, monochrome", 0, 0, 5, kState5, false, 7424},
        {"mode 0, quality kind 13, flag 8, colour", 0, 1, 5, kState5, true, 7427},
        {"mode 0, quality kind 13, flag 8, monochrome", 0, 0, 5, kState5, true, 7430},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsWindow page(kListsModel);
        page.Use(c.printMode, c.colour, c.flag8 ? kFlag8 : 0);
        page.data()->SetSettingsMode(c.settingsMode);
        page.data()->SetItemId(c.item);
        page.shared.modePictureId = 0;
        SelectModePicture(page.window, &page.context);
        EXPECT_EQ(page.shared.modePictureId, c.picture);
    }
}

TEST(ColourLists, InkOptionBoxesByKindAndStates) {
    // a and b are the colour block's states of boxes 2130 and 2178. Kind 2
    // checks both from the flags (masks 1 and 2), kind 1 from a, or from b
    // when a is neither 0 nor 3; a box checked that way is enabled (2130
    // only for kind 1), and 2178 shown with its label 2108. Then a = 1 or 2
    // and b = 1, 3, 4 or 5 force their boxes; last 2178 is shown again,
    // as the print mode is no borderless one. Before each call both boxes
    // are disabled and hidden and show `before`, the label hidden.
    struct Boxes {
        bool checked1, enabled1, checked2, enabled2, shown2, label;
    };
    const struct {
        const char* name;
        int kind;
        short printMode;
        short colour;
        DWORD flags;
        bool before;
        Boxes after;
    } cases[] = {
        {"kind 1, a 0, b 1", 1, 51, 1, 0, false, {true, true, true, false, true, true}},
        {"kind 1, a 3, b 5", 1, 52, 1, 0, true, {false, true, false, false, true, false}},
        {"kind 1, a 4, b 0", 1, 53, 1, 0, false, {false, false, true, true, true, true}},
        {"kind 1, a 5, b 2", 1, 54, 1, 0, true, {true, false, false, true, true, true}},
        {"kind 1, a 1, b 3", 1, 55, 1, 0, true, {true, false, false, false, true, true}},
        {"kind 1, a 2, b 4", 1, 56, 1, 0, false, {false, false, true, false, true, false}},
        {"kind 1, a 2, b 0: 2178 checked, then cleared by a, then enabled", 1, 57, 1, 0, true,
         {false, false, false, true, true, true}},
        {"kind 1, a 0, b 0: 2178 left", 1, 58, 1, 0, true, {true, true, true, false, true, false}},
        {"kind 1, monochrome block a 3, b 1", 1, 51, 0, 0, true, {false, true, true, false, true, true}},
        {"kind 2, a 4, b 0, flag 1", 2, 53, 1, 1, false, {true, false, false, true, true, true}},
        {"kind 2, a 5, b 2, flag 2", 2, 54, 1, 2, true, {false, false, true, true, true, true}},
        {"kind 2, a 1, b 3", 2, 55, 1, 0, false, {true, false, false, false, true, true}},
        {"kind 2, a 2, b 4, both flags", 2, 56, 1, 3, true, {false, false, true, true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsWindow page(kListsModel);
        page.Use(c.printMode, c.colour, c.flags);
        page.data()->SetColorAdjustMethod(0);
        for (int id : {2130, 2178}) CheckDlgButton(page.window, id, c.before ? BST_CHECKED : BST_UNCHECKED);
        colouradjust::RefreshOptionChecks(page.window, &page.context, c.kind);
        const Boxes seen{page.Checked(2130), page.Enabled(2130), page.Checked(2178),
                         page.Enabled(2178), page.Shown(2178), page.Shown(2108)};
        EXPECT_EQ(seen.checked1, c.after.checked1);
        EXPECT_EQ(seen.enabled1, c.after.enabled1);
        EXPECT_EQ(seen.checked2, c.after.checked2);
        EXPECT_EQ(seen.enabled2, c.after.enabled2);
        EXPECT_EQ(seen.shown2, c.after.shown2);
        EXPECT_EQ(seen.label, c.after.label);
        EXPECT_TRUE(page.Shown(2130));
    }
    // Colour treatment 5 hides 2130.
    ControlsWindow page(kListsModel);
    page.Use(51, 1, 0);
    page.data()->SetColorAdjustMethod(5);
    ShowWindow(page.Item(2130), SW_SHOW);
    colouradjust::RefreshOptionChecks(page.window, &page.context, 1);
    EXPECT_FALSE(page.Shown(2130));
    EXPECT_TRUE(page.Checked(2130));
}

TEST(ColourLists, OutputListEntriesDefaultAndMediaChange) {
    // Entries for offer masks 8, 1, 2, 4 with item data 3, 0, 1, 2. Unless
    // the media changed, the entry of the flags is selected while filling
    // (mask 8 without 0x200, 0x400, 0x800; else mask 1, 2, 4 for 0x200,
    // 0x400, 0x800); otherwise the default entry, the first whose default
    // mask (16 << data) is offered, else entry 0, and item 20 takes its data
    // (0 -> 0x200, 1 -> 0x400, 2 -> 0x800, 3 none). A lone entry that is the
    // default disables the list. Before each call the list's enabling is the
    // opposite of the expected one.
    const struct {
        const char* name;
        short printMode;
        short colour;
        bool mediaChanged;
        DWORD before;
        std::vector<LPARAM> entries;
        int selected;
        bool enabled;
        DWORD after;
    } cases[] = {
        {"8 and 1, no flags: the mask-8 entry", kState2, 1, false, 0, {3, 0}, 0, true, 0},
        {"8 and 1, 0x200: the mask-1 entry", kState2, 1, false, 0x200, {3, 0}, 1, true, 0x200},
        {"8 and 1, 0x400 has no entry: the default", kState2, 1, false, 0x400, {3, 0}, 1, true, 0x200},
        {"8 and 1, media changed: the default", kState2, 1, true, 0, {3, 0}, 1, true, 0x200},
        {"2 and 4, 0x800: the mask-4 entry", kState3, 1, false, 0x800, {1, 2}, 1, true, 0x800},
        {"2 and 4, media changed: the default", kState3, 1, true, 0x800, {1, 2}, 0, true, 0x400},
        {"1 and 2, default 0x20: the second", kState0, 2, true, 0, {0, 1}, 1, true, 0x400},
        {"1 and 2, both defaults: the first", kState1, 2, true, 0x800, {0, 1}, 0, true, 0x200},
        {"8 alone, its default: disabled", kState0, 1, false, 0, {3}, 0, false, 0},
        {"1 alone, its default, media changed: disabled", kState1, 1, true, 0x400, {0}, 0, false, 0x200},
        {"4 alone from the monochrome block: disabled", kState0, 0, false, 0, {2}, 0, false, 0x800},
        {"2 alone without its default: entry 0, enabled", kOutputTwoOnly, 1, true, 0, {1}, 0, true, 0x400},
        {"nothing offered: empty, nothing applied", kOtherCompanion, 1, false, 0x400, {}, -1, true, 0x400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsWindow page(kListsModel);
        page.Use(c.printMode, c.colour, c.before);
        EnableWindow(page.Item(2193), c.enabled ? FALSE : TRUE);
        colouradjust::FillOutputList(page.window, &page.context, c.mediaChanged);
        EXPECT_EQ(page.Data(2193), c.entries);
        EXPECT_EQ(page.Selection(2193), c.selected);
        EXPECT_EQ(page.Enabled(2193), c.enabled);
        EXPECT_EQ(page.data()->GetInkOptions() & kOutputBits, c.after);
    }
    ControlsWindow page(kListsModel);
    page.Use(kState2, 1, 0);
    colouradjust::FillOutputList(page.window, &page.context, false);
    EXPECT_EQ(page.Texts(2193), (std::vector<std::wstring>{page.Resource(8145), page.Resource(8146)}));
    EXPECT_FALSE(page.Resource(8145).empty());
}

TEST(ColourLists, CorrectionListEntriesAndFallbacks) {
    // Entries for offer bits 5 down to 0 (text 1400 + n, data n; not 0 and
    // 5 under the private flag), then 0x400 (text 1406, data 10). The
    // current value (the colour treatment's correction value for option
    // words 6, 8 and 9, else the option word) is selected by its text
    // (1400 + value, 1406 from 6 on). When it is missing: in colour, unless
    // the option word is 3, the treatment's correction value becomes the
    // option word and its text is looked for; still missing, text 1400 is
    // appended and entry 0 selected. Monochrome empties the list, the third
    // choice leaves it without a selection. The list starts with a stale
    // entry.
    const struct {
        const char* name;
        short printMode;
        short colour;
        WORD optionWord;
        bool privateFlag;
        std::vector<LPARAM> entries;
        int selected;
        WORD after;
    } cases[] = {
        {"3 offered", 61, 1, 3, false, {3, 0, 10}, 0, 3},
        {"option word 7: the last text", 61, 1, 7, false, {3, 0, 10}, 2, 7},
        {"option word 6: the treatment's value 3", 61, 1, 6, false, {3, 0, 10}, 0, 6},
        {"private flag: no entry 0", 61, 1, 3, true, {3, 10}, 0, 3},
        {"0 missing: the treatment's 3 found", 62, 1, 0, false, {3}, 0, 3},
        {"0 missing, the treatment's 1 too: 1400 appended, entry 0", 63, 1, 0, false, {3, 0}, 0, 1},
        {"option word 3 missing: 1400 appended, the word kept", 64, 1, 3, false, {0, 10, 0}, 0, 3},
        {"monochrome, missing: emptied", 64, 0, 0, false, {}, -1, 0},
        {"third choice, missing: no selection", 64, 2, 0, false, {3}, -1, 0},
        {"5, 4, 2, 1 offered: 5", 65, 1, 5, false, {5, 4, 2, 1}, 0, 5},
        {"5, 4, 2, 1 offered: 4", 65, 1, 4, false, {5, 4, 2, 1}, 1, 4},
        {"5, 4, 2, 1 offered: 2", 65, 1, 2, false, {5, 4, 2, 1}, 2, 2},
        {"5, 4, 2, 1 offered: 1", 65, 1, 1, false, {5, 4, 2, 1}, 3, 1},
        {"private flag: no entry 5", 65, 1, 4, true, {4, 2, 1}, 0, 4},
        {"5 and 2 offered", 66, 1, 2, false, {5, 2}, 1, 2},
        {"4 and 1 offered", 67, 1, 1, false, {4, 1}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsWindow page(kListsModel);
        page.Use(c.printMode, c.colour, 0);
        page.data()->SetColorAdjustMethod(0);
        page.data()->SetCorrectionMethod(c.optionWord);
        page.data()->SetSecondOutputModule(c.privateFlag ? 1 : 0);
        SendMessageW(page.Item(2119), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"stale"));
        SendMessageW(page.Item(2119), CB_SETCURSEL, 0, 0);
        colouradjust::FillCorrectionList(page.window, &page.context);
        EXPECT_EQ(page.Data(2119), c.entries);
        EXPECT_EQ(page.Selection(2119), c.selected);
        EXPECT_EQ(page.data()->GetCorrectionMethod(), c.after);
    }
    ControlsWindow page(kListsModel);
    page.Use(63, 1, 0);
    page.data()->SetColorAdjustMethod(0);
    page.data()->SetCorrectionMethod(0);
    colouradjust::FillCorrectionList(page.window, &page.context);
    EXPECT_EQ(page.Texts(2119), (std::vector<std::wstring>{page.Resource(1403), page.Resource(1400)}));
    EXPECT_FALSE(page.Resource(1403).empty());
}
