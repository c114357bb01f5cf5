// The cartridge check as other programs call it: PrCheckGenuineCartridgeA
// and W over the config printer and the simulated printer, the caller's
// record against a page without access, every code a caller can get, and
// the cartridge flag that PrGetPrinterStatus2 hands the driver library.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include "ExportsSupport.h"
#include "TestSupport.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace ConfigPrinter;

// The record of this build: count, the first entry's address, four entries.
constexpr DWORD kEntriesAt = 4 + sizeof(void*);
// Each entry takes 8 bytes, so four take 32. With 8-byte pointers the record is 4 + 8 + 32 = 44
// bytes, with 4-byte pointers 40. The address sits right behind the count at offset 4, unaligned
// in the 64-bit layout, which is why the tests read it with memcpy.
constexpr DWORD kRecordSize = kEntriesAt + 32;

const char kInks[] = "01 01 04 0F 0D 03 01 00 4A 03 01 3C 04 02 28 05 03 14";

// Further fields go behind the inks on the same line, so the script still holds a single status
// line.
std::string Status(const std::string& moreFields = "") {
    return std::string("status binary ") + kInks + (moreFields.empty() ? "" : " " + moreFields) + "\n";
}

const char kGenuine[] = "chip 1 genuine\nchip 2 genuine\nchip 3 genuine\nchip 4 genuine\n";

// Every test starts from a complete profile. A test that needs another one calls Profile again,
// and one that needs a certain printer state calls Printer with the script lines that follow the
// device id and channels.
class CartridgeExportsTest : public ExportsTest {
protected:
    void SetUp() override {
        ExportsTest::SetUp();
        Profile(true);
    }
    // The printer's profile, with or without the bitmap library.
    void Profile(bool bitmaps, const std::string& languageLibrary = "") {
        // The whole file is written anew, so a call also drops whatever a test had appended. An
        // empty languageLibrary names the same resource library as the bitmap entry.
        const std::string resources = Narrow(kResourceLibrary);
        WriteBytes(m_profile, "[QZ-T]\r\nPrnDll=" + Narrow(kStatusLibrary) + "\r\n" +
                                  (bitmaps ? "BmpDll=" + resources + "\r\n" : "") +
                                  "INKCOLORNUM=4\r\n[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" +
                                  (languageLibrary.empty() ? resources : languageLibrary) + "\r\n");
    }
    void Printer(const std::string& lines) {
        PrinterScript("deviceid MFG:VX;MDL:QZ-T;\nchannel 4 0x0004\nchannel 0x10000005 0x0007\n" + lines);
    }
};

// One call of either export with a guarded size and record.
struct Call {
    int result = 0;
    DWORD size = 0;
    ULONGLONG summary = 0;
    std::vector<BYTE> record;
};

// Size, record and summary each lie in a guarded buffer of their exact length, so an access past
// the end faults rather than going unnoticed. The with flags pass null for a pointer while the
// buffer stays, and the contents are copied out after the call, so the caller can see what was
// written and what was left alone.
Call Check(bool ansi, const wchar_t* printer, DWORD size, bool withRecord = true, bool withSummary = true,
           bool withSize = true) {
    GuardedBuffer sizeCell(sizeof(DWORD));
    memcpy(sizeCell.data(), &size, sizeof size);
    GuardedBuffer record(kRecordSize);
    GuardedBuffer summary(sizeof(ULONGLONG), 0x5A);
    Call call;
    auto* sizePointer = withSize ? reinterpret_cast<DWORD*>(sizeCell.data()) : nullptr;
    auto* recordPointer = withRecord ? record.data() : nullptr;
    auto* summaryPointer = withSummary ? reinterpret_cast<ULONGLONG*>(summary.data()) : nullptr;
    if (ansi) {
        // The narrow copy must live through the call. A null printer name stays null and is not
        // turned into an empty one, because the two are separate cases.
        const std::string name = printer ? Narrow(printer) : "";
        call.result = Pr().checkCartridgesA(printer ? name.c_str() : nullptr, summaryPointer, recordPointer, sizePointer);
    } else {
        call.result = Pr().checkCartridgesW(printer, summaryPointer, recordPointer, sizePointer);
    }
    // With withSize false the export never sees this cell, so the size given comes back unchanged.
    memcpy(&call.size, sizeCell.data(), sizeof call.size);
    memcpy(&call.summary, summary.data(), sizeof call.summary);
    call.record = record.bytes();
    // The record's own address tells where its entries are.
    if (call.result == 0) {
        // The address is only there after a success; a refused call leaves the fill pattern. It is
        // compared here because the buffer is gone once the function returns, so the address in
        // the copied record must not be followed.
        BYTE* first = nullptr;
        memcpy(&first, record.data() + 4, sizeof first);
        EXPECT_EQ(first, record.data() + kEntriesAt) << "the address of the first entry";
    }
    return call;
}

