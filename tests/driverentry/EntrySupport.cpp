/*
 * Loads the demo printer's driver library on first use and builds default settings records in
 * memory through a CData object.
 */
#include "EntrySupport.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>

#include "tests/common/SettingsSupport.h"

const DriverExports& Driver() {
    static DriverExports exports;
    // Declared after exports, which the lambda fills without a capture because it is static; a
    // failed load reaches abort.
    static const bool loaded = [] {
        std::wstring error;
        if (LoadDriverLibrary(DemoPrinter(), exports, error)) return true;
        ADD_FAILURE() << std::string(error.begin(), error.end());
        return false;
    }();
    if (!loaded) std::abort();
    return exports;
}

std::vector<BYTE> ModelDefaultRecord(const std::wstring& printer) {
    std::vector<BYTE> record(kDevModeSize, 0);
    CData data(reinterpret_cast<DEVMODEW*>(record.data()), HandleOf(printer), printer.c_str(), printer.c_str());
    EXPECT_EQ(data.IsValid(), 1);
    EXPECT_EQ(data.GetOrgDevMode(), 1);
    return record;
}
