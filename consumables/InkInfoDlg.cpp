/*
 * Shows one row per cartridge slot, filled by a chain of requests in which the reply for one slot
 * triggers the request for the next. DoModal resets what an earlier opening left behind and enters
 * the modal loop; OnInitDialog opens the channel and asks for slot 0. Each WM_CMDCHNL_REPLY then
 * passes through OnVqSendRev to the parser, to CheckLOGOflagErr for the row's texts and on to the
 * next slot. m_slot names both the slot being asked and the row being written, so it may advance
 * only after that row is done.
 */
#include "InkInfoDlg.h"

#include <cwchar>
#include <initializer_list>
#include <new>

#include "CartridgeCheck.h"
#include "statuscore/FuncTrace.h"
#include "statusui/Pictures.h"

namespace {

constexpr DWORD kCommandChannel = 0x10000005;
constexpr int kProfileValueChars = 260;  // 259 characters and the terminator
// Entries of one list asked at most; "%02d" names a hundred.
constexpr int kMaxEntries = 100;
constexpr int kColumns = 4;
enum Column { kColumnA = 0, kColumnB = 1, kColumnC = 2, kColumnD = 3 };

struct InkIconRow {
    WORD code;
    UINT icon;
};
// Several codes share one picture: 1, 11 and 0x1101 all give 779. Code 0 is not listed, so a slot
// without an ink code gets no icon.
const InkIconRow kInkIcons[] = {
    {1, 779},      {11, 779},     {0x1101, 779}, {0x1140, 779}, {0xB101, 779}, {10, 780}, {0xA140, 780},
    {3, 781},      {0x3202, 781}, {4, 782},      {0x4304, 782}, {6, 783},      {0x6210, 783},
    {7, 784},      {0x7320, 784}, {5, 785},      {0x5408, 785}, {9, 786},      {12, 787}, {13, 788},
    {14, 789},     {15, 790},     {16, 791},
};

// Gives -1 for anything that is no hexadecimal digit, the terminator included; the decoder relies
// on that to stop.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// A decimal number at the start of a field; anything else ends it.
WORD DecimalField(const wchar_t* field, int count) {
    unsigned value = 0;
    for (int i = 0; i < count && field[i] >= L'0' && field[i] <= L'9'; ++i) value = value * 10 + (field[i] - L'0');
    // The sum is cut to 16 bits, so "65537" gives 1. A field that is empty or starts with another
    // character gives 0.
    return static_cast<WORD>(value);
}

}  // namespace

UINT InkIconOf(WORD inkCode) {
    for (const InkIconRow& row : kInkIcons)
        if (row.code == inkCode) return row.icon;
    return 0;
}

CInkInfoDlg::CInkInfoDlg() : CDialogBase(kInkInfoTemplate) {}

CInkInfoDlg::~CInkInfoDlg() { DropCommandChannel(m_channel); }

// The module set on the dialog itself comes first, the program-wide resource module is the
// fallback; the result can still be null, which SetInkIcon checks.
HMODULE CInkInfoDlg::DialogModule() const { return m_hModule ? m_hModule : CRefString::GetResourceModule(); }

// -1 stands for "no logo result", so the logo column is judged by the chips' texts.
INT_PTR CInkInfoDlg::DoModal(const wchar_t* profile, const wchar_t* printerName, const WORD* inkCodes) {
    return DoModal(profile, printerName, inkCodes, -1);
}

INT_PTR CInkInfoDlg::DoModal(const wchar_t* profile, const wchar_t* printerName, const WORD* inkCodes,
                             int logoResult) {
    CFuncTrace trace(L"CInkInfoDlg::DoModal");
    m_profile = profile ? profile : L"";
    m_printerName = printerName ? printerName : L"";
    m_hasInkCodes = inkCodes != nullptr;
    // The object is reused, so codes and chip records of the previous opening must not show
    // through; without codes each slot gets 0.
    for (int slot = 0; slot < kCartridgeSlots; ++slot) {
        m_inkCodes[slot] = inkCodes ? inkCodes[slot] : 0;
        m_records[slot].Reset();
    }
    m_logoResult = logoResult;
    DropCommandChannel(m_channel);
    m_state = kIdle;
    m_slot = 0;
    // SetInkIcon returns at once while this is set, so without the reset the items of a newly
    // created window would stay without icons.
    m_iconsSet = 0;
    m_open = 1;
    const INT_PTR result = CDialogBase::DoModal();
    m_open = 0;
    DropCommandChannel(m_channel);
    trace.Print(L"result = %d\n", static_cast<int>(result));
    return result;
}

