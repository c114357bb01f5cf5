"""Tests of the model-file generator: container layout, field encodings,
overlays and the sources it must refuse."""

import os
import struct
import tempfile
import textwrap
import unittest
from pathlib import Path

import cfgformat as fmt
import cfggen

DEMO = Path(os.environ.get("QZ_MODEL_SOURCES", Path(__file__).resolve().parents[2] / "model" / "demo"))

# The smallest source that fills every table the checks look at.
MINIMAL = """
[info]
variant_bytes = 2
variant_mask = 0x2
[[variant]]
key = "v0"
number = 1
model_key = [0x00, 0x0F, 0xA5]
[[margin]]
key = "m"
left = 1
top = 2
right = 3
bottom = 4
[[source]]
key = "s0"
id = 7
[[source]]
key = "s1"
id = 259
[[paper]]
key = "p"
id = 9
width = "210mm"
length = "297mm"
sources = ["s0", "s1.upper"]
margin = "m"
[[keyword]]
key = "k"
kind = 0
[[media]]
key = "plain"
id = 1
[[printmode]]
key = "pm"
id = 1
media_id = 1
resolution = [720, 360]
[[item_a]]
key = "i"
id = 1
print_mode_id = 1
media_id = 1
"""


def build(*texts):
    """Builds from source texts (base first); returns the file bytes."""
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for i, t in enumerate(texts):
            p = Path(d) / f"s{i}.toml"
            p.write_text(textwrap.dedent(t))
            paths.append(p)
        return cfggen.Model(cfggen.load_sources(paths)).build()


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


class Container(unittest.TestCase):
    def test_offsets_and_counts_follow_the_layout(self):
        data = build(MINIMAL)
        info, items, lfp = u32(data, 4), u32(data, 8), u32(data, 12)
        self.assertEqual(info, 16)
        self.assertEqual(lfp, 0)
        self.assertEqual(u16(data, info + 2), 0x0710)
        self.assertEqual(u16(data, info + 44), 1)
        counts = [u16(data, info + 46 + 2 * i) for i in range(8)]
        self.assertEqual(counts, [1, 1, 2, 0, 1, 1, 0, 1])
        dat_size = sum(c * fmt.TABLES[t]["size"] for c, t in zip(counts, fmt.DAT_ORDER))
        self.assertEqual(dat_size, (7 * 1 + 2 * 1 + 8 * 2 + 1 + 6 * 1 + 30 * 1) * 8)
        self.assertEqual(items, info + 128 + 32 + dat_size)
        self.assertEqual(u16(data, items), 0x0710)
        self.assertEqual([u16(data, items + 2 + 2 * i) for i in range(5)], [1, 0, 0, 0, 0])
        self.assertEqual(len(data), items + 16 + 128)

    def test_variant_entry_and_word36(self):
        data = build(MINIMAL)
        entry = 16 + 128
        self.assertEqual(u16(data, entry), 1)
        self.assertEqual(data[entry + 8:entry + 24], bytes([0x00, 0x0F, 0xA5]) + bytes(13))
        self.assertEqual(u32(data, 16 + 36), 2)
        wide = build(MINIMAL, "[info]\nwide_variant_count = true\nvariant_bytes = 4\nflags36 = ['variant_info_two']\n")
        self.assertEqual(u32(wide, 16 + 36), 0x04000000 | 0x8000 | 0x4000)

    def test_lfp_part_comes_last(self):
        data = build(MINIMAL, """
            [lfp]
            word2 = 5
            flags = 0x30
            [[roll]]
            key = "r1"
            printable_width = 3600
            [[roll]]
            key = "r2"
            value0 = 2
            printable_width = "10in"
        """)
        lfp = u32(data, 12)
        self.assertEqual(lfp, u32(data, 8) + 16 + 128)
        self.assertEqual(struct.unpack_from("<HHIH", data, lfp), (16, 5, 0x30, 2))
        self.assertEqual(struct.unpack_from("<HHi", data, lfp + 16), (0, 0, 3600))
        self.assertEqual(struct.unpack_from("<HHi", data, lfp + 32), (2, 0, 3600))
        self.assertEqual(len(data), lfp + 48)


