/*
 * Initialises a vendor handler from a model's printer and the tests' own record, then fetches the
 * settings pointer that tests work through.
 */
#include "HandlerSupport.h"

#include <gtest/gtest.h>

VendorOn::VendorOn(const std::wstring& modelFile) {
    const std::wstring printer = PrinterOf(modelFile);
    std::vector<BYTE> record = OwnRecord(printer);
    EXPECT_EQ(vendor.Init(HandleOf(printer), static_cast<DWORD>(record.size()),
                          reinterpret_cast<const DEVMODEW*>(record.data())),
              S_OK);
    EXPECT_EQ(vendor.GetSettings(&data), S_OK);
}
