/*
 * Checks CBaseInfo, the record of one printer's names, paths and registry key, through the values
 * SetPrinterInformation leaves in it. The base fixture clears the registry trees and writes setup
 * values and an INI profile; a test then removes or replaces one source and compares the getters.
 * The tests expect 1 for a complete record, 0 for a usable one with something not found and -1 for
 * an unusable one. The two-printer fixture shares one record between threads, where seam functions
 * hold a look-up or line two of them up; their state sits in globals that the tests prepare first.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <process.h>
#include <shlobj.h>
#include <atomic>
#include <string>
#include <vector>
#include "statuscore/BaseInfo.h"
#include "ConfigPrinter.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "TestSupport.h"
#include "RefStringText.h"

namespace {

using namespace ConfigPrinter;

// The library values are bare file names, and the record is expected to put the install folder
// before them: bitmaps.dll becomes the folder, a backslash and bitmaps.dll. The resource library
// takes two steps, from the name ENU under [Language] to ResDll in the section of that name.
const char kFullProfile[] =
    "[QZ-T]\r\nPrnDll=qzsc_defaults.dll\r\nBmpDll=bitmaps.dll\r\nUTILITY=util.dll\r\n"
    "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=res-enu.dll\r\n";

// Gives each test a known printer with complete sources and an empty registry, so that a test
// states only what it takes away.
class BaseInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Install());
        // Some tests assert that no broker session is open, so one still held by the status
        // profile's own record would upset them.
        StatusProfile().printerInfo.EndSession();
        // With the tree gone the next set has to make the printer's key, and the numbering starts
        // again at P0000000000000000, which the tests compare literally.
        DeleteUserTree(kStatusTree);
        DeleteUserTree(kDefaultsRecord);
        WriteSetupData(CompleteValues());
        WriteProfile(kFullProfile);
        Touch(L"res-enu.dll");
        // FALSE lets the copy replace the one an earlier test left. It is the library PrnDll
        // names; without a folder to find it in, the created flag comes back as 0 instead of 1.
        ASSERT_TRUE(CopyFileW(ProgramFolderFile(L"qzsc_defaults.dll").c_str(), FileIn(L"qzsc_defaults.dll").c_str(),
                              FALSE));
    }
    void TearDown() override {
        StatusProfile().printerInfo.EndSession();
        DeleteUserTree(kStatusTree);
        DeleteUserTree(kDefaultsRecord);
    }
    // Driver, port and model are fixed here; an empty profile or resource library leaves the
    // record to find its own.
    int Set(const wchar_t* printer = kPrinter, const wchar_t* profile = L"", const wchar_t* resourceLibrary = L"") {
        return info_.SetPrinterInformation(printer, kDriver, L"FILE:", kModel, profile, resourceLibrary, &created_);
    }

    CBaseInfo info_;
    // No call is expected to write -5, so finding it afterwards shows that the flag was not
    // touched. That happens when the key was already there or when the set ended before reaching
    // it.
    int created_ = -5;
};

// Sets the same printer twice: the first set makes the key and reports 1, the second finds that
// key and leaves the flag alone.
TEST_F(BaseInfoTest, FillsEveryFieldForAKnownPrinter) {
    EXPECT_EQ(Set(), 1);
    EXPECT_TRUE(info_.IsEnablePrnInfo());
    EXPECT_EQ(created_, 1);
    // The install path is expected with its trailing backslash, so the same string also serves as
    // the prefix of every library path below.
    const std::wstring folder = ConfigPrinter::Folder() + L"\\";
    EXPECT_EQ(Text(info_.GetPrinterName()), kPrinter);
    EXPECT_EQ(Text(info_.GetDriverName()), kDriver);
    EXPECT_EQ(Text(info_.GetPortName()), L"FILE:");
    EXPECT_EQ(Text(info_.GetModelID()), kModel);
    EXPECT_EQ(Text(info_.GetProfile()), ProfilePath());
    EXPECT_EQ(Text(info_.GetResDllPath()), folder + L"res-enu.dll");
    EXPECT_EQ(Text(info_.GetBmpDllPath()), folder + L"bitmaps.dll");
    EXPECT_EQ(Text(info_.GetCurrentUserKey()), L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000");
    EXPECT_EQ(Text(info_.GetInstallPath()), folder);
    EXPECT_EQ(Text(info_.GetQtmDriverKey()), L"Software\\VEXOR\\QTM3\\Driver\\QZ Status Config");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), folder + L"util.dll");
    EXPECT_TRUE(QzkapaSessionOpen()) << "a broker session for the driver stays open";
    // Compared without regard to case, as Windows paths are.
    EXPECT_EQ(_wcsicmp(QzkapaBinding().LibraryPath(), (TestDriverDirectory() + L"\\QZKAPA64.DLL").c_str()), 0);

    // Put back to the unused value, or the 1 of the first set would hide whether the second one
    // wrote to the flag.
    created_ = -5;
    EXPECT_EQ(Set(), 1);
    EXPECT_EQ(created_, -5) << "the key was there";
    EXPECT_EQ(Text(info_.GetCurrentUserKey()), L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000");
}

// Eight calls in all, each of the four names once empty and once null. Each is refused with -1
// before anything is stored, so the record still names the printer of the first set.
TEST_F(BaseInfoTest, AllFourNamesAreNeeded) {
    ASSERT_EQ(Set(), 1);
    // The first set opened a session; ending it here lets the last check show that none of the
    // refused calls began another.
    info_.EndSession();
    const wchar_t* names[4] = {kPrinter, kDriver, L"FILE:", kModel};
    for (int missing = 0; missing < 4; ++missing) {
        // Copied afresh for each position, so that exactly one name is missing at a time.
        const wchar_t* given[4] = {names[0], names[1], names[2], names[3]};
        // The cast gives both elements one type; a bare nullptr beside a string literal would
        // leave the list's element type undeducible.
        for (const wchar_t* empty : {L"", static_cast<const wchar_t*>(nullptr)}) {
            given[missing] = empty;
            EXPECT_EQ(info_.SetPrinterInformation(given[0], given[1], given[2], given[3], L"", L"", nullptr), -1)
                << missing;
            EXPECT_FALSE(info_.IsEnablePrnInfo());
            EXPECT_EQ(Text(info_.GetPrinterName()), kPrinter) << "the names are kept only when all four are given";
        }
    }
    EXPECT_FALSE(QzkapaSessionOpen());
}

// Unlike a missing name, this failure comes with four good names, so they are kept although the
// call returns -1. The created flag stays at -5, as no key is reported.
TEST_F(BaseInfoTest, ABrokerThatCannotBeLoadedMakesTheInformationUnusable) {
    ASSERT_TRUE(InstallBrokerTestPrinters());
    EXPECT_EQ(info_.SetPrinterInformation(L"QZ Broker Missing Printer", L"QZ Broker Missing", L"FILE:", kModel, L"", L"",
                                          &created_),
              -1);
    EXPECT_EQ(info_.GetState(), -1);
    EXPECT_EQ(Text(info_.GetPrinterName()), L"QZ Broker Missing Printer");
    EXPECT_EQ(Text(info_.GetDriverName()), L"QZ Broker Missing");
    EXPECT_EQ(created_, -5);
}

// The other profile holds nothing but UTILITY, so other-util.dll can only have come from it. The
// given resource library is taken as it stands, outside the install folder, and is enough for a
// result of 1.
TEST_F(BaseInfoTest, GivenProfileAndResourceLibraryAreKept) {
    const std::wstring other = FileIn(L"other.ini");
    WriteBytes(other, "[QZ-T]\r\nUTILITY=other-util.dll\r\n");
    EXPECT_EQ(Set(kPrinter, other.c_str(), L"C:\\given\\res.dll"), 1);
    EXPECT_EQ(Text(info_.GetProfile()), other);
    EXPECT_EQ(Text(info_.GetResDllPath()), L"C:\\given\\res.dll");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), ConfigPrinter::Folder() + L"\\other-util.dll") << "from the given profile";
}

// A result of 0 does not mean empty fields. When the second set finds no profile, the profile
// field is cleared but the library paths of the first set remain, so a caller that reuses a record
// must look at the profile before relying on them.
TEST_F(BaseInfoTest, WithoutAProfileTheLaterFieldsStayAsTheyWere) {
    ASSERT_EQ(Set(), 1);
    // Replaces the complete values by a list without Profile.
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ConfigPrinter::Folder()))});
    EXPECT_EQ(Set(), 0);
    EXPECT_TRUE(info_.IsEnablePrnInfo());
    EXPECT_EQ(Text(info_.GetProfile()), L"");
    const std::wstring folder = ConfigPrinter::Folder() + L"\\";
    EXPECT_EQ(Text(info_.GetResDllPath()), folder + L"res-enu.dll");
    EXPECT_EQ(Text(info_.GetBmpDllPath()), folder + L"bitmaps.dll");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), folder + L"util.dll");
}

// The two missing values end differently: without BmpDll its path is empty, while without UTILITY
// the path is still formed and comes out as the install folder with nothing after the backslash.
TEST_F(BaseInfoTest, ResourceLibraryAndUtilityValueAreOptional) {
    WriteProfile("[QZ-T]\r\nPrnDll=qzsc_defaults.dll\r\n");
    EXPECT_EQ(Set(), 0) << "usable, without a resource library";
    EXPECT_EQ(Text(info_.GetResDllPath()), L"");
    EXPECT_EQ(Text(info_.GetBmpDllPath()), L"");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), ConfigPrinter::Folder() + L"\\") << "an empty UTILITY leaves the install path";
    EXPECT_EQ(Text(info_.GetCurrentUserKey()), L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000");
}

// The profile is found and names its libraries, but with no folder to put before them all three
// paths stay empty instead of becoming bare file names.
TEST_F(BaseInfoTest, WithoutAnInstallFolderNoLibraryPathIsFormed) {
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("Profile", Quoted(ProfilePath()))});
    EXPECT_EQ(Set(), 0);
    EXPECT_EQ(Text(info_.GetProfile()), ProfilePath());
    EXPECT_EQ(Text(info_.GetInstallPath()), L"");
    EXPECT_EQ(Text(info_.GetResDllPath()), L"");
    EXPECT_EQ(Text(info_.GetBmpDllPath()), L"");
    EXPECT_EQ(Text(info_.GetUtilityDllPath()), L"");
    EXPECT_EQ(created_, 0) << "the key was added, its status library not found";
}

// 300 characters are more than MAX_PATH's 260. The name is kept whole in the record, not cut,
// while the look-up gives no profile and never gets as far as the key, so the flag stays -5.
TEST_F(BaseInfoTest, APrinterNameTooLongForThePrinterSubsystemFindsNothing) {
    const std::wstring longName(300, L'P');
    EXPECT_EQ(Set(longName.c_str()), 0);
    EXPECT_EQ(Text(info_.GetPrinterName()), longName);
    EXPECT_EQ(Text(info_.GetProfile()), L"");
    EXPECT_EQ(created_, -5);
}

TEST_F(BaseInfoTest, TracesWhatItFound) {
    wchar_t common[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE));
    // The folder must exist before the trace can be written. The result is not checked, as the
    // call also reports an error when the folder is already there.
    SHCreateDirectoryExW(nullptr, (std::wstring(common) + L"\\VEXOR\\QTM3").c_str(), nullptr);
    const std::wstring traceFile = CFuncTrace::TraceFilePath().GetString();
    // An old trace could hold the very lines looked for below.
    DeleteFileW(traceFile.c_str());
    RegKeyWrapper(HKEY_CURRENT_USER, L"Software\\Vexor\\QTM3", TRUE).SetDword(L"log", 1);
    // The registry value takes effect only when it is loaded, so each write to it is followed by
    // this call.
    LoadTraceSwitch();
    // Kept and asserted only after the switch is off again: a failed ASSERT returns at once and
    // would leave tracing on for the tests that follow.
    int result = Set();
    RegKeyWrapper(HKEY_CURRENT_USER, L"Software\\Vexor\\QTM3", TRUE).SetDword(L"log", 0);
    LoadTraceSwitch();
    ASSERT_EQ(result, 1);

    std::string bytes = ReadBytes(traceFile);
    DeleteFileW(traceFile.c_str());
    ASSERT_GE(bytes.size(), 2u);
    // The first two bytes are skipped and the rest is read as two-byte characters, so 42 bytes
    // give 20. The size check before it keeps the subtraction from wrapping on an empty file.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    const std::wstring folder = ConfigPrinter::Folder() + L"\\";
    // Each line is searched for on its own, so neither their order nor other lines between them
    // matter.
    for (const std::wstring& line :
         {std::wstring(L"; CBaseInfo::SetPrinterInformation\n"), L"  ProfileName : " + ProfilePath() + L"\n",
          L"  BmpResName : " + folder + L"bitmaps.dll\n",
          std::wstring(L"  CurrentUserKey : Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000\n"),
          L"  InstallPath : " + folder + L"\n",
          std::wstring(L"  QtmDriverKey : Software\\VEXOR\\QTM3\\Driver\\QZ Status Config\n"),
          L"  UtilityDllName : " + folder + L"util.dll\n"})
        EXPECT_NE(text.find(line), std::wstring::npos) << std::string(line.begin(), line.end());
}

// A second printer of the config driver, beside the config printer.
const wchar_t kOther[] = L"QZ Status Config Other Printer";
// Keys are numbered in the order the printers are first set, so these hold only after SetUp has
// set the config printer and then the other one.
const wchar_t kFirstKey[] = L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000";
const wchar_t kSecondKey[] = L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000001";

// The config printer's opens wait for the test's release, each at most
// kSlowOpen: a print server that is slow to answer.
constexpr DWORD kSlowOpen = 2000;
HANDLE g_slowOpenReached = nullptr;
HANDLE g_slowOpenRelease = nullptr;

// Runs on the thread that opens the printer. It reports its arrival before it waits, so the test
// knows that the open is under way; other printers pass straight through.
void SlowOpensOfTheConfigPrinter(const wchar_t* name) {
    if (wcscmp(name, kPrinter) != 0) return;
    SetEvent(g_slowOpenReached);
    WaitForSingleObject(g_slowOpenRelease, kSlowOpen);
}

// The two setting threads meet once their look-ups are done, so that both
// copy in at the same moment: spun, as a wake-up takes far longer than a
// copy. Each thread counts its own rounds.
std::atomic<int> g_lookedUp{0};
// Index 0 is the config printer's thread and 1 the other's. Each element is touched by one thread
// while they run, so plain ints are enough.
int g_rounds[2] = {};

// A barrier without a lock: in round 3 a thread goes on once six arrivals are counted, three from
// each side. Both must therefore come equally often; a thread whose partner has stopped spins for
// 2 seconds and then goes on alone, so a failure cannot hang the run.
void MeetBeforeTheCopy(PrinterInfoStage stage, const wchar_t* name) {
    if (stage != PrinterInfoStage::LookedUp) return;
    const int round = ++g_rounds[wcscmp(name, kPrinter) == 0 ? 0 : 1];
    ++g_lookedUp;
    const ULONGLONG until = GetTickCount64() + 2000;
    while (g_lookedUp.load() < 2 * round && GetTickCount64() < until) YieldProcessor();
}

// Two printers of one driver share the single record info_, each with a key of its own.
class BaseInfoTwoPrintersTest : public BaseInfoTest {
protected:
    void SetUp() override {
        BaseInfoTest::SetUp();
        ASSERT_TRUE(InstallTestPrinter({kDriver, kOther, L"QZSCCONF.DAT", L"QZSCCONF.SAD", L"", ""}));
        // Both keys made, in this order: a later set of either finds its
        // own and walks no other printer.
        ASSERT_EQ(Set(kPrinter), 1);
        // Set last, so the record names this printer when a test starts; the slow-server test
        // relies on that for its snapshot.
        ASSERT_EQ(Set(kOther), 1);
        ASSERT_EQ(Text(info_.GetCurrentUserKey()), kSecondKey);
    }
    void TearDown() override {
        // Cleared before the base clean-up, so that no later open or set calls into a seam whose
        // events or partner thread are gone.
        SetPrinterOpenSeam(nullptr);
        SetPrinterInfoSeam(nullptr);
        BaseInfoTest::TearDown();
    }

    // The record a set hands back, on a thread of its own.
    struct Setting {
        // The tests fill the first members by position, as in {&info_, kPrinter, 200}, so their
        // order matters.
        CBaseInfo* info;
        const wchar_t* printer;
        int calls = 1;
        int state = -5;
        int wrong = 0;  // records that name another printer or its key
        PrinterInfoSnapshot last;
        PrinterInfoSnapshot seen;  // Snapshot() just before
        bool snapshotFirst = false;
    };
    // Checks the snapshot that the call itself hands back, not the getters of the shared record,
    // which the other thread may have overwritten by then.
    static unsigned __stdcall RunSetting(void* parameter) {
        auto* s = static_cast<Setting*>(parameter);
        if (s->snapshotFirst) s->seen = s->info->Snapshot();
        const wchar_t* key = wcscmp(s->printer, kPrinter) == 0 ? kFirstKey : kSecondKey;
        for (int call = 0; call < s->calls; ++call) {
            s->state = s->info->SetPrinterInformation(s->printer, kDriver, L"FILE:", kModel, L"", L"", nullptr, &s->last);
            if (Text(s->last.printerName) != s->printer || Text(s->last.currentUserKey) != key) ++s->wrong;
        }
        return 0;
    }
    // A failed start gives 0 and so a null handle, which the callers assert on. The caller closes
    // the handle and must keep the setting alive until the thread has ended.
    static HANDLE Start(Setting& setting) {
        return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunSetting, &setting, 0, nullptr));
    }
};

TEST_F(BaseInfoTwoPrintersTest, APrinterWhoseServerIsSlowHoldsUpNoReaderAndNoOtherPrinter) {
    // Manual-reset events: once released, every further open of the config printer in the same set
    // passes as well.
    g_slowOpenReached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_slowOpenRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetPrinterOpenSeam(&SlowOpensOfTheConfigPrinter);
    Setting slow{&info_, kPrinter};
    const HANDLE slowThread = Start(slow);
    ASSERT_NE(slowThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(g_slowOpenReached, 30000), WAIT_OBJECT_0);

    // While the config printer's open waits, another thread reads the
    // record and sets the other printer's.
    Setting other{&info_, kOther};
    other.snapshotFirst = true;
    const HANDLE otherThread = Start(other);
    ASSERT_NE(otherThread, nullptr);
    // The other thread stands first, so WAIT_OBJECT_0 means that it ended. If both had ended the
    // lowest index would be given too, hence the separate look at the slow thread below.
    const HANDLE both[2] = {otherThread, slowThread};
    const DWORD first = WaitForMultipleObjects(2, both, FALSE, 60000);
    const bool slowStillOpening = WaitForSingleObject(slowThread, 0) == WAIT_TIMEOUT;
    // Released before any expectation, so that both threads can end whatever the outcome.
    SetEvent(g_slowOpenRelease);
    EXPECT_EQ(WaitForSingleObject(otherThread, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(slowThread, 60000), WAIT_OBJECT_0);
    for (HANDLE handle : {slowThread, otherThread, g_slowOpenReached, g_slowOpenRelease}) CloseHandle(handle);

    EXPECT_EQ(first, WAIT_OBJECT_0) << "the other printer's set ended first";
    EXPECT_TRUE(slowStillOpening) << "while the config printer's open still waited";
    // The other printer's name was left by SetUp; the slow set had not yet copied anything in.
    EXPECT_EQ(Text(other.seen.printerName), kOther) << "the record as it was";
    EXPECT_EQ(other.state, 1);
    EXPECT_EQ(other.wrong, 0);
    EXPECT_EQ(slow.state, 1);
    EXPECT_EQ(slow.wrong, 0);
}

// Two threads whose first sets start together begin one broker session
// for the record between them, which its end ends.
TEST_F(BaseInfoTwoPrintersTest, TwoFirstSetsAtOnceHoldOneBrokerSession) {
    struct Start {
        CBaseInfo* info;
        const wchar_t* printer;
        std::atomic<int>* ready;
        int state = -5;
        static unsigned __stdcall Run(void* parameter) {
            auto* s = static_cast<Start*>(parameter);
            // Each thread announces itself and spins until both are there, so that the two calls
            // begin as close together as possible.
            ++*s->ready;
            const ULONGLONG until = GetTickCount64() + 2000;
            while (s->ready->load() < 2 && GetTickCount64() < until) YieldProcessor();
            s->state = s->info->SetPrinterInformation(s->printer, kDriver, L"FILE:", kModel, L"", L"", nullptr);
            return 0;
        }
    };
    // Repeated, as a single round may miss the moment in which both threads find no session.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Makes the next set of either thread a first one again, which has to begin a session.
        info_.EndSession();
        ASSERT_FALSE(QzkapaSessionOpen());
        std::atomic<int> ready{0};
        Start first{&info_, kPrinter, &ready}, second{&info_, kOther, &ready};
        const HANDLE threads[2] = {reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Start::Run, &first, 0, nullptr)),
                                   reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Start::Run, &second, 0, nullptr))};
        ASSERT_NE(threads[0], nullptr);
        ASSERT_NE(threads[1], nullptr);
        EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 60000), WAIT_OBJECT_0);
        for (HANDLE thread : threads) CloseHandle(thread);
        EXPECT_EQ(first.state, 1);
        EXPECT_EQ(second.state, 1);
        // One end must be enough. Had each thread begun a session, a count would remain and the
        // check below would find it open.
        info_.EndSession();
        ASSERT_FALSE(QzkapaSessionOpen()) << "no second count left behind";
    }
}

TEST_F(BaseInfoTwoPrintersTest, TwoThreadsSettingTheirOwnPrintersEachGetTheirOwnRecord) {
    // The counters are globals and the meeting point depends on both starting from zero.
    g_lookedUp = 0;
    g_rounds[0] = g_rounds[1] = 0;
    SetPrinterInfoSeam(&MeetBeforeTheCopy);
    Setting first{&info_, kPrinter, 200}, second{&info_, kOther, 200};
    const HANDLE threads[2] = {Start(first), Start(second)};
    ASSERT_NE(threads[0], nullptr);
    ASSERT_NE(threads[1], nullptr);
    // Should every one of the 200 meetings spin out its 2 seconds, that makes 400 seconds, still
    // inside this limit.
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 600000), WAIT_OBJECT_0);
    for (HANDLE thread : threads) CloseHandle(thread);
    // A record mixed from both threads would show the other printer's name or key here.
    EXPECT_EQ(first.wrong, 0) << "of 200";
    EXPECT_EQ(second.wrong, 0) << "of 200";
    EXPECT_EQ(first.state, 1);
    EXPECT_EQ(second.state, 1);
}

}  // namespace
