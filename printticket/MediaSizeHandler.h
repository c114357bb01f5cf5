// The paper size keyword's handler: the model's built-in papers and the
// user's saved papers (named in the private namespace after their id),
// each with its size, and the choice of a paper by id or, for the custom
// size, by the size a ticket asks for. Sizes in tenths of a millimetre.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "KeywordHandler.h"
#include "KeywordValues.h"

class CData;
class CVXInkHandler;
class CVXInkBinUtility;
class CVXInkQueryMatching;
class CVXInkQueryPrintTicket;
class IOemHandler;
class IPtDisplayNames;

class CVXInkPageMediaSize : public IOemKeywordHandler, public IMediaSizeValues {
public:
    HRESULT Init(IOemHandler* vendor);

    HRESULT BuildOptions() override;
    // extra: the requested width and length (int[2]), a negative one
    // meaning none.
    HRESULT SelectOption(int value, const void* extra) override;
    HRESULT CurrentOption(int* value) override;
    HRESULT ValueToOption(int value, QName* option) override;
    HRESULT OptionToValue(const QName* option, int* value) override;

    HRESULT GetFeatureValues(FeatureValues* out) override;
    HRESULT GetPaperSizeUtility(CVXInkPaperSizeUtility** utility) override;

    bool built() const { return m_bBuilt != 0; }
    const FeatureValues& values() const { return m_values; }

private:
    HRESULT GetSettings(CData** settings);
    HRESULT GetResources(IPtDisplayNames** names);
    HRESULT GetQueryMatching(CVXInkQueryMatching** query);
    HRESULT GetQueryPrintTicket(CVXInkQueryPrintTicket** query);
    HRESULT GetBinUtility(CVXInkBinUtility** utility);
    // Whether the current source feeds the paper of the list index.
    bool IsPaperAllowed(int listIndex);

    CVXInkHandler* m_pVendor = nullptr;  // the call's; outlives this handler
    int m_bBuilt = 0;
    FeatureValues m_values;
};

// A handler bound to the vendor handler; null when it cannot be made.
std::unique_ptr<IOemKeywordHandler> MakeMediaSizeHandler(IOemHandler* vendor);

// The private option name of a user paper: the prefix and the id.
inline constexpr wchar_t kUserPaperPrefix[] = L"VXUserDefinePaper";
