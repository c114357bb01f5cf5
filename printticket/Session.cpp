/*
 * Runs the print ticket operations on a pair of handlers, one for the ticket's XML and one for the
 * device settings, and on a map of keyword objects. LoadTicket replaces the pair, a bind step
 * fills the map, and ForEachKeyword lets the bound keywords apply, write or validate. That order
 * is required, because binding needs a pair and most later steps need a map. Memory and documents
 * handed out on success belong to the caller.
 */
#include "Session.h"

#include <cstring>
#include <memory>
#include <new>

#include "PrintTicketProvider.h"

namespace {

// CoTaskMemAlloc has the system calling convention, so CopyPrinterDevMode is given this plain
// function as its allocator.
void* TaskMemoryBlock(size_t size) { return CoTaskMemAlloc(size); }

// A task-memory block that is freed unless it is handed out.
using TaskBlock = std::unique_ptr<void, void (*)(void*)>;
// A null block is allowed: the smart pointer does not call its deleter for null. Callers can
// therefore wrap a failed allocation first and test it afterwards.
TaskBlock OwnedTaskBlock(void* block) {
    return TaskBlock(block, [](void* p) { CoTaskMemFree(p); });
}

}  // namespace

// ------------------------------------------------------------ handler pair

PtHandlerPair::~PtHandlerPair() {
    // The explicit resets fix the order, XML handler before vendor handler, whatever the order in
    // which the members are declared.
    m_pXml.reset();
    m_pVendor.reset();
}

// The pointer handed out is borrowed; the pair keeps ownership. It arrives untyped, so the caller
// must cast it to the handler type that belongs to the kind.
HRESULT PtHandlerPair::Get(int kind, void** out) const {
    if (out == nullptr) return E_INVALIDARG;
    if (kind == kHandlerXml && m_pXml) {
        *out = m_pXml.get();
        return S_OK;
    }
    if (kind == kHandlerVendor && m_pVendor) {
        *out = m_pVendor.get();
        return S_OK;
    }
    return E_FAIL;
}

std::unique_ptr<PtHandlerPair> CPTHandler::CreatePair(IXMLDOMDocument2* ticket, HANDLE printer, DWORD size,
                                                      const DEVMODEW* devMode) {
    // The allocations report failure as null, but constructors and the calls below may still
    // throw. Both cases end as a null pair, which LoadTicket reports as E_FAIL.
    try {
        std::unique_ptr<PtHandlerPair> pair(new (std::nothrow) PtHandlerPair);
        if (!pair) return nullptr;
        pair->m_pXml.reset(new (std::nothrow) CPTXmlHandler);
        pair->m_pVendor.reset(new (std::nothrow) CVXInkHandler);
        if (!pair->m_pXml || !pair->m_pVendor) return nullptr;
        // A null ticket is valid and leaves the XML handler without a document, as when a printer
        // is bound or capabilities are built.
        const HRESULT attached = ticket != nullptr ? pair->m_pXml->AttachDocument(ticket) : S_OK;
        const HRESULT initialised = pair->m_pVendor->Init(printer, size, devMode);
        if (FAILED(attached) || FAILED(initialised)) return nullptr;
        return pair;
    } catch (...) {
        return nullptr;
    }
}

HRESULT CPTHandler::CreateCapabilitiesDocument(PtHandlerPair* pair, IXMLDOMDocument2** out) {
    if (pair == nullptr || out == nullptr) return E_INVALIDARG;
    CPTXmlHandler* xml = pair->Xml();
    // Held locally until the end, so each early return releases the half-built document.
    ComRef<IXMLDOMDocument2> document;
    if (xml == nullptr || CPTXmlHandler::CreateDocument(document) != S_OK) return E_FAIL;
    HRESULT hr = xml->RegisterStandardNamespaces();
    if (FAILED(hr)) return hr;
    ComRef<IXMLDOMElement> root;
    if (FAILED(hr = xml->CreateCapabilitiesRoot(document.get(), root))) return hr;
    // GetCapabilities loads its pair without a ticket, so this is the first document that the XML
    // handler gets. It already has its root by then.
    if (FAILED(hr = xml->AttachDocument(document.get()))) return hr;
    hr = xml->SetAttribute(nullptr, root.get(), L"version", nullptr, L"1");
    if (FAILED(hr)) return hr;
    *out = document.Detach();
    return S_OK;
}

// ------------------------------------------------------------ session

PtSession::PtSession(HANDLE printer) : m_hPrinter(printer) {
    // A constructor has no result to return, so a failed allocation leaves a null pointer that the
    // methods test before use.
    m_pQuery.reset(new (std::nothrow) CVXInkQueryPrintTicket);
    m_pHandler.reset(new (std::nothrow) CPTHandler);
}

