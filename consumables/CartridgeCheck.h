// The cartridge check: whether each of the four cartridges in a printer
// carries the maker's logo. The first generation judges the logo-result
// field of one status reply (VmchStatusCheck); the second asks the printer
// for each cartridge's chip information over the command channel and
// judges the logo texts (VmchIIStatusCheck). Both run inside a hidden
// window (template 107) so that their workers can post to it; the caller's
// thread runs the window's own message loop until the check ends.
#pragma once
#include <windows.h>

#include "ChipReplies.h"
#include "printerstatus/StatusInfo.h"
#include "statuscore/RefString.h"
#include "statuscore/VqCmdChnl.h"
#include "statuscore/VqStatChannel.h"
#include "statusui/DialogBase.h"

class CPrinterStatus;

// The hidden window of the checks; never shown.
constexpr UINT kCheckWindowTemplate = 107;

// Result codes of the checks.
enum CartridgeCheckCode {
    kCheckDone = 0,
    kCheckNoPrinter = -51,
    kCheckNoChannelObject = -59,
    kCheckNoChannel = -61,
    kCheckLibraryDisabled = -62,
    kCheckNoStatus = -63,
    kCheckNoSlot = -64,
    kCheckCommandFailed = -65,
    kCheckRetriesSpent = -66,
    kCheckWindowEnded = -99,
};

// Per-cartridge outcome: 1 the logo is not the maker's, 0 no logo error found.
struct CartridgeOutcome {
    int flags[kCartridgeSlots] = {};
    void Clear() { *this = CartridgeOutcome(); }
    bool Any() const { return flags[0] || flags[1] || flags[2] || flags[3]; }
};

// The logo-result field folded into one byte (the two low bytes or-ed)
// and masked: bit i flags slot i.
DWORD FoldLogoResult(DWORD logoResult, DWORD mask);

class VmchWrDlg {
public:
    // The judging rule of the logo-result field.
    static void CheckLOGOflagErr(DWORD logoResult, DWORD mask, CartridgeOutcome& outcome);
};

// The longest a check waits for its worker, with its window or without:
// longer than a check of four slots that asks each three times, each
// answer taking two receives of 5 s, with the pauses between. A test may
// shorten it; 0 restores it.
constexpr DWORD kWindowlessCheckWait = 180000;
DWORD WindowlessCheckWait();
void SetWindowlessCheckWait(DWORD milliseconds);

// Stops a command channel's worker (waiting for it), closes the channel
// and deletes the object.
void DropCommandChannel(CVqCmdChnl*& channel);

// What both check engines share: the hidden window their workers post to,
// the run that does without it, and the end of a check.
//
// Threads: the caller's thread owns every member. The engine's worker only
// posts to the window; without a window it calls OnChannelCallback on its
// own thread while the caller's thread waits for it to end.
class CCheckEngine : public CModelessDialog {
public:
    CCheckEngine(const CCheckEngine&) = delete;
    CCheckEngine& operator=(const CCheckEngine&) = delete;

    const CartridgeOutcome& GetOutcome() const { return m_outcome; }
    int GetResult() const { return m_result; }

