// One provider call: the session that owns everything the call needs (the
// handler pair of document helper and vendor handler, and the keyword
// objects bound to it) and the four conversion roads. Every road calls the
// keywords in the order of the keyword table, never in the order of the
// ticket. A session is used by one thread and shares nothing with other
// sessions but the printer handle.
#pragma once
#include <windows.h>
#include <msxml2.h>

#include <map>
#include <memory>
#include <vector>

#include "Keywords.h"
#include "KeywordTables.h"
#include "VendorHandler.h"
#include "XmlHandler.h"

enum HandlerKind : int { kHandlerXml = 1, kHandlerVendor = 2 };

class PtHandlerPair {
public:
    PtHandlerPair() = default;
    // The document helper goes first, then the vendor handler.
    ~PtHandlerPair();
    PtHandlerPair(const PtHandlerPair&) = delete;
    PtHandlerPair& operator=(const PtHandlerPair&) = delete;

    // kind 1 the document helper (CPTXmlHandler*), 2 the vendor handler
    // (IOemHandler*); E_FAIL for another kind or a missing one.
    HRESULT Get(int kind, void** out) const;
    CPTXmlHandler* Xml() const { return m_pXml.get(); }
    IOemHandler* Vendor() const { return m_pVendor.get(); }

    std::unique_ptr<CPTXmlHandler> m_pXml;
    std::unique_ptr<IOemHandler> m_pVendor;
};

class CPTHandler {
public:
    // A pair for the ticket (or none) and the caller's DEVMODE (or none);
    // null when either handler cannot be made or refuses.
    std::unique_ptr<PtHandlerPair> CreatePair(IXMLDOMDocument2* ticket, HANDLE printer, DWORD size,
                                              const DEVMODEW* devMode);
    // The keyword object of a keyword name; E_FAIL for a name no keyword
    // class takes, the out pointer then untouched.
    HRESULT CreatePrintSchemaKeyword(PtHandlerPair* pair, QName name, IKeywordRoot** out);
    // A new PrintCapabilities document with its root, attached to the
    // pair's document helper; the caller's pointer holds one reference.
    HRESULT CreateCapabilitiesDocument(PtHandlerPair* pair, IXMLDOMDocument2** out);
};

using KeywordMap = std::map<QName, std::unique_ptr<IKeywordRoot>>;

class PtSession {
public:
    explicit PtSession(HANDLE printer);
    ~PtSession();
    PtSession(const PtSession&) = delete;
    PtSession& operator=(const PtSession&) = delete;

    HRESULT GetVersions(INT** versions, INT* count);
    HRESULT BindPrinter(int version, DWORD* shimOptions, DWORD* devModeFlags, INT* namespaceCount,
                        BSTR** namespaces);
    // The four roads.
    HRESULT ConvertTicketToDevmode(IXMLDOMDocument2* ticket, ULONG size, const DEVMODEW* devMode, ULONG* outSize,
                                   DEVMODEW** out);
    HRESULT ConvertDevmodeToTicket(ULONG size, const DEVMODEW* devMode, IXMLDOMDocument2* ticket);
    HRESULT GetCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2** out);
    HRESULT Validate(IXMLDOMDocument2* ticket);

    // Their steps.
    HRESULT LoadTicket(IXMLDOMDocument2* ticket, DWORD size, const DEVMODEW* devMode);
    HRESULT BindKeywords(const std::vector<QName>& names);
    HRESULT BindAllKeywords();
    HRESULT CollectKeywords();
    HRESULT ProduceDevmode(ULONG* outSize, DEVMODEW** out);
    HRESULT WriteTicket(IXMLDOMDocument2* ticket);
    HRESULT WriteCapabilities(IXMLDOMDocument2** document);
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket);
    HRESULT GetBindOptions(DWORD* shimOptions, DWORD* devModeFlags);
    // The printer's stored DEVMODE in a CoTaskMemAlloc block.
    HRESULT GetPrinterDevmode(DWORD* size, DEVMODEW** out);

    PtHandlerPair* pair() const { return m_pPair.get(); }
    const KeywordMap* keywords() const { return m_pKeywords.get(); }

private:
    void DropPairAndKeywords();
    // Calls each bound keyword offering Interface, in keyword-table order.
    template <class Interface, class Call>
    HRESULT ForEachKeyword(Call call);

    HANDLE m_hPrinter;
    std::unique_ptr<PtHandlerPair> m_pPair;
    std::unique_ptr<CPTHandler> m_pHandler;
    std::unique_ptr<CVXInkQueryPrintTicket> m_pQuery;
    std::unique_ptr<KeywordMap> m_pKeywords;
};
