// The printer adjustment dialog: the values the printer reports through
// the outside status program (the stand-in stores the simulated printer's
// reply), a request that fails and a program that never answers, the
// controls a model has, the range of what the user types, what OK stores
// and Cancel does not, values that cannot be written put back or named,
// the cutter box, the platen boxes, and stored values and replies of any
// shape.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "MaintSheetSupport.h"
#include "SheetTestSupport.h"
#include "driverentry/PrinterState.h"
#include "pages/MaintenancePage.h"
#include "pages/PrinterAdjustDialog.h"
#include "settings/Data.h"
#include "tests/common/RefusedWrites.h"

#include <sddl.h>

namespace {

// The simulated printer of the maintenance model: ready; two rows of
// three values (12 34 56 / 13 35 57); 10 20 30 40 for the second group,
// 100 200 250 5 for the third; 42 as the single value; the cutter on.
constexpr char kReply[] =
    "store binary 01 01 04  0B 08 00 0C 22 38 0D 23 39 FF  15 04 0A 14 1E 28  1B 04 64 C8 FA 05  1D 01 2A  "
    "1C 01 01\n";

// The values of the edits of a table, in order.
template <size_t N>
std::vector<std::wstring> Values(HWND dialog, const int (&ids)[N], int count) {
    // The table's size N is deduced but not compared with count, so a caller must pass a count no
    // larger than the table.
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i) texts.push_back(Text(dialog, ids[i]));
    return texts;
}

bool StateIs(HWND dialog, UINT text) { return Text(dialog, kAdjustStateText) == DemoText(text); }

// The dialog over a sheet of the maintenance model, with the tool library
// naming the status program and the status library, and the status
// program's script; one step once the dialog waits no more, then close.
class Adjust : public testing::Test {
protected:
    // googletest builds a new fixture for each test, so this answer is in place before a test body
    // opens its first dialog.
    Adjust() { tool.Report(1, 2); }

    // RunDialog is modal and returns only after the dialog closes, so what happens inside is
    // queued in the driver beforehand: first the dialog, then the message boxes in the order
    // given. The step gets the dialog's window, close is the button pressed after it, and the
    // result is what the dialog ended with.
    INT_PTR OnDialog(MaintSheet& sheet, const std::function<void(HWND)>& step, int close = kAdjustCancel,
                     const std::vector<ModalDriver::Step>& boxes = {}) {
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            // OK is greyed while the dialog waits for the printer, so its coming on is the sign
            // that the values are filled in. Messages have to be pumped meanwhile, or the dialog
            // could not take note of the reply.
            const bool ready = PumpUntil(dialog.window, [&] { return IsEnabled(dialog.window, kAdjustOk); });
            EXPECT_TRUE(ready) << "the dialog still waits for the printer";
            // The step is skipped when the wait ran out, but the button below is pressed in either
            // case; without that the modal loop would go on after the failed check.
            if (ready) step(dialog.window);
            dialog.Press(close);
        });
        // These boxes open while the step above is still running, for example from a click in it.
        // They stand after the dialog in the queue because the dialog is met first.
        for (const auto& box : boxes) driver.Expect(ModalKind::kMessageBox, box);
        const INT_PTR result = sheet.RunDialog(PrinterSettingsDlgProc, kPrinterAdjustTemplate);
        // Catches a window that was expected but did not come up, which no check inside a step
        // could notice.
        EXPECT_TRUE(driver.Done()) << driver.Report();
        return result;
    }

    ToolLibraryAnswer tool;
};

ModalDriver::Step RangeMessage(int limit) {
    // The limit is captured by value because the returned step runs long after this function has
    // ended.
    return [limit](ModalWindow& box) {
        wchar_t text[260];
        const std::wstring format = DemoText(kAdjustRangeText);
        // The expected text is built from the dialog's own format string, so a change of its
        // wording does not break the test, while a wrong limit does.
        swprintf(text, 260, format.c_str(), limit);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, DemoText(kAdjustRangeCaption));
        EXPECT_EQ(box.style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        box.Press(IDOK);
    };
}

// Reads the stored bytes directly, past the dialog. As the tests below use it, the record has a
// valid mark at byte 0, the number of values at 4, the first row from 8 and the second from 72,
// four bytes a value: the second row's third value is at 72 + 4 * 2 = 80.
std::vector<BYTE> HeadRecord(const std::wstring& printer) { return PrinterBytes(printer, L"VQ_HEADID"); }

