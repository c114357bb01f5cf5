/*
 * Carries commands to a printer over one open channel and brings the replies back, either directly
 * or through a worker thread. A posted command is queued in raw or SNMP form; the worker copies
 * the oldest request, sends it, queues the answer and tells the owner, who reads it with GetReply
 * and then drops it with DiscardReply. Sends go through CommonVQSend, whose virtual
 * GetPrinterReply unwraps SNMP on the network channel. Object and worker share the queues through
 * a counted record, so either may end first. Starting a worker empties both queues, so commands
 * have to be posted after the start.
 */
#include "VqCmdChnl.h"
#include "ReplyBounds.h"
#include "StatusValues.h"
#include "WorkerThread.h"
#include <cstring>
#include <initializer_list>
#include <cwchar>
#include <new>

const BYTE kExCommand[kExCommandLength] = {0x65, 0x78, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00};
const BYTE kTableCommands[kTableCommandCount][kTableCommandLength] = {
    {0x69, 0x69, 0x02, 0x00, 0x01, 0x01},
    {0x69, 0x69, 0x02, 0x00, 0x01, 0x02},
    {0x69, 0x69, 0x02, 0x00, 0x01, 0x03},
    {0x69, 0x69, 0x02, 0x00, 0x01, 0x04},
};
const BYTE kStatusProbe[kStatusProbeLength] = {0x73, 0x74, 0x01, 0x00, 0x01};

