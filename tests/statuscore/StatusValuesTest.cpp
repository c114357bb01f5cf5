// The notification and status-value helpers: the monitoring tree's values,
// the notification decision and items, the file-port job check, the old
// start-up entry's file, the nation code, the model check and the per-user
// "IC_JP" key.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "statuscore/BaseInfo.h"
#include "ConfigPrinter.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusValues.h"
#include "TestSupport.h"
#include "statuscore/VqApi.h"
#include "VqApiTestSupport.h"
#include "tests/common/modal/CallerJobBlock.h"

namespace {

// The tests below reach the monitoring keys through these two names: the first is the target of a
// local key, the second, a port name, is the target of a network key.
const wchar_t kLocalName[] = L"QZ Values Printer";
const wchar_t kPortName[] = L"NET:QZ-Values";

class StatusValuesTest : public ::testing::Test {
protected:
    // The tree is dropped before the two keys are made as well as after each test, so values left
    // by an interrupted run cannot satisfy a "missing value" check. AddTargetPrnKey hands back
    // each key's path, which the tests open under HKEY_CURRENT_USER.
    void SetUp() override {
        DeleteUserTree(kStatusTree);
        ASSERT_EQ(AddTargetPrnKey(kLocalName, MonitorTargets::Local, m_localKey), 0);
        ASSERT_EQ(AddTargetPrnKey(kPortName, MonitorTargets::Network, m_networkKey), 0);
    }
    void TearDown() override { DeleteUserTree(kStatusTree); }

    wchar_t m_localKey[MAX_PATH] = {};
    wchar_t m_networkKey[MAX_PATH] = {};
};

TEST_F(StatusValuesTest, StatusChannelAndComStatusAreWrittenUnderThePrintersKey) {
    struct Case {
        const wchar_t* printer;
        const wchar_t* port;
        const wchar_t* key;
    };
    // The first case passes both a printer and a port and expects the printer's local key, so the
    // printer name takes precedence. The second names only the port and must end up at the network
    // key.
    const Case cases[] = {{kLocalName, kPortName, m_localKey}, {L"", kPortName, m_networkKey}};
    const BYTE reply[] = {'@', 'B', 'D', 'C', ' ', 'S', 'T', 0x0C};
    for (const Case& c : cases) {
        // The trace shows the length of the key's path, not the path itself.
        SCOPED_TRACE(std::wstring(c.key).size());
        // The key exists but holds no status yet, which reads as 2. A missing key reads as 1, as
        // the checks after the loop show, and 1 is also a value that can be stored, so a caller
        // cannot tell those two apart by the result alone.
        EXPECT_EQ(ReadComStatus(c.printer, c.port), 2u) << "missing value";
        EXPECT_EQ(WriteStatusValue(c.printer, c.port, reply, sizeof(reply), 0x10000005), 0);
        WriteComStatus(c.printer, c.port, 1);
        EXPECT_EQ(ReadComStatus(c.printer, c.port), 1u);
        WriteComStatus(c.printer, c.port, 0);
        EXPECT_EQ(ReadComStatus(c.printer, c.port), 0u);
        RegKeyWrapper key(HKEY_CURRENT_USER, c.key, FALSE);
        DWORD size = 0;
        // The returned array belongs to the caller and is released with delete[]. Its length comes
        // back only through the size argument, and the null check has to be fatal because the next
        // step builds a string from the pointer.
        BYTE* stored = key.ReadStatusBlob(&size);
        ASSERT_NE(stored, nullptr);
        // Both strings are built with explicit lengths because the reply has no terminator; this
        // compares the size as well as all eight bytes.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), size),
                  std::string(reinterpret_cast<const char*>(reply), sizeof(reply)));
        delete[] stored;
        EXPECT_EQ(key.QueryDwordOrNone(L"Channel"), 0x10000005u);
    }
    // No key: nothing is written and nothing made.
    EXPECT_EQ(WriteStatusValue(L"QZ Unknown", L"", reply, sizeof(reply), 4), 1);
    WriteComStatus(L"QZ Unknown", L"", 1);
    EXPECT_EQ(ReadComStatus(L"QZ Unknown", L""), 1u);
    EXPECT_EQ(ReadComStatus(L"", L""), 1u);
    EXPECT_EQ(ReadComStatus(L"", L"NET:Unknown"), 1u);
    wchar_t path[MAX_PATH];
    // This is the check that no key was made: the 1 read back above is also the answer for an
    // absent key, so it could not show that by itself.
    EXPECT_NE(GetTargetPrnKey(L"QZ Unknown", MonitorTargets::Local, path, MAX_PATH), 0);
}

