#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What Windows screen readers are given: the Windows program under Wine, its UI Automation core
the tests' stand-in (tests/uia/uiautomationcore.cpp), which records every window's elements when
the window is asked for them and every UIA event the program raises. A student takes the test
with the mouse and keyboard as in wine_e2e.py; on each screen, once shown, its window is asked
for its elements as a screen reader asks (ask_windows.exe).

On each question screen the window's name must be its caption and its description the
picture's spoken text (read from the picture file, not from the program), the focus in the box
on the screens that open there and on «Дальше» with its hint elsewhere; on the result screen the
window's description says what it is, the focus is on «Результат», and each press of it raises
exactly one UIA notification with the count. From each recorded tree, what NVDA would speak on
entering the screen (nvda_focus_speech) must hold the texts the Orca walk waits for, in its
order.

On Windows 7, whose UI Automation core has no notification event (it came with Windows 10
1709), Qt would raise in its place a change of the value (UIA_ValueValuePropertyId) of the
announcement's element, which NVDA leaves unspoken: it speaks a value change of the focused
object alone, and the focus is on «Результат». So there the button, which keeps the focus,
carries the announcement as its value: with --windows-7 (the stand-in built without the
notification function) each press, the second by the keyboard, must raise no notification and
exactly one value change, of the focused «Результат», carrying the announcement; the window's
elements must still hold the count for a screen reader's review; and NVDA's rules for
the change must speak the announcement.

    uia_e2e.py --program mechanics-test.exe --ask-windows ask_windows.exe
               --layouts expected_layouts.exe [--windows-7]

WINEPREFIX names a Wine folder whose system32 holds the stand-in as uiautomationcore.dll
(tools/windows/test-windows makes it); UIA_E2E_SPEECH=1 prints each screen's tree, events and
NVDA-rule speech."""

import argparse
import contextlib
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402
from waiting import PATIENCE, wait_for  # noqa: E402
from walk import HINT, KEY, caption, opens_in_box  # noqa: E402
from wine_e2e import OnWineDesktop, WineStudent, answer, read_wine_layouts, wine_env  # noqa: E402

PROGRAM = ASK_WINDOWS = None
WINDOWS_7 = False
# The control types the program's elements have (UIA's ControlTypeIds), with the word NVDA
# says for each; the check sets role words aside.
ROLES = {50000: "кнопка", 50004: "редактор", 50006: "рисунок", 50020: "текст", 50025: "",
         50032: "окно"}
NOTIFICATION = "notification"
PROPERTY = "property"
# UIA's property id of a value (UIA_ValueValuePropertyId).
VALUE_PROPERTY = 30045


def nvda_focus_speech(path):
    """What NVDA speaks when the focus enters the last element of `path` (its window's root
    first) from another window, by the rules of NVDA's public source (source/speech/speech.py
    and source/NVDAObjects/):
    - the focus context: each ancestor the focus newly entered is spoken, outermost first, then
      the focused object (speech.py, speakObject with OutputReason.FOCUS);
    - an ancestor with neither name nor description is layout, not content, and not spoken
      (NVDAObjects, presentationType);
    - an object is spoken as its name, role, then description, the description left out where
      it is the name again ("report object descriptions" is on by default);
    - a UIA element's description is its FullDescription, else its HelpText
      (NVDAObjects/UIA)."""
    speech = []
    for at, element in enumerate(path):
        name = element.get("name") or ""
        description = element.get("description") or element.get("help") or ""
        if at < len(path) - 1 and not name and not description:
            continue
        speech += [name, ROLES.get(element.get("type"), "")]
        if description != name:
            speech.append(description)
    return [text for text in speech if text]


def nvda_notification_speech(event):
    """A UIA notification's display string, spoken as it comes, whatever has the focus
    (NVDAObjects/UIA, the notification event)."""
    return [event["text"]] if event.get("text") else []


def nvda_value_change_speech(event, focused):
    """A UIA value change, which NVDA turns into its valueChange event and speaks only where
    the object is the focus object (source/NVDAObjects/__init__.py, event_valueChange; UIA
    property changes reach it through source/UIAHandler): then the object's value, or nothing.
    NVDA reads that value afresh from the element (NVDAObjects/UIA); the stand-in does not read
    Qt's Value pattern (asked under Wine, Qt's provider fails), so the event's new value stands
    for it here, and the screen tests check that the focused button's value is that
    announcement."""
    element = event.get("element", {})
    if element.get("focused") is True or (focused is not None and element == focused):
        return [event["value"]] if event.get("value") else []
    return []


def names_in(tree):
    """Every element's name in the tree, depth first."""
    return [tree.get("name") or ""] + [name for child in tree.get("children", [])
                                       for name in names_in(child)]


