/*
 * Holds the driver settings for one printer and the helper objects that work on them. Init only
 * stores the printer and a copy of the caller's DEVMODE; the settings are created and merged at
 * the first request that needs them. Helpers are likewise made on demand, kept, and lent out as
 * plain pointers that the handler continues to own.
 */
#include "VendorHandler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "driverentry/PrinterInterface.h"
#include "settings/Data.h"
#include "settings/PrinterInfo.h"

namespace {

constexpr DWORD kRecordBytes = static_cast<DWORD>(kDriverDevModeBytes);
// The shortest prefix that contains both dmSize and dmDriverExtra; with fewer bytes the record's
// own length cannot be read.
constexpr size_t kHeaderBytes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

void* ProcessHeapBlock(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }

}  // namespace

// Copies the printer's stored record into a block from the given allocator, which the caller then
// owns. The length the record claims must fit the bytes actually returned: 220 plus 1000 needs
// 1220 available. Every failure gives null and a size of 0.
BYTE* CopyPrinterDevMode(HANDLE printer, DWORD* size, void* (*allocate)(size_t)) {
    *size = 0;
    PrinterInfo2 info(printer);
    if (info.get() == nullptr || info.get()->pDevMode == nullptr) return nullptr;
    const DEVMODEW* record = info.get()->pDevMode;
    const size_t available = info.BytesFrom(record);
    if (available < kHeaderBytes) return nullptr;
    const DWORD bytes = static_cast<DWORD>(record->dmSize) + record->dmDriverExtra;
    if (bytes == 0 || bytes > available) return nullptr;
    auto* copy = static_cast<BYTE*>(allocate(bytes));
    if (copy == nullptr) return nullptr;
    std::memset(copy, 0, bytes);
    std::memcpy(copy, record, bytes);
    *size = bytes;
    return copy;
}

CVXInkHandler::~CVXInkHandler() {
    m_pQueryPrintTicket.reset();
    m_pQueryMatching.reset();
    if (m_pSettings != nullptr) DeletePrinterData(std::exchange(m_pSettings, nullptr));
    m_pResources.reset();
    m_pBinUtility.reset();
    m_pPaperSizeUtility.reset();
    m_pMediaUtility.reset();
    m_pDevMode.reset();
}

HRESULT CVXInkHandler::Init(HANDLE printer, DWORD size, const DEVMODEW* devMode) {
    m_hPrinter = printer;
    if (size == 0 && devMode == nullptr) return S_OK;
    // Size and record must be given together or both left out; one without the other is an error.
    if (size == 0 || devMode == nullptr) return E_FAIL;
    m_pDevMode.reset();
    // This keeps the caller's full size even when fewer bytes are copied, so EnsureSettings can
    // compare it with the length in the header.
    m_dwDevModeSize = size;
    // The merge reads a record as far as its own header says and never past
    // the driver's whole record: the copy sits in a zero-filled block of
    // that size, and no more of the caller's bytes are read.
    m_pDevMode.reset(new (std::nothrow) BYTE[kRecordBytes]());
    if (!m_pDevMode) return E_FAIL;
    std::memcpy(m_pDevMode.get(), devMode, std::min(size, kRecordBytes));
    return S_OK;
}

HRESULT CVXInkHandler::EnsureSettings() {
    if (m_pSettings != nullptr) DeletePrinterData(std::exchange(m_pSettings, nullptr));
    // An exception while the settings are being created is turned into a null pointer and so into
    // E_FAIL.
    try {
        m_pSettings = NewPrinterData(nullptr, m_hPrinter, nullptr, nullptr);
    } catch (...) {
        m_pSettings = nullptr;
    }
    if (m_pSettings == nullptr) return E_FAIL;
    if (m_dwDevModeSize == 0 || !m_pDevMode) return S_OK;
    // A record shorter than its own header claims is refused like one the
    // merge refuses.
    const auto* record = reinterpret_cast<const DEVMODEW*>(m_pDevMode.get());
    // The size is checked against the header first, then against the claimed length. A 220-byte
    // record claiming 220 plus 500 bytes would need 720 and is refused.
    const bool whole = m_dwDevModeSize >= kHeaderBytes &&
                       m_dwDevModeSize >= static_cast<DWORD>(record->dmSize) + record->dmDriverExtra;
    if (whole && m_pSettings->MergeDevMode(record, m_hPrinter)) return S_OK;
    DeletePrinterData(std::exchange(m_pSettings, nullptr));
    // Remembers the refusal, so GetSettings fails at once from then on and does not repeat the
    // merge. A failure to create the settings is not remembered and is tried again.
    m_bRefused = true;
    return E_FAIL;
}

