// The status window's spine: construction, the run, the initialisation
// with the one-window-per-printer rule, the dialog procedure with its
// timers, the caller's job block and the orderly end.
#include "Detail.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "VersionDlg.h"
#include "WaitDialogs.h"
#include "consumables/InkOrder.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/MonitorTargets.h"
#include "statuscore/PrinterSlotMap.h"
#include "statuscore/RegKey.h"
#include "statuscore/SetupData.h"
#include "statuscore/StatusHelpers.h"
#include "statusui/Pictures.h"

int CDetail::s_iLastStatusNo = 0;

namespace {

// Stands in for a missing saved coordinate. As an int it is 1879048192, beyond any screen width or
// height, so the range test in SetWindowPosition replaces it with the fallback.
constexpr DWORD kNoPosition = 0x70000000;
constexpr int kCopyDataNoWindow = 8;
constexpr WORD kIconWindow = 621;
constexpr DWORD kWaitTimerPeriod = 100;
constexpr DWORD kWatchPeriodSeconds = 45;
constexpr DWORD kAutoClearMask = 0xFFFFF77A;

// Controls painted white, and the amber ordering caption.
const int kWhiteControls[] = {212, 241, 300, 301, 302, 306, 307, 311, 318, 319, 359, 360, 361,
                              362, 363, 364, 384, 30601, 30602};
constexpr int kAmberControl = 388;

CRefString String(UINT id, HMODULE module) {
    CRefString text;
    text.LoadString(id, module);
    return text;
}

}  // namespace

// Reads a decimal number from wide text that needs no terminator: blanks, an optional sign, then
// digits up to the first other character. "  -42x" gives -42, and text without digits gives 0.
// Values outside LONG are held at its limits. An odd last byte is dropped by the division.
LONG ReadBlockNumber(const BYTE* text, DWORD bytes) {
    const DWORD count = bytes / sizeof(wchar_t);
    // The text may start at any byte offset in the block, so characters are copied out instead of
    // read through a wchar_t pointer.
    auto at = [&](DWORD i) {
        wchar_t c;
        memcpy(&c, text + i * sizeof(wchar_t), sizeof c);
        return c;
    };
    DWORD i = 0;
    while (i < count && (at(i) == L' ' || at(i) == L'\t')) ++i;
    bool negative = false;
    // The increment inside the comparison steps past the sign whichever it is; only a minus sets
    // the flag.
    if (i < count && (at(i) == L'+' || at(i) == L'-')) negative = at(i++) == L'-';
    long long value = 0;
    for (; i < count && at(i) >= L'0' && at(i) <= L'9'; ++i) {
        value = value * 10 + (at(i) - L'0');
        // Leaving as soon as the value passes 2^31 keeps the 64-bit sum from overflowing on a long
        // run of digits. 2147483648 itself goes on, because with a minus it is a valid LONG.
        if (value > 0x80000000LL) return negative ? static_cast<LONG>(0x80000000u) : 0x7FFFFFFF;
    }
    if (negative) return value >= 0x80000000LL ? static_cast<LONG>(0x80000000u) : static_cast<LONG>(-value);
    return value > 0x7FFFFFFFLL ? 0x7FFFFFFF : static_cast<LONG>(value);
}

// Takes the caller's block apart without reading past size. Header words used: 0 total size, 1
// table offset, 2 table size, 4 item count, 5 count of code bytes after the table. False means no
// usable header; true with request 0 means a readable header that asks for nothing.
bool ReadCallerJobBlock(const BYTE* block, DWORD size, CallerJobRequest& out) {
    out = CallerJobRequest{};
    if (!block || size < 24) return false;
    DWORD header[6];
    memcpy(header, block, sizeof header);
    if (header[0] == 0) return false;
    // The smaller of the stated and the given size bounds every later offset.
    const DWORD total = header[0] < size ? header[0] : size;
    const DWORD tableAt = header[1], tableSize = header[2], items = header[4], codes = header[5];
    // Comparing by subtraction avoids a wrapped sum. With total 100, offset 40 and table size
    // 0xFFFFFFF0, the sum would wrap to 24 and pass, while here the size is compared with 60 and
    // refused.
    if (tableAt > total || tableSize > total - tableAt) return true;
    const DWORD codesAt = tableAt + tableSize;
    // The code bytes are searched before the items: one byte of 8 settles the request as 1, and
    // any job in the table is then left unread.
    for (DWORD i = 0; i < codes && codesAt + i < total; ++i)
        if (block[codesAt + i] == kCopyDataNoWindow) {
            out.request = 1;
            return true;
        }
    // Both the stated count and the table size limit the loop: a 40-byte table yields two 16-byte
    // items even if the header claims five.
    for (DWORD i = 0; i < items && (i + 1) * 16 <= tableSize; ++i) {
        DWORD item[4];
        memcpy(item, block + tableAt + i * 16, sizeof item);
        const DWORD dataAt = item[0], dataSize = item[1];
        // An item whose data is missing or lies outside the block is passed over, and the rest are
        // still read.
        if (dataAt == 0 || dataAt > total || dataSize > total - dataAt) continue;
        const LONG number = ReadBlockNumber(block + dataAt, dataSize);
        // The two limits double as the out-of-range answer of ReadBlockNumber, so an item holding
        // exactly 2147483647 is skipped as well.
        if (number == 0x7FFFFFFF || number == static_cast<LONG>(0x80000000u)) continue;
        // Type 10 carries the job id and type 11 its options. If a type occurs twice, the later
        // item wins.
        if (item[2] == 10) out.jobId = static_cast<DWORD>(number);
        if (item[2] == 11) out.options = static_cast<DWORD>(number);
    }
    // Job id 0 counts as no job: the request stays 0 and options alone start nothing.
    if (out.jobId != 0) out.request = 3;
    return true;
}