// The position is a byte offset, not the index of a value.
INT32 RecordValue(const std::vector<BYTE>& record, size_t at) { return PeekAt<INT32>(record, at); }

TEST_F(Adjust, ValuesTheSimulatedPrinterReports) {
    MaintSheet sheet;
    StatusProgramScript program(sheet.printer(), kReply);
    StandinLogCapture log;
    OnDialog(sheet, [&](HWND dialog) {
        // A reply that was read gives its own state text, which sets this case apart from one that
        // shows stored values.
        EXPECT_TRUE(StateIs(dialog, kAdjustReadText));
        EXPECT_EQ(Values(dialog, kAdjustFirstRow, 3), (std::vector<std::wstring>{L"12", L"34", L"56"}));
        EXPECT_EQ(Values(dialog, kAdjustSecondRow, 3), (std::vector<std::wstring>{L"13", L"35", L"57"}));
        EXPECT_EQ(Values(dialog, kAdjustGroup1, 4), (std::vector<std::wstring>{L"10", L"20", L"30", L"40"}));
        EXPECT_EQ(Values(dialog, kAdjustGroup2, 4), (std::vector<std::wstring>{L"100", L"200", L"250", L"5"}));
        EXPECT_EQ(Text(dialog, kAdjustSingleEdit), L"42");
        // The printer's own values: shown, not to be edited, no sheet to print.
        EXPECT_FALSE(IsEnabled(dialog, kAdjustFirstRow[0]));
        EXPECT_FALSE(IsEnabled(dialog, kAdjustPrintSheet));
        // The cutter follows the printer.
        EXPECT_TRUE(IsChecked(dialog, kAdjustOptionCheck));
        EXPECT_FALSE(IsEnabled(dialog, kAdjustOptionCheck));
        // The buttons go by the box being checked, not by whether the user may change it: here it
        // is greyed but checked.
        EXPECT_TRUE(IsEnabled(dialog, kAdjustCutterAlign));
    });
    // At least one start is asked for, not exactly one, as only the use of the outside program
    // matters here.
    EXPECT_GE(log.Count({"QZSRUN01 start"}), 1u);
    // OnDialog closes with Cancel unless told otherwise, so this 1 was stored when the reply came
    // in and not by OK.
    EXPECT_EQ(PeekAt<DWORD>(PrinterBytes(sheet.printer(), L"CUTTERINFO"), 0), 1u);
}

TEST_F(Adjust, FailedRequestShowsTheStoredValuesAndOffersTheSheet) {
    // Both kinds of failure have to end in the same dialog: a program that runs but stores
    // nothing, and one whose script belongs to another printer name, so that only the bound ends
    // the wait.
    for (bool neverAnswers : {false, true}) {
        SCOPED_TRACE(neverAnswers ? "the program never answers" : "the request failed");
        MaintSheet sheet;
        // Nothing scripted for the printer: its program stores nothing.
        StatusProgramScript program(neverAnswers ? L"QZ No Such Printer" : sheet.printer(), "flag 1\n");
        // The bound outlives the dialog, so the old one is kept and set again below. The short one
        // keeps the unanswered case quick; the long one leaves the failed request time to be
        // noticed as a failure.
        const DWORD old = SetAdjustReplyBound(neverAnswers ? 2000 : 60000);
        OnDialog(sheet, [&](HWND dialog) {
            EXPECT_TRUE(StateIs(dialog, kAdjustFailedText));
            EXPECT_EQ(Values(dialog, kAdjustFirstRow, 3), (std::vector<std::wstring>{L"50", L"50", L"50"}));
            EXPECT_EQ(Values(dialog, kAdjustGroup1, 4), (std::vector<std::wstring>{L"50", L"50", L"50", L"50"}));
            // This group starts from 0, unlike the other values, whose default is 50.
            EXPECT_EQ(Values(dialog, kAdjustGroup2, 4), (std::vector<std::wstring>{L"0", L"0", L"0", L"0"}));
            // The sheet can be printed now, but the edits stay greyed: they come on only after
            // printing, which other tests imitate with EnableAdjustEdits.
            EXPECT_TRUE(IsEnabled(dialog, kAdjustPrintSheet));
            EXPECT_FALSE(IsEnabled(dialog, kAdjustFirstRow[0]));
            EXPECT_FALSE(IsChecked(dialog, kAdjustOptionCheck)) << "item 115 unread: off";
            EXPECT_FALSE(IsEnabled(dialog, kAdjustCutterAlign));
        });
        SetAdjustReplyBound(old);
        // The defaults were written as the dialog began: valid, three values
        // of 50 in both rows.
        const std::vector<BYTE> record = HeadRecord(sheet.printer());
        // An assertion rather than an expectation, since the reads below use fixed offsets up to
        // byte 80 and mean nothing in a shorter record.
        ASSERT_EQ(record.size(), kAdjustRecordBytes);
        EXPECT_EQ(RecordValue(record, 0), 1);
        EXPECT_EQ(RecordValue(record, 4), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(RecordValue(record, 8 + 4 * i), 50);
            EXPECT_EQ(RecordValue(record, 72 + 4 * i), 50);
        }
        // The slot after the model's third value, at byte 20, stays zero: the default of 50 goes
        // only into as many slots as the model has values.
        EXPECT_EQ(RecordValue(record, 8 + 4 * 3), 0);
    }
}

