#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: the whole test taken on a real desktop, as a student takes it.

    /usr/bin/python3 tests/e2e/e2e.py --program build/mechanics-test
        --layouts build/tests/support/expected_layouts
        [--desktop x11|openbox|wayland] [--load SECONDS]
        [--screenshots-tool build/tools/screenshots] [--emulator COMMAND] [--root FOLDER]
        [TEST ...]
    /usr/bin/python3 tests/e2e/e2e.py --program build/mechanics-test
        --layouts build/tests/support/expected_layouts --desktop wayland
        --screenshot docs/screenshots/form1-wayland.png

The desktop is a bare X server (x11), an X server under a window manager (openbox) or a
Wayland compositor (wayland: sway). The script runs itself again once or twice before the tests
run; the end of this file says why.
"""

import argparse
import contextlib
import glob
import grp
import os
import pwd
import re
import subprocess
import sys
import signal
import shutil
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktops  # noqa: E402
import pictures  # noqa: E402
from student import Student  # noqa: E402
from waiting import PATIENCE, wait_for  # noqa: E402
from walk import KEY, WALKS, Walking, caption, opens_in_box, read_layouts  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = None
DESKTOP = "x11"
LOAD = None
SCREENSHOTS_TOOL = None
EMULATOR = []
# What the program is started through: its emulator, or the system it is installed in.
LAUNCHER = []
ROOT = None
PICTURES = pictures.ASSETS
DESKTOP_ENTRY = os.path.join(HERE, "..", "..", "packaging", "mechanics-test.desktop")


def with_damaged_picture(program, folder):
    """A copy of the program with one byte of question 5's picture changed, its header's
    checksum, as a copy damaged on its way to a school's computer could have it. The pictures
    lie in the program's file as they are in assets/."""
    with open(os.path.join(PICTURES, "question5.wmf"), "rb") as f:
        picture = f.read()
    with open(program, "rb") as f:
        data = bytearray(f.read())
    at = data.find(picture)
    assert at >= 0 and data.find(picture, at + 1) < 0, "question 5's picture not found once"
    data[at + 20] ^= 0x01
    damaged = os.path.join(folder, os.path.basename(program))
    with open(damaged, "wb") as f:
        f.write(data)
    os.chmod(damaged, 0o755)
    return damaged


def first_control(screen):
    """The control that has the keyboard when the screen opens, as (role, name): the box, named
    by its prompt, or the button."""
    if opens_in_box(screen):
        return "text", "Правильный ответ"
    return "push button", "Результат" if screen == 11 else "Дальше"


# Run before a command, ties its life to this process's: it is killed when this process ends,
# however this process ends (a test's time limit, a kill by hand).
ENDS_WITH_THIS_PROCESS = ["setpriv", "--pdeathsig", "KILL", "--"]


