#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows program under Wine, taken by a student at a real X display (Xvfb): Wine's windows
are X windows, so their captions and sizes are seen from outside and the student uses them
through real X input (xdotool). Wine offers no accessibility tree: the controls are found from
the screens' layout, and the count is read off the screen (tesseract, digits only). The
installer is run silently and page by page as an administrator clicks through it, the MSIs
installed, upgraded, replaced by each other, refused where their programs cannot run and
removed silently with msiexec, and the installed program started.

    wine_e2e.py --program mechanics-test.exe --version <package version>
                [--installer mechanics-test-<version>-setup.exe
                --msi mechanics-test-<version>-<x64|x86>.msi (the Wine folder's program's)
                --other-msi <the other program's MSI of the same version>
                --newer-msi <an MSI of the same program one build above, beside the other
                             program's one>
                --newer-installer <an installer of the program one build above, beside the
                                   program it installs>]
                --layouts expected_layouts.exe
                [--signer NAME --authority CA.pem]

With --signer, the packages are signed: the uninstaller that the installer writes is checked to
be signed by that name too (up to the authority's certificate); without it, to be unsigned.

Without the packages, the program's own tests run (the walk, the windows, the input), not the
packages', unless tests are named. --dpi 144 says that the Wine folder is set to 144 dpi (150 %):
the windows' sizes and the places clicked are the layouts' at that resolution.

INSTALLER_PAGES=<folder> keeps a screenshot of each page of the installer and the uninstaller
there (PNG).

WINEPREFIX names the Wine folder to use (tools/windows/test-windows makes one). WINE_E2E_ALL=1
also runs the two scenarios where Wine hands input over otherwise than Windows does (a double
click with time between its clicks, a held key), which the Linux desktops run always."""

import argparse
import contextlib
import hashlib
import inspect
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "package"))
from desktops import XDesktop, to_rgb  # noqa: E402
from signatures import signature  # noqa: E402
from waiting import PATIENCE, wait_for  # noqa: E402
from walk import KEY, LAYOUTS, WALKS, Walking, caption, opens_in_box, read_layouts  # noqa: E402

from Xlib import X, Xatom  # noqa: E402

PROGRAM = INSTALLER = MSI = OTHER_MSI = NEWER_MSI = NEWER_INSTALLER = None
VERSION = SIGNER = AUTHORITY = None
# The Wine folder's screen resolution (its LogPixels), dots per inch.
DPI = 96
PRODUCT = "Тест по механике"
VENDOR = "Разработчики «Теста по механике»"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
INSTALLED_PROGRAM = r"C:\Program Files\mechanics-test\mechanics-test.exe"
# Where the x86 MSI installs on 64-bit Windows (on 32-bit Windows, into Program Files).
X86_ON_64_BIT = r"C:\Program Files (x86)\mechanics-test"

# What Qt says under Wine, and only there, about what Wine does not do.
WINE_LIMITS = ("SetProcessDpiAwarenessContext", "EnableNonClientDpiScaling")


def scaled(pixels):
    """A length of the layouts (pixels at 96 dpi) at the Wine folder's resolution, DPI, as Qt
    scales a window's sizes to it (rounded, halves up)."""
    return int(pixels * DPI / 96 + 0.5)


def place(screen, control):
    """Where the control lies in the screen's client area, as (x, y, width, height) in pixels:
    Wine offers no accessibility tree to ask."""
    return tuple(scaled(length) for length in LAYOUTS[screen]["controls"][control]["pixels"])


def read_wine_layouts(program):
    """The layouts, from the tests' record of the screens built for Windows. Wine's server,
    which it starts without a display, ends with it: a 32-bit Wine folder's desktop made then
    has no display for the windows of a program started next ("CreateWindowEx failed")."""
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    read_layouts(["wine", os.path.abspath(program)], env=env)
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "--wait"], env=env, stderr=subprocess.DEVNULL)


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


def write_png(path, width, height, rgb):
    """RGB bytes as a PNG file."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                                    0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def windows_folders(env):
    """drive_c, and there the folder the program installs into and the Start menus' program
    folders: all users' and the user's."""
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    drive_c = os.path.join(prefix, "drive_c")
    folder = os.path.join(drive_c, "Program Files", "mechanics-test")
    user = subprocess.run(["wine", "cmd", "/c", "echo", "%USERNAME%"], env=env, check=True,
                          capture_output=True, text=True, timeout=PATIENCE).stdout.strip()
    menus = [os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                          "Programs"),
             os.path.join(drive_c, "users", user, "AppData", "Roaming", "Microsoft", "Windows",
                          "Start Menu", "Programs")]
    return drive_c, folder, menus


def uninstall_entries(env):
    """The entries of Windows' list of installed programs that are this program (by their
    DisplayName), as {key: {value name: text}} of their text values. Read from `reg export`,
    which writes UTF-16, as `reg query` cannot write Russian to a pipe."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "uninstall.reg")
        # The 64-bit view, where the 64-bit program's entries are, whichever reg runs, and the
        # 32-bit one, where a 32-bit MSI's are on 64-bit Windows (one registry on 32-bit Windows).
        lines = []
        for view in ("/reg:64", "/reg:32"):
            subprocess.run(["wine", "reg", "export", UNINSTALL, path, "/y", view], env=env,
                           check=True, capture_output=True, timeout=PATIENCE)
            with open(path, encoding="utf-16") as exported:
                lines += exported.read().splitlines()
    entries, key = {}, None
    text = r'"((?:[^"\\]|\\.)*)"'
    for line in lines:
        if line.startswith("[") and line.endswith("]"):
            key = entries.setdefault(line[1:-1].rsplit("\\", 1)[-1], {})
        elif key is not None and (value := re.fullmatch(f"{text}={text}", line)):
            name, data = (re.sub(r"\\(.)", r"\1", part) for part in value.groups())
            key[name] = data
    return {name: values for name, values in entries.items()
            if values.get("DisplayName") == PRODUCT}


def msi_property(msi, name):
    """One value of an MSI's Property table (msiinfo, msitools)."""
    table = subprocess.run(["msiinfo", "export", msi, "Property"], check=True,
                           capture_output=True, text=True).stdout
    for line in table.splitlines():
        if line.startswith(name + "\t"):
            return line.split("\t", 1)[1]
    raise AssertionError(f"no {name} in {msi}")


