/*
 * Shows the warning that names the cartridges with a logo error and returns the user's answer. One
 * base class does the work for four dialogs that differ by a layout row; texts, fonts, colours and
 * icon placement come from string resources numbered from that row's base, and the template's or
 * built-in values stand where a string is absent. RunCartridgeWarning picks the dialog, calls
 * Setup and runs it, since initialisation reads what Setup stored. If a meter is given, the dialog
 * takes over its notice window while open and hands it back however it ends, because a notice can
 * also close it.
 */
#include "CartridgeWarning.h"

#include <cwchar>
#include <htmlhelp.h>

#include "base/ShellSeams.h"
#include "inknames/PrnInkInfo.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/ProgressMeter.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statusui/Pictures.h"

namespace {

// Offsets from the member's string base.
enum WarningString {
    // Added to a row's string base: with base 33200 the headline is string 33200 and the first
    // message 33202.
    kHeadlineText = 0,
    kMessageText1 = 2,
    kMessageText2 = 3,
    kMessageText3 = 4,
    kExtraText = 5,
    kIconSize = 10,
    kBackground = 11,
    kHelpFile = 12,
    kIconPosition = 13,
    // A font string's id is base + 100 + 10 * text + entry. For base 33000, text 2 and the colour
    // entry 3 that is 33123.
    kFontFirst = 100,  // four entries a text, ten apart
    kFontStep = 10,
};
// The entries of one text's font: point size, weight, face, colour.
enum FontEntry { kFontPoints = 0, kFontWeight = 1, kFontFace = 2, kFontColour = 3 };

// The constructors and RunCartridgeWarning pick rows by index, so their order matters. The last
// two string ids are kept in each row because no single offset fits: they are base + 13 and + 14
// in the first row, base + 12 and + 13 in the others.
const WarningLayout kLayouts[] = {
    {L"CVmchFY06WrDlg", 132, 33000, 33013, 33014, 10, 10, false, false},
    {L"CVmchFY06WrDlg2", 133, 33200, 33212, 33213, 20, 10, false, false},
    {L"CVmchFY06WrDlg3", 134, 33400, 33412, 33413, 20, 10, true, false},
    {L"CVmchFY06WrDlg4", 135, 33600, 33612, 33613, 20, 10, true, true},
};

// The trace scope of a member's operation.
CRefString Scope(const WarningLayout& layout, const wchar_t* operation) {
    CRefString scope(layout.name);
    scope += L"::";
    scope += operation;
    return scope;
}

// Reads up to the first character that is no hex digit, with or without a leading 0x; a text
// without digits gives 0.
DWORD HexNumber(const CRefString& text) { return wcstoul(text, nullptr, 16); }
int DecimalNumber(const CRefString& text) { return static_cast<int>(wcstol(text, nullptr, 10)); }

bool HasDialogTemplate(HMODULE module, UINT templateId) {
    // The null test comes first because FindResourceW with a null module would search the
    // program's own file instead.
    return module && FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG) != nullptr;
}

}  // namespace

CVmchFY06WrDlg::CVmchFY06WrDlg() : CVmchFY06WrDlg(kLayouts[0]) {}

CVmchFY06WrDlg::CVmchFY06WrDlg(const WarningLayout& layout) : CDialogBase(layout.templateId), m_layout(layout) {
    // The row's position holds until SetControlAttributes finds a string that replaces it.
    m_iconPosition = {layout.iconX, layout.iconY};
}

CVmchFY06WrDlg::~CVmchFY06WrDlg() {
    // The brush is handed to the system while the dialog paints, so it may go only here or when a
    // new one takes its place.
    if (m_backgroundBrush) DeleteObject(m_backgroundBrush);
}

CVmchFY06WrDlg2::CVmchFY06WrDlg2() : CVmchFY06WrDlg(kLayouts[1]) {}
CVmchFY06WrDlg3::CVmchFY06WrDlg3() : CVmchFY06WrDlg(kLayouts[2]) {}
CVmchFY06WrDlg4::CVmchFY06WrDlg4() : CVmchFY06WrDlg(kLayouts[3]) {}

// Must come before DoModal, as OnInitDialog already uses all of it. The meter is kept as a pointer
// and has to outlive the dialog; null means no notices are taken over.
void CVmchFY06WrDlg::Setup(HWND forwardWindow, CProgressMeter* meter, int helpFlag, const CartridgeOutcome& outcome,
                           const PrinterInfoSnapshot& printer) {
    m_forwardWindow = forwardWindow;
    m_meter = meter;
    m_helpFlag = helpFlag;
    m_outcome = outcome;
    m_printer = printer;
}

