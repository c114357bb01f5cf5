// The application settings interface of the driver user-interface library:
// the records its callers exchange with it and its exports. Outside
// programs include this header alone and bind the exports by name; every
// record's size and offsets are part of the interface.
//
// Both builds: every export and every operation of the callback tables is
// WINAPI, which in the 32-bit library is stdcall (arguments pushed right to
// left and removed by the callee; the exports are named without the
// decoration). A pointer in a record (the handle's instance, the printer
// information's callback table, the table's context and operation slots, a
// handed-out text) takes 8 bytes in both builds: the 32-bit library reads
// the low four and writes the high four as zero. The records therefore have
// the same sizes and offsets in both builds; only the settings page
// request, which holds a window handle of the build's width, differs.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstring>

class PicInstance;

// The caller-owned handle (16 bytes).
struct PicHandle {
    int kind;  // 0 none, 1 PIC_CreateInstance, 2 PICPreset_CreateInstance
    int reserved;
    union {
        PicInstance* instance;
        unsigned long long instanceBits;
    };
};

// One item slot: the wide form; the ANSI form is its first 40 bytes.
struct PicItemValueA {
    int value;          // -1: none; in a request: leave unchanged
    DWORD set;          // request only: apply this slot
    DWORD hold;         // refreshes keep the caller's value
    DWORD sourceFlags;  // item 1: low four bits of the source's flags
    int state;          // 0 unchanged, 1 changed by the engine, 2 not in effect
    WORD extra;         // item 17: the selected option bits
    WORD reserved22;
    int length;  // item 2 with feature 16: tenths of a millimetre
    int width;
    BYTE reserved32[8];
};
struct PicItemValueW {
    int value;
    DWORD set;
    DWORD hold;
    DWORD sourceFlags;
    int state;
    WORD extra;
    WORD reserved22;
    int length;
    int width;
    BYTE reserved32[28];
};

constexpr int kPicRecordSlots = 18;  // 17 items and the derived slot
struct PicItemRecordA {
    PicItemValueA slots[kPicRecordSlots];
    BYTE reserved[352];
};
struct PicItemRecordW {
    PicItemValueW slots[kPicRecordSlots];
    BYTE reserved[784];
};

struct PicListHeaderA {
    DWORD changed;
    int count;
    WORD extra;  // item 17: the supported option bits
    BYTE reserved[18];
};
struct PicListHeaderW {
    DWORD changed;
    int count;
    WORD extra;
    BYTE reserved[38];
};
struct PicListEntryA {
    DWORD value;
    DWORD enabled;
    int minimumLength;  // item 2 with feature 16, tenths of a millimetre
    int minimumWidth;
    int maximumLength;
    int maximumWidth;
    BYTE reserved[4];
};
struct PicListEntryW {
    DWORD value;
    DWORD enabled;
    int minimumLength;
    int minimumWidth;
    int maximumLength;
    int maximumWidth;
    BYTE reserved[24];
};

template <class Header, class Entry, int N>
struct PicList {
    Header header;
    Entry entries[N];
};

// The allowed values of every list item, in the record's fixed order.
template <class Header, class Entry, size_t Reserved>
struct PicAllowedValuesT {
    PicList<Header, Entry, 60> source;
    PicList<Header, Entry, 2> borderless;
    PicList<Header, Entry, 2> fitMode;
    PicList<Header, Entry, 200> paper;
    PicList<Header, Entry, 3> color;
    PicList<Header, Entry, 30> media;
    PicList<Header, Entry, 10> quality;
    PicList<Header, Entry, 5> colorManagement;
    PicList<Header, Entry, 5> autoCut;
    PicList<Header, Entry, 5> borderlessLevel;
    int qualityMatchFlag;
    int qualityMatchCount;
    int rollMinimum;  // item 3's range, tenths of a millimetre
    int rollMaximum;
    PicList<Header, Entry, 6> poster;
    PicList<Header, Entry, 3> posterOptions;
    PicList<Header, Entry, 16> colorManagementEx;
    BYTE reserved[Reserved];
};
using PicAllowedValuesA = PicAllowedValuesT<PicListHeaderA, PicListEntryA, 240>;
using PicAllowedValuesW = PicAllowedValuesT<PicListHeaderW, PicListEntryW, 704>;