TEST_F(StatusValuesTest, NotificationFollowsTheNotifyValueOfTheStatusNumber) {
    struct Case {
        DWORD soundSetting;
        int notifyValue;  // -1: no "Notify" subkey
        int result, sound, popup;
    };
    // A stored 0 silences both outputs even with sound enabled. A stored 1 gives the popup, while
    // the sound follows SoundNotifyEnable: {0, 1} yields sound 0 and popup 1. Without the subkey
    // the result is 1 instead of 0, the popup is off and the sound is still on in the row that
    // enables it.
    const Case cases[] = {
        {1, 0, 0, 0, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}, {1, -1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notifyValue);
        RegKeyWrapper key(HKEY_CURRENT_USER, m_localKey, FALSE, KEY_ALL_ACCESS);
        key.SetDword(L"SoundNotifyEnable", c.soundSetting);
        // Removes what the previous row wrote; otherwise the last row, which stands for a missing
        // subkey, would find the value 1 left by the third.
        key.DeleteKeyTree(L"Notify");
        // The value's name is the status number padded to three digits, so status 12 is looked up
        // as "012".
        if (c.notifyValue >= 0) RegKeyWrapper(key.GetKey(), L"Notify", TRUE).SetDword(L"012", c.notifyValue);
        // Starting at -1 shows that the call fills in both outputs, also when it returns 1.
        int sound = -1, popup = -1;
        EXPECT_EQ(GetNotifySetting(kLocalName, L"", 12, &sound, &popup), c.result);
        EXPECT_EQ(sound, c.sound);
        EXPECT_EQ(popup, c.popup);
    }
    int sound = -1, popup = -1;
    // A printer without a key gives the same result 1 as a known printer without the subkey, but
    // here the sound is off too, because there is no sound setting to follow.
    EXPECT_EQ(GetNotifySetting(L"QZ Unknown", L"", 12, &sound, &popup), 1);
    EXPECT_EQ(sound + popup, 0);
}

// GetNotifyItem walks the list through the caller's index: a successful call returns 0 and moves
// the index on by one, so the loop passes the same variable each time and never changes it itself.
// The strings come from the test program's own resources.
TEST(NotifyItemTest, ItemsComeFromTheTableThenByNumber) {
    HMODULE resources = GetModuleHandleW(nullptr);
    const std::pair<const wchar_t*, int> expected[] = {
        {L"Paper out", 12}, {L"Paper jam", 11}, {L"Ink low", 9}, {L"Cover open", 501}, {L"Fifth item", 0}};
    int index = 0;
    for (const auto& item : expected) {
        wchar_t text[MAX_PATH];
        int number = -1;
        ASSERT_EQ(GetNotifyItem(resources, &index, text, &number), 0);
        EXPECT_STREQ(text, item.first);
        EXPECT_EQ(number, item.second);
    }
    EXPECT_EQ(index, 5);
    wchar_t text[MAX_PATH];
    int number = -1;
    // Running past the fifth item returns 1 and sets the index back to 0, so the same variable can
    // start a new pass. A negative index is treated in the same way.
    EXPECT_EQ(GetNotifyItem(resources, &index, text, &number), 1);
    EXPECT_EQ(index, 0);
    index = -3;
    EXPECT_EQ(GetNotifyItem(resources, &index, text, &number), 1);
    EXPECT_EQ(index, 0);
}

