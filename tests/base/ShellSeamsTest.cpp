// The shell seams: the platform's calls by default, a test's replacements,
// and the log that QZ_SHELL_LOG names, which stands in for the shell in
// every module of the process.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <htmlhelp.h>
#include <mmsystem.h>

#include <cstddef>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "base/ShellSeams.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/notify/NotificationArea.h"
#include "tests/common/TestSupport.h"

namespace {

// Owns a window that is never shown, giving the calls a real handle to pass; the handle is valid
// until the object leaves scope.
class OwnerWindow {
public:
    OwnerWindow() { m_window = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); }
    ~OwnerWindow() { DestroyWindow(m_window); }
    HWND get() const { return m_window; }

private:
    HWND m_window;
};

// Builds a full-size record whose three flags add up to 0x7, the value the log test looks for. The
// window and the id 7 together identify the icon, so later calls on the same record reach the same
// icon. A tip longer than its array is cut and still ends with a null.
NOTIFYICONDATAW IconRecord(HWND window, const wchar_t* tip) {
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof record;
    record.hWnd = window;
    record.uID = 7;
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = 1124;
    record.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    lstrcpynW(record.szTip, tip, ARRAYSIZE(record.szTip));
    return record;
}

TEST(ShellSeams, IconsReachTheNotificationAreaWhenThereIsOne) {
    OwnerWindow owner;
    NOTIFYICONDATAW record = IconRecord(owner.get(), L"QZ-100 on USB001");
    // Has to come before the NotificationArea below is made: the first add is expected to fail
    // because no tray window exists yet.
    ASSERT_EQ(FindWindowW(L"Shell_TrayWnd", nullptr), nullptr);
    EXPECT_FALSE(ShellNotifyIcon(NIM_ADD, &record)) << "the prefix has no notification area";

    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    EXPECT_TRUE(ShellNotifyIcon(NIM_ADD, &record));
    // With only the tip flag set, the change may touch nothing but the tip. The checks after it
    // therefore find the new tip next to the callback message 1124 and the icon that came with the
    // add.
    record.uFlags = NIF_TIP;
    lstrcpynW(record.szTip, L"QZ-100 on USB002", ARRAYSIZE(record.szTip));
    EXPECT_TRUE(ShellNotifyIcon(NIM_MODIFY, &record));
    ASSERT_TRUE(area.WaitForCalls(2));
    std::vector<IconCall> icons = area.Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].window, owner.get());
    EXPECT_EQ(icons[0].id, 7u);
    EXPECT_EQ(icons[0].callbackMessage, 1124u);
    EXPECT_EQ(icons[0].tip, L"QZ-100 on USB002");
    EXPECT_TRUE(icons[0].hasIcon);
    EXPECT_GT(icons[0].iconWidth, 0u);

    // No field is marked valid for the delete; window and id are enough to find the icon.
    record.uFlags = 0;
    EXPECT_TRUE(ShellNotifyIcon(NIM_DELETE, &record));
    EXPECT_TRUE(area.Icons().empty());
    EXPECT_EQ(area.Count(NIM_ADD), 1u);
    EXPECT_EQ(area.Count(NIM_MODIFY), 1u);
    EXPECT_EQ(area.Count(NIM_DELETE), 1u);

    // From here the area refuses. The caller must get that FALSE back, and the refused icon must
    // not be listed.
    area.SetAnswer(FALSE);
    EXPECT_FALSE(ShellNotifyIcon(NIM_ADD, &record)) << "the area's answer is the call's";
    EXPECT_TRUE(area.Icons().empty());
}

TEST(ShellSeams, HtmlHelpOfAMissingFileShowsNothing) {
    EXPECT_EQ(ShellHtmlHelp(nullptr, L"C:\\no such folder\\none.chm", HH_HELP_CONTEXT, 0x3000), nullptr);
}

// One call through a seam, the answer the log gives in the shell's place, and pieces that must
// occur in the logged line. The pieces are searched for separately, so their order is not checked.
// A blank at the end of a piece closes the value: "id=7 " does not match id=70.
struct LogCase {
    const char* name;
    std::function<LONG_PTR()> call;
    LONG_PTR answer;
    std::vector<const char*> texts;
};

