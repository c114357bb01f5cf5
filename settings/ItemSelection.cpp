// Item operations of the settings object: hidden items, the searches for
// an item near the current one that a paper source accepts, the moves of
// the settings block to such an item and the best item for the current
// colour mode, media, print-mode key word and ink option.
#include "Data.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

constexpr DWORD kInkOption4 = 0x4;  // DEVMODE word 428
constexpr int kCustomQualityCode = 15;
// What the best-match search answers for a special key word that no item
// of the colour mode and media carries.
constexpr int kSpecialKeyWordItem = 6;

// An index of the search as the 16-bit item index it is passed as; indexes
// outside 0 to 0xFFFF name no item at all.
bool AsItemIndex(int index, WORD& out) {
    if (index < 0 || index > 0xFFFF) return false;
    out = static_cast<WORD>(index);
    return true;
}

bool IsSpecialKeyWordKind(int kind) { return kind == 8 || kind == 13 || kind == 14; }

}  // namespace

int CData::GetMediaQualityId() { return GetQualityCode() & 0x7FFF; }

int CData::IsItemHidden(WORD itemIndex) { return TestItemProperties(itemIndex, item108::kHidden); }

int CData::FindItemWithFlag128() {
    const int count = FieldOf0(&CCfgDat::GetItemCountB);
    for (int i = 0; i < count; ++i)
        if (TestItemProperties(i, item108::kDefaultItem)) return i;
    return 0;
}

// Hidden items do not end a run of equal neighbours; they only do not count.
int CData::CountNeighbourItems(WORD* forward, WORD* backward, WORD start) {
    const int count = FieldOf0(&CCfgDat::GetItemCountB);
    const int colorMode = GetColorModeWord();
    const int mediaId = GetMediaId();
    auto same = [&](int i) {
        return FieldOf(&CCfgDat::GetItemColorMode, i) == colorMode && FieldOf(&CCfgDat::GetItemMediaId, i) == mediaId;
    };
    WORD ahead = 0, behind = 0;
    for (int i = start + 1; i < count && same(i); ++i)
        if (!IsItemHidden(static_cast<WORD>(i))) ++ahead;
    for (int i = start - 1; i >= 0 && same(i); --i)
        if (!IsItemHidden(static_cast<WORD>(i))) ++behind;
    if (forward != nullptr) *forward = ahead;
    if (backward != nullptr) *backward = behind;
    return 1;
}

int CData::FindNearbyItemForSource(int code, WORD* itemIndex, int sourceId) {
    if (itemIndex == nullptr) return 0;
    const int start = *itemIndex;
    WORD forward = 0, backward = 0;
    switch (static_cast<short>(code)) {
        case 0: forward = 2; backward = 2; break;
        case 1: forward = 1; backward = 3; break;
        case 4: forward = 4; break;
        case 5: forward = 3; backward = 1; break;
        case 6: backward = 4; break;
        case kCustomQualityCode: CountNeighbourItems(&forward, &backward, static_cast<WORD>(start)); break;
        default: break;
    }
    auto accepted = [&](int i) {
        WORD index;
        return AsItemIndex(i, index) && !IsItemHidden(index) && IsItemAvailableForSource(index, sourceId) == 1;
    };
    for (int i = start; i <= start + forward; ++i) {
        if (!accepted(i)) continue;
        *itemIndex = static_cast<WORD>(i);
        return 1;
    }
    for (int i = start - 1; i >= start - backward; --i) {
        if (!accepted(i)) continue;
        *itemIndex = static_cast<WORD>(i);
        return 1;
    }
    return 0;
}

int CData::StoreCustomItemCode(WORD itemIndex) {
    if (GetMediaQualityId() == kCustomQualityCode) SetQualityCode(FieldOf(&CCfgDat::GetItemRecordId, itemIndex));
    return 1;
}

int CData::AdjustItemForSource(int sourceId) {
    const int code = GetMediaQualityId();
    if (GetItemId() == code) return code;
    WORD found = static_cast<WORD>(FindItemForMediaAndColor(code));
    const int result = FindNearbyItemForSource(code, &found, sourceId);
    if (result != 1) return result;
    ApplyItemRecord2(found);
    return StoreCustomItemCode(found);
}

