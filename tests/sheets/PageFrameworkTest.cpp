// The page framework: sheet notification, sub-dialogs and their cancel
// snapshot, release of the shared blocks, help routing, the driver and
// table messages, the HTML viewer test, the guide and owner-drawn lists.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>
#include <htmlhelp.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "SheetTestSupport.h"
#include "base/GlobalBlock.h"
#include "modeldata/CfgDatFlags.h"
#include "sheets/PageFramework.h"
#include "controls/ControlLibrary.h"
#include "sheets/Tooltips.h"
#include "standins/uires/ResourceIds.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// The members are built in the order they are declared, and context stores pointers to the
// settings object and to shared, so it has to stay below both. A copy of a Page would still point
// at the records of the original, which is why the tests build it in place and pass it by
// reference.
struct Page {
    Settings settings = SettingsFor(kBase);
    PageSharedData shared{};
    PageContext context{settings.data.get(), &shared, nullptr, nullptr};
    // The initialiser of shared zeroes the record, so every other field starts null and a test
    // sets just what it needs.
    Page() { shared.resourceModule = DemoResources(); }
};

// A key of the guide's values in the registry view it reads first,
// removed with its tree however the test ends.
class GuideValueKey {
public:
    // The key's name is the model name plus the suffix, for example the model name followed by "
    // TS_URL", with sub as a key below it. The old tree is removed first, so values left by an
    // aborted run can't leak into this one. The result of the creation isn't returned, so a test
    // asserts made() before it uses key().
    GuideValueKey(const Page& page, const wchar_t* suffix, const wchar_t* sub)
        : m_name(std::wstring(page.settings->GetModelNamePtr()) + suffix) {
        Remove();
        const std::wstring path = L"SOFTWARE\\VEXOR\\" + m_name + L"\\" + sub;
        // KEY_WOW64_32KEY picks the 32-bit registry view whatever the bitness of the test program.
        // Remove has to open the same view, or it would look for the key in another place and
        // leave this one behind.
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                        &m_key, nullptr);
    }
    // The handle is closed before the tree is deleted, because Windows keeps a deleted key alive
    // until its last handle is closed.
    ~GuideValueKey() {
        if (m_key) RegCloseKey(m_key);
        Remove();
    }
    // The object owns both the open handle and the key's tree. A copy would close the handle twice
    // and delete the tree while the other object still used it.
    GuideValueKey(const GuideValueKey&) = delete;
    GuideValueKey& operator=(const GuideValueKey&) = delete;
    bool made() const { return m_key != nullptr; }
    HKEY key() const { return m_key; }

private:
    // Opens the parent and deletes the one subtree by name, so other keys beside it are left
    // alone. A missing parent means there is nothing to remove, and a missing subtree is ignored
    // as well, which lets the constructor call this before the key exists.
    void Remove() const {
        HKEY root = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEXOR", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &root) == 0) {
            RegDeleteTreeW(root, m_name.c_str());
            RegCloseKey(root);
        }
    }

    std::wstring m_name;
    HKEY m_key = nullptr;
};

