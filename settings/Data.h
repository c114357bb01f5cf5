// CData: the settings object of one printer. It wraps one 1016-byte
// DEVMODE record, knows the printer and its model, and reaches the model
// configuration, the user custom file and the watermark file through its
// bases. Everything in the driver library that reads or changes a print
// setting does it through the virtual operations declared here.
#pragma once
#include <windows.h>

#include <cstddef>

#include "modeldata/DevMode.h"
#include "modeldata/ModelData.h"
#include "DataOperations.h"

class CData;
class PrinterInfo2;
struct PrintAreaRecord;
struct ColorProfileEntry;

// What a check of the source asks about: the fields the flags name are
// given, every other one is taken from the current settings.
struct SourceCheckRecord {
    WORD flags;  // source_check::kGiven..., but for the output paper's and the paper's ids
    WORD itemIndex;
    WORD userSettingIndex;
    WORD paperListIndex;
    WORD userPaperIndex;
    WORD mediaIndex;
    WORD printModeIndex;
    WORD sourceIndex;
};
struct SourceCheckRecordEx {
    WORD flags;  // source_check::kGiven..., but for the paper list's and the user paper's
    WORD itemIndex;
    WORD userSettingIndex;
    WORD reserved6;
    WORD paperId;
    WORD reserved10;
    WORD outputPaperId;
    WORD reserved14;
    WORD mediaIndex;
    WORD printModeIndex;
    WORD sourceIndex;
};
static_assert(sizeof(SourceCheckRecord) == 16 && sizeof(SourceCheckRecordEx) == 22);

// The fields a source check is given, and the conflicts it answers
// (ValidateRecord, ValidateRecordEx).
namespace source_check {
constexpr WORD kGivenItem = 0x1;
constexpr WORD kGivenUserSetting = 0x2;
constexpr WORD kGivenPaperList = 0x4;
constexpr WORD kGivenUserPaper = 0x8;
constexpr WORD kGivenMedia = 0x10;
constexpr WORD kGivenPrintMode = 0x20;
constexpr WORD kGivenSource = 0x40;
constexpr WORD kGivenOutputPaperId = 0x80;
constexpr WORD kGivenPaperId = 0x100;

constexpr int kItemRefused = 0x1;
constexpr int kUserSettingRefused = 0x2;
constexpr int kPaperRefused = 0x4;
constexpr int kUserPaperRefused = 0x8;
constexpr int kMediaRefused = 0x10;
constexpr int kPrintModeRefused = 0x20;
constexpr int kOutputPaperIdRefused = 0x40;
constexpr int kPaperIdRefused = 0x80;
}  // namespace source_check

// The record accessors of CDevMode, with the dmDuplex writer handed to the
// settings object's duplex rule, so that every write of dmDuplex (through
// this class or through CDevMode) keeps the duplex-on flag of byte 896.
class CDataDevMode : public CDevMode {
public:
    using CDevMode::CDevMode;
    void SetDuplex(int value) final;
};



// A source's kind as GetEntryFlags gives it from the source's flag words:
// a bit for each group or feed it belongs to, in the form it takes there
// (plain, borderless, or the alternate borderless form); a source of none
// is of the first kind.
namespace entry_kind {
constexpr DWORD kGroup10 = 0x1;
constexpr DWORD kGroup10Borderless = 0x2;
constexpr DWORD kSpecialFeed = 0x4;
constexpr DWORD kSpecialFeedAlt = 0x8;
constexpr DWORD kGroup1 = 0x10;
constexpr DWORD kGroup1Alt = 0x20;
constexpr DWORD kGroup4 = 0x40;
constexpr DWORD kGroup4Borderless = 0x80;
constexpr DWORD kGroup10Alt = 0x100;
constexpr DWORD kSpecialFeedB = 0x200;
constexpr DWORD kSpecialFeedBAlt = 0x400;
constexpr DWORD kGroup4Alt = 0x800;
constexpr DWORD kGroup2 = 0x1000;
constexpr DWORD kGroup80 = 0x10000;
constexpr DWORD kGroup80Borderless = 0x20000;
}  // namespace entry_kind

