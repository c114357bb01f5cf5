// The SNMP form of the printer commands: the packets byte for byte, the
// community setting and its masking in the trace, the BER reader, the reply
// path of a network print server against the simulated printer, and a fuzz
// of the reader.
#include <gtest/gtest.h>
#include <windows.h>
#include <random>
#include <string>
#include <vector>
#include "ChannelTestSupport.h"
#include "ConfigPrinter.h"
#include "tests/common/GuardedBuffer.h"
#include "TestSupport.h"
#include "VqApiTestSupport.h"
#include "statuscore/Snmp.h"
#include "statuscore/VqCmdChnl.h"

namespace {

using namespace ConfigPrinter;
using Bytes = std::string;

// A count of zero or less gives no bytes, so a result that may be an error code can be passed in
// directly. Handed to the string constructor, a negative count would turn into a huge size.
Bytes BytesOf(const BYTE* bytes, int count) { return count > 0 ? Bytes(reinterpret_cast<const char*>(bytes), count) : Bytes(); }
// Takes ints because values such as 0x8E do not fit a signed char and could not be written in a
// braced list of char.
Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

const Bytes kPublic = "public";
// These constants are built from one another when the program starts, in the order written here,
// so each must stay below the ones it uses.
const Bytes kEnterprise = B({0x8E, 0x13});
// Fifteen bytes: five that lead to the enterprise branch, two for the enterprise, and eight more.
// The command bytes follow inside the same object identifier, so the probe's five make its length
// 20, or 0x14.
const Bytes kHeaderD4Oid = B({0x2B, 0x06, 0x01, 0x04, 0x01}) + kEnterprise + B({0x01, 0x02, 0x02, 0x2C, 0x01, 0x01, 0x02, 0x01});

// The probe's message as the packet table lays it out.
const Bytes kProbePacket = B({0x30, 0x32, 0x02, 0x01, 0x00, 0x04, 0x06}) + kPublic +
                           B({0xA0, 0x25, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x1A, 0x30, 0x18,
                              0x06, 0x14}) +
                           kHeaderD4Oid + B({0x73, 0x74, 0x01, 0x00, 0x01, 0x05, 0x00});

// A printer behind a network print server: the network channel listed with
// the command modes, and a device id that names the D4 form. The binding
// keeps a printer's device id for the process, so the printers whose
// device ids differ have names of their own.
const wchar_t kSnmpPrinterName[] = L"QZ Status Network Printer";
// Ends with a line feed, so that a test can append reply and fail lines for this printer.
const char kNetworkPrinter[] =
    "[printer QZ Status Network Printer]\n"
    "deviceid MFG:VX;CMD:VXL,D4;MDL:QZ-T;\n"
    "channel 4 0x8007\n"
    "channel 0x10000005 0x0007\n";

class SnmpPacketTest : public VqApiTest {
protected:
    void SetUp() override {
        VqApiTest::SetUp();
        Script(kNetworkPrinter);
    }
    // The value goes into the setup data as given, so the caller supplies the quotes. Call it
    // before the channel is made, so that the channel cannot have read an older setting.
    void UseCommunity(const std::string& value) {
        WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ProgramFolderFile(L""))),
                        Driver("VQAPI32", Quoted(kVqLibrary)), Driver("SnmpCommunity", value)});
    }
};

