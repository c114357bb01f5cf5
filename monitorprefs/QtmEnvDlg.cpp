/*
 * Shows the monitor preferences of one printer and puts the user's choice into effect.
 * StatusMonitorSetting picks the plain or the extended dialog, fills in its names, initializes it,
 * runs it, and after OK updates the start-up entry and starts the icon program. Settings travel
 * from the registry, or from the data file's defaults, into fields, from there by UpdateData(0)
 * into the controls, and back by UpdateData(1) and SetToReg. CQtmEnvDlg2 wraps the same steps
 * around the base versions for its extra check boxes. A slot in a shared map keeps a second dialog
 * for the same printer from staying open. The last part finds the help topic for a control or a
 * point on the screen.
 */
#include "QtmEnvDlg.h"

#include <winspool.h>

#include <cwchar>
#include <new>

#include "IconRegistration.h"
#include "base/ShellSeams.h"
#include "consumables/GoVexorUrl.h"
#include "statuscore/BiDirectional.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"
#include "statuswindow/DriverSettings.h"

namespace {

constexpr UINT kCaptionString = 1360;
constexpr UINT kBannerString = 250;
constexpr UINT kEnvCheckString = 260;
// The picture for a switched-off icon; OnInitDialog loads it last, as index 3.
constexpr UINT kIconOffBitmap = 500;
constexpr UINT kFirstIconBitmap = 501;
constexpr UINT kNotifyIcon = 611;
constexpr UINT kSoundIcon = 612;
// Bounds the counting loop in CreateNtfyList, which otherwise ends only when GetNotifyItem reports
// no further item.
constexpr int kMaxNotifyItems = 1000;
// In bytes, as the size handed to GetLanguageSection: 260 wide characters make 520.
constexpr DWORD kLanguageSectionBytes = MAX_PATH * sizeof(wchar_t);
constexpr wchar_t kNotifySubkey[] = L"Notify";
constexpr wchar_t kDriverSection[] = L"User Mode Printer Driver Information";

// A DWORD value of the key; false when missing or of another type or size
// (a damaged value counts as missing and is written again).
bool ReadDword(HKEY key, const wchar_t* name, DWORD& value) {
    DWORD type = 0, size = sizeof value;
    DWORD read = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) != ERROR_SUCCESS)
        return false;
    // The type has to be tested as well as the size: the text "1" with its terminator is also 4
    // bytes long and would be read without an error. `value` is untouched on every false return.
    if (type != REG_DWORD || size != sizeof read) return false;
    value = read;
    return true;
}

void WriteDword(HKEY key, const wchar_t* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The key's value, else `fallback` written back.
DWORD ValueOrDefault(HKEY key, const wchar_t* name, DWORD fallback) {
    // The first opening thus stores the default, and later ones read the stored value even if the
    // data file has changed.
    DWORD value = 0;
    if (ReadDword(key, name, value)) return value;
    WriteDword(key, name, fallback);
    return fallback;
}

DWORD ProfileInt(const wchar_t* section, const wchar_t* key, const wchar_t* profile) {
    // No data file counts like a missing key: the default is 0.
    if (!HasText(profile)) return 0;
    return GetPrivateProfileIntW(section, key, 0, profile);
}

CRefString LanguageSection(const wchar_t* profile) {
    wchar_t section[MAX_PATH] = {};
    DWORD size = kLanguageSectionBytes;
    // An empty result means no language section; OnInitDialog then takes no help file name from
    // the data file and hides the sound controls.
    if (!HasText(profile) || GetLanguageSection(section, &size, profile) <= 0) return CRefString();
    return section;
}

int CALLBACK KeepOrder(LPARAM, LPARAM, LPARAM) { return 1; }

// The point lies in the window's rectangle, edges included.
bool PointIn(HWND window, int x, int y) {
    RECT frame{};
    // A control that the template lacks contains no point, so callers need not test for it.
    if (!window || !GetWindowRect(window, &frame)) return false;
    return frame.top <= y && y <= frame.bottom && frame.left <= x && x <= frame.right;
}

// Pairs of a control id and its help context. The closing 0, 0 is needed: the loops below stop at
// a zero id, and WinHelp expects the same layout.
const DWORD kHelpIds[] = {100, 0x3000, 220, 0x3005, 200, 0x3005, 201, 0x3005, 202, 0x3005, 203, 0x3005,
                          221, 0x3010, 204, 0x3010, 206, 0x3010, 205, 0x3010, 207, 0x3010, 222, 0x3010,
                          223, 0x3010, 208, 0x3015, 0, 0};
// The same pairs with 101 in place of 100 in the first, and three more at the end.
const DWORD kHelpIds2[] = {101, 0x3000, 220, 0x3005, 200, 0x3005, 201, 0x3005, 202, 0x3005, 203, 0x3005,
                           221, 0x3010, 204, 0x3010, 206, 0x3010, 205, 0x3010, 207, 0x3010, 222, 0x3010,
                           223, 0x3010, 208, 0x3015, 31036, 0x3020, 31037, 0x3025, 31038, 0x3020, 0, 0};

}  // namespace

// ---------------------------------------------------------------- life

CQtmEnvDlg::CQtmEnvDlg() = default;

CQtmEnvDlg::~CQtmEnvDlg() {
    // OnDestroy has set this to null if the window was open, so the array is not freed twice.
    delete[] m_pItems;
    for (HICON& icon : m_hIcons)
        if (icon) DestroyIcon(icon);
    m_bitmapLibrary.reset();
    // The library's strings are not asked for once it is gone.
    if (m_hResource && CRefString::GetResourceModule() == m_hResource.get())
        CRefString::SetResourceModule(m_hPreviousResource);
    m_hResource.reset();
}

