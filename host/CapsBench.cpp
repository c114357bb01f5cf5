// capsbench: what a print dialog and a document cost the driver library,
// against reading the driver's own files. Run by hand (scripts/bench), never
// by the tests.
//   capsbench [runs] [--summary]
//   capsbench --trace   one dialog and one document's merges between two
//                       debug-output markers, for a call trace of them
// The demo printer is installed (or updated) first; the driver library is
// loaded from the printer driver folder, as an application's print system
// loads it. Every figure is the best of the runs; floor and measurement take
// turns in the same process.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "DriverLibrary.h"
#include "PrinterInstall.h"

namespace {

constexpr int kThreads = 8;
// What a print dialog asks when it opens, each once for the count and once
// with a buffer.
constexpr WORD kDialogQuestions[] = {DC_PAPERS, DC_PAPERNAMES, DC_PAPERSIZE, DC_BINS,    DC_BINNAMES,
                                     DC_ORIENTATION, DC_COPIES, DC_COLORDEVICE, DC_DUPLEX};
constexpr int kCallsPerDialog = 2 * static_cast<int>(sizeof kDialogQuestions / sizeof kDialogQuestions[0]);
// Bytes per entry of the list answers, the largest name slot.
constexpr size_t kEntryBytes = 64 * sizeof(wchar_t);
constexpr wchar_t kDataSection[] = L"User Mode Printer Driver Information";
constexpr const wchar_t* kModelFileKeys[] = {L"CfgFileI", L"UcfFileI", L"WatFileI"};

double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / frequency;
}

struct Bench {
    DriverExports driver;
    std::wstring printerName;
    HANDLE printer = nullptr;
    std::vector<std::wstring> files;  // the data file and the model files
    std::vector<BYTE> ownRecord, foreignRecord, oldRecord;
};

// The driver's data file and the model files it names in the driver folder.
bool FindDriverFiles(Bench& b) {
    DWORD needed = 0;
    GetPrinterDriverW(b.printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterDriverW(b.printer, nullptr, 2, block.data(), needed, &needed)) return false;
    const std::wstring dataFile = reinterpret_cast<DRIVER_INFO_2W*>(block.data())->pDataFile;
    b.files.push_back(dataFile);
    const std::wstring folder = dataFile.substr(0, dataFile.find_last_of(L"\\/") + 1);
    for (const wchar_t* key : kModelFileKeys) {
        wchar_t name[MAX_PATH] = {};
        GetPrivateProfileStringW(kDataSection, key, L"", name, MAX_PATH, dataFile.c_str());
        if (name[0] != 0 && GetFileAttributesW((folder + name).c_str()) != INVALID_FILE_ATTRIBUTES)
            b.files.push_back(folder + name);
    }
    return true;
}

// The floor: every file opened, read whole and closed once.
bool ReadDriverFilesOnce(const Bench& b, std::vector<BYTE>& scratch) {
    for (const std::wstring& path : b.files) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const DWORD size = GetFileSize(file, nullptr);
        if (scratch.size() < size) scratch.resize(size);
        DWORD read = 0;
        const BOOL ok = ReadFile(file, scratch.data(), size, &read, nullptr);
        CloseHandle(file);
        if (!ok || read != size) return false;
    }
    return true;
}

// One dialog's questions; false when an answer is missing.
bool AskDialog(const Bench& b, std::vector<BYTE>& buffer) {
    for (WORD question : kDialogQuestions) {
        const DWORD count = b.driver.capabilities(b.printer, const_cast<wchar_t*>(b.printerName.c_str()), question,
                                                  nullptr, nullptr);
        if (count == static_cast<DWORD>(-1)) return false;
        const size_t bytes = (std::min<DWORD>(count, 4096) + 1) * kEntryBytes;
        if (buffer.size() < bytes) buffer.resize(bytes);
        if (b.driver.capabilities(b.printer, const_cast<wchar_t*>(b.printerName.c_str()), question, buffer.data(),
                                  nullptr) == static_cast<DWORD>(-1))
            return false;
    }
    return true;
}

constexpr int kMergeCalls = 6;

