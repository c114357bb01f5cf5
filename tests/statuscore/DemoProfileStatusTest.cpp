// The status object and the cartridge and ink names over the demo model's
// profile, driver data file and status resource libraries, in the user's
// language: CTest runs these in English and again in Japanese.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "TestSupport.h"
#include "host/PrinterInstall.h"
#include "inknames/PrnInkInfo.h"
#include "printerstatus/PrinterStatus.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "RefStringText.h"

namespace {

// The same name is spelled out again as the section heading of the script SetUp writes, so the two
// must change together.
const wchar_t kProfilePrinter[] = L"QZ Status Demo Profile";
const wchar_t kVariant[] = L"QZ Ink Names Variant";

// Only the primary language is compared, so the sublanguage plays no part.
bool Japanese() { return PRIMARYLANGID(GetUserDefaultLangID()) == LANG_JAPANESE; }
// Japanese or English, by the user's language.
const wchar_t* ByLanguage(const wchar_t* english, const wchar_t* japanese) { return Japanese() ? japanese : english; }

// Without changes only the printer name is set, dataFile is ignored and PrinterSetup's defaults
// choose the driver. With changes the printer gets a driver of its own name and its own data file,
// which keeps the edits out of the demo driver the other tests use. The report is dropped, so a
// caller learns only whether the installation worked.
bool InstallProfilePrinter(const wchar_t* name, const std::wstring& dataFile, const std::vector<DataFileChange>& changes) {
    PrinterSetup setup;
    setup.printerName = name;
    if (!changes.empty()) {
        setup.driverName = name;
        setup.dataFileName = dataFile;
        setup.changes = changes;
    }
    InstallReport report;
    return InstallPrinter(setup, report);
}

// The demo model's printer with its printer information set and its
// language's resource library as the current module, as the status
// window has them.
class DemoProfileStatus : public ::testing::Test {
protected:
    // InkNames inherits this function and googletest calls it once per suite; the static local
    // makes the installation run once per process and hands each suite the same result to assert.
    static void SetUpTestSuite() {
        static const bool installed = InstallProfilePrinter(kProfilePrinter, L"", {});
        ASSERT_TRUE(installed);
    }
    void SetUp() override {
        wchar_t expected[8] = {};
        // An unset variable returns 0 and skips the check. With "ja" the user's language must be
        // Japanese, with another value it must not be; otherwise ByLanguage would pick the wrong
        // column and a run could pass in the wrong language.
        if (GetEnvironmentVariableW(L"QZ_EXPECT_LANGUAGE", expected, 8)) {
            ASSERT_EQ(Japanese(), wcscmp(expected, L"ja") == 0) << "the locale of the run took effect";
        }
        StatusProfile().printerInfo.EndSession();
        DeleteUserTree(kStatusTree);
        m_script = TempFolder() + L"qzsc-demo-profile.vqs";
        // The script and the variable naming it are in place before the printer information is
        // set. Both outlast a test unless removed, which TearDown does.
        WriteBytes(m_script, "[printer QZ Status Demo Profile]\ndeviceid MDL:QZ-100;\nchannel 4 0x0004\n");
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", m_script.c_str());
        ASSERT_EQ(StatusProfile().printerInfo.SetPrinterInformation(kProfilePrinter, kDemoDriverName, L"FILE:", L"QZ-100",
                                                                      L"", L"", nullptr),
                  1);
        const PrinterInfoSnapshot info = StatusProfile().printerInfo.Snapshot();
        m_resourcePath = Text(info.resDllPath);
        // Loaded as a data file, the library gives its resources without any of its code being
        // run. The handle also serves the tests that look up a resource themselves.
        m_resources = LoadLibraryExW(m_resourcePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_resources, nullptr);
        m_previous = CRefString::GetResourceModule();
        CRefString::SetResourceModule(m_resources);
        // The status objects are made by m_info, so it needs the profile path before FromReply is
        // called.
        m_info.SetProfilePath(info.profile);
    }
    void TearDown() override {
        // The former module goes back before the library is freed, so the current module never
        // names a freed handle. TearDown also runs when an assertion ends SetUp early, hence the
        // null check that follows.
        CRefString::SetResourceModule(m_previous);
        if (m_resources) FreeLibrary(m_resources);
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", nullptr);
        DeleteFileW(m_script.c_str());
        StatusProfile().printerInfo.EndSession();
        DeleteUserTree(kStatusTree);
    }
    // Wraps the fields in the reply's header line and a closing form feed: "ST:04;" becomes 9 + 6
    // + 1 = 16 bytes, and the terminating zero is not counted. The caller owns the object and
    // checks it for null. The reply text is gone once this returns, so the tests need an object
    // that does not point into it.
    std::unique_ptr<CPrinterStatus> FromReply(const std::string& fields) {
        const std::string reply = "@BDC ST\r\n" + fields + "\x0C";
        return std::unique_ptr<CPrinterStatus>(m_info.CreateStatusObject(
            4, reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), 0, 0, 0));
    }

