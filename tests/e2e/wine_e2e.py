#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows program under Wine, taken by a student at a real X display (Xvfb): Wine's windows
are X windows, so their captions and sizes are seen from outside and the student uses them
through real X input (xdotool). Wine offers no accessibility tree: the controls are found from
the screens' layout, and the count is read off the screen (tesseract, digits only). The
installer is run silently, the installed program started, and the uninstaller run silently.

    wine_e2e.py --program mechanics-test.exe --installer mechanics-test-1.0.0-setup.exe
        --layouts expected_layouts.exe

WINEPREFIX names the Wine folder to use (tools/windows/test-windows makes one). WINE_E2E_ALL=1
also runs the two scenarios where Wine hands input over otherwise than Windows does (a double
click with time between its clicks, a held key), which the Linux desktops run always."""

import argparse
import contextlib
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktops import XDesktop  # noqa: E402
from waiting import PATIENCE, wait_for  # noqa: E402
from walk import KEY, LAYOUTS, WALKS, Walking, caption, opens_in_box, read_layouts  # noqa: E402

from Xlib import X  # noqa: E402

PROGRAM = None
INSTALLER = None

# What Qt says under Wine, and only there, about what Wine does not do.
WINE_LIMITS = ("SetProcessDpiAwarenessContext", "EnableNonClientDpiScaling")


def place(screen, control):
    """Where the control lies in the screen's client area, as (x, y, width, height) in pixels:
    Wine offers no accessibility tree to ask."""
    return tuple(LAYOUTS[screen]["controls"][control]["pixels"])


def wine_env(display_name):
    env = {key: value for key, value in os.environ.items()
           if key not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR")}
    env.update(DISPLAY=display_name, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


class WineStudent:
    def __init__(self, server, program, extra_env=None):
        self.server = server
        self.x = server.x
        self.env = wine_env(server.display_name)
        self.env.update(extra_env or {})
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen(["wine", program], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        self._name_atom = self.x.intern_atom("_NET_WM_NAME")
        self._utf8 = self.x.intern_atom("UTF8_STRING")
        self._last_click = 0.0

    # --- what can be seen from outside -----------------------------------------------------

    def _top_levels(self):
        """(caption, X window) of every top-level window on the screen now."""
        shown = []
        for window in self.x.screen().root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                name = window.get_full_property(self._name_atom, self._utf8)
                if name is not None:
                    shown.append((name.value.decode("utf-8"), window))
            except Exception:  # the window went away meanwhile
                continue
        return shown

    def mapped_windows(self):
        return [name for name, _ in self._top_levels()]

    def window(self, caption):
        for name, window in self._top_levels():
            if name == caption:
                return window
        raise AssertionError(f"no window {caption!r} on the screen; shown: "
                             f"{self.mapped_windows()}")

    def client_size(self, caption):
        geometry = self.window(caption).get_geometry()
        return geometry.width, geometry.height

    def origin(self, caption):
        """The client area's top left corner on the screen."""
        window = self.window(caption)
        at = window.translate_coords(self.x.screen().root, 0, 0)
        return -at.x, -at.y

    def grab(self, caption, at=(0, 0), size=None):
        """A part of what the window shows, as the X server holds it: (width, height, BGRX
        bytes), once two looks in a row agree."""
        window = self.window(caption)
        if size is None:
            geometry = window.get_geometry()
            size = (geometry.width, geometry.height)

        def steady():
            looks = [window.get_image(at[0], at[1], size[0], size[1], X.ZPixmap,
                                      0xffffffff).data for _ in range(2)]
            return looks[0] if looks[0] == looks[1] and any(looks[0]) else None
        return size[0], size[1], wait_for(steady, what=f"{caption!r} drawn")

    def wait_shown(self, screen):
        """Waits until that screen alone is on the screen, drawn, with the pointer resting
        inside it (with no window manager, the X keyboard goes to the window under the
        pointer), and on Form1 to Form3 with the focus seen in the answer box."""
        window = caption(screen)
        try:
            wait_for(lambda: self.mapped_windows() == [window], what=f"only {window!r} shown")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; shown: {self.mapped_windows()}") from None
        self.grab(window)
        x, y = self.origin(window)
        self._xdotool("mousemove", str(x + 2), str(y + 2))
        if opens_in_box(screen):
            self.wait_box_focus(screen, True)
        self._seen()

    def box_focused(self, screen):
        """Whether the answer box shows the focus: the style draws its frame in the highlight
        blue then, and in grey otherwise."""
        x, y, width, height = place(screen, "Text1")
        width, height, data = self.grab(caption(screen), (x, y), (width, height))
        blue = sum(1 for at in range(0, len(data), 4)
                   if data[at] > 150 and data[at] - data[at + 2] > 60)
        return blue > width

    def wait_box_focus(self, screen, focused):
        wait_for(lambda: self.box_focused(screen) == focused,
                 what=f"the focus {'in' if focused else 'out of'} the box of {caption(screen)!r}")

    def popup(self):
        """The popup menu on the screen now, as (width, height, BGRX bytes) once drawn, or
        None: Wine shows a menu as an X window of its own that no manager may place
        (override-redirect)."""
        for window in self.x.screen().root.query_tree().children:
            try:
                attributes = window.get_attributes()
                if attributes.map_state != X.IsViewable or not attributes.override_redirect:
                    continue
                geometry = window.get_geometry()
                looks = [window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                          0xffffffff).data for _ in range(2)]
            except Exception:  # the window went away meanwhile
                continue
            if looks[0] == looks[1] and len(set(looks[0])) > 2:
                return geometry.width, geometry.height, looks[0]
        return None

    def read_count(self, screen=11):
        """The digits the result label shows, read off the screen: '' while it shows none."""
        x, y, width, height = place(screen, "Label1")
        width, height, data = self.grab(caption(screen), (x, y), (width, height))
        return read_digits(width, height, data)

    # --- real input ------------------------------------------------------------------------

    def _xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, env=self.env)

    def _space_clicks(self):
        # Two clicks on one spot within the double-click time are a double click; a student's
        # separate clicks are further apart, counted from when the last one's effect was seen.
        time.sleep(max(0.0, self._last_click + 0.6 - time.monotonic()))

    def _seen(self):
        self._last_click = time.monotonic()

    def centre(self, screen, control):
        x, y = self.origin(caption(screen))
        left, top, width, height = place(screen, control)
        return x + left + width // 2, y + top + height // 2

    def click_button(self, screen, times=1, delay_ms=80):
        self._space_clicks()
        x, y = self.centre(screen, "Command1")
        self._xdotool("mousemove", str(x), str(y), "click", "--repeat", str(times),
                      "--delay", str(delay_ms), "1")
        self._last_click = time.monotonic()

    def right_click_box(self, screen):
        self._space_clicks()
        x, y = self.centre(screen, "Text1")
        self._xdotool("mousemove", str(x), str(y), "click", "3")
        self._last_click = time.monotonic()

    def key(self, *keys):
        self._xdotool("key", "--delay", "30", *keys)

    def hold(self, key, seconds):
        """Holds a key down for that long: how long the student holds it, not a wait."""
        self._xdotool("keydown", key)
        time.sleep(seconds)
        self._xdotool("keyup", key)

    def type(self, text):
        self._xdotool("type", "--delay", "20", "--", text)

    def close_window(self, caption):
        """What a window manager's close button does: WM_DELETE_WINDOW, asking the window."""
        self.server.ask_to_close(self.window(caption).id)

    # --- the end -----------------------------------------------------------------------------

    def wait_exit(self, timeout):
        return self.process.wait(timeout)

    def errors(self):
        """What the program wrote to standard error, but for Qt's lines on Wine's limits."""
        self.stderr.seek(0)
        lines = self.stderr.read().decode("utf-8", "replace").splitlines()
        return [line for line in lines if not any(limit in line for limit in WINE_LIMITS)]

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.stderr.close()


