// The status window's views filled from status objects of the printer's
// replies and from progress records, in a dialog of the status window's
// template, checked by their items' texts, visibility and pictures and by
// what the ink meters were told.
#include <algorithm>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"
#include "controls/InkMeter.h"

namespace {

using StatusControls::InkMeterState;
using StatusControls::MeterState;

// The meters' ids follow one another from kItemMeter, tank 0 first. The result refers to the
// control's live state, so it changes with later messages, and it is dereferenced without a check,
// so the dialog must have the meter.
const InkMeterState& Meter(HWND dialog, int tank) { return *MeterState(GetDlgItem(dialog, kItemMeter + tank)); }
// slot counts from 1, hence the subtraction; it must not be 0 when this is called.
int MeterLevel(HWND dialog, int tank) { return Meter(dialog, tank).levels[Meter(dialog, tank).slot - 1]; }

class ViewsTest : public StatusWindowTest {
protected:
    // Id 0 stands for no string and gives an empty text, so a table can leave a caption out with
    // 0.
    std::wstring Loaded(int id) const { return id ? String(static_cast<UINT>(id)) : std::wstring(); }
};

TEST_F(ViewsTest, EachKindOfStatusFillsTheViews) {
    struct Case {
        const char* name;
        std::string fields;  // empty: the status number alone
        int number;
        UINT message;
        UINT picture, blink;
        bool trouble;
        int ok, sub;  // captions of the pop-up type
        bool inksShown;
        // Styles and levels are listed by tank, in the order of the INK field.
        int styles[4];  // what each meter was told last
        int levels[4];
    };
    const int level = kMeterScaledLevel, warning = kMeterScaledWarning, error = kMeterScaledError,
              special = kMeterScaledSpecial;
    // The IQ field holds two hex digits for each ink: 4A3C2814 is 0x4A = 74, 0x3C = 60, 0x28 = 40
    // and 0x14 = 20. "RE" is no number and gives the special style at level 100. WR:13 turns the
    // fourth ink to a warning, and ER:05 with a level of 00 turns the third to an error. Without
    // an IQ field, or with five levels for four ink types, the ink view is inactive and all meters
    // are special at 0.
    const Case cases[] = {
        {"ready", "ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;", 1, 3504, 511, 0, false, 1600, 0, true,
         {level, level, level, level}, {74, 60, 40, 20}},
        {"printing", "ST:03;IQ:4A3C2814;INK:0003,0004,0005,0001;", 11, 3502, 511, 0, false, 1600, 0, true,
         {level, level, level, level}, {74, 60, 40, 20}},
        {"black ink low", "ST:04;IQ:4A3C2805;WR:13;INK:0003,0004,0005,0001;", 20, 3555, 510, 0, true, 1601, 0, true,
         {level, level, level, warning}, {74, 60, 40, 5}},
        {"yellow ink out", "ST:00;ER:05;IQ:4A3C0012;INK:0003,0004,0005,0001;", 2, 3524, 512, 0, true, 1612, 0, true,
         {level, level, error, level}, {74, 60, 0, 18}},
        {"a cartridge to check", "ST:04;IQ:4ARE2814;INK:0003,0004,0005,0001;", 1, 3504, 511, 0, false, 1600, 0, true,
         {level, special, level, level}, {74, 100, 40, 20}},
        {"paper jam", "ST:00;ER:04;", 6, 3510, 512, 0, true, 1605, 0, false,
         {special, special, special, special}, {0, 0, 0, 0}},
        {"paper out", "ST:00;ER:06;", 5, 3512, 512, 777, false, 1606, 1608, false,
         {special, special, special, special}, {0, 0, 0, 0}},
        {"five inks of four", "ST:04;IQ:4A3C28140A;INK:0003,0004,0005,0001;", 1, 3504, 511, 0, false, 1600, 0, false,
         {special, special, special, special}, {0, 0, 0, 0}},
        {"no reply yet", "", 1000, 3527, 511, 0, false, 1600, 0, false,
         {special, special, special, special}, {0, 0, 0, 0}},
    };
    // One dialog serves all cases, so each must also undo what the one before it left: "five inks
    // of four" has to hide the second button that "paper out" showed, and "paper jam" has to bring
    // the 100 of the cartridge to check back to 0.
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    ASSERT_NE(dialog, nullptr);
    host.layout().ChangeDialogType(kDialogPopup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without reply fields the status is built from its number alone, as for 1000, where no
        // reply has come.
        auto status = c.fields.empty() ? StatusNumber(c.number, 0) : Status(c.fields);
        ASSERT_NE(status, nullptr);
        // Checked before the views, so a reply read as another status shows up here and not as a
        // puzzling text or picture further down.
        EXPECT_EQ(status->GetRealStatusNo(), c.number);
        host.layout().SetViewStatus(status.get(), nullptr);

        EXPECT_EQ(ItemText(dialog, kItemMessage), Loaded(c.message));
        // The expected text is asked of the status itself, so this checks that the view passes it
        // on, not its wording.
        CRefString sub;
        status->GetSubMessage(sub, m_printer.printerName);
        EXPECT_EQ(ItemText(dialog, kItemSubMessage), sub.GetString());
        EXPECT_EQ(host.layout().MessageView().Picture().m_nBitmapId, c.picture);
        EXPECT_EQ(host.layout().MessageView().Picture().m_nBlinkIconId, c.blink);
        // The trouble items do not simply follow an ER field: "paper out" has one and still hides
        // them, while "black ink low" has none and shows them.
        for (int id : {kItemTroubleButton, kItemTroubleIcon}) {
            EXPECT_EQ(Shown(dialog, id), c.trouble) << id;
            EXPECT_EQ(Enabled(dialog, id), c.trouble) << id;
        }

        EXPECT_EQ(ItemText(dialog, IDOK), Loaded(c.ok));
        EXPECT_TRUE(Shown(dialog, IDOK));
        // With no second caption the button must be hidden; its text is then of no interest and is
        // not compared.
        EXPECT_EQ(Shown(dialog, kItemSubButton), c.sub != 0);
        if (c.sub) {
            EXPECT_EQ(ItemText(dialog, kItemSubButton), Loaded(c.sub));
        }

        EXPECT_EQ(host.layout().InkTankView().IsActive(), c.inksShown);
        EXPECT_EQ(Enabled(dialog, kItemInkText), c.inksShown);
        for (int tank = 0; tank < 4; ++tank) {
            // Style and level are checked for the inactive view too, where the meters must have
            // been reset and not keep the last ink levels.
            EXPECT_EQ(Meter(dialog, tank).style, c.styles[tank]) << tank;
            EXPECT_EQ(MeterLevel(dialog, tank), c.levels[tank]) << tank;
        }
    }
}

TEST_F(ViewsTest, MetersToldOfWarningsAndErrors) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    host.layout().ChangeDialogType(kDialogDetail);
    // A cartridge to replace ("RE") is told with the record, flagA and
    // flagB set; a low one's warning hides its percentage.
    auto status = Status("ST:04;IQ:4ARE2814;WR:10;INK:0003,0004,0005,0001;");
    // WR:10 warns of the first ink, so tank 0 is the low one and tank 1, with "RE", the one to
    // replace.
    host.layout().SetViewStatus(status.get(), nullptr);
    EXPECT_EQ(Meter(dialog, 1).specialShown, 1);
    EXPECT_EQ(Meter(dialog, 1).specialVariant, 1);
    EXPECT_EQ(Meter(dialog, 0).style, kMeterScaledWarning);
    EXPECT_EQ(Meter(dialog, 0).showPercent, 0);
    EXPECT_TRUE(Shown(dialog, kItemInkNote)) << "the detail type's note";
    EXPECT_TRUE(Enabled(dialog, kItemInkInfoButton));
    // The status read from the registry cannot ask the cartridges.
    auto registry = StatusNumber(16);
    host.layout().SetViewStatus(registry.get(), nullptr);
    EXPECT_FALSE(Enabled(dialog, kItemInkInfoButton));
    EXPECT_FALSE(Enabled(dialog, kItemInkDetailText));
    EXPECT_FALSE(Shown(dialog, kItemInkNote));
    // Other tank types set the meters up again for their colours.
    auto swapped = Status("ST:04;IQ:4A3C2814;INK:0001,0004,0005,0003;");
    // Compared with the first status, types 0001 and 0003 have changed places, so tanks 0 and 3
    // must both be set up anew.
    host.layout().SetViewStatus(swapped.get(), nullptr);
    EXPECT_EQ(Meter(dialog, 0).kind, 1) << "black";
    // The kind is not the type number of the reply: type 0003 becomes kind 2, whereas type 0001
    // happens to be kind 1 as well.
    EXPECT_EQ(Meter(dialog, 3).kind, 2) << "cyan";
    EXPECT_EQ(host.layout().InkTankView().TankTypes()[0], 1);
    // A disabled view tells the meters nothing new.
    host.layout().InkTankView().Enable(FALSE);
    // Disabling has itself turned the meter to special; the last status had left it showing a
    // level of 0x28 = 40.
    EXPECT_EQ(Meter(dialog, 2).style, kMeterScaledSpecial);
    // Each ink stands at 0x0A = 10 here, so an enabled view would have sent the meters something
    // new.
    auto ready = Status("ST:04;IQ:0A0A0A0A;INK:0001,0004,0005,0003;");
    host.layout().SetViewStatus(ready.get(), nullptr);
    EXPECT_EQ(Meter(dialog, 2).style, kMeterScaledSpecial);
}

