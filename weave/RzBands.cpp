// Band transition rules: where the body band starts, how the page leaves the
// body for the bottom bands, and where the extension band starts. Rules that
// a weave code or an entry rule selects are tables of named families, one
// function each.
#include "RzState.h"

#include <string.h>

namespace rz {

namespace {

bool IsOdd(long long v) { return (v & 1) != 0; }

long long FeedSumOr(RzState* s, int band, int from, int to, bool& ok) {
    long long sum = 0;
    ok = FeedSum(s, band, from, to, sum) && ok;
    return sum;
}

// Where the body stands when the page leaves it.
struct Leaving {
    int firstRow = 0;    // first row of the body's last pass
    int bodyIndex = 0;   // index of the body's next pass, the one being placed
    int nextFeed = 0;    // feed of that pass
    int rowsLeft = 0;    // rows from the pass to the page end, less the head
    int phase = 0;       // pass of the bottom band's feeds in step with the body
    int bottomFeed = 0;  // the bottom band's feed at that pass
};

// Where the bottom band begins: its first row is the leaving pass's first
// row plus the step.
struct Placement {
    int step = 0;
    int passCount = 0;
};

// Bottom band by weave code (entry rules below 100) ----------------------

struct BottomCode;
using BottomFamily = bool (*)(RzState*, const Leaving&, const BottomCode&, Placement&);

// A weave code and its family, with the family's numbers.
struct BottomCode {
    int code;
    BottomFamily place;
    int first;
    int second;
    int third;
};

bool BodyFeedLessSix(RzState* s, const Leaving& at, const BottomCode&, Placement& out) {
    int feed;
    if (!Feed(s, kBandBody, at.phase, feed)) return false;
    out.step = feed - 6;
    return true;
}

bool BodyFeed(RzState* s, const Leaving& at, const BottomCode&, Placement& out) {
    return Feed(s, kBandBody, at.phase, out.step);
}

// A fixed step (first) and pass count (second; -1 keeps the count).
bool FixedStep(RzState*, const Leaving&, const BottomCode& row, Placement& out) {
    out.step = row.first;
    if (row.second >= 0) out.passCount = row.second;
    return true;
}

// The bottom feed; the rows left plus `second` passes, or `third` passes
// when no more than `first` rows are left.
bool BottomFeedCountByRows(RzState*, const Leaving& at, const BottomCode& row, Placement& out) {
    out.step = at.bottomFeed;
    out.passCount = at.rowsLeft > row.first ? at.rowsLeft + row.second : row.third;
    return true;
}

// The bottom feed; one pass per feed of the rows left (at least `first`),
// plus `second`.
bool BottomFeedCountPerFeed(RzState* s, const Leaving& at, const BottomCode& row, Placement& out) {
    if (at.bottomFeed <= 0) return Fail(s, kErrTables);
    out.step = at.bottomFeed;
    out.passCount = (max(at.rowsLeft, row.first) - 1) / at.bottomFeed + row.second;
    return true;
}

bool NextFeedLessInterleave(RzState* s, const Leaving& at, const BottomCode&, Placement& out) {
    out.step = at.nextFeed - s->interleave;
    return true;
}

const BottomCode kBottomCodes[] = {
    {3, BodyFeedLessSix, 0, 0, 0},
    {74, BodyFeedLessSix, 0, 0, 0},
    {4, BottomFeedCountByRows, 6, 24, 31},
    {28, BottomFeedCountByRows, 6, 24, 31},
    {72, BottomFeedCountByRows, 6, 24, 31},
    {75, BottomFeedCountByRows, 6, 24, 31},
    {30, BottomFeedCountByRows, 5, 18, 23},
    {8, FixedStep, 11, 16, 0},
    {76, FixedStep, 11, 16, 0},
    {47, FixedStep, 13, 16, 0},
    {62, FixedStep, 45, -1, 0},
    {69, FixedStep, 45, -1, 0},
    {10, BottomFeedCountPerFeed, 1, 16, 0},
    {29, BottomFeedCountPerFeed, 1, 11, 0},
    {52, BottomFeedCountPerFeed, 1, 11, 0},
    {53, BottomFeedCountPerFeed, 1, 11, 0},
    {70, BottomFeedCountPerFeed, 1, 11, 0},
    {55, BottomFeedCountPerFeed, 6, 5, 0},
    {56, BottomFeedCountPerFeed, 6, 5, 0},
    {27, BodyFeed, 0, 0, 0},
    {58, BodyFeed, 0, 0, 0},
    {59, BodyFeed, 0, 0, 0},
    {63, BodyFeed, 0, 0, 0},
    {68, BodyFeed, 0, 0, 0},
    {86, BodyFeed, 0, 0, 0},
    {81, NextFeedLessInterleave, 0, 0, 0},
    {83, NextFeedLessInterleave, 0, 0, 0},
};

bool PlaceByWeaveCode(RzState* s, int code, const Leaving& at, Placement& out) {
    for (const BottomCode& row : kBottomCodes)
        if (row.code == code) return row.place(s, at, row, out);
    return Fail(s, kErrTables);
}

// Bottom band by entry rule (100 and up) ---------------------------------

enum BottomEntry {
    kEntrySearch = 100,  // search downward, or (bottomRule) place by rows left
    kEntryFeedsOfRowsLessOne = 101,
    kEntryFeedsOfRows = 102,
    kEntryFeedOfPassCounter = 103,
    kEntryFirstFeed = 104,
    kEntryNextFeedLessInterleave = 105,
    kEntryFirstFeedPlusOne = 106,
    kEntryToPageEnd = 107,
    kEntryRowsLeftByParity = 108,
    kEntryRowsLeftLessOne = 109,
    kEntryRowsLeftLessTwo = 110,
};

// Rows left, less what the interleave leaves to the last pass group.
int RowsPastInterleave(const RzState* s, const Leaving& at) {
    return at.rowsLeft < s->interleave ? 0 : at.rowsLeft - s->interleave + 1;
}

int BottomPassGroupRows(const RzState* s) { return s->head[kBandBottom].groups * s->interleave; }

bool EntryFeedsOfRows(RzState* s, const Leaving& at, Placement& out, int less) {
    if (at.bottomFeed <= 0) return Fail(s, kErrTables);
    out.step = at.bottomFeed;
    out.passCount = BottomPassGroupRows(s) + RowsPastInterleave(s, at) / at.bottomFeed - less;
    return true;
}

bool EntryFeedOfPassCounter(RzState* s, Placement& out) {
    int groupRows = BottomPassGroupRows(s);
    if (groupRows <= 0) return Fail(s, kErrTables);
    if (!Feed(s, kBandBottom, s->passCounter % groupRows, out.step)) return false;
    out.passCount = groupRows;
    return true;
}

bool EntryToPageEnd(RzState* s, const Leaving& at, Placement& out) {
    bool ok = true;
    long long feeds = FeedSumOr(s, kBandBottom, 0, s->band[kBandBottom].passCount - 1, ok);
    if (!ok) return false;
    long long step = (long long)s->pageLength + s->interleave - s->secondMove - feeds - at.firstRow - 1;
    if (step <= 0) return Fail(s, kErrTables);
    out.step = int(step);
    return true;
}

// Rows left, kept or one less so that the bottom band lines up with the
// parity of the body's last feed.
bool EntryRowsLeftByParity(RzState* s, const Leaving& at, Placement& out) {
    int lastFeed;
    if (!Feed(s, kBandBody, at.bodyIndex - 1, lastFeed)) return false;
    int v = at.rowsLeft;
    if (IsOdd(lastFeed)) out.step = v <= 1 ? 1 : IsOdd(v) ? v - 1 : v;
    else if (!IsOdd(v)) out.step = v <= 0 ? 1 : v - 1;
    else out.step = v;
    out.passCount = BottomPassGroupRows(s);
    return true;
}

bool EntryRowsLeftLessOne(RzState* s, const Leaving& at, Placement& out) {
    out.step = at.rowsLeft <= 1 ? 1 : at.rowsLeft - 1;
    out.passCount = BottomPassGroupRows(s);
    return true;
}

bool EntryRowsLeftLessTwo(RzState* s, const Leaving& at, Placement& out) {
    int v = at.rowsLeft;
    out.step = v <= 2 ? 1 : v == 82 ? 79 : v == 83 ? 82 : v - 2;
    out.passCount = BottomPassGroupRows(s);
    return true;
}

bool PlaceByEntryRule(RzState* s, int rule, const Leaving& at, Placement& out) {
    switch (rule) {
    case kEntryFeedsOfRowsLessOne: return EntryFeedsOfRows(s, at, out, 1);
    case kEntryFeedsOfRows: return EntryFeedsOfRows(s, at, out, 0);
    case kEntryFeedOfPassCounter: return EntryFeedOfPassCounter(s, out);
    case kEntryFirstFeed: return Feed(s, kBandBottom, 0, out.step);
    case kEntryNextFeedLessInterleave: out.step = at.nextFeed - s->interleave; return true;
    case kEntryFirstFeedPlusOne:
        if (!Feed(s, kBandBottom, 0, out.step)) return false;
        ++out.step;
        return true;
    case kEntryToPageEnd: return EntryToPageEnd(s, at, out);
    case kEntryRowsLeftByParity: return EntryRowsLeftByParity(s, at, out);
    case kEntryRowsLeftLessOne: return EntryRowsLeftLessOne(s, at, out);
    case kEntryRowsLeftLessTwo: return EntryRowsLeftLessTwo(s, at, out);
    default: return Fail(s, kErrTables);
    }
}

// Entry rule 100 with the bottom rule placing by rows left.
bool PlaceByRowsLeft(RzState* s, const Leaving& at, Placement& out) {
    if (s->bottomRule != 1) return Fail(s, kErrTables);
    int firstFeed;
    if (!Feed(s, kBandBottom, 0, firstFeed)) return false;
    out.step = firstFeed + 1 < at.rowsLeft ? at.rowsLeft - 1 : firstFeed;
    out.passCount = BottomPassGroupRows(s);
    return true;
}

// Entry rule 100: the first row at or below the bottom band's start whose
// passes print every row the body leaves; the body keeps printing while its
// next pass starts above that row.
bool SearchDownward(RzState* s, const Leaving& at) {
    int I = s->interleave;
    Band& bottom = s->band[kBandBottom];
    const Head& bottomHead = s->head[kBandBottom];
    int count = s->head[kBandBody].groups * I;
    if (count > 255) return Fail(s, kErrTables);
    int left[256], later[256];
    long long leftRow = (long long)at.firstRow + at.nextFeed + (long long)bottomHead.g[2] * I;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            int feed;
            if (!Feed(s, kBandBody, at.bodyIndex + k, feed)) return false;
            leftRow += feed;
        }
        long long onPage = leftRow;
        while (onPage >= s->pageLength && I > 0) onPage -= I;
        left[k] = int(onPage);
    }
    long long lastCandidate = (long long)at.firstRow + at.nextFeed + (long long)bottomHead.g[2] * I;
    int candidate = bottom.start;
    int tries = 0;
    bool found = false;
    for (; candidate <= lastCandidate; ++candidate) {
        bool ok = true;
        for (int j = 0; j < count && ok; ++j) later[j] = int(candidate + FeedSumOr(s, kBandBottom, 1, j + 1, ok));
        if (!ok) return false;
        if (CoverageTest(left, later, count, bottomHead)) {
            found = true;
            break;
        }
        ++tries;
    }
    if (found) {
        if (!s->extended) bottom.start += tries;
        bottom.limit += tries;
    }
    int bodyNext = at.firstRow + at.nextFeed;
    if (bodyNext < candidate) {
        int grow = bodyNext - bottom.start + 2;
        bottom.limit += grow;
        bottom.end += grow;
        if (!s->extended) bottom.start = bodyNext + 2;
        s->curBand = kBandBody;
        s->pass->first = bodyNext;
        return true;
    }
    s->curBand = kBandBottom;
    s->passIndex = 0;
    s->pass->first = candidate;
    return true;
}

