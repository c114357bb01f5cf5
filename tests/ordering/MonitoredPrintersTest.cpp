// The local list of monitored printers as the icon registration and the
// ordering entries see it, the printer names callers pass, and the driver's
// printing preferences stored as the printer's default (the preferences
// through the replaceable call, until the driver's own dialog comes).
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "OrderingTestSupport.h"
#include "tests/common/launcher/LauncherSupport.h"
#include "statusui/MonitoredPrinters.h"
#include "tests/common/GuardedBuffer.h"

namespace {

using namespace OrderingPrinter;

// The list of network printers beside the local one. CleanMonitoringReg needs both: without this
// one it returns -1.
const wchar_t kNetworkList[] = L"Software\\VEXOR\\QTM3\\QTMData\\VXNTarget";

// Entry keys are named P and sixteen digits with leading zeros, so number 1 is \P0000000000000001.
// That is 18 characters and fits the 32 of the buffer.
std::wstring Entry(const wchar_t* list, int number) {
    wchar_t name[32];
    swprintf(name, 32, L"\\P%016d", number);
    return std::wstring(list) + name;
}

// Writes the name alone, so Setting, Timer and TrayIconEnable stay absent unless a test adds them.
void MakeEntry(const std::wstring& entry, const wchar_t* name) { SetUserText(entry, L"Name", name); }

std::wstring UserText(const std::wstring& key, const wchar_t* name) {
    wchar_t text[600] = {};
    DWORD size = sizeof text;
    // "(none)" keeps an absent value apart from an empty one. A text that does not fit the 600
    // characters ends here too.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"(none)";
    return text;
}

// The printer's stored settings record, whole; empty when it has none.
std::vector<BYTE> StoredRecord(const wchar_t* printer) {
    const std::vector<BYTE> block = PrinterInformation(printer);
    if (block.empty()) return {};
    // The settings record lies inside the information block, so it is copied out below before the
    // block is released.
    const auto* record = reinterpret_cast<const BYTE*>(reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pDevMode);
    if (!record) return {};
    const auto* head = reinterpret_cast<const DEVMODEW*>(record);
    // A DEVMODE is its public part, dmSize bytes, followed directly by the driver's private part,
    // dmDriverExtra bytes; both are needed for a whole copy.
    return std::vector<BYTE>(record, record + head->dmSize + head->dmDriverExtra);
}

// The copies of the printer's stored settings; -1 without a record.
short StoredCopies(const wchar_t* printer) {
    const std::vector<BYTE> record = StoredRecord(printer);
    // A record may be shorter than the DEVMODEW compiled here, so it must reach to the end of
    // dmCopies before the field is read.
    if (record.size() < offsetof(DEVMODEW, dmCopies) + sizeof(short)) return -1;
    return reinterpret_cast<const DEVMODEW*>(record.data())->dmCopies;
}

// The printer's stored settings record replaced; true when stored.
bool StoreRecord(const wchar_t* printer, std::vector<BYTE> record) {
    // The record is taken by value: the edit needs a pointer it may write through, and the
    // parameter stays alive until the call has returned.
    return EditPrinterInformation(
        printer, [&](PRINTER_INFO_2W& info) { info.pDevMode = reinterpret_cast<DEVMODEW*>(record.data()); });
}

class MonitoredPrintersTest : public OrderingPrinterTest {
protected:
    void SetUp() override {
        OrderingPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        // Names the test program itself as the driver's DepExe. CallDocumentProperties shows its
        // dialog only for a printer whose program is the calling one.
        Values(OwnProgramPath());
        WriteProfile();
    }
    void TearDown() override {
        OrderingPrinterTest::TearDown();
        // The replaced calls are global and would outlast the test. An ASSERT leaves a test before
        // its own reset, so they are also put back here.
        SetDocumentPropertiesCall(nullptr);
        SetPreferencesStoreSeams(nullptr);
    }
    // An empty program leaves DepExe out, which IsMyTargetPrinter answers with 0.
    void Values(const std::wstring& program) {
        std::vector<Value> values = OrderingValues();
        if (!program.empty()) values.push_back(Driver("DepExe", program));
        WriteSetupData(values);
    }
};

// CreateMonitoringReg returns the length of the entry's path, without its zero, and writes the
// path to the caller's buffer; -1 means failure. New or reused, the entry ends up with Setting 0
// and Timer 10.
TEST_F(MonitoredPrintersTest, AnEntryIsMadeOnceAndReused) {
    wchar_t path[MAX_PATH] = {};
    const std::wstring first = Entry(kLocalList, 0);
    EXPECT_EQ(CreateMonitoringReg(kPrinter, path, MAX_PATH), static_cast<int>(first.size()));
    EXPECT_EQ(std::wstring(path), first);
    EXPECT_EQ(UserText(first, L"Name"), kPrinter);
    EXPECT_EQ(UserDword(first, L"Setting"), 0u);
    EXPECT_EQ(UserDword(first, L"Timer"), 10u);

    // Found again behind another printer's entry (its name in any case),
    // and its values reset.
    DeleteUserTree(first.c_str());
    const std::wstring second = Entry(kLocalList, 1);
    MakeEntry(Entry(kLocalList, 0), L"Other Printer A");
    MakeEntry(second, L"qz ORDERING printer");
    SetUserDword(second, L"Setting", 3);
    SetUserDword(second, L"Timer", 4);
    // The entry is matched in any case, then its Name is rewritten in the spelling of this call.
    EXPECT_EQ(CreateMonitoringReg(kPrinter, path, MAX_PATH), static_cast<int>(second.size()));
    EXPECT_EQ(std::wstring(path), second);
    EXPECT_EQ(UserText(second, L"Name"), kPrinter);
    EXPECT_EQ(UserDword(second, L"Setting"), 0u);
    EXPECT_EQ(UserDword(second, L"Timer"), 10u);

    // A new entry takes the first free number.
    DeleteUserTree(kTree);
    MakeEntry(Entry(kLocalList, 0), L"Other Printer A");
    MakeEntry(Entry(kLocalList, 2), L"Other Printer B");
    // Numbers 0 and 2 are taken, so the gap at 1 is filled before 3 is used.
    EXPECT_GT(CreateMonitoringReg(kPrinter, path, MAX_PATH), 0);
    EXPECT_EQ(std::wstring(path), Entry(kLocalList, 1));

    // The path's room is the caller's.
    GuardedBuffer exact((Entry(kLocalList, 1).size() + 1) * sizeof(wchar_t));
    // Exactly the path and its zero: the smallest room that must still do.
    EXPECT_GT(CreateMonitoringReg(kPrinter, reinterpret_cast<wchar_t*>(exact.data()),
                                  static_cast<int>(Entry(kLocalList, 1).size() + 1)),
              0);
    // Twenty characters cannot hold the list's path and the entry's name. An empty printer name is
    // refused as well.
    EXPECT_EQ(CreateMonitoringReg(kPrinter, path, 20), -1);
    EXPECT_EQ(CreateMonitoringReg(L"", path, MAX_PATH), -1);
}

// Two lookups with different rules: GetTrayIconInfo compares names in any case, while
// GetTargetPrinterKey wants the exact spelling and returns the entry's bare key name without the
// list's path.
TEST_F(MonitoredPrintersTest, LookupsByNameInAnyCaseOrExactly) {
    const std::wstring upper = Entry(kLocalList, 0), exact = Entry(kLocalList, 1);
    MakeEntry(upper, L"QZ ORDERING PRINTER");
    SetUserDword(upper, L"TrayIconEnable", 1);
    // Starts at a value that no entry holds, so the 1 expected below must have been written by the
    // call.
    DWORD state = 7;
    EXPECT_EQ(GetTrayIconInfo(kPrinter, &state), 1);
    EXPECT_EQ(state, 1u);
    wchar_t subkey[MAX_PATH] = {};
    EXPECT_EQ(GetTargetPrinterKey(kPrinter, subkey, MAX_PATH), 0) << "case counts";
    EXPECT_STREQ(subkey, L"");

    MakeEntry(exact, kPrinter);
    EXPECT_EQ(GetTargetPrinterKey(kPrinter, subkey, MAX_PATH), 1);
    EXPECT_STREQ(subkey, L"P0000000000000001");

    // An entry without the value is passed over; none with it: 0.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, upper.c_str(), L"TrayIconEnable");
    // Both entries now match the name in any case. The first has lost its value, so the search has
    // to go on to the second to find the 0.
    SetUserDword(exact, L"TrayIconEnable", 0);
    EXPECT_EQ(GetTrayIconInfo(kPrinter, &state), 1);
    EXPECT_EQ(state, 0u);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, exact.c_str(), L"TrayIconEnable");
    // Result 0 with a state of -1 means that no entry has the value, which keeps it apart from the
    // stored 0 above, where the result is 1.
    EXPECT_EQ(GetTrayIconInfo(kPrinter, &state), 0);
    EXPECT_EQ(state, static_cast<DWORD>(-1));
    DeleteUserTree(kTree);
    EXPECT_EQ(GetTrayIconInfo(kPrinter, &state), 0);
    EXPECT_EQ(GetTargetPrinterKey(kPrinter, subkey, MAX_PATH), 0);
}