class Fields(unittest.TestCase):
    def record(self, data, table, index):
        info = 16
        counts = [u16(data, info + 46 + 2 * i) for i in range(8)]
        at = info + 128 + 32 * u16(data, info + 44)
        for t, c in zip(fmt.DAT_ORDER, counts):
            if t == table:
                return at + index * fmt.TABLES[t]["size"]
            at += c * fmt.TABLES[t]["size"]
        raise KeyError(table)

    def test_paper_encoding(self):
        data = build(MINIMAL)
        p = self.record(data, "paper", 0)
        self.assertEqual(struct.unpack_from("<hhHHii", data, p), (9, 0, 0, 0, 2976, 4209))
        self.assertEqual(u32(data, p + 16), 0b1001)  # plain bit of s0, upper bit of s1
        self.assertEqual(u32(data, p + 24), 0)  # no margin choice
        m = self.record(data, "margin", 0)
        self.assertEqual(struct.unpack_from("<iiii", data, m), (1, 2, 3, 4))

    def test_units_choice_and_pairs(self):
        data = build(MINIMAL, """
            [[source]]
            key = "s0"
            max_width = "215.9mm"
            min_length = "5in"
            flags_a = ["duplex", "borderless"]
            [[paper]]
            key = "p"
            margin_choice = 4
            locale = ["metric_default", "inch_default"]
        """)
        s = self.record(data, "source", 0)
        self.assertEqual(u32(data, s + 32), 2159)
        self.assertEqual(u32(data, s + 44), 1270)
        self.assertEqual(u32(data, s + 8), 0x100000 | 0x400000)
        p = self.record(data, "paper", 0)
        self.assertEqual(u32(data, p + 24), 5)
        self.assertEqual(u16(data, p + 4), 3)
        pm = self.record(data, "printmode", 0)
        self.assertEqual(u32(data, pm + 32), 720 | (360 << 16))

    def test_print_mode_blocks_land_at_their_offsets(self):
        data = build(MINIMAL, """
            [[printmode]]
            key = "pm"
            [printmode.color]
            kinds = ["kind1", "default_kind1"]
            render60 = 7
            [printmode.mono]
            correction_method7 = -3
            [printmode.kind2]
            render48 = 9
        """)
        pm = self.record(data, "printmode", 0)
        self.assertEqual(u16(data, pm + 96), 0x22)
        self.assertEqual(u32(data, pm + 116), 7)
        self.assertEqual(struct.unpack_from("<h", data, pm + 152)[0], -3)
        self.assertEqual(u32(data, pm + 232), 9)

    def test_item_lists_fill_the_settings_block(self):
        data = build(MINIMAL, """
            [[item_a]]
            key = "i"
            adjust = [-25, 25]
            option_bytes = [1, 2, 3]
            flags = ["hidden", "preferred"]
            sources = ["s1.both"]
        """)
        item = u32(data, 8) + 16
        self.assertEqual(struct.unpack_from("<hh", data, item + 44), (-25, 25))
        self.assertEqual(data[item + 80:item + 84], bytes([1, 2, 3, 0]))
        self.assertEqual(u32(data, item + 108), 0x10100)
        self.assertEqual(u32(data, item + 96), 0b1100)


