// The per-call session and its roads on the demo printer, and the DEVMODE
// snapshot keyword they carry: the ticket-to-DEVMODE road, the
// DEVMODE-to-ticket road, the capabilities and the validation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>

#include "PtTestSupport.h"
#include "printticket/DevmodeSnapshot.h"
#include "printticket/PrintTicketProvider.h"
#include "printticket/Session.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Ends with the closing brace, so that adding a local name gives the expanded form that
// XmlElement::Expanded returns, the namespace in braces followed by the name.
const std::wstring kPsfName = std::wstring(L"{") + kPsfUri + L"}";

// A DEVMODE the road handed out, freed as the caller frees it.
struct Converted {
    HRESULT result = E_FAIL;
    TaskDevMode out;
};

// Runs one ticket through a session of its own. The base is taken by value, so the session works
// on a private copy and the caller's record stays fit for comparison. The session is gone on
// return, so the converted record must outlive it. A null printer gives a session without
// settings.
Converted ToDevmode(IXMLDOMDocument2* ticket, std::vector<BYTE> base, HANDLE printer = DemoHandle()) {
    Converted c;
    PtSession session(printer);
    c.result = session.ConvertTicketToDevmode(ticket, static_cast<ULONG>(base.size()),
                                              reinterpret_cast<DEVMODEW*>(base.data()), &c.out.size, &c.out.record);
    return c;
}

// The settings object's own form of a record: what an empty ticket over
// it gives, once that no longer changes.
std::vector<BYTE> Settled(std::vector<BYTE> record) {
    // Each merge feeds the last result back in and stops once input and output agree byte for
    // byte. The bound of eight ends the loop even for a record that keeps changing. Tests that
    // compare whole records need this form, since a first merge may alter bytes by itself.
    for (int merges = 0; merges < 8; ++merges) {
        ComRef<IXMLDOMDocument2> empty = Ticket(L"");
        Converted c = ToDevmode(empty.get(), record);
        EXPECT_EQ(c.result, S_OK);
        if (c.out.bytes() == record) break;
        record = c.out.bytes();
    }
    return record;
}

