/*
 * Translates between the numbers the driver uses for keywords and options and their qualified
 * names in a Print Schema document. An option table pairs values with a name and a namespace, and
 * CVXInkQueryMatching searches it in either direction. The keyword list gives a keyword its
 * position, counted from 1, which serves other classes as its identity and as its rank in the
 * order of applying. The tables are constants, so lookups need no set-up and share no changing
 * state. A search that finds nothing reports E_FAIL, -1 or null pointers.
 */
#include "KeywordTables.h"

#include <cwchar>

#include "Namespaces.h"

namespace {

// Option tables: rows in the order every search walks them.
constexpr const wchar_t* kPsk = kPskUri;
// The namespace is half of every match. Moving a row between kPsk and kPriv makes its former
// qualified name unknown to OptionToValue.
constexpr const wchar_t* kPriv = kPrivateUri;

// PickOne has to keep value 1, which StartOptions sets through kSelectionPickOne. There is no row
// for 0, the value of a handler whose list was never started.
constexpr OptionEntry kSelectionTypeOptions[] = {
    {1, L"PickOne", kPsk}, {2, L"PickMany", kPsk},
};
// None has to keep value 1: kConstrainedNone and the default of KeywordOption::constrained both
// depend on it.
constexpr OptionEntry kConstrainedOptions[] = {
    {1, L"None", kPsk}, {2, L"PrintTicketSettings", kPsk}, {3, L"AdminSettings", kPsk},
    {4, L"DeviceSettings", kPsk},
};
// The reversed directions have values of their own, 3 and 4, not a flag added to 1 and 2. A test
// for 2 alone therefore misses ReverseLandscape.
constexpr OptionEntry kOrientationOptions[] = {
    {1, L"Portrait", kPsk}, {2, L"Landscape", kPsk}, {3, L"ReversePortrait", kPsk}, {4, L"ReverseLandscape", kPsk},
};
// Uncollated is 0, a real option value. Callers have to judge a lookup by its HRESULT and not by
// whether the value is zero.
constexpr OptionEntry kCollateOptions[] = {
    {1, L"Collated", kPsk}, {0, L"Uncollated", kPsk},
};
// AdvancedBlackAndWhite is known only in the private namespace; the same name under kPskUri is not
// found.
constexpr OptionEntry kOutputColorOptions[] = {
    {1, L"Monochrome", kPsk}, {2, L"Color", kPsk}, {3, L"AdvancedBlackAndWhite", kPriv},
};
// The position of a row says nothing about its value: the rows run 1, 4, 3, 2, so value 2 is found
// last, as System.
constexpr OptionEntry kColorManagementOptions[] = {
    {1, L"None", kPsk}, {4, L"Device", kPsk}, {3, L"Driver", kPsk}, {2, L"System", kPsk},
};
// Listed in falling order of value: 4 is found in the first row and 1 in the last.
constexpr OptionEntry kICMRenderingIntentOptions[] = {
    {4, L"AbsoluteColorimetric", kPsk}, {3, L"RelativeColorimetric", kPsk}, {2, L"Photographs", kPsk},
    {1, L"BusinessGraphics", kPsk},
};
// None is 2 in this table but 1 among the colour management and constrained options, so a name has
// a value only together with its table.
constexpr OptionEntry kBorderlessOptions[] = {
    {1, L"Borderless", kPsk}, {2, L"None", kPsk},
};
// For 0 to 9 the digit in the name equals the value. AdvancedSetting at 999 breaks the run, so a
// value cannot serve as an index into the rows.
constexpr OptionEntry kOutputQualityOptions[] = {
    {0, L"Level0", kPriv}, {1, L"Level1", kPriv}, {2, L"Level2", kPriv}, {3, L"Level3", kPriv},
    {4, L"Level4", kPriv}, {5, L"Level5", kPriv}, {6, L"Level6", kPriv}, {7, L"Level7", kPriv},
    {8, L"Level8", kPriv}, {9, L"Level9", kPriv}, {999, L"AdvancedSetting", kPriv},
};
// The short edge is 3 and the long edge is 2, although the short edge is listed first. Swapping
// the two values would turn the back of each sheet the wrong way round.
constexpr OptionEntry kDuplexOptions[] = {
    {1, L"OneSided", kPsk}, {3, L"TwoSidedShortEdge", kPsk}, {2, L"TwoSidedLongEdge", kPsk},
};
// As with collation, 0 is a valid value here: DriverConfiguration, not a missing choice.
constexpr OptionEntry kDestinationColorProfileOptions[] = {
    {0, L"DriverConfiguration", kPsk}, {1, L"Application", kPsk},
};
// Values have gaps, for example between 263 and 267, and a bin number in a gap gives E_FAIL, so
// the Feature writers leave that bin out. Names are matched letter for letter, RolllPaper4in and
// RaarTrim included; respelling one makes tickets that carry the present name unreadable. A name
// may recur in another table with another value: RollPaperA4 is 516 as a bin but 507 as a media
// size.
constexpr OptionEntry kInputBinOptions[] = {
    {15, L"AutoSelect", kPsk}, {4, L"Manual", kPsk}, {14, L"Cassette", kPsk}, {8, L"Tractor", kPsk},
    {7, L"AutoSheetFeeder", kPsk}, {256, L"RollPaper", kPriv}, {257, L"RollPaperBorderless", kPriv},
    {258, L"ASFBorderless", kPriv}, {259, L"ASF4SBorderless", kPriv}, {260, L"RollPaper8D3in", kPriv},
    {261, L"RolllPaper4in", kPriv}, {262, L"RollPaperTrim8D3in", kPriv}, {263, L"RollPaperTrim4in", kPriv},
    {267, L"PhotoAlbum", kPriv}, {268, L"TrimPhotoAlbum", kPriv}, {269, L"ManualCDDVD", kPriv},
    {270, L"ManualTrimPhotoAlbum", kPriv}, {271, L"Rear", kPriv}, {272, L"RaarTrim", kPriv},
    {273, L"RollSlot", kPriv}, {274, L"RollSlotTrim", kPriv}, {512, L"RollPaper44in", kPriv},
    {513, L"ManualFeedBanner", kPriv}, {514, L"RollPaper24in", kPriv}, {515, L"RollPaperSuperA3", kPriv},
    {516, L"RollPaperA4", kPriv}, {517, L"RollPaper22in", kPriv}, {518, L"RollPaperB1", kPriv},
    {530, L"RollPaperLFP", kPriv}, {531, L"RollPaperLFPBorderless", kPriv},
};
// A Stock name repeats its value, so 257 is Stock257. The number 353 lies inside that run but
// belongs to EnvelopePlain, so there is no Stock353. Other numbers have no row at all: 301 gives
// E_FAIL, and a medium with that value is left out of the capabilities. A new medium needs a row
// here before it can appear in a ticket.
constexpr OptionEntry kMediaTypeOptions[] = {
    {1, L"Plain", kPsk}, {2, L"Transparency", kPsk}, {258, L"Photographic", kPsk},
    {259, L"PhotographicFilm", kPsk}, {261, L"BackPrintFilm", kPsk}, {266, L"TShirtTransfer", kPsk},
    {267, L"PhotographicMatte", kPsk}, {268, L"PhotographicSemiGloss", kPsk},
    {272, L"PhotographicHighGloss", kPsk}, {273, L"PhotographicGlossy", kPsk}, {274, L"Archival", kPsk},
    {275, L"PhotographicSatin", kPsk}, {353, L"EnvelopePlain", kPsk}, {257, L"Stock257", kPriv},
    {260, L"Stock260", kPriv}, {262, L"Stock262", kPriv}, {264, L"Stock264", kPriv}, {271, L"Stock271", kPriv},
    {276, L"Stock276", kPriv}, {277, L"Stock277", kPriv}, {278, L"Stock278", kPriv}, {279, L"Stock279", kPriv},
    {280, L"Stock280", kPriv}, {281, L"Stock281", kPriv}, {282, L"Stock282", kPriv}, {283, L"Stock283", kPriv},
    {284, L"Stock284", kPriv}, {285, L"Stock285", kPriv}, {286, L"Stock286", kPriv}, {287, L"Stock287", kPriv},
    {288, L"Stock288", kPriv}, {289, L"Stock289", kPriv}, {290, L"Stock290", kPriv}, {291, L"Stock291", kPriv},
    {292, L"Stock292", kPriv}, {293, L"Stock293", kPriv}, {294, L"Stock294", kPriv}, {295, L"Stock295", kPriv},
    {299, L"Stock299", kPriv}, {300, L"Stock300", kPriv}, {302, L"Stock302", kPriv}, {303, L"Stock303", kPriv},
    {304, L"Stock304", kPriv}, {305, L"Stock305", kPriv}, {306, L"Stock306", kPriv}, {307, L"Stock307", kPriv},
    {308, L"Stock308", kPriv}, {309, L"Stock309", kPriv}, {310, L"Stock310", kPriv}, {311, L"Stock311", kPriv},
    {312, L"Stock312", kPriv}, {313, L"Stock313", kPriv}, {314, L"Stock314", kPriv}, {315, L"Stock315", kPriv},
    {316, L"Stock316", kPriv}, {317, L"Stock317", kPriv}, {318, L"Stock318", kPriv}, {319, L"Stock319", kPriv},
    {320, L"Stock320", kPriv}, {321, L"Stock321", kPriv}, {322, L"Stock322", kPriv}, {323, L"Stock323", kPriv},
    {324, L"Stock324", kPriv}, {325, L"Stock325", kPriv}, {326, L"Stock326", kPriv}, {327, L"Stock327", kPriv},
    {328, L"Stock328", kPriv}, {329, L"Stock329", kPriv}, {330, L"Stock330", kPriv}, {331, L"Stock331", kPriv},
    {332, L"Stock332", kPriv}, {333, L"Stock333", kPriv}, {334, L"Stock334", kPriv}, {335, L"Stock335", kPriv},
    {336, L"Stock336", kPriv}, {337, L"Stock337", kPriv}, {338, L"Stock338", kPriv}, {339, L"Stock339", kPriv},
    {340, L"Stock340", kPriv}, {341, L"Stock341", kPriv}, {342, L"Stock342", kPriv}, {343, L"Stock343", kPriv},
    {344, L"Stock344", kPriv}, {345, L"Stock345", kPriv}, {346, L"Stock346", kPriv}, {347, L"Stock347", kPriv},
    {348, L"Stock348", kPriv}, {349, L"Stock349", kPriv}, {350, L"Stock350", kPriv}, {351, L"Stock351", kPriv},
    {352, L"Stock352", kPriv}, {354, L"Stock354", kPriv}, {355, L"Stock355", kPriv}, {356, L"Stock356", kPriv},
    {357, L"Stock357", kPriv}, {358, L"Stock358", kPriv}, {359, L"Stock359", kPriv}, {360, L"Stock360", kPriv},
    {361, L"Stock361", kPriv}, {362, L"Stock362", kPriv}, {363, L"Stock363", kPriv}, {364, L"Stock364", kPriv},
};
// Two runs follow a rule that helps when checking rows: from 427 to 470 the last number of the
// name is the value less 426, so 470 is LongPaper17x44; from 357 to 378 it is 50 times the value
// less 356, so 378 is LongPaper420x1100. Then 379 breaks the rule with LongPaper420x1117. The code
// searches rows and never calculates a name. Values have meaning only within their table: 257 is
// ISOA2 here, Stock257 among media types and RollPaperBorderless among input bins.
constexpr OptionEntry kMediaSizeOptions[] = {
    {1, L"NorthAmericaLetter", kPsk}, {5, L"NorthAmericaLegal", kPsk}, {7, L"NorthAmericaExecutive", kPsk},
    {8, L"ISOA3", kPsk}, {9, L"ISOA4", kPsk}, {11, L"ISOA5", kPsk}, {12, L"JISB4", kPsk}, {13, L"JISB5", kPsk},
    {20, L"NorthAmericaNumber10Envelope", kPsk}, {27, L"ISODLEnvelope", kPsk}, {28, L"ISOC5Envelope", kPsk},
    {31, L"ISOC6Envelope", kPsk}, {256, L"CustomMediaSize", kPsk}, {257, L"ISOA2", kPsk},
    {258, L"OtherMetricA3Plus", kPsk}, {259, L"JISB3", kPsk}, {260, L"ISOA6", kPsk},
    {261, L"NorthAmericaCSheet", kPsk}, {262, L"NorthAmericaTabloid", kPsk}, {263, L"JapanHagakiPostcard", kPsk},
    {264, L"JapanDoubleHagakiPostcard", kPsk}, {266, L"NorthAmericaStatement", kPsk},
    {272, L"JapanChou3Envelope", kPsk}, {273, L"JapanChou4Envelope", kPsk}, {274, L"JapanYou1Envelope", kPsk},
    {275, L"JapanYou2Envelope", kPsk}, {276, L"JapanYou3Envelope", kPsk}, {277, L"JapanYou4Envelope", kPsk},
    {280, L"NorthAmerica4x6", kPsk}, {281, L"JapanLPhoto", kPsk}, {284, L"Japan2LPhoto", kPsk},
    {287, L"ISOA3Rotated", kPsk}, {288, L"ISOA4Rotated", kPsk}, {289, L"ISOA5Rotated", kPsk},
    {290, L"ISOA6Rotated", kPsk}, {291, L"JISB4Rotated", kPsk}, {292, L"JISB5Rotated", kPsk},
    {293, L"NorthAmericaLetterRotated", kPsk}, {297, L"CreditCard", kPsk}, {298, L"BusinessCard", kPsk},
    {305, L"NorthAmerica10x12", kPsk}, {601, L"JISB0", kPsk}, {602, L"JISB1", kPsk}, {603, L"JISB2", kPsk},
    {605, L"ISOA0", kPsk}, {606, L"ISOA1", kPsk}, {610, L"NorthAmericaESheet", kPsk},
    {611, L"NorthAmericaDSheet", kPsk}, {615, L"NorthAmerica8x10", kPsk}, {621, L"NorthAmerica11x17", kPsk},
    {623, L"NorthAmerica14x17", kPsk}, {267, L"IndexCard5x8", kPriv}, {268, L"IndexCard8x10", kPriv},
    {269, L"PhotoPaper4x6", kPriv}, {270, L"Panoramic", kPriv}, {271, L"Envelope132x220", kPriv},
    {278, L"PhotoPaper100x150", kPriv}, {279, L"PhotoPaper200x300", kPriv}, {282, L"BusinessCard89x50", kPriv},
    {283, L"JapanLPhotoRotated", kPriv}, {285, L"Fullsize4x6", kPriv}, {286, L"Paper11x14", kPriv},
    {294, L"NorthAmericaLegalRotated", kPriv}, {295, L"NorthAmericaTabloidRotated", kPriv},
    {296, L"NorthAmericaStatementRotated", kPriv}, {299, L"PhotoAlbumCoverA5", kPriv},
    {300, L"PhotoAlbumCoverL", kPriv}, {301, L"PhotoAlbumA4", kPriv}, {302, L"PhotoAlbumA5Rotated", kPriv},
    {303, L"PhotoAlbumLRotated", kPriv}, {304, L"PhotoAlbum2L", kPriv}, {306, L"Paper4x7", kPriv},
    {307, L"Paper12x12", kPriv}, {357, L"LongPaper420x50", kPriv}, {358, L"LongPaper420x100", kPriv},
    {359, L"LongPaper420x150", kPriv}, {360, L"LongPaper420x200", kPriv}, {361, L"LongPaper420x250", kPriv},
    {362, L"LongPaper420x300", kPriv}, {363, L"LongPaper420x350", kPriv}, {364, L"LongPaper420x400", kPriv},
    {365, L"LongPaper420x450", kPriv}, {366, L"LongPaper420x500", kPriv}, {367, L"LongPaper420x550", kPriv},
    {368, L"LongPaper420x600", kPriv}, {369, L"LongPaper420x650", kPriv}, {370, L"LongPaper420x700", kPriv},
    {371, L"LongPaper420x750", kPriv}, {372, L"LongPaper420x800", kPriv}, {373, L"LongPaper420x850", kPriv},
    {374, L"LongPaper420x900", kPriv}, {375, L"LongPaper420x950", kPriv}, {376, L"LongPaper420x1000", kPriv},
    {377, L"LongPaper420x1050", kPriv}, {378, L"LongPaper420x1100", kPriv}, {379, L"LongPaper420x1117", kPriv},
    {427, L"LongPaper17x1", kPriv}, {428, L"LongPaper17x2", kPriv}, {429, L"LongPaper17x3", kPriv},
    {430, L"LongPaper17x4", kPriv}, {431, L"LongPaper17x5", kPriv}, {432, L"LongPaper17x6", kPriv},
    {433, L"LongPaper17x7", kPriv}, {434, L"LongPaper17x8", kPriv}, {435, L"LongPaper17x9", kPriv},
    {436, L"LongPaper17x10", kPriv}, {437, L"LongPaper17x11", kPriv}, {438, L"LongPaper17x12", kPriv},
    {439, L"LongPaper17x13", kPriv}, {440, L"LongPaper17x14", kPriv}, {441, L"LongPaper17x15", kPriv},
    {442, L"LongPaper17x16", kPriv}, {443, L"LongPaper17x17", kPriv}, {444, L"LongPaper17x18", kPriv},
    {445, L"LongPaper17x19", kPriv}, {446, L"LongPaper17x20", kPriv}, {447, L"LongPaper17x21", kPriv},
    {448, L"LongPaper17x22", kPriv}, {449, L"LongPaper17x23", kPriv}, {450, L"LongPaper17x24", kPriv},
    {451, L"LongPaper17x25", kPriv}, {452, L"LongPaper17x26", kPriv}, {453, L"LongPaper17x27", kPriv},
    {454, L"LongPaper17x28", kPriv}, {455, L"LongPaper17x29", kPriv}, {456, L"LongPaper17x30", kPriv},
    {457, L"LongPaper17x31", kPriv}, {458, L"LongPaper17x32", kPriv}, {459, L"LongPaper17x33", kPriv},
    {460, L"LongPaper17x34", kPriv}, {461, L"LongPaper17x35", kPriv}, {462, L"LongPaper17x36", kPriv},
    {463, L"LongPaper17x37", kPriv}, {464, L"LongPaper17x38", kPriv}, {465, L"LongPaper17x39", kPriv},
    {466, L"LongPaper17x40", kPriv}, {467, L"LongPaper17x41", kPriv}, {468, L"LongPaper17x42", kPriv},
    {469, L"LongPaper17x43", kPriv}, {470, L"LongPaper17x44", kPriv}, {507, L"RollPaperA4", kPriv},
    {508, L"RollPaperA4Rotated", kPriv}, {509, L"RollPaperA3", kPriv}, {510, L"RollPaperA3Plus", kPriv},
    {511, L"RollPaperA2", kPriv}, {512, L"RollPaperB5", kPriv}, {513, L"RollPaperB5Rotated", kPriv},
    {514, L"RollPaperB4", kPriv}, {515, L"RollPaperB4Rotated", kPriv}, {516, L"RollPaperB3", kPriv},
    {517, L"RollPaperLetter", kPriv}, {518, L"RollPaperLetterRotated", kPriv}, {519, L"RollPaperLegal", kPriv},
    {520, L"RollPaperStatement", kPriv}, {521, L"RollPaperExecutive", kPriv}, {522, L"RollPaperUSB", kPriv},
    {523, L"RollPaperUSC", kPriv}, {557, L"Fanfold10x11", kPriv}, {558, L"Fanfold12x11", kPriv},
    {560, L"Fanfold15x4in", kPriv}, {561, L"Fanfold15x4D5", kPriv}, {562, L"Fanfold15x4D6", kPriv},
    {563, L"Fanfold15x5", kPriv}, {564, L"Fanfold15x5D5", kPriv}, {565, L"Fanfold15x5D6", kPriv},
    {566, L"Fanfold15x6", kPriv}, {567, L"Fanfold15x6D5", kPriv}, {568, L"Fanfold15x6D6", kPriv},
    {569, L"Fanfold15x7", kPriv}, {570, L"Fanfold15x7D5", kPriv}, {571, L"Fanfold15x8", kPriv},
    {572, L"Fanfold15x8D5", kPriv}, {573, L"Fanfold15x9", kPriv}, {574, L"Fanfold15x10", kPriv},
    {575, L"Fanfold15x10P3", kPriv}, {576, L"Fanfold15x10P4", kPriv}, {577, L"Fanfold15x10D5", kPriv},
    {578, L"Fanfold15x11", kPriv}, {579, L"Fanfold15x11P3", kPriv}, {580, L"Fanfold15x11P4", kPriv},
    {581, L"Fanfold15x11P5", kPriv}, {582, L"Fanfold15x11P6", kPriv}, {583, L"Fanfold15x12", kPriv},
    {584, L"Fanfold15x12P4", kPriv}, {585, L"Fanfold15x13", kPriv}, {586, L"Fanfold15x13P4", kPriv},
    {587, L"Fanfold15x14", kPriv}, {588, L"Fanfold15x14P4", kPriv}, {600, L"SuperB0", kPriv},
    {604, L"SuperA0", kPriv}, {607, L"PaperZenbai", kPriv}, {608, L"PaperDaizen", kPriv},
    {609, L"PaperZenshi", kPriv}, {612, L"PaperA1Plus", kPriv}, {613, L"Paper44x36", kPriv},
    {614, L"Paper30x24", kPriv}, {616, L"Paper60x90", kPriv}, {617, L"Paper40x60", kPriv},
    {618, L"Paper30x45", kPriv}, {619, L"Paper16x20", kPriv}, {620, L"Paper30x40", kPriv},
    {622, L"Paper17x24", kPriv}, {652, L"JISB1Rotated", kPriv}, {1024, L"KKPaper4x6", kPriv},
    {1025, L"KKPaper11x14", kPriv},
};

// Takes the row count from the array's type, so adding a row needs no second change. The table
// holds a pointer to the rows and no copy, so the array must outlive it; those used below are
// constants of static lifetime.
template <size_t N>
constexpr OptionTable TableOf(const OptionEntry (&rows)[N]) {
    return {rows, static_cast<int>(N)};
}

// The position, counted from 1, is the keyword's index: PageDevmodeSnapshot is 1 and
// PageImageableSize is 18. The kKeyword constants must agree with these positions, and
// AppliedBefore reads the order of applying from them, so inserting or moving a row changes both.
// The number of rows must equal kKeywordCount; too few would leave null names at the end, which
// KeywordIndex would pass to wcscmp.
constexpr QNameRef kKeywords[kKeywordCount] = {
    {L"PageDevmodeSnapshot", kPrivateUri},
    {L"PageInputBin", kPskUri},
    {L"PageBorderless", kPskUri},
    {L"PageOutputColor", kPskUri},
    {L"PageMediaType", kPskUri},
    {L"PageOutputQuality", kPskUri},
    {L"PageMediaSize", kPskUri},
    {L"JobDuplexAllDocumentsContiguously", kPskUri},
    {L"PageColorManagement", kPskUri},
    {L"PageICMRenderingIntent", kPskUri},
    {L"JobCollateAllDocuments", kPskUri},
    {L"PageOrientation", kPskUri},
    {L"PageDestinationColorProfile", kPskUri},
    {L"JobBPECalibrationDue", kBpeUri},
    {L"JobBPELastCalibration", kBpeUri},
    {L"JobAPPrinterUtilityPath", kBpeUri},
    {L"JobCopiesAllDocuments", kPskUri},
    {L"PageImageableSize", kPskUri},
};

// The first entry is also the default version, so the order matters once there is more than one.
constexpr int kVersions[] = {1};
// Holds the two namespaces besides kPskUri that the tables above use.
constexpr const wchar_t* kAnnouncedNamespaces[] = {kPrivateUri, kBpeUri};

}  // namespace

