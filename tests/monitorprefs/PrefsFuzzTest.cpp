// The monitoring key as other versions or damage leave it: random types,
// sizes and values of every value the preferences read, and random texts in
// the run list's entry; the dialog shows only states it knows, OK writes
// only values in their ranges, and no file but the library's own goes.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <random>

#include "PrefsTestSupport.h"
#include "monitorprefs/IconRegistration.h"
#include "monitorprefs/QtmEnvDlg.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

using namespace OrderingPrinter;
using namespace Prefs;

// The type and the bytes are drawn apart, so a value's size seldom fits its type: REG_DWORD may
// come with 0 to 11 bytes. It stands twice among the types so that numbers come up more often.
void RandomValue(std::mt19937& random, HKEY root, const std::wstring& key, const wchar_t* name) {
    const DWORD types[] = {REG_DWORD, REG_DWORD, REG_SZ, REG_BINARY, REG_QWORD, REG_NONE, REG_MULTI_SZ};
    const DWORD type = types[random() % std::size(types)];
    std::string bytes(random() % 12, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    if (type == REG_DWORD && random() % 2) {
        // 0 to 5 straddles the limits tested below, 1 for the switches and 3 for the selection, so
        // well-formed numbers fall both inside and just outside them.
        const DWORD small = random() % 6;
        bytes.assign(reinterpret_cast<const char*>(&small), sizeof small);
    }
    if (random() % 5 == 0) {
        RegDeleteKeyValueW(root, key.c_str(), name);
        return;
    }
    RegSetKeyValueW(root, key.c_str(), name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

class PrefsFuzzTest : public PrefsTest {};

TEST_F(PrefsFuzzTest, DamagedMonitoringValuesGiveKnownStatesOnly) {
    // The fixed seed repeats the same values on every run, so the round named by the trace can be
    // run again.
    std::mt19937 random(52);
    WriteModelProfile("TrayIconEnable=1\r\nITEM012=1\r\n");
    const std::wstring key = MonitorKey();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        for (const wchar_t* name : {L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"})
            RandomValue(random, HKEY_CURRENT_USER, key, name);
        for (const wchar_t* item : {L"012", L"011", L"009", L"501"})
            RandomValue(random, HKEY_CURRENT_USER, key + L"\\Notify", item);
        ModalDriver driver;
        driver.Expect(ModalKind::kDialog, [&](ModalWindow& w) {
            const LRESULT chosen = SendMessageW(w.Control(kQtmIconList), LVM_GETNEXTITEM, -1, LVNI_SELECTED);
            EXPECT_GE(chosen, -1);
            EXPECT_LE(chosen, 2);
            HWND list = w.Control(kQtmNotifyList);
            for (int i = 0; i < 4; ++i) {
                // ItemImage gives -1 for a row it cannot read, so a missing row fails here too.
                const int image = ItemImage(list, i);
                EXPECT_TRUE(image == 0 || image == 1) << image;
            }
            w.Press(round % 2 ? IDOK : IDCANCEL);
        });
        StatusMonitorSetting(kPrinter, kDriver, Port().c_str(), kModel, Profile().c_str(), Resources().c_str());
        EXPECT_TRUE(driver.Done()) << driver.Report();
        // Even rounds pressed Cancel, after which the random values may still stand; only the odd
        // rounds, which pressed OK, are held to the ranges.
        if (round % 2 == 0) continue;
        EXPECT_LE(UserDword(key, L"TrayIconEnable"), 1u);
        EXPECT_LE(UserDword(key, L"SoundNotifyEnable"), 1u);
        EXPECT_LE(UserDword(key, L"TrayIconSelected"), 3u);
        for (const wchar_t* item : {L"012", L"011", L"009", L"501"}) EXPECT_LE(UserDword(key + L"\\Notify", item), 1u);
    }
}

TEST_F(PrefsFuzzTest, ARandomRunEntryDeletesNoFileButTheLibrarysOwn) {
    std::mt19937 random(7);
    const std::wstring victim = TempFolder() + L"qzmp-keep.txt";
    WriteBytes(victim, "keep");
    const wchar_t alphabet[] = L" \"/FUEHKC\\:.abcQ_S";
    for (int round = 0; round < 200; ++round) {
        std::wstring text;
        const size_t length = random() % 80;
        // The alphabet holds the pieces of "/FU", quotes and backslashes, so switches and paths
        // can form by chance; the "- 1" keeps its closing zero out of the text.
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % (std::size(alphabet) - 1)];
        // Chance alone would hardly spell the file's path, so rounds 0, 3, 6 and so on, 67 of the
        // 200, name it outright.
        if (round % 3 == 0) text = L"x /FU \"" + victim + L"\"" + text;
        SetUserText(kRunKeyPath, kPrinter, text.c_str());
        // Alternating the first argument against every third round gives the named file both
        // values: 0 in round 0, 1 in round 3.
        RegStartupEntry(round % 2, kPrinter, kDriver, L"PORT1:", kModel);
        // The file is written only once, so the test stops at its first loss.
        ASSERT_TRUE(FileExists(victim)) << Narrow(text);
    }
    RegStartupEntry(0, kPrinter, kDriver, L"PORT1:", kModel);
    DeleteFileW(victim.c_str());
}

}  // namespace
