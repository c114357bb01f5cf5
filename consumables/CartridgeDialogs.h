// The two hidden windows that run the cartridge check and warn of its
// outcome: CBrennicWaitDlg behind the status library's exports, and
// CVmchWaitDialog while a print job waits for the check. A table of
// country rules, switched on by the model's profile, picks the warning
// dialog, how often a job is checked and whether help is offered.
#pragma once
#include <windows.h>

#include "CartridgeCheck.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/RefString.h"
#include "statusui/DialogBase.h"

class CProgressMeter;

// The result of a wait dialog that did not run, failed or was closed.
constexpr INT_PTR kWaitNotRun = 16;
// The check of a waiting job ended without the user's answer: its warning
// handed a wait notice on, or the thread's quit came. The job's wait stays,
// to be checked again.
constexpr INT_PTR kCheckPending = -2;

// One row of the country table; the row with GeoID -1 ends it and is the
// default.
struct CountryRule {
    int geoId;
    int dialogKind;    // 1, 2, 3: templates 133, 134, 135; other: 132
    int intervalRule;  // 1 weekly, 2 daily, 3 every job, other never
    int helpFlag;
};
extern const CountryRule kCountryRules[];
// The first row of the nation code, else the default row.
const CountryRule& FindCountryRule(int nationCode);

// A date of the check's rules; only year, month and day count.
struct CheckDate {
    int year = 0;
    int month = 0;
    int day = 0;
};
// "year,month,day": split at the first two commas, each part decimal up
// to its first non-digit, an empty part 0.
CheckDate ParseCheckDate(const wchar_t* text);
// The day plus the days of the months before it in a year of 365 days.
int DayNumber(const CheckDate& date);
// Whether a job is to be checked although the printer did not ask: rule
// 1, 2 or 3 against the last confirmed check (none: null).
bool IsCheckDueByRule(int rule, int rcCode, const CheckDate& today, const CheckDate* lastCheck);

// The profile's "VMCH" "MKIWT" is 1: the country rules are on.
bool CountryRulesOn(const wchar_t* profile);

// Behind the exports. Lives on the caller's stack for one check.
//
// Threads: the caller's thread; the check engines' workers only post to
// their own windows.
class CBrennicWaitDlg : public CModelessDialog {
public:
    CBrennicWaitDlg();
    ~CBrennicWaitDlg() override = default;
    CBrennicWaitDlg(const CBrennicWaitDlg&) = delete;
    CBrennicWaitDlg& operator=(const CBrennicWaitDlg&) = delete;

    using CModelessDialog::DoModal;
    // The end code of the run; the results are in the fields below.
    INT_PTR DoModal(const wchar_t* printerName);

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL OnInitDialog();
    void DispError(const CartridgeOutcome& outcome);
    void EndWait(INT_PTR code);

    // One slot's entry as the exports hand it out.
    struct SlotEntry {
        BYTE inkType;    // "m1"
        BYTE inkColour;  // "m2"
        BYTE zero[2];
        DWORD logoError;
    };
    static_assert(sizeof(SlotEntry) == 8, "copied to the caller as it is");

    void SetShowWarning(int show) { m_showWarning = show; }
    // The printer's model profile, whose country-rules switch picks the
    // warning.
    void SetProfile(const wchar_t* profile) { m_profile = profile ? profile : L""; }
    int GetResult() const { return m_result; }
    int GetAnyError() const { return m_anyError; }
    int GetAnswer() const { return m_answer; }
    const SlotEntry& GetEntry(int slot) const { return m_entries[slot]; }

private:
    int m_anyError = 0;
    int m_answer = 1;  // 1 continue, 2 cancel printing
    SlotEntry m_entries[kCartridgeSlots] = {};
    int m_result = 0;
    int m_end = 0;
    CRefString m_printerName;
    CRefString m_profile;
    int m_showWarning = 1;
};

// Raised by the status window while a job waits for the check.
//
// Threads: the status window's thread; the result dialog becomes the
// meter's notice window while it runs.
class CVmchWaitDialog : public CModelessDialog {
public:
    static constexpr wchar_t kLastCheckValue[] = L"VmchLastCheck";

    // For the printer of the status window's record, which it keeps: its
    // monitoring key and the warning's names.
    explicit CVmchWaitDialog(const PrinterInfoSnapshot& printer);
    ~CVmchWaitDialog() override = default;
    CVmchWaitDialog(const CVmchWaitDialog&) = delete;
    CVmchWaitDialog& operator=(const CVmchWaitDialog&) = delete;

    using CModelessDialog::DoModal;
    // 1 confirmed or no logo error (the job goes on), 2 cancel the job,
    // kWaitNotRun when the check did not run, failed or was closed,
    // kCheckPending when it ended without the user's answer.
    INT_PTR DoModal(const wchar_t* printerName, const wchar_t* profile, CProgressMeter* meter);
    // The window that receives the result dialogs' forwarded messages.
    void SetStatusWindow(HWND window) { m_statusWindow = window; }

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL OnInitDialog();
    bool Initialize();
    bool IsCheckDue(int rule, int rcCode);
    void DispErrorAndSendEXCmd(const CartridgeOutcome& outcome);
    void EndWait(INT_PTR code);
    // A check that could not be made: pending when the thread's quit cut
    // it short, else kWaitNotRun.
    void EndFailed();

    // "DebugSysTimeStr" when set, else the system date (UTC).
    static CheckDate GetToday();
    // Today into the printer's monitoring key: false when the key is not
    // there or the value cannot be written.
    bool WriteLastCheck();
    // The date of the last confirmed check stored in a monitoring key
    // (below HKEY_CURRENT_USER); false when there is none or it cannot be
    // read.
    static bool ReadLastCheck(const wchar_t* monitoringKey, CheckDate& date);

    const CheckDate& Today() const { return m_today; }

protected:
    // Pending: the thread's quit, or the end of a run around it.
    void OnRunCut() override;

private:
    const PrinterInfoSnapshot m_printer;
    HWND m_statusWindow = nullptr;
    CProgressMeter* m_meter = nullptr;
    int m_end = 0;
    CRefString m_printerName;
    CRefString m_profile;
    int m_countryRules = 0;
    CheckDate m_today;
    int m_dialogKind = -1;
    int m_intervalRule = -1;
    int m_helpFlag = 0;
};
