// The records that cross to the driver's rendering module: its request,
// the settings handle it keeps, the builder context and the records built
// for it. Each is a wire format: the 64-bit layout is pinned below, and the
// 32-bit build carries the same fields in the same order with 4-byte
// pointers and natural alignment, pinned as well.
#pragma once
#include <windows.h>

#include <cstddef>

class CData;

// The request's and the options' caller values are the rendering module's
// own; they are kept as wide as a pointer of the build.
using RenderCallerValue = ULONG_PTR;

struct DorlanOptions {
    RenderCallerValue callerValue;
    DWORD flags;
};

// Option flags of DorlanOptions::flags.
namespace dorlan_option {
constexpr DWORD kDuplexFlag2 = 0x01;
constexpr DWORD kDuplexFlag8 = 0x04;
constexpr DWORD kMonochrome = 0x10;
constexpr DWORD kPass20 = 0x20;
constexpr DWORD kPass80 = 0x80;
constexpr DWORD kPass100 = 0x100;
constexpr DWORD kPass200 = 0x200;
constexpr DWORD kPass400 = 0x400;
}  // namespace dorlan_option

struct DorlanRequest {
    const DEVMODEW* devMode;
    const DorlanOptions* options;
    const wchar_t* firstName;
    const wchar_t* secondName;
    RenderCallerValue callerValue;
    const wchar_t* printerName;
};

struct RenderStructContext;
struct DorlanRecord;

struct DorlanInfo {
    RenderStructContext* context;
    DorlanRecord* record;
    HANDLE printer;
    DWORD unknown24;
    alignas(sizeof(void*)) DWORD unknown32;
};

// Record flags of DorlanRecord::flags.
namespace dorlan_flag {
constexpr DWORD kOwnRecord = 0x001;  // made by CreateDorlanInfo
constexpr DWORD kDuplex2 = 0x002;
constexpr DWORD kDuplex4 = 0x004;
constexpr DWORD kDuplex8 = 0x008;
constexpr DWORD kOption20 = 0x010;
constexpr DWORD kColorOverride = 0x080;
constexpr DWORD kOption100 = 0x100;
constexpr DWORD kOption200 = 0x200;
constexpr DWORD kOption400 = 0x400;
constexpr DWORD kProfileId = 0x800;
}  // namespace dorlan_flag

// The profile id of a record without a colour profile, and that of a
// driver's profile without a table number.
constexpr int kNoProfileId = -1;
constexpr int kDriverProfileId = 99;

struct DorlanRecord {
    DWORD unknown0;
    CData* settings;
    DWORD flags;
    DWORD unknown20;
    BYTE* status;
    DWORD statusLength;
    wchar_t* firstName;
    DWORD firstNameLength;
    wchar_t* secondName;
    DWORD secondNameLength;
    RenderCallerValue requestValue;
    RenderCallerValue optionsValue;
    DWORD color;
    int profileId;
    DWORD unknown96;
    DWORD unknown100;
};

// Error word of the builder context.
constexpr DWORD kRenderNoError = 0;
constexpr DWORD kRenderBadArgument = 1;
constexpr DWORD kRenderNoMemory = 2;

// Context flags.
namespace render_context {
constexpr DWORD kCheckPrintMode = 0x2;
constexpr DWORD kPrintModeCheckFailed = 0x1000;
constexpr DWORD kModuleBlockBuilt = 0x40000000;
}  // namespace render_context

struct RenderStructContext {
    DWORD error;
    WORD jobVersion;
    WORD modelVersion;
    WORD pageVersion;
    WORD duplexVersion;
    WORD nameVersion;
    WORD areaVersion;
    WORD inkVersion;
    DWORD colorBlockVersion;
    DWORD moduleVersion;
    CData* setAside;
    BYTE* devModeCopy;
    DWORD flags;
    void* freeAfterFill;
    wchar_t* text;
};

// The job record and its sub-blocks.
struct RenderPageBlock {
    WORD version;
    WORD kind;
    int start;
    int length;
};

struct RenderDuplexBlock {
    WORD version;
    DWORD flags;
    DWORD unknownOption408Scaled;
    short unknownOption409;
    WORD unknownOption410;
    WORD mediaOptionForSource;
    WORD unknownOption412;
    DWORD unknownOption413;
    WORD unknownOption414;
    WORD mediaOptionForRender;
    WORD unknownOption417;
    WORD unknownOption418;
};

