// The driver library as the print subsystem loads it: from the printer
// driver folder, its printer-interface exports bound by name.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "host/DriverLibrary.h"
#include "tests/common/GuardedBuffer.h"
#include "tests/common/SettingsSupport.h"

// The demo printer's driver library, loaded once per process; the test
// stops when it cannot be loaded or lacks an export.
const DriverExports& Driver();

// The model's default record as a settings object of this process builds
// it for the printer (the default record the settings model's tests review).
std::vector<BYTE> ModelDefaultRecord(const std::wstring& printer);
