// The cartridge information dialog: the profile's cartridge entries, the
// ink icons of the ink codes, and the dialog asking the simulated printer
// slot by slot, driven by messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "CartridgeTestSupport.h"
#include "ConfigPrinter.h"
#include "consumables/InkInfoDlg.h"
#include "tests/common/Mutations.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // The characters are taken as unsigned, since a negative one would index before the start of
    // the digits.
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

TEST_F(CartridgeTest, ProfileEntriesAreHexadecimalTexts) {
    struct Case {
        const char* name;
        std::string value;  // none: the key is missing
        int result;
        WORD chip1, chip2;
        std::wstring cartridge;
    };
    // The digits are decoded to a text first, and that text is split at its commas. "2C2C4041" is
    // ",,@A": two empty codes read as 0, then a name in which "@" becomes VEXOR. "3G2C39" is
    // "0,9", as the bad second digit counts as 0 and 30 is the character 0. The codes themselves
    // are decimal. An odd number of digits still answers 1, but with an empty entry.
    const Case cases[] = {
        {"codes and a name", Hex("4097,2,@ QZ20BK"), 1, 4097, 2, L"VEXOR QZ20BK"},
        {"the digits 4041 are @ and A", "2C2C" "4041", 1, 0, 0, L"VEXORA"},
        {"small letters", Hex("12,34,ab"), 1, 12, 34, L"ab"},
        {"a third comma ends the name", Hex("1,2,name,more"), 1, 1, 2, L"name"},
        {"no name", Hex("17,18"), 1, 17, 18, L""},
        {"an odd number of digits", Hex("1,2,x") + "4", 1, 0, 0, L""},
        {"a zero character ends the text", Hex("5,6,ab") + "00" + Hex("cd"), 1, 5, 6, L"ab"},
        {"not a number", Hex("x1,2y,z"), 1, 0, 2, L"z"},
        {"a bad second digit leaves the first", "3G2C39", 1, 0, 9, L""},
        {"an empty value", "", 0, 0, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile("ENTRY=" + c.value + "\r\n");
        VmchEntry entry;
        // The leftover 77 shows whether the call sets the code itself; the rows that expect 0
        // would otherwise pass with nothing written.
        entry.chipCode1 = 77;
        EXPECT_EQ(CInkInfoDlg::GetInfoFileVMCHData(m_profile.c_str(), L"ENTRY", entry), c.result);
        if (c.result == 0) continue;
        EXPECT_EQ(entry.chipCode1, c.chip1);
        EXPECT_EQ(entry.chipCode2, c.chip2);
        EXPECT_STREQ(entry.name, c.cartridge.c_str());
    }
    // Each "@" of a long value stands for five characters: the text is cut
    // at 259, then split.
    const std::string longName(125, '@');  // 258 digits
    Profile("ENTRY=" + Hex("1,1,") + Hex(longName) + "\r\n");
    VmchEntry entry;
    EXPECT_EQ(CInkInfoDlg::GetInfoFileVMCHData(m_profile.c_str(), L"ENTRY", entry), 1);
    // "1,1," and 125 times VEXOR make 4 + 625 = 629 characters. Cut to 259, they leave 255 for the
    // name, which is 51 whole VEXORs. Splitting before the cut would leave 259.
    EXPECT_EQ(entry.name.GetLength(), 259 - 4);
    EXPECT_EQ(std::wstring(entry.name).substr(0, 10), L"VEXORVEXOR");
    EXPECT_EQ(CInkInfoDlg::GetInfoFileVMCHData(m_profile.c_str(), L"MISSING", entry), 0);
    EXPECT_EQ(CInkInfoDlg::GetInfoFileVMCHData(L"", L"ENTRY", entry), 0);
}

// The profile is outside input: random and mutated values of an entry,
// hexadecimal or not, give an answer and a name of at most 259 characters.
TEST_F(CartridgeTest, RandomAndMutatedProfileEntries) {
    // The second seed has 8 + 250 + 1 = 259 digits, an odd count, and the third has its name ended
    // at once by a third comma.
    const std::string seeds[] = {Hex("4097,2,@ QZ20BK"), Hex("1,1,") + std::string(250, '4') + "0",
                                 Hex(",,,@@@@")};
    const char alphabet[] = "0123456789ABCDEFabcdef2C40@,;x ";
    std::mt19937 random(4097);
    for (int round = 0; round < 400; ++round) {
        const std::string& seed = seeds[round % 3];
        std::string value;
        if (round % 5 == 4) {
            for (int n = random() % 300; n > 0; --n) value += alphabet[random() % (sizeof alphabet - 1)];
        } else {
            value = Mutated(seed, static_cast<Mutation>(round % 5), random, 6);
        }
        // One line of the section, whatever its bytes.
        for (char& c : value)
            if (c == '\r' || c == '\n' || c == '\0' || c == '[') c = '4';
        Profile("ENTRY=" + value + "\r\n");
        VmchEntry entry;
        const int result = CInkInfoDlg::GetInfoFileVMCHData(m_profile.c_str(), L"ENTRY", entry);
        EXPECT_TRUE(result == 0 || result == 1) << value;
        EXPECT_LE(entry.name.GetLength(), 259) << value;
    }
}

// The dialog's four rows, column by column (A date, B cartridge, C kind,
// D logo), and whether each slot shows an icon.
struct Grid {
    // The first index is the slot, the second the column.
    std::wstring cells[4][4];
    bool icons[4] = {};
};

Grid ReadGrid(HWND dialog) {
    Grid grid;
    // These are the controls of slot 0 in column order; the other rows' ids follow at a fixed
    // step.
    const int first[4] = {kInkInfoDate, kInkInfoName, kInkInfoText, kInkInfoLogo};
    for (int slot = 0; slot < 4; ++slot) {
        for (int column = 0; column < 4; ++column) {
            wchar_t text[128] = {};
            GetDlgItemTextW(dialog, first[column] + kInkInfoRowStep * slot, text, 128);
            grid.cells[slot][column] = text;
        }
        // The icon controls are numbered one by one, without the row step. The message answers the
        // icon's handle, or 0 when none is set.
        grid.icons[slot] = SendDlgItemMessageW(dialog, kInkInfoIcon + slot, STM_GETICON, 0, 0) != 0;
    }
    return grid;
}

// Runs the dialog until every slot was asked (or nothing could be), reads
// its grid and closes it as the user does.
Grid RunInkInfo(CInkInfoDlg& dialog, const std::wstring& profile, const wchar_t* printer, const WORD* codes,
                int logoResult = -1) {
    Grid grid;
    ModalDriver driver;
    // The steps are handed over before DoModal, which does not return until the dialog is closed.
    driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
        EXPECT_EQ(dialog.IsOpen(), 1);
        // The limit of 30 seconds keeps a dialog that never finishes from hanging the test. The
        // unsigned difference stays right when the tick count wraps.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
            if (dialog.GetSlot() >= kCartridgeSlots || dialog.GetState() == CInkInfoDlg::kIdle) break;
            // The dialog goes from slot to slot by messages, and while this function runs its own
            // loop does not, so they are dispatched here.
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            Sleep(10);
        }
        // What was still queued when the wait ended is handled before the rows are read.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        // The grid is read before the press, as the controls are gone once the dialog closes.
        grid = ReadGrid(window.window);
        window.Press(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(profile.c_str(), printer, codes, logoResult), IDCANCEL);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(dialog.IsOpen(), 0);
    EXPECT_EQ(dialog.GetState(), CInkInfoDlg::kIdle);
    return grid;
}

