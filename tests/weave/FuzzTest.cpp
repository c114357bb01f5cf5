// Pages over mutated tables: every word the demo modes read, set twice
// within its range and twice outside it, each time with a page in every
// demo mode that reads the word; then a few random words of any table. Each
// run must end with a result of 0 or 1 and leave no block of the engine's
// behind; the engine's blocks and the caller's memory end at pages without
// access, so a write past them stops the program.
#include "DecodeSupport.h"
#include "GuardedCaller.h"
#include "GuardedEngineMemory.h"
#include "WeaveTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string.h>

using namespace weavetest;

namespace {

// What a demo mode reads beyond the tables every mode reads: its head row
// and its weave row or band set.
struct ModeReads {
    const char* mode;
    int headTable, headRow;
    int weaveCode;
    bool bandSet;
};

const ModeReads kReads[] = {
    {"draft", 1102, 0, 237, false},      {"draft-mono", 1101, 0, 237, false},
    {"interleave", 1102, 1, 268, false}, {"interleave-2bit", 1102, 1, 268, false},
    {"fine", 1102, 2, 271, false},       {"six-band", 1102, 3, 272, true},
};

struct WordAt {
    TableImage::Key table;
    size_t index;
    std::vector<const harness::PrintMode*> readers;
};

std::vector<const harness::PrintMode*> Readers(bool (*reads)(const ModeReads&, size_t), size_t index) {
    std::vector<const harness::PrintMode*> modes;
    for (const ModeReads& r : kReads)
        if (reads(r, index)) modes.push_back(harness::FindMode(r.mode));
    return modes;
}

// The words the demo modes read, each with the modes that read it: whole
// model tables and sequences, the head rows, the weave rows of the demo's
// codes, the band sets, and the offset rows of the model.
std::vector<WordAt> WordsRead(TableImage& tables) {
    std::vector<WordAt> words;
    auto add = [&](int id, size_t from, size_t to, bool (*reads)(const ModeReads&, size_t)) {
        for (size_t i = from; i < to; ++i)
            words.push_back({TableImage::Key(id < 1000 ? 1001 : 3000, id), i, Readers(reads, i)});
    };
    auto all = [](const ModeReads&, size_t) { return true; };
    for (int id : {1001, 1014, 101, 102, 105, 109}) add(id, 0, tables.Table(id).size(), all);
    add(1101, 0, tables.Table(1101).size(),
        [](const ModeReads& r, size_t i) { return r.headTable == 1101 && (i == 0 || int(i - 1) / 17 == r.headRow); });
    add(1102, 0, tables.Table(1102).size(),
        [](const ModeReads& r, size_t i) { return r.headTable == 1102 && (i == 0 || int(i - 1) / 17 == r.headRow); });
    add(106, 0, tables.Table(106).size(), [](const ModeReads& r, size_t) { return r.bandSet; });
    add(1, 0, 1, [](const ModeReads& r, size_t) { return !r.bandSet; });
    for (int code : {237, 268, 271})
        add(1, 1 + size_t(code) * 21, 1 + size_t(code + 1) * 21,
            [](const ModeReads& r, size_t i) { return !r.bandSet && int(i - 1) / 21 == r.weaveCode; });
    for (int id : {107, 108}) {
        add(id, 0, 1, all);
        add(id, 1 + 8 * 20, 1 + 9 * 20, all);
    }
    return words;
}

int16_t WithinRange(int16_t was, int which, std::mt19937& rng) {
    static const int16_t plausible[] = {-1, 0, 1, 2, 3, 4, 8, 12};
    if (which == 0) return int16_t(was + (std::uniform_int_distribution<int>(0, 1)(rng) ? 1 : -1));
    return plausible[std::uniform_int_distribution<int>(0, 7)(rng)];
}

// Past the limits the tables' numbers meet: the 16-bit ends, the 32 slot
// rings and the 254 precomputed rows, a negative count or rule.
int16_t OutsideRange(int which, std::mt19937& rng) {
    static const int16_t extreme[] = {-32768, -1003, -301, -14, -10, 255, 256, 1000, 4097, 32767};
    if (which == 0) return 33;
    return extreme[std::uniform_int_distribution<int>(0, 9)(rng)];
}

// One page in random blocks with random emitting, then its end; every
// result is 0 or 1, and the engine keeps no block once the state ends.
void RunPage(harness::WeaveJob& job, harness::PrintMode m, GuardedInput& input, std::mt19937& rng) {
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) m.flags |= 4;  // mirrored
    harness::Page page = RandomPage(m, rng);
    page.rows = std::min(page.rows, 160);
    size_t blocks = rz::LiveEngineBlocks();
    if (!job.Init(m, page.rowBytes + std::uniform_int_distribution<int>(0, 8)(rng), page.rows)) {
        ASSERT_EQ(blocks, rz::LiveEngineBlocks());
        return;
    }
    std::uniform_int_distribution<int> pct(0, 99);
    for (int next = 0; next < page.rows;) {
        int n = std::min(page.rows - next, std::uniform_int_distribution<int>(1, 50)(rng));
        INT_PTR w = input.Write(job, page, next, n, pct(rng) < 80 ? 1 : 0);
        ASSERT_TRUE(w == 0 || w == 1);
        next += n;
    }
    INT_PTR e0 = job.EndPage(pct(rng) < 20 ? 0 : 1);
    INT_PTR e1 = job.EndPage(1);
    ASSERT_TRUE(e0 == 0 || e0 == 1);
    ASSERT_TRUE(e1 == 0 || e1 == 1);
    job.End();
    ASSERT_EQ(blocks, rz::LiveEngineBlocks());
}