// Needs the names and the resource path set beforehand. m_bInitialized is set only at the end, so
// a missing resource library leaves it unset and StatusMonitorSetting gives up with -1.
void CQtmEnvDlg::Initialize() {
    CFuncTrace trace(L"CQtmEnvDlg::Initialize");
    const OSVERSIONINFOW version = GetOsVersion();
    m_dwPlatformId = version.dwPlatformId;
    m_dwMajor = version.dwMajorVersion;
    m_dwMinor = version.dwMinorVersion;
    m_hResource.reset(LoadPackageLibrary(m_szResourcePath));
    if (!m_hResource) {
        RtlMessageBox(nullptr, L"Cannot link Resource Dll", L"VEXOR Device Watch", MB_OK);
        return;
    }
    // Kept for the destructor, which must switch the strings back before it lets the library go.
    m_hPreviousResource = CRefString::GetResourceModule();
    CRefString::SetResourceModule(m_hResource.get());
    wchar_t bitmapPath[MAX_PATH] = {};
    if (GetBmpDllPath(bitmapPath, MAX_PATH, m_szDriverName, m_szModelId, m_szPrinterName))
        m_bitmapLibrary.reset(LoadPackageLibrary(bitmapPath));
    // Without a picture library for the driver the pictures come from the resource library.
    m_hBitmapModule = m_bitmapLibrary ? m_bitmapLibrary.get() : m_hResource.get();
    m_ntfyList.m_hResource = m_hResource.get();
    m_ntfyList.m_hBitmap = m_hBitmapModule;
    CDatReader reader;
    m_szServiceName = reader.GetPrivateRegString(m_szPrinterName, QtmDriverKey(m_szDriverName), L"QTMSRV_INTERNALNAME");
    m_bInitialized = 1;
}

INT_PTR CQtmEnvDlg::DoModal() {
    // The template's list views can be created only once their window class is registered;
    // otherwise the dialog would not open.
    EnsureCommonControls(ICC_LISTVIEW_CLASSES);
    return DialogBoxParamW(m_hResource.get(), MAKEINTRESOURCEW(kTemplate), nullptr, QtmEnvDlgProc,
                           reinterpret_cast<LPARAM>(this));
}

// The body repeats the base's because kTemplate is looked up in the class of the method: an
// inherited DoModal would take the name from CQtmEnvDlg.
INT_PTR CQtmEnvDlg2::DoModal() {
    EnsureCommonControls(ICC_LISTVIEW_CLASSES);
    return DialogBoxParamW(m_hResource.get(), MAKEINTRESOURCEW(kTemplate), nullptr, QtmEnvDlgProc,
                           reinterpret_cast<LPARAM>(this));
}

// Returns 0 after OK, 1 after Cancel, -1 when the dialog could not be initialized and -3 for any
// other end.
int StatusMonitorSetting(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                         const wchar_t* modelId, const wchar_t* dataFile, const wchar_t* resourcePath) {
    CFuncTrace trace(L"StatusMonitorSetting");
    CQtmEnvDlg plain;
    CQtmEnvDlg2 ordering;
    CDatReader reader;
    const CRefString service = reader.GetPrivateRegString(printerName, QtmDriverKey(driverName), L"SMRT_TARVIN");
    bool second = false;
    // A file named by the setup data decides alone: if it does not exist, the plain dialog is used
    // and the data file is not asked. Only without such a name does a site number in the model's
    // section choose the second dialog.
    if (!service.IsEmpty()) {
        second = FileExists(service) != FALSE;
    } else if (HasText(dataFile)) {
        wchar_t site[MAX_PATH] = {};
        GetPrivateProfileStringW(modelId ? modelId : L"", L"TarvinJpSiteNum", L"", site, MAX_PATH, dataFile);
        second = site[0] != 0;
    }
    CQtmEnvDlg& dialog = second ? static_cast<CQtmEnvDlg&>(ordering) : plain;
    // All names must be set before Initialize, which loads the libraries by them.
    dialog.m_szPrinterName = printerName;
    dialog.m_szDriverName = driverName;
    dialog.m_szPortName = portName;
    dialog.m_szModelId = modelId;
    dialog.m_szDataFile = dataFile;
    dialog.m_szResourcePath = resourcePath;
    dialog.Initialize();
    if (!dialog.IsInitialized()) return -1;
    const INT_PTR result = dialog.DoModal();
    trace.Print(L"DoModal = %d\n", static_cast<int>(result));
    if (result == IDOK) {
        // The window is gone by now, but the object still holds the field that OnOK filled. State
        // 1 registers and shows the icon, 0 removes both.
        const int state = dialog.GetTrayIconEnable();
        RegStartupEntry(state, printerName, driverName, portName, modelId);
        StartTrayIconExe(state, printerName, driverName, portName, modelId);
        return 0;
    }
    return result == IDCANCEL ? 1 : -3;
}

// ---------------------------------------------------------------- the dialog procedure

