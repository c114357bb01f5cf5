// The item catalogue: how each item code reads its value from the settings
// object, which values it lists, and how a chosen value is applied.
#include <algorithm>

#include "DataWrapperForPic.h"
#include "PicInternal.h"
#include "settings/Data.h"

namespace {

constexpr int kMaxCopies = 9999;
// The advanced black-and-white levels by value 1 to 5.
constexpr int kMonoLevels[] = {160, 180, 200, 220, 240};

// Gives a position counted from 0 and matches exactly: 200 gives 2, while 210 gives -1. Item
// values count from 1, so callers add one.
int LevelPosition(int level) {
    const auto* at = std::find(std::begin(kMonoLevels), std::end(kMonoLevels), level);
    return at == std::end(kMonoLevels) ? -1 : static_cast<int>(at - std::begin(kMonoLevels));
}

}  // namespace

// The colour item's value: 2 monochrome, 1 colour, 4 advanced
// black-and-white.
int CDataWrapperForPic::ColorItem() {
    // The settings hold the raw words 0, 1 and 2, which differ from the item values. ListMedia
    // compares the raw words, the other methods here compare the item values, and an unknown word
    // becomes -1.
    switch (m_pSettings->GetColorModeWord()) {
        case 0: return 2;
        case 1: return 1;
        case 2: return 4;
        default: return -1;
    }
}

// ------------------------------------------------------------ reading

