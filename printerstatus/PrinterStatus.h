// The status object: one status of a printer, as the status window, the
// consumables code and the status exports read it. Used by one thread at
// a time; the window deletes it when the next status replaces it.
#pragma once
#include <windows.h>
#include "StatusInfo.h"

class CPrinterStatus {
public:
    // A valid object when a parsed record is given.
    CPrinterStatus(const StatusReplyRecord* record, const StatusClassInfo& row, const StatusViewRow& view,
                   const TroubleDialogInfo& trouble, int callerValue);
    virtual ~CPrinterStatus() = default;
    CPrinterStatus(const CPrinterStatus&) = delete;
    CPrinterStatus& operator=(const CPrinterStatus&) = delete;

    // 1 and a copy of the 232-byte record when valid, else 0.
    int GetStatusData(StatusReplyRecord* out) const;
    // The job id the printer reports; meaningful only when valid.
    DWORD GetStatusJobID() const;
    // Fills all four fields; returns the type.
    DWORD GetTroubleDialogInfo(TroubleDialogInfo* out) const;
    // The sub-message with the inks it concerns, named as the printer's
    // driver names them; its length, 0 when the string cannot be loaded
    // from the resource module.
    int GetSubMessage(CRefString& text, const wchar_t* printerName) const;

    // 1 when the spooled job's data type holds "EMF"; the printer is named
    // by its name, or by the port name when the name is null.
    static int IsEMFSpool(DWORD jobId, const wchar_t* printerName, const wchar_t* portName);
    // The ink-status address of the first four inks of a record, with the
    // address header when `header` is 1, as the model's profile of the
    // printer's record gives them; empty without a record.
    static void GetInkStatusURL(CRefString& text, const StatusReplyRecord* record, int header,
                                const PrinterInfoSnapshot& printer);
    // The same for the process-wide printer information as it is now.
    static void GetInkStatusURL(CRefString& text, const StatusReplyRecord* record, int header);

    int IsValid() const { return m_valid; }
    const StatusReplyRecord& Record() const { return m_record; }
    const StatusClassInfo& StatusRow() const { return m_row; }
    const StatusViewRow& ViewRow() const { return m_view; }
    int GetRealStatusNo() const { return m_row.realStatusNo; }
    int GetSimpleStatusNo() const { return m_row.simpleStatusNo; }
    int GetNotifyNo() const { return m_row.notifyNo; }
    int GetMessageId() const { return m_row.messageId; }
    int GetSubMessageId() const { return m_row.subMessageId; }
    int GetViewType() const { return m_row.viewType; }
    int GetCallerValue() const { return m_callerValue; }
    int GetSoundId() const { return m_row.soundId; }
    // String ids of the status window's OK and sub button captions (0: no
    // sub button).
    int GetOkCaptionId() const { return m_row.firstButton; }
    int GetSubCaptionId() const { return m_row.secondButton; }
    // The OK button of the cancel captions sends the reset-job command; the
    // status tables give no status this flag.
    int GetResetFlag() const { return m_row.reserved; }
    int OffersTroubleShooting() const { return m_troubleType != TROUBLESHOOT_TYPE_NONE; }

    // The pictures of the status window's message view, read from the view
    // row: the status picture, the animation with its flag, the blinking
    // icon (0: none).
    struct Picture {
        UINT pictureId;
        int animate;
        UINT animationId;
        UINT blinkIconId;
    };
    Picture GetPicture() const {
        return {static_cast<UINT>(m_view.values[0]), m_view.values[1], static_cast<UINT>(m_view.values[2]),
                static_cast<UINT>(m_view.values[3])};
    }

private:
    int m_valid;
    StatusReplyRecord m_record;
    StatusClassInfo m_row;
    StatusViewRow m_view;
    DWORD m_troubleType;
    CRefString m_troubleText;
    HRSRC m_troubleResource;
    WORD m_utilityParam;
    int m_callerValue;
};

// The ink-meter colour of an ink code: 1 black, 2 cyan, 3 magenta,
// 4 yellow, 0 for any other code.
int MapInkTankType(WORD inkCode);

// What the percentage message needs of a status view: its ink values and
// the window that shows the message (none: nothing is shown).
struct PercentMessageView {
    const int* inkValues = nullptr;
    int inkCount = 0;
    HWND messageWindow = nullptr;
};
// The message for the two percentages (-1: not known), or an empty text.
CRefString PercentMessage(const PercentMessageView& view, int first, int second);
void SetPercentMessage(const PercentMessageView& view, int first, int second);
