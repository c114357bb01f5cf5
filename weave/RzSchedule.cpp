// Pass schedule: feeds, band set-up, pass stepping, pass assembly and the
// pass step that the intake and the page end run.
#include "RzState.h"

#include <string.h>

namespace rz {

namespace {

// Decides where the passes of a page start, which rows and dot masks they print, and when a pass
// has the data it needs. SetUpBands places the bands, and PageReset puts back their saved copies
// and steps to the first pass. From then on PassStep drives the page: it steps on when the last
// pass is done, has Assemble fill the shared pass in the state, checks that the needed rows are
// held, prints, and then marks the slots. Set-up, stepping and the first-row search share Feed and
// FeedSum, so a changed feed rule moves all three.
bool HasPasses(const Band& b) { return b.passCount != 0; }

// Finds the feed of pass a in band b by the band's rule. Some rules hand the question to another
// band, and two bands could hand it to each other for ever, so depth counts the hand-overs and
// more than kBands of them fail as a table error.
bool FeedDepth(RzState* s, int b, int a, int& feed, int depth) {
    if (b < 0 || b >= kBands || depth > kBands) return Fail(s, kErrTables);
    const Band& band = s->band[b];
    const Head& h = s->head[b];
    switch (band.feedRule) {
    case kFeedOne: feed = 1; break;
    case kFeedThree: feed = 3; break;
    case kFeedFive: feed = 5; break;
    case kFeedBodyGroup:
        if (b == kBandTop || b == kBandBottom) return FeedDepth(s, kBandBody, a, feed, depth + 1);
        if (b == kBandBody || b == kBandExtension) {
            feed = h.g[0];
            break;
        }
        return Fail(s, kErrTables);
    case kFeedSequence:
        if (!band.feeds || band.feedLen <= 0) return Fail(s, kErrTables);
        // The double modulo keeps the index in range for a negative pass too: with a length of 4,
        // pass -1 reads entry 3 and pass 5 reads entry 1.
        feed = band.feeds[((a % band.feedLen) + band.feedLen) % band.feedLen];
        break;
    case kFeedPerGroup: {
        int P = h.groups > 0 ? h.groups : 1;
        // One row is fed once in P passes and none in between. The top band does so one pass
        // earlier: with P = 4 it feeds at passes 3 and 7, the other bands at 0, 4 and 8.
        feed = ((a + (b == kBandTop ? 1 : 0)) % P) == 0 ? 1 : 0;
        break;
    }
    case kFeedFromBefore:
        // The nearest earlier band that has passes decides; bands with a pass count of zero are
        // passed over.
        for (int k = b - 1; k >= 0; --k)
            if (HasPasses(s->band[k])) return FeedDepth(s, k, a, feed, depth + 1);
        return Fail(s, kErrTables);
    case kFeedGroupZero: feed = h.g[0]; break;
    case kFeedNone:
    case kFeedNoPasses: feed = 0; break;
    case kFeedFromAfter:
        if (b == 0) return Fail(s, kErrTables);
        for (int k = b + 1; k < kBands; ++k)
            if (HasPasses(s->band[k])) return FeedDepth(s, k, a, feed, depth + 1);
        return Fail(s, kErrTables);
    default: return Fail(s, kErrTables);
    }
    // A negative feed from a sequence or head is refused, so stepping within a band cannot move a
    // pass back up the page.
    if (feed < 0) return Fail(s, kErrTables);
    return true;
}

// Group of the pair table (quarter, half, quarter) or the quarter table
// (eighth, quarter, eighth) that holds a mask; -1 when none does.
const uint16_t kPairs[4][3] = {
    {0x2222, 0xAAAA, 0x8888}, {0x1111, 0x5555, 0x4444}, {0x0C0C, 0xCCCC, 0xC0C0}, {0x0303, 0x3333, 0x3030}};
// In both tables the middle mask of a group is the union of its two outer ones, such as 0x0808 |
// 0x8080 = 0x8888. Adjust picks the column by its variant, so the order within a group matters.
const uint16_t kQuarters[8][3] = {{0x0808, 0x8888, 0x8080}, {0x0404, 0x4444, 0x4040}, {0x0202, 0x2222, 0x2020},
                                  {0x0101, 0x1111, 0x1010}, {0x00C0, 0xC0C0, 0xC000}, {0x0030, 0x3030, 0x3000},
                                  {0x000C, 0x0C0C, 0x0C00}, {0x0003, 0x0303, 0x0300}};
// The first eight masks together cover all 16 bits once, and so do the last eight.
const uint16_t kSingles[16] = {0x8080, 0x4040, 0x2020, 0x1010, 0x0808, 0x0404, 0x0202, 0x0101,
                               0xC000, 0x3000, 0x0C00, 0x0300, 0x00C0, 0x0030, 0x000C, 0x0003};

// Searches all three columns, so a group is found from its middle mask as well as from either
// outer one. No mask stands twice in a table, so the answer does not depend on the search order.
template <size_t N>
int GroupOf(const uint16_t (&t)[N][3], uint16_t m) {
    for (size_t g = 0; g < N; ++g)
        for (int k = 0; k < 3; ++k)
            if (t[g][k] == m) return int(g);
    return -1;
}

bool IsSingle(uint16_t m) {
    for (uint16_t v : kSingles)
        if (v == m) return true;
    return false;
}

// Tells whether the head code belongs to the set whose end bands take their mask from what a row
// still lacks, even when a mask sequence is loaded. Without the six-band set that is code 211
// alone.
bool InFixedSet(const RzState* s, int code) {
    static const int withBit10[] = {205, 209, 210, 211, 216, 218, 223, 227, 244};
    if (!s->sixBandSet) return code == 211;
    for (int c : withBit10)
        if (c == code) return true;
    return false;
}

// Cuts a mask for eight groups at two bits per dot down to one piece. A mask in kSingles stays as
// it is; otherwise the highest non-zero nibble is kept, with a full nibble halved: 0x0F0F becomes
// 0x0C00. False means the mask was left alone.
bool Normalise(const RzState* s, int P, uint16_t& m) {
    if (P != 8 || s->bpd != 2 || m == 0) return false;
    if (IsSingle(m)) return true;
    for (int shift = 12; shift >= 0; shift -= 4) {
        int nib = (m >> shift) & 0xF;
        if (nib) {
            if (nib == 0xF) nib = 0xC;
            m = uint16_t(nib << shift);
            return true;
        }
    }
    return false;
}

// Reads the mask sequence as a ring, so pass indexes beyond its length or below zero are fine. A
// result of -1 means the band has no sequence, which cannot be confused with a 16-bit mask.
int MaskEntry(const Band& b, int index) {
    if (!b.masks || b.maskLen <= 0) return -1;
    return b.masks[((index % b.maskLen) + b.maskLen) % b.maskLen];
}

// Adjusts mask for variant v against the printed mask of a row (or none).
bool Adjust(RzState* s, int bandNo, const Slot* slot, int v, uint16_t& mask) {
    const Head& h = s->head[bandNo];
    const Band& band = s->band[bandNo];
    // With no group count given, the count and the nozzle number come from the computed head;
    // otherwise the given count goes with the full row count.
    bool computed = h.groupsGiven <= 0;
    int P = computed ? h.groups : h.groupsGiven;
    int nozzles = computed ? h.g[1] : h.rows();
    // Without nozzles to share the row with, one pass has to cover all dots.
    if (nozzles <= 0) {
        mask = 0xFFFF;
        return true;
    }
    uint16_t p = slot ? slot->printed : 0;
    if (P == 1 || P == 2) {
        if (slot && p != 0) {
            // Looks for the group that holds the dots still missing. Printed 0x5555 leaves 0xAAAA,
            // which is group 0. Printed 0x1111 leaves 0xEEEE, which no group holds, so its own
            // group 1 is found first and the complement of that group's middle mask, again 0xAAAA,
            // leads to group 0.
            int g = GroupOf(kPairs, uint16_t(~p));
            if (g < 0) {
                int gp = GroupOf(kPairs, p);
                if (gp < 0) return false;
                g = GroupOf(kPairs, uint16_t(~kPairs[gp][1]));
                if (g < 0) return false;
            }
            mask = kPairs[g][v];
        } else {
            // Nothing is printed on the row yet, so the mask of the pass keeps its group and just
            // moves to the column of the variant. A mask outside the table is left unchanged.
            int g = GroupOf(kPairs, mask);
            if (g >= 0) mask = kPairs[g][v];
        }
        return true;
    }
    if (bandNo == 3 || bandNo == 5) {
        bool fixed = InFixedSet(s, h.code);
        uint16_t d;
        // Here the wanted mask is the part the row still lacks; with a usable sequence it is the
        // entry of this pass.
        if (!band.masks || fixed) d = uint16_t(~p);
        else d = uint16_t(MaskEntry(band, s->passIndex));
        if (P == 4) {
            int g = GroupOf(kQuarters, d);
            if (g >= 0) {
                mask = kQuarters[g][v];
            } else {
                // The wanted mask is no quarter, as when a row lacks several of them. The incoming
                // mask is then kept, provided it is itself in the table and touches no dot already
                // printed.
                g = GroupOf(kQuarters, mask);
                if ((mask & p) || g < 0) return false;
            }
        } else if (fixed) {
            uint16_t n = d;
            if (Normalise(s, P, n)) mask = n;
        } else if (P == 8) {
            // A wanted mask that is not a single piece is ignored and the incoming mask stays,
            // without an error.
            if (IsSingle(d)) mask = d;
        } else {
            mask = d;
        }
        return true;
    }
    // The remaining bands follow their sequence and do not look at what the row already has;
    // Assemble catches an overlap row by row afterwards.
    int e = MaskEntry(band, s->passIndex);
    if (e < 0) return false;
    if (P == 4) {
        int g = GroupOf(kQuarters, uint16_t(e));
        if (g >= 0) mask = kQuarters[g][v];
    } else {
        mask = uint16_t(e);
    }
    return true;
}

}  // namespace

// Finds how many rows the current pass must shift its nozzles by, so that its rows join up with
// the passes of the reference band. It answers 0 unless the band lies before its reference band,
// which LoadBandSequences arranges for band 1 alone. It reads the current pass but moves nothing
// in the state.
bool FirstRowIndex(RzState* s, int& firstIndex) {
    int bandNo = s->curBand;
    const Band& band = s->band[bandNo];
    int reference = band.refBand;
    firstIndex = 0;
    if (bandNo >= reference) return true;
    const Head& head = s->head[bandNo];
    int I = s->interleave;
    int groups = head.groups;
    if (groups <= 0) return false;
    // Rows the reference band feeds over one cycle of its pass groups.
    long long cycle;
    // A cycle of zero rows is refused, since the loop that raises reach by it would not end.
    if (!FeedSum(s, reference, 0, groups * I, cycle) || cycle <= 0) return false;
    int feed;
    if (!Feed(s, bandNo, s->passIndex, feed)) return false;
    long long reach = s->pass->first + cycle;
    long long examined = s->pass->first + feed;
    // Two weave codes match passes by their mask, not by the count of
    // passes of the same row class.
    bool byMask = (head.code == 205 && s->sixBandSet) || (head.code == 193 && !s->sixBandSet);
    if (byMask) {
        int extra = (head.g[2] - s->head[reference].g[2]) * I;
        if (extra > 0) examined += extra;
    }
    int ownMask = MaskEntry(band, s->passIndex);
    int examinedBand = bandNo, examinedIndex = s->passIndex + 1, sameClass = 0;
    bool found = false;
    for (int guard = 0; guard < 100000 && !found; ++guard) {
        const Band& other = s->band[examinedBand];
        // The band has no more passes to examine, so the search goes on at the start of the next
        // one. There examinedIndex begins at 1 while the row examined is that of pass 0, because
        // from there on a feed belongs to the pass it leads to.
        if (other.passCount != kUnbounded && examinedIndex >= other.passCount) {
            if (++examinedBand >= kBands) return false;
            examined = s->band[examinedBand].start;
            examinedIndex = 1;
            continue;
        }
        while (reach < examined) reach += cycle;
        // Two passes print the same class of rows when their first rows leave the same remainder
        // modulo the interleave: with 4, rows 6 and 18 both leave 2.
        bool hit = Mod(examined, I) == Mod(reach, I);
        // In the current band the index names the examined pass itself, in later bands it is one
        // ahead, hence the two ways to read the mask.
        if (hit && byMask) {
            int mask = examinedBand == bandNo ? MaskEntry(other, examinedIndex) : MaskEntry(other, examinedIndex - 1);
            found = mask == ownMask;
        } else if (hit && ++sameClass == groups) {
            found = true;
        }
        if (found) break;
        int nextFeed;
        if (!Feed(s, examinedBand, examinedIndex, nextFeed)) return false;
        examined += nextFeed;
        ++examinedIndex;
    }
    // A search that no pass ends gives no index to print by.
    if (!found) return false;
    // Both rows have the same remainder, so the division is exact: reach 20, examined 12 and
    // interleave 4 give 2.
    firstIndex = int((reach - examined) / I);
    return true;
}

namespace {

// The window takes in its lower bound and leaves out its upper one; when it is off, rows pass
// unchecked.
bool InWindow(const RzState* s, int row) {
    if (!s->windowOn) return true;
    return row >= s->windowStart + s->windowLow && row < s->windowStart + s->windowHigh;
}

// Fills the pass with its rows, their slots and their masks. It changes no slot, so PassStep can
// call it again for the same pass after waiting for more rows.
bool Assemble(RzState* s) {
    Pass& ps = *s->pass;
    int b = s->curBand;
    const Band& band = s->band[b];
    const Head& h = s->head[b];
    int I = s->interleave;
    int rows = h.rows();
    if (rows > ps.room) return false;
    ps.count = rows;
    int d = MaskEntry(band, s->passIndex);
    // A band without its own sequence borrows that of band 2. If that is missing too, one or two
    // groups can still alternate between complementary masks by even and odd pass; more groups
    // cannot, so the pass fails.
    if (d < 0) d = MaskEntry(s->band[2], s->passIndex);
    if (d < 0) {
        if (h.groups != 1 && h.groups != 2) return false;
        bool even = (s->passIndex & 1) == 0;
        d = s->bpd == 2 ? (even ? 0x3333 : 0xCCCC) : (even ? 0x5555 : 0xAAAA);
    }
    uint16_t m0, m1, m2;
    if (h.g[1] == 0 && h.g[4] == 0) {
        m0 = m1 = m2 = 0xFFFF;
    } else {
        // The first held row that is not yet complete speaks for the whole pass: its printed mask
        // is what Adjust works from.
        const Slot* first = nullptr;
        for (int j = 0; j < rows && !first; ++j) {
            int sl = SlotFor(s, ps.first + j * I);
            if (sl >= 0 && s->slots[sl].printed != 0xFFFF) first = &s->slots[sl];
        }
        m1 = uint16_t(d);
        if (first && !Adjust(s, b, first, 1, m1)) return false;
        // The outer masks are copied before m1 can be made full. With g[1] below g[0] the middle
        // rows are printed in one go, while the overlapping ends keep the partial mask.
        m0 = m2 = m1;
        if (h.g[1] < h.g[0]) m1 = 0xFFFF;
        if (h.g[4] > 0) {
            m0 = m2 = uint16_t(d);
            if (first && (!Adjust(s, b, first, 0, m0) || !Adjust(s, b, first, 2, m2))) return false;
        }
    }
    ps.mask = m1;
    int i0 = 0;
    if (!FirstRowIndex(s, i0)) return false;
    int g2 = h.g[2];
    // f is the number of overlap rows at each end. With g[0] = 4, g[1] = 2, g[2] = 1 and g[4] = 0,
    // f is 2 and body is 6: indexes 1 and 2 take m0, 3 and 4 take m1, 5 and 6 take m2.
    int f = ((h.g[1] > 0 && h.g[1] < h.g[0]) ? h.g[1] : 0) + (h.g[4] > 0 ? h.g[4] : 0);
    int body = h.g[0] + h.g[1] + h.g[4];
    // The rows of a pass lie a nozzle row apart, in neighbouring places of
    // their rings: one look-up for the pass, then a step per row.
    int own = SlotPlace(s, ps.first);
    int place[kMaxPlanes];
    for (int p = 0; p < s->planes; ++p) place[p] = SlotPlace(s, ps.first + s->planeOffset[p]);
    for (int j = 0; j < rows; ++j) {
        if (j > 0 && own >= 0) {
            own = NextPlace(s, own);
            for (int p = 0; p < s->planes; ++p) place[p] = NextPlace(s, place[p]);
        }
        PassRow& e = ps.rows[j];
        e.j = j;
        e.row = ps.first + j * I;
        // Rows start out as skipped and stay so on each continue below. Their planeSlot entries
        // are not filled then, so readers must test kRowSkip first.
        e.slot = -1;
        e.flags = kRowSkip;
        e.mask = 0;
        int i = i0 + j;
        // The shift by i0 uses up nozzles at the end, so the last i0 rows drop out, along with the
        // first g[2] rows and those outside the window, the written rows or the band's limit.
        if (j >= rows - i0 || j < g2 || !InWindow(s, e.row) || e.row > s->lastRow || e.row >= band.limit) continue;
        int sl = own >= 0 && SlotHolds(s, own, e.row) ? own : -1;
        if (sl < 0) continue;
        uint16_t mask;
        if (i < g2) mask = m1;
        else if (i < g2 + f) mask = b == 1 ? m1 : m0;
        else if (i < g2 + body - f) mask = m1;
        else mask = b == 3 ? m1 : m2;
        uint16_t printed = s->slots[sl].printed;
        // Printing a dot twice is an error, except in band 3, where passes may meet rows that are
        // partly done: such a row falls back to m0 if that is still free, or is left out.
        if (printed & mask) {
            if (b != 3) return false;
            if (printed & m0) continue;
            mask = m0;
        }
        e.slot = sl;
        // The row is finished when this pass fills the last gaps, as 0x5555 with 0xAAAA does.
        e.flags = ((printed | mask) == 0xFFFF) ? kRowFinish : 0;
        e.mask = mask;
        // The planes print the same nozzle row at different paper rows, so each has its own slot.
        // A missing one is noted as -1, and PassStep decides whether to wait for it.
        for (int p = 0; p < s->planes; ++p)
            e.planeSlot[p] = SlotHolds(s, place[p], e.row + s->planeOffset[p]) ? place[p] : -1;
    }
    return true;
}

bool AllDone(const RzState* s, const Slot& sl) {
    for (int p = 0; p < s->planes; ++p)
        if (!sl.done[p]) return false;
    return true;
}

// Enters the first band from the given one on that has passes and starts before its end. The pass
// index restarts at 0, as feeds and masks are counted per band. Running out of bands means the
// page is drained.
bool TakeBand(RzState* s, int from, int previousFirst) {
    for (int b = from; b < kBands; ++b) {
        Band& band = s->band[b];
        if (band.passCount > 0 && band.start < band.end) {
            s->curBand = b;
            s->passIndex = 0;
            int first = band.start;
            if (b == kBandExtension && !ExtensionStart(s, previousFirst, first)) return false;
            s->pass->first = first;
            return true;
        }
    }
    return Fail(s, kErrDrained);
}

// Places the pass whose counters StepToNextPass has already raised, so passIndex names the pass to
// be placed and ps.first still holds the row of the one before.
bool StepBands(RzState* s) {
    Pass& ps = *s->pass;
    int prev = ps.first;
    if (s->passCounter == 0) {
        for (int b = 0; b < kBands; ++b) {
            const Band& band = s->band[b];
            if (band.passCount > 0 && band.start < band.end) {
                s->curBand = b;
                s->passIndex = 0;
                ps.first = band.start;
                return true;
            }
        }
        return Fail(s, kErrDrained);
    }
    int b = s->curBand;
    if (b < 0 || b >= kBands) return Fail(s, kErrDrained);
    Band& band = s->band[b];
    long long next;
    bool inBand;
    if (!PassInBand(s, b, s->passIndex, prev, next, inBand)) return false;
    // The extension hands over to no other band, so its end is the end of the page.
    if (b == kBandExtension && !inBand) return Fail(s, kErrDrained);
    // A band with a fixed number of passes simply gives way to the next usable one when it is
    // over.
    if (b != kBandBody || band.passCount != kUnbounded) {
        if (!inBand) return TakeBand(s, b + 1, prev);
        ps.first = int(next);
        return true;
    }
    // The unbounded body: on until band 3's start, then the bottom check or
    // the rule of the band that ends the page.
    if (next < s->band[3].start) {
        if (next >= band.end) return TakeBand(s, 3, prev);
        ps.first = int(next);
        return true;
    }
    if (s->extraBottom != 0 && s->endOfInput && BottomCheckStays(s)) {
        // Moving both marks to the layout's end keeps the body running: later steps find their
        // next row below band 3's start again. PageReset undoes this from the saved bands.
        s->band[3].start = s->layoutLength;
        band.end = s->layoutLength;
        ps.first = int(next);
        return true;
    }
    if (HasPasses(s->band[3])) {
        return s->band[5].passCount == 0 ? BottomRule(s, prev) : SixBandRule(s, prev);
    }
    return Fail(s, kErrDrained);
}

}  // namespace

bool Feed(RzState* s, int band, int pass, int& feed) { return FeedDepth(s, band, pass, feed, 0); }

// Adds the feeds of passes m to n - 1; an empty range gives 0. Rules with one fixed feed are
// multiplied out, so feed 3 over passes 2 to 5 gives 12, and the others are added pass by pass.
bool FeedSum(RzState* s, int b, int m, int n, long long& sum) {
    sum = 0;
    if (n <= m) return true;
    const Band& band = s->band[b];
    int rule = band.feedRule;
    if (rule == kFeedNone || rule == kFeedNoPasses) return true;
    // Mirrors the hand-over in FeedDepth; the two must agree, or a sum would differ from its
    // single feeds.
    if (rule == kFeedBodyGroup && (b == kBandTop || b == kBandBottom)) return FeedSum(s, kBandBody, m, n, sum);
    int f;
    bool constant = rule == kFeedOne || rule == kFeedThree || rule == kFeedFive || rule == kFeedGroupZero ||
                    (rule == kFeedBodyGroup && (b == kBandBody || b == kBandExtension));
    if (constant) {
        if (!Feed(s, b, m, f)) return false;
        sum = (long long)f * (n - m);
        return true;
    }
    // Bounds the loop below, so a broken table count ends in an error and not in a very long run.
    if (n - m > 10000000) return Fail(s, kErrTables);
    for (int a = m; a < n; ++a) {
        if (!Feed(s, b, a, f)) return false;
        sum += f;
    }
    return true;
}

// Computes the row of pass index from the row of the pass before. The return value reports errors
// alone; a band that is over shows in inBand.
bool PassInBand(RzState* s, int b, int index, long long first, long long& next, bool& inBand) {
    inBand = true;
    next = first;
    if (b < 0 || b >= kBands) return Fail(s, kErrTables);
    const Band& band = s->band[b];
    int f;
    switch (b) {
    case kBandLeadIn:
    case kBandTop: {
        // Each pass from the band's start, by the feeds before it.
        if (index >= band.passCount) {
            inBand = false;
            return true;
        }
        long long sum;
        if (!FeedSum(s, b, 0, index, sum)) return false;
        next = band.start + sum;
        return true;
    }
    case kBandBody:
        // In the body, feed a leads to pass a, whereas in the lead-in and top bands feed a leaves
        // pass a. Callers that sum body feeds therefore begin at 1.
        if (!Feed(s, b, index, f)) return false;
        next = first + f;
        // An unbounded body is not ended here; StepBands weighs it against band 3's start.
        if (band.passCount != kUnbounded && (index >= band.passCount || next >= band.end)) inBand = false;
        return true;
    case kBandBottom:
    case kBandTail:
        if (index >= band.passCount) {
            inBand = false;
            return true;
        }
        // The tail counts its feeds on from the bottom band's passes.
        if (!Feed(s, b, b == kBandTail ? index + s->band[kBandBottom].passCount : index, f)) return false;
        next = first + f;
        return true;
    case kBandExtension:
        if (!Feed(s, b, index, f)) return false;
        next = first + f;
        inBand = next < band.end;
        return true;
    default: return true;
    }
}

// Lists the first rows of two full cycles of passes in the reference band, from that band's start.
// With start 0 and feed 3 it holds 0, 3, 6 and so on. The starts must be final before this runs,
// and the count is checked before anything is written.
bool Precompute(RzState* s, int b, int headBand, int fromPass) {
    Band& band = s->band[b];
    const Head& h = s->head[headBand];
    int n = h.groups * s->interleave * 2;
    if (n > kPrecomputed || n < 0) return Fail(s, kErrTables);
    int ref = band.refBand;
    int r = s->band[ref].start;
    for (int i = 0; i < n; ++i) {
        band.pre[i] = r;
        int f;
        if (!Feed(s, ref, fromPass + i, f)) return false;
        r += f;
    }
    band.preCount = n;
    return true;
}

namespace {

// Which bands a page of the state has: all six with the band sets, the
// top, body and bottom bands (and an extension) when weaving, else the
// body alone.
void ChooseBands(const RzState* s, bool (&setUp)[kBands]) {
    bool weave = s->modeValue == 1;
    for (bool& v : setUp) v = false;
    if (weave && (s->sixBandSet || s->markedBandSet)) {
        for (bool& v : setUp) v = true;
    } else if (weave) {
        setUp[kBandTop] = setUp[kBandBody] = setUp[kBandBottom] = true;
        setUp[kBandExtension] = s->band[kBandExtension].passCount != 0;
    } else {
        setUp[kBandBody] = true;
    }
}

// The feed and mask sequences of the bands set up; masks of heads of up to
// four pass groups are 8-bit and widened to both bytes.
bool LoadBandSequences(RzState* s, const bool (&setUp)[kBands]) {
    bool weave = s->modeValue == 1;
    // The bottom band prints with the body's mask sequence.
    if (weave) s->band[kBandBottom].maskId = s->band[kBandBody].maskId;
    for (int b = 0; b < kBands; ++b) {
        Band& band = s->band[b];
        band.index = b;
        // Set before the skip below, so bands that are not set up have a reference too. The top
        // band is the one that refers to another, band 2.
        band.refBand = b == 0 ? 0 : b == 1 ? 2 : b;
        if (!setUp[b]) continue;
        if (weave && band.feedId != -1) {
            // The extension feeds by its nozzle group, never by a sequence.
            if (b == kBandExtension && s->extended) return false;
            void* v;
            if (!LoadSequence(s->client, 101, band.feedId, band.feedLen, v, false)) return false;
            band.feeds = static_cast<int16_t*>(v);
        }
        if (band.maskId != -1) {
            void* v;
            if (!LoadSequence(s->client, 102, band.maskId, band.maskLen, v, true)) return false;
            band.masks = static_cast<uint16_t*>(v);
            // The low byte is repeated, so 0x55 becomes 0x5555. Without this the masks would not
            // match the pair and quarter tables, and a row could not reach 0xFFFF.
            if (s->head[b].groups <= 4)
                for (int k = 0; k < band.maskLen; ++k)
                    band.masks[k] = uint16_t((band.masks[k] & 0xFF) | ((band.masks[k] & 0xFF) << 8));
        }
    }
    return true;
}

// Without weaving the body prints the whole layout.
bool SetUpBodyOnly(RzState* s) {
    Band& body = s->band[kBandBody];
    body.start = 0;
    body.passCount = kUnbounded;
    body.end = body.limit = s->layoutLength;
    // With band 3 empty and placed at the layout's end, StepBands finds no band to follow the body
    // there and reports the page as drained.
    s->band[kBandBottom].start = s->layoutLength;
    s->band[kBandBottom].passCount = 0;
    return Precompute(s, kBandBody, kBandBody, 1);
}

// Where the lead-in and top bands start: before the page by the rows their
// passes feed, or where the presets and the table rows put them.
bool SetUpTopBands(RzState* s, const bool (&setUp)[kBands]) {
    int I = s->interleave;
    int maxOff = LargestOffset(s);
    bool six = s->sixBandSet || s->markedBandSet;
    // The top band's rule switches both top bands off.
    int topRule = s->band[kBandTop].feedRule;
    bool topOff = topRule == kFeedNone || topRule == kFeedNoPasses;
    // The lead-in has to come first, because with six bands the top band starts where the
    // lead-in's passes end.
    for (int b = kBandLeadIn; b <= kBandTop; ++b) {
        if (!setUp[b]) continue;
        Band& band = s->band[b];
        const Head& h = s->head[b];
        if (topOff) {
            band.passCount = 0;
            band.start = s->topStart != kNoValue ? s->topStart : 0;
        } else {
            if (band.passCount == kToCompute) band.passCount = h.groups * I;
            int n = b == kBandLeadIn ? h.groups * I - 1 : band.passCount - 1;
            long long sum;
            if (!FeedSum(s, b, 0, n, sum)) return false;
            // Puts the start so far above the page that the feeds bring the last pass to its edge.
            // With a sum of 7, interleave 4 and g[2] = 1 the start is -8, and seven feeds later
            // the pass stands at -1.
            band.start = int(-(sum + (long long)I * (h.g[2] - 1) + 1));
            if (s->topStart != kNoValue) band.start = s->topStart;
        }
        band.start = band.start - maxOff + s->firstDataRow;
        if (six && b == kBandTop) {
            long long sum;
            if (!FeedSum(s, kBandLeadIn, 0, s->band[kBandLeadIn].passCount, sum)) return false;
            band.start = int(s->band[kBandLeadIn].start + sum);
        }
        int P = h.groups;
        // The preset bits are tested in turn and a later one replaces the start set by an earlier
        // one; the marked band set comes last and overrides them all.
        if (s->preset & 1) {
            band.start = -maxOff;
            s->topOffset = maxOff;
            band.feedRule = P < 2 ? kFeedOne : kFeedPerGroup;
        }
        if (s->preset & 8) {
            band.start = -maxOff;
            s->topOffset = maxOff;
        }
        if (s->preset & 16) {
            band.start = -maxOff - s->secondMove;
            s->topOffset = 0;
            s->firstMove += maxOff;
        }
        if (s->markedBandSet) band.start = -maxOff - s->secondMove;
    }
    return true;
}

// Where the bottom band starts: its passes end the page, above the extra
// bottom rows when the model has them.
bool SetUpBottomBand(RzState* s) {
    int I = s->interleave;
    Band& bottom = s->band[kBandBottom];
    const Head& h = s->head[kBandBottom];
    if (s->band[kBandTop].feedRule == kFeedNone) {
        bottom.passCount = 0;
        bottom.start = 0;
        return true;
    }
    if (bottom.passCount == kToCompute) bottom.passCount = h.groups * I;
    if (s->extraBottom != 0) {
        long long sum;
        if (!FeedSum(s, kBandBottom, 0, bottom.passCount - 1, sum)) return false;
        // Works back from the last pass: with page length 1000, room 50, interleave 4, 20 extra
        // rows and a sum of 30, the band starts at 750, so its last pass starts at 780 and spans
        // up to row 980.
        bottom.start = int(s->pageLength - (long long)s->pass->room * I - s->extraBottom - sum);
    } else {
        bottom.start = s->pageLength - I * s->head[kBandBody].rows();
    }
    if (s->preset & 2) {
        s->secondOffset = 0;
        // This entry rule also makes SetEndsAndLimits keep the start chosen here.
        bottom.entryRule = 100;
        bottom.feedRule = h.groups < 2 ? kFeedOne : kFeedPerGroup;
    }
    return true;
}

// The extension of an extended page feeds by its first nozzle group from
// the end of the page on.
void SetUpExtension(RzState* s) {
    Band& ext = s->band[kBandExtension];
    ext.feedRule = kFeedBodyGroup;
    ext.feedId = -1;
    // A loaded sequence is released and its pointer cleared, as the rule set above reads the
    // nozzle group and nothing would use the sequence.
    if (ext.feeds) Free(ext.feeds);
    ext.feeds = nullptr;
    ext.feedLen = 0;
    ext.start = s->pageLength - s->interleave * s->head[kBandExtension].rows();
    if (ext.passCount == kToCompute) ext.passCount = kUnbounded;
}

// The rows a pass may use when the matched row asks for the first-row
// window: those its first band's passes cover after one cycle of groups.
bool SetUpWindow(RzState* s) {
    int I = s->interleave;
    s->windowOn = false;
    s->windowLow = s->windowHigh = 0;
    if (s->windowWord != -13) return true;
    int topRule = s->band[kBandTop].feedRule;
    // The window is measured on the first band that really prints: the body when the top bands are
    // off, else the lead-in if it has passes, else the top band.
    int w = (topRule == kFeedNone || topRule == kFeedNoPasses) ? kBandBody
            : s->band[kBandLeadIn].passCount <= 0                ? kBandTop
                                                                 : kBandLeadIn;
    const Head& hw = s->head[w];
    int n = s->head[kBandBody].groups * I - 1;
    long long sum = 0;
    if (s->band[w].feeds) {
        // Both ranges hold n feeds; the body's begins at 1 because its feed 1 is the one that
        // leaves pass 0.
        if (!FeedSum(s, w, w == kBandBody ? 1 : 0, w == kBandBody ? n + 1 : n, sum)) return false;
    } else {
        int f;
        if (!Feed(s, w, 0, f)) return false;
        sum = (long long)n * f;
    }
    s->windowLow = int(sum + (long long)I * (hw.g[2] - 1) + 1);
    s->windowHigh = I * hw.allRows();
    s->windowStart = s->band[w].start;
    s->windowOn = true;
    return true;
}

// The row each band's passes must start above, and the rows each prints:
// the bands of the page end where the bottom band's passes end, the
// extension and the tail at the end of the layout.
bool SetEndsAndLimits(RzState* s) {
    int I = s->interleave;
    Band& bottom = s->band[kBandBottom];
    if (bottom.entryRule != 100 && s->extraBottom == 0)
        bottom.start = s->pageLength - I * (s->head[kBandBody].rows() - 1);
    long long c;
    if (bottom.feedRule == kFeedNone || bottom.feedRule == kFeedFromBefore || bottom.feedRule == kFeedBodyGroup) {
        bottom.start = s->layoutLength;
        c = s->layoutLength;
    } else {
        long long sum = 0;
        if (bottom.passCount > 0 && !FeedSum(s, kBandBottom, 0, bottom.passCount, sum)) return false;
        // c is the row just after the bottom band's feeds: a start of 900 and eight feeds of 5
        // give 940. The lead-in, top, body and bottom bands share it as their end.
        c = bottom.start + sum;
    }
    for (int b = kBandLeadIn; b <= kBandBottom; ++b) {
        s->band[b].end = int(c);
        s->band[b].limit = s->pageLength;
    }
    if (s->sixBandSet || s->markedBandSet) bottom.limit = s->layoutLength;
    for (int b = kBandExtension; b <= kBandTail; ++b) {
        s->band[b].limit = s->layoutLength;
        s->band[b].end = int(max<long long>(c, s->layoutLength) - (long long)I * s->head[b].g[2]);
    }
    return true;
}

}  // namespace

// The order matters: sequences are loaded before feeds are summed, the body's pass count is
// settled before the bands around it are placed, and the window, ends and precomputed rows read
// the starts set before them.
bool SetUpBands(RzState* s) {
    bool setUp[kBands];
    ChooseBands(s, setUp);
    if (!LoadBandSequences(s, setUp)) return false;
    if (s->modeValue != 1) return SetUpBodyOnly(s);
    for (int b : {kBandBody, kBandTail})
        if (s->band[b].passCount == kToCompute) s->band[b].passCount = kUnbounded;
    if (!SetUpTopBands(s, setUp) || !SetUpBottomBand(s)) return false;
    if (setUp[kBandExtension]) SetUpExtension(s);
    if (!BodyStart(s) || !SetUpWindow(s) || !SetEndsAndLimits(s)) return false;
    for (int b = kBandLeadIn; b <= kBandBody; ++b) {
        if (!setUp[b] || (b < kBandBody && s->band[b].passCount == 0)) continue;
        // Feeds are taken from index 0 for the lead-in, which refers to itself, and from 1 for the
        // top band and the body, which both refer to the body.
        if (!Precompute(s, b, b, b == kBandLeadIn ? 0 : 1)) return false;
    }
    return true;
}

// Brings the state back to the top of a page and takes the first step at once.
void PageReset(RzState* s) {
    for (int b = 0; b < kBands; ++b) s->band[b] = s->saved.bands[b];
    s->pageLength = s->saved.pageLength;
    s->layoutLength = s->saved.layoutLength;
    for (int k = 0; k < 2; ++k) {
        Band& b = s->band[k == 0 ? 3 : 5];
        // The copied band structs bring back pointers and lengths, not the contents of the arrays,
        // so the entries of bands 3 and 5 are written back separately. The factor 2 is the size of
        // a 16-bit entry.
        if (s->saved.feeds[k] && b.feeds) memcpy(b.feeds, s->saved.feeds[k], size_t(b.feedLen) * 2);
        if (s->saved.masks[k] && b.masks) memcpy(b.masks, s->saved.masks[k], size_t(b.maskLen) * 2);
    }
    // Both counters start at -1, so the step below raises them to 0, which StepBands takes as the
    // page's first pass.
    s->passCounter = -1;
    s->passIndex = -1;
    s->paper = 0;
    s->curBand = 0;
    // One row above the lowest row a plane offset can reach, so nothing counts as written yet.
    int top = -LargestOffset(s) - 1;
    s->pass->first = top;
    s->lastRow = top;
    s->blankBelow = top;
    s->pageTopMark = top;
    s->dataMark = top;
    s->error = 0;
    s->jobStarted = false;
    s->passPrinted = false;
    s->endOfInput = false;
    for (int& r : s->ring) r = -1;
    s->passDone = true;
    // If the first step fails, passDone stays true and PassStep tries to step again.
    if (StepToNextPass(s)) s->passDone = false;
    s->parity = s->pass->first & 1;
    s->dataMark = s->pageTopMark;
    for (int k = 0; k < s->slotCount; ++k) s->slots[k].free = true;
}

// Moves the counters and the pass to the next position. When blank skipping finds that the next
// data is not known yet, counters, band and row are put back, so the same step can be tried again
// later.
bool StepToNextPass(RzState* s) {
    Pass& ps = *s->pass;
    int savedCounter = s->passCounter, savedIndex = s->passIndex, savedBand = s->curBand, savedFirst = ps.first;
    int prev = ps.first;
    s->passCounter++;
    s->passIndex++;
    if (!StepBands(s)) return false;
    // Jumps are tried at whole multiples of the interleave within a band, so a round of
    // interleaved passes is not broken by one.
    if (s->skipBlank == 1 && s->passCounter > 0 && s->curBand != 3 && s->passIndex % s->interleave == 0) {
        if (prev >= s->dataMark || s->dataMark >= s->layoutLength) {
            s->passCounter = savedCounter;
            s->passIndex = savedIndex;
            s->curBand = savedBand;
            ps.first = savedFirst;
            return Fail(s, s->endOfInput ? kErrDrained : kErrNotReady);
        }
        // The jump goes to the next data but not past band 3's start, and forward only: from 300
        // with data at 500 and band 3 at 480, the pass lands on 480.
        int to = min(s->dataMark, s->band[3].start);
        if (to > ps.first) ps.first = to;
    }
    if (s->windowOn && s->passCounter % s->interleave == 0) s->windowStart = ps.first;
    return true;
}

// Turns a column position into the one to start from for this mask, so that passes with different
// masks land on their own columns. A step of 1 needs no shift.
int ColumnPhase(const RzState* s, int position, uint16_t mask) {
    const Head& h = s->head[s->curBand];
    int S = h.step;
    if (S <= 1) return position;
    if (!s->phaseRule) {
        int k = 0;
        switch (h.groups) {
        case 2:
            if (mask == 0x5555 || mask == 0x3333) k = 1;
            break;
        case 4:
            if (mask == 0x1111 || mask == 0x0303) k = 3;
            else if (mask == 0x2222 || mask == 0x0C0C) k = 2;
            else if (mask == 0x4444 || mask == 0x3030) k = 1;
            break;
        case 8: {
            static const uint16_t one[7] = {0x0101, 0x0202, 0x0404, 0x0808, 0x1010, 0x2020, 0x4040};
            static const uint16_t two[7] = {0x0003, 0x000C, 0x0030, 0x00C0, 0x0300, 0x0C00, 0x3000};
            for (int i = 0; i < 7; ++i)
                if (mask == one[i] || mask == two[i]) k = 7 - i;
            break;
        }
        default: break;
        }
        // The modulo keeps the shift below the step: k = 3 with a step of 2 shifts by 1.
        return position + k % S;
    }
    const Head& h2 = s->head[2];
    int P = h2.groups, I = h2.interleave;
    uint16_t firstCol;
    switch (P) {
    case 1: firstCol = 0xFFFF; break;
    case 2: firstCol = s->bpd == 2 ? 0xCCCC : 0xAAAA; break;
    case 4: firstCol = s->bpd == 2 ? 0xC0C0 : 0x8888; break;
    default: firstCol = s->bpd == 2 ? 0xC000 : 0x8080; break;
    }
    int g = 0;
    uint16_t m = firstCol;
    // Counts how many dot shifts lead from the first column's mask to the given one: at one bit
    // per dot and four groups, 0x8888 reaches 0x2222 after 2. A mask that is not met stops at g =
    // P.
    while (m != mask && g < P) {
        m = uint16_t(m >> s->bpd);
        ++g;
    }
    // At least 1, as the pass counter is divided by it.
    int half = P * I / 2 > 0 ? P * I / 2 : 1;
    int pc = s->passCounter;
    switch (s->phaseRule) {
    // With four groups and interleave 4, half is 8: for g = 1 and pass 9 this gives 1 * 2 + 1 = 3,
    // and position 10 becomes 23.
    case 1: g = g * 2 + ((pc / half) & 1); break;
    case 2: g = g * 2 + (pc & 1); break;
    case 3: g = g + ((pc & 2) ? 2 : 0); break;
    case 4: g = ((pc / half) & 1) ? g + 1 : g * 3; break;
    default: break;
    }
    return position * 2 + g;
}

// Prints at most one pass. True means the pass is dealt with, even if it was blank and nothing was
// sent; false leaves the reason in the error field, with kErrNotReady asking for more rows.
bool PassStep(RzState* s) {
    s->error = 0;
    Pass& ps = *s->pass;
    if (s->endOfInput) {
        if (s->slotCount == 0) return Fail(s, kErrDrained);
        bool allFree = true;
        for (int k = 0; k < s->slotCount; ++k) {
            Slot& sl = s->slots[k];
            // A slot may have got its last plane mark through another row, while the marking loop
            // below frees only a row's own slot, so finished ones are collected here.
            if (!sl.free && sl.printed == 0xFFFF && AllDone(s, sl)) sl.free = true;
            if (!sl.free) allFree = false;
        }
        if (allFree) return Fail(s, kErrDrained);
    }
    // passDone stays false while a pass waits for data, so the next call builds the same pass
    // again and does not step past it.
    if (s->passDone) {
        if (!StepToNextPass(s)) return false;
        s->passDone = false;
    }
    // A pass that starts below every written row can print nothing more.
    if (s->endOfInput && ps.first > s->lastRow) return Fail(s, kErrDrained);
    if (!Assemble(s)) return Fail(s, kErrLayout);

    int lowRow = s->firstDataRow - LargestOffset(s);
    bool hasData = s->passCounter == 0 && s->widthOverride != 0;
    // Checks the whole pass before anything is printed or marked, so a return for missing rows
    // leaves the slots as they were.
    for (int j = 0; j < ps.count; ++j) {
        const PassRow& e = ps.rows[j];
        if (e.flags & kRowSkip) continue;
        for (int p = 0; p < s->planes; ++p) {
            int r = e.row + s->planeOffset[p];
            // Before the end of input, rows inside the layout must be waited for; after it, rows
            // beyond the last written one will not come and may be missing.
            bool needed = r >= lowRow && (s->endOfInput ? r <= s->lastRow : r < s->layoutLength);
            int sl = e.planeSlot[p];
            if (sl < 0) {
                if (needed) return Fail(s, kErrNotReady);
                continue;
            }
            if (!s->slots[sl].blank[p] && !s->slots[sl].done[p]) hasData = true;
        }
    }
    // A pass with no new data is not printed but still goes through the marking below, as its rows
    // must count as covered. If printing fails, no mask is marked.
    if (hasData && !PrintPass(s)) return false;

    for (int j = 0; j < ps.count; ++j) {
        PassRow& e = ps.rows[j];
        if (e.flags & kRowSkip || e.slot < 0) continue;
        Slot& own = s->slots[e.slot];
        own.printed |= e.mask;
        if (e.flags & kRowFinish) {
            // A plane's slot freed above as another row's own slot takes
            // the mark unseen: a free slot's marks are reset when taken.
            for (int p = 0; p < s->planes; ++p) {
                int sl = e.planeSlot[p];
                if (sl >= 0) s->slots[sl].done[p] = 1;
            }
            // The slot can go once its own dots are complete and each plane has used it; planes
            // reach it in different passes, so it may have to stay longer.
            if (own.printed == 0xFFFF && AllDone(s, own)) own.free = true;
            e.slot = -1;
        }
    }
    s->passDone = true;
    return true;
}

}  // namespace rz