int CDataWrapperForPic::ReadItem(int item, int* value, int* extra, bool defaultMode) {
    // Several cases return kPicOk without writing value, meaning that the item has no value in
    // this state. Callers therefore set value to -1 before the call, as ApplyItem does.
    CData& d = *m_pSettings;
    // Items without a default reading.
    switch (item) {
        case PIC_ITEM_COPIES:
        case PIC_ITEM_COLORMANAGEMENT:
        case PIC_ITEM_COLORMANAGEMENTEX:
        case PIC_ITEM_BORDERLESSLEVEL:
        case PIC_ITEM_POSTEROPTIONS:
        case PIC_ITEM_RESERVED19:
        case PIC_ITEM_RESERVED25:
        case PIC_ITEM_RESERVED26:
        case PIC_ITEM_ADVANCEDMONOTYPE:
        case PIC_ITEM_ADVANCEDMONOLEVEL:
        case PIC_ITEM_ADVANCEDMONOADJUST:
        case PIC_ITEM_COLORKIND: break;
        default:
            // Items not named above are refused at once when the default is asked for; those named
            // go on and settle it in their own case.
            if (defaultMode) return kPicNoDefault;
    }
    switch (item) {
        case PIC_ITEM_SOURCE: *value = d.GetDefaultSource(); return kPicOk;
        case PIC_ITEM_PAPER:
        case PIC_ITEM_PAPEREX: *value = d.GetPaperSize(); return kPicOk;
        case PIC_ITEM_BORDERLESS: {
            int flags = 0;
            // Borderless is no setting of its own but a property of the selected source, which is
            // why ApplyItem changes it by switching to the twin source.
            PIC_TRY(GetSourceFlags(d.GetDefaultSource(), nullptr, &flags));
            *value = flags & (kPicSourceBorderless | kPicSourceBorderlessAlt) ? 2 : 1;
            return kPicOk;
        }
        case PIC_ITEM_FITMODE: return ReadFitState(value);
        case PIC_ITEM_COPIES: *value = defaultMode ? 1 : d.GetCopies(); return kPicOk;
        case PIC_ITEM_ORIENTATION: {
            // Orientations other than 1 and 2 are reported as -1.
            const int orientation = d.GetOrientation();
            *value = orientation == 1 || orientation == 2 ? orientation : -1;
            return kPicOk;
        }
        case PIC_ITEM_COLOR: *value = ColorItem(); return kPicOk;
        case PIC_ITEM_MEDIA: *value = static_cast<int>(d.GetMediaType()); return kPicOk;
        case PIC_ITEM_QUALITY:
            // With an item choice set, level 3 reads as 1, level 2 as 2 and anything else as 3,
            // the reverse of the 4 - value used in ApplyItem. Values 4 and 5 come from ids 6 and
            // 15, and only in settings mode 1; in other modes value is left alone.
            if (d.GetItemChoice() != 0) {
                const int level = d.GetQualityLevel();
                *value = level == 2 ? 2 : level == 3 ? 1 : 3;
            } else if (d.GetSettingsMode() == 1) {
                const int kind = d.GetItemId();
                *value = kind == 6 ? 4 : kind == 15 ? 5 : -1;
            }
            return kPicOk;
        case PIC_ITEM_COLORMANAGEMENT:
        case PIC_ITEM_COLORMANAGEMENTEX: return ReadColorManagement(item, value, defaultMode);
        case PIC_ITEM_AUTOCUT: {
            const int s = d.GetSourceTableIndex();
            // A source without either feed flag has no cut setting, so value stays as the caller
            // set it.
            if (!d.TestSourceFlagsA(s, cfgflags::source_a::kSpecialFeed | cfgflags::source_a::kSpecialFeedB)) return kPicOk;
            // Without bit 1 no cut is made, whatever the other bits hold.
            int cut = 1;
            // Option 2 adds one and option 4 adds two to the base of 2: options 1 and 4 give 4,
            // and all three give 5. ApplyCutMode writes the same combinations back.
            if (d.TestSourceOptions(1)) cut = (d.TestSourceOptions(2) ? 3 : 2) + (d.TestSourceOptions(4) ? 2 : 0);
            *value = cut;
            return kPicOk;
        }
        case PIC_ITEM_BORDERLESSLEVEL: {
            const int s = d.GetSourceTableIndex();
            const DWORD qualifying = d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension) ? 0x40000 | 0x400000 : 0x400000;
            // Without the margin choice feature or a qualifying source, value stays untouched. The
            // stored choice counts from 0 and the item from 1, so a stored 0 reads as 1.
            if (!d.TestModelFeatures(cfgflags::model_features::kMarginChoice) || !d.TestSourceFlagsA(s, qualifying)) return kPicOk;
            *value = (defaultMode ? d.GetPaperMarginChoice() : d.GetMarginChoice()) + 1;
            return kPicOk;
        }
        // Reads 2 only if the source lacks flag 512 and the ink option is set. The source flag
        // wins over the option, whatever the option holds.
        case PIC_ITEM_BIDIRECTIONAL:
            *value = d.TestSourceFlagsB(d.GetSourceTableIndex(), 512) || !d.TestInkOptions(dmflags::ink::kOption4) ? 1 : 2;
            return kPicOk;
        case PIC_ITEM_POSTER:
            // The reverse of the kDivisions table in ApplyItem; other words leave value untouched.
            switch (d.GetMultiPageWord()) {
                case 1: *value = 1; break;
                case -1: *value = 2; break;
                case -2: *value = 3; break;
                case -3: *value = 4; break;
                default: break;
            }
            return kPicOk;
        case PIC_ITEM_POSTEROPTIONS: {
            *value = 1;
            if (defaultMode) return kPicOk;
            *extra = PosterMask() & 0xFFFF;
            // While a poster is in force, the auxiliary word holds the mask bits that are left
            // out, and extra reports those that remain. With a mask of 0xF and an auxiliary word
            // of 0xA, extra is 0x5; ApplyItem stores the complement the same way.
            if (d.GetMultiPageWord() < 0) {
                const DWORD options = d.GetPosterFlags();
                *value = options & 1 ? 2 : options & 2 ? 3 : 1;
                *extra = static_cast<int>(static_cast<DWORD>(*extra) & ~d.GetMultiPageAux() & 0xFFFF);
            }
            return kPicOk;
        }
        // A set bit reads as 1 here, while the bit 64 item further down reads a set bit as 2.
        // ApplyItem keeps the same opposite senses.
        case PIC_ITEM_OPTIONBIT256: *value = d.TestOptionWord(256) ? 1 : 2; return kPicOk;
        case PIC_ITEM_RESERVED19:
        case PIC_ITEM_RESERVED25:
        case PIC_ITEM_RESERVED26: return kPicOk;
        case PIC_ITEM_ADVANCEDMONOTYPE:
        case PIC_ITEM_ADVANCEDMONOLEVEL:
        case PIC_ITEM_ADVANCEDMONOADJUST: {
            // The type item clears extra before the colour test, so extra is defined even when
            // advanced black-and-white is off.
            if (item == PIC_ITEM_ADVANCEDMONOTYPE) *extra = 0;
            if (ColorItem() != 4) return kPicOk;
            // The default is refused only while advanced black-and-white is in force; in other
            // colour modes the call has already succeeded without a value.
            if (defaultMode) return kPicNoDefault;
            if (item == PIC_ITEM_ADVANCEDMONOTYPE) {
                // Presets 0 to 3 are types 2 to 5 and preset 4 is type 1, the reverse of the
                // mapping in ApplyAdvancedMono.
                static const int kByPreset[] = {2, 3, 4, 5, 1};
                const int preset = d.GetColorAdjustExtra();
                if (preset >= 0 && preset <= 4) *value = kByPreset[preset];
                *extra = d.GetItemChoice() == 0 ? 2 : 1;
            } else if (item == PIC_ITEM_ADVANCEDMONOLEVEL) {
                // A gamma of 200 is position 2 and so value 3. A gamma that matches no level
                // leaves value untouched.
                const int position = LevelPosition(d.GetGamma());
                if (position >= 0) *value = position + 1;
            } else {
                // Adjustments 1 and 2 swap places: 1 reads as 3 and 2 reads as 2. The kAdjustments
                // table in ApplyItem undoes this and has to change with it.
                static const int kByAdjustment[] = {1, 3, 2};
                const int adjustment = d.GetColorAdjustValue(11);
                if (adjustment >= 0 && adjustment <= 2) *value = kByAdjustment[adjustment];
            }
            return kPicOk;
        }
        case PIC_ITEM_OPTIONBIT64: *value = d.TestOptionWord(64) ? 2 : 1; return kPicOk;
        case PIC_ITEM_COLORKIND: {
            // This item reports a missing default as kPicNotAllowed, unlike the kPicNoDefault used
            // by the other items.
            if (defaultMode) return kPicNotAllowed;
            *value = 1;
            if (ColorItem() != 1) return kPicOk;
            const int type = d.GetColorAdjustMethod(), kind = d.GetCorrectionMethod();
            // A correction method of 3 gives 2 whatever the adjust method is. The sheet feed kind
            // decides only when the adjust method is 0 and the correction method is not 3.
            if (type != 0) {
                *value = type == 4 || kind == 3 ? 2 : 1;
            } else if (kind == 3) {
                *value = 2;
            } else {
                switch (d.GetSheetFeedKind()) {
                    case 0: *value = 4; break;
                    case 1: *value = 3; break;
                    case 2: *value = 5; break;
                    default: *value = 1; break;
                }
            }
            return kPicOk;
        }
        default: return kPicNotAllowed;
    }
}

