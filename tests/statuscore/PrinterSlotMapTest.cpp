// The shared printer map: claims and releases in one process and between
// two, windows that are gone, the record layout, damaged records, a map
// made too small by someone else, the map's access list and claims from
// several threads at once.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "ThreadTestSupport.h"
#include "VqApiTestSupport.h"
#include "statuscore/PrinterSlotMap.h"

namespace {

using namespace ConfigPrinter;

// SetUp names this map in the driver's setup data, so a claim for kPrinter lands here, while a
// name that is no printer leads to the default map.
const wchar_t kMapName[] = L"QzscSlotMapTest";

// A window of its own for each claimant.
class Window {
public:
    // A message-only window is never shown but has a real handle, which is what the liveness check
    // on a claim needs. STATIC is a system class, so nothing has to be registered.
    Window() : m_window(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~Window() { Close(); }
    // A copy would destroy the same handle twice.
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND get() const { return m_window; }
    // Clearing the handle lets a test close the window early, to play an owner that is gone, and
    // leaves nothing for the destructor to do. It has to run on the thread that made the window.
    void Close() {
        if (m_window) DestroyWindow(m_window);
        m_window = nullptr;
    }

private:
    HWND m_window;
};

// A read-only look at the map's records.
class MapLook {
public:
    // Opens the map by name and never creates it, so some claim must still hold it open; otherwise
    // Open() is false and the records must not be read. The view is live and not a copy: a change
    // made after this point shows through it.
    explicit MapLook(const wchar_t* name = kMapName) {
        m_mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
        if (m_mapping) m_view = static_cast<const BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
    }
    ~MapLook() {
        if (m_view) UnmapViewOfFile(m_view);
        if (m_mapping) CloseHandle(m_mapping);
    }
    bool Open() const { return m_view != nullptr; }
    // No range check: k has to stay within the records that the mapping holds.
    const PrinterSlotRecord& operator[](int k) const {
        return *reinterpret_cast<const PrinterSlotRecord*>(m_view + k * sizeof(PrinterSlotRecord));
    }
    // The length is bounded because a damaged record may have no terminator.
    std::wstring Name(int k) const { return std::wstring((*this)[k].name, wcsnlen((*this)[k].name, kSlotNameUnits)); }
    // The first unit tells the state of a record: kSlotFree, kSlotEndMarker or the first letter of
    // a printer's name.
    WORD First(int k) const { return static_cast<WORD>((*this)[k].name[0]); }
    // The window slot word at its byte offset in the record, as the
    // launcher and older builds read it.
    ULONG_PTR WordAt(int k, size_t offset) const {
        // Copied byte by byte, as an offset such as 1,042 is not a multiple of the word's size and
        // a plain pointer read would be misaligned.
        ULONG_PTR word = 0;
        memcpy(&word, m_view + k * sizeof(PrinterSlotRecord) + offset, sizeof(word));
        return word;
    }

private:
    HANDLE m_mapping = nullptr;
    const BYTE* m_view = nullptr;
};

ULONG_PTR Word(HWND window) { return reinterpret_cast<ULONG_PTR>(window); }

class PrinterSlotMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Install());
        WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("MapFileName", Quoted(kMapName))});
    }
    void TearDown() override {
        // A named mapping ends with its last handle and view, so closing these gives the next test
        // an empty map of the same name.
        for (HANDLE map : m_maps)
            if (map) CloseHandle(map);
    }
    // A claim whose mapping the test keeps until it ends.
    int Claim(const wchar_t* printer, int type, HWND own, HWND* other = nullptr, const wchar_t* second = L"") {
        HANDLE map = nullptr;
        HWND found = nullptr;
        const int result = MultiExecuteCheck(printer, second, type, own, &found, &map);
        if (other) *other = found;
        // Kept whatever the result, null included. Map() returns the first one, so a test that
        // uses it has to begin with a successful claim for kPrinter.
        m_maps.push_back(map);
        // A claim that could not use the map must not hand out a handle that nobody would close.
        if (result == kSlotMapUnusable) {
            EXPECT_EQ(map, nullptr);
        }
        return result;
    }
    HANDLE Map() const { return m_maps.empty() ? nullptr : m_maps.front(); }
    // A claim by name on the test's map (a name that is no printer would
    // name the default map); a refused claim closes only a copy.
    int ClaimOnMap(const wchar_t* name, int type, HWND own, HWND* other = nullptr) {
        // CheckMapPrinter closes the handle it was given when it answers kSlotMapUnusable. Passing
        // the test's own handle would take the map away from the rest of the test.
        HANDLE copy = nullptr;
        EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), Map(), GetCurrentProcess(), &copy, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        const int result = CheckMapPrinter(copy, name, type, own, other);
        // In the unusable case the copy is closed already. A second close could hit another object
        // that has been given the same handle value.
        if (result != kSlotMapUnusable) CloseHandle(copy);
        return result;
    }

    std::vector<HANDLE> m_maps;
};