// Binds the cells and icons to the window's items, which has to happen before OnInitDialog writes
// through these handles. Slot 2 has a step of 10, so its column A is item 30625.
void CInkInfoDlg::PreInitDialog(HWND window, WPARAM, LPARAM) {
    for (int slot = 0; slot < kCartridgeSlots; ++slot) {
        const int step = slot * kInkInfoRowStep;
        m_cells[slot][kColumnA].m_hWnd = GetDlgItem(window, kInkInfoDate + step);
        m_cells[slot][kColumnB].m_hWnd = GetDlgItem(window, kInkInfoName + step);
        m_cells[slot][kColumnC].m_hWnd = GetDlgItem(window, kInkInfoText + step);
        m_cells[slot][kColumnD].m_hWnd = GetDlgItem(window, kInkInfoLogo + step);
        m_icons[slot].m_hWnd = GetDlgItem(window, kInkInfoIcon + slot);
    }
}

INT_PTR CInkInfoDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_CMDCHNL_REPLY:
            OnVqSendRev(wParam, lParam);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) != IDCANCEL) return FALSE;
            OnClose();
            return TRUE;
        case WM_CLOSE:
            OnClose();
            return TRUE;
        case WM_DESTROY:
            // Covers a window that is destroyed without passing through OnClose. FALSE lets the
            // default handling of the message go on.
            DropCommandChannel(m_channel);
            return FALSE;
        default:
            return CDialogBase::DialogProc(window, message, wParam, lParam);
    }
}

BOOL CInkInfoDlg::OnInitDialog() {
    CFuncTrace trace(L"CInkInfoDlg::OnInitDialog");
    for (auto& row : m_cells)
        for (CWndItem& cell : row) {
            SetWindowTextW(cell.m_hWnd, L"");
            ShowWindow(cell.m_hWnd, SW_SHOW);
        }
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    SetInkIcon(m_hasInkCodes ? m_inkCodes : nullptr);

    // Stays false when any step below fails. The steps build on each other: the blocking thread is
    // started only on an opened channel, and the first request is sent only once that thread runs.
    bool asked = false;
    m_channel = new (std::nothrow) CVqCmdChnl(VQ_KIND_PRINTER, m_printerName, kNetworkChannel);
    if (m_channel && m_channel->IsEnable()) {
        // A network printer's channel is selected as the object is made;
        // it must be a print server that carries the requests.
        const bool network = m_channel->IsSelected() != 0;
        // A channel that is not yet selected is selected by hand here, and the test that follows
        // covers both cases.
        if (!network) m_channel->SelectChannel(kCommandChannel, kVqCommandMode);
        if (m_channel->IsSelected()) {
            const int opened = m_channel->OpenChannel();
            trace.Print(L"Channel Open : iRet=%d\n", opened);
            if (opened > 0 && (!network || m_channel->CheckPrintServer() == 1) &&
                m_channel->StartBlockingThread(m_hWnd, nullptr, nullptr) == 1)
                asked = AskSlot();
            else
                trace.Print(L"Error : Channel Open : iRet=%d\n", opened);
        }
    }
    // Without a first request no reply will arrive to fill the rows, so all cells get the
    // "unknown" text now.
    if (!asked) CheckLOGOflagErr(kMarkAll);
    return TRUE;
}

// The state changes only after the request was accepted. On failure it is left alone, and the
// caller decides: OnInitDialog marks all rows, OnVqSendRev ends the chain.
bool CInkInfoDlg::AskSlot() {
    if (m_channel->SendTableCommand(4, m_slot) != 1) return false;
    m_state = kAsking;
    return true;
}

void CInkInfoDlg::OnVqSendRev(WPARAM wParam, LPARAM lParam) {
    CFuncTrace trace(L"CInkInfoDlg::OnVqSendRev");
    if (!m_channel) return;
    const int handle = m_channel->GetHandle();
    // The message carries the handle of the channel that posted it, so a reply of another channel
    // is ignored. A negative handle is compared as 0.
    if (wParam != static_cast<WPARAM>(handle < 0 ? 0 : handle)) return;
    if (m_slot > kCartridgeSlots - 1) {
        m_state = kHandled;
        return;
    }
    // Only one request is out at a time; a message that arrives while none is pending must not
    // write a row or advance the slot.
    if (m_state != kAsking) return;
    CVqCmdPacket packet;
    m_channel->GetReply(packet);
    m_channel->DiscardReply();
    if (packet.GetReply() && packet.GetReplyLength() > 0)
        trace.Dump(packet.GetReply(), packet.GetReplyLength(), L"reply:");
    else
        trace.Print(L"reply : NULL\n");
    trace.Print(L"reply length = %d\n", packet.GetReplyLength());
    // Zero or a negative value counts as a failed request: this row is marked unknown, and the
    // chain still goes on to the next slot.
    if (static_cast<int>(lParam) <= 0) {
        CheckLOGOflagErr(kMarkRow);
    } else {
        // Has to come before CheckLOGOflagErr, which fills a row only in the state kHandled; in
        // kAsking the row would stay blank.
        m_state = kHandled;
        // The reply's own length bounds the parse, whatever the message says.
        const int analyzed = AnalyzeInfomationData(packet.GetReply(), packet.GetReplyLength(), m_records, m_slot);
        trace.Print(L"Analyze VMCH reply result : %d\n", analyzed);
        CheckLOGOflagErr(analyzed <= 0 ? kMarkRow : kFillRow);
    }
    // The chain ends when slot 3 is done, which leaves m_slot at 4, or when the next request
    // cannot be queued.
    ++m_slot;
    if (m_slot > kCartridgeSlots - 1 || !AskSlot()) m_state = kHandled;
}