// ------------------------------------------------------------ lists

int CDataWrapperForPic::ListItem(int item, PicValueList& list, int* extra, bool full) {
    // Full asks for what the model offers as a whole; otherwise the list is narrowed to the
    // current settings. An empty list with kPicOk means that the item offers nothing right now.
    list.clear();
    switch (item) {
        case PIC_ITEM_SOURCE:
            return ValuesFromListFunction<short>(
                list, [&](short* out, int capacity, int* count) { return ListSources(out, capacity, count, full); });
        case PIC_ITEM_PAPER:
        case PIC_ITEM_PAPEREX: {
            // Both paper items read the same setting, but only the extended one lists user papers
            // too.
            const bool users = item == PIC_ITEM_PAPEREX;
            return ValuesFromListFunction<int>(list, [&](int* out, int capacity, int* count) {
                return ListPapers(out, capacity, count, full, users);
            });
        }
        case PIC_ITEM_MEDIA:
            return ValuesFromListFunction<int>(
                list, [&](int* out, int capacity, int* count) { return ListMedia(out, capacity, count, full); });
        case PIC_ITEM_BORDERLESS: return ListBorderless(list, full);
        case PIC_ITEM_FITMODE: {
            // Each pair in these tables holds an item value and the bit that offers it.
            static const PicValueMask kFit[] = {{1, 1}, {2, 2}};
            return ValuesForBits(list, static_cast<DWORD>(full ? FitCapabilities() : FitChoices()), kFit);
        }
        case PIC_ITEM_COPIES:
            if (full) return kPicNotAllowed;
            // These are the two ends of the allowed range, not a list of single choices.
            list = {1, kMaxCopies};
            return kPicOk;
        case PIC_ITEM_ORIENTATION: list = {1, 2}; return kPicOk;
        case PIC_ITEM_COLOR: return ListColors(list, full);
        case PIC_ITEM_QUALITY:
            // The scan leaves its findings in m_scanValues, so it has to succeed before the copy.
            PIC_TRY(ScanQuality(full));
            list = m_scanValues;
            return kPicOk;
        case PIC_ITEM_COLORMANAGEMENT:
        case PIC_ITEM_COLORMANAGEMENTEX: return ListColorManagement(item, list, full);
        case PIC_ITEM_AUTOCUT: return ListAutoCut(list, full);
        case PIC_ITEM_BORDERLESSLEVEL: return ListBorderlessLevels(list, full);
        case PIC_ITEM_POSTER: return ListPoster(list, full);
        case PIC_ITEM_POSTEROPTIONS: return ListPosterOptions(list, extra, full);
        case PIC_ITEM_OPTIONBIT256: return ListOptionBit256(list, full);
        case PIC_ITEM_RESERVED19:
        case PIC_ITEM_RESERVED25:
        case PIC_ITEM_RESERVED26: return kPicOk;
        case PIC_ITEM_ADVANCEDMONOTYPE:
        case PIC_ITEM_ADVANCEDMONOLEVEL:
        case PIC_ITEM_ADVANCEDMONOADJUST: return ListAdvancedMono(item, list, full);
        case PIC_ITEM_OPTIONBIT64: return ListOptionBit64(list, full);
        // The bidirectional and colour kind items end here: ReadItem can read them, but they have
        // no list.
        default: return kPicNotAllowed;
    }
}

// True when the model supports duplex kind 2 or 3, duplex is on and its state is 3. The source and
// borderless lists use it to drop sources that cannot serve this mode.
bool CDataWrapperForPic::IsAutoDuplexInForce() {
    CData& d = *m_pSettings;
    return (d.IsDuplexKindSupported(2) == 1 || d.IsDuplexKindSupported(3) == 1) && d.IsDuplexOn() == 1 &&
           d.GetDuplexState() == 3;
}

namespace {

// Writes what fits and counts everything.
template <class T>
void Put(T* out, int capacity, int& count, int value) {
    // Counting goes on past the capacity, so three values with room for two write two and leave a
    // count of 3. A null output makes it a pure counting pass, which lets a caller size its
    // buffer.
    if (out != nullptr && count < capacity) out[count] = static_cast<T>(value);
    ++count;
}

// Drops zeros and later repeats, keeping the first order.
void KeepFirstNonZero(PicValueList& values) {
    // For example 5, 0, 3, 5 becomes 5, 3.
    PicValueList kept;
    for (int v : values)
        if (v != 0 && std::find(kept.begin(), kept.end(), v) == kept.end()) kept.push_back(v);
    values.swap(kept);
}

}  // namespace

