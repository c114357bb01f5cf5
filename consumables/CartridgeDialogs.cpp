/*
 * Checks a printer's cartridges from two hidden windows and warns when a slot fails. Each DoModal
 * opens a window whose WM_INITDIALOG does the whole job: a first status check, a second one if the
 * first gives no LOGO result, then the warning, then EndWait with the end code. One class leaves
 * its findings in fields for the caller to read after the run; the other serves a waiting job and
 * returns its verdict as the code. Both use the country table to choose the dialog, and the second
 * also weighs today's date against the last confirmed check, kept in the user's registry.
 */
#include "CartridgeDialogs.h"

#include <cwchar>

#include "CartridgeWarning.h"
#include "base/Owners.h"
#include "printerstatus/PrinterStatus.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/ProgressMeter.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusValues.h"

namespace {

// One bit for each of the four slots (1 + 2 + 4 + 8); a printer's code is cut down to these bits
// before it serves as a slot mask.
constexpr int kAllSlots = 15;
constexpr int kInkColourEntries = 10;  // ink colour codes follow the ink codes
constexpr wchar_t kDebugKey[] = L"Software\\Vexor\\QTM3\\Debug";
constexpr wchar_t kDebugToday[] = L"DebugSysTimeStr";
// Date texts longer than this are not dates.
constexpr DWORD kDateTextBytes = 64 * sizeof(wchar_t);

const wchar_t* AnswerName(INT_PTR result) {
    return result == IDOK ? L"IDOK" : result == IDCANCEL ? L"IDCANCEL" : L"OtherID";
}

// A part of a date text: its decimal digits up to the first other
// character, at most nine of them.
int DatePart(const wchar_t* text, size_t count) {
    // The limit of nine digits keeps the value inside an int: 999999999 fits, ten digits could
    // pass 2147483647. A part that is empty or starts with another character gives 0.
    int value = 0;
    for (size_t i = 0; i < count && i < 9 && text[i] >= L'0' && text[i] <= L'9'; ++i) value = value * 10 + (text[i] - L'0');
    return value;
}

// The thread's quit came while the check ran: a loop inside it took the
// quit and posted it again for the loops around it.
bool QuitCame() {
    MSG message;
    // PM_NOREMOVE leaves the quit in the queue, so that asking here does not keep the outer loops
    // from ending on it.
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

}  // namespace

// Groups of {dialog kind, interval rule, help flag}; the default row last.
const CountryRule kCountryRules[] = {
    // {2, 1, 0}
    {11, 2, 1, 0}, {246, 2, 1, 0}, {66, 2, 1, 0}, {26, 2, 1, 0}, {32, 2, 1, 0}, {46, 2, 1, 0}, {51, 2, 1, 0},
    {185, 2, 1, 0}, {187, 2, 1, 0}, {249, 2, 1, 0}, {166, 2, 1, 0}, {54, 2, 1, 0}, {72, 2, 1, 0}, {99, 2, 1, 0},
    {106, 2, 1, 0}, {182, 2, 1, 0}, {192, 2, 1, 0}, {65, 2, 1, 0}, {56, 2, 1, 0}, {124, 2, 1, 0}, {103, 2, 1, 0},
    // {2, 3, 1}
    {113, 2, 3, 1}, {111, 2, 3, 1}, {167, 2, 3, 1}, {201, 2, 3, 1}, {227, 2, 3, 1}, {251, 2, 3, 1}, {215, 2, 3, 1},
    {23, 2, 3, 1}, {42, 2, 3, 1}, {190, 2, 3, 1}, {178, 2, 3, 1}, {40, 2, 3, 1}, {138, 2, 3, 1}, {27, 2, 3, 1},
    {37, 2, 3, 1}, {165, 2, 3, 1}, {34, 2, 3, 1}, {3, 2, 3, 1},
    // {1, 0, 0}, {1, 3, 1}, {1, 2, 1}, {3, 3, 1}
    {39, 1, 0, 0}, {244, 1, 0, 0}, {12, 1, 0, 0}, {183, 1, 0, 0},
    {151, 1, 3, 1}, {104, 1, 3, 1}, {237, 1, 3, 1},
    {134, 1, 2, 1}, {122, 1, 2, 1},
    {154, 3, 3, 1}, {45, 3, 3, 1},
    // {0, 3, 1}
    {2, 0, 3, 1},   {4, 0, 3, 1},   {5, 0, 3, 1},   {6, 0, 3, 1},   {7, 0, 3, 1},   {8, 0, 3, 1},   {9, 0, 3, 1},
    {10, 0, 3, 1},  {14, 0, 3, 1},  {17, 0, 3, 1},  {18, 0, 3, 1},  {19, 0, 3, 1},  {20, 0, 3, 1},  {21, 0, 3, 1},
    {22, 0, 3, 1},  {24, 0, 3, 1},  {25, 0, 3, 1},  {28, 0, 3, 1},  {29, 0, 3, 1},  {30, 0, 3, 1},  {35, 0, 3, 1},
    {38, 0, 3, 1},  {41, 0, 3, 1},  {43, 0, 3, 1},  {44, 0, 3, 1},  {49, 0, 3, 1},  {50, 0, 3, 1},  {55, 0, 3, 1},
    {57, 0, 3, 1},  {59, 0, 3, 1},  {61, 0, 3, 1},  {62, 0, 3, 1},  {63, 0, 3, 1},  {67, 0, 3, 1},  {68, 0, 3, 1},
    {69, 0, 3, 1},  {70, 0, 3, 1},  {71, 0, 3, 1},  {73, 0, 3, 1},  {75, 0, 3, 1},  {77, 0, 3, 1},  {78, 0, 3, 1},
    {80, 0, 3, 1},  {81, 0, 3, 1},  {84, 0, 3, 1},  {86, 0, 3, 1},  {87, 0, 3, 1},  {88, 0, 3, 1},  {89, 0, 3, 1},
    {90, 0, 3, 1},  {91, 0, 3, 1},  {93, 0, 3, 1},  {94, 0, 3, 1},  {98, 0, 3, 1},  {100, 0, 3, 1}, {101, 0, 3, 1},
    {108, 0, 3, 1}, {109, 0, 3, 1}, {110, 0, 3, 1}, {116, 0, 3, 1}, {117, 0, 3, 1}, {118, 0, 3, 1}, {119, 0, 3, 1},
    {121, 0, 3, 1}, {126, 0, 3, 1}, {129, 0, 3, 1}, {130, 0, 3, 1}, {131, 0, 3, 1}, {133, 0, 3, 1}, {136, 0, 3, 1},
    {137, 0, 3, 1}, {139, 0, 3, 1}, {140, 0, 3, 1}, {141, 0, 3, 1}, {142, 0, 3, 1}, {143, 0, 3, 1}, {145, 0, 3, 1},
    {146, 0, 3, 1}, {147, 0, 3, 1}, {148, 0, 3, 1}, {149, 0, 3, 1}, {152, 0, 3, 1}, {156, 0, 3, 1}, {157, 0, 3, 1},
    {158, 0, 3, 1}, {159, 0, 3, 1}, {160, 0, 3, 1}, {162, 0, 3, 1}, {163, 0, 3, 1}, {164, 0, 3, 1}, {168, 0, 3, 1},
    {173, 0, 3, 1}, {174, 0, 3, 1}, {175, 0, 3, 1}, {176, 0, 3, 1}, {177, 0, 3, 1}, {180, 0, 3, 1}, {181, 0, 3, 1},
    {184, 0, 3, 1}, {191, 0, 3, 1}, {193, 0, 3, 1}, {194, 0, 3, 1}, {195, 0, 3, 1}, {196, 0, 3, 1}, {197, 0, 3, 1},
    {198, 0, 3, 1}, {199, 0, 3, 1}, {200, 0, 3, 1}, {202, 0, 3, 1}, {203, 0, 3, 1}, {204, 0, 3, 1}, {205, 0, 3, 1},
    {206, 0, 3, 1}, {207, 0, 3, 1}, {208, 0, 3, 1}, {209, 0, 3, 1}, {210, 0, 3, 1}, {212, 0, 3, 1}, {213, 0, 3, 1},
    {214, 0, 3, 1},
    {-1, 0, 0, 0},
};

// Walks the table up to the row with -1, which must stay last or the search runs off the end. Code
// 113 gives dialog kind 2, interval rule 3 and help 1; an unlisted code gives the default row of
// zeros. The reference points into the constant table, so it stays valid.
const CountryRule& FindCountryRule(int nationCode) {
    const CountryRule* row = kCountryRules;
    for (; row->geoId != -1; ++row)
        if (row->geoId == nationCode) return *row;
    return *row;
}

// "2024,03,15" gives 2024, 3 and 15. A text that runs out of commas leaves the remaining parts 0,
// so "2024" has month 0 and day 0, and a null text gives all zeros. Nothing checks that the result
// is a real date.
CheckDate ParseCheckDate(const wchar_t* text) {
    CheckDate date;
    if (!text) return date;
    int* parts[3] = {&date.year, &date.month, &date.day};
    for (int part = 0; part < 3; ++part) {
        // The last part looks for no comma: it takes the rest of the text, DatePart stops at the
        // first non-digit, and the null ends the loop.
        const wchar_t* comma = part < 2 ? wcschr(text, L',') : nullptr;
        *parts[part] = DatePart(text, comma ? static_cast<size_t>(comma - text) : wcslen(text));
        if (!comma) break;
        text = comma + 1;
    }
    return date;
}

// 15 March is 59 + 15 = 74, in leap years too. A month outside 1 to 12, as a badly stored date can
// have, adds nothing instead of reading outside the table.
int DayNumber(const CheckDate& date) {
    static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return date.day + (date.month >= 1 && date.month <= 12 ? kDaysBefore[date.month - 1] : 0);
}

// A missing last check makes rules 1 and 2 due at once. Rule 1 over a year's end: from 28 December
// 2023 to 3 January 2024 is 365 + 3 - 362 = 6 days, not due; one day later it is 7 and due.
bool IsCheckDueByRule(int rule, int rcCode, const CheckDate& today, const CheckDate* last) {
    switch (rule) {
        case 1: {
            if (!last) return true;
            // Compares the days of the month alone, which settles dates in the same month: from
            // the 3rd to the 10th is 7 and due, and any smaller gap falls to the next line's
            // false.
            if (static_cast<long long>(today.day) - last->day >= 7) return true;
            if (last->year == today.year && last->month == today.month) return false;
            const long long days = static_cast<long long>(DayNumber(today)) - DayNumber(*last);
            if (last->year == today.year) return days >= 7;
            const long long apart = (static_cast<long long>(today.year) - last->year) * 365 + days;
            // The unsigned cast turns a negative distance into a huge one, so a stored date from a
            // later year counts as due: -365 becomes 4294966931. Within one year a later stored
            // month stays negative and is not due.
            return static_cast<DWORD>(apart) >= 7;
        }
        case 2:
            if (!last) return true;
            // Not due only when the stored year, month and day each reach today's. Last 10 May and
            // today 10 May is not due; today 11 May is, because 10 is below 11.
            return !(last->year >= today.year && last->month >= today.month && last->day >= today.day);
        case 3:
            return true;
        default:
            // -1 must be ruled out first, since all its bits are set and it would pass the slot
            // mask. IsCheckDue is reached only with codes that fail this same test, so there the
            // default rule gives false.
            return rcCode != -1 && (rcCode == 0 || (rcCode & kAllSlots));
    }
}

// A missing file, section or key reads as the default 0, which leaves the rules off, as does a
// null or empty profile name.
bool CountryRulesOn(const wchar_t* profile) {
    return profile && *profile && GetPrivateProfileIntW(L"VMCH", L"MKIWT", 0, profile) == 1;
}

// ---------------------------------------------------------------------------

CBrennicWaitDlg::CBrennicWaitDlg() : CModelessDialog(kCheckWindowTemplate) {}

// An empty or null printer name sets result -50 and opens no window. The return value is just the
// base run's code, so callers need the getters to learn how the check went.
INT_PTR CBrennicWaitDlg::DoModal(const wchar_t* printerName) {
    CFuncTrace trace(L"CBrennicWaitDlg::DoModal");
    m_printerName = printerName ? printerName : L"";
    trace.Print(L"PrinterName = %s\n", m_printerName.GetString());
    m_result = 0;
    if (m_printerName.IsEmpty()) {
        m_result = -50;
        return 0;
    }
    m_anyError = 0;
    m_answer = 1;
    for (SlotEntry& entry : m_entries) entry = SlotEntry{};
    // Cleared so that a null handle after the run means no window came up. The check is then made
    // directly, with the warning turned off, and the fields are still filled.
    m_hWnd = nullptr;
    const INT_PTR run = CModelessDialog::DoModal();
    if (!m_hWnd) {
        trace.Print(L"Failed to create dialog window\n");
        m_showWarning = 0;
        if (!OnInitDialog()) EndWait(IDOK);
    }
    return run;
}

INT_PTR CBrennicWaitDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // FALSE means a check failed before DispError could end the run, with the reason already
        // in m_result. Without this EndWait the hidden window would stay open.
        if (!OnInitDialog()) EndWait(IDOK);
        return FALSE;
    }
    return CModelessDialog::DialogProc(window, message, wParam, lParam);
}