CDetail::CDetail(const PrinterInfoSnapshot& printer) : CModelessDialog(kStatusWindowTemplate), m_printer(printer) {
    m_StatusInfo.SetPrinter(m_printer);
}

// EndProc deletes this object and clears the pointer, so the delete here matters when DoModal
// returned early or was not called.
CDetail::~CDetail() { delete m_pPrinterStatus; }

// Stores the request, finds the user's registry key, starts the progress meter and runs the dialog
// until EndRun gives the result. The setup that needs a window handle waits for OnInitDialog. A
// failure before or during creation of the dialog returns kEndOtherwise.
INT_PTR CDetail::DoModal(const wchar_t* printerName, const wchar_t* portName, const wchar_t* modelId,
                         const wchar_t* datFile, DWORD, int dialogType, const BYTE* callerBlock,
                         DWORD callerBlockSize, HMODULE resModule) {
    CFuncTrace trace(L"CDetail::DoModal");
    m_iDialogType = dialogType;
    m_hResModule = resModule;
    m_hModule = resModule;
    // Only the pointer is kept, so the caller's block must stay valid while the window runs. Four
    // bytes are the least accepted because CallerBlockData reads the leading size word.
    if (dialogType == kDialogProgress && callerBlock && callerBlockSize >= 4) {
        m_pCallerBlock = callerBlock;
        m_dwCallerBlockSize = callerBlockSize;
    }
    m_strPrinter = printerName ? printerName : L"";
    m_strPort = portName ? portName : L"";
    m_strModel = modelId ? modelId : L"";
    m_strDatFile = datFile ? datFile : L"";
    // Without a printer name the port identifies the target, here and in the registry lookup
    // below.
    m_bUsePort = m_strPrinter.IsEmpty();

    if (!m_printer.currentUserKey.IsEmpty()) {
        m_strKey = m_printer.currentUserKey;
    } else {
        // On failure the key name is left unset. The registry writes in WM_MOVE,
        // ReadMonitoringPeriods and SetWindowPosition test for an empty name first.
        wchar_t key[MAX_PATH] = {};
        if (GetTargetPrnKey(m_bUsePort ? m_strPort : m_strPrinter, m_bUsePort ? 1 : 0, key, MAX_PATH) == 0)
            m_strKey = key;
    }
    // No window exists at this point, so the message box has no owner.
    if (m_printer.qtmDriverKey.IsEmpty()) {
        RtlMessageBox(nullptr, String(kStringNoDriverKey, m_hResModule), String(kStringStatusCaption, m_hResModule),
                      MB_ICONWARNING);
        return kEndOtherwise;
    }
    if (m_ProgressMeter.Initialize(m_strPrinter, m_strPort, m_printer.driverName) == -1) return kEndOtherwise;
    const INT_PTR result = CModelessDialog::DoModal();
    // Every end runs EndProc; a loop ended otherwise leaves no worker behind.
    EndProc();
    trace.Print(L"Result : %d\n", static_cast<int>(result));
    return result == -1 ? static_cast<INT_PTR>(kEndOtherwise) : result;
}

// The order matters: EndProc first stops the watch and the workers, then the modal windows above
// this one are ended, and last the window's own loop with the code for the caller.
void CDetail::EndWindow(DetailEnd code) {
    EndProc();
    EndOwnedWindows();
    EndRun(code);
}

