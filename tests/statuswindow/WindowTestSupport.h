// The config printer of the status-core tests as the status window sees
// it: a model profile of the test's own (its language sections offer
// trouble-shooting pages and name the wave library), the printer
// information set, the status resource library of the user's language
// current, the simulated printer, and status objects made from the
// printer's replies.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "VqApiTestSupport.h"
#include "printerstatus/PrinterStatus.h"
#include "printerstatus/StatusInfo.h"
#include "statuscore/ProgressMeter.h"
#include "statusui/DialogBase.h"
#include "statuswindow/DialogView.h"

#if defined(_WIN64)
constexpr wchar_t kStatusResources[] = L"QZSRES64.DLL";
constexpr wchar_t kJapaneseResources[] = L"QZSRJA64.DLL";
constexpr wchar_t kWaveLibrary[] = L"QZSWAV64.DLL";
#else
constexpr wchar_t kStatusResources[] = L"QZSRES32.DLL";
constexpr wchar_t kJapaneseResources[] = L"QZSRJA32.DLL";
constexpr wchar_t kWaveLibrary[] = L"QZSWAV32.DLL";
#endif

bool Japanese();
// A text of the user's language.
const wchar_t* ByLanguage(const wchar_t* english, const wchar_t* japanese);

// The text of a window or dialog item.
std::wstring TextOf(HWND window);
std::wstring ItemText(HWND dialog, int id);
bool Shown(HWND dialog, int id);
bool Enabled(HWND dialog, int id);
// An item's top-left corner in the dialog's client area.
POINT ItemAt(HWND dialog, int id);

// Pumps this thread's messages until the condition holds or the bound
// passes; whether it held.
bool PumpUntil(const std::function<bool()>& condition, DWORD bound = 30000);

class StatusWindowTest : public VqApiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The model profile: the model's section with these lines added, the
    // language table and sections with these lines added to each.
    void Profile(const std::string& modelLines, const std::string& languageLines);
    // A status object of a text reply ("@BDC ST", the fields, the end) on
    // the local status channel.
    std::unique_ptr<CPrinterStatus> Status(const std::string& fields);
    // A status object of a status number alone, on the local status
    // channel or, for the statuses made before any reply, on none (0).
    std::unique_ptr<CPrinterStatus> StatusNumber(int number, DWORD channel = 0x10000005);
    // A string of the resource library.
    std::wstring String(UINT id) const;

    HMODULE m_resources = nullptr;
    HMODULE m_bitmaps = nullptr;
    HMODULE m_savedResources = nullptr;
    HMODULE m_savedBitmaps = nullptr;
    std::wstring m_profile;
    // The config printer's record as SetUp set it: the one a status window
    // of the printer keeps.
    PrinterInfoSnapshot m_printer;
    CStatusInfo m_info;
};

// A dialog of the status window's template, open without a loop of its
// own, that holds the layout as the status window does: it hands the
// layout its owner-drawn items and paints white where the window does.
class LayoutHost : public CDialogBase {
public:
    explicit LayoutHost(HMODULE module);
    ~LayoutHost() override;
    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND window() const { return m_hWnd; }
    CDialogView& layout() { return *m_layout; }

private:
    std::unique_ptr<CDialogView> m_layout;
};

// A progress record of a job.
ProgressData JobRecord(DWORD jobId, const wchar_t* document, DWORD done, DWORD total);