TEST_F(SnmpPacketTest, CommandsInTheD4FormByteForByte) {
    CVqApiEx2 channel(VQ_KIND_PRINTER, kPrinter);
    BYTE packet[kSnmpPacketSize];
    // The lengths nest: 20 bytes of identifier, with their header and the two-byte null value,
    // make 24 (0x18); its header gives 26 (0x1A); another header and three integers of three bytes
    // give 37 (0x25); header, version and community give 50 (0x32); the outer header makes 52.
    ASSERT_EQ(channel.MakeSnmpPacket(kStatusProbe, kStatusProbeLength, packet), 52);
    EXPECT_EQ(BytesOf(packet, 52), kProbePacket);
    // The length bytes checked here sit at fixed places because the community has six characters:
    // 1 for the message, 14 for the request and 29 for the identifier.
    EXPECT_EQ(packet[0], 0x30);
    EXPECT_EQ(packet[1], 0x32);
    EXPECT_EQ(packet[14], 0x25);
    EXPECT_EQ(packet[29], 0x14);
    EXPECT_EQ(BytesOf(packet + 52, kSnmpPacketSize - 52), Bytes(kSnmpPacketSize - 52, '\0')) << "the rest is cleared";

    struct Case {
        const char* name;
        const BYTE* command;
        int length;
        int total;
    };
    // Each total is the command's length plus 47: 45 bytes in front of it and the two-byte null
    // value behind. The ten bytes of the ex command give 57.
    const Case cases[] = {
        {"ex", kExCommand, kExCommandLength, 57},
        {"table 0", kTableCommands[0], kTableCommandLength, 53},
        {"table 3", kTableCommands[3], kTableCommandLength, 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(channel.MakeSnmpPacket(c.command, c.length, packet), c.total);
        // The outer length leaves out its own two-byte header, so 47 becomes 45, or 0x2D.
        EXPECT_EQ(packet[1], 0x2D + c.length);
        EXPECT_EQ(BytesOf(packet + 30, 15), kHeaderD4Oid);
        EXPECT_EQ(BytesOf(packet + 45, c.length), BytesOf(c.command, c.length));
        EXPECT_EQ(BytesOf(packet + 45 + c.length, 2), B({0x05, 0x00}));
    }
    // Every length of the message must stay one byte below 0x80.
    const Bytes longest(82, 'x'), tooLong(83, 'x');
    // With 82 command bytes the outer length is 45 + 82 = 127, or 0x7F, the last that fits one
    // byte. With 83 it would be 0x80, which starts the long form, so the packet is refused with 0.
    EXPECT_EQ(channel.MakeSnmpPacket(reinterpret_cast<const BYTE*>(longest.data()), 82, packet), 129);
    EXPECT_EQ(channel.MakeSnmpPacket(reinterpret_cast<const BYTE*>(tooLong.data()), 83, packet), 0);
}

TEST_F(SnmpPacketTest, ResetJobInItsThreeForms) {
    CVqApiEx2 channel(VQ_KIND_PRINTER, kPrinter);
    BYTE out[kSnmpPacketSize];
    int length = 0;
    const BYTE ab[] = {0x41, 0x42};
    // After the five header bytes come the second argument and then the job id in four bytes,
    // lowest first: 258 is 0x102 and gives 02 01 00 00. The third header byte is the name's length
    // plus 6, here 8.
    channel.BuildLocalRJcommand(258, 1, ab, 2, out, &length);
    EXPECT_EQ(BytesOf(out, length), B({0x72, 0x6A, 0x08, 0x00, 0x00, 0x01, 0x02, 0x01, 0x00, 0x00, 0x41, 0x42}));

    // Job id 255 and a name byte of 0x80 and above are escaped; the
    // header's bytes are not.
    const BYTE name[] = {0x41, 0xC2};
    // An escaped byte becomes 0x81 followed by its low seven bits, as an object identifier needs:
    // 0xFF gives 81 7F and 0xC2 gives 81 42. The 08 in the header still counts the name before
    // escaping.
    const Bytes escaped = B({0x72, 0x6A, 0x08, 0x00, 0x00, 0x01, 0x81, 0x7F, 0x00, 0x00, 0x00, 0x41, 0x81, 0x42});
    channel.BuildNetWkRJcommandMibD4(255, 1, name, 2, out, &length);
    EXPECT_EQ(BytesOf(out, length), B({0x30, 0x3B, 0x02, 0x01, 0x00, 0x04, 0x06}) + kPublic +
                                   B({0xA0, 0x2E, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x23,
                                      0x30, 0x21, 0x06, 0x1D}) +
                                   kHeaderD4Oid + escaped + B({0x05, 0x00}));

    // This form has an identifier prefix of 18 bytes instead of 15, so each length that encloses
    // it is three higher than in the D4 form: 0x3E against 0x3B.
    channel.BuildNetWkRJcommand(255, 1, name, 2, out, &length);
    EXPECT_EQ(BytesOf(out, length), B({0x30, 0x3E, 0x02, 0x01, 0x00, 0x04, 0x06}) + kPublic +
                                   B({0xA0, 0x31, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x26,
                                      0x30, 0x24, 0x06, 0x20, 0x2B, 0x06, 0x01, 0x04, 0x01}) +
                                   kEnterprise + B({0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02, 0x0F, 0x08, 0x00, 0x0C}) +
                                   escaped + B({0x05, 0x00}));

    // The longest job name with every byte escaped still fits, and a
    // longer one is cut to the job's host information.
    const Bytes high(40, '\xFF');
    const BYTE* highName = reinterpret_cast<const BYTE*>(high.data());
    channel.BuildLocalRJcommand(0xFFFFFFFF, 2, highName, 40, out, &length);
    // Ten bytes come before the name, and the 40 given characters are cut to kJobNameMax. The
    // local form escapes nothing, so each character stays one byte.
    EXPECT_EQ(length, kJobNameMax + 10);
    EXPECT_EQ(out[2], kJobNameMax + 6);
    channel.BuildNetWkRJcommandMibD4(0xFFFFFFFF, 2, highName, 40, out, &length);
    // Here 47 bytes are the message around the command, 6 are command bytes that need no escape, 8
    // are the four id bytes at two each, and the name doubles as well.
    EXPECT_EQ(length, 47 + 6 + 8 + 2 * kJobNameMax);
    channel.BuildNetWkRJcommand(0xFFFFFFFF, 2, highName, 40, out, &length);
    EXPECT_EQ(length, 50 + 6 + 8 + 2 * kJobNameMax);
    // The longest command must keep the outer length in one byte, so raising kJobNameMax has to
    // respect this limit.
    EXPECT_LT(out[1], 0x80);
    // A name length of zero or less is treated as no name and leaves the ten bytes in front of it.
    for (int bad : {-1, 0}) {
        channel.BuildLocalRJcommand(7, 0, ab, bad, out, &length);
        EXPECT_EQ(length, 10) << bad;
    }
    channel.BuildLocalRJcommand(7, 0, nullptr, 5, out, &length);
    EXPECT_EQ(length, 10) << "no name";
    // A value that no builder would write, so finding it unchanged shows that the length is left
    // alone too.
    length = -5;
    channel.BuildNetWkRJcommand(7, 0, ab, 2, nullptr, &length);
    channel.BuildNetWkRJcommandMibD4(7, 0, ab, 2, nullptr, &length);
    EXPECT_EQ(length, -5) << "a null buffer writes nothing";
}

TEST_F(SnmpPacketTest, TheCommunityIsASettingOfSixCharactersMaskedInTheTrace) {
    struct Case {
        const char* value;  // as the setup data holds it; null: no value
        Bytes community;
    };
    // Only a value of exactly six characters without blanks is taken. Five or seven characters, a
    // value with blanks and an empty one fall back to public, which keeps the packet's offsets
    // fixed.
    const Case cases[] = {
        {nullptr, "public"},       {"\"s3cret\"", "s3cret"}, {"\"short\"", "public"},
        {"\"toolong\"", "public"}, {"\"a b cd\"", "public"}, {"\"\"", "public"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        if (c.value)
            UseCommunity(c.value);
        else
            UseLibrary(kVqLibrary);
        // Starts before the channel is made, so that anything traced while it is constructed is
        // searched as well.
        TraceCapture trace;
        CVqApiEx2 channel(VQ_KIND_PRINTER, kPrinter);
        BYTE packet[kSnmpPacketSize];
        ASSERT_EQ(channel.MakeSnmpPacket(kExCommand, kExCommandLength, packet), 57);
        EXPECT_EQ(BytesOf(packet + 7, 6), c.community);
        const std::wstring text = trace.Text();
        EXPECT_EQ(text.find(TraceHex(packet + 7, 6)), std::wstring::npos) << "the community is not traced";
        // Shows that the packet was traced at all; without it, the two searches for a missing
        // community would also pass on an empty trace. Six 2A bytes, the code of the asterisk,
        // stand where the community was, and 0x37 is 57 less the outer header.
        EXPECT_NE(text.find(L"Binary_Data:30 37 02 01 00 04 06 2A 2A 2A 2A 2A 2A A0"), std::wstring::npos);
        EXPECT_EQ(text.find(std::wstring(c.community.begin(), c.community.end())), std::wstring::npos);
    }
}

TEST(BerLengthTest, ShortAndLongFormsUpToFourBytes) {
    struct Case {
        Bytes field;
        bool valid;
        int count;
        DWORD value;
    };
    // The count includes the first byte. In 82 01 00 the low seven bits of 0x82 announce two more
    // bytes, which give 0x100, so three bytes are used. A lone 0x80, the indefinite form, is
    // refused, and so are more than four length bytes and a field that ends too early.
    const Case cases[] = {
        {B({0x00}), true, 1, 0},
        {B({0x7F}), true, 1, 0x7F},
        {B({0x81, 0x80}), true, 2, 0x80},
        {B({0x82, 0x01, 0x00}), true, 3, 0x100},
        {B({0x84, 0xFF, 0xFF, 0xFF, 0xFF}), true, 5, 0xFFFFFFFF},
        {B({0x80}), false, 0, 0},
        {B({0x85, 0, 0, 0, 0, 1}), false, 0, 0},
        {B({0xFF}), false, 0, 0},
        {B({0x82, 0x01}), false, 0, 0},  // cut
        {Bytes(), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.field));
        // The field ends where the guard page begins.
        GuardedBuffer buffer(c.field.size() ? c.field.size() : 1);
        // For the empty field this points right at the guard page, so reading even one byte
        // faults.
        BYTE* at = buffer.Tail(c.field.size());
        memcpy(at, c.field.data(), c.field.size());
        BerLength length;
        EXPECT_EQ(length.Decode(at, static_cast<int>(c.field.size())), c.valid);
        // A refused field must leave count and value at zero, so that a caller cannot go on with
        // half a length.
        EXPECT_EQ(length.count, c.count);
        EXPECT_EQ(length.value, c.value);
    }
}

// A response of the parts given.
Bytes Response(const Bytes& bindings, int requestId = 1, const Bytes& community = kPublic, int status = 0,
               int index = 0) {
    // The order is fixed: request id, error status, error index, then the binding list. Each
    // number is written as one byte, so a request id above 0x7F would read as negative.
    const Bytes pdu = BerElement(0x02, B({requestId})) + BerElement(0x02, B({status})) + BerElement(0x02, B({index})) +
                      BerElement(0x30, bindings);
    // Version 0 stands for SNMPv1, and the tag 0xA2 marks a response, where the request carries
    // 0xA0.
    return BerElement(0x30, BerElement(0x02, B({0})) + BerElement(0x04, community) + BerElement(0xA2, pdu));
}

// The value must be a whole element with its tag and length, which lets a case pass in a malformed
// or constructed one.
Bytes Binding(const Bytes& value) { return BerElement(0x30, BerElement(0x06, kHeaderD4Oid) + value); }

// Depth counts the sequences wrapped around the string: 0 gives the plain element 04 02 00 41, and
// each turn adds one level.
Bytes Nested(int depth) {
    Bytes value = BerElement(0x04, B({0, 0x41}));
    for (int i = 0; i < depth; ++i) value = BerElement(0x30, value);
    return value;
}

TEST(SnmpReplyTest, DecodesTheMessageItsPduAndTheBindingList) {
    SnmpReply reply;
    const Bytes good = Response(Binding(BerElement(0x04, B({0x00, 0x41, 0x42}))), 1, "public", 0, 0);
    // The bytes have to be set before Decode can read them, and setting them checks nothing: the
    // failing cases below are all accepted here, even the empty one.
    ASSERT_TRUE(reply.SetRaw(reinterpret_cast<const BYTE*>(good.data()), static_cast<int>(good.size())));
    ASSERT_EQ(reply.Decode(), 0);
    EXPECT_FALSE(reply.decodeFailed);
    EXPECT_EQ(reply.version, 0);
    EXPECT_EQ(std::wstring(reply.community.GetString()), L"public");
    EXPECT_TRUE(reply.CommunityIs("public", 6));
    EXPECT_FALSE(reply.CommunityIs("publiC", 6));
    EXPECT_EQ(reply.pduType, 0xA2);
    EXPECT_EQ(reply.requestId, 1);
    ASSERT_NE(reply.varBinds, nullptr);
    ASSERT_EQ(reply.varBinds->ChildCount(), 1);
    const BerNode* binding = reply.varBinds->Child(0);
    ASSERT_EQ(binding->ChildCount(), 2);
    // Child 0 of a binding is the object identifier and child 1 is the value.
    EXPECT_EQ(BytesOf(binding->Child(1)->content, binding->Child(1)->contentLength), B({0x00, 0x41, 0x42}));

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A well-formed PDU with an empty binding list, so that the rows using it break just the part
    // they name.
    const Bytes pdu = BerElement(0xA2, BerElement(0x02, B({1})) + BerElement(0x02, B({0})) +
                                           BerElement(0x02, B({0})) + BerElement(0x30, ""));
    // In the child past its parent, the outer element holds five bytes while the integer inside
    // claims nine. The last two rows are too short to hold a tag and a length.
    const Case failing[] = {
        {"not a sequence", BerElement(0x31, BerElement(0x02, B({0})) + BerElement(0x04, kPublic) + pdu)},
        {"two-byte version", BerElement(0x30, BerElement(0x02, B({0, 0})) + BerElement(0x04, kPublic) + pdu)},
        {"community not a string", BerElement(0x30, BerElement(0x02, B({0})) + BerElement(0x02, kPublic) + pdu)},
        {"no pdu", BerElement(0x30, BerElement(0x02, B({0})) + BerElement(0x04, kPublic))},
        {"pdu without bindings",
         BerElement(0x30, BerElement(0x02, B({0})) + BerElement(0x04, kPublic) +
                              BerElement(0xA2, BerElement(0x02, B({1})) + BerElement(0x02, B({0})) +
                                                   BerElement(0x02, B({0}))))},
        {"bindings not a sequence",
         BerElement(0x30, BerElement(0x02, B({0})) + BerElement(0x04, kPublic) +
                              BerElement(0xA2, BerElement(0x02, B({1})) + BerElement(0x02, B({0})) +
                                                   BerElement(0x02, B({0})) + BerElement(0x04, "")))},
        {"child past its parent", B({0x30, 0x05, 0x02, 0x09, 0x00, 0x00, 0x00})},
        {"five length bytes", B({0x30, 0x85, 0x00, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01, 0x00})},
        {"nested too deep", Response(Binding(Nested(kBerMaxDepth)))},
        {"one byte", B({0x30})},
        {"nothing", Bytes()},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        SnmpReply bad;
        ASSERT_TRUE(bad.SetRaw(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<int>(c.bytes.size())));
        EXPECT_EQ(bad.Decode(), -1);
        EXPECT_TRUE(bad.decodeFailed);
        // After a failure no part of the tree may be left for a caller to walk.
        EXPECT_EQ(bad.varBinds, nullptr);
    }
    SnmpReply deepButAllowed;
    // The message, the PDU, the binding list and the binding are four levels and the string at the
    // bottom is one more, so kBerMaxDepth - 5 sequences between them reach the limit exactly.
    const Bytes allowed = Response(Binding(Nested(kBerMaxDepth - 5)));
    ASSERT_TRUE(deepButAllowed.SetRaw(reinterpret_cast<const BYTE*>(allowed.data()), static_cast<int>(allowed.size())));
    EXPECT_EQ(deepButAllowed.Decode(), 0);
}

// Checks what a parsed tree promises: every element inside its parent's
// bytes, no deeper than the reader allows.
void ExpectSound(const BerNode* node, int depth) {
    // A failed ASSERT leaves just this call. The callers up the tree go on with their remaining
    // children.
    ASSERT_LE(depth, kBerMaxDepth + 1);
    ASSERT_GE(node->rawLength, 0);
    ASSERT_LE(node->contentLength, node->rawLength);
    // A wide sum, so that damaged lengths cannot overflow it and slip under the limit.
    long long children = 0;
    for (int i = 0; i < node->ChildCount(); ++i) {
        children += node->Child(i)->rawLength;
        ExpectSound(node->Child(i), depth + 1);
    }
    ASSERT_LE(children, node->rawLength);
}

TEST(SnmpReplyTest, FuzzedResponsesDecodeOrFailCleanly) {
    std::mt19937 random(20240521);
    // The second seed has 301 content bytes, which forces lengths of more than one byte; the third
    // has two bindings and the fourth is deeply nested.
    const Bytes seeds[] = {
        Response(Binding(BerElement(0x04, B({0x00, 0x41, 0x42})))),
        Response(Binding(BerElement(0x04, B({0x00}) + Bytes(300, 'r')))),
        Response(Binding(BerElement(0x04, B({0x00, 0x41}))) + Binding(BerElement(0x04, B({0x00, 0x42})))),
        Response(Binding(Nested(12))),
    };
    // Tags the reader meets and first length bytes around its limits: 0x7F ends the short form,
    // 0x84 is the longest accepted form and 0x85 the first one refused.
    const BYTE specials[] = {0x00, 0x02, 0x04, 0x05, 0x06, 0x30, 0x7F, 0x80, 0x81, 0x82, 0x84, 0x85, 0xA0, 0xA2, 0xFF};
    int decoded = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes;
        // Every fifth round is pure noise of up to 95 bytes. The others start from a good
        // response, because noise alone would rarely get past the first tag.
        if (round % 5 == 4) {
            bytes.resize(random() % 96);
            for (char& b : bytes) b = static_cast<char>(random());
        } else {
            bytes = seeds[random() % 4];
            const int edits = 1 + static_cast<int>(random() % 4);
            // A cut at position 0 leaves nothing, and the next position would then be taken modulo
            // zero, so the edits stop once the bytes are gone.
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                const size_t at = random() % bytes.size();
                switch (random() % 4) {
                    case 0: bytes[at] = static_cast<char>(specials[random() % sizeof(specials)]); break;
                    case 1: bytes[at] = static_cast<char>(random()); break;
                    case 2: bytes.erase(at, 1 + random() % 3); break;
                    default: bytes.resize(at); break;
                }
            }
        }
        SCOPED_TRACE(round);
        SnmpReply reply;
        ASSERT_TRUE(reply.SetRaw(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size())));
        const int result = reply.Decode();
        ASSERT_TRUE(result == 0 || result == -1);
        // The two signs of success must agree, because callers may test either one.
        ASSERT_EQ(result == 0, reply.varBinds != nullptr);
        if (result == 0) {
            ++decoded;
            // The binding list is the third level, below the message and the PDU.
            ExpectSound(reply.varBinds, 3);
        }
        // The community finder reads the caller's bytes where they lie.
        GuardedBuffer guarded(bytes.size() ? bytes.size() : 1);
        BYTE* at = guarded.Tail(bytes.size());
        memcpy(at, bytes.data(), bytes.size());
        int offset = 0, length = 0;
        if (FindSnmpCommunity(at, static_cast<int>(bytes.size()), &offset, &length)) {
            ASSERT_GE(offset, 0);
            // The offset was checked first because a negative one would turn into a huge size in
            // this cast.
            ASSERT_LE(static_cast<size_t>(offset) + length, bytes.size());
        }
    }
    // More than 100 of the 4000 rounds must decode, or the checks on the tree would hardly ever
    // run.
    EXPECT_GT(decoded, 100) << "the mutations leave many responses readable";
}

