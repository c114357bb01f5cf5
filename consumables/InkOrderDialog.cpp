/*
 * Runs the ink-order dialog, from the ordering request to the button the user presses.
 * ExpInkOrderDoModal prepares the printer data, the meter classes and the bitmap module, fills
 * m_info from the request and starts the dialog; OnInitDialog then sets up the controls that the
 * template has. When the request brings no usable levels or colours, the printer is asked, and its
 * answer passes through the same text parsers of m_info as a request. The button handlers work on
 * m_info and the registry. Once the dialog object is gone, the classes are unregistered and the
 * earlier bitmap module returns.
 */
#include "InkOrderDialog.h"

#include <cwchar>
#include <new>

#include "InkOrder.h"
#include "base/LibraryLoad.h"
#include "base/Owners.h"
#include "OrderingEntries.h"
#include "controls/ControlLibrary.h"
#include "printerstatus/PrinterStatus.h"
#include "printerstatus/StatusInfo.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/ReplyBounds.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"
#include "statuscore/VqApi.h"
#include "statuscore/VqStatChannel.h"
#include "statusui/Pictures.h"

namespace {

constexpr UINT kPictureBitmap = 595;
constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 42;
constexpr UINT kBuyNowCaption = 31299;
// The second id of each pair is tried when the library has no text under the first.
constexpr UINT kHeadlineLow = 3600, kHeadlineLowOld = 3555;
constexpr UINT kHeadlineOut = 3599, kHeadlineOutOld = 3524;
constexpr UINT kLevelBarText = 4200;
constexpr UINT kGraphLabelTexts[2] = {2600, 2601};
constexpr int kMaxTanks = 12;
constexpr int kWarningLevel = 20;
// Stands in the Buy Now record for a position without a parsed level. At 252 it lies just below
// 253 to 255, the numbers that the level codes of the ink-left text turn into.
constexpr BYTE kNoLevelByte = 0xFC;
// Colour codes of the positions' default inks (cyan, magenta, yellow, black).
constexpr int kDefaultColours[kOrderInkCount] = {2, 3, 4, 1};

// Buy Now, Remind me later and Cancel enabled by mode.
struct ButtonRow {
    int mode;
    bool buy, remind, cancel;
};
// A mode without a row leaves the three buttons disabled, because OnInitDialog starts from a row
// of false values. Remind me later is off in kModeMenu and kModeAuto00, the modes for which
// OnRemindMeLaterBtn stores no threshold.
constexpr ButtonRow kButtonRows[] = {{kModeMenu, true, false, true},
                                     {kModeAuto20, true, true, true},
                                     {kModeAuto10, true, true, true},
                                     {kModeAuto05, true, true, true},
                                     {kModeAuto00, true, false, true}};

// Items that WM_CTLCOLORSTATIC paints on white like the dialog itself; a static item not named
// here keeps the system's colours. The headline is handled apart because it has its own text
// colour.
bool IsWhiteStatic(int id) {
    switch (id) {
        case kItemLevelText:
        case kItemMainMessage:
        case kItemGraphLabel1:
        case kItemGraphLabel2:
        case kItemAutoPopup:
        case kItemNumber1:
        case kItemNumber2:
            return true;
        default:
            return (id >= kItemFirstTankNumber && id < kItemFirstTankNumber + 8) ||
                   (id >= kItemFirstTankType && id < kItemFirstTankType + 8);
    }
}

// A slash separates the lines of a type text, so "A/B" becomes A and B on two lines. Other
// characters are appended one at a time.
CRefString LineBreaks(const CRefString& text) {
    CRefString result;
    for (const wchar_t* at = text; *at; ++at) {
        if (*at == L'/') result += L"\r\n";
        else result.ConcatInPlace(1, at);
    }
    return result;
}

// The command travels in wParam and the request's address in lParam. SendMessageW returns after
// the meter has handled the message, so callers can pass a request from their own stack and reuse
// it for the next tank.
LRESULT Meter(HWND meter, int command, const void* request) {
    return SendMessageW(meter, WM_USER, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(request));
}

}  // namespace