class Load:
    """Every core kept busy, as on a school computer that is scanning or updating, for as long
    as the tests run and never longer than `limit` seconds."""

    def __init__(self, limit):
        cores = os.cpu_count() or 2
        # Its workers end with it (stress-ng's own rule), and it ends with this process.
        self.process = subprocess.Popen(
            [*ENDS_WITH_THIS_PROCESS, "stress-ng", "--cpu", str(cores), "--timeout", f"{limit}s",
             "--quiet"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, start_new_session=True)
        # The load is there once every worker has started.
        wait_for(lambda: self.workers() >= cores, what="the load to start")

    def workers(self):
        children = f"/proc/{self.process.pid}/task/{self.process.pid}/children"
        try:
            with open(children) as f:
                return len(f.read().split())
        except OSError:
            return 0

    def stop(self):
        os.killpg(self.process.pid, signal.SIGTERM)
        self.process.wait(60)


class EndToEnd(Walking, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = desktops.start(DESKTOP)
        cls.load = Load(LOAD) if LOAD else None

    @classmethod
    def tearDownClass(cls):
        if cls.load:
            cls.load.stop()
        cls.desktop.stop()

    @contextlib.contextmanager
    def start(self, **kwargs):
        """The program started afresh for one student, and gone when the block ends."""
        student = Student(self.desktop, kwargs.pop("program", PROGRAM), emulator=LAUNCHER,
                          **kwargs)
        try:
            if ROOT:
                self.runs_inside(student)
            self.shows(student, 1)
            yield student
        finally:
            student.stop()

    def runs_inside(self, student):
        """The program that runs is the one installed in the other system, and has no network:
        its network namespace has the loopback device alone."""
        installed = os.path.realpath(os.path.join(ROOT, PROGRAM.lstrip("/")))

        def started():
            try:
                running = os.readlink(f"/proc/{student.pid}/exe")
                with open(f"/proc/{student.pid}/cmdline", "rb") as f:
                    arguments = f.read().split(b"\0")
            except OSError:
                return False
            # A program for another processor that the kernel hands to qemu-user
            # (binfmt_misc): the emulator runs, the program's path its first argument.
            emulated = os.path.basename(running).startswith("qemu-") and \
                arguments[1:2] == [PROGRAM.encode()]
            return running == installed or emulated
        # The commands before it exec one another until the program's own file runs.
        wait_for(started, what=f"{installed} to run")
        self.assertEqual(os.path.realpath(f"/proc/{student.pid}/root"), os.path.realpath(ROOT))
        with open(f"/proc/{student.pid}/net/dev") as devices:
            names = [line.split(":")[0].strip() for line in devices.readlines()[2:]]
        self.assertEqual(names, ["lo"])

    def shows(self, student, screen):
        """Waits for that screen alone on the desktop, with the keyboard, and sees the focus on
        its first control: the student can type or press at once, without a click."""
        student.wait_shown(caption(screen))
        self.assertEqual(student.focused(caption(screen)), first_control(screen))

    def answer(self, student, screen, text, tab=True):
        """Types `text` into the box (Tab first where the focus opens on the button) and
        clicks "Дальше"; checks that exactly the next screen replaces this one."""
        if text is not None:
            if not opens_in_box(screen) and tab:
                student.key("Tab")
            if len(text) > 100:
                student.paste(text)
                self.assertIn(text, student.box_text(caption(screen)))
            else:
                student.type(text)
        student.click(caption(screen), name="Дальше")
        self.shows(student, screen + 1)

    def type_and_check(self, student, screen, text, tab=None):
        """Types an answer into the box and sees it there. Input reaches the program in the
        order it is given, so everything given before has been handled by then: whatever
        screens are showing now is what it all came to."""
        if not opens_in_box(screen) if tab is None else tab:
            student.key("Tab")  # the focus opens on the button
        student.type(text)
        window = caption(screen)
        wait_for(lambda: student.box_text(window).endswith(text) or student.showing() != [window],
                 what=f"{text!r} in the box of {window!r}")
        self.assertEqual(student.showing(), [window])

    def result(self, student, count):
        """Form11 shows nothing before its button is pressed, then the count, and the same
        count when pressed again."""
        window = caption(11)
        student.hold_button(window, "Результат")
        self.assertEqual(student.showing(), [window])
        self.assertEqual(student.labels(window), ["Правильных ответов", " "])
        student.mouse_up()
        shown = student.wait_label(window, 1, lambda text: text.strip(), "the count")
        self.assertEqual(shown, count)
        # A screen reader is told the heading and the count at once.
        self.assertEqual(student.announced(window, "the count announced"),
                         f"Правильных ответов, {count}")
        # Pressed again, the same count; held down once more to see the press handled.
        student.click(window, name="Результат")
        student.hold_button(window, "Результат")
        self.assertEqual(student.labels(window)[1], count)
        student.mouse_up()
        self.assertEqual(student.mapped_windows(), [window])

    def test_plain_walk(self):
        with self.start() as student:
            self.take_test(student, KEY, "10")

    def test_walks(self):
        scenarios = WALKS + [
            ("near misses and junk",
             ["3.5", "30", "2.9", "0", "-4", "1e400", "3" * 5000, "4", "1", "5"], "2"),
        ]
        self.walk_each(scenarios)

    def test_held_keys_leave_exactly_the_next_screen(self):
        """A key held on the focused "Дальше" of every question screen presses it once:
        exactly the next screen shows, and each answer is scored once."""
        holds = [("Return", 1.0), ("Return", 3.0), ("space", 1.0), ("space", 3.0),
                 ("KP_Enter", 1.0)]
        for key, seconds in holds:
            with self.subTest(key=key, seconds=seconds):
                with self.start() as student:
                    if key == "Return" and seconds == 1.0:
                        # This display repeats a held key: held in the box, a digit comes out
                        # again and again.
                        box = caption(1)
                        student.hold_until("7", lambda: student.box_text(box).count("7") >= 3,
                                           "a held digit to repeat")
                        student.key("ctrl+a")
                    for screen in range(1, 11):
                        self.type_and_check(student, screen, KEY[screen - 1])
                        student.key("Tab")  # to the button
                        student.hold(key, seconds)
                        self.shows(student, screen + 1)
                    self.result(student, "10")

    def test_screen_reader_reads_every_screen(self):
        with self.start() as student:
            for screen in range(1, 11):
                window = caption(screen)
                self.assertEqual(student.labels(window), ["Физика. итоговый тест вариант 3.",
                                                          "Централизованное тестирование",
                                                          "Правильный ответ"])
                student.control(window, "text", "Правильный ответ")  # the box, named by its prompt
                student.control(window, "image", window)
                # The item in words, as the picture carries it, for the picture and for the
                # window, whose description a screen reader reads as it opens.
                spoken = pictures.question_text(screen, PICTURES)
                self.assertEqual(student.description(window, "image", window), spoken)
                self.assertEqual(student.description(window), spoken)
                # Where the focus opens on the button, the button says how to reach the box.
                hint = student.description(window, "push button", "Дальше")
                self.assertEqual("Таб" in hint, not opens_in_box(screen), hint)
                self.answer(student, screen, None)
            window = caption(11)
            student.control(window, "push button", "Результат")
            self.assertEqual(student.description(window), "Тест окончен. Нажмите кнопку "
                             "Результат, чтобы узнать число правильных ответов.")

    def test_typing_on_form4_goes_nowhere_without_tab(self):
        with self.start() as student:
            for screen in range(1, 4):
                self.answer(student, screen, KEY[screen - 1])
            # The focus opens on the button: the digit does not reach the box.
            self.answer(student, 4, "2", tab=False)
            self.assertEqual(student.box_text(caption(4)), " ")
            for screen in range(5, 11):
                self.answer(student, screen, KEY[screen - 1])
            self.result(student, "9")

    def test_double_click_opens_only_the_next_screen(self):
        """The second click of a double click on "Дальше" presses nothing: neither the next
        screen's button, which opens under it, nor again the button of the screen it hid."""
        for delay_ms in (80, 0):  # 0: both clicks taken in before the next screen shows
            with self.subTest(delay_ms=delay_ms):
                with self.start() as student:
                    self.answer(student, 1, "3")
                    student.type("4")
                    student.click(caption(2), name="Дальше", times=2, delay_ms=delay_ms)
                    self.shows(student, 3)
                    self.type_and_check(student, 3, "5")
                    self.answer(student, 3, None)
                    for screen in range(4, 11):
                        self.answer(student, screen, KEY[screen - 1])
                    self.result(student, "10")

    def test_box_menu_is_russian(self):
        """The answer box's own menu speaks Russian on a machine set to another language."""
        for screen in (1, 4):
            with self.subTest(screen=screen), \
                    self.start(extra_env={"LANG": "en_US.UTF-8", "LC_ALL": "C"}) as student:
                for earlier in range(1, screen):
                    self.answer(student, earlier, None)
                window = caption(screen)
                menu = student.popup_menu(lambda: student.right_click(window, "text"))
                items = [item.name.split("\t")[0] for item in menu
                         if item is not None and item.getRoleName() == "menu item"]
                self.assertEqual(items, ["Отменить действие", "Повторить действие", "Вырезать",
                                         "Копировать", "Вставить", "Удалить", "Выделить всё"])
                student.key("Escape")
                # The menu gone, the screen goes on as before, the focus in the box clicked.
                self.type_and_check(student, screen, KEY[screen - 1], tab=False)

    def test_dark_desktop_draws_the_same(self):
        """On a dark desktop (GNOME's dark style, as Qt's gtk3 theme hands it over) the screens
        keep the light ground their colours were chosen for: the same pixels as without it."""
        dark = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark",
                "XDG_CURRENT_DESKTOP": "GNOME"}
        grabs = {}
        for desktop, env in (("plain", {}), ("dark", dark)):
            with self.start(extra_env=env) as student:
                grabs[desktop, 1] = student.grab(caption(1))
                for screen in range(1, 11):
                    self.answer(student, screen, None)
                grabs[desktop, 11] = student.grab(caption(11))
        for screen in (1, 11):
            with self.subTest(screen=screen):
                width, height, plain = grabs["plain", screen]
                self.assertEqual(grabs["dark", screen][:2], (width, height))
                drawn = grabs["dark", screen][2]
                corner = 3 * (width * (height - 2) + width - 2)
                self.assertEqual(tuple(drawn[corner:corner + 3]), (239, 239, 239))
                # Within a few grey levels; the box's blinking cursor may differ.
                differing = sum(1 for at in range(0, len(plain), 3)
                                if max(abs(plain[at + c] - drawn[at + c]) for c in range(3)) > 8)
                self.assertLessEqual(differing, width * height // 1000,
                                     f"{differing} of {width * height} pixels differ")

    def test_dense_screen_draws_at_device_pixels(self):
        """On an output of scale 2 the program draws at the screen's own pixels: the picture is
        the reader's reduction at ratio 2, the labels' text as sharp as drawn at that size, the
        same pixels as the program's own rendering at scale 2 without a desktop."""
        if DESKTOP != "wayland":
            self.skipTest("the compositor's output scale is tried on Wayland")
        if not SCREENSHOTS_TOOL:
            self.skipTest("no screenshots tool given (--screenshots-tool)")
        from PIL import Image
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([SCREENSHOTS_TOOL, folder], check=True, stdout=subprocess.DEVNULL,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_SCALE_FACTOR="2"))
            with Image.open(os.path.join(folder, "form1.png")) as png:
                drawn = png.convert("RGB")
        window = caption(1)
        dense = desktops.SwayDesktop(scale=2)
        try:
            student = Student(dense, PROGRAM)
            try:
                student.wait_shown(window)
                width, height, pixels = student.grab(window)
                shown = student.window(window)
                self.assertEqual((width, height), (2 * shown.width, 2 * shown.height))
                self.assertEqual((width, height), drawn.size)
                seen = Image.frombytes("RGB", (width, height), pixels)
                parts = [("image", window)] + [("label", name) for name in (
                    "Физика. итоговый тест вариант 3.", "Централизованное тестирование",
                    "Правильный ответ")]
                for role, name in parts:
                    with self.subTest(role=role, name=name):
                        x, y, w, h = student.place(window, role, name)
                        self.assertGreater(w * h, 0)
                        box = (2 * x, 2 * y, 2 * (x + w), 2 * (y + h))
                        self.assertEqual(seen.crop(box).tobytes(), drawn.crop(box).tobytes(),
                                         f"{role} {name!r} at {box} drawn otherwise")
            finally:
                student.stop()
        finally:
            dense.stop()

    def test_desktop_knows_the_program_by_its_desktop_file(self):
        """Docks and task bars match windows to the menu entry by name, whatever the program's
        file is called: on X11 the window's class to the entry's StartupWMClass, on Wayland its
        application id to the entry's own name."""
        with open(DESKTOP_ENTRY, encoding="utf-8") as f:
            wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
        name = os.path.basename(DESKTOP_ENTRY).removesuffix(".desktop")
        expected = (name,) if DESKTOP == "wayland" else (name, wm_class)
        with tempfile.TemporaryDirectory() as folder:
            renamed = shutil.copy2(PROGRAM, os.path.join(folder, "renamed-copy"))
            with self.start(program=renamed) as student:
                self.assertEqual(self.desktop.identity(student.window(caption(1))), expected)

    def test_closing_any_screen_ends_the_program(self):
        for last in (1, 4, 11):
            with self.subTest(screen=last):
                with self.start() as student:
                    for screen in range(1, last):
                        self.answer(student, screen, None)
                    student.close_window(caption(last))
                    self.assertEqual(student.wait_exit(PATIENCE), 0, student.errors())
                    self.assertEqual(student.errors(), "")

    def test_error_box_is_russian_on_any_machine(self):
        """A program that cannot go on says why in a box of its own before its first screen
        opens, in Russian as its screens are, on a machine set to English; its line on standard
        error is in the machine's language. Closing the box ends the program, exit status 1."""
        box = "Ошибка"
        with tempfile.TemporaryDirectory() as folder:
            student = Student(self.desktop, with_damaged_picture(PROGRAM, folder),
                              emulator=EMULATOR,
                              extra_env={"LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"})
            try:
                wait_for(lambda: student.mapped_windows() == [box], what="the error box alone")

                def text():
                    window = next((w for w in student.application()
                                   if w is not None and w.name == box), None)
                    return window and [child.name for child in window
                                       if child is not None and child.name and
                                       child.getRoleName() == "label"]
                self.assertEqual(wait_for(text, what="the error box's text"),
                                 ["Программа остановлена из-за ошибки:\nрисунок "
                                  ":/pictures/question5.wmf повреждён (заголовок, байт 20)"])
                student.close_window(box)
                self.assertEqual(student.wait_exit(PATIENCE), 1)
                self.assertEqual(student.errors(),
                                 "mechanics-test: picture :/pictures/question5.wmf: offset 20: "
                                 "the checksum does not match the header\n")
            finally:
                student.stop()

    def test_display_gone_ends_the_program_without_a_signal(self):
        """When the X server drops the program's connection (the server killed, a logout,
        `xdotool windowkill`), the toolkit ends the program, with exit status 1, as it ends a
        bare Qt program: no crash, no core dump, no crash report at the next login."""
        if DESKTOP == "wayland":
            self.skipTest("an X server's client killed")
        for last in (1, 11):
            with self.subTest(screen=last):
                with self.start() as student:
                    for screen in range(1, last):
                        self.answer(student, screen, None)
                    self.desktop.kill_client(student.window(caption(last)))
                    self.assertEqual(student.wait_exit(PATIENCE), 1, student.errors())

    def test_wayland_ends_before_the_toolkits_teardown(self):
        """Qt 6.4's Wayland plugin can wait for ever in its own teardown, joining its event
        thread while that thread waits on a read the main thread began: the student closed the
        window and the process stayed. The program ends before that teardown. The hang itself is
        a race no run shows at will; what a run does show is that the teardown is not reached:
        the connection to the compositor is still open when the process ends."""
        if DESKTOP != "wayland":
            self.skipTest("the Wayland plugin's teardown")
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "strace")
            with self.start(extra_env={"ASAN_OPTIONS": "detect_leaks=0"},
                            wrapper=["strace", "-f", "-qq", "-o", log,
                                     "-e", "trace=connect,close"]) as student:
                student.close_window(caption(1))
                self.assertEqual(student.wait_exit(PATIENCE), 0, student.errors())
            with open(log) as trace:
                calls = trace.read()
        socket = self.desktop.program_env()["WAYLAND_DISPLAY"]  # an absolute path
        connected = re.search(rf'connect\((\d+), {{sa_family=AF_UNIX, sun_path="'
                              rf'{re.escape(socket)}"}}, \d+\)\s+= 0', calls)
        self.assertIsNotNone(connected, f"no connection to {socket} seen")
        closed = re.search(rf"\bclose\({connected.group(1)}\)\s+= 0", calls[connected.end():])
        self.assertIsNone(closed, "the connection to the compositor closed before the end")

    def test_no_files_written_and_no_network(self):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "strace")
            # LeakSanitizer cannot run under a tracer; a sanitizer build checks leaks elsewhere.
            calls = ("trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,"
                     "unlinkat,socket,connect")
            with self.start(extra_env={"ASAN_OPTIONS": "detect_leaks=0"},
                            wrapper=["strace", "-f", "-qq", "-o", log, "-e", calls]) as student:
                self.take_test(student, KEY, "10")
                student.close_window(caption(11))
                self.assertEqual(student.wait_exit(PATIENCE), 0)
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
            with self.start(program=program) as student:
                student.close_window(caption(1))
                self.assertEqual(student.wait_exit(PATIENCE), 0)
                self.assertEqual(student.errors(), "")


