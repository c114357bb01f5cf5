// What the ink-order dialog shows about a request: the per-ink texts of the
// ordering program read in pairs, the cartridge numbers, the driver's texts
// and thresholds, and the main message composed by mode, form and variant.
#include <gtest/gtest.h>
#include <windows.h>

#include "OrderingTestSupport.h"
#include "consumables/InkOrderInfo.h"

namespace {

using namespace OrderingPrinter;

// Builds a request for the fixture's printer. The structure keeps the pointers it is given, so the
// texts passed in must outlive it; the tests pass literals.
InkOrderExpInfo Request(int mode, const wchar_t* inkLeft, const wchar_t* colours, const wchar_t* codes) {
    return {kPrinter, kDriver, L"LPT9:", kModel, mode, inkLeft, L"https://shop.invalid/order", L"QZ10", colours, codes};
}

class InkOrderInfoTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        // A failed assertion in the base class does not leave this function, so the rest of the
        // setup is skipped by hand.
        if (HasFatalFailure()) return;
        WriteSetupData(OrderingValues());
        WriteProfile();
        key = SetPrinterInformation();
        ASSERT_FALSE(key.empty());
        ASSERT_NE(english.get(), nullptr);
        ASSERT_NE(japanese.get(), nullptr);
    }
    void TearDown() override {
        OrderingPrinterTest::TearDown();
    }
    std::wstring key;
    // The message form belongs to the module, so the tests choose a form by choosing which of
    // these two they pass on.
    Library english{kStatusResources};    // message form 1
    Library japanese{kStatusResourcesJa};  // message form 3
};

// Copies by length, not up to the first null character, so a stray null inside a text would show
// up as a difference.
std::wstring Text(const CRefString& text) { return std::wstring(text.GetString(), text.GetLength()); }

