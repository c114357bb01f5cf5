// The Print Schema keywords that are plain Features: a list of Options of
// which a ticket selects one. Each keyword object owns the vendor keyword
// handler of its keyword and writes the handler's options as the Feature
// of a capabilities document; the ticket side is the framework's generic
// Feature. One session, one thread.
#pragma once
#include <windows.h>

#include <new>
#include <vector>

#include "FamilyHandlers.h"
#include "Keywords.h"
#include "Namespaces.h"
#include "QualityHandler.h"
#include "SourceHandlers.h"

// Joins the ticket side of CPTKeywordManagerBase with a capabilities writer driven by Handler.
// Handler has to offer what CVXInkFeatureHandler does: OptionType, Options(), SelectionType(),
// DisplayName() and the name lookups.
template <class Handler>
class CFeatureKeyword : public IFeatureKeyword, public CPTKeywordManagerBase {
public:
    using Option = typename Handler::OptionType;

    // A constructor cannot return an error, so a failure shows in the initialised state, which
    // WriteCapabilities checks first. The keyword name is set in either case.
    CFeatureKeyword(PtHandlerPair* pair, int keywordIndex) {
        if (Init(pair) == S_OK) {
            Handler* handler = new (std::nothrow) Handler;
            if (handler == nullptr) {
                // Withdraws the initialised state that Init(pair) gave, so that WriteCapabilities
                // answers E_FAIL instead of working without a handler.
                ClearInitialised();
            } else {
                // The handler is bound before it is stored. If it refuses the vendor handler, it
                // stays unbound, and each object it later tries to borrow gives E_FAIL.
                handler->Init(m_pVendor);
                m_pKeywordHandler.reset(handler);
            }
        }
        // Rows count from 1. An index outside the table gives a null name, which becomes empty
        // text here. The row's namespace is not read: the keywords built on this template have
        // their rows in kPskUri, and one from another namespace would get the wrong qualified
        // name.
        const QNameRef row = KeywordRow(keywordIndex);
        SetKeyword(row.name != nullptr ? row.name : L"", kPskUri);
    }

    HRESULT WriteCapabilities(IXMLDOMDocument2** document) override;
    HRESULT ApplyTicket() override { return ApplyFeature(); }
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override { return WriteFeature(ticket); }
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override { return ValidateFeature(ticket); }

protected:
    // What a keyword writes under each of its Options after the display name.
    virtual void WriteOptionProperties(IXMLDOMElement*, const Option&) {}

    // Null when the constructor made no handler.
    Handler* OwnHandler() const { return dynamic_cast<Handler*>(m_pKeywordHandler.get()); }
};