// The printer information of a binding (wide 272 bytes, ANSI 144 bytes).
struct PicPrinterInfoW {
    DWORD recordVersion;
    DWORD modelClass;
    DWORD infoKind;
    DWORD hasFlaggedSource;
    DWORD year;
    DWORD one;
    DWORD rollKind;
    DWORD reserved28;
    union {
        void* callbackTable;
        unsigned long long callbackTableBits;
    };
    DWORD substitutions;
    DWORD reserved44;
    DWORD reserved48;
    BYTE reserved52[180];
    DWORD features;
    int reserved236;
    BYTE reserved240[32];
};
struct PicPrinterInfoA {
    BYTE head[56];  // the wide record's first 56 bytes
    BYTE reserved56[64];
    DWORD features;
    int reserved124;
    BYTE reserved128[16];
};

// The printing information: the ANSI form has 512- and 256-byte texts, the
// wide form as many characters.
template <class Char, size_t Reserved>
struct PicPrintingInfoT {
    int orientation;
    int paperExtent[2];
    int printableExtent[2];
    int resolution[2];
    int offset[2];
    int devicePage[2];
    short scale[2];  // second, first
    short cutLength;
    short cutMargin;
    DWORD colorManagement3;
    DWORD rollSource;
    Char modelName[512];
    Char modelId[256];
    int media;
    int rollExtent[2];
    int colorKind;
    DWORD colorManagement7;
    int borderlessKind;
    BYTE reserved[Reserved];
};
using PicPrintingInfoA = PicPrintingInfoT<char, 108>;
using PicPrintingInfoW = PicPrintingInfoT<wchar_t, 228>;

// The callback table a binding hands out at printer information offset 32:
// 130 eight-byte slots, the first the context every operation is given.
struct PicCallbackTable {
    union {
        PicInstance* instance;
        unsigned long long instanceBits;
    };
    BYTE operations[1032];
};

// A settings page request: the owner window, the start page (1 to 4) and the
// result word (1 OK, 2 otherwise).
struct PicSettingsPageRequest {
    HWND owner;
    int page;
    int result;
};

// A text the callback table hands out; owned by the instance.
struct PicCallbackText {
    union {
        void* text;  // char or wchar_t by table
        unsigned long long textBits;
    };
    int isModuleName;
    BYTE reserved[1028];
};

// The blocks of the extended commands. The DEVMODE follows the head
// directly; size is its dmSize plus dmDriverExtra.
struct PicDevModeBlockA {
    long long mode;  // 1: refresh the items after taking the DEVMODE
    long long size;
    BYTE reserved[1024];
};
struct PicDevModeBlockW {
    long long mode;
    long long size;
    BYTE reserved[2048];
};
struct PicStartPageBlock {
    long long choice;  // 1 none, 2 to 4 the pages
    BYTE reserved[1024];
};
// What a preset selection keeps (152 bytes); -1 in a field means any.
struct PicPresetFilter {
    int sourceKind;    // 1 sheet source, 2 roll source
    int sourceOption;  // 1 a borderless option 1 or 2, 2 an option 3 or 4
    int paperId;
    int presetType;  // 10000: any, and keep only the best preset
    int color;       // 1, 2 or 3
    int userPresetsOnly;  // nonzero: PresetIDs from 10000 on (needs a caller file)
    BYTE reserved[128];   // all zero
};
constexpr int PIC_PRESET_TYPE_BEST = 10000;
constexpr int PIC_PRESET_FIRST_USER_ID = 10000;

// One preset as a caller reads it.
struct PicPresetInfoA {
    DWORD presetId;
    char name[256];
    char message[1024];
    BYTE reserved[20];
};
struct PicPresetInfoW {
    DWORD presetId;
    wchar_t name[256];
    wchar_t message[1024];
    BYTE reserved[40];
};

constexpr int PIC_COMMAND_SETDEVMODE = 0;
constexpr int PIC_COMMAND_SETDEVMODEW = 1;
constexpr int PIC_COMMAND_SETSTARTPAGE = 2;
constexpr int PIC_COMMAND_SETDEVMODE_CLEARSTART = 3;
constexpr int PIC_COMMAND_SETDEVMODEW_CLEARSTART = 4;

