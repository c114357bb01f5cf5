/*
 * Brings a value-engine wrapper to a known state for a test and reads that state back as bytes:
 * attaching corrects the paper through the same steps a test applies, and each step must succeed.
 */
#include "PicTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

std::unique_ptr<CDataWrapperForPic> Attached(const std::wstring& modelFile) {
    auto w = std::make_unique<CDataWrapperForPic>();
    // ASSERT_EQ returns without a value and cannot stand in a function that returns one, so a
    // failed attach goes on to the null test below.
    EXPECT_EQ(w->Attach(nullptr, nullptr, HandleOf(PrinterOf(modelFile)), true), kPicOk) << NameOf(modelFile);
    // Tests of other locales running beside these rewrite the prefix's user
    // locale, which decides the default paper.
    if (w->Settings() != nullptr && w->Settings()->GetPaperSize() != kLetter) Apply(*w, {{PIC_ITEM_PAPER, kLetter}});
    return w;
}

void Apply(CDataWrapperForPic& w, const Steps& steps) {
    for (const Step& step : steps) {
        const bool extended = step.item == PIC_ITEM_POSTEROPTIONS || step.item == PIC_ITEM_ADVANCEDMONOTYPE;
        ASSERT_EQ(w.SetItemValue(step.item, step.value, step.extra, extended), kPicOk)
            << "step: item " << step.item << " value " << step.value;
    }
}

std::vector<BYTE> RecordOf(CDataWrapperForPic& w) {
    DWORD size = 0;
    if (w.GetDevModeW(nullptr, &size) != kPicOk) return {};
    std::vector<BYTE> record(size);
    w.GetDevModeW(reinterpret_cast<DEVMODEW*>(record.data()), &size);
    return record;
}

std::string NameOf(const std::wstring& modelFile) { return std::string(modelFile.begin(), modelFile.end()); }
