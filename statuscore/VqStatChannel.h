// Status workers: a status channel whose worker reads one status reply
// (CVqStatChannel), and the status window's poller (CDetailVqStatus).
#pragma once
#include <windows.h>
#include "RefString.h"
#include "VqApi.h"

// Posted by the status workers; wParam a signed result, lParam 0.
constexpr UINT WM_RESULT_DEVICEID = WM_USER + 40;
constexpr UINT WM_RESULT_CHANNEL = WM_USER + 41;
constexpr UINT WM_RESULT_VQSTATUS = WM_USER + 42;

// Threads: the owner's thread (a window or dialog) starts and stops the
// worker and reads the results; the worker runs on a copy of the object
// (same class, names and settings) that hands the channel it opened back
// to the object. Shared between them under Shared::lock: the last reply,
// the printing mark and the poll intervals, and the object's channel
// fields while the copy writes them (the owner reads them after the
// worker's messages). The running flag of a run is atomic. A worker that
// does not end within ChannelWorkerEndWait is left running, stopped, and
// touches nothing of the object afterwards: it tells nothing (neither
// window nor callback) and closes the channel itself, which the object
// forgets.
class CVqStatChannel : public CVqApiChannel {
public:
    using NotifyCallback = void (*)(void* argument, UINT message, WPARAM wParam, LPARAM lParam);

    CVqStatChannel(int kind, const wchar_t* name);
    // Stops the worker; an open channel stays open for its owner to close.
    ~CVqStatChannel() override;

    // 1 started; 0 while a worker runs or when no thread could start.
    virtual int StartStatusThread(HWND window, NotifyCallback callback, void* argument);
    virtual void EndStatusThread(int wait);
    // 1 a new reply is stored, 0 none, -1 no channel open, -2 no memory,
    // or the library's negative result.
    virtual int GetPrinterStatus();
    virtual DWORD EnumChannel(int index);
    virtual void VqStatusThreadMain();

    // 1 opened, 0 selected but not opened, -1 no channel selected.
    int OpenStatusChannel();

    // The last reply read: its size, and a copy of at most `size` bytes
    // (the count copied).
    int GetReplySize() const;
    int CopyReply(BYTE* buffer, int size) const;

    int IsRunning() const;
    HANDLE GetThreadHandle() const { return m_thread; }

    struct Shared;
    struct Run;

protected:
    // A copy of the object for a worker's run, sharing its Shared block.
    CVqStatChannel(int kind, const wchar_t* name, Shared* shared);
    virtual CVqStatChannel* NewWorkerCopy() const;

    // On the worker's copy: the run goes on; a pause that ends early when
    // the run is stopped (false then); a result told to the window or the
    // callback; the channel handed back to the object.
    bool Running() const;
    bool Pause(DWORD milliseconds);
    void Notify(UINT message, WPARAM wParam);
    void Publish();

    void StoreReply(BYTE* reply, int size);
    Shared* GetShared() const { return m_shared; }

private:
    static unsigned __stdcall ThreadMain(void* argument);
    static void FinishRun(Run& run);
    // A left worker keeps the channel it may be using; the object forgets it.
    void HandOverChannel();

    Shared* m_shared = nullptr;
    Run* m_run = nullptr;  // the object's last run, or the run a copy works for
    HANDLE m_thread = nullptr;
    bool m_copy = false;
};

// The status window's poller: every second it may poll, at an interval of
// wake-ups that depends on the printer's connection.
class CDetailVqStatus : public CVqStatChannel {
public:
    CDetailVqStatus(int kind, const wchar_t* name);
    ~CDetailVqStatus() override = default;

    // 1, or 0 while a worker runs; null texts leave a field unchanged.
    int Initialize(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId,
                   const wchar_t* mappingBase);

    // 1 a status is in the registry, 0 none, -1 or -2 a failure.
    int GetPrinterStatus() override;
    DWORD EnumChannel(int index) override;
    void VqStatusThreadMain() override;

    // 1 the printer reports the model, -1 no model field, -2 another model.
    int CheckModelIDFromVQAPI();
    // "ComStatus" as 1, -1, -2, -3, -4 or 0.
    int GetComStatus();
    int GetPollInterval();

    int IsPrinting() const;
    void SetPrinting(int printing);
    int GetLocalInterval() const;
    void SetLocalInterval(int wakeUps);
    int GetRemoteInterval() const;
    void SetRemoteInterval(int wakeUps);

    const CRefString& GetModelId() const { return m_modelId; }
    const CRefString& GetPrinterName() const { return m_printerName; }
    const CRefString& GetPortName() const { return m_portName; }
    const CRefString& GetMappingName() const { return m_mappingName; }

protected:
    CDetailVqStatus(int kind, const wchar_t* name, Shared* shared);
    CVqStatChannel* NewWorkerCopy() const override;

private:
    // One poll; false when the run was stopped during it.
    bool Poll(bool& modelConfirmed);

    CRefString m_modelId;
    CRefString m_printerName;
    CRefString m_portName;
    CRefString m_mappingName;
};
