/*
 * Drives a printer's preferences sheet as a user would and checks what comes back in the DEVMODE
 * record. RunPreferences takes the driver's record without a window, queues the user's steps in a
 * ModalDriver, opens the sheet through the common property-sheet library and compares the record
 * before and after. A shorter round through DocumentPropertiesW follows on the same printer
 * handle. Steps have to be queued before a sheet opens, since the call that opens it returns only
 * after it has closed. The exit code is 0 for a change after OK or none after Cancel, together
 * with a successful second round.
 */
#include "PrefsCommands.h"

#include <windows.h>
#include <winspool.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DriverLibrary.h"
#include "controls/ControlLibrary.h"
#include "pages/MainPage.h"
#include "sheetsession/CommonSheet.h"
#include "sheetsession/SheetSession.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// Size of the record buffers and length of the comparison. ShowApplicationRoad refuses a larger
// record, and succeeds only when the driver's is exactly this long.
constexpr int kRecordBytes = 1016;
// The media the road chooses: the model's second media (glossy photo paper).
constexpr LPARAM kChosenMedia = 1;

// Fields of the record worth naming when they change.
struct FieldRow {
    const wchar_t* name;
    size_t offset;
    size_t size;
};
// Offsets count from the start of the record, for the private fields too. The size has to be 2 or
// 4, the only widths Read knows.
constexpr FieldRow kFields[] = {
    {L"dmOrientation", offsetof(DEVMODEW, dmOrientation), 2},
    {L"dmPaperSize", offsetof(DEVMODEW, dmPaperSize), 2},
    {L"dmDefaultSource", offsetof(DEVMODEW, dmDefaultSource), 2},
    {L"dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality), 2},
    {L"dmColor", offsetof(DEVMODEW, dmColor), 2},
    {L"dmYResolution", offsetof(DEVMODEW, dmYResolution), 2},
    {L"dmICMMethod", offsetof(DEVMODEW, dmICMMethod), 4},
    {L"dmICMIntent", offsetof(DEVMODEW, dmICMIntent), 4},
    {L"dmMediaType", offsetof(DEVMODEW, dmMediaType), 4},
    {L"mode word (private 320)", 320, 2},
    {L"settings entry id (private 328)", 328, 2},
    {L"quality level (private 330)", 330, 2},
    {L"print-mode id (private 334)", 334, 2},
    {L"media id (private 336)", 336, 4},
    {L"colour mode (private 340)", 340, 2},
    {L"settings mode (private 452)", 452, 2},
};

// Reads a field as a signed number, so a dmPrintQuality of 0xFFFC prints as -4. The bytes are
// copied out because the record is a plain byte array, which need not be aligned for a short or a
// long.
long Read(const BYTE* record, const FieldRow& field) {
    if (field.size == 2) {
        short value;
        std::memcpy(&value, record + field.offset, 2);
        return value;
    }
    long value;
    std::memcpy(&value, record + field.offset, 4);
    return value;
}

// Prints the named fields that differ and counts the remaining bytes one by one. The sum is zero
// exactly when the records are equal: dmColor going from 2 to 1 with three unnamed bytes changed
// gives 1 + 3 = 4.
int ShowChanges(const BYTE* before, const BYTE* after) {
    int named = 0;
    std::vector<bool> covered(kRecordBytes, false);
    for (const FieldRow& field : kFields) {
        // A field's bytes are marked so that the loop over the whole record does not count them a
        // second time.
        for (size_t i = 0; i < field.size; ++i) covered[field.offset + i] = true;
        if (std::memcmp(before + field.offset, after + field.offset, field.size) == 0) continue;
        wprintf(L"prefs:   %ls: %ld -> %ld\n", field.name, Read(before, field), Read(after, field));
        ++named;
    }
    int others = 0;
    for (int i = 0; i < kRecordBytes; ++i)
        if (!covered[i] && before[i] != after[i]) ++others;
    if (others) wprintf(L"prefs:   and %d other bytes of the record\n", others);
    if (named == 0 && others == 0) wprintf(L"prefs:   nothing changed\n");
    return named + others;
}

std::wstring TextOf(HWND control) {
    wchar_t text[128] = {};
    if (control) GetWindowTextW(control, text, 128);
    return text;
}

std::wstring Selection(HWND list) {
    const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return L"(none)";
    wchar_t text[260] = {};
    // The text is fetched only when it fits with its terminator, so up to 259 characters; a longer
    // one leaves the result empty.
    if (SendMessageW(list, CB_GETLBTEXTLEN, at, 0) < 260) SendMessageW(list, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
}

// IsWindowVisible also takes the parents into account, so a control on a hidden page counts as not
// shown.
bool Shown(HWND control) { return control && IsWindowVisible(control); }

void DescribeMainPage(const ModalWindow& sheet) {
    HWND page = sheet.Page();
    // Quality is the remaining case and is not tested, which covers both radios of that mode, the
    // usual one and its second form.
    const wchar_t* mode = IsDlgButtonChecked(page, kModeStoredList) == BST_CHECKED ? L"stored settings"
                          : IsDlgButtonChecked(page, kModeCustom) == BST_CHECKED ? L"custom"
                                                                                  : L"quality";
    std::wstring line = std::wstring(L"mode ") + mode;
    // The track bar and the settings list are described only while visible, so the line tells what
    // a user would see in the current mode.
    if (Shown(sheet.Control(kQualityTrackBar))) {
        const LRESULT position = SendMessageW(sheet.Control(kQualityTrackBar), WM_USER, kTrackGetPos, 0);
        line += L", quality " + std::to_wstring(position) + L" between \"" + TextOf(sheet.Control(kQualityLowLabel)) +
                L"\" and \"" + TextOf(sheet.Control(kQualityHighLabel)) + L"\"";
    }
    if (Shown(sheet.Control(kSettingsList))) line += L", settings list \"" + Selection(sheet.Control(kSettingsList)) + L"\"";
    line += std::wstring(L", ") + (IsDlgButtonChecked(page, kColorRadio) == BST_CHECKED ? L"colour" : L"black");
    line += L", media \"" + Selection(sheet.Control(kMediaList)) + L"\"";
    wprintf(L"prefs:   page: %ls\n", line.c_str());
}

int IndexOfData(HWND list, LPARAM data) {
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) == data) return static_cast<int>(i);
    return -1;
}