// What a meter is sent, recorded before its own procedure has it.
class MeterRecorder {
public:
    // s_current is set before the procedure is replaced, because Proc reads it with the first
    // message that arrives. SetWindowLongPtrW returns the former procedure, which is kept for
    // forwarding and for the destructor.
    explicit MeterRecorder(HWND meter) : m_meter(meter) {
        s_current = this;
        m_old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(meter, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MeterRecorder::Proc)));
    }
    // The reverse order of the constructor: the old procedure goes back first, as Proc would
    // otherwise run with a null s_current. The meter's window must still exist at this point.
    ~MeterRecorder() {
        SetWindowLongPtrW(m_meter, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_old));
        s_current = nullptr;
    }
    // A copy would put the old procedure back a second time and clear s_current under a recorder
    // still in use.
    MeterRecorder(const MeterRecorder&) = delete;
    MeterRecorder& operator=(const MeterRecorder&) = delete;
    // The lParams of the sub-command, in order.
    std::vector<LPARAM> Sent(int command) const {
        std::vector<LPARAM> found;
        for (const auto& m : m_sent)
            if (m.first == command) found.push_back(m.second);
        return found;
    }

private:
    // Notes the message and then passes it on unchanged, so the meter's own state still follows
    // and Meter can be checked beside the recording.
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The meter's commands all arrive as WM_USER, with the sub-command in wParam; other
        // messages are forwarded without being noted.
        if (message == WM_USER) s_current->m_sent.push_back({static_cast<int>(wParam), lParam});
        return CallWindowProcW(s_current->m_old, window, message, wParam, lParam);
    }
    // A window procedure is given no object, so it finds its recorder through this one pointer.
    // Only one recorder may therefore exist at a time.
    static inline MeterRecorder* s_current = nullptr;
    HWND m_meter;
    WNDPROC m_old = nullptr;
    std::vector<std::pair<int, LPARAM>> m_sent;
};

