// Records of random private settings and random per-printer items: every
// record is made and released without a fault or a leak.
#include <gtest/gtest.h>

#include <random>

#include "RenderSupport.h"

namespace {

TEST(RecordFuzz, RandomSettingsAndItems) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::wstring& printer = PrinterOf(kRender);
    PrinterValues values(printer, {L"VQ_HEADID", L"VXIWF_INFO", L"VXHT_INFO"});
    NoLeak noLeak;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        RequestParts parts = PartsFor(printer);
        // Private bytes after the model name, mutated one in eight, or
        // every one in the later rounds.
        for (size_t i = 288; i < kDevModeSize - 2; ++i)
            if (round >= 40 || byte(random) < 32) parts.record[i] = static_cast<BYTE>(byte(random));
        parts.options.flags = static_cast<DWORD>(byte(random)) << (byte(random) % 4);
        for (const wchar_t* name : {L"VQ_HEADID", L"VXIWF_INFO", L"VXHT_INFO"}) {
            std::vector<BYTE> item(static_cast<size_t>(byte(random) % 120));
            for (BYTE& b : item) b = static_cast<BYTE>(byte(random) % 8);
            if (item.empty())
                DeletePrinterValue(printer, name);
            else
                SetPrinterValue(printer, name, REG_BINARY, item.data(), static_cast<DWORD>(item.size()));
        }
        Handle handle(printer, parts);
        if (handle.get() == nullptr) continue;
        for (int type : {kStructJob, kStructModel, kStructFileList, kStructJob}) handle.Make<void>(type);
        JobDataRecord data{};
        data.kind = 1 + round % 2;
        EXPECT_EQ(DRVUIGetJobDataEx2(reinterpret_cast<DEVMODEW*>(parts.record.data()), &data, printer.c_str()), 1);
    }
}

}  // namespace
