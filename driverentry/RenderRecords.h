// The records that cross to the driver's rendering module: its request,
// the settings handle it keeps, the builder context and the records built
// for it. Each is a wire format: the 64-bit layout is pinned below, and the
// 32-bit build carries the same fields in the same order with 4-byte
// pointers and natural alignment, pinned as well.
#pragma once
#include <windows.h>

#include <cstddef>

#include "base/RecordLayout.h"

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
    DWORD mediaAdjustAScaled;
    short mediaAdjustC;
    WORD unknownOption410;
    WORD mediaOptionForSource;
    WORD mediaAdjustE;
    DWORD mediaAdjustF;
    WORD mediaAdjustB;
    WORD mediaOptionForRender;
    WORD mediaAdjustH;
    WORD recordKeptOption;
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

// Bits of the job record's print flags, each named for what sets it.
namespace render_print_flag {
constexpr DWORD kInkOption1 = 0x1;  // or the paper's, or the source's, in place of it
constexpr DWORD kInkOption2 = 0x2;  // or the print mode's
constexpr DWORD kInkOption4 = 0x4;
constexpr DWORD kUtilityJob = 0x8;  // a utility print mode under the caller's colour
constexpr DWORD kColorKind = 0x10;  // a colour kind chosen, and which
constexpr DWORD kColorKind1 = 0x20;
constexpr DWORD kColorKind2 = 0x40;
constexpr DWORD kColorPresets = 0x80;      // the colour presets at colour mode 2
constexpr DWORD kCheckPrintMode = 0x100;   // the builder's context asks for the print mode's check
constexpr DWORD kColorPresetEleven = 0x200;  // the eleventh colour adjustment at 2
constexpr DWORD kPrintModeSecond1000 = 0x400;  // the print mode's second flags have 0x1000
}  // namespace render_print_flag

// Bits of the job record's job flags, each named for what sets it; 0x200
// has too many causes to say what it asks of the module.
namespace render_job_flag {
constexpr DWORD kNoLengthMargins = 0x1;
constexpr DWORD kRecordOption400 = 0x2;  // dorlan_flag::kOption400, or kOption200
constexpr DWORD kJobOption1 = 0x4;       // the record's job options bit 0x1
constexpr DWORD kSourceState1 = 0x8;     // the record's source state bit 0x1
// The turned paper's margins, or a borderless source; dropped for a
// source that is not borderless where the image fills the printable area.
constexpr DWORD kRotatedMargins = 0x10;
constexpr DWORD kSourceOption1 = 0x20;  // unless the media clears the source options
constexpr DWORD kOptionWord2 = 0x40;
constexpr DWORD kInkOption8 = 0x80;
constexpr DWORD kUnknown200 = 0x200;
constexpr DWORD kNoWidthMargins = 0x400;
constexpr DWORD kOptionWord20 = 0x800;  // borderless with the option word's 0x100 and 0x20
constexpr DWORD kDuplex = 0x1000;         // two-sided without the layout flag
constexpr DWORD kDuplexForm2 = 0x2000;    // dorlan_flag::kDuplex2, and with form 8
constexpr DWORD kDuplexForm4 = 0x4000;    // dorlan_flag::kDuplex4, the default
constexpr DWORD kDuplexForm8 = 0x8000;    // dorlan_flag::kDuplex8
constexpr DWORD kBorderlessSource = 0x10000;
constexpr DWORD kMonochrome = 0x40000;
constexpr DWORD kSourceOption4 = 0x80000;  // with dorlan_flag::kOption20
constexpr DWORD kSilent = 0x200000;
constexpr DWORD kDuplexLayout = 0x400000;  // two-sided with the layout flag
constexpr DWORD kPrePrintCommand = 0x800000;
constexpr DWORD kSilentSecond = 0x1000000;
constexpr DWORD kPlaten = 0x2000000;
constexpr DWORD kGroup1Source = 0x4000000;     // cfgflags::source_b::kGroup1
constexpr DWORD kRecordOption200 = 0x8000000;  // dorlan_flag::kOption200
constexpr DWORD kAlways = 0x80000000;
}  // namespace render_job_flag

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

