/*
 * Sets up a handler pair on the demo printer and gives tests short queries over parsed print
 * schema XML. Names are compared in the expanded form "{namespace}local", so the prefixes a
 * document uses do not matter. The element queries return pointers into the parsed tree, which
 * must therefore outlive them.
 */
#include "KeywordQueries.h"

#include "printticket/VendorHandler.h"

DemoPair::DemoPair(IXMLDOMDocument2* ticket, std::vector<BYTE> record) {
    pair.m_pXml.reset(new CPTXmlHandler);
    // Kept in its concrete type for the Init call; the pair owns it from the reset on.
    auto* handler = new CVXInkHandler;
    pair.m_pVendor.reset(handler);
    EXPECT_EQ(handler->Init(DemoHandle(), static_cast<DWORD>(record.size()),
                            reinterpret_cast<const DEVMODEW*>(record.data())),
              S_OK);
    if (ticket != nullptr) {
        EXPECT_EQ(pair.Xml()->AttachDocument(ticket), S_OK);
    }
}

// The cast holds only while the pair keeps the CVXInkHandler its constructor put there.
CVXInkHandler* DemoPair::vendor() const { return static_cast<CVXInkHandler*>(pair.Vendor()); }

CData* DemoPair::settings() const {
    CData* data = nullptr;
    EXPECT_EQ(vendor()->GetSettings(&data), S_OK);
    return data;
}

ComRef<IXMLDOMDocument2> DemoPair::Capabilities() {
    CPTHandler handler;
    ComRef<IXMLDOMDocument2> document;
    EXPECT_EQ(handler.CreateCapabilitiesDocument(&pair, document.Put()), S_OK);
    return document;
}

std::wstring Psk(const std::wstring& local) { return std::wstring(L"{") + kPskUri + L"}" + local; }
std::wstring Psf(const std::wstring& local) { return std::wstring(L"{") + kPsfUri + L"}" + local; }
std::wstring Private(const std::wstring& local) { return std::wstring(L"{") + kPrivateUri + L"}" + local; }

// Gives an empty string both for a missing name attribute and for a prefix that does not resolve.
std::wstring NameOf(const XmlElement& element) {
    const XmlAttribute* name = element.Attribute(L"", L"name");
    std::wstring expanded;
    if (name == nullptr || !element.Resolve(name->value, expanded)) return L"";
    return expanded;
}

// Looks at direct children in the framework namespace only, and keeps document order.
std::vector<const XmlElement*> Children(const XmlElement& parent, const std::wstring& local) {
    std::vector<const XmlElement*> found;
    for (const auto& child : parent.children)
        if (child->uri == kPsfUri && child->local == local) found.push_back(child.get());
    return found;
}

const XmlElement* Child(const XmlElement& parent, const std::wstring& local, const std::wstring& name) {
    for (const XmlElement* child : Children(parent, local))
        if (NameOf(*child) == name) return child;
    return nullptr;
}

// The two markers let a failed comparison tell a missing element from one without a Value; an
// empty Value gives empty text.
std::wstring ValueOf(const XmlElement* element) {
    if (element == nullptr) return L"<no element>";
    const std::vector<const XmlElement*> values = Children(*element, L"Value");
    return values.empty() ? L"<none>" : values[0]->text;
}

std::wstring Xsd(const std::wstring& local) { return std::wstring(L"{") + kXsdUri + L"}" + local; }

void PrintTo(const PropertyValue& p, std::ostream* out) {
    auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    *out << narrow(p.name) << " = " << narrow(p.value) << " (" << narrow(p.type) << ")";
}

std::vector<PropertyValue> PropertiesOf(const XmlElement& element) {
    std::vector<PropertyValue> found;
    for (const XmlElement* property : Children(element, L"Property")) {
        PropertyValue p{NameOf(*property), L"<none>", L"<none>"};
        const std::vector<const XmlElement*> values = Children(*property, L"Value");
        if (!values.empty()) {
            const XmlElement& value = *values[0];
            p.value = value.text;
            const XmlAttribute* type = value.Attribute(kXsiUri, L"type");
            // A type whose prefix does not resolve is reported as written.
            if (type != nullptr && !value.Resolve(type->value, p.type)) p.type = type->value;
            std::wstring resolved;
            // Text of type QName is expanded too, so psk:Portrait compares equal to
            // Psk(L"Portrait"); if it cannot be resolved, the raw text stays.
            if (p.type == Xsd(L"QName") && value.Resolve(value.text, resolved)) p.value = resolved;
        }
        found.push_back(p);
    }
    return found;
}

// Takes children of any namespace; one without a usable name adds an empty string, so positions
// still match the tree.
std::vector<std::wstring> RootNames(const XmlTree& tree) {
    std::vector<std::wstring> names;
    if (tree.root)
        for (const auto& child : tree.root->children) names.push_back(NameOf(*child));
    return names;
}
