"""A student at a real X display: starts the program, sees its windows from outside, and uses it
only through real X input (xdotool) and the accessibility tree a screen reader reads (AT-SPI)."""

import os
import subprocess
import tempfile
import time

import pyatspi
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


def wait_for(condition, timeout=5.0, what="the program"):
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
            self._pid = wait_for(child, 10, "the wrapped program to start")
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

    def window(self, caption):
        for window in self.x.screen().root.query_tree().children:
            name = window.get_full_property(self._name_atom, self._utf8)
            pid = window.get_full_property(self._pid_atom, X.AnyPropertyType)
            if name and pid and pid.value[0] == self.pid and name.value.decode() == caption:
                return window
        raise AssertionError(f"no window {caption!r}")

    def wait_shown(self, caption, timeout=5.0):
        wait_for(lambda: self.mapped_windows() == [caption], timeout, f"only {caption!r} shown")

    def application(self):
        if self._app is None:
            def find():
                for app in pyatspi.Registry.getDesktop(0):
                    if app is not None and app.get_process_id() == self.pid:
                        return app
                return None
            self._app = wait_for(find, 10, "the program in the accessibility tree")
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
        return wait_for(find, 5, f"{role} {name!r} on {caption!r}")

    def labels(self, caption):
        window = next(w for w in self.application() if w is not None and w.name == caption)
        return [child.name for child in window if child.getRoleName() == "label"]

    def box_text(self, caption):
        text = self.control(caption, "text").queryText()
        return text.getText(0, text.characterCount)

    # --- real input ------------------------------------------------------------------------

    def _xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, env=self.env)

    def centre(self, caption, role, name=None):
        extents = self.control(caption, role, name).queryComponent().getExtents(
            pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def click(self, caption, role="push button", name=None, times=1):
        # Two clicks on one spot within the double-click time are a double click, whatever
        # window is under them; a student's separate clicks are further apart.
        time.sleep(max(0.0, self._last_click + 0.5 - time.monotonic()))
        x, y = self.centre(caption, role, name)
        self._xdotool("mousemove", str(x), str(y), "click", "--repeat", str(times),
                      "--delay", "80", "1")
        self._last_click = time.monotonic()

    def key(self, *keys):
        self._xdotool("key", "--delay", "30", *keys)

    def hold(self, key, seconds):
        self._xdotool("keydown", key)
        time.sleep(seconds)
        self._xdotool("keyup", key)

    def type(self, text):
        self._xdotool("type", "--delay", "20", "--", text)

    def paste(self, text):
        """Puts `text` on the clipboard and pastes it with Ctrl+V, as a student would."""
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-loops", "1"],
                                 stdin=subprocess.PIPE, env=self.env)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        time.sleep(0.2)
        self.key("ctrl+v")
        owner.wait(10)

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
