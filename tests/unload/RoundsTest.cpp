// Each deliverable loaded by its full path, one road run and the library
// freed, round after round, as the spooler and a print system's clients
// do: the process must be left as it was found. No thread-local storage
// index stays taken, the registry broker is not held, and the private
// bytes and handles a round adds are no more than a bare load and free
// adds. The pre-print status, which loads and frees the status library
// itself once per job, also runs job after job from one load.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "UnloadSupport.h"
#include "base/Owners.h"
#include "driverentry/DriverEvents.h"
#include "driverentry/PrinterInterface.h"
#include "harness/WeaveJob.h"
#include "host/PrePrintPrinter.h"
#include "host/PrinterInstall.h"
#include "host/TicketClient.h"
#include "sheetsession/SheetSession.h"
#include "statuscore/Configuration.h"
#include "statuscore/PrinterDriverInfo.h"
#include "statusexports/StatusExports.h"
#include "tests/common/TestSupport.h"

namespace {

#if defined(_WIN64)
constexpr wchar_t kBroker[] = L"QZKAPA64.DLL";
// The stand-ins the roads load from the driver's folder besides the broker:
// the tool library, the communication library, the status resources.
constexpr const wchar_t* kOtherStandins[] = {L"QZTOOL64.DLL", L"VQAPI64.DLL", L"QZSRES64.DLL"};
#else
constexpr wchar_t kBroker[] = L"QZKAPA32.DLL";
constexpr const wchar_t* kOtherStandins[] = {L"QZTOOL32.DLL", L"VQAPI32.DLL", L"QZSRES32.DLL"};
#endif

// Rounds of each road: an index or a broker reference kept per load shows
// at the first round; private bytes grow by whole steps of a heap, so the
// rounds must add well over a step wherever a library keeps a part of what
// it read (QZ_UNLOAD_ROUNDS sets more by hand, for a measurement).
constexpr int kRounds = 30;
// Rounds run before counting: what the platform makes once per process
// (the spooler's connection, COM and the XML library, the first message
// queue) is not the library's.
constexpr int kWarmRounds = 3;
// The rounds together may add two steps of Wine's heaps (one of the
// process heap, one of the C runtime's) beyond as many bare loads and
// frees: some 4 KiB a round at 30 rounds. A cache
// kept past the unload adds a model's files each round (12 KiB and more
// with the demo's small files), the C++ runtime's exception pool 70 KiB.
// Wine's XML library itself keeps some 1.7 KiB of each PrintTicket
// conversion (an attribute node set on an element), which stays within.
constexpr long long kHeapSteps = 2;

int RoundCount() {
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"QZ_UNLOAD_ROUNDS", text, 16);
    const int rounds = length > 0 && length < 16 ? _wtoi(text) : 0;
    return rounds > 0 ? rounds : kRounds;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct Printers {
    std::wstring demo;
    std::wstring prePrint;
    std::wstring demoLibrary;      // the driver library of each, as the spooler loads it
    std::wstring prePrintLibrary;
    std::wstring statusLibrary;    // the one the pre-print printer's profile names
    // What PrMonitoringStart takes for the pre-print printer.
    wchar_t driver[MAX_PATH] = {}, port[MAX_PATH] = {}, model[MAX_PATH] = {};
    wchar_t profile[MAX_PATH] = {}, resources[MAX_PATH] = {};
    HANDLE demoHandle = nullptr;
    HANDLE prePrintHandle = nullptr;
    std::wstring driverFolder;  // with its trailing backslash
    // The stand-ins are held by the test for its whole run: what each load
    // of one costs (its runtime's exception pool, which our stand-ins do
    // not give back) is the stand-in's, not the library's.
    std::vector<ModuleOwner> standins;
};

// The printer driver folder's library of a printer, as the spooler names it.
std::wstring ConfigFileOf(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> block(needed ? needed : 1);
    if (!GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) return L"";
    return reinterpret_cast<DRIVER_INFO_3W*>(block.data())->pConfigFile;
}

// Adding a printer makes Wine's print system load the printer's driver
// library into the process and keep it for the process's life, which
// would hide every round: the printers are installed (or brought up to
// date) by a child process of this program.
TEST(Printers, DISABLED_Install) {
    for (const PrinterSetup& setup : {PrinterSetup{}, PrePrintPrinterSetup()}) {
        InstallReport report;
        EXPECT_TRUE(InstallPrinter(setup, report)) << Narrow(report.error);
    }
}

bool InstallInChildProcess() {
    DWORD code = 1;
    return RunTestsInChildProcess(L"Printers.DISABLED_Install", code) && code == 0;
}

const Printers& TestPrinters() {
    static Printers printers;
    static const bool ready = [] {
        if (!InstallInChildProcess()) {
            ADD_FAILURE() << "the printers could not be installed";
            return false;
        }
        printers.demo = kDemoPrinterName;
        printers.prePrint = PrePrintPrinterSetup().printerName;
        if (!OpenPrinterW(const_cast<wchar_t*>(printers.demo.c_str()), &printers.demoHandle, nullptr) ||
            !OpenPrinterW(const_cast<wchar_t*>(printers.prePrint.c_str()), &printers.prePrintHandle, nullptr))
            return false;
        printers.demoLibrary = ConfigFileOf(printers.demoHandle);
        printers.prePrintLibrary = ConfigFileOf(printers.prePrintHandle);
        printers.driverFolder = printers.demoLibrary.substr(0, printers.demoLibrary.find_last_of(L'\\') + 1);
        for (const wchar_t* name : kOtherStandins) {
            printers.standins.emplace_back(LoadLibraryW((printers.driverFolder + name).c_str()));
            if (!printers.standins.back()) return false;
        }
        wchar_t status[MAX_PATH] = {};
        const wchar_t* name = printers.prePrint.c_str();
        if (!GetPrinterDriverAndPort(name, printers.driver, printers.port) ||
            !GetDriverModelID(name, printers.driver, printers.model) ||
            !GetProfileFileName(printers.profile, MAX_PATH, printers.driver, printers.model, name) ||
            !GetResDllPath(printers.resources, MAX_PATH, printers.driver, printers.model, name) ||
            !GetPrnDllPath(status, MAX_PATH, printers.driver, printers.model, name))
            return false;
        printers.statusLibrary = status;
        // The simulated printer answers the pre-print printer as idle, its
        // status telling every cartridge the maker's: the check then asks
        // no chip, which takes a second a job.
        const std::vector<BYTE> idle = ReadFileBytes(std::wstring(QZ_PREPRINT_SCRIPTS) + L"\\idle.vqs");
        std::string script(idle.begin(), idle.end());
        const size_t reply = script.find("status binary ");
        if (reply == std::string::npos) return false;
        const size_t end = script.find_first_of("\r\n", reply);
        script.insert(end == std::string::npos ? script.size() : end, " 24 02 00 00");
        const std::wstring path = TempFolder() + L"qz-unload-idle.vqs";
        if (!WriteFileBytes(path, std::vector<BYTE>(script.begin(), script.end()))) return false;
        SetEnvironmentVariableW(L"QZ_VQAPI_SCRIPT", path.c_str());
        return !printers.demoLibrary.empty() && !printers.prePrintLibrary.empty();
    }();
    EXPECT_TRUE(ready);
    return printers;
}

template <class Fn>
Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Each road answers a text that every round must repeat: a road that
// stopped working would leave nothing behind either.
std::string PrePrintRoad(HMODULE library) {
    auto query = Entry<decltype(&DRVUIGetPrePrintStatus)>(library, "DRVUIGetPrePrintStatus");
    if (query == nullptr) return "no export";
    return "word " + std::to_string(query(nullptr, TestPrinters().prePrintHandle));
}

std::string CapabilitiesRoad(HMODULE library) {
    auto capabilities = Entry<decltype(&DrvDeviceCapabilities)>(library, "DrvDeviceCapabilities");
    if (capabilities == nullptr) return "no export";
    const Printers& p = TestPrinters();
    std::wstring name = p.demo;
    std::string answer;
    for (WORD what : {WORD{DC_PAPERS}, WORD{DC_BINNAMES}}) {
        const DWORD count = capabilities(p.demoHandle, name.data(), what, nullptr, nullptr);
        std::vector<wchar_t> out(count * 24 + 1);
        const DWORD written = capabilities(p.demoHandle, name.data(), what, out.data(), nullptr);
        answer += std::to_string(count) + "/" + std::to_string(written) + " ";
    }
    return answer;
}

std::string DefaultRecordRoad(HMODULE library) {
    auto convert = Entry<decltype(&DrvConvertDevMode)>(library, "DrvConvertDevMode");
    if (convert == nullptr) return "no export";
    std::wstring name = TestPrinters().demo;
    std::vector<BYTE> record(4096);
    LONG count = static_cast<LONG>(record.size());
    const BOOL done =
        convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(record.data()), &count, kDriverDefaultDevMode);
    const auto* header = reinterpret_cast<const DEVMODEW*>(record.data());
    return std::to_string(done) + " " + std::to_string(count) + " " + std::to_string(header->dmDriverExtra);
}

