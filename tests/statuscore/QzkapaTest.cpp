/*
 * Tests how a broker library is found beside a printer driver, loaded for a session and released
 * again, and which registry reads go through it. The suite installs its printers and writes two
 * machine values once, and each test starts only when no session is open, because the session and
 * its library binding are shared by the whole process. Tests begin a session by printer or driver
 * name, read the values through a key holder and look at a captured call log to tell broker calls
 * from direct ones. A holder opened inside a session counts as a user of it, so the order in which
 * sessions and holders end decides when the library goes.
 */
#include <gtest/gtest.h>
#include <string>
#include "statuscore/BaseInfo.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "TestSupport.h"
#include "RefStringText.h"

namespace {

const wchar_t kMachineKey[] = L"Software\\QZStatusTest\\Broker";

std::wstring InDriverDir(const wchar_t* name) { return TestDriverDirectory() + L"\\" + name; }

bool SameFile(const CRefString& a, const std::wstring& b) { return _wcsicmp(a, b.c_str()) == 0; }

class QzkapaTest : public ::testing::Test {
protected:
    // The outcome of the printer setup is only stored here; SetUp asserts it, so each test stops
    // at once when the printers are missing. Writing below HKEY_LOCAL_MACHINE normally needs an
    // elevated process.
    static void SetUpTestSuite() {
        installed_ = InstallBrokerTestPrinters();
        HKEY key;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMachineKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            const wchar_t text[] = L"machine text";
            DWORD number = 42;
            // The size counts the terminating zero: 13 characters of 2 bytes make 26, the exact
            // size one of the queries below passes.
            RegSetValueExW(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
            RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
            RegCloseKey(key);
        }
    }
    static void TearDownTestSuite() { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kMachineKey); }
    void SetUp() override {
        ASSERT_TRUE(installed_);
        // Ends a session the status profile may still hold. A begin made while one is open would
        // keep the library already loaded, and the test would look at the wrong file.
        StatusProfile().printerInfo.EndSession();
        ASSERT_FALSE(QzkapaSessionOpen());
    }

    static bool installed_;
};
bool QzkapaTest::installed_ = false;

TEST_F(QzkapaTest, LocatesTheLibraryBesideTheDriver) {
    EXPECT_TRUE(SameFile(LocateQzkapaByPrinter(L"QZ Broker Default Printer"), InDriverDir(L"QZKAPA64.DLL")));
    EXPECT_TRUE(SameFile(LocateQzkapaByPrinter(L"QZ Broker Partial Printer"), InDriverDir(L"QZKAPX64.DLL")))
        << "a bare name from the data file lies in the driver folder";
    EXPECT_TRUE(SameFile(LocateQzkapaByDriver(L"qz broker partial"), InDriverDir(L"QZKAPX64.DLL")))
        << "driver names match without regard to case";
    // An unknown name still yields a result, the default file name without a folder.
    // NoLibraryMeansNoSession shows that a begin does not load such a name.
    EXPECT_EQ(Text(LocateQzkapaByPrinter(L"No Such Printer")), L"QZKAPA64.DLL");
    EXPECT_EQ(Text(LocateQzkapaByDriver(L"No Such Driver")), L"QZKAPA64.DLL");
}

TEST_F(QzkapaTest, ADataFileGivenByBareNameIsReadInTheDriverFolder) {
    DriverFiles files;
    // The folder of driverPath is what the bare data file name is completed with. Without a folder
    // the data file is not used and the default name comes back.
    files.driverPath = InDriverDir(L"qzsc_QZSCBKP.DAT.dll").c_str();
    files.dataFileEntry = L"QZSCBKP.DAT";
    EXPECT_TRUE(SameFile(LocateQzkapa(files), InDriverDir(L"QZKAPX64.DLL")));
    files.driverPath = L"qzsc_QZSCBKP.DAT.dll";  // no folder
    EXPECT_EQ(Text(LocateQzkapa(files)), L"QZKAPA64.DLL");
}