TEST_F(StatusValuesTest, MonitorDefaultsComeFromTheModelsSection) {
    const std::wstring profile = TempFolder() + L"qzsc-values.ini";
    // ITEM012 and ITEM501 carry the status numbers in the three-digit form that the notification
    // lookup uses. The second section has no ITEMNUM, which leads to the separate result 4 below.
    WriteBytes(profile, "[QZ-V]\r\nSoundNotifyEnable=1\r\nTrayIconEnable=1\r\nITEMNUM=2\r\nITEM012=1\r\nITEM501=0\r\n"
                        "[QZ-NONE]\r\nTrayIconSelected=3\r\n");
    EXPECT_EQ(WriteMonitorDefaults(profile.c_str(), L"QZ-V", m_localKey), 0);
    RegKeyWrapper key(HKEY_CURRENT_USER, m_localKey, FALSE);
    EXPECT_EQ(key.QueryDwordOrNone(L"SoundNotifyEnable"), 1u);
    EXPECT_EQ(key.QueryDwordOrNone(L"TrayIconEnable"), 1u);
    // The section does not name TrayIconSelected, yet the value is written as 0; QueryDwordOrNone
    // would otherwise have nothing stored to report.
    EXPECT_EQ(key.QueryDwordOrNone(L"TrayIconSelected"), 0u);
    int sound = 0, popup = 0;
    // Reading back through GetNotifySetting ties writer and reader together: ITEM012=1 must be
    // stored where the lookup for status 12 finds it, and the sound is 1 because
    // SoundNotifyEnable=1 was copied as well.
    EXPECT_EQ(GetNotifySetting(kLocalName, L"", 12, &sound, &popup), 0);
    EXPECT_EQ(sound, 1);
    // Result 4 does not mean that nothing happened: the tray icon setting is already in the key,
    // as the next check shows. A target key that does not exist gives 1.
    EXPECT_EQ(WriteMonitorDefaults(profile.c_str(), L"QZ-NONE", m_networkKey), 4) << "no notify items";
    EXPECT_EQ(RegKeyWrapper(HKEY_CURRENT_USER, m_networkKey, FALSE).QueryDwordOrNone(L"TrayIconSelected"), 3u);
    EXPECT_EQ(WriteMonitorDefaults(profile.c_str(), L"QZ-V", L"Software\\VEXOR\\QTM3\\QTMData\\Nowhere"), 1);
    DeleteFileW(profile.c_str());
}

// A caller's job block written word by word: the item table's offset at
// byte 4 and its size at byte 8, the item count at 16, the code count at
// 20; two items (kinds 3 and `recordType`) from byte 24, the job id text
// "1234" at byte 64, the codes right after the table.
struct JobBlock {
    std::vector<BYTE> bytes;
    // Grows the block with zero bytes when the word does not fit yet. The copy goes through
    // memcpy, so the offset needs no alignment.
    void Put(DWORD offset, DWORD value) {
        if (bytes.size() < offset + 4) bytes.resize(offset + 4);
        memcpy(bytes.data() + offset, &value, 4);
    }
};

// tableSize is both the size stated in the header and what places the codes. With 80 the four
// codes start at 24 + 80 = 104 and the given code is the third, at byte 106. With 8 the table ends
// at 32, before the second item at 40, and the code lands at byte 34, inside the first item.
JobBlock MakeBlock(DWORD recordType, BYTE code, DWORD tableSize, DWORD idOffset, DWORD idSize) {
    JobBlock block;
    block.bytes.resize(128);
    const DWORD table = 24;
    block.Put(4, table);
    block.Put(8, tableSize);
    block.Put(16, 2);
    block.Put(20, 4);
    block.Put(table, 0);  // an item of another kind
    block.Put(table + 8, 3);
    // Items are 16 bytes long, with the data offset at 0, the data size at 4 and the kind at 8.
    // The second item therefore starts at byte 40 and has its kind at byte 48, which is table +
    // 24.
    block.Put(table + 16, idOffset);
    block.Put(table + 20, idSize);
    block.Put(table + 24, recordType);
    const wchar_t digits[] = L"1234";
    // Eight bytes are the four UTF-16 digits without a terminator, so a reader has to go by the
    // item's size.
    memcpy(block.bytes.data() + 64, digits, 8);
    // For the table size 0x7FFFFFF0 the codes would lie far beyond the 128 bytes, so the code is
    // not written and only the header claims that it exists.
    if (table + tableSize + 4 <= block.bytes.size()) block.bytes[table + tableSize + 2] = code;
    // The first word states the size of the whole block, against which offsets into it can be
    // checked.
    block.Put(0, static_cast<DWORD>(block.bytes.size()));
    return block;
}

// Copies by iterators, so zero bytes inside the block are kept.
JobBlock FromCallerBlock(const std::string& bytes) {
    return JobBlock{std::vector<BYTE>(bytes.begin(), bytes.end())};
}

