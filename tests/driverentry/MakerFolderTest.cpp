// The spooler's sharing program under the maker's folder of the common
// application data, which whoever needs it first makes: started only when
// that folder is trusted, and every folder of its path held until it has
// started. Wine keeps a list as the folder's owner, group and other rights
// and makes no junction: a row sets the list it judges, and a link is what
// the held folders' seam says of a folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "EventSupport.h"
#include "base/HeldFolders.h"
#include "base/ProgramTrust.h"
#include "driverentry/PrinterInterface.h"
#include "settings/Data.h"
#include "tests/common/AccessLists.h"
#include "tests/common/SettingsSupport.h"

namespace {

std::wstring CommonData() {
    wchar_t common[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common);
    return common;
}
std::wstring Maker() { return CommonData() + L"\\VEXOR"; }
std::wstring Programs() { return Maker() + L"\\QZAUXPROG"; }

// A folder's list as read back, to be put back as it was.
class KeptList {
public:
    explicit KeptList(const std::wstring& path) : m_path(path) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        LPWSTR text = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                  nullptr, &sd) == ERROR_SUCCESS &&
            ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                                 nullptr))
            m_sddl = text;
        LocalFree(text);
        LocalFree(sd);
    }
    ~KeptList() { Restore(); }
    void Restore() const {
        if (!m_sddl.empty()) SetList(m_path, m_sddl.c_str());
    }
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;
    bool Kept() const { return !m_sddl.empty(); }

private:
    std::wstring m_path, m_sddl;
};

std::vector<std::wstring>& LinkSteps() {
    static std::vector<std::wstring> steps;
    return steps;
}

DWORD AsLink(const wchar_t* folder, DWORD attributes) {
    for (const std::wstring& step : LinkSteps())
        if (CompareStringOrdinal(folder, -1, step.c_str(), -1, TRUE) == CSTR_EQUAL)
            return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes;
}

// What a user tried while the program was about to start: the renaming of
// each folder above it, and the error of each (0: it moved, and was moved
// back).
std::vector<DWORD>& RenameErrors() {
    static std::vector<DWORD> errors;
    return errors;
}

void MoveAside(const wchar_t*) {
    for (const std::wstring& folder : {Programs(), Maker(), CommonData()}) {
        const std::wstring aside = folder + L"-aside";
        if (MoveFileW(folder.c_str(), aside.c_str())) {
            MoveFileW(aside.c_str(), folder.c_str());
            RenameErrors().push_back(0);
        } else {
            RenameErrors().push_back(GetLastError());
        }
    }
}

class MakerSharing : public testing::Test {
protected:
    void SetUp() override {
        printer = EventPrinter(L"Maker Sharing");
        ASSERT_TRUE(PrepareTrustedProgramFolder((Programs() + L"\\").c_str()));
        const std::wstring source = DriverFolderOf(HandleOf(printer)) + L"VQPPRG64.EXE";
        const std::wstring placed = Programs() + L"\\VQPPRG64.EXE";
        // A program an earlier test started may still be ending.
        bool copied = false;
        for (const DWORD start = GetTickCount(); !copied && GetTickCount() - start < 60000; Sleep(50))
            copied = (DeleteFileW(placed.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) &&
                     CopyFileW(source.c_str(), placed.c_str(), TRUE);
        ASSERT_TRUE(copied);
        settings.reset(NewPrinterData(nullptr, HandleOf(printer), nullptr, nullptr));
        ASSERT_NE(settings, nullptr);
    }
    // The command line the program logged, or "" when it did not start.
    std::string Started() {
        StandinLogCapture log;
        RecorderStart program(L"VQPPRG64");
        if (NotifySharingChange(settings.get(), true) != 1) return "";
        EXPECT_TRUE(program.Wait());
        const std::vector<std::string> lines = StartedLines(log, "VQPPRG64");
        return lines.size() == 1 ? lines[0] : "";
    }
    std::string Expected() const {
        return Utf8(L"\"" + Programs() + L"\\VQPPRG64.EXE\" /IS /PN:\"" + printer + L"\"");
    }
    std::wstring printer;
    std::unique_ptr<CData> settings;
};

TEST_F(MakerSharing, StartedOnlyUnderATrustedMakersFolder) {
    const KeptList kept(Maker());
    ASSERT_TRUE(kept.Kept());
    const struct {
        const char* name;
        const wchar_t* list;  // null: as Wine made it
        std::wstring link;    // a folder the seam makes a link
        bool started;
    } cases[] = {
        {"as made", nullptr, L"", true},
        // Wine keeps a list that lets every user write as its other rights,
        // and reads them back as deleting children too.
        {"every user may delete children", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;WD)", L"", false},
        {"the maker's folder a link", nullptr, Maker(), false},
        {"the common application data a link", nullptr, CommonData(), false},
        {"as made again", nullptr, L"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.list != nullptr) {
            ASSERT_TRUE(SetList(Maker(), c.list));
        }
        LinkSteps() = c.link.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.link};
        const HeldFolderAttributes before = SetHeldFolderAttributes(AsLink);
        const std::string started = Started();
        SetHeldFolderAttributes(before);
        EXPECT_EQ(started, c.started ? Expected() : "");
        kept.Restore();
    }
}

// From the check until the program has started, no folder above it can be
// moved aside for another.
TEST_F(MakerSharing, NoFolderAboveTheProgramMovesBeforeItStarts) {
    RenameErrors().clear();
    const TrustedStartSeam before = SetTrustedStartSeam(MoveAside);
    const std::string started = Started();
    SetTrustedStartSeam(before);
    EXPECT_EQ(started, Expected());
    ASSERT_EQ(RenameErrors().size(), 3u);
    for (DWORD error : RenameErrors()) EXPECT_NE(error, 0u);
    // Let go once it has started. The program's own folder is the one to
    // move: the process keeps the shared data folder beside it, and so the
    // maker's folder, held for as long as it runs.
    const std::wstring aside = Programs() + L"-aside";
    ASSERT_TRUE(MoveFileW(Programs().c_str(), aside.c_str())) << GetLastError();
    ASSERT_TRUE(MoveFileW(aside.c_str(), Programs().c_str())) << GetLastError();
}

}  // namespace
