// The maker's folder above the trusted programs, which whoever needs it
// first makes: judged on its own terms, and held with every folder above
// the programs from the check until a program has started. Wine makes
// every file the current user's and no junction or mount point, so the
// owners and links are decided on what a row sets, and a link on a path is
// what the held folders' seam says of a step.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "base/HeldFolders.h"
#include "base/ProgramTrust.h"
#include "tests/common/AccessLists.h"
#include "tests/common/TestSupport.h"

namespace {

// The common application data's lists as a folder made in it inherits
// them: the system and administrators full control, ordinary users reading
// and running everything and adding files and folders (0x116: add file,
// add folder, extended attributes, attributes) to the folders, and the
// maker of each thing in it its full control. `made` is who made it.
std::wstring InheritedList(const std::wstring& made) {
    return L"D:AI(A;ID;FA;;;" + made +
           L")(A;OICIIOID;GA;;;CO)(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)(A;CIID;0x116;;;BU)";
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

constexpr wchar_t kInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr wchar_t kOtherUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1999";

bool Decide(DWORD attributes, const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr)) {
        ADD_FAILURE() << "bad SDDL";
        return false;
    }
    const bool trusted = IsTrustedMakerSecurity(attributes, sd);
    LocalFree(sd);
    return trusted;
}

