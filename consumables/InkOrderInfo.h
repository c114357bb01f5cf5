// What the ink-order dialog shows about one ordering request: the printer,
// the mode, the ink levels, colour codes, cartridge numbers and type texts
// of up to four inks, the thresholds and the texts of the driver's ordering
// configuration, and the dialog's main message composed from them. Used on
// the dialog's thread only.
#pragma once
#include <windows.h>
#include "OrderingConfig.h"
#include "statuscore/RefString.h"

// The ordering request as the entry hands it to the dialog. The per-ink
// texts: two upper-case hexadecimal digits per level, two decimal digits
// per colour code and per ink code.
struct InkOrderExpInfo {
    const wchar_t* printerName;
    const wchar_t* driverName;
    const wchar_t* portName;
    const wchar_t* modelId;
    INT32 mode;  // InkOrderMode
    const wchar_t* inkLeft;
    const wchar_t* orderUrl;
    const wchar_t* inkTankType;
    const wchar_t* colourNotify;
    const wchar_t* inkCodes;
};

constexpr int kOrderInkCount = 4;
// Positions' default ink codes and their colour codes, when the request
// brings no ink data.
constexpr WORD kDefaultInkCodes[kOrderInkCount] = {3, 4, 5, 1};

class CInkOrderInfo {
public:
    enum CartridgeText { kNumber = 1, kTypeText = 2 };
    struct Cartridge {
        CRefString number;
        CRefString typeText;
        int colourCode = 0;
    };

    CInkOrderInfo() = default;
    virtual ~CInkOrderInfo() = default;
    CInkOrderInfo(const CInkOrderInfo&) = delete;
    CInkOrderInfo& operator=(const CInkOrderInfo&) = delete;

    // FALSE only when an argument is missing.
    BOOL ReBuildOrderInfo(HMODULE module, const InkOrderExpInfo* info);
    // The main message for the template's type texts (flag i: the template
    // shows a type text for ink i); FALSE for a form or mode without one.
    BOOL GetMainMessage(HMODULE module, const int (&typeTextFlags)[kOrderInkCount], CRefString& message) const;

    void ReadBorderLine();
    void ReadCustomTexts();
    void SetInkCode(const wchar_t* inkCodeText);
    void ReadCartridgeNumbers(HMODULE module);
    void ParseInkRemain();
    void ParseNotifyCodes();

    // 0 to 255, -1 for a position above 3.
    int GetInkLevel(int position) const;
    // FALSE for a negative position or an empty text.
    BOOL GetCartridgeText(int position, CRefString& text, int which) const;
    BOOL IsEnablePopup() const;

    const CRefString& GetPrinterName() const { return m_printerName; }
    const CRefString& GetDriverName() const { return m_driverName; }
    const CRefString& GetModelID() const { return m_modelId; }
    const CRefString& GetPortName() const { return m_portName; }
    const CRefString& GetBtnWhereToBuy() const { return m_custom[kBtnWhereToBuy]; }
    const CRefString& GetBtnRemindMeLater() const { return m_custom[kBtnRemindMeLater]; }
    const CRefString& GetBtnCancel() const { return m_custom[kBtnCancel]; }

    int m_mode = 0;
    CRefString m_inkLeft;
    CRefString m_inkTankType;
    CRefString m_orderUrl;
    CRefString m_colourNotify;
    int m_thresholds[kThresholdCount] = {kDefaultThresholds[0], kDefaultThresholds[1], kDefaultThresholds[2],
                                         kDefaultThresholds[3]};
    int m_levelsParsed = 0;
    Cartridge m_cartridges[kOrderInkCount];
    WORD m_inkCodes[kOrderInkCount] = {};
    int m_levels[kOrderInkCount] = {};
    int m_levelCount = 0;
    int m_messageVariant = 2;  // 2 not known yet; the dialog sets 1 or 0

private:
    enum CustomText {
        kBtnWhereToBuy,
        kBtnRemindMeLater,
        kBtnCancel,
        kMsgMenu,
        kMsg20,
        kMsg10,
        kMsg05,
        kMsg00,
        kCustomCount
    };
    CRefString m_printerName;
    CRefString m_driverName;
    CRefString m_modelId;
    CRefString m_portName;
    CRefString m_custom[kCustomCount];
};

// The cartridge number and type text of an ink position: the module's
// string and the model's type text when the position holds its expected
// ink, replaced by the driver's ordering values "011".."014" and
// "111".."114" when set. FALSE when there is no default number.
BOOL GetCartridgeNumber(const CInkOrderInfo& info, HMODULE module, int position, CRefString& number,
                        CRefString& typeText);
