// The ordering exports of the built status library, called by name as the
// ordering program and other programs call them: the ink-order and package
// pop-ups, the ordering program for every printer of a driver, and the
// support and ordering addresses with their copy-out rule.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "OrderingTestSupport.h"
#include "statusexports/OrderingExports.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace OrderingPrinter;

// Lies under HKEY_LOCAL_MACHINE. The addresses are in subkeys such as E and J, each in a value
// TSupportURL.
const wchar_t kSupportKey[] = L"Software\\VEXOR\\QZ Ordering Driver TS_URL";

// The pointer types come from the declarations in the header through decltype, so a changed
// signature there carries over to the casts and calls here. decltype does not evaluate its
// operand, so this needs no link to the library.
struct OrderingExports {
    HMODULE module = nullptr;
    decltype(&PrTarvinPopUp) tarvinPopUp = nullptr;
    decltype(&PrPackagePopUp) packagePopUp = nullptr;
    decltype(&PrTarvSameDrvs) sameDrivers = nullptr;
    decltype(&PrGetGoVexorUrl) address = nullptr;
};

// Loads the library at the first call and keeps it loaded, so the pointers stay valid for all
// tests. If loading fails, every member stays null and SetUp reports it.
const OrderingExports& Pr() {
    static const OrderingExports exports = [] {
        OrderingExports e;
        e.module = LoadLibraryW(ProgramFolderFile(kStatusLibraryFile).c_str());
        if (!e.module) return e;
        // The lookup is by plain name, so an export that is missing or has a decorated name gives
        // null, which SetUp asserts one by one.
        e.tarvinPopUp = reinterpret_cast<decltype(e.tarvinPopUp)>(GetProcAddress(e.module, "PrTarvinPopUp"));
        e.packagePopUp = reinterpret_cast<decltype(e.packagePopUp)>(GetProcAddress(e.module, "PrPackagePopUp"));
        e.sameDrivers = reinterpret_cast<decltype(e.sameDrivers)>(GetProcAddress(e.module, "PrTarvSameDrvs"));
        e.address = reinterpret_cast<decltype(e.address)>(GetProcAddress(e.module, "PrGetGoVexorUrl"));
        return e;
    }();
    return exports;
}

// The results are ignored, so this can also run when the key does not exist.
void RemoveSupportKey() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSupportKey);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSupportKey);
}

// RegSetKeyValueW creates the subkey when it is missing. The size is in bytes and counts the
// terminator, as REG_SZ data should.
void SupportAddress(const wchar_t* subkey, const wchar_t* address) {
    const std::wstring path = std::wstring(kSupportKey) + L"\\" + subkey;
    RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), L"TSupportURL", REG_SZ, address,
                    static_cast<DWORD>((wcslen(address) + 1) * sizeof(wchar_t)));
}

class OrderingExportsTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        // A missing library or export stops the test here, before a null pointer could be called.
        ASSERT_NE(Pr().module, nullptr);
        ASSERT_NE(Pr().tarvinPopUp, nullptr);
        ASSERT_NE(Pr().packagePopUp, nullptr);
        ASSERT_NE(Pr().sameDrivers, nullptr);
        ASSERT_NE(Pr().address, nullptr);
        // Clears support addresses that an interrupted run may have left, since the key is
        // machine-wide.
        RemoveSupportKey();
        std::vector<Value> values = OrderingValues();
        values.push_back(Driver("DepExe", OwnProgramPath()));
        WriteSetupData(values);
        WriteProfile("BuyInkMsgDlg=0\r\n");
        key = SetPrinterInformation();
    }
    void TearDown() override {
        OrderingPrinterTest::TearDown();
        // The base class is not relied on for this key, which only this fixture's tests write.
        RemoveSupportKey();
    }
    // An address by category: the result, and the text when one was copied.
    int Address(int category, std::wstring& text, const wchar_t* additional = nullptr) {
        // Follows the protocol a caller uses: first a null buffer with size 0, which should give 2
        // and the size, then a buffer of exactly that size. Any other first result is returned as
        // it is, with the text empty.
        DWORD size = 0;
        int result = Pr().address(kPrinter, kDriver, Port().c_str(), kModel, category, additional, &size, nullptr);
        text.clear();
        if (result != 2) return result;
        GuardedBuffer exact(size);
        const DWORD needed = size;
        result = Pr().address(kPrinter, kDriver, Port().c_str(), kModel, category, additional, &size,
                              reinterpret_cast<wchar_t*>(exact.data()));
        // A successful copy must leave size as the first call set it; a change would mean that the
        // two calls made different addresses.
        EXPECT_EQ(size, needed);
        if (result == 0) text = reinterpret_cast<const wchar_t*>(exact.data());
        return result;
    }
    std::wstring key;
};