// The error table: an ink's bit 2 and 4 tell its meter special with
// flagA 1, bit 1 error, bit 8 special with flagA 0, each special with
// flagB 1; walked bit 2, then 4, then 1, then 8, so of two bits the later
// row's message is the meter's last. The error goes without the request
// (lParam 0), each special with it.
TEST_F(ViewsTest, MetersToldOfEachErrorRowInItsOrder) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    host.layout().ChangeDialogType(kDialogDetail);
    // "NA" sets ink 1's bit 4, "CI" ink 3's bit 8.
    auto status = Status("ST:04;IQ:4ANA28CI;INK:0003,0004,0005,0001;");
    ASSERT_NE(status, nullptr);
    host.layout().SetViewStatus(status.get(), nullptr);
    EXPECT_EQ(Meter(dialog, 0).style, kMeterScaledLevel);
    EXPECT_EQ(Meter(dialog, 2).style, kMeterScaledLevel);
    EXPECT_EQ(Meter(dialog, 1).style, kMeterScaledSpecial);
    EXPECT_EQ(Meter(dialog, 1).specialShown, 1);
    EXPECT_EQ(Meter(dialog, 1).specialVariant, 1);
    EXPECT_EQ(Meter(dialog, 3).style, kMeterScaledSpecial);
    EXPECT_EQ(Meter(dialog, 3).specialShown, 0);
    EXPECT_EQ(Meter(dialog, 3).specialVariant, 1);

    // Two bits of one ink, which no reply's level gives, set in a record.
    auto ready = Status("ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;");
    ASSERT_NE(ready, nullptr);
    // The built statuses below need a trouble record of their own; it is taken from the ready
    // status, so just the ink bits differ from it.
    TroubleDialogInfo trouble{};
    ready->GetTroubleDialogInfo(&trouble);
    const int error = kMeterScaledError, special = kMeterScaledSpecial;
    // A shown of -1 means not compared: the row ends in the error style, and specialShown is
    // checked for special ones only.
    const struct {
        const char* name;
        int ink;
        DWORD bits;  // of the ink's group
        int style, shown;
    } cases[] = {
        {"bit 1 alone", 0, 0x1, error, -1},
        {"bit 4, then bit 1", 0, 0x5, error, -1},
        {"bit 2, then bit 1", 1, 0x3, error, -1},
        {"bit 1, then bit 8", 2, 0x9, special, 0},
        {"bit 4, then bit 8", 3, 0xC, special, 0},
        {"bit 2, then bit 8", 1, 0xA, special, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the bits of one do not add to those of the next.
        StatusReplyRecord record = ready->Record();
        // Each ink has a group of four bits, ink 0 lowest: 0x3 for ink 1 becomes 0x30, and 0xC for
        // ink 3 becomes 0xC000.
        record.inkStateBits = c.bits << (4 * c.ink);
        CPrinterStatus both(&record, ready->StatusRow(), ready->ViewRow(), trouble, 0);
        // Placed on the meter after the status is built and before the views get it, so the
        // recording holds what this status causes. It ends with the loop's turn, which restores
        // the meter before the next recorder.
        MeterRecorder meter(GetDlgItem(dialog, kItemMeter + c.ink));
        host.layout().SetViewStatus(&both, nullptr);
        const std::vector<LPARAM> errors = meter.Sent(error);
        // The error must be sent once whenever bit 1 is set, even if a later row replaces it: with
        // 0x9 the meter ends as special, yet one error has gone out before.
        EXPECT_EQ(errors.size(), (c.bits & 0x1) ? 1u : 0u);
        for (const LPARAM sent : errors) EXPECT_EQ(sent, 0);
        // Passes with nothing to compare when no special was sent, as for bit 1 alone; the style
        // check below covers that case.
        for (const LPARAM sent : meter.Sent(special)) EXPECT_NE(sent, 0);
        // The other tanks must still show their levels, which proves that the bits reached one
        // ink's group and no neighbour's.
        for (int tank = 0; tank < 4; ++tank) {
            SCOPED_TRACE(tank);
            EXPECT_EQ(Meter(dialog, tank).style, tank == c.ink ? c.style : kMeterScaledLevel);
        }
        if (c.style == special) {
            EXPECT_EQ(Meter(dialog, c.ink).specialShown, c.shown);
            EXPECT_EQ(Meter(dialog, c.ink).specialVariant, 1);
        }
    }
}

