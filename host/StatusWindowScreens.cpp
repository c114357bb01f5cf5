// Pictures of the status window's parts over the demo printer: the
// window's body laid out by the real layout for each dialog type, its
// views filled from status objects of the simulated printer's replies and
// from progress records; the version dialog; the print-wait dialogs over
// jobs of the progress library stand-in that wait; the pages of a status's
// trouble-shooting.
#include "StatusWindowScreens.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ScreensPrinter.h"
#include "printerstatus/PrinterStatus.h"
#include "printerstatus/StatusInfo.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/ProgressMeter.h"
#include "statuswindow/DialogView.h"
#include "statuswindow/TroubleShootDlg.h"
#include "statuswindow/VersionDlg.h"
#include "statuswindow/WaitDialogs.h"

namespace {

using Shoot = std::function<void(HWND, const wchar_t*)>;

// Posted by a dialog to itself while it handles WM_INITDIALOG. It stays in the queue until that
// handler has returned, so the picture is taken of a dialog whose own initialisation is finished.
constexpr UINT WM_SHOOT = WM_APP + 9;
// Must agree with the "[job 7]" section WaitingJob writes; ShowBodies also puts it in the progress
// record.
constexpr DWORD kJob = 7;
const wchar_t kDebugKey[] = L"Software\\Vexor\\QTM3\\Debug";
const wchar_t kVqApiInfo[] = L"Software\\VEXOR\\VQAPIInfo";

const char kPrinterScript[] =
    "[printer VEXOR QZ-100 Demo]\n"
    "deviceid MFG:VEXOR;CMD:VXL,BDC,D4;MDL:QZ-100;CLS:PRINTER;DES:VEXOR QZ-100;\n"
    "channel 0x00000004 0x0004\n"
    "channel 0x10000005 0x0007\n";

// The status window's template open without a loop, holding the layout as
// the status window does: white behind its texts, amber behind the
// ordering button, the flat buttons drawn by their views.
class StatusBody : public CDialogBase {
public:
    // WM_INITDIALOG arrives inside CreateDialogParamW, and its handler uses m_layout and
    // m_hModule. Both must therefore be set before the call. Nothing is thrown when the template
    // cannot be opened; ShowBodies tests m_hWnd instead.
    explicit StatusBody(HMODULE module) : CDialogBase(kStatusWindowTemplate), m_layout(new CDialogView) {
        m_hModule = module;
        m_amber = CreateSolidBrush(RGB(255, 204, 0));
        CreateDialogParamW(module, MAKEINTRESOURCEW(kStatusWindowTemplate), nullptr, ModelessDialogProc,
                           reinterpret_cast<LPARAM>(this));
        if (m_hWnd) SetWindowPos(m_hWnd, nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The layout is terminated while its window still exists, and the brush is deleted only after
    // the window that paints with it is gone.
    ~StatusBody() override {
        if (m_hWnd) {
            m_layout->Terminate();
            DestroyWindow(m_hWnd);
        }
        DeleteObject(m_amber);
    }
    CDialogView& layout() { return *m_layout; }

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_INITDIALOG: {
                // The snapshot and the extra are locals of this case, so the pointer handed to
                // Initialize is good only during that call.
                const PrinterInfoSnapshot info = StatusProfile().printerInfo.Snapshot();
                const LayoutExtra extra{info.profile, info.modelId, info};
                m_layout->Initialize(window, m_hModule, &extra);
                return TRUE;
            }
            case WM_DRAWITEM:
                m_layout->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            // The WM_CTLCOLOR messages are answered with the brush itself as the return value.
            // FALSE leaves the control its default colours, which is what the tip line gets below.
            case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            case WM_CTLCOLORSTATIC:
                if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kItemTipLine) return FALSE;
                return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            case WM_CTLCOLORBTN: {
                const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
                if (id == kItemOrderButton || id == kItemJobOrderButton) return reinterpret_cast<INT_PTR>(m_amber);
                return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            }
            default: return FALSE;
        }
    }

private:
    std::unique_ptr<CDialogView> m_layout;
    HBRUSH m_amber = nullptr;
};

