// The print-progress library stand-in, bound by ordinals as the progress
// interface client binds it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "StandinTestSupport.h"
#include "base/ExportBinder.h"

namespace {

using OpenFn = HANDLE(WINAPI*)(const wchar_t*, const wchar_t*, DWORD, DWORD*);
using HandleFn = BOOL(WINAPI*)(HANDLE);
using CurrentJobFn = DWORD(WINAPI*)(HANDLE);
using JobFn = BOOL(WINAPI*)(HANDLE, DWORD);
using SetInfoFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, const void*);
using GetInfoFn = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, void*, DWORD, DWORD*);

// Same nine ordinals that the ProgressLibrary constructor binds; an ordinal added there needs
// adding here too, or the export test will not look for it.
constexpr WORD kOrdinals[] = {53, 4, 5, 102, 103, 200, 202, 300, 301};

// Loads the library and keeps its entry points as typed members. The module is held by the same
// object, so the pointers are usable for the object's lifetime and no longer.
struct ProgressLibrary {
    ModuleOwner module{LoadLibraryW(ProgramFolderFile(L"qzrelk10.dll").c_str())};
    OpenFn open = nullptr;
    HandleFn close = nullptr, test = nullptr;
    CurrentJobFn currentJob = nullptr;
    JobFn testJob = nullptr, startProgress = nullptr, endProgress = nullptr;
    SetInfoFn setInfo = nullptr;
    GetInfoFn getInfo = nullptr;

    ProgressLibrary() {
        BindExports(module, {{MAKEINTRESOURCEA(53), open},
                             {MAKEINTRESOURCEA(4), close},
                             {MAKEINTRESOURCEA(5), test},
                             {MAKEINTRESOURCEA(102), currentJob},
                             {MAKEINTRESOURCEA(103), testJob},
                             {MAKEINTRESOURCEA(200), setInfo},
                             {MAKEINTRESOURCEA(202), getInfo},
                             {MAKEINTRESOURCEA(300), startProgress},
                             {MAKEINTRESOURCEA(301), endProgress}});
    }

    // Reads a four-byte value. The result starts as 0xDEADBEEF, so a failed call that writes
    // nothing cannot pass for an expected 0, 1 or job number; callers that must tell failure apart
    // pass ok.
    DWORD Dword(HANDLE h, DWORD job, DWORD id, BOOL* ok = nullptr) const {
        DWORD value = 0xDEADBEEF, needed = 0;
        BOOL r = getInfo(h, job, id, &value, sizeof(value), &needed);
        if (ok) *ok = r;
        return value;
    }
    // Reads two DWORDs and ignores the call's result: a failure that writes nothing comes back as
    // {0, 0}, which none of the expected pairs equals.
    std::pair<DWORD, DWORD> Pair(HANDLE h, DWORD job, DWORD id) const {
        DWORD value[2] = {0, 0}, needed = 0;
        getInfo(h, job, id, value, sizeof(value), &needed);
        return {value[0], value[1]};
    }
    std::wstring Text(HANDLE h, DWORD job, DWORD id) const {
        // 65 characters are the 130 bytes passed below: 64 of text and the terminator. The 0xCC
        // filling leaves no zero behind, so the terminator that ends the returned string has to
        // come from the library.
        wchar_t text[65];
        std::memset(text, 0xCC, sizeof(text));
        DWORD needed = 0;
        if (!getInfo(h, job, id, text, 130, &needed)) return L"(failed)";
        return text;
    }
    // The call takes no size, only the address of the value; the log lines checked below show the
    // library reporting size=4 for these ids.
    BOOL Set(HANDLE h, DWORD job, DWORD id, DWORD value) const { return setInfo(h, job, id, &value); }
    // Opens the scripted printer for a spooler job.
    HANDLE OpenFor(DWORD job) const { return open(L"Progress Printer", L"USB001", 1, &job); }
};

class ProgressLibraryTest : public ScriptedStandinTest {
protected:
    ProgressLibraryTest() : ScriptedStandinTest(L"jobs.pms", L"QZ_PROGRESS_SCRIPT") {}
};