TEST_F(Adjust, ControlsOfTheModel) {
    {
        MaintSheet sheet;
        StatusProgramScript program(sheet.printer(), "flag 1\n");
        OnDialog(sheet, [&](HWND dialog) {
            // The template has room for eight values a row, and the model uses the first three;
            // the other five edits must be hidden, not just greyed.
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(IsShown(dialog, kAdjustFirstRow[i]), i < 3) << i;
                EXPECT_EQ(IsShown(dialog, kAdjustSecondRow[i]), i < 3) << i;
            }
            // Separators stand between edits, so three values need two of them and eight would
            // need seven.
            for (int i = 0; i < 7; ++i) {
                EXPECT_EQ(IsShown(dialog, kAdjustFirstSeparators[i]), i < 2) << i;
                EXPECT_EQ(IsShown(dialog, kAdjustSecondSeparators[i]), i < 2) << i;
            }
            // Two characters are enough for the highest value here, 99; the edits of the second
            // group take three because they go up to 255.
            EXPECT_EQ(SendDlgItemMessageW(dialog, kAdjustFirstRow[0], EM_GETLIMITTEXT, 0, 0), 2);
            EXPECT_EQ(SendDlgItemMessageW(dialog, kAdjustGroup2[0], EM_GETLIMITTEXT, 0, 0), 3);
            // After printing only the model's edits and the separators
            // between them come on.
            EnableAdjustEdits(dialog, &sheet.context);
            EXPECT_TRUE(IsEnabled(dialog, 2360));
            EXPECT_TRUE(IsEnabled(dialog, 2361));
            EXPECT_FALSE(IsEnabled(dialog, 2362));
            EXPECT_TRUE(IsEnabled(dialog, kAdjustSecondRow[2]));
            EXPECT_TRUE(IsEnabled(dialog, kAdjustSingleEdit));
            EXPECT_TRUE(IsShown(dialog, kAdjustPlatenFirst));
            EXPECT_TRUE(IsShown(dialog, kAdjustPlatenSecond));
            EXPECT_TRUE(IsShown(dialog, kAdjustOptionCheck));
        });
    }
    {
        MaintSheet sheet(kPlainModel);
        StatusProgramScript program(sheet.printer(), "flag 1\n");
        OnDialog(sheet, [&](HWND dialog) {
            // The casts give the braced list a single element type, without which the loop could
            // not deduce it.
            for (int id : {kAdjustFirstRow[0], kAdjustSecondRow[0], kAdjustGroup1[0], kAdjustGroup2[0],
                           kAdjustFirstSeparators[0], int(kAdjustGroupLabel), int(kAdjustSingleEdit),
                           int(kAdjustOptionCheck), int(kAdjustPlatenFirst), int(kAdjustPlatenSecond)})
                EXPECT_FALSE(IsShown(dialog, id)) << id;
        });
        EXPECT_TRUE(HeadRecord(sheet.printer()).empty()) << "a model without values writes no record";
    }
}