// The operations of the callback tables; Char is char in the ANSI table and
// wchar_t in the wide one, Header and Entry the list records of its form.
template <class Char, class Value, class Header, class Entry>
struct PicCallbackOperations {
    using GetText = int(WINAPI*)(PicCallbackText** out, void* context, int kind, int value);
    using GetMediaDetails = int(WINAPI*)(void** list, int* count, void* context, int request, int mediaId);
    using ShowSettingsPage = int(WINAPI*)(PicSettingsPageRequest* request, void* context);
    // size: (length, width) in tenths of a millimetre.
    using AddUserPaper = int(WINAPI*)(void* context, const Char* name, const int* size, int* paperId, int flag);
    using DeleteUserPaper = int(WINAPI*)(void* context, int paperId);
    using SetItem = int(WINAPI*)(void* context, int request, const PicItemValueA* value);
    using SetValue = int(WINAPI*)(int id, const PicItemValueA* value, void* context);
    using GetValue = int(WINAPI*)(int id, Value* out, void* context);
    using GetRange = int(WINAPI*)(int id, Header* header, Entry** entries, void* context);
    using Query = int(WINAPI*)(int kind, int id, int reserved, INT_PTR reserved2, int size, int* answer,
                               void* context);
};
using PicCallbacksA = PicCallbackOperations<char, PicItemValueA, PicListHeaderA, PicListEntryA>;
using PicCallbacksW = PicCallbackOperations<wchar_t, PicItemValueW, PicListHeaderW, PicListEntryW>;

// Byte offsets of the table's slots.
constexpr size_t PIC_SLOT_GETTEXT = 8;
constexpr size_t PIC_SLOT_GETMEDIADETAILS = 16;
constexpr size_t PIC_SLOT_SHOWSETTINGSPAGE = 24;
constexpr size_t PIC_SLOT_ADDUSERPAPER = 56;
constexpr size_t PIC_SLOT_DELETEUSERPAPER = 64;
constexpr size_t PIC_SLOT_SETITEM = 72;
constexpr size_t PIC_SLOT_SETVALUE = 80;
constexpr size_t PIC_SLOT_GETVALUE = 88;
constexpr size_t PIC_SLOT_GETRANGE = 96;
constexpr size_t PIC_SLOT_QUERY = 184;

// The operation in a slot (null when the slot is empty).
template <class F>
F PicCallbackAt(const PicCallbackTable& table, size_t offset) {
    F f = nullptr;
    std::memcpy(&f, reinterpret_cast<const BYTE*>(&table) + offset, sizeof f);
    return f;
}
template <class F>
void PicSetCallbackAt(PicCallbackTable& table, size_t offset, F f) {
    std::memset(reinterpret_cast<BYTE*>(&table) + offset, 0, 8);
    std::memcpy(reinterpret_cast<BYTE*>(&table) + offset, &f, sizeof f);
}

#if defined(_WIN64)
#define PIC_POINTER_CHECKS static_assert(sizeof(void*) == 8)
#else
#define PIC_POINTER_CHECKS static_assert(sizeof(void*) == 4)
#endif
PIC_POINTER_CHECKS;
#undef PIC_POINTER_CHECKS
static_assert(sizeof(PicHandle) == 16 && offsetof(PicHandle, instance) == 8);
static_assert(sizeof(PicItemValueA) == 40 && sizeof(PicItemValueW) == 60);
static_assert(offsetof(PicItemValueW, state) == 16 && offsetof(PicItemValueW, extra) == 20 &&
              offsetof(PicItemValueW, length) == 24 && offsetof(PicItemValueW, width) == 28);