struct RenderNameBlock {
    WORD version;
    BYTE* keyBytes;
    DWORD keyByteCount;
    char* firstName;
    DWORD firstNameLength;
    char* secondName;
    DWORD secondNameLength;
    DWORD unknown52;
    DWORD unknown56;
};

struct RenderAreaBlock {
    WORD version;
    int printableWidth;
    int printableLength;
    int imageWidth;
    int imageLength;
    int horizontalOffset;
    int verticalOffset;
};

struct RenderInkBlock {
    WORD version;
    BYTE* bytes;
};

struct RenderModuleBlock {
    DWORD version;
    char* modulePath;
    char* text;
};

struct RenderJobRecord {
    WORD version;
    DWORD colorKind;
    DWORD printModeValueA;
    int xResolution;
    int yResolution;
    int printModeUnknown36;
    int printModeUnknown38;
    int paperWidth;
    int paperLength;
    int printableWidth;
    int printableLength;
    int imageWidth;
    int imageLength;
    int marginDifference;
    int topOffset;
    DWORD mediaType;
    DWORD sides;
    DWORD copies;
    DWORD printFlags;
    DWORD jobFlags;
    DWORD unknown80;
    DWORD sourceId;
    DWORD paperId;
    short unknown92;
    void* unknown96;
    DWORD printModeValueB;
    RenderPageBlock* page;
    int leftMargin;
    char* status;
    RenderDuplexBlock* duplex;
    RenderNameBlock* names;
    RenderAreaBlock* area;
    DWORD duplexMedia;
    RenderInkBlock* ink;
    DWORD unknown176;
    char* modulePath;
    RenderModuleBlock* module;
    BYTE* portValue;
};

// The model record and its colour block.
struct RenderColorBlock {
    DWORD version;
    int values[8];
    DWORD colorAdjust11On;
};

struct RenderModelRecord {
    WORD version;
    DWORD halftone;
    DWORD unknown8;
    DWORD printModeOption;
    int headX;
    int headY;
    int color[4];
    DWORD passValue;
    DWORD unknown44;
    BYTE* nozzles;
    char* calibrationBase;
    BYTE* iwfInfo;
    BYTE* highPrecisionId;
    char* calibrationFile;
    RenderColorBlock* colorBlock;
};

struct RenderFileListRecord {
    char* halftoneModule;
    char* rzModule;
    char** list;
    DWORD count;
    RenderCallerValue requestValue;
    RenderCallerValue optionsValue;
};

// Sizes of the buffers the records point at.
constexpr SIZE_T kRenderPathBytes = 520;
constexpr SIZE_T kRenderStatusBytes = 260;
constexpr SIZE_T kRenderKeyBytes = 260;
constexpr SIZE_T kRenderSmallBlock = 8;
constexpr SIZE_T kNozzleBlockBytes = 32;
constexpr SIZE_T kFileListEntryBytes = sizeof(char*) + kRenderPathBytes;

// The records the job-data export fills; the caller owns them.
#pragma pack(push, 2)
struct JobDataRecord {
    DWORD kind;
    int margins[4];
    BYTE unknown20[520];
    int offsets[5];
    DWORD layoutKind;
    DWORD adjust;
    WORD paperId;
    wchar_t sourceName[260];
    wchar_t mediaName[260];
    wchar_t paperName[260];
};

struct UIDataRecord {
    DWORD unknown0;
    int extensionTop;
    DWORD unknown8;
    int extensionBottom;
    WORD unknown16;
    WORD unknown18;
    BYTE unknown20[20];
    WORD unknown40;
};
#pragma pack(pop)
constexpr size_t kInkSetBytes = 64;