TEST(PortFileTest, AJobPrintingToAFileIsKnownByItsCodesAndItems) {
    struct Case {
        const char* name;
        JobBlock block;
        int result;
        DWORD jobId;
    };
    // A result of 1 takes both code 7 and an item of kind 10, whose text is the job id. The id is
    // reported independently of the code: code 6 gives result 0 but still job 7. Conversely, an id
    // that cannot be read leaves the result at 1 with job 0, as with data at 120 of length 64,
    // which would end at 184 in a block of 128 bytes.
    Case cases[] = {
        // As a printing program hands them to the status window.
        {"job 7 with the file port's code", FromCallerBlock(CallerJobBlock({{10, L"7"}}, "\x07")), 1, 7},
        {"job 7 with another code", FromCallerBlock(CallerJobBlock({{10, L"7"}}, "\x06")), 0, 7},
        {"job 7 without codes", FromCallerBlock(CallerJobBlock({{10, L"7"}}, "")), 0, 7},
        {"the code among others, the job after its options",
         FromCallerBlock(CallerJobBlock({{11, L"3"}, {10, L"7"}}, std::string("\x02\x07\x08", 3))), 1, 7},
        {"the last job id counts", FromCallerBlock(CallerJobBlock({{10, L"5"}, {10, L"9"}}, "\x07")), 1, 9},
        {"options alone", FromCallerBlock(CallerJobBlock({{11, L"1"}}, "\x07")), 0, 0},
        // Items and codes where a caller should not put them.
        {"file port with job id", MakeBlock(10, 7, 80, 64, 8), 1, 1234},
        {"other port", MakeBlock(10, 6, 80, 64, 8), 0, 1234},
        {"no job id item", MakeBlock(11, 7, 80, 64, 8), 0, 0},
        {"id item without data", MakeBlock(10, 7, 80, 0, 8), 1, 0},
        {"id item past the item table", MakeBlock(10, 7, 8, 64, 8), 1, 0},
        {"id data past the block", MakeBlock(10, 7, 80, 120, 64), 1, 0},
        {"codes past the block", MakeBlock(10, 7, 0x7FFFFFF0, 64, 8), 0, 1234},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 appears in no row, so an expected 0 means that the call has cleared the id, not left
        // it alone.
        DWORD jobId = 99;
        EXPECT_EQ(IsPrintingPortFile(c.block.bytes.data(), &jobId), c.result);
        EXPECT_EQ(jobId, c.jobId);
    }
    JobBlock huge = MakeBlock(10, 7, 80, 64, 8);
    // Both numbers are chosen to wrap in 32 bits: 0xFFFFFFF0 + 16 is 0, and 0x10000000 items of 16
    // bytes also come to 0. A bounds check that computes either in a DWORD would accept this
    // table.
    huge.Put(4, 0xFFFFFFF0);
    huge.Put(16, 0x10000000);
    DWORD jobId = 99;
    EXPECT_EQ(IsPrintingPortFile(huge.bytes.data(), &jobId), 0) << "an item table beyond the block";
    // The block states a size of 0 while claiming one item at offset 24, which is just past the
    // end of this 24-byte array. The stated size has to stop the read.
    const DWORD empty[6] = {0, 24, 16, 0, 1, 1};
    EXPECT_EQ(IsPrintingPortFile(reinterpret_cast<const BYTE*>(empty), &jobId), 0);
    EXPECT_EQ(jobId, 0u);
}

