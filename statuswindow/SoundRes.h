// The module that holds the status sounds: the wave library that the
// model's profile names for the user's language, or else the status
// window's resource module.
//
// Threads: used by the status window's thread only.
#pragma once
#include <windows.h>

#include "base/Owners.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/RefString.h"

class CSoundRes {
public:
    // Characters of the profile's wave library name read at most.
    static constexpr int kNameChars = MAX_PATH;

    // Finds the profile of the record's printer and driver and the model
    // and loads the sound module; not ready when any step fails.
    CSoundRes(const PrinterInfoSnapshot& printer, const wchar_t* modelId);
    virtual ~CSoundRes();
    CSoundRes(const CSoundRes&) = delete;
    CSoundRes& operator=(const CSoundRes&) = delete;

    // Plays a sound resource of the module asynchronously, once, without
    // the system's default sound; a sound the module lacks plays nothing.
    BOOL PlayStatusSound(WORD soundId);
    // Stops any sound of the module that may still play, before the
    // module goes.
    void StopSounds();

    CRefString m_strProfile;
    CRefString m_strSection;
    BOOL m_bReady = FALSE;
    HMODULE m_hSoundModule = nullptr;
    CRefString m_strInstallPath;

private:
    // The wave library this object loaded and frees.
    ModuleOwner m_loadedModule;
};
