"""scripts/wine-run: the output of a program ends when the program ends,
also when it was the first to need the desktop and another program still
uses it. CTest waits for a test's output to end, not only for its process."""

import os
import subprocess
import threading
import unittest

WINE_RUN = os.environ["QZ_WINE_RUN"]
PREFIX = os.environ["QZ_WINE_RUN_PREFIX"]
DESKTOP_USER = os.environ["QZ_DESKTOP_USER"]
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


if __name__ == "__main__":
    unittest.main()