// The settings items that ApplyItemChange takes, named for what each sets.
namespace settings_item {
constexpr int kColorMode = 1;
constexpr int kQualityLevel = 2;
constexpr int kColorCorrection = 4;  // the correction that the colour mode and item imply; no value
constexpr int kMedia = 5;
constexpr int kColorAdjustMethod = 7;
constexpr int kPrintModeOption = 8;
constexpr int kOptionWord9 = 9;
constexpr int kOptionWord10 = 10;
constexpr int kSpecialMode = 11;  // 0 to 2
constexpr int kCorrectionMethod = 12;
constexpr int kGamma = 13;        // the entry of the gamma list
constexpr int kInkOption1 = 14;   // each on or off, with the print mode that best offers it
constexpr int kInkOption4 = 15;
constexpr int kInkOption2 = 16;
constexpr int kSecondKey = 17;
constexpr int kInkOption8 = 18;   // the ink option alone
constexpr int kInkOption100 = 19;
constexpr int kColorKind = 20;
constexpr int kColorModeInPrintMode = 21;  // the colour mode, in a print mode that offers it where one does
}  // namespace settings_item

// Lengths of the object's own names.
constexpr size_t kPrinterNameChars = MAX_PATH;
// Source-name and paper/media-name slots of the string lists (characters),
// and the ANSI bytes their texts are cut to.
constexpr int kSourceNameSlot = 24;
constexpr int kPaperNameSlot = 64;
// The print-mode options record (CData::GetPrintModeOptions): words of the
// option block of the current print mode's variant, by block offset.
constexpr int kPrintModeOptionsSize = 24;
struct PrintModeOptionsLayout {
    WORD inkOption1;      // block word 2
    WORD inkOption2;      // block word 4
    WORD inkOption4;      // block word 0
    WORD word342Allowed;  // block word 10: cfgflags::word342_allowed
    WORD colorRules;      // block word 14: cfgflags::color_rules
    WORD unused10;
    WORD inkOption8;      // block word 6
    WORD area38;          // block word 38
    WORD area18;          // block word 18
    WORD colorKinds;      // block word 40
    WORD printableArea;   // block word 42
    WORD area8;           // block word 8
};
static_assert(sizeof(PrintModeOptionsLayout) == kPrintModeOptionsSize);

class CData : public CDataDevMode, public CModelData {
public:
    // record: the caller's 1016-byte DEVMODE, used in place; null makes the
    // object allocate and fill its own. Names not given are asked of the
    // print subsystem. Check IsValid before any other use.
    CData(DEVMODEW* record, HANDLE printer, const wchar_t* printerName, const wchar_t* modelName);
    ~CData() override;

#define QZ_DATA_DECLARE(result, name, parameters) virtual result name parameters;
#define QZ_DATA_DECLARE_SAME(result, name, operation, parameters, arguments) \
    virtual result name parameters { return operation arguments; }
    QZ_DATA_OPERATIONS(QZ_DATA_DECLARE, QZ_DATA_DECLARE_SAME)
#undef QZ_DATA_DECLARE
#undef QZ_DATA_DECLARE_SAME


    // The dmDuplex writer of the record: 1, 2 or 3 is stored, anything else
    // as 1, and bit 128 of the duplex flags (byte 896) tells duplex on.
    void PutDuplexField(int value);

    // Option queries.
    int IsBorderlessBlocked();
    void ApplyUserSetting(int settingIndex);
    int GetAppliedUserSettingName(wchar_t* name, int count);
    void ApplyBorderlessConstraints();
    int IsCorrectionMode6Or8Or9();

    // Table look-ups.
    int CountPapersForSource(DWORD bits, int withUserPapers);
    void SelectPrintModeRecord(int index);
    int CheckPrintModeRecord();
    // 1 while an alternative print-mode record is in force, so that the
    // print-mode look-ups also take the records the model hides.
    void SetAltPrintMode(int inForce);
    void RecomputeAfterLoad();

    // Source and print-mode queries.
    int FindBorderCounterpartSource(int start);
    // The roll-paper mode: the model's capability, colour, and the roll
    // bit of the current print mode's second flag word.
    int IsRollPaperMode();
    int IsColorPrintModeMethod2();

