// The keep-settings check box reaches the model's registry value "Silent"
// at apply, only for models that have it; both registry views get it.
#include <gtest/gtest.h>
#include <windows.h>

#include <prsht.h>

#include <optional>
#include <string>

#include "PageHost.h"
#include "pages/MainPage.h"

namespace {

// The value under the printer's model key in one registry view.
std::optional<DWORD> StoredSilent(const std::wstring& printer, REGSAM view) {
    const std::wstring path = L"SOFTWARE\\VEXOR\\PRINTER\\" + printer;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, size = sizeof value, type = 0;
    const LONG read = RegQueryValueExW(key, L"Silent", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
    return value;
}

}  // namespace

TEST(MainPage, ApplyWritesTheKeepSettingsFlagWhereTheModelHasIt) {
    const struct {
        const wchar_t* model;  // the options scenario has the model's flag
        bool checked;
        std::optional<DWORD> stored;
    } rows[] = {{kBase, true, std::nullopt}, {kOptions, true, 1}, {kOptions, false, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.model == kBase ? "without the flag" : "with the flag")
                                        << (r.checked ? ", checked" : ", not checked"));
        const std::wstring& printer = PrinterOf(r.model);
        DeleteModelValue(printer, L"Silent");
        {
            PageHost host(r.model);
            host.Show();
            ASSERT_FALSE(host.Checked(kKeepSettings));
            if (r.checked) host.Click(kKeepSettings);
            EXPECT_EQ(host.Notify(PSN_APPLY), PSNRET_NOERROR);
        }
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) EXPECT_EQ(StoredSilent(printer, view), r.stored) << view;
        DeleteModelValue(printer, L"Silent");
    }
}
