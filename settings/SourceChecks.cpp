// Whether the item, the user setting, the papers, the media and the print
// mode in force (or those a caller names) may be used with a paper source,
// and the item record that the settings block is a copy of.
#include "Data.h"

namespace {

// The paper-record look-up kinds: the upper and the lower bit of a
// source's pair.
constexpr int kUpperBit = 1;
constexpr int kLowerBit = 2;

constexpr int kItemRecordSize = 128;

}  // namespace

// The checks that both forms share: the item, the user setting, the media
// and the print mode against the source's bit e.
struct CData::SourceCheck {
    WORD flags;
    int item, userSetting, media, printMode, source;
};

int CData::CheckAgainstSource(const SourceCheck& check, DWORD* sourceBit) {
    using namespace source_check;
    int item = check.item;
    // Stored user settings and the modes without an item group have no
    // item to test.
    const int mode = GetSettingsMode();
    bool testItem = mode != 2 && mode != 3 && mode != 5;
    if (testItem && !(check.flags & kGivenItem)) testItem = FindCurrentItemIndex(mode, &item) == 1;

    const int media = check.flags & kGivenMedia ? check.media : GetMediaTypeIndex();
    const int printMode = check.flags & kGivenPrintMode ? check.printMode : GetPrintModeIndex();
    const int source = check.flags & kGivenSource ? check.source : GetSourceTableIndex();
    const DWORD e = GetSourceBitForIndex(source);
    if (sourceBit != nullptr) *sourceBit = e;

    int result = 0;
    if (testItem && !TestItemSourceMask(item, e)) result |= kItemRefused;
    if ((check.flags & kGivenUserSetting) && !TestUserSettingSourceMask(check.userSetting, e)) result |= kUserSettingRefused;
    if (!TestMediaSourceMask(media, e)) result |= kMediaRefused;
    if (!TestPrintModeSourceMask(printMode, e)) result |= kPrintModeRefused;
    return result;
}

int CData::ValidateRecord(const SourceCheckRecord* record) {
    using namespace source_check;
    const SourceCheckRecord given = record != nullptr ? *record : SourceCheckRecord{};
    DWORD e = 0;
    int result = CheckAgainstSource(
        {given.flags, given.itemIndex, given.userSettingIndex, given.mediaIndex, given.printModeIndex, given.sourceIndex},
        &e);
    const int builtIn = PaperTableCount();
    const bool userPaperSelected = IsUserPaperSelected() == 1;
    const int paperList = given.flags & kGivenPaperList ? given.paperListIndex : GetPaperIndex();
    int userPaper = given.userPaperIndex;
    if (!(given.flags & kGivenUserPaper) && userPaperSelected) userPaper = GetPaperIndex() - builtIn;
    if (!userPaperSelected && !TestPaperSourceBits(paperList, e)) result |= kPaperRefused;
    if (((given.flags & kGivenUserPaper) || userPaperSelected) && !TestUserPaperSourceMask(userPaper, e))
        result |= kUserPaperRefused;
    return result;
}

// The papers are tested against the source the record names, as its media
// and print mode are: a caller asks about the conflicts of another source.
int CData::ValidateRecordEx(const SourceCheckRecordEx* record) {
    using namespace source_check;
    const SourceCheckRecordEx given = record != nullptr ? *record : SourceCheckRecordEx{};
    int result = CheckAgainstSource(
        {given.flags, given.itemIndex, given.userSettingIndex, given.mediaIndex, given.printModeIndex, given.sourceIndex},
        nullptr);
    const int source = given.flags & kGivenSource ? given.sourceIndex : GetSourceTableIndex();
    const int outputPaperId = given.flags & kGivenOutputPaperId ? given.outputPaperId : GetOutputPaper();
    const int paperId = given.flags & kGivenPaperId ? static_cast<short>(given.paperId) : GetPaperSize();
    auto usable = [&](int kind, int id) {
        int index = 0;
        return PaperRecordForSource(kind, id, source, &index) ||
               UserPaperRecordForSource(kind, id, source, &index);
    };
    if (!usable(kUpperBit, paperId)) result |= kPaperIdRefused;
    if (!usable(kLowerBit, static_cast<short>(outputPaperId))) result |= kOutputPaperIdRefused;
    return result;
}

int CData::FindCurrentItemIndex(int mode, int* index) {
    int a = 0, b = 0, c = 0, ab = 0;
    GetItemCountA(&a);
    GetItemCountB(&b);
    GetItemCountC(&c);
    GetItemCountAB(&ab);
    int from, to;
    switch (mode) {
        case 0: from = 0, to = a; break;
        case 1: from = a, to = a + b; break;
        case 4: from = a + b, to = a + b + c; break;
        case 6: from = 0, to = ab; break;
        default: return 0;
    }
    BYTE block[kItemRecordSize];
    GetSettingsBlock(block);
    for (int i = from; i < to; ++i) {
        if (!IsItemRecordEqual(i, block, kItemRecordSize)) continue;
        if (index != nullptr) *index = i;
        return 1;
    }
    if (index != nullptr) *index = 0;
    return 0;
}