// Sets m_inkLeft directly and runs the parser alone, without a registry or a module. Pairs are
// hexadecimal, except for letter pairs that stand for reply codes: NA gives 255, RE and WE 254, CI
// 253, in either case of letters.
TEST(InkOrderTexts, InkLevelsAreReadInPairs) {
    const struct {
        const wchar_t* text;
        int count;
        int levels[4];
    } cases[] = {
        {L"4A3214", 3, {74, 50, 20, 0}},  {L"NAre", 2, {255, 254, 0, 0}}, {L"CIwE", 2, {253, 254, 0, 0}},
        {L"4A3", 1, {74, 0, 0, 0}},       {L"0102030405", 4, {1, 2, 3, 4}}, {L"g7", 1, {0, 0, 0, 0}},
        {L"7g", 1, {7, 0, 0, 0}},         {L"ff00", 2, {255, 0, 0, 0}},    {L"F", 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        CInkOrderInfo info;
        info.m_inkLeft = c.text;
        info.ParseInkRemain();
        EXPECT_EQ(info.m_levelCount, c.count);
        EXPECT_EQ(info.m_levelsParsed, 1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(info.GetInkLevel(i), c.levels[i]) << i;
    }
    CInkOrderInfo empty;
    // A leftover from an earlier request. Parsing an empty text must clear it even though
    // m_levelsParsed stays 0.
    empty.m_levels[1] = 9;
    empty.ParseInkRemain();
    EXPECT_EQ(empty.m_levelCount, 0);
    EXPECT_EQ(empty.m_levelsParsed, 0) << "an empty text is not parsed";
    EXPECT_EQ(empty.GetInkLevel(1), 0);
    // An index outside 0 to 3 answers -1, which keeps it apart from an empty cartridge at 0.
    EXPECT_EQ(empty.GetInkLevel(4), -1);
    EXPECT_EQ(empty.GetInkLevel(-1), -1);
}

// The same text goes through two readers, SetInkCode for m_inkCodes and ParseNotifyCodes for the
// cartridges, and both must follow the same rules. A blank or a plus sign before a digit is
// accepted, so the pairs of " 3+4x5" give 3, 4 and 0.
TEST(InkOrderTexts, CodesAreDecimalPairs) {
    const struct {
        const wchar_t* text;
        // A half pair at the end counts as 0: 0304050 gives 3, 4, 5, 0.
        int codes[4];
    } cases[] = {
        {L"03040501", {3, 4, 5, 1}}, {L"0304050", {3, 4, 5, 0}}, {L" 3+4x5", {3, 4, 0, 0}},
        {L"0102030405", {1, 2, 3, 4}}, {L"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        CInkOrderInfo info;
        info.SetInkCode(c.text);
        info.m_colourNotify = c.text;
        info.ParseNotifyCodes();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(info.m_inkCodes[i], c.codes[i]) << i;
            EXPECT_EQ(info.m_cartridges[i].colourCode, c.codes[i]) << i;
        }
    }
    CInkOrderInfo info;
    info.SetInkCode(nullptr);
    EXPECT_EQ(info.m_inkCodes[0], 0);
}

// Only a plain %s takes the next text. Other conversions vanish without using one up, so after %d,
// %x, %n and %-08.3ls the %s still gets "one". A third %s finds no text and leaves nothing, %%
// becomes one percent sign, and a single % at the end is dropped.
TEST(InkOrderTexts, TemplatesTakeOnlyTheirTextPlaceholders) {
    const wchar_t* texts[] = {L"one", L"two"};
    const struct {
        const wchar_t* templateText;
        const wchar_t* result;
    } cases[] = {
        {L"%s and %s", L"one and two"}, {L"%s", L"one"},          {L"%s %s %s", L"one two "},
        {L"100%% %s", L"100% one"},     {L"%d%x%n%-08.3ls|%s", L"|one"}, {L"end %", L"end "},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(FillPlaceholders(c.templateText, texts, 2)), c.result) << Narrow(c.templateText);
    EXPECT_EQ(Text(FillPlaceholders(nullptr, texts, 2)), L"");
}

TEST_F(InkOrderInfoTest, TheRequestIsCompletedFromTheRegistryAndTheResources) {
    InkOrderExpInfo request = Request(5, L"0F00", L"02030401", L"03040501");
    CInkOrderInfo info;
    // A missing module or request is refused before the registry is set up for the real run below.
    EXPECT_FALSE(info.ReBuildOrderInfo(nullptr, &request));
    EXPECT_FALSE(info.ReBuildOrderInfo(english.get(), nullptr));

    // Two values for four thresholds: the last one given fills the rest, so the second and the
    // fourth are both 15.
    SetOrderingText(L"BorderLine", L"30,15");
    SetOrderingText(L"Custom_BtnCancel", L"Never");
    // The entry names are built from a kind and a position: 012 is the number of the second
    // cartridge and 112 would be its type text.
    SetOrderingText(L"012", L"M-012");
    ASSERT_TRUE(info.ReBuildOrderInfo(english.get(), &request));
    EXPECT_EQ(info.m_mode, 5);
    EXPECT_EQ(Text(info.GetPrinterName()), kPrinter);
    EXPECT_EQ(Text(info.GetModelID()), kModel);
    EXPECT_EQ(Text(info.m_orderUrl), L"https://shop.invalid/order");
    EXPECT_EQ(info.m_thresholds[1], 15);
    EXPECT_EQ(info.m_thresholds[3], 15);
    EXPECT_EQ(Text(info.GetBtnCancel()), L"Never");
    EXPECT_EQ(Text(info.GetBtnWhereToBuy()), L"");
    EXPECT_EQ(info.m_levelCount, 2);
    EXPECT_EQ(info.m_cartridges[3].colourCode, 1);
    const wchar_t* numbers[] = {L"Cyan", L"M-012", L"Yellow", L"Black"};
    CRefString text;
    for (int i = 0; i < 4; ++i) {
        // The second number comes from the registry entry set above, the other three from the
        // module's own texts.
        EXPECT_TRUE(info.GetCartridgeText(i, text, CInkOrderInfo::kNumber));
        EXPECT_EQ(Text(text), numbers[i]) << i;
    }
    EXPECT_FALSE(info.GetCartridgeText(1, text, CInkOrderInfo::kTypeText)) << "no \"112\": no type text";
    EXPECT_FALSE(info.GetCartridgeText(-1, text, CInkOrderInfo::kNumber));

    // The driver's own type text comes with its own number only.
    SetOrderingText(L"111", L"QZ-C/large");
    SetOrderingText(L"013", L"Y-013");
    SetOrderingText(L"113", L"QZ-Y");
    // A new object is built after the registry changes, because the cartridge texts are collected
    // during ReBuildOrderInfo. The first cartridge has 111 but no 011 and so loses its type text;
    // the third has both and keeps it.
    CInkOrderInfo own;
    own.ReBuildOrderInfo(english.get(), &request);
    EXPECT_EQ(Text(own.m_cartridges[0].number), L"Cyan");
    EXPECT_EQ(Text(own.m_cartridges[0].typeText), L"");
    EXPECT_EQ(Text(own.m_cartridges[2].number), L"Y-013");
    EXPECT_EQ(Text(own.m_cartridges[2].typeText), L"QZ-Y");

    // Another ink than expected at a position stops the numbers there.
    InkOrderExpInfo other = Request(5, L"0F00", L"02030401", L"03020501");
    CInkOrderInfo stopped;
    stopped.ReBuildOrderInfo(english.get(), &other);
    EXPECT_EQ(Text(stopped.m_cartridges[0].number), L"Cyan");
    for (int i = 1; i < 4; ++i) EXPECT_EQ(Text(stopped.m_cartridges[i].number), L"") << i;
    InkOrderExpInfo first = Request(5, L"0F00", L"02030401", L"02040501");
    CInkOrderInfo none;
    none.ReBuildOrderInfo(english.get(), &first);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(none.m_cartridges[i].number), L"") << i;
}

TEST_F(InkOrderInfoTest, TheThresholdsTextIsReadInto256Bytes) {
    InkOrderExpInfo request = Request(4, L"", L"", L"");
    // 2 and 125 characters with the closing null are 128 wide characters, exactly 256 bytes. One
    // blank more makes 258 bytes; the text is then not taken and the third threshold is its
    // default of 5.
    SetOrderingText(L"BorderLine", L"40" + std::wstring(125, L' '));
    CInkOrderInfo fits;
    fits.ReBuildOrderInfo(english.get(), &request);
    EXPECT_EQ(fits.m_thresholds[2], 40);
    SetOrderingText(L"BorderLine", L"40" + std::wstring(126, L' '));
    CInkOrderInfo longer;
    longer.ReBuildOrderInfo(english.get(), &request);
    EXPECT_EQ(longer.m_thresholds[2], 5);
}

TEST_F(InkOrderInfoTest, TheMainMessageByModeFormAndVariant) {
    SetOrderingText(L"Custom_BtnWhereToBuy", L"B1");
    SetOrderingText(L"Custom_BtnRemindMeLater", L"B2");
    // Four placeholders between bars show which argument lands in which place; a place without an
    // argument stays empty between its bars.
    for (const wchar_t* name : {L"Custom_MsgMenu", L"Custom_Msg20", L"Custom_Msg10", L"Custom_Msg05", L"Custom_Msg00"})
        SetOrderingText(name, L"[%s|%s|%s|%s]");
    // Numbers of the driver's own, the same in both languages.
    const wchar_t* const numbers[][2] = {{L"011", L"Cyan"}, {L"012", L"Magenta"}, {L"013", L"Yellow"}, {L"014", L"Black"}};
    for (const auto& number : numbers) SetOrderingText(number[0], number[1]);
    const std::wstring p = kPrinter;
    // Levels 15, 60, 0, 100: with threshold 20 the first and the third are listed.
    const std::wstring s = L"\r\nCyan\r\nYellow\r\n";
    const std::wstring all = L"\r\nCyan\r\nMagenta\r\nYellow\r\n";  // the menu's threshold is 100
    // The order of the arguments depends on mode, variant and form. In mode 4 with variant 0, form
    // 1 gets list, first button, printer and second button, while form 3 leaves the printer out.
    // Mode 7 lists only the ink at 0.
    const struct {
        int mode;
        int variant;
        bool japanese;
        std::wstring message;
    } cases[] = {
        {3, 1, false, L"[B1|" + all + L"||]"},     {3, 1, true, L"[B1|" + all + L"||]"},
        {3, 0, false, L"[B1|" + p + L"||]"},       {3, 0, true, L"[B1|||]"},
        {4, 1, false, L"[B1|" + s + L"|B2|]"},     {4, 1, true, L"[" + s + L"|B1|B2|]"},
        {4, 0, false, L"[" + s + L"|B1|" + p + L"|B2]"}, {4, 0, true, L"[" + s + L"|B1|B2|]"},
        {7, 1, false, L"[B1|\r\nYellow\r\n||]"},   {7, 1, true, L"[\r\nYellow\r\n|B1||]"},
        {7, 0, false, L"[\r\nYellow\r\n|B1|" + p + L"|]"}, {7, 0, true, L"[\r\nYellow\r\n|B1||]"},
    };
    // No tank shows a type text, so the list consists of numbers alone.
    const int flags[4] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " variant " << c.variant << " form "
                                        << (c.japanese ? 3 : 1));
        InkOrderExpInfo request = Request(c.mode, L"0F3C0064", L"02030401", L"03040501");
        CInkOrderInfo info;
        const HMODULE module = c.japanese ? japanese.get() : english.get();
        ASSERT_TRUE(info.ReBuildOrderInfo(module, &request));
        // Set after the rebuild, so that the variant of the case is the one GetMainMessage sees.
        info.m_messageVariant = c.variant;
        CRefString message;
        EXPECT_TRUE(info.GetMainMessage(module, flags, message));
        EXPECT_EQ(Text(message), c.message);
    }
}

