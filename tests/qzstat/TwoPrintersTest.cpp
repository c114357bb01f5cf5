// Two printers of two models asked at once, over and over, as the spooler
// despools two jobs: each pre-print query answers its own printer's
// status and cartridge flag. The config printer's model has its resource
// libraries and genuine cartridges; the second model's profile names no
// bitmap library, so its cartridge report cannot run (flag 0), while its
// printer would answer a foreign cartridge: a query that took the other
// printer's paths answers the other's way.
#include <gtest/gtest.h>
#include <windows.h>
#include <process.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExportsSupport.h"
#include "TestSupport.h"

namespace {

const wchar_t kSecondDriver[] = L"QZ Status Second Model";
const wchar_t kSecondPrinter[] = L"QZ Status Second Model Printer";
const wchar_t kSecondSetup[] = L"QZSCSECM.SAD";
// The first-generation check's status: four inks and the logo-result field.
const char kInks[] = "01 01 04 0F 0D 03 01 00 4A 03 01 3C 04 02 28 05 03 14";
constexpr int kRounds = 40;

struct Asker {
    const wchar_t* printer = nullptr;
    std::map<std::string, int> answers;  // "result flag" and how often
    static unsigned __stdcall Run(void* self) {
        auto& asker = *static_cast<Asker*>(self);
        for (int round = 0; round < kRounds; ++round) {
            BYTE* reply = nullptr;
            BYTE flag = 9;
            const int result = Pr().query2(asker.printer, &reply, &flag);
            if (reply) Pr().release(reply);
            ++asker.answers[std::to_string(result) + " flag " + std::to_string(flag)];
        }
        return 0;
    }
};

class TwoPrintersTest : public ExportsTest {
protected:
    void SetUp() override {
        ExportsTest::SetUp();
        const std::string resources = Narrow(kResourceLibrary);
        WriteBytes(m_profile, "[QZ-T]\r\nPrnDll=" + Narrow(kStatusLibrary) + "\r\nBmpDll=" + resources +
                                  "\r\nINKCOLORNUM=4\r\n[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" + resources + "\r\n");
        m_secondProfile = m_folder + L"second-model.ini";
        WriteBytes(m_secondProfile, "[QZ-U]\r\nPrnDll=" + Narrow(kStatusLibrary) +
                                        "\r\nINKCOLORNUM=4\r\n[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" + resources +
                                        "\r\n");
        const std::string key = "HKEY_LOCAL_MACHINE\\Software\\VEXOR\\QTM3\\Driver\\" + Narrow(kSecondDriver);
        WriteBytes(TestDriverDirectory() + L"\\" + kSecondSetup,
                   "[Install]\r\nREGPATH=D,\"" + key + "\"\r\nREGENTER=D,\"ModelID\",\"QZ-U\"\r\n" +
                       "REGENTER=D,\"InstallPath\",\"" + Narrow(ProgramFolderFile(L"")) + "\"\r\n" +
                       "REGENTER=D,\"Profile\",\"" + Narrow(m_secondProfile) + "\"\r\n" +
                       "REGENTER=D,\"VQAPI32\",\"" + Narrow(kVqLibrary) + "\"\r\n");
        ASSERT_TRUE(InstallTestPrinter({kSecondDriver, kSecondPrinter, L"QZSCSECM.DAT", kSecondSetup, L"", ""}));
        Script(Section(ConfigPrinter::kPrinter, "QZ-T", "00 00") + Section(kSecondPrinter, "QZ-U", "00 01"));
    }
    static std::string Section(const wchar_t* printer, const char* model, const char* logo) {
        return "[printer " + Narrow(printer) + "]\ndeviceid MFG:VX;MDL:" + model +
               ";\nchannel 0x10000005 0x0007\nstatus binary " + kInks + " 24 02 " + logo + "\n";
    }