HMODULE CVmchFY06WrDlg::DialogModule() const { return m_hModule ? m_hModule : CRefString::GetResourceModule(); }

// Gives an empty text when the string is missing, which callers read as "keep what is there".
CRefString CVmchFY06WrDlg::Text(UINT id) const {
    CRefString text;
    if (!text.LoadString(id, DialogModule())) text.Empty();
    return text;
}

void CVmchFY06WrDlg::PreInitDialog(HWND window, WPARAM, LPARAM) {
    // Follows the order of the text indices. The names entry has no control of its own: its handle
    // stays null and its look is copied to the separate name texts.
    const int textItems[kTextCount] = {kWarnHeadline, 0, kWarnMessage1, kWarnMessage2, kWarnMessage3, kWarnExtra};
    for (int text = 0; text < kTextCount; ++text)
        m_texts[text].m_hWnd = textItems[text] ? GetDlgItem(window, textItems[text]) : nullptr;
    // The name controls must have consecutive ids from kWarnName on.
    for (int slot = 0; slot < kCartridgeSlots; ++slot) m_nameTexts[slot].m_hWnd = GetDlgItem(window, kWarnName + slot);
    m_continue.m_hWnd = GetDlgItem(window, kWarnContinue);
    m_cancel.m_hWnd = GetDlgItem(window, IDCANCEL);
    m_help.m_hWnd = GetDlgItem(window, kWarnHelp);
    m_hidden.m_hWnd = GetDlgItem(window, kWarnHidden);
    m_howToBuy.m_hWnd = GetDlgItem(window, kWarnHowToBuy);
}

INT_PTR CVmchFY06WrDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_PAINT:
            PaintIcon();
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case kWarnContinue:
                    EndWithResult(IDOK);
                    return TRUE;
                case IDCANCEL:
                    EndWithResult(IDCANCEL);
                    return TRUE;
                case kWarnHelp:
                    OnHelp();
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            EndWithResult(IDCANCEL);
            return TRUE;
        case WM_CTLCOLORDLG:
            // The message also names the window it is for; others get the default handling. Until
            // the attributes are applied the dialog has the system's button colour, whose brush
            // belongs to the system and must not be deleted.
            if (reinterpret_cast<HWND>(lParam) != window) return FALSE;
            return reinterpret_cast<INT_PTR>(m_attributesApplied && m_backgroundBrush ? m_backgroundBrush
                                                                                      : GetSysColorBrush(COLOR_BTNFACE));
        case WM_CTLCOLORSTATIC: {
            const HWND item = reinterpret_cast<HWND>(lParam);
            const HDC dc = reinterpret_cast<HDC>(wParam);
            // The texts without a control have a null handle, which the first test keeps from
            // matching. A dialog procedure returns the brush itself for this message.
            for (const CColorStatic& text : m_texts)
                if (text.m_hWnd && text.m_hWnd == item) return reinterpret_cast<INT_PTR>(text.OnCtlColor(dc));
            for (const CColorStatic& text : m_nameTexts)
                if (text.m_hWnd && text.m_hWnd == item) return reinterpret_cast<INT_PTR>(text.OnCtlColor(dc));
            return FALSE;
        }
        case WM_PROGRESSIF_STATUS:
            OnProgressIFStatus();
            return TRUE;
        case WM_PROGRESSIF_WAIT:
            OnProgressIFWait(wParam, lParam);
            return TRUE;
        case WM_DESTROY:
            // Covers a window destroyed without EndWithResult; after a normal end this call does
            // nothing.
            HandBackNotices();
            return FALSE;
        default:
            return CDialogBase::DialogProc(window, message, wParam, lParam);
    }
}

