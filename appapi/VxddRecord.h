// The VXDD_ caller record, the session behind it and the data forms the
// data ids share. The record's offsets are a binary interface with outside
// programs and differ between the 64-bit and the 32-bit library.
#pragma once
#include <windows.h>

#include <cstddef>

#include "base/RecordLayout.h"

// Result codes of every VXDD_ data call.
constexpr int kVxddOk = 0;
constexpr int kVxddUnsupported = -1;  // no command, no memory for it, operation not offered
constexpr int kVxddBadArgument = -2;
constexpr int kVxddNoMemory = -5;
constexpr int kVxddNoSettings = -7;   // no settings object, model look-up or string load failed
constexpr int kVxddNotExpressible = -9;

#if defined(_WIN64)
constexpr size_t kVxddSizeOffset = 0x82;
constexpr size_t kVxddModelNameOffset = 0x88;
constexpr size_t kVxddPrinterNameOffset = 0x286;
constexpr size_t kVxddSessionOffset = 0x390;
constexpr int kVxddSessionThreshold = 1184;
#else
constexpr size_t kVxddSizeOffset = 0x7A;
constexpr size_t kVxddModelNameOffset = 0x80;
constexpr size_t kVxddPrinterNameOffset = 0x27E;
constexpr size_t kVxddSessionOffset = 0x384;
constexpr int kVxddSessionThreshold = 1164;
#endif
constexpr size_t kVxddModelNameBytes = kVxddPrinterNameOffset - kVxddModelNameOffset;
constexpr size_t kVxddPrinterNameBytes = kVxddSessionOffset - kVxddPrinterNameOffset;
// The DEVMODE must not lie over the name fields, which end where the
// session field begins.
constexpr int kVxddMinimumRecordSize = static_cast<int>(kVxddSessionOffset);
constexpr size_t kVxddDevModeBytes = 1016;

// The caller's record up to its session field; the caller's own bytes
// before the size word are not read.
struct VxddHandleRecord {
    BYTE caller[kVxddSizeOffset];
    SHORT size;  // offset of the DEVMODE from the record's start
    BYTE gap[kVxddModelNameOffset - kVxddSizeOffset - sizeof(SHORT)];
    char modelName[kVxddModelNameBytes];
    char printerName[kVxddPrinterNameBytes];
    HGLOBAL session;  // only when size reaches the session threshold
};
QZ_FIELD_AT(VxddHandleRecord, size, 0x82, 0x7A);
QZ_FIELD_AT(VxddHandleRecord, modelName, 0x88, 0x80);
QZ_FIELD_AT(VxddHandleRecord, printerName, 0x286, 0x27E);
QZ_FIELD_AT(VxddHandleRecord, session, 0x390, 0x384);
QZ_RECORD_SIZE(VxddHandleRecord, 0x398, 0x388);

// The block of VXDD_GetDrivInfo.
constexpr WORD kVxddDriverInfoVersion = 48;
constexpr size_t kVxddDriverNameBytes = 32;
#pragma pack(push, 2)
struct VxddDriverInfo {
    WORD version;
    char modelName[kVxddDriverNameBytes];
};
#pragma pack(pop)
static_assert(sizeof(VxddDriverInfo) == 34);

// The printer-information block of data id 217.
struct VxddPrinterInfo {
    DWORD version;
    DWORD category;
    DWORD inkCount;
    DWORD inkKind;
    DWORD cartridgeKind;
    char* revision;  // 32 bytes of the caller's, or null
    DWORD modelVariant;
    BYTE zero[16];
};
QZ_FIELD_AT(VxddPrinterInfo, revision, 24, 20);
QZ_FIELD_AT(VxddPrinterInfo, modelVariant, 32, 24);
QZ_FIELD_AT(VxddPrinterInfo, zero, 36, 28);
QZ_RECORD_SIZE(VxddPrinterInfo, 56, 44);
constexpr size_t kVxddRevisionBytes = 32;

class CData;

// The session block: movable global memory, zero-filled, locked for one
// data call at a time; VXDD_Close releases what it holds.
struct VxddSession {
    CData* settings;
    HANDLE printer;
    HMODULE resourceModule;
    void* settingsBlock;  // render records of the three external kinds
    void* jobBlock;
    void* namesBlock;
    DWORD infoCached;
    VxddPrinterInfo info;
    char revision[kVxddRevisionBytes];
};

// A value list: count and element size always written, the elements only
// when the pointer is set.
struct VxddValueList {
    SHORT count;
    SHORT elementSize;
    void* elements;
};
QZ_FIELD_AT(VxddValueList, elements, 8, 4);

// The block of the name strings: the capacity the kind needs is written
// back, the text only when the buffer is set.
struct VxddNameQuery {
    DWORD version;
    DWORD size;
    DWORD capacity;  // characters (ANSI) or bytes (UTF-16)
    DWORD kind;
    DWORD value;     // 0: the current setting where the kind has one
    void* buffer;
};
QZ_FIELD_AT(VxddNameQuery, buffer, 24, 20);
QZ_RECORD_SIZE(VxddNameQuery, 32, 24);

// The block of the rendering-record command.
struct VxddRenderRequest {
    DWORD version;
    DWORD size;
    DWORD kind;    // 0 settings, 1 job, 2 names
    DWORD action;  // 0 nothing, 1 create, 2 release
    void* record;  // out for create, in for release
    BYTE unread[8];
};
QZ_FIELD_AT(VxddRenderRequest, record, 16, 16);
QZ_FIELD_AT(VxddRenderRequest, unread, 24, 20);
QZ_RECORD_SIZE(VxddRenderRequest, 32, 28);

// Header of every versioned block.
struct VxddBlockHeader {
    DWORD version;  // always 1
    DWORD size;     // of the whole block
};
constexpr DWORD kVxddBlockVersion = 1;

// The record's size word, its DEVMODE and its session handle; all three
// treat a record below the minimum size as unusable.
int VxddRecordSize(const void* record);
bool VxddRecordUsable(const void* record);
bool VxddRecordHasSessionField(const void* record);
HGLOBAL VxddRecordSession(const void* record);
// A name field read within its extent, terminated or not, into text
// (extent + 1 bytes).
void VxddRecordModelName(const void* record, char (&text)[kVxddModelNameBytes + 1]);
void VxddRecordPrinterName(const void* record, char (&text)[kVxddPrinterNameBytes + 1]);
