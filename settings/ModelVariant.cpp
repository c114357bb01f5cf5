// The printer's model variant: the device key that selects it in the
// registry, and the change of the printer's default record to another one.
#include <cstddef>
#include <cstring>

#include "Data.h"
#include "base/GlobalBlock.h"

namespace {

constexpr size_t kModelKeyAt = offsetof(DeviceKeyLayout, modelKey);
constexpr size_t kDeviceKeyTailAt = offsetof(DeviceKeyLayout, tail);

}  // namespace

int CData::SetDeviceKey(const BYTE* record) {
    if (record == nullptr) return ERROR_INVALID_PARAMETER;
    return RegWritePortValue(kDeviceKeyValueId, record, kDeviceKeySize, kViewBoth);
}

// The stored device key is rewritten only for another, existing variant.
int CData::SelectModelVariant(int index) {
    LoadVariantTable();
    BYTE current[kDeviceKeySize];
    GetDeviceKey(current);
    if (FindModelEntry(current + kModelKeyAt) == index) return 0;
    BYTE record[kDeviceKeySize] = {};
    if (!GetModelKey(index, record + kModelKeyAt)) return 0;
    const DWORD kind = 1;
    const DWORD bits = static_cast<DWORD>(GetVariantBitCount());
    std::memcpy(record + offsetof(DeviceKeyLayout, kind), &kind, sizeof kind);
    std::memcpy(record + offsetof(DeviceKeyLayout, variantBytes), &bits, sizeof bits);
    std::memcpy(record + kDeviceKeyTailAt, current + kDeviceKeyTailAt, kDeviceKeySize - kDeviceKeyTailAt);
    return SetDeviceKey(record) == ERROR_SUCCESS ? 1 : 0;
}

int CData::IsDeviceKeyChanged() {
    BYTE key[kDeviceKeySize];
    GetDeviceKey(key);
    BYTE own[kModelKeySize];
    GetPrinterModelKey(own, sizeof own);
    return std::memcmp(own, key + kModelKeyAt, kModelKeySize) != 0 ? 1 : 0;
}

// The printer's default record is merged for the variant of deviceKey with
// the tables of the variant the registry names, and stored; the registry's
// device key is read before anything changes, so that a failed read leaves
// the printer as it was, and it ends as it was found. The object's own
// tables end loaded for the variant of its own record.
int CData::ChangeModelVariant(const BYTE* deviceKey) {
    if (deviceKey == nullptr) return 0;
    ScopedLockedBlock block(kDevModeSize);
    if (block.get() == nullptr) return 0;
    ReadPrinterDefaultDevMode(block.get(), kDevModeSize);
    std::memcpy(block.get() + devmode_fields::PrinterModelKey::offset, deviceKey + kModelKeyAt, kModelKeySize);

    BYTE found[kDeviceKeySize] = {};
    DWORD size = kDeviceKeySize;
    const int read = RegReadValue(nullptr, nullptr, kDeviceKeyValueId, found, &size, kViewDefault);
    if (read != ERROR_SUCCESS) return read;

    if (!PushDevMode(block.get())) return 0;
    BYTE copy[kDevModeSize];
    std::memcpy(copy, block.get(), kDevModeSize);
    CCfgDat::Load();
    MergeDevMode(reinterpret_cast<const DEVMODEW*>(copy), m_hPrinter);
    PopDevMode(block.get());
    WritePrinterDefaultDevMode(block.get(), kDevModeSize);

    BYTE own[kDeviceKeySize];
    std::memcpy(own, found, kDeviceKeySize);
    GetPrinterModelKey(own + kModelKeyAt, kModelKeySize);
    RegWriteValue(nullptr, nullptr, kDeviceKeyValueId, REG_BINARY, own, kDeviceKeySize, kViewBoth);
    CCfgDat::Load();
    return RegWriteValue(nullptr, nullptr, kDeviceKeyValueId, REG_BINARY, found, kDeviceKeySize, kViewBoth);
}