// Takes the meter's notices, loads the texts, works out the help path and only then shows the
// controls, which depend on all of these.
BOOL CVmchFY06WrDlg::OnInitDialog() {
    CFuncTrace trace(Scope(m_layout, L"OnInitDialog"));
    if (m_meter) {
        // The former notice window must be read before it is replaced, or there would be nothing
        // to hand back.
        m_meter->GetNoticeWnd(&m_meterNoticeWindow);
        m_meter->SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(m_hWnd));
        m_noticesTaken = true;
        DWORD reason = 0;
        // Asked after the notices are taken, so a wait that ended before this window could be told
        // of it is still noticed here.
        if (!m_meter->GetWaitReason(&reason)) {
            trace.Print(L"the job no longer waits\n");
            EndWithResult(kWarnClosed);
            return TRUE;
        }
    }
    // An absent string keeps what the template says.
    const CRefString caption = Text(kWarnCaption);
    if (!caption.IsEmpty()) SetWindowTextW(m_hWnd, caption);
    MakeMsgString();
    if (m_helpFlag == 1) {
        const CRefString file = Text(m_layout.helpFileString);
        if (!file.IsEmpty()) {
            CDatReader reader;
            // The path is the driver's InstallPath, a backslash and the file name; without an
            // InstallPath it is the bare file name. It stays empty unless the help flag is 1, and
            // that hides the button.
            m_helpPath = reader.GetPrivateRegString(m_printer.printerName, m_printer.qtmDriverKey, L"InstallPath");
            if (!m_helpPath.IsEmpty()) m_helpPath += L"\\";
            m_helpPath += file;
        }
        trace.Print(L"HelpFileName = %s\n", m_helpPath.GetString());
    }
    ShowControls();
    // Windows may refuse the foreground to a process. Making the window topmost and then taking
    // that back lifts it above the ordinary windows without activating it or leaving it on top for
    // good.
    if (!SetForegroundWindow(m_hWnd)) {
        const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, flags);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    }
    // FALSE keeps the focus that ShowControls put on the continue button; TRUE would let the
    // system choose a control.
    return FALSE;
}

void CVmchFY06WrDlg::MakeMsgString() {
    CFuncTrace trace(Scope(m_layout, L"MakeMsgString()"));
    CPrnInkInfoEx names(m_printer.printerName, DialogModule());
    int next = 0;
    for (CRefString& name : m_names) name.Empty();
    for (int slot = 0; slot < kCartridgeSlots; ++slot) {
        // Only a flag of exactly 1 names a slot. Names are packed to the front: with slots 1 and 3
        // flagged they fill texts 0 and 1, and the others stay empty. A slot whose name cannot be
        // found is left out.
        if (m_outcome.flags[slot] != 1) continue;
        CRefString name;
        if (!names.GetCartridgeName(slot, name) || name.IsEmpty()) continue;
        trace.Print(L"slot %d : %s\n", slot, name.GetString());
        m_names[next++] = name;
    }
    m_messages[kTextHeadline] = Text(m_layout.stringBase + kHeadlineText);
    m_messages[kTextMessage1] = Text(m_layout.stringBase + kMessageText1);
    m_messages[kTextMessage2] = Text(m_layout.stringBase + kMessageText2);
    m_messages[kTextMessage3] = Text(m_layout.stringBase + kMessageText3);
    if (m_layout.extraText) m_messages[kTextExtra] = Text(m_layout.stringBase + kExtraText);
}

// Reads each attribute string and overrides a value only when its string exists. The looks are
// gathered for all texts first and applied at the end, because the name texts copy theirs from the
// names group.
void CVmchFY06WrDlg::SetControlAttributes() {
    CFuncTrace trace(Scope(m_layout, L"SetControlAttributes()"));
    const UINT base = m_layout.stringBase;
    CRefString value = Text(m_layout.iconPositionString);
    if (!value.IsEmpty()) {
        const DWORD position = HexNumber(value);
        // The high word is x and the low word y: "000A0014" gives x = 10 and y = 20. The icon size
        // below is packed in the same way.
        m_iconPosition = {static_cast<LONG>(HIWORD(position)), static_cast<LONG>(LOWORD(position))};
    }
    trace.Print(L"icon position = X=%d, y=%d\n", static_cast<int>(m_iconPosition.x), static_cast<int>(m_iconPosition.y));
    value = Text(base + kIconSize);
    if (!value.IsEmpty()) {
        const DWORD size = HexNumber(value);
        m_iconSize = {static_cast<LONG>(HIWORD(size)), static_cast<LONG>(LOWORD(size))};
    }
    trace.Print(L"icon size = X=%d, y=%d\n", static_cast<int>(m_iconSize.cx), static_cast<int>(m_iconSize.cy));
    value = Text(base + kBackground);
    if (!value.IsEmpty()) {
        m_hasBackground = true;
        // The mask keeps the three colour bytes of a COLORREF, whose lowest byte is red: "0000FF"
        // is red and "FF0000" blue.
        m_background = HexNumber(value) & 0xFFFFFF;
        // The earlier brush is released first, so that a second call does not leak it.
        if (m_backgroundBrush) DeleteObject(m_backgroundBrush);
        m_backgroundBrush = CreateSolidBrush(m_background);
    }
    trace.Print(L"dlg bg color = %08x\n", static_cast<unsigned>(m_background));

    // The extra text has the last index, so its index is also the number of texts before it.
    const int groups = m_layout.extraText ? kTextCount : kTextExtra;
    for (int group = 0; group < groups; ++group) {
        const UINT first = base + kFontFirst + kFontStep * group;
        CColorStatic& look = m_texts[group];
        value = Text(first + kFontPoints);
        if (!value.IsEmpty()) look.m_nPointSize = DecimalNumber(value);
        value = Text(first + kFontWeight);
        if (!value.IsEmpty()) look.m_nWeight = DecimalNumber(value);
        value = Text(first + kFontFace);
        if (!value.IsEmpty()) look.m_strFaceName = value;
        value = Text(first + kFontColour);
        if (!value.IsEmpty()) look.m_crText = HexNumber(value) & 0xFFFFFF;
        trace.Print(L"text%d color = %08x\n", group + 1, static_cast<unsigned>(look.m_crText));
        if (group >= kTextMessage2) trace.Print(L"text%d weight = %d\n", group + 1, look.m_nWeight);
    }
    // The four name texts share one appearance.
    for (CColorStatic& name : m_nameTexts) {
        name.m_nPointSize = m_texts[kTextNames].m_nPointSize;
        name.m_nWeight = m_texts[kTextNames].m_nWeight;
        name.m_strFaceName = m_texts[kTextNames].m_strFaceName;
        name.m_crText = m_texts[kTextNames].m_crText;
    }
    // Skips texts whose control the template lacks, and leaves their background alone unless a
    // background string was found.
    auto apply = [&](CColorStatic& text) {
        if (!text.m_hWnd) return;
        text.ApplyFont();
        if (m_hasBackground)
            text.SetBkColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background));
    };
    for (int group = 0; group < kTextCount; ++group)
        if (group != kTextNames) apply(m_texts[group]);
    for (CColorStatic& name : m_nameTexts) apply(name);
}