TEST_F(InkOrderInfoTest, TheMessageOfTheModulesTemplatesAndItsEdges) {
    // The levels are 15, 0, 20 and 0. An ink is listed when it is below the threshold of 20, so
    // Yellow at exactly 20 is left out.
    InkOrderExpInfo request = Request(4, L"0F001400", L"02030401", L"03040501");
    CInkOrderInfo info;
    ASSERT_TRUE(info.ReBuildOrderInfo(english.get(), &request));
    info.m_messageVariant = 1;
    const int flags[4] = {1, 0, 0, 0};
    CRefString message;
    ASSERT_TRUE(info.GetMainMessage(english.get(), flags, message));
    EXPECT_EQ(Text(message), L"Ink is getting low. Click Buy Now to order these cartridges:\r\nCyan\r\nMagenta\r\n"
                             L"Black\r\nClick Remind me later to be asked again later.")
        << "inks at 15 and 0 are listed, the one at 20 is not";

    SetOrderingText(L"011", L"C-011");
    SetOrderingText(L"111", L"QZ-C/large");
    CInkOrderInfo typed;
    typed.ReBuildOrderInfo(english.get(), &request);
    typed.m_messageVariant = 0;
    // The custom texts were already read by the rebuild above, so a template set now needs
    // ReadCustomTexts to take effect. In this form and variant the first placeholder is the list,
    // which "%s" shows by itself.
    SetOrderingText(L"Custom_Msg20", L"%s");
    typed.ReadCustomTexts();
    typed.GetMainMessage(english.get(), flags, message);
    EXPECT_EQ(Text(message), L"\r\nC-011 QZ-C/large\r\nMagenta\r\nBlack\r\n") << "the type text where the template has one";

    // An undecided variant is not a failure: the call succeeds with an empty message. An unknown
    // mode, below, gives an empty message and fails.
    info.m_messageVariant = 2;
    EXPECT_TRUE(info.GetMainMessage(english.get(), flags, message)) << "variant not known yet";
    EXPECT_EQ(Text(message), L"");
    info.m_messageVariant = 1;
    info.m_mode = 9;
    EXPECT_FALSE(info.GetMainMessage(english.get(), flags, message));
    EXPECT_EQ(Text(message), L"");
    // Back to a known mode, so that the failures that follow come from the modules and not from
    // the mode.
    info.m_mode = 4;
    // The test program holds form 2, the dummy driver no form at all.
    EXPECT_FALSE(info.GetMainMessage(GetModuleHandleW(nullptr), flags, message));
    Library noForm(L"qzsc_dummydrv.dll");
    ASSERT_NE(noForm.get(), nullptr);
    EXPECT_FALSE(info.GetMainMessage(noForm.get(), flags, message));
    EXPECT_EQ(Text(message), L"");
}

