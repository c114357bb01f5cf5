#!/usr/bin/env python3
"""Builds a model configuration file from its readable TOML source.

    cfggen.py -o OUT.CFG BASE.toml [OVERLAY.toml ...]

Overlays are applied in order: tables merge key by key; records of an array
merge by their "key" (a new key appends, "remove = true" drops the record,
"before = KEY" places a new one); a flag list whose names all start with
"+" or "-" edits the list it overlays instead of replacing it.

A source whose records do not fit the format tables is refused with a
message naming the file, record and field, and exit status 1."""

import argparse
import math
import re
import struct
import sys
import tomllib
from pathlib import Path

import cfgformat as fmt


class SourceError(Exception):
    pass


# ---------------------------------------------------------------- overlays

def _is_flag_edit(value):
    return (isinstance(value, list) and value and all(isinstance(v, str) and v[:1] in "+-" for v in value))


def _edit_flags(base, edits, where):
    names = list(base or [])
    for e in edits:
        name = e[1:]
        if e[0] == "+":
            if name not in names:
                names.append(name)
        elif name in names:
            names.remove(name)
        else:
            raise SourceError(f"{where}: cannot remove '{name}', it is not set")
    return names


def _merge_records(base, overlay, where):
    out = [dict(r) for r in base]
    for rec in overlay:
        key = rec.get("key")
        if key is None:
            raise SourceError(f"{where}: an overlay record needs a key")
        index = next((i for i, r in enumerate(out) if r.get("key") == key), None)
        if rec.get("remove"):
            if index is None:
                raise SourceError(f"{where}: no record '{key}' to remove")
            del out[index]
            continue
        if index is not None:
            out[index] = merge(out[index], {k: v for k, v in rec.items() if k != "before"}, f"{where}.{key}")
            continue
        rec = dict(rec)
        before = rec.pop("before", None)
        if before is None:
            out.append(rec)
        else:
            at = next((i for i, r in enumerate(out) if r.get("key") == before), None)
            if at is None:
                raise SourceError(f"{where}.{key}: no record '{before}' to insert before")
            out.insert(at, rec)
    return out


def merge(base, overlay, where="source"):
    out = dict(base)
    for k, v in overlay.items():
        b = out.get(k)
        if isinstance(v, dict) and isinstance(b, dict):
            out[k] = merge(b, v, f"{where}.{k}")
        elif isinstance(v, list) and v and all(isinstance(r, dict) for r in v) and (b is None or isinstance(b, list)):
            out[k] = _merge_records(b or [], v, f"{where}.{k}")
        elif _is_flag_edit(v):
            out[k] = _edit_flags(b, v, f"{where}.{k}")
        else:
            out[k] = v
    return out


def load_sources(paths):
    merged = {}
    for path in paths:
        try:
            with open(path, "rb") as f:
                data = tomllib.load(f)
        except (OSError, UnicodeDecodeError, tomllib.TOMLDecodeError) as e:
            raise SourceError(f"{path}: {e}") from None
        for name, records in data.items():
            if isinstance(records, list):
                keys = [r.get("key") for r in records if isinstance(r, dict) and "key" in r]
                twice = {k for k in keys if keys.count(k) > 1}
                if twice:
                    raise SourceError(f"{Path(path).name}: {name}.{sorted(twice)[0]}: the key is used twice")
        merged = merge(merged, data, Path(path).name)
    return merged


# ---------------------------------------------------------------- values

_LENGTH = re.compile(r"^\s*(-?\d+(?:\.\d+)?)\s*(mm|in)\s*$")


def _length(value, unit_per_inch, where):
    if isinstance(value, int) and not isinstance(value, bool):
        return value
    if isinstance(value, str):
        m = _LENGTH.match(value)
        if m:
            inches = float(m.group(1)) / (25.4 if m.group(2) == "mm" else 1.0)
            return int(math.floor(inches * unit_per_inch + 0.5))
    raise SourceError(f"{where}: expected a length such as 210mm, 8.5in or a whole number")