PtSession::~PtSession() {
    // The pair and keywords go before the handler object that created them.
    m_pQuery.reset();
    DropPairAndKeywords();
    m_pHandler.reset();
}

void PtSession::DropPairAndKeywords() {
    // Keyword objects point into the pair: they go first.
    m_pKeywords.reset();
    m_pPair.reset();
}

HRESULT PtSession::GetVersions(INT** versions, INT* count) {
    if (versions == nullptr || count == nullptr) return E_INVALIDARG;
    *versions = nullptr;
    if (!m_pQuery) return E_FAIL;
    const int n = m_pQuery->VersionCount();
    *count = n;
    // No versions at all is a failure here, whereas BindPrinter accepts an empty list of
    // namespaces.
    if (n <= 0) return E_FAIL;
    // The array is task memory because the caller takes it over and has to free it with
    // CoTaskMemFree.
    auto* array = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT) * static_cast<size_t>(n)));
    if (array == nullptr) return E_OUTOFMEMORY;
    std::memset(array, 0, sizeof(INT) * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) array[i] = m_pQuery->VersionAt(i);
    *versions = array;
    return S_OK;
}

HRESULT PtSession::BindPrinter(int version, DWORD* shimOptions, DWORD* devModeFlags, INT* namespaceCount,
                               BSTR** namespaces) {
    if (shimOptions == nullptr || devModeFlags == nullptr || namespaceCount == nullptr || namespaces == nullptr)
        return E_INVALIDARG;
    *namespaces = nullptr;
    *namespaceCount = 0;
    if (!m_pQuery) return E_FAIL;
    // Only versions above the default are refused; a lower one is accepted as it is.
    if (version > m_pQuery->DefaultVersion()) return kEVersionNotSupported;
    // Loaded without a ticket or DEVMODE, just so that there is a vendor handler to ask for the
    // options.
    HRESULT hr = LoadTicket(nullptr, 0, nullptr);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = GetBindOptions(shimOptions, devModeFlags))) return hr;
    const int n = m_pQuery->NamespaceCount();
    *namespaceCount = n > 0 ? n : 0;
    if (n <= 0) return S_OK;
    auto* array = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR) * static_cast<size_t>(n)));
    if (array == nullptr) return E_OUTOFMEMORY;
    std::memset(array, 0, sizeof(BSTR) * static_cast<size_t>(n));
    // A string that cannot be had stays null; the array is the caller's.
    for (int i = 0; i < n; ++i) array[i] = SysAllocString(m_pQuery->NamespaceAt(i));
    *namespaces = array;
    return S_OK;
}

HRESULT PtSession::GetBindOptions(DWORD* shimOptions, DWORD* devModeFlags) {
    if (!m_pHandler || !m_pPair || m_pPair->Vendor() == nullptr) return E_FAIL;
    *shimOptions = m_pPair->Vendor()->GetShimOptions();
    *devModeFlags = m_pPair->Vendor()->GetDevmodeFlags();
    return S_OK;
}

HRESULT PtSession::LoadTicket(IXMLDOMDocument2* ticket, DWORD size, const DEVMODEW* devMode) {
    if (!m_pHandler) return E_FAIL;
    // The old pair goes before the new one is made. After a failed load the session has neither a
    // pair nor keywords, and methods that need them fail.
    DropPairAndKeywords();
    m_pPair = m_pHandler->CreatePair(ticket, m_hPrinter, size, devMode);
    return m_pPair ? S_OK : E_FAIL;
}

// Creates a keyword object for each name and stores it in the map, which is made on first use. The
// result is that of the last name alone, and the two callers here ignore it.
HRESULT PtSession::BindKeywords(const std::vector<QName>& names) {
    if (!m_pHandler) return E_FAIL;
    if (!m_pKeywords) {
        m_pKeywords.reset(new (std::nothrow) KeywordMap);
        if (!m_pKeywords) return E_FAIL;
    }
    HRESULT last = S_OK;
    for (const QName& name : names) {
        IKeywordRoot* made = nullptr;
        last = m_pHandler->CreatePrintSchemaKeyword(m_pPair.get(), name, &made);
        // A keyword that could not be made is stored as an empty entry, which ForEachKeyword
        // skips. Binding a name again destroys the object stored before.
        std::unique_ptr<IKeywordRoot> keyword(SUCCEEDED(last) ? made : nullptr);
        (*m_pKeywords)[name] = std::move(keyword);
    }
    return last;
}

