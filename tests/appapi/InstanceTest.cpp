#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PicTestSupport.h"
#include "appapi/PicInstance.h"
#include "modeldata/ResourceStrings.h"
#include "tests/common/RefusedWrites.h"

namespace {

constexpr DWORD kMarkerVXAD = 0x56584144, kMarkerVXUT = 0x56585554, kMarkerVXAW = 0x56584157;

// What the print system's properties call does in a test: records the
// record it was shown and answers as told, after an optional change.
struct FakeSheet {
    static LONG answer;
    static DWORD seenMarker;
    static DWORD seenMode;
    static short newOrientation;
    static short newCopies;
    // Edits the record whatever the answer, as a sheet does that the user
    // changed before pressing Cancel.
    static bool editsOnCancel;
    static int calls;
    // What happens elsewhere while the sheet is shown.
    static std::function<void()> meanwhile;
    static LONG WINAPI Call(HWND, HANDLE printer, LPWSTR, PDEVMODEW out, PDEVMODEW in, DWORD mode) {
        ++calls;
        seenMode = mode;
        if (printer == nullptr || in == nullptr || out != in) return -1;
        std::memcpy(&seenMarker, reinterpret_cast<BYTE*>(in) + 952, sizeof seenMarker);
        if (meanwhile) meanwhile();
        const bool edits = answer == IDOK || editsOnCancel;
        if (edits && newOrientation != 0) in->dmOrientation = newOrientation;
        if (edits && newCopies != 0) in->dmCopies = newCopies;
        return answer;
    }
};
LONG FakeSheet::answer = IDOK;
DWORD FakeSheet::seenMarker = 0;
DWORD FakeSheet::seenMode = 0;
short FakeSheet::newOrientation = 0;
short FakeSheet::newCopies = 0;
bool FakeSheet::editsOnCancel = false;
int FakeSheet::calls = 0;
std::function<void()> FakeSheet::meanwhile;

class PicInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        previous = SetPicPropertiesCall(&FakeSheet::Call);
        FakeSheet::answer = IDOK;
        FakeSheet::seenMarker = 0xFFFFFFFF;
        FakeSheet::newOrientation = 0;
        FakeSheet::newCopies = 0;
        FakeSheet::editsOnCancel = false;
        FakeSheet::calls = 0;
        FakeSheet::meanwhile = nullptr;
        pic = std::make_unique<PicInstance>(100);
        PicPrinterInfoW info{};
        ASSERT_EQ(pic->BindPrinter(PrinterOf(kBase).c_str(), &info), kPicOk);
        // A U.S. user's paper, whatever locale other tests left behind.
        auto request = Request({{PIC_ITEM_PAPER, kLetter}});
        if (Value(PIC_ITEM_PAPER) != kLetter) {
            ASSERT_EQ(pic->SetData(*request), kPicOk);
        }
    }
    void TearDown() override { SetPicPropertiesCall(previous); }

    static std::unique_ptr<PicItemRecordW> Request(std::initializer_list<std::pair<int, int>> items) {
        auto r = std::make_unique<PicItemRecordW>();
        for (auto& s : r->slots) s.value = -1;
        for (auto [item, value] : items) {
            PicItemValueW& slot = r->slots[SlotOf(item)];
            slot.value = value;
            slot.set = 1;
        }
        return r;
    }
    static int SlotOf(int item) {
        static const int kSlots[] = {-1, 0, 3, 10, 1, 2, 4, 5, 6, 7, 8, 9, 16, 11, 12, 13, 14, 15};
        return kSlots[item];
    }
    int Value(int item) {
        auto record = std::make_unique<PicItemRecordW>();
        EXPECT_EQ(pic->GetData(record.get()), kPicOk);
        return record->slots[SlotOf(item)].value;
    }
    std::vector<BYTE> Record() {
        DWORD size = 0;
        pic->Wrapper()->GetDevModeW(nullptr, &size);
        std::vector<BYTE> bytes(size);
        pic->Wrapper()->GetDevModeW(reinterpret_cast<DEVMODEW*>(bytes.data()), &size);
        return bytes;
    }
    DWORD Marker() {
        DWORD size = 0;
        pic->Wrapper()->GetDevModeW(nullptr, &size);
        std::vector<BYTE> bytes(size);
        pic->Wrapper()->GetDevModeW(reinterpret_cast<DEVMODEW*>(bytes.data()), &size);
        DWORD marker = 0;
        std::memcpy(&marker, bytes.data() + 952, sizeof marker);
        return marker;
    }

    PicPropertiesCall previous = nullptr;
    std::unique_ptr<PicInstance> pic;
};

TEST(PicUtilities, UtilityCodesMapToInterfaceCodes) {
    const int expected[] = {0, 4, 5, 6, 7, 1, 3, 2, 9, 10, 11};
    for (int code = 0; code < 11; ++code) EXPECT_EQ(MapUtilErrorCode(code), expected[code]) << code;
    for (int code : {-1, 11, 1000}) EXPECT_EQ(MapUtilErrorCode(code), 100) << code;
}

