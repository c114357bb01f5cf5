"""The layer check over small trees made for each case, and over the tree."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

ROOT = os.environ["QZ_SOURCE_ROOT"]
loader = importlib.machinery.SourceFileLoader("check_layers", os.path.join(ROOT, "scripts", "check-layers"))
spec = importlib.util.spec_from_loader("check_layers", loader)
check_layers = importlib.util.module_from_spec(spec)
loader.exec_module(check_layers)

TABLE = """
base:
modeldata: base
settings:  modeldata
status:    base
status/ui: status
tools:     *
"""


def make_tree(files, table=TABLE):
    folder = tempfile.TemporaryDirectory()
    for path, text in {"cmake/layers.txt": table, **files}.items():
        full = os.path.join(folder.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    return folder


class LayerCheck(unittest.TestCase):
    def faults(self, files, table=TABLE):
        with make_tree(files, table) as root:
            return check_layers.check(root)

    def test_the_tree_keeps_its_layers(self):
        self.assertEqual(check_layers.check(ROOT), [])

    def test_includes_down_and_beside_pass(self):
        self.assertEqual(self.faults({
            "base/Text.h": "",
            "modeldata/Store.h": '#include "base/Text.h"\n',
            "settings/Data.cpp": '#include "modeldata/Store.h"\n#include "base/Text.h"\n#include "Data.h"\n',
            "settings/Data.h": "",
            "status/ui/View.cpp": '#include "status/Core.h"\n',
            "status/Core.h": "",
            "tools/main.cpp": '#include "settings/Data.h"\n#include "status/ui/View.h"\n',
        }), [])

    def test_includes_that_point_up_or_across_fail(self):
        cases = {
            "an include of a unit above": ("base/Text.cpp", '#include "settings/Data.h"\n',
                                           "base/Text.cpp:1: base may not include settings/Data.h (settings)"),
            "an include across": ("modeldata/Store.cpp", '\n#include "status/Core.h"\n',
                                  "modeldata/Store.cpp:2: modeldata may not include status/Core.h (status)"),
            "a folder's own sub-unit above it": ("status/Core.cpp", '#include "status/ui/View.h"\n',
                                                  "status/Core.cpp:1: status may not include status/ui/View.h (status/ui)"),
            "a relative include that climbs": ("base/Text.cpp", '#include "../settings/Data.h"\n',
                                               "base/Text.cpp:1: base may not include settings/Data.h (settings)"),
        }
        for name, (path, text, fault) in cases.items():
            with self.subTest(name):
                files = {path: text, "settings/Data.h": "", "status/Core.h": "", "status/ui/View.h": ""}
                self.assertEqual(self.faults(files), [fault])

    def test_a_folder_without_a_line_fails(self):
        self.assertEqual(self.faults({"stray/Thing.cpp": ""}),
                         ["stray/Thing.cpp: its folder has no line in cmake/layers.txt"])

    def test_a_table_with_a_circle_or_an_unknown_unit_is_refused(self):
        for table, message in (("a: b\nb: a\n", "circle"), ("a: nowhere\n", "unknown unit")):
            with self.subTest(table=table):
                with self.assertRaises(SystemExit) as raised:
                    self.faults({}, table)
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