TEST_F(Adjust, TypedValuesOutsideTheirRange) {
    // A value must be plain digits from 0 up to the limit. An empty text, a letter, a sign or a
    // leading blank is refused, while leading zeros are fine: 0099 is 99. The text of eleven nines
    // does not fit 32 bits and must be refused instead of wrapping round into the range.
    const struct {
        int edit;
        const wchar_t* typed;
        int limit;  // of the message, 0 none
    } cases[] = {{kAdjustFirstRow[0], L"", 99},     {kAdjustFirstRow[0], L"4a", 99}, {kAdjustFirstRow[0], L"100", 99},
                 {kAdjustFirstRow[0], L"-1", 99},   {kAdjustFirstRow[0], L"99", 0},  {kAdjustFirstRow[0], L"0", 0},
                 {kAdjustSecondRow[2], L"x", 99},   {kAdjustGroup1[3], L"100", 99},  {kAdjustSingleEdit, L" 5", 99},
                 {kAdjustGroup2[0], L"255", 0},     {kAdjustGroup2[0], L"256", 255}, {kAdjustGroup2[1], L"0099", 0},
                 {kAdjustGroup2[1], L"99999999999", 255}};
    MaintSheet sheet;
    StatusProgramScript program(sheet.printer(), "flag 1\n");
    std::vector<ModalDriver::Step> boxes;
    // One box for each refused case, in the order of the cases, as the driver answers them in the
    // order they were queued.
    for (const auto& c : cases)
        if (c.limit) boxes.push_back(RangeMessage(c.limit));
    int shown = 0;
    OnDialog(sheet, [&](HWND dialog) {
        // The edits are greyed after a failed request; this puts them in the state they have once
        // the sheet is printed.
        EnableAdjustEdits(dialog, &sheet.context);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.edit << " [" << Narrow(c.typed) << "]");
            // The edit's text limit holds for typing only, not for text set by a program, so 100
            // reaches a two-character edit whole.
            SetDlgItemTextW(dialog, c.edit, c.typed);
            // Leaving the edit starts the check, and a refused text opens its message within this
            // call, before the next case is set.
            LeaveEdit(dialog, c.edit);
            if (c.limit) ++shown;
            // The last argument is the first value no longer allowed: with 256, the text 255 gives
            // a value and 256 gives a negative result. The message names the highest allowed value
            // instead, 255.
            EXPECT_EQ(AdjustValueOf(dialog, c.edit, c.edit == kAdjustGroup2[0] || c.edit == kAdjustGroup2[1] ? 256 : 100) >= 0,
                      c.limit == 0);
        }
    }, kAdjustCancel, boxes);
    // Shows that the step went through the whole table; whether each box really came up is checked
    // in OnDialog.
    EXPECT_EQ(shown, static_cast<int>(boxes.size()));
}

