/*
 * Chooses the community string for SNMP messages, finds and masks it in raw bytes, and takes
 * replies apart. A reply goes through SnmpReply::SetRaw and then Decode, which builds a temporary
 * BerNode tree, checks its shape and keeps the community, the header numbers and the
 * variable-binding list. BerNode::Parse builds that tree recursively, each node holding its own
 * copy of its bytes. BerLength::Decode supplies element sizes both to the tree and to the flat
 * search in FindSnmpCommunity.
 */
#include "Snmp.h"
#include "BaseInfo.h"
#include "Configuration.h"
#include "PrinterDriverInfo.h"
#include "SetupData.h"
#include "StatusHelpers.h"
#include "VqApi.h"
#include <cstring>
#include <new>

const char kSnmpDefaultCommunity[kSnmpCommunityLength + 1] = "public";

namespace {

constexpr BYTE kTagInteger = 0x02;
constexpr BYTE kTagOctetString = 0x04;
constexpr BYTE kTagSequence = 0x30;
constexpr int kChildBlock = 10;

// Besides SEQUENCE, a tag counts as constructed when bits 0x80 and 0x20 are both set, so 0xA2
// passes while 0x04 and 0x40 do not.
bool IsConstructed(BYTE tag) { return tag == kTagSequence || (tag & 0xA0) == 0xA0; }

// A copy of `count` bytes followed by one zero byte; null without memory.
BYTE* CopyBytes(const BYTE* bytes, int count) {
    // A count of zero still yields a one-byte buffer, so null means only that memory ran out.
    BYTE* copy = new (std::nothrow) BYTE[static_cast<size_t>(count) + 1];
    if (!copy) return nullptr;
    if (count > 0) memcpy(copy, bytes, static_cast<size_t>(count));
    copy[count] = 0;
    return copy;
}

// Replaces a raw copy with one of `count` bytes; false (nothing kept) for a
// null source or without memory.
bool ReplaceRaw(BYTE*& raw, int& rawLength, const BYTE* bytes, int count) {
    // The old buffer is freed before the copy is made, so the source must not point into it.
    delete[] raw;
    raw = nullptr;
    rawLength = 0;
    if (!bytes || count < 0) return false;
    raw = CopyBytes(bytes, count);
    if (!raw) return false;
    rawLength = count;
    return true;
}

// A primitive element with exactly one content byte of the given tag.
bool OneByteInteger(const BerNode* node, BYTE& value) {
    // An INTEGER of two or more content bytes is refused, not truncated: 02 01 05 gives 5, 02 02
    // 01 00 fails.
    if (!node || node->tag != kTagInteger || node->contentLength != 1 || !node->content) return false;
    value = node->content[0];
    return true;
}

// The range leaves out the space and control characters, and makes the later narrowing to char
// lossless.
bool IsCommunityText(const CRefString& text) {
    if (text.GetLength() != kSnmpCommunityLength) return false;
    for (int i = 0; i < kSnmpCommunityLength; ++i)
        if (text[i] < 0x21 || text[i] > 0x7E) return false;
    return true;
}

}  // namespace

void ReadSnmpCommunity(int kind, const wchar_t* name, char (&community)[kSnmpCommunityLength + 1]) {
    CFuncTrace trace(L"ReadSnmpCommunity");
    // The default goes in first, so each early return leaves a complete community; the final loop
    // replaces six characters and keeps this terminating zero.
    memcpy(community, kSnmpDefaultCommunity, sizeof(community));
    CDatReader reader;
    CRefString value;
    wchar_t driver[MAX_PATH] = {};
    if (kind == VQ_KIND_PRINTER && HasText(name) && GetPrinterDriverName(name, driver)) {
        value = reader.GetPrivateRegString(name, QtmDriverKey(driver), L"SnmpCommunity");
    } else {
        // Also reached for a printer whose name is empty or whose driver name cannot be obtained.
        const PrinterInfoSnapshot info = StatusProfile().printerInfo.Snapshot();
        if (!info.driverName.IsEmpty())
            value = reader.GetPrivateRegStringByDriver(info.driverName, QtmDriverKey(info.driverName),
                                                       L"SnmpCommunity");
    }
    if (value.IsEmpty()) return;
    if (!IsCommunityText(value)) {
        trace.Print(L"SnmpCommunity ignored: not %d printable characters\n", kSnmpCommunityLength);
        return;
    }
    for (int i = 0; i < kSnmpCommunityLength; ++i) community[i] = static_cast<char>(value[i]);
    trace.Print(L"SnmpCommunity : ******\n");
}

