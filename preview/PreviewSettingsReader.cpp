// What the illustration's layout reads of a settings object, gathered in
// one record.
#include "PreviewLayout.h"
#include "modeldata/CfgDatFlags.h"
#include "settings/Data.h"
#include "settings/Units.h"

namespace {

// Copies one margin record into the layout's struct, in the order left, top, right, bottom. The
// array starts at zero and the call's result is not looked at, so words the call does not write
// read as margins of 0.
PreviewMargins MarginRecord(CData& data, int number) {
    int m[4] = {};
    data.GetMarginSetRecord(number, m, sizeof m);
    return {m[0], m[1], m[2], m[3]};
}

// Runs one getter of the model data, chosen by member pointer, and hands back its word. The
// getter's own return value is dropped; a getter that writes nothing gives 0, which callers cannot
// tell from a stored 0.
int Field(CData& data, int (CCfgDat::*get)(int, int*), int index) {
    int value = 0;
    (data.*get)(index, &value);
    return value;
}

// The same for the user paper getters. They belong to another class, and a member pointer type
// names its class, so one plain function cannot take both kinds.
int UserField(CData& data, int (CUcf::*get)(int, int*), int index) {
    int value = 0;
    (data.*get)(index, &value);
    return value;
}

}  // namespace

// Fills the record from scratch, so nothing of an earlier paper stays in it. With an id in neither
// table, found stays false and sizes, margins and source bits are 0; custom depends on the id
// alone and is set either way.
void ReadPreviewPaper(CData& data, int paperId, PreviewPaper& paper) {
    paper = PreviewPaper{};
    paper.custom = paperId == kCustomPaperId;
    int index = 0;
    // The model table is asked first, so an id present in both tables gives the model paper. The
    // index counts within the table that answered and must go only to that table's getters.
    if (data.GetPaperRecordA(0, paperId, &index)) {
        paper.found = true;
        paper.shape = Field(data, &CCfgDat::GetPaperRecordKind, index);
        int size[2] = {};
        data.GetPaperRecordSize(index, size, sizeof size);
        paper.width = size[0];
        paper.length = size[1];
        paper.margins = MarginRecord(data, Field(data, &CCfgDat::GetPaperMarginSet, index));
        paper.rotatedMargins = MarginRecord(data, Field(data, &CCfgDat::GetPaperRotatedMarginSet, index));
        paper.sourceBits = static_cast<DWORD>(Field(data, &CCfgDat::GetPaperSourceBits, index));
        int number = 0;
        // The last argument goes with the table the index came from: 1 for a model paper here, 0
        // for a user paper below. Swapping them would look the index up on the wrong side.
        data.GetMarginSetIndex(&number, index, 1);
        paper.sizeMargins = MarginRecord(data, number);
    } else if (data.GetPaperRecordB(0, paperId, &index)) {
        // Only this branch sets user and unitWord; for a model paper both keep the false and 0 of
        // the reset.
        paper.found = paper.user = true;
        paper.unitWord = UserField(data, &CUcf::GetUserPaperUnit, index);
        paper.shape = UserField(data, &CUcf::GetUserPaperLandscape, index);
        int size[2] = {};
        data.GetUserPaperExtent(index, size, sizeof size);
        paper.width = size[0];
        paper.length = size[1];
        paper.margins = MarginRecord(data, UserField(data, &CUcf::GetUserPaperMarginSet, index));
        paper.rotatedMargins = MarginRecord(data, UserField(data, &CUcf::GetUserPaperRotatedMarginSet, index));
        paper.sourceBits = static_cast<DWORD>(UserField(data, &CUcf::GetUserPaperSourceMask, index));
        int number = 0;
        data.GetMarginSetIndex(&number, index, 0);
        paper.sizeMargins = MarginRecord(data, number);
    }
}

