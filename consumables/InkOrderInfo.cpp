/*
 * Turns the texts of an ordering request into the ink codes, levels, colours and cartridge names
 * that the dialog shows, and composes its main message. ReBuildOrderInfo stores the request and
 * then runs the readers and parsers in the order they depend on each other. The dialog calls the
 * same parsers again after it has read the printer's status, so both sources end in the same
 * members. Settings of the driver's ordering key take precedence over strings of the resource
 * library.
 */
#include "InkOrderInfo.h"

#include <cwchar>
#include <cwctype>
#include <initializer_list>

#include "inknames/PrnInkInfo.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/RegKey.h"

namespace {

// A position's expected ink, the string of its cartridge number and the
// cartridge kind of its type text.
struct CartridgeRow {
    WORD inkCode;
    UINT numberString;
    int kind;
};
constexpr CartridgeRow kCartridgeRows[kOrderInkCount] = {{3, 31400, 2}, {4, 31401, 3}, {5, 31402, 4}, {1, 31403, 0}};

constexpr DWORD kValueBytes = 260;
constexpr DWORD kBorderLineBytes = 256;
constexpr UINT kMessageFormString = 31101;
constexpr UINT kVariant1Messages = 31250;
constexpr UINT kVariant0Messages = 31600;
constexpr UINT kBuyButtonName = 31081;
constexpr UINT kRemindButtonName = 31082;
// The limit outside the automatic modes: an ink below 100 is listed, a full one is not.
constexpr int kNoThreshold = 100;

// The order is that of the indices into m_custom. The five messages must follow the order of the
// modes, since GetMainMessage adds the mode's distance from kModeMenu to kMsgMenu.
const wchar_t* const kCustomNames[] = {L"Custom_BtnWhereToBuy", L"Custom_BtnRemindMeLater", L"Custom_BtnCancel",
                                       L"Custom_MsgMenu",       L"Custom_Msg20",            L"Custom_Msg10",
                                       L"Custom_Msg05",         L"Custom_Msg00"};

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// One level of the ink-left text: a level code or two hexadecimal digits.
int LevelOf(wchar_t first, wchar_t second) {
    const wchar_t pair[3] = {first, second, 0};
    // The letter codes are tested before the digits and cannot be mistaken for a number, as each
    // contains a letter that is no hexadecimal digit. Case does not matter.
    if (_wcsicmp(pair, L"NA") == 0) return 255;
    if (_wcsicmp(pair, L"RE") == 0 || _wcsicmp(pair, L"WE") == 0) return 254;
    if (_wcsicmp(pair, L"CI") == 0) return 253;
    const int high = HexDigit(first), low = HexDigit(second);
    // "64" gives 6 * 16 + 4 = 100. A bad first character gives 0, and a bad second one leaves the
    // first digit alone, so "5x" is 5.
    if (high < 0) return 0;
    return low < 0 ? high : high * 16 + low;
}

CRefString ModuleString(UINT id, HMODULE module) {
    CRefString text;
    if (!text.LoadString(id, module)) text.Empty();
    return text;
}

}  // namespace

// Null texts become empty ones. The driver name must be stored before the border line and custom
// texts are read from its key, and SetInkCode must run before ReadCartridgeNumbers, which compares
// the codes.
BOOL CInkOrderInfo::ReBuildOrderInfo(HMODULE module, const InkOrderExpInfo* info) {
    CFuncTrace trace(L"CInkOrderInfo::ReBuildOrderInfo");
    if (!module || !info) return FALSE;
    auto text = [](const wchar_t* value) { return CRefString(value ? value : L""); };
    m_mode = info->mode;
    m_printerName = text(info->printerName);
    m_driverName = text(info->driverName);
    m_portName = text(info->portName);
    m_modelId = text(info->modelId);
    m_inkTankType = text(info->inkTankType);
    m_orderUrl = text(info->orderUrl);
    m_colourNotify = text(info->colourNotify);
    m_inkLeft = text(info->inkLeft);
    trace.Print(L"OderFlag = %d\n", m_mode);
    trace.Print(L"PrinterName = %s, DriverName = %s, PortName = %s, ModelID = %s\n", m_printerName.GetString(),
                m_driverName.GetString(), m_portName.GetString(), m_modelId.GetString());
    trace.Print(L"InkTankType = %s\n", m_inkTankType.GetString());
    trace.Print(L"OrderURL = %s\n", m_orderUrl.GetString());
    trace.Print(L"NotifyCode = %s\n", m_colourNotify.GetString());
    trace.Print(L"InkRemain = %s\n", m_inkLeft.GetString());
    ReadBorderLine();
    ReadCustomTexts();
    SetInkCode(info->inkCodes);
    ReadCartridgeNumbers(module);
    ParseInkRemain();
    ParseNotifyCodes();
    return TRUE;
}