// A window that records the sheet messages it gets.
std::vector<std::pair<UINT, WPARAM>> g_sheetMessages;
LRESULT CALLBACK SheetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages below WM_USER are the system's own, such as those of window creation, and would
    // make the count in the test depend on the platform. Property sheet messages start above
    // WM_USER, so they are kept.
    if (message >= WM_USER) g_sheetMessages.push_back({message, wParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

TEST(PageFramework, SheetChangedGoesToTheSheet) {
    Page page;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = SheetProc;
    windowClass.lpszClassName = L"QzSheetsTestSheet";
    RegisterClassW(&windowClass);
    HWND sheet = CreateWindowExW(0, L"QzSheetsTestSheet", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // A made-up handle that the test compares with the wParam received; no window stands behind
    // it.
    HWND pageWindow = reinterpret_cast<HWND>(0x1234);
    // With no sheet window recorded in the shared data yet, the answer is 0. The same call gives 1
    // once sheetWindow is set below.
    EXPECT_EQ(NotifySheetChanged(pageWindow, &page.context), 0);
    page.shared.sheetWindow = sheet;
    // Creating the window may already have recorded something, so the list is emptied right before
    // the call that is measured.
    g_sheetMessages.clear();
    EXPECT_EQ(NotifySheetChanged(pageWindow, &page.context), 1);
    // No message loop runs between the call and this check, so the message has to be sent and not
    // posted. A posted one would still be waiting in the queue and the list would be empty.
    ASSERT_EQ(g_sheetMessages.size(), 1u);
    // 0x468 is PSM_CHANGED, that is WM_USER (0x400) plus 104 (0x68). Its wParam names the page
    // that changed.
    EXPECT_EQ(g_sheetMessages[0].first, 0x468u);
    EXPECT_EQ(g_sheetMessages[0].second, reinterpret_cast<WPARAM>(pageWindow));
    EXPECT_EQ(NotifySheetChanged(pageWindow, nullptr), 0);
    DestroyWindow(sheet);
}

namespace {

// A sub-dialog that changes the settings at once and then cancels or keeps.
bool g_cancel = true;
// Does its whole work in WM_INITDIALOG and ends the dialog there, so the modal call returns
// without a user or a driver. The lParam is the page context handed on by RunSubDialog, and it is
// also stored in DWLP_USER, where the framework's pages keep it.
INT_PTR CALLBACK ChangingSubDialog(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* context = reinterpret_cast<PageContext*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    // The snapshot has to be taken before the three setters run, otherwise a cancel would bring
    // back the changed values.
    BYTE* snapshot = TakeDevModeSnapshot(context->settings);
    context->settings->SetColorAdjustExtra(2);
    context->settings->SetGamma(240);
    context->settings->SetOrientation(2);
    if (g_cancel) {
        // On cancel the snapshot goes to EndSubDialog by address together with IDCANCEL, and the
        // test expects the old record back. The other branch keeps the changes, so it frees the
        // snapshot itself and ends the dialog directly.
        EndSubDialog(dialog, context, &snapshot, kTipColorDialog, IDCANCEL);
    } else {
        FreeGlobalBlock(&snapshot);
        EndDialog(dialog, IDOK);
    }
    return TRUE;
}

}  // namespace

TEST(PageFramework, CancelInASubDialogRestoresTheWholeRecord) {
    Page page;
    // The page's meters need their classes, as the resource object registers them.
    DriverControls::RegisterInkMeterClasses(DemoResources());
    SheetDialog owner;
    // RunSubDialog gets a window and no context, so the owner must carry the context in DWLP_USER
    // as a real page does.
    SetWindowLongPtrW(owner.window(), DWLP_USER, reinterpret_cast<LONG_PTR>(&page.context));
    // A full copy of the record, so the comparison after the cancel also covers fields the three
    // setters might change on the side.
    std::vector<BYTE> before = page.settings.record;
    g_cancel = true;
    EXPECT_EQ(RunSubDialog(owner.window(), ChangingSubDialog, IDD_SHEET_TEST), IDCANCEL);
    EXPECT_EQ(page.settings.record, before);
    // The second run builds on the first: the record has to be back at its old bytes, or the
    // inequality below would prove nothing about this run.
    g_cancel = false;
    EXPECT_EQ(RunSubDialog(owner.window(), ChangingSubDialog, IDD_SHEET_TEST), IDOK);
    EXPECT_NE(page.settings.record, before);
    EXPECT_EQ(page.settings.At<INT16>(384), 2);
    // A template the library lacks: no dialog.
    EXPECT_EQ(RunSubDialog(owner.window(), ChangingSubDialog, 31999), -1);
    DriverControls::UnregisterInkMeterClasses(DemoResources());
}

TEST(PageFramework, ReleaseFreesTheSharedBlocks) {
    Page page;
    page.shared.devModeSnapshot = TakeDevModeSnapshot(page.settings.data.get());
    ASSERT_NE(page.shared.devModeSnapshot, nullptr);
    // The snapshot covers the first kDevModeSnapshotBytes of the record, so the comparison stops
    // there and not at the record's full size.
    EXPECT_EQ(memcmp(page.shared.devModeSnapshot, page.settings.record.data(), kDevModeSnapshotBytes), 0);
    page.shared.layoutSnapshot = static_cast<BYTE*>(AllocLockedBlock(kDevModeSnapshotBytes));
    page.shared.previewImageBlock = static_cast<BYTE*>(AllocLockedBlock(64));
    page.shared.watermarkBlock2 = static_cast<BYTE*>(AllocLockedBlock(64));
    LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
    page.shared.illustrationPalette = CreatePalette(&palette);
    // The handle is read before the release, since the release sets the pointer to null.
    // Afterwards GlobalSize of the freed handle gives 0, which shows that the memory went and not
    // just the pointer.
    HGLOBAL snapshot = GlobalHandle(page.shared.devModeSnapshot);
    ReleasePageData(&page.context);
    EXPECT_EQ(page.shared.devModeSnapshot, nullptr);
    EXPECT_EQ(page.shared.layoutSnapshot, nullptr);
    EXPECT_EQ(page.shared.previewImageBlock, nullptr);
    EXPECT_EQ(page.shared.watermarkBlock2, nullptr);
    EXPECT_EQ(page.shared.illustrationPalette, nullptr);
    EXPECT_EQ(GlobalSize(snapshot), 0u);  // gone
    // Nothing to do without the records.
    ReleasePageData(nullptr);
    PageContext noShared{page.settings.data.get(), nullptr, nullptr, nullptr};
    ReleasePageData(&noShared);
    // Both forms of nothing are accepted: the address of a null pointer and a null address.
    BYTE* none = nullptr;
    FreeGlobalBlock(&none);
    FreeGlobalBlock(nullptr);
}

TEST(PageFramework, TheSessionsReleaseFreesWhatThePagesLeft) {
    // No settings object: the session's end, when the pages never saw apply
    // or cancel; each page hooked its tooltips.
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    PageSharedData shared{};
    // Holds the addresses of the fields and not their values, so one loop can fill them and
    // another can see that the release set them to null. A new block of the shared data has to be
    // added here to be covered.
    BYTE** blocks[] = {&shared.previewImageBlock, &shared.watermarkBlock1, &shared.watermarkBlock2,
                       &shared.devModeSnapshot,   &shared.layoutSnapshot,  &shared.colorSnapshot,
                       &shared.subDialogSnapshot};
    std::vector<HGLOBAL> handles;
    for (BYTE** block : blocks) {
        *block = static_cast<BYTE*>(AllocLockedBlock(kDevModeSnapshotBytes));
        ASSERT_NE(*block, nullptr);
        handles.push_back(GlobalHandle(*block));
    }
    LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE made = CreatePalette(&palette);
    shared.illustrationPalette = made;
    SheetDialog first, second;
    ASSERT_TRUE(DialogHelpTips(first.window(), kTipMainPage));
    ASSERT_TRUE(DialogHelpTips(second.window(), kTipLayoutPage));
    // The hook handles are copied while the tip records exist. After the release ThreadTipRecord
    // returns null for the main page, so they could no longer be read from there.
    const HHOOK hooks[] = {ThreadTipRecord(kTipMainPage)->hook, ThreadTipRecord(kTipLayoutPage)->hook};

    ReleaseSharedPageData(&shared);
    for (BYTE** block : blocks) EXPECT_EQ(*block, nullptr);
    for (HGLOBAL handle : handles) EXPECT_EQ(GlobalSize(handle), 0u);
    EXPECT_EQ(shared.illustrationPalette, nullptr);
    // GetObjectType answers 0 for a handle that is no longer a GDI object, so the palette itself
    // was deleted and not merely forgotten.
    EXPECT_EQ(GetObjectType(made), 0u);
    EXPECT_EQ(ThreadTipRecord(kTipMainPage), nullptr) << "the thread's slot is free";
    // Unhooking has to fail here: a hook that was still installed would be removed by this call
    // and the result would be TRUE.
    for (HHOOK hook : hooks) EXPECT_FALSE(UnhookWindowsHookEx(hook));
    // Again, and on nothing: nothing is left and nothing fails.
    ReleaseSharedPageData(&shared);
    ReleaseSharedPageData(nullptr);
    EXPECT_EQ(shared.devModeSnapshot, nullptr);
}

namespace {

// The test sheet's pages as the framework starts them; the main page's
// name edit reports a change.
INT_PTR CALLBACK FrameworkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    // For a property sheet page the lParam of WM_INITDIALOG points to its PROPSHEETPAGE, and the
    // context travels in that structure's own lParam. StartPage stores it, ContextOf reads it back
    // when the edit changes, and EndPage runs as the page is destroyed.
    switch (message) {
        case WM_INITDIALOG: StartPage(page, lParam); return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_TEST_NAME && HIWORD(wParam) == EN_CHANGE) NotifySheetChanged(page, ContextOf(page));
            return TRUE;
        case WM_DESTROY: EndPage(page); return FALSE;
        default: return FALSE;
    }
}

// CreatePropertySheetPageW copies the structure, so the local one may go out of scope. The context
// is held by pointer and has to outlive the sheet. The returned handle passes to PropertySheetW,
// which destroys the page with the sheet.
HPROPSHEETPAGE FrameworkPage(PageContext& context, int templateId) {
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof sheetPage;
    sheetPage.hInstance = DemoResources();
    sheetPage.pszTemplate = MAKEINTRESOURCEW(templateId);
    sheetPage.pfnDlgProc = FrameworkPageProc;
    sheetPage.lParam = reinterpret_cast<LPARAM>(&context);
    return CreatePropertySheetPageW(&sheetPage);
}

// 0x3021 is the id of the Apply button in the system's property sheet, which stays disabled until
// a page reports a change.
bool ApplyLit(const ModalWindow& sheet) { return IsWindowEnabled(GetDlgItem(sheet.window, 0x3021)) != 0; }

}  // namespace

TEST(PageFramework, EachPageRecordsTheSheetSoThatAChangeLightsApply) {
    Page page;
    HPROPSHEETPAGE pages[2] = {FrameworkPage(page.context, IDD_TEST_PAGE_ONE), FrameworkPage(page.context, IDD_TEST_PAGE_TWO)};
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.pszCaption = L"Framework";
    header.nPages = 2;
    // Without PSH_PROPSHEETPAGE in dwFlags the sheet reads phpage, an array of page handles, and
    // not an array of structures.
    header.phpage = pages;
    HWND sheetWindow = nullptr;
    BYTE* snapshot = nullptr;
    // PropertySheetW blocks until the sheet closes, so both steps are queued on the driver
    // beforehand. The first ends by choosing page 1, the second runs with that page in front and
    // closes the sheet.
    ModalDriver driver;
    driver
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& sheet) {
                    sheetWindow = sheet.window;
                    EXPECT_EQ(page.shared.sheetWindow, sheet.window);
                    EXPECT_EQ(ContextOf(sheet.Page()), &page.context);
                    // The pointer itself is kept, not the bytes. The second step compares it with
                    // the shared one, so a second page that took a new snapshot would be noticed
                    // even with equal contents.
                    snapshot = page.shared.devModeSnapshot;
                    EXPECT_FALSE(ApplyLit(sheet));
                    sheet.Type(IDC_TEST_NAME, L"Changed");
                    EXPECT_TRUE(ApplyLit(sheet));
                    // The sheet creates a page when it is first shown, so this is what makes the
                    // second page run StartPage with a snapshot already there.
                    sheet.ChoosePage(1);
                })
        .Expect(ModalKind::kSheet,
                [&](ModalWindow& sheet) {
                    // The second page keeps the first one's snapshot.
                    EXPECT_EQ(ContextOf(sheet.Page()), &page.context);
                    EXPECT_EQ(page.shared.devModeSnapshot, snapshot);
                    sheet.Press(IDCANCEL);
                });
    PropertySheetW(&header);
    EXPECT_TRUE(driver.Done()) << driver.Report();
    ASSERT_NE(snapshot, nullptr);
    // The block is still readable after the sheet has closed, because ending the pages doesn't
    // free it. The comparison has to come before the release below.
    EXPECT_EQ(memcmp(snapshot, page.settings.record.data(), kDevModeSnapshotBytes), 0);
    ReleaseSharedPageData(&page.shared);
    // A page started without a context keeps none.
    HWND lone = CreatePageWindow(10, 10);
    PROPSHEETPAGEW empty{};
    // The structure's lParam is zero, so there is no context to store and StartPage returns null.
    EXPECT_EQ(StartPage(lone, reinterpret_cast<LPARAM>(&empty)), nullptr);
    EXPECT_EQ(ContextOf(lone), nullptr);
    DestroyWindow(lone);
}

