// The project's checker of Print Schema documents, run on every document
// the provider produces: well-formed, every prefix bound to one namespace
// only, the root and its version, every Feature with its selection type,
// Option names unique within a Feature, every ParameterRef matched, one
// Option per Feature in a ticket, defaults within their ranges. Documents
// are compared by meaning (element tree with resolved namespaces), never
// as text: an implementation may add redundant namespace declarations.
#pragma once
#include <string>
#include <vector>

struct SchemaReport {
    std::vector<std::wstring> problems;
    bool ok() const { return problems.empty(); }
    // The problems as one UTF-8 text for a test's message.
    std::string Text() const;
};

// kind: "PrintTicket" or "PrintCapabilities" as the root must be; empty
// takes either.
SchemaReport CheckPrintSchema(const std::wstring& xml, const std::wstring& kind = L"");

// A text of the document's meaning: names and QName values expanded,
// attributes sorted, namespace declarations and white space between
// elements left out. Empty when the document is not well-formed.
std::wstring MeaningOf(const std::wstring& xml);
struct XmlElement;
// The same of one element of a parsed document.
std::wstring MeaningOf(const XmlElement& element);

// What the checker lets pass where a part of the system asks for it: the
// rule, the Feature (or Property) it concerns as "{uri}local", and why.
struct AllowedDeviation {
    const wchar_t* rule;
    const wchar_t* name;
    const wchar_t* reason;
};
const std::vector<AllowedDeviation>& AllowedDeviations();
