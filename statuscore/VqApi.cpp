/*
 * Loads the bidirectional-communication library once per process, binds its entry points and keeps
 * it as long as a use count is above zero. An object built on CVqApi raises the count in Hold,
 * calls the library through its own copies of the entry points and lowers the count in Unhold,
 * whose last call releases and unloads. Channel lists and device ids are asked through the shared
 * base, which caches them by name kind and name. A channel object then works in a fixed order:
 * list, select, open, use, close. Calls into the library go through GuardedResult, which turns a
 * fault into kVqException.
 */
#include "VqApi.h"
#include "BaseInfo.h"
#include "Configuration.h"
#include "FaultGuard.h"
#include "PrinterDriverInfo.h"
#include "ReplyBounds.h"
#include "SetupData.h"
#include "StatusHelpers.h"
#include <cstring>
#include <cwchar>
#include <new>

// The order must match the members of VqApiTable: Bind stores the address of name i in slot i, so
// two swapped names would call a function through the wrong signature.
const char* const VqApiTable::kNames[VqApiTable::kCount] = {
    "VQInitialize",   "VQRelease",   "VQGetDeviceID",   "VQGetAvailableChannel", "VQOpenChannel", "VQCloseChannel",
    "VQSetOption",    "VQGetOption", "VQReceiveCancel", "VQGetStatus",           "VQReceive",     "VQSend"};

namespace {

// Index of VQGetAvailableChannel in the table. CopyEntries leaves this slot null in a holder's
// copy, so that channel lists come from the cache of the base.
constexpr int kChannelListEntry = 3;

struct StatusCandidate {
    DWORD channelId;
    int replyForm;
};
// The closing zero pair is counted too, so kCandidateCount is 6: index 4 gives 0x02000001 with
// form 2, index 5 gives zeros just as any index outside the table does.
const StatusCandidate kStatusCandidates[] = {
    {0x00000004, 1}, {0x10000005, 1}, {0x10010003, 1}, {0x10000003, 1}, {0x02000001, 2}, {0, 0},
};
constexpr int kCandidateCount = sizeof(kStatusCandidates) / sizeof(kStatusCandidates[0]);

// Names are compared without regard to case, but the kind must be equal: a port and a printer of
// the same name keep separate entries.
bool SameKey(int kindA, const CRefString& nameA, int kindB, const wchar_t* nameB) {
    return kindA == kindB && _wcsicmp(nameA, nameB) == 0;
}

CVqApiBase g_vqApiBase;

}  // namespace

// Owns its list, which was allocated as a BYTE array and has to be deleted as one. The kind and
// the name must stay the first two members, because NewEntry fills them by position.
struct CVqApiBase::ChannelCache {
    int kind;
    CRefString name;
    int count = -1;
    VqChannelRecord* list = nullptr;
    ChannelCache* next = nullptr;
};

// Made only for a text that is not empty, so an empty text after a look-up means that nothing is
// cached. The kind and the name come first here for NewEntry as well.
struct CVqApiBase::DeviceIdCache {
    int kind;
    CRefString name;
    CRefString deviceId;
    int result = 0;  // of the call that filled it
    DeviceIdCache* next = nullptr;
};

namespace {

// A new cache entry at the head of its list; null without memory.
template <class Entry>
Entry* NewEntry(Entry*& head, int kind, const wchar_t* name) {
    // Aggregate initialisation sets the first two members and leaves the others at their defaults.
    Entry* entry = new (std::nothrow) Entry{kind, name};
    if (entry) {
        // The caller must hold the lock of this list from its look-up to this point; otherwise two
        // threads could both miss and add the same name twice.
        entry->next = head;
        head = entry;
    }
    return entry;
}

}  // namespace

CVqApiBase& VqApiBase() { return g_vqApiBase; }

// TRUE has the token opened with the rights of the process, as the impersonated caller may have no
// right to open it. If RevertToSelf fails, the token is dropped, so that Resume has nothing to do
// and the thread goes on as the caller.
ActingAsProcess::ActingAsProcess(bool needed) {
    // A thread without a token acts as the process already; one whose token
    // cannot be kept for taking it again stays as it is.
    if (needed && OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE, TRUE, m_token.put()) && !RevertToSelf())
        m_token.reset();
}