// A record that was never written still holds the buffer's fill of 0xA5. The summary is filled
// with 0x5A instead.
const std::vector<BYTE> kUntouched(kRecordSize, 0xA5);
constexpr ULONGLONG kSummaryUntouched = 0x5A5A5A5A5A5A5A5Aull;

// A missing name or size pointer is refused without changing the size. Once both are there, a
// small size, a null record or a null summary all give -62 and the needed size, so a null record
// with 1000 bytes still learns kRecordSize. No refusal writes to the record or the summary.
TEST_F(CartridgeExportsTest, SizesAndPointersTheCallerGives) {
    Printer(Status() + kGenuine);
    struct Case {
        const char* name;
        const wchar_t* printer;
        DWORD size;
        bool record, summary, sizePointer;
        int result;
        DWORD sizeAfter;
    };
    const Case cases[] = {
        {"no printer name", nullptr, kRecordSize, true, true, true, -50, kRecordSize},
        {"an empty printer name", L"", kRecordSize, true, true, true, -50, kRecordSize},
        {"no size", kPrinter, 0, true, true, false, -51, 0},
        {"a size too small", kPrinter, kRecordSize - 4, true, true, true, -62, kRecordSize},
        {"size 0", kPrinter, 0, true, true, true, -62, kRecordSize},
        {"no record", kPrinter, 1000, false, true, true, -62, kRecordSize},
        {"no summary", kPrinter, kRecordSize, true, false, true, -62, kRecordSize},
    };
    for (bool ansi : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ansi ? "A: " : "W: ") + c.name);
            const Call call = Check(ansi, c.printer, c.size, c.record, c.summary, c.sizePointer);
            EXPECT_EQ(call.result, c.result);
            EXPECT_EQ(call.size, c.sizeAfter);
            EXPECT_EQ(call.record, kUntouched);
            EXPECT_EQ(call.summary, kSummaryUntouched);
        }
    }
    // The edge the callers know: 40 bytes answer -62 and ask for 44 in the
    // 64-bit library.
    if (sizeof(void*) == 8) {
        const Call call = Check(false, kPrinter, 40);
        EXPECT_EQ(call.result, -62);
        EXPECT_EQ(call.size, 44u);
    }
}

TEST_F(CartridgeExportsTest, AGenuineSetIsReportedSlotBySlot) {
    Printer(Status() + kGenuine);
    for (bool ansi : {false, true}) {
        SCOPED_TRACE(ansi ? "A" : "W");
        const Call call = Check(ansi, kPrinter, kRecordSize);
        ASSERT_EQ(call.result, 0);
        EXPECT_EQ(call.size, kRecordSize);
        // The low half holds the logo error, here 0, and the high half the answer, here 1, so the
        // value is 1 << 32.
        EXPECT_EQ(call.summary, 0x100000000ull) << "no logo error, the user's answer 1";
        DWORD count = 0;
        memcpy(&count, call.record.data(), sizeof count);
        EXPECT_EQ(count, 4u);
        const BYTE inkTypes[] = {1, 3, 4, 5}, inkColours[] = {0, 1, 2, 3};
        for (int slot = 0; slot < 4; ++slot) {
            // Slot 2, for example, starts at 12 + 16 = 28 in the 64-bit layout. An entry is two
            // value bytes, two zero bytes and a 4-byte flag at offset 4.
            const BYTE* entry = call.record.data() + kEntriesAt + 8 * slot;
            EXPECT_EQ(entry[0], inkTypes[slot]) << "m1 of slot " << slot;
            EXPECT_EQ(entry[1], inkColours[slot]) << "m2 of slot " << slot;
            EXPECT_EQ(entry[2], 0);
            EXPECT_EQ(entry[3], 0);
            DWORD flag = 7;
            memcpy(&flag, entry + 4, sizeof flag);
            EXPECT_EQ(flag, 0u);
        }
    }
    // A logo-result field that flags nothing answers the same without
    // asking the chips.
    Printer(Status("24 02 00 00"));
    // The checks above did ask the chips, so the log must be emptied before the count below can
    // show zero.
    ClearLog();
    // A size above the needed one is accepted as well.
    const Call call = Check(false, kPrinter, kRecordSize + 8);
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.summary, 0x100000000ull);
    EXPECT_EQ(Count("data=69 69 02 00 01"), 0);
}

