// The property-sheet host of the driver library: "compstui.dll" of the
// system folder, and there our stand-in (chosen by load order:
// compstui=n,b) carrying a driver's sheet function through its reasons, the
// result and the start page; under Wine's own library (compstui=b, the
// WineSheetHost cases) the same pages still show.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <compstui.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sheetsession/CommonSheet.h"
#include "standins/uires/ResourceIds.h"
#include "tests/common/TestSupport.h"
#include "tests/common/modal/ModalDriver.h"
#include "tests/common/modal/TestSheet.h"

namespace {

using Reasons = std::vector<std::pair<WORD, ULONG_PTR>>;
using Results = std::vector<std::pair<HANDLE, LRESULT>>;
constexpr WORD kInit = PROPSHEETUI_REASON_INIT, kHeader = PROPSHEETUI_REASON_GET_INFO_HEADER,
               kSetResult = PROPSHEETUI_REASON_SET_RESULT, kDestroy = PROPSHEETUI_REASON_DESTROY;
// INIT arrives with UserData still 0, and each later reason is expected to carry this value, so
// the reason lists below start with {kInit, 0} and go on with kUser.
constexpr ULONG_PTR kUser = kTestSheetUserData;

// GetSystemDirectoryW gives the folder without a closing backslash, so one is put in before the
// name.
std::wstring SystemFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

// The stand-in's reason lines of the log, in order.
std::vector<std::string> ReasonLines(const StandinLogCapture& log) {
    std::vector<std::string> reasons;
    // The prefix is 16 characters long, so the name starts at index 16 and runs to the next space:
    // "compstui reason INIT ..." gives "INIT". With no further space, find answers npos and substr
    // simply stops at the end of the line.
    for (const std::string& line : log.Lines())
        if (line.rfind("compstui reason ", 0) == 0) reasons.push_back(line.substr(16, line.find(' ', 16) - 16));
    return reasons;
}

// Both pages, one after the other, then OK.
void ExpectBothPagesThenOk(ModalDriver& driver) {
    // The first handler only turns to page index 1 and leaves the sheet open; the second meets the
    // same sheet again and closes it. A property sheet creates a page when it is first shown and
    // applies only created pages, so the visit to both is what gives callers two applies.
    driver
        .Expect(ModalKind::kSheet,
                [](ModalWindow& sheet) {
                    EXPECT_EQ(sheet.PageCount(), 2);
                    EXPECT_NE(sheet.Control(IDC_TEST_NAME), nullptr);
                    sheet.ChoosePage(1);
                })
        .Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
            EXPECT_NE(sheet.Control(IDC_TEST_PORTRAIT), nullptr);
            sheet.Press(IDOK);
        });
}

// gtest builds a new fixture for each test, so the run record and the log capture start fresh and
// the exact counts below hold whatever ran before.
class SheetHost : public testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        ASSERT_TRUE(SystemStandinPlaced(L"compstui.dll"));
        run.resources = TestSheetResources();
        ASSERT_NE(run.resources, nullptr);
    }
    // The call returns only after the sheet has closed, so a test must set up its ModalDriver and
    // the expectations before it. The function gets the address of run as its LPARAM and records
    // there what it was asked.
    LONG Show(DWORD* result) {
        return RunCommonPropertySheet(nullptr, TestSheetFunction, reinterpret_cast<LPARAM>(&run), result,
                                      LoadCommonSheetLibrary());
    }
    TestSheetRun run;
    StandinLogCapture log;
};

TEST_F(SheetHost, TheLibraryOfTheSystemFolderIsTheStandIn) {
    ModuleOwner library = LoadCommonSheetLibrary();
    ASSERT_TRUE(library);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(library.get(), path, MAX_PATH);
    // Windows paths ignore case, hence lstrcmpiW: the loader may spell the folder differently from
    // GetSystemDirectoryW.
    EXPECT_EQ(lstrcmpiW(path, SystemFile(L"compstui.dll").c_str()), 0) << std::wstring(path).size();
    // The load order chose the stand-in: it logs the call.
    run.initAnswer = 0;
    DWORD result = 0;
    // An INIT answer of 0 already ends the call with a negative value, so the log can be read
    // without a sheet or a driver. The library is moved into the call, which is why its path was
    // taken before.
    EXPECT_LT(RunCommonPropertySheet(nullptr, TestSheetFunction, reinterpret_cast<LPARAM>(&run), &result, std::move(library)), 0);
    EXPECT_EQ(log.Count({"compstui CommonPropertySheetUIW owner"}), 1u);
}