TEST_F(OrderingExportsTest, AddressesByCategory) {
    CallLog log(L"QZ_STANDIN_LOG");
    SupportAddress(L"E", L"https://support.invalid/qz");
    SetOrderingText(L"INK_IntroURL", L"https://shop.invalid/intro");
    // GOVEXOR is not an address but a marker: it hands the category over to the address module,
    // which makes the portal address instead.
    SetOrderingText(L"INK_SmartURL", L"GOVEXOR");
    SetOrderingText(L"INK_OrderURL", L"https://shop.invalid/order");
    const std::wstring model = L"?model=QZ Ordering Model";
    // Category 6 reads the support key, 11 the introduction, 7 the smart and 2 the ordering
    // address, while 3 goes to the portal with no driver value set for it. 0x306 & 0xFF is 6, so
    // it gives the support address too.
    const struct {
        int category;
        const wchar_t* additional;
        std::wstring address;
    } cases[] = {
        {6, nullptr, L"https://support.invalid/qz"},
        {0x306, nullptr, L"https://support.invalid/qz"},  // the low byte counts
        {11, nullptr, L"https://shop.invalid/intro"},
        {7, L"x=1", L"https://portal.invalid/smart/7" + model + L"&x=1"},
        {2, nullptr, L"https://shop.invalid/order"},
        {3, L"", L"https://portal.invalid/page/3" + model},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        std::wstring text;
        EXPECT_EQ(Address(c.category, text, c.additional), 0);
        EXPECT_EQ(text, c.address);
    }
    // Two calls are logged for one address, because Address asks for the size and then for the
    // text.
    EXPECT_EQ(log.Count("QZGVUR GV_GetURLW category=3 model=QZ Ordering Model additional=(null)"), 2)
        << "an empty additional text is passed as none";

    // The support address of another subkey, and the marker that hands it on.
    RemoveSupportKey();
    SupportAddress(L"J", L"https://support.invalid/jp");
    std::wstring text;
    EXPECT_EQ(Address(6, text), 0);
    EXPECT_EQ(text, L"https://support.invalid/jp");
    // Both subkeys exist now. The marker in E takes effect although J holds a real address, so J
    // is used only when E is absent.
    SupportAddress(L"E", L"GOVEXOR");
    EXPECT_EQ(Address(6, text), 0);
    EXPECT_EQ(text, L"https://portal.invalid/support/6" + model);
    SetOrderingText(L"INK_OrderURL", L"GOVEXOR");
    EXPECT_EQ(Address(2, text, L"y=2"), 0);
    EXPECT_EQ(text, L"https://portal.invalid/order/2" + model + L"&y=2");
}

