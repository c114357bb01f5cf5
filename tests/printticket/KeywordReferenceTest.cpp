// The keyword table and every option table, row by row, against the
// schema's vocabulary as tickets spell it: a value and a name swapped, or a
// private option written in the keywords namespace, sends a ticket to the
// wrong paper, source or media.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printticket/KeywordTables.h"
#include "printticket/Namespaces.h"

namespace {

// Rows name their namespace by one of these tags and not by its URI, which keeps the long tables
// readable; UriOf turns the tag into the URI at the moment of comparison. The enum is unscoped so
// that rows can write InKeywords bare.
enum ReferenceSpace { InKeywords, InPrivate, InBpe };

// The default branch serves InBpe, so a tag added to the enum needs a case of its own here, or its
// rows would be compared against kBpeUri.
const wchar_t* UriOf(ReferenceSpace space) {
    switch (space) {
        case InKeywords: return kPskUri;
        case InPrivate: return kPrivateUri;
        default: return kBpeUri;
    }
}

// One expected row, compared field by field with the OptionEntry at the same position. The name
// owns its text because MediaSizeRows composes some names at run time, and a bare pointer to those
// would not outlive the loop that makes them.
struct ReferenceRow {
    int value;
    std::wstring name;
    // Part of the row's identity: the same local name under another URI is another option, so a
    // right name with a wrong tag fails.
    ReferenceSpace space;
};

using RowsToOption = HRESULT (CVXInkQueryMatching::*)(int, QName*);
using RowsToValue = HRESULT (CVXInkQueryMatching::*)(const QName*, int*);

// Ties the expected rows of one table to the two members of CVXInkQueryMatching that look up in
// it, so OptionRows can drive the tables through one loop.
struct ReferenceTable {
    // The key by which CodeTable finds the matching table in the code, so it must equal that
    // table's own name exactly.
    const wchar_t* name;
    // Position counts: row r here is held against row r of the code's array, so a new option goes
    // in at the same place in both.
    std::vector<ReferenceRow> rows;  // in array order
    // Set for each table in ReferenceTables; OptionRows calls through it without a null check.
    RowsToOption toOption;
    RowsToValue toValue;  // null: the table has no option-to-value slot
};

// Spellings as the vocabulary has them, "RolllPaper4in" and "RaarTrim"
// included: tickets written before carry them.
std::vector<ReferenceRow> InputBinRows() {
    // The array is not sorted by value: it begins 15, 4, 14, 8, 7. Numbers have a meaning within
    // their own table only: 516 is RollPaperA4 here but RollPaperB3 among the media sizes, where
    // RollPaperA4 is 507.
    return {
        {15, L"AutoSelect", InKeywords}, {4, L"Manual", InKeywords}, {14, L"Cassette", InKeywords},
        {8, L"Tractor", InKeywords}, {7, L"AutoSheetFeeder", InKeywords}, {256, L"RollPaper", InPrivate},
        {257, L"RollPaperBorderless", InPrivate}, {258, L"ASFBorderless", InPrivate},
        {259, L"ASF4SBorderless", InPrivate}, {260, L"RollPaper8D3in", InPrivate}, {261, L"RolllPaper4in", InPrivate},
        {262, L"RollPaperTrim8D3in", InPrivate}, {263, L"RollPaperTrim4in", InPrivate},
        {267, L"PhotoAlbum", InPrivate}, {268, L"TrimPhotoAlbum", InPrivate}, {269, L"ManualCDDVD", InPrivate},
        {270, L"ManualTrimPhotoAlbum", InPrivate}, {271, L"Rear", InPrivate}, {272, L"RaarTrim", InPrivate},
        {273, L"RollSlot", InPrivate}, {274, L"RollSlotTrim", InPrivate}, {512, L"RollPaper44in", InPrivate},
        {513, L"ManualFeedBanner", InPrivate}, {514, L"RollPaper24in", InPrivate},
        {515, L"RollPaperSuperA3", InPrivate}, {516, L"RollPaperA4", InPrivate}, {517, L"RollPaper22in", InPrivate},
        {518, L"RollPaperB1", InPrivate}, {530, L"RollPaperLFP", InPrivate},
        {531, L"RollPaperLFPBorderless", InPrivate},
    };
}

// Keyword names come first, then the private ones, which are "Stock" followed by the row's own
// value. A number with a keyword name has no Stock row, which is why Stock352 is followed by
// Stock354: 353 is EnvelopePlain.
std::vector<ReferenceRow> MediaTypeRows() {
    // The Stock numbers have gaps, for example 296 to 298 and 301, so the rows are written out and
    // not counted up in a loop; a loop over the whole range would expect options the table does
    // not have.
    return {
        {1, L"Plain", InKeywords}, {2, L"Transparency", InKeywords}, {258, L"Photographic", InKeywords},
        {259, L"PhotographicFilm", InKeywords}, {261, L"BackPrintFilm", InKeywords},
        {266, L"TShirtTransfer", InKeywords}, {267, L"PhotographicMatte", InKeywords},
        {268, L"PhotographicSemiGloss", InKeywords}, {272, L"PhotographicHighGloss", InKeywords},
        {273, L"PhotographicGlossy", InKeywords}, {274, L"Archival", InKeywords},
        {275, L"PhotographicSatin", InKeywords}, {353, L"EnvelopePlain", InKeywords}, {257, L"Stock257", InPrivate},
        {260, L"Stock260", InPrivate}, {262, L"Stock262", InPrivate}, {264, L"Stock264", InPrivate},
        {271, L"Stock271", InPrivate}, {276, L"Stock276", InPrivate}, {277, L"Stock277", InPrivate},
        {278, L"Stock278", InPrivate}, {279, L"Stock279", InPrivate}, {280, L"Stock280", InPrivate},
        {281, L"Stock281", InPrivate}, {282, L"Stock282", InPrivate}, {283, L"Stock283", InPrivate},
        {284, L"Stock284", InPrivate}, {285, L"Stock285", InPrivate}, {286, L"Stock286", InPrivate},
        {287, L"Stock287", InPrivate}, {288, L"Stock288", InPrivate}, {289, L"Stock289", InPrivate},
        {290, L"Stock290", InPrivate}, {291, L"Stock291", InPrivate}, {292, L"Stock292", InPrivate},
        {293, L"Stock293", InPrivate}, {294, L"Stock294", InPrivate}, {295, L"Stock295", InPrivate},
        {299, L"Stock299", InPrivate}, {300, L"Stock300", InPrivate}, {302, L"Stock302", InPrivate},
        {303, L"Stock303", InPrivate}, {304, L"Stock304", InPrivate}, {305, L"Stock305", InPrivate},
        {306, L"Stock306", InPrivate}, {307, L"Stock307", InPrivate}, {308, L"Stock308", InPrivate},
        {309, L"Stock309", InPrivate}, {310, L"Stock310", InPrivate}, {311, L"Stock311", InPrivate},
        {312, L"Stock312", InPrivate}, {313, L"Stock313", InPrivate}, {314, L"Stock314", InPrivate},
        {315, L"Stock315", InPrivate}, {316, L"Stock316", InPrivate}, {317, L"Stock317", InPrivate},
        {318, L"Stock318", InPrivate}, {319, L"Stock319", InPrivate}, {320, L"Stock320", InPrivate},
        {321, L"Stock321", InPrivate}, {322, L"Stock322", InPrivate}, {323, L"Stock323", InPrivate},
        {324, L"Stock324", InPrivate}, {325, L"Stock325", InPrivate}, {326, L"Stock326", InPrivate},
        {327, L"Stock327", InPrivate}, {328, L"Stock328", InPrivate}, {329, L"Stock329", InPrivate},
        {330, L"Stock330", InPrivate}, {331, L"Stock331", InPrivate}, {332, L"Stock332", InPrivate},
        {333, L"Stock333", InPrivate}, {334, L"Stock334", InPrivate}, {335, L"Stock335", InPrivate},
        {336, L"Stock336", InPrivate}, {337, L"Stock337", InPrivate}, {338, L"Stock338", InPrivate},
        {339, L"Stock339", InPrivate}, {340, L"Stock340", InPrivate}, {341, L"Stock341", InPrivate},
        {342, L"Stock342", InPrivate}, {343, L"Stock343", InPrivate}, {344, L"Stock344", InPrivate},
        {345, L"Stock345", InPrivate}, {346, L"Stock346", InPrivate}, {347, L"Stock347", InPrivate},
        {348, L"Stock348", InPrivate}, {349, L"Stock349", InPrivate}, {350, L"Stock350", InPrivate},
        {351, L"Stock351", InPrivate}, {352, L"Stock352", InPrivate}, {354, L"Stock354", InPrivate},
        {355, L"Stock355", InPrivate}, {356, L"Stock356", InPrivate}, {357, L"Stock357", InPrivate},
        {358, L"Stock358", InPrivate}, {359, L"Stock359", InPrivate}, {360, L"Stock360", InPrivate},
        {361, L"Stock361", InPrivate}, {362, L"Stock362", InPrivate}, {363, L"Stock363", InPrivate},
        {364, L"Stock364", InPrivate},
    };
}

// Joins three stretches in array order: the rows written out first, the LongPaper17 rows made by
// the loop, and the tail. Moving a stretch would shift the rows after it and fail the comparison
// by position.
std::vector<ReferenceRow> MediaSizeRows() {
    // Keyword names come first and private ones after them, so the values rise to 623 and then
    // start again at 267. The LongPaper420 lengths grow by 50 for each value, 50 * (value - 356),
    // so 376 gives 1000; the last one, 379, is 1117 and not 1150, so it would not fit a loop.
    std::vector<ReferenceRow> rows = {
        {1, L"NorthAmericaLetter", InKeywords}, {5, L"NorthAmericaLegal", InKeywords},
        {7, L"NorthAmericaExecutive", InKeywords}, {8, L"ISOA3", InKeywords}, {9, L"ISOA4", InKeywords},
        {11, L"ISOA5", InKeywords}, {12, L"JISB4", InKeywords}, {13, L"JISB5", InKeywords},
        {20, L"NorthAmericaNumber10Envelope", InKeywords}, {27, L"ISODLEnvelope", InKeywords},
        {28, L"ISOC5Envelope", InKeywords}, {31, L"ISOC6Envelope", InKeywords}, {256, L"CustomMediaSize", InKeywords},
        {257, L"ISOA2", InKeywords}, {258, L"OtherMetricA3Plus", InKeywords}, {259, L"JISB3", InKeywords},
        {260, L"ISOA6", InKeywords}, {261, L"NorthAmericaCSheet", InKeywords},
        {262, L"NorthAmericaTabloid", InKeywords}, {263, L"JapanHagakiPostcard", InKeywords},
        {264, L"JapanDoubleHagakiPostcard", InKeywords}, {266, L"NorthAmericaStatement", InKeywords},
        {272, L"JapanChou3Envelope", InKeywords}, {273, L"JapanChou4Envelope", InKeywords},
        {274, L"JapanYou1Envelope", InKeywords}, {275, L"JapanYou2Envelope", InKeywords},
        {276, L"JapanYou3Envelope", InKeywords}, {277, L"JapanYou4Envelope", InKeywords},
        {280, L"NorthAmerica4x6", InKeywords}, {281, L"JapanLPhoto", InKeywords}, {284, L"Japan2LPhoto", InKeywords},
        {287, L"ISOA3Rotated", InKeywords}, {288, L"ISOA4Rotated", InKeywords}, {289, L"ISOA5Rotated", InKeywords},
        {290, L"ISOA6Rotated", InKeywords}, {291, L"JISB4Rotated", InKeywords}, {292, L"JISB5Rotated", InKeywords},
        {293, L"NorthAmericaLetterRotated", InKeywords}, {297, L"CreditCard", InKeywords},
        {298, L"BusinessCard", InKeywords}, {305, L"NorthAmerica10x12", InKeywords}, {601, L"JISB0", InKeywords},
        {602, L"JISB1", InKeywords}, {603, L"JISB2", InKeywords}, {605, L"ISOA0", InKeywords},
        {606, L"ISOA1", InKeywords}, {610, L"NorthAmericaESheet", InKeywords},
        {611, L"NorthAmericaDSheet", InKeywords}, {615, L"NorthAmerica8x10", InKeywords},
        {621, L"NorthAmerica11x17", InKeywords}, {623, L"NorthAmerica14x17", InKeywords},
        {267, L"IndexCard5x8", InPrivate}, {268, L"IndexCard8x10", InPrivate}, {269, L"PhotoPaper4x6", InPrivate},
        {270, L"Panoramic", InPrivate}, {271, L"Envelope132x220", InPrivate}, {278, L"PhotoPaper100x150", InPrivate},
        {279, L"PhotoPaper200x300", InPrivate}, {282, L"BusinessCard89x50", InPrivate},
        {283, L"JapanLPhotoRotated", InPrivate}, {285, L"Fullsize4x6", InPrivate}, {286, L"Paper11x14", InPrivate},
        {294, L"NorthAmericaLegalRotated", InPrivate}, {295, L"NorthAmericaTabloidRotated", InPrivate},
        {296, L"NorthAmericaStatementRotated", InPrivate}, {299, L"PhotoAlbumCoverA5", InPrivate},
        {300, L"PhotoAlbumCoverL", InPrivate}, {301, L"PhotoAlbumA4", InPrivate},
        {302, L"PhotoAlbumA5Rotated", InPrivate}, {303, L"PhotoAlbumLRotated", InPrivate},
        {304, L"PhotoAlbum2L", InPrivate}, {306, L"Paper4x7", InPrivate}, {307, L"Paper12x12", InPrivate},
        {357, L"LongPaper420x50", InPrivate}, {358, L"LongPaper420x100", InPrivate},
        {359, L"LongPaper420x150", InPrivate}, {360, L"LongPaper420x200", InPrivate},
        {361, L"LongPaper420x250", InPrivate}, {362, L"LongPaper420x300", InPrivate},
        {363, L"LongPaper420x350", InPrivate}, {364, L"LongPaper420x400", InPrivate},
        {365, L"LongPaper420x450", InPrivate}, {366, L"LongPaper420x500", InPrivate},
        {367, L"LongPaper420x550", InPrivate}, {368, L"LongPaper420x600", InPrivate},
        {369, L"LongPaper420x650", InPrivate}, {370, L"LongPaper420x700", InPrivate},
        {371, L"LongPaper420x750", InPrivate}, {372, L"LongPaper420x800", InPrivate},
        {373, L"LongPaper420x850", InPrivate}, {374, L"LongPaper420x900", InPrivate},
        {375, L"LongPaper420x950", InPrivate}, {376, L"LongPaper420x1000", InPrivate},
        {377, L"LongPaper420x1050", InPrivate}, {378, L"LongPaper420x1100", InPrivate},
        {379, L"LongPaper420x1117", InPrivate},
    };
    // 427 "LongPaper17x1" to 470 "LongPaper17x44": 426 + n for n = 1 to 44.
    for (int n = 1; n <= 44; ++n) rows.push_back({426 + n, L"LongPaper17x" + std::to_wstring(n), InPrivate});
    // Kept apart from the first list because the rows made by the loop stand between the two in
    // the array; merged into one list, they would land in the wrong place.
    const std::vector<ReferenceRow> tail = {
        {507, L"RollPaperA4", InPrivate}, {508, L"RollPaperA4Rotated", InPrivate}, {509, L"RollPaperA3", InPrivate},
        {510, L"RollPaperA3Plus", InPrivate}, {511, L"RollPaperA2", InPrivate}, {512, L"RollPaperB5", InPrivate},
        {513, L"RollPaperB5Rotated", InPrivate}, {514, L"RollPaperB4", InPrivate},
        {515, L"RollPaperB4Rotated", InPrivate}, {516, L"RollPaperB3", InPrivate},
        {517, L"RollPaperLetter", InPrivate}, {518, L"RollPaperLetterRotated", InPrivate},
        {519, L"RollPaperLegal", InPrivate}, {520, L"RollPaperStatement", InPrivate},
        {521, L"RollPaperExecutive", InPrivate}, {522, L"RollPaperUSB", InPrivate}, {523, L"RollPaperUSC", InPrivate},
        {557, L"Fanfold10x11", InPrivate}, {558, L"Fanfold12x11", InPrivate}, {560, L"Fanfold15x4in", InPrivate},
        {561, L"Fanfold15x4D5", InPrivate}, {562, L"Fanfold15x4D6", InPrivate}, {563, L"Fanfold15x5", InPrivate},
        {564, L"Fanfold15x5D5", InPrivate}, {565, L"Fanfold15x5D6", InPrivate}, {566, L"Fanfold15x6", InPrivate},
        {567, L"Fanfold15x6D5", InPrivate}, {568, L"Fanfold15x6D6", InPrivate}, {569, L"Fanfold15x7", InPrivate},
        {570, L"Fanfold15x7D5", InPrivate}, {571, L"Fanfold15x8", InPrivate}, {572, L"Fanfold15x8D5", InPrivate},
        {573, L"Fanfold15x9", InPrivate}, {574, L"Fanfold15x10", InPrivate}, {575, L"Fanfold15x10P3", InPrivate},
        {576, L"Fanfold15x10P4", InPrivate}, {577, L"Fanfold15x10D5", InPrivate}, {578, L"Fanfold15x11", InPrivate},
        {579, L"Fanfold15x11P3", InPrivate}, {580, L"Fanfold15x11P4", InPrivate}, {581, L"Fanfold15x11P5", InPrivate},
        {582, L"Fanfold15x11P6", InPrivate}, {583, L"Fanfold15x12", InPrivate}, {584, L"Fanfold15x12P4", InPrivate},
        {585, L"Fanfold15x13", InPrivate}, {586, L"Fanfold15x13P4", InPrivate}, {587, L"Fanfold15x14", InPrivate},
        {588, L"Fanfold15x14P4", InPrivate}, {600, L"SuperB0", InPrivate}, {604, L"SuperA0", InPrivate},
        {607, L"PaperZenbai", InPrivate}, {608, L"PaperDaizen", InPrivate}, {609, L"PaperZenshi", InPrivate},
        {612, L"PaperA1Plus", InPrivate}, {613, L"Paper44x36", InPrivate}, {614, L"Paper30x24", InPrivate},
        {616, L"Paper60x90", InPrivate}, {617, L"Paper40x60", InPrivate}, {618, L"Paper30x45", InPrivate},
        {619, L"Paper16x20", InPrivate}, {620, L"Paper30x40", InPrivate}, {622, L"Paper17x24", InPrivate},
        {652, L"JISB1Rotated", InPrivate}, {1024, L"KKPaper4x6", InPrivate}, {1025, L"KKPaper11x14", InPrivate},
    };
    // The first list has 96 rows and the loop adds 44, so the tail begins at index 140 with value
    // 507, and its 65 rows bring the table to 205.
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

// The order of the tables themselves is free, because OptionRows finds each by name; only the rows
// inside a table must keep their order. A table added to the code needs an entry here too, as the
// number of tables is compared.
std::vector<ReferenceTable> ReferenceTables() {
    using M = CVXInkQueryMatching;
    // Rows follow the arrays and not the numbers: duplex lists 3 before 2 and collation 1 before
    // 0. The name None is 1 for ConstrainedOptions and ColorManagementOptions but 2 for
    // BorderlessOptions, so a slot that searched another table would give a wrong number and be
    // caught.
    return {
        {L"SelectionTypeOptions", {{1, L"PickOne", InKeywords}, {2, L"PickMany", InKeywords}},
         &M::SelectionTypeOption, nullptr},
        {L"ConstrainedOptions",
         {{1, L"None", InKeywords}, {2, L"PrintTicketSettings", InKeywords}, {3, L"AdminSettings", InKeywords},
          {4, L"DeviceSettings", InKeywords}},
         &M::ConstrainedOption, nullptr},
        {L"OrientationOptions",
         {{1, L"Portrait", InKeywords}, {2, L"Landscape", InKeywords}, {3, L"ReversePortrait", InKeywords},
          {4, L"ReverseLandscape", InKeywords}},
         &M::OrientationOption, &M::OrientationValue},
        {L"CollateOptions", {{1, L"Collated", InKeywords}, {0, L"Uncollated", InKeywords}}, &M::CollateOption,
         &M::CollateValue},
        {L"OutputColorOptions",
         {{1, L"Monochrome", InKeywords}, {2, L"Color", InKeywords}, {3, L"AdvancedBlackAndWhite", InPrivate}},
         &M::OutputColorOption, &M::OutputColorValue},
        {L"ColorManagementOptions",
         {{1, L"None", InKeywords}, {4, L"Device", InKeywords}, {3, L"Driver", InKeywords}, {2, L"System", InKeywords}},
         &M::ColorManagementOption, &M::ColorManagementValue},
        {L"ICMRenderingIntentOptions",
         {{4, L"AbsoluteColorimetric", InKeywords}, {3, L"RelativeColorimetric", InKeywords},
          {2, L"Photographs", InKeywords}, {1, L"BusinessGraphics", InKeywords}},
         &M::ICMRenderingIntentOption, &M::ICMRenderingIntentValue},
        {L"BorderlessOptions", {{1, L"Borderless", InKeywords}, {2, L"None", InKeywords}}, &M::BorderlessOption,
         &M::BorderlessValue},
        {L"OutputQualityOptions",
         {{0, L"Level0", InPrivate}, {1, L"Level1", InPrivate}, {2, L"Level2", InPrivate}, {3, L"Level3", InPrivate},
          {4, L"Level4", InPrivate}, {5, L"Level5", InPrivate}, {6, L"Level6", InPrivate}, {7, L"Level7", InPrivate},
          {8, L"Level8", InPrivate}, {9, L"Level9", InPrivate}, {999, L"AdvancedSetting", InPrivate}},
         &M::OutputQualityOption, &M::OutputQualityValue},
        {L"DuplexOptions",
         {{1, L"OneSided", InKeywords}, {3, L"TwoSidedShortEdge", InKeywords}, {2, L"TwoSidedLongEdge", InKeywords}},
         &M::DuplexOption, &M::DuplexValue},
        {L"DestinationColorProfileOptions",
         {{0, L"DriverConfiguration", InKeywords}, {1, L"Application", InKeywords}}, &M::DestinationColorProfileOption,
         &M::DestinationColorProfileValue},
        {L"InputBinOptions", InputBinRows(), &M::InputBinOption, &M::InputBinValue},
        {L"MediaTypeOptions", MediaTypeRows(), &M::MediaTypeOption, &M::MediaTypeValue},
        {L"MediaSizeOptions", MediaSizeRows(), &M::MediaSizeOption, &M::MediaSizeValue},
    };
}

// Copies each wide character into one char, which keeps ASCII text such as the names in these
// tables and would mangle anything beyond it. Its results only label failures; the comparisons
// themselves are made on the wide text.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Finds the code's table by the text of its name, so the order of AllOptionTables does not matter
// to the caller. The name must not be null, since a wstring is compared with it.
const NamedOptionTable* CodeTable(const wchar_t* name) {
    // Taken by reference because the address of the element is returned; the address of a copy
    // made by the loop would be dead once the function ends.
    for (const NamedOptionTable& table : AllOptionTables())
        if (std::wstring(table.name) == name) return &table;
    // A name the code does not have gives null, which the caller must check before it reads the
    // table.
    return nullptr;
}

}  // namespace

// The order of application, each keyword in its own namespace.
TEST(KeywordReference, KeywordRows) {
    // Rows are told apart by namespace: the published keywords one, the
    // driver's own and the black-point-compensation one.
    ASSERT_STREQ(kPskUri, L"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords");
    // The rows below take their URIs from these same constants, so two equal constants would let a
    // row in the wrong namespace pass. The three inequalities cover each pair; the literal above
    // pins kPskUri itself, which comparing a constant with itself could not do.
    ASSERT_STRNE(kPrivateUri, kPskUri);
    ASSERT_STRNE(kBpeUri, kPskUri);
    ASSERT_STRNE(kBpeUri, kPrivateUri);
    // Indexes run from 1 to 18 without a gap, and each is checked in both directions: index to
    // name, then name to index.
    const struct {
        int index;
        const wchar_t* name;
        ReferenceSpace space;
    } rows[] = {
        {1, L"PageDevmodeSnapshot", InPrivate},
        {2, L"PageInputBin", InKeywords},
        {3, L"PageBorderless", InKeywords},
        {4, L"PageOutputColor", InKeywords},
        {5, L"PageMediaType", InKeywords},
        {6, L"PageOutputQuality", InKeywords},
        {7, L"PageMediaSize", InKeywords},
        {8, L"JobDuplexAllDocumentsContiguously", InKeywords},
        {9, L"PageColorManagement", InKeywords},
        {10, L"PageICMRenderingIntent", InKeywords},
        {11, L"JobCollateAllDocuments", InKeywords},
        {12, L"PageOrientation", InKeywords},
        {13, L"PageDestinationColorProfile", InKeywords},
        {14, L"JobBPECalibrationDue", InBpe},
        {15, L"JobBPELastCalibration", InBpe},
        {16, L"JobAPPrinterUtilityPath", InBpe},
        {17, L"JobCopiesAllDocuments", InKeywords},
        {18, L"PageImageableSize", InKeywords},
    };
    // Needs no handler or ticket: the keyword table is asked through a default-constructed object.
    CVXInkQueryPrintTicket query;
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        // A new, empty name for each row, so a call that reported success without writing could
        // not pass on the answer left by the row before.
        QName at;
        // An assertion, because after a failed call the name holds nothing worth comparing. It
        // ends the whole test at that row, and the trace tells which row it was.
        ASSERT_EQ(query.KeywordAt(row.index, &at), S_OK);
        // Name and namespace are compared together: index 2 must give PageInputBin under kPskUri,
        // not the same word under kPrivateUri.
        EXPECT_EQ(at, QName(row.name, UriOf(row.space)));
        // The way back, asked with the expected spelling and not with what KeywordAt returned, so
        // an error in one direction cannot hide one in the other.
        EXPECT_EQ(query.KeywordIndex(row.name, UriOf(row.space)), row.index);
    }
    // Index 19 must fail, which pins the end of the table: a keyword appended to the code without
    // a row above shows up here.
    QName beyond;
    EXPECT_EQ(query.KeywordAt(19, &beyond), E_FAIL);
}

