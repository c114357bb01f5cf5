// The layout page in a property sheet of the test's own, over a settings
// object of the layout scenario's printer (or another model's), with a
// session record whose sheet callback records what the page hands back;
// its sub-dialogs over a hidden page window; the printer's watermark file
// made anew for each sheet, and the watermark library stand-in's script.
// Everything is driven by messages on the test's thread.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "sheets/PageContext.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/modal/ModalDriver.h"

// The layout page's scenario model (over the duplex scenario): message 37
// and check box 2440; the rear feeder (index 2) takes the watermark away,
// the manual feed (index 3) allows neither scaling nor two-sided printing.
constexpr wchar_t kLayoutModel[] = L"QZDEMO-layout-page.CFG";
constexpr int kRearFeeder = 2;
constexpr int kManualFeed = 3;

// What the page handed the sheet callback.
struct SheetCall {
    UINT function;
    LPARAM first;
    LPARAM second;
};

// The printer's watermark file and the pictures and caches beside it are
// removed before the settings object reads it and again at the end.
class FreshWatermarks {
public:
    // Nothing removed: the file as an earlier sheet left it.
    FreshWatermarks() = default;
    explicit FreshWatermarks(const std::wstring& model);
    ~FreshWatermarks();
    FreshWatermarks(const FreshWatermarks&) = delete;
    FreshWatermarks& operator=(const FreshWatermarks&) = delete;
    const std::wstring& file() const { return m_file; }
    const std::wstring& folder() const { return m_folder; }
    // The cache files (*.SWB) of the folder.
    std::vector<std::wstring> Caches() const;

private:
    void Clear() const;
    std::wstring m_file, m_folder;
};

struct LayoutSheet {
    explicit LayoutSheet(const std::wstring& model = kLayoutModel, const std::function<void(CDevMode&)>& adjust = {});
    // A sheet over settings of the test's own, with the watermark file as
    // it is.
    explicit LayoutSheet(Settings own);
    ~LayoutSheet();
    LayoutSheet(const LayoutSheet&) = delete;
    LayoutSheet& operator=(const LayoutSheet&) = delete;

    CData& data() const { return *settings.data; }
    // Shows the sheet with the layout page until the driver's steps end it;
    // the sheet's result. The driver fails the test when a step did not run.
    INT_PTR Run(ModalDriver& driver);

    FreshWatermarks watermarks;
    Settings settings;
    PageSharedData shared{};
    SheetSession session{};
    PageContext context{};
    std::vector<SheetCall> calls;

private:
    void Prepare();
};

// A sub-dialog run over a hidden page window that keeps the sheet's
// context, as the page runs it; its result.
INT_PTR RunLayoutDialog(LayoutSheet& sheet, DLGPROC procedure, int templateId);

// The watermark library stand-in's script for the length of a test.
class WatermarkScript {
public:
    explicit WatermarkScript(const std::string& text);
    ~WatermarkScript();
    WatermarkScript(const WatermarkScript&) = delete;
    WatermarkScript& operator=(const WatermarkScript&) = delete;

private:
    std::wstring m_path;
};

// Synchronous user actions on a page or dialog: the control's change and
// its notice to the owner, which may open windows of its own.
void Choose(HWND window, int listId, int index);
void Click(HWND window, int buttonId);
void TypeText(HWND window, int editId, const wchar_t* text);
void LeaveEdit(HWND window, int editId);
// A click on an arrow of a spin scroll bar (SB_LINEUP or SB_LINEDOWN).
void Spin(HWND window, int scrollId, int code);
std::vector<std::wstring> Entries(HWND window, int listId);
std::vector<LPARAM> ItemData(HWND window, int listId);
int Selection(HWND window, int listId);
std::wstring Text(HWND window, int id);
bool IsChecked(HWND window, int id);
bool IsEnabled(HWND window, int id);
bool IsShown(HWND window, int id);

// Whether an owner-drawn list item, drawn into a memory bitmap by the
// page, has the dotted separator along its lower edge.
bool SeparatorDrawn(HWND page, int listId, int item);

// The DEVMODE bytes of the settings object.
std::vector<BYTE> RecordOf(CData& data);
// A bitmap file: width x height at bits (1, 4, 8, 24), a 40-byte header, or
// the 12-byte core header; rows of a pattern.
std::vector<BYTE> BitmapFile(int width, int height, int bits, bool core = false);