namespace {

// The answer of a modal window ended with the status window: none of them
// takes 0 for an answer.
constexpr INT_PTR kEndedWithTheWindow = 0;

// Windows of the dialog class: EndDialog is meant for them alone.
bool IsDialogWindow(HWND window) {
    // Sixteen characters are enough: a longer class name arrives cut off at fifteen and cannot
    // equal the six-character dialog class.
    wchar_t name[16] = {};
    return GetClassNameW(window, name, 16) > 0 && wcscmp(name, L"#32770") == 0;
}

// Climbs the owner chain from the window's first owner, so nested dialogs are found too: if the
// status window owns A and A owns B, both end. The status window is not its own owner and is left
// for EndRun. TRUE keeps the enumeration going.
BOOL CALLBACK EndOwnedBy(HWND window, LPARAM owner) {
    if (!IsDialogWindow(window)) return TRUE;
    for (HWND above = GetWindow(window, GW_OWNER); above; above = GetWindow(above, GW_OWNER))
        if (above == reinterpret_cast<HWND>(owner)) {
            EndDialog(window, kEndedWithTheWindow);
            break;
        }
    return TRUE;
}

}  // namespace

void CDetail::EndOwnedWindows() {
    // A modal window over the window would keep its loop, and the caller,
    // waiting over a window that has ended. A message box with Yes and No
    // takes no WM_CLOSE: each ends as a dialog.
    if (m_hWnd) EnumThreadWindows(GetCurrentThreadId(), EndOwnedBy, reinterpret_cast<LPARAM>(m_hWnd));
}

// Makes the status channel and three command channels, addressed by printer name (kind 1) or else
// by port (kind 0). If an allocation fails the result is FALSE and the objects already made stay
// in their members, where EndProc releases them.
BOOL CDetail::InitVqapiObject(const wchar_t* printerName, const wchar_t* portName) {
    const bool byPrinter = printerName && *printerName;
    const int kind = byPrinter ? 1 : 0;
    const wchar_t* name = byPrinter ? printerName : portName;
    m_pVqStatus = new (std::nothrow) CDetailVqStatus(kind, name);
    if (m_pVqStatus) m_pVqStatus->Initialize(printerName, portName, m_strModel, name);
    m_pCommandChannel = new (std::nothrow) CVqCmdChnl(kind, name, 0);
    m_pVmchRemainChannel = new (std::nothrow) CVqCmdChnl(kind, name, 0);
    m_pResetCommandChannel = new (std::nothrow) CVqCmdChnl(kind, name, 0);
    return m_pVqStatus && m_pCommandChannel && m_pVmchRemainChannel && m_pResetCommandChannel;
}

// Order is essential here: the slot is claimed before any channel exists, the request is read
// before the first layout is shown, and the workers start last because their messages need a
// finished window.
BOOL CDetail::OnInitDialog() {
    CFuncTrace trace(L"CDetail::OnInitDialog");
    m_bWindowMade = TRUE;
    // A window that loses the slot stops at the first test and so makes no channel to a printer
    // another window already watches.
    if (!ClaimPrinterSlot() || !InitVqapiObject(m_strPrinter, m_strPort)) {
        EndWindow(kEndOtherwise);
        return TRUE;
    }

    // Must be cleared before the watch starts, since WM_DETAIL_EMERGENCY is ignored while it is
    // set.
    m_bThreadEnd = FALSE;
    m_bTroubleRunning = FALSE;
    m_WatchDog.SetPeriodSecond(kWatchPeriodSeconds);
    m_WatchDog.Wakeup(m_strPrinter.IsEmpty() ? m_strPort : m_strPrinter, &CDetail::EmergencyProc, m_hWnd);

    m_pSoundRes = new (std::nothrow) CSoundRes(m_printer, m_strModel);
    // A sound object that did not become ready is dropped; EndProc allows for the null pointer.
    if (m_pSoundRes && !m_pSoundRes->m_bReady) {
        delete m_pSoundRes;
        m_pSoundRes = nullptr;
    }
    Decorate();

    m_StatusInfo.SetPath(m_strDatFile);
    m_ProgressMeter.SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(m_hWnd));
    m_ProgressMeter.SetNotice(kNoticeAutoClear, static_cast<LONG_PTR>(kAutoClearMask));
    const LayoutExtra extra{m_strDatFile, m_strModel, m_printer};
    m_DialogView.Initialize(m_hWnd, m_hResModule, &extra);

    const int firstType = TakeRequest();
    SetUpButtons();
    ShowFirst(firstType);
    ReadMonitoringPeriods();

    // TakeRequest turns a popup into the detail layout, so popups get the quiet time too. Until
    // the timer fires, m_bCommErrEnable stays FALSE; OnTimer then sets it. The value is in
    // milliseconds, and 0 or a progress start enables it at once.
    const int quiet = StatusProfile().commErrQuietTime;
    if (firstType == kDialogDetail && quiet != 0) {
        m_bCommErrEnable = FALSE;
        m_hCommErrTimer = SetTimer(m_hWnd, kTimerCommErr, static_cast<UINT>(quiet), nullptr);
    } else {
        m_bCommErrEnable = TRUE;
    }
    {
        CInkOrder order(m_printer);
        if (order.IsOrderEnabled()) order.InitOrderLevels(m_strKey);
        order.SetDisableState(m_strKey);
    }
    m_bDispWaitDlg = FALSE;

    // If only some workers started, EndWindow stops those as well, because EndProc goes through
    // all the channels.
    if (!StartWorkers()) {
        EndWindow(kEndOtherwise);
        return TRUE;
    }
    static_assert(kOrderColour == RGB(255, 204, 0), "the amber of the ordering caption");
    // Kept in a member because WM_CTLCOLORSTATIC hands the brush to the system, which uses it
    // after the handler has returned.
    m_amberBrush.reset(CreateSolidBrush(kOrderColour));
    trace.Print(L"Exit CDetail::OnInitDialog\n");
    return TRUE;
}

