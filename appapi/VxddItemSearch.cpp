// The search of the model's print items and the steps that the source,
// quality and paper commands share.
#include "VxddCommand.h"
#include "VxddForms.h"
#include "settings/Data.h"

namespace {

bool UsableClass(int klass) { return klass == 0 || klass == 6; }

}  // namespace

void CDevCommand::ListMediaOfSource(VxddListWriter& list) {
    const int source = Data().GetPriv324();
    int count = 0;
    Data().GetDat6Count(&count);
    for (int j = 0; j < count; ++j) {
        const DWORD sources = static_cast<DWORD>(Field(&CCfgDat::GetDat6Field4, j));
        if (source < 0 || source >= 16 || (sources & (1u << (2 * source))) == 0) continue;
        list.Add(Field(&CCfgDat::GetDat6Field0, j));
    }
}

int CDevCommand::WantedKind(int colorValue, bool fallback) {
    CData& d = Data();
    int kind;
    if (d.TestInfoFlags24(0x8000))
        kind = colorValue == 1 ? 0 : colorValue == 256 ? 2 : 1;
    else
        kind = d.IsValueTwo(colorValue) ? 1 : 0;
    if (fallback && d.TestInfoFlags24(0x800) && kind == 0) return -2;
    return kind;
}

bool CDevCommand::FindPrintItem(VxddItemQuery& q) {
    CData& d = Data();
    q.found = 0;
    q.matches = 0;
    int wanted = WantedKind(static_cast<int>(q.colorValue), true);
    if (wanted == -2) {
        if ((q.flags & 2) == 0) return false;
        wanted = 1;
    }
    const int source = d.GetPriv324();
    if (source < 0 || source >= 16) return false;
    const DWORD sourceBit = 1u << (2 * source);
    for (int i = q.first; i < q.end; ++i) {
        const int media = Field(&CCfgDat::GetItemField8, i);
        const int pm = d.FindPrintModeIndex(media, Field(&CCfgDat::GetItemField6, i));
        const int kind = Field(&CCfgDat::GetItemField12, i);
        if (kind != wanted) continue;
        if ((q.flags & 1) == 0 && media != q.mediaId) continue;
        if ((q.flags & 2) && !UsableClass(Field(&CCfgDat::GetItemField124, i))) continue;
        if ((q.flags & 4) && Field(&CCfgDat::GetItemField0, i) != q.selector) continue;
        if (q.flags & 8) {
            const int level = Field(&CCfgDat::GetItemField2, i);
            if (level != q.level && level != 0) continue;
        }
        const int m = d.FindMediaTypeIndexById(media);
        if ((static_cast<DWORD>(Field(&CCfgDat::GetDat6Field4, m)) & sourceBit) == 0) continue;
        if (d.TestDat3Flags8(source, 0x400000) && kind == 0 && d.TestDat6Flags8(m, 0x10000)) continue;
        if ((static_cast<DWORD>(Field(&CCfgDat::GetDat8Field16, pm)) & sourceBit) == 0) continue;
        if ((q.flags & 1) == 0) {
            q.found = static_cast<WORD>(i);
            return true;
        }
        if (q.matches == 0) q.found = static_cast<WORD>(i);
        if (q.media != nullptr) q.media->Add(media);
        ++q.matches;
    }
    return q.matches != 0;
}

bool CDevCommand::CheckItemKind(int type, int selector, int item) {
    int klass = 0;
    if (type == 4)
        Data().GetSettingField296(item, &klass);
    else
        klass = Field(&CCfgDat::GetItemField16, item);
    if (klass != 2) return true;
    if (selector == 18) return Data().TestInfoFlags24(0x200) != 0;
    return true;
}