INT_PTR CALLBACK CQtmEnvDlg::QtmEnvDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CQtmEnvDlg*>(lParam);
        if (!dialog) return FALSE;
        // Set before OnInitDialog, which reaches its controls through m_hWnd. The pointer kept in
        // DWLP_USER leads all later messages to the same object.
        dialog->m_hWnd = window;
        HWND chooser = GetDlgItem(window, kQtmIconList);
        if (chooser) dialog->m_iconList.Subclass(chooser);
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
        RECT frame{};
        GetWindowRect(window, &frame);
        // Centres the window on the primary screen: a 400 wide dialog on 1920 pixels gets x = 760.
        SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE);
        return dialog->OnInitDialog();
    }
    auto* dialog = reinterpret_cast<CQtmEnvDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no object yet and are left to the default
    // handling.
    if (!dialog) return 0;
    dialog->m_hWnd = window;
    switch (message) {
        case WM_DESTROY: dialog->OnDestroy(); return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_HELP: return dialog->OnHelpInfo(reinterpret_cast<const HELPINFO*>(lParam));
        case WM_CONTEXTMENU:
            dialog->OnContextMenu(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (!header) return 0;
            // A mouse click and a key press both go to the notification list's own handler; the
            // dialog reads the outcome back from the rows in SetToReg.
            if (header->idFrom == kQtmNotifyList) {
                if (header->code == NM_CLICK) dialog->m_ntfyList.OnClick(header);
                else if (header->code == LVN_KEYDOWN && dialog->m_ntfyList.m_hWnd)
                    dialog->m_ntfyList.OnKeyDown(reinterpret_cast<const NMLVKEYDOWN*>(lParam));
            } else if (header->idFrom == kQtmIconList) {
                if (header->code == LVN_ITEMCHANGED) {
                    dialog->OnIconChanged(reinterpret_cast<const NMLISTVIEW*>(lParam));
                } else if ((header->code == NM_SETFOCUS || header->code == NM_KILLFOCUS) &&
                           dialog->m_iconList.m_hWnd) {
                    // The focus flag is set before the redraw, so that Refresh already works with
                    // the new state.
                    dialog->m_iconList.m_bFocus = header->code == NM_SETFOCUS;
                    dialog->m_iconList.Refresh();
                }
            }
            return 0;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: dialog->OnOK(); break;
                // Leaves without SetToReg, so changes that are only in the controls and fields are
                // dropped.
                case IDCANCEL: EndDialog(window, IDCANCEL); break;
                case kQtmHelp: dialog->OnHelpButton(); break;
                case kQtmSound: dialog->UpdateData(1); break;
                case kQtmDefaults: dialog->SetDefaults(); break;
                case kQtmTrayEnable: dialog->OnTrayIconEnable(); break;
                case kQtmShared: dialog->OnSharedCheck(); break;
                default: break;
            }
            return 0;
        default: return 0;
    }
}

// ---------------------------------------------------------------- start