#define QZ_RENDER_AT(type, field, at) static_assert(offsetof(type, field) == (at), #type "::" #field)
#if defined(_WIN64)
static_assert(sizeof(DorlanOptions) == 16 && sizeof(DorlanRequest) == 48 && sizeof(DorlanInfo) == 40);
QZ_RENDER_AT(DorlanOptions, flags, 8);
QZ_RENDER_AT(DorlanRequest, options, 8);
QZ_RENDER_AT(DorlanRequest, firstName, 16);
QZ_RENDER_AT(DorlanRequest, secondName, 24);
QZ_RENDER_AT(DorlanRequest, callerValue, 32);
QZ_RENDER_AT(DorlanRequest, printerName, 40);
QZ_RENDER_AT(DorlanInfo, record, 8);
QZ_RENDER_AT(DorlanInfo, printer, 16);
QZ_RENDER_AT(DorlanInfo, unknown24, 24);
QZ_RENDER_AT(DorlanInfo, unknown32, 32);
static_assert(sizeof(DorlanRecord) == 104);
QZ_RENDER_AT(DorlanRecord, settings, 8);
QZ_RENDER_AT(DorlanRecord, flags, 16);
QZ_RENDER_AT(DorlanRecord, status, 24);
QZ_RENDER_AT(DorlanRecord, statusLength, 32);
QZ_RENDER_AT(DorlanRecord, firstName, 40);
QZ_RENDER_AT(DorlanRecord, firstNameLength, 48);
QZ_RENDER_AT(DorlanRecord, secondName, 56);
QZ_RENDER_AT(DorlanRecord, secondNameLength, 64);
QZ_RENDER_AT(DorlanRecord, requestValue, 72);
QZ_RENDER_AT(DorlanRecord, optionsValue, 80);
QZ_RENDER_AT(DorlanRecord, color, 88);
QZ_RENDER_AT(DorlanRecord, profileId, 92);
QZ_RENDER_AT(DorlanRecord, unknown100, 100);
static_assert(sizeof(RenderStructContext) == 72);
QZ_RENDER_AT(RenderStructContext, jobVersion, 4);
QZ_RENDER_AT(RenderStructContext, modelVersion, 6);
QZ_RENDER_AT(RenderStructContext, pageVersion, 8);
QZ_RENDER_AT(RenderStructContext, inkVersion, 16);
QZ_RENDER_AT(RenderStructContext, colorBlockVersion, 20);
QZ_RENDER_AT(RenderStructContext, moduleVersion, 24);
QZ_RENDER_AT(RenderStructContext, setAside, 32);
QZ_RENDER_AT(RenderStructContext, devModeCopy, 40);
QZ_RENDER_AT(RenderStructContext, flags, 48);
QZ_RENDER_AT(RenderStructContext, freeAfterFill, 56);
QZ_RENDER_AT(RenderStructContext, text, 64);
static_assert(sizeof(RenderJobRecord) == 208);
QZ_RENDER_AT(RenderJobRecord, colorKind, 4);
QZ_RENDER_AT(RenderJobRecord, printModeValueA, 8);
QZ_RENDER_AT(RenderJobRecord, xResolution, 12);
QZ_RENDER_AT(RenderJobRecord, printModeUnknown38, 24);
QZ_RENDER_AT(RenderJobRecord, paperWidth, 28);
QZ_RENDER_AT(RenderJobRecord, printableWidth, 36);
QZ_RENDER_AT(RenderJobRecord, imageWidth, 44);
QZ_RENDER_AT(RenderJobRecord, marginDifference, 52);
QZ_RENDER_AT(RenderJobRecord, topOffset, 56);
QZ_RENDER_AT(RenderJobRecord, mediaType, 60);
QZ_RENDER_AT(RenderJobRecord, sides, 64);
QZ_RENDER_AT(RenderJobRecord, copies, 68);
QZ_RENDER_AT(RenderJobRecord, printFlags, 72);
QZ_RENDER_AT(RenderJobRecord, jobFlags, 76);
QZ_RENDER_AT(RenderJobRecord, sourceId, 84);
QZ_RENDER_AT(RenderJobRecord, paperId, 88);
QZ_RENDER_AT(RenderJobRecord, unknown92, 92);
QZ_RENDER_AT(RenderJobRecord, unknown96, 96);
QZ_RENDER_AT(RenderJobRecord, printModeValueB, 104);
QZ_RENDER_AT(RenderJobRecord, page, 112);
QZ_RENDER_AT(RenderJobRecord, leftMargin, 120);
QZ_RENDER_AT(RenderJobRecord, status, 128);
QZ_RENDER_AT(RenderJobRecord, duplex, 136);
QZ_RENDER_AT(RenderJobRecord, names, 144);
QZ_RENDER_AT(RenderJobRecord, area, 152);
QZ_RENDER_AT(RenderJobRecord, duplexMedia, 160);
QZ_RENDER_AT(RenderJobRecord, ink, 168);
QZ_RENDER_AT(RenderJobRecord, unknown176, 176);
QZ_RENDER_AT(RenderJobRecord, modulePath, 184);
QZ_RENDER_AT(RenderJobRecord, module, 192);
QZ_RENDER_AT(RenderJobRecord, portValue, 200);
static_assert(sizeof(RenderNameBlock) == 64 && sizeof(RenderInkBlock) == 16 && sizeof(RenderModuleBlock) == 24);
QZ_RENDER_AT(RenderNameBlock, keyBytes, 8);
QZ_RENDER_AT(RenderNameBlock, keyByteCount, 16);
QZ_RENDER_AT(RenderNameBlock, firstName, 24);
QZ_RENDER_AT(RenderNameBlock, firstNameLength, 32);
QZ_RENDER_AT(RenderNameBlock, secondName, 40);
QZ_RENDER_AT(RenderNameBlock, secondNameLength, 48);
QZ_RENDER_AT(RenderNameBlock, unknown56, 56);
QZ_RENDER_AT(RenderInkBlock, bytes, 8);
QZ_RENDER_AT(RenderModuleBlock, modulePath, 8);
QZ_RENDER_AT(RenderModuleBlock, text, 16);
static_assert(sizeof(RenderModelRecord) == 96);
QZ_RENDER_AT(RenderModelRecord, passValue, 40);
QZ_RENDER_AT(RenderModelRecord, nozzles, 48);
QZ_RENDER_AT(RenderModelRecord, calibrationBase, 56);
QZ_RENDER_AT(RenderModelRecord, iwfInfo, 64);
QZ_RENDER_AT(RenderModelRecord, highPrecisionId, 72);
QZ_RENDER_AT(RenderModelRecord, calibrationFile, 80);
QZ_RENDER_AT(RenderModelRecord, colorBlock, 88);
static_assert(sizeof(RenderFileListRecord) == 48);
QZ_RENDER_AT(RenderFileListRecord, rzModule, 8);
QZ_RENDER_AT(RenderFileListRecord, list, 16);
QZ_RENDER_AT(RenderFileListRecord, count, 24);
QZ_RENDER_AT(RenderFileListRecord, requestValue, 32);
QZ_RENDER_AT(RenderFileListRecord, optionsValue, 40);
#else
static_assert(sizeof(DorlanOptions) == 8 && sizeof(DorlanRequest) == 24 && sizeof(DorlanInfo) == 20);
QZ_RENDER_AT(DorlanOptions, flags, 4);
QZ_RENDER_AT(DorlanRequest, options, 4);
QZ_RENDER_AT(DorlanRequest, firstName, 8);
QZ_RENDER_AT(DorlanRequest, secondName, 12);
QZ_RENDER_AT(DorlanRequest, callerValue, 16);
QZ_RENDER_AT(DorlanRequest, printerName, 20);
QZ_RENDER_AT(DorlanInfo, record, 4);
QZ_RENDER_AT(DorlanInfo, printer, 8);
QZ_RENDER_AT(DorlanInfo, unknown24, 12);
QZ_RENDER_AT(DorlanInfo, unknown32, 16);
static_assert(sizeof(DorlanRecord) == 64);
QZ_RENDER_AT(DorlanRecord, settings, 4);
QZ_RENDER_AT(DorlanRecord, flags, 8);
QZ_RENDER_AT(DorlanRecord, status, 16);
QZ_RENDER_AT(DorlanRecord, statusLength, 20);
QZ_RENDER_AT(DorlanRecord, firstName, 24);
QZ_RENDER_AT(DorlanRecord, firstNameLength, 28);
QZ_RENDER_AT(DorlanRecord, secondName, 32);
QZ_RENDER_AT(DorlanRecord, secondNameLength, 36);
QZ_RENDER_AT(DorlanRecord, requestValue, 40);
QZ_RENDER_AT(DorlanRecord, optionsValue, 44);
QZ_RENDER_AT(DorlanRecord, color, 48);
QZ_RENDER_AT(DorlanRecord, profileId, 52);
QZ_RENDER_AT(DorlanRecord, unknown100, 60);
static_assert(sizeof(RenderStructContext) == 48);
QZ_RENDER_AT(RenderStructContext, jobVersion, 4);
QZ_RENDER_AT(RenderStructContext, modelVersion, 6);
QZ_RENDER_AT(RenderStructContext, pageVersion, 8);
QZ_RENDER_AT(RenderStructContext, inkVersion, 16);
QZ_RENDER_AT(RenderStructContext, colorBlockVersion, 20);
QZ_RENDER_AT(RenderStructContext, moduleVersion, 24);
QZ_RENDER_AT(RenderStructContext, setAside, 28);
QZ_RENDER_AT(RenderStructContext, devModeCopy, 32);
QZ_RENDER_AT(RenderStructContext, flags, 36);
QZ_RENDER_AT(RenderStructContext, freeAfterFill, 40);
QZ_RENDER_AT(RenderStructContext, text, 44);
static_assert(sizeof(RenderJobRecord) == 152);
QZ_RENDER_AT(RenderJobRecord, colorKind, 4);
QZ_RENDER_AT(RenderJobRecord, printModeValueA, 8);
QZ_RENDER_AT(RenderJobRecord, xResolution, 12);
QZ_RENDER_AT(RenderJobRecord, printModeUnknown38, 24);
QZ_RENDER_AT(RenderJobRecord, paperWidth, 28);
QZ_RENDER_AT(RenderJobRecord, printableWidth, 36);
QZ_RENDER_AT(RenderJobRecord, imageWidth, 44);
QZ_RENDER_AT(RenderJobRecord, marginDifference, 52);
QZ_RENDER_AT(RenderJobRecord, topOffset, 56);
QZ_RENDER_AT(RenderJobRecord, mediaType, 60);
QZ_RENDER_AT(RenderJobRecord, sides, 64);
QZ_RENDER_AT(RenderJobRecord, copies, 68);
QZ_RENDER_AT(RenderJobRecord, printFlags, 72);
QZ_RENDER_AT(RenderJobRecord, jobFlags, 76);
QZ_RENDER_AT(RenderJobRecord, sourceId, 84);
QZ_RENDER_AT(RenderJobRecord, paperId, 88);
QZ_RENDER_AT(RenderJobRecord, unknown92, 92);
QZ_RENDER_AT(RenderJobRecord, unknown96, 96);
QZ_RENDER_AT(RenderJobRecord, printModeValueB, 100);
QZ_RENDER_AT(RenderJobRecord, page, 104);
QZ_RENDER_AT(RenderJobRecord, leftMargin, 108);
QZ_RENDER_AT(RenderJobRecord, status, 112);
QZ_RENDER_AT(RenderJobRecord, duplex, 116);
QZ_RENDER_AT(RenderJobRecord, names, 120);
QZ_RENDER_AT(RenderJobRecord, area, 124);
QZ_RENDER_AT(RenderJobRecord, duplexMedia, 128);
QZ_RENDER_AT(RenderJobRecord, ink, 132);
QZ_RENDER_AT(RenderJobRecord, unknown176, 136);
QZ_RENDER_AT(RenderJobRecord, modulePath, 140);
QZ_RENDER_AT(RenderJobRecord, module, 144);
QZ_RENDER_AT(RenderJobRecord, portValue, 148);
static_assert(sizeof(RenderNameBlock) == 36 && sizeof(RenderInkBlock) == 8 && sizeof(RenderModuleBlock) == 12);
QZ_RENDER_AT(RenderNameBlock, keyBytes, 4);
QZ_RENDER_AT(RenderNameBlock, keyByteCount, 8);
QZ_RENDER_AT(RenderNameBlock, firstName, 12);
QZ_RENDER_AT(RenderNameBlock, firstNameLength, 16);
QZ_RENDER_AT(RenderNameBlock, secondName, 20);
QZ_RENDER_AT(RenderNameBlock, secondNameLength, 24);
QZ_RENDER_AT(RenderNameBlock, unknown56, 32);
QZ_RENDER_AT(RenderInkBlock, bytes, 4);
QZ_RENDER_AT(RenderModuleBlock, modulePath, 4);
QZ_RENDER_AT(RenderModuleBlock, text, 8);
static_assert(sizeof(RenderModelRecord) == 72);
QZ_RENDER_AT(RenderModelRecord, passValue, 40);
QZ_RENDER_AT(RenderModelRecord, nozzles, 48);
QZ_RENDER_AT(RenderModelRecord, calibrationBase, 52);
QZ_RENDER_AT(RenderModelRecord, iwfInfo, 56);
QZ_RENDER_AT(RenderModelRecord, highPrecisionId, 60);
QZ_RENDER_AT(RenderModelRecord, calibrationFile, 64);
QZ_RENDER_AT(RenderModelRecord, colorBlock, 68);
static_assert(sizeof(RenderFileListRecord) == 24);
QZ_RENDER_AT(RenderFileListRecord, rzModule, 4);
QZ_RENDER_AT(RenderFileListRecord, list, 8);
QZ_RENDER_AT(RenderFileListRecord, count, 12);
QZ_RENDER_AT(RenderFileListRecord, requestValue, 16);
QZ_RENDER_AT(RenderFileListRecord, optionsValue, 20);
#endif
// Blocks without pointers are the same in both builds.
static_assert(sizeof(RenderPageBlock) == 12 && sizeof(RenderDuplexBlock) == 32 && sizeof(RenderAreaBlock) == 28);
QZ_RENDER_AT(RenderPageBlock, kind, 2);
QZ_RENDER_AT(RenderPageBlock, start, 4);
QZ_RENDER_AT(RenderPageBlock, length, 8);
QZ_RENDER_AT(RenderDuplexBlock, flags, 4);
QZ_RENDER_AT(RenderDuplexBlock, unknownOption408Scaled, 8);
QZ_RENDER_AT(RenderDuplexBlock, unknownOption409, 12);
QZ_RENDER_AT(RenderDuplexBlock, unknownOption412, 18);
QZ_RENDER_AT(RenderDuplexBlock, unknownOption413, 20);
QZ_RENDER_AT(RenderDuplexBlock, unknownOption414, 24);
QZ_RENDER_AT(RenderDuplexBlock, unknownOption418, 30);
QZ_RENDER_AT(RenderAreaBlock, printableWidth, 4);
QZ_RENDER_AT(RenderAreaBlock, verticalOffset, 24);
static_assert(sizeof(RenderColorBlock) == 40);
QZ_RENDER_AT(RenderColorBlock, colorAdjust11On, 36);
static_assert(sizeof(JobDataRecord) == 2130 && sizeof(UIDataRecord) == 42);
QZ_RENDER_AT(JobDataRecord, margins, 4);
QZ_RENDER_AT(JobDataRecord, offsets, 540);
QZ_RENDER_AT(JobDataRecord, layoutKind, 560);
QZ_RENDER_AT(JobDataRecord, adjust, 564);
QZ_RENDER_AT(JobDataRecord, paperId, 568);
QZ_RENDER_AT(JobDataRecord, sourceName, 570);
QZ_RENDER_AT(JobDataRecord, mediaName, 1090);
QZ_RENDER_AT(JobDataRecord, paperName, 1610);
QZ_RENDER_AT(UIDataRecord, extensionTop, 4);
QZ_RENDER_AT(UIDataRecord, extensionBottom, 12);
QZ_RENDER_AT(UIDataRecord, unknown16, 16);
QZ_RENDER_AT(UIDataRecord, unknown20, 20);
QZ_RENDER_AT(UIDataRecord, unknown40, 40);
#undef QZ_RENDER_AT

// The exports of the rendering module's road.
extern "C" {
DorlanInfo* WINAPI CreateDorlanInfo(const DorlanRequest* request);
int WINAPI DestroyDorlanInfo(DorlanInfo* info);
LONGLONG WINAPI CreateStruct(int type, DorlanInfo* info, void* unused, LONGLONG unusedValue);
int WINAPI DestroyStruct(int type, void* record, DorlanInfo* info);
int WINAPI DRVUIGetJobDataEx2(const DEVMODEW* devMode, JobDataRecord* record, const wchar_t* printerName);
int WINAPI DRVUIGetUIData2(const DEVMODEW* devMode, UIDataRecord* record, void* unused, const wchar_t* printerName);
int WINAPI DRVUIGetInkSet(const DEVMODEW* devMode, BYTE* record, const wchar_t* printerName);
}