// When the ordering key does not open, the thresholds keep the values they have. The dialog calls
// this again for Remind me later, to use the setting of that moment.
void CInkOrderInfo::ReadBorderLine() {
    CFuncTrace trace(L"CInkOrderInfo::ReadBorderLine");
    COrderingKey key(m_driverName);
    if (key.IsOpen()) ParseBorderLine(key.Text(L"BorderLine", kBorderLineBytes), m_thresholds);
    trace.Print(L"BorderLine = %d, %d, %d, %d\n", m_thresholds[0], m_thresholds[1], m_thresholds[2], m_thresholds[3]);
}

void CInkOrderInfo::ReadCustomTexts() {
    CFuncTrace trace(L"CInkOrderInfo::ReadCustomTexts");
    COrderingKey key(m_driverName);
    // Without the key the texts are emptied, which makes the users of m_custom fall back to the
    // resource library or the template.
    for (int i = 0; i < kCustomCount; ++i) m_custom[i] = key.IsOpen() ? key.Text(kCustomNames[i]) : CRefString();
    trace.Print(L"BtnWhereToBuy = %s, BtnRemindMeLater = %s, BtnCancel = %s\n", m_custom[kBtnWhereToBuy].GetString(),
                m_custom[kBtnRemindMeLater].GetString(), m_custom[kBtnCancel].GetString());
}

void CInkOrderInfo::SetInkCode(const wchar_t* inkCodeText) {
    CFuncTrace trace(L"CInkOrderInfo::SetInkCode");
    // Pairs missing from the text stay 0, a code that no row of kCartridgeRows expects, so such a
    // position gets no cartridge number.
    int codes[kOrderInkCount] = {};
    ParseDecimalPairs(inkCodeText, codes, kOrderInkCount);
    for (int i = 0; i < kOrderInkCount; ++i) {
        m_inkCodes[i] = static_cast<WORD>(codes[i]);
        trace.Print(L"InkCode[%d] = %d\n", i, m_inkCodes[i]);
    }
}

void CInkOrderInfo::ReadCartridgeNumbers(HMODULE module) {
    CFuncTrace trace(L"CInkOrderInfo::ReadCartridgeNumbers");
    for (int position = 0; position < kOrderInkCount; ++position) {
        CRefString number, typeText;
        // The first position that fails ends the loop, and it and the later ones keep the texts
        // they had.
        if (!GetCartridgeNumber(*this, module, position, number, typeText)) break;
        m_cartridges[position].number = number;
        m_cartridges[position].typeText = typeText;
        trace.Print(L"Cartridge[%d] = %s, %s\n", position, number.GetString(), typeText.GetString());
    }
}

void CInkOrderInfo::ParseInkRemain() {
    m_levelCount = 0;
    if (m_inkLeft.IsEmpty()) {
        for (int& level : m_levels) level = 0;
        return;
    }
    const wchar_t* text = m_inkLeft;
    const int length = m_inkLeft.GetLength();
    // Two characters make one level; an odd last character is ignored, as is text after the fourth
    // pair. "64320A" gives 100, 50 and 10 with a count of 3, and the count tells OnBuyNowBtn which
    // positions were read.
    for (int at = 0; at + 2 <= length && m_levelCount < kOrderInkCount; at += 2)
        m_levels[m_levelCount++] = LevelOf(text[at], text[at + 1]);
    m_levelsParsed = 1;
}

