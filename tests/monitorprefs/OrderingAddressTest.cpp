// The ordering address of PrGetGoVexorUrl: the printer's resource library
// gives its head, loaded by a full path only; when it cannot be had the
// export ends the printer information's registry-broker session.
#include <gtest/gtest.h>
#include <windows.h>

#include "PrefsTestSupport.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/Qzkapa.h"
#include "statusexports/OrderingExports.h"

namespace {

using namespace OrderingPrinter;
using namespace Prefs;

class OrderingAddressTest : public PrefsTest {
protected:
    void SetUp() override {
        PrefsTest::SetUp();
        GetCurrentDirectoryW(MAX_PATH, m_previous);
        SetOrderingText(L"INK_OrderURL", L"https://shop.invalid/order");
    }
    void TearDown() override {
        SetCurrentDirectoryW(m_previous);
        PrefsTest::TearDown();
    }
    wchar_t m_previous[MAX_PATH] = {};
};

TEST_F(OrderingAddressTest, TheResourceLibraryOfAFullPathOnly) {
    struct Case {
        const char* name;
        std::wstring installFolder;
        int result;
        bool sessionAfter;
    } cases[] = {
        {"the install folder's library", ProgramFolderFile(L""), 2, true},
        {"a file of the library's name that is no library", TempFolder() + L"qzor-profile", 1, false},
        // The library lies in the current folder, where a relative path
        // would find it.
        {"a relative install folder", L".", 1, false},
    };
    SetCurrentDirectoryW(ProgramFolderFile(L"").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSetup({Driver("InstallPath", c.installFolder)});
        StatusProfile().printerInfo.EndSession();
        DWORD size = 0;
        EXPECT_EQ(PrGetGoVexorUrl(kPrinter, kDriver, Port().c_str(), kModel, 2, nullptr, &size, nullptr), c.result);
        const DWORD needed = static_cast<DWORD>((wcslen(L"https://shop.invalid/order") + 1) * sizeof(wchar_t));
        EXPECT_EQ(size, c.result == 2 ? needed : 0u) << "the test library has no head (string 31085)";
        EXPECT_EQ(QzkapaSessionOpen(), c.sessionAfter);
    }
}

}  // namespace
