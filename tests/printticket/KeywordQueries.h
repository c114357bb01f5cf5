// What the keyword tests share: a handler pair over the demo printer, and
// questions about the elements of a written document by expanded name.
#pragma once
#include <ostream>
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
// A Property child: its name, its first Value's xsi:type and text, each
// resolved as "{uri}local" where it is a QName.
struct PropertyValue {
    std::wstring name, type, value;
    bool operator==(const PropertyValue&) const = default;
};
void PrintTo(const PropertyValue& p, std::ostream* out);
// The element's Property children in order.
std::vector<PropertyValue> PropertiesOf(const XmlElement& element);
std::wstring Xsd(const std::wstring& local);
// The names of the root's children in order.
std::vector<std::wstring> RootNames(const XmlTree& tree);