static_assert(sizeof(PicItemRecordA) == 1072 && sizeof(PicItemRecordW) == 1864);
static_assert(offsetof(PicItemRecordW, slots[17]) == 1020 && offsetof(PicItemRecordA, slots[17]) == 680);
static_assert(sizeof(PicListHeaderA) == 28 && sizeof(PicListHeaderW) == 48);
static_assert(sizeof(PicListEntryA) == 28 && sizeof(PicListEntryW) == 48);
static_assert(sizeof(PicAllowedValuesW) == 18000 && sizeof(PicAllowedValuesA) == 10336);
static_assert(offsetof(PicAllowedValuesW, borderless) == 2928 && offsetof(PicAllowedValuesW, fitMode) == 3072 &&
              offsetof(PicAllowedValuesW, paper) == 3216 && offsetof(PicAllowedValuesW, paper.entries) == 3264 &&
              offsetof(PicAllowedValuesW, color) == 12864 && offsetof(PicAllowedValuesW, media) == 13056 &&
              offsetof(PicAllowedValuesW, quality) == 14544 && offsetof(PicAllowedValuesW, colorManagement) == 15072 &&
              offsetof(PicAllowedValuesW, autoCut) == 15360 && offsetof(PicAllowedValuesW, borderlessLevel) == 15648 &&
              offsetof(PicAllowedValuesW, qualityMatchFlag) == 15936 && offsetof(PicAllowedValuesW, poster) == 15952 &&
              offsetof(PicAllowedValuesW, posterOptions) == 16288 &&
              offsetof(PicAllowedValuesW, colorManagementEx) == 16480 &&
              offsetof(PicAllowedValuesW, colorManagementEx.entries) == 16528 &&
              offsetof(PicAllowedValuesW, reserved) == 17296);
static_assert(offsetof(PicAllowedValuesA, source.entries) == 28 && offsetof(PicAllowedValuesA, borderless) == 1708 &&
              offsetof(PicAllowedValuesA, fitMode) == 1792 && offsetof(PicAllowedValuesA, paper) == 1876 &&
              offsetof(PicAllowedValuesA, paper.entries) == 1904 && offsetof(PicAllowedValuesA, color) == 7504 &&
              offsetof(PicAllowedValuesA, media) == 7616 && offsetof(PicAllowedValuesA, quality) == 8484 &&
              offsetof(PicAllowedValuesA, colorManagement) == 8792 && offsetof(PicAllowedValuesA, autoCut) == 8960 &&
              offsetof(PicAllowedValuesA, borderlessLevel) == 9128 &&
              offsetof(PicAllowedValuesA, qualityMatchFlag) == 9296 && offsetof(PicAllowedValuesA, poster) == 9312 &&
              offsetof(PicAllowedValuesA, posterOptions) == 9508 &&
              offsetof(PicAllowedValuesA, colorManagementEx) == 9620 &&
              offsetof(PicAllowedValuesA, colorManagementEx.entries) == 9648);
static_assert(sizeof(PicPrinterInfoW) == 272 && offsetof(PicPrinterInfoW, callbackTable) == 32 &&
              offsetof(PicPrinterInfoW, substitutions) == 40 && offsetof(PicPrinterInfoW, features) == 232);
static_assert(sizeof(PicPrinterInfoA) == 144 && offsetof(PicPrinterInfoA, features) == 120);
static_assert(sizeof(PicPrintingInfoA) == 960 && sizeof(PicPrintingInfoW) == 1848);
static_assert(offsetof(PicPrintingInfoA, scale) == 44 && offsetof(PicPrintingInfoA, cutLength) == 48 &&
              offsetof(PicPrintingInfoA, colorManagement3) == 52 && offsetof(PicPrintingInfoA, modelName) == 60 &&
              offsetof(PicPrintingInfoA, modelId) == 572 && offsetof(PicPrintingInfoA, media) == 828 &&
              offsetof(PicPrintingInfoA, rollExtent) == 832 && offsetof(PicPrintingInfoA, colorKind) == 840 &&
              offsetof(PicPrintingInfoA, colorManagement7) == 844 && offsetof(PicPrintingInfoA, borderlessKind) == 848);
static_assert(offsetof(PicPrintingInfoW, modelId) == 1084 && offsetof(PicPrintingInfoW, media) == 1596 &&
              offsetof(PicPrintingInfoW, rollExtent) == 1600 && offsetof(PicPrintingInfoW, colorKind) == 1608 &&
              offsetof(PicPrintingInfoW, colorManagement7) == 1612 && offsetof(PicPrintingInfoW, borderlessKind) == 1616);
