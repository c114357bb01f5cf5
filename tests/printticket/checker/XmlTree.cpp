/*
 * Turns a text into a tree of elements by recursive descent, with one position moving forward
 * through it and the first error ending the work. Run handles what stands around the root, and
 * Element reads one element and calls itself for each child. An element's names are resolved after
 * its start tag is read and before its content, so a child can copy a finished scope from its
 * parent. The scope stays with the element, which lets Resolve expand prefixed values long after
 * parsing.
 */
#include "XmlTree.h"

#include <cwctype>

namespace {

constexpr wchar_t kXmlUri[] = L"http://www.w3.org/XML/1998/namespace";
constexpr int kMaxDepth = 512;

bool NameStart(wchar_t c) { return iswalpha(c) || c == L'_' || c == L':' || c > 0x7F; }
bool NameChar(wchar_t c) { return NameStart(c) || iswdigit(c) || c == L'-' || c == L'.'; }

// Cuts at the first colon: "psk:Landscape" gives "psk" and "Landscape", while "version" gives an
// empty prefix and itself as the local name.
void Split(const std::wstring& qname, std::wstring& prefix, std::wstring& local) {
    const size_t colon = qname.find(L':');
    prefix = colon == std::wstring::npos ? L"" : qname.substr(0, colon);
    local = colon == std::wstring::npos ? qname : qname.substr(colon + 1);
}

class Parser {
public:
    explicit Parser(const std::wstring& text) : m_text(text) {}

