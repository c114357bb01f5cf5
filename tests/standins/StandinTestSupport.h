// Scripts, call logs and environment settings of the stand-ins' tests.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

// A file in a fresh temporary folder, removed with the object.
class TempFile {
public:
    explicit TempFile(const wchar_t* name);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::wstring& Path() const { return path_; }
    // Writes UTF-8 text (a script).
    void Write(const std::string& text) const;

private:
    std::wstring folder_;
    std::wstring path_;
};

// Sets an environment variable of this process (inherited by the programs
// it starts) and restores the old value.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::wstring name_;
    std::wstring old_;
    bool had_ = false;
};

// The call log of the stand-ins (QZ_STANDIN_LOG) for one test.
class CallLog {
public:
    CallLog();
    std::vector<std::string> Lines() const;
    // Lines that contain every one of the parts.
    std::vector<std::string> Matching(std::initializer_list<const char*> parts) const;

private:
    TempFile file_;
    ScopedEnvironment variable_;
};

// A test of a stand-in that finds its script through an environment
// variable, with the call log of the test.
class ScriptedStandinTest : public testing::Test {
protected:
    ScriptedStandinTest(const wchar_t* fileName, const wchar_t* variable)
        : script_(fileName), variable_(variable, script_.Path().c_str()) {}
    void Script(const std::string& text) { script_.Write(text); }

    CallLog log_;
    TempFile script_;
    ScopedEnvironment variable_;
};

std::wstring ProgramFolderFile(const wchar_t* name);

// The stand-in's own module, so that a fault can be placed inside it.
bool AddressInModule(const void* address, HMODULE module);