    CStatusInfo m_info;
    std::wstring m_script;
    std::wstring m_resourcePath;
    // Owned by the fixture and freed in TearDown, unlike m_previous, which is only put back.
    HMODULE m_resources = nullptr;
    HMODULE m_previous = nullptr;
};

TEST_F(DemoProfileStatus, TheLanguagesResourceLibraryIsChosen) {
    // Only the part after the last backslash is compared, as the folder depends on the
    // installation. The name varies with both the language and the width of the process.
    const std::wstring file = m_resourcePath.substr(m_resourcePath.rfind(L'\\') + 1);
#if defined(_WIN64)
    EXPECT_EQ(file, ByLanguage(L"QZSRES64.DLL", L"QZSRJA64.DLL"));
#else
    EXPECT_EQ(file, ByLanguage(L"QZSRES32.DLL", L"QZSRJA32.DLL"));
#endif
    auto out = FromReply("ST:00;ER:05;IQ:4A3C0012;WR:13;INK:0003,0004,0005,0001;");
    ASSERT_NE(out, nullptr);
    CRefString message;
    // The status yields a string id rather than a text; the language comes from the module that
    // SetUp made current.
    message.LoadString(static_cast<UINT>(out->GetMessageId()));
    EXPECT_EQ(Text(message), ByLanguage(L"Ink out", L"インク切れ"));
}

TEST_F(DemoProfileStatus, TroubleShootingFollowsTheLanguagesSection) {
    struct Case {
        const char* fields;
        int real;
        DWORD english, japanese;
        int page;
    };
    // The second reply has a page in English and none in Japanese, so its page number counts only
    // in the English run. The last has none in either language, and its 0 is never looked up.
    const Case cases[] = {
        {"ST:00;ER:05;IQ:4A3C0012;", 2, TROUBLESHOOT_TYPE_PAGE, TROUBLESHOOT_TYPE_PAGE, 11011},
        {"ST:00;ER:04;", 6, TROUBLESHOOT_TYPE_PAGE, TROUBLESHOOT_TYPE_NONE, 11012},
        {"ST:04;", 1, TROUBLESHOOT_TYPE_NONE, TROUBLESHOOT_TYPE_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        auto status = FromReply(c.fields);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetRealStatusNo(), c.real);
        TroubleDialogInfo info;
        const DWORD expected = Japanese() ? c.japanese : c.english;
        EXPECT_EQ(status->GetTroubleDialogInfo(&info), expected);
        if (expected == TROUBLESHOOT_TYPE_PAGE) {
            // Comparing with the resource found in m_resources shows that the page comes from the
            // chosen library, not merely that some page was found.
            EXPECT_EQ(info.resource, FindResourceW(m_resources, MAKEINTRESOURCEW(c.page), RT_RCDATA))
                << "the page of the language's library";
        }
    }
}

