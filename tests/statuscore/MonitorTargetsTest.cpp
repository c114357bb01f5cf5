/*
 * Runs the functions that keep numbered registry keys for printers and ports against the real
 * HKEY_CURRENT_USER, from adding and looking up to cleaning, deleting and creating with defaults.
 * The fixture clears the status tree around each test, so indexes start at 0, and writes a profile
 * whose sections name the status libraries to load. Results are mostly read back with the small
 * registry helpers here, not with the functions under test. The test library qzsc_defaults.dll
 * notes its arguments and calls under a separate key, where a test first stores the result it is
 * to return.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "ConfigPrinter.h"
#include "base/Owners.h"
#include "statuscore/MonitorTargets.h"
#include "tests/common/launcher/LauncherSupport.h"
#include "statuscore/RegKey.h"
#include "TestSupport.h"
#include "RefStringText.h"

namespace {

using namespace ConfigPrinter;
using MonitorTargets::Local;
using MonitorTargets::Network;

// The index is padded with zeros to sixteen digits, so index 1 gives \P0000000000000001: 18 units
// and a terminator, well inside the 32 of the buffer.
std::wstring Entry(int list, int index) {
    wchar_t name[32];
    swprintf(name, 32, L"\\P%016d", index);
    return MonitorTargets::ListKey(list) + std::wstring(name);
}

// The last argument FALSE opens without creating. With TRUE the question itself would make the key
// and the answer would be yes.
bool Exists(const std::wstring& path) { return RegKeyWrapper(HKEY_CURRENT_USER, path.c_str(), FALSE).IsOpen() != 0; }

// Names of the entries of a list, in index order.
std::vector<std::wstring> Names(int list) {
    std::vector<std::wstring> names;
    RegKeyWrapper listKey(HKEY_CURRENT_USER, MonitorTargets::ListKey(list), FALSE);
    for (DWORD i = 0; !listKey.EnumKey(i).IsEmpty(); ++i) {
        RegKeyWrapper entry(listKey.GetKey(), listKey.EnumKey(i), FALSE);
        // The fallback keeps an entry with no "Name" value apart from one whose name is an empty
        // string.
        names.push_back(Text(entry.QueryString(L"Name", L"(none)")));
    }
    return names;
}

// The first index with nothing behind it is also the count: three values answer at 0, 1 and 2, and
// the loop stops at 3.
int ValueCount(const std::wstring& path) {
    RegKeyWrapper key(HKEY_CURRENT_USER, path.c_str(), FALSE);
    int count = 0;
    while (!key.EnumValue(count).IsEmpty()) ++count;
    return count;
}

class MonitorTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp keeps the test body from running, so no test goes on with
        // half of the files or keys in place.
        ASSERT_TRUE(ConfigPrinter::Install());
        // Cleared here as well as in TearDown: entries left by a run that was broken off would
        // shift the indexes the tests expect.
        DeleteUserTree(kStatusTree);
        DeleteUserTree(kDefaultsRecord);
        WriteSetupData(CompleteValues());
        // The last argument FALSE lets the copy replace one that an earlier test left behind.
        ASSERT_TRUE(CopyFileW(ProgramFolderFile(L"qzsc_defaults.dll").c_str(), FileIn(L"qzsc_defaults.dll").c_str(),
                              FALSE));
        ASSERT_TRUE(CopyFileW(ProgramFolderFile(L"qzsc_dummydrv.dll").c_str(), FileIn(L"noexport.dll").c_str(),
                              FALSE));
        // One section for each way the library step can go: a library with the export, one without
        // it and a file that is not there. The creation test expects the library's own result, 5
        // and 4 for them.
        WriteProfile("[QZ-T]\r\nPrnDll=qzsc_defaults.dll\r\n[QZ-NOEXPORT]\r\nPrnDll=noexport.dll\r\n"
                     "[QZ-MISSING]\r\nPrnDll=missing.dll\r\n");
    }
    void TearDown() override {
        DeleteUserTree(kStatusTree);
        DeleteUserTree(kDefaultsRecord);
    }
    // The record key works both ways: the test leaves "Result" in it, and the library's notes are
    // read from it. TRUE is needed because SetUp has deleted the key.
    static void SetDefaultsResult(DWORD result) {
        RegKeyWrapper(HKEY_CURRENT_USER, kDefaultsRecord, TRUE).SetDword(L"Result", result);
    }
    // The fallback text tells "the library never ran" from an argument that was passed as null,
    // which is recorded as "(null)".
    static CRefString Recorded(const wchar_t* name) {
        return RegKeyWrapper(HKEY_CURRENT_USER, kDefaultsRecord, FALSE).QueryString(name, L"(not called)");
    }
    static DWORD Calls() { return RegKeyWrapper(HKEY_CURRENT_USER, kDefaultsRecord, FALSE).QueryDword(L"Calls", 0); }
};

// An index is a place in the list and not a running count: with 0 deleted and 1 still there, the
// third entry goes to 0 and not to 2.
TEST_F(MonitorTargetsTest, NewEntriesTakeTheLowestFreeIndex) {
    wchar_t path[MAX_PATH];
    ASSERT_EQ(AddTargetPrnKey(L"First", Local, path), 0);
    EXPECT_EQ(std::wstring(path), Entry(Local, 0));
    // The path is spelled out once because Entry() builds on ListKey(), which belongs to the code
    // under test; a changed list key would go unnoticed in the comparison above.
    EXPECT_EQ(std::wstring(path), L"Software\\VEXOR\\QTM3\\QTMData\\VXLTarget\\P0000000000000000");
    {
        RegKeyWrapper entry(HKEY_CURRENT_USER, path, FALSE);
        EXPECT_EQ(Text(entry.QueryString(L"Name")), L"First");
        // QueryDwordOrNone gives DWORD(-1) for a value that is absent, so 0 here proves that the
        // value was written.
        EXPECT_EQ(entry.QueryDwordOrNone(L"Setting"), 0u);
        EXPECT_EQ(entry.QueryDwordOrNone(L"Timer"), 10u);
    }
    EXPECT_EQ(ValueCount(path), 3);
    ASSERT_EQ(AddTargetPrnKey(L"Second", Local, path), 0);
    EXPECT_EQ(std::wstring(path), Entry(Local, 1));
    ASSERT_EQ(DeleteTargetPrnKey(Entry(Local, 0).c_str()), 0);
    ASSERT_EQ(AddTargetPrnKey(L"Third", Local, path), 0);
    EXPECT_EQ(std::wstring(path), Entry(Local, 0)) << "the freed index is taken again";
    // Each list counts for itself: the network entry gets index 0 although the local list already
    // holds two.
    ASSERT_EQ(AddTargetPrnKey(L"USB001", Network, path), 0);
    EXPECT_EQ(std::wstring(path), L"Software\\VEXOR\\QTM3\\QTMData\\VXNTarget\\P0000000000000000");
}

// The look-up answers 0 when found, 4 when the list itself does not exist and 1 when the list has
// no such entry or the path is too long for the buffer.
TEST_F(MonitorTargetsTest, LookupIgnoresCaseAndSaysWhyItFails) {
    wchar_t path[MAX_PATH];
    EXPECT_EQ(GetTargetPrnKey(L"Anything", Local, path, MAX_PATH), 4) << "no list yet";
    ASSERT_EQ(AddTargetPrnKey(L"Other", Local, path), 0);
    ASSERT_EQ(AddTargetPrnKey(L"QZ Case Printer", Local, path), 0);
    // The add just before left the very path that the look-up should return. Without overwriting
    // it, the check would pass even if the look-up wrote nothing.
    wcscpy(path, L"old");
    EXPECT_EQ(GetTargetPrnKey(L"qz CASE printer", Local, path, MAX_PATH), 0);
    EXPECT_EQ(std::wstring(path), Entry(Local, 1));
    EXPECT_EQ(GetTargetPrnKey(L"Missing", Local, path, MAX_PATH), 1);
    EXPECT_STREQ(path, L"");
    // The path has 55 units and a terminator, so 20 cannot hold it.
    EXPECT_EQ(GetTargetPrnKey(L"QZ Case Printer", Local, path, 20), 1) << "the path does not fit";
    EXPECT_EQ(GetTargetPrnKey(L"QZ Case Printer", Network, path, MAX_PATH), 4);
}

TEST_F(MonitorTargetsTest, CleanRemovesStaleLocalEntriesOnly) {
    wchar_t path[MAX_PATH];
    // These take indexes 0 to 3. The two stale ones stand side by side because deleting a key
    // moves the later ones down in the enumeration: a walk that stepped on after deleting "Gone A"
    // would miss "Gone B".
    for (const wchar_t* name : {L"Gone A", L"Gone B", kPrinter, L""}) ASSERT_EQ(AddTargetPrnKey(name, Local, path), 0);
    RegKeyWrapper(HKEY_CURRENT_USER, Entry(Local, 4).c_str(), TRUE).SetDword(L"Setting", 0);  // no "Name"
    // A subkey under a stale entry: the plain registry delete refuses a key that has subkeys, so
    // the clean has to remove the whole tree.
    RegKeyWrapper(HKEY_CURRENT_USER, (Entry(Local, 0) + L"\\Notify").c_str(), TRUE).SetDword(L"001", 1);
    for (const wchar_t* name : {L"", L"NOSUCHPORT:"}) ASSERT_EQ(AddTargetPrnKey(name, Network, path), 0);

    EXPECT_EQ(CleanTargetPrnKeys(), 0);
    EXPECT_EQ(Names(Local), std::vector<std::wstring>{kPrinter}) << "two neighbours, an empty and a missing name go";
    // The entry that stays keeps its index 2; nothing is renumbered after a clean.
    EXPECT_TRUE(Exists(Entry(Local, 2)));
    EXPECT_EQ(Names(Network), std::vector<std::wstring>{L"NOSUCHPORT:"}) << "ports are not checked";
}

// A printer's entry goes only when the printer is gone: a printer that
// cannot be opened now keeps it, whichever process cleans the list.
TEST_F(MonitorTargetsTest, CleanKeepsAPrinterThatCannotBeOpenedNow) {
    const struct {
        const char* name;
        DWORD error;
    } cases[] = {{"invalid name, still listed", ERROR_INVALID_PRINTER_NAME},
                 {"a print server unavailable", ERROR_BAD_NETPATH},
                 {"access denied", ERROR_ACCESS_DENIED},
                 {"the spooler not running", RPC_S_SERVER_UNAVAILABLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry survives each case, so without a fresh tree the next case would add a second
        // one and the list would hold the name twice.
        DeleteUserTree(kStatusTree);
        wchar_t path[MAX_PATH];
        ASSERT_EQ(AddTargetPrnKey(kPrinter, Local, path), 0);
        // The network list has to exist, since the clean returns -1 when either list is missing.
        ASSERT_EQ(AddTargetPrnKey(L"NOSUCHPORT:", Network, path), 0);
        {
            PrinterOpenFault fault;
            ASSERT_TRUE(fault.Set(c.error));
            EXPECT_EQ(CleanTargetPrnKeys(), 0);
        }
        EXPECT_EQ(Names(Local), std::vector<std::wstring>{kPrinter});
    }
}

// The seam's file is read at every open: a pipe named there, which no one
// writes to, would keep the open (the launcher's window thread) waiting,
// so only a file of a disk is read.
TEST_F(MonitorTargetsTest, ThePrinterOpenFaultIsReadOnlyFromAFileOfADisk) {
    // The process id keeps the name apart from that of another test run on the same machine.
    const std::wstring pipe = L"\\\\.\\pipe\\qzsc-open-fault-" + std::to_wstring(GetCurrentProcessId());
    HandleOwner server(
        CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0, nullptr));
    ASSERT_TRUE(server);
    // Cleared however the case ends, so that no later open reads the pipe.
    struct FaultVariable {
        ~FaultVariable() { SetEnvironmentVariableW(kPrinterOpenFaultVariable, nullptr); }
    } variable;
    ASSERT_TRUE(SetEnvironmentVariableW(kPrinterOpenFaultVariable, pipe.c_str()));
    struct Open {
        bool opened = false;
    } open;
    // The open runs on a thread of its own, so that an open that blocks fails the test after 30
    // seconds instead of hanging it. The lambda captures nothing, as a thread function must; the
    // result goes through the parameter.
    const HandleOwner thread(CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            HANDLE printer = nullptr;
            static_cast<Open*>(parameter)->opened = OpenPrinterForUse(kPrinter, &printer);
            if (printer) ClosePrinter(printer);
            return 0;
        },
        &open, 0, nullptr));
    ASSERT_TRUE(thread);
    // Kept and not asserted yet: leaving the test here would end the life of "open" while the
    // thread may still write to it.
    const DWORD waited = WaitForSingleObject(thread.get(), 30000);
    // A read still waiting ends with the pipe.
    server.reset();
    // Only once the thread has ended may "opened" be read and the locals go.
    ASSERT_EQ(WaitForSingleObject(thread.get(), 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the open waited on the pipe";
    EXPECT_TRUE(open.opened) << "a pipe names no error";
}

// The clean takes the local list first, then the network list, and gives up with -1 at the first
// one missing. What was done before that point stays done.
TEST_F(MonitorTargetsTest, CleanStopsWhenAListIsMissing) {
    wchar_t path[MAX_PATH];
    // An entry with an empty name is one that a clean would remove, so its survival shows that the
    // network list was not touched.
    ASSERT_EQ(AddTargetPrnKey(L"", Network, path), 0);
    EXPECT_EQ(CleanTargetPrnKeys(), -1) << "no local list";
    EXPECT_EQ(Names(Network).size(), 1u) << "the network list was not reached";
    DeleteUserTree(kStatusTree);
    ASSERT_EQ(AddTargetPrnKey(L"Gone", Local, path), 0);
    EXPECT_EQ(CleanTargetPrnKeys(), -1) << "no network list";
    EXPECT_TRUE(Names(Local).empty()) << "the local list was cleaned first";
}

TEST_F(MonitorTargetsTest, DeleteRemovesTheWholeKey) {
    wchar_t path[MAX_PATH];
    ASSERT_EQ(AddTargetPrnKey(kPrinter, Local, path), 0);
    // Two levels deep, with two keys side by side under IC_JP, so that the delete has to recurse
    // and also go on to the next sibling.
    for (const wchar_t* sub : {L"\\Notify", L"\\IC_JP\\Deeper", L"\\IC_JP\\Other"})
        RegKeyWrapper(HKEY_CURRENT_USER, (std::wstring(path) + sub).c_str(), TRUE).SetDword(L"V", 1);
    EXPECT_EQ(DeleteTargetPrnKey(path), 0);
    EXPECT_FALSE(Exists(path));
    // Only the entry goes. The list key stays, although it is empty now.
    EXPECT_TRUE(Exists(MonitorTargets::kLocalList));
    EXPECT_EQ(DeleteTargetPrnKey(path), -1);
    // To the registry functions an empty subkey means the parent key, here HKEY_CURRENT_USER
    // itself, so an empty path has to be refused before anything is deleted.
    EXPECT_EQ(DeleteTargetPrnKey(L""), -1);
}

TEST_F(MonitorTargetsTest, NotifyDefaultsFillOnlyWhatIsMissing) {
    // ITEMNUM limits how many item lines are taken, not their numbers. In QZ-T it is 2, so ITEM003
    // is left out. In QZ-3 it is 3, and 007, 008 and 009 are all written; ITEM01 lacks the third
    // digit and does not use up one of the three.
    WriteProfile("[QZ-T]\r\nITEMNUM=2\r\nITEM001=1\r\nITEM002=0\r\nITEM003=1\r\n"
                 "[QZ-3]\r\nITEMNUM=3\r\nOther=1\r\nXITEM007=5\r\nITEM01=4\r\nITEM008=6\r\nITEM009=9\r\n"
                 "[QZ-0]\r\nITEM001=1\r\n");
    const std::wstring key = Entry(Local, 0);
    const std::wstring notify = key + L"\\Notify";
    struct Case {
        const char* name;
        const wchar_t* model;
        bool existingWith001;
        BOOL result;
        std::vector<std::pair<const wchar_t*, DWORD>> values;  // -1: absent
    };
    const std::vector<Case> cases = {
        {"new key", L"QZ-T", false, TRUE, {{L"001", 1}, {L"002", 0}, {L"003", DWORD(-1)}}},
        {"existing key keeps its values", L"QZ-T", true, TRUE, {{L"001", 7}, {L"002", 0}, {L"003", DWORD(-1)}}},
        {"item lines anywhere in a line", L"QZ-3", false, TRUE,
         {{L"007", 5}, {L"008", 6}, {L"009", 9}, {L"01", DWORD(-1)}}},
        {"no ITEMNUM", L"QZ-0", false, FALSE, {{L"001", DWORD(-1)}}},
    };
    for (const Case& c : cases) {
        DeleteUserTree(key.c_str());
        // The profile says 1 for this item, so a 7 found afterwards shows that the present value
        // was not overwritten.
        if (c.existingWith001) RegKeyWrapper(HKEY_CURRENT_USER, notify.c_str(), TRUE).SetDword(L"001", 7);
        EXPECT_EQ(WriteNotifyDefaults(key.c_str(), c.model, ProfilePath().c_str()), c.result) << c.name;
        RegKeyWrapper written(HKEY_CURRENT_USER, notify.c_str(), FALSE);
        // Holds for the case without ITEMNUM too: the call returns FALSE there, yet the Notify key
        // has been made.
        EXPECT_EQ(written.IsOpen(), 1) << c.name;
        // The message copies three units of each name. For "01" the third is its terminator, which
        // still lies inside the literal.
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(written.QueryDwordOrNone(name), value) << c.name << " " << std::string(name, name + 3);
    }
}

TEST_F(MonitorTargetsTest, CreationHasTheProfilesStatusLibraryWriteTheDefaults) {
    wchar_t path[MAX_PATH];
    SetDefaultsResult(0);
    EXPECT_EQ(CreateTargetPrnKey(kPrinter, L"FILE:", kModel, Local, path, MAX_PATH), 0);
    EXPECT_EQ(std::wstring(path), Entry(Local, 0));
    EXPECT_EQ(Text(Recorded(L"Printer")), kPrinter);
    EXPECT_EQ(Text(Recorded(L"Driver")), kDriver);
    EXPECT_EQ(Text(Recorded(L"Port")), L"FILE:");
    EXPECT_EQ(Text(Recorded(L"Model")), kModel);
    EXPECT_EQ(Text(Recorded(L"Profile")), L"(null)");
    // Asked by full path, so that a module of the same file name from another folder does not
    // count.
    EXPECT_EQ(GetModuleHandleW(FileIn(L"qzsc_defaults.dll").c_str()), nullptr) << "unloaded again";

    SetDefaultsResult(3);
    EXPECT_EQ(CreateTargetPrnKey(kPrinter, L"FILE:", kModel, Local, path, MAX_PATH), 3) << "the export's result";

    struct Case {
        const char* name;
        const wchar_t* printer;
        const wchar_t* port;
        const wchar_t* model;
        int list;
        int result;
        // The name expected in the single entry: the printer's for a local one, the port's for a
        // network one.
        std::wstring name0;
    };
    const std::vector<Case> cases = {
        {"library missing", kPrinter, L"FILE:", L"QZ-MISSING", Local, 4, kPrinter},
        {"no PrSetRegDefaultValue", kPrinter, L"FILE:", L"QZ-NOEXPORT", Local, 5, kPrinter},
        {"network entry: no driver to find the library by", L"", L"NET:", kModel, Network, 4, L"NET:"},
    };
    for (const Case& c : cases) {
        // A fresh tree puts each case's entry at index 0. The entry and its path are expected
        // although the call fails: a missing library or export does not undo the key already
        // added.
        DeleteUserTree(kStatusTree);
        EXPECT_EQ(CreateTargetPrnKey(c.printer, c.port, c.model, c.list, path, MAX_PATH), c.result) << c.name;
        EXPECT_EQ(std::wstring(path), Entry(c.list, 0)) << c.name;
        EXPECT_EQ(Names(c.list), std::vector<std::wstring>{c.name0}) << c.name;
        EXPECT_EQ(ValueCount(path), 3) << c.name << ": Name, Setting and Timer only";
    }
}

TEST_F(MonitorTargetsTest, GetOrCreateMakesAKeyOnlyWhenNoneIsFound) {
    wchar_t path[MAX_PATH];
    ASSERT_EQ(AddTargetPrnKey(L"Gone", Local, path), 0);
    SetDefaultsResult(0);
    // Start values that no successful path is expected to leave, so an untouched output can be
    // told from one that was set.
    int list = -1, created = -5;
    EXPECT_EQ(GetOrCreateTargetPrnKey(kPrinter, L"FILE:", kModel, &list, path, MAX_PATH, &created), 0);
    EXPECT_EQ(list, Local);
    EXPECT_EQ(created, 1);
    // "Gone" held index 0. It is removed before the new entry is added, which is why the new one
    // gets 0 and not 1.
    EXPECT_EQ(Names(Local), std::vector<std::wstring>{kPrinter}) << "stale entries went first";
    EXPECT_EQ(std::wstring(path), Entry(Local, 0));

    created = -5;
    EXPECT_EQ(GetOrCreateTargetPrnKey(kPrinter, L"FILE:", kModel, &list, path, MAX_PATH, &created), 0);
    EXPECT_EQ(created, -5) << "found: nothing was created";
    // Still one call: finding an entry does not run the library a second time.
    EXPECT_EQ(Calls(), 1u);
    EXPECT_EQ(std::wstring(path), Entry(Local, 0));

    EXPECT_EQ(GetOrCreateTargetPrnKey(L"", L"NET:", kModel, &list, path, MAX_PATH, &created), 4);
    EXPECT_EQ(list, Network) << "only a port name: the network list";
    // "created" reports that the whole creation succeeded, not that a key exists: here the
    // defaults step failed with 4, yet the new key's path is returned.
    EXPECT_EQ(created, 0);
    EXPECT_EQ(std::wstring(path), Entry(Network, 0));

    SetDefaultsResult(2);
    DeleteUserTree(kStatusTree);
    EXPECT_EQ(GetOrCreateTargetPrnKey(kPrinter, L"", kModel, &list, path, MAX_PATH, &created), 2);
    EXPECT_EQ(list, Local);
    EXPECT_EQ(created, 0);
    // The entry left by the failed call before is found now, so the result is 0 and the library's
    // 2 does not come up again. Both optional outputs may be null.
    EXPECT_EQ(GetOrCreateTargetPrnKey(kPrinter, L"", kModel, nullptr, path, MAX_PATH, nullptr), 0);
}

}  // namespace
