// Caller records of every shape through the DEVMODE check and exchange, in
// both layouts: random headers and sizes, and mutations of the driver's own
// record. Each record ends at a page without access and is only read; the
// result is the check's refusal or a record the settings model validated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>

#include "PicTestSupport.h"
#include "tests/common/GuardedBuffer.h"

namespace {

constexpr size_t kAnsiPublic = sizeof(DEVMODEA);

// A record of the size its header claims: dmSize plus dmDriverExtra.
struct Candidate {
    std::vector<BYTE> bytes;
    bool ansi;
};

Candidate RandomRecord(std::mt19937& random, const std::vector<BYTE>& own, const std::vector<BYTE>& ownAnsi) {
    Candidate c;
    c.ansi = random() % 2 == 0;
    const std::vector<BYTE>& base = c.ansi ? ownAnsi : own;
    const size_t publicSize = c.ansi ? kAnsiPublic : kPublicDevModeSize;
    switch (random() % 3) {
        case 0: {  // random bytes, random private size
            const WORD extra = static_cast<WORD>(random() % 1200);
            c.bytes.resize(publicSize + extra);
            for (BYTE& b : c.bytes) b = static_cast<BYTE>(random());
            break;
        }
        default: {  // the driver's own record with some bytes changed
            c.bytes = base;
            const int changes = 1 + static_cast<int>(random() % 24);
            for (int i = 0; i < changes; ++i) c.bytes[random() % c.bytes.size()] = static_cast<BYTE>(random());
            break;
        }
    }
    // The caller passes what the header declares: dmSize public bytes (the
    // header itself at least) and dmDriverExtra private ones after them.
    WORD declared = 0, extra = 0;
    const size_t header = c.ansi ? offsetof(DEVMODEA, dmDriverExtra) : offsetof(DEVMODEW, dmDriverExtra);
    std::memcpy(&declared, c.bytes.data() + (c.ansi ? offsetof(DEVMODEA, dmSize) : offsetof(DEVMODEW, dmSize)),
                sizeof declared);
    std::memcpy(&extra, c.bytes.data() + header, sizeof extra);
    c.bytes.resize(std::max<size_t>(declared, header + sizeof extra) + extra, 0);
    return c;
}

}  // namespace

TEST(DevModeFuzz, RecordsOfEveryShape) {
    std::mt19937 random(20240531);
    auto w = Attached(kBase);
    std::vector<BYTE> own = RecordOf(*w);
    DWORD size = 0;
    ASSERT_EQ(w->GetDevModeA(nullptr, &size), kPicOk);
    std::vector<BYTE> ownAnsi(size);
    ASSERT_EQ(w->GetDevModeA(reinterpret_cast<DEVMODEA*>(ownAnsi.data()), &size), kPicOk);

    int accepted = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const Candidate c = RandomRecord(random, own, ownAnsi);
        GuardedBuffer record(c.bytes.size());
        std::memcpy(record.data(), c.bytes.data(), c.bytes.size());
        const std::vector<BYTE> before = RecordOf(*w);
        const bool compare = random() % 2 == 0;
        const int checked = c.ansi ? w->CheckDevMode(nullptr, reinterpret_cast<DEVMODEA*>(record.data()), compare)
                                   : w->CheckDevMode(record.record(), nullptr, compare);
        const int result = c.ansi ? w->SetDevModeA(reinterpret_cast<DEVMODEA*>(record.data()), compare)
                                  : w->SetDevModeW(record.record(), compare);
        EXPECT_EQ(record.bytes(), c.bytes) << "the caller's record is only read";
        if (checked != kPicOk) {
            EXPECT_EQ(result, checked);
            EXPECT_EQ(RecordOf(*w), before);
            continue;
        }
        ASSERT_EQ(result, kPicOk);
        ++accepted;
        // What the wrapper holds is a record of this driver's kind.
        const std::vector<BYTE> after = RecordOf(*w);
        ASSERT_EQ(after.size(), kDevModeSize);
        const auto* d = reinterpret_cast<const DEVMODEW*>(after.data());
        EXPECT_EQ(d->dmSize, kPublicDevModeSize);
        EXPECT_EQ(d->dmDriverExtra, kPrivateDevModeSize);
        EXPECT_EQ(d->dmDriverVersion, kDevModeDriverVersion);
        int value = 0;
        EXPECT_EQ(w->GetItemValue(PIC_ITEM_SOURCE, &value, nullptr, false, false), kPicOk);
        PicValueList sources;
        EXPECT_EQ(w->GetAllowedValues(PIC_ITEM_SOURCE, sources, nullptr, true), kPicOk);
        EXPECT_NE(std::find(sources.begin(), sources.end(), value), sources.end()) << "source " << value;
    }
    EXPECT_GT(accepted, 10) << "the mutations reach the merge";
}