TEST_F(PrinterSlotMapTest, TheMapIsNamedByTheDriverElseByDefault) {
    wchar_t name[MAX_PATH] = {};
    // The return value is the length of the name without its terminator, as the 16 for
    // QtmV5MapFile_Ink below also shows.
    EXPECT_EQ(GetMapFileName(kPrinter, name), static_cast<int>(wcslen(kMapName)));
    EXPECT_STREQ(name, kMapName);
    // A port, an empty name and an unknown printer have no driver to ask, so all three fall back
    // to the same map.
    for (const wchar_t* other : {L"USB001", L"", L"QZ No Such Printer"}) {
        EXPECT_EQ(GetMapFileName(other, name), 16);
        EXPECT_STREQ(name, L"QtmV5MapFile_Ink");
    }
    // The printer exists, but its setup data no longer has MapFileName.
    WriteSetupData({Driver("ModelID", Quoted(kModel))});
    EXPECT_EQ(GetMapFileName(kPrinter, name), 16) << "no value";
}

// Follows one record through its life: claimed, shared by two kinds of window, taken over from a
// dead window, freed and used again. The end marker stays behind the last record in use all the
// while.
TEST_F(PrinterSlotMapTest, ClaimTakeOverReleaseAndReuse) {
    Window status, preferences, second;
    HWND other = nullptr;
    ASSERT_EQ(Claim(kPrinter, kSlotStatusWindow, status.get(), &other), kSlotClaimed);
    EXPECT_EQ(other, nullptr);
    {
        MapLook map;
        ASSERT_TRUE(map.Open());
        EXPECT_EQ(map.Name(0), kPrinter);
        // The claim took record 0, where the marker of an empty map stood, and moved the marker
        // one record on.
        EXPECT_EQ(map.First(1), kSlotEndMarker);
        // The launcher's layout: handles at 1,042 (types 1, 2), 1,050 (0), 1,058 (3).
        EXPECT_EQ(map.WordAt(0, 1042), Word(status.get()));
        EXPECT_EQ(map.WordAt(0, 1050), 0u);
    }
    // A refused claim hands back the window that holds the slot, so the caller can turn to that
    // one.
    EXPECT_EQ(Claim(kPrinter, kSlotStatusWindow, second.get(), &other), kSlotTaken);
    EXPECT_EQ(other, status.get());
    EXPECT_EQ(ClaimOnMap(L"qz status CONFIG printer", kSlotStatusWindowToo, second.get(), &other), kSlotTaken)
        << "case ignored; type 2 shares type 1's slot";
    // An unknown type is answered like a slot in use, not like an unusable map, so the caller
    // still gets a mapping to close.
    EXPECT_EQ(Claim(kPrinter, 5, second.get(), &other), kSlotTaken) << "no such type";
    EXPECT_EQ(MapLook().WordAt(0, 1042), Word(status.get())) << "nothing written";

    // Another type for the same printer uses another slot of the same record, so both claims stand
    // side by side.
    ASSERT_EQ(Claim(kPrinter, kSlotPreferences, preferences.get()), kSlotClaimed);
    EXPECT_EQ(MapLook().WordAt(0, 1050), Word(preferences.get())) << "one record for both windows";

    // A window that ended without releasing: the next claim takes over.
    status.Close();
    // The slot still holds the old handle, and no one has cleared it. The claim succeeds because
    // that handle no longer names a window.
    ASSERT_EQ(Claim(kPrinter, kSlotStatusWindow, second.get(), &other), kSlotClaimed);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(MapLook().WordAt(0, 1042), Word(second.get()));

    // A release empties its own slot, and the record becomes free only with its last window. After
    // this first release the name is still there; after the second the first unit is kSlotFree.
    ClearMapPrinter(Map(), kPrinter, L"", kSlotStatusWindow);
    EXPECT_EQ(MapLook().First(0), kPrinter[0]) << "the preferences still hold it";
    ClearMapPrinter(Map(), kPrinter, L"", kSlotPreferences);
    EXPECT_EQ(MapLook().First(0), kSlotFree);
    EXPECT_EQ(MapLook().WordAt(0, 1050), 0u);

    // A freed record is taken again before the end marker moves.
    Window third;
    ASSERT_EQ(ClaimOnMap(L"QZSLOT01:", kSlotLauncher, third.get()), kSlotClaimed);
    MapLook map;
    EXPECT_EQ(map.Name(0), L"QZSLOT01:");
    EXPECT_EQ(map.WordAt(0, 1058), Word(third.get()));
    // Record 0 was used again, so the marker is still at 1; a claim that always appended would
    // have moved it to 2.
    EXPECT_EQ(map.First(1), kSlotEndMarker);

    // A printer known only by its port is looked for in the default map.
    ASSERT_EQ(Claim(L"", kSlotStatusWindow, third.get(), nullptr, L"QZSLOT02:"), kSlotClaimed);
    // Record 0 is expected because no one else should have the default map open here. A program
    // already using it would have its own records in front.
    MapLook fallback(kDefaultMapFileName);
    ASSERT_TRUE(fallback.Open());
    EXPECT_EQ(fallback.Name(0), L"QZSLOT02:");
}

