// The status object made from a reply or a status number: the row a
// channel and number find, the button changes, the trouble-shooting choice
// over the printer's utility library and the resource pages, and the
// object's services (record, job id, sub-message, ink-status address,
// percentage message, spooled data type).
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>
#include <memory>
#include <string>
#include "ConfigPrinter.h"
#include "TestSupport.h"
#include "VqApiTestSupport.h"
#include "printerstatus/PrinterStatus.h"
#include "statuscore/BaseInfo.h"
#include "statuscore/RegKey.h"
#include "statuscore/SpoolerJobs.h"

namespace {

using namespace ConfigPrinter;

#if defined(_WIN64)
const wchar_t kResources[] = L"QZSRES64.DLL";
#else
const wchar_t kResources[] = L"QZSRES32.DLL";
#endif

// Cuts each wide character to a char, which keeps the text intact only for plain ASCII such as the
// file and printer names used here.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

const BYTE* Data(const std::string& b) { return reinterpret_cast<const BYTE*>(b.data()); }
int Size(const std::string& b) { return static_cast<int>(b.size()); }

// The config printer's status objects, with its profile and the status
// resource library as the current resource module, as the status window
// has them.
class StatusObjectTest : public VqApiTest {
protected:
    // The base class is set up first. The resource module and the set-up switch are shared by the
    // whole process, so their old values are kept for TearDown.
    void SetUp() override {
        VqApiTest::SetUp();
        m_folder = TempFolder() + L"qzsc-status\\";
        CreateDirectoryW(m_folder.c_str(), nullptr);
        // The profiles written to this folder name the resource library by its file name alone, so
        // a copy is put beside them.
        CopyFileW(ProgramFolderFile(kResources).c_str(), (m_folder + kResources).c_str(), FALSE);
        // Loaded as a data file, the library gives its strings and pages without any of its code
        // being run.
        m_resources = LoadLibraryExW(ProgramFolderFile(kResources).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_resources, nullptr);
        m_previousModule = CRefString::GetResourceModule();
        CRefString::SetResourceModule(m_resources);
        m_setupUtility = StatusProfile().setupUtility;
    }
    void TearDown() override {
        // The old module goes back before the library is freed, so that CRefString is not left
        // with a handle that is no longer valid.
        CRefString::SetResourceModule(m_previousModule);
        FreeLibrary(m_resources);
        StatusProfile().setupUtility = m_setupUtility;
        SetEnvironmentVariableW(L"QZSC_UTIL_SUPPORT", nullptr);
        VqApiTest::TearDown();
    }

    // A profile of its own name for each case: the profile reader keeps
    // the last file it read.
    std::wstring Profile(const std::string& modelLines, const std::string& languageLines) {
        // The counter gives profile1.ini, profile2.ini and so on within one test. The model's
        // lines land in the [QZ-T] section and the language lines in [ENU], after its ResDll
        // entry.
        std::wstring path = m_folder + L"profile" + std::to_wstring(++m_profiles) + L".ini";
        WriteBytes(path, "[QZ-T]\r\n" + modelLines + "[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" +
                             Narrow(kResources) + "\r\n" + languageLines);
        return path;
    }
    // The same path goes to both readers, the shared printer information and this test's m_info. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void UseProfile(const std::wstring& profile) {
        ASSERT_EQ(StatusProfile().printerInfo.SetPrinterInformation(kPrinter, kDriver, L"FILE:", kModel,
                                                                      profile.c_str(), L"x", nullptr),
                  1);
        m_info.SetProfilePath(profile.c_str());
    }
    // Makes an object from a status number alone, without reply bytes. The caller owns what
    // CreateStatusObject returns, and the pointer may be null.
    std::unique_ptr<CPrinterStatus> Make(DWORD channel, int number, int remote = 0, int caller = 0) {
        return std::unique_ptr<CPrinterStatus>(m_info.CreateStatusObject(channel, nullptr, 0, number, remote, caller));
    }
    // The reply goes in with its length, so zero bytes inside a binary reply are not taken for its
    // end.
    std::unique_ptr<CPrinterStatus> FromReply(DWORD channel, const std::string& reply) {
        return std::unique_ptr<CPrinterStatus>(m_info.CreateStatusObject(channel, Data(reply), Size(reply), 0, 0, 0));
    }

