/*
 * Drives the row of ink meters with their labels, note and cartridge information button.
 * Initialize sets up the meters with starting cartridge types. SetViewStatus then turns each
 * status record into messages to the meter controls: new types if they changed, then levels, then
 * warnings and last errors. m_request is the shared message body, reused and partly overwritten by
 * nearly every step, so the order of the assignments and sends matters. ShowWindow and Enable
 * choose and gray the items according to the dialog type and to whether the ink data is usable.
 */
#include "StatusViews.h"

#include <algorithm>
#include <cstring>

#include "inknames/PrnInkInfo.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"

namespace {

// The status number whose cartridge information cannot be asked.
constexpr int kStatusNoInkInfo = 16;
// The types assumed until a status brings other codes.
const WORD kFirstTankTypes[kInkTanks] = {3, 4, 5, 1};
constexpr INT32 kWhiteBackground = 0xFFFFFF;

// One row of the condition tables: the bit of an ink's group, what its
// meter is told, and whether with the request (flagA then the value).
struct ConditionRow {
    // Each tank has four bits, and this is the bit within them: 0x20 in the status is bit 2 of
    // tank 1.
    DWORD bit;
    int command;
    bool withRequest;
    INT32 flagA;
};
// Walked in this order for every ink.
const ConditionRow kWarningRows[] = {
    {2, kMeterScaledWarning, true, 0},
    {1, kMeterScaledWarning, true, 0},
};
// A tank with several bits set gets one message per matching row, so the later row has the last
// word: bits 2 and 1 together send kMeterScaledSpecial and then kMeterScaledError.
const ConditionRow kErrorRows[] = {
    {2, kMeterScaledSpecial, true, 1},
    {4, kMeterScaledSpecial, true, 1},
    {1, kMeterScaledError, false, 0},
    {8, kMeterScaledSpecial, true, 0},
};

// Three level values are codes rather than percentages and must not be drawn as amounts.
bool LevelAvailable(BYTE level) {
    return level != kInkLevelNotAvailable && level != kInkLevelReplace && level != kInkLevelCheck;
}

}  // namespace

CInkTankView::CInkTankView() {
    memcpy(m_tankTypes, kFirstTankTypes, sizeof m_tankTypes);
}

BOOL CInkTankView::Initialize(HWND dialog, HMODULE module, const void* extra) {
    CStatusViewBase::Initialize(dialog, module, extra);
    if (extra) m_printerName = static_cast<const LayoutExtra*>(extra)->printer.printerName;
    m_request = InkMeterRequest{};
    m_request.module = module;
    memcpy(m_tankTypes, kFirstTankTypes, sizeof m_tankTypes);
    SetTankTypes(dialog, m_tankTypes);
    // SetTankTypes leaves the last tank's type in kind, so it is cleared before the levels are
    // sent.
    m_request.kind = 0;
    for (int tank = 0; tank < kInkTanks; ++tank) Send(tank, kMeterScaledLevel, &m_request);
    SetLabels();
    SetWindowTextW(Item(kItemInkNote), L"");
    // MeasureBand puts its result in m_rcSize. The taller detail band is measured first and copied
    // away, leaving the ordinary one in place.
    MeasureBand(kMarkerSupportEnd, kMarkerInkDetailEnd);
    m_rcDetail = m_rcSize;
    MeasureBand(kMarkerSupportEnd, kMarkerInkEnd);
    return TRUE;
}

void CInkTankView::Terminate() { UnregisterInkMeterClasses(CRefString::GetResourceModule()); }

void CInkTankView::Send(int tank, int command, const InkMeterRequest* request) const {
    // The request is passed by address, sometimes that of a local copy. SendMessageW waits for the
    // control to handle it, so the address stays valid; a posted message would not allow that.
    SendMessageW(Item(kItemMeter + tank), WM_USER, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(request));
}