std::string TicketRoad(HMODULE library) {
    auto getClassObject = Entry<DllGetClassObjectFn>(library, "DllGetClassObject");
    if (getClassObject == nullptr) return "no export";
    const Printers& p = TestPrinters();
    std::string answer;
    {
        ComRef<IClassFactory> factory;
        ComRef<IPrintTicketProvider> provider;
        HRESULT hr = getClassObject(kClsidPrintTicketProvider, IID_IClassFactory,
                                    reinterpret_cast<void**>(factory.Put()));
        if (SUCCEEDED(hr))
            hr = factory->CreateInstance(nullptr, kIidPrintTicketProvider, reinterpret_cast<void**>(provider.Put()));
        if (FAILED(hr)) return "no provider";
        DWORD shim = 0, flags = 0;
        INT count = 0;
        BSTR* namespaces = nullptr;
        answer += std::to_string(provider->BindPrinter(p.demoHandle, 1, &shim, &flags, &count, &namespaces));
        for (INT i = 0; i < count; ++i) SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
        ComRef<IXMLDOMDocument2> ticket = LoadXml(EmptyTicketXml());
        std::vector<BYTE> record = PrinterDevMode(p.demoHandle);
        record.resize(4096);
        answer += " " + std::to_string(provider->ConvertDevModeToPrintTicket(
                            1016, reinterpret_cast<DEVMODEW*>(record.data()), ticket.get()));
        answer += " " + std::to_string(XmlText(ticket.get()).size() > EmptyTicketXml().size());
    }
    return answer;
}

