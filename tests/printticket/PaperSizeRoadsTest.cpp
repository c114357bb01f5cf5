// The paper size, copies, imageable size and destination profile on the
// provider's roads over the demo printer: the default ticket's size, a
// custom size clamped to the feeder, user papers as private options,
// copies kept in range, profile paths reduced to a file name, and mutated
// tickets that leave a record the driver accepts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <random>
#include <string>

#include "KeywordQueries.h"
#include "printticket/MediaSizeHandler.h"
#include "printticket/MediaSizeKeyword.h"
#include "printticket/QueryUtilities.h"
#include "settings/Units.h"
#include "tests/common/SettingsSupport.h"

namespace {

// Outcome of one ticket conversion. bytes stays empty when no record was handed out, so look at
// result before reading with At, whose offsets count bytes from the start of the DEVMODEW.
struct Record {
    HRESULT result = E_FAIL;
    std::vector<BYTE> bytes;
    template <class T>
    T At(size_t offset) const {
        return PeekAt<T>(bytes, offset);
    }
};

// Runs one conversion in a session of its own, so no state passes between calls. base is taken by
// value because the session wants a pointer it may write through; the caller's record stays as it
// was.
Record ToDevmode(IXMLDOMDocument2* ticket, std::vector<BYTE> base = DemoRecord()) {
    Record r;
    PtSession session(DemoHandle());
    ULONG size = 0;
    DEVMODEW* out = nullptr;
    r.result = session.ConvertTicketToDevmode(ticket, static_cast<ULONG>(base.size()),
                                              reinterpret_cast<DEVMODEW*>(base.data()), &size, &out);
    // Tests the pointer and not the result, so a buffer is released whatever code came with it.
    // The bytes are copied first, because the conversion allocates them with the COM allocator and
    // leaves the freeing to the caller.
    if (out != nullptr) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(out);
        r.bytes.assign(bytes, bytes + size);
        CoTaskMemFree(out);
    }
    return r;
}

// Writes the record's settings into the ticket passed in, keeping that document, so a test can
// convert twice into one ticket and see what the second run removes. The checks are EXPECT because
// a gtest ASSERT cannot be used in a function that returns a value.
XmlTree ToTicket(std::vector<BYTE> record, IXMLDOMDocument2* ticket) {
    PtSession session(DemoHandle());
    EXPECT_EQ(session.ConvertDevmodeToTicket(static_cast<ULONG>(record.size()),
                                             reinterpret_cast<DEVMODEW*>(record.data()), ticket),
              S_OK);
    EXPECT_TRUE(IsPrintSchema(ticket, L"PrintTicket"));
    return ParseXml(XmlText(ticket));
}

// GetCapabilities takes a ticket and no record, so the settings travel in two steps: the record is
// turned into a ticket, and that ticket is what the capabilities are asked for.
XmlTree Capabilities(std::vector<BYTE> record) {
    PtSession session(DemoHandle());
    ComRef<IXMLDOMDocument2> document;
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    EXPECT_EQ(session.ConvertDevmodeToTicket(static_cast<ULONG>(record.size()),
                                             reinterpret_cast<DEVMODEW*>(record.data()), ticket.get()),
              S_OK);
    EXPECT_EQ(session.GetCapabilities(ticket.get(), document.Put()), S_OK);
    EXPECT_TRUE(IsPrintSchema(document.get(), L"PrintCapabilities"));
    return ParseXml(XmlText(document.get()));
}

// Returns null when either the feature or the option is absent, so a test can use it directly as a
// yes or no. name is the expanded form from Psk or Private, not the prefixed text that Size takes.
const XmlElement* MediaOption(const XmlTree& tree, const std::wstring& name) {
    const XmlElement* feature = Child(*tree.root, L"Feature", Psk(L"PageMediaSize"));
    return feature != nullptr ? Child(*feature, L"Option", name) : nullptr;
}