def take_screenshot(path):
    """The first screen as the desktop shows it, into `path` (PNG)."""
    desktop = desktops.start(DESKTOP)
    try:
        student = Student(desktop, PROGRAM)
        try:
            student.wait_shown(caption(1))
            student.grab(caption(1))  # drawn
            desktop.screenshot(student.window(caption(1)), path)
        finally:
            student.stop()
    finally:
        desktop.stop()
    print(path)


# The tests run in the last of up to three processes; each hop starts the next one with its
# life tied to its own (ENDS_WITH_THIS_PROCESS), so that killing the first ends them all.
#
# Hop 1, as root on Wayland only: sway will not run as root, so the run goes on as `nobody`, on
# copies of the program, the tools and these scripts that `nobody` may read. What the run
# writes (a screenshot) is copied out afterwards.
#
# Hop 2, always: a session bus of its own (dbus-run-session) with a runtime folder of its own.
# The accessibility bus that the screen reader's tests read puts its socket in XDG_RUNTIME_DIR
# (or ~/.cache when that is unset), and two runs sharing one would take each other's socket.
#
# The last process then holds what it starts (the desktop, the program) in a process group of
# its own, and kills the group when the bus runner above it ends; the load ends with it.


def inside(root):
    """The command that starts a program installed in another Debian system, in the folder
    `root`, as that system's own (chroot), with no network (a network namespace of its own
    that has only a loopback device, down); each command in the chain execs the next, so the
    process is the program's. The system sees this one's temporary folders, where the X
    server's, the session bus's and the accessibility bus's sockets are and where the tests
    make the program's runtime folder, and its devices and processes; those mounts are the
    command's own (a mount namespace of its own) and end with it."""
    shared = ["/tmp"]  # the X server's socket is there whatever TMPDIR says
    if not (tempfile.gettempdir() + "/").startswith("/tmp/"):
        shared.append(tempfile.gettempdir())
    mount = ('root=$0 folders=$1; shift; for folder in $folders; do '
             'mkdir -p "$root$folder" && mount --rbind "$folder" "$root$folder" || exit; done; '
             'mount --rbind /dev "$root/dev" && mount -t proc proc "$root/proc" && '
             'exec chroot "$root" "$@"')
    return ["unshare", "--net", "--mount", "--", "sh", "-c", mount, root, " ".join(shared)]