void CVmchFY06WrDlg::ShowControls() {
    // Set before the repaint asked for at the end, so that WM_CTLCOLORDLG then gives the dialog's
    // own brush.
    m_attributesApplied = true;
    SetControlAttributes();
    ShowWindow(m_cancel.m_hWnd, SW_SHOW);
    ShowWindow(m_continue.m_hWnd, SW_SHOW);
    SetFocus(m_continue.m_hWnd);
    // The button appears only when the help file is really on disk, so a wrong InstallPath hides
    // it.
    ShowWindow(m_help.m_hWnd, !m_helpPath.IsEmpty() && FileExists(m_helpPath) ? SW_SHOW : SW_HIDE);
    // An empty text leaves the template's wording in place, but the control is shown all the same.
    auto showText = [](const CWndItem& item, const CRefString& text) {
        if (!text.IsEmpty()) SetWindowTextW(item.m_hWnd, text);
        ShowWindow(item.m_hWnd, SW_SHOW);
    };
    showText(m_texts[kTextHeadline], m_messages[kTextHeadline]);
    ShowWindow(m_hidden.m_hWnd, SW_HIDE);
    for (int slot = 0; slot < kCartridgeSlots; ++slot) {
        // Set without a test for empty, unlike the messages, so an unused name text shows blank
        // and not the template's wording.
        SetWindowTextW(m_nameTexts[slot].m_hWnd, m_names[slot]);
        ShowWindow(m_nameTexts[slot].m_hWnd, SW_SHOW);
    }
    for (int text = kTextMessage1; text < kTextCount; ++text) {
        if (text == kTextExtra && !m_layout.extraText) continue;
        showText(m_texts[text], m_messages[text]);
    }
    if (m_layout.howToBuy)
        ShowWindow(m_howToBuy.m_hWnd, Text(kWarnHowToBuyAddress).IsEmpty() ? SW_HIDE : SW_SHOW);
    // The erase flag makes the background be drawn again in the new colour.
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CVmchFY06WrDlg::PaintIcon() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc) return;
    HMODULE module = DialogModule();
    UINT id = kWarnIconOwn;
    // The dialog module's own icon is preferred; the shared picture module stands in with a
    // different id, so module and id must change together.
    if (!module || !FindResourceW(module, MAKEINTRESOURCEW(kWarnIconOwn), RT_GROUP_ICON)) {
        module = PictureModule(nullptr);
        id = kWarnIconShared;
    }
    HICON icon = module ? static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, m_iconSize.cx,
                                                        m_iconSize.cy, LR_DEFAULTCOLOR))
                        : nullptr;
    if (icon) {
        DrawIconEx(dc, m_iconPosition.x, m_iconPosition.y, icon, m_iconSize.cx, m_iconSize.cy, 0, nullptr, DI_NORMAL);
        // The icon is loaded anew for each paint and without LR_SHARED, so it is ours to destroy.
        DestroyIcon(icon);
    }
    // Needed even if no icon was found, as it closes the BeginPaint above.
    EndPaint(m_hWnd, &paint);
}

