// Paper records of the settings object: the record of a paper id for the
// current source, in the model's paper table or among the user papers.
#include "Data.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// The source bits a lookup kind tests for source index s: 1 the upper bit
// of its pair, 2 the lower one, any other kind either.
DWORD LookupMask(int kind, int sourceIndex) {
    if (sourceIndex < 0 || sourceIndex > 15) return 0;
    const DWORD pair = kind == 1 ? 2 : kind == 2 ? 1 : 3;
    return pair << (2 * sourceIndex);
}

// The first of count records that matches, into index (0 when none).
template <class Matches>
int FindRecord(int count, int* index, Matches matches) {
    for (int i = 0; i < count; ++i) {
        if (!matches(i)) continue;
        if (index != nullptr) *index = i;
        return 1;
    }
    if (index != nullptr) *index = 0;
    return 0;
}

}  // namespace

int CData::GetPaperRecordA(int kind, int paperId, int* index) {
    return PaperRecordForSource(kind, paperId, GetPriv324(), index);
}

int CData::GetPaperRecordB(int kind, int paperId, int* index) {
    return UserPaperRecordForSource(kind, paperId, GetPriv324(), index);
}

int CData::PaperRecordForSource(int kind, int paperId, int sourceIndex, int* index) {
    const DWORD mask = LookupMask(kind, sourceIndex);
    return FindRecord(PaperTableCount(), index,
                      [&](int i) { return IsPaperIdAt(paperId, i) && TestDat1Flags16(i, mask); });
}

int CData::UserPaperRecordForSource(int kind, int paperId, int sourceIndex, int* index) {
    const DWORD mask = LookupMask(kind, sourceIndex);
    return FindRecord(UserPaperCount(), index, [&](int j) {
        return FieldOf(&CUcf::GetPaperField0, j) == paperId && TestPaperFlags16(j, mask);
    });
}

// ------------------------------------------------------------ margin sets

namespace {

constexpr int kCustomPaperId = 256;
constexpr int kMarginSetSize = 16;

enum { kLeft, kTop, kRight, kBottom };

// a x b / d in 64 bits, truncated toward zero; false for d = 0 (a value
// that a record or the DEVMODE gives can be 0).
bool Divide(long long a, long long b, long long d, long long& out) {
    if (d == 0) return false;
    out = a * b / d;
    return true;
}

}  // namespace

int CData::GetPaperFieldByKind(int choice, int paperIndex, int* out) {
    if (out == nullptr) return 0;
    *out = 0;
    switch (choice) {
        case 1: return GetDat1Field34(paperIndex, out);
        case 2: return GetDat1Field36(paperIndex, out);
        case 3: return GetDat1Field38(paperIndex, out);
        case 4: return GetDat1Field40(paperIndex, out);
        default: return GetDat1Field32(paperIndex, out);
    }
}

int CData::GetMarginSetIndex(int* out, int paperIndex, int builtIn) {
    if (!TestInfoFlags20(info20::kMarginChoice))
        return builtIn == 1 ? GetDat1Field32(paperIndex, out) : GetPaperField32(paperIndex, out);
    const int choice = GetPriv476();
    if (builtIn == 1) return GetPaperFieldByKind(choice, paperIndex, out);
    switch (choice) {
        case 1: return GetPaperField34(paperIndex, out);
        case 2: return GetPaperField36(paperIndex, out);
        case 3: return GetPaperField38(paperIndex, out);
        case 4: return GetPaperField40(paperIndex, out);
        default: return GetPaperField32(paperIndex, out);
    }
}

// The margin choice of the paper in force: the output paper while the page
// is fitted or scaled to it.
int CData::GetPaperMarginChoice() {
    const int paperId = TestPrivFlags888(0xA) ? GetPriv778() : GetPaperSize();
    int index = 0, value = 0;
    if (GetPaperRecordA(2, paperId, &index))
        GetDat1Field24(index, &value);
    else if (GetPaperRecordB(2, paperId, &index))
        GetPaperField24(index, &value);
    else
        return 0;
    return (value & 0xF) != 0 ? (value & 0xF) - 1 : 0;
}

void CData::ApplyPaperMarginChoice() { SetPriv476(GetPaperMarginChoice()); }