HRESULT CVXInkHandler::GetSettings(CData** settings) {
    if (m_pSettings == nullptr && (m_bRefused || EnsureSettings() != S_OK || m_pSettings == nullptr)) return E_FAIL;
    if (settings != nullptr) *settings = m_pSettings;
    return S_OK;
}

DWORD CVXInkHandler::GetDevmodeSize() { return GetSettings() == S_OK ? kRecordBytes : 0; }

HRESULT CVXInkHandler::CopyDevmode(DWORD size, void* destination) {
    if (size == 0 || destination == nullptr) return E_FAIL;
    HRESULT hr = GetSettings();
    if (hr != S_OK) return hr;
    // Copies the smaller of the two sizes: a short destination gets the start of the record, and
    // the excess of a longer one stays untouched.
    std::memcpy(destination, m_pSettings->GetWholeDevMode(), std::min(size, GetDevmodeSize()));
    return S_OK;
}

HRESULT CVXInkHandler::GetPrinterDevmode(DWORD* size, BYTE** block) {
    // The block comes from the process heap, so the caller releases it with HeapFree on that heap.
    if (size == nullptr || block == nullptr) return E_INVALIDARG;
    *block = CopyPrinterDevMode(m_hPrinter, size, &ProcessHeapBlock);
    return *block != nullptr ? S_OK : E_FAIL;
}

HRESULT CVXInkHandler::MergeDevmode(const DEVMODEW* devMode) {
    if (devMode == nullptr) return E_FAIL;
    HRESULT hr = GetSettings();
    if (hr != S_OK) return hr;
    // A refusal here is only reported; unlike in EnsureSettings, the settings are kept.
    return m_pSettings->MergeDevMode(devMode, m_hPrinter) ? S_OK : E_FAIL;
}

DWORD CVXInkHandler::GetDevmodeFlags() {
    if (GetSettings() != S_OK) return 0;
    int flags = 0;
    return m_pSettings->GetModelDefaultFields(&flags) ? static_cast<DWORD>(flags) : 0;
}

DWORD CVXInkHandler::GetShimOptions() { return 0; }

HRESULT CVXInkHandler::GetQueryPrintTicket(CVXInkQueryPrintTicket** query) {
    if (!m_pQueryPrintTicket) m_pQueryPrintTicket.reset(new (std::nothrow) CVXInkQueryPrintTicket);
    if (!m_pQueryPrintTicket) return E_FAIL;
    if (query != nullptr) *query = m_pQueryPrintTicket.get();
    return S_OK;
}

HRESULT CVXInkHandler::GetQueryMatching(CVXInkQueryMatching** query) {
    if (!m_pQueryMatching) m_pQueryMatching.reset(new (std::nothrow) CVXInkQueryMatching);
    if (!m_pQueryMatching) return E_FAIL;
    if (query != nullptr) *query = m_pQueryMatching.get();
    return S_OK;
}

HRESULT CVXInkHandler::GetResources(CVXRes** names) {
    if (!m_pResources) {
        HRESULT hr = GetSettings();
        if (hr != S_OK) return hr;
        const wchar_t* printerName = m_pSettings->GetPrinterName();
        const wchar_t* modelName = m_pSettings->GetModelNamePtr();
        if (printerName == nullptr || *printerName == 0 || modelName == nullptr || m_hPrinter == nullptr)
            return E_FAIL;
        // Kept only when the language-dependent and the common libraries
        // opened; without the PrintTicket library its texts do not load.
        m_pResources.reset(new (std::nothrow) CVXRes(printerName, modelName, m_hPrinter));
        // An object lacking either library is dropped again, so the next call makes a fresh
        // attempt.
        if (m_pResources &&
            (m_pResources->GetDependLangModule() == nullptr || m_pResources->GetCommonModule() == nullptr))
            m_pResources.reset();
        if (!m_pResources) return E_FAIL;
    }
    if (names != nullptr) *names = m_pResources.get();
    return S_OK;
}

template <class Utility>
HRESULT CVXInkHandler::GetUtility(std::unique_ptr<Utility>& field, Utility** out) {
    if (!field) {
        HRESULT hr = GetSettings();
        if (hr != S_OK) return hr;
        // The helper is built on the current settings pointer, which is why the settings must
        // exist first. Later calls return the same object.
        field.reset(new (std::nothrow) Utility(m_pSettings));
        if (!field) return E_FAIL;
    }
    if (out != nullptr) *out = field.get();
    return S_OK;
}

HRESULT CVXInkHandler::GetBinUtility(CVXInkBinUtility** utility) { return GetUtility(m_pBinUtility, utility); }

HRESULT CVXInkHandler::GetPaperSizeUtility(CVXInkPaperSizeUtility** utility) {
    return GetUtility(m_pPaperSizeUtility, utility);
}

HRESULT CVXInkHandler::GetMediaUtility(CVXInkMediaUtility** utility) { return GetUtility(m_pMediaUtility, utility); }