bool ActingAsProcess::Resume() {
    if (!m_token) return true;
    // The null thread means the calling one, so Resume and the destructor must run on the thread
    // that built the object.
    const bool taken = SetThreadToken(nullptr, m_token.get()) != FALSE;
    // Dropped whatever the outcome, so a later call, the destructor's included, does nothing and
    // returns true. Only the first call can report a failure.
    m_token.reset();
    return taken;
}

// A lock that cannot be set up is only logged here. Initialize tests all three and refuses to
// load, so the binding then stays disabled.
CVqApiBase::CVqApiBase() {
    CFuncTrace trace(L"CVqApiBase::CVqApiBase");
    if (!m_CsBinding.Init()) trace.Print(L"m_CsBinding failed\n");
    if (!m_CsVQGetAvailableChannel.Init()) trace.Print(L"m_CsVQGetAvailableChannel failed\n");
    if (!m_CsVQGetDeviceID.Init()) trace.Print(L"m_CsVQGetDeviceID failed\n");
}

CVqApiBase::~CVqApiBase() {
    {
        CCritSectLock locked(m_CsBinding);
        // Destroy returns early while holders are counted, so the count is cleared first to force
        // the unload. Destroy takes m_CsBinding again on this thread, which the lock has to allow;
        // Unhold relies on the same.
        m_useCount = 0;
        Destroy();
    }
    // Destroy frees the channel lists only; device ids outlive a reload of the library and are
    // freed here.
    while (DeviceIdCache* entry = m_deviceIds) {
        m_deviceIds = entry->next;
        delete entry;
    }
    m_CsVQGetAvailableChannel.Delete();
    m_CsVQGetDeviceID.Delete();
    m_CsBinding.Delete();
}

int CVqApiBase::AddUser() {
    CCritSectLock locked(m_CsBinding);
    return ++m_useCount;
}

// Only counts, and never below 0. The unload needs a separate call to Destroy, which tests the
// count again under the lock, as a new holder may have come in between.
int CVqApiBase::RemoveUser() {
    CCritSectLock locked(m_CsBinding);
    if (m_useCount > 0) --m_useCount;
    return m_useCount;
}

// All or nothing: a holder gets every entry point except the channel list, or a table of nulls.
// Both callers hold m_CsBinding, so the table cannot be cleared during the copy.
void CVqApiBase::CopyEntries(VqApiTable& entries) const {
    entries = VqApiTable{};
    if (!m_bEnable) return;
    for (int i = 0; i < VqApiTable::kCount; ++i)
        if (i != kChannelListEntry) entries.At(i) = m_table.At(i);
    // A single missing entry empties the whole copy, so a holder's null test on one entry also
    // tells whether the binding was usable.
    for (int i = 0; i < VqApiTable::kCount; ++i)
        if (i != kChannelListEntry && !entries.At(i)) entries = VqApiTable{};
}

// The holder stays counted even when the load fails and its entries are null, so each Hold needs
// exactly one Unhold.
void CVqApiBase::Hold(VqApiTable& entries, const wchar_t* printerName) {
    entries = VqApiTable{};
    {
        CCritSectLock locked(m_CsBinding);
        ++m_useCount;
        // The quick way for later holders: with the library enabled, neither the printer nor the
        // driver's setup data is looked at, and the printer name has no effect.
        if (m_bEnable) {
            CopyEntries(entries);
            return;
        }
    }
    // Counted already: what this holder finds loaded, or loads, stays
    // until it goes.
    if (!Initialize(printerName)) return;
    CCritSectLock locked(m_CsBinding);
    CopyEntries(entries);
}

// Counting down and unloading share one lock, so no new holder can slip in between. From 2 holders
// the count falls to 1 and Destroy returns at once; from 1 it falls to 0 and the library goes.
void CVqApiBase::Unhold() {
    CCritSectLock locked(m_CsBinding);
    if (m_useCount > 0) --m_useCount;
    Destroy();
}