// A document's merges: each caller record converted into the driver's and
// asked for its job attributes.
bool MergeRecords(const Bench& b, std::vector<BYTE>& out) {
    out.resize(b.ownRecord.size());
    for (const std::vector<BYTE>* record : {&b.foreignRecord, &b.ownRecord, &b.oldRecord}) {
        std::memcpy(out.data(), b.ownRecord.data(), out.size());
        LONG count = static_cast<LONG>(out.size());
        b.driver.convert(const_cast<wchar_t*>(b.printerName.c_str()),
                         reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(record->data())),
                         reinterpret_cast<DEVMODEW*>(out.data()), &count, 1 /* convert */);
        BYTE attributes[64] = {};
        if (!b.driver.jobAttributes(b.printer, reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(record->data())), 1,
                                    attributes))
            return false;
    }
    return true;
}

// The driver's default record, another driver's record of the same size and
// the driver's record cut to the older public size.
bool MakeRecords(Bench& b) {
    b.ownRecord.assign(1016, 0);
    LONG count = 1016;
    if (!b.driver.convert(const_cast<wchar_t*>(b.printerName.c_str()), nullptr,
                          reinterpret_cast<DEVMODEW*>(b.ownRecord.data()), &count, 4 /* driver default */))
        return false;
    const auto* own = reinterpret_cast<const DEVMODEW*>(b.ownRecord.data());
    b.foreignRecord.assign(sizeof(DEVMODEW) + 64, 0);
    auto* foreign = reinterpret_cast<DEVMODEW*>(b.foreignRecord.data());
    std::memcpy(foreign, own, sizeof(DEVMODEW));
    wcscpy(foreign->dmDeviceName, L"Another printer");
    foreign->dmSize = sizeof(DEVMODEW);
    foreign->dmDriverExtra = 64;
    foreign->dmDriverVersion = 0x0101;
    foreign->dmPaperSize = DMPAPER_LETTER;
    foreign->dmCopies = 3;
    // The public part of the older size, then the driver's own private part.
    constexpr WORD kOldSize = 156;
    b.oldRecord.assign(kOldSize + own->dmDriverExtra, 0);
    std::memcpy(b.oldRecord.data(), own, kOldSize);
    std::memcpy(b.oldRecord.data() + kOldSize, b.ownRecord.data() + own->dmSize, own->dmDriverExtra);
    auto* old = reinterpret_cast<DEVMODEW*>(b.oldRecord.data());
    old->dmSize = kOldSize;
    old->dmFields &= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                     DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE;
    return true;
}

// Seconds of the best of runs, each run being reps calls of work.
template <class Work>
double BestOf(int runs, int reps, Work work) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const double start = Now();
        for (int i = 0; i < reps; ++i)
            if (!work()) return -1;
        best = std::min(best, Now() - start);
    }
    return best;
}

struct ThreadWork {
    const Bench* bench;
    int dialogs;
    HANDLE start;
    bool ok;
};

DWORD WINAPI AskFromThread(void* parameter) {
    auto* work = static_cast<ThreadWork*>(parameter);
    std::vector<BYTE> buffer;
    if (WaitForSingleObject(work->start, 600000) != WAIT_OBJECT_0) return 1;
    work->ok = true;
    for (int i = 0; i < work->dialogs && work->ok; ++i) work->ok = AskDialog(*work->bench, buffer);
    return 0;
}