void CInkTankView::SetLabels() {
    CPrnInkInfoEx names(m_printerName, m_hModule);
    for (int tank = 0; tank < kInkTanks; ++tank) {
        CRefString label;
        names.GetVerticalInkName(m_tankTypes[tank], tank, label);
        SetWindowTextW(Item(kItemInkLabel + tank), label);
    }
}

void CInkTankView::SetTankTypes(HWND, const WORD types[kInkTanks]) {
    for (int tank = 0; tank < kInkTanks; ++tank) {
        m_request.kind = MapInkTankType(types[tank]);
        // Slots count from 1 while tanks count from 0.
        m_request.slot = tank + 1;
        m_request.scale = 100;
        m_request.flagA = 0;
        m_request.flagB = -1;
        // The background message carries its color in kind, so it gets a copy and m_request keeps
        // the tank type for the setup message.
        InkMeterRequest background = m_request;
        background.kind = kWhiteBackground;
        Send(tank, kMeterOpaque, &background);
        Send(tank, kMeterScaledSetup, &m_request);
    }
}

std::vector<int> CInkTankView::BandItems() const {
    std::vector<int> items;
    for (int tank = 0; tank < kInkTanks; ++tank) items.push_back(kItemMeter + tank);
    for (int tank = 0; tank < kInkTanks; ++tank) items.push_back(kItemInkLabel + tank);
    items.insert(items.end(), {kItemInkText, kItemInkDetailText, kItemInkInfoButton, kItemInkNote});
    return items;
}

BOOL CInkTankView::Enable(BOOL flag) {
    const BOOL previous = CStatusViewBase::Enable(flag);
    // Disabling resets the meters at once. Enabling sends them nothing; their levels come back
    // with the next status.
    if (!flag) {
        m_request.flagA = 0;
        for (int tank = 0; tank < kInkTanks; ++tank) Send(tank, kMeterScaledSpecial, &m_request);
    }
    // Graying always applies, but the texts are enabled only while the ink data is usable, so a
    // missing record is not hidden by enabling the view.
    if (!flag || m_bActive) {
        SetItemEnabled(TextItem(), flag);
        for (int tank = 0; tank < kInkTanks; ++tank) SetItemEnabled(kItemInkLabel + tank, flag);
    }
    return previous;
}

BOOL CInkTankView::ShowWindow(BOOL flag) {
    const BOOL previous = CStatusViewBase::ShowWindow(flag);
    // Assumes usable data until the next status decides, which lets an Enable that follows take
    // effect.
    m_bActive = flag;
    for (int tank = 0; tank < kInkTanks; ++tank) {
        SetItemShown(kItemMeter + tank, flag);
        SetItemShown(kItemInkLabel + tank, flag);
    }
    if (m_type == kDialogDetail) {
        SetItemShown(kItemInkDetailText, flag);
        SetItemShown(kItemInkInfoButton, flag);
        SetItemShown(kItemInkNote, TRUE);
        SetItemShown(kItemInkText, FALSE);
    } else {
        SetItemShown(kItemInkDetailText, FALSE);
        SetItemShown(kItemInkInfoButton, FALSE);
        SetWindowTextW(Item(kItemInkNote), L"");
        SetItemShown(kItemInkNote, FALSE);
        SetItemShown(kItemInkText, flag);
    }
    return previous;
}

// ChangeDialogSize places the next view by this height, so it must match the items ShowWindow
// chose for the type. Either pointer may be null.
void CInkTankView::GetSize(int* width, int* height) const {
    const RECT& size = m_type == kDialogDetail ? m_rcDetail : m_rcSize;
    if (width) *width = size.right - size.left;
    if (height) *height = size.bottom - size.top;
}