// A claim may come before its window: a mark is stored first and SetMapWindow replaces it later.
// That call changes only the slot of its type and needs a record that already exists.
TEST_F(PrinterSlotMapTest, AWindowIsStoredInARecordClaimedBeforeItExisted) {
    // The launcher marks its claim before its window is made.
    const HWND marked = reinterpret_cast<HWND>(-1);
    ASSERT_EQ(Claim(kPrinter, kSlotLauncher, marked), kSlotClaimed);
    EXPECT_EQ(MapLook().WordAt(0, 1058), Word(marked));
    Window launcher;
    EXPECT_EQ(SetMapWindow(Map(), L"QZ STATUS CONFIG PRINTER", kSlotLauncher, launcher.get()), 0);
    EXPECT_EQ(MapLook().WordAt(0, 1058), Word(launcher.get()));
    EXPECT_EQ(MapLook().WordAt(0, 1042), 0u) << "the other windows untouched";
    // The codes differ: -2 means sound arguments but no record of that name, while -1 means an
    // unusable type, name or map.
    EXPECT_EQ(SetMapWindow(Map(), L"QZ No Record", kSlotLauncher, launcher.get()), -2);
    EXPECT_EQ(SetMapWindow(Map(), kPrinter, 7, launcher.get()), -1) << "no such type";
    EXPECT_EQ(SetMapWindow(Map(), L"", kSlotLauncher, launcher.get()), -1);
    EXPECT_EQ(SetMapWindow(nullptr, kPrinter, kSlotLauncher, launcher.get()), -1);
}

// A name of 519 units still fits with its terminator and 520 is refused outright. Shortening it
// would let two long names share one record.
TEST_F(PrinterSlotMapTest, NamesThatDoNotFitAndEmptyNamesAreRefused) {
    Window own;
    const std::wstring longest(519, L'n');
    ASSERT_EQ(Claim(kPrinter, kSlotStatusWindow, own.get()), kSlotClaimed);
    EXPECT_EQ(ClaimOnMap(longest.c_str(), kSlotStatusWindow, own.get()), kSlotClaimed);
    EXPECT_EQ(MapLook().Name(1), longest);
    EXPECT_EQ(ClaimOnMap((longest + L"n").c_str(), kSlotStatusWindow, own.get()), kSlotMapUnusable);
    EXPECT_EQ(ClaimOnMap(L"", kSlotStatusWindow, own.get()), kSlotMapUnusable);
    // Records 0 and 1 are in use, so the marker at 2 shows that neither refused name took a place.
    EXPECT_EQ(MapLook().First(2), kSlotEndMarker) << "nothing was claimed";
    // With neither a printer nor a second name there is nothing to look for.
    EXPECT_EQ(Claim(L"", kSlotStatusWindow, own.get(), nullptr, L""), kSlotMapUnusable);
    EXPECT_EQ(MultiExecuteCheck(kPrinter, L"", kSlotStatusWindow, own.get(), nullptr, nullptr), kSlotMapUnusable)
        << "no place for the mapping";
}

