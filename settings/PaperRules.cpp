// Paper rules that the queries rely on: the source's default paper and the
// paper kinds.
#include "Data.h"

namespace {

constexpr int kCustomPaperId = 256;

}  // namespace

int CData::GetDefaultPaperIndexForSource() {
    const int kinds = IsMetricLocale() ? 1 : 2;
    const DWORD bit = GetSourceBit();
    const int papers = PaperTableCount();
    int first = -1;
    for (int i = 0; i < papers; ++i) {
        if (!IsPaperForSourceBits(i, bit)) continue;
        if (IsCapabilitySet(i, kinds)) return i;
        if (first < 0) first = i;
    }
    return first < 0 ? 0 : first;
}

int CData::GetPaperKind() {
    const int index = GetPriv322();
    const int builtIn = PaperTableCount();
    if (index >= 0 && index < builtIn) return FieldOf(&CCfgDat::GetDat1Field6, index);
    if (index >= builtIn && index - builtIn <= UserPaperCount()) return FieldOf(&CUcf::GetPaperField6, index - builtIn);
    for (int i = 0; i < builtIn; ++i)
        if (IsPaperIdAt(kCustomPaperId, i)) return FieldOf(&CCfgDat::GetDat1Field6, i);
    return 0;
}

int CData::GetOutputPaperKind() {
    const int paperId = GetPriv778();
    const int builtIn = PaperTableCount();
    for (int i = 0; i < builtIn; ++i)
        if (IsPaperIdAt(paperId, i)) return FieldOf(&CCfgDat::GetDat1Field6, i);
    const int users = UserPaperCount();
    for (int j = 0; j < users; ++j)
        if (FieldOf(&CUcf::GetPaperField0, j) == paperId) return FieldOf(&CUcf::GetPaperField6, j);
    return 0;
}

// Comes with the print area; until then no size is given.
int CData::GetDefaultPaperDimensions(int*, int*) { return 0; }