    CStatusInfo m_info;
    std::wstring m_folder;
    HMODULE m_resources = nullptr;
    HMODULE m_previousModule = nullptr;
    int m_setupUtility = 0;
    int m_profiles = 0;
};

TEST_F(StatusObjectTest, TheChannelsFormAndTheNumberFindTheRow) {
    Script(kTwoPrinters);
    struct Case {
        DWORD channel;
        const char* reply;  // null: the number alone
        int number;
        int real, simple, message, viewType;
    };
    // The explicit lengths keep the closing zero byte. The byte after FE 01 is the status number:
    // 0x16 is 22, which has a row, and 0x63 is 99, which has none.
    const std::string tagged("hbm\xFE\x01\x16\xFF\x00", 8);
    const std::string taggedUnknown("hbm\xFE\x01\x63", 6);
    // A real number of -1 goes with a default row, and that row depends on the channel: number 77
    // on channel 4 gives message 3529, number 5 on 0x02000001 gives 3530, and number 21 on
    // 0x12345678 gives 3528.
    const Case cases[] = {
        {4, "@BDC ST\r\nST:04;\x0C", 0, 1, 1, 3504, 1},
        {0x10010003, "@BDC ST\r\nST:05;\x0C", 0, 21, 11, 3528, 6},
        {0x10000003, "@BDC ST\r\nST:00;ER:05;IQ:00;\x0C", 0, 2, 10, 3524, 2},
        {4, nullptr, 59, 59, 12, 3582, 7},
        {4, nullptr, 77, -1, 12, 3529, 7},
        {0x02000001, tagged.c_str(), 0, 22, 11, 3528, 6},
        {0x02000001, nullptr, 5, -1, 11, 3530, 6},
        {0x12345678, nullptr, 1000, 1000, 1, 3527, 1},
        {0x12345678, nullptr, 21, -1, 11, 3528, 6},
        {0, "@BDC ST\r\nST:04;\x0C", 0, -1, 11, 3528, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.number));
        // strlen would drop the zero byte that ends the tagged reply, so that channel takes its
        // fixed eight bytes.
        std::string reply = c.reply ? std::string(c.reply, c.channel == 0x02000001 ? 8 : strlen(c.reply)) : "";
        auto status = c.reply ? FromReply(c.channel, reply) : Make(c.channel, c.number);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetRealStatusNo(), c.real);
        EXPECT_EQ(status->GetSimpleStatusNo(), c.simple);
        EXPECT_EQ(status->GetMessageId(), c.message);
        EXPECT_EQ(status->GetViewType(), c.viewType);
        EXPECT_EQ(status->ViewRow().viewType, c.viewType);
        // Only an object made from a reply can be valid, and not even then on channel 0 or when
        // the channel's top byte is 0x02.
        EXPECT_EQ(status->IsValid(), c.reply && (c.channel & 0xFF000000) != 0x02000000 && c.channel ? 1 : 0);
    }
    auto unknownTagged = m_info.CreateStatusObject(0x02000001, Data(taggedUnknown), Size(taggedUnknown), 0, 0, 0);
    ASSERT_NE(unknownTagged, nullptr);
    EXPECT_EQ(unknownTagged->GetMessageId(), 3530) << "the tagged form's default row";
    delete unknownTagged;
    const std::string noStatus("hbm\xFF\x00", 5);
    // Without the FE 01 part there is no status number to take, and the result is a null pointer
    // instead of a default row.
    EXPECT_EQ(m_info.CreateStatusObject(0x02000001, Data(noStatus), Size(noStatus), 0, 0, 0), nullptr);
    EXPECT_EQ(FromReply(4, "@BDC ST\r\nER:00;\x0C"), nullptr) << "a reply that cannot be parsed";
    auto view = Make(4, 5);
    const int expected[] = {512, 1, 760, 777, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(view->ViewRow().values[i], expected[i]);
}

