// The vendor side of one Print Schema keyword: how its options map onto
// the settings object. The keyword classes drive their handler through
// this interface; the handlers themselves plug in per keyword.
#pragma once
#include <windows.h>

#include "XmlHandler.h"

class IOemKeywordHandler {
public:
    virtual ~IOemKeywordHandler() = default;
    // Fills the handler's option list (or parameter fields) from the
    // settings and the resource modules.
    virtual HRESULT BuildOptions() = 0;
    // Changes the settings to the option; extra is the keyword's own
    // argument (the requested size of a media size, the profile path of a
    // destination profile) or null.
    virtual HRESULT SelectOption(int value, const void* extra) = 0;
    // The option value the current settings amount to.
    virtual HRESULT CurrentOption(int* value) = 0;
    virtual HRESULT ValueToOption(int value, QName* option) = 0;
    virtual HRESULT OptionToValue(const QName* option, int* value) = 0;
};
