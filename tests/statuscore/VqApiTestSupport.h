// The simulated printer for the binding's tests and those built on it: the
// test printer's driver value naming the library, the script, the call log.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "RefStringText.h"
#include "statuscore/RefString.h"

#if defined(_WIN64)
constexpr wchar_t kVqLibrary[] = L"VQAPI64.DLL";
constexpr wchar_t kVqPartialLibrary[] = L"VQAPX64.DLL";
constexpr char kVqLogName[] = "VQAPI64";
constexpr char kVqPartialLogName[] = "VQAPX64";
#else
constexpr wchar_t kVqLibrary[] = L"VQAPI32.DLL";
constexpr wchar_t kVqPartialLibrary[] = L"VQAPX32.DLL";
constexpr char kVqLogName[] = "VQAPI32";
constexpr char kVqPartialLogName[] = "VQAPX32";
#endif

// The config printer with four channels, another printer with one that
// cannot give status, and a port.
extern const char kTwoPrinters[];

// Sets an environment variable while it lives.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring m_name;
};

// The stand-ins' call log of a test.
class CallLog {
public:
    CallLog();
    ~CallLog();
    void Clear() const;
    std::string Text() const;
    std::vector<std::string> Lines() const;
    // Lines holding the text.
    int Count(const char* part) const;

private:
    std::wstring m_path;
    ScopedVariable m_variable;
};

// VQAPI.DLL beside the test program (the binding's last resort) while it
// lives, or sure to be absent.
class FallbackLibrary {
public:
    explicit FallbackLibrary(bool present);
    ~FallbackLibrary();
    FallbackLibrary(const FallbackLibrary&) = delete;
    FallbackLibrary& operator=(const FallbackLibrary&) = delete;
};

class VqApiTest : public ::testing::Test {
protected:
    VqApiTest();
    void SetUp() override;
    void TearDown() override;
    // The driver value "VQAPI32" of the config printer; the library is
    // looked for in the test program's folder.
    void UseLibrary(const std::wstring& value);
    void Script(const std::string& text);
    const CallLog& Log() const { return m_log; }
    int Count(const char* part) const { return m_log.Count(part); }

    std::wstring m_scriptPath;
    CallLog m_log;
    ScopedVariable m_scriptVariable;
};

DWORD FaultGuardCode();
