#include "LayoutSheetSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <utility>

#include "SheetTestSupport.h"
#include "base/ShellSeams.h"
#include "sheets/PageFramework.h"
#include "sheets/pages/LayoutPage.h"
#include "statusui/controls/ControlLibrary.h"

namespace {

LayoutSheet* g_sheet = nullptr;

LONG_PTR CALLBACK RecordCall(HANDLE, UINT function, LPARAM first, LPARAM second) {
    if (g_sheet) g_sheet->calls.push_back({function, first, second});
    return 1;
}

void RegisterControls() {
    static const bool registered = [] {
        EnsureCommonControls(ICC_WIN95_CLASSES);
        DriverControls::RegisterInkMeterClasses(DemoResources());
        return true;
    }();
    (void)registered;
}

bool IsList(HWND control) {
    wchar_t type[32] = {};
    GetClassNameW(control, type, 32);
    return lstrcmpiW(type, L"ListBox") == 0;
}

}  // namespace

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
    if (m_file.empty()) return;
    DeleteFileW(m_file.c_str());
    for (const wchar_t* pattern : {L"*.SWB", L"QZWMTX*.BMP"})
        for (const auto& name : FilesMatching(m_folder, pattern)) DeleteFileW((m_folder + name).c_str());
}

LayoutSheet::LayoutSheet(const std::wstring& model, const std::function<void(CDevMode&)>& adjust)
    : watermarks(model), settings(SettingsFor(model, adjust)) {
    Prepare();
}

LayoutSheet::LayoutSheet(Settings own) : settings(std::move(own)) { Prepare(); }

void LayoutSheet::Prepare() {
    RegisterControls();
    shared.resourceModule = DemoResources();
    session.permission = 1;
    session.settings = settings.data.get();
    session.resourceLibrary = shared.resourceModule;
    session.pfnComPropSheet = RecordCall;
    session.pageHandles[2] = reinterpret_cast<HANDLE>(0x902);
    std::memcpy(session.devMode, settings.record.data(), kDevModeSnapshotBytes);
    context = {settings.data.get(), &shared, &session, nullptr};
    g_sheet = this;
}

LayoutSheet::~LayoutSheet() {
    ReleaseSharedPageData(&shared);
    if (g_sheet == this) g_sheet = nullptr;
}

INT_PTR LayoutSheet::Run(ModalDriver& driver) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.hInstance = shared.resourceModule;
    page.pszTemplate = MAKEINTRESOURCEW(kLayoutPageTemplate);
    page.pfnDlgProc = LayoutPageDlgProc;
    page.lParam = reinterpret_cast<LPARAM>(&context);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.pszCaption = L"Layout page";
    header.nPages = 1;
    header.ppsp = &page;
    const INT_PTR result = PropertySheetW(&header);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    return result;
}

INT_PTR RunLayoutDialog(LayoutSheet& sheet, DLGPROC procedure, int templateId) {
    return RunDialogOverPage(&sheet.context, procedure, templateId);
}

WatermarkScript::WatermarkScript(const std::string& text) {
    wchar_t folder[MAX_PATH], file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"qzw", 0, file);
    m_path = file;
    WriteFileBytes(m_path, std::vector<BYTE>(text.begin(), text.end()));
    SetEnvironmentVariableW(L"QZ_WATERMARK_SCRIPT", m_path.c_str());
}

WatermarkScript::~WatermarkScript() {
    SetEnvironmentVariableW(L"QZ_WATERMARK_SCRIPT", nullptr);
    DeleteFileW(m_path.c_str());
}

void Choose(HWND window, int listId, int index) {
    HWND list = GetDlgItem(window, listId);
    const bool isList = IsList(list);
    SendMessageW(list, isList ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(listId, isList ? LBN_SELCHANGE : CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

void Click(HWND window, int buttonId) { SendMessageW(GetDlgItem(window, buttonId), BM_CLICK, 0, 0); }

void TypeText(HWND window, int editId, const wchar_t* text) {
    HWND edit = GetDlgItem(window, editId);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    for (const wchar_t* c = text; *c; ++c) SendMessageW(edit, WM_CHAR, *c, 1);
}

void LeaveEdit(HWND window, int editId) {
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(editId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(window, editId)));
}

void Spin(HWND window, int scrollId, int code) {
    SendMessageW(window, WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(GetDlgItem(window, scrollId)));
}

std::vector<std::wstring> Entries(HWND window, int listId) {
    HWND list = GetDlgItem(window, listId);
    const bool isList = IsList(list);
    std::vector<std::wstring> texts;
    const LRESULT count = SendMessageW(list, isList ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[260] = {};
        SendMessageW(list, isList ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.emplace_back(text);
    }
    return texts;
}

std::vector<LPARAM> ItemData(HWND window, int listId) {
    HWND list = GetDlgItem(window, listId);
    const bool isList = IsList(list);
    std::vector<LPARAM> data;
    const LRESULT count = SendMessageW(list, isList ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        data.push_back(SendMessageW(list, isList ? LB_GETITEMDATA : CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    return data;
}

int Selection(HWND window, int listId) {
    HWND list = GetDlgItem(window, listId);
    return static_cast<int>(SendMessageW(list, IsList(list) ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
}

std::wstring Text(HWND window, int id) {
    wchar_t text[260] = {};
    GetDlgItemTextW(window, id, text, 260);
    return text;
}

bool IsChecked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
bool IsEnabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
bool IsShown(HWND window, int id) { return (GetWindowLongW(GetDlgItem(window, id), GWL_STYLE) & WS_VISIBLE) != 0; }

bool SeparatorDrawn(HWND page, int listId, int item) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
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
    int black = 0;
    for (int x = 0; x < 120; ++x)
        if ((GetPixel(dc, x, 15) & 0xFFFFFF) == 0) ++black;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // A dotted line colours every other pixel of the row.
    return black > 30;
}

std::vector<BYTE> RecordOf(CData& data) {
    const auto* bytes = reinterpret_cast<const BYTE*>(data.GetWholeDevMode());
    return std::vector<BYTE>(bytes, bytes + kDevModeSnapshotBytes);
}

std::vector<BYTE> BitmapFile(int width, int height, int bits, bool core) {
    const int colours = bits <= 8 ? 1 << bits : 0;
    const int entry = core ? 3 : 4;
    const DWORD stride = (static_cast<DWORD>(width) * bits + 31) / 32 * 4;
    const DWORD header = core ? 12 : 40;
    const DWORD offset = 14 + header + colours * entry;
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
        const BYTE level = static_cast<BYTE>(colours > 1 ? i * 255 / (colours - 1) : 0);
        for (int c = 0; c < 3; ++c) file[14 + header + i * entry + c] = level;
    }
    for (size_t i = offset; i < file.size(); ++i) file[i] = static_cast<BYTE>((i * 37) >> 2);
    return file;
}