// The ordering address of a printer whose resource library has the
// address head (string 31085): the head, the driver's ordering address and,
// when the model's profile switches it on, the ink-status address of the
// printer's status now, with its own head when that is switched on too.
TEST_F(OrderingExportsTest, TheOrderingAddressTakesTheLibrarysHeadAndTheInkStatus) {
#if defined(_WIN64)
    const wchar_t communication[] = L"VQAPI64.DLL";
#else
    const wchar_t communication[] = L"VQAPI32.DLL";
#endif
    std::vector<Value> values = OrderingValues();
    // The value name is the same in both builds, but the file differs, because a process can load
    // only a library of its own bitness.
    values.push_back(Driver("VQAPI32", communication));
    WriteSetupData(values);
    SetOrderingText(L"INK_OrderURL", L"https://shop.invalid/order");
    const wchar_t debugKey[] = L"Software\\Vexor\\QTM3\\Debug";
    // Three characters: the two digits and the terminator. The value comes back as "nation=81" in
    // the status address.
    RegSetKeyValueW(HKEY_CURRENT_USER, debugKey, L"Debug_Nation", REG_SZ, L"81", 3 * sizeof(wchar_t));
    const std::wstring script = TempFolder() + L"qzor-address.vqs";
    // Sets the variable for this process, which is also where the loaded library runs.
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", script.c_str());

    // The printer reports two inks, at 74 and 60 %.
    const std::wstring levels = L"inks=4&c=74&m=60&y=NA&k=NA&x1=NA&x2=NA";
    const std::string on = "EnableStatUrl=1\r\n";
    // IOURLMDL supplies the model text of the status head, so the address has "model=QZO" and not
    // the model QZ-O that the printer reports.
    const std::string withHead = on + "EnableStUrlHdr=1\r\nIOURLMDL=QZO\r\n";
    // The pieces are joined without a separator, so the status text follows "/order" directly. The
    // last case uses a library without the redirect head; its status head also has no "lang=ja&".
    const struct {
        const char* name;
        const wchar_t* resources;
        std::string modelLines;
        const char* printerModel;
        std::wstring address;
    } cases[] = {
        {"ink status off", kStatusResourcesJa, "", "QZ-O",
         L"https://jp.shop.invalid/go?to=https://shop.invalid/order"},
        {"ink status on", kStatusResourcesJa, on, "QZ-O",
         L"https://jp.shop.invalid/go?to=https://shop.invalid/order" + levels},
        {"ink status with its head", kStatusResourcesJa, withHead, "QZ-O",
         L"https://jp.shop.invalid/go?to=https://shop.invalid/orderhttps://status.invalid/ink?model=QZO&nation=81&"
         L"lang=ja&" + levels},
        {"a printer of another model gives no status", kStatusResourcesJa, withHead, "QZ-OTHER",
         L"https://jp.shop.invalid/go?to=https://shop.invalid/order"},
        {"a library without the head", kStatusResources, withHead, "QZ-O",
         L"https://shop.invalid/orderhttps://status.invalid/ink?model=QZO&nation=81&" + levels},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is rewritten for each case before the address is asked for. IQ:4A3C holds the
        // two levels in hexadecimal: 4A is 74 and 3C is 60, which appear as c=74 and m=60. Only
        // the MDL part varies between the cases.
        WriteBytes(script, "[printer " + Narrow(kPrinter) + "]\ndeviceid MFG:VX;MDL:" + c.printerModel +
                               ";\nchannel 4 0x0004\nstatus text ST:04;IQ:4A3C;\n");
        WriteProfile("BuyInkMsgDlg=0\r\n" + c.modelLines, c.resources);
        std::wstring text;
        EXPECT_EQ(Address(2, text), 0);
        EXPECT_EQ(text, c.address);
    }

    // An ordering address that the address module makes: the ink status
    // without its head goes before the caller's additional text.
    SetOrderingText(L"INK_OrderURL", L"GOVEXOR");
    WriteBytes(script, "[printer " + Narrow(kPrinter) + "]\ndeviceid MFG:VX;MDL:QZ-O;\nchannel 4 0x0004\n"
                       "status text ST:04;IQ:4A3C;\n");
    // The status head is switched on here as well, yet the portal address below must come without
    // it.
    WriteProfile("BuyInkMsgDlg=0\r\n" + withHead, kStatusResourcesJa);
    const std::wstring portal = L"https://portal.invalid/order/2?model=QZ Ordering Model&";
    std::wstring text;
    EXPECT_EQ(Address(2, text, L"y=2"), 0);
    // The levels and the caller's text are joined with no "&" between them; the only "&" is the
    // one that ends the portal part.
    EXPECT_EQ(text, portal + levels + L"y=2");
    EXPECT_EQ(Address(2, text), 0);
    // The levels are passed on even when the caller gives no additional text.
    EXPECT_EQ(text, portal + levels);
    WriteProfile("BuyInkMsgDlg=0\r\n", kStatusResourcesJa);
    EXPECT_EQ(Address(2, text, L"y=2"), 0);
    EXPECT_EQ(text, portal + L"y=2") << "the ink status switched off";
    // A null value removes the variable. Like the script file and the registry value, it would
    // otherwise outlast this test.
    SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
    DeleteFileW(script.c_str());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, debugKey, L"Debug_Nation");
}

