/*
 * Builds status objects from printer replies and decides which trouble-shooting help each status
 * offers. CreateStatusObject parses the reply by the form of its channel, finds the status number
 * and its row, adjusts the buttons and then calls SetTroubleDialogInfo. That step first asks the
 * profile whether help is wanted, then the printer's utility library through UtilityChoice, and
 * last the resource pages. The profile path must be set before a status is created, or the help
 * step is skipped. The printer comes from SetPrinter or, without it, from the process-wide record.
 */
#include "StatusInfo.h"
#include "PrinterStatus.h"
#include "base/Owners.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statuscore/SpoolerJobs.h"
#include "statuscore/UtilityLoad.h"
#include "statuscore/VqApi.h"
#include <winspool.h>
#include <cwchar>
#include <new>

namespace {

// Besides being the channel IsDirectlyConnected asks for, this is the one non-zero channel that
// CreateStatusObject does not treat as far from the printer.
constexpr DWORD kDirectChannel = 0x10000005;
constexpr WORD kDirectChannelMode = 3;
constexpr int kRealStatusPaperJam = 6;
constexpr int kRealStatusSetup = 19;
// What the utility library is asked whether it supports.
constexpr int kSupportInkReplacement = 0;
constexpr int kSupportPaperJamWindow = 4;

using UtIsSupportTypeProc = int(WINAPI*)(const wchar_t* printerName, const wchar_t* driverName, int type);

// The choices the printer's utility library offers for a status; a type of
// 0 means none, and the resource page is looked for next.
class UtilityChoice {
public:
    // Holds references only, so the snapshot, the row and the trace must outlive the object, and
    // the library must stay loaded during Decide.
    UtilityChoice(HMODULE library, const PrinterInfoSnapshot& info, const StatusClassInfo& row, CFuncTrace& trace)
        : m_library(library), m_info(info), m_row(row), m_trace(trace) {}

    // Every choice also requires the matching entry point; if it is missing, the type stays 0 and
    // the caller goes on to the resource page. For a direct printer with real status 19 and a
    // non-zero setupUtility, the result is type 5 when UtSetupfromQtmW exists. With setupUtility 0
    // the same status ends in Utility().
    void Decide(bool direct, int setupUtility, TroubleDialogInfo& out) {
        m_out = &out;
        const int real = m_row.realStatusNo;
        if (!direct) {
            real == kRealStatusPaperJam ? PaperJam() : Window();
        } else if (real == kRealStatusSetup && setupUtility != 0) {
            m_trace.Print(L"Setup Utility\n");
            if (Has("UtSetupfromQtmW")) Choose(TROUBLESHOOT_TYPE_SETUP, 0);
        } else if (real == kRealStatusPaperJam) {
            PaperJam();
        } else {
            Utility();
        }
    }

private:
    bool Has(const char* name) const { return GetProcAddress(m_library, name) != nullptr; }
    void Choose(DWORD type, WORD parameter) {
        m_out->type = type;
        m_out->utilityParam = parameter;
    }
    // -1 when the library has no UtIsSupportTypeW.
    int Supports(int type) const {
        auto supports = reinterpret_cast<UtIsSupportTypeProc>(GetProcAddress(m_library, "UtIsSupportTypeW"));
        if (!supports) return -1;
        return supports(m_info.printerName, m_info.driverName, type) != 0 ? 1 : 0;
    }
    void PaperJam() {
        // Only a clear yes counts here, so a library without UtIsSupportTypeW never gets the paper
        // jam window.
        if (Supports(kSupportPaperJamWindow) == 1 && Has("WndMethodPaperJamW")) {
            m_trace.Print(L"Paper Jam Window\n");
            Choose(TROUBLESHOOT_TYPE_PAPERJAM, 0);
        }
    }
    void Utility() {
        // Only a clear no leads to the window. The -1 of a library without UtIsSupportTypeW goes
        // on to the replacement utility, unlike in PaperJam().
        if (Supports(kSupportInkReplacement) == 0) {
            Window();
            return;
        }
        m_trace.Print(L"Ink Replacement Utility\n");
        if (Has("UtInkReplacementW")) Choose(TROUBLESHOOT_TYPE_UTILITY, 0);
    }
    void Window() {
        m_trace.Print(L"Ink Replacement Window\n");
        // The only choice that passes on a parameter, the row's own; the others pass 0.
        if (Has("WndInkReplacementW")) Choose(TROUBLESHOOT_TYPE_WINDOW, static_cast<WORD>(m_row.utilityParam));
    }