    std::wstring m_secondProfile;
};

TEST_F(TwoPrintersTest, EachOfTwoPrintersAskedAtOnceGetsItsOwnAnswers) {
    Asker first{ConfigPrinter::kPrinter}, second{kSecondPrinter};
    HANDLE threads[2] = {reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Asker::Run, &first, 0, nullptr)),
                         reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Asker::Run, &second, 0, nullptr))};
    ASSERT_NE(threads[0], nullptr);
    ASSERT_NE(threads[1], nullptr);
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 600000), static_cast<DWORD>(WAIT_OBJECT_0));
    for (HANDLE thread : threads) CloseHandle(thread);

    // The reply is "@BDC ST2\r\n", the field count and the fields.
    const std::string length = std::to_string(10 + 2 + 18 + 4);
    const std::map<std::string, int> firstAnswers{{length + " flag 2", kRounds}};
    const std::map<std::string, int> secondAnswers{{length + " flag 0", kRounds}};
    EXPECT_EQ(first.answers, firstAnswers) << "genuine cartridges, every time";
    EXPECT_EQ(second.answers, secondAnswers) << "no bitmap library: no report, every time";

    // Every thread that called the library called it for one printer.
    std::map<std::string, std::set<std::string>> printersOf;
    std::istringstream lines(LogText());
    for (std::string line; std::getline(lines, line);) {
        const size_t caller = line.find(" | printer=");
        const size_t thread = line.find(" thread=", caller == std::string::npos ? 0 : caller);
        if (caller == std::string::npos || thread == std::string::npos) continue;
        const std::string printer = line.substr(caller + 11, thread - caller - 11);
        if (printer == "-") continue;  // the library's own calls name none
        printersOf[line.substr(thread, line.find(' ', thread + 1) - thread)].insert(printer);
    }
    EXPECT_GE(printersOf.size(), 2u);
    for (const auto& [thread, printers] : printersOf) {
        const std::set<std::string> own = {*printers.begin()};
        EXPECT_EQ(printers, own) << thread;
    }
}

// One printer's call held inside the communication library holds up no
// other printer's query. Printer P's cartridge check is held in its model
// check or its status channel's listing (the simulated printer's hold), and
// meanwhile Q's pre-print status is asked, Q's device id asked anew or kept
// from an earlier query. Device ids stay for the process: each case has
// printers of its own. Both models' profiles name the bitmap library here,
// so that both checks reach the binding.
class HeldPrinterTest : public TwoPrintersTest {
protected:
    void SetUp() override {
        TwoPrintersTest::SetUp();
        const std::string resources = Narrow(kResourceLibrary);
        WriteBytes(m_secondProfile, "[QZ-U]\r\nPrnDll=" + Narrow(kStatusLibrary) + "\r\nBmpDll=" + resources +
                                        "\r\nINKCOLORNUM=4\r\n[Language]\r\nENU=09,01\r\n[ENU]\r\nResDll=" +
                                        resources + "\r\n");
        m_held = CreateEventW(nullptr, TRUE, FALSE, kHeldEvent);
        ASSERT_NE(m_held, nullptr);
    }
    void TearDown() override {
        SetEvent(m_held);
        CloseHandle(m_held);
        TwoPrintersTest::TearDown();
    }
    // The communication library is freed once both bindings are let go.
    static bool LibraryFreed() {
        const DWORD start = GetTickCount();
        while (GetModuleHandleW(kVqLibrary)) {
            if (GetTickCount() - start > 60000) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }
    bool WaitForLine(const std::string& part) const {
        const DWORD start = GetTickCount();
        while (Count(part.c_str()) == 0) {
            if (GetTickCount() - start > 60000) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }

    static constexpr wchar_t kHeldEvent[] = L"Local\\QzstHeldPrinterCall";
    HANDLE m_held = nullptr;
};

struct HeldCheck {
    const wchar_t* printer = nullptr;
    int result = 1;
    static unsigned __stdcall Run(void* self) {
        auto& check = *static_cast<HeldCheck*>(self);
        std::vector<BYTE> record(64);
        DWORD size = static_cast<DWORD>(record.size());
        ULONGLONG summary = 0;
        check.result = Pr().checkCartridgesW(check.printer, &summary, record.data(), &size);
        return 0;
    }
};

struct TimedQuery {
    const wchar_t* printer = nullptr;
    int result = 0;
    BYTE flag = 9;
    DWORD milliseconds = 0;
    DWORD end = 0;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~TimedQuery() { CloseHandle(done); }
    void Ask() {
        const DWORD start = GetTickCount();
        BYTE* reply = nullptr;
        result = Pr().query2(printer, &reply, &flag);
        if (reply) Pr().release(reply);
        end = GetTickCount();
        milliseconds = end - start;
        SetEvent(done);
    }
    static unsigned __stdcall Run(void* self) {
        static_cast<TimedQuery*>(self)->Ask();
        return 0;
    }
};

TEST_F(HeldPrinterTest, AQueryOfQIsNotHeldUpByPsCallInsideTheLibrary) {
    struct Case {
        const char* call;
        bool qKnown;  // Q's device id kept from an earlier query
    };
    const Case cases[] = {
        {"VQGetDeviceID:size", false},         {"VQGetDeviceID:data", false},
        {"VQGetAvailableChannel:size", false}, {"VQGetAvailableChannel:data", false},
        {"VQGetDeviceID:size", true},          {"VQGetDeviceID:data", true},
        {"VQGetAvailableChannel:size", true},  {"VQGetAvailableChannel:data", true},
    };
    // The reply is "@BDC ST2\r\n", the field count and the fields; Q's
    // cartridges are not the maker's.
    const int replyLength = 10 + 2 + 18 + 4;
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.qKnown ? ", Q's device id kept" : ", Q's device id asked anew"));
        const std::wstring p = L"QZ Held Printer " + std::to_wstring(index);
        const std::wstring q = L"QZ Asked Printer " + std::to_wstring(index);
        ++index;
        ASSERT_TRUE(InstallOtherPrinter(p.c_str()));
        ASSERT_TRUE(InstallTestPrinter({kSecondDriver, q, L"QZSCSECM.DAT", kSecondSetup, L"", ""}));
        const std::string call = std::string(c.call).substr(0, std::string(c.call).find(':'));
        Script(Section(p.c_str(), "QZ-T", "00 00") + "hold " + c.call + " " + Narrow(kHeldEvent) + "\n" +
               Section(q.c_str(), "QZ-U", "00 01"));
        ResetEvent(m_held);
        if (c.qKnown) {
            TimedQuery before{q.c_str()};
            before.Ask();
            ASSERT_EQ(before.result, replyLength);
            std::printf("[ held     ] Q answers in %lu ms with nothing held\n", before.milliseconds);
        }
        ASSERT_TRUE(LibraryFreed());
        ClearLog();

