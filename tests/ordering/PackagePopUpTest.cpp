// The package pop-up driven by messages: when it shows, its two versions,
// the ink's picture and address, printing the picture after the
// confirmation, and the check box that switches the ink's monitor off.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "OrderingTestSupport.h"
#include "consumables/InkMonitor.h"
#include "consumables/PackagePopUp.h"
#include "statuscore/RegKey.h"
#include "tests/common/modal/ModalDriver.h"

using packagepopup::CMainFrame;
using packagepopup::CMainFrame2;

namespace {

using namespace OrderingPrinter;

const wchar_t kSiteKey[] = L"software\\VEXOR\\TARVIN_JP";

// The site key gone from both views of the machine's tree.
void DeleteSiteKeys() {
    // Both views have to be emptied: a key left in the 32-bit one would answer as soon as the
    // native one is missing. A key that is not there is no failure.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kSiteKey, view, 0);
}

// A "SiteNo" in one view only; null makes the key without it.
void SiteInView(REGSAM view, const wchar_t* site) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSiteKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (site) {
        // An EXPECT and not an ASSERT, so that the key is closed even when the write fails.
        EXPECT_EQ(RegSetValueExW(key, L"SiteNo", 0, REG_SZ, reinterpret_cast<const BYTE*>(site),
                                 static_cast<DWORD>((wcslen(site) + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

// The access of each open of the site key, as the registry seam saw them.
std::vector<REGSAM> g_siteOpens;
// The seam sees each open of the registry wrapper, so all but the site key are passed over. Case
// is ignored because registry names do not depend on it. The list is a global as a plain function
// has no object to write to.
void RecordSiteOpen(HKEY root, const wchar_t* subkey, REGSAM access) {
    if (root == HKEY_LOCAL_MACHINE && subkey && _wcsicmp(subkey, kSiteKey) == 0) g_siteOpens.push_back(access);
}

std::wstring ShopDataFile() {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::wstring(folder) + L"\\VEXOR\\TARVINJP.DAT";
}

// Leaves each test in a state where the pop-up for ink 01 shows in its first version: monitoring
// not disabled, a key for the ink with colour C, the English library in the profile and no site
// number anywhere. A test then changes just what it is about.
class PackagePopUpTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        // The shop data that another run (the demo) may have left is set
        // aside: the site number is each test's own.
        saved = ShopDataFile() + L".qzor-saved";
        MoveFileExW(ShopDataFile().c_str(), saved.c_str(), MOVEFILE_REPLACE_EXISTING);
        DeleteSiteKeys();
        WriteSetupData(OrderingValues());
        WriteProfile();
        key = SetPrinterInformation();
        // The paths below are built on this key; with an empty one the values would be written
        // outside the monitoring tree.
        ASSERT_FALSE(key.empty());
        // This also creates the IC_JP key, and the next line the ink's own key. Without either of
        // them no pop-up is shown.
        SetUserDword(key + L"\\IC_JP", L"Disable", 0);
        SetUserText(InkKey(key, L"01"), L"Color", L"C");
    }
    void TearDown() override {
        OrderingPrinterTest::TearDown();
        // The seams are process-wide, so they are reset here too, for a test that ended before its
        // own reset. The print seams in particular point to a local of their test.
        SetRegKeyOpenSeam(nullptr);
        SetPackagePrintSeams(nullptr);
        DeleteSiteKeys();
        // The test's shop data has to go before the saved file comes back. When none was set aside
        // the move simply fails.
        DeleteFileW(ShopDataFile().c_str());
        MoveFileExW(saved.c_str(), ShopDataFile().c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    void SiteInRegistry(const wchar_t* site) { SiteInView(KEY_WOW64_64KEY, site); }
    // The pop-up for ink 01 over the steps given; the windows seen.
    size_t Show(const wchar_t* status, const std::function<void(ModalDriver&)>& steps, const wchar_t* ink = L"01") {
        ModalDriver driver;
        // The steps are registered before the call, as CallPackagePopUp returns only after its
        // window has closed.
        steps(driver);
        {
            LoopBound bound;
            // The entry answers 0 whether or not it showed anything, so the returned count of
            // windows seen is what tells the two apart.
            EXPECT_EQ(CallPackagePopUp(kPrinter, kDriver, L"LPT9:", kModel, ink, status), 0);
        }
        EXPECT_TRUE(driver.Done()) << driver.Report();
        return driver.seen().size();
    }
    std::wstring key;
    std::wstring saved;
};

TEST(PackageTexts, TheInkLevelTextOfTheStatus) {
    // The second argument is the pop-up's version. The two differ for "LH" alone, which the first
    // takes as the end and the second as a low level of its own. Case matters, as "l" is not "L",
    // and an empty status counts as the end.
    const struct {
        const wchar_t* status;
        const wchar_t* first;
        const wchar_t* second;
    } cases[] = {{L"L", L"Low", L"Low"}, {L"LH", L"End", L"Low2"}, {L"E", L"End", L"End"},
                 {L"l", L"End", L"End"}, {L"", L"End", L"End"}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::wstring(InkLevelText(c.status, 1)), c.first) << Narrow(c.status);
        EXPECT_EQ(std::wstring(InkLevelText(c.status, 2)), c.second) << Narrow(c.status);
    }
}

TEST_F(PackagePopUpTest, TheSiteNumberFromTheShopDataTheMachineOrTheProfile) {
    // The profile's number is there in all three cases, so each case also shows that the higher
    // sources win over it: the shop data over the registry, the registry over the profile.
    WriteProfile("TarvinJpSiteNum=P-3\r\n");
    const struct {
        bool file, registry;
        const wchar_t* site;
    } cases[] = {{true, true, L"F-1"}, {false, true, L"R-2"}, {false, false, L"P-3"}};
    for (const auto& c : cases) {
        // TearDown runs only after the last case, so the sources of the case before are removed
        // here.
        DeleteFileW(ShopDataFile().c_str());
        DeleteSiteKeys();
        if (c.file) {
            CreateDirectoryW(ShopDataFile().substr(0, ShopDataFile().rfind(L'\\')).c_str(), nullptr);
            WriteBytes(ShopDataFile(), "[ShopInfo]\r\nSiteNo=F-1\r\n");
        }
        if (c.registry) SiteInRegistry(L"R-2");
        CRefString site;
        GetSiteNo(site, kModel, ProfilePath().c_str());
        EXPECT_EQ(std::wstring(site), c.site);
    }
    // Starts with a text to show that the result is emptied when no number is found, not left as
    // it was. The last case has removed file and registry key, so only the profile could still
    // answer.
    CRefString site(L"stale");
    GetSiteNo(site, nullptr, ProfilePath().c_str());
    EXPECT_EQ(std::wstring(site), L"") << "the profile only with a model id";
}

// The machine's site number is read from the native view first, and from
// the 32-bit view only when the native key does not open: each value
// written in its own view, and the access each open named.
TEST_F(PackagePopUpTest, TheMachinesSiteNumberFromTheNativeViewElseThe32BitOne) {
    WriteProfile("TarvinJpSiteNum=P-3\r\n");
    // The masks are compared whole, so an open without a view flag, or with further rights, fails
    // the test.
    constexpr REGSAM kNative = KEY_READ | KEY_WOW64_64KEY, k32 = KEY_READ | KEY_WOW64_32KEY;
    const struct {
        const char* what;
        const wchar_t* native;  // null: no key in that view
        const wchar_t* bits32;
        const wchar_t* site;
        // What decides is whether the native key opens, not whether it holds a number: with the
        // key there but no SiteNo, the 32-bit view is not tried, its R-2 is passed over and the
        // profile's P-3 is taken.
        std::vector<REGSAM> opens;
    } cases[] = {
        {"only in the native view", L"R-2", nullptr, L"R-2", {kNative}},
        {"only in the 32-bit view", nullptr, L"R-2", L"R-2", {kNative, k32}},
        {"in both", L"R-1", L"R-2", L"R-1", {kNative}},
        {"a native key without the value", L"", L"R-2", L"P-3", {kNative}},
        {"in neither", nullptr, nullptr, L"P-3", {kNative, k32}},
    };
    SetRegKeyOpenSeam(RecordSiteOpen);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteSiteKeys();
        // Turns the table's three states into calls: null makes no key, an empty text a key
        // without the value, and other text a key with it.
        if (c.native) SiteInView(KEY_WOW64_64KEY, *c.native ? c.native : nullptr);
        if (c.bits32) SiteInView(KEY_WOW64_32KEY, c.bits32);
        // SiteInView calls the registry directly and not through the seam, so the list holds just
        // the opens of GetSiteNo for this case.
        g_siteOpens.clear();
        CRefString site;
        GetSiteNo(site, kModel, ProfilePath().c_str());
        EXPECT_EQ(std::wstring(site), c.site);
        EXPECT_EQ(g_siteOpens, c.opens);
    }
    SetRegKeyOpenSeam(nullptr);
}

TEST_F(PackagePopUpTest, TheInksPictureAndTextByItsColourCode) {
    HMODULE english = LoadLibraryW(ProgramFolderFile(kStatusResources).c_str());
    ASSERT_NE(english, nullptr);
    // The module that CRefString loads texts from is shared by the whole process, so it is put
    // back after each use.
    const HMODULE previous = CRefString::GetResourceModule();
    // Both versions must choose the same picture. An unknown code, a code in lower case and a
    // missing value all end at black, so a wrong colour never leaves the pop-up without a picture.
    const struct {
        const wchar_t* colour;  // null: no value
        WORD first;
        WORD second;
        const wchar_t* text;
    } cases[] = {
        {L"BK", 31200, 31200, L"black"},  {L"C", 31201, 31201, L"cyan"},   {L"RD", 31210, 31210, L"red"},
        {L"OR", 31221, 31221, L"blue"},   {L"CLR", 31222, 31222, L"clear"}, {L"CL", 31199, 31199, L"cleaning"},
        {L"ZZ", 31200, 31200, L"black"},  {L"c", 31200, 31200, L"black"},  {nullptr, 31200, 31200, L"black"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour ? Narrow(c.colour) : "no colour");
        // The value is deleted first, or the case without a colour would still find that of the
        // row before.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, InkKey(key, L"01").c_str(), L"Color");
        if (c.colour) SetUserText(InkKey(key, L"01"), L"Color", c.colour);
        CMainFrame first(english);
        first.m_monitoringKey = key.c_str();
        first.m_inkNumber = L"01";
        // The answer is 1 for unknown colours as well; 0 is kept for a missing ink key or table,
        // as the end of this test shows.
        EXPECT_EQ(first.SelectInkInfo(), 1);
        EXPECT_EQ(first.m_bitmapId, c.first);
        CRefString::SetResourceModule(english);
        CMainFrame2 second(english);
        second.m_monitoringKey = key.c_str();
        second.m_inkNumber = L"01";
        EXPECT_EQ(second.SelectInkInfo(), 1);
        EXPECT_EQ(second.m_bitmapId, c.second);
        EXPECT_EQ(std::wstring(second.m_inkText), c.text);
        CRefString::SetResourceModule(previous);
    }
    // A kind the table lacks takes its first row; no table, or no ink key: 0.
    SetUserText(InkKey(key, L"01"), L"Color", L"C");
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    // The test program carries a small table of its own. Colour C, which is 31201 in the English
    // library, is not in it, so the first row's 31205 and its text come back.
    CMainFrame2 oneRow(GetModuleHandleW(nullptr));
    oneRow.m_monitoringKey = key.c_str();
    oneRow.m_inkNumber = L"01";
    EXPECT_EQ(oneRow.SelectInkInfo(), 1);
    EXPECT_EQ(oneRow.m_bitmapId, 31205);
    EXPECT_EQ(std::wstring(oneRow.m_inkText), L"first-row");
    CRefString::SetResourceModule(previous);
    HMODULE japanese = LoadLibraryW(ProgramFolderFile(kStatusResourcesJa).c_str());
    CMainFrame2 noTable(japanese);
    noTable.m_monitoringKey = key.c_str();
    noTable.m_inkNumber = L"01";
    EXPECT_EQ(noTable.SelectInkInfo(), 0);
    CMainFrame noKey(english);
    noKey.m_monitoringKey = key.c_str();
    // Only ink 01 was given a key by SetUp, so 07 has none.
    noKey.m_inkNumber = L"07";
    EXPECT_EQ(noKey.SelectInkInfo(), 0);
    FreeLibrary(japanese);
    FreeLibrary(english);
}

TEST_F(PackagePopUpTest, TheSecondVersionOpensTheInksAddressAndSavesTheCheckBox) {
    // Made before the pop-up opens, so that pressing the address is recorded and no browser
    // starts.
    ShellRecorder shell;
    // The site number is what selects the second version; it also ends up in the address checked
    // below.
    SiteInRegistry(L"S-42");
    // The name is the printer's followed by the ink's number, here "QZ Ordering Printer01", so
    // pop-ups of other inks or printers do not shut each other out.
    const std::wstring mutex = std::wstring(kPrinter) + L"01";
    EXPECT_EQ(Show(L"LH",
                   [&](ModalDriver& driver) {
                       driver.Expect(ModalKind::kDialog, [&](ModalWindow& popUp) {
                           EXPECT_EQ(popUp.caption, L"Ink Package");
                           EXPECT_EQ(TextOf(popUp.Control(kItemPrint)), L"Print the picture");
                           EXPECT_EQ(TextOf(popUp.Control(kItemClose)), L"Close");
                           EXPECT_EQ(TextOf(popUp.Control(kItemNoMorePopUp)), L"Do not show this again");
                           EXPECT_EQ(TextOf(popUp.Control(kItemAddress)), L"Open the shop page");
                           // The first version disables printing for the same status, since there
                           // "LH" means the end.
                           EXPECT_TRUE(IsWindowEnabled(popUp.Control(kItemPrint))) << "Low2";
                           HANDLE open = OpenMutexW(SYNCHRONIZE, FALSE, mutex.c_str());
                           EXPECT_NE(open, nullptr);
                           // A handle left open would keep the mutex alive after the pop-up, and
                           // later calls for this printer and ink would show nothing.
                           if (open) CloseHandle(open);
                           // Another call for the printer and ink shows nothing.
                           EXPECT_EQ(CallPackagePopUp(kPrinter, kDriver, L"LPT9:", kModel, L"01", L"L"), 0);
                           popUp.Press(kItemAddress);
                           popUp.Press(kItemNoMorePopUp);
                       });
                       // Two steps but one window: this one meets the same pop-up again after both
                       // presses, which is why the count expected is 1.
                       driver.Expect(ModalKind::kDialog, ModalDriver::Press(kItemClose));
                   }),
              1u);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(ShellRecorder::Openings().size(), 1u);
    // The model is the printer's, "cyan" comes from colour code C and the site from the registry.
    EXPECT_EQ(ShellRecorder::Openings()[0].file, L"https://shop.invalid/package?model=QZ-O&ink=cyan&site=S-42");
    EXPECT_EQ(UserDword(InkKey(key, L"01"), L"IsPopup"), 1u);

    // The monitor's starter then leaves the ink alone.
    CInkMonitor monitor(key.c_str());
    EXPECT_FALSE(monitor.PopupCheck(CRefString(kPrinter), CRefString(L"L"), 1));
}

TEST_F(PackagePopUpTest, TheFirstVersionWithoutASiteNumber) {
    // The pop-up shows although the ink is already switched off, as the entry itself does not
    // refuse for it. Starting from 1 also lets the check after the loop prove that a clear box
    // does not write 0.
    SetUserDword(InkKey(key, L"01"), L"IsPopup", 1);
    // Only a plain "L" leaves the print button enabled.
    const struct {
        const wchar_t* status;
        bool print;
    } cases[] = {{L"L", true}, {L"LH", false}, {L"E", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.status));
        EXPECT_EQ(Show(c.status,
                       [&](ModalDriver& driver) {
                           driver.Expect(ModalKind::kDialog, [&](ModalWindow& popUp) {
                               // The missing address control is what tells the first version from
                               // the second.
                               EXPECT_EQ(popUp.Control(kItemAddress), nullptr);
                               EXPECT_EQ(IsWindowEnabled(popUp.Control(kItemPrint)) != 0, c.print);
                               popUp.Press(kItemClose);
                           });
                       }),
                  1u);
    }
    EXPECT_EQ(UserDword(InkKey(key, L"01"), L"IsPopup"), 1u) << "a clear box writes nothing";

    // Closing by the window's own close (IDCANCEL) saves the box too.
    SetUserDword(InkKey(key, L"01"), L"IsPopup", 0);
    // The value was set back to 0 above, so the 1 found afterwards can come only from the box
    // ticked here.
    Show(L"L", [](ModalDriver& driver) {
        driver.Expect(ModalKind::kDialog, [](ModalWindow& popUp) {
            popUp.Press(kItemNoMorePopUp);
            popUp.Close();
        });
    });
    EXPECT_EQ(UserDword(InkKey(key, L"01"), L"IsPopup"), 1u);
}

TEST_F(PackagePopUpTest, ThePictureIsPrintedOnlyAfterYes) {
    // The file is the printer's port and outlives a run, so an earlier job in it would satisfy the
    // search at the end.
    DeleteFileW(JobsFile().c_str());
    Show(L"L", [](ModalDriver& driver) {
        // Printing is asked for twice: the first confirmation ignores a close and is answered No,
        // the second is answered Yes. The steps are taken strictly in this order, a window that
        // stays open using up one for each visit.
        driver.Expect(ModalKind::kDialog, ModalDriver::Press(kItemPrint))
            .Expect(ModalKind::kDialog,
                    [](ModalWindow& confirm) {
                        EXPECT_EQ(confirm.caption, L"Ink Package");
                        EXPECT_EQ(TextOf(confirm.Control(kItemConfirmText)),
                                  L"Print the picture of the ink package on the printer?");
                        // The confirmation is owned by the pop-up, so the owner leads back to the
                        // buttons that must be disabled meanwhile.
                        HWND popUp = GetWindow(confirm.window, GW_OWNER);
                        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(popUp, kItemPrint))) << "while it asks";
                        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(popUp, kItemClose)));
                        confirm.Close();  // Escape does nothing here
                    })
            .Expect(ModalKind::kDialog, ModalDriver::Press(kItemConfirmNo))
            .Expect(ModalKind::kDialog, [](ModalWindow& popUp) {
                EXPECT_TRUE(IsWindowEnabled(popUp.Control(kItemPrint))) << "enabled again";
                popUp.Press(kItemPrint);
            })
            .Expect(ModalKind::kDialog, ModalDriver::Press(kItemConfirmYes))
            .Expect(ModalKind::kDialog, ModalDriver::Press(kItemClose));
    });
    // The spooler writes the job in its own time, possibly after the pop-up has closed, so the
    // file is polled.
    ASSERT_TRUE(WaitUntil([] { return ReadBytes(JobsFile()).find("Ink Package") != std::string::npos; }))
        << "one job, named after the pop-up";
}