// Only the settings modes of the item table (0, 1 and 4) move the block.
int CData::AdjustItemForSourceEx(int sourceId) {
    if (!IsCmModeZero()) {
        const int table = IsCmModeOneOrFour();
        if (!table) return table;
    }
    WORD found = static_cast<WORD>(FindMediaEntry());
    const int code = GetMediaQualityId();
    if (GetItemId() == code) return code;
    const int result = FindNearbyItemForSource(code, &found, sourceId);
    if (result != 1) return result;
    ApplyItemRecord2(found);
    return StoreCustomItemCode(found);
}

// The passes go from the closest match (same key word and ink option, the
// preferred item) to any item of the colour mode and media; the first item
// that passes wins.
int CData::FindBestItemForCurrent() {
    const int colorMode = GetColorModeWord();
    const int mediaId = GetMediaId();
    const int keyWord = FieldOf(&CCfgDat::GetPrintModeQuality, FindPrintModeIndex(mediaId, GetPrintModeId()));
    const int keyWordKind = FieldOf(&CCfgDat::GetQualityNameNumber, keyWord);
    const bool inkOption = TestInkOptions(kInkOption4) != 0;
    const int count = FieldOf0(&CCfgDat::GetItemCountB);
    const int keyWords = FieldOf0(&CCfgDat::GetQualityRecordCount);

    auto matches = [&](int i) {
        return !IsItemHidden(static_cast<WORD>(i)) && FieldOf(&CCfgDat::GetItemColorMode, i) == colorMode &&
               FieldOf(&CCfgDat::GetItemMediaId, i) == mediaId;
    };
    auto itemKeyWord = [&](int i) {
        const int printMode =
            FindPrintModeIndex(FieldOf(&CCfgDat::GetItemMediaId, i), FieldOf(&CCfgDat::GetItemPrintModeId, i));
        return FieldOf(&CCfgDat::GetPrintModeQuality, printMode);
    };
    auto sameInk = [&](int i) { return (TestItemInkFlags(i, item100::kInkOption4) != 0) == inkOption; };
    auto preferred = [&](int i) { return TestItemProperties(i, item108::kPreferred) != 0; };
    auto first = [&](auto passes) {
        for (int i = 0; i < count; ++i)
            if (passes(i)) return i;
        return -1;
    };
    auto idOf = [&](int i) { return static_cast<int>(static_cast<short>(FieldOf(&CCfgDat::GetItemRecordId, i))); };
    auto withKeyWord = [&](int k) { return first([&](int i) { return matches(i) && itemKeyWord(i) == k; }); };

    int found = first([&](int i) { return matches(i) && itemKeyWord(i) == keyWord && sameInk(i) && preferred(i); });
    if (found < 0) found = first([&](int i) { return matches(i) && itemKeyWord(i) == keyWord && sameInk(i); });
    if (found < 0) found = first([&](int i) { return matches(i) && itemKeyWord(i) == keyWord && preferred(i); });
    if (found < 0) found = withKeyWord(keyWord);
    if (found >= 0) return idOf(found);
    if (IsSpecialKeyWordKind(keyWordKind) && first(matches) >= 0) return kSpecialKeyWordItem;
    for (int k = keyWord; k < keyWords && found < 0; ++k) found = withKeyWord(k);
    for (int k = keyWord; k >= 0 && found < 0; --k) found = withKeyWord(k);
    if (found >= 0) return idOf(found);
    return count > 0 ? idOf(count - 1) : 0;
}

int CData::GetItemKindBit(int mediaId) {
    const int count = FieldOf0(&CCfgDat::GetItemCountA);
    for (int i = 0; i < count; ++i) {
        if (FieldOf(&CCfgDat::GetItemMediaId, i) != mediaId) continue;
        const int level = FieldOf(&CCfgDat::GetItemQualityLevel, i);
        return level >= 0 && level <= 3 ? 1 << level : 0;
    }
    return 0;
}