// Takes the index as KeywordIndex returns it, so 2 reads kKeywords[1], PageInputBin. Both 0 and -1
// give a pair of null pointers, which callers must test before using the name.
QNameRef KeywordRow(int index) {
    if (index < 1 || index > kKeywordCount) return {nullptr, nullptr};
    return kKeywords[index - 1];
}

namespace {

// The tables again, by name, for code that walks all of them. Lookups do not read this list, so a
// table missing here still translates but does not show up in AllOptionTables().
constexpr NamedOptionTable kAllOptionTables[] = {
    {L"SelectionTypeOptions", TableOf(kSelectionTypeOptions)},
    {L"ConstrainedOptions", TableOf(kConstrainedOptions)},
    {L"OrientationOptions", TableOf(kOrientationOptions)},
    {L"CollateOptions", TableOf(kCollateOptions)},
    {L"OutputColorOptions", TableOf(kOutputColorOptions)},
    {L"ColorManagementOptions", TableOf(kColorManagementOptions)},
    {L"ICMRenderingIntentOptions", TableOf(kICMRenderingIntentOptions)},
    {L"BorderlessOptions", TableOf(kBorderlessOptions)},
    {L"OutputQualityOptions", TableOf(kOutputQualityOptions)},
    {L"DuplexOptions", TableOf(kDuplexOptions)},
    {L"DestinationColorProfileOptions", TableOf(kDestinationColorProfileOptions)},
    {L"InputBinOptions", TableOf(kInputBinOptions)},
    {L"MediaTypeOptions", TableOf(kMediaTypeOptions)},
    {L"MediaSizeOptions", TableOf(kMediaSizeOptions)},
};

}  // namespace