// Fills the slot entries, settles which slots to judge and passes an outcome to DispError. A
// failure leaves its code in m_result: -63 for the first check, -64 for a code without slot bits,
// -65 for the second check.
BOOL CBrennicWaitDlg::OnInitDialog() {
    CFuncTrace trace(L"CBrennicWaitDlg::OnInitDialog");
    m_end = 0;
    VmchStatusCheck first;
    const int checked = first.CheckPrnStatus(m_printerName, 0);
    if (checked != kCheckDone) {
        trace.Print(L"Error VmchStatusCheck : %d\n", checked);
        m_result = -63;
        return FALSE;
    }
    StatusReplyRecord record;
    // Without status data the entries keep the zeros DoModal gave them, and the check goes on.
    if (first.GetStatusObject() && first.GetStatusObject()->GetStatusData(&record)) {
        for (int slot = 0; slot < kCartridgeSlots; ++slot) {
            m_entries[slot].inkType = static_cast<BYTE>(record.inkCodes[slot]);
            // The colour of slot 0 is entry 10, that of slot 3 entry 13; the cast keeps the low
            // byte of each code.
            m_entries[slot].inkColour = static_cast<BYTE>(record.inkCodes[kInkColourEntries + slot]);
            trace.Print(L"Ink field m1 = %#x, m2 = %#x\n", m_entries[slot].inkType, m_entries[slot].inkColour);
        }
    }
    int rc = first.GetRCCode();
    // With no code, or with 0, all four slots are judged. A code such as 0x10 has no slot bit and
    // ends below with -64.
    if (rc == -1 || rc == 0) rc = kAllSlots;
    trace.Print(L"RCcode = %#x\n", static_cast<unsigned>(rc));
    if (!(rc & kAllSlots)) {
        m_result = -64;
        return FALSE;
    }
    const int logo = first.GetLogoResult();
    trace.Print(L"LOGO result : %#x\n", static_cast<unsigned>(logo));
    // A LOGO result from the first check is judged against the slot mask here, and the second
    // check is not made. Only -1 leads on to it.
    if (logo != -1) {
        CartridgeOutcome outcome;
        VmchWrDlg::CheckLOGOflagErr(static_cast<DWORD>(logo), static_cast<DWORD>(rc & kAllSlots), outcome);
        DispError(outcome);
        return TRUE;
    }
    VmchIIStatusCheck second;
    const int asked = second.CheckComInkStatus(m_printerName, 1, 1);
    if (asked != kCheckDone) {
        trace.Print(L"Error VmchIIStatusCheck : %d\n", asked);
        m_result = -65;
        return FALSE;
    }
    DispError(second.GetOutcome());
    trace.Print(L"Exit CBrennicWaitDlg::OnResultVQStatus\n");
    return TRUE;
}

