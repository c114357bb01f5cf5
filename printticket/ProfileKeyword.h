// The destination colour profile keyword: the driver's own colour
// configuration, or a profile the application names through a string
// parameter. Tickets carry only the choice; the profile text is read from
// a ticket but never written into one.
#pragma once
#include <windows.h>

#include "FeatureKeywords.h"

class CPageDestinationColorProfile : public CFeatureKeyword<CVXInkPageDestinationColorProfile> {
public:
    explicit CPageDestinationColorProfile(PtHandlerPair* pair);

    HRESULT WriteCapabilities(IXMLDOMDocument2** document) override;
    HRESULT ApplyTicket() override;
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

protected:
    // The application's option refers to the profile parameter.
    void WriteOptionProperties(IXMLDOMElement* option, const KeywordOption& entry) override;
};

inline constexpr int kProfileApplication = 1;
inline constexpr int kProfileTextMaxLength = 260;