int CDataWrapperForPic::ListSources(short* out, int capacity, int* count, bool full) {
    CData& d = *m_pSettings;
    int sources = 0;
    if (!d.GetSourceRecordCount(&sources)) return kPicReadFailed;
    const bool autoDuplex = !full && IsAutoDuplexInForce();
    const int state = d.GetDuplexState();
    // Sources flagged as hidden are left out of the current list unless the registry pair is 1;
    // the full list shows them regardless.
    const bool hideHidden = !full && d.GetRegistryPair() != 1;
    *count = 0;
    for (int i = 0; i < sources; ++i) {
        int id = 0;
        if (!d.GetSourceRecordId(i, &id)) return kPicReadFailed;
        // While automatic duplex is in force, sources that do not offer it in the present state
        // are dropped.
        if (autoDuplex && d.IsAutoDuplexAvailable(i, state) == 0) continue;
        if (hideHidden && d.TestSourceFlagsA(i, cfgflags::source_a::kHidden)) continue;
        Put(out, capacity, *count, id);
    }
    return kPicOk;
}

int CDataWrapperForPic::ListPapers(int* out, int capacity, int* count, bool full, bool withUserPapers) {
    CData& d = *m_pSettings;
    int papers = 0, sources = 0, users = 0;
    if (!d.GetPaperRecordCount(&papers) || !d.GetSourceRecordCount(&sources)) return kPicReadFailed;
    // Without user papers the count stays 0, so the second pass below does nothing.
    if (withUserPapers && !d.GetPaperCount(&users)) return kPicReadFailed;
    DWORD mask = 0;
    // The full list joins the bits of all sources; the current list takes only those of the
    // selected source. User papers need both bits of a source, hence the two ways to build the
    // mask.
    if (full) {
        for (int s = 0; s < sources; ++s) mask |= withUserPapers ? SourceBothBits(s) : SourceLowBit(s);
    } else {
        mask = withUserPapers ? SourceBothBits(d.GetSourceTableIndex()) : d.GetSourceBit();
    }
    const int state = d.GetDuplexState();
    PicValueList ids;
    // The records of one table that the mask names and, for the current
    // list, the duplex state allows.
    auto collect = [&](int records, auto listed, auto allowed, auto idOf) {
        // The duplex test is applied only for the current list. A failed id read stops the pass
        // and fails the whole call.
        for (int i = 0; i < records; ++i) {
            if (!listed(i) || (!full && !allowed(i))) continue;
            int id = 0;
            if (!idOf(i, &id)) return false;
            ids.push_back(id);
        }
        return true;
    };
    // Standard papers are collected before user papers, and a failure in the first pass skips the
    // second.
    if (!collect(
            papers, [&](int i) { return d.TestPaperSourceBits(i, mask); },
            [&](int i) { return d.CanSetSizeForKind(i, state); }, [&](int i, int* id) { return d.GetPaperRecordId(i, id); }) ||
        !collect(
            users, [&](int j) { return d.TestUserPaperSourceMask(j, mask); },
            [&](int j) { return d.CanSetUserSizeForKind(j, state); }, [&](int j, int* id) { return d.GetUserPaperId(j, id); }))
        return kPicReadFailed;
    // Only the full list drops zeros and repeats. The output is written after all reads have
    // succeeded, so a failure leaves the caller's count alone.
    if (full) KeepFirstNonZero(ids);
    *count = 0;
    for (int id : ids) Put(out, capacity, *count, id);
    return kPicOk;
}

int CDataWrapperForPic::ListMedia(int* out, int capacity, int* count, bool full) {
    CData& d = *m_pSettings;
    int media = 0, modes = 0;
    if (!d.GetMediaRecordCount(&media) || !d.GetPrintModeRecordCount(&modes)) return kPicReadFailed;
    const DWORD bit = d.GetSourceBit();
    const int color = d.GetColorModeWord();
    const int state = d.GetDuplexState();
    const bool borderless = d.TestSourceFlagsA(d.GetSourceTableIndex(), cfgflags::source_a::kBorderless) != 0;
    *count = 0;
    for (int i = 0; i < media; ++i) {
        int id = 0;
        if (!d.GetMediaRecordId(i, &id)) return kPicReadFailed;
        // The full list takes each media record as it is. The current list also needs the source,
        // the duplex state and some print mode to allow the media.
        if (!full) {
            if (!d.TestMediaSourceMask(i, bit) || !d.IsMediaAllowedForKind(i, state)) continue;
            DWORD kinds = 0;
            // Gathers the colour kinds from the print modes that belong to this source and this
            // media, so a single suitable mode is enough.
            for (int p = 0; p < modes; ++p) {
                int modeMedia = 0, modeKinds = 0;
                if (!d.TestPrintModeSourceMask(p, bit)) continue;
                if (!d.GetPrintModeMediaId(p, &modeMedia) || !d.GetPrintModeColorKinds(p, &modeKinds)) return kPicReadFailed;
                if (modeMedia == id) kinds |= static_cast<DWORD>(modeKinds);
            }
            bool taken = false;
            // Raw colour words 1, 2 and 0 need kind bits 2, 8 and 1. Monochrome also rejects
            // colour-only media and, on a borderless source, media that are colour-only there.
            // Another colour word takes no media.
            if (color == 1) taken = (kinds & 2) != 0;
            if (color == 2) taken = (kinds & 8) != 0;
            if (color == 0)
                taken = (kinds & 1) != 0 && !d.TestMediaRecordFlags(i, cfgflags::media::kColorOnly) && !(borderless && d.TestMediaRecordFlags(i, cfgflags::media::kColorOnBorderless));
            if (!taken) continue;
        }
        Put(out, capacity, *count, id);
    }
    return kPicOk;
}

