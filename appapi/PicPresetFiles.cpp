// The preset files (the driver's, checked against the user's language, and a
// caller's merged into it), the preset list read from them, the selection
// through a filter and the lookups by list index and PresetID.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "PicInstance.h"
#include "PicInternal.h"
#include "PicPreset.h"
#include "base/FileUtils.h"

namespace {

// Sections looked up by fixed name. In the list section each key is a preset's number and its
// first value names the section that holds the preset. The header section is dropped from a
// caller's file before merging.
constexpr char kListSection[] = "PicPresetList";
constexpr char kHeaderSection[] = "Header";
// Larger preset files are refused before they are read.
constexpr LONGLONG kPresetFileMaxBytes = 4 * 1024 * 1024;

std::string Cut(const std::string& text) { return text.size() > kPresetTextChars ? text.substr(0, kPresetTextChars) : text; }

// N comes from the array itself, so at most N - 1 bytes are taken and the terminator always fits:
// into 8 bytes a text of 10 leaves its first 7.
template <size_t N>
void CopyCut(char (&out)[N], const std::string& text) {
    const size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(out, text.data(), length);
    out[length] = 0;
}

bool FileThere(const std::wstring& path) { return !path.empty() && FindFileExists(path.c_str()); }

}  // namespace

// Splits the LANGID into its low 10 bits, the primary language, and the sublanguage above them,
// which counts for three primaries only. 0x0C0C gives primary 0x0C and sub 3, so location 14 is
// accepted; 0x040C gives sub 1, so 5 is. No case accepts 0, the value CheckLanguage gets for a
// missing key.
bool PresetLocationAccepted(LANGID language, int location) {
    const int primary = language & 0x3FF;
    const int sub = language >> 10;
    switch (primary) {
        case 0x11: return location == 1;
        case 0x09: return location == 2 || location == 3;
        case 0x13: return location == 4;
        case 0x0C: return location == (sub == 3 ? 14 : 5);
        case 0x10: return location == 6;
        case 0x07: return location == 7;
        case 0x0A: return location == 8 || location == 15;
        case 0x16: return location == (sub == 1 ? 16 : 9);
        case 0x19: return location == 10;
        case 0x04: return location == (sub == 1 ? 12 : 11);
        case 0x12: return location == 13;
        default: return false;
    }
}

