"""The unity batcher's check over small files made for each case, and its
batches."""
import importlib.machinery
import importlib.util
import os
import pathlib
import re
import tempfile
import unittest

ROOT = os.environ["QZ_SOURCE_ROOT"]
loader = importlib.machinery.SourceFileLoader("check_unity", os.path.join(ROOT, "scripts", "check-unity"))
spec = importlib.util.spec_from_loader("check_unity", loader)
check_unity = importlib.util.module_from_spec(spec)
loader.exec_module(check_unity)


def write(root, files):
    for path, text in files.items():
        full = pathlib.Path(root, path)
        full.parent.mkdir(parents=True, exist_ok=True)
        full.write_text(text, encoding="utf-8")


class Check(unittest.TestCase):
    """Two files, A.cpp and B.cpp (and the headers they include), compiled
    as one source: the problems the check finds."""

    def problems(self, files):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            write(root, files)
            found = check_unity.check(root, [root / "A.cpp", root / "B.cpp"])
            return [re.sub(r"\s+", " ", p) for p in found]

    CASES = {
        # File-local names.
        "a function of the unnamed namespace in both": (
            {"A.cpp": "namespace {\nint Limit() { return 1; }\n}\n",
             "B.cpp": "namespace {\nint Limit() { return 2; }\n}\n"},
            ["Limit: declared file-locally in A.cpp, B.cpp"]),
        "a static in one, used by the other for a header's": (
            {"A.cpp": "static int Count = 0;\n",
             "B.cpp": '#include "Counter.h"\nint Next() { return Count + 1; }\n'},
            ["B.cpp: uses Count, which A.cpp declares file-locally"]),
        "a file-local name the other uses only as a member": (
            {"A.cpp": "namespace {\nvoid Reset() {}\n}\n",
             "B.cpp": "struct Counter { void Reset(); };\nvoid Clear(Counter& c) { c.Reset(); }\n"},
            []),
        "a file-local name the other declares for itself": (
            {"A.cpp": "namespace {\nstruct Row { int id; };\n}\n",
             "B.cpp": "void Fill() { struct Row { int id; } row{}; (void)row; }\n"},
            []),
        "the same alias in both": (
            {"A.cpp": "using Bytes = unsigned char;\n", "B.cpp": "using Bytes = unsigned char;\n"},
            []),
        "aliases of one name that differ": (
            {"A.cpp": "using Bytes = unsigned char;\n", "B.cpp": "using Bytes = char;\n"},
            ["Bytes: declared file-locally in A.cpp, B.cpp"]),
        # Using-directives.
        "a using-directive in one": (
            {"A.cpp": "using namespace weavetest;\n", "B.cpp": "int x;\n"},
            ["A.cpp, B.cpp: using-directives differ (weavetest and none)"]),
        "the same using-directive in both": (
            {"A.cpp": "using namespace std::chrono;\n", "B.cpp": "using namespace std::chrono;\n"},
            []),
        "a using-directive inside a function": (
            {"A.cpp": "void F() {\nusing namespace std::chrono;\n}\n", "B.cpp": "int x;\n"},
            []),
        # Macros: the first file's macro rewrites the second's call.
        "a macro and a call of its name": (
            {"A.cpp": "#define Close(h) CloseHandle(h)\nvoid F(void* h) { Close(h); }\n",
             "B.cpp": '#include "File.h"\nvoid G(File& f) { f.Close(); }\n'},
            ["B.cpp: uses Close, which A.cpp defines as a macro"]),
        "a macro and a condition on its name": (
            {"A.cpp": "#define QZ_TRACE 1\n", "B.cpp": "#if QZ_TRACE\nint traced;\n#endif\n"},
            ["B.cpp: uses QZ_TRACE, which A.cpp defines as a macro"]),
        "a macro and the body of another macro": (
            {"A.cpp": "#define ROWS(t) (sizeof t / sizeof t[0])\n",
             "B.cpp": "#define COUNT(t) \\\n    ROWS(t)\n"},
            ["B.cpp: uses ROWS, which A.cpp defines as a macro"]),
        "a macro undefined at the end of its file": (
            {"A.cpp": "#define Close(h) CloseHandle(h)\nvoid F(void* h) { Close(h); }\n#undef Close\n",
             "B.cpp": "void G(File& f) { f.Close(); }\n"},
            []),
        "a macro whose name appears only in a comment or a text": (
            {"A.cpp": "#define Close(h) CloseHandle(h)\n",
             "B.cpp": '// Close the file.\nconst char* kWhat = "Close";\n'},
            []),
        "the same macro in both": (
            {"A.cpp": "#define QZ_ROWS(t) (sizeof t / sizeof t[0])\nint a = QZ_ROWS(x);\n",
             "B.cpp": "#define QZ_ROWS(t) (sizeof t / sizeof t[0])\nint b = QZ_ROWS(y);\n"},
            []),
        "a macro of one name that differs": (
            {"A.cpp": "#define QZ_SUFFIX L\"64.DLL\"\n", "B.cpp": "#define QZ_SUFFIX L\"32.DLL\"\n"},
            ["B.cpp: uses QZ_SUFFIX, which A.cpp defines as a macro",
             "A.cpp: uses QZ_SUFFIX, which B.cpp defines as a macro"]),
        # A const at namespace scope is the file's own, as if static.
        "a const in a named namespace in both": (
            {"A.cpp": "namespace limits {\nconst int kMost = 1;\n}\n",
             "B.cpp": "namespace limits {\nconst int kMost = 2;\n}\n"},
            ["kMost: declared file-locally in A.cpp, B.cpp"]),
        "a constexpr array at file scope in both": (
            {"A.cpp": "constexpr int kSizes[] = {1, 2};\n", "B.cpp": "constexpr int kSizes[] = {3};\n"},
            ["kSizes: declared file-locally in A.cpp, B.cpp"]),
        "a const object with a braced initializer, used by the other": (
            {"A.cpp": "namespace paper {\nconst Size kA4{210, 297};\n}\n",
             "B.cpp": "int Width() { return kA4.width; }\n"},
            ["B.cpp: uses kA4, which A.cpp declares file-locally"]),
        "a const that an included header declares extern": (
            {"Tables.h": "namespace tables {\nextern const int kRows[2];\n}\n",
             "A.cpp": '#include "Tables.h"\nnamespace tables {\nconst int kRows[2] = {1, 2};\n}\n',
             "B.cpp": '#include "Tables.h"\nint First() { return tables::kRows[0]; }\n'},
            []),
        "variables that are not const": (
            {"A.cpp": "const char* kName = nullptr;\nint kCount = 0;\n",
             "B.cpp": "int Count() { return kCount + (kName != nullptr); }\n"},
            []),
        "an inline constexpr and an extern const": (
            {"A.cpp": "inline constexpr int kMost = 1;\nextern const int kLeast = 0;\n",
             "B.cpp": "int Most() { return kMost + kLeast; }\n"},
            []),
        "a function with a const result": (
            {"A.cpp": "const char* Name() { return nullptr; }\nconst int Size() { return 1; }\n",
             "B.cpp": "int Length() { return Size() + (Name() != nullptr); }\n"},
            []),
    }

    def test_cases(self):
        for name, (files, expected) in self.CASES.items():
            with self.subTest(name):
                self.assertEqual(sorted(self.problems(files)), sorted(expected))


