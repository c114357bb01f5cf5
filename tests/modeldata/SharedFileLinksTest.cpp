// The user custom file and the watermark file of the shared data folder,
// which every user may change, when a user made one a second name of
// another file: the spooler's loads (the upgrade, the printer events) keep
// no copy of that other file and write nothing into it.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modeldata/ModelData.h"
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

}  // namespace