class RunEntryTest : public ::testing::Test {
protected:
    // Only the test's own value is removed; the Run key is shared with the user's other start-up
    // entries and must stay.
    void TearDown() override {
        RegKeyWrapper run(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", FALSE,
                          KEY_ALL_ACCESS);
        RegDeleteValueW(run.GetKey(), L"QzscIcon");
    }
    void Entry(const std::wstring& value) {
        RegKeyWrapper run(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", TRUE);
        run.SetString(L"QzscIcon", value.c_str());
    }
};

// The one form the status library writes and the one rule by which it and
// the launcher find the file again, also in entries of older builds.
TEST(StartUpEntryText, TheArgumentFileIsTheTextAfterFU) {
    const wchar_t program[] = L"C:\\Program Files\\QZ\\QZSICN01.EXE";
    const wchar_t file[] = L"C:\\Users\\me\\Temp\\Q_S1.tmp";
    const CRefString written = StartupEntryText(program, file);
    EXPECT_STREQ(written, L"\"C:\\Program Files\\QZ\\QZSICN01.EXE\" /FU \"C:\\Users\\me\\Temp\\Q_S1.tmp\" /EF \"HKCU\"");
    // The rows fix how the text is scanned. A quoted program is skipped up to its closing quote,
    // so a "/FU " inside it does not count, and without that closing quote no file is found. The
    // switch matches in either case, and the file must be enclosed in quotes on both sides. The
    // first row points into the string held by "written", which has to outlive the table.
    const struct {
        const char* name;
        const wchar_t* entry;
        const wchar_t* file;
    } cases[] = {
        {"written now", written, file},
        {"an older build's, the program unquoted with blanks",
         L"C:\\Program Files\\QZ\\QZSICN01.EXE /FU \"C:\\T\\Q_S2.tmp\" /EF \"HKCU\"", L"C:\\T\\Q_S2.tmp"},
        {"the switch in lower case", L"\"C:\\QZ\\Q.EXE\" /fu \"C:\\T\\Q_S3.tmp\"", L"C:\\T\\Q_S3.tmp"},
        {"a quoted program holding the switch's letters", L"\"C:\\a /FU \\Q.EXE\" /FU \"C:\\T\\Q_S4.tmp\"", L"C:\\T\\Q_S4.tmp"},
        {"/F alone", L"C:\\QZ\\Q.EXE /F \"C:\\T\\Q_S5.tmp\"", L""},
        {"no switch", L"\"C:\\T\\Q_S6.tmp\"", L""},
        {"an empty file", L"C:\\QZ\\Q.EXE /FU \"\"", L""},
        {"a file without its closing quote", L"C:\\QZ\\Q.EXE /FU \"C:\\T\\Q_S7.tmp", L""},
        {"a program without its closing quote", L"\"C:\\QZ\\Q.EXE /FU \"C:\\T\\Q_S8.tmp\"", L""},
        {"nothing", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(StartupEntryFile(c.entry), c.file);
    }
    // Null gives an empty text, not a null pointer; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(StartupEntryFile(nullptr), L"");
}

TEST_F(RunEntryTest, OnlyTheLibrarysOwnArgumentFileIsDeleted) {
    const std::wstring temp = TempFolder();
    const std::wstring own = temp + L"Q_S1A2B.tmp";
    const std::wstring other = temp + L"qzsc-keep.txt";
    // This name has the same Q_S prefix and .tmp ending as the library's own file, so only its
    // folder can be the reason for keeping it.
    const std::wstring elsewhere = ProgramFolderFile(L"Q_Skeep.tmp");
    struct Case {
        const char* name;
        std::wstring file;
        std::wstring value;
        bool deleted;
    };
    // Deletion needs the /FU switch, a fitting file name and a place in the temporary folder, and
    // each false row breaks one of these. The last row begins with the temporary folder but climbs
    // to the root of the drive with "..\" steps, surplus ones being ignored there, and then
    // appends the other path without its first three characters, the drive prefix.
    const Case cases[] = {
        {"own file", own, L"C:\\QZ\\QZSICN01.EXE /FU \"" + own + L"\"", true},
        {"own file after a quoted program", own, L"\"C:\\QZ\\QZSICN01.EXE\" /FU \"" + own + L"\"", true},
        {"own file, /F without U", own, L"/F \"" + own + L"\"", false},
        {"no /F", own, L"\"" + own + L"\"", false},
        {"not an argument file", other, L"/FU \"" + other + L"\"", false},
        {"outside the temporary folder", elsewhere, L"/FU \"" + elsewhere + L"\"", false},
        {"climbing out of it", elsewhere,
         L"/FU \"" + temp + L"..\\..\\..\\..\\..\\..\\..\\..\\" + elsewhere.substr(3) + L"\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is made anew for each row, because several rows share a path and an earlier row
        // may have deleted it.
        ASSERT_TRUE(WriteBytes(c.file, "x"));
        Entry(c.value);
        // The root and key passed here are not where the entry lies: it was written to the user's
        // Run key and is found there by its value name.
        DelOldIconRegFile(HKEY_LOCAL_MACHINE, L"ignored", L"QzscIcon");
        EXPECT_EQ(!FileExists(c.file), c.deleted);
        // Only the file goes, never the start-up entry itself; the unchanged text length stands
        // for that.
        EXPECT_EQ(RegKeyWrapper(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", FALSE)
                      .QueryString(L"QzscIcon")
                      .GetLength(),
                  static_cast<int>(c.value.size()))
            << "the entry stays";
        DeleteFileW(c.file.c_str());
    }
}

TEST(NationCodeTest, TheDebugValueWinsOverTheUsersGeography) {
    RegKeyWrapper debug(HKEY_CURRENT_USER, L"Software\\Vexor\\QTM3\\Debug", TRUE);
    RegKeyWrapper geo(HKEY_CURRENT_USER, L"Control Panel\\International\\Geo", TRUE);
    // The test overwrites a real setting of the user, so the old value is kept here and written
    // back at the end if there was one.
    CRefString savedNation = geo.QueryString(L"Nation");
    debug.SetString(L"Debug_Nation", L"81");
    geo.SetString(L"Nation", L"244");
    EXPECT_EQ(GetNationCode(), 81);
    debug.SetString(L"Debug_Nation", L"");
    EXPECT_EQ(GetNationCode(), 244);
    RegDeleteValueW(geo.GetKey(), L"Nation");
    // With neither value usable the result is -1, which differs from both codes used above.
    EXPECT_EQ(GetNationCode(), -1);
    RegDeleteValueW(debug.GetKey(), L"Debug_Nation");
    if (!savedNation.IsEmpty()) geo.SetString(L"Nation", savedNation);
}

TEST(DeviceIdFieldTest, TheFieldEndsAtItsSemicolon) {
    EXPECT_EQ(Text(DeviceIdField(L"MFG:VX;MDL:QZ-T;CMD:X;", L"MDL:")), L"QZ-T");
    // A last field without its semicolon counts as absent; the rest of the text is not taken as
    // its value.
    EXPECT_EQ(Text(DeviceIdField(L"MFG:VX;MDL:QZ-T", L"MDL:")), L"");
    EXPECT_EQ(Text(DeviceIdField(L"MFG:VX;", L"MDL:")), L"");
    EXPECT_EQ(Text(DeviceIdField(nullptr, L"MDL:")), L"");
}

class ModelCheckTest : public VqApiTest {};

TEST_F(ModelCheckTest, TheDeviceIdsModelIsComparedWithoutRegardToCase) {
    // Adds a printer whose device id request fails with -3, to tell a failed request from a model
    // that does not match, which gives -1.
    Script(std::string(kTwoPrinters) + "[printer QZ Mute]\nfail VQGetDeviceID -3\n");
    EXPECT_EQ(CheckModelID(ConfigPrinter::kPrinter, L"qz-t"), 1);
    EXPECT_EQ(CheckModelID(L"QZ Status Other Printer", L"QZ-T"), -1);
    EXPECT_EQ(CheckModelID(L"", L"QZ-T"), -1);
    EXPECT_EQ(CheckModelID(L"QZ Mute", L"QZ-T"), -3) << "the binding's last error";
    // The same call as at the start, repeated after the failure: the -3 of the other printer must
    // not be carried into a request that succeeds.
    EXPECT_EQ(CheckModelID(ConfigPrinter::kPrinter, L"QZ-T"), 1) << "the error of its own request, not the last one";
    UseLibrary(kVqPartialLibrary);
    EXPECT_EQ(CheckModelID(ConfigPrinter::kPrinter, L"QZ-T"), -1) << "no usable binding";
}

// The check binds its own printer's library, whatever printer the
// process-wide record holds: here one whose driver names none, with no
// library to fall back on.
TEST_F(ModelCheckTest, TheCheckBindsTheLibraryOfItsOwnPrinter) {
    ASSERT_TRUE(InstallBrokerTestPrinters());
    Script(kTwoPrinters);
    FallbackLibrary fallback(false);
    // Puts a different printer into the process-wide record first, so a check that took its
    // library from that record would fail here.
    ASSERT_EQ(StatusProfile().printerInfo.SetPrinterInformation(L"QZ Broker Default Printer", L"QZ Broker Default",
                                                                  L"FILE:", L"QZ-B", L"", L"", nullptr),
              0);
    EXPECT_EQ(CheckModelID(ConfigPrinter::kPrinter, L"QZ-T"), 1);
    // The record outlives the test, so it is set back to the usual test printer for whatever runs
    // next in the process.
    EXPECT_EQ(StatusProfile().printerInfo.SetPrinterInformation(ConfigPrinter::kPrinter, ConfigPrinter::kDriver,
                                                                  L"FILE:", ConfigPrinter::kModel, L"", L"", nullptr),
              0);
}

class PrinterKeyTest : public VqApiTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so this class's own steps run while
        // it is in place.
        VqApiTest::SetUp();
        DeleteUserTree(kStatusTree);
        m_profile = ConfigPrinter::ProfilePath();
        ConfigPrinter::WriteProfile("[QZ-T]\r\nEnableStatUrl=1\r\nEnableStUrlHdr=0\r\n");
        ASSERT_EQ(StatusProfile().printerInfo.SetPrinterInformation(
                      ConfigPrinter::kPrinter, ConfigPrinter::kDriver, L"FILE:", ConfigPrinter::kModel,
                      m_profile.c_str(), L"resources.dll", nullptr),
                  1);
        // The copy test appends "\IC_JP" to this key; were it empty, the path built there would
        // not lie below the printer's key.
        ASSERT_FALSE(StatusProfile().printerInfo.GetCurrentUserKey().IsEmpty());
    }
    void TearDown() override {
        DeleteUserTree(kStatusTree);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"software\\VEXOR\\QzscModel IC_JP");
        VqApiTest::TearDown();
    }
    std::wstring m_profile;
};

TEST_F(PrinterKeyTest, StatusPageAddressesFollowTheProfilesSwitches) {
    // The resource module is static state of CRefString, shared by the whole process, so it is
    // saved here and put back at the end.
    HMODULE previous = CRefString::GetResourceModule();
    CRefString::SetResourceModule(GetModuleHandleW(nullptr));
    CRefString text(L"old");
    EXPECT_EQ(GetStatusUrlString(0, text), 1);
    EXPECT_EQ(Text(text), L"http://status.example/page");
    // Reset so that the refused second request can be seen to leave the caller's text untouched;
    // the first one replaced it.
    text = L"old";
    EXPECT_EQ(GetStatusUrlString(1, text), 0);
    EXPECT_EQ(Text(text), L"old");
    CRefString::SetResourceModule(previous);
}

TEST_F(PrinterKeyTest, TheMachinesIcJpKeyIsCopiedToTheUserOnce) {
    // -5 is no value the function is expected to deliver, so it shows whether the flag was
    // written: a missing machine key returns -1 and leaves it alone.
    int flag = -5;
    EXPECT_EQ(CheckIniFlagIC_JP(L"QzscModel", &flag), -1) << "no machine key";
    EXPECT_EQ(flag, -5);
    {
        // The inner block closes the machine key before the function under test opens it.
        RegKeyWrapper machine(HKEY_LOCAL_MACHINE, L"software\\VEXOR\\QzscModel IC_JP", TRUE);
        machine.SetDword(L"Initialize", 1);
        machine.SetDword(L"Disable", 2);
    }
    const std::wstring userKey = Text(StatusProfile().printerInfo.GetCurrentUserKey()) + L"\\IC_JP";
    // Subkeys left by an earlier installation go when "Initialize" is set;
    // made after the first attempt so that the user key is still missing then.
    EXPECT_EQ(CheckIniFlagIC_JP(L"QzscModel", &flag), 0);
    EXPECT_EQ(flag, 1);
    RegKeyWrapper user(HKEY_CURRENT_USER, userKey.c_str(), FALSE);
    ASSERT_EQ(user.IsOpen(), 1);
    // The copy is not literal. The machine's Initialize 1 and Disable 2 become Initialize 0,
    // Disable 2 and an added EnvCheck 1 in the user's key, and that EnvCheck is the flag returned.
    EXPECT_EQ(user.QueryDwordOrNone(L"Initialize"), 0u);
    EXPECT_EQ(user.QueryDwordOrNone(L"Disable"), 2u);
    EXPECT_EQ(user.QueryDwordOrNone(L"EnvCheck"), 1u);
    RegKeyWrapper(HKEY_CURRENT_USER, user.GetKey() ? (userKey + L"\\Cartridges").c_str() : L"", TRUE)
        .SetDword(L"Seen", 1);
    // Set to 0 so that the second call's flag must come from the user's key; a fresh copy would
    // give 1 again.
    RegKeyWrapper(HKEY_CURRENT_USER, userKey.c_str(), FALSE, KEY_ALL_ACCESS).SetDword(L"EnvCheck", 0);
    flag = -5;
    EXPECT_EQ(CheckIniFlagIC_JP(L"QzscModel", &flag), 1) << "the user's key is there";
    EXPECT_EQ(flag, 0) << "its EnvCheck";
    // The machine key still says Initialize 1 at this point, yet the subkey survives: once the
    // user's key exists, nothing is copied or cleared.
    EXPECT_FALSE(RegKeyWrapper(HKEY_CURRENT_USER, userKey.c_str(), FALSE).EnumKey(0).IsEmpty())
        << "an existing key is left as it is";
}

TEST(SpoolJobExportTest, AnEmptyNameOpensNothing) {
    EXPECT_EQ(PrDisplaySpoolJob(L"", nullptr), -1);
    EXPECT_EQ(PrDisplaySpoolJob(nullptr, nullptr), -1);
    // Only the last check needs an installed printer; the missing names are refused with -1 before
    // that.
    ASSERT_TRUE(ConfigPrinter::Install());
    EXPECT_EQ(PrDisplaySpoolJob(ConfigPrinter::kPrinter, nullptr), 0);
}

}  // namespace

