// Display texts of item values, fixed texts, the advisory message, version
// strings, the start-page marker, named user papers and driver file paths.
#include <algorithm>
#include <cstring>

#include "DataWrapperForPic.h"
#include "PicInternal.h"
#include "base/StringHelpers.h"
#include "modeldata/ResourceStrings.h"
#include "settings/Data.h"

namespace {

// Turns item values and codes into display texts, reads version strings and driver file paths, and
// adds named user papers. Text requests map a type and value to a string resource id and load it;
// saved user papers supply their own stored name instead. The ANSI variants convert and then rely
// on the wide ones. An advisory check picks at most one message from the current settings. Most
// calls need the settings object and return kPicNoSettings without it.
constexpr size_t kPathChars = 261;
constexpr size_t kVersionChars = 32;
constexpr int kUserPaperNameChars = 64;
constexpr int kUserPaperRecordSize = 192;
constexpr int kUserPaperNameOffset = 64;

// The markers as 32-bit values, the first letter in the top byte.
constexpr DWORD Marker(char a, char b, char c, char d) {
    // Marker('V', 'X', 'A', 'D') gives 0x56584144. On little-endian Windows the bytes therefore
    // lie in memory in reverse order.
    return static_cast<DWORD>(a) << 24 | static_cast<DWORD>(b) << 16 | static_cast<DWORD>(c) << 8 |
           static_cast<DWORD>(d);
}

int ToAnsi(std::string& out, const std::wstring& text) {
    if (text.empty()) {
        out.clear();
        return kPicOk;
    }
    return AssignWideToAnsi(out, text.c_str()) == kStringOk ? kPicOk : kPicOverflow;
}

// A null text is kPicNotAllowed and a failed conversion kPicOverflow, which lets AddUserPaperA
// tell its caller which one happened.
int ToWide(const char* text, std::wstring& out) {
    if (text == nullptr) return kPicNotAllowed;
    // A length of -1 makes the count include the terminator: "A4" gives 3. The string is sized for
    // that during the conversion and then cut back to 2.
    const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (chars <= 0) return kPicOverflow;
    out.resize(static_cast<size_t>(chars));
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), chars) != chars) return kPicOverflow;
    out.resize(static_cast<size_t>(chars - 1));
    return kPicOk;
}

}  // namespace

// ------------------------------------------------------------ value texts

int CDataWrapperForPic::ValueTextId(int type, int value, int* id) {
    CData& d = *m_pSettings;
    int index = 0, field = 0;
    switch (type) {
        case 1:
            PIC_TRY(FindSourceIndex(value, &index));
            if (!d.GetSourceNameNumber(index, &field)) return kPicReadFailed;
            *id = field + 1500;
            return kPicOk;
        case 2:
            // A paper whose record holds -1 has no separate text number; its own value then serves
            // as the id.
            PIC_TRY(FindPaperIndex(value, false, &index));
            if (!d.GetPaperUnknown2(index, &field)) return kPicReadFailed;
            *id = field == -1 ? value : field;
            return kPicOk;
        case 3:
            // Media names lie in two resource ranges: number 99 gives 1199, while 100 gives 4800.
            PIC_TRY(FindMediaIndex(value, &index));
            if (!d.GetMediaNameNumber(index, &field)) return kPicReadFailed;
            *id = field + (field < 100 ? 1100 : 4700);
            return kPicOk;
        case 4: {
            int found = 0;
            PIC_TRY(FindQualityTextId(value, &found));
            // Only the outer levels of the three main ones have texts.
            PicValueList levels;
            for (int v : m_scanValues)
                if (v >= 1 && v <= 3) levels.push_back(v);
            std::sort(levels.begin(), levels.end());
            levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
            // Values outside the main levels keep the text found for them. With levels {1, 2, 3},
            // 1 and 3 have texts and 2 gets 0; with {2, 3} both have one; a single level gets 0,
            // since there is nothing to set it apart from.
            if (std::find(levels.begin(), levels.end(), value) == levels.end()) {
                *id = found;
            } else if (levels.size() < 2) {
                *id = 0;
            } else {
                *id = value == levels.front() || value == levels.back() ? found : 0;
            }
            return kPicOk;
        }
        default: return kPicNotAllowed;
    }
}

