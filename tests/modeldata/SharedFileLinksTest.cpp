// The user custom file and the watermark file of the shared data folder,
// which every user may change, when a user made one a second name of
// another file: the spooler's loads (the upgrade, the printer events) keep
// no copy of that other file and write nothing into it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/FileUtils.h"
#include "base/SharedFolderFile.h"
#include "modeldata/ModelData.h"
#include "modeldata/SharedDataFile.h"
#include "tests/common/TestSupport.h"

namespace {

std::wstring FolderOfFile(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

TEST(SharedFileLinks, AnOldVersionThatIsASecondNameIsNotCopied) {
    const std::wstring printerName = VariantPrinter(L"SharedFileLinks", {});
    const TestPrinterHandle printer(printerName);
    const struct {
        const char* name;
        std::function<std::wstring(PrinterModelData&)> path;
        size_t versionAt;
        std::function<void(PrinterModelData&)> load;
    } files[] = {
        {"user custom file",
         [](PrinterModelData& m) {
             wchar_t out[MAX_PATH] = {};
             return m.Flnx().GetUcfFilePath(out, MAX_PATH, nullptr) ? std::wstring(out) : std::wstring();
         },
         0,
         [](PrinterModelData& m) { m.EnsureLoaded(); }},
        {"watermark file",
         [](PrinterModelData& m) {
             wchar_t out[MAX_PATH] = {};
             return m.Flnx().GetWatFilePath(out, MAX_PATH, 2) ? std::wstring(out) : std::wstring();
         },
         2,
         [](PrinterModelData& m) {
             int marks = 0;
             m.GetMarkCount(&marks);
         }},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::wstring path;
        {
            PrinterModelData model(printerName, printer.get());
            path = f.path(model);
        }
        ASSERT_FALSE(path.empty());
        const std::wstring folder = FolderOfFile(path), other = folder + L"\\other.bin";
        for (const auto& old : FilesMatching(folder, L"*.old-version*")) DeleteFileW((folder + L"\\" + old).c_str());
        DeleteFileW(path.c_str());
        // Another file, whose version word no file of the model has.
        std::vector<BYTE> content(4096, 0x11);
        content[f.versionAt] = 0x34;
        content[f.versionAt + 1] = 0x12;
        ASSERT_TRUE(WriteFileBytes(other, content));
        ASSERT_TRUE(CreateHardLinkW(path.c_str(), other.c_str(), nullptr));

        {
            PrinterModelData model(printerName, printer.get());
            f.load(model);
        }
        EXPECT_TRUE(FilesMatching(folder, L"*.old-version*").empty()) << "nothing of the other file is copied";
        EXPECT_EQ(ReadFileBytes(other), content) << "nor written";
        DeleteFileW(path.c_str());
        DeleteFileW(other.c_str());
    }
}

// The folder the seam judges a link (a junction, which Wine cannot make).
std::wstring g_linkFolder;

DWORD JudgeLinkFolder(const wchar_t* folder, DWORD attributes) {
    return CompareStringOrdinal(folder, -1, g_linkFolder.c_str(), -1, TRUE) == CSTR_EQUAL
               ? attributes | FILE_ATTRIBUTE_REPARSE_POINT
               : attributes;
}

struct SeamReset {
    ~SeamReset() { SetFolderAttributesSeam(nullptr); }
};

std::wstring UcfPath(PrinterModelData& m) {
    wchar_t out[MAX_PATH] = {};
    return m.Flnx().GetUcfFilePath(out, MAX_PATH, nullptr) ? std::wstring(out) : std::wstring();
}

std::wstring WatPath(PrinterModelData& m) {
    wchar_t out[MAX_PATH] = {};
    return m.Flnx().GetWatFilePath(out, MAX_PATH, 2) ? std::wstring(out) : std::wstring();
}

std::vector<BYTE> SettingRecord() {
    std::vector<BYTE> record(kUserSettingSize, 0);
    PokeAt<DWORD>(record, ucf_fields::UserSettingMediaId::offset, 1);
    PokeAt<short>(record, ucf_fields::UserSettingPrintModeId::offset, 1);
    return record;
}

void AddSetting(PrinterModelData& m, const wchar_t* name) {
    std::vector<BYTE> record = SettingRecord();
    int id = 0;
    ASSERT_EQ(m.AddUserSetting(name, L"", record.data(), &id, 0), 1);
}

std::vector<std::wstring> MarkNamesOf(PrinterModelData& m) {
    std::vector<std::wstring> names;
    int presets = 0, marks = 0;
    const BYTE* table = m.GetTable();
    if (table == nullptr || !m.GetPresetCount(&presets) || !m.GetMarkCount(&marks)) return names;
    for (int i = presets; i < marks; ++i) {
        const auto* name = reinterpret_cast<const wchar_t*>(table + static_cast<size_t>(i) * kWatRecordSize +
                                                            wat_record::kName);
        names.emplace_back(name, wcsnlen(name, wat_record::kNameChars));
    }
    return names;
}

void AddMark(PrinterModelData& m, const wchar_t* name) {
    int presets = 0, users = 0;
    ASSERT_EQ(m.GetPresetCount(&presets), 1);
    ASSERT_EQ(m.GetUserCount(&users), 1);
    std::vector<BYTE> table(m.GetTable(), m.GetTable() + static_cast<size_t>(presets + users) * kWatRecordSize);
    std::vector<BYTE> mark(table.begin(), table.begin() + kWatRecordSize);
    std::memset(mark.data() + wat_record::kName, 0, wat_record::kNameChars * sizeof(wchar_t));
    std::memcpy(mark.data() + wat_record::kName, name, wcslen(name) * sizeof(wchar_t));
    PokeAt<DWORD>(mark, wat_record::kResourceId, 0);
    table.insert(table.end(), mark.begin(), mark.end());
    ASSERT_EQ(m.SetTable(table.data(), table.size()), 1);
    ASSERT_EQ(m.SetUserCount(users + 1), 1);
    ASSERT_EQ(m.SetMarkCount(presets + users + 1), 1);
    ASSERT_EQ(m.CWat::Save(), 1);
}

// The two shared files: the path of each, a record added under a name,
// and the names it holds.
struct SharedFileKind {
    const char* name;
    std::function<std::wstring(PrinterModelData&)> path;
    std::function<void(PrinterModelData&, const wchar_t*)> add;
    std::function<std::vector<std::wstring>(PrinterModelData&)> names;
};

const SharedFileKind kSharedFiles[] = {
    {"user custom file", UcfPath, AddSetting, [](PrinterModelData& m) { return UserSettingNamesOf(m); }},
    {"watermark file", WatPath, AddMark, MarkNamesOf},
};

// The loads and catch-ups of the shared files, each made to find a file of
// another user's choosing: a second name of another file under the file's
// name, or the model's folder a link (judged so through the seam). Each
// takes that as a missing file: nothing of the other file is read, and the
// other file is not written.
TEST(SharedFileLinks, TheLoadsAndCatchUpsReadNoFileThroughALink) {
    const std::wstring printerName = VariantPrinter(L"SharedFileReads", {});
    const TestPrinterHandle printer(printerName);
    enum Road { kLoad, kCatchUp };
    const struct {
        const char* name;
        Road road;
        bool folderLink;
    } roads[] = {
        {"the load, a second name", kLoad, false},
        {"the catch-up, a second name", kCatchUp, false},
        {"the load, the folder a link", kLoad, true},
    };
    const SeamReset reset;
    for (const auto& f : kSharedFiles) {
        for (const auto& r : roads) {
            SCOPED_TRACE(testing::Message() << f.name << ", " << r.name);
            SetFolderAttributesSeam(nullptr);
            std::wstring path;
            {
                PrinterModelData model(printerName, printer.get());
                path = f.path(model);
            }
            ASSERT_FALSE(path.empty());
            const std::wstring folder = FolderOfFile(path), other = folder + L"\\other.bin";
            // The other file: the model's own file with a record of its own.
            DeleteFileW(path.c_str());
            {
                PrinterModelData model(printerName, printer.get());
                f.add(model, L"Planted");
            }
            DeleteFileW(other.c_str());
            ASSERT_TRUE(MoveFileW(path.c_str(), other.c_str()));
            const std::vector<BYTE> planted = ReadFileBytes(other);

            PrinterModelData model(printerName, printer.get());
            if (r.road == kCatchUp) {
                ASSERT_TRUE(f.names(model).empty()) << "a fresh file";
                DeleteFileW(path.c_str());
            }
            if (r.folderLink) {
                ASSERT_TRUE(CopyFileW(other.c_str(), path.c_str(), FALSE));
                g_linkFolder = folder;
                SetFolderAttributesSeam(JudgeLinkFolder);
            } else {
                ASSERT_TRUE(CreateHardLinkW(path.c_str(), other.c_str(), nullptr));
            }
            if (r.road == kCatchUp) f.add(model, L"Mine");
            const std::vector<std::wstring> names = f.names(model);
            EXPECT_EQ(std::count(names.begin(), names.end(), L"Planted"), 0);
            EXPECT_EQ(ReadFileBytes(other), planted) << "the other file is not written";
            SetFolderAttributesSeam(nullptr);
            DeleteFileW(path.c_str());
            DeleteFileW(other.c_str());
        }
    }
}

// The model's folder judged a link from a moment on: emptied and made a
// mount point in place after it was held, which Wine cannot make.
bool g_madeLink = false;

DWORD JudgeMadeLink(const wchar_t* folder, DWORD attributes) {
    return g_madeLink ? JudgeLinkFolder(folder, attributes) : attributes;
}

// The model's folder, held since the first load, made a link in place:
// the next load, stamp and replacing write, each the first use after it,
// read nothing and make nothing through it; once it is a plain folder
// again, the file is found and the folder held again.
TEST(SharedFileLinks, AHeldModelFolderMadeALinkIsWalkedAgain) {
    const std::wstring printerName = VariantPrinter(L"SharedFileHeld", {});
    const TestPrinterHandle printer(printerName);
    const char text[] = "abc";
    const SeamReset reset;
    for (const auto& f : kSharedFiles) {
        SCOPED_TRACE(f.name);
        g_madeLink = false;
        SetFolderAttributesSeam(JudgeMadeLink);
        std::wstring path;
        {
            PrinterModelData model(printerName, printer.get());
            path = f.path(model);
        }
        ASSERT_FALSE(path.empty());
        const std::wstring folder = FolderOfFile(path);
        g_linkFolder = folder;
        DeleteFileW(path.c_str());
        {
            PrinterModelData model(printerName, printer.get());
            f.add(model, L"Planted");
        }
        const std::vector<BYTE> planted = ReadFileBytes(path);
        const std::vector<std::wstring> standing = FilesMatching(folder, L"*");
        const struct {
            const char* name;
            std::function<void()> use;
        } uses[] = {
            {"a load",
             [&] {
                 PrinterModelData model(printerName, printer.get());
                 const std::vector<std::wstring> names = f.names(model);
                 EXPECT_EQ(std::count(names.begin(), names.end(), L"Planted"), 0);
             }},
            {"a stamp", [&] { EXPECT_FALSE(StampOfFile(path.c_str()).present); }},
            {"a replacing write",
             [&] { EXPECT_FALSE(WriteFileReplacing(path.c_str(), {{text, 3}}, FilePlace::SharedFolder)); }},
        };
        for (const auto& u : uses) {
            SCOPED_TRACE(u.name);
            g_madeLink = false;
            ASSERT_TRUE(HoldSharedFolder((folder + L"\\").c_str()));
            g_madeLink = true;
            u.use();
            EXPECT_EQ(ReadFileBytes(path), planted) << "the file is not written";
            EXPECT_EQ(FilesMatching(folder, L"*"), standing) << "nothing made beside it";
        }
        g_madeLink = false;
        {
            PrinterModelData model(printerName, printer.get());
            const std::vector<std::wstring> names = f.names(model);
            EXPECT_EQ(std::count(names.begin(), names.end(), L"Planted"), 1) << "found again";
        }
        EXPECT_TRUE(IsHeldSharedFolder((folder + L"\\").c_str())) << "held again";
        EXPECT_TRUE(StampOfFile(path.c_str()).present);
        DeleteFileW(path.c_str());
    }
}

}  // namespace
