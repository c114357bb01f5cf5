// The monitoring preferences' tests over the ordering tests' printer: its
// setup data names this test program as the driver's ordering program, a
// recorder stand-in as the icon program and the print-server service
// program stand-in; its profile is written per test. The dialogs run
// through the modal driver on the test's thread.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "OrderingTestSupport.h"

namespace Prefs {

using OrderingPrinter::Value;

// The recorder that stands for the icon program, and its log name.
std::wstring IconProgram();
inline constexpr char kIconLog[] = "QZGUID01 started";
// The print-server service program stand-in and the service name the
// setup data gives it.
inline constexpr wchar_t kServiceProgram[] = L"QZSRVP01.exe";
inline constexpr wchar_t kServiceName[] = L"QZ_TEST_PM_SERVICE";

// The ordering values, the calling program as "DepExe", the icon program
// and the service program, then `extra`.
void WriteSetup(const std::vector<Value>& extra = {});
// A number of the driver key added to the setup data.
void AppendSetupNumber(const char* name, DWORD value);
// The model's section lines and the English language section's lines.
void WriteModelProfile(const std::string& modelLines, const std::string& languageLines = "SOUND=1\r\n");
std::wstring Profile();
std::wstring Resources();

// The printer's monitoring key, made when missing.
std::wstring MonitorKey();
// The printer's value of the user's run list; "(none)" when absent.
std::wstring RunValue(const wchar_t* printer = OrderingPrinter::kPrinter);
void DeleteRunValue(const wchar_t* printer = OrderingPrinter::kPrinter);
std::wstring UserText(const std::wstring& key, const wchar_t* name);
// The text of a UTF-16 argument file (up to its zero).
std::wstring ArgumentText(const std::wstring& path);
// The argument file an entry or a command line names after "/FU".
std::wstring ArgumentFileOf(const std::wstring& commandLine);

// Waits until the recorder of that name has started `count` times (a
// minute at most).
bool WaitForRecorder(const CallLog& log, const char* line, int count = 1);
// Waits until no process runs from the program file: the service program
// reports its step before it ends, and the file of a program that runs can
// be neither deleted nor copied over. False when one still runs after the
// bound.
bool WaitUntilNoneRunsFrom(const std::wstring& program, DWORD boundMs = 60000);

// The image of a list view's item, its parameter and its second column.
int ItemImage(HWND list, int index);
LPARAM ItemParam(HWND list, int index);
std::wstring ItemText(HWND list, int index, int column);
// The cursor over the centre of an item's label, as a click would leave it;
// the message position the list reads comes from a message retrieved
// after that.
void PointAtItem(HWND list, int index);
void PointAt(HWND window, POINT client);

}  // namespace Prefs

// A test over the printer with a fresh monitoring tree and run value, the
// calling program as the ordering program, and the shell's calls logged.
class PrefsTest : public OrderingPrinterTest {
protected:
    void SetUp() override;
    void TearDown() override;
};
