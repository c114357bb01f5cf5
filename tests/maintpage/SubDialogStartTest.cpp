// Every sub-dialog of the pages needs its page's settings and shared data:
// one opened without them could be closed by none of its buttons, so it
// ends at once.
#include <gtest/gtest.h>
#include <windows.h>

#include "MaintSheetSupport.h"
#include "SheetTestSupport.h"
#include "tests/common/modal/ModalDriver.h"
#include "pages/ColorAdjustDialog.h"
#include "pages/CustomSettingsDialog.h"
#include "pages/JobFolderDialog.h"
#include "pages/LayoutDialogs.h"
#include "pages/MaintenancePage.h"
#include "pages/MediaAdjustDialog.h"
#include "pages/PaperDialogs.h"
#include "pages/PaperPage.h"
#include "pages/PrinterAdjustDialog.h"

namespace {

TEST(SubDialogStart, WithoutAUsableContextEachEndsAtOnce) {
    const struct {
        const char* what;
        DLGPROC procedure;
        int templateId;
    } dialogs[] = {{"job folder", JobFolderDlgProc, kJobFolderTemplate},
                   {"printer adjustment", PrinterSettingsDlgProc, kPrinterAdjustTemplate},
                   {"colour adjustment", ColorAdjustDlgProc, kColorAdjustTemplate},
                   {"media adjustment", MediaAdjustDlgProc, kMediaAdjustTemplate},
                   {"custom settings", CustomSettingsDlgProc, kCustomSettingsTemplate},
                   {"output paper", OutputPaperDlgProc, kOutputPaperTemplate},
                   {"source settings", SourceSettingsDlgProc, kSourceSettingsTemplate},
                   {"page order", PageOrderDlgProc, kPageOrderTemplate},
                   {"poster", PosterDlgProc, kPosterTemplate},
                   {"binding margin", BindingDlgProc, kBindingTemplate}};
    MaintSheet sheet;
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        // No settings object; the shared data alone is not enough.
        PageContext context{nullptr, &sheet.shared, nullptr, nullptr};
        ModalDriver driver;
        EXPECT_EQ(RunDialogOverPage(&context, d.procedure, d.templateId), 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_TRUE(driver.seen().empty());
    }
}

}  // namespace