int CData::GetOutputPaperMargins(void* out, int size) {
    int index = 0, builtIn = 1;
    if (!GetPaperRecordA(2, GetPriv778(), &index)) {
        if (!GetPaperRecordB(2, GetPriv778(), &index)) return 0;
        builtIn = 0;
    }
    int set = 0;
    GetMarginSetIndex(&set, index, builtIn);
    GetDat2Record(set, out, size);
    return 0;
}

int CData::GetPaperField48Margins(int paperIndex, void* out) {
    if (out == nullptr) return 0;
    int set = 0;
    if (!ReadDat1Field48(paperIndex, &set)) set = 0;
    return GetDat2Record(set, out, kMarginSetSize);
}

// The output paper's record with lookup kind 0: the paper table first.
int CData::TestCurrentPaperFlags20(DWORD mask) {
    int index = 0;
    if (GetPaperRecordA(0, GetPriv778(), &index)) return TestDat1Flags20(index, mask);
    if (GetPaperRecordB(0, GetPriv778(), &index)) return TestPaperFlags20(index, mask);
    return 0;
}

int CData::GetCurrentPaperField(int* out) {
    int index = 0;
    if (GetPaperRecordA(0, GetPriv778(), &index)) return GetDat1Field46(index, out);
    if (GetPaperRecordB(0, GetPriv778(), &index)) return GetPaperField46(index, out);
    return 0;
}

// ------------------------------------------------------------ extents and areas