// Landscape and 5 copies mark the record, so a test can tell from these two fields whether its
// snapshot was applied over the portrait demo base.
std::vector<BYTE> Landscape() {
    std::vector<BYTE> record = DemoRecord();
    Poke<short>(record, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
    Poke<short>(record, offsetof(DEVMODEW, dmCopies), 5);
    return Settled(record);
}

// What a ticket of the demo printer holds: the snapshot, the ten plain
// Features, the paper size, the destination profile, two of the
// black-point-compensation Features and the copies.
constexpr size_t kTicketKeywords = 16;
// The capabilities: every keyword in the keyword order, each parameter's
// definition right after its Feature.
const std::vector<std::wstring> kCapabilityNames = {
    L"vxns200:PageDevmodeSnapshot", L"psk:PageInputBin", L"psk:PageBorderless", L"psk:PageOutputColor",
    L"psk:PageMediaType", L"psk:PageOutputQuality", L"psk:PageMediaSize", L"psk:PageMediaSizeMediaSizeWidth",
    L"psk:PageMediaSizeMediaSizeHeight", L"psk:JobDuplexAllDocumentsContiguously", L"psk:PageColorManagement",
    L"psk:PageICMRenderingIntent", L"psk:JobCollateAllDocuments", L"psk:PageOrientation",
    L"psk:PageDestinationColorProfile", L"psk:PageDestinationColorProfileURI", L"bpe:JobBPECalibrationDue",
    L"bpe:JobBPELastCalibration", L"bpe:JobAPPrinterUtilityPath", L"psk:JobCopiesAllDocuments",
    L"psk:PageImageableSize"};

// The snapshot's element among the other keywords'.
const XmlElement* SnapshotOf(const XmlTree& tree) {
    // Looks at the root's direct children alone and compares the name with its prefix as written,
    // so a snapshot nested deeper or under another prefix gives null. The element belongs to the
    // tree, which must outlive the pointer.
    for (const auto& child : tree.root->children) {
        const XmlAttribute* name = child->Attribute(L"", L"name");
        if (name != nullptr && name->value == L"vxns200:PageDevmodeSnapshot") return child.get();
    }
    return nullptr;
}

// Takes the first ParameterInit directly below the root whatever its name, so the snapshot must
// stand ahead of the other parameters in the ticket. A parameter without children, or no parameter
// at all, gives an empty string.
std::wstring SnapshotTextOf(IXMLDOMDocument2* ticket) {
    XmlTree tree = ParseXml(XmlText(ticket));
    for (const auto& child : tree.root->children)
        if (child->local == L"ParameterInit") return child->children.empty() ? L"" : child->children[0]->text;
    return L"";
}

TEST(Session, DevmodeToTicketAndBack) {
    const std::vector<BYTE> original = Landscape();
    ASSERT_EQ(original.size(), 1016u);
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    PtSession session(DemoHandle());
    // The session is handed a copy, so the original stays as the yardstick for the base64 text and
    // the way back.
    std::vector<BYTE> copy = original;
    ASSERT_EQ(session.ConvertDevmodeToTicket(1016, reinterpret_cast<DEVMODEW*>(copy.data()), ticket.get()), S_OK);
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    // The whole record as base64 of 1356 characters, one "=" of padding,
    // and a Value without a type.
    const std::wstring text = SnapshotTextOf(ticket.get());
    // 1016 bytes are 338 groups of three and two bytes over: 339 groups of four characters, 1356
    // in all, with one "=" filling the last.
    EXPECT_EQ(text.size(), 1356u);
    EXPECT_EQ(text.substr(1354), L"A=");
    EXPECT_EQ(text, Base64Of(original));
    XmlTree written = ParseXml(XmlText(ticket.get()));
    EXPECT_EQ(SnapshotOf(written)->children.at(0)->Attribute(L"http://www.w3.org/2001/XMLSchema-instance", L"type"),
              nullptr);
    // Back over another base: the same record, byte for byte.
    Converted back = ToDevmode(ticket.get(), DemoRecord());
    // The base is the portrait demo record, so landscape, the copies and the driver's own part of
    // the result can only have come through the ticket.
    ASSERT_EQ(back.result, S_OK);
    EXPECT_EQ(back.out.size, 1016u);
    EXPECT_TRUE(SameRecord(back.out.bytes(), original));
    // Written again into the same ticket: replaced, not repeated (the
    // snapshot and the ten Features).
    ASSERT_EQ(session.ConvertDevmodeToTicket(1016, reinterpret_cast<DEVMODEW*>(copy.data()), ticket.get()), S_OK);
    XmlTree again = ParseXml(XmlText(ticket.get()));
    EXPECT_EQ(std::count_if(again.root->children.begin(), again.root->children.end(),
                            [](const auto& child) { return child->local == L"ParameterInit" &&
                                                           child->Attribute(L"", L"name")->value ==
                                                               L"vxns200:PageDevmodeSnapshot"; }),
              1);
    // The total matters as well as the single snapshot: still sixteen children after the second
    // write means that the other keywords were replaced too.
    EXPECT_EQ(again.root->children.size(), kTicketKeywords);
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    // A zero size, a null record and a null ticket are refused as bad arguments, one at a time
    // with the rest left valid.
    EXPECT_EQ(session.ConvertDevmodeToTicket(0, reinterpret_cast<DEVMODEW*>(copy.data()), ticket.get()), E_INVALIDARG);
    EXPECT_EQ(session.ConvertDevmodeToTicket(1016, nullptr, ticket.get()), E_INVALIDARG);
    EXPECT_EQ(session.ConvertDevmodeToTicket(1016, reinterpret_cast<DEVMODEW*>(copy.data()), nullptr), E_INVALIDARG);
}

// Counts at all depths below the element, not the element itself. The tag is compared without its
// prefix, but the name attribute with it, so the same keyword under another prefix is not counted.
size_t NamedBelow(const XmlElement& element, const std::wstring& tag, const std::wstring& name) {
    size_t count = 0;
    for (const auto& child : element.children) {
        const XmlAttribute* attribute = child->Attribute(L"", L"name");
        if (child->local == tag && attribute != nullptr && attribute->value == name) ++count;
        count += NamedBelow(*child, tag, name);
    }
    return count;
}

// A stale snapshot and custom width that another writer left below the
// root: the record written into that ticket leaves one of each, the
// snapshot at the root, and the way back keeps the record whole, what no
// keyword covers and the custom size included.
TEST(Session, ParametersBelowTheRootReplaced) {
    std::vector<BYTE> record = Landscape();
    // The view works on the vector's own buffer, so the colour adjustment of 7 lands in the record
    // that the next conversion starts from.
    CDevMode view(reinterpret_cast<DEVMODEW*>(record.data()));
    WriteColorAdjustment(view, 0, 7);
    // The ticket gives sizes in microns and the record holds tenths of a millimetre: 123400
    // microns are 123.4 mm, read back below as 1234 at offset 768.
    ComRef<IXMLDOMDocument2> custom = Ticket(
        L"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:CustomMediaSize\">"
        L"<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">123400</psf:Value>"
        L"</psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value xsi:type=\"xsd:integer\">"
        L"234500</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>");
    Converted sized = ToDevmode(custom.get(), record);
    ASSERT_EQ(sized.result, S_OK);
    std::vector<BYTE> original = Settled(sized.out.bytes());
    // Both marks must have survived the conversion and the settling; otherwise the comparison at
    // the end would hold without proving that they travel through the ticket.
    ASSERT_EQ(ReadColorAdjustment(CDevMode(reinterpret_cast<DEVMODEW*>(original.data())), 0), 7);
    ASSERT_EQ(PeekAt<int>(original, 768), 1234);
    // The stale parameters sit inside a private Feature: a snapshot of the plain demo record and a
    // width of 100000 microns, both at odds with the record about to be written.
    ComRef<IXMLDOMDocument2> ticket = Ticket(
        L"<psf:Feature name=\"vxns200:Holder\">" + SnapshotInit(Base64Of(DemoRecord())) +
        L"<psf:ParameterInit name=\"psk:PageMediaSizeMediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">100000"
        L"</psf:Value></psf:ParameterInit></psf:Feature>");
    ASSERT_TRUE(ticket);
    PtSession session(DemoHandle());
    ASSERT_EQ(session.ConvertDevmodeToTicket(1016, reinterpret_cast<DEVMODEW*>(original.data()), ticket.get()), S_OK);
    XmlTree written = ParseXml(XmlText(ticket.get()));
    ASSERT_TRUE(written.ok());
    EXPECT_TRUE(SnapshotOf(written));
    // The whole tree is counted, because a stale parameter left inside the Feature would not show
    // among the root's children.
    EXPECT_EQ(NamedBelow(*written.root, L"ParameterInit", L"vxns200:PageDevmodeSnapshot"), 1u);
    EXPECT_EQ(NamedBelow(*written.root, L"ParameterInit", L"psk:PageMediaSizeMediaSizeWidth"), 1u);
    EXPECT_EQ(SnapshotTextOf(ticket.get()), Base64Of(original));
    // Had the stale snapshot or width been read instead, the result would carry the demo record's
    // values or a width of 1000 in place of 1234.
    Converted back = ToDevmode(ticket.get(), DemoRecord());
    ASSERT_EQ(back.result, S_OK);
    EXPECT_TRUE(SameRecord(back.out.bytes(), original));
}

// What a ticket's snapshot may be, and what becomes of the base then.
TEST(Session, SnapshotsTakenAndIgnored) {
    const std::vector<BYTE> original = Landscape();
    // A snapshot that is ignored does not fail the road: the answer is still S_OK, with the base
    // in its settled form, so that is what the refused cases are compared with.
    const std::vector<BYTE> base = Settled(DemoRecord());
    const std::wstring good = Base64Of(original);
    // The length must agree with the sizes in the header. 600 bytes fall short of the 1016 the
    // header declares, 1020 are four too many, and 40 do not reach the end of the header.
    std::vector<BYTE> shortRecord(original.begin(), original.begin() + 600);
    std::vector<BYTE> longRecord = original;
    longRecord.resize(1020, 0);
    std::vector<BYTE> tiny(original.begin(), original.begin() + 40);
    std::vector<BYTE> publicOnly(original.begin(), original.begin() + 220);
    // 220 bytes are the public DEVMODEW alone. Setting dmDriverExtra to 0 makes the header agree
    // with that length; without it the record would be one more that is shorter than its header
    // says.
    Poke<WORD>(publicOnly, offsetof(DEVMODEW, dmDriverExtra), 0);
    std::wstring withTypeAndPadding = good;
    // The text must be a single unbroken run of base64: a line break, a blank or characters after
    // the padding spoil it. The declared type is not looked at, but the namespace is, so the same
    // name under psk is not the snapshot.
    const struct {
        const char* label;
        std::wstring body;
        bool taken;
    } cases[] = {
        {"the record", SnapshotInit(good), true},
        {"typed as anything", L"<psf:ParameterInit name=\"vxns200:PageDevmodeSnapshot\"><psf:Value xsi:type=\"xsd:integer\">" +
                                  good + L"</psf:Value></psf:ParameterInit>",
         true},
        {"a line break", SnapshotInit(good.substr(0, 100) + L"\n" + good.substr(100)), false},
        {"a blank", SnapshotInit(good.substr(0, 100) + L" " + good.substr(100)), false},
        {"text after the padding", SnapshotInit(good + L"AAAA"), false},
        {"shorter than its header says", SnapshotInit(Base64Of(shortRecord)), false},
        {"longer than the record", SnapshotInit(Base64Of(longRecord)), false},
        {"no whole header", SnapshotInit(Base64Of(tiny)), false},
        {"empty", SnapshotInit(L""), false},
        {"no value", L"<psf:ParameterInit name=\"vxns200:PageDevmodeSnapshot\"/>", false},
        {"huge", SnapshotInit(std::wstring(4u << 20, L'A')), false},
        {"in the keywords namespace", L"<psf:ParameterInit name=\"psk:PageDevmodeSnapshot\"><psf:Value>" + good +
                                          L"</psf:Value></psf:ParameterInit>",
         false},
        {"the public part alone", SnapshotInit(Base64Of(publicOnly)), true},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = Ticket(c.body);
        ASSERT_TRUE(ticket) << c.label;
        Converted back = ToDevmode(ticket.get(), DemoRecord());
        ASSERT_EQ(back.result, S_OK) << c.label;
        const std::vector<BYTE> result = back.out.bytes();
        // An ignored snapshot must leave no trace, so the whole record is compared. For one that
        // is taken the two marks are enough, since the shortest form carries no driver part to
        // compare.
        if (!c.taken) {
            EXPECT_TRUE(SameRecord(result, base)) << c.label;
            continue;
        }
        const auto* r = reinterpret_cast<const DEVMODEW*>(result.data());
        EXPECT_EQ(r->dmOrientation, DMORIENT_LANDSCAPE) << c.label;
        EXPECT_EQ(r->dmCopies, 5) << c.label;
    }
}

TEST(Session, TicketToDevmodeRoad) {
    const std::vector<BYTE> base = Settled(DemoRecord());
    const std::wstring snapshot = SnapshotInit(Base64Of(Landscape()));
    // Names are matched by namespace and not by prefix, so n2 serves as well as vxns200, but the
    // prefix must be declared at the root: one declared on the parameter itself is not found and
    // the base comes back. Of two snapshots the first wins; the second here is portrait and would
    // show.
    const struct {
        const char* label;
        std::wstring text;
        bool landscape;
    } cases[] = {
        // A ticket of no keyword element is an empty ticket: the base comes back.
        {"empty", TicketXml(L""), false},
        {"unknown keywords", TicketXml(L"<psf:Feature name=\"psk:Unknown\"><psf:Option name=\"psk:X\"/></psf:Feature>"
                                      L"<psf:Property name=\"vxns200:Nothing\"/>"),
         false},
        {"snapshot after another Feature",
         TicketXml(L"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>" + snapshot),
         true},
        {"snapshot under other prefixes",
         L"<n1:PrintTicket xmlns:n1=\"" + std::wstring(kPsfUri) + L"\" xmlns:n2=\"" + kPrivateUri +
             L"\" version=\"1\"><n1:ParameterInit name=\"n2:PageDevmodeSnapshot\"><n1:Value>" + Base64Of(Landscape()) +
             L"</n1:Value></n1:ParameterInit></n1:PrintTicket>",
         true},
        {"snapshot whose prefix the root does not declare",
         TicketXml(L"<psf:ParameterInit xmlns:v=\"" + std::wstring(kPrivateUri) + L"\" name=\"v:PageDevmodeSnapshot\">"
                   L"<psf:Value>" + Base64Of(Landscape()) + L"</psf:Value></psf:ParameterInit>"),
         false},
        {"two snapshots: the first", TicketXml(snapshot + SnapshotInit(Base64Of(base))), true},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = LoadXml(c.text);
        ASSERT_TRUE(ticket) << c.label;
        Converted back = ToDevmode(ticket.get(), DemoRecord());
        ASSERT_EQ(back.result, S_OK) << c.label;
        const auto* r = reinterpret_cast<const DEVMODEW*>(back.out.record);
        EXPECT_EQ(r->dmOrientation, c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT) << c.label;
        // Portrait alone could also come from a partly applied ticket, so cases without a snapshot
        // must give back the whole base.
        if (!c.landscape) {
            EXPECT_TRUE(SameRecord(back.out.bytes(), base)) << c.label;
        }
        // The road declares the standard namespaces on the caller's ticket.
        EXPECT_TRUE(IsWellFormed(ticket.get())) << c.label;
    }
}

// The snapshot is applied before every other keyword, wherever the ticket
// holds it: its landscape, 5 copies and A4 give way to the ticket's own
// orientation, copies and paper.
TEST(Session, KeywordsOverrideTheSnapshot) {
    // The paper is set to A4 through a ticket first, so that the snapshot is known to hold a paper
    // other than the Letter asked for by the keywords.
    ComRef<IXMLDOMDocument2> a4 =
        Ticket(L"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>");
    Converted sized = ToDevmode(a4.get(), Landscape());
    ASSERT_EQ(sized.result, S_OK);
    const std::wstring snapshot = SnapshotInit(Base64Of(Settled(sized.out.bytes())));
    const std::wstring keywords =
        L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"
        L"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">3</psf:Value>"
        L"</psf:ParameterInit>"
        L"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:NorthAmericaLetter\"/></psf:Feature>";
    // The keywords contradict the snapshot in all three fields. If document order decided,
    // keywords placed before the snapshot would lose and give landscape, 5 copies and A4; both
    // orders must give portrait, 3 copies and Letter.
    const struct {
        const char* label;
        std::wstring body;
        short orientation, copies, paper;
    } cases[] = {
        {"the snapshot alone", snapshot, DMORIENT_LANDSCAPE, 5, DMPAPER_A4},
        {"keywords before the snapshot", keywords + snapshot, DMORIENT_PORTRAIT, 3, DMPAPER_LETTER},
        {"keywords after the snapshot", snapshot + keywords, DMORIENT_PORTRAIT, 3, DMPAPER_LETTER},
    };
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = Ticket(c.body);
        ASSERT_TRUE(ticket) << c.label;
        Converted back = ToDevmode(ticket.get(), DemoRecord());
        ASSERT_EQ(back.result, S_OK) << c.label;
        const auto* r = reinterpret_cast<const DEVMODEW*>(back.out.record);
        EXPECT_EQ(r->dmOrientation, c.orientation) << c.label;
        EXPECT_EQ(r->dmCopies, c.copies) << c.label;
        EXPECT_EQ(r->dmPaperSize, c.paper) << c.label;
    }
}

