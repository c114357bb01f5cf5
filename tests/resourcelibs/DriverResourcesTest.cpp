// The resource-library classes over the demo printer's resource modules.
#include <gtest/gtest.h>

#include <string>

#include "modeldata/Flnx.h"
#include "resourcelibs/DriverResources.h"
#include "tests/common/SettingsSupport.h"

namespace {

std::wstring Demo() { return DemoPrinter(); }

// The class is looked up by name under the given module, so the answer is true only while that
// module, or a global class, has the name registered. The class data filled in is thrown away.
bool ClassOn(HMODULE module, const wchar_t* name) {
    WNDCLASSW info{};
    return GetClassInfoW(module, name, &info) != 0;
}

// Gives what follows the last backslash, so C:\a\b.dll becomes b.dll, and a path without one comes
// back whole. A null path becomes an empty string, so a caller that must tell null apart has to
// check for it first.
std::wstring FileName(const wchar_t* path) {
    std::wstring p = path ? path : L"";
    size_t slash = p.find_last_of(L'\\');
    return slash == std::wstring::npos ? p : p.substr(slash + 1);
}

}  // namespace

// One of the three objects gets an open printer handle and the others get null, so both ways of
// construction are covered.
TEST(DriverResources, OpenedByFullPathAsDataFiles) {
    std::wstring printer = Demo();
    CVXDependLangRes language(printer.c_str(), printer.c_str(), nullptr);
    CVXCommonRes common(printer.c_str(), printer.c_str(), HandleOf(printer));
    CVXPrintTicketRes ticket(printer.c_str(), printer.c_str(), nullptr);
    // The folder ends with its separator, since the file names are appended to it directly below.
    std::wstring folder = DriverFolderOf(HandleOf(printer));
#if defined(_WIN64)
    const wchar_t* names[] = {L"QZDRRS64.DLL", L"QZCMRS64.DLL", L"QZPTRS64.DLL"};
#else
    const wchar_t* names[] = {L"QZDRRS32.DLL", L"QZCMRS32.DLL", L"QZPTRS32.DLL"};
#endif
    // The order must match the names above, because one index serves both arrays.
    const CRes* all[] = {&language, &common, &ticket};
    for (int i = 0; i < 3; ++i) {
        // Fatal, because the checks after it mean nothing for a library that did not load.
        ASSERT_NE(all[i]->GetModule(), nullptr) << i;
        EXPECT_EQ(std::wstring(all[i]->GetPath()), folder + names[i]);
        // A data file: no code of it runs, and its strings read.
        EXPECT_EQ(GetProcAddress(all[i]->GetModule(), "DllMain"), nullptr);
    }
}

TEST(DriverResources, ClosedWithoutNamesOrPrinter) {
    std::wstring printer = Demo();
    // Without the second name there is not even a path, unlike the missing file further down,
    // which keeps its path.
    CVXDependLangRes noModel(printer.c_str(), nullptr, nullptr);
    EXPECT_EQ(noModel.GetModule(), nullptr);
    EXPECT_EQ(noModel.GetPath(), nullptr);
    CVXDependLangRes noPrinter(L"No such printer", L"No such printer", nullptr);
    EXPECT_EQ(noPrinter.GetModule(), nullptr);
    // A file that is not there keeps its path and loads nothing.
    CRes missing;
    missing.Open(L"C:\\nowhere\\QZMISSING.DLL");
    EXPECT_EQ(missing.GetModule(), nullptr);
    EXPECT_STREQ(missing.GetPath(), L"C:\\nowhere\\QZMISSING.DLL");
    // 400 characters are more than a path buffer of MAX_PATH (260) holds, so the kept path is cut
    // to 259 and its terminator. The same object is opened a second time here, and the new path
    // replaces the old one.
    std::wstring longPath(400, L'a');
    missing.Open(longPath.c_str());
    EXPECT_EQ(wcslen(missing.GetPath()), static_cast<size_t>(MAX_PATH - 1));
}

