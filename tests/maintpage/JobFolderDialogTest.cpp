// The job folder and monitoring dialog: the fixed drives, the folder tree
// and the moves through it (by position in the path, so a name that occurs
// twice goes to the one clicked), the folder taken on OK, the monitoring
// switch and when "QTMSetting" is written, the option bits and Cancel,
// the monitoring preferences, and the lists' pictures.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MaintSheetSupport.h"
#include "SheetTestSupport.h"
#include "tests/common/WineShare.h"
#include "base/HeldFolders.h"
#include "base/PathRules.h"
#include "pages/JobFolderDialog.h"
#include "pages/MaintenancePage.h"
#include "settings/Data.h"

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring LongPath(const std::wstring& path) {
    wchar_t out[MAX_PATH] = {};
    GetLongPathNameW(path.c_str(), out, MAX_PATH);
    return out;
}

std::wstring CurrentDirectory() {
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    return current;
}

// The folders of the tests under a scratch folder.
class JobFolder : public testing::Test {
protected:
    void SetUp() override {
        root = LongPath(scratch.path());
        for (const wchar_t* folder : {L"\\b", L"\\b\\abc", L"\\b\\abc\\b", L"\\b\\abc\\b\\x", L"\\b\\abc\\b\\y",
                                      L"\\b\\abc\\b\\.hidden"})
            CreateDirectoryW((root + folder).c_str(), nullptr);
        RemoveQtmSetting(PrinterOf(kMaintModel));
    }
    void TearDown() override {
        for (const wchar_t* folder : {L"\\b\\abc\\b\\.hidden", L"\\b\\abc\\b\\y",
                                      L"\\b\\abc\\b\\x", L"\\b\\abc\\b", L"\\b\\abc", L"\\b"})
            RemoveDirectoryW((root + folder).c_str());
        RemoveQtmSetting(PrinterOf(kMaintModel));
    }

    // Runs the dialog over a sheet whose job folder is path, one step, then
    // close; the dialog's result. Later boxes take the further steps. The
    // browsing leaves the process's current directory as it was.
    INT_PTR OnDialog(MaintSheet& sheet, const std::wstring& path, const std::function<void(HWND)>& step,
                     int close = IDOK, const std::vector<ModalDriver::Step>& boxes = {}) {
        sheet.shared.jobFolderPrepared = 1;
        wcscpy(sheet.shared.jobFolderPath, path.c_str());
        const std::wstring before = CurrentDirectory();
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            step(dialog.window);
            dialog.Press(close);
        });
        for (const auto& box : boxes) driver.Expect(ModalKind::kMessageBox, box);
        const INT_PTR result = sheet.RunDialog(JobFolderDlgProc, kJobFolderTemplate);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(CurrentDirectory(), before) << "the process's current directory after the dialog";
        return result;
    }

    ScratchFolder scratch;
    std::wstring root;
};

// A settings object whose writes of "QTMSetting" fail while refused is
// set, as for a user who may not change the printer's data.
class RefusingMonitoringWrites : public CData {
public:
    RefusingMonitoringWrites(std::vector<BYTE>& record, const std::wstring& printer)
        : CData(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(printer), printer.c_str(), printer.c_str()) {}
    DWORD SetPrinterDataValue(HANDLE printer, const wchar_t* name, DWORD type, const BYTE* data, DWORD size) override {
        if (refused && name && lstrcmpiW(name, L"QTMSetting") == 0) return ERROR_ACCESS_DENIED;
        return CData::SetPrinterDataValue(printer, name, type, data, size);
    }
    bool refused = false;
};

void DoubleClick(HWND dialog, int index) {
    SendDlgItemMessageW(dialog, kJobFolderList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kJobFolderList, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, kJobFolderList)));
}

int IndexOf(HWND dialog, const std::wstring& text) {
    const std::vector<std::wstring> entries = Entries(dialog, kJobFolderList);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text) return static_cast<int>(i);
    return -1;
}

// The components of a path as the list shows them, root first.
std::vector<std::wstring> Components(const std::wstring& path) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find(L'\\', start);
        std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!part.empty()) parts.push_back(parts.empty() ? part + L"\\" : part);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return parts;
}