TEST_F(StatusObjectTest, ButtonsChangeForARemoteOrIndirectPrinter) {
    Script(kTwoPrinters);
    struct Case {
        const char* name;
        DWORD channel;
        int number, remote, caller;
        int first, second;
    };
    // Number 5 shows the steps. On 0x10000005 it keeps 1606 and 1608, on channel 4 with caller
    // value 1 it loses the second button, and with caller value 0 the first one also turns into
    // 1601.
    const Case cases[] = {
        {"remote, discharge becomes stop", 0x10000005, 6, 1, 1, 1601, 0},
        {"direct channel keeps both", 0x10000005, 5, 0, 0, 1606, 1608},
        {"another channel drops the second", 4, 5, 0, 1, 1606, 0},
        {"another channel without caller value", 4, 5, 0, 0, 1601, 0},
        {"no button to change", 4, 1, 0, 0, 1600, 0},
        {"status channel 0 keeps them", 0, 1000, 0, 0, 1600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto status = Make(c.channel, c.number, c.remote, c.caller);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->StatusRow().firstButton, c.first);
        EXPECT_EQ(status->StatusRow().secondButton, c.second);
        EXPECT_EQ(status->GetCallerValue(), c.caller);
    }
}

// The printer's queue as the spooler lists it at level 1 (Wine's spooler
// lists no jobs): the jobs from the first asked, as many as fit.
DWORD g_queuedJobs = 0;
// Follows the two-step use of EnumJobs: needed is filled in before the size check, so a caller can
// ask with no buffer, allocate, and ask again. An empty queue succeeds at once with nothing needed
// and nothing returned.
BOOL WINAPI ListQueuedJobs(HANDLE, DWORD firstJob, DWORD jobs, DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                           DWORD* returned) {
    *needed = 0;
    *returned = 0;
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // The start is compared before the subtraction, since the counts are unsigned and would wrap.
    // With two jobs queued, a start of 1 and room for ten, 2 - 1 = 1 job is listed; a start of 2
    // lists none.
    const DWORD listed = firstJob >= g_queuedJobs ? 0 : (g_queuedJobs - firstJob < jobs ? g_queuedJobs - firstJob : jobs);
    *needed = listed * sizeof(JOB_INFO_1W);
    if (size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer);
    for (DWORD i = 0; i < listed; ++i) {
        // Clearing the entry leaves its text pointers null, so a reader sees no names instead of
        // leftover buffer bytes.
        info[i] = JOB_INFO_1W{};
        // The id depends on the place in the queue and not on where the listing starts: the first
        // job is 1, the second 2.
        info[i].JobId = firstJob + i + 1;
    }
    *returned = listed;
    return TRUE;
}

// The offline status's second button (cancel while offline) stays while a
// job waits in the printer's queue, and goes when none does.
TEST_F(StatusObjectTest, TheOfflineCancelButtonStaysWhileAJobWaits) {
    Script(kTwoPrinters);
    // SetSpoolerJobListing returns the function it replaces, and the destructor puts that one
    // back, also when an ASSERT leaves the test early.
    struct Listing {
        EnumJobsFunction spooler = SetSpoolerJobListing(&ListQueuedJobs);
        ~Listing() { SetSpoolerJobListing(spooler); }
    } listing;
    struct Case {
        const char* name;
        DWORD jobs;
        int second;
    };
    const Case cases[] = {{"no job", 0, 0}, {"one job", 1, 1614}, {"two jobs", 2, 1614}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue length has to be set before the object is made, so that the object finds this
        // case's jobs.
        g_queuedJobs = c.jobs;
        auto status = Make(4, 59);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->StatusRow().firstButton, 1600);
        EXPECT_EQ(status->StatusRow().secondButton, c.second);
    }
}

