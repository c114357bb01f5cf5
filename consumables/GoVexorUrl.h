// Addresses asked of the outside web-portal module that a printer's driver
// data file names (GV_GetURLW and GV_freeW), for the model name the data
// file gives. One object per request.
#pragma once
#include <windows.h>
#include "statuscore/RefString.h"

class CGoVexorUrl {
public:
    explicit CGoVexorUrl(const wchar_t* printerName);
    // Frees the address block.
    virtual ~CGoVexorUrl();
    CGoVexorUrl(const CGoVexorUrl&) = delete;
    CGoVexorUrl& operator=(const CGoVexorUrl&) = delete;

    // 0 copied into `out`; 2 the caller's size (bytes) is too small; both
    // set the size to the bytes needed. 1 on any failure.
    int GetGoVexorUrl(wchar_t* out, const wchar_t* additional, int category, DWORD* size);
    // The model name from the driver data file; FALSE when the printer,
    // its driver information or both values are missing.
    BOOL GetModelName();
    // The module beside the driver data file; FALSE when none is named.
    BOOL GetModulePath(CRefString& path);
    // The driver data file that the constructor found; empty when not read.
    const CRefString& GetDriverDataFileName() const { return m_dataFile; }
    const CRefString& GetModelNameText() const { return m_modelName; }

private:
    CRefString m_printerName;
    CRefString m_modelName;
    CRefString m_dataFile;
    HGLOBAL m_address = nullptr;
};