namespace {

// One expected message: the kind number, then the text and caption it should give.
struct DriverMessageCase {
    int kind;
    std::wstring text, caption;
};

std::wstring ModelName(Page& page) { return page.settings.data->GetModelNamePtr(); }

}  // namespace

TEST(PageFramework, DriverMessagesByKind) {
    Page page;
    // Kinds that name the paper put it in double angle brackets on a line of its own. Kind 17 thus
    // reads "<<plain>>", a line break and string 8093, while kind 18 adds "/" and the quality
    // inside the brackets.
    std::wstring plain = DemoText(1100);  // the media name of the demo's plain paper
    std::wstring quality = DemoText(1200);
    const std::vector<DriverMessageCase> cases = {
        {0, DemoText(8021), DemoText(8022)},
        {4, DemoText(8032), DemoText(8031)},
        {11, DemoText(8013), DemoText(8014)},
        {16, DemoText(8021), DemoText(8018)},
        {17, L"<<" + plain + L">>\n" + DemoText(8093), DemoText(2257)},
        {18, L"<<" + plain + L"/" + quality + L">>\n" + DemoText(8094), DemoText(2257)},
        {19, DemoText(8101) + DemoText(8095), DemoText(2257)},
        {21, DemoText(8098), DemoText(8099)},
        {25, DemoText(2039), ModelName(page)},
        {27, DemoText(2037), ModelName(page)},
        {33, DemoText(8104), DemoText(1101)},
        {35, DemoText(8101) + DemoText(8095), DemoText(2258)},
        {38, L"<<" + plain + L">>\n" + DemoText(8093), DemoText(1504)},
        {40, DemoText(8093), L""},
        {41, DemoText(8094), L""},
        {47, DemoText(8095), DemoText(8136)},
        {12, L"", L""}, {22, L"", L""}, {23, L"", L""}, {50, L"", L""}, {-1, L"", L""},
    };
    SheetDialog owner;
    // The driver expects a box for each row, the last five included: kinds without an entry still
    // raise a box here, with an empty text and caption. The style passed in has to reach the box
    // unchanged.
    for (const auto& c : cases) {
        ModalDriver driver;
        driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
        EXPECT_EQ(ShowDriverMessage(owner.window(), &page.context, MB_OK | MB_ICONEXCLAMATION, c.kind), IDOK);
        // This has to be an ASSERT: when no box was seen, seen()[0] below would read past the end
        // of an empty list.
        ASSERT_TRUE(driver.Done()) << c.kind << driver.Report();
        EXPECT_EQ(driver.seen()[0].text, c.text) << c.kind;
        EXPECT_EQ(driver.seen()[0].caption, c.caption) << c.kind;
        EXPECT_EQ(driver.seen()[0].style, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION)) << c.kind;
    }
}