int CDataWrapperForPic::ListBorderless(PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    constexpr DWORD kBorderlessKinds = 0x40000 | 0x400000;
    DWORD bits = 0;
    if (full) {
        int sources = 0;
        if (!d.GetSourceRecordCount(&sources)) return kPicReadFailed;
        // Bit 2 stands for a borderless source and bit 1 for a bordered one, so a model with both
        // kinds collects 3.
        for (int s = 0; s < sources; ++s) bits |= d.TestSourceFlagsA(s, kBorderlessKinds) ? 2 : 1;
    } else {
        const int s = d.GetSourceTableIndex();
        bits = d.TestSourceFlagsA(s, kBorderlessKinds) ? 2 : 1;
        const int twin = d.FindBorderCounterpartSource(s);
        // A counterpart equal to the source itself means there is none. A real twin adds the
        // opposite choice: 2 ^ 3 is 1, making 3. It is left out if automatic duplex is in force
        // and the twin cannot do it.
        if (twin != s && !(IsAutoDuplexInForce() && d.IsAutoDuplexAvailable(twin, d.GetDuplexState()) != 1))
            bits |= bits ^ 3;
    }
    static const PicValueMask kValues[] = {{1, 1}, {2, 2}};
    return ValuesForBits(list, bits, kValues);
}

int CDataWrapperForPic::ListColors(PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    int modes = 0;
    if (!d.GetPrintModeRecordCount(&modes)) return kPicReadFailed;
    const DWORD bit = d.GetSourceBit();
    DWORD bits = 0;
    for (int p = 0; p < modes; ++p) {
        if (!full && !d.TestPrintModeSourceMask(p, bit)) continue;
        int kinds = 0;
        if (!d.GetPrintModeColorKinds(p, &kinds)) return kPicReadFailed;
        // Kind bits 1, 2 and 8 become the item values 2, 1 and 4 through the table below; other
        // bits are dropped.
        bits |= static_cast<DWORD>(kinds) & (1 | 2 | 8);
    }
    // On such models bit 1 is removed, so monochrome is not offered whatever the print modes say.
    if (d.TestModelCapabilities(cfgflags::model_capabilities::kMonoAsKind2)) bits &= ~1u;
    static const PicValueMask kValues[] = {{2, 1}, {1, 2}, {4, 8}};
    return ValuesForBits(list, bits, kValues);
}

int CDataWrapperForPic::ListAutoCut(PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    DWORD bits = 0;
    if (full) {
        int sources = 0;
        if (!d.GetSourceRecordCount(&sources)) return kPicReadFailed;
        // The full list joins the cut bits of all sources and applies no media limits.
        for (int s = 0; s < sources; ++s) {
            int field = 0;
            if (!d.GetSourceUnknown4(s, &field)) return kPicReadFailed;
            bits |= static_cast<DWORD>(field);
        }
    } else {
        const int s = d.GetSourceTableIndex();
        const int m = d.FindMediaTypeIndexById(d.GetMediaId());
        // The current list needs a source with the special feed and neither the source nor the
        // media ruling the cut out; otherwise bits stays 0 and the list is empty.
        if (d.TestSourceFlagsA(s, cfgflags::source_a::kSpecialFeed) && !d.TestSourceFlagsA(s, cfgflags::source_a::kNoOption472) && !d.TestMediaRecordFlags(m, cfgflags::media::kClearOption472)) {
            int field = 0;
            if (!d.GetSourceUnknown4(s, &field)) return kPicReadFailed;
            bits = static_cast<DWORD>(field);
            // This media flag removes the choices 2 and 4: bits 27 become 18, which leaves 3 and
            // 5.
            if (d.TestMediaRecordFlags(m, 0x2000000)) bits &= ~(1u | 8u);
        }
    }
    static const PicValueMask kValues[] = {{2, 1}, {3, 2}, {4, 8}, {5, 16}};
    ValuesForBits(list, bits, kValues);
    // Value 1, no cut, is offered only beside at least one real cut choice, so a source that
    // cannot cut gets an empty list.
    if (!list.empty()) list.insert(list.begin(), 1);
    return kPicOk;
}

int CDataWrapperForPic::ListBorderlessLevels(PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    // The current list needs the margin feature, a borderless source and a source word other than
    // 1; the full list skips these tests.
    if (!full && !(d.TestModelFeatures(cfgflags::model_features::kMarginChoice) && IsBorderlessSource() && d.GetSourceWord() != 1)) return kPicOk;
    int levels = 0;
    // Starting from 0 means a model that reports no levels gives an empty list. A maximum of 3
    // gives 1, 2 and 3, and ApplyItem subtracts one again.
    d.GetModelMaxMarginChoice(&levels);
    for (int v = 1; v <= levels; ++v) list.push_back(v);
    return kPicOk;
}