// Keeps to one status window per printer. When the slot is taken, the request is passed to the
// window that holds it, and false tells OnInitDialog to end this one.
bool CDetail::ClaimPrinterSlot() {
    CFuncTrace trace(L"CDetail::ClaimPrinterSlot");
    HWND other = nullptr;
    const int claim = MultiExecuteCheck(m_strPrinter, m_strPort, kSlotStatusWindow, m_hWnd, &other, m_map.put());
    if (claim == kSlotClaimed) return true;
    trace.Print(L"Dialog has already opened.\n");
    if (claim == kSlotMapUnusable) {
        RtlMessageBox(nullptr, String(kStringSlotMapError, m_hResModule), String(kStringStatusCaption, m_hResModule),
                      MB_OK);
    } else if (other) {
        switch (m_iDialogType) {
            case kDialogPopup: SetForegroundWindow(other); break;
            case kDialogDetail:
                SetForegroundWindow(other);
                // Bringing the other window forward does not change its layout; this message makes
                // OnUserDetail there switch from the hidden progress layout to the detail one.
                PostMessageW(other, WM_USERDETAIL, 0, 0);
                break;
            case kDialogProgress:
                if (m_pCallerBlock) {
                    COPYDATASTRUCT data = CallerBlockData();
                    DWORD_PTR answer = 0;
                    // Sent rather than posted because the block must stay readable until the
                    // receiver has copied it. The ten-second limit and the hung-window test keep
                    // this process from waiting endlessly.
                    SendMessageTimeoutW(other, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000, &answer);
                }
                break;
            default: break;
        }
    }
    // Tells EndProc that the slot belongs to someone else and must not be cleared. It is set for
    // an unusable map too.
    m_bSecondInstance = TRUE;
    return false;
}

// Wraps the block for WM_COPYDATA with the size from its first word, cut to what the caller gave:
// 200 stated with 120 given yields 120. The block pointer must not be null. The const_cast only
// satisfies the structure; OnCopyData reads the data without changing it.
COPYDATASTRUCT CDetail::CallerBlockData() const {
    DWORD size;
    memcpy(&size, m_pCallerBlock, sizeof size);
    if (size > m_dwCallerBlockSize) size = m_dwCallerBlockSize;
    return COPYDATASTRUCT{0, size, const_cast<BYTE*>(m_pCallerBlock)};
}

void CDetail::Decorate() {
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
        const CRefString version = String(kStringVersionMenu, m_hResModule);
        if (!version.IsEmpty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, kCmdVersionMenu, version);
        }
        // The layout sets the size of the window, so the user is offered neither sizing nor
        // maximizing.
        DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    }

    HMODULE icons = GetBitmapModule() ? GetBitmapModule() : m_hResModule;
    if (HICON icon = LoadIconW(icons, MAKEINTRESOURCEW(kIconWindow))) {
        SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }

    CRefString caption;
    // The target's name is added to the caption from the template. OnSize may later replace the
    // whole text with the layout's caption.
    GetWndText(*this, caption);
    caption += L" : ";
    caption += m_strPrinter.IsEmpty() ? m_strPort : m_strPrinter;
    SetWindowTextW(m_hWnd, caption);
}

// Reduces the dialog type to one of two first layouts: popup and detail start as detail, both
// progress types start hidden. It overwrites m_iDialogType, so ClaimPrinterSlot, which needs the
// original type, has to run earlier.
int CDetail::TakeRequest() {
    CFuncTrace trace(L"CDetail::TakeRequest");
    int firstType;
    if (m_iDialogType == kDialogPopup) {
        m_bPopupPos = TRUE;
        m_bAutoMode = TRUE;
        SetDefStatus();
        firstType = kDialogDetail;
        trace.Print(L"First dialog type : Popup\n");
    } else if (m_iDialogType == kDialogProgress || m_iDialogType == kDialogHideProgress) {
        m_bPopupPos = TRUE;
        m_bAutoMode = TRUE;
        MakeStatus(kStatusBeforeReply);
        if (m_pCallerBlock) {
            const COPYDATASTRUCT data = CallerBlockData();
            // The first caller's block takes the same path as one from a later instance, so a job
            // in it reaches the meter through WM_USERADDJOB.
            OnCopyData(&data);
        }
        firstType = kDialogHideProgress;
        trace.Print(L"First dialog type : ProgressMeter\n");
    } else {
        m_bPopupPos = FALSE;
        m_bAutoMode = FALSE;
        MakeStatus(kStatusBeforeReply);
        firstType = kDialogDetail;
        trace.Print(L"First dialog type : Detail\n");
    }
    m_iDialogType = firstType;
    return firstType;
}

