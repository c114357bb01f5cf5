/*
 * Supplies the layout page tests with a sheet that holds this one page, and with what they need
 * around it. Watermark files are deleted when the guard is made and again when it ends, so no test
 * sees another's marks. A script is handed over as a temporary file named by an environment
 * variable. The free functions act as the controls do, sending the page scroll and draw messages,
 * or build bitmap files in memory.
 */
#include "LayoutSheetSupport.h"

#include <utility>

#include "pages/LayoutPage.h"

namespace {

const SheetPage kLayoutPage{kLayoutPageTemplate, LayoutPageDlgProc, 2, L"Layout page"};

}  // namespace

// Settings are made only to ask for the file's path. The folder keeps its final backslash, so
// names can be appended directly. If no path comes back, rfind gives npos, npos + 1 wraps to 0 and
// the folder is empty too.
FreshWatermarks::FreshWatermarks(const std::wstring& model) {
    Settings probe = SettingsFor(model);
    wchar_t path[MAX_PATH] = {};
    if (probe->FlnxGetWatFilePath(path, MAX_PATH, 2)) m_file = path;
    m_folder = m_file.substr(0, m_file.rfind(L'\\') + 1);
    Clear();
}

FreshWatermarks::~FreshWatermarks() { Clear(); }

std::vector<std::wstring> FreshWatermarks::Caches() const {
    std::vector<std::wstring> files;
    for (const auto& name : FilesMatching(m_folder, L"*.SWB")) files.push_back(m_folder + name);
    return files;
}

void FreshWatermarks::Clear() const {
    // With an empty folder the patterns below would apply to the current directory.
    if (m_file.empty()) return;
    DeleteFileW(m_file.c_str());
    for (const wchar_t* pattern : {L"*.SWB", L"QZWMTX*.BMP"})
        for (const auto& name : FilesMatching(m_folder, pattern)) DeleteFileW((m_folder + name).c_str());
}

LayoutSheet::LayoutSheet(const std::wstring& model, const std::function<void(CDevMode&)>& adjust)
    : LayoutWatermarks(model), OnePageSheet(kLayoutPage, SettingsFor(model, adjust)) {}

LayoutSheet::LayoutSheet(Settings own) : OnePageSheet(kLayoutPage, std::move(own)) {}

WatermarkScript::WatermarkScript(const std::string& text) {
    wchar_t folder[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // With 0 as its number the call creates the file itself, under a name not yet taken; it is
    // then overwritten.
    GetTempFileNameW(folder, L"qzw", 0, file);
    m_path = file;
    WriteFileBytes(m_path, std::vector<BYTE>(text.begin(), text.end()));
    SetEnvironmentVariableW(L"QZ_WATERMARK_SCRIPT", m_path.c_str());
}

WatermarkScript::~WatermarkScript() {
    // Cleared before the file goes, so the variable doesn't name a deleted file.
    SetEnvironmentVariableW(L"QZ_WATERMARK_SCRIPT", nullptr);
    DeleteFileW(m_path.c_str());
}

void Spin(HWND window, int scrollId, int code) {
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(GetDlgItem(window, scrollId)));
}

bool SeparatorDrawn(HWND page, int listId, int item) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen, because a new memory DC would give a monochrome bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 120, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_COMBOBOX;
    draw.CtlID = static_cast<UINT>(listId);
    draw.itemID = static_cast<UINT>(item);
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = GetDlgItem(page, listId);
    draw.hDC = dc;
    draw.rcItem = all;
    SendMessageW(page, WM_DRAWITEM, static_cast<WPARAM>(listId), reinterpret_cast<LPARAM>(&draw));
    // Counts row 15, the last one inside the item. A dotted line across it gives about 60 black
    // pixels of 120.
    int black = 0;
    for (int x = 0; x < 120; ++x)
        if ((GetPixel(dc, x, 15) & 0xFFFFFF) == 0) ++black;
    // A bitmap can't be deleted while it is selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // A dotted line colours every other pixel of the row.
    return black > 30;
}

std::vector<BYTE> BitmapFile(int width, int height, int bits, bool core) {
    const int colours = bits <= 8 ? 1 << bits : 0;
    const int entry = core ? 3 : 4;
    // Rows are padded to 4 bytes: 10 pixels of 8 bits are 80 bits, 111 / 32 gives 3, so 12 bytes.
    const DWORD stride = (static_cast<DWORD>(width) * bits + 31) / 32 * 4;
    const DWORD header = core ? 12 : 40;
    const DWORD offset = 14 + header + colours * entry;
    // A negative height means rows from the top down; only its size counts here.
    std::vector<BYTE> file(offset + stride * static_cast<DWORD>(height < 0 ? -height : height));
    PokeAt<WORD>(file, 0, 0x4D42);
    PokeAt<DWORD>(file, 2, static_cast<DWORD>(file.size()));
    PokeAt<DWORD>(file, 10, offset);
    PokeAt<DWORD>(file, 14, header);
    if (core) {
        PokeAt<WORD>(file, 18, static_cast<WORD>(width));
        PokeAt<WORD>(file, 20, static_cast<WORD>(height));
        PokeAt<WORD>(file, 22, 1);
        PokeAt<WORD>(file, 24, static_cast<WORD>(bits));
    } else {
        PokeAt<LONG>(file, 18, width);
        PokeAt<LONG>(file, 22, height);
        PokeAt<WORD>(file, 26, 1);
        PokeAt<WORD>(file, 28, static_cast<WORD>(bits));
    }
    // A grey ramp of colours and a diagonal pattern of pixels.
    for (int i = 0; i < colours; ++i) {
        // Spreads the levels from 0 to 255: 16 colours go up in steps of 17.
        const BYTE level = static_cast<BYTE>(colours > 1 ? i * 255 / (colours - 1) : 0);
        for (int c = 0; c < 3; ++c) file[14 + header + i * entry + c] = level;
    }
    for (size_t i = offset; i < file.size(); ++i) file[i] = static_cast<BYTE>((i * 37) >> 2);
    return file;
}