// ------------------------------------------------------------ print dialog

TEST_F(PicInstanceTest, PrintDialogAcceptedTakesTheSheetsRecord) {
    FakeSheet::newOrientation = DMORIENT_LANDSCAPE;
    int accepted = -1;
    ASSERT_EQ(pic->RunPrintDialog(&accepted), kPicOk);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(FakeSheet::seenMode, static_cast<DWORD>(DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT));
    EXPECT_EQ(Value(PIC_ITEM_ORIENTATION), 2);
}

TEST_F(PicInstanceTest, PrintDialogCancelledChangesNothing) {
    auto before = std::make_unique<PicItemRecordW>();
    ASSERT_EQ(pic->GetData(before.get()), kPicOk);
    FakeSheet::answer = IDCANCEL;
    FakeSheet::newOrientation = DMORIENT_LANDSCAPE;
    int accepted = -1;
    EXPECT_EQ(pic->RunPrintDialog(&accepted), kPicOk);
    EXPECT_EQ(accepted, 2);
    auto after = std::make_unique<PicItemRecordW>();
    ASSERT_EQ(pic->GetData(after.get()), kPicOk);
    EXPECT_EQ(std::memcmp(before.get(), after.get(), sizeof *before), 0);
}

TEST_F(PicInstanceTest, PrintDialogHeldValueIsWrittenBack) {
    auto request = Request({{PIC_ITEM_COPIES, 3}});
    request->slots[SlotOf(PIC_ITEM_COPIES)].hold = 1;
    ASSERT_EQ(pic->SetData(*request), kPicOk);
    // The sheet comes back with one copy; the held three are written again.
    FakeSheet::newCopies = 1;
    int accepted = -1;
    ASSERT_EQ(pic->RunPrintDialog(&accepted), kPicOk);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(Value(PIC_ITEM_COPIES), 3);
}

// Under the paper extension a record set back after a cancelled dialog is
// checked against the fresh paper list: a saved paper deleted meanwhile,
// or resized, is no longer the paper of the slot's size, which is kept as
// the user-defined size 256 instead, its length the roll length (item 3)
// when the record holds one. The roll length is held on the cutter, a
// roll source of the rules model, from the user size it was set with.
TEST(PicInstancePapers, ASavedPaperGoneOrResizedBecomesTheUserSize) {
    const struct {
        const char* name;
        const wchar_t* model;
        bool deleted;
        bool rollHeld;
        int length;
    } cases[] = {
        {"deleted meanwhile", kBase, true, false, 1500},
        {"resized meanwhile", kBase, false, false, 1500},
        {"deleted meanwhile, a roll length held", kPicRules, true, true, 2100},
    };
    auto requestOf = [](std::initializer_list<std::pair<int, PicItemValueW>> slots) {
        auto request = std::make_unique<PicItemRecordW>();
        for (auto& slot : request->slots) slot.value = -1;
        for (const auto& [at, slot] : slots) request->slots[at] = slot;
        return request;
    };
    // Slots of items 1, 2 and 3.
    constexpr int kSource = 0, kPaper = 3, kRoll = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings holder = SettingsFor(c.model);
        FreshUserFile file(*holder);
        file.AddPaper(L"Saved", 1, 1000, 1500);
        const PicPropertiesCall previous = SetPicPropertiesCall(&FakeSheet::Call);
        FakeSheet::answer = IDCANCEL;
        FakeSheet::newOrientation = 0;
        FakeSheet::newCopies = 0;
        FakeSheet::editsOnCancel = false;
        FakeSheet::meanwhile = [&] {
            holder->Reset();
            if (c.deleted) {
                EXPECT_EQ(holder->DeletePaperById(kFirstUserId), 1);
            } else {
                std::vector<BYTE> request(kUserPaperSize, 0);
                PokeAt<short>(request, 4, 1);
                PokeAt<int>(request, 8, 1200);
                PokeAt<int>(request, 12, 1600);
                std::memcpy(request.data() + 64, L"Saved", 5 * sizeof(wchar_t));
                EXPECT_EQ(holder->AddUserPaper(request.data(), 1), 1);
            }
        };
        PicInstance pic(1600);
        PicPrinterInfoW info{};
        ASSERT_EQ(pic.BindPrinter(PrinterOf(c.model).c_str(), &info), kPicOk);
        auto record = std::make_unique<PicItemRecordW>();
        if (c.rollHeld) {
            PicItemValueW cutter{20, 1};
            ASSERT_EQ(pic.SetData(*requestOf({{kSource, cutter}})), kPicOk);
            PicItemValueW userSize{256, 1};
            userSize.length = 2000;
            userSize.width = 1000;
            ASSERT_EQ(pic.SetData(*requestOf({{kPaper, userSize}})), kPicOk);
            PicItemValueW roll{2100, 1, 1};
            ASSERT_EQ(pic.SetData(*requestOf({{kRoll, roll}})), kPicOk);
        }
        PicItemValueW saved{kFirstUserId, 1};
        ASSERT_EQ(pic.SetData(*requestOf({{kPaper, saved}})), kPicOk);
        ASSERT_EQ(pic.GetData(record.get()), kPicOk);
        ASSERT_EQ(record->slots[kPaper].value, kFirstUserId);
        ASSERT_EQ(record->slots[kPaper].length, 1500);
        ASSERT_EQ(record->slots[kPaper].width, 1000);
        ASSERT_EQ(record->slots[kRoll].value, c.rollHeld ? 2100 : 0);

        int accepted = -1;
        EXPECT_EQ(pic.RunPrintDialog(&accepted), kPicOk);
        ASSERT_EQ(pic.GetData(record.get()), kPicOk);
        const PicItemValueW& paper = record->slots[kPaper];
        EXPECT_EQ(paper.value, 256);
        EXPECT_EQ(paper.length, c.length);
        EXPECT_EQ(paper.width, 1000);
        EXPECT_EQ(paper.hold, 0u);
        EXPECT_EQ(paper.state, 1);
        FakeSheet::meanwhile = nullptr;
        SetPicPropertiesCall(previous);
    }
}

