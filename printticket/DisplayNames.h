// The display names of the provider's keywords and options: texts of the
// PrintTicket resource module by fixed string ids, and the quality labels
// of the language-dependent user-interface module. The vendor handler
// reaches them through this interface only, so that the property sheets'
// resource-library classes can answer in place of the modules opened here.
#pragma once
#include <windows.h>

#include <memory>

class IPtDisplayNames {
public:
    virtual ~IPtDisplayNames() = default;
    // value -1 is the keyword's own name. The text goes to buffer (at most
    // size - 1 characters and a terminator); its length, or 0 when the value
    // has no text or the text does not load.
    virtual int GetCollateString(int value, wchar_t* buffer, int size) = 0;
    virtual int GetDuplexString(int value, wchar_t* buffer, int size) = 0;
    virtual int GetColorManagementString(int value, wchar_t* buffer, int size) = 0;
    virtual int GetOrientationString(int value, wchar_t* buffer, int size) = 0;
    virtual int GetOutputColorString(int value, wchar_t* buffer, int size) = 0;
    virtual int GetRenderingIntentString(int value, wchar_t* buffer, int size) = 0;
    virtual int GetBorderlessString(int value, wchar_t* buffer, int size) = 0;
    virtual int GetDestinationProfileString(int value, wchar_t* buffer, int size) = 0;
    // level: the quality option value; labelSet: the preset type 0 to 4.
    virtual int GetOutputQualityString(int level, int labelSet, wchar_t* buffer, int size) = 0;
    // A string of the PrintTicket module, and of the language-dependent
    // module (source, media and paper names), by its id.
    virtual int GetPrintTicketString(UINT id, wchar_t* buffer, int size) = 0;
    virtual int GetLanguageString(UINT id, wchar_t* buffer, int size) = 0;
};

// The names of a printer's resource modules (loaded as data files by full
// path from the driver folder); null unless the language-dependent and the
// common module both opened. A missing PrintTicket module only means that
// its texts do not load.
std::unique_ptr<IPtDisplayNames> OpenDisplayNames(const wchar_t* printerName, const wchar_t* modelName,
                                                  HANDLE printer);

// Display-name characters the callers ask for.
constexpr int kDisplayNameChars = 260;