// m_previousResources is taken in the initialiser list, before the body replaces the current
// module; read any later, it would hold this dialog's own module.
CInkOrderDialog::CInkOrderDialog(HMODULE module)
    : CModelessDialog(kInkOrderTemplate), m_previousResources(CRefString::GetResourceModule()) {
    m_hModule = module;
    CRefString::SetResourceModule(module);
}

// Puts the earlier module back only while this dialog's module is still the current one, so a
// module set by other code in the meantime is not overwritten.
CInkOrderDialog::~CInkOrderDialog() {
    // The module is freed after the dialog: strings are not looked for in it again.
    if (CRefString::GetResourceModule() == m_hModule) CRefString::SetResourceModule(m_previousResources);
}

// A missing string gives an empty text, which callers take as the sign to try a fallback id or to
// leave the template's text alone.
CRefString CInkOrderDialog::ModuleString(UINT id) const {
    CRefString text;
    if (!text.LoadString(id, m_hModule)) text.Empty();
    return text;
}

void CInkOrderDialog::SetItemText(int id, const wchar_t* text) const {
    if (HWND item = Item(id)) SetWindowTextW(item, text);
}

// Works in a fixed order: the ink data first, then the message variant and the type text flags,
// then the displays and texts that depend on them.
BOOL CInkOrderDialog::OnInitDialog() {
    CFuncTrace trace(L"CInkOrderDialog::OnInitDialog");
    if (HWND picture = Item(kItemPicture)) {
        m_picture.m_hModule = GetBitmapModule() ? GetBitmapModule() : m_hModule;
        m_picture.m_nDrawWidth = kPictureWidth;
        m_picture.m_nDrawHeight = kPictureHeight;
        m_picture.Attach(picture);
        m_picture.SetBitmap(kPictureBitmap);
    }
    if (HWND headline = Item(kItemHeadline)) {
        m_headline.m_hWnd = headline;
        m_headline.m_nWeight = FW_BOLD;
        m_headline.m_nPointSize = 12;
        m_headline.m_crText = RGB(255, 0, 0);
        m_headline.ApplyFont();
    }
    if (HWND buy = Item(kItemBuyNow)) {
        m_buyNow.Attach(buy);
        static_assert(kOrderColour == RGB(255, 204, 0), "the buy-now button's amber");
        // A background brush that the button already has is kept, as overwriting the handle would
        // lose it.
        if (!m_buyNow.m_hBackBrush) m_buyNow.m_hBackBrush = CreateSolidBrush(kOrderColour);
        m_buyNow.m_strCaption = ModuleString(kBuyNowCaption);
        m_buyNow.m_nWeight = FW_BOLD;
        m_buyNow.ApplyFont();
    }

    // The request counts as data when its ink-left text was parsed and position 0 has a colour
    // code above 0. Otherwise the default ink codes are set first, because ReadCartridgeNumbers
    // matches by code; cartridge numbers can then be found even if the printer does not answer.
    BOOL haveData = m_info.m_levelsParsed && m_info.m_cartridges[0].colourCode > 0;
    if (!haveData) {
        for (int i = 0; i < kOrderInkCount; ++i) m_info.m_inkCodes[i] = kDefaultInkCodes[i];
        m_info.ReadCartridgeNumbers(m_hModule);
        haveData = ReadPrinterStatus();
    }
    trace.Print(L"Have data = %d\n", haveData);
    // Variant 2 is settled here, to 1 when the profile has ShutOffDefON = 1 under the model id and
    // to 0 otherwise. This has to come before SetupInkDisplay, which picks the level bar for 1,
    // and GetMainMessage, which leaves the message empty for a variant other than 0 and 1.
    if (m_info.m_messageVariant == 2) {
        wchar_t profile[MAX_PATH] = {};
        GetProfileFileName(profile, MAX_PATH, m_info.GetDriverName(), m_info.GetModelID(), m_info.GetPrinterName());
        m_info.m_messageVariant =
            profile[0] && GetPrivateProfileIntW(m_info.GetModelID(), L"ShutOffDefON", 0, profile) == 1 ? 1 : 0;
    }
    // Becomes 1 for a position whose type item exists in the template. SetupInkDisplay fills the
    // item by this flag, and GetMainMessage uses it to add the type to the cartridge list.
    for (int i = 0; i < kOrderInkCount; ++i) m_typeTextFlags[i] = Item(kItemFirstTankType + i) != nullptr;
    trace.Print(L"Message form = %d, type texts = %d%d%d%d\n", m_info.m_messageVariant, m_typeTextFlags[0],
                m_typeTextFlags[1], m_typeTextFlags[2], m_typeTextFlags[3]);
    // The order matters: SetupInkDisplay prepares the tank meters and sets them to level 0, then
    // SetupInkMeters sends the real levels. Swapped, the tanks would end at 0.
    SetupInkDisplay(haveData);
    SetupInkMeters(haveData);

    CRefString headline;
    // kModeMenu takes neither branch, so its headline stays empty and the item is cleared.
    if (m_info.m_mode >= kModeAuto20 && m_info.m_mode <= kModeAuto05) {
        headline = ModuleString(kHeadlineLow);
        if (headline.IsEmpty()) headline = ModuleString(kHeadlineLowOld);
    } else if (m_info.m_mode == kModeAuto00) {
        headline = ModuleString(kHeadlineOut);
        if (headline.IsEmpty()) headline = ModuleString(kHeadlineOutOld);
    }
    SetItemText(kItemHeadline, headline);
    if (Item(kItemMainMessage)) {
        CRefString message;
        m_info.GetMainMessage(m_hModule, m_typeTextFlags, message);
        trace.Print(L"Main message = %s\n", message.GetString());
        // An empty message keeps the text that the template gives the item.
        if (!message.IsEmpty()) SetItemText(kItemMainMessage, message);
    }
    if (HWND box = Item(kItemAutoPopup))
        SendMessageW(box, BM_SETCHECK, m_info.IsEnablePopup() ? BST_CHECKED : BST_UNCHECKED, 0);

    const int buttons[] = {kItemBuyNow, kItemRemindMeLater, kItemCancel};
    // Hidden while the captions change and shown again afterwards, so the user does not see them
    // being replaced.
    for (int id : buttons) ShowWindow(Item(id), SW_HIDE);
    if (!m_info.GetBtnWhereToBuy().IsEmpty()) {
        // The caption goes to the button object, which paints the button on WM_DRAWITEM, as well
        // as to the window text, so that both agree.
        m_buyNow.m_strCaption = m_info.GetBtnWhereToBuy();
        SetItemText(kItemBuyNow, m_info.GetBtnWhereToBuy());
    } else {
        SetItemText(kItemBuyNow, m_buyNow.m_strCaption);
    }
    if (!m_info.GetBtnRemindMeLater().IsEmpty()) SetItemText(kItemRemindMeLater, m_info.GetBtnRemindMeLater());
    if (!m_info.GetBtnCancel().IsEmpty()) SetItemText(kItemCancel, m_info.GetBtnCancel());
    for (int id : buttons) ShowWindow(Item(id), SW_SHOW);
    if (HWND cancel = Item(kItemCancel)) SetFocus(cancel);
    ButtonRow row{m_info.m_mode, false, false, false};
    for (const ButtonRow& known : kButtonRows)
        if (known.mode == m_info.m_mode) row = known;
    EnableWindow(Item(kItemBuyNow), row.buy);
    EnableWindow(Item(kItemRemindMeLater), row.remind);
    EnableWindow(Item(kItemCancel), row.cancel);
    return TRUE;
}

