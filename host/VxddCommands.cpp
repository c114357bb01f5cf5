/*
 * Exercises a driver library's settings exports as an outside caller would and turns the answers
 * into console lines and an exit code. RunVxddClient loads the library, binds the exports and
 * fills one caller record, which the helpers share, so a setting made in one step is still in its
 * DEVMODE at the next. The same settings run twice, first without a session and then between open
 * and close; names and rendering records are asked for only inside it. Expect gathers mismatches
 * in g_failures, which decides the final result.
 */
#include "VxddCommands.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DriverLibrary.h"
#include "VxddClient.h"

namespace {

using VxddExports = VxddClientExports;
using Record = VxddCallerRecord;

// Calls that did not answer as a caller expects: a success, or the refusal
// of a value the demo asks for to show it.
int g_failures = 0;

// A mismatch is reported and counted but does not stop the run, so the later calls are still
// tried.
void Expect(bool ok, const wchar_t* what) {
    if (ok) return;
    ++g_failures;
    fwprintf(stderr, L"vxdd: %ls did not answer as expected\n", what);
}

// The block of the printer information, as the caller declares it.
struct VxddInfoBlock {
    DWORD version, category, inkCount, inkKind, cartridgeKind;
    char* revision;
    DWORD modelVariant;
    BYTE zero[16];
};

// Returns the SHORT the library wrote when the call answers 0, otherwise the result code in its
// place.
int GetScalar(VxddExports& x, Record& r, int id) {
    SHORT value = 0;
    const int result = x.getData(r.get(), id, reinterpret_cast<INT_PTR>(&value));
    return result == 0 ? value : result;
}

// One data id at a time, as a caller changes settings.
void SetAndShow(VxddExports& x, Record& r, const wchar_t* what, int id, INT_PTR data, bool refused = false) {
    const int result = x.setData(r.get(), id, data);
    Expect(refused ? result != 0 : result == 0, what);
    const DEVMODEW* dm = r.devMode();
    wprintf(L"vxdd:   set %ls (id %d)", what, id);
    // data is either a number or the address of a caller's struct. Windows keeps the lowest 64 KB
    // of the address space unmapped, so a value such as 3 is printed as a number and an address is
    // left out.
    if (data > -0x10000 && data < 0x10000) wprintf(L" to %d", static_cast<int>(data));
    wprintf(L": %d; copies %d, orientation %d, paper %d (%d x %d), resolution %d x %d\n", result, dm->dmCopies,
            dm->dmOrientation, dm->dmPaperSize, dm->dmPaperWidth, dm->dmPaperLength, dm->dmPrintQuality,
            dm->dmYResolution);
}

// The list is asked for twice: with no element pointer the library reports count and element size,
// then it fills the buffer sized from them. A failed or empty first answer skips the second call.
void ShowList(VxddExports& x, Record& r, const wchar_t* what, int id) {
    struct {
        SHORT count, size;
        void* elements;
    } list = {0, 0, nullptr};
    const int result = x.getRange(r.get(), id, reinterpret_cast<INT_PTR>(&list));
    if (result != 0 || list.count <= 0) {
        wprintf(L"vxdd:   %ls (id %d): %d, %d values\n", what, id, result, result == 0 ? list.count : 0);
        return;
    }
    std::vector<BYTE> values(static_cast<size_t>(list.count) * list.size);
    list.elements = values.data();
    x.getRange(r.get(), id, reinterpret_cast<INT_PTR>(&list));
    wprintf(L"vxdd:   %ls (id %d):", what, id);
    for (int i = 0; i < list.count; ++i) {
        // Starting from zero, a shorter element fills only the low bytes. A two-byte 0xFFFF is
        // therefore 65535 in v and needs the cast to SHORT to print as -1; elements must not
        // exceed the four bytes of v.
        int v = 0;
        std::memcpy(&v, values.data() + i * list.size, list.size);
        wprintf(L" %d", list.size == 2 ? static_cast<SHORT>(v) : v);
    }
    wprintf(L"\n");
}

void RunSettings(VxddExports& x, Record& r) {
    SetAndShow(x, r, L"copies", 10, 3);
    SetAndShow(x, r, L"copies", 10, 10000, true);
    wprintf(L"vxdd:   copies read back: %d\n", GetScalar(x, r, 10));
    SetAndShow(x, r, L"orientation", 20, DMORIENT_LANDSCAPE);
    SetAndShow(x, r, L"orientation", 20, 3, true);
    ShowList(x, r, L"media of the source", 60);
    ShowList(x, r, L"intents", 201);
    struct {
        SHORT width, length;
        WORD paper;
    } paper = {0, 0, 9};
    SetAndShow(x, r, L"paper to A4", 30, reinterpret_cast<INT_PTR>(&paper));
    // Sizes are in tenths of a millimetre, so 1000 x 1500 is 100 x 150 mm, sent with paper 256.
    // The A4 request before it carries no size, only its number.
    paper = {1000, 1500, 256};
    SetAndShow(x, r, L"paper to 100 x 150 mm", 30, reinterpret_cast<INT_PTR>(&paper));
    paper = {1, 1500, 256};
    SetAndShow(x, r, L"paper to 0.1 x 150 mm", 30, reinterpret_cast<INT_PTR>(&paper), true);
    SHORT geometry[7] = {};
    const int got = x.getData(r.get(), 30, reinterpret_cast<INT_PTR>(geometry));
    wprintf(L"vxdd:   paper %d: %d x %d, printable %d x %d at (%d, %d) tenths of a millimetre: %d\n", geometry[6],
            geometry[0], geometry[1], geometry[2], geometry[3], geometry[4], geometry[5], got);
    Expect(got == 0, L"the paper geometry");
    SHORT top = 0;
    x.getRange(r.get(), 70, reinterpret_cast<INT_PTR>(&top));
    WORD media = 0;
    x.getData(r.get(), 60, reinterpret_cast<INT_PTR>(&media));
    // The loop goes one level past the top: with top 3, levels 1 to 3 must be accepted and 4
    // refused, for the media just read from the record.
    for (SHORT level = 1; level <= top + 1; ++level) {
        struct {
            WORD manual;
            SHORT level;
            WORD media, colour;
        } quality = {1, level, media, 2};
        // The level above the top is refused.
        SetAndShow(x, r, L"quality level", 70, reinterpret_cast<INT_PTR>(&quality), level > top);
    }
}

// The name request and the rendering-record request, as the caller
// declares them.
struct VxddNameBlock {
    DWORD version, size, capacity, kind, value;
    void* buffer;
};
// record is filled by the library for action 1, which creates, and handed in for action 2, which
// releases.
struct VxddRenderBlock {
    DWORD version, size, kind, action;
    void* record;
    BYTE unread[8];
};

void ShowName(VxddExports& x, Record& r, const wchar_t* what, DWORD kind, DWORD value) {
    // Sized first, then filled, in both forms.
    VxddNameBlock narrow = {1, sizeof(VxddNameBlock), 0, kind, value, nullptr};
    int result = x.getData(r.get(), 213, reinterpret_cast<INT_PTR>(&narrow));
    // capacity now holds the size the library asked for. The extra zeroed element keeps the text
    // terminated for printing, and after a refusal the single element prints as an empty string.
    std::vector<char> text(result == 0 ? narrow.capacity + 1 : 1, '\0');
    narrow.buffer = text.data();
    if (result == 0) result = x.getData(r.get(), 213, reinterpret_cast<INT_PTR>(&narrow));
    VxddNameBlock wide = {1, sizeof(VxddNameBlock), 0, kind, value, nullptr};
    int wideResult = x.getData(r.get(), 1024, reinterpret_cast<INT_PTR>(&wide));
    // Here capacity counts bytes: 20 bytes give 10 characters plus the spare one, 11 elements.
    std::vector<wchar_t> wideText(wideResult == 0 ? wide.capacity / sizeof(wchar_t) + 1 : 1, L'\0');
    wide.buffer = wideText.data();
    if (wideResult == 0) wideResult = x.getData(r.get(), 1024, reinterpret_cast<INT_PTR>(&wide));
    wprintf(L"vxdd:   %ls (kind %lu, value %lu): ANSI %d \"%hs\", UTF-16 %d \"%ls\"\n", what, kind, value, result,
            text.data(), wideResult, wideText.data());
}

// These answers are only printed, not passed to Expect, so an unknown name such as media 999 does
// not change the exit code.
void RunNames(VxddExports& x, Record& r) {
    ShowName(x, r, L"paper in force", 1, 0);
    ShowName(x, r, L"paper 9", 1, 9);
    ShowName(x, r, L"source in force", 2, 0);
    ShowName(x, r, L"media in force", 3, 0);
    ShowName(x, r, L"media 256", 3, 256);
    ShowName(x, r, L"media 999 (unknown)", 3, 999);
    ShowName(x, r, L"label 1699 + 1", 7, 1);
    ShowName(x, r, L"help file path", 4, 0);
    ShowName(x, r, L"raster module (ANSI only)", 9, 3);
    DWORD ink[6] = {1, sizeof(ink)};
    const int inkResult = x.getData(r.get(), 223, reinterpret_cast<INT_PTR>(ink));
    wprintf(L"vxdd:   ink identification (id 223): %d; media %lu, model variant word %lu\n", inkResult, ink[2], ink[3]);
}

// One record of each kind made inside the session; the caller releases the
// job record and leaves the other two to the close.
void RunRenderRecords(VxddExports& x, Record& r) {
    DWORD range[4] = {1, sizeof(range)};
    const int offered = x.getRange(r.get(), 232, reinterpret_cast<INT_PTR>(range));
    wprintf(L"vxdd:   rendering records (id 232): kinds offered 0x%lX (%d)\n", range[2], offered);
    static const wchar_t* const kNames[] = {L"settings", L"job", L"names"};
    void* made[3] = {};
    for (DWORD kind = 0; kind < 3; ++kind) {
        VxddRenderBlock create = {1, sizeof(VxddRenderBlock), kind, 1, nullptr, {}};
        const int result = x.getData(r.get(), 232, reinterpret_cast<INT_PTR>(&create));
        made[kind] = create.record;
        VxddRenderBlock again = {1, sizeof(VxddRenderBlock), kind, 1, nullptr, {}};
        const int second = x.getData(r.get(), 232, reinterpret_cast<INT_PTR>(&again));
        wprintf(L"vxdd:   create the %ls record: %d (%ls); a second one: %d\n", kNames[kind], result,
                made[kind] != nullptr ? L"made" : L"none", second);
    }
    // This mismatched release has to come before the proper one, while made[1] still stands for an
    // unreleased job record.
    VxddRenderBlock wrong = {1, sizeof(VxddRenderBlock), 0, 2, made[1], {}};
    wprintf(L"vxdd:   release the job record as a settings record: %d\n",
            x.getData(r.get(), 232, reinterpret_cast<INT_PTR>(&wrong)));
    VxddRenderBlock release = {1, sizeof(VxddRenderBlock), 1, 2, made[1], {}};
    wprintf(L"vxdd:   release the job record: %d; the settings and names records are left to the close\n",
            x.getData(r.get(), 232, reinterpret_cast<INT_PTR>(&release)));
}

}  // namespace

