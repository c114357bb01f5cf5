#include "PicApiSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <type_traits>

#include "host/DriverLibrary.h"
#include "tests/common/TestSupport.h"

const PicExports& Pic() {
    static PicExports pic;
    static const bool loaded = [] {
        DriverExports driver;
        std::wstring error;
        if (!LoadDriverLibrary(DemoPrinter(), driver, error)) {
            ADD_FAILURE() << std::string(error.begin(), error.end());
            return false;
        }
        bool all = true;
        auto get = [&](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(
                reinterpret_cast<void*>(GetProcAddress(driver.module, name)));
            if (f == nullptr) ADD_FAILURE() << "no export " << name;
            all = all && f != nullptr;
        };
        get(pic.create, "PIC_CreateInstance");
        get(pic.dispose, "PIC_DisposeInstance");
        get(pic.bindA, "PIC_PrinterSpecifies");
        get(pic.bind, "PIC_PrinterSpecifiesW");
        get(pic.setToDriver, "PIC_SetToDriver");
        get(pic.getDevModeA, "PIC_GetDevMode");
        get(pic.getDevMode, "PIC_GetDevModeW");
        get(pic.setDevModeA, "PIC_SetDevMode");
        get(pic.setDevMode, "PIC_SetDevModeW");
        get(pic.printingInfoA, "PIC_GetPrintingInfo");
        get(pic.printingInfo, "PIC_GetPrintingInfoW");
        get(pic.printDialog, "PIC_PrintDialog");
        get(pic.setDataA, "PIC_SetData");
        get(pic.setData, "PIC_SetDataW");
        get(pic.getDataA, "PIC_GetData");
        get(pic.getData, "PIC_GetDataW");
        get(pic.getRangeA, "PIC_GetRange");
        get(pic.getRange, "PIC_GetRangeW");
        get(pic.getStringA, "PIC_GetString");
        get(pic.getString, "PIC_GetStringW");
        get(pic.extended, "PIC_ExtendedCommand");
        get(pic.presetCreate, "PICPreset_CreateInstance");
        get(pic.presetBindA, "PICPreset_PrinterSpecifies");
        get(pic.presetBind, "PICPreset_PrinterSpecifiesW");
        get(pic.selectPresetA, "PICPreset_SelectPreset");
        get(pic.selectPreset, "PICPreset_SelectPresetW");
        get(pic.presetOfIndexA, "PICPreset_GetPresetOfIndex");
        get(pic.presetOfIndex, "PICPreset_GetPresetOfIndexW");
        get(pic.setPresetOfIndex, "PICPreset_SetPresetOfIndex");
        get(pic.presetOfIdA, "PICPreset_GetPresetOfPresetID");
        get(pic.presetOfId, "PICPreset_GetPresetOfPresetIDW");
        get(pic.setPresetOfId, "PICPreset_SetPresetOfPresetID");
        return all;
    }();
    if (!loaded) std::abort();
    return pic;
}

int SlotOf(int item) {
    static const int kSlots[] = {-1, 0, 3, 10, 1, 2, 4, 5, 6, 7, 8, 9, 16, 11, 12, 13, 14, 15};
    return kSlots[item];
}

Bound::Bound(const std::wstring& printer, int version) {
    EXPECT_EQ(Pic().create(&m_handle, version), 0);
    m_result = Pic().bind(&m_handle, &m_info, printer.c_str());
}

Bound::~Bound() { Pic().dispose(&m_handle); }

std::unique_ptr<PicItemRecordW> DataOf(PicHandle* handle) {
    auto record = std::make_unique<PicItemRecordW>();
    wchar_t message[1024];
    EXPECT_EQ(Pic().getData(handle, message, record.get()), 0);
    return record;
}

std::unique_ptr<PicAllowedValuesW> RangeOf(PicHandle* handle) {
    auto range = std::make_unique<PicAllowedValuesW>();
    EXPECT_EQ(Pic().getRange(handle, range.get()), 0);
    return range;
}

std::vector<BYTE> DevModeOf(PicHandle* handle) {
    int size = 0;
    EXPECT_EQ(Pic().getDevMode(handle, nullptr, &size), 0);
    std::vector<BYTE> bytes(static_cast<size_t>(size > 0 ? size : 0));
    if (!bytes.empty()) {
        EXPECT_EQ(Pic().getDevMode(handle, reinterpret_cast<DEVMODEW*>(bytes.data()), &size), 0);
    }
    return bytes;
}

Readback ReadAll(PicHandle* handle) {
    Readback r;
    auto record = DataOf(handle);
    // Reading the range clears its changed flags: the second reading is the
    // state that stays.
    RangeOf(handle);
    auto range = RangeOf(handle);
    auto* bytes = reinterpret_cast<const BYTE*>(record.get());
    r.record.assign(bytes, bytes + sizeof *record);
    auto* rangeBytes = reinterpret_cast<const BYTE*>(range.get());
    r.range.assign(rangeBytes, rangeBytes + sizeof *range);
    r.devMode = DevModeOf(handle);
    return r;
}

std::unique_ptr<PicItemRecordW> EmptyRequest() {
    auto request = std::make_unique<PicItemRecordW>();
    for (auto& slot : request->slots) slot.value = -1;
    return request;
}

void Ask(PicItemRecordW& request, int item, int value) {
    request.slots[SlotOf(item)].value = value;
    request.slots[SlotOf(item)].set = 1;
}
