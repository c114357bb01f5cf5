// Thousands of random and mutated callers' records merged, one after the
// other, into settings objects of the demo model and its variants. No merge
// may crash or read past the caller's record, and every result must pass
// the driver's own checks:
// - its public settings hold values the record allows, and its header is
//   still the driver's;
// - its private words are in range: the range check changes nothing but
//   the run-time words it always resets (the job-status word and the
//   page-layout flags, both derived again by the merge after its check)
//   and a watermark index under a watermark that is off;
// - it settles: merged again and again as this driver's own record, it
//   soon reaches a record that a merge leaves unchanged. (It need not be
//   that record already: a caller that names only some fields leaves the
//   settings that hang on the others as its private part brought them, and
//   a merge that names them all brings those in line.)
// - a record of another kind ends exactly as its public part alone would
//   have left the settings: none of its private bytes got in.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "MergeSupport.h"
#include "tests/common/SettingsSupport.h"

namespace {

constexpr wchar_t kMergeModel[] = L"QZDEMO-merge.CFG";
constexpr size_t kPrivateAt = kPublicDevModeSize;
constexpr int kSettlingMerges = 4;

// Values the callers draw from: ids the models know and some they do not.
const short kPaperIds[] = {9, 1, 130, 5, 11, 256, 768, 769, 0, -1, 3, 32767};
const short kSourceIds[] = {7, 259, 256, 4, 257, 258, 264, 530, 531, 15, 16, 0, 1, -7};
// Sizes of public parts from the oldest records on, a few that no version
// had, and larger ones.
const WORD kPublicSizes[] = {0, 2, 64, 68, 70, 72, 76, 100, 102, 120, 156, 166, 168, 184, 188, 190, 192,
                             200, 204, 212, 216, 219, 220, 221, 236, 300, 1024, 0xFFFF};

class Fuzz {
public:
    Fuzz(const wchar_t* model, unsigned seed)
        : m_printer(PrinterOf(model)), m_rng(seed), m_object(SettingsFor(model)), m_check(SettingsFor(model)) {
        EXPECT_EQ(m_object->GetOrgDevMode(), 1);
        m_object->GetModelDefaultFields(&m_fields);
    }

    void Run(int merges) {
        for (int i = 0; i < merges && !testing::Test::HasFatalFailure(); ++i) {
            const std::vector<BYTE> before = RecordOf(*m_object);
            std::vector<BYTE> caller = Caller(before);
            SCOPED_TRACE(testing::Message() << "merge " << i << " into " << std::string(m_printer.begin(), m_printer.end()));
            const DEVMODEW* placed = m_guard.Place(caller);
            ASSERT_NE(placed, nullptr);
            m_object->MergeDevMode(placed, HandleOf(m_printer));
            const std::vector<BYTE> result = RecordOf(*m_object);
            CheckValues(result);
            CheckRanges(result);
            CheckSettled(result);
            if (!IsOwnKind(caller)) CheckPublicPartOnly(before, caller, result);
        }
    }

private:
    unsigned Next(unsigned bound) { return static_cast<unsigned>(m_rng() % bound); }

    bool IsOwnKind(const std::vector<BYTE>& record) {
        if (GuardedRecord::ContractSize(record) < kDevModeSize || record.size() < kDevModeSize) return false;
        std::vector<BYTE> copy = record;
        const CDevMode view(reinterpret_cast<DEVMODEW*>(copy.data()));
        return m_object->IsSameDriverRecord(view) == 1;
    }

    std::vector<BYTE> Caller(const std::vector<BYTE>& own) {
        std::vector<BYTE> record = own;
        switch (Next(6)) {
            case 0: {  // noise of any size
                const WORD size = Next(4) == 0 ? kPublicSizes[Next(std::size(kPublicSizes))] : static_cast<WORD>(Next(400));
                const WORD extra = static_cast<WORD>(Next(3) == 0 ? 0 : Next(1200));
                record.assign(size + static_cast<size_t>(extra) + 72, 0);
                for (auto& b : record) b = static_cast<BYTE>(m_rng());
                PokeAt<WORD>(record, offsetof(DEVMODEW, dmSize), size);
                PokeAt<WORD>(record, offsetof(DEVMODEW, dmDriverExtra), extra);
                return record;
            }
            case 1:  // a few bytes anywhere
                for (unsigned n = 1 + Next(24); n > 0; --n) record[Next(kDevModeSize)] = static_cast<BYTE>(m_rng());
                break;
            case 2:  // public settings the model may or may not have
                PokeAt<short>(record, 76, static_cast<short>(Next(4)));
                PokeAt<short>(record, 78, kPaperIds[Next(std::size(kPaperIds))]);
                PokeAt<short>(record, 80, static_cast<short>(Next(6000) - 500));
                PokeAt<short>(record, 82, static_cast<short>(Next(6000) - 500));
                PokeAt<short>(record, 86, static_cast<short>(Next(12000) - 1000));
                PokeAt<short>(record, 88, kSourceIds[Next(std::size(kSourceIds))]);
                PokeAt<short>(record, 92, static_cast<short>(Next(4)));
                PokeAt<short>(record, 94, static_cast<short>(Next(5)));
                PokeAt<short>(record, 100, static_cast<short>(Next(3)));
                PokeAt<DWORD>(record, 188, Next(5));
                break;
            case 3:  // another driver's: its model name differs
                record[kPrivateAt + 4 + 2 * Next(8)] ^= static_cast<BYTE>(1 + Next(255));
                for (unsigned n = Next(200); n > 0; --n) record[kPrivateAt + 68 + Next(kPrivateDevModeSize - 70)] = static_cast<BYTE>(m_rng());
                break;
            case 4: {  // an older or larger public part
                const WORD extra = static_cast<WORD>(Next(2) ? kPrivateDevModeSize : Next(2000));
                PokeAt<WORD>(record, offsetof(DEVMODEW, dmSize), kPublicSizes[Next(std::size(kPublicSizes))]);
                PokeAt<WORD>(record, offsetof(DEVMODEW, dmDriverExtra), extra);
                record.resize(std::max<size_t>(GuardedRecord::ContractSize(record), kDevModeSize), 0);
                break;
            }
            default:  // the driver's own record with garbage in its private words
                for (unsigned n = 1 + Next(120); n > 0; --n)
                    record[kPrivateAt + 68 + Next(kPrivateDevModeSize - 70)] = static_cast<BYTE>(m_rng());
                break;
        }
        PokeAt<DWORD>(record, 72, Next(2) ? static_cast<DWORD>(m_rng()) | static_cast<DWORD>(m_fields) : static_cast<DWORD>(m_rng()));
        return record;
    }

