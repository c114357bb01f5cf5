// The command side of a printer's channel: a command sent and its reply
// received (CVqApiEx), the command bytes and their SNMP form for network
// print servers (CVqApiEx2), and the command worker with its request and
// reply queues (CVqCmdChnl).
#pragma once
#include <windows.h>
#include "FuncTrace.h"
#include "Snmp.h"
#include "VqApi.h"

// Posted to a command channel's owner after each answered request: wParam
// the channel handle (0 while negative), lParam the request's result.
constexpr UINT WM_CMDCHNL_REPLY = WM_USER + 20;

// The commands' fixed bytes.
constexpr int kExCommandLength = 10;
extern const BYTE kExCommand[kExCommandLength];
constexpr int kTableCommandLength = 6;
constexpr int kTableCommandCount = 4;
extern const BYTE kTableCommands[kTableCommandCount][kTableCommandLength];
constexpr int kStatusProbeLength = 5;
extern const BYTE kStatusProbe[kStatusProbeLength];
// Job names longer than a job's host information holds are cut.
constexpr int kJobNameMax = 32;

// Channel ids the command side treats apart.
constexpr DWORD kNetworkChannel = 4;
constexpr DWORD kResetChannel = 0x10000005;

// One request with its answer. Every buffer is an owned copy followed by
// one zero byte. Used by one thread at a time.
class CVqCmdPacket {
public:
    CVqCmdPacket() = default;
    ~CVqCmdPacket() { Clear(); }
    CVqCmdPacket(const CVqCmdPacket&) = delete;
    CVqCmdPacket& operator=(const CVqCmdPacket&) = delete;

    // A null source or a length of 0 or less leaves the field as it was;
    // false only when no memory could be had.
    bool SetRequest(const BYTE* bytes, int length);
    bool SetReply(const BYTE* bytes, int length);
    // Both buffers and the result; false without memory (the packet is
    // then empty).
    bool CopyFrom(const CVqCmdPacket& source);
    void Clear();

    const BYTE* GetRequest() const { return m_request; }
    int GetRequestLength() const { return m_requestLength; }
    const BYTE* GetReply() const { return m_reply; }
    int GetReplyLength() const { return m_replyLength; }
    int GetResult() const { return m_result; }
    void SetResult(int result) { m_result = result; }

private:
    BYTE* m_request = nullptr;
    int m_requestLength = 0;
    BYTE* m_reply = nullptr;
    int m_replyLength = 0;
    int m_result = 0;
};

// Sends a command on the open channel and receives its reply. One thread
// at a time (the command worker while it runs).
class CVqApiEx : public CVqApiChannel {
public:
    CVqApiEx(int kind, const wchar_t* name, DWORD channelId = 0, WORD mode = 0);
    // Closes an open channel, its pending receive cancelled first.
    ~CVqApiEx() override;

    // The reply's length (its bytes, freed by the caller with delete[], in
    // *reply), 0 for no reply, or a negative code; -16 without a channel.
    int CommonVQSend(const BYTE* bytes, int length, BYTE** reply);
    virtual int GetPrinterReply(BYTE** reply);
    virtual int GetVmchReplacementReset(BYTE** reply);

protected:
    // Size, then data, each step waiting at most `timeout`; the received
    // bytes and their count, 0 when nothing came, or a negative code.
    int ReceiveTwoSteps(DWORD timeout, BYTE** received, int* count, CFuncTrace& trace, const wchar_t* first,
                        const wchar_t* second);
};

// Builds the commands, and on a network print server wraps them in SNMP.
class CVqApiEx2 : public CVqApiEx {
public:
    CVqApiEx2(int kind, const wchar_t* name, DWORD channelId = 0, WORD mode = 0);
    ~CVqApiEx2() override = default;

    int GetPrinterReply(BYTE** reply) override;
    int GetVmchReplacementReset(BYTE** reply) override;
    int GetVmchReplacementResetNetWork(BYTE** reply);

    // 47 + n, or 0 (nothing written) for a command whose message would not
    // fit a one-byte length.
    int MakeSnmpPacket(const BYTE* command, int length, BYTE* out);
    // The three forms of the reset-job command, each into a buffer of
    // kSnmpPacketSize bytes; a null buffer writes nothing.
    void BuildLocalRJcommand(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength, BYTE* out, int* outLength);
    void BuildNetWkRJcommand(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength, BYTE* out, int* outLength);
    void BuildNetWkRJcommandMibD4(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength, BYTE* out,
                                  int* outLength);

