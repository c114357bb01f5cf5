// The guide's page, which a file and keys every user may write name, opened
// in an administrator's process too: a page behind a link in any folder of
// its path is a guide that does not open.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "SheetTestSupport.h"
#include "sheets/PageFramework.h"
#include "tests/common/PlantedLinks.h"
#include "tests/common/SettingsSupport.h"
#include "tests/common/modal/ModalDriver.h"

namespace {

// Runs OpenGuide on a scratch page named by the model's KeyFile registry value, once for each row
// of planted links, and checks whether the shell is asked to open the page or a message box
// refuses it. GuidePage supplies the context, while KeyFileValue writes the registry value and
// takes it away at the end. The page and its key are made once and shared by the rows; the links,
// the shell log and the modal driver start afresh in each.
struct GuidePage {
    Settings settings = SettingsFor(kBase);
    PageSharedData shared{};
    PageContext context{settings.data.get(), &shared, nullptr, nullptr};
    GuidePage() { shared.resourceModule = DemoResources(); }
};

// The model's key file in the registry view the guide reads first, gone
// again however the test ends.
class KeyFileValue {
public:
    explicit KeyFileValue(const std::wstring& model) : m_name(model + L" PSOLVER") {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"SOFTWARE\\VEXOR\\" + m_name + L"\\E").c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &m_key, nullptr);
    }
    ~KeyFileValue() {
        if (m_key != nullptr) RegCloseKey(m_key);
        HKEY root = nullptr;
        // Opens the parent in the same 32-bit view the constructor wrote to; another view would
        // not lead to the key made there.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEXOR", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &root) == 0) {
            RegDeleteTreeW(root, m_name.c_str());
            RegCloseKey(root);
        }
    }
    bool Set(const std::wstring& target) {
        // REG_SZ data is counted in bytes and includes the terminating null: a path of 10
        // characters is stored as 22 bytes.
        return m_key != nullptr &&
               RegSetValueExW(m_key, L"KeyFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                              static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    std::wstring m_name;
    HKEY m_key = nullptr;
};

}  // namespace

TEST(GuideLinks, APageBehindALinkIsAGuideThatDoesNotOpen) {
    GuidePage page;
    ScratchFolder scratch;
    const std::wstring folder = scratch.File(L"guide");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring target = folder + L"\\guide.htm";
    WriteTextFile(target, L"<html></html>");
    KeyFileValue keyFile(page.settings->GetModelNamePtr());
    ASSERT_TRUE(keyFile.Set(target));
    const struct {
        const char* name;
        const std::wstring* planted;
        DWORD tag;
        bool opened;
    } cases[] = {
        {"no link", nullptr, 0, true},
        {"a junction at the page's folder", &folder, kTagMountPoint, false},
        {"a symbolic link at the scratch folder", &scratch.path(), kTagSymbolicLink, false},
        {"a symbolic link as the page", &target, kTagSymbolicLink, false},
        {"a page in a synced folder", &target, kTagCloud, true},
    };
    SheetDialog owner;
    PlantedLinks links;
    // Narrowed one character at a time to match the log's text, which works only while the scratch
    // path is plain ASCII.
    const std::string file = "file=\"" + std::string(target.begin(), target.end()) + "\"";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        links.Clear();
        if (c.planted != nullptr) links.Plant(*c.planted, c.tag);
        ShellLogCapture shell;
        ModalDriver driver;
        // The answer is queued before OpenGuide runs, because a message box holds that call until
        // somebody presses OK.
        if (!c.opened) driver.Expect(ModalKind::kMessageBox, ModalDriver::Press(IDOK));
        OpenGuide(owner.window(), &page.context);
        const bool done = driver.Done();
        EXPECT_TRUE(done) << driver.Report();
        if (done && !c.opened) {
            EXPECT_EQ(driver.seen()[0].text, L"The guide could not be opened (3).");
        }
        // Counted twice, with and without the file name, so that opening some other file also
        // fails the test.
        EXPECT_EQ(shell.Count({"shell open"}), c.opened ? 1u : 0u);
        EXPECT_EQ(shell.Count({"shell open", file.c_str()}), c.opened ? 1u : 0u);
    }
    // The page goes first: RemoveDirectoryW takes only an empty folder.
    DeleteFileW(target.c_str());
    RemoveDirectoryW(folder.c_str());
}