// Job 7 has no id line and is reported as 1007, while job 8 names its own id, 2000. A state line
// changes only what it mentions: the second state of job 7 keeps status 0 and sheets 1,3 and adds
// value 104, which the third then keeps.
constexpr char kJobsScript[] =
    "[printer Progress Printer]\n"
    "[job 7]\n"
    "document Report.txt\n"
    "properties 1 2 3\n"
    "source Sheet feeder\n"
    "media Plain paper\n"
    "papersize A4\n"
    "host hex 05 01 41 42 43 44 45\n"
    "inkset 0x0001 0x0003\n"
    "state status=0 sheets=1,3 progress=10,100 wait=0x80000001\n"
    "state progress=50,100 value104=9\n"
    "state status=0x08 sheets=3,3 progress=100,100\n"
    "[job 8]\n"
    "id 2000\n"
    "ticks 2\n";

// The first number is used to open the printer, the second is the id that currentJob returns and
// the other calls take.
constexpr DWORD kJob = 7, kJobId = 1007;

// Needs no script, since it only looks up exports, and so does without the scripted fixture.
TEST(ProgressLibraryExportsTest, ExportsByOrdinalOnly) {
    ProgressLibrary lib;
    ASSERT_TRUE(lib.module);
    for (WORD ordinal : kOrdinals)
        EXPECT_NE(GetProcAddress(lib.module.get(), MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
    // The VXMA_ names serve in script lines and in the log; looking one up as an export must fail.
    EXPECT_EQ(GetProcAddress(lib.module.get(), "VXMA_Open"), nullptr);
}

TEST_F(ProgressLibraryTest, FollowingAJobServesItsInformationAndStatesInTurn) {
    Script(kJobsScript);
    ProgressLibrary lib;
    HANDLE h = lib.OpenFor(kJob);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(lib.test(h));
    // Asking for the current job once before startProgress uses up no state: the loop below still
    // sees all three.
    ASSERT_EQ(lib.currentJob(h), kJobId);
    EXPECT_EQ(lib.Dword(h, kJobId, 3), kJob);
    EXPECT_EQ(lib.Dword(h, kJobId, 203), 0x80000001u) << "the first state holds from the start";

    EXPECT_TRUE(lib.startProgress(h, kJobId));
    EXPECT_EQ(lib.Text(h, kJobId, 23), L"Report.txt");
    EXPECT_EQ(lib.Text(h, kJobId, 24), L"Sheet feeder");
    EXPECT_EQ(lib.Text(h, kJobId, 25), L"Plain paper");
    EXPECT_EQ(lib.Text(h, kJobId, 26), L"A4");
    WORD properties[3] = {};
    DWORD needed = 0;
    EXPECT_TRUE(lib.getInfo(h, kJobId, 21, properties, 6, &needed));
    // One comparison covers all three values by giving each its own decimal place: 1 + 2*10 +
    // 3*100 = 321.
    EXPECT_EQ(properties[0] + properties[1] * 10 + properties[2] * 100, 321);
    BYTE host[34];
    // Filled with 0xEE so that the zero expected at host[33] must have been written by the call.
    // The script gives seven bytes, 05 to 45 ('E' at index 6), and the other 27 are padding.
    std::memset(host, 0xEE, sizeof(host));
    EXPECT_TRUE(lib.getInfo(h, kJobId, 4, host, 34, &needed));
    EXPECT_EQ(needed, 34u);
    EXPECT_EQ(host[0], 5);
    EXPECT_EQ(host[6], 'E');
    EXPECT_EQ(host[33], 0) << "host information is padded to 34 bytes";
    WORD inkSet[32];
    EXPECT_TRUE(lib.getInfo(h, kJobId, 22, inkSet, 64, &needed));
    // The count comes first and the scripted values follow, so 0x0003, the second value, is at
    // index 2.
    EXPECT_EQ(inkSet[0], 2);
    EXPECT_EQ(inkSet[2], 3);

    // What one state must report; has104 tells whether id 104 can be read at all in that state.
    struct Step {
        DWORD status;
        std::pair<DWORD, DWORD> sheets, progress;
        bool has104;
    };
    const Step steps[] = {{0, {1, 3}, {10, 100}, false}, {0, {1, 3}, {50, 100}, true}, {8, {3, 3}, {100, 100}, true}};
    for (const auto& step : steps) {
        // The first testJob serves the first state, not the second, and each later call moves on
        // by one. The reads below depend on that move, hence the ASSERT.
        ASSERT_TRUE(lib.testJob(h, kJobId));
        EXPECT_EQ(lib.Dword(h, kJobId, 101), step.status);
        EXPECT_EQ(lib.Pair(h, kJobId, 102), step.sheets);
        EXPECT_EQ(lib.Pair(h, kJobId, 103), step.progress);
        BOOL ok = FALSE;
        DWORD value = lib.Dword(h, kJobId, 104, &ok);
        // A BOOL may be any nonzero number, so it is turned into a bool before the comparison.
        EXPECT_EQ(ok != FALSE, step.has104);
        if (step.has104) {
            EXPECT_EQ(value, 9u);
        }
    }
    EXPECT_FALSE(lib.testJob(h, kJobId)) << "the job ends after its states";
    // Ending progress is still accepted after the job has run out of states.
    EXPECT_TRUE(lib.endProgress(h, kJobId));
    EXPECT_TRUE(lib.test(h)) << "job 8 is still there";
    // With job 7 finished, the same handle moves on to the next job in the script, although it was
    // opened for job 7.
    EXPECT_EQ(lib.currentJob(h), 2000u);
    EXPECT_TRUE(lib.close(h));
    // A handle closes once; the second attempt reports failure.
    EXPECT_FALSE(lib.close(h));
}

TEST_F(ProgressLibraryTest, JobNobodyFollowsEndsByItself) {
    Script(kJobsScript);
    ProgressLibrary lib;
    // Opening for job 8 does not skip job 7, which is still first in the queue and is named until
    // it is used up.
    HANDLE h = lib.OpenFor(8);
    ASSERT_NE(h, nullptr);
    // Job 7 lasts three states: named current three times, then gone.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lib.currentJob(h), kJobId);
    // Without startProgress it is the currentJob calls that use a job up: three for the three
    // states of job 7, then two for job 8, whose script says ticks 2. The sixth call finds no job
    // and returns 0.
    EXPECT_EQ(lib.currentJob(h), 2000u);
    EXPECT_EQ(lib.currentJob(h), 2000u);
    EXPECT_EQ(lib.currentJob(h), 0u);
    EXPECT_FALSE(lib.test(h));
}

TEST_F(ProgressLibraryTest, CommandsActOnTheJobAndAreLogged) {
    Script(kJobsScript);
    ProgressLibrary lib;
    HANDLE h = lib.OpenFor(kJob);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(lib.Set(h, kJobId, 203, 0x80000000));
    // Setting id 203 clears the bits passed in: 0x80000001 without 0x80000000 leaves 0x1.
    EXPECT_EQ(lib.Dword(h, kJobId, 203), 0x1u) << "acknowledged wait bits are cleared";
    EXPECT_TRUE(lib.Set(h, kJobId, 201, 1));
    // Command 1 through id 201 raises status bit 0x10, and command 2 below takes it away again.
    EXPECT_EQ(lib.Dword(h, kJobId, 101), 0x10u) << "paused";
    EXPECT_TRUE(lib.Set(h, kJobId, 201, 2));
    EXPECT_EQ(lib.Dword(h, kJobId, 101), 0u) << "resumed";
    EXPECT_TRUE(lib.Set(h, kJobId, 201, 12));
    EXPECT_FALSE(lib.Set(h, kJobId, 5, 1)) << "not a value callers set";
    EXPECT_TRUE(lib.Set(h, kJobId, 202, 0x10000));
    EXPECT_TRUE(lib.Set(h, kJobId, 201, 3));
    // Command 3 removed the job, so it cannot be tested although none of its states had been
    // served.
    EXPECT_FALSE(lib.testJob(h, kJobId)) << "deleted";
    // Calls setInfo directly, because the Set helper has no way to pass a null pointer.
    EXPECT_FALSE(lib.setInfo(h, kJobId, 201, nullptr));

    // The six accepted commands in the order they were sent. The space after a value ends it, so
    // "value=0x1 " does not match a line with 0x10000.
    const char* expected[] = {"id=203 size=4 value=0x80000000", "id=201 size=4 value=0x1 ", "id=201 size=4 value=0x2 ",
                              "id=201 size=4 value=0xc ", "id=202 size=4 value=0x10000 ", "id=201 size=4 value=0x3 "};
    EXPECT_EQ(log_.Matching({"qzrelk10 library loaded"}).size(), 1u);
    // Asking for "-> 1" leaves out the two refused calls, id 5 and the null pointer.
    auto lines = log_.Matching({"qzrelk10 VXMA_SetJobInfo", "-> 1"});
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

TEST_F(ProgressLibraryTest, BuffersAreNeverOverrunAndMissingInformationFails) {
    // Job 9 scripts nothing but a document of 70 characters, longer than the 64 that Text has room
    // for.
    Script(std::string(kJobsScript) + "[job 9]\ndocument " + std::string(70, 'd') + "\n");
    ProgressLibrary lib;
    HANDLE h = lib.OpenFor(9);
    ASSERT_NE(h, nullptr);
    DWORD value[3] = {0xAAAA, 0xBBBB, 0xCCCC}, needed = 0;
    // Id 102 is a pair of 8 bytes and only 4 are offered. The call fails, reports the 8 it needs
    // and does not write even the half that would fit.
    EXPECT_FALSE(lib.getInfo(h, 1009, 102, value, 4, &needed));
    EXPECT_EQ(needed, 8u);
    EXPECT_EQ(value[0], 0xAAAAu);
    EXPECT_EQ(lib.Text(h, 1009, 23), std::wstring(64, L'd')) << "a long text is cut to the buffer";
    BYTE big[64];
    // None of these four ids has a value in job 9, so the call must fail even though 64 bytes are
    // enough room.
    for (DWORD id : {4u, 22u, 104u, 27u}) EXPECT_FALSE(lib.getInfo(h, 1009, id, big, 64, &needed)) << id;
    // Id 101 can be read for a job that exists, so the failure here comes from the job id alone.
    EXPECT_FALSE(lib.getInfo(h, 4242, 101, big, 4, &needed)) << "unknown job";
}

TEST_F(ProgressLibraryTest, OpenNeedsTheScriptedPrinterAndALiveJob) {
    Script(kJobsScript);
    ProgressLibrary lib;
    // The script has no job 99.
    DWORD job = kJob, other = 99;
    EXPECT_EQ(lib.open(L"Other Printer", L"USB001", 1, &job), nullptr);
    EXPECT_EQ(lib.open(L"Progress Printer", L"USB001", 1, &other), nullptr);
    // Printer and job are right here; the missing port alone makes the call fail.
    EXPECT_EQ(lib.open(L"Progress Printer", nullptr, 1, &job), nullptr);
    EXPECT_NE(lib.open(L"\\\\SERVER\\Progress Printer", L"USB001", 2, &job), nullptr) << "a shared printer's name";
}

TEST_F(ProgressLibraryTest, ScriptedFailuresAreReachable) {
    // Naming the printer again adds to its section. The lines make id 3 fail once, make id 101
    // announce too much, and let the first VXMA_Test pass before the later ones fail.
    Script(std::string(kJobsScript) +
           "[printer Progress Printer]\n"
           "fail VXMA_GetJobInfo:3 0 times 1\n"
           "fail VXMA_GetJobInfo:101 overflow\n"
           "fail VXMA_Test 0 after 1\n");
    ProgressLibrary lib;
    HANDLE h = lib.OpenFor(kJob);
    BOOL ok = TRUE;
    lib.Dword(h, kJobId, 3, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lib.Dword(h, kJobId, 3), kJob);
    // The second element lies outside the 4 bytes offered. It must keep 0x66 although the call
    // claims 68 bytes, the true 4 plus 64.
    DWORD status[2] = {0x55, 0x66}, needed = 0;
    EXPECT_TRUE(lib.getInfo(h, kJobId, 101, status, 4, &needed));
    EXPECT_EQ(needed, 4u + 64u) << "claims more than it gave";
    EXPECT_EQ(status[1], 0x66u);
    EXPECT_TRUE(lib.test(h));
    EXPECT_FALSE(lib.test(h));
}

}  // namespace
