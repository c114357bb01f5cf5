"""The layer check over small trees made for each case, and over the tree."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

ROOT = os.environ["QZ_SOURCE_ROOT"]
INCLUDE_ROOTS = os.environ.get("QZ_INCLUDE_ROOTS")
loader = importlib.machinery.SourceFileLoader("check_layers", os.path.join(ROOT, "scripts", "check-layers"))
spec = importlib.util.spec_from_loader("check_layers", loader)
check_layers = importlib.util.module_from_spec(spec)
loader.exec_module(check_layers)

TABLE = """
base:
modeldata: base
settings:  modeldata
status:    base
statusui:  status
app:       settings tools/kit
tools:     *
tools/kit: base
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
            "statusui/View.cpp": '#include "status/Core.h"\n',
            "status/Core.h": "",
            "app/Main.cpp": '#include "settings/Data.h"\n#include "tools/kit/Kit.h"\n',
            "tools/kit/Kit.h": '#include "base/Text.h"\n',
            "tools/main.cpp": '#include "settings/Data.h"\n#include "statusui/View.h"\n#include "app/Main.h"\n',
        }), [])

    def test_includes_that_point_up_or_across_fail(self):
        cases = {
            "an include of a unit above": ("base/Text.cpp", '#include "settings/Data.h"\n',
                                           "base/Text.cpp:1: base may not include settings/Data.h (settings)"),
            "an include across": ("modeldata/Store.cpp", '\n#include "status/Core.h"\n',
                                  "modeldata/Store.cpp:2: modeldata may not include status/Core.h (status)"),
            "a helper nested in the tests' folder, a unit above it": (
                "tools/kit/Kit.cpp", '#include "settings/Data.h"\n',
                "tools/kit/Kit.cpp:1: tools/kit may not include settings/Data.h (settings)"),
            "a relative include that climbs": ("base/Text.cpp", '#include "../settings/Data.h"\n',
                                               "base/Text.cpp:1: base may not include settings/Data.h (settings)"),
        }
        for name, (path, text, fault) in cases.items():
            with self.subTest(name):
                files = {path: text, "settings/Data.h": "", "status/Core.h": ""}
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

    def test_a_unit_nests_only_in_a_folder_that_may_use_everything(self):
        self.assertEqual(self.faults({}, TABLE + "status/ui: status\n"),
                         ["cmake/layers.txt: status/ui lies in the folder of status: give it a folder of its own"])

    def test_top_level_folders_that_include_each_other_fail(self):
        # Each include points down, but the folder lib holds a unit below
        # mid and one above it.
        table = "lib/low:\nmid: lib/low\nlib/high: mid\n"
        self.assertEqual(self.faults({
            "lib/low/Low.h": "",
            "mid/Mid.h": '#include "lib/low/Low.h"\n',
            "lib/high/High.cpp": '#include "mid/Mid.h"\n',
        }, table), ["lib and mid include each other: lib/high/High.cpp:1 includes mid/Mid.h, "
                    "mid/Mid.h:1 includes lib/low/Low.h"])

    def test_a_narrow_string_in_a_wide_format_fails(self):
        flagged = "base/Text.cpp:{}: {} reads %s as a narrow string: write %ls"
        cases = {
            "swprintf": ('swprintf(out, 8, L"%s(%s)", a, b);', flagged.format(1, "swprintf")),
            "the standard's own": ('std::swprintf(out, 8, L"[%-4.2s]", a);', flagged.format(1, "swprintf")),
            "a list of arguments": ('vswprintf(out, 8, L"%s", list);', flagged.format(1, "vswprintf")),
            "without a length": ('::snwprintf(out, 8, L"%d %s", n, a);', flagged.format(1, "snwprintf")),
            "a literal on a later line": ('swprintf(out, Size(f(1), 2),\n    L"%d" L"%s", n, a);',
                                          flagged.format(2, "swprintf")),
            "a wide string named": ('swprintf(out, 8, L"%ls %d", a, n);', None),
            "a narrow string named": ('swprintf(out, 8, L"%hs", a);', None),
            "a percent sign": ('swprintf(out, 8, L"%d%%s", n);', None),
            "a narrow literal": ('swprintf(out, 8, L"%ls", Name("%s"));', None),
            "the MS form": ('_snwprintf(out, 8, L"%s", a);', None),
            "the MS form of a list": ('_vsnwprintf(out, 8, L"%s", list);', None),
            "the trace": ('Trace(L"%s\\n", a);', None),
        }
        for name, (code, fault) in cases.items():
            with self.subTest(name):
                self.assertEqual(self.faults({"base/Text.cpp": code + "\n"}), [fault] if fault else [])


    def test_a_library_whose_code_runs_loads_only_through_the_helper(self):
        flagged = ("status/Load.cpp:{}: {} loads a library whose code runs: "
                   "use LoadLibraryByFullPath (base/LibraryLoad.h)")
        cases = {
            "a plain load": ("LoadLibraryW(path);", flagged.format(1, "LoadLibraryW")),
            "the search beside it": ("LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);",
                                     flagged.format(1, "LoadLibraryExW")),
            "the loader's own flags": ("LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);",
                                       flagged.format(1, "LoadLibraryExW")),
            "the global one, narrow": ("h = ::LoadLibraryA(\"QZTOOL64.DLL\");", flagged.format(1, "LoadLibraryA")),
            "over lines": ("m.reset(\n    LoadLibraryExW(\n        path, nullptr, 0));",
                           flagged.format(2, "LoadLibraryExW")),
            "flags in a constant": ("LoadLibraryExW(path, nullptr, kAsData);", flagged.format(1, "LoadLibraryExW")),
            "a system name held in a variable": ("LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);",
                                                 flagged.format(1, "LoadLibraryExW")),
            "a path to the system folder as a literal": (
                'LoadLibraryExW(L"C:\\\\x\\\\y.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);',
                flagged.format(1, "LoadLibraryExW")),
            "the system folder with more": (
                'LoadLibraryExW(L"riched32.dll", nullptr,\n'
                '    LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);',
                flagged.format(1, "LoadLibraryExW")),
            "the helper": ("LoadLibraryByFullPath(path);", None),
            "resources as data": ("LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);", None),
            "resources as an image": (
                "LoadLibraryExW(\n    path, nullptr,\n"
                "    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);", None),
            "a system library by name": (
                'LoadLibraryExW(L"riched32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);', None),
            "in a comment": ("// LoadLibraryW(path) would search\n/* LoadLibraryW(path) */", None),
            "in a text": ('Trace(L"LoadLibrary(%s)", path);', None),
            "a name that only begins alike": ("LoadLibraryOfDriver(trace);", None),
        }
        for name, (code, fault) in cases.items():
            with self.subTest(name):
                self.assertEqual(self.faults({"status/Load.cpp": code + "\n"}), [fault] if fault else [])

    def test_the_helper_and_the_folders_beside_the_product_may_load_as_they_like(self):
        table = TABLE + "standins:\ntests: *\nhost: base\n"
        load = "LoadLibraryW(path);\n"
        self.assertEqual(self.faults({"base/LibraryLoad.cpp": load, "standins/Tool.cpp": load,
                                      "tests/base/LoadTest.cpp": load, "host/Main.cpp": load}, table), [])
        self.assertEqual(self.faults({"base/LibraryLoads.cpp": load}, table),
                         ["base/LibraryLoads.cpp:1: LoadLibraryW loads a library whose code runs: "
                          "use LoadLibraryByFullPath (base/LibraryLoad.h)"])