// Builds a feature with plain values in microns. The option brings its prefix, and width and
// height go in unchecked, so words and negative numbers can be tried.
std::wstring Size(const wchar_t* option, const wchar_t* width, const wchar_t* height) {
    return std::wstring(L"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"") + option +
           L"\"><psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">" + width +
           L"</psf:Value></psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value "
           L"xsi:type=\"xsd:integer\">" +
           height + L"</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>";
}

TEST(PaperSizeRoads, DefaultTicketCarriesItsSize) {
    std::vector<BYTE> record = DemoRecord();
    // Only the paper number is set here; the size in the ticket has to be found from it.
    PokeAt<short>(record, offsetof(DEVMODEW, dmPaperSize), 9);
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    XmlTree tree = ToTicket(record, ticket.get());
    const XmlElement* a4 = MediaOption(tree, Psk(L"ISOA4"));
    ASSERT_TRUE(a4);
    EXPECT_EQ(ValueOf(Child(*a4, L"ScoredProperty", Psk(L"MediaSizeWidth"))), L"210000");
    EXPECT_EQ(ValueOf(Child(*a4, L"ScoredProperty", Psk(L"MediaSizeHeight"))), L"297000");
}

TEST(PaperSizeRoads, CustomSizeClampedThenRemovedByABuiltInPaper) {
    // Widths are held to 890 to 2159 and lengths to 1270 to 11176, in tenths of a millimetre. So
    // 300000 microns become 3000 and then 2159, and 1000 microns become 10 and then 890. Words
    // read as 0 and end at the minimum. A negative side drops the whole size, so the valid width
    // of 100000 beside -5 is not taken either, though paper 256 is still chosen.
    const struct {
        const char* label;
        const wchar_t* width;
        const wchar_t* height;
        int expected[2];  // tenths of a millimetre; -1: the base record's
    } cases[] = {
        {"within the feeder", L"100000", L"150000", {1000, 1500}},
        {"above the maximum", L"300000", L"2000000", {2159, 11176}},
        {"below the minimum", L"1000", L"1000", {890, 1270}},
        {"not numbers", L"wide", L"long", {890, 1270}},
        {"a negative height asks for no size", L"100000", L"-5", {-1, -1}},
    };
    // The base's own custom size, restated in tenths of a millimetre.
    const std::vector<BYTE> base = DemoRecord();
    // The word at 776 gives the unit of the two custom sizes at 768 (width) and 772 (length). A
    // unit other than 1 is taken here as hundredths of an inch.
    const bool inches = PeekAt<short>(base, 776) != 1;
    // The converted record is always expected in tenths of a millimetre, so a base in inches must
    // be restated before it can be compared with the result.
    const int kept[2] = {inches ? MmFromHundredthsInch(PeekAt<int>(base, 768)) : PeekAt<int>(base, 768),
                         inches ? MmFromHundredthsInch(PeekAt<int>(base, 772)) : PeekAt<int>(base, 772)};
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket = Ticket(Size(L"psk:CustomMediaSize", c.width, c.height));
        Record r = ToDevmode(ticket.get());
        ASSERT_EQ(r.result, S_OK) << c.label;
        EXPECT_EQ(r.At<short>(offsetof(DEVMODEW, dmPaperSize)), 256) << c.label;
        // An expected value of -1 stands for the size the base record already had.
        EXPECT_EQ(r.At<int>(768), c.expected[0] >= 0 ? c.expected[0] : kept[0]) << c.label;
        EXPECT_EQ(r.At<int>(772), c.expected[1] >= 0 ? c.expected[1] : kept[1]) << c.label;
        EXPECT_EQ(r.At<short>(776), 1) << c.label;  // tenths of a millimetre
    }
    // The custom size into a ticket: parameters with its values, which a
    // built-in paper's record then takes away.
    ComRef<IXMLDOMDocument2> custom = Ticket(Size(L"psk:CustomMediaSize", L"123400", L"234500"));
    Record r = ToDevmode(custom.get());
    ComRef<IXMLDOMDocument2> ticket = Ticket(L"");
    // The values make the full trip: 123400 microns are stored as 1234 tenths of a millimetre and
    // come back as 123400.
    XmlTree tree = ToTicket(r.bytes, ticket.get());
    EXPECT_EQ(ValueOf(Child(*tree.root, L"ParameterInit", Psk(kMediaSizeWidthParameter))), L"123400");
    EXPECT_EQ(ValueOf(Child(*tree.root, L"ParameterInit", Psk(kMediaSizeHeightParameter))), L"234500");
    ASSERT_TRUE(MediaOption(tree, Psk(L"CustomMediaSize")));
    std::vector<BYTE> a4 = DemoRecord();
    PokeAt<short>(a4, offsetof(DEVMODEW, dmPaperSize), 9);
    // Goes into the same ticket, which still holds the two parameters. With an empty ticket the
    // checks below would pass without anything having been removed.
    tree = ToTicket(a4, ticket.get());
    EXPECT_FALSE(Child(*tree.root, L"ParameterInit", Psk(kMediaSizeWidthParameter)));
    EXPECT_FALSE(Child(*tree.root, L"ParameterInit", Psk(kMediaSizeHeightParameter)));
    EXPECT_TRUE(MediaOption(tree, Psk(L"ISOA4")));
}