bool AfterBottomRule(RzState* s, int bodyIndex) {
    if (!Precompute(s, kBandBottom, kBandBottom, 1)) return false;
    return AlignMasks(s, kBandBottom, kBandBody, bodyIndex);
}

// What every rule out of the body starts from.
bool LeaveBody(RzState* s, int firstRow, Leaving& at) {
    at.firstRow = firstRow;
    // The index has already grown to the pass being placed.
    at.bodyIndex = s->passIndex;
    if (!Feed(s, kBandBody, at.bodyIndex, at.nextFeed)) return false;
    long long rowsLeft = (long long)s->interleave * (1 - s->pass->room) + s->pageLength - firstRow - 1;
    at.rowsLeft = int(rowsLeft);
    s->rowsLeft = at.rowsLeft;
    const Band& top = s->band[kBandTop];
    at.phase = (top.feedRule == kFeedSequence ? top.passCount - 1 : 0) +
               (s->band[kBandBody].feedRule == kFeedSequence ? at.bodyIndex : 0);
    return true;
}

// Six-band set-up: bottom band by weave code (entry rule -500) ------------

enum SixBandEntry {
    kSixByWeaveCode = -500,
    kSixToBottomStart = -400,
    kSixTurnToPhase = -304,
    kSixFeedAtPhase = -303,
    kSixFirstFeed = -302,
    kSixFeedOfPassCounter = -301,
    kSixLessInterleave = -300,
    kSixKeepStep = -200,
};