TEST_F(SheetHost, WithoutTheLibraryOrItsEntryTheAnswerIsMinusOne) {
    // 77 is a marker: where the host's entry cannot be called, the caller's result must stay as it
    // was. A refusal by the sheet function is different and sets it to 0.
    DWORD result = 77;
    EXPECT_EQ(RunCommonPropertySheet(nullptr, TestSheetFunction, reinterpret_cast<LPARAM>(&run), &result, ModuleOwner()), -1);
#if defined(_WIN64)
    ModuleOwner other(LoadLibraryW((ProgramFolder() + L"QZTOOL64.DLL").c_str()));
#else
    ModuleOwner other(LoadLibraryW((ProgramFolder() + L"QZTOOL32.DLL").c_str()));
#endif
    // The module has to load, or the call below would only repeat the empty-owner case instead of
    // trying a real library that lacks the entry.
    ASSERT_TRUE(other);
    EXPECT_EQ(
        RunCommonPropertySheet(nullptr, TestSheetFunction, reinterpret_cast<LPARAM>(&run), &result, std::move(other)),
        -1);
    EXPECT_EQ(result, 77u);
    // No recorded reason means the sheet function was not called at all, not even for INIT or
    // DESTROY.
    EXPECT_TRUE(run.reasons.empty());
}

TEST_F(SheetHost, OkAppliesAndHandsResultOneBack) {
    ModalDriver driver;
    ExpectBothPagesThenOk(driver);
    DWORD result = 99;
    EXPECT_EQ(Show(&result), CPSUI_OK);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    // A position of 0 means the caption begins with the title; more text may follow it.
    EXPECT_EQ(driver.seen()[0].caption.find(kTestSheetTitle), 0u) << driver.seen()[0].caption.size();
    EXPECT_EQ(result, 1u);
    // The last page's result on apply, then the sheet's outcome; UserData
    // from INIT on.
    EXPECT_EQ(run.reasons, (Reasons{{kInit, 0}, {kHeader, kUser}, {kSetResult, kUser}, {kSetResult, kUser}, {kDestroy, kUser}}));
    // The handles tell the two SET_RESULT calls apart: first the page added second, then the
    // host's own handle. The first page reports nothing here, although both pages are applied.
    EXPECT_EQ(run.results, (Results{{run.pages[1], CPSUI_OK}, {run.hostHandle, CPSUI_OK}}));
    EXPECT_EQ(run.applies, 2);
    EXPECT_EQ(ReasonLines(log), (std::vector<std::string>{"INIT", "GET_INFO_HEADER", "SET_RESULT", "SET_RESULT", "DESTROY"}));
    EXPECT_EQ(log.Count({"CPSFUNC_ADD_HPROPSHEETPAGE"}), 2u);
    EXPECT_EQ(log.Count({"CPSFUNC_SET_RESULT", "result 1"}), 1u);
    EXPECT_EQ(log.Count({"CommonPropertySheetUIW: 1 result 1"}), 1u);
}

TEST_F(SheetHost, CancelGivesCancel) {
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, ModalDriver::Press(IDCANCEL));
    DWORD result = 99;
    EXPECT_EQ(Show(&result), CPSUI_CANCEL);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    // The 99 put in beforehand is overwritten with 0. Cancel applies no page, so SET_RESULT comes
    // once, for the sheet's outcome, where OK brings two.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(run.reasons, (Reasons{{kInit, 0}, {kHeader, kUser}, {kSetResult, kUser}, {kDestroy, kUser}}));
    EXPECT_EQ(run.results, (Results{{run.hostHandle, CPSUI_CANCEL}}));
    EXPECT_EQ(run.applies, 0);
    EXPECT_EQ(ReasonLines(log), (std::vector<std::string>{"INIT", "GET_INFO_HEADER", "SET_RESULT", "DESTROY"}));
}