// Walks the start of a message without building a tree, and sets the outputs only on success. For
// 30 29 02 01 00 04 06 followed by six characters, the version tag is at 2, the community tag at
// 5, and the result is offset 7, length 6.
bool FindSnmpCommunity(const BYTE* bytes, int count, int* offset, int* length) {
    if (!bytes || count < 2 || bytes[0] != kTagSequence) return false;
    BerLength field;
    if (!field.Decode(bytes + 1, count - 1)) return false;
    int at = 1 + field.count;
    // The version INTEGER, then the community OCTET STRING.
    if (at + 1 >= count || bytes[at] != kTagInteger) return false;
    // Bounding the value before the cast keeps a length such as 0xFFFFFFFF from becoming a
    // negative step; the next check catches a position past the end.
    if (!field.Decode(bytes + at + 1, count - at - 1) || field.value > static_cast<DWORD>(count)) return false;
    at += 1 + field.count + static_cast<int>(field.value);
    if (at + 1 >= count || bytes[at] != kTagOctetString) return false;
    if (!field.Decode(bytes + at + 1, count - at - 1)) return false;
    at += 1 + field.count;
    if (field.value > static_cast<DWORD>(count - at)) return false;
    *offset = at;
    *length = static_cast<int>(field.value);
    return true;
}

void DumpSnmpMasked(CFuncTrace& trace, const BYTE* bytes, int count, const wchar_t* title) {
    if (!IsTraceOn() || !bytes || count <= 0) return;
    // The mask is written into a copy, so the caller's message stays unchanged.
    BYTE* copy = CopyBytes(bytes, count);
    if (!copy) return;
    int offset = 0, length = 0;
    if (FindSnmpCommunity(copy, count, &offset, &length)) memset(copy + offset, '*', static_cast<size_t>(length));
    trace.Dump(copy, count, title);
    delete[] copy;
}

bool BerLength::Decode(const BYTE* field, int available) {
    count = 0;
    value = 0;
    memset(bytes, 0, sizeof(bytes));
    if (!field || available < 1) return false;
    if (field[0] < 0x80) {
        bytes[0] = field[0];
        count = 1;
        value = field[0];
        return true;
    }
    // In the long form the low seven bits count the length bytes that follow: 82 01 2C gives k =
    // 2, count = 3 and value = 300. 0x80 gives k = 0 and is refused, and more than four bytes
    // would not fit value.
    const int k = field[0] & 0x7F;
    if (k < 1 || k > 4 || k + 1 > available) return false;
    DWORD decoded = 0;
    for (int i = 0; i <= k; ++i) bytes[i] = field[i];
    for (int i = 1; i <= k; ++i) decoded = (decoded << 8) | field[i];
    count = k + 1;
    value = decoded;
    return true;
}

BerNode::~BerNode() {
    for (int i = 0; i < m_childCount; ++i) delete m_children[i];
    delete[] m_children;
    delete[] content;
    delete[] raw;
}

bool BerNode::SetRaw(const BYTE* bytes, int count) { return ReplaceRaw(raw, rawLength, bytes, count); }

BerNode* BerNode::Child(int index) const {
    return index >= 0 && index < m_childCount ? m_children[index] : nullptr;
}

BerNode* BerNode::DetachChild(int index) {
    if (index < 0 || index >= m_childCount) return nullptr;
    BerNode* child = m_children[index];
    // Later siblings move down one index, and the lowered count keeps the destructor from deleting
    // the detached child.
    for (int i = index + 1; i < m_childCount; ++i) m_children[i - 1] = m_children[i];
    --m_childCount;
    return child;
}

// On success the node owns the child; on failure the old array is intact and the child remains the
// caller's to delete.
bool BerNode::AppendChild(BerNode* child) {
    if (m_childCount == m_childCapacity) {
        BerNode** grown = new (std::nothrow) BerNode*[static_cast<size_t>(m_childCapacity) + kChildBlock];
        if (!grown) return false;
        for (int i = 0; i < m_childCount; ++i) grown[i] = m_children[i];
        delete[] m_children;
        m_children = grown;
        m_childCapacity += kChildBlock;
    }
    m_children[m_childCount++] = child;
    return true;
}

