// An impersonating thread reaches the user's keys below the root that
// RegOpenCurrentUser gives it, never through HKEY_CURRENT_USER, which a
// process serving several users maps once for whichever came first. Wine
// opens the one user's hive either way, so the tests give the "other" user
// a root of their own below HKEY_CURRENT_USER through the opener's seam and
// look for every key and value there, none in the process's own tree.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ConfigPrinter.h"
#include "RefStringText.h"
#include "TestSupport.h"
#include "ThreadTestSupport.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusValues.h"
#include "statuscore/UserKeyRoot.h"
#include "statuscore/VqStatChannel.h"
#include "statusexports/StatusExports.h"

namespace {

using namespace ConfigPrinter;

const wchar_t kOtherUser[] = L"Software\\QZStatusTest\\OtherUser";
const wchar_t kGonePrinter[] = L"QZ Gone Printer";
const wchar_t kPort[] = L"FILE:";
const wchar_t kRunKey[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kDebugKey[] = L"Software\\Vexor\\QTM3\\Debug";
const wchar_t kGeoKey[] = L"Control Panel\\International\\Geo";

// Raised with an interlocked call, as the opener may run on whichever thread needs the root.
volatile LONG g_rootsOpened = 0;
LONG g_openAnswer = ERROR_SUCCESS;

// Stands in for the system's opener. It creates the key if needed, so a root exists even right
// after Clean, and the opened key belongs to the caller. A g_openAnswer other than ERROR_SUCCESS
// is returned with the root left untouched; the call is still counted.
LONG WINAPI OpenOtherUser(REGSAM access, PHKEY root) {
    InterlockedIncrement(&g_rootsOpened);
    if (g_openAnswer != ERROR_SUCCESS) return g_openAnswer;
    return RegCreateKeyExW(HKEY_CURRENT_USER, kOtherUser, 0, nullptr, 0, access, nullptr, root, nullptr);
}

// The other user's root, opened here for the test's own looks.
class OtherRoot {
public:
    OtherRoot() {
        RegCreateKeyExW(HKEY_CURRENT_USER, kOtherUser, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
    }
    ~OtherRoot() { RegCloseKey(m_key); }
    OtherRoot(const OtherRoot&) = delete;
    OtherRoot& operator=(const OtherRoot&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The index is padded to 16 digits, so that names sort as their numbers do: 3 gives the list's
// path followed by \P0000000000000003.
std::wstring Entry(int index) {
    wchar_t name[32];
    swprintf(name, 32, L"\\P%016d", index);
    return MonitorTargets::kLocalList + std::wstring(name);
}

void PutEntry(HKEY root, int index, const wchar_t* name) {
    RegKeyWrapper entry(root, Entry(index).c_str(), TRUE);
    entry.SetString(L"Name", name);
    entry.SetDword(L"Setting", 0);
    entry.SetDword(L"Timer", 10);
}

// The names of the local list's entries, in index order; none without a list.
std::vector<std::wstring> Names(HKEY root) {
    // An entry without a name is listed as "(none)", so it shows up in a comparison instead of
    // passing for a missing one. The loop ends at the first index that enumerates to an empty
    // name.
    std::vector<std::wstring> names;
    RegKeyWrapper list(root, MonitorTargets::kLocalList, FALSE);
    for (DWORD i = 0; !list.EnumKey(i).IsEmpty(); ++i) {
        RegKeyWrapper entry(list.GetKey(), list.EnumKey(i), FALSE);
        names.push_back(Text(entry.QueryString(L"Name", L"(none)")));
    }
    return names;
}

bool Exists(HKEY root, const std::wstring& path) { return RegKeyWrapper(root, path.c_str(), FALSE).IsOpen() != 0; }

class UserKeyRootTest : public ::testing::Test {
protected:
    // The opener is swapped last, after the printer, the trees and the driver's files are ready,
    // and with the counter and the answer already at their starting values. The previous opener is
    // kept for TearDown.
    void SetUp() override {
        ASSERT_TRUE(ConfigPrinter::Install());
        Clean();
        WriteSetupData(CompleteValues());
        // The library goes beside the driver's other files, where the PrnDll line of the profile
        // below names it without a path.
        ASSERT_TRUE(CopyFileW(ProgramFolderFile(L"qzsc_defaults.dll").c_str(), FileIn(L"qzsc_defaults.dll").c_str(),
                              FALSE));
        // TheInstallExports test looks for these values in the registry again: the sound, the icon
        // and its selection 3, and ITEM012 as the value "012" of the Notify key.
        WriteProfile("[QZ-T]\r\nPrnDll=qzsc_defaults.dll\r\nSoundNotifyEnable=1\r\nTrayIconEnable=1\r\n"
                     "TrayIconSelected=3\r\nITEMNUM=1\r\nITEM012=1\r\n");
        g_rootsOpened = 0;
        g_openAnswer = ERROR_SUCCESS;
        m_previous = SetUserRootOpener(OpenOtherUser);
    }
    // The opener is put back first, so that later tests do not get the other user's root.
    void TearDown() override {
        SetUserRootOpener(m_previous);
        Clean();
    }
    // Both users' trees lie below HKEY_CURRENT_USER, so all three deletions go through the
    // process's own key. Taking the defaults record along starts DefaultsCalls at 0 again.
    static void Clean() {
        DeleteUserTree(kStatusTree);
        DeleteUserTree(kOtherUser);
        DeleteUserTree(kDefaultsRecord);
    }
    // The count is read from the process's own key, whichever user the query was made for; without
    // a record it is 0.
    static DWORD DefaultsCalls() {
        return RegKeyWrapper(HKEY_CURRENT_USER, kDefaultsRecord, FALSE).QueryDword(L"Calls", 0);
    }

    UserRootOpener m_previous = nullptr;
};

// Plants entries below both roots, makes one status query with or without impersonation, and
// compares both trees afterwards. The tree that is not the caller's must come out as it was
// planted.
TEST_F(UserKeyRootTest, AQueryReadsAndWritesTheMonitoredPrintersBelowItsCallersRoot) {
    struct Placed {
        int index;
        const wchar_t* name;
    };
    // The index tells which root was searched. In the second case the printer is entry 3 of the
    // other user and entry 0 of the process, so a current key ending in 3 can only come from the
    // other user's list. In the first and third cases the stale entry 0 goes and the new printer
    // takes its number, in the caller's tree alone.
    const struct Case {
        const char* name;
        bool impersonating;
        LONG openAnswer;
        std::vector<Placed> other, own;                  // entries before the query
        std::vector<std::wstring> otherAfter, ownAfter;  // names after it
        // False also covers an empty key left behind: the whole status tree must be missing.
        bool ownTree;                                    // the process's own tree is there after it
        // 1 where the query made a new entry, 0 where the printer was already listed or no root
        // could be opened.
        DWORD defaultsCalls;
        std::wstring currentKey;
    } cases[] = {
        {"a printer new to an impersonating caller, beside a stale one", true, ERROR_SUCCESS,
         {{0, kGonePrinter}}, {}, {kPrinter}, {}, false, 1, Entry(0)},
        {"a printer the impersonating caller monitors", true, ERROR_SUCCESS,
         {{3, kPrinter}}, {{0, kPrinter}}, {kPrinter}, {kPrinter}, true, 0, Entry(3)},
        {"a caller that does not impersonate", false, ERROR_SUCCESS,
         {{0, kGonePrinter}}, {{0, kGonePrinter}}, {kGonePrinter}, {kPrinter}, true, 1, Entry(0)},
        {"the impersonated user's root cannot be opened", true, ERROR_ACCESS_DENIED,
         {}, {}, {}, {}, false, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        {
            // The block closes the test's handle to the root before the query runs.
            const OtherRoot other;
            for (const Placed& placed : c.other) PutEntry(other.Get(), placed.index, placed.name);
        }
        for (const Placed& placed : c.own) PutEntry(HKEY_CURRENT_USER, placed.index, placed.name);
        g_rootsOpened = 0;
        g_openAnswer = c.openAnswer;
        BYTE* reply = nullptr;
        BYTE flag = 9;
        {
            // Held by pointer, so that a case can run without it. It ends with the block, and the
            // checks below run on a thread that no longer impersonates.
            std::unique_ptr<SelfImpersonation> impersonation;
            if (c.impersonating) {
                impersonation.reset(new SelfImpersonation);
                ASSERT_TRUE(impersonation->On());
            }
            PrGetPrinterStatus2(kPrinter, &reply, &flag);
        }
        if (reply) PrReleasePrinterStatus(reply);
        g_openAnswer = ERROR_SUCCESS;

        // OtherRoot creates the key if it is not there, so in the case of the refused root this
        // looks into an empty tree instead of failing. It does not go through the opener and
        // leaves the counter alone.
        const OtherRoot other;
        EXPECT_EQ(Names(other.Get()), c.otherAfter);
        EXPECT_EQ(Names(HKEY_CURRENT_USER), c.ownAfter);
        EXPECT_EQ(Exists(HKEY_CURRENT_USER, kStatusTree), c.ownTree);
        EXPECT_EQ(DefaultsCalls(), c.defaultsCalls) << "the status library filled a new key";
        // The recorded key is a path relative to the root, so the same text, such as Entry(0), can
        // stand for either user. Names above tells whose it is.
        EXPECT_EQ(Text(StatusProfile().printerInfo.Snapshot().currentUserKey), c.currentKey);
        if (c.impersonating)
            EXPECT_GT(g_rootsOpened, 0);
        else
            EXPECT_EQ(g_rootsOpened, 0) << "the predefined key";
    }
}

// Runs the two install exports in turn on an impersonating thread, with neither tree holding the
// printer. Releasing a printer that is not listed succeeds, and setting the defaults then makes
// entry 0 from the profile that SetUp wrote.
TEST_F(UserKeyRootTest, TheInstallExportsOfAnImpersonatingCallerWriteBelowItsRoot) {
    {
        SelfImpersonation impersonation;
        ASSERT_TRUE(impersonation.On());
        EXPECT_EQ(PrReleaseRegistry(kPrinter, kDriver, kPort, kModel), 0);
        EXPECT_EQ(PrSetRegDefaultValue(kPrinter, kDriver, kPort, kModel, ProfilePath().c_str()), 0);
    }
    const OtherRoot other;
    EXPECT_EQ(Names(other.Get()), std::vector<std::wstring>{kPrinter});
    RegKeyWrapper entry(other.Get(), Entry(0).c_str(), FALSE);
    EXPECT_EQ(entry.QueryDwordOrNone(L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(entry.QueryDwordOrNone(L"TrayIconEnable"), 1u);
    EXPECT_EQ(entry.QueryDwordOrNone(L"TrayIconSelected"), 3u);
    EXPECT_EQ(RegKeyWrapper(entry.GetKey(), L"Notify", FALSE).QueryDwordOrNone(L"012"), 1u);
    EXPECT_EQ(DefaultsCalls(), 1u) << "the new key's defaults asked for once";
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, kStatusTree));
}

// The status values and the old start-up entry that the status core reads
// and writes, each from the other user's root on an impersonating thread;
// the process's own tree holds a printer of the same name with other
// values.
TEST_F(UserKeyRootTest, TheStatusValuesOfAnImpersonatingThreadAreItsUsers) {
    // The start-up entries of both users share one name but point to different files, so the file
    // that disappears shows whose entry was read.
    const std::wstring otherFile = TempFolder() + L"Q_SQZOTHER.tmp";
    const std::wstring ownFile = TempFolder() + L"Q_SQZOWN.tmp";
    // The status reply as stored in the registry: the text "@BDC ST" closed by a form feed, eight
    // bytes in all.
    const BYTE reply[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', 0x0C};
    {
        const OtherRoot other;
        PutEntry(other.Get(), 0, kPrinter);
        RegKeyWrapper entry(other.Get(), Entry(0).c_str(), FALSE, KEY_ALL_ACCESS);
        entry.SetDword(L"SoundNotifyEnable", 1);
        // The other user's value is 3 and the process's own is 5, so the value read below
        // identifies the tree it came from.
        entry.SetDword(L"ComStatus", 3);
        RegSetValueExW(entry.GetKey(), L"Status", 0, REG_BINARY, reply, sizeof reply);
        RegKeyWrapper(entry.GetKey(), L"Notify", TRUE).SetDword(L"012", 1);
        RegKeyWrapper(other.Get(), kRunKey, TRUE).SetString(L"QzscIcon", (L"/FU \"" + otherFile + L"\"").c_str());
    }
    PutEntry(HKEY_CURRENT_USER, 0, kPrinter);
    {
        RegKeyWrapper entry(HKEY_CURRENT_USER, Entry(0).c_str(), FALSE, KEY_ALL_ACCESS);
        entry.SetDword(L"SoundNotifyEnable", 0);
        entry.SetDword(L"ComStatus", 5);
    }
    RegKeyWrapper(HKEY_CURRENT_USER, kRunKey, TRUE).SetString(L"QzscIcon", (L"/FU \"" + ownFile + L"\"").c_str());
    ASSERT_TRUE(WriteBytes(otherFile, "x"));
    ASSERT_TRUE(WriteBytes(ownFile, "x"));

    // Starting values that differ from the expected answers, so a call that leaves its output
    // alone fails the checks.
    int sound = -1, popup = -1, status = 0;
    DWORD comStatus = 0;
    {
        SelfImpersonation impersonation;
        ASSERT_TRUE(impersonation.On());
        EXPECT_EQ(GetNotifySetting(kPrinter, L"", 12, &sound, &popup), 0);
        // Read before the write on the next line: the read has to find the planted 3, and the 4 is
        // looked for in the key afterwards.
        comStatus = ReadComStatus(kPrinter, L"");
        WriteComStatus(kPrinter, L"", 4);
        // The last argument ends up as the entry's Channel value, which is checked below together
        // with ComStatus.
        EXPECT_EQ(WriteStatusValue(kPrinter, L"", reply, sizeof reply, 0x10000005), 0);
        // The predefined key is passed on purpose. On this thread the call must still work on the
        // impersonated user's Run key, and so delete otherFile and not ownFile.
        DelOldIconRegFile(HKEY_CURRENT_USER, kRunKey, L"QzscIcon");
        CDetailVqStatus poller(VQ_KIND_PRINTER, kPrinter);
        poller.Initialize(kPrinter, L"", kModel, nullptr);
        poller.SetPrinting(1);
        status = poller.GetPrinterStatus();
    }
    EXPECT_EQ(sound, 1);
    EXPECT_EQ(popup, 1);
    EXPECT_EQ(comStatus, 3u);
    EXPECT_EQ(status, 1) << "the status the other user's key holds, read while another process prints";
    {
        const OtherRoot other;
        RegKeyWrapper entry(other.Get(), Entry(0).c_str(), FALSE);
        EXPECT_EQ(entry.QueryDwordOrNone(L"ComStatus"), 4u);
        EXPECT_EQ(entry.QueryDwordOrNone(L"Channel"), 0x10000005u);
    }
    // The process's entry keeps its 5 and has gained neither a channel nor a stored reply; -1 is
    // what QueryDwordOrNone gives for a value that is not there.
    RegKeyWrapper own(HKEY_CURRENT_USER, Entry(0).c_str(), FALSE);
    EXPECT_EQ(own.QueryDwordOrNone(L"ComStatus"), 5u);
    EXPECT_EQ(own.QueryDwordOrNone(L"Channel"), static_cast<DWORD>(-1));
    EXPECT_EQ(own.GetStatusSize(), 0u);
    EXPECT_FALSE(FileExists(otherFile)) << "the file the other user's entry names";
    EXPECT_TRUE(FileExists(ownFile));

    // Clean does not touch the Run key or the temporary folder, so what was planted there is
    // removed by hand.
    DeleteFileW(otherFile.c_str());
    DeleteFileW(ownFile.c_str());
    RegKeyWrapper run(HKEY_CURRENT_USER, kRunKey, FALSE, KEY_ALL_ACCESS);
    RegDeleteValueW(run.GetKey(), L"QzscIcon");
}

TEST_F(UserKeyRootTest, TheNationCodeOfAnImpersonatingThreadIsItsUsers) {
    RegKeyWrapper ownDebug(HKEY_CURRENT_USER, kDebugKey, TRUE);
    RegKeyWrapper ownGeo(HKEY_CURRENT_USER, kGeoKey, TRUE);
    // Nation is a real setting of the user running the test, so it is saved here and put back at
    // the end.
    const CRefString savedNation = ownGeo.QueryString(L"Nation");
    // 7 and 1 are in neither case's expected result, so a read from the process's own tree cannot
    // pass by chance.
    ownDebug.SetString(L"Debug_Nation", L"7");
    ownGeo.SetString(L"Nation", L"1");
    // With both values present the debug value 81 wins over 244; without it the Geo key's 244 is
    // the answer.
    const struct {
        const wchar_t* debug;  // null: none
        const wchar_t* geo;
        int nation;
    } cases[] = {{L"81", L"244", 81}, {nullptr, L"244", 244}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nation);
        // Starts the other user's tree afresh, or the debug value 81 of the first case would still
        // decide the second.
        DeleteUserTree(kOtherUser);
        {
            const OtherRoot other;
            if (c.debug) RegKeyWrapper(other.Get(), kDebugKey, TRUE).SetString(L"Debug_Nation", c.debug);
            RegKeyWrapper(other.Get(), kGeoKey, TRUE).SetString(L"Nation", c.geo);
        }
        SelfImpersonation impersonation;
        ASSERT_TRUE(impersonation.On());
        EXPECT_EQ(GetNationCode(), c.nation);
    }
    RegDeleteValueW(ownDebug.GetKey(), L"Debug_Nation");
    if (savedNation.IsEmpty())
        RegDeleteValueW(ownGeo.GetKey(), L"Nation");
    else
        ownGeo.SetString(L"Nation", savedNation);
}

// The process's own tree holds the printer's entry without the key: the
// machine's key would be copied into it.
TEST_F(UserKeyRootTest, TheIcJpKeyOfAnImpersonatingThreadIsItsUsers) {
    // The key's name is the "QzscUserRoot" given to CheckIniFlagIC_JP below, followed by " IC_JP".
    const wchar_t machineKey[] = L"software\\VEXOR\\QzscUserRoot IC_JP";
    {
        RegKeyWrapper machine(HKEY_LOCAL_MACHINE, machineKey, TRUE);
        machine.SetDword(L"Initialize", 0);
        machine.SetDword(L"Disable", 2);
    }
    PutEntry(HKEY_CURRENT_USER, 0, kPrinter);
    const std::wstring icJp = Entry(0) + L"\\IC_JP";
    // With a key of the user's own the answer is 1 and the flag 0, from EnvCheck 0. Without one
    // the machine's key is copied, the answer is 0 and the flag 1.
    const struct {
        const char* name;
        bool userHasKey;
        int result, flag;
    } cases[] = {{"the user's key is there", true, 1, 0}, {"the machine's key copied to the user", false, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteUserTree(kOtherUser);
        {
            const OtherRoot other;
            PutEntry(other.Get(), 0, kPrinter);
            if (c.userHasKey) RegKeyWrapper(other.Get(), icJp.c_str(), TRUE).SetDword(L"EnvCheck", 0);
        }
        int flag = -5, result = 0;
        {
            SelfImpersonation impersonation;
            ASSERT_TRUE(impersonation.On());
            // CheckIniFlagIC_JP is given no printer, so the record is set to this one first, on
            // the same impersonating thread.
            StatusProfile().printerInfo.SetPrinterInformation(kPrinter, kDriver, kPort, kModel,
                                                              ProfilePath().c_str(), L"resources.dll", nullptr);
            result = CheckIniFlagIC_JP(L"QzscUserRoot", &flag);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(flag, c.flag);
        const OtherRoot other;
        // Only the machine's key holds Disable, so a 2 here proves the copy, and -1 proves that a
        // key already there was left as it was.
        const DWORD copied = RegKeyWrapper(other.Get(), icJp.c_str(), FALSE).QueryDwordOrNone(L"Disable");
        EXPECT_EQ(copied, c.userHasKey ? static_cast<DWORD>(-1) : 2u) << "the machine's value";
        EXPECT_FALSE(Exists(HKEY_CURRENT_USER, icJp));
    }
    // The machine's key lies outside the trees that Clean removes.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, machineKey);
}

// Checks UserKeyRoot directly: no opener call without impersonation, one call with it, and a
// handle that lives exactly as long as the object.
TEST_F(UserKeyRootTest, AThreadThatDoesNotImpersonateTakesThePredefinedKeyAndEachRootOpenedIsClosed) {
    EXPECT_EQ(UserKeyRoot().Get(), HKEY_CURRENT_USER);
    EXPECT_EQ(g_rootsOpened, 0);

    SelfImpersonation impersonation;
    ASSERT_TRUE(impersonation.On());
    HKEY opened = nullptr;
    {
        const UserKeyRoot root;
        // The raw handle is kept beyond the object's life so that the second look below can show
        // that it was closed.
        opened = root.Get();
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened, HKEY_CURRENT_USER);
        DWORD flags = 0;
        ASSERT_TRUE(GetHandleInformation(opened, &flags)) << "an open key's handle";
    }
    EXPECT_EQ(g_rootsOpened, 1);
    // Windows may hand a freed handle value out again, so the look comes before anything else
    // opens a handle.
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(opened, &flags)) << "closed as the root goes";
}

}  // namespace
