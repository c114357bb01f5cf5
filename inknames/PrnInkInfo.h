// Names of cartridges and inks: a name text from the resource module's
// string table joined with the model's cartridge type text, which the
// "InkInfo" section of the printer driver's data file holds per kind.
#pragma once
#include <windows.h>
#include "statuscore/RefString.h"

// Characters of a cartridge name text and of a type text, terminator included.
constexpr int kCartridgeNameChars = 127;
constexpr int kVerticalTypeChars = 128;

class CPrnInkInfo {
public:
    // Name texts come from `module`, or, without one, from the resource
    // module the status library has loaded.
    explicit CPrnInkInfo(HMODULE module = nullptr) : m_module(module) {}
    virtual ~CPrnInkInfo();
    CPrnInkInfo(const CPrnInkInfo&) = delete;
    CPrnInkInfo& operator=(const CPrnInkInfo&) = delete;

    // The name text immediately followed by the kind's type text, owned by
    // the object until the next call; null when either is missing.
    const wchar_t* GetCardridgeTypeNum(const wchar_t* printerName, UINT nameId, int kind);
    // The name string into a buffer of kCartridgeNameChars; false when it is
    // missing or empty.
    BOOL GetCardridgeTypeName(UINT nameId, wchar_t* out);
    // The kind's type text with every "/" turned into a line break, into a
    // buffer of kVerticalTypeChars; false when it cannot be read or does not fit.
    BOOL GetVifInkInfoVertical(const wchar_t* printerName, int kind, wchar_t* out);

    // The "InkInfo" key of a cartridge kind; null for a kind without one.
    static const wchar_t* KindKey(int kind);
    // The kind's type text from the printer driver's data file into `out`
    // of `size` characters; false when there is none or it does not fit.
    static bool GetVifInkInfo(const wchar_t* printerName, int kind, wchar_t* out, int size);

private:
    HMODULE NameModule() const;

    HMODULE m_module;
    wchar_t* m_lastText = nullptr;  // the last answer of GetCardridgeTypeNum
};

class CPrnInkInfoEx : public CPrnInkInfo {
public:
    CPrnInkInfoEx(const wchar_t* printerName, HMODULE module);
    ~CPrnInkInfoEx() override = default;

    // The cartridge name of a slot (0-3); false, and `name` unchanged, for
    // a slot without a row.
    bool GetCartridgeName(int slot, CRefString& name);
    // The vertical label of the slot's kind when the slot holds that ink
    // colour code; false when no row has both.
    bool GetVerticalInkName(WORD colourCode, int slot, CRefString& name);

    const CRefString& GetPrinterName() const { return m_printerName; }

private:
    CRefString m_printerName;
};