TEST_F(Adjust, OkStoresEveryValueAndCancelNothing) {
    // The same changes are made twice, so the stored values afterwards differ only by the button
    // that closed the dialog.
    for (int close : {kAdjustOk, kAdjustCancel}) {
        SCOPED_TRACE(close == kAdjustOk ? "OK" : "Cancel");
        MaintSheet sheet;
        StatusProgramScript program(sheet.printer(), "flag 1\n");
        const INT_PTR result = OnDialog(sheet, [&](HWND dialog) {
            EnableAdjustEdits(dialog, &sheet.context);
            // No two values are alike in the rows and groups, so a value stored in the wrong place
            // or row shows up.
            const wchar_t* first[] = {L"1", L"2", L"3"};
            const wchar_t* second[] = {L"4", L"5", L"6"};
            for (int i = 0; i < 3; ++i) {
                SetDlgItemTextW(dialog, kAdjustFirstRow[i], first[i]);
                SetDlgItemTextW(dialog, kAdjustSecondRow[i], second[i]);
            }
            for (int i = 0; i < 4; ++i) {
                // The first group gets 60 to 63 and the second 252 to 255, which reaches the
                // highest value a byte can hold.
                SetDlgItemInt(dialog, kAdjustGroup1[i], 60 + i, FALSE);
                SetDlgItemInt(dialog, kAdjustGroup2[i], 252 + i, FALSE);
            }
            SetDlgItemTextW(dialog, kAdjustSingleEdit, L"7");
            Click(dialog, kAdjustPlatenFirst);
            // The box starts unchecked as the printer's state was not read, so this click switches
            // the cutter on.
            Click(dialog, kAdjustOptionCheck);
            EXPECT_TRUE(IsEnabled(dialog, kAdjustCutterAlign)) << "the box brings its buttons";
        }, close);
        EXPECT_EQ(result, close == kAdjustOk ? 1 : 0);
        const std::vector<BYTE> record = HeadRecord(sheet.printer());
        // The record is there after Cancel too, because the dialog writes the defaults when it
        // begins.
        ASSERT_EQ(record.size(), kAdjustRecordBytes);
        // Zeroed first, so that a getter which fills in nothing cannot pass on leftover bytes.
        // Byte 0 is the number of values and the values follow, which is why five bytes are
        // compared and the first value is at index 1.
        BYTE iwf[8] = {}, ht[8] = {};
        sheet.data().GetIwfInfo(iwf);
        sheet.data().GetHtInfo(ht);
        DWORD platen = 0;
        sheet.data().GetPlatenInfo(&platen);
        const DWORD cutter = PeekAt<DWORD>(PrinterBytes(sheet.printer(), L"CUTTERINFO"), 0);
        if (close == kAdjustOk) {
            EXPECT_EQ(RecordValue(record, 0), 1);
            EXPECT_EQ(RecordValue(record, 4), 3);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(RecordValue(record, 8 + 4 * i), 1 + i);
                EXPECT_EQ(RecordValue(record, 72 + 4 * i), 4 + i);
            }
            // The three values of the first row end at byte 20; this stretch between the rows must
            // be stored as zeros, not as whatever was in memory.
            for (size_t at = 48; at < 64; ++at) EXPECT_EQ(record[at], 0) << at;
            EXPECT_EQ(std::vector<BYTE>(iwf, iwf + 5), (std::vector<BYTE>{4, 60, 61, 62, 63}));
            EXPECT_EQ(std::vector<BYTE>(ht, ht + 5), (std::vector<BYTE>{4, 252, 253, 254, 255}));
            // This getter gives back the single value, here the 7 typed above.
            EXPECT_EQ(sheet.data().GetRegistryFlagIfCapable(), 7u);
            EXPECT_EQ(platen, 1u);
            EXPECT_EQ(cutter, 1u);
        } else {
            EXPECT_EQ(RecordValue(record, 8), 50) << "the defaults the dialog began with";
            EXPECT_EQ(iwf[1], 50);
            EXPECT_EQ(platen, 0u);
            EXPECT_EQ(cutter, 0u) << "item 115 unread at the start: 0";
        }
    }
}

TEST_F(Adjust, OkRefusedWhileAValueIsOutsideItsRange) {
    // 300 is too high for both limits, so one text serves each kind of edit and only the limit in
    // the message differs.
    const struct {
        int edit;
        int limit;
    } cases[] = {{kAdjustFirstRow[1], 99}, {kAdjustGroup1[0], 99}, {kAdjustSingleEdit, 99}, {kAdjustGroup2[3], 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        MaintSheet sheet;
        StatusProgramScript program(sheet.printer(), "flag 1\n");
        // OnDialog visits the dialog once, but here it has to be met again after the message, so
        // the test queues its own order: dialog, box, dialog.
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            ASSERT_TRUE(PumpUntil(dialog.window, [&] { return IsEnabled(dialog.window, kAdjustOk); }));
            // The edits are still greyed here, and OK has to check them all the same.
            SetDlgItemTextW(dialog.window, c.edit, L"300");
            dialog.Press(kAdjustOk);
        });
        driver.Expect(ModalKind::kMessageBox, RangeMessage(c.limit));
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            EXPECT_TRUE(IsWindowVisible(dialog.window)) << "OK did not end the dialog";
            dialog.Press(kAdjustCancel);
        });
        // The 0 comes from Cancel on the second visit; had OK ended the dialog, the result would
        // be 1.
        EXPECT_EQ(sheet.RunDialog(PrinterSettingsDlgProc, kPrinterAdjustTemplate), 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
    }
}

// A DWORD value of a key in one registry view; -1 when there is none.
long long ValueIn(const std::wstring& path, const wchar_t* name, REGSAM view) {
    HKEY key = nullptr;
    // The view is named explicitly, as otherwise a program reads the view that matches its own
    // bitness and the two could not be told apart.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The result is wider than a DWORD so that -1 cannot be mistaken for a stored 0xFFFFFFFF. A
    // value of another type or size counts as none.
    return read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? static_cast<long long>(value) : -1;
}