CRefString CVqApiBase::LibraryOfDriver(CFuncTrace& trace, const wchar_t* printerName) {
    // The holder's printer, looked up for this load: the process-wide
    // record may hold another thread's printer by now. Without one (or one
    // the spooler does not know), that record, copied under its lock.
    PrinterInfoSnapshot info;
    wchar_t driver[MAX_PATH] = {}, model[MAX_PATH] = {};
    if (HasText(printerName) && GetPrinterDriverName(printerName, driver)) {
        GetDriverModelID(printerName, driver, model);
        info.printerName = printerName;
        info.driverName = driver;
        info.modelId = model;
    } else {
        info = StatusProfile().printerInfo.Snapshot();
    }
    // Reads the library's name from the setup data kept for this printer and driver. An empty
    // value is passed back as it is, and Start then goes on to VQAPI.DLL.
    CDatReader reader;
    CRefString value = reader.GetPrivateRegString(info.printerName, QtmDriverKey(info.driverName), L"VQAPI32");
    if (value.IsEmpty()) return value;
    trace.Print(L"Before:LoadLibrary(%s)\n", value.GetString());
    wchar_t folder[MAX_PATH] = {};
    GetInstallPath(folder, MAX_PATH, info.driverName, info.modelId, info.printerName);
    // The two parts are joined with nothing between them, so the separator must already be in one
    // of them. Without a folder the bare value is handed on.
    CRefString fileName = folder[0] ? CRefString(folder) + value : value;
    trace.Print(L"strVqapiFileName = %s\n", fileName.GetString());
    return fileName;
}

// Runs under m_CsBinding with the library loaded. A missing entry point ends it before
// VQInitialize, with m_hVqApi still -1 and the binding disabled, so the next Start tries again.
void CVqApiBase::Bind(CFuncTrace& trace) {
    for (int i = 0; i < VqApiTable::kCount; ++i) {
        m_table.At(i) = GetProcAddress(m_hInst.get(), VqApiTable::kNames[i]);
        if (!m_table.At(i)) return;
    }
    trace.Print(L"Before:VQInitialize()\n");
    auto initialize = m_table.VQInitialize;
    m_hVqApi = GuardedResult(kVqException, [&] { return initialize(); });
    if (m_hVqApi == kVqException) trace.Print(L"Exception Error : VQInitialize\n");
    // Only an answer of 0 enables the binding. A negative one lets the next Start bind again; a
    // positive one does not, since Start looks for a value below 0. The exchange comes after the
    // table is filled because holders read the flag without the lock.
    if (m_hVqApi == 0) InterlockedExchange(&m_bEnable, 1);
    trace.Print(L"After:VQInitialize(), m_hVqApi : %d, m_bEnable : %d\n", m_hVqApi, static_cast<int>(m_bEnable));
}

int CVqApiBase::Start(CFuncTrace& trace, const CRefString& fileName) {
    // The thread's token is set aside only when there is something to load or to start; a library
    // already running costs no change of identity.
    ActingAsProcess asProcess(!m_hInst || m_hVqApi < 0);
    // Every printing process loads it: a name alone is never looked for
    // along the search order, where a user's folder may come first.
    if (!m_hInst && !fileName.IsEmpty()) {
        m_hInst.reset(LoadPackageLibrary(fileName));
        trace.Print(L"After:LoadLibrary(), m_hInst : %d\n", static_cast<int>(reinterpret_cast<INT_PTR>(m_hInst.get())));
    }
    // Reached with an empty file name as well as after a failed load of the driver's own file.
    if (!m_hInst) {
        trace.Print(L"Before:[2nd]LoadLibrary(VQAPI.DLL)\n");
        m_hInst.reset(LoadPackageLibrary(L"VQAPI.DLL"));
        trace.Print(L"After:[2nd]LoadLibrary(), m_hInst : %d\n",
                    static_cast<int>(reinterpret_cast<INT_PTR>(m_hInst.get())));
    }
    if (m_hVqApi < 0 && m_hInst) Bind(trace);
    // The library may be loaded and enabled by now. The 0 keeps Hold from copying entry points for
    // this caller, while later holders can still use the binding.
    if (!asProcess.Resume()) {
        // Nothing more is done for this caller as the process.
        trace.Print(L"the caller's identity could not be taken again\n");
        return 0;
    }
    return m_bEnable;
}