// A word of the built tables set for one run and put back after it.
struct Mutation {
    int16_t* word;
    int16_t was;
};

TEST(WeaveFuzz, PagesOverMutatedTables) {
    ChangedTables changed;
    ASSERT_TRUE(changed.Load());
    for (const ModeReads& r : kReads) {
        const harness::PrintMode* m = harness::FindMode(r.mode);
        ASSERT_NE(nullptr, m);
        ASSERT_EQ(m->hres, changed.tables.HeadWord(r.headTable, r.headRow, 1)) << r.mode;
        ASSERT_EQ(m->vres, changed.tables.HeadWord(r.headTable, r.headRow, 2)) << r.mode;
        ASSERT_EQ(r.weaveCode, changed.tables.HeadWord(r.headTable, r.headRow, 5)) << r.mode;
    }
    ASSERT_TRUE(changed.Use());
    changed.job.keepCalls = false;
    GuardedInput input;
    std::mt19937 rng(20240611);
    for (const WordAt& w : WordsRead(changed.tables)) {
        int16_t* word = changed.tables.BuiltWord(w.table, w.index);
        ASSERT_NE(nullptr, word);
        Mutation undo{word, *word};
        for (int value = 0; value < 4; ++value) {
            *word = value < 2 ? WithinRange(undo.was, value, rng) : OutsideRange(value - 2, rng);
            for (const harness::PrintMode* m : w.readers) {
                SCOPED_TRACE(testing::Message() << "table " << w.table.second << " word " << w.index << " set to "
                                                << *word << ", mode " << m->name);
                RunPage(changed.job, *m, input, rng);
                if (HasFatalFailure()) return;
            }
        }
        *undo.word = undo.was;
    }
    // A few words of any table, the column tables too, to any value.
    std::vector<TableImage::Key> keys;
    for (const auto& [key, t] : changed.tables.tables) keys.push_back(key);
    const auto& modes = harness::DemoModes();
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "random round " << round);
        std::vector<Mutation> undo;
        for (int k = std::uniform_int_distribution<int>(1, 4)(rng); k > 0; --k) {
            const TableImage::Key& key = keys[size_t(std::uniform_int_distribution<int>(0, int(keys.size()) - 1)(rng))];
            int size = int(changed.tables.tables[key].size());
            int16_t* word = changed.tables.BuiltWord(key, size_t(std::uniform_int_distribution<int>(0, size - 1)(rng)));
            undo.push_back({word, *word});
            *word = int16_t(std::uniform_int_distribution<int>(-32768, 32767)(rng));
        }
        RunPage(changed.job, modes[size_t(round) % modes.size()], input, rng);
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) *it->word = it->was;
        if (HasFatalFailure()) return;
    }
}

}  // namespace