// Ends the run on every path. The slot flags are stored before the branches, so the caller gets
// them whether or not a warning is shown.
void CBrennicWaitDlg::DispError(const CartridgeOutcome& outcome) {
    CFuncTrace trace(L"CBrennicWaitDlg::DispError");
    if (m_end) {
        EndWait(IDOK);
        return;
    }
    for (int slot = 0; slot < kCartridgeSlots; ++slot) m_entries[slot].logoError = static_cast<DWORD>(outcome.flags[slot]);
    m_anyError = outcome.Any() ? 1 : 0;
    m_answer = 1;
    if (!m_anyError) {
        trace.Print(L"Check result : all OK\n");
        EndWait(IDOK);
        return;
    }
    trace.Print(L"Check result : logo error occured\n");
    if (!m_showWarning) {
        EndWait(IDOK);
        return;
    }
    // Kind -1 matches none of the special dialogs, so RunCartridgeWarning shows the plain one. It
    // stays so when the rules are off or the nation is unknown.
    int kind = -1, help = 0;
    if (CountryRulesOn(m_profile)) {
        const int nation = GetNationCode();
        if (nation != -1) {
            const CountryRule& row = FindCountryRule(nation);
            kind = row.dialogKind;
            help = row.helpFlag;
        }
    }
    const INT_PTR answer =
        RunCartridgeWarning(kind, nullptr, m_hWnd, nullptr, help, outcome, StatusProfile().printerInfo.Snapshot());
    trace.Print(L"Warning result : iRet = %s\n", AnswerName(answer));
    // Only a cancel stops the printing; any other result, including the -1 of a dialog that could
    // not be shown, counts as continue.
    if (answer == IDCANCEL) {
        m_answer = 2;
        EndWait(IDCANCEL);
    } else {
        m_answer = 1;
        EndWait(IDOK);
    }
}