def black_and_white(width, height, bgrx, darkest_white=128, scale=2, frame=16):
    """The picture made black and white (what is darker than `darkest_white` black),
    `scale` times as large and framed in white: what tesseract reads best. Returns it as a
    binary PGM."""
    grey = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            b, g, r = bgrx[4 * (y * width + x):4 * (y * width + x) + 3]
            row += bytes([0 if r * 299 + g * 587 + b * 114 < darkest_white * 1000 else 255]) * scale
        grey += bytes(row) * scale
    big_width, big_height = width * scale + 2 * frame, height * scale + 2 * frame
    image = bytearray(b"\xff" * (big_width * big_height))
    for y in range(height * scale):
        start = (y + frame) * big_width + frame
        image[start:start + width * scale] = grey[y * width * scale:(y + 1) * width * scale]
    return b"P5 %d %d 255\n" % (big_width, big_height) + bytes(image)


def read_text(width, height, bgrx, *options, darkest_white=128):
    """What tesseract reads in a picture of dark text on a light ground."""
    with tempfile.NamedTemporaryFile(suffix=".pgm") as picture:
        picture.write(black_and_white(width, height, bgrx, darkest_white))
        picture.flush()
        result = subprocess.run(["tesseract", picture.name, "stdout", *options],
                                check=True, capture_output=True, text=True)
    return result.stdout.strip()