TEST_F(DemoProfileStatus, SubMessagesNameTheCartridgesConcerned) {
    struct Case {
        const char* fields;
        const wchar_t* english;
        const wchar_t* japanese;
    };
    // IQ holds two characters per ink in the order cyan, magenta, yellow, black. In 4A3C0012 the
    // third pair is 00, so yellow is to be replaced; in 4A3C2812 only the last, 0x12 = 18, is
    // reported low; RERE4ARE names all but yellow. The fourth case has every level at 00 but swaps
    // the first and last INK values, and only magenta and yellow, whose values sit in their usual
    // places, are named.
    const Case cases[] = {
        {"ST:00;ER:05;IQ:4A3C0012;WR:13;INK:0003,0004,0005,0001;", L"Replace these ink cartridges:\r\nYellow QZ10Y\r\n",
         L"次のインクカートリッジを交換してください:\r\nイエロー QZ10Y\r\n"},
        {"ST:04;IQ:4A3C2812;WR:13;INK:0003,0004,0005,0001;", L"Ink is low in:\r\nBlack QZ10BK/QZ20BK\r\n",
         L"インク残量が少なくなっています:\r\nブラック QZ10BK/QZ20BK\r\n"},
        {"ST:00;ER:05;IQ:RERE4ARE;INK:0003,0004,0005,0001;",
         L"These ink cartridges must be replaced:\r\nCyan QZ10C\r\nMagenta QZ10M\r\nBlack QZ10BK/QZ20BK\r\n",
         L"次のインクカートリッジは交換が必要です:\r\nシアン QZ10C\r\nマゼンタ QZ10M\r\nブラック QZ10BK/QZ20BK\r\n"},
        {"ST:00;ER:05;IQ:00000000;INK:0001,0004,0005,0003;",
         L"Replace these ink cartridges:\r\nMagenta QZ10M\r\nYellow QZ10Y\r\n",
         L"次のインクカートリッジを交換してください:\r\nマゼンタ QZ10M\r\nイエロー QZ10Y\r\n"},
        {"ST:04;", L"The printer can print.", L"印刷できます。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        auto status = FromReply(c.fields);
        ASSERT_NE(status, nullptr);
        CRefString text;
        const int length = status->GetSubMessage(text, kProfilePrinter);
        EXPECT_EQ(Text(text), ByLanguage(c.english, c.japanese));
        // The return value is the length of the text in characters, not a success flag.
        EXPECT_EQ(length, text.GetLength());
    }
    // Every ink's check bit names all four, even those that are not empty.
    const int inks = StatusProfile().inkColorCount;
    // The profile is shared by the whole process, so the count is 5 only while the reply with its
    // five pairs is read. It is restored before the first assertion, which could otherwise leave
    // the test with the changed count in place.
    StatusProfile().inkColorCount = 5;
    auto all = FromReply("ST:00;ER:05;IQ:CICICICI00;INK:0003,0004,0005,0001;");
    StatusProfile().inkColorCount = inks;
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetRealStatusNo(), 2);
    CRefString text;
    all->GetSubMessage(text, kProfilePrinter);
    EXPECT_EQ(Text(text), ByLanguage(L"Replace these ink cartridges:\r\nCyan QZ10C\r\nMagenta QZ10M\r\nYellow "
                                     L"QZ10Y\r\nBlack QZ10BK/QZ20BK\r\n",
                                     L"次のインクカートリッジを交換してください:\r\nシアン QZ10C\r\nマゼンタ "
                                     L"QZ10M\r\nイエロー QZ10Y\r\nブラック QZ10BK/QZ20BK\r\n"));
}

