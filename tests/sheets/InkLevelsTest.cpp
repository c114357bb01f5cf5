// The ink display of the pages over meters that record their commands: the
// set-up, the levels of replies in both layouts, the unavailable state, the
// first request as the page opens and the poll on timer 3 over the
// printer's stored request flag.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "controls/ControlLibrary.h"
#include "driverentry/PrinterState.h"
#include "sheets/InkLevels.h"
#include "tests/common/SettingsSupport.h"

namespace {

struct MeterCall {
    int control;
    int command;
    bool hasRecord;
    InkMeterRequest record;
};
std::vector<MeterCall> g_calls;

LRESULT CALLBACK RecordingMeter(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        MeterCall call{GetDlgCtrlID(window), static_cast<int>(wParam), lParam != 0, {}};
        if (lParam) {
            // Set-up commands 0 and 5 hand the short form.
            size_t size = (wParam == 0 || wParam == 5) ? sizeof(InkMeterSetup) : sizeof(InkMeterRequest);
            memcpy(&call.record, reinterpret_cast<const void*>(lParam), size);
        }
        g_calls.push_back(call);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A page with the ink display of both layouts, the meters recording: one
// per ink for up to twelve inks.
struct InkPage {
    Settings settings;
    PageSharedData shared{};
    PageContext context{settings.data.get(), &shared, nullptr, nullptr};
    HWND window = nullptr;

    explicit InkPage(const std::wstring& model = kBase) : settings(SettingsFor(model)) {
        WNDCLASSW meter{};
        meter.lpfnWndProc = RecordingMeter;
        meter.lpszClassName = L"QzSheetsRecordingMeter";
        RegisterClassW(&meter);
        shared.resourceModule = reinterpret_cast<HMODULE>(0x5000);
        window = CreatePageWindow(300, 200);
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&context));
        std::vector<int> meters = {2019, 2020};
        for (int i = 0; i < 12; ++i) meters.push_back(25000 + i);
        for (int id : meters)
            CreateWindowExW(0, L"QzSheetsRecordingMeter", L"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        for (int id : {2014, 2017, 2018, 2021, 2022})
            CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        g_calls.clear();
    }
    ~InkPage() {
        KillTimer(window, kInkTimer);
        DestroyWindow(window);
    }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(window, id)) != 0; }
    bool Visible(int id) const { return (GetWindowLongW(GetDlgItem(window, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    std::wstring TextOf(int id) const {
        wchar_t text[128] = {};
        GetWindowTextW(GetDlgItem(window, id), text, 128);
        return text;
    }
    bool TimerArmed() const { return KillTimer(window, kInkTimer) != 0; }
};

std::vector<BYTE> TextReply(const std::string& fields) {
    std::string text = "@BDC ST\r\n" + fields + "\f";
    return {text.begin(), text.end()};
}

struct ParsedState {
    CPrinterState state{L"QZ-TEST", L"QZ Test Holder", nullptr, nullptr};
    explicit ParsedState(const std::string& fields) {
        std::vector<BYTE> reply = TextReply(fields);
        state.SetReply(reply.data(), reply.size());
        state.ParseReply();
    }
};

std::vector<std::pair<int, int>> Commands() {
    std::vector<std::pair<int, int>> out;
    for (const MeterCall& c : g_calls) out.push_back({c.control, c.command});
    return out;
}

using Commands_t = std::vector<std::pair<int, int>>;

}  // namespace

TEST(InkLevels, TwoMeterSetUpAndNames) {
    InkPage page;
    // The demo model: three inks, the two-meter layout.
    ASSERT_EQ(page.settings.data->GetVariantBitCount(), 3);
    InitInkMeters(page.window, &page.context);
    ASSERT_EQ(Commands(), (Commands_t{{2019, 0}, {2020, 5}}));
    EXPECT_EQ(g_calls[0].record.kind, 1);
    EXPECT_EQ(reinterpret_cast<const InkMeterSetup&>(g_calls[0].record).module, page.shared.resourceModule);
    EXPECT_EQ(g_calls[1].record.kind, 3);
    EXPECT_EQ(page.TextOf(2021), L"QZ10BK/QZ20BK");
    EXPECT_EQ(page.TextOf(2022), L"");
}

TEST(InkLevels, TwoMeterLevelsGoToTheMetersSetUp) {
    const struct {
        const char* name;
        std::string reply;
        Commands_t commands;
        std::vector<int> disabled;
    } cases[] = {
        {"levels", "ST:04;IQ:4A1428;", {{2019, 1}, {2020, 6}}, {}},
        {"black empty, third unusable", "ST:00;ER:05;IQ:0028NA;", {{2019, 3}}, {2018, 2020, 2022}},
        {"no ink data", "ST:04;", {}, {}},
    };
    for (const auto& c : cases) {
        InkPage page;
        ParsedState parsed(c.reply);
        ShowTwoMeterLevels(page.window, &page.context, parsed.state.GetErrorBits(), &parsed.state);
        EXPECT_EQ(Commands(), c.commands) << c.name;
        for (int id : {2014, 2017, 2018, 2019, 2020, 2021, 2022}) {
            bool off = std::find(c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
            EXPECT_EQ(page.Enabled(id), !off) << c.name << " " << id;
        }
        if (!g_calls.empty() && g_calls[0].command == 1) {
            EXPECT_EQ(g_calls[0].record.levels[0], 0x4A) << c.name;
        }
    }
    // End and empty bits of the caller's error set.
    const struct {
        DWORD bits;
        Commands_t commands;
    } bitCases[] = {{0x1, {{2019, 2}, {2020, 6}}},     {0x400, {{2019, 3}, {2020, 6}}},
                    {0x4, {{2019, 1}, {2020, 7}}},     {0x800, {{2019, 1}, {2020, 8}}},
                    {0x2 | 0x1000, {{2019, 1}, {2020, 7}}}};
    for (const auto& b : bitCases) {
        InkPage page;
        ParsedState parsed("ST:04;IQ:4A1428;");
        ShowTwoMeterLevels(page.window, &page.context, b.bits, &parsed.state);
        EXPECT_EQ(Commands(), b.commands) << std::hex << b.bits;
    }
    // Without a status everything is switched off.
    InkPage page;
    ParsedState parsed("ST:04;IQ:4A1428;");
    ShowTwoMeterLevels(page.window, &page.context, kNoInkStatus, &parsed.state);
    EXPECT_TRUE(g_calls.empty());
    for (int id : {2014, 2017, 2018, 2019, 2020, 2021, 2022}) EXPECT_FALSE(page.Enabled(id)) << id;
}

TEST(InkLevels, PerInkLevels) {
    const struct {
        const char* name;
        std::string reply;
        Commands_t commands;
    } cases[] = {
        {"levels", "ST:04;IQ:4A1428;", {{25000, 14}, {25001, 14}, {25002, 14}}},
        {"empty and not final", "ST:00;ER:05;IQ:0028NA;", {{25000, 16}, {25001, 14}, {25002, 18}}},
    };
    for (const auto& c : cases) {
        InkPage page;
        ParsedState parsed(c.reply);
        EXPECT_EQ(ShowInkLevels(page.window, &page.context, &parsed.state), 1) << c.name;
        EXPECT_EQ(Commands(), c.commands) << c.name;
    }
    InkPage page;
    ParsedState notFinal("ST:00;ER:05;IQ:0028NA;");
    ShowInkLevels(page.window, &page.context, &notFinal.state);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_FALSE(g_calls[0].hasRecord);
    EXPECT_EQ(g_calls[2].record.flagA, 1);  // not a cartridge reading: marked
    EXPECT_EQ(g_calls[2].record.levels[2], 100);
    EXPECT_EQ(g_calls[2].record.levels[1], 0x28);

    // Twelve inks: the twelfth meter shows the twelfth level.
    g_calls.clear();
    ParsedState twelve("ST:04;IQ:3C3C3C3C3C3C3C3C3C3C3C1E;");
    EXPECT_EQ(ShowInkLevels(page.window, &page.context, &twelve.state), 1);
    Commands_t levels;
    for (int i = 0; i < 12; ++i) levels.push_back({25000 + i, 14});
    ASSERT_EQ(Commands(), levels);
    EXPECT_EQ(g_calls[11].record.levels[11], 30);
    EXPECT_EQ(g_calls[10].record.levels[10], 60);

    g_calls.clear();
    ParsedState none("ST:04;");
    EXPECT_EQ(ShowInkLevels(page.window, &page.context, &none.state), 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST(InkLevels, UnavailableStates) {
    InkPage page;
    ClearInkMeters(page.window, &page.context);
    EXPECT_FALSE(page.Enabled(2014));
    ASSERT_EQ(Commands(), (Commands_t{{25000, 18}, {25001, 18}, {25002, 18}}));
    EXPECT_EQ(g_calls[0].record.levels[0], 0);
    EXPECT_EQ(g_calls[0].record.flagB, 0);

    const struct {
        DWORD bits;
        std::vector<int> disabled;
    } cases[] = {{0x100000, {2017, 2019, 2021}},
                 {0x200000, {2018, 2020, 2022}},
                 {0x300000, {2014, 2017, 2018, 2019, 2020, 2021, 2022}},
                 {0x400, {}}};
    for (const auto& c : cases) {
        InkPage fresh;
        DisableInkMeters(fresh.window, c.bits, &fresh.context);
        for (int id : {2014, 2017, 2018, 2019, 2020, 2021, 2022}) {
            bool off = std::find(c.disabled.begin(), c.disabled.end(), id) != c.disabled.end();
            EXPECT_EQ(fresh.Enabled(id), !off) << std::hex << c.bits << " " << std::dec << id;
        }
    }
}

TEST(InkLevels, DisplaySwitchedOffNeverAsks) {
    InkPage page;
    page.settings.Put<DWORD>(292, page.settings.At<DWORD>(292) | 8);
    ASSERT_TRUE(page.settings.data->TestCommWord(8));
    MainPageStartStatus(page.window);
    for (int id : {2014, 2017, 2018, 2019, 2020, 2021, 2022}) EXPECT_FALSE(page.Visible(id)) << id;
    EXPECT_FALSE(page.TimerArmed());
    EXPECT_TRUE(g_calls.empty());
}

TEST(InkLevels, PollFollowsTheRequestFlag) {
    const std::wstring printer = DemoPrinter();
    PrinterValues values{printer, {L"VQ_STATUS", L"VQ_TIME", L"VQ_FLAG"}};
    auto setFlag = [&](DWORD flag) { SetPrinterValue(printer, L"VQ_FLAG", REG_BINARY, &flag, sizeof flag); };

    {
        // Failed: the display goes unavailable and the poll ends.
        InkPage page;
        setFlag(1);
        MainPageTimer(page.window, kInkTimer);
        EXPECT_FALSE(page.TimerArmed());
        EXPECT_FALSE(page.Enabled(2019));
        EXPECT_FALSE(page.Enabled(2014));
    }
    {
        // Running: polled again; another timer id is not the display's.
        InkPage page;
        setFlag(0);
        page.shared.inkPollStart = (GetTickCount() - 1) | 1;
        MainPageTimer(page.window, kInkTimer);
        EXPECT_TRUE(page.TimerArmed());
        MainPageTimer(page.window, 4);
        EXPECT_FALSE(page.TimerArmed());
        EXPECT_TRUE(page.Enabled(2019));
    }
    {
        // Running for longer than the bound: the wait ends as a failure.
        InkPage page;
        setFlag(0);
        page.shared.inkPollStart = (GetTickCount() - kInkPollLimitMs - 1000) | 1;
        MainPageTimer(page.window, kInkTimer);
        EXPECT_FALSE(page.TimerArmed());
        EXPECT_FALSE(page.Enabled(2019));
        EXPECT_EQ(page.shared.inkPollStart, 0u);
    }
    {
        // Stored: the reply's levels are shown.
        InkPage page;
        std::vector<BYTE> reply = TextReply("ST:04;IQ:4A1428;");
        SetPrinterValue(printer, L"VQ_STATUS", REG_BINARY, reply.data(), static_cast<DWORD>(reply.size()));
        setFlag(2);
        MainPageTimer(page.window, kInkTimer);
        EXPECT_FALSE(page.TimerArmed());
        EXPECT_EQ(Commands(), (Commands_t{{2019, 1}, {2020, 6}}));
    }
    {
        // No flag stored yet: polled again.
        InkPage page;
        DeletePrinterValue(printer, L"VQ_FLAG");
        page.shared.inkPollStart = (GetTickCount() - 1) | 1;
        MainPageTimer(page.window, kInkTimer);
        EXPECT_TRUE(page.TimerArmed());
        EXPECT_TRUE(g_calls.empty());
        EXPECT_TRUE(page.Enabled(2019));
    }
    {
        // An unknown flag ends the poll without a change.
        InkPage page;
        setFlag(7);
        MainPageTimer(page.window, kInkTimer);
        EXPECT_FALSE(page.TimerArmed());
        EXPECT_TRUE(g_calls.empty());
        EXPECT_TRUE(page.Enabled(2019));
    }
}

// A stored reply that warns of an ink's end, on a model of one meter per
// ink: the timer shows that ink at its end and the others at their levels.
TEST(InkLevels, PerInkEndStateThroughTheTimer) {
    const std::wstring& printer = PrinterOf(kSheetsModel);
    PrinterValues values{printer, {L"VQ_STATUS", L"VQ_TIME", L"VQ_FLAG"}};
    std::vector<BYTE> reply = TextReply("ST:04;WR:10;IQ:4A1428;");
    SetPrinterValue(printer, L"VQ_STATUS", REG_BINARY, reply.data(), static_cast<DWORD>(reply.size()));
    const DWORD stored = 2;
    SetPrinterValue(printer, L"VQ_FLAG", REG_BINARY, &stored, sizeof stored);
    InkPage page(kSheetsModel);
    page.shared.inkPollStart = (GetTickCount() - 1) | 1;
    MainPageTimer(page.window, kInkTimer);
    EXPECT_FALSE(page.TimerArmed());
    EXPECT_EQ(page.shared.inkPollStart, 0u);
    EXPECT_EQ(Commands(), (Commands_t{{25000, 15}, {25001, 14}, {25002, 14}}));
}

TEST(InkLevels, InkCodesStylesAndTips) {
    // Every ink code: its meter style, its tooltip string and its key of
    // the data file's "InkInfo" section, which a printer here names each by
    // its own text (no key: no name).
    const struct {
        int code, style;
        UINT tip;
        const wchar_t* key;
    } cases[] = {{0, 1, 3017, L"BK"},  {1, 2, 3018, L"CY"},  {2, 3, 3019, L"MA"},   {3, 4, 3020, L"YE"},
                 {4, 5, 3021, L"LC"},  {5, 6, 3022, L"LM"},  {6, 7, 3023, L"DY"},   {7, 1, 3025, L"PK"},
                 {8, 1, 3024, L"MK"},  {9, 8, 3026, L"LK"},  {10, 9, 3027, L"RD"},  {11, 10, 3028, L"BL"},
                 {12, 11, 3029, L"CL"}, {13, 12, 3030, L"LLK"}, {14, 0, 0, L"OR"},  {15, 0, 0, nullptr},
                 {16, 0, 0, L"CL"},    {17, 0, 0, nullptr},  {-1, 0, 0, nullptr}};
    std::vector<DataFileChange> names;
    for (const wchar_t* key : {L"BK", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY", L"PK", L"MK", L"LK", L"RD", L"BL",
                               L"CL", L"LLK", L"OR"})
        names.push_back({L"InkInfo", key, std::wstring(L"Ink ") + key});
    Settings keyed = SettingsOn(VariantPrinter(L"InkKeys", names));
    PageSharedData keyedShared{};
    PageContext keyedContext{keyed.data.get(), &keyedShared, nullptr, nullptr};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(InkMeterStyle(c.code), c.style);
        EXPECT_EQ(InkTipStringId(c.code), c.tip);
        wchar_t name[64] = L"untouched";
        EXPECT_EQ(GetInkName(c.code, &keyedContext, name, 64), c.key != nullptr);
        if (c.key != nullptr) {
            EXPECT_EQ(std::wstring(name), std::wstring(L"Ink ") + c.key);
        }
    }
    Settings settings = SettingsFor(kBase);
    // The demo model names no ink colours: every position has no code.
    for (int position : {0, 1, 15, 16, -1}) EXPECT_EQ(InkColorCode(settings.data.get(), position), -1) << position;
    EXPECT_EQ(InkColorCode(nullptr, 0), -1);

    PageSharedData shared{};
    PageContext context{settings.data.get(), &shared, nullptr, nullptr};
    wchar_t name[64] = L"x";
    EXPECT_TRUE(GetInkName(0, &context, name, 64));
    EXPECT_STREQ(name, L"QZ10BK/QZ20BK");
    EXPECT_TRUE(GetInkName(3, &context, name, 64));
    EXPECT_STREQ(name, L"QZ10Y");
    EXPECT_FALSE(GetInkName(16, &context, name, 64));
    EXPECT_FALSE(GetInkName(15, &context, name, 64));
    wchar_t small[4];
    GetInkName(0, &context, small, 4);
    EXPECT_STREQ(small, L"QZ1");

    // A model that names its inks' colours: yellow (id 4), the last id of
    // the range (14) and the first beyond it. The tooltip joins the
    // colour's text and the ink's name from the driver data file.
    Settings named = SettingsFor(kSheetsModel);
    PageSharedData namedShared{};
    namedShared.resourceModule = DemoResources();
    PageContext namedContext{named.data.get(), &namedShared, nullptr, nullptr};
    const struct {
        int position, code;
        std::wstring tip;
    } positions[] = {{0, 3, DemoText(3020) + L" QZ10Y"},
                     {1, 13, DemoText(3030) + L" "},
                     {2, -1, L" "},
                     {3, -1, L" "},
                     {15, -1, L" "}};
    for (const auto& p : positions) {
        EXPECT_EQ(InkColorCode(named.data.get(), p.position), p.code) << p.position;
        EXPECT_EQ(SetInkToolTipText(&namedContext, p.position), p.tip) << p.position;
    }
    EXPECT_EQ(InkColorCode(named.data.get(), 16), -1);
}

TEST(InkLevels, PerInkSetUpStylesEachMeter) {
    InkPage page(kSheetsModel);
    ASSERT_EQ(page.settings.data->GetVariantBitCount(), 3);
    InitInkMeters(page.window, &page.context);
    ASSERT_EQ(Commands(), (Commands_t{{25000, 13}, {25001, 13}, {25002, 13}}));
    // Yellow, light light black, and no colour for the id outside the range.
    const int styles[] = {4, 12, 0};
    for (int i = 0; i < 3; ++i) {
        const InkMeterRequest& r = g_calls[i].record;
        EXPECT_EQ(r.kind, styles[i]) << i;
        EXPECT_EQ(r.module, page.shared.resourceModule) << i;
        EXPECT_EQ(r.slot, i + 1) << i;
        EXPECT_EQ(r.scale, 100) << i;
        EXPECT_EQ(r.flagA, 0) << i;
        EXPECT_EQ(r.flagB, -1) << i;
    }
    // The two-meter layout's names stay untouched.
    EXPECT_EQ(page.TextOf(2021), L"");
    EXPECT_EQ(page.TextOf(2022), L"");
}

namespace {

// The outside status program's stand-in, scripted to store nothing and to
// signal when it is done; the argument files its starts leave are removed.
class StatusProgramRuns {
public:
    explicit StatusProgramRuns(const std::wstring& printer)
        : m_done(CreateEventW(nullptr, TRUE, FALSE, kDoneEvent)), m_before(Files()) {
        std::string name(printer.begin(), printer.end());
        const std::string text = "[printer " + name + "]\nsignal QzSheetsStatusProgramDone\n";
        WriteFileBytes(m_scratch.File(L"program.txt"), std::vector<BYTE>(text.begin(), text.end()));
        SetEnvironmentVariableW(L"QZ_STATUSPROG_SCRIPT", m_scratch.File(L"program.txt").c_str());
    }
    ~StatusProgramRuns() {
        SetEnvironmentVariableW(L"QZ_STATUSPROG_SCRIPT", nullptr);
        for (const std::wstring& file : NewFiles()) DeleteFileW((TempFolder() + file).c_str());
        CloseHandle(m_done);
    }
    // The argument files made since: one for each start, made before the
    // program runs.
    std::vector<std::wstring> NewFiles() const {
        std::vector<std::wstring> out;
        for (const std::wstring& file : Files())
            if (std::find(m_before.begin(), m_before.end(), file) == m_before.end()) out.push_back(file);
        return out;
    }
    bool Done() const { return WaitForSingleObject(m_done, 30000) == WAIT_OBJECT_0; }
    void Rearm() const { ResetEvent(m_done); }

private:
    static constexpr wchar_t kDoneEvent[] = L"QzSheetsStatusProgramDone";
    static std::vector<std::wstring> Files() { return FilesMatching(TempFolder(), L"qzk*.tmp"); }
    ScratchFolder m_scratch;
    HANDLE m_done;
    std::vector<std::wstring> m_before;
};

}  // namespace

// The first request as the main page opens: a request under way or a
// reply that cannot be shown as it is polls; a usable reply shows at once.
TEST(InkLevels, StartDecisions) {
    const struct {
        const char* name;
        DWORD flag;           // the stored request flag, with a fresh time
        std::string reply;    // stored reply
        bool starts;          // the status program is asked for a new reply
        bool polls;           // timer 3 armed
        Commands_t perInk;    // what the meters of each layout are told
        Commands_t twoMeters;
    } cases[] = {
        {"request pending", 0, "ST:04;IQ:4A1428;", false, true, {}, {}},
        {"fresh reply with an error", 2, "ST:00;ER:05;IQ:4A0028;", true, true, {}, {}},
        {"an ink in a state, not a level, is an error", 2, "ST:04;IQ:4A28CI;", true, true, {}, {}},
        {"levels shown", 2, "ST:04;IQ:4A1428;", false, false, {{25000, 14}, {25001, 14}, {25002, 14}},
         {{2019, 1}, {2020, 6}}},
    };
    for (const wchar_t* model : {kSheetsModel, kBase}) {
        const bool perInk = std::wstring(model) == kSheetsModel;
        const std::wstring& printer = PrinterOf(model);
        PrinterValues values{printer, {L"VQ_STATUS", L"VQ_TIME", L"VQ_FLAG"}};
        StatusProgramRuns program(printer);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (perInk ? "per ink: " : "two meters: ") << c.name);
            std::vector<BYTE> reply = TextReply(c.reply);
            SetPrinterValue(printer, L"VQ_STATUS", REG_BINARY, reply.data(), static_cast<DWORD>(reply.size()));
            SYSTEMTIME now;
            GetLocalTime(&now);
            SetPrinterValue(printer, L"VQ_TIME", REG_BINARY, &now, sizeof now);
            SetPrinterValue(printer, L"VQ_FLAG", REG_BINARY, &c.flag, sizeof c.flag);
            const size_t startsBefore = program.NewFiles().size();
            program.Rearm();

            InkPage page(model);
            MainPageStartStatus(page.window);
            const size_t starts = program.NewFiles().size() - startsBefore;
            EXPECT_EQ(starts, c.starts ? 1u : 0u);
            if (starts != 0) {
                EXPECT_TRUE(program.Done());
            }
            EXPECT_EQ(page.TimerArmed(), c.polls);
            EXPECT_EQ(Commands(), perInk ? c.perInk : c.twoMeters);
        }
    }
}