TEST_F(PrinterSlotMapTest, DamagedRecordsAndWindowsThatAreGone) {
    Window own;
    ASSERT_EQ(Claim(kPrinter, kSlotStatusWindow, own.get()), kSlotClaimed);
    ASSERT_EQ(ClaimOnMap(L"QZ Slot Second", kSlotStatusWindow, own.get()), kSlotClaimed);
    {
        // Another process left record 0 without a terminator and record 1
        // with a handle that was never a window.
        HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kMapName);
        ASSERT_NE(mapping, nullptr);
        auto* records = static_cast<PrinterSlotRecord*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        ASSERT_NE(records, nullptr);
        // Fills the whole array, the terminator's place included, so that a search that trusted
        // the terminator would run on into the window slots.
        for (wchar_t& c : records[0].name) c = L'Q';
        // The first slot is the one that type 1 claims, so the next claim for this name meets the
        // bad handle.
        records[1].windows[0] = 0x7FFFFFF0;
        UnmapViewOfFile(records);
        CloseHandle(mapping);
    }
    HWND other = nullptr;
    EXPECT_EQ(ClaimOnMap(L"QZ Slot Second", kSlotStatusWindow, own.get(), &other), kSlotClaimed);
    EXPECT_EQ(other, nullptr) << "a handle that is no window is taken over";
    const std::wstring unterminated(kSlotNameUnits, L'Q');
    // Neither of the first two records is free, so the new name goes to record 2 and the marker to
    // 3. The damaged record is stepped over, not used again or repaired.
    ASSERT_EQ(ClaimOnMap(L"QZ Slot Third", kSlotStatusWindow, own.get()), kSlotClaimed);
    MapLook map;
    EXPECT_EQ(map.Name(2), L"QZ Slot Third") << "the damaged record is no printer's";
    EXPECT_EQ(map.First(3), kSlotEndMarker);
    // Two ways in which a careless comparison could match: the longest name that fits, equal to
    // the record in its first 519 units, and the full run without a terminator.
    ClearMapPrinter(Map(), unterminated.substr(0, 519).c_str(), L"", kSlotStatusWindow);
    ClearMapPrinter(Map(), unterminated.c_str(), L"", kSlotStatusWindow);
    EXPECT_EQ(MapLook().First(0), L'Q') << "nothing matches it";
}