void CInkOrderInfo::ParseNotifyCodes() {
    int codes[kOrderInkCount] = {};
    const int read = ParseDecimalPairs(m_colourNotify, codes, kOrderInkCount);
    // Positions beyond the pairs read keep their colour code. The code of position 0 decides in
    // OnInitDialog whether the request has usable data.
    for (int i = 0; i < read; ++i) m_cartridges[i].colourCode = codes[i];
}

int CInkOrderInfo::GetInkLevel(int position) const {
    return position >= 0 && position < kOrderInkCount ? m_levels[position] : -1;
}

// The text is emptied first, so after FALSE the caller holds an empty text and not an older one.
BOOL CInkOrderInfo::GetCartridgeText(int position, CRefString& text, int which) const {
    text.Empty();
    if (position < 0 || position >= kOrderInkCount) return FALSE;
    text = which == kTypeText ? m_cartridges[position].typeText : m_cartridges[position].number;
    return !text.IsEmpty();
}

BOOL CInkOrderInfo::IsEnablePopup() const {
    const CRefString keyPath = StatusProfile().printerInfo.Snapshot().currentUserKey;
    if (keyPath.IsEmpty()) return FALSE;  // not the user's root key
    RegKeyWrapper key(HKEY_CURRENT_USER, keyPath, FALSE, KEY_READ);
    if (!key.IsOpen()) return FALSE;
    // The user's own choice comes first. When it is absent, the driver's EnablePopup decides, and
    // without an ordering key the answer is no.
    DWORD value = key.QueryDwordOrNone(L"IoEnablePopup");
    if (value == static_cast<DWORD>(-1)) {
        COrderingKey ordering(m_driverName);
        value = ordering.IsOpen() ? ordering.Number(L"EnablePopup") : 0;
    }
    return value == 1;
}

