// The four roads through the built library: the DEVMODE snapshot's round
// trip, tickets of other writers, the capabilities, and what every call
// leaves allocated once the caller has freed its outputs.
#include <gtest/gtest.h>

#include <cstddef>

#include "ProviderSupport.h"
#include "tests/common/TestSupport.h"

namespace {

// The driver default turned to landscape with five copies, as the provider
// validates it: what an empty ticket over it gives, once that no longer
// changes.
std::vector<BYTE> Original(IPrintTicketProvider* provider) {
    std::vector<BYTE> record = DefaultRecord();
    Poke<short>(record, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
    Poke<short>(record, offsetof(DEVMODEW, dmCopies), 5);
    for (int merges = 0; merges < 8; ++merges) {
        ComRef<IXMLDOMDocument2> empty = LoadXml(EmptyTicketXml());
        Conversion settled = ToDevMode(provider, empty.get(), record);
        EXPECT_EQ(settled.result, S_OK);
        if (settled.record == record) break;
        record = settled.record;
    }
    return record;
}

TEST(Roads, RoundTripOverAnotherBase) {
    ComRef<IPrintTicketProvider> provider = BoundProvider();
    const std::vector<BYTE> original = Original(provider.get());
    ASSERT_EQ(original.size(), 1016u);
    HRESULT hr = E_FAIL;
    ComRef<IXMLDOMDocument2> ticket = ToTicket(provider.get(), original, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    // The snapshot: base64 of the whole record, 1356 characters.
    XmlTree tree = ParseXml(XmlText(ticket.get()));
    ASSERT_TRUE(tree.ok());
    // The snapshot first, then the other keywords.
    ASSERT_FALSE(tree.root->children.empty());
    ASSERT_EQ(tree.root->children[0]->local, L"ParameterInit");
    EXPECT_EQ(tree.root->children[0]->Attribute(L"", L"name")->value, L"vxns200:PageDevmodeSnapshot");
    const std::wstring text = tree.root->children[0]->children.at(0)->text;
    EXPECT_EQ(text.size(), 1356u);
    EXPECT_EQ(text, Base64Of(original));
    // Over the printer's stored record, then over the driver's default.
    for (const std::vector<BYTE>& base : {StoredRecord(), DefaultRecord()}) {
        Conversion back = ToDevMode(provider.get(), ticket.get(), base);
        ASSERT_EQ(back.result, S_OK);
        EXPECT_TRUE(SameRecord(back.record, original));
    }
}

TEST(Roads, OtherWritersPrefixes) {
    ComRef<IPrintTicketProvider> provider = BoundProvider();
    const std::vector<BYTE> original = Original(provider.get());
    const std::wstring text =
        L"<?xml version=\"1.0\"?><ns0001:PrintTicket xmlns:ns0001=\"" + std::wstring(kTestPsfUri) +
        L"\" xmlns:ns0000=\"" + kTestPskUri + L"\" xmlns:ns0002=\"" + kTestPrivateUri +
        L"\" version=\"1\"><ns0001:Feature name=\"ns0000:PageOrientation\"><ns0001:Option name=\"ns0000:Landscape\"/>"
        L"</ns0001:Feature><ns0001:ParameterInit name=\"ns0002:PageDevmodeSnapshot\"><ns0001:Value>" +
        Base64Of(original) + L"</ns0001:Value></ns0001:ParameterInit></ns0001:PrintTicket>";
    ComRef<IXMLDOMDocument2> ticket = LoadXml(text);
    ASSERT_TRUE(ticket);
    Conversion back = ToDevMode(provider.get(), ticket.get(), DefaultRecord());
    ASSERT_EQ(back.result, S_OK);
    EXPECT_TRUE(SameRecord(back.record, original));
    std::vector<BYTE> record = original;
    ASSERT_EQ(provider->ConvertDevModeToPrintTicket(1016, reinterpret_cast<DEVMODEW*>(record.data()), ticket.get()),
              S_OK);
    ASSERT_EQ(provider->ValidatePrintTicket(ticket.get()), kSPtConflictResolved);
    // The ticket keeps its prefixes, gains no second declaration of them,
    // and stays well-formed with the provider's declarations added.
    const std::wstring written = XmlText(ticket.get());
    XmlTree tree = ParseXml(written);
    ASSERT_TRUE(tree.ok());
    EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket"));
    EXPECT_EQ(tree.root->prefix, L"ns0001");
    EXPECT_EQ(written.find(L"xmlns:psk="), std::wstring::npos);
    EXPECT_EQ(written.find(L"xmlns:psf="), std::wstring::npos);
    EXPECT_EQ(written.find(L"xmlns:vxns200="), std::wstring::npos);
    EXPECT_NE(written.find(L"name=\"ns0000:PageOrientation\""), std::wstring::npos);
    EXPECT_NE(written.find(L"name=\"ns0002:PageDevmodeSnapshot\""), std::wstring::npos);
    // The original's two elements rewritten in place, the other keywords
    // appended in the keyword order, all with the ticket's prefixes.
    std::vector<std::wstring> names;
    for (const auto& child : tree.root->children) names.push_back(child->Attribute(L"", L"name")->value);
    EXPECT_EQ(names, (std::vector<std::wstring>{
                         L"ns0000:PageOrientation", L"ns0002:PageDevmodeSnapshot", L"ns0000:PageInputBin",
                         L"ns0000:PageBorderless", L"ns0000:PageOutputColor", L"ns0000:PageMediaType",
                         L"ns0000:PageOutputQuality", L"ns0000:PageMediaSize",
                         L"ns0000:JobDuplexAllDocumentsContiguously", L"ns0000:PageColorManagement",
                         L"ns0000:PageICMRenderingIntent", L"ns0000:JobCollateAllDocuments",
                         L"ns0000:PageDestinationColorProfile", L"bpe:JobBPECalibrationDue",
                         L"bpe:JobBPELastCalibration", L"ns0000:JobCopiesAllDocuments"}));
    EXPECT_EQ(tree.root->children[0]->children.at(0)->Attribute(L"", L"name")->value, L"ns0000:Landscape");
}

TEST(Roads, Capabilities) {
    ComRef<IPrintTicketProvider> provider = BoundProvider();
    const std::vector<BYTE> original = Original(provider.get());
    ComRef<IXMLDOMDocument2> ticket = ToTicket(provider.get(), original);
    std::wstring meanings[2];
    for (int withTicket = 0; withTicket < 2; ++withTicket) {
        ComRef<IXMLDOMDocument2> capabilities;
        ASSERT_EQ(provider->GetPrintCapabilities(withTicket ? ticket.get() : nullptr, capabilities.Put()), S_OK);
        EXPECT_TRUE(IsPrintSchema(capabilities.get(), L"PrintCapabilities"));
        XmlTree tree = ParseXml(XmlText(capabilities.get()));
        ASSERT_TRUE(tree.ok());
        EXPECT_EQ(RootAttributeNames(capabilities.get()), CapabilitiesRootAttributes());
        // Every keyword, the paper size and destination profile each with
        // their parameters' definitions.
        ASSERT_EQ(tree.root->children.size(), 21u);
        EXPECT_EQ(tree.root->children[0]->Attribute(L"", L"name")->value, L"vxns200:PageDevmodeSnapshot");
        meanings[withTicket] = MeaningOf(XmlText(capabilities.get()));
    }
    // The snapshot's default is the printer's own record either way.
    for (const std::wstring& meaning : meanings) {
        const size_t start = meaning.find(L"DefaultValue");
        const size_t text = meaning.find(L">", meaning.find(L"<", start)) + 1;
        std::vector<BYTE> written = BytesOf(meaning.substr(text, meaning.find(L"<", text) - text));
        std::vector<BYTE> stored = StoredRecord();
        ClearPastNames(written);
        ClearPastNames(stored);
        EXPECT_TRUE(SameRecord(written, stored));
    }
}

// Outputs freed as the print system frees them leave nothing behind, and
// the library may then be unloaded.
TEST(Roads, NothingLeftAllocated) {
    std::vector<BYTE> base = DefaultRecord();
    ComRef<IXMLDOMDocument2> ticket = LoadXml(EmptyTicketXml());
    {
        ComRef<IPrintTicketProvider> provider = BoundProvider();
        ToTicket(provider.get(), base);  // declarations added once, before counting
        ASSERT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(base.size()),
                                                        reinterpret_cast<DEVMODEW*>(base.data()), ticket.get()),
                  S_OK);
        TaskMemoryCount memory;
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(base.size()),
                                                            reinterpret_cast<DEVMODEW*>(base.data()), ticket.get()),
                      S_OK);
            Conversion back = ToDevMode(provider.get(), ticket.get(), base);
            ASSERT_EQ(back.result, S_OK);
            ComRef<IXMLDOMDocument2> capabilities;
            ASSERT_EQ(provider->GetPrintCapabilities(ticket.get(), capabilities.Put()), S_OK);
            capabilities.Reset();
            ASSERT_EQ(provider->ValidatePrintTicket(ticket.get()), kSPtConflictResolved);
            // Refused calls hand out nothing either.
            EXPECT_EQ(ToDevMode(provider.get(), ticket.get(), std::vector<BYTE>(base.begin(), base.begin() + 50)).result,
                      E_FAIL);
        }
        EXPECT_EQ(memory.live(), 0);
    }
    EXPECT_EQ(Driver().canUnloadNow(), S_OK);
}

}  // namespace
