// CDataWrapperForPic: one settings object bound to a PIC_ instance. It makes
// and destroys the settings object for a printer, exchanges DEVMODE records
// in the wide and the ANSI layout, computes the page geometry, and reads,
// lists and applies the interface's numbered items through the settings
// object's operations, which carry every dependent setting along.
//
// Results are the interface's codes (PicTypes.h). Calls on one wrapper must
// not overlap: the wrapper is used on its instance's thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "PicTypes.h"

class CData;
class CDriverUIResource;

class CDataWrapperForPic {
public:
    CDataWrapperForPic();
    virtual ~CDataWrapperForPic();
    CDataWrapperForPic(const CDataWrapperForPic&) = delete;
    CDataWrapperForPic& operator=(const CDataWrapperForPic&) = delete;

    // ---- binding
    // At most one of the two records; with neither, a printer is needed.
    // applyDefaults rebuilds the settings from the model's defaults.
    int Attach(const DEVMODEW* wide, const DEVMODEA* ansi, HANDLE printer, bool applyDefaults);
    int Detach();
    int LoadResourceModule();
    CData* Settings() const { return m_pSettings; }
    HMODULE ResourceModule() const;

    // ---- DEVMODE exchange: the size is reported always, the bytes copied
    // when a buffer is given.
    int GetDevModeW(DEVMODEW* buffer, DWORD* size);
    int GetDevModeA(DEVMODEA* buffer, DWORD* size);
    // Exactly one record; it must be this driver's record of the current
    // version and size, and with compareNames of the same device.
    int CheckDevMode(const DEVMODEW* wide, const DEVMODEA* ansi, bool compareNames);
    int SetDevModeW(const DEVMODEW* record, bool compareNames);
    int SetDevModeA(const DEVMODEA* record, bool compareNames);
    // The settings object's own record through the settings model's
    // validation again.
    int RevalidateDevMode();
    int GetModelNameW(std::wstring& name);
    int GetModelNameA(std::string& name);
    // Up to four bytes of the model key ORed into value.
    int GetSettingsId(int* value);

    // ---- geometry
    int GetPrintingInfo(PicPrintingInfo* info);
    // The page in tenths of a millimetre within the user-size limits.
    int GetClampedPageSize(int* size, bool defaultMode);
    // A paper's width and length in tenths of a millimetre; -1 is dmPaperSize.
    int GetPaperExtent(int paperId, int* size);

    // ---- value engine
    int GetItemValue(int item, int* value, int* extra, bool defaultMode, bool extended);
    int GetAllowedValues(int item, PicValueList& list, int* extra, bool full);
    int SetItemValue(int item, int value, int extra, bool extended);
    // (length, width) in tenths of a millimetre, within the source's limits.
    int SetUserPaperSize(const int* pair);
    int ApplyOptionBit128(bool on);
    int GetAdvancedMonoSnapshot(PicAdvancedMonoSnapshot* snapshot);
    int ApplyAdvancedMonoSnapshot(const PicAdvancedMonoSnapshot* snapshot);

    // ---- classifications; the caller has checked that settings are held.
    int GetSourceFlags(int sourceId, int* twinId, int* flags);
    // ORs the bits into flags, which the caller clears first.
    int GetPaperFlags(int paperId, int* flags);
    int GetMediaFlags(int mediaId, int* flags);
    // (length, width) minimum and maximum of the current source; all 0 when
    // the source takes no user-defined size.
    void GetUserSizeLimits(int* minimum, int* maximum);

    // ---- quality texts: the text id of the entry that gives the quality
    // value over the current list (5 when none does).
    int FindQualityTextId(int wanted, int* textId);

    // ---- texts, start page, user papers and driver files
    // Type 1 source, 2 paper, 3 media, 4 quality.
    int GetValueText(int type, int value, std::wstring& text);
    int GetFixedText(int type, int code, std::wstring& text);
    int GetFixedTextA(int type, int code, std::string& text);
    // Kind 1 driver version, 2 disk revision.
    int GetVersionString(int kind, std::wstring& text);
    int GetAdvisoryMessage(int* textId, int* value);
    // Kind 1 none, 2 to 4 the three page markers.
    int SetStartPage(int kind);
    // size is (length, width) in tenths of a millimetre.
    int AddUserPaper(const wchar_t* name, const int* size, bool replace, int* id);
    int AddUserPaperA(const char* name, const int* size, bool replace, int* id);
    int GetPresetFilePath(std::wstring& path);
    int GetDriverModulePath(int fileId, std::wstring& path);
    int GetDriverModulePathA(int fileId, std::string& path);
    int ClearStringList(std::vector<std::wstring>& list);
    int ClearStringListA(std::vector<std::string>& list);
    int GetLevelKinds(PicValueList& list);
    // Whether the colour-management substitutions of roll paper apply.
    bool IsRollPaperMode();

    // ---- lookups (5 when absent, 10 when a model read fails)
    int FindSourceIndex(int sourceId, int* index);
    int FindMediaIndex(int mediaId, int* index);
    int FindPaperIndex(int paperId, bool exact, int* index);
    int FindUserPaperIndex(int paperId, bool exact, int* index);

private:
    // Item reads, lists and applies by item code.
    int ReadItem(int item, int* value, int* extra, bool defaultMode);
    int ListItem(int item, PicValueList& list, int* extra, bool full);
    int ApplyItem(int item, int value, int extra);