// The custom size words of a record whose paper is another one are outside
// input too: they come back within what some source of the model takes
// (89 to 329 mm wide, 127 to 1117.6 mm long), and the capabilities' custom
// size defaults lie within the feeder's bounds, on the road of a caller's
// record and on that of a ticket's snapshot.
TEST(PaperSizeRoads, StoredCustomSizeWithinTheFeederLimits) {
    // The upper width here is 3290, not the 2159 of the test above, since the paper in use is not
    // the custom one. Each side is limited on its own: 5000 by 3000 keeps its length. In inches
    // the longest size is exact, as 4400 hundredths are 1117.6 mm, or 11176.
    const struct {
        const char* label;
        int width, length;
        short unit;  // 1: 0.1 mm, 2: 0.01 inch
        int expected[2];  // 0.1 mm
    } cases[] = {
        {"wider than the feeder", 5000, 3000, 1, {3290, 3000}},
        // 329 mm are 1295 hundredths of an inch, which read back as 328.9 mm.
        {"far beyond, in inches", 2000000000, 2000000000, 2, {3289, 11176}},
        {"the largest words", 0x7FFFFFFF, 0x7FFFFFFF, 1, {3290, 11176}},
        {"below the minimum", 10, 20, 1, {890, 1270}},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> record = DemoRecord();
        // A4 is the paper in use, so the custom words below are only carried along in the record
        // and take no part in choosing a paper.
        PokeAt<short>(record, offsetof(DEVMODEW, dmPaperSize), 9);
        PokeAt<int>(record, 768, c.width);
        PokeAt<int>(record, 772, c.length);
        PokeAt<short>(record, 776, c.unit);
        ComRef<IXMLDOMDocument2> empty = Ticket(L"");
        // The empty ticket asks for nothing, so a change in the custom words comes from the
        // conversion's own check of the record.
        Record merged = ToDevmode(empty.get(), record);
        ASSERT_EQ(merged.result, S_OK) << c.label;
        // The record may come back in either unit, so the stored words are brought to tenths of a
        // millimetre before comparing.
        const bool inches = merged.At<short>(776) == 2;
        for (int k = 0; k < 2; ++k) {
            // k 0 reads the width at 768 and k 1 the length at 772.
            const int stored = merged.At<int>(768 + 4 * k);
            EXPECT_EQ(inches ? MmFromHundredthsInch(stored) : stored, c.expected[k]) << c.label << " " << k;
        }
        // Starts again from the unclamped record, not from merged, so this path has to limit the
        // words by itself.
        const XmlTree caps = Capabilities(record);
        for (const wchar_t* parameter : {kMediaSizeWidthParameter, kMediaSizeHeightParameter}) {
            const XmlElement* definition = Child(*caps.root, L"ParameterDef", Psk(parameter));
            ASSERT_TRUE(definition) << c.label;
            // std::stoi throws when the text does not start with a number, so a property without
            // its value ends the test here.
            const int minimum = std::stoi(ValueOf(Child(*definition, L"Property", Psf(L"MinValue"))));
            const int maximum = std::stoi(ValueOf(Child(*definition, L"Property", Psf(L"MaxValue"))));
            const int value = std::stoi(ValueOf(Child(*definition, L"Property", Psf(L"DefaultValue"))));
            // A range starting at 0 or below would let the two comparisons that follow pass for a
            // useless default.
            EXPECT_GT(minimum, 0) << c.label;
            EXPECT_GE(value, minimum) << c.label;
            EXPECT_LE(value, maximum) << c.label;
        }
    }
}