// The body's hand-over to the bottom and tail bands: the step and phase of
// the bottom band, changed by the rule that applies.
struct HandOver {
    RzState* s;
    int bodyIndex;  // also the count the rotations are taken from
    int nextFeed;
    int step;
    int phase;
    bool turned = true;  // every rotation of a sequence succeeded
    Band& body() { return s->band[kBandBody]; }
    Band& bottom() { return s->band[kBandBottom]; }
    Band& tail() { return s->band[kBandTail]; }
    bool TurnBottom(int by) { return Rotate(bottom().feeds, bottom().feedLen, by); }
    bool TurnTail(int by) { return Rotate(tail().feeds, tail().feedLen, by); }
    bool TurnBoth(int by) { return TurnBottom(by) && TurnTail(by); }
    int BottomLength() const { return s->band[kBandBottom].feedLen > 0 ? s->band[kBandBottom].feedLen : 1; }
    bool FirstBottomFeed() { return Feed(s, kBandBottom, 0, step); }
};

using SixBandFamily = bool (*)(HandOver&);

// Body feed; the bottom feeds turn by a quarter of the pass index and both
// mask sequences by an eighth.
bool QuarterTurn(HandOver& h) {
    int quarter = Mod(h.bodyIndex, 4);
    if (!Feed(h.s, kBandBody, h.bodyIndex, h.step)) return false;
    if (quarter == 1) h.bottom().passCount = 31;
    if (quarter == 3) h.bottom().passCount = 29;
    int eighth = Mod(h.bodyIndex, 8);
    h.turned = h.TurnBottom(quarter) && Rotate(h.bottom().masks, h.bottom().maskLen, eighth) &&
               Rotate(h.tail().masks, h.tail().maskLen, eighth);
    h.phase = 0;
    return true;
}