    static void CheckValues(const std::vector<BYTE>& r) {
        EXPECT_EQ(PeekAt<WORD>(r, 64), kDevModeSpecVersion);
        EXPECT_EQ(PeekAt<WORD>(r, 66), kDevModeDriverVersion);
        EXPECT_EQ(PeekAt<WORD>(r, 68), kPublicDevModeSize);
        EXPECT_EQ(PeekAt<WORD>(r, 70), kPrivateDevModeSize);
        const short orientation = PeekAt<short>(r, 76), color = PeekAt<short>(r, 92), duplex = PeekAt<short>(r, 94);
        const short copies = PeekAt<short>(r, 86), collate = PeekAt<short>(r, 100);
        EXPECT_TRUE(orientation == 1 || orientation == 2) << orientation;
        EXPECT_TRUE(color == 1 || color == 2) << color;
        EXPECT_TRUE(duplex >= 1 && duplex <= 3) << duplex;
        EXPECT_TRUE(copies >= 1 && copies <= 9999) << copies;
        EXPECT_TRUE(collate == 0 || collate == 1) << collate;
    }

    void CheckRanges(const std::vector<BYTE>& result) {
        std::memcpy(m_check.record.data(), result.data(), kDevModeSize);
        m_check->ValidatePrivateSettings();
        const bool watermarkOff = (PeekAt<DWORD>(result, 908) & 1) == 0;
        for (size_t at = kPrivateAt; at < kDevModeSize; ++at) {
            const bool runTime = (at >= 464 && at < 468) || (at >= 888 && at < 892) || (watermarkOff && (at == 904 || at == 905));
            if (runTime) continue;
            ASSERT_EQ(m_check.record[at], result[at]) << "byte " << at << " out of range";
        }
    }

    // Merges the result again and again as the driver's own record until a
    // merge leaves it unchanged.
    void CheckSettled(const std::vector<BYTE>& result) {
        std::vector<BYTE> in = result;
        for (int round = 0; round < kSettlingMerges; ++round) {
            std::memcpy(m_check.record.data(), in.data(), kDevModeSize);
            ASSERT_EQ(m_check->MergeDevMode(m_guard.Place(in), HandleOf(m_printer)), 1);
            if (m_check.record == in) return;
            in = m_check.record;
        }
        for (size_t at = 0; at < kDevModeSize; ++at)
            EXPECT_EQ(m_check.record[at], in[at]) << "byte " << at << " still changes after " << kSettlingMerges << " merges";
    }

    void CheckPublicPartOnly(const std::vector<BYTE>& before, std::vector<BYTE> caller, const std::vector<BYTE>& result) {
        PokeAt<WORD>(caller, offsetof(DEVMODEW, dmDriverExtra), 0);
        caller.resize(GuardedRecord::ContractSize(caller));
        std::memcpy(m_check.record.data(), before.data(), kDevModeSize);
        m_check->MergeDevMode(m_guard.Place(caller), HandleOf(m_printer));
        for (size_t at = 0; at < kDevModeSize; ++at)
            ASSERT_EQ(m_check.record[at], result[at]) << "byte " << at << " came from another driver's private part";
    }

    const std::wstring& m_printer;
    std::mt19937 m_rng;
    Settings m_object;
    Settings m_check;
    int m_fields = 0;
    GuardedRecord m_guard;
};

}  // namespace

TEST(MergeFuzz, RandomAndMutatedRecordsOfEverySize) {
    const struct {
        const wchar_t* model;
        int merges;
    } runs[] = {
        {kBase, 600}, {kDuplex, 250}, {kBorderlessExt, 450}, {kRoll, 450}, {kOptions, 450}, {kColorPresets, 450},
        {kMergeModel, 150},
    };
    unsigned seed = 0x14A0;
    for (const auto& run : runs) {
        StoredDefaultKept kept(PrinterOf(run.model));
        Fuzz(run.model, seed++).Run(run.merges);
    }
}