BOOL CQtmEnvDlg::OnInitDialog() {
    // The order counts: the claim on the printer comes first, m_bSoundHidden must be known before
    // GetFromReg, and GetFromReg must have set the target key before the notification list is
    // filled.
    CFuncTrace trace(L"CQtmEnvDlg::OnInitDialog");
    HWND other = nullptr;
    const int claim =
        MultiExecuteCheck(m_szPrinterName, m_szPortName, kSlotPreferences, m_hWnd, &other, m_hSharedMap.put());
    // The slot belongs to another dialog or could not be had. The flag keeps OnDestroy from
    // clearing a slot this dialog does not own. The close is posted, so it is handled only after
    // this start-up step has returned.
    if (claim != kSlotClaimed) {
        if (claim == kSlotTaken && other) SetForegroundWindow(other);
        m_bClosedEarly = 1;
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    }
    wchar_t type[32] = {};
    if (HasText(m_szDataFile)) GetPrivateProfileStringW(m_szModelId, L"QMXTYPE", L"", type, 32, m_szDataFile);
    m_bSmartType = _wcsicmp(type, L"SMART") == 0;
    // On the NT platform this holds for 5.1 and for 6.0 but not for 5.0, where the check box
    // stays. With the flag at 0 UpdateData leaves the shared field alone, so OnOK sees no change
    // in it.
    if (m_dwPlatformId == VER_PLATFORM_WIN32_NT && ((m_dwMajor > 4 && m_dwMinor != 0) || m_dwMajor > 5)) {
        m_bSharedAvailable = 0;
        ShowWindow(Item(kQtmShared), SW_HIDE);
    }
    const CRefString language = LanguageSection(m_szDataFile);
    wchar_t helpName[MAX_PATH] = {};
    if (!language.IsEmpty()) GetPrivateProfileStringW(language, L"HelpFile", L"", helpName, MAX_PATH, m_szDataFile);
    if (helpName[0]) {
        wchar_t folder[MAX_PATH] = {};
        GetInstallPath(folder, MAX_PATH, m_szDriverName, m_szModelId, m_szPrinterName);
        m_szHelpFile = CRefString(folder) + helpName;
    }
    // Reached when the language section names no help file; the driver settings are asked instead.
    if (m_szHelpFile.IsEmpty())
        m_szHelpFile = CDriverSettings(m_szDriverName, m_szModelId, m_szPrinterName, m_szPortName)
                           .GetHelpFilePath(m_szDataFile);
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    SetWindowContextHelpId(m_hWnd, kHelpContext);
    CRefString caption;
    if (!caption.LoadString(kCaptionString)) caption.Empty();
    // With the printer name "Ink" the title ends in " : Ink"; without a printer name the port
    // stands there.
    caption += L" : ";
    caption += HasText(m_szPrinterName) ? m_szPrinterName.GetString() : m_szPortName.GetString();
    SetWindowTextW(m_hWnd, caption);
    // The sound controls are shown only when the language section exists and its SOUND value is
    // not 0.
    m_bSoundHidden = language.IsEmpty() || GetPrivateProfileIntW(language, L"SOUND", 0, m_szDataFile) == 0;
    GetFromReg();
    m_ntfyList.m_hWnd = Item(kQtmNotifyList);
    m_ntfyList.Init();
    CreateNtfyList();
    m_ntfyList.AdjustColumns();
    // The chooser takes over the values just read before its Init builds the pictures.
    m_iconList.m_bEnabled = m_bTrayIconEnable;
    m_iconList.m_nSelected = m_nTrayIconSelected;
    UpdateData(0);
    m_iconList.Init(m_hBitmapModule);
    // This order is what ShowPicture counts on: 501 to 503 at index 0 to 2 and the off picture at
    // index 3.
    const UINT bitmapIds[4] = {kFirstIconBitmap, kFirstIconBitmap + 1, kFirstIconBitmap + 2, kIconOffBitmap};
    for (int i = 0; i < 4; ++i)
        m_hBitmaps[i].reset(static_cast<HBITMAP>(
            LoadImageW(m_hBitmapModule, MAKEINTRESOURCEW(bitmapIds[i]), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    ShowPicture();
    // The static control does not take the icon over; it stays in m_hIcons until the destructor
    // destroys it.
    m_hIcons[0] = static_cast<HICON>(LoadImageW(m_hBitmapModule, MAKEINTRESOURCEW(kNotifyIcon), IMAGE_ICON, 16, 16, 0));
    SendMessageW(Item(kQtmTrayIcon), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_hIcons[0]));
    if (m_bSoundHidden) {
        ShowWindow(Item(kQtmSound), SW_HIDE);
        ShowWindow(Item(kQtmSoundIcon), SW_HIDE);
    } else {
        m_hIcons[1] =
            static_cast<HICON>(LoadImageW(m_hBitmapModule, MAKEINTRESOURCEW(kSoundIcon), IMAGE_ICON, 16, 16, 0));
        SendMessageW(Item(kQtmSoundIcon), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_hIcons[1]));
    }
    InitSharedCheck();
    // The cookie is kept because OnDestroy has to hand it back to end the help session.
    ShellHtmlHelp(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&m_dwHelpCookie));
    if (IsCompiledHelp()) {
        // The help control hands out a record of its own.
        HH_WINTYPE* type = nullptr;
        ShellHtmlHelp(m_hWnd, m_szHelpFile, HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
        // Copied because OnHelpButton sets this window type again before it opens the help.
        if (type) m_helpWinType = *type;
    }
    UpdateData(0);
    return FALSE;
}

// The base step comes last because it reads the settings, and that reading goes by the flags set
// here: m_bOrderingKeyMissing, m_bBannerHidden and m_bPackageCheckAbsent.
BOOL CQtmEnvDlg2::OnInitDialog() {
    CFuncTrace trace(L"CQtmEnvDlg2::OnInitDialog");
    CRefString keyPath;
    keyPath.Format(L"Software\\VEXOR\\%s IO_URL", m_szDriverName.GetString());
    bool exists = false;
    {
        RegKeyWrapper direct(HKEY_LOCAL_MACHINE, keyPath, FALSE, KEY_READ);
        exists = direct.IsOpen() != 0;
    }
    // The second way to the key is tried only when it cannot be opened directly.
    if (!exists) {
        QzkapaRegKeyWrapper broker(keyPath);
        exists = broker.IsOpen() != 0;
    }
    CRefString banner;
    if (!banner.LoadString(kBannerString)) banner.Empty();
    SetWindowTextW(Item(kQtmBanner), banner);
    if (exists) {
        EnableWindow(Item(kQtmBanner), m_bBannerCheckEnabled);
    } else {
        // Without the key both the popup and the banner box are hidden, and the two flags keep
        // SetToReg from writing their values.
        m_bOrderingKeyMissing = 1;
        ShowWindow(Item(kQtmIoPopup), SW_HIDE);
        m_bBannerHidden = 1;
        ShowWindow(Item(kQtmBanner), SW_HIDE);
    }
    // Only a template with this control clears the flag; otherwise the value behind it is neither
    // read nor written.
    if (HWND check = Item(kQtmEnvCheck)) {
        m_bPackageCheckAbsent = 0;
        CRefString text;
        if (!text.LoadString(kEnvCheckString)) text.Empty();
        SetWindowTextW(check, text);
        EnableWindow(check, TRUE);
    }
    CQtmEnvDlg::OnInitDialog();
    return FALSE;
}

void CQtmEnvDlg::ShowPicture() {
    // Index 3 is the off picture, and an index out of range also ends there. An enabled icon with
    // selection 1 shows bitmap 502.
    int index = m_bTrayIconEnable == 1 ? m_nTrayIconSelected : 3;
    if (index < 0 || index > 3) index = 3;
    SendMessageW(Item(kQtmPicture), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_hBitmaps[index].get()));
}

// ---------------------------------------------------------------- registry