// Every kind of driver message, from strings of the test program that name
// their own numbers: the text and caption of each kind, the media and
// quality names, the extra text and the model name it takes; a kind the
// table does not hold shows nothing.
TEST(PageFramework, DriverMessageOfEveryKind) {
    Page page;
    // The strings now come from the test program, where string 8021 reads "#8021". A wrong id
    // therefore shows up in the failure text as its own number, which translated text would hide.
    page.shared.resourceModule = GetModuleHandleW(nullptr);
    // Builds the expected string from the id alone, so s(8101) + s(8095) gives "#8101#8095" for a
    // message made of two strings.
    auto s = [](int id) { return L"#" + std::to_wstring(id); };
    const std::wstring model = ModelName(page);
    const std::wstring media = L"<<#1100>>\n", mediaQuality = L"<<#1100/#1200>>\n";
    const std::vector<DriverMessageCase> cases = {
        {0, s(8021), s(8022)},
        {1, s(8017), s(8018)},
        {2, s(8019), s(8020)},
        {3, s(8024), s(8025)},
        {4, s(8032), s(8031)},
        {5, s(8055), s(8056)},
        {6, s(8027), s(8028)},
        {7, s(8030), s(8028)},
        {8, s(8029), s(8028)},
        {9, s(8019), s(8028)},
        {10, s(8052), s(8025)},
        {11, s(8013), s(8014)},
        {12, L"", L""},
        {13, s(8053), s(8036)},
        {14, s(8037), s(8036)},
        {15, s(8038), s(8036)},
        {16, s(8021), s(8018)},
        {17, media + s(8093), s(2257)},
        {18, mediaQuality + s(8094), s(2257)},
        {19, s(8101) + s(8095), s(2257)},
        {20, media + s(8093), s(1504)},
        {21, s(8098), s(8099)},
        {22, L"", L""},
        {23, L"", L""},
        {24, s(2199), s(2198)},
        {25, s(2039), model},
        {26, s(8254), model},
        {27, s(2037), model},
        {28, mediaQuality + s(8094), s(1502)},
        {29, media + s(8093), s(1542)},
        {30, mediaQuality + s(8094), s(1542)},
        {31, media + s(8093), s(1501)},
        {32, mediaQuality + s(8094), s(1501)},
        {33, s(8104), s(1101)},
        {34, s(8106), s(8105)},
        {35, s(8101) + s(8095), s(2258)},
        {36, s(2516), s(2515)},
        {37, s(2439), s(2438)},
        {38, media + s(8093), s(1504)},
        {39, media + s(8093), s(1502)},
        {40, s(8093), L""},
        {41, s(8094), L""},
        {42, s(8093), s(1500)},
        {43, s(8094), s(1500)},
        {44, media + s(8093), s(1548)},
        {45, media + s(8093), s(1549)},
        {46, mediaQuality + s(8094), s(1548)},
        {47, s(8095), s(8136)},
        {48, s(8093), s(1544)},
        {49, s(8094), s(1544)},
        {50, L"", L""},
        {-1, L"", L""},
    };
    for (const auto& c : cases) {
        // The buffers are deliberately filled by nothing but the call. For kinds without an entry
        // ComposeDriverMessage has to write empty strings, or the comparison would read leftovers
        // of the stack or of the row before.
        wchar_t text[kMessageTextChars], caption[kMessageCaptionChars];
        ComposeDriverMessage(&page.context, c.kind, text, caption);
        EXPECT_EQ(text, c.text) << c.kind;
        EXPECT_EQ(caption, c.caption) << c.kind;
    }
}