// Seconds for kThreads threads to ask dialogs each at once, best of runs.
double EightThreads(const Bench& b, int runs, int dialogs) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ThreadWork work[kThreads];
        HANDLE threads[kThreads];
        for (int t = 0; t < kThreads; ++t) {
            work[t] = ThreadWork{&b, dialogs, start, false};
            threads[t] = CreateThread(nullptr, 0, AskFromThread, &work[t], 0, nullptr);
        }
        const double begin = Now();
        SetEvent(start);
        WaitForMultipleObjects(kThreads, threads, TRUE, 600000);
        const double seconds = Now() - begin;
        bool ok = true;
        for (int t = 0; t < kThreads; ++t) {
            CloseHandle(threads[t]);
            ok = ok && work[t].ok;
        }
        CloseHandle(start);
        if (!ok) return -1;
        best = std::min(best, seconds);
    }
    return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int runs = 5;
    bool summary = false, trace = false;
    for (int i = 1; i < argc; ++i) {
        if (wcscmp(argv[i], L"--summary") == 0) summary = true;
        else if (wcscmp(argv[i], L"--trace") == 0) trace = true;
        else runs = std::max(1, _wtoi(argv[i]));
    }

    Bench b;
    b.printerName = kDemoPrinterName;
    PrinterSetup setup;
    InstallReport report;
    if (!InstallPrinter(setup, report)) {
        fwprintf(stderr, L"capsbench: cannot install the demo printer: %ls\n", report.error.c_str());
        return 1;
    }
    std::wstring error;
    if (!LoadDriverLibrary(b.printerName.c_str(), b.driver, error)) {
        fwprintf(stderr, L"capsbench: %ls\n", error.c_str());
        return 1;
    }
    if (!OpenPrinterW(const_cast<wchar_t*>(b.printerName.c_str()), &b.printer, nullptr) || !FindDriverFiles(b) ||
        !MakeRecords(b)) {
        fwprintf(stderr, L"capsbench: the demo printer cannot be asked\n");
        return 1;
    }

    std::vector<BYTE> scratch, buffer;
    // Warm up: the first call pays for loading what the library loads once.
    if (!AskDialog(b, buffer) || !MergeRecords(b, scratch)) {
        fwprintf(stderr, L"capsbench: a capability or merge went unanswered\n");
        return 1;
    }

    if (trace) {
        OutputDebugStringW(L"capsbench: dialog begins");
        const bool asked = AskDialog(b, buffer);
        OutputDebugStringW(L"capsbench: merges begin");
        const bool merged = MergeRecords(b, scratch);
        OutputDebugStringW(L"capsbench: merges end");
        return asked && merged ? 0 : 1;
    }

    const int floorReps = 20, dialogReps = 3, mergeReps = 5, threadDialogs = 3;
    double floor = 1e30, dialog = 1e30, merges = 1e30, eight = 1e30;
    for (int r = 0; r < runs; ++r) {
        floor = std::min(floor, BestOf(1, floorReps, [&] { return ReadDriverFilesOnce(b, scratch); }) / floorReps);
        dialog = std::min(dialog, BestOf(1, dialogReps, [&] { return AskDialog(b, buffer); }) /
                                      (dialogReps * kCallsPerDialog));
        merges = std::min(merges, BestOf(1, mergeReps, [&] { return MergeRecords(b, scratch); }) /
                                      (mergeReps * kMergeCalls));
        eight = std::min(eight, EightThreads(b, 1, threadDialogs) / (kThreads * threadDialogs * kCallsPerDialog));
        if (floor < 0 || dialog < 0 || merges < 0 || eight < 0) {
            fwprintf(stderr, L"capsbench: a call failed while measured\n");
            return 1;
        }
    }
    ClosePrinter(b.printer);

    const double ms = 1000.0;
    if (summary) {
        wprintf(L"capabilities: %.1fx the floor per call (1 thread), %.1fx (8 threads, %.1fx the throughput of one); "
                L"merges %.1fx the floor per call\n",
                dialog / floor, eight / floor, dialog / eight, merges / floor);
        return 0;
    }
    wprintf(L"floor: %zu driver files read once: %.3f ms\n", b.files.size(), floor * ms);
    for (const std::wstring& f : b.files) wprintf(L"  %ls\n", f.c_str());
    wprintf(L"capabilities, one thread: %.3f ms per call, %.1fx the floor; %.1f ms per dialog of %d calls\n",
            dialog * ms, dialog / floor, dialog * kCallsPerDialog * ms, kCallsPerDialog);
    wprintf(L"capabilities, %d threads: %.3f ms per call (wall time / calls), %.1fx the floor; throughput %.2fx "
            L"one thread\n",
            kThreads, eight * ms, eight / floor, dialog / eight);
    wprintf(L"merges (convert and job attributes of a foreign, an own and an old-size record): %.3f ms per call, "
            L"%.1fx the floor\n",
            merges * ms, merges / floor);
    return 0;
}
