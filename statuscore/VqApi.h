// The binding of the bidirectional-communication library: one process-wide
// load of it, the use-counted handles every printer user holds, and the
// channel object of one printer.
#pragma once
#include <windows.h>
#include "FuncTrace.h"
#include "RefString.h"
#include "base/Owners.h"

// Name kinds of the library's calls.
enum VqNameKind { VQ_KIND_PORT = 0, VQ_KIND_PRINTER = 1 };

// Results of the library that the status library looks at, and its own.
constexpr int kVqSizeReturned = -4;
constexpr int kVqNoReply = -10;
constexpr int kVqNoBinding = -15;
constexpr int kVqNoOpenChannel = -16;
constexpr int kVqStatusReadFailed = -17;
constexpr int kVqException = -99;

// Mode bits asked of status and command channels; the remote bit marks a
// network printer (channel 4) or a shared one.
constexpr WORD kVqStatusMode = 4;
constexpr WORD kVqCommandMode = 3;
constexpr WORD kVqRemoteMode = 0x8000;

struct VqChannelRecord {
    DWORD channelId;
    WORD mode;
    WORD unused;
};
static_assert(sizeof(VqChannelRecord) == 8, "one entry of the library's channel list");

// The twelve entry points, in the order in which they are bound.
struct VqApiTable {
    int(WINAPI* VQInitialize)();
    int(WINAPI* VQRelease)();
    int(WINAPI* VQGetDeviceID)(int kind, const char* name, char* buffer, int* size);
    int(WINAPI* VQGetAvailableChannel)(int kind, const char* name, BYTE* buffer, int* size);
    int(WINAPI* VQOpenChannel)(int kind, const char* name, DWORD channel);
    int(WINAPI* VQCloseChannel)(int handle);
    int(WINAPI* VQSetOption)(int handle, int option, const void* value, int size);
    int(WINAPI* VQGetOption)(int handle, int option, void* value, int* size);
    int(WINAPI* VQReceiveCancel)(int handle);
    int(WINAPI* VQGetStatus)(int handle, BYTE* buffer, int* size);
    int(WINAPI* VQReceive)(int handle, BYTE* buffer, int* size, DWORD timeout);
    int(WINAPI* VQSend)(int handle, const BYTE* data, int length);

    static constexpr int kCount = 12;
    static const char* const kNames[kCount];
    // The entry at a table index, as GetProcAddress gives it.
    FARPROC& At(int index) { return reinterpret_cast<FARPROC*>(this)[index]; }
    FARPROC At(int index) const { return reinterpret_cast<const FARPROC*>(this)[index]; }
};
static_assert(sizeof(VqApiTable) == VqApiTable::kCount * sizeof(FARPROC), "entry points only");

// The calling thread acts as the process while this lives: a token of its
// own (an impersonating caller's) is set aside, and taken again by Resume
// or at the end. The library serves every caller of the process, so its
// load, start, release and free carry no one caller's identity; the calls
// made for a caller keep it.
class ActingAsProcess {
public:
    explicit ActingAsProcess(bool needed = true);
    ~ActingAsProcess() { Resume(); }
    ActingAsProcess(const ActingAsProcess&) = delete;
    ActingAsProcess& operator=(const ActingAsProcess&) = delete;

    // False when the token set aside could not be taken again: the thread
    // still acts as the process.
    bool Resume();

private:
    HandleOwner m_token;
};

// Threads: the status window's thread, the status and command workers and
// the callers of the exports all use the one process-wide base.
class CVqApiBase {
public:
    CVqApiBase();
    // Releases and unloads the library whatever holders remain.
    virtual ~CVqApiBase();
    CVqApiBase(const CVqApiBase&) = delete;
    CVqApiBase& operator=(const CVqApiBase&) = delete;

    // Loads the library that the printer's driver names (without a
    // printer, the one of the printer an export set last) and binds it.
    int Initialize(const wchar_t* printerName = nullptr);
    void Destroy();

    // Channel count (above 0) and the cached list of that printer or port,
    // or the library's failure; -1 when not enabled or no name. The
    // library is asked outside every lock: callers of one name may each
    // ask it, and the first list kept answers them all.
    int VQGetAvailableChannel(int kind, const wchar_t* name, const VqChannelRecord** list = nullptr);
    // The device id of that printer or port, with the library's answer to
    // the request that gave it (the cached one's) in `result` (may be
    // null): both are this call's own, whatever other threads ask.
    CRefString VQGetDeviceID(int kind, const wchar_t* name, int* result = nullptr);
    int VQOpenChannel(int kind, const wchar_t* name, DWORD channelId);

    int AddUser();
    int RemoveUser();
    // A new holder: counted, the library loaded (as the holder's printer's
    // driver names it, looked up outside the lock) and initialised when it
    // is not, and the entry points copied (all null when unusable). The
    // load and the start are made as the process, not as a caller that
    // impersonates.
    void Hold(VqApiTable& entries, const wchar_t* printerName = nullptr);
    // A holder gone in one step: uncounted, and the library released and
    // unloaded (as the process) when it was the last.
    void Unhold();

    // Tests: the cache entries of that printer or port.
    struct CacheEntries {
        int deviceIds = 0;
        int channelLists = 0;
    };
    CacheEntries CountCacheEntries(int kind, const wchar_t* name);

