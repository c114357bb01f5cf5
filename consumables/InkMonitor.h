// The starter of the low-ink monitor, an outside program named per driver
// that tells the user about one ink that runs low or has run out: started
// at most once per printer and ink, with an argument file, and remembered
// per ink under the printer's monitoring key. The status window decides
// which inks need it; this object lives for one of its evaluations.
#pragma once
#include <windows.h>
#include "statuscore/RefString.h"

class CInkMonitor {
public:
    // For the printer whose monitoring key (below HKEY_CURRENT_USER) this
    // is: the status window's own.
    explicit CInkMonitor(const wchar_t* monitoringKey) : m_monitoringKey(monitoringKey ? monitoringKey : L"") {}

    // TRUE when the monitor program was started; FALSE when it was not
    // needed, not allowed or failed to start. `kind` is "L" (low) or "E"
    // (ended).
    BOOL InkMonitorExec(const CRefString& printerName, const CRefString& driverName, const CRefString& portName,
                        const CRefString& modelId, const CRefString& kind, DWORD inkIndex);
    // Whether the ink's values allow a start.
    BOOL PopupCheck(const CRefString& printerName, const CRefString& kind, DWORD inkIndex);

    DWORD m_inkIndex = 0;  // the ink of the last call

private:
    const CRefString m_monitoringKey;
};

// A copy with every backslash turned into a slash.
CRefString ReplaceBackslashes(const wchar_t* text);
// The single-instance mutex of a printer's and an ink's pop-up: the
// printer name through ReplaceBackslashes, then the ink's text.
CRefString InkMutexName(const wchar_t* printerName, const wchar_t* inkText);
// The key "<monitoring key>\IC_JP\PopupInk<ink>" of HKEY_CURRENT_USER.
CRefString PopupInkKeyPath(const wchar_t* monitoringKey, const wchar_t* inkText);
// "%.2d" of the index.
CRefString InkIndexText(DWORD inkIndex);
