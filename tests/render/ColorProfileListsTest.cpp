// The settings object's colour profiles over the profiles of
// fixtures/icc/profiles.toml in the prefix's colour folder (which also
// holds the system's sRGB profile): the lists and their flags, the
// preferred printer profile, the defaults, short and long names, and the
// colour-management modes.
#include <gtest/gtest.h>

#include <windows.h>
#include <icm.h>

#include <cwchar>
#include <string>
#include <utility>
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

// Whether a pair's printer profile is to be replaced by the default one:
// not for a pair not in use (whose automatic bit and name go); for an empty
// or unlisted name; for a listed one chosen automatically; not when any
// profile is allowed (0x4); for one without the driver's mark 0x1; for one
// with 0x1 and 0x8 (QZLUT7). QZLUT3 is listed without 0x1. The lists are
// built first: a name is looked up in them before they are made sure of.
TEST(ColorProfileLists, WhichPairTakesTheDefaultPrinterProfile) {
    ColourFolder folder;
    using namespace profile_pair;
    const struct {
        const char* name;
        DWORD pair, flags;
        const wchar_t* profile;
        int result;
    } cases[] = {
        {"pair 1 not in use", kPair1, kAutomatic1, L"QZLUT7.ICM", 0},
        {"pair 2 not in use", kPair2, kAutomatic2, L"QZLUT7.ICM", 0},
        {"pair 3 not in use", kPair3, kAutomatic3, L"QZLUT7.ICM", 0},
        {"no name", kPair1, kPair1, L"", 1},
        {"not listed", kPair1, kPair1, L"QZNOSUCH.ICM", 1},
        {"chosen automatically", kPair2, kPair2 | kAutomatic2, L"QZLUT3.ICM", 1},
        {"any profile allowed", kPair3, kPair3 | kAnyProfile, L"QZLUT3.ICM", 0},
        {"without the driver's mark", kPair1, kPair1, L"QZLUT3.ICM", 1},
        {"the driver's preferred table", kPair1, kPair1, L"QZLUT7.ICM", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = SettingsOn(DemoPrinter());
        ASSERT_EQ(s->EnsureColorProfileLists(1), 1);
        s->SetColorManagementFlags(c.flags);
        const int pair = c.pair == kPair1 ? 0 : c.pair == kPair2 ? 1 : 2;
        const size_t at = 640 + 32 * pair;
        const std::wstring profile(c.profile);
        for (size_t k = 0; k < 16; ++k) s.Put<WCHAR>(at + 2 * k, k < profile.size() ? profile[k] : 0);
        EXPECT_EQ(s->CheckDestinationProfilePair(c.pair), c.result);
        if ((c.flags & c.pair) == 0) {
            EXPECT_EQ(s->GetColorManagementFlags() & (kAutomatic1 << pair), 0u) << "the automatic bit goes";
            EXPECT_EQ(s.At<WCHAR>(at), 0) << "and the name";
        }
    }
}

// A special printer profile (0x40 or 0x80 without 0x10: QZLUT7) sets its
// pair's intent to 2; one with the media mark 0x10 (QZDRVMD) keeps it.
TEST(ColorProfileLists, ASpecialPrinterProfileSetsItsIntent) {
    ColourFolder folder;
    for (const auto& [profile, intent] : {std::pair{L"QZLUT7.ICM", 2u}, std::pair{L"QZDRVMD.ICM", 3u}}) {
        for (int pair = 0; pair < 3; ++pair) {
            SCOPED_TRACE(testing::Message() << "pair " << pair + 1);
            Settings s = SettingsOn(DemoPrinter());
            ASSERT_EQ(s->EnsureColorProfileLists(1), 1);
            for (int k = 0; k < 3; ++k) s.Put<DWORD>(736 + 4 * k, 3);
            if (pair == 0) s->ApplyDestinationProfile1(profile);
            if (pair == 1) s->ApplyDestinationProfile2(profile);
            if (pair == 2) s->ApplyDestinationProfile3(profile);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(s.At<DWORD>(736 + 4 * k), k == pair ? intent : 3u)
                    << std::string(profile, profile + wcslen(profile)) << ", intent " << k + 1;
        }
    }
}

// A profile with the driver tag alone (0x80, no table number 0x40, no
// media 0x10: QZDRVN) is special too: 2 for its pair, 3 for the others.
TEST(ColorProfileLists, ADriverTagAloneMakesAProfileSpecial) {
    ColourFolder folder;
    for (int pair = 0; pair < 3; ++pair) {
        SCOPED_TRACE(testing::Message() << "pair " << pair + 1);
        Settings s = SettingsOn(DemoPrinter());
        ASSERT_EQ(s->EnsureColorProfileLists(1), 1);
        ASSERT_EQ(PrinterFlags(*s, L"QZDRVN.ICM") & 0xD0, 0x80u) << "the driver tag alone";
        EXPECT_EQ(s->IsDestinationProfileSpecial(L"QZDRVN.ICM"), 1);
        for (int k = 0; k < 3; ++k) s.Put<DWORD>(736 + 4 * k, 3);
        if (pair == 0) s->ApplyDestinationProfile1(L"QZDRVN.ICM");
        if (pair == 1) s->ApplyDestinationProfile2(L"QZDRVN.ICM");
        if (pair == 2) s->ApplyDestinationProfile3(L"QZDRVN.ICM");
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s.At<DWORD>(736 + 4 * k), k == pair ? 2u : 3u) << "intent " << k + 1;
    }
}

