// The factory of status objects: parses a reply, finds its status number
// and status row, adjusts the buttons, and decides the trouble-shooting
// choice. Short-lived: made by an export or the status window for one
// status, used by one thread.
#pragma once
#include <windows.h>
#include "StatusReply.h"
#include "StatusTables.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/RefString.h"

class CPrinterStatus;

// Trouble-shooting kinds of a status.
enum TroubleShootType {
    TROUBLESHOOT_TYPE_NONE = 0,
    TROUBLESHOOT_TYPE_WEB = 1,  // not produced here
    TROUBLESHOOT_TYPE_PAGE = 2,
    TROUBLESHOOT_TYPE_UTILITY = 3,
    TROUBLESHOOT_TYPE_WINDOW = 4,
    TROUBLESHOOT_TYPE_SETUP = 5,
    TROUBLESHOOT_TYPE_PAPERJAM = 6,
};

// What the trouble-shooting button of a status offers.
struct TroubleDialogInfo {
    DWORD type = TROUBLESHOOT_TYPE_NONE;
    CRefString text;
    HRSRC resource = nullptr;  // the page's RCDATA in the language resource library
    WORD utilityParam = 0;
};

// First trouble-shooting page resource; the status's trouble number is added.
constexpr int kTroublePageResourceBase = 11010;

// The model's profile path that the trouble-shooting look-up reads, and
// whether a program opens HTML pages.
class CHtmlPage {
public:
    // Null or empty switches the trouble-shooting look-up off; returns 1.
    int SetPath(const wchar_t* profilePath);
    const CRefString& GetProfilePath() const { return m_profilePath; }
    int HasHtmlHandler() const { return m_htmlHandler; }

protected:
    CRefString m_profilePath;
    int m_htmlHandler = 0;
};

class CStatusInfo : public CHtmlPage {
public:
    CStatusInfo() = default;
    virtual ~CStatusInfo() = default;
    CStatusInfo(const CStatusInfo&) = delete;
    CStatusInfo& operator=(const CStatusInfo&) = delete;

    int SetProfilePath(const wchar_t* profilePath) { return SetPath(profilePath); }
    // The printer whose statuses it makes, for an owner that keeps that
    // printer's record (the status window); without it, the process-wide
    // record as it is at each use.
    void SetPrinter(const PrinterInfoSnapshot& printer);

    // A new status object for a reply of the channel, or for the given
    // status number (0: the reply's); null when the reply cannot be parsed
    // or no status row fits. The caller deletes it.
    CPrinterStatus* CreateStatusObject(DWORD channelId, const BYTE* reply, int length, int statusNumber, int remote,
                                       int callerValue);

    // 1 parsed into the record, 0 not.
    static int ConvertStatusInfo(StatusReplyRecord* record, const BYTE* reply, int length);
    static int ConvertAsciiStatus(StatusReplyRecord* record, const BYTE* reply, int length);
    static int ConvertBinaryStatus(StatusReplyRecord* record, const BYTE* reply, int length);
    // The status number of a parsed record, 0 when no row of the status
    // codes matches. `inkCount` is the printer's ink colour count.
    static WORD GetStatusNo(const StatusReplyRecord* record, int inkCount);
    // The row of the status information, or -1.
    static int SearchStatusInfo(int form, int statusNumber);
    // The reply form the channel delivers; 0 for a channel outside the list.
    static int ReplyFormOf(DWORD channelId);
    // 1 when the print subsystem has the printer working offline.
    static int CheckPrinterOffline(const wchar_t* printerName);

    void SetTroubleDialogInfo(const StatusClassInfo& row, TroubleDialogInfo& info);

private:
    PrinterInfoSnapshot Printer() const;

    PrinterInfoSnapshot m_printer;
    bool m_hasPrinter = false;
};
