// The search of the model's print items and the steps that the source,
// quality and paper commands share.
#include "VxddCommand.h"
#include "VxddForms.h"
#include "settings/Data.h"

namespace {

// Quality searches and the highest level share this test, so both consider the same items.
bool UsableClass(int klass) { return klass == 0 || klass == 6; }

}  // namespace

// Lists nothing when the current source is outside the 16 that a mask can describe. The source
// command calls it twice and needs the same result both times.
void CDevCommand::ListMediaOfSource(VxddListWriter& list) {
    const int source = Data().GetSourceTableIndex();
    int count = 0;
    Data().GetMediaRecordCount(&count);
    for (int j = 0; j < count; ++j) {
        const DWORD sources = static_cast<DWORD>(Field(&CCfgDat::GetMediaSourceMask, j));
        if (source < 0 || source >= 16 || (sources & (1u << (2 * source))) == 0) continue;
        list.Add(Field(&CCfgDat::GetMediaRecordId, j));
    }
}

// Models with presets map 1 to kind 0, 256 to kind 2 and the rest to 1; other models know only
// kinds 0 and 1. With fallback set, -2 reports that kind 0 is not offered.
int CDevCommand::WantedKind(int colorValue, bool fallback) {
    CData& d = Data();
    int kind;
    if (d.TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets))
        kind = colorValue == 1 ? 0 : colorValue == 256 ? 2 : 1;
    else
        kind = d.IsValueTwo(colorValue) ? 1 : 0;
    if (fallback && d.TestModelCapabilities(cfgflags::model_capabilities::kMonoAsKind2) && kind == 0) return -2;
    return kind;
}

// Walks the rows from first up to, but not including, end. Flag 1 takes any media and gathers all
// matches, 2 keeps only usable classes, 4 compares the record id with the selector, and 8 compares
// the quality level. Colour kind and current source are tested whatever the flags.
bool CDevCommand::FindPrintItem(VxddItemQuery& q) {
    CData& d = Data();
    q.found = 0;
    q.matches = 0;
    int wanted = WantedKind(static_cast<int>(q.colorValue), true);
    if (wanted == -2) {
        // Only searches with flag 2 may fall back to kind 1; the others fail.
        if ((q.flags & 2) == 0) return false;
        wanted = 1;
    }
    const int source = d.GetSourceTableIndex();
    if (source < 0 || source >= 16) return false;
    const DWORD sourceBit = 1u << (2 * source);
    for (int i = q.first; i < q.end; ++i) {
        const int media = Field(&CCfgDat::GetItemMediaId, i);
        const int pm = d.FindPrintModeIndex(media, Field(&CCfgDat::GetItemPrintModeId, i));
        const int kind = Field(&CCfgDat::GetItemColorMode, i);
        if (kind != wanted) continue;
        if ((q.flags & 1) == 0 && media != q.mediaId) continue;
        if ((q.flags & 2) && !UsableClass(Field(&CCfgDat::GetItemSettingsMode, i))) continue;
        if ((q.flags & 4) && Field(&CCfgDat::GetItemRecordId, i) != q.selector) continue;
        if (q.flags & 8) {
            const int level = Field(&CCfgDat::GetItemQualityLevel, i);
            // An item of level 0 suits whatever level was asked for.
            if (level != q.level && level != 0) continue;
        }
        const int m = d.FindMediaTypeIndexById(media);
        if ((static_cast<DWORD>(Field(&CCfgDat::GetMediaSourceMask, m)) & sourceBit) == 0) continue;
        if (d.TestSourceFlagsA(source, cfgflags::source_a::kBorderless) && kind == 0 && d.TestMediaRecordFlags(m, cfgflags::media::kColorOnBorderless)) continue;
        if ((static_cast<DWORD>(Field(&CCfgDat::GetPrintModeSourceMask, pm)) & sourceBit) == 0) continue;
        // A single-media search ends at its first hit and leaves matches at 0, so callers must go
        // by the return value.
        if ((q.flags & 1) == 0) {
            q.found = static_cast<WORD>(i);
            return true;
        }
        if (q.matches == 0) q.found = static_cast<WORD>(i);
        // Added once per matching item, so a media with several matching items appears several
        // times.
        if (q.media != nullptr) q.media->Add(media);
        ++q.matches;
    }
    return q.matches != 0;
}

// Only colour adjustment method 2 together with selector 18 depends on a model capability; other
// combinations pass.
bool CDevCommand::CheckItemKind(int type, int selector, int item) {
    int klass = 0;
    if (type == 4)
        Data().GetUserSettingColorAdjustMethod(item, &klass);
    else
        klass = Field(&CCfgDat::GetItemColorAdjustMethod, item);
    if (klass != 2) return true;
    if (selector == 18) return Data().TestModelCapabilities(0x200) != 0;
    return true;
}