// Without the system's sRGB profile (flag 0x4) the default source profile
// is the first listed one of the other names of flag 0x2 (a copy named
// "AdobeRGB1998.icc"), else the list's first entry, read back by its index.
// A profile that lists before the named one shows that it was chosen by
// its name, not by its place.
TEST(ColorProfileLists, DefaultSourceProfileWithoutSrgb) {
    ColourFolder folder;
    wchar_t colour[MAX_PATH] = {};
    DWORD size = sizeof colour;
    ASSERT_TRUE(GetColorDirectoryW(nullptr, colour, &size));
    const std::wstring srgb = std::wstring(colour) + L"\\sRGB Color Space Profile.icm";
    const std::wstring aside = TempFolder() + L"qz-srgb-aside.icm";
    const std::wstring adobe = std::wstring(colour) + L"\\AdobeRGB1998.icc";
    const std::wstring first = std::wstring(colour) + L"\\0QZFIRST.ICM";
    ASSERT_TRUE(CopyFileW((std::wstring(QZ_ICC_DIR) + L"\\QZMONTR.ICM").c_str(), first.c_str(), FALSE));
    ASSERT_TRUE(MoveFileExW(srgb.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    struct PutBack {
        std::wstring from, to, adobe, first;
        ~PutBack() {
            DeleteFileW(adobe.c_str());
            DeleteFileW(first.c_str());
            MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
        }
    } putBack{aside, srgb, adobe, first};
    for (bool withAdobe : {true, false}) {
        SCOPED_TRACE(withAdobe ? "with a profile named AdobeRGB1998.icc" : "with none of the named ones");
        if (withAdobe)
            ASSERT_TRUE(CopyFileW((std::wstring(QZ_ICC_DIR) + L"\\QZMONTR.ICM").c_str(), adobe.c_str(), FALSE));
        else
            DeleteFileW(adobe.c_str());
        Settings s = SettingsOn(DemoPrinter());
        ASSERT_EQ(s->EnsureColorProfileLists(1), 1);
        ASSERT_EQ(SourceIndex(*s, L"sRGB Color Space Profile.icm"), -1);
        wchar_t expected[MAX_PATH] = {};
        if (withAdobe) {
            ASSERT_GT(SourceIndex(*s, L"AdobeRGB1998.icc"), 0) << "the named profile is not the first listed";
            wcscpy(expected, L"AdobeRGB1998.icc");
        } else {
            ASSERT_GT(s->GetSourceProfileCount(0), 1);
            s->GetSourceProfileFileName(0, expected, MAX_PATH, 0);
        }
        wchar_t name[MAX_PATH] = {};
        EXPECT_EQ(s->GetDefaultSourceProfile(name, MAX_PATH), 1);
        EXPECT_EQ(_wcsicmp(name, expected), 0) << std::wstring(name).size();
    }
}

// Two driver table profiles of the same date (QZLUT7 and a copy): the later
// in the list's order is the preferred one (0x8 and 0x1).
TEST(ColorProfileLists, EqualDatesPreferTheLaterListed) {
    ColourFolder folder;
    wchar_t colour[MAX_PATH] = {};
    DWORD size = sizeof colour;
    ASSERT_TRUE(GetColorDirectoryW(nullptr, colour, &size));
    const std::wstring twin = std::wstring(colour) + L"\\QZLUT7B.ICM";
    ASSERT_TRUE(CopyFileW((std::wstring(QZ_ICC_DIR) + L"\\QZLUT7.ICM").c_str(), twin.c_str(), FALSE));
    Settings s = SettingsOn(DemoPrinter());
    ASSERT_EQ(s->EnsureColorProfileLists(1), 1);
    const int first = PrinterIndex(*s, L"QZLUT7.ICM"), second = PrinterIndex(*s, L"QZLUT7B.ICM");
    DeleteFileW(twin.c_str());
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const wchar_t* later = first > second ? L"QZLUT7.ICM" : L"QZLUT7B.ICM";
    const wchar_t* earlier = first > second ? L"QZLUT7B.ICM" : L"QZLUT7.ICM";
    EXPECT_EQ(PrinterFlags(*s, later) & 0x9, 0x9u);
    EXPECT_EQ(PrinterFlags(*s, earlier) & 0x9, 0u);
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