// Variant 1 with a level bar in the template sets up the bar and its texts and returns before the
// meters and tanks. Otherwise the bar is hidden and each kind of control found in the template is
// prepared; several kinds can be present together.
void CInkOrderDialog::SetupInkDisplay(BOOL haveData) {
    m_levelBar.Attach(Item(kItemLevelBar));
    CRefString number;
    if (m_info.m_messageVariant == 1 && m_levelBar.m_hWnd) {
        m_levelBar.m_crFill = RGB(0, 255, 0);
        m_levelBar.m_crBack = RGB(255, 255, 255);
        m_levelBar.m_nMin = 0;
        m_levelBar.m_nMax = 100;
        m_levelBar.m_nValue = 0;
        m_levelBar.m_nDirection = 0;
        GetClientRect(m_levelBar.m_hWnd, &m_levelBar.m_rcClient);
        m_levelBar.Recalc(TRUE);
        if (m_info.GetCartridgeText(0, number, CInkOrderInfo::kNumber)) SetItemText(kItemNumber2, number);
        const CRefString text = ModuleString(kLevelBarText);
        if (!text.IsEmpty()) SetItemText(kItemLevelText, text);
        for (int id : {kItemGraphPlace, kItemGraphLabel1, kItemGraphLabel2}) ShowWindow(Item(id), SW_HIDE);
        return;
    }
    if (m_levelBar.m_hWnd) ShowWindow(m_levelBar.m_hWnd, SW_HIDE);
    if (Item(kItemGraphPlace)) {
        m_graph.m_hModule = m_hModule;
        m_graph.Create(m_hWnd);
        for (int i = 0; i < 2; ++i) {
            HWND label = Item(kItemGraphLabel1 + i);
            if (!label) continue;
            m_graphLabels[i].m_hWnd = label;
            m_graphLabels[i].m_bBold = TRUE;
            m_graphLabels[i].ApplyFont();
            const CRefString text = ModuleString(kGraphLabelTexts[i]);
            if (!text.IsEmpty()) SetItemText(kItemGraphLabel1 + i, text);
        }
        if (m_info.GetCartridgeText(0, number, CInkOrderInfo::kNumber)) SetItemText(kItemNumber2, number);
    }
    if (HWND meter = Item(kItemSingleMeter)) {
        InkMeterSetup setup{1, m_hModule};
        Meter(meter, kMeterSingleSetup, &setup);
        if (m_info.GetCartridgeText(0, number, CInkOrderInfo::kNumber)) SetItemText(kItemNumber1, number);
    }
    // Takes the number of position 1 and writes it to the same item that the graph branch fills
    // from position 0. In a template with both controls, position 1 wins when it has a number.
    if (HWND meter = Item(kItemCartridgeMeter)) {
        InkMeterSetup setup{4, m_hModule};
        Meter(meter, kMeterCartridgeSetup, &setup);
        if (m_info.GetCartridgeText(1, number, CInkOrderInfo::kNumber)) SetItemText(kItemNumber2, number);
    }
    // Tank items have consecutive ids, and the first missing one ends the loop. Items and levels
    // count from 0 but the meter's slot from 1: the second tank has k = 1, slot 2 and levels[1].
    for (int k = 0; k < kMaxTanks; ++k) {
        HWND meter = Item(kItemFirstTank + k);
        if (!meter) break;
        const int n = k + 1;
        InkMeterRequest request{};
        request.module = m_hModule;
        request.slot = n;
        request.scale = 100;
        request.flagA = 0;
        request.flagB = -1;
        // Tanks past the fourth have no cartridge entry, so their kind is -1 here and 0 in the
        // branch without data.
        if (haveData) request.kind = n <= kOrderInkCount ? m_info.m_cartridges[n - 1].colourCode : -1;
        else request.kind = n <= kOrderInkCount ? kDefaultColours[n - 1] : 0;
        Meter(meter, kMeterTankSetup, &request);
        request.kind = 0;
        request.levels[n - 1] = 0;
        Meter(meter, kMeterTankLevel, &request);
        // The text is emptied when the position has no number, so a tank does not show the number
        // of the one before it.
        m_info.GetCartridgeText(n - 1, number, CInkOrderInfo::kNumber);
        SetItemText(kItemFirstTankNumber + k, number);
        CRefString typeText;
        if (n <= kOrderInkCount && m_typeTextFlags[n - 1] &&
            m_info.GetCartridgeText(n - 1, typeText, CInkOrderInfo::kTypeText))
            SetItemText(kItemFirstTankType + k, LineBreaks(typeText));
    }
}