std::string SheetRoad(HMODULE library) {
    auto sheets = Entry<LONG(WINAPI*)(void*, LPARAM)>(library, "DrvDocumentPropertySheets");
    if (sheets == nullptr) return "no export";
    const Printers& p = TestPrinters();
    std::wstring name = p.demo;
    std::vector<BYTE> out(4096);
    DocumentPropertyHeader header{};
    header.cbSize = sizeof header;
    header.hPrinter = p.demoHandle;
    header.pszPrinterName = name.data();
    header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
    header.fMode = DM_COPY;
    const LONG result = sheets(nullptr, reinterpret_cast<LPARAM>(&header));
    return std::to_string(result) + " " + std::to_string(reinterpret_cast<DEVMODEW*>(out.data())->dmDriverExtra);
}

std::string MonitoringRoad(HMODULE library) {
    auto start = Entry<decltype(&PrMonitoringStart)>(library, "PrMonitoringStart");
    auto end = Entry<decltype(&PrMonitoringEnd)>(library, "PrMonitoringEnd");
    if (start == nullptr || end == nullptr) return "no export";
    Printers& p = const_cast<Printers&>(TestPrinters());
    const int started = start(nullptr, p.prePrint.c_str(), p.driver, p.port, p.model, p.profile, p.resources, nullptr);
    return std::to_string(started) + " " + std::to_string(end());
}