void CDetail::SetUpButtons() {
    m_strSupportPath = GetSupportPath();
    // Only whether the .HTM key can be opened matters; nothing is read from it.
    KeyOwner htm;
    m_DialogView.SupportView().m_bHtmlHandler =
        RegOpenKeyExW(HKEY_CLASSES_ROOT, L".HTM", 0, KEY_READ, htm.put()) == ERROR_SUCCESS;
    m_DialogView.SupportView().m_bSupportTarget = !m_strSupportPath.IsEmpty();

    CheckInkOrderAvailable();
    SetBuyButtonText();
}

// The view is kept hidden while it is built. The position comes after ChangeDialogType because
// SetWindowPosition measures the window and asks for the current layout.
void CDetail::ShowFirst(int firstType) {
    m_DialogView.SetVisible(FALSE);
    m_DialogView.SetViewStatus(m_pPrinterStatus, &m_ProgressInfo);
    SetSoundStatus(m_pPrinterStatus);
    m_DialogView.ChangeDialogType(firstType);
    SetWindowPosition();
    m_DialogView.SetVisible(TRUE);
    ::ShowWindow(m_hWnd, firstType == kDialogHideProgress ? SW_HIDE : SW_SHOW);
    m_DialogView.ShowByType(0);
}

// Stops at the first worker that fails to start and leaves the cleanup to the caller.
bool CDetail::StartWorkers() {
    if (!m_pVqStatus->StartStatusThread(m_hWnd, nullptr, nullptr)) return false;
    // Static, so the lists outlive this call. The sizes passed are in bytes and include the
    // closing 0: 8 for this list and 12 for the next.
    static const DWORD kCommandList[] = {kResetChannel, 0};
    static const DWORD kResetList[] = {kNetworkChannel, kResetChannel, 0};
    return m_pCommandChannel->StartBlockingThread(m_hWnd, kCommandList, sizeof kCommandList) &&
           m_pVmchRemainChannel->StartBlockingThread(m_hWnd, kCommandList, sizeof kCommandList) &&
           m_pResetCommandChannel->StartBlockingThread(m_hWnd, kResetList, sizeof kResetList);
}

// Takes both periods from the registry, falling back to a resource string for local and to 30 for
// network. It needs the status channel, so InitVqapiObject must have succeeded.
void CDetail::ReadMonitoringPeriods() {
    CFuncTrace trace(L"CDetail::ReadMonitoringPeriods");
    CDatReader reader;
    const CRefString driverKey = QtmDriverKey(m_printer.driverName);
    CRefString local = reader.GetPrivateRegString(m_strPrinter, driverKey, L"LocalMonitoringTimer");
    if (local.IsEmpty()) local = String(kStringLocalTimer, m_hResModule);
    CRefString network = reader.GetPrivateRegString(m_strPrinter, driverKey, L"NetworkMonitoringTimer");
    if (network.IsEmpty()) network = L"30";
    // Text that is not a number becomes 0, and 0 leaves the channel's interval as it was.
    const int localValue = _wtoi(local), networkValue = _wtoi(network);
    if (!m_strKey.IsEmpty()) {
        RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_ALL_ACCESS);
        if (key.IsOpen()) key.SetDword(L"Timer", static_cast<DWORD>(localValue));
    }
    trace.Print(L"LocalTimer = %d, NetWorkTimer = %d\n", localValue, networkValue);
    if (localValue != 0) m_pVqStatus->SetLocalInterval(localValue);
    if (networkValue != 0) m_pVqStatus->SetRemoteInterval(networkValue);
}

