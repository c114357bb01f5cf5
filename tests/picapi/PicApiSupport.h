// The application settings exports of the installed driver library, bound
// by name as an outside program binds them, and small helpers over them.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "appapi/PicApi.h"

struct PicExports {
    decltype(&PIC_CreateInstance) create = nullptr;
    decltype(&PIC_DisposeInstance) dispose = nullptr;
    decltype(&PIC_PrinterSpecifies) bindA = nullptr;
    decltype(&PIC_PrinterSpecifiesW) bind = nullptr;
    decltype(&PIC_SetToDriver) setToDriver = nullptr;
    decltype(&PIC_GetDevMode) getDevModeA = nullptr;
    decltype(&PIC_GetDevModeW) getDevMode = nullptr;
    decltype(&PIC_SetDevMode) setDevModeA = nullptr;
    decltype(&PIC_SetDevModeW) setDevMode = nullptr;
    decltype(&PIC_GetPrintingInfo) printingInfoA = nullptr;
    decltype(&PIC_GetPrintingInfoW) printingInfo = nullptr;
    decltype(&PIC_PrintDialog) printDialog = nullptr;
    decltype(&PIC_SetData) setDataA = nullptr;
    decltype(&PIC_SetDataW) setData = nullptr;
    decltype(&PIC_GetData) getDataA = nullptr;
    decltype(&PIC_GetDataW) getData = nullptr;
    decltype(&PIC_GetRange) getRangeA = nullptr;
    decltype(&PIC_GetRangeW) getRange = nullptr;
    decltype(&PIC_GetString) getStringA = nullptr;
    decltype(&PIC_GetStringW) getString = nullptr;
    decltype(&PIC_ExtendedCommand) extended = nullptr;
    decltype(&PICPreset_CreateInstance) presetCreate = nullptr;
    decltype(&PICPreset_PrinterSpecifies) presetBindA = nullptr;
    decltype(&PICPreset_PrinterSpecifiesW) presetBind = nullptr;
    decltype(&PICPreset_SelectPreset) selectPresetA = nullptr;
    decltype(&PICPreset_SelectPresetW) selectPreset = nullptr;
    decltype(&PICPreset_GetPresetOfIndex) presetOfIndexA = nullptr;
    decltype(&PICPreset_GetPresetOfIndexW) presetOfIndex = nullptr;
    decltype(&PICPreset_SetPresetOfIndex) setPresetOfIndex = nullptr;
    decltype(&PICPreset_GetPresetOfPresetID) presetOfIdA = nullptr;
    decltype(&PICPreset_GetPresetOfPresetIDW) presetOfId = nullptr;
    decltype(&PICPreset_SetPresetOfPresetID) setPresetOfId = nullptr;
};
// Loaded once per process from the demo printer's driver folder.
const PicExports& Pic();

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