int CVqApiBase::Initialize(const wchar_t* printerName) {
    CFuncTrace trace(L"CVqApiBase::Initialize");
    if (!m_CsBinding.IsInitialised() || !m_CsVQGetAvailableChannel.IsInitialised() ||
        !m_CsVQGetDeviceID.IsInitialised())
        return 0;
    {
        // With a library loaded no file has to be found: Start skips the load, so an empty name
        // will do, and at most binds again after an earlier failure.
        CCritSectLock locked(m_CsBinding);
        if (m_hInst) return Start(trace, CRefString());
    }
    // Found without the lock: it opens the printer and reads its setup
    // data, which a print server away may keep waiting, and no other
    // holder waits for that. Another may have loaded one meanwhile, which
    // then serves this holder too.
    const CRefString fileName = LibraryOfDriver(trace, printerName);
    CCritSectLock locked(m_CsBinding);
    return Start(trace, fileName);
}

// The caller holds m_CsVQGetAvailableChannel and has made sure that the use count is 0, because
// channel objects keep bare pointers into these lists.
void CVqApiBase::FreeChannelCaches() {
    while (ChannelCache* entry = m_channels) {
        m_channels = entry->next;
        delete[] reinterpret_cast<BYTE*>(entry->list);
        delete entry;
    }
}

void CVqApiBase::Destroy() {
    CFuncTrace trace(L"CVqApiBase::Destroy");
    CCritSectLock locked(m_CsBinding);
    // Calling this with holders left has no effect, the caches included.
    if (m_useCount != 0) return;
    // Taken inside m_CsBinding. Code that holds the channel lock must not ask for m_CsBinding, or
    // two threads could wait for each other.
    m_CsVQGetAvailableChannel.Enter();
    FreeChannelCaches();
    m_CsVQGetAvailableChannel.Leave();
    if (m_hVqApi < 0 && !m_hInst) return;
    ActingAsProcess asProcess(true);
    // The release must come before the module is freed, as its code lies in the library. It is
    // called only after a start that answered 0 or more.
    if (m_hVqApi >= 0 && m_table.VQRelease) {
        auto release = m_table.VQRelease;
        int result = GuardedResult(kVqException, [&] { return release(); });
        trace.Print(L"VQRelease() : %d\n", result);
        if (result >= 0) {
            m_hVqApi = -1;
            InterlockedExchange(&m_bEnable, 0);
        }
    }
    if (m_hInst) {
        m_hInst.reset();
        // The entry points went with the library: whatever its release
        // answered, the next user loads and binds it anew.
        InterlockedExchange(&m_bEnable, 0);
        // Clears the addresses into the freed module; with m_hVqApi at -1 the next Start binds
        // from the beginning.
        m_table = VqApiTable{};
        m_hVqApi = -1;
    }
    if (!asProcess.Resume()) trace.Print(L"the caller's identity could not be taken again\n");
}

// The caller must hold m_CsVQGetAvailableChannel, and go on holding it while it uses the entry.
CVqApiBase::ChannelCache* CVqApiBase::FindChannels(int kind, const wchar_t* name) {
    for (ChannelCache* entry = m_channels; entry; entry = entry->next)
        if (SameKey(entry->kind, entry->name, kind, name)) return entry;
    return nullptr;
}

// The caller must hold m_CsVQGetDeviceID for the search and the use of the entry.
CVqApiBase::DeviceIdCache* CVqApiBase::FindDeviceId(int kind, const wchar_t* name) {
    for (DeviceIdCache* entry = m_deviceIds; entry; entry = entry->next)
        if (SameKey(entry->kind, entry->name, kind, name)) return entry;
    return nullptr;
}