// ------------------------------------------------------------ printer and printing information

// Offset 12 tells whether a source has 1024 in its flag word B (the rules
// model's cutter; the sources model has 512 alone); offset 24 the roll kind of the word at 348, its low 15
// bits: 4 gives 1, 5 gives 2 (the printing models' default item).
TEST(PicInstanceInformation, FlaggedSourceAndRollKind) {
    const struct {
        const wchar_t* model;
        DWORD flaggedSource, rollKind;
    } rows[] = {{kBase, 0, 0}, {kPicRules, 1, 0}, {kPicSources, 0, 0}, {kPicPrinting, 0, 1}, {kPicPrinting5, 0, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(NameOf(row.model));
        PicInstance pic(100);
        PicPrinterInfoW info{};
        ASSERT_EQ(pic.BindPrinter(PrinterOf(row.model).c_str(), &info), kPicOk);
        EXPECT_EQ(info.hasFlaggedSource, row.flaggedSource);
        EXPECT_EQ(info.rollKind, row.rollKind);
    }
}

// Offset 848 by the source flags of the current source (the sources model,
// over the borderless extension): -1 without a borderless flag (4 or 8);
// 1 with one; 2 for a roll source (2) of the entry kind 0x100, or of
// neither entry kind when item 18 reads 1.
TEST(PicInstanceInformation, BorderlessKindByTheSourceFlags) {
    const struct {
        const char* name;
        int source;
        bool option256;  // item 18 reads 1
        int kind;
    } rows[] = {
        {"sheet feeder", 7, true, -1},
        {"borderless sheet source (1, 4, 8)", 311, true, 1},
        {"roll source (2, 8), item 18 at 2", 312, false, 1},
        {"roll source (2, 8), item 18 at 1", 312, true, 2},
        {"roll source of entry kind 0x100 (2, 8, 0x100)", 313, false, 2},
        {"roll source of entry kind 0x200 (2, 4, 0x200), item 18 at 1", 314, true, 1},
        {"roll source of entry kind 0x200 (2, 4, 0x200), item 18 at 2", 314, false, 1},
    };
    PicInstance pic(100);
    PicPrinterInfoW info{};
    ASSERT_EQ(pic.BindPrinter(PrinterOf(kPicSources).c_str(), &info), kPicOk);
    CData& d = *pic.Wrapper()->Settings();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The source in force, its id and its record index.
        d.SetDefaultSource(static_cast<short>(row.source));
        d.SetSourceTableIndex(static_cast<short>(d.FindSourceIndexByBin(row.source)));
        d.ChangeOptionWord(256, row.option256 ? 1 : 0);
        int option = 0;
        ASSERT_EQ(pic.Wrapper()->GetItemValue(PIC_ITEM_OPTIONBIT256, &option, nullptr, false, false), kPicOk);
        ASSERT_EQ(option, row.option256 ? 1 : 2);
        auto ansi = std::make_unique<PicPrintingInfoA>();
        ASSERT_EQ(pic.GetPrintingInfo(ansi.get()), kPicOk);
        EXPECT_EQ(ansi->borderlessKind, row.kind);
        auto wide = std::make_unique<PicPrintingInfoW>();
        ASSERT_EQ(pic.GetPrintingInfoW(wide.get()), kPicOk);
        EXPECT_EQ(wide->borderlessKind, row.kind);
    }
}