class Overlays(unittest.TestCase):
    def test_flag_edits_and_record_merge(self):
        merged = cfggen.merge(
            {"info": {"flags20": ["margin_choice", "two_groups"]}, "paper": [{"key": "a", "id": 1}, {"key": "b", "id": 2}]},
            {"info": {"flags20": ["-two_groups", "+duplex_kind1"]},
             "paper": [{"key": "b", "id": 5}, {"key": "c", "id": 3, "before": "a"}, {"key": "a", "remove": True}]})
        self.assertEqual(merged["info"]["flags20"], ["margin_choice", "duplex_kind1"])
        self.assertEqual([(p["key"], p["id"]) for p in merged["paper"]], [("c", 3), ("b", 5)])

    def test_plain_flag_list_replaces(self):
        merged = cfggen.merge({"info": {"flags20": ["margin_choice"]}}, {"info": {"flags20": ["two_groups"]}})
        self.assertEqual(merged["info"]["flags20"], ["two_groups"])

    def test_bad_edits_are_refused(self):
        cases = [
            ({"info": {"f": ["a"]}}, {"info": {"f": ["-b"]}}),
            ({"paper": [{"key": "a"}]}, {"paper": [{"key": "z", "remove": True}]}),
            ({"paper": [{"key": "a"}]}, {"paper": [{"key": "z", "before": "y"}]}),
            ({"paper": [{"key": "a"}]}, {"paper": [{"id": 3}]}),
        ]
        for base, overlay in cases:
            with self.subTest(overlay=overlay), self.assertRaises(cfggen.SourceError):
                cfggen.merge(base, overlay)


class Refusals(unittest.TestCase):
    CASES = {
        "unknown table": "[[papers]]\nkey = 'x'\n",
        "unknown field": "[[paper]]\nkey = 'p'\ncolour = 1\n",
        "unknown block field": "[[printmode]]\nkey = 'pm'\n[printmode.color]\nshade = 1\n",
        "unknown info field": "[info]\nflags21 = []\n",
        "unknown flag": "[[paper]]\nkey = 'p'\nflags = ['glossy']\n",
        "flag word not a list": "[[paper]]\nkey = 'p'\nflags = 16\n",
        "unknown source": "[[paper]]\nkey = 'p'\nsources = ['tray']\n",
        "unknown source part": "[[paper]]\nkey = 'p'\nsources = ['s0.lower']\n",
        "unknown margin": "[[paper]]\nkey = 'p'\nmargin = 'wide'\n",
        "value too large": "[[paper]]\nkey = 'p'\nid = 40000\n",
        "negative unsigned": "[[paper]]\nkey = 'p'\nkind = -1\n",
        "option above 3": "[[paper]]\nkey = 'p'\noption = 4\n",
        "margin choice above 4": "[[paper]]\nkey = 'p'\nmargin_choice = 5\n",
        "bad length": "[[paper]]\nkey = 'p'\nwidth = '21cm'\n",
        "missing required": "[[paper]]\nkey = 'q'\nid = 1\nwidth = 10\n",
        "record without key": "[[keyword]]\nkind = 1\n",
        "key used twice": "[[keyword]]\nkey = 'k'\nkind = 1\n[[keyword]]\nkey = 'k2'\nkind = 1\n[[keyword]]\nkey = 'k2'\nkind = 1\n",
        "print mode of unknown media": "[[printmode]]\nkey = 'pm'\nmedia_id = 2\n",
        "companion not in table": "[[printmode]]\nkey = 'pm'\nmono_id = 3\n",
        "item names no print mode": "[[item_a]]\nkey = 'i'\nprint_mode_id = 5\n",
        "key word beyond table": "[[printmode]]\nkey = 'pm'\nkeyword = 1\n",
        "variant index beyond table": "[info]\ndefault_variant = 1\n",
        "mask beyond variant bytes": "[info]\nvariant_mask = 0x4\n",
        "too many variant bytes": "[info]\nvariant_bytes = 17\nvariant_mask = 0\n",
        "model key too long": "[[variant]]\nkey = 'v0'\nmodel_key = [" + ", ".join(["1"] * 17) + "]\n",
        "adjust list too long": "[[item_a]]\nkey = 'i'\nadjust = [" + ", ".join(["0"] * 14) + "]\n",
        "colour mode above 2": "[[item_a]]\nkey = 'i'\ncolor_mode = 3\n",
        "roll without lfp": "[[roll]]\nkey = 'r'\nprintable_width = 1\n",
        "too many sources": "".join(f"[[source]]\nkey = 'x{i}'\nid = {300 + i}\n" for i in range(15)),
        "unknown items field": "[items]\nuser_sets = 1\n",
    }

    def test_each_bad_source_is_refused(self):
        for name, overlay in self.CASES.items():
            with self.subTest(name), self.assertRaises(cfggen.SourceError):
                build(MINIMAL, overlay)

    def test_command_line_reports_and_fails(self):
        with tempfile.TemporaryDirectory() as d:
            bad = Path(d) / "bad.toml"
            bad.write_text(MINIMAL + "[[media]]\nkey = 'm2'\nid = 'x'\n")
            out = Path(d) / "out.cfg"
            self.assertEqual(cfggen.main(["-o", str(out), str(bad)]), 1)
            self.assertFalse(out.exists())
            self.assertEqual(cfggen.main(["-o", str(out), str(Path(d) / "missing.toml")]), 1)