TEST_F(PrinterSlotMapTest, AMapMadeSmallerBySomeoneElseIsReadOnlyAsFarAsItGoes) {
    // A map of the name with room for two records; its page holds three
    // whole records and the start of a fourth. The end marker is in the
    // last whole record.
    HANDLE small = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      2 * sizeof(PrinterSlotRecord), kMapName);
    ASSERT_NE(small, nullptr);
    // A length of 0 maps the whole object. The object was made here first, and a later request for
    // the same name gets this one with its size, however large a map was asked for.
    auto* records = static_cast<PrinterSlotRecord*>(MapViewOfFile(small, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(records, nullptr);
    MEMORY_BASIC_INFORMATION region{};
    // RegionSize is the real extent of the view, rounded up to whole pages, and so more than the
    // two records asked for.
    ASSERT_EQ(VirtualQuery(records, &region, sizeof region), sizeof region);
    const size_t whole = region.RegionSize / sizeof(PrinterSlotRecord);
    ASSERT_GE(whole, 2u);
    // Every record before the marker gets a name, so none is free and a new claim could only go
    // where the marker stands. With three whole records, 0 and 1 are busy and the marker is in 2.
    wcscpy(records[0].name, L"QZ Slot Busy");
    for (size_t k = 1; k + 1 < whole; ++k) wcscpy(records[k].name, L"QZ Slot Busy Too");
    records[whole - 1].name[0] = kSlotEndMarker;
    // The first unit of the record past the last whole one, when the page
    // reaches it.
    auto* after = reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(records) + whole * sizeof(PrinterSlotRecord));
    // The unit may be touched only if both its bytes lie in the view; beyond it the access would
    // fault.
    const bool afterInPage = whole * sizeof(PrinterSlotRecord) + sizeof(WORD) <= region.RegionSize;
    // A recognisable value at the very place where a moved end marker would be written.
    if (afterInPage) *after = 0x1234;

    Window own;
    // A claim would move the end marker past the view's last whole record:
    // it is refused, and nothing is written there.
    EXPECT_EQ(Claim(kPrinter, kSlotStatusWindow, own.get()), kSlotMapUnusable);
    // The refusal has to come before any write: a name put over the marker with no room for a new
    // one would leave the list without an end.
    EXPECT_EQ(static_cast<WORD>(records[whole - 1].name[0]), kSlotEndMarker) << "the end marker stays";
    if (afterInPage) {
        EXPECT_EQ(*after, 0x1234) << "nothing is written past the last whole record";
    }
    UnmapViewOfFile(records);
    CloseHandle(small);
}

// A name whose first unit is the end marker's cannot be told from it: it is
// not claimed, and the map and its claims stay as they were.
TEST_F(PrinterSlotMapTest, ANameBeginningWithTheEndMarkersUnitIsNotClaimed) {
    Window own, second;
    ASSERT_EQ(Claim(kPrinter, kSlotStatusWindow, own.get()), kSlotClaimed);
    const std::wstring marked = std::wstring(1, static_cast<wchar_t>(kSlotEndMarker)) + L"QZ Slot Marked";
    EXPECT_EQ(ClaimOnMap(marked.c_str(), kSlotStatusWindow, own.get()), kSlotMapUnusable);
    MapLook map;
    ASSERT_TRUE(map.Open());
    EXPECT_EQ(map.Name(0), kPrinter);
    EXPECT_EQ(map.Name(1), std::wstring(1, static_cast<wchar_t>(kSlotEndMarker))) << "the end marker as it was";
    // Record 2 was never written, and the pages of a new mapping start as zeros.
    EXPECT_EQ(map.First(2), kSlotFree) << "the end marker did not move";
    HWND other = nullptr;
    EXPECT_EQ(Claim(kPrinter, kSlotStatusWindow, second.get(), &other), kSlotTaken) << "the printer's claim stands";
    EXPECT_EQ(other, own.get());
}

TEST_F(PrinterSlotMapTest, OnlyTheUserAndSystemMayOpenTheMapAndItsLock) {
    Window own;
    ASSERT_EQ(Claim(kPrinter, kSlotStatusWindow, own.get()), kSlotClaimed);
    // The mutex can be opened by name only while someone has it, so the lock is held for the whole
    // check.
    CSlotMapLock lock;
    ASSERT_TRUE(lock.Held());
    // READ_CONTROL is the right needed to read an object's access list; the mutex is not waited on
    // through this handle.
    HANDLE mutex = OpenMutexW(READ_CONTROL, FALSE, kSlotMapMutexName);
    ASSERT_NE(mutex, nullptr);
    for (HANDLE object : {Map(), mutex}) {
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // The list returned points into the descriptor, so only the descriptor is freed, and not
        // before the loop has read the last entry.
        ASSERT_EQ(GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor),
                  static_cast<DWORD>(ERROR_SUCCESS));
        // A null list would mean full access for everyone, not for no one.
        ASSERT_NE(dacl, nullptr);
        std::set<std::wstring> allowed;
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            ACCESS_ALLOWED_ACE* ace = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
            // Checked before the SID is read: the cast to ACCESS_ALLOWED_ACE fits only this type,
            // and a denying entry must not be counted as an allowed one.
            ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
            wchar_t* sid = nullptr;
            ASSERT_TRUE(ConvertSidToStringSidW(&ace->SidStart, &sid));
            allowed.insert(sid);
            LocalFree(sid);
        }
        LocalFree(descriptor);
        // The user of this process, whoever that is, and SYSTEM.
        HANDLE token = nullptr;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        // Holds the TOKEN_USER structure and the SID it points to; a SID has at most 68 bytes, so
        // 256 are enough.
        BYTE buffer[256];
        DWORD size = 0;
        ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size));
        CloseHandle(token);
        wchar_t* user = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &user));
        // The sets must be equal, so one account more fails as surely as one missing. Two entries
        // for the same account count once.
        EXPECT_EQ(allowed, (std::set<std::wstring>{user, L"S-1-5-18"}));
        LocalFree(user);
    }
    CloseHandle(mutex);
}

