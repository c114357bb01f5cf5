// Named bits of the DEVMODE record's flag words, where what a bit does is
// known: one namespace per word. A bit whose purpose nothing states keeps
// its number where it is tested (as in CfgDatFlags.h).
#pragma once
#include <windows.h>

#include <type_traits>

namespace dmflags {
// The job-option word (byte 460) and the page-layout word (byte 888) are
// types of their own, which their accessors take: a bare number or a bit
// of another word does not compile where the word is set, changed or
// tested. Underneath each is a DWORD, in the record and in the operations'
// slots alike.
enum JobOptionWord : DWORD {};
enum LayoutWord : DWORD {};

template <class Word>
struct IsFlagWord : std::false_type {};
template <>
struct IsFlagWord<JobOptionWord> : std::true_type {};
template <>
struct IsFlagWord<LayoutWord> : std::true_type {};
template <class Word>
concept FlagWord = IsFlagWord<Word>::value;

template <FlagWord Word>
constexpr Word operator|(Word a, Word b) {
    return Word(DWORD{a} | DWORD{b});
}
template <FlagWord Word>
constexpr Word operator&(Word a, Word b) {
    return Word(DWORD{a} & DWORD{b});
}
template <FlagWord Word>
constexpr Word operator~(Word a) {
    return Word(~DWORD{a});
}
template <FlagWord Word>
constexpr Word& operator|=(Word& a, Word b) {
    return a = a | b;
}
template <FlagWord Word>
constexpr Word& operator&=(Word& a, Word b) {
    return a = a & b;
}

// Ink options (byte 428); the model's print modes and option blocks name
// the same four options 1, 2, 4 and 8.
namespace ink {
constexpr DWORD kOption1 = 0x1;
constexpr DWORD kOption2 = 0x2;
constexpr DWORD kOption4 = 0x4;
constexpr DWORD kOption8 = 0x8;
// The colour kind chosen (the settings item 20): at most one of the three,
// none for the fourth kind.
constexpr DWORD kColorKind0 = 0x200;
constexpr DWORD kColorKind1 = 0x400;
constexpr DWORD kColorKind2 = 0x800;
constexpr DWORD kColorKinds = kColorKind0 | kColorKind1 | kColorKind2;
}  // namespace ink

// Item flags (byte 436): the item record's properties, and one of the
// driver's own.
namespace item {
constexpr DWORD kSecondOutputModule = 0x20;  // the rendering side loads driver file 12, not 11
constexpr DWORD kMonoOnly = 0x800;  // a print mode that prints in black only
}  // namespace item

// Source state (byte 288).
namespace source_state {
// The job folder dialog hides its progress monitor box and keeps the
// progress monitor bit as the box was left.
constexpr DWORD kProgressFixed = 0x200;
}  // namespace source_state

// Communication word (byte 292): four bits, all on where the model has no
// bidirectional communication.
namespace comm {
constexpr DWORD kProgressHidden = 0x2;  // the job folder dialog hides its progress monitor box
constexpr DWORD kNoAdjustRequest = 0x4;  // the printer adjustment asks the printer for nothing
}  // namespace comm

// Media adjustment state (byte 415).
namespace media_adjust {
constexpr DWORD kDone = 0x1;  // the user has set the media adjustment
}  // namespace media_adjust

// Option flags (byte 456).
namespace option {
constexpr DWORD kJobFolderFlag = 0x1;  // shown, never changed, by the job folder dialog
constexpr DWORD kBorderlessSource = 0x4;
constexpr DWORD kReversed = 0x100;            // the page turned by half a turn
constexpr DWORD kOutputPaperReversed = 0x800;  // the output paper turns it once more
constexpr DWORD kOutputPaperKind3 = 0x1000;
}  // namespace option

// Job options (byte 460).
namespace job {
constexpr JobOptionWord kNoUserPapersOnPartner{0x4};  // a partner source lists no user papers
// The job folder dialog's option check box (on in the defaults), and its
// three further boxes.
constexpr JobOptionWord kJobFolderOption{0x10};
constexpr JobOptionWord kJobFolderExtra1{0x800};
constexpr JobOptionWord kJobFolderExtra2{0x8000};
constexpr JobOptionWord kJobFolderExtra3{0x10000};
constexpr JobOptionWord kNetworkPrinter{0x20};  // a job to a network or WSD printer
constexpr JobOptionWord kProgressMonitor{0x40};
constexpr JobOptionWord kPreview{0x80};  // held by the preview marker at byte 964
// The page lies across the roll: taller than wide, and its length within
// the roll's printable width.
constexpr JobOptionWord kAcrossRoll{0x200};
// The layout page's option check box; on by default on models with the
// capability (cfgflags::model_capabilities::kJobFlag4000).
constexpr JobOptionWord kLayoutOption{0x4000};
}  // namespace job

// Pre-print status word (byte 464): what the printer's status says before
// a job; the caller's record asks for the ink and page-position checks.
namespace preprint {
constexpr DWORD kHeadCheck = 0x8;             // a head check is due
constexpr DWORD kBinNotForSource = 0x20;      // the bin information says 1, the source does not suit it
constexpr DWORD kInkCheck = 0x40;             // asked for, and still open
constexpr DWORD kInkOut = 0x80;               // the first ink-level half is 0
constexpr DWORD kStacker = 0x100;             // the stacker reports 2
constexpr DWORD kPagePosition = 0x200;        // asked for, and as asked
constexpr DWORD kPagePositionUnasked = 0x400; // reported but not asked for
constexpr DWORD kOverTemperature = 0x1000;
constexpr DWORD kStatusTool = 0x2000;         // the status tool is there and the platen item has 0x2
constexpr DWORD kBinNotForSource2 = 0x4000;   // the bin information says 2, the source does not suit it
constexpr DWORD kPaperRemain = 0x8000;
}  // namespace preprint

// Option word (byte 468): the borderless directions and the roll.
// The paper page reads its first bit as two-sided printing switched on, and
// its fourth as the third two-sided mode offered.
namespace option_word {
constexpr DWORD kNoLengthMargins = 0x1;  // top and bottom margins 0
constexpr DWORD kRollMode = 0x4;
constexpr DWORD kNoWidthMargins = 0x8;   // left and right margins 0
}  // namespace option_word

// Source options (byte 472): the paper page's two-sided mode, none without
// the first bit, the second or third with both.
namespace source_options {
constexpr DWORD kTwoSidedModeA = 0x1;
constexpr DWORD kTwoSidedModeB = 0x2;
}  // namespace source_options

// Poster options (byte 880): the marks wanted in one of two styles, and the
// poster dialog open.
namespace poster {
constexpr DWORD kMarkStyle1 = 0x1;
constexpr DWORD kMarkStyle2 = 0x2;
constexpr DWORD kDialogOpen = 0x4;
constexpr DWORD kMarksWanted = 0x8;
}  // namespace poster

// Print options (byte 884): how the margins of the paper record are taken.
namespace print_options {
constexpr DWORD kEvenSides = 0x1;       // left and right both take the larger
constexpr DWORD kRotatedMargins = 0x2;  // the margin set of the turned paper
}  // namespace print_options

// Page-layout flags (byte 888).
namespace layout {
constexpr LayoutWord kOutputPaper{0x1};  // the output paper differs from the document's
// Fitted to the output paper: the first fit bit is the one tested, and
// fitting sets both.
constexpr LayoutWord kFit{0x2};
constexpr LayoutWord kFitToPage = kFit | LayoutWord{0x4};
constexpr LayoutWord kPercentage{0x8};  // scaled by the percentage at byte 892
// The page is scaled: fitted to the output paper or by the percentage.
constexpr LayoutWord kScaled = kFit | kPercentage;
// Every bit of printing on another paper.
constexpr LayoutWord kScaling = kOutputPaper | kFitToPage | kPercentage;
// The layouts of a borderless-extension source, which the merge derives:
// a roll's, and a grouped source's.
constexpr LayoutWord kRollLayout{0x10};
constexpr LayoutWord kGroupedSourceLayout{0x20};
constexpr LayoutWord kSourceLayouts = kRollLayout | kGroupedSourceLayout;
constexpr LayoutWord kFurtherLayout{0x40};
// What a further layout takes away where the model or the feed has none.
constexpr LayoutWord kScalingAndFurther = kScaling | kFurtherLayout;
}  // namespace layout

// Duplex flags (byte 896): booklet or one of the two duplex layouts, which
// make the duplex states 2 and 3; the second has a second form.
namespace duplex {
constexpr DWORD kBooklet = 0x1;
constexpr DWORD kLayoutState2 = 0x4;
constexpr DWORD kMetricMargin = 0x10;  // the binding margin in 0.1 mm
constexpr DWORD kLayoutState3 = 0x20;
constexpr DWORD kLayoutState3Second = 0x40;
constexpr DWORD kOn = 0x80;
constexpr DWORD kLayouts = kLayoutState2 | kLayoutState3 | kLayoutState3Second;
constexpr DWORD kBookletAndLayouts = kBooklet | kLayouts;
}  // namespace duplex
}  // namespace dmflags
