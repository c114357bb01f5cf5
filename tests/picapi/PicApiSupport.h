// The application settings exports of the installed driver library, bound
// by name as an outside program binds them, and small helpers over them.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "appapi/PicApi.h"
#include "tests/common/TestSupport.h"

// Paper ids of the demo model.
constexpr int kLetter = 1, kLegal = 5, kA4 = 9;

// The demo printer's name.
inline std::wstring Demo() { return DemoPrinter(); }

// Loaded once per process from the demo printer's driver folder.
const PicExportTable& Pic();

// Item numbers as slots of the record.
int SlotOf(int item);

// A handle of an instance of the version, bound to the printer (an empty
// name binds the default printer); disposed when it goes.
class Bound {
public:
    explicit Bound(const std::wstring& printer, int version = 100);
    ~Bound();
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

    PicHandle* get() { return &m_handle; }
    int result() const { return m_result; }
    const PicPrinterInfoW& info() const { return m_info; }

private:
    PicHandle m_handle{};
    PicPrinterInfoW m_info{};
    int m_result = -1;
};

// Everything a caller can read back: the item record, the ranges and the
// DEVMODE, as bytes.
struct Readback {
    std::vector<BYTE> record;
    std::vector<BYTE> range;
    std::vector<BYTE> devMode;
    bool operator==(const Readback&) const = default;
};
Readback ReadAll(PicHandle* handle);

std::unique_ptr<PicItemRecordW> DataOf(PicHandle* handle);
std::unique_ptr<PicAllowedValuesW> RangeOf(PicHandle* handle);
std::vector<BYTE> DevModeOf(PicHandle* handle);

// A request with no slot set and every value -1.
std::unique_ptr<PicItemRecordW> EmptyRequest();
void Ask(PicItemRecordW& request, int item, int value);
