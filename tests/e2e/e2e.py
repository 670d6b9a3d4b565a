#!/usr/bin/python3
"""End-to-end: the whole test taken on a real X server, as a student takes it.

Run inside a session bus (dbus-run-session), as ctest does:
    dbus-run-session -- /usr/bin/python3 tests/e2e/e2e.py --program build/mechanics-test
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from student import Student, XServer, wait_for  # noqa: E402

PROGRAM = None
PACKAGE = None
KEY = ["3", "4", "5", "2", "3", "4", "3", "1", "1", "5"]


def caption(screen):
    if screen == 1:
        return "МЕХАНИКА   вопрос  1"
    return "Form11" if screen == 11 else f"вопрос {screen}"


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def start(self, **kwargs):
        student = Student(self.server, kwargs.pop("program", PROGRAM), **kwargs)
        self.addCleanup(student.stop)
        student.wait_shown(caption(1))
        return student

    def answer(self, student, screen, text, tab=True):
        """Types `text` into the box (Tab first where the focus opens on the button) and
        clicks "Дальше"; checks that exactly the next screen replaces this one."""
        if text is not None:
            if screen >= 4 and tab:
                student.key("Tab")
            if len(text) > 100:
                student.paste(text)
                self.assertIn(text, student.box_text(caption(screen)))
            else:
                student.type(text)
        student.click(caption(screen), name="Дальше")
        student.wait_shown(caption(screen + 1))

    def result(self, student):
        """What Form11 shows before and after its button is pressed."""
        self.assertEqual(student.labels(caption(11)), ["Правильных ответов", " "])
        student.click(caption(11), name="Результат")
        shown = wait_for(lambda: student.labels(caption(11))[1].strip(), 5, "the count")
        return shown

    def test_walks(self):
        scenarios = [
            ("all right, typed plainly", KEY, "10"),
            ("nothing typed, every button clicked", [None] * 10, "0"),
            ("right answers in other forms",
             [" 3 ", "4.0", "05", "2,0", "+3", "4e0", "3abc", "1.", "01", "5 "], "10"),
            ("near misses and junk",
             ["3.5", "30", "2.9", "0", "-4", "1e400", "3" * 5000, "4", "1", "5"], "2"),
        ]
        for name, answers, count in scenarios:
            with self.subTest(name):
                student = self.start()
                for screen, text in enumerate(answers, start=1):
                    self.answer(student, screen, text)
                self.assertEqual(self.result(student), count)
                # Pressed again, the same count.
                student.click(caption(11), name="Результат")
                time.sleep(0.2)
                self.assertEqual(student.labels(caption(11))[1], count)
                self.assertEqual(student.mapped_windows(), [caption(11)])

    def test_screen_reader_reads_every_screen(self):
        student = self.start()
        for screen in range(1, 11):
            window = caption(screen)
            self.assertEqual(student.labels(window), ["Физика. итоговый тест вариант 3.",
                                                      "Централизованное тестирование",
                                                      "Правильный ответ"])
            student.control(window, "text", "Правильный ответ")  # the box, named by its prompt
            student.control(window, "image", window)
            self.answer(student, screen, None)
        student.control(caption(11), "push button", "Результат")

    def test_typing_on_form4_goes_nowhere_without_tab(self):
        student = self.start()
        for screen in range(1, 4):
            self.answer(student, screen, KEY[screen - 1])
        # The focus opens on the button: the digit does not reach the box.
        self.answer(student, 4, "2", tab=False)
        self.assertEqual(student.box_text(caption(4)), " ")
        for screen in range(5, 11):
            self.answer(student, screen, KEY[screen - 1])
        self.assertEqual(self.result(student), "9")

    def test_double_click_opens_only_the_next_screen(self):
        student = self.start()
        self.answer(student, 1, "3")
        student.click(caption(2), name="Дальше", times=2)
        time.sleep(0.5)
        self.assertEqual(student.mapped_windows(), [caption(3)])

    def test_held_enter_presses_once(self):
        student = self.start()
        # This display repeats a held key: held in the box, a digit comes out many times.
        student.hold("7", 1.0)
        self.assertGreater(student.box_text(caption(1)).count("7"), 3)
        for screen in range(1, 4):
            self.answer(student, screen, None)
        student.hold("Return", 1.0)
        time.sleep(0.3)
        self.assertEqual(student.mapped_windows(), [caption(5)])

    def test_closing_any_screen_ends_the_program(self):
        for last in (1, 4, 11):
            with self.subTest(screen=last):
                student = self.start()
                for screen in range(1, last):
                    self.answer(student, screen, None)
                student.close_window(caption(last))
                started = time.monotonic()
                self.assertEqual(student.wait_exit(5), 0)
                self.assertLess(time.monotonic() - started, 1.0)
                self.assertEqual(student.errors(), "")

    def test_no_files_written_and_no_network(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "strace")
            # LeakSanitizer cannot run under a tracer; a sanitizer build checks leaks elsewhere.
            calls = ("trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,"
                     "unlinkat,socket,connect")
            student = self.start(extra_env={"ASAN_OPTIONS": "detect_leaks=0"},
                                 wrapper=["strace", "-f", "-qq", "-o", log, "-e", calls])
            for screen, text in enumerate(KEY, start=1):
                self.answer(student, screen, text)
            self.assertEqual(self.result(student), "10")
            student.close_window(caption(11))
            self.assertEqual(student.wait_exit(10), 0)
            with open(log) as trace:
                calls = trace.read().splitlines()
        writes = [c for c in calls if re.search(r"open(at)?\(.*O_(WRONLY|RDWR|CREAT)", c)
                  and "= -1" not in c]
        changes = [c for c in calls if re.search(r"\b(creat|mkdir(at)?|rename(at2?)?|unlink(at)?)\(", c)
                   and "= -1" not in c]
        sockets = [c for c in calls if re.search(r"\bsocket\(", c) and "AF_UNIX" not in c]
        self.assertEqual(writes + changes, [], "files written or changed")
        self.assertEqual(sockets, [], "sockets other than local ones")

    @unittest.skipUnless(os.environ.get("E2E_PACKAGE_DIR"), "this build makes no package")
    def test_installed_package_runs(self):
        packages = glob.glob(os.path.join(os.environ["E2E_PACKAGE_DIR"], "mechanics-test_*.deb"))
        if not packages:
            if os.environ.get("CI"):
                self.fail("no package was built (make package)")
            self.skipTest("no package built (make package)")
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg", "-x", max(packages, key=os.path.getmtime), root], check=True)
            program = os.path.join(root, "usr", "bin", "mechanics-test")
            student = self.start(program=program)
            student.close_window(caption(1))
            self.assertEqual(student.wait_exit(5), 0)
            self.assertEqual(student.errors(), "")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(options.program)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