def msi_arch(msi):
    """x64 or x86: the program an MSI installs, by its summary's platform."""
    summary = subprocess.run(["msiinfo", "suminfo", msi], check=True, capture_output=True,
                             text=True).stdout
    return "x64" if re.search(r"^Template: x64;", summary, re.MULTILINE) else "x86"


def newer_msi(arch):
    """The MSI of that program one build above: NEWER_MSI or the one beside it."""
    if msi_arch(NEWER_MSI) == arch:
        return NEWER_MSI
    other = re.sub(r"-x(64|86)\.msi$", f"-{arch}.msi", NEWER_MSI)
    assert os.path.isfile(other), f"no {other} beside {NEWER_MSI}"
    return other


def program_machine(path):
    """x64 or x86: what a Windows program was built for, by its PE header's machine."""
    with open(path, "rb") as program:
        header = program.read(4096)
    at = int.from_bytes(header[0x3c:0x40], "little")
    machine = int.from_bytes(header[at + 4:at + 6], "little")
    return {0x8664: "x64", 0x14c: "x86"}[machine]


def start_menu_entries(menus):
    """The program's shortcuts in the Start menus. Windows puts a per-machine package's shortcut
    into all users' menu; Wine's Windows Installer puts it into the installing user's."""
    return [path for path in (os.path.join(menu, PRODUCT + ".lnk") for menu in menus)
            if os.path.isfile(path)]


def windows_version(env, version=None):
    """The Windows the Wine folder says it is (winecfg's name: win7, win10): set to `version`
    if given, which the programs started from then on are told, registry and all; returns
    what it was."""
    said = subprocess.run(["winecfg", "-v"], env=env, check=True, capture_output=True,
                          text=True, timeout=PATIENCE).stdout.split()
    if version:
        subprocess.run(["winecfg", "-v", version], env=env, check=True, capture_output=True,
                       timeout=PATIENCE)
    return said[-1]


def digest(path):
    with open(path, "rb") as program:
        return hashlib.sha256(program.read()).hexdigest()


def windows_path(path):
    """A path here as Windows programs under Wine name it: on drive Z:, which is /."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_command_line(env, command_line):
    """Runs a Windows command line as it is written, as a deployment tool or the list of
    programs does (a batch file keeps its quotes and spaces as they are), and returns its
    exit code once the command has returned, whole, and what it wrote to standard error. (Wine's
    own exit status keeps only the code's low byte: 1603 would be 67.)"""
    with tempfile.TemporaryDirectory() as folder:
        batch = os.path.join(folder, "run.cmd")
        with open(batch, "w", newline="\r\n") as out:
            out.write(f"@{command_line}\n@echo exit code %ERRORLEVEL%\n")
        ran = subprocess.run(["wine", "cmd", "/c", batch], env=env, capture_output=True,
                             timeout=PATIENCE)
    code = re.search(rb"^exit code (-?\d+)", ran.stdout, re.MULTILINE)
    if code is None:
        raise AssertionError(f"no exit code from {command_line!r}: {ran.stdout!r}")
    return int(code.group(1)), ran.stderr.decode("utf-8", "replace")


def machine(path):
    """The processor a Windows program is made for, read from its PE header: "x64" or "x86"."""
    with open(path, "rb") as exe:
        header = exe.read(4096)
    at = struct.unpack_from("<I", header, 0x3C)[0]
    if header[at:at + 4] != b"PE\0\0":
        raise AssertionError(f"{path} is not a Windows program")
    return {0x8664: "x64", 0x14C: "x86"}[struct.unpack_from("<H", header, at + 4)[0]]


def newer_program(arch=None):
    """The program the newer installer installs: the one PROGRAM is, or that of `arch`."""
    return os.path.join(os.path.dirname(NEWER_INSTALLER), arch or machine(PROGRAM),
                        "mechanics-test.exe")


def x86_folder(env):
    """Where the 32-bit program goes on a 64-bit Windows, as a path here; None on a 32-bit one,
    whose Program Files holds it."""
    drive_c = windows_folders(env)[0]
    if not os.path.isdir(os.path.join(drive_c, "Program Files (x86)")):
        return None
    return os.path.join(drive_c, "Program Files (x86)", "mechanics-test")


@contextlib.contextmanager
def windows_told(env, package, version):
    """Wine tells that program alone (by its file name) that Windows is `version` (winecfg's
    names: win7, vista, winxp), until the block ends."""
    key = rf"HKCU\Software\Wine\AppDefaults\{os.path.basename(package)}"
    subprocess.run(["wine", "reg", "add", key, "/v", "Version", "/d", version, "/f"], env=env,
                   check=True, capture_output=True, timeout=PATIENCE)
    try:
        yield
    finally:
        subprocess.run(["wine", "reg", "delete", key, "/f"], env=env, check=True,
                       capture_output=True, timeout=PATIENCE)


def installed_path(env):
    """The installed program, as a path here."""
    return os.path.join(windows_folders(env)[1], "mechanics-test.exe")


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


def drawn_menu_text(student):
    """A condition: the text of the popup menu on the screen, once it is drawn. A busy machine
    may show the menu's frame well before its items, so the menu counts as drawn when two reads
    one after the other find the same text, and some."""
    last = None

    def read():
        nonlocal last
        menu = student.popup()
        # Grey, the items that cannot be used now, read as black too.
        text = menu and read_text(*menu, "-l", "rus+eng", "--psm", "6", darkest_white=215)
        drawn = text if text and text == last else None
        last = text
        return drawn

    return read


def answer(student, screen, text, tab=True):
    """Types `text` (Tab first where the focus opens on the button) and clicks "Дальше";
    checks that exactly the next screen replaces this one."""
    if text is not None:
        if not opens_in_box(screen) and tab:
            student.key("Tab")
            student.wait_box_focus(screen, True)
        student.type(text)
    student.click_button(screen)
    student.wait_shown(screen + 1)


class OnWineDesktop:
    """A test case's private X server for its Wine programs, and Wine's server ended with it."""

    @classmethod
    def setUpClass(cls):
        cls.server = XDesktop()

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=wine_env(cls.server.display_name),
                       stderr=subprocess.DEVNULL)
        cls.server.stop()


