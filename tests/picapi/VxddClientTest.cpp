// The VXDD_ exports of the installed library as the host's client calls
// them, over a printer whose name is not its driver's: each name goes to
// its own field, in the ANSI code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host/DriverLibrary.h"
#include "host/VxddClient.h"
#include "host/PrinterInstall.h"
#include "tests/common/TestSupport.h"

namespace {

std::string Ansi(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

TEST(VxddClient, PrinterWithANameOfItsOwn) {
    const std::wstring printer = OwnNamePrinter();
    ASSERT_NE(printer, kDemoDriverName);
    DriverExports driver;
    std::wstring error;
    ASSERT_TRUE(LoadDriverLibrary(printer.c_str(), driver, error)) << std::string(error.begin(), error.end());
    VxddClientExports x;
    const char* missing = BindVxddExports(driver.module, x);
    ASSERT_EQ(missing, nullptr) << missing;

    VxddCallerRecord record;
    ASSERT_TRUE(record.Fill(printer.c_str(), error)) << std::string(error.begin(), error.end());
    EXPECT_EQ(record.ModelName(), Ansi(kDemoDriverName));
    EXPECT_EQ(record.PrinterName(), Ansi(printer));
    EXPECT_EQ(record.PrinterName().back(), '\x80');  // the euro sign of the ANSI code page

    // The model's name from its field, the printer opened by its own.
    struct {
        WORD version;
        char model[32];
    } info = {};
    ASSERT_EQ(x.drivInfo(record.get(), &info), 34);
    EXPECT_EQ(std::string(info.model), Ansi(kDemoDriverName));
    ASSERT_EQ(x.orgDevMode(record.get(), record.devMode()), 1);
    EXPECT_EQ(std::wstring(record.devMode()->dmDeviceName), printer);
    ASSERT_EQ(x.open(record.get()), 0);
    ASSERT_TRUE(record.HasSession());
    EXPECT_EQ(x.setData(record.get(), 10, 3), 0);
    SHORT copies = 0;
    EXPECT_EQ(x.getData(record.get(), 10, reinterpret_cast<INT_PTR>(&copies)), 0);
    EXPECT_EQ(copies, 3);
    EXPECT_EQ(x.close(record.get()), 1);

    VxddCallerRecord unknown;
    EXPECT_FALSE(unknown.Fill(L"No Such Printer", error));
}

}  // namespace