// The codes are decimal here and hexadecimal in the printer's script: ic1 1002 with ic2 0001 is
// 4098,1 and finds QZ10C.
const char kVmchEntries[] =
    "BLACK00=343039372C312C4020515A3130424B\r\n"   // 4097,1,@ QZ10BK
    "COLOR00=343039382C312C4020515A313043\r\n"     // 4098,1,@ QZ10C
    "COLOR01=343039392C312C4020515A31304D\r\n";    // 4099,1,@ QZ10M

TEST_F(CartridgeTest, TheInformationDialogAsksEachSlot) {
    Profile(kVmchEntries);
    // Year and month are hexadecimal too: 15 is 21 and 0C is 12, shown as 2021-12. Code 2222 is in
    // no entry, so chip 2 keeps its date and logo but has no name. Chip 4 has a year of FF and an
    // empty logo, both shown as Unknown, yet its codes still find QZ10BK.
    const std::string chips = "chip 1 genuine year 15 month 0C ic1 1002 ic2 0001\n"
                              "chip 2 foreign OTHER ic1 2222\n"
                              "chip 3 unreadable\n"
                              "chip 4 foreign \"\" year FF ic1 1001 ic2 0001\n";
    PrinterScript(chips);
    // The ink codes choose the icons only. Slot 2 gets the icon of code 5 although its chip cannot
    // be read and its ink kind stays Unknown.
    const WORD codes[4] = {3, 2, 5, 1};
    CInkInfoDlg dialog;
    Grid grid = RunInkInfo(dialog, m_profile, ConfigPrinter::kPrinter, codes);
    const wchar_t* expected[4][4] = {
        {L"2021-12", L"VEXOR QZ10C", L"Cyan", L"VEXOR genuine"},
        {L"2021-06", L"Unknown", L"Unknown", L"OTHER"},
        {L"Unknown", L"Unknown", L"Unknown", L"Unknown"},
        {L"Unknown", L"VEXOR QZ10BK", L"Black", L"Unknown"},
    };
    for (int slot = 0; slot < 4; ++slot)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(grid.cells[slot][column], expected[slot][column]) << slot << "," << column;
    EXPECT_TRUE(grid.icons[0]);
    EXPECT_FALSE(grid.icons[1]) << "ink code 2 has no icon";
    EXPECT_TRUE(grid.icons[2]);
    EXPECT_TRUE(grid.icons[3]);
    EXPECT_EQ(dialog.GetChipRecord(0).productionMonth, 0x0C);
    // An unreadable chip is not asked again: the four slots take four requests in all.
    EXPECT_EQ(Sent(0) + Sent(1) + Sent(2) + Sent(3), 4);

    // A logo result judges the logos instead of the chips' texts.
    Log().Clear();
    // With the default of -1 the chips' texts decide. This result makes slot 3 genuine although
    // its chip's logo is empty, and slot 1 not genuine instead of showing OTHER.
    grid = RunInkInfo(dialog, m_profile, ConfigPrinter::kPrinter, nullptr, 0x0200);
    EXPECT_EQ(grid.cells[0][3], L"VEXOR genuine");
    EXPECT_EQ(grid.cells[1][3], L"Not genuine");
    EXPECT_EQ(grid.cells[2][3], L"Unknown") << "an unreadable chip's row";
    EXPECT_EQ(grid.cells[3][3], L"VEXOR genuine");
    EXPECT_FALSE(grid.icons[0]) << "no ink codes, no icons";

    // The same over a network print server, in SNMP.
    BareScript("channel 4 0x0007\nreply hex 73 74 01 00 01 = \"@BDC ST\\r\\nST:04;\\x0C\"\n" + chips);
    // The count of SNMP requests below must hold this run's alone. The status reply in the script
    // answers the probe; without it the printer is taken for no print server and is not asked.
    Log().Clear();
    grid = RunInkInfo(dialog, m_profile, ConfigPrinter::kPrinter, codes);
    EXPECT_EQ(grid.cells[0][1], L"VEXOR QZ10C");
    EXPECT_EQ(grid.cells[1][3], L"OTHER");
    EXPECT_EQ(Count("snmp D4 command=69 69 02 00 01"), 4);
}