TEST_F(CartridgeExportsTest, PrintersThatCannotBeChecked) {
    ASSERT_TRUE(InstallOtherPrinter(L"QZ Status Cartridge Other"));
    struct Case {
        const char* name;
        std::string script;
        const wchar_t* printer;
        int result;
    };
    const std::string text = "status text ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;\n";
    // The printer information holds a broker session from its first use
    // until the library unloads: a printer without a broker of its own
    // still has no session.
    Printer(Status() + kGenuine);
    // This successful check comes first so that the session exists before the failing cases run.
    ASSERT_EQ(Check(false, kPrinter, kRecordSize).result, 0);
    const Case cases[] = {
        {"a printer that is not installed", Status() + kGenuine, L"QZ No Such Printer", -1},
        {"another model", "[printer QZ Status Cartridge Other]\ndeviceid MDL:QZ-OTHER;\nchannel 4 0x0004\n" + Status(),
         L"QZ Status Cartridge Other", -1},
        {"three inks", "status binary 01 01 04 0F 0A 03 01 00 4A 03 01 3C 04 02 28\n", kPrinter, -63},
        {"no status", "", kPrinter, -63},
        {"an RC that names no slot", Status("0E 01 30") + kGenuine, kPrinter, -64},
        {"chips that do not answer", text + "chip 1 genuine\nchip 2 none\n", kPrinter, -65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // rfind from position 0 tests for a leading "[printer". Such a script brings its own
        // device id and channel and is run as it stands; the others get those lines from Printer.
        if (c.script.rfind("[printer", 0) == 0)
            Script(c.script);
        else
            Printer(c.script);
        const Call call = Check(false, c.printer, kRecordSize);
        EXPECT_EQ(call.result, c.result);
        // A check that fails on the printer's side leaves the caller's buffers as untouched as a
        // refused size does.
        EXPECT_EQ(call.record, kUntouched);
        EXPECT_EQ(call.summary, kSummaryUntouched);
    }

    // The last case left chips that do not answer, so a good printer is set up again and each
    // failure below comes from the profile or the setup data alone.
    Printer(Status() + kGenuine);
    Profile(false);
    EXPECT_EQ(Check(false, kPrinter, kRecordSize).result, -55) << "no bitmap library named";
    Profile(true);
    Profile(true, "QZMISSING.DLL");
    EXPECT_EQ(Check(false, kPrinter, kRecordSize).result, -55) << "the resource library is not there";
    Profile(true);
    // The setup data is written with just the install path, the profile and one library, which
    // leaves out the model id.
    WriteSetupData({Driver("InstallPath", Quoted(ProgramFolderFile(L""))), Driver("Profile", Quoted(m_profile)),
                    Driver("VQAPI32", Quoted(kVqLibrary))});
    EXPECT_EQ(Check(false, kPrinter, kRecordSize).result, -54) << "no model id";
    DriverValues();
}

// Cartridges that are not the maker's: the exports warn, and the user's
// answer comes back in the summary's high half.
TEST_F(CartridgeExportsTest, TheUserIsWarnedOfForeignCartridges) {
    struct Case {
        const char* name;
        const char* vmch;          // the profile's "VMCH" section
        const wchar_t* nation;     // Debug_Nation, or none
        int answer;                // the button pressed
        ULONGLONG summary;
        int extraText;             // the warning has text 32115
    };
    // The summary joins both halves: button 32102 gives answer 1 and IDCANCEL answer 2, each above
    // a logo error of 1. Cancelling is thus (2 << 32) + 1 = 0x200000001. The call itself still
    // returns 0 in either case.
    const Case cases[] = {
        {"continue", "", nullptr, 32102, 0x100000001ull, 0},
        {"cancel printing", "", nullptr, IDCANCEL, 0x200000001ull, 0},
        {"the rules off: always the first warning", "[VMCH]\r\nMKIWT=0\r\n", L"154", IDCANCEL, 0x200000001ull, 0},
        {"the rules on: the country's warning", "[VMCH]\r\nMKIWT=1\r\n", L"154", 32102, 0x100000001ull, 1},
    };
    Printer(Status() + "chip 1 genuine\nchip 2 foreign\nchip 3 genuine\nchip 4 foreign\n");
    for (bool ansi : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ansi ? "A: " : "W: ") + c.name);
            // Writing the profile anew removes the section appended for the case before, so the
            // sections do not pile up.
            Profile(true);
            std::string profile = ReadBytes(m_profile);
            WriteBytes(m_profile, profile + c.vmch);
            const wchar_t kDebug[] = L"Software\\Vexor\\QTM3\\Debug";
            // The length is in bytes and includes the terminator: "154" takes (3 + 1) * 2 = 8.
            if (c.nation)
                RegSetKeyValueW(HKEY_CURRENT_USER, kDebug, L"Debug_Nation", REG_SZ, c.nation,
                                static_cast<DWORD>((wcslen(c.nation) + 1) * 2));
            ModalDriver driver;
            // The handler sets this to 0 or 1, so a dialog that never appears leaves -1 and fails
            // the comparison below.
            int extra = -1;
            // The handler is registered ahead of the call because the export returns only after
            // the dialog has been answered.
            driver.Expect(ModalKind::kDialog, [&](ModalWindow& window) {
                extra = GetDlgItem(window.window, 32115) != nullptr;
                window.Press(c.answer);
            });
            const Call call = Check(ansi, kPrinter, kRecordSize);
            EXPECT_TRUE(driver.Done()) << driver.Report();
            // Removed after every case, set or not, so that the nation does not carry over to the
            // next one.
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kDebug, L"Debug_Nation");
            EXPECT_EQ(call.result, 0);
            EXPECT_EQ(call.summary, c.summary);
            EXPECT_EQ(extra, c.extraText);
            for (int slot = 0; slot < 4; ++slot) {
                DWORD flag = 7;
                memcpy(&flag, call.record.data() + kEntriesAt + 8 * slot + 4, sizeof flag);
                // Chips count from 1 and slots from 0, so the foreign chips 2 and 4 show up as
                // flags in slots 1 and 3.
                EXPECT_EQ(flag, slot % 2 ? 1u : 0u) << slot;
            }
        }
    }
}

