#include "Data.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/GlobalBlock.h"
#include "PrinterInfo.h"
#include "base/StringHelpers.h"

void CDataDevMode::SetDuplex(int value) { static_cast<CData*>(this)->PutDuplexField(value); }

CData::CData(DEVMODEW* record, HANDLE printer, const wchar_t* printerName, const wchar_t* modelName)
    : CDataDevMode(record),
      m_wUiState(0),
      m_bOwnsDevMode(0),
      m_hPrinter(nullptr),
      m_bValid(0),
      m_nPrevColorMode(0),
      m_bAltPrintMode(0),
      m_nSourceProfiles(0),
      m_pSourceProfiles(nullptr),
      m_nPrinterProfiles(0),
      m_pPrinterProfiles(nullptr) {
    m_szPrinterName[0] = 0;
    if (printer == nullptr) return;
    if (record == nullptr) {
        if (!AllocDevMode()) return;
        m_bOwnsDevMode = 1;
        std::memset(GetWholeDevMode(), 0, kDevModeSize);
    }
    m_hPrinter = printer;

    // The printer's information is asked for once: the names and the stored
    // default record come from the same reply.
    std::unique_ptr<PrinterInfo2> info;
    wchar_t queriedPrinter[kPrinterNameChars] = {};
    wchar_t queriedDriver[kPrinterNameChars] = {};
    if (printerName == nullptr || modelName == nullptr || m_bOwnsDevMode) {
        info.reset(new (std::nothrow) PrinterInfo2(printer));
        if (info == nullptr) return;
    }
    if (printerName == nullptr || modelName == nullptr) {
        const PRINTER_INFO_2W* names = info->get();
        if (names == nullptr) return;
        SafeCopyW(queriedPrinter, kPrinterNameChars, names->pPrinterName != nullptr ? names->pPrinterName : L"");
        SafeCopyW(queriedDriver, kPrinterNameChars, names->pDriverName != nullptr ? names->pDriverName : L"");
    }
    SafeCopyW(m_szPrinterName, kPrinterNameChars, printerName != nullptr ? printerName : queriedPrinter);
    SetModelName(modelName != nullptr ? modelName : queriedDriver);

    // The file names first: the registry store takes the data file from them
    // rather than asking the print subsystem again.
    Flnx().Init(m_szPrinterName, GetModelNamePtr(), printer);
    wchar_t dataFile[MAX_PATH] = {};
    Flnx().GetDataFilePath(dataFile, MAX_PATH);
    Reg().InitWithDataFile(m_szPrinterName, GetModelNamePtr(), printer, dataFile);

    if (m_bOwnsDevMode && !InitOwnedDevMode(*info)) {
        FreeDevMode();
        return;
    }
    m_bValid = 1;
}

// FreeDevMode clears the record pointers, so a record freed by a failed
// construction is not freed again here.
CData::~CData() {
    if (m_bOwnsDevMode) FreeDevMode();
    FreeLockedBlock(m_pSourceProfiles);
    FreeLockedBlock(m_pPrinterProfiles);
}

int CData::IsValid() { return m_bValid; }

HANDLE CData::GetPrinterHandle() { return m_hPrinter; }

wchar_t* CData::GetPrinterName() { return m_szPrinterName; }

void CData::SetPrinterName(const wchar_t* name) {
    if (name != nullptr) SafeCopyW(m_szPrinterName, kPrinterNameChars, name);
}

void CData::SetUiState(int state) { m_wUiState = static_cast<WORD>(state); }

int CData::GetUiState() { return m_wUiState; }

int CData::QueryPrinterNames(wchar_t* printerName, size_t printerCount, wchar_t* driverName, size_t driverCount) {
    if (printerName == nullptr || driverName == nullptr) return 0;
    PrinterInfo2 info(m_hPrinter);
    if (info.get() == nullptr) return 0;
    SafeCopyW(printerName, printerCount, info.get()->pPrinterName != nullptr ? info.get()->pPrinterName : L"");
    SafeCopyW(driverName, driverCount, info.get()->pDriverName != nullptr ? info.get()->pDriverName : L"");
    return 1;
}

// The printer's stored default is taken whole only when it is this
// driver's record for this very driver; anything else gets the model's
// default.
int CData::InitOwnedDevMode(const PrinterInfo2& info) {
    const PRINTER_INFO_2W* printer = info.get();
    if (printer != nullptr && printer->pDevMode != nullptr && printer->pDriverName != nullptr &&
        info.BytesFrom(printer->pDevMode) >= kDevModeSize && IsDriverOwnDevMode(printer->pDevMode, printer->pDriverName)) {
        std::memcpy(GetWholeDevMode(), printer->pDevMode, kDevModeSize);
        return 1;
    }
    return GetOrgDevMode();
}

int CData::ResetToPrinterDefault() {
    const PrinterInfo2 info(m_hPrinter);
    return InitOwnedDevMode(info);
}

void CData::PutDuplexField(int value) {
    ChangeDuplexFlags(dmflags::duplex::kOn, value == DMDUP_VERTICAL || value == DMDUP_HORIZONTAL ? 1 : 0);
    CDevMode::SetDuplex(value);
}
