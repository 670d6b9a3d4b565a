# SPDX-License-Identifier: GPL-3.0-or-later
"""A student at a desktop: starts the program, sees its windows as the desktop shows them, and
uses it only through the desktop's real input and the accessibility tree a screen reader reads
(AT-SPI)."""

import os
import subprocess
import tempfile
import time

import pyatspi
from gi.repository import GLib

from waiting import wait_for


class Student:
    def __init__(self, desktop, program, extra_env=None, wrapper=(), emulator=()):
        self.desktop = desktop
        self.runtime_dir = tempfile.TemporaryDirectory()
        self.stderr = tempfile.TemporaryFile()
        env = {key: value for key, value in os.environ.items()
               if key not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK",
                              "QT_SCALE_FACTOR")}
        env.update(desktop.program_env())
        env.update(XDG_RUNTIME_DIR=self.runtime_dir.name, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.update(extra_env or {})
        # A program built for another processor runs under its emulator (qemu-user), which
        # runs it in its own process, and one installed in another system is started inside
        # it by commands that each exec the next: either way the process is the program's.
        self.process = subprocess.Popen([*wrapper, *emulator, program], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr)
        self._pid = None if wrapper else self.process.pid
        self._program = os.path.realpath(program)
        self._app = None
        self._last_click = 0.0

    @property
    def pid(self):
        """The program's own process, also when a wrapper (strace) started it. A wrapper may
        fork children of its own first (strace probes the kernel so), and the program's child
        runs the wrapper until it has exec'd: the one sought runs the program's file."""
        if self._pid is None:
            def runs_program(pid):
                try:
                    return os.readlink(f"/proc/{pid}/exe") == self._program
                except OSError:
                    return False

            def child():
                try:
                    with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as f:
                        children = [int(pid) for pid in f.read().split()]
                except OSError:
                    return None
                return next((pid for pid in children if runs_program(pid)), None)
            self._pid = wait_for(child, what="the wrapped program to start")
        return self._pid

    # --- what can be seen from outside -----------------------------------------------------

    def shown(self):
        """The program's windows that the desktop shows now."""
        return self.desktop.windows(self.pid)

    def mapped_windows(self):
        """Captions of the program's windows that are on the screen now."""
        return [window.caption for window in self.shown()]

    def window(self, caption):
        for window in self.shown():
            if window.caption == caption:
                return window
        raise AssertionError(f"no window {caption!r} shown")

    def grab(self, caption):
        """What the window shows: (width, height, RGB bytes), once it has been drawn (two
        looks in a row agree, and it is not blank)."""
        def drawn():
            looks = [self.desktop.grab(self.window(caption)) for _ in range(2)]
            return looks[0] if looks[0] == looks[1] and any(looks[0][2]) else None
        return wait_for(drawn, what=f"{caption!r} drawn")

    def wait_shown(self, caption):
        """Waits until that window alone is on the screen and has the keyboard, as both the
        desktop and the program see it, so that what the student types next goes to it; the
        window then lies wholly on the screen."""
        def alone_with_focus():
            shown = self.shown()
            return len(shown) == 1 and shown[0].caption == caption and shown[0].focused and \
                self.focused(caption)
        try:
            wait_for(alone_with_focus, what=f"only {caption!r} shown, with the keyboard focus")
        except AssertionError as failure:
            status = self.process.poll()
            # An ended program has no accessibility tree to look for the focus in.
            program = f"focus: {self.focused(caption)}; the program running" \
                if status is None else f"the program ended ({status})"
            raise AssertionError(f"{failure}; shown: {self.shown()}, {program}, it said: "
                                 f"{self.errors()[-2000:]!r}; {self.desktop.state()}") from None
        window = self.window(caption)
        width, height = self.desktop.output()
        if window.x < 0 or window.y < 0 or window.x + window.width > width or \
                window.y + window.height > height:
            raise AssertionError(f"{caption!r} at {window} is not wholly on the "
                                 f"{width}x{height} screen")
        self._seen()

    def focused(self, caption):
        """The control of that window that has the keyboard focus, as (role, name), or None
        while the window does not have the keyboard."""
        for window in self.application():
            if window is None or window.name != caption:
                continue
            for child in window:
                if child is not None and child.getState().contains(pyatspi.STATE_FOCUSED):
                    return child.getRoleName(), child.name
        return None

    def showing(self):
        """Captions of the program's windows that it says are showing, from the accessibility
        tree: the program's own view, up to date with every input it has handled."""
        return [window.name for window in self.application()
                if window is not None and window.getState().contains(pyatspi.STATE_SHOWING)]

    def application(self):
        if self._app is None:
            def find():
                # The program's own tree, the one Qt makes: a desktop theme that loads GTK
                # registers the same process a second time.
                for app in pyatspi.Registry.getDesktop(0):
                    if app is not None and app.get_process_id() == self.pid and \
                            app.get_toolkit_name() == "Qt":
                        return app
                return None
            try:
                self._app = wait_for(find, what="the program in the accessibility tree")
            except AssertionError as failure:
                desktop = pyatspi.Registry.getDesktop(0)
                listed = [app.get_process_id() for app in desktop if app is not None]
                raise AssertionError(f"{failure}: pid {self.pid}, alive "
                                     f"{self.process.poll() is None}, listed {listed}") from None
        return self._app

    def control(self, caption, role, name=None):
        """An accessible control of the window with that caption, by role and name."""
        def find():
            for window in self.application():
                if window is None or window.name != caption:
                    continue
                for child in window:
                    if child is not None and child.getRoleName() == role and (
                            name is None or child.name == name):
                        return child
            return None
        return wait_for(find, what=f"{role} {name!r} on {caption!r}")

    def popup_menu(self, open_it):
        """Does `open_it` and returns the popup menu the program shows for it, as a screen
        reader learns of it: popups are no window of the application's own in the tree, but
        the program says when one starts showing."""
        menus = []

        def showing(event):
            if event.detail1 and event.source is not None and \
                    event.source.getRoleName() == "popup menu":
                menus.append(event.source)

        pyatspi.Registry.registerEventListener(showing, "object:state-changed:showing")
        try:
            open_it()
            context = GLib.MainContext.default()

            def shown():
                while context.iteration(False):
                    pass
                return menus[-1] if menus else None
            return wait_for(shown, what="a popup menu")
        finally:
            pyatspi.Registry.deregisterEventListener(showing, "object:state-changed:showing")

    def description(self, caption, role=None, name=None):
        """What a screen reader is told of the window, or of one of its controls, beyond its
        name: its accessible description."""
        if role is None:
            return next(w for w in self.application()
                        if w is not None and w.name == caption).description
        return self.control(caption, role, name).description

    def announced(self, caption, what):
        """Waits for the window's announcement (a notification a screen reader speaks as it
        shows) to say something, and returns it."""
        def said():
            window = next(w for w in self.application() if w is not None and w.name == caption)
            for label in window:  # the notification is a label's own
                if label is None or label.getRoleName() != "label":
                    continue
                for child in label:
                    if child is not None and child.getRoleName() == "notification" and \
                            child.name:
                        return child.name
            return None
        value = wait_for(said, what=what)
        self._seen()
        return value

    def labels(self, caption):
        window = next(w for w in self.application() if w is not None and w.name == caption)
        return [child.name for child in window if child.getRoleName() == "label"]

    def box_text(self, caption):
        text = self.control(caption, "text").queryText()
        return text.getText(0, text.characterCount)

    def pressed(self, caption, name):
        return self.control(caption, "push button", name).getState().contains(
            pyatspi.STATE_PRESSED)

    # --- real input ------------------------------------------------------------------------

    def place(self, caption, role, name=None):
        """Where the control lies inside its window, as the program says: (x, y, width,
        height) in the window's logical pixels. The program gives every place in one frame
        of reference, the screen's where it knows where its window is (X11) and the window's
        where it does not (Wayland): the window's own place in that frame is taken off."""
        kind = pyatspi.DESKTOP_COORDS
        control = self.control(caption, role, name).queryComponent().getExtents(kind)
        window = next(w for w in self.application() if w is not None and w.name == caption)
        origin = window.queryComponent().getExtents(kind)
        return control.x - origin.x, control.y - origin.y, control.width, control.height

    def centre(self, caption, role, name=None):
        """Where the control's centre is on the screen: the window where the desktop shows
        it, plus where the program says the control lies inside it."""
        x, y, width, height = self.place(caption, role, name)
        window = self.window(caption)
        return window.x + x + width // 2, window.y + y + height // 2

    def _space_clicks(self):
        # Two clicks on one spot within the double-click time (400 ms) are a double click,
        # whatever window is under them; a student's separate clicks are further apart. The
        # window system stamps a click when it takes it in, which is before the program shows
        # its effect: counted from the moment the effect was seen, the next click is stamped
        # at least this much later, however slow the machine.
        time.sleep(max(0.0, self._last_click + 0.6 - time.monotonic()))

    def _seen(self):
        """The effect of every click so far has been seen."""
        self._last_click = time.monotonic()

    def right_click(self, caption, role, name=None):
        self._space_clicks()
        self.desktop.click(*self.centre(caption, role, name), button=3)
        self._last_click = time.monotonic()

    def click(self, caption, role="push button", name=None, times=1, delay_ms=80):
        self._space_clicks()
        self.desktop.click(*self.centre(caption, role, name), times=times, delay_ms=delay_ms)
        self._last_click = time.monotonic()

    def mouse_down(self, caption, name):
        """Presses the mouse button on a push button and keeps it down."""
        self._space_clicks()
        self.desktop.mouse_down(*self.centre(caption, "push button", name))
        self._last_click = time.monotonic()

    def hold_button(self, caption, name):
        """Keeps the mouse button down on a push button until the program shows it pressed:
        by then every earlier input has been handled, and the button is pressed only once it
        is let go (mouse_up)."""
        self.mouse_down(caption, name)
        wait_for(lambda: self.pressed(caption, name), what=f"{name} held down")

    def mouse_up(self):
        self.desktop.mouse_up()

    def wait_label(self, caption, index, condition, what):
        value = wait_for(lambda: condition(self.labels(caption)[index]), what=what)
        self._seen()
        return value

    def key(self, *keys):
        self.desktop.key(*keys)

    def hold(self, key, seconds):
        """Holds a key down for that long: how long the student holds it, not a wait."""
        self.desktop.hold(key, seconds)

    def hold_until(self, key, condition, what):
        self.desktop.hold_until(key, condition, what)

    def type(self, text):
        self.desktop.type(text)

    def paste(self, text):
        """Puts `text` on the clipboard and pastes it with Ctrl+V, as a student would."""
        self.desktop.paste(text)

    def close_window(self, caption):
        """What the window's close button does."""
        self.desktop.close(self.window(caption))

    # --- the end -----------------------------------------------------------------------------

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program still runs after {timeout} s, showing "
                                 f"{self.showing()}; it said: {self.errors()!r}") from None

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read().decode("utf-8", "replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.stderr.close()
        self.runtime_dir.cleanup()