// The values are machine-wide: a user who may not write a key is told, and
// the dialog stays open instead of closing as if they were kept. Each value
// goes to both registry views: what was written before the write that
// failed is put back, and so is the failed write in the view that took it;
// what cannot be put back is named. The cutter's record words go back only
// with the cutter item.
std::unique_ptr<KeyWritesRefused> g_refusedWhileGoingBack;
// Kept outside the test because the watch is a plain function pointer and cannot capture anything.
std::wstring g_keyRefusedWhileGoingBack;

void RefuseTheKeyWhileGoingBack(bool puttingBack) {
    // Acts on the first call made while values go back and leaves the refusal standing on later
    // ones. The writes before that point pass untouched.
    if (puttingBack && !g_refusedWhileGoingBack)
        g_refusedWhileGoingBack = std::make_unique<KeyWritesRefused>(g_keyRefusedWhileGoingBack);
}

TEST_F(Adjust, ValuesThatCannotBeWrittenKeepTheDialogOpen) {
    constexpr REGSAM k64 = KEY_WOW64_64KEY, k32 = KEY_WOW64_32KEY;
    // What the message adds when values cannot be put back: a blank line, then the name of each
    // value that kept its new state.
    const std::wstring kept = L"\n\nCutter\nHead alignment\nPaper feed\nHead type\nBidirectional";
    // In the third case the click turns the cutter on and both views take the 1. The platen word
    // then fails in the 64-bit view, and the printer's key is refused while values go back: the
    // 64-bit cutter item stays 1, the 32-bit one returns to 0, and the typed 7 and 61 remain. The
    // platen's -1 means the refused view got no value; its 0 is the former value put back in the
    // view that took the write.
    const struct {
        const char* what;
        bool printerKey;  // refused: the printer's own key, else the model's
        REGSAM view;      // in which view it is refused
        bool goingBack;   // the printer's key refused too once values go back (64-bit view)
        bool cutterOn;    // at the start, with its record words; the click turns it over
        std::wstring told;
        long long cutter64, cutter32;
        int head, iwf;
        long long platen64, platen32;
        bool words;  // the cutter's record words afterwards
    } cases[] = {
        {"the printer's key: the cutter item, written first", true, k64, false, false, DemoText(5040), 0, 0, 50, 50,
         -1, -1, false},
        {"the model's key: the platen word, written last", false, k64, false, false, DemoText(5040), 0, 0, 50, 50, -1,
         0, false},
        {"the model's key, and the printer's while the values go back", false, k64, true, false,
         DemoText(5040) + kept, 1, 0, 7, 61, -1, 0, false},
        {"the printer's key in the 32-bit view: the cutter item", true, k32, false, false, DemoText(5040), 0, 0, 50,
         50, -1, -1, false},
        {"the cutter switched off, and its item not put back", false, k64, true, true, DemoText(5040) + kept, 0, 1, 7,
         61, -1, 0, false},
        {"the cutter switched off, and all put back", false, k64, false, true, DemoText(5040), 1, 1, 50, 50, -1, 0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MaintSheet sheet;
        PrinterValues values(sheet.printer(), {L"CUTTERINFO", L"VQ_HEADID", L"VXIWF_INFO", L"VXHT_INFO", L"VXRT_INFO"});
        // With the value gone, -1 afterwards proves that a view was not written at all, which an
        // old 0 could not show.
        DeleteModelValue(sheet.printer(), L"PLATENINF");
        if (c.cutterOn) {
            // Stored before the dialog opens, since the box takes its first state from this item
            // when the request fails.
            const DWORD on = 1;
            SetPrinterValue(sheet.printer(), L"CUTTERINFO", REG_DWORD, &on, sizeof on);
            sheet.data().ChangeSourceOptions(1 | 2, 1);
        }
        StatusProgramScript program(sheet.printer(), "flag 1\n");
        // Set before the watch is, as the watch reads this name when it fires.
        g_keyRefusedWhileGoingBack = PrinterKeyOf(sheet.printer());
        const AdjustWriteWatch previous = SetAdjustWriteWatch(c.goingBack ? &RefuseTheKeyWhileGoingBack : nullptr);
        const std::wstring key = c.printerKey ? PrinterKeyOf(sheet.printer()) : ModelKeyOf(sheet.printer());
        // Made during the first visit and released during the second, so it has to live outside
        // both steps.
        std::unique_ptr<KeyWritesRefused> refused;
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            ASSERT_TRUE(PumpUntil(dialog.window, [&] { return IsEnabled(dialog.window, kAdjustOk); }));
            EXPECT_EQ(IsChecked(dialog.window, kAdjustOptionCheck), c.cutterOn);
            EnableAdjustEdits(dialog.window, &sheet.context);
            SetDlgItemTextW(dialog.window, kAdjustFirstRow[0], L"7");
            SetDlgItemTextW(dialog.window, kAdjustGroup1[0], L"61");
            Click(dialog.window, kAdjustPlatenFirst);
            // Turns the box over from its starting state, so the cases with the cutter on at the
            // start write 0 over a 1.
            Click(dialog.window, kAdjustOptionCheck);
            // Refused only now: the dialog also writes defaults when it begins, and an earlier
            // refusal would hit those writes instead of the ones OK makes.
            refused = std::make_unique<KeyWritesRefused>(key, c.view);
            // If the refusal did not take hold, OK would succeed and the case would test nothing.
            ASSERT_TRUE(refused->refusing());
            dialog.Press(kAdjustOk);
        });
        driver.Expect(ModalKind::kMessageBox, [&](ModalWindow& box) {
            EXPECT_EQ(box.text, c.told);
            EXPECT_EQ(box.caption, DemoText(kAdjustRangeCaption));
            box.Press(IDOK);
        });
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& dialog) {
            EXPECT_TRUE(IsWindowVisible(dialog.window)) << "OK did not end the dialog";
            // Both refusals end before the dialog closes, so the checks and the clean-up below
            // find the keys writable again.
            refused.reset();
            g_refusedWhileGoingBack.reset();
            dialog.Press(kAdjustCancel);
        });
        EXPECT_EQ(sheet.RunDialog(PrinterSettingsDlgProc, kPrinterAdjustTemplate), 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        SetAdjustWriteWatch(previous);
        // Needed as well as the release in the second visit, which is not reached when that visit
        // does not happen; a refusal left over would spoil the next case.
        g_refusedWhileGoingBack.reset();
        const std::wstring printerKey = PrinterKeyOf(sheet.printer()), modelKey = ModelKeyOf(sheet.printer());
        EXPECT_EQ(ValueIn(printerKey, L"CUTTERINFO", k64), c.cutter64);
        EXPECT_EQ(ValueIn(printerKey, L"CUTTERINFO", k32), c.cutter32);
        EXPECT_EQ(ValueIn(modelKey, L"PLATENINF", k64), c.platen64) << "the platen word is written last";
        EXPECT_EQ(ValueIn(modelKey, L"PLATENINF", k32), c.platen32);
        // The first value of the first row: 50 when it was put back, 7 when it could not be.
        EXPECT_EQ(RecordValue(HeadRecord(sheet.printer()), 8), c.head);
        BYTE iwf[8] = {};
        sheet.data().GetIwfInfo(iwf);
        EXPECT_EQ(iwf[1], c.iwf);
        EXPECT_EQ(sheet.data().TestSourceOptions(1 | 2) != 0, c.words) << "the cutter's record words";
        // Removes the 0 that putting back may leave in one view, so it does not stay behind after
        // the case.
        DeleteModelValue(sheet.printer(), L"PLATENINF");
    }
}

