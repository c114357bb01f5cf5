/*
 * Decides which status number a parsed record stands for and looks up what goes with it.
 * GetStatusNo matches the record against an ordered rule table. SearchStatusInfo then finds the
 * row for a reply form and number, StatusInfoRow turns that index into the row, and the row's view
 * type is the key FindViewRow takes. ReplyFormOf supplies the form from the channel. The tables
 * are constant, so the lookups share no changing state, but the order of their rows carries
 * meaning.
 */
#include "StatusTables.h"
#include "StatusInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/VqApi.h"
#include <initializer_list>

namespace {

// Both markers lie above 0xFF, so they cannot equal a code from the record's byte fields. That is
// why the rows hold WORDs.
constexpr WORD kAny = 0xFFFE;
constexpr WORD kNoWarning = 0xFFFF;

// A status-code row: the status number of a record whose status code,
// error code, chosen warning and ink states match; rows are tried in order.
struct StatusCodeRow {
    WORD statusCode;
    WORD errorCode;
    WORD warning;
    DWORD inkStateMask;  // 0: not looked at
    WORD statusNo;
};

// Order decides. Status 0x00 always stops at or before its catch-all row giving 9, so the warning
// rows below it matter only for other status codes. For error 0x05 the masks pick out replace, not
// available, level 0 and check in turn: one ink to replace and one at level 0 give 57, not 2. The
// final row matches everything.
const StatusCodeRow kStatusCodes[] = {
    {0x00, 0xFF, kNoWarning, 0, 21},
    {0x00, 0x00, kAny, 0, 14},
    {0x00, 0x01, kAny, 0, 18},
    {0x00, 0x04, kAny, 0, 6},
    {0x00, 0x05, kAny, 0x22222222, 57},
    {0x00, 0x05, kAny, 0x44444444, 25},
    {0x00, 0x05, kAny, 0x11111111, 2},
    {0x00, 0x05, kAny, 0x88888888, 57},
    {0x00, 0x06, kAny, 0, 5},
    {0x00, 0x10, kAny, 0, 31},
    {0x00, 0x12, kAny, 0, 30},
    {0x00, kAny, kAny, 0, 9},
    {0x08, kAny, kAny, 0, 19},
    {kAny, kAny, 0x10, 0, 20},
    {kAny, kAny, 0x11, 0, 20},
    {kAny, kAny, 0x12, 0, 20},
    {kAny, kAny, 0x13, 0, 20},
    {kAny, kAny, 0x14, 0, 20},
    {kAny, kAny, 0x15, 0, 20},
    {kAny, kAny, 0x16, 0, 20},
    {kAny, kAny, 0x20, 0, 32},
    {0x01, kAny, kAny, 0, 17},
    {0x02, kAny, kAny, 0, 11},
    {0x03, kAny, kAny, 0, 11},
    {0x04, kAny, kAny, 0, 1},
    {0x07, kAny, kAny, 0, 10},
    {kAny, kAny, kAny, 0, 21},
};

// form, real, simple, notify, message, sub-message, view, utility
// parameter, trouble, reserved, sound, first button, second button
const StatusClassInfo kStatusInfo[] = {
    {1, 14, 12, 12, 3506, 3006, 7, 65535, 0, 0, 16010, 1601, 0},
    {1, 18, 999, 12, 3507, 3007, 1, 65535, 0, 0, 0, 1612, 0},
    {1, 6, 5, 12, 3510, 3010, 4, 1, 2, 0, 16003, 1605, 0},
    {1, 2, 10, 12, 3524, 3024, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 25, 10, 12, 3533, 3029, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 57, 10, 12, 3536, 3032, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 5, 3, 12, 3512, 3012, 10, 65535, 0, 0, 16001, 1606, 1608},
    {1, 31, 12, 12, 3532, 3028, 7, 65535, 0, 0, 16010, 1601, 0},
    {1, 30, 12, 12, 3531, 3027, 9, 65535, 0, 0, 16010, 1612, 0},
    {1, 9, 12, 12, 3514, 3014, 7, 65535, 0, 0, 16010, 1601, 0},
    {1, 17, 999, 12, 3501, 3001, 1, 65535, 0, 0, 0, 1601, 0},
    {1, 11, 999, 999, 3502, 3002, 1, 65535, 0, 0, 0, 1600, 0},
    {1, 1, 1, 1, 3504, 3004, 1, 65535, 0, 0, 0, 1600, 0},
    {1, 10, 1, 1, 3523, 3023, 1, 65535, 0, 0, 0, 1601, 0},
    {1, 19, 12, 12, 3526, 3026, 2, 0, 1, 0, 16010, 1601, 0},
    {1, 20, 9, 9, 3555, 3051, 5, 1, 1, 0, 16007, 1601, 0},
    {1, 32, 13, 501, 3541, 3036, 8, 65535, 0, 0, 16011, 1601, 0},
    {1, 16, 12, 12, 3525, 3025, 7, 65535, 0, 0, 16010, 1601, 0},
    {1, 21, 11, 11, 3528, 2002, 6, 65535, 0, 0, 16009, 1601, 0},
    {1, 22, 14, 14, 3528, 2002, 6, 65535, 0, 0, 16009, 1601, 0},
    {1, 59, 12, 12, 3582, 3079, 7, 65535, 0, 0, 16010, 1600, 1614},
    {1, -1, 12, 12, 3529, 2101, 7, 65535, 0, 0, 16010, 1601, 0},
    {2, 22, 11, 11, 3528, 2002, 6, 65535, 0, 0, 16009, 1601, 0},
    {2, -1, 11, 11, 3530, 2102, 6, 65535, 0, 0, 16009, 1601, 0},
    {0, 1000, 1, 1, 3527, 2001, 1, 65535, 0, 0, 0, 1600, 0},
    {0, -1, 11, 11, 3528, 2002, 6, 65535, 0, 0, 16009, 1600, 0},
};
// The last row doubles as the fallback of StatusInfoRow, so new rows belong above it.
constexpr int kStatusInfoRows = static_cast<int>(sizeof kStatusInfo / sizeof kStatusInfo[0]);

// The row with view type 0 ends the table and has to stay last.
const StatusViewRow kViewRows[] = {
    {1, {511, 1, 759, 0, 0}}, {2, {512, 1, 761, 0, 1}}, {3, {512, 1, 760, 770, 1}}, {4, {512, 1, 752, 0, 1}},
    {5, {510, 1, 761, 0, 1}}, {6, {512, 1, 750, 0, 1}}, {7, {512, 1, 758, 0, 1}},   {8, {510, 1, 758, 0, 1}},
    {9, {512, 1, 760, 0, 1}}, {10, {512, 1, 760, 777, 1}}, {0, {0, 0, 0, 0, 0}},
};

// The warning that decides the status: the first whose high nibble is 2,
// else 4, else 3, else 1, else the first one.
WORD ChosenWarning(const StatusReplyRecord& record) {
    // Priority beats position: codes 0x11, 0x31, 0x20 give 0x20. With 0x50, 0x60 no nibble is in
    // the list and the first code, 0x50, is returned.
    const int count = record.warningCount < kMaxWarnings ? record.warningCount : kMaxWarnings;
    if (count == 0) return kNoWarning;
    for (int nibble : {2, 4, 3, 1})
        for (int k = 0; k < count; ++k)
            if (record.warningCodes[k] >> 4 == nibble) return record.warningCodes[k];
    return record.warningCodes[0];
}

}  // namespace

