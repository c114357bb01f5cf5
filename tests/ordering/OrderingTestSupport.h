// A printer of a driver of the ordering tests' own: its setup data (with the
// driver's "InkOrder" subkey), its model profile, the driver's ordering
// configuration under HKEY_LOCAL_MACHINE, its monitoring key and the
// stand-ins' and shell's call logs. The status resources are the demo
// model's English library beside the test program.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "statuscore/BaseInfo.h"
#include "tests/common/TestSupport.h"

#if defined(_WIN64)
inline constexpr wchar_t kStatusResources[] = L"QZSRES64.DLL";
inline constexpr wchar_t kStatusResourcesJa[] = L"QZSRJA64.DLL";
inline constexpr wchar_t kWebPortal[] = L"QZGVUR64.DLL";
inline constexpr wchar_t kOrderService[] = L"QZTARV64.DLL";
inline constexpr wchar_t kStatusLibraryFile[] = L"QZSTAT64.DLL";
inline constexpr wchar_t kBrokerFile[] = L"QZKAPA64.DLL";
#else
inline constexpr wchar_t kStatusResources[] = L"QZSRES32.DLL";
inline constexpr wchar_t kStatusResourcesJa[] = L"QZSRJA32.DLL";
inline constexpr wchar_t kWebPortal[] = L"QZGVUR32.DLL";
inline constexpr wchar_t kOrderService[] = L"QZTARV32.DLL";
inline constexpr wchar_t kStatusLibraryFile[] = L"QZSTAT32.DLL";
inline constexpr wchar_t kBrokerFile[] = L"QZKAPA32.DLL";
#endif

// The ink-order levels of the user's record, and the order address of the
// test driver's configuration.
inline const wchar_t* const kLevels[] = {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4"};
inline constexpr wchar_t kOrderAddress[] = L"https://shop.invalid/order?model=QZ-O";
// As the build names them: the ordering pop-up's mutex carries the name case and all.
inline constexpr wchar_t kOrderProgram[] = L"QZIORD01.exe";
inline constexpr wchar_t kMonitorProgram[] = L"QZIMON01.exe";

namespace OrderingPrinter {

extern const wchar_t kPrinter[];
extern const wchar_t kDriver[];
extern const wchar_t kModel[];
// The driver's ordering key under HKEY_LOCAL_MACHINE.
extern const wchar_t kOrderingKey[];
extern const wchar_t kLocalList[];
// The user's monitoring tree, both lists of monitored printers below it.
extern const wchar_t kTree[];

// Installs the driver and its printer, with the registry broker and the
// web-portal module beside the driver (once per process).
bool Install();
// More printers of the driver; true when they are there.
bool InstallMore(const std::vector<std::wstring>& printers);
void RemovePrinter(const wchar_t* printer);
// The printer's port: a file of its own in the build tree's folder of
// printed jobs.
std::wstring Port();
std::wstring JobsFile();

// One line of the setup data: the driver key ("D"), the profile key ("P")
// or the driver's "InkOrder" subkey ("O").
struct Value {
    std::string pathId;
    std::string name;
    std::wstring text;  // written in double quotes
};
Value Driver(const std::string& name, const std::wstring& text);
Value InkOrder(const std::string& name, const std::wstring& text);
// ModelID, InstallPath (the test program's folder), Profile, and the ink
// tank type that switches ordering on.
std::vector<Value> OrderingValues();
void WriteSetupData(const std::vector<Value>& values);

std::wstring ProfilePath();
// The model section's lines (without its header); the language sections
// name the English status resources, or the library given.
void WriteProfile(const std::string& modelLines = "", const wchar_t* resources = kStatusResources);

// The ordering configuration key's values.
void SetOrderingText(const wchar_t* name, const std::wstring& text);
void SetOrderingNumber(const wchar_t* name, DWORD value);
void RemoveOrderingKey();

// The process-wide printer information set for the printer; its monitoring key.
std::wstring SetPrinterInformation(const wchar_t* printer = kPrinter);
// The process-wide printer information as it is now: the record a status
// window of its printer would keep.
PrinterInfoSnapshot Record();
std::wstring OwnProgramPath();

}  // namespace OrderingPrinter

// A test over the printer: the user's monitoring tree and the driver's
// ordering key are removed before and after it, and no registry-broker
// session is open.
class OrderingPrinterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A library of the test program's folder, loaded while the object lives.
class Library {
public:
    explicit Library(const wchar_t* name);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE get() const { return m_module; }

private:
    HMODULE m_module;
};

// A window's text (at most 1023 characters).
std::wstring TextOf(HWND window);

// A DWORD of a key of HKEY_CURRENT_USER; -1 when absent.
DWORD UserDword(const std::wstring& key, const wchar_t* name);
void SetUserDword(const std::wstring& key, const wchar_t* name, DWORD value);
void SetUserText(const std::wstring& key, const wchar_t* name, const wchar_t* text);
bool UserKeyExists(const std::wstring& key);
// The key "<monitoring key>\IC_JP\PopupInk<ink>".
std::wstring InkKey(const std::wstring& monitoringKey, const wchar_t* ink);

// A call log (the stand-ins' QZ_STANDIN_LOG or the shell seams'
// QZ_SHELL_LOG) in a file of its own while it lives.
class CallLog {
public:
    explicit CallLog(const wchar_t* variable);
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;
    std::vector<std::string> Lines() const;
    // Lines holding the text.
    int Count(const std::string& text) const;
    // Waits until `count` lines hold the text (a minute at most).
    bool WaitFor(const std::string& text, int count = 1) const;
    // The text of the lines that hold `part`, each without it and before it.
    std::vector<std::string> After(const std::string& part) const;

private:
    std::wstring m_variable;
    std::wstring m_path;
};

// Shell openings of this module's copy of the code, recorded and answered
// as a success, while it lives.
struct ShellOpening {
    std::wstring verb, file, parameters;
};
class ShellRecorder {
public:
    ShellRecorder();
    ~ShellRecorder();
    static std::vector<ShellOpening>& Openings();
};

// Ends the thread's message loop (a quit message) when it still runs after
// the bound: a modeless window whose step failed does not answer the modal
// driver's closing, and would keep its loop waiting for a person.
class LoopBound {
public:
    explicit LoopBound(DWORD boundMs = 90000);
    ~LoopBound();
    LoopBound(const LoopBound&) = delete;
    LoopBound& operator=(const LoopBound&) = delete;

private:
    UINT_PTR m_timer;
};

// Waits, pumping the thread's messages, until `done` holds (a minute at most).
bool WaitUntil(const std::function<bool()>& done);
std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
// The files of the temporary folder whose names begin with the prefix.
std::vector<std::wstring> TempFiles(const wchar_t* prefix);