TEST_F(Adjust, CutterBoxAndItsUtilities) {
    MaintSheet sheet;
    // With the status tool at hand the stored item decides, not the reply.
    sheet.shared.statusToolFlag = 1;
    const DWORD on = 1;
    SetPrinterValue(sheet.printer(), L"CUTTERINFO", REG_DWORD, &on, sizeof on);
    sheet.data().ChangeSourceOptions(1 | 2, 1);
    StatusProgramScript program(sheet.printer(), kReply);
    StandinLogCapture log;
    OnDialog(sheet, [&](HWND dialog) {
        EXPECT_TRUE(IsChecked(dialog, kAdjustOptionCheck));
        // The same reply greys this box in the first test; with the status tool's flag set, the
        // user may change it.
        EXPECT_TRUE(IsEnabled(dialog, kAdjustOptionCheck));
        // The utilities are started while the box is checked, because clearing it greys their
        // buttons.
        Click(dialog, kAdjustCutterAlign);
        Click(dialog, kAdjustCutterClean);
        Click(dialog, kAdjustOptionCheck);
        EXPECT_FALSE(IsEnabled(dialog, kAdjustCutterAlign));
        EXPECT_FALSE(IsEnabled(dialog, kAdjustCutterClean));
    }, kAdjustOk);
    // The logged line contains the printer's name, so this also checks that each utility was
    // started once and for the right printer.
    for (const char* entry : {"UtAlignCutterW", "UtCleanCutterW"})
        EXPECT_EQ(log.Count({(std::string(entry) + " [" + Narrow(sheet.printer()) + "]").c_str()}), 1u) << entry;
    EXPECT_EQ(PeekAt<DWORD>(PrinterBytes(sheet.printer(), L"CUTTERINFO"), 0), 0u) << "switched off on OK";
    EXPECT_EQ(sheet.data().TestSourceOptions(1 | 2), 0) << "and the options it allowed with it";
}