// Each table's rows in array order, and each through its own slots of the
// query object both ways.
TEST(KeywordReference, OptionRows) {
    // One object answers for all the tables; each slot picks the table it searches.
    CVXInkQueryMatching matching;
    // Held in a local for the whole test, because the loop keeps references to its rows and passes
    // pointers to their text.
    const std::vector<ReferenceTable> tables = ReferenceTables();
    // Each expected table is looked up by name below, which would not notice an extra one in the
    // code; the equal count does.
    ASSERT_EQ(AllOptionTables().size(), tables.size());
    for (const ReferenceTable& reference : tables) {
        // Names the table in the failures that follow, and the trace inside the row loop adds the
        // option, so a failing check tells both.
        SCOPED_TRACE(Narrow(reference.name));
        const NamedOptionTable* code = CodeTable(reference.name);
        // Stops before the null pointer of a missing table would be read.
        ASSERT_NE(code, nullptr);
        // Must hold before the loop starts: the code's rows are a plain array indexed by r, and a
        // shorter one would be read past its end. The cast matches the table's signed count.
        ASSERT_EQ(code->table.count, static_cast<int>(reference.rows.size()));
        // The checks inside do not stop the test, so one run reports each row that differs and not
        // just the first.
        for (size_t r = 0; r < reference.rows.size(); ++r) {
            const ReferenceRow& row = reference.rows[r];
            // The same index on both sides, so two swapped rows are reported even though a lookup
            // by value or name would still find them.
            const OptionEntry& entry = code->table.rows[r];
            SCOPED_TRACE(Narrow(row.name));
            EXPECT_EQ(entry.value, row.value) << "row " << r;
            // Compares the characters and not the pointers, as the entry's text and the expected
            // string are stored apart.
            EXPECT_STREQ(entry.name, row.name.c_str()) << "row " << r;
            EXPECT_STREQ(entry.ns, UriOf(row.space)) << "row " << r;

            // Starts as a name that no table holds, so a slot that returned S_OK without writing
            // its result would be seen.
            QName option(L"unchanged", L"");
            // The brackets around the member access are needed, because a call binds tighter than
            // the .* operator.
            EXPECT_EQ((matching.*reference.toOption)(row.value, &option), S_OK);
            EXPECT_EQ(option, QName(row.name, UriOf(row.space)));
            // SelectionTypeOptions and ConstrainedOptions end here, with their rows and
            // value-to-option slot already checked. Calling through the null pointer would be
            // undefined.
            if (reference.toValue == nullptr) continue;
            // Built from the expected row and not from the option returned above, so a wrong
            // answer there does not carry over into the reverse lookup.
            const QName asWritten(row.name, UriOf(row.space));
            // No row has this value, so an output left untouched cannot pass for a result.
            int value = -12345;
            // For duplex, for example, 3 gave TwoSidedShortEdge above, and TwoSidedShortEdge must
            // give 3 again here.
            EXPECT_EQ((matching.*reference.toValue)(&asWritten, &value), S_OK);
            EXPECT_EQ(value, row.value);
        }
    }
}