// Body feed; its value decides which sequence turns.
bool TurnByBodyFeed(HandOver& h) {
    int feed;
    if (!Feed(h.s, kBandBody, h.bodyIndex, feed)) return false;
    h.step = feed;
    h.phase = 0;
    if (!IsOdd(feed)) h.turned = h.TurnBottom(1);
    if (feed == 9) h.turned = h.TurnTail(1);
    if (feed == 15) {
        h.turned = h.TurnTail(1);
        h.bottom().passCount = 63;
    }
    return true;
}

// After an odd pass: one bottom pass fewer, both sequences turned.
bool DropOnOddPass(HandOver& h) {
    if (IsOdd(h.bodyIndex)) {
        h.bottom().passCount -= 1;
        h.turned = h.TurnBoth(1);
    }
    return h.FirstBottomFeed();
}

bool TurnOnOddPass(HandOver& h) {
    if (IsOdd(h.bodyIndex)) h.turned = h.TurnBoth(1);
    return h.FirstBottomFeed();
}

bool QuarterTurnBottom(HandOver& h) {
    if (IsOdd(h.bodyIndex)) h.bottom().passCount = 31;
    h.turned = h.TurnBottom(Mod(h.bodyIndex, 4));
    h.phase = 0;
    return h.FirstBottomFeed();
}