TEST(MakerFolder, JudgedByWhoOwnsItAndWhatItsOwnEntriesLetOthersDo) {
    const std::wstring system = L"O:SY" + InheritedList(L"SY");
    const struct {
        const char* name;
        std::wstring sddl;
        DWORD attributes;
        bool trusted;
    } cases[] = {
        {"made by the spooler", system, FILE_ATTRIBUTE_DIRECTORY, true},
        {"made by an administrator", L"O:BA" + InheritedList(L"BA"), FILE_ATTRIBUTE_DIRECTORY, true},
        {"owned by the installer", L"O:" + std::wstring(kInstaller) + InheritedList(L"SY"), FILE_ATTRIBUTE_DIRECTORY,
         true},
        {"made by an ordinary user", L"O:" + std::wstring(kOtherUser) + InheritedList(kOtherUser),
         FILE_ATTRIBUTE_DIRECTORY, false},
        {"owned by another account, the spooler's list", L"O:" + std::wstring(kOtherUser) + InheritedList(L"SY"),
         FILE_ATTRIBUTE_DIRECTORY, false},
        {"owned by the users", L"O:BU" + InheritedList(L"SY"), FILE_ATTRIBUTE_DIRECTORY, false},
        {"no owner", InheritedList(L"SY"), FILE_ATTRIBUTE_DIRECTORY, false},
        {"a link", system, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {"a file", system, FILE_ATTRIBUTE_ARCHIVE, false},
        {"unreadable", system, INVALID_FILE_ATTRIBUTES, false},
        // The folder's own rights, each given to the users alone.
        {"users may add files and folders", L"O:SYD:P(A;;0x116;;;BU)", FILE_ATTRIBUTE_DIRECTORY, true},
        {"users may delete children", L"O:SYD:P(A;;0x40;;;BU)", FILE_ATTRIBUTE_DIRECTORY, false},
        {"users may delete it", L"O:SYD:P(A;;0x10000;;;BU)", FILE_ATTRIBUTE_DIRECTORY, false},
        {"users may change its list", L"O:SYD:P(A;;0x40000;;;BU)", FILE_ATTRIBUTE_DIRECTORY, false},
        {"users may take it", L"O:SYD:P(A;;0x80000;;;BU)", FILE_ATTRIBUTE_DIRECTORY, false},
        {"users may write", L"O:SYD:P(A;;GW;;;BU)", FILE_ATTRIBUTE_DIRECTORY, false},
        {"users may do all", L"O:SYD:P(A;;GA;;;BU)", FILE_ATTRIBUTE_DIRECTORY, false},
        {"everyone full control", L"O:SYD:P(A;OICI;FA;;;WD)", FILE_ATTRIBUTE_DIRECTORY, false},
        // Entries passed on only to what is made in it do not apply to it;
        // one passed on to files but not only so does.
        {"users' full control only passed on", L"O:SYD:P(A;OICIIO;FA;;;BU)(A;;FA;;;SY)", FILE_ATTRIBUTE_DIRECTORY,
         true},
        {"users' deleting of children passed on and its own", L"O:SYD:P(A;OI;0x40;;;BU)", FILE_ATTRIBUTE_DIRECTORY,
         false},
        {"users denied what they are given", L"O:SYD:P(D;;0x40;;;BU)(A;;FA;;;SY)", FILE_ATTRIBUTE_DIRECTORY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decide(c.attributes, c.sddl), c.trusted);
    }
    EXPECT_FALSE(IsTrustedMakerSecurity(FILE_ATTRIBUTE_DIRECTORY, nullptr));
    // No list at all lets everyone in.
    SECURITY_DESCRIPTOR open = {};
    PSID systemSid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-18", &systemSid));
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&open, systemSid, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    EXPECT_FALSE(IsTrustedMakerSecurity(FILE_ATTRIBUTE_DIRECTORY, &open));
    LocalFree(systemSid);
    EXPECT_FALSE(IsTrustedMakerAcl(nullptr));
}

// ------------------------------------------------------ held folders

// Steps the seam reports as links, for a test's duration.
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

class SeamLinks {
public:
    explicit SeamLinks(std::vector<std::wstring> steps) {
        LinkSteps() = std::move(steps);
        m_before = SetHeldFolderAttributes(AsLink);
    }
    ~SeamLinks() {
        SetHeldFolderAttributes(m_before);
        LinkSteps().clear();
    }
    SeamLinks(const SeamLinks&) = delete;
    SeamLinks& operator=(const SeamLinks&) = delete;

private:
    HeldFolderAttributes m_before = nullptr;
};

// The renaming of a folder, as a user would move it aside; its error, or
// 0 when it moved (and it is moved back).
DWORD RenameError(const std::wstring& folder) {
    const std::wstring aside = folder + L"-aside";
    if (!MoveFileW(folder.c_str(), aside.c_str())) return GetLastError();
    MoveFileW(aside.c_str(), folder.c_str());
    return 0;
}

// A scratch tree maker\programs, the maker's folder given the common
// application data's list (which Wine keeps as one that lets no other user
// write) and the programs' folder its own.
class ProgramTree : public testing::Test {
protected:
    void SetUp() override {
        maker = scratch.File(L"maker");
        programs = maker + L"\\programs\\";
        ASSERT_TRUE(CreateDirectoryW(maker.c_str(), nullptr));
        ASSERT_TRUE(SetList(maker, InheritedList(L"SY").c_str()));
        ASSERT_TRUE(PrepareTrustedProgramFolder(programs.c_str()));
        program = programs + L"tool.exe";
        // A program that ends at once.
        wchar_t system[MAX_PATH] = {};
        ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
        ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\hostname.exe").c_str(), program.c_str(), TRUE));
        ASSERT_TRUE(SetList(program, L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)"));
    }
    ScratchFolder scratch;
    std::wstring maker, programs, program;
};

// Every folder from the drive's root down is held: none of this test's own
// can be renamed while held, each can again once let go.
TEST_F(ProgramTree, EveryFolderOfThePathIsHeldUntilLetGo) {
    size_t steps = 0;
    for (const wchar_t* at = programs.c_str() + 3; *at != 0; ++at) steps += *at == L'\\';
    const std::wstring own[] = {scratch.path(), maker, programs.substr(0, programs.size() - 1)};
    {
        const HeldFolders held(programs.c_str());
        ASSERT_TRUE(held.Held());
        for (const std::wstring& step : own) EXPECT_NE(RenameError(step), 0u) << Narrow(step);
        EXPECT_NE(held.Above(steps), nullptr) << "the root";
        EXPECT_EQ(held.Above(steps + 1), nullptr);
    }
    for (const std::wstring& step : own) EXPECT_EQ(RenameError(step), 0u) << Narrow(step);
}

// A link at the first step below the root, a middle one or the last is not
// held, nor anything below it; neither are paths of other forms.
TEST_F(ProgramTree, ALinkOnThePathIsNotHeld) {
    const std::wstring first = scratch.path().substr(0, scratch.path().find(L'\\', 3));
    for (const std::wstring& link : {first, maker, programs.substr(0, programs.size() - 1)}) {
        SCOPED_TRACE(Narrow(link));
        const SeamLinks links({link});
        const HeldFolders held(programs.c_str());
        EXPECT_FALSE(held.Held());
        EXPECT_EQ(held.Above(0), nullptr);
        EXPECT_EQ(RenameError(maker), 0u) << "nothing held";
    }
    for (const std::wstring& path :
         {maker + L"\\missing", maker + L"\\.\\programs", maker + L"\\..\\maker", maker + L"/programs",
          L"\\\\?\\" + maker, std::wstring(L"maker\\programs"), std::wstring()})
        EXPECT_FALSE(HeldFolders(path.c_str()).Held()) << Narrow(path);
    EXPECT_FALSE(HeldFolders(nullptr).Held());

    // Descending: a folder of that name, not a link, no other form.
    HeldFolders held(maker.c_str());
    ASSERT_TRUE(held.Held());
    for (const wchar_t* name : {L"..", L".", L"programs\\..", L"missing", L""})
        EXPECT_FALSE(HeldFolders(maker.c_str()).Descend(name)) << Narrow(name);
    {
        const SeamLinks links({programs.substr(0, programs.size() - 1)});
        EXPECT_FALSE(HeldFolders(maker.c_str()).Descend(L"programs"));
    }
    EXPECT_TRUE(held.Descend(L"programs"));
    EXPECT_NE(RenameError(programs.substr(0, programs.size() - 1)), 0u);
}

// Wine keeps a list as the file's owner, group and other rights: what it
// lets every user do is what a list that lets them write reads back as.
constexpr wchar_t kEveryoneChanges[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;WD)";

// Whether the list read back lets every user do that.
bool EveryoneMay(const std::wstring& path, ACCESS_MASK right) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
        return false;
    bool may = false;
    PSID everyone = nullptr;
    ConvertStringSidToSidW(L"S-1-1-0", &everyone);
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(const_cast<DWORD*>(&allowed->SidStart), everyone) && (allowed->Mask & right) == right)
            may = true;
    }
    LocalFree(everyone);
    LocalFree(sd);
    return may;
}