int CDataWrapperForPic::GetValueText(int type, int value, std::wstring& text) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (m_pResources == nullptr) return kPicNoSettings;
    return PicGuarded([&] {
        text.clear();
        if (type == 2) {
            int flags = 0;
            PIC_TRY(GetPaperFlags(value, &flags));
            // A saved user paper has no resource string, so its name comes from the settings
            // object. The buffer has one character more than is asked for, and the last one is set
            // to 0 so that the text ends even if the name fills it.
            if (flags & kPicPaperSavedUser) {
                int index = 0;
                PIC_TRY(FindUserPaperIndex(value, false, &index));
                wchar_t name[kUserPaperNameChars + 1] = {};
                if (!m_pSettings->GetUserPaperName(index, name, kUserPaperNameChars)) return kPicReadFailed;
                name[kUserPaperNameChars] = 0;
                text = name;
                return kPicOk;
            }
        }
        int id = 0;
        PIC_TRY(ValueTextId(type, value, &id));
        return LoadResourceStringW(ResourceModule(), text, static_cast<UINT>(id)) == kStringOk ? kPicOk
                                                                                                : kPicReadFailed;
    });
}

// ------------------------------------------------------------ fixed texts

int CDataWrapperForPic::FixedTextId(int type, int code, int* id) {
    CData& d = *m_pSettings;
    // Without this model capability none of the fixed text types handled here is available,
    // whatever the code.
    if (!d.TestModelCapabilities(cfgflags::model_capabilities::kColorAdjustPresets)) return kPicNotAllowed;
    static const int kMonoType[] = {8118, 8114, 8115, 8116, 8117};
    static const int kMonoLevel[] = {8600, 8601, 8602, 8603, 8604};
    const bool extendedAdjust = d.TestModelCapabilities(0x8000000) != 0;
    // Without the extended adjustment, code 2 has id 0 and code 3 takes 8573. With it, codes 2 and
    // 3 give 8573 and 8574.
    const int adjust[] = {8572, extendedAdjust ? 8573 : 0, extendedAdjust ? 8574 : 8573};
    switch (type) {
        case 2:
            if (code < 1 || code > 5) return kPicNotAllowed;
            *id = kMonoType[code - 1];
            return kPicOk;
        case 3:
            if (code < 1 || code > 5) return kPicNotAllowed;
            *id = kMonoLevel[code - 1];
            return kPicOk;
        case 4:
            if (code < 1 || code > 3) return kPicNotAllowed;
            *id = adjust[code - 1];
            return kPicOk;
        default: return kPicNotAllowed;
    }
}

int CDataWrapperForPic::GetFixedText(int type, int code, std::wstring& text) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    // Version strings come from files rather than string resources, so they are answered before
    // the resource check and work without a resource module.
    if (type == 6) return GetVersionString(code, text);
    if (m_pResources == nullptr) return kPicNoSettings;
    return PicGuarded([&] {
        int id = 0;
        PIC_TRY(FixedTextId(type, code, &id));
        return LoadResourceStringW(ResourceModule(), text, static_cast<UINT>(id)) == kStringOk ? kPicOk
                                                                                                : kPicReadFailed;
    });
}

int CDataWrapperForPic::GetFixedTextA(int type, int code, std::string& text) {
    std::wstring wide;
    // If the wide call fails, the caller's text is left as it was.
    PIC_TRY(GetFixedText(type, code, wide));
    return PicGuarded([&] { return ToAnsi(text, wide); });
}

// Kind 1 reads the version through the settings object, kind 2 from the VersionInformation section
// of a file whose path the settings object supplies. The text is assigned only after a successful
// read.
int CDataWrapperForPic::GetVersionString(int kind, std::wstring& text) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    return PicGuarded([&] {
        wchar_t value[kPathChars] = {};
        if (kind == 1) {
            if (!m_pSettings->GetDriverIniString(value, kVersionChars)) return kPicReadFailed;
        } else if (kind == 2) {
            wchar_t path[kPathChars] = {};
            if (!m_pSettings->FlnxGetFilePath(path, kPathChars)) return kPicReadFailed;
            // A missing file or key yields the empty default, so the call then succeeds with an
            // empty text. The size counts the terminator, which leaves at most 31 characters.
            GetPrivateProfileStringW(L"VersionInformation", L"DiskRevision", L"", value, kVersionChars, path);
        } else {
            return kPicNotAllowed;
        }
        text.assign(value, wcsnlen(value, kVersionChars));
        return kPicOk;
    });
}