    // Paper records.
    int GetPaperExpansionMargins(int paperIndex, void* out);
    int GetPaperExtent(int paperId, int* out);

    // Registry-backed settings.
    int GetBrsInfo(DWORD* value);
    int SetBrsInfo(DWORD value);
    int QueryKeyStringValue(const wchar_t* keyPath, const wchar_t* valueName, wchar_t* out, DWORD count, int view);
    int QueryModelSubkeyString(const wchar_t* suffix, const wchar_t* valueName, wchar_t* out, DWORD count, int view);
    int FindModelSubkey(const wchar_t* keyPath, const wchar_t* valueName, wchar_t* out, DWORD count, int view);
    int RegisterElevationPolicy(int kind);
    int GetToolProgramPath(wchar_t* out);

    // Item selection: the visible items next to start, before and after
    // it, in the run of items of the current colour mode and media.
    int CountNeighbourItems(WORD* forward, WORD* backward, WORD start);

    // The range check of the private settings that a merged record of
    // this driver brings; out-of-range values are replaced silently.
    int ValidatePrivateSettings();
    void ValidateColorAdjustPreset();

    // Paper kinds of the current and of the output paper.
    int GetPaperKind();
    int GetOutputPaperKind();
    // Ink bits and the option bit 4 from the current print mode's variant.
    void ApplyPrintModeInkBits();
    void ApplyPrintModeFlag4(int kind);
    // The booklet's binding-edge adjustment of the change propagation.
    void AdjustBindingEdge();

    // The merge of a caller's record of any size and origin into the
    // object's: 0 for a missing record or when the validation did not run.
    int MergeDevMode(const DEVMODEW* record, HANDLE printer);
    // The object's record becomes the printer's stored default when that is
    // this driver's own for the printer's driver, else the model's default.
    int ResetToPrinterDefault();
    // The work record: the object's whole record with the caller's fields
    // that its dmSize covers, and its private part only after them all.
    void OverlayCallerDevMode(const DEVMODEW* record, BYTE* work);
    int ValidateDevMode(BYTE* work, HANDLE printer);
    // This driver's record of the object's kind: versions, sizes, model name
    // and private version words.
    int IsSameDriverRecord(const CDevMode& record);
    // The user-defined paper's size from a caller's record, within the
    // limits of the current source.
    void MergeUserPaperSize(const CDevMode& record);
    // The custom size words, in their own unit: within the current source's
    // limits while the custom paper is selected, else within the widest
    // limits of the sources that take a custom size.
    void ClampCustomSizeToSource();
    // Makes the printer's stored default record use the driver's colour
    // management (dmICMMethod 3).
    int ForceDriverIcmOnPrinter(HANDLE printer);
    // The paper record (kind 1) or user paper (kind 2) of the paper in
    // force that the current source feeds; kind 0 and 0xFFFF when none.
    int FindPaperForSource(int* kind);
    void UpdateOptionFlag512();
    // The item record equal to the settings block, searched in the items of
    // the settings mode's group.
    int FindCurrentItemIndex(int mode, int* index);
    // Margins (left, top, right, bottom, 1/360 inch) of a paper as the
    // print area computes them; kind 1 the output paper. Returns the right
    // margin minus the left one before the margins are equalised.
    int ComputePaperMargins(int kind, int paperId, int* margins);

    // Defaults: the watermark part of the default record.
    void SetResourceDefaults();
    // The key of the model variant that the model information names.
    void StoreModelKey();

    // Change propagation.
    void DispatchChange(int kind, int value);
    void CheckLayoutAgainstSource();

    // Paper and source chains, and the checks the merge of records uses.
    void ApplySourceChange(int kind, int previous, int user);
    void ApplyPaperChange(int kind);
    void ApplySourceOptionFlags();
    void ApplySourceRecord(int user);
    void ApplyOutputPaperFlags();
    void SelectLocaleOutputPaper();
    int FindSourceForMedia();
    int CheckSourceForMedia(int sourceId);
    void ApplyPaperRestrictions(int paperId);
    int CheckDuplexRequest(int duplex);
    void MergeOutputPaper(CData& incoming);
    void ApplySourceSpecialRules(int user);

