// Stand-in of the printer software's ordering program. The status window
// starts it with " /FU" and an argument file (" /A", " /T", " /P", " /D",
// " /M", " /O", "/L", "/N", "/IC"); the ordering entry for every printer of
// a driver starts it with the switches on its command line. It logs how it
// was started and what the file held, deletes the file, and calls the
// status library's PrTarvinPopUp (the library beside it) with the printer,
// driver, port and model and a request of the /T, /L, /N and /IC values,
// which shows the ink-order dialog in this process. With " /DP" it calls
// PrDocumentProperties for the printer instead (the driver's printing
// preferences, kept as the printer's default), with " /I" PrIconInstall
// for the printer (may be empty), driver and model.
#include <windows.h>

#include <string>

#include "Switches.h"
#include "standins/common/StandinLog.h"

namespace {

constexpr wchar_t kName[] = L"QZIORD01";
#if defined(_WIN64)
constexpr wchar_t kStatusLibrary[] = L"QZSTAT64.DLL";
#else
constexpr wchar_t kStatusLibrary[] = L"QZSTAT32.DLL";
#endif

// The status library's request record: four texts.
struct Request {
    const wchar_t* mode;
    const wchar_t* inkLeft;
    const wchar_t* colourNotify;
    const wchar_t* inkCodes;
};
using TarvinPopUpProc = int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, const Request*);
using DocumentPropertiesProc = int(WINAPI*)(const wchar_t*);
using IconInstallProc = int(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*);

// The other entries this program calls; 1 when the switch chose one.
bool CallOtherEntry(HMODULE library, const SwitchMap& switches, const std::wstring& printer,
                    const std::wstring& driver, const std::wstring& model, int* exitCode) {
    if (HasSwitch(switches, L"/DP")) {
        auto call = reinterpret_cast<DocumentPropertiesProc>(GetProcAddress(library, "PrDocumentProperties"));
        StandinLog(kName, L"PrDocumentProperties called");
        const int result = call ? call(printer.c_str()) : -1;
        StandinLog(kName, L"PrDocumentProperties returned %d", result);
        *exitCode = call ? 0 : 1;
        return true;
    }
    if (HasSwitch(switches, L"/I")) {
        auto call = reinterpret_cast<IconInstallProc>(GetProcAddress(library, "PrIconInstall"));
        StandinLog(kName, L"PrIconInstall called");
        const int result = call ? call(printer.c_str(), driver.c_str(), model.c_str()) : -1;
        StandinLog(kName, L"PrIconInstall returned %d", result);
        *exitCode = call ? 0 : 1;
        return true;
    }
    return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const std::wstring commandLine = GetCommandLineW();
    StandinLog(kName, L"start commandline=[%s]", commandLine.c_str());
    SwitchMap switches = ParseSwitches(commandLine);
    const std::wstring argumentPath = SwitchOf(switches, L"/FU");
    if (!argumentPath.empty()) {
        StandinLog(kName, L"argument file %s (%s)", argumentPath.c_str(), ArgumentFileShape(argumentPath).c_str());
        StandinLogFileText(kName, argumentPath.c_str());
        switches = ParseSwitches(ReadArgumentText(argumentPath, true));
    }
    const std::wstring mode = SwitchOf(switches, L"/T"), printer = SwitchOf(switches, L"/P"),
                       driver = SwitchOf(switches, L"/D"), model = SwitchOf(switches, L"/M"),
                       port = SwitchOf(switches, L"/O"), levels = SwitchOf(switches, L"/L"),
                       colours = SwitchOf(switches, L"/N"), codes = SwitchOf(switches, L"/IC");
    StandinLog(kName, L"order%s mode=%s printer=%s driver=%s model=%s port=%s levels=%s colours=%s codes=%s",
               HasSwitch(switches, L"/ASMRT") ? L" (ordering service)" : L"", mode.c_str(), printer.c_str(),
               driver.c_str(), model.c_str(), port.c_str(), levels.c_str(), colours.c_str(), codes.c_str());

    const std::wstring libraryPath = OwnFolder() + kStatusLibrary;
    HMODULE library = LoadLibraryW(libraryPath.c_str());
    int exitCode = 0;
    if (library && CallOtherEntry(library, switches, printer, driver, model, &exitCode)) {
        FreeLibrary(library);
        return exitCode;
    }
    auto popUp = library ? reinterpret_cast<TarvinPopUpProc>(GetProcAddress(library, "PrTarvinPopUp")) : nullptr;
    if (!popUp) {
        StandinLog(kName, L"no PrTarvinPopUp in %s", libraryPath.c_str());
        if (library) FreeLibrary(library);
        return 1;
    }
    const Request request{mode.c_str(), levels.c_str(), colours.c_str(), codes.c_str()};
    StandinLog(kName, L"PrTarvinPopUp called");
    const int result = popUp(printer.c_str(), driver.c_str(), port.c_str(), model.c_str(), &request);
    StandinLog(kName, L"PrTarvinPopUp returned %d", result);
    FreeLibrary(library);
    return 0;
}