HRESULT PtSession::BindAllKeywords() {
    if (!m_pQuery || !m_pPair) return E_FAIL;
    std::vector<QName> all;
    m_pQuery->AllKeywords(&all);
    // If the query object lists no keywords, no map is made, and writing or validating afterwards
    // fails with E_FAIL.
    if (!all.empty()) BindKeywords(all);
    return S_OK;
}

// Binds only the names found in the ticket, unlike BindAllKeywords. Settings that the ticket does
// not mention thus keep the value from the DEVMODE that was loaded.
HRESULT PtSession::CollectKeywords() {
    if (!m_pHandler || !m_pPair) return E_FAIL;
    CPTXmlHandler* xml = m_pPair->Xml();
    // A ticket without a root counts as empty and is no error; ProduceDevmode accepts the missing
    // map.
    if (xml == nullptr || xml->root() == nullptr) return S_OK;
    std::vector<QName> names;
    // An error while reading a child ends its scan with what was gathered.
    for (const wchar_t* tag : {L"Feature", L"ParameterInit", L"Property"})
        xml->CollectChildQNames(xml->root(), tag, names);
    if (!names.empty()) BindKeywords(names);
    return S_OK;
}

template <class Interface, class Call>
HRESULT PtSession::ForEachKeyword(Call call) {
    std::vector<QName> all;
    if (!m_pQuery || FAILED(m_pQuery->AllKeywords(&all))) return E_FAIL;
    if (!m_pKeywords) return S_OK;
    const int count = static_cast<int>(all.size());
    // Positions count from 1. Walking the query object's list and not the map makes the keywords
    // run in that list's order, whatever order they were bound in.
    for (int index = 1; index <= count; ++index) {
        QName name;
        if (FAILED(m_pQuery->KeywordAt(index, &name))) continue;
        auto found = m_pKeywords->find(name);
        // Passes over names that were not bound as well as those whose creation failed.
        if (found == m_pKeywords->end() || !found->second) continue;
        // A keyword's own result never fails a road.
        if (auto* keyword = dynamic_cast<Interface*>(found->second.get())) call(*keyword);
    }
    return S_OK;
}

HRESULT PtSession::ProduceDevmode(ULONG* outSize, DEVMODEW** out) {
    if (!m_pQuery || !m_pHandler || !m_pPair) return E_FAIL;
    // A ticket without keyword elements is an empty ticket: no keyword map,
    // and the base DEVMODE comes back as the settings object validated it.
    if (FAILED(ForEachKeyword<IPrintTicketKeyword>([](IPrintTicketKeyword& keyword) { keyword.ApplyTicket(); })))
        return E_FAIL;
    IOemHandler* vendor = m_pPair->Vendor();
    // The size is read after the keywords have run, so it belongs to the settings as they left
    // them.
    const DWORD size = vendor != nullptr ? vendor->GetDevmodeSize() : 0;
    *outSize = size;
    *out = nullptr;
    // A missing vendor handler gives size 0 and so a null block. The test that follows therefore
    // also protects the vendor call further down.
    TaskBlock block = OwnedTaskBlock(size != 0 ? CoTaskMemAlloc(size) : nullptr);
    if (!block) return E_FAIL;
    std::memset(block.get(), 0, size);
    // On failure the block frees itself and the caller's pointer stays null.
    if (vendor->CopyDevmode(size, block.get()) != S_OK) return E_FAIL;
    *out = static_cast<DEVMODEW*>(block.release());
    return S_OK;
}

HRESULT PtSession::WriteTicket(IXMLDOMDocument2* ticket) {
    // A map is required here, while ProduceDevmode can do without one: with no keywords bound
    // there is nothing to write.
    if (!m_pQuery || !m_pKeywords) return E_FAIL;
    return ForEachKeyword<IPrintTicketKeyword>([&](IPrintTicketKeyword& keyword) { keyword.WriteTicket(ticket); });
}

HRESULT PtSession::WriteCapabilities(IXMLDOMDocument2** document) {
    if (!m_pQuery || !m_pHandler || !m_pKeywords) return E_FAIL;
    return ForEachKeyword<IPrintCapabilitiesKeyword>(
        [&](IPrintCapabilitiesKeyword& keyword) { keyword.WriteCapabilities(document); });
}

HRESULT PtSession::ValidateTicket(IXMLDOMDocument2* ticket) {
    if (!m_pQuery || !m_pKeywords) return E_FAIL;
    return ForEachKeyword<IPrintTicketKeyword>([&](IPrintTicketKeyword& keyword) { keyword.ValidateTicket(ticket); });
}

// The record comes from task memory through the allocator passed in, so whoever calls this must
// free it with CoTaskMemFree, as GetCapabilities does.
HRESULT PtSession::GetPrinterDevmode(DWORD* size, DEVMODEW** out) {
    if (size == nullptr || out == nullptr) return E_INVALIDARG;
    *out = reinterpret_cast<DEVMODEW*>(CopyPrinterDevMode(m_hPrinter, size, &TaskMemoryBlock));
    return *out != nullptr ? S_OK : E_FAIL;
}

