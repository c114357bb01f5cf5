// Tickets and records that are not what they should be: each gets its
// answer, hands out nothing it should not, and the library can still be
// unloaded once the caller has freed what it got. Random and mutated
// tickets are converted whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <random>

#include "ProviderSupport.h"
#include "tests/common/GuardedBuffer.h"

namespace {

// Compares each odd ticket with one of two reference records: that of an empty ticket, where the
// content must have no effect, and that of a plain landscape ticket, where the one usable choice
// must still get through. Both start from the same base record, so any difference comes from the
// ticket.
TEST(BadInput, Tickets) {
    ComRef<IPrintTicketProvider> provider = BoundProvider();
    const std::vector<BYTE> base = DefaultRecord();
    Conversion plain;
    {
        ComRef<IXMLDOMDocument2> empty = LoadXml(EmptyTicketXml());
        plain = ToDevMode(provider.get(), empty.get(), base);
        ASSERT_EQ(plain.result, S_OK);
    }
    // What a ticket choosing landscape alone gives.
    Conversion landscape;
    {
        ComRef<IXMLDOMDocument2> chosen =
            LoadXml(TicketXml(L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>"));
        landscape = ToDevMode(provider.get(), chosen.get(), base);
        ASSERT_EQ(landscape.result, S_OK);
        // If the two references were equal, the cases below could not show whether Landscape was
        // applied.
        ASSERT_FALSE(SameRecord(landscape.record, plain.record));
    }
    const std::wstring garbageSnapshot = SnapshotInit(L"@@@@");
    // A case that does not set landscape expects the record of the empty ticket.
    const struct {
        const char* label;
        std::wstring text;
        bool landscape = false;  // the Landscape it holds is applied
    } cases[] = {
        {"not a Print Schema document", L"<html><body/></html>"},
        {"a foreign root with a snapshot", L"<x:Ticket xmlns:x=\"urn:x\" xmlns:psf=\"" + std::wstring(kTestPsfUri) +
                                               L"\" xmlns:vxns200=\"" + kTestPrivateUri + L"\">" + garbageSnapshot +
                                               L"</x:Ticket>"},
        // Names are read through the root's prefixes.
        {"the keywords prefix bound again lower down",
         TicketXml(L"<psf:Feature xmlns:psk=\"urn:other\" name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/>"
                   L"</psf:Feature>"),
         true},
        // The first one counts.
        {"a repeated Feature",
         TicketXml(L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/>"
                   L"</psf:Feature><psf:Feature name=\"psk:PageOrientation\"><psf:Option "
                   L"name=\"psk:Portrait\"/></psf:Feature>"),
         true},
        {"Options of other Features and unknown private ones",
         TicketXml(L"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:OneSided\"/></psf:Feature>"
                   L"<psf:Feature name=\"psk:PageOutputQuality\"><psf:Option name=\"vxns200:Level77\"/></psf:Feature>"
                   L"<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"psk:Tractor\"/></psf:Feature>"
                   L"<psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\"><psf:Option "
                   L"name=\"psk:TwoSidedLongEdge\"/></psf:Feature>")},
        {"unknown Features and Options", TicketXml(L"<psf:Feature name=\"psk:Nonsense\"><psf:Option name=\"vxns200:Wat\"/>"
                                                   L"</psf:Feature><psf:Property name=\"zz:Q\"/>")},
        {"a malformed snapshot", TicketXml(garbageSnapshot)},
        {"a huge snapshot", TicketXml(SnapshotInit(std::wstring(8u << 20, L'Q')))},
        {"version 2", L"<psf:PrintTicket " + StandardDeclarations() + L" version=\"2\"/>"},
    };
    // The provider is shared by all cases, so an odd ticket that upset its state would also show
    // in the cases after it.
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = LoadXml(c.text);
        // Every text here is well-formed XML and has to load; what is wrong with it lies in its
        // content.
        ASSERT_TRUE(ticket) << c.label;
        Conversion back = ToDevMode(provider.get(), ticket.get(), base);
        EXPECT_EQ(back.result, S_OK) << c.label;
        EXPECT_TRUE(SameRecord(back.record, c.landscape ? landscape.record : plain.record)) << c.label;
        // Runs after the conversion, which therefore sees the ticket as written even if validation
        // changes it. The last check of the loop makes sure that the ticket is still well-formed
        // after all the calls.
        EXPECT_EQ(provider->ValidatePrintTicket(ticket.get()), kSPtConflictResolved) << c.label;
        ComRef<IXMLDOMDocument2> capabilities;
        EXPECT_EQ(provider->GetPrintCapabilities(ticket.get(), capabilities.Put()), S_OK) << c.label;
        EXPECT_TRUE(IsPrintSchema(capabilities.get(), L"PrintCapabilities")) << c.label;
        EXPECT_TRUE(IsWellFormed(ticket.get())) << c.label;
    }
    // A document without a root element is refused whole.
    ComRef<IXMLDOMDocument2> rootless = NewXmlDocument();
    Conversion none = ToDevMode(provider.get(), rootless.get(), base);
    EXPECT_EQ(none.result, E_FAIL);
    EXPECT_TRUE(none.nullOut);
    EXPECT_EQ(provider->ValidatePrintTicket(rootless.get()), E_FAIL);
    // A live provider keeps the library loaded, so it has to go before the question.
    provider.Reset();
    EXPECT_EQ(Driver().canUnloadNow(), S_OK);
}

// Records read only within what the caller gave: each ends at a page
// without access.
TEST(BadInput, Records) {
    ComRef<IPrintTicketProvider> provider = BoundProvider();
    const std::vector<BYTE> own = DefaultRecord();
    const std::vector<BYTE> stored = StoredRecord();  // another driver's record
    std::vector<BYTE> claimsMore = own;
    // Only the header's claim is changed. With a dmSize of 220 it now announces 2220 bytes, while
    // 1016 are given.
    Poke<WORD>(claimsMore, offsetof(DEVMODEW, dmDriverExtra), 2000);
    // The size is what the caller states, apart from the bytes in record. Too small a size must
    // fail: 400 is less than the 1016 the header adds up to, and 60 does not even cover the
    // header. A size of 4000 is accepted, because the record ends well inside it.
    const struct {
        const char* label;
        std::vector<BYTE> record;
        ULONG size;
        HRESULT result;
    } cases[] = {
        {"the driver's own", own, 1016, S_OK},
        {"another driver's", stored, static_cast<ULONG>(stored.size()), S_OK},
        {"shorter than its header says", own, 400, E_FAIL},
        {"no whole header", own, 60, E_FAIL},
        {"claiming more than it has", claimsMore, 1016, E_FAIL},
        {"given as larger than it is", own, 4000, S_OK},
    };
    for (const auto& c : cases) {
        // The buffer has the stated size, not the record's, so a read past what the caller gave
        // hits the guarded page.
        GuardedBuffer caller(c.size, 0);
        // Copies the smaller of the two sizes: 400 bytes of the 1016 in the short case, and 1016,
        // not 4000, in the large one.
        memcpy(caller.data(), c.record.data(), std::min<size_t>(c.size, c.record.size()));
        ComRef<IXMLDOMDocument2> ticket = LoadXml(EmptyTicketXml());
        // Stands before the conversion so that what it allocates is counted; the count is read at
        // the end of the round.
        TaskMemoryCount memory;
        TaskDevMode out;
        EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), c.size, caller.record(), &out.size, &out.record),
                  c.result)
            << c.label;
        // The pointer must be null exactly when the call failed, which checks both directions at
        // once.
        EXPECT_EQ(out.record == nullptr, FAILED(c.result)) << c.label;
        if (SUCCEEDED(c.result)) {
            // The size is the driver's own even when the input was another driver's record of a
            // different length.
            EXPECT_EQ(out.size, 1016u) << c.label;
        }
        // Freed here, before the count is read. The exchange leaves null behind, so out does not
        // keep a pointer to freed memory.
        CoTaskMemFree(std::exchange(out.record, nullptr));
        // Both roads refuse the same records; a refused one writes no setting.
        EXPECT_EQ(provider->ConvertDevModeToPrintTicket(c.size, caller.record(), ticket.get()), c.result) << c.label;
        EXPECT_TRUE(IsPrintSchema(ticket.get(), L"PrintTicket")) << c.label;
        if (FAILED(c.result)) {
            // Read with the test's own parser. A root without children shows that no Feature was
            // written before the refusal.
            const XmlTree written = ParseXml(XmlText(ticket.get()));
            ASSERT_TRUE(written.ok()) << c.label;
            EXPECT_TRUE(written.root->children.empty()) << c.label;
        }
        EXPECT_EQ(memory.live(), 0) << c.label;
    }
}