// Centres the window, or for popup placement restores the saved corner and corrects it when it
// lies off the screen.
void CDetail::SetWindowPosition() {
    RECT frame{};
    GetWindowRect(m_hWnd, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    constexpr UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // This branch does not use the saved popup place. On a 1920-pixel screen a 400-pixel window
    // gets x = 760.
    if (!m_bPopupPos) {
        SetWindowPos(m_hWnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, kMoveOnly);
        return;
    }
    RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_ALL_ACCESS);
    if (m_strKey.IsEmpty() || !key.IsOpen()) return;
    int x = static_cast<int>(key.QueryDword(L"PopupPOSX", kNoPosition));
    int y = static_cast<int>(key.QueryDword(L"PopupPOSY", kNoPosition));
    const int fullWidth = GetSystemMetrics(SM_CXFULLSCREEN);
    // The system's full-screen height leaves out the caption, so it is added back to get the
    // height open to a whole window.
    const int fullHeight = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    // The progress layouts fall back to the lower right corner, the others to the centre.
    const bool corner = LayoutType() == kDialogProgress || LayoutType() == kDialogHideProgress;
    const int fallbackX = corner ? fullWidth - width : (fullWidth - width) / 2;
    const int fallbackY = corner ? fullHeight - height : (fullHeight - height) / 2;
    bool fallback = false;
    // Only a window wholly outside is moved, and each axis is judged alone. With a width of 400, x
    // = -300 is kept because 100 pixels still show, while x = -500 is replaced.
    if (x > fullWidth || x + width < 0) {
        x = fallbackX;
        fallback = true;
    }
    if (y > fullHeight || y + height < 0) {
        y = fallbackY;
        fallback = true;
    }
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, kMoveOnly);
    // Storing the corrected place lets the next run start from a valid one.
    if (fallback) {
        key.SetDword(L"PopupPOSX", static_cast<DWORD>(x));
        key.SetDword(L"PopupPOSY", static_cast<DWORD>(y));
    }
}

// A nonzero result marks a message as handled and 0 lets the dialog manager go on with it. The
// colour messages return a brush instead.
INT_PTR CDetail::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: return OnInitDialog();
        case WM_MOVE:
            // Only a window placed as a popup records its moves, so a centred detail window leaves
            // the saved place alone.
            if (m_bPopupPos && !m_strKey.IsEmpty()) {
                RegKeyWrapper key(HKEY_CURRENT_USER, m_strKey, FALSE, KEY_ALL_ACCESS);
                RECT frame{};
                if (key.IsOpen() && GetWindowRect(window, &frame)) {
                    key.SetDword(L"PopupPOSX", static_cast<DWORD>(frame.left));
                    key.SetDword(L"PopupPOSY", static_cast<DWORD>(frame.top));
                }
            }
            return 0;
        case WM_SIZE: OnSize(wParam); return 1;
        case WM_ACTIVATE:
            // If the hidden status window is activated while a wait dialog is open, the foreground
            // goes to that dialog.
            if (LOWORD(wParam) == WA_ACTIVE && m_hWaitDlg && !IsWindowVisible(window))
                SetForegroundWindow(m_hWaitDlg);
            return 1;
        case WM_CLOSE: OnClose(); return 0;
        case WM_ENDSESSION:
            m_ProgressMeter.Destroy();
            EndProc();
            return 0;
        case WM_DRAWITEM:
            m_DialogView.OnDrawItem(static_cast<int>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return 1;
        case WM_WINDOWPOSCHANGING:
            // In the hidden layout any attempt to show the window is turned into a hide before it
            // takes effect.
            if (LayoutType() == kDialogHideProgress) {
                auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
                if (position->flags & SWP_SHOWWINDOW)
                    position->flags = (position->flags & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW;
            }
            return 0;
        case WM_COPYDATA: OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam)); return 1;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: OnOK(); break;
                case kCmdServiceCall: OnServiceCallInfo(); break;
                case kItemTroubleButton: OnTroubleShootBtn(); break;
                case kItemStopButton: OnPrnStopBtn(); break;
                case kItemPauseButton: OnPrnPauseBtn(); break;
                case kCmdJobCancel: OnPrnCancelBtn(); break;
                case kItemTipButton: OnTipBtn(); break;
                case kItemTipHelp: OnTipHelpBtn(); break;
                case kItemSubButton: OnSubBtn(); break;
                case kItemSupport: OnSupportBtn(); break;
                case kItemOrderButton:
                case kItemJobOrderButton: OnBuyBtn(); break;
                case kItemQueueButton:
                case kItemJobQueueButton: OnSplBtn(); break;
                case kItemInkInfoButton: OnVmchInfoBtn(); break;
                default: break;
            }
            return 1;
        case WM_SYSCOMMAND: OnSysCommand(wParam); return 0;
        case WM_TIMER: OnTimer(wParam); return 0;
        case WM_CTLCOLORDLG:
            return reinterpret_cast<HWND>(lParam) == window ? reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH))
                                                            : 0;
        case WM_CTLCOLORSTATIC: {
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (id == kAmberControl) return reinterpret_cast<INT_PTR>(m_amberBrush.get());
            for (int white : kWhiteControls)
                if (id == white) return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            return 0;
        }
        case WM_MOVING: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // While the user drags, the rectangle is held to the layout's own width and height.
            rect->right = rect->left + m_DialogView.GetWidth();
            rect->bottom = rect->top + m_DialogView.GetHeight();
            return 1;
        }
        case WM_POWERBROADCAST:
            if (wParam == PBT_APMSUSPEND) {
                m_ProgressMeter.Destroy();
                EndWindow(kEndOtherwise);
                return 0;
            }
            return 1;
        case WM_ENTERSIZEMOVE: m_bSizeMove = TRUE; return 1;
        case WM_EXITSIZEMOVE: m_bSizeMove = FALSE; return 1;
        case WM_QUERYNEWPALETTE: InvalidateRect(window, nullptr, TRUE); return 1;
        case WM_USERADDJOB:
            // The message carries the options in wParam and the job id in lParam; the meter takes
            // them in the opposite order.
            m_ProgressMeter.AddPMJob(static_cast<DWORD>(lParam), static_cast<DWORD>(wParam));
            return 1;
        case WM_USERDETAIL: OnUserDetail(); return 1;
        case WM_CMDCHNL_REPLY: OnVqSendRev(wParam, lParam); return 1;
        case WM_PROGRESSIF_STATUS: OnProgressIFStatus(wParam, lParam); return 1;
        case WM_PROGRESSIF_WAIT: OnProgressIFWait(wParam, lParam); return 1;
        case WM_RESULT_DEVICEID: OnResultVQDeviceID(static_cast<int>(wParam)); return 1;
        case WM_RESULT_CHANNEL: OnResultVQStChannel(static_cast<int>(wParam)); return 1;
        case WM_RESULT_VQSTATUS: OnResultVQStatus(static_cast<int>(wParam)); return 1;
        case WM_DETAIL_EMERGENCY: {
            CFuncTrace trace(L"CDetail::Emergency");
            // A message posted before the watch stopped can still arrive after EndProc; the flag
            // makes it harmless.
            if (!m_bThreadEnd) UpdateStatus(1, 0);
            return 1;
        }
        case WM_USERWAITDLG: m_hWaitDlg = reinterpret_cast<HWND>(lParam); return 1;
        default: return 0;
    }
}

