// The three job keywords of the black-point-compensation schema, served
// so that applications using that schema find them. The printers keep no
// calibration data and no utility path: every value is fixed, nothing is
// read from a ticket and nothing is stored.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "KeywordHandlerBase.h"
#include "Keywords.h"

// What the three handlers share: operations that change nothing.
class CVXInkBpeHandlerBase : public CVXInkKeywordHandler, public IOemKeywordHandler {
public:
    HRESULT SelectOption(int, const void*) override { return S_OK; }
    HRESULT ValueToOption(int, QName*) override { return S_OK; }
    HRESULT OptionToValue(const QName*, int*) override { return S_OK; }
};

class CVXInkJobBPECalibrationDue : public CVXInkBpeHandlerBase {
public:
    struct Entry {
        int value;
        int constrained;
    };
    HRESULT BuildOptions() override;
    HRESULT CurrentOption(int* value) override;

    int selectionType = 0;
    std::vector<Entry> options;
};

class CVXInkJobBPELastCalibration : public CVXInkBpeHandlerBase {
public:
    HRESULT BuildOptions() override;
    HRESULT CurrentOption(int* value) override;

    int selectionType = 0;
    int constrained = 0;
    int value = 0;
};

class CVXInkJobAPPrinterUtilityPath : public CVXInkBpeHandlerBase {
public:
    struct Values {
        int selectionType;
        int constrained;
        std::wstring path;
    };
    HRESULT BuildOptions() override;
    HRESULT CurrentOption(int*) override { return S_OK; }
    HRESULT GetValues(Values* out);

private:
    Values m_values{};
};

// The Feature shape, one class per keyword with its own handler class.
class CBpeKeyword : public IFeatureKeyword, public CPTKeywordManagerBase {
public:
    HRESULT WriteCapabilities(IXMLDOMDocument2** document) override;
    HRESULT ApplyTicket() override { return S_OK; }
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

protected:
    CBpeKeyword(PtHandlerPair* pair, const wchar_t* name, std::unique_ptr<IOemKeywordHandler> (*make)(IOemHandler*));
    CVXInkKeywordHandler* KeywordHandler() const;
    // The handler's fixed values as Options under the Feature.
    virtual HRESULT WriteOptions(IXMLDOMElement* feature) = 0;
    // The handler's selection type; false when the handler is not this
    // keyword's or cannot build.
    virtual bool SelectionType(int* type) = 0;
    // The Feature of a ticket with one unnamed Option, replacing an earlier
    // one in place; the Option comes back.
    HRESULT WriteTicketFeature(IXMLDOMDocument2* ticket, ComRef<IXMLDOMElement>& option);
    // The Option (unnamed) with its constrained attribute and one
    // ScoredProperty; the ScoredProperty comes back.
    HRESULT WriteScoredOption(IXMLDOMElement* feature, int constrained, const wchar_t* property,
                              ComRef<IXMLDOMElement>& scored);
};

class CJobBPECalibrationDue : public CBpeKeyword {
public:
    explicit CJobBPECalibrationDue(PtHandlerPair* pair);
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override;

private:
    HRESULT WriteOptions(IXMLDOMElement* feature) override;
    bool SelectionType(int* type) override;
    CVXInkJobBPECalibrationDue* Handler() const;
};

class CJobBPELastCalibration : public CBpeKeyword {
public:
    explicit CJobBPELastCalibration(PtHandlerPair* pair);
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override;

private:
    HRESULT WriteOptions(IXMLDOMElement* feature) override;
    bool SelectionType(int* type) override;
    CVXInkJobBPELastCalibration* Handler() const;
};

class CJobAPPrinterUtilityPath : public CBpeKeyword {
public:
    explicit CJobAPPrinterUtilityPath(PtHandlerPair* pair);
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override;

private:
    HRESULT WriteOptions(IXMLDOMElement* feature) override;
    bool SelectionType(int* type) override;
    CVXInkJobAPPrinterUtilityPath* Handler() const;
};
