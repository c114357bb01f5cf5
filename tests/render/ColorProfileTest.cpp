// The colour-profile id of the settings handle: the profile the settings
// name is opened from the system's colour folder and its driver's tags
// read. The profiles come from fixtures/icc/profiles.toml.
#include <gtest/gtest.h>

#include <windows.h>
#include <icm.h>

#include <algorithm>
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

// A file of the given name in the system's colour folder while this lives.
class FolderProfile {
public:
    FolderProfile(const wchar_t* source, std::wstring path) : m_path(std::move(path)) {
        EXPECT_TRUE(CopyFileW((std::wstring(QZ_ICC_DIR) + L"\\" + source).c_str(), m_path.c_str(), FALSE));
    }
    ~FolderProfile() { DeleteFileW(m_path.c_str()); }

private:
    std::wstring m_path;
};

std::wstring ColorFolder() {
    wchar_t folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    EXPECT_TRUE(GetColorDirectoryW(nullptr, folder, &size));
    return folder;
}

// The way from the colour folder up to its drive's root and down to path.
std::wstring FromColorFolder(const std::wstring& path) {
    const std::wstring folder = ColorFolder();
    std::wstring up;
    for (size_t at = 3; at <= folder.size(); at = folder.find(L'\\', at) + 1) {
        up += L"..\\";
        if (folder.find(L'\\', at) == std::wstring::npos) break;
    }
    return up + path.substr(3);
}

int ProfileIdOf(const wchar_t* shortName, DWORD* flags) {
    RequestParts parts = PartsFor(DemoPrinter());
    PokeAt<DWORD>(parts.record, 748, 0x200);
    std::memcpy(parts.record.data() + 640, shortName, wcslen(shortName) * sizeof(wchar_t));
    Handle handle(DemoPrinter(), parts);
    EXPECT_NE(handle.get(), nullptr);
    if (handle.get() == nullptr) return kNoProfileId;
    *flags = handle.record()->flags;
    return handle.record()->profileId;
}

// The long names of the printer's profile table are files of the colour
// folder. A name that leads out of it, with no 8.3 form (the file is
// missing) and longer than twelve characters, is not added to the table.
TEST(ColorProfile, ANameLeadingOutOfTheColorFolderIsNotAddedToTheTable) {
    Settings s = SettingsOn(DemoPrinter());
    FreshUserFile fresh(*s);
    wchar_t name[MAX_PATH] = L"..\\..\\..\\..\\..\\Users\\Public\\longprofilename.icm";
    EXPECT_EQ(s->ToShortProfileName(name), 0);
    EXPECT_STREQ(name, L"..\\..\\..\\..\\..\\Users\\Public\\longprofilename.icm");
    wchar_t longName[MAX_PATH];
    EXPECT_EQ(s->GetProfileLongName(L"VZFN0000", longName), 0) << "nothing stored";
}

// Any user may write the table in the shared file: a long name written
// there that leads out of the colour folder opens nothing, while a plain
// one still names its file.
TEST(ColorProfile, ATableNameLeadingOutOfTheColorFolderOpensNothing) {
    Settings s = SettingsOn(DemoPrinter());
    FreshUserFile fresh(*s);
    NoLeak noLeak;
    ScratchFolder scratch;
    const std::wstring outside = scratch.File(L"QZLUT7 outside.ICM");
    ASSERT_TRUE(CopyFileW((std::wstring(QZ_ICC_DIR) + L"\\QZLUT7.ICM").c_str(), outside.c_str(), FALSE));
    const std::wstring way = FromColorFolder(outside);
    {
        const std::wstring through = ColorFolder() + L"\\" + way;
        PROFILE profile{PROFILE_FILENAME, const_cast<wchar_t*>(through.c_str()),
                        static_cast<DWORD>((through.size() + 1) * sizeof(wchar_t))};
        HPROFILE opened = OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_NE(opened, nullptr) << "the way leads to the copy";
        CloseColorProfile(opened);
    }
    const wchar_t placeholder[] = L"Placeholder of a long profile name.icm";
    const wchar_t plain[] = L"QZLUT7 under a long name.ICM";
    wchar_t shortName[16];
    ASSERT_EQ(s->GetProfileShortName(placeholder, shortName, 16), 1);
    EXPECT_STREQ(shortName, L"VZFN0000");
    ASSERT_EQ(s->GetProfileShortName(plain, shortName, 16), 1);
    EXPECT_STREQ(shortName, L"VZFN0001");
    ASSERT_EQ(s->CUcf::Save(1), 1);
    wchar_t file[MAX_PATH];
    ASSERT_EQ(s->Flnx().GetUcfFilePath(file, MAX_PATH, nullptr), 1);
    std::vector<BYTE> bytes = ReadFileBytes(file);
    const auto* from = reinterpret_cast<const BYTE*>(placeholder);
    const auto at = std::search(bytes.begin(), bytes.end(), from, from + sizeof placeholder);
    ASSERT_TRUE(at != bytes.end() && bytes.end() - at >= 520 && way.size() < 260);
    std::fill(at, at + 520, BYTE{0});
    std::memcpy(&*at, way.c_str(), way.size() * sizeof(wchar_t));
    ASSERT_TRUE(WriteFileBytes(file, bytes));

    FolderProfile installed(L"QZLUT7.ICM", ColorFolder() + L"\\" + plain);
    DWORD flags = 0;
    EXPECT_EQ(ProfileIdOf(L"VZFN0000", &flags), kNoProfileId);
    EXPECT_EQ(flags & dorlan_flag::kProfileId, 0u);
    EXPECT_EQ(ProfileIdOf(L"VZFN0001", &flags), 7) << "a plain long name";
    EXPECT_NE(flags & dorlan_flag::kProfileId, 0u);
}

// The record's own name, which no table entry explains, leads out of the
// colour folder through a folder that does not exist: nothing opens.
TEST(ColorProfile, ARecordNameLeadingOutOfTheColorFolderOpensNothing) {
    const std::wstring folder = ColorFolder();
    FolderProfile planted(L"QZLUT7.ICM", folder.substr(0, folder.find_last_of(L'\\')) + L"\\QZL.ICM");
    NoLeak noLeak;
    DWORD flags = 0;
    EXPECT_EQ(ProfileIdOf(L"a\\..\\..\\QZL.ICM", &flags), kNoProfileId);
    EXPECT_EQ(flags & dorlan_flag::kProfileId, 0u);
}

}  // namespace