def hold_own_processes():
    """In the process that runs the tests: what it starts is in its process group, killed whole
    when the bus runner ends under it (the signal hop 2 asks for)."""
    os.setpgid(0, 0)
    signal.signal(signal.SIGTERM, lambda *_: os.killpg(0, signal.SIGKILL))


def run_as_nobody(options, rest, user="nobody", group="nogroup"):
    uid, gid = pwd.getpwnam(user).pw_uid, grp.getgrnam(group).gr_gid
    with tempfile.TemporaryDirectory(prefix="e2e-own-user-") as stage:
        os.chmod(stage, 0o755)
        scripts = os.path.join(stage, "e2e")
        shutil.copytree(HERE, scripts, ignore=shutil.ignore_patterns("__pycache__"))
        home = os.path.join(stage, "home")
        os.mkdir(home)
        staged_pictures = os.path.join(stage, "pictures")
        shutil.copytree(options.pictures, staged_pictures)
        arguments = [os.path.join(scripts, "e2e.py"), "--desktop", options.desktop,
                     "--program", shutil.copy2(options.program, stage),
                     "--pictures", staged_pictures,
                     "--desktop-entry", shutil.copy2(options.desktop_entry, stage)]
        if options.load:
            arguments += ["--load", str(options.load)]
        if options.screenshots_tool:
            tool = os.path.join(stage, "screenshots")
            arguments += ["--screenshots-tool", shutil.copy2(options.screenshots_tool, tool)]
        arguments += ["--layouts", shutil.copy2(options.layouts, stage)]
        if options.screenshot:
            arguments += ["--screenshot", os.path.join(home, "screenshot.png")]
        for folder, _, files in os.walk(stage):
            os.chown(folder, uid, gid)
            for name in files:
                os.chown(os.path.join(folder, name), uid, gid)
        env = {key: value for key, value in os.environ.items()
               if key not in ("E2E_PACKAGE_DIR", "XDG_RUNTIME_DIR")}
        env.update(HOME=home, TMPDIR=home, USER=user, LOGNAME=user)
        # One setpriv both changes the user and ties the run to this process.
        status = subprocess.run(["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups",
                                 *ENDS_WITH_THIS_PROCESS[1:], sys.executable, *arguments, *rest],
                                env=env, cwd=home, stdin=subprocess.DEVNULL).returncode
        if status == 0 and options.screenshot:
            shutil.copyfile(os.path.join(home, "screenshot.png"), options.screenshot)
        return status


