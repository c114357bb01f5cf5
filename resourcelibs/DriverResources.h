// The driver's resource libraries, each opened as a data file by its full
// path in the printer driver folder: the language-dependent user-interface
// library, the common library and the PrintTicket library. CVXRes owns the
// three and, while it lives, registers the control classes on the first.
#pragma once
#include <windows.h>

#include "base/Owners.h"

class CRes {
public:
    CRes() = default;
    virtual ~CRes();
    CRes(const CRes&) = delete;
    CRes& operator=(const CRes&) = delete;

    // Loads path as a data file; a failed load leaves the module null and
    // keeps the path.
    void Open(const wchar_t* path);
    HMODULE GetModule() const { return m_module.get(); }
    const wchar_t* GetPath() const { return m_pszPath; }

protected:
    // Which file a subclass stands for, found through the driver data file.
    using PathRule = int (*)(class CFlnx& flnx, HANDLE printer, wchar_t* out);
    void OpenFor(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer, PathRule rule);

    ModuleOwner m_module;
    wchar_t* m_pszPath = nullptr;  // global memory of 260 characters
};

class CVXDependLangRes : public CRes {
public:
    CVXDependLangRes(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer);
    ~CVXDependLangRes() override = default;
};

class CVXCommonRes : public CRes {
public:
    CVXCommonRes(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer);
    ~CVXCommonRes() override = default;
};

class CVXPrintTicketRes : public CRes {
public:
    CVXPrintTicketRes(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer);
    ~CVXPrintTicketRes() override = default;
};

class CVXResControl {
public:
    CVXResControl(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer);
    virtual ~CVXResControl();
    CVXResControl(const CVXResControl&) = delete;
    CVXResControl& operator=(const CVXResControl&) = delete;

protected:
    CVXDependLangRes* m_pDependLangRes;
    CVXCommonRes* m_pCommonRes;
    CVXPrintTicketRes* m_pPrintTicketRes;
};

// Bases that name the features reading resources; each points at one of
// the objects CVXResControl owns.
class CVXPropDlg {
public:
    virtual ~CVXPropDlg() = default;
    CRes* m_pPropDlgRes = nullptr;
};
class CCustomCtrl {
public:
    virtual ~CCustomCtrl();
    CRes* m_pCustomCtrlRes = nullptr;
};
class CUIKTX {
public:
    virtual ~CUIKTX() = default;
    CRes* m_pUiktxRes = nullptr;
    INT32 m_nUiktxValue = 0;
};
class CStampMark {
public:
    virtual ~CStampMark() = default;
    CRes* m_pStampMarkRes = nullptr;
};
class CHelpString {
public:
    virtual ~CHelpString() = default;
    CRes* m_pHelpStringRes = nullptr;
};

class CVXRes : public CVXResControl,
               public CVXPropDlg,
               public CCustomCtrl,
               public CUIKTX,
               public CStampMark,
               public CHelpString {
public:
    CVXRes(const wchar_t* printerName, const wchar_t* modelName, HANDLE printer);
    ~CVXRes() override = default;

    HMODULE GetDependLangModule() const;
    HMODULE GetCommonModule() const;
    HMODULE GetPrintTicketModule() const;

    // PrintTicket display names: the length loaded (at most 259 characters
    // and the terminator, whatever size says), 0 for a value not listed.
    int GetCollateString(int value, wchar_t* buffer, int size);
    int GetDuplexString(int value, wchar_t* buffer, int size);
    int GetColorManagementString(int value, wchar_t* buffer, int size);
    int GetOrientationString(int value, wchar_t* buffer, int size);
    int GetOutputColorString(int value, wchar_t* buffer, int size);
    int GetRenderingIntentString(int value, wchar_t* buffer, int size);
    int GetBorderlessString(int value, wchar_t* buffer, int size);
    int GetDestinationProfileString(int value, wchar_t* buffer, int size);
    int GetOutputQualityString(int value, int labelSet, wchar_t* buffer, int size);
    // Any string of the PrintTicket library, and of the language-dependent
    // library (source, media and paper names; only while the common
    // library is open too), loaded the same way.
    int GetPrintTicketString(UINT id, wchar_t* buffer, int size);
    int GetLanguageString(UINT id, wchar_t* buffer, int size);
};