// The road a user takes on the main page, one step per message, each
// step showing what the page shows before it acts.
void DriveMainPage(ModalDriver& driver, bool cancel) {
    // Both what and act are captured by value because the steps run later, when DriveMainPage has
    // returned; the text behind what has to outlive the run, as a string literal does. The driver
    // is used only while the steps are queued, so a reference will do.
    auto step = [&driver](const wchar_t* what, std::function<void(ModalWindow&)> act) {
        driver.Expect(ModalKind::kSheet, [what, act](ModalWindow& sheet) {
            DescribeMainPage(sheet);
            wprintf(L"prefs: %ls\n", what);
            act(sheet);
        });
    };
    driver.Expect(ModalKind::kSheet, [](ModalWindow& sheet) {
        wprintf(L"prefs: the sheet \"%ls\" shows %d pages, the first is the main page\n", sheet.caption.c_str(),
                sheet.PageCount());
    });
    // The order matters: the settings list is used in the stored mode, and the track bar is
    // stepped only after the quality mode is back.
    step(L"choose the stored settings", [](ModalWindow& sheet) { sheet.Press(kModeStoredList); });
    step(L"take the first stored setting", [](ModalWindow& sheet) { sheet.ChooseFromDropDown(kSettingsList, 0); });
    // The quality radio has a second form (2033) that takes the place of
    // the first for some print modes: the user clicks the one shown.
    step(L"back to the quality track bar", [](ModalWindow& sheet) {
        sheet.Press(IsWindowVisible(sheet.Control(kModeQuality)) ? kModeQuality : kModeQualityAlt);
    });
    step(L"choose the second media", [](ModalWindow& sheet) {
        sheet.SelectItem(kMediaList, IndexOfData(sheet.Control(kMediaList), kChosenMedia));
    });
    step(L"one step towards the higher quality",
         [](ModalWindow& sheet) { SendMessageW(sheet.Control(kQualityTrackBar), WM_USER, kTrackStep, 1); });
    step(L"print in black", [](ModalWindow& sheet) { sheet.Press(kMonoRadio); });
    step(cancel ? L"press Cancel" : L"press OK",
         [cancel](ModalWindow& sheet) { sheet.Press(cancel ? IDCANCEL : IDOK); });
}