TEST_F(JobFolder, TreeShowsThePathThenItsOpenSubfolders) {
    MaintSheet sheet;
    const std::wstring current = root + L"\\b\\abc\\b";
    OnDialog(sheet, current, [&](HWND dialog) {
        std::vector<std::wstring> expected = Components(Lower(current));
        const size_t depth = expected.size();
        expected.push_back(L"x");
        expected.push_back(L"y");
        EXPECT_EQ(Entries(dialog, kJobFolderList), expected) << "no folder hidden by its point";
        const std::vector<LPARAM> data = ItemData(dialog, kJobFolderList);
        for (size_t i = 0; i < data.size(); ++i) {
            const int kind = i + 1 < depth ? kItemPathComponent : i + 1 == depth ? kItemCurrentFolder : kItemSubfolder;
            EXPECT_EQ(HIWORD(data[i]), kind) << i;
            EXPECT_EQ(LOWORD(data[i]), static_cast<int>(i < depth ? i : depth)) << i;
        }
        EXPECT_EQ(Selection(dialog, kJobFolderList), static_cast<int>(depth - 1));
        EXPECT_EQ(Text(dialog, kJobFolderShown), Lower(current));
        // The drives: the fixed ones, the folder's selected.
        const std::vector<std::wstring> drives = Entries(dialog, kJobDriveList);
        ASSERT_FALSE(drives.empty());
        for (const std::wstring& drive : drives) {
            ASSERT_EQ(drive.size(), 4u);
            EXPECT_EQ(drive.substr(1), L":  ");
            const wchar_t rootPath[] = {drive[0], L':', L'\\', 0};
            EXPECT_EQ(GetDriveTypeW(rootPath), static_cast<UINT>(DRIVE_FIXED)) << Narrow(drive);
        }
        const int selected = Selection(dialog, kJobDriveList);
        ASSERT_GE(selected, 0);
        EXPECT_EQ(drives[static_cast<size_t>(selected)][0], std::towlower(current[0]));
        EXPECT_EQ(LOWORD(ItemData(dialog, kJobDriveList)[static_cast<size_t>(selected)]), std::towlower(current[0]) - L'a');
        EXPECT_EQ(HIWORD(ItemData(dialog, kJobDriveList)[static_cast<size_t>(selected)]), kItemFixedDrive);
    });
}

TEST_F(JobFolder, DoubleClickMovesByPositionInThePath) {
    const std::wstring start = root + L"\\b\\abc\\b";
    const size_t base = Components(root).size();
    const struct {
        const char* name;
        size_t position;  // of the component clicked, after the scratch folder's
        std::wstring expected;
    } cases[] = {{"the component abc, holding b in its name", base + 1, root + L"\\b\\abc"},
                 {"the first of two folders named b", base, root + L"\\b"},
                 {"the current folder: nothing", base + 2, start}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaintSheet sheet;
        const std::wstring before = CurrentDirectory();
        OnDialog(sheet, start, [&](HWND dialog) {
            DoubleClick(dialog, static_cast<int>(c.position));
            EXPECT_EQ(Text(dialog, kJobFolderShown), Lower(c.expected));
            EXPECT_EQ(CurrentDirectory(), before) << "the process's current directory, while the dialog is open";
        });
        EXPECT_EQ(Lower(sheet.shared.jobFolderPath), Lower(c.expected));
    }
}

TEST_F(JobFolder, SubfoldersAndTheRootAreOpenedByDoubleClick) {
    MaintSheet sheet;
    const std::wstring start = root + L"\\b\\abc\\b";
    OnDialog(sheet, start, [&](HWND dialog) {
        DoubleClick(dialog, IndexOf(dialog, L"y"));
        EXPECT_EQ(Text(dialog, kJobFolderShown), Lower(start + L"\\y"));
        EXPECT_EQ(Entries(dialog, kJobFolderList).back(), L"y") << "y has no subfolders";
        EXPECT_EQ(HIWORD(ItemData(dialog, kJobFolderList).back()), kItemCurrentFolder) << "y is the list's folder";
        // The root: the drive and its subfolders.
        DoubleClick(dialog, 0);
        const std::wstring drive = Lower(start.substr(0, 2));
        EXPECT_EQ(Text(dialog, kJobFolderShown), drive + L"\\");
        EXPECT_EQ(Entries(dialog, kJobFolderList)[0], drive + L"\\");
        EXPECT_EQ(HIWORD(ItemData(dialog, kJobFolderList)[0]), kItemCurrentFolder);
    });
    EXPECT_EQ(std::wstring(sheet.shared.jobFolderPath), Lower(start.substr(0, 2))) << "a drive alone is kept without its backslash";
}

TEST_F(JobFolder, ADriveAloneShowsTheRoot) {
    MaintSheet sheet;
    const std::wstring drive = root.substr(0, 2);
    OnDialog(sheet, drive, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, kJobFolderShown), Lower(drive) + L"\\");
        const std::vector<LPARAM> data = ItemData(dialog, kJobFolderList);
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(HIWORD(data[0]), kItemCurrentFolder);
        for (size_t i = 1; i < data.size(); ++i) EXPECT_EQ(data[i], MAKELPARAM(1, kItemSubfolder)) << i;
    });
}

