// What every vendor keyword handler shares: its links into the vendor
// handler of the call (borrowed on first use, never freed here), the
// option records the keyword classes read back, and the Feature handler
// shape of a selection type, a display name and a list of options.
// Handlers belong to one keyword object, on one thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "resourcelibs/DriverResources.h"
#include "KeywordHandler.h"
#include "KeywordTables.h"
#include "QueryUtilities.h"

class CData;
class CVXInkHandler;
class IOemHandler;

// One option of a Feature: its driver value, its constraint (a
// ConstrainedOption value; 1 is "None") and its display name.
struct KeywordOption {
    int value = 0;
    int constrained = 1;
    std::wstring displayName;
};

// An option that carries two numbers more: a paper's width and length in
// tenths of a millimetre, or an output colour's device and driver bits per
// pixel (negative: the option has none).
struct SizedKeywordOption : KeywordOption {
    int first = 0;
    int second = 0;
};

// Display-name characters the handlers ask for.
constexpr int kDisplayNameChars = 260;

// The value a handler's constrained field and selection type hold.
constexpr int kSelectionPickOne = 1;
constexpr int kConstrainedNone = 1;

class CVXInkKeywordHandler {
public:
    CVXInkKeywordHandler() = default;
    virtual ~CVXInkKeywordHandler() = default;
    CVXInkKeywordHandler(const CVXInkKeywordHandler&) = delete;
    CVXInkKeywordHandler& operator=(const CVXInkKeywordHandler&) = delete;

    // E_INVALIDARG for null, E_FAIL for any other kind of vendor handler.
    HRESULT Init(IOemHandler* vendor);

    // Each S_OK once the object exists; a null out only makes sure of it.
    HRESULT GetQueryPrintTicket(CVXInkQueryPrintTicket** out = nullptr);
    HRESULT GetQueryMatching(CVXInkQueryMatching** out = nullptr);
    HRESULT GetSettings(CData** out = nullptr);
    HRESULT GetResources(CVXRes** out = nullptr);
    HRESULT GetBinUtility(CVXInkBinUtility** out = nullptr);
    HRESULT GetPaperSizeUtility(CVXInkPaperSizeUtility** out = nullptr);
    HRESULT GetMediaUtility(CVXInkMediaUtility** out = nullptr);

    HRESULT SelectionTypeOption(int value, QName* out);
    HRESULT ConstrainedOption(int value, QName* out);

    bool IsBuilt() const { return m_bBuilt != 0; }

    // Position of a keyword (keywords namespace) in the order the provider
    // applies them; 0 when unknown or the table cannot be had.
    int KeywordPosition(const wchar_t* name);
    // Whether keyword earlier is applied before keyword later, read from
    // the keyword table at run time.
    bool AppliedBefore(const wchar_t* earlier, const wchar_t* later);

protected:
    using ValueToOptionOf = HRESULT (CVXInkQueryMatching::*)(int, QName*);
    using OptionToValueOf = HRESULT (CVXInkQueryMatching::*)(const QName*, int*);
    using NameOf = int (CVXRes::*)(int, wchar_t*, int);

    // The keyword's pair of the value/option query object.
    HRESULT ForwardValueToOption(ValueToOptionOf pair, int value, QName* out);
    HRESULT ForwardOptionToValue(OptionToValueOf pair, const QName* option, int* out);

    // Display names; empty when they do not load.
    static std::wstring NameFrom(CVXRes* names, NameOf getter, int value);
    static std::wstring PrintTicketText(CVXRes* names, UINT id);
    static std::wstring LanguageText(CVXRes* names, UINT id);

    CVXInkQueryPrintTicket* m_pQueryPrintTicket = nullptr;
    CVXInkQueryMatching* m_pQueryMatching = nullptr;
    CData* m_pSettings = nullptr;
    CVXRes* m_pResources = nullptr;
    CVXInkBinUtility* m_pBinUtility = nullptr;
    CVXInkPaperSizeUtility* m_pPaperSizeUtility = nullptr;
    CVXInkMediaUtility* m_pMediaUtility = nullptr;
    int m_bBuilt = 0;
    CVXInkHandler* m_pVendor = nullptr;
};

// The handler of a Feature keyword: PickOne, the keyword's display name and
// the options offered for the current settings, in the handler's order.
template <class Option>
class CVXInkFeatureHandler : public CVXInkKeywordHandler, public IOemKeywordHandler {
public:
    using OptionType = Option;

    int SelectionType() const { return m_nSelectionType; }
    const std::wstring& DisplayName() const { return m_displayName; }
    const std::vector<Option>& Options() const { return m_options; }

protected:
    // The common start of every list: PickOne, the keyword's name from the
    // PrintTicket module, no options.
    void StartOptions(CVXRes* names, UINT nameId) {
        m_nSelectionType = kSelectionPickOne;
        m_displayName = PrintTicketText(names, nameId);
        m_options.clear();
    }
    // Appended with constraint None; null when memory ran out.
    Option* AddOption(int value, std::wstring displayName) {
        try {
            m_options.emplace_back();
        } catch (...) {
            return nullptr;
        }
        Option& option = m_options.back();
        option.value = value;
        option.constrained = kConstrainedNone;
        option.displayName = std::move(displayName);
        return &option;
    }

    int m_nSelectionType = 0;
    std::wstring m_displayName;
    std::vector<Option> m_options;
};