TEST_F(ViewsTest, TheProgressViewFollowsTheJob) {
    struct Case {
        const char* name;
        DWORD pages[2];
        DWORD done, total;
        DWORD timeKnown, seconds;
        DWORD jobStatus;
        std::wstring time;  // expected
        bool emptyBar;
        bool paused;
    };
    const std::wstring minutes = String(kStringMinutesLeft), seconds = String(kStringSecondsLeft);
    // Both numbers are passed for any format; one with a single conversion leaves the second
    // unused.
    auto formatted = [](const std::wstring& format, int value, int second = 0) {
        // _snwprintf writes no terminator when the text fills its limit, so it gets 127 of the 128
        // places and the last one is set by hand.
        wchar_t text[128];
        _snwprintf(text, 127, format.c_str(), value, second);
        text[127] = 0;
        return std::wstring(text);
    };
    // From 60 seconds on the time is given in whole minutes, rounded down: 150 / 60 gives 2 and 60
    // gives 1, while 59 is shown as seconds. Where timeKnown is 0 the time stays empty. A total of
    // 0 goes with the empty bar.
    const Case cases[] = {
        {"started, time unknown", {1, 4}, 0, 0, 0, 0, 0, L"", true, false},
        {"a third done", {2, 4}, 30, 90, 1, 150, 0, formatted(minutes, 2), false, false},
        {"a minute left", {3, 4}, 60, 90, 1, 60, 0, formatted(minutes, 1), false, false},
        {"under a minute", {3, 4}, 80, 90, 1, 59, 0, formatted(seconds, 59), false, false},
        {"paused", {3, 4}, 80, 90, 1, 59, 0x10, formatted(seconds, 59), false, true},
        {"resumed", {4, 4}, 89, 90, 0, 0, 0, L"", false, false},
    };
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    host.layout().ChangeDialogType(kDialogProgress);
    auto status = Status("ST:03;IQ:4A3C2814;INK:0003,0004,0005,0001;");
    CProgressInfo none;
    // This object is there but has had no Store, which is a different case from passing null.
    host.layout().SetViewStatus(status.get(), &none);
    EXPECT_EQ(ItemText(dialog, kItemJobPages), L"") << "no record changes nothing";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressData record = JobRecord(7, L"Quarterly report.txt", c.done, c.total);
        record.sheets[0] = c.pages[0];
        record.sheets[1] = c.pages[1];
        record.info104Present = c.timeKnown;
        record.info104Value = c.seconds;
        record.dwJobStatus = c.jobStatus;
        wcscpy(record.szMediaType, L"Plain paper");
        wcscpy(record.szPaperSize, L"A4");
        record.jobProperties[0] = static_cast<WORD>(c.done);
        // A new object for each case, so nothing stored for an earlier record can fill a gap in
        // this one.
        CProgressInfo progress;
        progress.Store(record);
        host.layout().SetViewStatus(status.get(), &progress);

        EXPECT_EQ(ItemText(dialog, kItemJobDocument), L"Quarterly report.txt");
        EXPECT_EQ(ItemText(dialog, kItemJobPages), formatted(String(kStringPages), c.pages[0], c.pages[1]));
        EXPECT_EQ(ItemText(dialog, kItemJobTime), c.time);
        const CLevelBar& bar = host.layout().ProgressView().Bar();
        EXPECT_EQ(bar.m_bEmpty != 0, c.emptyBar);
        // With a total of 0 the bar keeps a range of 100 in place of an empty one; otherwise its
        // range is the total itself, 90 here, and its value is not turned into a percentage.
        EXPECT_EQ(bar.m_nMax, c.total ? static_cast<int>(c.total) : 100);
        EXPECT_EQ(bar.m_nValue, static_cast<int>(c.done));
        // Each property has its own line, ended by a line break even after the last one.
        EXPECT_EQ(ItemText(dialog, kItemJobDetails), String(kStringMediaType) + L" : Plain paper\r\n" +
                                                         String(kStringPaperSize) + L" : A4\r\n");
        // The caption names what a press would do next, so a paused job offers to resume.
        EXPECT_EQ(ItemText(dialog, kItemPauseButton), String(c.paused ? kStringResume : kStringPause));
        const CAnimIcon& job = host.layout().ProgressView().JobPicture();
        // Pausing lays a blinking icon over the job's picture; it does not replace the picture's
        // frames, whose count is checked below.
        EXPECT_EQ(job.m_overlay.iconId, c.paused ? kIconPaused : 0u);
        EXPECT_EQ(job.m_overlay.blink, c.paused ? TRUE : FALSE);
        EXPECT_EQ(job.m_nFrameCount, 3) << "the job's frames go on";
    }
    // The pause button disabled while a command goes comes back with the
    // next change of the job's state.
    host.layout().DisablePauseButton();
    EXPECT_FALSE(Enabled(dialog, kItemPauseButton));
    EXPECT_TRUE(Shown(dialog, kItemPauseButton));
    ProgressData paused = JobRecord(7, L"Quarterly report.txt", 10, 90);
    paused.dwJobStatus = 0x10;
    CProgressInfo progress;
    progress.Store(paused);
    host.layout().SetViewStatus(status.get(), &progress);
    EXPECT_TRUE(Enabled(dialog, kItemPauseButton));
    // Stopping takes precedence: once the stop button is disabled too, a further record no longer
    // brings the pause button back.
    host.layout().DisableStopButton();
    host.layout().DisablePauseButton();
    progress.Store(JobRecord(7, L"Quarterly report.txt", 11, 90));
    host.layout().SetViewStatus(status.get(), &progress);
    EXPECT_FALSE(Enabled(dialog, kItemPauseButton)) << "not while the job is being stopped";
}

