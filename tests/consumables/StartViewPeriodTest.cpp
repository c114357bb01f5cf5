// PrStartView's default period for the status window: string 1340 of the
// printer's resource library, in seconds, kept from 2 to 60 and 10
// otherwise. The libraries here hold that string and no status window, so
// the export ends as soon as it finds no window to show.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "CartridgeTestSupport.h"
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "statusexports/ViewExports.h"

namespace {

constexpr int kPeriodString = 1340;

// A library of no strings copied to `path`, with string 1340 set to the
// text when there is one. A string table is stored sixteen strings to a
// block, each counted, block n holding the ids from 16 (n - 1).
bool LibraryWithPeriod(const std::wstring& path, const wchar_t* text) {
    if (!CopyFileW(ProgramFolderFile(L"qzsc_dummydrv.dll").c_str(), path.c_str(), FALSE)) return false;
    if (!text) return true;
    std::vector<WCHAR> block;
    for (int index = 0; index < 16; ++index) {
        if (index != kPeriodString % 16) {
            block.push_back(0);
            continue;
        }
        block.push_back(static_cast<WCHAR>(wcslen(text)));
        block.insert(block.end(), text, text + wcslen(text));
    }
    HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
    if (!update) return false;
    const bool written =
        UpdateResourceW(update, RT_STRING, MAKEINTRESOURCEW(kPeriodString / 16 + 1),
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), block.data(),
                        static_cast<DWORD>(block.size() * sizeof(WCHAR)));
    return EndUpdateResourceW(update, !written) && written;
}

class StartViewPeriodTest : public CartridgeTest {};

TEST_F(StartViewPeriodTest, TheResourceLibrarysPeriodFrom2To60Else10) {
    using namespace ConfigPrinter;
    // Each row's period differs from the one before, so that a period left
    // from before does not pass for the row's.
    const struct {
        const char* name;
        const wchar_t* text;  // null: no string 1340
        bool loads;
        int period;
    } cases[] = {
        {"the shortest", L"2", true, 2},
        {"one above the longest", L"61", true, 10},
        {"the longest", L"60", true, 60},
        {"one below the shortest", L"1", true, 10},
        {"within", L"45", true, 45},
        {"a library that does not load keeps the period", nullptr, false, 45},
        {"no string", nullptr, true, 10},
    };
    std::vector<std::wstring> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring library = TempFolder() + L"qzcs-period" + std::to_wstring(made.size()) + L".dll";
        made.push_back(library);
        if (c.loads) {
            ASSERT_TRUE(LibraryWithPeriod(library, c.text));
        } else {
            DeleteFileW(library.c_str());
        }
        EXPECT_EQ(PrStartView(2, kPrinter, kDriver, L"FILE:", kModel, m_profile.c_str(), library.c_str(), nullptr, 0),
                  1)
            << "no status window to show";
        EXPECT_EQ(GetStartViewTimerDefault(), c.period);
    }
    for (const std::wstring& library : made) DeleteFileW(library.c_str());
}

}  // namespace