// Every ink the threshold lists has its line, with its number or, when
// none was found for it, empty.
TEST_F(InkOrderInfoTest, EveryListedInkHasItsLine) {
    // Reduces the message to its list, so that the empty lines can be compared exactly.
    SetOrderingText(L"Custom_Msg20", L"%s");
    const struct {
        const wchar_t* codes;
        const wchar_t* list;
    } cases[] = {
        // Levels 15 and 0 are below 20: the first and the third ink.
        {L"03040501", L"\r\nCyan\r\nYellow\r\n"},
        {L"03040201", L"\r\nCyan\r\n\r\n"},  // numbers stop at the third ink
        {L"02040501", L"\r\n\r\n\r\n"},      // and at the first
    };
    const int flags[4] = {};
    // The codes decide how many numbers are found, the levels how many lines there are. With 2 as
    // the third code Cyan keeps its number and the listed third ink gets an empty line.
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.codes));
        InkOrderExpInfo request = Request(4, L"0F3C0064", L"02030401", c.codes);
        CInkOrderInfo info;
        ASSERT_TRUE(info.ReBuildOrderInfo(english.get(), &request));
        info.m_messageVariant = 0;
        CRefString message;
        EXPECT_TRUE(info.GetMainMessage(english.get(), flags, message));
        EXPECT_EQ(Text(message), c.list);
    }
}

// A printer whose driver data file gives each cartridge kind a type text
// of its own ("/" starting a line).
const wchar_t kTypedPrinter[] = L"QZ Ordering Printer With Types";
const wchar_t kTypedDriver[] = L"QZ Ordering Typed Driver";