// Takes a full copy of the settings, after which the layout no longer needs the settings object. A
// later change to the settings shows only after another call.
void ReadPreviewSettings(CData& data, PreviewSettings& s) {
    s = PreviewSettings{};
    const int outputId = data.GetOutputPaper();
    const int documentId = data.GetPaperSize();
    ReadPreviewPaper(data, outputId, s.output);
    ReadPreviewPaper(data, documentId, s.document);
    s.samePaper = outputId == documentId;
    // The user size in tenths of a millimetre.
    const bool metricSize = data.GetUnit() & 1;
    // Both sides are converted with the same unit flag and rounded down, so the converted size is
    // never larger than the one entered.
    s.customWidth = MmFromPaperUnit(data.GetFreeWidth(), metricSize, Rounding::Down);
    s.customLength = MmFromPaperUnit(data.GetFreeLength(), metricSize, Rounding::Down);
    s.orientation = data.GetOrientation();
    s.multiPage = data.GetMultiPageWord();
    s.printOptions = data.GetPrintOptions();
    s.layoutFlags = data.GetLayoutFlags();
    s.scale = data.GetScalePercent();
    s.bindingMargin = data.GetBindingMargin();
    s.metricUnits = data.IsMetricUnits() != 0;
    s.mirrored = data.IsPageRotated180() != 0;
    s.duplexSheet = data.IsBookletDuplex() != 0;
    s.bindingLeft = data.IsBindingEdgeLeft() != 0;
    // At most one binding edge is set: left wins over right, and right over top. If the left and
    // right tests would both hold, only bindingLeft becomes true; all three may be false.
    s.bindingRight = !s.bindingLeft && data.IsBindingEdgeRight() != 0;
    s.bindingTop = !s.bindingLeft && !s.bindingRight && data.IsBindingEdgeTop() != 0;
    s.borderlessWide = data.TestOptionWord(dmflags::option_word::kNoWidthMargins) != 0;
    s.borderlessTopBottom = data.TestOptionWord(dmflags::option_word::kNoLengthMargins) != 0;
    s.borderlessAll = data.TestOptionFlags(dmflags::option::kBorderlessSource) != 0;

    // The search ends at the first record whose id is the current source, so a repeated id gives
    // the lower index. With no match the index stays -1 and sourceWidest stays 0.
    s.sourceIndex = -1;
    int sources = 0;
    data.GetSourceRecordCount(&sources);
    const int source = data.GetDefaultSource();
    for (int i = 0; i < sources && s.sourceIndex < 0; ++i)
        if (Field(data, &CCfgDat::GetSourceRecordId, i) == source) s.sourceIndex = i;
    if (s.sourceIndex >= 0) s.sourceWidest = Field(data, &CCfgDat::GetSourcePrintableWidth, s.sourceIndex);

    // One buffer serves all four pairs, so each has to be copied out before the next call
    // overwrites it. The margin block below is reused in the same way.
    int pair[2] = {};
    data.GetResolution(pair);
    s.resolution = {pair[0], pair[1]};
    data.GetEffectiveResolution(pair);
    s.effectiveResolution = {pair[0], pair[1]};
    data.GetOutputPageSize(pair);
    s.outputPage = {pair[0], pair[1]};
    data.GetDocumentPageSize(pair);
    s.documentPage = {pair[0], pair[1]};
    int block[4] = {};
    data.GetOutputMargins(block);
    s.outputPageMargins = {block[0], block[1], block[2], block[3]};
    data.GetDocumentMargins(block);
    s.documentPageMargins = {block[0], block[1], block[2], block[3]};
}

namespace {

// Puts the given paper in place of both the output and the document paper. It must follow the full
// read, which would otherwise overwrite the two records; the other fields stay as the settings
// give them.
void WithPaper(CData& data, int paperId, PreviewSettings& s) {
    ReadPreviewSettings(data, s);
    ReadPreviewPaper(data, paperId, s.output);
    s.document = s.output;
}

}  // namespace

// Each of these overloads reads the settings anew into a local record and passes it to the
// overload that does the arithmetic, so nothing is kept between calls but the layout itself.
void LayoutPaperRect(CData& data, int paperId, PreviewLayout& layout) {
    PreviewSettings s;
    WithPaper(data, paperId, s);
    LayoutPaperRect(s, layout);
}

void LayoutPrintableRect(CData& data, int paperId, PreviewLayout& layout) {
    PreviewSettings s;
    WithPaper(data, paperId, s);
    LayoutPrintableRect(s, layout);
}

void LayoutSourcePaperRect(CData& data, int paperId, PreviewLayout& layout) {
    PreviewSettings s;
    WithPaper(data, paperId, s);
    LayoutSourcePaperRect(s, layout);
}