    // An error after the root, such as trailing text, leaves tree.root set beside the error, which
    // is why a caller has to ask ok() and not only test the root.
    XmlTree Run() {
        XmlTree tree;
        if (m_pos < m_text.size() && m_text[m_pos] == 0xFEFF) ++m_pos;
        SkipMisc();
        // Reference knows just the five predefined entities, so a document that could declare its
        // own is turned away here.
        if (Starts(L"<!DOCTYPE")) Fail(L"a document type declaration");
        if (m_errors.empty()) {
            if (Peek() == L'<') tree.root = Element(nullptr, 0);
            else Fail(L"no root element");
        }
        if (m_errors.empty()) {
            SkipMisc();
            if (m_pos < m_text.size()) Fail(L"content after the root element");
        }
        tree.errors = std::move(m_errors);
        return tree;
    }

private:
    // The 0 at the end of the text matches no markup character, so callers can compare without
    // testing for the end first.
    wchar_t Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : 0; }
    bool Starts(const wchar_t* s) const { return m_text.compare(m_pos, wcslen(s), s) == 0; }
    // Records the first error only, since later ones tend to follow from it. It does not stop the
    // parser: callers must look at m_errors or at a null or false result.
    void Fail(const std::wstring& what) {
        if (m_errors.empty()) m_errors.push_back(what + L" at " + std::to_wstring(m_pos));
    }
    void SkipSpace() {
        while (m_pos < m_text.size() && iswspace(m_text[m_pos])) ++m_pos;
    }
    bool SkipPast(const wchar_t* end) {
        const size_t at = m_text.find(end, m_pos);
        if (at == std::wstring::npos) {
            Fail(std::wstring(L"missing ") + end);
            return false;
        }
        m_pos = at + wcslen(end);
        return true;
    }
    // White space, comments and processing instructions.
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            if (Starts(L"<!--")) {
                if (!SkipPast(L"-->")) return;
            } else if (Starts(L"<?")) {
                if (!SkipPast(L"?>")) return;
            } else {
                return;
            }
        }
    }
    // A colon counts as a name character, so a qualified name is read in one go and taken apart
    // later by Split.
    std::wstring Name() {
        const size_t start = m_pos;
        if (!NameStart(Peek())) {
            Fail(L"a name expected");
            return L"";
        }
        while (m_pos < m_text.size() && NameChar(m_text[m_pos])) ++m_pos;
        return m_text.substr(start, m_pos - start);
    }
    // Character and predefined entity references.
    bool Reference(std::wstring& out) {
        // m_pos is on the '&'. For "&amp;" the ';' is 4 further on, the name is the 3 characters
        // between, and m_pos moves on by 5. The limit of 12 keeps a lone '&' from pairing with a
        // ';' far away in the text.
        const size_t end = m_text.find(L';', m_pos);
        if (end == std::wstring::npos || end - m_pos > 12) {
            Fail(L"a broken reference");
            return false;
        }
        const std::wstring name = m_text.substr(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
        if (name == L"lt") out += L'<';
        else if (name == L"gt") out += L'>';
        else if (name == L"amp") out += L'&';
        else if (name == L"quot") out += L'"';
        else if (name == L"apos") out += L'\'';
        else if (name.size() > 1 && name[0] == L'#') {
            const bool hex = name[1] == L'x';
            const std::wstring digits = name.substr(hex ? 2 : 1);
            // stoul throws when there are no digits and would accept a sign or ignore trailing
            // characters, so the digits are checked first. "&#x41;" leaves "41", read in base 16
            // as 65, the letter A.
            if (digits.empty() || digits.find_first_not_of(hex ? L"0123456789abcdefABCDEF" : L"0123456789") !=
                                      std::wstring::npos) {
                Fail(L"a broken character reference");
                return false;
            }
            out += static_cast<wchar_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
        } else {
            Fail(L"an unknown entity " + name);
            return false;
        }
        return true;
    }

    // Expects m_pos on the '<'. A null result always comes with a recorded error, and a returned
    // element means that none has occurred so far.
    std::unique_ptr<XmlElement> Element(const XmlElement* parent, int depth) {
        // Bounds the recursion, and with it the stack used. The root has depth 0, so depth 512 is
        // still read and 513 is refused.
        if (depth > kMaxDepth) {
            Fail(L"elements nested too deeply");
            return nullptr;
        }
        auto element = std::make_unique<XmlElement>();
        element->parent = parent;
        ++m_pos;  // '<'
        element->qname = Name();
        if (!m_errors.empty()) return nullptr;
        for (;;) {
            SkipSpace();
            // The end of the text also leaves the loop; the test for '>' after the namespace work
            // then reports the unterminated tag.
            if (Starts(L"/>") || Peek() == L'>' || Peek() == 0) break;
            XmlAttribute attribute;
            attribute.qname = Name();
            SkipSpace();
            if (Peek() != L'=') Fail(L"'=' expected");
            ++m_pos;
            SkipSpace();
            const wchar_t quote = Peek();
            if (quote != L'"' && quote != L'\'') Fail(L"a quoted value expected");
            // One test covers the name, the '=' and the quote, because Fail keeps the earliest of
            // their errors.
            if (!m_errors.empty()) return nullptr;
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != quote) {
                const wchar_t c = m_text[m_pos];
                if (c == L'<') Fail(L"'<' in an attribute value");
                if (c == L'&') {
                    if (!Reference(attribute.value)) return nullptr;
                    // Reference has already moved m_pos past the ';', so the step below must be
                    // skipped.
                    continue;
                }
                // Only white space written literally becomes a space. A tab given as "&#9;" goes
                // through Reference and stays a tab.
                attribute.value += c == L'\t' || c == L'\n' || c == L'\r' ? L' ' : c;
                ++m_pos;
            }
            if (Peek() != quote) Fail(L"an unterminated attribute value");
            if (!m_errors.empty()) return nullptr;
            ++m_pos;
            // Runs before the attribute is added, so it is not compared with itself. Comparing
            // names as written also catches a repeated declaration, which the later check by
            // namespace leaves out.
            for (const XmlAttribute& other : element->attributes)
                if (other.qname == attribute.qname) Fail(L"the attribute " + attribute.qname + L" twice");
            Split(attribute.qname, attribute.prefix, attribute.local);
            if (attribute.qname == L"xmlns" || attribute.prefix == L"xmlns") {
                attribute.declaration = true;
                // Plain xmlns has no prefix after Split and is stored under the empty key, the
                // default namespace; xmlns:psk is stored under "psk".
                element->declarations.emplace_back(attribute.prefix.empty() ? L"" : attribute.local, attribute.value);
            }
            element->attributes.push_back(std::move(attribute));
        }
        // Prefixes are looked up only from here on, because a declaration may stand after the
        // attribute or the element name that uses it.
        if (!m_errors.empty()) return nullptr;
        // Namespaces: the parent's scope with this element's declarations.
        if (parent != nullptr) element->scope = parent->scope;
        // XML binds this prefix without a declaration, so it is put into every scope, the root's
        // included.
        element->scope[L"xml"] = kXmlUri;
        for (const auto& [prefix, uri] : element->declarations) {
            // An empty URI is allowed for the default namespace alone, where it cancels an
            // inherited one.
            if (!prefix.empty() && uri.empty()) Fail(L"the prefix " + prefix + L" bound to no namespace");
            element->scope[prefix] = uri;
        }
        Split(element->qname, element->prefix, element->local);
        // An unprefixed element looks up the empty key and so takes the default namespace. Without
        // one its uri stays empty, which is no error.
        auto bound = element->scope.find(element->prefix);
        if (bound != element->scope.end()) element->uri = bound->second;
        else if (!element->prefix.empty()) Fail(L"the undeclared prefix " + element->prefix + L" of an element");
        for (XmlAttribute& attribute : element->attributes) {
            // The default namespace does not apply to attributes, so an unprefixed one keeps an
            // empty uri.
            if (attribute.declaration || attribute.prefix.empty()) continue;
            auto found = element->scope.find(attribute.prefix);
            if (found == element->scope.end()) Fail(L"the undeclared prefix " + attribute.prefix + L" of an attribute");
            else attribute.uri = found->second;
        }
        // Finds repeats that differ as written: with a and b both bound to urn:x, a:n and b:n are
        // the same attribute.
        for (size_t i = 0; i < element->attributes.size(); ++i)
            for (size_t j = i + 1; j < element->attributes.size(); ++j) {
                const XmlAttribute& a = element->attributes[i];
                const XmlAttribute& b = element->attributes[j];
                if (!a.declaration && !b.declaration && !a.uri.empty() && a.uri == b.uri && a.local == b.local)
                    Fail(L"the attribute {" + a.uri + L"}" + a.local + L" twice");
            }
        if (!m_errors.empty()) return nullptr;
        if (Starts(L"/>")) {
            m_pos += 2;
            return element;
        }
        if (Peek() != L'>') {
            Fail(L"an unterminated start tag");
            return nullptr;
        }
        ++m_pos;
        // Content up to the matching end tag.
        for (;;) {
            if (m_pos >= m_text.size()) {
                Fail(L"the end tag of " + element->qname + L" missing");
                return nullptr;
            }
            // The longer openings are tested before the plain '<', which would otherwise send an
            // end tag, comment or CDATA section into Element as a child.
            if (Starts(L"</")) {
                m_pos += 2;
                const std::wstring name = Name();
                SkipSpace();
                // The end tag must repeat the name as written; another prefix bound to the same
                // namespace does not close the element.
                if (name != element->qname || Peek() != L'>') {
                    Fail(L"the end tag " + name + L" does not close " + element->qname);
                    return nullptr;
                }
                ++m_pos;
                return element;
            }
            if (Starts(L"<!--")) {
                if (!SkipPast(L"-->")) return nullptr;
            } else if (Starts(L"<![CDATA[")) {
                const size_t start = m_pos + 9;
                if (!SkipPast(L"]]>")) return nullptr;
                // The 9 is the length of "<![CDATA[", and m_pos is already past the 3 characters
                // of "]]>". For "<![CDATA[ab]]>" at 0, start is 9 and m_pos 14, which leaves 2
                // characters. They are taken as they stand, with no references replaced.
                element->text += m_text.substr(start, m_pos - 3 - start);
            } else if (Starts(L"<?")) {
                if (!SkipPast(L"?>")) return nullptr;
            } else if (Peek() == L'<') {
                // The child keeps a plain pointer to this element. It stays valid when the owning
                // unique_ptr is moved, as the element itself stays where it is on the heap.
                auto child = Element(element.get(), depth + 1);
                if (!child) return nullptr;
                element->children.push_back(std::move(child));
            } else if (Peek() == L'&') {
                if (!Reference(element->text)) return nullptr;
            } else {
                // Text before, between and after children runs together: "a<b/>c" gives "ac".
                element->text += m_text[m_pos++];
            }
        }
    }

    // A reference, so the text must outlive the parser. The tree holds copies and does not need
    // the text afterwards.
    const std::wstring& m_text;
    size_t m_pos = 0;
    std::vector<std::wstring> m_errors;
};

}  // namespace

// Pass an empty URI for an unprefixed attribute. Declarations are skipped, or a search for an
// unprefixed "xmlns" would find one. The pointer leads into this element's own list and is null
// when nothing matches.
const XmlAttribute* XmlElement::Attribute(const std::wstring& attributeUri, const std::wstring& attributeLocal) const {
    for (const XmlAttribute& a : attributes)
        if (!a.declaration && a.uri == attributeUri && a.local == attributeLocal) return &a;
    return nullptr;
}

bool XmlElement::Resolve(const std::wstring& qname, std::wstring& expanded) const {
    std::wstring prefix, local;
    Split(qname, prefix, local);
    // An unprefixed value is refused even where a default namespace is in scope. On false,
    // expanded is left as it was.
    if (prefix.empty() || local.empty()) return false;
    auto found = scope.find(prefix);
    if (found == scope.end()) return false;
    expanded = L"{" + found->second + L"}" + local;
    return true;
}

XmlTree ParseXml(const std::wstring& text) { return Parser(text).Run(); }