std::string WeaveRoad(HMODULE) {
    const harness::PrintMode* mode = harness::FindMode("draft");
    if (mode == nullptr) return "no mode";
    const harness::Page page = harness::TestPage(*mode, 160, 64);
    harness::WeaveJob job;
    job.keepCalls = false;
    std::wstring folder = ProgramFolder();
    folder.pop_back();
    if (!job.Load(folder) || !job.Init(*mode, page.rowBytes, page.rows))
        return "no job";
    const INT_PTR written = job.Write(page, 0, page.rows, 1);
    const INT_PTR ended = job.EndPage(1);
    job.End();
    return std::to_string(written) + " " + std::to_string(ended) + " " + std::to_string(job.sentBytes);
}

std::string CaughtExceptionRoad(HMODULE library) {
    auto throwAndCatch = Entry<int(WINAPI*)(int)>(library, "ThrowAndCatch");
    if (throwAndCatch == nullptr) return "no export";
    return std::to_string(throwAndCatch(7));
}

struct Road {
    const char* name;
    std::wstring (*library)();
    std::string (*run)(HMODULE library);
};

std::wstring DemoDriverLibrary() { return TestPrinters().demoLibrary; }
std::wstring PrePrintDriverLibrary() { return TestPrinters().prePrintLibrary; }
std::wstring StatusLibrary() { return TestPrinters().statusLibrary; }
std::wstring ThrowingLibrary() { return ProgramFolder() + L"QZUNLOAD.DLL"; }
std::wstring WeaveLibrary() {
#if defined(_WIN64)
    return ProgramFolder() + L"QZRZAP64.DLL";
#else
    return ProgramFolder() + L"QZRZAP32.DLL";
#endif
}

const Road kRoads[] = {
    {"pre-print status", PrePrintDriverLibrary, PrePrintRoad},
    {"capabilities", DemoDriverLibrary, CapabilitiesRoad},
    {"driver's default record", DemoDriverLibrary, DefaultRecordRoad},
    {"PrintTicket conversion", DemoDriverLibrary, TicketRoad},
    {"windowless property sheet", DemoDriverLibrary, SheetRoad},
    {"monitoring start and end", StatusLibrary, MonitoringRoad},
    {"weave job", WeaveLibrary, WeaveRoad},
    // A failure road the demo's roads do not take, in a test library linked
    // as the deliverables are.
    {"caught exception", ThrowingLibrary, CaughtExceptionRoad},
};

struct Counts {
    size_t freeIndexes;
    SIZE_T privateBytes;
    DWORD handles;
};

Counts Now() { return {FreeTlsIndexes(), PrivateBytes(), HandleCount()}; }

// Rounds of load, road (none: a bare load and free) and free; the answer of
// the first round when every round gave the same, else the first that
// differed.
std::string RunRounds(const std::wstring& path, std::string (*run)(HMODULE), int rounds) {
    std::string first;
    for (int round = 0; round < rounds; ++round) {
        HMODULE library = LoadLibraryW(path.c_str());
        if (library == nullptr) return "cannot load " + Narrow(path);
        const std::string answer = run ? run(library) : "";
        FreeLibrary(library);
        if (round == 0) first = answer;
        else if (answer != first) return "round " + std::to_string(round) + " answered " + answer + " after " + first;
    }
    return first;
}

class Rounds : public testing::TestWithParam<Road> {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_P(Rounds, LeaveTheProcessAsTheyFoundIt) {
    const Road& road = GetParam();
    const std::wstring path = road.library();
    ASSERT_FALSE(path.empty());
    const int rounds = RoundCount();

    ASSERT_FALSE(ModuleLoaded(path.c_str())) << "held by another module: its rounds would show nothing";
    // Between rounds no library of ours is loaded: the test's own is then
    // the one reference on the broker that may be left.
    TakeModuleReferences(kBroker);
    // Given back with the others after the rounds.
    ASSERT_NE(LoadLibraryW((TestPrinters().driverFolder + kBroker).c_str()), nullptr);
    RunRounds(path, nullptr, kWarmRounds);
    const Counts bareBefore = Now();
    RunRounds(path, nullptr, rounds);
    const Counts bareAfter = Now();

