/*
 * Checks how texts are read from the driver's language modules and how a module is chosen for the
 * user's language. The modules are loaded as data files from the program folder, and a holder
 * object takes the handle and frees it at its end. The fixture's tests pass the holder's handle to
 * the loaders and compare both the status code and the resulting text, since a missing string also
 * counts as success. Later tests read the language out of the version information and go through
 * printer initialisation to the module path, which needs the demo printer to be installed.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "modeldata/Flnx.h"
#include "modeldata/ResourceStrings.h"
#include "tests/common/TestSupport.h"
#include "standins/uires/ResourceIds.h"

namespace {

#if defined(_WIN64)
constexpr wchar_t kFirstModule[] = L"QZDRRS64.DLL";
constexpr wchar_t kSecondModule[] = L"QZDRRE64.DLL";
#else
constexpr wchar_t kFirstModule[] = L"QZDRRS32.DLL";
constexpr wchar_t kSecondModule[] = L"QZDRRE32.DLL";
#endif

// Mapping as data runs no code of the DLL. The altered search path is defined for absolute paths,
// so callers pass a full path. A failed load gives null, which the callers assert on before
// reading strings.
HMODULE LoadAsData(const std::wstring& path) {
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_AS_DATAFILE);
}

// The first module of the demo driver's language pair, as its owner holds it.
class ResourceModule : public testing::Test {
protected:
    CDriverUIResource resource{LoadAsData(ProgramFolder() + kFirstModule)};
    // Lends the handle: the fixture's holder keeps ownership, so a test must not free it.
    HMODULE module() const { return resource.m_module.get(); }
};

TEST_F(ResourceModule, StringsOfTheModelTables) {
    ASSERT_NE(module(), nullptr);
    struct Case {
        UINT id;
        const wchar_t* text;
    };
    // Paper id, 1500 + source-name number, 1100 or 4700 + media-name number.
    for (const Case& c : {Case{9, L"A4 210 x 297 mm"}, Case{256, L"User-Defined"}, Case{1501, L"Sheet Feeder - Borderless"},
                          Case{1100, L"Plain Paper"}, Case{4850, L"Matte Paper"}, Case{1831, L"RBY"}}) {
        // Filled beforehand, so that a loader which reports success without touching its output
        // fails the comparison.
        std::wstring text = L"stale";
        EXPECT_EQ(LoadResourceStringW(module(), text, c.id), kStringOk);
        EXPECT_EQ(text, c.text) << c.id;
    }
}

TEST_F(ResourceModule, LineFeedsBecomeBlanksAndCarriageReturnsStay) {
    std::wstring wide;
    EXPECT_EQ(LoadResourceStringW(module(), wide, IDS_TEST_TWO_LINES), kStringOk);
    EXPECT_EQ(wide, L"First line\nSecond line");
    EXPECT_EQ(LoadResourceStringFlatW(module(), wide, IDS_TEST_TWO_LINES), kStringOk);
    EXPECT_EQ(wide, L"First line Second line");
    EXPECT_EQ(LoadResourceStringFlatW(module(), wide, IDS_TEST_CRLF_LINES), kStringOk);
    // Just the line feed is exchanged, one character for one: CR LF between the two lines becomes
    // CR and a blank, and the text keeps its 23 characters.
    EXPECT_EQ(wide, L"First line\r Second line");
    std::string narrow;
    EXPECT_EQ(LoadResourceStringA(module(), narrow, IDS_TEST_CRLF_LINES), kStringOk);
    EXPECT_EQ(narrow, "First line\r\nSecond line");
    EXPECT_EQ(LoadResourceStringFlatA(module(), narrow, IDS_TEST_CRLF_LINES), kStringOk);
    EXPECT_EQ(narrow, "First line\r Second line");
}

TEST_F(ResourceModule, MissingAndOverlongStrings) {
    std::wstring wide = L"stale";
    // A missing id is no error: the status is success and the old text is replaced by an empty
    // one, so a caller has to look at the text to notice.
    EXPECT_EQ(LoadResourceStringW(module(), wide, IDS_TEST_MISSING), kStringOk);
    EXPECT_EQ(wide, L"");
    std::string narrow = "stale";
    EXPECT_EQ(LoadResourceStringA(module(), narrow, IDS_TEST_MISSING), kStringOk);
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(LoadResourceStringW(module(), wide, IDS_TEST_LONG), kStringOk);
    ASSERT_EQ(wide.size(), 4095u) << "cut to the loader's 4095 characters";
    // The last five of 4095 characters, at 4090 to 4094, show that the cut keeps the beginning of
    // the text.
    EXPECT_EQ(wide.substr(4090), L"01234");
    EXPECT_EQ(LoadResourceStringW(nullptr, wide, 9), kStringOk) << "no module: nothing";
}

TEST(StringAssign, NullTextsAreRefusedWithTheirCodes) {
    std::string narrow = "kept";
    EXPECT_EQ(AssignWideToAnsi(narrow, nullptr), kStringConversionFailed);
    // A refused null leaves the target as it was, unlike a missing resource, which empties it.
    EXPECT_EQ(narrow, "kept");
    EXPECT_EQ(AssignAnsiString(narrow, nullptr), kStringOtherFailure);
    std::wstring wide = L"kept";
    EXPECT_EQ(AssignWideString(wide, nullptr), kStringOtherFailure);
    EXPECT_EQ(wide, L"kept");
    EXPECT_EQ(AssignWideToAnsi(narrow, L"text"), kStringOk);
    EXPECT_EQ(narrow, "text");
}

TEST(ResourceHolder, FreesTheModuleItHolds) {
    HMODULE module = LoadAsData(ProgramFolder() + kFirstModule);
    ASSERT_NE(module, nullptr);
    // A second reference keeps the module loaded past the holder.
    HMODULE again = LoadAsData(ProgramFolder() + kFirstModule);
    { CDriverUIResource holder(module); }
    std::wstring text;
    LoadResourceStringW(again, text, 1100);
    EXPECT_EQ(text, L"Plain Paper");
    EXPECT_TRUE(FreeLibrary(again));
    { CDriverUIResource empty; }
}

// The module of each language says its language, which the settings object
// and the watermark file take from its version information.
TEST(ResourceModuleLanguage, TranslationOfEachModule) {
    for (auto [name, language] : {std::pair{kFirstModule, 0x0409}, std::pair{kSecondModule, 0x0411}}) {
        std::wstring path = ProgramFolder() + name;
        DWORD handle = 0, size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_GT(size, 0u) << std::string(name, name + wcslen(name));
        std::string block(size, '\0');
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
        // The value is a list of word pairs, language then code page, so one entry takes 4 bytes.
        // The pointer leads into block, which must outlive it.
        WORD* translation = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                   &length));
        ASSERT_GE(length, 4u);
        EXPECT_EQ(translation[0], language);
    }
}

// The user's language picks the module of the demo printer's language pair:
// the driver's own (English) for an English user, the second (Japanese) for
// any other. The second CTest run of this case sets a Japanese locale.
TEST(ResourceModuleLanguage, UsersLanguageSelectsTheModule) {
    if (const char* expected = std::getenv("QZ_EXPECT_LANG")) {
        // The variable has to be decimal: atoi reads "1041" as Japanese, 0x0411, but would turn
        // "0x0411" into 0.
        ASSERT_EQ(GetUserDefaultLangID(), static_cast<LANGID>(std::atoi(expected)));
    }
    TestPrinterHandle printer(DemoPrinter());
    CFlnx flnx;
    ASSERT_EQ(flnx.Init(DemoPrinter(), kDemoDriverName, printer.get()), 1);
    wchar_t path[MAX_PATH];
    ASSERT_EQ(flnx.GetUIResModulePath(path, MAX_PATH), 1);
    const bool english = LanguagesMatch(1033, GetUserDefaultLangID());
    EXPECT_TRUE(wcsstr(path, english ? kFirstModule : kSecondModule)) << path;
    CDriverUIResource resource(LoadAsData(path));
    ASSERT_NE(resource.m_module.get(), nullptr);
    std::wstring text;
    EXPECT_EQ(LoadResourceStringW(resource.m_module.get(), text, 1100), kStringOk);
    // The text proves which module was really loaded, beyond its name in the path.
    EXPECT_EQ(text, english ? L"Plain Paper" : L"\u666E\u901A\u7D19");
    EXPECT_EQ(LoadResourceStringFlatW(resource.m_module.get(), text, IDS_TEST_TWO_LINES), kStringOk);
    EXPECT_EQ(text, english ? L"First line Second line" : L"\u4E00\u884C\u76EE \u4E8C\u884C\u76EE");
}

}  // namespace
