/*
 * Binds the driver library's exports once per process and wraps the calls that the tests repeat. A
 * Bound owns one instance, and the readers fetch its state into fresh heap blocks or byte vectors.
 * ReadAll joins three of those readings, so that a test can compare the state before and after a
 * call. A request goes the other way: EmptyRequest first, then Ask for each item.
 */
#include "PicApiSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/DriverLibrary.h"
#include "tests/common/TestSupport.h"

const PicExportTable& Pic() {
    static PicExportTable pic;
    // Keeps the library loaded for the bound table.
    static DriverExports driver;
    static const bool loaded = [] {
        std::wstring error;
        if (!LoadDriverLibrary(DemoPrinter(), driver, error)) {
            ADD_FAILURE() << std::string(error.begin(), error.end());
            return false;
        }
        return BindPicExports(driver.module.get(), pic);
    }();
    // No test can go on without the table, so the process ends here.
    if (!loaded) std::abort();
    return pic;
}

int SlotOf(int item) {
    // Indexed by item number, valid for 1 to 17: item 2, the paper, is slot 3 and item 7, the
    // orientation, is slot 5.
    static const int kSlots[] = {-1, 0, 3, 10, 1, 2, 4, 5, 6, 7, 8, 9, 16, 11, 12, 13, 14, 15};
    return kSlots[item];
}

Bound::Bound(const std::wstring& printer, int version) {
    EXPECT_EQ(Pic().PIC_CreateInstance(&m_handle, version), 0);
    // The result is kept, since a constructor cannot return it.
    m_result = Pic().PIC_PrinterSpecifiesW(&m_handle, &m_info, printer.c_str());
}

Bound::~Bound() { Pic().PIC_DisposeInstance(&m_handle); }

std::unique_ptr<PicItemRecordW> DataOf(PicHandle* handle) {
    auto record = std::make_unique<PicItemRecordW>();
    wchar_t message[1024];
    EXPECT_EQ(Pic().PIC_GetDataW(handle, message, record.get()), 0);
    return record;
}

std::unique_ptr<PicAllowedValuesW> RangeOf(PicHandle* handle) {
    auto range = std::make_unique<PicAllowedValuesW>();
    EXPECT_EQ(Pic().PIC_GetRangeW(handle, range.get()), 0);
    return range;
}

std::vector<BYTE> DevModeOf(PicHandle* handle) {
    int size = 0;
    // Without a buffer the call reports only the size, which then sets the length of the copy.
    EXPECT_EQ(Pic().PIC_GetDevModeW(handle, nullptr, &size), 0);
    std::vector<BYTE> bytes(static_cast<size_t>(size > 0 ? size : 0));
    if (!bytes.empty()) {
        EXPECT_EQ(Pic().PIC_GetDevModeW(handle, reinterpret_cast<DEVMODEW*>(bytes.data()), &size), 0);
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