static_assert(sizeof(PicCallbackTable) == 1040 && sizeof(PicCallbackText) == 1040 &&
              offsetof(PicCallbackText, isModuleName) == 8);
static_assert(sizeof(PicPresetFilter) == 152 && offsetof(PicPresetFilter, reserved) == 24);
static_assert(sizeof(PicPresetInfoA) == 1304 && offsetof(PicPresetInfoA, message) == 260);
static_assert(sizeof(PicPresetInfoW) == 2604 && offsetof(PicPresetInfoW, message) == 516);
static_assert(sizeof(PicDevModeBlockA) == 1040 && sizeof(PicDevModeBlockW) == 2064 &&
              sizeof(PicStartPageBlock) == 1032);
// Pointer slots of either width, each 8 bytes at an 8-byte offset.
static_assert(sizeof(PicHandle::instanceBits) == 8 && sizeof(PicHandle::instance) <= 8 &&
              sizeof(PicCallbackTable::instanceBits) == 8 && sizeof(PicCallbackText::textBits) == 8 &&
              sizeof(PicPrinterInfoW::callbackTableBits) == 8 && sizeof(PicCallbacksW::Query) <= 8);
static_assert(PIC_SLOT_GETTEXT % 8 == 0 && PIC_SLOT_GETMEDIADETAILS % 8 == 0 && PIC_SLOT_SHOWSETTINGSPAGE % 8 == 0 &&
              PIC_SLOT_ADDUSERPAPER % 8 == 0 && PIC_SLOT_DELETEUSERPAPER % 8 == 0 && PIC_SLOT_SETITEM % 8 == 0 &&
              PIC_SLOT_SETVALUE % 8 == 0 && PIC_SLOT_GETVALUE % 8 == 0 && PIC_SLOT_GETRANGE % 8 == 0 &&
              PIC_SLOT_QUERY % 8 == 0 && PIC_SLOT_QUERY + 8 <= sizeof(PicCallbackTable));
#if defined(_WIN64)
static_assert(sizeof(PicSettingsPageRequest) == 16 && offsetof(PicSettingsPageRequest, page) == 8 &&
              offsetof(PicSettingsPageRequest, result) == 12);
#else
static_assert(sizeof(PicSettingsPageRequest) == 12 && offsetof(PicSettingsPageRequest, page) == 4 &&
              offsetof(PicSettingsPageRequest, result) == 8);
static_assert(alignof(PicHandle) == 8 && alignof(PicPrinterInfoW) == 8 && alignof(PicCallbackTable) == 8);
#endif