// Each count is 0 or 1 as long as a look-up and the adding of an entry share one lock. The two
// locks are taken one after the other, so the counts need not belong to the same moment.
CVqApiBase::CacheEntries CVqApiBase::CountCacheEntries(int kind, const wchar_t* name) {
    CacheEntries entries;
    {
        CCritSectLock locked(m_CsVQGetAvailableChannel);
        for (ChannelCache* entry = m_channels; entry; entry = entry->next)
            entries.channelLists += SameKey(entry->kind, entry->name, kind, name);
    }
    CCritSectLock locked(m_CsVQGetDeviceID);
    for (DeviceIdCache* entry = m_deviceIds; entry; entry = entry->next)
        entries.deviceIds += SameKey(entry->kind, entry->name, kind, name);
    return entries;
}

// The caller must hold the binding, since the entry point is read from the shared table without
// m_CsBinding. The library is asked twice, first with a null buffer for the size and then for the
// records; failures are not cached, so the next call asks again.
int CVqApiBase::VQGetAvailableChannel(int kind, const wchar_t* name, const VqChannelRecord** list) {
    CFuncTrace trace(L"CVqApiBase::VQGetAvailableChannel");
    if (list) *list = nullptr;
    if (!m_bEnable || !name) return -1;
    {
        CCritSectLock locked(m_CsVQGetAvailableChannel);
        if (const ChannelCache* entry = FindChannels(kind, name)) {
            if (list) *list = entry->list;
            return entry->count;
        }
    }
    CAnsiText ansi(name);
    if (!ansi.get()) {
        trace.Print(L"PrinterName Convert Error : %d\n", static_cast<int>(::GetLastError()));
        return -1;
    }
    // Asked without the lock, so that a printer whose link keeps the call
    // waiting holds up no other printer.
    auto getChannels = m_table.VQGetAvailableChannel;
    int size = 0;
    int result = GuardedResult(kVqException, [&] { return getChannels(kind, ansi.get(), nullptr, &size); });
    if (result == kVqException) trace.Print(L"Exception Error : VQGetAvailableChannel(1st)\n");
    // A size past the bound is a failed allocation: the first answer stands.
    if (result != kVqSizeReturned || size <= 0 || size > kPrinterReplyMax) return result;
    // Kept apart from size, which the second call may change: the bound on the count has to come
    // from what was really allocated.
    const int allocated = size;
    BYTE* buffer = new (std::nothrow) BYTE[static_cast<size_t>(allocated) + 1];
    if (!buffer) return result;
    result = GuardedResult(kVqException, [&] { return getChannels(kind, ansi.get(), buffer, &size); });
    if (result == kVqException) trace.Print(L"Exception Error : VQGetAvailableChannel(2nd)\n");
    // A count beyond the records the buffer holds is not believed.
    const int held = allocated / static_cast<int>(sizeof(VqChannelRecord));
    // With 20 bytes allocated, 20 / 8 holds 2 records, so an answer of 5 is cut to 2. With 4 bytes
    // not one record fits and the answer becomes -1.
    if (result > held) result = held > 0 ? held : -1;
    if (result <= 0) {
        delete[] buffer;
        return result;
    }
    CCritSectLock locked(m_CsVQGetAvailableChannel);
    // An entry is filled once: channel objects point into its list while
    // they hold the binding, so another caller's list of this name, kept
    // first, stays and this one goes.
    ChannelCache* entry = FindChannels(kind, name);
    // The look-up is repeated because the lock was free during the library's calls. The entry
    // takes over the buffer; the other branch covers both a list kept by another thread and a lack
    // of memory.
    if (!entry && (entry = NewEntry(m_channels, kind, name)) != nullptr) {
        entry->list = reinterpret_cast<VqChannelRecord*>(buffer);
        entry->count = result;
    } else {
        delete[] buffer;
        // Without an entry nobody would own the list, so it cannot be handed out.
        if (!entry) return -1;
    }
    if (list) *list = entry->list;
    return entry->count;
}