// ------------------------------------------------------------ roads

HRESULT PtSession::ConvertTicketToDevmode(IXMLDOMDocument2* ticket, ULONG size, const DEVMODEW* devMode,
                                          ULONG* outSize, DEVMODEW** out) {
    if (ticket == nullptr || size == 0 || devMode == nullptr || outSize == nullptr || out == nullptr)
        return E_INVALIDARG;
    *out = nullptr;
    *outSize = 0;
    HRESULT hr = LoadTicket(ticket, size, devMode);
    if (FAILED(hr)) return hr;
    // Binding comes after loading because the keywords are created on the new pair.
    if (FAILED(hr = CollectKeywords())) return hr;
    if (FAILED(hr = ProduceDevmode(outSize, out))) return hr;
    return S_OK;
}

HRESULT PtSession::ConvertDevmodeToTicket(ULONG size, const DEVMODEW* devMode, IXMLDOMDocument2* ticket) {
    if (size == 0 || devMode == nullptr || ticket == nullptr) return E_INVALIDARG;
    HRESULT hr = LoadTicket(ticket, size, devMode);
    if (FAILED(hr)) return hr;
    // A record the settings refuse has no settings to write: the road fails
    // as the way back does, before any keyword writes.
    IOemHandler* vendor = m_pPair->Vendor();
    if (vendor == nullptr || vendor->GetDevmodeSize() == 0) return E_FAIL;
    // A DEVMODE names no keywords, so the full list is bound and each one writes what it finds in
    // the settings.
    if (FAILED(hr = BindAllKeywords())) return hr;
    if (FAILED(hr = WriteTicket(ticket))) return hr;
    return S_OK;
}

// With a ticket this takes two passes: the ticket is first applied to the printer's DEVMODE, and
// the result then becomes the base of the capabilities. Without one the base stays empty and the
// first pass is skipped.
HRESULT PtSession::GetCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (!m_pHandler) return E_FAIL;
    TaskBlock base = OwnedTaskBlock(nullptr);
    ULONG baseSize = 0;
    if (ticket != nullptr) {
        // The ticket changes the printer's own DEVMODE, not a caller's.
        DWORD printerSize = 0;
        DEVMODEW* printerRecord = nullptr;
        const HRESULT read = GetPrinterDevmode(&printerSize, &printerRecord);
        // Takes ownership before the result is tested, so the record is freed on each return and
        // still lives through the conversion below.
        const TaskBlock printer = OwnedTaskBlock(printerRecord);
        if (read != S_OK || printerSize == 0) return E_FAIL;
        DEVMODEW* converted = nullptr;
        const HRESULT hr = ConvertTicketToDevmode(ticket, printerSize, printerRecord, &baseSize, &converted);
        base.reset(converted);
        if (FAILED(hr) || !base || baseSize == 0) return E_FAIL;
    }
    // The conversion left a pair and keywords tied to the ticket. Loading again replaces them with
    // a pair that has no document yet.
    const HRESULT loaded = LoadTicket(nullptr, baseSize, static_cast<const DEVMODEW*>(base.get()));
    // The record is freed as soon as the load returns, so the vendor handler must not hold on to
    // the pointer it was given.
    base.reset();
    if (FAILED(loaded)) return E_FAIL;
    // The document is the caller's only once the road has succeeded: a
    // failure, or an exception on its way to the boundary, releases it.
    ComRef<IXMLDOMDocument2> document;
    HRESULT hr = m_pHandler->CreateCapabilitiesDocument(m_pPair.get(), document.Put());
    if (FAILED(hr)) return hr;
    // Keywords receive the address of this borrowed copy, while the smart pointer keeps the
    // reference that is handed out at the end.
    IXMLDOMDocument2* written = document.get();
    if (FAILED(hr = BindAllKeywords()) || FAILED(hr = WriteCapabilities(&written))) return hr;
    *out = document.Detach();
    return S_OK;
}

HRESULT PtSession::Validate(IXMLDOMDocument2* ticket) {
    if (ticket == nullptr) return E_INVALIDARG;
    // Loaded without a DEVMODE, so the ticket is checked against what the vendor handler sets up
    // from the printer alone.
    HRESULT hr = LoadTicket(ticket, 0, nullptr);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = BindAllKeywords())) return hr;
    if (FAILED(hr = ValidateTicket(ticket))) return hr;
    // Success whether or not the ticket changed: callers rely on it.
    return kSPtConflictResolved;
}
