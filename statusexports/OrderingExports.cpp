// The ordering exports: the ink-order and package pop-ups, the ordering
// program for every printer of a driver, and the support and ordering
// addresses.
#include "OrderingExports.h"

#include <cwchar>

#include "statusui/ThreadResourceLibraries.h"
#include "consumables/GoVexorUrl.h"
#include "consumables/OrderingEntries.h"
#include "consumables/PackagePopUp.h"
#include "printerstatus/GetPrinterStatus.h"
#include "printerstatus/PrinterStatus.h"
#include "printerstatus/StatusInfo.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/FuncTrace.h"
#include "statuscore/Qzkapa.h"
#include "statuscore/RegKey.h"
#include "statuscore/StatusHelpers.h"
#include "statuscore/StatusValues.h"
#include "statuscore/VqApi.h"

namespace {

// Each export opens a trace and passes its texts to the consumables code. The pop-up exports and
// the one for a driver's printers also hold a driver session for the length of the call, and their
// result tells nothing about success. The address export loads the shared printer information
// first, then picks a source by category. That source gives either a finished address, which is
// copied to the caller, or the marker word, which sends the request on to the web-portal object.
// An order address can also carry the printer's present ink status, which takes a query to the
// printer.
constexpr wchar_t kPortalMarker[] = L"GOVEXOR";
constexpr UINT kAddressHead = 31085;
constexpr DWORD kSupportChars = MAX_PATH;

enum AddressCategory { kCategoryOrder = 2, kCategorySupport = 6, kCategorySmart = 7, kCategoryIntro = 11 };

// Null becomes an empty text, so that Format and the string constructor always get a real one.
const wchar_t* Safe(const wchar_t* text) { return text ? text : L""; }

// The caller's buffer gets the address when its size holds it; the size
// becomes the bytes needed either way.
int CopyOut(const CRefString& address, DWORD* size, wchar_t* buffer, CFuncTrace& trace) {
    trace.Print(L"GoVexorUrl : %s\n", address.GetString());
    // Without a size the buffer can't be checked and the need can't be reported.
    if (!size) return 1;
    // Bytes with the terminator: an address of 20 characters needs (20 + 1) * 2 = 42.
    const DWORD needed = static_cast<DWORD>((address.GetLength() + 1) * sizeof(wchar_t));
    // The caller's size has to be read before it is overwritten below. A null buffer also gives 2,
    // so a caller can ask for the size first and call again with a buffer that fits.
    const int result = buffer && *size >= needed ? 0 : 2;
    if (result == 0) memcpy(buffer, address.GetString(), needed);
    *size = needed;
    trace.Print(L"nSize : %d\n", static_cast<int>(needed));
    trace.Print(L"nRes : %d\n", result);
    return result;
}

// "TSupportURL" of a key below the driver's support key, in either view.
CRefString SupportValue(const CRefString& keyPath, REGSAM view) {
    RegKeyWrapper key(HKEY_LOCAL_MACHINE, keyPath, FALSE, KEY_READ | view);
    // The limit is in bytes and one character short of MAX_PATH: (260 - 1) * 2 = 518.
    return key.IsOpen() ? key.QueryString(L"TSupportURL", L"", (kSupportChars - 1) * sizeof(wchar_t))
                        : CRefString();
}

// The support address of the driver; false when its key is not there.
bool SupportAddress(const wchar_t* driverName, CRefString& address) {
    CRefString path;
    path.Format(L"software\\VEXOR\\%s TS_URL", Safe(driverName));
    // Remembers the view in which the driver's key opened, because the subkeys enumerated from it
    // must be opened in that same view.
    REGSAM view = 0;
    RegKeyWrapper key(HKEY_LOCAL_MACHINE, path, FALSE, KEY_READ);
    if (!key.IsOpen()) {
        view = KEY_WOW64_32KEY;
        key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | view);
    }
    // From here on the result is true even if no subkey holds an address; the text is then empty.
    if (!key.IsOpen()) return false;
    // The E subkey goes first, in both views; the other subkeys count only when it gives nothing.
    address = SupportValue(path + L"\\E", 0);
    if (address.IsEmpty()) address = SupportValue(path + L"\\E", KEY_WOW64_32KEY);
    // Stops at the first subkey with a value, or when the enumeration returns an empty name. The
    // body never runs if E already gave an address.
    for (DWORD index = 0; address.IsEmpty(); ++index) {
        const CRefString subkey = key.EnumKey(index);
        if (subkey.IsEmpty()) break;
        address = SupportValue(path + L"\\" + subkey, view);
    }
    return true;
}

// The ink-status address of the printer's status now (with the address
// head when `header` is 1); empty when the printer cannot be asked.
CRefString InkStatusAddress(const wchar_t* printerName, int header, CFuncTrace& trace) {
    trace.Print(L"get printer status\n");
    CGetPrinterStatus query;
    BYTE* reply = nullptr;
    const int length = query.ProcMain(printerName, &reply);
    CRefString address;
    if (length > 0 && reply) {
        CStatusInfo factory;
        // The channel id and the remote bit come from the query, so they can be read only after
        // ProcMain has run.
        CPrinterStatus* status = factory.CreateStatusObject(query.GetChannelId(), reply, length, 0,
                                                            query.GetChannelMode() & kVqRemoteMode, 0);
        StatusReplyRecord record{};
        if (status && status->GetStatusData(&record)) CPrinterStatus::GetInkStatusURL(address, &record, header);
        delete status;
    }
    // The query's reply belongs to this function. It is freed whatever the length was, and only
    // after the status object made from it is gone.
    if (reply) GlobalFree(reply);
    trace.Print(L"release printer status\n");
    return address;
}

}  // namespace