// An application's own road: DocumentPropertiesW of the print system,
// which Wine hands to the driver library: the calls without a window to
// DrvDocumentPropertySheets, the one with a window to the common
// property-sheet library with the driver's sheet function added to its own
// (CPSFUNC_ADD_PFNPROPSHEETUIW). The user presses OK (or Cancel) at once.
bool ShowApplicationRoad(HANDLE printer, const wchar_t* printerName, bool cancel) {
    auto* name = const_cast<wchar_t*>(printerName);
    const LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
    // Checked before the driver writes a record, since both buffers below are of fixed size.
    if (size <= 0 || size > kRecordBytes) {
        fwprintf(stderr, L"prefs: the driver's record has %ld bytes, not at most %d\n", size, kRecordBytes);
        return false;
    }
    // The zeroes in shown matter: a dmSize still 0 after the sheet means that no record was handed
    // back.
    BYTE record[kRecordBytes] = {}, shown[kRecordBytes] = {};
    const LONG copied = DocumentPropertiesW(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(record), nullptr,
                                            DM_OUT_BUFFER);
    const auto* own = reinterpret_cast<const DEVMODEW*>(record);
    // The device name field holds 32 characters and may fill them without a terminator, hence the
    // limit in the format.
    wprintf(L"prefs: an application's DocumentPropertiesW: the size %ld; without a window %ld, the record of \"%.32ls\" "
            L"with %u private bytes\n",
            size, copied, own->dmDeviceName, own->dmDriverExtra);
    ModalDriver modal;
    modal.Expect(ModalKind::kSheet, [cancel](ModalWindow& sheet) {
        wprintf(L"prefs:   with a window: the sheet \"%ls\" with %d pages; %ls\n", sheet.caption.c_str(),
                sheet.PageCount(), cancel ? L"press Cancel" : L"press OK");
        sheet.Press(cancel ? IDCANCEL : IDOK);
    });
    const LONG prompted = DocumentPropertiesW(nullptr, printer, name, reinterpret_cast<DEVMODEW*>(shown),
                                              reinterpret_cast<DEVMODEW*>(record),
                                              DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    if (!modal.Done()) {
        fwprintf(stderr, L"prefs: the application's sheet did not go as planned:\n%hs", modal.Report().c_str());
        return false;
    }
    const auto* back = reinterpret_cast<const DEVMODEW*>(shown);
    wprintf(L"prefs:   DocumentPropertiesW answered %ld; the record handed back: %ls\n", prompted,
            back->dmSize == 0 ? L"none" : std::memcmp(shown, record, kRecordBytes) == 0 ? L"the record it gave"
                                                                                        : L"a changed record");
    // Cancel needs no record back, OK does. The value of prompted is printed but does not decide.
    return size == kRecordBytes && copied > 0 && (cancel || back->dmSize != 0);
}

}  // namespace

int RunPreferences(const wchar_t* printerName, bool cancel) {
    InitCommonControls();
    DriverExports driver;
    std::wstring error;
    if (!LoadDriverLibrary(printerName, driver, error)) {
        fwprintf(stderr, L"prefs: %ls\n", error.c_str());
        return 1;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printerName), &printer, nullptr)) {
        fwprintf(stderr, L"prefs: printer \"%ls\" cannot be opened\n", printerName);
        return 1;
    }
    wprintf(L"prefs: %ls of \"%ls\"\n", driver.path.c_str(), printerName);

    // The record the application starts from: the driver's, without a sheet.
    BYTE before[kRecordBytes] = {}, after[kRecordBytes] = {};
    DocumentPropertyHeader header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = const_cast<wchar_t*>(printerName);
    header.pdmOut = reinterpret_cast<DEVMODEW*>(before);
    header.fMode = DM_COPY;
    const LONG first = driver.documentSheets(nullptr, reinterpret_cast<LPARAM>(&header));
    wprintf(L"prefs: without a sheet the driver answered %ld and %lu bytes\n", first, header.cbOut);
    // A Cancel may leave the output buffer untouched, so it starts as a copy; zeros there would be
    // reported as changes.
    std::memcpy(after, before, kRecordBytes);

    // The print subsystem's road: the sheet function through the common
    // property-sheet library, with the record in and out.
    header.pdmIn = reinterpret_cast<DEVMODEW*>(before);
    header.pdmOut = reinterpret_cast<DEVMODEW*>(after);
    // The first call's byte count was printed from cbOut; for this call it is set to the room in
    // the output buffer.
    header.cbOut = kRecordBytes;
    header.fMode = DM_MODIFY | DM_COPY | DM_PROMPT;
    {
        ModalDriver modal;
        DriveMainPage(modal, cancel);
        DWORD result = 0;
        // Returns once the queued steps have closed the sheet; the header, its two buffers and
        // modal have to live until then.
        const LONG answer = RunCommonPropertySheet(nullptr, driver.documentSheets,
                                                   reinterpret_cast<LPARAM>(&header), &result,
                                                   LoadCommonSheetLibrary());
        wprintf(L"prefs: the property-sheet library answered %ld, result %lu (%ls)\n", answer, result,
                result == CPSUI_OK ? L"OK" : L"Cancel");
        if (!modal.Done()) {
            fwprintf(stderr, L"prefs: the sheet did not go as planned:\n%hs", modal.Report().c_str());
            ClosePrinter(printer);
            return 1;
        }
    }
    wprintf(L"prefs: the caller's record after the sheet:\n");
    const int changed = ShowChanges(before, after);
    const bool application = ShowApplicationRoad(printer, printerName, cancel);
    ClosePrinter(printer);
    // ShowApplicationRoad has already run at this point whatever changed is, so its output appears
    // even when the first check fails.
    return (cancel ? changed == 0 : changed > 0) && application ? 0 : 1;
}