// A zero byte in a chip's logo would cut the shown text short to the
// maker's logo: it is shown as a mark instead.
TEST_F(CartridgeTest, TheInformationDialogShowsAZeroInALogoAsAMark) {
    Profile(kVmchEntries);
    // The backslash is doubled so that the script itself carries "\0" for the simulated printer to
    // turn into a zero byte; a real zero here would end the script's text.
    PrinterScript("chip 1 foreign \"VEXOR\\0xyz\"\nchip 2 foreign \"VEXOR\\0\"\nchip 3 genuine\n"
                  "chip 4 foreign \"\\0\"\n");
    CInkInfoDlg dialog;
    const Grid grid = RunInkInfo(dialog, m_profile, ConfigPrinter::kPrinter, nullptr);
    const std::wstring mark(1, kLogoZeroMark);
    EXPECT_EQ(grid.cells[0][3], L"VEXOR" + mark + L"xyz");
    EXPECT_EQ(grid.cells[1][3], L"VEXOR" + mark);
    EXPECT_EQ(grid.cells[2][3], L"VEXOR genuine");
    EXPECT_EQ(grid.cells[3][3], mark) << "a logo of a zero alone is not empty";
}

TEST_F(CartridgeTest, TheInformationDialogOfAPrinterItCannotAsk) {
    Profile(kVmchEntries);
    struct Case {
        const char* name;
        std::string script;
        const wchar_t* printer;
    };
    // Each row stops the dialog before any chip is read: there is no channel for commands, no
    // printer of that name, or no answer to the probe.
    const Case cases[] = {
        {"no command channel", "[printer QZ Status Config Printer]\nchannel 4 0x0004\n", ConfigPrinter::kPrinter},
        {"a printer the library does not know", "", L"QZ No Such Printer"},
        {"a network printer that is no print server", "[printer QZ Status Config Printer]\nchannel 4 0x0007\n",
         ConfigPrinter::kPrinter},
    };
    const WORD codes[4] = {1, 3, 4, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.script);
        CInkInfoDlg dialog;
        // No slot is asked here, so the wait ends when the dialog is idle and not at the last
        // slot.
        const Grid grid = RunInkInfo(dialog, m_profile, c.printer, codes);
        for (int slot = 0; slot < 4; ++slot)
            for (int column = 0; column < 4; ++column) EXPECT_EQ(grid.cells[slot][column], L"Unknown");
        // The icons need only the ink codes, so slot 3 has the one of code 5 without any reply.
        EXPECT_TRUE(grid.icons[3]) << "the icons all the same";
    }
    CInkInfoDlg closed;
    // Before any codes were given there is nothing to show and the answer is 0. The codes given
    // next are kept, so a later call without codes answers 1.
    EXPECT_EQ(closed.SetInkIcon(nullptr), 0);
    EXPECT_EQ(closed.SetInkIcon(codes), 1) << "without a window nothing is posted";
    EXPECT_EQ(closed.SetInkIcon(nullptr), 1) << "once set, set";
}

TEST(InkIcons, EachInkCodeItsIcon) {
    // A short code and longer ones can share an icon, as 3 and 0x3202 do. The whole code counts,
    // not just its leading digits: 0x1101 has an icon and 0x1102 has none. An icon of 0 means
    // none, which also holds for 17, just past the highest short code with an icon.
    const std::pair<WORD, UINT> cases[] = {
        {1, 779},    {11, 779},   {0x1101, 779}, {0x1140, 779}, {0xB101, 779}, {10, 780}, {0xA140, 780},
        {3, 781},    {0x3202, 781}, {4, 782},    {0x4304, 782}, {6, 783},      {0x6210, 783}, {7, 784},
        {0x7320, 784}, {5, 785},  {0x5408, 785}, {9, 786},      {12, 787},     {13, 788}, {14, 789},
        {15, 790},   {16, 791},   {0, 0},        {2, 0},        {8, 0},        {17, 0},   {0x1102, 0},
    };
    for (const auto& [code, icon] : cases) EXPECT_EQ(InkIconOf(code), icon) << std::hex << code;
}

}  // namespace