TEST(DriverResources, ControlClassesLiveWithTheObject) {
    std::wstring printer = Demo();
    // Declared outside the block so that the handle's value outlives the object. After the block
    // it serves only as the key under which the classes are looked up.
    HMODULE module = nullptr;
    {
        CVXRes res(printer.c_str(), printer.c_str(), HandleOf(printer));
        module = res.GetDependLangModule();
        ASSERT_NE(module, nullptr);
#if defined(_WIN64)
        // The presence of the classes is checked in the 64-bit build only; their absence after the
        // block is checked in both.
        EXPECT_TRUE(ClassOn(module, L"VXInkMeterLIB"));
        EXPECT_TRUE(ClassOn(module, L"VXTrackBarLIB"));
#endif
        // Every base points at the object its feature reads.
        EXPECT_EQ(res.m_pPropDlgRes->GetModule(), module);
        EXPECT_EQ(res.m_pCustomCtrlRes->GetModule(), module);
        EXPECT_EQ(res.m_pStampMarkRes->GetModule(), module);
        EXPECT_EQ(res.m_pHelpStringRes->GetModule(), module);
        EXPECT_EQ(res.m_pUiktxRes->GetModule(), res.GetCommonModule());
        EXPECT_EQ(res.m_nUiktxValue, 0);
    }
    EXPECT_FALSE(ClassOn(module, L"VXInkMeterLIB"));
    EXPECT_FALSE(ClassOn(module, L"VXTrackBarLIB"));

    // Deleting through a secondary base runs the whole destructor.
    CVXRes* res = new CVXRes(printer.c_str(), printer.c_str(), nullptr);
    // With several bases this pointer may differ from the start of the object, so the delete
    // relies on a virtual destructor in CHelpString to reach the whole CVXRes. No expectation
    // follows: the test only has to get through it.
    CHelpString* asHelp = res;
    delete asHelp;
}

// Each getter writes a name into the caller's buffer and returns its length without the
// terminator, 7 for "Collate". A value without a name gives 0 and an empty text.
TEST(DriverResources, DisplayNames) {
    std::wstring printer = Demo();
    CVXRes res(printer.c_str(), printer.c_str(), nullptr);
    using Getter = int (CVXRes::*)(int, wchar_t*, int);
    // Pointers to members let one loop run getters that share a signature; GetOutputQualityString
    // takes one more argument and has its own table below.
    const struct {
        Getter get;
        int value;
        const wchar_t* text;
    } cases[] = {
        {&CVXRes::GetCollateString, -1, L"Collate"},
        {&CVXRes::GetCollateString, 0, L"Uncollated"},
        {&CVXRes::GetCollateString, 2, L""},
        {&CVXRes::GetDuplexString, 2, L"Two-sided, long edge"},
        {&CVXRes::GetDuplexString, 3, L"Two-sided, short edge"},
        {&CVXRes::GetColorManagementString, 3, L"Driver color management"},
        {&CVXRes::GetOrientationString, 4, L"Rotated landscape"},
        {&CVXRes::GetOrientationString, 0, L""},
        {&CVXRes::GetOutputColorString, 1, L"Black"},
        {&CVXRes::GetOutputColorString, 2, L"Color"},
        {&CVXRes::GetRenderingIntentString, 4, L"Absolute colorimetric"},
        {&CVXRes::GetBorderlessString, 1, L"Borderless"},
        {&CVXRes::GetDestinationProfileString, 1, L"Application profile"},
        {&CVXRes::GetDestinationProfileString, -2, L""},
    };
    for (const auto& c : cases) {
        // The buffer starts as "x", so an expected empty text proves that the getter wrote the
        // terminator itself.
        wchar_t text[MAX_PATH] = L"x";
        EXPECT_EQ((res.*c.get)(c.value, text, MAX_PATH), static_cast<int>(wcslen(c.text))) << c.text;
        EXPECT_STREQ(text, c.text);
    }
    // The name depends on both numbers: value 3 is "Quality" in set 1 but "Document standard" in
    // set 2, and value -4 has a name in sets 0 and 4 but none in set 5.
    const struct {
        int value, set;
        const wchar_t* text;
    } quality[] = {{-1, 9, L"Draft"}, {-2, 0, L"Normal"}, {-3, 4, L"Fine"},   {-4, 0, L"Custom"},
                   {-4, 4, L"Custom text"}, {-4, 5, L""}, {1, 0, L"Quality"}, {2, 1, L"Quality"},
                   {3, 1, L"Quality"}, {3, 2, L"Document standard"}, {1, 4, L"Text quality"}, {0, 0, L""},
                   {4, 0, L""}, {1, 5, L""}};
    for (const auto& q : quality) {
        wchar_t text[MAX_PATH] = L"x";
        EXPECT_EQ(res.GetOutputQualityString(q.value, q.set, text, MAX_PATH), static_cast<int>(wcslen(q.text)))
            << q.value << " " << q.set;
        EXPECT_STREQ(text, q.text) << q.value << " " << q.set;
    }
    // Four characters hold three and the terminator, and the return value counts what is in the
    // buffer.
    wchar_t shortText[4];
    EXPECT_EQ(res.GetDuplexString(1, shortText, 4), 3);
    EXPECT_STREQ(shortText, L"One");

    // Any string by its id: of the PrintTicket library, and of the
    // language-dependent library (a paper name).
    const struct {
        int (CVXRes::*get)(UINT, wchar_t*, int);
        UINT id;
        const wchar_t* text;
    } strings[] = {{&CVXRes::GetPrintTicketString, 14, L"Paper source"},
                   {&CVXRes::GetPrintTicketString, 9999, L""},
                   {&CVXRes::GetLanguageString, 1, L"Letter 8 1/2 x 11 in"},
                   {&CVXRes::GetLanguageString, 9999, L""}};
    for (const auto& c : strings) {
        wchar_t text[MAX_PATH] = L"x";
        EXPECT_EQ((res.*c.get)(c.id, text, MAX_PATH), static_cast<int>(wcslen(c.text))) << c.id;
        EXPECT_STREQ(text, c.text) << c.id;
    }
}

