#include "BaseInfo.h"
#include "Configuration.h"
#include "FuncTrace.h"
#include "MonitorTargets.h"
#include "Qzkapa.h"
#include "StatusHelpers.h"

namespace {

StatusProfileValues g_statusProfile;

}  // namespace

StatusProfileValues& StatusProfile() { return g_statusProfile; }

StatusProfileValues::StatusProfileValues() : isNT(IsWinNT() ? 1 : 0) { LoadTraceSwitch(); }

CBaseInfo::~CBaseInfo() {
    EndSession();
}

void CBaseInfo::EndSession() {
    CCritSectLock locked(m_lock);
    if (m_holdsSession) QzkapaSessionEnd();
    m_holdsSession = false;
}

int CBaseInfo::GetState() const {
    CCritSectLock locked(m_lock);
    return m_state;
}

PrinterInfoSnapshot CBaseInfo::Snapshot() const {
    CCritSectLock locked(m_lock);
    PrinterInfoSnapshot copy;
    CopyUnderLock(copy);
    return copy;
}

void CBaseInfo::CopyUnderLock(PrinterInfoSnapshot& copy) const {
    copy.printerName = m_printerName;
    copy.driverName = m_driverName;
    copy.portName = m_portName;
    copy.modelId = m_modelId;
    copy.profile = m_profile;
    copy.resDllPath = m_resDllPath;
    copy.bmpDllPath = m_bmpDllPath;
    copy.currentUserKey = m_currentUserKey;
    copy.installPath = m_installPath;
    copy.qtmDriverKey = m_qtmDriverKey;
    copy.utilityDllPath = m_utilityDllPath;
    copy.state = m_state;
}

int CBaseInfo::SetPrinterInformation(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                                     const wchar_t* modelId, const wchar_t* profile, const wchar_t* resourceLibrary,
                                     int* created, PrinterInfoSnapshot* set) {
    CCritSectLock locked(m_lock);
    const int state = SetUnderLock(printerName, driverName, portName, modelId, profile, resourceLibrary, created);
    if (set) CopyUnderLock(*set);
    return state;
}

int CBaseInfo::SetUnderLock(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                            const wchar_t* modelId, const wchar_t* profile, const wchar_t* resourceLibrary,
                            int* created) {
    CFuncTrace trace(L"CBaseInfo::SetPrinterInformation");
    m_state = -1;
    if (!HasText(printerName) || !HasText(driverName) || !HasText(portName) || !HasText(modelId)) return m_state;
    m_printerName = printerName;
    m_driverName = driverName;
    m_portName = portName;
    m_modelId = modelId;
    if (!m_holdsSession) {
        const int session = QzkapaSessionBegin(QZKAPA_BY_DRIVER, driverName);
        if (session == -1) return m_state;
        m_holdsSession = session == 1;
    }
    m_state = 0;

    wchar_t text[MAX_PATH];
    if (HasText(profile)) {
        m_profile = profile;
    } else {
        GetProfileFileName(text, MAX_PATH, driverName, modelId, printerName);
        m_profile = text;
        trace.Print(L"ProfileName : %s\n", text);
    }
    if (m_profile.IsEmpty()) return m_state;

    if (HasText(resourceLibrary)) {
        m_resDllPath = resourceLibrary;
        m_state = 1;
    } else {
        ::GetResDllPath(text, MAX_PATH, driverName, modelId, printerName);
        m_resDllPath = text;
        if (!m_resDllPath.IsEmpty()) m_state = 1;
    }

    ::GetBmpDllPath(text, MAX_PATH, driverName, modelId, printerName);
    m_bmpDllPath = text;
    trace.Print(L"BmpResName : %s\n", text);

    int list = MonitorTargets::Local;
    text[0] = 0;
    GetOrCreateTargetPrnKey(printerName, portName, modelId, &list, text, MAX_PATH, created);
    m_currentUserKey = text;
    trace.Print(L"CurrentUserKey : %s\n", text);

    ::GetInstallPath(text, MAX_PATH, driverName, modelId, printerName);
    m_installPath = text;
    trace.Print(L"InstallPath : %s\n", text);

    m_qtmDriverKey = QtmDriverKey(driverName);
    trace.Print(L"QtmDriverKey : %s\n", m_qtmDriverKey.GetString());

    // Without an install folder the utility library would be looked for
    // from the current drive's root: no path then.
    m_utilityDllPath.Empty();
    if (!m_installPath.IsEmpty()) {
        m_utilityDllPath = m_installPath;
        if (m_installPath[m_installPath.GetLength() - 1] != L'\\') m_utilityDllPath += L"\\";
        GetPrivateProfileStringW(modelId, L"UTILITY", L"", text, MAX_PATH, m_profile);
        m_utilityDllPath += text;
    }
    trace.Print(L"UtilityDllName : %s\n", m_utilityDllPath.GetString());
    return m_state;
}