// Kind 18 names the unidirectional setting too when option bit 2 is on and
// the print mode lacks flag 256.
TEST(PageFramework, DriverMessageOfKind18NamesTheUnidirectionalSetting) {
    const std::wstring plain = DemoText(1100), quality = DemoText(1200);
    const struct {
        const wchar_t* model;  // the standard colour mode with (sheets) or without flag 256
        bool option2;
        bool named;
    } rows[] = {{kBase, true, true}, {kBase, false, false}, {kSheetsModel, true, false}, {kSheetsModel, false, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.model == kBase ? "mode without flag 256" : "mode with flag 256")
                                        << (r.option2 ? ", option bit 2" : ""));
        Settings settings = SettingsFor(r.model);
        const DWORD options = settings.At<DWORD>(428);
        // Sets or clears the bit of value 2 and leaves the others as the model has them: options
        // of 5 become 7 when the bit is wanted, and 7 becomes 5 when it isn't.
        settings.Put<DWORD>(428, r.option2 ? (options | 2) : (options & ~DWORD{2}));
        // The rows describe print mode 1 of each model. If a model started in another mode, the
        // flag 256 named in the rows would belong to the wrong mode.
        ASSERT_EQ(settings->GetPrintModeId(), 1);
        PageSharedData shared{};
        shared.resourceModule = DemoResources();
        PageContext context{settings.data.get(), &shared, nullptr, nullptr};
        wchar_t text[kMessageTextChars], caption[kMessageCaptionChars];
        ComposeDriverMessage(&context, 18, text, caption);
        // One row of the four adds the note, the base model with the bit set. Its first line then
        // reads "<<plain/quality/note>>"; in the other three the brackets close right after the
        // quality.
        const std::wstring note = r.named ? L"/" + DemoText(8005) : L"";
        EXPECT_EQ(text, L"<<" + plain + L"/" + quality + note + L">>\n" + DemoText(8094));
        EXPECT_EQ(caption, DemoText(2257));
    }
}

TEST(PageFramework, PaperCaptionBySourceFlags) {
    Page page;
    // The demo's sources: three of groups 1 and 2, the manual feed of group 4.
    const int expected[] = {2257, 2257, 2257, 2258};
    for (INT16 source = 0; source < 4; ++source) {
        // Writes the source straight into the record at offset 324, without a setter that might
        // adjust other fields. Sources 0 to 2 give caption 2257 and source 3 gives 2258; null
        // settings fall back to 2257.
        page.settings.Put<INT16>(324, source);
        EXPECT_EQ(PaperCaptionId(page.settings.data.get()), expected[source]) << source;
    }
    EXPECT_EQ(PaperCaptionId(nullptr), 2257);
}

// A sheet feeder of group 0x10: its own caption only where the model tells
// of two-sided printing (model information flag 0x40000).
TEST(PageFramework, PaperCaptionOfGroup10BySourceAndModel) {
    const struct {
        const wchar_t* model;
        int caption;
    } cases[] = {
        {L"QZDEMO-paper-caption.CFG", 2259},
        {L"QZDEMO-paper-page.CFG", 2257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.caption);
        Settings settings = SettingsFor(c.model);
        // Checked first because 2257 is also the caption of other sources and of null settings.
        // Without this the second model could pass although its feeder wasn't in the group at all.
        ASSERT_NE(settings->TestSourceFlagsB(0, cfgflags::source_b::kGroup10), 0) << "the sheet feeder is of group 0x10";
        EXPECT_EQ(PaperCaptionId(settings.data.get()), c.caption);
    }
}

TEST(PageFramework, TableMessages) {
    Page page;
    // Expected string ids and box style for numbers 1 to 25. Style 0x40 is the information icon
    // with an OK button, 0x44 adds Yes and No, and 0 is a plain box. Number 11, for example, shows
    // text 5013 under caption 5000 as a question.
    const struct {
        int number;
        UINT caption, text, style;
    } rows[] = {{1, 5000, 5010, 0x40},  {2, 5000, 5011, 0x40}, {3, 5001, 5015, 0x40},  {4, 5002, 5018, 0x40},
                {5, 5000, 5012, 0x40},  {6, 5001, 5016, 0x40}, {7, 5002, 5019, 0x40},  {8, 5003, 5015, 0x40},
                {9, 5004, 5022, 0x40},  {10, 5002, 5020, 0x40}, {11, 5000, 5013, 0x44}, {12, 5003, 5021, 0x44},
                {13, 5004, 5023, 0x44}, {14, 5001, 5017, 0x40}, {15, 5000, 5014, 0x44}, {16, 5001, 5024, 0x40},
                {17, 5037, 5039, 0},    {18, 5037, 5040, 0},   {19, 5038, 5039, 0},    {20, 5038, 5040, 0},
                {21, 5038, 5041, 0},    {22, 5038, 5042, 0},   {23, 5038, 5044, 0},    {24, 5038, 5043, 0},
                {25, 5038, 5045, 0}};
    SheetDialog owner;
    for (const auto& r : rows) {
        ModalDriver driver;
        // A Yes/No box has no OK button, so the driver has to press No there. The function must
        // hand that answer back, which is checked below as IDNO against IDOK for the others.
        driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(r.style == 0x44 ? IDNO : IDOK));
        int answer = ShowTableMessage(owner.window(), &page.context, r.number);
        ASSERT_TRUE(driver.Done()) << r.number << driver.Report();
        EXPECT_EQ(driver.seen()[0].text, DemoText(r.text)) << r.number;
        EXPECT_EQ(driver.seen()[0].caption, DemoText(r.caption)) << r.number;
        EXPECT_EQ(driver.seen()[0].style, r.style) << r.number;
        EXPECT_EQ(answer, r.style == 0x44 ? IDNO : IDOK) << r.number;
    }
    // Numbers just outside the table at both ends, and a negative one. The driver has no step
    // queued, so the call must return 0 without showing a box.
    for (int number : {0, 26, -3}) {
        ModalDriver driver;
        EXPECT_EQ(ShowTableMessage(owner.window(), &page.context, number), 0);
        EXPECT_TRUE(driver.Done()) << driver.Report();
        EXPECT_TRUE(driver.seen().empty());
    }
}

TEST(PageFramework, GuideWithoutTargetShowsTheError) {
    Page page;
    SheetDialog owner;
    ModalDriver driver;
    driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
    // The model has neither a key file nor an address here, so one error box with number 1 is the
    // whole outcome and no question comes first.
    OpenGuide(owner.window(), &page.context);
    ASSERT_TRUE(driver.Done()) << driver.Report();
    EXPECT_EQ(driver.seen()[0].caption, DemoText(2049));
    EXPECT_EQ(driver.seen()[0].text, L"The guide could not be opened (1).");
    EXPECT_EQ(driver.seen()[0].style, static_cast<UINT>(MB_ICONERROR));
}

