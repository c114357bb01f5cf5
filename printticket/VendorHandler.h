// The vendor handler: the provider's bridge to the settings model for one
// provider call. It keeps the printer handle and a private copy of the
// caller's DEVMODE, builds the settings object from them on first use and
// owns, made on first use, what the keyword handlers of the call share:
// the query objects, the display names and the settings query utilities.
// Used by one call on one thread.
#pragma once
#include <windows.h>

#include <memory>

#include "resourcelibs/DriverResources.h"
#include "KeywordTables.h"
#include "QueryUtilities.h"

class CData;

class IOemHandler {
public:
    virtual ~IOemHandler() = default;
    // A size of 0 with no record stores nothing; the handle is kept always.
    virtual HRESULT Init(HANDLE printer, DWORD size, const DEVMODEW* devMode) = 0;
    // 1016 while settings exist or can be built, else 0.
    virtual DWORD GetDevmodeSize() = 0;
    virtual HRESULT CopyDevmode(DWORD size, void* destination) = 0;
    // The printer's stored DEVMODE in a process-heap block the caller frees
    // with HeapFree.
    virtual HRESULT GetPrinterDevmode(DWORD* size, BYTE** block) = 0;
    virtual HRESULT MergeDevmode(const DEVMODEW* devMode) = 0;
    virtual DWORD GetDevmodeFlags() = 0;
    virtual DWORD GetShimOptions() = 0;
};

class CVXInkHandler : public IOemHandler {
public:
    CVXInkHandler() = default;
    ~CVXInkHandler() override;
    CVXInkHandler(const CVXInkHandler&) = delete;
    CVXInkHandler& operator=(const CVXInkHandler&) = delete;

    HRESULT Init(HANDLE printer, DWORD size, const DEVMODEW* devMode) override;
    DWORD GetDevmodeSize() override;
    HRESULT CopyDevmode(DWORD size, void* destination) override;
    HRESULT GetPrinterDevmode(DWORD* size, BYTE** block) override;
    HRESULT MergeDevmode(const DEVMODEW* devMode) override;
    DWORD GetDevmodeFlags() override;
    DWORD GetShimOptions() override;

    // What the keyword handlers reach through the vendor handler; each is
    // made on first use and S_OK once it exists.
    HRESULT GetSettings(CData** settings = nullptr);
    HRESULT GetQueryPrintTicket(CVXInkQueryPrintTicket** query);
    HRESULT GetQueryMatching(CVXInkQueryMatching** query);
    HRESULT GetResources(CVXRes** names);
    HRESULT GetBinUtility(CVXInkBinUtility** utility);
    HRESULT GetPaperSizeUtility(CVXInkPaperSizeUtility** utility);
    HRESULT GetMediaUtility(CVXInkMediaUtility** utility);

    HANDLE printer() const { return m_hPrinter; }

private:
    HRESULT EnsureSettings();
    template <class Utility>
    HRESULT GetUtility(std::unique_ptr<Utility>& field, Utility** out);

    std::unique_ptr<CVXInkQueryPrintTicket> m_pQueryPrintTicket;
    std::unique_ptr<CVXInkQueryMatching> m_pQueryMatching;
    CData* m_pSettings = nullptr;  // destroyed with DeletePrinterData
    std::unique_ptr<CVXRes> m_pResources;
    std::unique_ptr<CVXInkBinUtility> m_pBinUtility;
    std::unique_ptr<CVXInkPaperSizeUtility> m_pPaperSizeUtility;
    std::unique_ptr<CVXInkMediaUtility> m_pMediaUtility;
    HANDLE m_hPrinter = nullptr;  // the caller's; never opened or closed here
    DWORD m_dwDevModeSize = 0;    // the size the caller gave
    std::unique_ptr<BYTE[]> m_pDevMode;
    // The stored record was refused when the settings were first built:
    // the whole call then answers as the first operation did.
    bool m_bRefused = false;
};

// The printer's stored DEVMODE (dmSize + dmDriverExtra bytes, within what
// the spooler handed back) copied into a block of allocate; null when the
// printer has none or it cannot be read.
BYTE* CopyPrinterDevMode(HANDLE printer, DWORD* size, void* (*allocate)(size_t));
