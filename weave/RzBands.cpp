// Band transition rules: where band 2 starts, how the page leaves band 2
// for the bottom bands, and where band 4 starts.
#include "RzState.h"

#include <string.h>

namespace rz {

namespace {

bool Fail(RzState* s, int code) {
    s->error = code;
    return false;
}

int Mod(long long a, int m) { return int(((a % m) + m) % m); }

bool FeedOf(RzState* s, int band, int pass, int& f) { return Feed(s, band, pass, f); }

long long SumOr(RzState* s, int band, int m, int n, bool& ok) {
    long long v = 0;
    ok = FeedSum(s, band, m, n, v) && ok;
    return v;
}

// Bottom-band step by weave code for entry rules below 100.
bool CodeStep(RzState* s, int code, int a, int g, int x, int f0, int v, int& step, int& count) {
    int I = s->interleave;
    int f;
    switch (code) {
    case 3: case 74:
        if (!FeedOf(s, 2, g, f)) return false;
        step = f - 6;
        return true;
    case 4: case 28: case 72: case 75:
        step = f0;
        count = v > 6 ? v + 24 : 31;
        return true;
    case 8: case 76:
        step = 11;
        count = 16;
        return true;
    case 10:
        if (f0 <= 0) return Fail(s, kErrTables);
        step = f0;
        count = (max(v, 1) - 1) / f0 + 16;
        return true;
    case 29: case 52: case 53: case 70:
        if (f0 <= 0) return Fail(s, kErrTables);
        step = f0;
        count = (max(v, 1) - 1) / f0 + 11;
        return true;
    case 30:
        step = f0;
        count = v > 5 ? v + 18 : 23;
        return true;
    case 47:
        step = 13;
        count = 16;
        return true;
    case 55: case 56:
        if (f0 <= 0) return Fail(s, kErrTables);
        step = f0;
        count = (max(v, 6) - 1) / f0 + 5;
        return true;
    case 27: case 58: case 59: case 63: case 68: case 86:
        if (!FeedOf(s, 2, g, f)) return false;
        step = f;
        return true;
    case 62: case 69:
        step = 45;
        return true;
    case 81: case 83: {
        int b;
        if (!FeedOf(s, 2, x + 1, b)) return false;
        step = b - I;
        return true;
    }
    default:
        (void)a;
        return Fail(s, kErrTables);
    }
}

bool RuleStep(RzState* s, int rule, int a, int x, int f0, int v, int& step, int& count) {
    int I = s->interleave;
    const Head& h3 = s->head[3];
    int PI = h3.groups * I;
    int vp = v < I ? 0 : v - I + 1;
    int u = v - 1;
    int f, b;
    switch (rule) {
    case 101:
        if (f0 <= 0) return Fail(s, kErrTables);
        step = f0;
        count = PI + vp / f0 - 1;
        return true;
    case 102:
        if (f0 <= 0) return Fail(s, kErrTables);
        step = f0;
        count = PI + vp / f0;
        return true;
    case 103:
        if (PI <= 0 || !FeedOf(s, 3, s->passCounter % PI, f)) return false;
        step = f;
        count = PI;
        return true;
    case 104:
        if (!FeedOf(s, 3, 0, f)) return false;
        step = f;
        return true;
    case 105:
        if (!FeedOf(s, 2, x + 1, b)) return false;
        step = b - I;
        return true;
    case 106:
        if (!FeedOf(s, 3, 0, f)) return false;
        step = f + 1;
        return true;
    case 107: {
        bool ok = true;
        long long sum = SumOr(s, 3, 0, s->band[3].passCount - 1, ok);
        if (!ok) return false;
        long long t = (long long)s->pageLength + I - s->secondMove - sum - a - 1;
        if (t <= 0) return Fail(s, kErrTables);
        step = int(t);
        return true;
    }
    case 108: {
        int c;
        if (!FeedOf(s, 2, x - 1, c)) return false;
        if (c & 1) step = v <= 1 ? 1 : (v & 1) ? u : v;
        else if ((v & 1) == 0) step = v <= 0 ? 1 : u;
        else step = v;
        count = PI;
        return true;
    }
    case 109:
        step = v <= 1 ? 1 : u;
        count = PI;
        return true;
    case 110:
        step = v <= 2 ? 1 : v == 82 ? 79 : v == 83 ? 82 : v - 2;
        count = PI;
        return true;
    default: return Fail(s, kErrTables);
    }
}

bool DownwardSearch(RzState* s, int a, int b, int x) {
    int I = s->interleave;
    Band& b3 = s->band[3];
    const Head& h2 = s->head[2];
    const Head& h3 = s->head[3];
    int K = h2.groups * I;
    if (K > 255) return Fail(s, kErrTables);
    int q[256], r[256];
    long long q0 = (long long)a + b + (long long)h3.g[2] * I;
    for (int k = 0; k < K; ++k) {
        if (k > 0) {
            int f;
            if (!Feed(s, 2, x + 1 + k, f)) return false;
            q0 += f;
        }
        long long v = q0;
        while (v >= s->pageLength && I > 0) v -= I;
        q[k] = int(v);
    }
    long long limitRow = (long long)a + b + (long long)h3.g[2] * I;
    int sCand = b3.start;
    int tries = 0;
    bool found = false;
    for (; sCand <= limitRow; ++sCand) {
        bool ok = true;
        for (int j = 0; j < K && ok; ++j) r[j] = int(sCand + SumOr(s, 3, 1, j + 1, ok));
        if (!ok) return false;
        if (CoverageTest(s, q, r, K, h3)) {
            found = true;
            break;
        }
        ++tries;
    }
    if (found) {
        if (!s->extended) b3.start += tries;
        b3.limit += tries;
    }
    int taken = sCand;
    int next = a + b;
    if (next > taken) {
        int grow = next - b3.start + 2;
        b3.limit += grow;
        b3.end += grow;
        if (!s->extended) b3.start = next + 2;
        s->curBand = 2;
        s->pass->first = next;
        return true;
    }
    s->curBand = 3;
    s->passIndex = 0;
    s->pass->first = taken;
    return true;
}

bool AfterBottom(RzState* s, int phase) {
    if (!Precompute(s, 3, 3, 1)) return false;
    return AlignMasks(s, 3, 2, phase);
}

}  // namespace

bool Rotate16(void* seq, int len, int by, bool) {
    if (!seq || len <= 0) return true;
    if (len > 256) return false;
    uint16_t* v = static_cast<uint16_t*>(seq);
    uint16_t tmp[256];
    for (int i = 0; i < len; ++i) tmp[i] = v[Mod((long long)i + by, len)];
    memcpy(v, tmp, size_t(len) * 2);
    return true;
}

bool CoverageTest(const RzState* s, const int* q, const int* r, int K, const Head& later) {
    if (K > 255 || K == 0) return true;
    int I = later.interleave > 0 ? later.interleave : 1;
    int P = later.groups;
    int lo = later.g[2], hi = later.allRows();
    if (hi > 1024) hi = 1024;
    (void)s;
    for (int i = 0; i < K; ++i) {
        int need = P - (K - 1 - i) / I;
        if (need <= 0) continue;
        int hits = 0;
        for (int k = 0; k < K; ++k) {
            long long d = (long long)q[i] - r[k];
            if (d % I != 0) continue;
            long long l = d / I;
            if (l >= lo && l < hi) ++hits;
        }
        if (hits < need) return false;
    }
    return true;
}

bool Band2Start(RzState* s) {
    Band& b1 = s->band[1];
    Band& b2 = s->band[2];
    if (s->modeValue != 1) {
        b2.start = 0;
        return true;
    }
    int maxOff = LargestOffset(s);
    if (b1.passCount == 0) {
        b2.start = s->valueD != 0 ? s->valueD - maxOff : b1.start;
        return true;
    }
    bool ok = true;
    long long d = b1.start + (b1.passCount > 1 ? SumOr(s, 1, 0, b1.passCount - 1, ok) : 0);
    if (!ok) return false;
    if (b2.entryRule != -1 && b2.entryRule != -400) {
        b2.start = int(d + b2.entryRule);
        return true;
    }
    int f;
    if (!Feed(s, 2, 0, f)) return false;
    b2.start = int(d + f);
    int I = s->interleave;
    const Head& h2 = s->head[2];
    int K = I * h2.groups;
    if (K > 255) return Fail(s, kErrTables);
    if (K < b1.passCount) return true;
    int q[256], r[256];
    for (int i = 0; i < K; ++i) q[i] = int(b1.start + (long long)I * s->pass->room + SumOr(s, 1, 0, i, ok));
    if (!ok) return false;
    for (long long cand = b2.start; cand >= d + 2; --cand) {
        for (int j = 0; j < K; ++j) r[j] = int(cand + SumOr(s, 2, 1, j + 1, ok));
        if (!ok) return false;
        if (CoverageTest(s, q, r, K, h2)) {
            b2.start = int(cand);
            return true;
        }
    }
    return Fail(s, kErrLayout);
}

bool BottomCheckStays(RzState* s) {
    const Head& h2 = s->head[2];
    int I = s->interleave;
    long long e = (long long)I * h2.rows();
    long long d = (long long)s->layoutLength - s->extraBottom - (long long)I * h2.g[3] - e;
    long long row = s->pass->first;
    int idx = s->passIndex;
    for (int guard = 0; row < d && guard < 1000000; ++guard) {
        int f;
        if (!Feed(s, 2, ++idx, f)) return false;
        if (f <= 0) break;
        row += f;
    }
    return s->lastRow >= s->band[3].start + e || row >= s->lastRow;
}

bool BottomRule(RzState* s, int a) {
    int I = s->interleave;
    int x = s->passIndex - 1;
    int b;
    if (!Feed(s, 2, x + 1, b)) return false;
    long long v = (long long)I * (1 - s->pass->room) + s->pageLength - a - 1;
    s->rowsLeft = int(v);
    int g = (s->band[1].feedRule == -5 ? s->band[1].passCount - 1 : 0) + (s->band[2].feedRule == -5 ? x : 0);
    int f0;
    if (!Feed(s, 3, g, f0)) return false;
    Band& b3 = s->band[3];
    const Head& h3 = s->head[3];
    int rule = b3.entryRule;
    if (rule == 100 && s->item13 == 0) {
        if (!DownwardSearch(s, a, b, x)) return false;
        if (s->curBand == 3) return AfterBottom(s, x);
        return true;
    }
    int step = 0, count = b3.passCount;
    int vv = int(v);
    if (rule == 100) {
        if (s->item13 != 1) return Fail(s, kErrTables);
        int f;
        if (!Feed(s, 3, 0, f)) return false;
        step = f + 1 < vv ? vv - 1 : f;
        count = I * h3.groups;
    } else if (rule < 100) {
        if (!CodeStep(s, h3.code, a, g, x, f0, vv, step, count)) return false;
    } else {
        if (!RuleStep(s, rule, a, x, f0, vv, step, count)) return false;
    }
    b3.passCount = count;
    s->curBand = 3;
    s->passIndex = 0;
    s->pass->first = a + step;
    b3.start = s->pass->first;
    bool ok = true;
    b3.end = int(b3.start + SumOr(s, 3, 0, b3.passCount, ok));
    if (!ok) return false;
    return AfterBottom(s, x);
}

bool SixBandRule(RzState* s, int a) {
    int I = s->interleave;
    int x = s->passIndex - 1;
    int c = x, o = Mod(c, 3), t = Mod(c, 4);
    Band& b2 = s->band[2];
    Band& b3 = s->band[3];
    Band& b5 = s->band[5];
    int b;
    if (!Feed(s, 2, x + 1, b)) return false;
    s->rowsLeft = int((long long)I * (1 - s->pass->room) + s->pageLength - a - 1);
    int step = b;
    int phase = (s->band[1].feedRule == -5 ? s->band[1].passCount - 1 : 0) + (b2.feedRule == -5 ? x : 0);
    int f;
    if (!Feed(s, 3, phase, f)) return false;
    int code = s->head[3].code;
    int L3 = b3.feedLen > 0 ? b3.feedLen : 1;
    auto rot3 = [&](int by) { return Rotate16(b3.feeds, b3.feedLen, by, false); };
    auto rot5 = [&](int by) { return Rotate16(b5.feeds, b5.feedLen, by, false); };
    bool ok = true;
    switch (b3.entryRule) {
    case -500:
        switch (code) {
        case 203:
            if (!Feed(s, 2, c, step)) return false;
            if (t == 1) b3.passCount = 31;
            if (t == 3) b3.passCount = 29;
            ok = rot3(t) && Rotate16(b3.masks, b3.maskLen, Mod(c, 8), true) &&
                 Rotate16(b5.masks, b5.maskLen, Mod(c, 8), true);
            phase = 0;
            break;
        case 204: {
            int ff;
            if (!Feed(s, 2, c, ff)) return false;
            step = ff;
            phase = 0;
            if ((ff & 1) == 0) ok = rot3(1);
            if (ff == 9) ok = rot5(1);
            if (ff == 15) {
                ok = rot5(1);
                b3.passCount = 63;
            }
            break;
        }
        case 205:
            if (c & 1) {
                b3.passCount -= 1;
                ok = rot3(1) && rot5(1);
            }
            if (!Feed(s, 3, 0, step)) return false;
            break;
        case 208: case 210: case 211: case 246: case 258:
            if (c & 1) ok = rot3(1) && rot5(1);
            if (!Feed(s, 3, 0, step)) return false;
            break;
        case 209:
            if (c & 1) b3.passCount = 31;
            ok = rot3(t);
            phase = 0;
            if (!Feed(s, 3, 0, step)) return false;
            break;
        case 212: {
            if (!Feed(s, 2, c, step)) return false;
            int u = b2.feedLen > 0 ? b2.feedLen : 1;
            if (Mod(c, u) == 4 || Mod(c, u) == 5) b3.passCount += 1;
            ok = rot3(Mod(c, L3)) && rot5(Mod((long long)c + u, L3));
            break;
        }
        case 215:
            if (Mod(c, L3) == 1) ok = rot3(1) && rot5(1);
            break;
        case 216:
            if (o == 2) {
                ok = rot3(2) && rot5(2);
                b3.passCount += 1;
            }
            break;
        case 218: case 227:
            if (o != 0) {
                ok = rot3(1) && rot5(1);
                b3.passCount += 1;
            }
            if (!Feed(s, 3, 0, step)) return false;
            break;
        case 223:
            if ((c & 1) == 0) ok = rot3(1);
            if (!Feed(s, 3, 0, step)) return false;
            break;
        case 240:
            if (o == 2) ok = rot5(1);
            if (o == 0) ok = rot5(2);
            if (!Feed(s, 3, 0, step)) return false;
            break;
        case 259:
            if ((c & 1) == 0) {
                step = 8;
            } else {
                ok = rot3(1) && rot5(1);
                step = 7;
            }
            break;
        default: break;
        }
        break;
    case -200: break;
    case -400: step = b3.start - a; break;
    case -304:
        if (b3.passCount <= 0) return Fail(s, kErrTables);
        phase = Mod(c, b3.passCount);
        ok = rot3(phase);
        if (!Feed(s, 3, 0, step)) return false;
        break;
    case -303:
        if (b3.passCount <= 0) return Fail(s, kErrTables);
        phase = Mod(c, b3.passCount);
        if (!Feed(s, 3, phase, step)) return false;
        break;
    case -302:
        phase = 0;
        if (!Feed(s, 3, 0, step)) return false;
        break;
    case -301:
        if (b3.passCount <= 0) return Fail(s, kErrTables);
        phase = Mod(s->passCounter, b3.passCount);
        if (!Feed(s, 3, phase, step)) return false;
        break;
    case -300: step = b - I; break;
    default:
        if (b3.entryRule > 0) step = b3.entryRule;
        else return Fail(s, kErrTables);
        break;
    }
    if (!ok) return Fail(s, kErrTables);
    s->curBand = 3;
    s->passIndex = 0;
    s->pass->first = a + step;
    b3.start = s->pass->first;
    if (!Precompute(s, 3, 3, phase + 1)) return false;
    int K3 = s->head[3].groups * I;
    if (K3 <= 0) return Fail(s, kErrTables);
    if (!AlignMasks(s, 3, 2, Mod(c, K3))) return false;
    bool sumOk = true;
    b3.end = int(b3.start + SumOr(s, 3, 0, b3.passCount, sumOk));
    if (!sumOk) return false;

    int B = Mod(b3.passCount, K3);
    switch (b5.entryRule) {
    case -500:
        switch (code) {
        case 203: case 209: {
            int idx = b3.passCount;
            if (idx < 0 || idx >= b3.preCount) return Fail(s, kErrTables);
            b3.end = b5.start = b3.pre[idx];
            if (!Rotate16(b5.feeds, b5.feedLen, b5.feedLen ? Mod(c, b5.feedLen) : 0, false) ||
                !Rotate16(b5.masks, b5.maskLen, b5.maskLen ? Mod(b3.passCount, b5.maskLen) : 0, true))
                return Fail(s, kErrTables);
            break;
        }
        case 204: {
            int idx = b3.passCount;
            if (idx < 0 || idx >= b3.preCount) return Fail(s, kErrTables);
            b3.end = b5.start = b3.pre[idx];
            break;
        }
        case 205: case 210: case 211: case 212: case 215: case 216: case 218: case 227: case 258:
            b3.end = b5.start = int(b3.start + SumOr(s, 3, 1, b3.passCount + 1, sumOk));
            if (!sumOk) return false;
            break;
        default: b5.start = b3.end; break;
        }
        break;
    case -400: b5.start = b3.end; break;
    case -304:
        if (b3.passCount <= 0) return Fail(s, kErrTables);
        if (!rot3(Mod(c, b3.passCount))) return Fail(s, kErrTables);
        B = Mod(c, b3.passCount);
        break;
    case -301: {
        int f5;
        if (!Feed(s, 5, 0, f5)) return false;
        b5.start = b3.start + f5;
        break;
    }
    default: break;
    }
    if (!Precompute(s, 5, 5, B + 1)) return false;
    return AlignMasks(s, 5, 3, Mod(b3.passCount, K3));
}

bool Band4Start(RzState* s, int previousFirst, int& first) {
    Band& b4 = s->band[4];
    int v = s->rowsLeft;
    int rule = b4.entryRule;
    int step;
    if (rule == -200) {
        switch (b4.code) {
        case 1: step = min(v + 1, 6); break;
        case 18: step = v; break;
        case 24: case 25: case 44: case 48: step = Mod((long long)v - 1, 5) + 6; break;
        case 26: case 46: step = v > 5 ? Mod((long long)v - 1, 5) + 6 : v; break;
        case 29: case 30: case 39: step = v + 2; break;
        case 41: {
            const Band& b2 = s->band[2];
            long long row = b2.start;
            int last = 0;
            for (int k = 1; k < 1000000; ++k) {
                if (b2.passCount == kUnbounded ? row >= s->band[3].start : k > b2.passCount) break;
                if (!Feed(s, 2, k, last)) return false;
                row += last;
            }
            step = v + 4 + (last == 13 ? 8 : 0);
            break;
        }
        default: return Fail(s, kErrTables);
        }
    } else if (rule >= 0) {
        step = rule;
    } else {
        step = min(-rule, v);
    }
    step += s->head[4].g[0];
    first = previousFirst + step;
    b4.start = first;
    return Precompute(s, 4, 4, 1);
}

bool AlignMasks(RzState* s, int b, int a, int c) {
    Band& bb = s->band[b];
    const Band& ba = s->band[a];
    const Head& ha = s->head[a];
    int I = s->interleave;
    int K = ha.groups * I;
    if (!ba.masks || ba.maskLen < K || K <= 0) return true;
    if (!bb.masks || bb.maskLen < K) return Fail(s, kErrTables);
    if (bb.preCount < K || ba.preCount < K) return Fail(s, kErrTables);
    int used[32] = {};
    for (int j = 0; j < K; ++j) {
        int r = Mod(bb.pre[j], I);
        if (r >= 32) return Fail(s, kErrTables);
        int want = ++used[r];
        int seen = 0;
        uint16_t mask = 0;
        for (int l = 0; l < K; ++l) {
            int k = Mod((long long)c + l, K);
            if (Mod(ba.pre[k], I) != r) continue;
            if (++seen == want) {
                mask = ba.masks[k % ba.maskLen];
                break;
            }
        }
        bb.masks[j] = mask;
    }
    return true;
}

}  // namespace rz
