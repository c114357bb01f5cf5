// The module of the status sounds: the wave library the profile names for
// the user's language, else the resource module; sounds played through
// the shell seam, a sound the module lacks left silent.
#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "base/ShellSeams.h"
#include "statuswindow/SoundRes.h"

namespace {

// The sound is kept as the bare pointer. The sounds here are resource ids in pointer form or null,
// so comparing pointers is enough and no text has to outlive the call.
struct Played {
    const wchar_t* sound;
    HMODULE module;
    DWORD flags;
};
// Global because the recorder is a plain function without a context argument; SetUp empties it for
// each test.
std::vector<Played> g_played;

// Returns TRUE as for a sound that started, which lets PlayStatusSound report success without a
// sound device.
BOOL WINAPI RecordSound(LPCWSTR sound, HMODULE module, DWORD flags) {
    g_played.push_back({sound, module, flags});
    return TRUE;
}

class SoundResTest : public StatusWindowTest {
protected:
    // Only the sound call is replaced. SetShellCalls hands back the calls in force before, which
    // TearDown must restore, or later tests would go on recording here.
    void SetUp() override {
        StatusWindowTest::SetUp();
        g_played.clear();
        ShellCalls calls;
        calls.playSound = RecordSound;
        m_saved = SetShellCalls(calls);
    }
    void TearDown() override {
        SetShellCalls(m_saved);
        StatusWindowTest::TearDown();
    }
    ShellCalls m_saved;
};

TEST_F(SoundResTest, TheProfilesWaveLibraryOrTheResourceModule) {
    // The profile is written as bytes, so the wide name is cut to one char for each character,
    // which keeps a name only if it is plain ASCII.
    const std::string wave(kWaveLibrary, kWaveLibrary + wcslen(kWaveLibrary));
    struct Case {
        const char* name;
        std::string languageLines;
        bool ready;
        bool ownLibrary;  // else the resource module
    };
    // No name and an empty name both fall back to the resource module. A name that cannot be used
    // does not: the object is then not ready, whether the file is absent or the name, here 404
    // characters, is too long.
    const Case cases[] = {
        {"a wave library", "WAVRES=" + wave + "\r\n", true, true},
        {"none named", "", true, false},
        {"an empty name", "WAVRES=\r\n", true, false},
        {"a library that is not there", "WAVRES=QZNOWAVE.DLL\r\n", false, false},
        {"a name past the bound", "WAVRES=" + std::string(400, 'W') + ".DLL\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile has to be written first, as the object picks its module while it is
        // constructed.
        Profile("", c.languageLines);
        CSoundRes sounds(m_printer, ConfigPrinter::kModel);
        EXPECT_EQ(sounds.m_bReady != FALSE, c.ready);
        EXPECT_EQ(sounds.m_strProfile.GetString(), m_profile);
        EXPECT_EQ(std::wstring(sounds.m_strSection), ByLanguage(L"ENU", L"JPN"));
        if (!c.ready) continue;
        if (c.ownLibrary) {
            // The wave library: sounds and no texts.
            EXPECT_NE(sounds.m_hSoundModule, m_resources);
            // The wave library is known by its contents: it has sound 16010 but lacks the caption
            // text, which the resource module has.
            EXPECT_NE(FindResourceW(sounds.m_hSoundModule, MAKEINTRESOURCEW(16010), L"WAVE"), nullptr);
            CRefString text;
            EXPECT_FALSE(text.LoadString(kStringStatusCaption, sounds.m_hSoundModule));
        } else {
            EXPECT_EQ(sounds.m_hSoundModule, m_resources);
        }
    }
    // The resource module is the window's: the object leaves it loaded.
    {
        Profile("", "");
        CSoundRes sounds(m_printer, ConfigPrinter::kModel);
    }
    CRefString text;
    EXPECT_TRUE(text.LoadString(kStringStatusCaption, m_resources));
}

TEST_F(SoundResTest, NoProfileOrNoLanguageNoSounds) {
    // This profile has the model's section but none for a language, so there is no section to take
    // a library name from.
    ConfigPrinter::WriteProfile("[QZ-T]\r\nINKCOLORNUM=4\r\n");
    CSoundRes noLanguage(m_printer, ConfigPrinter::kModel);
    EXPECT_FALSE(noLanguage.m_bReady);
    EXPECT_EQ(noLanguage.m_hSoundModule, nullptr);
    using namespace ConfigPrinter;
    WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(ProgramFolderFile(L"")))});
    CSoundRes noProfile(m_printer, L"QZ-NONE");
    EXPECT_FALSE(noProfile.m_bReady);
    EXPECT_TRUE(noProfile.m_strProfile.IsEmpty());
    // An object that is not ready must refuse before it reaches the shell call, so nothing is
    // recorded.
    EXPECT_FALSE(noProfile.PlayStatusSound(16010));
    EXPECT_TRUE(g_played.empty());
}

// The first round names the wave library, the second names none and so uses the resource module,
// where sound 16010 is expected in Japanese only.
TEST_F(SoundResTest, SoundsPlayOnceAndStop) {
    const std::string wave(kWaveLibrary, kWaveLibrary + wcslen(kWaveLibrary));
    for (const std::string& lines : {"WAVRES=" + wave + "\r\n", std::string()}) {
        SCOPED_TRACE(lines);
        Profile("", lines);
        g_played.clear();
        CSoundRes sounds(m_printer, ConfigPrinter::kModel);
        ASSERT_TRUE(sounds.m_bReady);
        // Japanese has no wave library: its sounds are its resource library's.
        const bool has = !lines.empty() || Japanese();
        EXPECT_EQ(sounds.PlayStatusSound(16010), has ? TRUE : FALSE);
        EXPECT_FALSE(sounds.PlayStatusSound(16002)) << "a sound the module lacks";
        EXPECT_FALSE(sounds.PlayStatusSound(0));
        // Of the three requests only 16010 may reach the shell call. The missing sound and id 0
        // are turned down before it, so the list holds one entry or none.
        ASSERT_EQ(g_played.size(), has ? 1u : 0u);
        if (has) {
            EXPECT_EQ(g_played[0].sound, MAKEINTRESOURCEW(16010));
            EXPECT_EQ(g_played[0].module, sounds.m_hSoundModule);
            // SND_ASYNC lets the window go on while the sound plays, and SND_NODEFAULT keeps the
            // system's default sound from taking the place of a missing one.
            EXPECT_EQ(g_played[0].flags, static_cast<DWORD>(SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC));
        }
        // The first sound may still play after the later ones that did not
        // start: the stop purges all the same.
        const size_t before = g_played.size();
        sounds.StopSounds();
        // The stop must reach the shell call even where no sound started: without a library in
        // English the list grows from 0 entries to 1.
        ASSERT_EQ(g_played.size(), before + 1);
        EXPECT_EQ(g_played.back().sound, nullptr);
        EXPECT_EQ(g_played.back().flags, static_cast<DWORD>(SND_PURGE));
    }
}

}  // namespace