    // List builders of the items.
    int ListSources(short* out, int capacity, int* count, bool full);
    int ListPapers(int* out, int capacity, int* count, bool full, bool withUserPapers);
    int ListMedia(int* out, int capacity, int* count, bool full);
    int ListBorderless(PicValueList& list, bool full);
    int ListColors(PicValueList& list, bool full);
    int ListAutoCut(PicValueList& list, bool full);
    int ListBorderlessLevels(PicValueList& list, bool full);
    int ListPoster(PicValueList& list, bool full);
    int ListPosterOptions(PicValueList& list, int* extra, bool full);
    int ListOptionBit256(PicValueList& list, bool full);
    int ListAdvancedMono(int item, PicValueList& list, bool full);
    int ListOptionBit64(PicValueList& list, bool full);

    // Item rules.
    bool IsAutoDuplexInForce();
    bool IsBorderlessSource();
    int ReadFitState(int* state);
    int FitChoices();
    int FitCapabilities();
    int RederiveFit();
    int ApplySourceChange(int sourceId);
    int ReselectMedia(int sourceId);
    int ApplyPaperChange(int paperId, const int* userSize);
    int ApplyUserPaperChange(int paperId);
    void ApplyMediaLayoutRule();
    int ScanQuality(bool full);
    int QualityTextIdOf(int entry, int kind, int* textId);
    int FindDefaultEntry(int* pair);
    int ColorManagementValue(int type, int kind, int* value);
    int ListColorManagement(int item, PicValueList& list, bool full);
    int ApplyColorManagement(int item, int value);
    int ReadColorManagement(int item, int* value, bool defaultMode);
    int IsBidirectionalAdjustable(bool* adjustable);
    bool HasPosterCapability();
    int PosterDivisionBits();
    int PosterMask();
    int ApplyAdvancedMono(int type, int extra);
    void ApplyAdvancedMonoPreset(const int* numbers);
    void ApplyCutMode(int value);
    int ColorItem();

    // Geometry steps.
    int PrintableOffset(int sourceFlags, int* offset);
    void BorderlessOffset(int sourceFlags, int* offset);
    int PaperSizeInDeviceUnits(const PicPrintingInfo& info, int* page);
    int CustomLengthLimit(int* limit);
    int CutPosition(int* length, int* margin);
    void ExpansionRecord(int level, int* record);
    void ExpansionPair(int* pair);
    // A paper's size and its units per inch: the user-defined size's words,
    // a saved user paper's or a built-in record's.
    enum class SizeSource { UserSize, SavedUserPaper, BuiltIn };
    int PaperSizeWithUnits(SizeSource source, int paperId, int* size, int* units);

    // The settings object's record and the bytes of it that count.
    int CurrentRecord(const DEVMODEW** whole, DWORD* bytes);
    int FixedTextId(int type, int code, int* id);
    int ValueTextId(int type, int value, int* id);
    int FindPaperByName(const std::wstring& name, bool userPapers, int* id);
    int ConvertAndMerge(const BYTE* wide);
    int ReattachWith(bool ansi);
    int RebuildWith(const BYTE* wide, bool ansi);

    CData* m_pSettings;
    CDriverUIResource* m_pResources;
    HANDLE m_hPrinter;
    BYTE* m_pDevMode;
    // The quality scan's state for one list or text request.
    BYTE m_bScanAll;
    int m_nScanColor;
    int m_nScanMedia;
    int m_nEntryColor;
    int m_nEntryMedia;
    DWORD m_dwScanSourceBit;
    BYTE m_bTextMode;
    PicValueList m_scanValues;
    int m_nWantedValue;
    int m_nFoundTextId;
    // Bytes of the DEVMODE copy (never less than the driver's whole record).
    size_t m_cbDevMode;
};

// The mask-table list routine: values whose mask shares a bit with bits,
// each once, appended in table order.
struct PicValueMask {
    int value;
    DWORD mask;
};
int AppendValuesForBits(PicValueList& list, DWORD bits, const PicValueMask* table, size_t count);
template <size_t N>
int ValuesForBits(PicValueList& list, DWORD bits, const PicValueMask (&table)[N]) {
    list.clear();
    return AppendValuesForBits(list, bits, table, N);
}

// A list built by a list function(out, capacity, count): called once
// without an array for the count, then with an array of that many entries;
// a different count the second time is 10.
template <class T, class ListFunction>
int ValuesFromListFunction(PicValueList& list, ListFunction function) {
    list.clear();
    int count = 0;
    int result = function(static_cast<T*>(nullptr), 0, &count);
    if (result != kPicOk || count <= 0) return result;
    std::unique_ptr<T[]> entries(new (std::nothrow) T[count]);
    if (entries == nullptr) return kPicNoMemory;
    int again = 0;
    result = function(entries.get(), count, &again);
    if (result == kPicOk && again != count) result = kPicReadFailed;
    if (result == kPicOk) list.assign(entries.get(), entries.get() + count);
    return result;
}

// DEVMODE layout conversions between the 156-byte ANSI and the 220-byte
// wide public part, the private part following either. The destination
// holds the public part plus the source's dmDriverExtra bytes.
int AnsiToWideDevMode(const DEVMODEA* ansi, BYTE* wide);
int WideToAnsiDevMode(const DEVMODEW* wide, BYTE* ansi);
