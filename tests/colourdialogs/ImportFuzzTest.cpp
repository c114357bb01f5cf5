// Export files of every shape through the import: random bytes, and an
// export file of the model with bytes of its header or records changed.
// An import either refuses the file and leaves the user custom file as it
// was, or stores records whose names are unique and usable, which the
// file on disk holds as well.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "pages/CustomSettingsDialog.h"
#include "settings/Data.h"
#include "tests/common/TestSupport.h"

namespace {

// Answers as the dialogs would: any of the three, a new name that is free.
class RandomPrompts : public ImportPrompts {
public:
    RandomPrompts(std::mt19937& random, DialogPage& page) : m_random(random), m_page(page) {}
    int NameConflict(wchar_t* pendingName) override {
        switch (m_random() % 3) {
            case 0: return kConflictOverwrite;
            case 1: {
                std::wstring name;
                do name = L"Renamed " + std::to_wstring(m_random() % 100000);
                while (m_page.data()->FindUserSetting(name.c_str()) >= 0);
                wcscpy_s(pendingName, 64, name.c_str());
                return kConflictRenamed;
            }
            default: return kConflictSkip;
        }
    }
    void MarkedRecord(const wchar_t*) override {}

private:
    std::mt19937& m_random;
    DialogPage& m_page;
};

}  // namespace

TEST(ImportFuzz, FilesOfEveryShape) {
    std::mt19937 random(20240611);
    DialogPage page(kDialogsModel);
    ScratchFolder folder;
    const std::wstring valid = folder.File(L"valid.csf"), path = folder.File(L"fuzzed.csf");
    std::vector<BYTE> own;
    {
        FreshUserFile file(*page.data());
        for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"}) AddUserSettingOf(page, name);
        wchar_t model[33] = {};
        wcsncpy_s(model, 33, page.data()->GetModelNamePtr(), 32);
        const int positions[] = {0, 1, 2};
        ASSERT_EQ(page.data()->ExportUserSettings(model, valid.c_str(), positions, 3), 1);
        own = ReadFileBytes(valid);
    }
    int imported = 0, refused = 0;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        FreshUserFile file(*page.data());
        AddUserSettingOf(page, L"Alpha");
        AddUserSettingOf(page, L"Delta");
        std::vector<BYTE> bytes;
        switch (random() % 4) {
            case 0:
                bytes.resize(random() % 6000);
                for (BYTE& b : bytes) b = static_cast<BYTE>(random());
                break;
            case 1:  // the header changed
                bytes = own;
                for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i)
                    bytes[random() % kExportHeaderSize] = static_cast<BYTE>(random());
                break;
            default:  // the records changed, their names and texts among them
                bytes = own;
                for (int i = 0, n = 1 + static_cast<int>(random() % 64); i < n; ++i)
                    bytes[kExportHeaderSize + random() % (bytes.size() - kExportHeaderSize)] = static_cast<BYTE>(random());
                if (random() % 4 == 0) bytes.resize(bytes.size() - random() % 200);
                break;
        }
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        page.data()->EnsureLoaded();
        const std::wstring user = page.data()->CUcf::GetFilePath();
        const std::vector<BYTE> before = ReadFileBytes(user);
        const std::vector<std::wstring> namesBefore = UserSettingNames(page);

        RandomPrompts prompts(random, page);
        const ImportOutcome outcome = ImportUserSettingsFile(&page.context, path.c_str(), prompts);
        if (!outcome.imported) {
            ++refused;
            EXPECT_EQ(ReadFileBytes(user), before);
            EXPECT_EQ(UserSettingNames(page), namesBefore);
            continue;
        }
        ++imported;
        EXPECT_EQ(outcome.refusal, 0);
        const std::vector<std::wstring> names = UserSettingNames(page);
        std::set<std::wstring> distinct(names.begin(), names.end());
        EXPECT_EQ(distinct.size(), names.size()) << "names stay unique";
        for (const std::wstring& name : names) {
            EXPECT_FALSE(IsBlankSettingName(name.c_str()));
            EXPECT_FALSE(IsReservedSettingName(&page.context, name.c_str()));
        }
        for (const std::wstring& name : namesBefore) EXPECT_NE(distinct.count(name), 0u) << "nothing is lost";
        page.data()->Reset();
        EXPECT_EQ(UserSettingNames(page), names) << "the file holds what memory held";
    }
    EXPECT_GT(imported, 10);
    EXPECT_GT(refused, 10);
}