// Wine's spooler lists no jobs (EnumJobsW is not there): the offline status
// loses its cancel button there.
TEST_F(StatusObjectTest, TheOfflineCancelButtonGoesWithoutAJobAndRawJobsAreNotEmf) {
    Script(kTwoPrinters);
    EXPECT_EQ(Make(4, 59)->StatusRow().secondButton, 0) << "no job";
    EXPECT_EQ(Make(4, 59)->StatusRow().firstButton, 1600);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<wchar_t*>(kPrinter), &printer, nullptr));
    DOC_INFO_1W document{const_cast<wchar_t*>(L"qzsc waiting job"), nullptr, const_cast<wchar_t*>(L"RAW")};
    // The job is only started and gets no pages. It has to be open for the next two checks, which
    // need a job id the spooler knows.
    DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document));
    ASSERT_NE(job, 0u);
    EXPECT_EQ(CPrinterStatus::IsEMFSpool(job, kPrinter, nullptr), 0) << "a RAW job";
    EXPECT_EQ(CPrinterStatus::IsEMFSpool(job, nullptr, kPrinter), 0) << "named by the port argument";
    // Aborting the document removes the job, so the same id then stands for a job that no longer
    // exists. That also has to give 0 and not an error.
    AbortPrinter(printer);
    ClosePrinter(printer);
    EXPECT_EQ(CPrinterStatus::IsEMFSpool(job, kPrinter, nullptr), 0) << "the job is gone";
    EXPECT_EQ(CPrinterStatus::IsEMFSpool(1, L"QZ No Such Printer", nullptr), 0);
}

TEST_F(StatusObjectTest, TheRecordTheJobAndTheBitsOfAParsedReply) {
    Script(kTwoPrinters);
    // 0x0F counts the 7 and 8 bytes that follow. In them 04 becomes the status code, 10 and 31 are
    // the two warnings, 2A 00 00 00 is job id 42 with the low byte first, and 4A is the first byte
    // of job data. The lengths are explicit because of the zero bytes.
    const std::string binary = std::string("@BDC ST2\r\n\x0F\x00", 12) + std::string("\x01\x01\x04\x04\x02\x10\x31", 7) +
                               std::string("\x19\x06\x00\x2A\x00\x00\x00\x4A", 8);
    auto status = FromReply(0x10000005, binary);
    ASSERT_NE(status, nullptr);
    StatusReplyRecord record{};
    EXPECT_EQ(status->GetStatusData(&record), 1);
    EXPECT_EQ(record.statusCode, 4);
    EXPECT_EQ(record.warningBits, 0x21u);
    EXPECT_EQ(status->GetStatusJobID(), 42u);
    EXPECT_EQ(record.jobData[0], 0x4A);
    EXPECT_EQ(status->GetRealStatusNo(), 1) << "warning 0x31 is chosen before 0x10";

    auto inks = FromReply(4, "@BDC ST\r\nST:00;ER:05;IQ:00RECINA;\x0C");
    ASSERT_NE(inks, nullptr);
    ASSERT_EQ(inks->GetStatusData(&record), 1);
    EXPECT_EQ(record.inkStateBits, 0x4821u);

    auto numberOnly = Make(4, 59);
    // The record still holds the last reply, so it is filled with a pattern first; a status code
    // of 0x5A afterwards proves that the failed call wrote nothing there.
    memset(&record, 0x5A, sizeof record);
    EXPECT_EQ(numberOnly->GetStatusData(&record), 0);
    EXPECT_EQ(record.statusCode, 0x5A) << "nothing copied";
    EXPECT_EQ(numberOnly->GetStatusData(nullptr), 0);
}