TEST(Session, TicketToDevmodeRefusals) {
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    std::vector<BYTE> base = DemoRecord();
    PtSession session(DemoHandle());
    // The outputs start with values that are plainly not results; they are passed by address and
    // not read afterwards, so the invalid pointer does no harm.
    ULONG size = 7;
    DEVMODEW* out = reinterpret_cast<DEVMODEW*>(1);
    auto* record = reinterpret_cast<DEVMODEW*>(base.data());
    // Ticket, size, base record and the two outputs are taken away one at a time, the rest staying
    // valid, so no refusal can be owed to another argument.
    EXPECT_EQ(session.ConvertTicketToDevmode(nullptr, 1016, record, &size, &out), E_INVALIDARG);
    EXPECT_EQ(session.ConvertTicketToDevmode(ticket.get(), 0, record, &size, &out), E_INVALIDARG);
    EXPECT_EQ(session.ConvertTicketToDevmode(ticket.get(), 1016, nullptr, &size, &out), E_INVALIDARG);
    EXPECT_EQ(session.ConvertTicketToDevmode(ticket.get(), 1016, record, nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(session.ConvertTicketToDevmode(ticket.get(), 1016, record, &size, nullptr), E_INVALIDARG);
    // No settings: no record handed out.
    Converted none = ToDevmode(ticket.get(), base, nullptr);
    EXPECT_EQ(none.result, E_FAIL);
    EXPECT_EQ(none.out.record, nullptr);
    EXPECT_EQ(none.out.size, 0u);
    // A ticket that is not a document of elements.
    ComRef<IXMLDOMDocument2> bare = NewXmlDocument();
    EXPECT_EQ(ToDevmode(bare.get(), base).result, E_FAIL);
}

// Every keyword name is bound; a name no class takes keeps a null object.
TEST(Session, Binding) {
    PtSession session(DemoHandle());
    // Loading accepts a null ticket, which is enough for binding. It has to come first, since it
    // also drops the keywords bound before, as the last lines show.
    ASSERT_EQ(session.LoadTicket(nullptr, 0, nullptr), S_OK);
    ASSERT_EQ(session.BindAllKeywords(), S_OK);
    ASSERT_NE(session.keywords(), nullptr);
    EXPECT_EQ(session.keywords()->size(), 18u);
    const auto& snapshot = session.keywords()->at(QName(L"PageDevmodeSnapshot", kPrivateUri));
    EXPECT_NE(dynamic_cast<CPageDevmodeSnapshot*>(snapshot.get()), nullptr);
    // Binding an unknown name reports E_FAIL but still adds its entry, so 18 become 19. Whoever
    // walks the keywords must therefore expect null objects among them.
    EXPECT_EQ(session.BindKeywords({QName(L"Nonsense", L"urn:x")}), E_FAIL);
    EXPECT_EQ(session.keywords()->size(), 19u);
    EXPECT_EQ(session.keywords()->at(QName(L"Nonsense", L"urn:x")), nullptr);
    // Loading again starts without keywords.
    ASSERT_EQ(session.LoadTicket(nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(session.keywords(), nullptr);
}

TEST(Session, Capabilities) {
    // Runs once without a ticket and once with a landscape snapshot; the expectations are the
    // same, so the ticket must not colour the names, their order or the default value.
    for (const bool withTicket : {false, true}) {
        PtSession session(DemoHandle());
        ComRef<IXMLDOMDocument2> ticket = Ticket(SnapshotInit(Base64Of(Landscape())));
        ComRef<IXMLDOMDocument2> capabilities;
        ASSERT_EQ(session.GetCapabilities(withTicket ? ticket.get() : nullptr, capabilities.Put()), S_OK);
        const std::wstring text = XmlText(capabilities.get());
        EXPECT_TRUE(IsPrintSchema(capabilities.get(), L"PrintCapabilities"));
        XmlTree tree = ParseXml(text);
        ASSERT_TRUE(tree.ok());
        EXPECT_EQ(RootAttributeNames(capabilities.get()), CapabilitiesRootAttributes());
        // The snapshot's definition, then every keyword in the keyword order.
        std::vector<std::wstring> names;
        for (const auto& child : tree.root->children) names.push_back(child->Attribute(L"", L"name")->value);
        // The order is compared as well as the set of names, so a keyword added to the
        // capabilities needs its place in kCapabilityNames too.
        EXPECT_EQ(names, kCapabilityNames);
        const XmlElement& def = *tree.root->children[0];
        EXPECT_EQ(def.Expanded(), kPsfName + L"ParameterDef");
        EXPECT_EQ(def.Attribute(L"", L"name")->value, L"vxns200:PageDevmodeSnapshot");
        // Names and values are gathered side by side, so an index into one fits the other; the
        // checks by number below hold only for the exact property order compared first.
        std::vector<std::wstring> properties, values;
        for (const auto& p : def.children) {
            properties.push_back(p->Attribute(L"", L"name")->value);
            values.push_back(p->children.at(0)->text);
        }
        EXPECT_EQ(properties, (std::vector<std::wstring>{L"psf:DataType", L"psf:UnitType", L"psf:DefaultValue",
                                                         L"psf:Mandatory", L"psf:MinLength", L"psf:MaxLength"}));
        EXPECT_EQ(values[0], L"xsd:string");
        EXPECT_EQ(values[1], L"base64");
        // The default is the printer's own stored record, whatever the ticket.
        std::vector<BYTE> stored = PrinterDevMode(DemoHandle()), written = BytesOf(values[2]);
        ClearPastNames(stored);
        ClearPastNames(written);
        EXPECT_TRUE(SameRecord(written, stored));
        EXPECT_EQ(values[3], L"psk:Optional");
        EXPECT_EQ(values[4], L"0");
        EXPECT_EQ(values[5], L"174760");
    }
    PtSession session(DemoHandle());
    EXPECT_EQ(session.GetCapabilities(nullptr, nullptr), E_INVALIDARG);
    PtSession unbound(nullptr);
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    // Starting from an invalid pointer shows that a failed call resets the output to null, so the
    // caller is not left with something to release.
    IXMLDOMDocument2* out = reinterpret_cast<IXMLDOMDocument2*>(1);
    EXPECT_EQ(unbound.GetCapabilities(ticket.get(), &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
}

// Validate gives kSPtConflictResolved for each ticket here, even for one it has nothing to change
// in, so its result does not tell a caller whether the ticket was altered. Just a null ticket gets
// a different answer.
TEST(Session, Validation) {
    // A ticket without a snapshot gets one of the printer's own settings.
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    PtSession session(DemoHandle());
    ASSERT_EQ(session.Validate(ticket.get()), kSPtConflictResolved);
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    const std::wstring text = SnapshotTextOf(ticket.get());
    EXPECT_EQ(text.size(), 1356u);
    // Nothing to change: the same answer, the same meaning.
    const std::wstring before = MeaningOf(XmlText(ticket.get()));
    ASSERT_EQ(session.Validate(ticket.get()), kSPtConflictResolved);
    EXPECT_EQ(MeaningOf(XmlText(ticket.get())), before);
    // A snapshot that cannot be applied is left as it was.
    ComRef<IXMLDOMDocument2> broken = Ticket(SnapshotInit(L"not base64!"));
    ASSERT_EQ(session.Validate(broken.get()), kSPtConflictResolved);
    EXPECT_EQ(SnapshotTextOf(broken.get()), L"not base64!");
    EXPECT_EQ(session.Validate(nullptr), E_INVALIDARG);
}

TEST(Session, VersionsAndBinding) {
    PtSession session(DemoHandle());
    INT* versions = nullptr;
    INT count = 0;
    ASSERT_EQ(session.GetVersions(&versions, &count), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(versions[0], 1);
    // The session allocates the version list with the COM task allocator and the caller owns it,
    // so it is freed here even though it holds a single number.
    CoTaskMemFree(versions);
    EXPECT_EQ(session.GetVersions(nullptr, &count), E_INVALIDARG);
    DWORD shim = 9, flags = 0;
    BSTR* namespaces = nullptr;
    // Version 1 is the one GetVersions reports, so 2 is refused with an error of its own. The loop
    // below shows that 0 and -3 are not refused but bound as 1 is.
    EXPECT_EQ(session.BindPrinter(2, &shim, &flags, &count, &namespaces), kEVersionNotSupported);
    EXPECT_EQ(session.BindPrinter(1, nullptr, &flags, &count, &namespaces), E_INVALIDARG);
    for (const int version : {1, 0, -3}) {
        ASSERT_EQ(session.BindPrinter(version, &shim, &flags, &count, &namespaces), S_OK) << version;
        EXPECT_EQ(shim, 0u);
        EXPECT_NE(flags, 0u);
        ASSERT_EQ(count, 2);
        EXPECT_STREQ(namespaces[0], kPrivateUri);
        EXPECT_STREQ(namespaces[1], kBpeUri);
        // The strings are freed before the array, because the array holds the pointers to them.
        // They are BSTRs and need SysFreeString, while the array needs CoTaskMemFree.
        for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
    }
}

// A ticket's root and its children by meaning, leaving out the keywords a
// session writes without any settings: the destination profile's driver
// choice and the two calibration keywords.
std::vector<std::wstring> WithoutSettingsFreeKeywords(IXMLDOMDocument2* ticket) {
    // The names are held in expanded form and compared after resolving, so the filter works under
    // whatever prefixes a mutated ticket declares. A child without a name, or with one that does
    // not resolve, stays in the list and so in the comparison.
    const std::wstring free[] = {std::wstring(L"{") + kPskUri + L"}PageDestinationColorProfile",
                                 std::wstring(L"{") + kBpeUri + L"}JobBPECalibrationDue",
                                 std::wstring(L"{") + kBpeUri + L"}JobBPELastCalibration"};
    XmlTree tree = ParseXml(XmlText(ticket));
    // A ticket that cannot be parsed gives this single marker entry, which differs from any list
    // beginning with a root's name and version.
    if (!tree.ok()) return {L"not well-formed"};
    std::vector<std::wstring> parts;
    const XmlAttribute* version = tree.root->Attribute(L"", L"version");
    parts.push_back(tree.root->Expanded() + L" " + (version != nullptr ? version->value : L"-"));
    for (const auto& child : tree.root->children) {
        const XmlAttribute* name = child->Attribute(L"", L"name");
        std::wstring expanded;
        const bool settingsFree = name != nullptr && child->Resolve(name->value, expanded) &&
                                  std::count(std::begin(free), std::end(free), expanded) != 0;
        if (!settingsFree) parts.push_back(MeaningOf(*child));
    }
    return parts;
}

// Random and mutated tickets through the roads of a session without a
// printer: the ticket side runs whole, nothing is handed out, and with no
// settings to write from, validation leaves every keyword that needs them
// as the ticket had it.
TEST(Session, FuzzTicketsWithoutPrinter) {
    // The seeds cover a full snapshot, ordinary keywords without one, and a snapshot under other
    // prefixes, so mutations start from each way of reading a ticket.
    const std::wstring seeds[] = {
        TicketXml(SnapshotInit(Base64Of(Landscape()))),
        TicketXml(L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>"
                  L"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">3"
                  L"</psf:Value></psf:ParameterInit>"),
        L"<a:PrintTicket xmlns:a=\"" + std::wstring(kPsfUri) + L"\" xmlns:b=\"" + kPrivateUri +
            L"\" version=\"1\"><a:ParameterInit name=\"b:PageDevmodeSnapshot\"><a:Value>QUJD</a:Value>"
            L"</a:ParameterInit></a:PrintTicket>",
    };
    const std::vector<std::wstring> pieces = {L"<", L">", L"\"", L"psf:", L"vxns200:", L"=", L"xmlns:psk=\"urn:y\" ",
                                              L"</psf:Feature>", L"<psf:Option name=\"psk:A\"/>", L"&amp;", L"\x00E9",
                                              L"name=\"\" "};
    // The seed is fixed and the standard defines the sequence of mt19937. The draws here use plain
    // remainders and not a distribution, whose results may differ between libraries, so the choice
    // of seed text and number of edits can be repeated.
    std::mt19937 random(28);
    int parsed = 0;
    for (int round = 0; round < 1500; ++round) {
        std::wstring text = seeds[random() % std::size(seeds)];
        MutateText(text, random, static_cast<int>(random() % 6 + 1), pieces);
        ComRef<IXMLDOMDocument2> ticket = LoadXml(text);
        // Many mutations break the XML; those texts are passed over here and left out of the count
        // of tickets tried.
        if (!ticket) continue;
        ++parsed;
        std::vector<BYTE> base = DemoRecord();
        PtSession session(nullptr);
        TaskDevMode out;
        // The mutated ticket must still end in E_FAIL, the answer for missing settings, whatever
        // its content, and with no record handed out.
        EXPECT_EQ(session.ConvertTicketToDevmode(ticket.get(), 1016, reinterpret_cast<DEVMODEW*>(base.data()), &out.size,
                                                 &out.record),
                  E_FAIL);
        EXPECT_EQ(out.record, nullptr);
        // Taken after the conversion, which may itself add namespace declarations to the caller's
        // ticket, so the comparison covers what Validate does and nothing earlier.
        const std::vector<std::wstring> before = WithoutSettingsFreeKeywords(ticket.get());
        EXPECT_EQ(session.Validate(ticket.get()), kSPtConflictResolved);
        EXPECT_EQ(WithoutSettingsFreeKeywords(ticket.get()), before);
    }
    // Guards the loop itself: were nearly all mutated texts unreadable, the rounds would pass
    // without having tested anything.
    EXPECT_GT(parsed, 100);
}

}  // namespace
