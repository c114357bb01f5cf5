// What the keyword tests share: a handler pair over the demo printer, and
// questions about the elements of a written document by expanded name.
#pragma once
#include <string>
#include <vector>

#include "PtTestSupport.h"
#include "printticket/Session.h"

class CData;

// The document helper and a vendor handler on the demo printer with the
// record; the ticket, when given, attached.
struct DemoPair {
    PtHandlerPair pair;
    explicit DemoPair(IXMLDOMDocument2* ticket = nullptr, std::vector<BYTE> record = DemoRecord());
    CVXInkHandler* vendor() const;
    CData* settings() const;
    // A new capabilities document attached to the pair.
    ComRef<IXMLDOMDocument2> Capabilities();
};

std::wstring Psk(const std::wstring& local);
std::wstring Psf(const std::wstring& local);
std::wstring Private(const std::wstring& local);

// The element's name attribute resolved as "{uri}local"; empty when none.
std::wstring NameOf(const XmlElement& element);
// The children with the local name in the framework namespace, and of those
// the one whose name attribute resolves to name.
std::vector<const XmlElement*> Children(const XmlElement& parent, const std::wstring& local);
const XmlElement* Child(const XmlElement& parent, const std::wstring& local, const std::wstring& name);
// The text of the element's first Value child; "<none>" when it has none.
std::wstring ValueOf(const XmlElement* element);
// The names of the root's children in order.
std::vector<std::wstring> RootNames(const XmlTree& tree);