// The job's count texts come from the printer's resource library, which
// a translation may give other conversions: only "%d" takes a number, and
// nothing reads a value that is not there.
TEST(JobCounts, OnlyTheNumbersConversionsAreFilled) {
    // A conversion other than a plain "%d" is dropped and uses up no number: in "Page %s of %d"
    // the "%d" still gets 3, not 4. Width, star and length forms count as other conversions, so of
    // "%*d, %5d, %ld, %d" just the last is filled. A third "%d" with two numbers gives nothing,
    // "%%" gives one percent sign, and a lone "%" at the end vanishes.
    const struct {
        const wchar_t* templateText;
        const wchar_t* text;
    } cases[] = {
        {L"Page %d of %d", L"Page 3 of 4"},
        {L"%d / %d pages, 100%%", L"3 / 4 pages, 100%"},
        {L"%d %d %d", L"3 4 "},
        {L"Page %s of %d", L"Page  of 3"},
        {L"%n%p%x%d", L"3"},
        {L"%*d, %5d, %ld, %d", L", , , 3"},
        {L"ends in %", L"ends in "},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::wstring(JobCountText(c.templateText, {3, 4})), c.text) << c.templateText;
    // A null template, as against an empty one, must also give an empty text.
    EXPECT_EQ(std::wstring(JobCountText(nullptr, {3})), L"");
}

