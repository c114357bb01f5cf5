// Paper records of the settings object: the record of a paper id for the
// current source, in the model's paper table or among the user papers.
#include "Data.h"
#include "modeldata/CfgDatFlags.h"
#include "Units.h"

using namespace cfgflags;

namespace {

// Values the record's bits named here must keep.
static_assert(dmflags::layout::kFit == 0x2);

// The source bits a lookup kind tests for source index s: 1 the upper bit
// of its pair, 2 the lower one, any other kind either.
DWORD LookupMask(int kind, int sourceIndex) {
    // A shift by 32 or more would be undefined for a DWORD, so an index past 15 gets an empty
    // mask, as does a negative one.
    if (sourceIndex < 0 || sourceIndex > 15) return 0;
    const DWORD pair = kind == 1 ? 2 : kind == 2 ? 1 : 3;
    // For source index 3, kind 1 gives 2 << 6 = 0x80, kind 2 gives 0x40 and any other kind 0xC0.
    // Index 15 shifts by 30, which still fits both bits.
    return pair << (2 * sourceIndex);
}

// The first of count records that matches, into index (0 when none).
template <class Matches>
int FindRecord(int count, int* index, Matches matches) {
    // The lowest matching index wins, so the order of the table decides between records that share
    // an id.
    for (int i = 0; i < count; ++i) {
        if (!matches(i)) continue;
        if (index != nullptr) *index = i;
        return 1;
    }
    // Index 0 is also a real record, so a caller must judge by the return value and not by the
    // index.
    if (index != nullptr) *index = 0;
    return 0;
}

}  // namespace

// The index counts within the model's table. The one GetPaperRecordB returns counts within the
// user papers, so the two must not be mixed.
int CData::GetPaperRecordA(int kind, int paperId, int* index) {
    return PaperRecordForSource(kind, paperId, GetSourceTableIndex(), index);
}

int CData::GetPaperRecordB(int kind, int paperId, int* index) {
    return UserPaperRecordForSource(kind, paperId, GetSourceTableIndex(), index);
}

// Id and source bits must match on the same record. A record with the right id but the wrong
// source is passed over and the search goes on, so one id may have different records for different
// sources.
int CData::PaperRecordForSource(int kind, int paperId, int sourceIndex, int* index) {
    const DWORD mask = LookupMask(kind, sourceIndex);
    return FindRecord(PaperTableCount(), index,
                      [&](int i) { return IsPaperIdAt(paperId, i) && TestPaperSourceBits(i, mask); });
}

int CData::UserPaperRecordForSource(int kind, int paperId, int sourceIndex, int* index) {
    const DWORD mask = LookupMask(kind, sourceIndex);
    return FindRecord(UserPaperCount(), index, [&](int j) {
        return FieldOf(&CUcf::GetUserPaperId, j) == paperId && TestUserPaperSourceMask(j, mask);
    });
}

// ------------------------------------------------------------ margin sets

namespace {

// Size in bytes of one margin set: four 32-bit values, in the order of the enum below.
constexpr int kMarginSetSize = 16;

enum { kLeft, kTop, kRight, kBottom };

// Device dots as 1/360 inch, cut toward zero; false for a resolution of 0
// (a value that a record or the DEVMODE gives can be 0).
bool CheckedDotsFromDeviceDots(long long deviceDots, long long resolution, long long& out) {
    // At a resolution of 600, 1201 device dots are 720.6 units and come out as 720. On false, out
    // keeps its old content and must not be used.
    if (resolution == 0) return false;
    out = DotsFromDeviceDots(deviceDots, resolution, Rounding::Down);
    return true;
}

}  // namespace

// A choice outside 1 to 4 takes the set of choice 0. The output is zeroed before the reader runs,
// so no old value of the caller's survives a reader that writes nothing.
int CData::GetPaperFieldByKind(int choice, int paperIndex, int* out) {
    if (out == nullptr) return 0;
    *out = 0;
    switch (choice) {
        case 1: return GetPaperMarginSetForChoice1(paperIndex, out);
        case 2: return GetPaperMarginSetForChoice2(paperIndex, out);
        case 3: return GetPaperMarginSetForChoice3(paperIndex, out);
        case 4: return GetPaperMarginSetForChoice4(paperIndex, out);
        default: return GetPaperMarginSetForChoice0(paperIndex, out);
    }
}

