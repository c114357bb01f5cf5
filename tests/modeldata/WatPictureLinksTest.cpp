// The aspect of a mark whose picture file the watermark file names, which
// every merge with that mark on reads, in the spooler too: a picture
// behind a link in any folder of its path is no picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "modeldata/ModelData.h"
#include "tests/common/PlantedLinks.h"
#include "tests/common/TestSupport.h"

namespace {

// Model files of no printer: the picture needs none.
class NoPrinterModel : public CModelData {};

}  // namespace

TEST(WatermarkPictureLinks, APictureBehindALinkHasNoAspect) {
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"pictures");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring picture = folder + L"\\mark.bmp";
    ASSERT_TRUE(WriteFileBytes(picture, BitmapBytes(false, 800, 200)));
    std::vector<BYTE> record(kWatRecordSize, 0);
    std::memcpy(record.data() + wat_record::kBitmapPath, picture.c_str(), (picture.size() + 1) * sizeof(wchar_t));
    const struct {
        const char* name;
        const std::wstring* planted;
        DWORD tag;
        WORD aspect;  // 800 wide by 200 high
    } cases[] = {
        {"no link", nullptr, 0, 400},
        {"a junction at the picture's folder", &folder, kTagMountPoint, 0},
        {"a symbolic link at the scratch folder", &scratch.path(), kTagSymbolicLink, 0},
        {"a symbolic link as the picture", &picture, kTagSymbolicLink, 0},
        {"a picture in a synced folder", &picture, kTagCloud, 400},
    };
    NoPrinterModel model;
    PlantedLinks links;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        links.Clear();
        if (c.planted != nullptr) links.Plant(*c.planted, c.tag);
        EXPECT_EQ(model.ComputeAspectRatio(record.data(), 0), c.aspect);
    }
    DeleteFileW(picture.c_str());
    RemoveDirectoryW(folder.c_str());
}
