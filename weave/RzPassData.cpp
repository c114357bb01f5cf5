// The data of a pass: each plane cut to its extent, its rows repacked to
// the pass columns and coded, and sent with the commands around them.
#include "RzState.h"

namespace rz {

namespace {

// Turns the current pass into output: PrintPass moves the paper, then for each plane with data
// sends its rows between the commands they need. PlaneExtent cuts empty bytes off both ends, using
// the counts kept with each slot. It has to run first, since the compression choice, the header
// and the rows depend on its width. RowData takes stored bytes, a repacked copy or zeros, and
// codes them if the pass is compressed. The working buffers belong to the state and are reused, so
// a row must be sent before the next is prepared.
struct Extent {
    int start = 0, skip = 0, width = 0, position = 0;
};

Extent PlaneExtent(RzState* s, int p) {
    Extent x;
    Pass& ps = *s->pass;
    const Head& h = s->head[s->curBand];
    int W = s->width;
    int a = W, d = W;
    bool any = false;
    int rows = min(h.rows(), ps.count);
    for (int j = 0; j < rows; ++j) {
        const PassRow& e = ps.rows[j];
        if (e.flags & kRowSkip) continue;
        int sl = e.planeSlot[p];
        if (sl < 0) continue;
        const Slot& slot = s->slots[sl];
        if (slot.blank[p] || slot.done[p]) continue;
        any = true;
        a = min(a, slot.lead[p]);
        d = min(d, slot.trail[p]);
    }
    // While passCounter is 0, plane 0 is sent at the override width even if it has no dots: with W
    // 500 and an override of 26, d is 474.
    if (p == 0 && s->passCounter == 0 && s->widthOverride != 0) {
        any = true;
        a = 0;
        d = W - s->widthOverride;
    }
    if (!any || a >= W) return x;
    int u = 2 * s->head[2].step;
    if (u <= 0) u = 1;
    if (d < 0) d = 0;
    // Both ends are rounded down, so the extent can only widen: with u 16, 37 leading and 21
    // trailing empty bytes become 32 and 16.
    x.start = a / u * u;
    x.skip = d / u * u;
    int c = min(s->hres, 720);
    auto toPosition = [&](int start) {
        // Bytes to dots, then from c to vres: byte 32 at bpd 2 is dot 128, or 64 when c is 720 and
        // vres 360. With the full-resolution option it stays 128.
        long long pos = (long long)start * 8 / s->bpd;
        if (!s->option[kOptFullResolutionStart]) {
            if (s->vres >= c) pos *= s->vres / c;
            else pos /= c / s->vres;
        }
        return int(pos);
    };
    long long l = (long long)h.step * s->bpd * 8;
    if (!s->option[kOptFullResolutionStart]) {
        if (c >= s->vres) l *= c / s->vres;
        else l /= s->vres / c;
    }
    x.position = toPosition(x.start);
    // Moves the start left until its position is a multiple of l, which adds bytes but loses no
    // dots. With h.step 8, bpd 1, u 4 and c equal to vres, l is 64; byte 12 lies at 96, 32 too
    // far, so the start becomes byte 8. PrintPass tests the position again and fails the pass if
    // it does not fit.
    for (int guard = 0; l > 0 && x.position % l != 0 && x.start > 0 && guard < 64; ++guard) {
        long long excess = x.position % l;
        long long bytes = excess * s->bpd / 8;
        if (!s->option[kOptFullResolutionStart]) {
            if (c >= s->vres) bytes *= c / s->vres;
            else bytes /= s->vres / c;
        }
        if (bytes <= 0) bytes = 1;
        x.start = int(max<long long>(0, x.start - bytes)) / u * u;
        x.position = toPosition(x.start);
    }
    x.width = max(0, W - x.start - x.skip);
    return x;
}

// Bytes that may be read from `at`, a place in one of the state's buffers.
int Readable(const RzState* s, const BYTE* at) {
    // RunLength gets this as the count of bytes left in the buffer that holds data; a place in
    // neither buffer counts as 0.
    if (at >= s->lineBuffer && at < s->lineBuffer + s->lineBufferSize) return int(s->lineBuffer + s->lineBufferSize - at);
    const BYTE* slotsEnd = s->slotBlock + (size_t(s->planes) * size_t(s->width) + size_t(s->slotPad)) * size_t(s->slotCount);
    if (at >= s->slotBlock && at < slotsEnd) return int(min<ptrdiff_t>(slotsEnd - at, 1 << 30));
    return 0;
}

// The stored bytes of transfer row j of plane p, or null for a row sent
// as zeros.
const BYTE* StoredRow(const RzState* s, int p, int j, const Extent& x) {
    const Pass& ps = *s->pass;
    // The transfer has allRows() rows, which can be more than the pass lists, so j is checked
    // before ps.rows is read.
    if (j >= ps.count || (ps.rows[j].flags & kRowSkip)) return nullptr;
    int sl = ps.rows[j].planeSlot[p];
    if (sl < 0 || s->slots[sl].blank[p] || s->slots[sl].done[p]) return nullptr;
    return s->slots[sl].buffer + (size_t)p * s->width + x.start;
}

// Bytes of transfer row j of plane p; 0 length never happens for a
// non-empty extent.
bool RowData(RzState* s, int p, int j, const Extent& x, const BYTE*& data, int& length) {
    Pass& ps = *s->pass;
    const Head& h = s->head[s->curBand];
    const PassRow* e = j < ps.count ? &ps.rows[j] : nullptr;
    bool used = e && !(e->flags & kRowSkip);
    int sl = used ? e->planeSlot[p] : -1;
    const BYTE* src = StoredRow(s, p, j, x);
    if (!src) src = s->blankRow;
    uint16_t rowMask = used ? e->mask : 0;
    data = src;
    length = x.width;
    // Only with both masks full do the stored bytes go out without repacking. A row the pass does
    // not use has mask 0 and so comes in here.
    if (ps.mask != 0xFFFF || rowMask != 0xFFFF) {
        bool zeros = src == s->blankRow && h.groups <= 4;
        if (!used || sl < 0 || zeros) {
            int P = h.groups, S = h.step;
            if (S > P || S <= 0 || P / S == 0) return Fail(s, kErrTables);
            // Zeros need no repacking, just the right length: 4 groups at step 2 give div 2, so
            // 152 bytes become 76.
            int div = P / (P / S);
            data = s->blankRow;
            length = (x.width + div - 1) / div;
        } else {
            int n = Repack(s, h, rowMask, src, x.width, s->lineBuffer, ps.compressed ? s->repeatMap : nullptr);
            if (n < 0) return Fail(s, kErrTables);
            data = s->lineBuffer;
            length = n;
        }
    }
    if (ps.compressed && data == s->blankRow) {
        // Coded once for each length: blank rows are many on most pages.
        if (s->blankCodedFor != length) {
            s->blankCodedLength = RunLength(s->rleParam, data, length, s->blankCoded, 0, s->compBufferSize);
            s->blankCodedFor = length;
        }
        data = s->blankCoded;
        length = s->blankCodedLength;
    } else if (ps.compressed) {
        // The repeat map goes with what Repack put in the line buffer; for a stored row sent
        // directly it would describe some earlier one.
        length = RunLength(s->rleParam, data, length, s->compBuffer, Readable(s, data), s->compBufferSize,
                           data == s->lineBuffer ? s->repeatMap : nullptr);
        data = s->compBuffer;
    }
    return true;
}

bool SendRows(RzState* s, int p, const Extent& x, int from, int step, int count) {
    for (int k = 0; k < count; ++k) {
        const BYTE* data;
        int length;
        if (!RowData(s, p, from + k * step, x, data, length)) return false;
        if (!SendRaw(s, data, length, k + 1 < count ? 1 : 0)) return false;
    }
    return true;
}

bool ChooseCompression(RzState* s, int p, const Extent& x, int rows) {
    const Head& h = s->head[s->curBand];
    Pass& ps = *s->pass;
    if (h.step >= 2) return true;
    // Weighs coded against plain size on the stored bytes, before repacking. Rows without dots
    // count 2 bytes for each started 128, so 152 bytes count 4. The loop stops once coding no
    // longer saves anything, and a tie goes to plain.
    long long raw = (long long)rows * x.width;
    long long est = 0;
    int blocks = 2 * ((x.width + 127) / 128);
    for (int j = 0; j < rows && est < raw; ++j) {
        const PassRow* e = j < ps.count ? &ps.rows[j] : nullptr;
        int sl = (e && !(e->flags & kRowSkip)) ? e->planeSlot[p] : -1;
        if (sl >= 0 && !s->slots[sl].blank[p] && !s->slots[sl].done[p])
            est += RunLength(s->rleParam, s->slots[sl].buffer + (size_t)p * s->width + x.start, x.width, nullptr);
        else
            est += blocks;
    }
    return est < raw;
}

}  // namespace

bool ColourModeValue(RzState* s, int& m) {
    Pass& ps = *s->pass;
    const Head& h = s->head[s->curBand];
    int I = s->interleave;
    m = 1;
    long long first = ps.first;
    for (int t = 0; t < I; ++t) {
        if (t > 0) {
            bool inBand;
            if (!PassInBand(s, s->curBand, s->passIndex + t, first, first, inBand)) return false;
            if (!inBand) break;
        }
        for (int j = 0; j < h.rows(); ++j) {
            long long r = first + (long long)j * I;
            if (s->endOfInput ? r > s->lastRow : r >= s->layoutLength) break;
            if (r < s->firstDataRow - LargestOffset(s)) continue;
            int sl = SlotFor(s, int(r));
            if (sl < 0) {
                // A written row without a slot was finished, or freed as
                // blank: it has no dots left for these passes. A row still
                // to come may bring colour: never claim black for it.
                if (r > s->lastRow) m = 0;
                continue;
            }
            for (int p = 1; p < s->planes; ++p)
                if (!s->slots[sl].blank[p]) m = 0;
        }
    }
    return true;
}

bool PrintPass(RzState* s) {
    Pass& ps = *s->pass;
    const Head& h = s->head[s->curBand];
    int I = s->interleave;
    if (!s->jobStarted) {
        if (!EmitJobStart(s)) return false;
        s->jobStarted = true;
    }
    if (s->passIndex % I == 0 && s->colourMode != -1 && s->planes >= 2) {
        int m;
        if (!ColourModeValue(s, m)) return false;
        if (!EmitColourMode(s, m)) return false;
    }
    // Distance from the paper's place to the pass's first row: a top offset of 30, first row 120
    // and paper at 100 give 50. A negative distance would mean moving back, so it fails.
    long long amount = (long long)(s->firstMove > 0 ? s->firstMove : s->topOffset) + ps.first - s->paper;
    if (amount < 0) return Fail(s, kErrOutput);
    if (amount == 0) {
        if (s->option[kOptEndMarker] == 2 && s->modeValue == 1 && s->passPrinted) {
            if (!EmitEndMarker(s)) return false;
            s->passPrinted = false;
        }
    } else {
        if (!EmitVerticalMove(s, amount)) return false;
        s->passPrinted = false;
    }
    if (s->option[kOptDirection] && s->textGiven && !EmitDirection(s)) return false;

    bool split = s->option[kOptColourCodes] == 2 || s->splitTransfer == 1;
    bool firstPlane = true;
    int rows = h.allRows();
    long long l = (long long)h.step * s->bpd * 8;
    for (int k = 0; k < s->planes; ++k) {
        int p = s->planeOrder[k];
        Extent x = PlaneExtent(s, p);
        if (x.width <= 0) continue;
        if (l <= 0 || x.position % l != 0) return Fail(s, kErrLayout);
        int pos = ColumnPhase(s, x.position, ps.mask);
        if (s->option[kOptPhasePositioning]) {
            if (firstPlane && !EmitDotSize(s, pos)) return false;
            if (!EmitColourSelect(s, p)) return false;
        } else {
            if (!EmitColourSelect(s, p)) return false;
            if (!EmitHorizontal(s, pos, false)) return false;
        }
        firstPlane = false;
        ps.compressed = ChooseCompression(s, p, x, rows) ? 1 : 0;
        if (!split) {
            if (!EmitRasterHeader(s, p, x.width, rows)) return false;
            if (!SendRows(s, p, x, 0, 1, rows)) return false;
        } else {
            // A split transfer sends the even rows, then the odd ones, each half with its own
            // header: 7 rows give 4 and 3. The odd half of plane 1 is announced as 5.
            int even = (rows + 1) / 2, odd = rows / 2;
            if (!EmitRasterHeader(s, p, x.width, even)) return false;
            if (!SendRows(s, p, x, 0, 2, even)) return false;
            if (x.position % l != 0) return Fail(s, kErrLayout);
            // Both halves start at the same column, so the position is sent again before the
            // second.
            if (s->option[kOptPhasePositioning] ? !EmitDotSize(s, pos) : !EmitHorizontal(s, pos, true)) return false;
            if (odd > 0) {
                if (!EmitRasterHeader(s, p | 4, x.width, odd)) return false;
                if (!SendRows(s, p, x, 1, 2, odd)) return false;
            }
        }
        if (s->option[kOptCarriageReturn] && !EmitCarriageReturn(s)) return false;
    }
    if (s->option[kOptEndMarker] == 1 && s->modeValue == 1 && !EmitEndMarker(s)) return false;
    // The next pass reads this if the paper has not moved, to decide on the end marker between
    // them.
    s->passPrinted = true;
    return true;
}

}  // namespace rz