// kMarkAll works without a valid slot and is therefore handled before the range check; the other
// two modes write only the row of m_slot.
void CInkInfoDlg::CheckLOGOflagErr(int mode) {
    CFuncTrace trace(L"CInkInfoDlg::CheckLOGOflagErr");
    CRefString unknown;
    unknown.LoadString(kInkInfoUnknown, DialogModule());
    if (mode == kMarkAll) {
        for (auto& row : m_cells)
            for (CWndItem& cell : row) SetWindowTextW(cell.m_hWnd, unknown);
        return;
    }
    if (m_slot < 0 || m_slot >= kCartridgeSlots) return;
    CWndItem* row = m_cells[m_slot];
    if (mode == kMarkRow) {
        for (int column = 0; column < kColumns; ++column) SetWindowTextW(row[column].m_hWnd, unknown);
        return;
    }
    if (mode != kFillRow || m_state != kHandled) return;
    const ChipRecord& record = m_records[m_slot];
    CRefString texts[kColumns];
    // A colour entry that matches wins over a black one.
    FindProfileEntry(L"BLACK%02d", kInkInfoBlackText, record, texts[kColumnB], texts[kColumnC]);
    // A search without a match leaves both texts untouched, so what the black list found survives.
    FindProfileEntry(L"COLOR%02d", kInkInfoColourText, record, texts[kColumnB], texts[kColumnC]);
    // A year of 0xFF means that the chip gives no date; the cell then falls through to the
    // "unknown" text.
    if (record.productionYear != 0xFF) {
        CRefString format;
        if (format.LoadString(kInkInfoDateFormat, DialogModule()))
            texts[kColumnA].Format(format, record.productionYear % 100, record.productionMonth % 100);
    }
    if (m_logoResult != -1) {
        // The shift binds tighter than the "&", so this picks bit m_slot of the folded result. A
        // folded value of 4 marks slot 2 as an error (4 >> 2 & 1 = 1) and leaves slot 1 clear (4
        // >> 1 & 1 = 0).
        const bool error = FoldLogoResult(static_cast<DWORD>(m_logoResult), 15) >> m_slot & 1;
        texts[kColumnD].LoadString(error ? kInkInfoLogoError : kInkInfoMakerLogo, DialogModule());
    } else if (IsMakerLogo(record.logoText, record.logoText.GetLength())) {
        texts[kColumnD].LoadString(kInkInfoMakerLogo, DialogModule());
    } else {
        texts[kColumnD] = ShownLogoText(record.logoText);
    }
    // Whatever left a text empty, be it no profile entry, no date or no logo text, the cell shows
    // "unknown" instead of a gap.
    for (int column : {kColumnB, kColumnC, kColumnA, kColumnD}) {
        if (texts[column].IsEmpty()) texts[column] = unknown;
        SetWindowTextW(row[column].m_hWnd, texts[column]);
    }
}

// Counts up from 00 and stops at the first key without a value, so the numbering must have no
// gaps: with 00, 01 and 03 present, 03 is never reached. Both chip codes have to match.
bool CInkInfoDlg::FindProfileEntry(const wchar_t* listKey, UINT firstString, const ChipRecord& record,
                                   CRefString& name, CRefString& text) {
    for (int n = 0; n < kMaxEntries; ++n) {
        wchar_t key[16];
        swprintf(key, 16, listKey, n);
        VmchEntry entry;
        if (!GetInfoFileVMCHData(m_profile, key, entry)) return false;
        if (entry.chipCode1 != record.chipCode1 || entry.chipCode2 != record.chipCode2) continue;
        name = entry.name;
        text.Empty();
        // The entry's number selects the string as well: COLOR03 takes 30800 + 3 = 30803.
        // Reordering the profile's entries therefore means reordering the strings.
        text.LoadString(firstString + n, DialogModule());
        return true;
    }
    return false;
}

