/*
 * Supplies the table InitDocumentSheet walks; maintenance must stay last, since its start marker
 * opens the last page.
 */
#include "DocumentPages.h"

#include "pages/PageProcedures.h"

const DocumentPageRow kDocumentPages[kSheetPages] = {
    {900, 7200, MainPageDlgProc},
    {901, 7201, PaperPageDlgProc},
    {902, 7202, LayoutPageDlgProc},
    {903, 7203, MaintenancePageDlgProc},
};
