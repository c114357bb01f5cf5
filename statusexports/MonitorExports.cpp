// The monitoring exports: a client starts monitoring a printer, chooses its
// status channel, reads the status once per polling period and ends.
#include "StatusExports.h"
#include "base/Owners.h"
#include "printerstatus/PrinterStatus.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/ReplyBounds.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"
#include "statuscore/VqApi.h"
#include <climits>
#include <memory>
#include <new>

namespace {

constexpr int kStatusCodePrinting = 3;
constexpr int kResourcePeriod = 1340;
constexpr int kRemotePeriodFactor = 3;

// "ComStatus" values of the printer's monitoring key.
enum ComStatus : DWORD {
    kComError = 0,
    kComStatusWritten = 1,
    kComFromRegistry = 3,
    kComErrorReported = 4,
    kComOffline = 5,
};

// The status channel of the monitoring record: its ids and handle, and
// the count of exports using the handle now.
struct MonitorChannel {
    DWORD statusChannel = 0;
    WORD channelMode = 0;  // bit 15: a remote connection
    int handle = 0;
    int users = 0;
    bool detached = false;  // no longer the record's: the last user closes it
};

// The one monitoring record of a process.
class MonitorBuffer {
public:
    explicit MonitorBuffer(HWND window) : monitorWindow(window) {}
    virtual ~MonitorBuffer() = default;

    MonitorChannel* channel = nullptr;  // null before a channel is open
    HWND monitorWindow;                 // stored only
};

// Threads: any caller's thread. `lock` guards the record pointer, the
// record, every channel's users and detached mark, the record's
// generation and the remembered status value. It is held only to look at
// or change them, never across a call into the communication library, the
// spooler or a library load: an export that reads the status takes a use
// of the channel, and the channel is closed by whoever lets it go last (a
// read, a new channel or the end), so it is never closed under a read.
struct MonitorState {
    MonitorState() { lock.Init(); }
    ~MonitorState() {
        if (buffer) delete buffer->channel;
        delete buffer;
    }
    CCritSect lock;
    MonitorBuffer* buffer = nullptr;
    unsigned generation = 0;  // counts the records made
};
MonitorState g_monitor;

// Under the lock: the channel leaves the record; true when nobody uses it,
// and the caller then closes and deletes it after the lock.
bool DetachChannel(MonitorChannel* channel) {
    if (!channel) return false;
    channel->detached = true;
    return channel->users == 0;
}

void CloseDetached(CVqApi& vq, MonitorChannel* channel) {
    if (!channel) return;
    if (channel->handle > 0) vq.VQCloseChannel(channel->handle);
    delete channel;
}

// One export's use of the record's channel: what it copied under the lock,
// and the use given back (closing a channel detached meanwhile) at the end.
class ChannelUse {
public:
    explicit ChannelUse(CVqApi& vq) : m_vq(vq) {}
    // Under the lock.
    void Take(MonitorChannel* channel) {
        m_channel = channel;
        if (!m_channel) return;
        ++m_channel->users;
        statusChannel = m_channel->statusChannel;
        handle = m_channel->handle;
    }
    ~ChannelUse() {
        if (!m_channel) return;
        bool last = false;
        {
            CCritSectLock locked(g_monitor.lock);
            last = --m_channel->users == 0 && m_channel->detached;
        }
        if (last) CloseDetached(m_vq, m_channel);
    }
    ChannelUse(const ChannelUse&) = delete;
    ChannelUse& operator=(const ChannelUse&) = delete;

    DWORD statusChannel = 0;
    int handle = 0;

private:
    CVqApi& m_vq;
    MonitorChannel* m_channel = nullptr;
};

const wchar_t* Safe(const wchar_t* text) { return text ? text : L""; }

// The name the communication library knows the printer by: its printer
// name, else its port name.
struct OpenName {
    explicit OpenName(const PrinterInfoSnapshot& info)
        : kind(info.printerName.IsEmpty() ? VQ_KIND_PORT : VQ_KIND_PRINTER),
          name(info.printerName.IsEmpty() ? info.portName : info.printerName) {}
    int kind;
    CRefString name;
};

// A failed read of the status: 0 no reply, -2 the read failed apart, -1
// any other failure; 1 when the read went through.
int ReadOutcome(int result, bool sizeStep) {
    if (result == 0) return 0;
    if (result == kVqStatusReadFailed) return -2;
    if (result < 0 && !(sizeStep && result == kVqSizeReturned)) return -1;
    return 1;
}

}  // namespace

