// Partner sources: the feed the paper page's partner check box switches
// to, and the sources that share a feed group.
#include "Data.h"
#include "SourcePairs.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

constexpr DWORD kPairGroups[] = {source_b::kGroup80, source_b::kGroup40, source_b::kGroup10};

// The first source of a name number, or -1.
int SourceNamed(CData& data, int nameNumber) {
    int count = 0;
    data.GetSourceRecordCount(&count);
    for (int s = 0; s < count; ++s) {
        int name = 0;
        if (data.GetSourceNameNumber(s, &name) && name == nameNumber) return s;
    }
    return -1;
}

}  // namespace

int CData::AreSourcesPaired(int first, int second) {
    const int count = SourceCount();
    if (first < 0 || second < 0 || first >= count || second >= count) return 0;
    const DWORD b1 = SourceFlagsB(first), b2 = SourceFlagsB(second);
    for (DWORD group : kPairGroups)
        if ((b1 & group) && (b2 & group)) return 1;
    return 0;
}

// A partner the model has no source for is no partner.
int CData::GetPartnerSourceId(int nameNumber) {
    const int partner = PairedSourceNameNumber(nameNumber);
    return partner != nameNumber && SourceNamed(*this, partner) >= 0 ? partner : nameNumber;
}

int CData::GetPartnerSourceIndex() {
    const int current = GetSourceTableIndex();
    const int name = FieldOf(&CCfgDat::GetSourceNameNumber, current);
    const int partner = GetPartnerSourceId(name);
    const int found = partner != name ? SourceNamed(*this, partner) : -1;
    return found >= 0 ? found : current;
}