TEST(PageFramework, GuideAddressOpensThroughTheShell) {
    Page page;
    // The model's support address, in the registry view the guide reads
    // first; the guide of the other tests has none.
    const GuideValueKey guideKey(page, L" TS_URL", L"B");
    ASSERT_TRUE(guideKey.made());
    HKEY sub = guideKey.key();

    SheetDialog owner;
    // Only a web address goes to the shell: a name it would look for is
    // the error of an address that does not open.
    const struct {
        const wchar_t* address;
        bool agreed;
        bool opened;
    } cases[] = {{L"http://support.example/guide", true, true},
                 {L"http://support.example/guide", false, false},
                 {L"notepad.exe", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.address)) + (c.agreed ? " agreed" : ""));
        // The size of a REG_SZ value is in bytes and includes the terminator. The web address has
        // 28 characters, so (28 + 1) * 2 = 58 bytes are written.
        RegSetValueExW(sub, L"TSupportURL", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.address),
                       static_cast<DWORD>((wcslen(c.address) + 1) * sizeof(wchar_t)));
        // A new capture for each round, so that the opening logged in the first round isn't
        // counted in the second, which expects none.
        ShellLogCapture shell;
        ModalDriver driver;
        driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(c.agreed ? IDYES : IDNO));
        // The first box asks whether to open the address. A second one, the error, follows just
        // where the user agreed and the address was refused; answering No ends the call quietly.
        if (c.agreed && !c.opened) driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
        OpenGuide(owner.window(), &page.context);
        ASSERT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(driver.seen()[0].text, DemoText(2052));
        if (c.agreed && !c.opened) {
            EXPECT_EQ(driver.seen()[1].text, L"The guide could not be opened (4).");
        }
        // The first count catches an opening of any target, the second requires the right address
        // and show command 5 (SW_SHOW). Together they rule out an extra opening of something else.
        EXPECT_EQ(shell.Count({"shell open"}), c.opened ? 1u : 0u);
        EXPECT_EQ(shell.Count({"shell open", "file=\"http://support.example/guide\"", "show=5"}), c.opened ? 1u : 0u);
    }
}

// The guide's file is named by a file and keys every user may write: only a
// page is opened, or a web address; a planted program, script or help file
// takes the road of a file that does not open (number 3).
TEST(PageFramework, GuideOpensOnlyAPageOrAWebAddress) {
    Page page;
    ScratchFolder scratch;
    // A folder whose name ends like a page. The target pages.htm\g.exe below it checks that the
    // ending is taken from the last part of the path and not from anywhere in it.
    const std::wstring pages = scratch.File(L"pages.htm");
    ASSERT_TRUE(CreateDirectoryW(pages.c_str(), nullptr));
    // A short name ends in ".HTM" for a long name that is no page.
    WriteTextFile(scratch.File(L"guide.htmx"), L"x");
    wchar_t shortName[MAX_PATH] = {};
    // The short form cuts the extension to three characters, so guide.htmx becomes a name ending
    // in ".HTM". The assertion tests the length before it steps back four characters, and a length
    // of MAX_PATH or more would mean the buffer was too small.
    const DWORD shortLength = GetShortPathNameW(scratch.File(L"guide.htmx").c_str(), shortName, MAX_PATH);
    ASSERT_TRUE(shortLength > 4 && shortLength < MAX_PATH && _wcsicmp(shortName + shortLength - 4, L".htm") == 0)
        << "a short name of Wine's";
    const struct {
        std::wstring target;
        bool opened;
    } cases[] = {
        {scratch.File(L"g.exe"), false},
        {scratch.File(L"g.bat"), false},
        {scratch.File(L"g.hta"), false},
        {scratch.File(L"g.chm"), false},
        {scratch.File(L"g.htm.exe"), false},
        {pages + L"\\g.exe", false},
        {shortName, false},
        {scratch.File(L"guide.htm"), true},
        {scratch.File(L"GUIDE.HTML"), true},
        {L"https://support.example/guide", true},
    };
    // The file targets are really created, so a refusal comes from the kind of the name and not
    // from a missing file. Web addresses are skipped.
    for (const auto& c : cases)
        if (c.target.find(L"://") == std::wstring::npos) WriteTextFile(c.target, L"x");

    // The key file in the registry view the guide reads first; the guide of
    // the other tests has none.
    const GuideValueKey guideKey(page, L" PSOLVER", L"E");
    ASSERT_TRUE(guideKey.made());
    HKEY sub = guideKey.key();
    SheetDialog owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.target));
        RegSetValueExW(sub, L"KeyFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.target.c_str()),
                       static_cast<DWORD>((c.target.size() + 1) * sizeof(wchar_t)));
        ShellLogCapture shell;
        ModalDriver driver;
        // A key file is opened without a question, so an accepted target expects no box at all and
        // a refused one expects the error alone.
        if (!c.opened) driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
        OpenGuide(owner.window(), &page.context);
        // The result is kept and checked with EXPECT, so the remaining targets still run after a
        // failure, while seen()[0] is read just when the driver finished.
        const bool done = driver.Done();
        EXPECT_TRUE(done) << driver.Report();
        if (done && !c.opened) {
            EXPECT_EQ(driver.seen()[0].caption, DemoText(2049));
            EXPECT_EQ(driver.seen()[0].text, L"The guide could not be opened (3).");
        }
        // Narrows the path character by character, which keeps it intact as long as the scratch
        // path is plain ASCII.
        const std::string file = "file=\"" + std::string(c.target.begin(), c.target.end()) + "\"";
        EXPECT_EQ(shell.Count({"shell open"}), c.opened ? 1u : 0u);
        EXPECT_EQ(shell.Count({"shell open", file.c_str(), "show=5"}), c.opened ? 1u : 0u);
    }
}