TEST(ShellSeams, TheLogTakesEveryCallInsteadOfTheShell) {
    OwnerWindow owner;
    NOTIFYICONDATAW record = IconRecord(owner.get(), L"Printer");
    HMODULE module = GetModuleHandleW(nullptr);
    const LogCase cases[] = {
        {"icon added", [&] { return LONG_PTR(ShellNotifyIcon(NIM_ADD, &record)); }, TRUE,
         {"shell icon add ", "id=7 ", "flags=0x7 ", "callback=1124 ", "tip=\"Printer\" ", "info=- "}},
        {"tip of two lines",
         [&] {
             // The carriage return and the line feed each turn into a blank, which is why two
             // blanks are expected between QZ-100 and USB001. Otherwise one call would spread over
             // several lines of the log and break the count of one line per call.
             NOTIFYICONDATAW twoLines = IconRecord(owner.get(), L"QZ-100\r\nUSB001");
             return LONG_PTR(ShellNotifyIcon(NIM_MODIFY, &twoLines));
         },
         TRUE, {"shell icon modify ", "tip=\"QZ-100  USB001\" "}},
        {"icon without a record", [] { return LONG_PTR(ShellNotifyIcon(NIM_DELETE, nullptr)); }, TRUE,
         {"shell icon delete message=2 record=-"}},
        {"sound of a resource",
         [&] {
             // The number 12 travels in the pointer itself, so the log must print it as a number
             // and not read it as text. The flags combine as 0x40004, 0x2000, 0x2 and 0x1, giving
             // 0x42007.
             return LONG_PTR(ShellPlaySound(MAKEINTRESOURCEW(12), module,
                                            SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC));
         },
         TRUE, {"shell sound resource=12 ", "flags=0x42007"}},
        {"sound by name", [] { return LONG_PTR(ShellPlaySound(L"SystemAsterisk", nullptr, SND_ALIAS)); }, TRUE,
         {"shell sound name=\"SystemAsterisk\" ", "flags=0x10000"}},
        {"sounds stopped", [] { return LONG_PTR(ShellPlaySound(nullptr, nullptr, SND_PURGE)); }, TRUE,
         {"shell sound stop flags=0x40"}},
        {"help program",
         [&] { return LONG_PTR(ShellWinHelp(owner.get(), L"C:\\Help\\QZ.HLP", HELP_CONTEXT, 0x3000)); }, TRUE,
         {"shell winhelp ", "file=\"C:\\Help\\QZ.HLP\" ", "command=0x1 ", "data=0x3000"}},
        {"HTML help",
         [] { return LONG_PTR(ShellHtmlHelp(nullptr, L"QZ.CHM::/html/0X3000.htm", HH_DISPLAY_TOPIC, 0)); }, 0,
         {"shell htmlhelp window=0x0 ", "file=\"QZ.CHM::/html/0X3000.htm\" ", "command=0x0 "}},
        {"address opened",
         [] {
             // ShellExecute reports success with a value above 32, so the log's 33 reads as
             // success to callers.
             return LONG_PTR(
                 ShellOpen(nullptr, L"open", L"https://order.example/ink?m=QZ-100", nullptr, nullptr, SW_SHOWNORMAL));
         },
         33, {"shell open window=0x0 ", "verb=\"open\" ", "file=\"https://order.example/ink?m=QZ-100\" ",
              "parameters=- folder=- show=1"}},
        {"program with parameters",
         [] {
             // The null verb is logged as a bare dash without quotation marks, which keeps it
             // apart from a text. Quotation marks inside the parameters are written as they are,
             // not escaped.
             return LONG_PTR(ShellOpen(nullptr, nullptr, L"C:\\QZ\\UPDATE.EXE", L"/S /P \"QZ-100\"", L"C:\\QZ",
                                       SW_SHOW));
         },
         33, {"verb=- ", "file=\"C:\\QZ\\UPDATE.EXE\" ", "parameters=\"/S /P \"QZ-100\"\" ", "folder=\"C:\\QZ\" show=5"}},
    };
    // The area is there to catch leaks: an icon call that went past the log to the shell would
    // show up in its list of calls, which must be empty at the end.
    NotificationArea area;
    ASSERT_TRUE(area.Ready());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the single line expected below belongs to this call
        // alone.
        ShellLogCapture log;
        EXPECT_EQ(c.call(), c.answer);
        std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        for (const char* text : c.texts) EXPECT_NE(lines[0].find(text), std::string::npos) << lines[0] << "\n" << text;
    }
    EXPECT_TRUE(area.Calls().empty()) << "no icon call went to the shell";
}

// What the replacements were given.
std::vector<std::wstring> g_replaced;