TEST(PaperSizeRoads, UserPapers) {
    Settings s = SettingsFor(kBase);
    FreshUserFile file(*s);
    // 1000 by 1480 tenths of a millimetre, listed in the capabilities as 100000 by 148000 microns.
    file.AddPaper(L"Postcard of the house", 1, 1000, 1480);
    int id = 0;
    // The number is read back and not assumed, because it is used in two places: as the tail of
    // the option name and as the dmPaperSize of a record that uses this paper.
    ASSERT_TRUE(s->GetUserPaperId(0, &id));
    const std::wstring option = kUserPaperPrefix + std::to_wstring(id);

    XmlTree caps = Capabilities(DemoRecord());
    // The option lies in the driver's private namespace, so it is looked up with Private and not
    // Psk. Its display name is the user's own text.
    const XmlElement* listed = MediaOption(caps, Private(option));
    ASSERT_TRUE(listed);
    EXPECT_EQ(ValueOf(Child(*listed, L"Property", Psk(L"DisplayName"))), L"Postcard of the house");
    EXPECT_EQ(ValueOf(Child(*listed, L"ScoredProperty", Psk(L"MediaSizeWidth"))), L"100000");

    // Chosen by its private option, at its size, and back.
    ComRef<IXMLDOMDocument2> ticket = Ticket(Size((L"vxns200:" + option).c_str(), L"100000", L"148000"));
    Record r = ToDevmode(ticket.get());
    ASSERT_EQ(r.result, S_OK);
    EXPECT_EQ(r.At<short>(offsetof(DEVMODEW, dmPaperSize)), id);
    ComRef<IXMLDOMDocument2> written = Ticket(L"");
    EXPECT_TRUE(MediaOption(ToTicket(r.bytes, written.get()), Private(option)));

    // A user paper that does not exist changes nothing.
    const std::wstring missing = L"vxns200:" + std::wstring(kUserPaperPrefix) + std::to_wstring(id + 7);
    std::vector<BYTE> base = DemoRecord();
    const short before = PeekAt<short>(base, offsetof(DEVMODEW, dmPaperSize));
    ComRef<IXMLDOMDocument2> unknown = Ticket(Size(missing.c_str(), L"100000", L"148000"));
    Record unchanged = ToDevmode(unknown.get(), base);
    // A paper that cannot be found does not fail the conversion: the result is S_OK and the paper
    // of the base record is kept.
    ASSERT_EQ(unchanged.result, S_OK);
    EXPECT_EQ(unchanged.At<short>(offsetof(DEVMODEW, dmPaperSize)), before);
}

TEST(PaperSizeRoads, CopiesKeptInRange) {
    // Copies are held to 1 to 9999. 0 and -4 rise to 1, 9999 passes and 10000 falls back to it.
    // The last value does not fit a 32-bit int, yet it must end at the maximum and not wrap round
    // to some other number.
    const struct {
        const wchar_t* copies;
        short expected;
    } cases[] = {{L"0", 1}, {L"-4", 1}, {L"5", 5}, {L"9999", 9999}, {L"10000", 9999}, {L"99999999999", 9999}};
    for (const auto& c : cases) {
        ComRef<IXMLDOMDocument2> ticket =
            Ticket(std::wstring(L"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value "
                                L"xsi:type=\"xsd:integer\">") +
                   c.copies + L"</psf:Value></psf:ParameterInit>");
        Record r = ToDevmode(ticket.get());
        ASSERT_EQ(r.result, S_OK);
        EXPECT_EQ(r.At<short>(offsetof(DEVMODEW, dmCopies)), c.expected) << c.copies;
    }
    XmlTree caps = Capabilities(DemoRecord());
    const XmlElement* definition = Child(*caps.root, L"ParameterDef", Psk(L"JobCopiesAllDocuments"));
    ASSERT_TRUE(definition);
    // The capabilities must announce the same upper limit that the conversion applies, or a client
    // could offer a count that is then cut.
    EXPECT_EQ(ValueOf(Child(*definition, L"Property", Psf(L"MaxValue"))), L"9999");
}