// ------------------------------------------------------------ advisory message

int CDataWrapperForPic::GetAdvisoryMessage(int* textId, int* value) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (textId == nullptr || value == nullptr) return kPicNotAllowed;
    *textId = 0;
    *value = -1;
    return PicGuarded([&] {
        CData& d = *m_pSettings;
        int paper = d.GetPaperIndex();
        // The custom paper is looked up by its id instead of relying on the current paper index.
        if (d.GetPaperSize() == kCustomPaperId) PIC_TRY(FindPaperIndex(kCustomPaperId, true, &paper));
        if (d.TestPaperRecordFlags(paper, 256)) {
            // With flag 256 set but the model bit missing, the other paper message is not
            // considered, and the search goes on to media and source.
            if (d.TestModelUnknown122(32)) *textId = 2037;
        } else if (d.TestPaperRecordFlags(paper, cfgflags::paper::kOption456Bit800) && d.TestModelUnknown122(128)) {
            *textId = 8615;
        }
        if (*textId != 0) return kPicOk;
        const int media = d.GetMediaId();
        if (d.TestPrintModeFlags(d.GetPrintModeIndex(), 0x8000000) && (media == 355 || media == 335)) {
            if (d.TestModelUnknown122(media == 355 ? 64 : 16)) {
                *textId = 2039;
                *value = media;
                return kPicOk;
            }
        }
        const int source = d.GetDefaultSource();
        if (d.TestSourceSpecialFeed(source)) {
            int cut = -1, unused = 0;
            // A failed read of the item just means no message; it does not fail the call.
            if (ReadItem(PIC_ITEM_AUTOCUT, &cut, &unused, false) == kPicOk && (cut == 3 || cut == 5) &&
                d.TestModelUnknown122(4))
                *textId = 8098;
        } else if (d.TestSourceBorderless(source)) {
            if (d.TestModelUnknown122(2)) *textId = 8095;
        } else {
            int fit = -1, unused = 0;
            // Both low bits of the choices must be set: 7 qualifies, 1 does not.
            if (ReadItem(PIC_ITEM_FITMODE, &fit, &unused, false) == kPicOk && fit == 2 && (FitChoices() & 3) == 3 &&
                d.TestModelUnknown122(8))
                *textId = 8055;
        }
        return kPicOk;
    });
}

// ------------------------------------------------------------ start page

int CDataWrapperForPic::SetStartPage(int kind) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    static const DWORD kMarkers[] = {0, Marker('V', 'X', 'A', 'D'), Marker('V', 'X', 'U', 'T'),
                                     Marker('V', 'X', 'A', 'W')};
    if (kind < 1 || kind > 4) return kPicNotAllowed;
    return PicGuarded([&] {
        DriverDevMode* whole = m_pSettings->GetWholeDevMode();
        if (whole == nullptr) return kPicReadFailed;
        whole->priv.startMarker = kMarkers[kind - 1];
        if (whole->priv.startMarker != kMarkers[kind - 1]) return kPicReadFailed;
        if (kind == 2 || kind == 4) m_pSettings->SetColorCorrection(0);
        return kPicOk;
    });
}

// ------------------------------------------------------------ user papers

int CDataWrapperForPic::FindPaperByName(const std::wstring& name, bool userPapers, int* id) {
    PicValueList papers;
    int unused = 0;
    PIC_TRY(ListItem(PIC_ITEM_PAPEREX, papers, &unused, true));
    for (int paper : papers) {
        int flags = 0;
        PIC_TRY(GetPaperFlags(paper, &flags));
        if (((flags & kPicPaperSavedUser) != 0) != userPapers) continue;
        std::wstring text;
        // A paper whose text cannot be loaded is passed over, so it does not stop the search.
        if (GetValueText(2, paper, text) != kPicOk || text != name) continue;
        if (!userPapers) return kPicNameExists;
        *id = paper;
        return kPicOk;
    }
    return userPapers ? kPicReadFailed : kPicOk;
}

