/*
 * Chooses the module that interface strings come from and fits names into fixed-size list slots; a
 * module string is loaded first and then takes the same path as a name.
 */
#include "ResourceText.h"

#include <string>

#include "Data.h"
#include "base/StringHelpers.h"

UiModule::UiModule(HMODULE given, CFlnx& flnx) : m_module(given) {
    if (m_module != nullptr) return;
    wchar_t path[MAX_PATH];
    if (flnx.GetUIResModulePath(path, MAX_PATH))
        m_owned.reset(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH));
    // Stays null when no path is found or loading fails.
    m_module = m_owned.get();
}

void CopyNameToSlot(const wchar_t* name, wchar_t* slot, int slotChars) {
    wchar_t text[MAX_PATH];
    SafeCopyNW(text, MAX_PATH, name != nullptr ? name : L"", MAX_PATH - 1);
    TruncateToAnsiBytes(text, MAX_PATH, slotChars);
    SafeCopyW(slot, static_cast<size_t>(slotChars), text);
}

void CopyStringToSlot(HMODULE module, UINT id, wchar_t* slot, int slotChars) {
    std::wstring text;
    LoadResourceStringW(module, text, id);
    CopyNameToSlot(text.c_str(), slot, slotChars);
}