CRefString CVqApiBase::VQGetDeviceID(int kind, const wchar_t* name, int* result) {
    CFuncTrace trace(L"CVqApiBase::VQGetDeviceID");
    int answer = 0;
    CRefString text;
    if (m_bEnable && name) {
        {
            CCritSectLock locked(m_CsVQGetDeviceID);
            if (const DeviceIdCache* entry = FindDeviceId(kind, name)) {
                text = entry->deviceId;
                answer = entry->result;
            }
        }
        // Also reached when an earlier request gave no text, as such answers are never cached.
        if (text.IsEmpty()) text = AskDeviceId(trace, kind, name, answer);
    }
    if (result) *result = answer;
    return text;
}

// Asks for the size, then for the text, and keeps only a text that is not empty. The answer handed
// back is the one of the last request made, or that of the cached entry.
CRefString CVqApiBase::AskDeviceId(CFuncTrace& trace, int kind, const wchar_t* name, int& answer) {
    answer = 0;
    CAnsiText ansi(name);
    if (!ansi.get()) {
        trace.Print(L"PrinterName Convert Error : %d\n", static_cast<int>(::GetLastError()));
        return CRefString();
    }
    // Asked without the lock, as the channel list is.
    auto getDeviceId = m_table.VQGetDeviceID;
    int size = 0;
    answer = GuardedResult(kVqException, [&] { return getDeviceId(kind, ansi.get(), nullptr, &size); });
    if (answer == kVqException) trace.Print(L"Exception Error : VQGetDeviceID(1st)\n");
    if (answer != kVqSizeReturned || size <= 0 || size > kPrinterReplyMax) return CRefString();
    // One byte more than the size, all set to zero: for a size of 10 the buffer has 11 bytes, so a
    // text that fills all 10 still ends in a null.
    char* buffer = new (std::nothrow) char[static_cast<size_t>(size) + 1]();
    if (!buffer) return CRefString();
    answer = GuardedResult(kVqException, [&] { return getDeviceId(kind, ansi.get(), buffer, &size); });
    if (answer == kVqException) trace.Print(L"Exception Error : VQGetDeviceID(2nd)\n");
    CRefString text;
    // A positive answer or a fault gives no text. For the rest the buffer decides: left untouched
    // it is all zeros and yields an empty text.
    if (answer <= 0 && answer != kVqException) text = buffer;
    delete[] buffer;
    if (text.IsEmpty()) return text;
    {
        CCritSectLock locked(m_CsVQGetDeviceID);
        // Kept once: a text another caller of this name kept first answers
        // this one too.
        DeviceIdCache* entry = FindDeviceId(kind, name);
        if (!entry && (entry = NewEntry(m_deviceIds, kind, name)) != nullptr) {
            entry->deviceId = text;
            entry->result = answer;
        }
        // Without memory for an entry the caller still gets its own text and answer; they are just
        // not cached.
        if (entry) {
            text = entry->deviceId;
            answer = entry->result;
        }
    }
    trace.Print(L"DeviceID : %s\n", text.GetString());
    return text;
}

// Nothing is cached and no lock is held, so each call asks the library anew. The caller has to
// hold the binding during the call and to close the handle it gets.
int CVqApiBase::VQOpenChannel(int kind, const wchar_t* name, DWORD channelId) {
    CFuncTrace trace(L"CVqApiBase::VQOpenChannel");
    if (!m_bEnable || !name) return -1;
    CAnsiText ansi(name);
    if (!ansi.get()) {
        trace.Print(L"PrinterName Convert Error : %d\n", static_cast<int>(::GetLastError()));
        return -1;
    }
    auto open = m_table.VQOpenChannel;
    int result = GuardedResult(kVqException, [&] { return open(kind, ansi.get(), channelId); });
    if (result == kVqException) trace.Print(L"Exception Error : VQOpenChannel\n");
    return result;
}

// The base is shared and not owned. Hold may load the library here, so building the first holder
// can take as long as that load.
CVqApi::CVqApi(const wchar_t* printerName) : m_pBase(&VqApiBase()) { m_pBase->Hold(m_entries, printerName); }