TEST_F(ViewsTest, TheDocumentNameOnlyInThePopUp) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    auto status = Status("ST:03;IQ:4A3C2814;INK:0003,0004,0005,0001;");
    CProgressInfo progress;
    progress.Store(JobRecord(9, L"Letter.doc", 1, 2));
    // Taken before the type changes, as the fixed mark against which the sub-message's place is
    // measured.
    const POINT picture = ItemAt(dialog, kItemStatusPicture);
    host.layout().ChangeDialogType(kDialogPopup);
    host.layout().SetViewStatus(status.get(), &progress);
    EXPECT_EQ(ItemText(dialog, kItemDocumentName), L"Letter.doc");
    EXPECT_TRUE(Shown(dialog, kItemDocumentName));
    // In the pop-up the name occupies the top row, so the sub-message starts lower than the
    // picture.
    const POINT normal = ItemAt(dialog, kItemSubMessage);
    EXPECT_GT(normal.y, picture.y);
    host.layout().ChangeDialogType(kDialogDetail);
    EXPECT_FALSE(Shown(dialog, kItemDocumentName));
    EXPECT_EQ(ItemText(dialog, kItemDocumentName), L"") << "emptied with the change";
    EXPECT_EQ(ItemAt(dialog, kItemSubMessage).y, picture.y) << "the sub-message takes the name's place";
    host.layout().ChangeDialogType(kDialogPopup);
    // Going back must restore the very same place; a move added to the current position each time
    // would drift.
    EXPECT_EQ(ItemAt(dialog, kItemSubMessage).y, normal.y);
    // 6 is no dialog type, and the view refuses it by returning FALSE.
    EXPECT_EQ(host.layout().MessageView().SetDialogType(6), FALSE);
    EXPECT_EQ(host.layout().MessageView().ShowItem(kItemJobBar, 3), FALSE) << "an item of another band";
    // State 2 leaves the item visible but disabled, as the two checks below show.
    EXPECT_EQ(host.layout().MessageView().ShowItem(kItemMessage, 2), TRUE);
    EXPECT_FALSE(Enabled(dialog, kItemMessage));
    EXPECT_TRUE(Shown(dialog, kItemMessage));
}