bool CDevCommand::ApplyPrintItem(int type, int item, int selector) {
    CData& d = Data();
    int correction;
    switch (type) {
        case 1: correction = 1; break;
        case 2:
        case 4: correction = 0; break;
        case 3:
            if (!CheckItemKind(type, selector, item)) return false;
            correction = 0;
            break;
        default: return false;
    }
    d.SetColorCorrection(correction);
    int media = 0, kind = 0;
    if (type == 4) {
        d.GetSettingField288(item, &media);
        d.GetSettingField292(item, &kind);
    } else {
        media = Field(&CCfgDat::GetItemField8, item);
        kind = Field(&CCfgDat::GetItemField12, item);
    }
    // The settings hold the item in force as its record (print mode and
    // media among it); the public media field follows.
    if (type == 4)
        d.ApplyUserSetting(item);
    else
        d.ApplyItemRecord(item);
    d.SetMediaType(static_cast<DWORD>(media));
    d.SetColorMode(kind);
    d.ApplyPrintModeColor();
    d.ApplyIcmDefaults();
    d.RecomputeResolution();
    d.RecomputeMediaDefaults();
    if (d.TestInfoFlags28(0x200) && (TestSourceFlags8(0x4000) || TestSourceFlags8(0x80000))) {
        const int m = d.GetMediaTypeIndex();
        if (d.TestDat6Flags8(m, 0x2000000) && d.TestPrivFlags472(1) && !d.TestPrivFlags472(2) &&
            !d.TestPrivFlags472(8)) {
            const bool on = (Field(&CCfgDat::GetDat3Field4, d.GetPriv324()) & 2) != 0;
            d.SetPrivFlags472(1, on);
            d.SetPrivFlags472(2, on);
            d.SetPrivFlags472(8, 0);
        }
        if (d.TestDat6Flags8(m, 4)) {
            d.SetPrivFlags472(1, 0);
            d.SetPrivFlags472(2, 0);
            d.SetPrivFlags472(8, 0);
        }
    }
    ApplyMediaLayoutRule();
    return true;
}

void CDevCommand::ApplyMediaLayoutRule() {
    if (Data().TestDat6Flags8(Data().GetMediaTypeIndex(), 0x200)) Data().SetLayoutFlag4(0);
}

int CDevCommand::MaxQualityLevel() {
    int count = 0;
    Data().GetItemCountAB(&count);
    int best = 0;
    for (int i = 0; i < count; ++i) {
        if (!UsableClass(Field(&CCfgDat::GetItemField124, i))) continue;
        const int level = Field(&CCfgDat::GetItemField2, i);
        if (level > best) best = level;
    }
    return best;
}

int CDevCommand::SetQuality(int manual, int level, int media, int colorValue) {
    if (manual == 0) {
        ResetCorrectionWords();
        return kVxddOk;
    }
    if (manual != 1) return kVxddBadArgument;
    if (level < 1 || level > MaxQualityLevel()) return kVxddBadArgument;
    int count = 0;
    Data().GetItemCountAB(&count);
    VxddItemQuery q = {};
    q.flags = 2 | 8;
    q.first = 0;
    q.end = static_cast<WORD>(count);
    q.mediaId = static_cast<WORD>(media);
    bool found = false;
    for (DWORD colour : {static_cast<DWORD>(colorValue), 2ul}) {
        q.colorValue = colour;
        for (int n = level; n >= 1 && !found; --n) {
            q.level = static_cast<WORD>(n);
            found = FindPrintItem(q);
        }
        if (found) break;
    }
    if (!found) return kVxddBadArgument;
    return ApplyPrintItem(1, q.found, 0) ? kVxddOk : kVxddBadArgument;
}

void CDevCommand::ChooseFitMode() {
    CData& d = Data();
    if (d.TestInfoFlags20(0x800000)) {
        d.SetFitMode(3);
        return;
    }
    if (TestSourceFlags8(0x20000)) {
        d.SetFitMode(2);
        return;
    }
    if (d.TestInfoFlags28(0x200)) {
        const int source = d.GetDefaultSource();
        if (d.IsMediaOrSourceSpecial(source)) {
            d.SetFitMode(2);
            return;
        }
        if (d.IsSourceInList(source)) {
            d.SetFitMode(3);
            return;
        }
        if (TestMediaFlags8(0x200000)) {
            d.SetFitMode(2);
            return;
        }
    }
    if (TestPaperFlags20(0x400)) {
        const int field = PaperField46();
        if (field == 1) d.SetFitMode(3);
        else if (field == 2) d.SetFitMode(2);
    }
}