class WineEndToEnd(OnWineDesktop, Walking, unittest.TestCase):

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
        answer(student, screen, text, tab)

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
                                     tuple(scaled(length) for length in
                                           LAYOUTS[screen]["client"]["pixels"]))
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
                read = wait_for(drawn_menu_text(student), what="the box's menu, drawn")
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

    def installer_said(self, env, package, folder=None):
        """The exit code of an installer run silently (into that folder, /D=), and what it
        wrote to standard error."""
        given = f" /D={folder}" if folder else ""
        return run_command_line(env, f'"{windows_path(package)}" /S{given}')

    def installer(self, env, package, folder=None):
        return self.installer_said(env, package, folder)[0]

    def msiexec(self, env, action, package, *options):
        """msiexec's exit code, whole; package a file here or a product code."""
        if os.path.exists(package):
            package = f'"{windows_path(package)}"'
        return run_command_line(env, " ".join(["msiexec", action, package, "/qn", *options]))[0]

    def msiexec_logged(self, env, action, package):
        """msiexec's exit code and its log, verbose."""
        with tempfile.TemporaryDirectory() as logs:
            log = os.path.join(logs, "msiexec.log")
            code = self.msiexec(env, action, package, "/l*v", f'"{windows_path(log)}"')
            with open(log, "rb") as read:
                logged = read.read()
        return code, logged.decode("utf-16" if logged[:2] == b"\xff\xfe" else "utf-8", "replace")

    def remove_whatever_is_installed(self, env):
        """Cleanup: the tests after this one find the program not installed, wherever it is."""
        folder = windows_folders(env)[1]
        entry = uninstall_entries(env).get("mechanics-test")
        if entry and entry.get("InstallLocation"):
            drive_c = windows_folders(env)[0]
            folder = os.path.join(drive_c, *entry["InstallLocation"].split("\\")[1:])
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        uninstaller = os.path.join(folder, "uninstall.exe")
        if os.path.exists(uninstaller):
            subprocess.run(["wine", uninstaller, "/S"], env=env, timeout=PATIENCE)
        for package in (NEWER_MSI, newer_msi(msi_arch(OTHER_MSI)), MSI, OTHER_MSI):
            self.msiexec(env, "/x", package)
        wait_for(lambda: not os.path.exists(folder), what="the program removed")
        self.assertEqual(uninstall_entries(env), {}, "left installed")

    def quiet_uninstall(self, env):
        """The uninstall entry's quiet command, as deployment tools run it: its exit code."""
        command = uninstall_entries(env)["mechanics-test"]["QuietUninstallString"]
        return run_command_line(env, command)[0]

    def test_installer_installs_and_uninstalls_silently(self):
        env = wine_env(self.server.display_name)
        _, folder, menus = windows_folders(env)
        entry = os.path.join(menus[0], PRODUCT + ".lnk")
        self.assertEqual(os.path.basename(INSTALLER), f"mechanics-test-{VERSION}-setup.exe")

        self.assertFalse(os.path.exists(folder), "installed before the installer ran")
        self.addCleanup(self.remove_whatever_is_installed, env)
        self.assertEqual(self.installer(env, INSTALLER), 0)
        for path in ("mechanics-test.exe", "uninstall.exe",
                     os.path.join("licences", "mechanics-test GPL-3.txt")):
            self.assertTrue(os.path.isfile(os.path.join(folder, path)), path)
        self.assertTrue(os.path.isfile(entry), "no Start-menu entry")
        with self.subTest("the uninstaller's signature"):
            # Written by the installer as it ran, it carries the signature made when the
            # installer was built: whole, and the signer's.
            found = signature(os.path.join(folder, "uninstall.exe"), AUTHORITY or os.devnull)
            self.assertEqual(found.signed, bool(SIGNER), found.report)
            if SIGNER:
                self.assertTrue(found.verified, found.report)
                self.assertEqual(found.signer, f"/CN={SIGNER}")
                self.assertEqual(found.algorithm, "SHA256")
                self.assertTrue(found.file_unchanged(), found.digests)
        entries = uninstall_entries(env)
        self.assertEqual(list(entries), ["mechanics-test"])
        self.assertEqual(entries["mechanics-test"]["DisplayVersion"], VERSION)
        with self.subTest("the publisher"):
            self.assertEqual(entries["mechanics-test"]["Publisher"], VENDOR)

        with self.start(program=INSTALLED_PROGRAM) as student:
            student.close_window(caption(1))
            self.assertEqual(student.wait_exit(PATIENCE), 0)

        # The quiet removal returns once it is done: a script may install again at once.
        self.assertEqual(self.quiet_uninstall(env), 0)
        self.assertFalse(os.path.exists(folder), "the folder is still there when removal returned")
        self.assertFalse(os.path.exists(entry), "the Start-menu entry is left")
        self.assertEqual(uninstall_entries(env), {})

    def test_installer_upgrades_a_running_program_or_fails(self):
        """A silent upgrade while a student has the test open: exit code 0 only with the new
        program in place; the test goes on meanwhile."""
        env = wine_env(self.server.display_name)
        self.addCleanup(self.remove_whatever_is_installed, env)
        self.assertEqual(self.installer(env, INSTALLER), 0)
        self.assertEqual(digest(installed_path(env)), digest(PROGRAM))
        with self.start(program=INSTALLED_PROGRAM) as student:
            code = self.installer(env, NEWER_INSTALLER)
            installed = digest(installed_path(env))
            version = uninstall_entries(env)["mechanics-test"]["DisplayVersion"]
            if code == 0:
                self.assertEqual(installed, digest(newer_program()),
                                 "the upgrade ended in 0 with the old program installed")
                self.assertNotEqual(version, VERSION)
            else:
                self.assertEqual(installed, digest(PROGRAM))
                self.assertEqual(version, VERSION, "a failed upgrade changed the entry")
            # The student's test is still there, and goes on.
            self.answer(student, 1, "3")
            student.close_window(caption(2))
            self.assertEqual(student.wait_exit(PATIENCE), 0)
        # Removed with the program moved aside, whose removal waits for the restart.
        self.assertEqual(self.quiet_uninstall(env), 0)
        self.assertFalse(os.path.exists(installed_path(env)))

    def test_quiet_removal_says_when_the_folder_is_left(self):
        """Removed while a student has the test open, the program cannot be deleted: it goes at
        the next restart, and the quiet removal says so with 145 ("the folder is not empty"),
        not 0; its entry in the list of programs is gone."""
        env = wine_env(self.server.display_name)
        folder = windows_folders(env)[1]

        def removed():
            # What the restart would have deleted, deleted by hand.
            if uninstall_entries(env):
                self.remove_whatever_is_installed(env)
            subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
            shutil.rmtree(folder, ignore_errors=True)
        self.addCleanup(removed)
        self.assertEqual(self.installer(env, INSTALLER), 0)
        with self.start(program=INSTALLED_PROGRAM) as student:
            self.assertEqual(self.quiet_uninstall(env), 145)
            self.assertTrue(os.path.exists(installed_path(env)))
            self.assertEqual(uninstall_entries(env), {})
            student.close_window(caption(1))
            self.assertEqual(student.wait_exit(PATIENCE), 0)

    def test_installer_refuses_a_downgrade_but_installs_the_same_version_again(self):
        env = wine_env(self.server.display_name)
        self.addCleanup(self.remove_whatever_is_installed, env)
        self.assertEqual(self.installer(env, INSTALLER), 0)
        self.assertEqual(self.installer(env, INSTALLER), 0, "the same version refused")
        self.assertEqual(self.installer(env, NEWER_INSTALLER), 0)
        self.assertEqual(digest(installed_path(env)), digest(newer_program()))
        newer_version = uninstall_entries(env)["mechanics-test"]["DisplayVersion"]
        self.assertNotEqual(newer_version, VERSION)
        code, said = self.installer_said(env, INSTALLER)
        self.assertEqual(code, 2, "an older version over a newer")
        # The reason, where a script can read it, names the installed and the offered version.
        self.assertIn(f"более новая версия программы «{PRODUCT}»: {newer_version}. Эта программа "
                      f"установки ставит версию {VERSION}.", said)
        self.assertEqual(digest(installed_path(env)), digest(newer_program()))
        self.assertEqual(uninstall_entries(env)["mechanics-test"]["DisplayVersion"], newer_version)

    def test_installer_keeps_the_folder_it_installed_into(self):
        """/D= chooses the folder of a first installation; over an installed program the same
        folder upgrades it in place, as no /D= does, and another one is refused (exit code 2,
        the reason naming both folders), the program left where it is; on a 64-bit Windows the
        32-bit program replaces the x64 one in that folder too."""
        env = wine_env(self.server.display_name)
        drive_c = windows_folders(env)[0]
        chosen, other = r"C:\Programs\mechanics test", r"C:\Programs\another"
        here = {name: os.path.join(drive_c, *name.split("\\")[1:]) for name in (chosen, other)}
        self.addCleanup(self.remove_whatever_is_installed, env)
        self.assertEqual(self.installer(env, INSTALLER, chosen), 0)
        program = os.path.join(here[chosen], "mechanics-test.exe")
        self.assertEqual(digest(program), digest(PROGRAM))
        self.assertEqual(uninstall_entries(env)["mechanics-test"]["InstallLocation"], chosen)
        self.assertEqual(self.installer(env, INSTALLER, chosen), 0)
        code, said = self.installer_said(env, INSTALLER, other)
        self.assertEqual(code, 2)
        self.assertIn(f"уже установлена в папку {chosen}, а установка в другую (/D={other})", said)
        self.assertFalse(os.path.exists(here[other]))
        self.assertEqual(self.installer(env, INSTALLER), 0)
        self.assertFalse(os.path.exists(windows_folders(env)[1]), "installed a second time")
        self.assertEqual(uninstall_entries(env)["mechanics-test"]["InstallLocation"], chosen)
        self.assertEqual(digest(program), digest(PROGRAM))
        if x86_folder(env):
            # Given the 32-bit program now (Windows 7), the folder chosen keeps the program.
            with windows_told(env, INSTALLER, "win7"):
                self.assertEqual(self.installer(env, INSTALLER), 0)
            self.assertEqual(machine(program), "x86")
            self.assertEqual(uninstall_entries(env)["mechanics-test"]["InstallLocation"], chosen)
            self.assertFalse(os.path.exists(x86_folder(env)), "installed a second time")
        self.assertEqual(self.quiet_uninstall(env), 0)
        self.assertFalse(os.path.exists(here[chosen]))

    def test_installer_upgrades_across_when_windows_is_upgraded(self):
        """A 64-bit Windows 7 is given the 32-bit program, in Program Files (x86). Moved to
        Windows 10, the computer gets the x64 one from the next installer, in Program Files,
        under the one entry, while a student has the 32-bit one open: it goes at the next
        restart, with its folder. An older installer is refused across too, and given the
        32-bit program again (Windows 7) the computer has it alone, as it had."""
        env = wine_env(self.server.display_name)
        drive_c, folder, menus = windows_folders(env)
        old_folder = x86_folder(env)
        if old_folder is None:
            self.skipTest("a 32-bit Windows is given the 32-bit program whatever its version")
        self.addCleanup(self.remove_whatever_is_installed, env)

        def installed(where, arch, version):
            self.assertEqual(machine(os.path.join(where, "mechanics-test.exe")), arch)
            entries = uninstall_entries(env)
            self.assertEqual(list(entries), ["mechanics-test"])
            self.assertEqual(entries["mechanics-test"]["InstallLocation"],
                             "C:\\" + os.path.relpath(where, drive_c).replace("/", "\\"))
            self.assertEqual(entries["mechanics-test"]["DisplayVersion"], version)
            self.assertTrue(os.path.isfile(os.path.join(where, "uninstall.exe")))
            self.assertTrue(os.path.isfile(os.path.join(menus[0], PRODUCT + ".lnk")))

        with windows_told(env, INSTALLER, "win7"):
            self.assertEqual(self.installer(env, INSTALLER), 0)
        installed(old_folder, "x86", VERSION)
        self.assertFalse(os.path.exists(folder), "installed into the 64-bit Program Files")

        old_program = os.path.join(old_folder, "mechanics-test.exe")
        with self.start(program=old_program) as student:
            self.assertEqual(self.installer(env, NEWER_INSTALLER), 0)
            newer_version = uninstall_entries(env)["mechanics-test"]["DisplayVersion"]
            self.assertNotEqual(newer_version, VERSION)
            installed(folder, "x64", newer_version)
            self.assertEqual(digest(os.path.join(folder, "mechanics-test.exe")),
                             digest(newer_program("x64")))
            # Only the running program is left, for the restart.
            self.assertEqual(os.listdir(old_folder), ["mechanics-test.exe"])
            student.close_window(caption(1))
            self.assertEqual(student.wait_exit(PATIENCE), 0)
        subprocess.run(["wine", "wineboot", "--restart"], env=env, check=True, timeout=PATIENCE)
        self.assertFalse(os.path.exists(old_folder), "the 32-bit program's folder left")

        with windows_told(env, INSTALLER, "win7"):
            code, said = self.installer_said(env, INSTALLER)
        self.assertEqual(code, 2, "an older 32-bit program over a newer x64 one")
        self.assertIn(f"более новая версия программы «{PRODUCT}»: {newer_version}.", said)
        installed(folder, "x64", newer_version)
        self.assertFalse(os.path.exists(old_folder))

        with windows_told(env, NEWER_INSTALLER, "win7"):
            self.assertEqual(self.installer(env, NEWER_INSTALLER), 0)
        installed(old_folder, "x86", newer_version)
        self.assertEqual(digest(os.path.join(old_folder, "mechanics-test.exe")),
                         digest(newer_program("x86")))
        self.assertFalse(os.path.exists(folder), "the x64 program's folder left")
        self.assertEqual(self.quiet_uninstall(env), 0)
        self.assertFalse(os.path.exists(old_folder))
        self.assertEqual(uninstall_entries(env), {})

    def test_installer_refuses_below_windows_7_sp1(self):
        """Told an older Windows, the installer refuses with exit code 2 and says why, naming
        the Windows it found, and installs nothing."""
        env = wine_env(self.server.display_name)
        folder = windows_folders(env)[1]
        older = {"vista": "6.0, сборка 6002, пакет обновления 2"}
        if not x86_folder(env):
            older["winxp"] = "5.1, сборка 2600, пакет обновления 3"
        self.addCleanup(self.remove_whatever_is_installed, env)
        for version, found in older.items():
            with self.subTest(windows=version), windows_told(env, INSTALLER, version):
                code, said = self.installer_said(env, INSTALLER)
                self.assertEqual(code, 2)
                self.assertIn(f"Программа «{PRODUCT}» работает в Windows 7 с пакетом обновления 1 "
                              "(SP1) и в более новых Windows; на этом компьютере Windows более "
                              f"старая: версия {found}.", said)
                self.assertFalse(os.path.exists(folder))
                self.assertFalse(x86_folder(env) and os.path.exists(x86_folder(env)))
                self.assertEqual(uninstall_entries(env), {})

    def test_each_installer_refuses_while_the_other_has_installed_the_program(self):
        """One program, one entry in the list of programs: each kind of installer refuses,
        with a non-zero exit code, while the other kind's is installed, and leaves it whole."""
        env = wine_env(self.server.display_name)
        folder = windows_folders(env)[1]
        self.addCleanup(self.remove_whatever_is_installed, env)
        msi_code = msi_property(MSI, "ProductCode")
        with self.subTest(first="msi"):
            self.assertEqual(self.msiexec(env, "/i", MSI), 0)
            self.assertEqual(self.installer(env, INSTALLER), 2)
            self.assertEqual(list(uninstall_entries(env)), [msi_code])
            self.assertFalse(os.path.exists(os.path.join(folder, "uninstall.exe")))
            self.assertEqual(self.msiexec(env, "/x", MSI), 0)
            self.assertFalse(os.path.exists(folder))
        with self.subTest(first="setup.exe"):
            self.assertEqual(self.installer(env, INSTALLER), 0)
            # Wine's Windows Installer logs no launch condition's message: the package's tables
            # are read for it (check_windows_packages.py).
            self.assertEqual(self.msiexec(env, "/i", MSI), 1603)
            self.assertEqual(list(uninstall_entries(env)), ["mechanics-test"])
            self.assertEqual(self.quiet_uninstall(env), 0)
            self.assertFalse(os.path.exists(folder))

    def test_msi_installs_upgrades_and_uninstalls_silently(self):
        """What Group Policy and deployment tools do with the MSI: install it for every user,
        install it again (nothing changes), install a newer build over it (the newer replaces
        it: one entry in the list of programs, the new version), refuse the older one over the
        newer, and remove it, leaving nothing behind."""
        env = wine_env(self.server.display_name)
        drive_c, folder, menus = windows_folders(env)
        older = msi_property(MSI, "ProductCode"), msi_property(MSI, "ProductVersion")
        newer = msi_property(NEWER_MSI, "ProductCode"), msi_property(NEWER_MSI, "ProductVersion")
        self.assertEqual(os.path.basename(MSI), f"mechanics-test-{VERSION}-{msi_arch(MSI)}.msi")
        self.assertNotEqual(older[0], newer[0])

        def msiexec(action, package, *options):
            return self.msiexec(env, action, package, *options)

        def installed_as(product):
            code, version = product
            entries = uninstall_entries(env)
            self.assertEqual(list(entries), [code], "one entry in the list of programs")
            self.assertEqual(entries[code]["DisplayVersion"], version)
            self.assertEqual(entries[code]["Publisher"], VENDOR)
            self.assertEqual(entries[code]["Contact"], VENDOR)
            self.assertEqual(entries[code]["InstallLocation"],
                             "C:\\Program Files\\mechanics-test\\")
            for path in ("mechanics-test.exe", os.path.join("licences", "mechanics-test GPL-3.txt")):
                self.assertTrue(os.path.isfile(os.path.join(folder, path)), path)
            self.assertEqual(len(start_menu_entries(menus)), 1, "no Start-menu entry")

        self.assertFalse(os.path.exists(folder), "installed before the MSI ran")
        self.assertEqual(uninstall_entries(env), {})
        # The tests after this one find the program not installed, whatever failed.
        self.addCleanup(lambda: [msiexec("/x", package) for package in (NEWER_MSI, MSI)])
        self.assertEqual(msiexec("/i", MSI), 0)
        installed_as(older)
        self.assertEqual(msiexec("/i", MSI), 0)
        installed_as(older)
        with self.start(program=INSTALLED_PROGRAM) as student:
            student.close_window(caption(1))
            self.assertEqual(student.wait_exit(PATIENCE), 0)

        self.assertEqual(msiexec("/i", NEWER_MSI), 0)
        installed_as(newer)
        code, logged = self.msiexec_logged(env, "/i", MSI)
        self.assertEqual(code, 1603, "an older MSI replaced a newer one")
        installed_as(newer)
        # The refusal's message names the installed version, found from the newer one's code
        # (the message itself is read from the package's tables: check_windows_packages.py).
        self.assertIn(f"INSTALLED_NEWER_VERSION = {newer[1]}", logged)

        self.assertEqual(msiexec("/x", NEWER_MSI), 0)
        self.assertFalse(os.path.exists(folder), "the program's folder is left")
        self.assertEqual(start_menu_entries(menus), [])
        self.assertEqual(uninstall_entries(env), {})
        for code, _ in (older, newer):
            self.assertFalse(os.path.exists(os.path.join(drive_c, "windows", "Installer", code)),
                             f"Windows Installer keeps {code}")
        # What a script gets that removes a version no longer installed.
        self.assertEqual(msiexec("/x", newer[0]), 1605)

    def each_program_msi(self, env):
        """On 64-bit Windows, {arch: its MSI} of both programs, {arch: the folder its MSI
        installs into, as Windows names it}, and a check that the program of that MSI is
        installed, alone: the one entry in the list of programs, its program in its folder, the
        other's folder gone, one Start-menu entry. The test is skipped on 32-bit Windows."""
        drive_c, folder, menus = windows_folders(env)
        if not os.path.isdir(os.path.join(drive_c, "windows", "syswow64")):
            self.skipTest("a test of 64-bit Windows")
        packages = {msi_arch(package): package for package in (MSI, OTHER_MSI)}
        folders = {"x64": INSTALLED_PROGRAM.rsplit("\\", 1)[0], "x86": X86_ON_64_BIT}

        def here(arch):
            return os.path.join(drive_c, *folders[arch].split("\\")[1:])

        def installed_alone(arch, package=None):
            code = msi_property(package or packages[arch], "ProductCode")
            entries = uninstall_entries(env)
            self.assertEqual(list(entries), [code], "one entry in the list of programs")
            self.assertEqual(entries[code]["InstallLocation"], folders[arch] + "\\")
            self.assertEqual(program_machine(os.path.join(here(arch), "mechanics-test.exe")), arch)
            other = "x86" if arch == "x64" else "x64"
            self.assertFalse(os.path.exists(here(other)), f"the {other} program's folder is left")
            self.assertEqual(len(start_menu_entries(menus)), 1, "one Start-menu entry")
        return packages, here, installed_alone

    def test_either_msi_replaces_the_other_program_of_the_same_version(self):
        """On 64-bit Windows the x86 MSI installs into Program Files (x86); the x64 MSI of the
        same version replaces it, and the x86 one the x64 one back: a classroom moves from one
        program to the other by its MSI alone."""
        env = wine_env(self.server.display_name)
        packages, here, installed_alone = self.each_program_msi(env)
        self.addCleanup(self.remove_whatever_is_installed, env)
        for arch in ("x86", "x64", "x86"):
            with self.subTest(installed=arch):
                self.assertEqual(self.msiexec(env, "/i", packages[arch]), 0)
                installed_alone(arch)
        self.assertEqual(self.msiexec(env, "/x", packages["x86"]), 0)
        self.assertEqual(uninstall_entries(env), {})
        self.assertFalse(os.path.exists(here("x86")), "the program's folder is left")

    def test_neither_msi_goes_over_a_newer_program_or_setup_exes(self):
        """On 64-bit Windows: either program's older MSI refuses over the other's newer one,
        the refusal naming the installed version, found in the other program's registry view
        (the 64-bit one for the x64 program, the 32-bit one for the x86 program); the x86 MSI
        refuses beside setup.exe's program, whose entry is in the 64-bit registry."""
        env = wine_env(self.server.display_name)
        packages, here, installed_alone = self.each_program_msi(env)
        self.addCleanup(self.remove_whatever_is_installed, env)
        for newer, older in (("x64", "x86"), ("x86", "x64")):
            with self.subTest(newer=newer):
                package = newer_msi(newer)
                self.assertEqual(self.msiexec(env, "/i", package), 0)
                installed_alone(newer, package)
                code, logged = self.msiexec_logged(env, "/i", packages[older])
                self.assertEqual(code, 1603, "an older MSI replaced a newer one")
                installed_alone(newer, package)
                self.assertIn("INSTALLED_NEWER_VERSION = "
                              f"{msi_property(package, 'ProductVersion')}", logged)
        self.assertEqual(self.msiexec(env, "/x", newer_msi("x86")), 0)
        self.assertEqual(uninstall_entries(env), {})

        self.assertEqual(self.installer(env, INSTALLER), 0)
        self.assertEqual(self.msiexec(env, "/i", packages["x86"]), 1603)
        self.assertEqual(list(uninstall_entries(env)), ["mechanics-test"])
        self.assertFalse(os.path.exists(here("x86")), "installed beside setup.exe's program")
        self.assertEqual(self.quiet_uninstall(env), 0)

    def test_x64_msi_refuses_below_windows_10_1809(self):
        """On 64-bit Windows 7 the x64 MSI refuses (1603, its launch condition) and installs
        nothing, nor touches the x86 program, which installs there; an x64 program installed
        before (on Windows 10 here) is removed all the same."""
        env = wine_env(self.server.display_name)
        packages, here, installed_alone = self.each_program_msi(env)
        self.addCleanup(self.remove_whatever_is_installed, env)
        self.assertEqual(self.msiexec(env, "/i", packages["x64"]), 0)
        was = windows_version(env, "win7")
        self.addCleanup(windows_version, env, was)
        self.assertEqual(self.msiexec(env, "/x", packages["x64"]), 0)
        self.assertEqual(uninstall_entries(env), {})
        self.assertFalse(os.path.exists(here("x64")), "the program's folder is left")
        self.assertEqual(self.msiexec(env, "/i", packages["x64"]), 1603)
        self.assertEqual(uninstall_entries(env), {})
        self.assertFalse(os.path.exists(here("x64")), "the refused MSI installed")
        self.assertEqual(self.msiexec(env, "/i", packages["x86"]), 0)
        installed_alone("x86")
        self.assertEqual(self.msiexec(env, "/i", packages["x64"]), 1603)
        installed_alone("x86")
        self.assertEqual(self.msiexec(env, "/x", packages["x86"]), 0)

    def test_on_32_bit_windows_the_x64_msi_refuses_and_the_x86_one_below_windows_7_sp1(self):
        """32-bit Windows refuses the 64-bit package itself, before any launch condition
        (1633, ERROR_INSTALL_PLATFORM_UNSUPPORTED); below Windows 7 SP1 (Vista here) the x86
        MSI refuses by its launch condition (1603). Neither installs anything."""
        env = wine_env(self.server.display_name)
        drive_c, folder, _ = windows_folders(env)
        if os.path.isdir(os.path.join(drive_c, "windows", "syswow64")):
            self.skipTest("a test of 32-bit Windows")
        packages = {msi_arch(package): package for package in (MSI, OTHER_MSI)}
        self.addCleanup(self.remove_whatever_is_installed, env)
        self.assertEqual(self.msiexec(env, "/i", packages["x64"]), 1633)
        self.assertEqual(uninstall_entries(env), {})
        self.assertFalse(os.path.exists(folder), "the refused MSI installed")
        was = windows_version(env, "vista")
        self.addCleanup(windows_version, env, was)
        self.assertEqual(self.msiexec(env, "/i", packages["x86"]), 1603)
        self.assertEqual(uninstall_entries(env), {})
        self.assertFalse(os.path.exists(folder), "the refused MSI installed")