TEST_F(SheetHost, TheResultTheFunctionLeavesIsHandedBack) {
    // OK by itself hands back 1, so a 7 at the end can only be the value the function left.
    run.setDestroyResult = true;
    run.destroyResult = 7;
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, ModalDriver::Press(IDOK));
    DWORD result = 0;
    EXPECT_EQ(Show(&result), CPSUI_OK);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(result, 7u);
}

TEST_F(SheetHost, TheStartPageRequestOpensThatPage) {
    run.startAtSecond = true;
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
        EXPECT_NE(sheet.Control(IDC_TEST_PORTRAIT), nullptr) << "the second page shows";
        // The first page was never shown and so never created, which is why its control cannot be
        // found.
        EXPECT_EQ(sheet.Control(IDC_TEST_NAME), nullptr);
        sheet.Press(IDCANCEL);
    });
    DWORD result = 0;
    EXPECT_EQ(Show(&result), CPSUI_CANCEL);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    // The request answers 1 for a page the host knows; the test of unknown handles below gets 0
    // for the same request.
    EXPECT_EQ(run.startAnswer, 1);
    EXPECT_EQ(log.Count({"CPSFUNC_SET_HSTARTPAGE", "index 1"}), 1u);
}

TEST_F(SheetHost, ARefusalEndsWithDestroyAndNoSheet) {
    // Each row stops the sequence one step later: at INIT, at GET_INFO_HEADER, or after both
    // agreed but no page came. DESTROY is expected in all three, even after a refused INIT, and
    // already with the UserData set there.
    const struct {
        const char* name;
        LONG init, header;
        bool pages;
        Reasons reasons;
    } cases[] = {
        {"INIT refused", -1, 1, true, {{kInit, 0}, {kDestroy, kUser}}},
        {"GET_INFO_HEADER refused", 1, 0, true, {{kInit, 0}, {kHeader, kUser}, {kDestroy, kUser}}},
        {"no page added", 1, 1, false, {{kInit, 0}, {kHeader, kUser}, {kDestroy, kUser}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own record, as the reasons would otherwise pile up from one case to
        // the next.
        TestSheetRun refused;
        refused.resources = TestSheetResources();
        refused.initAnswer = c.init;
        refused.headerAnswer = c.header;
        refused.addPages = c.pages;
        // The driver expects nothing, so an empty seen() shows that no window came up during the
        // call.
        ModalDriver driver;
        DWORD result = 5;
        EXPECT_LT(RunCommonPropertySheet(nullptr, TestSheetFunction, reinterpret_cast<LPARAM>(&refused), &result,
                                         LoadCommonSheetLibrary()),
                  0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_TRUE(driver.seen().empty());
        EXPECT_EQ(refused.reasons, c.reasons);
        EXPECT_EQ(result, 0u);
    }
}

// What the host's callback answers to what it does not know.
struct Probe {
    // The host is expected to answer 0, so -1 marks a call that was never made.
    LONG_PTR unknownHandle = -1, unknownFunction = -1, unknownPage = -1;
};
Probe g_probe;

LONG CALLBACK ProbingFunction(PROPSHEETUI_INFO* info, LPARAM) {
    // DESTROY follows the refused INIT; without this return the probes would run a second time.
    if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
    g_probe.unknownHandle = info->pfnComPropSheet(reinterpret_cast<HANDLE>(0x1234), CPSFUNC_SET_RESULT, 0, 1);
    g_probe.unknownFunction = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0);
    g_probe.unknownPage = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, 0x4321, 0);
    // Refusing INIT ends the run before any sheet shows, so the test needs no driver.
    return -1;
}

TEST_F(SheetHost, UnknownHandlesAndFunctionsAnswerZero) {
    DWORD result = 0;
    EXPECT_LT(RunCommonPropertySheet(nullptr, ProbingFunction, 0, &result, LoadCommonSheetLibrary()), 0);
    EXPECT_EQ(g_probe.unknownHandle, 0);
    EXPECT_EQ(g_probe.unknownFunction, 0);
    EXPECT_EQ(g_probe.unknownPage, 0);
}

// A function that adds the test sheet's function as the print system's
// document properties add a driver's, and records its own reasons.
struct Adding {
    // Borrowed, not owned: the test points it at its own record, which must outlive the call.
    TestSheetRun* run = nullptr;
    LONG_PTR added = 0;
    Reasons reasons;
    Results results;
};
Adding g_adding;

LONG CALLBACK AddingFunction(PROPSHEETUI_INFO* info, LPARAM lParam) {
    // This function never sets UserData, so its own list is expected to hold 0 throughout, while
    // the added function keeps kUser in its list.
    g_adding.reasons.emplace_back(info->Reason, info->UserData);
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        g_adding.added = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                               reinterpret_cast<LPARAM>(TestSheetFunction),
                                               reinterpret_cast<LPARAM>(g_adding.run));
        // A failed add answers 0 and is turned into a refusal, so the refusal of the inner
        // function ends the whole call.
        return g_adding.added ? 1 : -1;
    }
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
        // Only for SET_RESULT is lParam read as a SETRESULT_INFO, hence the check of the reason
        // first.
        const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        g_adding.results.emplace_back(set->hSetResult, set->Result);
    }
    return 1;
}

