// The launcher's line log: its switch, its path and the layout of a line.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <fstream>
#include <string>
#include <vector>

#include "TraySupport.h"
#include "base/SharedFolderFile.h"
#include "tray/TrayLog.h"

namespace {

// Taken under HKEY_CURRENT_USER, so setting the switch needs no raised rights. The switch test
// leaves the value deleted when it ends.
constexpr wchar_t kSwitchKey[] = L"SOFTWARE\\VEXOR\\QTM3";

// Binary mode keeps the CR that a text-mode read would drop, so a test can check how a line ends.
// A file that can't be opened gives no lines, just as an empty one does.
std::vector<std::string> FileLines(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(TrayLog, LinePrefixSplitsTheTickCount) {
    // The process id is upper-case hex of at least four digits, and the minutes are padded to five
    // places and never turned into hours. 61001 ms is 1 minute, 1 second and 1 ms; the largest
    // tick, 4294967295 ms, is 71582 minutes and 47295 ms, which just fills the five places.
    const struct {
        DWORD process;
        DWORD tick;
        const char* expected;
    } cases[] = {
        {0x1A, 0, "001A;    0:00.000; "},
        {0x12345, 61001, "12345;    1:01.001; "},
        {0xFFFF, 59999, "FFFF;    0:59.999; "},
        {0x2B, 0xFFFFFFFF, "002B;71582:47.295; "},
    };
    for (const auto& c : cases) {
        char prefix[64];
        TrayLog::FormatPrefix(prefix, sizeof prefix, c.process, c.tick);
        EXPECT_STREQ(prefix, c.expected);
    }
}

TEST(TrayLog, ThreeBodiesEachALineEndedByCrLf) {
    TrayLogCapture log;
    EXPECT_EQ(TrayLog::Write(L"CMainFrame::StartUp"), 1);
    EXPECT_EQ(TrayLog::WritePair(L"cmdInfo.m_szModelID", L"QZ-100"), 1);
    EXPECT_EQ(TrayLog::WriteNumber(L"result", -1), 1);
    // A missing value is refused as a whole, not written as an empty one. The count of three lines
    // below shows that neither refused call left anything in the file.
    EXPECT_EQ(TrayLog::WritePair(L"name", nullptr), 0) << "every text must be given";
    EXPECT_EQ(TrayLog::Write(nullptr), 0);
    const std::vector<std::string> lines = FileLines(log.path());
    ASSERT_EQ(lines.size(), 3u);
    char prefix[64];
    // The tick given here doesn't matter: only the first five characters are compared, and they
    // hold the process id (with its semicolon when the id has four digits).
    TrayLog::FormatPrefix(prefix, sizeof prefix, GetCurrentProcessId(), 0);
    for (const auto& line : lines) {
        EXPECT_EQ(line.compare(0, 5, std::string(prefix, 5)), 0) << line;
        EXPECT_EQ(line.back(), '\r') << "text mode ends a line with CR LF";
    }
    EXPECT_EQ(log.Bodies(), (std::vector<std::string>{"CMainFrame::StartUp", "cmdInfo.m_szModelID : QZ-100",
                                                      "result : -1"}));
}

TEST(TrayLog, SwitchedOnOnlyByANonZeroValue) {
    // The expected path is built from the system's own answer for the common data folder, so the
    // test holds on a machine where that folder lies elsewhere.
    wchar_t folder[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder)));
    const std::wstring expected = std::wstring(folder) + L"\\VEXOR\\QTM3\\QZMLOG01.LOG";
    const struct {
        const char* name;
        bool present;
        DWORD value;
        bool on;
    } cases[] = {{"absent", false, 0, false}, {"zero", true, 0, false}, {"one", true, 1, true},
                 {"any other number", true, 7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleted before every row, so that "absent" really is absent and no row sees the number
        // an earlier one set.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kSwitchKey, L"QZ_SIC");
        if (c.present) {
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kSwitchKey, L"QZ_SIC", REG_DWORD, &c.value, sizeof c.value),
                      ERROR_SUCCESS);
        }
        // Start has to read the switch anew on each call, since the rows change it within one
        // process. The path is the same in every row, also while the log is off.
        TrayLog::Start();
        EXPECT_EQ(TrayLog::IsOn(), c.on);
        EXPECT_EQ(std::wstring(TrayLog::Path()), expected);
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSwitchKey, L"QZ_SIC");
    // The last row left the log on, with its path in the common folder. A null path turns it off,
    // so later tests don't write there, and Write then returns 0.
    TrayLog::StartAt(nullptr);
    EXPECT_EQ(TrayLog::Write(L"off"), 0);
}