def read_digits(width, height, bgrx):
    """The digits in a small picture of dark text on a light ground (tried on every count the
    walks end with)."""
    return read_text(width, height, bgrx, "--psm", "7", "-c",
                     "tessedit_char_whitelist=0123456789")


class WineEndToEnd(Walking, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = XDesktop()

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=wine_env(cls.server.display_name),
                       stderr=subprocess.DEVNULL)
        cls.server.stop()

    @contextlib.contextmanager
    def start(self, program=None, extra_env=None):
        """The program started afresh for one student, and gone when the block ends."""
        student = WineStudent(self.server, program or PROGRAM, extra_env)
        try:
            student.wait_shown(1)
            yield student
        finally:
            student.stop()

    def answer(self, student, screen, text, tab=True):
        """Types `text` (Tab first where the focus opens on the button) and clicks "Дальше";
        checks that exactly the next screen replaces this one."""
        if text is not None:
            if not opens_in_box(screen) and tab:
                student.key("Tab")
                student.wait_box_focus(screen, True)
            student.type(text)
        student.click_button(screen)
        student.wait_shown(screen + 1)

    def result(self, student, count):
        """Form11 shows no count before its button is pressed, then the count, and the same
        count when pressed again."""
        self.assertEqual(student.read_count(), "")
        student.click_button(11)
        shown = wait_for(student.read_count, what="the count on Form11")
        self.assertEqual(shown, count)
        student.click_button(11)
        student.wait_shown(11)
        self.assertEqual(student.read_count(), count)

    def test_windows_have_their_captions_and_client_areas(self):
        with self.start() as student:
            for screen in range(1, 12):
                with self.subTest(screen=screen):
                    self.assertEqual(student.client_size(caption(screen)),
                                     tuple(LAYOUTS[screen]["client"]["pixels"]))
                if screen < 11:
                    self.answer(student, screen, None)

    def test_walks(self):
        scenarios = [("all right, typed", KEY, "10")] + WALKS + [
            ("near misses", ["3.5", "30", "2.9", "0", "-4", "4", "3", "1", "1", "5"], "5"),
        ]
        self.walk_each(scenarios)

    def test_typing_on_form4_goes_nowhere_without_tab(self):
        with self.start() as student:
            for screen in range(1, 4):
                self.answer(student, screen, KEY[screen - 1])
            # The focus opens on the button: the digit does not reach the box.
            self.answer(student, 4, "2", tab=False)
            for screen in range(5, 11):
                self.answer(student, screen, KEY[screen - 1])
            self.result(student, "9")

    def test_double_click_opens_only_the_next_screen(self):
        """The second click of a double click on "Дальше" presses nothing: neither the next
        screen's button, which opens under it, nor again the button of the screen it hid."""
        for delay_ms in (80, 0):
            with self.subTest(delay_ms=delay_ms):
                if delay_ms and not os.environ.get("WINE_E2E_ALL"):
                    # Windows stamps a click when it is given; Wine when it hands it to the
                    # program. While the next screen is first built (about 2 s under Wine) the
                    # second click waits, and reaches the program 2 s after the first: no double
                    # click by its stamps. With no time between the clicks both are handed over
                    # before the next screen shows, as on Windows.
                    self.skipTest("Wine stamps a click when it hands it over, not when given")
                with self.start() as student:
                    self.answer(student, 1, "3")
                    student.type("4")
                    student.click_button(2, times=2, delay_ms=delay_ms)
                    student.wait_shown(3)
                    for screen in range(3, 11):
                        self.answer(student, screen, KEY[screen - 1])
                    self.result(student, "10")

    @unittest.skipUnless(os.environ.get("WINE_E2E_ALL"),
                         "Wine hands the next screen a held key's first repeat as a new press")
    def test_held_enter_leaves_exactly_the_next_screen(self):
        """Enter held on the focused "Дальше" presses it once: exactly the next screen shows,
        and each answer is scored once. Windows marks every repeat of a held key as one (its
        previous-state flag), whichever window has the keyboard; Wine does not mark the first
        one the next screen gets, which the program must then take for a new press."""
        with self.start() as student:
            for screen in range(1, 11):
                if not opens_in_box(screen):
                    student.key("Tab")  # to the box
                    student.wait_box_focus(screen, True)
                student.type(KEY[screen - 1])
                student.key("Tab")  # to the button
                student.wait_box_focus(screen, False)
                student.hold("Return", 1.0)
                student.wait_shown(screen + 1)
            self.result(student, "10")

    def test_box_menu_is_russian(self):
        """The answer box's own menu speaks Russian on a Windows set to English, read off the
        screen."""
        for screen in (1, 4):
            with self.subTest(screen=screen), \
                    self.start(extra_env={"LANG": "en_US.UTF-8", "LC_ALL": "C"}) as student:
                for earlier in range(1, screen):
                    self.answer(student, earlier, None)
                student.right_click_box(screen)
                menu = wait_for(student.popup, what="the box's menu")
                # Grey, the items that cannot be used now, read as black too.
                read = read_text(*menu, "-l", "rus+eng", "--psm", "6", darkest_white=215)
                for item in ("Отменить", "Повторить", "Вырезать", "Копировать", "Вставить",
                             "Удалить", "Выделить"):
                    self.assertIn(item, read)
                for english in ("Undo", "Cut", "Copy", "Paste", "Select"):
                    self.assertNotIn(english, read)
                student.key("Escape")
                wait_for(lambda: student.popup() is None, what="the menu gone")
                # The screen goes on as before, the focus in the box clicked.
                student.wait_box_focus(screen, True)
                student.type(KEY[screen - 1])
                student.click_button(screen)
                student.wait_shown(screen + 1)

    def test_closing_any_screen_ends_the_program(self):
        for last in (1, 4, 11):
            with self.subTest(screen=last):
                with self.start() as student:
                    for screen in range(1, last):
                        self.answer(student, screen, None)
                    student.close_window(caption(last))
                    self.assertEqual(student.wait_exit(PATIENCE), 0)
                    self.assertEqual(student.errors(), [])

    def test_installer_installs_and_uninstalls_silently(self):
        env = wine_env(self.server.display_name)
        prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
        drive_c = os.path.join(prefix, "drive_c")
        folder = os.path.join(drive_c, "Program Files", "mechanics-test")
        entry = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                             "Programs", "Тест по механике.lnk")
        key = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\mechanics-test"

        def registered():
            query = subprocess.run(["wine", "reg", "query", key, "/v", "QuietUninstallString"],
                                   env=env, capture_output=True, text=True)
            return query.returncode == 0 and "uninstall.exe" in query.stdout

        self.assertFalse(os.path.exists(folder), "installed before the installer ran")
        subprocess.run(["wine", INSTALLER, "/S"], env=env, check=True, timeout=PATIENCE)
        for path in ("mechanics-test.exe", "uninstall.exe",
                     os.path.join("licences", "mechanics-test GPL-3.txt")):
            self.assertTrue(os.path.isfile(os.path.join(folder, path)), path)
        self.assertTrue(os.path.isfile(entry), "no Start-menu entry")
        self.assertTrue(registered(), "no uninstaller registered")

        with self.start(program=r"C:\Program Files\mechanics-test\mechanics-test.exe") as student:
            student.close_window(caption(1))
            self.assertEqual(student.wait_exit(PATIENCE), 0)

        # The uninstaller copies itself away and returns at once; the copy removes the rest.
        subprocess.run(["wine", os.path.join(folder, "uninstall.exe"), "/S"], env=env, check=True,
                       timeout=PATIENCE)
        wait_for(lambda: not os.path.exists(folder) and not os.path.exists(entry),
                 what="the uninstaller to remove the program and its Start-menu entry")
        self.assertFalse(registered(), "the uninstaller is still registered")


def main():
    global PROGRAM, INSTALLER
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--layouts", required=True,
                        help="expected_layouts, built for Windows: the layouts the tests expect")
    args, rest = parser.parse_known_args()
    PROGRAM, INSTALLER = os.path.abspath(args.program), os.path.abspath(args.installer)
    read_layouts(["wine", os.path.abspath(args.layouts)],
                 env=dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml="))
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