// Type 4 takes the item as an index into the user settings, the other types as a row of the item
// table. Type 1 turns colour correction on; the rest turn it off.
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
    // Every refusal lies above this line, so a false result means no setting was changed.
    d.SetColorCorrection(correction);
    int media = 0, kind = 0;
    if (type == 4) {
        d.GetUserSettingMediaId(item, &media);
        d.GetUserSettingColorMode(item, &kind);
    } else {
        media = Field(&CCfgDat::GetItemMediaId, item);
        kind = Field(&CCfgDat::GetItemColorMode, item);
    }
    // The settings hold the item in force as its record (print mode and
    // media among it); the public media field follows.
    if (type == 4)
        d.ApplyUserSetting(item);
    else
        d.ApplyItemRecord(item);
    // Media and colour are set after the record is applied and before the recomputations, which
    // then start from the new values.
    d.SetMediaType(static_cast<DWORD>(media));
    d.SetColorMode(kind);
    d.ApplyPrintModeResolution();
    d.ApplyIcmDefaults();
    d.RecomputeResolution();
    d.RecomputeMediaDefaults();
    if (d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension) && (TestCurrentSourceFlagsA(cfgflags::source_a::kSpecialFeed) || TestCurrentSourceFlagsA(cfgflags::source_a::kSpecialFeedB))) {
        const int m = d.GetMediaTypeIndex();
        if (d.TestMediaRecordFlags(m, 0x2000000) && d.TestSourceOptions(1) && !d.TestSourceOptions(2) &&
            !d.TestSourceOptions(8)) {
            // One bit of the source's word decides options 1 and 2 together.
            const bool on = (Field(&CCfgDat::GetSourceUnknown4, d.GetSourceTableIndex()) & 2) != 0;
            d.ChangeSourceOptions(1, on);
            d.ChangeSourceOptions(2, on);
            d.ChangeSourceOptions(8, 0);
        }
        // Runs after the block above, so for flagged media it overrides options that were just
        // set.
        if (d.TestMediaRecordFlags(m, cfgflags::media::kClearOption472)) {
            d.ChangeSourceOptions(1, 0);
            d.ChangeSourceOptions(2, 0);
            d.ChangeSourceOptions(8, 0);
        }
    }
    ApplyMediaLayoutRule();
    return true;
}

void CDevCommand::ApplyMediaLayoutRule() {
    if (Data().TestMediaRecordFlags(Data().GetMediaTypeIndex(), cfgflags::media::kNoDuplexKind2)) Data().SetDuplexLayoutState2(0);
}

// Gives 0 when no item is usable, and SetQuality then refuses every manual level.
int CDevCommand::MaxQualityLevel() {
    int count = 0;
    Data().GetItemCountAB(&count);
    int best = 0;
    for (int i = 0; i < count; ++i) {
        if (!UsableClass(Field(&CCfgDat::GetItemSettingsMode, i))) continue;
        const int level = Field(&CCfgDat::GetItemQualityLevel, i);
        if (level > best) best = level;
    }
    return best;
}

// Takes the requested level or the nearest lower one. For level 3 and colour 1 it tries 3, 2, 1
// with colour 1, and only then 3, 2, 1 with colour 2.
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

// The first rule that applies wins: model feature, then source flag, then the borderless rules,
// and last the paper's own option. If none applies, the fit mode stays as it was.
void CDevCommand::ChooseFitMode() {
    CData& d = Data();
    if (d.TestModelFeatures(cfgflags::model_features::kPrintOption2On)) {
        d.SetFitMode(3);
        return;
    }
    if (TestCurrentSourceFlagsA(cfgflags::source_a::kPrintOption2Off)) {
        d.SetFitMode(2);
        return;
    }
    if (d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension)) {
        const int source = d.GetDefaultSource();
        // Tested before the borderless check, so a source that meets both gets mode 2.
        if (d.IsMediaOrSourceSpecial(source)) {
            d.SetFitMode(2);
            return;
        }
        if (d.IsBorderlessSource(source)) {
            d.SetFitMode(3);
            return;
        }
        if (TestCurrentMediaFlags(cfgflags::media::kJobFlag400)) {
            d.SetFitMode(2);
            return;
        }
    }
    if (TestCurrentPaperFlags(cfgflags::paper::kCallerPrintOptions)) {
        const int field = CurrentPaperPrintOption();
        if (field == 1) d.SetFitMode(3);
        else if (field == 2) d.SetFitMode(2);
    }
}