TEST_F(DemoProfileStatus, PercentMessageAndInkStatusAddress) {
    const int levels[] = {30};
    // Both calls pass the same single level and differ only in the last two arguments: 30 and 80
    // speak of the first cartridge, 80 and 0 of the second, which is empty.
    EXPECT_EQ(Text(PercentMessage(PercentMessageView{levels, 1, nullptr}, 30, 80)),
              ByLanguage(L"About 30% of the first cartridge remains.", L"1 本目のカートリッジの残りは約 30% です。"));
    EXPECT_EQ(Text(PercentMessage(PercentMessageView{levels, 1, nullptr}, 80, 0)),
              ByLanguage(L"The second cartridge is empty.", L"2 本目のカートリッジは空です。"));

    RegKeyWrapper debug(HKEY_CURRENT_USER, L"Software\\Vexor\\QTM3\\Debug", TRUE);
    // This value reappears as nation=81 in both expected addresses. It is stored for the user, so
    // it is deleted as soon as the address is built.
    debug.SetString(L"Debug_Nation", L"81");
    auto status = FromReply("ST:04;IQ:4A3C0012;");
    StatusReplyRecord record{};
    ASSERT_EQ(status->GetStatusData(&record), 1);
    CRefString address;
    CPrinterStatus::GetInkStatusURL(address, &record, 1);
    RegDeleteValueW(debug.GetKey(), L"Debug_Nation");
    // The hexadecimal pairs of 4A3C0012 appear in decimal: c=74, m=60, y=0, k=18. With four inks,
    // x1 and x2 are NA; the Japanese address differs by its lang=ja.
    EXPECT_EQ(Text(address),
              ByLanguage(L"https://status.invalid/ink?model=QZ100&nation=81&inks=4&c=74&m=60&y=0&k=18&x1=NA&x2=NA",
                         L"https://status.invalid/ink?model=QZ100&nation=81&lang=ja&inks=4&c=74&m=60&y=0&k=18&x1=NA&"
                         L"x2=NA"));
}

// Cartridge names: a name string of the language's library joined to the
// type text of the driver data file's "InkInfo" section.
class InkNames : public DemoProfileStatus {};