TEST_F(OrderingExportsTest, TheCopyOutRuleAndWhatIsNotFound) {
    SetOrderingText(L"INK_IntroURL", L"https://shop.invalid/intro");
    // The address has 26 characters, so 27 * 2 = 54 bytes are needed. The first buffer has 52, one
    // character short.
    const DWORD needed = static_cast<DWORD>((wcslen(L"https://shop.invalid/intro") + 1) * sizeof(wchar_t));
    DWORD size = needed - 2;
    GuardedBuffer small(size);
    EXPECT_EQ(Pr().address(kPrinter, kDriver, L"LPT9:", kModel, 11, nullptr, &size,
                           reinterpret_cast<wchar_t*>(small.data())),
              2);
    EXPECT_EQ(size, needed);
    // 0xA5 is the byte the buffer is filled with beforehand. Finding it in first place shows that
    // not even a cut-off text was written.
    EXPECT_EQ(small.data()[0], 0xA5) << "nothing copied";
    // size now holds the need reported by the failed call, so this is the smallest buffer that can
    // succeed.
    GuardedBuffer exact(size);
    EXPECT_EQ(Pr().address(kPrinter, kDriver, L"LPT9:", kModel, 11, nullptr, &size,
                           reinterpret_cast<wchar_t*>(exact.data())),
              0);
    EXPECT_STREQ(reinterpret_cast<const wchar_t*>(exact.data()), L"https://shop.invalid/intro");

    std::wstring text;
    EXPECT_EQ(Address(6, text), 1) << "no support key";
    EXPECT_EQ(Address(7, text), 1) << "no smart address";
    // The introduction address set above goes with the key, so category 11, which worked a moment
    // ago, now gives 1.
    RemoveOrderingKey();
    EXPECT_EQ(Address(11, text), 1);
    EXPECT_EQ(Address(2, text), 1);
    // Without a printer the result is -1, apart from the 1 that means no address was found for a
    // known printer.
    EXPECT_EQ(Pr().address(L"", L"", L"", L"", 6, nullptr, &size, nullptr), -1) << "no printer information";
}

TEST_F(OrderingExportsTest, TheOrderingProgramForEveryPrinterOfTheDriver) {
    CallLog shell(L"QZ_SHELL_LOG");
    // The export returns 1 here although "Menu" starts nothing, so only the shell log tells
    // whether the program was started.
    EXPECT_EQ(Pr().sameDrivers(kDriver, kModel, L"Menu"), 1);
    // Checked before the next call, because the log keeps growing and would then contain that
    // call's start.
    EXPECT_EQ(shell.Count("open"), 0);
    EXPECT_EQ(Pr().sameDrivers(kDriver, kModel, L"MENU"), 1);
    EXPECT_EQ(shell.Count("parameters=\"/A /T \"MENU\" /P \"" + Narrow(kPrinter) + "\""), 1);
    EXPECT_EQ(shell.Count("file=\"" + Narrow(OwnProgramPath()) + "\""), 1);
}

TEST_F(OrderingExportsTest, ThePopUpsShowInTheCallersProcess) {
    SetOrderingText(L"INK_OrderURL", L"https://shop.invalid/order");
    const InkOrderRequest request{L"AUTO05", L"0F3C0064", L"02030401", L"03040501"};
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [](ModalWindow& dialog) {
            EXPECT_EQ(dialog.caption, L"Ink Order");
            // Closes the dialog with the button whose effect is checked after the block:
            // InkOrderDisable is 1 in the printer's key.
            dialog.Press(31023);
        });
        LoopBound bound;
        EXPECT_EQ(Pr().tarvinPopUp(kPrinter, kDriver, L"LPT9:", kModel, &request), 1);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    EXPECT_EQ(UserDword(key, L"InkOrderDisable"), 1u);
    {
        // A driver without expectations: a null request and an empty printer name must both return
        // without a window. Both still return 1, so the result does not say whether a pop-up was
        // shown.
        ModalDriver none;
        EXPECT_EQ(Pr().tarvinPopUp(kPrinter, kDriver, L"LPT9:", kModel, nullptr), 1);
        EXPECT_EQ(Pr().tarvinPopUp(L"", kDriver, L"LPT9:", kModel, &request), 1);
        EXPECT_TRUE(none.Done()) << none.Report();
        EXPECT_TRUE(none.seen().empty());
    }

    // Prepares the printer's key for the package pop-up: the Disable value is 0, and the ink "02",
    // the one passed to the call, has a colour.
    SetUserDword(key + L"\\IC_JP", L"Disable", 0);
    SetUserText(InkKey(key, L"02"), L"Color", L"M");
    {
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [](ModalWindow& popUp) {
            EXPECT_EQ(popUp.caption, L"Ink Package");
            popUp.Press(31142);
        });
        LoopBound bound;
        EXPECT_EQ(Pr().packagePopUp(kPrinter, kDriver, L"LPT9:", kModel, L"02", L"E"), 1);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    ModalDriver none;
    // Has the same arguments as the call that showed the pop-up, except for a null last one. It
    // returns 1 and shows nothing.
    EXPECT_EQ(Pr().packagePopUp(kPrinter, kDriver, L"LPT9:", kModel, L"02", nullptr), 1);
    EXPECT_TRUE(none.seen().empty());
}

}  // namespace