// One request serves the tanks in turn. With data, the flags are reset on each pass while the
// levels of earlier tanks stay: at k = 2 it carries positions 0, 1 and 2. Without data each tank
// just gets the special command with both flags 0.
void CInkOrderDialog::SetupInkMeters(BOOL haveData) {
    InkMeterRequest request{};
    request.kind = 4;
    request.module = m_hModule;
    for (int k = 0; k < kMaxTanks; ++k) {
        HWND meter = Item(kItemFirstTank + k);
        if (!meter) break;
        if (!haveData) {
            Meter(meter, kMeterTankSpecial, &request);
            continue;
        }
        request.flagA = request.flagB = 0;
        // From the fifth tank on this is -1, which leads to neither the empty nor the warning
        // command below.
        const int level = m_info.GetInkLevel(k);
        request.levels[k] = level;
        // Numbers in this range are states, not percentages, so the meter gets 100 as the level
        // and flagB = 1 to mark it. flagA tells kInkLevelCheck (0) from the others (1).
        if (level >= kInkLevelCheck && level <= kInkLevelNotAvailable) {
            request.levels[k] = 100;
            request.flagB = 1;
            request.flagA = level == kInkLevelCheck ? 0 : 1;
            Meter(meter, kMeterTankSpecial, &request);
            continue;
        }
        Meter(meter, kMeterTankLevel, &request);
        // A level of 0 adds the empty command and 1 to 19 the warning; from 20 up the level is
        // shown alone.
        if (level == 0) {
            Meter(meter, kMeterTankEmpty, nullptr);
        } else if (level > 0 && level < kWarningLevel) {
            request.flagA = 1;
            Meter(meter, kMeterTankWarning, &request);
        }
    }
}