int CDataWrapperForPic::ListPoster(PicValueList& list, bool full) {
    // With the capability the full list has bits 7, which are all three divisions. Value 1 is put
    // in beforehand and is there even when no division is possible, so the others are appended to
    // it.
    const DWORD bits = full ? (HasPosterCapability() ? 7 : 0) : static_cast<DWORD>(PosterDivisionBits());
    static const PicValueMask kValues[] = {{2, 1}, {3, 2}, {4, 4}};
    list = {1};
    return AppendValuesForBits(list, bits, kValues, std::size(kValues));
}

int CDataWrapperForPic::ListPosterOptions(PicValueList& list, int* extra, bool full) {
    CData& d = *m_pSettings;
    DWORD bits = 0;
    // Bits is either 0 or 3, so the finished list is 1 alone or 1, 2, 3. The current list needs a
    // multi-page word of 0 or less and no borderless printing.
    if (full)
        bits = HasPosterCapability() ? 3 : 0;
    else if (d.GetMultiPageWord() <= 0 && d.IsBorderlessAvailable() != 1)
        bits = 3;
    static const PicValueMask kValues[] = {{2, 2}, {3, 1}};
    ValuesForBits(list, bits, kValues);
    list.push_back(1);
    // Value 1 was added last, so the sort brings it to the front.
    std::sort(list.begin(), list.end());
    *extra = full ? 0 : PosterMask() & 0xFFFF;
    return kPicOk;
}

int CDataWrapperForPic::ListOptionBit256(PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    int sources = 0;
    if (!d.GetSourceRecordCount(&sources)) return kPicReadFailed;
    DWORD bits = 0;
    // One loop serves both cases: the full list visits every source and the current list only the
    // selected one.
    for (int s = full ? 0 : d.GetSourceTableIndex(); s < (full ? sources : d.GetSourceTableIndex() + 1); ++s) {
        if (!d.TestSourceFlagsA(s, cfgflags::source_a::kSpecialFeed)) continue;
        // Without the hardware extension a special feed source offers both values. With it each
        // source offers one, so both appear only if the full list meets sources of either kind.
        if (!d.TestModelHardware(cfgflags::model_hardware::kBorderlessExtension))
            bits |= 3;
        else
            bits |= d.TestSourceFlagsA(s, cfgflags::source_a::kSpecialFeedB) ? 2 : 1;
    }
    static const PicValueMask kValues[] = {{1, 1}, {2, 2}};
    return ValuesForBits(list, bits, kValues);
}

int CDataWrapperForPic::ListAdvancedMono(int item, PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    // An empty list is returned when the model has no presets or, for the current list, when the
    // colour item is not advanced black-and-white.
    if (!d.TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) || (!full && ColorItem() != 4)) return kPicOk;
    switch (item) {
        // The types stand in the order of presets 0 to 4, the same as kByPreset in ReadItem.
        case PIC_ITEM_ADVANCEDMONOTYPE: list = {2, 3, 4, 5, 1}; break;
        case PIC_ITEM_ADVANCEDMONOLEVEL: list = {1, 2, 3, 4, 5}; break;
        default:
            list = {1};
            // Value 2 depends on a further model capability, so the list is either 1, 3 or 1, 2,
            // 3.
            if (d.TestModelCapabilities(0x8000000)) list.push_back(2);
            list.push_back(3);
            break;
    }
    return kPicOk;
}

int CDataWrapperForPic::ListOptionBit64(PicValueList& list, bool full) {
    CData& d = *m_pSettings;
    int sources = 0;
    if (!d.GetSourceRecordCount(&sources)) return kPicReadFailed;
    for (int s = full ? 0 : d.GetSourceTableIndex(); s < (full ? sources : d.GetSourceTableIndex() + 1); ++s) {
        int id = 0;
        if (!d.GetSourceRecordId(s, &id)) return kPicReadFailed;
        if (!d.IsMediaOrSourceSpecial(id)) continue;
        // For the current list the item is withdrawn while a cut is made or option bit 256 is set.
        // The full list ignores both and stops at the first special source.
        if (!full && (d.TestSourceOptions(1) || d.TestOptionWord(256))) return kPicOk;
        list = {1, 2};
        return kPicOk;
    }
    return kPicOk;
}

// ------------------------------------------------------------ applying

void CDataWrapperForPic::ApplyCutMode(int value) {
    // Bits 1, 2 and 4 of the cut word by value 1 to 5; bit 8 always goes.
    static const DWORD kCutBits[] = {0, 1, 1 | 2, 1 | 4, 1 | 2 | 4};
    CData& d = *m_pSettings;
    // A value outside 1 to 5 acts like 1 and leaves every cut bit off.
    const DWORD bits = value >= 1 && value <= 5 ? kCutBits[value - 1] : 0;
    // All bits go off before the new ones are set, so nothing from the old mode mixes in: changing
    // from 5 to 2 leaves only bit 1.
    d.ChangeSourceOptions(1 | 2 | 4 | 8, 0);
    if (bits != 0) d.ChangeSourceOptions(bits, 1);
    d.RecomputeResolution();
}