extern "C" {

int WINAPI PrSetRegDefaultValue(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                                const wchar_t* modelId, const wchar_t* profile) {
    return SetRegDefaultValue(printerName, driverName, portName, modelId, profile);
}

int WINAPI PrReleaseRegistry(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                             const wchar_t* modelId) {
    CFuncTrace trace(L"PrReleaseRegistry");
    const int state = StatusProfile().printerInfo.SetPrinterInformation(printerName, driverName, portName, modelId,
                                                                        nullptr, nullptr, nullptr);
    trace.Print(L"SetPrinterInformation : Result : %d\n", state);
    return state >= 0 ? 0 : 1;
}

int WINAPI PrMonitoringStart(HWND monitorWindow, const wchar_t* printerName, const wchar_t* driverName,
                             const wchar_t* portName, const wchar_t* modelId, const wchar_t* profile,
                             const wchar_t* resourceLibrary, const BYTE* jobBlock) {
    CFuncTrace trace(L"PrMonitoringStart");
    trace.Print(L"PrinterName : %s, DriverName : %s, PortName : %s, ModelID : %s, DatFileName : %s, "
                L"ResourceName : %s, hMonWnd : %x\n",
                Safe(printerName), Safe(driverName), Safe(portName), Safe(modelId), Safe(profile),
                Safe(resourceLibrary), static_cast<unsigned>(reinterpret_cast<UINT_PTR>(monitorWindow)));
    const int state = StatusProfile().printerInfo.SetPrinterInformation(printerName, driverName, portName, modelId,
                                                                        profile, resourceLibrary, nullptr);
    trace.Print(L"SetPrinterInformation : Result : %d\n", state);

    DWORD jobId = 0;
    if (jobBlock && IsPrintingPortFile(jobBlock, &jobId)) {
        // A job printing to a file has no printer to watch: its end is waited for.
        WaitForPrintingCompletion(printerName, portName, jobId);
        return 1;
    }
    CVqApi vq;
    if (!vq.IsEnable()) return 1;
    // Kept until PrMonitoringEnd, so the library stays loaded between calls.
    VqApiBase().AddUser();

    CCritSectLock locked(g_monitor.lock);
    if (state < 0 || g_monitor.buffer) {
        trace.Print(L"PrMonitoringStart() Exit\n");
        return state < 0 ? 1 : 0;
    }
    g_monitor.buffer = new (std::nothrow) MonitorBuffer(monitorWindow);
    ++g_monitor.generation;
    trace.Print(L"PrMonitoringStart() Exit\n");
    return g_monitor.buffer ? 0 : 1;
}

int WINAPI PrGetChannel(DWORD* channel) {
    CFuncTrace trace(L"PrGetChannel");
    if (channel) *channel = 0;
    unsigned generation = 0;
    {
        CCritSectLock locked(g_monitor.lock);
        if (!g_monitor.buffer) {
            trace.Print(L"PrGetChannel : error : NULL == pMonitorBuffer\n");
            return 1;
        }
        generation = g_monitor.generation;
    }
    const PrinterInfoSnapshot info = StatusProfile().printerInfo.Snapshot();
    if (!info.IsEnable()) {
        trace.Print(L"PrGetChannel : error : printerinfo is disable\n");
        return 1;
    }
    CVqApi vq;
    if (!vq.IsEnable()) {
        trace.Print(L"PrGetChannel : error : vqapi is disable\n");
        return 1;
    }
    const OpenName open(info);
    trace.Print(L"pOpenName = %s\n", open.name.GetString());
    CVqApiChannel candidates(open.kind, open.name);
    if (!candidates.IsEnable()) {
        trace.Print(L"PrGetChannel : error : channel is disable\n");
        return 1;
    }
    DWORD chosen = 0;
    for (int i = 0; CVqApiChannel::EnumStatusChannel(i) && !chosen; ++i)
        if (candidates.SelectChannel(CVqApiChannel::EnumStatusChannel(i), kVqStatusMode) == 1)
            chosen = CVqApiChannel::EnumStatusChannel(i);
    trace.Print(L"PrGetChannel : dwStatusChannelNo = 0x%x\n", static_cast<unsigned>(chosen));
    if (!chosen) {
        trace.Print(L"PrGetChannel : error : 0 == dwStatusChannelNo\n");
        return 1;
    }
    if (channel) *channel = chosen;

    // A channel of an earlier call is closed before another is opened.
    MonitorChannel* earlier = nullptr;
    bool closeEarlier = false;
    {
        CCritSectLock locked(g_monitor.lock);
        if (g_monitor.buffer && g_monitor.generation == generation) {
            earlier = g_monitor.buffer->channel;
            g_monitor.buffer->channel = nullptr;
            closeEarlier = DetachChannel(earlier);
        }
    }
    if (closeEarlier) CloseDetached(vq, earlier);

    const int handle = VqApiBase().VQOpenChannel(open.kind, open.name, chosen);
    trace.Print(L"PrGetChannel : StatusChannelHandle : %d\n", handle);
    if (handle <= 0) {
        trace.Print(L"PrGetChannel : error : 0 >= (int)dwStatusChannelHandle\n");
        return 1;
    }
    MonitorChannel* opened = new (std::nothrow) MonitorChannel;
    if (opened) {
        opened->statusChannel = chosen;
        opened->channelMode = candidates.GetSelectedMode();
        opened->handle = handle;
    }
    // The record may have ended, or been made anew, while the channel was
    // being opened: then the channel is nobody's.
    MonitorChannel* replaced = nullptr;
    bool installed = false, closeReplaced = false;
    if (opened) {
        CCritSectLock locked(g_monitor.lock);
        if (g_monitor.buffer && g_monitor.generation == generation) {
            replaced = g_monitor.buffer->channel;
            closeReplaced = DetachChannel(replaced);
            g_monitor.buffer->channel = opened;
            installed = true;
        }
    }
    if (closeReplaced) CloseDetached(vq, replaced);
    if (!installed) {
        vq.VQCloseChannel(handle);
        delete opened;
        return 1;
    }
    return 0;
}

int WINAPI PrCheckModelID() {
    CFuncTrace trace(L"PrCheckModelID");
    {
        CCritSectLock locked(g_monitor.lock);
        if (!g_monitor.buffer) {
            trace.Print(L"PrCheckModelID : error : NULL == pMonitorBuffer\n");
            return 0;
        }
    }
    const PrinterInfoSnapshot info = StatusProfile().printerInfo.Snapshot();
    if (!info.IsEnable()) {
        trace.Print(L"PrCheckModelID : error : 0 > pBaseInfo->IsEnablePrnInfo()\n");
        return 0;
    }
    CVqApi vq;
    if (!vq.IsEnable()) return 0;
    const OpenName open(info);
    const CRefString model = DeviceIdField(vq.GetDeviceID(open.kind, open.name), L"MDL:");
    if (model.IsEmpty()) return 0;
    // Letter case does not count here, unlike the one-shot query's check.
    return _wcsicmp(model, info.modelId) == 0 ? 1 : 2;
}

int WINAPI PrGetStatus(int statusErrorSwitch, int* popup, int* sound, int* printing, int* realStatusNo,
                       int* simpleStatusNo) {
    CFuncTrace trace(L"PrGetStatus");
    CVqApi vq;
    // What the read needs is copied under the lock; the read itself, the
    // parse and the registry go without it, on a use of the channel.
    ChannelUse use(vq);
    {
        CCritSectLock locked(g_monitor.lock);
        // Without monitoring no status can be made: -1, where the outs
        // would otherwise be taken for a status.
        if (!g_monitor.buffer) {
            trace.Print(L"PrGetStatus : error : NULL == pMonitorBuffer\n");
            return -1;
        }
        use.Take(g_monitor.buffer->channel);
    }
    const PrinterInfoSnapshot info = StatusProfile().printerInfo.Snapshot();
    if (!info.IsEnable()) {
        trace.Print(L"PrGetStatus : error : 0 > pBaseInfo->IsEnablePrnInfo()\n");
        return -1;
    }
    if (!vq.IsEnable() || !popup || !sound || !printing || !realStatusNo || !simpleStatusNo) return -1;
    const DWORD channel = use.statusChannel;
    const int handle = use.handle;
    trace.Print(L"dwChan : 0x%x, hChan : %d, lpszPrnName : %s, lpszPrnPath : %s, lpszPrnID : %s\n",
                static_cast<unsigned>(channel), handle, info.printerName.GetString(), info.portName.GetString(),
                info.modelId.GetString());
    CStatusInfo statusInfo;
    statusInfo.SetProfilePath(info.profile);
    *sound = *popup = *printing = *realStatusNo = *simpleStatusNo = 0;

    int failure = 1;
    std::unique_ptr<BYTE[]> reply;
    int length = 0;
    if (channel == 0 || handle == 0) {
        failure = -1;
    } else {
        int size = 0;
        int result = vq.VQGetStatus(handle, nullptr, &size);
        trace.Print(L"PrGetStatus : VQGetStatus(1st) : %d\n", result);
        failure = ReadOutcome(result, true);
        if (failure == 1 && size <= 0) failure = -1;
        // Past the bound nothing is allocated: as a failed allocation.
        if (failure == 1 && size > kPrinterReplyMax) failure = -2;
        if (failure == 1) {
            reply.reset(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
            if (!reply) failure = -2;
        }
        if (failure == 1) {
            int given = size;
            result = vq.VQGetStatus(handle, reply.get(), &given);
            trace.Print(L"PrGetStatus : VQGetStatus(2nd) : %d\n", result);
            failure = ReadOutcome(result, false);
            // The reply is what the buffer holds, whatever the library claims.
            length = result < size ? result : size;
        }
    }

    if (failure == 1) {
        std::unique_ptr<CPrinterStatus> status(statusInfo.CreateStatusObject(channel, reply.get(), length, 0, 0, 0));
        if (!status) {
            trace.Print(L"ERROR!! : NULL == pStatus\n");
            failure = -1;
        } else if (status->GetRealStatusNo() == kStatusCommError ||
                   status->GetRealStatusNo() == kStatusCommErrorReported) {
            trace.Print(L"PrGetStatus : ERROR!! : CStatusInfo::COMMUNICATION_ERROR\n");
            failure = -1;
        } else {
            WriteStatusValue(info.printerName, info.portName, reply.get(), static_cast<DWORD>(length), channel);
            WriteComStatus(info.printerName, info.portName, kComStatusWritten);
            reply.reset();
            trace.Print(L"PrGetStatus : Status info to set Registry\n");
            *realStatusNo = status->GetRealStatusNo();
            *simpleStatusNo = status->GetSimpleStatusNo();
            *printing = !status->IsValid() ? 0 : status->Record().statusCode == kStatusCodePrinting ? 2 : 1;
            {
                CCritSectLock locked(g_monitor.lock);
                int& remembered = StatusProfile().rememberedStatus;
                // The same warning again while printing goes on: no new notice.
                if (*printing == 1 && *simpleStatusNo == kStatusWarningSimple && *realStatusNo == remembered)
                    return 1;
                remembered = *realStatusNo;
            }
            GetNotifySetting(info.printerName, info.portName, status->GetNotifyNo(), sound, popup);
            trace.Print(L"PrGetStatus() : Success\n");
            trace.Print(L"iEnableGetStatusErr : %d, pbPopup : %d, pbSoundPlay : %d, bPrinting : %d, "
                        L"pnRealStatusNo : %d, pnSimpleStatusNo : %d\n",
                        statusErrorSwitch, *popup, *sound, *printing, *realStatusNo, *simpleStatusNo);
            return 1;
        }
    }

    trace.Print(L"PrGetStatus : error : %d\n", failure);
    reply.reset();
    if (failure == 0) return 0;
    if (failure == -2) return -1;
    int shown;
    if (channel != 0 && handle != 0) {
        if (CStatusInfo::CheckPrinterOffline(info.printerName)) {
            WriteComStatus(info.printerName, info.portName, kComOffline);
            shown = kStatusOffline;
        } else if (statusErrorSwitch > 0) {
            WriteComStatus(info.printerName, info.portName, kComErrorReported);
            shown = kStatusCommErrorReported;
        } else {
            WriteComStatus(info.printerName, info.portName, kComError);
            shown = kStatusCommError;
        }
    } else if (ReadComStatus(info.printerName, info.portName) == kComFromRegistry) {
        shown = kStatusFromRegistry;
    } else if (CStatusInfo::CheckPrinterOffline(info.printerName)) {
        WriteComStatus(info.printerName, info.portName, kComOffline);
        shown = kStatusOffline;
    } else {
        shown = statusErrorSwitch > 0 ? kStatusCommErrorReported : kStatusCommError;
    }
    std::unique_ptr<CPrinterStatus> status(statusInfo.CreateStatusObject(channel, nullptr, 0, shown, 0, 0));
    if (!status) {
        trace.Print(L"PrGetStatus() : Error : status object == NULL\n");
        return -1;
    }
    *simpleStatusNo = status->GetSimpleStatusNo();
    GetNotifySetting(info.printerName, info.portName, *simpleStatusNo, sound, popup);
    trace.Print(L"PrGetStatus() : Error");
    trace.Print(L"iEnableGetStatusErr : %d, pbPopup : %d, pbSoundPlay : %d, bPrinting : %d, pnRealStatusNo : %d, "
                L"pnSimpleStatusNo : %d\n",
                statusErrorSwitch, *popup, *sound, *printing, *realStatusNo, *simpleStatusNo);
    return 1;
}

int WINAPI PrGetTimerValue(DWORD channel, int* remote) {
    CFuncTrace trace(L"PrGetTimerValue");
    const PrinterInfoSnapshot info = StatusProfile().printerInfo.Snapshot();
    if (!info.IsEnable()) return -1;
    WORD mode = 0;
    {
        CCritSectLock locked(g_monitor.lock);
        if (!g_monitor.buffer) {
            trace.Print(L"PrCheckModelID : error : NULL == pMonitorBuffer\n");
            return -1;
        }
        mode = g_monitor.buffer->channel ? g_monitor.buffer->channel->channelMode : 0;
    }
    bool isRemote = (mode & kVqRemoteMode) != 0;
    bool selectedRemote = false;
    if (channel != 0 && mode == 0) {
        CVqApiChannel given(VQ_KIND_PRINTER, info.printerName);
        if (!given.IsEnable() || given.SelectChannel(channel, kVqStatusMode) != 1) return -1;
        isRemote = selectedRemote = (given.GetSelectedMode() & kVqRemoteMode) != 0;
    }
    if (remote) *remote = isRemote ? 1 : 0;

    CDatReader reader;
    const CRefString timer =
        reader.GetPrivateRegString(info.printerName, QtmDriverKey(info.driverName),
                                   isRemote ? L"NetworkMonitoringTimer" : L"LocalMonitoringTimer");
    trace.Print(isRemote ? L"cDatReader.GetPrivateRegString : strTimer : %s\n"
                         : L"scDatReader.GetPrivateRegString : strTimer : %s\n",
                timer.GetString());
    trace.Print(L"Get Timer String(for Registry) : %s\n", timer.GetString());
    if (!timer.IsEmpty()) {
        // The number before the first ",".
        const int value = _wtoi(timer);
        trace.Print(L"Return, Timer Value(for Registry) : %d\n", value);
        return value > 0 ? value : -1;
    }

    const ModuleOwner resources(LoadLibraryExW(info.resDllPath, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!resources) return -1;
    wchar_t text[32] = {};
    long long period = LoadStringW(resources.get(), kResourcePeriod, text, 32) > 0 ? _wtoi(text) : 0;
    if (channel != 0 && selectedRemote) period *= kRemotePeriodFactor;
    if (period > INT_MAX) period = INT_MAX;
    trace.Print(L"Return, Timer Value(for Resource) : %d\n", static_cast<int>(period));
    return static_cast<int>(period);
}

int WINAPI PrMonitoringEnd() {
    CFuncTrace trace(L"PrMonitoringEnd");
    CVqApi vq;
    if (!vq.IsEnable()) return 1;
    // The start's hold goes; the library goes with the last holder.
    VqApiBase().RemoveUser();
    MonitorBuffer* buffer = nullptr;
    bool closeChannel = false;
    {
        CCritSectLock locked(g_monitor.lock);
        buffer = g_monitor.buffer;
        g_monitor.buffer = nullptr;
        if (buffer) closeChannel = DetachChannel(buffer->channel);
    }
    // A channel a status read still uses is closed by that read.
    if (buffer && closeChannel) CloseDetached(vq, buffer->channel);
    delete buffer;
    return 0;
}

}  // extern "C"
