"""scripts/wine-run: the output of a program ends when the program ends,
also when it was the first to need the desktop and another program still
uses it. CTest waits for a test's output to end, not only for its process.
A test program run as CTest runs them fails when it ends before its tests
did, whatever exit code Wine gives."""

import os
import shutil
import subprocess
import threading
import unittest

WINE_RUN = os.environ["QZ_WINE_RUN"]
GTEST_RUN = os.environ["QZ_GTEST_RUN"].split(";")
PREFIX = os.environ["QZ_WINE_RUN_PREFIX"]
DESKTOP_USER = os.environ["QZ_DESKTOP_USER"]
ENDING_TESTS = os.environ["QZ_ENDING_TESTS"]
# Generous: a Wine program starts slowly on a loaded machine.
WAIT_S = 120


def wineserver(*arguments, check):
    # Apart from this test's output, as wine-run keeps it.
    subprocess.run(["wineserver", *arguments], env={**os.environ, "WINEPREFIX": PREFIX},
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=check)


def end_session():
    wineserver("-k", check=False)


class DesktopUser:
    """A program under wine-run that opens the desktop and stays until its
    input is closed; its output is read to the end on a thread."""

    def __init__(self):
        self.process = subprocess.Popen([WINE_RUN, PREFIX, DESKTOP_USER], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.opened = threading.Event()
        self.output_ended = threading.Event()
        self.output = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.output.append(line)
            if line.strip() == b"desktop open":
                self.opened.set()
        self.process.stdout.close()
        self.output_ended.set()

    def leave(self):
        self.process.stdin.close()
        return self.process.wait(WAIT_S)


class WineRunTest(unittest.TestCase):
    def setUp(self):
        # A session of its own whose desktop no program has opened yet: the
        # prefix made as wine-run makes it, then its server alone.
        subprocess.run([WINE_RUN, PREFIX, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        end_session()
        self.addCleanup(end_session)
        wineserver("-p", check=True)

    def test_output_ends_with_the_first_program_on_the_desktop(self):
        first = DesktopUser()
        self.assertTrue(first.opened.wait(WAIT_S), first.output)
        second = DesktopUser()
        try:
            self.assertTrue(second.opened.wait(WAIT_S), second.output)
            self.assertEqual(first.leave(), 0)
            self.assertTrue(first.output_ended.wait(WAIT_S),
                            "the first program has ended but its output is still held open")
        finally:
            second.leave()
        self.assertTrue(second.output_ended.wait(WAIT_S))


def run(command, prefix=PREFIX, test=None, arguments=()):
    """The program of the ending tests with one test, as `command` runs
    it in the prefix: its exit code and output."""
    done = subprocess.run([*command, prefix, ENDING_TESTS, "--gtest_brief=1", f"--gtest_filter=Ending.{test}",
                           *arguments],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=WAIT_S)
    return done.returncode, done.stdout.decode(errors="replace")


ENDED_EARLY = "wine-run: endingtests.exe ended before its tests did"


class PrematureEndTest(unittest.TestCase):
    @classmethod
    def tearDownClass(cls):
        end_session()

    def runs_left(self):
        runs = os.path.join(os.path.dirname(PREFIX), "gtest-runs")
        return [name for name in os.listdir(runs) if name.startswith("endingtests.exe.")] \
            if os.path.isdir(runs) else []

    def test_a_run_that_ends_before_its_tests_fails(self):
        # A thread's stack overflow under Wine ends that thread alone: the
        # process ends with its last thread's code, 0 when that thread's is.
        for test, arguments in (("RecursesBesideAThread", ()), ("ExitsWithZero", ()), ("RecursesWithoutEnd", ()),
                                ("ReadsAddressZero", ()), ("Aborts", ()), ("Terminates", ()),
                                ("Passes", ("--end-before-tests",))):
            with self.subTest(test, arguments=arguments):
                code, output = run(GTEST_RUN, test=test, arguments=arguments)
                self.assertNotEqual(code, 0, output)
                self.assertIn(ENDED_EARLY, output)
                self.assertEqual(output.count(ENDED_EARLY), 1, output)
                plain, _ = run([WINE_RUN], test=test, arguments=arguments)
                if plain != 0:
                    self.assertEqual(code, plain, "Wine's own exit code is kept")
        self.assertEqual(self.runs_left(), [])

    def test_a_run_whose_tests_end_keeps_its_code(self):
        for test, expected in (("Passes", 0), ("Fails", 1)):
            with self.subTest(test):
                code, output = run(GTEST_RUN, test=test)
                self.assertEqual(code, expected, output)
                self.assertNotIn("before its tests did", output)
        code, output = run(GTEST_RUN, test="Passes")
        runs = os.path.join(os.path.dirname(PREFIX), "gtest-runs").replace("/", "\\")
        self.assertIn(f"premature-exit file: Z:{runs}\\endingtests.exe.", output)
        self.assertEqual(self.runs_left(), [])

    def test_a_child_run_of_the_program_has_a_file_of_its_own(self):
        # The child's tests end before the parent crashes: the parent's
        # end is still seen; a child that ends early is seen by its parent.
        code, output = run(GTEST_RUN, test="ChildPassesThenRecursion")
        self.assertNotEqual(code, 0, output)
        self.assertIn(ENDED_EARLY, output)
        code, output = run(GTEST_RUN, test="ChildEndsBeforeItsTests")
        self.assertEqual(code, 0, output)
        self.assertNotIn(ENDED_EARLY, output)

    def test_other_programs_are_run_as_before(self):
        code, output = run([WINE_RUN], test="Passes")
        self.assertEqual(code, 0, output)
        self.assertIn("premature-exit file: (none)", output)

    def test_a_prefix_without_the_root_drive_is_refused(self):
        prefix = PREFIX + "-noroot"
        self.addCleanup(shutil.rmtree, prefix, ignore_errors=True)
        self.addCleanup(lambda: os.path.exists(prefix + ".lock") and os.remove(prefix + ".lock"))
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env={**os.environ, "WINEPREFIX": prefix},
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([WINE_RUN, prefix, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        os.remove(os.path.join(prefix, "dosdevices", "z:"))
        code, output = run(GTEST_RUN, prefix, test="Passes")
        self.assertNotEqual(code, 0, output)
        self.assertIn("wine-run: the prefix has no drive Z: for the root folder", output)


if __name__ == "__main__":
    unittest.main()