// Fills the caller's document in place; the pointer behind document is read and not replaced. An
// error after CreateFeature leaves the partly written Feature in the document.
template <class Handler>
HRESULT CFeatureKeyword<Handler>::WriteCapabilities(IXMLDOMDocument2** document) {
    if (document == nullptr) return E_INVALIDARG;
    if (!IsInitialised() || *document == nullptr) return E_FAIL;
    Handler* handler = OwnHandler();
    if (handler == nullptr) return E_FAIL;
    // Built without asking IsBuilt(), so the list reflects the settings of this call. It also
    // comes before the first change to the document, so a failing handler leaves that untouched.
    if (FAILED(handler->BuildOptions())) return E_FAIL;
    ComRef<IXMLDOMElement> root;
    if (FAILED((*document)->get_documentElement(root.Put())) || !root) return E_FAIL;
    ComRef<IXMLDOMElement> feature, selection;
    if (m_pXml->CreateFeature(m_name.c_str(), m_ns.c_str(), feature, root.get(), Placement::AppendToParent) != S_OK ||
        !feature)
        return E_FAIL;
    if (FAILED(m_pXml->CreateProperty(feature.get(), L"SelectionType", kPsfUri, selection))) return E_FAIL;
    if (!handler->IsBuilt()) handler->BuildOptions();
    QName type;
    // StartOptions sets 1, which becomes PickOne. A handler that never got that far still holds 0,
    // which has no row, and the Feature fails.
    if (handler->SelectionTypeOption(handler->SelectionType(), &type) != S_OK) return E_FAIL;
    if (FAILED(m_pXml->AddTypedValue(selection.get(), type.name().c_str(), type.ns().c_str(), L"QName")))
        return E_FAIL;
    if (!handler->IsBuilt() && FAILED(handler->BuildOptions())) return E_FAIL;
    // An empty name is left out, but a name that cannot be added fails the Feature. For an Option
    // below, the same failure is ignored.
    if (!handler->DisplayName().empty() && FAILED(m_pXml->AddDisplayName(feature.get(), handler->DisplayName().c_str())))
        return E_FAIL;
    if (!handler->IsBuilt() && FAILED(handler->BuildOptions())) return E_FAIL;
    std::vector<QName> written;
    try {
        // A copy, because the loop calls back into the handler while walking the list. Copying can
        // run out of memory, so it stands inside the try.
        const std::vector<Option> options = handler->Options();
        for (const Option& entry : options) {
            QName name;
            // A value without an option name is skipped; the remaining entries are still written.
            if (handler->ValueToOption(entry.value, &name) != S_OK) continue;
            // A Feature never repeats an Option name: the first one stands.
            bool repeated = false;
            for (const QName& previous : written) repeated = repeated || previous == name;
            if (repeated) continue;
            ComRef<IXMLDOMElement> option;
            if (m_pXml->CreateOption(feature.get(), name.name().c_str(), name.ns().c_str(), option) != S_OK || !option)
                continue;
            // Recorded only once the element exists, so a later entry of the same name gets its
            // chance when the first could not be made.
            written.push_back(name);
            QName constrained;
            // Value 1 becomes None. A value without a row leaves the Option with no constraint
            // mark.
            if (handler->ConstrainedOption(entry.constrained, &constrained) == S_OK)
                m_pXml->SetConstrained(option.get(), constrained.name().c_str(), constrained.ns().c_str());
            if (!entry.displayName.empty()) m_pXml->AddDisplayName(option.get(), entry.displayName.c_str());
            WriteOptionProperties(option.get(), entry);
        }
    } catch (...) {
        // Options appended before the exception stay in the document.
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// The ten plain Features, by their keyword's row of the keyword table.
#define QZ_FEATURE_KEYWORD(Class, HandlerClass, Index)                                  \
    class Class : public CFeatureKeyword<HandlerClass> {                                  \
    public:                                                                               \
        explicit Class(PtHandlerPair* pair) : CFeatureKeyword<HandlerClass>(pair, Index) {} \
    };
// The index must name the keyword whose options the handler class builds: the name comes from the
// index, the options from the handler, and nothing compares the two.
QZ_FEATURE_KEYWORD(CPageInputBin, CVXInkPageInputBin, kKeywordInputBin)
QZ_FEATURE_KEYWORD(CPageBorderless, CVXInkPageBorderless, kKeywordBorderless)
QZ_FEATURE_KEYWORD(CPageMediaType, CVXInkPageMediaType, kKeywordMediaType)
QZ_FEATURE_KEYWORD(CPageOutputQuality, CVXInkPageOutputQuality, kKeywordOutputQuality)
QZ_FEATURE_KEYWORD(CJobDuplexAllDocumentsContiguously, CVXInkJobDuplexAllDocumentsContiguously, kKeywordDuplex)
QZ_FEATURE_KEYWORD(CPageColorManagement, CVXInkPageColorManagement, kKeywordColorManagement)
QZ_FEATURE_KEYWORD(CPageICMRenderingIntent, CVXInkPageICMRenderingIntent, kKeywordIcmRenderingIntent)
QZ_FEATURE_KEYWORD(CJobCollateAllDocuments, CVXInkJobCollateAllDocuments, kKeywordCollate)
QZ_FEATURE_KEYWORD(CPageOrientation, CVXInkPageOrientation, kKeywordOrientation)
#undef QZ_FEATURE_KEYWORD

// Each Option carries the bits per pixel of its output, as the framework's
// properties.
class CPageOutputColor : public CFeatureKeyword<CVXInkPageOutputColor> {
public:
    // Written out instead of using the macro because it overrides WriteOptionProperties.
    explicit CPageOutputColor(PtHandlerPair* pair) : CFeatureKeyword<CVXInkPageOutputColor>(pair, kKeywordOutputColor) {}

protected:
    void WriteOptionProperties(IXMLDOMElement* option, const SizedKeywordOption& entry) override;
};
