/*
 * Checks how a printer state holder gets a status reply by loading a status library, calling its
 * exports and unloading it again. The first group places test libraries in the driver folder,
 * steers them through environment variables and compares the calls they log with the expected
 * ones. The fallback tests cover a missing library, tool answers that rule it out, a holder
 * without a printer and the tool paths. The last group asks the demo printer's own library while
 * scripts set the printer's state. The variables and the tool library's answer must be in place
 * before the holder is queried.
 */
#include <gtest/gtest.h>

#include <memory>

#include "StatusLinkSupport.h"

namespace {

// The test status library's answer, through its process environment.
struct LibraryAnswer {
    // Declared before the variables, so the folder exists when the constructor builds a path in it
    // and is destroyed only after them.
    ScratchFolder folder;
    std::unique_ptr<ScopedVariable> reply, calls, answer, block, flag;

    LibraryAnswer() {
        calls = std::make_unique<ScopedVariable>(L"QZPS_CALLS", folder.File(L"calls.txt"));
    }
    // Writes the file before the variable names it. A second call replaces both.
    void Reply(const Bytes& bytes) {
        WriteFileBytes(folder.File(L"reply.bin"), bytes);
        reply = std::make_unique<ScopedVariable>(L"QZPS_REPLY_FILE", folder.File(L"reply.bin"));
    }
    std::vector<std::string> Calls() const {
        const Bytes bytes = ReadFileBytes(folder.File(L"calls.txt"));
        std::vector<std::string> lines;
        std::string line;
        // Only a line closed by a newline is returned; characters after the last newline are
        // dropped.
        for (BYTE b : bytes) {
            if (b == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(b);
            }
        }
        return lines;
    }
};

struct LibraryCase {
    const char* name;
    const wchar_t* library;  // placed in the driver folder
    const wchar_t* block;    // QZPS_BLOCK
    const wchar_t* answer;   // QZPS_ANSWER, or null
    int result;              // what the holder answers; -1: the reply's length
    // 1 when the second interface was used, 0 for the older one and also when no export was found.
    int mode;
    // The exact log in order; a missing release call or an additional query fails the case.
    std::vector<std::string> calls;
};

class StatusLibraryRoad : public testing::TestWithParam<LibraryCase> {};

const Bytes& InkOutReply() {
    static const Bytes reply = BinaryReply({1, 1, 0, 2, 1, 5, 15, 10, 3, 1, 0, 0, 3, 1, 40, 4, 2, 255});
    return reply;
}

TEST_P(StatusLibraryRoad, ReplyThroughTheExportsFound) {
    const LibraryCase& c = GetParam();
    ToolLibraryAnswer tool;
    tool.Report(1, 2).Text(L"StatusLibrary", c.library);
    DriverFolderFile placed(c.library, c.library);
    LibraryAnswer library;
    library.Reply(InkOutReply());
    ScopedVariable block(L"QZPS_BLOCK", c.block);
    // Set for each case, so the expected 0 in mode 0 shows that the older road does not take the
    // flag over.
    ScopedVariable flag(L"QZPS_FLAG", L"1");
    std::unique_ptr<ScopedVariable> answer;
    // Left unset for a null answer, in which case the library reports the reply's real length, as
    // the expected log lines show.
    if (c.answer) answer = std::make_unique<ScopedVariable>(L"QZPS_ANSWER", c.answer);

    std::unique_ptr<CPrinterState> state(NewPrinterState(DemoSettings().data.get()));
    ASSERT_NE(state, nullptr);
    const int expected = c.result == -1 ? static_cast<int>(InkOutReply().size()) : c.result;
    EXPECT_EQ(state->QueryStatusLibrary(), expected);
    EXPECT_EQ(state->GetStatusLibraryMode(), c.mode);
    EXPECT_EQ(state->GetStatusLibraryFlag(), c.mode == 1 ? 1u : 0u) << "the flag byte of the second interface";
    EXPECT_EQ(library.Calls(), c.calls);
    // The case with the short block expects one byte less and is left out here, because its reply
    // lacks the last ink's level.
    if (expected == static_cast<int>(InkOutReply().size())) {
        EXPECT_EQ(state->GetErrorBits(), 0x400400u);
        EXPECT_TRUE(CPrinterState::HasError(state->GetErrorBits()));
    }
    // The holder is still alive at this point, so the library has to be released by the query
    // itself and not by the holder's destruction.
    EXPECT_EQ(GetModuleHandleW(c.library), nullptr) << "the library is unloaded again";
}

const std::string kPrinter = "VEXOR QZ-100 Demo";
const std::string kLength = std::to_string(InkOutReply().size());

// The second interface is taken only when its release export is there too; QZPSNREL.DLL lacks it
// and is asked through the older one. Once the second interface has been called, the block is
// released whatever the answer was, also for 0 and -58. A negative answer reaches the caller as 0.
INSTANTIATE_TEST_SUITE_P(
    Exports, StatusLibraryRoad,
    testing::Values(
        LibraryCase{"SecondInterface", L"QZPSSTAT.DLL", L"fixed", nullptr, -1, 1,
                    {"PrGetPrinterStatus2 " + kPrinter + " -> " + kLength, "PrReleasePrinterStatus block"}},
        LibraryCase{"SecondInterfaceMovableBlock", L"QZPSSTAT.DLL", L"moveable", nullptr, -1, 1,
                    {"PrGetPrinterStatus2 " + kPrinter + " -> " + kLength, "PrReleasePrinterStatus block"}},
        // A library claiming more than its block holds is read no further.
        LibraryCase{"BlockShorterThanItsLength", L"QZPSSTAT.DLL", L"short", nullptr,
                    static_cast<int>(InkOutReply().size()) - 1, 1,
                    {"PrGetPrinterStatus2 " + kPrinter + " -> " + kLength, "PrReleasePrinterStatus block"}},
        LibraryCase{"NoReplyButABlock", L"QZPSSTAT.DLL", L"fixed", L"0", 0, 1,
                    {"PrGetPrinterStatus2 " + kPrinter + " -> 0", "PrReleasePrinterStatus block"}},
        LibraryCase{"WorkerNotStarted", L"QZPSSTAT.DLL", L"fixed", L"-58", 0, 1,
                    {"PrGetPrinterStatus2 " + kPrinter + " -> -58", "PrReleasePrinterStatus block"}},
        LibraryCase{"OlderInterfaceOnly", L"QZPSOLD.DLL", L"fixed", nullptr, -1, 0,
                    {"PrGetPrinterStatus " + kPrinter + " -> " + kLength}},
        LibraryCase{"SecondInterfaceWithoutRelease", L"QZPSNREL.DLL", L"moveable", nullptr, -1, 0,
                    {"PrGetPrinterStatus " + kPrinter + " -> " + kLength}},
        LibraryCase{"NoStatusExports", L"QZPSNONE.DLL", L"fixed", nullptr, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a library to load, or a record that names one, the holder
// answers 0 and calls nothing.
TEST(StatusLibraryFallback, NoLibraryNoCall) {
    LibraryAnswer library;
    // A usable reply is ready, so a library called by mistake would show both in the answer and in
    // the log.
    library.Reply(InkOutReply());
    struct Case {
        const char* name;
        int answer;
        const wchar_t* file;
    };
    for (const Case& c : {Case{"MissingFile", 1, L"QZPSABSENT.DLL"}, Case{"RecordNamesNone", 1, L""},
                          Case{"ToolKnowsNothing", 0, L"QZPSSTAT.DLL"}, Case{"ToolAnswersTwo", 2, L"QZPSSTAT.DLL"},
                          Case{"ToolFails", -1, L"QZPSSTAT.DLL"}}) {
        ToolLibraryAnswer tool;
        tool.Report(c.answer, 2).Text(L"StatusLibrary", c.file);
        // The library file is there in each case. For the last three it is even the one named, so
        // only the tool's answer keeps it from being used.
        DriverFolderFile placed(L"QZPSSTAT.DLL", L"QZPSSTAT.DLL");
        std::unique_ptr<CPrinterState> state(NewPrinterState(DemoSettings().data.get()));
        EXPECT_EQ(state->QueryStatusLibrary(), 0) << c.name;
        EXPECT_EQ(state->GetErrorBits(), kNoStatusField) << c.name;
    }
    // One log serves all five cases, so a call made in any of them shows here.
    EXPECT_TRUE(library.Calls().empty());
}

// A holder of no printer reaches nothing and starts nothing.
TEST(StatusLibraryFallback, HolderWithoutAPrinter) {
    const PrinterVariant variant = TestVariant();
    // The null last argument means no printer data. The flag and the stored reply then answer -1,
    // and a request answers 2, the same as for a program that could not be started.
    CPrinterState state(L"VEXOR QZ-100 Demo", L"VEXOR QZ-100 Demo", &variant, nullptr);
    EXPECT_EQ(state.QueryStatusLibrary(), 0);
    EXPECT_EQ(state.GetRequestFlag(), -1);
    EXPECT_EQ(state.LoadStoredReply(), -1);
    EXPECT_EQ(state.RequestStatus(), 2);
    // The text is there to prove that a refused request leaves the caller's buffer alone.
    wchar_t path[MAX_PATH] = L"untouched";
    EXPECT_EQ(state.GetToolPath(6, path), -1);
    EXPECT_EQ(state.GetToolPath(3, path), -1) << "only the status program and library";
    EXPECT_STREQ(path, L"untouched");
}

TEST(StatusLibraryFallback, ToolPaths) {
    ToolLibraryAnswer tool;
    tool.Report(1, 1).Programs();
    std::unique_ptr<CPrinterState> state(NewPrinterState(DemoSettings().data.get()));
    // The folder ends with its separator, since the file names are appended to it directly below.
    const std::wstring folder = DriverFolderOf(HandleOf(DemoPrinter()));
    EXPECT_EQ(std::wstring(state->GetDriverDirectory()), folder);
    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(state->GetToolPath(2, path), 3);
    EXPECT_EQ(std::wstring(path), folder + L"STATUS.EXE");
    // The tool's answer changes while the holder stays the same, and the next path follows it, so
    // the holder must not keep the earlier one.
    tool.Report(2, 2);
    EXPECT_EQ(state->GetToolPath(6, path), 2);
    EXPECT_EQ(std::wstring(path), folder + L"PLAIN.EXE");
    tool.Report(7, 2);
    // The tool answer 7 still gets a reply of its own, 4, distinct from the -1 of a holder without
    // a printer.
    EXPECT_EQ(state->GetToolPath(6, path), 4);
    // Without printer data no holder is made, so callers have to check for null.
    EXPECT_EQ(NewPrinterState(nullptr), nullptr);
}

// ------------------------------------------------------------ the real status library

struct StateCase {
    const char* name;
    const wchar_t* script;
    bool binary;
    DWORD errorBits;
    // 0x10000 says that a warning names an ink other than black.
    DWORD warningSummary;
    bool inError;
};

class RealStatusLibrary : public testing::TestWithParam<StateCase> {};

// The demo printer's own status library, asked while the simulated printer
// answers as the demo's scripts say.
TEST_P(RealStatusLibrary, AnswersForEachState) {
    const StateCase& c = GetParam();
    const std::wstring library = DriverFolderOf(HandleOf(DemoPrinter())) + L"QZSTAT64.DLL";
    HMODULE module = LoadLibraryW(library.c_str());
    ASSERT_NE(module, nullptr);
    // Both exports are needed for mode 1. They are looked up before the module is freed, and the
    // assertion waits until after it, so a failure does not leave the library loaded.
    const bool exports = GetProcAddress(module, "PrGetPrinterStatus2") && GetProcAddress(module, "PrReleasePrinterStatus");
    FreeLibrary(module);
    ASSERT_TRUE(exports) << "the status library's one-shot status exports are lost";

    ToolLibraryAnswer tool;  // the tool library names the status library QZSTAT64.DLL
    ScopedVariable script(L"QZ_VQAPI_SCRIPT", std::wstring(QZPS_STATE_SCRIPTS) + L"\\" + c.script);
    std::unique_ptr<CPrinterState> state(NewPrinterState(DemoSettings().data.get()));
    // Only a positive length is asked for, because it depends on what the library builds from the
    // script.
    EXPECT_GT(state->QueryStatusLibrary(), 0);
    EXPECT_EQ(state->GetStatusLibraryMode(), 1);
    EXPECT_EQ(state->IsBinaryReply(), c.binary);
    EXPECT_EQ(state->GetErrorBits(), c.errorBits) << std::hex << state->GetErrorBits();
    EXPECT_EQ(state->GetWarningInkSummary(), c.warningSummary);
    EXPECT_EQ(CPrinterState::HasError(state->GetErrorBits()), c.inError);
}

// The idle state comes as a text reply and the other two as binary ones, so both forms pass
// through the library. The low-ink script gives 0x2, bit 1 for ink 1; the error script gives ink 0
// empty and ink 2 unusable.
INSTANTIATE_TEST_SUITE_P(Demo, RealStatusLibrary,
                         testing::Values(StateCase{"Idle", L"idle.vqs", false, 0, 0, false},
                                         StateCase{"LowInkWarning", L"ink-low.vqs", true, 0x2, 0x10000, true},
                                         StateCase{"InkOutError", L"error.vqs", true, 0x400400, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