// Body feed; turns by the pass's place in the body's feed sequence.
bool TurnByBodySequence(HandOver& h) {
    if (!Feed(h.s, kBandBody, h.bodyIndex, h.step)) return false;
    int bodyLength = h.body().feedLen > 0 ? h.body().feedLen : 1;
    int inBody = Mod(h.bodyIndex, bodyLength);
    if (inBody == 4 || inBody == 5) h.bottom().passCount += 1;
    int bottomLength = h.BottomLength();
    h.turned = h.TurnBottom(Mod(h.bodyIndex, bottomLength)) &&
               h.TurnTail(Mod((long long)h.bodyIndex + bodyLength, bottomLength));
    return true;
}

bool TurnOnSecondOfSequence(HandOver& h) {
    if (Mod(h.bodyIndex, h.BottomLength()) == 1) h.turned = h.TurnBoth(1);
    return true;
}

bool TurnTwoOnThirdOfThree(HandOver& h) {
    if (Mod(h.bodyIndex, 3) == 2) {
        h.turned = h.TurnBoth(2);
        h.bottom().passCount += 1;
    }
    return true;
}

bool TurnOneOffThirds(HandOver& h) {
    if (Mod(h.bodyIndex, 3) != 0) {
        h.turned = h.TurnBoth(1);
        h.bottom().passCount += 1;
    }
    return h.FirstBottomFeed();
}

bool TurnBottomOnEvenPass(HandOver& h) {
    if (!IsOdd(h.bodyIndex)) h.turned = h.TurnBottom(1);
    return h.FirstBottomFeed();
}

bool TurnTailByThirds(HandOver& h) {
    int third = Mod(h.bodyIndex, 3);
    if (third == 2) h.turned = h.TurnTail(1);
    if (third == 0) h.turned = h.TurnTail(2);
    return h.FirstBottomFeed();
}

bool EightOrSeven(HandOver& h) {
    if (!IsOdd(h.bodyIndex)) {
        h.step = 8;
    } else {
        h.turned = h.TurnBoth(1);
        h.step = 7;
    }
    return true;
}

struct SixBandCode {
    int code;
    SixBandFamily handOver;
};

const SixBandCode kSixBandCodes[] = {
    {203, QuarterTurn},          {204, TurnByBodyFeed},       {205, DropOnOddPass},
    {208, TurnOnOddPass},        {210, TurnOnOddPass},        {211, TurnOnOddPass},
    {246, TurnOnOddPass},        {258, TurnOnOddPass},        {209, QuarterTurnBottom},
    {212, TurnByBodySequence},   {215, TurnOnSecondOfSequence}, {216, TurnTwoOnThirdOfThree},
    {218, TurnOneOffThirds},     {227, TurnOneOffThirds},     {223, TurnBottomOnEvenPass},
    {240, TurnTailByThirds},     {259, EightOrSeven},
};

// A weave code without a family keeps the body's next feed as the step.
bool HandOverByWeaveCode(HandOver& h, int code) {
    for (const SixBandCode& row : kSixBandCodes)
        if (row.code == code) return row.handOver(h);
    return true;
}

bool PhaseOfBottomCount(HandOver& h, long long from) {
    int count = h.bottom().passCount;
    if (count <= 0) return Fail(h.s, kErrTables);
    h.phase = Mod(from, count);
    return true;
}

bool HandOverByEntryRule(HandOver& h, int rule, int firstRow) {
    switch (rule) {
    case kSixByWeaveCode: return HandOverByWeaveCode(h, h.s->head[kBandBottom].code);
    case kSixKeepStep: return true;
    case kSixToBottomStart: h.step = h.bottom().start - firstRow; return true;
    case kSixTurnToPhase:
        if (!PhaseOfBottomCount(h, h.bodyIndex)) return false;
        h.turned = h.TurnBottom(h.phase);
        return h.FirstBottomFeed();
    case kSixFeedAtPhase:
        if (!PhaseOfBottomCount(h, h.bodyIndex)) return false;
        return Feed(h.s, kBandBottom, h.phase, h.step);
    case kSixFirstFeed:
        h.phase = 0;
        return h.FirstBottomFeed();
    case kSixFeedOfPassCounter:
        if (!PhaseOfBottomCount(h, h.s->passCounter)) return false;
        return Feed(h.s, kBandBottom, h.phase, h.step);
    case kSixLessInterleave: h.step = h.nextFeed - h.s->interleave; return true;
    default:
        if (rule <= 0) return Fail(h.s, kErrTables);
        h.step = rule;
        return true;
    }
}

// Six-band set-up: where the tail starts ----------------------------------