// Works on raw, so SetRaw must come first. A constructed element is cut into children, each parsed
// in turn; a primitive one gets its content copied. After -1, children already added stay attached
// and are freed with the node.
int BerNode::Parse(int depth) {
    if (!raw || rawLength < 2) return 0;
    tag = raw[0];
    length.Decode(raw + 1, rawLength - 1);
    const int header = length.count + 1;
    if (IsConstructed(tag)) {
        // A reply nested deeper than any response could be would only
        // exhaust the stack.
        if (depth >= kBerMaxDepth) return -1;
        int offset = header;
        while (offset < rawLength) {
            BerLength field;
            field.Decode(raw + offset + 1, rawLength - offset - 1);
            // The sum is 64-bit because a length near 0xFFFFFFFF plus its header would wrap in 32
            // bits to a small size and pass the check below.
            const long long childSize = static_cast<long long>(field.count) + field.value + 1;
            if (childSize > rawLength - offset) return -1;
            BerNode* child = new (std::nothrow) BerNode;
            if (!child) return -1;
            if (!child->SetRaw(raw + offset, static_cast<int>(childSize)) || !AppendChild(child)) {
                delete child;
                return -1;
            }
            // The child is already in the list here, so deleting it on this failure would free it
            // twice.
            if (child->Parse(depth + 1) == -1) return -1;
            offset += static_cast<int>(childSize);
        }
        return rawLength;
    }
    if (static_cast<long long>(header) + length.value > rawLength) return -1;
    contentLength = static_cast<int>(length.value);
    content = CopyBytes(raw + header, contentLength);
    if (!content) {
        contentLength = 0;
        return -1;
    }
    return rawLength;
}

SnmpReply::~SnmpReply() {
    delete varBinds;
    delete[] raw;
    delete[] m_communityBytes;
}

bool SnmpReply::SetRaw(const BYTE* bytes, int count) { return ReplaceRaw(raw, rawLength, bytes, count); }

int SnmpReply::Decode() {
    // Failure is assumed first and cleared only once all parts are stored, so every other way out
    // reports it.
    decodeFailed = true;
    BerNode* message = new (std::nothrow) BerNode;
    if (!message) return -1;
    int result = -1;
    if (message->SetRaw(raw, rawLength) && message->Parse() > 0 && message->tag == kTagSequence &&
        message->ChildCount() >= 3) {
        const BerNode* communityNode = message->Child(1);
        BerNode* pdu = message->Child(2);
        BYTE id = 0, status = 0, index = 0, ver = 0;
        if (OneByteInteger(message->Child(0), ver) && communityNode->tag == kTagOctetString &&
            (pdu->tag & 0xA0) == 0xA0 && pdu->ChildCount() >= 4 && OneByteInteger(pdu->Child(0), id) &&
            OneByteInteger(pdu->Child(1), status) && OneByteInteger(pdu->Child(2), index) &&
            pdu->Child(3)->tag == kTagSequence) {
            // The content belongs to the tree deleted below, so it is copied; the added zero byte
            // lets it be read as a C string.
            BYTE* bytes = CopyBytes(communityNode->content, communityNode->contentLength);
            if (bytes) {
                version = ver;
                m_communityBytes = bytes;
                m_communityLength = communityNode->contentLength;
                community = reinterpret_cast<const char*>(bytes);
                pduType = pdu->tag;
                requestId = id;
                errorStatus = status;
                errorIndex = index;
                // Detaching takes the list out of the tree before that is deleted; from then on
                // this object's destructor frees it.
                varBinds = pdu->DetachChild(3);
                decodeFailed = false;
                result = 0;
            }
        }
    }
    delete message;
    return result;
}

// Compares length and bytes, not text, so a zero byte inside the community counts too. The
// expected buffer must hold at least length bytes.
bool SnmpReply::CommunityIs(const char* expected, int length) const {
    return !decodeFailed && m_communityBytes && m_communityLength == length &&
           memcmp(m_communityBytes, expected, static_cast<size_t>(length)) == 0;
}