// Offsets 52 and 844: item 12's value 3 or 7. The colour treatment words
// are set here: type 0 with kind 6 is value 3, kind 10 value 7, kind 0
// value 5 in colour. Monochrome reads 1, and 1 in default mode too.
TEST(PicInstanceInformation, ColourManagementThreeAndSeven) {
    const struct {
        const char* name;
        int color;
        WORD kind;
        DWORD three, seven;
    } rows[] = {
        {"colour, kind 6", 1, 6, 1, 0},
        {"colour, kind 10", 1, 10, 0, 1},
        {"colour, kind 0", 1, 0, 0, 0},
        {"monochrome, kind 6", 2, 6, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PicInstance pic(100);
        PicPrinterInfoW info{};
        ASSERT_EQ(pic.BindPrinter(PrinterOf(kBase).c_str(), &info), kPicOk);
        CDataWrapperForPic& w = *pic.Wrapper();
        ASSERT_EQ(w.SetItemValue(PIC_ITEM_COLOR, row.color, 0, false), kPicOk);
        w.Settings()->SetColorAdjustMethod(0);
        w.Settings()->SetCorrectionMethod(row.kind);
        auto ansi = std::make_unique<PicPrintingInfoA>();
        ASSERT_EQ(pic.GetPrintingInfo(ansi.get()), kPicOk);
        EXPECT_EQ(ansi->colorManagement3, row.three);
        EXPECT_EQ(ansi->colorManagement7, row.seven);
    }
}

// Offsets 44 and 46 hold the second and the first value of the query's
// device scale: the vxdd model's standard mode prints at 720 x 360 dpi.
TEST(PicInstanceInformation, ScalePairSecondValueFirst) {
    PicInstance pic(100);
    PicPrinterInfoW info{};
    ASSERT_EQ(pic.BindPrinter(PrinterOf(L"QZDEMO-vxdd.CFG").c_str(), &info), kPicOk);
    PicPrintingInfo area{};
    ASSERT_EQ(pic.Wrapper()->GetPrintingInfo(&area), kPicOk);
    ASSERT_NE(area.scale[0], area.scale[1]);
    auto ansi = std::make_unique<PicPrintingInfoA>();
    ASSERT_EQ(pic.GetPrintingInfo(ansi.get()), kPicOk);
    EXPECT_EQ(ansi->scale[0], area.scale[1]);
    EXPECT_EQ(ansi->scale[1], area.scale[0]);
}

// ------------------------------------------------------------ settings page

TEST_F(PicInstanceTest, SettingsPageCarriesTheStartMarker) {
    struct Case {
        int page;
        DWORD marker;
    } cases[] = {{1, 0}, {2, kMarkerVXAD}, {3, kMarkerVXUT}};
    for (const Case& c : cases) {
        PicSettingsPageRequest request{GetDesktopWindow(), c.page, 0};
        ASSERT_EQ(pic->ShowSettingsPage(&request), kPicOk) << c.page;
        EXPECT_EQ(FakeSheet::seenMarker, c.marker) << c.page;
        EXPECT_EQ(request.result, 1) << c.page;
        EXPECT_EQ(Marker(), 0u) << c.page;
    }
}

// Cancel takes back the record saved before the page was shown, whatever
// the sheet left in its buffer: no start marker, no edit, items as they
// were, and the result word stays 2.
TEST_F(PicInstanceTest, SettingsPageCancelRestoresTheSavedRecord) {
    for (int page : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "page " << page);
        const std::vector<BYTE> before = Record();
        ASSERT_EQ(Value(PIC_ITEM_ORIENTATION), 1);
        auto items = std::make_unique<PicItemRecordW>();
        ASSERT_EQ(pic->GetData(items.get()), kPicOk);
        FakeSheet::answer = IDCANCEL;
        FakeSheet::editsOnCancel = true;
        FakeSheet::newOrientation = DMORIENT_LANDSCAPE;
        FakeSheet::newCopies = 5;
        PicSettingsPageRequest request{GetDesktopWindow(), page, 0};
        EXPECT_EQ(pic->ShowSettingsPage(&request), kPicOk);
        EXPECT_EQ(request.result, 2);
        const std::vector<BYTE> after = Record();
        ASSERT_GE(after.size(), sizeof(DEVMODEW));
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(after.data())->dmOrientation, DMORIENT_PORTRAIT);
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(after.data())->dmCopies,
                  reinterpret_cast<const DEVMODEW*>(before.data())->dmCopies);
        EXPECT_TRUE(after == before) << "the record is not the saved one";
        EXPECT_EQ(Marker(), 0u);
        auto itemsAfter = std::make_unique<PicItemRecordW>();
        ASSERT_EQ(pic->GetData(itemsAfter.get()), kPicOk);
        EXPECT_EQ(std::memcmp(items.get(), itemsAfter.get(), sizeof *items), 0);
    }
}

