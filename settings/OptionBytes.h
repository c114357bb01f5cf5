// The ten option bytes of the settings block that the model's item
// option-byte word (TestModelItemOptionBytes) turns on, one row per bit in
// bit order: the range check and the application interface both walk it.
#pragma once
#include <windows.h>

#include "modeldata/CfgDatFlags.h"
#include "modeldata/DevMode.h"

namespace option_bytes {

struct Byte {
    DWORD flag;
    int (CDevMode::*get)() const;
    void (CDevMode::*set)(int);
    bool isSigned;  // handed in as a signed byte
};

inline constexpr Byte kBytes[] = {
    {cfgflags::model_item_option_bytes::kMediaAdjustA, &CDevMode::GetMediaAdjustA, &CDevMode::SetMediaAdjustA, true},
    {cfgflags::model_item_option_bytes::kMediaAdjustC, &CDevMode::GetMediaAdjustC, &CDevMode::SetMediaAdjustC, true},
    {cfgflags::model_item_option_bytes::kOptionByte410, &CDevMode::GetUnknownOption410, &CDevMode::SetUnknownOption410, false},
    {cfgflags::model_item_option_bytes::kMediaOptionForSource, &CDevMode::GetMediaOptionForSource, &CDevMode::SetMediaOptionForSource, false},
    {cfgflags::model_item_option_bytes::kMediaAdjustE, &CDevMode::GetMediaAdjustE, &CDevMode::SetMediaAdjustE, false},
    {cfgflags::model_item_option_bytes::kMediaAdjustF, &CDevMode::GetMediaAdjustF, &CDevMode::SetMediaAdjustF, false},
    {cfgflags::model_item_option_bytes::kMediaAdjustB, &CDevMode::GetMediaAdjustB, &CDevMode::SetMediaAdjustB, false},
    {cfgflags::model_item_option_bytes::kMediaOptionForRender, &CDevMode::GetMediaOptionForRender, &CDevMode::SetMediaOptionForRender, false},
    {cfgflags::model_item_option_bytes::kMediaAdjustH, &CDevMode::GetMediaAdjustH, &CDevMode::SetMediaAdjustH, false},
    {cfgflags::model_item_option_bytes::kRecordKeptOption, &CDevMode::GetRecordKeptOption, &CDevMode::SetRecordKeptOption, false},
};

}  // namespace option_bytes