BOOL CDetail::OnClose() {
    CFuncTrace trace(L"CDetail::OnClose");
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    const UINT state = menu ? GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) : 0;
    // GetMenuState answers -1 for a missing item. With all its bits set that would look like a
    // disabled item, so it is excluded first. Only a greyed or disabled Close item blocks closing.
    if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return FALSE;
    EndWindow(kEndOtherwise);
    return TRUE;
}

// All three timers fire once: the handler kills the timer and clears its handle. The handle tests
// also discard a WM_TIMER still queued from a timer already killed.
void CDetail::OnTimer(UINT_PTR id) {
    CFuncTrace trace(L"WM_TIMER");
    if (id == kTimerCommErr && m_hCommErrTimer) {
        KillTimer(m_hWnd, kTimerCommErr);
        m_hCommErrTimer = 0;
        m_bCommErrEnable = TRUE;
    }
    if (id == kTimerWait && m_hWaitTimer) {
        // Posted before m_dwWaitJobId is cleared, so the message carries the id with it.
        PostMessageW(m_hWnd, WM_PROGRESSIF_WAIT, 0, static_cast<LPARAM>(m_dwWaitJobId));
        KillTimer(m_hWnd, kTimerWait);
        m_hWaitTimer = 0;
        m_dwWaitJobId = 0;
    } else if (id == kTimerProgress && m_hProgressTimer) {
        // The status message below is sent, not posted, and messages may be dispatched while it is
        // handled. The flag stops a new tick from entering a second time.
        if (m_TimerFlag) {
            trace.Print(L"Exit CDetail::OnTimer m_TimerFlag != 0\n");
            return;
        }
        m_TimerFlag = TRUE;
        KillTimer(m_hWnd, kTimerProgress);
        m_hProgressTimer = 0;
        m_bUseProgressTimer = FALSE;
        SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 1, 0);
        m_TimerFlag = FALSE;
    }
}

void CDetail::OnSize(WPARAM kind) {
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    if (!menu) return;
    if (kind == SIZE_RESTORED) {
        EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(menu, SC_MINIMIZE,
                       MF_BYCOMMAND | (LayoutType() == kDialogProgress ? MF_ENABLED : MF_GRAYED));
        if (LayoutType() != 0) SetWindowTextW(m_hWnd, m_DialogView.GetCaption());
    } else if (kind == SIZE_MINIMIZED) {
        EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
    }
}

// Handles a block from another instance or from TakeRequest. Blocks too short for a size word, or
// stating size 0, are ignored.
void CDetail::OnCopyData(const COPYDATASTRUCT* data) {
    CFuncTrace trace(L"CDetail::OnCopyData");
    if (!data || !data->lpData || data->cbData < sizeof(DWORD)) return;
    DWORD size;
    memcpy(&size, data->lpData, sizeof size);
    if (size == 0) return;
    // The stated size may not exceed what was delivered, since that many bytes are copied next.
    if (size > data->cbData) size = data->cbData;
    BYTE* copy = new (std::nothrow) BYTE[size];
    if (!copy) return;
    memcpy(copy, data->lpData, size);
    CallerJobRequest request;
    ReadCallerJobBlock(copy, size, request);
    delete[] copy;
    trace.Print(L"Request dialog : %d\n", request.request);
    // The follow-up messages are sent, so the request has been carried out before the sender of
    // WM_COPYDATA is released.
    if (request.request == 2) SendMessageW(m_hWnd, WM_USERDETAIL, 0, 0);
    if (request.request == 3) SendMessageW(m_hWnd, WM_USERADDJOB, request.options, request.jobId);
}

