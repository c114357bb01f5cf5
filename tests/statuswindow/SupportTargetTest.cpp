// The status window's support target, found once as the window starts: the
// driver's problem-solver file (type 1) when a subkey of its " PSolver" key
// names one that exists, "E" first, then the others in their order;
// otherwise the support address of its " TS_URL" key (type 2); else none.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "statuswindow/Detail.h"

namespace {

struct SubkeyValue {
    const wchar_t* subkey;
    std::wstring text;
};

class SupportTargetTest : public StatusWindowTest {
protected:
    void SetUp() override {
        StatusWindowTest::SetUp();
        RemoveKeys();
        m_file = TempFolder() + L"qzsw-solver.htm";
        m_missing = TempFolder() + L"qzsw-nosuch.htm";
        ASSERT_TRUE(WriteBytes(m_file, "<html></html>"));
        DeleteFileW(m_missing.c_str());
    }
    void TearDown() override {
        RemoveKeys();
        DeleteFileW(m_file.c_str());
        StatusWindowTest::TearDown();
    }
    static std::wstring Key(const wchar_t* suffix) {
        return std::wstring(L"software\\VEXOR\\") + ConfigPrinter::kDriver + suffix;
    }
    static void RemoveKeys() {
        for (const wchar_t* suffix : {L" PSolver", L" TS_URL"}) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, Key(suffix).c_str());
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, Key(suffix).c_str());
        }
    }
    static void Write(const wchar_t* suffix, const wchar_t* name, const std::vector<SubkeyValue>& values) {
        for (const SubkeyValue& v : values) {
            const std::wstring path = Key(suffix) + L"\\" + v.subkey;
            ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, path.c_str(), name, REG_SZ, v.text.c_str(),
                                      static_cast<DWORD>((v.text.size() + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        }
    }

    std::wstring m_file, m_missing;
};

TEST_F(SupportTargetTest, TheSolverFileThatExistsElseTheSupportAddress) {
    const std::wstring address = L"https://support.example/qz";
    const struct {
        const char* what;
        std::vector<SubkeyValue> files, addresses;
        std::wstring target;
        int type;
    } cases[] = {
        {"E names a file that exists", {{L"E", m_file}}, {{L"E", address}}, m_file, 1},
        {"E names a missing file", {{L"E", m_missing}}, {{L"E", address}}, address, 2},
        {"a subkey other than E names the file", {{L"B", m_file}}, {{L"E", address}}, m_file, 1},
        {"after E's missing file, the subkey that names one that exists",
         {{L"E", m_missing}, {L"A", m_missing}, {L"C", m_file}}, {}, m_file, 1},
        {"only missing files", {{L"E", m_missing}, {L"C", m_missing}}, {}, L"", 0},
        {"the address of a subkey other than E", {}, {{L"Z", address}}, address, 2},
        {"none", {}, {}, L"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveKeys();
        Write(L" PSolver", L"KeyFile", c.files);
        Write(L" TS_URL", L"TSupportURL", c.addresses);
        CDetail window;
        EXPECT_EQ(std::wstring(window.GetSupportPath().GetString()), c.target);
        EXPECT_EQ(window.SupportType(), c.type);
    }
}

}  // namespace