int RunVxddClient(const wchar_t* printerName) {
    DriverExports driver;
    std::wstring error;
    // A load that reports failure but still left a module is carried on with, because the exports
    // needed here are bound separately just below.
    if (!LoadDriverLibrary(printerName, driver, error) && !driver.module) {
        fwprintf(stderr, L"vxdd: %ls\n", error.c_str());
        return 1;
    }
    VxddExports x;
    if (const char* missing = BindVxddExports(driver.module, x)) {
        fwprintf(stderr, L"vxdd: the library lacks %hs\n", missing);
        return 1;
    }
    Record record;
    if (!record.Fill(printerName, error)) {
        fwprintf(stderr, L"vxdd: %ls\n", error.c_str());
        return 1;
    }
    g_failures = 0;

    struct {
        WORD version;
        char model[32];
    } info = {};
    wprintf(L"vxdd: driver information: %d bytes", x.drivInfo(nullptr, nullptr));
    const int got = x.drivInfo(record.get(), &info);
    wprintf(L"; answer %d, version %d, model \"%hs\"\n", got, info.version, got ? info.model : "");
    Expect(got != 0, L"the driver information");
    wprintf(L"vxdd: command levels:");
    for (int id : {10, 20, 30, 40, 50, 60, 70, 80, 200, 201, 202, 213, 217, 232, 1024}) wprintf(L" %d:%d", id, x.cmdLevel(nullptr, id));
    wprintf(L"\n");

    const int org = x.orgDevMode(record.get(), record.devMode());
    wprintf(L"vxdd: the model's default DEVMODE behind the record: %d (\"%ls\", %d copies)\n", org,
            record.devMode()->dmDeviceName, record.devMode()->dmCopies);
    // The steps below work on the DEVMODE behind the record, so without the default one the run
    // ends instead of counting a failure.
    if (org != 1) {
        fwprintf(stderr, L"vxdd: the model's default DEVMODE failed\n");
        return 1;
    }

    wprintf(L"vxdd: outside a session, each call builds its own settings object\n");
    RunSettings(x, record);

    // Restoring the default DEVMODE gives the session pass the same starting point as the first
    // one; otherwise it would begin with the copies and paper left over from there.
    x.orgDevMode(record.get(), record.devMode());
    const int opened = x.open(record.get());
    wprintf(L"vxdd: inside a session (open: %d, session %ls)\n", opened, record.HasSession() ? L"held" : L"none");
    // Success is 0 for open but 1 for close, and open must also leave a session in the record.
    Expect(opened == 0 && record.HasSession(), L"the open");
    RunSettings(x, record);
    wprintf(L"vxdd: name strings inside the session\n");
    RunNames(x, record);
    RunRenderRecords(x, record);
    const int closed = x.close(record.get());
    wprintf(L"vxdd: close: %d, session field %ls\n", closed, record.HasSession() ? L"still set" : L"cleared");
    Expect(closed == 1, L"the close");
    // With the session gone, a setting must still be accepted, as it was before the open.
    SetAndShow(x, record, L"copies after the close", 10, 2);

    VxddInfoBlock info217 = {};
    char revision[32] = {};
    info217.revision = revision;
    const int infoResult = x.getData(record.get(), 217, reinterpret_cast<INT_PTR>(&info217));
    wprintf(L"vxdd: printer information (id 217): %d; category %lu, %lu inks of kind %lu, cartridges of kind %lu,"
            L" disk revision \"%hs\", model variant 0x%lX\n",
            infoResult, info217.category, info217.inkCount, info217.inkKind, info217.cartridgeKind, revision,
            info217.modelVariant);
    Expect(infoResult == 0, L"the printer information");
    if (g_failures != 0) fwprintf(stderr, L"vxdd: %d calls failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
