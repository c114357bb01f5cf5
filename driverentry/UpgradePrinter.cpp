// DrvUpgradePrinter: the printer's keys, items and files made anew for the
// installed driver, and its stored default record brought to this driver.
#include <cwchar>

#include "base/GlobalBlock.h"
#include "PrinterInterface.h"
#include "base/Owners.h"
#include "base/StringHelpers.h"
#include "settings/Data.h"
#include "settings/PrinterInfo.h"
#include "modeldata/CfgDatFlags.h"

using namespace cfgflags;

namespace {

// Values the record's and the model's bits named here must keep.
static_assert(cfgflags::model_features::kSilentSetting == 0x3000000);

constexpr wchar_t kPrinterTree[] = L"SOFTWARE\\VEXOR\\PRINTER\\";
constexpr wchar_t kCbtEnable[] = L"CBT Enable";
constexpr int kKtxResourceFile = 29;

// Items are written in both registry views and read in the caller's own.
bool WriteItem(CData& data, RegValueId id, DWORD type, const void* value, DWORD size) {
    return data.RegWriteValue(nullptr, nullptr, id, type, value, size, kViewBoth) == ERROR_SUCCESS;
}

bool WriteItem(CData& data, RegValueId id, DWORD value) { return WriteItem(data, id, REG_DWORD, &value, sizeof value); }

// The bytes an item holds; 0 when it cannot be read.
DWORD ItemBytes(CData& data, RegValueId id, void* buffer, DWORD size) {
    return data.RegReadValue(nullptr, nullptr, id, buffer, &size, kViewDefault) == ERROR_SUCCESS ? size : 0;
}

void WriteModelItems(CData& data) {
    if (data.TestModelFeatures(model_features::kCbtEnable)) {
        const DWORD on = 1;
        data.SetPrinterDataValue(data.GetPrinterHandle(), kCbtEnable, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                                 sizeof on);
    }
    if (data.TestModelFeatures(model_features::kSilentSetting))
        WriteItem(data, kRegSilent, data.TestModelFeatures(model_features::kSilentDefault) ? 1 : 0);
    const bool feedA = data.TestModelCapabilities(model_capabilities::kPlatenA | model_capabilities::kPlatenB) != 0,
               feedB = data.TestModelCapabilities(model_capabilities::kToolKind5A | model_capabilities::kToolKind5B) != 0;
    if (feedA || feedB)
        WriteItem(data, kRegPlatenInf,
                  (feedA && data.TestModelCapabilities(model_capabilities::kPlatenB) ? 1 : 0) +
                      (feedB && data.TestModelCapabilities(model_capabilities::kToolKind5B) ? 2 : 0));
    if (data.TestModelHardware(model_hardware::kCutterInfo | model_hardware::kCutterDefault)) {
        DWORD cutter = 0;
        if (ItemBytes(data, kRegCutterInfo, &cutter, sizeof cutter) <= 1)
            WriteItem(data, kRegCutterInfo, data.TestModelHardware(model_hardware::kCutterDefault) ? 1 : 0);
    }
    DWORD previewOff = 0, size = sizeof previewOff;
    if (data.RegReadPortValue(kRegPrintPreviewOff, &previewOff, &size, kViewDefault) != ERROR_SUCCESS || size < 2) {
        const DWORD on = 1;
        data.RegWritePortValue(kRegPrintPreviewOff, &on, sizeof on, kViewBoth);
    }
}

}  // namespace

bool SetUpPrinterKeys(const wchar_t* driverName, CData& data) {
    wchar_t keyPath[520] = {}, base[520] = {}, folder[MAX_PATH] = {};
    SafeFormatW(keyPath, 520, L"%s%s", kPrinterTree, driverName);
    SafeFormatW(base, 520, L"%s\\", keyPath);
    data.GetDevmodeNamePath(folder, MAX_PATH);
    // Everyone may change the key's values, not its access rights (the
    // registry store's rule for the keys it opens to everyone).
    int made = data.CreatePrinterKey(base, kViewBoth);
    made &= data.Reg().CreateKeyWithAclViews(keyPath, data.GetPrinterName(), kViewBoth, kRouteDirect);

    // Without the folder there is no path to give the programs.
    wchar_t kept[MAX_PATH] = {};
    if (folder[0] != 0 && ItemBytes(data, kRegVxFilesPath, kept, sizeof kept) < 2) {
        wchar_t path[MAX_PATH] = {};
        SafeFormatW(path, MAX_PATH, L"%s\\", folder);
        WriteItem(data, kRegVxFilesPath, REG_SZ, path, static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t)));
    }
    return made == 1;
}

bool WriteKtxParamFileItem(CData& data) {
    wchar_t name[MAX_PATH] = {};
    if (!data.GetDriverFileName(kKtxResourceFile, name, MAX_PATH)) return false;
    const DWORD size = static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t));
    bool ok = true;
    for (int view : {kView64, kView32})
        ok = data.RegWriteUserValue(nullptr, nullptr, kRegKtxParamFile, REG_SZ, name, size, view) == ERROR_SUCCESS && ok;
    return ok;
}

bool RefreshPrinterSettings(HANDLE printer) {
    CData* data = NewPrinterData(nullptr, printer, nullptr, nullptr);
    if (data == nullptr) return false;
    wchar_t driverName[kDriverNameChars], dataFile[MAX_PATH];
    QueryDriverName(printer, driverName);
    if (!QueryDriverDataFile(printer, dataFile)) {
        DeletePrinterData(data);
        return false;
    }
    SetUpPrinterKeys(driverName, *data);
    WriteKtxParamFileItem(*data);
    WriteModelItems(*data);
    // Both files are made with their defaults when missing; the watermark
    // table is read only when it is not in memory yet.
    data->CUcf::EnsureLoaded();
    data->CWat::GetTable();
    DeletePrinterData(data);
    return true;
}

bool UpdateDefaultDevMode(HANDLE printer) {
    PRINTER_INFO_2W* info = QueryPrinterInfo2(printer);
    if (info == nullptr) return false;
    bool ok = false;
    if (info->pDevMode != nullptr) {
        CData* data = NewPrinterData(nullptr, printer, nullptr, nullptr);
        if (data != nullptr && data->MergeDevMode(info->pDevMode, printer)) {
            info->pDevMode = data->GetPublicDevMode();
            SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info), 0);
            ok = true;
        }
        DeletePrinterData(data);
    }
    FreeLockedBlock(info);
    return ok;
}

extern "C" BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo) {
    PrinterOwner printer;
    PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    const auto* info = reinterpret_cast<const DriverUpgradeInfo1*>(upgradeInfo);
    if (level != 1 || info == nullptr || info->pPrinterName == nullptr ||
        !OpenPrinterW(info->pPrinterName, printer.put(), &access)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return RefreshPrinterSettings(printer.get()) && UpdateDefaultDevMode(printer.get()) ? TRUE : FALSE;
}