// The span looks at constants of static lifetime, so it can be kept without being freed.
std::span<const NamedOptionTable> AllOptionTables() { return kAllOptionTables; }

// ------------------------------------------------------------ keywords

int CVXInkQueryPrintTicket::KeywordIndex(const wchar_t* name, const wchar_t* ns) {
    if (name == nullptr || ns == nullptr) return -1;
    // Name and namespace must both match exactly, including case. PageInputBin under kPskUri is
    // found at i = 1 and returns 2; the same name under kPrivateUri returns -1.
    for (int i = 0; i < kKeywordCount; ++i)
        if (wcscmp(name, kKeywords[i].name) == 0 && wcscmp(ns, kKeywords[i].ns) == 0) return i + 1;
    return -1;
}

// The reverse of KeywordIndex, with the same count from 1. Out of range gives E_FAIL and leaves
// out unchanged.
HRESULT CVXInkQueryPrintTicket::KeywordAt(int index, QName* out) {
    if (out == nullptr || index < 1 || index > kKeywordCount) return E_FAIL;
    out->Assign(kKeywords[index - 1].name, kKeywords[index - 1].ns);
    return S_OK;
}

// Replaces the contents of out. The entries keep the table's order, so the keyword with index 2 is
// at position 1 of the vector.
HRESULT CVXInkQueryPrintTicket::AllKeywords(std::vector<QName>* out) {
    if (out == nullptr) return E_FAIL;
    out->clear();
    for (const QNameRef& row : kKeywords) out->emplace_back(row);
    return S_OK;
}