int StatusInfoRowCount() { return kStatusInfoRows; }

// An index out of range gives the last row, so the -1 of a failed SearchStatusInfo can be passed
// straight in.
const StatusClassInfo& StatusInfoRow(int index) {
    return index >= 0 && index < kStatusInfoRows ? kStatusInfo[index] : kStatusInfo[kStatusInfoRows - 1];
}

// View type 0 is the end marker and therefore gives null.
const StatusViewRow* FindViewRow(int viewType) {
    for (const StatusViewRow* row = kViewRows; row->viewType != 0; ++row)
        if (row->viewType == viewType) return row;
    return nullptr;
}

// `inkCount` limits which inks can satisfy a row with an ink mask. Since the table ends in a row
// that matches everything, 0 comes back only for a null record.
WORD CStatusInfo::GetStatusNo(const StatusReplyRecord* record, int inkCount) {
    if (!record) return 0;
    CFuncTrace trace(L"CStatusInfo::GetStatusNo");
    const WORD warning = ChosenWarning(*record);
    const DWORD inkStates = InkStateBits(*record, inkCount);
    int index = 0;
    for (const StatusCodeRow& row : kStatusCodes) {
        const bool status = row.statusCode == kAny || row.statusCode == record->statusCode;
        const bool error = row.errorCode == kAny || row.errorCode == record->errorCode;
        // kNoWarning asks for a record without warnings. A specific code is compared with the one
        // chosen warning only, so other warnings in the record do not match a row.
        const bool warned = row.warning == kAny || (row.warning == kNoWarning && record->warningCount == 0) ||
                            (record->warningCount > 0 && row.warning == warning);
        // One ink in the wanted state is enough. Mask 0x22222222 tests the second bit of each
        // ink's four.
        const bool inks = row.inkStateMask == 0 || (inkStates & row.inkStateMask) != 0;
        if (status && error && warned && inks) {
            trace.Print(L"StatusCode Table index : %d\n", index);
            return row.statusNo;
        }
        ++index;
    }
    return 0;
}

// The form is part of the key: number 22 has simple status 14 under form 1 and 11 under form 2. An
// unknown number gives -1 and does not fall back to the form's default row; that row is found by
// asking for number -1.
int CStatusInfo::SearchStatusInfo(int form, int statusNumber) {
    CFuncTrace trace(L"CStatusInfo::SearchStatusInfo");
    int found = -1;
    for (int i = 0; i < kStatusInfoRows && found < 0; ++i)
        if (kStatusInfo[i].form == form && kStatusInfo[i].realStatusNo == statusNumber) found = i;
    if (found < 0 && form == 0 && statusNumber == -1) found = kStatusInfoRows - 1;
    trace.Print(L"StatusInfo Table index : %d\n", found);
    return found;
}

int CStatusInfo::ReplyFormOf(DWORD channelId) {
    // Zero also ends the channel enumeration below, so it can never name a channel.
    if (channelId == 0) return kFormNone;
    // The index that finds the channel also selects its reply form, so both lookups have to use
    // the same numbering.
    for (int i = 0; CVqApiChannel::EnumStatusChannel(i); ++i)
        if (CVqApiChannel::EnumStatusChannel(i) == channelId) return CVqApiChannel::StatusReplyForm(i);
    return kFormNone;
}