// Answers 5, neither TRUE nor FALSE, so the test can tell that the value comes back unchanged. It
// reads the tip, so it must be given a record.
BOOL WINAPI ReplacedIcon(DWORD message, PNOTIFYICONDATAW data) {
    g_replaced.push_back(L"icon " + std::to_wstring(message) + L" " + data->szTip);
    return 5;
}
// Builds a string from the sound, so it can take only a name, not null or a resource number.
BOOL WINAPI ReplacedSound(LPCWSTR sound, HMODULE, DWORD flags) {
    g_replaced.push_back(L"sound " + std::wstring(sound) + L" " + std::to_wstring(flags));
    return FALSE;
}
BOOL WINAPI ReplacedWinHelp(HWND, LPCWSTR file, UINT command, ULONG_PTR data) {
    g_replaced.push_back(L"winhelp " + std::wstring(file) + L" " + std::to_wstring(command) + L" " +
                         std::to_wstring(data));
    return FALSE;
}
// Hands back the window it was given, which shows that both the argument and the answer pass
// through the seam.
HWND WINAPI ReplacedHtmlHelp(HWND window, LPCWSTR file, UINT command, DWORD_PTR) {
    g_replaced.push_back(L"htmlhelp " + std::wstring(file) + L" " + std::to_wstring(command));
    return window;
}
// Needs a verb and a file, since both are made into strings. Its answer is one of the shell's
// error codes, unlike the 33 that the log gives by itself.
HINSTANCE WINAPI ReplacedOpen(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT show) {
    g_replaced.push_back(L"open " + std::wstring(verb) + L" " + file + L" " + std::to_wstring(show));
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(SE_ERR_NOASSOC));
}

TEST(ShellSeams, ReplacementsAnswerForTheShellAndAreStillLogged) {
    OwnerWindow owner;
    NOTIFYICONDATAW record = IconRecord(owner.get(), L"Tip");
    const ShellCalls replacements{ReplacedIcon, ReplacedSound, ReplacedWinHelp, ReplacedHtmlHelp, ReplacedOpen};
    // The members are filled by position, so their order in ShellCalls matters; the checks by name
    // near the end of the test confirm it. The set returned here holds null for the two members
    // checked, the state in which the platform's own calls are used, and it is kept to be put
    // back.
    const ShellCalls before = SetShellCalls(replacements);
    EXPECT_EQ(before.notifyIcon, nullptr);
    EXPECT_EQ(before.shellExecute, nullptr);
    g_replaced.clear();
    {
        // The inner block ends this capture before the second one below begins.
        ShellLogCapture log;
        EXPECT_EQ(ShellNotifyIcon(NIM_MODIFY, &record), 5);
        EXPECT_FALSE(ShellPlaySound(L"Beep", nullptr, SND_ALIAS));
        EXPECT_FALSE(ShellWinHelp(owner.get(), L"A.HLP", HELP_FINDER, 0));
        EXPECT_EQ(ShellHtmlHelp(owner.get(), L"A.CHM", HH_DISPLAY_TOC, 0), owner.get());
        EXPECT_EQ(ShellOpen(nullptr, L"open", L"X.DOC", nullptr, nullptr, SW_SHOW),
                  reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(SE_ERR_NOASSOC)));
        EXPECT_EQ(log.Lines().size(), 5u);
        EXPECT_EQ(log.Count({"shell open ", "file=\"X.DOC\""}), 1u);
    }
    // Listed in the order of the calls above, with constants as decimal numbers: NIM_MODIFY is 1,
    // SND_ALIAS 0x10000 is 65536, HELP_FINDER is 11 and SW_SHOW is 5.
    const std::vector<std::wstring> expected = {L"icon 1 Tip", L"sound Beep 65536", L"winhelp A.HLP 11 0",
                                                L"htmlhelp A.CHM 1", L"open open X.DOC 5"};
    EXPECT_EQ(g_replaced, expected);

    // The table of calls is shared by the whole process, so it must be restored for the tests that
    // run afterwards. The set that comes back is the one installed above.
    const ShellCalls replaced = SetShellCalls(before);
    EXPECT_EQ(replaced.notifyIcon, ReplacedIcon);
    EXPECT_EQ(replaced.playSound, ReplacedSound);
    EXPECT_EQ(replaced.winHelp, ReplacedWinHelp);
    EXPECT_EQ(replaced.htmlHelp, ReplacedHtmlHelp);
    EXPECT_EQ(replaced.shellExecute, ReplacedOpen);
    g_replaced.clear();
    // With a capture active the stop request is logged and does not reach the real sound call,
    // while the empty list shows that the replacement was not asked either.
    ShellLogCapture log;
    ShellPlaySound(nullptr, nullptr, SND_PURGE);
    EXPECT_TRUE(g_replaced.empty()) << "the platform's calls are back";
}