BOOL CInkOrderDialog::CheckModelID(const wchar_t* printerName) {
    CFuncTrace trace(L"CInkOrderDialog::CheckModelID");
    if (!HasText(printerName) || m_info.GetModelID().IsEmpty()) return FALSE;
    CVqApi vq;
    if (!vq.IsEnable()) {
        trace.Print(L"VQAPI is not enabled\n");
        return FALSE;
    }
    // The :: is needed because the member of the same name hides the global function here. A
    // result other than 1 counts as no match.
    return ::CheckModelID(printerName, m_info.GetModelID()) == 1;
}

// Takes the first status channel that opens and hands the answer to m_info as the texts a request
// would carry. FALSE can come late: when the level count is not four, the ink codes and colours in
// m_info are already the printer's.
BOOL CInkOrderDialog::ReadPrinterStatus() {
    CFuncTrace trace(L"CInkOrderDialog::ReadPrinterStatus");
    const CRefString printer = m_info.GetPrinterName();
    if (!CheckModelID(printer)) return FALSE;
    CVqStatChannel channel(VQ_KIND_PRINTER, printer);
    if (!channel.IsEnable()) return FALSE;
    // Every status channel of the library, not only the one-shot's three:
    // one that is not offered or does not open leaves the next to try.
    bool opened = false;
    for (int i = 0; CVqApiChannel::EnumStatusChannel(i) && !opened; ++i)
        opened = channel.SelectChannel(CVqApiChannel::EnumStatusChannel(i), kVqStatusMode) == 1 &&
                 channel.OpenChannel() > 0;
    if (!opened) return FALSE;
    const int read = channel.GetPrinterStatus();
    // Noted before the channel is closed; CreateStatusObject below gets both along with the reply.
    const DWORD channelId = channel.GetSelectedChannel();
    const WORD mode = channel.GetSelectedMode();
    channel.CloseChannel();
    const int size = channel.GetReplySize();
    trace.Print(L"Status read = %d, size = %d\n", read, size);
    // The size is bounded before the cast below, where a negative value would turn into a huge
    // allocation.
    if (read != 1 || size <= 0 || size > kPrinterReplyMax) return FALSE;
    BYTE* reply = new (std::nothrow) BYTE[static_cast<size_t>(size) + 1]();
    if (!reply) return FALSE;
    const int copied = channel.CopyReply(reply, size);
    CStatusInfo factory;
    CPrinterStatus* status =
        factory.CreateStatusObject(channelId, reply, copied, 0, mode & kVqRemoteMode ? kVqRemoteMode : 0, 0);
    delete[] reply;
    StatusReplyRecord record{};
    const bool got = status && status->GetStatusData(&record);
    delete status;
    if (!got) return FALSE;

    // Colours are joined as two-digit decimals, the form ParseNotifyCodes reads: 2, 3, 4 and 1
    // give "02030401". An ink code that maps to 0 ends the read.
    CRefString colours;
    for (int i = 0; i < kOrderInkCount; ++i) {
        m_info.m_inkCodes[i] = record.inkCodes[i];
        const int colour = MapInkTankType(record.inkCodes[i]);
        if (colour == 0) return FALSE;
        CRefString part;
        part.Format(L"%02d", colour);
        colours += part;
    }
    // Waits until the four codes are stored, since a cartridge number is found by comparing them
    // with the expected inks.
    m_info.ReadCartridgeNumbers(m_hModule);
    m_info.m_colourNotify = colours;
    m_info.ParseNotifyCodes();
    if (record.inkLevelCount != kOrderInkCount) return FALSE;
    CRefString levels;
    for (int i = 0; i < kOrderInkCount; ++i) {
        CRefString part;
        // Hexadecimal, unlike the colours: level 100 is written "64", and ParseInkRemain turns it
        // back into 6 * 16 + 4 = 100.
        part.Format(L"%02X", record.inkLevels[i]);
        levels += part;
    }
    m_info.m_inkLeft = levels;
    m_info.ParseInkRemain();
    return TRUE;
}

