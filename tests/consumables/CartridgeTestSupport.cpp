/*
 * Sets up what the cartridge tests run against: a registered printer with its profile and setup
 * data, the status resources, and scripts for the simulated printer. SetUp installs the resource
 * modules globally and TearDown puts the earlier ones back, so a test may swap them freely. The
 * script helpers build on each other, and Sent reads the log afterwards to count the requests that
 * went out.
 */
#include "CartridgeTestSupport.h"
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/VqApi.h"
#include "statusui/Pictures.h"

const char kDeviceId[] = "MFG:VX;CMD:VXL,BDC,D4;MDL:QZ-T;";

namespace {
const char kInks[] = "01 01 04 0F 0D 03 01 00 4A 03 01 3C 04 02 28 05 03 14";
}  // namespace

std::string StatusLine(const std::string& moreFields) {
    return std::string("status binary ") + kInks + (moreFields.empty() ? "" : " " + moreFields) + "\n";
}

std::string ThreeInkStatusLine() { return "status binary 01 01 04 0F 0A 03 01 00 4A 03 01 3C 04 02 28\n"; }

void CartridgeTest::SetUp() {
    using namespace ConfigPrinter;
    VqApiTest::SetUp();
    m_profile = ConfigPrinter::ProfilePath();
    Profile("");
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ProgramFolderFile(L""))),
                    Driver("Profile", Quoted(m_profile)), Driver("VQAPI32", Quoted(kVqLibrary))});
    // A failed ASSERT leaves SetUp at once, yet gtest still calls TearDown, which therefore tests
    // m_resources before freeing it.
    ASSERT_GE(StatusProfile().printerInfo.SetPrinterInformation(kPrinter, kDriver, L"FILE:", kModel, m_profile.c_str(),
                                                                 nullptr, nullptr),
              0);
    m_resources = LoadLibraryW(ProgramFolderFile(kStatusResources).c_str());
    ASSERT_NE(m_resources, nullptr);
    m_savedResources = CRefString::GetResourceModule();
    m_savedBitmaps = GetBitmapModule();
    CRefString::SetResourceModule(m_resources);
    SetBitmapModule(m_resources);
}

void CartridgeTest::TearDown() {
    // The saved modules go back before the library is freed, so neither global setting is left
    // naming an unloaded module.
    CRefString::SetResourceModule(m_savedResources);
    SetBitmapModule(m_savedBitmaps);
    if (m_resources) FreeLibrary(m_resources);
    VqApiTest::TearDown();
}

// Adds the two channels most tests need; tests about missing or other channels call BareScript
// instead.
void CartridgeTest::PrinterScript(const std::string& lines) {
    BareScript("channel 0x00000004 0x0004\nchannel 0x10000005 0x0007\n" + lines);
}

void CartridgeTest::BareScript(const std::string& lines) {
    Script("[printer QZ Status Config Printer]\ndeviceid " + std::string(kDeviceId) + "\n" + lines);
}

// The caller's lines come last, right under [VMCH], so they need no section header of their own.
void CartridgeTest::Profile(const std::string& vmchLines) {
    const std::string resources(kStatusResources, kStatusResources + wcslen(kStatusResources));
    ConfigPrinter::WriteProfile("[QZ-T]\r\nBmpDll=" + resources + "\r\nINKCOLORNUM=4\r\n[Language]\r\nENU=09,01\r\n"
                                "[ENU]\r\nResDll=" + resources + "\r\n[VMCH]\r\n" + vmchLines);
}

int CartridgeTest::Sent(int slot) const {
    // On a network print server the request travels inside an SNMP packet.
    const std::string request = "VQSend handle=";
    // Slots count from 0 here but from 1 in the command: slot 1 looks for "69 69 02 00 01 02".
    const std::string command = "69 69 02 00 01 0" + std::to_string(slot + 1);
    int count = 0;
    for (const std::string& line : Log().Lines())
        count += line.find(request) != std::string::npos && line.find(command) != std::string::npos;
    return count;
}