// The log's name is fixed in a folder every user may write to: a file of
// that name that another user planted there is not written through, be it
// a second name of another file or a file of theirs. (Wine keeps every
// file's owner as the user and makes no links of the other kind: those
// are rows of the decision's table in the base's tests.)
TEST(TrayLog, NotWrittenThroughAFileAnotherUserPlanted) {
    ScratchFolder scratch;
    const std::wstring target = scratch.File(L"target.txt");
    // The target has known text, so a single line written through its second name would show as a
    // changed file.
    const std::string content = "not the log\r\n";
    const struct {
        const char* name;
        bool present;
        bool secondName;
        bool written;
    } cases[] = {
        {"no file yet", false, false, true},
        {"the user's own file", true, false, true},
        {"a second name of another file", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is written anew and the log's name removed for each row, so no row depends on
        // what the one before it left.
        ASSERT_TRUE(WriteFileBytes(target, std::vector<BYTE>(content.begin(), content.end())));
        const std::wstring path = scratch.File(L"QZMLOG01.LOG");
        DeleteFileW(path.c_str());
        if (c.secondName) {
            // A hard link is a second name for the same data, not a copy: what is written under
            // the log's name would appear in target.txt. Both names lie in the scratch folder
            // because a hard link can't cross volumes.
            ASSERT_TRUE(CreateHardLinkW(path.c_str(), target.c_str(), nullptr));
        } else if (c.present) {
            ASSERT_TRUE(WriteFileBytes(path, {}));
        }
        TrayLog::StartAt(path.c_str());
        EXPECT_EQ(TrayLog::Write(L"CMainFrame::StartUp"), c.written ? 1 : 0);
        // The log is turned off before the files are read, compared and deleted.
        TrayLog::StartAt(nullptr);
        EXPECT_EQ(FileLines(target), std::vector<std::string>{"not the log\r"}) << "the other file stays as it was";
        if (c.written) {
            const std::vector<std::string> lines = FileLines(path);
            ASSERT_EQ(lines.size(), 1u);
            // The process id and time differ from run to run, so only the end of the prefix and
            // the body are looked for.
            EXPECT_NE(lines[0].find("; CMainFrame::StartUp\r"), std::string::npos) << lines[0];
        }
        DeleteFileW(path.c_str());
    }
}

// Every folder of the log's path is looked at as it is, a link not
// followed: a folder that another user made a link (a junction) to
// elsewhere is not written through. (Wine makes no junctions: the walk
// goes through these rows of attributes; a path through a file is not a
// path of folders.)
TEST(TrayLog, NotWrittenThroughAFolderThatIsALink) {
    const struct {
        const char* name;
        DWORD attributes;
        bool folder;
    } cases[] = {
        {"a folder", FILE_ATTRIBUTE_DIRECTORY, true},
        {"a hidden system folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
        {"a read-only folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, true},
        {"a junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {"a link of another kind", FILE_ATTRIBUTE_REPARSE_POINT, false},
        {"a file", FILE_ATTRIBUTE_ARCHIVE, false},
        {"nothing there", INVALID_FILE_ATTRIBUTES, false},
    };
    for (const auto& c : cases) {
        // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so the "nothing
        // there" row would pass a check that asks for that bit alone.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainFolder(c.attributes), c.folder);
    }
    ScratchFolder scratch;
    ASSERT_TRUE(CreateDirectoryW(scratch.File(L"VEXOR").c_str(), nullptr));
    // QTM3 is made as a file here, so the second path below has a file where a folder is needed.
    ASSERT_TRUE(WriteFileBytes(scratch.File(L"QTM3"), {'x'}));
    const struct {
        const char* name;
        std::wstring path;
        bool written;
    } paths[] = {
        {"folders", scratch.File(L"VEXOR\\QZMLOG01.LOG"), true},
        {"a file for a folder", scratch.File(L"QTM3\\QZMLOG01.LOG"), false},
        {"a missing folder", scratch.File(L"None\\QZMLOG01.LOG"), false},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        TrayLog::StartAt(p.path.c_str());
        EXPECT_EQ(TrayLog::Write(L"CMainFrame::StartUp"), p.written ? 1 : 0);
        TrayLog::StartAt(nullptr);
        // Checks the disk as well as the result: a refused path must not leave an empty log
        // behind, nor have its missing folder made.
        EXPECT_EQ(FileThere(p.path), p.written);
        DeleteFileW(p.path.c_str());
    }
}

constexpr int kLines = 300;

// The text is passed as the thread's argument and must outlive it; the callers pass string
// literals, which do.
DWORD WINAPI WriteLines(void* text) {
    for (int i = 0; i < kLines; ++i) TrayLog::WritePair(L"thread", static_cast<const wchar_t*>(text));
    return 0;
}

TEST(TrayLog, LinesOfTwoThreadsStayWhole) {
    TrayLogCapture log;
    HANDLE threads[] = {CreateThread(nullptr, 0, WriteLines, const_cast<wchar_t*>(L"first"), 0, nullptr),
                        CreateThread(nullptr, 0, WriteLines, const_cast<wchar_t*>(L"second"), 0, nullptr)};
    // The file is read only after both threads have ended, or lines still to come would be counted
    // as lost.
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE thread : threads) CloseHandle(thread);
    const std::vector<std::string> bodies = log.Bodies();
    // The count, 600 for two threads, finds lost or split lines, and the comparison below finds
    // mixed ones. The order in which the threads take turns is left open.
    ASSERT_EQ(bodies.size(), 2u * kLines);
    for (const auto& body : bodies) EXPECT_TRUE(body == "thread : first" || body == "thread : second") << body;
}

}  // namespace
