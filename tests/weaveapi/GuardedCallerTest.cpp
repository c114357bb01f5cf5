// Every record and buffer a caller hands to the exports ends where a page
// without access begins: the library reads and writes nothing past them.
#include "tests/weave/CallerSupport.h"
#include "tests/weave/DecodeSupport.h"
#include "tests/weave/GuardedCaller.h"

#include <gtest/gtest.h>

using namespace weavetest;

namespace {

// Runs each demo mode through sizing, set-up, value queries, two ways of writing rows and the page
// end, with the caller's records placed in guarded buffers of exactly their size. An access past a
// record then faults at once instead of passing unnoticed. The calls gathered on the way are
// decoded against the input page, so the output must also be right. Buffers have to outlive the
// calls that use them, since records point into one another.
template <class T>
T* Place(GuardedBuffer& buffer, const T& value) {
    memcpy(buffer.data(), &value, sizeof value);
    return reinterpret_cast<T*>(buffer.data());
}

TEST(GuardedCaller, EveryExportKeepsToTheCallersRecords) {
    harness::WeaveJob job;
    ASSERT_TRUE(job.Load(BinDir()));
    for (const harness::PrintMode& m : harness::DemoModes()) {
        SCOPED_TRACE(m.name);
        harness::Page page = harness::TestPage(m, 240, 400);
        GuardedBuffer clientMemory(sizeof(RzClient));
        const RzClient* client = Place(clientMemory, job.client);
        static const char kText[] = "abc00000000";
        GuardedBuffer text(sizeof kText);
        // The size includes the terminating zero, so a reader that stops at the terminator stays
        // inside the 12 bytes.
        memcpy(text.data(), kText, sizeof kText);
        GuardedBuffer layoutByte(1, 0);
        GuardedBuffer layoutData(sizeof(RzLayout1));
        RzLayout1 data{page.rows, -1, reinterpret_cast<const char*>(text.data()),
                       reinterpret_cast<const signed char*>(layoutByte.data()), nullptr};
        GuardedBuffer layoutRecord(sizeof(RzPageLayout));
        // The inner Place runs first: the outer record needs the address of the guarded copy, not
        // of the local data.
        const RzPageLayout* layout = Place(layoutRecord, RzPageLayout{1, Place(layoutData, data)});

        GuardedBuffer sizes(sizeof(RzSizes));
        EXPECT_EQ(1, job.memSize(m.config, m.hres, m.vres, 0, m.flags, page.rowBytes, client, layout,
                                 reinterpret_cast<RzSizes*>(sizes.data())));
        GuardedBuffer out(sizeof(RzState*));
        RzState** state = reinterpret_cast<RzState**>(out.data());
        ASSERT_EQ(1, job.init2(state, m.config, m.hres, m.vres, 0, m.flags, 0, page.rowBytes, page.rows, client,
                               layout));
        for (int id : {0, 1, 3, 4}) {
            // These ids give two-byte values, so a four-byte store would run into the guard; id 2
            // gets its four bytes below.
            GuardedBuffer value(2);
            EXPECT_EQ(1, job.getValue(*state, id, value.data(), 2)) << id;
        }
        GuardedBuffer length(4);
        EXPECT_EQ(1, job.getValue(*state, 2, length.data(), 4));
        // The page length as set up: with six bands item 14 takes 94/360
        // inch, 31 rows at 120 dpi, off the layout.
        const int setUp = (m.flags & 0x400) ? page.rows - 31 : page.rows;
        EXPECT_EQ(setUp, *reinterpret_cast<int*>(length.data()));

        // Rows through the short block of RzWrite, then RzWrite2's long one.
        job.calls.clear();
        const int half = page.rows / 2;
        size_t bytes = size_t(half) * size_t(page.rowBytes);
        std::vector<std::unique_ptr<GuardedBuffer>> planes;
        RzShortBlock block{};
        for (size_t p = 0; p < page.planes.size(); ++p) {
            // Each plane holds only the first half of the rows, so reading one row too many leaves
            // the buffer.
            planes.push_back(std::make_unique<GuardedBuffer>(bytes));
            memcpy(planes.back()->data(), page.planes[p].data(), bytes);
            block.planes[p] = planes.back()->data();
        }
        block.rowBytes = page.rowBytes;
        block.rowCount = half;
        GuardedBuffer shortBlock(sizeof(RzShortBlock));
        harness::CapturedCall marker;
        marker.marker = true;
        // Pushed before the write, so the decoder knows the rows are handed over before the
        // transfers that print them. With 400 rows half is 200 and the marker names row 199.
        marker.writtenTo = half - 1;
        job.calls.push_back(marker);
        ASSERT_EQ(1, job.write(*state, Place(shortBlock, block), 0, 1, 0));
        ASSERT_EQ(1, GuardedWrite(job, page, half, page.rows - half, 1, 0, *state));
        ASSERT_EQ(1, job.write2(*state, nullptr, 1, 1, 0));
        WORD top = 0;
        job.getValue(*state, 0, &top, 2);
        // The offset is read as 16 bits and widened as signed, so 0xFFFF would mean -1.
        streamdecoder::Report r = DecodeJob(job, m, page, short(top));
        EXPECT_TRUE(r.exact) << r.error;
        EXPECT_EQ(1, job.end(*state));
    }
    // Caller-made bytes and their record.
    GuardedBuffer clientMemory(sizeof(RzClient));
    const RzClient* client = Place(clientMemory, job.client);
    GuardedBuffer bytes(3);
    memcpy(bytes.data(), "\x1bU1", 3);
    GuardedBuffer record(4);
    EXPECT_EQ(1, job.uni(client, 22, bytes.data(), 3, 0, record.data()));
}

}  // namespace
