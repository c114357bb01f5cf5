// The version dialog of the status window's system menu: the versions of
// the printer's profile data, the status program, the status library, the
// bidirectional-communication library and a further program the driver
// names.
#pragma once
#include <windows.h>

#include "statuscore/BaseInfo.h"
#include "statuscore/RefString.h"
#include "statusui/DialogBase.h"

// Items of template 104.
enum VersionItem {
    kVersionProfile = 289,
    kVersionStatusProgram = 290,
    kVersionStatusLibrary = 291,
    kVersionComm = 292,
    kVersionFurther = 293,
    kVersionNotice1 = 294,
    kVersionNotice2 = 295,
    kVersionCommLabel = 296,
    kVersionFurtherLabel = 297,
    kVersionItems = 9,
};

// The ProductVersion of a file's version resource into a buffer of
// MAX_PATH characters; 0 and an empty text when it cannot be read or does
// not fit.
int ReadProductVersion(const wchar_t* file, wchar_t* out);

class CVersionDlg : public CModelessDialog {
public:
    // The versions of the record's printer, kept by the dialog.
    explicit CVersionDlg(const PrinterInfoSnapshot& printer, HWND owner = nullptr);
    ~CVersionDlg() override = default;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL OnInitDialog();

    // The text of the communication library's line for a library name of
    // the driver, and whether the line shows at all.
    struct CommVersion {
        bool shown;
        CRefString text;
    };
    // Sets m_showCommVersion as it decides.
    CommVersion CommLibraryVersion(const wchar_t* driverName, const wchar_t* printerName,
                                   const wchar_t* libraryName);

    BOOL m_showCommVersion = FALSE;

private:
    void ShowVersion(int item, const wchar_t* version) const;

    const PrinterInfoSnapshot m_printer;

    CWndItem m_items[kVersionItems];
};