int CVXInkQueryPrintTicket::VersionCount() { return static_cast<int>(sizeof kVersions / sizeof kVersions[0]); }

// Positions count from 0 here, unlike keyword indexes. Outside the range the answer is -1, which
// is no version in the table.
int CVXInkQueryPrintTicket::VersionAt(int position) {
    return position < 0 || position >= VersionCount() ? -1 : kVersions[position];
}

// Gives 1, the first entry of kVersions.
int CVXInkQueryPrintTicket::DefaultVersion() { return VersionAt(0); }

int CVXInkQueryPrintTicket::NamespaceCount() {
    return static_cast<int>(sizeof kAnnouncedNamespaces / sizeof kAnnouncedNamespaces[0]);
}

// Position 0 gives the private namespace and 1 the BPE one; 2 or a negative position gives null,
// so a caller can also stop at null. The text is constant and must not be freed.
const wchar_t* CVXInkQueryPrintTicket::NamespaceAt(int position) {
    return position < 0 || position >= NamespaceCount() ? nullptr : kAnnouncedNamespaces[position];
}

const wchar_t* CVXInkQueryPrintTicket::PrivateNamespace() { return kPrivateUri; }

// ------------------------------------------------------------ options

HRESULT CVXInkQueryMatching::ValueToOption(const OptionEntry* table, int rows, int value, QName* out) {
    // A null argument is reported like an unknown value, so E_FAIL does not tell the two apart.
    if (out == nullptr || table == nullptr) return E_FAIL;
    // Walks the rows from the top because they are not sorted by value. With kDuplexOptions, value
    // 2 passes the rows of 1 and 3 and stops at TwoSidedLongEdge. If a value were listed twice,
    // the first row would win.
    for (int i = 0; i < rows; ++i)
        if (table[i].value == value) {
            out->Assign(table[i].name, table[i].ns);
            return S_OK;
        }
    // Reached without touching out, so the caller's name keeps its former content.
    return E_FAIL;
}

