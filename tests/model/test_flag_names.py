"""The driver library names the model's flag bits as the generator does:
every named bit and field of the format tables has its constant in the
library's header, with the same value, and the header names nothing else."""

import re
import unittest
from pathlib import Path

import cfgformat as fmt

HEADER = Path(__file__).resolve().parents[2] / "modeldata" / "CfgDatFlags.h"


def constant_name(name):
    return "k" + "".join(part[:1].upper() + part[1:] for part in name.split("_"))


def header_flags(text):
    """{namespace: {constant: value}} of the header."""
    flags = {}
    current = None
    for line in text.splitlines():
        opened = re.match(r"namespace (\w+) \{", line)
        if opened and opened.group(1) != "cfgflags":
            current = flags.setdefault(opened.group(1), {})
            continue
        if re.match(r"\}  // namespace (\w+)", line):
            current = None
            continue
        constant = re.match(r"constexpr DWORD (k\w+) = (0x[0-9a-fA-F]+|\d+);", line)
        if constant:
            if current is None:
                raise AssertionError(f"constant outside a flag word: {line}")
            current[constant.group(1)] = int(constant.group(2), 0)
    return flags


class FlagNames(unittest.TestCase):
    def test_header_and_format_tables_agree(self):
        flags = header_flags(HEADER.read_text())
        expected = {
            word: {constant_name(n): v for n, v in bits.items() if not n.startswith("bit_")}
            for word, bits in fmt.FLAG_SETS.items()
        }
        for word, fields in fmt.FLAG_FIELDS.items():
            expected.setdefault(word, {}).update({constant_name(n): v for n, v in fields.items()})
        expected = {word: bits for word, bits in expected.items() if bits}
        self.assertEqual(flags, expected)

    def test_fields_lie_over_unnamed_bits(self):
        for word, fields in fmt.FLAG_FIELDS.items():
            for field, mask in fields.items():
                for name, value in fmt.FLAG_SETS[word].items():
                    if not name.startswith("bit_"):
                        self.assertEqual(value & mask, 0, f"{word}.{field} covers {name}")


if __name__ == "__main__":
    unittest.main()
