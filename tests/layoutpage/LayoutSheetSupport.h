// The layout page in a one-page sheet of the test's own, over a settings
// object of the layout scenario's printer (or another model's); the
// printer's watermark file made anew for each sheet, and the watermark
// library stand-in's script.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/PageSheet.h"

// The layout page's scenario model (over the duplex scenario): message 37
// and check box 2440; the rear feeder (index 2) takes the watermark away,
// the manual feed (index 3) allows neither scaling nor two-sided printing.
constexpr wchar_t kLayoutModel[] = L"QZDEMO-layout-page.CFG";
constexpr int kRearFeeder = 2;
constexpr int kManualFeed = 3;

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

// The watermarks of a layout sheet, ahead of the sheet so that they are
// cleared before its settings object reads them.
struct LayoutWatermarks {
    LayoutWatermarks() = default;
    explicit LayoutWatermarks(const std::wstring& model) : watermarks(model) {}
    FreshWatermarks watermarks;
};

struct LayoutSheet : LayoutWatermarks, OnePageSheet {
    explicit LayoutSheet(const std::wstring& model = kLayoutModel, const std::function<void(CDevMode&)>& adjust = {});
    // A sheet over settings of the test's own, with the watermark file as
    // it is.
    explicit LayoutSheet(Settings own);
};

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

// A click on an arrow of a spin scroll bar (SB_LINEUP or SB_LINEDOWN).
void Spin(HWND window, int scrollId, int code);

// Whether an owner-drawn list item, drawn into a memory bitmap by the
// page, has the dotted separator along its lower edge.
bool SeparatorDrawn(HWND page, int listId, int item);

// A bitmap file: width x height at bits (1, 4, 8, 24), a 40-byte header, or
// the 12-byte core header; rows of a pattern.
std::vector<BYTE> BitmapFile(int width, int height, int bits, bool core = false);
