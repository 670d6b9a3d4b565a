# SPDX-License-Identifier: GPL-3.0-or-later
"""What every end-to-end harness knows of the test a student takes: the right answers, the
screens' captions and layouts, and the walks whose counts do not depend on how input reaches
the program."""

import json
import subprocess

KEY = ["3", "4", "5", "2", "3", "4", "3", "1", "1", "5"]

# What the button tells a screen reader's listener where the focus opens on it.
HINT = "нажмите клавишу Таб"

# (name, what is typed on each question, None for nothing, the count shown at the end)
WALKS = [
    ("nothing typed, every button clicked", [None] * 10, "0"),
    ("right answers in other forms",
     [" 3 ", "4.0", "05", "2,0", "+3", "4e0", "3abc", "1.", "01", "5 "], "10"),
]


# The screens' expected layouts by number, once the harness has read them (read_layouts).
LAYOUTS = {}


def read_layouts(command, env=None):
    """Reads the layouts that the tests' own record of the screens prints (the program
    expected_layouts, run by `command`): each screen's caption, client area, the places of its
    controls in twips and in the pixels the runtime rounds them to, and its first focus."""
    printed = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True,
                             stdin=subprocess.DEVNULL, env=env).stdout
    LAYOUTS.update({int(screen): layout for screen, layout in json.loads(printed).items()})


def caption(screen):
    return LAYOUTS[screen]["caption"]


def opens_in_box(screen):
    """Whether the keyboard is in the answer box when the screen opens; else it is on the
    screen's button."""
    return LAYOUTS[screen]["focus"] == "Text1"


class Walking:
    """Mixed into a harness's test case: its `start()` opens the program for a student, its
    `answer(student, screen, text)` answers one question screen and moves on, and its
    `result(student, count)` checks the count the result screen shows."""

    def take_test(self, student, answers, count):
        for screen, text in enumerate(answers, start=1):
            self.answer(student, screen, text)
        self.result(student, count)

    def walk_each(self, scenarios):
        for name, answers, count in scenarios:
            with self.subTest(name):
                with self.start() as student:
                    self.take_test(student, answers, count)