extern "C" {
int WINAPI PIC_CreateInstance(PicHandle* handle, int version);
void WINAPI PIC_DisposeInstance(PicHandle* handle);
int WINAPI PIC_PrinterSpecifies(PicHandle* handle, PicPrinterInfoA* info, const char* printer);
int WINAPI PIC_PrinterSpecifiesW(PicHandle* handle, PicPrinterInfoW* info, const wchar_t* printer);
int WINAPI PIC_SetToDriver(PicHandle* handle);
// size: the buffer's bytes in, the record's bytes out; a null buffer asks
// for the size.
int WINAPI PIC_GetDevMode(PicHandle* handle, DEVMODEA* buffer, int* size);
int WINAPI PIC_GetDevModeW(PicHandle* handle, DEVMODEW* buffer, int* size);
int WINAPI PIC_SetDevMode(PicHandle* handle, const DEVMODEA* record);
int WINAPI PIC_SetDevModeW(PicHandle* handle, const DEVMODEW* record);
int WINAPI PIC_GetPrintingInfo(PicHandle* handle, PicPrintingInfoA* info);
int WINAPI PIC_GetPrintingInfoW(PicHandle* handle, PicPrintingInfoW* info);
int WINAPI PIC_PrintDialog(PicHandle* handle, int* accepted);
// message: 1024 characters.
int WINAPI PIC_SetData(PicHandle* handle, char* message, const PicItemRecordA* request);
int WINAPI PIC_SetDataW(PicHandle* handle, wchar_t* message, const PicItemRecordW* request);
int WINAPI PIC_GetData(PicHandle* handle, char* message, PicItemRecordA* record);
int WINAPI PIC_GetDataW(PicHandle* handle, wchar_t* message, PicItemRecordW* record);
int WINAPI PIC_GetRange(PicHandle* handle, PicAllowedValuesA* range);
int WINAPI PIC_GetRangeW(PicHandle* handle, PicAllowedValuesW* range);
// text: 256 characters; type 1 source, 2 paper, 3 media, 4 quality.
int WINAPI PIC_GetString(PicHandle* handle, char* text, int type, int value);
int WINAPI PIC_GetStringW(PicHandle* handle, wchar_t* text, int type, int value);
int WINAPI PIC_ExtendedCommand(PicHandle* handle, int command, int size, void* block, int argument, void* pointer);
int WINAPI PICPreset_CreateInstance(PicHandle* handle, int version);
int WINAPI PICPreset_PrinterSpecifies(PicHandle* handle, PicPrinterInfoA* info, const char* printer);
int WINAPI PICPreset_PrinterSpecifiesW(PicHandle* handle, PicPrinterInfoW* info, const wchar_t* printer);
int WINAPI PICPreset_SelectPreset(PicHandle* handle, int* count, const char* path, const void* filter);
int WINAPI PICPreset_SelectPresetW(PicHandle* handle, int* count, const wchar_t* path, const void* filter);
int WINAPI PICPreset_GetPresetOfIndex(PicHandle* handle, void* info, int index);
int WINAPI PICPreset_GetPresetOfIndexW(PicHandle* handle, void* info, int index);
int WINAPI PICPreset_SetPresetOfIndex(PicHandle* handle, int index, int orientation);
int WINAPI PICPreset_GetPresetOfPresetID(PicHandle* handle, void* info, int presetId);
int WINAPI PICPreset_GetPresetOfPresetIDW(PicHandle* handle, void* info, int presetId);
int WINAPI PICPreset_SetPresetOfPresetID(PicHandle* handle, int presetId, int orientation);
}

// Every export by name, for callers that load the library at run time.
#define PIC_EXPORT_NAMES(X) \
    X(PIC_CreateInstance) \
    X(PIC_DisposeInstance) \
    X(PIC_PrinterSpecifies) \
    X(PIC_PrinterSpecifiesW) \
    X(PIC_SetToDriver) \
    X(PIC_GetDevMode) \
    X(PIC_GetDevModeW) \
    X(PIC_SetDevMode) \
    X(PIC_SetDevModeW) \
    X(PIC_GetPrintingInfo) \
    X(PIC_GetPrintingInfoW) \
    X(PIC_PrintDialog) \
    X(PIC_SetData) \
    X(PIC_SetDataW) \
    X(PIC_GetData) \
    X(PIC_GetDataW) \
    X(PIC_GetRange) \
    X(PIC_GetRangeW) \
    X(PIC_GetString) \
    X(PIC_GetStringW) \
    X(PIC_ExtendedCommand) \
    X(PICPreset_CreateInstance) \
    X(PICPreset_PrinterSpecifies) \
    X(PICPreset_PrinterSpecifiesW) \
    X(PICPreset_SelectPreset) \
    X(PICPreset_SelectPresetW) \
    X(PICPreset_GetPresetOfIndex) \
    X(PICPreset_GetPresetOfIndexW) \
    X(PICPreset_SetPresetOfIndex) \
    X(PICPreset_GetPresetOfPresetID) \
    X(PICPreset_GetPresetOfPresetIDW) \
    X(PICPreset_SetPresetOfPresetID)

struct PicExportTable {
#define PIC_EXPORT_FIELD(name) decltype(&::name) name = nullptr;
    PIC_EXPORT_NAMES(PIC_EXPORT_FIELD)
#undef PIC_EXPORT_FIELD
};

// False when any export is missing.
inline bool BindPicExports(HMODULE module, PicExportTable& table) {
    bool all = module != nullptr;
#define PIC_EXPORT_BIND(name)                                                                                \
    table.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void*>(GetProcAddress(module, #name))); \
    all = all && table.name != nullptr;
    if (all) {
        PIC_EXPORT_NAMES(PIC_EXPORT_BIND)
    }
#undef PIC_EXPORT_BIND
    return all;
}
