// The four pages of the printing preferences, in page order: the template
// and icon of each in the dialog resource library and its dialog
// procedure. A page is plugged in by naming its procedure in its row.
#pragma once
#include <windows.h>

#include "sheets/PageContext.h"

struct DocumentPageRow {
    int templateId;
    int iconId;
    DLGPROC procedure;
};

extern const DocumentPageRow kDocumentPages[kSheetPages];