TEST_F(PrinterSlotMapTest, ClaimsFromSeveralThreadsAtOnceTakeOneRecordEach) {
    constexpr int kThreads = 8;
    Window own;
    // Makes the map and takes record 0, which is why the threads' records are counted from 1.
    ASSERT_EQ(Claim(kPrinter, kSlotStatusWindow, own.get()), kSlotClaimed);
    // Names that are no printer's would name the default map: each thread
    // claims on its own handle of the test's map.
    Event go;
    // Each thread writes only its own element, so no lock is needed, and the results are read
    // after all threads are joined.
    int results[kThreads];
    HANDLE maps[kThreads] = {};
    // A handle for each thread, because a claim that finds the map unusable closes the one it was
    // given and would pull a shared one from under the others.
    for (HANDLE& map : maps)
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), Map(), GetCurrentProcess(), &map, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
    std::vector<std::unique_ptr<TestThread>> threads;
    // t is captured by value: the loop changes it, and is soon over, while the threads still run.
    for (int t = 0; t < kThreads; ++t)
        threads.push_back(std::make_unique<TestThread>([&, t] {
            // All threads wait here, so that the claims start together and compete for the same
            // end marker instead of running one after another.
            go.Wait();
            const std::wstring printer = L"QZ Slot Thread " + std::to_wstring(t);
            HWND other = nullptr;
            results[t] = CheckMapPrinter(maps[t], printer.c_str(), kSlotPreferences, own.get(), &other);
        }));
    go.Set();
    for (auto& thread : threads) ASSERT_TRUE(thread->Join());
    MapLook map;
    ASSERT_TRUE(map.Open());
    std::set<std::wstring> names;
    // Record 0 is kPrinter's. Eight records follow, so the marker is met at k = 9; a smaller
    // number would mean that two threads had written to the same record.
    int k = 1;
    for (; map.First(k) != kSlotEndMarker && k < kSlotRecordCount; ++k) names.insert(map.Name(k));
    EXPECT_EQ(k, kThreads + 1) << "one record each, none shared";
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t], kSlotClaimed);
        // A name that another thread wrote over would be missing here even though its claim had
        // reported success.
        EXPECT_EQ(names.count(L"QZ Slot Thread " + std::to_wstring(t)), 1u);
        CloseHandle(maps[t]);
    }
}

