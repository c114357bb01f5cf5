// The destination colour profile keyword: the driver's own colour
// configuration, or a profile the application names through a string
// parameter. Tickets carry only the choice; the profile text is read from
// a ticket but never written into one.
#pragma once
#include <windows.h>

#include "Keywords.h"
#include "KeywordValues.h"

class CPageDestinationColorProfile : public IFeatureKeyword, public CPTKeywordManagerBase {
public:
    explicit CPageDestinationColorProfile(PtHandlerPair* pair);

    HRESULT WriteCapabilities(IXMLDOMDocument2** document) override;
    HRESULT ApplyTicket() override;
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override;
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

protected:
    struct NoHandler {};
    CPageDestinationColorProfile(PtHandlerPair* pair, NoHandler);
    IDestinationProfileValues* Values() const;
};

inline constexpr int kProfileApplication = 1;
inline constexpr int kProfileTextMaxLength = 260;