TEST_F(ViewsTest, ButtonsOfTheCaptions) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    CButtonView& buttons = host.layout().ButtonView();
    host.layout().ChangeDialogType(kDialogPopup);
    struct Case {
        int ok, sub;
        bool okShown, subShown;
    };
    // 1609 is a string the library does not have.
    const Case cases[] = {{1606, 1608, true, true}, {1600, 0, true, false}, {0, 1605, false, true},
                          {1609, 1609, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ok);
        buttons.SetButtonCaptions(c.ok, c.sub);
        EXPECT_EQ(Shown(dialog, IDOK), c.okShown);
        EXPECT_EQ(Enabled(dialog, IDOK), c.okShown);
        EXPECT_EQ(Shown(dialog, kItemSubButton), c.subShown);
        EXPECT_EQ(buttons.OkShown() != 0, c.okShown);
        if (c.subShown) {
            EXPECT_EQ(ItemText(dialog, kItemSubButton), Loaded(c.sub));
        }
    }
    // The last case left both buttons hidden, so they get captions again before the order button
    // is looked at.
    buttons.SetButtonCaptions(1606, 1608);
    buttons.ShowWindow(TRUE);
    EXPECT_FALSE(Shown(dialog, kItemOrderButton)) << "no ordering";
    // ShowWindow reads this flag when called, so it takes a second call for the button to appear.
    buttons.m_bOrderAvailable = TRUE;
    buttons.ShowWindow(TRUE);
    EXPECT_TRUE(Shown(dialog, kItemOrderButton));
    EXPECT_EQ(buttons.OrderButton().m_strCaption.GetString(), String(kStringOrderCaption));
    // Even with ShowWindow and Enable both asked for, the progress type keeps this view's four
    // buttons hidden.
    buttons.SetDialogType(kDialogProgress);
    buttons.ShowWindow(TRUE);
    buttons.Enable(TRUE);
    // The casts give the list one element type; the loop could not deduce it from mixed
    // enumerations and IDOK.
    for (int id : {static_cast<int>(IDOK), static_cast<int>(kItemSubButton), static_cast<int>(kItemOrderButton),
                   static_cast<int>(kItemQueueButton)})
        EXPECT_FALSE(Shown(dialog, id)) << id;
    EXPECT_FALSE(Enabled(dialog, IDOK));
    // Enabled and visible are separate here: the queue button is enabled although the loop above
    // found it hidden.
    EXPECT_TRUE(Enabled(dialog, kItemQueueButton));
    EXPECT_FALSE(buttons.SetFocus());
}

TEST_F(ViewsTest, SupportButtonByItsTwoFlags) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    CSupportView& support = host.layout().SupportView();
    // All four combinations, since the flags work independently: target decides whether the button
    // is shown, html whether it is enabled. With html alone the button is enabled but hidden.
    const struct {
        BOOL html, target;
    } cases[] = {{FALSE, FALSE}, {TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};
    for (const auto& c : cases) {
        support.m_bHtmlHandler = c.html;
        support.m_bSupportTarget = c.target;
        support.ShowWindow(TRUE);
        support.Enable(TRUE);
        EXPECT_EQ(Shown(dialog, kItemSupport), c.target != FALSE);
        EXPECT_EQ(Enabled(dialog, kItemSupport), c.html != FALSE);
        // Turning off must work whatever the flags say, so both are expected off for each
        // combination.
        support.ShowWindow(FALSE);
        support.Enable(FALSE);
        EXPECT_FALSE(Shown(dialog, kItemSupport));
        EXPECT_FALSE(Enabled(dialog, kItemSupport));
    }
}