bool CInkOrderDialog::OpenPrinterKey(RegKeyWrapper& key) const {
    wchar_t path[MAX_PATH] = {};
    // A printer that is not found ends here, because an empty path would open the user's root key
    // instead.
    if (GetTargetPrnKey(m_info.GetPrinterName(), MonitorTargets::Local, path, MAX_PATH) != 0) return false;
    return key.Open(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS);
}

// Builds a record from the levels held in m_info, without asking the printer again, and turns it
// into the ink status part of the address.
void CInkOrderDialog::OnBuyNowBtn() {
    CFuncTrace trace(L"CInkOrderDialog::OnBuyNowBtn");
    StatusReplyRecord record{};
    record.inkLevelCount = kOrderInkCount;
    for (int i = 0; i < kOrderInkCount; ++i)
        record.inkLevels[i] = i < m_info.m_levelCount ? static_cast<BYTE>(m_info.m_levels[i]) : kNoLevelByte;
    CRefString inkStatus;
    CPrinterStatus::GetInkStatusURL(inkStatus, &record, 1);
    OpenBuyNowURL(Item(kItemBuyNow), inkStatus);
}

// Stores the next lower step. GetMainMessage counts thresholds from kModeAuto20, this handler from
// kModeMenu, one entry further: with thresholds 20, 10, 5 and 0, kModeAuto20 stores 10 and
// kModeAuto05 stores 0. kModeAuto00 is left out because its index would pass the last entry.
void CInkOrderDialog::OnRemindMeLaterBtn() {
    CFuncTrace trace(L"CInkOrderDialog::OnRemindMeLaterBtn");
    m_info.ReadBorderLine();
    RegKeyWrapper key;
    if (OpenPrinterKey(key) && m_info.m_mode >= kModeAuto20 && m_info.m_mode <= kModeAuto05) {
        const DWORD lowered = static_cast<DWORD>(m_info.m_thresholds[m_info.m_mode - kModeMenu]);
        // The four positions get the same value, whichever ink caused the dialog.
        for (const wchar_t* name : {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4"})
            key.SetDword(name, lowered);
        trace.Print(L"InkOrderLevel = %u\n", static_cast<unsigned>(lowered));
    }
    key.Close();
    SaveEnablePopup();
    End();
}

// Also the path of WM_CLOSE, so closing the window switches ordering pop-ups off just as the
// button does.
void CInkOrderDialog::OnCancelBtn() {
    CFuncTrace trace(L"CInkOrderDialog::OnCancelBtn");
    SaveEnablePopup();
    RegKeyWrapper key;
    if (OpenPrinterKey(key)) key.SetDword(L"InkOrderDisable", 1);
    key.Close();
    End();
}

// Without the check box in the template the stored choice stays as it is. The value written here
// is the one IsEnablePopup reads first, so from then on it outranks the driver's own setting.
void CInkOrderDialog::SaveEnablePopup() {
    HWND box = Item(kItemAutoPopup);
    const CRefString keyPath = StatusProfile().printerInfo.Snapshot().currentUserKey;
    // Without a monitoring key the path would name the user's root key.
    if (!box || keyPath.IsEmpty()) return;
    RegKeyWrapper key(HKEY_CURRENT_USER, keyPath, FALSE, KEY_ALL_ACCESS);
    if (key.IsOpen())
        key.SetDword(L"IoEnablePopup", SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
}

// IDCANCEL is 2, the same number ExpInkOrderDoModal returns when it cannot run the dialog.
void CInkOrderDialog::End() {
    EndRun(IDCANCEL);
}

INT_PTR CInkOrderDialog::DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kItemBuyNow: OnBuyNowBtn(); break;
                case kItemRemindMeLater: OnRemindMeLaterBtn(); break;
                case kItemCancel: OnCancelBtn(); break;
                default: break;
            }
            return TRUE;
        case WM_DRAWITEM:
            if (wParam == kItemBuyNow) m_buyNow.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_CLOSE: OnCancelBtn(); return 0;
        // For the colour messages a dialog procedure returns the brush itself. Stock brushes
        // belong to the system and need no deletion.
        case WM_CTLCOLORDLG:
            return reinterpret_cast<HWND>(lParam) == m_hWnd ? reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH))
                                                            : 0;
        case WM_CTLCOLORSTATIC: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (id == kItemHeadline) {
                SetTextColor(reinterpret_cast<HDC>(wParam), m_headline.m_crText);
                // Without the transparent mode the text would be drawn on a box of the device
                // context's background colour over the white brush.
                SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            }
            if (IsWhiteStatic(id)) {
                SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            }
            return 0;
        }
        default: return 0;
    }
}

