// Texts of the user-interface resource module for the settings object's
// string lists.
#pragma once
#include <windows.h>

#include "base/Owners.h"
#include "modeldata/Flnx.h"
#include "modeldata/ResourceStrings.h"

// The module the caller gave, or the printer's UI resource module loaded
// as a data file for the life of this object.
class UiModule {
public:
    UiModule(HMODULE given, CFlnx& flnx);
    HMODULE get() const { return m_module; }

private:
    HMODULE m_module;
    ModuleOwner m_owned;
};

// Copies a name into a list slot of slotChars characters, its ANSI form cut
// to the slot's bytes.
void CopyNameToSlot(const wchar_t* name, wchar_t* slot, int slotChars);
// The same for a string of the module.
void CopyStringToSlot(HMODULE module, UINT id, wchar_t* slot, int slotChars);