TEST_F(QzkapaTest, ReadsInsideASessionGoThroughTheBroker) {
    StandinLogCapture log;
    {
        QzkapaRegKeyWrapper key(kMachineKey);
        ASSERT_EQ(key.IsOpen(), 1);
        EXPECT_EQ(Text(key.QueryString(L"Text")), L"machine text");
        EXPECT_EQ(key.QueryDword(L"Number"), 42u);
    }
    EXPECT_EQ(log.Text(), "") << "outside a session the registry is read directly";

    QzkapaSession session(QZKAPA_BY_PRINTER, L"QZ Broker Default Printer");
    ASSERT_EQ(session.Result(), 1);
    EXPECT_TRUE(QzkapaSessionOpen());
    {
        // The inner block closes this holder before the log is read; otherwise the CloseKey entry
        // looked for below would not be there yet.
        QzkapaRegKeyWrapper key(kMachineKey);
        ASSERT_EQ(key.IsOpen(), 1);
        EXPECT_EQ(Text(key.QueryString(L"Text")), L"machine text");
        EXPECT_EQ(Text(key.QueryString(L"Text", L"", 26)), L"machine text");
        EXPECT_EQ(key.QueryDword(L"Number"), 42u);
        EXPECT_EQ(key.QueryDword(L"Missing"), 0u);
        EXPECT_EQ(Text(key.QueryString(L"Missing", L"default")), L"default");
    }
    std::string text = log.Text();
    // 0x20019 is KEY_READ, the access a holder asks for when only a path is given.
    EXPECT_NE(text.find("QZKAPA64 #4 OpenKeyEx key=HKLM path=Software\\QZStatusTest\\Broker access=0x20019 -> 0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("QZKAPA64 #11 QueryValueEx"), std::string::npos);
    EXPECT_NE(text.find("name=Number size=4->4 -> 0"), std::string::npos);
    EXPECT_NE(text.find("QZKAPA64 #7 CloseKey"), std::string::npos);
}

TEST_F(QzkapaTest, SessionLoadsOnceAndUnloadsAtItsLastEnd) {
    // Users of the session through this test: 1 after this begin, 2 after the second, 1 after the
    // first end, 2 with the holder, 1 after the next end, and 0 when the holder closes.
    ASSERT_EQ(QzkapaSessionBegin(QZKAPA_BY_DRIVER, L"QZ Broker Default"), 1);
    std::wstring loaded = InDriverDir(L"QZKAPA64.DLL");
    EXPECT_TRUE(SameFile(QzkapaBinding().LibraryPath(), loaded));
    // GetModuleHandleW finds only modules already loaded and adds no reference, so looking does
    // not itself keep the library in memory.
    EXPECT_NE(GetModuleHandleW(loaded.c_str()), nullptr);
    EXPECT_TRUE(QzkapaBinding().TableABound());
    EXPECT_TRUE(QzkapaBinding().TableBBound());

    // A second begin neither loads another library nor rebinds, and it
    // counts: the first end leaves the session to the second.
    EXPECT_EQ(QzkapaSessionBegin(QZKAPA_BY_PRINTER, L"QZ Broker Partial Printer"), 1);
    EXPECT_TRUE(SameFile(QzkapaBinding().LibraryPath(), loaded));
    EXPECT_EQ(GetModuleHandleW(InDriverDir(L"QZKAPX64.DLL").c_str()), nullptr);
    QzkapaSessionEnd();
    EXPECT_TRUE(QzkapaSessionOpen());
    EXPECT_TRUE(QzkapaBinding().TableABound());

    // A holder opened in the session keeps the library past its last end
    // and closes its handle through it.
    {
        StandinLogCapture log;
        QzkapaRegKeyWrapper key(kMachineKey);
        ASSERT_EQ(key.IsOpen(), 1);
        QzkapaSessionEnd();
        EXPECT_TRUE(QzkapaSessionOpen()) << "the holder still reads through the broker";
        EXPECT_EQ(key.QueryDword(L"Number"), 42u);
        // This gives up the last use, so the handle has to be closed through the library before
        // the library is unloaded.
        key.Close();
        EXPECT_NE(log.Text().find("QZKAPA64 #7 CloseKey"), std::string::npos) << log.Text();
    }
    EXPECT_FALSE(QzkapaSessionOpen());
    EXPECT_FALSE(QzkapaBinding().IsLoaded());
    EXPECT_FALSE(QzkapaBinding().TableABound());
    EXPECT_EQ(GetModuleHandleW(loaded.c_str()), nullptr);
    QzkapaSessionEnd();  // without a session: nothing
    EXPECT_FALSE(QzkapaSessionOpen());
    EXPECT_FALSE(QzkapaSessionJoin()) << "no session to join";
}

// A begin is its own printer's: one whose broker is not there has no
// session, also while another printer's is open, and counts nothing.
TEST_F(QzkapaTest, AnOpenSessionIsNotJoinedForAPrinterWithoutItsBroker) {
    {
        QzkapaSession first(QZKAPA_BY_PRINTER, L"QZ Broker Default Printer");
        ASSERT_EQ(first.Result(), 1);
        // Failed begins must leave no count behind: one counted but not ended would keep the
        // session open after this block.
        QzkapaSession missing(QZKAPA_BY_PRINTER, L"QZ Broker Missing Printer");
        EXPECT_EQ(missing.Result(), -1);
        QzkapaSession unknown(QZKAPA_BY_DRIVER, L"No Such Driver");
        EXPECT_EQ(unknown.Result(), -1);
        EXPECT_TRUE(QzkapaSessionOpen());
    }
    EXPECT_FALSE(QzkapaSessionOpen()) << "the first's end was the last";
}

TEST_F(QzkapaTest, AHolderOpenedOutsideASessionIsClosedDirectly) {
    QzkapaRegKeyWrapper key(kMachineKey);
    ASSERT_EQ(key.IsOpen(), 1);
    QzkapaSession session(QZKAPA_BY_PRINTER, L"QZ Broker Default Printer");
    ASSERT_EQ(session.Result(), 1);
    // The log starts after the session has begun, so an entry could only come from the query or
    // the close that follow.
    StandinLogCapture log;
    EXPECT_EQ(key.QueryDword(L"Number"), 42u);
    key.Close();
    EXPECT_EQ(log.Text(), "") << "read and closed the way it was opened";
}

TEST_F(QzkapaTest, ABrokerLackingOrdinalsKeepsTheSessionButEveryReadFails) {
    StandinLogCapture log;
    QzkapaSession session(QZKAPA_BY_PRINTER, L"QZ Broker Partial Printer");
    ASSERT_EQ(session.Result(), 1);
    EXPECT_TRUE(QzkapaBinding().IsLoaded());
    EXPECT_FALSE(QzkapaBinding().TableABound()) << "ordinal 11 is missing";
    EXPECT_FALSE(QzkapaBinding().TableBBound()) << "ordinal 18 is missing";
    HKEY handle = nullptr;
    // A call through an unbound table returns 12 without reaching the library, which the empty log
    // at the end confirms.
    EXPECT_EQ(QzkapaBinding().OpenKey(HKEY_LOCAL_MACHINE, kMachineKey, KEY_READ, &handle), 12);
    EXPECT_EQ(QzkapaBinding().CloseKey(handle), 12);
    {
        QzkapaRegKeyWrapper key(kMachineKey);
        // The key exists and a direct read would give 42, but inside a session the holder does not
        // fall back to the registry, so callers get their defaults.
        EXPECT_EQ(key.IsOpen(), 0);
        EXPECT_EQ(Text(key.QueryString(L"Text", L"default")), L"default");
        EXPECT_EQ(key.QueryDword(L"Number"), 0u);
    }
    EXPECT_EQ(log.Text(), "") << "nothing was called";
}

TEST_F(QzkapaTest, NoLibraryMeansNoSession) {
    struct Case {
        const char* name;
        int mode;
        const wchar_t* who;
    };
    // The last row uses a driver name that does open a session by driver in another test, so only
    // the mode can make it fail.
    const Case cases[] = {
        {"file named by the data file is missing", QZKAPA_BY_PRINTER, L"QZ Broker Missing Printer"},
        {"unknown printer: a bare name is never loaded", QZKAPA_BY_PRINTER, L"No Such Printer"},
        {"unknown driver: a bare name is never loaded", QZKAPA_BY_DRIVER, L"No Such Driver"},
        {"empty name", QZKAPA_BY_DRIVER, L""},
        {"unknown mode", 3, L"QZ Broker Default"},
    };
    // The default file lies in the current folder, where a bare name would
    // find it.
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    std::wstring here = ProgramFolderFile(L"");
    // Asserted before the folder changes, since a failed ASSERT leaves the test at once and would
    // skip the restore. The loop uses EXPECT for the same reason: the current folder belongs to
    // the whole process.
    ASSERT_TRUE(FileExists(here + L"QZKAPA64.DLL"));
    SetCurrentDirectoryW(here.c_str());
    for (const Case& c : cases) {
        EXPECT_EQ(QzkapaSessionBegin(c.mode, c.who), -1) << c.name;
        EXPECT_FALSE(QzkapaSessionOpen()) << c.name;
        EXPECT_FALSE(QzkapaBinding().IsLoaded()) << c.name;
    }
    SetCurrentDirectoryW(previous);
    // The registry is then read directly.
    QzkapaRegKeyWrapper key(kMachineKey);
    EXPECT_EQ(key.QueryDword(L"Number"), 42u);
}

}  // namespace
