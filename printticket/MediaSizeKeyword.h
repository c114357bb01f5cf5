// The paper size keyword: the Feature of the built-in and user papers,
// each Option carrying its width and height in microns, and the custom
// size's two parameters, whose definitions and ticket values it writes and
// reads. The settings side counts in tenths of a millimetre.
#pragma once
#include <windows.h>

#include "FeatureKeywords.h"
#include "MediaSizeHandler.h"

class CPageMediaSize : public CFeatureKeyword<CVXInkPageMediaSize> {
public:
    explicit CPageMediaSize(PtHandlerPair* pair);

    HRESULT WriteCapabilities(IXMLDOMDocument2** document) override;
    HRESULT ApplyTicket() override;
    HRESULT WriteTicket(IXMLDOMDocument2* ticket) override;
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

    HRESULT WriteSizeScoredProperties(IXMLDOMElement* option, const QName& name, int width, int height);
    // mode 2: the two ParameterInits of a ticket; any other: the two
    // ParameterDefs of the capabilities.
    HRESULT WriteCustomSizeParameters(IXMLDOMNode* root, int mode);
    HRESULT WriteSizeParameterDef(IXMLDOMNode* root, const wchar_t* name, int minimum, int maximum, int defaultValue);

protected:
    // The sizes, in microns, as ScoredProperties of each Option.
    void WriteOptionProperties(IXMLDOMElement* option, const SizedKeywordOption& entry) override;

private:
    CVXInkPaperSizeUtility* PaperSizes() const;
    // A size of the Option: its integer Value, or for the custom option the
    // ParameterInit its ParameterRef names; microns.
    HRESULT ReadSize(IXMLDOMElement* scored, bool custom, int& microns);

    int m_bCustomSizeWritten = 0;
};

// A ticket's validation as the paper size and the copies keywords do it:
// attach, apply (whatever it answers), write.
HRESULT ApplyThenWrite(CPTXmlHandler* xml, IPrintTicketKeyword* keyword, bool initialised, IXMLDOMDocument2* ticket);

inline constexpr wchar_t kCustomMediaSize[] = L"CustomMediaSize";
inline constexpr wchar_t kMediaSizeWidthParameter[] = L"PageMediaSizeMediaSizeWidth";
inline constexpr wchar_t kMediaSizeHeightParameter[] = L"PageMediaSizeMediaSizeHeight";