namespace {

// What the completion wait asks of its meter, in order.
struct RecordingMeter {
    std::vector<std::string> calls;
    // What Initialize will answer: 1 lets the watch go on, -1 makes it give up.
    int initialized = 1;
    int Initialize(const wchar_t* printer, const wchar_t* port) {
        calls.push_back("Initialize " + Narrow(printer) + " " + Narrow(port));
        return initialized;
    }
    void SetNotice(int kind, LONG_PTR value) {
        // LONG_PTR differs between 32-bit and 64-bit builds; the cast makes the recorded text the
        // same in both, such as "-1".
        calls.push_back("SetNotice " + std::to_string(kind) + " " + std::to_string(static_cast<long long>(value)));
    }
    int AddPMJob(DWORD jobId, DWORD param) {
        calls.push_back("AddPMJob " + std::to_string(jobId) + " " + std::to_string(param));
        return 1;
    }
    int Destroy() {
        calls.push_back("Destroy");
        return 1;
    }
    // Converts character by character, which suits only the plain ASCII names used here.
    static std::string Narrow(const wchar_t* text) { return std::string(text, text + wcslen(text)); }
};

// The meter clears every wait (kept value -1, notice kind 2) before it takes
// the job up with no options, then it is stopped; a meter that cannot be
// set up for the printer watches nothing.
TEST(CompletionWaitTest, EveryWaitIsClearedBeforeTheJobIsTakenUp) {
    RecordingMeter meter;
    EXPECT_TRUE(WatchJobToItsEnd(meter, L"P", L"FILE:", 7));
    EXPECT_EQ(meter.calls,
              (std::vector<std::string>{"Initialize P FILE:", "SetNotice 2 -1", "AddPMJob 7 0", "Destroy"}));
    RecordingMeter unusable;
    unusable.initialized = -1;
    EXPECT_FALSE(WatchJobToItsEnd(unusable, L"P", L"FILE:", 7));
    // Destroy is missing from the list on purpose: a meter that was not set up is not stopped
    // either.
    EXPECT_EQ(unusable.calls, (std::vector<std::string>{"Initialize P FILE:"}));
}

TEST(CompletionWaitTest, TheWatchRunsAndEndsWithItsMeter) {
    ASSERT_TRUE(ConfigPrinter::Install());
    CallLog log;
    EXPECT_TRUE(WaitForPrintingCompletion(ConfigPrinter::kPrinter, L"FILE:", 7));
    // Compares loads with unloads instead of expecting a fixed number, so the check is about
    // balance: whatever the wait loads has to be released by the time it returns.
    EXPECT_EQ(log.Count("qzrelk10 library loaded"), log.Count("qzrelk10 library unloaded"));
}

}  // namespace