namespace {

// Applied to each of the two receives in ReceiveTwoSteps, so waiting for one reply can take up to
// twice this.
constexpr DWORD kLocalReceiveWait = 5000;
constexpr DWORD kNetworkReceiveWait = 2000;
constexpr DWORD kStartDelay = 500;
// RunCycle sends at most one request per cycle, so this pause also spaces out a backlog of posted
// commands.
constexpr DWORD kCallbackPeriod = 500;
constexpr DWORD kListPeriod = 1000;
constexpr int kRJHeader = 6;
// The header plus the four bytes of the job id. The name follows, so a 5-byte name gives a command
// of 15 bytes.
constexpr int kRJFixed = 10;
// The message header up to the enterprise number, and what follows it.
constexpr BYTE kOidStart[] = {0x2B, 0x06, 0x01, 0x04, 0x01};
// The lengths of these two tails are built into the numbers of their users: 0x0F and 47 in
// MakeSnmpPacket for this one, 0x12 and 50 in BuildNetWkRJcommand for the next. They change
// together.
constexpr BYTE kD4Oid[] = {0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01};
constexpr BYTE kPlainOid[] = {0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02};

// A null name or a negative length counts as no name, and a length of 40 becomes 32. The SNMP
// builders rely on this bound to keep their lengths below 0x80.
int ClampNameLength(const BYTE* name, int length) {
    if (!name || length < 0) return 0;
    return length > kJobNameMax ? kJobNameMax : length;
}

// Returns the position after the written bytes so that calls can be chained. Nothing is bounds
// checked: the buffer has to hold all that the chain writes.
BYTE* Put(BYTE* at, const BYTE* bytes, size_t count) {
    memcpy(at, bytes, count);
    return at + count;
}

BYTE* Put(BYTE* at, std::initializer_list<int> bytes) {
    // Only the low byte of each value is kept, so a computed length has to fit one byte before it
    // gets here.
    for (int b : bytes) *at++ = static_cast<BYTE>(b);
    return at;
}

// Copies a buffer with one zero byte after it; null without memory.
BYTE* Duplicate(const BYTE* bytes, int length) {
    BYTE* copy = new (std::nothrow) BYTE[static_cast<size_t>(length) + 1];
    if (!copy) return nullptr;
    memcpy(copy, bytes, static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

bool CopyField(BYTE*& field, int& fieldLength, const BYTE* bytes, int length) {
    if (!bytes || length <= 0) return true;
    // The copy is made before the old buffer is freed, so a failed allocation leaves the field and
    // its length as they were.
    BYTE* copy = Duplicate(bytes, length);
    if (!copy) return false;
    delete[] field;
    field = copy;
    fieldLength = length;
    return true;
}

}  // namespace

// Outside the unnamed namespace: the shared record, a class with linkage,
// holds them.
struct PacketNode {
    CVqCmdPacket packet;
    PacketNode* next = nullptr;
};

// A first-in first-out list of packets; its owner locks it.
class PacketQueue {
public:
    ~PacketQueue() { Clear(); }
    // Takes ownership of the node. Its next pointer must still be null, as in a newly made node,
    // or the tail would not be the end of the list.
    void Append(PacketNode* node) {
        if (m_tail)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        ++m_count;
    }
    PacketNode* Front() const { return m_head; }
    void PopFront() {
        PacketNode* node = m_head;
        if (!node) return;
        m_head = node->next;
        // Without this the next Append would write through a pointer to the node deleted below.
        if (!m_head) m_tail = nullptr;
        --m_count;
        delete node;
    }
    void Clear() {
        while (m_head) PopFront();
    }
    int Count() const { return m_count; }

private:
    PacketNode* m_head = nullptr;
    PacketNode* m_tail = nullptr;
    int m_count = 0;
};

bool CVqCmdPacket::SetRequest(const BYTE* bytes, int length) { return CopyField(m_request, m_requestLength, bytes, length); }

bool CVqCmdPacket::SetReply(const BYTE* bytes, int length) { return CopyField(m_reply, m_replyLength, bytes, length); }

bool CVqCmdPacket::CopyFrom(const CVqCmdPacket& source) {
    // Copying a packet onto itself would otherwise clear the source before it is read.
    if (&source == this) return true;
    // SetRequest and SetReply leave a field alone when the source is empty, so old contents would
    // survive the copy if they were not dropped first.
    Clear();
    m_result = source.m_result;
    if (SetRequest(source.m_request, source.m_requestLength) && SetReply(source.m_reply, source.m_replyLength))
        return true;
    Clear();
    return false;
}

void CVqCmdPacket::Clear() {
    delete[] m_request;
    delete[] m_reply;
    m_request = m_reply = nullptr;
    m_requestLength = m_replyLength = m_result = 0;
}

CVqApiEx::CVqApiEx(int kind, const wchar_t* name, DWORD channelId, WORD mode)
    : CVqApiChannel(kind, name, channelId, mode) {}

CVqApiEx::~CVqApiEx() {
    // A receive of another thread on the channel ends before it is closed.
    if (GetHandle() >= 0) VQReceiveCancel(GetHandle());
    CloseChannel();
}

int CVqApiEx::CommonVQSend(const BYTE* bytes, int length, BYTE** reply) {
    CFuncTrace trace(L"CVqApiEx::CommonVQSend");
    if (reply) *reply = nullptr;
    if (GetHandle() < 0) return kVqNoOpenChannel;
    trace.Print(L"VQSend : before\n");
    int result = VQSend(GetHandle(), bytes, length);
    trace.Print(L"VQSend : after\n");
    trace.Print(L"Result : %d\n", result);
    if (result < 0) return result;
    BYTE* received = nullptr;
    // The call is virtual, so a CVqApiEx2 unwraps its SNMP answer here. The reply is received, and
    // then freed, even when the caller passes no pointer for it.
    result = GetPrinterReply(&received);
    if (reply)
        *reply = received;
    else
        delete[] received;
    return result;
}

int CVqApiEx::ReceiveTwoSteps(DWORD timeout, BYTE** received, int* count, CFuncTrace& trace, const wchar_t* first,
                              const wchar_t* second) {
    *received = nullptr;
    *count = 0;
    int size = 0;
    // A null buffer asks for the size alone, and kVqSizeReturned is an expected result of that,
    // not a failure. No reply at this step or the next becomes 0.
    int result = VQReceive(GetHandle(), nullptr, &size, timeout);
    if (first) trace.Print(first, result, size);
    if (result == kVqNoReply) return 0;
    if (result < 0 && result != kVqSizeReturned) return result;
    // A size that no reply can have is not received.
    if (size < 0 || size > kPrinterReplyMax) return kVqSizeReturned;
    const int allocated = size;
    // The extra byte leaves room for the closing zero when the buffer is filled: with 20 bytes
    // received, index 20 of a 21-byte buffer is written.
    BYTE* buffer = new (std::nothrow) BYTE[static_cast<size_t>(allocated) + 1]();
    if (!buffer) return kVqSizeReturned;
    result = VQReceive(GetHandle(), buffer, &size, timeout);
    trace.Print(second, result, size);
    if (result == kVqNoReply || result < 0) {
        delete[] buffer;
        return result == kVqNoReply ? 0 : result;
    }
    // A library that claims more than the buffer holds is not believed.
    *count = size < 0 ? 0 : (size > allocated ? allocated : size);
    buffer[*count] = 0;
    *received = buffer;
    return 1;
}

int CVqApiEx::GetPrinterReply(BYTE** reply) {
    CFuncTrace trace(L"CVqApiEx::GetPrinterReply");
    *reply = nullptr;
    BYTE* received = nullptr;
    int count = 0;
    // The helper's 1 is turned into the byte count. A received packet of no bytes therefore
    // returns 0 with a non-null buffer, which the caller still has to free.
    int result = ReceiveTwoSteps(kLocalReceiveWait, &received, &count, trace, nullptr, L"iResult = %d, iSize = %d\n");
    if (result != 1) return result;
    *reply = received;
    return count;
}

int CVqApiEx::GetVmchReplacementReset(BYTE** reply) { return CommonVQSend(kExCommand, kExCommandLength, reply); }

CVqApiEx2::CVqApiEx2(int kind, const wchar_t* name, DWORD channelId, WORD mode)
    : CVqApiEx(kind, name, channelId, mode) {}

const char* CVqApiEx2::Community() {
    if (!m_communityRead) {
        // The flag is set whatever the read gives, so an object reads the community once at most.
        // CopyCommandState passes flag and text on together, which spares the copy a second read.
        ReadSnmpCommunity(GetKind(), GetName(), m_community);
        m_communityRead = true;
    }
    return m_community;
}

void CVqApiEx2::CopyCommandState(const CVqApiEx2& from) {
    SetChannelState(from.GetChannelState());
    m_printServerType = from.m_printServerType;
    m_communityRead = from.m_communityRead;
    memcpy(m_community, from.m_community, sizeof(m_community));
}

BYTE* CVqApiEx2::PutRequestHead(BYTE* out, int oidLength) {
    // Each length is the one inside it plus the headers between them.
    memset(out, 0, kSnmpPacketSize);
    // For kExCommand in the D4 form oidLength is 0x0F + 10 = 25, so the four nested lengths are
    // 55, 42, 31 and 29. The constants assume a community of six bytes: 0x1E - 0x11 = 13 is that
    // text plus the seven bytes around it. Another community length means new constants here and
    // new totals in the callers.
    BYTE* p = Put(out, {0x30, oidLength + 0x1E, 0x02, 0x01, 0x00, 0x04, kSnmpCommunityLength});
    p = Put(p, reinterpret_cast<const BYTE*>(Community()), kSnmpCommunityLength);
    p = Put(p, {0xA0, oidLength + 0x11, 0x02, 0x01, kSnmpRequestId, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00});
    p = Put(p, {0x30, oidLength + 0x06, 0x30, oidLength + 0x04, 0x06, oidLength});
    p = Put(p, kOidStart, sizeof(kOidStart));
    return Put(p, kSnmpEnterprise, sizeof(kSnmpEnterprise));
}

// The command becomes the end of the object identifier just as it stands, so bytes of 0x80 and
// above must be escaped beforehand, as EscapedRJcommand does. The longest command accepted has 82
// bytes, because 0x2D + 82 is 0x7F.
int CVqApiEx2::MakeSnmpPacket(const BYTE* command, int length, BYTE* out) {
    CFuncTrace trace(L"CVqApiEx2::MakeSnmpPacket");
    // Every length of the message is one byte below 0x80.
    if (!out || length < 0 || (length > 0 && !command) || 0x2D + length >= 0x80) return 0;
    BYTE* p = PutRequestHead(out, 0x0F + length);
    p = Put(p, kD4Oid, sizeof(kD4Oid));
    if (length > 0) p = Put(p, command, static_cast<size_t>(length));
    Put(p, {0x05, 0x00});
    // The outer length plus its own two header bytes: a command of ten bytes gives 55 + 2 = 57.
    const int total = 47 + length;
    trace.Print(L"packet length = %d\n", total);
    DumpSnmpMasked(trace, out, total, L"Binary_Data:");
    return total;
}

void CVqApiEx2::BuildLocalRJcommand(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength, BYTE* out,
                                    int* outLength) {
    CFuncTrace trace(L"CVqApiEx2::BuildLocalRJcommand");
    if (!out) return;
    const int n = ClampNameLength(name, nameLength);
    // The third byte counts what follows the fourth: a zero, the name type, four job id bytes and
    // n name bytes. A 5-byte name gives 11 there.
    BYTE* p = Put(out, {0x72, 0x6A, n + kRJHeader, 0x00, 0x00, nameType});
    // The job id goes lowest byte first, so 0x1234 is written as 34 12 00 00.
    p = Put(p, {static_cast<int>(jobId & 0xFF), static_cast<int>((jobId >> 8) & 0xFF),
                static_cast<int>((jobId >> 16) & 0xFF), static_cast<int>((jobId >> 24) & 0xFF)});
    if (n > 0) Put(p, name, static_cast<size_t>(n));
    if (outLength) *outLength = n + kRJFixed;
}

int CVqApiEx2::EscapedRJcommand(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength, BYTE* out) {
    BYTE local[kSnmpPacketSize] = {};
    int length = 0;
    BuildLocalRJcommand(jobId, nameType, name, nameLength, local, &length);
    int m = 0;
    for (int i = 0; i < length; ++i) {
        // A sub-identifier holds seven bits per byte, and a set high bit says that more follows:
        // 0xC5 becomes 0x81 0x45. The first six bytes pass unchanged. At worst the 36 bytes of job
        // id and name all double, which gives 6 + 72 = 78 bytes.
        if (i >= kRJHeader && local[i] >= 0x80) {
            out[m++] = 0x81;
            out[m++] = static_cast<BYTE>(local[i] - 0x80);
        } else {
            out[m++] = local[i];
        }
    }
    return m;
}

void CVqApiEx2::BuildNetWkRJcommand(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength, BYTE* out,
                                    int* outLength) {
    CFuncTrace trace(L"CVqApiEx2::BuildNetWkRJcommand");
    if (!out) return;
    BYTE escaped[kSnmpPacketSize] = {};
    const int m = EscapedRJcommand(jobId, nameType, name, nameLength, escaped);
    const int local = ClampNameLength(name, nameLength) + kRJFixed;
    // Unlike MakeSnmpPacket, this form has no length check and rests on the name limit. The
    // longest escaped command, 78 bytes, gives an outer length of 18 + 78 + 30 = 126. One more
    // name byte could make it 128, which no longer fits the one-byte form, so kJobNameMax cannot
    // simply be raised.
    BYTE* p = PutRequestHead(out, 0x12 + m);
    p = Put(p, kPlainOid, sizeof(kPlainOid));
    // These counts are of the command before escaping, since an escaped pair is still one
    // sub-identifier. Job id 0x90 without a name gives m = 11 but local = 10, so 13, 8, 0, 10 is
    // written.
    p = Put(p, {3 + local, 0x08, 0x00, local});
    p = Put(p, escaped, static_cast<size_t>(m));
    Put(p, {0x05, 0x00});
    if (outLength) *outLength = 50 + m;
}

void CVqApiEx2::BuildNetWkRJcommandMibD4(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength, BYTE* out,
                                         int* outLength) {
    CFuncTrace trace(L"CVqApiEx2::BuildNetWkRJcommandMibD4");
    if (!out) return;
    BYTE escaped[kSnmpPacketSize] = {};
    const int m = EscapedRJcommand(jobId, nameType, name, nameLength, escaped);
    const int total = MakeSnmpPacket(escaped, m, out);
    if (outLength) *outLength = total;
}

int CVqApiEx2::GetPrinterReply(BYTE** reply) {
    CFuncTrace trace(L"CVqApiEx2::GetPrinterReply");
    if (OnNetworkChannel()) return NetworkReply(reply);
    return CVqApiEx::GetPrinterReply(reply);
}

int CVqApiEx2::NetworkReply(BYTE** reply) {
    CFuncTrace trace(L"CVqApiEx2::GetPrinterReply");
    *reply = nullptr;
    BYTE* received = nullptr;
    int count = 0;
    int result = ReceiveTwoSteps(kNetworkReceiveWait, &received, &count, trace,
                                 L"VQReceive(1st) : iResult = %d, iSize = %d\n",
                                 L"VQReceive(2nd) : iResult = %d, iSize = %d\n");
    if (result != 1) return result;
    trace.Print(L"< REAL DATA >\n");
    DumpSnmpMasked(trace, received, count, L"Binary_Data:");
    SnmpReply* packet = new (std::nothrow) SnmpReply;
    const bool copied = packet && packet->SetRaw(received, count);
    delete[] received;
    if (!copied) {
        delete packet;
        return 0;
    }
    // From here on a packet that is rejected leaves 0, which callers see as no reply rather than
    // as an error code.
    result = 0;
    if (packet->Decode() != 0) {
        trace.Print(L"Packet result error\n");
    } else if (packet->requestId != kSnmpRequestId || !packet->CommunityIs(Community(), kSnmpCommunityLength)) {
        // An answer to another request, or from a peer without our
        // community, is no answer.
        trace.Print(L"Packet mismatch : request id = %d\n", packet->requestId);
    } else if (packet->errorStatus != 0 || packet->errorIndex != 0) {
        trace.Print(L"Packet error : error status = %d, error index = %d\n", packet->errorStatus,
                    packet->errorIndex);
    } else {
        const int bindings = packet->varBinds->ChildCount();
        trace.Print(L"iObjectIDNum : %d\n", bindings);
        // The request asks for one object, so an answer with any other number of bindings is not
        // used.
        const BerNode* binding = bindings == 1 ? packet->varBinds->Child(0) : nullptr;
        if (binding && binding->ChildCount() > 0) {
            const BerNode* oid = binding->Child(0);
            if (oid->tag == 0x06 && oid->contentLength > 0) {
                trace.Print(L"< OBJECT ID >\n");
                trace.Dump(oid->content, oid->contentLength, L"Binary_Data:");
            }
            const BerNode* value = binding->Child(binding->ChildCount() - 1);
            const int v = value->contentLength;
            trace.Print(L"< VALUE >\n");
            trace.Print(L"iObjectValueLen = %d\n", v);
            trace.Dump(value->content, v, L"Binary_Data:");
            // The first byte of the value is left out of the reply: a 9-byte value gives 8 bytes.
            // A value of one byte or none therefore counts as no reply.
            if (v > 1 && value->content) {
                BYTE* bytes = Duplicate(value->content + 1, v - 1);
                if (bytes) {
                    *reply = bytes;
                    result = v - 1;
                }
            }
        }
    }
    delete packet;
    return result;
}

int CVqApiEx2::GetVmchReplacementReset(BYTE** reply) {
    CFuncTrace trace(L"CVqApiEx2::GetVmchReplacementReset");
    if (reply) *reply = nullptr;
    if (GetHandle() < 0) return kVqNoOpenChannel;
    // A D4 print server gets the command wrapped, and kResetChannel gets it raw. On other channels
    // nothing is sent.
    if (IsD4PrintServer()) return GetVmchReplacementResetNetWork(reply);
    if (IsSelected() && GetSelectedChannel() == kResetChannel) return CommonVQSend(kExCommand, kExCommandLength, reply);
    return -1;
}

int CVqApiEx2::GetVmchReplacementResetNetWork(BYTE** reply) {
    CFuncTrace trace(L"CVqApiEx2::GetVmchReplacementResetNetWork");
    BYTE packet[kSnmpPacketSize];
    const int length = MakeSnmpPacket(kExCommand, kExCommandLength, packet);
    return CommonVQSend(packet, length, reply);
}

int CVqApiEx2::GetPrinterStatus(BYTE** reply) {
    CFuncTrace trace(L"CVqApiEx2::GetPrinterStatus");
    BYTE packet[kSnmpPacketSize];
    const int length = MakeSnmpPacket(kStatusProbe, kStatusProbeLength, packet);
    return CommonVQSend(packet, length, reply);
}

int CVqApiEx2::CheckPrintServer() {
    CFuncTrace trace(L"CVqApiEx2::CheckPrintServer");
    if (!OnNetworkChannel()) return -1;
    const CRefString deviceId = GetDeviceID(GetKind(), GetName());
    const CRefString commands = DeviceIdField(deviceId, L"CMD:");
    if (commands.IsEmpty() || !wcsstr(commands, L"D4")) return -1;
    BYTE* reply = nullptr;
    // The probe itself travels in the D4 form, so an answer shows that the server understands that
    // form. Silence, an error packet and a negative code all give type 0, and ResetPrinterRJ then
    // uses the plain network form.
    const int result = GetPrinterStatus(&reply);
    delete[] reply;
    m_printServerType = result > 0 ? 1 : 0;
    trace.Print(L"result : Print Server Type = %d\n", m_printServerType);
    return m_printServerType;
}

struct CVqCmdChnl::Shared : RefCounted<Shared> {
    Shared() {
        requestLock.Init();
        replyLock.Init();
        ownerLock.Init();
    }
    CCritSect requestLock;
    PacketQueue requests;
    CCritSect replyLock;
    PacketQueue replies;
    CCritSect ownerLock;
    CVqCmdChnl* owner = nullptr;  // null once the object is gone
};

// One worker run: the object and the worker each hold a reference.
struct CVqCmdChnl::Run : WorkerRun, RefCounted<Run> {
    // Runs on whichever thread drops the last reference. Deleting the channel also closes it,
    // unless it was made to forget its handle before.
    ~Run() {
        delete channel;
        delete[] candidates;
        Shared::Release(shared);
    }
    Shared* shared = nullptr;
    HWND window = nullptr;
    ReplyCallback callback = nullptr;
    void* userData = nullptr;
    DWORD cycle = kListPeriod;
    DWORD* candidates = nullptr;
    int candidateCount = 0;
    CVqApiEx2* channel = nullptr;  // the worker's copy
    // The handle the object knows and closes; -1 once a left worker owns
    // its channel. Under Shared::ownerLock.
    int publishedHandle = -1;
};

CVqCmdChnl::CVqCmdChnl(int kind, const wchar_t* name, DWORD channelId)
    : CVqApiEx2(kind, name, channelId, kVqCommandMode) {
    // Without memory the object still exists, but no worker can be started and no command queued;
    // the methods test for null.
    m_shared = new (std::nothrow) Shared;
    if (m_shared) m_shared->owner = this;
}

CVqCmdChnl::~CVqCmdChnl() {
    // The worker is stopped before the owner pointer is cleared, and the lock lets a Publish in
    // progress finish first. The base destructor then closes the channel, unless HandOverChannel
    // made the object forget it.
    EndBlockingThread(1);
    if (m_shared) {
        CCritSectLock locked(m_shared->ownerLock);
        m_shared->owner = nullptr;
    }
    Shared::Release(m_shared);
    m_shared = nullptr;
    delete[] m_candidates;
}

int CVqCmdChnl::IsRunning() const { return m_run && m_run->Running() ? 1 : 0; }

int CVqCmdChnl::StartBlockingThread(HWND owner, ReplyCallback callback, void* userData) {
    CFuncTrace trace(L"CVqCmdChnl::StartBlockingThread");
    if (IsRunning()) return 0;
    // An earlier run that was stopped without waiting may still hold its thread and reference;
    // they are collected before the members are overwritten.
    EndBlockingThread(1);
    // The callback is used only when no window is given, because RunCycle prefers the window.
    m_callback = callback;
    m_userData = userData;
    m_ownerWindow = owner;
    m_cyclePeriod = kCallbackPeriod;
    return StartWorker();
}

int CVqCmdChnl::StartBlockingThread(HWND owner, const DWORD* candidates, int sizeInBytes) {
    CFuncTrace trace(L"CVqCmdChnl::StartBlockingThread");
    if (IsRunning()) return 0;
    EndBlockingThread(1);
    // The size is in bytes: 12 gives three ids, and a remainder smaller than a DWORD is dropped.
    // New ids are added behind those of earlier starts. If memory runs out, the old list stays as
    // it was.
    const int added = candidates && sizeInBytes > 0 ? sizeInBytes / static_cast<int>(sizeof(DWORD)) : 0;
    if (added > 0) {
        DWORD* grown = new (std::nothrow) DWORD[static_cast<size_t>(m_candidateCount) + added];
        if (!grown) return 0;
        for (int i = 0; i < m_candidateCount; ++i) grown[i] = m_candidates[i];
        for (int i = 0; i < added; ++i) grown[m_candidateCount + i] = candidates[i];
        delete[] m_candidates;
        m_candidates = grown;
        m_candidateCount += added;
    }
    // A callback left from an earlier start must not be called by this run.
    m_callback = nullptr;
    m_userData = nullptr;
    m_ownerWindow = owner;
    m_cyclePeriod = kListPeriod;
    return StartWorker();
}

int CVqCmdChnl::StartWorker() {
    if (!m_shared) return 0;
    Run* run = new (std::nothrow) Run;
    if (!run) return 0;
    run->shared = m_shared->AddRef();
    run->window = m_ownerWindow;
    run->callback = m_callback;
    run->userData = m_userData;
    run->cycle = m_cyclePeriod;
    if (m_candidateCount > 0) {
        // The run gets its own list because a later start frees m_candidates, while a worker that
        // was left behind may still be reading.
        run->candidates = new (std::nothrow) DWORD[static_cast<size_t>(m_candidateCount)];
        if (run->candidates) {
            memcpy(run->candidates, m_candidates, sizeof(DWORD) * static_cast<size_t>(m_candidateCount));
            run->candidateCount = m_candidateCount;
        }
    }
    run->channel = new (std::nothrow) CVqApiEx2(GetKind(), GetName());
    if (run->channel) run->channel->CopyCommandState(*this);
    // The copy now holds the same handle as the object. Recording it here lets FinishRun see that
    // the object owns the channel, so that the copy does not close it.
    run->publishedHandle = GetHandle();
    HANDLE thread = nullptr;
    // A failed copy of the ids leaves candidateCount at 0 while m_candidateCount is not, so the
    // comparison catches that case too.
    if (run->wake && run->channel && run->candidateCount == m_candidateCount)
        thread = StartSharingWorker(&CVqCmdChnl::WorkerMain, run);
    if (!thread) {
        Run::Release(run);
        return 0;
    }
    m_thread = thread;
    m_run = run;
    return 1;
}

void CVqCmdChnl::CancelReceive(void* context) {
    auto* self = static_cast<CVqCmdChnl*>(context);
    int handle = -1;
    {
        // Publish may be writing the object's channel state at this moment. The lock is released
        // before the cancel, so the worker can take it meanwhile.
        CCritSectLock locked(self->m_shared->ownerLock);
        handle = self->GetHandle();
    }
    if (handle >= 0) self->VQReceiveCancel(handle);
}

void CVqCmdChnl::EndBlockingThread(int wait) {
    CFuncTrace trace(L"Enter CVqCmdChnl::EndBlockingThread");
    // Only a wait of 1 with a thread present gives up the object's reference to the run. Otherwise
    // m_run is kept for a later call to collect.
    const bool joining = wait == 1 && m_thread;
    // A receive the worker waits in is cancelled rather than waited out.
    // One that does not end in time is left to end alone: it may be inside
    // the library, on the object's channel, which it then closes itself.
    const bool cancellable = m_run != nullptr && m_shared != nullptr;
    if (!StopWorker(m_run, m_thread, wait == 1, cancellable ? &CVqCmdChnl::CancelReceive : nullptr, this)) {
        trace.Print(L"the worker did not end in time\n");
        // This has to come before the release below, as it writes to the run that the object's
        // reference keeps alive.
        HandOverChannel();
    }
    if (joining) {
        Run::Release(m_run);
        m_run = nullptr;
    }
    if (m_shared) {
        {
            // Both queues are emptied whether or not the worker has ended. The inner block frees
            // requestLock before replyLock is taken, so the two are not held together.
            CCritSectLock locked(m_shared->requestLock);
            m_shared->requests.Clear();
        }
        CCritSectLock locked(m_shared->replyLock);
        m_shared->replies.Clear();
    }
    trace.Print(L"Exit CVqCmdChnl::EndBlockingThread\n");
}

bool CVqCmdChnl::PostCommand(const BYTE* bytes, int length) {
    if (!m_shared || !bytes || length <= 0) return false;
    // The node is built and filled before the lock is taken, so the worker is held up only for the
    // append.
    PacketNode* node = new (std::nothrow) PacketNode;
    if (!node) return false;
    if (!node->packet.SetRequest(bytes, length)) {
        delete node;
        return false;
    }
    CCritSectLock locked(m_shared->requestLock);
    m_shared->requests.Append(node);
    return true;
}

void CVqCmdChnl::SendExCommand() {
    if (!IsD4PrintServer()) {
        PostCommand(kExCommand, kExCommandLength);
        return;
    }
    BYTE packet[kSnmpPacketSize];
    // The ten command bytes become 57. PostCommand stores its own copy, so the local buffer may go
    // afterwards.
    PostCommand(packet, MakeSnmpPacket(kExCommand, kExCommandLength, packet));
}

int CVqCmdChnl::SendTableCommand(int, int index) {
    if (index < 0 || index >= kTableCommandCount) return 0;
    if (!IsD4PrintServer()) return PostCommand(kTableCommands[index], kTableCommandLength) ? 1 : 0;
    BYTE packet[kSnmpPacketSize];
    return PostCommand(packet, MakeSnmpPacket(kTableCommands[index], kTableCommandLength, packet)) ? 1 : 0;
}

void CVqCmdChnl::ResetPrinterRJ(DWORD jobId, BYTE nameType, const BYTE* name, int nameLength) {
    CFuncTrace trace(L"CVqCmdChnl::ResetPrinterRJ");
    trace.Print(L"JobName table size = %d\n", nameLength);
    trace.Print(L"JobNameType = %d\n", nameType);
    BYTE command[kSnmpPacketSize] = {};
    int length = 0;
    // The form is chosen when the command is queued, from what the object knows then, and not when
    // the worker sends it. On the network channel a type of -1, not yet determined, leads to the
    // local form.
    if (OnNetworkChannel() && m_printServerType == 1)
        BuildNetWkRJcommandMibD4(jobId, nameType, name, nameLength, command, &length);
    else if (OnNetworkChannel() && m_printServerType == 0)
        BuildNetWkRJcommand(jobId, nameType, name, nameLength, command, &length);
    else
        BuildLocalRJcommand(jobId, nameType, name, nameLength, command, &length);
    trace.Print(L"rj command length = %d\n", length);
    DumpSnmpMasked(trace, command, length, L"Binary_Data:");
    PostCommand(command, length);
}

bool CVqCmdChnl::GetReply(CVqCmdPacket& packet) {
    if (!m_shared) return false;
    CCritSectLock locked(m_shared->replyLock);
    // The caller gets its own copy, which stays valid after DiscardReply. False can also mean that
    // memory for the copy ran out; the reply is then still queued.
    PacketNode* oldest = m_shared->replies.Front();
    return oldest && packet.CopyFrom(oldest->packet);
}

void CVqCmdChnl::DiscardReply() {
    if (!m_shared) return;
    CCritSectLock locked(m_shared->replyLock);
    // Drops whatever is oldest now, so it belongs once after each reply read; a second call would
    // drop an unread one. An empty queue is left alone.
    m_shared->replies.PopFront();
}

int CVqCmdChnl::GetRequestCount() const {
    if (!m_shared) return 0;
    CCritSectLock locked(m_shared->requestLock);
    return m_shared->requests.Count();
}

int CVqCmdChnl::GetReplyCount() const {
    if (!m_shared) return 0;
    CCritSectLock locked(m_shared->replyLock);
    return m_shared->replies.Count();
}

void CVqCmdChnl::Publish(Run& run) {
    CCritSectLock locked(run.shared->ownerLock);
    // The test and the copy share one lock with the destructor and HandOverChannel, so the object
    // cannot go, or give the channel away, between them.
    if (!run.shared->owner || run.Abandoned()) return;
    run.shared->owner->CopyCommandState(*run.channel);
    run.publishedHandle = run.channel->GetHandle();
}

void CVqCmdChnl::HandOverChannel() {
    if (!m_shared || !m_run) return;
    CCritSectLock locked(m_shared->ownerLock);
    // No open channel has the handle -1, so FinishRun finds no match and the worker's copy keeps
    // its channel and closes it.
    m_run->publishedHandle = -1;
    ForgetHandle();
}

void CVqCmdChnl::FinishRun(Run& run) {
    int published = -1;
    {
        CCritSectLock locked(run.shared->ownerLock);
        published = run.publishedHandle;
    }
    // The object closes a channel it was told of, also when it went first;
    // the copy closes one only it knew, or one the object handed back.
    if (run.channel->GetHandle() >= 0 && run.channel->GetHandle() == published) {
        run.channel->ForgetHandle();
    }
    // This may delete the run, so nothing may use it afterwards.
    Run::Release(&run);
}

bool CVqCmdChnl::RunCycle(Run& run, CFuncTrace& trace) {
    CVqApiEx2& channel = *run.channel;
    Shared& shared = *run.shared;
    // A channel already open, such as one copied from the object, skips the selection. Failing to
    // open one is not final: true keeps the loop alive, and the next cycle tries the list from its
    // start.
    if (channel.GetHandle() < 0) {
        if (run.candidateCount == 0) {
            trace.Print(L"Channel selected table NULL\n");
            return true;
        }
        bool opened = false;
        // The ids are tried in order until one opens. A zero ends the list early: of 4, 0, 7 only
        // 4 is tried.
        for (int i = 0; i < run.candidateCount && run.candidates[i] != 0 && !opened; ++i)
            opened = channel.SelectChannel(run.candidates[i], kVqCommandMode) == 1 && channel.OpenChannel() > 0;
        // Done before Publish, so the owner receives the handle and the print-server type
        // together.
        if (opened && channel.OnNetworkChannel()) channel.CheckPrintServer();
        Publish(run);
        if (!opened) {
            trace.Print(L"Channel select error\n");
            return true;
        }
    }
    // Working on a copy lets the send run without requestLock, and the same node later carries the
    // answer into the reply queue. The original stays queued, so a lack of memory here only delays
    // it to a later cycle.
    PacketNode* request = new (std::nothrow) PacketNode;
    if (!request) return true;
    {
        CCritSectLock locked(shared.requestLock);
        PacketNode* oldest = shared.requests.Front();
        if (!oldest || !request->packet.CopyFrom(oldest->packet)) {
            delete request;
            return true;
        }
    }
    trace.Print(L"send request is found !!\n");
    // A stop may have come while the channel was being opened; the command is then not sent.
    if (!run.Running()) {
        delete request;
        return false;
    }
    DumpSnmpMasked(trace, request->packet.GetRequest(), request->packet.GetRequestLength(), L"send command data:");
    BYTE* reply = nullptr;
    const int result =
        channel.CommonVQSend(request->packet.GetRequest(), request->packet.GetRequestLength(), &reply);
    request->packet.SetResult(result);
    // Keeps a positive result tied to a stored reply: when the reply cannot be copied, an error
    // code replaces the length.
    if (result > 0 && !request->packet.SetReply(reply, result)) request->packet.SetResult(kVqSizeReturned);
    delete[] reply;
    // The answer of an abandoned run is dropped, because the shared queues may already serve a
    // newer run.
    if (run.Abandoned()) {
        delete request;
        return false;
    }
    // Once queued, the packet is the owner's to take and drop.
    const int reported = request->packet.GetResult();
    {
        CCritSectLock locked(shared.replyLock);
        shared.replies.Append(request);
    }
    // Once stopped, the owner may be gone: nothing is told.
    if (!run.MayNotify()) return false;
    const int handle = channel.GetHandle();
    const WPARAM wParam = handle >= 0 ? static_cast<WPARAM>(handle) : 0;
    const LPARAM lParam = static_cast<LPARAM>(reported);
    if (run.window)
        PostMessageW(run.window, WM_CMDCHNL_REPLY, wParam, lParam);
    else if (run.callback)
        run.callback(run.userData, WM_CMDCHNL_REPLY, wParam, lParam);
    // The request leaves the queue only now, so GetRequestCount still includes it during the
    // callback. The lock is taken after the callback, which may itself post commands.
    CCritSectLock locked(shared.requestLock);
    shared.requests.PopFront();
    return true;
}

unsigned __stdcall CVqCmdChnl::WorkerMain(void* argument) {
    Run& run = *static_cast<Run*>(argument);
    // An exception must neither leave the thread function nor skip FinishRun, or the worker's
    // reference to the run would never be released.
    try {
        CFuncTrace trace(L"CVqCmdChnl::VqBlockingThreadMain");
        WaitOrWake(run.wake.get(), kStartDelay);
        while (run.Running() && RunCycle(run, trace)) WaitOrWake(run.wake.get(), run.cycle);
        trace.Print(L"Exit CVqCmdChnl::VqBlockingThreadMain\n");
    } catch (...) {
    }
    FinishRun(run);
    return 0;
}
