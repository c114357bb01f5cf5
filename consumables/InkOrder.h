// Ink ordering as the status window starts it: the thresholds and the
// ordering configuration of the printer's driver, the per-printer threshold
// values of the monitoring key, the test whether an ordering pop-up of the
// printer is on screen, and the start of the driver's ordering program with
// the argument file that carries the printer and its ink levels. The
// printer is that of the record the object is made with (the status
// window's own). One object per evaluation of the status window, on its
// thread.
#pragma once
#include <windows.h>
#include "OrderingConfig.h"
#include "printerstatus/StatusReply.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/RefString.h"

// The background of the ordering buttons and captions, in the ink-order
// dialog and in the status window.
constexpr COLORREF kOrderColour = RGB(255, 204, 0);

class CInkOrder {
public:
    // Reads the ordering program, the ink tank type and the thresholds of
    // the record's printer, which the object keeps.
    explicit CInkOrder(const PrinterInfoSnapshot& printer);
    virtual ~CInkOrder() = default;
    CInkOrder(const CInkOrder&) = delete;
    CInkOrder& operator=(const CInkOrder&) = delete;

    // Writes the first threshold into each "InkOrderLevel_n" that is absent
    // (or -1) in the printer's monitoring key; FALSE when the key does not open.
    BOOL InitOrderLevels(const wchar_t* keyPath);
    // The value of the driver's "InkOrder" subkey of the setup data; TRUE
    // when not empty.
    BOOL GetInkOrderValue(const wchar_t* valueName, const wchar_t* driverName, CRefString& text);
    // "BorderLine" of the driver's ordering key over the thresholds.
    void GetBorderLine(const wchar_t* driverName);
    // Clears "InkOrderDisable" when ordering is on for the driver.
    void SetDisableState(const wchar_t* keyPath);
    // TRUE while the printer's ordering pop-up is open in some process.
    BOOL CheckPopupState(const wchar_t* keyPath);
    // Starts the ordering program for the inks of the record: FALSE when
    // ordering is off or the start failed; TRUE when started, or when the
    // driver names no program (nothing is started).
    BOOL CallInkOrder(const StatusReplyRecord& record, int threshold);

    const CRefString& GetInkTankType() const { return m_inkTankType; }
    const CRefString& GetOrderProgram() const { return m_orderProgram; }
    BOOL IsOrderEnabled() const { return m_orderEnabled; }
    int GetThreshold(int index) const { return index >= 0 && index < kThresholdCount ? m_thresholds[index] : -1; }

    // The argument text of the ordering program for a record and a mode,
    // with its lines as the program reads them.
    static CRefString OrderArguments(const wchar_t* mode, const wchar_t* printerName, const wchar_t* driverName,
                                     const wchar_t* modelId, const wchar_t* portName,
                                     const StatusReplyRecord& record);

private:
    const PrinterInfoSnapshot m_printer;
    CRefString m_inkTankType;
    CRefString m_orderProgram;
    BOOL m_orderEnabled = FALSE;
    int m_thresholds[kThresholdCount] = {kDefaultThresholds[0], kDefaultThresholds[1], kDefaultThresholds[2],
                                         kDefaultThresholds[3]};
};

// A value of the driver's "InkOrder" subkey of the setup data found by
// the printer; "" when the key path does not fit 259 characters.
CRefString ReadInkOrderValue(const wchar_t* printerName, const wchar_t* driverName, const wchar_t* valueName);
// The caption of the ordering buttons that the driver sets, "" when none.
CRefString GetCustomBtnWhereToBuy(const wchar_t* driverName);
// The mutex that an open ordering pop-up holds: "/P " + the monitoring
// key's last part + "/M " + the program file's name.
CRefString OrderPopupMutexName(const wchar_t* keyPart, const wchar_t* programName);
// The text after the last backslash, the whole text without one.
CRefString LastPathPart(const wchar_t* path);