TEST_F(StatusObjectTest, TheTroubleShootingChoiceFollowsTheUtilityLibraryAndThePages) {
    struct Case {
        const char* name;
        int number;
        const char* channels;  // the direct channel as the printer offers it, or nothing
        const char* library;   // variant of the utility library, or a file that is not there
        int support;           // types UtIsSupportTypeW says yes to, one bit each
        int setupUtility;
        int tss001;
        DWORD type;
        WORD parameter;
    };
    // The three offers differ in channel 0x10000005 alone: present, present with bit 0x8000 set
    // for a remote printer, and absent.
    const char* const direct = "channel 4 0x0004\nchannel 0x10000005 0x0007\n";
    const char* const remote = "channel 4 0x0004\nchannel 0x10000005 0x8007\n";
    const char* const indirect = "channel 4 0x0004\n";
    // The support column is a bit mask. Status 6 with 0x10 gets the paper jam window, while with
    // 0x01 that type is refused and the choice falls to the page. Status 2 with 1 gets the utility
    // and with 0 the window.
    const Case cases[] = {
        {"ink out, utility supports replacement", 2, direct, "All", 1, 0, 1, TROUBLESHOOT_TYPE_UTILITY, 0},
        {"ink out, utility without it: window", 2, direct, "All", 0, 0, 1, TROUBLESHOOT_TYPE_WINDOW, 0},
        {"no support query: utility", 2, direct, "NoSupport", 0, 0, 1, TROUBLESHOOT_TYPE_UTILITY, 0},
        {"not direct: window", 2, indirect, "Window", 0, 0, 1, TROUBLESHOOT_TYPE_WINDOW, 0},
        {"remote: window", 2, remote, "All", 1, 0, 1, TROUBLESHOOT_TYPE_WINDOW, 0},
        {"not direct, no window: the page", 2, indirect, "None", 0, 0, 1, TROUBLESHOOT_TYPE_PAGE, 0},
        {"paper jam window", 6, direct, "All", 0x10, 0, 1, TROUBLESHOOT_TYPE_PAPERJAM, 0},
        {"paper jam of a network printer", 6, indirect, "All", 0x10, 0, 1, TROUBLESHOOT_TYPE_PAPERJAM, 0},
        {"paper jam not supported: the page", 6, direct, "All", 0x01, 0, 1, TROUBLESHOOT_TYPE_PAGE, 0},
        {"set-up utility", 19, direct, "All", 0, 1, 1, TROUBLESHOOT_TYPE_SETUP, 0},
        {"set-up utility missing: the page", 19, direct, "Window", 0, 1, 1, TROUBLESHOOT_TYPE_PAGE, 0},
        {"set-up switched off: utility", 19, direct, "All", 1, 0, 1, TROUBLESHOOT_TYPE_UTILITY, 0},
        {"ink low window takes the row's parameter", 20, indirect, "Window", 0, 0, 1, TROUBLESHOOT_TYPE_WINDOW, 1},
        {"switched off for the language", 2, direct, "All", 1, 0, 0, TROUBLESHOOT_TYPE_NONE, 0},
        {"no utility library: the page", 2, direct, "Gone", 0, 0, 1, TROUBLESHOOT_TYPE_PAGE, 0},
        {"no parameter and no page", 14, direct, "All", 1, 0, 1, TROUBLESHOOT_TYPE_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(std::string("[printer ") + Narrow(kPrinter) + "]\ndeviceid MDL:QZ-T;\n" + c.channels);
        // The mask reaches the utility library through the environment as decimal text, so 0x10 is
        // passed as 16. Each case sets it before its object is made.
        SetEnvironmentVariableW(L"QZSC_UTIL_SUPPORT", std::to_wstring(c.support).c_str());
        SetEnvironmentVariableW(L"QZSC_UTIL_ASKED", nullptr);
        StatusProfile().setupUtility = c.setupUtility;
        UseProfile(Profile(std::string("UTILITY=qzsc_util_") + c.library + ".dll\r\n",
                           "TSS000=1\r\nTSS001=" + std::to_string(c.tss001) + "\r\nTSS002=1\r\n"));
        auto status = Make(4, c.number);
        ASSERT_NE(status, nullptr);
        TroubleDialogInfo info;
        EXPECT_EQ(status->GetTroubleDialogInfo(&info), c.type);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.utilityParam, c.parameter);
        // A resource handle is given for the page type alone; for the other types it stays null.
        EXPECT_EQ(info.resource != nullptr, c.type == TROUBLESHOOT_TYPE_PAGE);
        EXPECT_TRUE(info.text.IsEmpty());
        if (c.type == TROUBLESHOOT_TYPE_PAGE) {
            // Status 6 has page 11012, and the other statuses that end at a page here, 2 and 19,
            // share 11011.
            const int trouble = c.number == 6 ? 2 : 1;
            EXPECT_EQ(info.resource, FindResourceW(m_resources, MAKEINTRESOURCEW(11010 + trouble), RT_RCDATA));
        }
    }
    Script(std::string("[printer ") + Narrow(kPrinter) + "]\nchannel 0x10000005 0x0007\n");
    UseProfile(Profile("UTILITY=qzsc_util_All.dll\r\n", "TSS001=1\r\n"));
    SetEnvironmentVariableW(L"QZSC_UTIL_ASKED", nullptr);
    // Making the object is enough for the library to be asked; no call for the dialog information
    // is needed. The temporary is gone before the answer is read.
    Make(4, 2);
    wchar_t asked[512] = {};
    GetEnvironmentVariableW(L"QZSC_UTIL_ASKED", asked, 512);
    EXPECT_STREQ(asked, L"QZ Status Config Printer|QZ Status Config|0") << "asked with the printer and its driver";

    // Without a profile nothing is looked up.
    m_info.SetProfilePath(nullptr);
    TroubleDialogInfo none;
    EXPECT_EQ(Make(4, 2)->GetTroubleDialogInfo(&none), static_cast<DWORD>(TROUBLESHOOT_TYPE_NONE));
    EXPECT_EQ(none.resource, nullptr);
}