class DemoModel(unittest.TestCase):
    """The shipped sources build, and hold what the README promises."""

    def model(self, *overlays):
        return cfggen.Model(cfggen.load_sources([DEMO / "base.toml", *(DEMO / o for o in overlays)]))

    # A scenario that names another one's records is built over it.
    OVER = {"pic-cutter.toml": ("scenarios/color-presets.toml", "scenarios/pic-rules.toml"),
            "roll-extension.toml": ("scenarios/roll.toml",), "roll-noflag.toml": ("scenarios/roll.toml",),
            "pic-printing-5.toml": ("scenarios/pic-printing.toml",),
            "pic-sources.toml": ("scenarios/borderless-extension.toml",),
            "vxdd-sources.toml": ("scenarios/borderless-extension.toml",)}

    def test_every_variant_and_scenario_builds(self):
        for overlays in [(), ("demo-plus.toml",),
                         *((*self.OVER.get(s, ()), f"scenarios/{s}") for s in os.listdir(DEMO / "scenarios"))]:
            with self.subTest(overlays):
                self.assertGreater(len(self.model(*overlays).build()), 0)

    def test_demo_contents(self):
        m = self.model()
        self.assertGreaterEqual(len(m.tables["paper"]), 5)
        self.assertEqual(len(m.tables["margin"]), 3)
        self.assertEqual(len(m.tables["media"]), 3)
        borderless = [s for s in m.tables["source"] if "borderless" in s.get("flags_a", [])]
        self.assertEqual(len(m.tables["source"]) - len(borderless), 3)
        self.assertEqual(len(borderless), 1)
        self.assertTrue(any(p["id"] == 256 for p in m.tables["paper"]))
        for media in m.tables["media"]:
            modes = [p for p in m.tables["printmode"] if p["media_id"] == media["id"]]
            kinds = {(tuple(p["color_kinds"]), tuple(p["resolution"])) for p in modes
                     if "hidden" not in p.get("flags2", [])}
            self.assertEqual(len(kinds), 4, media["key"])
        self.assertTrue(any("hidden" in p.get("flags2", []) for p in m.tables["printmode"]))
        self.assertTrue(all(m.items[g] for g in m.items))
        self.assertEqual(len(m.variants), 2)

    def test_variant_suffixes(self):
        source = cfggen.load_sources([DEMO / "base.toml"])
        self.assertEqual([cfggen.variant_suffix(source, i) for i in range(2)], ["051A", "052B"])

    def test_low_bytes_pad_with_zero(self):
        source = cfggen.load_sources([DEMO / "base.toml"])
        source["variant"][0]["model_key"] = [0x00, 0x0F, 0xA5]
        source["info"]["variant_mask"] = 0x7
        self.assertEqual(cfggen.variant_suffix(source, 0), "000FA5")


if __name__ == "__main__":
    unittest.main()