TEST_F(Adjust, SecondPlatenBoxTellsWhatItDoes) {
    MaintSheet sheet;
    StatusProgramScript program(sheet.printer(), "flag 1\n");
    // The message opens inside the click. Its step may refer to the sheet because OnDialog returns
    // only after the dialog has closed, while the sheet still exists.
    OnDialog(sheet, [&](HWND dialog) { Click(dialog, kAdjustPlatenSecond); }, kAdjustCancel,
             {[&](ModalWindow& box) {
                 EXPECT_EQ(box.text, DemoText(8254));
                 const wchar_t* model = sheet.data().GetModelNamePtr();
                 // The name is read up to 32 characters at most, so one that fills its field
                 // without a closing zero is still compared correctly.
                 EXPECT_EQ(box.caption, std::wstring(model, wcsnlen(model, 32)));
                 box.Press(IDOK);
             }});
}

TEST_F(Adjust, StoredValuesAndRepliesOfAnyShape) {
    MaintSheet sheet;
    StatusProgramScript program(sheet.printer(), "flag 1\n");
    // The fixed seed gives the same sequence on every run, so a round that fails can be repeated.
    std::mt19937 random(20240613);
    OnDialog(sheet, [&](HWND dialog) {
        // A state of the test's own, fed by hand below, so 400 replies can be tried without
        // starting the status program for each.
        std::unique_ptr<CPrinterState> state(NewPrinterState(&sheet.data()));
        ASSERT_NE(state, nullptr);
        for (int round = 0; round < 400; ++round) {
            // A stored record of any size and content, or a cutter item.
            std::vector<BYTE> stored(random() % 160);
            for (BYTE& b : stored) b = static_cast<BYTE>(random());
            SetPrinterValue(sheet.printer(), L"VQ_HEADID", REG_BINARY, stored.data(), static_cast<DWORD>(stored.size()));
            // The item is otherwise a DWORD; here it is binary and 0 to 8 bytes long, so both its
            // type and its size can be wrong.
            SetPrinterValue(sheet.printer(), L"CUTTERINFO", REG_BINARY, stored.data(),
                            static_cast<DWORD>(std::min<size_t>(stored.size(), 8)));
            ResetAdjustToStored(dialog, &sheet.context);
            RefreshOption2393(dialog, &sheet.context, state.get(), 0);
            // A reply: random bytes after a valid header, or a valid reply
            // with a mutated field.
            std::vector<BYTE> reply = {'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n'};
            // At most 63, so the length fits the low byte and the high byte after it is 0. The
            // length agrees with the bytes that follow, which lets SetReply take the reply and
            // leaves the random content to ParseReply.
            const size_t length = random() % 64;
            reply.push_back(static_cast<BYTE>(length));
            reply.push_back(0);
            for (size_t i = 0; i < length; ++i) reply.push_back(static_cast<BYTE>(random()));
            ASSERT_TRUE(state->SetReply(reply.data(), reply.size()));
            state->ParseReply();
            // The last argument alternates, so both ways of filling the dialog meet random
            // content.
            FillAdjustFromReply(dialog, &sheet.context, state.get(), round % 2 == 0);
            RefreshOption2393(dialog, &sheet.context, state.get(), 1);
            // One edit each from a row, the end of a group and the single value. Whatever was
            // stored or replied, each must show some text of at most 11 characters, the length of
            // the longest 32-bit number, -2147483648.
            for (int id : {kAdjustFirstRow[0], kAdjustGroup2[3], int(kAdjustSingleEdit)}) {
                const std::wstring text = Text(dialog, id);
                ASSERT_FALSE(text.empty()) << id;
                ASSERT_LE(text.size(), 11u) << id;
            }
        }
    });
}

}  // namespace