void CBrennicWaitDlg::EndWait(INT_PTR code) {
    // Set before the run ends, so that a DispError coming later finds it and shows no warning.
    m_end = 1;
    EndRun(code);
}

// ---------------------------------------------------------------------------

CVmchWaitDialog::CVmchWaitDialog(const PrinterInfoSnapshot& printer)
    : CModelessDialog(kCheckWindowTemplate), m_printer(printer) {}

// The meter is borrowed and must outlive the run. The name has to be stored before Initialize,
// which refuses an empty one. A base run that fails with -1 is reported as kWaitNotRun, so callers
// need not tell the two apart.
INT_PTR CVmchWaitDialog::DoModal(const wchar_t* printerName, const wchar_t* profile, CProgressMeter* meter) {
    CFuncTrace trace(L"CVmchWaitDialog::DoModal");
    trace.Print(L"csPrinterName = %s, csInfoFileName = %s\n", printerName ? printerName : L"", profile ? profile : L"");
    if (!meter) return kWaitNotRun;
    m_meter = meter;
    m_printerName = printerName ? printerName : L"";
    m_profile = profile ? profile : L"";
    if (!Initialize()) return kWaitNotRun;
    m_hWnd = nullptr;
    const INT_PTR run = CModelessDialog::DoModal();
    return run == -1 ? kWaitNotRun : run;
}