// The bottom band ends, and the tail starts, at the bottom band's
// precomputed row after its last pass; turnTail also turns the tail's feeds
// by the pass index and its masks by the bottom pass count.
bool TailAtBottomRow(HandOver& h, bool turnTail) {
    Band& bottom = h.bottom();
    Band& tail = h.tail();
    int last = bottom.passCount;
    if (last < 0 || last >= bottom.preCount) return Fail(h.s, kErrTables);
    bottom.end = tail.start = bottom.pre[last];
    if (!turnTail) return true;
    if (!Rotate(tail.feeds, tail.feedLen, tail.feedLen ? Mod(h.bodyIndex, tail.feedLen) : 0) ||
        !Rotate(tail.masks, tail.maskLen, tail.maskLen ? Mod(bottom.passCount, tail.maskLen) : 0))
        return Fail(h.s, kErrTables);
    return true;
}

// The bottom band ends, and the tail starts, after the bottom band's passes
// 1 to its pass count.
bool TailAfterBottomPasses(HandOver& h) {
    Band& bottom = h.bottom();
    bool ok = true;
    bottom.end = h.tail().start = int(bottom.start + FeedSumOr(h.s, kBandBottom, 1, bottom.passCount + 1, ok));
    return ok;
}

bool PlaceTailByWeaveCode(HandOver& h, int code) {
    switch (code) {
    case 203: case 209: return TailAtBottomRow(h, true);
    case 204: return TailAtBottomRow(h, false);
    case 205: case 210: case 211: case 212: case 215: case 216: case 218: case 227: case 258:
        return TailAfterBottomPasses(h);
    default: h.tail().start = h.bottom().end; return true;
    }
}

// Places the tail; `tailPhase` is the bottom pass its rows follow on from.
bool PlaceTail(HandOver& h, int& tailPhase) {
    Band& bottom = h.bottom();
    Band& tail = h.tail();
    switch (tail.entryRule) {
    case kSixByWeaveCode: return PlaceTailByWeaveCode(h, h.s->head[kBandBottom].code);
    case kSixToBottomStart: tail.start = bottom.end; return true;
    case kSixTurnToPhase:
        if (bottom.passCount <= 0) return Fail(h.s, kErrTables);
        if (!h.TurnBottom(Mod(h.bodyIndex, bottom.passCount))) return Fail(h.s, kErrTables);
        tailPhase = Mod(h.bodyIndex, bottom.passCount);
        return true;
    case kSixFeedOfPassCounter: {
        int firstTailFeed;
        if (!Feed(h.s, kBandTail, 0, firstTailFeed)) return false;
        tail.start = bottom.start + firstTailFeed;
        return true;
    }
    default: return true;
    }
}

// Extension band by weave code --------------------------------------------

int FiveCycle(int rowsLeft) { return Mod((long long)rowsLeft - 1, 5) + 6; }

// Rows after the body's passes from its start, with its own feeds, up to the
// bottom band (or its pass count); more when the last feed was 13.
bool FollowBody(RzState* s, int rowsLeft, int& step) {
    const Band& body = s->band[kBandBody];
    long long row = body.start;
    int lastFeed = 0;
    for (int k = 1; k < 1000000; ++k) {
        if (body.passCount == kUnbounded ? row >= s->band[kBandBottom].start : k > body.passCount) break;
        if (!Feed(s, kBandBody, k, lastFeed)) return false;
        row += lastFeed;
    }
    step = rowsLeft + 4 + (lastFeed == 13 ? 8 : 0);
    return true;
}

bool ExtensionStepByCode(RzState* s, int code, int rowsLeft, int& step) {
    switch (code) {
    case 1: step = min(rowsLeft + 1, 6); return true;
    case 18: step = rowsLeft; return true;
    case 24: case 25: case 44: case 48: step = FiveCycle(rowsLeft); return true;
    case 26: case 46: step = rowsLeft > 5 ? FiveCycle(rowsLeft) : rowsLeft; return true;
    case 29: case 30: case 39: step = rowsLeft + 2; return true;
    case 41: return FollowBody(s, rowsLeft, step);
    default: return Fail(s, kErrTables);
    }
}

constexpr int kExtensionByCode = -200;

}  // namespace