// A common library that does not load leaves the language-dependent
// library's names out, not the PrintTicket library's.
TEST(DriverResources, LanguageNamesNeedTheCommonLibrary) {
    // Both keys name a file that does not exist, so the case holds whichever of them the build
    // reads.
    const std::wstring printer = VariantPrinter(
        L"Sheets with missing common",
        {FileKey(L"UIRESModuleCommon64", L"QZNONE64.DLL"), FileKey(L"UIRESModuleCommon", L"QZNONE32.DLL")});
    CVXRes res(printer.c_str(), printer.c_str(), nullptr);
    // These two establish the premise: the language library is loaded and only the common one is
    // absent. Otherwise the empty name below could have another cause.
    ASSERT_NE(res.GetDependLangModule(), nullptr);
    ASSERT_EQ(res.GetCommonModule(), nullptr);
    wchar_t text[MAX_PATH] = L"x";
    // With the unchanged demo printer the same id 1 gives a paper name.
    EXPECT_EQ(res.GetLanguageString(1, text, MAX_PATH), 0);
    EXPECT_STREQ(text, L"");
    EXPECT_GT(res.GetPrintTicketString(14, text, MAX_PATH), 0);
}

// A driver whose data file names no common library takes the language
// library in its place; without one of its three objects the names that
// need it are not given.
TEST(DriverResources, CommonLibraryFallsBackToTheLanguageLibrary) {
    // The null takes the keys out, where the test above names a missing file: only a key that is
    // absent leads to the language library.
    const std::wstring printer = VariantPrinter(
        L"Sheets without common", {FileKey(L"UIRESModuleCommon64", nullptr), FileKey(L"UIRESModuleCommon", nullptr)});
    CVXCommonRes common(printer.c_str(), printer.c_str(), nullptr);
    CVXDependLangRes language(printer.c_str(), printer.c_str(), nullptr);
    // Checked first because FileName turns null into an empty string, and two missing paths would
    // compare equal.
    ASSERT_NE(common.GetPath(), nullptr);
    EXPECT_EQ(FileName(common.GetPath()), FileName(language.GetPath()));
    EXPECT_NE(common.GetModule(), nullptr);
}