// Where each field sits in the 64-bit and in the 32-bit build.
QZ_RECORD_SIZE(DorlanOptions, 16, 8);
QZ_RECORD_SIZE(DorlanRequest, 48, 24);
QZ_RECORD_SIZE(DorlanInfo, 40, 20);
QZ_FIELD_AT(DorlanOptions, flags, 8, 4);
QZ_FIELD_AT(DorlanRequest, options, 8, 4);
QZ_FIELD_AT(DorlanRequest, firstName, 16, 8);
QZ_FIELD_AT(DorlanRequest, secondName, 24, 12);
QZ_FIELD_AT(DorlanRequest, callerValue, 32, 16);
QZ_FIELD_AT(DorlanRequest, printerName, 40, 20);
QZ_FIELD_AT(DorlanInfo, record, 8, 4);
QZ_FIELD_AT(DorlanInfo, printer, 16, 8);
QZ_FIELD_AT(DorlanInfo, unknown24, 24, 12);
QZ_FIELD_AT(DorlanInfo, unknown32, 32, 16);
QZ_RECORD_SIZE(DorlanRecord, 104, 64);
QZ_FIELD_AT(DorlanRecord, settings, 8, 4);
QZ_FIELD_AT(DorlanRecord, flags, 16, 8);
QZ_FIELD_AT(DorlanRecord, status, 24, 16);
QZ_FIELD_AT(DorlanRecord, statusLength, 32, 20);
QZ_FIELD_AT(DorlanRecord, firstName, 40, 24);
QZ_FIELD_AT(DorlanRecord, firstNameLength, 48, 28);
QZ_FIELD_AT(DorlanRecord, secondName, 56, 32);
QZ_FIELD_AT(DorlanRecord, secondNameLength, 64, 36);
QZ_FIELD_AT(DorlanRecord, requestValue, 72, 40);
QZ_FIELD_AT(DorlanRecord, optionsValue, 80, 44);
QZ_FIELD_AT(DorlanRecord, color, 88, 48);
QZ_FIELD_AT(DorlanRecord, profileId, 92, 52);
QZ_FIELD_AT(DorlanRecord, unknown100, 100, 60);
QZ_RECORD_SIZE(RenderStructContext, 72, 48);
QZ_FIELD_AT(RenderStructContext, jobVersion, 4, 4);
QZ_FIELD_AT(RenderStructContext, modelVersion, 6, 6);
QZ_FIELD_AT(RenderStructContext, pageVersion, 8, 8);
QZ_FIELD_AT(RenderStructContext, inkVersion, 16, 16);
QZ_FIELD_AT(RenderStructContext, colorBlockVersion, 20, 20);
QZ_FIELD_AT(RenderStructContext, moduleVersion, 24, 24);
QZ_FIELD_AT(RenderStructContext, setAside, 32, 28);
QZ_FIELD_AT(RenderStructContext, devModeCopy, 40, 32);
QZ_FIELD_AT(RenderStructContext, flags, 48, 36);
QZ_FIELD_AT(RenderStructContext, freeAfterFill, 56, 40);
QZ_FIELD_AT(RenderStructContext, text, 64, 44);
QZ_RECORD_SIZE(RenderJobRecord, 208, 152);
QZ_FIELD_AT(RenderJobRecord, colorKind, 4, 4);
QZ_FIELD_AT(RenderJobRecord, printModeValueA, 8, 8);
QZ_FIELD_AT(RenderJobRecord, xResolution, 12, 12);
QZ_FIELD_AT(RenderJobRecord, printModeUnknown38, 24, 24);
QZ_FIELD_AT(RenderJobRecord, paperWidth, 28, 28);
QZ_FIELD_AT(RenderJobRecord, printableWidth, 36, 36);
QZ_FIELD_AT(RenderJobRecord, imageWidth, 44, 44);
QZ_FIELD_AT(RenderJobRecord, marginDifference, 52, 52);
QZ_FIELD_AT(RenderJobRecord, topOffset, 56, 56);
QZ_FIELD_AT(RenderJobRecord, mediaType, 60, 60);
QZ_FIELD_AT(RenderJobRecord, sides, 64, 64);
QZ_FIELD_AT(RenderJobRecord, copies, 68, 68);
QZ_FIELD_AT(RenderJobRecord, printFlags, 72, 72);
QZ_FIELD_AT(RenderJobRecord, jobFlags, 76, 76);
QZ_FIELD_AT(RenderJobRecord, sourceId, 84, 84);
QZ_FIELD_AT(RenderJobRecord, paperId, 88, 88);
QZ_FIELD_AT(RenderJobRecord, unknown92, 92, 92);
QZ_FIELD_AT(RenderJobRecord, unknown96, 96, 96);
QZ_FIELD_AT(RenderJobRecord, printModeValueB, 104, 100);
QZ_FIELD_AT(RenderJobRecord, page, 112, 104);
QZ_FIELD_AT(RenderJobRecord, leftMargin, 120, 108);
QZ_FIELD_AT(RenderJobRecord, status, 128, 112);
QZ_FIELD_AT(RenderJobRecord, duplex, 136, 116);
QZ_FIELD_AT(RenderJobRecord, names, 144, 120);
QZ_FIELD_AT(RenderJobRecord, area, 152, 124);
QZ_FIELD_AT(RenderJobRecord, duplexMedia, 160, 128);
QZ_FIELD_AT(RenderJobRecord, ink, 168, 132);
QZ_FIELD_AT(RenderJobRecord, unknown176, 176, 136);
QZ_FIELD_AT(RenderJobRecord, modulePath, 184, 140);
QZ_FIELD_AT(RenderJobRecord, module, 192, 144);
QZ_FIELD_AT(RenderJobRecord, portValue, 200, 148);
QZ_RECORD_SIZE(RenderNameBlock, 64, 36);
QZ_RECORD_SIZE(RenderInkBlock, 16, 8);
QZ_RECORD_SIZE(RenderModuleBlock, 24, 12);
QZ_FIELD_AT(RenderNameBlock, keyBytes, 8, 4);
QZ_FIELD_AT(RenderNameBlock, keyByteCount, 16, 8);
QZ_FIELD_AT(RenderNameBlock, firstName, 24, 12);
QZ_FIELD_AT(RenderNameBlock, firstNameLength, 32, 16);
QZ_FIELD_AT(RenderNameBlock, secondName, 40, 20);
QZ_FIELD_AT(RenderNameBlock, secondNameLength, 48, 24);
QZ_FIELD_AT(RenderNameBlock, unknown56, 56, 32);
QZ_FIELD_AT(RenderInkBlock, bytes, 8, 4);
QZ_FIELD_AT(RenderModuleBlock, modulePath, 8, 4);
QZ_FIELD_AT(RenderModuleBlock, text, 16, 8);
QZ_RECORD_SIZE(RenderModelRecord, 96, 72);
QZ_FIELD_AT(RenderModelRecord, passValue, 40, 40);
QZ_FIELD_AT(RenderModelRecord, nozzles, 48, 48);
QZ_FIELD_AT(RenderModelRecord, calibrationBase, 56, 52);
QZ_FIELD_AT(RenderModelRecord, iwfInfo, 64, 56);
QZ_FIELD_AT(RenderModelRecord, highPrecisionId, 72, 60);
QZ_FIELD_AT(RenderModelRecord, calibrationFile, 80, 64);
QZ_FIELD_AT(RenderModelRecord, colorBlock, 88, 68);
QZ_RECORD_SIZE(RenderFileListRecord, 48, 24);
QZ_FIELD_AT(RenderFileListRecord, rzModule, 8, 4);
QZ_FIELD_AT(RenderFileListRecord, list, 16, 8);
QZ_FIELD_AT(RenderFileListRecord, count, 24, 12);
QZ_FIELD_AT(RenderFileListRecord, requestValue, 32, 16);
QZ_FIELD_AT(RenderFileListRecord, optionsValue, 40, 20);
QZ_RECORD_SIZE(RenderPageBlock, 12, 12);
QZ_RECORD_SIZE(RenderDuplexBlock, 32, 32);
QZ_RECORD_SIZE(RenderAreaBlock, 28, 28);
QZ_FIELD_AT(RenderPageBlock, kind, 2, 2);
QZ_FIELD_AT(RenderPageBlock, start, 4, 4);
QZ_FIELD_AT(RenderPageBlock, length, 8, 8);
QZ_FIELD_AT(RenderDuplexBlock, flags, 4, 4);
QZ_FIELD_AT(RenderDuplexBlock, mediaAdjustAScaled, 8, 8);
QZ_FIELD_AT(RenderDuplexBlock, mediaAdjustC, 12, 12);
QZ_FIELD_AT(RenderDuplexBlock, mediaAdjustE, 18, 18);
QZ_FIELD_AT(RenderDuplexBlock, mediaAdjustF, 20, 20);
QZ_FIELD_AT(RenderDuplexBlock, mediaAdjustB, 24, 24);
QZ_FIELD_AT(RenderDuplexBlock, recordKeptOption, 30, 30);
QZ_FIELD_AT(RenderAreaBlock, printableWidth, 4, 4);
QZ_FIELD_AT(RenderAreaBlock, verticalOffset, 24, 24);
QZ_RECORD_SIZE(RenderColorBlock, 40, 40);
QZ_FIELD_AT(RenderColorBlock, colorAdjust11On, 36, 36);
QZ_RECORD_SIZE(JobDataRecord, 2130, 2130);
QZ_RECORD_SIZE(UIDataRecord, 42, 42);
QZ_FIELD_AT(JobDataRecord, margins, 4, 4);
QZ_FIELD_AT(JobDataRecord, offsets, 540, 540);
QZ_FIELD_AT(JobDataRecord, layoutKind, 560, 560);
QZ_FIELD_AT(JobDataRecord, adjust, 564, 564);
QZ_FIELD_AT(JobDataRecord, paperId, 568, 568);
QZ_FIELD_AT(JobDataRecord, sourceName, 570, 570);
QZ_FIELD_AT(JobDataRecord, mediaName, 1090, 1090);
QZ_FIELD_AT(JobDataRecord, paperName, 1610, 1610);
QZ_FIELD_AT(UIDataRecord, extensionTop, 4, 4);
QZ_FIELD_AT(UIDataRecord, extensionBottom, 12, 12);
QZ_FIELD_AT(UIDataRecord, unknown16, 16, 16);
QZ_FIELD_AT(UIDataRecord, unknown20, 20, 20);
QZ_FIELD_AT(UIDataRecord, unknown40, 40, 40);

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