    HMODULE m_library;
    const PrinterInfoSnapshot& m_info;
    const StatusClassInfo& m_row;
    CFuncTrace& m_trace;
    TroubleDialogInfo* m_out = nullptr;
};

// A printer reached without a network or a shared connection: it offers
// the direct channel, and not as a remote one.
bool IsDirectlyConnected(const PrinterInfoSnapshot& info) {
    const bool byPrinter = !info.printerName.IsEmpty();
    CVqApiChannel channel(byPrinter ? VQ_KIND_PRINTER : VQ_KIND_PORT, byPrinter ? info.printerName : info.portName,
                          kDirectChannel, kDirectChannelMode);
    // The remote mode bit rules the printer out only together with a non-zero selected channel.
    return channel.IsSelected() && !((channel.GetSelectedMode() & kVqRemoteMode) && channel.GetSelectedChannel() != 0);
}

// The second button of the offline status goes when the printer holds no job.
bool PrinterHasJob(const wchar_t* printerName, CFuncTrace& trace) {
    const PrinterOwner printer = OpenPrinterOwned(printerName);
    // A printer that cannot be opened counts as having a job, so the offline status keeps its
    // second button.
    if (!printer) return true;
    trace.Print(L"OpenPrinter Success\n");
    BYTE one = 0;
    DWORD needed = 0, returned = 0;
    // Only the needed size matters: one byte is too small for a job entry, so a size other than 0
    // means that there is something to list.
    EnumSpoolerJobs(printer.get(), 0, 2, 1, &one, 1, &needed, &returned);
    if (needed == 0) trace.Print(L"Job Not found\n");
    return needed != 0;
}

}  // namespace

int CHtmlPage::SetPath(const wchar_t* profilePath) {
    m_profilePath = profilePath ? profilePath : L"";
    KeyOwner key;
    m_htmlHandler = RegOpenKeyExW(HKEY_CLASSES_ROOT, L".HTM", 0, KEY_READ, key.put()) == ERROR_SUCCESS ? 1 : 0;
    return 1;
}

int CStatusInfo::CheckPrinterOffline(const wchar_t* printerName) {
    CFuncTrace trace(L"CStatusInfo::CheckPrinterOffline");
    const PrinterOwner printer = OpenPrinterOwned(printerName);
    if (!printer) return 0;
    std::unique_ptr<BYTE[]> block = ReadPrinterInfo2(printer.get());
    if (!block) return 0;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.get());
    trace.Print(L"Printer Attributes : %08X\n", static_cast<unsigned>(info->Attributes));
    trace.Print(L"Printer Status : %08X\n", static_cast<unsigned>(info->Status));
    // The attribute alone decides; the status word is only traced. Since failures above also
    // return 0, a 0 does not prove that the printer is online.
    if (!(info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE)) return 0;
    trace.Print(L"Printer is Offline !!\n");
    return 1;
}

void CStatusInfo::SetPrinter(const PrinterInfoSnapshot& printer) {
    m_printer = printer;
    m_hasPrinter = true;
}

PrinterInfoSnapshot CStatusInfo::Printer() const {
    // Without SetPrinter each call takes a fresh snapshot, so two calls can describe different
    // printers.
    return m_hasPrinter ? m_printer : StatusProfile().printerInfo.Snapshot();
}

