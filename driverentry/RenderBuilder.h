// The builder of the rendering module's records over a context: the one
// way a record is made, filled and freed, shared by the settings handle's
// exports and the application interface's rendering-record command.
#pragma once
#include <windows.h>

#include "RenderRecords.h"

// The builder's own numbering of the records; the exports' record types
// are another numbering, mapped to these in one table (RenderKindOfType).
enum RenderKind : int {
    kRenderKindJob = 0,
    kRenderKindFileList = 1,
    kRenderKindModel = 2,
};

// Record types of CreateStruct and DestroyStruct.
enum RenderStructType : int {
    kStructModel = 0,
    kStructJob = 1,
    kStructFileList = 2,
    kStructModelValues = 10,
    kStructModulePath = 20,
};
// The kind a record type is built as, or -1 for a type without one.
int RenderKindOfType(int type);

// Every global block of the render builders and of the settings handle
// goes through these two: zero-filled movable memory, locked once, freed by
// its locked address. The count of live blocks is process-wide.
void* RenderBlockAlloc(SIZE_T size);
// True when the block was freed (null counts as freed).
bool RenderBlockFree(void* block);
// For tests: the nth block asked for from now on fails (0: none).
void FailRenderAllocation(LONG nth);
LONG RenderBlocksLive();

// Reads the record versions of the settings' model into the context.
void ReadRenderVersions(RenderStructContext* context, CData* settings);
// A zero-filled block, or null without effect when the error word is set
// or the size is 0; a failure sets error 2 for good.
void* RenderAlloc(RenderStructContext* context, SIZE_T size);
void RenderFree(RenderStructContext* context, void* block);

// The shared builders: allocate a record of a kind (null with the error
// word set), fill it (1, or 0 with error 1), free it (1, or 0 with error 1
// for a null block or an unknown kind).
void* AllocRenderStruct(RenderStructContext* context, int kind, DorlanRecord* record);
int FillRenderStruct(RenderStructContext* context, int kind, void* block, DorlanRecord* record);
int FreeRenderStruct(RenderStructContext* context, int kind, void* block);

// The steps of the records, each in its own file.
RenderJobRecord* AllocJobRecord(RenderStructContext* context);
int FillJobRecord(RenderStructContext* context, RenderJobRecord* job, DorlanRecord* record);
int FreeJobRecord(RenderStructContext* context, RenderJobRecord* job);
RenderModelRecord* AllocModelRecord(RenderStructContext* context);
int FillModelRecord(RenderStructContext* context, RenderModelRecord* model, DorlanRecord* record);
int FreeModelRecord(RenderStructContext* context, RenderModelRecord* model);
RenderFileListRecord* AllocFileListRecord(RenderStructContext* context);
int FillFileListRecord(RenderStructContext* context, RenderFileListRecord* list, DorlanRecord* record);
int FreeFileListRecord(RenderStructContext* context, RenderFileListRecord* list);

// Before a job or model record is filled: the linked print mode and the
// colour override, on a substitute settings object when the record is not
// the settings handle's own.
void PrepareRenderSettings(RenderStructContext* context, DorlanRecord* record);
void SwitchToLinkedPrintMode(CData* settings);

// The linked print-mode entry of the settings (special, colour or
// monochrome) and which of the three it is.
enum LinkedKind : int { kLinkedSpecial, kLinkedColor, kLinkedMono };
int LinkedPrintModeEntry(CData* settings, LinkedKind* kind);

// The paper id is the free size or one of the user papers.
bool IsUserSizePaperId(CData* settings, int paperId);

// A value read into a block of size bytes whose second byte claims the
// count of data bytes after the first two: the rendering module goes by
// that count, so the value is handed on in a block of at least 2 + count
// bytes, zeros after it. Null, with the block freed, when none can be had.
BYTE* HoldClaimedLength(RenderStructContext* context, BYTE* value, DWORD size);

// A wide text in the ANSI code page into a buffer of size bytes, cut to
// fit and terminated; the bytes written without the terminator.
int ToNarrow(const wchar_t* text, char* out, int size);
