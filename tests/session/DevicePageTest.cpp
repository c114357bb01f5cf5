// The device page's text: the label of the language library, a blank and
// the driver's version from its data file, within the text's 259
// characters; the page called as the common library calls it.
#include <gtest/gtest.h>
#include <windows.h>

#include <prsht.h>

#include <string>

#include "SessionSupport.h"
#include "sheets/PageContext.h"
#include "tests/common/TestSupport.h"

namespace {

// The page's text as it starts over the printer's settings, with the label
// from the given library.
std::wstring DeviceText(const std::wstring& printer, HMODULE labels) {
    Settings settings = SettingsOn(printer);
    SheetSession session{};
    session.resourceLibrary = labels;
    PageContext context{settings.data.get(), nullptr, &session, nullptr};
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof sheetPage;
    sheetPage.lParam = reinterpret_cast<LPARAM>(&context);
    HWND page = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    for (int id : {kDeviceVersionText, kDeviceHiddenControl})
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_EQ(DevicePageProc(page, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&sheetPage)), TRUE);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kDeviceHiddenControl)));
    wchar_t text[512] = {};
    GetWindowTextW(GetDlgItem(page, kDeviceVersionText), text, 512);
    DestroyWindow(page);
    return text;
}

}  // namespace

TEST(DevicePage, VersionIsAppendedWithinTheTextsBound) {
    // A version longer than the 127 characters the data file is read for.
    std::wstring longVersion = L"1.";
    while (longVersion.size() < 200) longVersion += L"0123456789";
    const std::wstring longPrinter =
        VariantPrinter(L"LongVersion", {{L"VersionInformation", L"DriverVersion", longVersion}});
    const std::wstring unversioned =
        VariantPrinter(L"NoVersion", {{L"VersionInformation", L"DriverVersion", std::nullopt}});

    HMODULE language = LoadLibraryExW((DriverFolderOf(Handle()) + kResourceFile).c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(language, nullptr);
    wchar_t label[MAX_PATH] = {};
    LoadStringW(language, kVersionLabelString, label, MAX_PATH);
    ASSERT_GT(wcslen(label), 0u);
    // The test program's own label of 250 characters.
    HMODULE own = GetModuleHandleW(nullptr);
    const std::wstring wide(250, L'L');

    const struct {
        const char* name;
        std::wstring printer;
        HMODULE labels;
        std::wstring text;
    } rows[] = {
        {"the demo's version", Printer(), language, std::wstring(label) + L" 1.00"},
        {"a version cut to what the file read takes", longPrinter, language,
         std::wstring(label) + L" " + longVersion.substr(0, 127)},
        {"no version: the default", unversioned, language, std::wstring(label) + L" 5.00"},
        {"a wide label, a short version", Printer(), own, wide + L" 1.00"},
        {"a wide label cuts the version to the text", longPrinter, own, wide + L" " + longVersion.substr(0, 8)},
    };
    for (const auto& r : rows) EXPECT_EQ(DeviceText(r.printer, r.labels), r.text) << r.name;
    FreeLibrary(language);
}
