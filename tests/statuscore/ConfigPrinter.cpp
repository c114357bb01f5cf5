/*
 * Sets up one printer for the process and writes the files that the tests vary: setup data in the
 * test driver directory, the profile and dummy files in a folder below the temp folder. Install
 * creates that folder, so it has to run before a profile or dummy file is written. Values are
 * gathered as a list and turned into text only by WriteSetupData.
 */
#include "ConfigPrinter.h"
#include <windows.h>
#include "TestSupport.h"

namespace ConfigPrinter {

const wchar_t kPrinter[] = L"QZ Status Config Printer";
const wchar_t kDriver[] = L"QZ Status Config";
const wchar_t kModel[] = L"QZ-T";

namespace {
// Cuts each wide character down to one char, so names and paths passed here must be ASCII.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
}  // namespace

bool Install() {
    // The static runs the setup once; a failure is kept as well, and later calls return it without
    // a second try.
    static const bool installed = [] {
        CreateDirectoryW(Folder().c_str(), nullptr);
        return PlaceInDriverDirectory(L"QZKAPA64.DLL") &&
               InstallTestPrinter({kDriver, kPrinter, L"QZSCCONF.DAT", L"QZSCCONF.SAD", L"", ""});
    }();
    return installed;
}

std::wstring Folder() { return TempFolder() + L"qzsc-install"; }
std::wstring FileIn(const wchar_t* name) { return Folder() + L"\\" + name; }
std::wstring ProfilePath() { return FileIn(L"model.ini"); }

Value Driver(const std::string& name, const std::string& data) { return {"D", name, data}; }
std::string Quoted(const std::wstring& text) { return "\"" + Narrow(text) + "\""; }

std::vector<Value> CompleteValues() {
    return {Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(Folder())),
            Driver("Profile", Quoted(ProfilePath()))};
}

void WriteSetupData(const std::vector<Value>& values) { WriteSetupData(values, kDriver, L"QZSCCONF.SAD"); }

void WriteSetupData(const std::vector<Value>& values, const wchar_t* driverName, const wchar_t* fileName) {
    const std::string driverKey = "HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Driver\\" + Narrow(driverName);
    std::string text = "[Install]\r\nREGPATH=D,\"" + driverKey +
                       "\"\r\nREGPATH=P,\"HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Profile\"\r\nREGPATH=O,\"" +
                       driverKey + "\\InkOrder\"\r\n";
    // Data goes in unchanged: strings must arrive through Quoted, while numbers stay bare.
    for (const Value& v : values) text += "REGENTER=" + v.pathId + ",\"" + v.name + "\"," + v.data + "\r\n";
    // A file without any value line would not load at all.
    text += "REGENTER=D,\"Filler\",1\r\n";
    WriteBytes(TestDriverDirectory() + L"\\" + fileName, text);
}

void WriteProfile(const std::string& text) { WriteBytes(ProfilePath(), text); }

void Touch(const wchar_t* name) { WriteBytes(FileIn(name), "x"); }

}  // namespace ConfigPrinter