class SnmpReplyPathTest : public VqApiTest {
protected:
    // The probe sent on the network channel of a printer whose SNMP agent
    // answers as the script lines say; its result and reply.
    int Probe(const std::string& lines, Bytes& reply) {
        Script(std::string(kNetworkPrinter) + lines);
        CVqApiEx2 channel(VQ_KIND_PRINTER, kSnmpPrinterName, kNetworkChannel, kVqCommandMode);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // an int.
        EXPECT_TRUE(channel.OnNetworkChannel());
        EXPECT_GT(channel.OpenChannel(), 0);
        BYTE* bytes = nullptr;
        const int result = channel.GetPrinterStatus(&bytes);
        // The result is the reply's length when positive, so the bytes are copied by count and may
        // contain zeros.
        reply = result > 0 && bytes ? BytesOf(bytes, result) : Bytes();
        if (result <= 0) {
            EXPECT_EQ(bytes, nullptr) << "no reply bytes without a reply";
        }
        // The caller owns the reply and frees it as an array. After a failure the pointer is null,
        // and deleting that does nothing.
        delete[] bytes;
        return result;
    }
    // An answer of raw bytes to the probe's whole message.
    static std::string RawAnswer(const Bytes& response) {
        // Matches the probe's complete packet, so the response goes out exactly as built,
        // malformed or not. The reply lines for 73 74 01 00 01 name just the command and leave the
        // wrapping to the simulated printer.
        return "reply " + HexValue(kProbePacket) + " = " + HexValue(response) + "\n";
    }
};