    const std::string warm = RunRounds(path, road.run, kWarmRounds);
    const Counts before = Now();
    const std::string answer = RunRounds(path, road.run, rounds);
    const Counts after = Now();
    EXPECT_EQ(answer, warm) << "every round answers as the first";
    EXPECT_FALSE(ModuleLoaded(path.c_str())) << "the library stays loaded after its rounds";

    EXPECT_EQ(after.freeIndexes, before.freeIndexes) << rounds << " rounds";
    const int brokerReferences = TakeModuleReferences(kBroker) - 1;
    EXPECT_EQ(brokerReferences, 0) << "references on the registry broker kept past the library's unload";
    const long long bare = static_cast<long long>(bareAfter.privateBytes) - bareBefore.privateBytes;
    const long long own = static_cast<long long>(after.privateBytes) - before.privateBytes;
    EXPECT_LE(bare, kHeapSteps * kHeapStep) << "private bytes over " << rounds << " bare loads and frees";
    EXPECT_LE(own - bare, kHeapSteps * kHeapStep)
        << "private bytes: " << own << " over the rounds, " << bare << " over as many bare loads";
    const long long handles = static_cast<long long>(after.handles) - before.handles;
    const long long bareHandles = static_cast<long long>(bareAfter.handles) - bareBefore.handles;
    EXPECT_LE(handles - bareHandles, 0) << "handles: " << handles << " over the rounds, " << bareHandles
                                        << " over as many bare loads";
    std::printf("[ rounds   ] %s: %d rounds, free TLS indexes %zu -> %zu, private bytes %+lld a round beyond a "
                "bare load (%+lld a bare load), handles %+lld (bare %+lld), broker references %d\n",
                road.name, rounds, before.freeIndexes, after.freeIndexes, (own - bare) / rounds, bare / rounds,
                handles, bareHandles, brokerReferences);
}

INSTANTIATE_TEST_SUITE_P(EachRoad, Rounds, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The rendering module's loop: the configuration library loaded once and
// asked for the pre-print status before each job; each job loads and frees
// the status library.
TEST(PrePrintJobs, ThousandsOfJobsAnswerAsTheFirstAndKeepNoIndex) {
    constexpr int kJobs = 1200;
    constexpr int kCheckEvery = 100;
    const Printers& p = TestPrinters();
    ASSERT_FALSE(ModuleLoaded(p.prePrintLibrary.c_str())) << "held by another module";
    const ModuleOwner library(LoadLibraryW(p.prePrintLibrary.c_str()));
    ASSERT_TRUE(library);
    auto query = Entry<decltype(&DRVUIGetPrePrintStatus)>(library.get(), "DRVUIGetPrePrintStatus");
    ASSERT_NE(query, nullptr);
    const ULONGLONG started = GetTickCount64();
    const DWORD first = query(nullptr, p.prePrintHandle);
    const size_t before = FreeTlsIndexes();
    const DWORD handlesBefore = HandleCount();
    for (int job = 1; job < kJobs; ++job) {
        const DWORD word = query(nullptr, p.prePrintHandle);
        ASSERT_EQ(word, first) << "job " << job;
        // Checked as the jobs go: an index kept per job would end the
        // process before the last.
        if (job % kCheckEvery == 0) {
            ASSERT_EQ(FreeTlsIndexes(), before) << "after job " << job;
        }
    }
    const size_t after = FreeTlsIndexes();
    const DWORD handlesAfter = HandleCount();
    EXPECT_EQ(after, before);
    EXPECT_LE(handlesAfter, handlesBefore);
    std::printf("[ jobs     ] %d pre-print jobs: free TLS indexes %zu -> %zu, handles %lu -> %lu, %llu s\n", kJobs,
                before, after, handlesBefore, handlesAfter, (GetTickCount64() - started) / 1000);
}

}  // namespace
