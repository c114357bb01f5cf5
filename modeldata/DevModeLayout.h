// The driver's 1016-byte DEVMODE: the system's 220-byte DEVMODEW followed by
// 796 private bytes. Records cross between the 64-bit and 32-bit libraries,
// the print subsystem stores them and applications keep copies, so every
// byte below is fixed; the asserts pin each offset in both builds.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

constexpr WORD kDevModeSpecVersion = 0x401;
constexpr WORD kDevModeDriverVersion = 0x520;
constexpr WORD kPublicDevModeSize = 220;
constexpr WORD kPrivateDevModeSize = 796;
constexpr size_t kDevModeSize = 1016;
// Both private version words (bytes 220 and 1014).
constexpr WORD kPrivateDevModeVersion = 0x1000;
// Model-name capacity at byte 224 and of the six colour-profile names.
constexpr size_t kModelNameChars = 32;
constexpr size_t kProfileNameChars = 16;

#pragma pack(push, 1)

struct IntPair {
    int32_t x;
    int32_t y;
};

struct IntRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Bytes 328-455: a copy of one 128-byte item-table entry of the model
// configuration, edited field by field afterwards.
struct SettingsBlock {
    int16_t itemId;
    int16_t qualityLevel;
    int16_t unknown332;
    int16_t printModeId;
    int32_t mediaId;
    int16_t colorMode;
    uint16_t printModeOption;
    uint16_t colorAdjustMethod;
    uint16_t correctionMethod;
    uint16_t itemOption;
    uint16_t gamma;
    int32_t optionWord9;
    int32_t optionWord10;
    int32_t imageCorrection;
    int32_t specialMode;
    uint16_t specialWord;
    uint16_t extraItemFlags;
    int16_t colorAdjust0to5[6];
    int16_t colorAdjustExtra;
    int16_t colorAdjust9;
    int16_t colorAdjust10;
    int16_t colorAdjust6to8[3];
    int16_t colorAdjust11;
    BYTE rest398[10];
    int8_t mediaAdjustA;
    int8_t mediaAdjustC;
    uint8_t options410to418[9];
    BYTE rest419[5];
    DWORD sourceMask;
    DWORD inkOptions;
    DWORD companionFlags;
    DWORD itemFlags;
    BYTE rest440[12];
    int16_t settingsMode;
    BYTE rest454[2];
};

// Bytes 480-759; also the first 280 bytes of a stored user setting.
struct ColorManagementBlock {
    BYTE head[64];
    WCHAR sourceProfile[3][kProfileNameChars];
    WCHAR printerProfile[3][kProfileNameChars];
    int32_t intent[3];
    DWORD flags;
    int32_t mode;
    BYTE tail[4];
};

// Bytes 904-943.
struct WatermarkBlock {
    int16_t index;
    int16_t position;
    DWORD style;
    IntRect rect;
    DWORD color;
    int16_t size;
    int16_t density;
    int16_t aspect;
    BYTE rest[6];
};

struct PrivateDevMode {
    uint16_t version;
    uint16_t uiLanguage;
    WCHAR modelName[kModelNameChars];
    DWORD sourceStateFlags;
    DWORD commWord;
    BYTE unused296[8];
    BYTE modelKey[16];
    uint16_t itemChoice;
    int16_t paperIndex;
    int16_t sourceIndex;
    uint16_t qualityCode;
    SettingsBlock settings;
    DWORD optionFlags;
    DWORD jobOptions;
    DWORD jobStatus;
    DWORD optionWord;
    DWORD sourceOptions;
    uint16_t marginChoice;
    uint16_t sourceWord;
    ColorManagementBlock colorManagement;
    uint16_t duplexMedia;
    int16_t rollIndex;
    BYTE unused764[4];
    IntPair freeSize;
    uint16_t unit;
    uint16_t outputPaper;
    int32_t marginDifference;
    IntPair resolution;
    int32_t imageWidth;
    int32_t imageHeight;
    IntPair effectiveResolution;
    IntPair outputPage;
    IntRect outputMargins;
    IntRect bindingAdditions;
    IntPair documentPage;
    IntRect documentMargins;
    int16_t multiPage;
    uint16_t pageOrder;
    int32_t multiPageAux;
    DWORD posterOptions;
    DWORD printOptions;
    DWORD layoutFlags;
    uint16_t scale;
    BYTE unused894[2];
    DWORD duplexFlags;
    uint16_t bindingEdge;
    uint16_t bindingMargin;
    WatermarkBlock watermark;
    DWORD sessionFlags;
    BYTE unused948[4];
    // Four-character code ("VXAD", "VXUT", "VXAW") with the first letter in
    // the most significant byte, or 0.
    DWORD startMarker;
    DWORD userSettingId;
    BYTE unused960[4];
    DWORD previewMarker;
    BYTE unused968[46];
    uint16_t endVersion;
};

struct DriverDevMode {
    DEVMODEW pub;
    PrivateDevMode priv;
};

#pragma pack(pop)

static_assert(sizeof(IntPair) == 8 && sizeof(IntRect) == 16);
static_assert(sizeof(DEVMODEW) == kPublicDevModeSize);
static_assert(sizeof(SettingsBlock) == 128);
static_assert(sizeof(ColorManagementBlock) == 280);
static_assert(sizeof(WatermarkBlock) == 40);
static_assert(sizeof(PrivateDevMode) == kPrivateDevModeSize);
static_assert(sizeof(DriverDevMode) == kDevModeSize);
static_assert(offsetof(DriverDevMode, priv) == kPublicDevModeSize);

// Public bytes the driver never touches; no accessor names them.
static_assert(offsetof(DEVMODEW, dmReserved1) == 204 && offsetof(DEVMODEW, dmReserved2) == 208);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212 && offsetof(DEVMODEW, dmPanningHeight) == 216);

// Private bytes that no accessor names: carried unchanged, zero in every
// record the driver makes. (Named fields are pinned by the field table.)
#define QZ_DEVMODE_GAP(member, offset, size)                                  \
    static_assert(offsetof(DriverDevMode, member) == (offset) &&              \
                  sizeof(static_cast<DriverDevMode*>(nullptr)->member) == (size))
QZ_DEVMODE_GAP(priv.unused296, 296, 8);
QZ_DEVMODE_GAP(priv.settings.rest398, 398, 10);
QZ_DEVMODE_GAP(priv.settings.rest419, 419, 5);
QZ_DEVMODE_GAP(priv.settings.rest440, 440, 12);
QZ_DEVMODE_GAP(priv.settings.rest454, 454, 2);
QZ_DEVMODE_GAP(priv.colorManagement.head, 480, 64);
QZ_DEVMODE_GAP(priv.colorManagement.tail, 756, 4);
QZ_DEVMODE_GAP(priv.unused764, 764, 4);
QZ_DEVMODE_GAP(priv.unused894, 894, 2);
QZ_DEVMODE_GAP(priv.watermark.rest, 938, 6);
QZ_DEVMODE_GAP(priv.unused948, 948, 4);
QZ_DEVMODE_GAP(priv.unused960, 960, 4);
QZ_DEVMODE_GAP(priv.unused968, 968, 46);
#undef QZ_DEVMODE_GAP
