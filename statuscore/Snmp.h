// SNMP version 1 messages that carry printer commands to a network print
// server, and the BER reader that takes the server's responses apart.
#pragma once
#include <windows.h>
#include "FuncTrace.h"
#include "RefString.h"

// Our private-enterprise number, as its two-byte BER sub-identifier.
constexpr BYTE kSnmpEnterprise[2] = {0x8E, 0x13};
// Every request carries this id; a response must answer it.
constexpr BYTE kSnmpRequestId = 1;
// The community of every request has exactly this many ASCII characters.
constexpr int kSnmpCommunityLength = 6;
extern const char kSnmpDefaultCommunity[kSnmpCommunityLength + 1];  // "public"
// The callers' packet buffers.
constexpr int kSnmpPacketSize = 256;
// Constructed elements nested deeper than this make a response unreadable.
constexpr int kBerMaxDepth = 16;

// The community of a printer's requests: the driver value "SnmpCommunity"
// when it holds exactly six printable ASCII characters, else the default.
// Kind and name are those of the channel; a port asks through the driver of
// the process's printer information.
void ReadSnmpCommunity(int kind, const wchar_t* name, char (&community)[kSnmpCommunityLength + 1]);

// Where the community string of an SNMP message lies; false when the bytes
// do not start like one.
bool FindSnmpCommunity(const BYTE* bytes, int count, int* offset, int* length);
// Dumps a message into the trace with its community masked.
void DumpSnmpMasked(CFuncTrace& trace, const BYTE* bytes, int count, const wchar_t* title);

// The length field of a BER element.
struct BerLength {
    int count = 0;  // bytes of the field; 0 when it is invalid
    BYTE bytes[5] = {};
    DWORD value = 0;
    // Reads at most `available` bytes; false (count 0, value 0) for a field
    // that is invalid or cut.
    bool Decode(const BYTE* field, int available);
};

// One element of a BER tree. Owned by its parent; a detached child belongs
// to whoever detached it.
class BerNode {
public:
    BerNode() = default;
    ~BerNode();
    BerNode(const BerNode&) = delete;
    BerNode& operator=(const BerNode&) = delete;

    // Takes a copy of the element's bytes; false without memory.
    bool SetRaw(const BYTE* bytes, int count);
    // The raw length when parsed, 0 for fewer than two bytes, -1 when an
    // element does not fit its parent, nests too deep or memory runs out.
    int Parse(int depth = 0);

    int ChildCount() const { return m_childCount; }
    BerNode* Child(int index) const;
    // Takes a child out of the list; the caller owns it.
    BerNode* DetachChild(int index);

    BYTE tag = 0;
    BerLength length;
    BYTE* content = nullptr;  // primitive elements only, one zero byte after it
    int contentLength = 0;
    BYTE* raw = nullptr;
    int rawLength = 0;

private:
    bool AppendChild(BerNode* child);

    BerNode** m_children = nullptr;  // grows ten entries at a time
    int m_childCount = 0;
    int m_childCapacity = 0;
};

// A response as it was received, and its decoded parts.
class SnmpReply {
public:
    SnmpReply() = default;
    ~SnmpReply();
    SnmpReply(const SnmpReply&) = delete;
    SnmpReply& operator=(const SnmpReply&) = delete;

    bool SetRaw(const BYTE* bytes, int count);
    // 0 decoded, -1 failed (decodeFailed set, nothing kept).
    int Decode();
    // The community is exactly the given bytes.
    bool CommunityIs(const char* expected, int length) const;

    BYTE version = 0;
    CRefString community;
    BYTE pduType = 0;
    BYTE requestId = 0;
    BYTE errorStatus = 0;
    BYTE errorIndex = 0;
    bool decodeFailed = false;
    BerNode* varBinds = nullptr;  // the variable-binding list, detached
    BYTE* raw = nullptr;
    int rawLength = 0;

private:
    BYTE* m_communityBytes = nullptr;
    int m_communityLength = 0;
};