// A dialog that hands itself to the camera once it shows, then ends as
// the given step says.
template <class Dialog>
class Shot : public Dialog {
public:
    // The shoot callable is kept by reference and the name as a bare pointer, so both must outlive
    // the dialog. The remaining arguments go to the wrapped dialog's constructor unchanged.
    template <class... Args>
    Shot(const Shoot& shoot, const wchar_t* name, std::function<void(HWND)> end, Args&&... args)
        : Dialog(std::forward<Args>(args)...), m_shoot(shoot), m_name(name), m_end(std::move(end)) {}
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        // Handled before the wrapped dialog sees the message. The end step runs after the camera
        // has returned, so the window is still whole while it is pictured.
        if (message == WM_SHOOT) {
            m_shoot(window, m_name);
            m_end(window);
            return TRUE;
        }
        // The wrapped dialog handles WM_INITDIALOG first and its result is what is returned, so
        // its choice about the initial focus stands.
        const INT_PTR result = Dialog::DialogProc(window, message, wParam, lParam);
        if (message == WM_INITDIALOG) PostMessageW(window, WM_SHOOT, 0, 0);
        return result;
    }

private:
    const Shoot& m_shoot;
    const wchar_t* m_name;
    std::function<void(HWND)> m_end;
};

// Builds an end step that imitates a click on the button with this id. The command is posted, not
// sent, so the dialog closes through its own handler after WM_SHOOT has been dealt with.
std::function<void(HWND)> Press(int id) {
    return [id](HWND window) { PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
}

// The trouble-shooting pages, one picture each, walked with Next.
class ShotPages : public CTroubleShootDlg {
public:
    explicit ShotPages(const Shoot& shoot) : m_shoot(shoot) {}
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SHOOT) {
            // Page numbers count from 0 and picture names from 1: page 0 is handed over as
            // trouble-shooting-page1.
            const std::wstring name = L"trouble-shooting-page" + std::to_wstring(CurrentPage() + 1);
            m_shoot(window, name.c_str());
            // With three pages, pages 0 and 1 go on to Next; at page 2 the test 3 < 3 fails and
            // IDOK closes the dialog.
            if (CurrentPage() + 1 < PageCount()) {
                // Next is sent, so the page has already turned when the WM_SHOOT posted after it
                // is handled. Posting both would rest on their order in the queue.
                SendMessageW(window, WM_COMMAND, kTroubleNext, 0);
                PostMessageW(window, WM_SHOOT, 0, 0);
            } else {
                PostMessageW(window, WM_COMMAND, IDOK, 0);
            }
            return TRUE;
        }
        const INT_PTR result = CTroubleShootDlg::DialogProc(window, message, wParam, lParam);
        if (message == WM_INITDIALOG) PostMessageW(window, WM_SHOOT, 0, 0);
        return result;
    }

private:
    const Shoot& m_shoot;
};

// A job of the demo printer that waits for the user with a reason, the
// meter following it.
class WaitingJob {
public:
    // Puts the registry switch, the script file and the environment variable in place before the
    // meter is initialised, then polls until the job reports the wanted reason. Any failure or the
    // timeout just returns with m_waiting still false, so callers must ask Waiting() before they
    // open a dialog.
    WaitingJob(const std::wstring& printer, const std::wstring& port, DWORD reason, HWND notices)
        : m_script(ScreensTempFile(L"qzscreens-progress.pms")) {
        const DWORD on = 1;
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress", REG_DWORD, &on, sizeof on);
        WriteScreensFile(m_script, "[job 7]\ndocument \"Quarterly report\"\nwait " + std::to_string(reason) +
                                "\nstate progress=1,2\nticks forever\n");
        SetEnvironmentVariableW(L"QZ_PROGRESS_SCRIPT", m_script.c_str());
        if (meter.Initialize(printer.c_str(), port.c_str()) != 1) return;
        // The notice window is set before the job is added, so it is already in place for whatever
        // the job reports first.
        meter.SetNotice(kNoticeWindow, reinterpret_cast<LONG_PTR>(notices));
        if (meter.AddPMJob(kJob, 1) != 1) return;
        // Gives up after 30 seconds. The unsigned difference stays right when the tick count
        // wraps: a start of 0xFFFFFF00 and a present count of 0x100 give 0x200, or 512 ms.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;) {
            // The window for notices belongs to this thread, so its messages have to be dispatched
            // here while the constructor waits.
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            DWORD pending = 0;
            // Only the requested reason ends the wait; a different pending reason keeps the loop
            // polling until the timeout.
            if (meter.GetWaitReason(&pending) && pending == reason) {
                m_waiting = true;
                return;
            }
            // Sleeps at most 20 ms between polls, and less when a message arrives.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
    // Runs after an early return from the constructor too, since the object counts as built by
    // then. The meter is destroyed first, so the variable, the switch and the script file stay in
    // place as long as it is working.
    ~WaitingJob() {
        meter.Destroy();
        SetEnvironmentVariableW(L"QZ_PROGRESS_SCRIPT", nullptr);
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kDebugKey, L"EnableProgress");
        DeleteFileW(m_script.c_str());
    }
    bool Waiting() const { return m_waiting; }