TEST_F(JobFolder, SelectionIsTakenOnOkAndKeptOnCancel) {
    for (int close : {IDOK, IDCANCEL}) {
        MaintSheet sheet;
        const std::wstring start = root + L"\\b\\abc\\b";
        const INT_PTR result = OnDialog(sheet, start, [&](HWND dialog) {
            Choose(dialog, kJobFolderList, IndexOf(dialog, L"x"));
            EXPECT_EQ(Text(dialog, kJobFolderShown), Lower(start + L"\\x"));
        }, close);
        EXPECT_EQ(result, close == IDOK ? IDOK : 0);
        EXPECT_EQ(std::wstring(sheet.shared.jobFolderPath), close == IDOK ? Lower(start + L"\\x") : start);
    }
}

TEST_F(JobFolder, ReadOnlyFoldersAreNotOffered) {
    // Wine keeps no read-only mark on a folder it makes; the host's own
    // read-only folders carry it, beside writable ones.
    const std::wstring readOnly = ReadOnlyFolder();
    ASSERT_FALSE(readOnly.empty()) << "a read-only folder of the host";
    const std::wstring parent = readOnly.substr(0, readOnly.rfind(L'\\') + 1);
    const std::wstring name = Lower(readOnly.substr(parent.size()));
    MaintSheet sheet;
    OnDialog(sheet, parent, [&](HWND dialog) {
        const std::vector<std::wstring> entries = Entries(dialog, kJobFolderList);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), name), 0) << Narrow(name);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), L"tmp"), 1) << "a writable folder beside it";
    }, IDCANCEL);
}

// A drive's current folder: the process's current directory on its drive,
// the root of another drive (the test's process keeps no current folder
// of its own for another drive).
TEST_F(JobFolder, ChoosingADriveOpensItsCurrentFolder) {
    MaintSheet sheet;
    const std::wstring before = CurrentDirectory();
    OnDialog(sheet, root + L"\\b\\abc\\b", [&](HWND dialog) {
        const std::vector<std::wstring> drives = Entries(dialog, kJobDriveList);
        for (size_t i = 0; i < drives.size(); ++i) {
            SCOPED_TRACE(Narrow(drives[i]));
            Choose(dialog, kJobDriveList, static_cast<int>(i));
            std::wstring expected = Lower(before);
            if (expected[0] != drives[i][0]) expected = drives[i].substr(0, 2) + L"\\";
            if (expected.size() > 3 && expected.back() == L'\\') expected.pop_back();
            EXPECT_EQ(Text(dialog, kJobFolderShown), expected);
            EXPECT_EQ(SendDlgItemMessageW(dialog, kJobFolderList, LB_GETTOPINDEX, 0, 0), 0) << "scrolled to the top";
            EXPECT_EQ(CurrentDirectory(), before) << "the process's current directory, while the dialog is open";
        }
    }, IDCANCEL);
}

TEST_F(JobFolder, FolderThatCannotBeReachedKeepsTheList) {
    MaintSheet sheet;
    const std::wstring start = root + L"\\b\\abc\\b";
    OnDialog(sheet, start, [&](HWND dialog) {
        const std::vector<std::wstring> before = Entries(dialog, kJobFolderList);
        RemoveDirectoryW((start + L"\\x").c_str());
        DoubleClick(dialog, IndexOf(dialog, L"x"));
        EXPECT_EQ(Entries(dialog, kJobFolderList), before);
        CreateDirectoryW((start + L"\\x").c_str(), nullptr);
    });
}