    int GetUseCount() const { return m_useCount; }
    int IsEnable() const { return m_bEnable; }
    int GetVqApiHandle() const { return m_hVqApi; }
    HMODULE GetModule() const { return m_hInst.get(); }
    const VqApiTable& Table() const { return m_table; }

private:
    struct ChannelCache;
    struct DeviceIdCache;
    // The file of the library the printer's driver names; empty for none.
    CRefString LibraryOfDriver(CFuncTrace& trace, const wchar_t* printerName);
    // Under m_CsBinding: loads that file (else VQAPI.DLL) when nothing is
    // loaded, binds and initialises it when it is not; m_bEnable.
    int Start(CFuncTrace& trace, const CRefString& fileName);
    void Bind(CFuncTrace& trace);
    void CopyEntries(VqApiTable& entries) const;
    CRefString AskDeviceId(CFuncTrace& trace, int kind, const wchar_t* name, int& answer);
    void FreeChannelCaches();
    ChannelCache* FindChannels(int kind, const wchar_t* name);
    DeviceIdCache* FindDeviceId(int kind, const wchar_t* name);

    // Guards the load, the use count and the unload (the library's file is
    // found before it is taken, as that asks the print system): every
    // member down to the entry points is written only under it. Holders
    // read m_bEnable and the entry points without it, as neither can change
    // from usable while a holder exists (the library goes only with the
    // last).
    CCritSect m_CsBinding;
    int m_useCount = 0;
    volatile LONG m_bEnable = 0;  // set last, once the entry points are bound
    ModuleOwner m_hInst;
    int m_hVqApi = -1;
    VqApiTable m_table{};
    // Guards the channel caches (a look-up, or the keeping of a list the
    // library gave), never a call into the library.
    CCritSect m_CsVQGetAvailableChannel;
    // Keyed by name kind and name, so that each printer gets its own; an
    // entry is made only with its list and never refilled, and it stays
    // until the last holder goes, so channel objects may point into it.
    ChannelCache* m_channels = nullptr;
    // Guards the device-id caches as m_CsVQGetAvailableChannel guards the
    // channel caches; an entry, made with its text, stays for the process.
    CCritSect m_CsVQGetDeviceID;
    DeviceIdCache* m_deviceIds = nullptr;
};

// The process-wide binding.
CVqApiBase& VqApiBase();

// A holder of the binding. Its own members are written only while it is
// built; it may then be used from any thread (its calls go to the library
// without a lock, each on its own channel handle) except GetDeviceID,
// which keeps the text in the object: one thread at a time.
class CVqApi {
public:
    // A holder for that printer, whose driver names the library when this
    // holder loads it; none: the printer an export set last.
    explicit CVqApi(const wchar_t* printerName = nullptr);
    virtual ~CVqApi();
    CVqApi(const CVqApi&) = delete;
    CVqApi& operator=(const CVqApi&) = delete;

    // The device id, with the library's answer to its request in `result`
    // (may be null; kVqNoBinding without a binding).
    CRefString GetDeviceID(int kind, const wchar_t* name, int* result = nullptr);
    int VQCloseChannel(int handle);
    int VQGetStatus(int handle, BYTE* buffer, int* size);
    int VQReceiveCancel(int handle);
    int VQSend(int handle, const BYTE* data, int length);
    int VQReceive(int handle, BYTE* buffer, int* size, DWORD timeout);

    // The binding is usable: loaded, bound and initialised.
    bool IsEnable() const { return m_pBase && m_pBase->IsEnable(); }
    const CRefString& GetDeviceIdText() const { return m_deviceId; }
    // Copies of the entry points taken when the object was built; the
    // channel list is asked through the base only.
    const VqApiTable& Entries() const { return m_entries; }

protected:
    CVqApiBase* m_pBase;
    CRefString m_deviceId;
    VqApiTable m_entries{};
};

// What a channel object has selected and opened; a worker's copy of the
// channel hands it back to its owner.
struct VqChannelState {
    const VqChannelRecord* list = nullptr;
    int count = -1;
    int selected = 0;
    VqChannelRecord selectedChannel{};
    int handle = -1;
};

// The channel object of one printer: belongs to the thread that uses it
// (one at a time); its channel list points into the base's cache, which
// stays while this object holds the binding.
class CVqApiChannel : public CVqApi {
public:
    // Kinds other than 0 and 1 leave the object without a name.
    CVqApiChannel(int kind, const wchar_t* name, DWORD channelId = 0, WORD mode = 0);
    // Does not close an open channel: owners close it first.
    ~CVqApiChannel() override;

    int VQGetAvailableChannel();
    int SelectChannel(DWORD channelId, WORD mode);
    // The library's answer (0 when nothing is selected); only a handle
    // above 0 is kept as open, the handle stays -1 otherwise.
    int OpenChannel();
    void CloseChannel();

    // Status-channel candidates in the order in which they are tried, and
    // the reply form of each (1 "@BDC ST", 2 the tagged reply); 0 past them.
    static DWORD EnumStatusChannel(int index);
    static int StatusReplyForm(int index);

    int GetKind() const { return m_kind; }
    const wchar_t* GetName() const { return m_name; }
    int GetChannelCount() const { return m_channelCount; }
    const VqChannelRecord* GetChannelList() const { return m_channelList; }
    int IsSelected() const { return m_selected; }
    DWORD GetSelectedChannel() const { return m_selectedChannel.channelId; }
    WORD GetSelectedMode() const { return m_selectedChannel.mode; }
    int GetHandle() const { return m_hChannel; }

    VqChannelState GetChannelState() const;
    void SetChannelState(const VqChannelState& state);
    // The handle is another object's to close now: this one forgets it.
    void ForgetHandle() { m_hChannel = -1; }

private:
    int m_kind;
    wchar_t* m_name = nullptr;  // process heap
    const VqChannelRecord* m_channelList = nullptr;
    int m_channelCount = -1;
    int m_selected = 0;
    VqChannelRecord m_selectedChannel{};
    int m_hChannel = -1;
};