TEST_F(PicInstanceTest, SettingsPageRefusals) {
    struct Case {
        HWND owner;
        int page;
        int result;
    } cases[] = {{GetDesktopWindow(), 4, kPicNotAllowed},  // the colour item is not 4
                 {GetDesktopWindow(), 5, kPicNotAllowed},
                 {GetDesktopWindow(), 0, kPicNotAllowed},
                 {nullptr, 1, kPicNotAllowed}};
    for (const Case& c : cases) {
        PicSettingsPageRequest request{c.owner, c.page, 0};
        EXPECT_EQ(pic->ShowSettingsPage(&request), c.result) << c.page;
        EXPECT_EQ(request.result, 2);
    }
    EXPECT_EQ(FakeSheet::calls, 0);
    FakeSheet::answer = -1;
    PicSettingsPageRequest failed{GetDesktopWindow(), 1, 0};
    EXPECT_EQ(pic->ShowSettingsPage(&failed), kPicReadFailed);
    EXPECT_EQ(failed.result, 2);
    EXPECT_EQ(Marker(), 0u);
}

// ------------------------------------------------------------ texts and markers of the wrapper

TEST(PicWrapperTexts, StartPageMarkers) {
    auto w = Attached(kBase);
    struct Case {
        int kind;
        int result;
        DWORD marker;
    } cases[] = {{2, kPicOk, kMarkerVXAD}, {3, kPicOk, kMarkerVXUT}, {4, kPicOk, kMarkerVXAW},
                 {5, kPicNotAllowed, kMarkerVXAW}, {0, kPicNotAllowed, kMarkerVXAW}, {1, kPicOk, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(w->SetStartPage(c.kind), c.result) << c.kind;
        EXPECT_EQ(w->Settings()->GetWholeDevMode()->priv.startMarker, c.marker) << c.kind;
    }
    CDataWrapperForPic detached;
    EXPECT_EQ(detached.SetStartPage(1), kPicNoSettings);
}

TEST(PicWrapperTexts, ValueTextsVersionsAndModulePaths) {
    auto w = Attached(kBase);
    std::wstring text;
    EXPECT_EQ(w->GetValueText(1, 7, text), kPicOk);
    EXPECT_EQ(text, L"Sheet Feeder");
    EXPECT_EQ(w->GetValueText(2, 9, text), kPicOk);
    EXPECT_EQ(text, L"A4 210 x 297 mm");
    EXPECT_EQ(w->GetValueText(3, 1, text), kPicOk);
    EXPECT_EQ(text, L"Plain Paper");
    EXPECT_EQ(w->GetValueText(5, 1, text), kPicNotAllowed);
    EXPECT_EQ(w->GetValueText(1, 4242, text), kPicNotAllowed);
    EXPECT_EQ(w->GetVersionString(3, text), kPicNotAllowed);
    EXPECT_EQ(w->GetFixedText(5, 1, text), kPicNotAllowed);
    text = L"left";
    EXPECT_EQ(w->GetDriverModulePath(7, text), kPicReadFailed);
    EXPECT_EQ(text, L"");
    std::vector<std::wstring> list{L"a"};
    EXPECT_EQ(w->ClearStringList(list), 13);
    EXPECT_TRUE(list.empty());
    PicValueList levels;
    EXPECT_EQ(w->GetLevelKinds(levels), kPicOk);
    EXPECT_EQ(levels, (PicValueList{1, 2, 3}));
    int id = -2, value = -2;
    EXPECT_EQ(w->GetAdvisoryMessage(&id, &value), kPicOk);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(value, -1);
}

// The texts of the model's tables, each against the text of the id the
// table gives: the advisory message of each branch under three models, each
// flag of the messages in another set of them, the fixed texts of the
// advanced black-and-white items (the extended adjustment by the model's
// flag), the quality levels (the middle of three has no text), and a named
// user paper stored width first, whose pair comes length first.
TEST(PicWrapperTexts, TextsOfTheModelsTables) {
    const struct {
        const wchar_t* model;
        DWORD flags;  // of the advisory messages
    } models[] = {{kPicTexts, 0xAA}, {L"QZDEMO-pic-texts-2.CFG", 0xCC}, {L"QZDEMO-pic-texts-3.CFG", 0xF0}};
    struct Advisory {
        const char* name;
        Steps steps;
        int media;  // a media and print mode set directly, 0 none
        bool fitBoth;
        DWORD flag;  // the message's; without it none
        int id, value;
    };
    const Advisory advisories[] = {
        {"A4 on the sheet feeder", {{P, 9}}, 0, false, 0, 0, -1},
        {"Letter's note", {{P, 1}}, 0, false, 32, 2037, -1},
        {"A5's option bit", {{P, 11}}, 0, false, 128, 8615, -1},
        {"media 355", {{P, 9}}, 355, false, 64, 2039, 355},
        {"media 335", {{P, 9}}, 335, false, 16, 2039, 335},
        {"the cutter cutting each sheet", {{S, 20}, {P, 256}, {PIC_ITEM_AUTOCUT, 3}}, 0, false, 4, 8098, -1},
        {"the cutter without a cut", {{S, 20}, {P, 256}, {PIC_ITEM_AUTOCUT, 1}}, 0, false, 0, 0, -1},
        {"the borderless feeder", {{S, 259}, {P, 9}}, 0, false, 2, 8095, -1},
        {"A4 fitted", {{P, 9}}, 0, true, 8, 8055, -1},
    };
    for (const auto& model : models) {
        for (const Advisory& row : advisories) {
            SCOPED_TRACE(testing::Message() << NameOf(model.model) << ": " << row.name);
            auto w = Attached(model.model);
            Apply(*w, row.steps);
            CData& d = *w->Settings();
            if (row.media != 0) {
                d.SetMediaId(row.media);
                d.SetPrintModeId(1);
            }
            if (row.fitBoth) d.ChangePrintOptions(dmflags::print_options::kRotatedMargins, 1);
            const bool told = (model.flags & row.flag) != 0;
            int id = -2, value = -2;
            ASSERT_EQ(w->GetAdvisoryMessage(&id, &value), kPicOk);
            EXPECT_EQ(id, told ? row.id : 0);
            EXPECT_EQ(value, told ? row.value : -1);
        }
    }

    struct Fixed {
        const wchar_t* model;
        int type, code;
        int result;
        UINT id;  // of the text, with kPicOk; 0 no text
    };
    const Fixed fixed[] = {
        {kPicRules, 2, 1, kPicOk, 8118},         {kPicRules, 2, 2, kPicOk, 8114},
        {kPicRules, 2, 5, kPicOk, 8117},         {kPicRules, 2, 6, kPicNotAllowed, 0},
        {kPicRules, 3, 1, kPicOk, 8600},         {kPicRules, 3, 5, kPicOk, 8604},
        {kPicRules, 3, 0, kPicNotAllowed, 0},    {kPicRules, 4, 1, kPicOk, 8572},
        {kPicRules, 4, 2, kPicOk, 8573},         {kPicRules, 4, 3, kPicOk, 8574},
        {kPicRules, 4, 4, kPicNotAllowed, 0},    {kColorPresets, 4, 2, kPicOk, 0},
        {kColorPresets, 4, 3, kPicOk, 8573},     {kBase, 2, 1, kPicNotAllowed, 0},
    };
    for (const Fixed& row : fixed) {
        SCOPED_TRACE(testing::Message() << NameOf(row.model) << " type " << row.type << " code " << row.code);
        auto w = Attached(row.model);
        std::wstring text, expected;
        EXPECT_EQ(w->GetFixedText(row.type, row.code, text), row.result);
        if (row.result == kPicOk && row.id != 0) {
            ASSERT_EQ(LoadResourceStringW(w->ResourceModule(), expected, row.id), kStringOk);
        }
        EXPECT_EQ(text, expected);
    }

    struct Quality {
        const wchar_t* model;
        int value;
        int result;
        UINT id;  // 0 no text
    };
    const Quality qualities[] = {
        {kPicTexts, 3, kPicOk, 1700}, {kPicTexts, 2, kPicOk, 0}, {kPicTexts, 1, kPicOk, 1710},
        {kBase, 3, kPicOk, 1700},     {kBase, 2, kPicOk, 1710},
    };
    for (const Quality& row : qualities) {
        SCOPED_TRACE(testing::Message() << NameOf(row.model) << " quality " << row.value);
        auto w = Attached(row.model);
        Apply(*w, {{P, 9}});
        std::wstring text, expected;
        EXPECT_EQ(w->GetValueText(4, row.value, text), row.result);
        if (row.id != 0) {
            ASSERT_EQ(LoadResourceStringW(w->ResourceModule(), expected, row.id), kStringOk);
        }
        EXPECT_EQ(text, expected);
    }

    auto w = Attached(kPicTexts);
    CData& d = *w->Settings();
    FreshUserFile file(d);
    const int pair[2] = {2970, 2100};
    int id = 0;
    ASSERT_EQ(w->AddUserPaper(L"Length first", pair, false, &id), kPicOk);
    int extent[2] = {};
    ASSERT_EQ(d.GetUserPaperExtent(0, extent, sizeof extent), 1);
    EXPECT_EQ(extent[0], 2100) << "width";
    EXPECT_EQ(extent[1], 2970) << "length";
    int unit = 0;
    EXPECT_EQ(d.GetUserPaperUnit(0, &unit), 1);
    EXPECT_EQ(unit, 1) << "tenths of a millimetre";
}

// Named user papers go into the model's user file: a printer of its own
// model name keeps them from the other tests' printers.
TEST(PicWrapperTexts, UserPapers) {
    auto w = std::make_unique<CDataWrapperForPic>();
    const std::wstring printer = VariantPrinter(L"PicUserPapers", {});
    ASSERT_EQ(w->Attach(nullptr, nullptr, HandleOf(printer), false), kPicOk);
    // Papers of earlier runs in the same prefix would fill the table.
    ASSERT_NE(w->Settings(), nullptr);
    FreshUserFile userFile(*w->Settings());
    const int size[2] = {2000, 1500};
    int id = 0;
    EXPECT_EQ(w->AddUserPaper(L"", size, false, &id), kPicNotAllowed);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(w->AddUserPaper(L"A4 210 x 297 mm", size, false, &id), 18);
    EXPECT_EQ(w->AddUserPaper(std::wstring(64, L'x').c_str(), size, false, &id), kPicNotAllowed);
    const std::wstring name = L"Pic Card " + std::to_wstring(GetTickCount());
    ASSERT_EQ(w->AddUserPaper(name.c_str(), size, false, &id), kPicOk);
    EXPECT_GE(id, 768);
    std::wstring text;
    ASSERT_EQ(w->GetValueText(2, id, text), kPicOk);
    EXPECT_EQ(text, name);
    int again = 0;
    EXPECT_EQ(w->AddUserPaper(name.c_str(), size, false, &again), 18);
    EXPECT_EQ(w->AddUserPaper(name.c_str(), size, true, &again), kPicOk);
    EXPECT_EQ(again, id);
    const std::string narrow(name.begin(), name.end());
    EXPECT_EQ(w->AddUserPaperA((narrow + " A").c_str(), size, false, &again), kPicOk);
    EXPECT_NE(again, id);
}

}  // namespace