int CInkTankView::SetViewStatus(const CPrinterStatus* status, const CProgressInfo*) {
    StatusReplyRecord record{};
    const bool valid = status && status->GetStatusData(&record);
    // With no status the number is 0, which leaves the information button enabled in the detail
    // dialog.
    const int statusNumber = status ? status->GetRealStatusNo() : 0;
    m_request.kind = m_nInks;
    // A missing record and a wrong ink count are treated alike: texts grayed, note emptied, levels
    // zeroed and the meters sent the same message as when the view is disabled.
    if (!valid || record.inkLevelCount != m_nInks) {
        m_bActive = FALSE;
        SetWindowTextW(Item(kItemInkNote), L"");
        SetItemShown(kItemInkNote, FALSE);
        if (m_type == kDialogDetail) {
            SetItemEnabled(kItemInkDetailText, FALSE);
            SetItemEnabled(kItemInkInfoButton, statusNumber != kStatusNoInkInfo);
        } else {
            SetItemEnabled(kItemInkText, FALSE);
        }
        memset(m_request.levels, 0, sizeof m_request.levels);
        m_request.kind = m_nInks;
        m_request.flagA = 0;
        for (int tank = 0; tank < kInkTanks; ++tank) Send(tank, kMeterScaledSpecial, &m_request);
        return 1;
    }

    WORD types[kInkTanks];
    memcpy(types, record.inkCodes, sizeof types);
    if (memcmp(types, m_tankTypes, sizeof m_tankTypes) != 0) {
        SetTankTypes(m_hDialog, types);
        // The new types are stored before SetLabels, which looks up the names by m_tankTypes.
        memcpy(m_tankTypes, types, sizeof m_tankTypes);
        SetLabels();
    }
    m_bActive = TRUE;
    SetItemEnabled(TextItem(), TRUE);

    const int inks = std::min<int>(record.inkLevelCount, kMaxInks);
    // Each meter receives the whole array, so codes are replaced by 100 and larger numbers are
    // cut: 55 stays 55 and 130 becomes 100.
    for (int ink = 0; ink < inks; ++ink)
        m_request.levels[ink] = LevelAvailable(record.inkLevels[ink]) ? std::min<int>(record.inkLevels[ink], 100) : 100;
    if (m_type == kDialogDetail) {
        SetItemShown(kItemInkNote, TRUE);
        SetItemEnabled(kItemInkInfoButton, statusNumber != kStatusNoInkInfo);
    }
    // A disabled view has taken in the types and levels, but its meters get neither levels nor
    // conditions.
    if (!m_bEnabled) return 1;

    for (int tank = 0; tank < kInkTanks; ++tank) {
        EnableWindow(Item(kItemMeter + tank), TRUE);
        // A tank whose level is a code gets no level message; its condition bits below may still
        // reach it.
        if (tank < inks && LevelAvailable(record.inkLevels[tank])) Send(tank, kMeterScaledLevel, &m_request);
    }
    CFuncTrace trace(L"CInkTankView::SetViewStatus");
    // Rows form the outer loop, so one condition is sent to all matching tanks before the next.
    // Error bits 0x21 first send kMeterScaledSpecial with flagA 1 to tank 1, then
    // kMeterScaledError to tank 0. flagB is 0 for warnings and 1 for errors.
    const auto walk = [&](DWORD bits, const ConditionRow* rows, size_t count, INT32 flagB) {
        for (size_t row = 0; row < count; ++row) {
            for (int tank = 0; tank < kInkTanks; ++tank) {
                if (!(bits & (rows[row].bit << (4 * tank)))) continue;
                trace.Print(L"Send to ctrl message : %d\n", rows[row].command);
                if (rows[row].withRequest) {
                    m_request.flagA = rows[row].flagA;
                    m_request.flagB = flagB;
                    Send(tank, rows[row].command, &m_request);
                } else {
                    Send(tank, rows[row].command, nullptr);
                }
            }
        }
    };
    trace.Print(L"Condition.Warning : %lx\n", static_cast<unsigned long>(record.warningBits));
    walk(record.warningBits, kWarningRows, sizeof kWarningRows / sizeof *kWarningRows, 0);
    trace.Print(L"Condition.Error : %lx\n", static_cast<unsigned long>(record.inkStateBits));
    // Errors come after warnings, so a tank with both receives its error message last.
    walk(record.inkStateBits, kErrorRows, sizeof kErrorRows / sizeof *kErrorRows, 1);
    return 1;
}