// The index must belong to the table that builtIn names: 1 means the model's papers, any other
// value the user papers. A model without the margin choice feature uses choice 0, whatever choice
// is stored.
int CData::GetMarginSetIndex(int* out, int paperIndex, int builtIn) {
    if (!TestModelFeatures(model_features::kMarginChoice))
        return builtIn == 1 ? GetPaperMarginSetForChoice0(paperIndex, out) : GetUserPaperMarginSetForChoice0(paperIndex, out);
    const int choice = GetMarginChoice();
    if (builtIn == 1) return GetPaperFieldByKind(choice, paperIndex, out);
    switch (choice) {
        case 1: return GetUserPaperMarginSetForChoice1(paperIndex, out);
        case 2: return GetUserPaperMarginSetForChoice2(paperIndex, out);
        case 3: return GetUserPaperMarginSetForChoice3(paperIndex, out);
        case 4: return GetUserPaperMarginSetForChoice4(paperIndex, out);
        default: return GetUserPaperMarginSetForChoice0(paperIndex, out);
    }
}

// The layout flag comes from this object even when the ids come from another one, as in
// MergeOutputPaper.
int CData::LaidOutPaperId(int outputPaper, int documentPaper) {
    return TestLayoutFlags(dmflags::layout::kScaled) ? outputPaper : documentPaper;
}

// The margin choice of the paper the page is laid out on.
int CData::GetPaperMarginChoice() {
    const int paperId = LaidOutPaperId(GetOutputPaper(), GetPaperSize());
    int index = 0, value = 0;
    // Kind 2 tests the lower source bit. User papers are searched when the model's table has no
    // match, and a paper found in neither gives choice 0.
    if (GetPaperRecordA(2, paperId, &index))
        GetPaperChoiceWord(index, &value);
    else if (GetPaperRecordB(2, paperId, &index))
        GetUserPaperChoiceWord(index, &value);
    else
        return 0;
    // The low four bits hold the choice plus one: 0x23 gives 3 and so choice 2. Both 0 and 1 give
    // choice 0.
    return (value & 0xF) != 0 ? (value & 0xF) - 1 : 0;
}

void CData::ApplyPaperMarginChoice() { SetMarginChoice(GetPaperMarginChoice()); }

// The result is 0 whether or not a paper is found, and out is not written when none is. Callers
// therefore zero their buffer first and read the margins from it without looking at the result.
int CData::GetOutputPaperMargins(void* out, int size) {
    int index = 0, builtIn = 1;
    if (!GetPaperRecordA(2, GetOutputPaper(), &index)) {
        if (!GetPaperRecordB(2, GetOutputPaper(), &index)) return 0;
        builtIn = 0;
    }
    int set = 0;
    GetMarginSetIndex(&set, index, builtIn);
    GetMarginSetRecord(set, out, size);
    return 0;
}

int CData::GetPaperExpansionMargins(int paperIndex, void* out) {
    if (out == nullptr) return 0;
    int set = 0;
    // A paper without a readable expansion set falls back to margin set 0.
    if (!ReadPaperExpansionMarginSet(paperIndex, &set)) set = 0;
    return GetMarginSetRecord(set, out, kMarginSetSize);
}

// The output paper's record with lookup kind 0: the paper table first.
int CData::TestOutputPaperIdFlags(DWORD mask) {
    int index = 0;
    if (GetPaperRecordA(0, GetOutputPaper(), &index)) return TestPaperRecordFlags(index, mask);
    if (GetPaperRecordB(0, GetOutputPaper(), &index)) return TestUserPaperFlags(index, mask);
    return 0;
}

// When neither table has the output paper, out is left as it was and the result is 0.
int CData::GetOutputPaperIdPrintOption(int* out) {
    int index = 0;
    if (GetPaperRecordA(0, GetOutputPaper(), &index)) return GetPaperPrintOption(index, out);
    if (GetPaperRecordB(0, GetOutputPaper(), &index)) return GetUserPaperPrintOption(index, out);
    return 0;
}

// ------------------------------------------------------------ extents and areas