void CVmchFY06WrDlg::OnHelp() {
    CFuncTrace trace(Scope(m_layout, L"OnHelpBtn"));
    if (m_helpPath.IsEmpty()) return;
    trace.Print(L"HelpFileName = %s\n", m_helpPath.GetString());
    // A compiled help file opens in HTML Help, any other in WinHelp. Both get the desktop as their
    // window, not this dialog.
    if (IsChmFile(m_helpPath))
        ShellHtmlHelp(GetDesktopWindow(), m_helpPath, HH_DISPLAY_TOPIC, 0);
    else
        ShellWinHelp(GetDesktopWindow(), m_helpPath, HELP_FORCEFILE, 0);
}

void CVmchFY06WrDlg::OnProgressIFStatus() {
    CFuncTrace trace(Scope(m_layout, L"OnProgressIFStatus"));
    // A status notice ends the warning without an answer from the user.
    EndWithResult(kWarnClosed);
}

void CVmchFY06WrDlg::OnProgressIFWait(WPARAM wParam, LPARAM lParam) {
    CFuncTrace trace(Scope(m_layout, L"OnProgressIFWait"));
    // Posted, not sent, so this dialog can close without waiting for the other window to handle
    // it. The caller learns from kWarnHandedOn that nobody answered, which CVmchWaitDialog turns
    // into kCheckPending.
    if (m_forwardWindow) PostMessageW(m_forwardWindow, WM_PROGRESSIF_WAIT, wParam, lParam);
    EndWithResult(kWarnHandedOn);
}

void CVmchFY06WrDlg::EndWithResult(INT_PTR result) {
    // Handed back before the window closes, so the meter is not left with the handle of a window
    // that is gone.
    HandBackNotices();
    EndDialog(m_hWnd, result);
}

void CVmchFY06WrDlg::HandBackNotices() {
    // The flag makes this work once. EndWithResult and WM_DESTROY both call it, and a second
    // restore could overwrite a notice window set in the meantime.
    if (!m_meter || !m_noticesTaken) return;
    m_noticesTaken = false;
    m_meter->SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(m_meterNoticeWindow));
}

INT_PTR CVmchFY06WrDlg4::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the how-to-buy button is handled here; everything else, the ending included, goes to
    // the base class.
    if (message == WM_COMMAND && LOWORD(wParam) == kWarnHowToBuy) {
        OnHowToBuyBtn();
        return TRUE;
    }
    return CVmchFY06WrDlg::DialogProc(window, message, wParam, lParam);
}

void CVmchFY06WrDlg4::OnHowToBuyBtn() {
    CFuncTrace trace(L"CVmchFY06WrDlg4::OnHowToBuyBtn");
    // Read afresh at each click; without an address the click does nothing, and ShowControls hides
    // the button in that case.
    const CRefString address = Text(kWarnHowToBuyAddress);
    if (!address.IsEmpty()) OpenShellTarget(m_hWnd, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

INT_PTR RunCartridgeWarning(int kind, HWND owner, HWND forwardWindow, CProgressMeter* meter, int helpFlag,
                            const CartridgeOutcome& outcome, const PrinterInfoSnapshot& printer) {
    // The templates are looked up in the shared resource module. Kinds 1, 2 and 3 need theirs to
    // be present there; any other kind goes straight to the plain dialog.
    const HMODULE module = CRefString::GetResourceModule();
    INT_PTR result = -1;
    bool shown = false;
    auto run = [&](CVmchFY06WrDlg& dialog) {
        dialog.Setup(forwardWindow, meter, helpFlag, outcome, printer);
        dialog.m_hWndOwner = owner;
        // Marks that a dialog was tried; together with the result this decides on the fallback
        // below.
        shown = true;
        result = dialog.DoModal();
    };
    if (kind == 1 && HasDialogTemplate(module, kLayouts[1].templateId)) {
        CVmchFY06WrDlg2 dialog;
        run(dialog);
    } else if (kind == 2 && HasDialogTemplate(module, kLayouts[2].templateId)) {
        CVmchFY06WrDlg3 dialog;
        run(dialog);
    } else if (kind == 3 && HasDialogTemplate(module, kLayouts[3].templateId)) {
        CVmchFY06WrDlg4 dialog;
        run(dialog);
    }
    // The plain dialog steps in when no special one was chosen or when the chosen one failed with
    // -1. If the plain one fails too, the caller gets -1.
    if (!shown || result == -1) {
        CVmchFY06WrDlg dialog;
        run(dialog);
    }
    return result;
}