// Takes today's date once for the whole run, so the interval test and the date stored after a
// confirmation agree even if midnight passes while the warning is open.
bool CVmchWaitDialog::Initialize() {
    CFuncTrace trace(L"CVmchWaitDialog::Initialize");
    m_today = CheckDate();
    m_dialogKind = -1;
    m_intervalRule = -1;
    m_helpFlag = 0;
    if (m_printerName.IsEmpty()) return false;
    m_today = GetToday();
    trace.Print(L"Year = %d, Month = %d, Day = %d\n", m_today.year, m_today.month, m_today.day);
    return true;
}

INT_PTR CVmchWaitDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // The return value can be ignored: each path through OnInitDialog has already ended
            // the run.
            OnInitDialog();
            return FALSE;
        case WM_CLOSE:
            // Closing the window counts as a check that did not run, not as a cancelled job.
            EndWait(kWaitNotRun);
            return TRUE;
        default:
            return CModelessDialog::DialogProc(window, message, wParam, lParam);
    }
}

// With country rules in force, a job is checked if the printer asked or the interval rule says it
// is due; without them, only if the printer gave a code. Either way the outcome goes to
// DispErrorAndSendEXCmd.
BOOL CVmchWaitDialog::OnInitDialog() {
    CFuncTrace trace(L"CVmchWaitDialog::OnInitDialog");
    m_end = 0;
    DWORD reason = 0;
    // Only whether a reason exists matters here; without one the job no longer waits and no check
    // is made.
    if (!m_meter->GetWaitReason(&reason)) {
        trace.Print(L"no wait reason\n");
        EndWait(kWaitNotRun);
        return FALSE;
    }
    m_countryRules = CountryRulesOn(m_profile) ? 1 : 0;
    trace.Print(m_countryRules ? L"MKIWT On\n" : L"MKIWT Off\n");

    VmchStatusCheck first;
    const int checked = first.CheckPrnStatus(m_printerName, 0);
    if (checked != kCheckDone) {
        trace.Print(L"Error VmchStatusCheck : %d\n", checked);
        EndFailed();
        return FALSE;
    }
    const int rc = first.GetRCCode();
    const int logo = first.GetLogoResult();
    trace.Print(L"RCcode = %#x, LOGO result : %#x\n", static_cast<unsigned>(rc), static_cast<unsigned>(logo));

    bool rulesApply = m_countryRules != 0;
    if (rulesApply) {
        const int nation = GetNationCode();
        trace.Print(L"GeoID = %#x\n", static_cast<unsigned>(nation));
        if (nation == -1) {
            m_dialogKind = -1;
            m_intervalRule = -1;
            m_helpFlag = 0;
            // An unknown nation falls back to the path without rules, plain dialog and no help,
            // rather than to the table's default row.
            rulesApply = false;
        } else {
            const CountryRule& row = FindCountryRule(nation);
            m_dialogKind = row.dialogKind;
            m_intervalRule = row.intervalRule;
            m_helpFlag = row.helpFlag;
        }
    }

    CartridgeOutcome outcome;
    VmchIIStatusCheck second;
    if (rulesApply) {
        // The printer asked if its code is 0 or has a slot bit. The interval then does not matter;
        // a code of -1 or 0x10 leaves the decision to the date.
        const bool asked = rc != -1 && ((rc & kAllSlots) || rc == 0);
        if (!asked && !IsCheckDue(m_intervalRule, rc)) {
            trace.Print(L"the check is not due\n");
            EndWait(kWaitNotRun);
            return FALSE;
        }
        if (logo != -1) {
            outcome = first.GetOutcome();
        } else if (second.CheckComInkStatus(m_printerName, 0, 0) != kCheckDone) {
            EndFailed();
            return FALSE;
        } else {
            outcome = second.GetOutcome();
        }
    } else {
        if (rc == -1) {
            EndWait(kWaitNotRun);
            return FALSE;
        }
        // Code 0 stands for all slots and becomes 15; 0x15 keeps only its slot bits and becomes 5.
        const DWORD mask = rc == 0 ? kAllSlots : static_cast<DWORD>(rc) & kAllSlots;
        if (logo != -1) {
            VmchWrDlg::CheckLOGOflagErr(static_cast<DWORD>(logo), mask, outcome);
        } else if (second.CheckComInkStatus(m_printerName, 1, 0) != kCheckDone) {
            EndFailed();
            return FALSE;
        } else {
            outcome = second.GetOutcome();
        }
    }
    DispErrorAndSendEXCmd(outcome);
    return TRUE;
}

