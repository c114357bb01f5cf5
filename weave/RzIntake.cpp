// Raster intake: row slots and the storage of plane rows into them; the
// writes that fill them and print passes when a slot is wanted.
#include "RzBytes.h"
#include "RzState.h"

#include <string.h>

namespace rz {

namespace {

// Keeps raster rows in rings of slots until the passes that need them are printed. Write checks
// the order of blocks, fills gaps, grows the page and hands each row to StoreRow, which takes a
// slot and has StorePlane shift or mirror the planes into it. If that slot is still in use,
// TakeSlot runs PassStep until it comes free, so storing a row can itself cause printing.
// SlotPlace finds a row again by arithmetic, which relies on rows arriving in order and each
// taking its turn in a ring. The end-of-page call closes the input and, with emit set, drains the
// remaining passes.
struct BitTables {
    BYTE bits[256];
    BYTE pairs[256];
    BitTables() {
        for (int x = 0; x < 256; ++x) {
            int r = 0, q = 0;
            for (int k = 0; k < 8; ++k)
                if (x & (1 << k)) r |= 0x80 >> k;
            // Reverses the order of the four bit pairs but keeps each pair as it is: 0x1B becomes
            // 0xE4, where bits gives 0xD8.
            for (int k = 0; k < 4; ++k) q |= ((x >> (2 * k)) & 3) << (6 - 2 * k);
            bits[x] = BYTE(r);
            pairs[x] = BYTE(q);
        }
    }
};
const BitTables kReverse;

// In the default order, planes 0 to 3 read the caller's planes 3, 0, 1 and 2.
int CallerPlane(const RzState* s, int p) {
    static const int cmyk[7] = {3, 0, 1, 2, 4, 5, 6};
    switch (s->configIndex) {
    case 0: return 0;
    case 2: return p;
    default: return p < 7 ? cmyk[p] : p;
    }
}

// More pass steps than any table can need for one page: tables whose
// feeds never move the head would otherwise step for ever.
long long StepBound(const RzState* s) {
    return 16LL * (s->layoutLength + (long long)s->interleave * s->pass->room + LargestOffset(s) + 1024);
}

bool AllDone(const RzState* s, const Slot& sl) {
    for (int p = 0; p < s->planes; ++p)
        if (!sl.done[p]) return false;
    return true;
}

void InitSlot(RzState* s, Slot& sl, int r) {
    int maxOff = LargestOffset(s);
    int end = s->endOfInput ? s->lastRow + 1 : s->layoutLength;
    sl.free = false;
    sl.row = r;
    // 0xFFFF is the value TakeSlot waits for, so rows outside the data range start with it: with
    // firstDataRow 10 and a largest offset of 4, rows below 6.
    sl.printed = (r < s->firstDataRow - maxOff || r >= end) ? 0xFFFF : 0;
    for (int p = 0; p < kMaxPlanes; ++p) {
        sl.lead[p] = sl.trail[p] = 0;
        sl.blank[p] = 0;
        sl.done[p] = (p >= s->planes || r < s->planeOffset[p] + s->firstDataRow - maxOff) ? 1 : 0;
    }
}

int TakeSlot(RzState* s, int r, int emit) {
    long long steps = 0;
    int I = s->interleave;
    int n = s->slotCount / I;
    if (n <= 0) {
        Fail(s, kErrNoSlot);
        return -1;
    }
    // Row r belongs to class r mod I, and each class owns n neighbouring slots used in turn: with
    // 40 slots and interleave 4, row 13 takes from places 10 to 19. The candidate is the one taken
    // longest ago; if it is busy no other is tried, and passes are printed until it is finished.
    int c = Mod(r, I);
    for (;;) {
        int pos = (s->ring[c] + 1) % n;
        Slot& sl = s->slots[c * n + pos];
        if (!sl.free && AllDone(s, sl) && sl.printed == 0xFFFF) sl.free = true;
        if (sl.free) {
            s->ring[c] = pos;
            return c * n + pos;
        }
        if (!emit) {
            Fail(s, kErrNoSlot);
            return -1;
        }
        if (!PassStep(s)) return -1;
        if (++steps > StepBound(s)) {
            Fail(s, kErrLayout);
            return -1;
        }
    }
}

// Zero bytes at the ends of a stored row: before its first dot and after
// its last, from `from` to `to`.
void Counts(const BYTE* row, int W, int from, int to, int& lead, int& trail) {
    int a = FirstDot(row, from, to);
    if (a >= to) {
        lead = trail = W;
        return;
    }
    lead = a;
    trail = W - 1 - LastDot(row, a, to);
}

bool StorePlane(RzState* s, Slot& sl, int p, const BYTE* src, int left, int bytes, int row) {
    int W = s->width;
    BYTE* dst = sl.buffer + (size_t)p * W;
    if (!src || bytes <= 0) {
        sl.blank[p] = 1;
        sl.lead[p] = sl.trail[p] = W;
        return true;
    }
    // A row without dots is never read back: no need to store it.
    int firstDot = FirstDot(src, 0, bytes);
    if (firstDot == bytes) {
        sl.blank[p] = 1;
        sl.lead[p] = sl.trail[p] = W;
        // The fit is tested though nothing is stored, so a block too wide for the row is refused
        // on its blank rows too.
        if (left + bytes + (s->mirrored ? s->rightPad : (s->baseShift + s->bitShift) / 8) > W)
            return Fail(s, kErrTooWide);
        return true;
    }
    int shift = s->baseShift + s->bitShift;
    // The text offset changes sign with the row's parity, so odd and even rows move in opposite
    // directions.
    if (s->textGiven) shift += ((row & 1) == s->parity) ? s->textOffset[p] : -s->textOffset[p];
    if (shift < 0) shift = 0;
    int bit = shift % 8;
    // Bits of the last source byte that fall into one more byte: 0x05 moved by 3 leaves 0xA0. The
    // row needs that extra byte only if they are not zero, so zeros may drop off the edge.
    BYTE spill = bit ? BYTE(src[bytes - 1] << (8 - bit)) : 0;
    if (!s->mirrored) {
        long long off = (long long)left + shift / 8;
        if (off + bytes > W || (spill && off + bytes == W)) return Fail(s, kErrTooWide);
        int o = int(off);
        ClearBytes(dst, o);
        if (bit == 0) {
            // Counted on the source as it is copied whole: the first dot is
            // known, the last is found from the end.
            CopyBytes(dst + o, src, bytes);
            ClearBytes(dst + o + bytes, W - o - bytes);
            sl.lead[p] = o + firstDot;
            sl.trail[p] = W - 1 - (o + LastDot(src, firstDot, bytes));
        } else {
            BYTE carry = 0;
            for (int i = 0; i < bytes; ++i) {
                dst[o + i] = BYTE(carry | (src[i] >> bit));
                carry = BYTE(src[i] << (8 - bit));
            }
            if (o + bytes < W) dst[o + bytes] = carry;
            int used = o + bytes + (o + bytes < W ? 1 : 0);
            ClearBytes(dst + used, W - used);
            Counts(dst, W, o, used, sl.lead[p], sl.trail[p]);
        }
    } else {
        long long off = (long long)s->rightPad + left;
        if (off + bytes > W || (spill && off + bytes == W)) return Fail(s, kErrTooWide);
        const BYTE* rev = s->bpd == 2 ? kReverse.pairs : kReverse.bits;
        // From here the row is laid down towards lower addresses with each byte reversed, so the
        // right shift of the plain case becomes a left shift and the carry goes to the byte below.
        int top = W - 1 - int(off);  // byte that takes the first source byte
        ClearBytes(dst + top + 1, W - 1 - top);
        int low = top - bytes + 1 - (bit ? 1 : 0);
        if (low < 0) low = 0;
        ClearBytes(dst, low);
        if (bit == 0) {
            for (int i = 0; i < bytes; ++i) dst[top - i] = rev[src[i]];
        } else {
            BYTE carry = 0;
            for (int i = 0; i < bytes; ++i) {
                BYTE v = rev[src[i]];
                dst[top - i] = BYTE(carry | (v << bit));
                carry = BYTE(v >> (8 - bit));
            }
            if (top - bytes >= 0) dst[top - bytes] = carry;
        }
        Counts(dst, W, low, top + 1, sl.lead[p], sl.trail[p]);
    }
    if (sl.lead[p] >= W) sl.blank[p] = 1;
    // Comes after the blank test, which needs the true count. A lead of 0 makes PlaneExtent start
    // at the row's first byte.
    if (s->option[kOptPhasePositioning]) sl.lead[p] = 0;
    return true;
}

bool StoreRow(RzState* s, const RzLongBlock& block, int k, int emit, bool blank) {
    int r = block.firstRow + k;
    int idx = TakeSlot(s, r, emit);
    if (idx < 0) return false;
    Slot& sl = s->slots[idx];
    InitSlot(s, sl, r);
    bool asBlank = blank || r < s->firstDataRow || r < s->blankBelow;
    bool any = false;
    for (int p = 0; p < s->planes; ++p) {
        const BYTE* plane = asBlank ? nullptr : block.planes[CallerPlane(s, p)];
        const BYTE* src = plane ? plane + (size_t)k * size_t(block.rowBytes) : nullptr;
        if (!StorePlane(s, sl, p, src, block.leftOffset, block.rowBytes, r)) {
            sl.free = true;
            return false;
        }
        if (!sl.blank[p]) any = true;
    }
    // Until the current pass has reached the last marked row, blank rows keep their slots; from
    // then on they are freed at once, and TakeSlot can reuse them without printing.
    if (s->skipBlank == 1 && s->pass->first >= s->dataMark) {
        if (any) s->dataMark = r;
        else sl.free = true;
    }
    s->lastRow = r;
    return true;
}

// Grows the page by the extension step until the block's rows fit it.
bool GrowPage(RzState* s, const RzLongBlock& block) {
    long long end = (long long)block.firstRow + block.rowCount;
    while ((unsigned long long)end > (unsigned long long)(unsigned)s->layoutLength) {
        if (s->extStep <= 0 || (long long)s->layoutLength + s->extStep > 0x7FFFFFFF) return false;
        s->pageLength += s->extStep;
        s->layoutLength += s->extStep;
        // The bottom band shifts as a whole and keeps its height; the others keep their start and
        // grow at the end.
        s->band[kBandBottom].start += s->extStep;
        for (Band& b : s->band) {
            b.end += s->extStep;
            b.limit += s->extStep;
        }
    }
    return true;
}

}  // namespace

int SlotPlace(const RzState* s, int r) {
    if (!s->slots || s->slotCount <= 0) return -1;
    int I = s->interleave;
    int n = s->slotCount / I;
    if (n <= 0) return -1;
    int c = Mod(r, I);
    long long In = (long long)I * n;
    // The row in the class's first slot is the reference, and the distance in class steps gives
    // the place: with I 4, n 10 and row 13 in place 10, row 21 is at 12 and row 5 at 18. This is
    // only a candidate, hence the SlotHolds test in SlotFor.
    int r0 = s->slots[c * n].row;
    return c * n + Mod((Mod(r, In) - Mod(r0, In) + In) / I, n);
}

// Wraps inside the class: with n 10, place 19 is followed by 10.
int NextPlace(const RzState* s, int place) {
    int n = s->slotCount / s->interleave;
    return place % n == n - 1 ? place - (n - 1) : place + 1;
}

int SlotFor(RzState* s, int r) {
    int place = SlotPlace(s, r);
    return place >= 0 && SlotHolds(s, place, r) ? place : -1;
}

bool RowHasDots(const RzState* s, int row) {
    int sl = SlotFor(const_cast<RzState*>(s), row);
    if (sl < 0) return false;
    for (int p = 0; p < s->planes; ++p)
        if (!s->slots[sl].blank[p]) return true;
    return false;
}

bool Write(RzState* s, const RzLongBlock& block, int endOfPage, int emit, int blank) {
    if (endOfPage) {
        s->endOfInput = true;
        if (!emit) return true;
        long long steps = 0;
        // PassStep returning false is the normal end here if the error is kErrDrained; another
        // error fails the page.
        while (PassStep(s)) {
            if (++steps > StepBound(s)) return Fail(s, kErrLayout);
        }
        if (s->error != kErrDrained) return false;
        // A page without a printed pass still starts the job.
        if (!s->jobStarted) {
            if (!EmitJobStart(s)) return false;
            s->jobStarted = true;
        }
        if (s->resetPreset) PageReset(s);
        if (s->formFeedPreset) CommandWriter(s, 11, 0, nullptr);
        return true;
    }
    if (s->endOfInput) return false;
    if (block.rowCount < 0 || block.rowBytes < 0 || block.leftOffset < 0) return false;
    if (block.rowCount == 0) return true;
    // Rows must ascend without overlap, but may leave a gap: after row 99, a block at 105 first
    // stores rows 100 to 104 as blank.
    if (block.firstRow <= s->lastRow) return false;
    if (block.firstRow > s->lastRow + 1) {
        // The gap is a blank block of its own: the page grows for its rows
        // before they are stored, or rows past the old end would count as
        // printed.
        RzLongBlock gap{};
        gap.firstRow = s->lastRow + 1;
        gap.rowCount = block.firstRow - s->lastRow - 1;
        gap.rowBytes = 0;
        if (!GrowPage(s, gap)) return false;
        for (int k = 0; k < gap.rowCount; ++k)
            if (!StoreRow(s, gap, k, emit, true)) return false;
    }
    if (!GrowPage(s, block)) return false;
    for (int k = 0; k < block.rowCount; ++k)
        if (!StoreRow(s, block, k, emit, blank != 0)) return false;
    return true;
}

}  // namespace rz