// Width and length of a paper in 1/360 inch. 0 (nothing written) when a
// resolution it must divide by is 0.
int CData::GetPaperExtent(int paperId, int* out) {
    // A paper id found in neither table still returns 1 and leaves out unwritten, so a caller that
    // may ask for such an id has to zero the array first, as UpdateAcrossRoll does.
    if (out == nullptr) return 0;
    int width = 0, length = 0;
    bool found = true;
    if (paperId == kCustomPaperId) {
        // When the document paper is custom and a separate output paper is in force, the custom
        // size is worked back from the output page. Otherwise it is the free size that the user
        // entered.
        if (TestLayoutFlags(dmflags::layout::kOutputPaper) && GetPaperSize() == kCustomPaperId) {
            const int set = FieldOf(TestPrintOptions(dmflags::print_options::kRotatedMargins) ? &CCfgDat::GetPaperRotatedMarginSet : &CCfgDat::GetPaperMarginSet, 0);
            int margins[4] = {};
            GetMarginSetRecord(set, margins, kMarginSetSize);
            int page[2], resolution[2], outputMargins[4], additions[4];
            GetOutputPageSize(page);
            GetResolution(resolution);
            GetOutputMargins(outputMargins);
            GetBindingAdditions(additions);
            long long e, f;
            // The first operand is widened so that the whole sum is done in 64 bits. With a page
            // of 4800 dots, no additions and margins of 100 on each side, 4600 dots at 600 per
            // inch give 2760.
            if (!CheckedDotsFromDeviceDots(static_cast<long long>(page[0]) + additions[kLeft] + additions[kRight] -
                                               outputMargins[kLeft] - outputMargins[kRight],
                                           resolution[0], e) ||
                !CheckedDotsFromDeviceDots(static_cast<long long>(page[1]) + additions[kTop] + additions[kBottom] -
                                               outputMargins[kTop] - outputMargins[kBottom],
                                           resolution[1], f))
                return 0;
            // The margin set is already in 1/360 inch, so it is added after the conversion and not
            // before.
            width = static_cast<int>(margins[kLeft] + margins[kRight] + e);
            length = static_cast<int>(margins[kTop] + margins[kBottom] + f);
        } else {
            // Bit 0 of the unit tells 0.1 mm from 0.01 inch. A free width of 850 in inch units
            // becomes 3060.
            const bool metric = (GetUnit() & 1) != 0;
            width = static_cast<int>(DotsFromPaperUnit(GetFreeWidth(), metric, Rounding::Down));
            length = static_cast<int>(DotsFromPaperUnit(GetFreeLength(), metric, Rounding::Down));
        }
    } else {
        int index = 0, size[2] = {};
        if (GetPaperRecordA(0, paperId, &index)) {
            GetPaperRecordSize(index, size, sizeof size);
        } else if (GetPaperRecordB(0, paperId, &index)) {
            GetUserPaperExtent(index, size, sizeof size);
            // A user paper is converted by the unit stored in its own record, which may differ
            // from the unit in force in the settings.
            const bool metric = TestUserPaperUnit(index, 1) != 0;
            size[0] = static_cast<int>(DotsFromPaperUnit(size[0], metric, Rounding::Down));
            size[1] = static_cast<int>(DotsFromPaperUnit(size[1], metric, Rounding::Down));
        } else {
            found = false;
        }
        width = size[0];
        length = size[1];
    }
    if (found) {
        out[0] = width;
        out[1] = length;
    }
    // The added margins are those of the output paper, whichever paper id was asked for.
    // UpdateAcrossRoll subtracts the same margins again, so there the addition cancels out.
    if (TestOptionWord(dmflags::option_word::kNoWidthMargins)) {
        int margins[4] = {};
        GetOutputPaperMargins(margins, kMarginSetSize);
        out[0] += margins[kLeft] + margins[kRight];
    }
    return 1;
}

// The widest printable width in 0.1 mm: the roll's for a roll source in
// roll mode, else the source record's, which holds it in 1/360 inch.
int CData::GetSourceMaxWidth(int sourceIndex) {
    // The roll test looks at the source in force. The sourceIndex argument matters only when the
    // width comes from a source record.
    const int current = FieldOf(&CCfgDat::GetSourceRecordId, GetSourceTableIndex());
    int width;
    if (TestModelHardware(model_hardware::kRollPaper | model_hardware::kBorderlessExtension) && (current == 530 || current == 531) &&
        TestOptionWord(dmflags::option_word::kRollMode))
        width = FieldOf(&CCfgDat::GetRollPrintableWidth, GetRollIndex());
    else
        width = FieldOf(&CCfgDat::GetSourcePrintableWidth, sourceIndex);
    // A width of 3600, ten inches, becomes 2540.
    return MmFrom360(width);
}

void CData::UpdateAcrossRoll(int limit) {
    int extent[2] = {};
    GetPaperExtent(GetOutputPaper(), extent);
    int margins[4] = {};
    GetOutputPaperMargins(margins, kMarginSetSize);
    const long long pw = MmFrom360(static_cast<long long>(extent[0]) - margins[kLeft] - margins[kRight]);
    const long long ph = MmFrom360(static_cast<long long>(extent[1]) - margins[kTop] - margins[kBottom]);
    // The option is set when the printable page is narrower than it is long, roll mode is on and
    // the length is within limit, which is in 0.1 mm. With a limit of 3290, 2100 by 2970 sets it
    // and 2970 by 4200 clears it.
    ChangeJobOptions(dmflags::job::kAcrossRoll, pw < ph && TestOptionWord(dmflags::option_word::kRollMode) && ph <= limit ? 1 : 0);
}