// Passes null when no date can be read, which the weekly and daily rules take as due.
bool CVmchWaitDialog::IsCheckDue(int rule, int rcCode) {
    CheckDate last;
    const bool stored = ReadLastCheck(m_printer.currentUserKey, last);
    return IsCheckDueByRule(rule, rcCode, m_today, stored ? &last : nullptr);
}

void CVmchWaitDialog::DispErrorAndSendEXCmd(const CartridgeOutcome& outcome) {
    CFuncTrace trace(L"CVmchWaitDialog::DispErrorAndSendEXCmd");
    if (m_end) {
        EndWait(kWaitNotRun);
        return;
    }
    // No error lets the job go on without storing a date; only a confirmed warning does that.
    if (!outcome.Any()) {
        trace.Print(L"Check result : all OK\n");
        EndWait(IDOK);
        return;
    }
    // Over the status window, and ended with it.
    const INT_PTR answer =
        RunCartridgeWarning(m_dialogKind, m_statusWindow, m_statusWindow, m_meter, m_helpFlag, outcome, m_printer);
    trace.Print(L"Warning result : iRet = %s\n", AnswerName(answer));
    if (answer == kWarnHandedOn) {
        // Nobody answered: the job waits on for the user.
        EndWait(kCheckPending);
    } else if (answer == kWaitNotRun || answer == IDCANCEL) {
        EndWait(answer);
    } else if (answer == IDOK) {
        // The result is not looked at: the job goes on even if the date cannot be stored, and the
        // next job is then judged by the older date.
        WriteLastCheck();
        EndWait(IDOK);
    } else {
        // Takes in a warning that could not be shown (-1), which may itself come from the thread's
        // quit.
        EndFailed();
    }
}