    // The bound of the window's run, and what the engines do not handle.
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL OnInitDialog() = 0;
    // The worker's messages when there is no window to post them to.
    virtual void OnChannelCallback(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    static void ChannelCallbackThunk(void* engine, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    CCheckEngine() : CModelessDialog(kCheckWindowTemplate) {}
    ~CCheckEngine() override = default;

    // Runs the hidden window until the check ends; when it cannot be made,
    // starts the check directly and waits for the worker. Either way at
    // most WindowlessCheckWait(): a worker that has not ended the check by
    // then is stopped and the check fails with `silentCode`. The result
    // code.
    int RunCheck(CFuncTrace& trace, int silentCode);
    // The window's bound starts with the window.
    void PreInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    // Sets the end flag, stops the worker (waiting for it only when it
    // posts to a window: otherwise this runs on the worker) and ends the
    // window's run.
    void EndCheck();
    // The check fails as a window that ended without it (the thread's
    // quit, or the end of a run around the check).
    void OnRunCut() override;
    virtual HANDLE WorkerThread() const = 0;
    virtual void EndWorker(int wait) = 0;

    int m_end = 0;
    int m_result = 0;
    CRefString m_printerName;
    CartridgeOutcome m_outcome;

private:
    // The window's bound passed: the check fails as the windowless one does.
    void OnCheckBound();

    int m_silentCode = 0;  // of the run under way
};

// The first-generation check. Lives on the caller's stack for one check.
class VmchStatusCheck : public CCheckEngine {
public:
    VmchStatusCheck();
    // Closes the status channel when it is open, deletes the channel and
    // the status object.
    ~VmchStatusCheck() override;
    VmchStatusCheck(const VmchStatusCheck&) = delete;
    VmchStatusCheck& operator=(const VmchStatusCheck&) = delete;

    // Mode 0 judges all four slots, mode 1 those that the RC field names.
    // 0 or a negative CartridgeCheckCode.
    int CheckPrnStatus(const wchar_t* printerName, int mode);

    // The status record's RC and logo-result fields; -1 when absent or
    // when no status object was built.
    int GetRCCode() const;
    int GetLogoResult() const;
    const CPrinterStatus* GetStatusObject() const { return m_status; }
    // The outcome is filled only when the logo-result field was present.

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnChannelCallback(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnResultVQStChannel(WPARAM wParam);
    void OnResultVQStatus(WPARAM wParam);
    HANDLE WorkerThread() const override;
    void EndWorker(int wait) override;

private:
    void Judge(DWORD mask);
    void DropChannel();

    int m_mode = 0;
    int m_replyHandled = 0;
    CStatusInfo m_statusInfo;
    CPrinterStatus* m_status = nullptr;
    CVqStatChannel* m_channel = nullptr;
};

// The second-generation check. Lives on the caller's stack for one check.
class VmchIIStatusCheck : public CCheckEngine {
public:
    enum State { kIdle = 0, kAsking = 1, kDone = 2 };
    // One row of the request table: the slot's bit in a mask, the slot and
    // the command table's row that asks it.
    struct Request {
        int flag;
        int slot;
        int row;
    };
    static const Request kRequests[];
    // Requests for one slot on a network print server before it gives up.
    static constexpr int kNetworkTries = 3;
    static constexpr DWORD kFirstRequestDelay = 800;
    static constexpr DWORD kNetworkRetryDelay = 1500;

    VmchIIStatusCheck();
    ~VmchIIStatusCheck() override;
    VmchIIStatusCheck(const VmchIIStatusCheck&) = delete;
    VmchIIStatusCheck& operator=(const VmchIIStatusCheck&) = delete;

    // Mode 0 asks all four slots; mode 1 those that the RC field names,
    // all of them when the field is missing and `acceptMissingRc` is set.
    // 0 or a negative CartridgeCheckCode.
    int CheckComInkStatus(const wchar_t* printerName, int mode, int acceptMissingRc);
    // Makes and selects the command channel: 0 or a code.
    int Initialize();

    // The judging rule of the logo texts over the slots that were parsed.
    void CheckLOGOstringErr(const ChipRecord* records, CartridgeOutcome& outcome);
    // The first request-table row whose slot the mask still holds, or -1.
    int FindNextRequest() const;

    int GetState() const { return m_state; }
    const ChipRecord& GetChipRecord(int slot) const { return m_records[slot]; }
    int GetAnalysis(int slot) const { return m_analysis[slot]; }
    const VmchStatusCheck& FirstCheck() const { return m_first; }

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnChannelCallback(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnResultCmdSendRev(WPARAM wParam, LPARAM lParam);
    void OnResultChannel();
    HANDLE WorkerThread() const override;
    void EndWorker(int wait) override;
    // Queues the request of a request-table row: false when it could not be.
    bool Ask(int row);

private:
    VmchStatusCheck m_first;
    int m_mode = 0;
    int m_acceptMissingRc = 0;
    int m_state = kIdle;
    CVqCmdChnl* m_channel = nullptr;
    int m_rcCode = 0;
    int m_slot = 0;
    int m_mask = 0;
    ChipRecord m_records[kCartridgeSlots];
    int m_analysis[kCartridgeSlots] = {};
    int m_requestCount = 0;
};