// Reads the leading number and ignores what follows: 12abc gives 12, and text without a number
// gives 0. Values beyond int are clamped, so 3000000000 becomes 2147483647 and does not wrap to a
// negative number.
int PresetDecimal(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool PresetCode(const std::string& text, DWORD* value) {
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t') ++start;
    // The key is optional: left empty it keeps its default.
    if (*start == 0) {
        *value = 0;
        return true;
    }
    // The C reader would wrap a negative number round.
    if (*start == '-') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not reset it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    // Base 0 lets the prefix pick the base: 0x10 reads as 16, 010 as 8. Unlike PresetDecimal,
    // anything left behind the number, even a blank, is refused.
    const unsigned long long read = std::strtoull(start, &end, 0);
    if (end == start || *end != 0 || errno == ERANGE || read > 0xFFFFFFFFull) return false;
    *value = static_cast<DWORD>(read);
    return true;
}

// ------------------------------------------------------------ files

CPicPresetTxt::CPicPresetTxt(PicInstance* owner, const std::wstring& path, bool parse)
    : m_owner(owner), m_path(path.substr(0, kPresetPathChars - 1)), m_parse(parse ? 1 : 0) {}

CPicPresetTxt::~CPicPresetTxt() = default;

int CPicPresetTxt::GetDriverPresetPath(std::wstring& path) {
    if (m_owner == nullptr || m_owner->Wrapper() == nullptr) return kPicPresetUnfit;
    const int result = m_owner->Wrapper()->GetPresetFilePath(path);
    if (result != kPicOk) return result == kPicNoMemory ? kPicNoMemory : kPicReadFailed;
    if (path.size() >= kPresetPathChars) return kPicNotAllowed;
    return kPicOk;
}

// A file without the Location key yields the default 0, which PresetLocationAccepted refuses for
// every language.
int CPicPresetTxt::CheckLanguage(const std::wstring& path) {
    const int location = static_cast<int>(GetPrivateProfileIntW(L"Header", L"Location", 0, path.c_str()));
    return PresetLocationAccepted(GetUserDefaultLangID(), location) ? kPicOk : kPicPresetNotFound;
}

// Answers with kFile and kProfile codes, or the int thrown while the buffer is set up; Load
// translates them with MapUtilErrorCode.
int CPicPresetTxt::ParseFile(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA about{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &about)) return kFileOpenFailed;
    const LONGLONG bytes = (static_cast<LONGLONG>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    if (bytes > kPresetFileMaxBytes) return kFileReadFailed;
    try {
        char* data = nullptr;
        DWORD size = 0;
        VxUtilFileBuffer buffer(path.c_str(), &data, &size);
        return Parse(data, static_cast<int>(size));
    } catch (int code) {
        return code;
    }
}

// With useDriverFile the driver's file is read if it can be used, then the caller's file at m_path
// is merged in. Without it only m_path is read; that form serves the inner call below, which
// therefore does not recurse further.
int CPicPresetTxt::Load(bool parse, bool useDriverFile) {
    return PicGuarded([&]() -> int {
        std::wstring path = m_path;
        bool found = false;
        if (useDriverFile) {
            std::wstring driver;
            // A driver file that cannot be located or is meant for another language is no error:
            // found stays false, nothing is parsed, and the presets come from the caller's file
            // alone.
            if (GetDriverPresetPath(driver) == kPicOk && CheckLanguage(driver) == kPicOk) {
                path = driver;
                found = true;
            }
        } else {
            found = FileThere(m_path);
        }
        if (parse) {
            if (!useDriverFile && !found) return 1;
            if (found) {
                const int parsed = ParseFile(path);
                if (parsed != kProfileOk) return MapUtilErrorCode(parsed);
            }
        }
        if (useDriverFile && !m_path.empty()) {
            auto caller = std::make_unique<CPicPresetTxt>(m_owner, m_path, true);
            PIC_TRY(caller->Load(true, false));
            // Left in, the Location key of the caller's header would meet the driver's, and
            // MergeSections would answer kPicPresetKeyRepeated.
            caller->erase(kHeaderSection);
            PIC_TRY(MergeSections(*caller));
        }
        return kPicOk;
    });
}

// Sections with the same name are joined, but a key already present in the section stops the merge
// whatever its value, because emplace does not overwrite. If both files list key 5 in
// PicPresetList, the result is kPicPresetKeyRepeated. What was merged before stays, so the object
// must not be used as a list after a failure.
int CPicPresetTxt::MergeSections(const VxUtilProfileFile& other) {
    for (const auto& [name, keys] : other) {
        ProfileLine& into = (*this)[name];
        for (const auto& [key, values] : keys)
            if (!into.emplace(key, values).second) return kPicPresetKeyRepeated;
    }
    return kPicOk;
}

// ------------------------------------------------------------ state

void PicInstance::PresetStateDeleter::operator()(PicPresetState* state) const { delete state; }

int PicInstance::CreatePresetState() {
    PicPresetState* state = new (std::nothrow) PicPresetState(*this);
    if (state == nullptr) return kPicNoMemory;
    m_presetState.reset(state);
    return kPicOk;
}

// Mode 2 without records is the state before any selection: ByIndex answers kPicNoSettings, while
// ById starts a selection of its own.
PicPresetState::PicPresetState(PicInstance& owner)
    : m_instance(owner), m_filter{}, m_colorValue(0), m_userPresetsOnly(0), m_mode(2), m_selectedCount(0) {}

PicPresetState::~PicPresetState() = default;

// Mode 1 selects through the caller's filter and can add the caller's file; mode 2 uses neither
// and is how ById gets the driver's presets. Both parse the files again, try the presets on the
// instance and put it back. Record pointers obtained earlier are invalid once the list is rebuilt.
int PicPresetState::SelectPreset(int* count, const std::wstring& path, const PicPresetFilter& filter, int mode) {
    return PicGuarded([&]() -> int {
        m_mode = mode;
        *count = 0;
        if (mode == 1) {
            auto oneOf = [](int v, std::initializer_list<int> allowed) {
                for (int a : allowed)
                    if (v == a) return true;
                return false;
            };
            // In the filter -1 leaves a criterion out. Other values outside these sets are refused
            // before m_filter or the present list is touched.
            if (!oneOf(filter.sourceKind, {-1, 1, 2}) || !oneOf(filter.sourceOption, {-1, 1, 2}) ||
                !oneOf(filter.color, {-1, 1, 2, 3}))
                return kPicNotAllowed;
            if (filter.paperId != -1) {
                int flags = 0;
                if (m_instance.m_wrapper->GetPaperFlags(filter.paperId, &flags) != kPicOk ||
                    (flags & (kPicPaperUserSize | kPicPaperSavedUser)) != 0)
                    return kPicNotAllowed;
            }
            for (BYTE b : filter.reserved)
                if (b != 0) return kPicNotAllowed;
            if (path.empty() ? filter.userPresetsOnly != 0 : !FileThere(path)) return kPicNotAllowed;
            m_filter = filter;
            m_selectedCount = 0;
            // The colour in force is noted for presets whose ColorSetting is 3, which take it over
            // in TestPreset. If it cannot be read or is 0, the former value stays.
            int color = 0, extra = 0;
            if (m_instance.ReadItemValue(PIC_ITEM_COLOR, &color, &extra) == kPicOk && color != 0) m_colorValue = color;
        } else if (mode != 2) {
            return kPicNotAllowed;
        }

        // A new selection starts from an empty list: a later look-up must
        // not find a preset of an earlier one while the count says 0.
        m_records.clear();
        m_list.clear();
        m_selectedCount = 0;
        m_files.reset();
        m_userPresetsOnly = mode == 2 ? 0 : (filter.userPresetsOnly != 0 ? 1 : 0);
        m_files = std::make_unique<CPicPresetTxt>(&m_instance, mode == 2 ? std::wstring() : path, true);
        if (m_files->Load(true, true) != kPicOk) return kPicPresetInvalid;

        int result = kPicOtherFailure;
        {
            // The trials change the instance: all of it goes back, never
            // committed.
            PicInstance::Rollback trials(m_instance);
            PIC_TRY(trials.Take(true) == kPicOk ? kPicOk : kPicNoMemory);
            ScopedValue<int> presetCall(m_instance.m_presetCall, 0);
            result = ReadPresetList();
        }
        if (result != kPicOk) {
            // What a failed selection read before the failure is no list.
            m_records.clear();
            m_list.clear();
            m_selectedCount = 0;
            return result;
        }
        *count = m_selectedCount;
        return kPicOk;
    });
}

// Builds m_list, then one record per entry at the same index, tries each record and ranks the
// selected ones. Files without any key in the list section give success and no presets.
int PicPresetState::ReadPresetList() {
    int hasKeys = 0;
    PIC_TRY(m_files->FirstKey(kListSection, hasKeys) == kProfileOk ? kPicOk : kPicPresetInvalid);
    if (!hasKeys) return kPicOk;
    // Each pass starts over with FirstKey. The key is handed on before end is tested again, so the
    // one that arrives together with the end mark is not lost.
    auto enumerate = [&](auto each) -> int {
        int has = 0, end = 0;
        if (m_files->FirstKey(kListSection, has) != kProfileOk) return kPicPresetInvalid;
        while (has && !end) {
            std::string key;
            ProfileValues values;
            if (m_files->NextKey(key, values, end) != kProfileOk) return kPicPresetInvalid;
            each(key, values);
        }
        return kPicOk;
    };
    size_t counted = 0;
    PIC_TRY(enumerate([&](const std::string&, const ProfileValues&) { ++counted; }));
    std::vector<PicPresetListEntry> list;
    list.reserve(counted);
    PIC_TRY(enumerate([&](const std::string& key, const ProfileValues& values) {
        PicPresetListEntry entry{};
        const std::string cutKey = Cut(key);
        entry.number = PresetDecimal(cutKey);
        CopyCut(entry.key, cutKey);
        CopyCut(entry.section, values.empty() ? std::string() : Cut(values[0]));
        list.push_back(entry);
    }));
    if (list.size() != counted) return kPicPresetInvalid;
    m_list = std::move(list);

    m_records.assign(m_list.size(), PicPresetRecord{});
    for (size_t k = 0; k < m_list.size(); ++k) {
        PicPresetRecord& record = m_records[k];
        // A malformed section ends the whole selection, whereas a preset that merely does not fit
        // stays in the list with selected and usable at 0.
        PIC_TRY(ReadPresetRecord(k, record));
        // Each trial starts from the settings the caller left: what an
        // earlier preset changed (bidirectional printing, say) must not
        // decide whether this one fits.
        PicInstance::Rollback trial(m_instance);
        PIC_TRY(trial.Take(true) == kPicOk ? kPicOk : kPicNoMemory);
        // Presets the filter leaves out are tried as well, because ById goes by usable and not by
        // selected.
        if (TestPreset(record, 1) != kPicOk) {
            record.selected = 0;
            record.usable = 0;
        } else {
            record.usable = 1;
        }
    }
    if (m_mode == 1 && m_filter.presetType == PIC_PRESET_TYPE_BEST) {
        int kept = 0;
        PickBestPreset(&kept);
    }
    m_selectedCount = 0;
    for (PicPresetRecord& record : m_records) m_selectedCount += record.selected ? 1 : 0;
    for (PicPresetRecord& record : m_records) {
        record.listIndex = -1;
        if (!record.selected) continue;
        // The index is the rank by presetId among the selected records, not the place in the file:
        // IDs 12, 5 and 9, selected in that order, get 2, 0 and 1. Records not selected keep -1.
        int before = 0;
        for (const PicPresetRecord& other : m_records)
            before += other.selected && other.presetId < record.presetId ? 1 : 0;
        record.listIndex = before;
    }
    return kPicOk;
}

// Fills one record from the section named by list entry k. Only CodeNo and Bidirectional may be
// missing. The record must come in blank, as ReadPresetList supplies it, since a missing CodeNo
// leaves its field untouched.
int PicPresetState::ReadPresetRecord(size_t k, PicPresetRecord& r) {
    const std::string section = m_list[k].section;
    auto read = [&](const char* key, ProfileValues& values, bool* found) -> int {
        int there = 0;
        if (m_files->GetValue(section, key, values, there) != kProfileOk) return kPicPresetInvalid;
        for (std::string& value : values) value = Cut(value);
        *found = there != 0;
        return kPicOk;
    };
    auto first = [](const ProfileValues& values) { return values.empty() ? std::string() : values[0]; };
    auto single = [&](const char* key, bool required, int* value, bool* found) -> int {
        ProfileValues values;
        PIC_TRY(read(key, values, found));
        if (!*found) return required ? kPicPresetInvalid : kPicOk;
        *value = PresetDecimal(first(values));
        return kPicOk;
    };
    auto present = [&](const char* key, PresetValue& field) -> int {
        bool found = false;
        PIC_TRY(single(key, true, &field.value, &found));
        field.present = 1;
        return kPicOk;
    };
    auto list = [&](const char* key, auto& field) -> int {
        ProfileValues values;
        bool found = false;
        PIC_TRY(read(key, values, &found));
        // Too many values for the record's array are refused, not cut, which keeps the loop below
        // within field.values.
        if (!found || values.size() > std::size(field.values)) return kPicPresetInvalid;
        field.count = static_cast<short>(values.size());
        for (size_t i = 0; i < values.size(); ++i) field.values[i] = PresetDecimal(values[i]);
        return kPicOk;
    };

    bool found = false;
    PIC_TRY(single("PresetID", true, &r.presetId, &found));
    // The number is held twice, as the key in the list and as PresetID in the section. Key 7
    // pointing at a section with PresetID 8 is invalid.
    if (r.presetId != m_list[k].number || r.presetId < 0) return kPicPresetInvalid;
    ProfileValues name;
    PIC_TRY(read("PresetName", name, &found));
    if (!found) return kPicPresetInvalid;
    CopyCut(r.name, first(name));
    // The length -1 makes the call convert the terminator too. If the conversion fails, for
    // instance for lack of room, wideName is emptied and the narrow name remains.
    if (r.name[0] != 0 &&
        MultiByteToWideChar(CP_ACP, 0, r.name, -1, r.wideName, static_cast<int>(std::size(r.wideName))) == 0)
        r.wideName[0] = 0;
    PIC_TRY(single("PresetType", true, &r.presetType, &found));
    ProfileValues code;
    PIC_TRY(read("CodeNo", code, &found));
    if (found && !PresetCode(first(code), &r.codeNo)) return kPicPresetInvalid;
    PIC_TRY(present("ColorSetting", r.colorSetting));
    PIC_TRY(present("PaperID", r.paperId));
    PIC_TRY(present("RollPaperHeight", r.rollPaperHeight));
    // The key is required, but 0 stands for no height: TestPreset then sends 0, and the height
    // does not make the preset count as a roll one.
    r.rollPaperHeight.present = r.rollPaperHeight.value != 0 ? 1 : 0;
    PIC_TRY(present("ColorManagementMode", r.colorManagementMode));
    PIC_TRY(present("Source", r.source));
    // For 3 ApplyBidirectional sends no request, so a preset without the key leaves that setting
    // alone.
    r.bidirectional.value = 3;
    PIC_TRY(single("Bidirectional", false, &r.bidirectional.value, &found));
    r.bidirectional.present = 1;
    PIC_TRY(list("MediaID", r.mediaId));
    PIC_TRY(list("SourceOption", r.sourceOption));
    PIC_TRY(list("AutoCutMode", r.autoCutMode));
    PIC_TRY(list("Priority", r.priority));
    return kPicOk;
}

// ------------------------------------------------------------ lookups

const PicPresetRecord* PicPresetState::ByIndex(int index, int* result) {
    *result = kPicNoSettings;
    // List indexes have a meaning only after a mode 1 selection. The separate code lets callers
    // tell a missing selection from an unknown index.
    if (m_records.empty() || m_mode != 1) return nullptr;
    *result = kPicPresetNotFound;
    for (const PicPresetRecord& record : m_records)
        if (record.selected && record.listIndex == index) {
            *result = kPicOk;
            return &record;
        }
    return nullptr;
}

// An empty list makes this run a mode 2 selection first, which reads the driver's presets and
// leaves m_mode at 2. A list already there is searched as it is, including presets the filter left
// out if their trial succeeded.
int PicPresetState::ById(int presetId, const PicPresetRecord** found) {
    *found = nullptr;
    if (m_records.empty()) {
        int count = 0;
        PIC_TRY(SelectPreset(&count, std::wstring(), PicPresetFilter{}, 2));
    }
    for (const PicPresetRecord& record : m_records)
        if (record.usable && record.presetId == presetId) {
            *found = &record;
            return kPicOk;
        }
    return kPicPresetNotFound;
}

namespace {

void Fill(PicPresetInfoA* info, const PicPresetRecord& r) {
    std::memset(info, 0, sizeof *info);
    info->presetId = static_cast<DWORD>(r.presetId);
    std::memcpy(info->name, r.name, sizeof info->name);
    std::memcpy(info->message, r.message, sizeof info->message);
}

void Fill(PicPresetInfoW* info, const PicPresetRecord& r) {
    std::memset(info, 0, sizeof *info);
    info->presetId = static_cast<DWORD>(r.presetId);
    std::memcpy(info->name, r.wideName, sizeof info->name);
    std::memcpy(info->message, r.wideMessage, sizeof info->message);
}

}  // namespace

template <class Info>
int PicPresetState::InfoOfIndex(Info* info, int index) {
    int result = kPicOk;
    const PicPresetRecord* record = ByIndex(index, &result);
    if (record != nullptr) Fill(info, *record);
    return result;
}

template <class Info>
int PicPresetState::InfoOfId(Info* info, int presetId) {
    return PicGuarded([&] {
        const PicPresetRecord* record = nullptr;
        PIC_TRY(ById(presetId, &record));
        Fill(info, *record);
        return kPicOk;
    });
}

int PicPresetState::GetPresetInfoA(PicPresetInfoA* info, int index) { return InfoOfIndex(info, index); }
int PicPresetState::GetPresetInfoW(PicPresetInfoW* info, int index) { return InfoOfIndex(info, index); }
int PicPresetState::FindPresetA(PicPresetInfoA* info, int presetId) { return InfoOfId(info, presetId); }
int PicPresetState::FindPresetW(PicPresetInfoW* info, int presetId) { return InfoOfId(info, presetId); }

// Here TestPreset serves to set, not to try: no Rollback is taken, so the settings remain in the
// instance. The orientation is the caller's, where the selection's trials used 1.
int PicPresetState::ApplyRecord(const PicPresetRecord& record, int orientation) {
    // The trial's flags and messages land in a copy that is dropped.
    auto copy = std::unique_ptr<PicPresetRecord>(new (std::nothrow) PicPresetRecord(record));
    if (copy == nullptr) return kPicNoMemory;
    const int result = TestPreset(*copy, orientation);
    m_instance.m_presetCall = 0;
    return result;
}

int PicPresetState::ApplyPreset(int index, int orientation) {
    return PicGuarded([&] {
        int result = kPicOk;
        const PicPresetRecord* record = ByIndex(index, &result);
        if (record == nullptr) return result;
        return ApplyRecord(*record, orientation);
    });
}

// Works without an earlier selection, because ById loads the driver's presets when the list is
// empty; ApplyPreset needs a mode 1 selection.
int PicPresetState::ApplyPresetById(int presetId, int orientation) {
    return PicGuarded([&] {
        const PicPresetRecord* record = nullptr;
        PIC_TRY(ById(presetId, &record));
        return ApplyRecord(*record, orientation);
    });
}