// Where the picture prints: its size on the screen kept, centred in 80 by
// 100 mm at the page's top left corner (Wine's printer device context
// cannot be given another resolution).
TEST(PackagePrintPlace, ThePictureKeepsItsScreenSizeCentredIn80By100Mm) {
    // In the first row 120 pixels at 96 dpi are 120 * 600 / 96 = 750 printer dots. 80 mm at 600
    // dpi are 1889 dots, so the left edge is (1889 - 750) / 2 = 569, fractions dropped. Downwards
    // 80 pixels give 500 dots in 2362, and (2362 - 500) / 2 = 931.
    const struct {
        const char* what;
        // Each axis has its own resolution: at 300 dpi downwards 80 pixels become 250 dots within
        // 1181, which puts the top at 465, while the left edge and width stay 569 and 750.
        int width, height, screenX, screenY, printerX, printerY;
        PicturePrintPlace place;
    } cases[] = {
        {"120 x 80 at 96 dpi on 600 dpi", 120, 80, 96, 96, 600, 600, {569, 931, 750, 500}},
        {"wider than 80 mm", 320, 80, 96, 96, 600, 600, {0, 931, 2000, 500}},
        {"just under 80 mm", 302, 80, 96, 96, 600, 600, {1, 931, 1887, 500}},
        {"taller than 100 mm", 120, 400, 96, 96, 600, 600, {569, 0, 750, 2500}},
        {"a printer of 600 x 300 dpi", 120, 80, 96, 96, 600, 300, {569, 465, 750, 250}},
        {"a screen of 120 x 96 dpi", 120, 80, 120, 96, 600, 600, {644, 931, 600, 500}},
        {"no printer resolution", 120, 80, 96, 96, 0, 600, {0, 0, 0, 0}},
    };
    // A picture larger than the area is not shrunk but starts at 0 and runs over: 320 pixels
    // become 2000 dots, more than 1889. One of 302 pixels becomes 1887 and still gets a margin of
    // 1. Without a resolution on one axis the whole place is zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PicturePrintPlace place =
            PlacePrintedPicture(c.width, c.height, c.screenX, c.screenY, c.printerX, c.printerY);
        EXPECT_EQ(place.left, c.place.left);
        EXPECT_EQ(place.top, c.place.top);
        EXPECT_EQ(place.width, c.place.width);
        EXPECT_EQ(place.height, c.place.height);
    }
}