// Checks the name, fills a 192-byte record and hands it to the settings object. A name used by a
// paper that is not a saved user paper is refused even with replace set. On success the new id is
// found by searching for the name, as the add itself returns only a status.
int CDataWrapperForPic::AddUserPaper(const wchar_t* name, const int* size, bool replace, int* id) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    if (id == nullptr || size == nullptr) return kPicNotAllowed;
    *id = -1;
    if (name == nullptr || name[0] == 0) return kPicNotAllowed;
    // The record holds the name with its terminator; a longer one could only
    // be stored cut, under a name the caller never gave.
    const size_t length = wcsnlen(name, kUserPaperNameChars);
    // Reaching 64 means no terminator was found within the limit, so 63 characters is the longest
    // accepted name.
    if (length >= static_cast<size_t>(kUserPaperNameChars)) return kPicNotAllowed;
    return PicGuarded([&] {
        const std::wstring wanted(name, length);
        int unused = 0;
        PIC_TRY(FindPaperByName(wanted, false, &unused));
        BYTE record[kUserPaperRecordSize] = {};
        const int unit = 1;
        std::memcpy(record + 4, &unit, sizeof unit);
        // The two dimensions go into the record in reverse order: size[1] at offset 8, size[0] at
        // offset 12.
        std::memcpy(record + 8, &size[1], sizeof(int));
        std::memcpy(record + 12, &size[0], sizeof(int));
        // The name field runs from byte 64 to the end of the record, 128 bytes or 64 UTF-16 units.
        // At most 63 are copied into the zeroed record, so the terminator is already there.
        std::memcpy(record + kUserPaperNameOffset, wanted.c_str(), length * sizeof(wchar_t));
        switch (m_pSettings->AddUserPaper(record, replace ? 1 : 0)) {
            case 1: return FindPaperByName(wanted, true, id);
            case 2: return kPicNameExists;
            case 3: return kPicCut;
            case 0: return kPicReadFailed;
            default: return kPicOtherFailure;
        }
    });
}

int CDataWrapperForPic::AddUserPaperA(const char* name, const int* size, bool replace, int* id) {
    // Set here as well because a failed conversion returns before AddUserPaper could reset the id.
    if (id != nullptr) *id = -1;
    std::wstring wide;
    const int converted = PicGuarded([&] { return ToWide(name, wide); });
    if (converted != kPicOk) return converted == kPicNotAllowed ? kPicNotAllowed : converted;
    return AddUserPaper(wide.c_str(), size, replace, id);
}

// ------------------------------------------------------------ driver files

int CDataWrapperForPic::GetPresetFilePath(std::wstring& path) { return GetDriverModulePath(44, path); }

int CDataWrapperForPic::GetDriverModulePath(int fileId, std::wstring& path) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    return PicGuarded([&] {
        path.clear();
        static const int kKnown[] = {56, 43, 29, 23, 44};
        // Only the five listed file ids are served. Another id fails with kPicReadFailed, and the
        // path has been emptied by then.
        if (std::find(std::begin(kKnown), std::end(kKnown), fileId) == std::end(kKnown)) return kPicReadFailed;
        wchar_t buffer[kPathChars] = {};
        if (!m_pSettings->Flnx().GetDriverFilePath(m_hPrinter, buffer, kPathChars, static_cast<DriverFileId>(fileId)))
            return kPicReadFailed;
        path.assign(buffer, wcsnlen(buffer, kPathChars));
        return kPicOk;
    });
}

int CDataWrapperForPic::GetDriverModulePathA(int fileId, std::string& path) {
    std::wstring wide;
    // Emptied first, so a failure of the wide call cannot leave an older path behind.
    path.clear();
    PIC_TRY(GetDriverModulePath(fileId, wide));
    return PicGuarded([&] { return ToAnsi(path, wide); });
}

// The caller gets an empty list together with kPicUnsupported, so leftovers from an earlier call
// cannot be taken for results.
int CDataWrapperForPic::ClearStringList(std::vector<std::wstring>& list) {
    list.clear();
    return kPicUnsupported;
}

int CDataWrapperForPic::ClearStringListA(std::vector<std::string>& list) {
    list.clear();
    return kPicUnsupported;
}

// The list is the same for any settings object and matches the 1 to 3 range that ValueTextId
// treats as the main quality levels.
int CDataWrapperForPic::GetLevelKinds(PicValueList& list) {
    if (m_pSettings == nullptr) return kPicNoSettings;
    return PicGuarded([&] {
        list = {1, 2, 3};
        return kPicOk;
    });
}

// Without settings the answer is false, and only a result of exactly 1 counts as roll-paper mode.
bool CDataWrapperForPic::IsRollPaperMode() { return m_pSettings != nullptr && m_pSettings->IsRollPaperMode() == 1; }