    // Colour profiles: the lists of the colour folder, one profile read,
    // the preferred printer profile, the checks of a pair and the short
    // and long forms of a name (name: 260 characters, changed in place).
    int BuildColorProfileLists(int withDescriptions);
    int ScanColorDirectory(ColorProfileEntry* entries, int capacity, int withDescriptions, int* sourceCount,
                           int* printerCount);
    int ReadProfileInfo(HANDLE profile, ColorProfileEntry* entry, int withDescriptions);
    int ReadProfileLutTag(HANDLE profile, int* value);
    int ReadProfileMediaTag(HANDLE profile, ColorProfileEntry* entry);
    int ReadProfileDriverTag(HANDLE profile, ColorProfileEntry* entry);
    void MarkPreferredDestinationProfile();
    int CheckDestinationProfilePair(DWORD pairBit);
    int IsSourceProfileUsable(const wchar_t* name, int anyAllowed);
    int IsDestinationProfileUsable(const wchar_t* name, int anyAllowed, int automatic);
    int IsDestinationProfileFlag1(const wchar_t* name);
    int ToShortProfileName(wchar_t* name);
    int ToLongProfileName(wchar_t* name);

    // Print-mode, colour and item selection.
    void ApplyPrintModeOptions();
    void ApplyColorOrMediaChange(int kind, int value);
    void SelectItemByLevel(int value, int kind);
    int FindBestPrintMode(DWORD mask, DWORD wanted, int mediaIndex, int key, int key2, int fallback);
    void SelectItemByColorAndMedia(int colorMode, int mediaIndex);
    void ApplyColorAdjustMethod(int method);
    void RestoreColorMode();

protected:
    // Record counts of the model tables and the user custom file; 0 when
    // they cannot be read.
    int SourceCount();
    int PaperTableCount();
    int MediaCount();
    int PrintModeCount();
    int UserPaperCount();
    int UserSettingCount();
    // A field of a model record widened to 32 bits; 0 when it cannot be read.
    template <class Table>
    int FieldOf(int (Table::*get)(int, int*), int index) {
        int value = 0;
        return (this->*get)(index, &value) ? value : 0;
    }
    // A count or other value without an index, 0 when it cannot be read.
    template <class Table>
    int FieldOf0(int (Table::*get)(int*)) {
        int value = 0;
        return (this->*get)(&value) ? value : 0;
    }
    // The two flag words of a source record (0 when it cannot be read) and
    // the tests of the current source's.
    DWORD SourceFlagsA(int sourceIndex);
    DWORD SourceFlagsB(int sourceIndex);
    int TestCurrentSourceA(DWORD mask);
    int TestCurrentSourceB(DWORD mask);
    // The index of the first source record with the id, or -1.
    int FindSourceRecord(int sourceId);
    // The source record an id test reads: the current index for the current
    // source's id, else the first record with the id; -1 when none.
    int SourceRecordForId(int sourceId);
    // The bit of a source found by id for the source masks; 0 when no
    // record has the id.
    DWORD SourceBitOfId(int sourceId);
    // A print-mode record that the searches may use: not hidden, or any
    // while an alternative print mode is in force.
    int IsPrintModeVisible(int index);
    // The record of the current print mode's variant for the current
    // colour mode.
    int CurrentVariantIndex();

private:
    int InitOwnedDevMode(const PrinterInfo2& info);
    // Steps of the merge of a caller's record (record: the work record).
    void MergeIcmFields(const CDevMode& record, DWORD fields, HANDLE printer);
    void MergeSource(const CDevMode& record);
    void MergeDuplex(const CDevMode& record);
    void MergeColor(const CDevMode& record);
    void ApplyMergedLayoutFlags();
    void ApplyMergedJobFlags();
    // The paper a page is laid out on: the output paper while this object's
    // page is scaled, else the document's paper (the callers say where each
    // id comes from: a merge takes the incoming record's).
    int LaidOutPaperId(int outputPaper, int documentPaper);
    // A record copied over the settings block, but for the option bytes
    // the model keeps.
    void SetSettingsBlockKeepingOptionBytes(const BYTE* block);
    // The source checks' common part; the source's bit into sourceBit.
    struct SourceCheck;
    int CheckAgainstSource(const SourceCheck& check, DWORD* sourceBit);
    // GetPaperRecordA and GetPaperRecordB for a source index of the caller's.
    int PaperRecordForSource(int kind, int paperId, int sourceIndex, int* index);
    int UserPaperRecordForSource(int kind, int paperId, int sourceIndex, int* index);
    // Steps of the change propagation.
    void ApplyOrientationRules();
    void ApplyMultiPageRules(int previous);
    void ResetLayout();
    // Steps of the paper and source chains.
    void ApplySourceFeedRules(int user);
    void SelectPaperForSource(DWORD bits);
    void EnsurePaperAvailableForSource();
    void SyncPaperListIndex();
    void StorePaperDimensions();
    void CheckPaperForSource();
    void StoreBuiltInPaper(int index);
    int NominalWidthWanted();
    void StorePaperExtent(int width, int length);
    int IsCustomSizeOutsideSource();
    // Steps of the print-mode selection.
    void ApplyColorModeChange(int kind, int colorMode);
    int SelectPrintModeForColorKind(int colorMode);
    void SetColorModeFromPrintMode(int mediaIndex);
    void ApplyPrintModeOption14(int value);
    void ApplyPrintModeOption15(int value);
    void ApplyPrintModeOption16(int value);
    void ApplyPrintModeOption17(int value);
    void ApplyOptionWord342(const BYTE* options);
    void ApplyOptionColorRules(const BYTE* options);
    void ApplyColorAdjustMode6();
    // Steps of the default record.
    void ResetRecordHeader(const wchar_t* modelName);
    void ResetPaperForLocale();
    void ResetPublicAndLayoutFields();
    void ResetMediaAndItem();
    void ResetColorDefaults();
    void ResetJobOptions();
    // The print area of the current settings, in device dots.
    void ComputePrintArea(PrintAreaRecord& area);
    void MeasurePrintArea(PrintAreaRecord& area, int rx, int ry);
    // A fixed-size registry value read whole into buffer; false for a
    // missing value or one of another size (buffer then unchanged).
    bool ReadWhole(RegValueId id, void* buffer, DWORD size);
    int WriteBoth(RegValueId id, const void* data, DWORD size);
    int CompanionIndex(int printModeIndex, int colorMode);
    // A word of the current variant's option block for the current colour
    // mode, by its offset in the block; 0 for an offset no field has.
    int VariantBlockWord(int offset);
    // Hands each paper of the current source's list to fill(slot, index,
    // built-in); the count of the list.
    template <class Fill>
    int ForEachSourcePaper(Fill fill);
    template <class Visit>
    int ForEachListedSource(Visit visit);
    int PickItemPrintModeIdIn(int from, int to, int printModeId);
    // The IWF and HT records of the registry and their model defaults.
    int DefaultInfoRecord(RegValueId id, DWORD flag, BYTE fill, int (CCfgDat::*count)(int*), BYTE* record);
    int WriteInfoRecord(RegValueId id, DWORD flag, const BYTE* record);

    WORD m_wUiState;
    wchar_t m_szPrinterName[kPrinterNameChars];
    int m_bOwnsDevMode;
    HANDLE m_hPrinter;
    int m_bValid;
    int m_nPrevColorMode;
    int m_bAltPrintMode;
    int m_nSourceProfiles;
    void* m_pSourceProfiles;
    int m_nPrinterProfiles;
    void* m_pPrinterProfiles;
};

// The binding-margin range (minimum, maximum) in the unit of the metric
// flag for the margin at the binding edge (1/360 inch).
void BindingMarginRange(int margin, int metric, int* range);

// Shortens a wide text in place so that its ANSI form in the system code
// page, terminator included, fits limit bytes; a double-byte character
// that would cross the limit goes whole.
void TruncateToAnsiBytes(wchar_t* text, size_t capacity, int limit);