class InstallerPages(unittest.TestCase):
    """The installer and the uninstaller clicked through page by page under a window manager
    (openbox, which draws the captions): each page's caption reads as Russian, the name set in
    its case, and Enter, the default button, goes on to the next."""

    SETUP = "Установка программы «Тест по механике»"
    REMOVAL = "Удаление программы «Тест по механике»"

    @classmethod
    def setUpClass(cls):
        cls.server = XDesktop(manager="openbox")
        cls.env = wine_env(cls.server.display_name)
        cls.name_atom = cls.server.x.intern_atom("_NET_WM_NAME")
        cls.utf8 = cls.server.x.intern_atom("UTF8_STRING")
        cls.pages = os.environ.get("INSTALLER_PAGES")
        if cls.pages:
            os.makedirs(cls.pages, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, stderr=subprocess.DEVNULL)
        cls.server.stop()

    def page_by_page(self, *pages):
        """Runs the installer as an administrator clicks through it: on each page, by its
        caption's end, the key given. Its exit code."""
        setup = subprocess.Popen(["wine", INSTALLER], env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            for page, key in pages:
                self.page(f"{self.SETUP}: {page}", None)
                self.server.key(key)
            return setup.wait(PATIENCE)
        finally:
            if setup.poll() is None:
                setup.kill()

    def removed(self, folder):
        """Cleanup: what an installer put into the folder removed by its uninstaller."""
        uninstaller = os.path.join(folder, "uninstall.exe")
        if os.path.exists(uninstaller):
            subprocess.run(["wine", uninstaller, "/S"], env=self.env, timeout=PATIENCE)
            wait_for(lambda: not os.path.exists(folder), what="the program removed")

    def captions(self):
        """(caption, frame, window) of every window shown, but the manager's own: the frame
        is the root's child that holds the window."""
        root = self.server.root
        check = root.get_full_property(self.server.x.intern_atom("_NET_SUPPORTING_WM_CHECK"),
                                       Xatom.WINDOW)
        managers = set(check.value) if check else set()
        shown = []
        for frame in root.query_tree().children:
            try:
                if frame.id in managers or frame.get_attributes().map_state != X.IsViewable:
                    continue
                for window in [frame] + list(frame.query_tree().children):
                    name = window.get_full_property(self.name_atom, self.utf8)
                    if name is not None and name.value:
                        shown.append((name.value.decode("utf-8"), frame, window))
                        break
            except Exception:  # the window went away meanwhile
                continue
        return shown

    def page(self, caption, picture):
        """Waits for the page with that caption, alone on the screen, drawn and with the
        keyboard (a window that another process opens, as the uninstaller's copy does, may
        open behind the focus: the manager is asked to give it the keyboard, as a click on it
        would); keeps its screenshot, frame and all, if asked."""
        def shown():
            found = self.captions()
            return found if [name for name, _, _ in found] == [caption] else None
        try:
            _, frame, window = wait_for(shown, what=f"the page {caption!r}")[0]
        except AssertionError as failure:
            shown_now = [name for name, _, _ in self.captions()]
            raise AssertionError(f"{failure}; shown: {shown_now}") from None
        active = self.server.x.intern_atom("_NET_ACTIVE_WINDOW")

        def has_keyboard():
            now = self.server.root.get_full_property(active, Xatom.WINDOW)
            return now is not None and window.id in now.value
        if not has_keyboard():
            subprocess.run(["xdotool", "windowactivate", str(window.id)], env=self.env,
                           check=True)
            wait_for(has_keyboard, what=f"the page {caption!r} to have the keyboard")
        geometry = frame.get_geometry()

        def body_drawn(bgrx):
            # Every page has text above its buttons, in the page's own part of the window, and
            # its first line at the top beside the icon: the buttons and the frame are drawn
            # before them, and the page's controls one by one. Dark pixels in both places, the
            # frame's sides and the caption's bar left out, say that it is drawn.
            width, height = geometry.width, geometry.height

            def dark(top, bottom, left):
                return sum(1 for y in range(top, bottom) for x in range(left, width - 5)
                           if sum(bgrx[4 * (y * width + x):4 * (y * width + x) + 3]) < 300)
            return dark(25, 80, 50) > 50 and dark(25, height - 45, 5) > 200

        def steady():
            looks = [frame.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                     0xffffffff).data for _ in range(2)]
            return looks[0] if looks[0] == looks[1] and body_drawn(looks[0]) else None
        image = wait_for(steady, what=f"the page {caption!r} drawn")
        if self.pages and picture:
            write_png(os.path.join(self.pages, picture), geometry.width, geometry.height,
                      to_rgb(image))

    def test_every_page_reads_as_russian(self):
        folder = windows_folders(self.env)[1]
        self.assertFalse(os.path.exists(folder), "installed before the installer ran")

        def removed_whatever_failed():
            # The tests after this one find the program not installed.
            uninstaller = os.path.join(folder, "uninstall.exe")
            if os.path.exists(uninstaller):
                subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
                subprocess.run(["wine", uninstaller, "/S"], env=self.env, timeout=PATIENCE)
                wait_for(lambda: not os.path.exists(folder), what="the program removed")
        self.addCleanup(removed_whatever_failed)
        setup = subprocess.Popen(["wine", INSTALLER], env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            self.page(f"{self.SETUP}: Лицензионное соглашение", "1-licence.png")
            self.server.key("Return")
            self.page(f"{self.SETUP}: Папка установки", "2-folder.png")
            self.server.key("Return")
            self.page(f"{self.SETUP}: Операция завершена", "3-installed.png")
            self.server.key("Return")
            self.assertEqual(setup.wait(PATIENCE), 0)
        finally:
            if setup.poll() is None:
                setup.kill()
        # The folder page offered this Windows' program's folder.
        self.assertEqual(digest(os.path.join(folder, "mechanics-test.exe")), digest(PROGRAM))

        # The uninstaller copies itself away, starts the copy and returns at once.
        subprocess.run(["wine", os.path.join(folder, "uninstall.exe")], env=self.env,
                       check=True, timeout=PATIENCE)
        self.page(f"{self.REMOVAL}: Подтверждение", "4-removal.png")
        self.server.key("Return")
        self.page(f"{self.REMOVAL}: Операция завершена", "5-removed.png")
        self.server.key("Return")
        wait_for(lambda: not self.captions() and not os.path.exists(folder),
                 what="the uninstaller to close, the program removed")

    def test_folder_page_offers_the_folder_of_the_program_given(self):
        """Where a 64-bit Windows is given the 32-bit program (Windows 7), the folder page
        offers Program Files (x86), and the program goes there."""
        folder = x86_folder(self.env)
        if folder is None:
            self.skipTest("a 32-bit Windows has one Program Files, which the other test sees")

        self.addCleanup(self.removed, folder)
        with windows_told(self.env, INSTALLER, "win7"):
            self.assertEqual(self.page_by_page(("Лицензионное соглашение", "Return"),
                                               ("Папка установки", "Return"),
                                               ("Операция завершена", "Return")), 0)
        self.assertEqual(machine(os.path.join(folder, "mechanics-test.exe")), "x86")
        self.assertFalse(os.path.exists(windows_folders(self.env)[1]))

    def test_cancelled_and_upgraded_page_by_page(self):
        """Cancelled on its first page, the installer ends with exit code 1 and installs
        nothing; over an installed program it shows no folder page, as the upgrade goes where
        the program is; the uninstaller run in place and cancelled ends with 1 and removes
        nothing."""
        folder = windows_folders(self.env)[1]
        self.assertFalse(os.path.exists(folder), "installed before the installer ran")

        self.assertEqual(self.page_by_page(("Лицензионное соглашение", "Escape")), 1)
        self.assertFalse(os.path.exists(folder), "a cancelled installer installed")

        self.addCleanup(self.removed, folder)
        self.assertEqual(subprocess.run(["wine", INSTALLER, "/S"], env=self.env,
                                        timeout=PATIENCE).returncode, 0)
        self.assertEqual(self.page_by_page(("Лицензионное соглашение", "Return"),
                                          ("Операция завершена", "Return")), 0)
        self.assertTrue(os.path.isfile(os.path.join(folder, "mechanics-test.exe")))

        # Run in place (_?=, unquoted after a space as it must be: from a batch file).
        where = r"C:\Program Files\mechanics-test"
        with tempfile.TemporaryDirectory() as batch_folder:
            batch = os.path.join(batch_folder, "remove.cmd")
            with open(batch, "w", newline="\r\n") as out:
                out.write(f'@"{where}\\uninstall.exe" _?={where}\nexit /b %ERRORLEVEL%\n')
            removal = subprocess.Popen(["wine", "cmd", "/c", batch], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                self.page(f"{self.REMOVAL}: Подтверждение", None)
                self.server.key("Escape")
                self.assertEqual(removal.wait(PATIENCE), 1)
            finally:
                if removal.poll() is None:
                    removal.kill()
        self.assertTrue(os.path.isfile(os.path.join(folder, "mechanics-test.exe")))


def main():
    global PROGRAM, INSTALLER, MSI, OTHER_MSI, NEWER_MSI, NEWER_INSTALLER, VERSION, SIGNER
    global AUTHORITY, DPI
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--version", required=True)
    # The packages, for the tests of the installers (all but WineEndToEnd's).
    parser.add_argument("--installer")
    parser.add_argument("--msi")
    parser.add_argument("--other-msi")
    parser.add_argument("--newer-msi")
    parser.add_argument("--newer-installer")
    parser.add_argument("--layouts", required=True,
                        help="expected_layouts, built for Windows: the layouts the tests expect")
    parser.add_argument("--signer", help="the name (CN) the packages are signed by")
    parser.add_argument("--authority", help="the certificate of the signer's authority (PEM)")
    parser.add_argument("--dpi", type=int, default=96,
                        help="the Wine folder's screen resolution (its LogPixels)")
    args, rest = parser.parse_known_args()
    SIGNER, AUTHORITY = args.signer, args.authority
    packages = [args.installer, args.msi, args.other_msi, args.newer_msi, args.newer_installer]
    if any(packages) and not all(packages):
        parser.error("--installer, --msi, --other-msi, --newer-msi and --newer-installer go "
                     "together")
    PROGRAM = os.path.abspath(args.program)
    if all(packages):
        INSTALLER, MSI, OTHER_MSI, NEWER_MSI, NEWER_INSTALLER = (os.path.abspath(p)
                                                                 for p in packages)
    VERSION, DPI = args.version, args.dpi
    read_wine_layouts(args.layouts)
    if all(packages) or rest:
        unittest.main(argv=[sys.argv[0], "-v", *rest])
    # Without the packages, the program's own tests: those of WineEndToEnd that name none of
    # the packages (the installer's pages are another class's).
    def uses_packages(test):
        source = inspect.getsource(getattr(WineEndToEnd, test._testMethodName))
        return re.search(r"\b(INSTALLER|MSI|OTHER_MSI|NEWER_MSI|NEWER_INSTALLER|"
                         r"each_program_msi)\b", source)
    suite = unittest.TestSuite(
        test for test in unittest.defaultTestLoader.loadTestsFromTestCase(WineEndToEnd)
        if not uses_packages(test))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