class Batches(unittest.TestCase):
    """The configure-time batches of a target's files, and the cache of
    what each file declares between runs."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def batches(self, files):
        """The batches of a target of the files' sources, in their order."""
        write(self.root, files)
        sources = [self.root / f for f in files if f.endswith(".cpp")]
        targets = self.root / "targets.txt"
        if sources:
            targets.write_text(f"lib|{self.root}|" + ";".join(map(str, sources)) + "\n")
        output = self.root / "batches.cmake"
        check_unity.make_batches(self.root, 8, targets, output, self.root / "cache.json")
        made = re.search(r'QZ_UNITY_BATCHES (.*)\)', output.read_text())
        groups = re.findall(r'"([^"]*)"', made.group(1)) if made else []
        return [[pathlib.Path(f).name for f in g.split(",")] for g in groups]

    def test_a_macro_file_goes_apart_from_the_users_of_the_macro(self):
        self.assertEqual(self.batches({
            "A.cpp": "#define Close(h) CloseHandle(h)\n",
            "B.cpp": "int b;\n",
            "C.cpp": "void G(File& f) { f.Close(); }\n",
            "D.cpp": "int d;\n",
        }), [["A.cpp", "B.cpp", "D.cpp"]])

    def test_a_changed_header_makes_new_batches(self):
        files = {
            "Tables.h": "extern const int kRows[2];\n",
            "A.cpp": '#include "Tables.h"\nconst int kRows[2] = {1, 2};\n',
            "B.cpp": "int First() { return kRows[0]; }\n",
        }
        self.assertEqual(self.batches(files), [["A.cpp", "B.cpp"]])
        # Not extern any more: the array is A's own, which B must not see.
        header = self.root / "Tables.h"
        header.write_text("// Rows.\n")
        os.utime(header, ns=(header.stat().st_atime_ns, header.stat().st_mtime_ns + 10**9))
        self.assertEqual(self.batches({}), [], "the same target again")


if __name__ == "__main__":
    unittest.main()
