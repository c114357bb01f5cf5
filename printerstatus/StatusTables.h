// The static tables that turn a parsed status into the status the windows
// and exports show: status numbers, their status information rows and the
// view rows.
#pragma once
#include <windows.h>

// One row of the status-information table, copied into the status object.
struct StatusClassInfo {
    int form;
    int realStatusNo;    // -1: the form's default row
    int simpleStatusNo;
    int notifyNo;
    int messageId;
    int subMessageId;
    int viewType;
    int utilityParam;    // 16 bits; 65535 none
    int troubleNo;
    int reserved;
    int soundId;
    int firstButton;
    int secondButton;    // 0 none
};
static_assert(sizeof(StatusClassInfo) == 13 * 4, "thirteen 32-bit values");

// One row of the view table; the status window's views give the values
// their meaning.
struct StatusViewRow {
    int viewType;
    int values[5];
};
static_assert(sizeof(StatusViewRow) == 6 * 4, "six 32-bit values");

// Status numbers with a fixed role.
enum StatusNumber {
    kStatusBeforeReply = 1000,
    kStatusFromRegistry = 16,
    kStatusCommError = 21,
    kStatusCommErrorReported = 22,
    kStatusOffline = 59,
    kStatusWarningSimple = 13,
};

// String ids of the status window's button captions.
enum StatusButton {
    kButtonNone = 1600,
    kButtonStop = 1601,
    kButtonDischargePaper = 1605,
    kButtonCancel = 1606,
    kButtonReturn = 1608,
    kButtonStopReset = 1612,
    kButtonCancelOffline = 1614,
};

// Rows of the status-information table; -1 past them.
int StatusInfoRowCount();
const StatusClassInfo& StatusInfoRow(int index);
// The view row of a view type; null when none has it.
const StatusViewRow* FindViewRow(int viewType);