// A support address (kind 2) is held to the guide's rule too once the user
// agrees: an existing program by its full path is the error of an address
// that does not open, a page by its full path opens.
TEST(PageFramework, ASupportAddressOpensOnlyAPage) {
    Page page;
    ScratchFolder scratch;
    // Both files exist and are given by full path, so the ending is the one difference between
    // them.
    const std::wstring program = scratch.File(L"g.exe"), guide = scratch.File(L"g.htm");
    WriteTextFile(program, L"x");
    WriteTextFile(guide, L"x");
    // The guide of the other tests has no address.
    const GuideValueKey guideKey(page, L" TS_URL", L"B");
    ASSERT_TRUE(guideKey.made());
    HKEY sub = guideKey.key();
    SheetDialog owner;
    const struct {
        std::wstring address;
        bool opened;
    } cases[] = {{program, false}, {guide, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.address));
        RegSetValueExW(sub, L"TSupportURL", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.address.c_str()),
                       static_cast<DWORD>((c.address.size() + 1) * sizeof(wchar_t)));
        ShellLogCapture shell;
        ModalDriver driver;
        // The user agrees in both rounds. For the program, the question is therefore followed by
        // the error with number 4, and the agreement doesn't get it opened.
        driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDYES));
        if (!c.opened) driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
        OpenGuide(owner.window(), &page.context);
        ASSERT_TRUE(driver.Done()) << driver.Report();
        EXPECT_EQ(driver.seen()[0].text, DemoText(2052));
        if (!c.opened) {
            EXPECT_EQ(driver.seen()[1].text, L"The guide could not be opened (4).");
        }
        const std::string file = "file=\"" + std::string(c.address.begin(), c.address.end()) + "\"";
        EXPECT_EQ(shell.Count({"shell open"}), c.opened ? 1u : 0u);
        EXPECT_EQ(shell.Count({"shell open", file.c_str()}), c.opened ? 1u : 0u);
    }
}