// The driver library's pre-print status reads the flag: 1 a cartridge is
// flagged, 2 none is, 0 the check could not run. No dialog is shown.
TEST_F(CartridgeExportsTest, TheCartridgeFlagOfTheOneShotQuery) {
    struct Case {
        const char* name;
        std::string script;
        BYTE flag;
    };
    const Case cases[] = {
        {"four genuine chips", Status() + kGenuine, 2},
        {"a foreign chip", Status() + "chip 1 genuine\nchip 2 genuine\nchip 3 foreign\nchip 4 genuine\n", 1},
        {"the logo result flags a slot", Status("24 02 00 04"), 1},
        {"the logo result flags none", Status("24 02 00 00"), 2},
        {"the check fails", "status binary 01 01 04 0F 0A 03 01 00 4A 03 01 3C 04 02 28\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Printer(c.script);
        BYTE* reply = nullptr;
        // 9 is none of the three answers, so a flag that was never written fails the comparison.
        BYTE flag = 9;
        const int result = Pr().query2(kPrinter, &reply, &flag);
        // The last case fails the cartridge check, yet the query must still succeed; only the flag
        // of 0 tells of it.
        EXPECT_GT(result, 0) << "the status comes all the same";
        // The reply is the library's allocation and goes back through its own release function.
        if (reply) Pr().release(reply);
        EXPECT_EQ(flag, c.flag);
    }
}

}  // namespace
