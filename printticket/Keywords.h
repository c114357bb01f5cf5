// The keyword framework: every Print Schema keyword the provider handles is
// one object of its own class, driven by the session through these
// interfaces without knowing which keyword it holds. The base keeps the
// keyword's identity, its links into the call's handler pair and its
// vendor keyword handler, and implements the ticket side of a plain
// Feature once for every keyword of that shape. Keyword objects belong to
// one session and one thread.
#pragma once
#include <windows.h>
#include <msxml2.h>

#include <memory>
#include <string>

#include "KeywordHandler.h"
#include "XmlHandler.h"

class CPTXmlHandler;
class IOemHandler;
class PtHandlerPair;

// Objects are destroyed through this interface only.
class IKeywordRoot {
public:
    virtual ~IKeywordRoot() = default;
};

class IPrintCapabilitiesKeyword : public virtual IKeywordRoot {
public:
    // Writes the keyword's element into the capabilities document.
    virtual HRESULT WriteCapabilities(IXMLDOMDocument2** document) = 0;
};

class IPrintTicketKeyword : public virtual IKeywordRoot {
public:
    // Reads the keyword from the ticket attached to the document helper and
    // sets the settings; S_FALSE when the ticket does not hold it.
    virtual HRESULT ApplyTicket() = 0;
    // Writes the keyword's element, from the current settings, into ticket.
    virtual HRESULT WriteTicket(IXMLDOMDocument2* ticket) = 0;
    // Both, on the given ticket.
    virtual HRESULT ValidateTicket(IXMLDOMDocument2* ticket) = 0;
};

class IFeatureKeyword : public IPrintCapabilitiesKeyword, public IPrintTicketKeyword {};
class IPropertyKeyword : public IPrintCapabilitiesKeyword, public IPrintTicketKeyword {};
class IParameterDefKeyword : public IPrintCapabilitiesKeyword {};
class IParameterInitKeyword : public IPrintTicketKeyword {};

class CPTKeywordManagerBase : public virtual IKeywordRoot {
public:
    CPTKeywordManagerBase() = default;
    ~CPTKeywordManagerBase() override = default;
    CPTKeywordManagerBase(const CPTKeywordManagerBase&) = delete;
    CPTKeywordManagerBase& operator=(const CPTKeywordManagerBase&) = delete;

    HRESULT Init(PtHandlerPair* pair);
    bool IsInitialised() const { return m_bInitialised != 0; }
    const std::wstring& KeywordName() const { return m_name; }
    const std::wstring& KeywordNamespace() const { return m_ns; }

    // The ticket side of a plain Feature.
    HRESULT ApplyFeature();
    HRESULT WriteFeature(IXMLDOMDocument2* ticket, ComRef<IXMLDOMElement>* option = nullptr);
    HRESULT ValidateFeature(IXMLDOMDocument2* ticket);
    // An integer ParameterInit named in the keywords namespace, under parent.
    HRESULT WriteParameterInit(IXMLDOMNode* parent, const wchar_t* parameter, int value);
    // Removes this keyword's Feature from the document's root.
    HRESULT RemoveFeature(IXMLDOMDocument2* document);

protected:
    void SetKeyword(const wchar_t* name, const wchar_t* ns);
    // Keyword classes whose handler cannot be made put the flag back.
    void ClearInitialised() { m_bInitialised = 0; }
    // The first named Option of this keyword's Feature in the attached
    // ticket: its name, driver value and element. S_FALSE without Feature
    // or Option; E_FAIL for an option the handler does not know.
    HRESULT FindChosenOption(QName& name, int& value, ComRef<IXMLDOMElement>& option);
    // The keyword's element (tag) put in a ticket: in place of one of the
    // same name, under that one's parent, or last under root.
    HRESULT PlaceInTicket(IXMLDOMElement* root, IXMLDOMElement* element, const wchar_t* tag);
    // Once initialised: the keyword's handler, bound to the vendor handler;
    // one that cannot be made leaves the keyword uninitialised.
    void MakeKeywordHandler(std::unique_ptr<IOemKeywordHandler> (*make)(IOemHandler* vendor));

    PtHandlerPair* m_pPair = nullptr;       // the session's
    CPTXmlHandler* m_pXml = nullptr;        // kind 1 of the pair
    IOemHandler* m_pVendor = nullptr;       // kind 2 of the pair
    std::unique_ptr<IOemKeywordHandler> m_pKeywordHandler;
    std::wstring m_name;
    std::wstring m_ns;
    int m_bInitialised = 0;
};
