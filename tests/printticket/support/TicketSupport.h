// What the provider's tests share: COM on the test program's threads,
// tickets written with the standard prefixes, documents run through the
// Print Schema checker, base64 of the platform's own encoder.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <msxml2.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/TicketClient.h"
#include "tests/printticket/checker/PrintSchemaChecker.h"
#include "tests/printticket/checker/XmlTree.h"

extern const wchar_t kTestPsfUri[];
extern const wchar_t kTestPskUri[];
extern const wchar_t kTestPrivateUri[];

// The namespace declarations of a ticket written the usual way.
std::wstring StandardDeclarations();
// A ticket's text: the root with the given declarations and body.
std::wstring TicketXml(const std::wstring& body, const std::wstring& declarations = StandardDeclarations());
ComRef<IXMLDOMDocument2> Ticket(const std::wstring& body, const std::wstring& declarations = StandardDeclarations());

// The checker's findings on a document; kind as CheckPrintSchema takes it.
::testing::AssertionResult IsPrintSchema(IXMLDOMDocument2* document, const std::wstring& kind = L"");
// Whether the document's text is well-formed XML with its namespaces bound.
::testing::AssertionResult IsWellFormed(IXMLDOMDocument2* document);

// The names of the root's attributes as written, in order.
std::vector<std::wstring> RootAttributeNames(IXMLDOMDocument2* document);
// The root's attributes of a new capabilities document: the six
// declarations in their order, then the version.
const std::vector<std::wstring>& CapabilitiesRootAttributes();

// Changes a text for a fuzz round: pieces inserted, stretches cut, a
// character replaced, a stretch of the text itself repeated.
void MutateText(std::wstring& text, std::mt19937& random, int changes, const std::vector<std::wstring>& pieces = {});

// A ParameterInit of the DEVMODE snapshot holding the text.
std::wstring SnapshotInit(const std::wstring& text);
// Base64 of bytes with padding and no line breaks, and back (empty when
// the text is not base64).
std::wstring Base64Of(const std::vector<BYTE>& bytes);
std::vector<BYTE> BytesOf(const std::wstring& base64);

// Two records equal byte for byte; the first difference when not.
::testing::AssertionResult SameRecord(const std::vector<BYTE>& actual, const std::vector<BYTE>& expected);

template <class T>
void Poke(std::vector<BYTE>& record, size_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

// Counts the task-memory blocks (CoTaskMemAlloc, and BSTRs when the BSTR
// cache is off) that are made and not freed while it lives.
class TaskMemoryCount {
public:
    TaskMemoryCount();
    ~TaskMemoryCount();
    long live() const;
};

// The document holds nothing but the Features whose ticket values are
// fixed and need no settings: the black-point-compensation ones and the
// destination profile (always the driver's configuration in a ticket).
::testing::AssertionResult OnlyFixedKeywords(const XmlTree& tree);
