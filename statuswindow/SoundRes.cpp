/*
 * Picks the module that holds the status sounds and plays its wave resources by number. The
 * constructor goes from profile to language section to install folder to wave library, and each
 * step needs the one before. If it stops early, m_bReady stays FALSE and the other methods do
 * nothing. Playback is asynchronous, so the module has to stay loaded until StopSounds has run.
 */
#include "SoundRes.h"

#include <mmsystem.h>

#include "base/ShellSeams.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Configuration.h"
#include "statuscore/FuncTrace.h"

namespace {

// Counted in bytes: 520 hold 260 wide characters of two bytes each.
constexpr DWORD kSectionBytes = 520;

}  // namespace

CSoundRes::CSoundRes(const PrinterInfoSnapshot& info, const wchar_t* modelId) {
    CFuncTrace trace(L"CSoundRes::CSoundRes");
    wchar_t profile[MAX_PATH] = {};
    if (!GetProfileFileName(profile, MAX_PATH, info.driverName, modelId, info.printerName) || !profile[0]) return;
    m_strProfile = profile;

    wchar_t section[kSectionBytes / sizeof(wchar_t)] = {};
    DWORD size = kSectionBytes;
    if (GetLanguageSection(section, &size, profile) < 0 || !section[0]) return;
    m_strSection = section;

    wchar_t folder[MAX_PATH] = {};
    if (!GetInstallPath(folder, MAX_PATH, info.driverName, modelId, info.printerName) || !folder[0]) return;
    m_strInstallPath = folder;

    wchar_t name[kNameChars] = {};
    // The default is empty, so a profile without this entry leads to the resource module below.
    GetPrivateProfileStringW(section, L"WAVRES", L"", name, kNameChars, profile);
    if (name[0]) {
        // Sounds only: the library is mapped as data, none of its code runs.
        const CRefString path = m_strInstallPath + name;
        m_loadedModule.reset(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
        m_hSoundModule = m_loadedModule.get();
        trace.Print(L"WAVRES = %s, module %s", path.GetString(), m_hSoundModule ? L"loaded" : L"missing");
    } else {
        // Borrowed, not owned: m_loadedModule stays empty and nothing is freed for it.
        m_hSoundModule = CRefString::GetResourceModule();
    }
    // A library that is named but does not load leaves the object not ready; the resource module
    // does not step in for it.
    m_bReady = m_hSoundModule != nullptr;
}

// The member owner releases a loaded library. Playback is not stopped here, so StopSounds comes
// first.
CSoundRes::~CSoundRes() = default;

BOOL CSoundRes::PlayStatusSound(WORD soundId) {
    if (!m_bReady || !soundId || !FindResourceW(m_hSoundModule, MAKEINTRESOURCEW(soundId), L"WAVE")) return FALSE;
    return ShellPlaySound(MAKEINTRESOURCEW(soundId), m_hSoundModule,
                          SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC);
}

void CSoundRes::StopSounds() {
    // Also after a later sound that did not start: an earlier one may
    // still be playing from the module.
    if (m_bReady) ShellPlaySound(nullptr, nullptr, SND_PURGE);
}