def in_order(speech, texts):
    """Whether each of `texts` is said in `speech` (role words aside), each after the last."""
    said = " ".join(text for text in speech if text not in ROLES.values())
    at = 0
    for text in texts:
        found = said.find(text, at)
        if found < 0:
            return False
        at = found + len(text)
    return True


def focus_path(tree):
    """The elements from the root to the deepest one that has the keyboard focus."""
    for child in tree.get("children", []):
        path = focus_path(child)
        if path:
            return [tree, *path]
    return [tree] if tree.get("focused") is True else []


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Recorded:
    """The stand-in's log, read afresh at each look."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding="utf-8") as log:
            return [json.loads(line) for line in log if line.strip()]

    def events(self, kind, since=0):
        return [line for line in self.lines()[since:] if line.get("event") == kind]


class ScreenReaderView(OnWineDesktop, unittest.TestCase):
    @contextlib.contextmanager
    def start(self):
        folder = tempfile.TemporaryDirectory(prefix="uia-e2e-")
        self.log = Recorded(os.path.join(folder.name, "uia.jsonl"))
        overrides = wine_env(self.server.display_name)["WINEDLLOVERRIDES"]
        student = WineStudent(self.server, PROGRAM, {
            "WINEDLLOVERRIDES": overrides + ";uiautomationcore=n",
            "MECHANICS_UIA_LOG": windows_path(self.log.path)})
        try:
            student.wait_shown(1)
            yield student
        finally:
            student.stop()
            folder.cleanup()

    def tree(self, student, screen):
        """The shown window's elements, as a screen reader is given them now."""
        since = len(self.log.lines())
        asked = subprocess.run(["wine", ASK_WINDOWS], env=student.env, capture_output=True,
                               text=True, timeout=PATIENCE)
        self.assertEqual(asked.returncode, 0, f"ask_windows: {asked.stderr.strip()}")
        trees = [line["tree"] for line in self.log.lines()[since:] if "tree" in line]
        self.assertEqual(len(trees), 1, f"{caption(screen)!r}: {len(trees)} windows recorded; "
                         f"the program said {student.errors()}")
        self.assertNotIn("error", json.dumps(trees[0]), f"{caption(screen)!r}: {trees[0]}")
        self.assertEqual(trees[0]["name"], caption(screen))
        return trees[0]

    def entered(self, student, screen, about, control, hint=None):
        """Checks what the screen's window gives a screen reader as it opens: its name, its
        description, the focused control; and that NVDA's rules speak the texts the Orca walk
        waits for, in the same order. Returns the tree and that speech."""
        tree = self.tree(student, screen)
        path = focus_path(tree)
        self.assertGreater(len(path), 1, f"{caption(screen)!r}: nothing has the focus: {tree}")
        focused = path[-1]
        self.assertEqual(focused["name"], control)
        if hint:
            self.assertIn(hint, focused["description"] or "")
        speech = nvda_focus_speech(path)
        expected = [caption(screen), *about, control] + ([hint] if hint else [])
        self.assertTrue(in_order(speech, expected),
                        f"{caption(screen)!r}: NVDA would say {speech}, not {expected} in order")
        return tree, speech

    def question(self, student, screen, text):
        item = pictures.question_text(screen)
        if opens_in_box(screen):
            tree, speech = self.entered(student, screen, pictures.statement_and_options(item),
                                        "Правильный ответ")
        else:
            tree, speech = self.entered(student, screen, pictures.statement_and_options(item),
                                        "Дальше", HINT)
        self.assertEqual(tree["description"], item, f"{caption(screen)!r}: its description")
        self.show(screen, tree, [], speech)
        answer(student, screen, text)

    def result(self, student, count):
        tree, speech = self.entered(student, 11, ["Тест окончен"], "Результат")
        self.assertEqual(self.log.events(NOTIFICATION), [], "an announcement before any press")
        self.show(11, tree, [], speech)
        for press in (1, 2):
            since = len(self.log.lines())
            if WINDOWS_7 and press == 2:
                # The focus stays on «Результат» as it announces: the keyboard presses it again.
                student.key("space")
            else:
                student.click_button(11)
            wait_for(lambda: student.read_count() == count, what=f"the count after press {press}")
            if WINDOWS_7:
                self.windows_7_press(student, since, press, count)
                continue
            # Asked once the count is seen, the window answers after all the press raised.
            tree = self.tree(student, 11)
            announced = self.log.events(NOTIFICATION, since)
            self.assertEqual(len(announced), 1, f"press {press}: announcements {announced}")
            self.assertEqual(announced[0]["text"], f"Правильных ответов, {count}")
            spoken = nvda_notification_speech(announced[0])
            self.assertTrue(in_order(spoken, [f"Правильных ответов, {count}"]))
            self.show(11, tree, announced, spoken, f"after press {press}")

    def value_changes(self, since):
        return [event for event in self.log.events(PROPERTY, since)
                if event["id"] == VALUE_PROPERTY]

    def windows_7_press(self, student, since, press, count):
        """What a press gives a screen reader on Windows 7: no notification; one value change,
        of the focused «Результат», whose value is the announcement; the count among the
        window's elements; and, by NVDA's rules, the announcement spoken."""
        announcement = f"Правильных ответов, {count}"
        # A second press shows the count already shown: its change is what says it was made.
        wait_for(lambda: self.value_changes(since), what=f"a value change after press {press}")
        tree = self.tree(student, 11)
        self.assertEqual(self.log.events(NOTIFICATION, since), [], f"press {press}")
        changes = self.value_changes(since)
        self.assertEqual(len(changes), 1, f"press {press}: value changes {changes}")
        self.assertEqual(changes[0]["value"], announcement)
        changed = changes[0]["element"]
        self.assertEqual((changed["name"], changed["focused"]), ("Результат", True),
                         f"press {press}: {changed}")
        self.assertIn(count, " ".join(names_in(tree)), f"press {press}: the count in {tree}")
        focused = focus_path(tree)[-1]
        self.assertEqual(focused["name"], "Результат")
        spoken = nvda_value_change_speech(changes[0], focused)
        self.assertEqual(spoken, [announcement], f"press {press}: NVDA would say {spoken}")
        self.show(11, tree, changes, spoken, f"after press {press}")

    def show(self, screen, tree, events, speech, when="entered"):
        if os.environ.get("UIA_E2E_SPEECH"):
            print(f"{caption(screen)} {when}:\n  tree {json.dumps(tree, ensure_ascii=False)}\n"
                  f"  events {json.dumps(events, ensure_ascii=False)}\n"
                  f"  NVDA rules {speech}", file=sys.stderr)

    def test_what_screen_readers_are_given(self):
        for answers, count in ((KEY, "10"), ([None] * 10, "0")):
            with self.subTest(count=count):
                with self.start() as student:
                    for screen, text in enumerate(answers, start=1):
                        self.question(student, screen, text)
                    self.result(student, count)


