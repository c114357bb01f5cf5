"""Reference model of the image-correction engine.

Written from the engine's description, not from its C++, so that the golden
outputs it produces are an independent check of the engine. Every integer
operation follows C semantics (division truncates towards zero, right shifts
are arithmetic), every spline step is done in IEEE doubles in the order the
description states.
"""

import math

# ---------------------------------------------------------------- integers


def cdiv(a, b):
    """C integer division: truncates towards zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


# ------------------------------------------------------------------ curves


def spline_setup(x, y):
    n = len(x)
    h = [float(x[i + 1] - x[i]) for i in range(n - 1)]
    m = [(y[i + 1] - y[i]) / h[i] for i in range(n - 1)]
    sigma = [0.0] * n
    r = [0.0] * n
    q = [0.0] * n
    if n > 2:
        r[1] = m[1] - m[0]
        q[1] = 2.0 * (x[2] - x[0])
        for i in range(1, n - 2):
            l = h[i] / q[i]
            r[i + 1] = (m[i + 1] - m[i]) - l * r[i]
            q[i + 1] = 2.0 * (x[i + 2] - x[i]) - l * h[i]
        for i in range(n - 2, 0, -1):
            sigma[i] = (r[i] - h[i] * sigma[i + 1]) / q[i]
    return sigma


def spline_value(x, y, sigma, a):
    n = len(x)
    if a < x[0]:
        return y[0] + cdiv((y[1] - y[0]) * (a - x[0]), x[1] - x[0])
    if a > x[n - 1]:
        if x[n - 1] == x[n - 2]:
            return 100000
        return y[n - 1] + cdiv((a - x[n - 1]) * (y[n - 1] - y[n - 2]), x[n - 1] - x[n - 2])
    lo, hi = 0, n - 1
    while lo < hi:
        mid = (lo + hi) // 2
        if x[mid] < a:
            lo = mid + 1
        else:
            hi = mid
    i = lo - 1 if lo > 0 else 0
    h = float(x[i + 1] - x[i])
    t = float(a - x[i])
    s0, s1 = sigma[i], sigma[i + 1]
    v = ((y[i + 1] - y[i]) / h - (2.0 * s0 + s1) * h + ((s1 - s0) * t / h + 3.0 * s0) * t) * t + y[i] + 0.5
    return int(v)


class Spline:
    def __init__(self, points):
        self.x = [p[0] for p in points]
        self.y = [p[1] for p in points]
        self.sigma = spline_setup(self.x, self.y)

    def __call__(self, a):
        return spline_value(self.x, self.y, self.sigma, a)


def _primes(limit):
    return [p for p in range(2, limit + 1) if all(p % d for d in range(2, int(p ** 0.5) + 1))]


PRIMES = _primes(509)
PRIME_LOG = {p: round(5000 * math.log(p)) for p in PRIMES}


def int_log(n):
    total = 0
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23):
        while n % p == 0:
            n //= p
            total += PRIME_LOG[p]
    if n > 1:
        total += PRIME_LOG[n]
    return total


def gamma_table(g):
    table = [0] * 256
    table[255] = 255
    c = g * 27706 - 63855256
    d = 1
    e = 2048 * int_log(1) + c
    for i in range(1, 255):
        f = g * int_log(i)
        while e <= f:
            d += 2
            e = 2048 * int_log(d) + c
        table[i] = (d // 2) & 0xFF
    return table


# ---------------------------------------------------------------- analysis

STATS = dict(switch=3, white=255, dark=69, balance_ref=191, balance=(188, 195, 190), mean=131,
             levels=(218, 173, 136), highlight_count=49, saturation=135, gamma_bias=0)

PARAMS = dict(low=0, high=255, midtone_target=168, contrast_weight=2, balance_weight=4,
              highlight_targets=(230, 191, 184), saturation_ref=112, highlight_strength=17,
              midtone_ref=64)

W = 5          # scene weight (both of them)
BLACK = -5     # black point of the standard scene


def tint_kind(revision, colour):
    if revision == 3:
        return {3: 3, 7: 1, 8: 4, 9: 5}.get(colour, 0)
    return {3: 2, 4: 1}.get(colour, 0)


def new_result():
    return dict(black=0, black_c=[0, 0, 0], white=0, white_c=[0, 0, 0], contrast=0, brightness=0,
                shift=[0, 0, 0], offset=[0, 0, 0], sat=[0, 0, 0], hl=[0, 0, 0], gamma=0,
                tint=[0, 0, 0])


def curve_8bit(res, ch, clamp_stages):
    """Stretch, contrast, brightness, shift, gamma and the five-point curve."""
    b = res['black'] + res['black_c'][ch]
    w = res['white'] + res['white_c'][ch]
    span = float(255 - b - w)
    v = [clamp(int((255 / span) * j + (-255 * b) / span), 0, 255) for j in range(256)]

    def stage(vals):
        return [clamp(x, 0, 255) for x in vals] if clamp_stages else vals

    e, d, f = 64, 128, 192
    c = res['contrast']
    if c:
        s = Spline([(0, 0), (64, 64 - c), (192, 192 + c), (255, 255)])
        e, d, f = stage([s(64), s(128), s(192)])
    g = res['brightness']
    if g:
        if g > 0:
            s = Spline([(0, 0), (64, 64 + g), (255, 255)])
        else:
            s = Spline([(0, 0), (192, 192 + g), (255, 255)])
        e, d, f = stage([s(e), s(d), s(f)])
    sh = res['shift'][ch]
    if sh:
        s = Spline([(0, 0), (192, 192 + sh), (255, 255)])
        e, d, f = stage([s(e), s(d), s(f)])
    gl = res['gamma']
    if gl:
        gt = gamma_table(cdiv((gl + 100) * 2048, 100))
        e, d, f = gt[clamp(e, 0, 255)], gt[clamp(d, 0, 255)], gt[clamp(f, 0, 255)]
    s = Spline([(0, 0), (64, e), (128, d), (192, f), (255, 255)])
    return [clamp(s(x), 0, 255) for x in v]


def analyse(kind):
    """Returns (result, tint flag) for the built-in statistics."""
    st, pa = STATS, PARAMS
    res = new_result()
    tint = kind != 0
    top = 255 - cdiv((255 - st['white']) * W, 5)
    rng = top - BLACK
    scale = cdiv((pa['high'] - pa['low']) * 255, rng)
    # black, white, contrast
    m = cdiv(st['dark'] * scale, 255)
    e = cdiv(int(math.sqrt(pa['midtone_ref'] - m)) * pa['contrast_weight'], 4) if m < pa['midtone_ref'] else 0
    res['contrast'] = cdiv(e * W, 5)
    res['white'] = cdiv((255 - st['white']) * W, 5)
    res['black'] = BLACK
    # brightness
    e2 = cdiv(BLACK * scale, 255)
    m = cdiv(st['dark'] * scale, 255)
    f = cdiv(st['mean'] * scale, 255) - e2
    g = pa['midtone_target'] - f
    h = int(math.sqrt(4 * g)) if g > 0 else -int(math.sqrt(-g))
    if m != 0:
        h = cdiv(pa['midtone_ref'] * h, m)
    res['brightness'] = cdiv(h * W, 5)
    # colour balance
    if kind == 2:
        res['shift'] = [25, 0, -25]
    elif kind == 3:
        res['offset'] = [25, 0, -25]
    elif kind == 4:
        res['shift'] = [-6, 0, 6]
    elif kind == 5:
        res['shift'] = [4, -1, -3]
    elif kind == 0 and len(set(st['balance'])) > 1:
        res['shift'] = [cdiv(W * cdiv(pa['balance_weight'] * cdiv((st['balance_ref'] - lv) * scale, 510), 5), 5)
                        for lv in st['balance']]
    # saturation
    if st['saturation'] >= 64:
        m = (scale * st['saturation']) >> 8
        o = cdiv(pa['saturation_ref'] - m, 2)
        if o >= 1:
            o = min(o, 50)
            res['sat'] = [cdiv(o * W, 5)] * 3
    # gamma
    res['gamma'] = clamp(cdiv(st['gamma_bias'] * W, 5), -50, 20) + 12
    # tint weights
    if kind != 0:
        c = sum(st['levels']) // 3
        ch = [(c - lv) * 2 for lv in st['levels']]
        ch = [cdiv(4 * x, 3) for x in ch]
        res['tint'] = [cdiv(x * W, 10) for x in ch]
    # highlight-blend shifts through the 8-bit preview curves
    if st['highlight_count'] >= 1:
        for c in range(3):
            curve = curve_8bit(res, c, True)
            curve = [clamp(v + res['offset'][c], 0, 255) for v in curve]
            x = curve[st['levels'][c]]
            if x <= 0 or x >= 255:
                continue    # no curve fits a middle point on an end
            s = Spline([(0, 0), (x, pa['highlight_targets'][c]), (255, 255)])
            res['hl'][c] = cdiv(cdiv((s(192) - 192) * pa['highlight_strength'], 100) * W, 5)
    # limits
    for k in ('black', 'white', 'contrast', 'brightness', 'gamma'):
        res[k] = clamp(res[k], -50, 50)
    for k in ('black_c', 'white_c', 'shift', 'offset', 'sat', 'hl'):
        res[k] = [clamp(v, -50, 50) for v in res[k]]
    res['tint'] = [clamp(v, -70, 70) for v in res['tint']]
    return res, tint


# ------------------------------------------------------------------ tables


def ten_bit(v):
    lead = min(sum(1 for j in range(1, 255) if v[j] == v[0]), 127)
    tail = min(sum(1 for j in range(1, 255) if v[j] == v[255]), 126)
    last = 255 - tail
    if last > 192 and lead < 64:
        xs = [lead, 64, 128, 192, last]
    elif last > 192:
        xs = [lead, 128, 192, last]
    elif lead < 64:
        xs = [lead, 64, 128, last]
    else:
        xs = [lead, 128, last]
    ys = [4 * v[0]] + [4 * v[x] for x in xs[1:-1]] + [4 * v[255]]
    s = Spline(list(zip(xs, ys)))
    return [clamp(s(l), 0, 1020) for l in range(256)]


class Tables:
    def __init__(self, res):
        self.gain = [cdiv(s * 128 + 50, 100) for s in res['sat']]
        self.weight = [38 + res['tint'][0], 76 + res['tint'][1], 14 + res['tint'][2]]
        self.base = []
        for c in range(3):
            t = ten_bit(curve_8bit(res, c, False))
            o = res['offset'][c]
            if o:
                t = [clamp(x + 4 * o, 0, 1020) for x in t]
            self.base.append(t)
        self.blend = None
        if any(res['hl']):
            self.blend = []
            for c in range(3):
                s = Spline([(0, 0), (192, 768 + 4 * res['hl'][c]), (255, 1020)])
                self.blend.append([clamp(s((self.base[c][j] + 2) >> 2), 0, 1020) for j in range(256)])
        self.row = 0


DITHER = (0, 2, 3, 1)


def apply_row(tables, tint, pixels):
    """pixels: list of (r, g, b); returns the corrected list."""
    tables.row += 1
    p = tables.row % 2
    out = []
    for x, (r, g, b) in enumerate(pixels):
        if tint:
            wr, wg, wb = tables.weight
            y = clamp((wr * r + wg * g + wb * b) >> 7, 0, 255)
            r = g = b = y
        rr, gg, bb = tables.base[0][r], tables.base[1][g], tables.base[2][b]
        if tables.blend:
            t = 2 * r - b - g
            if 1 <= t <= 255:
                a = abs(128 - t)
                rr = (tables.blend[0][r] * (128 - a) + rr * a) >> 7
                gg = (tables.blend[1][g] * (128 - a) + gg * a) >> 7
                bb = (tables.blend[2][b] * (128 - a) + bb * a) >> 7
        m = cdiv(rr + gg + bb, 3)
        rr = clamp(rr + (((rr - m) * tables.gain[0] + 64) >> 7), 0, 1020)
        gg = clamp(gg + (((gg - m) * tables.gain[1] + 64) >> 7), 0, 1020)
        bb = clamp(bb + (((bb - m) * tables.gain[2] + 64) >> 7), 0, 1020)
        dv = DITHER[2 * p + (x % 2)]
        out.append(((rr + dv) >> 2, (gg + dv) >> 2, (bb + dv) >> 2))
    return out


# --------------------------------------------------------------- soft glow


def glow_weights(strength):
    s = {0: 1, 5: 3}.get(strength, 10)
    w = [0] * 9
    w[4] = 4 // s
    for i in range(4):
        w[i] = w[8 - i] = i // s + 1
    return w, sum(w) ** 2


def glow(rows, load, strength):
    """rows: number of input rows; load(i) gives working row i (list of
    (r, g, b)), called in the engine's load order. Returns the output rows."""
    if rows <= 0:
        return []
    w, a = glow_weights(strength)

    def fetch(i):
        return load(min(i, rows - 1))

    window = [None] * 9
    row0 = fetch(0)
    window[1] = row0
    for k in range(2, 6):
        window[k] = fetch(0)
    for k in range(6, 9):
        window[k] = fetch(k - 5)

    def filt():
        width = len(window[4])
        v = [[sum(w[k] * window[k][x][c] for k in range(9)) for c in range(3)] for x in range(width)]
        out = []
        for x in range(width):
            f = [sum(w[k] * v[clamp(x - 4 + k, 0, width - 1)][c] for k in range(9)) // a for c in range(3)]
            if sum(f) > sum(window[4][x]):
                out.append(tuple(f))
            else:
                out.append(window[4][x])
        return out

    out = []
    for y in range(rows - 4):
        window = window[1:] + [fetch(y + 4)]
        out.append(filt())
    for _ in range(max(rows - 4, 0), rows):
        window = window[1:] + [window[8]]
        out.append(filt())
    return out


# ------------------------------------------------------------------ engine

POSITIONS = {1: (0, 1, 2, 3), 2: (2, 1, 0, 3), 4: (1, 2, 3, 4), 8: (2, 1, 0, 4)}


def palette_kind(revision, colour):
    if revision == 3:
        return {3: 'sepia', 7: 'grey', 8: 'blue', 9: 'red'}.get(colour, 'cube')
    return {3: 'sepia', 4: 'grey'}.get(colour, 'cube')


def palette(kind):
    out = []
    for i in range(256):
        r, g, b = 32 * (i % 8), 32 * ((i // 8) % 8), 64 * (i // 64)
        y = (38 * r + 76 * g + 14 * b) >> 7
        out.append({'cube': (r, g, b), 'grey': (y, y, y), 'sepia': (min(y + 32, 255), y, max(y - 16, 0)),
                    'blue': (y, y, y + 32), 'red': (y + 32, y, y)}[kind])
    return out


def process(data, width, height, stride, layout, out, out_stride, revision, colour, tone, strength):
    """Runs the engine over laid-out input bytes; out (a bytearray) is
    changed in place. Returns the palette kind written, or None."""
    if tone == 0:
        tone = -1
    if tone != -1 and (revision == 3 or tone != 1):
        return None
    rp, gp, bp, step = POSITIONS[layout]

    def gather(y):
        base = y * stride
        return [(data[base + x * step + rp], data[base + x * step + gp], data[base + x * step + bp])
                for x in range(width)]

    def scatter(y, pixels):
        base = y * out_stride
        for x, (r, g, b) in enumerate(pixels):
            out[base + x * step + rp] = r
            out[base + x * step + gp] = g
            out[base + x * step + bp] = b

    if tone == -1 and colour == -1:
        for y in range(height):
            out[y * out_stride:y * out_stride + stride] = data[y * stride:(y + 1) * stride]
        return palette_kind(revision, colour)

    correcting = colour != -1
    if correcting:
        res, tint = analyse(tint_kind(revision, colour))
        tables = Tables(res)
    if tone == -1:
        for y in range(height):
            scatter(y, apply_row(tables, tint, gather(y)))
    else:
        load = (lambda i: apply_row(tables, tint, gather(i))) if correcting else gather
        for y, row in enumerate(glow(height, load, strength)):
            scatter(y, row)
    return palette_kind(revision, colour)
