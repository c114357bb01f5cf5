// Presets of a PIC_ instance: named combinations of settings read from the
// driver's preset file and a caller's own, listed through a filter after a
// trial application of each, and applied to the instance on request.
//
// Preset files are outside input: every count and code is checked, keys and
// values are cut to the reader's length, and a file that breaks a rule fails
// the selection while the instance keeps its settings. Used from the
// instance's thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PicApi.h"
#include "modeldata/ProfileFile.h"

class PicInstance;

// Result codes of the preset roads.
constexpr int kPicPresetUnfit = 6;       // the preset cannot be applied to this printer
constexpr int kPicPresetNotFound = 12;   // no such index or PresetID; driver file for another language
constexpr int kPicPresetInvalid = 90;    // a preset file or the list is invalid
constexpr int kPicPresetKeyRepeated = 2;  // the caller's file repeats a key of the driver's

constexpr size_t kPresetTextChars = 255;  // keys and values are used this long
constexpr size_t kPresetPathChars = 261;
constexpr int kPresetMediaMax = 30;
constexpr int kPresetSourceOptionMax = 4;
constexpr int kPresetAutoCutMax = 6;
constexpr int kPresetPriorityMax = 4;

// Whether a driver preset file written for region location serves a user
// of the language.
bool PresetLocationAccepted(LANGID language, int location);

// Reads a number as the C library's atoi does, kept within 32 bits.
int PresetDecimal(const std::string& text);
// An unsigned 32-bit number in C notation with nothing after it; empty text is 0.
bool PresetCode(const std::string& text, DWORD* value);

// The preset files of one selection: the driver's, with the caller's merged
// into it.
class CPicPresetTxt : public VxUtilProfileFile {
public:
    CPicPresetTxt(PicInstance* owner, const std::wstring& path, bool parse);
    ~CPicPresetTxt() override;

    // 0 or the failure; a driver file for another language is left out.
    int Load(bool parse, bool useDriverFile);
    int GetDriverPresetPath(std::wstring& path);
    // 0 when the file's location serves the user's language, else 12.
    static int CheckLanguage(const std::wstring& path);
    // Copies the sections of other in; 2 when a key exists already.
    int MergeSections(const VxUtilProfileFile& other);

private:
    int ParseFile(const std::wstring& path);

    PicInstance* m_owner;
    std::wstring m_path;
    int m_parse;
};

template <int N>
struct PresetList {
    short count;
    int values[N];
};
struct PresetValue {
    int present;
    int value;
};

struct PicPresetListEntry {
    int number;
    char key[256];
    char section[256];
};

struct PicPresetRecord {
    int selected;
    int usable;
    char message[1024];
    int presetId;
    int listIndex;
    char name[256];
    int presetType;
    DWORD codeNo;
    PresetValue colorSetting;
    PresetValue paperId;
    PresetValue rollPaperHeight;
    PresetValue colorManagementMode;
    PresetValue source;
    PresetValue bidirectional;
    PresetList<kPresetMediaMax> mediaId;
    PresetList<kPresetSourceOptionMax> sourceOption;
    PresetList<kPresetAutoCutMax> autoCutMode;
    PresetList<kPresetPriorityMax> priority;
    int plainMedia;
    int keptQuality;
    int mediaFlag;
    wchar_t wideName[256];
    wchar_t wideMessage[1024];
};

class PicPresetState {
public:
    explicit PicPresetState(PicInstance& owner);
    ~PicPresetState();
    PicPresetState(const PicPresetState&) = delete;
    PicPresetState& operator=(const PicPresetState&) = delete;

    // mode 1: the caller's selection; 2: the automatic load of a lookup.
    int SelectPreset(int* count, const std::wstring& path, const PicPresetFilter& filter, int mode);
    int GetPresetInfoA(PicPresetInfoA* info, int index);
    int GetPresetInfoW(PicPresetInfoW* info, int index);
    int FindPresetA(PicPresetInfoA* info, int presetId);
    int FindPresetW(PicPresetInfoW* info, int presetId);
    int ApplyPreset(int index, int orientation);
    int ApplyPresetById(int presetId, int orientation);

private:
    int ReadPresetList();
    int ReadPresetRecord(size_t k, PicPresetRecord& record);
    const PicPresetRecord* ByIndex(int index, int* result);
    template <class Info>
    int InfoOfIndex(Info* info, int index);
    template <class Info>
    int InfoOfId(Info* info, int presetId);
    int ById(int presetId, const PicPresetRecord** found);
    int ApplyRecord(const PicPresetRecord& record, int orientation);

    // ---- trial application
    int TestPreset(PicPresetRecord& record, int orientation);
    bool FilterSelects(const PicPresetRecord& record) const;
    int FindSource(const PicPresetRecord& record, int* source);
    bool MatchesSource(int source, const PicPresetRecord& record);
    int BuildApplyOrder(std::vector<int>& order);
    int ApplySourceOption(PicPresetRecord& record, bool* inUse);
    int ApplyMedia(PicPresetRecord& record);
    int ApplyQuality(PicPresetRecord& record);
    int ApplyColorManagement(PicPresetRecord& record);
    int ApplyAutoCut(PicPresetRecord& record);
    int ApplyBidirectional(PicPresetRecord& record);
    int CheckApplied(PicPresetRecord& record, bool inUse, bool roll);
    void PickBestPreset(int* count);
    // Applies item values as one request; the message goes to message
    // when given.
    int Apply(const std::vector<std::pair<int, int>>& items, char* message, bool presetFlag = true);
    int Current(int item) const;
    bool EnabledValue(int item, int value) const;
    int ListCount(int item, bool* exists) const;

    PicInstance& m_instance;
    std::unique_ptr<CPicPresetTxt> m_files;
    PicPresetFilter m_filter;
    int m_colorValue;
    int m_userPresetsOnly;
    int m_mode;
    std::vector<PicPresetListEntry> m_list;
    int m_selectedCount;
    std::vector<PicPresetRecord> m_records;
};