TEST_F(MonitoredPrintersTest, StaleEntriesAreCleanedOnePerNeighbour) {
    EXPECT_EQ(CleanMonitoringReg(), -1) << "no lists";
    const wchar_t noProcessor[] = L"QZ Ordering Printer Without Processor";
    ASSERT_TRUE(InstallMore({noProcessor}));
    // The printer exists and can be opened, but names no print processor; its entry counts as
    // stale all the same.
    ASSERT_TRUE(EditPrinterInformation(
        noProcessor, [](PRINTER_INFO_2W& info) { info.pPrintProcessor = const_cast<wchar_t*>(L""); }));
    MakeEntry(Entry(kLocalList, 0), L"QZ Gone Printer A");
    MakeEntry(Entry(kLocalList, 1), L"QZ Gone Printer B");
    MakeEntry(Entry(kLocalList, 2), kPrinter);
    MakeEntry(Entry(kLocalList, 3), L"");
    MakeEntry(Entry(kLocalList, 4), noProcessor);
    // Has a value but no Name, which is treated like an empty name.
    SetUserDword(Entry(kLocalList, 5), L"Setting", 1);  // no name at all
    MakeEntry(Entry(kNetworkList, 0), L"");
    MakeEntry(Entry(kNetworkList, 1), L"IP_192.0.2.7");
    // Local indexes in this pass: 0 is Gone A and is deleted, 1 is now the real printer and stays,
    // 2 is the empty name and is deleted, 3 is the entry without a name and is deleted. Gone B and
    // the printer without a processor slid into indexes already visited and survive until the next
    // call.
    EXPECT_EQ(CleanMonitoringReg(), 1);
    // Each deletion moves the next entry into its index, which is passed over.
    EXPECT_FALSE(UserKeyExists(Entry(kLocalList, 0)));
    EXPECT_TRUE(UserKeyExists(Entry(kLocalList, 1)));
    EXPECT_TRUE(UserKeyExists(Entry(kLocalList, 2)));
    EXPECT_FALSE(UserKeyExists(Entry(kLocalList, 3)));
    EXPECT_TRUE(UserKeyExists(Entry(kLocalList, 4)));
    EXPECT_FALSE(UserKeyExists(Entry(kLocalList, 5)));
    EXPECT_FALSE(UserKeyExists(Entry(kNetworkList, 0)));
    EXPECT_TRUE(UserKeyExists(Entry(kNetworkList, 1)));

    // Three local entries are left: Gone B at 0 is deleted, the real printer slides into its place
    // unvisited, and index 1 is then the printer without a processor, which goes too.
    EXPECT_EQ(CleanMonitoringReg(), 1);
    EXPECT_FALSE(UserKeyExists(Entry(kLocalList, 1)));
    EXPECT_TRUE(UserKeyExists(Entry(kLocalList, 2)));
    EXPECT_FALSE(UserKeyExists(Entry(kLocalList, 4))) << "a printer without a print processor";
    EXPECT_TRUE(UserKeyExists(Entry(kNetworkList, 1)));
    RemovePrinter(noProcessor);

    // The local list still exists, so this shows that one missing list is enough for -1.
    DeleteUserTree(kNetworkList);
    EXPECT_EQ(CleanMonitoringReg(), -1) << "no network list";
}

