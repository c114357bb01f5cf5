// The keyword objects by keyword name. Each keyword class adds its row;
// a name whose class is not listed is taken by none.
#include <new>

#include "BpeKeywords.h"
#include "CopiesKeywords.h"
#include "DevmodeSnapshot.h"
#include "FeatureKeywords.h"
#include "MediaSizeKeyword.h"
#include "ProfileKeyword.h"
#include "Session.h"

namespace {

using KeywordMaker = IKeywordRoot* (*)(PtHandlerPair* pair);

// Gives constructors of different classes one function type, so that they fit in a table. An
// exception from new or from the constructor passes through to CreatePrintSchemaKeyword.
template <class Keyword>
IKeywordRoot* Make(PtHandlerPair* pair) {
    return new Keyword(pair);
}

struct KeywordClass {
    int index;  // row of the keyword table
    KeywordMaker make;
};

// Matched by index, not by position, so the order of rows here is free. The first row with an
// index wins.
constexpr KeywordClass kKeywordClasses[] = {
    {kKeywordDevmodeSnapshot, &Make<CPageDevmodeSnapshot>},
    {kKeywordInputBin, &Make<CPageInputBin>},
    {kKeywordBorderless, &Make<CPageBorderless>},
    {kKeywordOutputColor, &Make<CPageOutputColor>},
    {kKeywordMediaType, &Make<CPageMediaType>},
    {kKeywordOutputQuality, &Make<CPageOutputQuality>},
    {kKeywordMediaSize, &Make<CPageMediaSize>},
    {kKeywordDuplex, &Make<CJobDuplexAllDocumentsContiguously>},
    {kKeywordColorManagement, &Make<CPageColorManagement>},
    {kKeywordIcmRenderingIntent, &Make<CPageICMRenderingIntent>},
    {kKeywordCollate, &Make<CJobCollateAllDocuments>},
    {kKeywordOrientation, &Make<CPageOrientation>},
    {kKeywordDestinationColorProfile, &Make<CPageDestinationColorProfile>},
    {kKeywordBpeCalibrationDue, &Make<CJobBPECalibrationDue>},
    {kKeywordBpeLastCalibration, &Make<CJobBPELastCalibration>},
    {kKeywordApPrinterUtilityPath, &Make<CJobAPPrinterUtilityPath>},
    {kKeywordCopies, &Make<CJobCopiesAllDocuments>},
    {kKeywordImageableSize, &Make<CPageImageableSize>},
};

}  // namespace

// Looks up the name's table row, then the class listed for that row. An unknown name gives -1,
// which equals no row's index and ends in E_FAIL. On failure *out is not written.
HRESULT CPTHandler::CreatePrintSchemaKeyword(PtHandlerPair* pair, QName name, IKeywordRoot** out) {
    if (pair == nullptr || out == nullptr) return E_INVALIDARG;
    CVXInkQueryPrintTicket query;
    const int index = query.KeywordIndex(name.name().c_str(), name.ns().c_str());
    for (const KeywordClass& keyword : kKeywordClasses) {
        if (keyword.index != index) continue;
        try {
            *out = keyword.make(pair);
            // S_OK means that the object exists, not that it is ready: a constructor such as
            // CFeatureKeyword's records its failure in the object. The caller receives a raw
            // pointer, and nothing here deletes it.
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }
    return E_FAIL;
}
