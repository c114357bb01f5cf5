/*
 * Checks the trace scopes, the layout of the lines they write to the trace file, and the CCritSect
 * lock. A trace test sets the registry switch with SetTraceSwitch, lets CFuncTrace objects live
 * and end in inner blocks, and then reads the file back through ReadTrace, which checks each
 * prefix, while Bodies keeps only the texts to compare. Switch, file and folder are shared by the
 * tests, so the fixture removes the file before and after each one and clears the switch at the
 * end.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <regex>
#include <string>
#include <thread>
#include <vector>
#include "base/SharedFolderFile.h"
#include "statuscore/FuncTrace.h"
#include "TestSupport.h"

namespace {

const wchar_t kSwitchKey[] = L"Software\\Vexor\\QTM3";

// Null deletes the value, which is the state of a machine where the trace was never set up. The
// switch is reloaded after the change, so that the running process takes it over.
void SetTraceSwitch(const DWORD* value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExW(key, L"log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(*value));
    else
        RegDeleteValueW(key, L"log");
    RegCloseKey(key);
    LoadTraceSwitch();
}

std::wstring TraceFile() { return CFuncTrace::TraceFilePath().GetString(); }
std::wstring TraceFolder() {
    std::wstring file = TraceFile();
    // The folder comes without a closing backslash.
    return file.substr(0, file.rfind(L'\\'));
}

struct TraceLine {
    DWORD processId;
    DWORD threadId;
    std::wstring body;  // indentation and text after the prefix
};

// The file's lines after its byte-order mark; a line that does not have
// the prefix's layout fails the test.
std::vector<TraceLine> ReadTrace(int* marks = nullptr) {
    std::string bytes = ReadBytes(TraceFile());
    std::vector<TraceLine> lines;
    EXPECT_GE(bytes.size(), 2u);
    // FF FE is the byte-order mark of little-endian UTF-16, and the even size checked next rules
    // out half a character at the end.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    // Counted over the whole text, not just its start, so a mark written again when the file was
    // reopened is found.
    if (marks) *marks = static_cast<int>(std::count(text.begin(), text.end(), L'\xFEFF'));
    text = text.substr(1);
    // The groups are process id, thread id, minutes, seconds, milliseconds and the body. The ids
    // have at least four hexadecimal digits and may have more; the body keeps its indentation,
    // because only one blank after the last semicolon belongs to the prefix.
    static const std::wregex prefix(L"^([0-9A-F]{4,});([0-9A-F]{4,});( *[0-9]+):([0-9]{2})\\.([0-9]{3}); (.*)$");
    size_t start = 0;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
        std::wstring line = text.substr(start, end - start);
        std::wsmatch m;
        EXPECT_TRUE(std::regex_match(line, m, prefix)) << "line: " << std::string(line.begin(), line.end());
        // Without a match there are no groups to read; the failure is already recorded and the
        // remaining lines are still checked.
        if (m.empty()) continue;
        EXPECT_GE(m[3].length(), 5);
        lines.push_back({static_cast<DWORD>(std::stoul(m[1].str(), nullptr, 16)),
                         static_cast<DWORD>(std::stoul(m[2].str(), nullptr, 16)), m[6].str()});
    }
    // After the loop start lies behind the last line end, so it equals the size only if no
    // unfinished line follows.
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return lines;
}

std::vector<std::wstring> Bodies(const std::vector<TraceLine>& lines) {
    std::vector<std::wstring> bodies;
    for (const TraceLine& line : lines) bodies.push_back(line.body);
    return bodies;
}

class FuncTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring folder = TraceFolder();
        // CreateDirectoryW makes one level at a time, so the parent comes first. A folder that
        // already exists makes the call fail, which does no harm here.
        CreateDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        DeleteFileW(TraceFile().c_str());
    }
    void TearDown() override {
        SetTraceSwitch(nullptr);
        DeleteFileW(TraceFile().c_str());
    }
};

TEST_F(FuncTraceTest, LinePrefixSplitsTheTickCount) {
    // 3723456 ms are 62 minutes, 3 seconds and 456 ms: minutes run on past 60 instead of turning
    // into hours. Short ids are filled up to four digits, and longer ones such as 12345 are not
    // cut.
    EXPECT_STREQ(CFuncTrace::LinePrefix(0x1A, 0x2B, 3723456), L"001A;002B;   62:03.456; ");
    EXPECT_STREQ(CFuncTrace::LinePrefix(0x12345, 0xABCDE, 999), L"12345;ABCDE;    0:00.999; ");
}

TEST_F(FuncTraceTest, NestedScopesIndentTwoBlanksPerLevel) {
    const DWORD on = 1;
    SetTraceSwitch(&on);
    ASSERT_TRUE(IsTraceOn());
    {
        CFuncTrace outer(L"Outer::Run");
        EXPECT_EQ(TraceDepth(), 1);
        outer.Print(L"value : %d\n", 5);
        {
            CFuncTrace inner(L"Inner::Step");
            EXPECT_EQ(TraceDepth(), 2);
            inner.Print(L"%s\n", L"x");
            const BYTE bytes[] = {0x01, 0xAB, 0xFF};
            inner.Dump(bytes, 3, L"Bytes: ");
        }
        outer.Print(L"after\n");
    }
    EXPECT_EQ(TraceDepth(), 0);

    std::vector<TraceLine> lines = ReadTrace();
    // A scope opens with an empty line, "---" and its name, indented for the level around it; its
    // own prints stand two blanks deeper. So Inner::Step has two blanks and its "x" four. Leaving
    // a scope writes nothing, and "after" is back at two.
    const std::vector<std::wstring> expected = {
        L"",   L"---",   L"Outer::Run",   L"  value : 5",          L"  ",
        L"  ---", L"  Inner::Step", L"    x", L"    Bytes: 01 AB FF", L"  after",
    };
    EXPECT_EQ(Bodies(lines), expected);
    for (const TraceLine& line : lines) {
        EXPECT_EQ(line.processId, GetCurrentProcessId());
        EXPECT_EQ(line.threadId, GetCurrentThreadId());
    }
}

TEST_F(FuncTraceTest, AnExistingFileGetsNoSecondMark) {
    // A value other than 1 switches the trace on as well.
    const DWORD on = 7;
    SetTraceSwitch(&on);
    { CFuncTrace first(L"First"); }
    { CFuncTrace second(nullptr); }
    int marks = 0;
    std::vector<TraceLine> lines = ReadTrace(&marks);
    EXPECT_EQ(marks, 1);
    // The first scope writes three lines; the second has no name and writes just the empty line
    // and the dashes.
    const std::vector<std::wstring> expected = {L"", L"---", L"First", L"", L"---"};
    EXPECT_EQ(Bodies(lines), expected);
}

TEST_F(FuncTraceTest, ThreadsTellTheirLinesApartByThreadId) {
    const DWORD on = 1;
    SetTraceSwitch(&on);
    DWORD workerId = 0;
    std::thread worker([&workerId] {
        workerId = GetCurrentThreadId();
        CFuncTrace trace(L"Worker::Run");
    });
    // Joining comes before both reads: the worker's scope has ended and written its lines, and
    // workerId is set.
    worker.join();
    std::vector<TraceLine> lines = ReadTrace();
    ASSERT_EQ(lines.size(), 3u);
    for (const TraceLine& line : lines) EXPECT_EQ(line.threadId, workerId);
}

TEST_F(FuncTraceTest, SwitchOffOrMissingWritesNothing) {
    const DWORD off = 0;
    // The cast gives the list one element type; null stands for the missing value.
    for (const DWORD* value : {&off, static_cast<const DWORD*>(nullptr)}) {
        SetTraceSwitch(value);
        EXPECT_FALSE(IsTraceOn());
        {
            CFuncTrace trace(L"Quiet::Scope");
            // With the trace off a scope does not even count as a level.
            EXPECT_EQ(TraceDepth(), 0);
            trace.Print(L"never %d\n", 1);
            const BYTE bytes[] = {1};
            trace.Dump(bytes, 1, L"never");
        }
        EXPECT_FALSE(FileExists(TraceFile()));
    }
}

// The trace folder is shared with other programs' logs (the launcher's),
// which an earlier run may have left there: the folder is moved aside
// whole, and back once the test is over.
class TraceFolderAside {
public:
    // The process id keeps the names of two runs apart. The new name lies beside the folder, so
    // the move is a plain rename.
    TraceFolderAside() : m_aside(TraceFolder() + L".aside" + std::to_wstring(GetCurrentProcessId())) {
        m_moved = MoveFileW(TraceFolder().c_str(), m_aside.c_str()) != FALSE;
    }
    ~TraceFolderAside() {
        if (!m_moved) return;
        // One the code under test made meanwhile gives way.
        DeleteFileW(TraceFile().c_str());
        // Only an empty folder can be removed, and the move back fails while one stands in its
        // place, so the trace file is deleted first and the folder next.
        RemoveDirectoryW(TraceFolder().c_str());
        MoveFileW(m_aside.c_str(), TraceFolder().c_str());
    }
    // A copy would move the folder back a second time.
    TraceFolderAside(const TraceFolderAside&) = delete;
    TraceFolderAside& operator=(const TraceFolderAside&) = delete;
    bool Moved() const { return m_moved; }

private:
    std::wstring m_aside;
    bool m_moved = false;
};

TEST_F(FuncTraceTest, AMissingFolderDropsTheLines) {
    const DWORD on = 1;
    SetTraceSwitch(&on);
    // Destroyed at the end of the test and thus before TearDown, which finds the folder in its
    // place again.
    TraceFolderAside aside;
    ASSERT_TRUE(aside.Moved());
    {
        CFuncTrace trace(L"NoFolder::Scope");
        trace.Print(L"dropped\n");
        // The depth counts the scope although its lines could not be written, so the indentation
        // stays right whatever happens to the file.
        EXPECT_EQ(TraceDepth(), 1);
    }
    EXPECT_EQ(TraceDepth(), 0);
    // The trace must not make the missing folder itself.
    EXPECT_FALSE(FileExists(TraceFolder()));
}

// The trace folder is one every user may change, and the trace may be on
// in an administrator's process or the spooler: a second name of another
// file put in place of the trace file, or a link in place of its folder,
// is not written through.
TEST_F(FuncTraceTest, NothingIsWrittenThroughWhatAUserPutInItsPlace) {
    const DWORD on = 1;
    SetTraceSwitch(&on);
    const std::string content = "not the trace";
    {
        const std::wstring other = TraceFolder() + L"\\other.txt";
        ASSERT_TRUE(WriteBytes(other, content));
        // Both names now lead to the same content, so a line written to the trace file would show
        // up in other.txt. Each name is deleted on its own afterwards, because removing one leaves
        // the other.
        ASSERT_TRUE(CreateHardLinkW(TraceFile().c_str(), other.c_str(), nullptr));
        {
            CFuncTrace trace(L"Linked::Scope");
            trace.Print(L"through %d\n", 1);
        }
        EXPECT_EQ(ReadBytes(other), content);
        EXPECT_EQ(ReadBytes(TraceFile()), content);
        DeleteFileW(TraceFile().c_str());
        DeleteFileW(other.c_str());
    }
    // The trace's folder made a link (a junction, which Wine cannot make:
    // the shared folder's seam judges it one).
    struct SeamReset {
        // Runs even when an assertion leaves the test early, so later tests do not see the false
        // attributes.
        ~SeamReset() { SetFolderAttributesSeam(nullptr); }
    } reset;
    {
        CFuncTrace trace(L"Made::Scope");
        trace.Print(L"made\n");
    }
    // The deletion succeeds only if the scope above made the file. This shows that the trace works
    // in this folder, so that the missing file at the end is due to the link alone.
    ASSERT_TRUE(DeleteFileW(TraceFile().c_str()));
    // Adds the link attribute for the trace folder only, compared without regard to case; other
    // folders keep their real attributes.
    SetFolderAttributesSeam([](const wchar_t* folder, DWORD attributes) -> DWORD {
        return CompareStringOrdinal(folder, -1, TraceFolder().c_str(), -1, TRUE) == CSTR_EQUAL
                   ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
                   : attributes;
    });
    {
        CFuncTrace trace(L"Linked::Folder");
        trace.Print(L"dropped\n");
    }
    EXPECT_EQ(GetFileAttributesW(TraceFile().c_str()), INVALID_FILE_ATTRIBUTES) << "nothing made through the link";
}

TEST_F(FuncTraceTest, DumpIgnoresMissingBytesCountOrTitle) {
    const DWORD on = 1;
    SetTraceSwitch(&on);
    {
        CFuncTrace trace(L"Dump::Scope");
        const BYTE bytes[] = {0x10, 0x20};
        trace.Dump(nullptr, 2, L"null bytes");
        trace.Dump(bytes, 0, L"no count");
        trace.Dump(bytes, -1, L"negative count");
        trace.Dump(bytes, 2, nullptr);
        trace.Dump(bytes, 2, L"");
        // The one complete call shows that dumping works here, so the five before it were really
        // ignored. It takes one of the two bytes and puts no blank between title and digits.
        trace.Dump(bytes, 1, L"one:");
    }
    const std::vector<std::wstring> expected = {L"", L"---", L"Dump::Scope", L"  one:10"};
    EXPECT_EQ(Bodies(ReadTrace()), expected);
}

// A dump's text is its title, two digits and a blank a byte (no blank
// after the last), a line end and its zero: title + 3 x count + 1
// characters, refused when that does not fit an int.
TEST(FuncTraceDumpLength, TheTextMustFitAnInt) {
    // The limit is met exactly by 3 + 3 x 715827881 + 1 = 2147483647, the largest int; one more
    // title character or byte is refused. 3 x 1431655765 + 1 is 2 to the power of 32, which would
    // wrap to 0 in 32-bit arithmetic, and SIZE_MAX does the same to a sum in size_t.
    const struct {
        size_t title;
        int count;
        bool taken;
        int length;
    } cases[] = {
        {4, 1, true, 8},
        {7, 3, true, 17},
        {3, 715827881, true, 2147483647},
        {4, 715827881, false, 0},
        {3, 715827882, false, 0},
        {0, 2147483647, false, 0},
        {0, 1431655765, false, 0},
        {3, 0, false, 0},
        {3, -1, false, 0},
        {SIZE_MAX, 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.title << " + 3 x " << c.count);
        // The start value must survive a refusal: the length is written only when the text fits.
        int length = -7;
        EXPECT_EQ(CFuncTrace::DumpLength(c.title, c.count, &length), c.taken);
        EXPECT_EQ(length, c.taken ? c.length : -7);
    }
}

TEST(CritSectTest, InitEnterLeaveDeleteKeepTheFlags) {
    CCritSect lock;
    EXPECT_EQ(lock.IsInitialised(), 0);
    ASSERT_EQ(lock.Init(), 1);
    lock.Enter();
    EXPECT_EQ(lock.IsEntered(), 1);
    lock.Leave();
    EXPECT_EQ(lock.IsEntered(), 0);
    lock.Delete();
    EXPECT_EQ(lock.IsInitialised(), 0);
    lock.Delete();  // a second Delete is harmless
    EXPECT_EQ(lock.IsInitialised(), 0);
}

TEST(CritSectTest, AnUninitialisedSectionIsLeftAlone) {
    CCritSect lock;
    lock.Leave();
    lock.Delete();
    // Entering before Init does nothing: it neither waits nor sets the entered flag, nor does it
    // initialise the section.
    lock.Enter();
    EXPECT_EQ(lock.IsInitialised(), 0);
    EXPECT_EQ(lock.IsEntered(), 0);
}

TEST(CritSectTest, GuardsACounterAcrossThreads) {
    CCritSect lock;
    ASSERT_EQ(lock.Init(), 1);
    // volatile forces a read and a write in each round but does not make the pair atomic. Only the
    // lock keeps updates from being lost, so that 4 x 50000 gives 200000.
    volatile long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                lock.Enter();
                counter = counter + 1;
                lock.Leave();
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 200000);
}

}  // namespace