    // The probe through SNMP, and the print-server type it decides: 1 takes
    // commands in the D4 form, 0 not; -1 (type unchanged) off the network
    // channel or for a printer whose "CMD:" field lacks "D4".
    int GetPrinterStatus(BYTE** reply);
    int CheckPrintServer();

    int GetPrintServerType() const { return m_printServerType; }
    // The channel, the print-server type and the community of another
    // object of the same printer.
    void CopyCommandState(const CVqApiEx2& from);
    // The network channel is selected.
    bool OnNetworkChannel() const { return IsSelected() && GetSelectedChannel() == kNetworkChannel; }
    bool IsD4PrintServer() const { return OnNetworkChannel() && m_printServerType == 1; }

protected:
    int NetworkReply(BYTE** reply);
    // Clears the packet buffer and writes a GetRequest up to the enterprise
    // number, for an object identifier of `oidLength` bytes; the end of it.
    BYTE* PutRequestHead(BYTE* out, int oidLength);
    // The escaped reset-job command (job id and name bytes of 0x80 and
    // above as two sub-identifiers) and its length.
    int EscapedRJcommand(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength, BYTE* out);

    // Read from the driver's values on first use.
    const char* Community();

    int m_printServerType = -1;
    bool m_communityRead = false;
    char m_community[kSnmpCommunityLength + 1] = {};
};

// The command worker of a printer's channel.
//
// Threads: the owner's thread (the window or dialog that made the object)
// calls every operation; one worker thread per run sends and receives. The
// worker works on a copy of the channel and hands what it opened and found
// (handle, selection, print-server type) back to the object under
// Shared::ownerLock while the object lives; the owner reads those fields
// after the worker's messages. The request and reply queues are shared:
// requestLock guards the requests, replyLock the replies (never both held,
// neither across a send, a receive or a post). A run's flags are atomic;
// its window, callback, period and candidates are set before it starts.
// Stopping cancels a receive the worker waits in (VQReceiveCancel) rather
// than waiting it out. A worker that does not end within
// ChannelWorkerEndWait is left running, stopped, and touches nothing of the
// object afterwards: it tells nothing and closes the channel itself, which
// the object forgets.
class CVqCmdChnl : public CVqApiEx2 {
public:
    using ReplyCallback = void (*)(void* userData, UINT message, WPARAM wParam, LPARAM lParam);

    CVqCmdChnl(int kind, const wchar_t* name, DWORD channelId);
    ~CVqCmdChnl() override;

    // 1 started, 0 not (also while a worker runs: nothing changes then).
    int StartBlockingThread(HWND owner, ReplyCallback callback, void* userData);
    int StartBlockingThread(HWND owner, const DWORD* candidates, int sizeInBytes);
    void EndBlockingThread(int wait);

    bool PostCommand(const BYTE* bytes, int length);
    void SendExCommand();
    // 1 queued; 0 for an index outside the table.
    int SendTableCommand(int tableSize, int index);
    void ResetPrinterRJ(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength);

    // The oldest reply, left queued; false when there is none.
    bool GetReply(CVqCmdPacket& packet);
    void DiscardReply();

    int IsRunning() const;
    HANDLE GetThreadHandle() const { return m_thread; }
    HWND GetOwnerWindow() const { return m_ownerWindow; }
    DWORD GetCyclePeriod() const { return m_cyclePeriod; }
    int GetRequestCount() const;
    int GetReplyCount() const;

    struct Shared;
    struct Run;

private:
    int StartWorker();
    static unsigned __stdcall WorkerMain(void* argument);
    // One cycle; false when the worker is to leave its loop.
    static bool RunCycle(Run& run, CFuncTrace& trace);
    static void Publish(Run& run);
    static void FinishRun(Run& run);
    // VQReceiveCancel of the channel the worker may be receiving on.
    static void CancelReceive(void* context);
    // A left worker keeps the channel it may be using; the object forgets it.
    void HandOverChannel();

    Shared* m_shared = nullptr;
    Run* m_run = nullptr;  // the last run started; null once it is over
    HANDLE m_thread = nullptr;
    HWND m_ownerWindow = nullptr;
    DWORD m_cyclePeriod = 1000;
    ReplyCallback m_callback = nullptr;
    void* m_userData = nullptr;
    DWORD* m_candidates = nullptr;  // emptied only by the destructor
    int m_candidateCount = 0;
};
