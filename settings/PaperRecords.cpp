// Paper records of the settings object: the record of a paper id for the
// current source, in the model's paper table or among the user papers.
#include "Data.h"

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
    const DWORD mask = LookupMask(kind, GetPriv324());
    return FindRecord(PaperTableCount(), index,
                      [&](int i) { return IsPaperIdAt(paperId, i) && TestDat1Flags16(i, mask); });
}

int CData::GetPaperRecordB(int kind, int paperId, int* index) {
    const DWORD mask = LookupMask(kind, GetPriv324());
    return FindRecord(UserPaperCount(), index, [&](int j) {
        return FieldOf(&CUcf::GetPaperField0, j) == paperId && TestPaperFlags16(j, mask);
    });
}