HRESULT CVXInkQueryMatching::OptionToValue(const OptionEntry* table, int rows, const QName* option, int* out) {
    if (table == nullptr || option == nullptr || out == nullptr) return E_FAIL;
    // Both parts of the name have to match the same row. AdvancedBlackAndWhite under kPrivateUri
    // gives 3, while Color under kPrivateUri finds nothing, because its row is in kPskUri.
    for (int i = 0; i < rows; ++i)
        if (option->name() == table[i].name && option->ns() == table[i].ns) {
            *out = table[i].value;
            return S_OK;
        }
    // Here too out is unchanged; a caller must not read it as a value, since 0 is a valid one in
    // several tables.
    return E_FAIL;
}

// Works only on the array itself. Given a pointer, sizeof would measure the pointer and the count
// would be wrong.
#define QZ_ROWS(table) static_cast<int>(sizeof table / sizeof table[0])

// Only this direction exists for selection types and constraints: they are written to capabilities
// and not read back here.
HRESULT CVXInkQueryMatching::SelectionTypeOption(int value, QName* out) {
    return ValueToOption(kSelectionTypeOptions, QZ_ROWS(kSelectionTypeOptions), value, out);
}

// An unknown number, such as 0, gives E_FAIL; the Feature writers then leave the Option without a
// constraint.
HRESULT CVXInkQueryMatching::ConstrainedOption(int value, QName* out) {
    return ValueToOption(kConstrainedOptions, QZ_ROWS(kConstrainedOptions), value, out);
}

// Makes both directions of one keyword from a single table, so whatever value names an option is
// also the value read back from it, as long as values and names stay unique within the table. The
// keyword argument is pasted into the function names: Orientation would give OrientationOption and
// OrientationValue.
#define QZ_MATCHING_DEFINE(keyword, table)                                          \
    HRESULT CVXInkQueryMatching::keyword##Option(int value, QName* out) {           \
        return ValueToOption(table, QZ_ROWS(table), value, out);                    \
    }                                                                               \
    HRESULT CVXInkQueryMatching::keyword##Value(const QName* option, int* out) {    \
        return OptionToValue(table, QZ_ROWS(table), option, out);                   \
    }
// Expands to one such pair of functions for each keyword listed. The tables are passed by
// identifier, so renaming one above calls for the same change in that list.
QZ_MATCHING_KEYWORDS(QZ_MATCHING_DEFINE)
#undef QZ_MATCHING_DEFINE