TEST_F(SnmpReplyPathTest, TheValueWithoutItsFirstByteIsTheReply) {
    struct Case {
        const char* name;
        std::string lines;
        int result;
        Bytes reply;
    };
    // In 04 03 00 41 42 the value has three content bytes; the first is dropped and AB is left,
    // with a result of 2. A response that arrives but does not fit gives 0, while a send or
    // receive failure passes its own code on. The longer community starts with the right six
    // characters, so comparing a prefix is not enough.
    const Case cases[] = {
        {"wrapped by the printer", "reply hex 73 74 01 00 01 = \"st:OK;\"\n", 6, "st:OK;"},
        {"value 04 03 00 41 42", RawAnswer(Response(Binding(B({0x04, 0x03, 0x00, 0x41, 0x42})))), 2, "AB"},
        {"long value", RawAnswer(Response(Binding(BerElement(0x04, B({0x00}) + Bytes(200, 'v'))))), 200,
         Bytes(200, 'v')},
        {"one content byte", RawAnswer(Response(Binding(B({0x04, 0x01, 0x00})))), 0, ""},
        {"empty value", RawAnswer(Response(Binding(B({0x04, 0x00})))), 0, ""},
        {"constructed value", RawAnswer(Response(Binding(Nested(3)))), 0, ""},
        {"two bindings",
         RawAnswer(Response(Binding(B({0x04, 0x02, 0x00, 0x41})) + Binding(B({0x04, 0x02, 0x00, 0x42})))), 0, ""},
        {"no binding", RawAnswer(Response("")), 0, ""},
        {"empty binding", RawAnswer(Response(BerElement(0x30, ""))), 0, ""},
        {"error status", RawAnswer(Response(Binding(B({0x04, 0x02, 0x00, 0x41})), 1, kPublic, 2, 0)), 0, ""},
        {"error index", RawAnswer(Response(Binding(B({0x04, 0x02, 0x00, 0x41})), 1, kPublic, 0, 1)), 0, ""},
        {"another request id",
         "snmp response-id 2\nreply hex 73 74 01 00 01 = \"st:OK;\"\n", 0, ""},
        {"another community", "snmp response-community privat\nreply hex 73 74 01 00 01 = \"st:OK;\"\n", 0, ""},
        {"a longer community", RawAnswer(Response(Binding(B({0x04, 0x02, 0x00, 0x41})), 1, "public!")), 0, ""},
        {"refused community", "snmp community secret\nreply hex 73 74 01 00 01 = \"st:OK;\"\n", 0, ""},
        {"child past its parent", RawAnswer(B({0x30, 0x05, 0x02, 0x09, 0x00, 0x00, 0x00})), 0, ""},
        {"nested too deep", RawAnswer(Response(Binding(Nested(kBerMaxDepth)))), 0, ""},
        {"no answer", "reply hex 73 74 01 00 01 = none\n", 0, ""},
        {"answer too large", "fail VQReceive:size -4 size 70000\n", kVqSizeReturned, ""},
        {"negative size", "fail VQReceive:size -4 size -3\n", kVqSizeReturned, ""},
        {"receive fails", "fail VQReceive:data -12\nreply hex 73 74 01 00 01 = \"x\"\n", -12, ""},
        {"send fails", "fail VQSend -7\n", -7, ""},
        {"overflowing library",
         "fail VQReceive:data overflow\nreply hex 73 74 01 00 01 = \"st:OK;\"\n", 6, "st:OK;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes reply;
        EXPECT_EQ(Probe(c.lines, reply), c.result);
        EXPECT_EQ(reply, c.reply);
    }
}

TEST_F(SnmpReplyPathTest, AResponseCutAnywhereGivesNoReply) {
    const Bytes good = Response(Binding(BerElement(0x04, B({0x00, 0x41, 0x42, 0x43}))));
    Bytes reply;
    // The whole response must give its three bytes first; otherwise the zeros below would prove
    // nothing about the cuts.
    ASSERT_EQ(Probe(RawAnswer(good), reply), 3);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(Probe(RawAnswer(good.substr(0, cut)), reply), 0);
    }
}