class TheTreesLayers(unittest.TestCase):
    """The units of the pages, the session and the status window in this
    tree's own table: each may include the unit it is built on, and nothing
    below may include it."""

    def faults(self, files):
        with open(os.path.join(ROOT, "cmake", "layers.txt"), encoding="utf-8") as f:
            table = f.read()
        with make_tree(files, table) as root:
            return check_layers.check(root)

    HEADERS = {
        "preview/PreviewDrawing.h": "",
        "sheets/PageContext.h": "",
        "pages/MainPage.h": "",
        "sheetsession/Session.h": "",
        "consumables/InkInfo.h": "",
        "statuswindow/StatusWindow.h": "",
    }

    def test_each_unit_may_include_the_one_it_builds_on(self):
        self.assertEqual(self.faults({
            **self.HEADERS,
            "pages/MainPage.cpp": '#include "preview/PreviewDrawing.h"\n#include "sheets/PageContext.h"\n',
            "sheetsession/Session.cpp": '#include "pages/MainPage.h"\n#include "preview/PreviewDrawing.h"\n',
            "statuswindow/StatusWindow.cpp": '#include "consumables/InkInfo.h"\n',
            "statusexports/Windows.cpp": '#include "statuswindow/StatusWindow.h"\n#include "consumables/InkInfo.h"\n',
        }), [])

    def test_nothing_lower_may_include_them(self):
        cases = {
            "the pages' framework a page": ("sheets/Framework.cpp", "pages/MainPage.h", "sheets", "pages"),
            "the illustration a page": ("preview/Drawing.cpp", "pages/MainPage.h", "preview", "pages"),
            "the entry layer the session": ("driverentry/Entry.cpp", "sheetsession/Session.h",
                                            "driverentry", "sheetsession"),
            "a page the session": ("pages/Page.cpp", "sheetsession/Session.h",
                                   "pages", "sheetsession"),
            "the ticket provider a page": ("printticket/Keyword.cpp", "pages/MainPage.h",
                                           "printticket", "pages"),
            "the dialog framework the status window": ("statusui/Dialog.cpp", "statuswindow/StatusWindow.h",
                                                       "statusui", "statuswindow"),
            "the dialog framework the consumables": ("statusui/Dialog.cpp", "consumables/InkInfo.h",
                                                     "statusui", "consumables"),
            "the consumables the status window": ("consumables/Order.cpp", "statuswindow/StatusWindow.h",
                                                  "consumables", "statuswindow"),
            "the status core the status window": ("statuscore/Core.cpp", "statuswindow/StatusWindow.h",
                                                  "statuscore", "statuswindow"),
        }
        for name, (path, target, unit, used) in cases.items():
            with self.subTest(name):
                files = {**self.HEADERS, path: f'#include "{target}"\n'}
                self.assertEqual(self.faults(files), [f"{path}:1: {unit} may not include {target} ({used})"])


@unittest.skipUnless(INCLUDE_ROOTS, "run by CTest, which names the build's include roots")
class IncludeRoots(unittest.TestCase):
    """Each folder library's include root shows its own folder, under its
    path from the source root, and nothing else."""

    def test_a_root_shows_only_its_own_folder(self):
        with open(INCLUDE_ROOTS, encoding="utf-8") as f:
            roots = [line.split("|") for line in f.read().splitlines() if line]
        self.assertTrue(any(unit == "statuscore" for _, unit in roots))
        for root, unit in roots:
            with self.subTest(root=os.path.basename(root)):
                own = os.path.join(root, unit)
                self.assertEqual(os.path.realpath(own), os.path.realpath(os.path.join(ROOT, unit)))
                # A walk does not follow the link: it sees the path to it alone.
                shown = {os.path.relpath(os.path.join(folder, entry), root).replace(os.sep, "/")
                         for folder, dirs, files in os.walk(root) for entry in dirs + files}
                parts = unit.split("/")
                self.assertEqual(shown, {"/".join(parts[:n]) for n in range(1, len(parts) + 1)})


if __name__ == "__main__":
    unittest.main()