// Mutated tickets, some with mutated snapshots of the driver's record, are
// converted whole: a record of the driver's own kind comes back, or a
// failure with nothing handed out.
TEST(BadInput, FuzzConversions) {
    ComRef<IPrintTicketProvider> provider = BoundProvider();
    const std::vector<BYTE> base = DefaultRecord();
    // The fixed seed gives the same sequence in each run, so a failing input can be reached again;
    // only the number of rounds depends on the machine's speed.
    std::mt19937 random(1016);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    int converted = 0;
    // Goes on until the time is up and at least 20 tickets have loaded, so a slow machine still
    // tests something.
    while (std::chrono::steady_clock::now() < deadline || converted < 20) {
        std::vector<BYTE> record = base;
        // Changes 0 to 11 bytes anywhere in the record, header included. With the 0 to 3 text
        // mutations below, some rounds leave the snapshot or the whole ticket unchanged.
        for (int m = random() % 12; m > 0; --m) record[random() % record.size()] = static_cast<BYTE>(random());
        std::wstring text = TicketXml(SnapshotInit(Base64Of(record)));
        MutateText(text, random, static_cast<int>(random() % 4));
        ComRef<IXMLDOMDocument2> ticket = LoadXml(text);
        // Mutations can break the XML itself. Such a text never reaches the provider and does not
        // count towards the 20.
        if (!ticket) continue;
        ++converted;
        Conversion back = ToDevMode(provider.get(), ticket.get(), base);
        if (FAILED(back.result)) {
            EXPECT_TRUE(back.nullOut);
            continue;
        }
        // Must stop the test on failure, since the header is read from these bytes next.
        ASSERT_EQ(back.record.size(), 1016u);
        const auto* r = reinterpret_cast<const DEVMODEW*>(back.record.data());
        // 220 and 796 add up to the 1016 bytes. Header bytes may have been mutated in the
        // snapshot, yet the result must carry the driver's own sizes and the base record's
        // version.
        EXPECT_EQ(r->dmSize, 220);
        EXPECT_EQ(r->dmDriverExtra, 796);
        EXPECT_EQ(r->dmSpecVersion, reinterpret_cast<const DEVMODEW*>(base.data())->dmSpecVersion);
    }
    provider.Reset();
    EXPECT_EQ(Driver().canUnloadNow(), S_OK);
}

}  // namespace