def _check_range(value, ctype, where, allowed=None):
    size, code = fmt.TYPES[ctype]
    if code.isupper():
        lo, hi = 0, (1 << (8 * size)) - 1
    else:
        lo, hi = -(1 << (8 * size - 1)), (1 << (8 * size - 1)) - 1
    if allowed:
        lo, hi = max(lo, allowed[0]), min(hi, allowed[1])
    if not isinstance(value, int) or isinstance(value, bool) or not lo <= value <= hi:
        raise SourceError(f"{where}: {value!r} does not fit ({lo} to {hi})")
    return value


class Model:
    """The merged source, checked against the format tables."""

    def __init__(self, source):
        self.src = source
        known = {"model", "info", "variant", "items", "item_a", "item_b", "item_c", "lfp", "roll", *fmt.DAT_ORDER}
        for k in source:
            if k not in known:
                raise SourceError(f"unknown table [{k}]")
        self.tables = {t: self._records(t) for t in fmt.DAT_ORDER}
        self.sources = [r["key"] for r in self.tables["source"]]
        if len(self.sources) > 16:
            raise SourceError("source: at most 16 paper sources fit a source mask")
        self.margins = [r["key"] for r in self.tables["margin"]]
        self.media_ids = [r.get("id") for r in self.tables["media"]]
        self.items = {g: self._records(g) for g in ("item_a", "item_b", "item_c")}
        self.variants = self._records("variant")
        self.rolls = self._records("roll")
        if self.rolls and "lfp" not in source:
            raise SourceError("roll: roll records need an [lfp] table")

    def _records(self, name):
        records = self.src.get(name, [])
        if not isinstance(records, list):
            raise SourceError(f"{name}: expected an array of records ([[{name}]])")
        seen = set()
        for i, r in enumerate(records):
            key = r.get("key")
            if not isinstance(key, str) or not key:
                raise SourceError(f"{name}[{i}]: every record needs a key")
            if key in seen:
                raise SourceError(f"{name}.{key}: the key is used twice")
            seen.add(key)
        return records

    # -- field encoding

    def value(self, field, raw, where):
        kind = field["kind"]
        ctype = field["ctype"]
        if kind.startswith("flags:"):
            names = fmt.FLAG_SETS[kind[6:]]
            if not isinstance(raw, list):
                raise SourceError(f"{where}: expected a list of flag names")
            v = 0
            for n in raw:
                if n not in names:
                    raise SourceError(f"{where}: unknown flag '{n}' (known: {', '.join(sorted(names))})")
                v |= names[n]
            return v
        if kind == "sources":
            if not isinstance(raw, list):
                raise SourceError(f"{where}: expected a list of source keys")
            v = 0
            for n in raw:
                key, _, part = str(n).partition(".")
                if key not in self.sources or part not in ("", "upper", "both"):
                    raise SourceError(f"{where}: unknown source '{n}'")
                s = self.sources.index(key)
                v |= {"": 1, "upper": 2, "both": 3}[part] << (2 * s)
            return v
        if kind == "len360":
            return _check_range(_length(raw, 360, where), ctype, where)
        if kind == "mm10":
            return _check_range(_length(raw, 254, where), ctype, where)
        if kind == "margin":
            if raw not in self.margins:
                raise SourceError(f"{where}: unknown margin set '{raw}'")
            return self.margins.index(raw)
        if kind == "choice":
            _check_range(raw, "u8", where, (0, 4))
            return raw + 1
        if kind == "pair16":
            if not (isinstance(raw, list) and len(raw) == 2):
                raise SourceError(f"{where}: expected [x, y]")
            x, y = (_check_range(v, "u16", where) for v in raw)
            return x | (y << 16)
        if kind == "media_id":
            if raw not in self.media_ids:
                raise SourceError(f"{where}: no media record has id {raw}")
            return _check_range(raw, ctype, where)
        if kind == "keyword":
            count = len(self.tables["keyword"])
            if not isinstance(raw, int) or not 0 <= raw < count:
                raise SourceError(f"{where}: key word {raw!r} is not in the key-word table (0 to {count - 1})")
            return raw
        return _check_range(raw, ctype, where, field.get("range"))

    def pack_field(self, buf, field, raw, where):
        size, code = fmt.TYPES[field["ctype"]]
        if field["kind"] == "list":
            if not isinstance(raw, list) or len(raw) > field["count"]:
                raise SourceError(f"{where}: expected a list of at most {field['count']} values")
            for i, v in enumerate(raw):
                struct.pack_into("<" + code, buf, field["offset"] + i * size, _check_range(v, field["ctype"], f"{where}[{i}]"))
            return
        struct.pack_into("<" + code, buf, field["offset"], self.value(field, raw, where))

    def pack_record(self, table, record, where):
        spec = fmt.TABLES[table]
        buf = bytearray(spec["size"])
        for field in spec["fields"]:
            name = field["name"]
            prefix, _, sub = name.rpartition(".")
            holder = record.get(prefix, {}) if prefix else record
            if not isinstance(holder, dict):
                raise SourceError(f"{where}.{prefix}: expected a table")
            if sub not in holder:
                if field.get("required"):
                    raise SourceError(f"{where}: missing field '{name}'")
                continue
            self.pack_field(buf, field, holder[sub], f"{where}.{name}")
        allowed = {f["name"].rpartition(".")[0] or f["name"] for f in spec["fields"]} | {"key", "before"}
        for k, v in record.items():
            if k not in allowed:
                raise SourceError(f"{where}: unknown field '{k}'")
            if isinstance(v, dict):
                subs = {f["name"].rpartition(".")[2] for f in spec["fields"] if f["name"].startswith(k + ".")}
                for s in v:
                    if s not in subs:
                        raise SourceError(f"{where}.{k}: unknown field '{s}'")
        return bytes(buf)

    # -- cross checks that the format tables imply

    def check_references(self):
        modes = {(r.get("media_id"), r.get("id")) for r in self.tables["printmode"]}
        for r in self.tables["printmode"]:
            for f in ("color_id", "mono_id", "kind2_id", "alt_id"):
                if f in r and (r["media_id"], r[f]) not in modes:
                    raise SourceError(f"printmode.{r['key']}.{f}: no print mode {r[f]} for media {r['media_id']}")
        for group, records in self.items.items():
            for r in records:
                if "print_mode_id" in r and (r.get("media_id"), r["print_mode_id"]) not in modes:
                    raise SourceError(f"{group}.{r['key']}: no print mode {r['print_mode_id']} "
                                      f"for media {r.get('media_id')}")

    # -- the file

    def info_block(self):
        info = dict(self.src.get("info", {}))
        block = bytearray(fmt.INFO_SIZE)
        struct.pack_into("<H", block, 2, fmt.VERSION)
        spec = {f["name"]: f for f in fmt.INFO_FIELDS}
        special = {"variant_bytes", "wide_variant_count", "flags36"}
        for k in info:
            if k not in spec and k not in special:
                raise SourceError(f"info: unknown field '{k}'")
        for name, field in spec.items():
            if name not in info:
                continue
            self.pack_field(block, field, info[name], f"info.{name}")
        # Word 36: the variant byte count and its flags.
        count = _check_range(info.get("variant_bytes", 0), "u8", "info.variant_bytes", (0, 16))
        word36 = self.value(dict(kind="flags:model_variant_word", ctype="u32"), info.get("flags36", []), "info.flags36")
        if info.get("wide_variant_count"):
            word36 |= 0x8000 | (count << 24)
        else:
            word36 |= count
        struct.pack_into("<I", block, 36, word36)
        n = len(self.variants)
        for f in ("own_variant", "default_variant"):
            if info.get(f, 0) >= max(n, 1):
                raise SourceError(f"info.{f}: {info[f]} is not an entry of the variant table ({n} entries)")
        mask = info.get("variant_mask", 0)
        if mask >> count:
            raise SourceError(f"info.variant_mask: selects id bytes beyond the {count} variant bytes")
        struct.pack_into("<H", block, 44, n)
        for i, t in enumerate(fmt.DAT_ORDER):
            struct.pack_into("<H", block, 46 + 2 * i, _check_range(len(self.tables[t]), "u16", f"{t} count"))
        return bytes(block)

    def variant_table(self):
        out = bytearray()
        for r in self.variants:
            where = f"variant.{r['key']}"
            for k in r:
                if k not in ("key", "number", "model_key"):
                    raise SourceError(f"{where}: unknown field '{k}'")
            entry = bytearray(fmt.VARIANT_SIZE)
            struct.pack_into("<H", entry, 0, _check_range(r.get("number", 0), "u16", f"{where}.number"))
            key = r.get("model_key", [])
            if not isinstance(key, list) or len(key) > fmt.VARIANT_KEY_SIZE:
                raise SourceError(f"{where}.model_key: expected at most 16 byte values")
            for i, b in enumerate(key):
                entry[8 + i] = _check_range(b, "u8", f"{where}.model_key[{i}]")
            out += entry
        return bytes(out)

    def item_part(self):
        items = self.src.get("items", {})
        for k in items:
            if k not in ("user_settings", "user_papers"):
                raise SourceError(f"items: unknown field '{k}'")
        head = bytearray(fmt.ITEM_DESCRIPTOR_SIZE)
        counts = [len(self.items["item_a"]), len(self.items["item_b"]), len(self.items["item_c"]),
                  items.get("user_settings", 0), items.get("user_papers", 0)]
        struct.pack_into("<H", head, 0, fmt.VERSION)
        for i, c in enumerate(counts):
            struct.pack_into("<H", head, 2 + 2 * i, _check_range(c, "u16", "items count"))
        if sum(counts[:4]) > 0xFFFF:
            raise SourceError("items: the groups and user settings together exceed 65535 records")
        body = b"".join(self.pack_record("item", r, f"{g}.{r['key']}")
                        for g in ("item_a", "item_b", "item_c") for r in self.items[g])
        return bytes(head) + body

    def lfp_part(self):
        if "lfp" not in self.src:
            return b""
        lfp = self.src["lfp"]
        for k in lfp:
            if k not in ("word2", "flags"):
                raise SourceError(f"lfp: unknown field '{k}'")
        head = struct.pack("<HHIH6x", fmt.LFP_HEADER_SIZE, _check_range(lfp.get("word2", 0), "u16", "lfp.word2"),
                           _check_range(lfp.get("flags", 0), "u32", "lfp.flags"),
                           _check_range(len(self.rolls), "u16", "roll count"))
        return head + b"".join(self.pack_record("roll", r, f"roll.{r['key']}") for r in self.rolls)

    def build(self):
        self.check_references()
        info = self.info_block()
        variants = self.variant_table()
        dat = b"".join(self.pack_record(t, r, f"{t}.{r['key']}") for t in fmt.DAT_ORDER for r in self.tables[t])
        items = self.item_part()
        lfp = self.lfp_part()
        info_at = fmt.HEADER_SIZE
        item_at = info_at + len(info) + len(variants) + len(dat)
        lfp_at = item_at + len(items) if lfp else 0
        header = struct.pack("<4xIII", info_at, item_at, lfp_at)
        return header + info + variants + dat + items + lfp


def variant_suffix(source, index):
    """The file-name suffix of a variant entry: the selected id bytes in hex."""
    info = source.get("info", {})
    key = source.get("variant", [])[index].get("model_key", [])
    key = list(key) + [0] * (16 - len(key))
    mask = info.get("variant_mask", 0)
    return "".join(f"{key[i]:02X}" for i in range(info.get("variant_bytes", 0)) if mask >> i & 1)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("-o", "--output", help="binary file to write")
    p.add_argument("--suffix", type=int, metavar="INDEX",
                   help="print the file-name suffix of variant INDEX instead of building")
    p.add_argument("sources", nargs="+", help="base source, then overlays")
    a = p.parse_args(argv)
    try:
        source = load_sources(a.sources)
        if a.suffix is not None:
            print(variant_suffix(source, a.suffix))
            return 0
        data = Model(source).build()
    except SourceError as e:
        print(f"cfggen: {e}", file=sys.stderr)
        return 1
    if not a.output:
        print("cfggen: no output file given (-o)", file=sys.stderr)
        return 2
    Path(a.output).parent.mkdir(parents=True, exist_ok=True)
    Path(a.output).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