TEST_F(SnmpReplyPathTest, TheProbeDecidesThePrintServerType) {
    struct Case {
        const char* name;
        const char* deviceId;
        const char* answer;  // to the probe; null: no reply line
        int result;
        int type;
        int probes;
    };
    // A result of -1 means the probe was not sent because CMD does not list D4, 0 that it was sent
    // and not answered, and 1 that it was answered. In the last row D4 ends the text without a
    // semicolon, so the field does not count.
    const Case cases[] = {
        {"D4 server answers", "MFG:VX;CMD:ABC,D4;MDL:QZ-T;", "\"st:OK;\"", 1, 1, 1},
        {"D4 server silent", "MFG:VX;CMD:ABC,D4;MDL:QZ-T;", nullptr, 0, 0, 1},
        {"no D4 in CMD", "MFG:VX;CMD:ABC;MDL:QZ-T;", "\"st:OK;\"", -1, -1, 0},
        {"no CMD field", "MFG:VX;MDL:QZ-T;", "\"st:OK;\"", -1, -1, 0},
        {"CMD without its end", "MFG:VX;MDL:QZ-T;CMD:D4", "\"st:OK;\"", -1, -1, 0},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "QZ Probe Printer " + std::to_string(++number);
        std::string script = "[printer " + name + "]\ndeviceid " + c.deviceId +
                             "\nchannel 4 0x8007\nchannel 0x10000005 0x0007\n";
        if (c.answer) script += std::string("reply hex 73 74 01 00 01 = ") + c.answer + "\n";
        Script(script);
        // Empties the log so that the count of probes covers this case alone.
        Log().Clear();
        CVqApiEx2 channel(VQ_KIND_PRINTER, std::wstring(name.begin(), name.end()).c_str(), kNetworkChannel,
                          kVqCommandMode);
        ASSERT_GT(channel.OpenChannel(), 0);
        EXPECT_EQ(channel.CheckPrintServer(), c.result);
        EXPECT_EQ(channel.GetPrintServerType(), c.type);
        EXPECT_EQ(Count("snmp D4 command=73 74 01 00 01 enterprise=8E 13"), c.probes);
    }
    // Off the network channel nothing is asked.
    Script(kNetworkPrinter);
    // The same printer names D4 in its device id, so here it is the channel alone that rules the
    // probe out.
    CVqApiEx2 local(VQ_KIND_PRINTER, kSnmpPrinterName, kResetChannel, kVqCommandMode);
    ASSERT_GT(local.OpenChannel(), 0);
    EXPECT_EQ(local.CheckPrintServer(), -1);
}