// Lists the inks that are due, then picks a message text and fills it with the list, the button
// names and the printer name as mode, variant and form demand. FALSE leaves the message empty.
BOOL CInkOrderInfo::GetMainMessage(HMODULE module, const int (&typeTextFlags)[kOrderInkCount],
                                   CRefString& message) const {
    CFuncTrace trace(L"CInkOrderInfo::GetMainMessage");
    message.Empty();
    // Each automatic mode has its own threshold, counted from kModeAuto20 at index 0.
    const int limit = m_mode >= kModeAuto20 && m_mode <= kModeAuto00 ? m_thresholds[m_mode - kModeAuto20] : kNoThreshold;
    CRefString list(L"\r\n");
    // With a limit of 10, levels 5, 0, 60 and 254 list the first two; state numbers from 253 up
    // stay out. The separate test for 0 keeps an empty ink listed even when the limit is 0.
    for (int i = 0; i < kOrderInkCount; ++i) {
        // A listed ink has its line even when no cartridge number was found.
        if (!(m_levels[i] < limit || m_levels[i] == 0)) continue;
        list += m_cartridges[i].number;
        if (typeTextFlags[i] == 1 && !m_cartridges[i].typeText.IsEmpty()) {
            list += L" ";
            list += m_cartridges[i].typeText;
        }
        list += L"\r\n";
    }
    trace.Print(L"Mode = %d, BorderLine = %d, CartridgeList = %s\n", m_mode, limit, list.GetString());
    const CRefString formText = ModuleString(kMessageFormString, module);
    // A text longer than eight characters is not taken as a form number. Forms other than 1 and 3
    // end without a message.
    const int form = formText.GetLength() <= 8 ? _wtoi(formText) : 0;
    if (form != 1 && form != 3) return FALSE;
    if (m_mode < kModeMenu || m_mode > kModeAuto00) return FALSE;
    if (m_messageVariant != 0 && m_messageVariant != 1) return TRUE;

    // The mode's distance from kModeMenu selects both the custom text and the string id: at
    // distance 1 the fallback is 31251 for variant 1 and 31601 for variant 0.
    CRefString templateText = m_custom[kMsgMenu + (m_mode - kModeMenu)];
    if (templateText.IsEmpty())
        templateText = ModuleString((m_messageVariant == 1 ? kVariant1Messages : kVariant0Messages) + (m_mode - kModeMenu),
                                    module);
    CRefString buy = m_custom[kBtnWhereToBuy];
    if (buy.IsEmpty()) buy = ModuleString(kBuyButtonName, module);
    CRefString remind = m_custom[kBtnRemindMeLater];
    if (remind.IsEmpty()) remind = ModuleString(kRemindButtonName, module);
    trace.Print(L"Form = %d, Variant = %d, Template = %s\n", form, m_messageVariant, templateText.GetString());

    // These pointers refer to the string objects above, which must stay unchanged until
    // FillPlaceholders has run.
    const wchar_t* b1 = buy;
    const wchar_t* b2 = remind;
    const wchar_t* s = list;
    const wchar_t* p = m_printerName;
    const wchar_t* texts[4] = {};
    int count = 0;
    // The longest order below has four texts, exactly what the array holds.
    auto take = [&](std::initializer_list<const wchar_t*> order) {
        for (const wchar_t* text : order) texts[count++] = text;
    };
    // The order handed over has to suit the message text chosen above. In kModeAuto00, variant 1
    // passes the button name first for form 1 and the list first for form 3. Variant 0 adds the
    // printer name for form 1 only, and the reminder name appears just in the modes that enable
    // that button.
    if (m_mode == kModeMenu) {
        if (m_messageVariant == 1) take({b1, s});
        else if (form == 1) take({b1, p});
        else take({b1});
    } else if (m_mode == kModeAuto00) {
        if (m_messageVariant == 1) form == 1 ? take({b1, s}) : take({s, b1});
        else if (form == 1) take({s, b1, p});
        else take({s, b1});
    } else {
        if (m_messageVariant == 1) form == 1 ? take({b1, s, b2}) : take({s, b1, b2});
        else if (form == 1) take({s, b1, p, b2});
        else take({s, b1, b2});
    }
    message = FillPlaceholders(templateText, texts, count);
    return TRUE;
}

// Finds the number and type text of one position. The position's ink code must be the expected one
// and the library must have a default number, even when the driver's own number then replaces it.
BOOL GetCartridgeNumber(const CInkOrderInfo& info, HMODULE module, int position, CRefString& number,
                        CRefString& typeText) {
    number.Empty();
    typeText.Empty();
    if (!module || position < 0 || position >= kOrderInkCount) return FALSE;
    const CartridgeRow& row = kCartridgeRows[position];
    if (info.m_inkCodes[position] != row.inkCode) return FALSE;
    const CRefString defaultNumber = ModuleString(row.numberString, module);
    if (defaultNumber.IsEmpty()) return FALSE;
    wchar_t vertical[kVerticalTypeChars] = {};
    CPrnInkInfo names(module);
    const CRefString defaultType =
        names.GetVifInkInfoVertical(info.GetPrinterName(), row.kind, vertical) ? CRefString(vertical) : CRefString();

    COrderingKey key(info.GetDriverName());
    CRefString valueName;
    // Value names count positions from 1: position 0 reads "011" for the number and "111" for the
    // type.
    valueName.Format(L"01%d", position + 1);
    const CRefString ownNumber = key.IsOpen() ? key.Text(valueName, kValueBytes) : CRefString();
    if (ownNumber.IsEmpty()) {
        number = defaultNumber;
        typeText = defaultType;
        return TRUE;
    }
    // A number from the driver takes its type from the driver too, even an empty one; the default
    // type would belong to a different cartridge.
    number = ownNumber;
    valueName.Format(L"11%d", position + 1);
    typeText = key.Text(valueName, kValueBytes);
    return TRUE;
}