// What reaches the start, seen by the seam before it.
std::vector<std::wstring>& Reached() {
    static std::vector<std::wstring> reached;
    return reached;
}
void Reach(const wchar_t* program) { Reached().push_back(program); }

// Under a maker's folder that others may change nothing is made or
// started; under one as the common application data makes it, both are.
TEST_F(ProgramTree, OnlyUnderATrustedMakersFolderIsAProgramStarted) {
    const TrustedStartSeam before = SetTrustedStartSeam(Reach);
    const struct {
        const char* name;
        std::wstring makerList;  // empty: as in SetUp
        std::wstring link;       // a step the seam makes a link
        int judgement;
    } cases[] = {
        {"as made", L"", L"", 0},
        {"every user may delete children", kEveryoneChanges, L"", kUntrustedMakerFolder},
        {"the maker's folder a link", L"", maker, kUntrustedMakerFolder},
        {"a folder above it a link", L"", scratch.path(), kUntrustedMakerFolder},
        {"the programs' folder a link", L"", programs.substr(0, programs.size() - 1), kUntrustedProgramFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetList(maker, c.makerList.empty() ? InheritedList(L"SY").c_str() : c.makerList.c_str()));
        ASSERT_EQ(EveryoneMay(maker, FILE_DELETE_CHILD), !c.makerList.empty()) << "the list read back";
        Reached().clear();
        const SeamLinks links(c.link.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.link});
        const TrustedProgramFolder folder(programs.c_str());
        EXPECT_EQ(folder.Judgement(), c.judgement);
        HandleOwner process;
        const int started = StartTrustedProgram(programs.c_str(), program.c_str(), nullptr, &process);
        if (c.judgement == 0) {
            EXPECT_EQ(Reached(), std::vector<std::wstring>{program});
            EXPECT_EQ(started, 1);
            EXPECT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
        } else {
            EXPECT_EQ(started, c.judgement);
            EXPECT_TRUE(Reached().empty());
        }
        // The programs' folder is made only under a trusted maker's folder.
        const std::wstring other = maker + L"\\other\\";
        EXPECT_EQ(PrepareTrustedProgramFolder(other.c_str()), c.judgement != kUntrustedMakerFolder);
        EXPECT_EQ(GetFileAttributesW(other.c_str()) != INVALID_FILE_ATTRIBUTES, c.judgement != kUntrustedMakerFolder);
        RemoveDirectoryW(other.c_str());
    }
    // Only a program directly in the folder held, though another be as
    // trusted.
    ASSERT_TRUE(SetList(maker, InheritedList(L"SY").c_str()));
    ASSERT_TRUE(CopyFileW(program.c_str(), (maker + L"\\tool.exe").c_str(), TRUE));
    ASSERT_TRUE(SetList(maker + L"\\tool.exe", L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)"));
    const TrustedProgramFolder folder(programs.c_str());
    EXPECT_TRUE(folder.Holds(program.c_str()));
    EXPECT_FALSE(folder.Holds((programs + L"sub\\tool.exe").c_str()));
    EXPECT_FALSE(folder.Holds((maker + L"\\tool.exe").c_str()));
    EXPECT_FALSE(folder.Holds(programs.c_str()));
    // A forward slash separates folders as much as a backslash does.
    EXPECT_FALSE(folder.Holds((programs + L"../tool.exe").c_str()));
    EXPECT_FALSE(folder.Holds((programs + L"sub/tool.exe").c_str()));
    Reached().clear();
    EXPECT_EQ(StartTrustedProgram(folder, (maker + L"\\tool.exe").c_str(), nullptr), kUntrustedProgramFile);
    EXPECT_EQ(StartTrustedProgram(folder, (programs + L"../tool.exe").c_str(), nullptr), kUntrustedProgramFile);
    EXPECT_TRUE(Reached().empty());
    SetTrustedStartSeam(before);
}

}  // namespace
