// The status window: one modeless dialog (template 102) per printer that
// follows the printer's status, its inks and the jobs being watched, with
// the buttons to act on them. PrStartView makes one on its stack and runs
// it; a second window for the same printer, in any process, hands its
// request to the first through the shared printer map and ends.
//
// Threads: the window's thread runs DoModal, every handler and EndProc and
// owns every member. m_printer, the printer's record as the window's
// PrStartView set it, is set at construction and never changed: the
// window, its views and its dialogs take its printer's names and keys from
// it, never from the process-wide record, which any other export may set
// to its own printer meanwhile. The status thread, the three
// command-channel workers and the progress meter's thread reach the window
// only by the messages below; the meter's data are read and changed only
// under the meter's lock. The watchdog's emergency procedure posts
// WM_DETAIL_EMERGENCY to the window its watch was started for, so the
// status update of an emergency also runs on the window's thread.
#pragma once
#include <windows.h>

#include "DialogView.h"
#include "SoundRes.h"
#include "WatchDog.h"
#include "base/Owners.h"
#include "printerstatus/PrinterStatus.h"
#include "printerstatus/StatusInfo.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/ProgressMeter.h"
#include "statuscore/RefString.h"
#include "statuscore/VqCmdChnl.h"
#include "statuscore/VqStatChannel.h"
#include "statusui/DialogBase.h"

constexpr UINT WM_USERADDJOB = WM_USER + 5;
constexpr UINT WM_USERDETAIL = WM_USER + 6;
// The watchdog's emergency, handed to the window's thread.
constexpr UINT WM_DETAIL_EMERGENCY = WM_USER + 43;

// Commands of the status window beside its views' buttons.
enum DetailCommand {
    kCmdServiceCall = 91,
    kCmdJobCancel = 310,  // cancel the job shown; no button of the template sends it
    kCmdVersionMenu = 912,
};

// Strings of the status window's messages.
enum DetailString : UINT {
    kStringVersionMenu = 1131,
    kStringNoDriverKey = 1223,
    kStringSlotMapError = 1202,
    kStringSupportFailed = 1225,
    kStringApiErrFirst = 1233,  // 1233-1235
    kStringLocalTimer = 1340,
    kStringSupportCaption = 1609,
    kStringSupportAsk = 1610,
    kStringSupportAskCaption = 1611,
};

// The end codes of the window's loop, which DoModal answers.
enum DetailEnd : int { kEndAfterOk = 1, kEndOtherwise = 2 };
static_assert(kEndAfterOk == 1 && kEndOtherwise == 2, "the codes PrStartView's callers were given by number");

// The status number of a printer that does not answer (beside those of
// StatusTables.h).
constexpr int kStatusNoAnswer = 16;

// Timers of the window.
enum DetailTimer : UINT_PTR { kTimerProgress = 9, kTimerWait = 10, kTimerCommErr = 11 };

// One row of the dialog-condition table.
struct DialogConditionRow {
    int currentType;  // -1: any
    DWORD flags;      // low 16 bits: the condition code; 0x10000, 0x20000, 0x100000 below
    int nextType;     // 0: close the window
};
constexpr DWORD kConditionAutoMode = 0x10000;
constexpr DWORD kConditionSameStatus = 0x20000;
constexpr DWORD kConditionHelpWindow = 0x100000;
constexpr int kConditionRows = 14;
extern const DialogConditionRow kConditionTable[kConditionRows + 1];
// The first row that applies to a condition code (job part 0x100 ready,
// 0x200 printing, 0x400 waiting; error part 1 normal, 2 notified) in a
// layout type; -1 when none does.
int FindConditionRow(int layoutType, DWORD code, bool autoMode, bool helpWindow, bool sameStatus);

// The delete reason of a job that the status window cancels.
constexpr DWORD kCancelFromStatusWindow = 0x10000;

// The printer commands of the OK and sub buttons.
constexpr int kButtonCommandLength = 5;
extern const BYTE kCommandDischargePaper[kButtonCommandLength];  // "pj"
extern const BYTE kCommandReset[kButtonCommandLength];           // "rs"
extern const BYTE kCommandInkReturn[kButtonCommandLength];       // "pe"

// The job block of a caller: the job id and option flags it names, and
// whether it asks for no window. False when the block is not usable.
struct CallerJobRequest {
    int request = 2;  // 1 none, 2 detail, 3 add the job
    DWORD jobId = 0;
    DWORD options = 0;
};
bool ReadCallerJobBlock(const BYTE* block, DWORD size, CallerJobRequest& out);
// A decimal number of UTF-16 text of `bytes` bytes as the job block holds
// it; an overflow gives 0x7FFFFFFF or 0x80000000.
LONG ReadBlockNumber(const BYTE* text, DWORD bytes);
// The help topic of a tip's help-id text.
int TipHelpTopic(const wchar_t* text);