        HeldCheck check{p.c_str()};
        HANDLE checking = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, HeldCheck::Run, &check, 0, nullptr));
        ASSERT_NE(checking, nullptr);
        const bool held = WaitForLine(call + " held until");
        TimedQuery query{q.c_str()};
        HANDLE asking = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, TimedQuery::Run, &query, 0, nullptr));
        ASSERT_NE(asking, nullptr);
        const bool answeredWhileHeld = WaitForSingleObject(query.done, 30000) == WAIT_OBJECT_0;
        const DWORD released = GetTickCount();
        SetEvent(m_held);
        HANDLE threads[2] = {checking, asking};
        EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 300000), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(checking);
        CloseHandle(asking);
        if (answeredWhileHeld)
            std::printf("[ held     ] Q answers in %lu ms while P's %s is held\n", query.milliseconds, c.call);
        else
            std::printf("[ held     ] Q answers in %lu ms with P's %s held, %lu ms after P's call was let go\n",
                        query.milliseconds, c.call, query.end - released);
        EXPECT_TRUE(held) << "P's call was held";
        EXPECT_TRUE(answeredWhileHeld) << "Q's query waited for P's call";
        EXPECT_EQ(query.result, replyLength);
        EXPECT_EQ(query.flag, 1) << "Q's cartridges are not the maker's";
        EXPECT_EQ(check.result, 0) << "P's check ends once let go";

        // Every call of Q comes before P's held call ends.
        const std::string pCall = " | printer=" + Narrow(p) + " ";
        const std::string qCall = " | printer=" + Narrow(q) + " ";
        std::istringstream lines(LogText());
        bool pDone = false, heldSeen = false;
        int qBefore = 0, qAfter = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" held until ") != std::string::npos) heldSeen = true;
            if (heldSeen && !pDone && line.find(call + " ") != std::string::npos &&
                line.find(pCall) != std::string::npos)
                pDone = true;
            if (line.find(qCall) != std::string::npos) ++(pDone ? qAfter : qBefore);
        }
        EXPECT_TRUE(pDone);
        EXPECT_GT(qBefore, 0);
        EXPECT_EQ(qAfter, 0) << "Q's calls after P's held call ended";
        EXPECT_TRUE(LibraryFreed());
    }
}

}  // namespace