// The utility library is taken only by a full path to a file that exists,
// never along the search order: a relative install folder (which only has
// to exist in the current folder) finds a library of that name in the
// program's folder, and a name without its extension one with ".dll".
TEST_F(StatusObjectTest, TheUtilityLibraryIsNeverLookedFor) {
    using namespace ConfigPrinter;
    const std::wstring relative = L"qzsc-relative";
    const std::wstring searched = ProgramFolderFile(relative.c_str());
    CreateDirectoryW(searched.c_str(), nullptr);
    // This copy is the bait: a search that starts from the program's folder would find it under
    // the relative name.
    ASSERT_TRUE(CopyFileW(ProgramFolderFile(L"qzsc_util_All.dll").c_str(), (searched + L"\\qzsc_util_All.dll").c_str(),
                          FALSE));
    // The file is deleted before its folder, because RemoveDirectoryW fails on a folder that is
    // not empty.
    struct Removal {
        std::wstring folder;
        ~Removal() {
            DeleteFileW((folder + L"\\qzsc_util_All.dll").c_str());
            RemoveDirectoryW(folder.c_str());
        }
    } removal{searched};
    // The folder exists below the current folder but gets no library, so the install folder passes
    // as existing while the file itself is not there.
    CreateDirectoryW((m_folder + relative).c_str(), nullptr);
    CurrentFolder current(m_folder);
    ASSERT_TRUE(current.Set());

    const struct {
        const char* name;
        std::wstring install;
        const char* utility;
        std::wstring path;  // the utility path the status object takes
        bool loaded;
    } cases[] = {
        {"a relative install folder", relative, "qzsc_util_All.dll", relative + L"\\qzsc_util_All.dll", false},
        {"a name without its extension", ProgramFolderFile(L""), "qzsc_util_All", ProgramFolderFile(L"qzsc_util_All"),
         false},
        {"a full path", ProgramFolderFile(L""), "qzsc_util_All.dll", ProgramFolderFile(L"qzsc_util_All.dll"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script(std::string("[printer ") + Narrow(kPrinter) + "]\ndeviceid MDL:QZ-T;\nchannel 0x10000005 0x0007\n");
        // The install folder and the profile's UTILITY entry are joined into the library path, so
        // both are written before the path is checked: qzsc-relative and qzsc_util_All.dll give
        // qzsc-relative\qzsc_util_All.dll.
        WriteSetupData({Driver("ModelID", Quoted(kModel)), Driver("InstallPath", Quoted(c.install)),
                        Driver("VQAPI32", Quoted(kVqLibrary))});
        SetEnvironmentVariableW(L"QZSC_UTIL_SUPPORT", L"1");
        SetEnvironmentVariableW(L"QZSC_UTIL_ASKED", nullptr);
        UseProfile(Profile(std::string("UTILITY=") + c.utility + "\r\n", "TSS001=1\r\n"));
        ASSERT_EQ(Text(StatusProfile().printerInfo.Snapshot().utilityDllPath), c.path);
        auto status = Make(4, 2);
        ASSERT_NE(status, nullptr);
        // Without the library the choice falls to the resource page.
        TroubleDialogInfo info;
        EXPECT_EQ(status->GetTroubleDialogInfo(&info),
                  static_cast<DWORD>(c.loaded ? TROUBLESHOOT_TYPE_UTILITY : TROUBLESHOOT_TYPE_PAGE));
        wchar_t asked[512] = {};
        if (!c.loaded) {
            // The variable was removed above, so a length of 0 means that no utility library has
            // written to it.
            EXPECT_EQ(GetEnvironmentVariableW(L"QZSC_UTIL_ASKED", asked, 512), 0u) << "nothing was asked";
        }
    }
}

TEST_F(StatusObjectTest, SubMessagesAreTextsOrTemplatesOfTheInksConcerned) {
    Script(kTwoPrinters);
    UseProfile(Profile("", "TSS001=0\r\n"));
    CRefString text;
    // The return value is the length of the text, and 0 means that no string could be loaded.
    int length = Make(4, 1)->GetSubMessage(text, kPrinter);
    EXPECT_EQ(Text(text), L"The printer can print.");
    EXPECT_EQ(length, text.GetLength());
    // The config printer's data file names no cartridge types: the list is empty.
    auto out = FromReply(4, "@BDC ST\r\nST:00;ER:05;IQ:00;INK:0003;\x0C");
    ASSERT_NE(out, nullptr);
    length = out->GetSubMessage(text, kPrinter);
    EXPECT_EQ(Text(text), L"Replace these ink cartridges:\r\n");
    EXPECT_EQ(length, text.GetLength());
    // With no resource module the string cannot be found. TearDown sets the earlier module again,
    // so this does not reach other tests.
    CRefString::SetResourceModule(nullptr);
    text = L"unchanged";
    EXPECT_EQ(out->GetSubMessage(text, kPrinter), 0) << "no string to load";
}

TEST_F(StatusObjectTest, TheInkStatusAddressTakesTheFirstFourLevels) {
    Script(kTwoPrinters);
    RegKeyWrapper debug(HKEY_CURRENT_USER, L"Software\\Vexor\\QTM3\\Debug", TRUE);
    // This value supplies the nation part of the address. It lies in the user's registry and
    // outlives the process, so the end of the test deletes it.
    debug.SetString(L"Debug_Nation", L"81");
    const std::string on = "EnableStatUrl=1\r\nEnableStUrlHdr=1\r\nIOURLMDL=QZT\r\n";
    UseProfile(Profile(on, ""));
    // IQ carries two hex digits for each ink: 4A is 74 and 3C is 60. The reply has only two
    // levels, so the other places read NA, while the ink count in the address is still 4.
    auto two = FromReply(4, "@BDC ST\r\nST:04;IQ:4A3C;\x0C");
    ASSERT_NE(two, nullptr);
    StatusReplyRecord record{};
    ASSERT_EQ(two->GetStatusData(&record), 1);
    CRefString text;
    CPrinterStatus::GetInkStatusURL(text, &record, 1);
    EXPECT_EQ(Text(text), L"https://status.invalid/ink?model=QZT&nation=81&inks=4&c=74&m=60&y=NA&k=NA&x1=NA&x2=NA");
    CPrinterStatus::GetInkStatusURL(text, &record, 0);
    EXPECT_EQ(Text(text), L"inks=4&c=74&m=60&y=NA&k=NA&x1=NA&x2=NA");
    // A level of 0 is a real value and is printed, whereas 0xFC becomes NA. The count of 6 still
    // gives inks=4, and x1 and x2 stay NA.
    record.inkLevelCount = 6;
    record.inkLevels[2] = 0;
    record.inkLevels[3] = 0xFC;
    CPrinterStatus::GetInkStatusURL(text, &record, 0);
    EXPECT_EQ(Text(text), L"inks=4&c=74&m=60&y=0&k=NA&x1=NA&x2=NA") << "four inks at most";
    // A missing record empties the text, so the address of the previous call does not remain in
    // it.
    CPrinterStatus::GetInkStatusURL(text, nullptr, 1);
    EXPECT_TRUE(text.IsEmpty());

    // A "%" of the model's key is its own text, not a conversion of the
    // address's format.
    UseProfile(Profile("EnableStatUrl=1\r\nEnableStUrlHdr=1\r\nIOURLMDL=QZ%%T\r\n", ""));
    CPrinterStatus::GetInkStatusURL(text, &record, 1);
    // Both percent signs must come through. Had the key become part of a printf-style format, the
    // pair would have shrunk to one.
    EXPECT_EQ(Text(text), L"https://status.invalid/ink?model=QZ%%T&nation=81&inks=4&c=74&m=60&y=0&k=NA&x1=NA&x2=NA");

    // The profile outweighs the caller: with the header switched off, a last argument of 1 gives
    // the same text as 0.
    UseProfile(Profile("EnableStatUrl=1\r\nEnableStUrlHdr=0\r\n", ""));
    CPrinterStatus::GetInkStatusURL(text, &record, 1);
    EXPECT_EQ(Text(text), L"inks=4&c=74&m=60&y=0&k=NA&x1=NA&x2=NA") << "the header is switched off";
    UseProfile(Profile("EnableStatUrl=0\r\n", ""));
    CPrinterStatus::GetInkStatusURL(text, &record, 1);
    EXPECT_TRUE(text.IsEmpty());
    RegDeleteValueW(debug.GetKey(), L"Debug_Nation");
}

TEST(PercentMessage, TheSmallerPercentageChoosesTheText) {
    HMODULE resources = LoadLibraryExW(ProgramFolderFile(kResources).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr);
    // There is no fixture here, so the test keeps the earlier resource module itself and sets it
    // again before freeing the library.
    HMODULE previous = CRefString::GetResourceModule();
    CRefString::SetResourceModule(resources);
    // The first list has a value of 50 or less, 30, and the second has none. Without such a value
    // no message is made, whatever the two percentages are.
    const int low[] = {80, 30}, full[] = {80, 90};
    const PercentMessageView lowInk{low, 2, nullptr}, fullInk{full, 2, nullptr};
    struct Case {
        int first, second;
        const wchar_t* text;
    };
    // The smaller percentage names the cartridge and a tie goes to the first: 150 and 120 pick the
    // second, and 120 reads as full. Values below 0 read as empty, as -5 does, except -1, which on
    // either side gives no text at all.
    const Case cases[] = {
        {30, 80, L"About 30% of the first cartridge remains."},
        {80, 0, L"The second cartridge is empty."},
        {100, 100, L"The first cartridge is full."},
        {0, 5, L"The first cartridge is empty."},
        {-5, 5, L"The first cartridge is empty."},
        {150, 120, L"The second cartridge is full."},
        {60, 40, L"About 40% of the second cartridge remains."},
        {-1, 40, L""},
        {40, -1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
        EXPECT_EQ(Text(PercentMessage(lowInk, c.first, c.second)), c.text);
    }
    EXPECT_EQ(Text(PercentMessage(fullInk, 30, 80)), L"") << "no ink at 50 or less";

    // The window is never made visible and starts with a text of its own, so the check below can
    // tell that the message replaced it.
    HWND window = CreateWindowExW(0, L"STATIC", L"old", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetPercentMessage(PercentMessageView{low, 2, window}, 30, 80);
    wchar_t shown[128] = {};
    GetWindowTextW(window, shown, 128);
    EXPECT_STREQ(shown, L"About 30% of the first cartridge remains.");
    // An empty message is written as well and clears the text of the call before.
    SetPercentMessage(PercentMessageView{full, 2, window}, 30, 80);
    GetWindowTextW(window, shown, 128);
    EXPECT_STREQ(shown, L"");
    DestroyWindow(window);
    CRefString::SetResourceModule(previous);
    FreeLibrary(resources);
}

TEST(InkTankType, InkCodesGiveTheMetersColours) {
    // Codes 1, 3, 4 and 5 map to 1 to 4. The gap at 2, the codes on either side of the range and
    // the largest WORD all give 0.
    const int expected[][2] = {{1, 1}, {3, 2}, {4, 3}, {5, 4}, {0, 0}, {2, 0}, {6, 0}, {0xFFFF, 0}};
    for (const auto& row : expected) EXPECT_EQ(MapInkTankType(static_cast<WORD>(row[0])), row[1]) << row[0];
}

}  // namespace
