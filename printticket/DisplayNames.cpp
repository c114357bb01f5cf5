// Until the property sheets' resource-library classes exist, the display
// names come from the printer's resource modules opened here, by the same
// paths and string ids.
#include "DisplayNames.h"

#include <algorithm>
#include <new>
#include <string>

#include "modeldata/Flnx.h"
#include "modeldata/ResourceStrings.h"

namespace {

// The common resource module's driver file.
#if defined(_WIN64)
constexpr DriverFileId kFileCommonRes = 55;
#else
constexpr DriverFileId kFileCommonRes = 54;
#endif

struct NameRow {
    int value;
    UINT id;
};

// String ids of the PrintTicket resource module; value -1 is the title.
constexpr NameRow kCollateNames[] = {{-1, 1}, {1, 2}, {0, 3}};
constexpr NameRow kDuplexNames[] = {{-1, 4}, {1, 5}, {2, 7}, {3, 6}};
constexpr NameRow kColorManagementNames[] = {{-1, 8}, {1, 9}, {2, 11}, {3, 10}};
constexpr NameRow kOrientationNames[] = {{-1, 15}, {1, 16}, {2, 17}, {3, 18}, {4, 19}};
constexpr NameRow kOutputColorNames[] = {{-1, 20}, {1, 32}, {2, 21}, {3, 41}};
constexpr NameRow kRenderingIntentNames[] = {{-1, 23}, {1, 27}, {2, 26}, {3, 25}, {4, 24}};
constexpr NameRow kBorderlessNames[] = {{-1, 28}, {1, 29}, {2, 30}};
constexpr NameRow kDestinationProfileNames[] = {{-1, 133}, {1, 134}, {0, 135}};

// Quality levels -1, -2, -3 of the PrintTicket module; -4 the custom
// setting of each label set there; 1, 2 and 3 the user-interface module's
// quality labels.
constexpr UINT kQualityNames[] = {33, 34, 35};
constexpr UINT kCustomQualityName = 36;
constexpr int kLabelSets = 5;
// The user-interface module's labels of level 1 and of levels 2 and 3, per
// label set.
constexpr UINT kQualityLabels[kLabelSets][2] = {{1700, 1710}, {1701, 1700}, {1702, 1712}, {1703, 1713}, {1704, 1714}};

// The longest text a name is loaded with, its terminator included.
constexpr int kNameChars = 260;

HMODULE LoadAsData(const wchar_t* path) {
    return path[0] != 0 ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
}

class CResourceModules : public IPtDisplayNames {
public:
    CResourceModules(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer) {
        CFlnx flnx;
        if (!flnx.Init(printerName, modelName, printer)) return;
        wchar_t language[MAX_PATH] = {}, path[MAX_PATH] = {};
        if (!flnx.GetUIResModulePath(language, MAX_PATH)) language[0] = 0;
        m_language.m_hModule = LoadAsData(language);
        // The common and PrintTicket modules fall back to the language
        // module's file when the data file names none.
        if (!flnx.GetDriverFilePath(printer, path, MAX_PATH, kFileCommonRes)) wcscpy(path, language);
        m_common.m_hModule = LoadAsData(path);
        path[0] = 0;
        if (!flnx.GetUIResPTModulePath(path)) wcscpy(path, language);
        m_printTicket.m_hModule = LoadAsData(path);
    }

    bool Opened() const { return m_language.m_hModule != nullptr && m_common.m_hModule != nullptr; }

    int GetCollateString(int value, wchar_t* buffer, int size) override {
        return Lookup(kCollateNames, value, buffer, size);
    }
    int GetDuplexString(int value, wchar_t* buffer, int size) override {
        return Lookup(kDuplexNames, value, buffer, size);
    }
    int GetColorManagementString(int value, wchar_t* buffer, int size) override {
        return Lookup(kColorManagementNames, value, buffer, size);
    }
    int GetOrientationString(int value, wchar_t* buffer, int size) override {
        return Lookup(kOrientationNames, value, buffer, size);
    }
    int GetOutputColorString(int value, wchar_t* buffer, int size) override {
        return Lookup(kOutputColorNames, value, buffer, size);
    }
    int GetRenderingIntentString(int value, wchar_t* buffer, int size) override {
        return Lookup(kRenderingIntentNames, value, buffer, size);
    }
    int GetBorderlessString(int value, wchar_t* buffer, int size) override {
        return Lookup(kBorderlessNames, value, buffer, size);
    }
    int GetDestinationProfileString(int value, wchar_t* buffer, int size) override {
        return Lookup(kDestinationProfileNames, value, buffer, size);
    }

    int GetOutputQualityString(int level, int labelSet, wchar_t* buffer, int size) override {
        if (level >= -3 && level <= -1) return Load(m_printTicket.m_hModule, kQualityNames[-level - 1], buffer, size);
        if (labelSet < 0 || labelSet >= kLabelSets) return Clear(buffer, size);
        if (level == -4) return Load(m_printTicket.m_hModule, kCustomQualityName + labelSet, buffer, size);
        if (level < 1 || level > 3 || m_common.m_hModule == nullptr) return Clear(buffer, size);
        return Load(m_language.m_hModule, kQualityLabels[labelSet][level == 1 ? 0 : 1], buffer, size);
    }

    int GetPrintTicketString(UINT id, wchar_t* buffer, int size) override {
        return Load(m_printTicket.m_hModule, id, buffer, size);
    }
    // Only while the common module is open, as every other name of the
    // language module.
    int GetLanguageString(UINT id, wchar_t* buffer, int size) override {
        if (m_common.m_hModule == nullptr) return Clear(buffer, size);
        return Load(m_language.m_hModule, id, buffer, size);
    }

private:
    template <size_t N>
    int Lookup(const NameRow (&rows)[N], int value, wchar_t* buffer, int size) {
        for (const NameRow& row : rows)
            if (row.value == value) return Load(m_printTicket.m_hModule, row.id, buffer, size);
        return Clear(buffer, size);
    }

    static int Clear(wchar_t* buffer, int size) {
        if (buffer != nullptr && size > 0) buffer[0] = 0;
        return 0;
    }

    // At most the name's 259 characters, and never past the caller's size.
    static int Load(HMODULE module, UINT id, wchar_t* buffer, int size) {
        if (buffer == nullptr || size <= 0) return 0;
        buffer[0] = 0;
        if (module == nullptr) return 0;
        std::wstring text;
        if (LoadResourceStringW(module, text, id) != kStringOk || text.empty()) return 0;
        const size_t chars = std::min<size_t>(text.size(), static_cast<size_t>(std::min(size, kNameChars) - 1));
        text.copy(buffer, chars);
        buffer[chars] = 0;
        return static_cast<int>(chars);
    }

    CDriverUIResource m_language;
    CDriverUIResource m_common;
    CDriverUIResource m_printTicket;
};

}  // namespace

std::unique_ptr<IPtDisplayNames> OpenDisplayNames(const wchar_t* printerName, const wchar_t* modelName,
                                                  HANDLE printer) {
    if (printerName == nullptr || modelName == nullptr) return nullptr;
    std::unique_ptr<CResourceModules> modules(new (std::nothrow) CResourceModules(printerName, modelName, printer));
    if (!modules || !modules->Opened()) return nullptr;
    return modules;
}