bool Rotate(void* seq, int len, int by) {
    if (!seq || len <= 0) return true;
    if (len > 256) return false;
    uint16_t* values = static_cast<uint16_t*>(seq);
    uint16_t turned[256];
    for (int i = 0; i < len; ++i) turned[i] = values[Mod((long long)i + by, len)];
    memcpy(values, turned, size_t(len) * 2);
    return true;
}

bool CoverageTest(const int* left, const int* later, int count, const Head& laterHead) {
    if (count > 255 || count == 0) return true;
    int I = laterHead.interleave > 0 ? laterHead.interleave : 1;
    int groups = laterHead.groups;
    int firstNozzle = laterHead.g[2], endNozzle = min(laterHead.allRows(), 1024);
    for (int i = 0; i < count; ++i) {
        int needed = groups - (count - 1 - i) / I;
        if (needed <= 0) continue;
        int hits = 0;
        for (int k = 0; k < count; ++k) {
            long long below = (long long)left[i] - later[k];
            if (below % I != 0) continue;
            long long nozzle = below / I;
            if (nozzle >= firstNozzle && nozzle < endNozzle) ++hits;
        }
        if (hits < needed) return false;
    }
    return true;
}

bool BodyStart(RzState* s) {
    Band& top = s->band[kBandTop];
    Band& body = s->band[kBandBody];
    if (s->modeValue != 1) {
        body.start = 0;
        return true;
    }
    if (top.passCount == 0) {
        body.start = s->bodyStart != 0 ? s->bodyStart - LargestOffset(s) : top.start;
        return true;
    }
    bool ok = true;
    long long topEnd = top.start + (top.passCount > 1 ? FeedSumOr(s, kBandTop, 0, top.passCount - 1, ok) : 0);
    if (!ok) return false;
    if (body.entryRule != -1 && body.entryRule != -400) {
        body.start = int(topEnd + body.entryRule);
        return true;
    }
    int firstFeed;
    if (!Feed(s, kBandBody, 0, firstFeed)) return false;
    body.start = int(topEnd + firstFeed);
    // Search upward for the first start whose passes print every row the
    // top band leaves.
    int I = s->interleave;
    const Head& bodyHead = s->head[kBandBody];
    int count = I * bodyHead.groups;
    if (count > 255) return Fail(s, kErrTables);
    if (count < top.passCount) return true;
    int left[256], later[256];
    for (int i = 0; i < count; ++i)
        left[i] = int(top.start + (long long)I * s->pass->room + FeedSumOr(s, kBandTop, 0, i, ok));
    if (!ok) return false;
    for (long long candidate = body.start; candidate >= topEnd + 2; --candidate) {
        for (int j = 0; j < count; ++j) later[j] = int(candidate + FeedSumOr(s, kBandBody, 1, j + 1, ok));
        if (!ok) return false;
        if (CoverageTest(left, later, count, bodyHead)) {
            body.start = int(candidate);
            return true;
        }
    }
    return Fail(s, kErrLayout);
}

bool BottomCheckStays(RzState* s) {
    const Head& bodyHead = s->head[kBandBody];
    int I = s->interleave;
    long long headRows = (long long)I * bodyHead.rows();
    long long limitRow = (long long)s->layoutLength - s->extraBottom - (long long)I * bodyHead.g[3] - headRows;
    // The pass being placed (its index has already grown) and the ones after
    // it, from the last pass's first row: the row compared is always a
    // following pass's, even when the last pass already reached d. A pass
    // that feeds no rows is passed over; a body still after more passes than
    // a feed sequence holds never moves, and the following ends there.
    long long row = s->pass->first;
    int index = s->passIndex, still = 0, guard = 0;
    do {
        int feed;
        if (!Feed(s, kBandBody, index, feed)) return false;
        row += feed;
        still = feed > 0 ? 0 : still + 1;
        ++index;
    } while (row < limitRow && still <= 4096 && ++guard < 1000000);
    return s->lastRow >= s->band[kBandBottom].start + headRows || row >= s->lastRow;
}

