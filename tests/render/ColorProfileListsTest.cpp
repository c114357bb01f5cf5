// The settings object's colour profiles over the profiles of
// fixtures/icc/profiles.toml in the prefix's colour folder (which also
// holds the system's sRGB profile): the lists and their flags, the
// preferred printer profile, the defaults, short and long names, and the
// colour-management modes.
#include <gtest/gtest.h>

#include <windows.h>
#include <icm.h>

#include <string>
#include <vector>

#include "RenderSupport.h"
#include "settings/ColorProfiles.h"
#include "settings/Data.h"

namespace {

const wchar_t kLongName[] = L"QZ Demo Glossy Long Name.icm";
const wchar_t kTwelve[] = L"QZABCDEF.ICM";

// The fixtures (and two copies under other names) in the colour folder.
class ColourFolder {
public:
    ColourFolder() {
        wchar_t folder[MAX_PATH] = {};
        DWORD size = sizeof folder;
        EXPECT_TRUE(GetColorDirectoryW(nullptr, folder, &size));
        m_folder = folder;
        for (const wchar_t* f : {L"QZLUT7.ICM", L"QZLUT3.ICM", L"QZDRVN.ICM", L"QZDRVMD.ICM", L"QZOTHER.ICM",
                                 L"QZMONTR.ICM", L"QZCUT.ICM", L"QZDRVZ.ICM"})
            Copy(f, f);
        Copy(L"QZLUT3.ICM", kLongName);
        Copy(L"QZOTHER.ICM", kTwelve);
    }
    ~ColourFolder() {
        for (const auto& f : m_files) DeleteFileW((m_folder + L"\\" + f).c_str());
    }

private:
    void Copy(const wchar_t* from, const wchar_t* to) {
        EXPECT_TRUE(CopyFileW((std::wstring(QZ_ICC_DIR) + L"\\" + from).c_str(), (m_folder + L"\\" + to).c_str(), FALSE));
        m_files.push_back(to);
    }
    std::wstring m_folder;
    std::vector<std::wstring> m_files;
};

std::wstring Text(const wchar_t* text) { return text; }

int SourceIndex(CData& data, const wchar_t* name) {
    for (int i = 0; i < data.GetSourceProfileCount(0); ++i) {
        wchar_t file[MAX_PATH] = {};
        data.GetSourceProfileFileName(i, file, MAX_PATH, 0);
        if (_wcsicmp(file, name) == 0) return i;
    }
    return -1;
}

int PrinterIndex(CData& data, const wchar_t* name) {
    for (int i = 0; i < data.GetDestinationProfileCount(0); ++i) {
        wchar_t file[MAX_PATH] = {};
        data.GetDestinationProfileFileName(i, file, MAX_PATH, 0);
        if (_wcsicmp(file, name) == 0) return i;
    }
    return -1;
}

DWORD PrinterFlags(CData& data, const wchar_t* name) {
    const int index = PrinterIndex(data, name);
    DWORD flags = 0;
    for (DWORD bit = 1; bit <= 0x400; bit <<= 1)
        if (index >= 0 && data.TestDestinationProfileFlags(index, bit)) flags |= bit;
    return flags;
}

TEST(ColorProfileLists, FlagsAndPreferredProfile) {
    ColourFolder folder;
    Settings s = SettingsOn(DemoPrinter());
    ASSERT_EQ(s->EnsureColorProfileLists(1), 1);
    EXPECT_EQ(s->EnsureColorProfileLists(1), 3) << "built once";
    struct Case {
        const wchar_t* name;
        DWORD flags;
    };
    // 0x100 valid, 0x200 printer, 0x40 table, 0x80 driver tag, 0x400 this
    // driver, 0x10 media; 0x8 and 0x1 for the driver's media profile and
    // for the newest table profile of the driver.
    const Case cases[] = {
        {L"QZDRVMD.ICM", 0x799}, {L"QZLUT7.ICM", 0x7C9}, {L"QZLUT3.ICM", 0x7C0}, {kLongName, 0x7C0},
        {L"QZCUT.ICM", 0x7C0},   {L"QZDRVN.ICM", 0x780}, {L"QZOTHER.ICM", 0x3C0},
        // The walk of driver names stops at an empty one: the media tag is
        // read, but the profile is not the driver's.
        {L"QZDRVZ.ICM", 0x390},
    };
    for (const Case& c : cases) EXPECT_EQ(PrinterFlags(*s, c.name), c.flags) << Text(c.name).c_str();
    EXPECT_EQ(PrinterIndex(*s, L"QZMONTR.ICM"), -1) << "a display profile is a source profile only";
    const int monitor = SourceIndex(*s, L"QZMONTR.ICM");
    ASSERT_GE(monitor, 0);
    EXPECT_TRUE(s->TestSourceProfileFlags(monitor, 0x100));
    EXPECT_FALSE(s->TestSourceProfileFlags(monitor, 0x200));
    EXPECT_GE(SourceIndex(*s, L"QZLUT7.ICM"), 0) << "printer profiles are in both lists";
    // Of twelve media ids the first ten are kept.
    const int zero = PrinterIndex(*s, L"QZDRVZ.ICM");
    for (int media : {1, 10, 11, 12}) {
        s->SetMediaId(media);
        EXPECT_EQ(s->IsDestinationProfileForCurrentMedia(zero), media <= 10 ? 1 : 0) << media;
    }
    s->SetMediaId(1);
    // The system's sRGB profile is the default source profile.
    const int srgb = SourceIndex(*s, L"sRGB Color Space Profile.icm");
    ASSERT_GE(srgb, 0);
    EXPECT_TRUE(s->TestSourceProfileFlags(srgb, 0x4));
    wchar_t name[MAX_PATH] = {};
    EXPECT_EQ(s->GetDefaultSourceProfile(name, MAX_PATH), 1);
    EXPECT_EQ(_wcsicmp(name, L"sRGB Color Space Profile.icm"), 0);
    // Descriptions were asked for.
    EXPECT_EQ(s->GetDestinationProfileDescriptionByName(L"QZLUT7.ICM", name, MAX_PATH), 1);
    EXPECT_STREQ(name, L"Demo glossy, table 7");
}

TEST(ColorProfileLists, DefaultPrinterProfile) {
    ColourFolder folder;
    struct Case {
        int media;
        const wchar_t* name;
        int result;
    };
    for (const Case& c : {Case{1, L"QZDRVMD.ICM", 1}, Case{2, L"QZLUT7.ICM", 1}}) {
        Settings s = SettingsOn(DemoPrinter());
        s->SetMediaId(c.media);
        wchar_t name[MAX_PATH] = {};
        EXPECT_EQ(s->GetDefaultDestinationProfile(name, MAX_PATH, 1), c.result) << c.media;
        EXPECT_STREQ(name, c.name);
        DWORD size = 0;
        EXPECT_EQ(s->GetDestinationProfilePathForMedia(static_cast<DWORD>(c.media), nullptr, &size), 1);
        wchar_t path[MAX_PATH] = {};
        size = MAX_PATH;
        ASSERT_EQ(s->GetDestinationProfilePathForMedia(static_cast<DWORD>(c.media), path, &size), 1);
        const std::wstring text(path);
        EXPECT_EQ(text.substr(text.size() - wcslen(c.name)), c.name);
        EXPECT_GT(text.size(), wcslen(c.name));
    }
}

// A long name goes into the 16-character field in its short form and
// comes back whole; a name of exactly 12 characters is its own short form.
TEST(ColorProfileLists, ShortAndLongNames) {
    ColourFolder folder;
    Settings s = SettingsOn(DemoPrinter());
    FreshUserFile users(*s);
    s->SetDestinationColorProfile(kLongName);
    const std::wstring stored(s->GetPrinterProfile1Ptr(), wcsnlen(s->GetPrinterProfile1Ptr(), kProfileShortChars));
    EXPECT_LE(stored.size(), 12u) << std::string(stored.begin(), stored.end());
    EXPECT_NE(stored, kLongName);
    wchar_t name[MAX_PATH] = {};
    ASSERT_EQ(s->GetDestinationColorProfile(name, MAX_PATH), 1);
    EXPECT_STREQ(name, kLongName);

    s->SetDestinationColorProfile2(kTwelve);
    EXPECT_STREQ(s->GetPrinterProfile2Ptr(), kTwelve);
    ASSERT_EQ(s->GetDestinationColorProfile2(name, MAX_PATH), 1);
    EXPECT_STREQ(name, kTwelve);

}

TEST(ColorProfileLists, Modes) {
    ColourFolder folder;
    Settings s = SettingsOn(DemoPrinter());
    EXPECT_EQ(s->HasInvalidColorProfile(), 0) << "mode 0, names empty";
    s->SetColorManagementMode1(1);
    EXPECT_EQ(s->GetColorManagementMode(), 1);
    EXPECT_EQ(s->GetColorAdjustMethod(), 1);
    EXPECT_EQ(s->GetICMMethod(), 2u);
    EXPECT_EQ(s->GetColorManagementFlags() & 0x3C, 0x8);
    wchar_t name[MAX_PATH] = {};
    s->GetSourceColorProfile(name, MAX_PATH);
    EXPECT_EQ(_wcsicmp(name, L"sRGB Color Space Profile.icm"), 0);
    s->GetDestinationColorProfile(name, MAX_PATH);
    EXPECT_STREQ(name, L"QZDRVMD.ICM") << "plain paper's profile";
    EXPECT_NE(s->GetColorManagementFlags() & 0x40, 0u) << "chosen automatically";
    EXPECT_EQ(s->HasInvalidColorProfile(), 0);
    EXPECT_EQ(s->HasUsableDestinationProfile(), 1);

    s->SetColorManagementMode2(1);
    EXPECT_EQ(s->GetColorManagementMode(), 2);
    EXPECT_EQ(s->GetColorManagementFlags() & 0x38, 0x38);
    EXPECT_EQ(s->GetICMMethod(), 3u);
    s->GetDestinationColorProfile3(name, MAX_PATH);
    EXPECT_STREQ(name, L"QZDRVMD.ICM");
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(s->GetWholeDevMode()),
                                   reinterpret_cast<BYTE*>(s->GetWholeDevMode()) + kDevModeSize);
    s->SetColorManagementMode2(1);
    EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(s->GetWholeDevMode()),
                                reinterpret_cast<BYTE*>(s->GetWholeDevMode()) + kDevModeSize),
              before)
        << "mode 2 again changes nothing";

    // A printer profile of another driver is not usable unless any is.
    s->SetDestinationColorProfile(L"QZOTHER.ICM");
    s->ChangeColorManagementFlags(0x40, 0);
    EXPECT_EQ(s->HasInvalidColorProfile(), 1);
    s->ChangeColorManagementFlags(0x4, 1);
    EXPECT_EQ(s->HasInvalidColorProfile(), 0);

    s->ResetColorManagement();
    EXPECT_EQ(s->GetColorManagementMode(), 0);
    EXPECT_EQ(s->GetColorManagementFlags(), 0u);
    EXPECT_EQ(s->GetSourceProfile1Ptr()[0], 0);
    EXPECT_EQ(s->GetPrinterProfile3Ptr()[0], 0);
    EXPECT_EQ(s->GetProfileIntent1(), 2u);
}

// Profiles of random and mutated bytes build lists without a fault.
TEST(ColorProfileLists, MutatedProfiles) {
    const std::vector<BYTE> original = ReadFileBytes(std::wstring(QZ_ICC_DIR) + L"\\QZDRVMD.ICM");
    ASSERT_FALSE(original.empty());
    wchar_t folder[MAX_PATH] = {};
    DWORD size = sizeof folder;
    ASSERT_TRUE(GetColorDirectoryW(nullptr, folder, &size));
    const std::wstring path = std::wstring(folder) + L"\\QZFUZZ2.ICM";
    unsigned seed = 4711;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 60; ++round) {
        std::vector<BYTE> bytes = original;
        for (int i = 0; i < 1 + round % 5; ++i) bytes[128 + next() % (bytes.size() - 128)] = static_cast<BYTE>(next());
        if (round % 3 == 0) bytes.resize(bytes.size() - next() % 60);
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        Settings s = SettingsOn(DemoPrinter());
        s->EnsureColorProfileLists(1);
        wchar_t name[MAX_PATH] = {};
        s->GetDefaultDestinationProfile(name, MAX_PATH, 1);
    }
    DeleteFileW(path.c_str());
}

}  // namespace
