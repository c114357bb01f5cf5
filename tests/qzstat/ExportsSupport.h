// The built status library bound by export name, and the config printer
// with its setup data, profile, simulated printer and monitoring key, for
// the tests of the status exports.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "ConfigPrinter.h"
#include "base/Owners.h"
#include "statusexports/StatusExports.h"

#if defined(_WIN64)
constexpr wchar_t kStatusLibrary[] = L"QZSTAT64.DLL";
constexpr wchar_t kResourceLibrary[] = L"QZSRES64.DLL";
constexpr wchar_t kVqLibrary[] = L"VQAPI64.DLL";
constexpr wchar_t kVqNoStatusLibrary[] = L"VQAPS64.DLL";
constexpr wchar_t kVqPartialLibrary[] = L"VQAPX64.DLL";
constexpr char kVqLog[] = "VQAPI64 ";
#else
constexpr wchar_t kStatusLibrary[] = L"QZSTAT32.DLL";
constexpr wchar_t kResourceLibrary[] = L"QZSRES32.DLL";
constexpr wchar_t kVqLibrary[] = L"VQAPI32.DLL";
constexpr wchar_t kVqNoStatusLibrary[] = L"VQAPS32.DLL";
constexpr wchar_t kVqPartialLibrary[] = L"VQAPX32.DLL";
constexpr char kVqLog[] = "VQAPI32 ";
#endif

// The exports of the status library, loaded once per process.
struct StatusExports {
    ModuleOwner module;
    decltype(&PrSetRegDefaultValue) setDefaults = nullptr;
    decltype(&PrReleaseRegistry) releaseRegistry = nullptr;
    decltype(&PrMonitoringStart) start = nullptr;
    decltype(&PrGetChannel) getChannel = nullptr;
    decltype(&PrCheckModelID) checkModel = nullptr;
    decltype(&PrGetStatus) getStatus = nullptr;
    decltype(&PrGetTimerValue) timer = nullptr;
    decltype(&PrMonitoringEnd) end = nullptr;
    decltype(&PrGetPrinterStatus) query = nullptr;
    decltype(&PrGetPrinterStatus2) query2 = nullptr;
    decltype(&PrReleasePrinterStatus) release = nullptr;
    decltype(&PrCheckGenuineCartridgeA) checkCartridgesA = nullptr;
    decltype(&PrCheckGenuineCartridgeW) checkCartridgesW = nullptr;
};
const StatusExports& Pr();

// The outs of one PrGetStatus call.
struct StatusOuts {
    int result = 0;
    int popup = -1, sound = -1, printing = -1, real = -1, simple = -1;
};
StatusOuts GetStatus(int statusErrorSwitch);

// A status reply of the text form with these fields.
std::string TextReply(const std::string& fields);

class ExportsTest : public ::testing::Test {
protected:
    ExportsTest();
    void SetUp() override;
    void TearDown() override;

    // The driver's values: the model, the folder of the libraries, the
    // profile, the communication library and any more.
    void DriverValues(const std::vector<ConfigPrinter::Value>& more = {}, const std::wstring& library = kVqLibrary);
    void Script(const std::string& text);
    // The config printer's section of a script, with these lines.
    void PrinterScript(const std::string& lines);
    int Start(const wchar_t* modelId = ConfigPrinter::kModel, const wchar_t* printer = ConfigPrinter::kPrinter);
    // Another printer of the config printer's driver: the monitoring
    // binding keeps a printer's device id for the whole process.
    static bool InstallOtherPrinter(const wchar_t* printer);
    void SetOffline(bool offline);

    // The printer's monitoring key and its values; "" when absent.
    std::wstring MonitoringKey() const;
    std::string StatusValue() const;
    DWORD KeyValue(const wchar_t* name) const;  // -1 when absent
    void SetKeyValue(const wchar_t* name, DWORD value) const;

    int Count(const char* part) const;
    std::string LogText() const;
    void ClearLog() const;

    std::wstring m_folder;   // profile and resource library
    std::wstring m_profile;
    std::wstring m_resources;
    std::wstring m_scriptPath;
    std::wstring m_logPath;
};

std::string Narrow(const std::wstring& text);
