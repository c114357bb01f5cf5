// The colour-profile id of the settings handle: the profile the settings
// name is opened from the system's colour folder and its driver's tags
// read. The profiles come from fixtures/icc/profiles.toml.
#include <gtest/gtest.h>

#include <windows.h>
#include <icm.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RenderSupport.h"

namespace {

// The generated profiles in the system's colour folder while this lives.
class InstalledProfiles {
public:
    explicit InstalledProfiles(std::vector<std::wstring> files) : m_files(std::move(files)) {
        wchar_t folder[MAX_PATH] = {};
        DWORD size = sizeof folder;
        EXPECT_TRUE(GetColorDirectoryW(nullptr, folder, &size));
        m_folder = folder;
        CreateDirectoryW(m_folder.c_str(), nullptr);
        for (const auto& f : m_files)
            EXPECT_TRUE(CopyFileW((std::wstring(QZ_ICC_DIR) + L"\\" + f).c_str(), (m_folder + L"\\" + f).c_str(), FALSE))
                << std::string(f.begin(), f.end());
    }
    ~InstalledProfiles() {
        for (const auto& f : m_files) DeleteFileW((m_folder + L"\\" + f).c_str());
    }

private:
    std::vector<std::wstring> m_files;
    std::wstring m_folder;
};

TEST(ColorProfile, ProfileId) {
    struct Case {
        const wchar_t* name;
        bool profileMode;  // flag 0x200 of the DEVMODE flags at 748
        int id;
        bool flag;
    };
    const Case cases[] = {
        {L"QZLUT7.ICM", true, 7, true},      // the table number of "LUTI"
        {L"QZLUT3.ICM", true, 3, true},
        {L"QZDRVN.ICM", true, 99, true},     // the driver's, without a table or media
        {L"QZDRVMD.ICM", true, -1, false},   // the driver's, for a media
        {L"QZMONTR.ICM", true, -1, false},   // no driver tags
        {L"QZCUT.ICM", true, -1, false},     // a table tag too short for its number
        {L"QZMISSING.ICM", true, -1, false}, // no such file
        {L"QZLUT7.ICM", false, -1, false},   // profiles not in use
        {L"", true, -1, false},
    };
    InstalledProfiles installed({L"QZLUT7.ICM", L"QZLUT3.ICM", L"QZDRVN.ICM", L"QZDRVMD.ICM", L"QZMONTR.ICM",
                                 L"QZCUT.ICM"});
    NoLeak noLeak;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << ", mode " << c.profileMode);
        RequestParts parts = PartsFor(DemoPrinter());
        PokeAt<DWORD>(parts.record, 748, c.profileMode ? 0x200 : 0);
        std::memcpy(parts.record.data() + 640, c.name, wcslen(c.name) * sizeof(wchar_t));
        Handle handle(DemoPrinter(), parts);
        ASSERT_NE(handle.get(), nullptr);
        EXPECT_EQ(handle.record()->profileId, c.id);
        EXPECT_EQ((handle.record()->flags & dorlan_flag::kProfileId) != 0, c.flag);
    }
}

// The halftone code follows the profile under selector 4: the table number;
// for the driver's own profile the value of selector 1 (V2 of the render
// scenario is 9: code 6); without a profile id, 4.
TEST(ColorProfile, HalftoneCode) {
    struct Case {
        const wchar_t* name;
        DWORD code;
    };
    const Case cases[] = {{L"QZLUT7.ICM", 7}, {L"QZDRVN.ICM", 6}, {L"QZDRVMD.ICM", 4}};
    InstalledProfiles installed({L"QZLUT7.ICM", L"QZDRVN.ICM", L"QZDRVMD.ICM"});
    NoLeak noLeak;
    const std::wstring& printer = PrinterOf(L"QZDEMO-render.CFG");
    for (const Case& c : cases) {
        RequestParts parts = PartsFor(printer);
        PokeAt<DWORD>(parts.record, 748, 0x200);
        PokeAt<short>(parts.record, 344, 4);
        std::memcpy(parts.record.data() + 640, c.name, wcslen(c.name) * sizeof(wchar_t));
        Handle handle(printer, parts);
        auto* model = handle.Make<RenderModelRecord>(kStructModel);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->halftone, c.code) << std::string(c.name, c.name + wcslen(c.name));
    }
}

// Profiles of random and mutated bytes: the handle is made or refused
// without a fault, and a profile id comes only with its flag.
TEST(ColorProfile, MutatedProfiles) {
    const std::vector<BYTE> original = ReadFileBytes(std::wstring(QZ_ICC_DIR) + L"\\QZLUT7.ICM");
    ASSERT_FALSE(original.empty());
    wchar_t folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    ASSERT_TRUE(GetColorDirectoryW(nullptr, folder, &size));
    const std::wstring path = std::wstring(folder) + L"\\QZFUZZ.ICM";
    std::mt19937 random(1215);
    std::uniform_int_distribution<int> byte(0, 255);
    NoLeak noLeak;
    for (int round = 0; round < 80; ++round) {
        std::vector<BYTE> bytes = original;
        if (round % 4 == 3) {
            bytes.resize(static_cast<size_t>(byte(random)) * 2);
            for (BYTE& b : bytes) b = static_cast<BYTE>(byte(random));
        } else {
            // Mutations in the tag table and the private tags at the end.
            for (int i = 0; i < 1 + round % 6; ++i) {
                const size_t at = 128 + static_cast<size_t>(byte(random) * 7) % (bytes.size() - 128);
                bytes[at] = static_cast<BYTE>(byte(random));
            }
            if (round % 5 == 0) bytes.resize(bytes.size() - static_cast<size_t>(byte(random) % 40));
        }
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        RequestParts parts = PartsFor(DemoPrinter());
        PokeAt<DWORD>(parts.record, 748, 0x200);
        const wchar_t name[] = L"QZFUZZ.ICM";
        std::memcpy(parts.record.data() + 640, name, sizeof name);
        Handle handle(DemoPrinter(), parts);
        ASSERT_NE(handle.get(), nullptr) << round;
        const DorlanRecord* record = handle.record();
        EXPECT_EQ(record->profileId != kNoProfileId, (record->flags & dorlan_flag::kProfileId) != 0) << round;
    }
    DeleteFileW(path.c_str());
}

}  // namespace
