// The status window's support target, found once as the window starts: the
// driver's problem-solver file (type 1) when a subkey of its " PSolver" key
// names one that exists, "E" first, then the others in their order;
// otherwise the support address of its " TS_URL" key (type 2); else none.
// Each key is looked for in the 64-bit view, then in the 32-bit one.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "statuswindow/Detail.h"

namespace {

// One subkey of a key and the text to store in it. The view defaults to the 64-bit one, so a case
// names only the 32-bit view.
struct SubkeyValue {
    const wchar_t* subkey;
    std::wstring text;
    REGSAM view = KEY_WOW64_64KEY;
};
constexpr REGSAM k32 = KEY_WOW64_32KEY;

// The keys lie under HKEY_LOCAL_MACHINE and are shared by the whole machine, so they are removed
// before and after each test, and running the tests takes the right to write there.
class SupportTargetTest : public StatusWindowTest {
protected:
    void SetUp() override {
        StatusWindowTest::SetUp();
        RemoveKeys();
        m_file = TempFolder() + L"qzsw-solver.htm";
        m_other = TempFolder() + L"qzsw-solver-other.htm";
        m_missing = TempFolder() + L"qzsw-nosuch.htm";
        ASSERT_TRUE(WriteBytes(m_file, "<html></html>"));
        ASSERT_TRUE(WriteBytes(m_other, "<html></html>"));
        // A leftover from elsewhere would turn the missing file into one that exists.
        DeleteFileW(m_missing.c_str());
    }
    void TearDown() override {
        RemoveKeys();
        DeleteFileW(m_file.c_str());
        DeleteFileW(m_other.c_str());
        StatusWindowTest::TearDown();
    }
    // The suffix brings its own leading blank, which is part of the key's name: the driver's name
    // and " PSolver" make one key, not a key and its subkey.
    static std::wstring Key(const wchar_t* suffix) {
        return std::wstring(L"software\\VEXOR\\") + ConfigPrinter::kDriver + suffix;
    }
    // Both views: a key left in either would be found by the next case.
    static void RemoveKeys() {
        for (const wchar_t* suffix : {L" PSolver", L" TS_URL"})
            for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
                HKEY key = nullptr;
                if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key(suffix).c_str(), 0, KEY_ALL_ACCESS | view, &key) ==
                    ERROR_SUCCESS) {
                    // RegDeleteTreeW without a subkey name empties the key but leaves the key
                    // itself. RegDeleteKeyExW below then removes it, which it could not do while
                    // subkeys were left.
                    RegDeleteTreeW(key, nullptr);
                    RegCloseKey(key);
                }
                // Runs even if the open failed. An absent key is the usual state, so the result is
                // not looked at.
                RegDeleteKeyExW(HKEY_LOCAL_MACHINE, Key(suffix).c_str(), view, 0);
            }
    }
    // Returns nothing because the ASSERT macros need a void function. An empty list creates
    // nothing, not even the key, which is how the cases get an absent key.
    static void Write(const wchar_t* suffix, const wchar_t* name, const std::vector<SubkeyValue>& values) {
        for (const SubkeyValue& v : values) {
            const std::wstring path = Key(suffix) + L"\\" + v.subkey;
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | v.view,
                                      nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            // The size is in bytes and includes the ending null: a text of 3 characters is stored
            // as (3 + 1) * 2 = 8 bytes.
            const LONG written = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.c_str()),
                                                static_cast<DWORD>((v.text.size() + 1) * sizeof(wchar_t)));
            // Closed before the result is checked, since a failed ASSERT leaves the function at
            // once.
            RegCloseKey(key);
            ASSERT_EQ(written, ERROR_SUCCESS);
        }
    }
    // Whether the key is there in the view.
    static bool Exists(const wchar_t* suffix, REGSAM view) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key(suffix).c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    std::wstring m_file, m_other, m_missing;
};

TEST_F(SupportTargetTest, TheSolverFileThatExistsElseTheSupportAddress) {
    const std::wstring address = L"https://support.example/qz";
    // Where two files exist, the one that must lose is written first: A before E, and the 32-bit
    // view before the 64-bit one. Taking simply the first one written would therefore fail.
    const struct {
        const char* what;
        std::vector<SubkeyValue> files, addresses;
        std::wstring target;
        int type;
    } cases[] = {
        {"E names a file that exists", {{L"E", m_file}}, {{L"E", address}}, m_file, 1},
        {"E names a missing file", {{L"E", m_missing}}, {{L"E", address}}, address, 2},
        {"a subkey other than E names the file", {{L"B", m_file}}, {{L"E", address}}, m_file, 1},
        {"A and E name two files that exist: E's", {{L"A", m_other}, {L"E", m_file}}, {}, m_file, 1},
        {"a key of the 32-bit view alone", {{L"E", m_file, k32}}, {{L"E", address}}, m_file, 1},
        {"both views name files that exist: the 64-bit view's", {{L"E", m_other, k32}, {L"E", m_file}}, {},
         m_file, 1},
        {"after E's missing file, the subkey that names one that exists",
         {{L"E", m_missing}, {L"A", m_missing}, {L"C", m_file}}, {}, m_file, 1},
        {"only missing files", {{L"E", m_missing}, {L"C", m_missing}}, {}, L"", 0},
        {"the address of a subkey other than E", {}, {{L"Z", address}}, address, 2},
        {"none", {}, {}, L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a key of the case before, such as an E that names an existing file, would
        // decide the next one.
        RemoveKeys();
        Write(L" PSolver", L"KeyFile", c.files);
        Write(L" TS_URL", L"TSupportURL", c.addresses);
        // all_of is true for an empty list, so the list has to be checked for entries as well.
        const bool only32 = !c.files.empty() && std::all_of(c.files.begin(), c.files.end(),
                                                            [](const SubkeyValue& v) { return v.view == k32; });
        if (only32) {
            // If the 32-bit key could be seen in the 64-bit view, the case would pass without the
            // second lookup ever being needed.
            ASSERT_FALSE(Exists(L" PSolver", KEY_WOW64_64KEY)) << "the views are apart";
        }
        // Made only after the keys are written, because the target is looked up while the window
        // object is constructed.
        CDetail window(m_printer);
        EXPECT_EQ(std::wstring(window.GetSupportPath().GetString()), c.target);
        EXPECT_EQ(window.SupportType(), c.type);
    }
}

}  // namespace