void CVmchWaitDialog::EndWait(INT_PTR code) {
    m_end = 1;
    EndRun(code);
}

void CVmchWaitDialog::EndFailed() { EndWait(QuitCame() ? kCheckPending : kWaitNotRun); }

void CVmchWaitDialog::OnRunCut() { EndWait(kCheckPending); }

// A debug text that is set wins even if it does not parse; "abc" gives 0, 0, 0. The stored date
// comes from here too, so both sides of the interval test use UTC.
CheckDate CVmchWaitDialog::GetToday() {
    RegKeyWrapper debug(HKEY_LOCAL_MACHINE, kDebugKey, FALSE, KEY_READ);
    CRefString text;
    if (debug.IsOpen() && debug.ReadString(kDebugToday, text, kDateTextBytes) && !text.IsEmpty())
        return ParseCheckDate(text);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    CheckDate today;
    today.year = now.wYear;
    today.month = now.wMonth;
    today.day = now.wDay;
    return today;
}

bool CVmchWaitDialog::ReadLastCheck(const wchar_t* keyPath, CheckDate& date) {
    if (!keyPath || !*keyPath) return false;
    KeyOwner key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
    // One character longer than the size given to the query and zeroed, so the text ends in a null
    // even if the registry value lacks one. A value over 64 characters makes the query fail, and
    // the date counts as missing.
    wchar_t text[kDateTextBytes / sizeof(wchar_t) + 1] = {};
    DWORD type = 0, size = kDateTextBytes;
    const LONG read =
        RegQueryValueExW(key.get(), kLastCheckValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    if (read != ERROR_SUCCESS || type != REG_SZ || size < sizeof(wchar_t)) return false;
    date = ParseCheckDate(text);
    return true;
}

// Stores the date taken by Initialize, not the moment of the answer. 15 March 2024 is written
// "2024,0003,0015", which ParseCheckDate reads back unchanged because leading zeros do not matter
// to it.
bool CVmchWaitDialog::WriteLastCheck() {
    CFuncTrace trace(L"CVmchWaitDialog::WriteLastCheck");
    const CRefString& keyPath = m_printer.currentUserKey;
    if (keyPath.IsEmpty()) return false;
    RegKeyWrapper key;
    key.Open(HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return false;
    CRefString text;
    text.Format(L"%04d,%04d,%04d", m_today.year, m_today.month, m_today.day);
    trace.Print(L"VmchLastCheck = %s\n", text.GetString());
    return key.SetString(kLastCheckValue, text) != FALSE;
}
