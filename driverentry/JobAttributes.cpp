// The small exports: job attributes, the print query and the colour-profile
// query.
#include "PrinterInterface.h"
#include "settings/Data.h"

namespace {

void FillAttributes(CData& data, JobAttributes1& record) {
    record.dwJobNumberOfPagesPerSide = 1;
    record.dwDrvNumberOfPagesPerSide = 1;
    record.dwNupBorderFlags = kNoBorderPrint;
    // Just a return of 1 counts as on. Order and copies are read once and written to both the job
    // and the driver fields, so the two can't disagree.
    const DWORD order = data.IsOptionFlag128On() == 1 ? kReversePrint : 0;
    record.dwJobPageOrderFlags = order;
    record.dwDrvPageOrderFlags = order;
    const DWORD copies = static_cast<DWORD>(data.GetCopies());
    record.dwJobNumberOfCopies = copies;
    record.dwDrvNumberOfCopies = copies;
}

}  // namespace

// The argument checks come before the settings object is made, so the early returns have nothing
// to release.
extern "C" BOOL WINAPI DrvQueryJobAttributes(HANDLE printer, PDEVMODEW devMode, DWORD level, LPBYTE attributes) {
    if ((level != 1 && level != 2) || devMode == nullptr || attributes == nullptr) return FALSE;
    CData* data = NewPrinterData(nullptr, printer, nullptr, nullptr);
    if (data == nullptr) return FALSE;
    // A record that cannot be merged leaves the printer's own settings.
    data->MergeDevMode(devMode, printer);
    if (level == 1) {
        FillAttributes(*data, *reinterpret_cast<JobAttributes1*>(attributes));
    } else {
        // The level 2 record holds the level 1 fields as its common part, so one routine fills
        // both levels.
        auto& record = *reinterpret_cast<JobAttributes2*>(attributes);
        FillAttributes(*data, record.common);
        record.dwColorOptimization = 0;
    }
    DeletePrinterData(data);
    return TRUE;
}

extern "C" BOOL WINAPI DevQueryPrintEx(DevQueryPrintInfo*) { return TRUE; }

// The parameters are unnamed because nothing is read or written: the caller's buffer and size stay
// as they were.
extern "C" BOOL WINAPI DrvQueryColorProfile(HANDLE, PDEVMODEW, ULONG, VOID*, ULONG*, FLONG*) { return FALSE; }