// Width and length of a paper in 1/360 inch. 0 (nothing written) when a
// resolution it must divide by is 0.
int CData::GetPaperExtent(int paperId, int* out) {
    if (out == nullptr) return 0;
    int width = 0, length = 0;
    bool found = true;
    if (paperId == kCustomPaperId) {
        if (TestPrivFlags888(1) && GetPaperSize() == kCustomPaperId) {
            const int set = FieldOf(TestPrivFlags884(2) ? &CCfgDat::GetDat1Field30 : &CCfgDat::GetDat1Field28, 0);
            int margins[4] = {};
            GetDat2Record(set, margins, kMarginSetSize);
            int page[2], resolution[2], outputMargins[4], additions[4];
            GetPriv808Pair(page);
            GetPriv784Pair(resolution);
            GetPrivBlock816(outputMargins);
            GetPrivBlock832(additions);
            long long e, f;
            if (!Divide(static_cast<long long>(page[0]) + additions[kLeft] + additions[kRight] -
                            outputMargins[kLeft] - outputMargins[kRight],
                        360, resolution[0], e) ||
                !Divide(static_cast<long long>(page[1]) + additions[kTop] + additions[kBottom] -
                            outputMargins[kTop] - outputMargins[kBottom],
                        360, resolution[1], f))
                return 0;
            width = static_cast<int>(margins[kLeft] + margins[kRight] + e);
            length = static_cast<int>(margins[kTop] + margins[kBottom] + f);
        } else {
            const int divisor = (GetPriv776() & 1) ? 254 : 100;
            width = static_cast<int>(static_cast<long long>(GetPriv768()) * 360 / divisor);
            length = static_cast<int>(static_cast<long long>(GetPriv772()) * 360 / divisor);
        }
    } else {
        int index = 0, size[2] = {};
        if (GetPaperRecordA(0, paperId, &index)) {
            GetDat1Qword8(index, size, sizeof size);
        } else if (GetPaperRecordB(0, paperId, &index)) {
            GetPaperQword8(index, size, sizeof size);
            const int divisor = TestPaperFlags4(index, 1) ? 254 : 100;
            size[0] = static_cast<int>(static_cast<long long>(size[0]) * 360 / divisor);
            size[1] = static_cast<int>(static_cast<long long>(size[1]) * 360 / divisor);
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
    if (TestPrivFlags468(8)) {
        int margins[4] = {};
        GetOutputPaperMargins(margins, kMarginSetSize);
        out[0] += margins[kLeft] + margins[kRight];
    }
    return 1;
}

// The widest printable width in 0.1 mm: the roll's for a roll source in
// roll mode, else the source record's, which holds it in 1/360 inch.
int CData::GetSourceMaxWidth(int sourceIndex) {
    const int current = FieldOf(&CCfgDat::GetDat3Field0, GetPriv324());
    int width;
    if (TestInfoFlags28(info28::kRollPaper | info28::kBorderlessExtension) && (current == 530 || current == 531) &&
        TestPrivFlags468(4))
        width = FieldOf(&CCfgDat::GetLfpField4, GetPriv762());
    else
        width = FieldOf(&CCfgDat::GetDat3Field48, sourceIndex);
    return static_cast<int>((static_cast<long long>(width) * 254 + 180) / 360);
}

void CData::UpdateAreaFlag512(int limit) {
    int extent[2] = {};
    GetPaperExtent(GetPriv778(), extent);
    int margins[4] = {};
    GetOutputPaperMargins(margins, kMarginSetSize);
    const long long width = (static_cast<long long>(extent[0]) - margins[kLeft] - margins[kRight]) * 254 + 180;
    const long long length = (static_cast<long long>(extent[1]) - margins[kTop] - margins[kBottom]) * 254 + 180;
    const long long pw = width / 360, ph = length / 360;
    SetPrivFlags460(0x200, pw < ph && TestPrivFlags468(4) && ph <= limit ? 1 : 0);
}

// The scale that fits the document page to the output paper; nothing
// changes while a resolution or the scaled page is 0.
void CData::RecomputeScaleFromArea() {
    if (!TestPrivFlags888(2)) return;
    int page[2], resolution[2], margins[4], additions[4];
    GetPriv808Pair(page);
    GetPriv784Pair(resolution);
    GetPrivBlock816(margins);
    GetPrivBlock832(additions);
    const long long h = GetPriv852(), v = GetPriv848();
    long long gx, gy;
    if (h == 0 || v == 0 ||
        !Divide(static_cast<long long>(page[0]) + additions[kLeft] + additions[kRight] - margins[kRight] - margins[kLeft],
                360, resolution[0], gx) ||
        !Divide(static_cast<long long>(page[1]) + additions[kTop] + additions[kBottom] - margins[kBottom] -
                    margins[kTop],
                360, resolution[1], gy))
        return;
    const short sx = static_cast<short>((gx * 100 + h / 2) / h);
    const short sy = static_cast<short>((gy * 100 + v / 2) / v);
    SetPriv892(sx < sy ? sx : sy);
}

// ------------------------------------------------------------ watermark

// A watermark index must lie within the watermark file's records.
void CData::ValidateWatermark() {
    if (!IsExtraOptionOn()) return;
    const int index = GetPriv904();
    int marks = 0, presets = 0, extra = 0;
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
    SelectWatermark(index);
    SetWatermarkStyle(1);
}

void CData::SelectWatermark(int index) {
    const WORD mark = static_cast<WORD>(index);
    auto copy = [&](int (CWat::*get)(WORD, int*), void (CDevMode::*set)(int)) {
        int value = 0;
        (this->*get)(mark, &value);
        (this->*set)(value);
    };
    SetPriv904(index);
    copy(&CWat::GetField122, &CDevMode::SetPriv906);
    BYTE rectangle[kMarginSetSize] = {};
    GetBlock126(mark, rectangle, sizeof rectangle);
    SetPrivBlock912(rectangle);
    copy(&CWat::GetField426, &CDevMode::SetPriv932);
    int style = 0;
    GetField124(mark, &style);
    SetWatermarkStyle(style);
    DWORD color = 0;
    if (CWat::GetColor(mark, &color, sizeof color) == 1) SetPriv928(color);
    copy(&CWat::GetField440, &CDevMode::SetPriv934);
    copy(&CWat::GetAspectRatio, &CDevMode::SetPriv936);
}

void CData::SetWatermarkStyle(int style) {
    DWORD word = static_cast<DWORD>(style);
    if (style == 1) {
        int kind = 0;
        const int index = GetPriv904();
        if (index < 0 || !GetField6(static_cast<WORD>(index), &kind)) kind = 0;
        word |= kind == 0 ? 2 : kind == 1 ? 4 : 8;
    }
    SetPriv908(word);
}

int CData::GetWatermarkAspectRatio(const BYTE* record, int index) {
    int marks = 0;
    if (!GetMarkCount(&marks)) return 0;
    return ComputeAspectRatio(record, index);
}