extern "C" {

int WINAPI PrTarvinPopUp(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                         const wchar_t* modelId, const InkOrderRequest* request) {
    CFuncTrace trace(L"PrTarvinPopUp");
    QzkapaSession session(QZKAPA_BY_DRIVER, driverName);
    // The caller's record is read once, here.
    InkOrderRequest copy{};
    if (request) copy = *request;
    // A missing request stays null instead of turning into a zeroed record, so the callee can tell
    // the two apart.
    CallInkOrder2(printerName, driverName, portName, modelId, request ? &copy : nullptr);
    return 1;
}

int WINAPI PrPackagePopUp(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                          const wchar_t* modelId, const wchar_t* inkNumber, const wchar_t* inkStatus) {
    CFuncTrace trace(L"PrPackagePopUp");
    QzkapaSession session(QZKAPA_BY_DRIVER, driverName);
    CallPackagePopUp(printerName, driverName, portName, modelId, inkNumber, inkStatus);
    return 1;
}

int WINAPI PrTarvSameDrvs(const wchar_t* driverName, const wchar_t* modelId, const wchar_t* mode) {
    CFuncTrace trace(L"PrTarvSameDrvs");
    QzkapaSession session(QZKAPA_BY_DRIVER, driverName);
    ExecuteInkOrderWithSameDrivers(driverName, modelId, mode);
    return 1;
}

int WINAPI PrGetGoVexorUrl(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                           const wchar_t* modelId, int category, const wchar_t* additional, DWORD* size,
                           wchar_t* buffer) {
    CFuncTrace trace(L"PrGetGoVexorUrl");
    CBaseInfo& info = StatusProfile().printerInfo;
    if (info.SetPrinterInformation(printerName, driverName, portName, modelId, nullptr, nullptr, nullptr) < 0)
        return -1;
    // Only the low byte chooses the source: 0x0102 counts as 2, an order address.
    const int type = category & 0xFF;
    CRefString extra(Safe(additional));
    CRefString address;
    bool portal = false;
    switch (type) {
        case kCategorySupport:
            if (!SupportAddress(driverName, address)) return 1;
            portal = wcscmp(address, kPortalMarker) == 0;
            break;
        case kCategoryIntro:
            trace.Print(L"Category : GV_CT_SINTRO\n");
            if (!GetSmrtTarvinIntroURL(L"INK_IntroURL", driverName, kNameOfDriver, address)) return 1;
            trace.Print(L"Introduction URL = %s\n", address.GetString());
            portal = wcscmp(address, kPortalMarker) == 0;
            break;
        case kCategorySmart:
            if (!GetNewInkOrderURL(L"INK_SmartURL", driverName, kNameOfDriver, address)) return 1;
            portal = wcscmp(address, kPortalMarker) == 0;
            break;
        case kCategoryOrder: {
            CRefString order;
            if (!GetNewInkOrderURL(L"INK_OrderURL", driverName, kNameOfDriver, order)) return 1;
            // Lives to the end of this case, so the libraries are still held when the address head
            // is loaded below.
            ThreadResourceLibraries resources(info.Snapshot().resDllPath);
            if (!resources.Resources()) {
                // This road ends the session the printer information holds.
                info.EndSession();
                return 1;
            }
            CRefString unused;
            // Only the result matters here: it decides whether the ink status is added, and the
            // text is dropped.
            const bool inkStatus = GetStatusUrlString(0, unused) != 0;
            if (wcscmp(order, kPortalMarker) == 0) {
                CRefString status = inkStatus ? InkStatusAddress(printerName, 0, trace) : CRefString();
                if (!status.IsEmpty()) {
                    // The status goes in front of the caller's text, so its leading separator is
                    // cut: "&a=1" and "&b=2" become "a=1&b=2". If the printer can't be asked, the
                    // caller's text goes out alone.
                    if (status[0] == L'&') status = status.Mid(1);
                    extra = status + extra;
                }
                portal = true;
                break;
            }
            CRefString head;
            // A head that can't be loaded is left out, and the order address goes out without it.
            if (!head.LoadString(kAddressHead)) head.Empty();
            address = head + order;
            // Here the status is asked for with its head, since it is joined to a whole address
            // and not handed to the portal.
            if (inkStatus) address += InkStatusAddress(printerName, 1, trace);
            return CopyOut(address, size, buffer, trace);
        }
        // Any other category goes straight to the portal with the caller's text unchanged.
        default: portal = true; break;
    }
    if (!portal) return CopyOut(address, size, buffer, trace);
    trace.Print(L"Additional = %s\n", extra.GetString());
    CGoVexorUrl urls(printerName);
    // Empty additional text is passed as null. Filling the buffer and the size is left to the
    // portal object, so CopyOut plays no part on this path.
    return urls.GetGoVexorUrl(buffer, extra.IsEmpty() ? nullptr : extra.GetString(), type, size);
}

}  // extern "C"
