// Strings of a resource module loaded as data, and string assignments that
// report failures as small result codes instead of exceptions.
#pragma once
#include <windows.h>

#include <string>

#include "base/Owners.h"

// Result codes of the string functions.
constexpr int kStringOk = 0;
constexpr int kStringOutOfMemory = 4;
constexpr int kStringConversionFailed = 6;
constexpr int kStringOtherFailure = 100;

// Holds a resource library that its owner loaded as a data file
// (LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH and
// LOAD_LIBRARY_AS_DATAFILE) and frees it when it goes.
class CDriverUIResource {
public:
    explicit CDriverUIResource(HMODULE module = nullptr) : m_module(module) {}
    virtual ~CDriverUIResource() = default;
    CDriverUIResource(const CDriverUIResource&) = delete;
    CDriverUIResource& operator=(const CDriverUIResource&) = delete;

    ModuleOwner m_module;
};

// A string id that the module does not hold gives "" and 0.
int LoadResourceStringW(HMODULE module, std::wstring& out, UINT id);
int LoadResourceStringA(HMODULE module, std::string& out, UINT id);
// The same with every line feed turned into a blank; carriage returns stay.
int LoadResourceStringFlatW(HMODULE module, std::wstring& out, UINT id);
int LoadResourceStringFlatA(HMODULE module, std::string& out, UINT id);

// A null text is no text to assign: 100, out untouched.
int AssignWideString(std::wstring& out, const wchar_t* text);
int AssignAnsiString(std::string& out, const char* text);
// Through the ANSI code page; 6 when the conversion gives nothing (null
// text included), out then untouched.
int AssignWideToAnsi(std::string& out, const wchar_t* text);
