// The config printer of the status-core tests as the cartridge check sees
// it: the simulated printer's script of its section, a model profile of
// the test's own, the printer information set and the status resource
// library current for the check's windows.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "VqApiTestSupport.h"

#if defined(_WIN64)
constexpr wchar_t kStatusResources[] = L"QZSRES64.DLL";
#else
constexpr wchar_t kStatusResources[] = L"QZSRES32.DLL";
#endif

// The config printer's device id: the binding keeps the first one it reads
// for the whole process, so every script gives this one. It names the D4
// form: a network channel is a print server when it answers the probe.
extern const char kDeviceId[];

// A binary status reply of a ready printer with four inks and more fields
// ("0E 01 RC" the RC field, "24 02 HH LL" the logo result), as a script line.
std::string StatusLine(const std::string& moreFields = "");
// The same with three inks only.
std::string ThreeInkStatusLine();

class CartridgeTest : public VqApiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The config printer's section: its device id, a status and a command
    // channel, then these lines.
    void PrinterScript(const std::string& lines);
    // The config printer's section with its device id and these lines only.
    void BareScript(const std::string& lines);
    // The test's profile with these lines in its "VMCH" section.
    void Profile(const std::string& vmchLines);
    // Chip-information requests of a slot (0 to 3) the printer received.
    int Sent(int slot) const;

    HMODULE m_resources = nullptr;
    HMODULE m_savedResources = nullptr;
    HMODULE m_savedBitmaps = nullptr;
    std::wstring m_profile;
};
