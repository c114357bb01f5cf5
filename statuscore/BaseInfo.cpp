/*
 * Looks up a printer's profile, libraries, install folder and registry key, and keeps them as one
 * record behind m_lock. SetAndCopy checks the names, begins a session if none is held, gathers the
 * look-ups into a local snapshot without the lock, then takes it to copy them in and fill the
 * caller's copy. SetPrinterInformation wraps it so that the test hook runs after the lock is let
 * go. EndSession, which the destructor also calls, gives the session back. One process-wide
 * profile object holds such a record.
 */
#include "BaseInfo.h"
#include "Configuration.h"
#include "FuncTrace.h"
#include "MonitorTargets.h"
#include "Qzkapa.h"
#include "StatusHelpers.h"
#include <atomic>

namespace {

StatusProfileValues g_statusProfile;

// Set by a test between its cases, read by any setting thread.
std::atomic<PrinterInfoSeam> g_infoSeam{nullptr};

}  // namespace

PrinterInfoSeam SetPrinterInfoSeam(PrinterInfoSeam seam) { return g_infoSeam.exchange(seam); }

StatusProfileValues& StatusProfile() { return g_statusProfile; }

StatusProfileValues::StatusProfileValues() : isNT(IsWinNT() ? 1 : 0) { LoadTraceSwitch(); }

CBaseInfo::~CBaseInfo() {
    EndSession();
}

void CBaseInfo::EndSession() {
    CCritSectLock locked(m_lock);
    // Clearing m_holdsSession makes a second call do nothing and lets the next
    // SetPrinterInformation begin a session again.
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

// Takes no lock itself, so the caller must hold m_lock. A new field has to be added here as well
// as in the copying at the end of SetAndCopy, or snapshots miss it.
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
    const int state = SetAndCopy(printerName, driverName, portName, modelId, profile, resourceLibrary, created, set);
    if (const PrinterInfoSeam seam = g_infoSeam.load()) seam(PrinterInfoStage::Set, printerName ? printerName : L"");
    return state;
}

int CBaseInfo::SetAndCopy(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                          const wchar_t* modelId, const wchar_t* profile, const wchar_t* resourceLibrary, int* created,
                          PrinterInfoSnapshot* set) {
    CFuncTrace trace(L"CBaseInfo::SetPrinterInformation");
    if (!HasText(printerName) || !HasText(driverName) || !HasText(portName) || !HasText(modelId)) {
        CCritSectLock locked(m_lock);
        // Only the state changes: the names and paths of the printer set before stay in the
        // record, and so in the copy handed out.
        m_state = -1;
        if (set) CopyUnderLock(*set);
        return m_state;
    }
    {
        // Once per process, before the look-ups that read through it.
        CCritSectLock locked(m_lock);
        // Tested and begun under one hold of the lock, so two threads cannot both begin a session.
        // Only a result of 1 is held; -1 ends the call, and after another value the next call
        // tries again.
        if (!m_holdsSession) {
            const int session = QzkapaSessionBegin(QZKAPA_BY_DRIVER, driverName);
            if (session == -1) {
                m_printerName = printerName;
                m_driverName = driverName;
                m_portName = portName;
                m_modelId = modelId;
                m_state = -1;
                if (set) CopyUnderLock(*set);
                return m_state;
            }
            m_holdsSession = session == 1;
        }
    }

    // Each look-up may open the printer and ask its print server, and the
    // key's creation walks every monitored printer: all of it is done
    // before the lock is taken, which only copies in what was found.
    PrinterInfoSnapshot found;
    found.state = 0;
    wchar_t text[MAX_PATH];
    if (HasText(profile)) {
        found.profile = profile;
    } else {
        GetProfileFileName(text, MAX_PATH, driverName, modelId, printerName);
        found.profile = text;
        trace.Print(L"ProfileName : %s\n", text);
    }
    // Without a profile the look-ups below are skipped and created is not written, yet the state
    // becomes 0, which still counts as usable.
    const bool whole = !found.profile.IsEmpty();
    if (whole) {
        if (HasText(resourceLibrary)) {
            found.resDllPath = resourceLibrary;
            found.state = 1;
        } else {
            ::GetResDllPath(text, MAX_PATH, driverName, modelId, printerName);
            found.resDllPath = text;
            if (!found.resDllPath.IsEmpty()) found.state = 1;
        }

        ::GetBmpDllPath(text, MAX_PATH, driverName, modelId, printerName);
        found.bmpDllPath = text;
        trace.Print(L"BmpResName : %s\n", text);

        int list = MonitorTargets::Local;
        // Keeps the bitmap path from the look-up before from being taken for the key if the call
        // writes nothing.
        text[0] = 0;
        GetOrCreateTargetPrnKey(printerName, portName, modelId, &list, text, MAX_PATH, created);
        found.currentUserKey = text;
        trace.Print(L"CurrentUserKey : %s\n", text);

        ::GetInstallPath(text, MAX_PATH, driverName, modelId, printerName);
        found.installPath = text;
        trace.Print(L"InstallPath : %s\n", text);

        found.qtmDriverKey = QtmDriverKey(driverName);
        trace.Print(L"QtmDriverKey : %s\n", found.qtmDriverKey.GetString());

        // Without an install folder the utility library would be looked for
        // from the current drive's root: no path then.
        if (!found.installPath.IsEmpty()) {
            found.utilityDllPath = found.installPath;
            if (found.installPath[found.installPath.GetLength() - 1] != L'\\') found.utilityDllPath += L"\\";
            GetPrivateProfileStringW(modelId, L"UTILITY", L"", text, MAX_PATH, found.profile);
            found.utilityDllPath += text;
        }
        trace.Print(L"UtilityDllName : %s\n", found.utilityDllPath.GetString());
    }
    if (const PrinterInfoSeam seam = g_infoSeam.load()) seam(PrinterInfoStage::LookedUp, printerName);

    // Held until the return, so the record and the caller's copy agree. If two threads look up at
    // once, the one that gets here last leaves its names in the record, while each caller's set
    // keeps its own.
    CCritSectLock locked(m_lock);
    m_printerName = printerName;
    m_driverName = driverName;
    m_portName = portName;
    m_modelId = modelId;
    m_profile = found.profile;
    // Without a profile the later fields stay as they were.
    if (whole) {
        m_resDllPath = found.resDllPath;
        m_bmpDllPath = found.bmpDllPath;
        m_currentUserKey = found.currentUserKey;
        m_installPath = found.installPath;
        m_qtmDriverKey = found.qtmDriverKey;
        m_utilityDllPath = found.utilityDllPath;
    }
    m_state = found.state;
    if (set) CopyUnderLock(*set);
    return m_state;
}