    CProgressMeter meter;

private:
    std::wstring m_script;
    bool m_waiting = false;
};

// One state of the status window's body.
struct BodyState {
    // Handed to the camera as the picture's name.
    const wchar_t* name;
    int type;
    const char* reply;    // the simulated printer's status fields
    // When false, the views get a CProgressInfo into which no record was stored.
    bool withJob;
    DWORD jobStatus;      // 0x10: paused
    BOOL tips;
    // Sets the ordering flag of both the progress view and the button view.
    BOOL ordering;
};

// The replies are bare fields; StatusOf adds the header line and the closing form feed. A new row
// is enough for a new picture, since ShowBodies builds each window from its row alone.
const BodyState kBodyStates[] = {
    {L"status-popup-ready", kDialogPopup, "ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;", false, 0, TRUE, FALSE},
    {L"status-popup-ink-low", kDialogPopup, "ST:04;IQ:4A3C2806;WR:13;INK:0003,0004,0005,0001;", false, 0, TRUE, TRUE},
    {L"status-popup-paper-jam", kDialogPopup, "ST:00;ER:04;IQ:4A3C2814;INK:0003,0004,0005,0001;", false, 0, TRUE,
     FALSE},
    {L"status-detail-ready", kDialogDetail, "ST:04;IQ:4A3C2814;INK:0003,0004,0005,0001;", false, 0, TRUE, FALSE},
    {L"status-detail-ink-out", kDialogDetail, "ST:00;ER:05;IQ:4A3C0012;INK:0003,0004,0005,0001;", false, 0, TRUE,
     TRUE},
    {L"status-detail-paper-out", kDialogDetail, "ST:00;ER:06;IQ:4ARE2814;INK:0003,0004,0005,0001;", false, 0, TRUE,
     FALSE},
    {L"status-progress-printing", kDialogProgress, "ST:03;IQ:4A3C2814;INK:0003,0004,0005,0001;", true, 0, TRUE, TRUE},
    {L"status-progress-paused-no-tips", kDialogProgress, "ST:03;IQ:4A3C2806;WR:13;INK:0003,0004,0005,0001;", true,
     0x10, FALSE, FALSE},
};

// Frames the fields as a whole reply and has it parsed. The size leaves out the terminating null:
// "ST:04;" becomes 9 + 6 + 1 = 16 bytes. The caller owns the result, which is empty when
// CreateStatusObject returns null.
std::unique_ptr<CPrinterStatus> StatusOf(CStatusInfo& info, const char* fields) {
    const std::string reply = std::string("@BDC ST\r\n") + fields + "\x0C";
    return std::unique_ptr<CPrinterStatus>(info.CreateStatusObject(
        0x10000005, reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), 0, 0, 0));
}

void ShowBodies(const Shoot& shoot, CStatusInfo& info, HMODULE resources) {
    for (const BodyState& state : kBodyStates) {
        // A fresh window for each state, so no flag or text of one picture carries over to the
        // next.
        StatusBody body(resources);
        if (!body.m_hWnd) {
            fwprintf(stderr, L"screens: the status window's template is missing\n");
            // Every state uses the same template, so there is no point in trying the others.
            return;
        }
        CDialogView& layout = body.layout();
        // The flags go in before the status and the dialog type, so they are already set when the
        // views are filled and laid out.
        layout.SupportView().m_bHtmlHandler = layout.SupportView().m_bSupportTarget = TRUE;
        layout.ProgressView().m_bOrderAvailable = layout.ButtonView().m_bOrderAvailable = state.ordering;
        layout.TipView().SetDisplayTips(state.tips);
        auto status = StatusOf(info, state.reply);
        CProgressInfo progress;
        if (state.withJob) {
            // Zeroed first, so the fields not set below read as 0. The texts are copied without a
            // length check and must fit the record's arrays.
            ProgressData record{};
            record.dwJobId = kJob;
            record.dwParam = 1;
            wcscpy(record.szDocument, L"Quarterly report - sales by region.xlsx");
            wcscpy(record.szMediaType, L"Plain paper");
            wcscpy(record.szPaperSize, L"A4 210 x 297 mm");
            record.sheets[0] = 2;
            record.sheets[1] = 5;
            record.progress[0] = 40;
            record.progress[1] = 100;
            record.info104Present = 1;
            record.info104Value = 135;
            record.dwJobStatus = state.jobStatus;
            progress.Store(record);
        }
        // The status is given on both sides of the type change: ChangeDialogType runs with a
        // status already set, and the second call fills the views again under the new type.
        layout.SetViewStatus(status.get(), &progress);
        layout.ChangeDialogType(state.type);
        layout.SetViewStatus(status.get(), &progress);
        // A paused job's mark blinks: one tick of the job's picture shows it.
        if (state.jobStatus) SendDlgItemMessageW(body.m_hWnd, kItemJobPicture, WM_TIMER, CAnimIcon::kTimerId, 0);
        // The layout was given plain pointers to the status and the progress, so the picture is
        // taken while both still live.
        shoot(body.m_hWnd, state.name);
    }
}