TEST(PageFramework, HtmlViewerTestInAFolderWithAPoint) {
    ScratchFolder scratch;
    // The point is in the folder's name, so code that takes the first point of the whole path for
    // the start of the extension would change the folder part and miss the file.
    std::wstring folder = scratch.path() + L"\\with.point";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // TMP is kept to be put back at the end. An empty buffer stands for a variable that wasn't
    // set, and the restoring call then passes null, which removes it again.
    wchar_t old[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", (folder + L"\\").c_str());
    // What the platform answers for a page of its own in that folder.
    std::wstring own = folder + L"\\own.htm";
    CloseHandle(CreateFileW(own.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    wchar_t program[MAX_PATH] = {};
    // Whether a viewer is registered depends on the machine, so the expected answer is asked of
    // the platform and not fixed. FindExecutableW reports success with a value above 32.
    BOOL expected = reinterpret_cast<INT_PTR>(FindExecutableW(own.c_str(), nullptr, program)) > 32;
    // Removed before the call under test, or the check for left-over files would find this one.
    DeleteFileW(own.c_str());

    EXPECT_EQ(HasHtmlViewer(), expected);
    // The test file is gone again, and nothing was left beside the folder.
    std::vector<std::wstring> left;
    // The listing includes the entries "." and "..", which exist in an empty folder too and are
    // left out.
    for (const std::wstring& name : FilesMatching(folder, L"*"))
        if (name != L"." && name != L"..") left.push_back(name);
    EXPECT_TRUE(left.empty()) << (left.empty() ? "" : std::string(left[0].begin(), left[0].end()));
    EXPECT_TRUE(FilesMatching(scratch.path(), L"vxi*").empty());

    // A folder that does not exist: no file, no viewer.
    SetEnvironmentVariableW(L"TMP", (folder + L"\\missing\\").c_str());
    EXPECT_FALSE(HasHtmlViewer());
    SetEnvironmentVariableW(L"TMP", old[0] ? old : nullptr);
    // RemoveDirectoryW needs an empty folder, which the check for left-over files has established.
    RemoveDirectoryW(folder.c_str());
}

namespace {

std::vector<std::wstring> g_addresses;

// HTML Help of a help file with its own "main" type, recording the
// addresses shown.
HWND WINAPI AddressRecorder(HWND, const wchar_t* file, UINT command, DWORD_PTR data) {
    // Static because its address is handed out through data and is read after this function has
    // returned.
    static HH_WINTYPE main{};
    if (command == HH_DISPLAY_TOPIC) g_addresses.push_back(file);
    // Topic requests end here with null, after their address was recorded. A request for the
    // window type gets the type's address and a window handle, so the caller sees a help window.
    if (command != HH_GET_WIN_TYPE) return nullptr;
    *reinterpret_cast<HH_WINTYPE**>(data) = &main;
    return GetDesktopWindow();
}

}  // namespace

TEST(PageFramework, PageHelpGoesThroughTheHelpObject) {
    Page page;
    std::vector<std::wstring>& addresses = g_addresses;
    addresses.clear();
    // The hooks are in place before the help object is built and are put back after the inner
    // block has destroyed it, so whatever it calls while it lives reaches the recorder.
    HelpLinkHooks old = SetHelpLinkHooks({AddressRecorder, nullptr});
    {
        CHHelp help;
        ShowPageHelp(nullptr, &page.context, 512);
        EXPECT_TRUE(addresses.empty());  // no help object
        page.context.help = &help;
        ShowPageHelp(nullptr, &page.context, 512);
        wchar_t file[MAX_PATH] = {};
        page.settings.data->FlnxGetModuleName(file, MAX_PATH);
        ASSERT_EQ(addresses.size(), 1u);
        // The topic number becomes four hexadecimal digits in the page's name: 512 is 0x200, which
        // gives 0X0200.htm. Page help uses window type VXHelpType1, while the help for a control
        // below uses VXHelpType2.
        EXPECT_EQ(addresses[0], std::wstring(file) + L"::/html/0X0200.htm>VXHelpType1");

        SheetDialog dialog;
        SetWindowLongPtrW(dialog.window(), DWLP_USER, reinterpret_cast<LONG_PTR>(&page.context));
        // Pairs a control with its topic and ends with a row of zeros. Control 1001 has topic 261,
        // which is 0x105 and gives 0X0105.htm; the -1 of control 1002 means no help, so the two
        // calls below record one address.
        const HelpTopicRow table[] = {{1001, 261}, {1002, -1}, {0, 0}};
        addresses.clear();
        ShowPageContextHelp(dialog.window(), dialog.Control(1001), HELP_WM_HELP, table);
        ShowPageContextHelp(dialog.window(), dialog.Control(1002), HELP_WM_HELP, table);
        ASSERT_EQ(addresses.size(), 1u);
        EXPECT_EQ(addresses[0], std::wstring(file) + L"::/html/0X0105.htm>VXHelpType2");
        // The help object dies at the end of this block but the page lives on, so the pointer to
        // it is cleared first.
        page.context.help = nullptr;
    }
    SetHelpLinkHooks(old);
}

TEST(PageFramework, OwnerDrawnListItems) {
    SheetDialog dialog;
    HWND combo = dialog.Control(1006);
    for (const wchar_t* text : {L"First", L"Second"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(combo, CB_SETITEMDATA, 1, 77);
    // Far longer than the other texts, to show that drawing item 2 doesn't depend on the text
    // fitting the function's buffer.
    std::wstring longest(300, L'L');
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longest.c_str()));

    BITMAPINFO info{};
    // The negative height makes the bitmap top-down: with 32 bits a pixel, the pixel at x, y is
    // bits[y * 200 + x], and row 0 is the top one.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -20, 1, 32, BI_RGB};
    HDC dc = CreateCompatibleDC(nullptr);
    DWORD* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = 1006;
    item.hwndItem = combo;
    item.hDC = dc;
    item.rcItem = {0, 0, 200, 20};
    // Reads the bottom right pixel, index 19 * 200 + 199 = 3999, where a short text at the left
    // leaves the background showing. GdiFlush has to come first because GDI may still hold drawing
    // calls back. The bitmap stores blue in its lowest byte and a COLORREF stores red there, so
    // the channels are swapped by RGB.
    auto corner = [&] {
        GdiFlush();
        DWORD p = bits[19 * 200 + 199];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    // The text and background colours of the device context are remembered, since drawing a
    // selected item changes them and has to put them back for whoever uses the context next.
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    item.itemID = 1;
    item.itemState = ODS_SELECTED;
    // The return value is the item data set above for index 1.
    EXPECT_EQ(DrawListItemText(dialog.window(), &item), 77);
    EXPECT_EQ(corner(), GetSysColor(COLOR_HIGHLIGHT));
    item.itemState = 0;
    DrawListItemText(dialog.window(), &item);
    EXPECT_EQ(corner(), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetTextColor(dc), text);
    EXPECT_EQ(GetBkColor(dc), back);
    item.itemID = 2;  // a text longer than an item holds
    DrawListItemText(dialog.window(), &item);
    // Windows uses item number -1 for an owner-drawn combo box without an item to draw. There is
    // no text to fetch, and the call has to cope with that.
    item.itemID = static_cast<UINT>(-1);
    DrawListItemText(dialog.window(), &item);

    // The separator: a dotted black line on the top or the bottom row.
    RECT all{0, 0, 200, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawItemSeparator(&item, TRUE);
    GdiFlush();
    int dark = 0;
    // Each comparison adds 0 or 1, so dark counts the black pixels of the bottom row. The mask
    // drops the top byte, which GDI doesn't keep meaningful.
    for (int x = 0; x < 200; ++x) dark += (bits[19 * 200 + x] & 0xFFFFFF) == 0;
    EXPECT_GT(dark, 20);
    EXPECT_LT(dark, 200);  // dotted, not solid
    // TRUE asks for the line on the bottom row, so the top row must still be white.
    EXPECT_EQ(bits[0] & 0xFFFFFF, 0xFFFFFFu);

    // The old bitmap is selected back first, because a bitmap can't be deleted while it is
    // selected into a device context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // The height of an item is the control font's.
    MEASUREITEMSTRUCT measure{};
    measure.CtlID = 1006;
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The font is set before measuring, and the same font gives the expected height below, so the
    // result can't come from the dialog's own font by chance.
    SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    MeasureComboItem(dialog.window(), &measure);
    HDC screen = GetDC(dialog.window());
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    // The context's former font goes back in before the context is released.
    SelectObject(screen, previous);
    ReleaseDC(dialog.window(), screen);
    EXPECT_EQ(measure.itemHeight, static_cast<UINT>(metrics.tmHeight));
}

TEST(PageFramework, ShowControlAndModelCaption) {
    Page page;
    SheetDialog dialog;
    // One call switches two states, visible and enabled, so a hidden control can't be reached by
    // keyboard either. Both are checked in each direction.
    ShowControl(dialog.window(), 1001, FALSE);
    EXPECT_FALSE(IsWindowVisible(dialog.Control(1001)));
    EXPECT_FALSE(IsWindowEnabled(dialog.Control(1001)));
    ShowControl(dialog.window(), 1001, TRUE);
    EXPECT_TRUE(IsWindowVisible(dialog.Control(1001)));
    EXPECT_TRUE(IsWindowEnabled(dialog.Control(1001)));
    SetModelCaption(dialog.Control(1003), &page.context);
    wchar_t caption[300] = {}, version[128] = {};
    GetWindowTextW(dialog.Control(1003), caption, 300);
    page.settings.data->GetDriverIniString(version, 128);
    // The caption is string 8064, a space and the version string that the settings read from the
    // driver's ini file.
    EXPECT_EQ(std::wstring(caption), DemoText(8064) + L" " + version);
}