// Null arguments return before anything is registered or loaded, so that path has nothing to undo.
int ExpInkOrderDoModal(HMODULE module, const InkOrderExpInfo* info) {
    CFuncTrace trace(L"ExpInkOrderDoModal");
    if (!module || !info) return 2;
    // The classes must exist before the dialog is created, as a dialog template naming an unknown
    // window class fails to open.
    RegisterInkMeterClasses(module);
    CBaseInfo& printer = StatusProfile().printerInfo;
    // Comes before the two uses of the printer's snapshot: the bitmap path just below, and the
    // registry key under which the pop-up choice is read and saved.
    printer.SetPrinterInformation(info->printerName, info->driverName, info->portName, info->modelId, nullptr, nullptr,
                                  nullptr);
    const CRefString bitmapPath = printer.Snapshot().bmpDllPath;
    HMODULE previousBitmaps = GetBitmapModule();
    const ModuleOwner bitmaps(bitmapPath.IsEmpty() ? nullptr : LoadLibraryByFullPath(bitmapPath));
    // If no bitmap library is loaded, the module current before stays in use and nothing has to be
    // restored.
    if (bitmaps) SetBitmapModule(bitmaps.get());
    int result = 2;
    {
        // The inner block destroys the dialog before its meter classes are unregistered and its
        // bitmap module is released. m_info is filled before DoModal because OnInitDialog already
        // reads it.
        CInkOrderDialog dialog(module);
        if (dialog.m_info.ReBuildOrderInfo(module, info)) result = static_cast<int>(dialog.DoModal());
        trace.Print(L"Result = %d\n", result);
    }
    UnregisterInkMeterClasses(module);
    // The module current before is current again before this one goes.
    if (bitmaps) SetBitmapModule(previousBitmaps);
    return result;
}
