// Random and mutated outside input through the ordering code: the driver's
// threshold list and message templates, the ordering program's per-ink
// texts, whole ordering blocks through the entry and its dialog, and the
// package pop-up's ink table of a resource library.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "OrderingTestSupport.h"
#include "consumables/InkOrder.h"
#include "consumables/InkOrderDialog.h"
#include "consumables/InkOrderInfo.h"
#include "consumables/OrderingEntries.h"
#include "consumables/PackagePopUp.h"
#include "tests/common/modal/ModalDriver.h"

using packagepopup::CMainFrame2;

namespace {

using namespace OrderingPrinter;

// The seed is fixed by each test and the engine is the standard's mt19937, used through plain
// modulo instead of a library distribution, so a failing round comes back with the same texts on
// the next run. Adding or dropping a draw changes all the texts after it.
class Texts {
public:
    explicit Texts(unsigned seed) : m_random(seed) {}
    // Random text of the alphabet, up to `longest` characters.
    std::wstring Random(const std::wstring& alphabet, size_t longest) {
        // Lengths run from 0 to `longest` inclusive: a limit of 40 takes the remainder by 41. The
        // alphabet must not be empty, since its size is the divisor below.
        std::wstring text(m_random() % (longest + 1), L' ');
        for (wchar_t& c : text) c = alphabet[m_random() % alphabet.size()];
        return text;
    }
    // A seed cut, doubled or with characters replaced, inserted or removed.
    std::wstring Mutated(std::wstring text, const std::wstring& alphabet) {
        const int edits = 1 + static_cast<int>(m_random() % 4);
        for (int i = 0; i < edits; ++i) {
            // The position may equal the size. Insertion then appends, the cut removes nothing,
            // and erasing and replacing test for it first because neither has a character there.
            const size_t at = text.empty() ? 0 : m_random() % (text.size() + 1);
            switch (m_random() % 5) {
                case 0: text.insert(at, 1, alphabet[m_random() % alphabet.size()]); break;
                case 1: if (at < text.size()) text.erase(at, 1); break;
                case 2: if (at < text.size()) text[at] = alphabet[m_random() % alphabet.size()]; break;
                case 3: text = text.substr(0, at); break;
                // Four doublings in a row make the text sixteen times as long: the 9 characters of
                // "20,10,5,0" can grow to 144.
                default: text += text; break;
            }
        }
        return text;
    }
    unsigned Next() { return m_random(); }

private:
    std::mt19937 m_random;
};

const std::wstring kNumbers = L"0123456789,+- \t x";
const std::wstring kLevelCharacters = L"0123456789ABCDEFabcdefNARECIWgz %";
// Made of the characters of printf conversions, with the percent sign in it twice and so drawn
// twice as often as the others.
const std::wstring kTemplates = L"%sdxnlh-.*0123456789 |%S";

TEST(OrderingFuzz, ThresholdListsAndPairedTexts) {
    Texts texts(20261215);
    // The last seed starts with a number too large for 32 bits and goes on with a negative one.
    const std::wstring seeds[] = {L"20,10,5,0", L"25,12", L"15", L"4A3214", L"NAre", L"03040501", L"99999999999,-8"};
    for (int round = 0; round < 4000; ++round) {
        // Odd rounds take random text and even rounds a mutated seed. Two rounds in three use the
        // number characters: round 3 is random text of the level characters, round 4 a seed
        // mutated with the number characters.
        const std::wstring text = round % 2 ? texts.Random(round % 3 ? kNumbers : kLevelCharacters, 40)
                                            : texts.Mutated(seeds[texts.Next() % 7], round % 3 ? kNumbers : kLevelCharacters);
        // Set anew each round, so that nothing parsed from one text is carried into the next.
        int thresholds[kThresholdCount] = {20, 10, 5, 0};
        ParseBorderLine(text.c_str(), thresholds);
        int values[4] = {};
        ASSERT_LE(ParseDecimalPairs(text.c_str(), values, 4), 4);
        CInkOrderInfo info;
        info.m_inkLeft = text.c_str();
        info.ParseInkRemain();
        ASSERT_LE(info.m_levelCount, 4);
        // All four levels are asked for even when m_levelCount is smaller, so a level the text did
        // not supply must be within a byte's range too.
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(info.GetInkLevel(i) >= 0 && info.GetInkLevel(i) <= 255);
        // From here to the end of the round there is no result to compare; these calls only have
        // to come back.
        info.SetInkCode(text.c_str());
        info.m_colourNotify = text.c_str();
        info.ParseNotifyCodes();
    }
}

TEST(OrderingFuzz, TemplatesTakeOnlyTheirTexts) {
    Texts texts(7);
    const wchar_t* parts[] = {L"B1", L"\r\nCyan\r\n", L"QZ Printer", L"B2"};
    const std::wstring seeds[] = {L"Click %s to order:%sClick %s later.", L"%s%s%s%s%s", L"100%% %d %-08.3ls %n"};
    for (int round = 0; round < 4000; ++round) {
        const std::wstring text =
            round % 2 ? texts.Random(kTemplates, 60) : texts.Mutated(seeds[texts.Next() % 3], kTemplates);
        // The count runs from 0 to 4, so a template also meets fewer parts than it has
        // placeholders. For "%s%s%s%s%s", 10 characters long, the limit below is 34; a part used
        // again and again, or a width such as %99s obeyed, would soon pass it.
        const CRefString result = FillPlaceholders(text.c_str(), parts, static_cast<int>(texts.Next() % 5));
        // Nothing but the template's own text and each part at most once comes out.
        ASSERT_LE(static_cast<size_t>(result.GetLength()), text.size() + 2 + 10 + 10 + 2) << Narrow(text);
    }
}

class OrderingFuzzTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        // A failed ASSERT in the base only leaves the base's function, so without this test the
        // set-up would go on with no printer.
        if (HasFatalFailure()) return;
        // This has to follow the base's SetUp, which removes the whole ordering key.
        SetOrderingText(L"INK_OrderURL", L"https://shop.invalid/order");
        std::vector<Value> values = OrderingValues();
        values.push_back(Driver("DepExe", OwnProgramPath()));
        WriteSetupData(values);
        WriteProfile("BuyInkMsgDlg=0\r\n");
        key = SetPrinterInformation();
    }
    void TearDown() override {
        OrderingPrinterTest::TearDown();
    }
    std::wstring key;
};

