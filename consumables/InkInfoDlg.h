// The cartridge information dialog: for each of the four slots, what the
// printer reads from the cartridge's chip (production date, cartridge name
// and text from the model's profile, logo judgement) and the ink's icon.
// It asks the printer slot by slot over a command channel of its own.
#pragma once
#include <windows.h>

#include "ChipReplies.h"
#include "statuscore/RefString.h"
#include "statuscore/VqCmdChnl.h"
#include "statusui/DialogBase.h"

constexpr UINT kInkInfoTemplate = 106;

// Dialog items: per slot s the four texts of its row and its ink icon.
enum InkInfoItem {
    kInkInfoDate = 30615,     // + 5s, column A
    kInkInfoName = 30616,     // + 5s, column B
    kInkInfoText = 30618,     // + 5s, column C
    kInkInfoLogo = 30619,     // + 5s, column D
    kInkInfoRowStep = 5,
    kInkInfoIcon = 420,       // + s
};

// Strings of the dialog resource module.
enum InkInfoString {
    kInkInfoUnknown = 30690,
    kInkInfoDateFormat = 30691,  // year and month, each modulo 100
    kInkInfoMakerLogo = 30692,
    kInkInfoLogoError = 30694,
    kInkInfoAtSign = 30696,      // stands for "@" in profile entries
    kInkInfoBlackText = 30780,   // + n
    kInkInfoColourText = 30800,  // + n
};

// One "BLACK%02d" or "COLOR%02d" entry of the profile's "VMCH" section.
struct VmchEntry {
    WORD chipCode1 = 0;
    WORD chipCode2 = 0;
    CRefString name;
};

// The icon of an ink code in the bitmap module, 0 for a code without one.
UINT InkIconOf(WORD inkCode);

// Owned by the status window's view layout and reused for each opening.
//
// Threads: everything runs on the status window's thread inside the
// modal loop; the command worker only posts WM_CMDCHNL_REPLY to it.
class CInkInfoDlg : public CDialogBase {
public:
    enum State { kIdle = 0, kAsking = 1, kHandled = 2 };
    // What CheckLOGOflagErr fills.
    enum Mark { kMarkAll = -1, kMarkRow = 0, kFillRow = 1 };

    CInkInfoDlg();
    ~CInkInfoDlg() override;
    CInkInfoDlg(const CInkInfoDlg&) = delete;
    CInkInfoDlg& operator=(const CInkInfoDlg&) = delete;

    using CDialogBase::DoModal;
    // IDCANCEL when the user closes it, -1 when it cannot be shown. The ink
    // codes are four 16-bit codes or none; a logo-result value other than
    // -1 judges the logos by it instead of by the chips' texts.
    INT_PTR DoModal(const wchar_t* profile, const wchar_t* printerName, const WORD* inkCodes);
    INT_PTR DoModal(const wchar_t* profile, const wchar_t* printerName, const WORD* inkCodes, int logoResult);

    // 1 when the icons are (or were already) set; 0 without codes or
    // without a dialog resource module.
    int SetInkIcon(const WORD* inkCodes);
    // 1 with the entry when the profile's key has a value, else 0.
    static int GetInfoFileVMCHData(const wchar_t* profile, const wchar_t* key, VmchEntry& entry);
    void CheckLOGOflagErr(int mode);

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog();
    void OnVqSendRev(WPARAM wParam, LPARAM lParam);

    int IsOpen() const { return m_open; }
    int GetState() const { return m_state; }
    int GetSlot() const { return m_slot; }
    const ChipRecord& GetChipRecord(int slot) const { return m_records[slot]; }

private:
    // Queues the request of the slot now asked; false when it could not be.
    bool AskSlot();
    void OnClose();
    // The first entry of the list ("BLACK%02d" or "COLOR%02d") whose chip
    // codes are the record's: its name and the list's string for it.
    bool FindProfileEntry(const wchar_t* listKey, UINT firstString, const ChipRecord& record, CRefString& name,
                          CRefString& text);
    HMODULE DialogModule() const;

    CRefString m_profile;
    CRefString m_printerName;
    CVqCmdChnl* m_channel = nullptr;
    int m_open = 0;
    int m_state = kIdle;
    int m_slot = 0;
    ChipRecord m_records[kCartridgeSlots];
    int m_iconsSet = 0;
    WORD m_inkCodes[kCartridgeSlots] = {};
    bool m_hasInkCodes = false;
    int m_logoResult = -1;
    CWndItem m_cells[kCartridgeSlots][4];  // columns A, B, C, D
    CWndItem m_icons[kCartridgeSlots];
};