// An entry is stale only when its printer is gone: its open says "invalid
// printer name" and the printers listed afresh do not hold it. A printer
// that cannot be opened now for another reason keeps its entry, and so
// does one listed still (a connection whose server does not answer).
TEST_F(MonitoredPrintersTest, APrinterThatCannotBeOpenedNowKeepsItsEntry) {
    const struct {
        const char* name;
        const wchar_t* printer;
        // For the errors other than 0, the printer is really installed and only its open is made
        // to fail. The second case thus has the error of a deleted printer but is still found in
        // the list.
        DWORD error;  // 0: the print system answers
        bool removed;
    } cases[] = {
        {"invalid name, not listed", L"QZ Gone Printer", 0, true},
        {"invalid name, still listed", kPrinter, ERROR_INVALID_PRINTER_NAME, false},
        {"a print server unavailable", kPrinter, ERROR_BAD_NETPATH, false},
        {"access denied", kPrinter, ERROR_ACCESS_DENIED, false},
        {"the spooler not running", kPrinter, RPC_S_SERVER_UNAVAILABLE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteUserTree(kTree);
        MakeEntry(Entry(kLocalList, 0), c.printer);
        // Without a network list the call would return -1, so each case needs an entry there.
        MakeEntry(Entry(kNetworkList, 0), L"IP_192.0.2.7");
        {
            // The block ends the fault's lifetime before the entry is checked and the next case
            // begins.
            PrinterOpenFault fault;
            ASSERT_TRUE(fault.Set(c.error));
            // 1 in every row, whether the entry was removed or kept: the result does not tell how
            // many entries were deleted.
            EXPECT_EQ(CleanMonitoringReg(), 1);
        }
        EXPECT_EQ(!UserKeyExists(Entry(kLocalList, 0)), c.removed);
    }
}

TEST_F(MonitoredPrintersTest, AKeyTreeIsDeletedWhole) {
    const std::wstring top = std::wstring(kTree) + L"\\Doomed";
    SetUserDword(top, L"One", 1);
    SetUserText(top, L"Two", L"2");
    // Two levels down, so deleting only the direct subkeys would not be enough: the registry
    // refuses to delete a key with RegDeleteKey while it has subkeys.
    SetUserDword(top + L"\\A\\B", L"Deep", 3);
    SetUserDword(top + L"\\C", L"Side", 4);
    EXPECT_EQ(DeleteRegKeyTree(top.c_str()), 0);
    EXPECT_FALSE(UserKeyExists(top));
    // The parent stays; only the named key and what lies below it go. Deleting it a second time
    // gives -1.
    EXPECT_TRUE(UserKeyExists(kTree));
    EXPECT_EQ(DeleteRegKeyTree(top.c_str()), -1);
}

TEST_F(MonitoredPrintersTest, TheDefaultsOfANewEntry) {
    EXPECT_EQ(CreateDefaultRegistry(kPrinter, kDriver, kModel, L"LPT9:"), 1);
    const std::wstring entry = Entry(kLocalList, 0);
    EXPECT_EQ(UserText(entry, L"Name"), kPrinter);
    EXPECT_NE(UserDword(entry, L"TrayIconEnable"), static_cast<DWORD>(-1)) << "the model's defaults were written";
    // Replaces the driver's file with one that holds a single install line and no profile for the
    // model, so the second call has no defaults to write and returns 0.
    WriteBytes(TestDriverDirectory() + L"\\QZORDER.SAD", "[Install]\r\nREGENTER=D,\"Filler\",1\r\n");
    EXPECT_EQ(CreateDefaultRegistry(kPrinter, kDriver, kModel, L"LPT9:"), 0) << "no profile";
}

// The name is cut at the first comma, then one blank or tab is taken off its end. "QZ Printer
// ,LPT1:" becomes "QZ Printer " and then "QZ Printer", while two trailing blanks leave one.
TEST(PrinterNames, TheNameBeforeTheCommaWithoutOneTrailingBlank) {
    const struct {
        const wchar_t* name;
        const wchar_t* result;
    } cases[] = {
        {L"QZ Printer", L"QZ Printer"}, {L"QZ Printer ", L"QZ Printer"}, {L"QZ Printer  ", L"QZ Printer "},
        {L"QZ Printer\t", L"QZ Printer"}, {L"QZ Printer,winspool,Ne01:", L"QZ Printer"},
        {L"QZ Printer ,LPT1:", L"QZ Printer"}, {L",QZ Printer", L""}, {L"", L""}, {L" ", L""},
    };
    for (const auto& c : cases) {
        const size_t characters = wcslen(c.name) + 1;
        // The function is given no size, so the caller has to provide room for the whole input and
        // its zero, even though the result may be shorter.
        GuardedBuffer out(characters * sizeof(wchar_t));
        EXPECT_EQ(SplitPrinterFriendlyName(c.name, reinterpret_cast<wchar_t*>(out.data())), 1);
        EXPECT_STREQ(reinterpret_cast<const wchar_t*>(out.data()), c.result) << Narrow(c.name);
    }
}

// GetRealFriendlyName answers in the print system's spelling. For a share path it does not know,
// it looks for the part after the last backslash among the printers, and it returns an empty text
// when that fails too or the name is null.
TEST_F(MonitoredPrintersTest, ThePrintSystemsNamesAndTheCallersProgram) {
    EXPECT_EQ(std::wstring(GetRealFriendlyName(kPrinter)), kPrinter);
    EXPECT_EQ(std::wstring(GetRealFriendlyName(L"qz ordering printer")), kPrinter);
    EXPECT_EQ(std::wstring(GetRealFriendlyName(L"\\\\QZSERVER\\QZ Ordering Printer")), kPrinter)
        << "a share path the print system does not know";
    EXPECT_EQ(std::wstring(GetRealFriendlyName(L"\\\\QZSERVER\\No Such Printer")), L"");
    EXPECT_EQ(std::wstring(GetRealFriendlyName(nullptr)), L"");

    wchar_t model[MAX_PATH] = {};
    EXPECT_EQ(GetModelID(kDriver, model, kPrinter), 1);
    EXPECT_STREQ(model, kModel);
    // The buffer still holds the model of the call before, so the empty text shows that a failure
    // clears it. A driver name of 240 characters is already too long.
    EXPECT_EQ(GetModelID(std::wstring(240, L'd').c_str(), model, kPrinter), 0);
    EXPECT_STREQ(model, L"");
    wchar_t driver[MAX_PATH] = {};
    EXPECT_EQ(GetDriverNameOfPrinter(kPrinter, driver), 1);
    EXPECT_STREQ(driver, kDriver);
    EXPECT_EQ(GetDriverNameOfPrinter(L"No Such Printer", driver), 0);
    // A 32-bit build is expected to run on a 64-bit system, where it is a WOW64 process; a 64-bit
    // build is not one.
    EXPECT_EQ(IsWow64(), sizeof(void*) == 4 ? 1 : 0);

    std::wstring own = OwnProgramPath();
    // The path is turned to upper case so that the first case below passes only if the programs
    // are compared without regard to case.
    for (wchar_t& c : own) c = static_cast<wchar_t>(towupper(c));
    const struct {
        std::wstring program;
        int mine;
    } cases[] = {{own, 1}, {ProgramFolderFile(kOrderProgram), 0}, {L"", 0}};
    for (const auto& c : cases) {
        Values(c.program);
        EXPECT_EQ(IsMyTargetPrinter(kPrinter), c.mine) << Narrow(c.program);
    }
    EXPECT_EQ(IsMyTargetPrinter(L"No Such Printer"), 0);
}

// The driver's preferences as a user answers them: the record's copies
// changed and confirmed, or the dialog cancelled.
struct PreferencesAnswer {
    // Static, like the counter below, because the replaced call has a fixed signature with no room
    // for a context; a test sets both before it calls.
    static LONG answer;
    static int prompts;
    static LONG WINAPI Call(HWND window, HANDLE printer, LPWSTR device, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
        // Only the call that would show the dialog is answered here. Size queries and plain reads
        // go to the real print system, so the record keeps its true size.
        if (!(mode & DM_IN_PROMPT)) return DocumentPropertiesW(window, printer, device, output, input, mode);
        ++prompts;
        // The copies are changed only on OK and after a successful merge, so a cancelled dialog
        // leaves the output as the caller had it.
        if (answer == IDOK && Merge(window, printer, device, output, input)) output->dmCopies = 3;
        return answer;
    }
    // One copy confirmed.
    static LONG WINAPI OneCopy(HWND window, HANDLE printer, LPWSTR device, PDEVMODEW output, PDEVMODEW input,
                               DWORD mode) {
        if (!(mode & DM_IN_PROMPT)) return DocumentPropertiesW(window, printer, device, output, input, mode);
        if (Merge(window, printer, device, output, input)) output->dmCopies = 1;
        return IDOK;
    }
    // The driver's own merge of the caller's record into its answer.
    static bool Merge(HWND window, HANDLE printer, LPWSTR device, PDEVMODEW output, PDEVMODEW input) {
        // Without DM_IN_PROMPT the real call merges the input into the output and shows nothing.
        return output && DocumentPropertiesW(window, printer, device, output, input, DM_IN_BUFFER | DM_OUT_BUFFER) == IDOK;
    }
};
LONG PreferencesAnswer::answer = IDOK;

// A driver whose record is larger than the one the printer holds: its
// answer fills the whole size it asks for.
struct LargerRecord {
    static constexpr WORD kExtra = 512;
    static constexpr BYTE kFill = 0xA5;
    static LONG WINAPI Call(HWND window, HANDLE printer, LPWSTR device, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
        const LONG stored = DocumentPropertiesW(window, printer, device, nullptr, nullptr, 0);
        // Mode 0 asks for the size of the record. Answering 512 bytes more makes the caller
        // allocate for a record larger than the stored one.
        if (mode == 0) return stored + kExtra;
        if (!(mode & DM_IN_PROMPT)) return DocumentPropertiesW(window, printer, device, output, input, mode);
        const WORD publicBytes = input->dmSize;
        // memmove, since the caller may pass one buffer as both input and output. Only the public
        // part is copied; the private part is filled below.
        std::memmove(output, input, publicBytes);
        // Set after the copy, which would otherwise overwrite it. The parts add up to the size
        // announced: with 300 bytes stored and 220 of them public, the extra is 592, and 220 + 592
        // = 300 + 512.
        output->dmDriverExtra = static_cast<WORD>(stored + kExtra - publicBytes);
        std::memset(reinterpret_cast<BYTE*>(output) + publicBytes, kFill, output->dmDriverExtra);
        return IDOK;
    }
};
int PreferencesAnswer::prompts = 0;

TEST_F(MonitoredPrintersTest, ConfirmedPreferencesBecomeThePrintersDefault) {
    SetDocumentPropertiesCall(PreferencesAnswer::Call);
    const short before = StoredCopies(kPrinter);
    // If the printer already had three copies, a confirmed dialog could not be told from one that
    // stored nothing.
    ASSERT_NE(before, 3);

    PreferencesAnswer::answer = IDCANCEL;
    PreferencesAnswer::prompts = 0;
    // Cancel gives 0, the same as a refused printer; the prompt count tells that the dialog was
    // shown.
    EXPECT_EQ(CallDocumentProperties(kPrinter), 0);
    EXPECT_EQ(PreferencesAnswer::prompts, 1);
    EXPECT_EQ(StoredCopies(kPrinter), before);

    PreferencesAnswer::answer = IDOK;
    EXPECT_EQ(CallDocumentProperties(kPrinter), 1);
    EXPECT_EQ(StoredCopies(kPrinter), 3);

    // Another program's printer, or none: no dialog at all.
    PreferencesAnswer::prompts = 0;
    Values(ProgramFolderFile(kOrderProgram));
    EXPECT_EQ(CallDocumentProperties(kPrinter), 0);
    EXPECT_EQ(CallDocumentProperties(L""), 0);
    EXPECT_EQ(PreferencesAnswer::prompts, 0);

    // Back to one copy, as the printer was.
    Values(OwnProgramPath());
    SetDocumentPropertiesCall(PreferencesAnswer::OneCopy);
    // OneCopy does not touch the prompt counter, so the result and the stored copies are what is
    // checked here.
    EXPECT_EQ(CallDocumentProperties(kPrinter), 1);
    EXPECT_EQ(StoredCopies(kPrinter), 1);
}

// The print system behind the store's seams: the open with administer
// rights granted or refused, each store's level and copies noted, the
// levels in `refused` failing and the others stored.
struct StoreRecorder {
    static bool administer;
    static std::vector<DWORD> refused;
    static std::vector<std::pair<DWORD, short>> stores;
    // Refuses as the print system does, with FALSE and ERROR_ACCESS_DENIED as the last error, so
    // the code under test takes its path without administer rights.
    static BOOL WINAPI Open(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
        if (administer) return OpenPrinterW(name, printer, defaults);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    static BOOL WINAPI Set(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
        // Level 2 keeps the settings pointer among many other fields. Levels 8 and 9 consist of
        // that one pointer alone, so the level 9 structure reads both.
        const DEVMODEW* record = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(info)->pDevMode
                                            : reinterpret_cast<PRINTER_INFO_9W*>(info)->pDevMode;
        // Noted before the refusal, so the list shows each attempt in order, the failed ones
        // included. -1 stands for an attempt without a settings record.
        stores.emplace_back(level, record ? record->dmCopies : -1);
        if (std::find(refused.begin(), refused.end(), level) != refused.end()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return SetPrinterW(printer, level, info, command);
    }
};
bool StoreRecorder::administer = true;
std::vector<DWORD> StoreRecorder::refused;
std::vector<std::pair<DWORD, short>> StoreRecorder::stores;

// The confirmed record is stored whole with administer rights, else as the
// printer's global settings, else as the user's own.
TEST_F(MonitoredPrintersTest, ConfirmedPreferencesAreStoredAtTheLevelTheRightsAllow) {
    SetDocumentPropertiesCall(PreferencesAnswer::Call);
    PreferencesAnswer::answer = IDOK;
    // Stays in scope until the seams are cleared at the end of the test, so the pointer passed on
    // remains valid for the calls between.
    const PreferencesStoreSeams seams{StoreRecorder::Open, StoreRecorder::Set};
    SetPreferencesStoreSeams(&seams);
    using Store = std::pair<DWORD, short>;
    // With administer rights level 2 is tried first, then 8; without them level 2 is skipped and 8
    // is followed by 9. The first store that succeeds ends the attempts, and when the last is
    // refused the result is 0. The 3 in each pair is the number of copies confirmed in the dialog.
    const struct {
        const char* what;
        bool administer;
        std::vector<DWORD> refused;
        std::vector<Store> stores;
        int result;
    } cases[] = {
        {"administer rights", true, {}, {{2, 3}}, 1},
        {"administer rights, the whole information refused", true, {2}, {{2, 3}, {8, 3}}, 1},
        {"no administer rights", false, {}, {{8, 3}}, 1},
        {"no administer rights, the global settings refused", false, {8}, {{8, 3}, {9, 3}}, 1},
        {"nothing may be stored", false, {8, 9}, {{8, 3}, {9, 3}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreRecorder::administer = c.administer;
        StoreRecorder::refused = c.refused;
        StoreRecorder::stores.clear();
        // Back to one copy before each case, so a 3 read afterwards comes from this case and the
        // last row can show that nothing was stored.
        ASSERT_TRUE(EditPrinterInformation(kPrinter, [](PRINTER_INFO_2W& info) { info.pDevMode->dmCopies = 1; }));
        EXPECT_EQ(CallDocumentProperties(kPrinter), c.result);
        EXPECT_EQ(StoreRecorder::stores, c.stores);
        // Wine stores every level that is not refused in the one record.
        EXPECT_EQ(StoredCopies(kPrinter), c.result == 1 ? 3 : 1);
    }
    SetPreferencesStoreSeams(nullptr);
    SetDocumentPropertiesCall(PreferencesAnswer::OneCopy);
    EXPECT_EQ(CallDocumentProperties(kPrinter), 1);
    EXPECT_EQ(StoredCopies(kPrinter), 1);
}

// A driver record larger than the one the printer holds is stored whole,
// not cut to the old one's size or written past it.
TEST_F(MonitoredPrintersTest, LargerDriverRecordIsStoredWhole) {
    // Kept for two uses: the size that the larger record is measured against, and the record put
    // back at the end.
    const std::vector<BYTE> before = StoredRecord(kPrinter);
    ASSERT_FALSE(before.empty());
    // Compared again after the store, to show that replacing the settings left the printer's port
    // alone.
    const std::wstring port = OrderingPrinter::Port();
    SetDocumentPropertiesCall(LargerRecord::Call);
    EXPECT_EQ(CallDocumentProperties(kPrinter), 1);
    const std::vector<BYTE> record = StoredRecord(kPrinter);
    // Checked with ASSERT before the header is read: the size must be exactly 512 bytes more, so a
    // record cut to the old size fails here.
    ASSERT_EQ(record.size(), before.size() + LargerRecord::kExtra);
    const auto* head = reinterpret_cast<const DEVMODEW*>(record.data());
    const auto* old = reinterpret_cast<const DEVMODEW*>(before.data());
    // A device name may fill its 32 characters without a closing zero, so its length is bounded
    // instead of relying on one.
    EXPECT_EQ(std::wstring(head->dmDeviceName, wcsnlen(head->dmDeviceName, CCHDEVICENAME)),
              std::wstring(old->dmDeviceName, wcsnlen(old->dmDeviceName, CCHDEVICENAME)));
    EXPECT_EQ(head->dmSize, old->dmSize);
    const WORD publicBytes = reinterpret_cast<const DEVMODEW*>(record.data())->dmSize;
    // Everything after the public part must be the fill byte; a store that kept the old private
    // data or cut the end would leave other bytes here.
    EXPECT_TRUE(std::all_of(record.begin() + publicBytes, record.end(), [](BYTE b) { return b == LargerRecord::kFill; }));
    EXPECT_EQ(OrderingPrinter::Port(), port);
    // The larger record holds only filler as its private part, so the old one is put back and the
    // printer does not keep it.
    EXPECT_TRUE(StoreRecord(kPrinter, before));
}

}  // namespace