TEST_F(SheetHost, AnAddedFunctionsPagesJoinTheSheet) {
    g_adding = Adding{};
    g_adding.run = &run;
    DWORD result = 0;
    {
        // The block ends this driver before the second half starts one that expects no window.
        ModalDriver driver;
        ExpectBothPagesThenOk(driver);
        EXPECT_EQ(RunCommonPropertySheet(nullptr, AddingFunction, 0, &result, LoadCommonSheetLibrary()), CPSUI_OK);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
    EXPECT_EQ(result, 1u);
    const HANDLE added = reinterpret_cast<HANDLE>(g_adding.added);
    ASSERT_NE(added, nullptr);
    // The handle given back by the add is the one the added function sees as its own host handle.
    EXPECT_EQ(run.hostHandle, added);
    // The added function: its page's result, then the sheet's outcome and
    // its end before the function that added it.
    EXPECT_EQ(run.reasons, (Reasons{{kInit, 0}, {kSetResult, kUser}, {kSetResult, kUser}, {kDestroy, kUser}}));
    EXPECT_EQ(run.results.size(), 2u);
    // Only the outer function is asked for the header; the added one goes from INIT straight to
    // the results.
    EXPECT_EQ(g_adding.reasons, (Reasons{{kInit, 0}, {kHeader, 0}, {kSetResult, 0}, {kSetResult, 0}, {kDestroy, 0}}));
    ASSERT_EQ(g_adding.results.size(), 2u);
    EXPECT_EQ(g_adding.results[0], (std::pair<HANDLE, LRESULT>{added, CPSUI_OK})) << "passed on from the added one";
    EXPECT_EQ(g_adding.results[1].second, CPSUI_OK);
    EXPECT_EQ(log.Count({"CPSFUNC_ADD_PFNPROPSHEETUIW"}), 1u);

    // An added function that refuses its INIT is ended at once; the answer is 0.
    TestSheetRun refused;
    refused.resources = run.resources;
    refused.initAnswer = -1;
    // The reset drops the reasons and the handle of the first half, so the 0 checked below is not
    // a leftover.
    g_adding = Adding{};
    g_adding.run = &refused;
    ModalDriver none;
    EXPECT_LT(RunCommonPropertySheet(nullptr, AddingFunction, 0, &result, LoadCommonSheetLibrary()), 0);
    EXPECT_TRUE(none.Done()) << none.Report();
    EXPECT_EQ(g_adding.added, 0);
    EXPECT_EQ(refused.reasons, (Reasons{{kInit, 0}, {kDestroy, kUser}}));
}

// Run with compstui=b: Wine's own library, though the stand-in lies in the
// system folder, shows the same two pages.
TEST_F(SheetHost, WineSheetHostShowsTheSamePages) {
    ModalDriver driver;
    ExpectBothPagesThenOk(driver);
    DWORD result = 0;
    EXPECT_GE(Show(&result), 0);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(log.Count({"compstui"}), 0u) << "Wine's library served";
    EXPECT_EQ(run.applies, 2);
    std::vector<WORD> reasons;
    for (const auto& reason : run.reasons) reasons.push_back(reason.first);
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), kInit), reasons.end());
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), kHeader), reasons.end());
    EXPECT_EQ(reasons.back(), kDestroy);
}

}  // namespace
