#!/usr/bin/env python3
"""Turns the readable model tables into the binary resources of the
resource-only table library, after checking them the way the weave engine
will read them. Usage: gentables.py <tables file> <output dir>

Writes one little-endian 16-bit word file per table and tables.rc naming
each under its resource type (1001 below id 1000, 3000 from 1000 on)."""
import os
import struct
import sys

MODEL_TYPE = 3000
SHARED_TYPE = 1001


class TableError(Exception):
    pass


def number(text):
    return int(text, 0)


def parse(path):
    sections, current = [], None
    for lineno, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("["):
            head = line.strip("[]").split()
            current = {"kind": head[0], "args": [number(a) for a in head[1:]], "lines": [], "at": lineno}
            sections.append(current)
            continue
        if current is None:
            raise TableError(f"{path}:{lineno}: data outside a section")
        current["lines"].append((lineno, line))
    return sections


def check_word(v, where):
    if not -32768 <= v <= 65535:
        raise TableError(f"{where}: {v} does not fit 16 bits")
    return v


def plain_rows(sec):
    return [[number(w) for w in line.split()] for _, line in sec["lines"] if not line.startswith("length")]


def keyed(sec):
    out = {}
    for lineno, line in sec["lines"]:
        if line.startswith("length"):
            continue
        key, _, rest = line.partition(":")
        key = key.strip()
        out[key if key == "unused" else number(key)] = [number(w) for w in rest.split()]
    return out


def row_length(sec, default):
    for _, line in sec["lines"]:
        if line.startswith("length"):
            return number(line.split()[1])
    return default


# Column tables -------------------------------------------------------------

def phase_columns(bpd, phases, phase):
    dots = 8 // bpd
    return [c for c in range(dots) if c % phases == phases - 1 - phase]


def dot(x, bpd, c):
    dots = 8 // bpd
    return (x >> ((dots - 1 - c) * bpd)) & ((1 << bpd) - 1)


