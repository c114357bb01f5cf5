// QZRZAP's exports, loaded the way the rendering module loads them.
#include "tests/weave/CallerSupport.h"
#include "harness/WeaveJob.h"

#include <gtest/gtest.h>

using namespace weavetest;
using harness::PrintMode;
using harness::WeaveJob;

namespace {

// Calls the library's exports directly and checks what they return, what they write and what they
// leave on the heap. Each test gets a freshly loaded job, a sink that records callback calls and
// returns a chosen answer, and a second module with malformed tables. Tests that need a page set
// one up through the job or call init themselves, and some swap the client to point at other
// tables. Write and value tests work on the state that such an init made, so the init has to
// succeed first.
struct FrameFixture : ::testing::Test {
    WeaveJob job;
    Sink sink;
    HMODULE bad = nullptr;
    void SetUp() override {
        ASSERT_TRUE(job.Load(BinDir()));
        // Loaded as data only: the module's resources can be read, but none of its code runs.
        bad = LoadLibraryExW((BinDir() + L"\\RZBADRES.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, bad);
    }
    // gtest calls this even after a failed assertion in SetUp, so the null initialiser of bad
    // matters here.
    void TearDown() override { FreeLibrary(bad); }
    RzClient Client(HMODULE module, DWORD type = 3000) { return sink.Client(module, type); }
    const PrintMode& Mode(const char* name) { return *harness::FindMode(name); }
};

TEST_F(FrameFixture, OrdinalsAndAliasesShareEntryPoints) {
    #ifdef _WIN64
    HMODULE rz = GetModuleHandleW(L"QZRZAP64.DLL");
#else
    HMODULE rz = GetModuleHandleW(L"QZRZAP32.DLL");
#endif
    // GetModuleHandleW finds the library that SetUp loaded and adds no reference, so there is
    // nothing to free.
    ASSERT_NE(nullptr, rz);
    const char* names[9] = {"RzWrite", "RzInit", "RzInit2", "RzEnd", "RZ_SetOption",
                            "RZ_GetValue", "RZ_MemSize", "RZ_UniTRQL", "RzWrite2"};
    const int alias[9] = {517, 515, 516, 514, 512, 510, 511, 513, 518};
    // Each function must be reachable four ways at one address. RzInit, at index 1, answers to its
    // name, to ordinals 502 and 515, and to the name uRzInit.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        FARPROC byName = GetProcAddress(rz, names[i]);
        ASSERT_NE(nullptr, byName);
        EXPECT_EQ(byName, GetProcAddress(rz, MAKEINTRESOURCEA(501 + i)));
        EXPECT_EQ(byName, GetProcAddress(rz, MAKEINTRESOURCEA(alias[i])));
        EXPECT_EQ(byName, GetProcAddress(rz, (std::string("u") + names[i]).c_str()));
    }
}

TEST_F(FrameFixture, UniTrqlFiltersKindsLikeTheEngine) {
    RzClient c = Client(nullptr);
    const BYTE b[] = {0x1B, 'U', 0x31};
    // Two shifts by 16 replace one by 32, which would be undefined where ULONG_PTR has 32 bits.
    // There the high part drops out and the answer is 1; on 64-bit it is 0x1234567800000001, so a
    // result cut to 32 bits would show.
    sink.answer = INT_PTR(((ULONG_PTR(0x12345678) << 16) << 16) | 1);  // high half set on 64-bit
    // Kinds 2 and 11 are answered with 0 and 1 without reaching the callback, as the empty call
    // list confirms.
    EXPECT_EQ(0, job.uni(&c, 2, b, 3, 0, nullptr));
    EXPECT_EQ(1, job.uni(&c, 11, b, 1, 0, nullptr));
    EXPECT_TRUE(sink.calls.empty());
    int rec = 7;
    // Kinds 12 and 22 do reach the callback and return its whole answer. Kind 12 arrives with the
    // carriage-return flag set and kind 22 without it; the fifth argument arrives as the more flag
    // and the record pointer unchanged.
    EXPECT_EQ(sink.answer, job.uni(&c, 12, b, 1, 0, &rec));
    EXPECT_EQ(sink.answer, job.uni(&c, 22, b, 3, 1, &rec));
    ASSERT_EQ(2u, sink.calls.size());
    EXPECT_EQ(1u, sink.calls[0].cr);
    EXPECT_EQ(0u, sink.calls[1].cr);
    EXPECT_EQ(1, sink.calls[1].more);
    EXPECT_EQ(&rec, sink.calls[1].record);
    EXPECT_EQ(Bytes({0x1B, 'U', 0x31}), sink.calls[1].bytes);
}

// Sizes computed here from the demo tables: nozzle rows per pass N, all five
// groups R, interleave I, dot step S.
struct SizeCase {
    const char* mode;
    int planes, bpd, I, N, allRows, S;
};

TEST_F(FrameFixture, MemSizeFollowsTheFormula) {
    const SizeCase cases[] = {
        {"draft", 4, 2, 1, 90, 90, 1},           {"draft-mono", 1, 2, 1, 90, 90, 1},
        {"interleave", 4, 1, 3, 64, 64, 2},      {"interleave-2bit", 4, 2, 3, 64, 64, 2},
        {"fine", 4, 2, 12, 86, 86, 2},
    };
    for (const SizeCase& c : cases) {
        for (DWORD W : {1000u, 1489u, 37u}) {
            SCOPED_TRACE(testing::Message() << c.mode << " W " << W);
            const PrintMode& m = Mode(c.mode);
            RzClient client = Client(job.client.module);
            DWORD sizes[4] = {};
            ASSERT_EQ(1, job.memSize(m.config, m.hres, m.vres, 0, m.flags, int(W), &client, nullptr,
                                     reinterpret_cast<RzSizes*>(sizes)));
            // Draft at W 1000 serves as the worked case below: 1000 + 2 * 2 * 1 = 1004.
            DWORD width = W + DWORD(c.bpd * c.bpd * c.S);
            // Rounds up to a multiple of 2 * S. 1004 stays as it is for draft; fine at W 37 gives
            // 37 + 8 = 45, which becomes 48.
            width = (width + 2 * c.S - 1) / (2 * c.S) * (2 * c.S);
            // Bytes that bring C * width up to a multiple of 256. For draft 4016 is 176 past one,
            // so pad is 80; the outer remainder turns a full 256 into 0.
            DWORD C = DWORD(c.planes), pad = (256 - (C * width) % 256) % 256;
            // The pad comes from the widened row but is added to the plain one: H = 4000 + 80 =
            // 4080, and L = 1020 per plane.
            DWORD H = C * W + pad, G = DWORD(c.I * c.N), L = H / C, N = DWORD(c.N);
            // Integer division makes the order of the terms matter: 2 * L / 8 multiplies first.
            // Draft gives 510 + 4080 + 255 + 2040 + 2160 + 19440 + 23604 = 52089.
            DWORD s2 = H / 8 + H + 2 * L / 8 + 2 * L + 24 * N + 216 * G + 23604;
            // Steps per row are rounded up: interleave at W 1489 with S 2 has 745 of them, so R =
            // 64 * 745 = 47680.
            DWORD R = DWORD(c.allRows) * ((W + DWORD(c.S) - 1) / DWORD(c.S));
            EXPECT_EQ(G * H + s2, sizes[0]);
            EXPECT_EQ(216 * G + s2 + N * H, sizes[1]);
            EXPECT_EQ(s2, sizes[2]);
            // 65735 is 65535 + 200, so this adds 200 bytes and rounds up to 64 KiB. Draft needs 4
            // * 90000 + 200 = 360200, which becomes 393216.
            EXPECT_EQ((C * R + 65735) & ~0xFFFFu, sizes[3]);
        }
    }
    RzClient none = Client(nullptr);
    DWORD sizes[4];
    EXPECT_EQ(0, job.memSize(1, 360, 120, 0, 0x80, 100, &none, nullptr, reinterpret_cast<RzSizes*>(sizes)));
}

TEST_F(FrameFixture, GetValueOfTheDraftMode) {
    const PrintMode& m = Mode("draft");
    ASSERT_TRUE(job.Init(m, 200, 2000));
    struct Want {
        int id, size;
        DWORD value;
    };
    // Top offset 309/360 inch at 120 rows per inch; the draft row gives no
    // head-mode or dot-size byte (-1).
    for (Want w : {Want{0, 2, 103}, Want{1, 2, 0}, Want{2, 4, 2000}, Want{3, 2, 0xFF}, Want{4, 2, 0xFF}}) {
        // The fill pattern shows how much was written: a two-byte value must leave the upper half
        // at 0xEEEE although the call offers four bytes.
        DWORD v = 0xEEEEEEEE;
        ASSERT_EQ(1, job.getValue(job.State(), w.id, &v, 4)) << w.id;
        EXPECT_EQ(w.value, w.size == 2 ? (v & 0xFFFF) : v) << w.id;
        if (w.size == 2) {
            EXPECT_EQ(0xEEEEu, v >> 16) << w.id;
        }
    }
    DWORD v = 0xEEEEEEEE;
    // Refusals answer 0: no room, an unknown id, a null destination and a null state. The one
    // without room must also leave the destination untouched.
    EXPECT_EQ(0, job.getValue(job.State(), 0, &v, 0));
    EXPECT_EQ(0xEEEEEEEEu, v);
    EXPECT_EQ(0, job.getValue(job.State(), 5, &v, 4));
    EXPECT_EQ(0, job.getValue(job.State(), 0, nullptr, 4));
    EXPECT_EQ(0, job.getValue(nullptr, 0, &v, 4));
}

struct PageLengthCase {
    const char* what;
    const char* mode;
    int pageLength, layoutLength;  // layout 0: no layout record
    DWORD value;
};

// Id 2 answers the page length as the set-up made it from the init's
// argument, and keeps it when rows past the page's end make the page grow.
TEST_F(FrameFixture, GetValueOfThePageLengthAsSetUp) {
    const PageLengthCase cases[] = {
        // Item 14 = 94/360 inch = 31 rows at 120 dpi, taken from the layout.
        {"six bands, item 14", "six-band", 600, 0, 600 - 31},
        // Second code -1002 on a longer layout: the whole layout is the page.
        {"draft on a longer layout", "draft", 400, 500, 500},
        {"draft", "draft", 400, 0, 400},
    };
    for (const PageLengthCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PrintMode& m = Mode(c.mode);
        RzLayout0 layout{c.layoutLength, -1};
        RzPageLayout record{0, &layout};
        // A layout length of 0 passes no record at all, so the page length argument alone decides.
        ASSERT_TRUE(job.Init(m, 16, c.pageLength, 0, c.layoutLength ? &record : nullptr));
        DWORD v = 0;
        ASSERT_EQ(1, job.getValue(job.State(), 2, &v, 4));
        EXPECT_EQ(c.value, v);
        // Fifty rows past the longer of the two lengths make the page grow in every case; draft on
        // the longer layout gets 550 rows against a set-up of 500.
        harness::Page page = harness::TestPage(m, 64, std::max(c.pageLength, c.layoutLength) + 50);
        ASSERT_EQ(1, job.Write(page, 0, page.rows, 1));
        v = 0;
        ASSERT_EQ(1, job.getValue(job.State(), 2, &v, 4));
        EXPECT_EQ(c.value, v) << "after the page grew";
    }
}

TEST_F(FrameFixture, InitAndEndLeaveNoMemoryBehind) {
    for (const PrintMode& m : harness::DemoModes()) {
        SCOPED_TRACE(m.name);
        HeapUse before = Heap();
        RzState* s = nullptr;
        ASSERT_EQ(1, job.init(&s, m.config, m.hres, m.vres, 0, m.flags, 0, 1500, 7000, &job.client));
        // Shows that the heap measure sees the library's allocations; without this the comparisons
        // below could pass while measuring nothing.
        EXPECT_NE(before, Heap());
        EXPECT_EQ(1, job.end(s));
        // The first init and end ran outside the comparison, so memory allocated once and kept
        // does not count as left behind. A failed ASSERT in here leaves only the lambda, not the
        // test.
        EXPECT_TRUE(LeavesHeapAsItWas([&] {
            ASSERT_EQ(1, job.init(&s, m.config, m.hres, m.vres, 0, m.flags, 0, 1500, 7000, &job.client));
            EXPECT_EQ(1, job.end(s));
        }));
        EXPECT_TRUE(LeavesHeapAsItWas([&] {
            DWORD sizes[4];
            EXPECT_EQ(1, job.memSize(m.config, m.hres, m.vres, 0, m.flags, 1500, &job.client, nullptr,
                                     reinterpret_cast<RzSizes*>(sizes)));
        }));
    }
    EXPECT_EQ(1, job.end(nullptr));
}

struct BadInit {
    const char* what;
    int config, hres, vres, flags;
    int client;  // 0 demo tables, 1 null client, 2 null callback, 3 no tables, 4+ bad table types
    DWORD type;
};

TEST_F(FrameFixture, BadInitFailsCleanly) {
    const BadInit cases[] = {
        {"configuration 4", 4, 360, 120, 0x80, 0, 3000},
        {"configuration 5", 5, 360, 120, 0x80, 0, 3000},
        {"configuration 8", 8, 360, 120, 0x80, 0, 3000},
        {"configuration -1", -1, 360, 120, 0x80, 0, 3000},
        {"configuration 3 has no head table", 3, 360, 120, 0x80, 0, 3000},
        {"unknown resolution", 1, 360, 360, 0x80, 0, 3000},
        {"draft needs 2 bits per dot", 1, 360, 120, 0x00, 0, 3000},
        {"preset that the rows refuse", 1, 720, 1440, 0x98, 0, 3000},
        {"six-band set missing", 1, 360, 120, 0x480, 0, 3000},
        {"no row buffers needs a mode too", 1, 100, 100, 0x880, 0, 3000},
        {"null client", 1, 360, 120, 0x80, 1, 3000},
        {"null callback", 1, 360, 120, 0x80, 2, 3000},
        {"module without tables", 1, 360, 120, 0x80, 3, 3000},
        {"items shorter than their count", 1, 360, 120, 0x80, 4, 3001},
        {"thirteen options", 1, 360, 120, 0x80, 4, 3002},
        {"head rows shorter than their count", 1, 360, 120, 0x80, 4, 3003},
        {"no weave row", 1, 360, 120, 0x80, 4, 3004},
        {"no head table", 1, 360, 120, 0x80, 4, 3005},
    };
    for (const BadInit& c : cases) {
        SCOPED_TRACE(c.what);
        RzClient client = job.client;
        if (c.client == 2) client.callback = nullptr;
        // A null name yields the test program's own module, which is valid but carries no tables.
        if (c.client == 3) client.module = GetModuleHandleW(nullptr);
        // The comma keeps both assignments under the one condition.
        if (c.client == 4) client.module = bad, client.resourceType = c.type;
        EXPECT_TRUE(LeavesHeapAsItWas([&] {
            // Starts as a non-null value so that the null check after the failed init proves the
            // export cleared it.
            RzState* s = reinterpret_cast<RzState*>(1);
            EXPECT_EQ(0, job.init(&s, c.config, c.hres, c.vres, 0, c.flags, 0, 100, 1000,
                                  c.client == 1 ? nullptr : &client));
            EXPECT_EQ(nullptr, s);
            DWORD sizes[4];
            // The size query has to refuse the same arguments as init, so a caller cannot get
            // sizes for a mode that will not start.
            EXPECT_EQ(0, job.memSize(c.config, c.hres, c.vres, 0, c.flags, 100, c.client == 1 ? nullptr : &client,
                                     nullptr, reinterpret_cast<RzSizes*>(sizes)));
        }));
    }
}

TEST_F(FrameFixture, WriteRefusals) {
    const PrintMode& m = Mode("draft");
    ASSERT_TRUE(job.Init(m, 16, 300));
    harness::Page page = harness::TestPage(m, 64, 300);
    RzShortBlock block{};
    block.rowBytes = 16;
    block.rowCount = 1;
    EXPECT_EQ(0, job.write(nullptr, &block, 0, 1, 0));
    // A null block with a third argument of 0 is refused; with 1 the same call ends the page.
    EXPECT_EQ(0, job.write(job.State(), nullptr, 0, 1, 0));
    RzRasterBlock rb{2, &block};
    EXPECT_EQ(0, job.write2(job.State(), &rb, 0, 1, 0));
    // A row wider than the row buffer.
    std::vector<BYTE> wide(4000, 0x55);
    // The plane really holds 4000 bytes, so the refusal comes from the width, set up as 16, and
    // not from a short buffer.
    block.planes[0] = wide.data();
    block.rowBytes = 4000;
    EXPECT_EQ(0, job.write(job.State(), &block, 0, 1, 0));

    // A state without row buffers can only be measured.
    PrintMode measure = m;
    // With this flag init still succeeds, while writing rows and ending the page both answer 0.
    measure.flags |= 0x800;
    ASSERT_TRUE(job.Init(measure, 16, 300));
    EXPECT_EQ(0, job.Write(page, 0, 1, 1));
    EXPECT_EQ(0, job.EndPage(1));
}

#ifdef _WIN64
// The callback's result is pointer-sized; the engine takes the bytes as
// refused when its low 32 bits are zero, whatever the high ones hold.
TEST_F(FrameFixture, CallbackResultCountsByItsLow32Bits) {
    const PrintMode& m = Mode("draft");
    harness::Page page = harness::TestPage(m, 64, 200);
    struct Case {
        ULONG_PTR answer;
        INT_PTR pageEnd;
    };
    // The first two answers are non-zero as pointers but zero in the low half, so they count as
    // refused. 0x80000000 is negative as a 32-bit integer and still counts as accepted.
    for (Case c : {Case{0x100000000ull, 0}, Case{0xFFFFFFFF00000000ull, 0}, Case{0x100000001ull, 1},
                   Case{0x80000000ull, 1}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.answer);
        sink.calls.clear();
        sink.answer = INT_PTR(c.answer);
        RzClient client = Client(job.client.module);
        RzState* s = nullptr;
        ASSERT_EQ(1, job.init(&s, m.config, m.hres, m.vres, 0, m.flags, 0, page.rowBytes, page.rows, &client));
        RzShortBlock block{};
        for (size_t p = 0; p < page.planes.size(); ++p) block.planes[p] = page.planes[p].data();
        block.rowBytes = page.rowBytes;
        block.rowCount = page.rows;
        INT_PTR written = job.write(s, &block, 0, 1, 0);
        // The refusal may surface during the write or only at the page end. A failed write skips
        // the page end and counts as 0, so both ways compare alike.
        EXPECT_EQ(c.pageEnd, written ? job.write(s, nullptr, 1, 1, 0) : 0);
        // Proves the callback was reached, so a result of 0 comes from its answer and not from an
        // earlier refusal.
        EXPECT_FALSE(sink.calls.empty());
        job.end(s);
    }
}
#endif

}  // namespace