TEST_F(InkNames, NamesJoinTheStringAndTheDriversTypeText) {
    CPrnInkInfoEx names(kProfilePrinter, nullptr);
    // A marker text: the refused indexes 4 and -1 must leave the string as it was, not empty it.
    CRefString name = L"unchanged";
    ASSERT_TRUE(names.GetCartridgeName(2, name));
    EXPECT_EQ(Text(name), ByLanguage(L"Yellow cartridge QZ10Y", L"イエローカートリッジ QZ10Y"));
    ASSERT_TRUE(names.GetCartridgeName(3, name));
    EXPECT_EQ(Text(name), ByLanguage(L"Black cartridge QZ10BK/QZ20BK", L"ブラックカートリッジ QZ10BK/QZ20BK"));
    name = L"unchanged";
    EXPECT_FALSE(names.GetCartridgeName(4, name));
    EXPECT_FALSE(names.GetCartridgeName(-1, name));
    EXPECT_EQ(Text(name), L"unchanged");

    // The first argument matches the INK values of the replies above: 0001 belongs to black at
    // index 3 and 0005 to yellow at index 2. 0004 belongs to magenta, so asking for it at index 2
    // fails and leaves the text alone.
    EXPECT_TRUE(names.GetVerticalInkName(1, 3, name));
    EXPECT_EQ(Text(name), L"QZ10BK\r\nQZ20BK") << "each \"/\" starts a line";
    EXPECT_TRUE(names.GetVerticalInkName(5, 2, name));
    EXPECT_EQ(Text(name), L"QZ10Y");
    name = L"unchanged";
    EXPECT_FALSE(names.GetVerticalInkName(4, 2, name)) << "the slot holds another colour";
    EXPECT_EQ(Text(name), L"unchanged");

    // A name needs a printer, a string id and a kind, as 30665 with kind 2 gives the cyan name
    // below. Each of these calls spoils one part, and each must return null rather than half a
    // name.
    EXPECT_EQ(names.GetCardridgeTypeNum(kProfilePrinter, 30667, 16), nullptr) << "a kind without key";
    EXPECT_EQ(names.GetCardridgeTypeNum(kProfilePrinter, 30999, 4), nullptr) << "a name string that is missing";
    EXPECT_EQ(names.GetCardridgeTypeNum(L"QZ No Such Printer", 30667, 4), nullptr);
    EXPECT_EQ(names.GetCardridgeTypeNum(kProfilePrinter, 30667, 1), nullptr) << "no type text for the kind";
    wchar_t label[kVerticalTypeChars];
    EXPECT_FALSE(names.GetVifInkInfoVertical(kProfilePrinter, 16, label));
    EXPECT_FALSE(names.GetVifInkInfoVertical(L"", 0, label));

    // A module of its own names in that module's language.
#if defined(_WIN64)
    HMODULE english = LoadLibraryExW(ProgramFolderFile(L"QZSRES64.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
#else
    HMODULE english = LoadLibraryExW(ProgramFolderFile(L"QZSRES32.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
#endif
    ASSERT_NE(english, nullptr);
    {
        // Built from a module instead of a printer, the object names in English even in the
        // Japanese run. The block ends its life before the library is freed.
        CPrnInkInfo own(english);
        const wchar_t* text = own.GetCardridgeTypeNum(kProfilePrinter, 30665, 2);
        ASSERT_NE(text, nullptr);
        // The first text is compared before the next call, so the test does not rely on the
        // pointer outliving it.
        EXPECT_STREQ(text, L"Cyan cartridge QZ10C");
        const wchar_t* again = own.GetCardridgeTypeNum(kProfilePrinter, 30668, 0);
        EXPECT_STREQ(again, L"Black cartridge QZ10BK/QZ20BK");
    }
    FreeLibrary(english);
}

// A type text is read up to 126 characters and the rest dropped; a label
// whose line breaks no longer fit its room gives none.
TEST_F(InkNames, TypeTextsAreCutTo126Characters) {
    // 42 times "A/" is 84 characters, but each slash becomes a carriage return and a line feed in
    // a label: 42 x 3 = 126. One more pair makes 129, which is the case that no longer fits.
    const std::wstring slashes42 = [] {
        std::wstring text;
        for (int i = 0; i < 42; ++i) text += L"A/";
        return text;
    }();
    // Running through the alphabet shows where the cut falls: the last character kept, at index
    // 125, is V, and the first one dropped is W.
    const std::wstring letters130 = [] {
        std::wstring text;
        for (int i = 0; i < 130; ++i) text += static_cast<wchar_t>(L'A' + i % 26);
        return text;
    }();
    // The lengths lie around the limit: LC with 126 stays whole, LM with 127 loses one character
    // and LK with 130 loses four.
    ASSERT_TRUE(InstallProfilePrinter(kVariant, L"QZINKVAR.VIF",
                        {{L"InkInfo", L"LC", std::wstring(126, L'L')},
                         {L"InkInfo", L"LM", std::wstring(127, L'M')},
                         {L"InkInfo", L"DY", slashes42},
                         {L"InkInfo", L"PK", slashes42 + L"A/"},
                         {L"InkInfo", L"LK", letters130}}));
    CPrnInkInfoEx names(kVariant, nullptr);
    // The same name string is used for each kind, so only the type text after the blank varies.
    const std::wstring cyan = ByLanguage(L"Cyan cartridge ", L"シアンカートリッジ ");
    const struct {
        int kind;
        std::wstring type;
    } cases[] = {
        {5, std::wstring(126, L'L')},
        {6, std::wstring(126, L'M')},
        {9, letters130.substr(0, 126)},
    };
    wchar_t label[kVerticalTypeChars];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const wchar_t* joined = names.GetCardridgeTypeNum(kVariant, 30665, c.kind);
        // A null result is turned into "(none)", since a std::wstring must not be built from a
        // null pointer.
        EXPECT_EQ(std::wstring(joined ? joined : L"(none)"), cyan + c.type);
        // Emptied each round, so that a failed call cannot pass on the label of the round before.
        label[0] = 0;
        EXPECT_TRUE(names.GetVifInkInfoVertical(kVariant, c.kind, label));
        EXPECT_EQ(std::wstring(label), c.type);
    }
    ASSERT_TRUE(names.GetVifInkInfoVertical(kVariant, 7, label));
    EXPECT_EQ(wcslen(label), 126u) << "42 lines of one letter";
    EXPECT_EQ(std::wstring(label, 4), L"A\r\nA");
    EXPECT_FALSE(names.GetVifInkInfoVertical(kVariant, 8, label)) << "the lines no longer fit";
}

}  // namespace
