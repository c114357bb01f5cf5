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

#include <map>
#include <set>
#include <sstream>
#include <string>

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

}  // namespace