class NvdaRules(unittest.TestCase):
    """The rules on a small tree of their own, where a fault would pass unseen above."""

    def test_focus_speech(self):
        window = {"name": "Form4", "type": 50032, "description": "Вопрос.", "help": None}
        pane = {"name": "", "type": 50033, "description": None, "help": None}
        button = {"name": "Дальше", "type": 50000, "description": None, "help": "Подсказка."}
        same = {"name": "Дальше", "type": 50000, "description": "Дальше", "help": None}
        cases = [
            ([window, button], ["Form4", "окно", "Вопрос.", "Дальше", "кнопка", "Подсказка."]),
            ([window, pane, button],
             ["Form4", "окно", "Вопрос.", "Дальше", "кнопка", "Подсказка."]),
            ([window, same], ["Form4", "окно", "Вопрос.", "Дальше", "кнопка"]),
        ]
        for path, speech in cases:
            with self.subTest(path=[element["name"] for element in path]):
                self.assertEqual(nvda_focus_speech(path), speech)

    def test_value_change_speech(self):
        # The announcement's element and the button with the focus: only the focus is spoken.
        said = "Правильных ответов, 3"
        count = {"name": "", "type": 50025, "description": None, "help": None, "focused": False}
        button = {"name": "Результат", "type": 50000, "description": None, "help": None,
                  "focused": True}
        cases = [
            ("not the focus", count, button, said, []),
            ("the focus", dict(count, focused=True), None, said, [said]),
            ("the focused button", button, button, said, [said]),
            ("the focused button, with nothing to say", button, button, "", []),
        ]
        for what, element, focused, value, speech in cases:
            with self.subTest(what):
                event = {"event": PROPERTY, "element": element, "id": VALUE_PROPERTY,
                         "value": value}
                self.assertEqual(nvda_value_change_speech(event, focused), speech)

    def test_in_order(self):
        speech = ["Form4", "окно", "Вопрос. Вариант 1", "Дальше", "кнопка"]
        self.assertTrue(in_order(speech, ["Form4", "Вопрос.", "Вариант 1", "Дальше"]))
        self.assertFalse(in_order(speech, ["Form4", "Дальше", "Вопрос."]))
        self.assertFalse(in_order(speech, ["Form4", "Подсказка"]))


def main():
    global PROGRAM, ASK_WINDOWS, WINDOWS_7
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--ask-windows", required=True,
                        help="ask_windows.exe, which asks each window for its elements")
    parser.add_argument("--layouts", required=True,
                        help="expected_layouts, built for Windows: the layouts the tests expect")
    parser.add_argument("--windows-7", action="store_true",
                        help="the UIA core is Windows 7's, without the notification event")
    args, rest = parser.parse_known_args()
    PROGRAM, ASK_WINDOWS = os.path.abspath(args.program), os.path.abspath(args.ask_windows)
    WINDOWS_7 = args.windows_7
    read_wine_layouts(args.layouts)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