// A folder on a share is kept whole, its root \\server\share one entry of
// the list, and so is one on a drive, its root c:\ with its backslash:
// the list's components, a double click on one of them, and the folder OK
// takes. (Wine lists no subfolders of a share's folder: only the
// components are compared.)
TEST_F(JobFolder, FoldersOnAShareAndOnADriveAreSplitAndJoinedWhole) {
    WineShare share(L"qzjobserver", L"jobs", {L"sub", L"sub\\deeper"});
    ASSERT_FALSE(share.root.empty()) << "a share of Wine's";
    const std::wstring onShare = share.root + L"\\sub\\deeper";
    const std::wstring onDrive = Lower(root + L"\\b\\abc");
    const size_t base = Components(root).size();
    const std::wstring drive = onDrive.substr(0, 2);
    const struct {
        const char* name;
        std::wstring start;
        int clicked;  // the component double-clicked, or -1
        std::vector<std::wstring> components;
        std::wstring taken;
    } cases[] = {
        {"a share's folder", onShare, -1, {L"\\\\qzjobserver\\jobs", L"sub", L"deeper"},
         L"\\\\qzjobserver\\jobs\\sub\\deeper"},
        {"a component of it", onShare, 1, {L"\\\\qzjobserver\\jobs", L"sub"}, L"\\\\qzjobserver\\jobs\\sub"},
        {"the share's root", onShare, 0, {L"\\\\qzjobserver\\jobs"}, L"\\\\qzjobserver\\jobs"},
        {"a drive's folder", onDrive, -1, Components(onDrive), onDrive},
        {"a component of it", onDrive, static_cast<int>(base), Components(onDrive.substr(0, onDrive.rfind(L'\\'))),
         onDrive.substr(0, onDrive.rfind(L'\\'))},
        {"the drive's root", onDrive, 0, {drive + L"\\"}, drive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + Narrow(c.start));
        MaintSheet sheet;
        const std::wstring before = CurrentDirectory();
        const INT_PTR result = OnDialog(sheet, c.start, [&](HWND dialog) {
            if (c.clicked >= 0) DoubleClick(dialog, c.clicked);
            const std::vector<std::wstring> entries = Entries(dialog, kJobFolderList);
            const std::vector<LPARAM> data = ItemData(dialog, kJobFolderList);
            ASSERT_GE(entries.size(), c.components.size());
            const size_t last = c.components.size() - 1;
            for (size_t i = 0; i <= last; ++i) {
                EXPECT_EQ(entries[i], c.components[i]) << i;
                EXPECT_EQ(data[i], MAKELPARAM(i, i == last ? kItemCurrentFolder : kItemPathComponent)) << i;
            }
            EXPECT_EQ(Selection(dialog, kJobFolderList), static_cast<int>(last));
            EXPECT_EQ(Text(dialog, kJobFolderShown), c.taken.size() == 2 ? c.taken + L"\\" : c.taken);
            EXPECT_EQ(CurrentDirectory(), before) << "the process's current directory, while the dialog is open";
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(std::wstring(sheet.shared.jobFolderPath), c.taken);
    }
}

// The paths the job folder's calls reached (its own seam) and the folders
// the walk of a stored folder opened, one a link as the walk's seam judges
// it (Wine makes no junction or mount point), and the drive whose root the
// drive seam reports a network one (Wine reports one only for a network
// file system). The sheet's thread alone.
std::vector<std::wstring> g_reached, g_walked;
std::wstring g_linkFolder, g_remoteRoot;

DWORD ReachedAttributes(const wchar_t* path) {
    g_reached.push_back(Lower(path));
    return GetFileAttributesW(path);
}
LRESULT ReachedList(HWND list, UINT flags, const wchar_t* pattern) {
    g_reached.push_back(Lower(pattern));
    return SendMessageW(list, LB_DIR, flags, reinterpret_cast<LPARAM>(pattern));
}
constexpr JobFolderFileCalls kReachedCalls = {ReachedAttributes, ReachedList};

DWORD WalkedFolder(const wchar_t* folder, DWORD attributes) {
    g_walked.push_back(Lower(folder));
    return Lower(folder) == g_linkFolder ? attributes | FILE_ATTRIBUTE_REPARSE_POINT : attributes;
}

UINT RemoteDrive(const wchar_t* root, UINT kind) { return Lower(root) == g_remoteRoot ? DRIVE_REMOTE : kind; }

// Whether a path names the place or lies below it; a place without a
// drive is a server, reached by a path that names it in any form.
bool Reaches(const std::wstring& path, const std::wstring& place) {
    if (place.find(L':') == std::wstring::npos) return path.find(place) != std::wstring::npos;
    return path.compare(0, place.size(), place) == 0 && (path.size() == place.size() || path[place.size()] == L'\\');
}

// The job folder the printer's items name, which any user may set, as an
// administrator's process opens it from the page: a share in either form,
// a local folder behind a link, or a network drive (its letter alone, or a
// folder of it), is reached by no call, neither as the folder is prepared
// nor by the dialog, which opens at the temporary folder instead; a plain
// local folder is opened. The process's current directory stays as it
// was, while the dialog is open and after. Wine's Z: (its file system's
// root) stands for a network drive: it exists, so that a letter taken
// would be listed, and the fallback lies on another drive.
TEST_F(JobFolder, AStoredFolderIsReachedOnlyWhenLocalAndWithoutLinks) {
    WineShare share(L"qzstoredserver", L"jobs", {L"sub"});
    ASSERT_FALSE(share.root.empty()) << "a share of Wine's";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring fallback = LongPath(temp);
    ASSERT_NE(Lower(fallback.substr(0, 2)), L"z:") << "the fallback lies on another drive than Z:";
    const struct {
        const char* name;
        std::wstring stored;
        std::wstring unreached;  // no call names it or what lies below it (Reaches)
        std::wstring link;       // the folder the walk's seam judges a link
        std::wstring opened;
        std::wstring remote{};   // the root of the drive the drive seam reports a network one
    } cases[] = {
        {"a share", L"\\\\qzstoredserver\\jobs\\sub", L"qzstoredserver", L"", fallback},
        {"a share named through \\\\?\\UNC", L"\\\\?\\UNC\\qzstoredserver\\jobs\\sub", L"qzstoredserver", L"", fallback},
        {"a local folder behind a link", root + L"\\b\\abc", Lower(root + L"\\b\\abc"), Lower(root + L"\\b"), fallback},
        {"a network drive's letter alone", L"Z:", L"z:", L"", fallback, L"z:\\"},
        {"a folder of a network drive", root + L"\\b\\abc", Lower(root + L"\\b\\abc"), L"", fallback,
         Lower(root.substr(0, 3))},
        {"a plain local folder", root + L"\\b\\abc", L"", L"", root + L"\\b\\abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaintSheet sheet;
        SetModelText(sheet.printer(), L"TempFilePath", c.stored);
        g_reached.clear();
        g_walked.clear();
        g_linkFolder = c.link;
        g_remoteRoot = c.remote;
        const JobFolderFileCalls* calls = SetJobFolderFileCalls(&kReachedCalls);
        const HeldFolderAttributes walk = SetHeldFolderAttributes(WalkedFolder);
        const DriveKindSeam kinds = SetDriveKindSeam(RemoteDrive);
        const std::wstring before = CurrentDirectory();
        std::wstring shown = Lower(c.opened);
        if (shown.back() == L'\\') shown.pop_back();
        OnPage(sheet, [&](HWND page) { Click(page, kMaintJobFolder); },
               {{ModalKind::kDialog, [&](ModalWindow& dialog) {
                     EXPECT_EQ(Text(dialog.window, kJobFolderShown), shown);
                     EXPECT_EQ(CurrentDirectory(), before) << "while the dialog is open";
                     if (c.unreached.empty()) {
                         EXPECT_FALSE(MoveFileW(c.stored.c_str(), (c.stored + L"-moved").c_str()))
                             << "its folders held while the dialog first lists it";
                     }
                     dialog.Press(IDCANCEL);
                 }}});
        SetDriveKindSeam(kinds);
        SetHeldFolderAttributes(walk);
        SetJobFolderFileCalls(calls);
        EXPECT_EQ(CurrentDirectory(), before) << "after the dialog";
        EXPECT_EQ(std::wstring(sheet.shared.jobFolderPath), c.opened);
        if (!c.unreached.empty()) {
            for (const auto& path : g_reached) EXPECT_FALSE(Reaches(path, c.unreached)) << Narrow(path);
            for (const auto& path : g_walked) EXPECT_FALSE(Reaches(path, c.unreached)) << Narrow(path);
            EXPECT_FALSE(g_reached.empty()) << "the seam saw the dialog's calls";
        }
        if (!c.link.empty()) {
            EXPECT_NE(std::find(g_walked.begin(), g_walked.end(), c.link), g_walked.end());
        }
        if (c.unreached.empty()) {
            EXPECT_NE(std::find(g_reached.begin(), g_reached.end(), Lower(c.opened) + L"\\*.*"), g_reached.end())
                << "listed by its full pattern";
            EXPECT_TRUE(MoveFileW(c.stored.c_str(), (c.stored + L"-moved").c_str())) << "let go after the dialog";
            MoveFileW((c.stored + L"-moved").c_str(), c.stored.c_str());
        }
        DeleteModelText(sheet.printer(), L"TempFilePath");
    }
}

// A later opening in the same sheet judges the printer's folder again
// while the sheet still holds it, whether the first was left by OK or by
// Cancel: a folder of its path made a link since (the walk's seam judging
// the one above it a link from then on) gives way to the temporary folder,
// and nothing at or below it is reached; still plain, it is held again
// while the dialog lists it. A share the user moved to at the first
// opening is the user's own choice, and is listed again as it is.
TEST_F(JobFolder, ALaterOpeningJudgesThePrintersFolderAgain) {
    WineShare share(L"qzchosenserver", L"jobs", {L"sub"});
    ASSERT_FALSE(share.root.empty()) << "a share of Wine's";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring fallback = LongPath(temp);
    // A folder as the dialog shows it: lower case, no final backslash.
    auto bare = [](std::wstring path) {
        if (!path.empty() && path.back() == L'\\') path.pop_back();
        return Lower(path);
    };
    const std::wstring stored = root + L"\\b\\abc", link = Lower(root + L"\\b");
    const struct {
        const char* name;
        int firstClose;
        std::wstring chosen;  // moved to at the first opening; empty: none
        std::wstring link;    // judged a link from the second opening on
        std::wstring second;  // the folder the second opening lists
    } cases[] = {
        {"kept by OK, then a link", IDOK, L"", link, fallback},
        {"left by Cancel, then a link", IDCANCEL, L"", link, fallback},
        {"still plain", IDOK, L"", L"", stored},
        {"a share chosen at the first opening", IDOK, share.root + L"\\sub", link, share.root + L"\\sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaintSheet sheet;
        SetModelText(sheet.printer(), L"TempFilePath", stored);
        g_reached.clear();
        g_walked.clear();
        g_linkFolder.clear();
        const JobFolderFileCalls* calls = SetJobFolderFileCalls(&kReachedCalls);
        const HeldFolderAttributes walk = SetHeldFolderAttributes(WalkedFolder);
        OnPage(sheet,
               [&](HWND page) {
                   Click(page, kMaintJobFolder);
                   g_reached.clear();
                   g_walked.clear();
                   g_linkFolder = c.link;
                   Click(page, kMaintJobFolder);
               },
               {{ModalKind::kDialog,
                 [&](ModalWindow& dialog) {
                     EXPECT_EQ(Text(dialog.window, kJobFolderShown), bare(stored)) << "the first opening";
                     if (!c.chosen.empty()) FillFolderList(dialog.window, c.chosen.c_str());
                     dialog.Press(c.firstClose);
                 }},
                {ModalKind::kDialog, [&](ModalWindow& dialog) {
                     EXPECT_EQ(Text(dialog.window, kJobFolderShown), bare(c.second)) << "the second opening";
                     if (c.second == stored && MoveFileW(stored.c_str(), (stored + L"-moved").c_str())) {
                         ADD_FAILURE() << "its folders are held while the second opening lists it";
                         MoveFileW((stored + L"-moved").c_str(), stored.c_str());
                     }
                     dialog.Press(IDCANCEL);
                 }}});
        SetHeldFolderAttributes(walk);
        SetJobFolderFileCalls(calls);
        EXPECT_EQ(bare(sheet.shared.jobFolderPath), bare(c.second));
        if (c.second == fallback) {
            for (const auto& path : g_reached) EXPECT_FALSE(Reaches(path, link)) << Narrow(path);
            for (const auto& path : g_walked) EXPECT_FALSE(Reaches(path, Lower(stored))) << Narrow(path);
            EXPECT_NE(std::find(g_walked.begin(), g_walked.end(), link), g_walked.end()) << "judged again";
        }
        if (c.second == stored) {
            EXPECT_TRUE(MoveFileW(stored.c_str(), (stored + L"-moved").c_str())) << "let go after the dialog";
            MoveFileW((stored + L"-moved").c_str(), stored.c_str());
        }
        DeleteModelText(sheet.printer(), L"TempFilePath");
    }
}

TEST_F(JobFolder, MonitoringSwitchAndWhenQtmSettingIsWritten) {
    const struct {
        const char* name;
        bool offAtStart;
        int close;
        long long writtenAtOnce;  // after the click, before the dialog ends
        long long written;        // after it ended
        int enabledAfter, offAfter;
    } cases[] = {{"switched off, OK", false, IDOK, -1, 1, 0, 1},
                 {"switched off, Cancel", false, IDCANCEL, -1, 0, 1, 0},
                 {"switched on, OK", true, IDOK, 0, 0, 1, 0},
                 {"switched on, Cancel", true, IDCANCEL, 0, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaintSheet sheet;
        RemoveQtmSetting(sheet.printer());
        sheet.shared.statusToolFlag = c.offAtStart ? 0 : 1;
        sheet.shared.monitoringOff = c.offAtStart ? 1 : 0;
        if (c.offAtStart) SetQtmSetting(sheet.printer(), 1);
        std::vector<ModalDriver::Step> boxes;
        if (!c.offAtStart)
            boxes.push_back([](ModalWindow& box) {
                EXPECT_EQ(box.text, DemoText(2516));
                EXPECT_EQ(box.caption, DemoText(2515));
                box.Press(IDOK);
            });
        OnDialog(sheet, root, [&](HWND dialog) {
            EXPECT_EQ(IsChecked(dialog, kJobMonitoringOff), c.offAtStart);
            EXPECT_EQ(IsEnabled(dialog, kJobPreferences), !c.offAtStart);
            RemoveQtmSetting(sheet.printer());
            Click(dialog, kJobMonitoringOff);
            EXPECT_EQ(QtmSetting(sheet.printer()), c.writtenAtOnce);
            EXPECT_EQ(IsEnabled(dialog, kJobPreferences), c.offAtStart);
            EXPECT_EQ(IsEnabled(dialog, kJobProgressCheck), c.offAtStart);
            EXPECT_EQ(IsChecked(dialog, kJobProgressCheck), c.offAtStart);
            EXPECT_EQ(sheet.data().TestJobOptions(dmflags::job::kProgressMonitor) != 0, c.offAtStart);
        }, c.close, boxes);
        EXPECT_EQ(QtmSetting(sheet.printer()), c.written);
        EXPECT_EQ(sheet.shared.statusToolFlag, c.enabledAfter);
        EXPECT_EQ(sheet.shared.monitoringOff, c.offAfter);
        RemoveQtmSetting(sheet.printer());
    }
}

TEST_F(JobFolder, AMonitoringSwitchThePrinterDidNotTakeIsTold) {
    // The writes of "QTMSetting" fail from the first step on. Told is a
    // state the printer does not keep; OK then leaves the dialog open (the
    // step's OK, then the closing Cancel). A failed write that leaves the
    // wanted state stored is not told.
    const struct {
        const char* name;
        bool offAtStart;
        bool click;
        bool okInStep;
        long long storedMeanwhile;  // by another program; -1 none
        bool told;
        INT_PTR result;
        long long stored;
    } cases[] = {{"switched on, the printer keeps it off", true, true, false, -1, true, 0, 1},
                 {"switched off, OK stays open", false, true, true, -1, true, 0, 0},
                 {"Cancel, the other state stored meanwhile", false, false, false, 1, true, 0, 1},
                 {"OK, nothing changed", false, false, false, -1, false, IDOK, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings own = SettingsFor(kMaintModel);
        auto refusing = std::make_unique<RefusingMonitoringWrites>(own.record, PrinterOf(kMaintModel));
        RefusingMonitoringWrites* data = refusing.get();
        own.data = std::move(refusing);
        MaintSheet sheet(std::move(own));
        RemoveQtmSetting(sheet.printer());
        sheet.shared.statusToolFlag = c.offAtStart ? 0 : 1;
        sheet.shared.monitoringOff = c.offAtStart ? 1 : 0;
        if (c.offAtStart) SetQtmSetting(sheet.printer(), 1);
        std::vector<ModalDriver::Step> boxes;
        if (c.click && !c.offAtStart) boxes.push_back(ModalDriver::Press(IDOK));  // monitoring is switched off
        if (c.told)
            boxes.push_back([](ModalWindow& box) {
                EXPECT_EQ(box.text, DemoText(5040));
                EXPECT_EQ(box.caption, DemoText(2515));
                EXPECT_EQ(box.style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
                box.Press(IDOK);
            });
        const INT_PTR result = OnDialog(sheet, root, [&](HWND dialog) {
            data->refused = true;
            if (c.storedMeanwhile >= 0) SetQtmSetting(sheet.printer(), static_cast<DWORD>(c.storedMeanwhile));
            if (c.click) Click(dialog, kJobMonitoringOff);
            if (c.okInStep) Click(dialog, IDOK);
        }, c.result == IDOK ? IDOK : IDCANCEL, boxes);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(QtmSetting(sheet.printer()), c.stored);
        RemoveQtmSetting(sheet.printer());
    }
}

TEST_F(JobFolder, OptionBitsAreWrittenAtOnceOrOnOkAndCancelPutsThemBack) {
    const struct {
        int control;
        dmflags::JobOptionWord bit;
        bool atOnce;
    } cases[] = {{kJobOptionCheck, dmflags::job::kJobFolderOption, true},
                 {kJobProgressCheck, dmflags::job::kProgressMonitor, true},
                 {kJobNetworkCheck, dmflags::job::kNetworkPrinter, false},
                 {kJobExtraCheckFirst, dmflags::job::kJobFolderExtra1, false},
                 {kJobExtraCheckFirst + 1, dmflags::job::kJobFolderExtra2, false},
                 {kJobExtraCheckFirst + 2, dmflags::job::kJobFolderExtra3, false}};
    for (const auto& c : cases) {
        for (int close : {IDOK, IDCANCEL}) {
            SCOPED_TRACE(testing::Message() << c.control << (close == IDOK ? " OK" : " Cancel"));
            MaintSheet sheet;
            sheet.shared.statusToolFlag = 1;
            ASSERT_EQ(sheet.data().TestJobOptions(c.bit), 0);
            OnDialog(sheet, root, [&](HWND dialog) {
                ASSERT_TRUE(IsEnabled(dialog, c.control));
                Click(dialog, c.control);
                EXPECT_EQ(sheet.data().TestJobOptions(c.bit) != 0, c.atOnce);
            }, close);
            EXPECT_EQ(sheet.data().TestJobOptions(c.bit) != 0, close == IDOK);
        }
    }
    // The boxes show the record's bits as the dialog opens; 2513 shows bit 1
    // of the option flags and is not the user's.
    MaintSheet sheet(kMaintModel, [](CDevMode& d) {
        d.SetJobOptions(dmflags::job::kJobFolderOption | dmflags::job::kNetworkPrinter | dmflags::job::kJobFolderExtra1 |
                        dmflags::job::kJobFolderExtra3);
        d.SetOptionFlags(dmflags::option::kJobFolderFlag);
    });
    sheet.shared.statusToolFlag = 1;
    OnDialog(sheet, root, [&](HWND dialog) {
        EXPECT_TRUE(IsChecked(dialog, kJobOptionCheck));
        EXPECT_TRUE(IsChecked(dialog, kJobNetworkCheck));
        EXPECT_TRUE(IsChecked(dialog, kJobExtraCheckFirst));
        EXPECT_FALSE(IsChecked(dialog, kJobExtraCheckFirst + 1));
        EXPECT_TRUE(IsChecked(dialog, kJobExtraCheckFirst + 2));
        EXPECT_TRUE(IsChecked(dialog, kJobOptionFlagCheck));
        EXPECT_FALSE(IsEnabled(dialog, kJobOptionFlagCheck));
    }, IDCANCEL);
}

TEST_F(JobFolder, ProgressBoxFollowsMonitoringAndTheRecord) {
    const struct {
        const char* name;
        bool monitoring;
        DWORD sourceState, commWord;
        bool shown, enabled, checked;
    } cases[] = {{"monitoring on", true, 0, 0, true, true, true},
                 {"monitoring off", false, 0, 0, true, false, false},
                 {"fixed by the source state", true, dmflags::source_state::kProgressFixed, 0, false, false, true},
                 {"hidden by the comm word", true, 0, dmflags::comm::kProgressHidden, false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaintSheet sheet(kMaintModel, [&](CDevMode& d) {
            d.SetJobOptions(dmflags::job::kProgressMonitor);
            if (c.sourceState) d.ChangeSourceState(c.sourceState, 1);
            d.SetCommWord(c.commWord);
        });
        sheet.shared.statusToolFlag = c.monitoring ? 1 : 0;
        OnDialog(sheet, root, [&](HWND dialog) {
            EXPECT_EQ(IsShown(dialog, kJobProgressCheck), c.shown);
            EXPECT_EQ(IsEnabled(dialog, kJobProgressCheck), c.enabled);
            EXPECT_EQ(IsChecked(dialog, kJobProgressCheck), c.checked);
        }, IDCANCEL);
    }
}

// Waits for the end of the processes of a program (by file name) that this
// process started; false when one still runs after the bound. A program
// that ended before the look has nothing left to wait for.
bool ChildrenEnded(const wchar_t* fileName, DWORD boundMs) {
    std::vector<HANDLE> running;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry = {sizeof entry};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID != GetCurrentProcessId() || _wcsicmp(entry.szExeFile, fileName) != 0) continue;
        if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID)) running.push_back(process);
    }
    CloseHandle(snapshot);
    bool ended = true;
    for (HANDLE process : running) {
        ended = WaitForSingleObject(process, boundMs) == WAIT_OBJECT_0 && ended;
        CloseHandle(process);
    }
    return ended;
}

TEST_F(JobFolder, PreferencesStartTheStatusWindowProgram) {
    constexpr DWORD kProgramEndMs = 120000;
    ToolLibraryAnswer tool;
    tool.Report(1, 2);
    MaintSheet sheet;
    sheet.shared.statusToolFlag = 1;
    StandinLogCapture log;
    OnDialog(sheet, root, [&](HWND dialog) { Click(dialog, kJobPreferences); }, IDCANCEL);
    // The program has written all its lines once it has ended: the log is
    // read then, not while a loaded machine may still be starting it.
    ASSERT_TRUE(ChildrenEnded(L"QZSRUN01.EXE", kProgramEndMs))
        << "the status window's program still runs, or the processes could not be listed";
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "QZSRUN01 file| /E"), 1)
        << "the status window's program, asked for its preferences; the stand-ins logged: "
        << ::testing::PrintToString(lines);
    // Without a tool for the printer the button does nothing: no argument
    // file is made, which a start would follow.
    tool.Report(0, 2);
    StandinLogCapture quiet;
    const std::vector<std::wstring> before = ArgumentFiles();
    OnDialog(sheet, root, [&](HWND dialog) { Click(dialog, kJobPreferences); }, IDCANCEL);
    EXPECT_TRUE(ArgumentFilesSince(before).empty());
    EXPECT_TRUE(ChildrenEnded(L"QZSRUN01.EXE", kProgramEndMs));
    EXPECT_EQ(quiet.Count({"QZSRUN01 start"}), 0u);
}

TEST_F(JobFolder, ListsDrawTheirPicturesTransparently) {
    MaintSheet sheet;
    OnDialog(sheet, root + L"\\b\\abc\\b", [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kJobFolderList);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP surface = CreateCompatibleBitmap(screen, 200, 16);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, surface);
        const int current = Selection(dialog, kJobFolderList);
        const int level = LOWORD(ItemData(dialog, kJobFolderList)[static_cast<size_t>(current)]);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_LISTBOX;
        item.CtlID = kJobFolderList;
        item.itemID = static_cast<UINT>(current);
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = list;
        item.hDC = dc;
        item.rcItem = {0, 0, 200, 16};
        SendMessageW(dialog, WM_DRAWITEM, kJobFolderList, reinterpret_cast<LPARAM>(&item));
        // The open folder's picture (16 x 12, centred) after the indent: its
        // blue corner shows the list's background, its body is drawn.
        const int x = (level + 1) * 4, y = 2;
        EXPECT_EQ(GetPixel(dc, x, y), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(GetPixel(dc, x + 8, y + 8), RGB(255, 240, 180));
        SelectObject(dc, old);
        DeleteObject(surface);
        DeleteDC(dc);
    }, IDCANCEL);
}

}  // namespace