// Installed while it lives.
class TypedPrinter {
public:
    // The data file names its entries by cartridge kind and in another order than the tanks, so a
    // type text taken by position would be the wrong one.
    TypedPrinter()
        : m_installed(InstallTestPrinter(
              {kTypedDriver, kTypedPrinter, L"QZORDTYP.DAT", L"", L"",
               "[InkInfo]\r\nBK=QZ-K0\r\nCL=QZ-L1\r\nCY=QZ-C2/QZ-C2X\r\nMA=QZ-M3\r\nYE=QZ-Y4\r\nLC=QZ-LC5\r\n"})) {}
    // Runs on an early return from a failed assertion too, so the printer does not stay behind for
    // later tests.
    ~TypedPrinter() { RemovePrinter(kTypedPrinter); }
    // Copying is ruled out because each copy would remove the same printer again at the end of its
    // life.
    TypedPrinter(const TypedPrinter&) = delete;
    TypedPrinter& operator=(const TypedPrinter&) = delete;
    bool Installed() const { return m_installed; }

private:
    bool m_installed;
};

// Without the driver's own texts a cartridge takes the module's number and
// the data file's type text of its kind: cyan, magenta, yellow, black.
TEST_F(InkOrderInfoTest, TheDefaultTypeTextIsTheDataFilesOfTheCartridgesKind) {
    // Declared first and so destroyed last, after the objects below that refer to the printer.
    TypedPrinter printer;
    ASSERT_TRUE(printer.Installed());
    // Written out in full because Request names the fixture's printer and driver. With each level
    // at 0 all four inks fall below the threshold and are listed.
    InkOrderExpInfo request{kTypedPrinter, kTypedDriver, L"LPT9:", kModel, 4, L"00000000",
                            L"https://shop.invalid/order", L"QZ10", L"02030401", L"03040501"};
    CInkOrderInfo info;
    ASSERT_TRUE(info.ReBuildOrderInfo(english.get(), &request));
    // The slash in the cyan entry has become a line break; the black entry, first in the file,
    // belongs to the fourth tank.
    const wchar_t* const types[] = {L"QZ-C2\r\nQZ-C2X", L"QZ-M3", L"QZ-Y4", L"QZ-K0"};
    CRefString text;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(info.GetCartridgeText(i, text, CInkOrderInfo::kTypeText)) << i;
        EXPECT_EQ(Text(text), types[i]) << i;
    }
    // The list names each ink with its type text where the dialog shows one.
    info.m_messageVariant = 0;
    // One flag per tank. Magenta has a type text but its flag is 0, so its line in the list holds
    // the number alone.
    const int flags[4] = {1, 0, 1, 1};
    CRefString message;
    EXPECT_TRUE(info.GetMainMessage(english.get(), flags, message));
    EXPECT_NE(Text(message).find(L":\r\nCyan QZ-C2\r\nQZ-C2X\r\nMagenta\r\nYellow QZ-Y4\r\nBlack QZ-K0\r\nClick"),
              std::wstring::npos)
        << Narrow(Text(message));
}

TEST_F(InkOrderInfoTest, TheAutomaticPopUpByTheUsersChoiceElseTheDrivers) {
    InkOrderExpInfo request = Request(4, L"", L"", L"");
    CInkOrderInfo info;
    info.ReBuildOrderInfo(english.get(), &request);
    // The user's value wins when there is one, and otherwise the driver's counts. Only 1 enables:
    // a driver's 2 gives FALSE, as does having neither value.
    const struct {
        DWORD own;  // -1: absent
        DWORD driver;  // -1: absent
        BOOL enabled;
    } cases[] = {{1, 0, TRUE}, {0, 1, FALSE}, {static_cast<DWORD>(-1), 1, TRUE}, {static_cast<DWORD>(-1), 2, FALSE},
                 {static_cast<DWORD>(-1), static_cast<DWORD>(-1), FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "IoEnablePopup " << static_cast<int>(c.own) << " EnablePopup "
                                        << static_cast<int>(c.driver));
        // Clears the driver's value of the case before, so that a case marked absent really has
        // none.
        RemoveOrderingKey();
        if (c.driver != static_cast<DWORD>(-1)) SetOrderingNumber(L"EnablePopup", c.driver);
        SetUserDword(key, L"IoEnablePopup", c.own);
        // The same object serves each case, so the answer has to come from the registry at the
        // time of the call, not from the rebuild.
        EXPECT_EQ(info.IsEnablePopup(), c.enabled);
    }
    DeleteUserTree(key.c_str());
    // Sets the driver's value to 1 again, so the refusal that follows can only come from the
    // missing key: without it the driver's choice is not consulted as it is for a missing value.
    SetOrderingNumber(L"EnablePopup", 1);
    EXPECT_FALSE(info.IsEnablePopup()) << "no monitoring key";
}

}  // namespace
