# SPDX-License-Identifier: GPL-3.0-or-later
"""A student at a real X display: starts the program, sees its windows from outside, and uses it
only through real X input (xdotool) and the accessibility tree a screen reader reads (AT-SPI)."""

import os
import subprocess
import tempfile
import time

import pyatspi
from gi.repository import GLib
from Xlib import X, display, protocol


class XServer:
    """A private Xvfb, started with -noreset so that new clients are not kept waiting."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.display = display.Display(self.name)

    def stop(self):
        self.display.close()
        self.process.terminate()
        self.process.wait(10)


# Every wait is for a condition, with a deadline far beyond what a busy machine needs: a correct
# program is never failed for being slow.
PATIENCE = 90.0


def wait_for(condition, timeout=PATIENCE, what="the program"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


class Student:
    def __init__(self, server, program, extra_env=None, wrapper=()):
        self.server = server
        self.x = server.display
        self.runtime_dir = tempfile.TemporaryDirectory()
        self.stderr = tempfile.TemporaryFile()
        env = {key: value for key, value in os.environ.items()
               if key not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR")}
        env.update(DISPLAY=server.name, XDG_RUNTIME_DIR=self.runtime_dir.name,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.update(extra_env or {})
        self.env = env
        self.process = subprocess.Popen([*wrapper, program], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)
        self._pid_atom = self.x.intern_atom("_NET_WM_PID")
        self._name_atom = self.x.intern_atom("_NET_WM_NAME")
        self._utf8 = self.x.intern_atom("UTF8_STRING")
        self._wrapped = bool(wrapper)
        self._pid = None if wrapper else self.process.pid
        self._app = None
        self._last_click = 0.0

    @property
    def pid(self):
        """The program's own process, also when a wrapper (strace) started it."""
        if self._pid is None:
            def child():
                try:
                    with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as f:
                        children = f.read().split()
                except OSError:
                    return None
                return int(children[0]) if children else None
            self._pid = wait_for(child, what="the wrapped program to start")
        return self._pid

    # --- what can be seen from outside -----------------------------------------------------

    def mapped_windows(self):
        """Captions of the program's windows that are on the screen now."""
        captions = []
        for window in self.x.screen().root.query_tree().children:
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                pid = window.get_full_property(self._pid_atom, X.AnyPropertyType)
                if pid is None or pid.value[0] != self.pid:
                    continue
                name = window.get_full_property(self._name_atom, self._utf8)
                captions.append(name.value.decode("utf-8") if name else "")
            except Exception:  # the window went away meanwhile
                continue
        return captions

    def grab(self, caption):
        """What the window shows, as the X server holds it: (width, height, BGRX bytes), once
        it has been drawn (two looks in a row agree, and it is not blank)."""
        window = self.window(caption)
        geometry = window.get_geometry()

        def drawn():
            looks = [window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                      0xffffffff).data for _ in range(2)]
            return looks[0] if looks[0] == looks[1] and any(looks[0]) else None
        return geometry.width, geometry.height, wait_for(drawn, what=f"{caption!r} drawn")

    def window(self, caption):
        for window in self.x.screen().root.query_tree().children:
            name = window.get_full_property(self._name_atom, self._utf8)
            pid = window.get_full_property(self._pid_atom, X.AnyPropertyType)
            if name and pid and pid.value[0] == self.pid and name.value.decode() == caption:
                return window
        raise AssertionError(f"no window {caption!r}")

    def wait_shown(self, caption):
        """Waits until that window alone is on the screen and has the keyboard, so that what
        the student types next goes to it."""
        try:
            wait_for(lambda: self.mapped_windows() == [caption] and self.focused(caption),
                     what=f"only {caption!r} shown, with the keyboard focus")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; shown: {self.mapped_windows()}, focus: "
                                 f"{self.focused(caption)}") from None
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

    def _xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, env=self.env)

    def centre(self, caption, role, name=None):
        extents = self.control(caption, role, name).queryComponent().getExtents(
            pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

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
        x, y = self.centre(caption, role, name)
        self._xdotool("mousemove", str(x), str(y), "click", "3")
        self._last_click = time.monotonic()

    def click(self, caption, role="push button", name=None, times=1, delay_ms=80):
        self._space_clicks()
        x, y = self.centre(caption, role, name)
        self._xdotool("mousemove", str(x), str(y), "click", "--repeat", str(times),
                      "--delay", str(delay_ms), "1")
        self._last_click = time.monotonic()

    def mouse_down(self, caption, name):
        """Presses the mouse button on a push button and keeps it down."""
        self._space_clicks()
        x, y = self.centre(caption, "push button", name)
        self._xdotool("mousemove", str(x), str(y), "mousedown", "1")
        self._last_click = time.monotonic()

    def hold_button(self, caption, name):
        """Keeps the mouse button down on a push button until the program shows it pressed:
        by then every earlier input has been handled, and the button is pressed only once it
        is let go (mouse_up)."""
        self.mouse_down(caption, name)
        wait_for(lambda: self.pressed(caption, name), what=f"{name} held down")

    def mouse_up(self):
        self._xdotool("mouseup", "1")

    def wait_label(self, caption, index, condition, what):
        value = wait_for(lambda: condition(self.labels(caption)[index]), what=what)
        self._seen()
        return value

    def key(self, *keys):
        self._xdotool("key", "--delay", "30", *keys)

    def hold(self, key, seconds):
        """Holds a key down for that long: how long the student holds it, not a wait."""
        self._xdotool("keydown", key)
        time.sleep(seconds)
        self._xdotool("keyup", key)

    def hold_until(self, key, condition, what):
        self._xdotool("keydown", key)
        try:
            wait_for(condition, what=what)
        finally:
            self._xdotool("keyup", key)

    def type(self, text):
        self._xdotool("type", "--delay", "20", "--", text)

    def paste(self, text):
        """Puts `text` on the clipboard and pastes it with Ctrl+V, as a student would."""
        clipboard = self.x.intern_atom("CLIPBOARD")
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-loops", "1"],
                                 stdin=subprocess.PIPE, env=self.env)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        wait_for(lambda: self.x.get_selection_owner(clipboard) != X.NONE, what="the clipboard")
        self.key("ctrl+v")
        owner.wait(PATIENCE)

    def close_window(self, caption):
        """What a window manager's close button does: WM_DELETE_WINDOW, asking the window."""
        window = self.window(caption)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.x.flush()

    # --- the end -----------------------------------------------------------------------------

    def wait_exit(self, timeout):
        return self.process.wait(timeout)

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read().decode("utf-8", "replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.stderr.close()
        self.runtime_dir.cleanup()