void ShowVersion(const Shoot& shoot, const PrinterInfoSnapshot& printer) {
    // The versions the communication library's setup leaves.
    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } values[] = {{L"VQAPIVersion", L"4.10"}, {L"VQAPI4Version", L"4.50"}};
    // The size of a REG_SZ value is in bytes and includes the null: L"4.10" takes (4 + 1) * 2 =
    // 10.
    for (const auto& v : values)
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, kVqApiInfo, v.name, REG_SZ, v.text,
                        static_cast<DWORD>((wcslen(v.text) + 1) * sizeof(wchar_t)));
    Shot<CVersionDlg> dialog(shoot, L"version-dialog", Press(IDOK), printer);
    // Returns only after the posted IDOK has closed the dialog, so the version values are in the
    // registry for as long as it is open.
    dialog.DoModal();
    for (const auto& v : values) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kVqApiInfo, v.name);
}

// Each job lives in a scope of its own, because the jobs share one script file name, one
// environment variable, one registry value and one job number. One must be torn down before the
// next is set up. Inside a scope the dialog is declared after the job, so it goes first and never
// outlives the meter it points to.
void ShowWaits(const Shoot& shoot, const PrinterInfoSnapshot& printer) {
    // The status window the dialogs stand in front of.
    HWND status = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 8, 8, 320, 200, nullptr, nullptr, nullptr, nullptr);
    const std::wstring name(printer.printerName), port(printer.portName);
    {
        WaitingJob job(name, port, kWaitDoubleSides, status);
        if (job.Waiting()) {
            Shot<CDoubleSidesDlg> dialog(shoot, L"wait-two-sided", Press(kDoubleSidesContinue), status);
            dialog.Run(kWaitDoubleSides, &job.meter, 1, name.c_str(), kJob);
        }
    }
    {
        WaitingJob job(name, port, kWaitInkSave, status);
        if (job.Waiting()) {
            Shot<CInkSaveDlg> dialog(shoot, L"wait-black-ink-save", Press(kInkSaveFirst + 1), status, &job.meter);
            dialog.DoModal();
        }
    }
    // The first pair spells out its type, from which the type of the list is deduced; the second
    // needs only braces.
    for (const auto& [reason, picture] : {std::pair<DWORD, const wchar_t*>{kWaitPlatenGap, L"wait-platen-gap-back"},
                                          {kWaitPlatenGapWide, L"wait-platen-gap-front"}}) {
        WaitingJob job(name, port, reason, status);
        // A job that never came to wait costs only its own picture.
        if (!job.Waiting()) continue;
        Shot<CPGapDlg> dialog(shoot, picture, Press(kPlatenGapResume), status);
        dialog.DoModal(reason, &job.meter, 1, name.c_str(), kJob);
    }
    DestroyWindow(status);
}

}  // namespace

// The demo printer is declared first and so is destroyed last, after the status factory and the
// dialogs that use its information. When it is not ready, no picture is taken at all.
void ShowStatusWindowScreens(const Shoot& shoot) {
    ScreensPrinter demo(kPrinterScript, L"qzscreens-status.vqs");
    if (!demo.Ready()) return;
    const PrinterInfoSnapshot& printer = demo.Info();
    CStatusInfo statuses;
    // Set before the first StatusOf call, so every status object is made with the printer's
    // profile known.
    statuses.SetProfilePath(printer.profile);

    ShowBodies(shoot, statuses, CRefString::GetResourceModule());
    ShowVersion(shoot, printer);
    ShowWaits(shoot, printer);
    // The same reply as the status-detail-ink-out state.
    if (auto status = StatusOf(statuses, "ST:00;ER:05;IQ:4A3C0012;INK:0003,0004,0005,0001;")) {
        TroubleDialogInfo trouble;
        // Only trouble answered with a page resource has pages to walk; for another kind nothing
        // is pictured.
        if (status->GetTroubleDialogInfo(&trouble) == TROUBLESHOOT_TYPE_PAGE) {
            ShotPages pages(shoot);
            pages.DoModal(trouble.resource);
        }
    }
}