CVqApi::~CVqApi() {
    // After this the copied entry points may lead into an unloaded library, so no call of this
    // object may still be running on another thread.
    if (m_pBase) m_pBase->Unhold();
}

CRefString CVqApi::GetDeviceID(int kind, const wchar_t* name, int* result) {
    // Set first for the early return: a null name gives 0 with an empty text. Otherwise the base
    // overwrites it with the library's answer.
    if (result) *result = m_pBase ? 0 : kVqNoBinding;
    if (!name || !m_pBase) return CRefString();
    m_deviceId = m_pBase->VQGetDeviceID(kind, name, result);
    return m_deviceId;
}

// This and the four calls below use the object's own copies, valid until its Unhold. A null copy
// answers kVqNoBinding without reaching the library; a fault inside it answers kVqException.
int CVqApi::VQCloseChannel(int handle) {
    auto close = m_entries.VQCloseChannel;
    if (!m_pBase || !close) return kVqNoBinding;
    return GuardedResult(kVqException, [&] { return close(handle); });
}

int CVqApi::VQGetStatus(int handle, BYTE* buffer, int* size) {
    auto getStatus = m_entries.VQGetStatus;
    if (!m_pBase || !getStatus) return kVqNoBinding;
    return GuardedResult(kVqException, [&] { return getStatus(handle, buffer, size); });
}

// Takes no lock, so it can reach the library while another thread is still inside VQReceive.
int CVqApi::VQReceiveCancel(int handle) {
    auto cancel = m_entries.VQReceiveCancel;
    if (!m_pBase || !cancel) return kVqNoBinding;
    return GuardedResult(kVqException, [&] { return cancel(handle); });
}

int CVqApi::VQSend(int handle, const BYTE* data, int length) {
    auto send = m_entries.VQSend;
    if (!m_pBase || !send) return kVqNoBinding;
    return GuardedResult(kVqException, [&] { return send(handle, data, length); });
}

int CVqApi::VQReceive(int handle, BYTE* buffer, int* size, DWORD timeout) {
    auto receive = m_entries.VQReceive;
    if (!m_pBase || !receive) return kVqNoBinding;
    return GuardedResult(kVqException, [&] { return receive(handle, buffer, size, timeout); });
}

// A port name says nothing about a driver, so for a port the base is given no printer and falls
// back to the process-wide record.
CVqApiChannel::CVqApiChannel(int kind, const wchar_t* name, DWORD channelId, WORD mode)
    : CVqApi(kind == VQ_KIND_PRINTER ? name : nullptr), m_kind(kind) {
    // Leaves m_name null, and with it the list, select and open steps fail without a call to the
    // library.
    if (!IsEnable() || (kind != VQ_KIND_PORT && kind != VQ_KIND_PRINTER)) return;
    if (name) {
        // Includes the terminating null: a name of 4 characters takes (4 + 1) * 2 = 10 bytes.
        size_t bytes = (wcslen(name) + 1) * sizeof(wchar_t);
        m_name = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
        if (m_name) memcpy(m_name, name, bytes);
    }
    // The outcome is not reported here; callers read it from IsSelected.
    if (channelId != 0) SelectChannel(channelId, mode);
}

CVqApiChannel::~CVqApiChannel() {
    if (m_name) HeapFree(GetProcessHeap(), 0, m_name);
    m_name = nullptr;
}

// Returns 1 or 0, unlike the method of the base, which returns the count. The list remains the
// property of the base's cache.
int CVqApiChannel::VQGetAvailableChannel() {
    CFuncTrace trace(L"CVqApiChannel::VQGetAvailableChannel");
    if (!m_name) return 0;
    const VqChannelRecord* list = nullptr;
    int count = m_pBase->VQGetAvailableChannel(m_kind, m_name, &list);
    if (count > 0 && list) {
        m_channelList = list;
        m_channelCount = count;
        for (int i = 0; i < count; ++i)
            trace.Print(L"Channel = %#x, Mode = %#x\n", static_cast<unsigned>(list[i].channelId),
                        static_cast<unsigned>(list[i].mode));
        return 1;
    }
    // A failure drops the list of an earlier call, so the next SelectChannel asks again; the
    // selection itself is not touched.
    m_channelList = nullptr;
    m_channelCount = -1;
    return 0;
}