bool BottomRule(RzState* s, int firstRow) {
    Leaving at;
    if (!LeaveBody(s, firstRow, at)) return false;
    if (!Feed(s, kBandBottom, at.phase, at.bottomFeed)) return false;
    Band& bottom = s->band[kBandBottom];
    int rule = bottom.entryRule;
    if (rule == kEntrySearch && s->bottomRule == 0) {
        if (!SearchDownward(s, at)) return false;
        if (s->curBand == kBandBottom) return AfterBottomRule(s, at.bodyIndex);
        return true;
    }
    Placement place;
    place.passCount = bottom.passCount;
    bool placed = rule == kEntrySearch ? PlaceByRowsLeft(s, at, place)
                  : rule < kEntrySearch ? PlaceByWeaveCode(s, s->head[kBandBottom].code, at, place)
                                        : PlaceByEntryRule(s, rule, at, place);
    if (!placed) return false;
    bottom.passCount = place.passCount;
    s->curBand = kBandBottom;
    s->passIndex = 0;
    s->pass->first = firstRow + place.step;
    bottom.start = s->pass->first;
    bool ok = true;
    bottom.end = int(bottom.start + FeedSumOr(s, kBandBottom, 0, bottom.passCount, ok));
    if (!ok) return false;
    return AfterBottomRule(s, at.bodyIndex);
}

bool SixBandRule(RzState* s, int firstRow) {
    Leaving at;
    if (!LeaveBody(s, firstRow, at)) return false;
    HandOver h{s, at.bodyIndex, at.nextFeed, at.nextFeed, at.phase};
    int unused;
    if (!Feed(s, kBandBottom, h.phase, unused)) return false;
    Band& bottom = h.bottom();
    if (!HandOverByEntryRule(h, bottom.entryRule, firstRow)) return false;
    if (!h.turned) return Fail(s, kErrTables);
    s->curBand = kBandBottom;
    s->passIndex = 0;
    s->pass->first = firstRow + h.step;
    bottom.start = s->pass->first;
    if (!Precompute(s, kBandBottom, kBandBottom, h.phase + 1)) return false;
    int groupRows = BottomPassGroupRows(s);
    if (groupRows <= 0) return Fail(s, kErrTables);
    if (!AlignMasks(s, kBandBottom, kBandBody, Mod(h.bodyIndex, groupRows))) return false;
    bool ok = true;
    bottom.end = int(bottom.start + FeedSumOr(s, kBandBottom, 0, bottom.passCount, ok));
    if (!ok) return false;

    int tailPhase = Mod(bottom.passCount, groupRows);
    if (!PlaceTail(h, tailPhase)) return false;
    if (!Precompute(s, kBandTail, kBandTail, tailPhase + 1)) return false;
    return AlignMasks(s, kBandTail, kBandBottom, Mod(bottom.passCount, groupRows));
}

bool ExtensionStart(RzState* s, int previousFirst, int& first) {
    Band& extension = s->band[kBandExtension];
    // The rows left as the body left them, whatever the bottom rule made of
    // its own copy.
    int rowsLeft = s->rowsLeft;
    int rule = extension.entryRule;
    int step;
    if (rule == kExtensionByCode) {
        if (!ExtensionStepByCode(s, extension.code, rowsLeft, step)) return false;
    } else if (rule >= 0) {
        step = rule;
    } else {
        step = min(-rule, rowsLeft);
    }
    step += s->head[kBandExtension].g[0];
    first = previousFirst + step;
    extension.start = first;
    return Precompute(s, kBandExtension, kBandExtension, 1);
}

bool AlignMasks(RzState* s, int to, int from, int phase) {
    Band& target = s->band[to];
    const Band& source = s->band[from];
    int I = s->interleave;
    int count = s->head[from].groups * I;
    if (!source.masks || source.maskLen < count || count <= 0) return true;
    if (!target.masks || target.maskLen < count) return Fail(s, kErrTables);
    if (target.preCount < count || source.preCount < count) return Fail(s, kErrTables);
    int used[32] = {};
    for (int j = 0; j < count; ++j) {
        int remainder = Mod(target.pre[j], I);
        if (remainder >= 32) return Fail(s, kErrTables);
        int wanted = ++used[remainder];
        int seen = 0;
        uint16_t mask = 0;
        for (int l = 0; l < count; ++l) {
            int k = Mod((long long)phase + l, count);
            if (Mod(source.pre[k], I) != remainder) continue;
            if (++seen == wanted) {
                mask = source.masks[k % source.maskLen];
                break;
            }
        }
        target.masks[j] = mask;
    }
    return true;
}

}  // namespace rz