class CDetail : public CModelessDialog {
public:
    // For the printer of this record, which the window keeps.
    explicit CDetail(const PrinterInfoSnapshot& printer);
    ~CDetail() override;
    CDetail(const CDetail&) = delete;
    CDetail& operator=(const CDetail&) = delete;

    using CModelessDialog::DoModal;
    // kEndOtherwise when the window could not be shown, else the end code
    // of its loop (kEndAfterOk after OK, kEndOtherwise after any other end).
    virtual INT_PTR DoModal(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId,
                            const wchar_t* datFile, DWORD reserved, int dialogType, const BYTE* callerBlock,
                            DWORD callerBlockSize, HMODULE resModule);
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void OnOK();
    virtual BOOL OnInitDialog();
    int EndProc();

    // Status handling.
    void OnResultVQDeviceID(int result);
    void OnResultVQStChannel(int result);
    void OnResultVQStatus(int result);
    void UpdateStatus(int reason, int result);
    void StatusProc(int reason, int result);
    int GetStatus(int result);
    BOOL SetDefStatus();
    int CheckDialogCondition(const CPrinterStatus* status, const CProgressInfo* progress);
    BOOL SetSoundStatus(const CPrinterStatus* status);
    int GetNotifyState(const CPrinterStatus* status, int* sound, int* soundNumber);
    BOOL ShowVqapiErrorBox();
    void OnTroubleShootBtn();
    // Replaces the status shown, taking the object over; a null object
    // keeps the old one.
    void ReplaceStatus(CPrinterStatus* status);

    // Job progress, replies and waits.
    void OnProgressIFStatus(WPARAM source, LPARAM value);
    int ProgressTimer();
    void OnProgressIFWait(WPARAM wParam, LPARAM jobId);
    // The dialog of one wait reason; its result, or kWaitPending when the
    // user gave no answer (no dialog was shown, or it ended without one)
    // and the reason stays for later.
    INT_PTR RunWaitDialog(DWORD reason, DWORD jobId);
    void OnVqSendRev(WPARAM channel, LPARAM length);
    // A reset of the job shown, whose busy replies are retried afresh.
    BOOL SendResetCommand(int force);
    void CancelPrintingData(int layoutType);
    void PopupInkOrder();
    void PopupInkMonitor();

    // Buttons.
    void OnSubBtn();
    void OnPrnStopBtn();
    void OnPrnPauseBtn();
    void OnPrnCancelBtn();
    void OnTipBtn();
    void OnTipHelpBtn();
    void OnSupportBtn();
    void OnBuyBtn();
    void OnSplBtn();
    void OnServiceCallInfo();
    void OnVmchInfoBtn();
    void OnSysCommand(WPARAM command);
    CRefString GetSupportPath();
    void CheckInkOrderAvailable();
    void SetBuyButtonText();

    // The watchdog's emergency: a status update asked of the watched window.
    static void EmergencyProc(HWND watched);

    // What tests and the host read of the window.
    const PrinterInfoSnapshot& Printer() const { return m_printer; }
    CDialogView& Layout() { return m_DialogView; }
    const CPrinterStatus* Status() const { return m_pPrinterStatus; }
    CProgressMeter& Meter() { return m_ProgressMeter; }
    const CProgressInfo& Progress() const { return m_ProgressInfo; }
    CVqCmdChnl* CommandChannel() const { return m_pCommandChannel; }
    CVqCmdChnl* ResetChannel() const { return m_pResetCommandChannel; }
    CVqCmdChnl* RemainChannel() const { return m_pVmchRemainChannel; }
    CDetailVqStatus* VqStatus() const { return m_pVqStatus; }
    BOOL AutoMode() const { return m_bAutoMode; }
    BOOL FollowProgress() const { return m_bFollowProgress; }
    BOOL SecondInstance() const { return m_bSecondInstance; }
    BOOL CommErrEnable() const { return m_bCommErrEnable; }
    int LastSound() const { return m_iLastSound; }
    int ResetRetry() const { return m_iResetRetry; }
    int SupportType() const { return m_iSupportType; }
    const CRefString& SupportPath() const { return m_strSupportPath; }
    const CRefString& Key() const { return m_strKey; }
    HWND HelpWindow() const { return m_hHelpWnd; }
    int FirstDialogType() const { return m_iDialogType; }
    // The window was made (it may have ended at once).
    BOOL WindowMade() const { return m_bWindowMade; }

