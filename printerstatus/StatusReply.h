// The printer's status replies: the text and binary "@BDC ST" forms parsed
// into the 232-byte status record, the tagged form's status number, and the
// ink-state and warning bits derived from a record.
#pragma once
#include <windows.h>
#include <cstddef>

#pragma pack(push, 1)
struct StatusReplyRecord {
    BYTE statusCode;          // "ST:", type 1
    BYTE errorCode;           // "ER:", type 2
    BYTE inkLevelCount;
    BYTE inkLevels[10];       // percent, or the level codes below
    BYTE inkCodeCount;
    // Ink codes; in the binary form entries 10-19 are the ink colours of
    // entries 0-9, while the text form may store up to 20 codes here.
    WORD inkCodes[20];
    BYTE reserved54[2];
    DWORD inkStateBits;       // four bits per ink
    DWORD warningBits;
    BYTE warningCount;
    BYTE warningCodes[30];
    BYTE reserved95[3];
    WORD reserved98;
    BYTE rcCode;              // "RC:"
    BYTE reserved101[3];
    DWORD cancelFlag;         // 1 when the printer asks to cancel
    DWORD jobId;              // type 25
    BYTE jobData[33];         // type 25
    BYTE reserved145[15];
    DWORD reserved160;
    DWORD reserved164;
    BYTE reserved168[8];
    DWORD type36Bits;
    DWORD type14Bits;
    DWORD type31Count;        // as the printer gave it; at most 20 bytes are kept
    BYTE type31Bytes[20];
    BYTE inkExtras[10];       // type 15 records of four bytes
    BYTE reserved218;
    BYTE reserved219[10];
    BYTE reserved229[3];
};
#pragma pack(pop)

static_assert(sizeof(StatusReplyRecord) == 232, "copied whole to callers");
static_assert(offsetof(StatusReplyRecord, inkLevels) == 3, "");
static_assert(offsetof(StatusReplyRecord, inkCodeCount) == 13, "");
static_assert(offsetof(StatusReplyRecord, inkCodes) == 14, "");
static_assert(offsetof(StatusReplyRecord, inkStateBits) == 56, "");
static_assert(offsetof(StatusReplyRecord, warningBits) == 60, "");
static_assert(offsetof(StatusReplyRecord, warningCount) == 64, "");
static_assert(offsetof(StatusReplyRecord, warningCodes) == 65, "");
static_assert(offsetof(StatusReplyRecord, reserved98) == 98, "");
static_assert(offsetof(StatusReplyRecord, rcCode) == 100, "");
static_assert(offsetof(StatusReplyRecord, cancelFlag) == 104, "");
static_assert(offsetof(StatusReplyRecord, jobId) == 108, "");
static_assert(offsetof(StatusReplyRecord, jobData) == 112, "");
static_assert(offsetof(StatusReplyRecord, reserved160) == 160, "");
static_assert(offsetof(StatusReplyRecord, reserved164) == 164, "");
static_assert(offsetof(StatusReplyRecord, type36Bits) == 176, "");
static_assert(offsetof(StatusReplyRecord, type14Bits) == 180, "");
static_assert(offsetof(StatusReplyRecord, type31Count) == 184, "");
static_assert(offsetof(StatusReplyRecord, type31Bytes) == 188, "");
static_assert(offsetof(StatusReplyRecord, inkExtras) == 208, "");
static_assert(offsetof(StatusReplyRecord, reserved219) == 219, "");

// Level codes of an ink.
constexpr BYTE kInkLevelNotAvailable = 0xFF;  // "NA", binary "n"
constexpr BYTE kInkLevelReplace = 0xFE;       // "RE", "WE", binary "r", "w"
constexpr BYTE kInkLevelCheck = 0xFD;         // "CI", binary "i"

constexpr int kMaxInks = 10;
constexpr int kMaxTextInkCodes = 20;
constexpr int kMaxWarnings = 30;
constexpr int kMaxStateInks = 8;  // four bits each in 32 bits
constexpr BYTE kCancelRequest = 0x81;

// Reply forms, fixed by the channel the reply came on.
enum StatusReplyForm { kFormNone = 0, kFormStatus = 1, kFormTagged = 2 };

// The record as it is before a reply is parsed into it.
void ResetStatusRecord(StatusReplyRecord& record);

// The parsers of the "@BDC ST" forms are CStatusInfo's (StatusInfo.h).
// The status number of a tagged reply; false when it carries none.
bool ParseTaggedStatus(const BYTE* reply, int length, int& statusNumber);

// Four bits per ink for the first `inkCount` inks (at most 8): level 0,
// replace, not available, check.
DWORD InkStateBits(const StatusReplyRecord& record, int inkCount);
// Bit 4i for warning 0x10 + i, bit 4i + 1 for warning 0x30 + i.
DWORD WarningBits(const StatusReplyRecord& record);