def remap(bpd, phases, phase, x):
    keep = 0
    for c in phase_columns(bpd, phases, phase):
        keep |= ((1 << bpd) - 1) << ((8 // bpd - 1 - c) * bpd)
    return x & keep


def packed(bpd, k, phase, pos, x):
    """The dots of phase `phase` (of k) of byte x, in output slot `pos`."""
    dots = 8 // bpd
    cols = phase_columns(bpd, k, phase)
    per = dots // k
    out = 0
    for n, c in enumerate(cols):
        slot = pos * per + n
        out |= dot(x, bpd, c) << ((dots - 1 - slot) * bpd)
    return out


def column_table(bpd):
    words = [0]
    for k in (2, 4):
        words += [packed(bpd, k, i, j, x) for i in range(k) for j in range(k) for x in range(256)]
    for n in (2, 4):
        words += [remap(bpd, n, i, x) for i in range(n) for x in range(256)]
    if bpd == 1:
        words += [packed(bpd, 8, i, j, x) for i in range(8) for j in range(8) for x in range(256)]
    return words


# Checks that mirror the engine's reading ------------------------------------

VALID_RULES = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -11, -12}
# Flag selectors of head rows that only flag bit 10 (six bands) matches.
SIX_BAND_SELECTORS = {-8, 8, 9}


def check_band_set(t, code, interleave, where, feed_word):
    sets = t["bandsets"]
    if code not in sets:
        raise TableError(f"{where}: no band set for weave code {code}")
    masks = t["seq102"]
    for band, w in enumerate(sets[code]):
        at = f"band set {code} band {band}"
        g0, g1, g2, g3, g4 = w[0:5]
        feed_word(w[6], at)
        if w[6] == -4 and band in (0, 5):
            raise TableError(f"{at}: feed rule -4 names no feed in this band")
        if band == 4 and w[6] >= 0:
            raise TableError(f"{at}: the extension band feeds by rule -4, not a sequence")
        if w[7] != -1 and w[7] not in masks:
            raise TableError(f"{at}: mask sequence {w[7]} missing")
        P = w[5] if w[5] > 0 else (1 if g0 == 0 or g1 < g0 else g1 // g0 + 1)
        if P * interleave * 2 > 254:
            raise TableError(f"{at}: {P} x {interleave} passes exceed the precomputed rows")


def check_model(t):
    items, options = t[1001], t[1014]
    if items[0] != len(items) - 1:
        raise TableError("model items: count word does not match")
    if options[0] > 12 or options[0] != len(options) - 1:
        raise TableError("model options: more than 12 options, or count word wrong")
    head_kind = items[1 + 7]
    if head_kind != 7:
        raise TableError("only head tables of kind 7 are authored here")
    weave_len = t[1][0]
    feeds, masks = t["seq101"], t["seq102"]

    def feed_word(word, where, allow_minus1=False):
        if word < 0:
            if word not in VALID_RULES and not (allow_minus1 and word == -1):
                raise TableError(f"{where}: feed rule {word} is not a rule")
        elif word not in feeds:
            raise TableError(f"{where}: feed sequence {word} missing")

    for table_id in (1101, 1102):
        rows = t["heads"][table_id]
        for row in rows:
            where = f"head table {table_id} row {row}"
            if len(row) != 17:
                raise TableError(f"{where}: kind-7 rows hold 17 words")
            mode, hres, vres, mv, fsel, code, dot_, bpd, pitch = row[:9]
            if code == 0:
                continue
            if pitch <= 0 or vres % pitch:
                raise TableError(f"{where}: nozzle pitch must divide the vertical resolution")
            interleave = vres // pitch
            if interleave > 32:
                raise TableError(f"{where}: an interleave above 32 exceeds the slot ring")
            if fsel in SIX_BAND_SELECTORS:
                check_band_set(t, code, interleave, where, feed_word)
                continue
            base = 1 + code * weave_len
            if base + weave_len > len(t[1]):
                raise TableError(f"{where}: weave code {code} has no row")
            w = t[1][base:base + weave_len]
            g0, g1, g2, g3 = w[0:4]
            g4 = 0 if w[12] == -1 else w[12]
            if g0 + g1 + g2 + g4 <= 0:
                raise TableError(f"{where}: weave {code} has no nozzles")
            feed_word(w[4], f"weave {code} band 1")
            feed_word(w[6], f"weave {code} band 2", allow_minus1=True)
            feed_word(w[8], f"weave {code} band 3")
            for m in (w[5], w[7], w[9]):
                if m != -1 and m not in masks:
                    raise TableError(f"weave {code}: mask sequence {m} missing")
            P = w[11] if w[11] > 0 else (1 if g0 == 0 or g1 < g0 else g1 // g0 + 1)
            if P > 2 and w[7] == -1:
                raise TableError(f"weave {code}: {P} passes per row need a mask sequence")
            if P * interleave * 2 > 254:
                raise TableError(f"weave {code}: {P} x {interleave} passes exceed the precomputed rows")
            if w[6] >= 0 and any(f < 0 for f in feeds[w[6]]):
                raise TableError(f"weave {code}: negative feed")
    for name in ("seq101", "seq102", "seq109"):
        for key, values in t[name].items():
            if not values:
                raise TableError(f"{name} entry {key} is empty")
    for row in t["rows105"]:
        if row[4] != -1:
            raise TableError("extended-page band rows must not name a feed sequence")


def band_sets(words):
    """Weave code -> its band rows, read as the engine reads table 106."""
    sets, at = {}, 0
    while at < len(words):
        code, count, length = words[at:at + 3]
        if count != 6 or length < 13:
            raise TableError(f"band set {code}: six bands of at least 13 words expected")
        rows = [words[at + 3 + b * length:at + 3 + (b + 1) * length] for b in range(count)]
        if any(len(r) != length for r in rows):
            raise TableError(f"band set {code}: rows end early")
        sets[code] = rows
        at += 3 + count * length
    return sets


def build(sections):
    t = {"heads": {}, "bandsets": {}}
    out = {}
    for sec in sections:
        kind, args = sec["kind"], sec["args"]
        if kind == "items" or kind == "options":
            values = plain_rows(sec)[0]
            words = [len(values)] + values
            t[args[0]] = words
            out[args[0]] = words
        elif kind == "heads":
            rows = plain_rows(sec)
            for table_id in args:
                t["heads"][table_id] = rows
                out[table_id] = [len(rows)] + [w for r in rows for w in r]
        elif kind == "weaves":
            length = row_length(sec, 21)
            rows = keyed(sec)
            unused = rows.pop("unused")
            if any(len(r) != length for r in [unused] + list(rows.values())):
                raise TableError(f"weave rows must hold {length} words")
            words = [length]
            for code in range(max(rows) + 1):
                words += rows.get(code, unused)
            t[1] = words
            out[1] = words
        elif kind == "sequences":
            entries = keyed(sec)
            t[f"seq{args[0]}"] = entries
            words = [len(entries)]
            for key, values in entries.items():
                words += [key, len(values)] + values
            out[args[0]] = words
        elif kind == "rows":
            length = row_length(sec, 10)
            rows = plain_rows(sec)
            if any(len(r) != length for r in rows):
                raise TableError(f"table {args[0]}: rows must hold {length} words")
            t[f"rows{args[0]}"] = rows
            out[args[0]] = [length] + [w for r in rows for w in r]
        elif kind == "bandsets":
            words = [w for s in plain_rows(sec) for w in s]
            t["bandsets"] = band_sets(words)
            out[args[0]] = words + [-1]
        elif kind == "columns":
            out[args[0]] = column_table(args[1])
        else:
            raise TableError(f"unknown section {kind}")
    check_model(t)
    return out


def main():
    source, outdir = sys.argv[1:3]
    try:
        tables = build(parse(source))
    except TableError as e:
        print(f"gentables: {e}", file=sys.stderr)
        return 1
    os.makedirs(outdir, exist_ok=True)
    rc = []
    for table_id in sorted(tables):
        words = [check_word(w, f"table {table_id}") & 0xFFFF for w in tables[table_id]]
        name = f"table{table_id}.bin"
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(struct.pack(f"<{len(words)}H", *words))
        rtype = SHARED_TYPE if table_id < 1000 else MODEL_TYPE
        rc.append(f'{table_id} {rtype} "{name}"')
    with open(os.path.join(outdir, "tables.rc"), "w") as f:
        f.write("\n".join(rc) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
