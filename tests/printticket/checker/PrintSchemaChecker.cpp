/*
 * Checks a Print Schema document against the framework's rules, and writes a document out with its
 * prefixes replaced by namespaces so that tests can compare meaning instead of spelling.
 * CheckPrintSchema parses the text and stops at parse errors; otherwise a Checker walks the tree
 * once for the prefix bindings and once for the elements. The second walk also collects the
 * parameters, which are matched up only afterwards because a reference may stand before its
 * target. Problems are gathered in the report and do not end the check. MeaningOf needs no Checker
 * and recurses over the same tree.
 */
#include "PrintSchemaChecker.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>

#include "XmlTree.h"

namespace {

// Namespaces are compared as whole strings. A resolved name is spelled with the namespace in
// braces and the local name after it, and the comparisons below build that form from these
// constants.
const std::wstring kPsf = L"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const std::wstring kPsk = L"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
const std::wstring kXsi = L"http://www.w3.org/2001/XMLSchema-instance";
const std::wstring kXsd = L"http://www.w3.org/2001/XMLSchema";

const std::set<std::wstring> kFrameworkElements = {L"PrintTicket", L"PrintCapabilities", L"Feature",
                                                   L"Option", L"Property", L"ScoredProperty",
                                                   L"ParameterDef", L"ParameterInit", L"ParameterRef",
                                                   L"Value"};
// The framework's own property names; any other property belongs to a
// keywords or private namespace.
const std::set<std::wstring> kFrameworkProperties = {L"SelectionType", L"DataType", L"UnitType",
                                                     L"DefaultValue", L"Mandatory", L"MinValue",
                                                     L"MaxValue", L"MinLength", L"MaxLength",
                                                     L"Multiple", L"IdentityOption"};
// Framework elements that must carry a name.
const std::set<std::wstring> kNamed = {L"Feature", L"Property", L"ScoredProperty", L"ParameterDef",
                                       L"ParameterInit", L"ParameterRef"};

// The bounds are a half-open range. Text of nothing but white space moves begin up to end, the
// second loop does not run, and the result is empty.
std::wstring Trim(const std::wstring& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && iswspace(text[begin])) ++begin;
    while (end > begin && iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool IsFramework(const XmlElement& e, const wchar_t* local) { return e.uri == kPsf && e.local == local; }

// The rule is matched letter for letter against the text a check passes in, such as "options in a
// ticket" or "repeated Option", so rewording one at its call also means changing its rows in the
// table.
bool Allowed(const std::wstring& rule, const std::wstring& name) {
    for (const AllowedDeviation& d : AllowedDeviations())
        if (rule == d.rule && name == d.name) return true;
    return false;
}

template <class Visit>
void Walk(const XmlElement& e, Visit visit) {
    // The parent is visited before its children, in document order. The visitor is copied at each
    // level, so it must keep its results by reference, as the lambdas below do.
    visit(e);
    for (const auto& child : e.children) Walk(*child, visit);
}

class Checker {
public:
    // Both are held by reference and must outlive the checker.
    Checker(const XmlElement& root, SchemaReport& report) : m_root(root), m_report(report) {}

    void Run(const std::wstring& kind) {
        CheckBindings();
        // A wrong root is reported but the checks go on. Any root not called PrintTicket is then
        // judged by the rules for capabilities.
        if (m_root.uri != kPsf || (m_root.local != L"PrintTicket" && m_root.local != L"PrintCapabilities"))
            Problem(L"the root is " + m_root.Expanded() + L", not a framework PrintTicket or PrintCapabilities");
        // An empty kind accepts either root.
        if (!kind.empty() && m_root.local != kind) Problem(L"the root is " + m_root.local + L", not " + kind);
        m_ticket = m_root.local == L"PrintTicket";
        const XmlAttribute* version = m_root.Attribute(L"", L"version");
        if (version == nullptr || version->value != L"1") Problem(L"the root's version is not 1");
        // m_ticket has to be set before this walk, since CheckFeature chooses its rules by it, and
        // CheckParameters has to follow, since the walk fills the tables it reads.
        Walk(m_root, [&](const XmlElement& e) { CheckElement(e); });
        CheckParameters();
    }

private:
    void Problem(const std::wstring& text) { m_report.problems.push_back(text); }

    // Every prefix stands for one namespace in the whole document; the same
    // binding declared again lower down is only redundant.
    void CheckBindings() {
        std::map<std::wstring, std::wstring> bound;
        Walk(m_root, [&](const XmlElement& e) {
            for (const auto& [prefix, uri] : e.declarations) {
                // emplace leaves an existing entry as it is, so each later conflict is reported
                // against the first binding: with p bound to A, then A, then B, only B is a
                // problem.
                auto [at, added] = bound.emplace(prefix, uri);
                if (!added && at->second != uri)
                    Problem(L"the prefix \"" + prefix + L"\" is bound to " + at->second + L" and to " + uri);
            }
        });
    }

    // The element's name resolved, or empty with a problem.
    std::wstring NameOf(const XmlElement& e) {
        const XmlAttribute* name = e.Attribute(L"", L"name");
        if (name == nullptr) {
            // Option and Value are not in kNamed, so for them a missing name gives an empty string
            // without a problem.
            if (kNamed.count(e.local)) Problem(L"a " + e.local + L" without a name");
            return L"";
        }
        std::wstring expanded;
        if (!e.Resolve(name->value, expanded)) Problem(L"the name \"" + name->value + L"\" does not resolve");
        return expanded;
    }

    std::vector<const XmlElement*> Children(const XmlElement& e, const wchar_t* local) const {
        // Direct children only, in document order. The pointers lead into the parsed tree and own
        // nothing.
        std::vector<const XmlElement*> found;
        for (const auto& child : e.children)
            if (IsFramework(*child, local)) found.push_back(child.get());
        return found;
    }

    // The resolved text of the first Value of a named Property child.
    bool PropertyValue(const XmlElement& e, const std::wstring& name, std::wstring& value, std::wstring& type) {
        // A matching Property without a Value is passed over and the next of that name is tried.
        // When nothing is found, value and type keep what the caller had in them.
        for (const XmlElement* property : Children(e, L"Property")) {
            const XmlAttribute* n = property->Attribute(L"", L"name");
            std::wstring expanded;
            // Names that are missing or do not resolve are skipped without a word, because NameOf
            // reports them when the walk reaches the Property itself.
            if (n == nullptr || !property->Resolve(n->value, expanded) || expanded != name) continue;
            for (const XmlElement* v : Children(*property, L"Value")) {
                value = Trim(v->text);
                // Callers use one type variable for several lookups, so a Value without a type
                // must not inherit the last one.
                type.clear();
                if (const XmlAttribute* t = v->Attribute(kXsi, L"type")) v->Resolve(t->value, type);
                // A value typed as QName is expanded in place, so callers can compare xsd:integer
                // whatever prefix the document gives it. Values of other types stay as written.
                if (type == L"{" + kXsd + L"}QName") v->Resolve(value, value);
                return true;
            }
        }
        return false;
    }

    void CheckElement(const XmlElement& e) {
        // Elements of other namespaces are not judged, but the walk still goes on to their
        // children.
        if (e.uri != kPsf) return;
        if (!kFrameworkElements.count(e.local)) {
            Problem(L"an unknown framework element " + e.local);
            return;
        }
        const std::wstring name = NameOf(e);
        if (e.local == L"Value") CheckValue(e);
        if (e.local == L"Feature") CheckFeature(e, name);
        // rfind at position 0 tests for a leading namespace, and the 2 added to its length drops
        // the two braces, so that MinValue is what gets looked up. Names in other namespaces are
        // free.
        if ((e.local == L"Property" || e.local == L"ScoredProperty") && name.rfind(L"{" + kPsf + L"}", 0) == 0 &&
            !kFrameworkProperties.count(name.substr(kPsf.size() + 2)) && !Allowed(L"framework property", name))
            Problem(L"the property " + name + L" is not one of the framework's");
        // Only recorded here; whether a parameter is doubled or a reference has a target is known
        // once the walk is over.
        if (e.local == L"ParameterDef") m_definitions[name].push_back(&e);
        if (e.local == L"ParameterInit") m_inits[name].push_back(&e);
        if (e.local == L"ParameterRef") m_references.push_back(name);
        // Siblings of one kind never repeat a name.
        std::map<std::wstring, std::set<std::wstring>> seen;
        // Names are kept apart by element kind, so a Feature and a ParameterDef may share one.
        // Options are left to CheckFeature, and a Value has no name to repeat.
        for (const auto& child : e.children) {
            if (child->uri != kPsf || child->local == L"Value" || child->local == L"Option") continue;
            const XmlAttribute* n = child->Attribute(L"", L"name");
            std::wstring expanded;
            if (n == nullptr || !child->Resolve(n->value, expanded)) continue;
            if (!seen[child->local].insert(expanded).second && !Allowed(L"repeated " + child->local, expanded))
                Problem(L"the " + child->local + L" " + expanded + L" twice under one parent");
        }
    }

    void CheckValue(const XmlElement& e) {
        const XmlAttribute* type = e.Attribute(kXsi, L"type");
        // A Value without a type is accepted as it is.
        if (type == nullptr) return;
        std::wstring expanded;
        if (!e.Resolve(type->value, expanded) || expanded.rfind(L"{" + kXsd + L"}", 0) != 0) {
            Problem(L"the value type \"" + type->value + L"\" is not an XML Schema type");
            return;
        }
        const std::wstring text = Trim(e.text);
        const std::wstring local = expanded.substr(kXsd.size() + 2);
        std::wstring resolved;
        // The text is checked for QName, integer and boolean; other XML Schema types pass on their
        // type alone.
        if (local == L"QName" && !e.Resolve(text, resolved)) Problem(L"the QName value \"" + text + L"\" does not resolve");
        if (local == L"integer" && (text.empty() || text.find_first_not_of(L"-0123456789") != std::wstring::npos))
            Problem(L"the integer value \"" + text + L"\"");
        // Only the two words are taken here, so 1 and 0, which XML Schema allows for a boolean,
        // are reported.
        if (local == L"boolean" && text != L"true" && text != L"false") Problem(L"the boolean value \"" + text + L"\"");
    }

    void CheckFeature(const XmlElement& e, const std::wstring& name) {
        const auto options = Children(e, L"Option");
        // A ticket states a choice, so its Feature holds one Option; capabilities list what can be
        // chosen and must say how many may be picked.
        if (m_ticket) {
            if (options.size() != 1 && !Allowed(L"options in a ticket", name))
                Problem(L"the ticket's Feature " + name + L" holds " + std::to_wstring(options.size()) + L" Options");
        } else {
            // The comparison needs the expanded name. A SelectionType whose Value is not typed as
            // QName stays as the text psk:PickOne and counts as no selection type.
            std::wstring selection, type;
            if (!PropertyValue(e, L"{" + kPsf + L"}SelectionType", selection, type) ||
                (selection != L"{" + kPsk + L"}PickOne" && selection != L"{" + kPsk + L"}PickMany"))
                Problem(L"the Feature " + name + L" has no selection type");
        }
        std::set<std::wstring> names;
        for (const XmlElement* option : options) {
            const XmlAttribute* n = option->Attribute(L"", L"name");
            std::wstring expanded;
            // Options without a name cannot be told apart and are not counted as repeats.
            if (n == nullptr || !option->Resolve(n->value, expanded)) continue;
            // The exception is looked up by the Feature's name, so a row in the table covers all
            // of its Options.
            if (!names.insert(expanded).second && !Allowed(L"repeated Option", name))
                Problem(L"the Feature " + name + L" lists the Option " + expanded + L" twice");
        }
    }

    static bool ToInteger(const std::wstring& text, long long& value) {
        // Refuses empty text and anything but digits and the minus sign, leaving value as it was.
        if (text.empty() || text.find_first_not_of(L"-0123456789") != std::wstring::npos) return false;
        value = std::stoll(text);
        return true;
    }

    void CheckParameters() {
        for (const std::wstring& reference : m_references) {
            // A ticket's references lead to its ParameterInits, those of capabilities to their
            // ParameterDefs.
            const auto& targets = m_ticket ? m_inits : m_definitions;
            // An empty name was already reported by NameOf, and reporting it again here would only
            // add noise.
            if (!reference.empty() && !targets.count(reference))
                Problem(L"the ParameterRef " + reference + L" has no " +
                        (m_ticket ? L"ParameterInit" : L"ParameterDef"));
        }
        for (const auto& [name, elements] : m_ticket ? m_inits : m_definitions)
            if (elements.size() > 1) Problem(L"the parameter " + name + L" is given twice");
        if (m_ticket) {
            // Entries come into being through push_back alone, so front() always exists. A
            // repeated parameter, reported above, is looked into only at its first element.
            for (const auto& [name, elements] : m_inits)
                if (Children(*elements.front(), L"Value").empty()) Problem(L"the ParameterInit " + name + L" has no Value");
            return;
        }
        for (const auto& [name, elements] : m_definitions) CheckDefinition(name, *elements.front());
    }

    // DataType, DefaultValue and Mandatory present; the default within the
    // range the definition gives.
    void CheckDefinition(const std::wstring& name, const XmlElement& e) {
        // type and bound are scratch for the lookups. A missing DefaultValue leaves its string
        // empty, so an integer parameter without one is reported twice: for the missing property
        // and for a default that is no number.
        std::wstring dataType, defaultValue, mandatory, type, bound;
        if (!PropertyValue(e, L"{" + kPsf + L"}DataType", dataType, type)) Problem(L"the ParameterDef " + name + L" has no DataType");
        if (!PropertyValue(e, L"{" + kPsf + L"}DefaultValue", defaultValue, type))
            Problem(L"the ParameterDef " + name + L" has no DefaultValue");
        if (!PropertyValue(e, L"{" + kPsf + L"}Mandatory", mandatory, type)) Problem(L"the ParameterDef " + name + L" has no Mandatory");
        // This matches only if the DataType's Value was typed as QName, because only then did
        // PropertyValue expand it.
        if (dataType == L"{" + kXsd + L"}integer") {
            long long value = 0, limit = 0;
            if (!ToInteger(defaultValue, value)) {
                Problem(L"the ParameterDef " + name + L" has an integer default \"" + defaultValue + L"\"");
                // Without a number there is nothing to hold against the bounds.
                return;
            }
            // A bound that is absent or not an integer is passed over. Both ends are inclusive:
            // with a MinValue of 1 a default of 0 is reported and 1 is not.
            if (PropertyValue(e, L"{" + kPsf + L"}MinValue", bound, type) && ToInteger(bound, limit) && value < limit)
                Problem(L"the default of " + name + L" is below its MinValue");
            if (PropertyValue(e, L"{" + kPsf + L"}MaxValue", bound, type) && ToInteger(bound, limit) && value > limit)
                Problem(L"the default of " + name + L" is above its MaxValue");
        } else if (dataType == L"{" + kXsd + L"}string") {
            long long limit = 0;
            // Counts wchar_t units after trimming, so blanks around the default do not count
            // towards its length.
            const long long length = static_cast<long long>(defaultValue.size());
            if (PropertyValue(e, L"{" + kPsf + L"}MinLength", bound, type) && ToInteger(bound, limit) && length < limit)
                Problem(L"the default of " + name + L" is shorter than its MinLength");
            if (PropertyValue(e, L"{" + kPsf + L"}MaxLength", bound, type) && ToInteger(bound, limit) && length > limit)
                Problem(L"the default of " + name + L" is longer than its MaxLength");
        }
    }

    const XmlElement& m_root;
    SchemaReport& m_report;
    bool m_ticket = false;
    // Keyed by resolved name, so two prefixes for one namespace meet in one entry. The pointers
    // lead into the tree under m_root.
    std::map<std::wstring, std::vector<const XmlElement*>> m_definitions, m_inits;
    std::vector<std::wstring> m_references;
};

void Meaning(const XmlElement& e, std::wstring& out) {
    out += L"<" + e.Expanded();
    std::vector<std::wstring> attributes;
    const XmlAttribute* type = e.Attribute(kXsi, L"type");
    std::wstring typeName;
    // Resolved ahead of the loop because it is used twice: as the attribute's value and to decide
    // below whether the text is itself a name.
    if (type != nullptr) e.Resolve(type->value, typeName);
    for (const XmlAttribute& a : e.attributes) {
        // Declarations are left out, since the prefixes they set up no longer appear in the
        // output.
        if (a.declaration) continue;
        std::wstring value = a.value;
        // Attributes whose values are QNames in the Print Schema.
        if (a.uri.empty() && (a.local == L"name" || a.local == L"constrained")) e.Resolve(a.value, value);
        if (a.uri == kXsi && a.local == L"type") value = typeName;
        attributes.push_back(L"{" + a.uri + L"}" + a.local + L"=\"" + value + L"\"");
    }
    // XML gives attribute order no meaning, so sorting makes documents that differ only in that
    // come out the same.
    std::sort(attributes.begin(), attributes.end());
    for (const std::wstring& a : attributes) out += L" " + a;
    out += L">";
    // Trimmed so that indentation does not count. The text is written ahead of the child elements,
    // which keep their order, so the same Features in another order do make another meaning.
    std::wstring text = Trim(e.text);
    if (typeName == L"{" + kXsd + L"}QName") e.Resolve(text, text);
    out += text;
    for (const auto& child : e.children) Meaning(*child, out);
    // Nesting already tells which element ends, so the closing mark carries no name.
    out += L"</>";
}

}  // namespace

std::string SchemaReport::Text() const {
    std::string text;
    for (const std::wstring& p : problems) {
        // Characters outside ASCII become question marks, which keeps the text printable in any
        // test log; a problem takes one line, and no problems give an empty string.
        for (wchar_t c : p) text += c < 0x80 ? static_cast<char>(c) : '?';
        text += '\n';
    }
    return text;
}

const std::vector<AllowedDeviation>& AllowedDeviations() {
    // A row names what a part of the system writes on purpose.
    static const std::vector<AllowedDeviation> deviations = {
        {L"framework property", L"{http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework}"
                                L"DeviceBitsPerPixel",
         L"the output colour options carry their bits per pixel under the framework's namespace"},
        {L"framework property", L"{http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework}"
                                L"DriverBitsPerPixel",
         L"written beside DeviceBitsPerPixel, in the same namespace"},
    };
    return deviations;
}

SchemaReport CheckPrintSchema(const std::wstring& xml, const std::wstring& kind) {
    SchemaReport report;
    XmlTree tree = ParseXml(xml);
    // Without a well-formed tree the schema rules have nothing to work on, so the parse errors
    // make up the whole report.
    if (!tree.ok()) {
        for (const std::wstring& e : tree.errors) report.problems.push_back(L"not well-formed: " + e);
        return report;
    }
    Checker(*tree.root, report).Run(kind);
    return report;
}

std::wstring MeaningOf(const std::wstring& xml) {
    XmlTree tree = ParseXml(xml);
    // Empty stands for text that did not parse; a parsed document gives at least the tag of its
    // root.
    if (!tree.ok()) return L"";
    return MeaningOf(*tree.root);
}

// Names are resolved through the element itself, so a part of a document can be rendered without
// its root.
std::wstring MeaningOf(const XmlElement& element) {
    std::wstring out;
    Meaning(element, out);
    return out;
}