CPrinterStatus* CStatusInfo::CreateStatusObject(DWORD channelId, const BYTE* reply, int length, int statusNumber,
                                                int remote, int callerValue) {
    CFuncTrace trace(L"CStatusInfo::CreateStatusObject");
    const int form = ReplyFormOf(channelId);
    trace.Print(L"Channel : %08x\n", static_cast<unsigned>(channelId));

    StatusReplyRecord record;
    bool parsed = false;
    int replyNumber = -1;
    if (reply && form == kFormStatus) {
        // A reply that cannot be parsed ends the call even when the caller gave its own status
        // number.
        if (!ConvertStatusInfo(&record, reply, length)) return nullptr;
        parsed = true;
        const int inkCount = StatusProfile().inkColorCount;
        replyNumber = GetStatusNo(&record, inkCount);
        // Stored in the record so that the status object's copy carries both values, from which
        // GetSubMessage picks the inks to name.
        record.warningBits = WarningBits(record);
        record.inkStateBits = InkStateBits(record, inkCount);
    } else if (reply && form == kFormTagged) {
        if (!ParseTaggedStatus(reply, length, replyNumber)) return nullptr;
    }

    // A number from the caller wins over the reply's. With neither a caller's number nor a parsed
    // reply the value is -1, the same number the search below falls back to.
    const int number = statusNumber != 0 ? statusNumber : replyNumber;
    trace.Print(L"StatusNo : %d\n", number);
    int index = SearchStatusInfo(form, number);
    if (index < 0) index = SearchStatusInfo(form, -1);
    if (index < 0) return nullptr;

    // A copy, so the button changes below affect this status only and not the table.
    StatusClassInfo row = StatusInfoRow(index);
    if (row.secondButton == kButtonCancelOffline) {
        trace.Print(L"Status is Offline\n");
        if (!PrinterHasJob(Printer().printerName, trace)) row.secondButton = 0;
    } else if ((remote || (channelId != 0 && channelId != kDirectChannel)) &&
               (row.firstButton != kButtonNone || row.secondButton != 0)) {
        // Far from the printer, its paper cannot be discharged from here.
        trace.Print(L"Button info changing\n");
        // With a callerValue of 0 the first button always becomes Stop. With another value only
        // the discharge button is replaced and other captions stay, while the second button goes
        // in both cases.
        if (callerValue == 0 || row.firstButton == kButtonDischargePaper) row.firstButton = kButtonStop;
        row.secondButton = 0;
    }

    // A view type without a row gets an all-zero view, so GetPicture() returns zeros.
    const StatusViewRow* view = FindViewRow(row.viewType);
    const StatusViewRow noView{};
    TroubleDialogInfo trouble;
    if (!m_profilePath.IsEmpty()) SetTroubleDialogInfo(row, trouble);

    // `record` is filled only for a parsed status reply. For a tagged or absent reply null is
    // passed, and the object reports IsValid() 0.
    CPrinterStatus* status =
        new (std::nothrow) CPrinterStatus(parsed ? &record : nullptr, row, view ? *view : noView, trouble, callerValue);
    if (status) trace.Print(L"CreateStatusObject success\n");
    return status;
}

void CStatusInfo::SetTroubleDialogInfo(const StatusClassInfo& row, TroubleDialogInfo& info) {
    CFuncTrace trace(L"CStatusInfo::SetTroubleDialogInfo");
    info = TroubleDialogInfo{};
    wchar_t key[16];
    swprintf(key, 16, L"TSS%03d", row.troubleNo);
    wchar_t section[MAX_PATH] = {};
    DWORD sectionSize = sizeof section;
    // The key is built from the trouble number, so 7 gives TSS007. A missing key reads as the
    // default 0 and switches the help off just like a written 0, but if no language section is
    // found the look-up goes on.
    if (GetLanguageSection(section, &sectionSize, m_profilePath) > 0 && section[0] &&
        GetPrivateProfileIntW(section, key, 0, m_profilePath) == 0) {
        trace.Print(L"CStatusInfo::SetTroubleDialogInfo GetCurLangInt() == 0\n");
        return;
    }

    // A parameter that is negative as a 16-bit value, such as 0xFFFF, skips the utility library
    // and goes straight to the resource page.
    if (static_cast<short>(row.utilityParam) >= 0) {
        // Taken once, so the connection test, the library path and the names passed to the library
        // belong to the same printer.
        const PrinterInfoSnapshot printer = Printer();
        const bool direct = IsDirectlyConnected(printer);
        // Unloaded again at the end of this block; only the type and parameter stay in `info`,
        // nothing that points into the library.
        const ModuleOwner library(LoadUtilityLibrary(printer.utilityDllPath));
        if (library) {
            UtilityChoice(library.get(), printer, row, trace).Decide(direct, StatusProfile().setupUtility, info);
            if (info.type != TROUBLESHOOT_TYPE_NONE) return;
        }
    }

    HMODULE resources = CRefString::GetResourceModule();
    // Trouble number 7 looks for resource 11017.
    HRSRC page = resources ? FindResourceW(resources, MAKEINTRESOURCEW(kTroublePageResourceBase + row.troubleNo),
                                           RT_RCDATA)
                           : nullptr;
    if (!page) {
        trace.Print(L"CStatusInfo::SetTroubleDialogInfo pTsInfo->dwType = 0 return\n");
        return;
    }
    info.type = TROUBLESHOOT_TYPE_PAGE;
    // The handle belongs to the language resource module and is usable only while that module
    // stays loaded.
    info.resource = page;
}
