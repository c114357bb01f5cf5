#include <gtest/gtest.h>

#include "modeldata/Flnx.h"
#include "tests/common/TestSupport.h"
#include "modeldata/ToolLibrary.h"

namespace {

constexpr wchar_t kToolKey[] = L"Software\\QzStandins\\ToolLibrary";

// Scripts the tool library stand-in for one test.
class ToolScript {
public:
    // Clearing at the start as well removes values left by a run that ended before its destructor.
    // A key that isn't there just gives an ignored error code.
    ToolScript() { RegDeleteTreeW(HKEY_CURRENT_USER, kToolKey); }
    ~ToolScript() { RegDeleteTreeW(HKEY_CURRENT_USER, kToolKey); }
    void Number(const wchar_t* name, DWORD value) {
        // Creates the key when it is missing, which is the case after the constructor's delete.
        RegSetKeyValueW(HKEY_CURRENT_USER, kToolKey, name, REG_DWORD, &value, 4);
    }
    void Text(const wchar_t* name, const wchar_t* value) {
        // The size is in bytes and includes the terminator: "STATUS.DLL" is 10 characters, so 22
        // bytes.
        RegSetKeyValueW(HKEY_CURRENT_USER, kToolKey, name, REG_SZ, value,
                        static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    }
};

ToolQueryStatus Ask(const std::wstring& printerName, ToolQuery& query, bool lock = true) {
    // Printer handle and settings object end with this function, while callers read the query
    // afterwards, so its record must not depend on either.
    TestPrinterHandle printer(printerName);
    CFlnx flnx;
    flnx.Init(printerName.c_str(), printerName.c_str(), printer.get());
    return query.Run(flnx, printerName.c_str(), L"VEXOR QZ-100 Demo", lock);
}

struct AnswerCase {
    const char* name;
    int answer;  // what the library answers
    DWORD neededSize;  // 0xFFFFFFFF: the library's own
    ToolQueryStatus status;
    bool shortAnswered = false;  // a buffer shorter than the record gets the answer
};

class ToolAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(ToolAnswers, ReachEveryResultOfTheBinding) {
    ToolScript script;
    script.Number(L"Answer", static_cast<DWORD>(GetParam().answer));
    if (GetParam().neededSize != 0xFFFFFFFF) script.Number(L"NeededSize", GetParam().neededSize);
    if (GetParam().shortAnswered) script.Number(L"ShortAnswered", 1);
    ToolQuery query;
    EXPECT_EQ(Ask(DemoPrinter(), query), GetParam().status);
    if (GetParam().status == ToolQueryStatus::Answered) {
        EXPECT_EQ(query.answer(), GetParam().answer);
        ASSERT_NE(query.record(), nullptr);
    } else {
        EXPECT_EQ(query.record(), nullptr);
        // Without a record a text reads as empty, not null, so callers can use it unchecked.
        EXPECT_STREQ(query.Text(&ToolRecord::statusLibrary), L"");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ToolAnswers,
    testing::Values(AnswerCase{"Failure", -1, 0xFFFFFFFF, ToolQueryStatus::Failed},
                    AnswerCase{"NothingKnown", 0, 0xFFFFFFFF, ToolQueryStatus::NothingKnown},
                    AnswerCase{"Two", 2, 0xFFFFFFFF, ToolQueryStatus::Answered},
                    AnswerCase{"Other", 5, 0xFFFFFFFF, ToolQueryStatus::Answered},
                    AnswerCase{"NoSize", 1, 0, ToolQueryStatus::NoRecord},
                    AnswerCase{"TooSmallForTheRecord", 1, 16, ToolQueryStatus::Failed},
                    // A success over 16 bytes, fewer than a record: none
                    // of its members may be read.
                    AnswerCase{"SuccessShorterThanTheRecord", 1, 16, ToolQueryStatus::NoRecord, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolLibrary, RecordMembersAndTheCallsUnderTheLock) {
    ToolScript script;
    script.Number(L"Generation", 1);
    script.Text(L"StatusWindowProgram", L"WINDOW.EXE");
    script.Text(L"StatusLibrary", L"STATUS.DLL");
    StandinLogCapture log;
    ToolQuery query;
    ASSERT_EQ(Ask(DemoPrinter(), query), ToolQueryStatus::Answered);
    EXPECT_EQ(query.Generation(), 1);
    EXPECT_STREQ(query.Text(&ToolRecord::statusWindowProgram), L"WINDOW.EXE");
    EXPECT_STREQ(query.Text(&ToolRecord::statusLibrary), L"STATUS.DLL");
    EXPECT_STREQ(query.Text(&ToolRecord::installArgument), DemoPrinter());
    // One query makes two calls: the first passes no buffer and size 0 to learn the size, the
    // second passes the buffer and gets the answer 1.
    EXPECT_EQ(log.Count({"QZTOOL64 VSM_GetInfoW", "kind=3", "buffer=no", "size=0"}), 1u);
    EXPECT_EQ(log.Count({"QZTOOL64 VSM_GetInfoW", "kind=3", "buffer=yes", "-> 1"}), 1u);
}

TEST(ToolLibrary, MissingLibraryOrEntryPoint) {
    // One query object serves all three runs, so a failed run must leave it fit for the next. The
    // last module exists but lacks the entry point, which gives a status of its own.
    ToolQuery query;
    EXPECT_EQ(Ask(VariantPrinter(L"NoTool", {FileKey(L"QTM3ModuleI64", nullptr)}), query),
              ToolQueryStatus::NoLibrary);
    EXPECT_EQ(Ask(VariantPrinter(L"ToolAbsent", {FileKey(L"QTM3ModuleI64", L"NOTOOL64.DLL")}), query),
              ToolQueryStatus::NoLibrary);
    EXPECT_EQ(Ask(VariantPrinter(L"ToolNoEntry", {FileKey(L"QTM3ModuleI64", L"QZKAPA64.DLL")}), query),
              ToolQueryStatus::NoEntry);
}

}  // namespace