TEST_F(OrderingFuzzTest, TheDriversValuesThroughTheInformationAndItsMessage) {
    Texts texts(42);
    HMODULE english = LoadLibraryW(ProgramFolderFile(kStatusResources).c_str());
    ASSERT_NE(english, nullptr);
    const wchar_t* names[] = {L"BorderLine", L"Custom_Msg20", L"Custom_MsgMenu", L"Custom_BtnWhereToBuy", L"011",
                              L"111", L"EnablePopup"};
    // The values stay in the registry from round to round, so later rounds meet mixtures of
    // several odd values; TearDown removes them with the key.
    for (int round = 0; round < 300; ++round) {
        const wchar_t* name = names[texts.Next() % 7];
        // Every fifth round writes a run of up to 1999 percent signs, the others at most 300 mixed
        // characters.
        const std::wstring value = round % 5 == 0 ? std::wstring(texts.Next() % 2000, L'%')
                                                  : texts.Random(round % 2 ? kTemplates : kNumbers, 300);
        if (wcscmp(name, L"EnablePopup") == 0) SetOrderingNumber(name, texts.Next());
        else SetOrderingText(name, value);
        // Named strings and not temporaries, because the request is given pointers into them.
        const std::wstring inkLeft = texts.Random(kLevelCharacters, 12), codes = texts.Random(kNumbers, 12);
        InkOrderExpInfo request{kPrinter, kDriver, L"LPT9:", kModel, static_cast<INT32>(texts.Next() % 10),
                                inkLeft.c_str(), L"", L"QZ10", codes.c_str(), codes.c_str()};
        CInkOrderInfo info;
        ASSERT_TRUE(info.ReBuildOrderInfo(english, &request));
        info.m_messageVariant = static_cast<int>(texts.Next() % 3);
        const int flags[4] = {1, 1, 0, 1};
        CRefString message;
        info.GetMainMessage(english, flags, message);
        info.IsEnablePopup();
        // A new object each round, so it can keep nothing from an earlier round's threshold list.
        CInkOrder order(Record());
        for (int i = 0; i < 4; ++i) order.GetThreshold(i);
    }
    FreeLibrary(english);
}

