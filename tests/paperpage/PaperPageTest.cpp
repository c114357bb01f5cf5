// The paper page in a sheet: the sources and papers of the demo model, the
// user-defined entry and the papers a source cannot feed, refused sources,
// the partner source, orientation, copies and collation, apply and cancel.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "PaperSheetSupport.h"
#include "settings/Data.h"
#include "sheets/pages/PaperDialogs.h"
#include "sheets/pages/PaperPage.h"
#include "SheetTestSupport.h"

namespace {

// The papers each source of the demo model offers, by paper id.
struct SourcePapers {
    int sourceId;
    std::vector<int> papers;
};
const SourcePapers kDemoSources[] = {
    {7, {9, 1, 130, 11, 256}},
    {256, {9, 1, 5, 11, 256}},
    {4, {9, 1, 5, 256}},
};

std::vector<std::wstring> NamesOf(const std::vector<int>& ids) {
    std::vector<std::wstring> names;
    for (int id : ids) names.push_back(DemoText(static_cast<UINT>(id)));
    return names;
}

}  // namespace

TEST(PaperPage, DemoSourcesOfferTheirPapers) {
    PaperSheet sheet(kBase);
    CData& data = sheet.data();
    ModalDriver driver;
    driver.Expect(ModalKind::kSheet, [&](ModalWindow& window) {
        HWND page = window.Page();
        // The borderless sheet feeder is a partner source: it is not listed.
        const std::vector<std::wstring> sources = {DemoText(1500), DemoText(1502), DemoText(1503)};
        EXPECT_EQ(Entries(page, kSourceList), sources);
        for (size_t s = 0; s < std::size(kDemoSources); ++s) {
            Choose(page, kSourceList, static_cast<int>(s));
            EXPECT_EQ(data.GetDefaultSource(), kDemoSources[s].sourceId);
            EXPECT_EQ(Entries(page, kPaperList), NamesOf(kDemoSources[s].papers)) << "source " << kDemoSources[s].sourceId;
            const std::vector<LPARAM> indexes = ItemData(page, kPaperList);
            for (size_t p = 0; p < indexes.size(); ++p) {
                if (kDemoSources[s].papers[p] == kUserPaperId) continue;
                Choose(page, kPaperList, static_cast<int>(p));
                EXPECT_EQ(data.GetPaperSize(), kDemoSources[s].papers[p]);
                EXPECT_EQ(data.GetPaperIndex(), indexes[p]);
                EXPECT_EQ(Selection(page, kPaperList), static_cast<int>(p));
            }
        }
        window.Press(IDCANCEL);
    });
    sheet.Run(driver);
}
