// Two keywords that are not Features: the number of copies, a parameter
// defined in the capabilities and set in tickets, and the printable area
// of the current paper, a property of the capabilities only.
#pragma once
#include <windows.h>

#include "Keywords.h"
#include "KeywordValues.h"

class CJobCopiesAllDocuments : public IParameterDefKeyword, public IParameterInitKeyword, public CPTKeywordManagerBase {
public:
    explicit CJobCopiesAllDocuments(PtHandlerPair* pair);

    HRESULT WriteCapabilities(IXMLDOMDocument2** document) override;
    HRESULT ApplyTicket() override;
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override;
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

protected:
    struct NoHandler {};
    CJobCopiesAllDocuments(PtHandlerPair* pair, NoHandler);
    ICopiesValues* Values() const;
};

class CPageImageableSize : public IPropertyKeyword, public CPTKeywordManagerBase {
public:
    explicit CPageImageableSize(PtHandlerPair* pair);

    HRESULT WriteCapabilities(IXMLDOMDocument2** document) override;
    // Tickets carry no printable area: nothing is read or written.
    HRESULT ApplyTicket() override;
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override;
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

protected:
    struct NoHandler {};
    CPageImageableSize(PtHandlerPair* pair, NoHandler);
    IImageableSizeValues* Values() const;
};