TEST_F(ViewsTest, TipsRotateAndTheSpecialTipFollowsTheInk) {
    LayoutHost host(m_resources);
    HWND dialog = host.window();
    CTipView& tips = host.layout().TipView();
    // The count names four tips with the special one: three candidates.
    EXPECT_EQ(tips.Tips(), (std::vector<UINT>{2300, 2301, 2302}));
    EXPECT_EQ(ItemText(dialog, kItemTipText), String(2300));
    host.layout().ChangeDialogType(kDialogProgress);
    // The type change starts the timer; the steps below rely on the progress type staying set
    // until the end of the test.
    EXPECT_TRUE(tips.TimerRunning());

    auto low = Status("ST:04;IQ:4A3C2805;WR:13;INK:0003,0004,0005,0001;");
    auto ready = Status("ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;");
    CProgressInfo progress;
    progress.Store(JobRecord(7, L"a", 1, 9));
    host.layout().SetViewStatus(low.get(), nullptr);
    EXPECT_EQ(tips.Tips().size(), 3u) << "nothing without a progress record";
    host.layout().SetViewStatus(low.get(), &progress);
    // The same status a second time, because the special tip 2201 must not be added again while
    // the ink stays low.
    host.layout().SetViewStatus(low.get(), &progress);
    EXPECT_EQ(tips.Tips(), (std::vector<UINT>{2300, 2301, 2302, 2201})) << "added once";
    host.layout().SetViewStatus(ready.get(), &progress);
    EXPECT_EQ(tips.Tips().size(), 3u) << "gone when no bit is left";

    // A tip stays for five ticks of the tip text's timer.
    const UINT first = tips.CurrentTip();
    // The ticks are sent straight to the tip text, which handles each before the call returns, so
    // the test does not wait for the real timer. One tick fewer than kTipTicks must leave the tip
    // alone.
    for (int tick = 0; tick < CTipView::kTipTicks - 1; ++tick)
        SendDlgItemMessageW(dialog, kItemTipText, WM_TIMER, CTipView::kTipTimer, 0);
    EXPECT_EQ(tips.CurrentTip(), first);
    SendDlgItemMessageW(dialog, kItemTipText, WM_TIMER, CTipView::kTipTimer, 0);
    EXPECT_NE(tips.CurrentTip(), first);
    EXPECT_EQ(ItemText(dialog, kItemTipText), String(tips.CurrentTip()));
    // The count starts over in full with the new tip.
    EXPECT_EQ(tips.Countdown(), CTipView::kTipTicks);

    // Not in a job's last fourteen seconds.
    ProgressData ending = JobRecord(7, L"a", 8, 9);
    ending.info104Present = 1;
    // 14 is the highest remaining time at which the tip is held, so this tests the edge of the
    // range.
    ending.info104Value = 14;
    progress.Store(ending);
    host.layout().SetViewStatus(ready.get(), &progress);
    const UINT kept = tips.CurrentTip();
    // A full round of ticks, which was enough to change the tip above, must change nothing now.
    for (int tick = 0; tick < CTipView::kTipTicks; ++tick)
        SendDlgItemMessageW(dialog, kItemTipText, WM_TIMER, CTipView::kTipTimer, 0);
    EXPECT_EQ(tips.CurrentTip(), kept);
    // A new job brings the next tip at once.
    progress.Store(JobRecord(8, L"b", 1, 9));
    // No tick is sent here: the job number going from 7 to 8 is what moves the tip on.
    host.layout().SetViewStatus(ready.get(), &progress);
    EXPECT_NE(tips.CurrentTip(), kept);
    // Around the list.
    for (size_t i = 0; i < tips.Tips().size(); ++i) tips.ChangeNextTip();
    EXPECT_NE(tips.CurrentTip(), kept);
    tips.ChangeNextTip();
    tips.ChangeNextTip();
    EXPECT_EQ(tips.CurrentTip(), kept);

    host.layout().ChangeDialogType(kDialogDetail);
    EXPECT_FALSE(tips.TimerRunning());
    // Outside the progress type no tip is current, which the index tells with -1.
    EXPECT_EQ(tips.CurrentIndex(), -1);
}

}  // namespace