def run_in_own_session():
    with tempfile.TemporaryDirectory(prefix="e2e-runtime-") as runtime:
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, E2E_OWN_SESSION="1")
        # The bus runner dies with this process; the bus, and the tests (with what they
        # started), with the bus runner.
        command = [*ENDS_WITH_THIS_PROCESS, "dbus-run-session",
                   "--dbus-daemon=" + os.path.join(HERE, "session-bus"), "--",
                   "setpriv", "--pdeathsig", "TERM", "--", sys.executable, *sys.argv]
        return subprocess.run(command, env=env, stdin=subprocess.DEVNULL).returncode


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--desktop", choices=["x11", "openbox", "wayland"], default="x11")
    parser.add_argument("--load", type=int, metavar="SECONDS",
                        help="keep every core busy meanwhile, for at most SECONDS (no longer "
                             "than the run may take), and run the tests of input only")
    parser.add_argument("--screenshots-tool",
                        help="the offscreen screenshot tool, to compare a HiDPI desktop with")
    parser.add_argument("--layouts", metavar="PROGRAM", required=True,
                        help="expected_layouts, which prints the screens' layouts the tests "
                             "expect")
    parser.add_argument("--screenshot", metavar="PNG",
                        help="only take a screenshot of the first screen, into that file")
    parser.add_argument("--emulator", metavar="COMMAND",
                        help="runs the program and the layouts' program, built for another "
                             "processor (tools/arm64/qemu-run)")
    parser.add_argument("--root", metavar="FOLDER",
                        help="runs the program (--program: its path there) inside the Debian "
                             "system in that folder, with no network")
    parser.add_argument("--pictures", default=pictures.ASSETS,
                        help="the folder of the question pictures, whose spoken texts the "
                             "accessibility tree must give")
    parser.add_argument("--desktop-entry", default=DESKTOP_ENTRY,
                        help="the program's desktop file, by which docks know its windows")
    options, rest = parser.parse_known_args()
    if options.root and desktops.needs_own_user(options.desktop):
        parser.error("--root: the program is started as root, on an X desktop")
    if not options.root:
        options.program = os.path.abspath(options.program)
    if options.screenshot:
        options.screenshot = os.path.abspath(options.screenshot)
    if options.screenshots_tool:
        options.screenshots_tool = os.path.abspath(options.screenshots_tool)
    options.layouts = os.path.abspath(options.layouts)
    options.pictures = os.path.abspath(options.pictures)
    options.desktop_entry = os.path.abspath(options.desktop_entry)
    if desktops.needs_own_user(options.desktop):
        sys.exit(run_as_nobody(options, rest))  # hop 1
    if not os.environ.get("E2E_OWN_SESSION"):
        sys.exit(run_in_own_session())  # hop 2
    hold_own_processes()
    PROGRAM = options.program
    DESKTOP = options.desktop
    LOAD = options.load
    SCREENSHOTS_TOOL = options.screenshots_tool
    PICTURES = options.pictures
    DESKTOP_ENTRY = options.desktop_entry
    EMULATOR = [options.emulator] if options.emulator else []
    ROOT = os.path.abspath(options.root) if options.root else None
    LAUNCHER = inside(ROOT) if ROOT else EMULATOR
    read_layouts([*EMULATOR, options.layouts])
    if options.screenshot:
        take_screenshot(options.screenshot)
        sys.exit(0)
    if LOAD and not rest:
        rest = ["EndToEnd.test_held_keys_leave_exactly_the_next_screen",
                "EndToEnd.test_double_click_opens_only_the_next_screen",
                "EndToEnd.test_plain_walk"]
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
