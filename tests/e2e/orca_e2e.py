#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end with a screen reader: the whole test taken by a student who cannot see the screen,
with Orca speaking Russian, keys only, on a private X server.

    /usr/bin/python3 tests/e2e/orca_e2e.py --program build/mechanics-test
        --layouts build/tests/support/expected_layouts [--pictures assets]

What the student must hear is read from the pictures themselves (their spoken-text records), not
from the program: on each question screen, before a key is pressed, the caption, the statement
and the five options, and the control that has the focus; after «Результат», the count, and again
when it is pressed again. Everything spoken is then checked as the synthesizer was given it: no
word in an English voice but the result window's caption, and no symbol spoken by its name.

Like e2e.py it runs itself inside a session bus of its own (dbus-run-session), and what it
starts ends with it."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktops  # noqa: E402
import pictures  # noqa: E402
from e2e import hold_own_processes, run_in_own_session  # noqa: E402
from screen_reader import ScreenReader  # noqa: E402
from student import Student  # noqa: E402
from walk import HINT, KEY, caption, opens_in_box, read_layouts  # noqa: E402

PROGRAM = None
PICTURES = pictures.ASSETS


def english(text):
    """The words espeak-ng's Russian voice would say in English, from its phoneme output, where
    it marks each switch of language as (en)."""
    phonemes = subprocess.run(["espeak-ng", "-v", "ru", "-q", "-x", text], check=True,
                              capture_output=True, text=True).stdout
    return re.findall(r"\(en\)(.*?)(?:\(ru\)|$)", phonemes, re.S)


class ScreenReaderWalk(unittest.TestCase):
    def setUp(self):
        self.desktop = desktops.start("x11")
        self.addCleanup(self.desktop.stop)
        folder = tempfile.TemporaryDirectory(prefix="e2e-orca-")
        self.addCleanup(folder.cleanup)
        self.reader = ScreenReader(self.desktop, folder.name)
        self.addCleanup(self.reader.stop)

    def heard_on_opening(self, screen, since, about, control, hint=None):
        """Waits until, since utterance `since`, the window's caption has been said, then each
        text of `about` (what the window is about), then the control with the focus (and the
        hint it gives), all before the student presses a key; returns what was said."""
        window = caption(screen)
        expected = [window, *about] + ([hint] if hint else [])

        # The control is said by its name first, and its name may also stand in the text
        # before it.
        def all_heard(said):
            return said if all(text in " ".join(said) for text in expected) and \
                any(utterance.startswith(control) for utterance in said) else None
        said = self.reader.wait_spoken(all_heard, f"Orca to read {window!r}", since)

        def first(text):
            return next(at for at, utterance in enumerate(said) if text in utterance)
        opened = first(window)
        focused = next(at for at, utterance in enumerate(said) if utterance.startswith(control))
        self.assertLess(opened, focused, f"{window!r}: the control heard before the window")
        between = " ".join(said[opened:focused])
        for text in about:
            self.assertIn(text, between, f"{window!r}: not heard as the window opened")
        if hint:
            self.assertGreaterEqual(first(hint), focused, f"{window!r}: the hint before the control")
        return said[:max(focused, *(first(text) for text in expected)) + 1]

    def press(self, key, student, *heard):
        """Presses the key and waits until all of `heard` has been said since."""
        since = len(self.reader.spoken())
        student.key(key)
        self.reader.wait_spoken(lambda said: all(text in " ".join(said) for text in heard),
                                f"{heard} heard after {key}", since)

    def test_whole_test_heard_with_keys_only(self):
        student = Student(self.desktop, PROGRAM)
        self.addCleanup(student.stop)
        heard = {}
        since = len(self.reader.spoken())
        for screen in range(1, 11):
            student.wait_shown(caption(screen))
            parts = pictures.statement_and_options(pictures.question_text(screen, PICTURES))
            if opens_in_box(screen):
                heard[screen] = self.heard_on_opening(screen, since, parts, "Правильный ответ")
            else:
                # The focus opens on the button: the listener is told how to reach the box.
                heard[screen] = self.heard_on_opening(screen, since, parts, "Дальше",
                                                      hint=HINT)
            # Keys only: the answer into the box, then to the button and press it, each move
            # of the focus heard before the next key.
            if not opens_in_box(screen):
                self.press("Tab", student, "Правильный ответ")
            student.type(KEY[screen - 1])
            self.press("Tab", student, "Дальше", *([] if opens_in_box(screen) else [HINT]))
            since = len(self.reader.spoken())
            student.key("space")

        window = caption(11)
        student.wait_shown(window)
        heard[11] = self.heard_on_opening(
            11, since, ["Тест окончен", "Нажмите кнопку Результат, чтобы узнать число"],
            "Результат")
        count = "Правильных ответов, 10"
        for press in (1, 2):  # pressed again, the same count is heard again
            since = len(self.reader.spoken())
            student.key("space")
            said = self.reader.wait_spoken(
                lambda said: next((u for u in said if count in u), None),
                f"the count heard after press {press}", since)
            heard[11].append(said)
            self.assertEqual(student.showing(), [window])

        for screen, said in sorted(heard.items()):
            print(f"{caption(screen)}: {said}", file=sys.stderr)
        self.check_synthesized()

    def check_synthesized(self):
        """Each text as the synthesizer got it: the Russian voice throughout, and no word
        speech-dispatcher put in for a symbol (a colon read as «двоеточие», a hyphen as
        «дефис»)."""
        synthesized = self.reader.synthesized()
        self.assertTrue(synthesized, "speech-dispatcher logged nothing it synthesized")
        for given, spoken in dict.fromkeys(synthesized):
            with self.subTest(given=given):
                # The result window's caption is the one Latin word on the screens, and it
                # stays as it is; what the window is follows it in Russian.
                self.assertEqual(english(spoken.replace(caption(11), "")), [],
                                 f"spoken in English: {spoken!r}")
                added = set(re.findall(r"\w+", spoken.lower())) - \
                    set(re.findall(r"\w+", given.lower()))
                self.assertEqual(added, set(), f"symbols spoken by name: {spoken!r}")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--layouts", metavar="PROGRAM", required=True,
                        help="expected_layouts, which prints the screens' layouts the tests "
                             "expect")
    parser.add_argument("--pictures", default=pictures.ASSETS,
                        help="the folder of the question pictures, read for what must be heard")
    options, rest = parser.parse_known_args()
    if not os.environ.get("E2E_OWN_SESSION"):
        sys.exit(run_in_own_session())
    hold_own_processes()
    read_layouts([options.layouts])
    PROGRAM = os.path.abspath(options.program)
    PICTURES = os.path.abspath(options.pictures)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