TEST_F(SnmpReplyPathTest, TheReplacementResetTakesTheChannelsForm) {
    struct Case {
        const char* name;
        DWORD channel;
        bool open;
        // Whether CheckPrintServer runs first. The printer is the same in all rows, so on the
        // network channel this call alone decides between a reset in the D4 form and a refusal
        // with -1.
        bool d4;
        int result;
        const char* sent;  // what the printer saw, or null
    };
    // Both forms carry the same ten command bytes: the reset channel sends them bare, and the
    // network channel wraps them in an SNMP packet.
    const Case cases[] = {
        {"reset channel", kResetChannel, true, false, 6, "length=10 data=65 78 06 00 00 00 00 00 19 00"},
        {"D4 print server", kNetworkChannel, true, true, 6, "snmp D4 command=65 78 06 00 00 00 00 00 19 00"},
        {"network printer without D4", kNetworkChannel, true, false, -1, nullptr},
        {"no open channel", kResetChannel, false, false, kVqNoOpenChannel, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both commands get an answer, because the D4 row needs the status probe to succeed before
        // its reset can go out.
        Script(std::string(kNetworkPrinter) + "reply hex 65 78 06 00 00 00 00 00 19 00 = \"ex:OK;\"\n" +
               "reply hex 73 74 01 00 01 = \"st:OK;\"\n");
        Log().Clear();
        CVqApiEx2 channel(VQ_KIND_PRINTER, kSnmpPrinterName, c.channel, kVqCommandMode);
        if (c.open) {
            ASSERT_GT(channel.OpenChannel(), 0);
        }
        if (c.d4) {
            ASSERT_EQ(channel.CheckPrintServer(), 1);
        }
        BYTE* reply = nullptr;
        EXPECT_EQ(channel.GetVmchReplacementReset(&reply), c.result);
        EXPECT_EQ(reply ? BytesOf(reply, c.result) : Bytes(), c.result > 0 ? Bytes("ex:OK;") : Bytes());
        delete[] reply;
        // The print server check has sent one packet of its own, which is taken off, so the
        // refused rows must show that nothing was sent.
        EXPECT_EQ(Count(" VQSend ") - (c.d4 ? 1 : 0), c.sent ? 1 : 0);
        if (c.sent) {
            EXPECT_EQ(Count(c.sent), 1);
        }
    }
}

}  // namespace