// The peer program of the test folder, claiming a slot in its own process.
class PeerProcess {
public:
    // Returns once the peer has claimed and reported, so a test can use Result() and Window() at
    // once. If the start, the wait or the reading fails, m_result stays -1 and the test's check
    // for kSlotClaimed stops it.
    PeerProcess(const wchar_t* printer, int type, bool crash)
        : m_out(TempFolder() + L"qzsc-peer.txt"),
          m_ready(CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscPeerReady")),
          m_quit(CreateEventW(nullptr, TRUE, FALSE, L"Local\\QzscPeerQuit")) {
        // A file left by an earlier peer must not be taken for this one's answer.
        DeleteFileW(m_out.c_str());
        // The program, the printer and the file are quoted, as their names may hold spaces.
        std::wstring line = L"\"" + ProgramFolderFile(L"qzsc_peer.exe") + L"\" claim \"" + printer + L"\" " +
                            std::to_wstring(type) + L" \"" + m_out + L"\" Local\\QzscPeerReady Local\\QzscPeerQuit " +
                            (crash ? L"crash" : L"release");
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not a constant.
        if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process))
            return;
        CloseHandle(m_process.hThread);
        // The file is read only after the peer has signalled; before that it may be missing or
        // half written.
        if (WaitForSingleObject(m_ready, kThreadWait) != WAIT_OBJECT_0) return;
        unsigned long long window = 0;
        // Two numbers are expected, the claim's result and the window handle. If either is missing
        // the result is set back to -1, so a partial line does not pass for an answer.
        if (FILE* in = _wfopen(m_out.c_str(), L"r")) {
            if (fscanf(in, "%d %llu", &m_result, &window) != 2) m_result = -1;
            fclose(in);
        }
        // A window handle has the same value in every process of the desktop, so the number can be
        // compared with what a claim returns here.
        m_window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(window));
    }
    // Lets it release (or crash) and waits for its end.
    bool Finish() {
        // The event is reset by hand only, so it stays set. That makes a second Finish(), from the
        // destructor after the test's own, harmless: the wait on an ended process returns at once.
        SetEvent(m_quit);
        const bool ended = m_process.hProcess && WaitForSingleObject(m_process.hProcess, kThreadWait) == WAIT_OBJECT_0;
        if (m_process.hProcess) GetExitCodeProcess(m_process.hProcess, &m_exitCode);
        return ended;
    }
    // The peer has to end before the file is deleted and the handles are closed. Both events
    // vanish with their last handles, so the next peer gets new ones that are not yet set; an old
    // quit event would end it too early.
    ~PeerProcess() {
        Finish();
        if (m_process.hProcess) CloseHandle(m_process.hProcess);
        CloseHandle(m_ready);
        CloseHandle(m_quit);
        DeleteFileW(m_out.c_str());
    }
    int Result() const { return m_result; }
    HWND Window() const { return m_window; }
    DWORD ExitCode() const { return m_exitCode; }

private:
    std::wstring m_out;
    HANDLE m_ready;
    HANDLE m_quit;
    PROCESS_INFORMATION m_process{};
    int m_result = -1;
    HWND m_window = nullptr;
    DWORD m_exitCode = 0;
};

// The first peer releases its slot and the second ends without doing so. The blocks keep them
// apart, as both use the same file and the same event names.
TEST_F(PrinterSlotMapTest, TwoProcessesFindEachOthersWindowAndAnOwnerThatCrashedIsTakenOver) {
    Window mine;
    HWND other = nullptr;
    {
        PeerProcess peer(kPrinter, kSlotStatusWindow, false);
        ASSERT_EQ(peer.Result(), kSlotClaimed);
        ASSERT_NE(peer.Window(), nullptr);
        // Refused, but the mapping it got is kept by the fixture. That handle keeps the map alive
        // once the peer has ended; without it the records could not be looked at below.
        EXPECT_EQ(Claim(kPrinter, kSlotStatusWindow, mine.get(), &other), kSlotTaken);
        EXPECT_EQ(other, peer.Window()) << "the first process's window";
        ASSERT_TRUE(peer.Finish());
        EXPECT_EQ(MapLook().First(0), kSlotFree) << "its release freed the record";
    }
    {
        PeerProcess peer(kPrinter, kSlotStatusWindow, true);
        ASSERT_EQ(peer.Result(), kSlotClaimed);
        EXPECT_EQ(MapLook().WordAt(0, 1042), Word(peer.Window())) << "the freed record is taken again";
        ASSERT_TRUE(peer.Finish());
        EXPECT_EQ(peer.ExitCode(), 3u) << "it ended without releasing";
        // The dead window's handle is still in the slot, since no one was left to clear it.
        EXPECT_EQ(MapLook().WordAt(0, 1042), Word(peer.Window()));
    }
    // The system destroyed the window together with its process, so this claim finds a handle that
    // is no window and takes the slot, with no other owner to report.
    EXPECT_EQ(Claim(kPrinter, kSlotStatusWindow, mine.get(), &other), kSlotClaimed);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(MapLook().WordAt(0, 1042), Word(mine.get())) << "the crashed owner's slot is taken over";
}

}  // namespace