// Returns 1 when the channel is selected, 0 when the list has no match, and -1 when it could not
// try: a channel is open, which leaves the selection as it was, or no list could be had.
int CVqApiChannel::SelectChannel(DWORD channelId, WORD mode) {
    CFuncTrace trace(L"CVqApiChannel::SelectChannel");
    trace.Print(L"SelChannel = %#x, SelMode = %#x\n", static_cast<unsigned>(channelId), static_cast<unsigned>(mode));
    if (m_hChannel >= 0) return -1;
    if (!m_channelList && !VQGetAvailableChannel()) {
        m_selected = 0;
        trace.Print(L"failed VQGetAvailableChannel()\n");
        return -1;
    }
    // Cleared first, so that without a match the id stays 0 and differs from any non-zero id asked
    // for.
    m_selectedChannel = VqChannelRecord{};
    for (int i = 0; i < m_channelCount; ++i) {
        if (m_channelList[i].channelId != channelId) continue;
        // Every bit asked for must be present, and others may be too: asked for 4, a record with
        // 0x8004 matches and one with 3 does not. The record's full mode is kept, so the remote
        // bit can be read later.
        if ((m_channelList[i].mode & mode) == mode) {
            m_selectedChannel.channelId = m_channelList[i].channelId;
            m_selectedChannel.mode = m_channelList[i].mode;
        }
        // Only the first record with this id counts, even when its mode does not fit.
        break;
    }
    trace.Print(L"result get channel: Channel = %#x, Mode = %#x\n",
                static_cast<unsigned>(m_selectedChannel.channelId), static_cast<unsigned>(m_selectedChannel.mode));
    m_selected = m_selectedChannel.channelId == channelId ? 1 : 0;
    return m_selected;
}

// A caller can count up from 0 until it gets 0 back; negative indexes give 0 as well.
DWORD CVqApiChannel::EnumStatusChannel(int index) {
    return index >= 0 && index < kCandidateCount ? kStatusCandidates[index].channelId : 0;
}

int CVqApiChannel::StatusReplyForm(int index) {
    return index >= 0 && index < kCandidateCount ? kStatusCandidates[index].replyForm : 0;
}

// An open handle must be closed first, because the new answer replaces it. The return value is the
// library's own, so a failure code reaches the caller while m_hChannel only shows -1.
int CVqApiChannel::OpenChannel() {
    CFuncTrace trace(L"CVqApiChannel::OpenChannel");
    if (!m_selected) return 0;
    const int opened = m_name ? m_pBase->VQOpenChannel(m_kind, m_name, m_selectedChannel.channelId) : -1;
    trace.Print(L"m_hChannel : %d\n", opened);
    // The library opens with a handle above 0: a 0 is no channel to read,
    // send on or close, and leaves the next open to be tried.
    m_hChannel = opened > 0 ? opened : -1;
    return opened;
}

// The handle is forgotten whatever the library answers, so a second call does nothing.
void CVqApiChannel::CloseChannel() {
    if (m_hChannel >= 0) VQCloseChannel(m_hChannel);
    m_hChannel = -1;
}

// Copies the list pointer, not the records: the state is good only while some holder keeps the
// binding, and with it the cache, alive.
VqChannelState CVqApiChannel::GetChannelState() const {
    VqChannelState state;
    state.list = m_channelList;
    state.count = m_channelCount;
    state.selected = m_selected;
    state.selectedChannel = m_selectedChannel;
    state.handle = m_hChannel;
    return state;
}

// Takes the handle over without closing one this object may have open. Afterwards two objects know
// the same handle, so the giver has to call ForgetHandle or it could be closed twice. The kind and
// the name are not part of the state.
void CVqApiChannel::SetChannelState(const VqChannelState& state) {
    m_channelList = state.list;
    m_channelCount = state.count;
    m_selected = state.selected;
    m_selectedChannel = state.selectedChannel;
    m_hChannel = state.handle;
}