int CDataWrapperForPic::ApplyItem(int item, int value, int extra) {
    // Extra is used only by the poster options and the advanced black-and-white type. The other
    // items ignore it.
    CData& d = *m_pSettings;
    switch (item) {
        case PIC_ITEM_SOURCE: return ApplySourceChange(value);
        case PIC_ITEM_PAPER: return ApplyPaperChange(value, nullptr);
        case PIC_ITEM_BORDERLESS: {
            int current = -1, unused = 0;
            PIC_TRY(ReadItem(PIC_ITEM_BORDERLESS, &current, &unused, false));
            // There are only two states, so any value that differs from the current one means a
            // change to the twin source. Returning early avoids a source change that would achieve
            // nothing.
            if (value == current) return kPicOk;
            int twin = -1;
            PIC_TRY(GetSourceFlags(d.GetDefaultSource(), &twin, nullptr));
            return ApplySourceChange(twin);
        }
        case PIC_ITEM_FITMODE: d.SetFitMode(value == 1 ? 2 : 3); return kPicOk;
        case PIC_ITEM_COPIES: d.SetCopies(value); return kPicOk;
        case PIC_ITEM_ORIENTATION: d.SetOrientation(static_cast<short>(value)); return kPicOk;
        case PIC_ITEM_COLOR:
            // The standard colour field knows two states, so advanced black-and-white is stored
            // there as colour. The item change then sets the exact mode word: 1 for colour, 0 for
            // monochrome and 2 for advanced.
            d.SetColor(value == 2 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
            d.ApplyItemChange(21, value == 1 ? 1 : value == 2 ? 0 : 2);
            return kPicOk;
        case PIC_ITEM_MEDIA: {
            int index = 0;
            // The item change takes a table index, so the media id is looked up first; an unknown
            // id fails before anything is changed.
            PIC_TRY(FindMediaIndex(value, &index));
            d.ApplyItemChange(5, index);
            return kPicOk;
        }
        case PIC_ITEM_QUALITY:
            // Values 1, 2 and 3 become levels 3, 2 and 1. Values 4 and up take the other route,
            // through list entry 6 or 15 with the correction switched off.
            if (value <= 3) {
                d.SetColorCorrection(1);
                d.ApplyItemChange(2, 4 - value);
                return kPicOk;
            }
            // On these models monochrome does not allow the two higher choices. The refusal comes
            // before any setting is changed.
            if (d.TestModelCapabilities(cfgflags::model_capabilities::kMonoAsKind2) && ColorItem() == 2) return kPicNotAllowed;
            d.SetColorCorrection(0);
            d.FindListEntryA(value == 4 ? 6 : 15, 3);
            d.RecomputeResolution();
            return kPicOk;
        case PIC_ITEM_COLORMANAGEMENT:
        case PIC_ITEM_COLORMANAGEMENTEX: return ApplyColorManagement(item, value);
        case PIC_ITEM_AUTOCUT: ApplyCutMode(value); return kPicOk;
        case PIC_ITEM_BORDERLESSLEVEL:
            d.SetMarginChoice(value - 1);
            d.RefreshDerived();
            return kPicOk;
        case PIC_ITEM_BIDIRECTIONAL: {
            bool adjustable = false;
            PIC_TRY(IsBidirectionalAdjustable(&adjustable));
            // Where the setting cannot be adjusted the call succeeds without a change, and the
            // value is not checked.
            if (!adjustable) return kPicOk;
            if (value != 1 && value != 2) return kPicNotAllowed;
            d.ChangeInkOptions(dmflags::ink::kOption4, value == 2 ? 1 : 0);
            d.SetColorCorrection(0);
            d.SetCmModeFive();
            return kPicOk;
        }
        case PIC_ITEM_POSTER: {
            // Value 1 is no poster; 2, 3 and 4 are stored as -1, -2 and -3, which ReadItem turns
            // back.
            static const short kDivisions[] = {1, -1, -2, -3};
            d.SetMultiPage(kDivisions[value - 1]);
            return kPicOk;
        }
        case PIC_ITEM_POSTEROPTIONS: {
            // The 10 for value 3 has bit 1 clear and bit 2 set, the pattern ReadItem reports as 3.
            static const DWORD kOptions[] = {0, 1, 10};
            d.SetPosterOptions(kOptions[value - 1]);
            // Extra names the parts to keep, while the auxiliary word stores those left out: a
            // mask of 0xF with an extra of 0x5 stores 0xA.
            d.SetMultiPageAux(static_cast<int>(static_cast<DWORD>(PosterMask()) & ~static_cast<DWORD>(extra)));
            return kPicOk;
        }
        case PIC_ITEM_OPTIONBIT256:
            d.ChangeOptionWord(256, value == 1 ? 1 : 0);
            d.RecomputeResolution();
            return kPicOk;
        case PIC_ITEM_PAPEREX: {
            int flags = 0;
            PIC_TRY(GetPaperFlags(value, &flags));
            // A user size is refused even when the paper is also flagged as saved, because this
            // test comes first. Saved user papers take their own route and the rest are handled
            // like the plain paper item.
            if (flags & kPicPaperUserSize) return kPicNotAllowed;
            if (flags & kPicPaperSavedUser) return ApplyUserPaperChange(value);
            return ApplyPaperChange(value, nullptr);
        }
        case PIC_ITEM_ADVANCEDMONOTYPE: return ApplyAdvancedMono(value, extra);
        case PIC_ITEM_ADVANCEDMONOLEVEL: {
            if (value < 1 || value > 5) return kPicNotAllowed;
            // Setting a level first moves to type 1, which loads no preset numbers, so the other
            // adjustments stay as they are. The level follows as a position counted from 0.
            PIC_TRY(ApplyAdvancedMono(1, 2));
            d.ApplyItemChange(13, value - 1);
            return kPicOk;
        }
        case PIC_ITEM_ADVANCEDMONOADJUST: {
            // Values 2 and 3 map to adjustments 2 and 1, the reverse of kByAdjustment in ReadItem.
            static const int kAdjustments[] = {0, 2, 1};
            if (value < 1 || value > 3) return kPicNotAllowed;
            PIC_TRY(ApplyAdvancedMono(1, 2));
            d.SetColorAdjustValue(11, kAdjustments[value - 1]);
            return kPicOk;
        }
        case PIC_ITEM_OPTIONBIT64:
            d.SetOptionWordBit64(value == 2 ? 1 : 0);
            d.RecomputeResolution();
            return kPicOk;
        // The reserved items and the colour kind can be read but not applied, so they end here.
        default: return kPicNotAllowed;
    }
}

// ------------------------------------------------------------ the advanced black-and-white presets

int CDataWrapperForPic::ApplyAdvancedMono(int type, int extra) {
    // Colour adjustment 9, 10, the level position (item 13), adjustments
    // 0, 1, 6, 7, 8 and 11 of presets 0 to 3.
    static const int kPresets[4][9] = {
        {0, 0, 3, 0, 0, 0, 0, 0, 0},
        {-8, -45, 3, 0, 0, 0, 0, 0, 0},
        {4, 20, 3, 0, 0, 0, 0, 0, 0},
        {40, 48, 3, 0, 0, 0, 0, -2, 0},
    };
    if (type < 1 || type > 5) return kPicNotAllowed;
    CData& d = *m_pSettings;
    // Types 2 to 5 are presets 0 to 3. Type 1 is preset 4, which has no row in the table.
    const int preset = type == 1 ? 4 : type - 2;
    // Only the lowest two bits of extra count, and the unsigned cast keeps the remainder from
    // going negative: -1 gives 3. Modes 0 and 3 leave the colour correction alone, except for type
    // 1, which ignores extra.
    const unsigned mode = static_cast<unsigned>(extra) % 4;
    if (type == 1 || mode == 2) {
        d.SetColorCorrection(0);
        d.SetCmModeFive();
    } else if (mode == 1) {
        d.SetColorCorrection(1);
    }
    d.SetColorAdjustExtra(preset);
    // The test keeps preset 4 from reading past the four rows; type 1 keeps the numbers already
    // set.
    if (type != 1) ApplyAdvancedMonoPreset(kPresets[preset]);
    return kPicOk;
}

// Expects nine numbers in the order of the kPresets rows; the snapshot call builds its array in
// that same order.
void CDataWrapperForPic::ApplyAdvancedMonoPreset(const int* numbers) {
    CData& d = *m_pSettings;
    d.SetColorAdjustValue(9, numbers[0]);
    d.SetColorAdjustValue(10, numbers[1]);
    d.ApplyItemChange(13, numbers[2]);
    static const int kAdjustments[] = {0, 1, 6, 7, 8, 11};
    // Numbers 3 to 8 go to adjustments 0, 1, 6, 7, 8 and 11, so the -2 at index 7 of the last
    // preset lands in adjustment 8.
    for (int i = 0; i < 6; ++i) d.SetColorAdjustValue(kAdjustments[i], numbers[3 + i]);
}

int CDataWrapperForPic::GetAdvancedMonoSnapshot(PicAdvancedMonoSnapshot* snapshot) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (snapshot == nullptr) return kPicNotAllowed;
    CData& d = *m_pSettings;
    // A snapshot exists only while advanced black-and-white is in force on a model with presets.
    if (!d.TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets) || ColorItem() != 4) return kPicNotAllowed;
    const int position = LevelPosition(d.GetGamma());
    // A gamma between the known levels cannot be expressed as a position, so the call fails and
    // leaves the snapshot unwritten.
    if (position < 0) return kPicNotAllowed;
    *snapshot = {d.GetColorAdjustValue(9), d.GetColorAdjustValue(10), position, d.GetColorAdjustValue(0),
                 d.GetColorAdjustValue(1), d.GetColorAdjustValue(6), d.GetColorAdjustValue(7),
                 d.GetColorAdjustValue(8), d.GetColorAdjustValue(11)};
    return kPicOk;
}

int CDataWrapperForPic::ApplyAdvancedMonoSnapshot(const PicAdvancedMonoSnapshot* snapshot) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (snapshot == nullptr) return kPicNotAllowed;
    // The level position counts from 0, as item change 13 expects, and goes in without the plus
    // one that ReadItem adds.
    const int numbers[9] = {snapshot->adjust9, snapshot->adjust10, snapshot->levelPosition,
                            snapshot->adjust0, snapshot->adjust1,  snapshot->adjust6,
                            snapshot->adjust7, snapshot->adjust8,  snapshot->adjust11};
    // Restores the nine numbers only: the preset number, the colour mode and the colour correction
    // are not set here.
    ApplyAdvancedMonoPreset(numbers);
    return kPicOk;
}