// The scale that fits the document page to the output paper; nothing
// changes while a resolution or the scaled page is 0.
void CData::RecomputeScaleFromArea() {
    if (!TestLayoutFlags(dmflags::layout::kFit)) return;
    int page[2], resolution[2], margins[4], additions[4];
    GetOutputPageSize(page);
    GetResolution(resolution);
    GetOutputMargins(margins);
    GetBindingAdditions(additions);
    const long long h = GetDocumentPageHeight(), v = GetDocumentPageWidth();
    long long gx, gy;
    // These tests come before the divisions below, and a failure leaves the stored scale as it
    // was.
    if (h == 0 || v == 0 ||
        !CheckedDotsFromDeviceDots(static_cast<long long>(page[0]) + additions[kLeft] + additions[kRight] -
                                       margins[kRight] - margins[kLeft],
                                   resolution[0], gx) ||
        !CheckedDotsFromDeviceDots(static_cast<long long>(page[1]) + additions[kTop] + additions[kBottom] -
                                       margins[kBottom] - margins[kTop],
                                   resolution[1], gy))
        return;
    // Adding half the divisor rounds to the nearest percent: 2000 over 3000 is (200000 + 1500) /
    // 3000 = 67.
    const short sx = static_cast<short>((gx * 100 + h / 2) / h);
    const short sy = static_cast<short>((gy * 100 + v / 2) / v);
    // The smaller percentage is the one at which the page fits in both directions.
    SetScalePercent(sx < sy ? sx : sy);
}

// ------------------------------------------------------------ watermark

// A watermark index must lie within the watermark file's records.
void CData::ValidateWatermark() {
    if (!IsExtraOptionOn()) return;
    const int index = GetWatermarkIndex();
    int marks = 0, presets = 0, extra = 0;
    // A negative index, an unreadable mark count or an index past the last mark turns the
    // watermark off and leaves the other watermark settings alone.
    if (index < 0 || !GetMarkCount(&marks) || index >= marks) {
        SetWatermarkStyle(0);
        return;
    }
    GetPresetCount(&presets);
    GetExtraCount(&extra);
    if (index > presets + extra) {
        SetWatermarkStyle(0);
        return;
    }
    // SelectWatermark stores the style found in the mark's record, so style 1 has to be set after
    // it to prevail.
    SelectWatermark(index);
    SetWatermarkStyle(1);
}

void CData::SelectWatermark(int index) {
    const WORD mark = static_cast<WORD>(index);
    // The value starts at 0, so a getter that writes nothing makes the setter store 0 instead of
    // keeping the previous mark's value.
    auto copy = [&](int (CWat::*get)(WORD, int*), void (CDevMode::*set)(int)) {
        int value = 0;
        (this->*get)(mark, &value);
        (this->*set)(value);
    };
    // The index goes first because SetWatermarkStyle, called below, reads it back to find the
    // mark's kind.
    SetWatermarkIndex(index);
    copy(&CWat::GetMarkPosition, &CDevMode::SetWatermarkPosition);
    BYTE rectangle[kMarginSetSize] = {};
    GetMarkRect(mark, rectangle, sizeof rectangle);
    SetWatermarkRect(rectangle);
    copy(&CWat::GetMarkSize, &CDevMode::SetWatermarkSize);
    int style = 0;
    GetMarkStyle(mark, &style);
    SetWatermarkStyle(style);
    DWORD color = 0;
    // Unlike the copied values, the colour in force is kept when the mark yields none.
    if (CWat::GetColor(mark, &color, sizeof color) == 1) SetWatermarkColor(color);
    copy(&CWat::GetMarkDensity, &CDevMode::SetWatermarkDensity);
    copy(&CWat::GetAspectRatio, &CDevMode::SetWatermarkAspect);
}

void CData::SetWatermarkStyle(int style) {
    DWORD word = static_cast<DWORD>(style);
    if (style == 1) {
        int kind = 0;
        const int index = GetWatermarkIndex();
        if (index < 0 || !GetMarkKind(static_cast<WORD>(index), &kind)) kind = 0;
        // Style 1 also carries the mark's kind: kind 0 stores 3, kind 1 stores 5 and any other
        // kind 9. Other styles are stored as passed.
        word |= kind == 0 ? 2 : kind == 1 ? 4 : 8;
    }
    SetWatermarkStyleWord(word);
}

int CData::GetWatermarkAspectRatio(const BYTE* record, int index) {
    int marks = 0;
    // The count itself is not used; the call just checks that mark records can be read.
    if (!GetMarkCount(&marks)) return 0;
    return ComputeAspectRatio(record, index);
}