    // The status number of the previous condition check, process-wide.
    static int s_iLastStatusNo;

private:
    // EndProc, the windows it owns ended, then the run's end with the code.
    void EndWindow(DetailEnd code);
    void EndOwnedWindows();
    void OnTimer(UINT_PTR id);
    void OnSize(WPARAM kind);
    void OnCopyData(const COPYDATASTRUCT* data);
    void OnUserDetail();
    BOOL OnClose();
    void SetWindowPosition();
    BOOL InitVqapiObject(const wchar_t* printerName, const wchar_t* portName);
    // The steps of OnInitDialog. One window per printer: false when
    // another window has the printer's slot (the request is handed to it)
    // or the shared map cannot be used.
    bool ClaimPrinterSlot();
    // The kept caller block as WM_COPYDATA carries it: its size field, at
    // most the size given.
    COPYDATASTRUCT CallerBlockData() const;
    // System menu, icon and caption.
    void Decorate();
    // The first status and dialog type of the request, the caller block
    // taken up; the first type.
    int TakeRequest();
    // The support target and the ordering buttons.
    void SetUpButtons();
    void ShowFirst(int firstType);
    // The status thread and the three command channels.
    bool StartWorkers();
    void ReadMonitoringPeriods();
    // A status of a number alone on the open status channel with its
    // shared-connection bit, else on the first candidate channel.
    void MakeStatus(int number);
    int CommFailureNumber(bool& searching) const;
    bool StatusChannelOpen() const;
    DWORD StatusChannelId() const;
    DWORD SharedBit() const;
    int LayoutType() const { return m_DialogView.GetDialogType(); }
    bool MeterWatchesJobs();
    // Stops following the job shown and cancels it; a forced read takes
    // the record's job id even when the record hands out nothing.
    void CancelFollowedJob(int forcedRead);
    void ShowAgain();
    void ShowBody(BOOL visible);
    void StopChannel(CVqStatChannel* status);
    void StopChannel(CVqCmdChnl* channel);
    void PostButtonCommand(const BYTE* command);
    // The reset itself, counted among the retries of a busy printer, or,
    // `afresh`, as the first of a new reset.
    BOOL SendReset(int force, bool afresh);
    void DeleteWatchedSpoolerJobs();

    const PrinterInfoSnapshot m_printer;
    HWND m_hHelpWnd = nullptr;
    BOOL m_bThreadEnd = FALSE;
    CStatusInfo m_StatusInfo;
    CPrinterStatus* m_pPrinterStatus = nullptr;
    CDialogView m_DialogView;
    CDetailVqStatus* m_pVqStatus = nullptr;
    CVqCmdChnl* m_pCommandChannel = nullptr;
    CVqCmdChnl* m_pVmchRemainChannel = nullptr;
    CVqCmdChnl* m_pResetCommandChannel = nullptr;
    BOOL m_bPopupPos = FALSE;
    BOOL m_bAutoMode = FALSE;
    BOOL m_bSizeMove = FALSE;
    UINT_PTR m_hWaitTimer = 0;
    DWORD m_dwWaitJobId = 0;
    HWND m_hWaitDlg = nullptr;
    CProgressMeter m_ProgressMeter;
    CProgressInfo m_ProgressInfo;
    BOOL m_bFollowProgress = TRUE;
    CRefString m_strSupportPath;
    int m_iSupportType = 0;
    CWatchDog m_WatchDog;
    HMODULE m_hResModule = nullptr;
    int m_iDialogType = kDialogDetail;
    const BYTE* m_pCallerBlock = nullptr;
    DWORD m_dwCallerBlockSize = 0;
    BOOL m_bUseProgressTimer = FALSE;
    UINT_PTR m_hProgressTimer = 0;
    BOOL m_TimerFlag = FALSE;
    CRefString m_strKey;
    BOOL m_bUsePort = FALSE;
    CRefString m_strPrinter;
    CRefString m_strModel;
    CRefString m_strPort;
    CRefString m_strDatFile;
    CSoundRes* m_pSoundRes = nullptr;
    int m_iLastSound = -1;
    int m_iEnableGetStatusErr = -1;
    BOOL m_bApiErrShown = FALSE;
    UINT_PTR m_hCommErrTimer = 0;
    BOOL m_bCommErrEnable = TRUE;
    BOOL m_bDispWaitDlg = FALSE;
    // The job of a wait notice that came while a wait dialog ran; 0 when none.
    DWORD m_dwDeferredWaitJobId = 0;
    DWORD m_dwLastJobId = 0;
    BOOL m_bTroubleRunning = FALSE;
    int m_iResetRetry = 0;
    GdiOwner<HBRUSH> m_amberBrush;
    BOOL m_bSecondInstance = FALSE;
    // The progress record's finished flag, kept beside the record.
    BOOL m_bProgressFinished = FALSE;
    HandleOwner m_map;
    BOOL m_bWindowMade = FALSE;
};
