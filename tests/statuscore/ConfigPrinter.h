// A test printer whose setup-data file and model profile each test writes
// anew: the driver's values point at an install folder of the test's own.
#pragma once
#include <string>
#include <vector>

namespace ConfigPrinter {

extern const wchar_t kPrinter[];
extern const wchar_t kDriver[];
extern const wchar_t kModel[];

// Installs the printer and the registry broker beside its driver (once).
bool Install();

// The install folder, without a trailing backslash, and its files.
std::wstring Folder();
std::wstring FileIn(const wchar_t* name);
std::wstring ProfilePath();

struct Value {
    std::string pathId;  // "D" the driver's key, "P" the profile key, "O" the driver's ink ordering
    std::string name;
    std::string data;    // as written in the file
};
Value Driver(const std::string& name, const std::string& data);
// Data in double quotes.
std::string Quoted(const std::wstring& text);
// ModelID, InstallPath (the install folder) and Profile (its profile file).
std::vector<Value> CompleteValues();

void WriteSetupData(const std::vector<Value>& values);
// The setup-data file of another test driver, in the driver folder, with
// the same paths below that driver's key.
void WriteSetupData(const std::vector<Value>& values, const wchar_t* driverName, const wchar_t* fileName);
void WriteProfile(const std::string& text);
// A file of the install folder whose content does not matter.
void Touch(const wchar_t* name);

}  // namespace ConfigPrinter
