#include "VqApiTestSupport.h"
#include <sstream>
#include "statuscore/BaseInfo.h"
#include "ConfigPrinter.h"
#include "statuscore/FaultGuard.h"
#include "TestSupport.h"
#include "statuscore/VqApi.h"

// Id 0x02000001 stands twice with different second values, so the first printer's four channels
// have three distinct ids.
const char kTwoPrinters[] =
    "[printer QZ Status Config Printer]\n"
    "deviceid MFG:VX;MDL:QZ-T;\n"
    "channel 0x10000005 0x0007\n"
    "channel 4 0x8004\n"
    "channel 0x02000001 0x0003\n"
    "channel 0x02000001 0x0007\n"
    "status text ST:04;\n"
    "[printer QZ Status Other Printer]\n"
    "deviceid MFG:VX;MDL:QZ-OTHER;\n"
    "channel 4 0x0003\n"
    "[port USB001]\n"
    "channel 0x10000005 0x0007\n";

ScopedVariable::ScopedVariable(const wchar_t* name, const std::wstring& value) : m_name(name) {
    SetEnvironmentVariableW(name, value.c_str());
}

// A null value removes the variable; one set before the object was built is not put back.
ScopedVariable::~ScopedVariable() { SetEnvironmentVariableW(m_name.c_str(), nullptr); }

// m_path must stay declared before m_variable, which is initialised from it. Clear drops lines
// left by an earlier run.
CallLog::CallLog() : m_path(TempFolder() + L"qzsc-calls.log"), m_variable(L"QZ_STANDIN_LOG", m_path) { Clear(); }

CallLog::~CallLog() { Clear(); }

void CallLog::Clear() const { DeleteFileW(m_path.c_str()); }

std::string CallLog::Text() const { return ReadBytes(m_path); }

std::vector<std::string> CallLog::Lines() const {
    std::vector<std::string> lines;
    std::istringstream stream(Text());
    std::string line;
    while (std::getline(stream, line)) {
        // getline cuts at \n only, so "a\r\n" arrives as "a\r".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int CallLog::Count(const char* part) const {
    int count = 0;
    // Adds 0 or 1, so a line holding the text twice counts once.
    for (const std::string& line : Lines()) count += line.find(part) != std::string::npos;
    return count;
}

FallbackLibrary::FallbackLibrary(bool present) {
    // Deleted in both cases, since an aborted run may have left a copy.
    DeleteFileW(ProgramFolderFile(L"VQAPI.DLL").c_str());
    if (present) CopyFileW(ProgramFolderFile(kVqLibrary).c_str(), ProgramFolderFile(L"VQAPI.DLL").c_str(), FALSE);
}

FallbackLibrary::~FallbackLibrary() { DeleteFileW(ProgramFolderFile(L"VQAPI.DLL").c_str()); }

VqApiTest::VqApiTest()
    : m_scriptPath(TempFolder() + L"qzsc-printer.vqs"), m_scriptVariable(L"QZ_VQAPI_SCRIPT", m_scriptPath) {}

void VqApiTest::SetUp() {
    ASSERT_TRUE(ConfigPrinter::Install());
    UseLibrary(kVqLibrary);
    ASSERT_EQ(StatusProfile().printerInfo.SetPrinterInformation(ConfigPrinter::kPrinter, ConfigPrinter::kDriver,
                                                                  L"FILE:", ConfigPrinter::kModel, L"", L"", nullptr),
              0);
}

void VqApiTest::TearDown() {
    // A CVqApi still alive keeps the count above 0 and the library loaded into the next test.
    // EXPECT lets the script still be deleted.
    EXPECT_EQ(VqApiBase().GetUseCount(), 0) << "every holder is gone";
    EXPECT_EQ(VqApiBase().GetModule(), nullptr);
    DeleteFileW(m_scriptPath.c_str());
}

// Call it before the first holder is built: a library already loaded stays in use.
void VqApiTest::UseLibrary(const std::wstring& value) {
    using namespace ConfigPrinter;
    std::wstring folder = ProgramFolderFile(L"");
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(folder)),
                    Driver("VQAPI32", Quoted(value))});
}

void VqApiTest::Script(const std::string& text) { WriteBytes(m_scriptPath, text); }

DWORD FaultGuardCode() { return FaultGuard::LastExceptionCode(); }