// Decodes the value to text and splits it at the commas: "312C322C4142" becomes "1,2,AB", which
// gives the chip codes 1 and 2 and the name "AB". When it returns 0, the entry is left unchanged.
int CInkInfoDlg::GetInfoFileVMCHData(const wchar_t* profile, const wchar_t* key, VmchEntry& entry) {
    CFuncTrace trace(L"CInkInfoDlg::GetInfoFileVMCHData");
    trace.Print(L"KeyName : %s\n", key ? key : L"");
    if (!profile || !*profile || !key) return 0;
    wchar_t value[kProfileValueChars] = {};
    GetPrivateProfileStringW(L"VMCH", key, L"", value, kProfileValueChars, profile);
    if (!value[0]) return 0;

    // Two hexadecimal digits a character; the character code 0 ends the
    // text, "@" stands for a string of the resources.
    wchar_t decoded[kProfileValueChars] = {};
    int kept = 0;
    const int digits = static_cast<int>(wcslen(value));
    // An odd number of digits decodes to nothing. The key still counts as present, with codes 0
    // and an empty name, so a search through the list goes on past it.
    if (digits % 2 == 0) {
        CRefString atSign;
        atSign.LoadString(kInkInfoAtSign);
        for (int at = 0; at < digits && kept < kProfileValueChars - 1; at += 2) {
            const int high = HexDigit(value[at]);
            const int low = high < 0 ? -1 : HexDigit(value[at + 1]);
            // A bad first digit gives 0 and ends the text; a bad second digit leaves the first one
            // alone, so "4G" gives 4.
            const wchar_t code = static_cast<wchar_t>(high < 0 ? 0 : low < 0 ? high : high * 16 + low);
            if (code == 0) break;
            if (code != L'@') {
                decoded[kept++] = code;
                continue;
            }
            for (int i = 0; i < atSign.GetLength() && kept < kProfileValueChars - 1; ++i) decoded[kept++] = atSign[i];
        }
    }

    // Chip code 1, chip code 2 and the name, separated by commas.
    const wchar_t* fields[3] = {decoded, nullptr, nullptr};
    int lengths[3] = {kept, 0, 0};
    for (int f = 0; f < 2 && fields[f]; ++f) {
        const wchar_t* comma = wmemchr(fields[f], L',', static_cast<size_t>(lengths[f]));
        if (!comma) break;
        fields[f + 1] = comma + 1;
        // Must be computed before lengths[f] is shortened. For "1,2,AB" the first pass leaves 6 -
        // 2 = 4 characters for "2,AB", and then lengths[0] becomes 1.
        lengths[f + 1] = lengths[f] - static_cast<int>(comma + 1 - fields[f]);
        lengths[f] = static_cast<int>(comma - fields[f]);
    }
    // Text after a third comma is dropped rather than taken into the name.
    if (fields[2]) {
        const wchar_t* comma = wmemchr(fields[2], L',', static_cast<size_t>(lengths[2]));
        if (comma) lengths[2] = static_cast<int>(comma - fields[2]);
    }
    entry = VmchEntry();
    entry.chipCode1 = DecimalField(fields[0], lengths[0]);
    if (fields[1]) entry.chipCode2 = DecimalField(fields[1], lengths[1]);
    if (fields[2]) entry.name.AssignCopy(lengths[2], fields[2]);
    trace.Print(L"IC1 : %d\n", entry.chipCode1);
    trace.Print(L"IC2 : %d\n", entry.chipCode2);
    trace.Print(L"cartridge : %s\n", entry.name.GetString());
    return 1;
}

int CInkInfoDlg::SetInkIcon(const WORD* inkCodes) {
    CFuncTrace trace(L"CInkInfoDlg::SetInkIcon");
    if (m_iconsSet) return 1;
    // The flag stays clear without codes, so a later call that brings codes can still set the
    // icons.
    if (!inkCodes) {
        m_iconsSet = 0;
        return 0;
    }
    const HMODULE dialogs = DialogModule();
    if (!dialogs) {
        m_iconsSet = 1;
        return 0;
    }
    const HMODULE pictures = GetBitmapModule() ? GetBitmapModule() : dialogs;
    for (int slot = 0; slot < kCartridgeSlots; ++slot) {
        const UINT id = InkIconOf(inkCodes[slot]);
        if (!id) continue;
        // LoadIconW returns a shared icon, so nothing here has to destroy it.
        HICON icon = LoadIconW(pictures, MAKEINTRESOURCEW(id));
        // Only the dialog's own item: a post to no window would land in the
        // thread's queue.
        if (icon && m_icons[slot].m_hWnd && IsWindow(m_icons[slot].m_hWnd))
            PostMessageW(m_icons[slot].m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    m_iconsSet = 1;
    return 1;
}

void CInkInfoDlg::OnClose() {
    CFuncTrace trace(L"CInkInfoDlg::OnClose");
    DropCommandChannel(m_channel);
    // A reply already waiting in the queue is ignored from here on, since OnVqSendRev acts only in
    // the state kAsking.
    m_state = kIdle;
    EndDialog(m_hWnd, IDCANCEL);
}