int CQtmEnvDlg::GetFromReg() {
    CFuncTrace trace(L"CQtmEnvDlg::GetFromReg");
    wchar_t path[MAX_PATH] = {};
    GetOrCreateTargetPrnKey(m_szPrinterName, m_szPortName, m_szModelId, nullptr, path, MAX_PATH, nullptr);
    m_szTargetKey = path;
    // An empty key path makes the later registry steps of the dialog skip their work, while the
    // fields keep their values.
    if (m_szTargetKey.IsEmpty()) return 0;
    RegKeyWrapper key(HKEY_CURRENT_USER, m_szTargetKey, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 0;
    auto profile = [&](const wchar_t* name) { return ProfileInt(m_szModelId, name, m_szDataFile); };
    // Hidden sound counts as off, and the stored value is not even looked at.
    m_bSoundNotifyEnable =
        m_bSoundHidden ? 0 : ValueOrDefault(key.GetKey(), L"SoundNotifyEnable", profile(L"SoundNotifyEnable")) == 1;
    m_bTrayIconEnable = ValueOrDefault(key.GetKey(), L"TrayIconEnable", profile(L"TrayIconEnable")) == 1;
    const DWORD selected = ValueOrDefault(key.GetKey(), L"TrayIconSelected", profile(L"TrayIconSelected"));
    // Only 1 to 3 are taken over: a stored 7 becomes 0, and the registry keeps the 7 until OK.
    m_nTrayIconSelected = selected >= 1 && selected <= 3 ? static_cast<int>(selected) : 0;
    key.Close();
    CCheckBid bid(m_szDriverName, m_szPrinterName);
    m_nCommLevel = bid.GetLevel();
    // The second copy stays as it was at the start, so that OnOK can tell whether the user changed
    // the setting.
    m_bSharedAllowed = m_bSharedAllowedAtStart = bid.IsAllowMonitoring() ? 1 : 0;
    UpdateData(0);
    return 1;
}

int CQtmEnvDlg2::GetFromReg() {
    CFuncTrace trace(L"CQtmEnvDlg2::GetFromReg");
    // Runs first because it sets m_szTargetKey, which is tested next.
    CQtmEnvDlg::GetFromReg();
    if (m_szTargetKey.IsEmpty()) return 0;
    RegKeyWrapper key(HKEY_CURRENT_USER, m_szTargetKey, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 0;
    if (m_bOrderingKeyMissing) {
        m_bIoEnablePopup = 0;
    } else {
        DWORD value = 0;
        // When the user has no value of his own, the machine's EnablePopup is taken and stored for
        // him, so the next opening finds it here.
        if (!ReadDword(key.GetKey(), L"IoEnablePopup", value)) {
            CRefString keyPath;
            keyPath.Format(L"Software\\VEXOR\\%s IO_URL", m_szDriverName.GetString());
            RegKeyWrapper direct(HKEY_LOCAL_MACHINE, keyPath, FALSE, KEY_READ);
            if (direct.IsOpen()) {
                value = direct.QueryDword(L"EnablePopup", 0);
            } else {
                QzkapaRegKeyWrapper broker(keyPath);
                value = broker.IsOpen() ? broker.QueryDword(L"EnablePopup") : 0;
                // The value -1 stands for no answer here and counts as 0.
                if (value == static_cast<DWORD>(-1)) value = 0;
            }
            WriteDword(key.GetKey(), L"IoEnablePopup", value);
        }
        m_bIoEnablePopup = value == 1;
    }
    if (m_bBannerHidden) {
        m_bGetBanner = 0;
        m_bBannerCheckEnabled = 0;
    } else {
        DWORD value = 0;
        // Only a stored 0 or 1 makes the box usable. Otherwise it is disabled, and SetToReg leaves
        // the value alone.
        if (!ReadDword(key.GetKey(), L"TN_GetBanner", value) || value > 1) {
            m_bBannerCheckEnabled = 0;
        } else {
            m_bBannerCheckEnabled = 1;
            m_bGetBanner = static_cast<int>(value);
        }
        EnableWindow(Item(kQtmBanner), m_bBannerCheckEnabled);
    }
    key.Close();
    if (!m_bPackageCheckAbsent) {
        int flag = 0;
        const int found = CheckIniFlagIC_JP(m_szDriverName, &flag);
        // A negative result from the lookup ticks the box just like a flag of 1.
        m_bEnvCheck = found < 0 || flag == 1 ? 1 : 0;
    }
    UpdateData(0);
    return 1;
}

// Direction 1 takes the controls into the fields, any other value the fields into the controls.
// Code that changes one field first calls it with 1 and then with 0, so the other boxes keep the
// user's unsaved clicks.
void CQtmEnvDlg::UpdateData(int direction) {
    if (!m_hWnd) return;
    if (direction == 1) {
        m_bTrayIconEnable = IsDlgButtonChecked(m_hWnd, kQtmTrayEnable) == BST_CHECKED;
        m_bSoundNotifyEnable = IsDlgButtonChecked(m_hWnd, kQtmSound) == BST_CHECKED;
        if (m_bSharedAvailable) m_bSharedAllowed = IsDlgButtonChecked(m_hWnd, kQtmShared) == BST_CHECKED;
    } else {
        CheckDlgButton(m_hWnd, kQtmTrayEnable, m_bTrayIconEnable ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(m_hWnd, kQtmSound, m_bSoundNotifyEnable ? BST_CHECKED : BST_UNCHECKED);
        if (m_bSharedAvailable) CheckDlgButton(m_hWnd, kQtmShared, m_bSharedAllowed ? BST_CHECKED : BST_UNCHECKED);
    }
}

// A box missing from the template is skipped in both directions, so its field keeps the value it
// had.
void CQtmEnvDlg2::UpdateData(int direction) {
    CQtmEnvDlg::UpdateData(direction);
    if (!m_hWnd) return;
    struct Exchange {
        int item;
        int* field;
    };
    const Exchange exchanges[] = {{kQtmIoPopup, &m_bIoEnablePopup}, {kQtmBanner, &m_bGetBanner},
                                  {kQtmEnvCheck, &m_bEnvCheck}};
    for (const Exchange& exchange : exchanges) {
        if (!Item(exchange.item)) continue;
        if (direction == 1) *exchange.field = IsDlgButtonChecked(m_hWnd, exchange.item) == BST_CHECKED;
        else CheckDlgButton(m_hWnd, exchange.item, *exchange.field ? BST_CHECKED : BST_UNCHECKED);
    }
}

BOOL CQtmEnvDlg::CreateNtfyList() {
    CFuncTrace trace(L"CQtmEnvDlg::CreateNtfyList");
    // The defaults are written before the values are read below.
    if (!m_szTargetKey.IsEmpty()) WriteNotifyDefaults(m_szTargetKey, m_szModelId, m_szDataFile);
    RegKeyWrapper notify;
    if (!m_szTargetKey.IsEmpty()) notify.Create(HKEY_CURRENT_USER, m_szTargetKey + L"\\" + kNotifySubkey);
    int count = 0;
    // The first pass only counts: GetNotifyItem gets no output buffers and moves `index` on by
    // itself. The second pass starts again from 0.
    for (int index = 0; count < kMaxNotifyItems && GetNotifyItem(m_hResource.get(), &index, nullptr, nullptr) == 0;)
        ++count;
    delete[] m_pItems;
    // Records are used from index 1, so there is one more than the count. If memory runs out,
    // m_nItems becomes 0 and the list stays empty.
    m_pItems = new (std::nothrow) NtfyItem[count + 1];
    m_nItems = m_pItems ? count : 0;
    int index = 0;
    for (int k = 0; k < m_nItems; ++k) {
        NtfyItem& record = m_pItems[k + 1];
        int number = 0;
        if (GetNotifyItem(m_hResource.get(), &index, record.szText, &number) != 0) break;
        // Item number 7 gets the registry value "007" and the data file key "ITEM007".
        swprintf(record.szValueName, MAX_PATH, L"%03d", number);
        wchar_t profileKey[MAX_PATH + 8];
        swprintf(profileKey, MAX_PATH + 8, L"ITEM%ls", record.szValueName);
        DWORD state = 0;
        // A missing or damaged value is replaced by the data file's default and stored, as
        // ValueOrDefault does for the other settings.
        if (!notify.IsOpen() || !ReadDword(notify.GetKey(), record.szValueName, state)) {
            state = ProfileInt(m_szModelId, profileKey, m_szDataFile);
            if (notify.IsOpen()) WriteDword(notify.GetKey(), record.szValueName, state);
        }
        record.nNotifyNo = number;
        record.dwState = state;
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = 0;
        item.pszText = record.szText;
        // The image carries the state of the row, 1 for on and 0 for off; SetToReg later saves
        // this number.
        item.iImage = state == 1 ? 1 : 0;
        // The item number ties the row to its record. Rows go in at the top while records are
        // filled upwards, so positions do not match.
        item.lParam = number;
        const int at = static_cast<int>(SendMessageW(m_ntfyList.m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (at >= 0) {
            // The state text is a second column, which an insert cannot fill; it needs a call of
            // its own with the row's real position.
            LVITEMW text{};
            text.iSubItem = 1;
            text.pszText = const_cast<wchar_t*>(m_ntfyList.StateText(item.iImage));
            SendMessageW(m_ntfyList.m_hWnd, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&text));
        }
    }
    notify.Close();
    SendMessageW(m_ntfyList.m_hWnd, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(KeepOrder));
    return TRUE;
}

// Resets the sound box and the notification rows only; the tray icon and the shared setting keep
// what the user chose. The registry is not touched until OK.
void CQtmEnvDlg::SetDefaults() {
    UpdateData(1);
    m_bSoundNotifyEnable = static_cast<int>(ProfileInt(m_szModelId, L"SoundNotifyEnable", m_szDataFile));
    HWND list = m_ntfyList.m_hWnd;
    const int count = list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) continue;
        wchar_t key[32];
        swprintf(key, 32, L"ITEM%03d", static_cast<int>(item.lParam));
        // The mask changes from number to image, so that writing the item back alters the picture
        // alone.
        item.mask = LVIF_IMAGE;
        item.iImage = ProfileInt(m_szModelId, key, m_szDataFile) == 1 ? 1 : 0;
        SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        LVITEMW text{};
        text.iSubItem = 1;
        text.pszText = const_cast<wchar_t*>(m_ntfyList.StateText(item.iImage));
        SendMessageW(list, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&text));
    }
    UpdateData(0);
}

// The tick is read first, then handed to the chooser, because its redraw depends on both fields.
void CQtmEnvDlg::OnTrayIconEnable() {
    UpdateData(1);
    m_iconList.m_bEnabled = m_bTrayIconEnable;
    m_iconList.m_nSelected = m_nTrayIconSelected;
    ShowPicture();
    if (m_bTrayIconEnable) m_iconList.ShowEnabled();
    else m_iconList.ShowDisabled();
    UpdateData(0);
    UpdateWindow(m_hWnd);
}

void CQtmEnvDlg::OnIconChanged(const NMLISTVIEW* change) {
    // The notice also comes for focus changes and for the row that loses its selection; only a
    // newly selected row counts.
    if (!change || !(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED)) return;
    UpdateData(1);
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    // The row's image index is the selection number. If the row cannot be read, the old selection
    // stays.
    item.iItem = change->iItem;
    if (SendMessageW(change->hdr.hwndFrom, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        m_nTrayIconSelected = item.iImage;
    ShowPicture();
    m_iconList.m_nSelected = m_nTrayIconSelected;
    m_iconList.m_bEnabled = m_bTrayIconEnable;
    UpdateData(0);
}

void CQtmEnvDlg::OnOK() {
    CFuncTrace trace(L"CQtmEnvDlg::OnOK");
    UpdateData(1);
    SetToReg();
    // The shared step runs only on a real change, with 1 to allow and 0 to forbid.
    if (m_bSharedAllowedAtStart != m_bSharedAllowed) RunSharedStep(m_bSharedAllowed ? 1 : 0);
    EndDialog(m_hWnd, IDOK);
}

// Saves the fields and then the rows. It returns 0 when the target key or its Notify subkey cannot
// be opened; in the second case the three main values are already written.
int CQtmEnvDlg::SetToReg() {
    CFuncTrace trace(L"CQtmEnvDlg::SetToReg");
    if (m_szTargetKey.IsEmpty()) return 0;
    RegKeyWrapper key(HKEY_CURRENT_USER, m_szTargetKey, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 0;
    UpdateData(1);
    WriteDword(key.GetKey(), L"SoundNotifyEnable", static_cast<DWORD>(m_bSoundNotifyEnable));
    WriteDword(key.GetKey(), L"TrayIconEnable", static_cast<DWORD>(m_bTrayIconEnable));
    WriteDword(key.GetKey(), L"TrayIconSelected", static_cast<DWORD>(m_nTrayIconSelected));
    RegKeyWrapper notify;
    notify.Create(key.GetKey(), kNotifySubkey);
    if (!notify.IsOpen()) return 0;
    HWND list = m_ntfyList.m_hWnd;
    const int count = list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) continue;
        // The record is found by its item number, not by the row's position. A row without a
        // record is not saved.
        for (int k = 1; k <= m_nItems; ++k) {
            NtfyItem& record = m_pItems[k];
            if (record.nNotifyNo != static_cast<int>(item.lParam)) continue;
            record.dwState = static_cast<DWORD>(item.iImage);
            WriteDword(notify.GetKey(), record.szValueName, record.dwState);
            break;
        }
    }
    return 1;
}

int CQtmEnvDlg2::SetToReg() {
    CFuncTrace trace(L"CQtmEnvDlg2::SetToReg");
    // The result is not used: the key is opened again and tested here, so the extra values do not
    // depend on the notification rows.
    CQtmEnvDlg::SetToReg();
    if (m_szTargetKey.IsEmpty()) return 0;
    RegKeyWrapper key(HKEY_CURRENT_USER, m_szTargetKey, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 0;
    UpdateData(1);
    if (!m_bOrderingKeyMissing) WriteDword(key.GetKey(), L"IoEnablePopup", static_cast<DWORD>(m_bIoEnablePopup));
    if (!m_bBannerHidden && m_bBannerCheckEnabled) {
        WriteDword(key.GetKey(), L"TN_GetBanner", static_cast<DWORD>(m_bGetBanner));
        DWORD promotion = 0;
        // Only a value that exists and is not 1 is touched. With the banner on, a stored 2 becomes
        // 0; with it off, the value is deleted. A stored 1 stays either way.
        if (ReadDword(key.GetKey(), L"TN_ShowPromotionDlg", promotion) && promotion != 1) {
            if (m_bGetBanner == 1) WriteDword(key.GetKey(), L"TN_ShowPromotionDlg", 0);
            else RegDeleteValueW(key.GetKey(), L"TN_ShowPromotionDlg");
        }
    }
    key.Close();
    if (!m_bPackageCheckAbsent) {
        RegKeyWrapper check(HKEY_CURRENT_USER, m_szTargetKey + L"\\IC_JP", FALSE, KEY_ALL_ACCESS);
        if (!check.IsOpen()) return 0;
        WriteDword(check.GetKey(), L"EnvCheck", static_cast<DWORD>(m_bEnvCheck));
    }
    return 1;
}

// Frees the records and sets the pointer to null, because the object outlives its window and its
// destructor frees the same pointer.
void CQtmEnvDlg::OnDestroy() {
    delete[] m_pItems;
    m_pItems = nullptr;
    m_nItems = 0;
    if (!m_bClosedEarly) ClearMapPrinter(m_hSharedMap.get(), m_szPrinterName, m_szPortName, kSlotPreferences);
    ShellHtmlHelp(nullptr, nullptr, HH_UNINITIALIZE, m_dwHelpCookie);
}

// ---------------------------------------------------------------- help

bool CQtmEnvDlg::IsCompiledHelp() const { return IsChmFile(m_szHelpFile) != FALSE; }

const DWORD* CQtmEnvDlg::HelpIds() const { return kHelpIds; }
const DWORD* CQtmEnvDlg2::HelpIds() const { return kHelpIds2; }

// Gives the context of the group around a point when no control of its own matched; 0 means
// neither area. The coordinates are those of the screen.
DWORD CQtmEnvDlg::AreaContext(int x, int y) const {
    if (PointIn(Item(kQtmNotifyArea), x, y)) return 0x3005;
    if (PointIn(Item(kQtmIconArea), x, y)) return 0x3010;
    return 0;
}

// The base areas come first, so the banner's context is used only for a point outside both of
// them.
DWORD CQtmEnvDlg2::AreaContext(int x, int y) const {
    const DWORD context = CQtmEnvDlg::AreaContext(x, y);
    if (context) return context;
    return PointIn(Item(kQtmBanner), x, y) ? 0x3025 : 0;
}

bool CQtmEnvDlg::HelpTopic(DWORD context, CRefString& topic) const {
    wchar_t text[520];
    // For the file a.chm and context 0x3005 the text is a.chm::HTML\0X3005.htm>QtmHH_Context. The
    // part after > names the window type that SetHelpWinType defines.
    const int written = _snwprintf(text, 520, L"%ls::HTML\\0X%04X.htm>%ls", m_szHelpFile.GetString(),
                                   static_cast<unsigned>(context), L"QtmHH_Context");
    // A text that is too long gives a negative result, and one of exactly 520 characters has no
    // room for its terminator.
    if (written < 0 || written >= 520) return false;
    text[519] = 0;
    topic = text;
    return true;
}

void CQtmEnvDlg::OnHelpButton() {
    if (IsCompiledHelp()) {
        ShellHtmlHelp(m_hWnd, m_szHelpFile, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&m_helpWinType));
        ShellHtmlHelp(m_hWnd, m_szHelpFile, HH_HELP_CONTEXT, kHelpContext);
    } else {
        ShellWinHelp(m_hWnd, m_szHelpFile, HELP_CONTEXT, kHelpContext);
    }
}

BOOL CQtmEnvDlg::OnHelpInfo(const HELPINFO* info) {
    CFuncTrace trace(L"CQtmEnvDlg::OnHelpInfo");
    if (!info) return 1;
    HWND item = static_cast<HWND>(info->hItemHandle);
    auto ids = reinterpret_cast<DWORD_PTR>(const_cast<DWORD*>(HelpIds()));
    // The older help format looks up the control in the id table by itself, so none of the search
    // below is needed.
    if (!IsCompiledHelp()) {
        ShellWinHelp(item, m_szHelpFile, HELP_WM_HELP, ids);
        return 1;
    }
    // Must come before the topic is shown, since the topic text names this window type.
    SetHelpWinType();
    for (const DWORD* row = HelpIds(); row[0]; row += 2) {
        if (Item(static_cast<int>(row[0])) != item || item == nullptr) continue;
        // A control listed without a context has no topic; the search ends and the buttons are
        // tried.
        if (!row[1]) break;
        CRefString topic;
        if (!HelpTopic(row[1], topic)) return 0;
        ShellHtmlHelp(item, topic, HH_DISPLAY_TOPIC, 0);
        return 1;
    }
    const int x = info->MousePos.x, y = info->MousePos.y;
    // The standard buttons have no row in the table, so they are recognized by the mouse position
    // and the help control is given the whole table.
    if (PointIn(Item(IDOK), x, y) || PointIn(Item(IDCANCEL), x, y) || PointIn(Item(kQtmHelp), x, y))
        ShellHtmlHelp(item, m_szHelpFile, HH_TP_HELP_WM_HELP, ids);
    return 1;
}

BOOL CQtmEnvDlg2::OnHelpInfo(const HELPINFO* info) { return CQtmEnvDlg::OnHelpInfo(info); }

// The context is looked for by control first and then by area: a right click between the controls
// of the notification area still gives 0x3005. The three buttons come last. Nothing is opened
// unless the user picks the item of the small menu.
void CQtmEnvDlg::OnContextMenu(HWND window, int x, int y) {
    CFuncTrace trace(L"CQtmEnvDlg::OnContextMenu");
    auto ids = reinterpret_cast<DWORD_PTR>(const_cast<DWORD*>(HelpIds()));
    if (!IsCompiledHelp()) {
        ShellWinHelp(window, m_szHelpFile, HELP_CONTEXTMENU, ids);
        return;
    }
    DWORD context = 0;
    for (const DWORD* row = HelpIds(); row[0]; row += 2) {
        if (window && Item(static_cast<int>(row[0])) == window) {
            context = row[1];
            break;
        }
    }
    if (!context) context = AreaContext(x, y);
    if (context) {
        if (!PopUpHelpMenu()) return;
        SetHelpWinType();
        CRefString topic;
        if (HelpTopic(context, topic)) ShellHtmlHelp(window, topic, HH_DISPLAY_TOPIC, 0);
        return;
    }
    if ((PointIn(Item(IDOK), x, y) || PointIn(Item(IDCANCEL), x, y) || PointIn(Item(kQtmHelp), x, y)) &&
        PopUpHelpMenu())
        ShellHtmlHelp(window, m_szHelpFile, HH_TP_HELP_CONTEXTMENU, ids);
}

void CQtmEnvDlg2::OnContextMenu(HWND window, int x, int y) { CQtmEnvDlg::OnContextMenu(window, x, y); }

bool CQtmEnvDlg::PopUpHelpMenu() {
    constexpr UINT kItem = 243, kText = 244;
    HMENU menu = CreatePopupMenu();
    if (!menu) return false;
    CRefString text;
    if (!text.LoadString(kText)) text.Empty();
    AppendMenuW(menu, MF_STRING, kItem, text);
    POINT cursor{};
    GetCursorPos(&cursor);
    // TPM_RETURNCMD makes the call return the chosen item's id, or 0 when the menu is dismissed,
    // which counts as no.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, cursor.x, cursor.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    return chosen == kItem;
}

void CQtmEnvDlg::SetHelpWinType() {
    HH_WINTYPE type{};
    type.cbStruct = sizeof type;
    type.fUniCodeStrings = TRUE;
    type.pszType = L"QtmHH_Context";
    type.pszCaption = m_helpWinType.pszCaption;
    // Tells the help control which members of the record to use.
    type.fsValidMembers = HHWIN_PARAM_EXSTYLES | HHWIN_PARAM_RECT | HHWIN_PARAM_SHOWSTATE | HHWIN_PARAM_TB_FLAGS |
                          HHWIN_PARAM_TABPOS | HHWIN_PARAM_TABORDER;
    type.dwExStyles = WS_EX_TOOLWINDOW;
    type.nShowState = SW_RESTORE;
    // Places 5 to 10 get 255, the others their own number.
    for (int i = 0; i < 20; ++i) type.tabOrder[i] = static_cast<BYTE>(i >= 5 && i <= 10 ? 255 : i);
    POINT cursor{};
    GetCursorPos(&cursor);
    HDC dc = GetDC(m_hWnd);
    const int width = dc ? GetDeviceCaps(dc, HORZRES) : 0, height = dc ? GetDeviceCaps(dc, VERTRES) : 0;
    if (dc) ReleaseDC(m_hWnd, dc);
    // The window takes a quarter of the screen each way and flips to the other side of the cursor
    // where it would run off. On 1920 by 1080 it is 480 by 270: a cursor at 1600, 900 puts it from
    // 1120 to 1600 across and from 630 to 900 down.
    const int w = width / 4, h = height / 4;
    type.rcWindowPos.left = cursor.x + w > width ? cursor.x - w : cursor.x;
    type.rcWindowPos.right = type.rcWindowPos.left + w;
    type.rcWindowPos.top = cursor.y + h > height ? cursor.y - h : cursor.y;
    type.rcWindowPos.bottom = type.rcWindowPos.top + h;
    ShellHtmlHelp(m_hWnd, m_szHelpFile, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
}