// The print system behind the seams: each information level answers the
// printer's record marked with its level in the copies, or no record; the
// record handed to CreateDCW is noted and no device context made.
struct PrintSystem {
    // Static, like the functions, because the seams are plain function pointers and carry no
    // object.
    static std::vector<DWORD> without;  // levels that answer no record
    static std::vector<short> handed;   // the copies of each record handed over
    static bool Lacks(DWORD level) { return std::find(without.begin(), without.end(), level) != without.end(); }
    static BOOL WINAPI Information(HANDLE printer, DWORD level, LPBYTE block, DWORD size, LPDWORD needed) {
        if (level == 2) {
            // A first call that only asks for the size fails here with `needed` filled in, so the
            // record below is touched only in a block that was really written.
            if (!GetPrinterW(printer, 2, block, size, needed)) return FALSE;
            DEVMODEW*& record = reinterpret_cast<PRINTER_INFO_2W*>(block)->pDevMode;
            if (Lacks(2)) record = nullptr;
            else if (record) record->dmCopies = 2;
            return TRUE;
        }
        if (level != 8 && level != 9) return GetPrinterW(printer, level, block, size, needed);
        // The printer's record under the level's own information.
        DWORD infoSize = 0;
        // Called with no buffer just to learn the size; its failure is expected.
        GetPrinterW(printer, 2, nullptr, 0, &infoSize);
        std::vector<BYTE> info(infoSize);
        if (infoSize == 0 || !GetPrinterW(printer, 2, info.data(), infoSize, &infoSize)) return FALSE;
        // Points into `info`, which has to live until the record is copied below.
        const DEVMODEW* record = Lacks(level) ? nullptr : reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
        // A driver's private data follows the public structure, so both sizes count; copying
        // dmSize alone would cut the record short.
        const DWORD recordSize = record ? record->dmSize + record->dmDriverExtra : 0;
        *needed = sizeof(PRINTER_INFO_9W) + recordSize;
        // Keeps GetPrinter's manner of two calls: the caller learns the size from `needed`, then
        // comes again with a block that holds it.
        if (!block || size < *needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        DEVMODEW* copy = nullptr;
        if (record) {
            // The record lies straight after the information structure, in the same block, as the
            // caller owns nothing else. Levels 8 and 9 have the same layout, a single pointer, so
            // one structure serves both.
            copy = reinterpret_cast<DEVMODEW*>(block + sizeof(PRINTER_INFO_9W));
            memcpy(copy, record, recordSize);
            // The mark is 8 or 9, by which CreateDc later tells whose record it was given.
            copy->dmCopies = static_cast<short>(level);
        }
        reinterpret_cast<PRINTER_INFO_9W*>(block)->pDevMode = copy;
        return TRUE;
    }
    static HDC WINAPI CreateDc(LPCWSTR, LPCWSTR, LPCWSTR, const DEVMODEW* settings) {
        // A null record is noted as -1, so it differs from a call that never came.
        handed.push_back(settings ? settings->dmCopies : -1);
        // No device context means no job; the pop-up has to bear this and stay open for the
        // closing step.
        return nullptr;
    }
};
std::vector<DWORD> PrintSystem::without;
std::vector<short> PrintSystem::handed;

// The picture prints with the user's own settings, else the printer's
// global ones, else those of its information; without any it is not
// printed.
TEST_F(PackagePopUpTest, ThePictureIsPrintedWithTheUsersElseTheGlobalSettings) {
    // Only the address is handed over, so this object must live until the seams are taken back at
    // the end.
    const PackagePrintSeams seams{PrintSystem::Information, PrintSystem::CreateDc};
    SetPackagePrintSeams(&seams);
    // The levels are tried as 9, 8, 2 and the first that has a record is used. In the last case
    // the list stays empty: the device context is not asked for at all, not even with null
    // settings.
    const struct {
        const char* what;
        std::vector<DWORD> without;
        std::vector<short> handed;
    } cases[] = {
        {"the user's own", {}, {9}},
        {"no record of the user's", {9}, {8}},
        {"neither the user's nor the global one", {9, 8}, {2}},
        {"no record at all", {9, 8, 2}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrintSystem::without = c.without;
        PrintSystem::handed.clear();
        Show(L"L", [](ModalDriver& driver) {
            driver.Expect(ModalKind::kDialog, ModalDriver::Press(kItemPrint))
                .Expect(ModalKind::kDialog, ModalDriver::Press(kItemConfirmYes))
                .Expect(ModalKind::kDialog, ModalDriver::Press(kItemClose));
        });
        EXPECT_EQ(PrintSystem::handed, c.handed);
    }
    SetPackagePrintSeams(nullptr);
}

TEST_F(PackagePopUpTest, NothingIsShownWhenTheUserOrTheSetUpSaysSo) {
    // Each case breaks a single condition of a state that would show the pop-up, so the missing
    // window can be put down to that condition alone.
    const struct {
        const char* what;
        std::function<void()> prepare;
        const wchar_t* ink;
        const wchar_t* status;
    } cases[] = {
        {"switched off for the printer", [this] { SetUserDword(key + L"\\IC_JP", L"Disable", 1); }, L"01", L"L"},
        {"no IC_JP key", [this] { DeleteUserTree((key + L"\\IC_JP").c_str()); }, L"01", L"L"},
        {"no key for the ink", [] {}, L"07", L"L"},
        {"no status", [] {}, L"01", L""},
        {"no resource library", [] { WriteBytes(ProfilePath(), "[QZ-O]\r\nBmpDll=QZNONE.DLL\r\n"); }, L"01", L"L"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        EXPECT_EQ(Show(c.status, [](ModalDriver&) {}, c.ink), 0u);
        // Puts back whatever a case changed or deleted, including the keys below IC_JP, before the
        // next one starts.
        SetUserDword(key + L"\\IC_JP", L"Disable", 0);
        SetUserText(InkKey(key, L"01"), L"Color", L"C");
        WriteProfile();
    }
    // Created without being owned: that the name exists is enough to keep a second pop-up away.
    HANDLE held = CreateMutexW(nullptr, FALSE, InkMutexName(kPrinter, L"01"));
    EXPECT_EQ(Show(L"L", [](ModalDriver&) {}), 0u) << "a pop-up of the printer and ink is open";
    CloseHandle(held);
}

}  // namespace