TEST(PaperSizeRoads, ImageableSizeFollowsTheOrientation) {
    // The first index is 0 for portrait and 1 for landscape. The second holds three width and
    // height pairs: the sheet at 0 and 1, the origin at 2 and 3, the extent at 4 and 5.
    std::wstring values[2][6];
    for (int landscape = 0; landscape < 2; ++landscape) {
        std::vector<BYTE> record = DemoRecord();
        PokeAt<short>(record, offsetof(DEVMODEW, dmPaperSize), 9);
        PokeAt<short>(record, offsetof(DEVMODEW, dmOrientation), landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        XmlTree caps = Capabilities(record);
        const XmlElement* property = Child(*caps.root, L"Property", Psk(L"PageImageableSize"));
        ASSERT_TRUE(property);
        const XmlElement* area = Child(*property, L"Property", Psk(L"ImageableArea"));
        ASSERT_TRUE(area);
        values[landscape][0] = ValueOf(Child(*property, L"Property", Psk(L"ImageableSizeWidth")));
        values[landscape][1] = ValueOf(Child(*property, L"Property", Psk(L"ImageableSizeHeight")));
        values[landscape][2] = ValueOf(Child(*area, L"Property", Psk(L"OriginWidth")));
        values[landscape][3] = ValueOf(Child(*area, L"Property", Psk(L"OriginHeight")));
        values[landscape][4] = ValueOf(Child(*area, L"Property", Psk(L"ExtentWidth")));
        values[landscape][5] = ValueOf(Child(*area, L"Property", Psk(L"ExtentHeight")));
    }
    // Fixes the portrait sheet to A4 in microns. Without these two values the swap below would
    // also hold if all the numbers were empty.
    EXPECT_EQ(values[0][0], L"210000");
    EXPECT_EQ(values[0][1], L"297000");
    // Each landscape width must equal the portrait height of the same pair, and the other way
    // round. For pair 0 that means 297000 by 210000; for pair 1, index 2 is compared with 3 and
    // index 3 with 2.
    for (int pair = 0; pair < 3; ++pair) {
        EXPECT_EQ(values[1][2 * pair], values[0][2 * pair + 1]) << pair;
        EXPECT_EQ(values[1][2 * pair + 1], values[0][2 * pair]) << pair;
    }
}

// Only a file name and its extension is kept of a ticket's profile path,
// and only of a path that starts with a drive; the record stays one the
// driver takes.
TEST(PaperSizeRoads, ProfilePathsFromTickets) {
    // Longer than MAX_PATH, which is 260, so the stored name has to be shortened for the size
    // check below to hold.
    const std::wstring longName(300, L'p');
    const struct {
        const char* label;
        std::wstring path;
        bool stored;  // a profile name is stored
    } cases[] = {
        {"drive, folders and a name", L"C:\\Colour\\Proof.icc", true},
        {"climbing out of the folder", L"C:\\..\\..\\Windows\\System32\\Proof.icc", true},
        {"forward slashes", L"D:/profiles/sub/Proof.icc", true},
        {"no drive", L"..\\Proof.icc", false},
        {"a URI", L"file:///C:/Colour/Proof.icc", false},
        {"a share", L"\\\\server\\share\\Proof.icc", false},
        {"300 characters", L"C:\\" + longName + L".icc", true},
        {"empty", L"", false},
    };
    const std::vector<BYTE> base = DemoRecord();
    ComRef<IXMLDOMDocument2> empty = Ticket(L"");
    // The reference for paths that are dropped is the same base converted with an empty ticket, so
    // changes made by the conversion itself do not count as differences.
    const Record plain = ToDevmode(empty.get(), base);
    for (const auto& c : cases) {
        // The option names the profile through a ParameterRef and the path follows in a
        // ParameterInit of the same name; both are needed for the path to be found.
        ComRef<IXMLDOMDocument2> ticket = Ticket(
            L"<psf:Feature name=\"psk:PageDestinationColorProfile\"><psf:Option name=\"psk:Application\">"
            L"<psf:ScoredProperty name=\"psk:DestinationColorProfileURI\"><psf:ParameterRef "
            L"name=\"psk:PageDestinationColorProfileURI\"/></psf:ScoredProperty></psf:Option></psf:Feature>"
            L"<psf:ParameterInit name=\"psk:PageDestinationColorProfileURI\"><psf:Value xsi:type=\"xsd:string\">" +
            c.path + L"</psf:Value></psf:ParameterInit>");
        Record r = ToDevmode(ticket.get(), base);
        ASSERT_EQ(r.result, S_OK) << c.label;
        // This bit is expected in every case, including those whose path is dropped, so it does
        // not tell whether a profile name was stored.
        EXPECT_NE(r.At<DWORD>(748) & 512, 0u) << c.label;
        // Reads the result back through a new pair built on the converted bytes and no ticket, so
        // the name can only come from the record.
        DemoPair again(nullptr, r.bytes);
        CData* settings = again.settings();
        ASSERT_TRUE(settings) << c.label;
        // Zeroed first, so the name reads as empty if the call writes nothing.
        wchar_t name[MAX_PATH] = {};
        settings->GetDestinationColorProfile(name, MAX_PATH);
        const std::wstring stored = name;
        if (c.stored) {
            EXPECT_FALSE(stored.empty()) << c.label;
            // No separator and no drive colon may remain, so the stored text cannot lead to
            // another folder.
            EXPECT_EQ(stored.find_first_of(L"\\/:"), std::wstring::npos) << c.label;
            EXPECT_LE(stored.size(), 260u) << c.label;
        } else {
            // When no name is kept, the 32 bytes from 640 to 671 must be the same as after
            // converting the empty ticket.
            EXPECT_TRUE(SameRecord(std::vector<BYTE>(r.bytes.begin() + 640, r.bytes.begin() + 672),
                                   std::vector<BYTE>(plain.bytes.begin() + 640, plain.bytes.begin() + 672)))
                << c.label;
        }
    }
}

// Tickets built from the keywords' own pieces, mutated: every conversion
// answers, and a record it hands out is one the driver takes again.
TEST(PaperSizeRoads, FuzzedTickets) {
    // The first six pieces are elements that can stand in a ticket body. The last three are bare
    // names and a number, which are left for MutateText to work in.
    const std::vector<std::wstring> pieces = {
        Size(L"psk:CustomMediaSize", L"100000", L"150000"),
        L"<psf:ParameterInit name=\"psk:PageMediaSizeMediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">-7"
        L"</psf:Value></psf:ParameterInit>",
        L"<psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:ParameterRef "
        L"name=\"psk:PageMediaSizeMediaSizeHeight\"/></psf:ScoredProperty>",
        L"<psf:Feature name=\"psk:PageDestinationColorProfile\"><psf:Option name=\"psk:Application\">"
        L"<psf:ScoredProperty name=\"psk:DestinationColorProfileURI\"><psf:ParameterRef "
        L"name=\"psk:PageDestinationColorProfileURI\"/></psf:ScoredProperty></psf:Option></psf:Feature>",
        L"<psf:ParameterInit name=\"psk:PageDestinationColorProfileURI\"><psf:Value xsi:type=\"xsd:string\">"
        L"C:\\..\\..\\Windows\\x.icc</psf:Value></psf:ParameterInit>",
        L"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">0"
        L"</psf:Value></psf:ParameterInit>",
        L"vxns200:VXUserDefinePaper", L"99999999999", L"psk:ISOA4",
    };
    // The fixed seed gives the same sequence of tickets in every run, though a faster machine gets
    // further along it before the time is up.
    std::mt19937 random(30);
    const std::vector<BYTE> base = DemoRecord();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int converted = 0;
    // Runs until three seconds have passed and ten tickets have loaded, whichever comes later, so
    // a slow machine still does some work.
    while (std::chrono::steady_clock::now() < deadline || converted < 10) {
        std::wstring body;
        // Joins one to four pieces, possibly the same one twice. The modulus 6 keeps to the
        // element pieces, so it has to change if pieces are added in front of the bare ones.
        for (int n = 1 + random() % 4; n > 0; --n) body += pieces[random() % 6];
        std::wstring text = TicketXml(body);
        MutateText(text, random, static_cast<int>(random() % 4), pieces);
        ComRef<IXMLDOMDocument2> ticket = LoadXml(text);
        // A mutated text that no longer loads as XML never reaches the driver. It is passed over
        // and does not count towards the ten.
        if (!ticket) continue;
        ++converted;
        Record r = ToDevmode(ticket.get(), base);
        // Refusing a damaged ticket is a valid answer. The checks below apply only to conversions
        // that report success.
        if (FAILED(r.result)) continue;
        // A successful conversion must give the full record of 1016 bytes, the size that is passed
        // to Init next.
        ASSERT_EQ(r.bytes.size(), 1016u);
        // The driver takes it again as it stands.
        CVXInkHandler vendor;
        ASSERT_EQ(vendor.Init(DemoHandle(), 1016, reinterpret_cast<const DEVMODEW*>(r.bytes.data())), S_OK);
        ASSERT_EQ(vendor.GetSettings(), S_OK);
        ComRef<IXMLDOMDocument2> back = Ticket(L"");
        // The tree is not used: the checks are inside ToTicket, which expects the conversion to
        // succeed and the result to be a valid PrintTicket.
        ToTicket(r.bytes, back.get());
    }
}

}  // namespace
