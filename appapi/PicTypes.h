// Item codes, result codes and records of the PIC_ application interface's
// value engine.
#pragma once
#include <windows.h>

#include <vector>

// Result codes of every PIC_ operation: small positive numbers the callers
// of the interface rely on.
constexpr int kPicOk = 0;
constexpr int kPicNoMemory = 4;
constexpr int kPicNotAllowed = 5;     // value, item or form not allowed; record not found
constexpr int kPicOverflow = 6;       // a 32-bit size conversion overflowed
constexpr int kPicNoSettings = 8;     // the wrapper holds no settings object
constexpr int kPicNoResources = 9;    // the resource module cannot be loaded
constexpr int kPicReadFailed = 10;    // a model read failed or a list came out inconsistent
constexpr int kPicNoDefault = 11;     // no default-mode reading; already attached
constexpr int kPicWrongKind = 11;     // a preset export given a plain instance's handle
constexpr int kPicUnsupported = 13;
constexpr int kPicBadVersion = 14;    // the version word is 0 or not a multiple of 100
constexpr int kPicCut = 15;           // a list was cut to its capacity; a table is full
constexpr int kPicNameExists = 18;
constexpr int kPicOtherFailure = 100;

// Item codes. Every value is a signed 32-bit integer; -1 is no value.
constexpr int PIC_ITEM_SOURCE = 1;
constexpr int PIC_ITEM_PAPER = 2;
constexpr int PIC_ITEM_ROLLPAPERHEIGHT = 3;
constexpr int PIC_ITEM_BORDERLESS = 4;
constexpr int PIC_ITEM_FITMODE = 5;
constexpr int PIC_ITEM_COPIES = 6;
constexpr int PIC_ITEM_ORIENTATION = 7;
constexpr int PIC_ITEM_COLOR = 8;
constexpr int PIC_ITEM_MEDIA = 9;
constexpr int PIC_ITEM_QUALITY = 10;
constexpr int PIC_ITEM_COLORMANAGEMENT = 11;
constexpr int PIC_ITEM_COLORMANAGEMENTEX = 12;
constexpr int PIC_ITEM_AUTOCUT = 13;
constexpr int PIC_ITEM_BORDERLESSLEVEL = 14;
constexpr int PIC_ITEM_BIDIRECTIONAL = 15;
constexpr int PIC_ITEM_POSTER = 16;
constexpr int PIC_ITEM_POSTEROPTIONS = 17;
constexpr int PIC_ITEM_OPTIONBIT256 = 18;
constexpr int PIC_ITEM_RESERVED19 = 19;
constexpr int PIC_ITEM_PAPEREX = 20;
constexpr int PIC_ITEM_ADVANCEDMONOTYPE = 22;
constexpr int PIC_ITEM_ADVANCEDMONOLEVEL = 23;
constexpr int PIC_ITEM_ADVANCEDMONOADJUST = 24;
constexpr int PIC_ITEM_RESERVED25 = 25;
constexpr int PIC_ITEM_RESERVED26 = 26;
constexpr int PIC_ITEM_OPTIONBIT64 = 27;
constexpr int PIC_ITEM_COLORKIND = 50;
constexpr int PIC_ITEM_OPTIONBIT128 = 170;  // 1 off, 2 on

// A list of item values; every list operation clears it before filling it.
using PicValueList = std::vector<int>;

// Classification bits of a source id (GetSourceFlags).
constexpr int kPicSourcePlain = 0x1;
constexpr int kPicSourceRoll = 0x2;          // the only kind with a roll-paper height
constexpr int kPicSourceBorderless = 0x4;    // source flag 0x400000
constexpr int kPicSourceBorderlessAlt = 0x8; // source flag 0x40000
constexpr int kPicSourceEntryCut = 0x100;
constexpr int kPicSourceEntrySheet = 0x200;
constexpr int kPicSourceCustomLength = 0x400;
// Classification bits of a paper id (GetPaperFlags).
constexpr int kPicPaperCustomLength = 0x100;
constexpr int kPicPaperLowerBits = 0x200;
constexpr int kPicPaperUpperBits = 0x400;
constexpr int kPicPaperUserSize = 0x800;     // the user-defined size 256
constexpr int kPicPaperSavedUser = 0x1000;   // a saved user paper
// Classification bit of a media id (GetMediaFlags).
constexpr int kPicMediaCustomLength = 0x100;

// The advanced black-and-white settings as the instance keeps them: colour
// adjustment values 9 and 10, the level's position in the level table, and
// colour adjustment values 0, 1, 6, 7, 8 and 11.
struct PicAdvancedMonoSnapshot {
    int adjust9;
    int adjust10;
    int levelPosition;
    int adjust0;
    int adjust1;
    int adjust6;
    int adjust7;
    int adjust8;
    int adjust11;
};
static_assert(sizeof(PicAdvancedMonoSnapshot) == 36);

// The page geometry of the current settings, in device units unless
// noted; pairs are (first, second) as the printing information reports
// them.
struct PicPrintingInfo {
    int paperExtent[2];
    int printableExtent[2];
    int resolution[2];
    int offset[2];
    int devicePage[2];
    int scale[2];
    int rollExtent[2];
    int cutLength;
    int cutMargin;
};