// A user file that another program holds open cannot be replaced: a paper
// the callbacks could not add or delete is not reported as added or
// deleted, and the file keeps what it had. (The add road turns every
// failure of the wrapper but its own codes into a read failure.)
TEST(PicInstanceUserPapers, AWriteTheFileRefusesIsAFailure) {
    PicInstance pic(2400);
    PicPrinterInfoW info{};
    ASSERT_EQ(pic.BindPrinter(PrinterOf(kBase).c_str(), &info), kPicOk);
    ASSERT_NE(info.callbackTable, nullptr);
    const auto& table = *static_cast<const PicCallbackTable*>(info.callbackTable);
    const auto add = PicCallbackAt<PicCallbacksW::AddUserPaper>(table, PIC_SLOT_ADDUSERPAPER);
    const auto remove = PicCallbackAt<PicCallbacksW::DeleteUserPaper>(table, PIC_SLOT_DELETEUSERPAPER);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(remove, nullptr);
    CData& d = *pic.Wrapper()->Settings();
    FreshUserFile file(d);
    wchar_t path[MAX_PATH] = {};
    ASSERT_EQ(d.Flnx().GetUcfFilePath(path, MAX_PATH, nullptr), 1);
    const int size[2] = {1500, 1000};
    int kept = -1;
    ASSERT_EQ(add(table.instance, L"Kept", size, &kept, 0), kPicOk);

    const struct {
        const char* what;
        std::function<int()> call;
        int result;
        std::vector<std::wstring> names;  // in the file afterwards
    } rows[] = {
        {"add", [&] {
             int id = -1;
             return add(table.instance, L"Refused", size, &id, 0);
         },
         kPicReadFailed, {L"Kept"}},
        {"delete", [&] { return remove(table.instance, kept); }, kPicOtherFailure, {L"Kept"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        {
            FileHeldOpen held(path);
            ASSERT_TRUE(held.held());
            EXPECT_EQ(row.call(), row.result);
        }
        Settings fresh = SettingsFor(kBase);
        int count = 0;
        ASSERT_EQ(fresh->GetPaperCount(&count), 1);
        std::vector<std::wstring> names;
        for (int i = 0; i < count; ++i) {
            wchar_t name[65] = {};
            fresh->GetUserPaperName(i, name, 65);
            names.emplace_back(name);
        }
        EXPECT_EQ(names, row.names);
    }
}

namespace {

// A roll source (flags 2 without the entry bits) brings item 18 to 1 and
// the roll length range with it; a sheet source has neither.
TEST(PicInstanceRoll, RollSourceSetsItsOptionAndRange) {
    PicInstance pic(100);
    PicPrinterInfoW info{};
    ASSERT_EQ(pic.BindPrinter(PrinterOf(kPicRules).c_str(), &info), kPicOk);
    auto request = std::make_unique<PicItemRecordW>();
    for (auto& s : request->slots) s.value = -1;
    request->slots[0] = {20, 1};
    ASSERT_EQ(pic.SetData(*request), kPicOk);
    auto record = std::make_unique<PicItemRecordW>();
    ASSERT_EQ(pic.GetData(record.get()), kPicOk);
    EXPECT_EQ(record->slots[0].value, 20);
    EXPECT_EQ(record->slots[0].sourceFlags, static_cast<DWORD>(kPicSourceRoll));
    int option = -1;
    ASSERT_EQ(pic.Wrapper()->GetItemValue(PIC_ITEM_OPTIONBIT256, &option, nullptr, false, false), kPicOk);
    EXPECT_EQ(option, 1);
    auto range = std::make_unique<PicAllowedValuesW>();
    ASSERT_EQ(pic.GetRange(range.get()), kPicOk);
    EXPECT_GT(range->rollMinimum, 0);
    EXPECT_GE(range->rollMaximum, range->rollMinimum);

    request->slots[0] = {7, 1};
    ASSERT_EQ(pic.SetData(*request), kPicOk);
    ASSERT_EQ(pic.GetRange(range.get()), kPicOk);
    EXPECT_EQ(range->rollMinimum, 0);
    EXPECT_EQ(range->rollMaximum, 0);
    ASSERT_EQ(pic.GetData(record.get()), kPicOk);
    EXPECT_EQ(record->slots[10].value, 0);
}

}  // namespace

namespace {

// A text handed out through a callback table, read as wide text.
struct TableText {
    int result = -1;
    PicCallbackText* record = nullptr;
    std::wstring Text(bool ansi) const {
        if (ansi) {
            const std::string narrow(static_cast<const char*>(record->text));
            return std::wstring(narrow.begin(), narrow.end());
        }
        return static_cast<const wchar_t*>(record->text);
    }
};

TableText TextOf(const PicCallbackTable& table, int kind, int value) {
    TableText handed;
    const auto getText = PicCallbackAt<PicCallbacksW::GetText>(table, PIC_SLOT_GETTEXT);
    handed.result = getText(&handed.record, table.instance, kind, value);
    return handed;
}

}  // namespace

// Texts through each callback table: the driver's version (kind 6), the
// paths of the two photo-correction modules as the driver data file names
// them (kinds 1 and 1001, one record between them), and the fixed texts of
// the advanced black-and-white type (kind 2) only for a value its list
// offers: none at the model's defaults, all five on glossy paper in
// advanced black and white.
TEST(PicInstanceCallbacks, TextsThroughBothTables) {
    PicInstance pic(800);
    PicPrinterInfoW info{};
    ASSERT_EQ(pic.BindPrinter(PrinterOf(kColorPresets).c_str(), &info), kPicOk);
    ASSERT_NE(info.callbackTable, nullptr);
    const std::wstring folder = DriverFolderOf(HandleOf(PrinterOf(kColorPresets)));
    std::wstring standard;
    ASSERT_EQ(LoadResourceStringW(pic.Wrapper()->ResourceModule(), standard, 8114), kStringOk);
    const struct {
        const char* name;
        const PicCallbackTable* table;
        bool ansi;
    } tables[] = {{"wide", static_cast<const PicCallbackTable*>(info.callbackTable), false},
                  {"ANSI", &pic.AnsiCallbackTable(), true}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const TableText version = TextOf(*t.table, 6, 1);
        ASSERT_EQ(version.result, kPicOk);
        EXPECT_EQ(version.Text(t.ansi), L"1.00");
        EXPECT_EQ(version.record->isModuleName, 0);

        const TableText module64 = TextOf(*t.table, 1, 1);
        ASSERT_EQ(module64.result, kPicOk);
        EXPECT_EQ(module64.Text(t.ansi), folder + L"KTXOKA64.DLL");
        EXPECT_EQ(module64.record->isModuleName, 1);
        const TableText module32 = TextOf(*t.table, 1001, 1);
        ASSERT_EQ(module32.result, kPicOk);
        EXPECT_EQ(module32.Text(t.ansi), folder + L"KTXOKA32.DLL");
        EXPECT_EQ(module32.record->isModuleName, 1);
        // The version's record is another kind's: it stays.
        EXPECT_EQ(version.Text(t.ansi), L"1.00");

        EXPECT_EQ(TextOf(*t.table, 2, 2).result, kPicNotAllowed) << "not listed at the defaults";
    }
    // Each table keeps its own records.
    const TableText wideVersion = TextOf(*tables[0].table, 6, 1);
    ASSERT_EQ(TextOf(*tables[1].table, 6, 1).result, kPicOk);
    EXPECT_EQ(wideVersion.Text(false), L"1.00");
    Apply(*pic.Wrapper(), {{M, 3}, {C, 4}});
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const TableText type = TextOf(*t.table, 2, 2);
        ASSERT_EQ(type.result, kPicOk);
        EXPECT_EQ(type.Text(t.ansi), standard);
        EXPECT_EQ(type.record->isModuleName, 0);
        EXPECT_EQ(TextOf(*t.table, 2, 6).result, kPicNotAllowed);
    }
}
