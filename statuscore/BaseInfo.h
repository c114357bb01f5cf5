// The process-wide printer information that an export fills once per call,
// and the model's profile integers beside it.
#pragma once
#include <windows.h>
#include "FuncTrace.h"
#include "RefString.h"

// The printer information as one caller saw it, copied under its lock.
struct PrinterInfoSnapshot {
    CRefString printerName;
    CRefString driverName;
    CRefString portName;
    CRefString modelId;
    CRefString profile;
    CRefString resDllPath;
    CRefString bmpDllPath;
    CRefString currentUserKey;
    CRefString installPath;
    CRefString qtmDriverKey;
    CRefString utilityDllPath;
    int state = -1;
    bool IsEnable() const { return state >= 0; }
};

// Tests only: called on the setting thread of every
// CBaseInfo::SetPrinterInformation with the printer's name: LookedUp once
// its look-ups are done, just before it takes the lock to copy them in
// (not on a road that ends before the look-ups); Set once it let the lock
// go, before it returns. Null for none; answers the one it replaced.
enum class PrinterInfoStage { LookedUp, Set };
using PrinterInfoSeam = void (*)(PrinterInfoStage stage, const wchar_t* printerName);
PrinterInfoSeam SetPrinterInfoSeam(PrinterInfoSeam seam);

// Threads: any caller's thread may set or read it. m_lock guards every
// field. SetPrinterInformation looks everything up before it takes the
// lock (the look-ups open the printer and ask its print server) and holds
// it only to copy in what it found, so a reader that copies under it
// (Snapshot) never sees a half-written record nor waits for another
// printer's server. The plain getters are for code that runs while no
// other thread sets it.
class CBaseInfo {
public:
    CBaseInfo() { m_lock.Init(); }
    // Closes the shared-map handle and ends its registry-broker session.
    virtual ~CBaseInfo();
    CBaseInfo(const CBaseInfo&) = delete;
    CBaseInfo& operator=(const CBaseInfo&) = delete;

    // -1 not usable, 0 usable, 1 usable with a resource library. Empty
    // profile and resource library texts are looked up; `created` (may be
    // null) tells whether the printer's monitoring key was made now. `set`
    // (may be null) receives the record as this call left it, copied under
    // the same hold of the lock: another thread's printer may be set the
    // moment after, so a caller works from this copy.
    int SetPrinterInformation(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                              const wchar_t* modelId, const wchar_t* profile, const wchar_t* resourceLibrary,
                              int* created, PrinterInfoSnapshot* set = nullptr);
    // Ends the registry-broker session that SetPrinterInformation holds
    // for the information (one at most, begun again by its next call);
    // sessions of others stay open.
    void EndSession();
    // Both wait for a SetPrinterInformation copying in what it found.
    bool IsEnablePrnInfo() const { return GetState() >= 0; }
    int GetState() const;

    PrinterInfoSnapshot Snapshot() const;

    const CRefString& GetPrinterName() const { return m_printerName; }
    const CRefString& GetDriverName() const { return m_driverName; }
    const CRefString& GetPortName() const { return m_portName; }
    const CRefString& GetModelID() const { return m_modelId; }
    const CRefString& GetProfile() const { return m_profile; }
    const CRefString& GetResDllPath() const { return m_resDllPath; }
    const CRefString& GetBmpDllPath() const { return m_bmpDllPath; }
    const CRefString& GetCurrentUserKey() const { return m_currentUserKey; }
    const CRefString& GetInstallPath() const { return m_installPath; }
    const CRefString& GetQtmDriverKey() const { return m_qtmDriverKey; }
    const CRefString& GetUtilityDllPath() const { return m_utilityDllPath; }

private:
    int SetAndCopy(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* portName,
                   const wchar_t* modelId, const wchar_t* profile, const wchar_t* resourceLibrary, int* created,
                   PrinterInfoSnapshot* set);
    void CopyUnderLock(PrinterInfoSnapshot& copy) const;

    CRefString m_printerName;
    CRefString m_driverName;
    CRefString m_portName;
    CRefString m_modelId;
    CRefString m_profile;
    CRefString m_resDllPath;
    CRefString m_bmpDllPath;
    CRefString m_currentUserKey;
    CRefString m_installPath;
    CRefString m_qtmDriverKey;
    CRefString m_utilityDllPath;
    int m_state = -1;
    bool m_holdsSession = false;
    mutable CCritSect m_lock;
};

// Threads: an export fills it on the caller's thread before it starts any
// worker; workers only read it.
struct StatusProfileValues {
    // Built when the library loads; reads the user's trace switch too.
    StatusProfileValues();

    int rememberedStatus = -1;   // kept by the status export between calls
    int inkColorCount = 4;       // "INKCOLORNUM"
    int setupUtility = 0;        // "SetupUtility"
    int language = 0;            // "Language"
    int remoteCommand = 0;       // "SendRScommand"
    int commErrQuietTime = 0;    // "CommErrDisableTime", milliseconds
    int maintenanceTanks = 0;    // "MaintenanceTankNum"
    int isNT = 0;
    int inkTankView = 0;         // "InkTankViewCtrl"
    CBaseInfo printerInfo;
};

StatusProfileValues& StatusProfile();