// Switches to the detail layout only from the hidden progress one. In popup or detail layout it
// just brings an open wait dialog forward.
void CDetail::OnUserDetail() {
    CFuncTrace trace(L"CDetail::OnUserDetail");
    m_bAutoMode = FALSE;
    switch (LayoutType()) {
        case kDialogPopup:
        case kDialogDetail:
            if (m_hWaitDlg) SetForegroundWindow(m_hWaitDlg);
            break;
        case kDialogHideProgress:
            // Cleared before SetWindowPosition so that the detail window is centred instead of
            // taking the saved popup place.
            m_bPopupPos = FALSE;
            MakeStatus(kStatusBeforeReply);
            m_DialogView.SetViewStatus(m_pPrinterStatus, &m_ProgressInfo);
            m_DialogView.ChangeDialogType(kDialogDetail);
            SetWindowPosition();
            break;
        default: break;
    }
}

void CDetail::StopChannel(CVqStatChannel* status) {
    if (!status) return;
    // The worker is ended before the channel it uses is closed.
    status->EndStatusThread(1);
    status->CloseChannel();
}

void CDetail::StopChannel(CVqCmdChnl* channel) {
    if (!channel) return;
    channel->EndBlockingThread(1);
    channel->CloseChannel();
}

// Releases everything the run acquired and may be called again: EndWindow calls it and DoModal
// repeats it after the loop. Pointers and timer handles are cleared as they are released, so a
// second pass finds nothing left to free.
int CDetail::EndProc() {
    CFuncTrace trace(L"CDetail::EndProc");
    // Set before anything is torn down, so an emergency message already in the queue no longer
    // updates the status.
    m_bThreadEnd = TRUE;
    m_WatchDog.Shutdown();

    if (m_hWnd) {
        m_DialogView.Terminate();
        CInkInfoDlg& info = m_DialogView.InkInfo();
        // Sent, so the ink window has handled the close before this window is hidden.
        if (info.IsOpen() && info.m_hWnd && IsWindow(info.m_hWnd)) SendMessageW(info.m_hWnd, WM_CLOSE, 0, 0);
        ::ShowWindow(m_hWnd, SW_HIDE);
    }

    // Only the window that claimed the slot clears it; a second instance would otherwise remove
    // the entry of the one still running.
    if (!m_bSecondInstance && m_map) ClearMapPrinter(m_map.get(), m_strPrinter, m_strPort, kSlotStatusWindow);
    m_map.reset();

    if (m_pSoundRes) {
        m_pSoundRes->StopSounds();
        delete m_pSoundRes;
        m_pSoundRes = nullptr;
    }

    StopChannel(m_pVqStatus);
    delete m_pVqStatus;
    m_pVqStatus = nullptr;

    if (m_hWnd) {
        if (m_hProgressTimer) KillTimer(m_hWnd, kTimerProgress);
        if (m_hWaitTimer) KillTimer(m_hWnd, kTimerWait);
        if (m_hCommErrTimer) KillTimer(m_hWnd, kTimerCommErr);
    }
    m_hProgressTimer = m_hWaitTimer = m_hCommErrTimer = 0;
    m_bUseProgressTimer = FALSE;

    // Deleted only after the status worker has been stopped above.
    delete m_pPrinterStatus;
    m_pPrinterStatus = nullptr;

    for (CVqCmdChnl** channel : {&m_pCommandChannel, &m_pVmchRemainChannel, &m_pResetCommandChannel}) {
        StopChannel(*channel);
        delete *channel;
        *channel = nullptr;
    }
    return 0;
}

void CDetail::EmergencyProc(HWND watched) {
    CFuncTrace trace(L"EmergencyProc");
    // The window's end stops the watch before the window goes: a post to a
    // window that has gone meanwhile fails and reaches nobody.
    if (watched) PostMessageW(watched, WM_DETAIL_EMERGENCY, 0, 0);
}

void CDetail::OnSysCommand(WPARAM command) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing: 0xF061 counts as 0xF060. Other commands get their default handling because
    // DialogProc returns 0.
    if ((command & 0xFFF0) != kCmdVersionMenu) return;
    CFuncTrace trace(L"CDetail::OnSysCommand");
    CVersionDlg version(m_printer, m_hWnd);
    version.m_hModule = m_hResModule;
    version.DoModal();
}