TEST_F(OrderingFuzzTest, OrderingBlocksThroughTheEntryAndItsDialog) {
    Texts texts(99);
    const std::wstring modes[] = {L"MENU", L"AUTO20", L"auto10", L"AUTO05", L"AUTO00", L"AUTO15", L""};
    for (int round = 0; round < 24; ++round) {
        const std::wstring mode = round % 4 == 3 ? texts.Random(L"AUTOMENU0125", 8) : modes[texts.Next() % 7];
        const std::wstring inkLeft = round % 2 ? texts.Random(kLevelCharacters, 20) : texts.Mutated(L"0F3C0064", kLevelCharacters);
        const std::wstring colours = texts.Mutated(L"02030401", kNumbers);
        const std::wstring codes = texts.Random(kNumbers, 20);
        const InkOrderRequest request{mode.c_str(), inkLeft.c_str(), colours.c_str(), codes.c_str()};
        // Whatever shows is looked at and closed as a user would.
        ModalDriver driver;
        // More closings are prepared than windows allowed, and the driver is not asked whether all
        // were used, since many modes show nothing. The message is posted, so the step returns
        // before the dialog goes.
        for (int i = 0; i < 3; ++i)
            driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) { PostMessageW(dialog.window, WM_CLOSE, 0, 0); });
        LoopBound bound;
        CallInkOrder2(kPrinter, kDriver, L"LPT9:", kModel, &request);
        ASSERT_LE(driver.seen().size(), 1u) << Narrow(mode);
    }
}

TEST_F(OrderingFuzzTest, PackageInkTablesOfAnySizeAndContent) {
    Texts texts(3);
    // SelectInkInfo gives up early for an ink without a key, so ink 01 needs one for the table to
    // be read.
    SetUserText(InkKey(key, L"01"), L"Color", L"RD");
    const std::wstring library = TempFolder() + L"qzor-inktable.dll";
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(CopyFileW(ProgramFolderFile(L"qzsc_dummydrv.dll").c_str(), library.c_str(), FALSE));
        std::string table(texts.Next() % 40, '\0');
        // About a third of the bytes are forced to 0xFF, the rest are random.
        for (char& c : table) c = static_cast<char>(texts.Next() % 3 ? texts.Next() : 0xFF);
        HANDLE update = BeginUpdateResourceW(library.c_str(), FALSE);
        ASSERT_NE(update, nullptr);
        ASSERT_TRUE(UpdateResourceW(update, RT_RCDATA, MAKEINTRESOURCEW(31190), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    table.empty() ? nullptr : table.data(), static_cast<DWORD>(table.size())));
        ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
        // Mapped as data only: its resources can be read, but no code of the library runs.
        HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        CMainFrame2 popUp(module);
        popUp.m_monitoringKey = key.c_str();
        popUp.m_inkNumber = L"01";
        popUp.SelectInkInfo();
        // Unloaded within the round, as the next round's CopyFileW could not overwrite a library
        // still mapped.
        FreeLibrary(module);
    }
    DeleteFileW(library.c_str());
}

}  // namespace
