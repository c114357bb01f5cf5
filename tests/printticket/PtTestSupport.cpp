/*
 * Fills a zeroed buffer with the driver's default record for the demo printer; handle and name
 * both come from the kBase printer.
 */
#include "PtTestSupport.h"

#include "driverentry/PrinterInterface.h"
#include "tests/common/SettingsSupport.h"

std::vector<BYTE> DemoRecord() {
    std::vector<BYTE> record(kDriverDevModeBytes, 0);
    EXPECT_TRUE(BuildDriverDefaultDevMode(reinterpret_cast<DEVMODEW*>(record.data()), DemoHandle(),
                                          PrinterOf(kBase).c_str()));
    return record;
}

HANDLE DemoHandle() { return HandleOf(PrinterOf(kBase)); }