// The caller's record: an older, shorter form, and texts that fill their
// arrays without ending, against a page without access.
TEST(ShellSeams, TheLogReadsNoMoreOfAnIconRecordThanItHolds) {
    // The size is what the record claims in cbSize and also what is allocated for it. In the first
    // form the balloon text, its title and the version lie past the end, so they are expected as
    // dashes and 0 even though NIF_INFO is set.
    struct Case {
        const char* name;
        DWORD size;
        const char* tip;
        const char* info;
        const char* version;
    };
    // One character less than the arrays of 64, 128 and 256, because the reader keeps room for an
    // ending null.
    const std::string tip63(63, 'T'), tip127(127, 'T'), info255(255, 'I');
    const Case cases[] = {
        {"first form", NOTIFYICONDATAW_V1_SIZE, "tip=\"TTT", "info=- title=- ", "version=0"},
        {"whole record", sizeof(NOTIFYICONDATAW), "tip=\"TTT", "info=\"III", "version=9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBuffer buffer(c.size, 'T');
        ASSERT_NE(buffer.data(), nullptr);
        // Clears the fields ahead of the tip, so the handles and numbers not set below are zero.
        std::memset(buffer.data(), 0, offsetof(NOTIFYICONDATAW, szTip));
        auto* record = reinterpret_cast<NOTIFYICONDATAW*>(buffer.data());
        record->cbSize = c.size;
        record->uFlags = NIF_TIP | NIF_INFO;
        // These loops fill the arrays to their last element and leave no null, so a reader that
        // looks for the end of the text would run on into the next field.
        if (c.size == sizeof(NOTIFYICONDATAW)) {
            for (auto& ch : record->szTip) ch = L'T';
            for (auto& ch : record->szInfo) ch = L'I';
            for (auto& ch : record->szInfoTitle) ch = L'L';
            record->uVersion = 9;
        } else {
            // The tip of the first form has 64 characters, not 128; one more would be written
            // outside the buffer.
            for (size_t i = 0; i < 64; ++i) record->szTip[i] = L'T';
        }
        ShellLogCapture log;
        EXPECT_TRUE(ShellNotifyIcon(NIM_MODIFY, record));
        std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        const std::string& line = lines[0];
        EXPECT_NE(line.find(c.tip), std::string::npos) << line;
        EXPECT_NE(line.find(c.info), std::string::npos) << line;
        EXPECT_NE(line.find(c.version), std::string::npos) << line;
        // The closing quotation mark in the search fixes the length: exactly 127 characters for
        // the whole record, or 63 for the first form.
        const std::string whole = c.size == sizeof(NOTIFYICONDATAW) ? tip127 : tip63;
        EXPECT_NE(line.find("tip=\"" + whole + "\""), std::string::npos) << "the tip, cut before its array ends";
        if (c.size == sizeof(NOTIFYICONDATAW)) {
            EXPECT_NE(line.find("info=\"" + info255 + "\""), std::string::npos);
            EXPECT_NE(line.find("title=\"" + std::string(63, 'L') + "\""), std::string::npos);
        }
    }
}

constexpr int kCalls = 50;

// The thread's number comes in the pointer itself and picks its letter: 0 gives a, 3 gives d. A
// run of 300 equal letters makes the line long, and a piece of another thread's line inside it
// would be noticed.
DWORD WINAPI OpenAddresses(void* number) {
    const wchar_t letter = static_cast<wchar_t>(L'a' + reinterpret_cast<ULONG_PTR>(number));
    const std::wstring address = L"https://order.example/" + std::wstring(300, letter);
    for (int i = 0; i < kCalls; ++i) ShellOpen(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOW);
    return 0;
}

TEST(ShellSeams, LinesOfCallersOnSeveralThreadsStayWhole) {
    constexpr int kThreads = 4;
    // Must exist before the first thread starts, or its calls would go to the real shell.
    ShellLogCapture log;
    std::vector<HANDLE> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(CreateThread(nullptr, 0, OpenAddresses, reinterpret_cast<void*>(static_cast<ULONG_PTR>(t)), 0,
                                       nullptr));
        ASSERT_NE(threads.back(), nullptr);
    }
    ASSERT_EQ(WaitForMultipleObjects(kThreads, threads.data(), TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE thread : threads) CloseHandle(thread);
    std::vector<std::string> lines = log.Lines();
    // Four threads with 50 calls each give 200 lines. The total alone would not reveal mixed
    // lines, so the loop below also looks for each thread's complete address, 50 times.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kCalls));
    for (int t = 0; t < kThreads; ++t) {
        const std::string address = "file=\"https://order.example/" + std::string(300, static_cast<char>('a' + t)) + "\"";
        EXPECT_EQ(log.Count({address.c_str(), "show=5"}), static_cast<size_t>(kCalls));
    }
}

// The one check of what the system hands the shell to open: an http or
// https address, or an existing file by a full local path; never a name
// the shell would look for along its search order, a share, a device, a
// folder, a shortcut the shell would follow elsewhere, another scheme or
// a text whose quotation mark would end it. (A drive mapped to a share is
// refused by its drive type, which Wine's drives never have.)
TEST(ShellSeams, OnlyWebAddressesAndExistingLocalFilesAreOpened) {
    ScratchFolder scratch;
    const std::wstring file = scratch.File(L"Guide.htm");
    ASSERT_TRUE(WriteFileBytes(file, {'<'}));
    // The shortcuts really exist, so their refusal below comes from their kind and not from a
    // missing file.
    for (const wchar_t* shortcut : {L"Guide.url", L"Guide.website", L"Guide.library-ms", L"Guide.lnk", L"Guide.pif"})
        ASSERT_TRUE(WriteFileBytes(scratch.File(shortcut), {'['}));
    // A short name in 8.3 form has room for only three characters of extension, so .library-ms
    // need not appear in it. Such a name must be refused all the same.
    wchar_t shortName[MAX_PATH] = {};
    const DWORD shortLength = GetShortPathNameW(scratch.File(L"Guide.library-ms").c_str(), shortName, MAX_PATH);
    ASSERT_TRUE(shortLength > 0 && shortLength < MAX_PATH);
    std::wstring slashes = file;
    for (wchar_t& c : slashes)
        if (c == L'\\') c = L'/';
    // web is the answer expected of IsWebAddress, opened that of the check and of the opening
    // itself. Most refused paths are made from the existing file: leaving out its third character
    // turns C:\d\Guide.htm into C:d\Guide.htm, which depends on the drive's current folder.
    const struct {
        const char* name;
        std::wstring target;
        bool web;
        bool opened;
    } cases[] = {
        {"an https address", L"https://order.example/ink?m=QZ-100", true, true},
        {"an http address in capitals", L"HTTP://support.example/", true, true},
        {"an existing file by its full path", file, false, true},
        {"the same with a drive in lower case", std::wstring(1, towlower(file[0])) + file.substr(1), false, true},
        {"a scheme alone", L"https://", false, false},
        {"another scheme", L"file:///" + file, false, false},
        {"a mail address", L"mailto:support@example.com", false, false},
        {"a missing file", scratch.File(L"Missing.htm"), false, false},
        {"a folder", scratch.path(), false, false},
        {"a bare name", L"notepad.exe", false, false},
        {"a relative path", L"..\\Guide.htm", false, false},
        {"a drive-relative path", file.substr(0, 2) + file.substr(3), false, false},
        {"a share", L"\\\\server\\share\\Guide.htm", false, false},
        {"a device path", L"\\\\?\\" + file, false, false},
        {"a device name in a folder", scratch.File(L"CON"), false, false},
        {"a device name with an extension", scratch.File(L"nul.htm"), false, false},
        {"a numbered device and a blank", scratch.File(L"COM1 .htm"), false, false},
        {"forward slashes", slashes, false, true},
        {"a shortcut to an address", scratch.File(L"Guide.url"), false, false},
        {"a shortcut to a site", scratch.File(L"Guide.website"), false, false},
        {"a library", scratch.File(L"Guide.library-ms"), false, false},
        {"a library by its short name", shortName, false, false},
        {"a shortcut to a file", scratch.File(L"Guide.lnk"), false, false},
        {"a shortcut to a program", scratch.File(L"Guide.pif"), false, false},
        {"a shortcut with a dot after it", scratch.File(L"GUIDE.URL."), false, false},
        {"a quotation mark", L"https://order.example/\" /x", false, false},
        {"a line feed", L"https://order.example/\n/x", false, false},
        {"an empty text", L"", false, false},
    };
    // One capture for the whole table, so the number of open lines must always equal the targets
    // accepted so far. After the first four cases it is 4, it stays there through the refusals,
    // and the path with forward slashes makes it 5.
    ShellLogCapture log;
    size_t opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsWebAddress(c.target.c_str()), c.web);
        EXPECT_EQ(IsOpenableShellTarget(c.target.c_str()), c.opened);
        const INT_PTR result =
            reinterpret_cast<INT_PTR>(OpenShellTarget(nullptr, L"open", c.target.c_str(), nullptr, nullptr, SW_SHOW));
        // An accepted target brings back the log's 33, a refused one the error for a file not
        // found.
        EXPECT_EQ(result, c.opened ? 33 : SE_ERR_FNF);
        opened += c.opened;
        EXPECT_EQ(log.Count({"shell open"}), opened) << "a refused target is not handed on";
    }
    EXPECT_FALSE(IsOpenableShellTarget(nullptr));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(OpenShellTarget(nullptr, nullptr, nullptr, nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
}

// The file system drops trailing blanks and dots of a name, so a shortcut
// asked for with them is still the shortcut: neither opened nor handed on.
// A target whose name ends so is no target at all (the platform would open
// it under another name); the extension read from such a name is the one
// the file has.
TEST(ShellSeams, AShortcutWithTrailingBlanksOrDotsIsNotOpened) {
    // Only the text is examined here, so these files need not exist. The extension has to match as
    // a whole, which rules out .lnkx, and a name with nothing before its dot does not count as
    // having one.
    const struct {
        const wchar_t* name;
        bool shortcut;
    } names[] = {
        {L"C:\\d\\Guide.lnk ", true},  {L"C:\\d\\Guide.lnk .", true}, {L"C:\\d\\Guide.lnk. ", true},
        {L"C:\\d\\Guide.lnk  ", true}, {L"C:\\d\\Guide.lnk..", true}, {L"C:\\d\\Guide.lnk", true},
        {L"C:\\d\\Guide.htm ", false}, {L"C:\\d\\Guide.lnkx", false}, {L"C:\\d\\.lnk ", false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(testing::Message() << std::string(n.name, n.name + wcslen(n.name)));
        EXPECT_EQ(NameHasExtension(n.name, {L".url", L".lnk"}), n.shortcut);
    }

    ScratchFolder scratch;
    ASSERT_TRUE(WriteFileBytes(scratch.File(L"Guide.lnk"), {'['}));
    ASSERT_TRUE(WriteFileBytes(scratch.File(L"Guide.htm"), {'<'}));
    // Guide.htm appears twice: with a blank after it it is refused, although it is no shortcut,
    // and without the blank it is opened.
    const struct {
        const wchar_t* name;
        bool opened;
    } cases[] = {
        {L"Guide.lnk ", false},  {L"Guide.lnk .", false}, {L"Guide.lnk. ", false},
        {L"Guide.lnk  ", false}, {L"Guide.lnk..", false}, {L"Guide.htm ", false}, {L"Guide.htm", true},
    };
    ShellLogCapture log;
    size_t opened = 0;
    for (const auto& c : cases) {
        const std::wstring target = scratch.File(c.name);
        SCOPED_TRACE(testing::Message() << '"' << std::string(target.begin(), target.end()) << '"');
        // Shows that the file system resolves the odd name to the real file, so the refusal that
        // follows cannot be put down to a missing file.
        ASSERT_NE(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << "the name finds the file";
        EXPECT_EQ(IsOpenableShellTarget(target.c_str()), c.opened);
        const INT_PTR result =
            reinterpret_cast<INT_PTR>(OpenShellTarget(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOW));
        EXPECT_EQ(result, c.opened ? 33 : SE_ERR_FNF);
        opened += c.opened;
        EXPECT_EQ(log.Count({"shell open"}), opened);
    }
}

// The second request repeats a class already set up and must succeed as well. Creating a list view
// then proves the class is registered, since a window of an unknown class cannot be made.
TEST(ShellSeams, CommonControlsAreThereForTheWindowsThatNeedThem) {
    EXPECT_TRUE(EnsureCommonControls(ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES));
    EXPECT_TRUE(EnsureCommonControls(ICC_LISTVIEW_CLASSES));
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(list, nullptr);
    DestroyWindow(list);
}

}  // namespace
